// The compiled orders sample ("Pass.scn": a person and a computer player)
// played end to end: the entry starts the program on the built sample data,
// a game opens the scenario through the game state and the simulation runs
// its turns at the hosted game's rate. Its start trigger musters the
// person's guards in area A and a drawn number of the computer's raiders,
// marches the guards to area B, gives the computer a target and a group at
// A, hands the turncoat to the person, turns the scouts and shares the
// computer's sight with the person; the guards are sent on to the
// computer's camp at 10 s, the computer's first soldiers come into A by
// 30 s, seen by the person, and the raiders and scouts fall at 36 s. Played
// twice with one seed it gives the same checksum at every turn; saved
// while the guards march and loaded through the game's own services, it
// sets the computer's recorded setting and the shared sight again and
// plays on to the same places. Every compiled sample fits the set-up lobby's lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDLobbyOptions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace kdscenarioorders {

constexpr uint8_t kOrdersTickRate = 20;  ///< the hosted game's ticks per second
/// The session seed, which the simulation runs from as in a started game
/// (the window run of the sample takes it too): under it the computer's
/// group reaches A before the rout (under some seeds the guards meet it on
/// its way).
constexpr uint32_t kOrdersSeed = 23;
constexpr uint32_t kOrdersTurns = 780;   ///< 39 s, past the rout at 36 s
/// Turns the units are looked at: made; 9 s in, the guards stand in B;
/// 30 s in, the computer's group comes into A; at the end.
constexpr uint32_t kOrdersStartTurn = 2, kOrdersMarchedTurn = 180, kOrdersRaidedTurn = 600, kOrdersEndTurn = kOrdersTurns - 2;
/// Saved at the end of the turn before, while the guards still march.
constexpr uint32_t kOrdersSaveTurn = 60;
/// The computer's group-kind setting of the script (code 30 is kind 6).
constexpr int32_t kOrdersKind = 6, kOrdersKindNumber = 3;
constexpr int32_t kOrdersSoldierClass = 1905, kOrdersCampClass = 1902;

/// A unit of a scenario object as the interface would see it.
struct Seen {
  uint32_t mOwner = 0;
  float mX = 0.0f, mY = 0.0f;
  bool mAlive = false;
  bool mSeenByPerson = false;  ///< the person sees the tile it stands on
};
using Look = std::map<std::string, std::vector<Seen>>;  ///< by object name

struct Record {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::string mReport;  ///< a loaded game's checksum report
  std::string mStartReport;  ///< the report of the scenario's start
  std::map<uint32_t, Look> mLooks;  ///< by turn
  /// The computer player's dump and the synchronized generator in the turn
  /// after the save.
  std::string mComputerDump;
  uint32_t mGenerator = 0;
  std::vector<std::string> mEffects;
  size_t mRecordedSettings = 0;
  int32_t mKindNumber = -1;
  bool mCampStands = false;
  int32_t mPersonSoldiers = 0;  ///< the person's soldiers alive at the end
};

Record* sRecord = nullptr;  ///< the game being played; simulation thread

/// Reads the scenario objects' units in the turn it runs.
class KDOrdersLookMessage : public NEMessage {
 public:
  explicit KDOrdersLookMessage(uint32_t inTurn) : NEMessage(217, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    const KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
    if (theScenario == nullptr || sRecord == nullptr) return;
    Look& theLook = sRecord->mLooks[mTurn];
    const auto* const theMap = static_cast<const KDMap*>(gWorld.mMap);
    for (const auto& theObject : theScenario->mObjects) {
      std::vector<Seen>& theUnits = theLook[theObject->mName.ToUTF8()];
      for (const uint32_t theID : theObject->mUnitIds) {
        const auto* const theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(theID));
        if (theUnit == nullptr) continue;
        const GE3DPoint theAt = theUnit->GetPosition();
        const KDPlayer* const theOwner = theUnit->GetOwner();
        const RTSTile* const theTile =
            theMap != nullptr ? theMap->GetTile(static_cast<int32_t>(std::floor(theAt.x)), static_cast<int32_t>(std::floor(theAt.y)))
                              : nullptr;
        // Counts of 2 and up: seen now, not only explored.
        const bool theSeen = theTile != nullptr && theTile->GetPlayerValue(1) >= 2;
        theUnits.push_back({theOwner != nullptr ? theOwner->GetNumber() : 0, theAt.x, theAt.y, theUnit->mHitPoints > 0, theSeen});
      }
    }
    if (mTurn != kOrdersSaveTurn) return;
    if (const KDPlayer* const theComputer = gWorld.GetKDPlayer(2); theComputer != nullptr) {
      theComputer->DumpOOSInformation(sRecord->mComputerDump, 0);
    }
    if (gPhysicsThread != nullptr) sRecord->mGenerator = gPhysicsThread->GetRandomSeed();
  }

 private:
  uint32_t mTurn;
};

/// The looks of the turns from inFirst on, and the host's save of
/// "ordersmid" with inSave.
std::vector<NEMessage*> OrdersTurn(uint32_t inTurn, bool inSave) {
  std::vector<NEMessage*> theMessages;
  if (inSave && inTurn + 1 == kOrdersSaveTurn) {
    theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("ordersmid"), 0, false, true, 0, false)));
  }
  if (inTurn == kOrdersStartTurn || inTurn == kOrdersSaveTurn || inTurn == kOrdersMarchedTurn ||
      inTurn == kOrdersRaidedTurn || inTurn == kOrdersEndTurn) {
    theMessages.push_back(new KDOrdersLookMessage(inTurn));
  }
  return theMessages;
}

/// What the game holds at the end: the effects run, the recorded
/// settings, the combat manager's entries and the camp.
void ReadEnd(Record& ioRecord) {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  if (const KDScenarioManager* const theScenario = gWorld.GetScenarioManager()) {
    for (const KDSMExecutedEffect& e : theScenario->mExecutedEffects) ioRecord.mEffects.push_back(e.mName.ToUTF8());
    ioRecord.mRecordedSettings = theScenario->mAppliedEffects.size();
  }
  if (const KDPlayer* const theComputer = gWorld.GetKDPlayer(2); theComputer != nullptr && theComputer->mComputerPlayer) {
    if (const KDCPCombatManager* const theManager = theComputer->mComputerPlayer->mCombatManager.get()) {
      if (const auto n = theManager->mGroupKindNumbers.find(kOrdersKind); n != theManager->mGroupKindNumbers.end()) {
        ioRecord.mKindNumber = n->second;
      }
    }
    for (RTSUnit* u = theComputer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* const theUnit = static_cast<const KDUnit*>(u);
      const bool theCamp = theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kOrdersCampClass;
      ioRecord.mCampStands = ioRecord.mCampStands || (theCamp && theUnit->mHitPoints > 0);
    }
  }
}

void ReadPerson(Record& ioRecord) {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  const KDPlayer* const thePerson = gWorld.GetKDPlayer(1);
  if (thePerson == nullptr) return;
  for (RTSUnit* u = thePerson->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    const auto* const theUnit = static_cast<const KDUnit*>(u);
    if (theUnit->mHitPoints > 0 && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kOrdersSoldierClass) {
      ++ioRecord.mPersonSoldiers;
    }
  }
}

void RunTurns(Record& ioRecord, uint32_t inFirst, bool inSave, bool inWithoutSession) {
  KDTurnChecksums theTurns;
  theTurns.Listen(inWithoutSession);
  KDQueueTurns(kOrdersTurns - inFirst, kOrdersTickRate,
               [inFirst, inSave](uint32_t inIndex) { return OrdersTurn(inFirst + inIndex, inSave); });
  theTurns.RunUntil(kOrdersTurns - inFirst);
  theTurns.Stop();
  ioRecord.mChecksums = theTurns.Sums();
  ReadEnd(ioRecord);
  ReadPerson(ioRecord);
}

KDGameOptions PassOptions() {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkScenario;
  theOptions.mMapType = UWideString("Pass.scn");
  theOptions.mPlayerSlots[0].mState = 1;
  theOptions.mPlayerSlots[0].mName = UWideString("Tester");
  theOptions.mPlayerSlots[0].mFlag1 = 1;
  return theOptions;
}

Record Play(bool inSave = false) {
  Record theRecord;
  sRecord = &theRecord;
  theRecord.mStarted = KDStartSeededGame(kOrdersSeed, PassOptions());
  if (theRecord.mStarted) {
    {
      TSReadLockGuard theGuard(*gWorld.GetLock());
      theRecord.mStartReport = gWorld.mChecksumReport;
    }
    RunTurns(theRecord, 0, inSave, inSave);
  }
  sRecord = nullptr;
  return theRecord;
}

/// Loads "ordersmid" as the load screen does and plays on from kOrdersSaveTurn.
Record LoadAndPlayOn() {
  Record theRecord;
  sRecord = &theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  theRecord.mStarted = gKDGameServices.mLoadGame != nullptr &&
                       gKDGameServices.mLoadGame(UWideString("ordersmid")) == keseOK;
  if (theRecord.mStarted) {
    {
      TSReadLockGuard theGuard(*gWorld.GetLock());
      theRecord.mReport = gWorld.mChecksumReport;
    }
    RunTurns(theRecord, kOrdersSaveTurn, false, true);
  }
  sRecord = nullptr;
  return theRecord;
}

float Distance(const Seen& inUnit, float inX, float inY) { return std::hypot(inUnit.mX - inX, inUnit.mY - inY); }

/// The mean distance of the computer's raiders and scouts to A's middle.
float GroupDistanceToA(const Look& inLook) {
  float theSum = 0.0f;
  size_t theCount = 0;
  for (const char* theName : {"Raiders", "Scouts"}) {
    for (const Seen& theUnit : inLook.at(theName)) {
      theSum += Distance(theUnit, 35.0f, 35.0f);
      ++theCount;
    }
  }
  return theCount > 0 ? theSum / static_cast<float>(theCount) : -1.0f;
}

/// The computer's raiders and scouts standing in area A (33..37); with
/// inSeen, only those the person sees there.
size_t GroupInA(const Look& inLook, bool inSeen = false) {
  size_t theCount = 0;
  for (const char* theName : {"Raiders", "Scouts"}) {
    for (const Seen& theUnit : inLook.at(theName)) {
      const bool theIn = theUnit.mX >= 33.0f && theUnit.mX < 38.0f && theUnit.mY >= 33.0f && theUnit.mY < 38.0f;
      if (theUnit.mAlive && theIn && (theUnit.mSeenByPerson || !inSeen)) ++theCount;
    }
  }
  return theCount;
}

class KDScenarioOrdersGameTest : public KDEntryGameTest {
 protected:
  KDScenarioOrdersGameTest() : KDEntryGameTest("kdscenarioorders") {}
};

TEST_F(KDScenarioOrdersGameTest, TheGuardsMarchAndStormTheComputersGroupComesAndTheGameRunsAlikeTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<Record> theGames = PlayTwiceInProgram<Record>([] { return Play(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const Record& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    // The person's name replaced the seat's: the file's checksum, which
    // holds the names, is not compared.
    EXPECT_EQ(theGame.mStartReport, "Game loaded.");
    ASSERT_EQ(theGame.mChecksums.size(), kOrdersTurns);
    ASSERT_EQ(theGame.mLooks.size(), 5u);
    const Look& theMade = theGame.mLooks.at(kOrdersStartTurn);
    const Look& theMarched = theGame.mLooks.at(kOrdersMarchedTurn);
    const Look& theRaided = theGame.mLooks.at(kOrdersRaidedTurn);
    const Look& theEnd = theGame.mLooks.at(kOrdersEndTurn);
    // Four guards, all the person's, made in A (33..37) and standing in
    // area B (27..31) 9 s in; soldiers a tile across push one another up
    // to a tile past the area's edge.
    ASSERT_EQ(theMade.at("Guards").size(), 4u);
    for (const Seen& theGuard : theMade.at("Guards")) EXPECT_LT(Distance(theGuard, 35.0f, 35.0f), 3.0f);
    ASSERT_EQ(theMarched.at("Guards").size(), 4u);
    for (const Seen& theGuard : theMarched.at("Guards")) {
      EXPECT_EQ(theGuard.mOwner, 1u);
      EXPECT_TRUE(theGuard.mX >= 26.0f && theGuard.mX <= 33.0f && theGuard.mY >= 26.0f && theGuard.mY <= 33.0f)
          << theGuard.mX << " " << theGuard.mY;
    }
    // Sent on at 10 s to the camp, out of their reach from B, they brought
    // it down.
    EXPECT_FALSE(theGame.mCampStands);
    // A drawn number of raiders and two scouts, the computer's, made in C
    // (52..58) and coming to the computer's target at A.
    const size_t theRaiders = theMade.at("Raiders").size();
    EXPECT_GE(theRaiders, 2u);
    EXPECT_LE(theRaiders, 5u);
    for (const char* theName : {"Raiders", "Scouts"}) {
      for (const Seen& theRaider : theMade.at(theName)) {
        EXPECT_EQ(theRaider.mOwner, 2u) << theName;
        EXPECT_GT(Distance(theRaider, 35.0f, 35.0f), 20.0f) << theName;
      }
      // The rout: none stands at the end.
      for (const Seen& theRaider : theEnd.at(theName)) EXPECT_FALSE(theRaider.mAlive) << theName;
    }
    // Soldiers a tile across, made in one crowd, first push apart: by the
    // raid's look they came more than 8 tiles nearer, their first in A.
    EXPECT_LT(GroupDistanceToA(theRaided), GroupDistanceToA(theMade) - 8.0f);
    EXPECT_GE(GroupInA(theRaided), 1u);
    // The person's guards are far off at the camp then: the person sees
    // them in A through the computer's shared sight.
    EXPECT_EQ(GroupInA(theRaided, true), GroupInA(theRaided));
    // The turncoat is the person's: one more soldier of the person's stands
    // at the end than the guards left standing.
    const auto theGuards = std::count_if(theEnd.at("Guards").begin(), theEnd.at("Guards").end(),
                                         [](const Seen& inGuard) { return inGuard.mAlive && inGuard.mOwner == 1; });
    EXPECT_EQ(theGame.mPersonSoldiers, theGuards + 1);
    EXPECT_EQ(theGame.mKindNumber, kOrdersKindNumber);
  }
  EXPECT_EQ(theGames[0].mEffects, theGames[1].mEffects);
  EXPECT_EQ(theGames[0].mLooks.at(kOrdersStartTurn).at("Raiders").size(), theGames[1].mLooks.at(kOrdersStartTurn).at("Raiders").size());
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

TEST_F(KDScenarioOrdersGameTest, SavedWhileTheGuardsMarchItLoadsSetsTheComputerSettingAgainAndPlaysOn) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<Record> theGames =
      PlaySavedAndLoadedInProgram<Record>([] { return Play(true); }, [] { return LoadAndPlayOn(); });
  ASSERT_EQ(theGames.size(), 2u);
  const Record& theSaving = theGames[0];
  const Record& theLoaded = theGames[1];
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mReport);
  // The setting and the shared sight are recorded once each, come back
  // with the file and are set again.
  EXPECT_EQ(theSaving.mRecordedSettings, 2u);
  EXPECT_EQ(theLoaded.mRecordedSettings, 2u);
  EXPECT_EQ(theLoaded.mKindNumber, kOrdersKindNumber);
  // The loaded game runs the rest of the script: the recorded effects set
  // again in the order they ran, then the delayed orders at their times;
  // the guards stand in B where the saving game's stood.
  EXPECT_EQ(theLoaded.mEffects,
            (std::vector<std::string>{"War band", "Watch the pass", "Storm the camp", "Rout", "Rout scouts"}));
  ASSERT_EQ(theLoaded.mChecksums.size(), kOrdersTurns - kOrdersSaveTurn);
  ASSERT_EQ(theLoaded.mLooks.count(kOrdersMarchedTurn), 1u);
  const std::vector<Seen>& theSaved = theSaving.mLooks.at(kOrdersMarchedTurn).at("Guards");
  const std::vector<Seen>& theRestored = theLoaded.mLooks.at(kOrdersMarchedTurn).at("Guards");
  ASSERT_EQ(theRestored.size(), theSaved.size());
  for (size_t i = 0; i < theSaved.size(); ++i) {
    EXPECT_EQ(theRestored[i].mX, theSaved[i].mX) << i;
    EXPECT_EQ(theRestored[i].mY, theSaved[i].mY) << i;
  }
  EXPECT_FALSE(theLoaded.mCampStands);
  // The sight shared again: the person sees the computer's group in A.
  ASSERT_EQ(theLoaded.mLooks.count(kOrdersRaidedTurn), 1u);
  EXPECT_GE(GroupInA(theLoaded.mLooks.at(kOrdersRaidedTurn), true), 1u);
  // Turn for turn as if never saved, through the storm, the turncoat's
  // watch and the rout to the end: every unit looks about it at the ticks
  // it would have and passes over the targets it had given up on.
  ASSERT_EQ(theSaving.mChecksums.size(), kOrdersTurns);
  for (uint32_t t = 0; t < kOrdersTurns - kOrdersSaveTurn; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t], theSaving.mChecksums[kOrdersSaveTurn + t]) << "turn " << kOrdersSaveTurn + t;
  }
  // In the first turn after the save the computer player and the generator
  // stand where the saving game's stood.
  ASSERT_FALSE(theSaving.mComputerDump.empty());
  EXPECT_EQ(theLoaded.mComputerDump, theSaving.mComputerDump);
  EXPECT_EQ(theLoaded.mGenerator, theSaving.mGenerator);
}

// The set-up lobby takes a scenario only when the options its header
// carries lie in the ranges of the lobby's lists: every compiled sample
// does, so that a host can start any of them.
TEST_F(KDScenarioOrdersGameTest, EveryCompiledSampleFitsTheLobbysLists) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<std::string> theNames;
  for (const auto& theEntry : std::filesystem::directory_iterator(mRoot / "run" / "data" / "Scenarios")) {
    if (theEntry.path().extension() == ".scn") theNames.push_back(theEntry.path().filename().string());
  }
  ASSERT_FALSE(theNames.empty());
  std::vector<std::string> theRefused;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theNames, &theRefused] {
    int32_t theMinimum = 0, theMaximum = 0;
    KDLobbyUnitLimitRange(theMinimum, theMaximum);
    for (const std::string& theName : theNames) {
      FSFileSpec theSpec;
      KDPSaveGameHeader theHeader;
      const bool theRead = KDFindFileInDataPath(UWideString(theName), UWideString("Scenarios\\"), theSpec) == keseOK &&
                           theSpec.Open(kfsOpenRead) == keseOK && theHeader.ReadFromFile(theSpec) == keseOK;
      theSpec.Close();
      if (!theRead || !KDLobbyFileOptionsInRange(theHeader.mGameOptions, theHeader.mPlayerCount, theMinimum)) {
        theRefused.push_back(theName + " (unit limit " + std::to_string(theHeader.mGameOptions.mGameUnitLimit) + ")");
      }
    }
  }));
  EXPECT_EQ(KDMain(theOptions), 0);
  EXPECT_TRUE(theRefused.empty()) << theRefused.front();
}

}  // namespace kdscenarioorders

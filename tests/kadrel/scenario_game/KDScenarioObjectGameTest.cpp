// A scenario that makes and orders units and steers the computer player,
// played end to end through the program's own paths: the entry starts the
// program on the sample data, a game of a person and a computer player
// opens through the game state with a start hook building the scenario, and
// the simulation runs the turns. Its start trigger makes the person's
// soldiers in area A and a drawn number of the computer's, orders the
// person's soldiers to area B, gives the computer a target at area A and a
// group of its soldiers, turns them, and hands one computer soldier to the
// person; 50 ms later the computer's soldiers are killed. The script runs
// 10 ms into the game, after the game-start seeding. Played twice, it gives
// the same checksums at every turn. Saved while the soldiers walk and
// loaded through the game's own services, it runs on to the same states,
// with the computer's recorded settings applied again.
#include <gtest/gtest.h>

#include <cmath>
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
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace kdscenarioobjectgame {

constexpr uint32_t kObjectTurns = 400;
constexpr uint8_t kObjectTickRate = 40;  ///< ticks per second
constexpr int32_t kSoldierClass = 1905;
constexpr int32_t kPersonSoldiers = 4;
constexpr uint32_t kLookTurn = 44;  ///< 1 s in, the soldiers made and ordered
constexpr float kBX = 22.0f, kBY = 22.0f;  ///< the middle of area B
/// Effect delays, in hundredths of a second: the script in the first
/// ticks, the kill 50 ms after it.
constexpr uint32_t kScriptDelay = 1, kKillDelay = 6;
/// Saved at the end of the turn before, 3 s in, after the whole script.
constexpr uint32_t kSaveTurn = 120;
/// The computer's group-kind setting of the script (code 30 is kind 6).
constexpr int32_t kKindCode = 30, kKind = 6, kKindNumber = 3;
constexpr float kKindValue = 7.4f;

struct Record {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mStateChecksums;  ///< without the session's own input count
  std::string mReport;                    ///< the load's checksum report
  size_t mPersonMade = 0;
  size_t mComputerMade = 0;
  std::vector<float> mStartDistances;  ///< the person's soldiers to B, after the start
  std::vector<float> mEndDistances;
  int32_t mPersonOwned = 0;  ///< of the made soldiers and the converted one
  int32_t mComputerAlive = 0;
  size_t mComputerTasks = 0;
  int32_t mConvertedOwner = -1;
  int32_t mPersonSoldiersAlive = 0;  ///< every soldier the person has at the end
  std::vector<std::string> mEffects;
  size_t mRecordedSettings = 0;  ///< the scenario's recorded effects
  int32_t mKindNumber = -1;      ///< the combat manager's entries for kKind
  int32_t mKindValue = -1;
};

std::mutex sLock;
std::vector<uint32_t> sChecksums;  ///< guarded by sLock
std::vector<uint32_t> sStateChecksums;
Record* sRecord = nullptr;
/// Indices of the scenario's objects, set by the start hook.
int32_t sPersonObject = -1, sComputerObject = -1, sConvertedObject = -1;
/// The script's last step: 3 kills the computer's soldiers, 4 removes them.
/// A unit still dying when the game is saved is let go by the load, so the
/// saved game's script removes them.
int32_t sEndSubtype = 3;

int32_t AddArea(KDScenarioManager& ioManager, const char* inName, float inLeft, float inBottom) {
  auto theArea = std::make_unique<KDSMArea>(UWideString(inName), static_cast<int32_t>(inLeft) + 2,
                                            static_cast<int32_t>(inBottom) + 2);
  KDSMRectangle theRectangle;
  theRectangle.mLeft = inLeft;
  theRectangle.mBottom = inBottom;
  theRectangle.mRight = inLeft + 4.0f;
  theRectangle.mTop = inBottom + 4.0f;
  theArea->SetRectangle(theRectangle);
  theArea->SetReferenceTile(static_cast<int32_t>(inLeft) + 2, static_cast<int32_t>(inBottom) + 2);
  ioManager.mAreas.push_back(std::move(theArea));
  return static_cast<int32_t>(ioManager.mAreas.size()) - 1;
}

/// A query object of soldiers of one player, made in an area.
int32_t AddSoldiers(KDScenarioManager& ioManager, int32_t inSelector, int32_t inArea, const char* inMinimum,
                    const char* inMaximum) {
  auto theObject = std::make_unique<KDSMObject>(UWideString("soldiers"));
  theObject->mExplicit = 0;
  theObject->mRecompute = 0;
  theObject->mOwnerSelector = inSelector;
  theObject->mClassID = kSoldierClass;
  theObject->mMinimumCount = UWideString(inMinimum);
  theObject->mMaximumCount = UWideString(inMaximum);
  theObject->mAreaMode = KDSMObject::kMustHold;
  theObject->mArea = inArea;
  ioManager.mObjects.push_back(std::move(theObject));
  return static_cast<int32_t>(ioManager.mObjects.size()) - 1;
}

void BuildScenario(KDScenarioManager& ioManager) {
  const int32_t theA = AddArea(ioManager, "A", 8.0f, 8.0f);
  const int32_t theB = AddArea(ioManager, "B", 20.0f, 20.0f);
  const int32_t theC = AddArea(ioManager, "C", 8.0f, 24.0f);
  // Selector 7 names player 1 (the person), 8 player 2 (the computer).
  sPersonObject = AddSoldiers(ioManager, 7, theA, "4", "4");
  sComputerObject = AddSoldiers(ioManager, 8, theC, "2", "5");
  sConvertedObject = AddSoldiers(ioManager, 8, theC, "1", "1");
  auto theEmpty = std::make_unique<KDSMObject>(UWideString("nothing"));
  ioManager.mObjects.push_back(std::move(theEmpty));
  const auto theNothing = static_cast<int32_t>(ioManager.mObjects.size()) - 1;

  const auto theEffect = [&](const char* inName, int32_t inCategory) -> KDSMEffect& {
    ioManager.mEffects.push_back(std::make_unique<KDSMEffect>(UWideString(inName), inCategory));
    return *ioManager.mEffects.back();
  };
  const auto theFirst = static_cast<int32_t>(ioManager.mEffects.size());
  KDSMEffect& theMakePerson = theEffect("make person", kkdsmeObject);
  theMakePerson.mObjectSubtype = 0;
  theMakePerson.mObject = sPersonObject;
  KDSMEffect& theMakeComputer = theEffect("make computer", kkdsmeObject);
  theMakeComputer.mObjectSubtype = 0;
  theMakeComputer.mObject = sComputerObject;
  KDSMEffect& theMakeConverted = theEffect("make converted", kkdsmeObject);
  theMakeConverted.mObjectSubtype = 0;
  theMakeConverted.mObject = sConvertedObject;
  KDSMEffect& theOrder = theEffect("order to B", kkdsmeObject);
  theOrder.mObjectSubtype = 6;
  theOrder.mObject = sPersonObject;
  theOrder.mDestinationArea = theB;
  theOrder.mOrder = 2;
  KDSMEffect& theTarget = theEffect("computer target A", kkdsmeComputerPlayer);
  theTarget.mAISubtype = 0;
  theTarget.mTargetPlayers = 8;
  theTarget.mTargetArea = theA;
  theTarget.mAIObject = theNothing;
  theTarget.mValidateFirst = 0;
  theTarget.mOffensive = 0;
  KDSMEffect& theGroup = theEffect("computer group", kkdsmeComputerPlayer);
  theGroup.mAISubtype = 1;
  theGroup.mTargetPlayers = 8;
  theGroup.mAlternateMode = 1;
  theGroup.mTargetArea = theA;
  theGroup.mGroupObjects = {sComputerObject, theNothing};
  KDSMEffect& theTurn = theEffect("turn", kkdsmeObject);
  theTurn.mObjectSubtype = 11;
  theTurn.mObject = sComputerObject;
  theTurn.mAttributeValue = 90;
  theTurn.mImmediate = 1;
  KDSMEffect& theSetting = theEffect("computer setting", kkdsmeComputerPlayer);
  theSetting.mAISubtype = 5;
  theSetting.mTargetPlayers = 8;
  theSetting.mAIAttribute = kKindCode;
  theSetting.mParam1 = kKindNumber;
  theSetting.mValue = kKindValue;
  KDSMEffect& theConvert = theEffect("convert", kkdsmeObject);
  theConvert.mObjectSubtype = 9;
  theConvert.mObject = sConvertedObject;
  theConvert.mNewOwner = 7;
  KDSMEffect& theKill = theEffect("kill", kkdsmeObject);
  theKill.mObjectSubtype = sEndSubtype;
  theKill.mObject = sComputerObject;

  ioManager.mTriggers.push_back(std::make_unique<KDSMTrigger>());
  KDSMTrigger& theStart = *ioManager.mTriggers.back();
  // Every effect of the script in its order (the manager's list starts
  // with its built-in "no effect"), 10 ms after the start, when every
  // machine runs the game's own generator; the kill 50 ms later.
  const auto theCount = static_cast<int32_t>(ioManager.mEffects.size());
  for (int32_t i = theFirst; i < theCount; ++i) {
    const int32_t theSlot = i - theFirst;
    if (theSlot > 0) theStart.InsertEffectWrapper(theSlot);
    theStart.SetEffectWrapper(theSlot, i + 1 == theCount ? kKillDelay : kScriptDelay, i);
  }
}

KDGameOptions PersonAndComputer() {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mMapSize = 1;
  for (uint32_t i = 0; i < 2; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mState = i == 0 ? 1 : 0;
    theSlot.mName = UWideString("P" + std::to_string(i));
    theSlot.mValueD = static_cast<int32_t>(i);
  }
  theOptions.mPlayerSlots[0].mFlag1 = 1;
  return theOptions;
}

float DistanceToB(const KDUnit& inUnit) {
  const GE3DPoint theAt = inUnit.GetPosition();
  return std::hypot(theAt.x - kBX, theAt.y - kBY);
}

/// Reads the made soldiers' places, as the interface would show them.
class KDLookMessage : public NEMessage {
 public:
  explicit KDLookMessage(bool inAtEnd) : NEMessage(217, kNEAddressAll, 1, 0), mAtEnd(inAtEnd) {}
  void Execute() override {
    KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
    if (theScenario == nullptr || sRecord == nullptr) return;
    const KDSMObject* const thePerson = theScenario->GetObject(sPersonObject);
    if (thePerson == nullptr) return;
    std::vector<float>& theDistances = mAtEnd ? sRecord->mEndDistances : sRecord->mStartDistances;
    for (const uint32_t theID : thePerson->mUnitIds) {
      const auto* theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(theID));
      if (theUnit) theDistances.push_back(DistanceToB(*theUnit));
    }
  }

 private:
  bool mAtEnd;
};

/// Runs turns [inFirst, kObjectTurns); with inSave the host saves the game
/// as "objectmid" in the turn before kSaveTurn.
void RunTurns(uint32_t inFirst, bool inSave) {
  for (uint32_t t = inFirst; t < kObjectTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSave && t + 1 == kSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("objectmid"), 0, false, true, 0, false)));
    }
    if (t == kLookTurn) theMessages.push_back(new KDLookMessage(false));
    if (t == kObjectTurns - 2) theMessages.push_back(new KDLookMessage(true));
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kObjectTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  KDRunQueuedTurns([] {
    std::lock_guard<std::mutex> theGuard(sLock);
    return sChecksums.size() >= kObjectTurns;
  });
}

void RecordChecksum(uint32_t, uint32_t inSum) {
  std::lock_guard<std::mutex> theGuard(sLock);
  sChecksums.push_back(inSum);
  // The save request is the host's own input and counts in the session's
  // share of the sum; the game's state is the rest.
  sStateChecksums.push_back(inSum - (gUserInputMessageCount + gCommunications->mSelection.GetSyncChecksum()));
}

/// Runs the turns from inFirst and reads what the game holds at the end.
void RunAndRead(Record& ioRecord, uint32_t inFirst, bool inSave) {
  gCommunications->mChecksumWatch = &RecordChecksum;
  RunTurns(inFirst, inSave);
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    ioRecord.mChecksums = sChecksums;
    ioRecord.mStateChecksums = sStateChecksums;
  }
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDScenarioManager* const theScenario = gWorld.GetScenarioManager()) {
    for (const KDSMExecutedEffect& e : theScenario->mExecutedEffects) ioRecord.mEffects.push_back(e.mName.ToUTF8());
    ioRecord.mRecordedSettings = theScenario->mAppliedEffects.size();
    const KDSMObject* const thePerson = theScenario->GetObject(sPersonObject);
    const KDSMObject* const theComputer = theScenario->GetObject(sComputerObject);
    const KDSMObject* const theConverted = theScenario->GetObject(sConvertedObject);
    ioRecord.mPersonMade = thePerson->mUnitIds.size();
    ioRecord.mComputerMade = theComputer->mUnitIds.size();
    for (const uint32_t theID : thePerson->mUnitIds) {
      const auto* theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(theID));
      if (theUnit != nullptr && theUnit->mHitPoints > 0 && theUnit->GetOwner() == gWorld.GetKDPlayer(1)) ++ioRecord.mPersonOwned;
    }
    for (const uint32_t theID : theComputer->mUnitIds) {
      const auto* theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(theID));
      if (theUnit != nullptr && theUnit->mHitPoints > 0) ++ioRecord.mComputerAlive;
    }
    // The converted soldier is a new unit of the person's in its place.
    if (!theConverted->mUnitIds.empty()) {
      const auto* theOld = static_cast<const KDUnit*>(gWorld.FindUnit(theConverted->mUnitIds[0]));
      ioRecord.mConvertedOwner = theOld != nullptr && theOld->mHitPoints > 0 && theOld->GetOwner() != nullptr
                                      ? static_cast<int32_t>(theOld->GetOwner()->GetNumber())
                                      : 0;
    }
  }
  if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1)) {
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const auto* theSoldier = static_cast<const KDUnit*>(theUnit);
      if (theSoldier->mHitPoints > 0 && theSoldier->mUnitClass != nullptr && theSoldier->mUnitClass->mClassID == kSoldierClass) {
        ++ioRecord.mPersonSoldiersAlive;
      }
    }
  }
  if (const KDPlayer* const theComputer = gWorld.GetKDPlayer(2); theComputer != nullptr && theComputer->mComputerPlayer) {
    if (const KDCPCombatManager* const theManager = theComputer->mComputerPlayer->mCombatManager.get()) {
      ioRecord.mComputerTasks = theManager->mLandTasks.size();
      if (const auto n = theManager->mGroupKindNumbers.find(kKind); n != theManager->mGroupKindNumbers.end()) {
        ioRecord.mKindNumber = n->second;
      }
      if (const auto v = theManager->mGroupKindValues.find(kKind); v != theManager->mGroupKindValues.end()) {
        ioRecord.mKindValue = v->second;
      }
    }
  }
  theLock->ReadUnlock();
  gCommunications->mChecksumWatch = nullptr;
}

Record Play(bool inSave = false) {
  Record theRecord;
  sRecord = &theRecord;
  gGameState.mSessionSeed = 23;
  UWideString theError;
  gScenarioStartHook = &BuildScenario;
  theRecord.mStarted = gGameState.StartGame(PersonAndComputer(), theError);
  gScenarioStartHook = nullptr;
  if (!theRecord.mStarted || gPhysicsThread == nullptr) return theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sChecksums.clear();
    sStateChecksums.clear();
  }
  RunAndRead(theRecord, 0, inSave);
  sRecord = nullptr;
  return theRecord;
}

/// Loads "objectmid" through the game's load service, as the load screen
/// does after resetting the simulation, and runs on from kSaveTurn. The
/// checksums start with the saving game's up to kSaveTurn.
Record LoadAndRunOn(const Record& inSaving) {
  Record theRecord;
  sRecord = &theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  const ESResult theLoad = gKDGameServices.mLoadGame != nullptr ? gKDGameServices.mLoadGame(UWideString("objectmid"))
                                                                : keseNotInitialized;
  theRecord.mStarted = theLoad == keseOK && inSaving.mChecksums.size() >= kSaveTurn;
  if (!theRecord.mStarted) {
    sRecord = nullptr;
    return theRecord;
  }
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    theRecord.mReport = gWorld.mChecksumReport;
    // The start distances were read before the save.
    theRecord.mStartDistances = inSaving.mStartDistances;
  }
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sChecksums.assign(inSaving.mChecksums.begin(), inSaving.mChecksums.begin() + kSaveTurn);
    sStateChecksums.assign(inSaving.mStateChecksums.begin(), inSaving.mStateChecksums.begin() + kSaveTurn);
  }
  RunAndRead(theRecord, kSaveTurn, false);
  sRecord = nullptr;
  return theRecord;
}

class KDScenarioObjectGameTest : public KDEntryGameTest {
 protected:
  KDScenarioObjectGameTest() : KDEntryGameTest("kdscenarioobjectgame") {}
};

TEST_F(KDScenarioObjectGameTest, ScriptedUnitsAreMadeOrderedAndKilledAndTheComputerTakesItsTargetTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<Record> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(Play());
    theGames.push_back(Play());
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(theGames.size(), 2u);
  for (const Record& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kObjectTurns);
    EXPECT_EQ(theGame.mPersonMade, static_cast<size_t>(kPersonSoldiers));
    EXPECT_EQ(theGame.mPersonOwned, kPersonSoldiers);
    EXPECT_GE(theGame.mComputerMade, 2u);
    EXPECT_LE(theGame.mComputerMade, 5u);
    // The kill came after the script.
    EXPECT_EQ(theGame.mComputerAlive, 0);
    EXPECT_NE(theGame.mConvertedOwner, 2);
    EXPECT_GE(theGame.mPersonSoldiersAlive, kPersonSoldiers + 1);
    // The target at area A is a task of the computer's combat manager.
    EXPECT_GE(theGame.mComputerTasks, 1u);
    // The person's soldiers walked from A toward B.
    ASSERT_EQ(theGame.mStartDistances.size(), static_cast<size_t>(kPersonSoldiers));
    ASSERT_EQ(theGame.mEndDistances.size(), static_cast<size_t>(kPersonSoldiers));
    for (size_t i = 0; i < theGame.mEndDistances.size(); ++i) {
      EXPECT_LT(theGame.mEndDistances[i], theGame.mStartDistances[i] - 2.0f) << i;
    }
  }
  EXPECT_EQ(theGames[0].mEffects, theGames[1].mEffects);
  EXPECT_EQ(theGames[0].mComputerMade, theGames[1].mComputerMade);
  for (uint32_t t = 0; t < kObjectTurns; ++t) ASSERT_EQ(theGames[0].mChecksums[t], theGames[1].mChecksums[t]) << "turn " << t;
}

TEST_F(KDScenarioObjectGameTest, AScriptedGameSavedInPlayAndLoadedRunsOnAndSetsTheComputerSettingsAgain) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<Record> theGames;
  sEndSubtype = 4;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(Play(true));
    if (theGames.back().mStarted) theGames.push_back(LoadAndRunOn(theGames.back()));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  sEndSubtype = 3;

  ASSERT_EQ(theGames.size(), 2u);
  const Record& theSaving = theGames[0];
  const Record& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  ASSERT_TRUE(theLoaded.mStarted);
  EXPECT_NE(theLoaded.mReport.find("(checksum OK)"), std::string::npos) << theLoaded.mReport;
  // The setting is recorded once and comes back with the file, not twice.
  EXPECT_EQ(theSaving.mRecordedSettings, 1u);
  EXPECT_EQ(theLoaded.mRecordedSettings, 1u);
  // The combat manager's per-kind entries are not saved: the load set them
  // again from the record (the value rounded from 7.4).
  for (const Record* theGame : {&theSaving, &theLoaded}) {
    EXPECT_EQ(theGame->mKindNumber, kKindNumber);
    EXPECT_EQ(theGame->mKindValue, 7);
  }
  // The loaded game ran every turn on as the saving one did: the soldiers
  // the script made and converted are there, the removed ones stay gone,
  // the computer keeps its target, and the person's soldiers end where the
  // saving game's did.
  ASSERT_EQ(theSaving.mStateChecksums.size(), kObjectTurns);
  ASSERT_EQ(theLoaded.mStateChecksums.size(), kObjectTurns);
  EXPECT_EQ(theLoaded.mComputerAlive, 0);
  EXPECT_EQ(theLoaded.mPersonSoldiersAlive, theSaving.mPersonSoldiersAlive);
  EXPECT_GE(theLoaded.mPersonSoldiersAlive, kPersonSoldiers + 1);
  EXPECT_EQ(theLoaded.mComputerTasks, theSaving.mComputerTasks);
  EXPECT_GE(theLoaded.mComputerTasks, 1u);
  ASSERT_EQ(theLoaded.mEndDistances.size(), static_cast<size_t>(kPersonSoldiers));
  EXPECT_EQ(theLoaded.mEndDistances, theSaving.mEndDistances);
}

}  // namespace kdscenarioobjectgame

// End to end through the program's own paths: a new single-player random-map
// game (a person and a computer player on "Caspian Sea", as the Single
// Player screen sets it up from the stored game options) runs its first two
// seconds with the game-end check on. Each side must start with a unit that
// keeps it in a standard game, and nobody may have won or lost yet, whatever
// the epoch, unit limit, wonder count or civilizations of the set-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace kdgameendgame {

constexpr uint32_t kGETurns = 80;    ///< two seconds of play
constexpr uint8_t kGETickRate = 40;  ///< ticks per second
constexpr int32_t kGEAnyEpoch = 10;  ///< a starting epoch drawn at game start
constexpr int32_t kGEMainDefine = 4; ///< the civilization's town centre

/// One set-up: what the stored game options hold, and the civilizations of
/// the person and the computer player (drawn anew when the epoch is).
struct KDGameEndCase {
  const char* mName;
  uint32_t mSeed;
  int32_t mStartingEpoch;
  int32_t mUnitLimit;
  int32_t mWonders;
  int32_t mPersonCivilization;
  int32_t mComputerCivilization;
  /// A civilization some side must play, so that the case covers it.
  int32_t mCoveredCivilization;
};

void PrintTo(const KDGameEndCase& inCase, std::ostream* outStream) { *outStream << inCase.mName; }

/// What one side showed after the two seconds.
struct KDGameEndSide {
  int32_t mCivilization = 0;
  int32_t mGameOverState = 0;
  int32_t mHasLeft = 0;
  int32_t mKeyUnits = 0;
  int32_t mMainUnits = 0;  ///< units of the civilization's town-centre class
};

struct KDGameEndRecord {
  bool mStarted = false;
  bool mGameOver = false;
  std::vector<KDGameEndSide> mSides;
};

/// The options the Single Player screen takes from the stored ones: the
/// person in the first slot, one computer player, the rest open.
KDGameOptions SinglePlayerOptions(const KDGameEndCase& inCase) {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkRandomMap;
  theOptions.SetMapType(UWideString("Caspian Sea"));
  theOptions.mMapSize = 1;
  theOptions.SetStartingEpoch(inCase.mStartingEpoch, false);
  theOptions.SetEndingEpoch(KDGameOptions::kkdgoLastEndingEpoch);
  theOptions.mGameUnitLimit = inCase.mUnitLimit;
  theOptions.mWondersForVictory = inCase.mWonders;
  theOptions.mDifficultyLevel = 0;
  theOptions.mAllowCustomCivs = 0;
  theOptions.mVictoryChangeAllowed = 1;
  KDPlayerSlotOptions thePerson = gDefaultPlayerSlotOptions;
  thePerson.mState = 1;
  thePerson.mName = UWideString("P0");
  thePerson.mCivilization = inCase.mPersonCivilization;
  thePerson.mFlag1 = thePerson.mFlag2 = 1;
  KDPlayerSlotOptions theComputer = gDefaultPlayerSlotOptions;
  theComputer.mState = 0;
  theComputer.mName = UWideString("C1");
  theComputer.mCivilization = inCase.mComputerCivilization;
  theComputer.mPosition = theComputer.mValueD = 1;
  theComputer.mFlag2 = 1;
  theOptions.mPlayerSlots[0] = thePerson;
  theOptions.mPlayerSlots[1] = theComputer;
  for (size_t i = 2; i < theOptions.mPlayerSlots.size(); ++i) theOptions.mPlayerSlots[i].mPosition = 4;
  return theOptions;
}

KDGameEndRecord PlayFirstSeconds(const KDGameEndCase& inCase) {
  KDGameEndRecord theRecord;
  theRecord.mStarted = KDStartSeededGame(inCase.mSeed, SinglePlayerOptions(inCase));
  if (!theRecord.mStarted) return theRecord;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  // The loading screen marks the game as in progress, which lets the
  // simulation check for its end; no interface runs here.
  theLock->WriteLock();
  gWorld.mGameInProgress = true;
  theLock->WriteUnlock();
  KDTurnChecksums theSums;
  theSums.Listen(true);
  KDQueueTurns(kGETurns, kGETickRate, std::vector<std::pair<uint32_t, NEMessage*>>{});
  theSums.RunUntil(kGETurns);
  theSums.Stop();
  theLock->ReadLock();
  theRecord.mGameOver = gPhysicsThread->mGameOver;
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(i);
    if (thePlayer == nullptr) continue;
    KDGameEndSide theSide;
    theSide.mCivilization = thePlayer->GetCivilizationNumber();
    theSide.mGameOverState = thePlayer->mGameOverState;
    theSide.mHasLeft = thePlayer->mHasLeft;
    theSide.mKeyUnits = thePlayer->mKeyUnitCount;
    const int32_t theMainClass = thePlayer->GetCivSpecificUnitClassID(kGEMainDefine);
    for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const KDUnitClass* const theClass = static_cast<KDUnit*>(u)->mUnitClass;
      if (theClass != nullptr && theClass->mClassID == theMainClass) ++theSide.mMainUnits;
    }
    theRecord.mSides.push_back(theSide);
  }
  theLock->ReadUnlock();
  theLock->WriteLock();
  gWorld.mGameInProgress = false;
  theLock->WriteUnlock();
  return theRecord;
}

class KDGameEndGameTest : public KDEntryGameTest, public ::testing::WithParamInterface<KDGameEndCase> {
 protected:
  KDGameEndGameTest() : KDEntryGameTest("kdgameendgame") {}
};

TEST_P(KDGameEndGameTest, EverySideStartsWithAUnitThatKeepsItInPlayAndTheGameGoesOn) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  const KDGameEndCase& theCase = GetParam();
  KDGameEndRecord theRecord;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&] { theRecord = PlayFirstSeconds(theCase); }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  ASSERT_EQ(KDMain(theOptions), 0);
  ASSERT_TRUE(theRecord.mStarted);
  ASSERT_EQ(theRecord.mSides.size(), 2u);
  bool theCovered = false;
  for (size_t i = 0; i < theRecord.mSides.size(); ++i) {
    const KDGameEndSide& theSide = theRecord.mSides[i];
    SCOPED_TRACE("side " + std::to_string(i + 1) + ", civilization " + std::to_string(theSide.mCivilization));
    theCovered = theCovered || theSide.mCivilization == theCase.mCoveredCivilization;
    EXPECT_EQ(theSide.mMainUnits, 1);
    EXPECT_GE(theSide.mKeyUnits, 1);
    EXPECT_EQ(theSide.mGameOverState, 0);
    EXPECT_EQ(theSide.mHasLeft, 0);
  }
  EXPECT_TRUE(theCovered) << "no side plays civilization " << theCase.mCoveredCivilization;
  EXPECT_FALSE(theRecord.mGameOver);
}

// The first row is the stored set-up that showed the fault: any epoch (the
// seed draws civilization 10 for the person), a unit limit of 50 and one
// wonder for victory. The others name the two last civilizations outright,
// one with the usual limits and one with the stored ones.
INSTANTIATE_TEST_SUITE_P(
    Table, KDGameEndGameTest,
    ::testing::Values(KDGameEndCase{"AnyEpochLimit50OneWonder", 2, kGEAnyEpoch, 50, 1, 1, 1, 10},
                      KDGameEndCase{"Epoch7PersonCiv10", 7, 7, 500, 3, 10, 1, 10},
                      KDGameEndCase{"Epoch9ComputerCiv11", 9, 9, 50, 1, 1, 11, 11}),
    [](const ::testing::TestParamInfo<KDGameEndCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace kdgameendgame

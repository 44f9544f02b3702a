// The compiled two-human sample ("Mire.scn") saved in the middle of its
// script and loaded through the game's own load. Two people hold its seats;
// the host saves after the script raised every human's population limit and
// shared player 1's sight with player 2, and before the random calamity.
// The load sets each of those recorded effects again exactly once, the rest
// of the script runs at the scenario times of the game that was saved, and
// every turn after the load carries the saving game's checksum, through the
// calamity and past the victory. The host's view flies to the far bank
// before the cinematic and looks on at it after the cinematic's end: ground
// nobody had explored until the reveal opened it to player 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/ge/GETerrainMesh.h"
#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace kdmirescenario {

constexpr uint8_t kMireTickRate = 40;  ///< ticks per second: a turn is 25 ms
/// Past the victory: the crossing's effects follow the opening's cinematic
/// (6.5 s), the victory 26 s later.
constexpr uint32_t kMireTurns = 1360;
/// Between the shared sight (19 s) and the calamity (19.5 s).
constexpr uint32_t kMireSaveTurn = 770;
constexpr int32_t kShelter = 10;  ///< what "Shelter" adds to each human's limit
/// The records a load sets again: each human's limit, and the sharing.
constexpr size_t kRecorded = 3;
/// Where the host's view is looked at: the flight to the far bank done and
/// the cinematic not begun (5 s); the cinematic over and the bank not yet
/// revealed (15 s); the bank revealed (19 s); the loaded game's first turn.
constexpr uint32_t kLookTurns[4] = {200, 600, 760, kMireSaveTurn};
/// The far bank's centre tile, where the view flies and comes back to.
constexpr float kFarBankX = 39.0f;
constexpr float kFarBankY = 24.0f;

/// What the host's view showed at one look, by the simulation thread.
struct KDMireLook {
  bool mTaken = false;
  bool mCinematic = false;
  float mAimX = -1.0f;  ///< where the middle of the view meets the ground
  float mAimY = -1.0f;
  uint32_t mExplored = 0;  ///< player 1's visibility value of the tile there
  uint16_t mDrawn = 0;     ///< the view count the ground there is drawn with
};

struct KDMireRecord {
  bool mStarted = false;
  std::string mLoadReport;
  std::vector<uint32_t> mChecksums;
  std::vector<std::pair<std::string, uint32_t>> mEffects;  ///< name, scenario ms
  uint32_t mLoadClock = 0;
  /// Each human's population bonus, and whether player 2 sees what player 1
  /// sees: at the load (before any turn) and at the end.
  int32_t mBonusAtLoad[2] = {0, 0};
  int32_t mBonusAtEnd[2] = {0, 0};
  bool mSharedAtLoad = false;
  bool mSharedAtEnd = false;
  size_t mRecordedAtLoad = 0;
  size_t mRecordedAtEnd = 0;
  KDMireLook mLooks[4];
};

KDTurnChecksums sChecksums;
KDMireLook sLooks[4];  ///< written by the simulation thread between a run's turns

/// Looks at the view the camera gave the world at the end of the last
/// tick: the ray through its middle down to the ground's height at the
/// camera's target, and the tile it meets there.
class KDMireLookMessage : public NEMessage {
 public:
  explicit KDMireLookMessage(size_t inIndex) : NEMessage(218, kNEAddressAll, 1, 0), mIndex(inIndex) {}
  void Execute() override {
    KDMireLook theLook;
    theLook.mTaken = true;
    theLook.mCinematic = gCinematicMode != 0;
    const GE3DPoint theEye = gWorld.mViewTransformation.GetPosition();
    const GEVector theForward = gWorld.mViewTransformation.GetAxis(1);
    const float theGround = gCameraControl.GetLookAt().z;
    if (theForward.z < 0.0f) {
      const float t = (theGround - theEye.z) / theForward.z;
      theLook.mAimX = theEye.x + t * theForward.x;
      theLook.mAimY = theEye.y + t * theForward.y;
    }
    const auto* const theMap = static_cast<const KDMap*>(gWorld.mMap);
    const RTSTile* const theTile =
        theMap != nullptr ? theMap->GetTile(static_cast<int32_t>(std::lround(theLook.mAimX)),
                                            static_cast<int32_t>(std::lround(theLook.mAimY)))
                          : nullptr;
    if (theTile != nullptr) {
      theLook.mExplored = theTile->GetPlayerValue(1);
      theLook.mDrawn = theMap->GetTerrainMesh().GetViewCount(static_cast<int32_t>(std::lround(theLook.mAimX)),
                                                             static_cast<int32_t>(std::lround(theLook.mAimY)));
    }
    sLooks[mIndex] = theLook;
  }

 private:
  size_t mIndex;
};

/// The players and the script as they stand, into the load's or the end's fields.
void TakeState(int32_t (&outBonus)[2], bool& outShared, size_t& outRecorded) {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  const KDPlayer* const theFirst = gWorld.GetKDPlayer(1);
  const KDPlayer* const theSecond = gWorld.GetKDPlayer(2);
  if (theFirst != nullptr) outBonus[0] = theFirst->mPopulationBonus;
  if (theSecond != nullptr) outBonus[1] = theSecond->mPopulationBonus;
  outShared = theFirst != nullptr && theSecond != nullptr && theSecond->SharesVisionOf(theFirst);
  if (const KDScenarioManager* const theScript = gWorld.GetScenarioManager()) {
    outRecorded = theScript->mAppliedEffects.size();
  }
}

void TakeEffects(KDMireRecord& ioRecord) {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  if (const KDScenarioManager* const theScript = gWorld.GetScenarioManager()) {
    for (const KDSMExecutedEffect& e : theScript->mExecutedEffects) ioRecord.mEffects.emplace_back(e.mName.ToUTF8(), e.mClock);
  }
}

/// Turns [inFirst, kMireTurns); the host saves as "mire" in the turn before
/// inSaveTurn when one is given.
void QueueTurns(uint32_t inFirst, uint32_t inSaveTurn) {
  KDQueueTurns(kMireTurns - inFirst, kMireTickRate, [inFirst, inSaveTurn](uint32_t inIndex) {
    std::vector<NEMessage*> theMessages;
    if (inSaveTurn != 0 && inFirst + inIndex + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("mire"), 0, false, true, 0, false)));
    }
    for (size_t l = 0; l < std::size(kLookTurns); ++l) {
      if (inFirst + inIndex == kLookTurns[l]) theMessages.push_back(new KDMireLookMessage(l));
    }
    return theMessages;
  });
}

KDMireRecord PlayAndSave() {
  KDMireRecord theRecord;
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkScenario;
  theOptions.mMapType = UWideString("Mire.scn");
  for (size_t i = 0; i < 2; ++i) {
    theOptions.mPlayerSlots[i].mState = 1;
    theOptions.mPlayerSlots[i].mName = UWideString(i == 0 ? "Aldis" : "Ise");
    theOptions.mPlayerSlots[i].mFlag1 = 1;
  }
  theRecord.mStarted = KDStartSeededGame(17, theOptions);
  if (!theRecord.mStarted) return theRecord;
  for (KDMireLook& theLook : sLooks) theLook = KDMireLook{};
  sChecksums.Listen(true);
  QueueTurns(0, kMireSaveTurn);
  sChecksums.RunUntil(kMireTurns);
  sChecksums.Stop();
  std::copy(std::begin(sLooks), std::end(sLooks), std::begin(theRecord.mLooks));
  theRecord.mChecksums = sChecksums.Sums();
  TakeEffects(theRecord);
  TakeState(theRecord.mBonusAtEnd, theRecord.mSharedAtEnd, theRecord.mRecordedAtEnd);
  return theRecord;
}

KDMireRecord LoadAndPlayOn() {
  KDMireRecord theRecord;
  theRecord.mStarted = KDLoadSavedGame("mire", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  TakeState(theRecord.mBonusAtLoad, theRecord.mSharedAtLoad, theRecord.mRecordedAtLoad);
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    if (const KDScenarioManager* const theScript = gWorld.GetScenarioManager()) {
      theRecord.mLoadClock = static_cast<uint32_t>(theScript->mClock);
    }
  }
  for (KDMireLook& theLook : sLooks) theLook = KDMireLook{};
  sChecksums.Listen(true);
  QueueTurns(kMireSaveTurn, 0);
  sChecksums.RunUntil(kMireTurns - kMireSaveTurn);
  sChecksums.Stop();
  std::copy(std::begin(sLooks), std::end(sLooks), std::begin(theRecord.mLooks));
  theRecord.mChecksums = sChecksums.Sums();
  TakeEffects(theRecord);
  TakeState(theRecord.mBonusAtEnd, theRecord.mSharedAtEnd, theRecord.mRecordedAtEnd);
  return theRecord;
}

uint32_t TimeOf(const KDMireRecord& inRecord, const std::string& inName) {
  for (const auto& [theName, theTime] : inRecord.mEffects) {
    if (theName == inName) return theTime;
  }
  return UINT32_MAX;
}

std::vector<std::pair<std::string, uint32_t>> EffectsAfter(const KDMireRecord& inRecord, uint32_t inClock) {
  std::vector<std::pair<std::string, uint32_t>> theEffects;
  for (const auto& theEffect : inRecord.mEffects) {
    if (theEffect.second > inClock) theEffects.push_back(theEffect);
  }
  return theEffects;
}

class KDMireScenarioGameTest : public KDEntryGameTest {
 protected:
  KDMireScenarioGameTest() : KDEntryGameTest("kdmirescenario") {}
};

TEST_F(KDMireScenarioGameTest, SavedMidRunItLoadsSetsTheRecordedEffectsOnceAndPlaysOnWithTheSameChecksums) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDMireRecord> theGames =
      PlaySavedAndLoadedInProgram<KDMireRecord>(&PlayAndSave, &LoadAndPlayOn);
  ASSERT_EQ(theGames.size(), 2u);
  const KDMireRecord& theSaving = theGames[0];
  const KDMireRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);

  // Saved after both recorded effects and before the calamity.
  ASSERT_NE(TimeOf(theSaving, "Win"), UINT32_MAX) << "the script did not reach its victory";
  ASSERT_GT(theLoaded.mLoadClock, TimeOf(theSaving, "Shared sight"));
  ASSERT_LT(theLoaded.mLoadClock, TimeOf(theSaving, "Marsh calamity"));
  EXPECT_LT(TimeOf(theSaving, "Shelter"), TimeOf(theSaving, "Shared sight"));

  // The load sets the limits and the shared sight again from the records,
  // each once, and records nothing more.
  EXPECT_EQ(theSaving.mRecordedAtEnd, kRecorded);
  EXPECT_EQ(theLoaded.mRecordedAtLoad, kRecorded);
  EXPECT_EQ(theLoaded.mRecordedAtEnd, kRecorded);
  for (size_t p = 0; p < 2; ++p) {
    EXPECT_EQ(theSaving.mBonusAtEnd[p], kShelter) << p;
    EXPECT_EQ(theLoaded.mBonusAtLoad[p], kShelter) << p;
    EXPECT_EQ(theLoaded.mBonusAtEnd[p], kShelter) << p;
  }
  EXPECT_TRUE(theSaving.mSharedAtEnd);
  EXPECT_TRUE(theLoaded.mSharedAtLoad);
  EXPECT_TRUE(theLoaded.mSharedAtEnd);

  // The rest of the script at the saving game's scenario times.
  const auto theExpected = EffectsAfter(theSaving, theLoaded.mLoadClock);
  std::vector<std::string> theNames;
  for (const auto& theEffect : theExpected) theNames.push_back(theEffect.first);
  ASSERT_EQ(theNames, (std::vector<std::string>{"Marsh calamity", "Embers", "Dusk", "Warning", "New hint", "Win"}));
  EXPECT_EQ(EffectsAfter(theLoaded, theLoaded.mLoadClock), theExpected);

  // The view of player 1, who plays on this machine: flown to the far bank
  // before the cinematic, back on it after the cinematic, unexplored there
  // until the reveal.
  const KDMireLook& theFlown = theSaving.mLooks[0];
  const KDMireLook& theBefore = theSaving.mLooks[1];
  const KDMireLook& theAfter = theSaving.mLooks[2];
  for (const KDMireLook& theLook : {theFlown, theBefore, theAfter, theLoaded.mLooks[3]}) {
    ASSERT_TRUE(theLook.mTaken);
    EXPECT_FALSE(theLook.mCinematic);
    EXPECT_NEAR(theLook.mAimX, kFarBankX, 1.0f);
    EXPECT_NEAR(theLook.mAimY, kFarBankY, 1.0f);
  }
  EXPECT_EQ(theFlown.mExplored, 0u);
  EXPECT_EQ(theBefore.mExplored, 0u);
  EXPECT_EQ(theAfter.mExplored, 1u) << "explored, not in sight";
  EXPECT_EQ(theAfter.mDrawn, 1u);
  // The loaded game looks on at the bank as the saved one did, and draws it
  // explored.
  EXPECT_EQ(theLoaded.mLooks[3].mExplored, 1u);
  EXPECT_EQ(theLoaded.mLooks[3].mDrawn, 1u);

  // Every turn after the load carries the saving game's checksum.
  ASSERT_EQ(theSaving.mChecksums.size(), kMireTurns);
  ASSERT_EQ(theLoaded.mChecksums.size(), kMireTurns - kMireSaveTurn);
  for (uint32_t t = 0; t < kMireTurns - kMireSaveTurn; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t], theSaving.mChecksums[kMireSaveTurn + t]) << "turn " << kMireSaveTurn + t;
  }
}

}  // namespace kdmirescenario

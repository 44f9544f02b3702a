// Ambient sound on synthetic counts: the loop rules, the phases of the day,
// the one-shot rules, reduced mode, a frame counted while the sound is
// switched off, and the table reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/graphics/KDAmbientSoundManager.h"

namespace {

struct Played {
  uint32_t mEntry;
  float mVolume;
};

class KDAmbientSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every entry a rule may address, with a distinct maximum.
    for (uint32_t i = 1; i < KDAmbientSoundManager::kEntryCount; ++i) {
      KDAmbientSound* theEntry = mManager.EditEntry(i);
      theEntry->mMaximum = 0.5f + 0.01f * static_cast<float>(i);
      theEntry->mStartVolume = 0.1f;
      theEntry->mFadeUp = 1.5f;
      theEntry->mFadeDown = 0.5f;
      theEntry->mChance = 0.5f;
      theEntry->mInterval = 5000;
    }
    mManager.SetOneShotPlayer([this](uint32_t inEntry, float inVolume, float, float) {
      mPlayed.push_back({inEntry, inVolume});
    });
    mView.mTimeOfDay = 0.3f;  // day
    mView.mVisibleTiles = 1000;
    // Switched on as a game starts (no sound objects here).
    mManager.SetEnabled(true, false);
  }
  float Target(uint32_t inEntry) const { return mManager.GetEntry(inEntry)->mTarget; }
  void Update(uint32_t inNow = 100000) { mManager.Update(mView, inNow); }
  KDAmbientCounts& Counts() { return mManager.GetAnalyzer().mCounts; }

  KDAmbientSoundManager mManager;
  KDAmbientSoundManager::View mView;
  std::vector<Played> mPlayed;
};

TEST_F(KDAmbientSoundTest, GatherersAtMinesRaiseTheirLoopAndSilenceTheCitizens) {
  Counts().mC = 6;
  Counts().mA53 = 3;
  Update();
  EXPECT_FLOAT_EQ(Target(25), 0.1f + 0.035f * 3.0f);
  EXPECT_FLOAT_EQ(Target(1), 0.0f);
  // Without the gatherers the citizens are heard.
  Counts().mC = 6;
  Update();
  EXPECT_FLOAT_EQ(Target(1), 0.1f + 0.04f * 6.0f);
}

TEST_F(KDAmbientSoundTest, FiveAttackersSilenceTheCitizens) {
  Counts().mC = 20;
  Counts().mA2 = 5;
  Update();
  EXPECT_FLOAT_EQ(Target(1), 0.0f);
  EXPECT_FLOAT_EQ(Target(2), 0.1f + 0.03f * 5.0f);
  // Four attackers do not.
  Counts().mC = 20;
  Counts().mA2 = 4;
  Update();
  EXPECT_GT(Target(1), 0.0f);
}

TEST_F(KDAmbientSoundTest, RaisedTargetsStayWithinTheMaximum) {
  const struct {
    uint32_t KDAmbientCounts::*mCount;
    uint32_t mEntry;
  } kCases[] = {{&KDAmbientCounts::mM, 31}, {&KDAmbientCounts::mB44, 30}, {&KDAmbientCounts::mG2, 23},
                {&KDAmbientCounts::mA8, 24}};
  for (const auto& theCase : kCases) {
    Counts().*theCase.mCount = 1000;
    Update();
    EXPECT_FLOAT_EQ(Target(theCase.mEntry), mManager.GetEntry(theCase.mEntry)->mMaximum) << theCase.mEntry;
  }
  Counts().mGroups[4] = 12;
  Counts().mGroups[9] = 3;
  Update();
  EXPECT_FLOAT_EQ(Target(32), 0.1f + 0.03f * 12.0f);
  Counts().mE = 1;
  Update();
  EXPECT_FLOAT_EQ(Target(8), mManager.GetEntry(8)->mMaximum);
  Update();
  EXPECT_FLOAT_EQ(Target(8), 0.0f);
}

TEST_F(KDAmbientSoundTest, ThePhaseEdges) {
  const struct {
    float mTime;
    uint32_t mPhase;
  } kCases[] = {{0.0f, 3}, {0.451f, 3}, {0.452f, 2}, {0.499f, 2}, {0.5f, 4}, {0.954f, 4}, {0.955f, 1}, {1.0f, 1}};
  for (const auto& theCase : kCases) {
    EXPECT_EQ(KDAmbientSoundManager::PhaseOf(theCase.mTime), theCase.mPhase) << theCase.mTime;
  }
}

TEST_F(KDAmbientSoundTest, DuskIsAppliedAtEveryUpdateAndDayOnlyOnAChange) {
  KDAmbientSound* const theSeven = mManager.EditEntry(7);
  mView.mTimeOfDay = 0.48f;
  Update();
  const float theDusk = theSeven->mTarget;
  EXPECT_FLOAT_EQ(theDusk, std::clamp(theSeven->mMaximum * (2.0f * 0.48f - 0.9f) * 10.0f, 0.1f, theSeven->mMaximum));
  theSeven->mTarget = 0.0f;
  Update();
  EXPECT_FLOAT_EQ(theSeven->mTarget, theDusk);
  // Night sets the maximum once.
  mView.mTimeOfDay = 0.6f;
  Update();
  EXPECT_FLOAT_EQ(theSeven->mTarget, theSeven->mMaximum);
  theSeven->mTarget = 0.2f;
  Update();
  EXPECT_FLOAT_EQ(theSeven->mTarget, 0.2f);
  // Limited sight counts as night even by day, and its end as a change.
  mView.mTimeOfDay = 0.3f;
  Update();
  EXPECT_FLOAT_EQ(theSeven->mTarget, 0.0f);
  mView.mLimitedSight = true;
  Update();
  EXPECT_FLOAT_EQ(theSeven->mTarget, theSeven->mMaximum);
  EXPECT_FLOAT_EQ(Target(KDAmbientSoundManager::kDayAmbience), 0.0f);
}

TEST_F(KDAmbientSoundTest, TheDayAmbienceGivesWayToForestAndWater) {
  Update();
  EXPECT_FLOAT_EQ(Target(13), mManager.GetEntry(13)->mMaximum);
  mView.mVisibleFraction = 0.8f;
  Update();
  EXPECT_FLOAT_EQ(Target(3), mManager.GetEntry(3)->mMaximum);
  EXPECT_FLOAT_EQ(Target(13), 0.0f);
  mView.mVisibleFraction = 0.0f;
  Counts().mT = 100;  // density 0.1
  Counts().mForestType = 3;
  Update();
  EXPECT_GE(Target(22), 0.0f);
  EXPECT_GT(mManager.GetEntry(22)->mNextTime, 0u);
  EXPECT_FLOAT_EQ(Target(13), 0.0f);
}

TEST_F(KDAmbientSoundTest, ALongPauseReschedulesTheWorkCallUnheard) {
  KDAmbientSound* const theCall = mManager.EditEntry(18);
  theCall->mChance = 0.0f;  // Q-chance: always plays when due
  theCall->mNextTime = 1000;
  const uint32_t theNow = 1000 + 5000 + 12001;
  Counts().mC = 4;
  Update(theNow);
  for (const Played& thePlay : mPlayed) EXPECT_NE(thePlay.mEntry, 18u);
  EXPECT_GE(theCall->mNextTime, theNow + 100);
  EXPECT_LE(theCall->mNextTime, theNow + 5000);
  // Due again and not late: it plays.
  const uint32_t theNext = theCall->mNextTime;
  Counts().mC = 4;
  Update(theNext);
  bool thePlayedCall = false;
  for (const Played& thePlay : mPlayed) thePlayedCall |= thePlay.mEntry == 18u;
  EXPECT_TRUE(thePlayedCall);
  EXPECT_EQ(theCall->mNextTime, theNext + 5000);
}

TEST_F(KDAmbientSoundTest, ChancesDecideTheDayCalls) {
  // Entry 12 plays when the draw is above its chance: never for 1.
  mManager.EditEntry(12)->mChance = 1.0f;
  Update();
  for (const Played& thePlay : mPlayed) EXPECT_NE(thePlay.mEntry, 12u);
  EXPECT_EQ(mManager.GetEntry(12)->mNextTime, 0u);  // a failed chance keeps the time
  mManager.EditEntry(12)->mChance = -1.0f;
  Update(200000);
  bool thePlayed = false;
  for (const Played& thePlay : mPlayed) thePlayed |= thePlay.mEntry == 12u;
  EXPECT_TRUE(thePlayed);
  EXPECT_EQ(mManager.GetEntry(12)->mNextTime, 205000u);
}

TEST_F(KDAmbientSoundTest, ReducedModeStopsEverythingAndKeepsOnlyTheDayAmbience) {
  Counts().mC = 10;
  Update();
  ASSERT_GT(mManager.GetEntry(1)->mVolume, 0.0f);
  mManager.SetReduced(true);
  for (uint32_t i = 0; i < KDAmbientSoundManager::kEntryCount; ++i) {
    EXPECT_EQ(mManager.GetEntry(i)->mVolume, 0.0f) << i;
    EXPECT_EQ(mManager.GetEntry(i)->mTarget, 0.0f) << i;
  }
  Counts().mC = 10;
  Update();
  EXPECT_EQ(mManager.GetEntry(1)->mTarget, 0.0f);
  EXPECT_FLOAT_EQ(Target(13), mManager.GetEntry(13)->mMaximum);
  EXPECT_GT(mManager.GetEntry(13)->mVolume, 0.0f);
  // Off again: the next update restarts the loops.
  mManager.SetReduced(false);
  Counts().mC = 10;
  Update();
  EXPECT_GT(mManager.GetEntry(1)->mVolume, 0.0f);
}

// The interface switches the sound off or holds it while the graphics
// thread is counting a frame that was due: that frame's update sounds
// nothing, and the next due frame after switching on again does.
TEST_F(KDAmbientSoundTest, AFrameCountedWhileTheSoundIsSwitchedOffOrHeldSoundsNothing) {
  for (const bool theHold : {false, true}) {
    SCOPED_TRACE(theHold ? "held" : "switched off");
    uint32_t theFrames = 0;
    while (!mManager.IsUpdateDue()) ASSERT_LT(++theFrames, 2 * KDAmbientSoundManager::kUpdateStep);
    Counts().mC = 10;
    Counts().mG2 = 4;
    if (theHold) {
      mManager.StopAllAndHold();
    } else {
      mManager.SetEnabled(false, false);
    }
    mPlayed.clear();
    Update();
    EXPECT_TRUE(mPlayed.empty());
    for (uint32_t i = 0; i < KDAmbientSoundManager::kEntryCount; ++i) {
      EXPECT_EQ(mManager.GetEntry(i)->mVolume, 0.0f) << i;
    }
    EXPECT_EQ(Counts().mC, 0u) << "the frame's counts are dropped";
    if (theHold) {
      mManager.Resume();
    } else {
      mManager.SetEnabled(true, false);
    }
    while (!mManager.IsUpdateDue()) ASSERT_LT(++theFrames, 4 * KDAmbientSoundManager::kUpdateStep);
    Counts().mC = 10;
    Update();
    EXPECT_GT(mManager.GetEntry(1)->mVolume, 0.0f);
    // Silence again for the next round.
    mManager.StopAll();
  }
}

TEST_F(KDAmbientSoundTest, ASilentEntryStartsAtItsStartVolumeAndFallsToSilenceWithItsTarget) {
  KDAmbientSound* const theEntry = mManager.EditEntry(13);
  Update();  // target: the maximum
  EXPECT_FLOAT_EQ(theEntry->mVolume, 0.1f);
  // Without a sound to play the entry stays at its start volume; a target of
  // 0 still ends in silence once the volume falls to the target.
  mView.mLimitedSight = true;
  Update();
  EXPECT_FLOAT_EQ(theEntry->mTarget, 0.0f);
  theEntry->mVolume = 0.008f;
  Update();
  EXPECT_EQ(theEntry->mVolume, 0.0f);
}

TEST(KDAmbientTable, RecordsOutsideTheTableAreSkipped) {
  const auto Record = [](FSMemoryFile& ioFile, int32_t inIndex, float inMaximum) {
    unsigned char theRecord[KDAmbientSoundManager::kRecordSize] = {};
    std::memcpy(theRecord + 104, &inIndex, 4);
    const int32_t theObject = 7;
    std::memcpy(theRecord + 108, &theObject, 4);
    std::memcpy(theRecord + 112, &inMaximum, 4);
    const int32_t theSeconds = 30;
    std::memcpy(theRecord + 144, &theSeconds, 4);
    ioFile.Write(theRecord, sizeof(theRecord));
  };
  FSMemoryFile theFile;
  theFile.Write(uint32_t{4});
  Record(theFile, 5, 0.7f);
  Record(theFile, 40, 0.9f);
  Record(theFile, -1, 0.9f);
  Record(theFile, 33, 0.9f);
  theFile.SetPosition(0);
  KDAmbientSoundManager theManager;
  ASSERT_EQ(theManager.ReadTable(theFile), keseOK);
  ASSERT_NE(theManager.GetEntry(5), nullptr);
  EXPECT_TRUE(theManager.GetEntry(5)->mInTable);
  EXPECT_FLOAT_EQ(theManager.GetEntry(5)->mMaximum, 0.7f);
  EXPECT_EQ(theManager.GetEntry(5)->mInterval, 30000u);
  EXPECT_EQ(theManager.GetEntry(33), nullptr);
  // A short table: the rules' other entries stay unused, whatever the counts.
  theManager.GetAnalyzer().mCounts.mC = 50;
  theManager.GetAnalyzer().mCounts.mA2 = 50;
  theManager.Update(KDAmbientSoundManager::View{}, 1000);
  EXPECT_FALSE(theManager.GetEntry(1)->mInTable);
  EXPECT_EQ(theManager.GetEntry(1)->mTarget, 0.0f);
  EXPECT_EQ(theManager.GetEntry(2)->mTarget, 0.0f);
}

TEST(KDAmbientTable, ACountTheFileCannotHoldAndATruncatedRecordFail) {
  FSMemoryFile theHuge;
  theHuge.Write(uint32_t{1000000});
  theHuge.SetPosition(0);
  KDAmbientSoundManager theManager;
  EXPECT_NE(theManager.ReadTable(theHuge), keseOK);
  FSMemoryFile theShort;
  theShort.Write(uint32_t{1});
  const unsigned char theHalf[76] = {};
  theShort.Write(theHalf, sizeof(theHalf));
  theShort.SetPosition(0);
  EXPECT_NE(theManager.ReadTable(theShort), keseOK);
}

}  // namespace

// The defence commander's shelter alarms: raised by hits on the player's
// units near idle shelter buildings, and released when the danger is gone.
#include <gtest/gtest.h>

#include "kadrel/ai/KDCPDefenseCommander.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

class KDCPShelterAlarmTest : public KDCPCombatFixture {
 protected:
  void SetUp() override {
    KDCPCombatFixture::SetUp();
    mFoe = Enemy(2);
    mShelterClass = MakeClass(mComputer->GetCivSpecificUnitClassID(28), 30);  // a tower that carries units
    mShelterClass->mIsTransport = 1;
    mShelterClass->mPlayerValues.mIsBuilding = true;
    mComputer->mDifficultySlider = 10;  // hard: the chance is 0.85
  }
  float NextDraw() {
    float theValue = 0;
    KDDrawSynchronizedRandom(theValue);
    return theValue;
  }
  /// Seeds the generator so that its next draw is at most inAtMost.
  void SeedForDrawAtMost(float inAtMost) {
    for (uint32_t s = 1; s < 1000; ++s) {
      mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, s);
      if (NextDraw() <= inAtMost) {
        mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, s);
        return;
      }
    }
    FAIL() << "no seed gives a small enough draw";
  }
  KDCPDefenseCommander& D() { return *M().mDefenseCommander; }

  KDPlayer* mFoe = nullptr;
  KDUnitClass* mShelterClass = nullptr;
};

TEST_F(KDCPShelterAlarmTest, AHitNearAnIdleShelterRaisesOneAlarmAndASecondHitThereNone) {
  KDComplexUnit* const theNear = Own(mShelterClass, 15, 15);
  KDComplexUnit* const theFar = Own(mShelterClass, 40, 40);
  KDComplexUnit* const theHit = Soldier(10, 10);
  gSimulationSeam.mGameTime = 5000;
  SeedForDrawAtMost(0.8f);
  D().OnUnitAttacked(theHit);
  ASSERT_EQ(D().mShelterAlarms.size(), 1u);
  const KDCPShelterAlarm& a = D().mShelterAlarms[0];
  EXPECT_EQ(a.mBuildingID, static_cast<int32_t>(theNear->mUnitID));
  EXPECT_EQ(a.mTileX, 15);
  EXPECT_EQ(a.mStartTime, 5000);
  EXPECT_GE(a.mEndTime, 5000 + 120000);
  EXPECT_LE(a.mEndTime, 5000 + 360000);
  EXPECT_EQ(theNear->mShelterCitizens, 1);
  EXPECT_EQ(theFar->mShelterCitizens, 0) << "beyond 12 tiles";

  // Another hit within 12 tiles of the alarm neither draws nor alarms again.
  KDComplexUnit* const theSecond = Soldier(12, 12);
  mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 11u);
  const float theFirst = NextDraw();
  mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 11u);
  D().OnUnitAttacked(theSecond);
  EXPECT_EQ(D().mShelterAlarms.size(), 1u);
  EXPECT_EQ(NextDraw(), theFirst);
}

TEST_F(KDCPShelterAlarmTest, NoAlarmWhenTheDrawIsAboveTheChanceOrThePlayerIsInactive) {
  Own(mShelterClass, 15, 15);
  mComputer->mActiveComputerPlayer = 0;
  SeedForDrawAtMost(0.1f);
  D().OnUnitAttacked(Soldier(10, 10));
  EXPECT_TRUE(D().mShelterAlarms.empty()) << "an inactive computer player raises none";

  mComputer->mActiveComputerPlayer = 1;
  mComputer->mDifficultySlider = 0;  // no slider: the chance is 0
  SeedForDrawAtMost(0.5f);
  D().OnUnitAttacked(Soldier(10, 10));
  EXPECT_TRUE(D().mShelterAlarms.empty());
}

TEST_F(KDCPShelterAlarmTest, AnAlarmIsLookedAtEveryTenSecondsAndEndsWithoutEnemiesNear) {
  KDComplexUnit* const theShelter = Own(mShelterClass, 15, 15);
  gSimulationSeam.mGameTime = 5000;
  SeedForDrawAtMost(0.8f);
  D().OnUnitAttacked(Soldier(10, 10));
  ASSERT_EQ(D().mShelterAlarms.size(), 1u);
  D().mShelterAlarms[0].mNextCheckTime = 9000;

  D().UpdateShelterAlarms(8000);
  ASSERT_EQ(D().mShelterAlarms.size(), 1u) << "not due yet";
  EXPECT_EQ(theShelter->mShelterCitizens, 1);

  // Due, with no armed enemy within 12 tiles: the citizens come out.
  D().UpdateShelterAlarms(9000);
  EXPECT_TRUE(D().mShelterAlarms.empty());
  EXPECT_EQ(theShelter->mShelterCitizens, 0);
}

TEST_F(KDCPShelterAlarmTest, AnAlarmWhoseBuildingIsGoneIsDropped) {
  KDCPShelterAlarm theAlarm;
  theAlarm.mBuildingID = 987654;
  theAlarm.mEndTime = 1000000;
  D().mShelterAlarms.push_back(theAlarm);
  D().UpdateShelterAlarms(2000);
  EXPECT_TRUE(D().mShelterAlarms.empty());
}

}  // namespace

// The powers that act on the map and on sight: the earthquake's delay,
// damage steps and camera shake; the infiltration's and blackout's vision;
// the night fall; the espionage statuses; the resource rubble's marker.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kadrel/calamities/KDCCBuildingEspionage.h"
#include "kadrel/calamities/KDCCEarthquake.h"
#include "kadrel/calamities/KDCCInfiltration.h"
#include "kadrel/calamities/KDCCNightFall.h"
#include "kadrel/calamities/KDCCResourceRubble.h"
#include "kadrel/graphics/KDCameraShake.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/units/KDComplexUnit.h"
#include "tests/kadrel/calamities/KDCalamityKindFixture.h"

namespace {

class KDMapKindsTest : public KDCalamityKindFixture {
 protected:
  // The camera shake is one global object that counts its posts, so it starts afresh for the tests
  // that expect exact counts. Player 1, the local player here, is also the one most powers below
  // are cast for.
  void SetUp() override {
    KDCalamityKindFixture::SetUp();
    gCameraShake.Reset();
    gWorld.mLocalPlayerIndex = 1;
  }
  // These globals outlive a test. A night radius left behind would shorten sight in the next one,
  // and the text lookup would still answer with this file's names.
  void TearDown() override {
    gCalamityTextLookup = nullptr;
    gWorld.mNightFallRadius = 0.0f;
    gWorld.mNightFallPlayer = -1;
    gWorld.mLocalPlayerIndex = -1;
    KDCalamityKindFixture::TearDown();
  }
  /// An earthquake of radius 16 dealing 50 a step of 1000 ms.
  static KDRecord QuakeRecord(int32_t inType = 3) {
    // Duration 0 is passed because a quake's length does not come from it: the test below sees it
    // run 70 s after its delay.
    KDRecord theRecord = Record(inType, 3, 0);
    SetParameter(theRecord, 1, 1.0f);  // base intensity before the start
    SetParameter(theRecord, 3, 1.0f);  // base intensity
    SetParameter(theRecord, 4, 16.0f);
    SetFloatInteger(theRecord, 0, 100.0f);  // distance factor 1/100
    SetInteger(theRecord, 1, 50);
    SetInteger(theRecord, 2, 4);
    SetFloatInteger(theRecord, 3, 10.0f);  // a shake every 0.1 s
    SetInteger(theRecord, 4, 1000);
    return theRecord;
  }
  // Some slots of the integer array hold a float. The offset is that of the integer slot, but the
  // value is written as a float and must be read back as one.
  static void SetFloatInteger(KDRecord& ioRecord, uint32_t inIndex, float inValue) {
    ioRecord.SetFloat(KDCalamityLayout::kKindIntegers.GetElementOffset(inIndex), inValue);
  }
  /// A vision power of radius 4 opening over 2000 ms and holding 10000 ms.
  static KDRecord VisionRecord(int32_t inKind) {
    // The type follows from the kind: 44 for the infiltration's kind 20 and 45 for the blackout's
    // 29. With these numbers an infiltration lasts 2000 + 10000 + 2000 = 14000 ms.
    KDRecord theRecord = Record(inKind == 20 ? 44 : 45, inKind, 10000);
    SetParameter(theRecord, 0, 4.0f);
    SetParameter(theRecord, 1, 2000.0f);
    return theRecord;
  }
  /// Every tile count of the player, row by row.
  std::vector<uint32_t> Counts(uint32_t inPlayer) const {
    // A tile that cannot be fetched counts as 0 and is not left out, so two results have the same
    // length and can be compared index by index.
    std::vector<uint32_t> theCounts;
    const int32_t theSide = mMap->GetTilesPerSide();
    for (int32_t y = 0; y < theSide; ++y) {
      for (int32_t x = 0; x < theSide; ++x) {
        const KDTile* const theTile = mMap->GetKDTile(x, y);
        theCounts.push_back(theTile != nullptr ? theTile->GetPlayerValue(inPlayer) : 0u);
      }
    }
    return theCounts;
  }
  KDComplexUnit* MakeBuilding(int32_t inX, int32_t inY) {
    // The class is made on first use and shared by the later buildings of the same test, since
    // class number 320 is wanted once.
    if (mBuildingClass == nullptr) mBuildingClass = MakeClass(320, 2);
    KDComplexUnit* const theUnit = MakePlaced(mBuildingClass, inX, inY, mEnemy);
    mEnemy->AddUnit(theUnit, false);
    // A round number well above the damage dealt, so that a single step of 50 reads directly as
    // 950.
    theUnit->mHitPoints = 1000;
    return theUnit;
  }

  KDUnitClass* mBuildingClass = nullptr;
};

// Walks through the whole life of a quake in steps of one second: the delay, the shaking and the
// end.
TEST_F(KDMapKindsTest, AQuakeCastFromThreeHundredUnitsAwayWaitsTenSecondsThenShakesSeventy) {
  KDCCEarthquake& theClass = *KDAddTestCalamityClass<KDCCEarthquake>(Manager(), QuakeRecord());
  KDComplexUnit* const theCaster = MakeKnown(4, 4);
  KDComplexUnit* const theBuilding = MakeBuilding(10, 10);
  // Row 3 of the transformation is the position. It is written directly, since x = 310 lies far
  // off the 32 tile map: 310 - 10 gives the 300 units to the quake.
  theCaster->mModelTransformation(3, 0) = 310.0f;
  theCaster->mModelTransformation(3, 1) = 10.0f;
  theCaster->mModelTransformation(3, 2) = 0.0f;
  KDCalamity& theQuake = AtPoint(theClass, 10.0f, 10.0f, theCaster);
  ASSERT_TRUE(theClass.Start(theQuake));
  EXPECT_FLOAT_EQ(theQuake.mFloat2, 10.0f);
  int32_t theSeconds = 0;
  for (; theSeconds < 200; ++theSeconds) {
    // At this point nine updates have run, 9 s of a delay of 10, so neither the start flag nor any
    // damage may show yet.
    if (theSeconds == 9) {
      EXPECT_EQ(theQuake.mBool1, 0) << "still travelling";
      EXPECT_EQ(theBuilding->mHitPoints, 1000);
    }
    if (theClass.Update(theQuake, 1000.0f) == kkdCalamityFinished) break;
  }
  // The 80th update brings the time to exactly 10 + 70 s and does not end the quake; the 81st
  // passes it. The counter is read before its increment, hence the + 1.
  EXPECT_EQ(theSeconds + 1, 81) << "ends once 10 + 70 s have passed";
  EXPECT_LT(theBuilding->mHitPoints, 1000);
}

// Without a caster there is no distance to travel, so a single update of 100 ms already sets the
// start flag.
TEST_F(KDMapKindsTest, ACastWithoutCasterStartsAtOnce) {
  KDCCEarthquake& theClass = *KDAddTestCalamityClass<KDCCEarthquake>(Manager(), QuakeRecord());
  KDCalamity& theQuake = AtPoint(theClass, 10.0f, 10.0f, nullptr);
  ASSERT_TRUE(theClass.Start(theQuake));
  theClass.Update(theQuake, 100.0f);
  EXPECT_EQ(theQuake.mBool1, 1);
}

struct KDQuakeStepCase {
  int32_t mInterval;
  int32_t mGathered;
  int32_t mAmount;
  int32_t mKept;
};

class KDQuakeSteps : public KDMapKindsTest, public ::testing::WithParamInterface<KDQuakeStepCase> {};

// A step is taken while more than one interval is gathered: 2500 ms at 1000 gives two steps of 50,
// so 100, and keeps 500. Exactly 1000 ms deals nothing yet, 1001 deals 50 and keeps 1. An interval
// of zero or less deals nothing and leaves the time as it was.
TEST_P(KDQuakeSteps, GatheredTimeDealsWholeSteps) {
  KDRecord theRecord = QuakeRecord();
  SetInteger(theRecord, 4, GetParam().mInterval);
  KDCCEarthquake& theClass = *KDAddTestCalamityClass<KDCCEarthquake>(Manager(), theRecord);
  KDCalamity& theQuake = AtPoint(theClass, 10.0f, 10.0f, nullptr);
  // The gathered time is set by hand without starting the quake, so the arithmetic is tested apart
  // from the delay and the circle.
  theQuake.mInteger1 = GetParam().mGathered;
  EXPECT_EQ(theClass.TakeDamageSteps(theQuake), GetParam().mAmount);
  EXPECT_EQ(theQuake.mInteger1, GetParam().mKept);
}

INSTANTIATE_TEST_SUITE_P(Intervals, KDQuakeSteps,
                         ::testing::Values(KDQuakeStepCase{1000, 2500, 100, 500}, KDQuakeStepCase{1000, 1000, 0, 1000},
                                           KDQuakeStepCase{1000, 1001, 50, 1}, KDQuakeStepCase{0, 2500, 0, 2500},
                                           KDQuakeStepCase{-1000, 2500, 0, 2500}));

TEST_F(KDMapKindsTest, AMultiPartBuildingIsHitOncePerStep) {
  KDCCEarthquake& theClass = *KDAddTestCalamityClass<KDCCEarthquake>(Manager(), QuakeRecord());
  KDComplexUnit* const theTop = MakeBuilding(10, 10);
  KDComplexUnit* const thePart = MakeBuilding(11, 10);
  KDComplexUnit* const theAlone = MakeBuilding(9, 11);
  // The link is made in both directions, from the part to its top and from the top to the part, as
  // one building in two pieces.
  thePart->mAttachedTo = theTop;
  theTop->mDependentUnit = thePart;
  KDCalamity& theQuake = AtPoint(theClass, 10.0f, 10.0f, nullptr);
  ASSERT_TRUE(theClass.Start(theQuake));
  // Half-way through the circle has grown to 8.
  theQuake.mElapsedTime = 35000.0f;
  // Marks the quake as arrived, so the update goes straight to the damage and does not wait for
  // the delay.
  theQuake.mBool1 = 1;
  // 1500 ms hold one step of 1000 and leave the 500 checked below. All three buildings lie well
  // within the radius of 8.
  theClass.Update(theQuake, 1500.0f);
  EXPECT_EQ(theAlone->mHitPoints, 950);
  // Which of the two parts takes the hit is left open; their losses together must equal one step.
  EXPECT_EQ(2000 - theTop->mHitPoints - thePart->mHitPoints, 50) << "one hit for the two parts";
  EXPECT_EQ(theQuake.mInteger1, 500);
  // Unlinked before the teardown, so that neither part points to the other while the units are
  // taken down.
  thePart->mAttachedTo = nullptr;
  theTop->mDependentUnit = nullptr;
}

TEST_F(KDMapKindsTest, TwoQuakesInOneTickShakeTheCameraOnceButBothDraw) {
  KDCCEarthquake& theClass = *KDAddTestCalamityClass<KDCCEarthquake>(Manager(), QuakeRecord());
  for (int32_t i = 0; i < 2; ++i) {
    // The manager takes the calamity from the pointer it is given, so each turn of the loop makes
    // its own.
    std::unique_ptr<KDCalamity> theQuake = theClass.MakeCalamity(GE3DPoint{10.0f, 10.0f, 0.0f}, nullptr, 1);
    ASSERT_TRUE(Manager().AddCalamity(theQuake));
  }
  // A copy of the generator at its present position. Moved on by the two draws expected, it must
  // then yield the same next number as the real one, which proves how many draws the quakes made.
  URandom theExpected = mRandom;
  // 200 ms is longer than the 0.1 s between shakes, so both quakes have one due in this tick.
  Manager().Update(200.0f);
  EXPECT_EQ(gCameraShake.GetPostCount(), 1u);
  theExpected.Generate();
  theExpected.Generate();
  EXPECT_EQ(mRandom.Generate(), theExpected.Generate()) << "each quake drew its angle";
  Manager().Update(200.0f);
  EXPECT_EQ(gCameraShake.GetPostCount(), 2u) << "the flag is cleared every tick";
  GE3DPoint thePoint;
  // Taking the centre consumes it: the second call finds nothing.
  ASSERT_TRUE(gCameraShake.TakeCentre(thePoint));
  EXPECT_FALSE(gCameraShake.TakeCentre(thePoint));
  Manager().DeleteActiveCalamities();
}

TEST_F(KDMapKindsTest, InfiltrationOpensHoldsAndClosesOnTimeAndGivesEveryCountBack) {
  KDCCInfiltration& theClass = *KDAddTestCalamityClass<KDCCInfiltration>(Manager(), VisionRecord(20));
  const std::vector<uint32_t> theBefore = Counts(1);
  // Tile (18, 16) is two columns from the centre, inside the radius of 4, and stands for the
  // opened area.
  const uint32_t theInside = mMap->GetKDTile(18, 16)->GetPlayerValue(1);
  KDCalamity& theCalamity = AtPoint(theClass, 16.0f, 16.0f, nullptr);
  theClass.PrepareCalamity(theCalamity);
  ASSERT_TRUE(theClass.Start(theCalamity));
  int32_t theTime = 0;
  int32_t theOpenAt = -1;
  int32_t theClosingAt = -1;
  // The cap of 30000 ms is more than twice the expected length, so a power that never closes fails
  // the checks and does not loop forever.
  while (theTime < 30000) {
    const int32_t theStatus = theClass.Update(theCalamity, 500.0f);
    theTime += 500;
    if (theOpenAt < 0 && theCalamity.mFloat1 >= 2000.0f) {
      theOpenAt = theTime;
      // A count of 1 means explored but not seen now. A tile never explored therefore jumps from 0
      // to 2, while one already known gains a single count.
      EXPECT_EQ(mMap->GetKDTile(18, 16)->GetPlayerValue(1), theInside == 0 ? 2u : theInside + 1);
    }
    if (theClosingAt < 0 && theCalamity.mBool1 != 0) theClosingAt = theTime;
    if (theStatus == kkdCalamityFinished) break;
  }
  // Opening takes 2000 ms, holding another 10000 and closing 2000 more, which gives the three
  // times 2000, 12000 and 14000.
  EXPECT_EQ(theOpenAt, 2000);
  EXPECT_EQ(theClosingAt, 12000);
  EXPECT_EQ(theTime, 14000);
  theClass.Finish(theCalamity);
  const std::vector<uint32_t> theAfter = Counts(1);
  for (size_t i = 0; i < theBefore.size(); ++i) {
    // A tile first seen now stays explored (1); every other count is back.
    EXPECT_EQ(theAfter[i], theBefore[i] == 0 && theAfter[i] == 1 ? 1u : theBefore[i]) << "tile " << i;
  }
}

// Player 9 does not exist. The start still succeeds, but the updates leave the progress at 0 and
// report no end, even after 40 x 500 = 20000 ms, longer than a normal run of 14000.
TEST_F(KDMapKindsTest, InfiltrationWithoutAPlayerNeverSteps) {
  KDCCInfiltration& theClass = *KDAddTestCalamityClass<KDCCInfiltration>(Manager(), VisionRecord(20));
  const std::vector<uint32_t> theBefore = Counts(1);
  KDCalamity& theCalamity = AtPoint(theClass, 16.0f, 16.0f, nullptr, 9);
  theClass.PrepareCalamity(theCalamity);
  ASSERT_TRUE(theClass.Start(theCalamity));
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(theClass.Update(theCalamity, 500.0f), 0);
  EXPECT_EQ(theCalamity.mFloat1, 0.0f);
  EXPECT_EQ(Counts(1), theBefore);
}

// StepVision is called directly to see the return value at the exact limits of the growth time.
TEST_F(KDMapKindsTest, BlackoutDarkensATileOnItsLastCountAndKeepsAWatchedOne) {
  KDCCBlackout& theClass = *KDAddTestCalamityClass<KDCCBlackout>(Manager(), VisionRecord(29));
  KDTile* const theLast = mMap->GetKDTile(16, 16);
  KDTile* const theWatched = mMap->GetKDTile(17, 16);
  KDTile* const theOwn = mMap->GetKDTile(16, 17);
  // The value comes first and the player second. Player 2 has the last count on one tile and two
  // counts on another; the third tile belongs to the caster's side.
  theLast->SetPlayerValue(1, 2);
  theWatched->SetPlayerValue(2, 2);
  theOwn->SetPlayerValue(1, 1);
  KDCalamity& theCalamity = AtPoint(theClass, 16.0f, 16.0f, nullptr);
  theClass.PrepareCalamity(theCalamity);
  ASSERT_TRUE(theClass.Start(theCalamity));
  // Half of the 2000 ms growth time: progress is made, but the tiles keep their counts.
  EXPECT_EQ(theClass.StepVision(theCalamity, 1000.0f), 0);
  EXPECT_EQ(theLast->GetPlayerValue(2), 1u) << "the first step touches no tile";
  // At exactly 2000 ms the darkening takes place, yet the power is not reported as finished. One
  // more millisecond does that.
  EXPECT_EQ(theClass.StepVision(theCalamity, 1000.0f), 0) << "progress equal to the growth time";
  EXPECT_EQ(theLast->GetPlayerValue(2), 0u);
  EXPECT_EQ(theWatched->GetPlayerValue(2), 2u);
  EXPECT_EQ(theOwn->GetPlayerValue(1), 1u) << "the caster's own side keeps its sight";
  EXPECT_EQ(theClass.StepVision(theCalamity, 1.0f), kkdCalamityFinished);
  EXPECT_TRUE(theClass.IsTileTargetable(theLast, mOwner));
  EXPECT_FALSE(theClass.IsTileTargetable(nullptr, mOwner));
}

// The first night is cast by player 1 and the second by player 2, so the side whose sight is
// shortened changes when the second replaces the first.
TEST_F(KDMapKindsTest, NightShortensEnemySightAndASecondNightCancelsTheFirst) {
  KDRecord theFirstRecord = Record(50, 30, 20000);
  SetParameter(theFirstRecord, 0, 2.4f);
  // The name is what the messages are matched by later. The second record sets no such number and
  // the lookup calls it "Other".
  theFirstRecord.SetInt32(KDCalamityLayout::kNameStringID.mOffset, 7);
  KDCCNightFall& theFirst = *KDAddTestCalamityClass<KDCCNightFall>(Manager(), theFirstRecord);
  KDRecord theSecondRecord = Record(51, 30, 20000);
  SetParameter(theSecondRecord, 0, 3.0f);
  KDCCNightFall& theSecond = *KDAddTestCalamityClass<KDCCNightFall>(Manager(), theSecondRecord);
  gCalamityTextLookup = [](int32_t inID) { return UWideString(inID == 7 ? "Night" : "Other"); };
  KDComplexUnit* const theOwn = MakeKnown(4, 4);
  KDComplexUnit* const theEnemy = MakeKnown(20, 20, mEnemy);
  mMap->SetNightBlend(0.3f);
  std::unique_ptr<KDCalamity> theNight = theFirst.MakeCalamity(nullptr, 1);
  // AddCalamity takes over the pointer, so the address is kept for the checks. It is good until
  // the update that ends the cancelled night.
  KDCalamity* const theFirstNight = theNight.get();
  ASSERT_TRUE(Manager().AddCalamity(theNight));
  EXPECT_EQ(gWorld.mNightFallRadius, 2.4f);
  // The radius 2.4 becomes a sight of 2, while the caster's own side keeps its 6.
  EXPECT_EQ(theEnemy->GetLineOfSight(), 2.0f) << "rounded";
  EXPECT_EQ(theOwn->GetLineOfSight(), 6.0f);
  const float theStart = theFirstNight->mFloat1;
  // Two messages with the same text that differ in their last argument, 1 and 2. When the night of
  // player 1 is cancelled, the first alone must lose its time.
  mEnemy->AddMessage(UWideString("Night"), 5000.0f, 1);
  mEnemy->AddMessage(UWideString("Night"), 5000.0f, 2);
  Manager().Update(1000.0f);
  EXPECT_GT(mMap->GetNightBlend(), 0.3f);
  std::unique_ptr<KDCalamity> theLater = theSecond.MakeCalamity(nullptr, 2);
  KDCalamity* const theSecondNight = theLater.get();
  ASSERT_TRUE(Manager().AddCalamity(theLater));
  // The new night merely flags the old one as cancelled; it leaves the active list at the next
  // update.
  EXPECT_EQ(theFirstNight->mBool1, 1);
  EXPECT_EQ(theSecondNight->mFloat1, theStart) << "the darkness goes on from the first night's start";
  EXPECT_EQ(gWorld.mNightFallRadius, 3.0f);
  EXPECT_EQ(theOwn->GetLineOfSight(), 3.0f);
  EXPECT_EQ(theEnemy->GetLineOfSight(), 6.0f);
  EXPECT_EQ(mEnemy->mTimedMessages[0].mDuration, 0.0f) << "the first night's message expires";
  EXPECT_EQ(mEnemy->mTimedMessages[1].mDuration, 5000.0f);
  Manager().Update(1000.0f);
  EXPECT_EQ(Manager().GetActiveCalamities().size(), 1u) << "the cancelled night ended";
  EXPECT_EQ(gWorld.mNightFallRadius, 3.0f) << "its end does not lift the new night";
  // A load: the world's night comes back from the running calamity.
  gWorld.mNightFallRadius = 0.0f;
  gWorld.mNightFallPlayer = -1;
  // Radius and player were wiped above, so whatever sight the units have now must have been
  // rebuilt from the running calamity.
  theSecond.RestoreEffects(*theSecondNight);
  EXPECT_EQ(theOwn->GetLineOfSight(), 3.0f);
  // Deleting the night that still counts does lift it: the radius returns to 0 and the blend to
  // the value saved at the start.
  Manager().DeleteActiveCalamities();
  EXPECT_EQ(gWorld.mNightFallRadius, 0.0f);
  EXPECT_EQ(mMap->GetNightBlend(), theStart);
}

struct KDDarknessCase {
  float mElapsed;
  float mDarkness;
};

class KDNightDarkness : public KDMapKindsTest, public ::testing::WithParamInterface<KDDarknessCase> {};

// The darkness starts from the time of day, 0.2, and rises to 1 over 2000 ms. Halfway there it is
// 0.2 + 0.8 / 2 = 0.6. In a night of 10000 ms, 9000 leaves half of the closing ramp, again 0.6.
TEST_P(KDNightDarkness, RampsInAndOutOverTwoSeconds) {
  KDCCNightFall& theClass = *KDAddTestCalamityClass<KDCCNightFall>(Manager(), Record(50, 30, 10000));
  KDCalamity& theNight = *mCalamities.emplace_back(theClass.MakeCalamity(nullptr, 1));
  gWorld.mTimeOfDay = 0.2f;
  ASSERT_TRUE(theClass.Start(theNight));
  // Gives the map the blend it would have at that moment: full darkness in the second half of the
  // night, the starting value before.
  mMap->SetNightBlend(GetParam().mElapsed > 5000.0f ? 1.0f : 0.2f);
  // Set back by 100 ms so that the following update lands exactly on the time of the case.
  theNight.mElapsedTime = GetParam().mElapsed - 100.0f;
  theClass.Update(theNight, 100.0f);
  EXPECT_NEAR(mMap->GetNightBlend(), GetParam().mDarkness, 1e-5f);
  theClass.Finish(theNight);
  EXPECT_FLOAT_EQ(mMap->GetNightBlend(), 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Times, KDNightDarkness,
                         ::testing::Values(KDDarknessCase{1000.0f, 0.6f}, KDDarknessCase{2000.0f, 1.0f},
                                           KDDarknessCase{5000.0f, 1.0f}, KDDarknessCase{9000.0f, 0.6f}));

// The same test runs for both espionage classes; they differ here in the status code that each
// reports.
template <class T>
class KDEspionageKinds : public KDMapKindsTest {};
using KDEspionageClasses = ::testing::Types<KDCCBuildingEspionage, KDCCUnitEspionage>;
TYPED_TEST_SUITE(KDEspionageKinds, KDEspionageClasses);

TYPED_TEST(KDEspionageKinds, OverlappingCastsHoldTheStatusUntilTheLastEnds) {
  // Members of the fixture need this-> because its base depends on the template parameter and
  // plain names would not be looked up there.
  TypeParam& theClass = *KDAddTestCalamityClass<TypeParam>(this->Manager(), this->Record(60, 26, 1000));
  const int32_t theStatus = theClass.GetStatusCode();
  std::unique_ptr<KDCalamity> theFirst = theClass.MakeCalamity(nullptr, 1);
  std::unique_ptr<KDCalamity> theSecond = theClass.MakeCalamity(nullptr, 1);
  ASSERT_TRUE(theClass.Start(*theFirst));
  ASSERT_TRUE(theClass.Start(*theSecond));
  EXPECT_TRUE(this->mOwner->HasStatus(theStatus));
  EXPECT_FALSE(this->mEnemy->HasStatus(theStatus));
  // Reaching the duration of 1000 ms exactly is enough to end this power. Update just reports it;
  // the status is given up in Finish.
  EXPECT_EQ(theClass.Update(*theFirst, 1000.0f), kkdCalamityFinished);
  theClass.Finish(*theFirst);
  // The second cast still holds the status, so ending the first must not clear it.
  EXPECT_TRUE(this->mOwner->HasStatus(theStatus));
  theClass.Finish(*theSecond);
  EXPECT_FALSE(this->mOwner->HasStatus(theStatus));
  // Unlike the infiltration, which starts without a player and then stands still, this power
  // refuses to start.
  std::unique_ptr<KDCalamity> theOrphan = theClass.MakeCalamity(nullptr, 9);
  EXPECT_FALSE(theClass.Start(*theOrphan)) << "no player of that index";
}

TEST_F(KDMapKindsTest, RubbleMarksTheSiteAfterItsTimeAndEndsWhenTheMarkIsCleared) {
  KDRecord theRecord = Record(70, 23, 1000);
  // Integer 0 is the marker the power writes on the site, the 9 expected below.
  SetInteger(theRecord, 0, 9);
  KDCCResourceRubble& theClass = *KDAddTestCalamityClass<KDCCResourceRubble>(Manager(), theRecord);
  KDComplexUnit* const theSite = MakeKnown(8, 8, mEnemy);
  std::unique_ptr<KDCalamity> theNone = theClass.MakeCalamity(nullptr, nullptr, 1);
  EXPECT_FALSE(theClass.Start(*theNone)) << "no target";
  std::unique_ptr<KDCalamity> theCalamity = theClass.MakeCalamity(theSite, nullptr, 1);
  ASSERT_TRUE(theClass.Start(*theCalamity));
  // 600 of 1000 ms have passed, so the site is still unmarked. The second update brings the time
  // to 1200 and sets the marker.
  EXPECT_EQ(theClass.Update(*theCalamity, 600.0f), KDCCResourceRubble::kRunning);
  EXPECT_EQ(gWorld.GetUnitMarker(theSite), 0);
  EXPECT_EQ(theClass.Update(*theCalamity, 600.0f), KDCCResourceRubble::kRunning);
  EXPECT_EQ(gWorld.GetUnitMarker(theSite), 9);
  EXPECT_EQ(theClass.Update(*theCalamity, 60000.0f), KDCCResourceRubble::kRunning) << "rubble until cleared";
  // The marker on the site is what keeps the power running. Clearing it from outside, as done
  // here, is the way to end it.
  gWorld.SetUnitMarker(theSite, 0);
  EXPECT_EQ(theClass.Update(*theCalamity, 1.0f), kkdCalamityFinished);
  theClass.Finish(*theCalamity);
}

TEST_F(KDMapKindsTest, RubbleCastFromTheAirMarksAtTheFirstUpdate) {
  KDRecord theRecord = Record(70, 23, 5000);
  SetInteger(theRecord, 0, 4);
  KDCCResourceRubble& theClass = *KDAddTestCalamityClass<KDCCResourceRubble>(Manager(), theRecord);
  KDUnitClass* const theFlyer = MakeFighter(330, 2, 0);
  // The caster's domain is what counts: with an air unit the 5000 ms of the record are not waited
  // for, and 1 ms is enough.
  theFlyer->mMovementDomain = kkdmdAir;
  KDComplexUnit* const theCaster = MakePlaced(theFlyer, 3, 3, mOwner);
  mOwner->AddUnit(theCaster, false);
  KDComplexUnit* const theSite = MakeKnown(8, 8, mEnemy);
  // Starts with another marker, to show that the power replaces it and does not take it for its
  // own.
  gWorld.SetUnitMarker(theSite, 2);
  std::unique_ptr<KDCalamity> theCalamity = theClass.MakeCalamity(theSite, theCaster, 1);
  ASSERT_TRUE(theClass.Start(*theCalamity));
  theClass.Update(*theCalamity, 1.0f);
  EXPECT_EQ(gWorld.GetUnitMarker(theSite), 4) << "an earlier marker is overwritten";
  gWorld.SetUnitMarker(theSite, 0);
  EXPECT_EQ(theClass.Update(*theCalamity, 1.0f), kkdCalamityFinished);
  theClass.Finish(*theCalamity);
}

}  // namespace

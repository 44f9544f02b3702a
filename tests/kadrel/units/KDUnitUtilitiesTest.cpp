// Shared utilities: rounded random integers, random headings wrapped by
// whole turns, projectile waypoints, approach points, resource codes,
// stealing a technology and the hit-point upgrade.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "engine/u/URandom.h"
#include "engine/ui/UISlider.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

// The fixed seed makes the 4000 draws the same on each run, so the comparisons of counts further
// down cannot fail by chance on one run and pass on the next.
TEST(KDRandomIntRounded, StaysWithinTheEndsAndReachesEachValue) {
  URandom theRandom;
  theRandom.SetSeed(5);
  std::map<int32_t, int32_t> theCounts;
  for (int i = 0; i < 4000; ++i) ++theCounts[KDRandomIntRounded(1, 3, theRandom)];
  // The map gains a key only when a value is drawn, so three keys with 1 as the least and 3 as the
  // greatest mean that just 1, 2 and 3 came up. The assertion also stops the test before it would
  // read the ends of an empty map.
  ASSERT_EQ(theCounts.size(), 3u);
  EXPECT_EQ(theCounts.begin()->first, 1);
  EXPECT_EQ(theCounts.rbegin()->first, 3);
  // The low end takes half a step, the high end a step and a half.
  EXPECT_GT(theCounts[2], theCounts[1]);
  // With shares of a half, one and one and a half steps out of three, 4000 draws split into
  // roughly 667 ones, 1333 twos and 2000 threes. The gaps are wide enough for plain comparisons.
  EXPECT_GT(theCounts[3], theCounts[2]);
}

// Headings are in radians, while the low and high ends are percentages of a whole turn: 10 stands
// for 0.6283185, a tenth of 6.2831853.
struct HeadingCase {
  float mHeading, mLow, mHigh, mExpected;
};

// The suite needs no fixture state of its own; it exists to carry the parameter.
class KDRandomHeadingCases : public ::testing::TestWithParam<HeadingCase> {};

// Each case gives the same low and high percentage, which leaves the draw no room, so one exact
// heading can be expected whatever the generator would yield. The tolerance covers the float error
// of adding and removing whole turns.
TEST_P(KDRandomHeadingCases, TurnsByThePercentAndWrapsByWholeTurns) {
  const HeadingCase& c = GetParam();
  EXPECT_NEAR(KDRandomHeading(c.mHeading, c.mLow, c.mHigh), c.mExpected, 1e-4f);
}

// The last case mirrors the second: -3 - 0.628 is about -3.628, below -pi, so a turn is added and
// about 2.655 results. The case of four turns plus 1 shows that wrapping does not stop after a
// single turn.
INSTANTIATE_TEST_SUITE_P(
    Headings, KDRandomHeadingCases,
    ::testing::Values(HeadingCase{0.0f, 0.0f, 0.0f, 0.0f},
                      HeadingCase{3.0f, 10.0f, 10.0f, 3.0f + 0.6283185f - 6.2831853f},  // about -2.655
                      HeadingCase{6.2831853f + 0.1f, 0.0f, 0.0f, 0.1f},                   // a whole turn more
                      HeadingCase{-6.2831853f - 0.1f, 0.0f, 0.0f, -0.1f},
                      HeadingCase{4.0f * 6.2831853f + 1.0f, 0.0f, 0.0f, 1.0f},
                      HeadingCase{0.0f, 50.0f, 50.0f, 3.1415927f},                        // half a turn: +pi
                      HeadingCase{-3.0f, -10.0f, -10.0f, -3.0f - 0.6283185f + 6.2831853f}));

// Setting the same seed twice must give the same heading twice, which holds only if the draw comes
// from the generator hung into the seam. The upper bound is a quarter turn, about 1.571, from the
// 25 percent.
TEST(KDRandomHeading, ADrawBetweenThePercentsComesFromTheSynchronizedGenerator) {
  URandom theRandom;
  theRandom.SetSeed(9);
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  const float theFirst = KDRandomHeading(0.0f, 0.0f, 25.0f);
  theRandom.SetSeed(9);
  const float theAgain = KDRandomHeading(0.0f, 0.0f, 25.0f);
  // The seam is global and the generator is a local of this test, so the pointer has to be cleared
  // before the test returns or it would dangle for later tests.
  gSimulationSeam.mSynchronizedRandom = nullptr;
  EXPECT_EQ(theFirst, theAgain);
  EXPECT_GE(theFirst, 0.0f);
  EXPECT_LE(theFirst, 0.25f * 6.2831853f);
}

class KDUnitUtilitiesTest : public KDUnitMapFixture {
 protected:
  // The base fixture is set up first, since the map and the class are built with its helpers.
  // Tests below rely on the map being 24 tiles wide when they choose tiles on or off it.
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(24);
    mClass = MakeClass(700, 5);
  }
  KDUnitClass* mClass = nullptr;
};

// The start stands 10 above the target at the origin, and the drops along the path are fractions
// of that height: 0.5 at the first computed point and 2 between the third and fourth. The last
// point lies at -0.5, half a tile below the target's height of 0.
TEST_F(KDUnitUtilitiesTest, AnEvenProjectileCurvesByItsHeadingAndLandsHalfATileLow) {
  KDComplexUnit* theMissile = MakePlaced(mClass, 2, 2);
  theMissile->mUnitID = 18;  // even, k = 0
  theMissile->mProjectileStart = GE3DPoint{2.0f, 2.0f, 10.0f};
  theMissile->mOrientation.mYaw = 0.0f;
  // The list goes in with one point and comes back with six. The checks begin at index 1, the
  // first waypoint after that initial entry.
  std::vector<GE3DPoint> thePoints{GE3DPoint{}};
  KDGetProjectileWaypoints(*theMissile, thePoints);
  ASSERT_EQ(thePoints.size(), 6u);
  const float h = 10.0f;  // no attack-ground goal: the target is the origin
  EXPECT_FLOAT_EQ(thePoints[1].x, 5.0f);  // 3 cos 0
  EXPECT_NEAR(thePoints[1].y, 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(thePoints[1].z, 10.0f - 0.05f * h);
  // The two short legs are 0.75 long each. The first keeps the yaw of 0, so it runs along x; the
  // second is turned by a quarter, so it runs along y and leaves x unchanged.
  EXPECT_NEAR(thePoints[2].x - thePoints[1].x, 0.75f, 1e-5f);  // a1 = yaw
  EXPECT_NEAR(thePoints[3].y - thePoints[2].y, 0.75f, 1e-4f);  // a2 = yaw + pi/2
  EXPECT_NEAR(thePoints[3].x - thePoints[2].x, 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(thePoints[4].x, 0.0f);
  EXPECT_NEAR(thePoints[4].z, thePoints[3].z - 0.2f * h, 1e-5f);
  EXPECT_FLOAT_EQ(thePoints[5].z, -0.5f);
  theMissile->mUnitID = 19;  // odd, k = 1: turned the other way
  // The list still holds the six points of the first call. Reading the same indices again works
  // because the call replaces the earlier waypoints; if they stayed, the y step would still be
  // +0.75.
  KDGetProjectileWaypoints(*theMissile, thePoints);
  EXPECT_LT(thePoints[3].y - thePoints[2].y, 0.0f);
}

TEST_F(KDUnitUtilitiesTest, TheApproachPointLiesAtNineTenthsOfTheRangeTowardsTheUnit) {
  KDComplexUnit* theArcher = MakePlaced(mClass, 10, 2);
  // With the factor at 0 the range comes from the bonus alone, so it is exactly 5 and nine tenths
  // of it is 4.5.
  mUpgrades.back()->mRangeFactor = 0.0f;
  mUpgrades.back()->mRangeBonus = 5.0f;
  theArcher->mModelTransformation(3, 2) = 0.0f;
  theArcher->SetPosition(GE3DPoint{10.0f, 2.0f, 0.0f}, false);
  GE3DPoint thePoint;
  // Unit and target share x and height, so the whole offset lies along y. The target is at 12 and
  // the unit at 2, so the point falls at 12 - 4.5 = 7.5, on the unit's side of the target.
  KDGetAttackApproachPoint(*theArcher, GE3DPoint{10.0f, 12.0f, 0.0f}, thePoint);
  EXPECT_NEAR(thePoint.x, 10.0f, 1e-5f);
  EXPECT_NEAR(thePoint.y, 12.0f - 4.5f, 1e-5f);
}

TEST_F(KDUnitUtilitiesTest, ResourceCodesByType) {
  KDComplexUnit* theUnit = MakePlaced(mClass, 3, 3);
  // Pairs of resource type and expected code. Types 1 and 7 lie just outside the run from 2 to 6
  // and give -1, which callers must not take for a code.
  const std::vector<std::pair<int32_t, int32_t>> theCases{{2, 4}, {3, 0}, {4, 1}, {5, 2}, {6, 3}, {1, -1}, {7, -1}};
  for (const auto& [theType, theCode] : theCases) {
    theUnit->mResourceType = theType;
    EXPECT_EQ(KDGetResourceCode(*theUnit), theCode) << theType;
  }
  // The same resource type 2 that gave code 4 above gives 6 for a unit of this class, so the code
  // depends on the class as well as on the type.
  KDUnitClass* theFarm = MakeClass(701, 2);
  KDComplexUnit* theField = MakePlaced(theFarm, 6, 6);
  theField->mResourceType = 2;
  EXPECT_EQ(KDGetResourceCode(*theField), 6);
}

// One attempt at a theft: the slot asked for in the victim's option list, whether the thief holds
// a use of the steal technology, and whether the attempt should succeed.
struct StealCase {
  int32_t mIndex;
  bool mHasUse;
  bool mExpected;
};

// The parameter comes in through WithParamInterface because the fixture already derives from the
// test base class; TestWithParam would bring in that base a second time.
class KDStealCases : public KDUnitUtilitiesTest, public ::testing::WithParamInterface<StealCase> {};

TEST_P(KDStealCases, OnlyAValidSlotWithAUseOfTheStealTechnology) {
  const StealCase& c = GetParam();
  KDComplexUnit* theVictim = MakePlaced(mClass, 4, 4, mEnemy);
  // Slot 0 holds a technology that can be stolen and slot 1 holds 100000, the mark of an unset
  // slot. The same mark is what a successful theft leaves behind in slot 0.
  theVictim->mClassUpgrade->mOptions = {2400, 100000};
  if (c.mHasUse) mOwner->GrantOneTimeTech(kkdStealTechnology);
  const uint32_t thePlayers = gWorld.mNumberOfPlayers;
  // The theft is given only the victim's id, so the victim is listed with its player and the
  // player count is raised to at least three for the length of the call. Both are undone before
  // the results are checked.
  gWorld.mNumberOfPlayers = std::max(thePlayers, 3u);
  mEnemy->AddUnit(theVictim, false);
  const bool theStolen = KDStealTechnology(theVictim->mUnitID, c.mIndex, *mOwner, false);
  mEnemy->RemoveUnit(theVictim, true, false, nullptr);
  gWorld.mNumberOfPlayers = thePlayers;
  EXPECT_EQ(theStolen, c.mExpected);
  // A success has three effects that must come together: the thief gains technology 2400, the use
  // of the steal technology is spent, and the victim's slot becomes unset. A refusal changes none
  // of them.
  const bool theHasLoot = std::any_of(mOwner->mOneTimeTechs.begin(), mOwner->mOneTimeTechs.end(),
                                      [](const KDPOneTimeUseTech& e) { return e.mTechnologyID == 2400; });
  EXPECT_EQ(theHasLoot, c.mExpected);
  const bool theHasSteal = std::any_of(mOwner->mOneTimeTechs.begin(), mOwner->mOneTimeTechs.end(),
                                       [](const KDPOneTimeUseTech& e) { return e.mTechnologyID == kkdStealTechnology; });
  // The use is still there only if it was granted and the theft failed. In the case without a
  // grant there was none to keep, so false is right there too.
  EXPECT_EQ(theHasSteal, c.mHasUse && !c.mExpected);
  EXPECT_EQ(theVictim->mClassUpgrade->mOptions[0] == 100000, c.mExpected);
}

// The list has two entries, so -1 and 2 are the nearest indices outside it on either side.
INSTANTIATE_TEST_SUITE_P(Slots, KDStealCases,
                         ::testing::Values(StealCase{0, true, true}, StealCase{1, true, false},   // slot unset
                                           StealCase{2, true, false}, StealCase{-1, true, false},  // outside the list
                                           StealCase{0, false, false}));                          // no use of 8155

TEST_F(KDUnitUtilitiesTest, AHitPointUpgradeRaisesTheRecordAndTheLivingUnits) {
  // The upgrade is asked for by class id 700, so the class is entered in the global table under
  // that id. The entry is taken out again at the end, as the table outlives this test.
  gUnitClasses[700] = mClass;
  KDUnitClassUpgrade& theRecord = *mUpgrades.back();
  theRecord.mHitPoints = 100;
  KDComplexUnit* theHurt = MakePlaced(mClass, 5, 5);
  KDComplexUnit* theDead = MakePlaced(mClass, 6, 5);
  // A dead unit still on the player's list must not be brought back: its hit points stay at 0
  // while the wounded one is scaled by the ratio.
  theHurt->mHitPoints = 50;
  theDead->mHitPoints = 0;
  mOwner->AddUnit(theHurt, false);
  mOwner->AddUnit(theDead, false);
  // Base 100 × 0.25: the maximum goes to 125, the ratio 1.25.
  EXPECT_EQ(KDApplyHitPointUpgrade(theRecord, 700, 0.25f, *mOwner), 125);
  EXPECT_EQ(theRecord.mHitPoints, 125);
  EXPECT_EQ(theHurt->mHitPoints, 63);  // floor(62.5 + 0.5)
  EXPECT_EQ(theDead->mHitPoints, 0);
  mOwner->RemoveUnit(theHurt, true, false, nullptr);
  mOwner->RemoveUnit(theDead, true, false, nullptr);
  gUnitClasses[700] = nullptr;
}

TEST_F(KDUnitUtilitiesTest, SettersWriteOnlyAChangedValue) {
  KDComplexUnit* theUnit = MakePlaced(mClass, 8, 8);
  theUnit->SetFlagB(1);
  theUnit->SetPowerCharge(40);
  theUnit->SetDeployed(1);
  EXPECT_EQ(theUnit->mFlagB, 1);
  EXPECT_EQ(theUnit->mPowerCharge, 40);
  EXPECT_EQ(theUnit->mIsDeployed, 1);
  EXPECT_EQ(theUnit->mAnimationState, 7);
  theUnit->SetPacked(1);
  EXPECT_EQ(theUnit->mIsPacked, 1);
  theUnit->SetFlagA(0);
  EXPECT_EQ(theUnit->mFlagA, 0);
}

TEST(KDPickRandomPointInRectangle, TheFirstAcceptedTileWinsAndRefusalsLeaveTheOrigin) {
  URandom theRandom;
  theRandom.SetSeed(3);
  U2DRectangle theRectangle;
  theRectangle.mLeastX = 4;
  theRectangle.mGreatestX = 6;
  theRectangle.mLeastY = 10;
  theRectangle.mGreatestY = 11;
  U2DPoint thePoint{7, 7};
  std::vector<U2DPoint> theAsked;
  // Only the corner made of both greatest values is accepted. It can be found only if the greatest
  // x and y belong to the rectangle, and each tile offered on the way is recorded for the bounds
  // check below.
  const auto theOnlyCorner = [&](int32_t x, int32_t y) {
    theAsked.push_back(U2DPoint{x, y});
    return x == 6 && y == 11;
  };
  ASSERT_TRUE(KDPickRandomPointInRectangle(theRectangle, thePoint, theRandom, theOnlyCorner, 500));
  EXPECT_EQ(thePoint, (U2DPoint{6, 11}));
  for (const U2DPoint& p : theAsked) {
    EXPECT_GE(p.mX, 4);
    EXPECT_LE(p.mX, 6);
    EXPECT_GE(p.mY, 10);
    EXPECT_LE(p.mY, 11);
  }
  theAsked.clear();
  EXPECT_FALSE(KDPickRandomPointInRectangle(theRectangle, thePoint, theRandom, [](int32_t, int32_t) { return false; }, 5));
  // A failure overwrites the point, which held (6, 11) from the call before. Since (0, 0) can also
  // be a real tile, a caller has to go by the return value and not by the point.
  EXPECT_EQ(thePoint, (U2DPoint{0, 0}));
}

TEST(KDGetSliderValueFromTop, OnlyASliderAnswersCountingFromTheTop) {
  UIControlRecord theRecord;
  theRecord.mMaxLength = 100;
  UISlider theSlider(nullptr, theRecord, UIRectangle{});
  // Position 30 of a length of 100 counts as 100 - 30 = 70 from the top.
  theSlider.SetPosition(30);
  int32_t theValue = -1;
  ASSERT_TRUE(KDGetSliderValueFromTop(&theSlider, theValue));
  EXPECT_EQ(theValue, 70);
  UIControl thePlain(nullptr, theRecord, UIRectangle{});
  // The value is set back to -1 so that the check below can show that a refused control leaves the
  // output untouched.
  theValue = -1;
  EXPECT_FALSE(KDGetSliderValueFromTop(&thePlain, theValue));
  EXPECT_EQ(theValue, -1);
  EXPECT_FALSE(KDGetSliderValueFromTop(nullptr, theValue));
}

TEST_F(KDUnitUtilitiesTest, TheTrackedUnitsIdElseNone) {
  KDComplexUnit* theUnit = MakePlaced(mClass, 3, 3);
  EXPECT_EQ(KDGetTrackedUnitId(*mOwner), -1);
  mOwner->mTrackedUnit = theUnit;
  EXPECT_EQ(KDGetTrackedUnitId(*mOwner), static_cast<int32_t>(theUnit->mUnitID));
  // The tracked pointer is cleared so that the player is not left pointing at a unit of this test.
  mOwner->mTrackedUnit = nullptr;
}

TEST_F(KDUnitUtilitiesTest, ModelVariantsFollowAFallOrDrawFromTheirLists) {
  KDComplexUnit* theUnit = MakePlaced(mClass, 3, 3);
  // Without a model: the defaults.
  EXPECT_EQ(KDPickUnitModelVariant(*theUnit), 5);
  EXPECT_EQ(KDPickUnitModelVariant3(*theUnit), 4);
  EXPECT_EQ(KDPickModelListEntry(*theUnit), -1);
  RTSUnitDescriptor theModel;
  theModel.mAnimation5Variants = {5};  // a single entry: always the default
  // The list holds three variants, so repeated draws should reach 4, 16 and 17. The lists with a
  // single entry leave nothing to choose.
  theModel.mAnimation4Variants = {4, 16, 17};
  theModel.mAnimation0Variants = {0};
  theUnit->SetDescriptorOverride(&theModel);
  URandom theRandom;
  theRandom.SetSeed(21);
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  struct FallCase {
    int32_t mPlaying, mExpected;
  };
  // The variant follows the fall being played: 16 leads to 18 and 17 to 19, although neither
  // result is in the model's lists. Pose 4, and pose 7 which is no fall, lead to the default 5.
  for (const FallCase c : {FallCase{4, 5}, FallCase{16, 18}, FallCase{17, 19}, FallCase{7, 5}}) {
    theUnit->mAnimation = c.mPlaying;
    EXPECT_EQ(KDPickUnitModelVariant(*theUnit), c.mExpected) << c.mPlaying;
  }
  std::set<int32_t> theFalls;
  // Sixty draws from three entries make it very unlikely that one is missed, and the fixed seed
  // makes the outcome the same on each run.
  for (int i = 0; i < 60; ++i) theFalls.insert(KDPickUnitModelVariant3(*theUnit));
  EXPECT_EQ(theFalls, (std::set<int32_t>{4, 16, 17}));
  EXPECT_EQ(KDPickModelListEntry(*theUnit), -1);  // one entry: none drawn
  gSimulationSeam.mSynchronizedRandom = nullptr;
  // The override points at a local model, so it is removed before that model goes out of scope.
  theUnit->SetDescriptorOverride(nullptr);
}

TEST_F(KDUnitUtilitiesTest, AnUnfinishedBuildingSinksByTheShareItLacksOnce) {
  mClass->mExtent[2] = 2.0f;
  KDComplexUnit* theSite = MakePlaced(mClass, 6, 6);
  theSite->mModelScale = 1.0f;
  const float theGround = gWorld.GetGroundPoint(theSite->GetPosition()).z;
  const float theHeight = theSite->GetModelHeight();
  ASSERT_GT(theHeight, 0.0f);
  theSite->mIsComplete = 0;
  theSite->mHitPoints = theSite->GetMaxHitPoints() / 4;
  // The share is worked out from the stored hit points and not written as 0.75, because the
  // integer division by 4 may round down when the maximum is not a multiple of 4.
  const float theShare = 1.0f - static_cast<float>(theSite->mHitPoints) / static_cast<float>(theSite->GetMaxHitPoints());
  KDSinkUnfinishedBuilding(*theSite);
  EXPECT_NEAR(theSite->GetPosition().z, theGround - theShare * theHeight, 1e-4f);
  // The expected height is the same as after the first call, so the sinking must be measured from
  // the ground and not from where the building now stands.
  KDSinkUnfinishedBuilding(*theSite);  // no deeper on a second call
  EXPECT_NEAR(theSite->GetPosition().z, theGround - theShare * theHeight, 1e-4f);
  // A finished building with a single hit point is damaged, not under construction. Its low hit
  // points must not sink it.
  theSite->mIsComplete = 1;
  theSite->mHitPoints = 1;
  const float theBefore = theSite->GetPosition().z;
  KDSinkUnfinishedBuilding(*theSite);
  EXPECT_EQ(theSite->GetPosition().z, theBefore);
}

TEST_F(KDUnitUtilitiesTest, APathEstimateIsTheRoundedDistanceOrNoneOffTheMap) {
  mClass->mTerrainPassable.fill(1);
  KDComplexUnit* theUnit = MakePlaced(mClass, 2, 2);
  // The tile is passed in and may be written back. From (2, 2) to (5, 6) is 3 by 4 tiles, so the
  // distance is exactly 5 and the tile stays as it was.
  U2DPoint theTile{5, 6};
  EXPECT_EQ(KDEstimatePathDistance(*theUnit, theTile, 200, false), 5);  // sqrt(9 + 16)
  EXPECT_EQ(theTile, (U2DPoint{5, 6}));
  U2DPoint theOff{60, 60};
  EXPECT_EQ(KDEstimatePathDistance(*theUnit, theOff, 200, false), kkdNoPathDistance);
  // A target off the map is overwritten with (-1, -1), so a caller that still needs the tile it
  // asked for has to keep a copy.
  EXPECT_EQ(theOff, (U2DPoint{-1, -1}));
}

// The second idle pose takes draws of 0.85 and more, unless the player's
// record of the class forbids it.
TEST_F(KDUnitUtilitiesTest, TheSecondIdlePoseTakesTheTopOfTheDrawsUnlessForbidden) {
  KDComplexUnit* theUnit = MakePlaced(mClass, 3, 3);
  URandom theRandom;
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  struct Case {
    uint8_t mForbidden;
    bool mSecondSeen;
  };
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    theUnit->mClassUpgrade->mNoSecondIdle = c.mForbidden;
    // Both cases start from the same seed. The second pose that shows up in the first case and is
    // absent in the second is therefore down to the flag and not to luck.
    theRandom.SetSeed(5);
    int32_t theSeconds = 0;
    for (int i = 0; i < 400; ++i) {
      const int32_t theSlot = KDPickIdleAnimationSlot(*theUnit);
      ASSERT_TRUE(theSlot == 7 || theSlot == 8) << theSlot;
      theSeconds += theSlot == 8 ? 1 : 0;
    }
    if (c.mSecondSeen) {
      // Draws of 0.85 and more make up 15 percent, or 60 of 400. The bounds of 30 and 100 leave
      // wide room around that.
      EXPECT_GT(theSeconds, 30);  // about 60 of 400
      EXPECT_LT(theSeconds, 100);
    } else {
      EXPECT_EQ(theSeconds, 0);
    }
  }
  theUnit->mClassUpgrade->mNoSecondIdle = 0;
  gSimulationSeam.mSynchronizedRandom = nullptr;
}

// Unforced, a unit already at rest keeps its pose and nothing is drawn;
// one in another pose returns to rest; nothing plays while the world is
// torn down. With the timer, drawing the pose it stood in marks the
// variant and moves its next change by up to a second.
TEST_F(KDUnitUtilitiesTest, AnIdlePosePlaysOnlyWhenNeededAndARepeatMovesTheTimer) {
  KDComplexUnit* theUnit = MakePlaced(mClass, 3, 3);
  URandom theRandom;
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  theRandom.SetSeed(11);
  // The seed value moves with each draw, so finding it unchanged later proves that no number was
  // taken from the generator.
  const uint32_t theState = theRandom.GetSeed();
  theUnit->PlayAnimation(7, -1, 0, true);
  EXPECT_EQ(KDPlayIdleAnimation(*theUnit, false, true), 0u);
  EXPECT_EQ(theRandom.GetSeed(), theState) << "nothing drawn";
  theUnit->PlayAnimation(13, -1, 0, true);
  gWorld.mClearing = true;
  // Even the forced call must leave pose 13 alone while the world is being cleared. The flag is
  // global and is reset straight away, so the next call can play.
  KDPlayIdleAnimation(*theUnit, true, true);
  gWorld.mClearing = false;
  EXPECT_EQ(theUnit->mAnimation, 13) << "the world is going";
  KDPlayIdleAnimation(*theUnit, false, true);
  EXPECT_TRUE(theUnit->mAnimation == 7 || theUnit->mAnimation == 8) << theUnit->mAnimation;
  EXPECT_EQ(theUnit->mIdleVariantPlayed, 0) << "another pose than before";
  // Forced from rest: sooner or later the same pose comes again.
  bool theRepeated = false;
  // The loop stops at the first repeat, so the mark and the timer offset checked below are those
  // left by that very call.
  for (int i = 0; i < 50 && !theRepeated; ++i) {
    const int32_t theBefore = theUnit->mAnimation;
    KDPlayIdleAnimation(*theUnit, true, true);
    theRepeated = theUnit->mAnimation == theBefore;
  }
  ASSERT_TRUE(theRepeated);
  EXPECT_EQ(theUnit->mIdleVariantPlayed, 1);
  EXPECT_LE(theUnit->mIdleTimerOffset, 0);
  EXPECT_GE(theUnit->mIdleTimerOffset, -1000);
  gSimulationSeam.mSynchronizedRandom = nullptr;
}

// The idle tick changes a resting unit's pose once per beat of game time,
// shifted by its timer offset, without touching the game's shared
// generator; other poses and other actions are left alone, and leaving
// Idle clears the variant mark.
TEST_F(KDUnitUtilitiesTest, TheIdleTickRedrawsTheRestingPoseOncePerBeat) {
  KDComplexUnit* theUnit = MakePlaced(mClass, 3, 3);
  URandom theRandom;
  theRandom.SetSeed(3);
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  const uint32_t theSavedTime = gSimulationSeam.mGameTime;
  theUnit->mActionID = kkdaidIdle;
  theUnit->PlayAnimation(7, -1, 0, true);
  constexpr uint32_t kTick = 100;
  // A pose played restarts the blend; the shared generator is never drawn.
  const auto RunTo = [&](uint32_t inEnd) {
    uint32_t thePlays = 0;
    while (gSimulationSeam.mGameTime < inEnd) {
      // Time moves before the update, so the last tick of a run happens at the end time itself. A
      // run that ends on the beat therefore includes the beat.
      gSimulationSeam.mGameTime += kTick;
      const uint32_t theSeed = theRandom.GetSeed();
      // The timer is set to 1 as a marker. Playing a pose puts it back to 0, which lets a play be
      // counted even when the same pose is drawn again and the animation number does not change.
      theUnit->mBlendTimer = 1;
      KDUpdateIdleAnimation(*theUnit, kTick);
      EXPECT_EQ(theRandom.GetSeed(), theSeed) << "at " << gSimulationSeam.mGameTime;
      EXPECT_EQ(gSimulationSeam.mSynchronizedRandom, &theRandom);
      thePlays += theUnit->mBlendTimer == 0 ? 1 : 0;
    }
    return thePlays;
  };
  gSimulationSeam.mGameTime = 100;
  theUnit->mIdleTimerOffset = 0;
  EXPECT_EQ(RunTo(static_cast<uint32_t>(kkdIdlePoseBeat) - kTick), 0u) << "before the first beat";
  EXPECT_EQ(RunTo(static_cast<uint32_t>(kkdIdlePoseBeat)), 1u) << "the beat";
  // The pose drawn on the first beat may have repeated the old one and shifted the offset. Without
  // this reset the second beat could come early and the next count would not be 0.
  theUnit->mIdleTimerOffset = 0;
  EXPECT_EQ(RunTo(static_cast<uint32_t>(2 * kkdIdlePoseBeat) - kTick), 0u);
  theUnit->PlayAnimation(13, -1, 0, true);
  EXPECT_EQ(RunTo(static_cast<uint32_t>(4 * kkdIdlePoseBeat)), 0u) << "a walking pose is not the idle tick's";
  EXPECT_EQ(theUnit->mAnimation, 13);
  theUnit->mIdleVariantPlayed = 1;
  // Any action other than Idle will do here; the mark set on the line before must be cleared by
  // the next tick.
  theUnit->mActionID = 2001;
  KDUpdateIdleAnimation(*theUnit, kTick);
  EXPECT_EQ(theUnit->mIdleVariantPlayed, 0);
  gSimulationSeam.mGameTime = theSavedTime;
  gSimulationSeam.mSynchronizedRandom = nullptr;
}

// A building wider than a cell of the unit table stands in each cell it
// covers, once however often it is entered, leaves them all, and a
// collection over the cells finds it once.
TEST_F(KDUnitUtilitiesTest, ABuildingStandsInEveryCellItCoversAndLeavesThemAll) {
  // A footprint of 3 around tile (s - 1, s - 1) covers s - 2 to s on both axes. With cells of 8
  // tiles that is 6 to 8, which straddles the border between cells 0 and 1 both ways and so
  // touches four cells.
  KDUnitClass* theHouse = MakeClass(701, 2);
  theHouse->mFootprintSize = 3;
  RTSRegionTable<KDComplexUnit>& theTable = *mMap->GetComplexUnitTable();
  const int32_t s = theTable.GetCellSize();
  // These limits keep the footprint on the map: a cell of at least 2 keeps s - 2 from going
  // negative, and the upper limit leaves room below 24.
  ASSERT_GE(s, 2);
  ASSERT_LT(s + 2, 24);
  KDComplexUnit* theBuilding = MakePlaced(theHouse, s - 1, s - 1);  // its corner in cell (0, 0)
  ASSERT_NE(theBuilding->mTile, nullptr);
  const auto CellsHolding = [&]() {
    std::vector<std::pair<int32_t, int32_t>> theCells;
    for (int32_t y = 0; y < theTable.GetCellsY(); ++y) {
      for (int32_t x = 0; x < theTable.GetCellsX(); ++x) {
        const auto& e = theTable.GetRegion(x, y)->GetEntries();
        const auto n = std::count(e.begin(), e.end(), theBuilding);
        EXPECT_LE(n, 1) << x << "," << y;
        if (n > 0) theCells.emplace_back(x, y);
      }
    }
    return theCells;
  };
  // The building is taken out first, so that the entries found later come from the two additions
  // below and not from its placement.
  KDRemoveBuildingFromRegionTable(theBuilding);
  EXPECT_TRUE(CellsHolding().empty());
  // The cells are listed row by row, x running fastest, in the order in which the scan above
  // collects them; the comparison depends on that order.
  const std::vector<std::pair<int32_t, int32_t>> theCovered{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  theHouse->AddToSector(theBuilding);
  theHouse->AddToSector(theBuilding);
  EXPECT_EQ(CellsHolding(), theCovered);
  std::vector<KDUnit*> theFound;
  // The rectangle takes in the whole map, so the collection passes all four cells that hold the
  // building and still has to return it once.
  KDCollectUnitsInTileRect({0, 23, 0, 23}, theFound, true);
  EXPECT_EQ(std::count(theFound.begin(), theFound.end(), theBuilding), 1);
  // One removal must clear all four cells although the building was added twice.
  theHouse->RemoveFromSector(theBuilding);
  EXPECT_TRUE(CellsHolding().empty());
}

}  // namespace

// The per-tick steps: building regeneration with its damage effect,
// rotting resources, production over time, energy, the fade, the animation
// advance of classes that cannot move, work timers, scatter points and the
// attacker spawned where a carried unit dies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "tests/kadrel/player/KDCivilizationTestSupport.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

/// Gives every effect start one instance, so that running events show.
class TickStepEffects : public KDUnitEffectService {
 public:
  std::vector<int32_t> StartInstances(KDUnit&, int32_t, int32_t, KDUnit*) override { return {++mLast}; }
  void RemoveInstance(int32_t) override {}
  void EndInstance(int32_t) override {}
  int32_t mLast = 0;
};

// The tests step a unit by hand through UpdateUnit, UpdateOnHold or RunLandUpdate. One call stands
// for one tick of 100 ms, which the numbers below are worked out from.
class KDUnitClassTickStepsTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
  }
  void TearDown() override {
    AdoptMade();
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    KDUnitMapFixture::TearDown();
    // gTechTree is global and some tests load it, so its nodes are given back after each test,
    // lest the next one find them.
    gTechTree.ReleaseTemplateNodes();
  }
  // The regeneration is set in the owner's upgrade of class 410 and not in the class, so it holds
  // for this player. The action starts as Idle; a test of another state overwrites it afterwards.
  KDComplexUnit* MakeBuilding(bool inWorking, int32_t inRegeneration) {
    KDUnitClass* theClass = MakeClass(410, 2);
    theClass->mIsInUnitSet108 = inWorking ? 1 : 0;
    mOwner->GetClassUpgrade(410)->mRecordWord488Value = inRegeneration;
    KDComplexUnit* theUnit = MakePlaced(theClass, 5, 5, mOwner);
    theUnit->mActionID = kkdaidIdle;
    return theUnit;
  }
};

class KDBuildingRegeneration : public KDUnitClassTickStepsTest, public ::testing::WithParamInterface<bool> {};

// The first update already gains 3, then every tenth one: the gains fall at indexes 0, 10 and 20,
// taking 50 to 53, 56 and 59. The checks at 9 and 10 pin both sides of the second gain.
TEST_P(KDBuildingRegeneration, AnIdleBuildingGainsThreeEachSecond) {
  const bool theWorking = GetParam();
  TickStepEffects theEffects;
  // The effects object lives on this test's stack, while the unit lasts until TearDown. The
  // running effects are therefore stopped before the pointer is cleared, and both happen before
  // the function returns.
  gUnitEffectService = &theEffects;
  KDComplexUnit* theUnit = MakeBuilding(theWorking, 3);
  theUnit->mHitPoints = 50;
  std::vector<int32_t> theHitPoints;
  for (int i = 0; i < 21; ++i) {
    theUnit->mUnitClass->UpdateUnit(theUnit);
    theHitPoints.push_back(theUnit->mHitPoints);
  }
  EXPECT_EQ(theHitPoints[0], 53);
  EXPECT_EQ(theHitPoints[9], 53);
  EXPECT_EQ(theHitPoints[10], 56);
  EXPECT_EQ(theHitPoints[20], 59);
  // Only a working building shows its damage while it mends, until it
  // leaves Idle.
  EXPECT_EQ(theUnit->HasRunningEffect(156), theWorking);
  // One update with a different action is enough to end the effect. A plain building had none to
  // end, so the check holds for both values.
  theUnit->mActionID = 2001;
  theUnit->mUnitClass->UpdateUnit(theUnit);
  EXPECT_FALSE(theUnit->HasRunningEffect(156));
  theUnit->mRunningEffects.StopAllRunningEffects();
  gUnitEffectService = nullptr;
}
INSTANTIATE_TEST_SUITE_P(Updates, KDBuildingRegeneration, ::testing::Bool(),
                         [](const auto& inInfo) { return std::string(inInfo.param ? "Working" : "Plain"); });

// Each call adds 100 to the rotting time. At 4000 nothing is lost yet; the next call takes one
// resource and leaves the time at 100, not 0, so the losing tick already counts towards the
// following loss.
TEST_F(KDUnitClassTickStepsTest, RottingResourcesLoseOneOnTheFortyFirstTick) {
  KDComplexUnit* theUnit = MakeBuilding(false, 0);
  theUnit->mActionID = kkdaidResourcesRotting;
  theUnit->mResourceAmount = 10;
  for (int i = 0; i < 40; ++i) theUnit->mUnitClass->UpdateOnHold(theUnit);
  EXPECT_EQ(theUnit->mResourceAmount, 10);
  EXPECT_EQ(theUnit->mRottingTime, 4000);
  theUnit->mUnitClass->UpdateOnHold(theUnit);
  EXPECT_EQ(theUnit->mResourceAmount, 9);
  EXPECT_EQ(theUnit->mRottingTime, 100);
}

class KDProductionTicks : public KDUnitClassTickStepsTest, public ::testing::WithParamInterface<bool> {};

// Timed, the first tick takes 150 down to 50 and the item stays; the second finishes it, and the
// time left ends at 0 rather than -50. Instant, the first update finishes it, and the second runs
// with nothing in production.
TEST_P(KDProductionTicks, AnItemOf150MsIsDoneOnTheSecondTickOrAtOnceWhenInstant) {
  ASSERT_EQ(KDLoadTestTree(gTechTree, {KDTestTech{.mID = 1001, .mKind = 1, .mResearchTime = 150}}), keseOK);
  // The template tree is loaded first because the player works on a copy of it; a technology added
  // to gTechTree later would not be in the copy.
  mOwner->mTechTree->CopyFrom(gTechTree);
  mOwner->mInstantMode = GetParam() ? 1 : 0;
  KDComplexUnit* theUnit = MakeBuilding(false, 0);
  theUnit->mResearchItem = 1001;
  theUnit->mProductionTimeLeft = 150;
  theUnit->mUnitClass->UpdateUnit(theUnit);
  EXPECT_EQ(theUnit->mResearchItem == kkdNoTechnology, GetParam());
  theUnit->mUnitClass->UpdateUnit(theUnit);
  EXPECT_EQ(theUnit->mResearchItem, kkdNoTechnology);
  EXPECT_EQ(theUnit->mProductionTimeLeft, 0);
}
INSTANTIATE_TEST_SUITE_P(Switch, KDProductionTicks, ::testing::Bool(),
                         [](const auto& inInfo) { return std::string(inInfo.param ? "Instant" : "Timed"); });

// The timer has 100 left, so one tick uses it up: energy 9 plus 2 would be 11 and is held at 10,
// and the timer starts again from 5000.
TEST_F(KDUnitClassTickStepsTest, EnergyRegeneratesToItsMaximumAndNoFurther) {
  KDUnitClass* theClass = MakeClass(411, 5);
  KDUnitClassUpgrade* theUpgrade = mOwner->GetClassUpgrade(411);
  theUpgrade->mRecordWord920Value = 2;
  theUpgrade->mMaxEnergy = 10;
  KDComplexUnit* theUnit = MakePlaced(theClass, 5, 5, mOwner);
  theUnit->mSpecialEnergy = 9;
  theUnit->mEnergyRegenTimer = 100;
  theClass->RunLandUpdate(theUnit);
  EXPECT_EQ(theUnit->mSpecialEnergy, 10);
  EXPECT_EQ(theUnit->mEnergyRegenTimer, 5000);
}

// A land unit on hold runs only its hold step: its reload runs down but it
// regains no energy; off hold it regains energy as well.
class KDLandUnitOnHold : public KDUnitClassTickStepsTest, public ::testing::WithParamInterface<bool> {};

// Both cases lose one tick of reload time. The energy timer is due in both, so 5 shows that the
// hold step leaves energy alone, and 7 that the free unit got its 2. The maximum of 10 is too far
// away to hide the gain.
TEST_P(KDLandUnitOnHold, RunsOnlyItsHoldStep) {
  const bool theOnHold = GetParam();
  KDUnitClass* theClass = MakeClass(413, 5);
  KDUnitClassUpgrade* theUpgrade = mOwner->GetClassUpgrade(413);
  theUpgrade->mRecordWord920Value = 2;
  theUpgrade->mMaxEnergy = 10;
  KDComplexUnit* theUnit = MakePlaced(theClass, 5, 5, mOwner);
  theUnit->mHoldGoals = theOnHold ? 1 : 0;
  theUnit->mSpecialEnergy = 5;
  theUnit->mEnergyRegenTimer = 100;
  theUnit->mCombatState.mReloadCountdown = 1000;
  theClass->RunLandUpdate(theUnit);
  EXPECT_EQ(theUnit->mCombatState.mReloadCountdown, 1000 - static_cast<int32_t>(gSimulationSeam.mTickLength));
  EXPECT_EQ(theUnit->mSpecialEnergy, theOnHold ? 5 : 7);
}
INSTANTIATE_TEST_SUITE_P(Hold, KDLandUnitOnHold, ::testing::Bool(),
                         [](const auto& inInfo) { return std::string(inInfo.param ? "OnHold" : "Free"); });

// A finished power technology: the sweat-shop power toggles the building's
// mode and is not researched; the army graph is researched and opens the
// graph on the local player's screen when its selection's first unit makes
// the technology.
struct PowerItemCase {
  const char* mName;
  int32_t mPower;
  bool mSelected;
  uint8_t mSweatShop;
  bool mResearched;
  std::vector<int32_t> mGraphs;
};

class KDPowerItemDone : public KDUnitClassTickStepsTest, public ::testing::WithParamInterface<PowerItemCase> {};

// The item has 100 ms left, one tick, so a single UpdateUnit finishes it. The outcome is read in
// three places: the building's mSweatShop, the item's record in the player's tree, and the posts
// caught by a communications object of the test's own.
TEST_P(KDPowerItemDone, TogglesTheSweatShopOrOpensTheGraph) {
  const PowerItemCase& theCase = GetParam();
  constexpr int32_t kItem = 1002;
  ASSERT_EQ(KDLoadTestTree(gTechTree, {KDTestTech{.mID = kItem, .mKind = 3, .mResearchTime = 100, .mLocations = {410}}}),
            keseOK);
  mOwner->mTechTree->CopyFrom(gTechTree);
  mOwner->mTechTree->GetDatabaseRecord(kItem)->MakeAvailableNow();
  FSMemoryFile thePowers = KDTestPowerFile({KDCivPowerRecord{0, theCase.mPower, 0, 0, 0, kItem}});
  ASSERT_EQ(gCivPowersManager.LoadPowers(thePowers), keseOK);
  KDCommunications theMachine;
  KDCommunications* const theSavedCommunications = gCommunications;
  gCommunications = &theMachine;
  const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
  gWorld.mLocalPlayerIndex = static_cast<int32_t>(mOwner->mNumber);
  KDComplexUnit* theUnit = MakeBuilding(false, 0);
  if (theCase.mSelected) mOwner->mSelection->Add(theUnit);
  theUnit->mResearchItem = kItem;
  theUnit->mProductionTimeLeft = 100;
  theUnit->mUnitClass->UpdateUnit(theUnit);
  EXPECT_EQ(theUnit->mResearchItem, kkdNoTechnology);
  EXPECT_EQ(theUnit->mSweatShop, theCase.mSweatShop);
  EXPECT_EQ(mOwner->mTechTree->GetDatabaseRecord(kItem)->mIsResearched != 0, theCase.mResearched);
  std::vector<int32_t> theGraphs;
  for (const KDInterfacePost& thePost : theMachine.TakeInterfacePosts()) {
    if (thePost.mID == kkdipShowStatisticGraph) theGraphs.push_back(thePost.mA);
  }
  EXPECT_EQ(theGraphs, theCase.mGraphs);
  // The selection and the effects let go of the unit before the globals are put back.
  // gCommunications must not keep pointing at theMachine, which ends with this function.
  mOwner->mSelection->RemoveAllMembers();
  theUnit->mRunningEffects.StopAllRunningEffects();
  gWorld.mLocalPlayerIndex = theSavedLocal;
  gCommunications = theSavedCommunications;
  gCivPowersManager.Clear();
}
// Powers 61 and 62 differ in the graph number, 0 and 1. Unselected, 61 is still researched but
// posts nothing. Power 40 is the control: researched, with neither a graph nor a toggle.
INSTANTIATE_TEST_SUITE_P(Powers, KDPowerItemDone,
                         ::testing::Values(PowerItemCase{"SweatShop", 67, true, 1, false, {}},
                                           PowerItemCase{"ArmyGraphSelected", 61, true, 0, true, {0}},
                                           PowerItemCase{"EconomyGraphSelected", 62, true, 0, true, {1}},
                                           PowerItemCase{"ArmyGraphNotSelected", 61, false, 0, true, {}},
                                           PowerItemCase{"OtherPower", 40, true, 0, true, {}}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// The extremes are gathered over every step, not read at the end, so a value that briefly passed
// 0.4 or 1 would show. Each starts at the opposite end, so a fade that did not move would fail.
TEST_F(KDUnitClassTickStepsTest, TheFadeStaysBetweenItsBounds) {
  KDUnitClass* theClass = MakeClass(412, 5);
  KDComplexUnit* theUnit = MakePlaced(theClass, 5, 5, mOwner);
  theUnit->mCombatState.mFadeFlags = 1;
  float theLowest = 1.0f;
  for (int i = 0; i < 200; ++i) {
    theClass->UpdateFade(theUnit);
    theLowest = std::min(theLowest, theUnit->mCombatState.mFadeValue);
  }
  EXPECT_FLOAT_EQ(theLowest, 0.4f);
  theUnit->SetStateBit(12, true);  // hidden from sight: fades back in
  float theHighest = 0.0f;
  for (int i = 0; i < 200; ++i) {
    theClass->UpdateFade(theUnit);
    theHighest = std::max(theHighest, theUnit->mCombatState.mFadeValue);
  }
  EXPECT_FLOAT_EQ(theHighest, 1.0f);
}

struct AnimationCase {
  const char* mName;
  uint32_t mFrameTime;
  uint32_t mElapsed;
  int32_t mSteps;
};
class KDAnimationOfABuilding : public KDUnitClassTickStepsTest, public ::testing::WithParamInterface<AnimationCase> {};

// AdvanceAnimation returns the number of whole frames passed. At 200 ms a frame, 650 ms give 3
// with 50 ms over, and 100 ms give none. A frame time of 0 gives no step.
TEST_P(KDAnimationOfABuilding, SpeedRatiosOfAClassThatCannotMoveTakeTheirFloor) {
  auto* theDescriptor = new RTSUnitDescriptor;
  RTSUnitDescriptor::AnimationTiming& theTiming = theDescriptor->mAnimationTimings[1];
  theTiming.mLastFrame = 7;
  theTiming.mFrameTime = GetParam().mFrameTime;
  theTiming.mSpeedScaled = 1;
  KDComplexUnit* theUnit = MakeBuilding(false, 0);  // no speed, no turn rate
  theUnit->SetDescriptorOverride(theDescriptor);
  theUnit->PlayAnimation(1, 0, 0, true);
  EXPECT_EQ(theUnit->mUnitClass->AdvanceAnimation(theUnit, GetParam().mElapsed), GetParam().mSteps);
  // The override comes off before the test gives up its own reference, so that the unit is not
  // left with a descriptor that may be gone.
  theUnit->SetDescriptorOverride(nullptr);
  theDescriptor->Dereference();
}
// A frame of 100 ms divided by the floor 0.5 lasts 200 ms.
INSTANTIATE_TEST_SUITE_P(Frames, KDAnimationOfABuilding,
                         ::testing::Values(AnimationCase{"HalfAFrame", 100, 100, 0},
                                           AnimationCase{"OneFrame", 100, 200, 1},
                                           AnimationCase{"ThreeFrames", 100, 650, 3},
                                           AnimationCase{"NoDurationNoStep", 0, 500, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct WorkTimerCase {
  int32_t mTimer, mAmount, mExpected;
};
class KDWorkTimer : public KDUnitClassTickStepsTest, public ::testing::WithParamInterface<WorkTimerCase> {};

// A timer of 0 is not running and stays 0 when 7 is added. A running one is held at 1 or more,
// since 0 would stop it: 5 with -9 would be -4 and becomes 1.
TEST_P(KDWorkTimer, GrowsOnlyWhileRunningAndStaysPositive) {
  KDComplexUnit* theUnit = MakeBuilding(false, 0);
  theUnit->mCombatState.mWorkTimer = GetParam().mTimer;
  KDUnitClass::AddToWorkTimer(theUnit, GetParam().mAmount);
  EXPECT_EQ(theUnit->mCombatState.mWorkTimer, GetParam().mExpected);
}
INSTANTIATE_TEST_SUITE_P(Amounts, KDWorkTimer,
                         ::testing::Values(WorkTimerCase{5, -9, 1}, WorkTimerCase{0, 7, 0}, WorkTimerCase{5, 20, 25}));

struct ScatterPointCase {
  int32_t mX, mY;
  float mOutX, mOutY, mYaw;
};
class KDTileScatterPoint : public ::testing::TestWithParam<ScatterPointCase> {};

TEST_P(KDTileScatterPoint, DependsOnTheTileAlone) {
  float x = 0.0f, y = 0.0f, theYaw = 0.0f;
  KDGetTileScatterPoint(GetParam().mX, GetParam().mY, x, y, theYaw);
  EXPECT_FLOAT_EQ(x, GetParam().mOutX);
  EXPECT_FLOAT_EQ(y, GetParam().mOutY);
  EXPECT_FLOAT_EQ(theYaw, GetParam().mYaw);
}
// The points lie within a quarter tile of the tile's coordinates: (0, 5) moves by -0.25 on both
// axes, (1, 1) by 0 and -0.25. The yaws are multiples of 0.17453294, ten degrees in radians: none,
// one with a quarter turn added, and eight.
INSTANTIATE_TEST_SUITE_P(Tiles, KDTileScatterPoint,
                         ::testing::Values(ScatterPointCase{0, 5, -0.25f, 4.75f, 0.0f},
                                           ScatterPointCase{1, 1, 1.0f, 0.75f, 0.17453294f + 1.5707964f},
                                           ScatterPointCase{2, 4, 2.25f, 4.25f, 8 * 0.17453294f}));

// The rider stands at -10000, far off the map, so an attacker on tile 9, 7 can only have taken its
// place from the transport.
TEST_F(KDUnitClassTickStepsTest, AUnitDyingInATransportIsReplacedAtTheTransport) {
  KDUnitClass* theAttackerClass = MakeClass(413, 5);
  KDUnitClass* theRider = MakeClass(414, 5);
  theRider->mLinkedClassB.Set(theAttackerClass);
  KDComplexUnit* theTransport = MakePlaced(MakeClass(415, 5), 9, 7, mOwner);
  // With the transport's height at 0, the target height checked below comes from the 0.3 minimum
  // alone.
  theTransport->mModelTransformation(3, 2) = 0.0f;
  KDComplexUnit* theUnit = MakeUnit(theRider, -10000.0f, -10000.0f, mOwner);
  theUnit->mContainer = theTransport;
  theRider->SpawnDeathAttacker(theUnit);
  theUnit->mContainer = nullptr;
  theRider->mLinkedClassB.Reset();
  std::vector<KDComplexUnit*> theMade;
  gWorld.CollectQueuedComplexUnits(theMade);
  ASSERT_EQ(theMade.size(), 1u);
  const KDComplexUnit* theAttacker = theMade[0];
  EXPECT_EQ(theAttacker->mUnitClass, theAttackerClass);
  EXPECT_EQ(theAttacker->mTileX, 9);
  EXPECT_EQ(theAttacker->mTileY, 7);
  ASSERT_NE(theAttacker->mCurrentGoal, nullptr);
  EXPECT_EQ(theAttacker->mCurrentGoal->mGoalType, kkdugtAttackGround);
  GE3DPoint thePoint;
  theAttacker->mCurrentGoal->GetTargetPoint(thePoint);
  EXPECT_FLOAT_EQ(thePoint.x, 9.0f);
  EXPECT_FLOAT_EQ(thePoint.y, 7.0f);
  EXPECT_FLOAT_EQ(thePoint.z, 0.3f);  // at least 0.3 above the ground
  // The dying unit's class keeps no reference of its own on the attacker.
  KDUnit* theFresh = theAttackerClass->CreateUnitAt(mOwner, UMVector3{3.0f, 12.0f, 0.0f}, 0.0f);
  ASSERT_NE(theFresh, nullptr);
  // A fresh unit of the same class serves as the measure: the test holds one reference on it from
  // CreateUnitAt and none on the attacker, so the attacker must have exactly one fewer. This
  // avoids a fixed count.
  EXPECT_EQ(theAttacker->GetReferenceCount(), theFresh->GetReferenceCount() - 1);
  theFresh->Dereference();
  EXPECT_EQ(theAttacker->mCombatState.mDamageSourceClass, theAttackerClass);
}

}  // namespace

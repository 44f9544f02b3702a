// Goal markers of the selected units: one marker per distinct order, the
// queues that get markers, markers dropped the tick after their order goes,
// and markers carried over and reused from the back of the list; effects
// on a unit's body part, and the scenario's graphic effect choosing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/ge/GEModel.h"
#include "kadrel/graphics/KDEffectInstance.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDGraphicalGoalManager.h"
#include "kadrel/graphics/KDTileEffectCounts.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/scenario/KDSMEFindGraphicEffectInstance.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectManager.h"
#include "rts/graphics/RTSEffectInstancePackage.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"
#include "tests/rts/graphics/RTSEffectTestSupport.h"

namespace {

// A small world of units, a map and an effect manager in which goal markers can be counted and
// found. Tests give orders, call Update on the marker manager and read the result both from its
// list of shown numbers and from the effect manager's instance count, which must agree.
class KDGoalMarkerTest : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    // The map has to exist before the world effects are started, since they are given it. The base
    // fixture has already provided the owner used further down.
    gWorld.mMap = new KDMap(32, 32, 3, 0);
    gWorld.mNumberOfPlayers = 3;
    gWorld.mLocalPlayerIndex = 1;
    // The owner sees the whole map, so fog does not decide any of the visibility tests built on
    // this fixture.
    mOwner->mSeesAll = 1;
    KDStartWorldEffects(nullptr, gWorld.mMap, false);
    mDescriptor = new RTSUnitDescriptor();
    mMarker = new RTSEffect();
    mMarker->mEndless = 1;
    // A marker lives until its order goes and may start anywhere, so neither its age nor the view
    // can change the counts.
    mMarker->mStartOutOfView = 1;
    mMarkers.SetDefaultMarker(mMarker);
    mSoldierClass = MakeClass(121, 5);
    mTowerClass = MakeClass(320, 2);
  }
  // The order follows who uses whom: the markers go while the effect manager can still end them,
  // and the manager goes while the units its effects refer to still exist. The definition and the
  // descriptor are dropped last.
  void TearDown() override {
    mMarkers.Clear();
    KDSetWorldFXManager(nullptr);
    gTileEffectCounts.Clear();
    // Pooled units keep their override into the next test: clear it before
    // the descriptor goes.
    for (KDComplexUnit* theUnit : mUnits) theUnit->SetDescriptorOverride(nullptr);
    // The world took the new units into its queues and list.
    gWorld.ReleaseActiveUnits();
    for (RTSUnit* theUnit = gWorld.GetFirstUnit(); theUnit != nullptr;) {
      // The next unit is read before unlinking, since afterwards the link no longer leads on
      // through the list.
      RTSUnit* const theNext = theUnit->mLink->mNext;
      theUnit->UnlinkFromWorldList();
      theUnit = theNext;
    }
    KDComplexUnitFixture::TearDown();
    // The map is deleted after the base fixture has finished with the units, which hold pointers
    // to its tiles.
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mLocalPlayerIndex = -1;
    mMarker->Dereference();
    mDescriptor->Dereference();
  }
  // A unit with the shared descriptor attached. All units made here use the same descriptor
  // object, so a change to it shows in each of them.
  KDComplexUnit* Selectable(KDUnitClass* inClass, float inX, float inY) {
    KDComplexUnit* const theUnit = MakeUnit(inClass, inX, inY);
    theUnit->SetDescriptorOverride(mDescriptor);
    return theUnit;
  }
  // Appends a move to the end of one of the unit's goal queues. The tests use queue 0 for a
  // soldier's moves and queue 1 for a building's rally point. A queue number out of range throws.
  static void Order(KDComplexUnit& ioUnit, uint32_t inQueue, float inX, float inY) {
    ioUnit.mGoalQueues.at(inQueue).Append(
        std::make_unique<KDUGLocation>(GE3DPoint(inX, inY, 0.0f), 1, 0, 0, 0.0f, 0, 0, 0, 0, 0));
  }
  // The effect numbers shown for the default marker, in the manager's order, or an empty list if
  // it has no entry. It is a copy, so a test can keep it across the next Update and compare.
  std::vector<int32_t> Shown() const {
    const auto& theSets = mMarkers.GetShownMarkers();
    const auto theFound = theSets.find(mMarker);
    return theFound != theSets.end() ? theFound->second : std::vector<int32_t>{};
  }
  // Where the marker with this number stands. An unknown number gives -1 on each axis, a place
  // none of the orders use, so a missing marker fails the comparison instead of crashing.
  static GE3DPoint PlaceOf(int32_t inNumber) {
    RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(inNumber, true);
    return thePackage != nullptr ? thePackage->GetInstance(0)->mBasePosition : GE3DPoint(-1.0f, -1.0f, -1.0f);
  }

  KDGraphicalGoalManager mMarkers;
  RTSUnitDescriptor* mDescriptor = nullptr;
  RTSEffect* mMarker = nullptr;
  KDUnitClass* mSoldierClass = nullptr;
  KDUnitClass* mTowerClass = nullptr;
};

// Markers belong to distinct orders, not to units: two units with the same goal at (10, 10) share
// one effect.
TEST_F(KDGoalMarkerTest, TwoUnitsSentToOnePointShowOneMarker) {
  KDComplexUnit* const theFirst = Selectable(mSoldierClass, 2.0f, 2.0f);
  KDComplexUnit* const theSecond = Selectable(mSoldierClass, 3.0f, 2.0f);
  Order(*theFirst, 0, 10.0f, 10.0f);
  Order(*theSecond, 0, 10.0f, 10.0f);
  mMarkers.Update({theFirst, theSecond}, true, 25);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(gFXManager->GetInstanceCount(), 1u);
}

// The second argument of Update says whether shift is held. With it all three queued moves are
// marked, the current one included. Without it the next Update ends them at once, in the list and
// in the effect manager alike.
TEST_F(KDGoalMarkerTest, QueuedMovesShowWhileShiftIsHeldAndGoTheTickAfter) {
  KDComplexUnit* const theUnit = Selectable(mSoldierClass, 2.0f, 2.0f);
  Order(*theUnit, 0, 5.0f, 5.0f);
  Order(*theUnit, 0, 8.0f, 5.0f);
  Order(*theUnit, 0, 8.0f, 9.0f);
  mMarkers.Update({theUnit}, true, 25);
  EXPECT_EQ(Shown().size(), 3u);
  EXPECT_EQ(gFXManager->GetInstanceCount(), 3u);
  mMarkers.Update({theUnit}, false, 25);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(gFXManager->GetInstanceCount(), 0u);
}

// A building's rally point is marked without shift, unlike a soldier's queued moves. An empty
// selection is enough to take it away again.
TEST_F(KDGoalMarkerTest, ASelectedBuildingShowsItsRallyPointWithoutShift) {
  KDComplexUnit* const theTower = Selectable(mTowerClass, 6.0f, 6.0f);
  Order(*theTower, 1, 12.0f, 4.0f);
  mMarkers.Update({theTower}, false, 25);
  const std::vector<int32_t> theShown = Shown();
  ASSERT_EQ(theShown.size(), 1u);
  EXPECT_FLOAT_EQ(PlaceOf(theShown[0]).x, 12.0f);
  mMarkers.Update({}, false, 25);
  EXPECT_EQ(gFXManager->GetInstanceCount(), 0u);
}

// One marker exists and three goals need one, so two new markers are started for the goals at x =
// 5 and x = 7. They come first in the list, and the old one is reused for the last goal. It keeps
// its number but moves from x = 5 to x = 9, so a number does not stay tied to one order.
TEST_F(KDGoalMarkerTest, MoreGoalsThanMarkersStartNewOnesFirstAndReuseFromTheBack) {
  KDComplexUnit* const theUnit = Selectable(mSoldierClass, 2.0f, 2.0f);
  Order(*theUnit, 0, 5.0f, 5.0f);
  mMarkers.Update({theUnit}, true, 25);
  ASSERT_EQ(Shown().size(), 1u);
  const int32_t theOld = Shown()[0];
  Order(*theUnit, 0, 7.0f, 5.0f);
  Order(*theUnit, 0, 9.0f, 5.0f);
  mMarkers.Update({theUnit}, true, 25);
  const std::vector<int32_t> theShown = Shown();
  ASSERT_EQ(theShown.size(), 3u);
  EXPECT_NE(theShown[0], theOld);
  EXPECT_NE(theShown[1], theOld);
  EXPECT_EQ(theShown[2], theOld);
  EXPECT_FLOAT_EQ(PlaceOf(theOld).x, 9.0f);
  EXPECT_EQ(gFXManager->GetInstanceCount(), 3u);
}

// Markers follow from the selection and the orders, so they are kept out of the saved game.
TEST_F(KDGoalMarkerTest, MarkersAreNotSaved) {
  KDComplexUnit* const theUnit = Selectable(mSoldierClass, 2.0f, 2.0f);
  Order(*theUnit, 0, 5.0f, 5.0f);
  mMarkers.Update({theUnit}, true, 25);
  ASSERT_EQ(Shown().size(), 1u);
  RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(Shown()[0], true);
  ASSERT_NE(thePackage, nullptr);
  EXPECT_FALSE(thePackage->GetInstance(0)->mSaved);
}

using KDEffectOnUnitTest = KDGoalMarkerTest;

// The height of an attachment point is scaled by the share of hit points while the building is
// incomplete. At a height of 4 with a quarter of the hit points the point lies at 4 / 4 = 1, while
// a complete one gives 4. The sideways position is not scaled.
TEST_F(KDEffectOnUnitTest, ABuildingUnderConstructionShowsItsPointsAsHighAsItHasGrown) {
  // One entry in the list makes attachment point 0 valid. It is added before the unit and the
  // effect use the descriptor.
  mDescriptor->mGraphicEffects.push_back(new RTSUnitDescriptor::GraphicEffect());
  KDComplexUnit* const theTower = Selectable(mTowerClass, 6.0f, 6.0f);
  UMMatrix thePlacement = theTower->mModelTransformation;
  // Row 3 holds the translation, so this raises the model by 4.
  thePlacement(3, 2) = 4.0f;
  theTower->mModelTransformation = thePlacement;
  const int32_t theNumber = gFXManager->StartEffectOnUnit(mMarker, theTower, nullptr, 1.0f, 1.0f, 0, -1, -1);
  gFXManager->ProcessPendingInstances();
  RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(theNumber, true);
  ASSERT_NE(thePackage, nullptr);
  const auto* const theInstance = static_cast<const KDEffectInstance*>(thePackage->GetInstance(0));
  GE3DPoint thePoint;
  theTower->mIsComplete = 1;
  ASSERT_TRUE(theInstance->GetAttachmentPoint(0, thePoint));
  EXPECT_FLOAT_EQ(thePoint.z, 4.0f);
  theTower->mIsComplete = 0;
  theTower->mHitPoints = theTower->GetMaxHitPoints() / 4;
  ASSERT_TRUE(theInstance->GetAttachmentPoint(0, thePoint));
  EXPECT_FLOAT_EQ(thePoint.z, 1.0f);
  EXPECT_FLOAT_EQ(thePoint.x, 6.0f);
}

// The enemy's stance entry 1 is the one for the local player, whose index is 1. Visibility is
// worked out anew on each call, so the same running instance is hidden as soon as the scout is
// camouflaged and shows again once its definition opts out.
TEST_F(KDEffectOnUnitTest, AnEffectInTheTreeOfACamouflagedEnemyIsHidden) {
  mMarker->mFollowsUnitInTree = 1;
  KDComplexUnit* const theScout = MakeUnit(mSoldierClass, 9.0f, 9.0f, mEnemy);
  mEnemy->mStance[1] = 1;
  // An effect in a tree depends on the tile the unit stands on, so the case would mean little
  // without one.
  ASSERT_NE(theScout->mTile, nullptr);
  const int32_t theNumber = gFXManager->StartEffectOnUnit(mMarker, theScout, nullptr, 1.0f, 1.0f, -1, -1, -1);
  gFXManager->ProcessPendingInstances();
  RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(theNumber, true);
  ASSERT_NE(thePackage, nullptr);
  EXPECT_TRUE(thePackage->GetInstance(0)->IsVisibleToLocalPlayer());
  theScout->mIsCamouflaged = 1;
  EXPECT_FALSE(thePackage->GetInstance(0)->IsVisibleToLocalPlayer());
  mMarker->mNoTreeVisibility = 1;  // the definition opts out of the test
  EXPECT_TRUE(thePackage->GetInstance(0)->IsVisibleToLocalPlayer());
}

// Taking mTileX off the map is enough to refuse. The point is filled with 7 beforehand to show
// that a refusal leaves the caller's value alone, so callers must check the result before using
// it.
TEST_F(KDEffectOnUnitTest, AUnitThatLeftTheMapGivesNoAttachmentPoint) {
  KDComplexUnit* const theSoldier = Selectable(mSoldierClass, 3.0f, 3.0f);
  const int32_t theNumber = gFXManager->StartEffectOnUnit(mMarker, theSoldier, nullptr, 1.0f, 1.0f, -1, -1, -1);
  gFXManager->ProcessPendingInstances();
  RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(theNumber, true);
  ASSERT_NE(thePackage, nullptr);
  theSoldier->mTileX = kRTSOffMap;
  GE3DPoint thePoint(7.0f, 7.0f, 7.0f);
  EXPECT_FALSE(thePackage->GetInstance(0)->GetAttachmentPoint(0, thePoint));
  EXPECT_FLOAT_EQ(thePoint.x, 7.0f);
}

}  // namespace

namespace {

/// Units of the goal-marker world whose model carries one body-part list of
/// type 2 with two points: a at (1, 0, 0) and b at (0, 2, 0).
class KDEffectBodyPartFixture : public KDGoalMarkerTest {
 protected:
  static constexpr uint32_t kPartList = 2;

  void SetUp() override {
    KDGoalMarkerTest::SetUp();
    GEModelNodeData theNode;
    theNode.mTransformations = {UMMatrix{}};
    theNode.mPoints = {GEModelPoint{UWideString("a"), {UMVector3{1, 0, 0}}},
                       GEModelPoint{UWideString("b"), {UMVector3{0, 2, 0}}}};
    ASSERT_EQ(mModel.Build(UWideString("body"), 1, {}, {theNode}), keseOK);
    mData.mModels[2] = &mModel;
    // Each mount point pairs a model node with the index of a point in it, here 0 for a and 1 for
    // b. Models and mount points share the same first index, 2, so the list is found for the model
    // that is in use.
    mData.mMountPoints[2][kPartList] = {{mModel.GetNode(0), 0}, {mModel.GetNode(0), 1}};
    // The descriptor only points at data that belongs to the fixture. TearDown has to clear this
    // pointer and the model pointer before the descriptor is dropped.
    mDescriptor->mAnimationMedia[7].mModelData = &mData;
  }
  void TearDown() override {
    // The effects end before the units they hold go.
    KDSetWorldFXManager(nullptr);
    mOwner->ReleaseActiveGroups();
    // Units are only scheduled during the walk and taken out after it, so the list does not change
    // underneath the loop.
    for (RTSUnit* theUnit = mOwner->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      mOwner->ScheduleUnitRemoval(theUnit, true);
    }
    mOwner->RemoveScheduledUnits();
    mDescriptor->mAnimationMedia[7].mModelData = nullptr;
    mData.mModels[2] = nullptr;
    KDGoalMarkerTest::TearDown();
  }
  /// A soldier known to the world by its id; with the body model or bare.
  KDComplexUnit* Soldier(float inX, float inY, bool inWithModel) {
    KDComplexUnit* const theUnit = inWithModel ? Selectable(mSoldierClass, inX, inY) : MakeUnit(mSoldierClass, inX, inY);
    theUnit->mModelScale = 1.0f;
    theUnit->mHitPoints = 10;  // an object leaves out dead units
    mOwner->AddUnit(theUnit, false);
    return theUnit;
  }
  // The first running instance behind a start number, or null if nothing runs. Starts wait in a
  // queue, so they are processed before the lookup. Without that a fresh number would find no
  // instance.
  static const KDEffectInstance* Started(int32_t inNumber) {
    gFXManager->ProcessPendingInstances();
    RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(inNumber, true);
    return thePackage != nullptr && thePackage->GetInstanceCount() != 0
               ? static_cast<const KDEffectInstance*>(thePackage->GetInstance(0))
               : nullptr;
  }

  GEModel mModel;
  RTSUnitDescriptor::UnitDescModelData mData;
};

// The same goal stays in the worker's queue while the mine's amount is changed. Amounts of 5 and 1
// keep one marker, and 0 removes it on the next Update. A negative amount counts as exhausted too,
// so a test for exactly 0 would not do.
TEST_F(KDEffectBodyPartFixture, AGatherGoalIsMarkedWhileItsResourceLastsAndNotOnceExhausted) {
  KDUnitClass* const theMineClass = MakeClass(640, 2);
  KDComplexUnit* const theWorker = Selectable(mSoldierClass, 2.0f, 2.0f);
  KDComplexUnit* const theMine = Selectable(theMineClass, 9.0f, 6.0f);
  theMine->mAnimation = 7;  // the slot that has the model
  theWorker->mGoalQueues.at(0).Append(std::make_unique<KDUGGather>(theMine, nullptr, uint8_t{1}, uint8_t{0}));
  struct Step {
    int32_t mLeft;
    size_t mMarkers;
  };
  for (const Step& theStep : {Step{5, 1}, Step{1, 1}, Step{0, 0}, Step{-2, 0}}) {
    SCOPED_TRACE(theStep.mLeft);
    theMine->mResourceAmount = theStep.mLeft;
    mMarkers.Update({theWorker}, true, 25);
    EXPECT_EQ(Shown().size(), theStep.mMarkers);
    EXPECT_EQ(gFXManager->GetInstanceCount(), theStep.mMarkers);
    if (theStep.mMarkers == 1) EXPECT_FLOAT_EQ(PlaceOf(Shown()[0]).x, 9.0f);
  }
}

// One particle against one unit. Movement is along x only, so each expected result is a single
// number per quantity.
struct KDUnitBounceCase {
  const char* mName;
  float mBounce;
  float mSpeedX;      ///< along x, the only direction the particle moves
  bool mEndOnHit;
  float mStartX;      ///< the particle's x; the unit's sphere is at 6 with radius √3
  // Contact and change are separate: a particle that is leaving or that ends on the hit reports a
  // hit, yet keeps its place and speed.
  bool mHit;
  float mAfterX, mAfterSpeedX;
};

class KDEffectUnitBounce : public KDEffectBodyPartFixture, public ::testing::WithParamInterface<KDUnitBounceCase> {};

// The surface lies at 6 + √3, about 7.73. A particle at 6.5 is pushed out to there along the line
// from the centre. With a speed of -3 and a factor of -2 its new speed is -3 + (-2)(-3) = 3. A
// factor of -1 gives 0, and 0 keeps -3.
TEST_P(KDEffectUnitBounce, AParticleInsideAUnitsSphereIsPushedToItsSurfaceAndBounced) {
  const KDUnitBounceCase& c = GetParam();
  // A model whose box spans -1..1 on every axis: the sphere's radius is √3.
  GEModel theBox;
  GEModelNodeData theNode;
  theNode.mTransformations = {UMMatrix{}};
  theNode.mBox.mMin = UMVector3{-1, -1, -1};
  theNode.mBox.mMax = UMVector3{1, 1, 1};
  theNode.mVertices = {GEModelVertex{UMVector3{-1, -1, -1}, {}, {}}, GEModelVertex{UMVector3{1, 1, 1}, {}, {}}};
  ASSERT_EQ(theBox.Build(UWideString("box"), 1, {}, {theNode}), keseOK);
  // The box takes the place of the body model before the unit is made, so the unit's sphere is
  // taken from it.
  mData.mModels[2] = &theBox;
  KDComplexUnit* const theUnit = Soldier(6.0f, 6.0f, true);
  theUnit->mModelTransformation = UMMatrix{};
  // The translation puts the sphere's centre at (6, 6, 0), level with the particle in y and z, so
  // the push has no sideways part.
  theUnit->mModelTransformation.m[3][0] = 6.0f;
  theUnit->mModelTransformation.m[3][1] = 6.0f;
  RTSEffect* const theSpark = mMarker;
  theSpark->mEndOnUnitHit = c.mEndOnHit ? 1 : 0;
  KDEffectInstance* const theInstance = const_cast<KDEffectInstance*>(
      Started(gFXManager->StartEffectOnUnit(theSpark, theUnit, nullptr, 1.0f, 1.0f, -1, -1, -1)));
  ASSERT_NE(theInstance, nullptr);
  // Set after the start, so these values are the ones the collision uses and not those taken from
  // the definition.
  theInstance->mBounceFactor = c.mBounce;
  theInstance->mVelocity = GEVector(c.mSpeedX, 0.0f, 0.0f);
  GE3DPoint thePoint(c.mStartX, 6.0f, 0.0f);
  EXPECT_EQ(theInstance->CollideWithUnit(0, thePoint), c.mHit);
  EXPECT_NEAR(thePoint.x, c.mAfterX, 1e-5f);
  EXPECT_FLOAT_EQ(thePoint.y, 6.0f);
  EXPECT_NEAR(theInstance->mVelocity.x, c.mAfterSpeedX, 1e-5f);
  EXPECT_FLOAT_EQ(theInstance->mVelocity.y, 0.0f);
  theSpark->mEndOnUnitHit = 0;
  KDSetWorldFXManager(nullptr);  // the instance goes before its unit and the box
  // The box is local to this test, so the fixture's model goes back before the box is destroyed.
  mData.mModels[2] = &mModel;
}

// Half the diagonal of the box from -1 to 1, √(1 + 1 + 1). The outside case adds 0.01 to it, just
// enough to miss.
constexpr float kSqrt3 = 1.7320508f;

INSTANTIATE_TEST_SUITE_P(
    Cases, KDEffectUnitBounce,
    ::testing::Values(
        // Moving in towards the centre from its right: reflected outwards.
        KDUnitBounceCase{"reflects", -2.0f, -3.0f, false, 6.5f, true, 6.0f + kSqrt3, 3.0f},
        KDUnitBounceCase{"stops", -1.0f, -3.0f, false, 6.5f, true, 6.0f + kSqrt3, 0.0f},
        KDUnitBounceCase{"no_bounce_keeps_its_speed", 0.0f, -3.0f, false, 6.5f, true, 6.0f + kSqrt3, -3.0f},
        // Already leaving: a hit, but neither place nor speed change.
        KDUnitBounceCase{"leaving", -2.0f, 3.0f, false, 6.5f, true, 6.5f, 3.0f},
        KDUnitBounceCase{"ends_on_hit", -2.0f, -3.0f, true, 6.5f, true, 6.5f, -3.0f},
        KDUnitBounceCase{"outside", -2.0f, -3.0f, false, 6.0f + kSqrt3 + 0.01f, false, 6.0f + kSqrt3 + 0.01f,
                         -3.0f}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// A part list and an index into it, with the place they must lead to.
struct KDBodyPartPointCase {
  const char* mName;
  int32_t mPartID, mPartIndex;
  float mX, mY;  ///< the point expected for a unit on (6, 6)
};

class KDEffectBodyPartPoint : public KDEffectBodyPartFixture,
                              public ::testing::WithParamInterface<KDBodyPartPointCase> {};

// The point is the unit's place plus the model point: (6, 6) with a at (1, 0) gives (7, 6), and
// with b at (0, 2) gives (6, 8). A missing list, an index past the end or a negative one is not an
// error and falls back to (6, 6). The attachment point is -1 in the start call, which leaves the
// choice to the body part.
TEST_P(KDEffectBodyPartPoint, WithoutAnAttachPointTheBodyPartGivesThePointOrElseTheUnitsPlace) {
  const KDBodyPartPointCase& c = GetParam();
  KDComplexUnit* const theUnit = Soldier(6.0f, 6.0f, true);
  const KDEffectInstance* const theInstance =
      Started(gFXManager->StartEffectOnUnit(mMarker, theUnit, nullptr, 1.0f, 1.0f, -1, c.mPartID, c.mPartIndex));
  ASSERT_NE(theInstance, nullptr);
  GE3DPoint thePoint;
  ASSERT_TRUE(theInstance->GetAttachmentPoint(0, thePoint));
  EXPECT_FLOAT_EQ(thePoint.x, c.mX);
  EXPECT_FLOAT_EQ(thePoint.y, c.mY);
  // The effect starts there too.
  EXPECT_FLOAT_EQ(theInstance->mBasePosition.x, c.mX);
  EXPECT_FLOAT_EQ(theInstance->mBasePosition.y, c.mY);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, KDEffectBodyPartPoint,
    ::testing::Values(KDBodyPartPointCase{"FirstPoint", 2, 0, 7.0f, 6.0f},
                      KDBodyPartPointCase{"SecondPoint", 2, 1, 6.0f, 8.0f},
                      KDBodyPartPointCase{"IndexBeyondTheList", 2, 2, 6.0f, 6.0f},
                      KDBodyPartPointCase{"ListTheModelLacks", 4, 0, 6.0f, 6.0f},
                      KDBodyPartPointCase{"NoPart", -1, -1, 6.0f, 6.0f},
                      KDBodyPartPointCase{"NegativeIndex", 2, -1, 6.0f, 6.0f}),
    [](const ::testing::TestParamInfo<KDBodyPartPointCase>& inInfo) { return std::string(inInfo.param.mName); });

// A valid list and index are of no use without a model, so the effect still starts and stands on
// the unit's own place.
TEST_F(KDEffectBodyPartFixture, ABodyPartOnAUnitWithoutAModelGivesTheUnitsPlace) {
  KDComplexUnit* const theUnit = Soldier(4.0f, 9.0f, false);
  const KDEffectInstance* const theInstance =
      Started(gFXManager->StartEffectOnUnit(mMarker, theUnit, nullptr, 1.0f, 1.0f, -1, 2, 1));
  ASSERT_NE(theInstance, nullptr);
  GE3DPoint thePoint;
  ASSERT_TRUE(theInstance->GetAttachmentPoint(0, thePoint));
  EXPECT_FLOAT_EQ(thePoint.x, 4.0f);
  EXPECT_FLOAT_EQ(thePoint.y, 9.0f);
}

/// A scenario's graphic effect on an object of soldiers, with or without
/// the body model: the part each unit's effect starts on.
struct KDGraphicEffectPartCase {
  const char* mName;
  std::vector<bool> mWithModel;  ///< per unit of the object, in its order
  int32_t mList, mIndex;         ///< the effect's stored list (one above the type) and index
  std::vector<std::pair<int32_t, int32_t>> mParts;  ///< part id and index per unit
};

// Adds a scenario, and an effect definition loaded from a real file, to the body-part world, so
// that a scenario effect can name the definition by its text.
class KDScenarioGraphicEffectPart : public KDEffectBodyPartFixture,
                                    public ::testing::WithParamInterface<KDGraphicEffectPartCase> {
 protected:
  void SetUp() override {
    KDEffectBodyPartFixture::SetUp();
    // The process id keeps test programs running at the same time out of each other's directories.
    mRoot = std::filesystem::temp_directory_path() / ("kdgraphicpart-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mRoot / "effects");
    RTSWriteTestEffectFile(mRoot / "effects", "glow", "version = 28\nnode {\nName = \"glow\"\nEndless = 1\n"
                                                      "StartOutOfView = 1\n}\n");
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
    // The cache is global, so the previous one is kept for TearDown to put back.
    mOldCache = gEffectClassManager;
    gEffectClassManager = new RTSEffectManager(mPath);
    mScenario = new KDScenarioManager();
    mScenario->mReplaying = 0;
    // The world takes ownership of the scenario here, and mScenario becomes a plain pointer into
    // it. It must not be deleted separately, and it dangles once the slot is reset.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mScenario);
  }
  void TearDown() override {
    // The scenario goes first. The base TearDown then ends the effects while their definitions are
    // still in the cache, and only after that are the cache and the directory it read from
    // removed.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    KDEffectBodyPartFixture::TearDown();
    gEffectClassManager->Clear();
    delete gEffectClassManager;
    gEffectClassManager = mOldCache;
    mPath->Dereference();
    std::filesystem::remove_all(mRoot);
  }

  std::filesystem::path mRoot;
  FSPath* mPath = nullptr;
  RTSEffectManager* mOldCache = nullptr;
  KDScenarioManager* mScenario = nullptr;  ///< owned by the world
};

// The units are handled in order, and the last part that was found is carried forward. With a
// model on the first unit only, the bare second one gets the same (2, 0). With the model on the
// second only, the first has nothing to inherit and gets (-1, -1).
TEST_P(KDScenarioGraphicEffectPart, EachUnitUsesTheChosenPartOrTheLastOneUsed) {
  const KDGraphicEffectPartCase& c = GetParam();
  auto theObject = std::make_unique<KDSMObject>(UWideString("soldiers"));
  theObject->mExplicit = 1;
  std::vector<KDComplexUnit*> theUnits;
  for (size_t i = 0; i < c.mWithModel.size(); ++i) {
    theUnits.push_back(Soldier(3.0f + 2.0f * static_cast<float>(i), 5.0f, c.mWithModel[i]));
    theObject->mUnitIds.push_back(theUnits.back()->mUnitID);
  }
  mScenario->mObjects.push_back(std::move(theObject));
  // The object was added at the end, so its index is the new size less one. The effect refers to
  // it by this index.
  const auto theIndex = static_cast<int32_t>(mScenario->mObjects.size()) - 1;
  KDSMEffect theEffect(UWideString("graphic"), kkdsmeGame);
  theEffect.mGameSubtype = 3;
  theEffect.mText = UWideString("glow");
  theEffect.mValue = 1.0f;
  theEffect.mAtArea = 0;
  theEffect.mTargetObject = theIndex;
  theEffect.mSwitch = 0;
  // The stored list is one above the part type: 3 means type 2, 4 means type 3, which the model
  // lacks, and 0 means no body part at all.
  theEffect.mParam1 = c.mList;
  theEffect.mParam2 = c.mIndex;
  // The effect is executed directly, with no trigger around it. Its starts are then processed so
  // that the search below can see them.
  mScenario->ExecuteEffect(theEffect, 0);
  gFXManager->ProcessPendingInstances();
  RTSEffect* const theGlow = gEffectClassManager->GetEffect(UWideString("glow"));
  ASSERT_NE(theGlow, nullptr);
  std::vector<RTSEffectInstance*> theInstances;
  gFXManager->FindInstances(KDSMEFindUnitGraphicEffectInstance(theGlow, mScenario->mObjects[static_cast<size_t>(theIndex)]->mUnitIds), theInstances);
  // One instance for each unit, so a unit without the part still gets its effect.
  ASSERT_EQ(theInstances.size(), theUnits.size());
  for (size_t i = 0; i < theUnits.size(); ++i) {
    const KDEffectInstance* theFound = nullptr;
    // Instances are matched by the unit they belong to, so the test does not rely on the order in
    // which the search returns them.
    for (RTSEffectInstance* theInstance : theInstances) {
      const auto* const theWorldInstance = static_cast<const KDEffectInstance*>(theInstance);
      if (theWorldInstance->mUnit == theUnits[i]) theFound = theWorldInstance;
    }
    ASSERT_NE(theFound, nullptr) << i;
    // An attachment point of -1 is what lets the part id and index decide where the effect stands.
    EXPECT_EQ(theFound->mAttachPoint, -1) << i;
    EXPECT_EQ(std::make_pair(theFound->mPartID, theFound->mPartIndex), c.mParts[i]) << i;
  }
}

// The last three cases end in (-1, -1) for different reasons: an index of 2 in a list of two
// points, a list the model does not have, and a stored list of 0.
INSTANTIATE_TEST_SUITE_P(
    Objects, KDScenarioGraphicEffectPart,
    ::testing::Values(
        KDGraphicEffectPartCase{"EveryUnitHasThePart", {true, true}, 3, 1, {{2, 1}, {2, 1}}},
        KDGraphicEffectPartCase{"AUnitWithoutItKeepsTheLastUsed", {true, false}, 3, 0, {{2, 0}, {2, 0}}},
        KDGraphicEffectPartCase{"NoneUsedBeforeTheFirstUnitWithIt", {false, true}, 3, 1, {{-1, -1}, {2, 1}}},
        KDGraphicEffectPartCase{"IndexBeyondTheList", {true}, 3, 2, {{-1, -1}}},
        KDGraphicEffectPartCase{"ListTheModelLacks", {true}, 4, 0, {{-1, -1}}},
        KDGraphicEffectPartCase{"NoBodyPart", {true}, 0, 1, {{-1, -1}}}),
    [](const ::testing::TestParamInfo<KDGraphicEffectPartCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace

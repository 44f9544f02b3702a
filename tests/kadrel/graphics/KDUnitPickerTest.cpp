// The unit picker: the strategies' ratings, the ray pick's choice among
// what the ray meets, the kept picks, and the rectangle picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/ge/GEViewport.h"
#include "engine/tm/TMClock.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUPSelectCandidate.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "support/TestBoxModel.h"

namespace {

// The tests pass these kinds to MakeClass, and the picker's strategies choose a rating by them.
// The same unit state rates differently with another kind, as the table of cases further down
// shows.
constexpr int32_t kLandKind = 5;
constexpr int32_t kBuildingKind = 2;
constexpr int32_t kMiningKind = 24;
constexpr int32_t kCitizenKind = 6;

class KDUnitPickerTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    // The manual clock is installed before the picker is made, so the age of kept picks moves with
    // AdvanceMilliseconds and not with the time the test takes to run.
    TMSetClock(&mClock);
    MakeMap(16);
    mSavedLocal = gWorld.mLocalPlayerIndex;
    gWorld.mLocalPlayerIndex = 1;
    mOwner->mStance[2] = 1;  // the local player is hostile toward player 2
    // Straight down on the map's middle from 30 above: about 31 pixels a
    // tile on a 1024 x 768 view.
    mViewport.SetViewRectangle({0, 0, 1024, 768});
    mViewport.SetAspectRatio(1024.0f / 768.0f);
    mViewport.SetRearClippingDistance(100.0f);
    UMMatrix theCamera;
    // Turning the third axis round makes the view look down. The last row is the eye's place: (8,
    // 8) is the middle of the 16 by 16 map, and 30 is the height that later distances are measured
    // from.
    theCamera(2, 2) = -1.0f;
    theCamera(3, 0) = 8.0f;
    theCamera(3, 1) = 8.0f;
    theCamera(3, 2) = 30.0f;
    mViewport.SetCamera(theCamera);
    // The capacity of 16 is what the test of the full picker counts against. The picker must be
    // ready before it answers queries, and BeginFrame gives it the viewport through which pixels
    // become rays.
    mPicker = std::make_unique<KDUnitPicker>(16);
    mPicker->SetReady(true);
    mPicker->BeginFrame(mViewport);
    mSmallBox = MakeTestBoxModel({{{-0.4f, -0.4f, 0}, {0.4f, 0.4f, 1}}});
    // This box reaches height 2 and the small one height 1, so seen from 30 above its top is 28
    // away instead of 29. The tests on nearness use this difference.
    mTallBox = MakeTestBoxModel({{{-0.4f, -0.4f, 0}, {0.4f, 0.4f, 2}}});
    // Two boxes at opposite corners: a box hit in the middle is no mesh hit.
    mBigHollow = MakeTestBoxModel({{{-3, -3, 0}, {-2, -2, 1}}, {{2, 2, 0}, {3, 3, 1}}});
    // The gap from -0.3 to 0.3 leaves the middle empty, as in the big hollow model, but the whole
    // is 1 tile wide instead of 6. The pair separates the effect of size from that of missing the
    // mesh.
    mSmallHollow = MakeTestBoxModel({{{-0.5f, -0.5f, 0}, {-0.3f, -0.3f, 1}}, {{0.3f, 0.3f, 0}, {0.5f, 0.5f, 1}}});
  }
  void TearDown() override {
    // The picker holds references to registered units and kept picks, so it goes before everything
    // it may point to. Then the units let go of descriptors and containers, and after that the
    // descriptors and the models are released.
    mPicker.reset();
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->SetDescriptorOverride(nullptr);
      theUnit->mContainer = nullptr;
    }
    for (RTSUnitDescriptor* theDescriptor : mDescriptors) {
      theDescriptor->mAnimationMedia[0].mModelData->Dereference();
      theDescriptor->mAnimationMedia[0].mModelData = nullptr;
      theDescriptor->Dereference();
    }
    // The pointers start as null and may still be null if SetUp stopped early, hence the check.
    for (GEModel* theModel : {mSmallBox, mTallBox, mBigHollow, mSmallHollow}) {
      if (theModel != nullptr) theModel->Dereference();
    }
    gWorld.mLocalPlayerIndex = mSavedLocal;
    TMSetClock(nullptr);
    KDUnitMapFixture::TearDown();
  }
  /// A unit of the class at the tile, shown by the model.
  KDComplexUnit* Shown(KDUnitClass* inClass, int32_t inX, int32_t inY, GEModel* inModel, KDPlayer* inOwner = nullptr) {
    // The descriptor is set on the unit and not on its class, so two units of one class can show
    // different models. Several tests need that to compare models at equal rating.
    KDComplexUnit* theUnit = MakePlaced(inClass, inX, inY, inOwner);
    auto* theDescriptor = new RTSUnitDescriptor();
    theDescriptor->mAnimationMedia[0].mModelData = new RTSUnitDescriptor::UnitDescModelData();
    theDescriptor->mAnimationMedia[0].mModelData->mModels[0] = inModel;
    mDescriptors.push_back(theDescriptor);
    theUnit->SetDescriptorOverride(theDescriptor);
    return theUnit;
  }
  /// Registers the unit as drawn where it stands.
  void Draw(KDUnit* inUnit, float inDisplayFactor = 1.0f) {
    // The placement is taken from the unit's position at this moment. A state change made after
    // Draw, such as hiding the unit, does not alter what was registered.
    GETransformation thePlacement;
    thePlacement.Set(inUnit->GetPosition(), 0.0f, 0.0f, 0.0f);
    mPicker->AddModel(inUnit, thePlacement, inDisplayFactor, inUnit->GetPosition().z);
  }
  /// The pixel that shows the point above the unit's tile.
  GE2DPoint PixelAt(float inX, float inY, float inZ = 0.5f) const {
    GE2DPoint thePixel;
    // The default height of 0.5 lies halfway up the small box, so the ray through the pixel passes
    // its inside and not just its base. A point the view can't show fails the test here.
    EXPECT_TRUE(mViewport.ConvertWorldToPixel({inX, inY, inZ}, thePixel));
    return thePixel;
  }
  /// The pick at the point, its reference given back.
  KDUnit* Pick(const GE2DPoint& inPoint, bool inFlag, const KDUPSelectCandidate& inStrategy) {
    // PickAt returns the unit with a reference added for the caller. It is given back at once, and
    // the pointer stays usable for comparisons because the fixture keeps its units until TearDown.
    KDUnit* const theUnit = mPicker->PickAt(inPoint, inFlag, inStrategy);
    if (theUnit != nullptr) theUnit->Dereference();
    return theUnit;
  }

  TMManualClock mClock{100000};
  int32_t mSavedLocal = -1;
  GEViewport mViewport;
  std::unique_ptr<KDUnitPicker> mPicker;
  std::vector<RTSUnitDescriptor*> mDescriptors;
  GEModel* mSmallBox = nullptr;
  GEModel* mTallBox = nullptr;
  GEModel* mBigHollow = nullptr;
  GEModel* mSmallHollow = nullptr;
};

// ---- Ratings

struct KDRatingCase {
  // The name becomes part of the test's name, and GoogleTest accepts letters, digits and
  // underscores there, so it must not contain spaces.
  const char* mName;
  int32_t mKind;
  bool mEnemy;
  bool mDead;
  int32_t mResourceType;
  int32_t mResourceAmount;
  bool mFlag26;
  bool mPromote;
  uint32_t mMouseOver, mTarget, mLocal;
};

class KDUnitPickerRatingTest : public KDUnitPickerTest, public ::testing::WithParamInterface<KDRatingCase> {};

TEST_P(KDUnitPickerRatingTest, EachStrategyRatesByItsColumn) {
  const KDRatingCase& theCase = GetParam();
  KDUnitClass* theClass = MakeClass(100, theCase.mKind);
  if (theCase.mFlag26) {
    // Setting bit 26 needs at least 27 bits. The set is made larger only when it is too short, so
    // flags in a set that is long enough are kept.
    if (theClass->mFlags.GetBitCount() <= 26) theClass->mFlags.Reset(64);
    theClass->mFlags.Set(26);
  }
  KDComplexUnit* theUnit = MakePlaced(theClass, 4, 4, theCase.mEnemy ? mEnemy : mOwner);
  // The unit is placed alive and its hit points are cleared afterwards; a rating looks at the
  // state at the time of the call.
  if (theCase.mDead) theUnit->mHitPoints = 0;
  theUnit->mResourceType = theCase.mResourceType;
  theUnit->mResourceAmount = theCase.mResourceAmount;
  EXPECT_EQ(KDUPCPSMouseOver().RateCandidate(*theUnit, theCase.mPromote), theCase.mMouseOver) << "hovering";
  EXPECT_EQ(KDUPCPSTarget().RateCandidate(*theUnit, theCase.mPromote), theCase.mTarget) << "targeting";
  EXPECT_EQ(KDUPCPSLocal().RateCandidate(*theUnit, theCase.mPromote), theCase.mLocal) << "selecting";
}

// An enemy raises the targeting rating, from 5 to 8 for a land unit and from 1 to 7 for a
// building. Flag 26 makes a land unit rate like a building. Promotion to 6, 6 and 8 takes a
// resource amount above 0: the same object with amount 0 stays at 2, 2 and 3. The living citizen
// keeps a living unit's 5, 5 and 7 in spite of its resource.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDUnitPickerRatingTest,
    ::testing::Values(
        //              name                kind            enemy  dead   type amt  f26    promo  over tgt local
        KDRatingCase{"OwnUnit", kLandKind, false, false, 0, 0, false, false, 5, 5, 7},
        KDRatingCase{"EnemyUnit", kLandKind, true, false, 0, 0, false, false, 5, 8, 6},
        KDRatingCase{"OwnBuilding", kBuildingKind, false, false, 0, 0, false, false, 1, 1, 2},
        KDRatingCase{"EnemyBuilding", kBuildingKind, true, false, 0, 0, false, false, 1, 7, 1},
        KDRatingCase{"OwnMine", kMiningKind, false, false, 0, 0, false, false, 4, 4, 5},
        KDRatingCase{"EnemyMine", kMiningKind, true, false, 0, 0, false, false, 4, 7, 5},
        KDRatingCase{"Flag26BeforeTheUnitRow", kLandKind, false, false, 0, 0, true, false, 1, 1, 2},
        KDRatingCase{"EnemyFlag26", kLandKind, true, false, 0, 0, true, false, 1, 7, 1},
        KDRatingCase{"DeadWithResource3", kLandKind, false, true, 3, 0, false, false, 2, 2, 3},
        KDRatingCase{"DeadWithResource5", kLandKind, false, true, 5, 0, false, false, 3, 3, 4},
        KDRatingCase{"DeadWithNothing", kLandKind, false, true, 0, 0, false, false, 0, 0, 0},
        KDRatingCase{"PromotedGatherable", kLandKind, false, true, 3, 10, false, true, 6, 6, 8},
        KDRatingCase{"PromotionNeedsAnAmount", kLandKind, false, true, 3, 0, false, true, 2, 2, 3},
        KDRatingCase{"CitizensAreNotPromoted", kCitizenKind, false, false, 4, 10, false, true, 5, 5, 7}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDUPSelectCandidate, TheFinalRatingIsTheOneAMeshHitMustConfirm) {
  // The range 0 to 8 covers the ratings in the table above. The marked value is the one a dead
  // object with resource type 3 gets: 2 for hovering and targeting, 3 for selecting.
  for (uint32_t r = 0; r <= 8; ++r) {
    EXPECT_EQ(KDUPCPSMouseOver().IsFinalRating(r), r == 2) << r;
    EXPECT_EQ(KDUPCPSTarget().IsFinalRating(r), r == 2) << r;
    EXPECT_EQ(KDUPCPSLocal().IsFinalRating(r), r == 3) << r;
  }
}

// ---- The ray pick

TEST_F(KDUnitPickerTest, ALivingUnitWinsTheHoverAndAGatherableObjectWinsWhenPromoted) {
  KDComplexUnit* theUnit = Shown(MakeClass(100, kLandKind), 5, 5, mSmallBox);
  // The tree is taller, so its top is nearer the eye, and it is also registered first. Order and
  // nearness both speak for it, so a win of the living unit can come from the rating alone.
  KDComplexUnit* theTree = Shown(MakeClass(101, kLandKind), 5, 5, mTallBox);
  theTree->mHitPoints = 0;
  theTree->mResourceType = 3;
  theTree->mResourceAmount = 50;
  Draw(theTree);
  Draw(theUnit);
  const GE2DPoint thePoint = PixelAt(5, 5);
  EXPECT_EQ(Pick(thePoint, false, KDUPCPSMouseOver()), theUnit) << "5 beats 2";
  EXPECT_EQ(Pick(thePoint, true, KDUPCPSMouseOver()), theTree) << "the promotion's 6 beats 5";
}

TEST_F(KDUnitPickerTest, ABigModelHitOnlyByItsBoxIsRejectedASmallOneKept) {
  // An own building rates 2 for selecting, and the rating that needs a mesh hit is 3 there. The
  // rejection in the middle therefore comes from the model's size and not from its rating.
  KDComplexUnit* theBig = Shown(MakeClass(100, kBuildingKind), 5, 5, mBigHollow);
  KDComplexUnit* theSmall = Shown(MakeClass(101, kLandKind), 10, 10, mSmallHollow);
  Draw(theBig);
  Draw(theSmall);
  EXPECT_EQ(Pick(PixelAt(5, 5), false, KDUPCPSLocal()), nullptr) << "a big box is mostly empty space";
  EXPECT_EQ(Pick(PixelAt(10, 10), false, KDUPCPSLocal()), theSmall);
  // The offset of 2.5 from the tile lies within the corner box that runs from 2 to 3, and height 1
  // is its top, so this ray does meet the mesh.
  EXPECT_EQ(Pick(PixelAt(7.5f, 7.5f, 1.0f), false, KDUPCPSLocal()), theBig) << "its mesh is hit";
}

TEST_F(KDUnitPickerTest, ARatingThatNeedsAMeshHitIsNotTakenFromTheBoxAlone) {
  // Rated 2 for hovering: only a mesh hit confirms it, however small.
  KDComplexUnit* theObject = Shown(MakeClass(100, kLandKind), 10, 10, mSmallHollow);
  theObject->mHitPoints = 0;
  theObject->mResourceType = 3;
  Draw(theObject);
  EXPECT_EQ(Pick(PixelAt(10, 10), false, KDUPCPSMouseOver()), nullptr);
  // An offset of 0.4 falls inside the corner box from 0.3 to 0.5, so the mesh confirms the rating
  // that the box alone could not.
  EXPECT_EQ(Pick(PixelAt(10.4f, 10.4f, 1.0f), false, KDUPCPSMouseOver()), theObject);
}

TEST_F(KDUnitPickerTest, OfTwoEqualCandidatesTheFirstRegisteredStays) {
  KDUnitClass* theClass = MakeClass(100, kLandKind);
  // Class, tile and model are the same for both units, so rating and distance tie and the order of
  // registration is left to decide.
  KDComplexUnit* theFirst = Shown(theClass, 6, 6, mSmallBox);
  KDComplexUnit* theSecond = Shown(theClass, 6, 6, mSmallBox);
  Draw(theFirst);
  Draw(theSecond);
  EXPECT_EQ(Pick(PixelAt(6, 6), false, KDUPCPSLocal()), theFirst);
  // Starting a frame empties the list of models, so the units can be registered again in the
  // opposite order. Without it the first unit would still stand at the front.
  mPicker->BeginFrame(mViewport);
  Draw(theSecond);
  Draw(theFirst);
  EXPECT_EQ(Pick(PixelAt(6, 6), false, KDUPCPSLocal()), theSecond);
}

TEST_F(KDUnitPickerTest, ANearerMeshHitOfEqualRatingWins) {
  KDUnitClass* theClass = MakeClass(100, kLandKind);
  KDComplexUnit* theLow = Shown(theClass, 6, 6, mSmallBox);
  KDComplexUnit* theHigh = Shown(theClass, 6, 6, mTallBox);
  // The lower unit is registered first, so a plain tie would go to it. The taller one wins because
  // its hit is 28 from the eye against 29.
  Draw(theLow);
  Draw(theHigh);
  EXPECT_EQ(Pick(PixelAt(6, 6), false, KDUPCPSLocal()), theHigh) << "its top is nearer the eye";
}

TEST_F(KDUnitPickerTest, APassengerYieldsItsTransport) {
  KDComplexUnit* theTransport = Shown(MakeClass(100, kLandKind), 3, 3, mSmallBox);
  KDComplexUnit* thePassenger = Shown(MakeClass(101, kLandKind), 8, 8, mSmallBox);
  // The transport itself is not drawn and stands five tiles away, so it can be the answer only by
  // way of the passenger the ray meets.
  thePassenger->mContainer = theTransport;
  Draw(thePassenger);
  EXPECT_EQ(Pick(PixelAt(8, 8), false, KDUPCPSLocal()), theTransport);
}

TEST_F(KDUnitPickerTest, AUnitFadedBelowThirtyFivePercentIsNotRegistered) {
  KDUnitClass* theClass = MakeClass(100, kLandKind);
  KDComplexUnit* theFaded = Shown(theClass, 4, 4, mSmallBox);
  KDComplexUnit* theShown = Shown(theClass, 9, 9, mSmallBox);
  Draw(theFaded, 0.34f);
  // The limit belongs to the shown side: 0.35 is registered and 0.34 is not. The check is made in
  // AddModel, as the model count shows before a pick is made.
  Draw(theShown, 0.35f);
  EXPECT_EQ(mPicker->GetModelCount(), 1u);
  EXPECT_EQ(Pick(PixelAt(4, 4), false, KDUPCPSLocal()), nullptr);
  EXPECT_EQ(Pick(PixelAt(9, 9), false, KDUPCPSLocal()), theShown);
}

TEST_F(KDUnitPickerTest, AFullPickerTakesNoMoreAndKindZeroIsNeverTaken) {
  KDComplexUnit* theScenery = Shown(MakeClass(99, 0), 2, 2, mSmallBox);
  Draw(theScenery);
  EXPECT_EQ(mPicker->GetModelCount(), 0u) << "outside the editor";
  KDUnitClass* theClass = MakeClass(100, kLandKind);
  // Seventeen units are offered to a picker for 16. The remainder by 14 keeps x between 1 and 14,
  // inside the map, so units 15 to 17 share tiles with the first three.
  for (int i = 0; i < 17; ++i) Draw(Shown(theClass, 1 + i % 14, 12, mSmallBox));
  EXPECT_EQ(mPicker->GetModelCount(), 16u);
}

TEST_F(KDUnitPickerTest, AUnitWithoutALoadedModelIsPickedByAStandInOfItsFootprint) {
  KDUnitClass* theClass = MakeClass(100, kBuildingKind);
  theClass->mFootprintSize = 2;
  KDComplexUnit* theUnit = MakePlaced(theClass, 8, 8);
  Draw(theUnit);
  // Two tiles wide and high around the building's centre.
  const GE3DPoint theAt = theUnit->GetPosition();
  EXPECT_EQ(Pick(PixelAt(theAt.x + 0.9f, theAt.y + 0.9f), false, KDUPCPSLocal()), theUnit);
  EXPECT_EQ(Pick(PixelAt(theAt.x - 0.9f, theAt.y), false, KDUPCPSLocal()), theUnit);
  EXPECT_EQ(Pick(PixelAt(theAt.x + 1.2f, theAt.y), false, KDUPCPSLocal()), nullptr);
  EXPECT_EQ(Pick(PixelAt(theAt.x, theAt.y - 1.2f), false, KDUPCPSLocal()), nullptr);
}

TEST_F(KDUnitPickerTest, HiddenAndOffMapUnitsAreNotPicked) {
  KDUnitClass* theClass = MakeClass(100, kLandKind);
  KDComplexUnit* theHidden = Shown(theClass, 4, 4, mSmallBox);
  KDComplexUnit* theOff = Shown(theClass, 9, 9, mSmallBox);
  Draw(theHidden);
  Draw(theOff);
  // Hiding and moving off the map happen after both units were registered, so the pick itself has
  // to look at the unit's present state.
  theHidden->SetHiddenFlag(true);
  theOff->mTileX = kRTSOffMap;
  EXPECT_EQ(Pick(PixelAt(4, 4), false, KDUPCPSLocal()), nullptr);
  EXPECT_EQ(Pick(PixelAt(9, 9), false, KDUPCPSLocal()), nullptr);
  // The tile is put back so that the teardown finds the unit where it was placed.
  theOff->mTileX = 9;
}

TEST_F(KDUnitPickerTest, WhileNotReadyEveryQueryAnswersNothing) {
  KDComplexUnit* theUnit = Shown(MakeClass(100, kLandKind), 8, 8, mSmallBox);
  Draw(theUnit);
  mPicker->SetReady(false);
  EXPECT_EQ(Pick(PixelAt(8, 8), false, KDUPCPSLocal()), nullptr);
  EXPECT_EQ(mPicker->GetPickedUnit(PixelAt(8, 8), false, kkdUPCPSLocal, true), nullptr);
  std::vector<uint32_t> theIDs{7};
  mPicker->PickUnitsInRectangle({0, 0, 1024, 768}, 0, theIDs, false);
  EXPECT_EQ(theIDs, std::vector<uint32_t>{7}) << "the list is left as it was";
  std::vector<KDUnit*> theUnits{theUnit};
  // The two rectangle queries differ when the picker is not ready: the list of ids above keeps its
  // 7, while this list of units is emptied.
  mPicker->PickUnitsOfClassInRectangle({0, 0, 1024, 768}, {512, 384}, nullptr, 0, theUnits, false);
  EXPECT_TRUE(theUnits.empty());
  mPicker->SetReady(true);
  EXPECT_EQ(Pick(PixelAt(8, 8), false, KDUPCPSLocal()), theUnit);
}

TEST_F(KDUnitPickerTest, BeforeAnyUnitLayerStartedTheGroundUnderThePointAnswers) {
  KDUnitPicker theFresh(4);
  KDComplexUnit* theUnit = MakePlaced(MakeClass(100, kLandKind), 5, 5);
  GEViewport& theGameView = KDRenderObject::GetGameViewport();
  const GEViewport theSaved = theGameView;
  // This picker has had no BeginFrame and so has no view of its own. The ground lookup goes
  // through the shared game viewport, which is replaced for the test and restored at the end so
  // that later tests do not see it.
  theGameView = mViewport;
  const auto Picked = [&](const GE2DPoint& inPoint) {
    KDUnit* const thePicked = theFresh.GetPickedUnit(inPoint, false, kkdUPCPSLocal, true);
    if (thePicked != nullptr) thePicked->Dereference();
    return thePicked;
  };
  const GE3DPoint theAt = theUnit->GetPosition();
  EXPECT_EQ(Picked(PixelAt(theAt.x + 0.3f, theAt.y - 0.2f, 0.0f)), theUnit);
  EXPECT_EQ(Picked(PixelAt(theAt.x + 3.0f, theAt.y, 0.0f)), nullptr) << "more than a tile away";
  // Once a unit layer has run, only drawn models answer.
  theFresh.SetReady(true);
  // Ready is switched on and off again. The picker remembers that it was once ready, so the ground
  // no longer answers although it is as little ready as at the start.
  theFresh.SetReady(false);
  EXPECT_EQ(Picked(PixelAt(theAt.x + 0.3f, theAt.y - 0.2f, 0.0f)), nullptr);
  theGameView = theSaved;
}

TEST_F(KDUnitPickerTest, PicksAreKeptFor200MillisecondsUnlessForced) {
  KDUnitClass* theClass = MakeClass(100, kLandKind);
  KDComplexUnit* theLeft = Shown(theClass, 4, 8, mSmallBox);
  KDComplexUnit* theRight = Shown(theClass, 12, 8, mSmallBox);
  Draw(theLeft);
  Draw(theRight);
  const auto Picked = [&](float inX, bool inForce) {
    KDUnit* const theUnit = mPicker->GetPickedUnit(PixelAt(inX, 8), false, kkdUPCPSLocal, inForce);
    if (theUnit != nullptr) theUnit->Dereference();
    return theUnit;
  };
  EXPECT_EQ(Picked(4, false), theLeft) << "the first query picks";
  mClock.AdvanceMilliseconds(200);
  // The query points at the right unit but gets the left one, which shows that an unforced call
  // ignores its point while the picks are kept. An age of exactly 200 still counts as kept; the
  // 201 below is too old.
  EXPECT_EQ(Picked(12, false), theLeft) << "still kept";
  EXPECT_EQ(Picked(12, true), theRight) << "forced";
  mClock.AdvanceMilliseconds(201);
  EXPECT_EQ(Picked(4, false), theLeft) << "kept picks expired";
  // No time has passed since the last pick, so without this release the next query would still
  // answer with the left unit.
  mPicker->ReleasePicks();
  EXPECT_EQ(Picked(12, false), theRight) << "released picks are picked again";
}

TEST_F(KDUnitPickerTest, TheSecondPickIsThePromotedOne) {
  KDComplexUnit* theUnit = Shown(MakeClass(100, kLandKind), 5, 5, mSmallBox);
  KDComplexUnit* theTree = Shown(MakeClass(101, kLandKind), 5, 5, mTallBox);
  theTree->mHitPoints = 0;
  theTree->mResourceType = 3;
  theTree->mResourceAmount = 50;
  Draw(theTree);
  Draw(theUnit);
  // This forced call makes both picks, the plain and the promoted one. The next call does not
  // force and reads the second from what was kept, with the clock standing still between them.
  KDUnit* const theFirst = mPicker->GetPickedUnit(PixelAt(5, 5), false, kkdUPCPSMouseOver, true);
  KDUnit* const theSecond = mPicker->GetPickedUnit(PixelAt(5, 5), true, kkdUPCPSMouseOver, false);
  EXPECT_EQ(theFirst, theUnit);
  EXPECT_EQ(theSecond, theTree);
  if (theFirst != nullptr) theFirst->Dereference();
  if (theSecond != nullptr) theSecond->Dereference();
}

TEST_F(KDUnitPickerTest, RegisteredUnitsAndPicksHoldAReference) {
  KDComplexUnit* theUnit = Shown(MakeClass(100, kLandKind), 8, 8, mSmallBox);
  const int32_t theBefore = theUnit->GetReferenceCount();
  Draw(theUnit);
  EXPECT_EQ(theUnit->GetReferenceCount(), theBefore + 1);
  KDUnit* const thePicked = mPicker->GetPickedUnit(PixelAt(8, 8), false, kkdUPCPSLocal, true);
  ASSERT_EQ(thePicked, theUnit);
  thePicked->Dereference();
  // The model holds one reference, and the plain and the promoted pick hold one each even though
  // they are the same unit: 1 + 2 = 3. The caller's own reference was given back just above.
  EXPECT_EQ(theUnit->GetReferenceCount(), theBefore + 3) << "the model and both kept picks";
  mPicker->ReleasePicks();
  mPicker->ClearModels();
  EXPECT_EQ(theUnit->GetReferenceCount(), theBefore);
}

// ---- Rectangles

struct KDClassFilterCase {
  // A filter of 0 lets every class through. The expected classes must be written in rising order,
  // because the test sorts what it finds before comparing.
  int32_t mFilter;
  std::vector<int32_t> mExpected;
};

class KDUnitPickerClassFilterTest : public KDUnitPickerTest, public ::testing::WithParamInterface<KDClassFilterCase> {};

TEST_P(KDUnitPickerClassFilterTest, Classes32And480MatchEachOther) {
  const std::vector<int32_t> theClasses{32, 480, 77};
  std::vector<KDComplexUnit*> theUnits;
  for (size_t i = 0; i < theClasses.size(); ++i) {
    theUnits.push_back(Shown(MakeClass(theClasses[i], kLandKind), 6 + static_cast<int32_t>(i), 8, mSmallBox));
    Draw(theUnits.back());
  }
  std::vector<uint32_t> theIDs;
  mPicker->PickUnitsInRectangle({0, 0, 1024, 768}, GetParam().mFilter, theIDs, false);
  std::vector<int32_t> theFound;
  // The query gives unit ids, so they are traced back to classes through the units made above. The
  // order of the answer is not part of the test.
  for (uint32_t theID : theIDs) {
    for (KDComplexUnit* theUnit : theUnits) {
      if (theUnit->mUnitID == theID) theFound.push_back(theUnit->mUnitClass->mClassID);
    }
  }
  std::sort(theFound.begin(), theFound.end());
  EXPECT_EQ(theFound, GetParam().mExpected);
}

INSTANTIATE_TEST_SUITE_P(Filters, KDUnitPickerClassFilterTest,
                         ::testing::Values(KDClassFilterCase{0, {32, 77, 480}}, KDClassFilterCase{32, {32, 480}},
                                           KDClassFilterCase{480, {32, 480}}, KDClassFilterCase{77, {77}},
                                           KDClassFilterCase{5, {}}));

TEST_F(KDUnitPickerTest, TheRectangleTakesModelsReachingIntoIt) {
  KDUnitClass* theClass = MakeClass(100, kLandKind);
  KDComplexUnit* theInside = Shown(theClass, 8, 8, mSmallBox);
  KDComplexUnit* theOutside = Shown(theClass, 13, 8, mSmallBox);
  // Centred outside the rectangle, its corner box reaches in.
  KDComplexUnit* theReaching = Shown(theClass, 12, 12, mBigHollow);
  Draw(theInside);
  Draw(theOutside);
  Draw(theReaching);
  const GE2DPoint theFrom = PixelAt(6.5f, 6.5f, 0.0f), theTo = PixelAt(9.5f, 9.5f, 0.0f);
  const GERectangle theRectangle{static_cast<int32_t>(theFrom.x), static_cast<int32_t>(theFrom.y),
                                 static_cast<int32_t>(theTo.x), static_cast<int32_t>(theTo.y)};
  std::vector<uint32_t> theIDs;
  mPicker->PickUnitsInRectangle(theRectangle, 0, theIDs, false);
  std::sort(theIDs.begin(), theIDs.end());
  std::vector<uint32_t> theExpected{theInside->mUnitID, theReaching->mUnitID};
  std::sort(theExpected.begin(), theExpected.end());
  EXPECT_EQ(theIDs, theExpected);
}

TEST_F(KDUnitPickerTest, BeforeAnyUnitLayerStartedTheOwnersUnitsShownInTheRectangleAnswer) {
  KDUnitPicker theFresh(4);
  KDUnitClass* const theUnitClass = MakeClass(100, kLandKind);
  KDUnitClass* const theBuildingClass = MakeClass(101, kBuildingKind);
  // The units cover the ways to be left out: outside the box, owned by another player, a building,
  // and fallen. Only this one passes when the owner is given without a class.
  KDComplexUnit* const theInside = MakePlaced(theUnitClass, 5, 5);
  KDComplexUnit* const theOutside = MakePlaced(theUnitClass, 12, 12);
  KDComplexUnit* const theEnemy = MakePlaced(theUnitClass, 6, 5, mEnemy);
  KDComplexUnit* const theBuilding = MakePlaced(theBuildingClass, 4, 6);
  KDComplexUnit* const theFallen = MakePlaced(theUnitClass, 5, 6);
  theFallen->mHitPoints = 0;
  GEViewport& theGameView = KDRenderObject::GetGameViewport();
  const GEViewport theSaved = theGameView;
  theGameView = mViewport;
  const GE2DPoint theFrom = PixelAt(3.5f, 3.5f, 0.0f), theTo = PixelAt(7.5f, 7.5f, 0.0f);
  // The corners are sorted by smaller and larger pixel, so the box comes out right whichever way
  // the map's axes run on the screen.
  const GERectangle theBox{static_cast<int32_t>(std::min(theFrom.x, theTo.x)), static_cast<int32_t>(std::min(theFrom.y, theTo.y)),
                           static_cast<int32_t>(std::max(theFrom.x, theTo.x)), static_cast<int32_t>(std::max(theFrom.y, theTo.y))};
  std::vector<KDUnit*> theFound;
  // The owner's living units first; its building only with its class.
  theFresh.PickUnitsOfClassInRectangle(theBox, theFrom, mOwner, 0, theFound, false);
  EXPECT_EQ(theFound, std::vector<KDUnit*>{theInside});
  theFresh.PickUnitsOfClassInRectangle(theBox, theFrom, mOwner, 101, theFound, false);
  EXPECT_EQ(theFound, std::vector<KDUnit*>{theBuilding});
  // Without an owner the enemy's unit joins the first one, but the building and the fallen unit
  // still stay out. The list also held the building from the query before, so old contents must be
  // replaced.
  theFresh.PickUnitsOfClassInRectangle(theBox, theFrom, nullptr, 0, theFound, false);
  std::sort(theFound.begin(), theFound.end());
  std::vector<KDUnit*> theBoth{theInside, theEnemy};
  std::sort(theBoth.begin(), theBoth.end());
  EXPECT_EQ(theFound, theBoth);
  // Once a unit layer has run, only drawn models answer.
  theFresh.SetReady(true);
  theFresh.PickUnitsOfClassInRectangle(theBox, theFrom, mOwner, 0, theFound, false);
  EXPECT_TRUE(theFound.empty());
  (void)theOutside;
  theGameView = theSaved;
}

TEST_F(KDUnitPickerTest, WithoutAClassUnitsComeBeforeBuildings) {
  KDUnitClass* theUnitClass = MakeClass(100, kLandKind);
  KDUnitClass* theBuildingClass = MakeClass(101, kBuildingKind);
  std::vector<KDUnit*> theExpected;
  // The units stand at x 4, 7 and 10, all in view together with the building. The building is
  // missing from the answer because units were found, not because the rectangle misses it.
  for (int i = 0; i < 3; ++i) theExpected.push_back(Shown(theUnitClass, 4 + 3 * i, 6, mSmallBox));
  KDComplexUnit* theBuilding = Shown(theBuildingClass, 8, 10, mSmallBox);
  for (KDUnit* theUnit : theExpected) Draw(theUnit);
  Draw(theBuilding);
  std::vector<KDUnit*> theFound;
  mPicker->PickUnitsOfClassInRectangle({0, 0, 1024, 768}, {512, 384}, nullptr, 0, theFound, false);
  std::sort(theFound.begin(), theFound.end());
  std::sort(theExpected.begin(), theExpected.end());
  EXPECT_EQ(theFound, theExpected);

  // With the building's class: its buildings only; with an owner filter
  // for the enemy: none.
  mPicker->PickUnitsOfClassInRectangle({0, 0, 1024, 768}, {512, 384}, nullptr, 101, theFound, false);
  EXPECT_EQ(theFound, std::vector<KDUnit*>{theBuilding});
  mPicker->PickUnitsOfClassInRectangle({0, 0, 1024, 768}, {512, 384}, mEnemy, 0, theFound, false);
  EXPECT_TRUE(theFound.empty());
}

TEST_F(KDUnitPickerTest, BuildingsAloneGiveTheClassOfTheOneNearestThePoint) {
  KDUnitClass* theBarracks = MakeClass(101, kBuildingKind);
  KDUnitClass* theHouse = MakeClass(102, kBuildingKind);
  KDComplexUnit* theNearBarracks = Shown(theBarracks, 4, 4, mSmallBox);
  KDComplexUnit* theFarBarracks = Shown(theBarracks, 12, 12, mSmallBox);
  KDComplexUnit* theHouseUnit = Shown(theHouse, 5, 11, mSmallBox);
  Draw(theNearBarracks);
  Draw(theFarBarracks);
  Draw(theHouseUnit);
  std::vector<KDUnit*> theFound;
  // The point is 1 tile from the near barracks and about 6 from the house, so the barracks' class
  // is chosen. That brings in the far barracks at (12, 12) too: nearness picks the class, and the
  // rectangle then gives its buildings.
  mPicker->PickUnitsOfClassInRectangle({0, 0, 1024, 768}, PixelAt(4, 5), nullptr, 0, theFound, false);
  std::sort(theFound.begin(), theFound.end());
  std::vector<KDUnit*> theExpected{theNearBarracks, theFarBarracks};
  std::sort(theExpected.begin(), theExpected.end());
  EXPECT_EQ(theFound, theExpected);
  // From (5, 10) the house is 1 tile away and the barracks are farther, so the class changes and
  // the answer holds the house alone.
  mPicker->PickUnitsOfClassInRectangle({0, 0, 1024, 768}, PixelAt(5, 10), nullptr, 0, theFound, false);
  EXPECT_EQ(theFound, std::vector<KDUnit*>{theHouseUnit});
}

}  // namespace

// The right-click rules, the left-click select and the lasso messages: a
// selection and a target under the mouse give one message with its fields.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/graphics/KDDNewGfxEffects.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDTileEffectCounts.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "tests/kadrel/communications/KDOrderMessagesFixture.h"
#include "tests/kadrel/units/KDTargetSearchFixture.h"
#include "tests/kadrel/graphics/KDWorldEffectsFixture.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"

namespace {
/// Answers the units the test puts under the mouse, by strategy.
class KDFixedPicker : public KDUnitPicker {
 public:
  // The strategy alone decides the answer; the point and both flags are ignored. Any strategy
  // other than kkdUPCPSTarget gives mLocal. The unit leaves with one added reference for the
  // caller, while the picker's own two pointers count for nothing.
  KDUnit* GetPickedUnit(const GE2DPoint&, bool, int32_t inStrategy, bool) override {
    KDUnit* theUnit = inStrategy == kkdUPCPSTarget ? mTarget : mLocal;
    if (theUnit != nullptr) theUnit->Reference();
    return theUnit;
  }
  // Set by KDPrepareTest::Target for the right-click cases; null means that nothing is under the
  // mouse.
  KDUnit* mTarget = nullptr;
  // Set by the left-click test, which leaves mTarget null.
  KDUnit* mLocal = nullptr;
};
}  // namespace

// Puts a click action between a fixed picker and a recording link: tests choose a selection and a
// picked unit, let mClick prepare a message, and read it through Held before sending or in mSent
// afterwards. The world's local player, the picker and the link's callback are shared globals, so
// SetUp replaces them and TearDown puts them back or clears them.
class KDAMouseClickTest : public KDOrderMessagesFixture {
 protected:
  // The base fixture runs first because mOwner and mLand, used below, come from it. Each replaced
  // global is saved before it is overwritten.
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    mSavedLocal = gWorld.mLocalPlayerIndex;
    // The owner is player 1 and the enemy player 2, which matches the mStance indices that the
    // tests set.
    gWorld.mLocalPlayerIndex = 1;
    mSavedPicker = gUnitPicker;
    gUnitPicker = &mPicker;
    // Messages are kept here instead of travelling on. The callback captures this fixture, so it
    // must be cleared before the fixture goes away.
    KDGetCommunicationsLink().mSendToAll = [this](KDMessage* inMessage) { mSent.push_back(inMessage); };
    mBuilding = MakeClass(31, 2);
    mSoldier = mLand;
    mCitizen = MakeClass(32, 1);
    // The repair, gather, farm and drop-off cases select this class, which has the land domain and
    // ability 1.
    mCitizen->mMovementDomain = kkdmdLand;
    mCitizen->mAbilities.Set(1);
    // No fog unless a test sets vision up.
    mSavedVision = mOwner->mHasVision;
    mOwner->mHasVision = 0;
  }
  // Gives up the reference held on each recorded message, clears the callback that points into
  // this fixture, and restores the globals before the base fixture tears down the world. Movie
  // mode is reset here because one marker test switches it on.
  void TearDown() override {
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    mSent.clear();
    KDGetCommunicationsLink().mSendToAll = nullptr;
    gUnitPicker = mSavedPicker;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    gPreferences.GetData().mMovieMode = 0;
    mOwner->mHasVision = mSavedVision;
    KDOrderMessagesFixture::TearDown();
  }
  /// Performs the action and gives the one message it sent (null: none).
  KDMessage* Sent(KDAction& ioAction) {
    // The size is compared with exactly one more, so two messages from a single Perform also give
    // null and fail a caller that expects the held one.
    const size_t theBefore = mSent.size();
    ioAction.Perform();
    return mSent.size() == theBefore + 1 ? mSent.back() : nullptr;
  }
  /// Two of the player's soldiers (or units of inClass) selected.
  void SelectTwo(KDUnitClass* inClass) { Select({Placed(inClass, 4, 4), Placed(inClass, 5, 4)}); }
  // The message that Prepare or Select has built and Perform has not yet sent; null when the click
  // gave no order or the order has gone out.
  KDMessage* Held() const { return mClick.GetMessage(); }

  KDAMouseClick mClick;

  KDFixedPicker mPicker;
  KDUnitPicker* mSavedPicker = nullptr;
  uint8_t mSavedVision = 0;
  int32_t mSavedLocal = -1;
  // Holds one reference to each message, released in TearDown, so a test may still read a message
  // after Perform has let go of it.
  std::vector<KDMessage*> mSent;
  KDUnitClass* mBuilding = nullptr;
  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mCitizen = nullptr;
};

// KDPrepareCase names the fixture in its mArrange signature, while the fixture takes KDPrepareCase
// as its parameter type; this declaration breaks the circle.
class KDPrepareTest;

namespace {
// The click falls inside tile (10, 12), where Target places its unit, but off the unit's own
// position. A path to (10.25, 12.5) therefore follows the click and a path to (10, 12) follows the
// unit.
constexpr float kClickX = 10.25f;
constexpr float kClickY = 12.5f;
// The id that load and rally messages carry where no unit is named.
constexpr uint32_t kNoUnit = 0xFFFFFFFFu;

// One row of the right-click table: mArrange builds the scene, Prepare gets mModifiers and mHit,
// and the message held afterwards must have type mType and pass mCheck.
struct KDPrepareCase {
  const char* mName;
  /// Selects, puts a target under the mouse; gives the target's id (or 0).
  std::function<uint32_t(KDPrepareTest&)> mArrange;
  // Bit 0 asks for queueing and bit 1 for force. The ground row with 3 expects a queued path with
  // mForcedMove off, whereas 0 expects it on. The boarder's attack row passes 1 and still expects
  // an order that is not queued.
  uint32_t mModifiers;
  // Whether the click met the map; the row with false expects no message although soldiers are
  // selected.
  bool mHit;
  uint8_t mType;  ///< 0: no message held
  /// Checks the held message's fields against the target id.
  std::function<void(const KDMessage&, uint32_t)> mCheck;
};
}  // namespace

// Supplies the scenes for the right-click table. The helpers are public because the lambdas in the
// table are not members and could not otherwise reach them. A scene usually selects two units and
// then places a target, whose id it returns for the later check.
class KDPrepareTest : public KDAMouseClickTest, public ::testing::WithParamInterface<KDPrepareCase> {
 public:
  // Puts the unit on the clicked tile and hands it to the picker. A negative inHitPoints keeps
  // what Placed gave it, so 0 can be passed to make a dead unit.
  KDComplexUnit* Target(KDUnitClass* inClass, KDPlayer* inOwner, int32_t inHitPoints = -1) {
    KDComplexUnit* theUnit = Placed(inClass, 10, 12, inOwner);
    if (inHitPoints >= 0) theUnit->mHitPoints = inHitPoints;
    mPicker.mTarget = theUnit;
    return theUnit;
  }
  // Classes made here differ by id, kind and domain, which lets a row show that a rule hangs on
  // the class id alone.
  KDUnitClass* ClassOf(int32_t inClassID, int32_t inKind, uint8_t inDomain = kkdmdLand) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    theClass->mMovementDomain = inDomain;
    return theClass;
  }
  KDUnitClass* Transport() {
    KDUnitClass* theClass = ClassOf(40, 16);
    theClass->mIsTransport = 1;
    return theClass;
  }
  /// The player's undamaged farmhouse under the mouse with inFarms of the
  /// player's farms beside it: the one farm's id, or the farmhouse's.
  uint32_t FarmhouseWith(int32_t inFarms) {
    // Flag 53 marks the farmhouse class and flag 55 the farm class.
    KDUnitClass* theHouse = ClassOf(42, 2);
    theHouse->mFlags.Set(53);
    KDUnitClass* theFarm = ClassOf(43, 2);
    theFarm->mFlags.Set(55);
    const uint32_t theHouseID = Target(theHouse, mOwner)->mUnitID;
    uint32_t theFarmID = 0;
    // The farms stand at (11, 11), then (11, 13). With one farm its id is returned, as the farmers
    // are expected to go straight there; with two the farmhouse itself stays the target.
    for (int32_t i = 0; i < inFarms; ++i) theFarmID = Placed(theFarm, 11, 11 + 2 * i)->mUnitID;
    return inFarms == 1 ? theFarmID : theHouseID;
  }
  /// The player's drop-off site (flag 39) under the mouse, a farm too with
  /// inFarm (flag 55).
  uint32_t DropOffSite(bool inFarm) {
    KDUnitClass* theSite = ClassOf(44, 5);
    theSite->mFlags.Set(39);
    if (inFarm) theSite->mFlags.Set(55);
    return Target(theSite, mOwner)->mUnitID;
  }
  // These accessors exist for the table's lambdas, since the members they return are protected in
  // the base fixtures.
  KDPlayer* Owner() { return mOwner; }
  KDPlayer* Enemy() { return mEnemy; }
  KDUnitClass* Soldier() { return mSoldier; }
  KDUnitClass* Citizen() { return mCitizen; }
  KDUnitClass* Building() {
    // The domain is set here so that the own-building rows have a land building to set against
    // land soldiers and water boats.
    mBuilding->mMovementDomain = kkdmdLand;
    return mBuilding;
  }
  void SelectTwoOf(KDUnitClass* inClass) { SelectTwo(inClass); }
  /// Fog on, the target's tile explored but out of sight; with inImage the
  /// player keeps the target's image there.
  uint32_t InFog(KDComplexUnit* inTarget, bool inImage) {
    // Without vision there is no fog at all, and the target would count as seen.
    mOwner->mHasVision = 1;
    KDTile* const theTile = static_cast<KDMap*>(gWorld.mMap)->GetKDTile(inTarget->mTileX, inTarget->mTileY);
    // The value 1 stands for explored but out of sight, and goes on the tile the target occupies.
    theTile->SetPlayerValue(1, mOwner->GetNumber());
    if (inImage) {
      KDDoppelganger* const theImage = gDoppelgangerManager.CreateImage(true);
      // The image takes its state from the unit before it is filed on the tile. TearDown removes
      // the owner's images again, since the manager is global.
      theImage->InitFromUnit(inTarget, mOwner, theTile);
      gDoppelgangerManager.AddImageToTiles(theImage, inTarget->mTileX, inTarget->mTileY, false);
    }
    return inTarget->mUnitID;
  }
  // Undoes what the scenes put into global tables before the base fixture runs its own teardown.
  // Tables are released only when a scene loaded them.
  void TearDown() override {
    gDoppelgangerManager.RemovePlayerImages(mOwner);
    for (const auto& [theID, theClass] : mRegistered) gUnitClasses[static_cast<size_t>(theID)] = theClass;
    if (mTablesLoaded) KDReleaseDatabaseTables();
    KDAMouseClickTest::TearDown();
  }
  /// A foot soldier class (a land fighter, kind 5) of the player's.
  KDUnitClass* Footman() {
    // Made once and kept, because the scenes call this several times and need the flags and set
    // bits they put on the class to be on the same class that Target places.
    if (mFootman == nullptr) mFootman = ClassOf(48, 5);
    return mFootman;
  }
  /// Two healers (class flag 28) selected whose class tends the units of
  /// set 4; under the mouse the player's footman at inHitPoints of 100.
  uint32_t FootmanUnderHealers(int32_t inHitPoints) {
    constexpr int32_t kPatients = 4;
    KDUnitClass* theHealer = ClassOf(46, 5);
    theHealer->mFlags.Set(28);
    // With 100 as full health, a footman at 40 stands at 0.4, below 0.9, and is healed; at 100 he
    // stands at 1.0 and is followed instead.
    theHealer->mHealThreshold = 0.9f;
    // The set of units to tend is read from the player's upgrade record for class 46, not from the
    // class itself.
    mOwner->GetClassUpgrade(46)->mTargetValues.mPatientUnitSet = kPatients;
    // Reset comes before Set, and its argument must reach past the highest bit used: 8 for set 4
    // here, 210 for set 209 in the caster scene.
    Footman()->mUnitSetBits.Reset(8);
    Footman()->mUnitSetBits.Set(kPatients);
    SelectTwo(theHealer);
    return Target(Footman(), mOwner, inHitPoints)->mUnitID;
  }
  /// Two converters (ability 3) selected, converting at inRate; an enemy
  /// footman under the mouse; every attack type hurts every family.
  uint32_t EnemyUnderConverters(float inRate) {
    KDTestLoadFamilies();
    // Tells TearDown to release the tables just loaded.
    mTablesLoaded = true;
    KDUnitClass* theConverter = ClassOf(49, 5);
    theConverter->mAbilities.Set(3);
    theConverter->mConversionRate = 0.5f;
    // The class keeps 0.5 while the player's own rate varies. A rate of 0 here must turn the order
    // into a plain attack, which shows that the player's value decides.
    mOwner->GetClassUpgrade(49)->mConversionRate = inRate;
    SelectTwo(theConverter);
    return Target(Footman(), mEnemy)->mUnitID;
  }
  /// Two casters of the nature power (class flag 35, a class of set 193)
  /// selected; under the mouse the player's footman, whose class is in set
  /// 209 with inTargetInSet.
  uint32_t FootmanUnderCasters(bool inTargetInSet) {
    constexpr uint32_t kCasters = 193, kTargets = 209;
    std::string theSets = "table = DBUnitSet\n[record]\n";
    // The table opens with a record without an index, so the record at position i, counted from
    // zero, carries Index i. Up to 209 that makes 210 records.
    for (uint32_t i = 1; i <= kTargets; ++i) theSets += "[record]\nIndex = " + std::to_string(i) + "\n";
    KDTestLoadTableText(kkdttUnitSet, theSets);
    mTablesLoaded = true;
    KDUnitClass* theCaster = ClassOf(47, 5);
    theCaster->mFlags.Set(35);
    // The class build marks each class's sets; the sets ask the game's
    // class table.
    for (KDUnitClass* theClass : {theCaster, Footman()}) {
      theClass->mUnitSetBits.Reset(kTargets + 1);
      // The old table entry is saved before the next line replaces it. An id must be saved once
      // only: a second save would store the test's class, and TearDown would put that back last.
      mRegistered.emplace_back(theClass->mClassID, gUnitClasses[static_cast<size_t>(theClass->mClassID)]);
      gUnitClasses[static_cast<size_t>(theClass->mClassID)] = theClass;
    }
    // The set bits are marked after the loop, because its Reset would wipe them.
    theCaster->mUnitSetBits.Set(kCasters);
    if (inTargetInSet) Footman()->mUnitSetBits.Set(kTargets);
    SelectTwo(theCaster);
    return Target(Footman(), mOwner)->mUnitID;
  }

  // Null until a scene first asks for the footman.
  KDUnitClass* mFootman = nullptr;
  // Class ids with the gUnitClasses entries they had before the caster scene replaced them.
  std::vector<std::pair<int32_t, KDUnitClass*>> mRegistered;
  bool mTablesLoaded = false;
  /// Fog on, with the player's sight round (inX, inY).
  void SeeAround(float inX, float inY) {
    mOwner->mHasVision = 1;
    // The game counts as ready just for the vision call; the earlier value is put back straight
    // after it.
    const bool theReady = gGameReady;
    gGameReady = true;
    static_cast<KDMap*>(gWorld.mMap)->AddVisionInCircle(mOwner, inX, inY, 3.0f, false, false);
    gGameReady = theReady;
  }
};

namespace {
// Like the other check helpers, this casts without looking at the type. It must run after the test
// has asserted mType, or the fields read would belong to another message.
void ExpectPath(const KDMessage& inMessage, float inX, float inY, bool inForced, bool inQueue) {
  const auto& thePath = static_cast<const KDMPathTo&>(inMessage);
  EXPECT_FLOAT_EQ(thePath.mX, inX);
  EXPECT_FLOAT_EQ(thePath.mY, inY);
  EXPECT_EQ(thePath.mForcedMove, inForced);
  EXPECT_EQ(thePath.mQueue, inQueue);
}
void ExpectAttack(const KDMessage& inMessage, uint32_t inTarget, bool inQueue) {
  const auto& theAttack = static_cast<const KDMAttackUnit&>(inMessage);
  EXPECT_EQ(theAttack.mTargetID, inTarget);
  EXPECT_EQ(theAttack.mQueue, inQueue);
  // The converting row can't use this helper, as it expects mConvert to be true and checks its
  // fields by itself.
  EXPECT_FALSE(theAttack.mConvert);
}
void ExpectLoad(const KDMessage& inMessage, uint32_t inTarget) {
  const auto& theLoad = static_cast<const KDMLoadTransport&>(inMessage);
  EXPECT_EQ(theLoad.mTransportID, inTarget);
  // The order names the transport but no single passenger, although two units are selected.
  EXPECT_EQ(theLoad.mUnitID, kNoUnit);
}

// Many rows come in pairs that differ in one fact. An enemy with 0 hit points counts as ground, a
// living one is attacked. An own building at 40 hit points is repaired, an undamaged one is
// worked. An enemy in fog is attacked if the player keeps its image, and otherwise the click is a
// move to the ground. When changing a rule, look at both rows of its pair.
const KDPrepareCase kPrepareCases[] = {
    {"GroundMoves", [](KDPrepareTest& t) { t.SelectTwoOf(t.Soldier()); return 0u; }, 0, true, KDMPathTo::kID,
     [](const KDMessage& m, uint32_t) { ExpectPath(m, kClickX, kClickY, true, false); }},
    {"GroundQueuesWithoutForce", [](KDPrepareTest& t) { t.SelectTwoOf(t.Soldier()); return 0u; }, 3, true, KDMPathTo::kID,
     [](const KDMessage& m, uint32_t) { ExpectPath(m, kClickX, kClickY, false, true); }},
    {"NoTileNoOrder", [](KDPrepareTest& t) { t.SelectTwoOf(t.Soldier()); return 0u; }, 0, false, 0, nullptr},
    {"DeadEnemyIsGround",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Soldier()); return t.Target(t.Soldier(), t.Enemy(), 0)->mUnitID; }, 0, true,
     KDMPathTo::kID, [](const KDMessage& m, uint32_t) { ExpectPath(m, kClickX, kClickY, true, false); }},
    {"LiveEnemyAttacked",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Soldier()); return t.Target(t.Soldier(), t.Enemy())->mUnitID; }, 1, true,
     KDMAttackUnit::kID, [](const KDMessage& m, uint32_t id) { ExpectAttack(m, id, true); }},
    {"DamagedOwnBuildingRepaired",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Citizen()); return t.Target(t.Building(), t.Owner(), 40)->mUnitID; }, 0, true,
     KDMRepairUnit::kID,
     [](const KDMessage& m, uint32_t id) { EXPECT_EQ(static_cast<const KDMRepairUnit&>(m).mBuildingID, id); }},
    {"UndamagedOwnBuildingWorked",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Citizen()); return t.Target(t.Building(), t.Owner())->mUnitID; }, 1, true,
     KDMGatherResource::kID,
     [](const KDMessage& m, uint32_t id) {
       // Citizens sent to an undamaged building get a gather order with the building as the
       // resource.
       EXPECT_EQ(static_cast<const KDMGatherResource&>(m).mResourceID, id);
       EXPECT_TRUE(static_cast<const KDMGatherResource&>(m).mQueue);
     }},
    {"OneFarmBesideTheFarmhouseTakesTheFarmers",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Citizen()); return t.FarmhouseWith(1); }, 0, true, KDMSmartFarmers::kID,
     [](const KDMessage& m, uint32_t id) { EXPECT_EQ(static_cast<const KDMSmartFarmers&>(m).mBuildingID, id); }},
    {"TwoFarmsBesideTheFarmhouseLeaveItWorked",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Citizen()); return t.FarmhouseWith(2); }, 0, true, KDMGatherResource::kID,
     [](const KDMessage& m, uint32_t id) { EXPECT_EQ(static_cast<const KDMGatherResource&>(m).mResourceID, id); }},
    {"CitizensDropOffAtASite",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Citizen()); return t.DropOffSite(false); }, 0, true, KDMDropoffResource::kID,
     [](const KDMessage& m, uint32_t id) { EXPECT_EQ(static_cast<const KDMDropoffResource&>(m).mStorageID, id); }},
    {"CitizensFarmAFarmSite",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Citizen()); return t.DropOffSite(true); }, 1, true, KDMSmartFarmers::kID,
     [](const KDMessage& m, uint32_t id) {
       // The site carries both flag 39 and flag 55, and the farm rule must win over the drop-off
       // rule.
       EXPECT_EQ(static_cast<const KDMSmartFarmers&>(m).mBuildingID, id);
       EXPECT_TRUE(static_cast<const KDMSmartFarmers&>(m).mQueue);
     }},
    {"OwnBuildingReturnsLandUnits",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Soldier()); return t.Target(t.Building(), t.Owner())->mUnitID; }, 0, true,
     KDMReturnToBase::kID,
     [](const KDMessage& m, uint32_t id) { EXPECT_EQ(static_cast<const KDMReturnToBase&>(m).mAirfieldID, id); }},
    {"OwnBuildingLeavesWaterUnitsToPath",
     [](KDPrepareTest& t) {
       // The boat's water domain does not match the land building, so no return order is given.
       // The path expected below goes to the building's position (10, 12), not to the clicked
       // point.
       KDUnitClass* theBoat = t.ClassOf(41, 4, kkdmdWater);
       t.SelectTwoOf(theBoat);
       return t.Target(t.Building(), t.Owner())->mUnitID;
     },
     0, true, KDMPathTo::kID, [](const KDMessage& m, uint32_t) { ExpectPath(m, 10.0f, 12.0f, true, false); }},
    {"OpenTransportLoaded",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Soldier()); return t.Target(t.Transport(), t.Owner())->mUnitID; }, 0, true,
     KDMLoadTransport::kID, [](const KDMessage& m, uint32_t id) { ExpectLoad(m, id); }},
    {"GroundAttackerOnSeenTile",
     [](KDPrepareTest& t) {
       // Classes 507, 1376 and 1385 are all made as kind 1 on land, so their differing orders can
       // come from the class id alone.
       t.SelectTwoOf(t.ClassOf(507, 1));
       t.SeeAround(kClickX, kClickY);
       return 0u;
     },
     0, true, KDMAttackGround::kID,
     [](const KDMessage& m, uint32_t) {
       // The order must carry the exact clicked point, not the corner of its tile.
       EXPECT_FLOAT_EQ(static_cast<const KDMAttackGround&>(m).mX, kClickX);
       EXPECT_FLOAT_EQ(static_cast<const KDMAttackGround&>(m).mY, kClickY);
     }},
    {"GroundAttackerOnUnseenTile",
     [](KDPrepareTest& t) {
       t.SelectTwoOf(t.ClassOf(507, 1));
       // Sight round (25, 25) ends far short of the click, which is about 19 tiles away. An unseen
       // tile must give no order at all, not a move.
       t.SeeAround(25.0f, 25.0f);
       return 0u;
     },
     0, true, 0, nullptr},
    {"RememberedEnemyInFogAttacked",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Soldier()); return t.InFog(t.Target(t.Soldier(), t.Enemy()), true); }, 0,
     true, KDMAttackUnit::kID, [](const KDMessage& m, uint32_t id) { ExpectAttack(m, id, false); }},
    {"UnrememberedEnemyInFogIsGround",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.Soldier()); return t.InFog(t.Target(t.Soldier(), t.Enemy()), false); }, 0,
     true, KDMPathTo::kID, [](const KDMessage& m, uint32_t) { ExpectPath(m, kClickX, kClickY, true, false); }},
    {"BoarderAttacksEnemy",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.ClassOf(1376, 1)); return t.Target(t.Soldier(), t.Enemy())->mUnitID; }, 1, true,
     KDMAttackUnit::kID, [](const KDMessage& m, uint32_t id) { ExpectAttack(m, id, false); }},
    {"BoarderBoardsOwnTransport",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.ClassOf(1376, 1)); return t.Target(t.Transport(), t.Owner())->mUnitID; }, 0,
     true, KDMLoadTransport::kID, [](const KDMessage& m, uint32_t id) { ExpectLoad(m, id); }},
    {"BoarderWalksToOwnSoldier",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.ClassOf(1376, 1)); return t.Target(t.Soldier(), t.Owner())->mUnitID; }, 0, true,
     KDMPathTo::kID, [](const KDMessage& m, uint32_t) { ExpectPath(m, kClickX, kClickY, true, false); }},
    {"RaiderAttacksEnemy",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.ClassOf(1385, 1)); return t.Target(t.Soldier(), t.Enemy())->mUnitID; }, 0, true,
     KDMAttackUnit::kID, [](const KDMessage& m, uint32_t id) { ExpectAttack(m, id, false); }},
    {"HealerHealsAWoundedOwnUnit", [](KDPrepareTest& t) { return t.FootmanUnderHealers(40); }, 0, true, KDMHealUnit::kID,
     [](const KDMessage& m, uint32_t id) { EXPECT_EQ(static_cast<const KDMHealUnit&>(m).mUnitID, id); }},
    {"HealerFollowsAnUnhurtOwnUnit", [](KDPrepareTest& t) { return t.FootmanUnderHealers(100); }, 0, true,
     KDMFollowUnit::kID, [](const KDMessage& m, uint32_t id) { EXPECT_EQ(static_cast<const KDMFollowUnit&>(m).mLeaderID, id); }},
    {"ConverterConvertsAnEnemy", [](KDPrepareTest& t) { return t.EnemyUnderConverters(0.5f); }, 1, true, KDMAttackUnit::kID,
     [](const KDMessage& m, uint32_t id) {
       // The message type is the same as for an ordinary attack; mConvert alone tells them apart.
       // Modifier 1 also queues it.
       const auto& theAttack = static_cast<const KDMAttackUnit&>(m);
       EXPECT_EQ(theAttack.mTargetID, id);
       EXPECT_TRUE(theAttack.mQueue);
       EXPECT_TRUE(theAttack.mConvert);
     }},
    {"ConverterWithoutARateAttacks", [](KDPrepareTest& t) { return t.EnemyUnderConverters(0.0f); }, 0, true,
     KDMAttackUnit::kID, [](const KDMessage& m, uint32_t id) { ExpectAttack(m, id, false); }},
    {"CastersCastTheNaturePowerOnAnOwnUnitOfTheSet", [](KDPrepareTest& t) { return t.FootmanUnderCasters(true); }, 0, true,
     KDMCastCalamity::kID,
     [](const KDMessage& m, uint32_t id) {
       const auto& theCast = static_cast<const KDMCastCalamity&>(m);
       EXPECT_EQ(theCast.mTargetID, id);
       // Prepare has to choose this power by itself from the casters' class, since the click names
       // none.
       EXPECT_EQ(theCast.mCalamityID, 1812u);
       // The point is the target's position, not the click at (10.25, 12.5).
       EXPECT_FLOAT_EQ(theCast.mPoint[0], 10.0f);
       EXPECT_FLOAT_EQ(theCast.mPoint[1], 12.0f);
       // Any value but zero passes; the field's exact content is left open.
       EXPECT_NE(theCast.mUnused, 0u);
     }},
    {"CastersFollowAnOwnUnitOutsideTheSet", [](KDPrepareTest& t) { return t.FootmanUnderCasters(false); }, 0, true,
     KDMFollowUnit::kID, [](const KDMessage& m, uint32_t id) { EXPECT_EQ(static_cast<const KDMFollowUnit&>(m).mLeaderID, id); }},
    {"RaiderIgnoresOwnSoldier",
     [](KDPrepareTest& t) { t.SelectTwoOf(t.ClassOf(1385, 1)); return t.Target(t.Soldier(), t.Owner())->mUnitID; }, 0, true,
     0, nullptr},
};

// Googletest puts this into the test's name, so each mName must be unique and made of letters and
// digits without spaces.
std::string CaseName(const ::testing::TestParamInfo<KDPrepareCase>& inInfo) { return inInfo.param.mName; }
}  // namespace

// Runs one row from scene to sent message: the scene is arranged, Prepare builds the order, the
// type and fields are checked while the order is held, and Perform must then send it.
TEST_P(KDPrepareTest, RightClickGivesTheOrderTheTargetCallsFor) {
  const KDPrepareCase& theCase = GetParam();
  // Both directions are set before the scene is built, so that units of players 1 and 2 are
  // hostile to each other.
  mOwner->mStance[2] = 1;
  mEnemy->mStance[1] = 1;
  // Must come before Prepare, which needs the selection and the picked unit already in place.
  const uint32_t theTarget = theCase.mArrange(*this);
  mClick.Prepare(kClickX, kClickY, theCase.mHit, theCase.mModifiers, false, 0.0f, false);
  KDMessage* theMessage = Held();
  if (theCase.mType == 0) {
    EXPECT_EQ(theMessage, nullptr);
    return;
  }
  ASSERT_NE(theMessage, nullptr);
  // A fatal check on purpose: mCheck casts to the row's message type and must not run on any
  // other.
  ASSERT_EQ(theMessage->mType, theCase.mType);
  theCase.mCheck(*theMessage, theTarget);
  // Compares pointers, so the very message that was held has to go out, not a copy. Afterwards
  // nothing may be left to send twice.
  EXPECT_EQ(Sent(mClick), theMessage);
  EXPECT_EQ(Held(), nullptr);
}
// Each row becomes a test of its own, with a name ending in /GroundMoves for the first.
INSTANTIATE_TEST_SUITE_P(Rules, KDPrepareTest, ::testing::ValuesIn(kPrepareCases), CaseName);

// While one message is held, a further Prepare changes nothing. The pointer shows that the message
// was not replaced, and mX that it was not rewritten with the second click's 3.0.
TEST_F(KDAMouseClickTest, ASecondClickBeforeThePassIsIgnored) {
  SelectTwo(mSoldier);
  mClick.Prepare(kClickX, kClickY, true, 0, false, 0.0f, false);
  KDMessage* theFirst = Held();
  ASSERT_NE(theFirst, nullptr);
  mClick.Prepare(3.0f, 3.0f, true, 0, false, 0.0f, false);
  EXPECT_EQ(Held(), theFirst);
  EXPECT_FLOAT_EQ(static_cast<KDMPathTo*>(Held())->mX, kClickX);
}

// The click does meet the map here, so the empty selection is the sole reason for the missing
// order.
TEST_F(KDAMouseClickTest, NothingWithoutASelection) {
  mClick.Prepare(kClickX, kClickY, true, 0, false, 0.0f, false);
  EXPECT_EQ(Held(), nullptr);
}

TEST_F(KDAMouseClickTest, ADraggedFacingMovesInFormation) {
  SelectTwo(mSoldier);
  // The last three arguments carry the dragged facing and the formation request; they must arrive
  // as mShouldFace, mYaw and mGroupMovement.
  mClick.Prepare(kClickX, kClickY, true, 0, true, 1.25f, true);
  ASSERT_NE(Held(), nullptr);
  const auto& thePath = static_cast<const KDMPathTo&>(*Held());
  EXPECT_TRUE(thePath.mShouldFace);
  EXPECT_FLOAT_EQ(thePath.mYaw, 1.25f);
  EXPECT_TRUE(thePath.mGroupMovement);
}

// A bad angle drops the facing but not the order: the units still move, and mYaw holds a finite
// number instead of the NaN passed in.
TEST_F(KDAMouseClickTest, ANonFiniteFacingNeverReachesTheOrder) {
  SelectTwo(mSoldier);
  mClick.Prepare(kClickX, kClickY, true, 0, true, std::numeric_limits<float>::quiet_NaN(), true);
  ASSERT_NE(Held(), nullptr);
  const auto& thePath = static_cast<const KDMPathTo&>(*Held());
  EXPECT_FALSE(thePath.mShouldFace);
  EXPECT_TRUE(std::isfinite(thePath.mYaw));
}

TEST_F(KDAMouseClickTest, ARallySelectionSendsAtOnceAndHoldsNothing) {
  // Ability 5 is what turns a selection of these buildings into a rally selection.
  mBuilding->mAbilities.Set(5);
  Select({Placed(mBuilding, 4, 4), Placed(mBuilding, 8, 4)});
  mClick.Prepare(kClickX, kClickY, true, 1, false, 0.0f, false);
  EXPECT_EQ(Held(), nullptr);
  // Prepare has sent this by itself, with no Perform. Two buildings are selected, yet one message
  // goes out.
  ASSERT_EQ(mSent.size(), 1u);
  ASSERT_EQ(mSent[0]->mType, KDMSetRallyGoal::kID);
  const auto& theRally = static_cast<const KDMSetRallyGoal&>(*mSent[0]);
  // The message names the first member of the selection.
  EXPECT_EQ(theRally.mBuildingID, mOwner->mSelection->GetMember(0)->mUnitID);
  EXPECT_FLOAT_EQ(theRally.mX, kClickX);
  EXPECT_FLOAT_EQ(theRally.mY, kClickY);
  EXPECT_EQ(theRally.mTargetID, kNoUnit);
  EXPECT_TRUE(theRally.mQueue);
}

// The first Perform sends the held message and raises statistic 21 by one; the second finds
// nothing held and must neither send nor count.
TEST_F(KDAMouseClickTest, PerformCountsTheOrderOnce) {
  SelectTwo(mSoldier);
  const int32_t theBefore = mOwner->mStatistics.GetStat(21);
  mClick.Prepare(kClickX, kClickY, true, 0, false, 0.0f, false);
  mClick.Perform();
  mClick.Perform();
  EXPECT_EQ(mSent.size(), 1u);
  EXPECT_EQ(mOwner->mStatistics.GetStat(21), theBefore + 1);
}

/// The world's effect manager on the map and the graphic-effect table
/// naming the two marker effects (entries 20 and 21), read from files.
class KDGroundMarkerTest : public KDAMouseClickTest {
 protected:
  // The order matters: the effect files must exist before the effect manager and table that name
  // them, and both must be in place when LoadMarkers looks the markers up. The selection comes
  // last, so a click right after SetUp gives an order.
  void SetUp() override {
    KDAMouseClickTest::SetUp();
    KDStartWorldEffects(nullptr, gWorld.mMap, false);
    // The process id and test name keep runs at the same time from sharing, or deleting, one
    // another's files.
    mRoot = std::filesystem::temp_directory_path() /
            ("kdgroundmarker-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mRoot / "effects");
    for (const char* theName : {"unit_marker", "ground_marker"}) {
      RTSWriteTestEffectFile(mRoot / "effects", theName,
                             std::string("version = 28\nnode {\nName = \"") + theName + "\"\nEndless = 1\nStartOutOfView = 1\n}\n");
    }
    // Held by reference count and released in TearDown, after the effect manager built on it has
    // been deleted.
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
    mSavedCache = gEffectClassManager;
    gEffectClassManager = new RTSEffectManager(mPath);
    // Entries run from 0 to 21, just enough to hold the two marker names at 20 and 21; the others
    // get a name that has no file.
    FSMemoryFile theTable = KDTestGfxEffectTable(
        22, [](uint32_t i) -> std::string { return i == 20 ? "unit_marker" : i == 21 ? "ground_marker" : "nothing"; });
    ASSERT_EQ(KDDNewGfxEffects::LoadTable(theTable), keseOK);
    mSavedCommunications = gCommunications;
    // The click reads the paused clock from the global communications, so the tests need an object
    // whose mClockPaused they can set.
    gCommunications = &mCommunications;
    mClick.LoadMarkers();
    SelectTwo(mSoldier);
  }
  // Takes things down roughly in reverse: the markers are released while the effects still exist,
  // the effect manager goes before the path it reads from, and the files are removed after both.
  void TearDown() override {
    mClick.ReleaseMarkers();
    gCommunications = mSavedCommunications;
    KDDNewGfxEffects::ReleaseTable();
    KDSetWorldFXManager(nullptr);
    gTileEffectCounts.Clear();
    gEffectClassManager->Clear();
    delete gEffectClassManager;
    gEffectClassManager = mSavedCache;
    mPath->Dereference();
    std::filesystem::remove_all(mRoot);
    KDAMouseClickTest::TearDown();
  }
  /// A right click on the ground, its order sent.
  void ClickGround(float inX, float inY) {
    mClick.Prepare(inX, inY, true, 0, false, 0.0f, false);
    mClick.Perform();
  }
  /// The live instances filed under an effect number.
  static uint32_t LiveInstances(int32_t inNumber) {
    // Changes to instances wait in a queue, so they are applied first; otherwise a marker shown or
    // removed by the last click would be miscounted.
    gFXManager->ProcessPendingInstances();
    RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(inNumber, true);
    // A number with no package left counts as no live instance, which is what a removed marker
    // should give.
    return thePackage != nullptr ? thePackage->GetInstanceCount() : 0;
  }

  KDCommunications mCommunications;
  KDCommunications* mSavedCommunications = nullptr;
  std::filesystem::path mRoot;
  FSPath* mPath = nullptr;
  RTSEffectManager* mSavedCache = nullptr;
};

TEST_F(KDGroundMarkerTest, AClickOnTheGroundShowsTheMarkerThere) {
  ClickGround(kClickX, kClickY);
  // Marker 1 is the ground marker and marker 0 the unit marker; -1 means that no instance was
  // made.
  const int32_t theMarker = mClick.GetMarkerInstance(1);
  ASSERT_NE(theMarker, -1);
  EXPECT_EQ(LiveInstances(theMarker), 1u);
  EXPECT_FLOAT_EQ(mClick.mMarkerX, kClickX);
  EXPECT_FLOAT_EQ(mClick.mMarkerY, kClickY);
  EXPECT_EQ(mClick.GetMarkerInstance(0), -1);
  ASSERT_EQ(mSent.size(), 1u);
  EXPECT_EQ(mSent[0]->mType, KDMPathTo::kID);
}

// The missing marker must not hold back the order, so the path message is checked as well.
TEST_F(KDGroundMarkerTest, MovieModeShowsNoMarkerButStillOrders) {
  gPreferences.GetData().mMovieMode = 1;
  ClickGround(kClickX, kClickY);
  EXPECT_EQ(mClick.GetMarkerInstance(1), -1);
  ASSERT_EQ(mSent.size(), 1u);
  EXPECT_EQ(mSent[0]->mType, KDMPathTo::kID);
}

TEST_F(KDGroundMarkerTest, WhilePausedTheOldMarkerGoesBeforeTheNewOne) {
  for (const bool thePaused : {false, true}) {
    SCOPED_TRACE(thePaused);
    // The first click is made with the clock running in both passes; just the second click
    // differs.
    mCommunications.mClockPaused = false;
    ClickGround(kClickX, kClickY);
    const int32_t theOld = mClick.GetMarkerInstance(1);
    ASSERT_NE(theOld, -1);
    mCommunications.mClockPaused = thePaused;
    ClickGround(5.0f, 6.0f);
    const int32_t theNew = mClick.GetMarkerInstance(1);
    ASSERT_NE(theNew, -1);
    EXPECT_NE(theNew, theOld);
    // Running, the old marker plays out by itself; paused it would stay on
    // screen, so it is taken away.
    EXPECT_EQ(LiveInstances(theOld), thePaused ? 0u : 1u);
    EXPECT_EQ(LiveInstances(theNew), 1u);
    EXPECT_FLOAT_EQ(mClick.mMarkerX, 5.0f);
    // In the running pass the old marker is still live, so it is taken away before the next pass
    // begins.
    gFXManager->RemoveInstance(theOld);
  }
}

namespace {
// One row of the left-click table: what lies under the mouse, the flags given to Select, and the
// type of message that must be held.
struct KDSelectCase {
  const char* mName;
  int mUnder;  ///< 0 nothing, 1 own soldier, 2 class 780
  uint32_t mFlags;
  uint8_t mType;  ///< 0: nothing
};
// Flag 0 replaces the selection, 1 and 2 add to it by different messages. An empty click with a
// flag sends nothing, so a near miss while adding keeps the group. A click on class 780 sends
// nothing either, not even the message that unselects all.
const KDSelectCase kSelectCases[] = {
    {"NothingUnselectsAll", 0, 0, KDMUnselectAllUnits::kID},
    {"NothingWithAModifierKeeps", 0, 1, 0},
    {"UnitSelected", 1, 0, KDMSelectUnit::kID},
    {"UnitAlwaysAdded", 1, 1, KDMAlwaysAddUnitToSelectedGroup::kID},
    {"UnitAdded", 1, 2, KDMAddUnitToSelectedGroup::kID},
    {"Class780NeverSelected", 2, 0, 0},
};
}  // namespace

/// The unit a one-unit selection message names.
uint32_t SelectedID(const KDMessage& inMessage) {
  // A type that names no single unit gives 0, so comparing it with a real unit's id fails.
  switch (inMessage.mType) {
    case KDMSelectUnit::kID: return static_cast<const KDMSelectUnit&>(inMessage).mUnitID;
    case KDMAlwaysAddUnitToSelectedGroup::kID: return static_cast<const KDMAlwaysAddUnitToSelectedGroup&>(inMessage).mUnitID;
    case KDMAddUnitToSelectedGroup::kID: return static_cast<const KDMAddUnitToSelectedGroup&>(inMessage).mUnitID;
    default: return 0;
  }
}

class KDSelectTest : public KDAMouseClickTest, public ::testing::WithParamInterface<KDSelectCase> {};

TEST_P(KDSelectTest, LeftClickSelects) {
  const KDSelectCase& theCase = GetParam();
  KDComplexUnit* theUnit = nullptr;
  if (theCase.mUnder == 1) theUnit = Placed(mSoldier, 6, 6);
  if (theCase.mUnder == 2) theUnit = Placed(MakeClass(780, 1), 6, 6);
  // The unit goes into mLocal because left clicks ask the picker with a strategy other than the
  // target one. It stays null in the rows with nothing under the mouse.
  mPicker.mLocal = theUnit;
  mClick.Select(theCase.mFlags, nullptr);
  if (theCase.mType == 0) {
    EXPECT_EQ(Held(), nullptr);
    return;
  }
  ASSERT_NE(Held(), nullptr);
  EXPECT_EQ(Held()->mType, theCase.mType);
  if (theUnit != nullptr) EXPECT_EQ(SelectedID(*Held()), theUnit->mUnitID);
}
INSTANTIATE_TEST_SUITE_P(Flags, KDSelectTest, ::testing::ValuesIn(kSelectCases),
                         [](const ::testing::TestParamInfo<KDSelectCase>& inInfo) { return std::string(inInfo.param.mName); });

namespace {
/// The game view looking straight down on the 32-tile map from above its
/// middle: tile (x, y) shows at a pixel that grows with x.
void LookDown() {
  UMMatrix theCamera;
  // Turns the viewing axis round to point down at the map.
  theCamera(2, 2) = -1.0f;
  // The last row is the camera's position: (16, 16) is the middle of 32 tiles, and 30 is the
  // height above them.
  theCamera(3, 0) = 16.0f;
  theCamera(3, 1) = 16.0f;
  theCamera(3, 2) = 30.0f;
  GEViewport& theViewport = KDRenderObject::GetGameViewport();
  theViewport.SetViewRectangle({0, 0, 640, 480});
  theViewport.SetCamera(theCamera);
}
}  // namespace

// Gives the lasso tests a known camera, so map points can be turned into pixels for a box. The
// game viewport is shared, so it is copied before LookDown changes it and written back in
// TearDown.
class KDALassoTest : public KDAMouseClickTest {
 protected:
  void SetUp() override {
    KDAMouseClickTest::SetUp();
    mSavedViewport = KDRenderObject::GetGameViewport();
    LookDown();
    mOwner->mStance[2] = 1;
  }
  void TearDown() override {
    KDRenderObject::GetGameViewport() = mSavedViewport;
    KDAMouseClickTest::TearDown();
  }
  /// The pixel where a map point shows.
  static GE2DPoint Pixel(float inX, float inY) {
    GE2DPoint thePixel;
    // A non-fatal check, since Googletest's fatal ones can't be used in a function that returns a
    // value.
    EXPECT_TRUE(KDRenderObject::GetGameViewport().ConvertWorldToPixel({inX, inY, 0.0f}, thePixel));
    return thePixel;
  }
  GEViewport mSavedViewport;
  KDALasso mLasso;
};

// The box spans (13, 13) to (16, 16). The soldier at (14, 14) is inside, the one at (2, 2) is
// outside, and the enemy at (15, 15) is inside but not the player's, so one id must remain.
TEST_F(KDALassoTest, ABoxWithBitZeroAddsTheOwnUnitsInside) {
  KDComplexUnit* theInside = Placed(mSoldier, 14, 14);
  Placed(mSoldier, 2, 2);
  Placed(mSoldier, 15, 15, mEnemy);
  const GE2DPoint theA = Pixel(13.0f, 13.0f), theB = Pixel(16.0f, 16.0f);
  // The smaller and larger coordinates are sorted out because a map point further along an axis
  // may show at a smaller pixel.
  const GERectangle theBox{static_cast<int32_t>(std::min(theA.x, theB.x)), static_cast<int32_t>(std::min(theA.y, theB.y)),
                           static_cast<int32_t>(std::max(theA.x, theB.x)), static_cast<int32_t>(std::max(theA.y, theB.y))};
  mLasso.BuildSelectionMessage(theBox, theA, kkdModifierQueue, kkdLassoBox, {}, false, 0);
  ASSERT_NE(mLasso.GetMessage(), nullptr);
  ASSERT_EQ(mLasso.GetMessage()->mType, KDMAddUnitsToSelectedGroup::kID);
  EXPECT_EQ(static_cast<const KDMLassoMessage*>(mLasso.GetMessage())->mIDs.mUnitIDs,
            std::vector<uint32_t>{theInside->mUnitID});
}

// The ids belong to no unit placed by this test, and the box is empty. The given list must
// therefore reach the message as it stands, in the same order.
TEST_F(KDALassoTest, AListWithBitOneAddsAndRemoves) {
  const std::vector<uint32_t> theList{0x1000001u, 0x1000002u, 0x1000003u, 0x1000004u, 0x1000005u};
  mLasso.BuildSelectionMessage({}, {0.0f, 0.0f}, kkdModifierForce, 5, theList, false, 0);
  ASSERT_NE(mLasso.GetMessage(), nullptr);
  ASSERT_EQ(mLasso.GetMessage()->mType, KDMAddAndRemoveUnitsFromSelectedGroup::kID);
  EXPECT_EQ(static_cast<const KDMLassoMessage*>(mLasso.GetMessage())->mIDs.mUnitIDs, theList);
}

// The box covers the whole view, so position rules nobody out: the dead enemy is dropped for its 0
// hit points and the soldier at (14, 15) for belonging to the player.
TEST_F(KDALassoTest, TheAttackBoxTakesTheLivingHostileUnitsOnly) {
  KDComplexUnit* theEnemy = Placed(mSoldier, 14, 14, mEnemy);
  KDComplexUnit* theDead = Placed(mSoldier, 15, 14, mEnemy);
  theDead->mHitPoints = 0;
  Placed(mSoldier, 14, 15);
  const GERectangle theWholeView{0, 0, 640, 480};
  // The force bit together with the command flag makes this an attack; the queue bit ends up in
  // mQueue.
  mLasso.BuildSelectionMessage(theWholeView, {0.0f, 0.0f}, kkdModifierForce | kkdModifierQueue, kkdLassoBox, {}, true, 0);
  ASSERT_NE(mLasso.GetMessage(), nullptr);
  ASSERT_EQ(mLasso.GetMessage()->mType, KDMAttackUnits::kID);
  const auto& theAttack = static_cast<const KDMAttackUnits&>(*mLasso.GetMessage());
  ASSERT_EQ(theAttack.mTargetCount, 1);
  EXPECT_EQ(theAttack.mTargetIDs[0], theEnemy->mUnitID);
  EXPECT_TRUE(theAttack.mQueue);
  // Without modifier bit 1 the command box selects instead.
  KDALasso theSelect;
  // A second lasso is used because mLasso still holds its attack message.
  theSelect.BuildSelectionMessage(theWholeView, {0.0f, 0.0f}, 0, kkdLassoBox, {}, true, 0);
  ASSERT_NE(theSelect.GetMessage(), nullptr);
  EXPECT_EQ(theSelect.GetMessage()->mType, KDMSelectUnits::kID);
}

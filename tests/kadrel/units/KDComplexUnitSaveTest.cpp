// The complex unit's saved record and its relink: a unit with every list
// filled saved, loaded into a fresh unit, relinked and saved again gives
// the same bytes; older versions read what they hold; damaged records fail
// without leaking; and the relink's rules for links, production, behaviour
// and fractions.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/player/KDUnitClassDataPosts.h"
#include "kadrel/physics/KDPForceObject.h"
#include "kadrel/units/KDCUPhysicsManeuverData.h"
#include "kadrel/units/KDComplexUnitSavedLinks.h"
#include "kadrel/units/KDUGLocation.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "tests/kadrel/units/KDGoalTestSupport.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr uint32_t kMajor = 2;
constexpr uint32_t kMinor = 33;
/// The 2.28 tail: the weapon's timers and marks and the kill count (ten
/// 4-byte values, the 2-byte count, ten bytes), then the way and hold state
/// (eight 4-byte values and nine bytes).
constexpr size_t kLiveStateBytes = 10 * 4 + 2 + 10 + 8 * 4 + 9;
/// The 2.32 tail of a unit that ignores no target: the next idle check and
/// the count 0; each ignored target adds six 4-byte values.
constexpr size_t kTargetMemoryBytes = 4 + 4, kIgnoredTargetBytes = 6 * 4;
/// The 2.33 tail of a unit that avoids no tile: its count of path requests
/// and the count 0; each blocked tile adds two 4-byte values.
constexpr size_t kPathMemoryBytes = 4 + 4, kBlockedTileBytes = 2 * 4;

Bytes SaveBytes(const KDComplexUnit& inUnit, uint32_t inMinor = kMinor) {
  FSMemoryFile theFile;
  EXPECT_EQ(inUnit.Save(kMajor, inMinor, theFile), keseOK);
  return Bytes(theFile.GetData(), theFile.GetData() + theFile.GetLength());
}

/// The offset of the first byte that differs (the shorter length when one
/// is the other's start; -1 when equal), for the failure message.
std::ptrdiff_t FirstDifference(const Bytes& inA, const Bytes& inB) {
  const auto thePair = std::mismatch(inA.begin(), inA.end(), inB.begin(), inB.end());
  if (thePair.first == inA.end() && thePair.second == inB.end()) return -1;
  return thePair.first - inA.begin();
}

class KDComplexUnitSaveTest : public KDProductionFixture {
 protected:
  void SetUp() override {
    KDProductionFixture::SetUp();
    mSavedPlayerCount = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
    gPathManager.Reset();
    mWalkerClass = MakeClass(301, 3);
    mWalkerClass->mResourceCarryCapacity = 20;
    mBuildingClass->mContainerValues.mPassengerCapacity = 4;
    KDUnitClassUpgrade* const theUpgrade = mOwner->GetClassUpgrade(kBuildingClassID);
    theUpgrade->mMaxEnergy = 7;
    theUpgrade->mFlightTime = 1000;
    mOwner->AddUnit(mBuilding, false);
    for (int i = 0; i < 6; ++i) {
      KDComplexUnit* const theUnit = MakeUnit(mWalkerClass, 2.0f + static_cast<float>(i), 3.0f);
      mOwner->AddUnit(theUnit, false);
      mOthers.push_back(theUnit);
    }
  }
  void TearDown() override {
    // The owner lets its units go; then every unit gives back the links it
    // holds (a unit back in the pool keeps them until it is used again).
    for (RTSUnit* theUnit = mOwner->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      mOwner->ScheduleUnitRemoval(theUnit, true);
    }
    mOwner->RemoveScheduledUnits();
    for (KDComplexUnit* theUnit : mLoaded) {
      if (theUnit->mIsValid) theUnit->Invalidate();
      theUnit->Cleanup();
      theUnit->Reset();
    }
    for (KDComplexUnit* theUnit : mUnits) {
      if (theUnit->mIsValid) theUnit->Invalidate();
      theUnit->Cleanup();
      theUnit->Reset();
    }
    for (KDComplexUnit* theUnit : mLoaded) theUnit->Dereference();
    mLoaded.clear();
    gPathManager.Reset();
    gWorld.mNumberOfPlayers = mSavedPlayerCount;
    KDProductionFixture::TearDown();
  }
  /// A fresh unit of the class that read the bytes; its result in outResult.
  KDComplexUnit* Load(const Bytes& inBytes, ESResult& outResult, uint32_t inMinor = kMinor,
                      KDUnitClass* inClass = nullptr) {
    KDComplexUnit* const theUnit =
        KDComplexUnit::CreateComplexUnit(inClass != nullptr ? inClass : mBuildingClass, UMMatrix{}, mOwner, false);
    mLoaded.push_back(theUnit);
    FSMemoryFile theFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
    outResult = theUnit->Load(kMajor, inMinor, theFile);
    return theUnit;
  }
  KDComplexUnit* LoadAndRelink(const Bytes& inBytes, uint32_t inMinor = kMinor) {
    ESResult theResult = keseOK;
    KDComplexUnit* const theUnit = Load(inBytes, theResult, inMinor);
    EXPECT_EQ(theResult, keseOK);
    EXPECT_EQ(theUnit->RepairPointers(kMajor, inMinor), keseOK);
    theUnit->ResolveHitPoints();
    return theUnit;
  }
  /// Fills every list and link of the building.
  void FillBuilding() {
    KDComplexUnit& b = *mBuilding;
    AddItem(1001, 0, {1, 2, 3, 4, 5}, 500, 1);
    AddItem(1002, 0, {5, 4, 3, 2, 1}, 500, 1);
    b.mProductionQueue.push_back({1001, {1, 2, 3, 4, 5}});
    b.mProductionQueue.push_back({1002, {5, 4, 3, 2, 1}});
    b.mResearchItem = 1002;
    b.mProductionTimeLeft = 250;
    b.AddPendingTarget(mOthers[0]);
    b.AddPendingTarget(mOthers[1]);
    mOthers[2]->Reference();
    b.mPassengers.push_back(mOthers[2]);
    b.mWaypoints.push_back({GE3DPoint{4.0f, 5.0f, 0.0f}, 3.0f, 1.0f});
    b.mWaypoints.push_back({GE3DPoint{6.0f, 7.0f, 0.0f}, 5.0f, 3.0f});
    b.mWeaponValues = {0.5f, 1.5f};
    b.mLoadedWeaponValueCount = 2;
    mOthers[3]->Reference();
    b.mAttachedUnits.push_back(mOthers[3]);
    mOthers[4]->SetFollowedUnit(&b);
    mOthers[5]->Reference();
    b.mSupportUnits.push_back(mOthers[5]);
    b.mUpgradeCounters = {1, 2, 3};
    b.mAutoCastAbilities = {7};
    b.mAuxiliaryValues = {9, 10};
    b.mPaidCost = {1, 1, 1, 1, 1};
    b.mOwnName = std::make_unique<UWideString>("Keep");
    b.AddForces(KDPForceObject::kGravity, KDPForceObject::kDrag);
    b.GetManeuverData(true)->mProgress = 0.25f;
    b.mDamageRedirect = mOthers[0];
    b.mLandingAirfield = mOthers[1];
    b.mGroupLeader = mOthers[2];
    b.mDeckUnit = mOthers[3];
    b.mCareUnit = mOthers[4];
    mOthers[5]->Reference();  // the attached-to link is counted
    b.mAttachedTo = mOthers[5];
    b.mHarvestTarget = mOthers[1];
    b.SetWorkTarget(mOthers[2]);
    b.SetLastAttacker(mOthers[3]);
    b.SetMinedResource(mOthers[4]);
    b.SetWorkPosition(mOthers[5]);
    b.mStoredHitPoints = 37;
    b.mSpecialEnergy = 3;
    b.mFlightTime = 250;
    b.mCalamityCount = 3;
    b.mZoneSpeedFactor = 0.5f;
    b.mGoalSpeedFactor = 0.75f;
    b.mExperience = 12;
    b.mRank = 2;
    b.mNextRangeCheckTime = 5000;  // a negative time loads as 0
    b.mOpenAmount = 0.25f;
    b.mLocked = 1;
    b.mGateOrientation = 2;
    b.mWallConnections = 0x3003u;
    b.SetPreviousInChain(mOthers[2]);
    b.mCombatState.mKillCount = 3;
    b.mCombatState.mReloadCountdown = 640;
    b.mCombatState.mWorkTimer = 1500;
    b.mCombatState.mDamageSourceClass = MakeRegisteredClass(302, 3);
    b.mCombatState.mIndirectFire = 1;
    b.mArrivedAtWaypoint = 1;
    b.mBobRoll = 0.125f;
    b.mPowerCharge = 40;
    b.mNextIdleCheckTime = 4350;
    b.mIgnoredTargets.push_back({U2DPoint{3, 4}, U2DPoint{9, 11}, mOthers[3]->mUnitID, 31000});
    b.mIgnoredTargets.push_back({U2DPoint{5, 4}, U2DPoint{12, 2}, 777, 45000});
    b.mPathRequestCount = 3;
    b.mBlockedTiles = {U2DPoint{7, 8}, U2DPoint{9, 8}};
    for (uint32_t theBit : {0u, 1u, 5u, 19u, 25u, 26u, 27u}) b.SetStateBit(theBit, true);
    b.AddGoal(std::make_unique<KDUGLocation>(GE3DPoint{8.0f, 8.0f, 0.0f}, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0);
  }

  KDUnitClass* mWalkerClass = nullptr;
  std::vector<KDComplexUnit*> mOthers;
  std::vector<KDComplexUnit*> mLoaded;
  uint32_t mSavedPlayerCount = 0;
};

TEST_F(KDComplexUnitSaveTest, AUnitWithEveryListFilledSavesTheSameBytesAfterALoad) {
  FillBuilding();
  const Bytes theFirst = SaveBytes(*mBuilding);
  KDComplexUnit* const theLoaded = LoadAndRelink(theFirst);
  const Bytes theAgain = SaveBytes(*theLoaded);
  EXPECT_EQ(FirstDifference(theAgain, theFirst), -1) << "of " << theFirst.size() << " bytes";
  // The links are the original units again, and the fractions amounts.
  ASSERT_EQ(theLoaded->mPassengers.size(), 1u);
  EXPECT_EQ(theLoaded->mPassengers[0], mOthers[2]);
  ASSERT_EQ(theLoaded->mPendingTargets.size(), 2u);
  EXPECT_EQ(theLoaded->mPendingTargets[1], mOthers[1]);
  EXPECT_EQ(theLoaded->mFollowers, std::vector<KDComplexUnit*>{mOthers[4]});
  EXPECT_EQ(theLoaded->mCareUnit, mOthers[4]);
  EXPECT_EQ(theLoaded->mWorkPosition, mOthers[5]);
  EXPECT_EQ(theLoaded->mTargetState.mPreviousChainPart, mOthers[2]);
  EXPECT_EQ(theLoaded->mOpenAmount, 0.25f);
  EXPECT_EQ(theLoaded->mCombatState.mKillCount, 3);
  EXPECT_EQ(theLoaded->mCombatState.mReloadCountdown, 640);
  EXPECT_EQ(theLoaded->mCombatState.mDamageSourceClass, KDGetUnitClass(302));
  EXPECT_EQ(theLoaded->mArrivedAtWaypoint, 1);
  EXPECT_EQ(theLoaded->mPowerCharge, 40);
  // The idle check's time and the ignored targets, the id of one that is
  // gone too: the entry expires by itself.
  EXPECT_EQ(theLoaded->mNextIdleCheckTime, 4350u);
  ASSERT_EQ(theLoaded->mIgnoredTargets.size(), 2u);
  EXPECT_EQ(theLoaded->mIgnoredTargets[0].mTargetID, mOthers[3]->mUnitID);
  EXPECT_EQ(theLoaded->mIgnoredTargets[0].mTargetTile, (U2DPoint{9, 11}));
  EXPECT_EQ(theLoaded->mIgnoredTargets[1].mOwnTile, (U2DPoint{5, 4}));
  EXPECT_EQ(theLoaded->mIgnoredTargets[1].mExpiry, 45000u);
  // The tiles its next path search avoids, and its requests.
  EXPECT_EQ(theLoaded->mPathRequestCount, 3);
  EXPECT_EQ(theLoaded->mBlockedTiles, (std::vector<U2DPoint>{U2DPoint{7, 8}, U2DPoint{9, 8}}));
  EXPECT_EQ(theLoaded->mSpecialEnergy, 3);
  EXPECT_EQ(theLoaded->mStoredHitPoints, 37);
  EXPECT_EQ(theLoaded->mFlightTime, 250);
  ASSERT_NE(theLoaded->mOwnName, nullptr);
  EXPECT_EQ(*theLoaded->mOwnName, UWideString("Keep"));
  EXPECT_EQ(theLoaded->GetForceObjectCount(), 2u);
  ASSERT_NE(theLoaded->mManeuverData, nullptr);
  EXPECT_FLOAT_EQ(theLoaded->mManeuverData->mProgress, 0.25f);
  EXPECT_EQ(theLoaded->mGoalQueues[0].GetCount(), 1u);
  EXPECT_TRUE(theLoaded->TestStateBit(29)) << "a unit with abilities is marked";
  EXPECT_EQ(theLoaded->mSavedLinks, nullptr) << "the ids are dropped once the unit is whole";
}

// A rider that took another one's state over (its seat, load and level)
// keeps it through a save and a load.
TEST_F(KDComplexUnitSaveTest, ATakenOverSeatLoadAndLevelComeBackAfterALoad) {
  KDComplexUnit* const theOld = mOthers[0];
  ASSERT_EQ(mBuilding->LoadPassenger(theOld, false, false), 0);
  ASSERT_TRUE(theOld->AddCarriedResource(12, 3));
  theOld->mRank = 2;
  theOld->mExperience = 30;
  KDComplexUnit* const theNew = MakeUnit(mWalkerClass, 2.0f, 3.0f);
  mOwner->AddUnit(theNew, false);
  theNew->CopyStateFrom(theOld, true);
  ASSERT_EQ(theNew->mContainer, mBuilding);
  const Bytes theFirst = SaveBytes(*theNew);
  ESResult theResult = keseUnsupported;
  KDComplexUnit* const theLoaded = Load(theFirst, theResult, kMinor, mWalkerClass);
  ASSERT_EQ(theResult, keseOK);
  ASSERT_EQ(theLoaded->RepairPointers(kMajor, kMinor), keseOK);
  theLoaded->ResolveHitPoints();
  EXPECT_EQ(theLoaded->mContainer, mBuilding);
  EXPECT_EQ(theLoaded->mCarriedAmount, 12);
  EXPECT_EQ(theLoaded->mCarriedResourceType, 3);
  EXPECT_EQ(theLoaded->mRank, 2);
  EXPECT_EQ(theLoaded->mExperience, 30);
  EXPECT_EQ(FirstDifference(SaveBytes(*theLoaded), theFirst), -1) << "of " << theFirst.size() << " bytes";
}

// A unit as its class makes it, never having checked its range (its next
// check at -1): what a load sets from the record is what a new save writes.
TEST_F(KDComplexUnitSaveTest, AUnitAsMadeSavesTheSameBytesAfterALoad) {
  ASSERT_LT(mOthers[0]->mNextRangeCheckTime, 0);
  const Bytes theFirst = SaveBytes(*mOthers[0]);
  ESResult theResult = keseUnsupported;
  KDComplexUnit* const theLoaded = Load(theFirst, theResult, kMinor, mWalkerClass);
  ASSERT_EQ(theResult, keseOK);
  ASSERT_EQ(theLoaded->RepairPointers(kMajor, kMinor), keseOK);
  theLoaded->ResolveHitPoints();
  EXPECT_EQ(theLoaded->mNextRangeCheckTime, 0);
  EXPECT_EQ(FirstDifference(SaveBytes(*theLoaded), theFirst), -1) << "of " << theFirst.size() << " bytes";
}

// A citizen whose building site was deleted still remembers it: the site
// is in no player's list, so the saved game does not hold it.
TEST_F(KDComplexUnitSaveTest, AWorkTargetThatLeftTheGameIsSavedAsNone) {
  KDComplexUnit* const theCitizen = mOthers[0];
  KDComplexUnit* const theSite = mOthers[1];
  theCitizen->SetWorkTarget(theSite);
  mOwner->ScheduleUnitRemoval(theSite, false);
  mOwner->RemoveScheduledUnits();
  ASSERT_EQ(theCitizen->mWorkTarget, theSite);
  const Bytes theFirst = SaveBytes(*theCitizen);
  ESResult theResult = keseUnsupported;
  KDComplexUnit* const theLoaded = Load(theFirst, theResult, kMinor, mWalkerClass);
  ASSERT_EQ(theResult, keseOK);
  ASSERT_EQ(theLoaded->RepairPointers(kMajor, kMinor), keseOK);
  theLoaded->ResolveHitPoints();
  EXPECT_EQ(theLoaded->mWorkTarget, nullptr);
  EXPECT_EQ(FirstDifference(SaveBytes(*theLoaded), theFirst), -1) << "of " << theFirst.size() << " bytes";
}

// A crowd's contacts depend on where each unit stood when it last changed
// tiles: they come back as saved, in unit-id order, on the unit's own side;
// a partner that left the game is dropped, and a file before 2.42 holds
// none and leaves the list placement built.
TEST_F(KDComplexUnitSaveTest, CollisionPartnersComeBackAsSavedFrom242) {
  constexpr uint32_t kPartnerMinor = 42;
  KDComplexUnit* const theWalker = mOthers[0];
  theWalker->mCollisionNeighbours = {mOthers[1], mOthers[3]};
  const Bytes theBytes = SaveBytes(*theWalker, kPartnerMinor);
  mOwner->ScheduleUnitRemoval(mOthers[3], false);
  mOwner->RemoveScheduledUnits();
  ESResult theResult = keseUnsupported;
  KDComplexUnit* const theLoaded = Load(theBytes, theResult, kPartnerMinor, mWalkerClass);
  ASSERT_EQ(theResult, keseOK);
  ASSERT_EQ(theLoaded->RepairPointers(kMajor, kPartnerMinor), keseOK);
  theLoaded->mCollisionNeighbours = {mOthers[5]};  // as placement on load might pair it
  theLoaded->RelinkCollisionPartners();
  EXPECT_EQ(std::vector<KDComplexUnit*>(theLoaded->mCollisionNeighbours.begin(), theLoaded->mCollisionNeighbours.end()),
            (std::vector<KDComplexUnit*>{mOthers[1]}));
  // Relinked once: a second call changes nothing.
  theLoaded->mCollisionNeighbours.push_back(mOthers[2]);
  theLoaded->RelinkCollisionPartners();
  EXPECT_EQ(theLoaded->mCollisionNeighbours.size(), 2u);
  theWalker->mCollisionNeighbours.clear();
  theLoaded->mCollisionNeighbours.clear();

  // 2.33 writes no partners: the record is a count and three ids shorter.
  theWalker->mCollisionNeighbours = {mOthers[1], mOthers[2], mOthers[5]};
  const Bytes theOld = SaveBytes(*theWalker);
  EXPECT_EQ(SaveBytes(*theWalker, kPartnerMinor).size(), theOld.size() + 4 * 4);
  KDComplexUnit* const theOldLoaded = Load(theOld, theResult, kMinor, mWalkerClass);
  ASSERT_EQ(theResult, keseOK);
  theOldLoaded->mCollisionNeighbours = {mOthers[5]};
  theOldLoaded->RelinkCollisionPartners();
  EXPECT_EQ(theOldLoaded->mCollisionNeighbours.size(), 1u);
  theWalker->mCollisionNeighbours.clear();
  theOldLoaded->mCollisionNeighbours.clear();
}

// A count of partners beyond what the record holds fails it.
TEST_F(KDComplexUnitSaveTest, APartnerCountBeyondTheRecordFailsIt) {
  constexpr uint32_t kPartnerMinor = 42;
  Bytes theBytes = SaveBytes(*mOthers[0], kPartnerMinor);
  const uint32_t theHuge = 0x10000000u;
  std::memcpy(theBytes.data() + theBytes.size() - sizeof(uint32_t), &theHuge, sizeof(theHuge));
  ESResult theResult = keseOK;
  Load(theBytes, theResult, kPartnerMinor, mWalkerClass);
  EXPECT_NE(theResult, keseOK);
}

// A push another unit gave since the unit's own last collision check, and
// the unit that blocked its way, come back from 2.52: a loaded unit takes
// the push at its next check and keeps its detour off the blocker's tile.
// A blocker that left the game is none; a damaged push is none; a 2.42
// record holds neither.
TEST_F(KDComplexUnitSaveTest, PendingPushesAndTheBlockerComeBackFrom252) {
  constexpr uint32_t kPushMinor = 52, kPartnerMinor = 42;
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* mWhat;
    uint32_t mMinor;
    float mPushX, mPushY;
    int mBlocker;         ///< index into mOthers, -1 none
    bool mBlockerLeaves;  ///< the blocker leaves the game before the load
    float mWantX, mWantY;
    bool mWantBlocker;
  };
  const Case kCases[] = {
      {"push and blocker", kPushMinor, 0.375f, -0.25f, 2, false, 0.375f, -0.25f, true},
      {"blocker gone", kPushMinor, 0.5f, 0.0f, 4, true, 0.5f, 0.0f, false},
      {"damaged push", kPushMinor, kNaN, 0.25f, 1, false, 0.0f, 0.0f, true},
      {"2.42 holds neither", kPartnerMinor, 0.375f, 0.25f, 1, false, 0.0f, 0.0f, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    KDComplexUnit* const theWalker = mOthers[0];
    theWalker->mCollisionPushX = c.mPushX;
    theWalker->mCollisionPushY = c.mPushY;
    theWalker->mSecondaryTarget = c.mBlocker >= 0 ? mOthers[static_cast<size_t>(c.mBlocker)] : nullptr;
    const Bytes theBytes = SaveBytes(*theWalker, c.mMinor);
    theWalker->mCollisionPushX = theWalker->mCollisionPushY = 0.0f;
    theWalker->mSecondaryTarget = nullptr;
    if (c.mBlockerLeaves) {
      mOwner->ScheduleUnitRemoval(mOthers[static_cast<size_t>(c.mBlocker)], false);
      mOwner->RemoveScheduledUnits();
    }
    ESResult theResult = keseUnsupported;
    KDComplexUnit* const theLoaded = Load(theBytes, theResult, c.mMinor, mWalkerClass);
    ASSERT_EQ(theResult, keseOK);
    ASSERT_EQ(theLoaded->RepairPointers(kMajor, c.mMinor), keseOK);
    EXPECT_EQ(theLoaded->mCollisionPushX, c.mWantX);
    EXPECT_EQ(theLoaded->mCollisionPushY, c.mWantY);
    EXPECT_EQ(theLoaded->mSecondaryTarget, c.mWantBlocker ? mOthers[static_cast<size_t>(c.mBlocker)] : nullptr);
  }
  // The three values make the record twelve bytes longer than 2.42's.
  EXPECT_EQ(SaveBytes(*mOthers[0], kPushMinor).size(), SaveBytes(*mOthers[0], kPartnerMinor).size() + 3 * 4);
}

// A commissar's spur: its count and flag come back from 2.67, a flag byte
// other than 0 or 1 from a damaged file reads as set, and older files hold
// neither (the unit is not spurred).
TEST_F(KDComplexUnitSaveTest, TheExampleSpurComesBackFrom267) {
  constexpr uint32_t kSpurMinor = 67, kPushMinor = 52;
  struct Case {
    const char* mWhat;
    uint32_t mMinor;
    int32_t mCount;
    uint8_t mFlag;
    int32_t mWantCount;
    uint8_t mWantFlag;
  };
  const Case kCases[] = {
      {"spurred", kSpurMinor, 1, 1, 1, 1},
      {"not spurred", kSpurMinor, 0, 0, 0, 0},
      {"damaged flag", kSpurMinor, 1, 7, 1, 1},
      {"2.52 holds neither", kPushMinor, 1, 1, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    KDComplexUnit* const theWalker = mOthers[0];
    theWalker->mCalamityCounterB = c.mCount;
    theWalker->mSpurredByExample = c.mFlag;
    const Bytes theBytes = SaveBytes(*theWalker, c.mMinor);
    theWalker->mCalamityCounterB = 0;
    theWalker->mSpurredByExample = 0;
    ESResult theResult = keseUnsupported;
    KDComplexUnit* const theLoaded = Load(theBytes, theResult, c.mMinor, mWalkerClass);
    ASSERT_EQ(theResult, keseOK);
    EXPECT_EQ(theLoaded->mCalamityCounterB, c.mWantCount);
    EXPECT_EQ(theLoaded->mSpurredByExample, c.mWantFlag);
  }
  // The count and the flag come last: a 2.67 record is five bytes longer
  // than one of 2.66, which holds neither.
  EXPECT_EQ(SaveBytes(*mOthers[0], kSpurMinor).size(), SaveBytes(*mOthers[0], kSpurMinor - 1).size() + 4 + 1);
}

// The weakenings' count comes back from 2.78; an older file counted them in
// the calamity count, which a load moves over, so that the weakening still
// gives the attack back when it ends and the unit does not keep striking
// its own side.
TEST_F(KDComplexUnitSaveTest, TheWeakeningCountComesBackFrom278) {
  constexpr uint32_t kWeakeningMinor = 78, kSpurMinor = 67;
  struct Case {
    const char* mWhat;
    uint32_t mMinor;
    int32_t mCalamityCount;
    int32_t mWeakenings;
    int32_t mWantCalamityCount;
    int32_t mWantWeakenings;
  };
  const Case kCases[] = {
      {"2.78 keeps both", kWeakeningMinor, 1, 2, 1, 2},
      {"2.78 without weakenings", kWeakeningMinor, 1, 0, 1, 0},
      {"2.67 moves the count over", kSpurMinor, 2, 0, 0, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    KDComplexUnit* const theWalker = mOthers[0];
    // An older file's count held only the weakenings.
    theWalker->mCalamityCount = c.mCalamityCount;
    theWalker->mCalamityCounterC = c.mWeakenings;
    const Bytes theBytes = SaveBytes(*theWalker, c.mMinor);
    theWalker->mCalamityCount = 0;
    theWalker->mCalamityCounterC = 0;
    ESResult theResult = keseUnsupported;
    KDComplexUnit* const theLoaded = Load(theBytes, theResult, c.mMinor, mWalkerClass);
    ASSERT_EQ(theResult, keseOK);
    EXPECT_EQ(theLoaded->mCalamityCount, c.mWantCalamityCount);
    EXPECT_EQ(theLoaded->mCalamityCounterC, c.mWantWeakenings);
  }
  // The count comes last: a 2.78 record is four bytes longer than one of 2.77.
  EXPECT_EQ(SaveBytes(*mOthers[0], kWeakeningMinor).size(), SaveBytes(*mOthers[0], kWeakeningMinor - 1).size() + 4);
}

// The bombs released on a pass come back from 2.79; an older file holds
// none, and its bomber starts its pass afresh.
TEST_F(KDComplexUnitSaveTest, TheBombsDroppedComeBackFrom279) {
  constexpr uint32_t kBombsMinor = 79;
  struct Case {
    const char* mWhat;
    uint32_t mMinor;
    int32_t mWant;
  };
  const Case kCases[] = {{"2.79 keeps the count", kBombsMinor, 3}, {"2.78 reads none", kBombsMinor - 1, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    KDComplexUnit* const theWalker = mOthers[0];
    theWalker->mBombsDropped = 3;
    const Bytes theBytes = SaveBytes(*theWalker, c.mMinor);
    theWalker->mBombsDropped = 0;
    ESResult theResult = keseUnsupported;
    KDComplexUnit* const theLoaded = Load(theBytes, theResult, c.mMinor, mWalkerClass);
    ASSERT_EQ(theResult, keseOK);
    EXPECT_EQ(theLoaded->mBombsDropped, c.mWant);
  }
  EXPECT_EQ(SaveBytes(*mOthers[0], kBombsMinor).size(), SaveBytes(*mOthers[0], kBombsMinor - 1).size() + 4);
  // A record one byte short of its count fails, never reads past the end.
  mOthers[0]->mBombsDropped = 2;
  Bytes theShort = SaveBytes(*mOthers[0], kBombsMinor);
  theShort.pop_back();
  ESResult theResult = keseOK;
  Load(theShort, theResult, kBombsMinor, mWalkerClass);
  EXPECT_NE(theResult, keseOK);
}

// The idle pose's timer offset and variant mark come back from 2.83; an
// older file gives none, and a damaged offset is held to a second.
TEST_F(KDComplexUnitSaveTest, TheIdlePoseTimerComesBackFrom283) {
  constexpr uint32_t kIdleMinor = 83;
  struct Case {
    const char* mWhat;
    uint32_t mMinor;
    int32_t mSaved, mWantOffset;
    uint8_t mWantMark;
  };
  const Case kCases[] = {{"2.83 keeps both", kIdleMinor, -640, -640, 1},
                         {"2.83 holds a damaged offset", kIdleMinor, -90000, -1000, 1},
                         {"2.82 reads none", 82, -640, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    KDComplexUnit* const theWalker = mOthers[0];
    theWalker->mIdleTimerOffset = c.mSaved;
    theWalker->mIdleVariantPlayed = 1;
    const Bytes theBytes = SaveBytes(*theWalker, c.mMinor);
    theWalker->mIdleTimerOffset = 0;
    theWalker->mIdleVariantPlayed = 0;
    ESResult theResult = keseUnsupported;
    KDComplexUnit* const theLoaded = Load(theBytes, theResult, c.mMinor, mWalkerClass);
    ASSERT_EQ(theResult, keseOK);
    EXPECT_EQ(theLoaded->mIdleTimerOffset, c.mWantOffset);
    EXPECT_EQ(theLoaded->mIdleVariantPlayed, c.mWantMark);
  }
  EXPECT_EQ(SaveBytes(*mOthers[0], kIdleMinor).size(), SaveBytes(*mOthers[0], kIdleMinor - 1).size() + 5);
}

// A slowing power's speed factor comes back from 2.95; an older file gives
// an unslowed unit, and a damaged factor (none above 0, or no number)
// would stop the unit for good, so it reads as unslowed.
TEST_F(KDComplexUnitSaveTest, TheSlowedSpeedFactorComesBackFrom295) {
  constexpr uint32_t kSlowingMinor = 95;
  struct Case {
    const char* mWhat;
    uint32_t mMinor;
    float mSaved, mWant;
  };
  const Case kCases[] = {{"2.95 keeps it", kSlowingMinor, 0.4f, 0.4f},
                         {"2.95 reads a factor of 0 as none", kSlowingMinor, 0.0f, 1.0f},
                         {"2.95 reads no number as none", kSlowingMinor, std::nanf(""), 1.0f},
                         {"2.88 reads none", 88, 0.4f, 1.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    KDComplexUnit* const theWalker = mOthers[0];
    theWalker->mMoveSpeedFactorB = c.mSaved;
    const Bytes theBytes = SaveBytes(*theWalker, c.mMinor);
    theWalker->mMoveSpeedFactorB = 1.0f;
    ESResult theResult = keseUnsupported;
    KDComplexUnit* const theLoaded = Load(theBytes, theResult, c.mMinor, mWalkerClass);
    ASSERT_EQ(theResult, keseOK);
    EXPECT_FLOAT_EQ(theLoaded->mMoveSpeedFactorB, c.mWant);
  }
  EXPECT_EQ(SaveBytes(*mOthers[0], kSlowingMinor).size(), SaveBytes(*mOthers[0], kSlowingMinor - 1).size() + 4);
}

// A shot's time in flight (and a missile's launch delay) comes back whole
// from 2.81: its class has no flight time to take a fraction of, so an
// older file gives none and the shot flies its path again from its start.
TEST_F(KDComplexUnitSaveTest, TheFlightTimeComesBackWholeFrom281) {
  constexpr uint32_t kFlightMinor = 81;
  struct Case {
    const char* mWhat;
    uint32_t mMinor;
    int32_t mSaved;
    int32_t mWant;
  };
  const Case kCases[] = {{"2.81 keeps the time", kFlightMinor, 730, 730},
                         {"2.81 with none", kFlightMinor, 0, 0},
                         {"2.79 reads the fraction of no flight time", kFlightMinor - 2, 730, 0}};
  ASSERT_EQ(mOwner->GetClassUpgrade(mWalkerClass->mClassID)->mFlightTime, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    KDComplexUnit* const theShot = mOthers[0];
    theShot->mFlightTime = c.mSaved;
    const Bytes theBytes = SaveBytes(*theShot, c.mMinor);
    theShot->mFlightTime = 0;
    ESResult theResult = keseUnsupported;
    KDComplexUnit* const theLoaded = Load(theBytes, theResult, c.mMinor, mWalkerClass);
    ASSERT_EQ(theResult, keseOK);
    ASSERT_EQ(theLoaded->RepairPointers(kMajor, c.mMinor), keseOK);
    theLoaded->ResolveHitPoints();
    EXPECT_EQ(theLoaded->mFlightTime, c.mWant);
  }
  EXPECT_EQ(SaveBytes(*mOthers[0], kFlightMinor).size(), SaveBytes(*mOthers[0], kFlightMinor - 2).size() + 4);
  // A damaged file's negative time loads as none; one cut short fails.
  mOthers[0]->mFlightTime = -40;
  Bytes theBytes = SaveBytes(*mOthers[0], kFlightMinor);
  ESResult theResult = keseUnsupported;
  KDComplexUnit* const theLoaded = Load(theBytes, theResult, kFlightMinor, mWalkerClass);
  ASSERT_EQ(theResult, keseOK);
  ASSERT_EQ(theLoaded->RepairPointers(kMajor, kFlightMinor), keseOK);
  theLoaded->ResolveHitPoints();
  EXPECT_EQ(theLoaded->mFlightTime, 0);
  theBytes.pop_back();
  Load(theBytes, theResult, kFlightMinor, mWalkerClass);
  EXPECT_NE(theResult, keseOK);
}

TEST_F(KDComplexUnitSaveTest, PendingTargetsNoLongerValidAreLeftOut) {
  mBuilding->AddPendingTarget(mOthers[0]);
  mBuilding->AddPendingTarget(mOthers[1]);
  mBuilding->AddPendingTarget(mOthers[2]);
  mOthers[1]->mIsValid = false;
  const Bytes theBytes = SaveBytes(*mBuilding);
  mOthers[1]->mIsValid = true;
  KDComplexUnit* const theLoaded = LoadAndRelink(theBytes);
  EXPECT_EQ(std::vector<KDComplexUnit*>(theLoaded->mPendingTargets.begin(), theLoaded->mPendingTargets.end()),
            (std::vector<KDComplexUnit*>{mOthers[0], mOthers[2]}));
}

TEST_F(KDComplexUnitSaveTest, SevenPaidCostsLoadAsFiveAndAModelScaleOfZeroTakesTheClasss) {
  mBuilding->mPaidCost = {1, 2, 3, 4, 5, 6, 7};
  mBuilding->mModelScale = 0.0f;
  ESResult theResult = keseUnsupported;
  KDComplexUnit* const theLoaded = Load(SaveBytes(*mBuilding), theResult);
  ASSERT_EQ(theResult, keseOK);
  EXPECT_EQ(theLoaded->mPaidCost, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(theLoaded->mModelScale, mBuildingClass->GetModelScale());
}

TEST_F(KDComplexUnitSaveTest, ThePendingPathByteGoesBothWays) {
  // No request: the byte 1 and the point 0, 0; loading asks for nothing.
  const Bytes theBytes = SaveBytes(*mBuilding);
  ESResult theResult = keseUnsupported;
  Load(theBytes, theResult);
  ASSERT_EQ(theResult, keseOK);
  EXPECT_TRUE(gPathManager.GetUnitsToRepath().empty());
  // A record saved with a queued search asks the path manager again.
  FSMemoryFile theFile;
  ASSERT_EQ(theFile.Write(uint8_t{0}), keseOK);
  ASSERT_EQ(theFile.Write(int32_t{3}), keseOK);
  ASSERT_EQ(theFile.Write(int32_t{4}), keseOK);
  theFile.Rewind();
  ASSERT_EQ(mBuilding->LoadQueuedPathTarget(theFile), keseOK);
  ASSERT_EQ(gPathManager.GetUnitsToRepath().size(), 1u);
  EXPECT_EQ(gPathManager.GetUnitsToRepath()[0].mUnitId, mBuilding->mUnitID);
}

/// Which values of the record's version-gated tail an older file holds.
struct KDVersionCase {
  uint32_t mMinor;
  bool mBit25, mSpeedFactors, mBit26, mCalamityCount, mZoneSpeed, mBit27, mCareUnit, mGateState, mLiveState;
  bool mTargetMemory = false;
  bool mPathMemory = false;
};

class KDComplexUnitVersionTest : public KDComplexUnitSaveTest, public ::testing::WithParamInterface<KDVersionCase> {};

TEST_P(KDComplexUnitVersionTest, AnOlderFileReadsOnlyWhatItHolds) {
  const KDVersionCase& theCase = GetParam();
  mBuilding->SetStateBit(25, true);
  mBuilding->SetStateBit(26, true);
  mBuilding->SetStateBit(27, true);
  mBuilding->mMoveSpeedFactorA = 0.5f;
  mBuilding->mGoalSpeedFactor = 0.25f;
  mBuilding->mCalamityCount = 4;
  mBuilding->mZoneSpeedFactor = 0.125f;
  mBuilding->mCareUnit = mOthers[0];
  // A gate part: its door half open and locked, its orientation, the joins
  // it keeps and the part before it in its chain.
  mBuilding->mOpenAmount = 0.5f;
  mBuilding->mLocked = 1;
  mBuilding->mGateSiteMarked = 1;
  mBuilding->mGateOrientation = 3;
  mBuilding->mWallConnections = 0x30u;
  mBuilding->SetPreviousInChain(mOthers[1]);
  // A fighter with two kills, reloading, held on its ground.
  mBuilding->mCombatState.mKillCount = 2;
  mBuilding->mCombatState.mReloadCountdown = 300;
  mBuilding->mHoldUntilTime = 9000;
  // Idle, about to look about it, and ignoring a target it could not reach.
  mBuilding->mNextIdleCheckTime = 700;
  mBuilding->mIgnoredTargets.push_back({U2DPoint{1, 2}, U2DPoint{3, 4}, mOthers[2]->mUnitID, 30000});
  // Gone round an obstacle after asking for paths twice.
  mBuilding->mPathRequestCount = 2;
  mBuilding->mBlockedTiles = {U2DPoint{6, 6}};
  Bytes theBytes = SaveBytes(*mBuilding);
  // The writer writes every value; an older file ends before the values its
  // version lacks, which are the last ones.
  size_t theCut = 0;
  theCut += theCase.mPathMemory ? 0 : kPathMemoryBytes + kBlockedTileBytes;
  theCut += theCase.mTargetMemory ? 0 : kTargetMemoryBytes + kIgnoredTargetBytes;
  theCut += theCase.mLiveState ? 0 : kLiveStateBytes;
  theCut += theCase.mGateState ? 0 : 4 + 1 + 1 + 4 + 4 + 4;
  theCut += theCase.mCareUnit ? 0 : 4;
  theCut += theCase.mBit27 ? 0 : 1;
  theCut += theCase.mZoneSpeed ? 0 : 4;
  theCut += theCase.mCalamityCount ? 0 : 4;
  theCut += theCase.mBit26 ? 0 : 1;
  theCut += theCase.mSpeedFactors ? 0 : 8;
  theCut += theCase.mBit25 ? 0 : 1;
  theBytes.resize(theBytes.size() - theCut);
  ESResult theResult = keseUnsupported;
  KDComplexUnit* const theLoaded = Load(theBytes, theResult, theCase.mMinor);
  ASSERT_EQ(theResult, keseOK);
  ASSERT_EQ(theLoaded->RepairPointers(kMajor, theCase.mMinor), keseOK);
  EXPECT_EQ(theLoaded->TestStateBit(25), theCase.mBit25);
  EXPECT_EQ(theLoaded->mGoalSpeedFactor, theCase.mSpeedFactors ? 0.25f : 1.0f);
  EXPECT_EQ(theLoaded->TestStateBit(26), theCase.mBit26);
  // Before 2.14 the relink clears the count whatever the file held.
  // Files before 2.78 counted only the weakenings, which a load now counts apart.
  EXPECT_EQ(theLoaded->mCalamityCount + theLoaded->mCalamityCounterC, theCase.mCalamityCount ? 4 : 0);
  EXPECT_EQ(theLoaded->mZoneSpeedFactor, theCase.mZoneSpeed ? 0.125f : 1.0f);
  EXPECT_EQ(theLoaded->TestStateBit(27), theCase.mBit27);
  EXPECT_EQ(theLoaded->mCareUnit, theCase.mCareUnit ? mOthers[0] : nullptr);
  EXPECT_EQ(theLoaded->mOpenAmount, theCase.mGateState ? 0.5f : 0.0f);
  EXPECT_EQ(theLoaded->mLocked, theCase.mGateState ? 1 : 0);
  EXPECT_EQ(theLoaded->mGateSiteMarked, theCase.mGateState ? 1 : 0);
  EXPECT_EQ(theLoaded->mGateOrientation, theCase.mGateState ? 3 : 0);
  EXPECT_EQ(theLoaded->mWallConnections, theCase.mGateState ? 0x30u : 0u);
  // The chain is linked both ways again.
  EXPECT_EQ(theLoaded->mTargetState.mPreviousChainPart, theCase.mGateState ? mOthers[1] : nullptr);
  if (theCase.mGateState) EXPECT_EQ(mOthers[1]->mTargetState.mNextChainPart, theLoaded);
  EXPECT_EQ(theLoaded->mCombatState.mKillCount, theCase.mLiveState ? 2 : 0);
  EXPECT_EQ(theLoaded->mCombatState.mReloadCountdown, theCase.mLiveState ? 300 : 0);
  EXPECT_EQ(theLoaded->mHoldUntilTime, theCase.mLiveState ? 9000u : 0u);
  EXPECT_EQ(theLoaded->mNextIdleCheckTime, theCase.mTargetMemory ? 700u : 0u);
  EXPECT_EQ(theLoaded->mIgnoredTargets.size(), theCase.mTargetMemory ? 1u : 0u);
  EXPECT_EQ(theLoaded->mPathRequestCount, theCase.mPathMemory ? 2 : 0);
  EXPECT_EQ(theLoaded->mBlockedTiles.size(), theCase.mPathMemory ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Versions, KDComplexUnitVersionTest,
                         ::testing::Values(KDVersionCase{2, true, false, false, false, false, false, false, false, false},
                                           KDVersionCase{3, true, true, false, false, false, false, false, false, false},
                                           KDVersionCase{8, true, true, false, false, false, false, false, false, false},
                                           KDVersionCase{9, true, true, true, false, false, false, false, false, false},
                                           KDVersionCase{14, true, true, true, true, false, false, false, false, false},
                                           KDVersionCase{15, true, true, true, true, true, false, false, false, false},
                                           KDVersionCase{22, true, true, true, true, true, true, false, false, false},
                                           KDVersionCase{23, true, true, true, true, true, true, true, false, false},
                                           KDVersionCase{26, true, true, true, true, true, true, true, false, false},
                                           KDVersionCase{27, true, true, true, true, true, true, true, true, false},
                                           KDVersionCase{28, true, true, true, true, true, true, true, true, true},
                                           KDVersionCase{31, true, true, true, true, true, true, true, true, true},
                                           KDVersionCase{32, true, true, true, true, true, true, true, true, true, true},
                                           KDVersionCase{33, true, true, true, true, true, true, true, true, true, true,
                                                         true}));

TEST_F(KDComplexUnitSaveTest, AVersionBefore28TakesTheFacingOfTheRealOrientation) {
  mBuilding->mOrientation.mYaw = 1.25f;
  mBuilding->mYaw = 0.5f;
  Bytes theBytes = SaveBytes(*mBuilding);
  // A 2.7 file ends after row 132, before the gate's values.
  theBytes.resize(theBytes.size() - (4 + 1 + 4 + 4 + 1) - (4 + 1 + 1 + 4 + 4 + 4) - kLiveStateBytes -
                   kTargetMemoryBytes - kPathMemoryBytes);
  KDComplexUnit* const theLoaded = LoadAndRelink(theBytes, 7);
  EXPECT_FLOAT_EQ(theLoaded->mYaw, 1.25f);
}

TEST_F(KDComplexUnitSaveTest, ARecordCutAnywhereFailsAndLeaksNothing) {
  FillBuilding();
  const Bytes theBytes = SaveBytes(*mBuilding);
  // Every cut: the reader stops with an error and the unit gives back what
  // it took (AddressSanitizer reports a leak otherwise).
  for (size_t theLength = 0; theLength < theBytes.size(); ++theLength) {
    ESResult theResult = keseOK;
    Load(Bytes(theBytes.begin(), theBytes.begin() + static_cast<std::ptrdiff_t>(theLength)), theResult);
    EXPECT_NE(theResult, keseOK) << "cut at " << theLength;
  }
}

// A count of ignored targets or of blocked tiles larger than the record
// can hold fails the record before anything is allocated, and the unit
// keeps neither list nor the value read with it.
TEST_F(KDComplexUnitSaveTest, AMemoryCountBeyondTheRecordFailsItBeforeAnythingIsTaken) {
  mBuilding->mNextIdleCheckTime = 900;
  mBuilding->mIgnoredTargets.push_back({U2DPoint{1, 2}, U2DPoint{3, 4}, mOthers[2]->mUnitID, 30000});
  mBuilding->mPathRequestCount = 4;
  mBuilding->mBlockedTiles = {U2DPoint{2, 3}};
  const Bytes theBytes = SaveBytes(*mBuilding);
  // The blocked-tile count is the record's last value but one tile's; the
  // ignored-target count comes before one entry and the path memory.
  const size_t theTileCountAt = theBytes.size() - kBlockedTileBytes - 4;
  const size_t theTargetCountAt = theTileCountAt - 4 - kIgnoredTargetBytes - 4;
  for (const size_t theCountAt : {theTargetCountAt, theTileCountAt}) {
    for (const uint32_t theCount : {2u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      Bytes theDamaged = theBytes;
      std::memcpy(theDamaged.data() + theCountAt, &theCount, sizeof(theCount));
      ESResult theResult = keseOK;
      KDComplexUnit* const theLoaded = Load(theDamaged, theResult);
      EXPECT_NE(theResult, keseOK) << theCountAt << ": " << theCount;
      EXPECT_TRUE(theLoaded->mBlockedTiles.empty()) << theCountAt << ": " << theCount;
      EXPECT_EQ(theLoaded->mPathRequestCount, 0) << theCountAt << ": " << theCount;
      if (theCountAt == theTargetCountAt) {
        EXPECT_TRUE(theLoaded->mIgnoredTargets.empty()) << theCount;
        EXPECT_EQ(theLoaded->mNextIdleCheckTime, 0u) << theCount;
      }
    }
  }
}

TEST_F(KDComplexUnitSaveTest, AForceObjectOfAnUnknownTypeFailsTheRecord) {
  const Bytes theWithout = SaveBytes(*mBuilding);
  mBuilding->AddForces(KDPForceObject::kGravity);
  Bytes theBytes = SaveBytes(*mBuilding);
  // The first byte that differs is the force-object count; the type follows.
  size_t theCountAt = 0;
  while (theCountAt < theWithout.size() && theWithout[theCountAt] == theBytes[theCountAt]) ++theCountAt;
  ASSERT_LT(theCountAt + 8, theBytes.size());
  int32_t theType = 0;
  std::memcpy(&theType, &theBytes[theCountAt + 4], 4);
  ASSERT_EQ(theType, KDPForceObject::kGravity);
  const int32_t theUnknown = 9;
  std::memcpy(&theBytes[theCountAt + 4], &theUnknown, 4);
  ESResult theResult = keseOK;
  KDComplexUnit* const theLoaded = Load(theBytes, theResult);
  EXPECT_EQ(theResult, keseCorruptData);
  EXPECT_EQ(theLoaded->GetForceObjectCount(), 0u);
}

TEST_F(KDComplexUnitSaveTest, APassengerItsContainerDoesNotListGoesToCleanUp) {
  // The walker names the building as its container, but the building does
  // not carry it.
  KDComplexUnit* const theWalker = mOthers[0];
  theWalker->mContainer = mBuilding;
  mBuilding->Reference();
  const Bytes theBytes = SaveBytes(*theWalker);
  ESResult theResult = keseUnsupported;
  KDComplexUnit* const theLoaded = Load(theBytes, theResult, kMinor, mWalkerClass);
  ASSERT_EQ(theResult, keseOK);
  ASSERT_EQ(theLoaded->RepairPointers(kMajor, kMinor), keseOK);
  EXPECT_EQ(theLoaded->mContainer, nullptr);
  EXPECT_EQ(mOwner->mUnitsToSettle, std::vector<KDComplexUnit*>{theLoaded});
  // A building that lists it keeps it.
  mOwner->SettleLoadedUnits();
  theWalker->Reference();
  mBuilding->mPassengers.push_back(theWalker);
  KDComplexUnit* const theKept = Load(theBytes, theResult, kMinor, mWalkerClass);
  ASSERT_EQ(theKept->RepairPointers(kMajor, kMinor), keseOK);
  EXPECT_EQ(theKept->mContainer, mBuilding);
  EXPECT_TRUE(mOwner->mUnitsToSettle.empty());
}

// A dying unit with no hit points goes to clean-up after loading when its
// death is not under way (its dying action leads nowhere), unless it still
// holds resources: a felled deposit its gatherers work until spent. One
// still dying stays as the running game keeps it, and dies on.
TEST_F(KDComplexUnitSaveTest, ADyingUnitGoesToCleanUpOnlyWhenItsDeathIsNotUnderWay) {
  struct Case {
    bool mWayOut;  ///< the dying action has a trigger that leads on
    int32_t mHeld;
    bool mCleanedUp;
  };
  for (const Case& theCase : {Case{false, 0, true}, Case{false, 40, false}, Case{true, 0, false}, Case{true, 40, false}}) {
    SCOPED_TRACE(testing::Message() << "way out " << theCase.mWayOut << ", held " << theCase.mHeld);
    KDUnitActionTable theActions;
    for (const int32_t theAction : {kkdaidIdle, kkdaidDying, kkdaidUnitRotting}) {
      theActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    }
    if (theCase.mWayOut) {
      // No condition holds, so the false branch is taken at the next update.
      auto theTrigger = std::make_unique<KDUnitTrigger>();
      theTrigger->mFalseActionID = kkdaidUnitRotting;
      theTrigger->ResolveActions(theActions);
      theActions[kkdaidDying]->AddTrigger(std::move(theTrigger));
    }
    mWalkerClass->mBehaviorScript = &theActions;
    KDComplexUnit* const theFallen = mOthers[0];
    theFallen->mHitPoints = 0;
    theFallen->SetAction(kkdaidDying);
    theFallen->mResourceAmount = theCase.mHeld;
    ESResult theResult = keseUnsupported;
    KDComplexUnit* const theLoaded = Load(SaveBytes(*theFallen), theResult, kMinor, mWalkerClass);
    ASSERT_EQ(theResult, keseOK);
    ASSERT_EQ(theLoaded->RepairPointers(kMajor, kMinor), keseOK);
    theLoaded->ResolveHitPoints();
    ASSERT_EQ(theLoaded->mActionID, kkdaidDying);
    EXPECT_EQ(theLoaded->mHitPoints, 0);
    EXPECT_EQ(theLoaded->mResourceAmount, theCase.mHeld);
    EXPECT_EQ(mOwner->mUnitsToSettle.size(), theCase.mCleanedUp ? 1u : 0u);
    mOwner->SettleLoadedUnits();
    if (theCase.mWayOut) {
      // Kept, it goes on from where its death stood.
      KDUpdateUnitBehavior(*theLoaded, 0);
      EXPECT_EQ(theLoaded->mActionID, kkdaidUnitRotting);
    }
    // The actions go with the table.
    theFallen->mAction = nullptr;
    theLoaded->mAction = nullptr;
    mWalkerClass->mBehaviorScript = nullptr;
  }
}

TEST_F(KDComplexUnitSaveTest, ProductionEntriesTheTreeDoesNotHoldAreDropped) {
  AddItem(1001, 0, {1, 2, 3, 4, 5}, 500, 1);
  mBuilding->mProductionQueue = {{1001, {}}, {1500, {1, 1, 1, 1, 1}}, {200001, {1, 1, 1, 1, 1}}};
  mBuilding->mResearchItem = 1777;  // not in the tree
  mBuilding->mProductionTimeLeft = 300;
  KDComplexUnit* const theLoaded = LoadAndRelink(SaveBytes(*mBuilding));
  ASSERT_EQ(theLoaded->mProductionQueue.size(), 1u);
  EXPECT_EQ(theLoaded->mProductionQueue[0].mItemID, 1001);
  // An entry saved without its costs gets the item's costs.
  EXPECT_EQ(theLoaded->mProductionQueue[0].mPaidCost, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(theLoaded->mResearchItem, kkdNoTechnology);
  EXPECT_EQ(theLoaded->mProductionTimeLeft, 0);
}

TEST_F(KDComplexUnitSaveTest, ABuildingWithoutResearchKeepsItsIdleCountdown) {
  mBuilding->mResearchItem = kkdNoTechnology;
  mBuilding->mProductionTimeLeft = 1000;
  KDComplexUnit* const theLoaded = LoadAndRelink(SaveBytes(*mBuilding));
  EXPECT_EQ(theLoaded->mProductionTimeLeft, 1000);
}

TEST_F(KDComplexUnitSaveTest, TheLeadingWaypointMovesOfARouteStayAfterTheRelink) {
  mBuilding->AddGoal(KDTestMove(GE3DPoint{3.0f, 4.0f, 0.0f}, {.mAutoWaypoint = 1}), 0);
  mBuilding->AddGoal(KDTestMove(GE3DPoint{5.0f, 4.0f, 0.0f}, {.mAutoWaypoint = 1}), 0);
  mBuilding->AddGoal(KDTestMove(GE3DPoint{8.0f, 8.0f, 0.0f}, {}), 0);
  KDComplexUnit* const theLoaded = LoadAndRelink(SaveBytes(*mBuilding));
  const KDGoalQueueContainer& theQueue = theLoaded->mGoalQueues[0];
  ASSERT_EQ(theQueue.GetCount(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(theQueue.GetAt(i)->GetChecksumValue(), mBuilding->mGoalQueues[0].GetAt(i)->GetChecksumValue()) << i;
  }
  EXPECT_EQ(theLoaded->mCurrentGoal, theQueue.GetFront());
}

/// Counts the technology media the simulation asks the pre-loader for.
class KDRecordingTechnologyRouter : public KDUnitClassDataRouter {
 public:
  void PostLoadUnitClassData(uint32_t, int32_t, int32_t) override {}
  void PostUnloadUnitClassData(uint32_t, int32_t) override {}
  void PostLoadTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID) override {
    mLoads.emplace_back(inPlayerNumber, inTechnologyID);
  }
  std::vector<std::pair<uint32_t, int32_t>> mLoads;
};

/// A research item saved, and whether the load asks for its media.
struct KDResearchMediaCase {
  const char* mName;
  int32_t mResearchItem;
  bool mPosted;
};

class KDComplexUnitResearchMediaTest : public KDComplexUnitSaveTest,
                                       public ::testing::WithParamInterface<KDResearchMediaCase> {};

TEST_P(KDComplexUnitResearchMediaTest, ResearchUnderWayTakesItsMediaAgain) {
  AddItem(1001, 0, {1, 2, 3, 4, 5}, 500, 1);
  mBuilding->mResearchItem = GetParam().mResearchItem;
  const Bytes theBytes = SaveBytes(*mBuilding);
  KDRecordingTechnologyRouter theRouter;
  gUnitClassDataRouter = &theRouter;
  KDComplexUnit* const theLoaded = LoadAndRelink(theBytes);
  gUnitClassDataRouter = nullptr;
  const std::vector<std::pair<uint32_t, int32_t>> theExpected =
      GetParam().mPosted ? std::vector<std::pair<uint32_t, int32_t>>{{mOwner->GetNumber(), GetParam().mResearchItem}}
                         : std::vector<std::pair<uint32_t, int32_t>>{};
  EXPECT_EQ(theRouter.mLoads, theExpected);
  EXPECT_EQ(theLoaded->mResearchItem, GetParam().mPosted ? GetParam().mResearchItem : kkdNoTechnology);
}

INSTANTIATE_TEST_SUITE_P(Items, KDComplexUnitResearchMediaTest,
                         ::testing::Values(KDResearchMediaCase{"InTheTree", 1001, true},
                                           KDResearchMediaCase{"None", kkdNoTechnology, false},
                                           KDResearchMediaCase{"NotInTheTree", 1777, false}),
                         [](const ::testing::TestParamInfo<KDResearchMediaCase>& inInfo) { return inInfo.param.mName; });

/// A behaviour index saved, and whether the unit ends with the class's own.
struct KDBehaviorCase {
  int32_t mSavedIndex;
  bool mTakesClassBehavior;
};

class KDComplexUnitBehaviorTest : public KDComplexUnitSaveTest, public ::testing::WithParamInterface<KDBehaviorCase> {};

TEST_P(KDComplexUnitBehaviorTest, BehaviourThreeOrFourOrOneTheTableLacksFallsBack) {
  // The test tables hold no behaviours: any saved index falls back to the
  // class's behaviour, here a marker object the class names.
  // Only the pointer is compared; the behaviour is never read.
  static int sMarker = 0;
  auto* const theClassBehavior = reinterpret_cast<KDUnitBehavior*>(&sMarker);
  mBuildingClass->mUnitBehavior = theClassBehavior;
  ESResult theResult = keseUnsupported;
  KDComplexUnit* const theLoaded = Load(SaveBytes(*mBuilding), theResult);
  ASSERT_EQ(theResult, keseOK);
  theLoaded->mSavedLinks->mBehaviorIndex = GetParam().mSavedIndex;
  ASSERT_EQ(theLoaded->RepairPointers(kMajor, kMinor), keseOK);
  EXPECT_EQ(theLoaded->mBehavior == theClassBehavior, GetParam().mTakesClassBehavior);
  mBuildingClass->mUnitBehavior = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Indexes, KDComplexUnitBehaviorTest,
                         ::testing::Values(KDBehaviorCase{3, true}, KDBehaviorCase{4, true}, KDBehaviorCase{9, true},
                                           KDBehaviorCase{-1, true}));

/// A saved launch point, the length of the current animation's launch-point
/// list (-1: none), whether the unit is hidden, and the index after the load.
struct KDLaunchPointCase {
  const char* mName;
  int32_t mSaved;
  int32_t mListLength;
  bool mHidden;
  int32_t mLoaded;
};

class KDComplexUnitLaunchPointTest : public KDComplexUnitSaveTest,
                                     public ::testing::WithParamInterface<KDLaunchPointCase> {};

TEST_P(KDComplexUnitLaunchPointTest, AnIndexPastTheCurrentListStartsAgain) {
  const KDLaunchPointCase& theCase = GetParam();
  constexpr int32_t kAnimation = 7;
  RTSUnitDescriptor::UnitDescModelData theData;
  if (theCase.mListLength >= 0) {
    theData.mMountPoints[2][10].assign(static_cast<size_t>(theCase.mListLength), {nullptr, 0u});
  }
  auto* const theDescriptor = new RTSUnitDescriptor;
  theDescriptor->mAnimationMedia[kAnimation].mModelData = &theData;
  mBuilding->mAnimation = kAnimation;
  mBuilding->mLaunchPointIndex = theCase.mSaved;
  mBuilding->mIsHidden = theCase.mHidden ? 1 : 0;
  ESResult theResult = keseUnsupported;
  KDComplexUnit* const theLoaded = Load(SaveBytes(*mBuilding), theResult);
  ASSERT_EQ(theResult, keseOK);
  theLoaded->SetDescriptorOverride(theDescriptor);
  ASSERT_EQ(theLoaded->RepairPointers(kMajor, kMinor), keseOK);
  EXPECT_EQ(theLoaded->mLaunchPointIndex, theCase.mLoaded);
  theLoaded->SetDescriptorOverride(nullptr);
  theDescriptor->mAnimationMedia[kAnimation].mModelData = nullptr;
  theDescriptor->Dereference();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDComplexUnitLaunchPointTest,
    ::testing::Values(KDLaunchPointCase{"PastTheList", 5, 2, false, 0}, KDLaunchPointCase{"AtTheLength", 2, 2, false, 0},
                      KDLaunchPointCase{"WithinTheList", 1, 2, false, 1}, KDLaunchPointCase{"EmptyList", 3, 0, false, 0},
                      KDLaunchPointCase{"NoList", 5, -1, false, 5}, KDLaunchPointCase{"Hidden", 5, 2, true, 5}),
    [](const ::testing::TestParamInfo<KDLaunchPointCase>& inInfo) { return inInfo.param.mName; });

/// A saved fraction, the maximum, and the amount it resolves to.
struct KDFractionCase {
  float mFraction;
  int32_t mMaximum;
  int32_t mAmount;
};

class KDResolveFractionTest : public ::testing::TestWithParam<KDFractionCase> {};

TEST_P(KDResolveFractionTest, AFractionResolvesRoundHalfUpAndNeverFromANonNumber) {
  EXPECT_EQ(KDComplexUnit::ResolveFraction(GetParam().mFraction, GetParam().mMaximum), GetParam().mAmount);
}

INSTANTIATE_TEST_SUITE_P(Fractions, KDResolveFractionTest,
                         ::testing::Values(KDFractionCase{0.5f, 7, 4}, KDFractionCase{0.0f, 7, 0},
                                           KDFractionCase{0.01f, 7, 1}, KDFractionCase{1.0f, 100, 100},
                                           KDFractionCase{std::numeric_limits<float>::quiet_NaN(), 7, 0},
                                           KDFractionCase{std::numeric_limits<float>::infinity(), 7, 0},
                                           KDFractionCase{1.0e30f, 7, 0}));

TEST_F(KDComplexUnitSaveTest, IdsOfVanishedUnitsBecomeNull) {
  FillBuilding();
  const Bytes theBytes = SaveBytes(*mBuilding);
  // Every other unit leaves the game before the load.
  for (KDComplexUnit* theUnit : mOthers) mOwner->ScheduleUnitRemoval(theUnit, false);
  mOwner->RemoveScheduledUnits();
  KDComplexUnit* const theLoaded = LoadAndRelink(theBytes);
  EXPECT_TRUE(theLoaded->mPassengers.empty());
  EXPECT_TRUE(theLoaded->mPendingTargets.empty());
  EXPECT_TRUE(theLoaded->mFollowers.empty());
  EXPECT_TRUE(theLoaded->mAttachedUnits.empty());
  EXPECT_EQ(theLoaded->mCareUnit, nullptr);
  EXPECT_EQ(theLoaded->mTargetState.mPreviousChainPart, nullptr);
  EXPECT_EQ(theLoaded->mWorkPosition, nullptr);
  EXPECT_EQ(theLoaded->mLastAttacker, nullptr);
  EXPECT_EQ(theLoaded->mDamageRedirect, nullptr);
  EXPECT_EQ(theLoaded->mGroupLeader, nullptr);
}

}  // namespace

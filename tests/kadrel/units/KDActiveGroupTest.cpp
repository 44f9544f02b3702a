// Active groups: categories, common motion values, pending routes and
// disbanding, reservations, and the move order handed to the members.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUGUnloadTransport.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitMapFixture.h"

namespace {
/// An active group whose pending routes a test can set up.
class KDProbeGroup : public KDActiveGroup {
 public:
  using KDActiveGroup::KDActiveGroup;
  KDAutoPathRequest* AddPendingRoute(std::vector<uint32_t> inIDs, uint32_t inRequestID) {
    auto* theRoute = new KDAutoPathRequest();
    theRoute->mRequestId = inRequestID;
    mPendingPaths[inRequestID] = std::make_unique<KDGroupPathRequest>(std::move(inIDs), theRoute, 0);
    theRoute->Dereference();
    return theRoute;
  }
};

struct ActiveGroupRelease {
  void operator()(KDActiveGroup* inGroup) const { inGroup->Dereference(); }
};
template <class T>
using ActiveRef = std::unique_ptr<T, ActiveGroupRelease>;

/// A world table whose entry 49 (the group speed cap) holds inCap.
void LoadCapFactor(float inCap) {
  std::vector<uint8_t> theBytes(4 + 50 * 32, 0);
  const uint32_t theCount = 50;
  std::memcpy(theBytes.data(), &theCount, 4);
  std::memcpy(theBytes.data() + 4 + 49 * 32, &inCap, 4);
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(KDWorldTable::Load(theFile), keseOK);
}
}  // namespace

class KDActiveGroupTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(32);
    mFoot = MakeClass(21, 1);
    mFoot->mMovementDomain = kkdmdLand;
    mAircraft = MakeClass(22, 1);
    mAircraft->mMovementDomain = kkdmdAir;
    LoadCapFactor(1.5f);
  }
  void TearDown() override {
    mOwner->ReleaseActiveGroups();
    KDWorldTable::Release();
    KDUnitMapFixture::TearDown();
  }
  /// A group of the one unit, ordered to move to (20, 20) facing 0.5.
  KDActiveGroup* MoveOneUnit(KDComplexUnit* inUnit) {
    auto* theGroup = new KDActiveGroup(mOwner);
    theGroup->AddMember(inUnit);
    theGroup->SetGoal(std::make_unique<KDUGLocation>(GE3DPoint(20, 20, 0), 1, 1, 1, 0.5f, 0, 0, 0, 0, 0), false);
    theGroup->SetOrderAction(kkdgoaPrepareToMove);
    theGroup->AssignOrder();
    return theGroup;
  }
  KDUnitClass* mFoot = nullptr;
  KDUnitClass* mAircraft = nullptr;
};

TEST_F(KDActiveGroupTest, ASelectionOfLandUnitsAndAircraftFormsOneGroupPerCategory) {
  KDSelectedGroup& theSelection = *mOwner->mSelection;
  std::vector<KDComplexUnit*> theLand, theAir;
  for (int32_t i = 0; i < 3; ++i) theLand.push_back(MakePlaced(mFoot, 2 + i, 2));
  for (int32_t i = 0; i < 2; ++i) theAir.push_back(MakePlaced(mAircraft, 2 + i, 4));
  for (KDComplexUnit* theUnit : theAir) theSelection.AddMember(theUnit);
  for (KDComplexUnit* theUnit : theLand) theSelection.AddMember(theUnit);
  ActiveRef<KDActiveGroup> theAirGroup(new KDActiveGroup(mOwner));
  ActiveRef<KDActiveGroup> theLandGroup(new KDActiveGroup(mOwner));
  theAirGroup->InitFromGroup(theSelection, 0, 1, kkdugtLocation);
  theLandGroup->InitFromGroup(theSelection, 0, 2, kkdugtLocation);
  EXPECT_EQ(theAirGroup->GetMembers(), theAir);
  EXPECT_EQ(theLandGroup->GetMembers(), theLand);
  EXPECT_EQ(theLandGroup->GetCategory(), 2);
  for (KDComplexUnit* theUnit : theLand) EXPECT_EQ(theUnit->mActiveGroup, theLandGroup.get());
  // Joining a group takes a unit out of the one it was in.
  ActiveRef<KDActiveGroup> theAll(new KDActiveGroup(mOwner));
  mOwner->AddNewGroup(theLandGroup.get());
  theAll->InitFromGroup(theSelection, 0, 0, kkdugtLocation);
  EXPECT_EQ(theLandGroup->GetMemberCount(), 0u);
  EXPECT_EQ(theAll->GetMemberCount(), 5u);
}

TEST_F(KDActiveGroupTest, GroupSpeedIsTheAverageCappedByTheSlowestTimesTheWorldValue) {
  KDUnitClass* theFast = MakeClass(23, 1);
  ActiveRef<KDActiveGroup> theGroup(new KDActiveGroup(mOwner));
  KDComplexUnit* theSlow = MakePlaced(mFoot, 2, 2);
  KDComplexUnit* theQuick = MakePlaced(theFast, 3, 2);
  mOwner->GetClassUpgrade(21)->mSpeed = 2.0f;
  mOwner->GetClassUpgrade(23)->mSpeed = 6.0f;
  theGroup->AddMember(theSlow);
  theGroup->AddMember(theQuick);
  auto theGoal = std::make_unique<KDUGLocation>(GE3DPoint(9, 9, 0), 1, 1, 0, 0.0f, 0, 0, 0, 0, 0);
  theGoal->mUseGroupMovement = 1;
  theGroup->SetGoal(std::move(theGoal), false);
  ASSERT_TRUE(theGroup->UsesGroupMovement());
  // Average 4, slowest 2 × 1.5 = 3.
  EXPECT_FLOAT_EQ(theGroup->GetMaxVelocity(theQuick), 3.0f);
  theGroup->SetGoal(std::make_unique<KDUGLocation>(GE3DPoint(9, 9, 0), 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), false);
  EXPECT_FLOAT_EQ(theGroup->GetMaxVelocity(theQuick), 6.0f);
}

TEST_F(KDActiveGroupTest, AnEmptyGroupWaitsForItsPendingRouteThenDisbandsOnce) {
  ActiveRef<KDProbeGroup> theGroup(new KDProbeGroup(mOwner));
  mOwner->AddNewGroup(theGroup.get());
  KDAutoPathRequest* theRoute = theGroup->AddPendingRoute({0x1234u}, 7);
  theGroup->Update();
  EXPECT_FALSE(theGroup->IsDisbanded());
  theRoute->mDone = true;
  theGroup->Update();
  EXPECT_EQ(theGroup->GetPendingPathCount(), 0u);
  EXPECT_FALSE(theGroup->IsDisbanded());
  for (int32_t i = 0; i < 3; ++i) theGroup->Update();
  EXPECT_TRUE(theGroup->IsDisbanded());
  EXPECT_EQ(mOwner->mDisbandedGroups.size(), 1u);
  mOwner->DropEmptyActiveGroups();
  EXPECT_TRUE(mOwner->mDisbandedGroups.empty());
  EXPECT_TRUE(mOwner->mActiveGroups.empty());
  EXPECT_TRUE(mOwner->mNewGroups.empty());
}

TEST_F(KDActiveGroupTest, RemovingTheOnlyUnitOfAPendingRouteCancelsIt) {
  ActiveRef<KDProbeGroup> theGroup(new KDProbeGroup(mOwner));
  KDComplexUnit* theAlone = MakePlaced(mFoot, 2, 2);
  KDComplexUnit* theOther = MakePlaced(mFoot, 3, 2);
  theGroup->AddMember(theAlone);
  theGroup->AddMember(theOther);
  theGroup->AddPendingRoute({theAlone->mUnitID}, 3);
  theGroup->AddPendingRoute({theOther->mUnitID, theAlone->mUnitID + 100}, 4);
  ASSERT_TRUE(theGroup->RemoveMember(theAlone));
  EXPECT_EQ(theGroup->GetPendingPathCount(), 1u);
  EXPECT_FALSE(theGroup->HasPendingPathFor(theAlone));
  EXPECT_TRUE(theGroup->HasPendingPathFor(theOther));
  EXPECT_EQ(theAlone->mActiveGroup, nullptr);
}

TEST_F(KDActiveGroupTest, TwoReservationsOfOneUnitBlockBothSpotsUntilItLeaves) {
  ActiveRef<KDActiveGroup> theGroup(new KDActiveGroup(mOwner));
  KDComplexUnit* theUnit = MakePlaced(mFoot, 2, 2);
  KDComplexUnit* theAsker = MakePlaced(mFoot, 3, 2);
  theGroup->AddMember(theUnit);
  theGroup->ReservePosition(theUnit, GE3DPoint(5, 5, 0));
  theGroup->ReservePosition(theUnit, GE3DPoint(9, 9, 0));
  EXPECT_TRUE(theGroup->IsPositionTaken(GE3DPoint(5, 5, 0), theAsker));
  EXPECT_TRUE(theGroup->IsPositionTaken(GE3DPoint(9, 9, 0), theAsker));
  EXPECT_FALSE(theGroup->IsPositionTaken(GE3DPoint(5, 5, 0), theUnit));
  EXPECT_TRUE(theGroup->IsNearReservation(GE3DPoint(9, 9, 0)));
  theGroup->RemoveMember(theUnit);
  EXPECT_FALSE(theGroup->IsPositionTaken(GE3DPoint(5, 5, 0), theAsker));
  EXPECT_FALSE(theGroup->IsPositionTaken(GE3DPoint(9, 9, 0), theAsker));
}

TEST_F(KDActiveGroupTest, SavedRecordCarriesTheFinalRepathFlag) {
  KDComplexUnit* theUnit = MakePlaced(mFoot, 2, 2);
  ActiveRef<KDActiveGroup> theGroup(MoveOneUnit(theUnit));
  ASSERT_TRUE(theGroup->IsFinalRepathDone());
  FSMemoryFile theFile;
  ASSERT_EQ(theGroup->Persist(theFile), keseOK);
  theFile.Rewind();
  ActiveRef<KDActiveGroup> theRestored(new KDActiveGroup(mOwner));
  ASSERT_EQ(theRestored->Restore(theFile), keseOK);
  EXPECT_TRUE(theRestored->IsFinalRepathDone());
  EXPECT_EQ(theRestored->GetRestoredIDs(), std::vector<uint32_t>{theUnit->mUnitID});
}

TEST_F(KDActiveGroupTest, AMoveOfOneUnitFinishesTheRepathAtOnceAndGivesItsSlot) {
  KDComplexUnit* theUnit = MakePlaced(mFoot, 2, 2);
  ActiveRef<KDActiveGroup> theGroup(MoveOneUnit(theUnit));
  EXPECT_TRUE(theGroup->IsFinalRepathDone());
  const KDUnitGoal* theGoal = theUnit->GetFrontGoal(0);
  ASSERT_NE(theGoal, nullptr);
  ASSERT_EQ(theGoal->mGoalType, kkdugtLocation);
  GE3DPoint theTarget;
  theGoal->GetTargetPoint(theTarget);
  EXPECT_FLOAT_EQ(theTarget.x, 20.0f);
  EXPECT_FLOAT_EQ(theTarget.y, 20.0f);
  EXPECT_FLOAT_EQ(static_cast<const KDUGLocation*>(theGoal)->mYaw, 0.5f);
  EXPECT_TRUE(theUnit->TestStateBit(17));
  EXPECT_FLOAT_EQ(theUnit->mFormationYaw, 0.5f);
  // The final repath is done: asking for it again changes nothing.
  theGroup->SetOrderAction(kkdgoaGroupFinalRepath);
  theGroup->AssignOrder();
  EXPECT_EQ(theUnit->GetFrontGoal(0), theGoal);
}

TEST_F(KDActiveGroupTest, AQueuedMoveAppendsEachSlotGoalBehindTheMembersGoals) {
  ActiveRef<KDActiveGroup> theGroup(new KDActiveGroup(mOwner));
  std::vector<KDComplexUnit*> theUnits;
  for (int32_t i = 0; i < 3; ++i) {
    KDComplexUnit* theUnit = MakePlaced(mFoot, 2 + i, 2);
    theUnit->PushGoalFront(std::make_unique<KDUGLocation>(GE3DPoint(4, 4, 0), 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), false, 0);
    theUnits.push_back(theUnit);
    theGroup->AddMember(theUnit);
  }
  theGroup->SetGoal(std::make_unique<KDUGLocation>(GE3DPoint(24, 24, 0), 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), true);
  theGroup->SetOrderAction(kkdgoaPrepareToMove);
  theGroup->AssignOrder();
  for (KDComplexUnit* theUnit : theUnits) {
    const KDGoalQueueContainer* theQueue = theUnit->GetGoalList(0);
    ASSERT_NE(theQueue, nullptr);
    ASSERT_EQ(theQueue->GetCount(), 2u);
    GE3DPoint theFirst;
    theUnit->GetFrontGoal(0)->GetTargetPoint(theFirst);
    EXPECT_FLOAT_EQ(theFirst.x, 4.0f);
  }
  // Everyone had a goal: no route is asked for.
  EXPECT_EQ(theGroup->GetPendingPathCount(), 0u);
}

TEST_F(KDActiveGroupTest, MemberTileBoundsAlwaysHoldTheFirstMemberAndTheOthersByTheFilter) {
  KDUnitClass* theClimber = MakeClass(23, 1);
  theClimber->mTerrainPassable[1] = 1;  // capability 1
  ActiveRef<KDActiveGroup> theGroup(new KDActiveGroup(mOwner));
  theGroup->AddMember(MakePlaced(mFoot, 2, 2));
  theGroup->AddMember(MakePlaced(theClimber, 8, 3));
  theGroup->AddMember(MakePlaced(mFoot, 5, 9));
  struct Case {
    int32_t mFilter;
    KDPositionBounds mBounds;
  };
  const Case theCases[] = {
      {0, {2.0f, 2.0f, 8.0f, 9.0f}},  // every member
      {1, {2.0f, 2.0f, 5.0f, 9.0f}},  // those without the capability
      {2, {2.0f, 2.0f, 8.0f, 3.0f}},  // those with it
  };
  for (const Case& theCase : theCases) {
    KDPositionBounds theBounds{-1.0f, -1.0f, -1.0f, -1.0f};
    theGroup->GetMemberTileBounds(theBounds, theCase.mFilter);
    EXPECT_EQ(theBounds.mLeft, theCase.mBounds.mLeft) << theCase.mFilter;
    EXPECT_EQ(theBounds.mTop, theCase.mBounds.mTop) << theCase.mFilter;
    EXPECT_EQ(theBounds.mRight, theCase.mBounds.mRight) << theCase.mFilter;
    EXPECT_EQ(theBounds.mBottom, theCase.mBounds.mBottom) << theCase.mFilter;
  }
  // An empty group leaves the rectangle as it was.
  ActiveRef<KDActiveGroup> theEmpty(new KDActiveGroup(mOwner));
  KDPositionBounds theUntouched{7.0f, 7.0f, 7.0f, 7.0f};
  theEmpty->GetMemberTileBounds(theUntouched, 0);
  EXPECT_EQ(theUntouched.mLeft, 7.0f);
  EXPECT_EQ(theUntouched.mBottom, 7.0f);
}

TEST_F(KDActiveGroupTest, AnActivatedGroupLosesItsGoalAndJoinsItsOwnerOnce) {
  KDComplexUnit* theUnit = MakePlaced(mFoot, 2, 2);
  ActiveRef<KDActiveGroup> theGroup(new KDActiveGroup(mOwner));
  theGroup->AddMember(theUnit);
  theGroup->SetGoal(std::make_unique<KDUGLocation>(GE3DPoint(20, 20, 0), 1, 1, 1, 0.5f, 0, 0, 0, 0, 0), false);
  const size_t theBefore = mOwner->mNewGroups.size();
  theGroup->Activate();
  theGroup->Activate();
  EXPECT_EQ(theGroup->GetGoal(), nullptr);
  EXPECT_EQ(mOwner->mNewGroups.size(), theBefore + 1);
}

// A member that reaches a GroupFinalRepath (7002) while on its way hands the
// order back: the group lays its formation out once more, then never again.
TEST_F(KDActiveGroupTest, AMembersFinalRepathRegroupsItsGroupOnce) {
  ActiveRef<KDActiveGroup> theGroup(new KDActiveGroup(mOwner));
  std::vector<KDComplexUnit*> theUnits;
  for (int32_t i = 0; i < 3; ++i) {
    theUnits.push_back(MakePlaced(mFoot, 2 + i, 2));
    theGroup->AddMember(theUnits.back());
  }
  theGroup->SetGoal(std::make_unique<KDUGLocation>(GE3DPoint(24, 24, 0), 1, 1, 1, 0.5f, 0, 0, 0, 0, 0), false);
  theGroup->SetOrderAction(kkdgoaPrepareToMove);
  theGroup->AssignOrder();
  ASSERT_FALSE(theGroup->IsFinalRepathDone());
  KDComplexUnit* const theAsking = theUnits[1];
  KDUnitGoal* const theFirstGoal = theAsking->GetFrontGoal(0);
  ASSERT_NE(theFirstGoal, nullptr);
  const uint32_t theFirstSerial = theFirstGoal->mSerialNumber;
  // The fixture's classes have no behaviour script: the action is set as
  // the script's state change would set it.
  theAsking->mActionID = kkdgoaGroupFinalRepath;
  theFirstGoal->Update(theAsking);  // the regroup replaces this goal
  EXPECT_TRUE(theGroup->IsFinalRepathDone());
  EXPECT_EQ(theGroup->GetOrderAction(), kkdgoaGroupFinalRepath);
  // Every member got a new slot goal.
  for (KDComplexUnit* theUnit : theUnits) {
    ASSERT_NE(theUnit->GetFrontGoal(0), nullptr);
    EXPECT_EQ(theUnit->GetFrontGoal(0)->mGoalType, kkdugtLocation);
  }
  KDUnitGoal* const theSecondGoal = theAsking->GetFrontGoal(0);
  EXPECT_NE(theSecondGoal->mSerialNumber, theFirstSerial);
  theAsking->mActionID = kkdgoaGroupFinalRepath;
  theSecondGoal->Update(theAsking);
  EXPECT_EQ(theAsking->GetFrontGoal(0), theSecondGoal);
}

// A delivered group path reaches each member as intermediate moves in front
// of its slot goal; without points the member walks on by its own path
// unless it already stands at its target.
TEST_F(KDActiveGroupTest, AGroupPathBecomesIntermediateMovesAheadOfTheSlotGoal) {
  const auto SlotGoal = [](float inX, float inY) {
    return std::make_unique<KDUGLocation>(GE3DPoint(inX, inY, 0), 1, 1, 1, 0.5f, 0, 1, 0, 0, 0);
  };
  KDComplexUnit* theWalker = MakePlaced(mFoot, 2, 2);
  theWalker->PushGoalFront(SlotGoal(24.0f, 24.0f), false, 0);
  theWalker->SetGroupWaypoints({GE3DPoint(10, 10, 0), GE3DPoint(18, 17, 0)});
  const KDGoalQueueContainer* theQueue = theWalker->GetGoalList(0);
  ASSERT_EQ(theQueue->GetCount(), 3u);
  const GE3DPoint theExpected[] = {GE3DPoint(10, 10, 0), GE3DPoint(18, 17, 0), GE3DPoint(24, 24, 0)};
  for (size_t i = 0; i < 3; ++i) {
    const auto* theMove = static_cast<const KDUGLocation*>(theQueue->GetAt(i));
    ASSERT_EQ(theMove->mGoalType, kkdugtLocation);
    EXPECT_EQ(theMove->mTargetPoint.x, theExpected[i].x) << i;
    EXPECT_EQ(theMove->mTargetPoint.y, theExpected[i].y) << i;
    EXPECT_EQ(theMove->mAutoWaypoint, i < 2 ? 1 : 0) << i;
  }
  EXPECT_EQ(static_cast<const KDUGLocation*>(theQueue->GetAt(2))->mGroupPathState, 3);

  struct Case {
    int32_t mX;
    int32_t mY;
    uint8_t mState;  ///< the slot goal's group path state afterwards
  };
  const Case theCases[] = {{4, 4, 4},     // elsewhere: walks on by its own path
                           {24, 24, 3}};  // already there
  for (const Case& theCase : theCases) {
    KDComplexUnit* theUnit = MakePlaced(mFoot, theCase.mX, theCase.mY);
    theUnit->PushGoalFront(SlotGoal(24.0f, 24.0f), false, 0);
    theUnit->SetGroupWaypoints({});
    ASSERT_EQ(theUnit->GetGoalList(0)->GetCount(), 1u);
    EXPECT_EQ(static_cast<const KDUGLocation*>(theUnit->GetFrontGoal(0))->mGroupPathState, theCase.mState) << theCase.mX;
  }
}

// Special categories: the member nearest the target carries the category's
// order alone; the other walks until the target is within its range; the
// group is left empty. Category 12 attacks the unit, category 8 bombards
// its point, and a member already doing the order is not chosen again.
struct KDSpecialCase {
  const char* mName;
  int32_t mClassID;
  int32_t mCategory;
  int32_t mGoalType;  ///< of the nearer member's new goal
};

class KDActiveGroupSpecialTest : public KDActiveGroupTest, public ::testing::WithParamInterface<KDSpecialCase> {};

TEST_P(KDActiveGroupSpecialTest, TheNearerMemberCarriesTheOrderAndTheOtherWalksIntoRange) {
  const KDSpecialCase& theCase = GetParam();
  KDUnitClass* const theClass = MakeClass(theCase.mClassID, 1, "BaseRange = 3\nBaseAttack = 5\n");
  theClass->mMovementDomain = kkdmdLand;
  KDComplexUnit* const theFar = MakePlaced(theClass, 2, 2);
  KDComplexUnit* const theNear = MakePlaced(theClass, 10, 2);
  KDComplexUnit* const theTarget = MakePlaced(mFoot, 20, 2, mEnemy);
  KDSelectedGroup& theSelection = *mOwner->mSelection;
  theSelection.AddMember(theFar);
  theSelection.AddMember(theNear);
  ActiveRef<KDActiveGroup> theGroup(new KDActiveGroup(mOwner));
  theGroup->InitFromGroup(theSelection, 0, theCase.mCategory, kkdugtAttackUnit);
  ASSERT_EQ(theGroup->GetMemberCount(), 2u);
  theGroup->SetGoal(std::make_unique<KDUGAttackUnit>(nullptr, theTarget, uint8_t{1}), false);
  theGroup->SetOrderAction(kkdgoaAttackEnemyUnit);
  theGroup->AssignOrder();
  EXPECT_EQ(theGroup->GetMemberCount(), 0u);
  const KDUnitGoal* const theOrder = theNear->GetFrontGoal(0);
  ASSERT_NE(theOrder, nullptr);
  EXPECT_EQ(theOrder->mGoalType, theCase.mGoalType);
  GE3DPoint thePoint;
  theOrder->GetTargetPoint(thePoint);
  EXPECT_FLOAT_EQ(thePoint.x, 20.0f);
  // Range 3 from the target, on the line from the walker.
  const KDUnitGoal* const theWalk = theFar->GetFrontGoal(0);
  ASSERT_NE(theWalk, nullptr);
  ASSERT_EQ(theWalk->mGoalType, kkdugtLocation);
  theWalk->GetTargetPoint(thePoint);
  EXPECT_NEAR(thePoint.x, 20.0f - theFar->GetAttackRange(), 1e-4f);
  EXPECT_FLOAT_EQ(thePoint.y, 2.0f);

  // Ordered again, the member already on the order is passed over: the
  // walker is the only candidate now.
  ActiveRef<KDActiveGroup> theAgain(new KDActiveGroup(mOwner));
  theAgain->InitFromGroup(theSelection, 0, theCase.mCategory, kkdugtAttackUnit);
  theAgain->SetGoal(std::make_unique<KDUGAttackUnit>(nullptr, theTarget, uint8_t{1}), false);
  theAgain->SetOrderAction(kkdgoaAttackEnemyUnit);
  theAgain->AssignOrder();
  ASSERT_NE(theFar->GetFrontGoal(0), nullptr);
  EXPECT_EQ(theFar->GetFrontGoal(0)->mGoalType, theCase.mGoalType);
  EXPECT_EQ(theNear->GetFrontGoal(0), theOrder);
}

INSTANTIATE_TEST_SUITE_P(Categories, KDActiveGroupSpecialTest,
                         ::testing::Values(KDSpecialCase{"Attack", 1055, 12, kkdugtAttackUnit},
                                           KDSpecialCase{"Bombard", 797, 8, kkdugtAttackGround}),
                         [](const ::testing::TestParamInfo<KDSpecialCase>& inInfo) { return inInfo.param.mName; });

// The citizen filters: which members stay, which walk to the order's tile
// and which are dropped, for a land and a naval citizen, a citizen kept from
// citizen work (class flag 61), a dead citizen, a walking soldier and a
// soldier that cannot move. Only the work filter sends anyone walking.
TEST_F(KDActiveGroupTest, CitizenFiltersKeepTheCitizensTheyNameAndWalkOnlyTheMobileOthers) {
  KDUnitClass* theLand = MakeClass(31, 6);
  KDUnitClass* theNaval = MakeClass(32, 22);
  KDUnitClass* theExempt = MakeClass(33, 6);
  theExempt->mFlags.Set(61);
  KDUnitClass* theStanding = MakeClass(34, 1);
  mOwner->GetClassUpgrade(21)->mSpeed = 2.0f;
  mOwner->GetClassUpgrade(34)->mSpeed = 0.0f;
  enum Fate { kStays, kWalks, kDropped };
  struct Case {
    const char* mName;
    bool mCitizenWork;  ///< PrepareCitizenOrderAt, else KeepCitizens
    std::vector<Fate> mFates;  ///< land, naval, exempt, dead, soldier, standing
  };
  const std::vector<Case> theCases{
      {"KeepCitizens", false, {kStays, kStays, kStays, kDropped, kDropped, kDropped}},
      {"CitizenOrderAt", true, {kStays, kStays, kWalks, kDropped, kWalks, kDropped}},
  };
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    const std::vector<KDComplexUnit*> theUnits{MakePlaced(theLand, 2, 2),  MakePlaced(theNaval, 3, 2),
                                               MakePlaced(theExempt, 4, 2), MakePlaced(theLand, 5, 2),
                                               MakePlaced(mFoot, 6, 2),    MakePlaced(theStanding, 7, 2)};
    ActiveRef<KDActiveGroup> theGroup(new KDActiveGroup(mOwner));
    for (KDComplexUnit* theUnit : theUnits) theGroup->TakeUnit(theUnit, true);
    ASSERT_EQ(theGroup->GetMemberCount(), theUnits.size());
    // A member killed since the group was formed.
    theUnits[3]->mHitPoints = 0;
    const size_t theGroupsBefore = mOwner->mNewGroups.size();
    if (theCase.mCitizenWork) {
      theGroup->PrepareCitizenOrderAt(20, 20, false);
    } else {
      theGroup->KeepCitizens();
    }
    const size_t theWalkersExpected = static_cast<size_t>(std::count(theCase.mFates.begin(), theCase.mFates.end(), kWalks));
    ASSERT_EQ(mOwner->mNewGroups.size(), theGroupsBefore + (theWalkersExpected > 0 ? 1 : 0));
    for (size_t i = 0; i < theUnits.size(); ++i) {
      const Fate theFate = theCase.mFates[i];
      EXPECT_EQ(theGroup->IsMember(theUnits[i]), theFate == kStays) << i;
      const KDUnitGoal* theGoal = theUnits[i]->GetFrontGoal(0);
      EXPECT_EQ(theGoal != nullptr && theGoal->mGoalType == kkdugtLocation, theFate == kWalks) << i;
    }
  }
}

// Who stays for an attack: units that do damage, convert, carry fighters,
// have an attack mode or are of a type that attacks by other means; the
// dead, the incomplete and the harmless leave. The type bound to special
// category 7 stays only in a group of that category.
TEST_F(KDActiveGroupTest, AnAttackKeepsEveryKindOfAttackerAndDropsTheHarmless) {
  KDUnitClass* const theArmed = MakeClass(31, 1);
  mOwner->GetClassUpgrade(31)->mAttack = 10.0f;
  KDUnitClass* const thePriest = MakeClass(32, 1);
  thePriest->mIsPriest = 1;
  KDUnitClass* const theCarrier = MakeClass(33, 1);
  theCarrier->mFlags.Set(42);
  KDUnitClass* const theTower = MakeClass(34, 1);
  theTower->mTargetValues.mBuildingState = 1;
  KDUnitClass* const theCharger = MakeClass(1561, 1);
  KDUnitClass* const theBound = MakeClass(1393, 1);
  theBound->mMovementDomain = kkdmdLand;
  KDUnitClass* const theHarmless = MakeClass(35, 1);
  struct Case {
    const char* mName;
    KDUnitClass* mClass;
    bool mStays;
    bool mIncomplete = false;
    bool mDead = false;
  };
  const std::vector<Case> theCases{
      {"Armed", theArmed, true},         {"Priest", thePriest, true},          {"CarriesFighters", theCarrier, true},
      {"AttackMode", theTower, true},    {"AttacksByOtherMeans", theCharger, true},
      {"BoundOutsideItsCategory", theBound, false},
      {"Harmless", theHarmless, false},  {"ArmedButIncomplete", theArmed, false, true},
      {"ArmedButDead", theArmed, false, false, true},
  };
  std::vector<KDComplexUnit*> theUnits;
  ActiveRef<KDActiveGroup> theGroup(new KDActiveGroup(mOwner));
  for (size_t i = 0; i < theCases.size(); ++i) {
    theUnits.push_back(MakePlaced(theCases[i].mClass, 2 + static_cast<int32_t>(i), 2));
    theGroup->TakeUnit(theUnits.back(), true);
    if (theCases[i].mIncomplete) theUnits.back()->mIsComplete = 0;
  }
  ASSERT_EQ(theGroup->GetMemberCount(), theCases.size());
  for (size_t i = 0; i < theCases.size(); ++i) {
    if (theCases[i].mDead) theUnits[i]->mHitPoints = 0;
  }
  theGroup->RemoveNonAttackers();
  for (size_t i = 0; i < theCases.size(); ++i) EXPECT_EQ(theGroup->IsMember(theUnits[i]), theCases[i].mStays) << theCases[i].mName;

  // In its own special category the bound type is an attacker.
  KDSelectedGroup& theSelection = *mOwner->mSelection;
  KDComplexUnit* const theSpecial = MakePlaced(theBound, 20, 20);
  theSelection.AddMember(theSpecial);
  ActiveRef<KDActiveGroup> theSpecialGroup(new KDActiveGroup(mOwner));
  theSpecialGroup->InitFromGroup(theSelection, 0, 7, kkdugtAttackUnit);
  ASSERT_EQ(theSpecialGroup->GetMembers(), std::vector<KDComplexUnit*>{theSpecial});
  theSpecialGroup->RemoveNonAttackers();
  EXPECT_TRUE(theSpecialGroup->IsMember(theSpecial));
}

// A unit of the weapon-queue role (role code 15) takes its group's orders on
// goal queue 1: a move whose slot lies on land and an attack. A slot off the
// map goes to queue 0 as any unit's move, and a unit of another role moves
// on queue 0.
TEST_F(KDActiveGroupTest, AUnitOfTheWeaponQueueRoleTakesItsGroupOrdersOnQueueOne) {
  KDUnitClass* const theRoleClass = MakeClass(31, 31, "MaxVelocity = 1\nRecordWords560 = 15 0 0 0\n");
  KDUnitClass* const theOtherClass = MakeClass(32, 31, "MaxVelocity = 1\n");
  ASSERT_EQ(theRoleClass->GetRoleCode(), kkdRoleWeaponQueue);
  ASSERT_EQ(theOtherClass->GetRoleCode(), 0);
  KDComplexUnit* const theTarget = MakePlaced(mFoot, 20, 20, mEnemy);
  struct Case {
    const char* mName;
    KDUnitClass* mClass;
    bool mAttack;       ///< an attack on theTarget, else a move to mX, mY
    float mX, mY;
    uint32_t mQueue;    ///< the queue that holds the order
  };
  const Case theCases[] = {
      {"move on land", theRoleClass, false, 24.0f, 24.0f, 1},
      {"move off the map", theRoleClass, false, 40.0f, 40.0f, 0},
      {"attack", theRoleClass, true, 0.0f, 0.0f, 1},
      {"move of another role", theOtherClass, false, 24.0f, 24.0f, 0},
  };
  int32_t theColumn = 2;
  for (const Case& theCase : theCases) {
    KDComplexUnit* const theUnit = MakePlaced(theCase.mClass, theColumn, 2);
    theColumn += 2;
    ASSERT_GT(KDComplexUnit::GetGoalQueueCount(theCase.mClass), 1u) << theCase.mName;
    ActiveRef<KDActiveGroup> theGroup(new KDActiveGroup(mOwner));
    theGroup->AddMember(theUnit);
    if (theCase.mAttack) {
      theGroup->SetGoal(std::make_unique<KDUGAttackUnit>(nullptr, theTarget, uint8_t{1}), false);
      theGroup->SetOrderAction(kkdgoaAttackEnemyUnit);
    } else {
      theGroup->SetGoal(std::make_unique<KDUGLocation>(GE3DPoint(theCase.mX, theCase.mY, 0), 1, 1, 0, 0.0f, 0, 0, 0, 0, 0),
                        false);
      theGroup->SetOrderAction(kkdgoaPrepareToMove);
    }
    theGroup->AssignOrder();
    const KDUnitGoal* const theOrder = theUnit->GetFrontGoal(theCase.mQueue);
    ASSERT_NE(theOrder, nullptr) << theCase.mName;
    EXPECT_EQ(theOrder->mGoalType, theCase.mAttack ? kkdugtAttackUnit : kkdugtLocation) << theCase.mName;
    EXPECT_EQ(theUnit->GetFrontGoal(1 - theCase.mQueue), nullptr) << theCase.mName;
  }
}

// A fortress of the shared garrison lets the owner's whole garrison out,
// wherever its units wait: on an unload order it takes the unload even with
// none of its own aboard, while the owner has units garrisoned; without
// them it only moves, as an empty transport does.
TEST_F(KDActiveGroupTest, AnEmptySharedGarrisonFortressUnloadsWhileItsOwnerHasUnitsGarrisoned) {
  KDUnitClass* theFortressClass = MakeClass(610, 29);
  theFortressClass->mFlags.Set(KDComplexUnit::kFlagSharedGarrison);
  theFortressClass->mContainerValues.mPassengerCapacity = 4;
  theFortressClass->mRecordFloat948 = 3.0f;
  for (const bool theGarrisoned : {false, true}) {
    KDComplexUnit* theFortress = MakePlaced(theFortressClass, 10, 10);
    KDComplexUnit* theSoldier = MakePlaced(mFoot, 4, 4);
    if (theGarrisoned) ASSERT_EQ(mOwner->AddToGarrison(theSoldier), 0);
    ActiveRef<KDActiveGroup> theGroup(new KDActiveGroup(mOwner));
    theGroup->AddMember(theFortress);
    theGroup->SetGoal(std::make_unique<KDUGUnloadTransport>(theFortress, 10, 10, uint8_t{1}), false);
    theGroup->SetOrderAction(kkdgoaUnloadTransport);
    theGroup->AssignOrder();
    const KDUnitGoal* theGoal = theFortress->mCurrentGoal != nullptr ? theFortress->mCurrentGoal : theFortress->GetFrontGoal(0);
    ASSERT_NE(theGoal, nullptr) << theGarrisoned;
    EXPECT_EQ(theGoal->mGoalType, theGarrisoned ? kkdugtUnloadTransport : kkdugtLocation) << theGarrisoned;
    mOwner->ReplaceGarrisonedUnit(theSoldier, nullptr);
    theFortress->ClearGoals(0);
  }
}

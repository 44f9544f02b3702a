// Groups: membership bookkeeping, the saved record, selections and saved
// control groups, and the matching of members to formation slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/units/KDFormation.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "rts/map/RTSTile.h"

namespace {
// Exercises groups on a small map: who belongs to them, how they are saved and restored, and how
// members are paired with slots, routes, regions and clusters. Groups are reference counted, so
// those a test creates are held in a Ref, which calls Dereference where a plain unique_ptr would
// delete. Restoring takes two steps: Restore reads IDs, then RepairPointers turns them into
// members through the world, which needs units made with Findable. The tests share the player
// mOwner with its selection and saved groups, the global gWorld and gContinentManager, and the two
// unit classes set up by the fixture.
template <class T>
struct GroupRelease {
  void operator()(T* inGroup) const { inGroup->Dereference(); }
};
// Holds the reference a group is created with and gives it back at the end of the scope, also when
// a failed ASSERT leaves the test early.
template <class T>
using Ref = std::unique_ptr<T, GroupRelease<T>>;
}  // namespace

// Supplies soldiers (type 12, ability 1) and priests (type 13, ability 3). Their ability bits are
// 2 and 8, so a group with both has the mask 10. Units from Unit are only placed on the map; those
// from Findable are also listed with the owner and have to be taken off that list in TearDown.
class KDGroupTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(32);
    mSoldier = MakeClass(12, 1);
    mSoldier->mAbilities.Set(1);
    mPriest = MakeClass(13, 1);
    mPriest->mAbilities.Set(3);
  }
  KDComplexUnit* Unit(KDUnitClass* inClass, int32_t inX, int32_t inY, int32_t inHitPoints = 100) {
    KDComplexUnit* theUnit = MakePlaced(inClass, inX, inY);
    theUnit->mHitPoints = inHitPoints;
    return theUnit;
  }
  /// A unit the world finds by its id (listed with its owner).
  KDComplexUnit* Findable(KDUnitClass* inClass, int32_t inX, int32_t inY) {
    KDComplexUnit* theUnit = Unit(inClass, inX, inY);
    // Raises the world's player count once. A second call finds 3 already there and skips this, so
    // the remembered original is not overwritten.
    if (gWorld.mNumberOfPlayers < 3) {
      mSavedPlayerCount = gWorld.mNumberOfPlayers;
      gWorld.mNumberOfPlayers = 3;
    }
    mOwner->AddUnit(theUnit, true);
    mListed.push_back(theUnit);
    return theUnit;
  }
  // Undoes Findable before the base fixture tears down what the units stand on. Removal takes two
  // steps, scheduling and then carrying out, and both come before the player count is put back.
  void TearDown() override {
    for (KDComplexUnit* theUnit : mListed) mOwner->ScheduleUnitRemoval(theUnit, true);
    mOwner->RemoveScheduledUnits();
    if (mSavedPlayerCount >= 0) gWorld.mNumberOfPlayers = static_cast<uint32_t>(mSavedPlayerCount);
    KDUnitMapFixture::TearDown();
  }
  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mPriest = nullptr;
  std::vector<KDComplexUnit*> mListed;
  // The wider signed type lets -1 mean "never raised" without clashing with any count a uint32_t
  // can hold.
  int64_t mSavedPlayerCount = -1;
};

TEST_F(KDGroupTest, CountsAndMaskFollowMembersOfOneTypeLeavingInTurn) {
  Ref<KDSavedGroup> theGroup(new KDSavedGroup(mOwner, 0));
  KDComplexUnit* theFirst = Unit(mSoldier, 1, 1);
  KDComplexUnit* theSecond = Unit(mSoldier, 2, 1);
  KDComplexUnit* thePriest = Unit(mPriest, 3, 1);
  for (KDComplexUnit* theUnit : {theFirst, theSecond, thePriest}) theGroup->AddMember(theUnit);
  EXPECT_EQ(theGroup->GetTypeCount(12), 2);
  EXPECT_EQ(theGroup->GetAbilityMask(), (1u << 1) | (1u << 3));
  EXPECT_EQ(theGroup->FindMemberWithAbility(3), thePriest);

  // One soldier remains, so bit 1 has to stay. Clearing a leaving unit's bits without looking at
  // the other members would fail here.
  ASSERT_TRUE(theGroup->RemoveMember(theFirst));
  EXPECT_EQ(theGroup->GetTypeCount(12), 1);
  EXPECT_EQ(theGroup->GetAbilityMask(), (1u << 1) | (1u << 3));

  // With the last soldier gone the type count reaches 0 and bit 1 goes with it: the mask falls
  // from 10 to 8.
  ASSERT_TRUE(theGroup->RemoveMember(theSecond));
  EXPECT_EQ(theGroup->GetTypeCount(12), 0);
  EXPECT_EQ(theGroup->GetAbilityMask(), 1u << 3);
  EXPECT_EQ(theGroup->FindMemberWithAbility(1), nullptr);
  EXPECT_EQ(theGroup->GetMemberCount(), 1u);
}

TEST_F(KDGroupTest, RemovingAStrangerChangesNothing) {
  Ref<KDSavedGroup> theGroup(new KDSavedGroup(mOwner, 0));
  KDComplexUnit* theMember = Unit(mSoldier, 1, 1);
  theGroup->AddMember(theMember);
  // Taken after AddMember, so it includes the group's own hold on the member. A refused removal
  // must not release that.
  const int32_t theReferences = theMember->GetReferenceCount();
  EXPECT_FALSE(theGroup->RemoveMember(Unit(mSoldier, 4, 4)));
  EXPECT_EQ(theGroup->GetMemberCount(), 1u);
  EXPECT_EQ(theGroup->GetTypeCount(12), 1);
  EXPECT_EQ(theMember->GetReferenceCount(), theReferences);
}

// Builds a record with one living and one unknown unit by editing a saved one. The layout is the
// formation type at byte 0, the count at 4 and the IDs from 8, so an ID written at the end only
// needs the count raised to be part of the list.
TEST_F(KDGroupTest, RestoreKeepsTheSavedIdsAndRepairDropsThoseTheWorldNoLongerKnows) {
  Ref<KDSavedGroup> theGroup(new KDSavedGroup(mOwner, 0));
  KDComplexUnit* theLiving = Findable(mSoldier, 1, 1);
  ASSERT_EQ(gWorld.FindUnit(theLiving->mUnitID), theLiving);
  theGroup->AddMember(theLiving);
  FSMemoryFile theFile;
  ASSERT_EQ(theGroup->Persist(theFile), keseOK);
  const uint32_t theGone = 0x7FFFFF01u;
  ASSERT_EQ(theFile.Write(theGone), keseOK);  // a second id, patched into the count below
  theFile.Rewind();
  int32_t theType = 0;
  uint32_t theCount = 0;
  ASSERT_EQ(theFile.Read(theType), keseOK);
  // A new group already has a formation, the short line, without SetFormation having been called.
  EXPECT_EQ(theType, kkdftShortLine);
  ASSERT_EQ(theFile.SetPosition(4), keseOK);
  // Overwrites the count of 1 in place; the living unit's ID and the appended one follow it.
  ASSERT_EQ(theFile.Write(uint32_t{2}), keseOK);
  theFile.Rewind();

  Ref<KDSavedGroup> theRestored(new KDSavedGroup(mOwner, 1));
  ASSERT_EQ(theRestored->Restore(theFile), keseOK);
  // Restore only keeps the IDs, unknown ones included, and the group has no members yet. Which
  // units exist is first asked in RepairPointers.
  EXPECT_EQ(theRestored->GetRestoredIDs(), (std::vector<uint32_t>{theLiving->mUnitID, theGone}));
  EXPECT_EQ(theRestored->GetMemberCount(), 0u);
  theRestored->RepairPointers();
  ASSERT_EQ(theRestored->GetMemberCount(), 1u);
  EXPECT_EQ(theRestored->GetMember(0), theLiving);
  // Repair also rebuilds the type counts, which are not simply left at zero for restored members.
  EXPECT_EQ(theRestored->GetTypeCount(12), 1);
  (void)theCount;
}

TEST_F(KDGroupTest, AGroupWithoutFormationSavesType8AndRestoresKeepingItsOwn) {
  Ref<KDSavedGroup> theGroup(new KDSavedGroup(mOwner, 0));
  theGroup->SetFormation(nullptr);
  FSMemoryFile theFile;
  ASSERT_EQ(theGroup->Persist(theFile), keseOK);
  theFile.Rewind();
  int32_t theType = 0;
  ASSERT_EQ(theFile.Read(theType), keseOK);
  EXPECT_EQ(theType, kkdftNone);
  theFile.Rewind();
  Ref<KDSavedGroup> theRestored(new KDSavedGroup(mOwner, 1));
  KDFormation* theWedge = KDCreateFormation(kkdftDeepWedge);
  theRestored->SetFormation(theWedge);
  // SetFormation has taken its own reference, so the creator's is given up here and the group
  // keeps the wedge alive.
  theWedge->Dereference();
  // The saved "none" does not clear the formation: the wedge set beforehand is still there
  // afterwards.
  ASSERT_EQ(theRestored->Restore(theFile), keseOK);
  ASSERT_NE(theRestored->GetFormation(), nullptr);
  EXPECT_EQ(theRestored->GetFormation()->GetType(), kkdftDeepWedge);
}

TEST_F(KDGroupTest, ACountBeyondWhatAFileCanHoldIsRefused) {
  FSMemoryFile theFile;
  ASSERT_EQ(theFile.Write(int32_t{0}), keseOK);
  // Claims 4294967295 IDs in a file that ends right after the count. Restore must fail and leave
  // its ID list empty; which error it returns is left open.
  ASSERT_EQ(theFile.Write(uint32_t{0xFFFFFFFFu}), keseOK);
  theFile.Rewind();
  Ref<KDSavedGroup> theRestored(new KDSavedGroup(mOwner, 1));
  EXPECT_NE(theRestored->Restore(theFile), keseOK);
  EXPECT_TRUE(theRestored->GetRestoredIDs().empty());
}

// --------------------------------------------------------------- selection
TEST_F(KDGroupTest, SelectionKeepsAClassTogetherOrderedByHitPoints) {
  KDSelectedGroup& theSelection = *mOwner->mSelection;
  KDComplexUnit* theWeak = Unit(mSoldier, 1, 1, 40);
  KDComplexUnit* theStrong = Unit(mSoldier, 2, 1, 60);
  KDComplexUnit* theMiddle = Unit(mSoldier, 3, 1, 50);
  KDComplexUnit* thePriest = Unit(mPriest, 4, 1, 30);
  // Traced by hit points: 40, then 40 60, then 50 goes between them as 40 50 60. The priest has
  // only 30 but goes last, because class comes before hit points.
  for (KDComplexUnit* theUnit : {theWeak, theStrong, theMiddle, thePriest}) theSelection.AddMember(theUnit);
  EXPECT_EQ(theSelection.GetMembers(), (std::vector<KDComplexUnit*>{theWeak, theMiddle, theStrong, thePriest}));
  // Adding a unit that is already selected is ignored, so there is no second entry.
  theSelection.AddMember(theWeak);
  EXPECT_EQ(theSelection.GetMemberCount(), 4u);
}

TEST_F(KDGroupTest, StoredSelectionSavesItsSourceNumberAndRestoresIt) {
  KDSelectedGroup& theSelection = *mOwner->mSelection;
  theSelection.AddMember(Findable(mSoldier, 1, 1));
  theSelection.AddMember(Findable(mPriest, 2, 1));
  KDSavedGroup* theThird = mOwner->GetSavedGroup(3);
  ASSERT_NE(theThird, nullptr);
  // Storing copies the members and also makes the saved group the selection's source, which is
  // what Persist writes as a number.
  theThird->StoreSelection(theSelection);
  EXPECT_EQ(theSelection.GetSourceSavedGroup(), theThird);
  EXPECT_EQ(theThird->GetMembers(), theSelection.GetMembers());

  FSMemoryFile theFile;
  ASSERT_EQ(theSelection.Persist(theFile), keseOK);
  // Skips the type, the count and two IDs, 4 + 4 + 8 = 16 bytes, to reach the source number. The
  // offset holds only for two members.
  ASSERT_EQ(theFile.SetPosition(4 + 4 + 4 * 2), keseOK);
  int32_t theNumber = 0;
  ASSERT_EQ(theFile.Read(theNumber), keseOK);
  EXPECT_EQ(theNumber, 3);

  theFile.Rewind();
  Ref<KDSelectedGroup> theRestored(new KDSelectedGroup(mOwner));
  ASSERT_EQ(theRestored->Restore(theFile), keseOK);
  // Resolves the members and also the source number 3, through the same player, so both selections
  // point to the very same saved group.
  theRestored->RepairPointers();
  EXPECT_EQ(theRestored->GetSourceSavedGroup(), theThird);
  EXPECT_EQ(theRestored->GetMembers(), theSelection.GetMembers());
}

TEST_F(KDGroupTest, ARestoredSelectionHasItsMembersInTheSavedOrder) {
  // Three soldiers of equal hit points: sorted in one by one again, each
  // would go before those already back.
  KDSelectedGroup& theSelection = *mOwner->mSelection;
  // Equal soldiers go in front of earlier ones, so after x = 1, 2, 3 and later 5 the order is 5,
  // 3, 2, 1 and then the priest. Adding the saved list back one at a time would turn the soldiers
  // round to 1, 2, 3, 5.
  for (int32_t x = 1; x <= 3; ++x) theSelection.AddMember(Findable(mSoldier, x, 1));
  theSelection.AddMember(Findable(mPriest, 4, 1));
  theSelection.AddMember(Findable(mSoldier, 5, 1));
  FSMemoryFile theFile;
  ASSERT_EQ(theSelection.Persist(theFile), keseOK);
  theFile.Rewind();
  Ref<KDSelectedGroup> theRestored(new KDSelectedGroup(mOwner));
  ASSERT_EQ(theRestored->Restore(theFile), keseOK);
  theRestored->RepairPointers();
  EXPECT_EQ(theRestored->GetMembers(), theSelection.GetMembers());
  // Keeping the saved order must not bypass the bookkeeping: four soldiers are counted and both
  // ability bits are set.
  EXPECT_EQ(theRestored->GetTypeCount(12), 4);
  EXPECT_EQ(theRestored->GetAbilityMask(), (1u << 1) | (1u << 3));
}

TEST_F(KDGroupTest, AddingOrRemovingAUnitByHandForgetsTheSourceSavedGroup) {
  KDSelectedGroup& theSelection = *mOwner->mSelection;
  KDComplexUnit* theFirst = Unit(mSoldier, 1, 1);
  theSelection.AddMember(theFirst);
  KDSavedGroup* theSaved = mOwner->GetSavedGroup(5);
  theSaved->StoreSelection(theSelection);
  // Selecting the saved group sets it as the source, the state that the next change by hand has to
  // undo.
  theSelection.SelectSavedGroup(*theSaved, true);
  EXPECT_EQ(theSelection.GetSourceSavedGroup(), theSaved);
  theSelection.AddMember(Unit(mPriest, 2, 1));
  EXPECT_EQ(theSelection.GetSourceSavedGroup(), nullptr);
  FSMemoryFile theFile;
  ASSERT_EQ(theSelection.Persist(theFile), keseOK);
  // The selection now holds the soldier and the priest, so the source number is again at byte 16.
  // It reads -1 when there is no source.
  ASSERT_EQ(theFile.SetPosition(4 + 4 + 4 * 2), keseOK);
  int32_t theNumber = 0;
  ASSERT_EQ(theFile.Read(theNumber), keseOK);
  EXPECT_EQ(theNumber, -1);

  // Brings the source back first, so the removal is tested by itself and not on a selection that
  // had already forgotten it. The saved group still holds only the first unit.
  theSelection.SelectSavedGroup(*theSaved, true);
  ASSERT_TRUE(theSelection.RemoveMember(theFirst));
  EXPECT_EQ(theSelection.GetSourceSavedGroup(), nullptr);
}

TEST_F(KDGroupTest, ConvertedAndDeadUnitsLeaveSavedGroupsAtTheNextUpdate) {
  KDSavedGroup& theSaved = *mOwner->GetSavedGroup(2);
  KDComplexUnit* theKept = Unit(mSoldier, 1, 1);
  KDComplexUnit* theConverted = Unit(mSoldier, 2, 1);
  KDComplexUnit* theDead = Unit(mSoldier, 3, 1);
  for (KDComplexUnit* theUnit : {theKept, theConverted, theDead}) theSaved.AddMember(theUnit);
  // Changes the units behind the group's back. Nothing notifies it, so only Update can notice that
  // one has a new player and another no hit points.
  theConverted->mPlayer = mEnemy;
  theDead->mHitPoints = 0;
  theSaved.Update();
  // Returns the unit to its owner after Update has dropped it; this does not bring it back into
  // the group.
  theConverted->mPlayer = mOwner;
  EXPECT_EQ(theSaved.GetMembers(), std::vector<KDComplexUnit*>{theKept});
  EXPECT_EQ(theSaved.GetTypeCount(12), 1);
}

TEST_F(KDGroupTest, CyclingToAnObjectTypeBringsItsFirstUnitToTheFront) {
  KDSelectedGroup& theSelection = *mOwner->mSelection;
  KDComplexUnit* theA1 = Unit(mSoldier, 1, 1, 40);
  KDComplexUnit* theA2 = Unit(mSoldier, 2, 1, 50);
  KDComplexUnit* theB = Unit(mPriest, 3, 1);
  for (KDComplexUnit* theUnit : {theA1, theA2, theB}) theSelection.AddMember(theUnit);
  // The priest moves ahead of the soldiers, who keep their order among themselves. This breaks the
  // order AddMember keeps, hence the resort flag checked below.
  theSelection.CycleToObjectType(13);
  EXPECT_EQ(theSelection.GetMembers(), (std::vector<KDComplexUnit*>{theB, theA1, theA2}));
  EXPECT_TRUE(theSelection.NeedsResort());
}

// ----------------------------------------------------------------- matching
namespace {
// Wraps bare points as entries without a unit. mIndex keeps each point's original place, so a test
// can still tell which is which after matching has reordered the vectors.
std::vector<KDPositionEntry> Entries(const std::vector<GE2DPoint>& inPoints) {
  std::vector<KDPositionEntry> theEntries;
  for (size_t i = 0; i < inPoints.size(); ++i) theEntries.push_back({inPoints[i], 0.0f, 0.0f, nullptr, static_cast<uint32_t>(i)});
  return theEntries;
}
}  // namespace

TEST_F(KDGroupTest, ARowAcrossTheMoveKeepsItsLeftToRightOrder) {
  Ref<KDSavedGroup> theGroup(new KDSavedGroup(mOwner, 0));
  // A row along x walks toward +y; the slots are listed shuffled.
  auto theFrom = Entries({{3, 0}, {0, 0}, {2, 0}, {1, 0}});
  auto theTo = Entries({{11, 20}, {13, 20}, {10, 20}, {12, 20}});
  // Matching reorders both vectors in place, and entry k of one then belongs to entry k of the
  // other. Here a member at x pairs with the slot at 10 + x, such as 3 with 13.
  theGroup->MatchPositions(theFrom, theTo);
  ASSERT_EQ(theFrom.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(theTo[k].mPosition.x - 10.0f, theFrom[k].mPosition.x) << k;
}

// Covers two inputs with no usable direction. In the first, all members stand at (5, 5). In the
// second, members and slots have the same centre, (5, 5), so the move has length zero and
// normalising it would divide by zero.
TEST_F(KDGroupTest, MembersAllAtOnePointOrMovesWithoutDirectionPairWithoutNaN) {
  Ref<KDSavedGroup> theGroup(new KDSavedGroup(mOwner, 0));
  for (const auto& [theFromPoints, theToPoints] :
       std::vector<std::pair<std::vector<GE2DPoint>, std::vector<GE2DPoint>>>{
           {{{5, 5}, {5, 5}, {5, 5}}, {{4, 9}, {6, 9}, {5, 9}}},
           {{{4, 5}, {6, 5}, {5, 5}}, {{5, 4}, {5, 6}, {5, 5}}}}) {
    auto theFrom = Entries(theFromPoints);
    auto theTo = Entries(theToPoints);
    theGroup->MatchPositions(theFrom, theTo);
    std::vector<uint32_t> theUsed;
    for (const KDPositionEntry& theEntry : theTo) {
      EXPECT_FALSE(std::isnan(theEntry.mAcross) || std::isnan(theEntry.mAlong));
      theUsed.push_back(theEntry.mIndex);
    }
    // Sorted, the indices must be exactly 0, 1, 2: each slot is still there once, with none lost
    // or doubled.
    std::sort(theUsed.begin(), theUsed.end());
    EXPECT_EQ(theUsed, (std::vector<uint32_t>{0, 1, 2}));
    // The same input gives the same pairing.
    auto theAgainFrom = Entries(theFromPoints);
    auto theAgainTo = Entries(theToPoints);
    // Starts from fresh entries, because the first call has already reordered the others. Ties
    // must not be settled by chance.
    theGroup->MatchPositions(theAgainFrom, theAgainTo);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(theAgainFrom[k].mIndex, theFrom[k].mIndex);
      EXPECT_EQ(theAgainTo[k].mIndex, theTo[k].mIndex);
    }
  }
}

TEST(KDSignedDistanceToLine, SignSaysTheSideAndALineOfNoLengthGivesZero) {
  // Looking from the first point to the second, here toward +y, the left side is positive and the
  // right side negative. The line's length of 2 does not scale the result, which is a true
  // distance of 3.
  EXPECT_FLOAT_EQ(KDSignedDistanceToLine({0, 0}, {0, 2}, {-3, 1}), 3.0f);
  EXPECT_FLOAT_EQ(KDSignedDistanceToLine({0, 0}, {0, 2}, {3, 1}), -3.0f);
  // A line whose ends coincide has no side, and dividing by its length would be a division by
  // zero, so the answer is exactly 0.
  EXPECT_EQ(KDSignedDistanceToLine({1, 1}, {1, 1}, {4, 5}), 0.0f);
}

TEST_F(KDGroupTest, AssignSlotsGivesEachMemberTheSlotOnItsSide) {
  Ref<KDSavedGroup> theGroup(new KDSavedGroup(mOwner, 0));
  KDComplexUnit* theLeft = Unit(mSoldier, 2, 2);
  KDComplexUnit* theRight = Unit(mSoldier, 6, 2);
  // The slots start crossed: the left unit has the one at x = 16 and the right unit the one at 12.
  // AssignSlots swaps the units and leaves the slot positions where they are.
  std::vector<KDFormationSlot> theSlots{{GE3DPoint(16, 20, 0), theLeft, 0.0f}, {GE3DPoint(12, 20, 0), theRight, 0.0f}};
  theGroup->AssignSlots(theSlots);
  EXPECT_EQ(theSlots[0].mUnit, theRight);
  EXPECT_EQ(theSlots[1].mUnit, theLeft);
  EXPECT_EQ(theSlots[0].mPosition.x, 16.0f);
}

// A found route's inner nodes become each member's intermediate moves ahead
// of its slot goal: none for a route of two nodes, three for five.
TEST_F(KDGroupTest, ADeliveredRouteGivesEveryMemberOneWaypointPerInnerNode) {
  struct Case {
    int32_t mNodes;
    size_t mQueued;  ///< goals in each member's queue 0 afterwards
  };
  for (const Case& theCase : {Case{2, 1}, Case{5, 4}}) {
    Ref<KDSavedGroup> theGroup(new KDSavedGroup(mOwner, 0));
    KDFormation* theLine = KDCreateFormation(kkdftShortLine);
    theGroup->SetFormation(theLine);
    theLine->Dereference();
    std::vector<uint32_t> theIDs;
    for (int32_t i = 0; i < 3; ++i) {
      KDComplexUnit* theUnit = Findable(mSoldier, 2 + i, 2);
      // Queues the member's slot goal before the route arrives. Its auto-waypoint flag is 0 and
      // its group path state 1, while the moves added later carry the auto-waypoint flag.
      theUnit->PushGoalFront(std::make_unique<KDUGLocation>(GE3DPoint(26.0f + i, 26.0f, 0), 1, 1, 1, 0.0f, 0, 1, 0, 0, 0),
                             false, 0);
      theGroup->AddMember(theUnit);
      theIDs.push_back(theUnit->mUnitID);
    }
    auto* theRoute = new KDAutoPathRequest;
    // Five nodes lie at (3, 3), (8, 8), (13, 13), (18, 18) and (23, 23). The first and last are
    // the ends, so move k is expected near 8 + 5k on both axes.
    for (int32_t n = 0; n < theCase.mNodes; ++n) theRoute->mRoutePoints.push_back(U2DPoint{3 + 5 * n, 3 + 5 * n});
    // Marks the search as finished, so the group can be given the route without a path finder
    // running.
    theRoute->mDone = true;
    KDGroupPathRequest theFound(theIDs, theRoute, 0);
    // The group request holds the route from here on, so the test's own reference can go only
    // after theFound is built.
    theRoute->Dereference();
    theGroup->OnGroupPathFound(theFound);
    for (KDComplexUnit* theUnit : theGroup->GetMembers()) {
      const KDGoalQueueContainer* theQueue = theUnit->GetGoalList(0);
      ASSERT_EQ(theQueue->GetCount(), theCase.mQueued) << theCase.mNodes << " nodes, unit " << theUnit->mUnitID;
      // The slot goal stays last; the moves before it follow the route.
      const auto* theSlot = static_cast<const KDUGLocation*>(theQueue->GetAt(theCase.mQueued - 1));
      EXPECT_EQ(theSlot->mTargetPoint.y, 26.0f);
      // Written as k + 1 < count so that the final goal, the slot itself, is left out without
      // subtracting from an unsigned value.
      for (size_t k = 0; k + 1 < theCase.mQueued; ++k) {
        const auto* theMove = static_cast<const KDUGLocation*>(theQueue->GetAt(k));
        EXPECT_EQ(theMove->mAutoWaypoint, 1) << k;
        // Members need not walk exactly on the nodes. Neighbouring nodes are about 7.1 apart, so a
        // tolerance of 3 allows an offset but cannot accept the wrong node.
        EXPECT_LT(std::hypot(theMove->mTargetPoint.x - (8.0f + 5.0f * k), theMove->mTargetPoint.y - (8.0f + 5.0f * k)), 3.0f)
            << k;
      }
    }
  }
}

// The main region holds the most members; equal counts go to the lower
// region id.
TEST_F(KDGroupTest, TheMainRegionHoldsTheMostMembersAndTiesGoToTheLowestId) {
  // Two cliff walls cut the map into three land regions.
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x : {10, 20}) {
      // Both walls run the full height of the map, leaving the strips x 0 to 9, 11 to 19 and 21 to
      // 31 with no way round.
      if (RTSTile* theTile = mMap->GetTile(x, y)) theTile->SetTerrainType(kRTSTerrainCliff, x, y, *mMap);
    }
  }
  // Regions are worked out from the terrain, so this has to follow the walls and come before any
  // region ID is read.
  gContinentManager.AnalyzeContinents(*mMap);
  const int32_t theColumns[3] = {4, 15, 26};
  uint16_t theRegions[3];
  // The IDs are whatever the analysis hands out, left to right or not, so the cases take their
  // expected values from this array and use the minimum for ties.
  for (size_t r = 0; r < 3; ++r) theRegions[r] = gContinentManager.GetRegionId(theColumns[r], 5);
  // All three pairs are checked, because two strips sharing an ID would add their members together
  // and spoil the counts below.
  ASSERT_NE(theRegions[0], theRegions[1]);
  ASSERT_NE(theRegions[1], theRegions[2]);
  ASSERT_NE(theRegions[0], theRegions[2]);
  struct Case {
    int32_t mCounts[3];  ///< members in each region
    uint16_t mExpected;
  };
  const Case theCases[] = {
      {{1, 3, 0}, theRegions[1]},
      {{2, 0, 2}, std::min(theRegions[0], theRegions[2])},
      {{1, 1, 1}, *std::min_element(theRegions, theRegions + 3)},
      {{0, 0, 2}, theRegions[2]},
  };
  for (const Case& theCase : theCases) {
    // A new selection for each case keeps earlier members out of the count, though their units
    // remain on the map.
    Ref<KDSelectedGroup> theSelection(new KDSelectedGroup(mOwner));
    for (size_t r = 0; r < 3; ++r) {
      for (int32_t i = 0; i < theCase.mCounts[r]; ++i) theSelection->AddMember(Unit(mSoldier, theColumns[r], 5 + 2 * i));
    }
    EXPECT_EQ(theSelection->GetMainRegion(), theCase.mExpected)
        << theCase.mCounts[0] << " " << theCase.mCounts[1] << " " << theCase.mCounts[2];
  }
  // The region data is global and describes this test's map, so it is cleared before that map goes
  // away.
  gContinentManager.ClearAll();
}

// ----------------------------------------------------------------- clusters
TEST_F(KDGroupTest, ClustersSplitByDistancePassabilityAndKind) {
  // Soldiers can pass only terrain 0, while the hovercraft also passes terrain 1. That difference
  // alone keeps it out of the soldiers' cluster, although it stands among them.
  mSoldier->mTerrainPassable[0] = 1;
  KDUnitClass* theHovercraft = MakeClass(14, 1);
  theHovercraft->mTerrainPassable[0] = 1;
  theHovercraft->mTerrainPassable[1] = 1;
  KDUnitClass* theAircraft = MakeClass(15, 1);
  theAircraft->mMovementDomain = kkdmdAir;
  KDUnitClass* theFort = MakeClass(16, 31);
  std::vector<KDComplexUnit*> theMembers;
  theMembers.push_back(MakePlaced(theAircraft, 5, 5));
  // Eight soldiers fill x 1 to 4 and y 1 to 2, well within reach of each other. They take indices
  // 1 to 8; the hovercraft is 9, the fort 10, the distant soldier 11 and the second aircraft 12.
  for (int32_t i = 0; i < 8; ++i) theMembers.push_back(MakePlaced(mSoldier, 1 + i % 4, 1 + i / 4));
  theMembers.push_back(MakePlaced(theHovercraft, 2, 2));
  theMembers.push_back(MakePlaced(theFort, 4, 4));
  theMembers.push_back(MakePlaced(mSoldier, 31, 31));
  theMembers.push_back(MakePlaced(theAircraft, 6, 5));
  std::vector<KDGroupCluster> theClusters;
  KDBuildGroupClusters(theMembers, theClusters, 10, true);
  // The five are the distant soldier, the hovercraft, the block of eight, the fort and the pair of
  // aircraft.
  ASSERT_EQ(theClusters.size(), 5u);
  // Ground clusters in the order they were made (members visited last first).
  EXPECT_EQ(theClusters[0].mKind, KDGroupCluster::kGround);
  EXPECT_EQ(theClusters[0].mMembers, std::vector<KDComplexUnit*>{theMembers[11]});
  EXPECT_EQ(theClusters[1].mMembers, std::vector<KDComplexUnit*>{theMembers[9]});
  EXPECT_EQ(theClusters[2].mKind, KDGroupCluster::kGround);
  EXPECT_EQ(theClusters[2].mMembers.size(), 8u);
  EXPECT_EQ(theClusters[3].mKind, KDGroupCluster::kBuilding);
  EXPECT_EQ(theClusters[4].mKind, KDGroupCluster::kAir);
  // The aircraft share one cluster, listed last although member 12 is visited first: ground
  // clusters come first, then buildings, then air. Within it the backward visit shows again, 12
  // before 0.
  EXPECT_EQ(theClusters[4].mMembers, (std::vector<KDComplexUnit*>{theMembers[12], theMembers[0]}));
}

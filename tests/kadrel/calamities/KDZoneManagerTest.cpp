// The zone base and manager on a small map: membership by shape, moves of
// units and of zones, the region table's cells, the update walk with its
// deferred removals, unit replacement and the checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/calamities/KDZUnitBasedTimer.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneContainer.h"
#include "kadrel/calamities/KDZoneGatherer.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/calamities/KDZoneRegionTable.h"
#include "tests/kadrel/calamities/KDZoneMapFixture.h"

namespace {

/// A circle zone of the given radius acting on every living unit; its
/// update runs a test hook and counts its calls.
class KDTestZone : public KDZoneBase {
 public:
  // Each instance takes a fresh id from the manager and registers under kind 1, the kind that a
  // later test passes to GetZoneContainer. The circle has no place yet, so the caller must fill
  // the shape from a descriptor before the zone is registered.
  KDTestZone(KDComplexUnit* inSource, float inRadius, int32_t inPlayer)
      : KDZoneBase(gZoneManager.TakeZoneID(), 1, inSource, std::make_unique<KDZoneShape2DCircleFloat>(), inPlayer),
        mRadius(inRadius) {}
  void BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const override {
    KDZoneBase::BuildShapeDescriptor(outDescriptor, inX, inY);
    // The base fills the descriptor first, then the radius goes into both half extents, which
    // makes the shape a circle and not an ellipse.
    outDescriptor.mHalfWidth = outDescriptor.mHalfHeight = mRadius;
  }
  bool CanAffect(KDComplexUnit* inUnit) const override { return inUnit != nullptr && inUnit->mHitPoints > 0; }
  // The return value decides the zone's fate: true keeps it, false tells the manager that it has
  // run out. Without a hook the zone lives on and its next update time stays as it was.
  bool Update(uint32_t inNow) override {
    ++mUpdates;
    return mOnUpdate ? mOnUpdate(inNow) : true;
  }
  void OnExpire(bool) override { ++mExpiries; }

  float mRadius;
  int32_t mUpdates = 0;
  int32_t mExpiries = 0;
  std::function<bool(uint32_t)> mOnUpdate;
};

// A gatherer that turns nothing down, so what FindZones returns depends only on which zones the
// region table and their shapes offer for the tile.
class KDAnyZone : public KDZFOZoneGathererBase {
 public:
  bool Accept(KDZoneBase*) override {
    mFound = 1;
    return true;
  }
};

class KDZoneManagerTest : public KDZoneMapFixture {
 protected:
  /// A registered circle zone centred at the point.
  KDTestZone* AddZone(float inX, float inY, float inRadius, KDComplexUnit* inSource = nullptr) {
    // The new zone starts with one reference, held by this helper. After registration that
    // reference is given up, so the returned pointer owns nothing. A test that reads the zone
    // after its removal must call Reference first.
    auto* theZone = new KDTestZone(inSource, inRadius, 1);
    KDZoneShapeDescriptor theDescriptor;
    theZone->BuildShapeDescriptor(theDescriptor, inX, inY);
    // The shape has to stand in its place before AddZone, because registration sorts the nearby
    // units by it.
    theZone->GetShape()->SetFromDescriptor(theDescriptor);
    gZoneManager.AddZone(theZone, true);
    // The link from the unit back to its zone is made here, apart from the registration. The tests
    // rely on it when they move, replace or release the source.
    if (inSource != nullptr) inSource->AddGeneratedZone(theZone);
    theZone->Dereference();
    return theZone;
  }
  /// Moves the unit as the movement models do: tile lists, cells, then the
  /// unit's zone hook.
  void MoveUnit(KDComplexUnit* ioUnit, float inX, float inY) {
    // Both removals look the unit up by its old tile, so they must come before mTileX and mTileY
    // change. Otherwise the unit would stay listed where it no longer stands. The null checks
    // cover a unit whose tile is off the map.
    if (RTSTile* theTile = mMap->GetTile(ioUnit->mTileX, ioUnit->mTileY)) theTile->RemoveUnit(ioUnit);
    if (auto* theCell = mMap->GetComplexUnitTable()->GetRegionOfTile(ioUnit->mTileX, ioUnit->mTileY)) {
      theCell->Remove(ioUnit);
    }
    // The position is kept twice, in the last row of the transformation and in mPosition, and the
    // two must agree.
    ioUnit->mModelTransformation(3, 0) = inX;
    ioUnit->mModelTransformation(3, 1) = inY;
    ioUnit->mPosition.x = inX;
    ioUnit->mPosition.y = inY;
    // The cast cuts the fraction off, so 20.5 lands on tile 20.
    ioUnit->mTileX = static_cast<int32_t>(inX);
    ioUnit->mTileY = static_cast<int32_t>(inY);
    Place(ioUnit);
    // This comes last, when position, tile and cell all show the new place. It refreshes the zones
    // acting on the unit. Zones the unit generates are moved by a separate call to
    // UpdateGeneratedZones.
    gZoneManager.UpdateUnitZones(ioUnit, ioUnit->GetPosition(), true);
  }
  static bool Lists(const std::vector<KDZoneBase*>& inList, const KDZoneBase* inZone) {
    return std::find(inList.begin(), inList.end(), inZone) != inList.end();
  }

};

TEST_F(KDZoneManagerTest, AddingAZoneSortsTheUnitsAroundIt) {
  KDComplexUnit* theInside = MakePlaced(mClass, 10, 10);
  // The circle reaches 3 tiles from (10, 10), so its bounding square ends at 13 on both axes and
  // still takes in this corner. The unit is therefore potential but not a member.
  KDComplexUnit* theCorner = MakePlaced(mClass, 13, 13);  // in the tile bounds, 4.2 tiles away
  KDComplexUnit* theFar = MakePlaced(mClass, 30, 30);
  KDTestZone* theZone = AddZone(10.0f, 10.0f, 3.0f);
  EXPECT_TRUE(theZone->HoldsUnit(theInside));
  EXPECT_TRUE(Lists(theInside->mZonesAffectedBy, theZone));
  EXPECT_TRUE(theZone->HoldsPotentialUnit(theCorner));
  EXPECT_TRUE(Lists(theCorner->mPotentialZones, theZone));
  EXPECT_FALSE(theZone->HoldsUnit(theFar) || theZone->HoldsPotentialUnit(theFar));
  // The potential unit steps inside, the member leaves the bounds.
  MoveUnit(theCorner, 11.0f, 11.0f);
  MoveUnit(theInside, 30.0f, 10.0f);
  EXPECT_TRUE(theZone->HoldsUnit(theCorner));
  EXPECT_FALSE(theZone->HoldsPotentialUnit(theCorner));
  EXPECT_FALSE(theZone->HoldsUnit(theInside));
  EXPECT_TRUE(theInside->mZonesAffectedBy.empty());
  // A unit walking in from afar is found through the region table.
  MoveUnit(theFar, 9.0f, 9.0f);
  EXPECT_TRUE(theZone->HoldsUnit(theFar));
}

TEST_F(KDZoneManagerTest, WithoutPotentialUnitsOnlyMembersAreTracked) {
  KDComplexUnit* theCorner = MakePlaced(mClass, 13, 13);
  auto* theZone = new KDTestZone(nullptr, 3.0f, 1);
  // The flag must be set before AddZone, since registration is what fills the lists. That is why
  // this test builds its zone by hand instead of using the helper. The unit stands where the first
  // test finds a potential one.
  theZone->mAddPotentialUnits = 0;
  KDZoneShapeDescriptor theDescriptor;
  theZone->BuildShapeDescriptor(theDescriptor, 10.0f, 10.0f);
  theZone->GetShape()->SetFromDescriptor(theDescriptor);
  gZoneManager.AddZone(theZone, true);
  theZone->Dereference();
  EXPECT_TRUE(theZone->GetPotentialUnits().empty());
  EXPECT_TRUE(theCorner->mPotentialZones.empty());
}

TEST_F(KDZoneManagerTest, AZoneFollowsItsSourceUnit) {
  KDComplexUnit* theSource = MakePlaced(mClass, 5, 5);
  KDComplexUnit* theOther = MakePlaced(mClass, 20, 20);
  KDTestZone* theZone = AddZone(5.0f, 5.0f, 2.0f, theSource);
  ASSERT_FALSE(theZone->HoldsUnit(theOther));
  // The source ends about 0.7 tiles from the other unit, inside the radius of 2. Before the move
  // they were some 21 tiles apart.
  MoveUnit(theSource, 20.5f, 20.5f);
  gZoneManager.UpdateGeneratedZones(theSource, theSource->GetPosition(), true);
  EXPECT_TRUE(theZone->HoldsUnit(theOther));
  // The region table lists the zone where it now is, and no longer where it was.
  KDAnyZone theGatherer;
  std::vector<KDZoneBase*> theFound;
  EXPECT_EQ(gZoneManager.FindZones(20, 20, theGatherer, theFound, true, false), 1u);
  // The result list is emptied so that the second search starts afresh.
  theFound.clear();
  EXPECT_EQ(gZoneManager.FindZones(5, 5, theGatherer, theFound, true, false), 0u);
  // Off the map it has no members; back on it, it lists them again.
  theSource->mTileX = kRTSOffMap;
  gZoneManager.UpdateGeneratedZones(theSource, theSource->GetPosition(), true);
  EXPECT_TRUE(theZone->IsInactive());
  EXPECT_EQ(theZone->mUnitWasOffMap, 1);
  EXPECT_TRUE(theZone->GetUnits().empty());
  theSource->mTileX = 20;
  gZoneManager.UpdateGeneratedZones(theSource, theSource->GetPosition(), true);
  EXPECT_FALSE(theZone->IsInactive());
  // The return to the map makes the zone active again. The member list is checked only after this
  // call has filled it.
  theZone->Initialize(false);
  EXPECT_TRUE(theZone->HoldsUnit(theOther));
}

TEST_F(KDZoneManagerTest, FifteenAndSixteenNewCellsFindTheSameUnits) {
  std::vector<KDComplexUnit*> theUnits;
  for (int32_t x = 10; x < 14; ++x) theUnits.push_back(MakePlaced(mClass, x, 10));
  for (const size_t theCount : {size_t{15}, size_t{16}}) {
    auto* theZone = new KDTestZone(nullptr, 8.0f, 1);
    KDZoneShapeDescriptor theDescriptor;
    theZone->BuildShapeDescriptor(theDescriptor, 12.0f, 12.0f);
    theZone->GetShape()->SetFromDescriptor(theDescriptor);
    gZoneManager.AddZone(theZone, false);
    std::vector<KDZoneCell> theCells;
    // The cells run along row 10 from x = 10, to x = 24 for fifteen and x = 25 for sixteen. Both
    // runs cover the four units at x = 10 to 13, each less than 3 tiles from the centre and so
    // well inside the radius of 8.
    for (int32_t x = 10; theCells.size() < theCount; ++x) theCells.push_back({x, 10});
    theZone->UpdateUnits(theCells);
    std::vector<KDComplexUnit*> theMembers = theZone->GetUnits();
    // Both sides are sorted by address, because the test asks for the same set of units and not
    // for the order in which they were gathered.
    std::sort(theMembers.begin(), theMembers.end());
    std::vector<KDComplexUnit*> theExpected = theUnits;
    std::sort(theExpected.begin(), theExpected.end());
    EXPECT_EQ(theMembers, theExpected) << theCount;
    // The test kept its own reference here, so it removes the zone and then lets go of it. The
    // second count starts without the first zone.
    gZoneManager.RemoveZone(theZone);
    theZone->Dereference();
  }
}

struct CellCase {
  int32_t mTile;
  int32_t mCell;  ///< -1: outside the grid
};
class KDZoneRegionCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(KDZoneRegionCells, TilesDivideTowardZero) {
  KDZoneRegionTable theTable(48, 3);
  EXPECT_EQ(theTable.GetCellsPerSide(), 16);
  // Only the column varies, with row 0 fixed. The result is compared by address with the cell
  // fetched directly, so a neighbouring cell would not pass.
  KDZoneRegion* const theRegion = theTable.GetRegionOfTile(GetParam().mTile, 0);
  if (GetParam().mCell < 0) {
    EXPECT_EQ(theRegion, nullptr);
  } else {
    EXPECT_EQ(theRegion, theTable.GetRegion(GetParam().mCell, 0));
  }
}

// With 3 tiles to a cell, 2 / 3 = 0 and 47 / 3 = 15, the last cell, while 48 / 3 = 16 lies past
// it. Below zero, -1 / 3 is cut to 0 and so still finds the first cell; only at -3 does the
// quotient reach -1 and fall outside.
INSTANTIATE_TEST_SUITE_P(Zones, KDZoneRegionCells,
                         ::testing::Values(CellCase{3, 1}, CellCase{2, 0}, CellCase{-1, 0}, CellCase{-3, -1},
                                           CellCase{47, 15}, CellCase{48, -1}));

TEST_F(KDZoneManagerTest, NothingDueUpdatesNothing) {
  KDTestZone* theZone = AddZone(10.0f, 10.0f, 2.0f);
  theZone->mNextUpdateTime = 5000;
  gZoneManager.Update(1000);
  EXPECT_EQ(theZone->mUpdates, 0);
  EXPECT_EQ(gZoneManager.GetEarliestUpdateTime(), 5000);
  // The bound is inclusive: one tick before the stored time nothing is due, at exactly that time
  // the walk is.
  EXPECT_FALSE(gZoneManager.IsDue(4999));
  EXPECT_TRUE(gZoneManager.IsDue(5000));
  // The zone sets its own next time during the update, 5000 + 2000 = 7000. The manager must read
  // it after the hook has run to report the new earliest time.
  theZone->mOnUpdate = [theZone](uint32_t inNow) {
    theZone->mNextUpdateTime = static_cast<int32_t>(inNow) + 2000;
    return true;
  };
  gZoneManager.Update(5000);
  EXPECT_EQ(theZone->mUpdates, 1);
  EXPECT_EQ(gZoneManager.GetEarliestUpdateTime(), 7000);
  // With no updateable zone left the next look is 30 s on.
  gZoneManager.RemoveZone(theZone);
  // The idle span is counted from the time of this update, not from the 7000 left by the removed
  // zone.
  gZoneManager.Update(8000);
  EXPECT_EQ(gZoneManager.GetEarliestUpdateTime(), 8000 + KDZoneManager::kIdleUpdateSpan);
}

TEST_F(KDZoneManagerTest, RemovalsDuringTheWalkWaitAndSkipTheRemoved) {
  KDTestZone* theVictim = AddZone(10.0f, 10.0f, 2.0f);  // walked after the remover
  // Added second yet updated first, since the walk goes from the newest entry back to the oldest.
  // Swapping these two additions would let the victim update before it is removed.
  KDTestZone* theRemover = AddZone(20.0f, 20.0f, 2.0f);
  // If the walk did reach the victim, this false would expire it, so the zero counts below show
  // that it was passed over entirely.
  theVictim->mOnUpdate = [](uint32_t) { return false; };
  theRemover->mOnUpdate = [theRemover, theVictim](uint32_t) {
    gZoneManager.RemoveZone(theVictim);
    gZoneManager.RemoveZone(theRemover);
    // Still listed while the walk runs.
    EXPECT_EQ(gZoneManager.GetUpdateList().size(), 2u);
    return true;
  };
  // Removal drops the manager's reference, and the counters are read afterwards, so the test must
  // hold both zones itself.
  theVictim->Reference();
  theRemover->Reference();
  gZoneManager.Update(100);
  EXPECT_EQ(theRemover->mUpdates, 1);
  EXPECT_EQ(theVictim->mUpdates, 0);
  EXPECT_EQ(theVictim->mExpiries, 0);
  EXPECT_TRUE(gZoneManager.GetUpdateList().empty());
  EXPECT_EQ(gZoneManager.GetZoneCount(), 0u);
  theVictim->Dereference();
  theRemover->Dereference();
}

TEST_F(KDZoneManagerTest, AZoneThatRunsOutIsRetiredEvenWhenItRescheduled) {
  KDComplexUnit* theSource = MakePlaced(mClass, 10, 10);
  KDComplexUnit* theMember = MakePlaced(mClass, 11, 10);
  KDTestZone* theZone = AddZone(10.0f, 10.0f, 2.0f, theSource);
  ASSERT_TRUE(theZone->HoldsUnit(theMember));
  // The hook asks for another update at 100100 and also reports that the zone has run out. The
  // return value has to win over the new time.
  theZone->mOnUpdate = [theZone](uint32_t inNow) {
    theZone->mNextUpdateTime = static_cast<int32_t>(inNow) + 100000;
    return false;
  };
  theZone->Reference();
  gZoneManager.Update(100);
  EXPECT_EQ(theZone->mExpiries, 1);
  EXPECT_EQ(gZoneManager.GetZoneCount(), 0u);
  EXPECT_TRUE(theSource->mGeneratedZones.empty());
  EXPECT_TRUE(theMember->mZonesAffectedBy.empty());
  // Only the test's own reference is left, which shows that the manager, the source and the member
  // have all let go of the zone.
  EXPECT_EQ(theZone->GetReferenceCount(), 1);
  theZone->Dereference();
}

TEST_F(KDZoneManagerTest, AReplacedSourceHandsTheZoneToTheNewOwner) {
  KDComplexUnit* theSource = MakePlaced(mClass, 10, 10);
  KDComplexUnit* theMember = MakePlaced(mClass, 11, 10);
  KDTestZone* theZone = AddZone(10.0f, 10.0f, 2.0f, theSource);
  KDComplexUnit* theNew = MakeUnit(mClass, 10.0f, 10.0f, mEnemy);
  // The height in the transformation is matched to mPosition before the unit goes on the map, so
  // that both records of its position agree.
  theNew->mModelTransformation(3, 2) = theNew->mPosition.z;
  Place(theNew);
  // The old unit comes first and the new one second. The zone was made for player 1, and its owner
  // must change along with its source, while its members stay.
  gZoneManager.ReplaceUnit(theSource, theNew);
  EXPECT_EQ(theZone->GetSourceUnit(), theNew);
  EXPECT_EQ(theZone->mOwningPlayerID, 2);
  EXPECT_TRUE(theZone->HoldsUnit(theMember));
}

TEST_F(KDZoneManagerTest, ZonesAreListedInIdOrderWhicheverAUnitMetFirst) {
  // Two equal zones over one unit: the older and the newer, each brought
  // over it first. Whichever came first, the unit, its container and the
  // region cell list them alike, so a loaded game, which enters them in
  // another order, picks the same one.
  for (const bool theNewerFirst : {false, true}) {
    // In the first pass the older zone lies over the unit from the start and the newer one is
    // brought in; in the second pass the two change places. The unit at (10, 11) is one tile from
    // the shared centre, inside both radii of 2.
    KDComplexUnit* theSourceA = MakePlaced(mClass, theNewerFirst ? 30 : 10, theNewerFirst ? 30 : 10);
    KDComplexUnit* theSourceB = MakePlaced(mClass, theNewerFirst ? 10 : 30, theNewerFirst ? 10 : 30);
    KDComplexUnit* theUnit = MakePlaced(mClass, 10, 11);
    KDTestZone* theOlder = AddZone(theSourceA->mPosition.x, theSourceA->mPosition.y, 2.0f, theSourceA);
    KDTestZone* theNewer = AddZone(theSourceB->mPosition.x, theSourceB->mPosition.y, 2.0f, theSourceB);
    ASSERT_LT(theOlder->GetID(), theNewer->GetID());
    KDComplexUnit* theLate = theNewerFirst ? theSourceA : theSourceB;
    MoveUnit(theLate, 10.0f, 10.0f);
    gZoneManager.UpdateGeneratedZones(theLate, theLate->GetPosition(), true);
    const std::vector<KDZoneBase*> theInOrder = {theOlder, theNewer};
    EXPECT_EQ(theUnit->mZonesAffectedBy, theInOrder) << theNewerFirst;
    ASSERT_NE(theUnit->GetZoneContainer(1), nullptr);
    EXPECT_EQ(theUnit->GetZoneContainer(1)->GetZones(), theInOrder) << theNewerFirst;
    KDAnyZone theGatherer;
    std::vector<KDZoneBase*> theFound;
    gZoneManager.FindZones(10, 11, theGatherer, theFound, false, false);
    // The search yields the newest zone first, the reverse of the order in the unit's own list and
    // its container. The order still follows the ids alone.
    EXPECT_EQ(theFound, (std::vector<KDZoneBase*>{theNewer, theOlder})) << theNewerFirst;
    // Releasing the sources also removes the zones they generate, so the second pass does not find
    // those of the first.
    for (KDComplexUnit* theOne : {theSourceA, theSourceB, theUnit}) theOne->ReleaseAllZones();
  }
}

TEST_F(KDZoneManagerTest, TheChecksumCountsTheOrderOfMembers) {
  KDComplexUnit* theA = MakePlaced(mClass, 10, 10);
  KDComplexUnit* theB = MakePlaced(mClass, 11, 10);
  KDTestZone* theFirst = AddZone(10.0f, 10.0f, 3.0f);
  KDTestZone* theSecond = AddZone(10.0f, 10.0f, 3.0f);
  ASSERT_EQ(theFirst->GetUnits().size(), 2u);
  // The second zone takes them in the other order.
  theSecond->RemoveUnit(theA, true, false, false, true);
  theSecond->AddUnit(theA);
  ASSERT_EQ(theFirst->GetUnits().front(), theSecond->GetUnits().back());
  // Ids far apart, so that the truncated quotients cannot meet.
  theB->mUnitID = 100;
  EXPECT_NE(theFirst->ComputeChecksum(), theSecond->ComputeChecksum());
  // A zone without a shape adds no shape terms.
  KDTestZone theBare(nullptr, 1.0f, 0);
  theBare.SetShape(nullptr);
  EXPECT_EQ(theBare.ComputeChecksum(), static_cast<uint32_t>(1 + theBare.mAddPotentialUnits));
}

TEST_F(KDZoneManagerTest, AUnitThatLeavesTheGameLeavesEveryZone) {
  KDComplexUnit* theSource = MakePlaced(mClass, 10, 10);
  KDComplexUnit* theMember = MakePlaced(mClass, 20, 20);
  AddZone(10.0f, 10.0f, 2.0f, theSource);
  KDTestZone* theOther = AddZone(20.0f, 20.0f, 2.0f);
  ASSERT_TRUE(theOther->HoldsUnit(theMember));
  theMember->ReleaseAllZones();
  EXPECT_FALSE(theOther->HoldsUnit(theMember));
  EXPECT_TRUE(theMember->mZonesAffectedBy.empty());
  theSource->ReleaseAllZones();
  // Two zones were registered. The one the source generated goes with it; the one without a source
  // stays.
  EXPECT_EQ(gZoneManager.GetZoneCount(), 1u);
}

TEST_F(KDZoneManagerTest, AConvertedUnitAndItsFormerSelfEndOutsideEveryZone) {
  KDComplexUnit* theOld = MakePlaced(mClass, 10, 10);
  KDComplexUnit* theNew = MakePlaced(mClass, 11, 10);
  KDTestZone* theAround = AddZone(10.0f, 10.0f, 3.0f);
  KDTestZone* theNear = AddZone(13.0f, 13.0f, 2.0f);
  AddZone(10.0f, 10.0f, 1.0f, theOld);
  AddZone(11.0f, 10.0f, 1.0f, theNew);
  ASSERT_TRUE(theAround->HoldsUnit(theOld));
  ASSERT_TRUE(theNear->HoldsPotentialUnit(theOld));
  ASSERT_EQ(gZoneManager.GetZoneCount(), 4u);
  // Here the new unit comes first and the old one second, the opposite of ReplaceUnit. Of the four
  // zones, the two generated by the units disappear.
  gZoneManager.TransferZones(theNew, theOld, true, true, true);
  for (KDComplexUnit* theUnit : {theOld, theNew}) {
    EXPECT_TRUE(theUnit->mZonesAffectedBy.empty());
    EXPECT_TRUE(theUnit->mPotentialZones.empty());
    EXPECT_TRUE(theUnit->mGeneratedZones.empty());
    EXPECT_FALSE(theAround->HoldsUnit(theUnit) || theNear->HoldsPotentialUnit(theUnit));
  }
  // The zones either unit generated are gone; the others stay.
  EXPECT_EQ(gZoneManager.GetZoneCount(), 2u);
  // The new unit registered again joins the zone around it.
  gZoneManager.UpdateUnitZones(theNew, theNew->GetPosition(), true);
  EXPECT_TRUE(theAround->HoldsUnit(theNew));
}

TEST_F(KDZoneManagerTest, AGoneSlotsQueuedUnitsNoLongerWaitForTheZones) {
  gZoneManager.Reset();
  gZoneManager.CreateRegionTable(48, KDZoneManager::kRegionCellSize);
  KDComplexUnit* theMine = MakePlaced(mClass, 10, 10);
  KDComplexUnit* theTheirs = MakePlaced(mClass, 12, 10, mEnemy);
  gZoneManager.QueueUnit(theMine);
  gZoneManager.QueueUnit(theTheirs);
  ASSERT_EQ(gZoneManager.GetPendingUnitCount(), 2u);
  // Units are dropped by their owner's number, so the first call must leave the other player's
  // unit waiting. Start is held back until the end, which keeps both units in the queue while they
  // are counted.
  gZoneManager.RemovePendingUnitsOfPlayer(static_cast<int32_t>(mEnemy->GetNumber()));
  EXPECT_EQ(gZoneManager.GetPendingUnitCount(), 1u);
  gZoneManager.RemovePendingUnitsOfPlayer(static_cast<int32_t>(mOwner->GetNumber()));
  EXPECT_EQ(gZoneManager.GetPendingUnitCount(), 0u);
  gZoneManager.Start();
}

}  // namespace

namespace {

/// A timer zone's record, written as the manager writes it.
std::vector<uint8_t> TimerRecord(KDZUnitBasedTimer& ioTimer) {
  FSMemoryFile theFile;
  EXPECT_EQ(ioTimer.Save(2, 25, theFile), keseOK);
  std::vector<uint8_t> theBytes(theFile.GetPosition());
  EXPECT_EQ(theFile.SetPosition(0), keseOK);
  EXPECT_EQ(theFile.Read(theBytes.data(), static_cast<uint32_t>(theBytes.size())), keseOK);
  return theBytes;
}

TEST(KDZUnitBasedTimer, TheRecordRoundTripsAndRefusesDamage) {
  auto* theTimer = new KDZUnitBasedTimer(7, KDZoneManager::kKindImmobilized, nullptr, 1, 4500);
  theTimer->mFloatValue = 0.25f;
  theTimer->mIntValue = 9;
  const std::vector<uint8_t> theBytes = TimerRecord(*theTimer);
  {
    FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    // The copy starts from the default constructor, so the values compared below can only have
    // come from the record.
    auto* theCopy = new KDZUnitBasedTimer();
    ASSERT_EQ(theCopy->Restore(2, 25, theFile), keseOK);
    // Nothing may be left over: a reader that stopped short would put whatever follows in the file
    // out of step.
    EXPECT_EQ(theFile.GetRemaining(), 0u);
    EXPECT_EQ(theCopy->GetZoneType(), KDZoneManager::kKindImmobilized);
    EXPECT_EQ(theCopy->mNextUpdateTime, 4500);
    EXPECT_EQ(theCopy->GetEndTime(), 4500u);
    EXPECT_EQ(theCopy->mFloatValue, 0.25f);
    EXPECT_EQ(theCopy->mIntValue, 9);
    EXPECT_EQ(theCopy->ComputeChecksum(), theTimer->ComputeChecksum());
    EXPECT_EQ(TimerRecord(*theCopy), theBytes);
    theCopy->Dereference();
  }
  // Every cut fails.
  for (uint32_t theCut = 0; theCut < theBytes.size(); ++theCut) {
    // The cuts run from an empty file to one byte short of the whole, so even the last field is
    // required. Each cut gets a new timer, so that nothing read by one attempt carries over to the
    // next.
    FSMemoryFile theFile(theBytes.data(), theCut);
    auto* theCopy = new KDZUnitBasedTimer();
    EXPECT_NE(theCopy->Restore(2, 25, theFile), keseOK) << theCut;
    theCopy->Dereference();
  }
  // A shape kind that is no shape fails the record (offset 8: the kind code).
  std::vector<uint8_t> theBadShape = theBytes;
  theBadShape[8] = 4;
  // The record keeps its full length, so the failure must come from the shape code and not from
  // missing bytes.
  FSMemoryFile theFile(theBadShape.data(), static_cast<uint32_t>(theBadShape.size()));
  auto* theCopy = new KDZUnitBasedTimer();
  EXPECT_EQ(theCopy->Restore(2, 25, theFile), keseCorruptData);
  theCopy->Dereference();
  theTimer->Dereference();
}

TEST(KDZoneBase, AMemberCountBeyondTheFileFailsTheRecord) {
  // A record that carries its unit lists, with a count of 2^30 members.
  class KDListedZone : public KDZUnitBasedTimer {
   public:
    using KDZUnitBasedTimer::KDZUnitBasedTimer;
    bool SavesUnitLists() const override { return true; }
  };
  auto* theZone = new KDListedZone(3, KDZoneManager::kKindStun, nullptr, 1, 100);
  FSMemoryFile theOut;
  // The qualified call writes the base part alone, so the unit lists end the record and can be
  // found by counting back from its end. The Restore below is qualified in the same way to match.
  ASSERT_EQ(theZone->KDZoneBase::Save(2, 25, theOut), keseOK);
  std::vector<uint8_t> theBytes(theOut.GetPosition());
  ASSERT_EQ(theOut.SetPosition(0), keseOK);
  ASSERT_EQ(theOut.Read(theBytes.data(), static_cast<uint32_t>(theBytes.size())), keseOK);
  // The member count sits 9 bytes before the end: count, potential count, off-map byte.
  const size_t theCountAt = theBytes.size() - 9;
  ASSERT_EQ(theBytes[theCountAt], 0);
  // The low byte comes first, so 0x40 in the fourth byte gives 0x40000000, which is 2^30. The few
  // bytes left cannot hold that many members, and the count must be refused as corrupt.
  theBytes[theCountAt + 3] = 0x40;
  FSMemoryFile theIn(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  auto* theCopy = new KDListedZone();
  EXPECT_EQ(theCopy->KDZoneBase::Restore(2, 25, theIn), keseCorruptData);
  theCopy->Dereference();
  theZone->Dereference();
}

}  // namespace

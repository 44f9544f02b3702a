// Graph searches on hand-built region graphs: routes over sub-sectors
// (kinds, gates, a building's area as target, fallback) and continental
// chains.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "kadrel/ai/KDAIAStarGraphContinentalChainGoal.h"
#include "kadrel/ai/KDAIAStarGraphMachine.h"
#include "kadrel/ai/KDAIAStarPathGraphGoal.h"

namespace {

/// A sub-sector of a hand-built route graph.
class TestSubSector : public AStarGraphableObjectBase {
 public:
  // No gate owner is passed in, so a new node keeps owner -1 until a test writes mGateOwner.
  TestSubSector(uint16_t inId, int32_t inSectorX, int32_t inSectorY, int32_t inKind)
      : mId(inId), mSectorX(inSectorX), mSectorY(inSectorY), mKind(inKind) {}
  const std::vector<TestSubSector*>& GetGraphNeighbours() const { return mNeighbours; }
  uint16_t GetGraphId() const { return mId; }
  U2DPoint GetGraphPoint() const { return U2DPoint{mSectorX, mSectorY}; }
  int32_t GetSectorX() const { return mSectorX; }
  int32_t GetSectorY() const { return mSectorY; }
  int32_t GetKind() const { return mKind; }
  // With the initial owner -1 a gate refuses every player numbered 0 or above, so a test that
  // wants a gate open must set mGateOwner first.
  bool IsGatePassableFor(int32_t inPlayer) const { return inPlayer == mGateOwner; }
  bool HasBorderLinks() const { return false; }
  void GetLinkEndKindsTo(const TestSubSector&, std::vector<int32_t>&) const {}
  bool IsNeighbour(const TestSubSector* inOther) const {
    return std::find(mNeighbours.begin(), mNeighbours.end(), inOther) != mNeighbours.end();
  }

  uint16_t mId;
  int32_t mSectorX;
  int32_t mSectorY;
  int32_t mKind;
  int32_t mGateOwner = -1;
  // Raw pointers that own nothing: they point at nodes held by the RouteGraph, which has to
  // outlive any search that walks them.
  std::vector<TestSubSector*> mNeighbours;
};

// Records the edge in both nodes, so a search can cross it either way. Nothing checks for
// duplicates: linking a pair twice lists each neighbour twice.
void Link(TestSubSector& inA, TestSubSector& inB) {
  inA.mNeighbours.push_back(&inB);
  inB.mNeighbours.push_back(&inA);
}

class LandUnit : public KDAIRouteUnitQuery {
 public:
  // The table is reset before kind 1 is switched on, so nothing the caller left in it survives.
  // Kinds 12 and 14 stay at 0, which makes buildings and gates closed to this unit by kind alone.
  void GetPassableKinds(KDAIPassableKinds& outKinds) const override {
    outKinds = KDAIPassableKinds{};
    outKinds.mKinds[1] = 1;
  }
};

using RouteMachine = KDAIAStarGraphMachine<KDAIAStarGraphStorage, KDAIAStarPathGraphGoalOf<TestSubSector>, TestSubSector>;

/// A row of land sub-sectors, one per sector: 1 — 2 — 3 — 4, with a
/// building (kind 12) beside 4 and a gate (kind 14) between 2 and 5.
struct RouteGraph {
  RouteGraph() {
    // Nodes must be appended in id order, because Node() finds id n at index n - 1. Id 3, for
    // example, lands at index 2 and in sector (2, 0).
    for (uint16_t i = 1; i <= 4; ++i) mNodes.emplace_back(i, i - 1, 0, 1);
    mNodes.emplace_back(5, 4, 0, 12);  // building
    mNodes.emplace_back(6, 1, 1, 14);  // gate
    mNodes.emplace_back(7, 1, 2, 1);   // land behind the gate
    // Indices here are ids less one: mNodes[1] to mNodes[5] joins land 2 to gate 6, and mNodes[5]
    // to mNodes[6] joins the gate to land 7. The gate is therefore the only way to 7.
    Link(mNodes[0], mNodes[1]);
    Link(mNodes[1], mNodes[2]);
    Link(mNodes[2], mNodes[3]);
    Link(mNodes[3], mNodes[4]);
    Link(mNodes[1], mNodes[5]);
    Link(mNodes[5], mNodes[6]);
  }
  TestSubSector& Node(int inId) { return mNodes[static_cast<size_t>(inId - 1)]; }
  // A deque does not move its elements when it grows at the end, so neighbour pointers stay valid.
  // Copying the whole graph would leave the copy's links pointing at the source's nodes.
  std::deque<TestSubSector> mNodes;
};

// Sets up the goal, runs the search to its end and returns the ids start first. Clear comes before
// the other settings because one machine may serve several routes in a row.
std::vector<int32_t> Route(RouteMachine& ioMachine, RouteGraph& ioGraph, int inFrom, int inTo,
                           std::shared_ptr<KDAIRouteUnitQuery> inUnit, int32_t inOwner = 0) {
  auto& theGoal = ioMachine.GetGoal();
  theGoal.Clear();
  theGoal.SetUnit(std::move(inUnit));
  theGoal.mOwner = inOwner;
  theGoal.mStartSubSector = &ioGraph.Node(inFrom);
  theGoal.mTargetSubSector = &ioGraph.Node(inTo);
  // The ends are given twice, as node pointers to the goal and as point and id to the machine, and
  // both must name the same nodes.
  ioMachine.SetStart(ioGraph.Node(inFrom).GetGraphPoint(), inFrom);
  ioMachine.SetDestination(ioGraph.Node(inTo).GetGraphPoint(), inTo);
  // Far above the seven nodes of the graph, so the cap is not what ends a route.
  ioMachine.SetTileCap(100);
  do ioMachine.Run(); while (ioMachine.IsInProgress());
  std::vector<int32_t> theIds;
  ioMachine.GetPathNodeIds(theIds);
  // The machine yields the end first: the route from 1 to 4 arrives as 4, 3, 2, 1 and is turned
  // round here.
  return std::vector<int32_t>(theIds.rbegin(), theIds.rend());
}

}  // namespace

TEST(KDAIAStarPathGraphGoal, RouteAlongLandSubSectors) {
  RouteGraph theGraph;
  RouteMachine theMachine(3, 8);
  EXPECT_EQ(Route(theMachine, theGraph, 1, 4, std::make_shared<LandUnit>()), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_FALSE(theMachine.GetGoal().mNotFound);
  std::vector<U2DPoint> thePoints;
  std::vector<int32_t> theIds;
  theMachine.GetPathPointsAndNodeIds(thePoints, theIds);
  EXPECT_EQ(thePoints.size(), 4u);
  // Read straight from the machine, without the reversal in Route, so the front is the end of the
  // path.
  EXPECT_EQ(theIds.front(), 4);
}

TEST(KDAIAStarPathGraphGoal, BuildingTargetEndsOnANeighbour) {
  RouteGraph theGraph;
  RouteMachine theMachine(3, 8);
  // Node 5 is of kind 12, which LandUnit cannot enter, so the route stops at 4, the only node
  // linked to it.
  EXPECT_EQ(Route(theMachine, theGraph, 1, 5, std::make_shared<LandUnit>()), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(KDAIAStarPathGraphGoal, GatesOpenForTheirOwnerOnly) {
  RouteGraph theGraph;
  theGraph.Node(6).mGateOwner = 2;
  RouteMachine theMachine(3, 8);
  EXPECT_EQ(Route(theMachine, theGraph, 1, 7, std::make_shared<LandUnit>(), 2), (std::vector<int32_t>{1, 2, 6, 7}));
  // Another owner: no way through; the fallback ends at the nearest region.
  const std::vector<int32_t> theBlocked = Route(theMachine, theGraph, 1, 7, std::make_shared<LandUnit>(), 1);
  EXPECT_TRUE(theMachine.GetGoal().mNotFound);
  // Node 7 lies in sector (1, 2). Node 2 at (1, 0) is 2 away by Manhattan distance, nodes 1 and 3
  // are 3 away and node 4 is 4 away, so 2 wins.
  EXPECT_EQ(theBlocked.back(), 2);
  // The fallback also moves the machine's destination to the region it ended on, so it no longer
  // reads 7.
  EXPECT_EQ(theMachine.GetDestinationId(), 2);
}

TEST(KDAIAStarPathGraphGoal, WithoutAUnitOnlyGatesPass) {
  RouteGraph theGraph;
  theGraph.Node(6).mGateOwner = 0;
  RouteMachine theMachine(3, 8);
  auto& theGoal = theMachine.GetGoal();
  theGoal.Clear();
  EXPECT_FALSE(theGoal.AcceptNeighbour(&theGraph.Node(2), &theGraph.Node(1)));
  // The test leaves mOwner as it is after Clear, so the gate's owner 0 has to match that value.
  EXPECT_TRUE(theGoal.AcceptNeighbour(&theGraph.Node(6), &theGraph.Node(2)));
  for (uint8_t theKind : theGoal.mPassableKinds.mKinds) EXPECT_EQ(theKind, 0);
}

namespace {

class TestContinent : public AStarGraphableObjectBase {
 public:
  TestContinent(uint16_t inId, int32_t inKind) : mId(inId), mKind(inKind) {}
  const std::vector<TestContinent*>& GetGraphNeighbours() const { return mNeighbours; }
  uint16_t GetGraphId() const { return mId; }
  U2DPoint GetGraphPoint() const { return U2DPoint{mId, 0}; }
  int32_t GetKind() const { return mKind; }
  // The slot is not checked and must be 0 to 3. The last case below, with slot 4, relies on the
  // goal never getting this far.
  void SetChainLinkId(int32_t inSlot, uint16_t inId) { mChainIds[static_cast<size_t>(inSlot)] = inId; }

  uint16_t mId;
  int32_t mKind;
  std::array<uint16_t, 4> mChainIds{};
  std::vector<TestContinent*> mNeighbours;
};

using ChainMachine =
    KDAIAStarGraphMachine<KDAIAStarGraphTerrainStorage, KDAIAStarGraphContinentalChainGoalOf<TestContinent>, TestContinent>;

}  // namespace

TEST(KDAIAStarGraphContinentalChainGoal, ChainsTakeConsecutiveIdsOverAcceptedKinds) {
  // Land 1 — water 2 — land 3; land 4 alone.
  std::deque<TestContinent> theContinents{{1, 1}, {2, 2}, {3, 1}, {4, 1}};
  // Links are written by hand in each direction. Continent 4 gets none, so it can only form a
  // chain of its own.
  theContinents[0].mNeighbours = {&theContinents[1]};
  theContinents[1].mNeighbours = {&theContinents[0], &theContinents[2]};
  theContinents[2].mNeighbours = {&theContinents[1]};
  // One counter per slot, owned by the test and reached by the goal through a pointer, so the
  // numbering carries on from one run to the next.
  std::array<uint16_t, 4> theCounters{};
  ChainMachine theMachine(7, 5);
  auto& theGoal = theMachine.GetGoal();
  theGoal.SetChainCounters(&theCounters);
  theGoal.mChainSlot = 1;
  theGoal.mAcceptedKinds[1] = 1;
  theGoal.mAcceptedKinds[2] = 1;
  theGoal.SetStartContinent(&theContinents[0]);
  theMachine.Run();
  EXPECT_EQ(theGoal.AssignChainIds(), 1);
  theGoal.SetStartContinent(&theContinents[3]);
  theMachine.Run();
  // The second chain in slot 1 takes the next number, 2, because the first one already drew 1.
  EXPECT_EQ(theGoal.AssignChainIds(), 2);
  EXPECT_EQ(theContinents[0].mChainIds[1], 1);
  EXPECT_EQ(theContinents[1].mChainIds[1], 1);
  EXPECT_EQ(theContinents[2].mChainIds[1], 1);
  EXPECT_EQ(theContinents[3].mChainIds[1], 2);
  EXPECT_EQ(theContinents[0].mChainIds[0], 0);  // other slots untouched

  // Water refused: the chain stops at the first land.
  theGoal.mAcceptedKinds[2] = 0;
  theGoal.mChainSlot = 2;
  theGoal.SetStartContinent(&theContinents[0]);
  theMachine.Run();
  // Slot 2 has its own counter, still at 0, so this chain gets 1 although slot 1 has reached 2.
  EXPECT_EQ(theGoal.AssignChainIds(), 1);
  EXPECT_EQ(theContinents[0].mChainIds[2], 1);
  // Continent 3 is linked only through water 2, so refusing kind 2 leaves its entry at the initial
  // 0.
  EXPECT_EQ(theContinents[2].mChainIds[2], 0);

  // A slot of 4 draws nothing and changes nothing.
  theGoal.mChainSlot = 4;
  theMachine.Run();
  EXPECT_EQ(theGoal.AssignChainIds(), 0);
  // Slot 1 drew twice and slot 2 once; slots 0 and 3 were never used.
  EXPECT_EQ(theCounters, (std::array<uint16_t, 4>{0, 2, 1, 0}));
}

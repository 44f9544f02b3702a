// The storages against their reference (the window walked on every insert,
// look-ups through the hash chains): on generated maps and seeded queries a
// search must expand the same number of nodes, hold the same nodes in the
// same order, and end with the same path and the same found or nearest
// verdict; and seeded sequences of open-set operations must take the same
// nodes in the same order, ties, updates and refills included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIAStarFastStorage.h"
#include "kadrel/ai/KDAIAStarGraphStorage.h"
#include "kadrel/ai/KDAIAStarMachine.h"
#include "kadrel/ai/KDAIAStarPathfindingGoal.h"
#include "KDAIAStarFixtures.h"
#include "KDAIAStarOracleStorage.h"

namespace {

/// A small deterministic generator, the same on every machine.
class Sequence {
 public:
  explicit Sequence(uint32_t inSeed) : mState(inSeed * 2654435761u + 12345u) {}
  uint32_t Next() {
    mState = mState * 1664525u + 1013904223u;
    return mState >> 8;
  }
  int32_t Below(int32_t inLimit) { return static_cast<int32_t>(Next() % static_cast<uint32_t>(inLimit)); }

 private:
  uint32_t mState;
};

enum class Layout { kOpen, kRandom10, kRandom25, kMaze, kRooms, kWaterWithGap };

/// Rows of '#' (blocked) and '.' (open), y down, x across.
std::vector<std::string> MakeRows(Layout inLayout, int32_t inSide, uint32_t inSeed) {
  std::vector<std::string> theRows(static_cast<size_t>(inSide), std::string(static_cast<size_t>(inSide), '.'));
  Sequence theRandom(inSeed);
  auto Block = [&](int32_t inX, int32_t inY) { theRows[static_cast<size_t>(inY)][static_cast<size_t>(inX)] = '#'; };
  for (int32_t y = 0; y < inSide; ++y) {
    for (int32_t x = 0; x < inSide; ++x) {
      switch (inLayout) {
        case Layout::kOpen: break;
        case Layout::kRandom10: if (theRandom.Below(100) < 10) Block(x, y); break;
        case Layout::kRandom25: if (theRandom.Below(100) < 25) Block(x, y); break;
        case Layout::kMaze:
          // Walls every fourth row with a gap at alternating ends, pillars between.
          if (y % 4 == 2 && (((y / 4) % 2 == 0) ? x < inSide - 3 : x > 2)) Block(x, y);
          if (y % 4 == 0 && x % 7 == 3) Block(x, y);
          break;
        case Layout::kRooms:
          // Rooms of 12 with walls pierced by one door per side.
          if ((x % 12 == 0 && y % 12 != 6) || (y % 12 == 0 && x % 12 != 6)) Block(x, y);
          break;
        case Layout::kWaterWithGap:
          // A river across the map, passable at a single tile, and a few rocks.
          if (std::abs(x - inSide / 2) <= 2 && y != inSide / 3) Block(x, y);
          if (theRandom.Below(100) < 5) Block(x, y);
          break;
      }
    }
  }
  return theRows;
}

const char* LayoutName(Layout inLayout) {
  switch (inLayout) {
    case Layout::kOpen: return "open";
    case Layout::kRandom10: return "random10";
    case Layout::kRandom25: return "random25";
    case Layout::kMaze: return "maze";
    case Layout::kRooms: return "rooms";
    case Layout::kWaterWithGap: return "water";
  }
  return "?";
}

template <class Storage>
using UnitMachine = KDAIAStarMachine<Storage, KDAIAStarUnitGoalOf<Storage, KDTestMap>, KDTestMap>;

/// What a finished search shows to its callers.
struct Outcome {
  int32_t mRevolutions = 0;
  int32_t mSteps = 0;
  bool mNotFound = false;
  bool mFailedWithAcceptNearest = false;
  U2DPoint mDestination;
  std::vector<U2DPoint> mPath;
  std::vector<U2DPoint> mSearched;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct Query {
  U2DPoint mStart;
  U2DPoint mTarget;
  int32_t mTileCap = -1;
  int32_t mSearchLimit = -1;
  bool mAcceptNearest = false;
  KDAIAStarDiagonals mDiagonals = KDAIAStarDiagonals::kCornerChecked;
};

template <class Machine>
Outcome RunQuery(Machine& ioMachine, const Query& inQuery) {
  ioMachine.AbandonSearch();
  ioMachine.SetDiagonalMoves(inQuery.mDiagonals);
  ioMachine.SetStartPoint(inQuery.mStart);
  ioMachine.SetDestinationPoint(inQuery.mTarget);
  ioMachine.SetTileCap(inQuery.mTileCap);
  ioMachine.SetSearchLimit(inQuery.mSearchLimit);
  ioMachine.GetGoal().mAcceptNearest = inQuery.mAcceptNearest;
  Outcome theOutcome;
  theOutcome.mSteps = RunToEnd(ioMachine);
  theOutcome.mRevolutions = ioMachine.GetTotalRevolutions();
  theOutcome.mNotFound = ioMachine.GetGoal().mNotFound;
  theOutcome.mFailedWithAcceptNearest = ioMachine.GetGoal().mFailedWithAcceptNearest;
  theOutcome.mDestination = ioMachine.GetDestinationCopy();
  ioMachine.GetPathTilesAndSearchedTiles(theOutcome.mPath, theOutcome.mSearched);
  return theOutcome;
}

/// Queries as the path manager makes them: caps of distance × factor (some
/// too small to arrive), sliced and unsliced, with and without accepting
/// the nearest tile, some toward blocked targets.
std::vector<Query> MakeQueries(const KDTestMap& inMap, uint32_t inSeed, int32_t inCount) {
  Sequence theRandom(inSeed);
  const int32_t theSide = inMap.GetTilesPerSide();
  auto RandomOpenTile = [&]() {
    for (int32_t k = 0; k < 1000; ++k) {
      const U2DPoint theTile{theRandom.Below(theSide), theRandom.Below(theSide)};
      if (inMap.IsOpen(theTile.mX, theTile.mY)) return theTile;
    }
    return U2DPoint{0, 0};
  };
  std::vector<Query> theQueries;
  for (int32_t i = 0; i < inCount; ++i) {
    Query theQuery;
    theQuery.mStart = RandomOpenTile();
    theQuery.mTarget = i % 7 == 3 ? U2DPoint{theRandom.Below(theSide), theRandom.Below(theSide)} : RandomOpenTile();
    const int32_t theDistance = std::abs(theQuery.mTarget.mX - theQuery.mStart.mX) +
                                std::abs(theQuery.mTarget.mY - theQuery.mStart.mY);
    // Tenths: a third of the distance stops most searches short.
    static constexpr int32_t kFactors[] = {3, 400, 1400, 3750};
    theQuery.mTileCap = i % 11 == 5 ? -1 : theDistance * kFactors[theRandom.Below(4)] / 10;
    theQuery.mSearchLimit = i % 3 == 0 ? -1 : 15;
    theQuery.mAcceptNearest = i % 2 == 1;
    theQuery.mDiagonals = i % 13 == 7 ? KDAIAStarDiagonals::kFree : KDAIAStarDiagonals::kCornerChecked;
    theQueries.push_back(theQuery);
  }
  return theQueries;
}

std::string Describe(const Query& inQuery) {
  return "from (" + std::to_string(inQuery.mStart.mX) + "," + std::to_string(inQuery.mStart.mY) + ") to (" +
         std::to_string(inQuery.mTarget.mX) + "," + std::to_string(inQuery.mTarget.mY) + ") cap " +
         std::to_string(inQuery.mTileCap) + " limit " + std::to_string(inQuery.mSearchLimit);
}

class KDAIAStarDifferential : public ::testing::TestWithParam<Layout> {};

/// Runs every query through a machine over the storage and one over its
/// reference, one machine each reused across queries as the path manager
/// reuses them, and compares what they show.
template <class Storage, class Reference>
void CompareOnMap(Layout inLayout, int32_t inSide, int32_t inQueries) {
  const KDTestMap theMap(MakeRows(inLayout, inSide, 7));
  auto theUnit = std::make_shared<KDTestUnit>(theMap);
  UnitMachine<Storage> theMachine(1, const_cast<KDTestMap*>(&theMap));
  UnitMachine<Reference> theReference(1, const_cast<KDTestMap*>(&theMap));
  theMachine.GetGoal().SetUnit(theUnit);
  theReference.GetGoal().SetUnit(theUnit);
  int32_t theArrived = 0;
  int32_t theFellBack = 0;
  for (const Query& theQuery : MakeQueries(theMap, 11, inQueries)) {
    const Outcome theResult = RunQuery(theMachine, theQuery);
    const Outcome theExpected = RunQuery(theReference, theQuery);
    ASSERT_EQ(theResult.mRevolutions, theExpected.mRevolutions) << Describe(theQuery);
    ASSERT_EQ(theResult.mPath, theExpected.mPath) << Describe(theQuery);
    ASSERT_EQ(theResult.mSearched, theExpected.mSearched) << Describe(theQuery);
    ASSERT_EQ(theResult, theExpected) << Describe(theQuery);
    (theResult.mNotFound ? theFellBack : theArrived) += 1;
  }
  // The table must exercise both verdicts, or it proves half as much.
  EXPECT_GT(theArrived, 0);
  EXPECT_GT(theFellBack, 0);
  theMachine.Reset();
  theReference.Reset();
}

TEST_P(KDAIAStarDifferential, UnitPathSearchesMatchTheReference) {
  CompareOnMap<KDAIAStarStorage, KDAIAStarOracleStorage>(GetParam(), 48, 200);
}

TEST_P(KDAIAStarDifferential, BoundedSearchesMatchTheReference) {
  CompareOnMap<KDAIAStarBoundedStorage, KDAIAStarOracleBoundedStorage>(GetParam(), 40, 120);
}

INSTANTIATE_TEST_SUITE_P(Maps, KDAIAStarDifferential,
                         ::testing::Values(Layout::kOpen, Layout::kRandom10, Layout::kRandom25, Layout::kMaze,
                                           Layout::kRooms, Layout::kWaterWithGap),
                         [](const ::testing::TestParamInfo<Layout>& inInfo) { return LayoutName(inInfo.param); });

// Open-set operations. The reference graph sets need their arrays sized as
// the graph storage's set-up does.
class ReferenceGraphSets : public KDAIAStarOracleGraphSets {
 public:
  explicit ReferenceGraphSets(int32_t inCount) {
    AllocateBuckets();
    mFlags.assign(static_cast<size_t>(inCount), 0);
    mPointers.assign(static_cast<size_t>(inCount), nullptr);
  }
  ~ReferenceGraphSets() { ReleaseAllNodes(); }
  KDAIAStarGraphNode* AllocateNode(int32_t inX, int32_t inY, int32_t inIndex) {
    KDAIAStarGraphNode* theNode = GetPool().Allocate();
    theNode->mX = inX;
    theNode->mY = inY;
    theNode->mIndex = inIndex;
    theNode->mCell = static_cast<uint32_t>(inIndex);
    return theNode;
  }
  KDAIAStarGraphNode* FindOpen(int32_t inIndex) const { return FindInSet(static_cast<uint32_t>(inIndex), 0, 0, kkdaiCellOpen); }
  KDAIAStarGraphNode* ExtractNearestOpen(const U2DPoint& inTarget) {
    return KDAIAStarOracleGraphSets::ExtractNearestOpen(inTarget.mX, inTarget.mY);
  }
};

/// Adds, takes, lowers and extracts open nodes with costs from a narrow
/// range (many ties), on both sets, and compares every node taken.
template <class Sets, class ReferenceSets, class Allocate, class AllocateReference, class Find, class FindReference,
          class IdOf>
void CompareOperations(uint32_t inSeed, int32_t inCells, Sets& ioSets, ReferenceSets& ioReference, Allocate inAllocate,
                       AllocateReference inAllocateReference, Find inFind, FindReference inFindReference, IdOf inIdOf) {
  Sequence theRandom(inSeed);
  std::vector<int32_t> theOpen;  // cells open in both
  std::vector<bool> theUsed(static_cast<size_t>(inCells), false);
  const uint32_t theSpread = 5 + theRandom.Next() % 60;
  for (int32_t theStep = 0; theStep < 3000; ++theStep) {
    const int32_t theChoice = theRandom.Below(100);
    if (theChoice < 45) {
      const int32_t theCell = theRandom.Below(inCells);
      if (theUsed[static_cast<size_t>(theCell)]) continue;
      theUsed[static_cast<size_t>(theCell)] = true;
      const uint32_t theCost = 100 + theStep / 20 + theRandom.Next() % theSpread;
      auto* theNode = inAllocate(theCell);
      auto* theReference = inAllocateReference(theCell);
      theNode->mTotalCost = theReference->mTotalCost = theCost;
      ioSets.AddToOpen(theNode);
      ioReference.AddToOpen(theReference);
      theOpen.push_back(theCell);
    } else if (theChoice < 80) {
      auto* theNode = ioSets.PopBestOpen();
      auto* theReference = ioReference.PopBestOpen();
      ASSERT_EQ(theNode == nullptr, theReference == nullptr) << "step " << theStep;
      if (theNode == nullptr) continue;
      ASSERT_EQ(theNode->mX, theReference->mX) << "step " << theStep;
      ASSERT_EQ(theNode->mY, theReference->mY) << "step " << theStep;
      ASSERT_EQ(theNode->mTotalCost, theReference->mTotalCost) << "step " << theStep;
      std::erase(theOpen, inIdOf(theNode));
      ioSets.ReleaseNode(theNode);
      ioReference.ReleaseNode(theReference);
    } else if (theChoice < 97) {
      if (theOpen.empty()) continue;
      const int32_t theCell = theOpen[static_cast<size_t>(theRandom.Below(static_cast<int32_t>(theOpen.size())))];
      auto* theNode = inFind(theCell);
      auto* theReference = inFindReference(theCell);
      ASSERT_NE(theNode, nullptr);
      ASSERT_NE(theReference, nullptr);
      const uint32_t theLower = theRandom.Next() % 25;
      if (theLower >= theNode->mTotalCost) continue;
      theNode->mTotalCost -= theLower;
      theReference->mTotalCost -= theLower;
      ioSets.UpdateOpenNode(theNode);
      ioReference.UpdateOpenNode(theReference);
    } else {
      const int32_t theX = theRandom.Below(64);
      const int32_t theY = theRandom.Below(64);
      auto* theNode = ioSets.ExtractNearestOpen(U2DPoint{theX, theY});
      auto* theReference = ioReference.ExtractNearestOpen(U2DPoint{theX, theY});
      ASSERT_EQ(theNode == nullptr, theReference == nullptr);
      if (theNode == nullptr) continue;
      ASSERT_EQ(theNode->mX, theReference->mX) << "step " << theStep;
      ASSERT_EQ(theNode->mY, theReference->mY) << "step " << theStep;
      std::erase(theOpen, inIdOf(theNode));
      ioSets.AddToClosed(theNode);
      ioReference.AddToClosed(theReference);
    }
  }
  ASSERT_EQ(ioSets.IsOpenSetEmpty(), ioReference.IsOpenSetEmpty());
}

class KDAIAStarOpenSetDifferential : public ::testing::TestWithParam<uint32_t> {};

TEST_P(KDAIAStarOpenSetDifferential, TileSetsTakeNodesInTheReferenceOrder) {
  constexpr int32_t kSide = 64;
  KDAIAStarStorage theStorage;
  KDAIAStarOracleStorage theReference;
  theStorage.SetUp(kSide, kSide);
  theReference.SetUp(kSide, kSide);
  CompareOperations(
      GetParam(), kSide * kSide, theStorage, theReference,
      [&](int32_t inCell) { return theStorage.AllocateNode(inCell / kSide, inCell % kSide); },
      [&](int32_t inCell) { return theReference.AllocateNode(inCell / kSide, inCell % kSide); },
      [&](int32_t inCell) { return theStorage.FindOpen(inCell / kSide, inCell % kSide); },
      [&](int32_t inCell) { return theReference.FindOpen(inCell / kSide, inCell % kSide); },
      [&](const KDAIAStarNode* inNode) { return inNode->mX * kSide + inNode->mY; });
  theStorage.Reset();
  theReference.Reset();
}

TEST_P(KDAIAStarOpenSetDifferential, GraphSetsTakeNodesInTheReferenceOrder) {
  constexpr int32_t kCount = 600;
  KDAIAStarGraphStorage theStorage;
  ReferenceGraphSets theReference(kCount);
  theStorage.SetUp(kCount);
  CompareOperations(
      GetParam(), kCount, theStorage, theReference,
      [&](int32_t inId) { return theStorage.AllocateNode(inId % 30, inId / 30, nullptr, inId); },
      [&](int32_t inId) { return theReference.AllocateNode(inId % 30, inId / 30, inId); },
      [&](int32_t inId) { return theStorage.FindOpen(inId); }, [&](int32_t inId) { return theReference.FindOpen(inId); },
      [&](const KDAIAStarGraphNode* inNode) { return inNode->mIndex; });
  theStorage.Reset();
}

INSTANTIATE_TEST_SUITE_P(Seeds, KDAIAStarOpenSetDifferential, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

}  // namespace

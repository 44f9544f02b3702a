// The wall manager: the search table, the route window, runs between
// obstacles, the candidate order, the fall-back after a fruitless search of
// a real route, and its record, checksum and dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPWallManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "tests/kadrel/computer_player/KDCPEconomyFixture.h"

namespace {
struct RunCase {
  const char* mName;
  std::vector<uint8_t> mObstacles;
  std::vector<std::pair<int32_t, int32_t>> mRuns;
};

const RunCase kRunCases[] = {
    {"AllFreeYieldsNothing", {0, 0, 0, 0, 0, 0}, {}},
    {"BetweenTwoObstacles", {1, 0, 0, 0, 1}, {{1, 3}}},
    {"OpenRunDropped", {1, 0, 0, 0}, {}},
    {"FreeBeforeFirstObstacleStartsNothing", {0, 0, 1, 0, 1, 1, 0, 0, 1}, {{3, 3}, {6, 7}}},
};
}  // namespace

class KDCPWallRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(KDCPWallRuns, RunsLieBetweenObstacles) {
  std::vector<std::pair<int32_t, int32_t>> theRuns;
  KDCPWallManager::FindRuns(GetParam().mObstacles, theRuns);
  EXPECT_EQ(theRuns, GetParam().mRuns);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDCPWallRuns, ::testing::ValuesIn(kRunCases),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDCPWallSearch, TableRunsFromTheMiddleOrFromNearAndEmptiesOnReset) {
  KDCPWallSearchParams::Reset();
  EXPECT_TRUE(KDCPWallSearchParams::IsEmpty());
  KDCPWallSearchParams::Fill(false);
  EXPECT_FLOAT_EQ(KDCPWallSearchParams::Row(0).mMinimum, 0.45f);
  EXPECT_EQ(KDCPWallSearchParams::Row(2).mSearchLength, 40);
  EXPECT_FLOAT_EQ(KDCPWallSearchParams::Row(8).mMaximum, 0.25f);
  KDCPWallSearchParams::Fill(true);
  EXPECT_FLOAT_EQ(KDCPWallSearchParams::Row(0).mMinimum, 0.15f);
  EXPECT_FLOAT_EQ(KDCPWallSearchParams::Row(4).mMinimum, 0.3f);
  EXPECT_FLOAT_EQ(KDCPWallSearchParams::Row(8).mMaximum, 0.55f);
  KDCPWallSearchParams::Reset();
  EXPECT_TRUE(KDCPWallSearchParams::IsEmpty());
}

TEST(KDCPWallSearch, RowZeroExaminesTheMiddleTenthRoundedToNearest) {
  const KDCPWallSearchRow theRow{0.45f, 0.55f, 20};
  EXPECT_EQ(KDCPWallManager::GetIndexWindow(20, theRow), std::make_pair(9, 11));
  EXPECT_EQ(KDCPWallManager::GetIndexWindow(30, theRow), std::make_pair(14, 17));
  EXPECT_EQ(KDCPWallManager::GetIndexWindow(0, theRow), std::make_pair(0, 0));
}

TEST(KDCPWallSearch, CrossLineIsPerpendicularToTheStep) {
  std::vector<U2DPoint> theLine;
  KDCPWallManager::GetCrossLine({10, 10}, {10, 11}, 2, theLine);  // a step along y: the line runs along x
  ASSERT_EQ(theLine.size(), 5u);
  EXPECT_EQ(theLine.front().mX, 8);
  EXPECT_EQ(theLine.back().mX, 12);
  EXPECT_EQ(theLine.front().mY, 10);
  KDCPWallManager::GetCrossLine({10, 10}, {11, 11}, 2, theLine);  // both grow: from (x−h, y+h)
  EXPECT_EQ(theLine.front().mX, 8);
  EXPECT_EQ(theLine.front().mY, 12);
  EXPECT_EQ(theLine.back().mX, 12);
  EXPECT_EQ(theLine.back().mY, 8);
}

class KDCPWalls : public KDCPEconomyFixture {
 protected:
  KDCPWallManager& W() { return *Civ().mWallManager; }
};

TEST_F(KDCPWalls, RunsOfFiveNeverHaveAFlatWindowAndSixNeedsTheFirst) {
  std::vector<U2DPoint> theLine;
  for (int32_t x = 0; x < 12; ++x) theLine.push_back({x + 5, 5});
  EXPECT_FALSE(KDCPWallManager::HasFlatWindow(theLine, 1, 5));  // five tiles
  EXPECT_TRUE(KDCPWallManager::HasFlatWindow(theLine, 1, 6));   // six: the window at offset 0
  // Raise one tile of the only window of a six-tile run.
  RTSTile* const theRaised = gWorld.mMap->GetTile(7, 5);
  theRaised->SetElevation(theRaised->GetElevation() + 0.61f);
  EXPECT_FALSE(KDCPWallManager::HasFlatWindow(theLine, 1, 6));
  EXPECT_TRUE(KDCPWallManager::HasFlatWindow(theLine, 3, 9));  // later windows lie past it
}

TEST_F(KDCPWalls, CandidatesOrderNearerMiddleFirstElseShorterFirstAndStable) {
  KDCPWallSearchParams::Fill(false);
  W().mSearchParamsIndex = 0;  // search length 20: a band of 400 squared tiles
  std::vector<KDCPWallSegment> theCandidates = {
      {{40, 0}, {40, 10}},  // middle (40, 5): far
      {{5, 0}, {5, 8}},     // middle near, 9 tiles
      {{6, 0}, {6, 6}},     // middle near, 7 tiles: shorter than the one before
      {{7, 0}, {7, 6}},     // equal to the one before: keeps its place after it
  };
  W().SortCandidates(theCandidates);
  EXPECT_EQ(theCandidates[0].mFirst.mX, 6);
  EXPECT_EQ(theCandidates[1].mFirst.mX, 7);
  EXPECT_EQ(theCandidates[2].mFirst.mX, 5);
  EXPECT_EQ(theCandidates[3].mFirst.mX, 40);
  KDCPWallSearchParams::Reset();
}

TEST_F(KDCPWalls, ChecksumMovesWithTheBitPatternOfMinWallDistance) {
  const uint32_t theBefore = W().GetChecksum();
  W().mMinWallDistance = -0.0f;  // equal to 0 as a number, not as bits
  EXPECT_NE(W().GetChecksum(), theBefore);
}

TEST_F(KDCPWalls, RecordRoundTripsAndRefusesCountsBeyondTheFile) {
  gSimulationSeam.mGameTime = 1000;
  W().mBuildingsToCheck = {{0x03000011u, 1}, {0x03000012u, 2}};
  W().mNewWallSections = {0x03000020u};
  W().mGateTile = {12, 13};
  W().mCurrentWallStart = {3, 4};
  W().mCurrentWallEnd = {9, 4};
  W().mMinWallDistance = 1.5f;
  W().mMaxWallDistance = 2.5f;
  W().mWallSearchLength = 30;
  W().mNextWallCheckTime = 31000;
  FSMemoryFile theFile;
  ASSERT_EQ(W().Persist(2, 25, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  // 4 + 2 × 8 + 4 + 4 + 3 × 8 + 3 × 4 + 1 + 4 + 2 × 4
  ASSERT_EQ(theBytes.size(), 77u);
  std::string theDump;
  W().DumpOutOfSynch(theDump);
  KDCPWallManager theCopy(&Civ());
  FSMemoryFile theIn(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(theCopy.Restore(2, 25, theIn), keseOK);
  theCopy.mNextWallCheckTime += 1000;  // what the repair adds
  std::string theAgain;
  theCopy.DumpOutOfSynch(theAgain);
  EXPECT_EQ(theAgain, theDump);
  EXPECT_EQ(theCopy.GetChecksum(), W().GetChecksum());
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  MinWallDistance: Distance 1.500000\n"), std::string::npos);
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  GateTile: X 12, Y 13\n"), std::string::npos);

  std::vector<uint8_t> theHuge = theBytes;
  theHuge[3] = 0x40;
  FSMemoryFile theHugeIn(theHuge.data(), static_cast<uint32_t>(theHuge.size()));
  EXPECT_EQ(theCopy.Restore(2, 25, theHugeIn), keseCorruptData);
  for (size_t theLength = 0; theLength < theBytes.size(); ++theLength) {
    FSMemoryFile theCut(theBytes.data(), static_cast<uint32_t>(theLength));
    EXPECT_NE(theCopy.Restore(2, 25, theCut), keseOK) << theLength;
  }
}

class KDCPWallSections : public KDCPWalls {
 protected:
  static constexpr int32_t kWall = 469;  ///< the wall class of epoch 5
  void SetUp() override {
    KDCPWalls::SetUp();
    mWallClass = Kind(kWall, 2);
    mWallClass->mFlags.Set(kkdcpWallFlag);
    W().mCurrentWallStart = {5, 5};
    W().mCurrentWallEnd = {9, 5};
  }
  KDComplexUnit* Section(int32_t inX, int32_t inY) {
    KDComplexUnit* const theUnit = Own(mWallClass, inX, inY);
    W().mNewWallSections.push_back(theUnit->mUnitID);
    return theUnit;
  }
  KDUnitClass* mWallClass = nullptr;
};

TEST_F(KDCPWallSections, TheLastFinishedSectionPutsTheGateAndEndsTheWall) {
  KDComplexUnit* const a = Section(6, 5);
  KDComplexUnit* const b = Section(8, 5);
  W().OnBuildingCompleted(a);
  EXPECT_EQ(W().mNewWallSections.size(), 1u);
  EXPECT_EQ(W().mGateTile, (U2DPoint{0, 0}));
  EXPECT_EQ(W().mCurrentWallEnd, (U2DPoint{9, 5}));
  W().OnBuildingCompleted(b);
  EXPECT_TRUE(W().mNewWallSections.empty());
  // No gate fits these two pieces: the gate tile is the wall's middle.
  EXPECT_EQ(W().mGateTile, (U2DPoint{7, 5}));
  EXPECT_EQ(W().mCurrentWallStart, (U2DPoint{0, 0}));
  EXPECT_EQ(W().mCurrentWallEnd, (U2DPoint{0, 0}));
}

TEST_F(KDCPWallSections, ALostSectionAbandonsTheWallAndALostFinishedPieceIsRebuilt) {
  Section(6, 5);
  KDComplexUnit* const b = Section(8, 5);
  W().OnUnitRemoved(b, true);  // a quiet removal changes nothing
  EXPECT_EQ(W().mNewWallSections.size(), 2u);
  W().OnUnitRemoved(b, false);
  EXPECT_TRUE(W().mNewWallSections.empty());
  KDComplexUnit* const theOld = Own(mWallClass, 20, 20);
  W().OnUnitRemoved(theOld, false);
  EXPECT_EQ(Requests(kWall), 1);
}

// ------------------------------------------------------------- the search
/// A land corridor five tiles wide (rows 30 to 34) between two rows of
/// water runs from the computer player's town centre in the west to an
/// enemy's in the east; the map analysis has run and the path manager
/// answers the search's route requests. No cross line finds a run of six
/// tiles, so no row of the table finds an ideal wall.
class KDCPWallRoute : public KDCPWalls {
 protected:
  static constexpr int32_t kSide = 65;
  static constexpr int32_t kWall = 469;  ///< the wall class of epoch 5

  void SetUp() override {
    KDCPWalls::SetUp();
    mMap = std::make_unique<KDMap>(kSide, kSide, 4, 0);
    gWorld.mMap = mMap.get();
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        mMap->GetTile(x, y)->SetTerrainType(y == 29 || y == 35 ? kRTSTerrainWater : 3, x, y, *mMap);
      }
    }
    gContinentManager.AnalyzeContinents(*mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mPlayerCount = 8;
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
    gPathManager.Reset();
    gSimulationSeam.mGameTime = 600000;
    mComputer->mTechTree->mCurrentEpoch = 5;
    mComputer->mBuildRepairEnabled = 1;
    mComputer->mStance[mEnemy->GetNumber()] = 1;
    KDUnitClass* const theTownCentre = Kind(kTownCentre, 2);
    // The route's legs are searched for the town centre: it stands on land.
    theTownCentre->mTerrainPassable[3] = 1;
    KDUnitClass* const theCitizen = Kind(kCitizen, 6, {kTownCentre});
    theCitizen->mTerrainPassable[0] = 1;
    theCitizen->mTerrainPassable[3] = 1;
    mWallClass = Kind(kWall, 2, {kCitizen});
    mWallClass->mFlags.Set(kkdcpWallFlag);
    B().SetStartingPosition(5, 32);
    KDComplexUnit* const theEnemyTown = MakePlaced(theTownCentre, 58, 32, mEnemy);
    mEnemy->AddUnit(theEnemyTown, false);
    mTown = Own(theTownCentre, 5, 32);
    W().OnBuildingCompleted(mTown);  // a finished town centre is paired with the enemies
    for (int32_t y : {31, 33}) mCitizens.push_back(Own(theCitizen, 8, y));
  }
  void TearDown() override {
    gPathManager.Reset();
    W().ResetSearch();
    gContinentManager.ClearAll();
    KDCPWallSearchParams::Reset();
    AdoptQueuedUnits();
    KDCPWalls::TearDown();
  }
  /// One wall check: the search starts, the path manager answers its route
  /// request, and the next turn examines the route.
  void Check() {
    gSimulationSeam.mGameTime += KDCPWallManager::kSearchDelay;
    W().Update(gSimulationSeam.mGameTime);
    ASSERT_EQ(W().mPathStarted, 1);
    if (!W().mPathRequest->mDone) gPathManager.FinishAutoPathRequest(W().mPathRequest);
    ASSERT_TRUE(W().mPathRequest->mDone);
    W().Update(gSimulationSeam.mGameTime);
    EXPECT_EQ(W().mPathStarted, 0);
  }
  KDUnitClass* mWallClass = nullptr;
  KDComplexUnit* mTown = nullptr;
  std::vector<KDComplexUnit*> mCitizens;
};

TEST_F(KDCPWallRoute, AfterNineRowsWithoutAnIdealWallTheNearestFallBackIsBuilt) {
  ASSERT_EQ(W().mBuildingsToCheck.size(), 1u) << "the new town centre is paired with the enemy";
  for (int32_t theRow = 1; theRow < KDCPWallSearchParams::kRows; ++theRow) {
    Check();
    ASSERT_EQ(W().mSearchParamsIndex, theRow);
    EXPECT_EQ(W().mBuildingsToCheck.size(), 1u) << "the pair waits for the next row";
    EXPECT_TRUE(W().mNewWallSections.empty());
  }
  // Runs of five tiles across the corridor were kept for the fall-back.
  const std::vector<KDCPWallSegment> theKept = W().mNonIdealWalls;
  ASSERT_FALSE(theKept.empty());
  for (const KDCPWallSegment& theSegment : theKept) {
    EXPECT_EQ(theSegment.mFirst.mX, theSegment.mSecond.mX);
    EXPECT_EQ(std::abs(theSegment.mFirst.mY - theSegment.mSecond.mY), 4);
  }
  Check();
  EXPECT_EQ(W().mSearchParamsIndex, 0);
  EXPECT_TRUE(W().mNonIdealWalls.empty());
  // The kept run whose middle lies nearest the starting position (5, 32).
  const U2DPoint theStart = W().mCurrentWallStart;
  const U2DPoint theEnd = W().mCurrentWallEnd;
  EXPECT_EQ(theStart.mX, theEnd.mX);
  EXPECT_EQ(std::min(theStart.mY, theEnd.mY), 30);
  EXPECT_EQ(std::max(theStart.mY, theEnd.mY), 34);
  for (const KDCPWallSegment& theSegment : theKept) EXPECT_LE(theStart.mX, theSegment.mFirst.mX);
  // The wall order ran on the picked builder's selection, which is let go
  // afterwards.
  EXPECT_TRUE(mComputer->mSelection->GetMembers().empty());
  EXPECT_EQ(W().mBuildingsToCheck.size(), 1u) << "the town centre is paired again";
}

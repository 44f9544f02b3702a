// Land and helicopter attack subgroups: the think table, the settledness
// rule, the split choice, the saved record with its pending path, blocked
// tiles and transport serial, the landing tiles, the route check without a
// staging point and the reach of a wall, and the counted pair of a land
// subgroup and its transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIFOContinentScreen.h"
#include "kadrel/ai/KDCPASGAir.h"
#include "kadrel/ai/KDCPASGHelicopter.h"
#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPASGSea.h"
#include "kadrel/ai/KDCPASGTransport.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

/// A land subgroup whose path request and reach test a test can set.
class KDCPTestLand : public KDCPASGLand {
 public:
  using KDCPASGLand::FindWallAvoidingPath;
  using KDCPASGLand::IsWithinReach;
  using KDCPASGLand::KDCPASGLand;
  void HoldPendingPath(const U2DPoint& inStart = {}, const U2DPoint& inTarget = {}) {
    ReleasePathRequest();
    mPathRequest = new KDAutoPathRequest();
    mPathRequest->Reference();
    mPathRequest->mStart = inStart;
    mPathRequest->mTarget = inTarget;
  }
  void DelayThinkUntil(uint32_t inTime) { mNextThinkTime = inTime; }
  void SetCrossing(const U2DPoint& inStart, const U2DPoint& inEnd) {
    mCrossingStart = inStart;
    mCrossingEnd = inEnd;
  }
  void SetBounds(int32_t inTop, int32_t inLeft, int32_t inRight, int32_t inBottom) {
    mBounds[0] = inTop, mBounds[1] = inLeft, mBounds[2] = inRight, mBounds[3] = inBottom;
  }
};

/// A transport subgroup that counts what its client asks of it.
class KDCPTestTransport : public KDCPAttackSubGroup, public KDCPASGTransport {
 public:
  KDCPTestTransport(KDCPAttackGroup* inGroup, int32_t inKind) : KDCPAttackSubGroup(inGroup, inKind) {
    mSubGroup = this;
  }
  ~KDCPTestTransport() override { DropClient(); }
  void BeginPickUp() override { ++mPickUps; }
  void UnloadAt(const KDCPILocation&) override { ++mUnloads; }
  int32_t mPickUps = 0;
  int32_t mUnloads = 0;
};

class KDCPASGLandTest : public KDCPCombatFixture {
 protected:
  void SetUp() override {
    KDCPCombatFixture::SetUp();
    AC().mGroups.push_back(std::make_unique<KDCPAttackGroup>(&AC()));
    mGroup = AC().mGroups.back().get();
    mGroup->mTask.mTargetPlayer = Enemy(1);
  }
  void TearDown() override {
    for (KDCPAttackSubGroup* theSub : mMade) {
      theSub->Shutdown();
      theSub->Dereference();
    }
    AC().mGroups.clear();
    KDCPCombatFixture::TearDown();
  }
  /// A subgroup kept by the test (one reference), listed in the group so
  /// that the commander finds it by its serial.
  template <class Kind = KDCPASGLand>
  Kind* Make(int32_t inKind = KDCPAttackSubGroup::kLand) {
    auto* const theSub = new Kind(mGroup, inKind);
    theSub->Reference();
    mMade.push_back(theSub);
    theSub->Reference();
    mGroup->mSubGroups.push_back(theSub);
    return theSub;
  }
  std::vector<uint8_t> Record(const KDCPAttackSubGroup& inSub) {
    FSMemoryFile theFile;
    EXPECT_EQ(inSub.Persist(2, 25, theFile), keseOK);
    return theFile.GetBytes();
  }
  /// The record read into a new land subgroup of the group.
  KDCPASGLand* Load(const std::vector<uint8_t>& inBytes, ESResult& outResult) {
    KDCPASGLand* const theCopy = Make();
    FSMemoryFile theRead = KDTestMemoryFile(inBytes);
    outResult = theCopy->Restore(2, 25, theRead);
    return theCopy;
  }

  KDCPAttackGroup* mGroup = nullptr;
  std::vector<KDCPAttackSubGroup*> mMade;
};

TEST_F(KDCPASGLandTest, TheFactoryMakesLandAndHelicopterSubgroupsByKind) {
  struct Case {
    int32_t mKind;
    bool mLand;
    bool mHelicopter;
  };
  const Case theCases[] = {{KDCPAttackSubGroup::kLand, true, false},
                           {KDCPAttackSubGroup::kHelicopter, true, true},
                           {KDCPAttackSubGroup::kAirSpecial, true, true},
                           {KDCPAttackSubGroup::kSea, false, false}};
  for (const Case& c : theCases) {
    KDCPAttackSubGroup* const theSub = mGroup->MakeSubGroup(c.mKind);
    ASSERT_NE(theSub, nullptr);
    EXPECT_EQ(dynamic_cast<KDCPASGLand*>(theSub) != nullptr, c.mLand) << c.mKind;
    EXPECT_EQ(dynamic_cast<KDCPASGHelicopter*>(theSub) != nullptr, c.mHelicopter) << c.mKind;
    EXPECT_EQ(theSub->GetKind(), c.mKind);
    theSub->Shutdown();
    theSub->Dereference();
  }
}

// The think table ----------------------------------------------------------------------

TEST_F(KDCPASGLandTest, TheThinkTableMovesStatesAndTimesTheNextThink) {
  struct Case {
    const char* mName;
    int32_t mFrom;
    bool mWithUnit;
    int32_t mTaskKind;  ///< 0: no task
    int32_t mTo;
    uint32_t mDelay;
  };
  const Case theCases[] = {
      {"EmptyRestingGathers", 0, false, 0, 1000, 2500},
      {"WaitingForUnitsThatAreGoneGoesHome", 1001, false, 0, 6007, 2500},
      {"ReadyStays", 1002, true, 5, 1002, 2500},
      {"SplitOrderedFallsBack", 1006, true, 5, 0, 2500},
      {"CheckingTheRouteThinksAgainSoon", 2000, true, 5, 2000, 500},
      {"CheckingTheRouteWithoutATaskRests", 2000, true, 0, 0, 2500},
      {"TaskStateWithoutTargetsRests", 6000, true, 5, 0, 2500},
      {"NoUnitOnTheMapWhileUnitsStandOnIt", 9001, true, 5, 0, 2500},
      {"AnUnknownStateRests", 1003, true, 5, 0, 2500},
      {"SettledAtTheFallBackRests", 3004, true, 5, 0, 2500},
  };
  for (const Case& c : theCases) {
    KDCPASGLand* const theSub = Make();
    if (c.mWithUnit) theSub->AddUnit(Soldier(12, 12));
    if (c.mTaskKind != 0) {
      KDCPAGTask theTask;
      theTask.mKind = c.mTaskKind;
      theTask.mValid = 1;
      theTask.mLocation.mPoint = U2DPoint{30, 30};
      theSub->AssignTask(theTask);
    }
    theSub->SetStateQuietly(c.mFrom);
    theSub->Think(10000);
    EXPECT_EQ(theSub->GetState(), c.mTo) << c.mName;
    EXPECT_EQ(theSub->GetNextThinkTime(), 10000 + c.mDelay) << c.mName;
  }
}

// The passability bytes are path kinds (1 land, 2 water, …), which the
// classes' terrain capabilities (0 land, 1 water, 2 sand, …) map onto: a
// walker of land and sand must not count as passing water, or its route
// over the sea would never ask for a ship.
TEST_F(KDCPASGLandTest, PassabilityIsReadInPathKindsNotInTerrainNumbers) {
  struct Case {
    const char* mName;
    std::vector<size_t> mTerrains;
    bool mLand;
    bool mWater;
  };
  const Case theCases[] = {{"WalkerOfLandAndSand", {0, 2}, true, false},
                           {"Sailor", {1}, false, true},
                           {"Wader", {0, 1}, true, true}};
  int32_t y = 20;
  for (const Case& c : theCases) {
    mSoldierClass->mTerrainPassable.fill(0);
    for (size_t t : c.mTerrains) mSoldierClass->mTerrainPassable[t] = 1;
    KDCPASGLand* const theSub = Make();
    theSub->AddUnit(Soldier(10, ++y));
    theSub->ComputePassability();
    EXPECT_EQ(theSub->mPassability[1] != 0, c.mLand) << c.mName;
    EXPECT_EQ(theSub->mPassability[2] != 0, c.mWater) << c.mName;
    EXPECT_EQ(theSub->mPassability[13], 1) << c.mName << ": walls are broken through";
    EXPECT_EQ(theSub->mPassability[14], 1) << c.mName << ": gates are broken through";
  }
}

// Entering 2003 takes the next route point as the waypoint; with none left
// the reset waypoint (0, 0) is no place to walk to, so the army goes on to
// the end of its route (2004) instead of to the map's corner (2001).
TEST_F(KDCPASGLandTest, OnlyARoutePointLeftIsAWaypointToWalkTo) {
  KDCPASGLand* const theSub = Make();
  theSub->AddUnit(Soldier(10, 30));
  theSub->SetRoute({{U2DPoint{12, 30}, 1}});
  theSub->SetState(2003, 1000);
  EXPECT_TRUE(theSub->TestCondition(1005, 1000)) << "the route point (12, 30) is the waypoint";
  EXPECT_TRUE(theSub->GetRoute().empty());
  theSub->SetState(2003, 2000);
  EXPECT_FALSE(theSub->TestCondition(1005, 2000)) << "no route point left: no waypoint";
}

TEST_F(KDCPASGLandTest, MostUnitsAreSettledWhenAllOfFewerThanFiveOrSeventyPercentAre) {
  struct Case {
    int32_t mSettled;
    int32_t mUnits;
    bool mExpected;
  };
  const Case theCases[] = {{4, 4, true}, {3, 4, false}, {4, 5, true}, {3, 5, false},
                           {7, 10, true}, {6, 10, false}, {0, 0, true}, {0, 5, false}};
  for (const Case& c : theCases) {
    EXPECT_EQ(KDCPASGLand::AreMostSettled(c.mSettled, c.mUnits), c.mExpected) << c.mSettled << " of " << c.mUnits;
  }
}

TEST_F(KDCPASGLandTest, ASplitNeverTakesEveryUnit) {
  struct Case {
    int32_t mUnits;
    int32_t mReason;
    size_t mExpected;
  };
  // Reason 11 lists every unit outside a container; the last is kept back.
  const Case theCases[] = {{1, 11, 0}, {2, 11, 1}, {3, 11, 2}, {4, 0, 2}};
  for (const Case& c : theCases) {
    KDCPASGLand* const theSub = Make();
    for (int32_t i = 0; i < c.mUnits; ++i) theSub->AddUnit(Soldier(10 + i, 10));
    theSub->mSplitReason = c.mReason;
    std::vector<KDComplexUnit*> theUnits;
    theSub->ChooseUnitsToSplit(theUnits);
    EXPECT_EQ(theUnits.size(), c.mExpected) << c.mUnits << " units, reason " << c.mReason;
    EXPECT_LT(static_cast<int32_t>(theUnits.size()), std::max(c.mUnits, 1));
  }
}

// The saved record -------------------------------------------------------------------------

TEST_F(KDCPASGLandTest, ASubgroupSavedWaitingForItsRouteLoadsAsking1004Again) {
  KDCPTestLand* const theSub = Make<KDCPTestLand>();
  theSub->AddUnit(Soldier(10, 10));
  theSub->SetStateQuietly(2000);
  theSub->HoldPendingPath();
  gSimulationSeam.mGameTime = 1000;
  theSub->AddBlockedTile(U2DPoint{5, 6});
  ESResult r = keseOK;
  KDCPASGLand* const theCopy = Load(Record(*theSub), r);
  ASSERT_EQ(r, keseOK);
  EXPECT_EQ(theCopy->GetState(), 1004);
  ASSERT_EQ(theCopy->GetBlockedTiles().size(), 1u);
  EXPECT_EQ(theCopy->GetBlockedTiles()[0].mExpiryTime, 31000u);
  ASSERT_EQ(theCopy->RepairPointers(2, 25), keseOK);
  EXPECT_EQ(Record(*theCopy).size(), Record(*theSub).size() ) << "the same fields come back";

  // Without a pending path the state is kept.
  KDCPASGLand* const theIdle = Make();
  theIdle->AddUnit(Soldier(11, 10));
  theIdle->SetStateQuietly(2003);
  KDCPASGLand* const theIdleCopy = Load(Record(*theIdle), r);
  ASSERT_EQ(r, keseOK);
  EXPECT_EQ(theIdleCopy->GetState(), 2003);
}

TEST_F(KDCPASGLandTest, ABlockedTileCountTheRecordCannotHoldFailsIt) {
  KDCPASGLand* const theSub = Make();
  theSub->AddUnit(Soldier(10, 10));
  theSub->AddBlockedTile(U2DPoint{5, 6});
  theSub->AddBlockedTile(U2DPoint{7, 8});
  const std::vector<uint8_t> theBytes = Record(*theSub);
  const size_t theCountAt = theBytes.size() - 2 * 12 - 4;
  struct Case {
    uint32_t mCount;
    ESResult mExpected;
  };
  const Case theCases[] = {{2, keseOK}, {3, keseCorruptData}, {0x40000000u, keseCorruptData}, {0xFFFFFFFFu, keseCorruptData}};
  for (const Case& c : theCases) {
    std::vector<uint8_t> theHostile = theBytes;
    for (size_t i = 0; i < 4; ++i) theHostile[theCountAt + i] = static_cast<uint8_t>(c.mCount >> (8 * i));
    ESResult r = keseOK;
    KDCPASGLand* const theCopy = Load(theHostile, r);
    EXPECT_EQ(r, c.mExpected) << c.mCount;
    if (r == keseOK) EXPECT_EQ(theCopy->GetBlockedTiles().size(), 2u);
  }
}

TEST_F(KDCPASGLandTest, ASavedTransportSerialHoldsOnlyASubgroupWithATransportPart) {
  KDCPTestTransport* const theShips = Make<KDCPTestTransport>(KDCPAttackSubGroup::kSeaTransport);
  KDCPASGLand* const theOtherLand = Make();
  KDCPAttackSubGroup* const theFleet = mGroup->MakeSubGroup(KDCPAttackSubGroup::kSea);
  mMade.push_back(theFleet);
  theFleet->Reference();
  mGroup->mSubGroups.push_back(theFleet);

  KDCPASGLand* const theSub = Make();
  theSub->AddUnit(Soldier(10, 10));
  const std::vector<uint8_t> theBytes = Record(*theSub);
  // The serial follows the base record and the two 20-byte locations.
  const size_t theSerialAt = theBytes.size() - (4 + 4 + 1 + 16 + 4);
  struct Case {
    const char* mName;
    int32_t mSerial;
    bool mHeld;
  };
  const Case theCases[] = {{"ATransport", theShips->GetID(), true},
                           {"ALandSubgroup", theOtherLand->GetID(), false},
                           {"AFleet", theFleet->GetID(), false},
                           {"NoSuchSerial", 99999, false}};
  for (const Case& c : theCases) {
    std::vector<uint8_t> theEdited = theBytes;
    for (size_t i = 0; i < 4; ++i) theEdited[theSerialAt + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.mSerial) >> (8 * i));
    ESResult r = keseOK;
    KDCPASGLand* const theCopy = Load(theEdited, r);
    ASSERT_EQ(r, keseOK) << c.mName;
    const int32_t theCountBefore = theShips->GetReferenceCount();
    ASSERT_EQ(theCopy->RepairPointers(2, 25), keseOK);
    EXPECT_EQ(theCopy->GetTransportSubGroup() != nullptr, c.mHeld) << c.mName;
    if (c.mHeld) {
      EXPECT_EQ(theCopy->GetTransportSubGroup(), theShips);
      EXPECT_EQ(theShips->GetReferenceCount(), theCountBefore + 1) << "the land holds a reference";
      theCopy->ReleaseTransport();
      EXPECT_EQ(theShips->GetReferenceCount(), theCountBefore);
    }
  }
}

// The transport pair ---------------------------------------------------------------------

TEST_F(KDCPASGLandTest, SetClientTwiceTakesOneReferenceAndDropClientReleasesThePairOnce) {
  KDCPTestTransport* const theShips = Make<KDCPTestTransport>(KDCPAttackSubGroup::kSeaTransport);
  KDCPASGLand* const theLand = Make();
  const int32_t theLandCount = theLand->GetReferenceCount();
  const int32_t theShipCount = theShips->GetReferenceCount();
  theShips->SetClient(theLand);
  theShips->SetClient(theLand);
  EXPECT_EQ(theLand->GetReferenceCount(), theLandCount + 1);
  theLand->SetTransport(theShips);
  theLand->SetTransport(theShips);
  EXPECT_EQ(theShips->GetReferenceCount(), theShipCount + 1);

  theShips->DropClient();
  EXPECT_EQ(theShips->GetClient(), nullptr);
  EXPECT_EQ(theLand->GetTransport(), nullptr) << "the client let go of its transport";
  EXPECT_EQ(theLand->GetReferenceCount(), theLandCount);
  EXPECT_EQ(theShips->GetReferenceCount(), theShipCount);
  theShips->DropClient();
  EXPECT_EQ(theLand->GetReferenceCount(), theLandCount) << "a second drop finds nothing";

  // The land letting go first drops the client side too.
  theShips->SetClient(theLand);
  theLand->SetTransport(theShips);
  theLand->ReleaseTransport();
  EXPECT_EQ(theShips->GetClient(), nullptr);
  EXPECT_EQ(theLand->GetReferenceCount(), theLandCount);
  EXPECT_EQ(theShips->GetReferenceCount(), theShipCount);
}

TEST_F(KDCPASGLandTest, DroppingAClientThatServesAnotherTransportKeepsItsTransport) {
  KDCPTestTransport* const theFirst = Make<KDCPTestTransport>(KDCPAttackSubGroup::kSeaTransport);
  KDCPTestTransport* const theSecond = Make<KDCPTestTransport>(KDCPAttackSubGroup::kSeaTransport);
  KDCPASGLand* const theLand = Make();
  const int32_t theLandCount = theLand->GetReferenceCount();
  theFirst->SetClient(theLand);
  theSecond->SetClient(theLand);
  theLand->SetTransport(theSecond);
  theFirst->DropClient();
  EXPECT_EQ(theLand->GetTransport(), theSecond);
  EXPECT_EQ(theLand->GetReferenceCount(), theLandCount + 1) << "only the second transport's reference is left";
  theSecond->DropClient();
  EXPECT_EQ(theLand->GetReferenceCount(), theLandCount);
}

TEST_F(KDCPASGLandTest, BoardingAndLandingStatesCallTheTransport) {
  KDCPTestTransport* const theShips = Make<KDCPTestTransport>(KDCPAttackSubGroup::kSeaTransport);
  KDCPASGLand* const theLand = Make();
  theLand->AddUnit(Soldier(10, 10));
  theShips->SetClient(theLand);
  theLand->SetTransport(theShips);
  theLand->SetState(2005, 5000);
  EXPECT_EQ(theShips->mPickUps, 1);
  theLand->SetState(2006, 5000);
  EXPECT_EQ(theShips->mUnloads, 1);
  EXPECT_EQ(theLand->GetTransportStage(), 2);
  theLand->SetState(0, 5000);
  EXPECT_EQ(theLand->GetTransport(), nullptr) << "resting lets the transport go";
  EXPECT_EQ(theShips->GetClient(), nullptr);
}

// Landing tiles and the route check --------------------------------------------------------------

TEST_F(KDCPASGLandTest, ABlockedLandingTileIsAvoidedFor30000MsAndRefusedWhileListed) {
  KDCPASGLand* const theSub = Make();
  const U2DPoint theTile{20, 20};
  EXPECT_TRUE(theSub->IsTileUsableForLanding(theTile));
  EXPECT_FALSE(theSub->IsTileUsableForLanding(U2DPoint{-3, 5})) << "no tile there";
  gSimulationSeam.mGameTime = 1000;
  theSub->AddBlockedTile(theTile);
  gSimulationSeam.mGameTime = 20000;
  theSub->AddBlockedTile(theTile);  // found again: the memory is renewed
  ASSERT_EQ(theSub->GetBlockedTiles().size(), 1u);
  gSimulationSeam.mGameTime = 49999;
  EXPECT_TRUE(theSub->IsBlockedTile(theTile));
  EXPECT_FALSE(theSub->IsTileUsableForLanding(theTile));
  gSimulationSeam.mGameTime = 50000;
  EXPECT_FALSE(theSub->IsTileUsableForLanding(theTile)) << "still listed, though expired";
  EXPECT_FALSE(theSub->IsBlockedTile(theTile));
  EXPECT_TRUE(theSub->GetBlockedTiles().empty()) << "an expired entry found is removed";
  EXPECT_TRUE(theSub->IsTileUsableForLanding(theTile));
}

TEST_F(KDCPASGLandTest, WithoutAStagingPointOrRouteTheWayIsClearAtOnce) {
  KDCPASGLand* const theSub = Make();
  theSub->AddUnit(Soldier(10, 10));
  theSub->SetStateQuietly(2001);
  EXPECT_TRUE(theSub->CheckRoute());
  EXPECT_EQ(theSub->GetStagingPoint(), (U2DPoint{0, 0}));
  EXPECT_FALSE(theSub->TestCondition(1007, 1000));
  // With a waypoint, the staging point becomes it.
  theSub->SetRoute({{U2DPoint{40, 40}, 1}});
  theSub->CheckRoute();
  EXPECT_EQ(theSub->GetStagingPoint(), (U2DPoint{40, 40}));
}

TEST_F(KDCPASGLandTest, AWallBlocksOnlyWithinTheScanReachOfTheBounds) {
  KDCPTestLand* const theSub = Make<KDCPTestLand>();
  theSub->SetBounds(10, 10, 14, 14);  // top, left, right, bottom
  theSub->mScanRadius = 25;           // reach is capped at 20 tiles
  struct Case {
    U2DPoint mWall;
    bool mVisible;
    bool mWithin;
  };
  const Case theCases[] = {
      {{34, 12}, true, true},   {{35, 12}, true, false}, {{12, 34}, true, true},
      {{12, 35}, true, false},  {{0, 0}, true, true},    {{34, 12}, false, false},
  };
  const uint32_t thePlayer = mComputer->GetNumber();
  for (const Case& c : theCases) {
    SetSight(c.mWall.mX, c.mWall.mY, thePlayer, c.mVisible ? 2 : 0);
    EXPECT_EQ(theSub->IsWithinReach(c.mWall), c.mWithin) << c.mWall.mX << ", " << c.mWall.mY;
  }
  theSub->mScanRadius = 5;
  SetSight(20, 12, thePlayer, 2);
  EXPECT_FALSE(theSub->IsWithinReach(U2DPoint{20, 12})) << "a small scan radius keeps the reach short";
}

}  // namespace

namespace {

/// The fixture's map with a strait of water in columns 28 to 35 between a
/// west and an east shore, analysed as a game start does.
class KDCPASGLandRouteTest : public KDCPASGLandTest {
 protected:
  void SetUp() override {
    KDCPASGLandTest::SetUp();
    for (int32_t x = 28; x <= 35; ++x) {
      for (int32_t y = 0; y < 64; ++y) {
        if (RTSTile* const theTile = mMap->GetTile(x, y)) theTile->SetTerrainType(kRTSTerrainWater, x, y, *mMap);
      }
    }
    gContinentManager.AnalyzeContinents(*mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mPlayerCount = 8;
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
  }
  void TearDown() override {
    gPathManager.Reset();
    gContinentManager.ClearAll();
    KDCPASGLandTest::TearDown();
  }
  /// A land subgroup of one soldier on the west shore with a task on the east.
  KDCPASGLand* WestArmy() {
    KDCPASGLand* const theSub = Make();
    theSub->AddUnit(Soldier(10, 30));
    KDCPAGTask theTask;
    theTask.mKind = 2;
    theTask.mValid = 1;
    theTask.mLocation.mPoint = U2DPoint{50, 30};
    theSub->AssignTask(theTask);
    return theSub;
  }
};

TEST_F(KDCPASGLandRouteTest, TheWaterWeightFollowsTheRegionsAndWhatTheUnitsPass) {
  ASSERT_NE(gContinentManager.GetRegionId(10, 30), gContinentManager.GetRegionId(50, 30)) << "two shores";
  struct Case {
    const char* mName;
    U2DPoint mTo;
    bool mPassesWater;
    float mWaterWeight;
  };
  const Case theCases[] = {{"SameShore", {20, 40}, false, 1.0f},
                           {"OverTheStrait", {50, 30}, false, 0.02f},
                           {"OverTheStraitByWater", {50, 30}, true, 0.0f}};
  for (const Case& c : theCases) {
    KDCPASGLand* const theSub = WestArmy();
    theSub->mPassability[2] = c.mPassesWater ? 1 : 0;
    KDCPASGLand::Weights theWeights{};
    theSub->FillRoutePlannerParams(U2DPoint{10, 30}, c.mTo, theWeights);
    EXPECT_FLOAT_EQ(theWeights[1], c.mWaterWeight) << c.mName;
    EXPECT_FLOAT_EQ(theWeights[6], 0.0f) << c.mName;
    for (size_t i = 7; i < theWeights.size(); ++i) EXPECT_FLOAT_EQ(theWeights[i], 1.0f) << c.mName << " weight " << i;
  }
}

TEST_F(KDCPASGLandRouteTest, ARouteOverWaterTheUnitsCannotPassEndsAtTheShoreAndWithoutATransportDropsTheTask) {
  struct Case {
    const char* mName;
    bool mPassesWater;
    bool mRiders;  ///< the soldiers take room aboard and a naval transport can be had
    size_t mPointsLeft;
    bool mTaskKept;
  };
  const Case theCases[] = {
      {"Walkers", false, false, 2, false}, {"Waders", true, false, 5, true}, {"Riders", false, true, 2, true}};
  for (const Case& c : theCases) {
    if (c.mRiders) {
      KDUnitClass* const theTransportClass = Kind(874, 18, {kDock});
      theTransportClass->mMovementDomain = kkdmdWater;
      theTransportClass->mContainerValues.mPassengerCapacity = 4;
      mSoldierClass->mMovementDomain = kkdmdLand;
      mSoldierClass->mPassengerSize = 1;
    }
    KDCPASGLand* const theSub = WestArmy();
    theSub->mPassability[2] = c.mPassesWater ? 1 : 0;
    theSub->SetRoute({{U2DPoint{12, 30}, 1}, {U2DPoint{20, 30}, 1}, {U2DPoint{31, 30}, 2}, {U2DPoint{40, 30}, 1},
                      {U2DPoint{50, 30}, 1}});
    theSub->ReviewRoute();
    EXPECT_EQ(theSub->GetRoute().size(), c.mPointsLeft) << c.mName;
    EXPECT_EQ(theSub->HasValidTask(), c.mTaskKept) << c.mName;
    EXPECT_EQ(theSub->GetCrossingStart() == (U2DPoint{0, 0}), !c.mRiders) << c.mName << ": a crossing only with a transport";
    EXPECT_EQ(theSub->GetTransport() != nullptr, c.mRiders) << c.mName;
    if (c.mRiders) {
      ASSERT_NE(theSub->GetTransportSubGroup(), nullptr);
      EXPECT_EQ(theSub->GetTransportSubGroup()->GetKind(), KDCPAttackSubGroup::kSeaTransport);
      EXPECT_EQ(theSub->GetTransport()->GetClient(), theSub);
    }
  }
}

// No shore of the far side touches the army's own: the ship puts the army
// ashore on the far shore nearest to it, never at the task point inland, which
// no ship reaches. On its own shore the task point stays the landing place.
TEST_F(KDCPASGLandRouteTest, AnArmyCarriedOverTheStraitLandsOnTheFarShoreNearestToIt) {
  struct Case {
    const char* mName;
    U2DPoint mArmy;
    U2DPoint mTask;
    U2DPoint mLanding;
  };
  const Case theCases[] = {{"Abreast", {10, 30}, {50, 30}, {36, 30}},
                           {"FurtherNorth", {10, 50}, {50, 30}, {36, 50}},
                           {"OwnShore", {10, 30}, {20, 40}, {20, 40}}};
  for (const Case& c : theCases) {
    KDCPTestTransport* const theShips = Make<KDCPTestTransport>(KDCPAttackSubGroup::kSeaTransport);
    KDCPASGLand* const theLand = Make();
    theLand->AddUnit(Soldier(c.mArmy.mX, c.mArmy.mY));
    KDCPAGTask theTask;
    theTask.mKind = 2;
    theTask.mValid = 1;
    theTask.mLocation.mPoint = c.mTask;
    theLand->AssignTask(theTask);
    theShips->SetClient(theLand);
    theLand->SetTransport(theShips);
    theLand->SetState(2006, 5000);
    EXPECT_EQ(theShips->mUnloads, 1) << c.mName;
    EXPECT_EQ(theLand->GetLandingLocation().mPoint, c.mLanding) << c.mName;
    EXPECT_TRUE(theLand->HasValidTask()) << c.mName;
    EXPECT_EQ(theLand->GetLandingLocation().mAreaID, gContinentManager.GetRegionId(c.mLanding.mX, c.mLanding.mY))
        << c.mName << ": the landing names the continent it lies on";
    theShips->DropClient();
  }
}

// The sea its ships are asked for lies between the two shores of the
// crossing: the strait's own id, never one of the shores that the continent
// screen also lets through; a crossing not yet known asks for ships
// anywhere.
TEST_F(KDCPASGLandRouteTest, TheShipsOfACrossingAreAskedForOnTheSeaBetweenItsShores) {
  const uint16_t theWest = gContinentManager.GetRegionId(10, 30);
  const uint16_t theStrait = gContinentManager.GetRegionId(31, 30);
  const uint16_t theEast = gContinentManager.GetRegionId(50, 30);
  ASSERT_NE(theStrait, 0);
  ASSERT_NE(theWest, theStrait);
  ASSERT_NE(theEast, theStrait);
  const KDAIFOContinentScreenContinentsShareAdjacentOceanContinentID theScreen(gContinentManager, theWest, theEast);
  EXPECT_TRUE(theScreen.Accept(theWest));
  EXPECT_TRUE(theScreen.Accept(theEast));
  EXPECT_TRUE(theScreen.Accept(theStrait));
  EXPECT_FALSE(theScreen.Accept(0));
  struct Case {
    const char* mName;
    U2DPoint mStart;
    U2DPoint mEnd;
    uint16_t mOcean;
  };
  const Case theCases[] = {{"OverTheStrait", {20, 30}, {40, 30}, theStrait},
                           {"Backwards", {40, 30}, {20, 30}, theStrait},
                           {"NoCrossingYet", {0, 0}, {40, 30}, 0},
                           {"NoLandingYet", {20, 30}, {0, 0}, 0}};
  KDCPTestLand* const theLand = Make<KDCPTestLand>();
  for (const Case& c : theCases) {
    theLand->SetCrossing(c.mStart, c.mEnd);
    EXPECT_EQ(KDCPAttackGroup::FindCrossingOcean(*theLand), c.mOcean) << c.mName;
  }
}

TEST_F(KDCPASGLandRouteTest, ARouteRequestIsQueuedAndItsResultBecomesTheWaypoints) {
  KDCPASGLand* const theSub = WestArmy();
  theSub->PlanRoute(U2DPoint{10, 30}, U2DPoint{20, 40});
  ASSERT_NE(theSub->GetPathRequest(), nullptr);
  for (int i = 0; i < 50 && !theSub->GetPathRequest()->mDone; ++i) gPathManager.Update();
  ASSERT_TRUE(theSub->GetPathRequest()->mDone);
  EXPECT_TRUE(theSub->TestCondition(1004, 2000)) << "a finished route is taken over";
  EXPECT_EQ(theSub->GetPathRequest(), nullptr);
  EXPECT_FALSE(theSub->GetRoute().empty());
  EXPECT_FALSE(theSub->TestCondition(1004, 2000)) << "without a request the task is dropped";
  EXPECT_FALSE(theSub->HasValidTask());
}

// A route the search found but the subgroup had not yet taken comes back
// with its points; a search still running is asked again by the group's
// next update, from the same start to the same target. Either way the
// loaded subgroup takes the route the saved one takes.
TEST_F(KDCPASGLandRouteTest, ARouteFoundOrStillSearchedForAtTheSaveIsTakenAfterTheLoad) {
  struct Case {
    const char* mWhat;
    bool mFound;
  };
  const Case kCases[] = {{"found, not yet taken", true}, {"search still running", false}};
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    gPathManager.Reset();
    KDCPTestLand* const theSub = Make<KDCPTestLand>();
    theSub->AddUnit(Soldier(10, 30));
    theSub->SetStateQuietly(1004);
    theSub->DelayThinkUntil(1000000);
    // Across the strait. This small map's search ends at once, so the
    // running search is one the path manager has not answered yet.
    const U2DPoint theFrom{10, 30}, theTo{50, 30};
    if (theCase.mFound) {
      theSub->PlanRoute(theFrom, theTo);
      ASSERT_NE(theSub->GetPathRequest(), nullptr);
      for (int i = 0; i < 200 && !theSub->GetPathRequest()->mDone; ++i) gPathManager.Update();
      ASSERT_TRUE(theSub->GetPathRequest()->mDone);
    } else {
      theSub->HoldPendingPath(theFrom, theTo);
    }
    FSMemoryFile theFile;
    ASSERT_EQ(theSub->Persist(kkdsgMajorVersion, kkdsgMinorVersion, theFile), keseOK);
    KDCPTestLand* const theCopy = Make<KDCPTestLand>();
    FSMemoryFile theRead = KDTestMemoryFile(theFile.GetBytes());
    ASSERT_EQ(theCopy->Restore(kkdsgMajorVersion, kkdsgMinorVersion, theRead), keseOK);
    ASSERT_EQ(theCopy->RepairPointers(kkdsgMajorVersion, kkdsgMinorVersion), keseOK);
    theCopy->DelayThinkUntil(1000000);
    EXPECT_EQ(theCopy->GetState(), 1004);
    if (theCase.mFound) {
      ASSERT_NE(theCopy->GetPathRequest(), nullptr);
      EXPECT_TRUE(theCopy->GetPathRequest()->mDone);
      EXPECT_EQ(theCopy->GetPathRequest()->mRoutePoints, theSub->GetPathRequest()->mRoutePoints);
    } else {
      EXPECT_EQ(theCopy->GetPathRequest(), nullptr);
      EXPECT_TRUE(theCopy->IsWaitingToAskAgainForRoute());
      // Saved again before it asked, it still knows what to ask for.
      FSMemoryFile theAgain;
      ASSERT_EQ(theCopy->Persist(kkdsgMajorVersion, kkdsgMinorVersion, theAgain), keseOK);
      EXPECT_EQ(theAgain.GetBytes(), theFile.GetBytes());
      mGroup->Update(0);
      ASSERT_NE(theCopy->GetPathRequest(), nullptr) << "the group's update asks again";
      EXPECT_FALSE(theCopy->IsWaitingToAskAgainForRoute());
      EXPECT_EQ(theCopy->GetPathRequest()->mStart, theFrom);
      EXPECT_EQ(theCopy->GetPathRequest()->mTarget, theTo);
      // The saved subgroup's search, answered, is the route to match.
      theSub->PlanRoute(theFrom, theTo);
      for (int i = 0; i < 400 && !(theSub->GetPathRequest()->mDone && theCopy->GetPathRequest()->mDone); ++i) {
        gPathManager.Update();
      }
      ASSERT_TRUE(theSub->GetPathRequest()->mDone);
      ASSERT_TRUE(theCopy->GetPathRequest()->mDone);
    }
    ASSERT_TRUE(theSub->TestCondition(1004, 2000));
    ASSERT_TRUE(theCopy->TestCondition(1004, 2000)) << "the loaded subgroup keeps its task and takes the route";
    ASSERT_FALSE(theSub->GetRoute().empty());
    const auto Points = [](const KDCPAttackSubGroup& inSub) {
      std::vector<std::pair<U2DPoint, int32_t>> thePoints;
      for (const KDCPASGRoutePoint& thePoint : inSub.GetRoute()) thePoints.emplace_back(thePoint.mPoint, thePoint.mValue);
      return thePoints;
    };
    EXPECT_EQ(Points(*theCopy), Points(*theSub));
    EXPECT_TRUE(theCopy->HasValidTask() == theSub->HasValidTask());
    theSub->Shutdown();
    theCopy->Shutdown();
  }
}

TEST_F(KDCPASGLandRouteTest, AFoundRouteWithMorePointsThanTheFileHoldsFailsTheRecord) {
  KDCPTestLand* const theSub = Make<KDCPTestLand>();
  theSub->AddUnit(Soldier(10, 30));
  theSub->PlanRoute(U2DPoint{10, 30}, U2DPoint{50, 30});
  for (int i = 0; i < 200 && !theSub->GetPathRequest()->mDone; ++i) gPathManager.Update();
  ASSERT_TRUE(theSub->GetPathRequest()->mDone);
  const size_t thePoints = theSub->GetPathRequest()->mRoutePoints.size();
  ASSERT_GT(thePoints, 0u);
  FSMemoryFile theFile;
  ASSERT_EQ(theSub->Persist(kkdsgMajorVersion, kkdsgMinorVersion, theFile), keseOK);
  std::vector<uint8_t> theBytes = theFile.GetBytes();
  // The search comes last in the shared part of the record but for the
  // formation's flip byte, and the land part follows: its point count sits
  // just before the points.
  FSMemoryFile theShared;
  ASSERT_EQ(theSub->KDCPAttackSubGroup::Persist(kkdsgMajorVersion, kkdsgMinorVersion, theShared), keseOK);
  const size_t theCountAt = theShared.GetBytes().size() - 1 - 8 * thePoints - 4;
  uint32_t theSaved = 0;
  std::memcpy(&theSaved, &theBytes[theCountAt], 4);
  ASSERT_EQ(theSaved, thePoints);
  const uint32_t theHuge = 0x10000000u;
  std::memcpy(&theBytes[theCountAt], &theHuge, 4);
  KDCPTestLand* const theCopy = Make<KDCPTestLand>();
  FSMemoryFile theRead = KDTestMemoryFile(theBytes);
  EXPECT_EQ(theCopy->Restore(kkdsgMajorVersion, kkdsgMinorVersion, theRead), keseCorruptData);
  EXPECT_EQ(theCopy->GetPathRequest(), nullptr);
}

}  // namespace

namespace {

/// How many route planners and wall avoiders are alive.
size_t LivePlanners() {
  std::istringstream theReport(UReferenceCounter::GetLeakReport());
  size_t theCount = 0;
  for (std::string theLine; std::getline(theReport, theLine);) {
    if (theLine.find("RoutePlanner") != std::string::npos || theLine.find("WallAvoider") != std::string::npos) ++theCount;
  }
  return theCount;
}

// Each kind's route request and the land kind's immediate wall check hand
// their planner to the path search, which lets it go when it ends: none
// outlives its search.
TEST_F(KDCPASGLandRouteTest, RouteRequestsAndWallChecksLetGoOfTheirPlanners) {
  const size_t theBefore = LivePlanners();
  auto* const theLand = Make<KDCPTestLand>();
  theLand->AddUnit(Soldier(10, 30));
  auto* const theHelicopter = Make<KDCPASGHelicopter>(KDCPAttackSubGroup::kHelicopter);
  theHelicopter->AddUnit(Soldier(12, 30));
  auto* const theFleet = Make<KDCPASGSea>(KDCPAttackSubGroup::kSea);
  auto* const theAir = Make<KDCPASGAir>(KDCPAttackSubGroup::kAir);
  struct Case {
    const char* mName;
    KDCPAttackSubGroup* mSub;
    U2DPoint mFrom, mTo;
  };
  const Case theCases[] = {{"Land", theLand, {10, 30}, {20, 40}},
                           {"Helicopter", theHelicopter, {12, 30}, {50, 30}},
                           {"Sea", theFleet, {30, 10}, {33, 50}},
                           {"Air", theAir, {10, 30}, {50, 30}}};
  for (const Case& c : theCases) {
    c.mSub->PlanRoute(c.mFrom, c.mTo);
    ASSERT_NE(c.mSub->GetPathRequest(), nullptr) << c.mName;
    for (int i = 0; i < 50 && !c.mSub->GetPathRequest()->mDone; ++i) gPathManager.Update();
    EXPECT_TRUE(c.mSub->GetPathRequest()->mDone) << c.mName;
    c.mSub->ReleasePathRequest();
    EXPECT_EQ(c.mSub->GetPathRequest(), nullptr) << c.mName;
  }
  std::vector<U2DPoint> thePath;
  theLand->FindWallAvoidingPath(U2DPoint{10, 30}, U2DPoint{20, 50}, 12, thePath);
  EXPECT_FALSE(thePath.empty()) << "the immediate search ran";
  // The searches' machines hold their last goal until the game ends.
  gPathManager.Reset();
  EXPECT_EQ(LivePlanners(), theBefore);
}

}  // namespace

namespace {

TEST_F(KDCPASGLandRouteTest, ReachDependsOnTheContinentAndTheKind) {
  struct Case {
    const char* mName;
    int32_t mKind;
    bool mWithUnit;
    U2DPoint mTarget;
    bool mExpected;
  };
  // The fixture's soldiers take no room aboard, so they ride no transport
  // and the far shore is out of a land subgroup's reach; a helicopter
  // reaches everything.
  const Case theCases[] = {{"EmptyReachesAll", KDCPAttackSubGroup::kLand, false, {50, 30}, true},
                           {"SameShore", KDCPAttackSubGroup::kLand, true, {20, 50}, true},
                           {"FarShore", KDCPAttackSubGroup::kLand, true, {50, 30}, false},
                           {"OffTheMap", KDCPAttackSubGroup::kLand, true, {500, 500}, false},
                           {"HelicopterFarShore", KDCPAttackSubGroup::kHelicopter, true, {50, 30}, true}};
  for (const Case& c : theCases) {
    KDCPASGLand* const theSub = c.mKind == KDCPAttackSubGroup::kHelicopter
                                    ? static_cast<KDCPASGLand*>(Make<KDCPASGHelicopter>(c.mKind))
                                    : Make();
    if (c.mWithUnit) theSub->AddUnit(Soldier(10, 30));
    EXPECT_EQ(theSub->IsLocationInReach(KDCPILocation(c.mTarget)), c.mExpected) << c.mName;
  }
  // Soldiers that take room aboard may ride a ship across.
  mSoldierClass->mMovementDomain = kkdmdLand;
  mSoldierClass->mPassengerSize = 1;
  KDCPASGLand* const theRiders = Make();
  theRiders->AddUnit(Soldier(10, 30));
  EXPECT_TRUE(theRiders->IsLocationInReach(KDCPILocation(U2DPoint{50, 30})));
}

// Soldiers on foot never reach a foe across the strait, so they keep none
// in their lists (it would hold them fighting on the shore instead of
// calling a ship); helicopters fly over and keep every foe they see.
TEST_F(KDCPASGLandRouteTest, TargetsOnAnotherLandmassAreLeftToThoseWhoCanGetThere) {
  mComputer->mDifficultyLevel = 2;  // unseen units count as targets
  KDPlayer* const theEnemy = Enemy(1);
  const KDComplexUnit* const theWest = MakePlaced(mSoldierClass, 20, 30, theEnemy);
  const KDComplexUnit* const theEast = MakePlaced(mSoldierClass, 40, 30, theEnemy);
  ASSERT_NE(gContinentManager.GetContinentOfUnit(theWest), gContinentManager.GetContinentOfUnit(theEast));
  struct Case {
    const char* mName;
    int32_t mKind;
    U2DPoint mArmy;
    std::vector<const KDComplexUnit*> mExpected;
  };
  const Case theCases[] = {{"WestSoldiers", KDCPAttackSubGroup::kLand, {25, 30}, {theWest}},
                           {"EastSoldiers", KDCPAttackSubGroup::kLand, {37, 30}, {theEast}},
                           {"Helicopters", KDCPAttackSubGroup::kHelicopter, {25, 30}, {theWest, theEast}}};
  for (const Case& c : theCases) {
    KDCPASGLand* const theSub = c.mKind == KDCPAttackSubGroup::kHelicopter
                                    ? static_cast<KDCPASGLand*>(Make<KDCPASGHelicopter>(c.mKind))
                                    : Make();
    theSub->AddUnit(Soldier(c.mArmy.mX, c.mArmy.mY));
    theSub->GatherTargetsInRect(0, 0, 63, 63, true);
    std::vector<const KDComplexUnit*> theFound;
    for (const KDCPASTargetUnit* theRecord : theSub->mTargets) theFound.push_back(theRecord->GetUnit());
    for (const KDCPASTargetUnit* theRecord : theSub->mSecondaryTargets) theFound.push_back(theRecord->GetUnit());
    std::vector<const KDComplexUnit*> theExpected = c.mExpected;
    std::sort(theFound.begin(), theFound.end());
    std::sort(theExpected.begin(), theExpected.end());
    EXPECT_EQ(theFound, theExpected) << c.mName;
    theSub->ClearTargets();
  }
}

}  // namespace

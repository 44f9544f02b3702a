// Towns: which buildings join, found or merge towns, the counters, the road
// centre and waiting roads, painting a delivered road, and removal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnitFixture.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"
#include "tests/kadrel/physics/KDTestGameMap.h"

namespace {

class KDTownTest : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    gPathManager.Reset();
    gContinentManager.ClearAll();
    // Land everywhere but a lake in the corner from (48, 48).
    mMap = std::make_unique<KDMap>(64, 64, 3, 0);
    for (int32_t y = 0; y < 63; ++y) {
      for (int32_t x = 0; x < 63; ++x) {
        mMap->GetTile(x, y)->SetTerrainType(KDTestTerrainOf(x >= 48 && y >= 48 ? '~' : '.'), x, y, *mMap);
      }
    }
    KDStartTestGameMap(*mMap);
    gWorld.mTrackAreas = true;
    // Town ids are drawn from this counter, so it restarts with the fixture.
    gWorld.mTownSerial = 0;
    // Roads are off by default, so assigning a building makes no path request; the test of waiting
    // roads switches them on.
    mOwner->mBuildRoads = 0;
    mHouse = MakeClass(40, 2);
    mWall = MakeClass(41, 2);
    mWall->mFlags.Set(kkdClassFlagWall, true);
    mWall->mPlayerValues.mInfluence = 19;
    mHouse->mPlayerValues.mInfluence = 5;
  }
  void TearDown() override {
    // Towns are registered with the map analysis and leave it when they go, so they are deleted
    // while area tracking and the map still stand.
    mOwner->DeleteTowns();
    gWorld.mTrackAreas = false;
    gPathManager.Reset();
    KDEndTestGameMap(mMap, mUnits);
    KDComplexUnitFixture::TearDown();
  }
  KDComplexUnit* Build(KDUnitClass* inClass, int32_t inX, int32_t inY) {
    // A unit stands on the tile its position rounds to.
    KDComplexUnit* theUnit = MakeUnit(inClass, static_cast<float>(inX), static_cast<float>(inY));
    // Towns list their buildings by unit id, so the id is derived from the number of units made so
    // far to keep buildings apart.
    theUnit->mUnitID = 0x01000000u + static_cast<uint32_t>(mUnits.size());
    return theUnit;
  }
  KDTown* Assign(KDComplexUnit* inUnit) {
    // The town is looked up after the assignment, so when towns merge the caller gets the one that
    // survived.
    EXPECT_TRUE(mOwner->AssignBuildingToTown(inUnit));
    return mOwner->FindTownOfUnit(*inUnit);
  }

  std::unique_ptr<KDMap> mMap;
  KDUnitClass* mHouse = nullptr;
  KDUnitClass* mWall = nullptr;
};

TEST_F(KDTownTest, ABuildingSixteenTilesAwayJoinsAndSeventeenFounds) {
  struct Case {
    int32_t mDistance;
    uint32_t mTowns;
  };
  for (const Case& c : {Case{16, 1}, Case{17, 2}}) {
    // Without this the second case would begin with the first case's town at the same place and
    // join it.
    mOwner->DeleteTowns();
    KDTown* theTown = Assign(Build(mHouse, 10, 10));
    ASSERT_NE(theTown, nullptr);
    // Compared with the counter and not with a fixed number, because deleting the towns does not
    // restart it.
    EXPECT_EQ(theTown->GetTownID(), gWorld.mTownSerial);
    Assign(Build(mHouse, 10 + c.mDistance, 10));
    EXPECT_EQ(mOwner->GetTownCount(), c.mTowns) << c.mDistance;
  }
}

TEST_F(KDTownTest, CountersOfWallsAndBuildings) {
  KDTown* theTown = Assign(Build(mHouse, 10, 10));
  Assign(Build(mWall, 12, 10));
  EXPECT_EQ(theTown->mTownCost, 5 + 1) << "a wall costs a tenth of its influence, truncated";
  EXPECT_EQ(theTown->mWallCount, 1);
  EXPECT_EQ(theTown->mMilitaryBuildingCount, 1) << "walls are not military";
  EXPECT_EQ(theTown->mBuildingCount, 2);
  // Searched for as one string, so the two lines must follow each other directly and keep their
  // column width.
  const std::string theExpected = "OUT OF SYNCH DUMP:  Town Cost:         6\nOUT OF SYNCH DUMP:  Wall Count:         1\n";
  std::string theDump;
  theTown->DumpOOSInformation(theDump);
  EXPECT_NE(theDump.find(theExpected), std::string::npos) << theDump;
  EXPECT_EQ(theDump.find("Special"), std::string::npos);
}

TEST_F(KDTownTest, ABuildingBetweenTwoTownsMergesThemIntoTheLarger) {
  KDTown* theSmall = Assign(Build(mHouse, 10, 10));
  KDTown* theLarge = Assign(Build(mHouse, 40, 10));
  Assign(Build(mHouse, 40, 14));
  ASSERT_NE(theSmall, theLarge);
  // Read before the merge, since the smaller town no longer exists after it.
  const int32_t theLostID = theSmall->GetTownID();
  // Within the joining distance of 16 of both towns. The town at x = 40 has two buildings against
  // one, so it survives and ends with 2 + 1 + 1 = 4.
  KDTown* theJoined = Assign(Build(mHouse, 25, 10));  // 15 tiles from both
  EXPECT_EQ(theJoined, theLarge);
  EXPECT_EQ(mOwner->GetTownCount(), 1u);
  EXPECT_EQ(mOwner->FindTownByID(theLostID), nullptr);
  EXPECT_EQ(mOwner->mTownsByID.count(theLostID), 0u);
  EXPECT_EQ(theJoined->mBuildingIDs.size(), 4u);
  EXPECT_EQ(theJoined->mBuildingCount, 4);
  // Joining two lists must keep the ids in ascending order, not just append one list to the other.
  EXPECT_TRUE(std::is_sorted(theJoined->mBuildingIDs.begin(), theJoined->mBuildingIDs.end()));
}

TEST_F(KDTownTest, TheFirstBuildingIsTheRoadCentreAndLaterOnesWaitWhileRoadsArePaused) {
  mOwner->mBuildRoads = 1;
  KDComplexUnit* theCentre = Build(mHouse, 10, 10);
  KDTown* theTown = Assign(theCentre);
  EXPECT_EQ(theTown->mRoadCentre, theCentre->mPosition);
  EXPECT_TRUE(theTown->mRoadRequests.empty());
  EXPECT_TRUE(theTown->mPendingRoads.empty());
  // Set after the first building, so the empty lists above come from its being the road centre and
  // not from the pause.
  gPathManager.SetRoadsPaused(true);
  KDComplexUnit* theSecond = Build(mHouse, 14, 10);
  Assign(theSecond);
  EXPECT_EQ(theTown->mPendingRoads, std::vector<uint32_t>{theSecond->mUnitID});
  EXPECT_TRUE(theTown->mRoadRequests.empty());
  // Still paused: the waiting road is kept, not dropped.
  mOwner->UpdateTownRoads();
  EXPECT_EQ(theTown->mPendingRoads.size(), 1u);
}

TEST_F(KDTownTest, ARemovedBuildingLeavesEvenWhenNoLongerAccepted) {
  KDComplexUnit* theHouse = Build(mHouse, 10, 10);
  KDTown* theTown = Assign(theHouse);
  KDComplexUnit* theOther = Build(mHouse, 12, 10);
  Assign(theOther);
  // Removal must go by the town's own list. If it first asked whether the building would be
  // accepted, this one would stay behind and keep its 5 in the cost.
  theHouse->mIsComplete = 0;  // e.g. damaged back into a site
  mOwner->RemoveUnitFromTowns(theHouse);
  EXPECT_FALSE(theTown->HasBuilding(theHouse->mUnitID));
  EXPECT_EQ(theTown->mBuildingCount, 1);
  EXPECT_EQ(theTown->mTownCost, 5);
  // The last tile takes the town with it.
  const int32_t theSerial = theTown->GetSerial();
  EXPECT_EQ(gContinentManager.FindArea(theSerial), theTown) << "registered with the map analysis";
  mOwner->RemoveUnitFromTowns(theOther);
  EXPECT_EQ(mOwner->GetTownCount(), 0u);
  EXPECT_EQ(gContinentManager.FindArea(theSerial), nullptr) << "unregistered from the map analysis";
}

TEST_F(KDTownTest, NearestTownAndTownForPoint) {
  Assign(Build(mHouse, 10, 10));
  KDTown* theFar = Assign(Build(mHouse, 40, 10));
  U2DPoint thePoint{-1, -1};
  // The point is 20 tiles from the town, beyond the 16 at which a building joins, so this search
  // is not bound by the joining distance. The point starts at (-1, -1) to show that the call fills
  // it in.
  EXPECT_EQ(mOwner->FindTownForPoint(U2DPoint{40, 30}, thePoint), theFar);
  EXPECT_EQ(thePoint, (U2DPoint{40, 10})) << "the town's nearest tile";
  EXPECT_EQ(mOwner->FindTownForPoint(U2DPoint{40, 10}, thePoint), theFar);
  EXPECT_EQ(thePoint, (U2DPoint{40, 10}));
  // A building asks for its own town the same way.
  EXPECT_EQ(Build(mHouse, 40, 30)->FindOwnTown(), theFar);
  // Neither of these two buildings was assigned to a town, so the answer comes from the distance;
  // town 0 is the one at (10, 10).
  EXPECT_EQ(Build(mHouse, 12, 30)->FindOwnTown(), mOwner->GetTown(0));
}

TEST_F(KDTownTest, ATownNearTheLakeIsCoastal) {
  KDTown* theInland = Assign(Build(mHouse, 10, 10));
  // Four tiles from the lake's corner on both axes, against 38 for the inland house.
  KDTown* theShore = Assign(Build(mHouse, 44, 44));
  EXPECT_EQ(theInland->mIsCoastal, 0);
  EXPECT_EQ(theShore->mIsCoastal, 1);
}

// A delivered road paints from the building toward the centre and stops at
// an existing road unless the path ends beside its goal.
class KDTownRoadTest : public KDTownTest {
 protected:
  static constexpr int32_t kRoadIndex = 1;
  void SetUp() override {
    KDTownTest::SetUp();
    // Tables already loaded are dropped first, so the terrain rows below are the ones in use. Row
    // order and ID differ: the road is the second row but has ID 2, and the tiles are compared by
    // ID.
    KDReleaseDatabaseTables();
    FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(
        "table = DBTerrain\n"
        "[record]\nBaseTexture = \"grass\"\nTextureSetSlot = 0\nID = 3\n"
        "[record]\nBaseTexture = \"road\"\nTextureSetSlot = 1\nID = 2\n"));
    ASSERT_EQ(KDLoadDatabaseTable(kkdttTerrain, theFile), keseOK);
    mCentre = Build(mHouse, 10, 10);
    mTown = Assign(mCentre);
    // Ten tiles from the centre, so it joins the same town.
    mBuilding = Build(mHouse, 20, 10);
    Assign(mBuilding);
  }
  void TearDown() override {
    // mTown is valid only until the base TearDown deletes the towns, so its list is emptied first.
    mTown->mRoadRequests.clear();
    KDTownTest::TearDown();
    KDReleaseDatabaseTables();
    gWorld.mTileTerrainMap.clear();
  }
  /// A request from the building to the centre, listed with the town.
  KDPathRequest* List(const U2DPoint& inGoal) {
    auto* theRequest = new KDPathRequest(mBuilding, U2DPoint{20, 10}, inGoal, nullptr, nullptr, nullptr);
    KDTownRoadRequest theRecord;
    theRecord.mUnitID = mBuilding->mUnitID;
    theRecord.mGoal = inGoal;
    theRecord.mRequest = theRequest;
    // The creator's reference goes to the caller, and this one belongs to the town's record. The
    // caller must therefore call Dereference once, whatever the town does with its record.
    theRequest->Reference();
    mTown->mRoadRequests.push_back(theRecord);
    return theRequest;
  }
  /// Path tiles x = 19 down to inEnd on row 10, its end first.
  static std::vector<GE3DPoint> Path(int32_t inEnd) {
    std::vector<GE3DPoint> thePath;
    // Path(14) gives x = 14, 15 and so on to 19, so painting from the building's side means
    // walking the list from its back.
    for (int32_t x = inEnd; x <= 19; ++x) thePath.push_back(GE3DPoint{static_cast<float>(x), 10.0f, 0.0f});
    return thePath;
  }
  int32_t TypeAt(int32_t inX) const { return mMap->GetTile(inX, 10)->GetTerrainType(); }

  KDComplexUnit* mCentre = nullptr;
  KDComplexUnit* mBuilding = nullptr;
  KDTown* mTown = nullptr;
};

TEST_F(KDTownRoadTest, PaintingStopsAtARoadUnlessThePathEndsByItsGoal) {
  struct Case {
    int32_t mPathEnd;    ///< the path's last tile (the centre is at 10)
    bool mPaintedPast;   ///< tiles beyond the old road at 15 were painted
  };
  // A path ending at 14 is four tiles from its goal: 19 to 16 are painted, the road at 15 stops
  // the work and 14 stays grass. A path ending at 11 lies beside the goal at 10, so painting goes
  // on past 15 to the end.
  for (const Case& c : {Case{14, false}, Case{11, true}}) {
    // The row goes back to grass for each case, or the tiles painted by the first would count as
    // existing roads in the second.
    for (int32_t x = 10; x <= 19; ++x) mMap->GetTile(x, 10)->SetTerrainType(3, x, 10, *mMap);
    mMap->GetTile(15, 10)->SetTerrainType(2, 15, 10, *mMap);
    KDPathRequest* theRequest = List(U2DPoint{10, 10});
    mTown->OnRoadPathFound(*theRequest, Path(c.mPathEnd));
    EXPECT_TRUE(mTown->mRoadRequests.empty()) << c.mPathEnd;
    EXPECT_EQ(TypeAt(19), 2) << "painted from the building's side";
    EXPECT_EQ(TypeAt(16), 2);
    EXPECT_EQ(TypeAt(c.mPathEnd), c.mPaintedPast ? 2 : 3) << c.mPathEnd;
    theRequest->Dereference();
  }
}

TEST_F(KDTownRoadTest, AnAnswerForAnotherRequestPaintsNothing) {
  KDPathRequest* theListed = List(U2DPoint{10, 10});
  // Same building, start and goal as the listed request, so it can be told apart by the request
  // object alone. Matching by unit or goal would paint the road and drop the waiting record.
  auto* theStranger = new KDPathRequest(mBuilding, U2DPoint{20, 10}, U2DPoint{10, 10}, nullptr, nullptr, nullptr);
  mTown->OnRoadPathFound(*theStranger, Path(11));
  EXPECT_EQ(TypeAt(19), 3);
  EXPECT_EQ(mTown->mRoadRequests.size(), 1u);
  theStranger->Dereference();
  theListed->Dereference();
}

}  // namespace

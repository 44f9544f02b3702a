// End to end, in a 48 x 48 game run by ticks: a barracks is given five
// soldiers and a research to make, paid when queued, and one soldier is
// taken out again with its exact refund; the barracks then makes the items
// in their order as the ticks pass; a transport takes four soldiers
// in, is ordered across the map through its owner's unit state change, and
// lets them out on free tiles where it stopped. The owner's resources end
// at the expected totals, and a second run of the same game gives the same
// checksum at every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDWallSegments.h"
#include "tests/kadrel/database/KDDatabaseTestSupport.h"
#include "tests/kadrel/physics/KDScriptedGameFixture.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace kdbarracks {

constexpr int32_t kGameSide = 49;  ///< 48 tiles a side
constexpr int32_t kRecruitClassID = 120;
constexpr int32_t kBarracksClassID = 300;
constexpr int32_t kTransportClassID = 400;
constexpr int32_t kSoldierItem = 1100;
constexpr int32_t kDrillItem = 1200;
constexpr std::array<int32_t, 5> kSoldierCost{0, 0, 25, 0, 60};
constexpr std::array<int32_t, 5> kDrillCost{50, 0, 0, 75, 0};
constexpr int32_t kStartAmount = 1000;
constexpr int32_t kMostMoveTicks = 2000;
const GE3DPoint kBarracksAt{8.0f, 8.0f, 0.0f};
const GE3DPoint kTransportAt{12.0f, 24.0f, 0.0f};
const GE3DPoint kTransportTarget{36.0f, 30.0f, 0.0f};

/// What one game ends with.
struct GameResult {
  std::vector<uint32_t> mChecksums;
  std::array<int32_t, 5> mResources{};
  std::vector<int32_t> mQueue;
  int32_t mUnderProduction = 0;
  std::vector<std::pair<int32_t, int32_t>> mSoldierTiles;
  GE3DPoint mTransportAt;
  int32_t mFreeRoom = 0;
  int32_t mProducedSoldiers = 0;  ///< soldiers the barracks made
};

class KDBarracksAndTransportTest : public KDScriptedGameFixture {
 protected:
  void TearDown() override {
    KDReleaseUnitClass(kRecruitClassID);
    KDScriptedGameFixture::TearDown();
  }

  GameResult Play() {
    GameResult theResult;
    StartGame(kGameSide, [](int32_t, int32_t) { return false; });
    KDUnitClass* theSoldierClass = MakeScriptedClass(kRecruitClassID, 5, "Soldier", {"Common.tai", "Soldier.tai"});
    theSoldierClass->mPassengerSize = 1;
    EXPECT_TRUE(KDRegisterUnitClass(theSoldierClass));
    KDUnitClass* theTransportClass =
        MakeScriptedClass(kTransportClassID, 16, "Transport", {"Common.tai", "Soldier.tai"});
    theTransportClass->mContainerValues.mPassengerCapacity = 6;
    theTransportClass->mRecordFloat948 = 3.0f;
    KDUnitClass* theBarracksClass = MakeClass(kBarracksClassID, 2);

    KDTestGiveTree(mOwner);
    mData.clear();
    KDTestAddTechItem(mData, mOwner, kSoldierItem, kRecruitClassID, kSoldierCost, 15000, 0);
    KDTestAddTechItem(mData, mOwner, kDrillItem, 0, kDrillCost, 40000, 0);
    mOwner->SetAllResources(kStartAmount);

    KDComplexUnit* theBarracks = Make(theBarracksClass, kBarracksAt, mOwner);
    KDComplexUnit* theTransport = Make(theTransportClass, kTransportAt, mOwner);
    std::vector<KDComplexUnit*> theSoldiers;
    for (int32_t i = 0; i < 4; ++i) {
      theSoldiers.push_back(Make(theSoldierClass, GE3DPoint{10.0f + 2.0f * static_cast<float>(i), 20.0f, 0.0f}, mOwner));
    }
    mChecksums.clear();
    Tick();
    EXPECT_EQ(theTransport->mFreePassengerCapacity, 6) << "a new unit has its class's room";

    // The player's orders to the barracks.
    for (int32_t i = 0; i < 5; ++i) theBarracks->QueueProduction(kSoldierItem, false, true);
    theBarracks->QueueProduction(kDrillItem, false, true);
    Tick();
    const std::array<int32_t, 5> theBeforeRemoval = KDTestResources(*mOwner);
    theBarracks->RemoveProductionItems(kSoldierItem, false, true);
    const std::array<int32_t, 5> theAfterRemoval = KDTestResources(*mOwner);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(theAfterRemoval[k] - theBeforeRemoval[k], kSoldierCost[k]) << k;

    // The soldiers board the transport.
    for (KDComplexUnit* theSoldier : theSoldiers) EXPECT_EQ(theTransport->LoadPassenger(theSoldier, false, true), 0);
    Tick();
    for (KDComplexUnit* theSoldier : theSoldiers) {
      EXPECT_EQ(theSoldier->mTileX, kRTSOffMap);
      EXPECT_EQ(theSoldier->mContainer, theTransport);
    }

    // The transport is ordered across the map and carries them along.
    mOwner->AddUnitStateChange(KDPUnitStateChange(1, theTransport, kkdaidPrepareToMove, 0,
        std::make_unique<KDUGLocation>(kTransportTarget, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0)));
    bool theLeftIdle = false;
    for (int32_t i = 0; i < kMostMoveTicks; ++i) {
      Tick();
      theLeftIdle = theLeftIdle || theTransport->mActionID != kkdaidIdle;
      if (theLeftIdle && theTransport->mActionID == kkdaidIdle) break;
    }
    EXPECT_TRUE(theLeftIdle);
    theResult.mTransportAt = theTransport->GetPosition();
    for (KDComplexUnit* theSoldier : theSoldiers) EXPECT_EQ(theSoldier->mTileX, kRTSOffMap) << "carried, off the map";

    // It lets them out where it stands.
    theTransport->UnloadAllPassengers(theTransport->mTileX, theTransport->mTileY, true);
    for (int32_t i = 0; i < 20; ++i) Tick();
    for (KDComplexUnit* theSoldier : theSoldiers) {
      EXPECT_EQ(theSoldier->mContainer, nullptr);
      theResult.mSoldierTiles.emplace_back(theSoldier->mTileX, theSoldier->mTileY);
    }
    theResult.mFreeRoom = theTransport->mFreePassengerCapacity;
    theResult.mResources = KDTestResources(*mOwner);
    for (const KDProductionEntry& theEntry : theBarracks->mProductionQueue) theResult.mQueue.push_back(theEntry.mItemID);
    theResult.mUnderProduction = theBarracks->mResearchItem;
    for (RTSUnit* u = mOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kRecruitClassID) ++theResult.mProducedSoldiers;
    }
    theResult.mProducedSoldiers -= static_cast<int32_t>(theSoldiers.size());
    theResult.mChecksums = mChecksums;
    return theResult;
  }

  std::deque<KDTechTreeNodeData> mData;
};

TEST_F(KDBarracksAndTransportTest, QueuesRefundsCarriesAndUnloadsTheSameWayTwice) {
  const GameResult theFirst = Play();

  // Four soldiers and the research stay paid for.
  std::array<int32_t, 5> theExpected{};
  for (size_t k = 0; k < 5; ++k) theExpected[k] = kStartAmount - 4 * kSoldierCost[k] - kDrillCost[k];
  EXPECT_EQ(theFirst.mResources, theExpected);
  // The barracks works through the items in their order: what is left of
  // the queue is the tail of the order, the item before it is under way,
  // and every soldier ahead of it was made.
  const std::vector<int32_t> theOrder{kSoldierItem, kSoldierItem, kSoldierItem, kSoldierItem, kDrillItem};
  ASSERT_LT(theFirst.mQueue.size(), theOrder.size()) << "production started";
  const size_t theStarted = theOrder.size() - theFirst.mQueue.size();
  EXPECT_TRUE(std::equal(theFirst.mQueue.begin(), theFirst.mQueue.end(), theOrder.begin() + static_cast<long>(theStarted)));
  EXPECT_EQ(theFirst.mUnderProduction, theOrder[theStarted - 1]);
  EXPECT_EQ(theFirst.mProducedSoldiers, static_cast<int32_t>(theStarted) - 1);
  EXPECT_GE(theFirst.mProducedSoldiers, 1);

  EXPECT_LT(std::hypot(theFirst.mTransportAt.x - kTransportTarget.x, theFirst.mTransportAt.y - kTransportTarget.y), 1.5f)
      << "stopped at " << theFirst.mTransportAt.x << ", " << theFirst.mTransportAt.y;
  EXPECT_EQ(theFirst.mFreeRoom, 6);
  std::set<std::pair<int32_t, int32_t>> theTiles(theFirst.mSoldierTiles.begin(), theFirst.mSoldierTiles.end());
  EXPECT_EQ(theTiles.size(), 4u) << "each on a tile of its own";
  const int32_t theTransportX = static_cast<int32_t>(std::floor(theFirst.mTransportAt.x + 0.5f));
  const int32_t theTransportY = static_cast<int32_t>(std::floor(theFirst.mTransportAt.y + 0.5f));
  for (const auto& [x, y] : theFirst.mSoldierTiles) {
    EXPECT_NE(x, kRTSOffMap);
    EXPECT_LE(std::abs(x - theTransportX), 4) << x << ", " << y;
    EXPECT_LE(std::abs(y - theTransportY), 4) << x << ", " << y;
    EXPECT_FALSE(x == theTransportX && y == theTransportY);
  }

  RestartFixture();
  KDReleaseUnitClass(kRecruitClassID);
  const GameResult theSecond = Play();
  EXPECT_EQ(theFirst.mChecksums, theSecond.mChecksums);
  EXPECT_EQ(theFirst.mProducedSoldiers, theSecond.mProducedSoldiers);
  EXPECT_EQ(theFirst.mSoldierTiles, theSecond.mSoldierTiles);
}

// The player's own orders, as messages the turn carries: three soldiers
// ordered aboard a transport (one by its id, two picked) meet it and step
// aboard; the transport, picked by its owner and ordered to unload at a
// tile, takes them there and lets them out near that tile. A land transport
// drives across a field, a ship sails across a lake from shore to shore.
// Both games go alike.
struct TransportCase {
  const char* mName;
  int32_t mKind;          ///< 16 land transport, 18 sea transport
  bool mSails;            ///< water only, on a map with a lake
  GE3DPoint mTransportAt;
};

/// The lake: columns 10 to 21, the whole height but the edges.
bool InTransportLake(int32_t inX, int32_t inY) { return inX >= 10 && inX <= 21 && inY >= 2 && inY <= 30; }

/// The owner's orders arrive as its peer sends them, with the turns.
class KDPlayerCarrierOrderFixture : public KDScriptedGameFixture {
 protected:
  static constexpr uint8_t kOwnerPeer = 11;  ///< the peer the owner's orders come from
  /// The player's order as its peer sends it: the turn carries it and it
  /// runs as sent by the owner.
  class KDOwnerOrder : public NEMessage {
   public:
    KDOwnerOrder(KDMessage* inOrder, uint8_t inSource)
        : NEMessage(212, kNEAddressAll, 1, 0), mOrder(inOrder), mOrderSource(inSource) {}
    void Execute() override {
      mOrder->mSource = mOrderSource;
      mOrder->Execute();
    }
    std::unique_ptr<KDMessage> mOrder;
    uint8_t mOrderSource;
  };
  void SendOwnerOrders(const std::vector<KDMessage*>& inOrders) {
    std::vector<NEMessage*> theMessages;
    for (KDMessage* theOrder : inOrders) theMessages.push_back(new KDOwnerOrder(theOrder, kOwnerPeer));
    SendOrders(std::move(theMessages));
  }
  /// Every soldier is inside the carrier (none: out on the map).
  static bool AllIn(const std::vector<KDComplexUnit*>& inSoldiers, const KDComplexUnit* inCarrier) {
    return std::all_of(inSoldiers.begin(), inSoldiers.end(), [inCarrier](const KDComplexUnit* inSoldier) {
      return inSoldier->mContainer == inCarrier && (inCarrier != nullptr || inSoldier->IsPlacedOnMap());
    });
  }
  /// A walking soldier of passenger size 1.
  KDUnitClass* MakeSoldierClass() {
    KDUnitClass* theClass = MakeScriptedClass(142, 5, "Soldier", {"Common.tai", "Soldier.tai"});
    theClass->mPassengerSize = 1;
    // The movement domain, as loading the class data gives it.
    theClass->mMovementDomain |= kkdmdLand;
    return theClass;
  }
  /// A carrier of the kind with room for four, taking passengers in and
  /// letting them out within three tiles.
  KDUnitClass* MakeCarrierClass(int32_t inKind, const char* inEntry, int32_t inClassID = 143) {
    KDUnitClass* theClass = MakeScriptedClass(inClassID, inKind, inEntry, {"Common.tai", "Transport.tai"});
    theClass->mContainerValues.mPassengerCapacity = 4;
    theClass->mRecordWord944 = 3;
    theClass->mRecordFloat948 = 3.0f;
    // It moves to meet its passengers at its upgrade's speed.
    theClass->mMaxVelocity = mUpgrades.back()->mSpeed;
    return theClass;
  }
};

class KDPlayerTransportOrderTest : public KDPlayerCarrierOrderFixture,
                                   public ::testing::WithParamInterface<TransportCase> {
 protected:
  static constexpr int32_t kUnloadColumn = 26;
  static constexpr int32_t kUnloadRow = 20;
  struct OrderResult {
    bool mBoarded = false;
    int32_t mFreeRoom = 0;
    bool mLanded = false;
    std::vector<GE3DPoint> mSoldiersAt;
    GE3DPoint mTransportAt;
    std::vector<uint32_t> mChecksums;
  };
  OrderResult Play(const TransportCase& inCase) {
    OrderResult theResult;
    mOwner->mCommID = kOwnerPeer;
    StartDrawnGame(33, [&inCase](int32_t x, int32_t y) { return inCase.mSails && InTransportLake(x, y) ? '~' : '.'; });
    KDUnitClass* theSoldierClass = MakeSoldierClass();
    KDUnitClass* theTransportClass = MakeCarrierClass(inCase.mKind, "Transport");
    if (inCase.mSails) {
      theTransportClass->mTerrainPassable.fill(0);
      theTransportClass->mTerrainPassable[kRTSTerrainWater] = 1;
      theTransportClass->mMovementDomain = kkdmdWater;
      mUpgrades.back()->mFlagWord = 1u << kRTSTerrainWater;
    } else {
      theTransportClass->mMovementDomain |= kkdmdLand;
    }
    std::vector<KDComplexUnit*> theSoldiers;
    for (float theRow : {14.0f, 16.0f, 18.0f}) theSoldiers.push_back(Make(theSoldierClass, GE3DPoint{6.0f, theRow, 0.0f}, mOwner));
    KDComplexUnit* theTransport = Make(theTransportClass, inCase.mTransportAt, mOwner);
    mChecksums.clear();
    Tick();
    // One soldier ordered aboard by its id, then two picked ones join the
    // running load.
    SendOwnerOrders({new KDMLoadTransport(theTransport->mUnitID, theSoldiers[0]->mUnitID, false)});
    SendOwnerOrders({new KDMSelectUnit(theSoldiers[1]->mUnitID), new KDMAddUnitToSelectedGroup(theSoldiers[2]->mUnitID),
                     new KDMLoadTransport(theTransport->mUnitID, 0xFFFFFFFFu, false)});
    theResult.mBoarded = TickUntil([&] { return AllIn(theSoldiers, theTransport); }, 1500);
    theResult.mFreeRoom = theTransport->mFreePassengerCapacity;
    for (int32_t i = 0; i < 20; ++i) Tick();
    SendOwnerOrders({new KDMSelectUnit(theTransport->mUnitID), new KDMUnloadTransport(0, kUnloadColumn, kUnloadRow)});
    theResult.mLanded = TickUntil([&] { return AllIn(theSoldiers, nullptr); }, 2000);
    for (int32_t i = 0; i < 20; ++i) Tick();
    for (const KDComplexUnit* theSoldier : theSoldiers) theResult.mSoldiersAt.push_back(theSoldier->GetPosition());
    theResult.mTransportAt = theTransport->GetPosition();
    theResult.mChecksums = mChecksums;
    return theResult;
  }
  static float DistanceToUnloadPoint(const GE3DPoint& inAt) {
    return std::hypot(inAt.x - static_cast<float>(kUnloadColumn), inAt.y - static_cast<float>(kUnloadRow));
  }
};

TEST_P(KDPlayerTransportOrderTest, SoldiersOrderedAboardAndOutAgainByMessageLandNearThePointTwiceAlike) {
  const OrderResult theFirst = Play(GetParam());
  EXPECT_TRUE(theFirst.mBoarded) << "the soldiers stepped aboard";
  EXPECT_EQ(theFirst.mFreeRoom, 1);
  EXPECT_TRUE(theFirst.mLanded) << "the unload order let the soldiers out";
  EXPECT_LT(DistanceToUnloadPoint(theFirst.mTransportAt), 6.0f) << "the transport went to the point";
  std::set<std::pair<int32_t, int32_t>> theTiles;
  for (const GE3DPoint& theAt : theFirst.mSoldiersAt) {
    EXPECT_LT(DistanceToUnloadPoint(theAt), 4.0f) << "near the point";
    const int32_t theX = static_cast<int32_t>(std::lround(theAt.x)), theY = static_cast<int32_t>(std::lround(theAt.y));
    EXPECT_FALSE(GetParam().mSails && InTransportLake(theX, theY)) << "ashore";
    theTiles.insert({theX, theY});
  }
  EXPECT_EQ(theTiles.size(), theFirst.mSoldiersAt.size()) << "each on its own tile";
  RestartFixture();
  const OrderResult theSecond = Play(GetParam());
  EXPECT_TRUE(theSecond.mBoarded);
  EXPECT_TRUE(theSecond.mLanded);
  EXPECT_EQ(theFirst.mChecksums, theSecond.mChecksums);
}

INSTANTIATE_TEST_SUITE_P(LandAndSea, KDPlayerTransportOrderTest,
                         ::testing::Values(TransportCase{"Land", 16, false, GE3DPoint{14.0f, 16.0f, 0.0f}},
                                           TransportCase{"Sea", 18, true, GE3DPoint{12.0f, 16.0f, 0.0f}}),
                         [](const ::testing::TestParamInfo<TransportCase>& inInfo) { return inInfo.param.mName; });

const GE3DPoint kFortressAt{16.0f, 16.0f, 0.0f};

// A fortress garrisons the player's picked soldiers when ordered to take
// them in, and lets them out round itself when ordered to unload where it
// stands (as the command panel sends it). Both games go alike. A fortress of
// the shared garrison books the soldiers' population on the owner's garrison
// count while they are inside and calls them out one by one.
class KDPlayerFortressOrderTest : public KDPlayerCarrierOrderFixture, public ::testing::WithParamInterface<bool> {
 protected:
  static constexpr int32_t kSoldierPopulation = 2;
  struct GarrisonResult {
    bool mGarrisoned = false;
    bool mReleased = false;
    int32_t mCargoInside = 0;
    int32_t mCargoAfter = 0;
    int32_t mPopulationBefore = 0, mPopulationInside = 0, mPopulationAfter = 0;
    int32_t mGarrisonInside = 0, mGarrisonAfter = 0;
    int32_t mCountedWithFortressesInside = 0;
    std::vector<GE3DPoint> mSoldiersAt;
    std::vector<uint32_t> mChecksums;
  };
  GarrisonResult Play(bool inShared) {
    GarrisonResult theResult;
    mOwner->mCommID = kOwnerPeer;
    StartGame(33, [](int32_t, int32_t) { return false; });
    KDUnitClass* theSoldierClass = MakeSoldierClass();
    mUpgrades.back()->mPopulationCost = kSoldierPopulation;
    KDUnitClass* theFortressClass = MakeCarrierClass(29, "Fortress");
    if (inShared) {
      theFortressClass->mFlags.Set(KDComplexUnit::kFlagSharedGarrison);
      mOwner->mGarrisonRoom = 4;
      // The fortress is of the shared garrison's carriers' set, by the set's
      // rules, the class looked up by id.
      std::string theTable = "table = DBUnitSet\n";
      for (int32_t i = 0; i < kCarrierSet; ++i) theTable += "[record]\n";
      theTable += "[record]\nIndex = " + std::to_string(kCarrierSet) + "\nClassIDs = 143\n";
      FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(theTable));
      EXPECT_EQ(KDLoadDatabaseTable(kkdttUnitSet, theFile), keseOK);
      gUnitSetManager.SetQuickTest(false);
      gUnitClasses[143] = theFortressClass;
    }
    KDComplexUnit* theFortress = Make(theFortressClass, kFortressAt, mOwner);
    const std::vector<KDComplexUnit*> theSoldiers{Make(theSoldierClass, GE3DPoint{6.0f, 12.0f, 0.0f}, mOwner),
                                                  Make(theSoldierClass, GE3DPoint{6.0f, 20.0f, 0.0f}, mOwner)};
    mChecksums.clear();
    Tick();
    theResult.mPopulationBefore = mOwner->GetPopulation(false, false);
    SendOwnerOrders({new KDMSelectUnit(theSoldiers[0]->mUnitID), new KDMAddUnitToSelectedGroup(theSoldiers[1]->mUnitID),
                     new KDMLoadTransport(theFortress->mUnitID, 0xFFFFFFFFu, false)});
    theResult.mGarrisoned = TickUntil([&] { return AllIn(theSoldiers, theFortress); }, 1500);
    theResult.mCargoInside = theFortress->GetCargoCount();
    for (int32_t i = 0; i < 20; ++i) Tick();
    theResult.mPopulationInside = mOwner->GetPopulation(false, false);
    theResult.mGarrisonInside = mOwner->mGarrisonPopulation;
    theResult.mCountedWithFortressesInside = mOwner->GetPopulation(false, true);
    SendOwnerOrders({new KDMSelectUnit(theFortress->mUnitID),
                     new KDMUnloadTransport(theFortress->mUnitID, theFortress->mTileX, theFortress->mTileY)});
    theResult.mReleased = TickUntil([&] { return AllIn(theSoldiers, nullptr); }, 1500);
    theResult.mCargoAfter = theFortress->GetCargoCount();
    theResult.mPopulationAfter = mOwner->GetPopulation(false, false);
    theResult.mGarrisonAfter = mOwner->mGarrisonPopulation;
    for (KDComplexUnit* theSoldier : theSoldiers) theResult.mSoldiersAt.push_back(theSoldier->GetPosition());
    theResult.mChecksums = mChecksums;
    if (inShared) {
      gUnitClasses[143] = nullptr;
      gUnitSetManager.SetQuickTest(true);
      gUnitSetManager.Release();
    }
    return theResult;
  }
  static constexpr int32_t kCarrierSet = 223;
};

TEST_P(KDPlayerFortressOrderTest, PickedSoldiersOrderedInAndOutByMessageLeaveRoundTheFortressTwiceAlike) {
  const bool theShared = GetParam();
  const GarrisonResult theFirst = Play(theShared);
  EXPECT_TRUE(theFirst.mGarrisoned) << "both soldiers went in";
  const int32_t theBooked = theShared ? 2 * kSoldierPopulation : 0;
  EXPECT_EQ(theFirst.mGarrisonInside, theBooked);
  EXPECT_EQ(theFirst.mPopulationInside, theFirst.mPopulationBefore - theBooked);
  EXPECT_EQ(theFirst.mCountedWithFortressesInside, theFirst.mPopulationBefore);
  EXPECT_EQ(theFirst.mGarrisonAfter, 0);
  EXPECT_EQ(theFirst.mPopulationAfter, theFirst.mPopulationBefore);
  EXPECT_EQ(theFirst.mCargoInside, 2);
  EXPECT_TRUE(theFirst.mReleased) << "the unload order let both out";
  EXPECT_EQ(theFirst.mCargoAfter, 0);
  for (const GE3DPoint& theAt : theFirst.mSoldiersAt) {
    EXPECT_LE(std::hypot(theAt.x - kFortressAt.x, theAt.y - kFortressAt.y), 2.0f) << "out beside the fortress";
  }
  ASSERT_EQ(theFirst.mSoldiersAt.size(), 2u);
  EXPECT_FALSE(theFirst.mSoldiersAt[0].x == theFirst.mSoldiersAt[1].x && theFirst.mSoldiersAt[0].y == theFirst.mSoldiersAt[1].y)
      << "each on its own place";
  RestartFixture();
  const GarrisonResult theSecond = Play(theShared);
  EXPECT_TRUE(theSecond.mReleased);
  EXPECT_EQ(theFirst.mChecksums, theSecond.mChecksums);
}

INSTANTIATE_TEST_SUITE_P(Garrisons, KDPlayerFortressOrderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& inInfo) {
                           return std::string(inInfo.param ? "SharedGarrison" : "OwnRoom");
                         });

// A building with garrison room takes the player's picked citizens in when
// ordered to: they walk to it and are absorbed, filling its room; a soldier
// picked with them walks to the building instead. Both games go alike.
class KDPlayerGarrisonOrderTest : public KDPlayerCarrierOrderFixture {
 protected:
  struct GarrisonResult {
    bool mAbsorbed = false;
    int32_t mRoomUsed = 0;
    GE3DPoint mSoldierAt;
    std::vector<uint32_t> mChecksums;
  };
  GarrisonResult Play() {
    GarrisonResult theResult;
    mOwner->mCommID = kOwnerPeer;
    StartGame(33, [](int32_t, int32_t) { return false; });
    KDUnitClass* theCitizenClass = MakeScriptedClass(144, 6, "Citizen", {"Common.tai", "Citizen.tai"});
    theCitizenClass->mPassengerSize = 1;
    theCitizenClass->mMovementDomain |= kkdmdLand;
    KDUnitClass* theSoldierClass = MakeSoldierClass();
    KDUnitClass* theGarrisonClass = MakeScriptedClass(145, 2, "Garrison", {"Common.tai", "Building.tai"});
    theGarrisonClass->mResourceCarryCapacity = 4;
    KDComplexUnit* theGarrison = Make(theGarrisonClass, kFortressAt, mOwner);
    const std::vector<KDComplexUnit*> theCitizens{Make(theCitizenClass, GE3DPoint{6.0f, 12.0f, 0.0f}, mOwner),
                                                  Make(theCitizenClass, GE3DPoint{6.0f, 20.0f, 0.0f}, mOwner)};
    KDComplexUnit* theSoldier = Make(theSoldierClass, GE3DPoint{26.0f, 16.0f, 0.0f}, mOwner);
    mChecksums.clear();
    Tick();
    SendOwnerOrders({new KDMSelectUnit(theCitizens[0]->mUnitID), new KDMAddUnitToSelectedGroup(theCitizens[1]->mUnitID),
                     new KDMAddUnitToSelectedGroup(theSoldier->mUnitID),
                     new KDMLoadGarrison(theGarrison->mUnitID, 0, false)});
    theResult.mAbsorbed = TickUntil(
        [&] {
          return std::all_of(theCitizens.begin(), theCitizens.end(),
                             [](const KDComplexUnit* inCitizen) { return !inCitizen->IsPlacedOnMap(); });
        },
        1500);
    for (int32_t i = 0; i < 200; ++i) Tick();
    theResult.mRoomUsed = theGarrison->mCarriedAmount;
    theResult.mSoldierAt = theSoldier->GetPosition();
    theResult.mChecksums = mChecksums;
    return theResult;
  }
};

TEST_F(KDPlayerGarrisonOrderTest, PickedCitizensOrderedIntoAGarrisonFillItsRoomTwiceAlike) {
  const GarrisonResult theFirst = Play();
  EXPECT_TRUE(theFirst.mAbsorbed) << "both citizens went in";
  EXPECT_EQ(theFirst.mRoomUsed, 2);
  EXPECT_LE(std::hypot(theFirst.mSoldierAt.x - kFortressAt.x, theFirst.mSoldierAt.y - kFortressAt.y), 3.0f)
      << "the soldier walked to the building";
  RestartFixture();
  const GarrisonResult theSecond = Play();
  EXPECT_TRUE(theSecond.mAbsorbed);
  EXPECT_EQ(theFirst.mChecksums, theSecond.mChecksums);
}

// A 64 x 64 game with a lake: a ship carrying eight boats is picked by its
// owner, who lets them all out at once; the boats come out one after another
// on the water round the ship, each clear of the others. Both games go
// alike, to the boats' places.
/// The lake: columns 20 to 44, rows 8 to 56.
bool InBoatLake(int32_t inX, int32_t inY) { return inX >= 20 && inX <= 44 && inY >= 8 && inY <= 56; }

class KDPlayerBoatUnloadTest : public KDPlayerCarrierOrderFixture {
 protected:
  static constexpr size_t kBoats = 8;
  struct BoatResult {
    bool mOut = false;
    std::vector<GE3DPoint> mOutAt;  ///< where they came out
    std::vector<GE3DPoint> mBoatsAt;
    GE3DPoint mShipAt;
    std::vector<uint32_t> mChecksums;
  };
  BoatResult Play() {
    BoatResult theResult;
    mOwner->mCommID = kOwnerPeer;
    StartDrawnGame(65, [](int32_t x, int32_t y) { return InBoatLake(x, y) ? '~' : '.'; });
    KDUnitClass* theBoatClass = MakeScriptedClass(144, 4, "Boat", {"Common.tai", "Soldier.tai"});
    theBoatClass->mPassengerSize = 1;
    theBoatClass->mTerrainPassable.fill(0);
    theBoatClass->mTerrainPassable[kRTSTerrainWater] = 1;
    theBoatClass->mMovementDomain = kkdmdWater;
    theBoatClass->mExtent[1] = 1.0f;
    mUpgrades.back()->mFlagWord = 1u << kRTSTerrainWater;
    KDUnitClass* theShipClass = MakeCarrierClass(18, "Transport");
    theShipClass->mContainerValues.mPassengerCapacity = static_cast<int32_t>(kBoats);
    theShipClass->mTerrainPassable.fill(0);
    theShipClass->mTerrainPassable[kRTSTerrainWater] = 1;
    theShipClass->mMovementDomain = kkdmdWater;
    mUpgrades.back()->mFlagWord = 1u << kRTSTerrainWater;
    KDComplexUnit* theShip = Make(theShipClass, GE3DPoint{32.0f, 30.0f, 0.0f}, mOwner);
    std::vector<KDComplexUnit*> theBoats;
    for (size_t i = 0; i < kBoats; ++i) {
      theBoats.push_back(Make(theBoatClass, GE3DPoint{24.0f + 2.0f * static_cast<float>(i), 50.0f, 0.0f}, mOwner));
    }
    mChecksums.clear();
    Tick();
    for (KDComplexUnit* theBoat : theBoats) EXPECT_EQ(theShip->LoadPassenger(theBoat, false, true), 0);
    Tick();
    SendOwnerOrders({new KDMSelectUnit(theShip->mUnitID), new KDMImmediateCargoUnload(0, 0, true)});
    theResult.mOut = TickUntil([&] { return AllIn(theBoats, nullptr); }, 200);
    for (const KDComplexUnit* theBoat : theBoats) theResult.mOutAt.push_back(theBoat->GetPosition());
    for (int32_t i = 0; i < 20; ++i) Tick();
    for (const KDComplexUnit* theBoat : theBoats) theResult.mBoatsAt.push_back(theBoat->GetPosition());
    theResult.mShipAt = theShip->GetPosition();
    theResult.mChecksums = mChecksums;
    return theResult;
  }
};

TEST_F(KDPlayerBoatUnloadTest, BoatsLetOutOfAShipComeOutOnTheWaterApartTwiceAlike) {
  const BoatResult theFirst = Play();
  EXPECT_TRUE(theFirst.mOut) << "every boat left the ship";
  ASSERT_EQ(theFirst.mBoatsAt.size(), kBoats);
  for (const GE3DPoint& theAt : theFirst.mOutAt) {
    // On the circle of a boat's size round the ship's tile.
    EXPECT_NEAR(std::hypot(theAt.x - 32.0f, theAt.y - 30.0f), 2.25f, 0.01f);
  }
  for (size_t i = 0; i < kBoats; ++i) {
    const GE3DPoint& theAt = theFirst.mBoatsAt[i];
    EXPECT_TRUE(InBoatLake(static_cast<int32_t>(std::lround(theAt.x)), static_cast<int32_t>(std::lround(theAt.y))))
        << "boat " << i << " on the water";
    EXPECT_LT(std::hypot(theAt.x - theFirst.mShipAt.x, theAt.y - theFirst.mShipAt.y), 4.0f) << "round the ship";
    for (size_t j = 0; j < i; ++j) {
      const GE3DPoint& theOther = theFirst.mBoatsAt[j];
      EXPECT_GE(std::hypot(theAt.x - theOther.x, theAt.y - theOther.y), 0.9f) << "boats " << j << " and " << i;
    }
  }
  RestartFixture();
  const BoatResult theSecond = Play();
  EXPECT_TRUE(theSecond.mOut);
  EXPECT_EQ(theFirst.mChecksums, theSecond.mChecksums);
  for (size_t i = 0; i < kBoats && i < theSecond.mBoatsAt.size(); ++i) {
    EXPECT_EQ(theFirst.mBoatsAt[i].x, theSecond.mBoatsAt[i].x) << i;
    EXPECT_EQ(theFirst.mBoatsAt[i].y, theSecond.mBoatsAt[i].y) << i;
  }
}

// A 64 x 64 game with a lake and a hill, played by the owner's orders. A
// ship by the shore lets eight soldiers out at once: they step ashore one
// after another, each on land and clear of the others. A fortress lets six
// out round its tile. A citizen lays a wall up the hill across a piece the
// owner stood there before: the new wall joins it rather than stacking a
// second, and climbs by ramps. Both games go alike.
/// The lake: columns 20 to 44, rows 8 to 56; the hill rises east of column 48.
bool InShoreLake(int32_t inX, int32_t inY) { return inX >= 20 && inX <= 44 && inY >= 8 && inY <= 56; }
constexpr int32_t kHillFoot = 48;
constexpr int32_t kHillSteps = 4;

class KDPlayerShoreAndWallTest : public KDPlayerCarrierOrderFixture {
 protected:
  void TearDown() override {
    KDReleaseUnitClass(kWallClassID);
    KDPlayerCarrierOrderFixture::TearDown();
  }
  static constexpr size_t kShipSoldiers = 8;
  static constexpr size_t kFortSoldiers = 6;
  static constexpr int32_t kCitizenClassID = 146;
  static constexpr int32_t kWallClassID = 147;
  static constexpr int32_t kWallItem = 1300;
  static constexpr int32_t kStandingX = 51;
  static constexpr int32_t kWallRow = 20;
  const GE3DPoint kShipAt{21.0f, 30.0f, 0.0f};
  const GE3DPoint kFortAt{10.0f, 48.0f, 0.0f};
  struct ShoreResult {
    bool mAllOut = false;  ///< every ship soldier out with the order's turn
    std::vector<GE3DPoint> mAshoreAt;
    std::vector<GE3DPoint> mRoundFortAt;
    std::vector<KDWallSegment> mPieces;  ///< the owner's wall units, west to east
    int32_t mOnStandingTile = 0;
    uint32_t mStandingMask = 0;
    std::vector<uint32_t> mChecksums;
  };
  /// Ground one wall height step higher for each tile east of the foot.
  void RaiseHill() {
    GETerrainMesh& theMesh = mMap->GetTerrainMesh();
    for (int32_t x = 0; x <= 64; ++x) {
      for (int32_t y = 0; y <= 64; ++y) {
        if (!mMap->GetVertexExists(x, y)) continue;
        const int32_t theStep = std::clamp(x - kHillFoot, 0, kHillSteps);
        theMesh.SetZ(x, y, kkdWallHeightBase + kkdWallHeightStep * static_cast<float>(theStep));
      }
    }
  }
  std::vector<KDComplexUnit*> OwnWalls() const {
    std::vector<KDComplexUnit*> theWalls;
    for (RTSUnit* u = mOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      auto* theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kWallClassID && theUnit->mComplexUnit != nullptr) {
        theWalls.push_back(theUnit->mComplexUnit);
      }
    }
    std::sort(theWalls.begin(), theWalls.end(), [](const KDComplexUnit* a, const KDComplexUnit* b) {
      return std::make_pair(a->mTileX, a->mTileY) < std::make_pair(b->mTileX, b->mTileY);
    });
    return theWalls;
  }
  ShoreResult Play() {
    ShoreResult theResult;
    mOwner->mCommID = kOwnerPeer;
    StartDrawnGame(65, [](int32_t x, int32_t y) { return InShoreLake(x, y) ? '~' : '.'; });
    RaiseHill();
    KDTestGiveTree(mOwner);
    mOwner->SetAllResources(1000);
    KDUnitClass* theSoldierClass = MakeSoldierClass();
    KDUnitClass* theShipClass = MakeCarrierClass(18, "Transport", 143);
    theShipClass->mContainerValues.mPassengerCapacity = static_cast<int32_t>(kShipSoldiers);
    theShipClass->mTerrainPassable.fill(0);
    theShipClass->mTerrainPassable[kRTSTerrainWater] = 1;
    theShipClass->mMovementDomain = kkdmdWater;
    mUpgrades.back()->mFlagWord = 1u << kRTSTerrainWater;
    KDUnitClass* theFortClass = MakeCarrierClass(29, "Fortress", 145);
    theFortClass->mContainerValues.mPassengerCapacity = static_cast<int32_t>(kFortSoldiers);
    KDUnitClass* theCitizenClass = MakeScriptedClass(kCitizenClassID, 6, "Citizen", {"Common.tai", "Citizen.tai"});
    theCitizenClass->mMovementDomain |= kkdmdLand;
    KDUnitClass* theWallClass = MakeClass(kWallClassID, 5);
    EXPECT_TRUE(KDRegisterUnitClass(theWallClass));
    theWallClass->mTerrainPassable.fill(0);
    theWallClass->mTerrainPassable[0] = 1;
    theWallClass->mTerrainPassable[3] = 1;
    mUpgrades.back()->mFlagWord = (1u << 0) | (1u << 3);
    theWallClass->mFlags.Set(26);
    KDTestAddTechItem(mData, mOwner, kWallItem, kWallClassID, {10, 0, 0, 0, 0}, 1000, 0);
    mData.back().mLocations.push_back(kCitizenClassID);

    KDComplexUnit* theShip = Make(theShipClass, kShipAt, mOwner);
    KDComplexUnit* theFort = Make(theFortClass, kFortAt, mOwner);
    KDComplexUnit* theCitizen = Make(theCitizenClass, GE3DPoint{46.0f, 24.0f, 0.0f}, mOwner);
    std::vector<KDComplexUnit*> theShipSoldiers, theFortSoldiers;
    for (size_t i = 0; i < kShipSoldiers + kFortSoldiers; ++i) {
      KDComplexUnit* theSoldier =
          Make(theSoldierClass, GE3DPoint{4.0f + 2.0f * static_cast<float>(i % 7), 4.0f + 2.0f * static_cast<float>(i / 7), 0.0f}, mOwner);
      (i < kShipSoldiers ? theShipSoldiers : theFortSoldiers).push_back(theSoldier);
    }
    mChecksums.clear();
    Tick();
    for (KDComplexUnit* theSoldier : theShipSoldiers) EXPECT_EQ(theShip->LoadPassenger(theSoldier, false, true), 0);
    for (KDComplexUnit* theSoldier : theFortSoldiers) EXPECT_EQ(theFort->LoadPassenger(theSoldier, false, true), 0);
    Tick();

    // The ship lets everyone out where it lies.
    SendOwnerOrders({new KDMSelectUnit(theShip->mUnitID), new KDMImmediateCargoUnload(0, 0, true)});
    // Each is placed clear of those out before it, in the turn that carries the order.
    theResult.mAllOut = AllIn(theShipSoldiers, nullptr);
    for (int32_t i = 0; i < 20; ++i) Tick();
    for (const KDComplexUnit* theSoldier : theShipSoldiers) theResult.mAshoreAt.push_back(theSoldier->GetPosition());

    // The fortress lets its six out round its tile.
    SendOwnerOrders({new KDMSelectUnit(theFort->mUnitID), new KDMUnloadTransport(theFort->mUnitID, theFort->mTileX, theFort->mTileY)});
    TickUntil([&] { return AllIn(theFortSoldiers, nullptr); }, 1500);
    for (const KDComplexUnit* theSoldier : theFortSoldiers) theResult.mRoundFortAt.push_back(theSoldier->GetPosition());

    // A piece on the hill first, then a wall from below across it.
    const auto theIndex = static_cast<uint32_t>(mOwner->GetNumber());
    const float theRow = static_cast<float>(kWallRow);
    SendOwnerOrders({new KDMSelectUnit(theCitizen->mUnitID),
                     new KDMBuildWall(static_cast<float>(kStandingX), theRow, static_cast<float>(kStandingX), theRow, kWallItem, theIndex)});
    std::vector<KDComplexUnit*> theWalls = OwnWalls();
    EXPECT_EQ(theWalls.size(), 1u) << "the standing piece";
    KDComplexUnit* theStanding = theWalls.empty() ? nullptr : theWalls.front();
    SendOwnerOrders({new KDMSelectUnit(theCitizen->mUnitID),
                     new KDMBuildWall(46.0f, theRow, 54.0f, theRow, kWallItem, theIndex)});
    for (int32_t i = 0; i < 40; ++i) Tick();
    theWalls = OwnWalls();
    for (KDComplexUnit* theWall : theWalls) {
      KDWallSegment thePiece;
      const GE3DPoint theAt = theWall->GetPosition();
      thePiece.mX = theAt.x;
      thePiece.mY = theAt.y;
      thePiece.mZ = theAt.z;
      thePiece.mConnectionMask = theWall->mWallConnections;
      theResult.mPieces.push_back(thePiece);
      if (theWall->mTileX == kStandingX && theWall->mTileY == kWallRow) ++theResult.mOnStandingTile;
      if (std::find(mUnits.begin(), mUnits.end(), theWall) == mUnits.end()) mUnits.push_back(theWall);
    }
    if (theStanding != nullptr) theResult.mStandingMask = theStanding->mWallConnections;
    theResult.mChecksums = mChecksums;
    // The citizen lets go of the piece it is raising before the game ends.
    theCitizen->ClearGoals(0);
    theCitizen->SetWorkTarget(nullptr);
    return theResult;
  }
  std::deque<KDTechTreeNodeData> mData;
};

TEST_F(KDPlayerShoreAndWallTest, ShipUnloadsAshoreFortressRingsItsTileAndAWallClimbsIntoAStandingPieceTwiceAlike) {
  const ShoreResult theFirst = Play();
  ASSERT_EQ(theFirst.mAshoreAt.size(), kShipSoldiers);
  EXPECT_TRUE(theFirst.mAllOut) << "every soldier left the ship";
  for (size_t i = 0; i < kShipSoldiers; ++i) {
    const GE3DPoint& theAt = theFirst.mAshoreAt[i];
    EXPECT_FALSE(InShoreLake(static_cast<int32_t>(std::lround(theAt.x)), static_cast<int32_t>(std::lround(theAt.y))))
        << "soldier " << i << " ashore at " << theAt.x << ", " << theAt.y;
    EXPECT_LT(std::hypot(theAt.x - kShipAt.x, theAt.y - kShipAt.y), 6.0f) << "beside the ship";
    for (size_t j = 0; j < i; ++j) {
      EXPECT_GE(std::hypot(theAt.x - theFirst.mAshoreAt[j].x, theAt.y - theFirst.mAshoreAt[j].y), 0.9f) << j << " and " << i;
    }
  }
  ASSERT_EQ(theFirst.mRoundFortAt.size(), kFortSoldiers);
  for (size_t i = 0; i < kFortSoldiers; ++i) {
    const GE3DPoint& theAt = theFirst.mRoundFortAt[i];
    EXPECT_LE(std::hypot(theAt.x - kFortAt.x, theAt.y - kFortAt.y), 3.0f) << "round the fortress";
    for (size_t j = 0; j < i; ++j) {
      EXPECT_GE(std::hypot(theAt.x - theFirst.mRoundFortAt[j].x, theAt.y - theFirst.mRoundFortAt[j].y), 0.9f) << j << " and " << i;
    }
  }
  // One piece a tile from column 46 to 54, the standing one kept and joined
  // from both sides; the pieces climb, and those on the slope are ramps.
  EXPECT_EQ(theFirst.mOnStandingTile, 1) << "no second piece on the standing one's tile";
  ASSERT_EQ(theFirst.mPieces.size(), 9u);
  EXPECT_NE(theFirst.mStandingMask & (3u << KDWallConnectionShift(-1, 0)), 0u) << "joined from the west";
  EXPECT_NE(theFirst.mStandingMask & (3u << KDWallConnectionShift(1, 0)), 0u) << "joined from the east";
  for (size_t i = 0; i < theFirst.mPieces.size(); ++i) {
    const KDWallSegment& thePiece = theFirst.mPieces[i];
    EXPECT_FLOAT_EQ(thePiece.mX, 46.0f + static_cast<float>(i));
    // Each piece stands at its ground's height step: up the hill, one step
    // a tile.
    EXPECT_FLOAT_EQ(thePiece.mZ, KDGetSnappedGroundHeight(thePiece.mX, thePiece.mY)) << i;
    if (i > 0) EXPECT_GE(thePiece.mZ, theFirst.mPieces[i - 1].mZ) << "climbing at " << i;
  }
  EXPECT_FLOAT_EQ(theFirst.mPieces.back().mZ - theFirst.mPieces.front().mZ, kkdWallHeightStep * static_cast<float>(kHillSteps));

  RestartFixture();
  KDReleaseUnitClass(kWallClassID);
  const ShoreResult theSecond = Play();
  EXPECT_EQ(theFirst.mChecksums, theSecond.mChecksums);
  ASSERT_EQ(theFirst.mAshoreAt.size(), theSecond.mAshoreAt.size());
  for (size_t i = 0; i < theFirst.mAshoreAt.size(); ++i) {
    EXPECT_EQ(theFirst.mAshoreAt[i].x, theSecond.mAshoreAt[i].x) << i;
    EXPECT_EQ(theFirst.mAshoreAt[i].y, theSecond.mAshoreAt[i].y) << i;
  }
  ASSERT_EQ(theFirst.mRoundFortAt.size(), theSecond.mRoundFortAt.size());
  for (size_t i = 0; i < theFirst.mRoundFortAt.size(); ++i) {
    EXPECT_EQ(theFirst.mRoundFortAt[i].x, theSecond.mRoundFortAt[i].x) << i;
    EXPECT_EQ(theFirst.mRoundFortAt[i].y, theSecond.mRoundFortAt[i].y) << i;
  }
  ASSERT_EQ(theFirst.mPieces.size(), theSecond.mPieces.size());
  for (size_t i = 0; i < theFirst.mPieces.size(); ++i) {
    EXPECT_EQ(theFirst.mPieces[i].mZ, theSecond.mPieces[i].mZ) << i;
    EXPECT_EQ(theFirst.mPieces[i].mConnectionMask, theSecond.mPieces[i].mConnectionMask) << i;
  }
}

}  // namespace kdbarracks

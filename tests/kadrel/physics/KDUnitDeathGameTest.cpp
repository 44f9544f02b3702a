// End to end, in a 48 x 48 game run by ticks: a soldier stunned by a power
// and ordered up its column stands still while the stun lasts, its stun
// ends by itself and it then walks on to the point; a tower of a timed life
// placed finished dies when its time is up; a loaded transport is destroyed
// and its passengers die with it; a barracks with a paid queue is destroyed
// and the queue is refunded. The dead rot, leave the world and go back to
// the unit pool. A second run of the same game gives the same checksum at
// every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/units/KDUGLocation.h"
#include "tests/kadrel/physics/KDScriptedGameFixture.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace kdunitdeath {

constexpr int32_t kDeathGameGameSide = 49;  ///< 48 tiles a side
constexpr int32_t kDeathGameSoldierClassID = 120;
constexpr int32_t kDeathGameTransportClassID = 400;
constexpr int32_t kDeathGameBarracksClassID = 300;
constexpr int32_t kDeathGameTowerClassID = 310;
constexpr int32_t kDeathGameTowerLife = 6000;  ///< ms
constexpr int32_t kDeathGameTickLength = 250;  ///< ms: turns of 10 ticks at 4 ticks a second
constexpr int32_t kDeathGameDrillItem = 1200;
constexpr std::array<int32_t, 5> kDeathGameDrillCost{50, 0, 0, 75, 0};
constexpr int32_t kDeathGameStartAmount = 1000;
constexpr int32_t kDeathGameMostTicks = 3000;
constexpr int32_t kDeathGameTransportRot = 2000;  ///< ms
const GE3DPoint kDeathGameWalkerAt{6.0f, 6.0f, 0.0f};
const GE3DPoint kDeathGameWalkTarget{6.0f, 30.0f, 0.0f};

/// A power's stun, as a game message.
class KDStunMessage : public NEMessage {
 public:
  explicit KDStunMessage(KDComplexUnit* inUnit) : NEMessage(210, kNEAddressAll, 1, 0), mUnit(inUnit) {}
  void Execute() override { mUnit->SetStunned(true); }
  KDComplexUnit* mUnit;
};

/// Blows that destroy a unit, as combat deals them.
class KDDestroyMessage : public NEMessage {
 public:
  explicit KDDestroyMessage(KDComplexUnit* inUnit) : NEMessage(211, kNEAddressAll, 1, 0), mUnit(inUnit) {}
  void Execute() override { mUnit->TakeDamage(nullptr, 100000, 2, false, false); }
  KDComplexUnit* mUnit;
};

struct GameResult {
  std::vector<uint32_t> mChecksums;
  float mStunStartY = 0.0f;
  float mYWhenStunEnded = 0.0f;
  float mYAtTheEnd = 0.0f;
  int32_t mWalkerActionAtTheEnd = 0;
  bool mTowerPlaced = false;
  int64_t mTowerLived = -1;  ///< game clock from the placing tick's end to death, ms
  bool mPassengersDied = false;
  std::array<int32_t, 5> mResources{};
  bool mTowerGaveBack = false;     ///< the tower left the world and the pool got it back
  bool mTransportRotted = false;   ///< the transport was seen rotting in the world
  bool mDeadLeftTheWorld = false;  ///< the transport, its passengers and the barracks
  int64_t mPoolGivenBack = -1;     ///< units back in the pool after the deaths
};

class KDUnitDeathGameTest : public KDScriptedGameFixture {
 protected:

  GameResult Play() {
    GameResult theResult;
    StartGame(kDeathGameGameSide, [](int32_t, int32_t) { return false; });
    KDUnitClass* theSoldierClass = MakeScriptedClass(kDeathGameSoldierClassID, 5, "Soldier", {"Common.tai", "Soldier.tai"});
    theSoldierClass->mPassengerSize = 1;
    // A transport ship takes its passengers down with it (a land transport
    // would let them out where it falls).
    KDUnitClass* theTransportClass = MakeScriptedClass(kDeathGameTransportClassID, 18, "Transport", {"Common.tai", "Soldier.tai"});
    theTransportClass->mContainerValues.mPassengerCapacity = 6;
    theTransportClass->mRottingDuration = kDeathGameTransportRot;
    KDUnitClass* theBarracksClass = MakeScriptedClass(kDeathGameBarracksClassID, 2, "Building", {"Common.tai", "Building.tai"});
    KDUnitClass* theTowerClass = MakeScriptedClass(kDeathGameTowerClassID, 2, "Building", {"Common.tai", "Building.tai"});
    theTowerClass->mContainerValues.mTimedLife = kDeathGameTowerLife;
    // The placing message finds its class in the game's class table.
    gUnitClasses[kDeathGameTowerClassID] = theTowerClass;
    KDTestGiveTree(mOwner);
    mData.clear();
    KDTestAddTechItem(mData, mOwner, kDeathGameDrillItem, 0, kDeathGameDrillCost, 40000, 0);
    mOwner->SetAllResources(kDeathGameStartAmount);
    mOwner->mCommID = 1;

    KDComplexUnit* theWalker = Make(theSoldierClass, kDeathGameWalkerAt, mOwner);
    KDComplexUnit* theTransport = Make(theTransportClass, GE3DPoint{20.0f, 10.0f, 0.0f}, mOwner);
    std::vector<KDComplexUnit*> thePassengers;
    for (int32_t i = 0; i < 3; ++i) {
      thePassengers.push_back(Make(theSoldierClass, GE3DPoint{20.0f + 2.0f * static_cast<float>(i), 14.0f, 0.0f}, mOwner));
    }
    KDComplexUnit* theBarracks = Make(theBarracksClass, GE3DPoint{34.0f, 34.0f, 0.0f}, mOwner);
    mChecksums.clear();
    Tick();
    // Once in the world (which gives them their ids), the game alone holds
    // them, as it holds the units it makes.
    std::vector<uint32_t> theDoomedIDs{theTransport->mUnitID, theBarracks->mUnitID};
    LetGo(theTransport);
    LetGo(theBarracks);
    for (KDComplexUnit* thePassenger : thePassengers) {
      theDoomedIDs.push_back(thePassenger->mUnitID);
      LetGo(thePassenger);
    }

    // The soldier is stunned, then ordered up its column.
    SendOrders({new KDStunMessage(theWalker)});
    EXPECT_NE(theWalker->mStunned, 0);
    mOwner->AddUnitStateChange(KDPUnitStateChange(1, theWalker, kkdaidPrepareToMove, 0,
        std::make_unique<KDUGLocation>(kDeathGameWalkTarget, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0)));
    theResult.mStunStartY = theWalker->GetPosition().y;
    EXPECT_TRUE(TickUntil([&] { return theWalker->mStunned == 0; }, kDeathGameMostTicks));
    theResult.mYWhenStunEnded = theWalker->GetPosition().y;
    EXPECT_TRUE(TickUntil([&] { return theWalker->mActionID == kkdaidIdle; }, kDeathGameMostTicks));
    theResult.mYAtTheEnd = theWalker->GetPosition().y;
    theResult.mWalkerActionAtTheEnd = theWalker->mActionID;

    // A tower of a timed life is placed finished, by the player's own
    // message.
    auto* thePlace = new KDMHackANewUnit(kDeathGameTowerClassID, 10.0f, 40.0f, static_cast<uint8_t>(mOwner->GetNumber()));
    thePlace->mSource = mOwner->mCommID;
    SendOrders({thePlace});
    const uint32_t thePlacedAt = KDGetGameClock();
    KDComplexUnit* theTower = FindUnitOfClass(kDeathGameTowerClassID);
    theResult.mTowerPlaced = theTower != nullptr;
    if (theTower != nullptr) {
      const uint32_t theTowerID = theTower->mUnitID;
      theTower->Reference();
      if (TickUntil([&] { return theTower->mHitPoints <= 0; }, kDeathGameMostTicks)) {
        theResult.mTowerLived = static_cast<int64_t>(KDGetGameClock()) - thePlacedAt;
      }
      const uint32_t theTakenWithTower = gComplexUnitPool.GetInUseCount();
      theTower->Dereference();
      // It sinks, rots, leaves the world and is given back to the pool.
      theResult.mTowerGaveBack = TickUntil(
          [&] { return FindUnitByID(theTowerID) == nullptr && gComplexUnitPool.GetInUseCount() + 1 == theTakenWithTower; },
          kDeathGameMostTicks);
    }

    // The passengers board; the barracks is given its queue.
    for (KDComplexUnit* thePassenger : thePassengers) EXPECT_EQ(theTransport->LoadPassenger(thePassenger, false, true), 0);
    theBarracks->QueueProduction(kDeathGameDrillItem, false, true);
    theBarracks->QueueProduction(kDeathGameDrillItem, false, true);
    Tick();

    // The transport and the barracks are destroyed.
    // The test looks at the transport and its passengers once they have
    // died, and then lets them go again.
    const uint32_t theTakenWithDoomed = gComplexUnitPool.GetInUseCount();
    theTransport->Reference();
    for (KDComplexUnit* thePassenger : thePassengers) thePassenger->Reference();
    SendOrders({new KDDestroyMessage(theTransport), new KDDestroyMessage(theBarracks)});
    theResult.mPassengersDied = theTransport->mPassengers.empty();
    for (KDComplexUnit* thePassenger : thePassengers) {
      theResult.mPassengersDied &= thePassenger->mHitPoints == 0;
      thePassenger->Dereference();
    }
    theTransport->Dereference();
    theResult.mResources = KDTestResources(*mOwner);

    // The dead stay in the world while they die and rot, then leave it and
    // go back to the pool.
    const uint32_t theTransportID = theDoomedIDs[0];
    const auto theDeadGone = [&] {
      if (const auto* theCarcass = FindUnitByID(theTransportID);
          theCarcass != nullptr && theCarcass->mComplexUnit != nullptr &&
          theCarcass->mComplexUnit->mActionID == kkdaidUnitRotting) {
        theResult.mTransportRotted = true;
      }
      for (const uint32_t theID : theDoomedIDs) {
        if (FindUnitByID(theID) != nullptr) return false;
      }
      return gComplexUnitPool.GetInUseCount() + theDoomedIDs.size() <= theTakenWithDoomed;
    };
    theResult.mDeadLeftTheWorld = TickUntil(theDeadGone, kDeathGameMostTicks);
    theResult.mPoolGivenBack = static_cast<int64_t>(theTakenWithDoomed) - gComplexUnitPool.GetInUseCount();

    for (int32_t i = 0; i < 100; ++i) Tick();
    theResult.mChecksums = mChecksums;
    gUnitClasses[kDeathGameTowerClassID] = nullptr;
    return theResult;
  }

  /// The test gives up the reference it made the unit with.
  void LetGo(KDComplexUnit* inUnit) {
    mUnits.erase(std::find(mUnits.begin(), mUnits.end(), inUnit));
    inUnit->Dereference();
  }

  /// The unit of the id in the world's list (the dead too, while there).
  static KDComplexUnit* FindUnitByID(uint32_t inUnitID) {
    for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->mLink->mNext) {
      auto* theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mUnitID == inUnitID) return theUnit->mComplexUnit;
    }
    return nullptr;
  }

  /// The first unit of the class in the world's list.
  static KDComplexUnit* FindUnitOfClass(int32_t inClassID) {
    for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->mLink->mNext) {
      auto* theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mComplexUnit != nullptr && theUnit->mComplexUnit->mUnitClass != nullptr &&
          theUnit->mComplexUnit->mUnitClass->mClassID == inClassID) {
        return theUnit->mComplexUnit;
      }
    }
    return nullptr;
  }

  std::deque<KDTechTreeNodeData> mData;
};

TEST_F(KDUnitDeathGameTest, StunsAndDeathsPlayOutTheSameWayTwice) {
  const GameResult theFirst = Play();
  EXPECT_NEAR(theFirst.mYWhenStunEnded, theFirst.mStunStartY, 0.01f) << "a stunned soldier stands";
  EXPECT_EQ(theFirst.mWalkerActionAtTheEnd, kkdaidIdle);
  EXPECT_NEAR(theFirst.mYAtTheEnd, kDeathGameWalkTarget.y, 1.5f) << "the soldier walks on once the stun ends";
  EXPECT_TRUE(theFirst.mTowerPlaced);
  // It dies in the tick its time runs out in.
  EXPECT_GE(theFirst.mTowerLived, kDeathGameTowerLife - kDeathGameTickLength) << "the timed life ends on time";
  EXPECT_LE(theFirst.mTowerLived, kDeathGameTowerLife) << "the timed life ends on time";
  EXPECT_TRUE(theFirst.mPassengersDied);
  std::array<int32_t, 5> theStart{};
  theStart.fill(kDeathGameStartAmount);
  EXPECT_EQ(theFirst.mResources, theStart) << "the barracks' queue is refunded";
  EXPECT_TRUE(theFirst.mTowerGaveBack) << "the timed-out tower goes back to the pool";
  EXPECT_TRUE(theFirst.mTransportRotted) << "the transport rots before it goes";
  EXPECT_TRUE(theFirst.mDeadLeftTheWorld);
  EXPECT_EQ(theFirst.mPoolGivenBack, 5) << "the transport, its three passengers and the barracks";

  RestartFixture();
  gZoneManager.Clear();
  const GameResult theSecond = Play();
  EXPECT_EQ(theFirst.mChecksums, theSecond.mChecksums);
}

}  // namespace kdunitdeath

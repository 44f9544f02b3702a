// End to end, in a 48 x 48 game run by ticks: a soldier stunned by a power
// stands still while the stun lasts, and its stun ends by itself; a loaded
// transport is destroyed and its passengers die with it; a barracks with a
// paid queue is destroyed and the queue is refunded. A second run of the
// same game gives the same checksum at every tick.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/units/KDUGLocation.h"
#include "tests/kadrel/physics/KDScriptedGameFixture.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace kdunitdeath {

constexpr int32_t kDeathGameGameSide = 49;  ///< 48 tiles a side
constexpr int32_t kDeathGameSoldierClassID = 120;
constexpr int32_t kDeathGameTransportClassID = 400;
constexpr int32_t kDeathGameBarracksClassID = 300;
constexpr int32_t kDeathGameDrillItem = 1200;
constexpr std::array<int32_t, 5> kDeathGameDrillCost{50, 0, 0, 75, 0};
constexpr int32_t kDeathGameStartAmount = 1000;
constexpr int32_t kDeathGameMostTicks = 3000;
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
  bool mPassengersDied = false;
  std::array<int32_t, 5> mResources{};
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
    KDUnitClass* theBarracksClass = MakeScriptedClass(kDeathGameBarracksClassID, 2, "Building", {"Building.tai"});
    KDTestGiveTree(mOwner);
    mData.clear();
    KDTestAddTechItem(mData, mOwner, kDeathGameDrillItem, 0, kDeathGameDrillCost, 40000, 0);
    mOwner->SetAllResources(kDeathGameStartAmount);

    KDComplexUnit* theWalker = Make(theSoldierClass, kDeathGameWalkerAt, mOwner);
    KDComplexUnit* theTransport = Make(theTransportClass, GE3DPoint{20.0f, 10.0f, 0.0f}, mOwner);
    std::vector<KDComplexUnit*> thePassengers;
    for (int32_t i = 0; i < 3; ++i) {
      thePassengers.push_back(Make(theSoldierClass, GE3DPoint{20.0f + 2.0f * static_cast<float>(i), 14.0f, 0.0f}, mOwner));
    }
    KDComplexUnit* theBarracks = Make(theBarracksClass, GE3DPoint{34.0f, 34.0f, 0.0f}, mOwner);
    mChecksums.clear();
    Tick();

    // The soldier is stunned, then ordered up its column.
    SendOrders({new KDStunMessage(theWalker)});
    EXPECT_NE(theWalker->mStunned, 0);
    mOwner->AddUnitStateChange(KDPUnitStateChange(1, theWalker, kkdaidPrepareToMove, 0,
        std::make_unique<KDUGLocation>(kDeathGameWalkTarget, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0)));
    theResult.mStunStartY = theWalker->GetPosition().y;
    EXPECT_TRUE(TickUntil([&] { return theWalker->mStunned == 0; }, kDeathGameMostTicks));
    theResult.mYWhenStunEnded = theWalker->GetPosition().y;

    // The passengers board; the barracks is given its queue.
    for (KDComplexUnit* thePassenger : thePassengers) EXPECT_EQ(theTransport->LoadPassenger(thePassenger, false, true), 0);
    theBarracks->QueueProduction(kDeathGameDrillItem, false, true);
    theBarracks->QueueProduction(kDeathGameDrillItem, false, true);
    Tick();

    // The transport and the barracks are destroyed.
    SendOrders({new KDDestroyMessage(theTransport), new KDDestroyMessage(theBarracks)});
    theResult.mPassengersDied = theTransport->mPassengers.empty();
    for (KDComplexUnit* thePassenger : thePassengers) theResult.mPassengersDied &= thePassenger->mHitPoints == 0;
    theResult.mResources = KDTestResources(*mOwner);

    for (int32_t i = 0; i < 100; ++i) Tick();
    theResult.mChecksums = mChecksums;
    return theResult;
  }

  std::deque<KDTechTreeNodeData> mData;
};

TEST_F(KDUnitDeathGameTest, StunsAndDeathsPlayOutTheSameWayTwice) {
  const GameResult theFirst = Play();
  EXPECT_NEAR(theFirst.mYWhenStunEnded, theFirst.mStunStartY, 0.01f) << "a stunned soldier stands";
  EXPECT_TRUE(theFirst.mPassengersDied);
  std::array<int32_t, 5> theStart{};
  theStart.fill(kDeathGameStartAmount);
  EXPECT_EQ(theFirst.mResources, theStart) << "the barracks' queue is refunded";

  RestartFixture();
  gZoneManager.Clear();
  const GameResult theSecond = Play();
  EXPECT_EQ(theFirst.mChecksums, theSecond.mChecksums);
}

}  // namespace kdunitdeath

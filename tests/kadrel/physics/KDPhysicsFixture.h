// A simulation without a thread over a world of two players and units of
// one class: the test feeds the turns and runs the ticks itself.
#pragma once

#include <memory>
#include <vector>

#include "kadrel/physics/KDPhysics.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

/// A game message that takes a synchronized draw of 1 to 5 hit points from
/// a unit, as combat does.
class KDDamageMessage : public NEMessage {
 public:
  explicit KDDamageMessage(KDComplexUnit* inUnit) : NEMessage(200, kNEAddressAll, 1, 0), mUnit(inUnit) {}
  void Execute() override {
    float theDraw = 0.0f;
    if (KDDrawSynchronizedRandom(theDraw)) mUnit->mHitPoints -= RTSPhysics::RandomIntFromDraw(theDraw, 1, 5);
  }
  KDComplexUnit* mUnit;
};

/// Counts its executions.
class KDCountingMessage : public NEMessage {
 public:
  explicit KDCountingMessage(int32_t* ioCount, uint8_t inAddressee = kNEAddressAll)
      : NEMessage(200, inAddressee, 1, 0), mCount(ioCount) {}
  void Execute() override { ++*mCount; }
  int32_t* mCount;
};

class KDPhysicsFixture : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    gWorld.mNumberOfPlayers = 3;
    gWorld.mGameInProgress = false;
    gWorld.mGameSpeed = 1.0f;
    MakePhysics();
  }
  void TearDown() override {
    gPhysicsThread = nullptr;
    mPhysics.reset();
    gWorld.ReleaseQueuedUnits();
    gWorld.mNumberOfPlayers = 0;
    gWorld.mTeams.clear();
    KDComplexUnitFixture::TearDown();
  }
  void MakePhysics() {
    gPhysicsThread = nullptr;
    mPhysics.reset();
    mPhysics = std::make_unique<KDPhysics>(nullptr, nullptr, false);
    gPhysicsThread = mPhysics.get();
    mPhysics->PublishClock();
  }
  /// Queues a turn: its marker and the messages (the queue takes them).
  void QueueTurn(uint8_t inTicks, uint8_t inRate, std::vector<NEMessage*> inMessages = {},
                 uint8_t inChecksumRequest = 0, uint8_t inOutOfSync = 0) {
    mPhysics->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(inMessages.size()), inTicks, inRate,
                                                   inChecksumRequest, inOutOfSync));
    for (NEMessage* theMessage : inMessages) mPhysics->QueueServerMessage(theMessage);
  }
  /// Units of one class placed in the world's list.
  std::vector<KDComplexUnit*> MakeWorldUnits(int32_t inCount) {
    KDUnitClass* theClass = MakeClass(1, 1);
    std::vector<KDComplexUnit*> theUnits;
    for (int32_t i = 0; i < inCount; ++i) {
      KDComplexUnit* theUnit = MakeUnit(theClass, static_cast<float>(i), 0.0f);
      if (!IsInWorldList(theUnit)) gWorld.QueueUnit(theUnit, nullptr);
      theUnits.push_back(theUnit);
    }
    gWorld.FlushQueuedUnits();
    EXPECT_EQ(CountWorldUnits(), static_cast<uint32_t>(inCount));
    return theUnits;
  }

  static bool IsInWorldList(const RTSUnit* inUnit) {
    for (const RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->mLink->mNext) {
      if (u == inUnit) return true;
    }
    return false;
  }
  static uint32_t CountWorldUnits() {
    uint32_t theCount = 0;
    for (const RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->mLink->mNext) ++theCount;
    return theCount;
  }

  std::unique_ptr<KDPhysics> mPhysics;
};

// One game tick of an empty world, and of a world of 1,000 idle units of
// one player: turns are fed one tick at a time, as the single-player path
// does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "kadrel/database/KDTableText.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// A simulation without a thread over a world of inUnits idle units.
struct TickWorld {
  explicit TickWorld(int32_t inUnits) {
    // The pool is set up before the loop below creates its first unit through CreateComplexUnit.
    KDComplexUnit::SetUpComplexUnitPool(250, 10);
    mPlayer = new KDPlayer(1);
    gWorld.mPlayers[1] = mPlayer;
    // The count takes in slot 0, so a single player in slot 1 makes it 2.
    gWorld.mNumberOfPlayers = 2;
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"idle\"\nClassID = 10\nIsEnabled = 1\nKind = 1\nBaseHitPoints = 10\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(1, theTable.mRecords.at(0));
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 10;
    // The key 10 is the ClassID in the table text above. The player gets a plain pointer while
    // mUpgrade keeps ownership, so the upgrade has to outlive the player.
    mPlayer->mUnitClassUpgrades[10] = mUpgrade.get();
    for (int32_t i = 0; i < inUnits; ++i) {
      UMMatrix theTransformation;
      // Units stand in rows of 100: unit 257 gets x = 57 and y = 2.
      theTransformation(3, 0) = static_cast<float>(i % 100);
      theTransformation(3, 1) = static_cast<float>(i / 100);
      KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, mPlayer, false);
      theUnit->mHitPoints = 10;
      // Units are only queued here; one flush after the loop takes in the whole batch before the
      // physics object is made.
      gWorld.QueueUnit(theUnit, nullptr);
      mUnits.push_back(theUnit);
    }
    gWorld.FlushQueuedUnits();
    mPhysics = std::make_unique<KDPhysics>(nullptr, nullptr, false);
    gPhysicsThread = mPhysics.get();
    mPhysics->mRunning = true;
  }
  // Teardown runs from user to used. The global pointer is cleared before its physics object is
  // destroyed, the units are let go while their player and class still exist, and the class
  // reference is dropped last because the upgrade was built from that class.
  ~TickWorld() {
    gPhysicsThread = nullptr;
    mPhysics.reset();
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.ReleaseQueuedUnits();
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    delete mPlayer;
    mUpgrade.reset();
    mClass->Dereference();
  }
  // Queues one message and then ticks, so a pass of the benchmark handles one message. The message
  // is allocated anew on each call, which makes that allocation part of the measured time.
  void Tick() {
    mPhysics->QueueServerMessage(new NEMPhysicsTick(0, 1, 10));
    mPhysics->Tick();
  }

  std::unique_ptr<KDPhysics> mPhysics;
  KDPlayer* mPlayer = nullptr;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
};

void BM_EmptyTick(benchmark::State& ioState) {
  TickWorld theWorld(0);
  for (auto _ : ioState) theWorld.Tick();
}
BENCHMARK(BM_EmptyTick);

void BM_TickThousandIdleUnits(benchmark::State& ioState) {
  TickWorld theWorld(1000);
  for (auto _ : ioState) theWorld.Tick();
  ioState.SetItemsProcessed(ioState.iterations() * 1000);
}
BENCHMARK(BM_TickThousandIdleUnits)->Unit(benchmark::kMicrosecond);

}  // namespace

// The computer players' share of a tick: eight computer players of 250 idle
// units each (2,000 in all) on the sample behaviour values, the scheduler
// stepped once per tick of game clock as the simulation steps it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "KDBenchUnitWorld.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Keeps one world alive for the whole run and times the scheduler's update on it. The constructor
// fills gWorld's player slots from 1 up, queues the units and flushes them in, then points the
// global scheduler at its own member and has it list the players. Each Tick moves the clock,
// publishes it in gSimulationSeam and calls Update, so state carries over between timed rounds.
constexpr uint32_t kComputerPlayers = 8;
constexpr int32_t kUnitsEach = 250;
constexpr uint32_t kTickMilliseconds = 67;
constexpr uint32_t kClockLimit = 3600000;  ///< an hour of game clock

struct ComputerWorld {
  ComputerWorld() {
    KDComplexUnit::SetUpComplexUnitPool(250, 10);
    KDBenchLoadSampleBehavior();
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"idle\"\nClassID = 10\nIsEnabled = 1\nKind = 1\nBaseHitPoints = 10\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(1, theTable.mRecords.at(0));
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 10;
    for (uint32_t p = 1; p <= kComputerPlayers; ++p) {
      auto* const thePlayer = new KDComputerPlayer(UWideString("computer"), p);
      thePlayer->mUnitClassUpgrades[10] = mUpgrade.get();
      gWorld.mPlayers[p] = thePlayer;
      for (int32_t i = 0; i < kUnitsEach; ++i) {
        UMMatrix theTransformation;
        theTransformation(3, 0) = static_cast<float>(i % 50);
        // Each player fills five rows of 50, and the next player starts ten rows further on: unit
        // 120 of player 2 stands at x 20, y 22. No two units share a place.
        theTransformation(3, 1) = static_cast<float>(p * 10 + i / 50);
        KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, thePlayer, false);
        theUnit->mHitPoints = 10;
        gWorld.QueueUnit(theUnit, nullptr);
        mUnits.push_back(theUnit);
      }
    }
    gWorld.mNumberOfPlayers = kComputerPlayers + 1;
    gWorld.FlushQueuedUnits();
    gArtificialIntelligence = &mScheduler;
    // Takes its players from gWorld, so the slots and the count, 9 with slot 0, are set first.
    mScheduler.RebuildComputerPlayerList(gWorld);
  }
  ~ComputerWorld() {
    KDBenchReleaseUnitsAndPlayers(mUnits, kComputerPlayers);
    // The scheduler is a member and dies with this world, so the global must not keep pointing at
    // it.
    gArtificialIntelligence = nullptr;
    // The upgrade was made from *mClass, so it goes before the class reference is given back.
    mUpgrade.reset();
    mClass->Dereference();
  }
  void Tick() {
    // Long runs start the game clock again well before it wraps.
    if (mClock > kClockLimit) {
      // In steps of 67 ms the clock first passes the limit after 53,732 ticks, at 3,600,044; the
      // next tick restarts from 0 and runs at 67.
      mClock = 0;
      mScheduler.RebuildComputerPlayerList(gWorld);
    }
    mClock += kTickMilliseconds;
    gSimulationSeam.mGameTime = mClock;
    mScheduler.Update(mClock);
  }

  KDArtificialIntelligence mScheduler;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
  uint32_t mClock = 0;
};

void BM_ComputerPlayersTick(benchmark::State& ioState) {
  ComputerWorld theWorld;
  for (auto _ : ioState) theWorld.Tick();
  ioState.counters["players"] = kComputerPlayers;
  ioState.counters["units"] = static_cast<double>(theWorld.mUnits.size());
}
BENCHMARK(BM_ComputerPlayersTick);

}  // namespace

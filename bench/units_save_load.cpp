// Saving, loading and relinking the players of a game of 3,200 units in a
// memory file: two players of 1,600 walkers each, every unit with a goal,
// a target and a waypoint. Counters give the bytes per unit.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kUnitsPerPlayer = 1600;
// Must equal the ClassID in the table text below, since the destructor releases the class by this
// number.
constexpr int32_t kClassID = 301;
constexpr uint32_t kPlayers = 2;

/// Releases a player's units with the links they hold, then the player.
void ReleasePlayer(KDPlayer* ioPlayer) {
  ioPlayer->ClearPendingUnits();
  std::vector<RTSUnit*> theUnits;
  // The list is copied first, so the walk along mNextPlayerUnit is over before units are reset and
  // scheduled for removal.
  for (RTSUnit* u = ioPlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) theUnits.push_back(u);
  for (RTSUnit* u : theUnits) {
    // A unit without a complex part skips the reset but is still scheduled for removal.
    if (KDComplexUnit* theComplex = static_cast<KDUnit*>(u)->mComplexUnit) theComplex->ResetComplex(1, false);
    ioPlayer->ScheduleUnitRemoval(u, true);
  }
  ioPlayer->RemoveScheduledUnits();
  delete ioPlayer;
}

// Fills player slots 1 and 2 of gWorld and leaves them there. Save reads the players from those
// slots and the destructor releases whatever the slots hold, so a benchmark that swaps them must
// put the first players back.
struct SaveWorld {
  SaveWorld() {
    KDComplexUnit::SetUpComplexUnitPool(500, 16);
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"walker\"\nClassID = 301\nIsEnabled = 1\nKind = 3\n"
                 "BaseHitPoints = 100\n",
                 theTable, theError);
    KDUnitClass* const theClass = KDMakeUnitClass(3, theTable.mRecords.at(0));
    KDRegisterUnitClass(theClass);
    // The local reference is dropped once the class is registered, yet theClass is used below, so
    // the registration has to keep it alive until KDReleaseUnitClass.
    theClass->Dereference();
    gWorld.mNumberOfPlayers = kPlayers + 1;
    for (uint32_t p = 1; p <= kPlayers; ++p) {
      auto* const thePlayer = new KDPlayer(UWideString("saver"), p);
      gWorld.mPlayers[p] = thePlayer;
      KDComplexUnit* thePrevious = nullptr;
      for (int32_t i = 0; i < kUnitsPerPlayer; ++i) {
        UMMatrix theTransformation;
        // Units fill rows of 64: unit 1599 stands at x = 1599 % 64 = 63, y = 1599 / 64 = 24. Both
        // players use the same places.
        theTransformation(3, 0) = static_cast<float>(i % 64);
        theTransformation(3, 1) = static_cast<float>(i / 64);
        KDComplexUnit* const theUnit = KDComplexUnit::CreateComplexUnit(theClass, theTransformation, thePlayer, false);
        theUnit->mHitPoints = theUnit->GetMaxHitPoints();
        thePlayer->AddUnit(theUnit, false);
        // The reference from creation is given up only after the player has taken the unit; from
        // here on the player's hold keeps theUnit valid.
        theUnit->Dereference();
        theUnit->AddGoal(std::make_unique<KDUGLocation>(GE3DPoint{10.0f, 10.0f, 0.0f}, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0);
        theUnit->mWaypoints.push_back({GE3DPoint{5.0f, 5.0f, 0.0f}, 4.0f, 0.0f});
        // Each unit targets the one made before it. thePrevious starts at null for each player, so
        // a player's first unit has no target and no link crosses between players.
        if (thePrevious != nullptr) theUnit->AddPendingTarget(thePrevious);
        thePrevious = theUnit;
      }
    }
  }
  ~SaveWorld() {
    for (uint32_t p = 1; p <= kPlayers; ++p) {
      ReleasePlayer(static_cast<KDPlayer*>(gWorld.mPlayers[p]));
      gWorld.mPlayers[p] = nullptr;
    }
    KDReleaseUnitClass(kClassID);
  }
  std::vector<uint8_t> Save() const {
    FSMemoryFile theFile(1 << 20, true, 1 << 20);
    // The players are written one after the other with nothing in between, so Restore has to read
    // them in the same order and with the same two numbers, 2 and 25.
    for (uint32_t p = 1; p <= kPlayers; ++p) static_cast<KDPlayer*>(gWorld.mPlayers[p])->Persist(2, 25, theFile);
    return theFile.GetBytes();
  }
};

/// Fresh players read from the bytes (not in the world's slots).
std::vector<KDPlayer*> Restore(const std::vector<uint8_t>& inBytes) {
  FSMemoryFile theFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
  std::vector<KDPlayer*> thePlayers;
  for (uint32_t p = 1; p <= kPlayers; ++p) {
    // The caller owns the players returned and must pass each one to ReleasePlayer.
    auto* const thePlayer = new KDPlayer();
    thePlayer->Restore(2, 25, theFile);
    thePlayers.push_back(thePlayer);
  }
  return thePlayers;
}

void BM_SaveGameUnits(benchmark::State& ioState) {
  SaveWorld theWorld;
  size_t theBytes = 0;
  for (auto _ : ioState) {
    const std::vector<uint8_t> theSaved = theWorld.Save();
    theBytes = theSaved.size();
    benchmark::DoNotOptimize(theSaved.data());
  }
  // Bytes are shared over both players' units: 640,000 bytes over 3,200 units would give 200.
  ioState.counters["bytes_per_unit"] = static_cast<double>(theBytes) / (kUnitsPerPlayer * kPlayers);
  ioState.counters["units"] = kUnitsPerPlayer * kPlayers;
}
BENCHMARK(BM_SaveGameUnits)->Unit(benchmark::kMillisecond);

void BM_LoadGameUnits(benchmark::State& ioState) {
  SaveWorld theWorld;
  const std::vector<uint8_t> theSaved = theWorld.Save();
  for (auto _ : ioState) {
    std::vector<KDPlayer*> thePlayers = Restore(theSaved);
    // Releasing the loaded players is not timed, but it must happen in each iteration, or 3,200
    // more units would pile up each time.
    ioState.PauseTiming();
    for (KDPlayer* thePlayer : thePlayers) ReleasePlayer(thePlayer);
    ioState.ResumeTiming();
  }
  ioState.counters["bytes_per_unit"] = static_cast<double>(theSaved.size()) / (kUnitsPerPlayer * kPlayers);
}
BENCHMARK(BM_LoadGameUnits)->Unit(benchmark::kMillisecond);

void BM_RelinkGameUnits(benchmark::State& ioState) {
  SaveWorld theWorld;
  const std::vector<uint8_t> theSaved = theWorld.Save();
  std::vector<KDPlayer*> theOld;
  // The first players are kept aside because the loop below overwrites their slots.
  for (uint32_t p = 1; p <= kPlayers; ++p) theOld.push_back(static_cast<KDPlayer*>(gWorld.mPlayers[p]));
  for (auto _ : ioState) {
    ioState.PauseTiming();
    std::vector<KDPlayer*> thePlayers = Restore(theSaved);
    // Slot p takes element p - 1, as slots start at 1. Both players are loaded and in their slots
    // before the first RepairPointers call.
    for (uint32_t p = 1; p <= kPlayers; ++p) gWorld.mPlayers[p] = thePlayers[p - 1];
    ioState.ResumeTiming();
    for (KDPlayer* thePlayer : thePlayers) thePlayer->RepairPointers(2, 25);
    ioState.PauseTiming();
    for (KDPlayer* thePlayer : thePlayers) ReleasePlayer(thePlayer);
    ioState.ResumeTiming();
  }
  // Without this the slots would still point to players already released, and the SaveWorld
  // destructor would release them again.
  for (uint32_t p = 1; p <= kPlayers; ++p) gWorld.mPlayers[p] = theOld[p - 1];
}
BENCHMARK(BM_RelinkGameUnits)->Unit(benchmark::kMillisecond);

}  // namespace

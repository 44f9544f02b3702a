// 1,000 soldiers running the sample behaviour scripts are ordered across a
// 160 x 160 map at once, through their owner's unit state changes: one
// simulation tick (path manager, behaviour steps, movement, settling) is
// measured while they plan, walk and arrive; arrived soldiers are sent back.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "engine/ne/NEMessage.h"
#include "KDBenchWalker.h"

namespace {

constexpr int32_t kSide = 160;
constexpr int32_t kClassID = 12;
// Both ends lie inside the 160-tile side, one on each side of x 80, where SendBack splits east
// from west.
constexpr float kWest = 6.0f;
constexpr float kEast = 152.0f;

std::string ReadSampleScript(const char* inName) {
  // A file that can't be opened yields an empty string here, not an error.
  std::ifstream theStream(std::filesystem::path(ORVANE_SOURCE_DIR) / "data" / "Unit AI Scripts" / inName);
  return std::string((std::istreambuf_iterator<char>(theStream)), std::istreambuf_iterator<char>());
}

// The constructor builds the game state through globals such as gWorld, gPathManager and
// gUnitScripts, so two of these must not exist at once. Tick drives the simulation; SendBack
// checks where the soldiers stopped and calls Order for the next walk.
struct OrderWorld {
  explicit OrderWorld(int32_t inUnits) {
    KDComplexUnit::SetUpComplexUnitPool(250, 10);
    gSimulationSeam = KDSimulationSeam{};
    KDPhysicsModel::CreateModels();
    KDInstallUnitConditionTables();
    mMap = std::make_unique<KDMap>(kSide, kSide, 3, 0);
    for (int32_t x = 0; x < kSide; ++x) {
      for (int32_t y = 0; y < kSide; ++y) {
        if (RTSTile* theTile = mMap->GetTile(x, y)) theTile->SetTerrainType(3, x, y, *mMap);
      }
    }
    gWorld.mMap = mMap.get();
    gPathManager.Reset();
    // The terrain loop has to come first, since both analyses take the map as it stands now.
    gContinentManager.AnalyzeContinents(*mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mPlayerCount = 8;
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
    mPlayer = new KDPlayer(1);
    gWorld.mPlayers[1] = mPlayer;
    gWorld.mNumberOfPlayers = 2;
    gWorld.mGameSpeed = 1.0f;
    mClass = KDMakeBenchWalkerClass(kClassID, "soldier", mUpgrade);
    mClass->mExtent[4] = 10.0f;
    mPlayer->mUnitClassUpgrades[kClassID] = mUpgrade.get();
    KDUnitScriptEntry& theEntry = gUnitScripts["Soldier"];
    theEntry.mClasses.push_back(mClass);
    // Both scripts go into one action table, which is finished only after the second is parsed.
    // The class then keeps the table's address, so the entry must stay in place while soldiers use
    // it.
    KDParseUnitScriptText(ReadSampleScript("Common.tai"), theEntry.mActions);
    KDParseUnitScriptText(ReadSampleScript("Soldier.tai"), theEntry.mActions);
    KDFinishUnitActionTable(theEntry.mActions);
    mClass->mBehaviorScript = &theEntry.mActions;
    KDFinishUnitScripts();
    mPhysics = std::make_unique<KDPhysics>(nullptr, nullptr, false);
    gPhysicsThread = mPhysics.get();
    mPhysics->PublishClock();
    for (int32_t i = 0; i < inUnits; ++i) {
      // Columns of 152 soldiers stand half a tile apart in x. Soldier 999 is in column 999 / 152 =
      // 6, row 999 % 152 = 87, so it starts at x 9, y 91.
      const float theX = kWest + static_cast<float>(i / 152) * 0.5f;
      const float theY = 4.0f + static_cast<float>(i % 152);
      mUnits.push_back(mClass->CreateUnitAt(mPlayer, UMVector3{theX, theY, 0.0f}, 0.0f)->mComplexUnit);
    }
    Tick();  // the soldiers join the world
    for (KDComplexUnit* theUnit : mUnits) Order(theUnit, kEast);
  }
  // Soldiers leave their tiles while the map still exists, and gPhysicsThread and gWorld.mMap are
  // cleared before the objects behind them are freed.
  ~OrderWorld() {
    gPathManager.Reset();
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->ClearGoals(0);
      mClass->RemoveFromTile(theUnit);
      theUnit->Invalidate();
    }
    gContinentManager.ClearAll();
    gPhysicsThread = nullptr;
    mPhysics.reset();
    gWorld.mMap = nullptr;
    mMap.reset();
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    KDReleaseUnitScripts();
    KDPhysicsModel::DestroyModels();
  }
  void Order(KDComplexUnit* inUnit, float inX) {
    // The target keeps the soldier's own y, so each order asks for a walk along x.
    const GE3DPoint theTarget{inX, inUnit->GetPosition().y, 0.0f};
    mPlayer->AddUnitStateChange(KDPUnitStateChange{1, inUnit, kkdaidPrepareToMove, 0,
                                                   std::make_unique<KDUGLocation>(theTarget, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0),
                                                   0, 0});
  }
  void Tick() {
    // One message covers ten ticks. The constructor's tick leaves 9, so the tenth measured tick is
    // the first to queue another.
    if (mTicksLeft == 0) {
      mPhysics->QueueServerMessage(new NEMPhysicsTick(0, 10, 4, 0, 0));
      mTicksLeft = 10;
    }
    mPhysics->Tick();
    --mTicksLeft;
  }
  /// Soldiers that arrived and stand idle get the next order back.
  void SendBack() {
    for (KDComplexUnit* theUnit : mUnits) {
      // The queue test keeps a soldier that still holds a goal from getting a second one. A
      // soldier resting at x 9 goes east, one at x 151 west.
      if (theUnit->mActionID == kkdaidIdle && theUnit->mGoalQueues[0].GetCount() == 0) {
        Order(theUnit, theUnit->GetPosition().x < 80.0f ? kEast : kWest);
      }
    }
  }

  std::unique_ptr<KDMap> mMap;
  std::unique_ptr<KDPhysics> mPhysics;
  KDPlayer* mPlayer = nullptr;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
  int32_t mTicksLeft = 0;
};

void BM_MoveOrderTick(benchmark::State& ioState) {
  OrderWorld theWorld(static_cast<int32_t>(ioState.range(0)));
  for (auto _ : ioState) {
    theWorld.Tick();
    ioState.PauseTiming();
    theWorld.SendBack();
    ioState.ResumeTiming();
  }
  ioState.counters["units"] = static_cast<double>(ioState.range(0));
  // The inverted rate reads as time per soldier per tick: 600 ticks of 1,000 soldiers in 1.2
  // seconds give 2 microseconds.
  ioState.counters["per_unit"] =
      benchmark::Counter(static_cast<double>(ioState.iterations()) * static_cast<double>(ioState.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A fixed count makes each run cover the same stretch of the march, whose cost changes from tick
// to tick.
BENCHMARK(BM_MoveOrderTick)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

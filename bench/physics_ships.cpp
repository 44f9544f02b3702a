// Ships and shots on a 160 x 160 sea: one tick of 200 ships sailing across
// and back and 500 shells in flight; and one naval unload search from a ship
// off a coast 160 tiles long toward a point inland.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPMNaval.h"
#include "kadrel/physics/KDPMProjectile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUCTransport.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "KDBenchWalker.h"

namespace {

// Times naval movement, shell flight and the search for an unloading tile on a map made for each
// case. MakeSea shapes heights and terrain types, and the fixture adds the player, the classes
// and, with a coast, the continent and area analysis. Tick moves ships back and forth and restarts
// fallen shells, so its load stays steady over any number of rounds. The search benchmark moves
// nothing and repeats one query. Map, player and analysis are reached through globals, which the
// fixture's destructor clears.
constexpr int32_t kSide = 160;
constexpr int32_t kShipID = 1170;
constexpr int32_t kShellID = 1171;
constexpr int32_t kTransportID = 1172;
constexpr float kWest = 6.0f;
constexpr float kEast = 152.0f;

/// A sea over the whole map, or with inCoast land west of column 80.
std::unique_ptr<KDMap> MakeSea(bool inCoast) {
  auto theMap = std::make_unique<KDMap>(kSide, kSide, 3, 0);
  GETerrainMesh& theMesh = theMap->GetTerrainMesh();
  // The bound comes from the mesh and not from kSide, since the mesh counts vertices and the loop
  // below counts tiles.
  for (int32_t x = 0; x < theMesh.GetVerticesPerSide(); ++x) {
    for (int32_t y = 0; y < theMesh.GetVerticesPerSide(); ++y) theMesh.SetZ(x, y, inCoast && x < 80 ? 1.0f : -2.0f);
  }
  for (int32_t x = 0; x < kSide; ++x) {
    for (int32_t y = 0; y < kSide; ++y) {
      // GetTile can return null, and such a position is skipped.
      if (RTSTile* theTile = theMap->GetTile(x, y)) {
        // Uses the same x < 80 test as the heights, so raised ground gets the land type and the
        // sunken part gets water; the two must change together.
        theTile->SetTerrainType(inCoast && x < 80 ? 3 : kRTSTerrainWater, x, y, *theMap);
      }
    }
  }
  return theMap;
}

// With inCoast the map has land and the analysis is run; without it the world is plain sea for
// ships and shells.
struct SeaWorld {
  explicit SeaWorld(bool inCoast) {
    KDComplexUnit::SetUpComplexUnitPool(250, 10);
    gSimulationSeam = KDSimulationSeam{};
    mMap = MakeSea(inCoast);
    gWorld.mMap = mMap.get();
    mPlayer = new KDPlayer(1);
    gWorld.mPlayers[1] = mPlayer;
    gWorld.mNumberOfPlayers = 2;
    mShipClass = KDMakeBenchWalkerClass(kShipID, "ship", mShipUpgrade, 4);
    mShellClass = KDMakeBenchWalkerClass(kShellID, "shell", mShellUpgrade, 9);
    mTransportClass = KDMakeBenchWalkerClass(kTransportID, "transport", mTransportUpgrade, 18);
    // Ships and transports must be allowed on water, which is the whole map in one case and its
    // eastern half in the other.
    for (KDUnitClass* theClass : {mShipClass, mTransportClass}) theClass->mTerrainPassable[kRTSTerrainWater] = 1;
    mShellClass->mBaseAcceleration = 9.8f;
    mTransportClass->mRecordFloat948 = 6.0f;
    mPlayer->mUnitClassUpgrades[kShipID] = mShipUpgrade.get();
    mPlayer->mUnitClassUpgrades[kShellID] = mShellUpgrade.get();
    mPlayer->mUnitClassUpgrades[kTransportID] = mTransportUpgrade.get();
    // Continents are analysed before areas, and both after the map has its terrain types. The open
    // sea case does not search for a landing place and skips this.
    if (inCoast) {
      gContinentManager.AnalyzeContinents(*mMap);
      KDAIAreaStageInputs theInputs;
      theInputs.mPlayerCount = 8;
      gContinentManager.AnalyzeAreas(*mMap, theInputs);
    }
  }
  ~SeaWorld() {
    // The continent manager is global, so its results for this map are dropped before the map is
    // destroyed.
    gContinentManager.ClearAll();
    for (KDComplexUnit* theUnit : mAll) {
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mMap = nullptr;
    delete mPlayer;
    for (KDUnitClass* theClass : {mShipClass, mShellClass, mTransportClass}) theClass->Dereference();
  }
  // Records the unit in mAll for the destructor, which is why the transport of the search
  // benchmark needs no release of its own.
  KDComplexUnit* Make(KDUnitClass* inClass, float inX, float inY, float inZ) {
    mAll.push_back(KDMakeBenchMovingUnit(inClass, mPlayer, inX, inY, inZ));
    return mAll.back();
  }
  void AddShipsAndShells(int32_t inShips, int32_t inShells) {
    // Columns of 150: ship 160 starts at x = 6 + 3 = 9, y = 4 + 10 = 14 and sails along that row.
    for (int32_t i = 0; i < inShips; ++i) {
      const float theY = 4.0f + static_cast<float>(i % 150);
      KDComplexUnit* theShip = Make(mShipClass, kWest + static_cast<float>(i / 150) * 3.0f, theY, 0.0f);
      theShip->AddWaypoint(GE3DPoint{kEast, theY, 0.0f}, true);
      mShips.push_back(theShip);
    }
    // Rows of 25, 6 apart in x and 7 in y: shell 130 starts at x = 10 + 5 * 6 = 40, y = 10 + 5 * 7
    // = 45.
    for (int32_t i = 0; i < inShells; ++i) {
      KDComplexUnit* theShell = Make(mShellClass, 10.0f + static_cast<float>(i % 25) * 6.0f,
                                     10.0f + static_cast<float>(i / 25) * 7.0f, 1.0f);
      // Taken after the unit is placed, so the start is the position it really has.
      theShell->mProjectileStart = theShell->GetPosition();
      // The first angle grows by 0.3 per shell, which spreads the shots over many directions; the
      // second is the same for all of them.
      theShell->mOrientation = KDOrientation{static_cast<float>(i) * 0.3f, 0.7f, 0.0f};
      theShell->SetCurrentSpeed(4.0f);
      // Staggers the shells between 0 and 1499 so they do not come down together: shell 50 gets
      // 1850 % 1500 = 350.
      theShell->mFlightTime = (i * 37) % 1500;
      mShells.push_back(theShell);
    }
  }
  void Tick() {
    for (KDComplexUnit* theShip : mShips) {
      mNaval.UpdateMotion(theShip);
      // A reached waypoint is stepped past first, so the test below can see an empty list and send
      // the ship back at once.
      if (theShip->mArrivedAtWaypoint != 0) mShipClass->StepToNextWaypoint(theShip);
      if (theShip->mWaypoints.empty()) {
        const GE3DPoint thePosition = theShip->GetPosition();
        theShip->AddWaypoint(GE3DPoint{thePosition.x < 80.0f ? kEast : kWest, thePosition.y, 0.0f}, true);
      }
    }
    for (KDComplexUnit* theShell : mShells) {
      // A shell that came down is fired again from where it started.
      theShell->mFlightTime = theShell->GetPosition().z < -1.0f ? 0 : theShell->mFlightTime + 100;
      // The motion step comes after the time is set, so a restarted shell is moved with time 0 and
      // not with its old count.
      mProjectile.UpdateMotion(theShell);
    }
  }

  // One model object of each kind serves all its units; the unit to move is passed in with each
  // call.
  KDPMNaval mNaval;
  KDPMProjectile mProjectile;
  std::unique_ptr<KDMap> mMap;
  KDPlayer* mPlayer = nullptr;
  KDUnitClass* mShipClass = nullptr;
  KDUnitClass* mShellClass = nullptr;
  KDUnitClass* mTransportClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mShipUpgrade, mShellUpgrade, mTransportUpgrade;
  std::vector<KDComplexUnit*> mShips, mShells, mAll;
};

void BM_ShipsAndShellsTick(benchmark::State& ioState) {
  SeaWorld theWorld(false);
  theWorld.AddShipsAndShells(200, 500);
  // Untimed ticks bring ships up to speed and shells into flight before measuring.
  for (int i = 0; i < 20; ++i) theWorld.Tick();
  for (auto _ : ioState) theWorld.Tick();
  ioState.counters["units"] = 700.0;
}
BENCHMARK(BM_ShipsAndShellsTick)->Unit(benchmark::kMicrosecond);

void BM_NavalUnloadSearch(benchmark::State& ioState) {
  // The coast is required: it supplies the land to unload on and triggers the analysis.
  SeaWorld theWorld(true);
  // The ship lies in water 40 columns east of the shore at x = 80, and the target (40, 80) is 40
  // columns inland on the same row.
  KDComplexUnit* theTransport = theWorld.Make(theWorld.mTransportClass, 120.0f, 80.0f, 0.0f);
  // The unchecked cast relies on the fixture having made this class as a KDUCTransport; another
  // kind of class here would be undefined behaviour.
  auto& theClass = *static_cast<KDUCTransport*>(theWorld.mTransportClass);
  U2DPoint theA, theB, theC;
  for (auto _ : ioState) {
    theClass.FindUnloadTile(*theTransport, U2DPoint{40, 80}, theA, theB, theC);
    // Marks the result as used, so the compiler cannot drop the work that produces it.
    benchmark::DoNotOptimize(theC);
  }
}
BENCHMARK(BM_NavalUnloadSearch)->Unit(benchmark::kMicrosecond);

}  // namespace

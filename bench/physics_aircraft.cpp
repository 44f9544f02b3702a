// Aircraft on a 160 x 160 map with gentle hills: one tick of 300 airplanes
// circling at their cruise height and 300 helicopters crossing the map and
// back; and one update of an air traffic control with 100 aircraft queued
// at 10 airports.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/physics/KDPMAirplane.h"
#include "kadrel/physics/KDPMHelicopter.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "KDBenchWalker.h"

namespace {

// Runs two aircraft benchmarks on one fixture, which builds the map, player, classes and units and
// releases them again. The first steps the flight models over airplanes and helicopters through
// Tick. The second fills a traffic control with requests through FillControl and then times its
// Update alone, without moving an aircraft. Both go through the global world and simulation state,
// so two fixtures must not be alive at once.
constexpr int32_t kSide = 160;
constexpr int32_t kPlaneID = 1141;
constexpr int32_t kHelicopterID = 1142;
constexpr int32_t kAirportID = 1143;
constexpr float kWest = 6.0f;
constexpr float kEast = 152.0f;

// Owns the map, player, upgrades and traffic control, and holds the references to classes and
// units that its destructor gives back.
struct AirWorld {
  AirWorld(int32_t inPlanes, int32_t inHelicopters) {
    KDComplexUnit::SetUpComplexUnitPool(250, 10);
    // The simulation state is global; a fresh one keeps values from an earlier benchmark out of
    // this one.
    gSimulationSeam = KDSimulationSeam{};
    mMap = KDMakeBenchHillsMap(kSide);
    gWorld.mMap = mMap.get();
    mPlayer = new KDPlayer(1);
    gWorld.mPlayers[1] = mPlayer;
    gWorld.mNumberOfPlayers = 2;
    mPlaneClass = KDMakeBenchWalkerClass(kPlaneID, "plane", mPlaneUpgrade, 3);
    mPlaneClass->mCruiseAltitude = 4.0f;
    mPlaneClass->mWeight = 1;
    mPlaneClass->mContainerValues.mAirTrafficIndex = 1;
    mHelicopterClass = KDMakeBenchWalkerClass(kHelicopterID, "helicopter", mHelicopterUpgrade, 7);
    mHelicopterClass->mCruiseAltitude = 2.0f;
    mAirportClass = KDMakeBenchWalkerClass(kAirportID, "airport", mAirportUpgrade);
    mAirportClass->mContainerValues.mPassengerCapacity = 20;
    // The player stores raw pointers; the upgrades stay owned by the members and are destroyed
    // after the destructor's body has deleted the player.
    mPlayer->mUnitClassUpgrades[kPlaneID] = mPlaneUpgrade.get();
    mPlayer->mUnitClassUpgrades[kHelicopterID] = mHelicopterUpgrade.get();
    mPlayer->mUnitClassUpgrades[kAirportID] = mAirportUpgrade.get();
    // Rows of 20, 7 apart in x and 9 in y: plane 45 starts at x = 10 + 5 * 7 = 45, y = 10 + 2 * 9
    // = 28. The last of 300 is at (143, 136), still on the map.
    for (int32_t i = 0; i < inPlanes; ++i) {
      KDComplexUnit* theUnit = Make(mPlaneClass, 10.0f + static_cast<float>(i % 20) * 7.0f,
                                    10.0f + static_cast<float>(i / 20) * 9.0f, 4.0f);
      theUnit->mPhysicsOrder = i % 2;
      theUnit->mCruiseAltitude = 4.0f;
      theUnit->SetCurrentSpeed(1.0f);
      mPlanes.push_back(theUnit);
    }
    // Columns of 152, one unit apart: helicopter 200 starts at x = 6 + 1 = 7, y = 4 + 48 = 52. The
    // waypoint keeps that y, so the flight runs straight east.
    for (int32_t i = 0; i < inHelicopters; ++i) {
      const float theY = 4.0f + static_cast<float>(i % 152);
      KDComplexUnit* theUnit = Make(mHelicopterClass, kWest + static_cast<float>(i / 152), theY, 2.0f);
      theUnit->AddWaypoint(GE3DPoint{kEast, theY, 2.0f}, true);
      mHelicopters.push_back(theUnit);
    }
  }
  ~AirWorld() {
    // The control was given pointers to planes and airports, so it goes before they are released.
    mControl.reset();
    for (KDComplexUnit* theUnit : mAll) {
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mMap = nullptr;
    delete mPlayer;
    // The classes go last because units were made from them and the loop above still needs them.
    for (KDUnitClass* theClass : {mPlaneClass, mHelicopterClass, mAirportClass}) theClass->Dereference();
  }
  // Puts the unit in mAll, the list the destructor releases; mPlanes and mHelicopters only borrow
  // from it, so a unit made here must not be released elsewhere.
  KDComplexUnit* Make(KDUnitClass* inClass, float inX, float inY, float inZ) {
    mAll.push_back(KDMakeBenchMovingUnit(inClass, mPlayer, inX, inY, inZ));
    return mAll.back();
  }
  void Tick() {
    for (KDComplexUnit* theUnit : mPlanes) mAirplane.UpdateMotion(theUnit);
    for (KDComplexUnit* theUnit : mHelicopters) {
      mHelicopter.UpdateMotion(theUnit);
      // Stepping comes before the test for an empty list, so a helicopter that uses up its last
      // waypoint gets the way back in the same tick and does not idle for one.
      if (theUnit->mArrivedAtWaypoint != 0) mHelicopterClass->StepToNextWaypoint(theUnit);
      if (theUnit->mWaypoints.empty()) {
        const GE3DPoint thePosition = theUnit->GetPosition();
        // The middle of the map decides the direction: near x = 152 the next goal is 6, near x = 6
        // it is 152.
        theUnit->AddWaypoint(GE3DPoint{thePosition.x < 80.0f ? kEast : kWest, thePosition.y, 2.0f}, true);
      }
    }
  }
  /// 10 airports, each with 10 aircraft waiting to land and one to take off.
  void FillControl() {
    // Needs at least 100 planes in mPlanes, since the index below runs to 9 * 10 + 9 = 99 without
    // a check.
    mControl = std::make_unique<KDAirTrafficControl>(mPlayer);
    for (int32_t a = 0; a < 10; ++a) {
      KDComplexUnit* theAirport = Make(mAirportClass, 20.0f + 12.0f * static_cast<float>(a), 80.0f, 0.0f);
      theAirport->mFreePassengerCapacity = 20;
      mControl->AddAirport(theAirport);
      for (int32_t i = 0; i < 10; ++i) {
        KDComplexUnit* thePlane = mPlanes[static_cast<size_t>(a * 10 + i)];
        // One unit of weight per plane, the same as mWeight of the plane class, 100 in total.
        mControl->AddUsedWeight(1);
        // Airport 3 gets planes 30 to 39: plane 30 asks for takeoff, 31 to 39 for landing.
        mControl->RequestClearance(theAirport, thePlane, i == 0 ? KDAirTrafficControl::kTakeoff
                                                                : KDAirTrafficControl::kLanding);
      }
    }
  }

  KDPMAirplane mAirplane;
  KDPMHelicopter mHelicopter;
  std::unique_ptr<KDMap> mMap;
  KDPlayer* mPlayer = nullptr;
  KDUnitClass* mPlaneClass = nullptr;
  KDUnitClass* mHelicopterClass = nullptr;
  KDUnitClass* mAirportClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mPlaneUpgrade, mHelicopterUpgrade, mAirportUpgrade;
  std::vector<KDComplexUnit*> mPlanes, mHelicopters, mAll;
  std::unique_ptr<KDAirTrafficControl> mControl;
};

void BM_AircraftTick(benchmark::State& ioState) {
  AirWorld theWorld(300, 300);
  // Twenty untimed ticks get the aircraft under way, so the start from rest is not measured.
  for (int i = 0; i < 20; ++i) theWorld.Tick();
  for (auto _ : ioState) theWorld.Tick();
  ioState.counters["units"] = 600.0;
}
BENCHMARK(BM_AircraftTick)->Unit(benchmark::kMicrosecond);

void BM_AirTrafficControlUpdate(benchmark::State& ioState) {
  // Exactly the 100 planes that FillControl hands out, and no helicopters.
  AirWorld theWorld(100, 0);
  theWorld.FillControl();
  // The requests are made once, before the loop; later rounds update whatever state the earlier
  // ones left.
  for (auto _ : ioState) theWorld.mControl->Update();
  ioState.counters["aircraft"] = 100.0;
}
BENCHMARK(BM_AirTrafficControlUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

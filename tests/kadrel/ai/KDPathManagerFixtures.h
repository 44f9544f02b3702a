// The path manager's test fixture: a drawn map made the running map (and
// analysed when asked), walkers of one land class, a computer player
// stand-in, and the manager reset around every test. Drawings as in
// KDAIMapFixtures.h: '.' land, '~' water, '#' terrain type 9.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathManagerMachines.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

/// A computer player: it answers that it is one and lists the units it is
/// told to forget.
class KDTestComputerPlayer : public KDPlayer {
 public:
  explicit KDTestComputerPlayer(uint32_t inNumber) : KDPlayer(inNumber) {}
  bool IsComputerPlayer() const override { return true; }
  void ForgetUnit(KDComplexUnit* inUnit) override { mForgotten.push_back(inUnit); }
  std::vector<KDComplexUnit*> mForgotten;
};

/// A land corridor one tile wide along row inRow of a square map of
/// terrain type 9.
inline std::vector<std::string> KDTestCorridor(int32_t inSide, int32_t inRow) {
  std::vector<std::string> theRows(static_cast<size_t>(inSide), std::string(static_cast<size_t>(inSide), '#'));
  theRows[static_cast<size_t>(inRow)] = '#' + std::string(static_cast<size_t>(inSide - 2), '.') + '#';
  return theRows;
}

class KDPathManagerTest : public KDComplexUnitFixture {
 protected:
  static constexpr int32_t kWalkerClassId = 100;
  static constexpr uint32_t kComputerSlot = 3;

  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    mSavedPlayerCount = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = kComputerSlot + 1;
    gWorld.mGameSpeed = 1.0f;
    gSimulationSeam.mGameTime = 1000;
    gPathManager.Reset();
  }
  void TearDown() override {
    // Queued searches hold their units: they go before the units do.
    gPathManager.Reset();
    if (mComputer != nullptr) {
      for (KDComplexUnit* theUnit : mRegistered) mComputer->ScheduleUnitRemoval(theUnit, false);
      mComputer->RemoveScheduledUnits();
      gWorld.mPlayers[kComputerSlot] = nullptr;
      delete mComputer;
      mComputer = nullptr;
    }
    gContinentManager.ClearAll();
    gWorld.mMap = nullptr;
    gWorld.mNumberOfPlayers = mSavedPlayerCount;
    KDComplexUnitFixture::TearDown();
    mMap.reset();
  }

  /// The drawing becomes the running map; with inAnalyse the map analysis
  /// runs both its stages over it.
  void UseMap(const std::vector<std::string>& inRows, bool inAnalyse) {
    gContinentManager.ClearAll();
    mMap = KDMakeTestMap(inRows);
    gWorld.mMap = mMap.get();
    if (!inAnalyse) return;
    gContinentManager.AnalyzeContinents(*mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mPlayerCount = 8;  // keeps the continent grid
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
  }

  /// A land class: land terrain (terrain class 3) and the land path-area
  /// kind (capability 0).
  KDUnitClass* WalkerClass() {
    if (mWalkerClass == nullptr) {
      mWalkerClass = MakeClass(kWalkerClassId, 5);
      mWalkerClass->mTerrainPassable[0] = 1;
      mWalkerClass->mTerrainPassable[3] = 1;
    }
    return mWalkerClass;
  }
  KDComplexUnit* MakeWalker(int32_t inX, int32_t inY, KDPlayer* inOwner = nullptr) {
    KDComplexUnit* theUnit = MakeUnit(WalkerClass(), static_cast<float>(inX), static_cast<float>(inY), inOwner);
    theUnit->mUnitID = 0x01000000u + static_cast<uint32_t>(mUnits.size());
    return theUnit;
  }
  /// A walker of the computer player, registered with it so that the world
  /// finds it by id.
  KDComplexUnit* MakeComputerWalker(int32_t inX, int32_t inY) {
    KDUnitClass* theClass = WalkerClass();
    if (mComputer == nullptr) {
      mComputer = new KDTestComputerPlayer(kComputerSlot);
      gWorld.mPlayers[kComputerSlot] = mComputer;
      mComputer->mUnitClassUpgrades[kWalkerClassId] = mOwner->mUnitClassUpgrades[kWalkerClassId];
    }
    KDComplexUnit* theUnit = MakeUnit(theClass, static_cast<float>(inX), static_cast<float>(inY), mComputer);
    mComputer->AddUnit(theUnit, false);
    mRegistered.push_back(theUnit);
    return theUnit;
  }
  /// A tile path of the unit as an ordinary request makes it.
  void Request(KDComplexUnit* inUnit, const U2DPoint& inStart, const U2DPoint& inTarget, bool inImmediate = false,
               bool inFewWaypoints = false) {
    gPathManager.RequestPath(inUnit, inStart, inTarget, inImmediate, nullptr, nullptr, nullptr, nullptr, 0, false,
                             inFewWaypoints, false, 1.0f);
  }
  static KDAIPathfindingMachine& MachineOf(const KDPathManagerNode* inNode) {
    return *static_cast<KDAIPathfindingMachine*>(inNode->mTileMachine);
  }
  static U2DPoint TileOf(const GE3DPoint& inPoint) { return U2DPoint{KDRoundHalfUp(inPoint.x), KDRoundHalfUp(inPoint.y)}; }
  /// Points end first along row inRow from x = inFrom down to x = inTo.
  static KDPathPoints RowPoints(int32_t inFrom, int32_t inTo, int32_t inRow) {
    KDPathPoints thePoints;
    for (int32_t theX = inFrom; inFrom >= inTo ? theX >= inTo : theX <= inTo; theX += inFrom >= inTo ? -1 : 1) {
      thePoints.emplace_back(static_cast<float>(theX), static_cast<float>(inRow), 0.0f);
    }
    return thePoints;
  }

  std::unique_ptr<KDMap> mMap;
  KDUnitClass* mWalkerClass = nullptr;
  KDTestComputerPlayer* mComputer = nullptr;
  std::vector<KDComplexUnit*> mRegistered;
  uint32_t mSavedPlayerCount = 0;
};

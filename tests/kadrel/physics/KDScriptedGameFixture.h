// A game on a flat map whose units run the sample behaviour scripts: the
// simulation's ticks alone move them once they are ordered. The test feeds
// the turns and collects the world's checksum after every tick.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"
#include "tests/kadrel/physics/KDPhysicsFixture.h"
#include "tests/kadrel/physics/KDTestGameMap.h"

class KDScriptedGameFixture : public KDPhysicsFixture {
 protected:
  void SetUp() override {
    KDPhysicsFixture::SetUp();
    KDPhysicsModel::CreateModels();
    KDInstallUnitConditionTables();
  }
  void TearDown() override {
    EndGame();
    KDReleaseUnitScripts();
    gUnitConditionTables = KDUnitConditionTables{};
    KDPhysicsModel::DestroyModels();
    KDPhysicsFixture::TearDown();
  }
  static std::string ReadSampleScript(const char* inName) {
    std::ifstream theStream(std::filesystem::path(ORVANE_SOURCE_DIR) / "data" / "Unit AI Scripts" / inName);
    return std::string((std::istreambuf_iterator<char>(theStream)), std::istreambuf_iterator<char>());
  }
  /// A flat map of inSide tiles a side, '#' (rock) where inRock says so.
  template <typename RockTest>
  void StartGame(int32_t inSide, RockTest inRock) {
    StartDrawnGame(inSide, [&inRock](int32_t x, int32_t y) { return inRock(x, y) ? '#' : '.'; });
  }
  /// A flat map of inSide tiles a side, each tile's terrain drawn by the
  /// character inDrawing gives it (KDTestTerrainOf).
  template <typename Drawing>
  void StartDrawnGame(int32_t inSide, Drawing inDrawing) {
    gPathManager.Reset();
    gContinentManager.ClearAll();
    mMap = std::make_unique<KDMap>(inSide, inSide, 3, 0);
    for (int32_t y = 0; y < inSide - 1; ++y) {
      for (int32_t x = 0; x < inSide - 1; ++x) {
        mMap->GetTile(x, y)->SetTerrainType(KDTestTerrainOf(inDrawing(x, y)), x, y, *mMap);
      }
    }
    KDStartTestGameMap(*mMap);
  }
  void EndGame() {
    // The units the classes made are listed on their tiles and in the world.
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->mUnitClass->RemoveFromTile(theUnit);
      if (theUnit->mLink != nullptr && theUnit->mLink->mPrevious != nullptr) theUnit->UnlinkFromWorldList();
    }
    KDEndTestGameMap(mMap, mUnits);
  }
  /// Ends the game and starts the fixture afresh for a second run.
  void RestartFixture() {
    EndGame();
    KDReleaseUnitScripts();
    // The units go with the players, as at the end of a test.
    KDPhysicsFixture::TearDown();
    KDPhysicsFixture::SetUp();
    KDInstallUnitConditionTables();
    mTicksLeft = 0;
  }
  /// A walking class of the kind that runs the sample scripts named.
  KDUnitClass* MakeScriptedClass(int32_t inClassID, int32_t inKind, const char* inEntry,
                                 const std::vector<const char*>& inScripts) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    theClass->mTerrainPassable[0] = 1;
    theClass->mTerrainPassable[3] = 1;
    theClass->mExtent[4] = 10.0f;
    KDSetTestWalkerUpgrade(*mUpgrades.back());
    // The owner's record of the class passes on the terrain it may enter, as
    // an upgrade made from the finished class would.
    mUpgrades.back()->mFlagWord |= (1u << 0) | (1u << 3);
    KDUnitScriptEntry& theEntry = gUnitScripts[inEntry];
    theEntry.mClasses.push_back(theClass);
    for (const char* theScript : inScripts) {
      EXPECT_TRUE(KDParseUnitScriptText(ReadSampleScript(theScript), theEntry.mActions));
    }
    KDFinishUnitActionTable(theEntry.mActions);
    theClass->mBehaviorScript = &theEntry.mActions;
    KDFinishUnitScripts();
    return theClass;
  }
  KDComplexUnit* Make(KDUnitClass* inClass, const GE3DPoint& inAt, KDPlayer* inOwner) {
    KDUnit* theUnit = inClass->CreateUnitAt(inOwner, UMVector3{inAt.x, inAt.y, 0.0f}, 0.0f);
    EXPECT_NE(theUnit, nullptr);
    auto* theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    if (theComplex != nullptr) mUnits.push_back(theComplex);
    return theComplex;
  }
  /// Ticks until inDone, at most inMostTicks; false when it never came.
  template <typename Done>
  bool TickUntil(Done inDone, int32_t inMostTicks) {
    for (int32_t i = 0; i < inMostTicks; ++i) {
      if (inDone()) return true;
      Tick();
    }
    return inDone();
  }
  /// The messages arrive with the next turn, as a player's orders do.
  void SendOrders(std::vector<NEMessage*> inMessages) {
    while (mTicksLeft != 0) Tick();
    QueueTurn(10, 4, std::move(inMessages));
    mTicksLeft = 10;
    Tick();
  }
  /// One tick, its turn queued when the last one ran out; the checksum after it.
  void Tick() {
    if (mTicksLeft == 0) {
      QueueTurn(10, 4);
      mTicksLeft = 10;
    }
    mPhysics->Tick();
    --mTicksLeft;
    mChecksums.push_back(mPhysics->GenerateChecksum(false, 1));
  }

  std::unique_ptr<KDMap> mMap;
  int32_t mTicksLeft = 0;
  std::vector<uint32_t> mChecksums;
};

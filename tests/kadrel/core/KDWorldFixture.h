// A world fixture: players in slots of the global world, plain units with
// world links, and the world's option objects; everything is cleared after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kadrel/core/KDGameOptions.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnit.h"

/// A unit of the lower layer with a world link and no sight.
class KDWorldTestUnit : public RTSUnit {
 public:
  KDWorldTestUnit(uint32_t inID, int32_t inColumn) {
    Initialize(true);
    mUnitID = inID;
    mTileX = inColumn;
  }
  void AddVisibilityHere() override {}
  void RemoveVisibilityHere() override {}
};

class KDWorldFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gWorld.mGameOptions = &mOptions;
    gSimulationSeam = KDSimulationSeam{};
  }
  void TearDown() override {
    gWorld.ReleaseActiveUnits();
    for (RTSUnit* theUnit = gWorld.GetFirstUnit(); theUnit != nullptr;) {
      RTSUnit* theNext = theUnit->mLink->mNext;
      theUnit->UnlinkFromWorldList();
      theUnit = theNext;
    }
    gWorld.Clear();
    gWorld.mTeams.clear();
    gWorld.mGatherCounts.clear();
    gWorld.mRubbleAmounts.clear();
    gWorld.mStandardVictory = false;
    gWorld.mWondersRequired = 1;
    gWorld.mCinematic = false;
    gWorld.mGameOptions = nullptr;
    gSimulationSeam = KDSimulationSeam{};
    for (RTSUnit* theUnit : mUnits) {
      theUnit->mIsValid = false;
      theUnit->Dereference();
    }
  }
  /// Players 1..inCount-1 (human where asked) and nature, all hostile.
  void MakePlayers(uint32_t inCount, const std::vector<bool>& inHuman = {}) {
    for (uint32_t i = 0; i < inCount; ++i) {
      const bool theHuman = i < inHuman.size() && inHuman[i];
      KDPlayer* thePlayer = theHuman ? new KDHumanPlayer(UWideString("human"), i) : new KDPlayer(i);
      thePlayer->mCommID = static_cast<uint8_t>(10 + i);
      thePlayer->mKeyUnitCount = 1;
      gWorld.mPlayers[i] = thePlayer;
    }
    gWorld.mNumberOfPlayers = inCount;
  }
  static KDPlayer& P(uint32_t inIndex) { return *gWorld.GetKDPlayer(inIndex); }
  static void Ally(uint32_t inA, uint32_t inB) {
    P(inA).mStance[inB] = 0;
    P(inB).mStance[inA] = 0;
  }
  RTSUnit* MakeUnit(uint32_t inID, int32_t inColumn) {
    mUnits.push_back(new KDWorldTestUnit(inID, inColumn));
    return mUnits.back();
  }

  KDGameOptions mOptions;
  std::vector<RTSUnit*> mUnits;  ///< one reference each
};

// A fixture of the calamity tests: the target-search fixture's 32 x 32 map
// and two hostile players, the world's unit lookup, a clean calamity
// manager and contagion manager, and the test kinds' log.
#pragma once

#include <gtest/gtest.h>

#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/calamities/KDTestCalamityKinds.h"

class KDCalamityFixture : public KDTargetSearchFixture {
 protected:
  void SetUp() override {
    KDTargetSearchFixture::SetUp();
    mPlayers = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
    gTestCalamityLog = KDTestCalamityLog{};
    mUnitClass = MakeFighter(300, 2, 0, 4.0f);
  }
  void TearDown() override {
    KDCalamityManager::Instance().DeleteClasses();
    gWorld.GetContagionManager()->Clear();
    gCalamityImmunityAtTile = nullptr;
    gGameReady = false;
    gWorld.mNumberOfPlayers = mPlayers;
    KDTargetSearchFixture::TearDown();
  }
  /// A placed unit the world finds by its id.
  KDComplexUnit* MakeKnown(int32_t inX, int32_t inY, KDPlayer* inOwner = nullptr) {
    KDPlayer* const theOwner = inOwner != nullptr ? inOwner : mOwner;
    KDComplexUnit* const theUnit = MakePlaced(mUnitClass, inX, inY, theOwner);
    theOwner->AddUnit(theUnit, false);
    return theUnit;
  }
  KDCalamityManager& Manager() { return KDCalamityManager::Instance(); }

  KDUnitClass* mUnitClass = nullptr;
  uint32_t mPlayers = 0;
};

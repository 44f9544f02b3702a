// A fixture of the replacement and conversion tests: the unit map fixture
// with classes that have an idle action, so that their factories make
// units, the synchronized generator, and the made units kept for release.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/u/URandom.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDSimulationSeam.h"

class KDUnitReplacementFixture : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(24);
    for (int32_t theAction : {1008, 5000, 8000}) mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    mRandom.SetSeed(11);
  }
  void TearDown() override {
    gWorld.ReleaseQueuedUnits();
    mOwner->ClearPendingUnits();
    mEnemy->ClearPendingUnits();
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDUnitMapFixture::TearDown();
  }
  /// A class whose factory makes units: it has an idle action.
  KDUnitClass* MakeActing(int32_t inClassID, int32_t inKind, int32_t inHitPoints) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    theClass->mBehaviorScript = &mActions;
    theClass->mTerrainPassable.fill(1);
    mUpgrades.back()->mHitPoints = inHitPoints;
    return theClass;
  }
  /// Keeps a unit a replacement made, for the fixture to release.
  KDComplexUnit* Keep(KDComplexUnit* inUnit) {
    if (inUnit != nullptr) {
      inUnit->Reference();
      mUnits.push_back(inUnit);
    }
    return inUnit;
  }
  KDUnitActionTable mActions;
  URandom mRandom;
};

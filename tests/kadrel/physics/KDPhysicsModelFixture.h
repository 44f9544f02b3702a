// Movement-model tests: land units of one class with chosen movement limits,
// on no map or on a small flat or sloped map, with the tick of 0.1 game
// seconds that the simulation publishes by default.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/units/KDComplexUnitFixture.h"
#include "kadrel/world/KDWorld.h"

class KDPhysicsModelFixture : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    mClass = MakeClass(40, 5);
    SetLimits(1.0f, 1.0f, 2.0f, 2.0f);
  }
  void TearDown() override {
    KDComplexUnitFixture::TearDown();
    if (mMap != nullptr) {
      gWorld.mMap = mSavedMap;
      mMap.reset();
    }
  }
  /// Acceleration a, angular acceleration alpha, maximum angular velocity
  /// and top speed of the class's record; the braking factors are 1/a and
  /// 1/alpha.
  void SetLimits(float inAcceleration, float inAngularAcceleration, float inMaxAngularVelocity, float inSpeed) {
    KDUnitClassUpgrade& theUpgrade = *mUpgrades.back();
    theUpgrade.mAcceleration = inAcceleration;
    theUpgrade.mAngularAcceleration = inAngularAcceleration;
    theUpgrade.mMaxAngularVelocity = inMaxAngularVelocity;
    theUpgrade.mSpeed = inSpeed;
    theUpgrade.mInverseAcceleration = inAcceleration != 0.0f ? 1.0f / inAcceleration : 0.0f;
    theUpgrade.mInverseAngularAcceleration = inAngularAcceleration != 0.0f ? 1.0f / inAngularAcceleration : 0.0f;
  }
  /// A map of inSide x inSide tiles whose ground rises by inRisePerTile
  /// along +x (0: flat), every tile land.
  void MakeMap(int32_t inSide, float inRisePerTile = 0.0f) {
    mMap = std::make_unique<KDMap>(inSide, inSide, 3, 0);
    GETerrainMesh& theMesh = mMap->GetTerrainMesh();
    for (int32_t x = 0; x < theMesh.GetVerticesPerSide(); ++x) {
      for (int32_t y = 0; y < theMesh.GetVerticesPerSide(); ++y) {
        theMesh.SetZ(x, y, inRisePerTile * static_cast<float>(x));
      }
    }
    for (int32_t x = 0; x < mMap->GetTilesPerSide(); ++x) {
      for (int32_t y = 0; y < mMap->GetTilesPerSide(); ++y) {
        if (RTSTile* theTile = mMap->GetTile(x, y)) theTile->SetTerrainType(3, x, y, *mMap);
      }
    }
    mSavedMap = gWorld.mMap;
    gWorld.mMap = mMap.get();
  }
  KDComplexUnit* MakeLandUnit(float inX, float inY, KDPlayer* inOwner = nullptr) {
    KDComplexUnit* theUnit = MakeUnit(mClass, inX, inY, inOwner);
    theUnit->mPhysicsAction = kkdpaMove;
    return theUnit;
  }

  KDPhysicsModel mModel;  ///< the base's behaviour alone
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDMap> mMap;
  RTSMap* mSavedMap = nullptr;
};

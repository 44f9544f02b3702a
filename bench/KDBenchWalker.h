// What the movement benchmarks share: the walking class, a land class (or
// a class of the given kind) of the given id on terrain type 3 with a
// walker's upgrade (speed 2 tiles a second, quick to turn and to stop); and
// a square map of gentle hills on terrain type 3; a moving unit placed at a
// point.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

inline KDUnitClass* KDMakeBenchWalkerClass(int32_t inClassID, const std::string& inName,
                                           std::unique_ptr<KDUnitClassUpgrade>& outUpgrade, int32_t inKind = 5) {
  KDParsedTable theTable;
  std::string theError;
  KDParseTable("table = DBUnits\n[record]\nName = \"" + inName + "\"\nClassID = " + std::to_string(inClassID) +
                   "\nIsEnabled = 1\nKind = " + std::to_string(inKind) + "\nBaseHitPoints = 10\n",
               theTable, theError);
  KDUnitClass* theClass = KDMakeUnitClass(inKind, theTable.mRecords.at(0));
  theClass->mTerrainPassable[3] = 1;
  outUpgrade = std::make_unique<KDUnitClassUpgrade>(*theClass);
  outUpgrade->mHitPoints = 10;
  outUpgrade->mSpeed = 2.0f;
  outUpgrade->mAcceleration = 1.0f;
  outUpgrade->mInverseAcceleration = 1.0f;
  outUpgrade->mAngularAcceleration = 2.0f;
  outUpgrade->mInverseAngularAcceleration = 0.5f;
  outUpgrade->mMaxAngularVelocity = 2.0f;
  return theClass;
}

inline std::unique_ptr<KDMap> KDMakeBenchHillsMap(int32_t inSide) {
  auto theMap = std::make_unique<KDMap>(inSide, inSide, 3, 0);
  GETerrainMesh& theMesh = theMap->GetTerrainMesh();
  for (int32_t x = 0; x < theMesh.GetVerticesPerSide(); ++x) {
    for (int32_t y = 0; y < theMesh.GetVerticesPerSide(); ++y) {
      theMesh.SetZ(x, y, 0.6f * std::sin(static_cast<float>(x) * 0.15f) * std::cos(static_cast<float>(y) * 0.1f));
    }
  }
  for (int32_t x = 0; x < inSide; ++x) {
    for (int32_t y = 0; y < inSide; ++y) {
      if (RTSTile* theTile = theMap->GetTile(x, y)) theTile->SetTerrainType(3, x, y, *theMap);
    }
  }
  return theMap;
}

/// A unit of inClass for inPlayer at (inX, inY, inZ), with 10 hit points and
/// moving; the caller owns its reference.
inline KDComplexUnit* KDMakeBenchMovingUnit(KDUnitClass* inClass, KDPlayer* inPlayer, float inX, float inY, float inZ) {
  UMMatrix theTransformation;
  theTransformation(3, 0) = inX;
  theTransformation(3, 1) = inY;
  theTransformation(3, 2) = inZ;
  KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(inClass, theTransformation, inPlayer, false);
  theUnit->mHitPoints = 10;
  theUnit->mPhysicsAction = kkdpaMove;
  return theUnit;
}

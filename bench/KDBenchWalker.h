// The walking class the movement benchmarks share: a land class of the
// given id on terrain type 3, with a walker's upgrade (speed 2 tiles a
// second, quick to turn and to stop).
#pragma once

#include <memory>
#include <string>

#include "kadrel/database/KDTableText.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

inline KDUnitClass* KDMakeBenchWalkerClass(int32_t inClassID, const std::string& inName,
                                           std::unique_ptr<KDUnitClassUpgrade>& outUpgrade) {
  KDParsedTable theTable;
  std::string theError;
  KDParseTable("table = DBUnits\n[record]\nName = \"" + inName + "\"\nClassID = " + std::to_string(inClassID) +
                   "\nIsEnabled = 1\nKind = 5\nBaseHitPoints = 10\n",
               theTable, theError);
  KDUnitClass* theClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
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

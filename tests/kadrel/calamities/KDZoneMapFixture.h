// A fixture of the zone tests: a 48-tile map with the zone manager's region
// table, started as a game starts it, and one unit class; every unit lets
// go of its zones and the manager is reset afterwards.
#pragma once

#include "kadrel/calamities/KDZoneManager.h"
#include "tests/kadrel/units/KDUnitMapFixture.h"

class KDZoneMapFixture : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    gZoneManager.Reset();
    MakeMap(48);
    mClass = MakeClass(100, 5);
    gZoneManager.CreateRegionTable(48, KDZoneManager::kRegionCellSize);
    gZoneManager.Start();
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) theUnit->ReleaseAllZones();
    gZoneManager.Reset();
    KDUnitMapFixture::TearDown();
  }

  KDUnitClass* mClass = nullptr;
};

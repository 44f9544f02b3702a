// The record of a unit that left the map.
#include "kadrel/player/KDWUnitsOffMapInfo.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/units/KDRecordStream.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Keeps a counted reference to a unit together with its tile and a time. Persist writes an id in
// place of the pointer, Restore reads it into mRestoredID, and RepairPointers must then run to
// turn it back into a unit. The value here stands for no unit.
constexpr uint32_t kNoOffMapUnit = 0xFFFFFFFFu;
}

KDWUnitsOffMapInfo::KDWUnitsOffMapInfo(KDUnit* inUnit, int32_t inTime) : mTime(inTime) {
  SetUnit(inUnit);
  if (inUnit != nullptr) mTile = Tile{inUnit->mTileX, inUnit->mTileY};
}

KDWUnitsOffMapInfo::~KDWUnitsOffMapInfo() { SetUnit(nullptr); }

void KDWUnitsOffMapInfo::SetUnit(KDUnit* inUnit) {
  if (inUnit == mUnit) return;
  // Referenced before the old unit is let go, with mUnit already switched, so the Dereference
  // below does not run while mUnit still names the unit it drops.
  if (inUnit != nullptr) inUnit->Reference();
  KDUnit* const theOld = mUnit;
  mUnit = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

uint32_t KDWUnitsOffMapInfo::GetUnitID() const { return mUnit != nullptr ? mUnit->mUnitID : mRestoredID; }

ESResult KDWUnitsOffMapInfo::Persist(FSBasicFile& outFile) const {
  KDRecordWriter w(outFile);
  w(mUnit != nullptr ? mUnit->mUnitID : kNoOffMapUnit)(mTile.mX)(mTile.mY)(mTime)(mSpare);
  return w.Result();
}

ESResult KDWUnitsOffMapInfo::Restore(FSBasicFile& inFile) {
  KDRecordReader r(inFile);
  SetUnit(nullptr);
  r(mRestoredID)(mTile.mX)(mTile.mY)(mTime)(mSpare);
  return r.Result();
}

void KDWUnitsOffMapInfo::RepairPointers() {
  RTSUnit* const theFound = mRestoredID != kNoOffMapUnit ? gWorld.FindUnit(mRestoredID) : nullptr;
  SetUnit(static_cast<KDUnit*>(theFound));
  mRestoredID = kNoOffMapUnit;
}

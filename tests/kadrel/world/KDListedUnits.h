// The end of a hand-made unit world, shared by tests and benchmarks: the
// world's list holds the reference each unit was made with, including units
// that left their owners' tables (replaced, removed).
#pragma once

#include <vector>

#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

/// Every listed unit leaves its tile and the list, and the list's reference goes.
inline void KDTestReleaseListedUnits() {
  std::vector<RTSUnit*> theListed;
  for (RTSUnit* theUnit = gWorld.GetFirstUnit(); theUnit != nullptr;
       theUnit = theUnit->mLink != nullptr ? theUnit->mLink->mNext : nullptr) {
    theListed.push_back(theUnit);
  }
  for (RTSUnit* theUnit : theListed) {
    auto* theKDUnit = static_cast<KDUnit*>(theUnit);
    if (theKDUnit->mUnitClass != nullptr && theKDUnit->mTile != nullptr) theKDUnit->mUnitClass->RemoveFromTile(theKDUnit);
    if (theUnit->mLink != nullptr && theUnit->mLink->mPrevious != nullptr) theUnit->UnlinkFromWorldList();
    theUnit->Dereference();
  }
}

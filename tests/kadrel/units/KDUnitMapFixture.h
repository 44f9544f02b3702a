// A fixture of the shared unit functions' tests: the complex-unit fixture on
// a small flat map, with units put on the tile lists, the region table and
// the world's x-ordered list by hand (the unit classes list their units on
// tiles and cells once they do).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnitFixture.h"
#include "kadrel/world/KDWorld.h"

class KDUnitMapFixture : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    mSavedMap = gWorld.mMap;
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) {
      if (theUnit->mLink != nullptr && theUnit->mLink->mPrevious != nullptr) theUnit->UnlinkFromWorldList();
    }
    // The tiles give back the references of units still listed on them
    // while the unit pool is there to take them.
    gWorld.mMap = mSavedMap;
    mMap.reset();
    KDComplexUnitFixture::TearDown();
  }
  /// A flat map of inSide x inSide tiles with visibility for three slots.
  void MakeMap(int32_t inSide, uint32_t inSlots = 3) {
    mMap = std::make_unique<KDMap>(inSide, inSide, inSlots, 0);
    gWorld.mMap = mMap.get();
  }
  /// Lists the unit on every tile of its footprint, in every cell its
  /// footprint touches and in the world's x-ordered list; gives it an id.
  void Place(KDComplexUnit* inUnit) {
    const int32_t theSize = std::max(inUnit->mUnitClass->mFootprintSize, 1);
    std::set<RTSRegion<KDComplexUnit>*> theCells;
    for (int32_t x = inUnit->mTileX; x < inUnit->mTileX + theSize; ++x) {
      for (int32_t y = inUnit->mTileY; y < inUnit->mTileY + theSize; ++y) {
        if (RTSTile* theTile = mMap->GetTile(x, y)) theTile->AddUnit(inUnit);
        if (auto* theCell = mMap->GetComplexUnitTable()->GetRegionOfTile(x, y)) theCells.insert(theCell);
      }
    }
    for (auto* theCell : theCells) theCell->Add(inUnit);
    // Ids in order of placement; registering with the owner would also
    // add the unit's sight, which the visibility tests set themselves.
    if (inUnit->mUnitID == kRTSNoUnitID) inUnit->mUnitID = ++mLastUnitID;
    if (inUnit->mLink != nullptr && inUnit->mLink->mPrevious == nullptr) {
      inUnit->LinkToWorldList(gWorld.GetUnitListHead());
      gWorld.RelinkUnit(inUnit);
    }
  }
  KDComplexUnit* MakePlaced(KDUnitClass* inClass, int32_t inX, int32_t inY, KDPlayer* inOwner = nullptr) {
    KDComplexUnit* theUnit = MakeUnit(inClass, static_cast<float>(inX), static_cast<float>(inY), inOwner);
    // Standing on the ground, as the movement models keep units.
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    Place(theUnit);
    return theUnit;
  }
  /// Units the code under test made (queued for the world) become the
  /// fixture's to release; the world's queue and the owner's pending list
  /// are emptied.
  void AdoptQueuedUnits() {
    std::vector<KDComplexUnit*> theMade;
    gWorld.CollectQueuedComplexUnits(theMade);
    for (KDComplexUnit* theUnit : theMade) mUnits.push_back(theUnit);
    gWorld.ReleaseQueuedUnits();
    mOwner->ClearPendingUnits();
  }
  /// How many units the code under test made; the fixture takes them over
  /// (the code let its own reference go: the world holds them).
  size_t AdoptMade() {
    std::vector<KDComplexUnit*> theMade;
    gWorld.CollectQueuedComplexUnits(theMade);
    for (KDComplexUnit* theUnit : theMade) theUnit->Reference();
    AdoptQueuedUnits();
    return theMade.size();
  }
  /// Sets the player's sight counter on the tile (2: in sight).
  void SetSight(int32_t inX, int32_t inY, uint32_t inPlayer, uint32_t inCount, uint32_t inDetection = 0) {
    RTSTile* theTile = mMap->GetTile(inX, inY);
    ASSERT_NE(theTile, nullptr);
    uint32_t& theWord = theTile->GetVisibilityWords()[inPlayer / 2];
    const uint32_t theShift = (inPlayer & 1u) * 16u;
    theWord = (theWord & ~(0xFFFFu << theShift)) | (((inDetection << 12) | inCount) << theShift);
  }

  std::unique_ptr<KDMap> mMap;
  RTSMap* mSavedMap = nullptr;
  uint32_t mLastUnitID = 0x1000000u;
};

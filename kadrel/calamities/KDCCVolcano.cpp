// The volcano: its ground, building, push and eruption ring.
#include "kadrel/calamities/KDCCVolcano.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/um/UMFastMath.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDCalamityUnits.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

// Puts a building on the map at the target point for the length of the power and removes it at the
// end. Start measures the ground and keeps the height in the calamity, Update creates the building
// from it, and Finish takes it away. An empty mTargetUnit means that the building does not stand
// yet, and this steers both Update and Finish. RandomPointInRing works apart from that sequence
// and picks a map point between the two radii from synchronized random numbers.
void KDCCVolcano::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  CopyCommonFields(inRecord);
  // Read after CopyCommonFields so that this whole-number duration is the one that stays.
  mDuration = static_cast<float>(inRecord.GetInt32(kDuration));
  mSound = KDCalamityRecordSound(inRecord, 0);
  mBuildingClass = inRecord.GetInt32(kUnitClass);
  mOuterRadius = KDBoundedReach(static_cast<float>(inRecord.GetInt32(kKindIntegers, 4)));
  mInnerRadius = KDBoundedReach(static_cast<float>(inRecord.GetInt32(kKindIntegers, 3)));
}

void KDCCVolcano::PrepareCast(KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY) {
  KDClearFootprintForCast(mBuildingClass, inCaster, inTileX, inTileY);
}

// An unknown class counts as one tile. The upper limit of 64 also bounds the loops in LowestGround
// to 4096 points.
int32_t KDCCVolcano::FootprintOf() const {
  const KDUnitClass* const theClass = KDGetUnitClass(mBuildingClass);
  return theClass != nullptr ? std::clamp(theClass->mFootprintSize, 1, 64) : 1;
}

// An odd footprint is centred on the nearest tile, an even one on the tile rounded up. At 10.3 a
// size of 3 has centre 10 and first tile 9, covering 9 to 11; a size of 4 has centre 11 and first
// tile 9, covering 9 to 12.
U2DPoint KDCCVolcano::FootprintCentre(float inX, float inY, int32_t inFootprint, U2DPoint& outFirst) {
  const U2DPoint theCentre =
      inFootprint % 2 != 0
          ? U2DPoint{static_cast<int32_t>(std::floor(inX + 0.5f)), static_cast<int32_t>(std::floor(inY + 0.5f))}
          : U2DPoint{static_cast<int32_t>(std::ceil(inX)), static_cast<int32_t>(std::ceil(inY))};
  outFirst = U2DPoint{theCentre.mX - inFootprint / 2, theCentre.mY - inFootprint / 2};
  return theCentre;
}

float KDCCVolcano::LowestGround(float inX, float inY, int32_t inFootprint) {
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap == nullptr) return 0.0f;
  U2DPoint theFirst;
  FootprintCentre(inX, inY, inFootprint, theFirst);
  // This 0 is the answer only when the whole footprint lies off the map. theFound makes the first
  // height replace it, so heights of 12, 9 and 15 give 9 and not 0.
  float theLowest = 0.0f;
  bool theFound = false;
  for (int32_t x = theFirst.mX; x < theFirst.mX + inFootprint; ++x) {
    for (int32_t y = theFirst.mY; y < theFirst.mY + inFootprint; ++y) {
      // Heights belong to vertices, which number one more than the tiles along a side, so a
      // coordinate equal to the width or height is still read.
      if (x < 0 || y < 0 || x > theMap->GetWidth() || y > theMap->GetHeight()) continue;
      const float theHeight = theMap->GetVertexHeight(x, y);
      if (!theFound || theHeight < theLowest) theLowest = theHeight;
      theFound = true;
    }
  }
  return theLowest;
}

bool KDCCVolcano::Start(KDCalamity& ioCalamity) {
  // The opening and crater effects come from the building's descriptor
  // with the unit descriptors; the building rises on the lowest ground.
  ioCalamity.mHeight = LowestGround(ioCalamity.mTargetLocation.x, ioCalamity.mTargetLocation.y, FootprintOf());
  // Shares the start of the sound with a loaded game, which must not measure the ground again
  // under a building that may already stand.
  OnCalamityLoaded(ioCalamity);
  return true;
}

void KDCCVolcano::OnCalamityLoaded(KDCalamity& ioCalamity) { KDStartCalamitySound(ioCalamity, mSound); }

// On failure mTargetUnit stays empty, so Update tries again the next time it runs.
bool KDCCVolcano::CreateVolcanoUnit(KDCalamity& ioCalamity) const {
  const KDUnitClass* const theClass = KDGetUnitClass(mBuildingClass);
  if (theClass == nullptr) return false;
  // The building is created from the corner of its footprint: a size of 4 with its target at 20
  // starts at 18.
  const float theHalf = static_cast<float>(FootprintOf()) * 0.5f;
  const GE3DPoint thePoint{ioCalamity.mTargetLocation.x - theHalf, ioCalamity.mTargetLocation.y - theHalf,
                           ioCalamity.mHeight};
  KDUnit* const theUnit = KDCreateCalamityUnitAt(ioCalamity, mBuildingClass, thePoint, -1);
  if (theUnit == nullptr) return false;
  KDCompleteCalamityUnit(theUnit, false);
  // The push takes the target's own tile, not the shifted corner used to create the building.
  const U2DPoint theTile = KDCalamityTileOf(ioCalamity.mTargetLocation);
  KDPushUnitsOutOfFootprint(*theClass, theTile.mX, theTile.mY, false, true);
  // From here on Update creates no second building, and Finish knows which unit to remove.
  ioCalamity.SetTargetUnit(theUnit);
  // The maker's reference: the calamity and the world hold their own.
  theUnit->Dereference();
  return true;
}

// The end comes only once the time is past the duration: with 10000, a count of exactly 10000
// still runs and 10016 finishes.
int32_t KDCCVolcano::Update(KDCalamity& ioCalamity, float inElapsed) {
  ioCalamity.mElapsedTime += inElapsed;
  UpdateSound(ioCalamity, -1.0f, true);
  // The crater's effect time is 0 until the descriptors give it.
  if (ioCalamity.mTargetUnit == nullptr && ioCalamity.mElapsedTime > 0.0f) CreateVolcanoUnit(ioCalamity);
  return ioCalamity.mElapsedTime > mDuration ? kkdCalamityFinished : 0;
}

void KDCCVolcano::Finish(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  // A cast that ends before its building stands has only its sound to stop.
  if (ioCalamity.mTargetUnit != nullptr) {
    KDRemoveCalamityTargetUnit(ioCalamity);
    ioCalamity.RemoveVisualEffect(true);
  }
}

// An unknown building class refuses every tile, so such a power finds no valid target.
bool KDCCVolcano::IsValidTargetTile(KDComplexUnit* inCaster, KDUnit*, int32_t inTileX, int32_t inTileY) {
  const KDUnitClass* const theClass = KDGetUnitClass(mBuildingClass);
  return theClass != nullptr && KDFootprintTakesClass(*theClass, inTileX, inTileY, inCaster, false);
}

bool KDCCVolcano::RandomPointInRing(const GE3DPoint& inCentre, GE3DPoint& outPoint) const {
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap == nullptr || theMap->GetWidth() <= 0 || theMap->GetHeight() <= 0) return false;
  U2DPoint theTile{0, 0};
  for (int32_t i = 0; i < kMostRingDraws; ++i) {
    // Each try takes two numbers, the angle first and then the radius. Changing their count or
    // order shifts the shared random sequence for everything drawn afterwards.
    const float a = KDSynchronizedRandomFloat() * 6.2831855f - 3.1415927f;
    const float b = KDSynchronizedRandomFloat();
    // Blends the two radii: 10 and 30 with b at 0.25 give 15. The radius is spread evenly, so
    // points lie denser towards the inner edge.
    const float theRadius = (1.0f - b) * mInnerRadius + b * mOuterRadius;
    outPoint = GE3DPoint{inCentre.x + UMFastCosFullFunction(a) * theRadius,
                         inCentre.y + UMFastSinFullFunction(a) * theRadius, 0.0f};
    theTile = KDCalamityTileOf(outPoint);
    if (theMap->GetTile(theTile.mX, theTile.mY) != nullptr) {
      outPoint.z = KDCalamityGroundHeight(outPoint.x, outPoint.y);
      return true;
    }
  }
  // A ring beyond the map would be drawn for ever: every machine gives up
  // after the same draws and takes the map tile nearest the last point.
  const int32_t theLast = theMap->GetTilesPerSide() - 1;
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  // With a last tile of 127, a point at tile 140, -5 becomes 127, 0.
  const int32_t theX = std::clamp(theTile.mX, 0, std::max(theLast, 0));
  const int32_t theY = std::clamp(theTile.mY, 0, std::max(theLast, 0));
  std::vector<U2DPoint> theRing;
  // Searches ring by ring outwards and takes the first tile that exists. Within a ring the order
  // of theRing decides, so it must be the same on every machine.
  for (int32_t d = 0; d <= theLast; ++d) {
    KDGetTileRing(theX, theY, d, theRing);
    for (const U2DPoint& theCandidate : theRing) {
      if (theMap->GetTile(theCandidate.mX, theCandidate.mY) == nullptr) continue;
      outPoint = GE3DPoint{static_cast<float>(theCandidate.mX), static_cast<float>(theCandidate.mY), 0.0f};
      outPoint.z = KDCalamityGroundHeight(outPoint.x, outPoint.y);
      return true;
    }
  }
  // No tile was found, and outPoint still holds the last drawn point, so callers must test the
  // result before using it.
  return false;
}

void KDCCVolcano::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mSound});
}

// Must release exactly what AddMediaReference acquired, or the sound's use count drifts.
void KDCCVolcano::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mSound});
}

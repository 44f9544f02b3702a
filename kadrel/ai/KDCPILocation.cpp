// The computer player's map places: their areas and their record.
#include "kadrel/ai/KDCPILocation.h"

#include <cstdlib>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIArea.h"
#include "kadrel/ai/KDAIChokePoint.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIForest.h"
#include "kadrel/ai/KDAIHill.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDAIRectangleArea.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {
/// The id of a found area; the type falls to none without one.
void TakeArea(const KDAIArea* inArea, int32_t& ioID, int32_t& ioType) {
  if (inArea != nullptr) {
    // The type is left as the caller set it, so a found area keeps the kind that was searched for.
    ioID = inArea->GetSerial();
  } else {
    // The id keeps its former value; only the type tells that nothing was found.
    ioType = KDCPILocation::kNone;
  }
}
}  // namespace

void KDCPILocation::SetToUnitTile(const KDUnit* inUnit) {
  // Resetting first drops the earlier place, so a null unit leaves just the reset state.
  Reset();
  if (inUnit != nullptr) mPoint = {inUnit->mTileX, inUnit->mTileY};
}

void KDCPILocation::MovePointToArea() {
  if (mAreaID == 0) return;
  const KDAIArea* const theArea = gContinentManager.FindArea(mAreaID);
  URandom* const theRandom = gSimulationSeam.mSynchronizedRandom;
  // The point comes from the simulation's shared synchronized generator, so adding or dropping a
  // call can shift later draws. Without an area or a generator the point stays put.
  if (theArea != nullptr && theRandom != nullptr) mPoint = theArea->GetRandomPoint(*theRandom);
}

void KDCPILocation::SetPointToAreaTile() {
  // Cleared first, so that a failed move leaves tile 0, 0 instead of the old point.
  mPoint = {0, 0};
  MovePointToArea();
}

bool KDCPILocation::IsOnMap() const {
  return gWorld.mMap != nullptr && gWorld.mMap->GetTile(mPoint.mX, mPoint.mY) != nullptr;
}

bool KDCPILocation::EnsurePointOnMap() {
  // A point already on the map is kept and no random draw is made.
  if (IsOnMap()) return true;
  if (mAreaID == 0 || gContinentManager.FindArea(mAreaID) == nullptr) return false;
  MovePointToArea();
  // Checked again because the move may have left the old point in place.
  return IsOnMap();
}

KDAIPathSubSector* KDCPILocation::GetPathSubSector() const {
  return gContinentManager.GetPathSubSectorAtTile(mPoint.mX, mPoint.mY);
}

bool KDCPILocation::IsAdjacentTo(const KDCPILocation& inOther) const {
  // Diagonals and the same tile count: 4, 7 is adjacent to 5, 8 but not to 6, 7.
  return std::abs(mPoint.mX - inOther.mPoint.mX) <= 1 && std::abs(mPoint.mY - inOther.mPoint.mY) <= 1;
}

bool KDCPILocation::SharesPathSubSectorWith(const KDCPILocation& inOther) const {
  const KDAIPathSubSector* const theOwn = GetPathSubSector();
  const KDAIPathSubSector* const theOther = inOther.GetPathSubSector();
  // The null tests come first, or two places without a sub-sector would compare as equal.
  return theOwn != nullptr && theOther != nullptr && (theOwn == theOther || theOwn->IsNeighbour(theOther));
}

void KDCPILocation::RefreshArea() {
  // The unsigned casts catch negative coordinates in the same comparison: -1 becomes 4294967295,
  // beyond the grid.
  if (static_cast<uint32_t>(mPoint.mX) >= static_cast<uint32_t>(gContinentManager.GetGridWidth()) ||
      static_cast<uint32_t>(mPoint.mY) >= static_cast<uint32_t>(gContinentManager.GetGridHeight())) {
    mAreaType = kNone;
    return;
  }
  switch (mAreaType) {
    case kNone:
    case kContinent:
      // A place without a type is treated as a continent; TakeArea turns it back to none when no
      // continent lies there.
      mAreaType = kContinent;
      TakeArea(gContinentManager.GetContinentAtTile(mPoint.mX, mPoint.mY), mAreaID, mAreaType);
      break;
    case kChokePoint: TakeArea(gContinentManager.GetChokePointAtPoint(mPoint), mAreaID, mAreaType); break;
    case kForest: TakeArea(gContinentManager.GetForestAtPoint(mPoint), mAreaID, mAreaType); break;
    case kHill: TakeArea(gContinentManager.GetHillAtPoint(mPoint), mAreaID, mAreaType); break;
    case kRectangle: TakeArea(gContinentManager.GetRectangleAreaAtPoint(mPoint), mAreaID, mAreaType); break;
    case kTown:
      // A player index outside the table names no player. The players keep
      // no towns yet, so no town contains the point.
      mAreaType = kNone;
      mAreaID = 0;
      break;
    // Armies are not looked up by point, so id and type stay as they are.
    case kArmy: break;
    case kPathArea: {
      // A path area carries the id of the continent under its point, yet keeps its own type unless
      // no continent is found.
      int32_t theType = kPathArea;
      TakeArea(gContinentManager.GetContinentAtTile(mPoint.mX, mPoint.mY), mAreaID, theType);
      mAreaType = theType;
      break;
    }
    default: mAreaType = kNone; break;
  }
}

// Fields are read in the order Persist writes them; both must change together.
ESResult KDCPILocation::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  ESResult r = inFile.Read(mPoint.mX);
  if (r == keseOK) r = inFile.Read(mPoint.mY);
  if (r != keseOK) {
    // A half-read point is cleared. A later failure keeps the point and whatever fields were
    // already read.
    mPoint = {0, 0};
    return r;
  }
  r = inFile.Read(mAreaID);
  if (r == keseOK) r = inFile.Read(mAreaType);
  if (r == keseOK) r = inFile.Read(mPlayerIndex);
  return r;
}

// The first failed write stops the rest, and its result is returned.
ESResult KDCPILocation::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  ESResult r = outFile.Write(mPoint.mX);
  if (r == keseOK) r = outFile.Write(mPoint.mY);
  if (r == keseOK) r = outFile.Write(mAreaID);
  if (r == keseOK) r = outFile.Write(mAreaType);
  if (r == keseOK) r = outFile.Write(mPlayerIndex);
  return r;
}

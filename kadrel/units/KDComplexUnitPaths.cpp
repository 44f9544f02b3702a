// The complex unit's side of path delivery: fitting a delivered path's end
// and the next waypoint to the goal's exact point, and the path manager's
// part of the unit's saved record.
#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"

namespace {

/// Goal kinds that lead to a point of their own.
bool HasTargetPoint(uint8_t inGoalType) {
  switch (inGoalType) {
    case kkdugtLocation:
    case kkdugtAttackUnit:
    case kkdugtBuildRepair:
    case kkdugtGather:
    case kkdugtLoadTransport:
    case kkdugtCastCalamity:
    case kkdugtLoadGarrison:
      return true;
    default:
      return false;
  }
}

/// Class kind whose points keep the height they were given.
constexpr int32_t kKeepsPathHeightKind = 27;

}  // namespace

// Replaces the end point with the goal's exact target only when both round to the same x and y;
// otherwise the point is left as delivered.
void KDComplexUnit::MatchPathEndToGoal(GE3DPoint& ioEndPoint) const {
  if (mCurrentGoal == nullptr || !HasTargetPoint(mCurrentGoal->mGoalType)) return;
  GE3DPoint theTarget;
  mCurrentGoal->GetTargetPoint(theTarget);
  // An end at x 11.6 and a target at x 12.4 both round to 12 and match, while a target at 12.6
  // rounds to 13 and leaves the end alone.
  if (KDRoundHalfUp(ioEndPoint.x) != KDRoundHalfUp(theTarget.x) || KDRoundHalfUp(ioEndPoint.y) != KDRoundHalfUp(theTarget.y)) {
    return;
  }
  // For this class kind a target height of zero counts as not given, so the path's own height
  // survives the copy below.
  if (mUnitClass != nullptr && mUnitClass->mKind == kKeepsPathHeightKind && theTarget.z == 0.0f) theTarget.z = ioEndPoint.z;
  ioEndPoint = theTarget;
}

void KDComplexUnit::MatchNextWaypointToGoal() {
  if (!mWaypoints.empty()) MatchPathEndToGoal(mWaypoints.front().mPoint);
}

// Writes a flag byte, then x and y, stopping at the first failed write. The coordinates follow
// even when the flag is 1, so the record keeps one layout; LoadQueuedPathTarget must read the same
// order.
ESResult KDComplexUnit::SaveQueuedPathTarget(FSBasicFile& outFile) const {
  U2DPoint theTarget;
  const bool theNotQueued = gPathManager.GetQueuedPathTarget(this, theTarget);
  ESResult theResult = outFile.Write(static_cast<uint8_t>(theNotQueued ? 1 : 0));
  if (theResult == keseOK) theResult = outFile.Write(theTarget.mX);
  if (theResult == keseOK) theResult = outFile.Write(theTarget.mY);
  return theResult;
}

ESResult KDComplexUnit::LoadQueuedPathTarget(FSBasicFile& inFile) {
  uint8_t theNotQueued = 1;
  U2DPoint theTarget;
  ESResult theResult = inFile.Read(theNotQueued);
  if (theResult == keseOK) theResult = inFile.Read(theTarget.mX);
  if (theResult == keseOK) theResult = inFile.Read(theTarget.mY);
  // Only a flag of 0 with all three reads successful queues the unit again, so a truncated record
  // never requests a path to a half-read target.
  if (theResult == keseOK && theNotQueued == 0) gPathManager.AddUnitToRepath(mUnitID, theTarget);
  return theResult;
}

// Returns the first non-zero area id among the unit's tiles, in list order, or 0 when none has
// one.
uint16_t KDComplexUnit::GetPathAreaId() const {
  std::vector<U2DPoint> theTiles;
  KDGetUnitTiles(*this, theTiles, true, false);
  for (const U2DPoint& theTile : theTiles) {
    if (const uint16_t theId = gContinentManager.GetPathAreaIdAtPoint(theTile, 1); theId != 0) return theId;
  }
  return 0;
}

// Same search as GetPathAreaId, but over the continent manager's region ids.
uint16_t KDComplexUnit::GetContinentId() const {
  std::vector<U2DPoint> theTiles;
  KDGetUnitTiles(*this, theTiles, true, false);
  for (const U2DPoint& theTile : theTiles) {
    if (const uint16_t theId = gContinentManager.GetRegionId(theTile); theId != 0) return theId;
  }
  return 0;
}

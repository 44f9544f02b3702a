// The unit class's path refinement: a computer player's land unit keeps its
// new route off the sides of blocked tiles and pulls its waypoints towards
// the straight line, so that it neither scrapes along walls nor zigzags from
// tile centre to tile centre. Simulation thread, world lock; the walks run in
// waypoint order.
#include <algorithm>
#include <deque>
#include <vector>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"

namespace kdrefine {

constexpr float kSideOffset = 0.25f;
constexpr float kLargeUnitSideOffset = 0.125f;
constexpr float kLargeUnitSpacing = 1.0f;
constexpr float kGameSpeedForEveryPath = 15.0f;
constexpr float kMaxPull = 0.45f;

/// One waypoint under refinement.
struct Entry {
  U2DPoint mTile;
  GE2DPoint mPoint;
  bool mOk = true;
};

U2DPoint TileOf(const GE2DPoint& inPoint) { return {KDRoundHalfUp(inPoint.x), KDRoundHalfUp(inPoint.y)}; }

bool IsBlocked(const KDComplexUnit& inUnit, int32_t inX, int32_t inY) {
  return !KDCanUnitStandOnTile(U2DPoint{inX, inY}, &inUnit);
}

/// The waypoint moves onto the closest point when that lies on its tile;
/// otherwise towards it by at most kMaxPull on each axis.
void PullTowards(Entry& ioEntry, const GE2DPoint& inClosest) {
  if (TileOf(inClosest) == ioEntry.mTile) {
    ioEntry.mPoint = inClosest;
    return;
  }
  ioEntry.mPoint.x += std::clamp(inClosest.x - ioEntry.mPoint.x, -kMaxPull, kMaxPull);
  ioEntry.mPoint.y += std::clamp(inClosest.y - ioEntry.mPoint.y, -kMaxPull, kMaxPull);
}

/// Steps along one axis keep off a blocked tile beside them; a diagonal
/// step past a blocked corner leaves the waypoint where it is.
void KeepOffBlockedSides(const KDComplexUnit& inUnit, float inOffset, std::vector<Entry>& ioEntries) {
  U2DPoint thePrevious{inUnit.mTileX, inUnit.mTileY};
  for (Entry& theEntry : ioEntries) {
    const U2DPoint t = theEntry.mTile;
    const bool theSameX = t.mX == thePrevious.mX;
    const bool theSameY = t.mY == thePrevious.mY;
    if (theSameX && !theSameY) {
      if (IsBlocked(inUnit, t.mX + 1, t.mY)) {
        theEntry.mOk = false;
        theEntry.mPoint.x -= inOffset;
      }
      if (IsBlocked(inUnit, t.mX - 1, t.mY)) {
        theEntry.mOk = false;
        theEntry.mPoint.x += inOffset;
      }
    } else if (theSameY && !theSameX) {
      if (IsBlocked(inUnit, t.mX, t.mY + 1)) {
        theEntry.mOk = false;
        theEntry.mPoint.y -= inOffset;
      }
      if (IsBlocked(inUnit, t.mX, t.mY - 1)) {
        theEntry.mOk = false;
        theEntry.mPoint.y += inOffset;
      }
    } else if (!theSameX && !theSameY) {
      if (IsBlocked(inUnit, t.mX, thePrevious.mY) || IsBlocked(inUnit, thePrevious.mX, t.mY)) theEntry.mOk = false;
    }
    thePrevious = t;
  }
}

}  // namespace kdrefine

void KDUnitClass::RefinePath(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mWaypoints.size() < 2) return;
  const KDPlayer* theOwner = theUnit->GetOwner();
  if (theOwner == nullptr || !theOwner->IsComputerPlayer() || theOwner->GetNumber() == 0) return;
  if ((mMovementDomain & kkdmdWater) != 0 && (mMovementDomain & kkdmdLand) == 0) return;
  const bool theOrdered = theUnit->mCurrentGoal != nullptr && theUnit->mCurrentGoal->mPlayerInitiated != 0;
  if (gWorld.mGameSpeed < kdrefine::kGameSpeedForEveryPath && !theOrdered) return;

  const float theOffset =
      GetScaledRate(false) >= kdrefine::kLargeUnitSpacing ? kdrefine::kLargeUnitSideOffset : kdrefine::kSideOffset;
  std::vector<kdrefine::Entry> theEntries;
  theEntries.reserve(theUnit->mWaypoints.size());
  for (const KDWaypoint& theWaypoint : theUnit->mWaypoints) {
    const GE2DPoint thePoint{theWaypoint.mPoint.x, theWaypoint.mPoint.y};
    theEntries.push_back({kdrefine::TileOf(thePoint), thePoint, true});
  }
  kdrefine::KeepOffBlockedSides(*theUnit, theOffset, theEntries);

  const GE3DPoint thePosition = theUnit->GetPosition();
  const GE2DPoint theStart{thePosition.x, thePosition.y};
  // Towards the line from the unit to the next waypoint...
  for (size_t i = 0; i + 1 < theEntries.size(); ++i) {
    if (!theEntries[i].mOk) continue;
    kdrefine::PullTowards(theEntries[i],
                          KDClosestPointOnSegment(theEntries[i].mPoint, theStart, theEntries[i + 1].mPoint));
  }
  // ...then towards the line from the waypoint before (as refined) to the next.
  GE2DPoint theBefore = theStart;
  for (size_t i = 0; i + 1 < theEntries.size(); ++i) {
    if (theEntries[i].mOk) {
      kdrefine::PullTowards(theEntries[i],
                            KDClosestPointOnSegment(theEntries[i].mPoint, theBefore, theEntries[i + 1].mPoint));
    }
    theBefore = theEntries[i].mPoint;
  }
  // The refined points replace the waypoints, their path lengths taken anew.
  std::deque<KDWaypoint> theOld;
  theOld.swap(theUnit->mWaypoints);
  for (size_t i = 0; i < theEntries.size(); ++i) {
    theUnit->AddWaypoint(GE3DPoint{theEntries[i].mPoint.x, theEntries[i].mPoint.y, theOld[i].mPoint.z}, true);
  }
}

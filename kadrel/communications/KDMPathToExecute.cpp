// The move order: the sender's selection split into one active group per
// unit category, each sent to the point in its formation.
#include <cmath>

#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Turns a move order into location goals for the sender's selection. The target is first snapped
// onto the map and off impassable buildings, judged by the selection's first unit alone, then set
// on the ground. After deployed members have been dealt with, an order frame carries a filter and
// a goal maker to KDRunOrderFrame. The groups therefore share one target point, while each call of
// the goal maker builds its own goal.
int32_t NearestTileIndex(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

/// The point moves onto the map, then off a building the leader cannot
/// pass, to the building's tile nearest to the leader.
void SnapTarget(const KDComplexUnit& inLeader, float& ioX, float& ioY) {
  const RTSMap* theMap = gWorld.mMap;
  if (theMap == nullptr) return;
  int32_t theColumn = NearestTileIndex(ioX), theRow = NearestTileIndex(ioY);
  // The rounded indexes serve only the lookup: a point on the map with no blocking building, such
  // as 12.3, keeps its fraction.
  RTSTile* theTile = theMap->GetTile(theColumn, theRow);
  if (theTile == nullptr) {
    // The column and row are also outputs here; they return the tile that was found, and the
    // target takes its whole coordinates.
    theTile = theMap->GetClosestTile(
        GE3DPoint(static_cast<float>(theColumn), static_cast<float>(theRow), 0.0f), theColumn, theRow);
    if (theTile == nullptr) return;
    ioX = static_cast<float>(theColumn);
    ioY = static_cast<float>(theRow);
  }
  for (RTSTUnitList* theNode = theTile != nullptr ? theTile->GetUnitList() : nullptr; theNode != nullptr;
       theNode = theNode->mNext) {
    auto* theUnit = static_cast<KDUnit*>(theNode->mUnit);
    // Units without a class or with a footprint of one tile or less never move the target.
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mFootprintSize <= 1) continue;
    if (theUnit->mComplexUnit != nullptr && theUnit->mComplexUnit->IsPassableFor(false, &inLeader)) continue;
    int32_t theX = 0, theY = 0;
    inLeader.GetNearestFootprintTile(*theUnit, theX, theY);
    // The first blocking building with a valid nearest tile ends the search; if that tile is off
    // the map, the next unit in the list is tried.
    if (theMap->GetTile(theX, theY) != nullptr) {
      ioX = static_cast<float>(theX);
      ioY = static_cast<float>(theY);
      return;
    }
  }
}
}  // namespace

void KDMPathTo::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || theSender->mSelection == nullptr) return;
  KDSelectedGroup& theSelection = *theSender->mSelection;
  const KDComplexUnit* theLeader = KDGroupGetFirstUnit(&theSelection);
  if (theLeader == nullptr) return;
  // Changes the message's own mX and mY, so it must come before the target is built from them.
  SnapTarget(*theLeader, mX, mY);
  GE3DPoint theTarget = gWorld.GetGroundPoint(GE3DPoint(mX, mY, 0.0f));
  // Ground below height zero gives a target at zero, so -2.5 becomes 0.
  if (theTarget.z < 0.0f) theTarget.z = 0.0f;
  KDPackDeployedMembers(*theSender, theSelection);
  KDOrderFrame theFrame;
  theFrame.mSorter = 0;
  theFrame.mMode = kkdugtLocation;
  theFrame.mOrderCode = kkdgoaPrepareToMove;
  theFrame.mQueue = mQueue;
  theFrame.mFilter = [this](KDActiveGroup& ioGroup) {
    ioGroup.RemoveInvalidMembers(mKeepMobileBuildings);
    ioGroup.ClearMembersPendingTargets();
  };
  // The target is captured by value, but the flags are read through this, so the message must
  // outlive the frame's use of the callback.
  theFrame.mMakeGoal = [this, theTarget](KDActiveGroup&) {
    auto theGoal = std::make_unique<KDUGLocation>(theTarget, uint8_t{1}, static_cast<uint8_t>(mForcedMove ? 1 : 0),
                                                  static_cast<uint8_t>(mShouldFace ? 1 : 0), mYaw, uint8_t{0},
                                                  uint8_t{0}, static_cast<uint8_t>(mPatrol ? 1 : 0), uint8_t{0},
                                                  uint8_t{0});
    theGoal->mUseGroupMovement = mGroupMovement ? 1 : 0;
    return std::unique_ptr<KDUnitGoal>(std::move(theGoal));
  };
  KDRunOrderFrame(*theSender, theFrame);
}

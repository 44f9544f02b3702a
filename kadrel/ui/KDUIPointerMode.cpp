// The wall, gate, patrol, guard and unit-improvement pointer modes.
#include "kadrel/ui/KDUIPointerMode.h"

#include <cmath>

#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The tile under the cursor, or false.
bool ModeTileUnder(const GE2DPoint& inPoint, U2DPoint& outTile) {
  KDTile* theTile = nullptr;
  int32_t theColumn = 0, theRow = 0;
  const bool theHit = KDPickUnitOrTileAtScreenPoint(inPoint, theTile, theColumn, theRow, true);
  // Written on a miss as well, with whatever the picker left in the zeroed column and row. A hit
  // that yields no tile is also reported as a miss.
  outTile = {theColumn, theRow};
  return theHit && theTile != nullptr;
}

bool ModeInGameView(const GE2DPoint& inPoint) {
  return KDGetGameViewRectangle().Contains(static_cast<int32_t>(std::floor(inPoint.x)), static_cast<int32_t>(std::floor(inPoint.y)));
}

bool ModeSameTile(const GE2DPoint& inPoint, const U2DPoint& inTile) {
  // Whole coordinates are tile centres here, so 4.6 belongs to tile 5 and 4.4 to tile 4.
  return static_cast<int32_t>(std::floor(inPoint.x + 0.5f)) == inTile.mX &&
         static_cast<int32_t>(std::floor(inPoint.y + 0.5f)) == inTile.mY;
}

}  // namespace

void KDInstallGameGhostPicker() {
  gGhostPicker = [](const GE2DPoint& inPoint) {
    KDGhostPick thePick;
    thePick.mInGameView = ModeInGameView(inPoint);
    KDTile* theTile = nullptr;
    // With the cursor outside the game view no ground is looked up, and the pick keeps its default
    // ground values.
    if (thePick.mInGameView) {
      thePick.mGroundHit = KDPickUnitOrGroundAtScreenPoint(inPoint, theTile, thePick.mPoint, true);
    }
    return thePick;
  };
}

void KDUIPointerMode::Cancel() { mForm.SetPointerMode(kkduiPointerModeNormal); }

void KDUIBuildWall::Begin(uint32_t inPlayerIndex) {
  mActive = true;
  // No point is set yet: -99 lies off the map, so the same-tile test in Update does not take these
  // for a tile under the cursor.
  mFirst = mSecond = {-99.0f, -99.0f};
  mState = 0;
  mPlayerIndex = inPlayerIndex;
  // Paired with the release in End, which uses the stored player index and mWallObjectID again.
  // The object ID must be set before Begin and stay unchanged until End.
  if (KDPlayer* thePlayer = gWorld.GetKDPlayer(inPlayerIndex)) thePlayer->PreloadUnitClass(mWallObjectID);
}

void KDUIBuildWall::End() {
  mActive = false;
  mForm.mPlacing = false;
  if (KDPlayer* thePlayer = gWorld.GetKDPlayer(mPlayerIndex)) thePlayer->ReleaseUnitClass(mWallObjectID);
}

void KDUIBuildWall::Update(const KDPointerInput& inInput) {
  U2DPoint theTile;
  ModeTileUnder(inInput.mPoint, theTile);
  const GE2DPoint theAt{static_cast<float>(theTile.mX), static_cast<float>(theTile.mY)};
  // Nothing happens while the button is down, so a click is acted on only in an update that no
  // longer reports it held.
  if (inInput.mLeftHeld) return;
  // A left click outside the game view orders nothing and does not return either: the right-button
  // and selection tests below still run.
  if (inInput.mLeftClicked && ModeInGameView(inInput.mPoint)) {
    if (mState == 0) {
      mState = 1;
      // Both ends are the clicked tile, so the first order is a wall of one tile.
      mFirst = mSecond = theAt;
      Commit();
    } else {
      mSecond = theAt;
      Commit();
      // The end becomes the start of the next segment: clicks on A, B and C order A to A, A to B
      // and B to C.
      mFirst = mSecond;
    }
    return;
  }
  if (inInput.mRightHeld) return;
  if (inInput.mRightClicked) {
    Cancel();
    return;
  }
  // Over either end of the last segment the update stops here, leaving mPlacing and the selection
  // unchecked until the cursor moves to another tile.
  if (ModeSameTile(mFirst, theTile) || ModeSameTile(mSecond, theTile)) return;
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr || theSelection->GetMemberCount() == 0) {
    Cancel();
    return;
  }
  // The wall's preview ghosts come with the placement ghosts.
  mForm.mPlacing = true;
}

void KDUIBuildWall::Commit() { mForm.BuildWallAt(mFirst, mSecond); }

void KDUIBuildGate::Begin(uint32_t inPlayerIndex) {
  mActive = true;
  // Marks the pieces that Update later finds through KDFindWallAtTile. RemovePreview resets them
  // with the same player and wall class, so neither may change before End.
  KDMarkGateSites(inPlayerIndex, mWallClassID);
  // Lies off the map, so the comparison in Update does not skip the first tile pointed at.
  mLastTile = {-99, -99};
  mSegmentValue = 2;
  mPlayerIndex = inPlayerIndex;
  if (KDPlayer* thePlayer = gWorld.GetKDPlayer(inPlayerIndex)) thePlayer->PreloadUnitClass(mGateClassID);
  KDInstallGameGhostPicker();
  KDCreateGateGhosts(0.0f, mGateClassID, gWorld.GetKDPlayer(inPlayerIndex));
}

void KDUIBuildGate::RemovePreview() { KDResetWallSegments(mPlayerIndex, mWallClassID); }

// Undoes what Begin set up: the site marks, the ghosts and the preloaded gate class. The class is
// released for the player stored by Begin.
void KDUIBuildGate::End() {
  mActive = false;
  RemovePreview();
  KDDeleteGhosts();
  mForm.mPlacing = false;
  if (KDPlayer* thePlayer = gWorld.GetKDPlayer(mPlayerIndex)) thePlayer->ReleaseUnitClass(mGateClassID);
}

void KDUIBuildGate::Update(const KDPointerInput& inInput) {
  U2DPoint theTile;
  KDUnit* thePicked = gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(inInput.mPoint, false, kkdUPCPSTarget, true) : nullptr;
  // A picked unit whose class has flag 26 supplies its own tile, which can differ from the ground
  // tile behind the cursor. Any other unit, or none, falls back to the tile under the cursor.
  if (thePicked != nullptr && thePicked->mUnitClass != nullptr && thePicked->mUnitClass->mFlags.Test(26)) {
    theTile = {thePicked->mTileX, thePicked->mTileY};
  } else {
    ModeTileUnder(inInput.mPoint, theTile);
  }
  // The picked unit comes with a reference that is given back here, once its tile has been copied;
  // thePicked must not be used after this line.
  if (thePicked != nullptr) thePicked->Dereference();
  // The ghosts turn by the segment value an earlier update found, or by the initial 2, because
  // this update's own lookup comes only at the end.
  int32_t theGhostDirection = mSegmentValue;
  KDMoveGateGhostsToCursor(inInput.mPoint, theGhostDirection);
  if (inInput.mLeftHeld) return;
  if (inInput.mLeftClicked) {
    int32_t theSegment = 0;
    // A click on a marked piece orders the gate with that piece's segment value. A click elsewhere
    // orders nothing, and both leave the mode.
    if (KDFindWallAtTile(theTile, theSegment)) {
      mLastTile = theTile;
      Commit(theTile, theSegment);
    }
    Cancel();
    return;
  }
  if (inInput.mRightHeld) return;
  if (inInput.mRightClicked) {
    Cancel();
    return;
  }
  if (theTile == mLastTile) return;
  int32_t theSegment = 0;
  // The gate ghost follows a marked piece; an unmarked one shows none.
  mForm.mPlacing = KDFindWallAtTile(theTile, theSegment);
  // Away from marked pieces the last value is kept, so theSegment's 0 does not replace the ghosts'
  // direction.
  if (mForm.mPlacing) mSegmentValue = theSegment;
}

void KDUIBuildGate::Commit(const U2DPoint& inTile, int32_t inSegmentValue) {
  mForm.BuildGateAt(inTile.mX, inTile.mY, static_cast<uint32_t>(inSegmentValue));
}

void KDUIPatrol::Begin(uint32_t inPlayerIndex) {
  mActive = true;
  // Waypoints of a patrol that was cancelled are still held, as neither Cancel nor End clears
  // them; without this they would join the new route.
  mWaypoints.clear();
  mPlayerIndex = inPlayerIndex;
  mForm.mModeClick = false;
}

void KDUIPatrol::Update(const KDPointerInput& inInput) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  // Checked in every update, since the selection can empty while waypoints are being laid. It also
  // guarantees the member 0 read further down.
  if (theSelection == nullptr || theSelection->GetMemberCount() == 0) {
    Cancel();
    return;
  }
  if (inInput.mRightClicked) {
    Cancel();
    return;
  }
  if (!inInput.mLeftClicked) return;
  U2DPoint theTile;
  const bool theOnMap = ModeTileUnder(inInput.mPoint, theTile);
  KDUnit* thePicked = gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(inInput.mPoint, false, kkdUPCPSLocal, true) : nullptr;
  // Clicking a unit already on patrol joins its route, and waypoints laid so far are not sent.
  // This path returns early, so it must give back the unit's reference itself.
  if (thePicked != nullptr && thePicked->mComplexUnit != nullptr && thePicked->mComplexUnit->IsOnPatrol()) {
    KDSendToAllPlayers(new KDMJoinPatrolRoute(thePicked->mUnitID, false));
    thePicked->Dereference();
    Cancel();
    return;
  }
  if (thePicked != nullptr) thePicked->Dereference();
  // The first member speaks for the whole selection: only its class is tested against the tile's
  // terrain.
  const KDComplexUnit* theFirst = theSelection->GetMember(0);
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  const RTSTile* theMapTile = theMap != nullptr && theOnMap ? theMap->GetTile(theTile.mX, theTile.mY) : nullptr;
  // A click off the map is ignored and the mode goes on, so the player can click again.
  if (theMapTile == nullptr) return;
  // A unit that does not fly needs a tile its class may enter.
  const KDUnitClass* theClass = theFirst->mUnitClass;
  const bool theFlies = theClass != nullptr && (theClass->mMovementDomain & kkdmdAir) != 0;
  if (!theFlies && theClass != nullptr) {
    const int32_t theTerrain = theMapTile->GetTerrainType();
    // The terrain type indexes the class's table, so a type outside it is refused like an
    // impassable one. The waypoint is dropped but the earlier ones stay.
    if (theTerrain < 0 || theTerrain >= static_cast<int32_t>(theClass->mTerrainPassable.size()) ||
        theClass->mTerrainPassable[static_cast<size_t>(theTerrain)] == 0) {
      return;
    }
  }
  mWaypoints.push_back(theTile);
  // The queue modifier keeps the route open; a click without it adds the last point and sends
  // everything. Two clicks with it and a third without send three moves and then the return.
  if ((inInput.mModifiers & kkdModifierQueue) == 0) Commit();
}

void KDUIPatrol::Commit() {
  // This ends the mode before the waypoints are read, which works because a patrol uses the base
  // End, and that only clears mActive. An End that emptied mWaypoints would lose the route.
  mForm.SetPointerMode(kkduiPointerModeNormal);
  const bool theFormation = gPreferences.GetData().mFormationMovement != 0;
  // With several waypoints every move is queued, the first included. A single waypoint is sent
  // unqueued, and only the return after it is queued.
  const bool theQueue = mWaypoints.size() > 1;
  for (const U2DPoint& theWaypoint : mWaypoints) {
    KDSendToAllPlayers(new KDMPathTo(static_cast<float>(theWaypoint.mX), static_cast<float>(theWaypoint.mY), false, false, 0.0f,
                                     theFormation, theQueue, true, false));
  }
  // The patrol returns to where the units were; with every member carried
  // there is no such place and no return order.
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  float theCentreX = 0.0f, theCentreY = 0.0f;
  if (theSelection != nullptr && !mWaypoints.empty() && KDGetSelectionCentre(*theSelection, theCentreX, theCentreY)) {
    KDSendToAllPlayers(new KDMPathTo(theCentreX, theCentreY, false, false, 0.0f, theFormation, true, true, false));
  }
  mWaypoints.clear();
}

namespace {
/// The first selected unit counts inUnit as a friendly mobile unit.
bool GuardFollows(const KDUnit* inUnit) {
  // False for no unit, for one without a complex unit and for an empty selection. Update asks this
  // at the click and Commit asks it again before ordering.
  KDComplexUnit* theFirst = nullptr;
  return inUnit != nullptr && inUnit->mComplexUnit != nullptr && KDGetFirstSelectedUnit(theFirst) &&
         theFirst->IsFriendlyMobileUnit(inUnit->mComplexUnit);
}
}  // namespace

void KDUIGuardEscort::Cancel() {
  mForm.SetPointerMode(kkduiPointerModeNormal);
  mForm.RequestPanelRefresh();
}

void KDUIGuardEscort::Begin(uint32_t inPlayerIndex) {
  mActive = true;
  mPlayerIndex = inPlayerIndex;
  mForm.mPointerBusy = false;
}

void KDUIGuardEscort::Update(const KDPointerInput& inInput) {
  if (inInput.mLeftClicked) {
    KDUnit* thePicked = gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(inInput.mPoint, false, kkdUPCPSLocal, true) : nullptr;
    if (GuardFollows(thePicked)) {
      // The ID is kept rather than the pointer, because the reference is given back below; Commit
      // looks the unit up again.
      mTargetUnitID = static_cast<int32_t>(thePicked->mUnitID);
    } else {
      U2DPoint theTile;
      // Any other target, such as a unit that cannot be followed, is reduced to the tile under the
      // cursor.
      ModeTileUnder(inInput.mPoint, theTile);
      mTargetX = theTile.mX;
      mTargetY = theTile.mY;
    }
    if (thePicked != nullptr) thePicked->Dereference();
    Commit();
  } else if (inInput.mRightClicked) {
    Cancel();
  }
}

void KDUIGuardEscort::Commit() {
  mForm.SetPointerMode(kkduiPointerModeNormal);
  mForm.RequestPanelRefresh();
  // Copied and reset at once, so that whichever way this method returns, the next guard order does
  // not inherit the old unit.
  const int32_t theTargetID = mTargetUnitID;
  mTargetUnitID = -1;
  float theX = static_cast<float>(mTargetX), theY = static_cast<float>(mTargetY);
  if (theTargetID >= 0) {
    auto* theTarget = static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theTargetID)));
    // The unit no longer exists: the mode has ended, but no order goes out.
    if (theTarget == nullptr) return;
    if (GuardFollows(theTarget)) {
      KDSendToAllPlayers(new KDMFollowUnit(static_cast<uint32_t>(theTargetID)));
      return;
    }
    // The unit exists but can no longer be followed, so the selection guards the tile it stands on
    // now.
    theX = static_cast<float>(theTarget->mTileX);
    theY = static_cast<float>(theTarget->mTileY);
  }
  KDSendToAllPlayers(new KDMSetUnitBehavior(2));
  const bool theFormation = gPreferences.GetData().mFormationMovement != 0;
  KDSendToAllPlayers(new KDMPathTo(theX, theY, true, false, 0.0f, theFormation, false, false, false));
}

void KDUIUnitImprovement::Begin(uint32_t inPlayerIndex, int32_t inImprovementID) {
  mActive = true;
  mPlayerIndex = inPlayerIndex;
  mImprovementID = inImprovementID;
  // A record without a readable first effect leaves no unit set, rather
  // than the set of an improvement chosen before.
  mTargetValue = kNoUnitSet;
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  const KDTechTreeNode* theRecord =
      theLocal != nullptr && theLocal->mTechTree != nullptr ? theLocal->mTechTree->GetDatabaseRecord(inImprovementID) : nullptr;
  // A missing player, tech tree, record or record data all end as -1, which the range test below
  // rejects.
  const int32_t theEvent = theRecord != nullptr && theRecord->mData != nullptr ? theRecord->mData->mResearchEventList : -1;
  int32_t theFirst = kkdNoTechnology;
  // Both indices, the event here and the effect below, are checked against their table sizes
  // before use. If either fails, mTargetValue stays at kNoUnitSet.
  if (theEvent >= 0 && theEvent < kkdEventCount) {
    const KDEvent& theEntry = gTechnologyEvents[static_cast<size_t>(theEvent)];
    if (theEntry.mEffectCount > 0 && theEntry.mEffectIDs != nullptr) theFirst = theEntry.mEffectIDs[0];
  }
  if (theFirst >= 0 && theFirst < static_cast<int32_t>(kkdEffectCount)) {
    mTargetValue = gEventEffects[static_cast<size_t>(theFirst)].mUnitSetIndex;
  }
  mForm.mModeClick = false;
}

// Relies on the set chosen by the last Begin; before any Begin the default set 0 accepts every
// class.
bool KDUIUnitImprovement::AcceptsClass(int32_t inClassID) const {
  // Index 0 of the set table is an empty record and negative indices name
  // nothing: neither restricts the improvement.
  if (mTargetValue <= kNoUnitSet) return true;
  return gUnitSetManager.UnitSetContainsClass(inClassID, mTargetValue);
}

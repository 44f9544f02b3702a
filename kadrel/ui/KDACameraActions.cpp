// The camera actions.
#include "kadrel/ui/KDACameraActions.h"

#include <algorithm>
#include <cmath>

#include "engine/ge/GETerrainMesh.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Ceiling on the time units one pass may count, so a long stall between two passes moves the view
// by at most twenty units' worth instead of one great leap.
constexpr uint32_t kkdScrollElapsedCap = 20;
// Coordinate that marks a player event as having no place on the map; finding it on either axis is
// enough.
constexpr float kkdNoPoint = -10000.0f;

const KDMap* CameraMap() { return static_cast<const KDMap*>(gWorld.mMap); }

/// The tile point under a map point, or the closest tile's; z the ground.
bool CameraTilePoint(const KDMap& inMap, float inX, float inY, GE3DPoint& outPoint) {
  // Adding a half before the floor rounds to the nearest tile, also below zero: 12.4 gives 12,
  // 12.5 gives 13 and -0.6 gives -1. A plain cast would round towards zero instead.
  int32_t theColumn = static_cast<int32_t>(std::floor(inX + 0.5f));
  int32_t theRow = static_cast<int32_t>(std::floor(inY + 0.5f));
  // The search for the closest tile runs only when the rounded tile does not exist, and it
  // replaces theColumn and theRow. The result is therefore a tile's own location, not the exact
  // point asked for.
  if (inMap.GetTile(theColumn, theRow) == nullptr &&
      !inMap.GetTerrainMesh().GetClosestTile({inX, inY, 0.0f}, theColumn, theRow)) {
    return false;
  }
  return inMap.GetTileLocation(theColumn, theRow, outPoint);
}

}  // namespace

void KDACenterCamera::CenterOnTile(int32_t inColumn, int32_t inRow) {
  const KDMap* theMap = CameraMap();
  if (theMap == nullptr || !theMap->GetTileLocation(inColumn, inRow, mPoint)) return;
  // Clears the id an earlier CenterOnUnit may have left; otherwise Perform would look for that
  // unit and ignore mPoint.
  mUnitID = 0xFFFFFFFFu;
  KDQueueInterfaceAction(this);
}

void KDACenterCamera::CenterOnUnit(const KDUnit& inUnit, bool inFollowStored) {
  constexpr int32_t kkdFollowedClass = 359;
  mFollowStored = inFollowStored;
  const KDComplexUnit* theComplex = inUnit.mComplexUnit;
  // Perform chooses between id and point by this value alone, so it is reset before the branches
  // and only the followed class sets it again.
  mUnitID = 0xFFFFFFFFu;
  if (theComplex == nullptr) {
    mPoint = inUnit.GetPosition();
  } else if (theComplex->mUnitClass != nullptr && theComplex->mUnitClass->mClassID == kkdFollowedClass) {
    // Only the id is kept and mPoint stays as it was: the unit is looked up when the action
    // performs, so its position is the one it has then.
    mUnitID = theComplex->mUnitID;
  } else {
    while (theComplex->mContainer != nullptr) theComplex = theComplex->mContainer;
    // The loop has climbed to the outermost carrier: for a unit inside a carrier that is itself
    // carried, this is the position of the one that has no container.
    mPoint = theComplex->GetPosition();
  }
  KDQueueInterfaceAction(this);
}

void KDACenterCamera::Perform() {
  if (mUnitID == 0xFFFFFFFFu) {
    gCameraControl.CenterOnPoint(mPoint);
    gCameraControl.SetZoom(gCameraControl.GetZoom());
    gCameraControl.FinishMove();
    return;
  }
  // The unit may have gone between queueing and performing; the camera then stays where it is.
  if (const auto* theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(mUnitID))) {
    // A camera object asked for with its stored view: look through it.
    if (mFollowStored) {
      gCameraControl.ViewThroughObject(*theUnit);
      return;
    }
    // Following a unit needs the camera's follow mode: centre on it instead.
    gCameraControl.CenterOnPoint(theUnit->GetPosition());
    gCameraControl.FinishMove();
  }
}

// With a speed setting of 100, a zoom of 0.5 and 4 elapsed units the step is (0.0985 + 0.09) x 1 x
// 4 x 0.25 = 0.1885. The added 0.09 keeps scrolling possible at a setting of 0.
float KDAScroll::GetStep() const {
  const float theSpeed = gPreferences.GetData().mSideScrollSpeed * 0.01f;
  return (theSpeed * 0.1f / 6.0f * 5.91f + 0.09f) * (gCameraControl.GetZoom() + 0.5f) * static_cast<float>(mElapsed) *
         0.25f;
}

void KDAScroll::BeginPass() {
  // mHadInput still describes the previous pass here, so this test must come before the reset
  // below. A pass without input stops the poll, and mElapsed then stays 0 until scrolling starts
  // again.
  if (mPoll.IsRunning() && mHadInput == 0) mPoll.Stop();
  mHadInput = 0;
  mDeltaX = mDeltaY = 0.0f;
  mElapsed = 0;
  mPerformed = 0;
  if (mPoll.IsRunning()) mElapsed = std::min(mPoll.Poll(), kkdScrollElapsedCap);
}

void KDAScroll::StartScrolling() {
  if (mPoll.IsRunning()) return;
  // A poll that has only just started has measured nothing yet; one unit lets the first pass of a
  // key or edge scroll move at once.
  mElapsed = 1;
  mPoll.Start();
}

bool KDAScroll::ScrollAtMouse(const GE2DPoint& inPoint) {
  if (mPointerLocked) return false;
  // The comparisons are strict, so a pointer exactly on an edge already scrolls.
  if (mEdgeLeft < inPoint.x && inPoint.x < mEdgeRight && mEdgeTop < inPoint.y && inPoint.y < mEdgeBottom) return false;
  StartScrolling();
  if (mElapsed != 0) {
    const float theStep = GetStep();
    // The axes are tested separately, so a corner scrolls diagonally. Screen y grows downwards
    // while mDeltaY grows upwards, hence the subtraction at the bottom edge.
    if (inPoint.x <= mEdgeLeft) {
      mDeltaX -= theStep;
    } else if (inPoint.x >= mEdgeRight) {
      mDeltaX += theStep;
    }
    if (inPoint.y >= mEdgeBottom) {
      mDeltaY -= theStep;
    } else if (inPoint.y <= mEdgeTop) {
      mDeltaY += theStep;
    }
    KDQueueInterfaceAction(this);
  }
  // Set even when no time unit has passed, since the next BeginPass would otherwise stop the poll
  // while the pointer is still at the edge.
  mHadInput = 1;
  return true;
}

bool KDAScroll::ScrollByKey(int32_t inDirection) {
  mHadInput = 1;
  StartScrolling();
  if (mElapsed == 0) return false;
  const float theStep = GetStep();
  // The fine directions move a twentieth of the normal step.
  const float theFine = theStep * 0.05f;
  switch (inDirection) {
    case 0: mDeltaY += theStep; break;
    case 1: mDeltaY -= theStep; break;
    case 2: mDeltaX -= theStep; break;
    case 3: mDeltaX += theStep; break;
    case 4: mDeltaY += theFine; break;
    case 5: mDeltaY -= theFine; break;
    case 6: mDeltaX -= theFine; break;
    case 7: mDeltaX += theFine; break;
    default: break;
  }
  KDQueueInterfaceAction(this);
  return true;
}

// The caller gives the distance itself, so neither the poll nor mElapsed matters; it adds to
// whatever keys and edge have summed in this pass.
bool KDAScroll::ScrollBy(float inDX, float inDY) {
  mHadInput = 1;
  mDeltaX += inDX;
  mDeltaY += inDY;
  KDQueueInterfaceAction(this);
  return true;
}

void KDAScroll::Perform() {
  // Several inputs of one pass can each queue this same action; the first run applies the whole
  // sum and later ones do nothing until BeginPass clears the flag.
  if (mPerformed != 0) return;
  if (mDeltaX != 0.0f || mDeltaY != 0.0f) gCameraControl.Scroll(mDeltaX, mDeltaY);
  mPerformed = 1;
}

void KDAMiniMap::Perform() {
  const KDMap* theMap = CameraMap();
  if (theMap == nullptr || mMode > 1) return;
  const UMVector3 theWorld = UMVec3TransformCoord({mPoint.x, mPoint.y, 0.0f}, mMiniMapToWorld);
  GE3DPoint theTarget;
  if (!CameraTilePoint(*theMap, theWorld.x, theWorld.y, theTarget)) return;
  if (mMode == 0) {
    gCameraControl.CenterOnPoint(theTarget);
    gCameraControl.SetZoom(gCameraControl.GetZoom());
    gCameraControl.FinishMove();
    return;
  }
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr || theSelection->GetMemberCount() == 0) return;
  const bool theQueue = (mModifiers & kkdModifierQueue) != 0;
  // A selection made up entirely of kind 2, or entirely of kind 31, that has ability 5 gets a
  // rally goal instead of a move, and only its first member's id is sent.
  if ((KDAllMembersOfKind(*theSelection, 2) || KDAllMembersOfKind(*theSelection, 31)) && KDSelectionHasAbility(*theSelection, 5)) {
    KDSendToAllPlayers(new KDMSetRallyGoal(theSelection->GetMember(0)->mUnitID, theTarget.x, theTarget.y, 0xFFFFFFFFu, theQueue));
    return;
  }
  // The selection's centre gives the facing; with every member carried
  // there is no centre and no facing.
  float theCentreX = 0.0f, theCentreY = 0.0f, theFacing = 0.0f;
  const bool theInWorld = KDGetSelectionCentre(*theSelection, theCentreX, theCentreY);
  if (theInWorld) theFacing = KDComputeFacingAngle(theCentreX, theCentreY, theTarget.x, theTarget.y);
  // theInWorld goes along with theFacing, so a facing of 0 that was computed can be told from one
  // that was never set.
  KDSendToAllPlayers(new KDMPathTo(theTarget.x, theTarget.y, (mModifiers & kkdModifierForce) == 0, theInWorld, theFacing,
                                   gPreferences.GetData().mFormationMovement != 0, theQueue, false, false));
}

void KDAPlayerEvent::Perform() {
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  const KDMap* theMap = CameraMap();
  if (thePlayer == nullptr || theMap == nullptr) return;
  const KDPPlayerEvent* theEvent = thePlayer->mEvents.GetNextEventToShow();
  if (theEvent == nullptr || static_cast<float>(theEvent->mTile1.mX) == kkdNoPoint ||
      static_cast<float>(theEvent->mTile1.mY) == kkdNoPoint) {
    return;
  }
  gCameraControl.FinishMove();
  const auto theX = static_cast<float>(theEvent->mTile1.mX), theY = static_cast<float>(theEvent->mTile1.mY);
  // The event stores only a tile, so the height is read from the terrain mesh at that spot.
  gCameraControl.CenterOnPoint({theX, theY, theMap->GetTerrainMesh().GetMeshZ(theX, theY)});
}

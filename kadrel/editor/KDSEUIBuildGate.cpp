// The editor's gate pointer.
#include "kadrel/editor/KDSEUIBuildGate.h"

#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kSEGateWallFlag = 26;
}  // namespace

// Preferring the picked piece matters because a wall stands up from the ground: the cursor may be
// over its upper part while the ground behind it belongs to another tile.
U2DPoint KDSEUIBuildGate::TileAt(const GE2DPoint& inPoint) {
  KDUnit* thePicked = gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(inPoint, false, kkdUPCPSTarget, true) : nullptr;
  U2DPoint theAt{-99, -99};
  if (thePicked != nullptr && thePicked->mUnitClass != nullptr && thePicked->mUnitClass->mFlags.Test(kSEGateWallFlag)) {
    theAt = U2DPoint{thePicked->mTileX, thePicked->mTileY};
  } else {
    KDTile* theTile = nullptr;
    KDPickUnitOrTileAtScreenPoint(inPoint, theTile, theAt.mX, theAt.mY, true);
  }
  // The pick comes with a reference that has to be given back on both paths, and only after the
  // unit's tile has been copied.
  if (thePicked != nullptr) thePicked->Dereference();
  return theAt;
}

void KDSEUIBuildGate::Begin(int32_t inPlayerIndex) {
  mPlayerIndex = inPlayerIndex;
  KDMarkGateSites(static_cast<uint32_t>(inPlayerIndex), mWallClassID);
  mTile = U2DPoint{-99, -99};
  mSegmentValue = 2;
  KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(inPlayerIndex));
  // mGateClass has to be set before Begin, or nothing is preloaded. The test of mHeldClassID keeps
  // a repeated Begin from taking a second hold that End would not give back.
  if (thePlayer != nullptr && mGateClass != nullptr && mHeldClassID < 0) {
    thePlayer->PreloadUnitClass(mGateClass->mClassID);
    mHeldClassID = mGateClass->mClassID;
  }
}

void KDSEUIBuildGate::End() {
  mTab.EndGatePlacement();
  // mHeldClassID is -1 when nothing is held, so a second End releases nothing. mPlayerIndex must
  // still name the player that Begin preloaded for.
  if (mHeldClassID >= 0) {
    if (KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(mPlayerIndex))) thePlayer->ReleaseUnitClass(mHeldClassID);
    mHeldClassID = -1;
  }
}

void KDSEUIBuildGate::UpdateMouse(const KDPointerInput& inInput, bool inInView) {
  (void)inInView;
  if (inInput.mLeftHeld) return;
  if (inInput.mLeftClicked) {
    const U2DPoint theTile = TileAt(inInput.mPoint);
    int32_t theSegment = 0;
    // Commit works from mTile and mSegmentValue, so both are set first, and it runs before End
    // leaves gate placement. A click without a wall piece places nothing but still clears up and
    // ends.
    if (KDFindWallAtTile(theTile, theSegment)) {
      mTile = theTile;
      mSegmentValue = theSegment;
      Commit();
    }
    KDResetWallSegments(static_cast<uint32_t>(mPlayerIndex), mWallClassID);
    KDDeleteGhosts();
    End();
    return;
  }
  if (inInput.mRightHeld) return;
  if (inInput.mRightClicked) {
    KDResetWallSegments(static_cast<uint32_t>(mPlayerIndex), mWallClassID);
    KDDeleteGhosts();
    End();
  }
}

void KDSEUIBuildGate::Commit() { mTab.PlaceGateAtPointer(); }

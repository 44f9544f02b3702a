// The editor's wall pointer.
#include "kadrel/editor/KDSEUIBuildWall.h"

#include "kadrel/editor/KDSEAPlaceWall.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

// Reads mPlayerIndex and mWallTechID, so both must be set before the call; this is why Begin
// stores the player first.
int32_t KDSEUIBuildWall::GetWallClassID() const {
  const KDUnitClass* theClass = KDSEAPlaceWall::GetTechClass(mPlayerIndex, mWallTechID);
  return theClass != nullptr ? theClass->mClassID : -1;
}

void KDSEUIBuildWall::Begin(int32_t inPlayerIndex) {
  mStart = mEnd = GE2DPoint{-99.0f, -99.0f};
  mStage = 0;
  mPlayerIndex = inPlayerIndex;
  KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(inPlayerIndex));
  const int32_t theClassID = GetWallClassID();
  // One hold at a time: with a class already held, a further Begin preloads nothing, so the single
  // release in End stays in balance.
  if (thePlayer != nullptr && theClassID >= 0 && mHeldClassID < 0) {
    thePlayer->PreloadUnitClass(theClassID);
    mHeldClassID = theClassID;
  }
}

void KDSEUIBuildWall::End() {
  mTab.EndWallPlacement();
  if (mHeldClassID >= 0) {
    if (KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(mPlayerIndex))) thePlayer->ReleaseUnitClass(mHeldClassID);
    mHeldClassID = -1;
  }
}

// Clicks at (5,5), (9,5) and (9,8) commit the lines (5,5)-(5,5), (5,5)-(9,5) and (9,5)-(9,8). A
// left release outside the view adds no point and goes on to the right-button tests.
void KDSEUIBuildWall::UpdateMouse(const KDPointerInput& inInput, bool inInView) {
  if (inInput.mLeftHeld) return;
  if (inInput.mLeftClicked && inInView) {
    KDTile* theTile = nullptr;
    int32_t theColumn = 0, theRow = 0;
    KDPickUnitOrTileAtScreenPoint(inInput.mPoint, theTile, theColumn, theRow, true);
    const GE2DPoint theAt{static_cast<float>(theColumn), static_cast<float>(theRow)};
    if (mStage == 0) {
      mStage = 1;
      mStart = mEnd = theAt;
      Commit();
    } else {
      mEnd = theAt;
      Commit();
      // Moves on only after Commit, which hands over the line from mStart to mEnd; the end just
      // laid becomes the next start.
      mStart = mEnd;
    }
    return;
  }
  if (inInput.mRightHeld) return;
  // The pieces already laid stay; only the ghosts and the placement mode go.
  if (inInput.mRightClicked) {
    KDDeleteGhosts();
    End();
  }
}

void KDSEUIBuildWall::Commit() { mTab.PlaceWallSegment(); }

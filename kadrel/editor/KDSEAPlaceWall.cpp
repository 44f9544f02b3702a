// The editor's walls.
#include "kadrel/editor/KDSEAPlaceWall.h"

#include <cmath>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDWallSegments.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Lays wall lines in two steps. Prepare rounds the ends to tiles, has the owner preload the wall
// class, stores a record and queues the action; Perform later empties the records and builds each
// line. Each record carries its own media hold, which SEWallRelease gives back after Perform
// handles it, or from the destructor if it never ran.
int32_t SEWallTile(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

void SEWallRelease(const KDSEPlaceWallRecord& inRecord) {
  KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(inRecord.mPlayerIndex));
  // The held ID stays -1 when Prepare found no player or class, so such a record has nothing to
  // give back.
  if (thePlayer != nullptr && inRecord.mHeldClassID >= 0) thePlayer->ReleaseUnitClass(inRecord.mHeldClassID);
}
}  // namespace

KDSEAPlaceWall::~KDSEAPlaceWall() {
  for (const KDSEPlaceWallRecord& theRecord : mRecords) SEWallRelease(theRecord);
}

// Goes through the player's own tech tree, so the same technology can give different classes for
// different players; a missing player, tree, node or node data gives null.
KDUnitClass* KDSEAPlaceWall::GetTechClass(int32_t inPlayerIndex, int32_t inTechID) {
  const KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(inPlayerIndex));
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return nullptr;
  const KDTechTreeNode* theNode = thePlayer->mTechTree->GetDatabaseRecord(inTechID);
  return theNode != nullptr && theNode->mData != nullptr ? KDGetUnitClass(theNode->mData->mUnitClass) : nullptr;
}

bool KDSEAPlaceWall::Prepare(const GE2DPoint& inStart, const GE2DPoint& inEnd, int32_t inOwner, int32_t inWallTechID) {
  KDSEPlaceWallRecord theRecord;
  // Halves round up: 12.5 becomes tile 13, 12.4 becomes 12.
  theRecord.mStartX = SEWallTile(inStart.x);
  theRecord.mStartY = SEWallTile(inStart.y);
  theRecord.mEndX = SEWallTile(inEnd.x);
  theRecord.mEndY = SEWallTile(inEnd.y);
  theRecord.mPlayerIndex = inOwner;
  theRecord.mWallTechID = inWallTechID;
  KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(inOwner));
  const KDUnitClass* theClass = GetTechClass(inOwner, inWallTechID);
  if (thePlayer != nullptr && theClass != nullptr) {
    thePlayer->PreloadUnitClass(theClass->mClassID);
    // Kept in the record because Perform looks the class up again; the release must name the class
    // preloaded here.
    theRecord.mHeldClassID = theClass->mClassID;
  }
  mRecords.push_back(theRecord);
  KDQueueInterfaceAction(this);
  return true;
}

void KDSEAPlaceWall::Perform() {
  while (!mRecords.empty()) {
    // Copied before pop_back destroys the original. Taking from the back lays the newest line
    // first.
    const KDSEPlaceWallRecord theRecord = mRecords.back();
    mRecords.pop_back();
    KDPlayer* thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(theRecord.mPlayerIndex));
    KDUnitClass* theClass = GetTechClass(theRecord.mPlayerIndex, theRecord.mWallTechID);
    if (thePlayer != nullptr && theClass != nullptr) {
      std::vector<KDUnit*> thePieces;
      KDBuildWallSegments(GE2DPoint{static_cast<float>(theRecord.mStartX), static_cast<float>(theRecord.mStartY)},
                          GE2DPoint{static_cast<float>(theRecord.mEndX), static_cast<float>(theRecord.mEndY)}, theClass,
                          thePlayer, false, 0, false, false, thePieces);
      if (!thePieces.empty()) {
        // The editor runs no ticks: the owner takes the pieces in now.
        thePlayer->Update(false, true);
        gWorld.FlushQueuedUnits();
      }
    }
    // Outside the condition, so the hold also goes back when nothing was built.
    SEWallRelease(theRecord);
  }
}

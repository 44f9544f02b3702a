// The lower world: player slots, unit lookup by id, limits, the queue of
// units waiting to be linked, the view and the world's checksum.
#include "rts/world/RTSWorld.h"

#include <cmath>

#include "engine/es/ESChecksum.h"
#include "engine/es/ESVerify.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ts/TSScheduler.h"
#include "engine/um/UMFastMath.h"

RTSWorld::RTSWorld() { ESVerify(TSScheduler::CreateReadWriteLock(mLock) == keseOK); }

RTSWorld::~RTSWorld() {
  // The queue's references go first, then the players with their units, then the map; the lock is
  // destroyed last.
  ReleaseQueuedUnits();
  for (RTSPlayer*& thePlayer : mPlayers) {
    delete thePlayer;
    thePlayer = nullptr;
  }
  delete mMap;
  mMap = nullptr;
  if (mLock != nullptr) TSScheduler::DestroyReadWriteLock(mLock);
  mLock = nullptr;
}

RTSUnit* RTSWorld::FindUnit(uint32_t inUnitID) const {
  // The id is unsigned: an id of 0x80000000 or more (the "none" id -1
  // among them) names slot 128 or more and never a negative index.
  const uint32_t theSlot = inUnitID >> 24;
  // Id 0x03000005 names slot 3. The second test keeps the index inside the array whatever value
  // the public count holds.
  if (theSlot >= mNumberOfPlayers || theSlot >= kMaxPlayers) return nullptr;
  const RTSPlayer* thePlayer = mPlayers[theSlot];
  return thePlayer != nullptr ? thePlayer->FindUnitByID(inUnitID) : nullptr;
}

int32_t RTSWorld::GetPlayerIndex(const RTSPlayer* inPlayer) const {
  // A null argument matches empty slots, so it gives the highest empty one, or -1 when all are
  // filled.
  for (int32_t i = static_cast<int32_t>(kMaxPlayers) - 1; i >= 0; --i) {
    if (mPlayers[static_cast<size_t>(i)] == inPlayer) return i;
  }
  return -1;
}

void RTSWorld::SetPlayer(uint32_t inIndex, RTSPlayer* inPlayer) {
  // Setting the same player again must return before the delete, or the slot would keep a deleted
  // pointer. The world owns what it is given; null empties the slot. The player count does not
  // change.
  if (!ESVerify(inIndex < kMaxPlayers) || mPlayers[inIndex] == inPlayer) return;
  delete mPlayers[inIndex];
  mPlayers[inIndex] = inPlayer;
}

void RTSWorld::SetMap(RTSMap* inMap) {
  if (mMap == inMap) return;
  delete mMap;
  mMap = inMap;
}

void RTSWorld::UpdateUnitLimits(bool inRecount) {
  // Returns before the recount, so inRecount has no effect here.
  if (mNumberOfPlayers < 2) {
    mPlayerUnitLimit = 0;
    return;
  }
  uint32_t thePlaying = 0;
  for (uint32_t i = 1; i < mNumberOfPlayers && i < kMaxPlayers; ++i) {
    if (mPlayers[i] != nullptr && mPlayers[i]->IsPlaying()) ++thePlaying;
  }
  // The division drops the remainder: a limit of 500 with 3 playing gives 166 each.
  mPlayerUnitLimit = thePlaying == 0 ? 0 : static_cast<int32_t>(mUnitLimit / thePlaying);
  if (!inRecount) return;
  // Players that are not playing recount too; nature in slot 0 is left out.
  for (uint32_t i = 1; i < mNumberOfPlayers && i < kMaxPlayers; ++i) {
    if (mPlayers[i] != nullptr) mPlayers[i]->RecountPopulation();
  }
}

void RTSWorld::Clear() {
  for (RTSPlayer*& thePlayer : mPlayers) {
    delete thePlayer;
    thePlayer = nullptr;
  }
  delete mMap;
  mMap = nullptr;
  mUnitLimit = 0;
  mPlayerUnitLimit = 0;
  mNumberOfPlayers = 0;
}

void RTSWorld::AddChecksum(ESChecksum& ioChecksum) const {
  // Slot order matters, because checksum entries are compared by position.
  for (uint32_t i = 0; i < mNumberOfPlayers && i < kMaxPlayers; ++i) {
    if (mPlayers[i] != nullptr) mPlayers[i]->GetChecksum(ioChecksum);
  }
  if (mMap != nullptr) mMap->GetChecksum(ioChecksum);
  ioChecksum.AddChecksum("RTSWorld", mNumberOfPlayers);
}

void RTSWorld::ReleasePlayersAndMap() {
  for (RTSPlayer* thePlayer : mPlayers) {
    if (thePlayer != nullptr) thePlayer->ClearState();
  }
  delete mMap;
  mMap = nullptr;
}

void RTSWorld::SetViewTransformation(const GELine& inView) {
  mViewLine = inView;
  const GEVector theDirection = inView.mDirection.Normalized();
  mViewYaw = UMArcTan2(-theDirection.y, theDirection.x);
  // The arc cosine needs a unit vector. A level view has z = 0 and pitch 0; straight down has z =
  // -1, giving 0 - pi/2.
  mViewPitch = UMArcCos(-theDirection.z) - 1.57079633f;
  // Called last, so that the override finds the new line and angles in place.
  OnViewTransformationChanged(inView);
}

void RTSWorld::SetNumberOfPlayers(uint32_t inCount) {
  mNumberOfPlayers = inCount < kMaxPlayers ? inCount : kMaxPlayers;
  UpdateUnitLimits(true);
}

// The limit per player follows at the next UpdateUnitLimits.
void RTSWorld::SetUnitLimit(uint32_t inLimit) { mUnitLimit = inLimit; }

void RTSWorld::QueueUnit(RTSUnit* inUnit, RTSUnit* inNeighbour) {
  if (!ESVerify(inUnit != nullptr)) return;
  inUnit->Reference();
  // The neighbour is stored without a reference.
  mQueuedUnits.emplace_back(inUnit, inNeighbour);
}

void RTSWorld::FlushQueuedUnits() {
  // Must run while the queue is still filled; the swap then empties it and the references are
  // released.
  InsertQueuedUnits();
  std::vector<std::pair<RTSUnit*, RTSUnit*>> theQueued;
  theQueued.swap(mQueuedUnits);
  for (auto& [theUnit, theNeighbour] : theQueued) theUnit->Dereference();
}

void RTSWorld::ReleaseQueuedUnits() {
  std::vector<std::pair<RTSUnit*, RTSUnit*>> theQueued;
  theQueued.swap(mQueuedUnits);
  for (auto& [theUnit, theNeighbour] : theQueued) theUnit->Dereference();
  // Forgets the list without unlinking its units.
  mUnitListHead.mFirstUnit = nullptr;
}

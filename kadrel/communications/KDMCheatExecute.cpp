// What the cheat and debug messages do. The ones that change another
// player's units or resources, or every player's collisions, act only
// while the game allows cheats, alike on every machine.
#include <algorithm>
#include <cmath>

#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kCollisionModes = 16;
constexpr float kHalfTurn = 3.1415927f;
}  // namespace

void KDMMakeWorldVisible::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender != nullptr) theSender->SetFlag(theSender->mSeesAll != 0 ? 0 : 1);
}

void KDMToggleDayNight::Execute() {
  if (gPhysicsThread != nullptr) gPhysicsThread->Post(kKDPhysicsToggleDayNight, 0, 0);
}

void KDMSnapToDaylight::Execute() {
  if (gPhysicsThread != nullptr) gPhysicsThread->Post(kKDPhysicsSnapToDaylight, 0, 0);
}

void KDMToggleCollisionDetection::Execute() {
  // The message names no sender rights of its own; it changes every
  // player's collisions, so it is a cheat.
  if (!gWorld.mCheatsAllowed || mValueB >= 0) return;
  if (mValueA >= 1) {
    gWorld.mCollisionValue = static_cast<uint32_t>(mValueA);
  } else {
    gWorld.mCollisionDetection = (gWorld.mCollisionDetection + 1) % kCollisionModes;
  }
}

void KDMHackANewUnit::Execute() {
  if (!gWorld.mCheatsAllowed) return;
  const KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  KDPlayer* theOwner = mOwner < gWorld.mNumberOfPlayers ? gWorld.GetKDPlayer(mOwner) : nullptr;
  if (theSender == nullptr || theOwner == nullptr || gWorld.mMap == nullptr) return;
  // 2049 places the sender's own special class, the one its debug list
  // chose last (KDMLoadUnitData); a sender without one places nothing.
  const int32_t theClassID = mUnitClassID == kOwnSpecialClass ? theSender->mHackUnitClassID : mUnitClassID;
  if (theClassID == kOwnSpecialClass) return;
  KDUnitClass* theClass = KDGetUnitClass(theClassID);
  if (theClass == nullptr) return;
  const auto theColumn = static_cast<int32_t>(std::floor(mX + 0.5f));
  const auto theRow = static_cast<int32_t>(std::floor(mY + 0.5f));
  if (!theClass->IsBuilding()) {
    const GE3DPoint theGround = gWorld.GetGroundPoint(GE3DPoint(mX, mY, 0.0f));
    if (KDUnit* theUnit = theClass->CreateUnitAt(theOwner, UMVector3{theGround.x, theGround.y, theGround.z}, kHalfTurn)) {
      theUnit->Dereference();
    }
    return;
  }
  // A building stands only where every corner of its footprint is on the
  // map.
  const int32_t theHalf = std::max(theClass->mFootprintSize, 1) / 2;
  for (const int32_t theX : {theColumn - theHalf, theColumn + theHalf}) {
    for (const int32_t theY : {theRow - theHalf, theRow + theHalf}) {
      if (gWorld.mMap->GetTile(theX, theY) == nullptr) return;
    }
  }
  KDUnit* theUnit = theClass->CreateUnitAtTile(theOwner, theColumn, theRow, 0.0f);
  if (theUnit == nullptr) return;
  if (theUnit->mComplexUnit != nullptr) theUnit->mComplexUnit->SetConstructionComplete(true, true, false);
  theUnit->Dereference();
}

void KDMAddRemoveResources::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  KDPlayer* theTarget = mTargetPlayer < gWorld.mNumberOfPlayers ? gWorld.GetKDPlayer(mTargetPlayer) : nullptr;
  const auto theKind = static_cast<int32_t>(mResourceKind);
  if (theSender == nullptr || theTarget == nullptr || !KDPlayer::IsResourceKind(theKind)) return;
  const bool theOwn = theSender == theTarget;
  // A player's own resources only move between his stock and his reserve
  // (the tribute screen's reservation); anything else is a cheat.
  if (!theOwn && !gWorld.mCheatsAllowed) return;
  auto theAmount = static_cast<int32_t>(std::min<uint32_t>(mAmount, INT32_MAX));
  if (mAdd) {
    if (theOwn && theAmount > 0) {
      theAmount = std::min(theAmount, theTarget->mEscrowResources[static_cast<size_t>(theKind)]);
      theTarget->SetEscrowResource(theKind, theTarget->mEscrowResources[static_cast<size_t>(theKind)] - theAmount);
    }
    if (theAmount > 0) theTarget->AddResourceAmount(theKind, theAmount);
  } else {
    if (theOwn) {
      if (theAmount > 0) theAmount = std::min(theAmount, theTarget->GetResourceAmount(theKind));
      theTarget->SetEscrowResource(theKind, theTarget->mEscrowResources[static_cast<size_t>(theKind)] + theAmount);
    }
    if (theAmount > 0 && theTarget->GetResourceAmount(theKind) >= theAmount) theTarget->SubtractResourceAmount(theKind, theAmount);
  }
  if (mClear) theSender->SetEscrowResource(theKind, 0);
}

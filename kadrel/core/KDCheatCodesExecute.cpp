// The cheats' effects, applied on every machine in the same tick by the
// cheat message (simulation thread, world write lock held).
#include <algorithm>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/core/KDCheatCodes.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/physics/KDPhysicsWorldWalk.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr int32_t kCheatAmount = 1000;
constexpr int32_t kCheatLargeAmount = 100000;
/// Resource kinds the all-resources cheats touch, in their order.
constexpr int32_t kAllKinds[] = {4, KDPlayer::kGold, 3, 2};
/// A player number above this picks player n - 10 with the local player's
/// units spared.
constexpr int32_t kSparingOffset = 10;
constexpr int32_t kMinimumCheatDamage = 50;

/// The player of index inIndex; null when it is negative, at or above the
/// player count, or an empty slot.
KDPlayer* PlayerAt(int64_t inIndex) {
  if (inIndex < 0 || inIndex >= static_cast<int64_t>(KDPlayerSlotCount())) return nullptr;
  return gWorld.GetKDPlayer(static_cast<uint32_t>(inIndex));
}

/// The player's living units, taken before any changes the list.
std::vector<KDUnit*> LivingUnits(const KDPlayer& inPlayer) {
  std::vector<KDUnit*> theUnits;
  inPlayer.ForEachOwnUnit([&theUnits](KDUnit& inUnit) {
    if (inUnit.mHitPoints > 0) theUnits.push_back(&inUnit);
  });
  return theUnits;
}

/// Kills every unit of the player; with inSpareLocal the local player's
/// tracked unit lives on.
void KillUnitsOf(KDPlayer& inPlayer, bool inSpareLocal) {
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  const KDUnit* theSpared = inSpareLocal && theLocal != nullptr ? theLocal->mTrackedUnit : nullptr;
  for (KDUnit* theUnit : LivingUnits(inPlayer)) {
    if (theUnit == theSpared) continue;
    if (theUnit->IsComplex()) {
      theUnit->Kill(true, false, false, false, nullptr);
    } else {
      inPlayer.RemoveUnit(theUnit);
    }
  }
}

void KillPlayer(int32_t inNumber) {
  if (KDPlayer* thePlayer = PlayerAt(inNumber); thePlayer != nullptr) {
    KillUnitsOf(*thePlayer, false);
    return;
  }
  if (inNumber < kSparingOffset) return;
  if (KDPlayer* thePlayer = PlayerAt(static_cast<int64_t>(inNumber) - kSparingOffset); thePlayer != nullptr) {
    KillUnitsOf(*thePlayer, true);
  }
}

void EndGame(const KDPlayer& inSender, bool inSenderWins) {
  if (gPhysicsThread == nullptr) return;
  // Each machine sees the outcome of its own player.
  gPhysicsThread->EndGame(inSender.IsLocalPlayer() == inSenderWins);
}

void RevealMap(const KDPlayer& inSender) {
  if (!inSender.IsLocalPlayer() || gCommunications == nullptr) return;
  auto* theMessage = new KDMMakeWorldVisible();
  gCommunications->SendLocalInput(theMessage, kNEAddressAll);
  theMessage->Dereference();
}

void SetAllResources(KDPlayer& inPlayer, int32_t inAmount) {
  for (const int32_t theKind : kAllKinds) inPlayer.SetResourceAmount(theKind, inAmount);
}

void AddAllResources(KDPlayer& inPlayer, int32_t inAmount) {
  for (const int32_t theKind : kAllKinds) inPlayer.AddResourceAmount(theKind, inAmount);
}

void RefillAmmunition(const KDPlayer& inPlayer) {
  for (KDUnit* theUnit : LivingUnits(inPlayer)) {
    KDComplexUnit* theComplex = KDComplexOf(theUnit);
    if (theComplex == nullptr || theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mAmmunition == 0) continue;
    theComplex->mAmmunition = theUnit->mUnitClass->mAmmunition;
  }
}

void Heal(const KDPlayer& inPlayer) {
  for (KDUnit* theUnit : LivingUnits(inPlayer)) {
    if (!theUnit->IsHidden()) theUnit->SetHitPoints(theUnit->GetMaxHitPoints(), true);
  }
}

void RefillEnergy(const KDPlayer& inPlayer) {
  for (KDUnit* theUnit : LivingUnits(inPlayer)) {
    KDComplexUnit* theComplex = KDComplexOf(theUnit);
    const int32_t theMaximum = KDGetUnitMaxEnergy(theUnit);
    if (theComplex != nullptr && theMaximum > 0) theComplex->mSpecialEnergy = theMaximum;
  }
}

void Hurt(const KDPlayer& inPlayer) {
  for (KDUnit* theUnit : LivingUnits(inPlayer)) {
    // Units the class does not let anyone attack are protected.
    if (!theUnit->IsComplex() || theUnit->mUnitClass == nullptr || !theUnit->mUnitClass->IsAttackable(theUnit)) continue;
    const int32_t theDamage = std::max(theUnit->GetMaxHitPoints() / 2, kMinimumCheatDamage);
    theUnit->TakeDamage(nullptr, theDamage, 0, true, false);
  }
}

void CloneUnit(const KDPlayer& inPlayer) {
  // The player's special unit class stands for the one its civilization
  // names; a player without one gets nothing.
  if (inPlayer.mHackUnitClassID == KDPlayer::kNoHackClass) return;
  KDUnitClass* theClass = KDGetUnitClass(inPlayer.mHackUnitClassID);
  if (theClass == nullptr) return;
  for (KDUnit* theUnit : LivingUnits(inPlayer)) {
    if (theUnit->mUnitClass != theClass) continue;
    theClass->SpawnUnitNear(theUnit, theClass);
    return;
  }
}
}  // namespace

void KDCheatCodes::Execute(int32_t inType, int32_t inPlayer, int32_t inNumber) const {
  if (!gWorld.mCheatsAllowed) return;
  // The sender's interface refuses these already; a peer that sends one
  // anyway is refused here, by every machine alike.
  if (gWorld.mNetworkSession && IsRestricted(inType)) return;
  KDPlayer* thePlayer = PlayerAt(inPlayer);
  if (thePlayer == nullptr) return;
  switch (inType) {
    case kkdctKillPlayer: KillPlayer(inNumber); break;
    case kkdctWin: EndGame(*thePlayer, true); break;
    case kkdctRevealMap: RevealMap(*thePlayer); break;
    case kkdctGold: thePlayer->AddResourceAmount(KDPlayer::kGold, kCheatAmount); break;
    case kkdctResource2: thePlayer->AddResourceAmount(2, kCheatAmount); break;
    case kkdctResource3: thePlayer->AddResourceAmount(3, kCheatAmount); break;
    case kkdctResource4: thePlayer->AddResourceAmount(4, kCheatAmount); break;
    case kkdctAllResources: AddAllResources(*thePlayer, kCheatLargeAmount); break;
    case kkdctInstantMode: thePlayer->mInstantMode = thePlayer->mInstantMode != 0 ? 0 : 1; break;
    case kkdctNoGold: thePlayer->SetResourceAmount(KDPlayer::kGold, 0); break;
    case kkdctNoResource3: thePlayer->SetResourceAmount(3, 0); break;
    case kkdctNoResource2: thePlayer->SetResourceAmount(2, 0); break;
    case kkdctNoResource4: thePlayer->SetResourceAmount(4, 0); break;
    case kkdctNoResources: SetAllResources(*thePlayer, 0); break;
    case kkdctEverything:
      AddAllResources(*thePlayer, kCheatLargeAmount);
      Execute(kkdctRevealMap, inPlayer, inNumber);
      Execute(kkdctInstantMode, inPlayer, inNumber);
      Execute(kkdctRefillAmmunition, inPlayer, inNumber);
      Execute(kkdctHeal, inPlayer, inNumber);
      break;
    case kkdctShowList: ShowList(); break;
    case kkdctRefillAmmunition: RefillAmmunition(*thePlayer); break;
    case kkdctHeal: Heal(*thePlayer); break;
    case kkdctLose: EndGame(*thePlayer, false); break;
    case kkdctRefillEnergy: RefillEnergy(*thePlayer); break;
    case kkdctHurt: Hurt(*thePlayer); break;
    case kkdctCloneUnit: CloneUnit(*thePlayer); break;
    default: break;
  }
}

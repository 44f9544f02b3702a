// The player effect: one representative unit per affected player.
#include "kadrel/calamities/KDCCPlayerEffect.h"

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDContagionHelper.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// The first unit of the player's list other than inLeaving.
KDUnit* RepresentativeOf(const KDPlayer* inPlayer, const KDUnit* inLeaving = nullptr) {
  RTSUnit* theUnit = inPlayer != nullptr ? inPlayer->GetFirstUnit() : nullptr;
  // One step is enough, since a unit stands only once in its player's list. The result is null
  // when the player has no other unit.
  if (theUnit != nullptr && theUnit == inLeaving) theUnit = theUnit->mNextPlayerUnit;
  return static_cast<KDUnit*>(theUnit);
}

}  // namespace

void KDCCPlayerEffect::InitFromDatabaseRecord(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  mStartSound = KDCalamityRecordSound(inRecord, 0);
  mSecondSound = KDCalamityRecordSound(inRecord, 1);
  mFunctor = std::make_unique<KDPlayerEffectFunctor>();
}

bool KDCCPlayerEffect::Start(KDCalamity& ioCalamity) {
  // The helper is made without a target unit. Its number goes into the calamity first, because the
  // lookup below and later ReplaceUnit and Finish find the helper through it.
  ioCalamity.mInteger1 = KDCreateCalamityHelper(mFunctor.get(), ioCalamity, nullptr);
  KDContagionHelper* const theHelper = KDFindCalamityHelper(ioCalamity.mInteger1);
  if (theHelper == nullptr) return false;
  const KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity);
  // Type 64 counts for its own player through the calamity itself; the
  // unit classes carry no group flag yet, so it holds no units.
  if (mType != 64 && thePlayer != nullptr) {
    // Goes over every player, the caster's own and player 0 included; mTargetRelation alone
    // decides who is affected. A player without units has nobody to stand for it and is passed
    // over.
    for (uint32_t i = 0; i < gWorld.mNumberOfPlayers; ++i) {
      const KDPlayer* const theOther = gWorld.GetKDPlayer(i);
      KDUnit* const theUnit = RepresentativeOf(theOther);
      if (theUnit != nullptr && thePlayer->HasRelation(theOther, mTargetRelation)) theHelper->Infect(theUnit, true);
    }
  }
  if (mStartSound != nullptr) mStartSound->PlayOneShotDefault();
  return true;
}

// Passes -1 where the plague passes its helper's number.
int32_t KDCCPlayerEffect::Update(KDCalamity& ioCalamity, float inElapsed) { return AdvanceTime(ioCalamity, inElapsed, -1); }

void KDCCPlayerEffect::Finish(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
  // Releasing the held units lowers the players' counts.
  KDDestroyCalamityHelper(ioCalamity.mInteger1);
}

void KDCCPlayerEffect::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  // A unit replaced by another of the same owner is not handled here, and type 64 holds no units
  // to move.
  if (mType == 64 || inOld == nullptr || inNew == nullptr || inOld->GetOwner() == inNew->GetOwner()) return;
  KDContagionHelper* const theHelper = KDFindCalamityHelper(ioCalamity.mInteger1);
  // Only a player that was held through the old unit, and that still has a
  // unit to stand for it, stays affected.
  if (theHelper == nullptr || !theHelper->RemoveUnit(inOld, false)) return;
  // The leaving unit is excluded because it may still head its old player's list; choosing it
  // again would tie the effect to a unit that is changing sides.
  KDUnit* const theRepresentative = RepresentativeOf(inOld->GetOwner(), inOld);
  if (theRepresentative != nullptr) theHelper->Infect(theRepresentative, false);
}

void KDCCPlayerEffect::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mStartSound, mSecondSound});
}

void KDCCPlayerEffect::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mStartSound, mSecondSound});
}

// Counts calamities, not units: each helper of the type adds at most one for the player.
int32_t KDCountPlayerEffects(const KDPlayer& inPlayer, int32_t inType) {
  const KDContagionManager* const theContagion = gWorld.GetContagionManager();
  int32_t theCount = 0;
  for (uint32_t i = 0; theContagion != nullptr && i < theContagion->GetHelperCount(); ++i) {
    const KDContagionHelper* const theHelper = theContagion->GetHelper(i);
    if (theHelper->mCalamity == nullptr || theHelper->mCalamity->GetType() != inType) continue;
    // Type 64 is matched by the calamity's player number, as its helper has no units to look
    // through.
    if (inType == 64 && theHelper->mCalamity->mPlayerNumber == static_cast<int32_t>(inPlayer.GetNumber())) {
      ++theCount;
      continue;
    }
    for (const KDUnit* const theUnit : theHelper->mUnits) {
      if (theUnit->GetOwner() == &inPlayer) {
        ++theCount;
        // One unit is enough; without the break a helper holding two units of the player would
        // count twice.
        break;
      }
    }
  }
  return theCount;
}

int32_t KDGetPlayerEmbargoCount(const KDPlayer& inPlayer) {
  // Two running effects of type 66 and one of type 92 on the player give 3, and the count is 0
  // again only when all of them have ended.
  return KDCountPlayerEffects(inPlayer, 66) + KDCountPlayerEffects(inPlayer, 92);
}

// Marks the calamity as having no helper until Start makes one, so a lookup before then does not
// pick up a stale number.
void KDCCPlayerEffect::PrepareCalamity(KDCalamity& ioCalamity) { ioCalamity.mInteger1 = -1; }

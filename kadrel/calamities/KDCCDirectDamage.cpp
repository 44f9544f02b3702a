// The direct damage: a mark, a channel, one blow.
#include "kadrel/calamities/KDCCDirectDamage.h"

#include <algorithm>
#include <cmath>

#include "engine/se/SESMInstanceNode.h"

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

// Marks a target, waits out the duration and then strikes once for a percentage of its maximum hit
// points. Start sets the mark and notes it in mBool2, Update watches both units and deals the
// blow, and Finish takes the icon off again by that note. The percentage and the two sounds come
// from the record and are shared by every calamity of the class.
void KDCCDirectDamage::InitFromDatabaseRecord(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  mChannelSound = KDCalamityRecordSound(inRecord, 0);
  mImpactSound = KDCalamityRecordSound(inRecord, 1);
  mDamagePercent = inRecord.GetInt32(KDCalamityLayout::kKindIntegers, 0);
}

// Rounds to the nearest whole hit point: at 10 percent, a maximum of 333 gives 33.3 and a blow of
// 33, while 337 gives 33.7 and a blow of 34.
int32_t KDCCDirectDamage::GetBlow(int32_t inMaxHitPoints) const {
  const float theBlow = std::floor(static_cast<float>(inMaxHitPoints) * static_cast<float>(mDamagePercent) * 0.01f + 0.5f);
  // A record's percentage is outside data: the blow stays a hit-point count.
  if (!(theBlow > 0.0f)) return 0;
  // The cap comes before the cast, because converting a float beyond the int32_t range is
  // undefined. A maximum of 2000000000 at 200 percent would be 4.0e9 and is held at 2000000000.
  return theBlow >= 2.0e9f ? 2000000000 : static_cast<int32_t>(theBlow);
}

bool KDCCDirectDamage::Start(KDCalamity& ioCalamity) {
  KDUnit* const theTarget = ioCalamity.mTargetUnit;
  if (theTarget == nullptr || theTarget->mComplexUnit == nullptr) return false;
  // An event of 0 means the type has no mark: neither effect nor icon is given, and mBool2 is not
  // set.
  if (const int32_t theEvent = KDGetCalamityCastEffect(mType); theEvent != 0) {
    KDStartCalamityUnitEffect(theTarget->mComplexUnit, theEvent);
    theTarget->AddCalamityIcon(mType);
    ioCalamity.mBool2 = 1;  // marked
  }
  bool thePlays = true;
  // For these two types the channel is heard only by the caster's player and the target's owner.
  // The answer depends on the local player, so it must guard nothing but the sound.
  if (mType == 1 || mType == 25) {
    const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
    thePlays = theLocal != nullptr && (theLocal == KDCalamityCasterPlayer(ioCalamity) || theLocal == theTarget->GetOwner());
  }
  if (thePlays) KDStartCalamitySound(ioCalamity, mChannelSound);
  return true;
}

int32_t KDCCDirectDamage::Update(KDCalamity& ioCalamity, float inElapsed) {
  KDUnit* const theTargetUnit = ioCalamity.mTargetUnit;
  KDComplexUnit* const theTarget = theTargetUnit != nullptr ? theTargetUnit->mComplexUnit : nullptr;
  KDUnit* const theCaster = ioCalamity.mCaster;
  // The tick counts before AdvanceTime adds it: with a duration of 3000, 2960 elapsed and a tick
  // of 40, the blow falls now.
  if (ioCalamity.mElapsedTime + inElapsed >= mDuration) {
    const bool theAllowed = mType == 1 || (theTarget != nullptr && KDCalamityIsHostileTarget(KDCalamityCasterPlayer(ioCalamity), *theTarget));
    // Hostility and the caster's life count only while there is a caster; without one, a living
    // target is enough.
    if (!KDCalamityUnitAlive(theTarget) || (theCaster != nullptr && (!theAllowed || !KDCalamityUnitAlive(theCaster)))) {
      return kkdCalamityFinished;
    }
    // A negative player number becomes 0 here, since the cast would otherwise turn -1 into
    // 4294967295.
    theTarget->TakeDamage(theCaster, GetBlow(theTarget->GetMaxHitPoints()),
                          static_cast<uint32_t>(std::max(ioCalamity.mPlayerNumber, 0)), false, false);
    KDStartCalamityUnitEffect(theTarget, KDGetCalamityAffectedEffect(mType));
    KDStopCalamityUnitEffect(theTarget, KDGetCalamityCastEffect(mType));
    if (mImpactSound != nullptr) {
      if (SESMInstanceNode* const theNode = mImpactSound->StartInstanceAt(theTarget->GetPosition()); theNode != nullptr) {
        // The started instance comes with a reference that nobody here keeps, so it is given up at
        // once.
        theNode->Dereference();
      }
    }
  } else if (!KDCalamityUnitAlive(theTarget) || (theCaster != nullptr && !KDCalamityUnitAlive(theCaster))) {
    // The mark itself goes with Finish, so that it is taken once.
    KDStopCalamityUnitEffect(theTarget, KDGetCalamityCastEffect(mType));
    return kkdCalamityFinished;
  }
  if (mChannelSound != nullptr) UpdateSound(ioCalamity, -1.0f, true);
  // Nothing records that the blow has fallen, so a single blow rests on the calamity ending in the
  // update that reaches the duration.
  return AdvanceTime(ioCalamity, inElapsed, -1);
}

void KDCCDirectDamage::Finish(KDCalamity& ioCalamity) {
  // Only an icon that Start added is removed, and clearing the flag keeps a second call from
  // removing it again.
  if (ioCalamity.mTargetUnit != nullptr && ioCalamity.mBool2 != 0) {
    ioCalamity.mTargetUnit->RemoveCalamityIcon(mType);
    ioCalamity.mBool2 = 0;
  }
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
}

void KDCCDirectDamage::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
}

bool KDCCDirectDamage::IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) {
  if (inTarget == nullptr || !KDInCalamityTargetSet(*this, inTarget)) {
    return false;
  }
  if (inCaster == nullptr || !KDCalamityIsHostileTarget(inCaster->GetOwner(), *inTarget)) return false;
  // Type 1 also asks for a complex part and a completed unit; the other types take unfinished ones
  // here.
  return mType != 1 || (inTarget->mComplexUnit != nullptr && inTarget->mComplexUnit->mIsComplete != 0);
}

void KDCCDirectDamage::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mChannelSound, mImpactSound});
}

void KDCCDirectDamage::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mChannelSound, mImpactSound});
}

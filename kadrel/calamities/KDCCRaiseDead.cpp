// The raise dead: a reserved corpse rises for the caster's side.
#include "kadrel/calamities/KDCCRaiseDead.h"

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerStatistics.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// How far a risen unit may be put from its corpse, tiles.
constexpr int32_t kRaiseDeadPlacementRings = 4;

}  // namespace

// A corpse is free while its hit points are below 1, no cast has reserved or raised it, and it is
// not yet in the kkdaidDead action. Null, or a unit without a complex part, is not free.
bool KDCCRaiseDead::IsFreeCorpse(const KDUnit* inUnit) {
  const KDComplexUnit* const theDead = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  return theDead != nullptr && theDead->mHitPoints < 1 && !theDead->TestStateBit(kReservedBit) &&
         !theDead->TestStateBit(kRaisedBit) && theDead->mActionID != kkdaidDead;
}

bool KDCCRaiseDead::Start(KDCalamity& ioCalamity) {
  // Asked again although the target was tested when chosen, since another cast may have reserved
  // the corpse in between.
  if (!IsFreeCorpse(ioCalamity.mTargetUnit)) return false;
  KDComplexUnit* const theDead = ioCalamity.mTargetUnit->mComplexUnit;
  KDStartCalamityUnitEffect(theDead, KDGetCalamityCastEffect(mType));
  const GE3DPoint thePosition = theDead->GetPosition();
  // The place is kept in the calamity because the raise replaces the corpse's object; PlaceRisen
  // reads it back at the end.
  ioCalamity.mFloat1 = thePosition.x;
  ioCalamity.mFloat2 = thePosition.y;
  // From here IsFreeCorpse refuses the corpse, so a second cast cannot start on it.
  theDead->SetStateBit(kReservedBit, true);
  return true;
}

int32_t KDCCRaiseDead::Update(KDCalamity& ioCalamity, float inElapsed) {
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, -1);
  // Looks one step ahead, so the raise comes before the time has run out. With a duration of 3000
  // and steps of 100, an elapsed time of 2850 waits, while 2950 would reach 3050 and raises now.
  if (theStatus == kkdCalamityFinished || ioCalamity.mElapsedTime + inElapsed < mDuration) return theStatus;
  KDComplexUnit* const theDead = ioCalamity.mTargetUnit != nullptr ? ioCalamity.mTargetUnit->mComplexUnit : nullptr;
  KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity);
  // Much can change during the wait, so the corpse is tested again. A step after the raise also
  // ends here, because the risen unit is no longer reserved.
  if (theDead == nullptr || thePlayer == nullptr || theDead->mHitPoints >= 1 || !theDead->TestStateBit(kReservedBit) ||
      theDead->TestStateBit(kRaisedBit)) {
    return kkdCalamityFinished;
  }
  // The raise replaces the corpse's object; the manager then moves this
  // calamity's reference to the risen unit, so the corpse is held here.
  theDead->Reference();
  KDComplexUnit* const theRisen = Raise(*theDead, thePlayer->GetNumber());
  // Set even when Raise returned nothing, so the same corpse is not tried twice. The reference
  // taken above keeps the object valid for this.
  theDead->SetStateBit(kRaisedBit, true);
  if (theRisen != nullptr) {
    if (const int32_t theCode = KDGetUnitSpecialKindCode(theRisen); theCode > 0) {
      thePlayer->mStatistics.AddToStat(static_cast<uint32_t>(theCode), 1);
    }
    theRisen->mCanAct = 1;
    // The risen unit may have taken over the corpse's reservation, which would keep it from being
    // raised again after a later death.
    theRisen->SetStateBit(kReservedBit, false);
    PlaceRisen(*theRisen, ioCalamity.mFloat1, ioCalamity.mFloat2);
    theRisen->PlayAnimation(5, -1, 0, true);
    theRisen->PlayAnimation(7, -1, 0, false);
    KDStartCalamityUnitEffect(theRisen, KDGetCalamityAffectedEffect(mType));
  }
  theDead->Dereference();
  return theStatus;
}

// A corpse of the caster's own player is replaced by a unit of the same class; one of another
// player is converted to the caster's side.
KDComplexUnit* KDCCRaiseDead::Raise(KDComplexUnit& ioDead, uint32_t inPlayer) {
  const KDPlayer* const theOwner = ioDead.GetOwner();
  if (theOwner != nullptr && theOwner->GetNumber() == inPlayer) {
    ioDead.SetImmobilized(false, 5000);
    return KDReplaceUnit(&ioDead, inPlayer, ioDead.mUnitClass, true);
  }
  return KDConvertUnitToPlayer(&ioDead, inPlayer, false, true, false);
}

void KDCCRaiseDead::PlaceRisen(KDComplexUnit& ioRisen, float inX, float inY) {
  const GE2DPoint thePoint{inX, inY};
  // The corpse's exact spot comes first, then a free place within four rings of its tile. If
  // neither is found, the unit stays where the raise left it.
  if (KDCanUnitStandAtPoint(thePoint, &ioRisen, nullptr, nullptr, nullptr)) {
    ioRisen.SetPosition(gWorld.GetGroundPoint(GE3DPoint{inX, inY, 0.0f}), true);
    return;
  }
  const U2DPoint theTile = KDCalamityTileOf(GE3DPoint{inX, inY, 0.0f});
  GE3DPoint thePlace;
  if (KDFindPlacementNearPoint(ioRisen, theTile.mX, theTile.mY, kRaiseDeadPlacementRings, thePlace)) {
    ioRisen.SetPosition(thePlace, true);
  }
}

void KDCCRaiseDead::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  // Carries the target over to the new unit, so that the next Update tests the risen unit and not
  // the old object.
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
}

bool KDCCRaiseDead::IsValidTargetUnit(KDComplexUnit*, KDUnit* inTarget) {
  if (inTarget == nullptr || !KDInCalamityTargetSet(*this, inTarget)) {
    return false;
  }
  const KDPlayer* const theOwner = inTarget->GetOwner();
  // Corpses of player 0 and those without an owner cannot be raised.
  return theOwner != nullptr && theOwner->GetNumber() != 0 && IsFreeCorpse(inTarget);
}

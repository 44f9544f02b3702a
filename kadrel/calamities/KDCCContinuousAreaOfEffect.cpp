// The continuous area of effect: its drifting unit and the helper kept
// equal to the units inside the area.
#include "kadrel/calamities/KDCCContinuousAreaOfEffect.h"

#include <algorithm>
#include <vector>

#include "engine/um/UMTypes.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDContagionHelper.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSWindSystem.h"

// Applies an effect to the units inside an area and keeps that set current while the calamity
// runs. The functor built from the record says what the effect is; the first Update past the
// threshold hands it to a helper, whose id goes into mInteger1, with mBool1 marking that the id is
// valid. Later updates move the drifting unit, if the kind has one, and then match the helper's
// units to the area around it. Finish removes that unit and destroys the helper.
void KDCCContinuousAreaOfEffect::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  ReadAreaFields(inRecord);
  // Of the one-time fields this kind keeps only the sound, the radius and
  // the +184 value.
  mShotValue = 0.0f;
  mSquareHalfSize = 0;
  mBombClass = 0;
  mStartThreshold = 0;
  mApplyDelay = 0;
  mSpawnClass = inRecord.GetInt32(kUnitClass);
  mAreaRadiusValue = mRadius;
  if (mType == 40) {
    auto theFunctor = std::make_unique<KDAEOneTimeFunctor>(*this, inRecord);
    // mShotValue was cleared above, so this bonus is 0 for type 40.
    theFunctor->mBonusA = mShotValue;
    theFunctor->mBonusB = static_cast<float>(inRecord.GetInt32(kKindIntegers, 2));
    theFunctor->mPercentage = mRecordValue184;
    mFunctor = std::move(theFunctor);
  } else {
    mFunctor = std::make_unique<KDAreaEffectFunctor>(*this, inRecord);
  }
}

bool KDCCContinuousAreaOfEffect::Start(KDCalamity& ioCalamity) {
  bool theAccepted = false;
  if (KDCalamityCaster(ioCalamity) != nullptr) {
    // A caster is enough for the cast to be accepted, even if no drifting unit can be made; the
    // area then stays at the target point. A cast without a caster is accepted only if the class
    // has a sound.
    theAccepted = true;
    KDUnitClass* const theClass = Drifts() ? KDGetUnitClass(mSpawnClass) : nullptr;
    KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity);
    if (theClass != nullptr && thePlayer != nullptr) {
      const GE3DPoint& thePoint = ioCalamity.mTargetLocation;
      KDUnit* const theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{thePoint.x, thePoint.y, thePoint.z}, 0.0f);
      if (theUnit != nullptr) {
        if (theUnit->mComplexUnit != nullptr) theUnit->mComplexUnit->SetConstructionComplete(true, false, true);
        ioCalamity.SetTargetUnit(theUnit);
        // Drops the reference from creation, once the calamity has been given the unit.
        theUnit->Dereference();
      }
    }
  }
  if (mSound != nullptr) {
    KDStartCalamitySound(ioCalamity, mSound);
    theAccepted = true;
  }
  return theAccepted;
}

int32_t KDCCContinuousAreaOfEffect::Update(KDCalamity& ioCalamity, float inElapsed) {
  // Until mBool1 is set, mInteger1 does not hold a helper id, so -1 is passed instead.
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, ioCalamity.mBool1 != 0 ? ioCalamity.mInteger1 : -1);
  if (mSound != nullptr) UpdateSound(ioCalamity, -1.0f, true);
  if (ioCalamity.mElapsedTime < static_cast<float>(mStartThreshold)) return theStatus;
  if (ioCalamity.mBool1 == 0) {
    // The helper is given a bare pointer to the functor this class owns, so mFunctor must not be
    // replaced while such a calamity is running.
    ioCalamity.mInteger1 = KDCreateCalamityHelper(mFunctor.get(), ioCalamity, nullptr);
    ApplyArea(ioCalamity);
    ioCalamity.mBool1 = 1;
  } else {
    if (Drifts()) {
      // The order matters: a dead unit is let go before Drift would move it, and the area is
      // refreshed last so that it is gathered around the new position.
      ReleaseLostUnit(ioCalamity);
      Drift(ioCalamity, inElapsed);
    }
    RefreshArea(ioCalamity);
  }
  return theStatus;
}

void KDCCContinuousAreaOfEffect::ReleaseLostUnit(KDCalamity& ioCalamity) {
  const KDUnit* const theUnit = ioCalamity.mTargetUnit;
  // A unit is lost when it is dead, invalid or waiting for deletion. An id without a pointer also
  // counts, so that no stale id stays behind.
  const bool theLost = theUnit != nullptr ? theUnit->mHitPoints <= 0 || !theUnit->mIsValid || theUnit->mQueuedForDelete != 0
                                          : ioCalamity.mTargetUnitID != -1;
  if (theLost) ioCalamity.SetTargetUnit(nullptr);
}

void KDCCContinuousAreaOfEffect::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  if (Drifts() && inOld != nullptr && inOld == ioCalamity.mTargetUnit) ioCalamity.SetTargetUnit(inNew);
}

void KDCCContinuousAreaOfEffect::RefreshArea(KDCalamity& ioCalamity) {
  KDContagionHelper* const theHelper = KDFindCalamityHelper(ioCalamity.mInteger1);
  // Areas that neither drift nor are of type 40 keep the units ApplyArea gave them at the start.
  if (theHelper == nullptr || (mType != 40 && !Drifts())) return;
  std::vector<KDUnit*> theUnits;
  if (mType == 40) {
    CollectAreaUnits(ioCalamity.mTargetLocation, mAreaRadiusValue, theUnits);
    // A cast without a caster is judged by the calamity's own player.
    const KDPlayer* theJudge = KDCalamityCasterPlayer(ioCalamity);
    if (theJudge == nullptr) theJudge = KDCalamityPlayer(ioCalamity);
    std::erase_if(theUnits, [this, theJudge](const KDUnit* inUnit) {
      // With no player to judge by, every unit is dropped and the helper ends up empty.
      return theJudge == nullptr || !theJudge->HasRelation(inUnit->GetOwner(), mTargetRelation);
    });
  } else {
    // The target point follows the drifting unit; without it (none could be
    // made, or it was lost) the area stays there.
    if (const KDUnit* const theCentre = ioCalamity.mTargetUnit; theCentre != nullptr) {
      ioCalamity.mTargetLocation = theCentre->GetPosition();
    }
    CollectAreaUnits(ioCalamity.mTargetLocation, mAreaRadiusValue, theUnits);
  }
  SyncHelperUnits(*theHelper, theUnits);
}

void KDCCContinuousAreaOfEffect::Drift(KDCalamity& ioCalamity, float inElapsed) const {
  KDUnit* const theUnit = ioCalamity.mTargetUnit;
  const RTSWindSystem* const theWind = gWorld.GetWindSystem();
  if (theUnit == nullptr || theUnit->mComplexUnit == nullptr || theWind == nullptr) return;
  const GE3DPoint thePosition = theUnit->GetPosition();
  float theWindX = 0.0f;
  float theWindY = 0.0f;
  theWind->GetWindAt(thePosition.x, thePosition.y, theWindX, theWindY);
  // The factor is 1/8000 per ms: over 1000 ms the share is 0.125, so a wind of 8 moves the unit by
  // 1. Scaling by the elapsed time keeps the speed the same for short and long ticks.
  const float theShare = inElapsed * 0.000125f;
  const float theX = thePosition.x + theWindX * theShare;
  const float theY = thePosition.y + theWindY * theShare;
  theUnit->mComplexUnit->SetPosition(GE3DPoint{theX, theY, KDCalamityGroundHeight(theX, theY)}, true);
}

void KDCCContinuousAreaOfEffect::Finish(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
  ioCalamity.RemoveVisualEffect(true);
  // A unit that has already died is released first, so that it is not killed a second time below.
  if (Drifts()) ReleaseLostUnit(ioCalamity);
  if (Drifts() && ioCalamity.mTargetUnit != nullptr) {
    RemoveDriftingUnit(*ioCalamity.mTargetUnit);
    ioCalamity.SetTargetUnit(nullptr);
  }
  KDDestroyCalamityHelper(ioCalamity.mInteger1);
}

void KDCCContinuousAreaOfEffect::RemoveDriftingUnit(KDUnit& ioUnit) {
  // Killing and taking the unit off its owner's lists belong together; both Finish and
  // RemoveOwnUnitsOfDropped rely on this pair.
  ioUnit.Kill(false, false, false, true, nullptr);
  if (KDPlayer* const theOwner = ioUnit.GetOwner(); theOwner != nullptr) theOwner->RemoveUnitFromLists(&ioUnit);
}

void KDCCContinuousAreaOfEffect::RemoveOwnUnitsOfDropped(KDCalamity& ioCalamity) const {
  // Only the unit goes: the dropped cloud's other effects were never
  // restored, so ending it the normal way would undo what is not there.
  if (!Drifts() || ioCalamity.mTargetUnitID < 0) return;
  // Searches the world by the stored id, so it does not depend on mTargetUnit being set. The cast
  // gives null when nothing is found or the object is not a KDUnit.
  auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(ioCalamity.mTargetUnitID)));
  if (theUnit == nullptr || theUnit->mHitPoints <= 0 || !theUnit->mIsValid || theUnit->mQueuedForDelete != 0) return;
  RemoveDriftingUnit(*theUnit);
}

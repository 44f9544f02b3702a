// The resource rubble: the wait, the world's marker and the end once the
// marker is cleared.
#include "kadrel/calamities/KDCCResourceRubble.h"

#include "engine/se/SESMInstanceNode.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// The marked calamity's elapsed time once the marker is set.
constexpr float kMarked = -1.0f;

}  // namespace

// Reads the common fields first, then the parts only this kind uses. Start and Update share these
// values across all casts of the class, so nothing about a single cast is kept here.
void KDCCResourceRubble::InitFromDatabaseRecord(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  mFirstSound = KDCalamityRecordSound(inRecord, 0);
  mSecondSound = KDCalamityRecordSound(inRecord, 1);
  // Update takes a marker of 0 to mean cleared, so only a value other than 0 keeps the site as
  // rubble after the marker is set.
  mMarkerValue = inRecord.GetInt32(KDCalamityLayout::kKindIntegers, 0);
}

// A missing caster, or one without a class, counts as a ground cast: the cast effect plays and the
// full duration is waited out.
bool KDCCResourceRubble::Start(KDCalamity& ioCalamity) {
  KDUnit* const theTarget = ioCalamity.mTargetUnit;
  if (theTarget == nullptr) return false;
  const KDUnit* const theCaster = ioCalamity.mCaster;
  const bool theAirborne = theCaster != nullptr && theCaster->mUnitClass != nullptr &&
                           (theCaster->mUnitClass->mMovementDomain & kkdmdAir) != 0;
  const int32_t theCastEffect = KDGetCalamityCastEffect(mType);
  // An effect number of 0 means that the type has no cast effect.
  if (!theAirborne && theCastEffect != 0) theTarget->StartEffect(theCastEffect, 0, nullptr);
  KDStartCalamitySound(ioCalamity, mFirstSound);
  // From the air the marker is set at the first update.
  if (theAirborne) ioCalamity.mElapsedTime = mDuration;
  return true;
}

// mElapsedTime carries two states: it counts up to the duration, then holds kMarked. With a
// duration of 5000, a count of 4900 and a step of 200 give 5100, so the marker is set and -1
// stored. Later updates skip that branch and only watch the marker.
int32_t KDCCResourceRubble::Update(KDCalamity& ioCalamity, float inElapsed) {
  KDUnit* const theTarget = ioCalamity.mTargetUnit;
  if (theTarget == nullptr) return kkdCalamityFinished;
  if (ioCalamity.mElapsedTime != kMarked) {
    const float theTime = ioCalamity.mElapsedTime + inElapsed;
    if (theTime >= mDuration) {
      const GE3DPoint thePosition = theTarget->GetPosition();
      const int32_t theAffected = KDGetCalamityAffectedEffect(mType);
      // The marker must be read before it is set below: a site that already carries one gets no
      // second affected effect.
      if (gWorld.GetUnitMarker(theTarget) == 0 && theAffected != 0) theTarget->StartEffect(theAffected, 0, nullptr);
      if (mFirstSound != nullptr) ioCalamity.SetSound1(nullptr);
      if (mSecondSound != nullptr) {
        // The node is handed to the calamity before this method drops its own reference. The other
        // order could free the node while it is still needed.
        if (SESMInstanceNode* const theNode = mSecondSound->StartInstanceAt(thePosition)) {
          ioCalamity.SetSound2(theNode);
          theNode->Dereference();
        }
      }
      gWorld.SetUnitMarker(theTarget, mMarkerValue);
      ioCalamity.mElapsedTime = kMarked;
    } else {
      ioCalamity.mElapsedTime = theTime;
      if (mFirstSound != nullptr) UpdateSound(ioCalamity, -1.0f, true);
    }
  }
  if (mSecondSound != nullptr) UpdateSound(ioCalamity, -1.0f, false);
  // The marker is the only signal that ends the rubble. Something outside this class clears it,
  // and the next update sees the 0.
  if (ioCalamity.mElapsedTime == kMarked && gWorld.GetUnitMarker(theTarget) == 0) return kkdCalamityFinished;
  return kRunning;
}

void KDCCResourceRubble::Finish(KDCalamity& ioCalamity) {
  const int32_t theAffected = KDGetCalamityAffectedEffect(mType);
  // The target can be gone by the end, so both the unit and its complex unit are tested before the
  // effect is stopped.
  if (ioCalamity.mTargetUnit != nullptr && ioCalamity.mTargetUnit->mComplexUnit != nullptr && theAffected != 0) {
    ioCalamity.mTargetUnit->StopEffect(theAffected);
  }
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
}

// The set number is tested for a negative value before the cast, as -1 would otherwise become
// 4294967295.
bool KDCCResourceRubble::IsValidTargetUnit(KDComplexUnit*, KDUnit* inTarget) {
  return inTarget != nullptr && inTarget->mUnitClass != nullptr && mTargetUnitSet >= 0 &&
         inTarget->mUnitClass->IsInUnitSet(static_cast<uint32_t>(mTargetUnitSet));
}

void KDCCResourceRubble::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
}

void KDCCResourceRubble::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mFirstSound, mSecondSound});
}

void KDCCResourceRubble::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mFirstSound, mSecondSound});
}

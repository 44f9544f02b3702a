// The frenzy: a bonus, then exhaustion, then the unit's own values again.
#include "kadrel/calamities/KDCCBanzai.h"

#include "engine/se/SESMInstanceNode.h"

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/units/KDComplexUnit.h"

namespace {

// Changes a unit's reload rate and move speed by adding amounts and later adding their opposites,
// so the values return to where they began. mInteger1 holds the phase and so records which amounts
// are on the unit now; a change to one without the other would make the end take back the wrong
// amounts. PrepareCalamity sets the phase before Start puts the bonuses on, Update makes the one
// switch to exhaustion, and Finish or ReplaceUnit undoes whatever the phase names. Setting
// mInteger2 to -1 makes the next Update report the end, whatever time is left.
constexpr int32_t kBanzaiFrenzy = -1;
constexpr int32_t kBanzaiExhaustion = 0;
/// The frenzy went to a unit of another player: nothing is left to undo.
constexpr int32_t kBanzaiCarriedOff = 1;

}  // namespace

void KDCCBanzai::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  // The common fields are copied first, because mDuration is read into mDurationMs below.
  CopyCommonFields(inRecord);
  mVisualEffect = KDCalamityRecordEffect(inRecord);
  mSound1 = KDCalamityRecordSound(inRecord, 0);
  mSound2 = KDCalamityRecordSound(inRecord, 1);
  mDurationMs = static_cast<int32_t>(mDuration);
  mExhaustionShare = inRecord.GetFloat(kKindParameters, 0);
  mRateBonus = inRecord.GetFloat(kKindParameters, 1);
  mSpeedBonus = inRecord.GetFloat(kKindParameters, 2);
  // The penalties are amounts to subtract: a positive number here lowers the unit's value during
  // exhaustion.
  mRatePenalty = inRecord.GetFloat(kKindParameters, 3);
  mSpeedPenalty = inRecord.GetFloat(kKindParameters, 4);
}

float KDCCBanzai::GetExhaustionTime() const {
  const auto theDuration = static_cast<float>(mDurationMs);
  // The share is counted back from the end: 20000 ms with a share of 0.25 gives 20000 - 5000 =
  // 15000 ms. A share of 0 puts the switch at the full duration.
  return theDuration - theDuration * mExhaustionShare;
}

void KDCCBanzai::PrepareCalamity(KDCalamity& ioCalamity) {
  ioCalamity.mInteger1 = kBanzaiFrenzy;
  const KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  // A caster that is dead or off the map marks the calamity to end at its first update. A missing
  // caster leaves 0 here, since Start refuses that case itself.
  ioCalamity.mInteger2 = theCaster != nullptr && (theCaster->mTileX == kRTSOffMap || theCaster->mHitPoints <= 0) ? -1 : 0;
}

bool KDCCBanzai::Start(KDCalamity& ioCalamity) {
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  if (theCaster == nullptr || theCaster->mHitPoints <= 0) return false;
  ioCalamity.StartVisualEffect(mVisualEffect);
  if (!BeginFrenzy(ioCalamity, *theCaster, false)) return false;
  KDStartCalamitySound(ioCalamity, mSound1);
  if (mSound2 != nullptr) {
    if (SESMInstanceNode* const theNode = mSound2->StartInstance(); theNode != nullptr) {
      ioCalamity.SetSound2(theNode);
      // Gives up the reference that came with StartInstance, now that the calamity has been handed
      // the node; Finish stops the sound through the calamity.
      theNode->Dereference();
    }
  }
  return true;
}

// Adds instead of setting, so a change other code makes to the same values in the meantime
// survives when this amount is taken off again.
void KDCCBanzai::AddToUnit(KDComplexUnit& ioUnit, float inRate, float inSpeed) {
  ioUnit.mCombatState.mReloadRate += inRate;
  ioUnit.mMoveSpeedFactorA += inSpeed;
}

bool KDCCBanzai::BeginFrenzy(KDCalamity& ioCalamity, KDComplexUnit& ioUnit, bool inReplacement) {
  // A second cast does not stack. It restarts the calamity already on the unit, charges the mana
  // here and returns false, so that Start refuses the new one. A replacement skips this test,
  // because it carries on an existing calamity.
  if (ioUnit.TestStateBit(kFrenzyBit) && !inReplacement) {
    KDCalamity* theOther = nullptr;
    if (!KDCalamityManager::Instance().FindOtherCalamityAffectingUnit(&ioCalamity, ioUnit, theOther)) return false;
    if (auto* const theClass = dynamic_cast<KDCCBanzai*>(theOther->mClass); theClass != nullptr) theClass->Refresh(*theOther);
    ioUnit.mSpecialEnergy -= GetManaCost();
    return false;
  }
  // A replacement made during exhaustion gets only the penalties. EndFrenzy has just taken the
  // same penalties off the old unit, and the later end will add them back to the new one.
  if (inReplacement && ioCalamity.mInteger1 == kBanzaiExhaustion) {
    AddToUnit(ioUnit, -mRatePenalty, -mSpeedPenalty);
    ioUnit.AddCalamityIcon(mType);
    KDStartCalamityUnitEffect(&ioUnit, kExhaustionEffect);
    ioUnit.SetStateBit(kFrenzyBit, true);
    return true;
  }
  AddToUnit(ioUnit, mRateBonus, mSpeedBonus);
  // The computer player's attack subgroup recomputes its values from its
  // members when it next plans.
  ioUnit.SetStateBit(kFrenzyBit, true);
  ioUnit.AddCalamityIcon(mType);
  KDStartCalamityUnitEffect(&ioUnit, KDGetCalamityAffectedEffect(mType));
  return true;
}

void KDCCBanzai::Refresh(KDCalamity& ioCalamity) {
  if (ioCalamity.mInteger1 == kBanzaiExhaustion) {
    if (KDComplexUnit* const theUnit = KDCalamityCaster(ioCalamity); theUnit != nullptr) {
      // Goes from below normal straight to above it: with a bonus of 0.5 and a penalty of 0.25, a
      // rate of 0.75 rises by 0.75 to 1.5. In the frenzy phase the bonus is still on, so only the
      // time is reset.
      AddToUnit(*theUnit, mRatePenalty + mRateBonus, mSpeedPenalty + mSpeedBonus);
      KDStopCalamityUnitEffect(theUnit, kExhaustionEffect);
      KDStartCalamityUnitEffect(theUnit, KDGetCalamityAffectedEffect(mType));
    }
    ioCalamity.mInteger1 = kBanzaiFrenzy;
  }
  ioCalamity.mElapsedTime = 0.0f;
}

int32_t KDCCBanzai::Update(KDCalamity& ioCalamity, float inElapsed) {
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, -1);
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  if (theCaster != nullptr && theCaster->mHitPoints < 1) {
    // The death of the caster ends the calamity early, whatever AdvanceTime answered.
    ioCalamity.mInteger2 = -1;
  } else if (theCaster != nullptr && ioCalamity.mElapsedTime >= GetExhaustionTime() && ioCalamity.mInteger1 == kBanzaiFrenzy) {
    // Takes the bonus off and the penalty on in one step: a normal rate of 1.0 raised to 1.5 drops
    // by 0.5 + 0.25 to 0.75. The phase test lets this happen once per frenzy; a repeat would lower
    // the values again.
    AddToUnit(*theCaster, -mRateBonus - mRatePenalty, -mSpeedBonus - mSpeedPenalty);
    ioCalamity.mInteger1 = kBanzaiExhaustion;
    KDStopCalamityUnitEffect(theCaster, KDGetCalamityAffectedEffect(mType));
    KDStartCalamityUnitEffect(theCaster, kExhaustionEffect);
  }
  return ioCalamity.mInteger2 == -1 ? kkdCalamityFinished : theStatus;
}

void KDCCBanzai::EndFrenzy(KDCalamity& ioCalamity, KDComplexUnit& ioUnit) {
  if (ioCalamity.mInteger1 == kBanzaiCarriedOff) return;
  if (ioCalamity.mInteger1 == kBanzaiFrenzy) {
    AddToUnit(ioUnit, -mRateBonus, -mSpeedBonus);
    KDStopCalamityUnitEffect(&ioUnit, KDGetCalamityAffectedEffect(mType));
  } else {
    // Exhaustion left the unit the penalty below normal, so adding it back restores the value:
    // 0.75 + 0.25 = 1.0.
    AddToUnit(ioUnit, mRatePenalty, mSpeedPenalty);
    KDStopCalamityUnitEffect(&ioUnit, kExhaustionEffect);
  }
  ioUnit.SetStateBit(kFrenzyBit, false);
  ioUnit.RemoveCalamityIcon(mType);
}

void KDCCBanzai::Finish(KDCalamity& ioCalamity) {
  if (KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity); theCaster != nullptr) {
    EndFrenzy(ioCalamity, *theCaster);
  } else {
    ioCalamity.mInteger2 = -1;
  }
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
  ioCalamity.RemoveVisualEffect(true);
}

void KDCCBanzai::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  KDComplexUnit* const theOld = inOld != nullptr ? inOld->mComplexUnit : nullptr;
  if (theOld == nullptr || theOld != KDCalamityCaster(ioCalamity)) {
    ioCalamity.ReplaceUnitReferences(inOld, inNew);
    return;
  }
  // The old unit is cleared while the phase still tells what it carries. EndFrenzy leaves the
  // phase alone, so BeginFrenzy can give the new unit the same one, and the elapsed time runs on.
  EndFrenzy(ioCalamity, *theOld);
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
  KDComplexUnit* const theNew = inNew != nullptr ? inNew->mComplexUnit : nullptr;
  if (theNew != nullptr && theNew->GetOwner() == theOld->GetOwner()) {
    BeginFrenzy(ioCalamity, *theNew, true);
  } else {
    // Nobody carries the frenzy on: its end must not take anything back.
    ioCalamity.mInteger1 = kBanzaiCarriedOff;
    // Asks Update for the end; when Finish then comes to EndFrenzy, the phase set above makes it
    // return without touching the new unit.
    ioCalamity.mInteger2 = -1;
  }
}

bool KDCCBanzai::AffectsUnit(const KDCalamity& inCalamity, const KDUnit& inUnit) const {
  return inCalamity.mCasterID == static_cast<int32_t>(inUnit.mUnitID);
}

void KDCCBanzai::OnCalamityLoaded(KDCalamity& ioCalamity) {
  if (KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
      theCaster != nullptr && ioCalamity.mInteger1 != kBanzaiCarriedOff) {
    if (!KDUnitVersionAtLeast(ioCalamity.mRestoredMajor, ioCalamity.mRestoredMinor, kkdsvUnitLiveStateMinor)) {
      // The sign follows the saved phase: a plain rate of 1.0 becomes 1.5 in the frenzy with a
      // bonus of 0.5, or 0.75 in exhaustion with a penalty of 0.25.
      theCaster->mCombatState.mReloadRate += ioCalamity.mInteger1 == kBanzaiFrenzy ? mRateBonus : -mRatePenalty;
    }
    theCaster->SetStateBit(kFrenzyBit, true);
  }
}

void KDCCBanzai::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mSound1, mSound2});
}

void KDCCBanzai::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mSound1, mSound2});
}

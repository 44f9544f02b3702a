// Unit attribute effects: the set, add and scale rules on a player's class
// upgrades (and the player-level attributes), the rescaling of existing
// units, and the reverse of each change.
#include "kadrel/tech_tree/KDUnitAttributeEffects.h"

#include <cmath>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/database/KDGameplayTables.h"

namespace {
// Applies one effect to a player or to the player's class upgrades, or takes it back. Both public
// functions end in Run, which finds the player, sends player-level attributes to ChangePlayer and
// passes the rest to ChangeClass, once for each entry of TargetClasses. FloatRule and IntRule work
// out the new value from the class's base and the upgrade's current value. Hit points and flight
// time also rescale units that already exist. No earlier value is stored, so a reversal is
// calculated from the same effect and the same base.
constexpr float kRuleEpsilon = 0.0001f;
/// Attributes 16..21 change armour entries 0, 2, 1, 3, 5, 4.
constexpr size_t kArmorEntry[6] = {0, 2, 1, 3, 5, 4};
/// Attributes 35, 36, 37, 51, 52, 53, 55, 56 in flag order.
constexpr int32_t kFlagAttributes[8] = {35, 36, 37, 51, 52, 53, 55, 56};

// The first non-zero of add, scale and set decides; b is the base and c the current value. Scaling
// adds a share of the base, not of the current value, so several scale effects add up: base 10,
// current 12 and scale 0.5 give 17, and the reverse gives 12 again. Reversing a set returns the
// base, not the value held before. With all three at zero the result is 0, not c.
float FloatRule(const KDEventEffect& e, float b, float c, bool inReverse) {
  if (e.mAddValue != 0.0f) return inReverse ? c - e.mAddValue : c + e.mAddValue;
  if (e.mScaleValue != 0.0f) return inReverse ? c - b * e.mScaleValue : b * e.mScaleValue + c;
  if (e.mSetValue != 0.0f) return inReverse ? b : e.mSetValue;
  return 0.0f;
}

// Same precedence as FloatRule, but the step is cut to a whole number before it is added or
// subtracted, so both directions use the same step.
int32_t IntRule(const KDEventEffect& e, int32_t b, int32_t c, bool inReverse) {
  if (e.mAddValue != 0.0f) {
    const int32_t theAdd = static_cast<int32_t>(e.mAddValue);
    return inReverse ? c - theAdd : c + theAdd;
  }
  if (e.mScaleValue != 0.0f) {
    // The epsilon keeps a product that lands a hair under a whole number from losing one: 28.99999
    // becomes 29, not 28.
    const int32_t theStep = static_cast<int32_t>(static_cast<float>(b) * e.mScaleValue + kRuleEpsilon);
    return inReverse ? c - theStep : c + theStep;
  }
  if (e.mSetValue != 0.0f) return inReverse ? b : static_cast<int32_t>(e.mSetValue);
  return 0;
}

// The position in kFlagAttributes is the index into mAttributeFlags, so reordering that table
// moves the stored flags. Attribute 51 gives 3. Callers cast the result to size_t, so they must
// pass only attributes from the table.
int32_t FlagIndex(int32_t inAttribute) {
  for (int32_t i = 0; i < 8; ++i) {
    if (kFlagAttributes[i] == inAttribute) return i;
  }
  return -1;
}

// A class passed in wins over a unit list, and either wins over the effect's own target. From a
// unit list, each unit contributes its class without merging duplicates.
std::vector<KDUnitClass*> TargetClasses(const KDEventEffect& e, const std::vector<KDUnit*>* inUnits, KDUnitClass* inClass) {
  std::vector<KDUnitClass*> theClasses;
  if (inClass != nullptr) {
    theClasses.push_back(inClass);
  } else if (inUnits == nullptr) {
    // An id that yields no class falls through to the effect's unit set.
    KDUnitClass* theClass = e.mUnitClassID != -1 ? KDGetUnitClass(e.mUnitClassID) : nullptr;
    if (theClass != nullptr) {
      theClasses.push_back(theClass);
    } else if (e.mUnitSetIndex != -1) {
      for (int32_t theID = 0; theID <= kkdMaxUnitClassID; ++theID) {
        KDUnitClass* theMember = KDGetUnitClass(theID);
        if (theMember != nullptr && gUnitSetManager.UnitSetContainsClass(theID, e.mUnitSetIndex)) theClasses.push_back(theMember);
      }
    }
  } else {
    for (KDUnit* theUnit : *inUnits) {
      if (theUnit != nullptr && theUnit->mUnitClass != nullptr) theClasses.push_back(theUnit->mUnitClass);
    }
  }
  return theClasses;
}

/// Every unit of the player of the class, registered and pending, in order.
std::vector<KDUnit*> UnitsOfClass(KDPlayer& inPlayer, const KDUnitClass* inClass) {
  std::vector<KDUnit*> theUnits;
  for (RTSUnit* u = inPlayer.GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    if (static_cast<KDUnit*>(u)->mUnitClass == inClass) theUnits.push_back(static_cast<KDUnit*>(u));
  }
  for (RTSUnit* u : inPlayer.GetPendingUnits()) {
    if (static_cast<KDUnit*>(u)->mUnitClass == inClass) theUnits.push_back(static_cast<KDUnit*>(u));
  }
  return theUnits;
}

// Keeps each unit's share of its hit points: 50 of 100 becomes 60 when the maximum rises to 120.
// An old value of 0 has no ratio and would divide by zero. Units without hit points and unfinished
// complex units keep what they have.
void RescaleHitPoints(KDPlayer& inPlayer, const KDUnitClass* inClass, int32_t inOld, int32_t inNew) {
  if (inOld == 0 || KDTechWorldIsLoading()) return;
  // The units are gathered into a list first, so SetHitPoints runs outside the walk along the
  // player's unit chain.
  for (KDUnit* theUnit : UnitsOfClass(inPlayer, inClass)) {
    if (theUnit->mHitPoints <= 0) continue;
    if (theUnit->IsComplex() && theUnit->mComplexUnit->mIsComplete == 0) continue;
    theUnit->SetHitPoints(KDRescaleUp(theUnit->mHitPoints, inOld, inNew), false);
  }
}

// Same ratio rule for the remaining flight time. Units with no flight time left are passed over,
// so the change does not revive them.
void RescaleFlightTime(KDPlayer& inPlayer, const KDUnitClass* inClass, int32_t inOld, int32_t inNew) {
  if (inOld == 0 || KDTechWorldIsLoading()) return;
  for (KDUnit* theUnit : UnitsOfClass(inPlayer, inClass)) {
    KDComplexUnit* theComplex = theUnit->mComplexUnit;
    if (theComplex == nullptr || theUnit->mHitPoints <= 0 || theComplex->mFlightTime <= 0) continue;
    const int32_t theValue = KDRescaleUp(theComplex->mFlightTime, inOld, inNew);
    if (theValue != theComplex->mFlightTime) theComplex->mFlightTime = theValue;
  }
}

// The variant's factor is a bonus on top of 1: 0.25 on a base of 200 gives 250. Scale and set
// rules for hit points thus start from the variant's value, not the raw class value.
int32_t HitPointBase(const KDUnitClass& inClass) {
  const KDGameVariant* theVariant = KDUnitClassUpgrade::GetGameVariant().mVariant;
  const float theFactor = theVariant != nullptr ? theVariant->GetUnitClassFactor(inClass.mClassID) : 0.0f;
  return static_cast<int32_t>((1.0f + theFactor) * static_cast<float>(inClass.mBaseHitPoints));
}

/// One class attribute, applied or reversed. 9 for an attribute that the
/// direction does not handle.
int32_t ChangeClass(const KDEventEffect& e, KDPlayer& inPlayer, KDUnitClass& inClass, bool inReverse, bool inWholeClassTarget) {
  KDUnitClassUpgrade* u = inPlayer.GetClassUpgrade(inClass.mClassID);
  // A class without an upgrade counts as done, so it does not spoil the result that Run reports.
  if (u == nullptr) return kkdeDone;
  const KDUnitClass& c = inClass;
  const int32_t a = e.mAttribute;
  switch (a) {
    case 1: u->mAttack = FloatRule(e, static_cast<float>(c.mBaseAttack), u->mAttack, inReverse); return kkdeDone;
    case 2: u->mReloadTime = IntRule(e, c.mBaseReloadTime, u->mReloadTime, inReverse); return kkdeDone;
    case 3: {
      // The rule works on the effective range, not on the bonus alone: base 20, factor 1, bonus 4
      // and an add of 2 hand 26 to SetRangeBonus.
      const float theCurrent = c.mBaseRange * u->mRangeFactor + u->mRangeBonus;
      u->SetRangeBonus(FloatRule(e, c.mBaseRange, theCurrent, inReverse));
      return kkdeDone;
    }
    case 4: u->mLineOfSight = FloatRule(e, c.mLineOfSight, u->mLineOfSight, inReverse); return kkdeDone;
    case 5: u->mAreaEffect = FloatRule(e, c.mBaseAreaEffect, u->mAreaEffect, inReverse); return kkdeDone;
    case 6: {
      // The old maximum is needed for the ratio, so it is read before the write. The floor of 1
      // also keeps the next change from starting at 0, which RescaleHitPoints would ignore.
      const int32_t theOld = u->mHitPoints;
      u->mHitPoints = std::max(IntRule(e, HitPointBase(c), u->mHitPoints, inReverse), 1);
      RescaleHitPoints(inPlayer, &inClass, theOld, u->mHitPoints);
      return kkdeDone;
    }
    case 7:
      if (inReverse) return kkdeNotRun;
      u->mSecondaryClass = KDGetUnitClass(e.mSecondUnitClassID);
      return kkdeDone;
    case 8:
      if (inReverse) return kkdeNotRun;
      u->mAttribute8Value = e.mIntegerValue;
      return kkdeDone;
    case 9: u->SetSpeed(FloatRule(e, c.mMaxVelocity, u->mSpeed, inReverse)); return kkdeDone;
    case 10: {
      const int32_t theOld = u->mFlightTime;
      // There is no floor here: once the value is 0, the next change finds no ratio and leaves the
      // units' flight times alone.
      u->mFlightTime = IntRule(e, c.mBaseFlightTime, u->mFlightTime, inReverse);
      RescaleFlightTime(inPlayer, &inClass, theOld, u->mFlightTime);
      return kkdeDone;
    }
    case 11:
      u->mTechValues.mMoraleRadius = FloatRule(e, c.mTechBase.mMoraleRadius, u->mTechValues.mMoraleRadius, inReverse);
      return kkdeDone;
    case 16: case 17: case 18: case 19: case 20: case 21: {
      const size_t k = kArmorEntry[a - 16];
      u->mStatusAttributes[k] = FloatRule(e, static_cast<float>(c.mStatusAttributes[k]), u->mStatusAttributes[k], inReverse);
      return kkdeDone;
    }
    case 22:
      u->mTechValues.mRegeneration = IntRule(e, c.mTechBase.mRegeneration, u->mTechValues.mRegeneration, inReverse);
      return kkdeDone;
    case 25: case 34: return inReverse ? kkdeNotRun : kkdeDone;
    case 26: case 27: case 28: case 29: case 31: case 32: case 33: {
      if (inReverse) return kkdeNotRun;
      // The attribute numbers skip 30 while the rates are stored without a gap: 26 to 29 give 0 to
      // 3, and 31 to 33 give 4 to 6.
      const size_t k = a <= 29 ? static_cast<size_t>(a - 26) : static_cast<size_t>(a - 27);
      if (e.mAddValue != 0.0f) {
        u->mRates[k] += static_cast<int32_t>(e.mAddValue);
      } else if (e.mScaleValue != 0.0f) {
        // Adds a share of the class's own rate, cut towards zero without the epsilon that IntRule
        // uses.
        u->mRates[k] += static_cast<int32_t>(static_cast<float>(c.mRates[k]) * e.mScaleValue);
      } else if (e.mSetValue != 0.0f) {
        u->mRates[k] = static_cast<int32_t>(e.mSetValue);
      }
      return kkdeDone;
    }
    case 35: case 36: case 37:
      // The effect's values play no part for these three: applying sets the flag and reversing
      // clears it. Attributes 51 to 53, 55 and 56 go by mSetValue instead.
      u->mAttributeFlags[static_cast<size_t>(FlagIndex(a))] = inReverse ? 0 : 1;
      return kkdeDone;
    case 40:
      if (inReverse) return kkdeNotRun;
      // Zone types come with the area-effect manager: the class's own
      // template is replaced by the effect's, zone type 0 for both.
      for (int32_t theOwn : c.mUpgradeEffectIDs) {
        // One non-zero id is enough to trigger the replacement, and the break keeps it from
        // happening twice.
        if (theOwn != 0) {
          u->ReplaceAreaEffect(0, {0, e.mAreaEffect}, false);
          break;
        }
      }
      return kkdeDone;
    case 41:
      u->mTechValues.mManaRegeneration =
          IntRule(e, c.mTechBase.mManaRegeneration, u->mTechValues.mManaRegeneration, inReverse);
      return kkdeDone;
    case 42: {
      // An index outside 0 to 16 is accepted without effect, which also keeps the shift below
      // within the 32-bit word.
      if (e.mCapabilityIndex < 0 || e.mCapabilityIndex > 16) return kkdeDone;
      const uint32_t theBit = 1u << e.mCapabilityIndex;
      // Reversing clears the bit whatever the effect had set, as no earlier state is kept.
      const bool theOn = !inReverse && e.mSetValue != 0.0f;
      if (theOn) {
        u->mFlagWord |= theBit;
      } else {
        // Clearing goes through the upgrade, which lets the player's units
        // stuck among trees or on cliffs out first.
        u->ClearFlagBit(static_cast<uint32_t>(e.mCapabilityIndex), static_cast<KDUnit*>(inPlayer.GetFirstUnit()), true);
      }
      // True only when the caller named no class. The branch runs again for each targeted class,
      // but setting or clearing the same bit twice changes nothing further. Members' words are
      // written directly, not through ClearFlagBit.
      if (!inReverse && inWholeClassTarget) {
        gUnitSetManager.ApplyToUnitSet(e.mUnitSetIndex, [&](int32_t inID) {
          KDUnitClassUpgrade* theMember = inID < 2049 ? inPlayer.GetClassUpgrade(inID) : nullptr;
          if (theMember != nullptr) {
            theMember->mFlagWord = e.mSetValue == 1.0f ? (theMember->mFlagWord | theBit) : (theMember->mFlagWord & ~theBit);
          }
          return true;
        });
      }
      return kkdeDone;
    }
    case 43: {
      // Going through int32_t turns a negative slot into a huge size_t, which the size check below
      // rejects.
      const size_t theSlot = static_cast<size_t>(static_cast<int32_t>(e.mSetValue));
      const KDTechTreeNode* theNode =
          inPlayer.mTechTree != nullptr ? inPlayer.mTechTree->GetDatabaseRecord(e.mTechnologyID) : nullptr;
      if (theSlot >= u->mOptions.size()) return kkdeDone;
      if (inReverse) {
        // Reversing empties the slot without looking at the technology, whereas applying needs a
        // node of kind 3.
        u->mOptions[theSlot] = kkdNoTechnology;
      } else if (theNode != nullptr && theNode->GetKind() == 3) {
        u->mOptions[theSlot] = e.mTechnologyID;
      }
      return kkdeDone;
    }
    case 44: {
      u->mTechValues.mAttribute44Value =
          FloatRule(e, c.mTechBase.mAttribute44Value, u->mTechValues.mAttribute44Value, inReverse);
      // The first linked class gets the same rule, worked out from its own base and its own
      // current value.
      KDUnitClass* theLinked = c.mLinkedClasses.empty() ? nullptr : c.mLinkedClasses.front()->Get();
      KDUnitClassUpgrade* theLinkedUpgrade = theLinked != nullptr ? inPlayer.GetClassUpgrade(theLinked->mClassID) : nullptr;
      if (theLinkedUpgrade != nullptr) {
        theLinkedUpgrade->mTechValues.mAttribute44Value = FloatRule(e, theLinked->mTechBase.mAttribute44Value,
                                                                    theLinkedUpgrade->mTechValues.mAttribute44Value, inReverse);
      }
      return kkdeDone;
    }
    case 45:
      if (inReverse) return kkdeNotRun;
      u->AddAreaEffect({0, e.mZoneTemplate}, true);
      return kkdeDone;
    case 50:
      u->mTechValues.mAttribute50Value =
          FloatRule(e, c.mTechBase.mAttribute50Value, u->mTechValues.mAttribute50Value, inReverse);
      return kkdeDone;
    case 51: case 52: case 53: case 55: case 56:
      if (inReverse) return kkdeNotRun;
      // Any value below 1 clears the flag, so applying such an effect can switch it off as well.
      u->mAttributeFlags[static_cast<size_t>(FlagIndex(a))] = e.mSetValue >= 1.0f ? 1 : 0;
      return kkdeDone;
    case 54:
      if (inReverse) return kkdeNotRun;
      // The value comes from the effects file: one that is no number or
      // lies outside the integer range sets nothing.
      if (!std::isfinite(e.mSetValue) || e.mSetValue >= 2147483648.0f || e.mSetValue < -2147483648.0f) {
        return kkdeNotRun;
      }
      // Rounds down, not towards zero: -1.5 becomes -2. This is the field that attribute 22
      // adjusts.
      u->mTechValues.mRegeneration = static_cast<int32_t>(std::floor(e.mSetValue));
      return kkdeDone;
    default: return kkdeNotRun;
  }
}

// Must list the same attributes as ChangePlayer. One missing here would go on to ChangeClass,
// which has no case for it and answers kkdeNotRun.
bool IsPlayerLevel(int32_t inAttribute) {
  switch (inAttribute) {
    case 23: case 24: case 38: case 39: case 47: case 48: case 49: case 57: return true;
    default: return false;
  }
}

// Each attribute reads one fixed field of the effect; the add, scale, set precedence of the class
// rules does not apply.
void ChangePlayer(const KDEventEffect& e, KDPlayer& p) {
  switch (e.mAttribute) {
    case 23: p.mPopulationBonus += static_cast<int32_t>(e.mAddValue); break;
    case 24:
      p.mGarrisonCapacity = static_cast<int32_t>(e.mSetValue);
      // Room is filled only from zero: with room 4, a capacity going from 10 to 15 leaves the room
      // at 4.
      if (p.mGarrisonRoom == 0 && p.mGarrisonCapacity != 0) p.mGarrisonRoom = p.mGarrisonCapacity;
      break;
    case 38: p.mTributeFee = e.mScaleValue; break;
    case 39: p.mAttributeFlagA = 1; break;
    case 47: p.mEpochOptionFlag = 1; break;
    case 48: p.mTechCostFactor = e.mScaleValue; break;
    case 49: p.mParallelResearch = 1; break;
    case 57: p.mResearchTimeFactor = e.mScaleValue; break;
    default: break;
  }
}

// A player passed in wins over the number. Player-level attributes cannot be reversed and answer
// kkdeNotRun.
int32_t Run(const KDEventEffect& e, uint32_t inNumber, KDPlayer* inPlayer, const std::vector<KDUnit*>* inUnits,
            KDUnitClass* inClass, bool inReverse) {
  KDPlayer* thePlayer = inPlayer != nullptr ? inPlayer : KDTechWorldPlayer(inNumber);
  if (thePlayer == nullptr) return kkdeNotRun;
  if (IsPlayerLevel(e.mAttribute)) {
    if (inReverse) return kkdeNotRun;
    ChangePlayer(e, *thePlayer);
    return kkdeDone;
  }
  // Done once per effect, outside the class loop, because the cost factor belongs to the
  // technology node and not to a class.
  if (!inReverse && e.mAttribute == 44 && thePlayer->mTechTree != nullptr) {
    if (KDTechTreeNode* theNode = thePlayer->mTechTree->GetDatabaseRecord(e.mTechnologyID)) theNode->mCostFactor = e.mScaleValue;
  }
  int32_t theResult = kkdeDone;
  for (KDUnitClass* theClass : TargetClasses(e, inUnits, inClass)) {
    const int32_t theClassResult = ChangeClass(e, *thePlayer, *theClass, inReverse, inClass == nullptr);
    // A failure does not stop the loop; the last result other than done is reported, and a later
    // success does not hide it. No target at all counts as done.
    if (theClassResult != kkdeDone) theResult = theClassResult;
  }
  return theResult;
}
}  // namespace

// The product is taken in 64 bits so that it cannot overflow. Division cuts the fraction off, and
// a remainder then adds one: 7 of 10 rescaled to 15 is 105 / 10 = 10, and 100 < 105 makes it 11.
int32_t KDRescaleUp(int32_t inValue, int32_t inOld, int32_t inNew) {
  const int64_t theProduct = static_cast<int64_t>(inValue) * inNew;
  const int64_t theQuotient = theProduct / inOld;
  return static_cast<int32_t>(theQuotient * inOld < theProduct ? theQuotient + 1 : theQuotient);
}

int32_t KDApplyUnitAttributeEffect(const KDEventEffect& inEffect, uint32_t inPlayerNumber, KDPlayer* inPlayer,
                                   const std::vector<KDUnit*>* inUnits, KDUnitClass* inUnitClass) {
  return Run(inEffect, inPlayerNumber, inPlayer, inUnits, inUnitClass, false);
}

int32_t KDReverseUnitAttributeEffect(const KDEventEffect& inEffect, uint32_t inPlayerNumber, KDPlayer* inPlayer,
                                     const std::vector<KDUnit*>* inUnits, KDUnitClass* inUnitClass) {
  return Run(inEffect, inPlayerNumber, inPlayer, inUnits, inUnitClass, true);
}

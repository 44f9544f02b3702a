// Attribute values of scenario objects: ids 0 to 22 read and change a unit,
// 23 to 44 the bonus of a player's copy of a unit class over the class, 45
// to 64 the copy's values and 65 to 77 the class's own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// A real read as the game shows it: truncated, held to the int32 range
/// (NaN reads 0), so that no value from data converts undefined.
int32_t Truncate(double inValue) {
  // NaN is the one value that differs from itself, and std::clamp would pass it through to a cast
  // with no defined result.
  if (!(inValue == inValue)) return 0;
  // Both bounds are exact in a double, so the clamped value fits the cast. The cast drops the
  // fraction toward zero: 2.9 reads 2 and -2.9 reads -2, while 3e9 reads 2147483647.
  return static_cast<int32_t>(std::clamp(inValue, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}
// Halves go toward the larger number on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundHalfUp(double inValue) { return Truncate(std::floor(inValue + 0.5)); }

/// The pair of a class value: what a player's copy holds and what the class
/// holds, for bonus ids 23 to 42 (value ids 45 to 64).
struct KDSMPairValues {
  double mCopy = 0.0;
  double mType = 0.0;
};

// Looks a pair up by its bonus id. A caller holding a value id subtracts 22 first, as
// ReadClassAttribute does. An id without a row returns two zeros. The values come in stored units,
// so flight time is still in milliseconds and speed still unscaled; Shown converts them for
// reading.
KDSMPairValues PairOf(int32_t inBonusID, const KDUnitClassUpgrade& inCopy) {
  const KDUnitClass& theType = inCopy.GetClass();
  // The six status attributes are consecutive, so id 23 maps to index 0 and id 28 to index 5.
  if (inBonusID >= 23 && inBonusID <= 28) {
    const auto k = static_cast<size_t>(inBonusID - 23);
    return {inCopy.mStatusAttributes[k], static_cast<double>(theType.mStatusAttributes[k])};
  }
  switch (inBonusID) {
    case 29: return {static_cast<double>(inCopy.mReloadTime), static_cast<double>(theType.mBaseReloadTime)};
    case 30: return {inCopy.mAttack, static_cast<double>(theType.mBaseAttack)};
    case 31: return {static_cast<double>(inCopy.mWorkRate), static_cast<double>(theType.mBaseWorkRate)};
    case 32: return {static_cast<double>(inCopy.mFlightTime), static_cast<double>(theType.mBaseFlightTime)};
    // The class side is truncated and the copy's is not: with 2.5 on both sides the difference is
    // 0.5, which the bonus read then truncates to 0.
    case 33: return {inCopy.mAreaEffect, static_cast<double>(Truncate(theType.mBaseAreaEffect))};
    case 34: return {static_cast<double>(inCopy.mMaxEnergy), static_cast<double>(theType.mBaseMaxEnergy)};
    case 35: return {static_cast<double>(inCopy.mRepairRate), static_cast<double>(theType.mBaseRepairRate)};
    case 36: return {static_cast<double>(inCopy.mHitPoints), static_cast<double>(theType.mBaseHitPoints)};
    case 37: return {static_cast<double>(inCopy.mCarryAmount), static_cast<double>(theType.mBaseCarryAmount)};
    case 38: return {static_cast<double>(inCopy.mHealingPoints), static_cast<double>(theType.mBaseHealingPoints)};
    // The copy stores a factor and a bonus, not a range, so its range is computed here: base 4,
    // factor 1.5 and bonus 1 give 7. Value id 61 reads this result, while bonus id 39 asks the
    // copy for its bonus instead.
    case 39: return {theType.mBaseRange * inCopy.mRangeFactor + inCopy.mRangeBonus, theType.mBaseRange};
    case 40: return {inCopy.mLineOfSight, theType.mLineOfSight};
    case 41: return {inCopy.mSpeed, theType.mMaxVelocity};
    case 42: return {static_cast<double>(inCopy.mMaxObjectCarry), static_cast<double>(theType.mBaseMaxObjectCarry)};
    default: return {};
  }
}

/// A pair's value as read: flight time in seconds, speed × 20.
double Shown(int32_t inBonusID, double inValue) {
  // These factors are undone where values are written: 5000 ms reads as 5 s, and a speed of 0.25
  // reads as 5, just as a plain speed change of 5 adds 5 × 0.05 = 0.25.
  if (inBonusID == 32) return inValue * 0.001;
  if (inBonusID == 41) return inValue * 20.0f;
  return inValue;
}

/// value × 100 ÷ base, or 100 when the base does not count.
int32_t PercentOf(double inValue, double inBase, bool inBaseCounts) {
  // The caller decides whether the base counts, because the threshold differs by attribute. This
  // test also keeps a zero base out of the division.
  if (!inBaseCounts) return 100;
  return Truncate(inValue * 100.0 / inBase);
}

// Handles ids 23 to 64. A value id is folded onto its bonus id, so both share one pair: id 58
// becomes pair 36, hit points. A bonus is the copy's value minus the class's, apart from the pairs
// singled out below.
int32_t ReadClassAttribute(int32_t inAttribute, bool inAsPercent, const KDUnit& inUnit) {
  const KDUnitClassUpgrade* const theCopy = inUnit.mClassUpgrade;
  if (theCopy == nullptr) return 0;
  // Ids 43 and 44 have no value twin, since 45 to 64 fold onto 23 to 42. They return before the
  // pair look-up and ignore the percent flag.
  if (inAttribute == 43) return theCopy->mKeptBytes[0] != 0 ? 1 : 0;
  if (inAttribute == 44) return Truncate(theCopy->mSpecialFactor * 100.0f);
  const bool theBonus = inAttribute <= 42;
  const int32_t thePair = theBonus ? inAttribute : inAttribute - 22;
  const KDSMPairValues theValues = PairOf(thePair, *theCopy);
  int32_t theValue = 0;
  // Ids 34 and 56 both read the copy's full energy, with no difference taken.
  if (thePair == 34) {
    theValue = Truncate(theValues.mCopy);
  } else if (thePair == 30 && !theBonus) {
    theValue = Truncate(inUnit.GetAttackDamage());
  } else if (thePair == 39 && theBonus) {
    theValue = Truncate(theCopy->GetRangeBonus());
  } else if (theBonus) {
    // The difference is taken in stored units, then scaled, then truncated once. A copy speed of
    // 1.25 over a class speed of 1.0 gives 0.25 × 20 = 5.
    theValue = Truncate(Shown(thePair, theValues.mCopy - theValues.mType));
  } else {
    theValue = Truncate(Shown(thePair, theValues.mCopy));
  }
  // The percentage starts from the value already truncated, set against the class's value in the
  // same shown units. A bonus of 30 over 120 hit points gives 25, and the value 150 gives 125.
  if (!inAsPercent) return theValue;
  const double theBase = Shown(thePair, theValues.mType);
  // A class value below 1 is no base and the percentage reads 100. Range and sight accept anything
  // above 0, and speed anything above 0.0001 after its × 20.
  bool theCounts = theBase >= 1.0;
  if (thePair == 39 || thePair == 40) theCounts = theBase > 0.0;
  if (thePair == 41) theCounts = theBase > 0.0001;
  return PercentOf(theValue, theBase, theCounts);
}

/// The type's own values, ids 65 to 77.
int32_t ReadTypeValue(int32_t inAttribute, const KDUnitClass& inType) {
  // Ids 65 and 66 are answered before this call; 76 and 77 have no row and read 0. Flags are
  // reduced to 0 or 1, so a condition can compare them with 1 whatever byte is stored.
  switch (inAttribute) {
    case 67: return inType.mContainerValues.mPassengerCapacity;
    case 68: return inType.mPassengerSize;
    case 69: return inType.mWeight;
    case 70: return Truncate(inType.mCruiseAltitude);
    case 71: return Truncate(inType.mMinRange);
    case 72: return inType.mUsesAmmunition != 0 ? 1 : 0;
    case 73: return inType.mHasLaunchPoint != 0 ? 1 : 0;
    case 74: return inType.mShootsHigh != 0 ? 1 : 0;
    case 75: return inType.mFireWhileMoving != 0 ? 1 : 0;
    default: return 0;
  }
}

/// A unit attribute 0 to 22 and its percentage base; false when the base
/// does not apply (no percentage, or a value the unit lacks).
struct KDSMUnitValue {
  // A base of 0 with mHasBase set makes a percentage read 100; with mHasBase clear, a percentage
  // request gets the plain value instead.
  double mValue = 0.0;
  double mBase = 0.0;
  bool mHasBase = false;
};

// Indexed by id − 5, so id 5 means type 4 and id 9 type 6. Reading and changing share this table
// and must keep agreeing on it.
constexpr int32_t kResourceTypeOfId[] = {4, 5, 3, 2, 6};  // ids 5 to 9

// Collects value and base without dividing; GetUnitAttribute does that. Most rows need the complex
// part of the unit and leave the value at 0 when it is absent. A missing class or copy leaves the
// base at 0.
KDSMUnitValue ReadUnitValue(int32_t inAttribute, const KDUnit& inUnit) {
  const KDComplexUnit* const theComplex = inUnit.mComplexUnit;
  const KDUnitClass* const theType = inUnit.mUnitClass;
  const KDUnitClassUpgrade* const theCopy = inUnit.mClassUpgrade;
  const bool theHasType = theType != nullptr;
  KDSMUnitValue r;
  switch (inAttribute) {
    case 0:
      if (theComplex != nullptr) r.mValue = RoundHalfUp(theComplex->GetAttackDamage());
      r.mBase = theHasType ? theType->mBaseAttack : 0;
      r.mHasBase = true;
      break;
    case 1:
      r.mValue = inUnit.GetMaxHitPoints();
      r.mBase = theHasType ? theType->mBaseHitPoints : 0;
      // Without a player's copy, ids 1 and 3 report no base, so a percentage request returns the
      // hit points themselves.
      r.mHasBase = theCopy != nullptr;
      break;
    case 2:
      if (theComplex != nullptr) r.mValue = RoundHalfUp(theComplex->GetMoveSpeed());
      r.mBase = theHasType ? Truncate(theType->mMaxVelocity) : 0;
      r.mHasBase = true;
      break;
    case 3:
      r.mValue = inUnit.mHitPoints;
      r.mBase = inUnit.GetMaxHitPoints();
      r.mHasBase = theCopy != nullptr;
      break;
    case 4: case 5: case 6: case 7: case 8: case 9:
      // Id 4 reads the amount whatever its type. Ids 5 to 9 read 0 when the unit holds another
      // type: with 30 of type 3, id 7 reads 30 and id 5 reads 0.
      if (inAttribute == 4 || inUnit.mResourceType == kResourceTypeOfId[inAttribute - 5]) r.mValue = inUnit.mResourceAmount;
      r.mBase = theCopy != nullptr ? theCopy->mCarryAmount : 0;
      r.mHasBase = true;
      break;
    case 10:
      // The value is cut to whole seconds but the base keeps its fraction: 2999 ms against 3500 ms
      // is 2 over 3.5, which reads as 57 percent.
      if (theComplex != nullptr) r.mValue = Truncate(theComplex->mFlightTime * 0.001);
      r.mBase = theCopy != nullptr ? theCopy->mFlightTime * 0.001 : 0;
      r.mHasBase = true;
      break;
    case 11:
      if (theComplex != nullptr) r.mValue = theComplex->GetCargoCount();
      r.mBase = theHasType ? theType->mContainerValues.mPassengerCapacity : 0;
      r.mHasBase = true;
      break;
    case 12:
      if (theComplex != nullptr) r.mValue = theComplex->mCarriedAmount;
      r.mBase = theHasType ? theType->mResourceCarryCapacity : 0;
      r.mHasBase = true;
      break;
    case 13:
      if (theComplex != nullptr) r.mValue = static_cast<uint32_t>(theComplex->mAmmunition);
      r.mBase = theHasType ? static_cast<uint32_t>(theType->mAmmunition) : 0u;
      r.mHasBase = true;
      break;
    case 14:
      if (theComplex != nullptr) r.mValue = theComplex->mAnimationEvent != 0 ? 1 : 0;
      break;
    case 15:
      if (theComplex != nullptr) r.mValue = theComplex->mWorkCountdown;
      r.mBase = theCopy != nullptr ? theCopy->mReloadTime : 0;
      r.mHasBase = true;
      break;
    case 16:
      // The unit's own factor comes first, then the copy's, then 1, so a unit without a complex
      // part still reads a usable pace.
      r.mValue = theComplex != nullptr ? RoundHalfUp(theComplex->mPaceFactor)
                 : theCopy != nullptr  ? RoundHalfUp(theCopy->mSavedFactor)
                                       : 1;
      r.mBase = theCopy != nullptr ? theCopy->mSavedFactor : 0.0f;
      r.mHasBase = true;
      break;
    case 17:
      if (theComplex != nullptr) r.mValue = theComplex->mCopiedValue;
      r.mBase = theCopy != nullptr ? theCopy->mMaxObjectCarry : 0;
      r.mHasBase = true;
      break;
    case 18:
      if (theComplex != nullptr) r.mValue = theComplex->mRottingTime;
      r.mBase = theHasType ? theType->mRottingDuration : 0;
      r.mHasBase = true;
      break;
    case 19:
      if (theComplex != nullptr) r.mValue = theComplex->mIsComplete != 0 ? 1 : 0;
      break;
    // These three counters have no base, so a percentage request returns the plain count.
    case 20: case 21: case 22:
      if (theComplex != nullptr) {
        r.mValue = inAttribute == 20 ? theComplex->mSavedValueD
                   : inAttribute == 21 ? theComplex->mSavedValueE
                                       : theComplex->mSavedValueF;
      }
      break;
    default:
      break;
  }
  return r;
}

}  // namespace

// Splits on the id range: the unit's own state up to 22, its player's copy up to 64, its class
// beyond that. A null unit reads 0, even as a percentage.
int32_t KDSMObject::GetUnitAttribute(int32_t inAttribute, bool inAsPercent, const KDUnit* inUnit) {
  // An id below 0 or past the last fits no row.
  if (inUnit == nullptr || inAttribute < 0 || inAttribute > kLastAttribute) return 0;
  if (inAttribute <= 22) {
    const KDSMUnitValue r = ReadUnitValue(inAttribute, *inUnit);
    const auto theValue = static_cast<int32_t>(r.mValue);
    if (!inAsPercent || !r.mHasBase) return theValue;
    // This test comes before the one for a zero value, so 0 of 0 reads 100 and not 0. Written in
    // the negative, it catches a NaN base too.
    if (!(r.mBase > 0.0)) return 100;
    if (theValue == 0) return 0;
    // The value of ids 2 and 16 is a whole number, so equality is judged against a truncated base.
    // A pace of 1.2 reads 1; with a base of 1.5 it counts as equal and gives 100, where the
    // division below would give 66.
    const double theBase = (inAttribute == 2 || inAttribute == 16) ? Truncate(r.mBase) : r.mBase;
    if (theValue == theBase) return 100;
    return Truncate(theValue * 100.0 / r.mBase);
  }
  if (inAttribute <= 64) return ReadClassAttribute(inAttribute, inAsPercent, *inUnit);
  // Must stay ahead of the percent test, or these two ids would read 100 as a percentage.
  if (inAttribute == 65 || inAttribute == 66) return 0;
  // A class value is its own base, so its percentage is 100 whatever it holds, even for a unit
  // without a class.
  if (inAsPercent) return 100;
  return inUnit->mUnitClass != nullptr ? ReadTypeValue(inAttribute, *inUnit->mUnitClass) : 0;
}

namespace {

constexpr int32_t kGatherAction = 4004;
constexpr int32_t kLoadGarrisonAction = 12008;
constexpr int32_t kOperationAdd = 0;
constexpr int32_t kOperationSubtract = 1;
/// Seconds to the game's milliseconds, as the game scales them.
constexpr float kSecondsToMilliseconds = 999.99994f;

// Sums are formed in 64 bits and narrowed here, so 2147483647 plus 1 stays 2147483647 instead of
// wrapping to a negative number.
int32_t Saturate(int64_t inValue) { return static_cast<int32_t>(std::clamp<int64_t>(inValue, INT32_MIN, INT32_MAX)); }

/// floor(base × amount × 0.01 + 0.5), the product in single precision.
int32_t PercentAmount(double inBase, int32_t inAmount) {
  // 12 percent of 40 is 4.8 and gives 5; -12 percent gives -5. The product is kept in single
  // precision on purpose of the result: in double precision some values near a half would round
  // the other way.
  const float theProduct = static_cast<float>(inBase) * static_cast<float>(inAmount) * 0.01f;
  return Truncate(std::floor(static_cast<double>(theProduct) + 0.5));
}

/// Add, subtract or set, held to the int32 range.
int64_t Operate(int64_t inCurrent, int64_t inAmount, int32_t inOperation) {
  // Two int32 operands cannot overflow in 64 bits. The result is not narrowed here; the callers do
  // that after applying their own floor or cap. An operation other than add or subtract sets.
  if (inOperation == kOperationAdd) return inCurrent + inAmount;
  if (inOperation == kOperationSubtract) return inCurrent - inAmount;
  return inAmount;
}
/// The same for an integer field that never goes below 0.
void OperateField(int32_t& ioField, int32_t inAmount, int32_t inOperation) {
  // The floor is applied before narrowing: 3 minus 5 becomes 0, and a set to a negative amount
  // also becomes 0.
  const int32_t theValue = Saturate(std::max<int64_t>(Operate(ioField, inAmount, inOperation), 0));
  if (theValue != ioField) ioField = theValue;
}
/// A modifier that becomes a, −a or a − the type's value.
float ModifierFor(double inAmount, double inTypeValue, int32_t inOperation) {
  // The result replaces the old modifier and does not build on it, so adding 5 twice leaves a
  // modifier of 5. To set a value, the modifier makes up the gap to the class: 25 over a class
  // value of 10 gives 15.
  if (inOperation == kOperationAdd) return static_cast<float>(inAmount);
  if (inOperation == kOperationSubtract) return static_cast<float>(-inAmount);
  return static_cast<float>(inAmount - inTypeValue);
}

/// Asks the game screen to rebuild its status area when the change is done.
struct StatusRefreshAtEnd {
  StatusRefreshAtEnd() = default;
  StatusRefreshAtEnd(const StatusRefreshAtEnd&) = delete;
  StatusRefreshAtEnd& operator=(const StatusRefreshAtEnd&) = delete;
  // Posting from the destructor covers every return path of the function that holds the guard, and
  // places the request after the last change. Copying is deleted so that one change posts one
  // request.
  ~StatusRefreshAtEnd() { KDPostRefreshGameStatus(); }
};

/// The amount drawn for a unit attribute change: within the bounds, or
/// outside them; the draws are taken whatever the change then does.
int32_t DrawAmount(bool inAsPercent, int32_t inAmount, int32_t inUpperBound, bool inDrawOutside) {
  // An upper bound of 0 means a fixed amount and takes no draw. When drawing outside, the result
  // of the first draw is discarded, but the draw still advances the synchronized sequence and
  // cannot be dropped.
  const int32_t theLower = inAmount;
  int32_t theAmount = inAmount;
  if (inUpperBound != 0) theAmount = KDSynchronizedRandomInt(inAmount, inUpperBound);
  if (!inDrawOutside) return theAmount;
  // A plain amount has no ceiling such as 100 percent, so the draw covers just the side from 0 to
  // the lower bound.
  if (!inAsPercent) return KDSynchronizedRandomInt(0, theLower);
  // The two outer stretches are joined into one range for a single draw, and results from the
  // lower bound on are shifted past the band. With bounds 20 and 60 the range ends at 60: a draw
  // of 15 stays 15, 20 becomes 61 and 50 becomes 91. An upper bound above 100 adds no stretch at
  // the top.
  const int64_t theTop = static_cast<int64_t>(theLower) + (inUpperBound <= 100 ? 100 - static_cast<int64_t>(inUpperBound) : 0);
  const int32_t theDrawn = KDSynchronizedRandomInt(0, Saturate(theTop));
  if (theDrawn < theLower) return theDrawn;
  return Saturate(static_cast<int64_t>(theDrawn) + inUpperBound - theLower + 1);
}

/// A unit whose load reached its capacity garrisons: a garrison goal on
/// itself joins the end of goal queue 0, its action becomes the garrison's
/// wait for the cost and its class acts on it.
void StartLoadGarrison(KDComplexUnit& ioUnit) {
  // The order matters: the goal has to be queued and the action set before the class dispatches,
  // because the dispatch acts on the unit's current action.
  ioUnit.AddGoal(std::make_unique<KDUGLoadGarrison>(&ioUnit, std::vector<KDComplexUnit*>{}, 0), 0);
  ioUnit.SetAction(kLoadGarrisonAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

/// Id 1: the unit keeps its share of hit points under the new maximum.
void ChangeMaxHitPoints(KDUnit& ioUnit, int32_t inAmount, int32_t inOperation) {
  // The old hit points and old maximum must be read before the bonus is stored, since the share to
  // keep is computed from them.
  const int32_t theTypeMaximum = ioUnit.mUnitClass != nullptr ? ioUnit.mUnitClass->mBaseHitPoints : 0;
  const int32_t theOldHitPoints = ioUnit.mHitPoints;
  const int32_t theOldMaximum = ioUnit.GetMaxHitPoints();
  // As in ModifierFor, the new bonus replaces the old one. Setting 150 on a class with 100 stores
  // 50.
  int64_t theModifier = inOperation == kOperationAdd        ? inAmount
                        : inOperation == kOperationSubtract ? -static_cast<int64_t>(inAmount)
                                                            : static_cast<int64_t>(inAmount) - theTypeMaximum;
  // Keeps class value plus bonus at 1 or more: 100 minus 120 stores a bonus of -99. The next line
  // caps the other end so that the same sum still fits an int32.
  if (theTypeMaximum + theModifier <= 0) theModifier = 1 - static_cast<int64_t>(theTypeMaximum);
  ioUnit.mHitPointBonus = Saturate(std::min<int64_t>(theModifier, static_cast<int64_t>(INT32_MAX) - theTypeMaximum));
  const int32_t theNewMaximum = ioUnit.GetMaxHitPoints();
  // An old maximum of 0 (from data) has no share to keep: the unit takes
  // the new maximum.
  int32_t theHitPoints = theNewMaximum;
  // A unit at 50 of 100 whose maximum becomes 150 ends at 75. The result is rounded down but held
  // to at least 1, so lowering the maximum alone does not kill the unit.
  if (theOldMaximum > 0) {
    const double theShare = static_cast<double>(static_cast<float>(theOldHitPoints) / static_cast<float>(theOldMaximum));
    theHitPoints = std::max(1, Truncate(std::floor(theNewMaximum * theShare)));
  }
  ioUnit.SetHitPoints(std::max(theHitPoints, 1), true);
}

/// Id 3: hit points; at 0 or below a resource is emptied and removed, any
/// other unit dies.
void ChangeHitPoints(KDUnit& ioUnit, int32_t inAmount, int32_t inOperation) {
  // A unit already at 0 or below is left alone, so this change can neither revive it nor make it
  // die twice.
  if (ioUnit.mHitPoints <= 0) return;
  const int64_t theResult = Operate(ioUnit.mHitPoints, inAmount, inOperation);
  if (theResult > 0) {
    ioUnit.SetHitPoints(Saturate(theResult), true);
  } else if (ioUnit.mUnitClass != nullptr && ioUnit.mUnitClass->mKind == 1) {
    // The amount is cleared first, so the resource is empty even if it has no owner to remove it.
    // With an owner, the unit leaves the player's list before its removal is scheduled.
    ioUnit.mResourceAmount = 0;
    if (KDPlayer* const theOwner = ioUnit.GetOwner()) {
      theOwner->RemoveUnit(&ioUnit, false, false, nullptr);
      theOwner->ScheduleUnitRemoval(&ioUnit, false);
    }
  } else {
    ioUnit.Kill(true, false, false, false, nullptr);
  }
}

/// Ids 4 to 9: the resource amount and type the unit holds.
void ChangeResource(KDUnit& ioUnit, int32_t inAttribute, int32_t inAmount, int32_t inOperation) {
  const KDComplexUnit* const theComplex = ioUnit.mComplexUnit;
  // A gathering unit keeps the type it is working on. Id 4, which would draw a new type, and an id
  // of another type both leave it unchanged; that early return also takes no random draw.
  const bool theGathering = theComplex != nullptr && theComplex->GetActionID() == kGatherAction;
  const int32_t theTarget = inAttribute == 4 ? 0 : kResourceTypeOfId[inAttribute - 5];
  if (theGathering && (inAttribute == 4 || ioUnit.mResourceType != theTarget)) return;
  OperateField(ioUnit.mResourceAmount, inAmount, inOperation);
  // The amount carries over when the type changes: 30 of type 3, with 10 added through id 5,
  // becomes 40 of type 4. The range 2 to 6 covers the types listed in kResourceTypeOfId.
  ioUnit.mResourceType = inAttribute == 4 ? KDSynchronizedRandomInt(2, 6) : theTarget;
}

/// Id 12: the carried load, capped at the capacity; a full load garrisons.
void ChangeLoad(KDComplexUnit& ioUnit, int32_t inAmount, int32_t inOperation) {
  // The caller must have checked that the class exists and its capacity is above 0; neither is
  // tested here.
  const int32_t theCapacity = ioUnit.mUnitClass->mResourceCarryCapacity;
  const int64_t theLoad = std::clamp<int64_t>(Operate(ioUnit.mCarriedAmount, inAmount, inOperation), 0, theCapacity);
  // The change goes through AddCarriedResource as a difference, under the type already carried.
  // With 30 of 50 aboard, adding 40 is capped at 50 and passes on 20.
  const int64_t theDifference = theLoad - ioUnit.mCarriedAmount;
  if (theDifference != 0) ioUnit.AddCarriedResource(static_cast<int32_t>(theDifference), ioUnit.mCarriedResourceType);
  // Tested on the stored load and not on the difference, so a unit that was already full starts to
  // garrison as well.
  if (ioUnit.mCarriedAmount == theCapacity) StartLoadGarrison(ioUnit);
}

}  // namespace

void KDSMObject::ApplyUnitAttribute(int32_t inAttribute, bool inAsPercent, KDUnit* inUnit, int32_t inAmount,
                                    int32_t inUpperBound, bool inDrawOutside, int32_t inOperation) {
  // Has to stay above the early returns. Skipping the draws for a null unit or an unknown id would
  // shift the synchronized sequence for whatever is drawn next.
  const int32_t theAmount = DrawAmount(inAsPercent, inAmount, inUpperBound, inDrawOutside);
  // The status area shows the changed values, whatever the change did.
  const StatusRefreshAtEnd theRefresh;
  if (inUnit == nullptr || inAttribute < 0 || inAttribute > 22) return;
  KDComplexUnit* const theComplex = inUnit->mComplexUnit;
  const KDUnitClass* const theType = inUnit->mUnitClass;
  const KDUnitClassUpgrade* const theCopy = inUnit->mClassUpgrade;
  // The class supplies the bases below, so a unit without one is not changed. Its draws and the
  // status refresh still happen.
  if (theType == nullptr) return;
  // The percent conversion with the row's base.
  const auto Converted = [&](double inBase) { return inAsPercent ? PercentAmount(inBase, theAmount) : theAmount; };
  // Id 11, the cargo count, can be read but has no row here and falls through to the default. Rows
  // that take their base from the copy use 0 when it is missing, which turns a percentage into a
  // change of 0.
  switch (inAttribute) {
    case 0:
      if (theComplex != nullptr) {
        theComplex->mAttackBonus = ModifierFor(Converted(theType->mBaseAttack), theType->mBaseAttack, inOperation);
      }
      break;
    case 1:
      ChangeMaxHitPoints(*inUnit, Converted(theType->mBaseHitPoints), inOperation);
      break;
    case 2:
      if (theComplex != nullptr) {
        // A plain amount counts twentieths of a speed unit, so 30 means 1.5. A percentage refers
        // to the class's top speed.
        const double theChange = inAsPercent ? theAmount * static_cast<double>(theType->mMaxVelocity) * 0.01
                                             : theAmount * 0.05;
        theComplex->mMoveSpeedBonus = ModifierFor(theChange, theType->mMaxVelocity, inOperation);
      }
      break;
    case 3:
      ChangeHitPoints(*inUnit, Converted(inUnit->GetMaxHitPoints()), inOperation);
      break;
    case 4: case 5: case 6: case 7: case 8: case 9:
      ChangeResource(*inUnit, inAttribute, Converted(theCopy != nullptr ? theCopy->mCarryAmount : 0), inOperation);
      break;
    case 10:
      if (theComplex != nullptr) {
        // The scale is slightly under 1000, so 3 seconds come to just below 3000; adding 0.5
        // before truncating restores the whole 3000. A percentage needs no scaling because its
        // base is already in milliseconds.
        const int32_t theMilliseconds =
            inAsPercent ? Converted(theCopy != nullptr ? theCopy->mFlightTime : 0)
                        : Truncate(std::trunc(static_cast<double>(static_cast<float>(theAmount) * kSecondsToMilliseconds) + 0.5));
        OperateField(theComplex->mFlightTime, theMilliseconds, inOperation);
      }
      break;
    case 12:
      // With a capacity of 0 an empty unit would count as full and be sent to garrison, so such
      // classes are excluded.
      if (theComplex != nullptr && theType->mResourceCarryCapacity > 0) {
        ChangeLoad(*theComplex, Converted(theType->mResourceCarryCapacity), inOperation);
      }
      break;
    case 13:
      if (theComplex != nullptr) OperateField(theComplex->mAmmunition, Converted(theType->mAmmunition), inOperation);
      break;
    case 14:
      if (theComplex != nullptr) {
        // Passes the current animation and frame along, so just the event argument differs. A
        // non-zero amount counts as 1, and the operation is not consulted.
        theComplex->PlayAnimation(theComplex->mAnimation, theComplex->mGraphicsFrame, theAmount != 0 ? 1 : 0, false);
      }
      break;
    case 15:
      if (theComplex != nullptr) {
        OperateField(theComplex->mWorkCountdown, Converted(theCopy != nullptr ? theCopy->mReloadTime : 0), inOperation);
      }
      break;
    case 16:
      if (theComplex != nullptr) {
        const double theBase = theCopy != nullptr ? theCopy->mSavedFactor : 0.0f;
        const double theChange = inAsPercent ? theAmount * theBase * 0.01 : theAmount;
        // Works on the current pace, unlike the attack and speed rows, so repeated additions
        // accumulate: 1.5 plus 50 percent of a base of 1 is 2.0. A result of 0 or less becomes
        // 0.001, which keeps the pace positive.
        const double theValue = inOperation == kOperationAdd        ? theComplex->mPaceFactor + theChange
                                : inOperation == kOperationSubtract ? theComplex->mPaceFactor - theChange
                                                                    : theChange;
        theComplex->mPaceFactor = theValue > 0.0 ? static_cast<float>(theValue) : 0.001f;
      }
      break;
    case 17:
      if (theComplex != nullptr) {
        OperateField(theComplex->mCopiedValue, Converted(theCopy != nullptr ? theCopy->mMaxObjectCarry : 0), inOperation);
      }
      break;
    case 18:
      if (theComplex != nullptr) OperateField(theComplex->mRottingTime, Converted(theType->mRottingDuration), inOperation);
      break;
    case 19:
      // The amount acts as a yes or no: non-zero completes the unit, 0 makes it incomplete. The
      // operation plays no part.
      if (theComplex != nullptr) theComplex->SetConstructionComplete(theAmount != 0, true, true);
      break;
    case 20: case 21: case 22:
      if (theComplex != nullptr) {
        int32_t& theCounter = inAttribute == 20   ? theComplex->mSavedValueD
                              : inAttribute == 21 ? theComplex->mSavedValueE
                                                  : theComplex->mSavedValueF;
        // Takes the drawn amount unconverted even when a percentage is asked for, matching the
        // read side, where these counters have no base.
        OperateField(theCounter, theAmount, inOperation);
      }
      break;
    default:
      break;
  }
}

namespace {

/// Withdraws (or adds again) the sight of the player's units of the class.
void ChangeClassSight(KDPlayer& ioPlayer, const KDUnitClass& inType, bool inAdd) {
  // Meant to be called in pairs around a change of sight, first to withdraw and then to add. Both
  // passes must meet the same units, so nothing between them may alter the player's list or a
  // unit's class.
  for (RTSUnit* theEntry = ioPlayer.GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* const theUnit = static_cast<KDUnit*>(theEntry);
    if (theUnit->mComplexUnit == nullptr || theUnit->mUnitClass != &inType) continue;
    if (inAdd) {
      theUnit->mComplexUnit->AddVisibilityHere();
    } else {
      theUnit->mComplexUnit->RemoveVisibilityHere();
    }
  }
}

// The floor is a parameter because hit points stop at 1 while the other integer rows stop at 0.
void AddToInteger(int32_t& ioValue, int64_t inChange, int64_t inFloor) {
  ioValue = Saturate(std::max<int64_t>(static_cast<int64_t>(ioValue) + inChange, inFloor));
}
void AddToReal(float& ioValue, double inChange) {
  ioValue = static_cast<float>(std::max(static_cast<double>(ioValue) + inChange, 0.0));
}

}  // namespace

void KDSMObject::ApplyClassAttribute(int32_t inAttribute, bool inAsPercent, KDPlayer* inPlayer,
                                     KDUnitClassUpgrade* inUpgrade, int32_t inAmount, int32_t inOperation) {
  const StatusRefreshAtEnd theRefresh;
  // Replaced below by the converted amount, so the record holds a plain number: 10 percent of 120
  // hit points is recorded as 12.
  int32_t theRecorded = inAmount;
  if (inUpgrade != nullptr && inAttribute >= 23 && inAttribute <= 44) {
    KDUnitClassUpgrade& c = *inUpgrade;
    const KDUnitClass& theType = c.GetClass();
    int32_t theAmount = inAmount;
    // Speed, the flag and the real convert in their own rows.
    if (inAsPercent && inAttribute <= 42 && inAttribute != 41) {
      // The percentage refers to the class's value and not to the copy's current one, so repeating
      // it adds equal steps: 120, 132, 144 for 10 percent, without compounding.
      theAmount = PercentAmount(PairOf(inAttribute, c).mType, inAmount);
    }
    theRecorded = theAmount;
    // Widened before the sign changes, because the lowest int32 has no positive counterpart in 32
    // bits.
    const int64_t d = inOperation == kOperationAdd ? static_cast<int64_t>(theAmount) : -static_cast<int64_t>(theAmount);
    switch (inAttribute) {
      case 23: case 24: case 25: case 26: case 27: case 28:
        AddToReal(c.mStatusAttributes[static_cast<size_t>(inAttribute - 23)], static_cast<double>(d));
        break;
      case 29: AddToInteger(c.mReloadTime, d, 0); break;
      case 31: AddToInteger(c.mWorkRate, d, 0); break;
      case 34: AddToInteger(c.mMaxEnergy, d, 0); break;
      case 35: AddToInteger(c.mRepairRate, d, 0); break;
      case 37: AddToInteger(c.mCarryAmount, d, 0); break;
      case 38: AddToInteger(c.mHealingPoints, d, 0); break;
      case 42: AddToInteger(c.mMaxObjectCarry, d, 0); break;
      case 30: AddToReal(c.mAttack, static_cast<double>(d)); break;
      case 33: AddToReal(c.mAreaEffect, static_cast<double>(d)); break;
      case 32: {
        int64_t theChange = d;
        // A percentage was already turned into milliseconds by its base; a plain amount arrives in
        // seconds and is scaled here.
        if (!inAsPercent) {
          const int64_t theMilliseconds =
              Truncate(std::trunc(static_cast<double>(static_cast<float>(inAmount) * kSecondsToMilliseconds) + 0.5));
          theChange = inOperation == kOperationAdd ? theMilliseconds : -theMilliseconds;
        }
        AddToInteger(c.mFlightTime, theChange, 0);
        break;
      }
      case 36: AddToInteger(c.mHitPoints, d, 1); break;
      case 39: {
        const double theRange = static_cast<double>(theType.mBaseRange) * c.mRangeFactor + c.mRangeBonus;
        c.SetRangeBonus(static_cast<float>(std::max(theRange + static_cast<double>(d), 0.0)));
        break;
      }
      case 40:
        // Sight must be withdrawn while the copy still holds the old line of sight and added once
        // it holds the new one. Changing the value first would make the withdrawal go by a
        // different radius than the one that was added.
        if (inPlayer != nullptr) ChangeClassSight(*inPlayer, theType, false);
        AddToReal(c.mLineOfSight, static_cast<double>(d));
        if (inPlayer != nullptr) ChangeClassSight(*inPlayer, theType, true);
        break;
      case 41: {
        const double theMagnitude =
            inAsPercent ? static_cast<double>(theType.mMaxVelocity) * inAmount * 0.01 : inAmount * 0.05;
        const double theChange = inOperation == kOperationAdd ? theMagnitude : -theMagnitude;
        // The floor of 0.0001 keeps the speed above zero, whatever is subtracted.
        c.SetSpeed(static_cast<float>(std::max(static_cast<double>(c.mSpeed) + theChange, 0.0001)));
        // Turns the speed change back into the unit that plain amounts use: 10 percent of a top
        // speed of 1.5 is 0.15, recorded as 3, and 3 × 0.05 is 0.15 again.
        if (inAsPercent) theRecorded = RoundHalfUp(theMagnitude * 20.0);
        break;
      }
      case 43: {
        // The flag is treated as a count of 0 or 1 and reduced to a flag again afterwards: 1 minus
        // 1 clears it, 0 minus 1 leaves it clear. A percentage counts as one step when positive
        // and as none otherwise.
        const int64_t theStep = inAsPercent ? (inAmount > 0 ? 1 : 0) : inAmount;
        const int64_t theFlag = c.mKeptBytes[0] != 0 ? 1 : 0;
        const int64_t theValue = inOperation == kOperationAdd ? theFlag + theStep : theFlag - theStep;
        c.mKeptBytes[0] = theValue > 0 ? 1 : 0;
        theRecorded = Saturate(theStep);
        break;
      }
      case 44: {
        // Works in whole hundredths, the unit in which id 44 is read: 1.25 is 125, adding 10 gives
        // 135 and stores 1.35. The floor keeps the factor from going negative, and the percent
        // flag has no effect here.
        const int64_t theValue = std::max<int64_t>(Truncate(c.mSpecialFactor * 100.0f) + (inOperation == kOperationAdd ? inAmount : -static_cast<int64_t>(inAmount)), 0);
        c.mSpecialFactor = static_cast<float>(theValue) * 0.01f;
        theRecorded = inAmount;
        break;
      }
      default:
        break;
    }
  }
  // Recorded so that a saved game applies the change again after loading.
  KDScenarioManager* const theManager = gWorld.GetScenarioManager();
  // Without a manager the change made above stays in force but is not recorded.
  if (theManager == nullptr) return;
  KDSMEffect theRecord;
  theRecord.mCategory = kkdsmeObject;
  theRecord.mObjectSubtype = kkdsmClassAttributeSubtype;
  // Player and class are stored by number and not by pointer, so the record still has meaning in a
  // later session. A missing player is written as -1 and a missing copy as class 0.
  theRecord.mClassOwner = inPlayer != nullptr ? static_cast<int32_t>(inPlayer->mNumber) : -1;
  theRecord.mUnitClass = inUpgrade != nullptr ? inUpgrade->GetClass().mClassID : 0;
  theRecord.mUnit = -1;
  theRecord.mObject = 0;
  theRecord.mAttribute = inAttribute;
  theRecord.mAttributeValue = theRecorded;
  theRecord.mAttributeOperation = inOperation;
  theRecord.mImmediate = 0;
  theManager->RecordAppliedEffect(theRecord);
}

// Class upgrades: reset from the class, speed and range, improvements,
// options, area effects, media counts and the saved form.
#include "kadrel/units/KDUnitClassUpgrade.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/fs/FSBasicFile.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/um/UMFloatingPoint.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"

// Turns the fixed values of a unit class into the current ones a player's upgrade works with.
// Reset copies or scales the class values by the shared game variant, then ApplyImprovement and
// the options change them on top, and SetSpeed and SetRangeBonus keep the dependent values in
// step. Two use counts, each with its own global lock and busy flag, load media for the first user
// and release them with the last. Save writes the levels, options and flags but not most derived
// values, so Restore has to apply the levels again to an upgrade that stands at its class values.
TSCriticalSection gUpgradeMediaLock;
// Guards the technology media count of all upgrades, as gUpgradeMediaLock guards the other media
// count.
TSCriticalSection gUpgradeApplyLock;
// May be null: the code here tests it before each use and then goes without powers, zone types and
// area effect media.
KDUpgradeServices* gUpgradeServices = nullptr;

namespace {
// One variant shared by all upgrades, read whenever Reset or SetSpeed derives values.
KDUpgradeVariant sVariant;

constexpr int32_t kFamilyWithoutMovementFactor = 55;
// Indexed by kind minus 2: kind 5 gives index 3 and so element 5, kind 7 gives index 5 and so
// element 0.
constexpr int32_t kStatusElement[] = {1, 3, 4, 5, 2, 0};  // kinds 2 to 7

// Zero gives zero instead of infinity, so a value that is switched off also has an inverse that
// contributes nothing.
float Inverse(float inValue) { return inValue != 0.0f ? 1.0f / inValue : 0.0f; }

// Polls once a millisecond until the loading thread clears the flag. The acquire load pairs with
// that thread's release store, so a waiter that gets through also sees what was loaded. Callers
// leave the lock first, so they do not block other upgrades while they wait.
void WaitWhileBusy(const std::atomic<bool>& inBusy) {
  while (inBusy.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

/// Option ids with an effect of their own; any other id is a technology
/// whose event list the player runs.
bool SetsTimeFactor(int32_t inID) { return inID == 6363 || inID == 7227 || inID == 10175; }

constexpr int32_t kOptionPowerRegeneration = 10201;
constexpr int32_t kPowerRegeneration = 84;
constexpr int32_t kPowerExtraZone = 70;
constexpr int32_t kExtraZoneType = 12;
constexpr int32_t kBombKind = 11;

/// The launch speed at which a shot of the projectile class reaches
/// inRange: a bomb falls at its class's settle rate; any other shot needs
/// the speed of a 45-degree arc, sqrt(gravity × range), its class's base
/// acceleration being its gravity.
float LaunchSpeedForRange(const KDUnitClass& inProjectile, float inRange) {
  if (inProjectile.mKind == kBombKind) return inProjectile.mSettleRate;
  // On flat ground a 45-degree shot reaches v² / g, so v is the root of g × range: gravity 10 and
  // range 40 give the root of 400, which is 20. A product of zero or less gives speed 0 and never
  // reaches the root.
  const float theSquare = inProjectile.mBaseAcceleration * inRange;
  return theSquare > 0.0f ? std::sqrt(theSquare) : 0.0f;
}
}  // namespace

// Values already derived stay as they are; an upgrade picks up the new variant at its next Reset
// or SetSpeed.
void KDUnitClassUpgrade::SetGameVariant(const KDUpgradeVariant& inVariant) { sVariant = inVariant; }
const KDUpgradeVariant& KDUnitClassUpgrade::GetGameVariant() { return sVariant; }

KDUnitClassUpgrade::KDUnitClassUpgrade(KDUnitClass& inClass) : mClass(inClass) { Reset(); }

// The variant's factor holds for ground and water movement only: a class with the air bit, or of
// family 55, gets 1. Turret turning does not pass through here and takes the variant's turn factor
// for every class.
float KDUnitClassUpgrade::MovementFactor(float inVariantFactor) const {
  if ((mClass.mMovementDomain & kkdmdAir) != 0 || mClass.mFamily == kFamilyWithoutMovementFactor) return 1.0f;
  return inVariantFactor;
}

// Brings all the values below back to the class's own, scaled by the variant. The order matters:
// base values come first, then the improvement levels, which add to them. Options are dropped,
// while improvement levels survive.
void KDUnitClassUpgrade::Reset() {
  const KDUnitClass& c = mClass;
  mAreaEffects.clear();
  mButtonObject = c.mButtonObject;
  mPopulationCost = c.mPlayerValues.mPopulation;
  mPower63Value = 1.0f;
  mPower80Value = 0.0f;
  mGraphicObject = c.mGraphicObject;
  mRates = c.mRates;
  mLineOfSight = c.mLineOfSight;
  // The whole base range goes in as the bonus, which also sets the launch speed for that range.
  SetRangeBonus(c.mBaseRange);
  mUnitFactors = c.mUnitFactors;
  mConversionResistance = c.mConversionResistance;
  mConversionRate = c.mConversionRate;
  mRecordFloat236Value = c.mRecordFloat236;
  mRecordFloat456Value = c.mRecordFloat456;
  mAreaEffect = c.mBaseAreaEffect;
  mTurretAngularVelocity = sVariant.mTurnFactor * c.mTurretMaxAngularVelocity;
  mSpeed = c.mMaxVelocity;
  // Air classes, projectiles and classes without acceleration keep their own turning values, with
  // 1 for the acceleration.
  const bool theScaled = c.mBaseAcceleration != 0.0f && (c.mMovementDomain & kkdmdAir) == 0 && c.mIsProjectile == 0;
  mAcceleration = theScaled ? sVariant.mAccelerationFactor : 1.0f;
  mAngularAcceleration = theScaled ? sVariant.mTurnFactor * c.mAngularAcceleration : c.mAngularAcceleration;
  mMaxAngularVelocity = theScaled ? sVariant.mTurnFactor * c.mMaxAngularVelocity : c.mMaxAngularVelocity;
  for (size_t i = 0; i < mStatusAttributes.size(); ++i) mStatusAttributes[i] = static_cast<float>(c.mStatusAttributes[i]);
  mReloadTime = c.mBaseReloadTime;
  // Without a variant table both factors are 1. With a first factor of 1.25, a base attack of 20
  // becomes 25.
  const float theExtra1 = sVariant.mVariant != nullptr ? sVariant.mVariant->GetExtraFactor1(c.mClassID) : 1.0f;
  const float theExtra2 = sVariant.mVariant != nullptr ? sVariant.mVariant->GetExtraFactor2(c.mClassID) : 1.0f;
  mAttack = static_cast<float>(c.mBaseAttack) * theExtra1;
  mWorkRate = c.mBaseWorkRate;
  // The factor comes from a table: a NaN or huge product must not make the
  // conversion undefined.
  mFlightTime = UMTruncateToInt32(std::floor(static_cast<float>(c.mBaseFlightTime) * theExtra2 + 0.5f));
  mMaxObjectCarry = c.mBaseMaxObjectCarry;
  mRepairRate = c.mBaseRepairRate;
  mHitPoints = c.mBaseHitPoints;
  mCarryAmount = c.mBaseCarryAmount;
  mHealingPoints = c.mBaseHealingPoints;
  mTargetValues.mPatientUnitSet = c.mTargetValues.mPatientUnitSet;
  mMaxEnergy = c.mBaseMaxEnergy;
  mRecordWord452Value = static_cast<float>(c.mRecordWord452);
  mRecordWord920Value = c.mRecordWord920;
  mRecordWord860Value = c.mRecordWord860;
  mRecordWord980Value = c.mRecordWord980;
  mRecordWord812Value = mClass.GetRecordWord812();
  mRecordWord488Base = c.mRecordWord488;
  mRecordWord488Value = c.mRecordWord488;
  mMinAccelerationOrSpeed = std::min(mAcceleration, mSpeed);
  RecomputeInverses();
  // The improvement levels held are applied again to the fresh values; the
  // points are counted again with them.
  mImprovements.mPoints = 0;
  for (int32_t theKind = 0; theKind < KDUnitClassImprovement::kKinds; ++theKind) {
    const int32_t theLevel = mImprovements.mLevels[static_cast<size_t>(theKind)];
    if (theLevel <= 1) continue;
    // The level goes back to 1 because ApplyImprovement adds to it: level 3 is set to 1 and then
    // raised by 2. Leaving it at 3 would end at 5.
    mImprovements.mLevels[static_cast<size_t>(theKind)] = 1;
    ApplyImprovement(theKind, theLevel - 1);
  }
  // Area effects of the class, duplicates allowed; the class's templates
  // give their zone types.
  for (int32_t theEffectID : c.mUpgradeEffectIDs) {
    // Id 0 is an empty entry.
    if (theEffectID == 0) continue;
    const int32_t theZoneType = gUpgradeServices != nullptr ? gUpgradeServices->GetAreaEffectZoneType(theEffectID) : 0;
    mAreaEffects.emplace_back(theZoneType, theEffectID);
  }
  // This zone has effect id 0, so there are no effect media to acquire for it; AddAreaEffect
  // likewise acquires only for ids above 0.
  if (gUpgradeServices != nullptr && gUpgradeServices->IsClassInPowerUnitSet(kPowerExtraZone, c.mClassID)) {
    mAreaEffects.emplace_back(kExtraZoneType, 0);
  }
  mLinkedTechIDs = c.mLinkedTechIDs;
  mFirstLinkedClass = c.mLinkedClasses.empty() ? nullptr : c.mLinkedClasses.front()->Get();
  mSpecialFactor = 0.5f;
  mSavedFactor = 1.0f;
  mSavedValue = 0;
  mFlagWord = 0;
  // One bit for each passable terrain class; the 17 classes fit the 32-bit word. Passable classes
  // 0 and 4 give 1 + 16 = 17.
  for (uint32_t t = 0; t < kkdTerrainClasses; ++t) {
    if (c.mTerrainPassable[t] != 0) mFlagWord |= 1u << t;
  }
  mHasLaunchPoint = c.mHasLaunchPoint;
  mBuildOnElevation = c.mBuildOnElevation;
  mConvertBuildings = c.mConvertBuildings;
  mConvertPriests = c.mConvertPriests;
  mOptionFlagA = mOptionFlagB = mOptionFlagD = mOptionFlagE = 0;
  mOptionFlagC = c.mRecordByte805;
  mSavedByte441 = mSavedByte443 = 0;
  mHasFlag41 = c.TestFlag(41) ? 1 : 0;
  mKeptBytes = {1, 1};
  // The slots are emptied directly and not through ApplyOption, so no technology events are
  // reversed here.
  mOptions.assign(kOptionSlots, kkdNoTechnology);
  mTechValues = c.mTechBase;
  mSecondaryClass = nullptr;
  mAttribute8Value = 0;
  mAttributeFlags.fill(0);
}

// Has to run after any change to the five values below, since each inverse is stored and not
// worked out on use.
void KDUnitClassUpgrade::RecomputeInverses() {
  mInverseAcceleration = Inverse(mAcceleration);
  mInverseAngularAcceleration = Inverse(mAngularAcceleration);
  mInverseMaxAngularVelocity = Inverse(mMaxAngularVelocity);
  mInverseSpeed = Inverse(mSpeed);
  mInverseTurretAngularVelocity = Inverse(mTurretAngularVelocity);
}

// Acceleration and turning follow the speed in proportion. With a class speed of 4, a new speed of
// 6 gives a ratio of 1.5, and the other values become 1.5 times their scaled class values. They
// start from the class each time, so repeated calls do not compound. A class speed of 0 counts as
// ratio 1.
void KDUnitClassUpgrade::SetSpeed(float inSpeed) {
  mSpeed = inSpeed;
  const float theRatio = mClass.mMaxVelocity != 0.0f ? inSpeed / mClass.mMaxVelocity : 1.0f;
  const float theTurn = MovementFactor(sVariant.mTurnFactor);
  mAcceleration = MovementFactor(sVariant.mAccelerationFactor) * mClass.mBaseAcceleration * theRatio;
  mAngularAcceleration = theRatio * theTurn * mClass.mAngularAcceleration;
  mMaxAngularVelocity = theRatio * theTurn * mClass.mMaxAngularVelocity;
  mTurretAngularVelocity = theRatio * sVariant.mTurnFactor * mClass.mTurretMaxAngularVelocity;
  RecomputeInverses();
}

// Gives the gain over the class's range, not the stored member, which holds a full range after
// Reset. Base range 10, factor 0 and a stored 12 give 2; straight after Reset, with factor 0, the
// result is 0.
float KDUnitClassUpgrade::GetRangeBonus() const {
  return mClass.mBaseRange * mRangeFactor + mRangeBonus - mClass.mBaseRange;
}

// The launch speed depends on the range, so a new range has to come through here. A class without
// a projectile gets speed 0.
void KDUnitClassUpgrade::SetRangeBonus(float inRangeBonus) {
  mRangeBonus = inRangeBonus;
  const KDUnitClass* theProjectile = mClass.mProjectileClass.Get();
  mProjectileValue = theProjectile != nullptr ? LaunchSpeedForRange(*theProjectile, inRangeBonus) : 0.0f;
}

// Adds inLevels to the level held and changes the matching value. The step's own sign is ignored,
// so the direction comes from inLevels alone: a step of -3 with 2 levels adds 6, provided the
// kind's smallest step is not larger. Nothing happens, not even to the level, when the kind does
// not apply or the class has no upgrade table entry.
void KDUnitClassUpgrade::ApplyImprovement(int32_t inKind, int32_t inLevels) {
  if (!KDUnitClassImprovement::IsApplicable(mClass, inKind) || mClass.mUpgradeTableEntry == nullptr) return;
  mImprovements.mLevels[static_cast<size_t>(inKind)] += inLevels;
  mImprovements.mPoints += inLevels * KDUnitClassImprovement::GetCost(inKind);
  const float theStep = KDUnitClassImprovement::GetStep(mClass, inKind);
  const float theFloatChange =
      static_cast<float>(inLevels) * std::max(std::fabs(theStep), KDUnitClassImprovement::GetSmallestStep(inKind));
  // Each level counts for at least 1, so a step of 0.3, which rounds to 0, still adds 3 over 3
  // levels. The product is taken in 64 bits and clamped, as it could overflow 32.
  const int32_t theIntChange = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{inLevels} * std::max(UMRoundToInt32(std::fabs(theStep)), 1), INT32_MIN, INT32_MAX));
  switch (inKind) {
    case 0: mAreaEffect += theFloatChange; break;
    case 1: mAttack += theFloatChange; break;
    case 2: case 3: case 4: case 5: case 6: case 7:
      mStatusAttributes[static_cast<size_t>(kStatusElement[inKind - 2])] += theFloatChange;
      break;
    case 8:
      // One kind serves two values: flight time for classes that have one, maximum energy for the
      // rest. GetImprovementChangeText makes the same choice.
      if (mClass.mBaseFlightTime > 0) {
        mFlightTime += theIntChange;
      } else {
        mMaxEnergy += theIntChange;
      }
      break;
    // A negative change cannot take the hit points below 1.
    case 9: mHitPoints = std::max(mHitPoints + theIntChange, 1); break;
    case 10: mRecordWord452Value += theFloatChange; break;
    case 11:
      SetRangeBonus(mClass.mBaseRange * mRangeFactor + mRangeBonus + theFloatChange);
      // Sight grows by at least 1 for each level: a step of 0.5 over 2 levels adds 2.
      mLineOfSight += static_cast<float>(inLevels) * std::max(std::fabs(theStep), 1.0f);
      break;
    case 12: mRepairRate += theIntChange; break;
    // Goes through SetSpeed so that acceleration, turning and the inverses follow the new speed.
    case 14: SetSpeed(mSpeed + theFloatChange); break;
    case 15: mCarryAmount += theIntChange; break;
    default: break;
  }
}

// The levels are added to those inOther already has; its values are not reset first.
void KDUnitClassUpgrade::CopyImprovementsTo(KDUnitClassUpgrade& inOther) const {
  for (int32_t theKind = 0; theKind < KDUnitClassImprovement::kKinds; ++theKind) {
    // Level 1 is the unimproved state, so level 3 means two applications.
    for (int32_t theLevel = 1; theLevel < mImprovements.mLevels[static_cast<size_t>(theKind)]; ++theLevel) {
      inOther.ApplyImprovement(theKind, 1);
    }
  }
  inOther.mOptionFlagA = mOptionFlagA;
  inOther.mOptionFlagB = mOptionFlagB;
  inOther.mOptionFlagC = mOptionFlagC;
  inOther.mOptionFlagD = mOptionFlagD;
  inOther.mOptionFlagE = mOptionFlagE;
  inOther.mSavedByte441 = mSavedByte441;
  inOther.mRangeFactor = mRangeFactor;
}

// Writes the current value and the change of a single level, as in "100 + 20" for an integer kind.
// Only the sign of inLevel counts, not its size. Kinds without a value here give an empty string.
// The switch has to name the same value for each kind as ApplyImprovement does.
UWideString KDUnitClassUpgrade::GetImprovementChangeText(int32_t inKind, int32_t inLevel) const {
  const float theStep = KDUnitClassImprovement::GetStep(mClass, inKind);
  const float theChange = std::max(std::fabs(theStep), KDUnitClassImprovement::GetSmallestStep(inKind));
  float theValue = 0.0f;
  switch (inKind) {
    case 0: theValue = mAreaEffect; break;
    case 1: theValue = mAttack; break;
    case 2: case 3: case 4: case 5: case 6: case 7:
      theValue = mStatusAttributes[static_cast<size_t>(kStatusElement[inKind - 2])];
      break;
    case 8: theValue = static_cast<float>(mClass.mBaseFlightTime > 0 ? mFlightTime : mMaxEnergy); break;
    case 9: theValue = static_cast<float>(mHitPoints); break;
    case 10: theValue = mRecordWord452Value; break;
    case 11: theValue = mClass.mBaseRange * mRangeFactor + mRangeBonus; break;
    case 12: theValue = static_cast<float>(mRepairRate); break;
    case 14: theValue = mSpeed; break;
    case 15: theValue = static_cast<float>(mCarryAmount); break;
    default: return UWideString();
  }
  const float theSigned = inLevel >= 0 ? theChange : -theChange;
  if (KDUnitClassImprovement::IsIntegerKind(inKind)) {
    // The value is cut to a whole number, while the change is rounded.
    return UWideString::Format("%d + %d", static_cast<int>(theValue), static_cast<int>(std::lround(theSigned)));
  }
  return UWideString::Format("%.2f + %.2f", static_cast<double>(theValue), static_cast<double>(theSigned));
}

// Restore leaves options negated, so a saved 6363 is held as -6363 until this turns it back.
// Methods that read single slots call it first; comparing a slot with kkdNoTechnology would
// otherwise fail on -100000. Missing slots are filled with "none", and extra ones are kept.
void KDUnitClassUpgrade::NormaliseOptions() {
  if (mOptions.size() < kOptionSlots) mOptions.resize(kOptionSlots, kkdNoTechnology);
  for (int32_t& theOption : mOptions) {
    if (theOption < 0) theOption = -theOption;
  }
}

// Only the first slot decides. Not const, because the options may first have to be normalised.
bool KDUnitClassUpgrade::HasOpenOption() {
  NormaliseOptions();
  return mOptions[0] == kkdNoTechnology;
}

// Applies or takes back the effect of one option without touching the slots, which are
// ApplyOption's business. Several ids share a flag: 6409, 7230 and 9408 all set the same one. An
// id with no effect of its own does nothing without a player, or when its technology or the
// technology's data is not found.
void KDUnitClassUpgrade::DoOption(KDPlayer* inPlayer, int32_t inOptionID, bool inApply) {
  const uint8_t theFlag = inApply ? 1 : 0;
  if (SetsTimeFactor(inOptionID)) {
    mUnitFactors[2] = inApply ? 0.5f : 1.0f;
  } else if (inOptionID == 6409 || inOptionID == 7230 || inOptionID == 9408) {
    mOptionFlagE = theFlag;
  } else if (inOptionID == 7255 || inOptionID == 9519) {
    mOptionFlagA = theFlag;
  } else if (inOptionID == 9407) {
    mOptionFlagB = theFlag;
  } else if (inOptionID == 10177) {
    mOptionFlagC = theFlag;
  } else if (inOptionID == 10179) {
    mOptionFlagD = theFlag;
  } else if (inOptionID == kOptionPowerRegeneration) {
    SetRegeneration(inPlayer, inApply);
  } else if (const KDTechTreeNode* theNode = inPlayer != nullptr ? FindTechnology(inPlayer, inOptionID) : nullptr;
             theNode != nullptr && theNode->mData != nullptr) {
    // Any other option is a technology: its research events run for the
    // player, and are reversed when the option goes.
    const int32_t theEvent = theNode->mData->mResearchEventList;
    const uint32_t theNumber = inPlayer->mNumber;
    if (inApply) {
      KDRunEvent(theEvent, theNumber, inOptionID, inPlayer, nullptr);
    } else {
      KDReverseEvent(theEvent, theNumber, inOptionID, inPlayer, nullptr);
    }
  }
}

// Taking the option back returns to the class's value. Applying it needs the player, the services
// and a value for the power; if one is missing, the value held stays.
void KDUnitClassUpgrade::SetRegeneration(KDPlayer* inPlayer, bool inApply) {
  if (!inApply) {
    mRecordWord488Value = mClass.mRecordWord488;
    return;
  }
  int32_t theValue = 0;
  if (inPlayer == nullptr || gUpgradeServices == nullptr ||
      !gUpgradeServices->GetPlayerPowerValue(inPlayer, kPowerRegeneration, theValue)) {
    return;
  }
  mRecordWord488Value = theValue;
  // The player's units of the class regain hit points at the new rate at once.
  for (RTSUnit* theUnit = inPlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    KDUnit* theGameUnit = static_cast<KDUnit*>(theUnit);
    // The list holds the player's units of all classes, and a unit may have no complex unit to
    // carry the rate.
    if (theGameUnit->mUnitClass == &mClass && theGameUnit->mComplexUnit != nullptr) {
      theGameUnit->mComplexUnit->mHealRate = theValue;
    }
  }
}

// inSlot counts only when a slot is being emptied. A real option goes to the first slot if that is
// free and otherwise to the second: after 7255 and 9407, a third option replaces 9407.
void KDUnitClassUpgrade::ApplyOption(KDPlayer* inPlayer, uint32_t inSlot, int32_t inOptionID) {
  NormaliseOptions();
  uint32_t theSlot = inSlot < kOptionSlots ? inSlot : 0;
  if (inOptionID != kkdNoTechnology) theSlot = mOptions[0] == kkdNoTechnology ? 0 : 1;
  int32_t& theOption = mOptions[theSlot];
  // The old option is undone before the new one is applied, because both may drive the same flag.
  // When 9519 replaces 7255, the flag goes to 0 and then to 1; the other way round it would end at
  // 0.
  if (theOption != kkdNoTechnology) DoOption(inPlayer, theOption, false);
  theOption = inOptionID;
  if (inOptionID != kkdNoTechnology) DoOption(inPlayer, inOptionID, true);
}

// The choice is repeated on the upgrade of the packed class, so that a unit keeps its option when
// it changes form.
void KDUnitClassUpgrade::ChooseOption(KDPlayer* inPlayer, uint32_t inSlot, int32_t inOptionID,
                                      KDUnitClassUpgrade* inPackedUpgrade) {
  NormaliseOptions();
  ApplyOption(inPlayer, inSlot, inOptionID);
  const KDUnitClass* thePacked = mClass.mPackedClass.Get();
  if (thePacked == nullptr || inPackedUpgrade == nullptr) return;
  const bool theWater = (thePacked->mMovementDomain & kkdmdWater) != 0;
  const bool theOwnWater = (mClass.mMovementDomain & kkdmdWater) != 0;
  // A packed class that moves on water does not take over the option of a class that does not.
  if (theWater && !theOwnWater) return;
  inPackedUpgrade->NormaliseOptions();
  inPackedUpgrade->ApplyOption(inPlayer, inSlot, inOptionID);
}

// Finds the owner and the upgrade of the packed class, then hands over to the other overload.
// Without a unit there is no owner, so only options that need no player take effect.
void KDUnitClassUpgrade::ChooseOption(KDUnit* inUnit, uint32_t inSlot, int32_t inOptionID) {
  KDPlayer* theOwner = inUnit != nullptr ? static_cast<KDPlayer*>(inUnit->GetOwner()) : nullptr;
  const KDUnitClass* thePacked = mClass.mPackedClass.Get();
  KDUnitClassUpgrade* thePackedUpgrade =
      theOwner != nullptr && thePacked != nullptr ? theOwner->GetClassUpgrade(thePacked->mClassID) : nullptr;
  ChooseOption(theOwner, inSlot, inOptionID, thePackedUpgrade);
}

bool KDUnitClassUpgrade::IsLinkedTech(int32_t inTechID) const {
  return std::find(mLinkedTechIDs.begin(), mLinkedTechIDs.end(), inTechID) != mLinkedTechIDs.end();
}

// The lock is held from the test of the use count to the last media call, so the count cannot
// change between releasing the old button and acquiring the new one. A slot beyond the list is
// ignored.
void KDUnitClassUpgrade::SetLinkedTech(KDPlayer* inPlayer, uint32_t inSlot, int32_t inTechID) {
  if (inSlot >= mLinkedTechIDs.size()) return;
  TSCriticalSectionGuard theGuard(gUpgradeMediaLock);
  // The old technology's button goes and the new one's comes while the
  // media are in use. (Calamity media come with the calamities.)
  const bool theInUse = mMediaUseCount > 0 && inPlayer != nullptr && inPlayer->IsHuman();
  const KDTechTreeNode* theOld = theInUse ? FindTechnology(inPlayer, mLinkedTechIDs[inSlot]) : nullptr;
  if (theOld != nullptr && theOld->mButton != nullptr) theOld->mButton->ReleaseMedia();
  mLinkedTechIDs[inSlot] = inTechID;
  const KDTechTreeNode* theNew = theInUse ? FindTechnology(inPlayer, inTechID) : nullptr;
  if (theNew != nullptr && theNew->mButton != nullptr) theNew->mButton->AcquireMedia();
}

// A duplicate matches in both zone type and effect id; the same type with another id is a new
// effect.
void KDUnitClassUpgrade::AddAreaEffect(std::pair<int32_t, int32_t> inEffect, bool inAllowDuplicates) {
  if (!inAllowDuplicates && std::find(mAreaEffects.begin(), mAreaEffects.end(), inEffect) != mAreaEffects.end()) return;
  mAreaEffects.push_back(inEffect);
  // AddMediaReference acquires only for the effects listed when it runs, so one that comes while
  // media are in use gets its media here.
  if (inEffect.second > 0 && gUpgradeServices != nullptr && GetMediaUseCount() > 0) {
    gUpgradeServices->AcquireAreaEffectMedia(inEffect.second);
  }
}

// Searches from the back, so without inAll the effect added last is the one replaced. With types
// 12, 3, 12 and old type 12, only the third entry changes; with inAll the first changes too.
void KDUnitClassUpgrade::ReplaceAreaEffect(int32_t inOldZoneType, std::pair<int32_t, int32_t> inEffect, bool inAll) {
  for (auto theIterator = mAreaEffects.rbegin(); theIterator != mAreaEffects.rend(); ++theIterator) {
    if (theIterator->first != inOldZoneType) continue;
    *theIterator = inEffect;
    if (!inAll) return;
  }
}

namespace {
/// The upgrades whose media this thread is acquiring, outermost first.
thread_local std::vector<const KDUnitClassUpgrade*> tAcquiring;
}  // namespace

// The first user loads the media and later users only count up, then wait until loading is done.
// On return the media are there, except when the call comes from inside this upgrade's own
// loading.
void KDUnitClassUpgrade::AddMediaReference(KDPlayer* inPlayer, uint32_t inFlags) {
  // Classes name each other (a shot that spawns its launcher's class): a
  // class met again further down its own acquisition takes no second
  // reference, which would wait for itself and keep the loop loaded.
  if (std::find(tAcquiring.begin(), tAcquiring.end(), this) != tAcquiring.end()) return;
  gUpgradeMediaLock.Enter();
  if (mMediaUseCount > 0) {
    ++mMediaUseCount;
    gUpgradeMediaLock.Leave();
    WaitWhileBusy(mMediaBusy);
    return;
  }
  mMediaUseCount = 1;
  // Set before the lock is left: a second user who sees the count at 1 must also see the busy
  // flag, or it would go on before the media are loaded.
  mMediaBusy.store(true, std::memory_order_release);
  gUpgradeMediaLock.Leave();
  mGraphicMediaHeld = (inFlags & kMediaGraphicObject) != 0;
  if (mGraphicMediaHeld && mGraphicObject != nullptr) mGraphicObject->AcquireMedia();
  if (mButtonObject != nullptr) mButtonObject->AcquireMedia();
  ChangeAreaEffectMedia(true);
  ChangeLinkedTechMedia(inPlayer, true);
  // On the list only while the class loads its media, which is where the chain can lead back to
  // this upgrade.
  tAcquiring.push_back(this);
  mClass.AcquireMedia(inPlayer);
  tAcquiring.pop_back();
  mMediaBusy.store(false, std::memory_order_release);
}

// Only the step from 1 to 0 releases. A count of 2 goes to 1, and a count of 0 stays 0 and
// releases nothing. The release runs under the lock.
void KDUnitClassUpgrade::RemoveMediaReference(KDPlayer* inPlayer) {
  TSCriticalSectionGuard theGuard(gUpgradeMediaLock);
  if (mMediaUseCount != 1) {
    mMediaUseCount = std::max(mMediaUseCount - 1, 0);
    return;
  }
  mMediaUseCount = 0;
  // Released only when this upgrade had acquired it (the first user's flags).
  if (mGraphicMediaHeld && mGraphicObject != nullptr) mGraphicObject->ReleaseMedia();
  mGraphicMediaHeld = false;
  if (mButtonObject != nullptr) mButtonObject->ReleaseMedia();
  ChangeAreaEffectMedia(false);
  ChangeLinkedTechMedia(inPlayer, false);
  mClass.ReleaseMedia(inPlayer);
}

// Works as AddMediaReference does, with its own lock, count and busy flag, so the two kinds of
// media come and go independently.
void KDUnitClassUpgrade::AddTechMediaReference(KDPlayer* inPlayer) {
  gUpgradeApplyLock.Enter();
  if (mTechMediaUseCount > 0) {
    ++mTechMediaUseCount;
    gUpgradeApplyLock.Leave();
    WaitWhileBusy(mTechMediaBusy);
    return;
  }
  mTechMediaUseCount = 1;
  mTechMediaBusy.store(true, std::memory_order_release);
  gUpgradeApplyLock.Leave();
  mClass.AcquireTechMedia(inPlayer);
  mTechMediaBusy.store(false, std::memory_order_release);
}

// Releases on the last reference only; extra calls leave the count at 0.
void KDUnitClassUpgrade::RemoveTechMediaReference(KDPlayer* inPlayer) {
  TSCriticalSectionGuard theGuard(gUpgradeApplyLock);
  if (mTechMediaUseCount != 1) {
    mTechMediaUseCount = std::max(mTechMediaUseCount - 1, 0);
    return;
  }
  mTechMediaUseCount = 0;
  mClass.ReleaseTechMedia(inPlayer);
}

// The count may change as soon as the lock is left, so the result is a snapshot.
int32_t KDUnitClassUpgrade::GetMediaUseCount() const {
  TSCriticalSectionGuard theGuard(gUpgradeMediaLock);
  return mMediaUseCount;
}

int32_t KDUnitClassUpgrade::GetTechMediaUseCount() const {
  TSCriticalSectionGuard theGuard(gUpgradeApplyLock);
  return mTechMediaUseCount;
}

std::string KDUnitClassUpgrade::GetMediaInformation() const {
  const int32_t theCount = GetMediaUseCount();
  if (theCount <= 0) return {};
  return UWideString::Format("\t%s has a media count of %d\n", mClass.mName.ToUTF8().c_str(), theCount).ToUTF8();
}

// The order and width of the fields are the file format, and Restore reads them in the same
// sequence; a change here needs the same change there. After the first failed write nothing more
// is written, and that error is returned.
ESResult KDUnitClassUpgrade::Save(FSBasicFile& ioFile) const {
  ESResult theResult = mName.Save(ioFile);
  for (int32_t theLevel : mImprovements.mLevels) {
    if (theResult == keseOK) theResult = ioFile.Write(theLevel);
  }
  if (theResult == keseOK) theResult = ioFile.Write(mImprovements.mPoints);
  for (uint8_t theByte : {mOptionFlagA, mOptionFlagB}) {
    if (theResult == keseOK) theResult = ioFile.Write(theByte);
  }
  if (theResult == keseOK) theResult = ioFile.Write(mSavedFactor);
  for (uint8_t theByte : {mOptionFlagC, mOptionFlagD}) {
    if (theResult == keseOK) theResult = ioFile.Write(theByte);
  }
  if (theResult == keseOK) theResult = ioFile.Write(mRangeFactor);
  for (uint8_t theByte : {mOptionFlagE, mSavedByte441, mSavedByte443}) {
    if (theResult == keseOK) theResult = ioFile.Write(theByte);
  }
  if (theResult == keseOK) theResult = ioFile.Write(static_cast<uint32_t>(mOptions.size()));
  for (int32_t theOption : mOptions) {
    if (theResult == keseOK) theResult = ioFile.Write(theOption);
  }
  if (theResult == keseOK) theResult = ioFile.Write(mRecordWord488Value);
  if (theResult == keseOK) theResult = ioFile.Write(mRecordWord488Base);
  return theResult;
}

// Expects an upgrade without improvements, since the saved levels are added to the values it
// finds. If a read fails, the options and levels stay as they were, but flags and factors already
// read have been set.
ESResult KDUnitClassUpgrade::Restore(FSBasicFile& ioFile) {
  ESResult theResult = mName.Load(ioFile);
  std::array<int32_t, KDUnitClassImprovement::kKinds> theLevels{};
  for (int32_t& theLevel : theLevels) {
    if (theResult == keseOK) theResult = ioFile.Read(theLevel);
  }
  // Read only to move past the field.
  int32_t theDroppedPoints = 0;
  if (theResult == keseOK) theResult = ioFile.Read(theDroppedPoints);
  if (theResult == keseOK) theResult = ioFile.Read(mOptionFlagA);
  if (theResult == keseOK) theResult = ioFile.Read(mOptionFlagB);
  if (theResult == keseOK) theResult = ioFile.Read(mSavedFactor);
  if (theResult == keseOK) theResult = ioFile.Read(mOptionFlagC);
  if (theResult == keseOK) theResult = ioFile.Read(mOptionFlagD);
  if (theResult == keseOK) theResult = ioFile.Read(mRangeFactor);
  if (theResult == keseOK) theResult = ioFile.Read(mOptionFlagE);
  if (theResult == keseOK) theResult = ioFile.Read(mSavedByte441);
  if (theResult == keseOK) theResult = ioFile.Read(mSavedByte443);
  // Each option takes four bytes, so with 40 bytes left a count of 11 is rejected.
  uint32_t theCount = 0;
  if (theResult == keseOK) theResult = ioFile.Read(theCount);
  // A count the rest of the file cannot hold is damage, not an allocation.
  if (theResult == keseOK && theCount > (ioFile.GetLength() - ioFile.GetPosition()) / 4) theResult = keseCorruptData;
  std::vector<int32_t> theOptions;
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    int32_t theOption = 0;
    theResult = ioFile.Read(theOption);
    // Held negated until NormaliseOptions turns it positive.
    theOptions.push_back(-theOption);
  }
  if (theResult == keseOK) theResult = ioFile.Read(mRecordWord488Value);
  if (theResult == keseOK) theResult = ioFile.Read(mRecordWord488Base);
  if (theResult != keseOK) return theResult;
  if (theOptions.size() < kOptionSlots) theOptions.resize(kOptionSlots, kkdNoTechnology);
  mOptions = std::move(theOptions);
  // The points are recomputed with the improved values.
  mImprovements.mPoints = 0;
  for (int32_t theKind = 0; theKind < KDUnitClassImprovement::kKinds; ++theKind) {
    const int32_t theLevel = theLevels[static_cast<size_t>(theKind)];
    // Level 4 is set to 1 and then raised by 3, as in Reset; levels of 1 or less are taken over
    // unchanged and change no value.
    mImprovements.mLevels[static_cast<size_t>(theKind)] = theLevel > 1 ? 1 : theLevel;
    if (theLevel > 1) ApplyImprovement(theKind, theLevel - 1);
  }
  return keseOK;
}

// Maps offsets 436 to 442 to flags, so 439 gives index 3. Offset 441 is tested first because its
// byte is a member of its own that Save writes. Other offsets give null, which the caller has to
// check.
uint8_t* KDUnitClassUpgrade::GetPowerFlag(int32_t inOffset) {
  if (inOffset == 441) return &mSavedByte441;
  if (inOffset < 436 || inOffset > 442) return nullptr;
  return &mPowerFlags[static_cast<size_t>(inOffset - 436)];
}

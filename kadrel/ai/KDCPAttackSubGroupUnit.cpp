// The attack subgroup unit controller: life, weights, conditions, the think
// and its states, partner, deployment, retreat and the saved record.
#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/fs/FSBasicFile.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/ai/KDAIArea.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

namespace {
// These are compared with mAIKind: the first two replace the value multiplier in the constructor,
// and the siege kind selects the shorter attack timer in SetState.
constexpr int32_t kASGUCommanderKind = 27;
constexpr int32_t kASGUHeroKind = 20;
constexpr int32_t kASGUSiegeKind = 10;
constexpr uint32_t kASGUAiFlagSupport = 23;

// The saved record uses -1 for no unit, so negative IDs are refused before the cast, which would
// turn -1 into 4294967295. The dynamic_cast also passes a null lookup through as null, so an ID
// that no longer resolves gives null.
KDComplexUnit* ASGUFindComplex(int32_t inID) {
  if (inID < 0) return nullptr;
  auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inID)));
  return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
}

// The new unit is referenced before the old one is released, and the slot already holds the new
// pointer when Dereference runs. Any code that the release triggers therefore never sees the old
// pointer here. Passing nullptr just drops the held reference.
void ASGUSwap(KDComplexUnit*& ioHeld, KDComplexUnit* inNew) {
  if (ioHeld == inNew) return;
  if (inNew != nullptr) inNew->Reference();
  KDComplexUnit* const theOld = ioHeld;
  ioHeld = inNew;
  if (theOld != nullptr) theOld->Dereference();
}

// The X coordinate alone carries the off-map mark, so Y is not looked at.
bool ASGUIsOnMap(const KDComplexUnit& inUnit) { return inUnit.mTileX != kRTSOffMap; }

/// The counterpart class a siege unit packs into or deploys from.
const KDUnitClass* ASGUCounterpart(const KDComplexUnit& inUnit) {
  // Null covers both a unit without a class and a class without a pair, so callers need only one
  // test before packing or deploying.
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mPackedClass.Get() : nullptr;
}

/// From 2.45 the record ends with the controller's think time, its fallback
/// time, its last search result and its partner mode. Without them a loaded
/// controller thought at once and then on other ticks than the saved one,
/// and its units chose their targets turns apart from the unsaved game's.
constexpr uint32_t kASGUThinkTimesMinor = 45;
// 2.44 gives false, 2.45 and 3.0 give true. Persist and Restore must both ask this same question,
// or the reader would run out of step with the writer by four fields.
bool ASGUHasThinkTimes(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= kASGUThinkTimesMinor);
}

// A class that can move on both water and land is not naval here, so it may still pack and deploy.
bool ASGUIsNaval(const KDUnitClass& inClass) {
  return (inClass.mMovementDomain & kkdmdWater) != 0 && (inClass.mMovementDomain & kkdmdLand) == 0;
}
}  // namespace

// Each call takes one number from the synchronized sequence, so adding, removing or reordering
// calls changes every later draw. A failed draw counts as 0, which makes KDCPASGRandomFloatInRange
// return its low end.
float KDCPASGRandomFloat() {
  float theValue = 0.0f;
  return KDDrawSynchronizedRandom(theValue) ? theValue : 0.0f;
}

float KDCPASGRandomFloatInRange(float inLow, float inHigh) { return inLow + KDCPASGRandomFloat() * (inHigh - inLow); }

int32_t KDCPASGRandomInt(int32_t inLow, int32_t inHigh) {
  return RTSPhysics::RandomIntFromDraw(KDCPASGRandomFloat(), inLow, inHigh);
}

// The unit is stored first because the class flags, the value and the weights are all derived from
// mUnit.
KDCPAttackSubGroupUnit::KDCPAttackSubGroupUnit(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit)
    : mSubGroup(inSubGroup) {
  ASGUSwap(mUnit, inUnit);
  ComputeClassFlags();
  if (mUnit != nullptr && mUnit->mUnitClass != nullptr) {
    const KDUnitClass& c = *mUnit->mUnitClass;
    // The two kinds set the multiplier and the later tests add to it. A commander kind with a
    // support role and a range above 3 gets 76 + 5 + 2 = 83, so an AI value of 10 becomes 830; a
    // class matching none of the tests keeps a factor of 1.
    int32_t theMultiplier = 1;
    if (KDCPAIValues(c).mAIKind == kASGUCommanderKind) theMultiplier = 76;
    if (KDCPAIValues(c).mAIKind == kASGUHeroKind) theMultiplier = 4;
    if (KDCPAIValues(c).mSupportRole != 0 || c.TestFlag(kASGUAiFlagSupport)) theMultiplier += 5;
    if (mUnit->GetAttackRange() > 3.0f) theMultiplier += 2;
    mUnitValue = KDCPAIValues(c).mAIValue * theMultiplier;
  }
  RandomizeBaseWeights();
}

// Makes no random draws, so creating a controller this way leaves the synchronized sequence where
// it was. Restore and RepairPointers can then fill in the weights and the unit.
KDCPAttackSubGroupUnit::KDCPAttackSubGroupUnit(KDCPAttackSubGroup* inSubGroup) : mSubGroup(inSubGroup) {}

// Gives back the counted references to target, unit and partner. The subgroup pointer is not
// counted, so it is only cleared.
KDCPAttackSubGroupUnit::~KDCPAttackSubGroupUnit() {
  ReleaseTarget();
  ASGUSwap(mUnit, nullptr);
  SetPartner(nullptr);
  mSubGroup = nullptr;
}

// These flags are derived from the unit and are not part of the saved record, so they must be
// computed again whenever mUnit is set, as the constructor and RepairPointers do.
void KDCPAttackSubGroupUnit::ComputeClassFlags() {
  KDUnitClass* const theClass = mUnit != nullptr ? mUnit->mUnitClass : nullptr;
  mCanUseStance = theClass != nullptr && theClass->HasTechKind48(mUnit) ? 1 : 0;
  mCanUseSuperSiege = theClass != nullptr && theClass->CanUseSuperSiege(mUnit) ? 1 : 0;
}

// Clearing the timer makes condition 5 true at the next test, so a caller that wants a delay has
// to set mStateTimer after this call, not before.
void KDCPAttackSubGroupUnit::ReleaseTarget() {
  ASGUSwap(mTarget, nullptr);
  mStateTimer = 0;
}

// Leaves mStateTimer alone, unlike ReleaseTarget.
void KDCPAttackSubGroupUnit::SetTarget(KDComplexUnit* inUnit) { ASGUSwap(mTarget, inUnit); }

// Follows the order of ASGUSwap: reference the new partner, store it, then release the old one.
// The held count lasts until SetPartner(nullptr), which entering the idle state and the destructor
// both call.
void KDCPAttackSubGroupUnit::SetPartner(KDCPAttackSubGroupUnit* inPartner) {
  if (inPartner == mPartner) return;
  if (inPartner != nullptr) inPartner->Reference();
  KDCPAttackSubGroupUnit* const theOld = mPartner;
  mPartner = inPartner;
  if (theOld != nullptr) theOld->Dereference();
}

bool KDCPAttackSubGroupUnit::IsInactive(const KDCPAttackSubGroupUnit& inController) {
  return inController.mUpdatesSuspended != 0 || inController.mUnit == nullptr || inController.mUnit->mHitPoints < 1;
}

// Four plain draws come first for every controller, then the class branch overwrites them with
// narrower ranges. The total number of draws depends on the branch: 6 for a class without base
// attack, 9 for melee, 7 for the others.
void KDCPAttackSubGroupUnit::RandomizeBaseWeights() {
  // The draws keep this order on every machine: C, B, A, D, then the class's.
  mWeightC = KDCPASGRandomFloatInRange(0.0f, 1.0f);
  mWeightB = KDCPASGRandomFloatInRange(0.0f, 1.0f);
  mWeightA = KDCPASGRandomFloatInRange(0.0f, 1.0f);
  mWeightD = KDCPASGRandomFloatInRange(0.0f, 1.0f);
  // Without a unit or class the four plain weights between 0 and 1 stay as they are.
  if (mUnit == nullptr || mUnit->mUnitClass == nullptr) return;
  const KDUnitClass& c = *mUnit->mUnitClass;
  const int32_t theExperience = mUnit->mExperience;
  // A class with no base attack gets C and A fixed at 0, B between 0.5 and 1, and D anywhere from
  // 0 to 1.
  if (c.mBaseAttack == 0) {
    mWeightC = 0.0f;
    mWeightB = 0.5f * KDCPASGRandomFloat() + 0.5f;
    mWeightA = 0.0f;
    mWeightD = KDCPASGRandomFloat();
  } else if (KDCPAIValues(c).mMelee != 0) {
    // Melee classes get C from 0.45 to 0.95 and a D of at most 0.1. A lies between 0.05 and 0.25
    // for a support role and between 0.7 and 1 otherwise.
    mWeightC = 0.5f * KDCPASGRandomFloat() + 0.45f;
    mWeightD = 0.09f * KDCPASGRandomFloat() + 0.01f;
    mWeightA = KDCPAIValues(c).mSupportRole != 0 ? 0.2f * KDCPASGRandomFloat() + 0.05f
                                              : 0.3f * KDCPASGRandomFloat() + 0.7f;
    // One draw picks the band and a second the value inside it: above 0.29 B lies between 0.65 and
    // 0.95, otherwise between 0.85 and 1.
    if (KDCPASGRandomFloat() > 0.29f) {
      mWeightB = 0.3f * KDCPASGRandomFloat() + 0.65f;
    } else {
      mWeightB = 0.15f * KDCPASGRandomFloat() + 0.85f;
    }
  } else {
    const float theMinRange = c.mMinRange;
    // A class with a minimum range gets D from 0.69 to 1, one without gets 0.35 to 0.7. Either
    // side takes exactly one draw.
    mWeightD = theMinRange != 0.0f ? 0.31f * KDCPASGRandomFloat() + 0.69f : 0.35f * KDCPASGRandomFloat() + 0.35f;
    const float theSpeed = mUnit->GetMoveSpeed();
    // The faster branch draws A before B and the slower one B before A. That order is part of the
    // synchronized sequence, so the two must not be lined up for looks.
    if (theSpeed > 0.5f) {
      mWeightA = 0.5f * KDCPASGRandomFloat() + 0.5f;
      mWeightB = theSpeed > 0.75f ? 0.35f * KDCPASGRandomFloat() + 0.65f : 0.26f * KDCPASGRandomFloat() + 0.49f;
    } else {
      mWeightB = 0.45f * KDCPASGRandomFloat() + 0.35f;
      mWeightA = 0.5f * KDCPASGRandomFloat() + 0.25f;
    }
    // This bonus comes on top of the general one below. At experience 20 a D of 0.5 first becomes
    // 0.6 and then 0.8.
    if (theExperience > 10) mWeightD = std::min(mWeightD + 0.1f, 1.0f);
  }
  if (theExperience > 10) {
    // The bonus is one hundredth per experience point: 11 gives 0.11, 20 gives 0.2, while 10 gives
    // nothing because the test is strict. The cap keeps both weights at or below 1.
    const float x = static_cast<float>(theExperience) * 0.1f * 0.1f;
    mWeightD = std::min(mWeightD + x, 1.0f);
    mWeightA = std::min(mWeightA + x, 1.0f);
  }
}

// A missing area, a missing goal or fewer than three waypoints also answer true. Update uses this
// as condition 604, so in any of those cases the fallback state ends and the unit decides anew.
bool KDCPAttackSubGroupUnit::IsGoalOutsideArea() {
  const KDAIArea* const theArea = gContinentManager.FindArea(mAssignedLocation.mAreaID);
  if (theArea == nullptr || mUnit == nullptr || mUnit->mWaypoints.size() < 3) return true;
  const KDUnitGoal* const theGoal = mUnit->GetFrontGoal(0);
  if (theGoal == nullptr) return true;
  GE3DPoint thePoint;
  theGoal->GetTargetPoint(thePoint);
  // Adding 0.5 before the floor rounds to the nearest tile: 12.4 gives 12 and 12.5 gives 13.
  const U2DPoint theTile{static_cast<int32_t>(std::floor(thePoint.x + 0.5f)),
                         static_cast<int32_t>(std::floor(thePoint.y + 0.5f))};
  return !theArea->ContainsPoint(theTile);
}

bool KDCPAttackSubGroupUnit::IsTooFarFromPartner() {
  // Partners are paired by the escort zones of civilization power 70 (its
  // radius), which no unit generates yet: mPartnerMode stays 0.
  return false;
}

// The choice is made before the old target is released, so when nothing is found both the target
// and its timer stay as they were.
bool KDCPAttackSubGroupUnit::ChooseAndApproachTarget() {
  KDComplexUnit* const theChosen = ChooseTarget(true);
  if (theChosen == nullptr) return false;
  ReleaseTarget();
  SetTarget(theChosen);
  MoveToUnit(mTarget, false, false);
  return true;
}

KDComplexUnit* KDCPAttackSubGroupUnit::ChooseTarget(bool) {
  // Contagions come with the calamities: no unit carries one yet, and no
  // class has an alternate attack class, so there is nothing to spread.
  return nullptr;
}

// A target carried inside a container counts as done, as does having no target at all.
bool KDCPAttackSubGroupUnit::IsSpreadDone() { return mTarget == nullptr || mTarget->mHitPoints < 1 || mTarget->mContainer != nullptr; }

bool KDCPAttackSubGroupUnit::IsContagionSourceNear(float) {
  // Needs the target tally's marked byte and units carrying contagions;
  // neither exists until the calamities land.
  return false;
}

bool KDCPAttackSubGroupUnit::ShouldWithdraw() { return false; }

// Both halves must hold: health at or below the fraction, and a threat. The threat is either a
// current attacker or a listed target whose front goal is to attack this very unit. With a
// fraction of 1 a unit at full health passes the first half, so the threat alone decides.
bool KDCPAttackSubGroupUnit::IsHurtAndThreatened(float inFraction) {
  if (mUnit == nullptr) return false;
  const int32_t theMax = mUnit->GetMaxHitPoints();
  // A maximum of 0 counts as full health.
  const float theHealth = theMax > 0 ? static_cast<float>(mUnit->mHitPoints) / static_cast<float>(theMax) : 1.0f;
  // Equality passes: 30 of 120 hit points is 0.25 and meets a limit of 0.25.
  if (theHealth > inFraction) return false;
  if (mUnit->GetCurrentAttacker() != nullptr) return true;
  if (mSubGroup == nullptr) return false;
  for (const KDCPASTargetUnit* theRecord : mSubGroup->mTargets) {
    const KDComplexUnit* const theEnemy = theRecord->GetUnit();
    const KDUnitGoal* const theGoal = theEnemy != nullptr ? theEnemy->GetFrontGoal(0) : nullptr;
    if (theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit && theGoal->GetTargetUnit() == mUnit) return true;
  }
  return false;
}

bool KDCPAttackSubGroupUnit::IsPrejudicedAgainst(const KDCPASTargetUnit& inRecord) const {
  const KDComplexUnit* const theUnit = inRecord.GetUnit();
  if (theUnit == nullptr || theUnit->mUnitClass == nullptr) return false;
  for (auto p = mPrejudices.rbegin(); p != mPrejudices.rend(); ++p) {
    if (MatchesPrejudice(*p, *theUnit->mUnitClass)) return true;
  }
  return false;
}

// The first field that is not 0 decides alone, in the order AI kind, armour category, class ID. An
// entry with both an AI kind and a class ID never compares the class ID.
bool KDCPAttackSubGroupUnit::MatchesPrejudice(const KDCPAttackSubGroupUnitPrejudice& inPrejudice,
                                              const KDUnitClass& inClass) const {
  if (inPrejudice.mAIKind != 0) return KDCPAIValues(inClass).mAIKind == inPrejudice.mAIKind;
  if (inPrejudice.mArmourCategory != 0) return inClass.mToHitRow == inPrejudice.mArmourCategory;
  return inClass.mClassID == inPrejudice.mClassID;
}

// Sends the unit to the tile where the other one stands or, with inToDestination, to the end of
// its path. A unit inside a container is refused. IssueGoal takes over the goal through the move,
// so it must not be used afterwards.
void KDCPAttackSubGroupUnit::MoveToUnit(KDComplexUnit* inUnit, bool inPlain, bool inToDestination) {
  if (inUnit == nullptr || inUnit->mContainer != nullptr || mSubGroup == nullptr || mUnit == nullptr) return;
  float x = static_cast<float>(inUnit->mTileX), y = static_cast<float>(inUnit->mTileY);
  if (inToDestination && !inUnit->mWaypoints.empty()) {
    const GE3DPoint& theLast = inUnit->mWaypoints.back().mPoint;
    // The waypoint is rounded to the nearest whole tile, so both ways of aiming yield whole tile
    // coordinates.
    x = std::floor(theLast.x + 0.5f);
    y = std::floor(theLast.y + 0.5f);
  }
  auto theGoal = std::make_unique<KDUGLocation>(x, y, 0.0f, 1, inPlain ? 0 : 1, 0, 0.0f, 0, 0, 0, 0, 0);
  mSubGroup->IssueGoal(mUnit, std::move(theGoal), 0, 8000);
}

bool KDCPAttackSubGroupUnit::MoveOntoNeighbourContinent() {
  // Continents of another kind than 1 next to land are not told apart by
  // the analysis yet, so a unit never stands on the wrong kind.
  return false;
}

bool KDCPAttackSubGroupUnit::FindPartner() {
  if (mPartner != nullptr && mPartner->mUnit != nullptr && mPartner->mUnit->mHitPoints > 0 &&
      mPartner->mSubGroup == mSubGroup) {
    return true;
  }
  // Pairing needs a zone of kind 12 round the other unit; no unit generates
  // one until the zones land.
  return false;
}

void KDCPAttackSubGroupUnit::FindPartnerIfAllowed() {
  // Civilization power 70 is not held by any player until the powers land.
}

// A usable unit takes precedence over the area. mAssignedLocation is overwritten before the
// continent check, so a false result can still leave a new location behind; only a missing area
// returns with the old one intact.
bool KDCPAttackSubGroupUnit::MoveToAssignedLocation(KDComplexUnit* inUnit, const KDAIArea* inArea) {
  if (mUnit == nullptr || mSubGroup == nullptr) return false;
  if (inUnit != nullptr && ASGUIsOnMap(*inUnit) && mUnit->mHitPoints > 0 && ASGUIsOnMap(*mUnit)) {
    mAssignedLocation = KDCPILocation(U2DPoint{inUnit->mTileX, inUnit->mTileY});
  } else if (inArea == nullptr) {
    return false;
  } else {
    mAssignedLocation.mAreaID = inArea->GetSerial();
    mAssignedLocation.SetPointToAreaTile();
  }
  const KDAIContinent* const theThere = gContinentManager.GetContinentAtPoint(mAssignedLocation.mPoint);
  // The null test is needed because two unknown continents would compare equal and let the order
  // through.
  if (theThere == nullptr || theThere != gContinentManager.GetContinentOfUnit(mUnit)) return false;
  auto theGoal = std::make_unique<KDUGLocation>(static_cast<float>(mAssignedLocation.mPoint.mX),
                                                static_cast<float>(mAssignedLocation.mPoint.mY), 0.0f, 1, 1, 0, 0.0f,
                                                0, 0, 0, 0, 0);
  return mSubGroup->IssueGoal(mUnit, std::move(theGoal), 0, 8000);
}

// The cheap tests come first so that units which cannot fall back take no random draw. Once the
// draw and the threat test pass, the timer blocks another attempt until inNow has advanced by
// 20000.
const KDAIArea* KDCPAttackSubGroupUnit::FindFallbackArea(uint32_t inNow) {
  if (mUnit == nullptr || mUnit->mUnitClass == nullptr || mUnit->mUnitClass->mKind != 5 || inNow < mFallbackAreaTimer ||
      !(mUnit->GetAttackRange() > 1.0f) || !ASGUIsOnMap(*mUnit)) {
    return nullptr;
  }
  // A draw of up to 0.6 lets the unit go on, and the fraction of 1 leaves it to
  // IsHurtAndThreatened to ask only for a threat.
  if (!(KDCPASGRandomFloat() <= 0.6f) || !IsHurtAndThreatened(1.0f)) return nullptr;
  mFallbackAreaTimer = inNow + 20000;
  // The path-area overlays the choice needs come with the map analysis of
  // the land kinds; until then no area is offered.
  return nullptr;
}

// Measured from the end of this unit's path when it has one, so a unit already on its way back is
// judged by where it will arrive. The limit is squared: pass 225 for 15 tiles.
bool KDCPAttackSubGroupUnit::IsFartherFromPartnerThan(float inDistanceSquared) const {
  if (mPartner == nullptr || mPartner->mUnit == nullptr || mUnit == nullptr) return false;
  GE3DPoint theHere = mUnit->GetPosition();
  if (!mUnit->mWaypoints.empty()) theHere = mUnit->mWaypoints.back().mPoint;
  return mPartner->mUnit->GetDistanceSquared3D(theHere) > inDistanceSquared;
}

// Having no target counts as valid. Otherwise the target must be alive, on the map and owned by a
// hostile player, and the unit's front goal must be an attack. The ownership test is skipped when
// the subgroup has no player.
bool KDCPAttackSubGroupUnit::IsTargetStillValid() {
  if (mTarget == nullptr) return true;
  KDPlayer* const theOwner = mTarget->GetOwner();
  KDComputerPlayer* const thePlayer = mSubGroup != nullptr ? mSubGroup->GetPlayer() : nullptr;
  if (mTarget->mHitPoints < 1 || !ASGUIsOnMap(*mTarget)) return false;
  if (thePlayer != nullptr && (theOwner == thePlayer || !thePlayer->IsHostileToward(theOwner))) return false;
  if (mUnit == nullptr) return false;
  const KDUnitGoal* const theGoal = mUnit->GetFrontGoal(0);
  if (theGoal == nullptr) return false;
  return theGoal->mGoalType == kkdugtAttackUnit;
}

// Lower is better for this unit: 0 when its class is strong against the target, 1 when the target
// is strong against it, 0.5 when neither holds or a class is missing. If both are strong against
// each other, the first test wins and the result is 0.
float KDCPAttackSubGroupUnit::GetCounterFactor(const KDCPASTargetUnit& inRecord) const {
  const KDUnitClass* const theOwn = mUnit != nullptr ? mUnit->mUnitClass : nullptr;
  const KDUnitClass* const theOther = inRecord.GetUnit() != nullptr ? inRecord.GetUnit()->mUnitClass : nullptr;
  if (theOwn == nullptr || theOther == nullptr) return 0.5f;
  auto theStrong = [](const KDUnitClass& a, const KDUnitClass& b) {
    // Kind 0 never matches, so classes without a kind cannot be hit by a 0 in another class's
    // list.
    const int32_t k = KDCPAIValues(b).mAIKind;
    return k != 0 && std::find(KDCPAIValues(a).mStrongAgainst.begin(), KDCPAIValues(a).mStrongAgainst.end(), k) !=
                         KDCPAIValues(a).mStrongAgainst.end();
  };
  if (theStrong(*theOwn, *theOther)) return 0.0f;
  if (theStrong(*theOther, *theOwn)) return 1.0f;
  return 0.5f;
}

float KDCPAttackSubGroupUnit::GetTargetDamageFraction(const KDCPASTargetUnit& inRecord) const {
  const KDComplexUnit* const theUnit = inRecord.GetUnit();
  if (theUnit == nullptr) return 0.0f;
  const int32_t theMax = theUnit->GetMaxHitPoints();
  // A maximum of 0 counts as full health, never a division by zero.
  if (theMax <= 0) return 0.0f;
  // 30 of 120 hit points gives 0.75. The min keeps a unit above its maximum at 0 instead of going
  // negative.
  return 1.0f - std::min(static_cast<float>(theUnit->mHitPoints) / static_cast<float>(theMax), 1.0f);
}

float KDCPAttackSubGroupUnit::GetValueRatio(const KDCPASTargetUnit& inRecord) const {
  const KDComplexUnit* const theUnit = inRecord.GetUnit();
  if (mUnit == nullptr || mUnit->mUnitClass == nullptr || theUnit == nullptr || theUnit->mUnitClass == nullptr) return 0;
  const int32_t theOwn = KDCPAIValues(*mUnit->mUnitClass).mAIValue;
  const int32_t theOther = KDCPAIValues(*theUnit->mUnitClass).mAIValue;
  // Values of 0 or less give 0, which also keeps the division below from dividing by zero. A
  // target worth 200 against an own value of 50 gives 4.
  if (theOwn <= 0 || theOther <= 0) return 0.0f;
  return static_cast<float>(theOther) / static_cast<float>(theOwn);
}

// Deployment -----------------------------------------------------------------

namespace {
// The deployed form field answers on its own; otherwise a paired class counts as deployed when it
// is not the packed one. A non-null counterpart implies a class, so the last dereference relies on
// the order of the two tests.
bool ASGUIsDeployedNow(const KDComplexUnit& inUnit) {
  // A siege unit of a pair stands deployed in the form that does not
  // travel.
  if (inUnit.mUnitClass != nullptr && KDCPAIValues(*inUnit.mUnitClass).mDeployedForm != 0) return true;
  return ASGUCounterpart(inUnit) != nullptr && inUnit.mUnitClass->mIsPackedForm == 0;
}
}  // namespace

void KDCPAttackSubGroupUnit::SetDeployed(bool inDeploy) {
  if (mUnit == nullptr || mUnit->mUnitClass == nullptr || ASGUCounterpart(*mUnit) == nullptr) return;
  // Makes repeated calls harmless: Update asks for the packed form on each think outside the
  // attack states, and a unit already in the wanted form stops here.
  if (ASGUIsDeployedNow(*mUnit) == inDeploy) return;
  if (ASGUIsNaval(*mUnit->mUnitClass)) return;
  // The counterpart takes the unit's place; the unit lists follow the
  // replacement at the end of the tick.
  KDPackUnpackUnits({mUnit}, mUnit->mUnitClass->mClassID, !inDeploy);
}

// Only a unit in travel form can get true. Once it stands deployed the answer is false, which
// IsDeploymentSettled turns into the signal to leave the deploy state for the attack. The travel
// path can take up to three random draws.
bool KDCPAttackSubGroupUnit::ShouldDeploy() {
  if (mUnit == nullptr || mUnit->mUnitClass == nullptr || mSubGroup == nullptr) return false;
  if (ASGUCounterpart(*mUnit) == nullptr || ASGUIsNaval(*mUnit->mUnitClass)) return false;
  const bool theInTravelForm = !ASGUIsDeployedNow(*mUnit);
  if (mTarget != nullptr && mTarget->mHitPoints > 0) {
    const float theRange = mUnit->GetAttackRange();
    // Both sides are squared, so no root is needed; a target exactly at range still passes.
    if (mUnit->DistanceSquaredTo(*mTarget) > theRange * theRange) return false;
    // A draw of 0.1 or less skips all the tests inside and deploys at once. A unit already
    // deployed takes no draw here, because the first half of the condition fails.
    if (theInTravelForm && KDCPASGRandomFloat() > 0.1f) {
      // The health limit is drawn anew each time between 0.2 and 0.62. A unit that is hurt and
      // threatened skips the count of targets against units.
      if (!IsHurtAndThreatened(0.42f * KDCPASGRandomFloat() + 0.2f)) {
        const size_t theControllers = std::max<size_t>(mSubGroup->mUnits.size(), 1);
        // Integer ratios on purpose: a subgroup deploys only against at
        // least twice as many targets as it has units.
        if (static_cast<float>(mSubGroup->mTargets.size() / theControllers) <= 1.35f) return false;
      }
      if (mSubGroup->mUnits.size() > 5) {
        const auto theMoving = static_cast<size_t>(mSubGroup->CountUnitsInTransition());
        // This ratio is an integer too: 5 of 6 gives 0, 6 of 6 gives 1. The drawn limit lies
        // between 0.25 and 0.75, so the unit holds back only once the count of moving units
        // reaches the size of the subgroup.
        if (static_cast<float>(theMoving / mSubGroup->mUnits.size()) >= 0.5f * KDCPASGRandomFloat() + 0.25f) {
          return false;
        }
      }
    }
  } else {
    // Without a live target the two counts must disagree: nothing under the first set of
    // arguments, but something under the second.
    if (CountAttackableTargets(true, false, false) > 0) return false;
    if (CountAttackableTargets(true, true, true) == 0) return false;
  }
  return theInTravelForm;
}

// This is not a plain read: it runs ShouldDeploy again with its random draws, so asking it more or
// less often shifts the synchronized sequence.
bool KDCPAttackSubGroupUnit::IsDeploymentSettled() { return !ShouldDeploy(); }

// Retreat --------------------------------------------------------------------

bool KDCPAttackSubGroupUnit::FleeFrom(const GE2DPoint& inFrom) {
  if (mUnit == nullptr || mSubGroup == nullptr || gWorld.mMap == nullptr) return false;
  const GE2DPoint theHere = mUnit->GetPosition2D();
  // The heading points from the threat to the unit. A threat at (10, 10) and a unit at (13, 10)
  // give 0, straight along positive x.
  const float theHeading = UMArcTan2(theHere.y - inFrom.y, theHere.x - inFrom.x);
  // Up to 12 tries, within a fifth of a turn round the heading away, 3 to 8 tiles.
  for (int32_t i = 0; i < 12; ++i) {
    // 0.18 of a full turn is about 1.13 radians, or 65 degrees, to either side of the heading.
    const float theAngle = theHeading + KDCPASGRandomFloatInRange(-0.18f, 0.18f) * 6.2831855f;
    const float theDistance = KDCPASGRandomFloatInRange(3.0f, 8.0f);
    const float x = theHere.x + UMFastCosFullFunction(theAngle) * theDistance;
    const float y = theHere.y + UMFastSinFullFunction(theAngle) * theDistance;
    // The floor matters next to the map edge: -0.4 becomes -1, while a bare cast would give tile 0
    // and take the point for one on the map.
    const auto tx = static_cast<int32_t>(std::floor(x)), ty = static_cast<int32_t>(std::floor(y));
    // A rejected point costs two draws, so the number of tries moves the synchronized sequence. It
    // stays equal across machines only as long as the map and continent answers are equal.
    if (gWorld.mMap->GetTile(tx, ty) == nullptr) continue;
    if (gContinentManager.GetContinentAtTile(tx, ty) != gContinentManager.GetContinentOfUnit(mUnit)) continue;
    auto theGoal = std::make_unique<KDUGLocation>(x, y, 0.0f, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0);
    // The first point that fits ends the search, even if the subgroup then refuses the goal.
    return mSubGroup->IssueGoal(mUnit, std::move(theGoal), 0, 8000);
  }
  return false;
}

// Walks the list from its end and replaces the best only on a strictly smaller distance, so of two
// equally near targets the later entry wins. An empty list gives null.
KDUnit* KDCPAttackSubGroupUnit::FindNearestFirstListUnit() const {
  KDUnit* theBest = nullptr;
  float theBestDistance = 0.0f;
  if (mSubGroup == nullptr || mUnit == nullptr) return nullptr;
  for (auto r = mSubGroup->mTargets.rbegin(); r != mSubGroup->mTargets.rend(); ++r) {
    KDComplexUnit* const theUnit = (*r)->GetUnit();
    if (theUnit == nullptr) continue;
    const float d = mUnit->DistanceSquaredTo(*theUnit);
    if (theBest == nullptr || d < theBestDistance) {
      theBest = theUnit;
      theBestDistance = d;
    }
  }
  return theBest;
}

void KDCPAttackSubGroupUnit::Retreat() {
  if (mUnit == nullptr || mSubGroup == nullptr) return;
  const KDUnitGoal* const theGoal = mUnit->GetFrontGoal(0);
  // A unit already heading for a location is left alone, so entering the state again on later
  // thinks does not replace its order or spend more draws.
  if (theGoal != nullptr && theGoal->mGoalType == kkdugtLocation) return;
  // Seeking a cure and fleeing contagion wait for the calamities.
  U2DPoint theCentre{0, 0};
  mSubGroup->GetCentre(theCentre);
  if (gWorld.mMap != nullptr && gWorld.mMap->GetTile(theCentre.mX, theCentre.mY) != nullptr &&
      (theCentre.mX != mUnit->mTileX || theCentre.mY != mUnit->mTileY)) {
    const int32_t dx = theCentre.mX - mUnit->mTileX, dy = theCentre.mY - mUnit->mTileY;
    // 400 is 20 tiles squared: offsets of 15 and 14 give 421 and pass, 12 and 16 give exactly 400
    // and do not.
    if (dx * dx + dy * dy > 400) {
      const GE2DPoint theHere = mUnit->GetPosition2D();
      const float theHeading = UMArcTan2(static_cast<float>(dy), static_cast<float>(dx));
      const GE2DPoint theReference{theHere.x + 2.0f * UMFastCosFullFunction(theHeading),
                                   theHere.y + 2.0f * UMFastSinFullFunction(theHeading)};
      if (!FleeFrom(theReference)) return;
    }
  }
  if (mUnit->GetActionID() == 5000) {
    if (const KDUnit* const theNearest = FindNearestFirstListUnit()) FleeFrom(theNearest->GetPosition2D());
  }
}

// Conditions and the think ---------------------------------------------------

bool KDCPAttackSubGroupUnit::TestCondition(int32_t inCode, uint32_t inNow) {
  // Some codes do more than read: 303 and 304 can take random draws, and 601 can also start the
  // fallback timer. The order in which Update asks is therefore part of the behaviour. An unknown
  // code is false.
  switch (inCode) {
    case 0: return true;
    case 1: return mTarget != nullptr && mTarget->mHitPoints > 0;
    case 2:
    case 101: return mPartner != nullptr && mPartner->mUnit != nullptr && mPartner->mUnit->mHitPoints >= 1;
    case 3: return mSubGroup != nullptr && !mSubGroup->mTargets.empty();
    case 5: return inNow >= mStateTimer;
    // The limit is looser in state 0, at three quarters of full health, than in the other states,
    // at one quarter.
    case 6: return IsHurtAndThreatened(mState != 0 ? 0.25f : 0.75f);
    case 105: return IsTooFarFromPartner();
    case 301: return ChooseTarget(false) != nullptr;
    case 302: return IsSpreadDone();
    case 303: return ShouldDeploy();
    case 304: return IsDeploymentSettled();
    case 601: return FindFallbackArea(inNow) != nullptr;
    case 602: return TestCondition602Hook();
    case 603: return TestCondition603Hook();
    case 604: return IsGoalOutsideArea();
    case 700: return mUnit != nullptr && ASGUIsOnMap(*mUnit);
    case 800: return mAttackOutcome == 2;
    case 801: return mAttackOutcome == 1;
    // Fewer than three waypoints counts as having arrived, and so does having no unit, which keeps
    // the waiting states from waiting forever.
    case 900: return mUnit == nullptr || mUnit->mWaypoints.size() < 3;
    case 901: return false;  // no contagion carriers nor alternate attack classes yet
    case 902: {
      // The distance shrinks as weight A grows: 0.6 gives 10 and 1 gives 0. A weight outside 0 to
      // 1 falls back to the full 25.
      const float d = mWeightA >= 0.0f && mWeightA <= 1.0f ? (1.0f - mWeightA) * 25.0f : 25.0f;
      return IsContagionSourceNear(d);
    }
    case 904: return ShouldWithdraw();
    default: return false;
  }
}

// Runs one think. Within each state the first true condition wins, so the order of the branches is
// their priority, and at most one transition happens per call.
void KDCPAttackSubGroupUnit::Update(uint32_t inNow) {
  // The state is written directly, so target and partner are kept while the unit is off the map.
  // They are dropped when condition 700 sends it back through SetState to idle.
  if (mUnit != nullptr && !ASGUIsOnMap(*mUnit) && mState != kStateOffMap) mState = kStateOffMap;
  auto c = [&](int32_t inCode) { return TestCondition(inCode, inNow); };
  switch (mState) {
    case kStateIdle:
      if (c(3)) {
        SetState(kStateDecide, inNow);
      } else if (c(6)) {
        SetState(kStateRetreat, inNow);
      }
      break;
    case kStatePartner:
      if (!(c(3) && c(101))) SetState(kStateIdle, inNow);
      break;
    case kStateRetreat:
      if (!c(3)) {
        SetState(kStateIdle, inNow);
      } else if (c(6)) {
        // Entering the same state again is deliberate: SetState repeats the entry action, here
        // another call to Retreat.
        SetState(kStateRetreat, inNow);
      } else if (c(900)) {
        SetState(kStateIdle, inNow);
      }
      break;
    case kStateAttack:
      if (!c(3)) {
        SetState(kStateIdle, inNow);
      } else if (c(105)) {
        SetState(kStatePartner, inNow);
      } else if (c(901) && c(301)) {
        SetState(kStateSpread, inNow);
      } else if (c(902)) {
        SetState(kStateCure, inNow);
      } else if (c(904)) {
        SetState(kStateWithdraw, inNow);
      } else if (c(601)) {
        SetState(kStateFallback, inNow);
      } else if (c(303)) {
        SetState(kStateDeploy, inNow);
      } else if (c(5)) {
        // The timer comes last, so a new target is looked for only when no other change applies.
        // Entering the state again also sets the next timer.
        SetState(kStateAttack, inNow);
      }
      break;
    case kStateSpread:
      if (!c(3)) {
        SetState(kStateIdle, inNow);
      } else if (c(302)) {
        if (!c(901)) {
          SetState(kStateIdle, inNow);
        } else if (c(301)) {
          SetState(kStateSpread, inNow);
        } else {
          SetState(kStateIdle, inNow);
        }
      }
      break;
    case kStateDeploy:
      if (!c(3)) {
        SetState(kStateIdle, inNow);
      } else if (c(304)) {
        SetState(kStateAttack, inNow);
      }
      break;
    case kStateFallback:
      if (!c(3)) {
        SetState(kStateIdle, inNow);
      } else if (c(604)) {
        SetState(kStateDecide, inNow);
      }
      break;
    case kStateOffMap:
      if (c(700)) SetState(kStateIdle, inNow);
      break;
    case kStateDecide:
      if (!c(3)) {
        SetState(kStateIdle, inNow);
      } else if (mAttackOutcome == 1) {
        SetState(kStateRetreat, inNow);
      } else if (mAttackOutcome == 2) {
        SetState(kStateAttack, inNow);
      } else if (mAttackOutcome == 5) {
        SetState(kStateOffMap, inNow);
      } else if (c(904)) {
        SetState(kStateWithdraw, inNow);
      }
      break;
    case kStateCure:
      if (!c(3)) {
        SetState(kStateIdle, inNow);
        break;
      }
      if (c(901)) {
        if (c(301)) {
          SetState(kStateSpread, inNow);
          break;
        }
      } else if (!c(902)) {
        SetState(kStateIdle, inNow);
        break;
      }
      // While three or more waypoints remain the flight under way is left to finish before another
      // is ordered.
      if (!c(900)) break;
      if (c(902)) {
        SetState(kStateCure, inNow);
      } else {
        SetState(kStateIdle, inNow);
      }
      break;
    case kStateWithdraw:
      if (!c(3)) {
        SetState(kStateIdle, inNow);
      } else if (c(904)) {
        // The withdrawal is ordered again only after the last path is nearly walked; until then
        // the state just holds.
        if (c(900)) SetState(kStateWithdraw, inNow);
      } else {
        SetState(kStateDecide, inNow);
      }
      break;
    default: break;
  }
  // A siege unit travels packed outside the attack states.
  if (mUnit != nullptr && mUnit->mUnitClass != nullptr && ASGUCounterpart(*mUnit) != nullptr &&
      !ASGUIsNaval(*mUnit->mUnitClass) && KDCPAIValues(*mUnit->mUnitClass).mDeployedForm == 0 &&
      mState != kStateAttack && mState != kStateDeploy && mState != kStateDecide) {
    SetDeployed(false);
  }
  // Counted from the time of this think, so a late one pushes back those after it. Update does not
  // check this time itself, so the caller has to.
  mNextThinkTime = inNow + kThinkInterval;
}

// Stores the state and runs its entry action, even when the state does not change. Update relies
// on that to repeat a retreat or to pick a target again.
void KDCPAttackSubGroupUnit::SetState(int32_t inState, uint32_t inNow) {
  mState = inState;
  switch (inState) {
    case kStateIdle:
      SetPartner(nullptr);
      ReleaseTarget();
      mAttackOutcome = 0;
      UpdateStance(false);
      UpdateSuperSiege(false);
      break;
    case kStatePartner:
      if (mPartner != nullptr) MoveToUnit(mPartner->mUnit, true, false);
      break;
    case kStateRetreat:
    case kStateCure: Retreat(); break;
    case kStateAttack: {
      // The target comes before the timer because ReleaseTarget sets mStateTimer to 0 and would
      // wipe out a delay set earlier.
      PickOrKeepTarget();
      const bool theSiege = mUnit != nullptr && mUnit->mUnitClass != nullptr &&
                            KDCPAIValues(*mUnit->mUnitClass).mAIKind == kASGUSiegeKind;
      if (theSiege) {
        mStateTimer = inNow + static_cast<uint32_t>(KDCPASGRandomInt(2000, 4000));
      } else {
        const uint32_t thePlayers = gWorld.mNumberOfPlayers;
        const int32_t theOrders = mSubGroup != nullptr ? mSubGroup->GetIssuedOrders() : 0;
        // With 4 players and 10 issued orders the wait is 2000 + 1000 plus a draw between 4000 and
        // 8000, so crowded games look for targets less often. The max keeps a negative count from
        // turning into a huge unsigned wait.
        mStateTimer = inNow + 500u * thePlayers + 100u * static_cast<uint32_t>(std::max(theOrders, 0)) +
                      static_cast<uint32_t>(KDCPASGRandomInt(4000, 8000));
      }
      break;
    }
    case kStateSpread: ChooseAndApproachTarget(); break;
    case kStateDeploy: SetDeployed(true); break;
    case kStateFallback:
      // The null unit selects the area branch of MoveToAssignedLocation. If the area no longer
      // exists, no goal is issued.
      MoveToAssignedLocation(nullptr, gContinentManager.FindArea(mAssignedLocation.mAreaID));
      break;
    case kStateDecide:
      ReleaseTarget();
      // Any search result but -1 attacks without counting. From -1 with no attackable target the
      // outcome is 1 and the result becomes 0, so the unit retreats on the next think but attacks
      // the next time it comes to decide.
      if (mTargetSearchResult != -1 || CountAttackableTargets(true, true, false) > 0) {
        mAttackOutcome = 2;
      } else {
        mTargetSearchResult = 0;
        mAttackOutcome = 1;
      }
      break;
    case kStateWithdraw: Flee(); break;
    default: break;
  }
}

// Saved record ---------------------------------------------------------------

ESResult KDCPAttackSubGroupUnit::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  // Pointers are stored as unit IDs, with -1 for none, the value that ASGUFindComplex turns back
  // into null.
  auto theID = [](const KDComplexUnit* inUnit) { return inUnit != nullptr ? static_cast<int32_t>(inUnit->mUnitID) : -1; };
  // The order of the fields is the format and has to match Restore line for line. After the first
  // failed write nothing more is written, and that error is returned.
  ESResult r = mHomeLocation.Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = outFile.Write(theID(mUnit));
  if (r == keseOK) r = outFile.Write(theID(mTarget));
  if (r == keseOK) r = outFile.Write(mStateTimer);
  if (r == keseOK) r = outFile.Write(mUnitValue);
  if (r == keseOK) r = outFile.Write(mIsLead);
  if (r == keseOK) r = outFile.Write(mIsLanding);
  if (r == keseOK) r = outFile.Write(mUpdatesSuspended);
  if (r == keseOK) r = outFile.Write(mControllerKind);
  if (r == keseOK) r = outFile.Write(mWeightD);
  if (r == keseOK) r = outFile.Write(mWeightB);
  if (r == keseOK) r = outFile.Write(mWeightA);
  if (r == keseOK) r = outFile.Write(mWeightC);
  // A partner is stored by the ID of its unit; RepairPointers finds the controller again through
  // the subgroup.
  if (r == keseOK) r = outFile.Write(mPartner != nullptr ? theID(mPartner->mUnit) : -1);
  if (r == keseOK) r = outFile.Write(mState);
  if (r == keseOK) r = outFile.Write(mAttackOutcome);
  if (r == keseOK) r = mAssignedLocation.Persist(inMajor, inMinor, outFile);
  if (r == keseOK && ASGUHasThinkTimes(inMajor, inMinor)) {
    r = outFile.Write(mNextThinkTime);
    if (r == keseOK) r = outFile.Write(mFallbackAreaTimer);
    if (r == keseOK) r = outFile.Write(mTargetSearchResult);
    if (r == keseOK) r = outFile.Write(mPartnerMode);
  }
  return r;
}

// The three IDs go into the mSaved fields and the live pointers stay untouched, so RepairPointers
// has to follow once the units exist. A failed read stops the rest but leaves the fields already
// read overwritten.
ESResult KDCPAttackSubGroupUnit::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult r = mHomeLocation.Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = inFile.Read(mSavedUnitID);
  if (r == keseOK) r = inFile.Read(mSavedTargetID);
  if (r == keseOK) r = inFile.Read(mStateTimer);
  if (r == keseOK) r = inFile.Read(mUnitValue);
  if (r == keseOK) r = inFile.Read(mIsLead);
  if (r == keseOK) r = inFile.Read(mIsLanding);
  if (r == keseOK) r = inFile.Read(mUpdatesSuspended);
  if (r == keseOK) r = inFile.Read(mControllerKind);
  if (r == keseOK) r = inFile.Read(mWeightD);
  if (r == keseOK) r = inFile.Read(mWeightB);
  if (r == keseOK) r = inFile.Read(mWeightA);
  if (r == keseOK) r = inFile.Read(mWeightC);
  if (r == keseOK) r = inFile.Read(mSavedPartnerUnitID);
  if (r == keseOK) r = inFile.Read(mState);
  if (r == keseOK) r = inFile.Read(mAttackOutcome);
  if (r == keseOK) r = mAssignedLocation.Restore(inMajor, inMinor, inFile);
  // An older record leaves them as a new controller has them: it thinks at
  // the first update after the load.
  if (r == keseOK && ASGUHasThinkTimes(inMajor, inMinor)) {
    r = inFile.Read(mNextThinkTime);
    if (r == keseOK) r = inFile.Read(mFallbackAreaTimer);
    if (r == keseOK) r = inFile.Read(mTargetSearchResult);
    if (r == keseOK) r = inFile.Read(mPartnerMode);
  }
  return r;
}

// Turns the saved IDs into counted references. An ID that finds no unit gives null rather than an
// error, and the partner also needs a subgroup to look in.
ESResult KDCPAttackSubGroupUnit::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  mHomeLocation.RepairPointers(inMajor, inMinor);
  mAssignedLocation.RepairPointers(inMajor, inMinor);
  ASGUSwap(mUnit, ASGUFindComplex(mSavedUnitID));
  ASGUSwap(mTarget, ASGUFindComplex(mSavedTargetID));
  KDCPAttackSubGroupUnit* thePartner = nullptr;
  const KDComplexUnit* const thePartnerUnit = ASGUFindComplex(mSavedPartnerUnitID);
  if (thePartnerUnit != nullptr && mSubGroup != nullptr) thePartner = mSubGroup->FindController(thePartnerUnit);
  SetPartner(thePartner);
  // Has to follow the swap of mUnit, since the flags are read from its class.
  ComputeClassFlags();
  // The IDs are used up, so call this once per Restore: a second call would find -1 everywhere and
  // drop the unit, the target and the partner.
  mSavedUnitID = mSavedTargetID = mSavedPartnerUnitID = -1;
  return keseOK;
}

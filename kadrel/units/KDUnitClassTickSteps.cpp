// The per-tick steps the kinds assemble their updates from: the animation
// advance and the attack step that fires on its fire frame, hit-point and
// energy regeneration, healing, the visibility fade, work timers, rotting
// and the land kinds' update. Times are game-clock milliseconds; the tick
// length is the simulation's. Simulation thread, world lock.
#include <algorithm>
#include <cmath>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "engine/tm/TMTime.h"
#include "kadrel/units/KDUnitDamageRules.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "engine/um/UMFastMath.h"
#include "rts/units/RTSTurret.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

// Each helper here advances one part of a unit's state by a tick, and RunLandUpdate strings them
// together for land kinds. It moves the unit first, then counts down the reload, fades and
// animates. The frame steps that AdvanceAnimation returns, with the frame shown before it ran,
// then tell UpdateAttackStep whether the fire frame was crossed. Timers and fade values live in
// the unit's combat state and are shared between steps, so the order of calls matters. Turret
// aiming, passenger healing, construction and the glow are separate steps that RunLandUpdate does
// not call itself.
constexpr int32_t kStepRegenerationInterval = 1000;
constexpr int32_t kStepEnergyInterval = 5000;
constexpr int32_t kStepEventRegenerated = 8;
constexpr int32_t kStepEventHealed = 17;
constexpr int32_t kStepEventFrame = 0;
constexpr int32_t kStepLoadBomb = 2036;
constexpr int32_t kStepKindAirplane = 3;
constexpr int32_t kStepClassEnergyShot = 797;
// Together with the factor this gives 0.0008 per millisecond, so the way from 1.0 down to the low
// value 0.4 takes 750 ms.
constexpr float kStepFadeRate = 1.0f / 750.0f;  // 0.0013333333
constexpr float kStepFadeFactor = 0.6f;
constexpr float kStepFadeLow = 0.4f;
constexpr uint32_t kStepHealerFlag = 28;
constexpr uint32_t kStepConversionRetry = 1000;
constexpr uint32_t kStepTurretDetail = 2;
constexpr uint32_t kStepTurretsRestBit = 22;
constexpr float kStepPi = 3.1415927f;
constexpr float kStepTwoPi = 6.2831855f;
constexpr int32_t kStepDeathSlotA = 6;
constexpr int32_t kStepDeathSlotB = 11;
constexpr int32_t kStepDeathSlotC = 13;

int32_t TickLength() { return static_cast<int32_t>(gSimulationSeam.mTickLength); }

/// The larger of the two regeneration values of the unit's upgrade.
int32_t RegenerationAmount(const KDUnit& inUnit) {
  const KDUnitClassUpgrade* u = inUnit.mClassUpgrade;
  return u != nullptr ? std::max(u->mRecordWord488Base, u->mRecordWord488Value) : 0;
}

// Action 2027 counts as an attack only when the caller asks for it; the other three always do.
bool IsAttackAction(int32_t inAction, bool inFaceLocation) {
  return inAction == 2001 || inAction == 2002 || inAction == 2021 || (inFaceLocation && inAction == 2027);
}

/// The slot's fire frame: the frame of the descriptor's first launch-point
/// entry (event 10) for the slot; the slot's first frame when it has none.
int32_t FireFrame(const RTSUnitDescriptor& inDescriptor, int32_t inSlot) {
  for (const RTSUnitDescriptor::GraphicEffect* theEffect : inDescriptor.mGraphicEffects) {
    if (theEffect == nullptr || theEffect->mEvent != 10) continue;
    if (theEffect->mRequiredAnimation != RTSUnitDescriptor::kAny &&
        theEffect->mRequiredAnimation != static_cast<uint32_t>(inSlot)) {
      continue;
    }
    return static_cast<int32_t>(theEffect->mFrame);
  }
  return static_cast<int32_t>(inDescriptor.mAnimationTimings[inSlot].mFirstFrame);
}

float WrapAngle(float inAngle) {
  // fmod keeps the sign and leaves a value strictly within one full turn, so a single shift is
  // enough to land between minus pi and pi. For example 4.0 becomes about -2.283.
  float theAngle = std::fmod(inAngle, kStepTwoPi);
  if (theAngle > kStepPi) theAngle -= kStepTwoPi;
  if (theAngle < -kStepPi) theAngle += kStepTwoPi;
  return theAngle;
}

/// How far a turret may turn in one tick, radians.
float TurretStep(const KDComplexUnit& inUnit) {
  const float theRate = inUnit.mClassUpgrade != nullptr ? inUnit.mClassUpgrade->mTurretAngularVelocity : 0.0f;
  // The rate is in radians per second and the tick in milliseconds: a rate of 2 over a 50 ms tick
  // gives 0.1 radian. The result must not be negative, because AimTurrets uses it as both bounds
  // of a clamp, which is undefined when the lower bound exceeds the upper.
  return std::max(theRate, 0.0f) * static_cast<float>(TickLength()) * 0.001f;
}

}  // namespace

// Tells whether an animation step passed the fire frame, counting frames after the previous one up
// to and including the current one. The previous frame is left out so that a shot already given
// there is not repeated on the next step. Without a completed frame step the answer is false,
// however often it is asked.
bool KDFireFrameReached(int32_t inFire, int32_t inPrevious, int32_t inCurrent, int32_t inFrameSteps) {
  if (inFrameSteps <= 0) return false;
  if (inPrevious < inCurrent) return inPrevious < inFire && inFire <= inCurrent;
  // The cycle wrapped from its end back to its start (or went round).
  return inFire > inPrevious || inFire <= inCurrent;
}

// Adds the elapsed time to the unit's frame time, turns it into whole frame steps of the queued
// slot and returns their number. The caller must read the graphics frame beforehand if it needs
// the old one, since it is overwritten here.
int32_t KDUnitClass::AdvanceAnimation(KDUnit* inUnit, uint32_t inElapsed) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return 0;
  // A scenario animation advances the units it holds itself.
  if (KDSMIsAnimationHeld(inUnit)) return 0;
  theUnit->mAnimationFrameTime += static_cast<int32_t>(inElapsed);
  const RTSUnitDescriptor* theDescriptor = theUnit->GetDescriptor();
  const int32_t theQueued = theUnit->mAnimationState;
  const int32_t theSlot = theQueued != theUnit->mAnimation ? theQueued : theUnit->mAnimation;
  if (theDescriptor == nullptr || theSlot < 0 || theSlot >= static_cast<int32_t>(RTSUnitDescriptor::kSlotCount)) return 0;
  const RTSUnitDescriptor::AnimationTiming& theTiming = theDescriptor->mAnimationTimings[theSlot];
  float theDuration = static_cast<float>(theTiming.mFrameTime);
  if (theTiming.mSpeedScaled != 0) {
    // A class that cannot move or turn (every building) takes the floor of
    // 0.5 for that ratio instead of dividing by zero.
    const float theSpeed = mMaxVelocity > 0.0f ? std::fabs(theUnit->mCurrentSpeed) / mMaxVelocity : 0.0f;
    const float theTurn = mMaxAngularVelocity > 0.0f ? std::fabs(theUnit->mAngularVelocity.mYaw) / mMaxAngularVelocity : 0.0f;
    // The larger of the two ratios sets the pace, never below 0.5, so a slow unit plays at no less
    // than half speed. With a frame time of 40, standing still gives 80 ms a frame, a turn ratio
    // of 0.8 gives 50 and full speed gives 40.
    theDuration = std::floor(theDuration / std::max(std::max(theSpeed, 0.5f), std::max(theTurn, 0.5f)) + 0.5f);
  }
  // A duration of 0 completes no frame step.
  if (theDuration < 1.0f) return 0;
  const auto theDurationMs = static_cast<int32_t>(theDuration);
  if (theUnit->mAnimationFrameTime < theDurationMs) return 0;
  const int32_t theSteps = theUnit->mAnimationFrameTime / theDurationMs;
  // The remainder stays for the next call, so uneven ticks do not slow the animation: 130 ms at 40
  // ms a frame makes 3 steps and keeps 10 ms.
  theUnit->mAnimationFrameTime -= theSteps * theDurationMs;
  const auto theFirst = static_cast<int32_t>(theTiming.mFirstFrame);
  // A last frame below the first is raised to it, which keeps the loop's span at 1 or more and its
  // modulo defined.
  const auto theLast = static_cast<int32_t>(std::max(theTiming.mLastFrame, theTiming.mFirstFrame));
  int32_t theFrame = theUnit->mGraphicsFrame;
  // A newly queued slot takes over only here, once a frame of its own timing has elapsed. It
  // starts at its first frame however many steps were completed.
  if (theQueued != theUnit->mAnimation) {
    theUnit->mAnimation = theQueued;
    theFrame = theFirst;
  } else if (theTiming.mLoops != 0) {
    const int32_t theSpan = theLast - theFirst + 1;
    // The old frame is clamped into the slot's range first, so a stray value cannot lead outside
    // it. With frames 10 to 19, frame 18 and 3 steps, the offset is (8 + 3) % 10 = 1, giving frame
    // 11.
    theFrame = theFirst + ((std::clamp(theFrame, theFirst, theLast) - theFirst + theSteps) % theSpan);
  } else {
    theFrame = std::min(std::max(theFrame, theFirst) + theSteps, theLast);
  }
  if (theSlot == kStepDeathSlotA || theSlot == kStepDeathSlotB || theSlot == kStepDeathSlotC) {
    // The death animations' event hook does nothing with the values.
  }
  if (theFrame != theUnit->mGraphicsFrame) {
    theUnit->mGraphicsFrame = theFrame;
    theUnit->mPhysicsFrame =
        static_cast<int32_t>(theDescriptor->GetModelFrame(static_cast<uint32_t>(theSlot), static_cast<uint32_t>(theFrame)));
    StartUnitEffects(kStepEventFrame, theFrame, theUnit, nullptr, false);
  }
  return theSteps;
}

// Fires the weapon when the steps just made by AdvanceAnimation crossed the fire frame of the
// attack slot. It needs that call's result and the graphics frame from before it, both from the
// same tick.
void KDUnitClass::UpdateAttackStep(KDUnit* inUnit, int32_t inFrameSteps, int32_t inPreviousFrame) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr || inFrameSteps <= 0 || theUnit->mCombatState.mNoFire != 0) return;
  const RTSUnitDescriptor* theDescriptor = theUnit->GetDescriptor();
  if (theDescriptor == nullptr) return;
  // The attack slot: 8 for a high or anti-air shot, 11 for a finishing
  // blow, else the unit's own slot.
  int32_t theSlot = theUnit->mAnimation;
  const KDUnitGoal* theGoal = theUnit->mCurrentGoal;
  const KDUnit* theTarget = theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit ? theGoal->GetTargetUnit() : nullptr;
  const bool theHasLaunchPoint = theUnit->mClassUpgrade != nullptr && theUnit->mClassUpgrade->mHasLaunchPoint != 0;
  const bool theFlyingTarget = theTarget != nullptr && theTarget->mUnitClass != nullptr &&
                               (theTarget->mUnitClass->mMovementDomain & kkdmdAir) != 0;
  // This case is tested before the finishing blow, so a flying target gets slot 8 even when its
  // hit points are low enough for slot 11.
  if (theHasLaunchPoint && ((mRecordByte548 != 0 && theUnit->mCombatState.mIndirectFire != 0) || theFlyingTarget)) {
    theSlot = 8;
  } else if (mRecordFloat788 > 0.0f && theTarget != nullptr && IsBelowZoneThreshold(theUnit, theTarget)) {
    theSlot = 11;
  }
  // The slot worked out above must be the one now playing. While another animation is still shown
  // nothing fires, because its frames say nothing about this slot's fire frame.
  if (theSlot != theUnit->mAnimation || theSlot < 0 || theSlot >= static_cast<int32_t>(RTSUnitDescriptor::kSlotCount)) return;
  // The weapon fires only once its reload is over: an attack animation
  // shorter than the reload time (or a model without one) would otherwise
  // fire on every cycle. A fire frame met while reloading is let go, and
  // the next one after the reload fires.
  if (theUnit->mCombatState.mReloadCountdown > 0) return;
  if (KDFireFrameReached(FireFrame(*theDescriptor, theSlot), inPreviousFrame, theUnit->mGraphicsFrame, inFrameSteps)) {
    FireWeapon(theUnit, 0);
  }
}

// Heals the unit by its regeneration amount once per interval while it is in a state that
// regenerates. The timer restarts at the full 1000 ms without carrying any overshoot, and it
// restarts even when nothing was healed.
void KDUnitClass::RegenerateHitPoints(KDUnit* inUnit, uint32_t inElapsed) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  KDUnitCombatState& c = theUnit->mCombatState;
  const int32_t theAmount = RegenerationAmount(*theUnit);
  const int32_t theAction = theUnit->mActionID;
  const bool theRegenerates = theAction == kkdaidIdle || (IsBuilding() && mPlayerListIndex == 1 && theAction == 13000) ||
                              IsFlying(theUnit) || mKind == 25;
  if (!theRegenerates) {
    c.mLastRegeneration = 0;
    return;
  }
  int32_t theTimer = c.mRegenerationTimer - static_cast<int32_t>(inElapsed);
  if (theTimer <= 0) {
    // The last amount acts as a floor: after healing by 5, an amount of 3 heals nothing until a
    // state that does not regenerate has set the floor back to 0.
    if (theAmount >= c.mLastRegeneration) {
      c.mLastRegeneration = theAmount;
      const int32_t theHealed = std::min(theUnit->mHitPoints + theAmount, theUnit->GetMaxHitPoints());
      if (theUnit->mHitPoints > 0 && theHealed != theUnit->mHitPoints) {
        theUnit->SetHitPoints(theHealed, true);
        if (theUnit->IsPlacedOnMap() && !IsBuilding()) StartUnitEffects(kStepEventRegenerated, 0, theUnit, nullptr, false);
      }
    }
    theTimer = kStepRegenerationInterval;
  }
  // With healing points and passengers the passenger healing owns the timer.
  const bool thePassengersOwn =
      theUnit->mClassUpgrade != nullptr && theUnit->mClassUpgrade->mHealingPoints > 0 && !theUnit->mPassengers.empty();
  // HealPassengers counts down the same timer. Storing it here as well would take the elapsed time
  // off twice and make the interval run out early.
  if (!thePassengersOwn) c.mRegenerationTimer = theTimer;
}

// Adds energy every 5000 ms, up to the upgrade's maximum. A gain below 1 returns before the timer
// is touched, so the countdown resumes where it stopped once the gain is positive.
void KDUnitClass::RegenerateEnergy(KDUnit* inUnit, uint32_t inElapsed) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mClassUpgrade == nullptr || theUnit->mClassUpgrade->mRecordWord920Value < 1) return;
  theUnit->mEnergyRegenTimer -= static_cast<int32_t>(inElapsed);
  if (theUnit->mEnergyRegenTimer > 0) return;
  const int32_t theMaximum = theUnit->mClassUpgrade->mMaxEnergy;
  theUnit->mSpecialEnergy = std::min(theUnit->mSpecialEnergy + theUnit->mClassUpgrade->mRecordWord920Value, theMaximum);
  // For this one class, reaching full energy also refills the unit's ammunition to the class's own
  // figure.
  if (mClassID == kStepClassEnergyShot && theUnit->mSpecialEnergy >= theMaximum) theUnit->mAmmunition = mAmmunition;
  theUnit->mEnergyRegenTimer = kStepEnergyInterval;
}

// Heals each living passenger by the carrier's healing points whenever the shared regeneration
// timer runs out. The tick is read from the simulation here, not passed in. A carrier without hit
// points heals nobody, but its timer still restarts.
void KDUnitClass::HealPassengers(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mClassUpgrade == nullptr || theUnit->mPassengers.empty()) return;
  const int32_t thePoints = theUnit->mClassUpgrade->mHealingPoints;
  if (thePoints <= 0) return;
  KDUnitCombatState& c = theUnit->mCombatState;
  c.mRegenerationTimer -= TickLength();
  if (c.mRegenerationTimer > 0) return;
  if (theUnit->mHitPoints > 0) {
    for (KDComplexUnit* thePassenger : theUnit->mPassengers) {
      if (thePassenger == nullptr || thePassenger->mHitPoints <= 0) continue;
      thePassenger->SetHitPoints(std::min(thePassenger->mHitPoints + thePoints, thePassenger->GetMaxHitPoints()), true);
    }
  }
  c.mRegenerationTimer = kStepRegenerationInterval;
}

void KDUnitClass::HealStep(KDUnit* inHealer, KDUnit* inTarget, int32_t inAmount, bool inThroughOwner) {
  KDComplexUnit* theHealer = KDComplexOf(inHealer);
  KDComplexUnit* theTarget = KDComplexOf(inTarget);
  if (theHealer == nullptr || theTarget == nullptr) return;
  const KDUnitClassUpgrade* theTargetUpgrade = theTarget->mClassUpgrade;
  // A target whose upgrade has mHasFlag41 set gets no hit points from this step, unless the healer
  // treats itself or the caller passes inThroughOwner. The healer's work timer is set below in
  // either case, so a skipped target still costs the full wait.
  const bool theSkipped = !inThroughOwner && theTargetUpgrade != nullptr && theTargetUpgrade->mHasFlag41 != 0 && theTarget != theHealer;
  if (!theSkipped) {
    const int32_t theMaximum = theTarget->GetMaxHitPoints();
    theTarget->SetHitPoints(std::min(theTarget->mHitPoints + inAmount, theMaximum), true);
    StartUnitEffects(kStepEventHealed, 0, theTarget, nullptr, false);
  }
  const KDPlayer* theOwner = theHealer->GetOwner();
  theHealer->mCombatState.mWorkTimer =
      theTarget->mIsComplete != 0 ? 5000 : (theHealer->mClassUpgrade != nullptr ? theHealer->mClassUpgrade->mWorkRate : 0);
  (void)theOwner;
}

// Stores the timer clamped at 0 but returns the unclamped rest: 30 ms left and a 50 ms tick store
// 0 and return -20. A return of 0 means either that the timer ended exactly or that it was not
// running.
int32_t KDUnitClass::CountDownWorkTimer(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mCombatState.mWorkTimer < 1) return 0;
  const int32_t theResult = theUnit->mCombatState.mWorkTimer - std::max(TickLength(), 1);
  theUnit->mCombatState.mWorkTimer = std::max(theResult, 0);
  return theResult;
}

void KDUnitClass::AddToWorkTimer(KDUnit* inUnit, int32_t inAmount) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mCombatState.mWorkTimer < 1) return;
  const int64_t theSum = int64_t{theUnit->mCombatState.mWorkTimer} + inAmount;
  // The sum is taken in 64 bits so that it cannot overflow before it is capped. A sum of 0 or less
  // leaves 1, so an adjustment never stops a running timer; only the countdown does.
  theUnit->mCombatState.mWorkTimer = theSum > 0 ? static_cast<int32_t>(std::min<int64_t>(theSum, INT32_MAX)) : 1;
}

void KDUnitClass::UpdateConstruction(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mClassUpgrade == nullptr || theUnit->mClassUpgrade->mHasFlag41 == 0 ||
      theUnit->mIsComplete != 0 || theUnit->IsHidden() || theUnit->mHitPoints <= 0) {
    return;
  }
  // The builders' amount comes from the class's own tech node for the owner;
  // the builders that add to it come with the build orders, so a site
  // without them gains nothing here.
  const int32_t theRest = CountDownWorkTimer(theUnit);
  if (theUnit->mCombatState.mWorkTimer == 0 && theRest != 0) AddToWorkTimer(theUnit, theRest);
}

void KDUnitClass::UpdateFade(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mCombatState.mFadeFlags == 0) return;
  // The reveal flag chooses the direction of the fade, so it is refreshed first.
  UpdateRevealFlag(theUnit);
  KDUnitCombatState& c = theUnit->mCombatState;
  const float theOld = c.mFadeValue;
  const float theStep = static_cast<float>(TickLength()) * kStepFadeRate * kStepFadeFactor;
  c.mFadeValue = c.mRevealed != 0 ? std::max(theOld - theStep, kStepFadeLow) : std::min(theOld + theStep, 1.0f);
  const float theNew = c.mFadeValue;
  // The exact comparisons with 1.0 work because the upward step is cut off with min and so lands
  // on 1.0 itself. Event 126 therefore starts once on leaving full value and event 129 once on
  // coming back to it.
  if (theOld == 1.0f && theNew < 1.0f) {
    StartUnitEffects(126, 0, theUnit, nullptr, false);
  } else if (theOld > 0.0f && theNew == 0.0f) {
    StartUnitEffects(127, 0, theUnit, nullptr, false);
  } else if (theOld == 0.0f && theNew > 0.0f) {
    StartUnitEffects(128, 0, theUnit, nullptr, false);
  } else if (theOld < 1.0f && theNew == 1.0f) {
    StartUnitEffects(129, 0, theUnit, nullptr, false);
  }
}

void KDUnitClass::UpdateRevealFlag(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  // A unit without hit points keeps its last flag, so its fade goes on in the same direction.
  if (theUnit == nullptr || theUnit->mHitPoints <= 0) return;
  // Without the zones that hide a unit (types 13 and 21, kind 10) a unit
  // whose fade applies is revealed unless it is held by state test 12.
  theUnit->mCombatState.mRevealed = theUnit->TestStateBit(12) ? 0 : 1;
}

void KDUnitClass::StepGlowValue(KDUnit* inUnit, bool inUp) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  float& theGlow = theUnit->mCombatState.mGlowValue;
  // The step is fixed per call and does not depend on the tick length; the full range takes about
  // 100 calls.
  theGlow = std::clamp(theGlow + (inUp ? 0.01f : -0.01f), 0.0f, 1.0f);
}

void KDUnitClass::UpdateSound(KDUnit*) {
  // A unit's looping sound follows it once the sound manager keeps unit
  // sound instances; there are none to refresh.
}

// Turns each turret towards the point of the current goal by at most one tick's step. The weapon
// values are yaws relative to the turret's rest heading and are paired by index with the
// descriptor's turrets. Without a point to aim at, the turrets swing back only if the rest state
// bit is set; otherwise they stay as they are.
void KDUnitClass::AimTurrets(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  const KDUnitGoal* theGoal = theUnit->mCurrentGoal;
  bool theAims = false;
  GE3DPoint thePoint;
  if (theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit) {
    const int32_t theAction = theUnit->mActionID;
    const KDUnit* theTarget = theGoal->GetTargetUnit();
    // During these three actions an attack goal does not aim the turrets, and they are treated as
    // having no target.
    if (theAction != 2020 && theAction != 2013 && theAction != 2025 && theTarget != nullptr) {
      thePoint = theTarget->mComplexUnit != nullptr
                     ? theTarget->GetPosition()
                     : GE3DPoint{static_cast<float>(theTarget->mTileX), static_cast<float>(theTarget->mTileY), 0.0f};
      theAims = true;
    }
  } else if (theGoal != nullptr && (theGoal->mGoalType == kkdugtAttackGround || theGoal->mGoalType == kkdugtCastCalamity ||
                                    theGoal->mGoalType == kkdugtHealUnit)) {
    theGoal->GetTargetPoint(thePoint);
    theAims = true;
  }
  if (!theAims) {
    if (theUnit->TestStateBit(kStepTurretsRestBit)) ReturnTurretsToRest(theUnit);
    return;
  }
  const RTSUnitDescriptor* theDescriptor = theUnit->GetDescriptor();
  if (theDescriptor == nullptr) return;
  const std::vector<RTSTurret*>& theTurrets = theDescriptor->mTurrets[kStepTurretDetail];
  const float theScale = theUnit->mClassUpgrade != nullptr ? theUnit->mClassUpgrade->mRecordFloat236Value : 1.0f;
  const float theStep = TurretStep(*theUnit);
  const size_t theCount = std::min(theTurrets.size(), theUnit->mWeaponValues.size());
  for (size_t i = 0; i < theCount; ++i) {
    if (theTurrets[i] == nullptr) continue;
    // The turret's rest heading in the world and the heading from its pivot
    // to the point, as yaws.
    const UMVector3 thePivot = UMVec3TransformCoord(theTurrets[i]->GetPivot() * theScale, theUnit->mModelTransformation);
    const UMVector3 theRest = UMVec3TransformNormal(
        UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, theTurrets[i]->GetTransformation()), theUnit->mModelTransformation);
    const float dx = thePoint.x - thePivot.x;
    const float dy = thePoint.y - thePivot.y;
    // A point straight above or below the pivot has no heading, so the turret keeps its yaw.
    if (dx == 0.0f && dy == 0.0f) continue;
    // Yaw 0 looks along +y and grows towards -x, which is why x is negated in both arctangents.
    // Their difference is the yaw the turret needs relative to its rest heading.
    const float theWanted = WrapAngle(UMArcTan2(-dx, dy) - UMArcTan2(-theRest.x, theRest.y));
    float& theYaw = theUnit->mWeaponValues[i];
    // Wrapping the difference makes the turret take the shorter way: from -3.0 to a wanted 3.0 the
    // raw difference of 6.0 becomes about -0.283, so it turns across pi instead of back through 0.
    const float theTurn = std::clamp(WrapAngle(theWanted - theYaw), -theStep, theStep);
    const float theNew = WrapAngle(theYaw + theTurn);
    if (theNew != theYaw) {
      theYaw = theNew;
      theUnit->mWeaponValuesChanged = 1;
    }
  }
}

void KDUnitClass::ReturnTurretsToRest(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mHitPoints <= 0 || theUnit->mWeaponValues.empty()) return;
  const float theStep = TurretStep(*theUnit);
  for (float& theYaw : theUnit->mWeaponValues) {
    // The yaw moves towards 0 from either side and is cut off there, so it neither overshoots nor
    // swings around the rest position.
    const float theNew = theYaw > 0.0f ? std::max(theYaw - theStep, 0.0f) : std::min(theYaw + theStep, 0.0f);
    if (theNew != theYaw) {
      theYaw = theNew;
      theUnit->mWeaponValuesChanged = 1;
    }
  }
}

void KDUnitClass::OnUnitReleased() {
  mLiveUnitCount -= 1;
  // The time is taken only when the count reaches exactly 0, so this must run once for each unit
  // that was counted.
  if (mLiveUnitCount == 0) mLastUnitGoneTime = TMGetTime();
}

void KDUnitClass::RunMovementModel(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr || !theUnit->IsPlacedOnMap()) return;
  if (KDPhysicsModel* theModel = GetPhysicsModel(); theModel != nullptr) theModel->UpdateMotion(theUnit);
}

// Runs one tick of a land unit. A unit on hold leaves before anything else, so its reload, fade,
// animation and regeneration stand still.
void KDUnitClass::RunLandUpdate(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  // A unit on hold runs only its hold step.
  if (theUnit->mHoldGoals != 0) {
    UpdateOnHold(theUnit);
    return;
  }
  const uint32_t theTick = gSimulationSeam.mTickLength;
  // Taken before the steps below can change the hit points, so it holds the value from the start
  // of this update.
  theUnit->mStoredHitPoints = theUnit->mHitPoints;
  RunMovementModel(theUnit);
  // 4. The reload countdown.
  KDUnitCombatState& c = theUnit->mCombatState;
  // The countdown comes before the attack step, so a reload that ends in this tick can already
  // fire in it.
  c.CountDownReload(theTick);
  UpdateFade(theUnit);
  // Must be read before AdvanceAnimation overwrites it; read later, both frames would be equal and
  // every completed step would look like a full cycle.
  const int32_t thePreviousFrame = theUnit->mGraphicsFrame;
  const int32_t theSteps = AdvanceAnimation(theUnit, theTick);
  UpdateSound(theUnit);
  if (theUnit->mClassUpgrade != nullptr && theUnit->mClassUpgrade->mRecordWord920Value > 0) RegenerateEnergy(theUnit, theTick);
  // Read once after movement and animation and used for the rest of the tick. If the conversion
  // step below sets the unit idle, regeneration still sees the old action and begins with the next
  // update.
  const int32_t theAction = theUnit->mActionID;
  // An airplane's bomb leaves while it loads the next.
  if (IsAttackAction(theAction, true) || (theAction == kStepLoadBomb && mKind == kStepKindAirplane)) {
    UpdateAttackStep(theUnit, theSteps, thePreviousFrame);
  } else if (theAction == 2004) {
    UpdateConversionStep(theUnit);
  } else if (theAction == kkdaidUnitRotting) {
    theUnit->mRottingTime = std::max(theUnit->mRottingTime - static_cast<int32_t>(theTick), 0);
  }
  if (TestFlag(kStepHealerFlag)) {
    // The countdown runs whether or not the unit has a healing goal, and it is lowered before the
    // goal does its work.
    theUnit->mHealCountdown = std::max(theUnit->mHealCountdown - static_cast<int32_t>(theTick), 0);
    if (KDUnitGoal* theGoal = theUnit->mCurrentGoal; theGoal != nullptr && theGoal->mGoalType == kkdugtHealUnit) {
      theGoal->PerformWork(theUnit);
    }
  }
  if (RegenerationAmount(*theUnit) > 0) {
    if (theAction == kkdaidIdle) {
      RegenerateHitPoints(theUnit, theTick);
    } else {
      // Any other action clears the regeneration floor, so the next idle spell accepts whatever
      // amount the upgrade then gives.
      c.mLastRegeneration = 0;
    }
  }
  KDUpdateIdleAnimation(*theUnit, theTick);
}

void KDUnitClass::UpdateConversionStep(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  KDUnitCombatState& c = theUnit->mCombatState;
  const KDUnitGoal* theGoal = theUnit->mPrimaryGoal;
  KDUnit* theTarget = theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit ? theGoal->GetTargetUnit() : nullptr;
  const KDPlayer* theOwner = theUnit->GetOwner();
  const KDComplexUnit* theComplex = theTarget != nullptr ? theTarget->mComplexUnit : nullptr;
  // The target must belong to another player towards whom the owner is hostile. A building also
  // needs the upgrade's permission, while a target that is no complex unit passes without that
  // test.
  const bool theConvertible =
      theTarget != nullptr && theOwner != nullptr && theTarget->mPlayer != theUnit->mPlayer &&
      theOwner->IsHostileToward(theTarget->mPlayer) &&
      (theComplex == nullptr || !theComplex->IsBuildingClass() ||
       (theUnit->mClassUpgrade != nullptr && theUnit->mClassUpgrade->mConvertBuildings != 0));
  if (!theConvertible) {
    // Nothing to convert: the unit drops its intermediate goals and, without
    // a goal, goes idle.
    c.mConversionStartTime = 0;
    theUnit->DropAutoWaypointMoves();
    if (theUnit->mCurrentGoal == nullptr) theUnit->SetAction(kkdaidIdle);
    DispatchAction(theUnit);
    return;
  }
  // A start time of 0 means that no conversion is under way, so the clock is raised to at least 1
  // to keep a real start apart from it. A start later than now is set to now, which keeps the
  // elapsed time from being negative.
  const uint32_t theNow = std::max<uint32_t>(gSimulationSeam.mGameTime, 1);
  if (c.mConversionStartTime == 0 || c.mConversionStartTime > theNow) c.mConversionStartTime = theNow;
  const bool theInstant = theOwner->mInstantMode != 0;
  const int64_t theElapsed = static_cast<int64_t>(theNow) - c.mConversionStartTime;
  if (!theInstant && theElapsed < mRecordWord928) return;
  if (!theInstant && theElapsed < mRecordWord796) {
    // The chance grows with every whole second past the minimum time.
    const float theRate = theUnit->mClassUpgrade != nullptr ? theUnit->mClassUpgrade->mConversionRate : 0.0f;
    const float theResistance = theTarget->mClassUpgrade != nullptr ? theTarget->mClassUpgrade->mConversionResistance : 0.0f;
    const auto theSeconds = static_cast<float>((theElapsed - mRecordWord928) / 1000);
    float theDraw = 0.0f;
    // The draw comes from the synchronized generator and is made only between the two time limits.
    // An extra or missing draw on one machine would shift all its later draws against the others.
    KDDrawSynchronizedRandom(theDraw);
    if (theDraw > theRate * (1.0f - theResistance) * theSeconds) {
      c.mConversionStartTime += kStepConversionRetry;
      return;
    }
  }
  // Cleared before the conversion is completed, so that the next target starts its own time from
  // the beginning.
  c.mConversionStartTime = 0;
  CompleteConversion(theUnit, theTarget);
}

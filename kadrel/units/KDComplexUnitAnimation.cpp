// The complex unit's animation slots, the effects that accompany a change,
// the alternate (mounted) set, and the per-tick motion of its model parts.
#include <algorithm>
#include <cmath>

#include "kadrel/world/KDWorld.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "rts/units/RTSOrbital.h"
#include "rts/units/RTSTread.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "rts/units/RTSWheel.h"

namespace {
/// The detail slot whose model carries the sub-parts.
constexpr uint32_t kkdReferenceDetailSlot = 2;
// Half a turn in radians. The angle updates below wrap by twice this value.
constexpr float kkdPi = 3.14159274f;
constexpr int32_t kkdKindNavalCitizen = 22;

// PlayAnimation and RemapAnimationFrames index the descriptor's per-slot arrays with a slot only
// after this test has passed.
bool IsSlot(int32_t inSlot) { return inSlot >= 0 && inSlot < static_cast<int32_t>(RTSUnitDescriptor::kSlotCount); }

// The tick length is in milliseconds and the part speeds are per second, so a tick of 50 gives
// 0.05.
float TickSeconds() { return static_cast<float>(gSimulationSeam.mTickLength) / 1000.0f; }

// The class upgrade's tread and turn rates are not on the upgrade record
// yet; the inverse top speed and inverse top turning speed stand in, so that
// a part moves at one rate when the unit moves at full speed.
float TreadRate(const KDUnitClassUpgrade* inUpgrade) { return inUpgrade != nullptr ? inUpgrade->mInverseSpeed : 0.0f; }
// Like the tread rate, a missing upgrade gives 0, so turning then adds nothing to the wheels.
float TurnRate(const KDUnitClassUpgrade* inUpgrade) {
  return inUpgrade != nullptr ? inUpgrade->mInverseMaxAngularVelocity : 0.0f;
}
}  // namespace

// mAnimation is the slot being shown and mAnimationState the slot last asked for; they differ
// while a blend is pending. The call either records a request for the update to blend into, or
// switches at once and starts the effects. The caller gets the frame for a blend, the result of
// StartAnimationEffects for a switch, and 0 if nothing was started.
uint64_t KDComplexUnit::PlayAnimation(int32_t inSlot, int32_t inFrame, uint8_t inEvent, bool inImmediately) {
  const int32_t theRequested = mAnimationState;
  const RTSUnitDescriptor* theDescriptor = GetDescriptor();
  int32_t theSlot = inSlot;
  // Without timings there is nothing to look up, so the slot is stored as given, even out of
  // range, and no frame or effect changes.
  if (theDescriptor == nullptr || !IsSlot(theSlot)) {
    mBlendTimer = 0;
    mAnimation = theSlot;
    mAnimationEvent = inEvent;
    mAnimationState = theSlot;
    return 0;
  }
  // The alternate set folds 13 into 2, and both 7 and 8 into 3. This comes before the timing
  // lookup and the repeat test, so both see the slot that is really played.
  if (mAlternateAnimations != 0) {
    if (theSlot == 13) theSlot = 2;
    if (theSlot == 7 || theSlot == 8) theSlot = 3;
  }
  const RTSUnitDescriptor::AnimationTiming& theTiming = theDescriptor->mAnimationTimings[theSlot];
  // A frame of -1 asks for the slot's first frame.
  const int32_t theFrame = inFrame == -1 ? static_cast<int32_t>(theTiming.mFirstFrame) : inFrame;
  if (mUnitClass != nullptr && mUnitClass->mKind == kkdKindNavalCitizen && theRequested == 11 && theSlot != 11) {
    StopEffect(161);
  }
  // Asking again for 13, 2 or 11 while it is already requested leaves the running animation alone
  // instead of restarting it, even when an immediate change is asked for.
  if ((theSlot == 13 && theRequested == 13) || (theSlot == 2 && theRequested == 2) || (theSlot == 11 && theRequested == 11)) {
    return 0;
  }
  // Frames can be blended only within one model. The shown slot may be out of range after the
  // early exit above, so it is tested before it is used as an index.
  const bool theSameModel = IsSlot(mAnimation) && theDescriptor->mAnimationMedia[mAnimation].mModelName ==
                                                      theDescriptor->mAnimationMedia[theSlot].mModelName;
  // These slots are switched to directly, whatever their transition time.
  const bool theExcluded = theSlot == 4 || theSlot == 5 || (theSlot >= 16 && theSlot <= 19);
  // The blend timer restarts when no blend was pending or the target slot changes. A repeated
  // request for the slot already being blended into keeps its progress.
  if (theTiming.mTransitionTime != 0 && !inImmediately && theFrame != mGraphicsFrame && theSameModel && !theExcluded &&
      !IsHidden() && gSimulationSeam.mSimulationRunning && !gWorld.mReplaying) {
    // A blended change: the update blends into the requested slot.
    if (theRequested == mAnimation || theRequested != theSlot) mBlendTimer = 0;
    mAnimationState = theSlot;
    mRequestedFrame = theFrame;
    // The event waits here with the pending slot, and the current event is cleared, so it does not
    // count for the old animation.
    mAnimationStateFlag = inEvent;
    mAnimationEvent = 0;
    return static_cast<uint64_t>(static_cast<uint32_t>(theFrame));
  }
  // Saved before the switch overwrites it, since the effects depend on whether the frame changed.
  const int32_t thePreviousFrame = mGraphicsFrame;
  mAnimation = theSlot;
  mAnimationState = theSlot;
  if (!IsHidden()) {
    // The physical model record takes the slot's model when the graphics
    // thread copies the unit; the simulation keeps the frames.
    mGraphicsFrame = theFrame;
    mPhysicsFrame = static_cast<int32_t>(theDescriptor->GetModelFrame(static_cast<uint32_t>(theSlot), static_cast<uint32_t>(theFrame)));
  }
  mBlendTimer = 0;
  mAnimationEvent = inEvent;
  // The frame after the last wraps to the first: with frames 10 to 19, 12 is followed by 13 and 19
  // by 10.
  mNextFrame = theFrame == static_cast<int32_t>(theTiming.mLastFrame) ? static_cast<int32_t>(theTiming.mFirstFrame) : theFrame + 1;
  // Going through 32 bits unsigned keeps the upper half zero: a result of -10 is returned as
  // 4294967286.
  return static_cast<uint64_t>(static_cast<uint32_t>(
      StartAnimationEffects(theRequested, theSlot, thePreviousFrame, theFrame, inEvent)));
}

// Slot effects start only when the slot changes, while effect 0 depends on the frame alone. The
// result is nonzero only for a change to a slot other than 6, 11 and 13; slot 3 gives -10.
int32_t KDComplexUnit::StartAnimationEffects(int32_t inOldSlot, int32_t inNewSlot, int32_t inOldFrame, int32_t inFrame,
                                             uint8_t inEvent) {
  int32_t theResult = 0;
  if (inOldSlot != inNewSlot) {
    if (inNewSlot == 6) {
      if (mIsBelowWaterSurface != 0) StartEffect(15, mGraphicsFrame);
    } else if (inNewSlot == 11 || inNewSlot == 13) {
      if (mIsBelowWaterSurface == 0) StartEffect(mUnitClass != nullptr && mUnitClass->TestFlag(0) ? 13 : 14, mGraphicsFrame);
    } else {
      theResult = inNewSlot - 13;
    }
  }
  if (inOldFrame != inFrame && inEvent == 0) StartEffect(0, inFrame);
  return theResult;
}

// The flag is set before PlayAnimation is called because that method reads it. Were it still set
// when switching off, the request for 13 would be folded back into 2. Slots 7 and 8 share slot 3
// in the alternate set, so leaving it leads to 7 in either case.
void KDComplexUnit::SetAlternateSet(bool inOn) {
  if ((mAlternateAnimations != 0) == inOn) return;
  if (inOn) {
    mAlternateAnimations = 1;
    if (mAnimation == 13) PlayAnimation(2, -1, 0, false);
    if (mAnimation == 7 || mAnimation == 8) PlayAnimation(3, -1, 0, false);
    return;
  }
  mAlternateAnimations = 0;
  if (mAnimation == 2) PlayAnimation(13, -1, 0, false);
  if (mAnimation == 3) PlayAnimation(7, -1, 0, false);
}

void KDComplexUnit::RemapAnimationFrames(const RTSUnitDescriptor* inOldDescriptor) {
  const RTSUnitDescriptor* theDescriptor = GetDescriptor();
  if (theDescriptor != nullptr && inOldDescriptor != nullptr && IsSlot(mAnimation)) {
    const RTSUnitDescriptor::AnimationTiming& theOld = inOldDescriptor->mAnimationTimings[mAnimation];
    const RTSUnitDescriptor::AnimationTiming& theNew = theDescriptor->mAnimationTimings[mAnimation];
    const float theOldSpan = static_cast<float>(theOld.mLastFrame) - static_cast<float>(theOld.mFirstFrame);
    const float theNewSpan = static_cast<float>(theNew.mLastFrame) - static_cast<float>(theNew.mFirstFrame);
    // The share of the old animation already played. An old animation of a single frame has no
    // span to divide by and counts as being at its start.
    const float theRatio =
        theOldSpan > 0.0f ? (static_cast<float>(mGraphicsFrame) - static_cast<float>(theOld.mFirstFrame)) / theOldSpan : 0.0f;
    // The share is carried over to the new range and rounded to the nearest frame. Frame 5 of 0 to
    // 20 is a quarter; in 10 to 50 that becomes 10 + 10 = 20.
    mNextFrame = static_cast<int32_t>(theNew.mFirstFrame) + static_cast<int32_t>(std::floor(theRatio * theNewSpan + 0.5f));
  }
  ResizeSubPartValues(theDescriptor);
}

// Keeps one value per sub-part of the reference detail slot. Values that still have a part are
// kept, new ones start at 0, and without a descriptor the lists become empty.
void KDComplexUnit::ResizeSubPartValues(const RTSUnitDescriptor* inDescriptor) {
  const auto theCount = [&](const auto& inLists) {
    return inDescriptor != nullptr ? inLists[kkdReferenceDetailSlot].size() : size_t{0};
  };
  mSubPartValuesA.resize(theCount(inDescriptor != nullptr ? inDescriptor->mOrbitals : nullptr), 0.0f);
  mSubPartValuesB.resize(theCount(inDescriptor != nullptr ? inDescriptor->mTreads : nullptr), 0.0f);
  const size_t theTurrets = theCount(inDescriptor != nullptr ? inDescriptor->mTurrets : nullptr);
  // The changed mark is raised only when the number of turrets differs, not on each call.
  if (theTurrets != mWeaponValues.size()) {
    mWeaponValues.resize(theTurrets, 0.0f);
    mWeaponValuesChanged = 1;
  }
  mSubPartValuesC.resize(theCount(inDescriptor != nullptr ? inDescriptor->mWheels : nullptr), 0.0f);
}

void KDComplexUnit::UpdateRotatingParts() {
  const RTSUnitDescriptor* theDescriptor = GetDescriptor();
  if (theDescriptor == nullptr) return;
  const std::vector<RTSOrbital*>& theParts = theDescriptor->mOrbitals[kkdReferenceDetailSlot];
  // Bounded by both lists, because the values are resized separately from the descriptor lookup.
  for (size_t i = 0; i < mSubPartValuesA.size() && i < theParts.size(); ++i) {
    float& theAngle = mSubPartValuesA[i];
    theAngle += theParts[i]->GetAngularSpeed() * TickSeconds();
    // One correction is enough as long as a tick turns the part by less than a full circle: 3.2
    // becomes about -3.08.
    if (theAngle > kkdPi) theAngle -= 2.0f * kkdPi;
    if (theAngle < -kkdPi) theAngle += 2.0f * kkdPi;
  }
}

float KDComplexUnit::GetTreadFactor(bool inIsTread) const {
  // A part that is not a tread scrolls at its own speed whether or not the unit moves.
  if (!inIsTread) return 1.0f;
  // A tread outside physics actions 0 and 4 stands still.
  if (mPhysicsAction != 0 && mPhysicsAction != 4) return 0.0f;
  // A share of full speed, with anything under a twentieth treated as standing. At velocity 2 and
  // inverse speed 0.25 the share is 0.5; with move speed 4 and scale 2 the factor is 4 / 2 * 0.5 =
  // 1.
  float theRate = std::fabs(mVelocity) * TreadRate(mClassUpgrade);
  if (theRate < 0.05f) theRate = 0.0f;
  const float theScale = mModelScale != 0.0f ? mModelScale : 1.0f;
  return GetMoveSpeed() / theScale * theRate;
}

void KDComplexUnit::UpdateTreads() {
  const RTSUnitDescriptor* theDescriptor = GetDescriptor();
  if (theDescriptor == nullptr) return;
  const std::vector<RTSTread*>& theParts = theDescriptor->mTreads[kkdReferenceDetailSlot];
  for (size_t i = 0; i < mSubPartValuesB.size() && i < theParts.size(); ++i) {
    const float theFactor = GetTreadFactor(theParts[i]->GetIsTread() != 0);
    float& theOffset = mSubPartValuesB[i];
    theOffset += TickSeconds() * theParts[i]->GetScrollSpeed() * theFactor;
    // Subtracting instead of resetting keeps the overshoot, so 1.03 continues at 0.03 and the
    // motion does not jump.
    if (theOffset > 1.0f) theOffset -= 1.0f;
  }
}

void KDComplexUnit::UpdateWheels() {
  const RTSUnitDescriptor* theDescriptor = GetDescriptor();
  if (theDescriptor == nullptr) return;
  const std::vector<RTSWheel*>& theParts = theDescriptor->mWheels[kkdReferenceDetailSlot];
  for (size_t i = 0; i < mSubPartValuesC.size() && i < theParts.size(); ++i) {
    float& theAngle = mSubPartValuesC[i];
    // A dead unit's wheels go back to angle 0, while the other early exits leave the angle where
    // it was.
    if (mHitPoints <= 0) {
      theAngle = 0.0f;
      continue;
    }
    const float theRadius = theParts[i]->GetRadius() * mModelScale;
    // The radius is a divisor below, so one close to zero skips the wheel.
    if ((theRadius >= -0.0001f && theRadius <= 0.0001f) || (mPhysicsAction != 0 && mPhysicsAction != 4 && mPhysicsAction != 5)) {
      continue;
    }
    // The larger of the travel and turning shares is used, so the wheels also roll when the unit
    // turns on the spot.
    const float theTurn = std::max(std::fabs(mVelocity) * TreadRate(mClassUpgrade),
                                   std::fabs(mAngularVelocity.mYaw) * TurnRate(mClassUpgrade));
    if (theTurn < 0.1f) continue;
    // Distance over radius gives the angle. Move speed 4, a tick of 0.05 s, share 0.5 and radius
    // 0.5 take off 0.2, so 0.1 becomes -0.1 and wraps to about 6.18.
    theAngle -= GetMoveSpeed() * TickSeconds() * theTurn / theRadius;
    while (theAngle < 0.0f) theAngle += 2.0f * kkdPi;
  }
}

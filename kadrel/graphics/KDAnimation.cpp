// The model animation player: frames, switches, frame events and parts.
#include "kadrel/graphics/KDAnimation.h"

#include <cmath>

#include "engine/se/SESMInstanceNode.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDFXEffectCreator.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDGameEffectRandom.h"
#include "rts/sounds/RTSSound.h"
#include "rts/units/RTSOrbital.h"
#include "rts/units/RTSTread.h"
#include "rts/units/RTSTurret.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "rts/units/RTSWheel.h"

namespace {
// Plays a model's animation by turning elapsed milliseconds into frame steps. A Source, copied
// from a unit descriptor or handed in, supplies the timings and part rates; SetAnimation then
// starts an animation or queues one, and Advance moves it on, fires the events of the frame it
// lands on and turns the parts. The part arrays must be allocated after the source is set, or no
// part moves. At most one looping sound is held across frames, shared by the event player and the
// switching code, with one reference on its node and one on the sound.
constexpr float kAnimationPi = 3.1415927f;
constexpr float kAnimationTwoPi = 6.2831855f;

/// inAngle brought into [inLow, inLow + 2π) with a remainder, so that no
/// angle, however large, loops; one that is not finite becomes 0.
float WrapPartAngle(float inAngle, float inLow) {
  if (!std::isfinite(inAngle)) return 0.0f;
  // The remainder keeps the sign of its dividend, so a negative one is lifted by a full turn. With
  // a low end of -π, 3.5 becomes 6.6416, leaves 0.3584 and comes back as -2.7832.
  float theAngle = std::fmod(inAngle - inLow, kAnimationTwoPi);
  if (theAngle < 0.0f) theAngle += kAnimationTwoPi;
  return theAngle + inLow;
}

/// A list entry picked with the game effects' generator.
uint32_t PickEventEntry(const std::vector<uint32_t>& inList) {
  const int32_t theDraw = KDRandomInt(0, 10000);
  // The list must not be empty, since its size is the divisor; callers test this first. A draw of
  // 7 on three entries picks index 1.
  return inList[static_cast<uint32_t>(std::max(theDraw, 0)) % inList.size()];
}
}  // namespace

// Keeps a pointer to the descriptor for the event lists, so the descriptor must outlive the source
// and its copies. Parts are read from list 0 of each kind.
KDAnimation::Source KDAnimation::Source::FromDescriptor(const RTSUnitDescriptor& inDescriptor) {
  Source theSource;
  theSource.mDescriptor = &inDescriptor;
  theSource.mHalfRate = inDescriptor.mHalvedFrames == 1;
  for (const RTSUnitDescriptor::AnimationTiming& theTiming : inDescriptor.mAnimationTimings) {
    Timing theAnimation;
    // Capped while still unsigned, so a huge stored value cannot turn negative in the cast.
    theAnimation.mFirstFrame = static_cast<int32_t>(std::min<uint32_t>(theTiming.mFirstFrame, RTSUnitDescriptor::kMaxFrames));
    theAnimation.mLastFrame = static_cast<int32_t>(std::min<uint32_t>(theTiming.mLastFrame, RTSUnitDescriptor::kMaxFrames));
    theAnimation.mFrameTime = theTiming.mFrameTime;
    theAnimation.mHoldTime = theTiming.mLoopPause;
    theAnimation.mTransitionTime = theTiming.mTransitionTime;
    theAnimation.mLooping = theTiming.mLoops != 0;
    theAnimation.mHalfRate = theTiming.mHalvable != 0;
    theSource.mAnimations.push_back(theAnimation);
  }
  for (const RTSOrbital* theOrbital : inDescriptor.mOrbitals[0]) {
    // A null part still adds a zero rate, which keeps the indices here in line with the
    // descriptor's.
    theSource.mOrbitRates.push_back(theOrbital != nullptr ? theOrbital->GetAngularSpeed() : 0.0f);
  }
  for (const RTSTread* theTread : inDescriptor.mTreads[0]) {
    theSource.mTreadRates.push_back(theTread != nullptr ? theTread->GetScrollSpeed() : 0.0f);
  }
  theSource.mTurretCount = static_cast<uint32_t>(inDescriptor.mTurrets[0].size());
  for (const RTSWheel* theWheel : inDescriptor.mWheels[0]) {
    // A wheel turns once per circumference rolled.
    theSource.mWheelPeriods.push_back(theWheel != nullptr ? kAnimationTwoPi * theWheel->GetRadius() : 0.0f);
  }
  return theSource;
}

// The effect manager is whatever gFXManager holds at construction; a later change of the global is
// not picked up.
KDAnimation::KDAnimation(KDGraphicObject* inOwner, KDFXEffectCreator* inListener)
    : mListener(inListener), mEffectManager(gFXManager), mOwner(inOwner) {}

KDAnimation::~KDAnimation() { StopHeldSound(false); }

// The media are acquired even if the owner has no descriptor, and Detach releases them in either
// case, so the two calls must be paired. The part arrays are not sized here.
void KDAnimation::Attach() {
  if (mOwner == nullptr) return;
  mOwner->AcquireMedia();
  if (const RTSUnitDescriptor* const theDescriptor = mOwner->GetUnitDescriptor(); theDescriptor != nullptr) {
    SetSource(Source::FromDescriptor(*theDescriptor));
  }
}

void KDAnimation::Detach() {
  if (mOwner == nullptr) return;
  mOwner->ReleaseMedia();
  // Dropping the source also drops the descriptor pointer, so TimingOf returns null and no more
  // frame events are looked up.
  mHasSource = false;
  mSource = Source{};
}

void KDAnimation::SetSource(const Source& inSource) {
  mSource = inSource;
  mHasSource = true;
}

// Sizes the arrays from the current source and puts all parts back to zero. After a change of
// source it has to run again; until then AdvanceParts covers only the indices both sides have.
void KDAnimation::AllocatePartArrays() {
  mOrbitAngles.assign(mSource.mOrbitRates.size(), 0.0f);
  mTreadOffsets.assign(mSource.mTreadRates.size(), 0.0f);
  mTurretAngles.assign(mSource.mTurretCount, 0.0f);
  mWheelAngles.assign(mSource.mWheelPeriods.size(), 0.0f);
}

// Null without a source or for an index past the end. The pointer reaches into mSource, so it must
// not be kept across SetSource or Detach.
const KDAnimation::Timing* KDAnimation::TimingOf(uint32_t inIndex) const {
  if (!mHasSource || inIndex >= mSource.mAnimations.size()) return nullptr;
  return &mSource.mAnimations[inIndex];
}

// Gives up both references and clears the pointers, so a repeated call does nothing. The node is
// stopped before its reference goes, and the flag is handed to the sound manager unchanged.
void KDAnimation::StopHeldSound(bool inFlag) {
  if (mHeldNode != nullptr) {
    if (gSoundManager != nullptr) gSoundManager->Stop(mHeldNode, inFlag);
    mHeldNode->Dereference();
    mHeldNode = nullptr;
  }
  if (mHeldSound != nullptr) {
    mHeldSound->Dereference();
    mHeldSound = nullptr;
  }
}

void KDAnimation::SetAnimation(uint32_t inIndex, const GE3DPoint& inPosition, float inScale, int32_t inStartFrame,
                               bool inHeld, bool inQueue) {
  const Timing* const theTiming = TimingOf(inIndex);
  if (theTiming == nullptr) return;
  // Asking again for the running animation changes nothing. mStarted lets the first request for
  // animation 0 through, as 0 is also the initial value of mAnimation.
  if (inIndex == mAnimation && mStarted) return;
  const int32_t theStart = inStartFrame == -1 ? theTiming->mFirstFrame : inStartFrame;
  if (inQueue && theTiming->mTransitionTime != 0) {
    // Repeating a request for the same target keeps the time already waited; resetting it would
    // let a caller that asks each frame postpone the switch forever.
    if (!mSwitchWaiting || inIndex != mTarget) mElapsed = 0;
    mTarget = inIndex;
    mQueuedFrame = theStart;
    mQueuedHeld = inHeld;
    mSwitchWaiting = true;
  } else {
    const int32_t thePrevious = mFrame;
    mElapsed = 0;
    mHeld = inHeld;
    mAnimation = mTarget = inIndex;
    mSwitchWaiting = false;
    mFrame = theStart;
    // With frames 10 to 14, a start at 12 is followed by 13 and a start at 14 wraps to 10.
    mNextFrame = theStart == theTiming->mLastFrame ? theTiming->mFirstFrame : theStart + 1;
    StopHeldSound(!theTiming->mLooping);
    // Events are not repeated when the new animation begins on the frame already shown, except on
    // the first start.
    if ((theStart != thePrevious || !mStarted) && !inHeld) {
      PlayFrameEvents(mEffectManager, false, mFrame, inPosition, inScale);
    }
  }
  mStarted = true;
}

uint32_t KDAnimation::Advance(uint32_t inMilliseconds, const GE3DPoint& inPosition, float inScale, bool& outEnded) {
  outEnded = false;
  const Timing* const theCurrent = TimingOf(mAnimation);
  // The parts stand still too in this case; AdvancePartsOnly is the way to move them without an
  // animation.
  if (theCurrent == nullptr) return 0;
  // Summed in 64 bits so that a long step on top of the stored time cannot wrap round.
  uint64_t e = static_cast<uint64_t>(mElapsed) + inMilliseconds;
  uint32_t theSteps = 0;
  bool thePlay = false;
  float g = 0.0f;
  // During a hold only the hold time counts. A looping animation then restarts at its first frame
  // and plays its events; any other stays held, with the time pinned at the hold time.
  if (mHeld) {
    if (e >= theCurrent->mHoldTime) {
      if (theCurrent->mLooping) {
        mFrame = theCurrent->mFirstFrame;
        mHeld = false;
        e = 0;
        thePlay = true;
        outEnded = true;
      } else {
        StopHeldSound(false);
        e = theCurrent->mHoldTime;
      }
    }
  } else {
    // While a switch waits, the current frame stays put and the time is measured against the
    // target's transition time.
    const Timing* const theTiming = mSwitchWaiting && TimingOf(mTarget) != nullptr ? TimingOf(mTarget) : theCurrent;
    const uint32_t thePeriod = mSwitchWaiting ? theTiming->mTransitionTime : theCurrent->mFrameTime;
    const int32_t theFirst = theTiming->mFirstFrame;
    const int32_t theLast = theTiming->mLastFrame;
    // An animation whose last frame is before its first has no frames to
    // step through: it stays on its first frame.
    const int64_t theCount = static_cast<int64_t>(theLast) - theFirst + 1;
    // This exit also protects the remainder by theCount further down from a zero divisor.
    if (theCount <= 0 && !mSwitchWaiting) {
      mFrame = theFirst;
      mNextFrame = theFirst;
      mBlend = 0.0f;
      mElapsed = 0;
      AdvanceParts(inMilliseconds);
      return 0;
    }
    if (e >= thePeriod) {
      // A zero period takes one step per call instead of dividing by zero.
      if (thePeriod == 0) {
        theSteps = 1;
        e = 0;
      } else {
        // With 250 ms collected and 100 ms per frame, this gives two steps and leaves 50 ms for
        // the next call.
        theSteps = static_cast<uint32_t>(std::min<uint64_t>(e / thePeriod, 0xFFFFFFFFu));
        e %= thePeriod;
      }
      const int32_t theOld = mFrame;
      if (mSwitchWaiting) {
        mHeld = mQueuedHeld;
        mFrame = mQueuedFrame;
        mAnimation = mTarget;
        mSwitchWaiting = false;
        // Time left over from the transition is dropped, so the new animation's first frame gets
        // its whole duration.
        e = 0;
        thePlay = !mHeld;
      } else if (theCurrent->mLooping) {
        // With frames 10 to 14, three steps from 13 give (3 + 13 - 10) % 5 = 1, so frame 11. A
        // start frame below the first can make the remainder negative, which the next line
        // corrects.
        const int64_t theOffset = (static_cast<int64_t>(theSteps) + theOld - theFirst) % theCount;
        const int32_t v = static_cast<int32_t>(theFirst + (theOffset < 0 ? theOffset + theCount : theOffset));
        if (v <= theOld && theCurrent->mHoldTime != 0) {
          mHeld = true;
          mFrame = v;
          e = 0;
          outEnded = true;
          StopHeldSound(false);
        } else {
          thePlay = true;
          mFrame = v;
          const bool theOutside = theOld < theFirst || theOld > theLast;
          // Comparing frames alone misses a full turn: of five frames, six steps from 11 land on
          // 12. Coming in from outside the range does not count as an end.
          outEnded = !theOutside && (theSteps >= theCount || v < theOld);
        }
      } else if (static_cast<int64_t>(theOld) - theFirst + theSteps < theCount) {
        mFrame = theOld + static_cast<int32_t>(theSteps);
        thePlay = true;
      } else {
        mFrame = theLast;
        mHeld = true;
        e = 0;
        outEnded = true;
        StopHeldSound(false);
      }
    }
    const Timing* const theNow = mSwitchWaiting ? theTiming : TimingOf(mAnimation);
    const int64_t theNowCount = static_cast<int64_t>(theNow->mLastFrame) - theNow->mFirstFrame + 1;
    const uint32_t theNowPeriod = mSwitchWaiting ? theNow->mTransitionTime : theNow->mFrameTime;
    // The fraction of the current period already spent, taken after a completed switch has changed
    // the animation.
    g = theNowPeriod == 0 ? 0.0f : static_cast<float>(e) / static_cast<float>(theNowPeriod);
    if (mSwitchWaiting) {
      mNextFrame = mQueuedFrame;
    } else if (theNowCount > 0) {
      int64_t theNext = (static_cast<int64_t>(mFrame) - theNow->mFirstFrame + 1) % theNowCount;
      if (theNext < 0) theNext += theNowCount;
      mNextFrame = static_cast<int32_t>(theNow->mFirstFrame + theNext);
      if (mSource.mHalfRate && theNow->mHalfRate && theNowCount > 4 && mFrame != theNow->mLastFrame) {
        const bool theLastNext = mFrame + 1 == theNow->mLastFrame;
        // Blending spans two frames here, so the fraction is halved and odd offsets add a half.
        // With frames 10 to 14, half-way through 10 gives next frame 12 and 0.25; half-way through
        // 11 gives 13 and 0.75.
        if (theNowCount % 2 == 1) {
          if (!theLastNext) mNextFrame = mFrame + 2;
          g *= 0.5f;
        } else {
          // An even count leaves a single step at the end, which runs at the full rate. With
          // frames 10 to 15, frame 12 leads to 14, 13 leads to 14, and 14 leads to 15 with its
          // fraction not halved.
          if (mFrame + 2 < theNow->mLastFrame) mNextFrame = mFrame + 2;
          if (!theLastNext) g *= 0.5f;
        }
        if ((mFrame - theNow->mFirstFrame) % 2 != 0) g += 0.5f;
      }
    }
  }
  if (g != mBlend) mBlend = g;
  mElapsed = static_cast<uint32_t>(e);
  if (thePlay) PlayFrameEvents(mEffectManager, false, mFrame, inPosition, inScale);
  AdvanceParts(inMilliseconds);
  return theSteps;
}

void KDAnimation::AdvanceParts(uint32_t inMilliseconds) {
  if (!mHasSource) return;
  const float dt = static_cast<float>(inMilliseconds) * 0.001f;
  for (size_t i = 0; i < mOrbitAngles.size() && i < mSource.mOrbitRates.size(); ++i) {
    mOrbitAngles[i] = WrapPartAngle((mOrbitAngles[i] + mSource.mOrbitRates[i] * dt) * mOrbitFactor, -kAnimationPi);
  }
  for (size_t i = 0; i < mTreadOffsets.size() && i < mSource.mTreadRates.size(); ++i) {
    float theOffset = mTreadOffsets[i] + mSource.mTreadRates[i] * static_cast<float>(inMilliseconds) * mTreadFactor * 0.001f;
    // Each offset builds on the last one, so a value that is not finite would otherwise stay for
    // good.
    if (!std::isfinite(theOffset)) theOffset = 0.0f;
    if (theOffset > 1.0f) theOffset -= 1.0f;
    mTreadOffsets[i] = theOffset;
  }
  for (float& theAngle : mTurretAngles) {
    // At factor 1 a turret makes one full turn per second, so 250 ms add a quarter turn.
    theAngle = WrapPartAngle(theAngle + dt * kAnimationTwoPi * mTurretFactor, 0.0f);
  }
  for (size_t i = 0; i < mWheelAngles.size() && i < mSource.mWheelPeriods.size(); ++i) {
    // A wheel without a period stays still.
    if (mSource.mWheelPeriods[i] == 0.0f) continue;
    mWheelAngles[i] = WrapPartAngle(mWheelAngles[i] - dt / mSource.mWheelPeriods[i] * mWheelFactor, 0.0f);
  }
}

void KDAnimation::PlayFrameEvents(KDFXManager* inManager, bool inKeyed, int32_t inFrame, const GE3DPoint& inPosition,
                                  float inScale) {
  mEventFrames += 1;
  const RTSUnitDescriptor* const theDescriptor = mSource.mDescriptor;
  // The frame has been counted by now, even when there is no descriptor to look events up in.
  if (theDescriptor == nullptr || inFrame < 0) return;
  const uint32_t theFrame = static_cast<uint32_t>(inFrame);
  // A listener takes over the creation of effects completely; without one the effect starts at
  // inPosition, its own scale multiplied by inScale.
  const auto StartOne = [&](uint32_t inEntry) {
    if (mListener != nullptr) {
      mListener->CreateEffect(inManager, inEntry);
    } else if (inManager != nullptr) {
      GE3DPoint thePoint = inPosition;
      inManager->StartEffect(theDescriptor->GetEffectEntryEffect(inEntry), &thePoint, nullptr, nullptr,
                             theDescriptor->GetEffectEntryScale(inEntry) * inScale, 1.0f, -1, -1, -1);
    }
  };
  if (const std::vector<uint32_t>* theEffects = theDescriptor->GetEffectList(0, theFrame); theEffects != nullptr) {
    for (const uint32_t theEntry : *theEffects) StartOne(theEntry);
  }
  if (const std::vector<uint32_t>* theRandom = theDescriptor->GetRandomEffectList(0, theFrame);
      theRandom != nullptr && !theRandom->empty()) {
    StartOne(PickEventEntry(*theRandom));
  }
  const std::vector<uint32_t>* const theSounds = theDescriptor->GetSoundList(0, theFrame);
  if (theSounds == nullptr || theSounds->empty() || gSoundManager == nullptr) return;
  RTSSound* const theSound = theDescriptor->GetSoundEntrySound(PickEventEntry(*theSounds));
  if (theSound == nullptr) return;
  float theVolume = theSound->mVolume, thePan = 0.0f, theFrequency = 1.0f;
  if (mListener != nullptr) {
    mListener->ComputeSoundPlacement(theSound->mVolume, inPosition, theVolume, thePan, theFrequency);
  } else {
    float theAttenuation = 0.0f;
    gSoundManager->ComputePositional(inPosition, theVolume, thePan, theAttenuation);
    theVolume = std::min(theSound->mVolume * theVolume, 4.0f);
  }
  SESoundDescription theDescription;
  theDescription.mSampleID = theSound->mSampleID;
  theDescription.mVolume = theVolume;
  theDescription.mPan = thePan;
  theDescription.mFrequency = theFrequency;
  theDescription.mSecondFlag = theSound->mSecondFlag;
  // Keyed playback never holds a sound: even a looping one is played once and no node is kept.
  if (inKeyed || theSound->mLooping == 0) {
    gSoundManager->Play(theDescription);
    return;
  }
  // A loop that is still running only has its placement updated, so frames naming the same sound
  // do not restart it.
  if (theSound == mHeldSound && mHeldNode != nullptr && gSoundManager->GetIsLooping(mHeldNode)) {
    gSoundManager->SetSoundParameters(mHeldNode, theVolume, thePan, theFrequency, false);
    return;
  }
  if (mHeldSound != theSound) StopHeldSound(mHeldSound != nullptr && mHeldSound->mLooping == 0);
  theDescription.mLooping = 1;
  SESMInstanceNode* const theNode = gSoundManager->PlayAndReturnReferencedNode(theDescription);
  if (theNode == nullptr) return;
  // The same sound may still hold a node that has stopped looping; its references must go before
  // the pointers are overwritten, or they would leak.
  StopHeldSound(false);
  theSound->Reference();
  mHeldSound = theSound;
  mHeldNode = theNode;  // the returned reference is the one held
}

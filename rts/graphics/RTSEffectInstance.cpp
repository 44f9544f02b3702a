// An effect instance's life: construction, the start that draws its values,
// ageing, the update step (model frames, end tests, motion, emission) and
// its package and definition references.
#include "rts/graphics/RTSEffectInstance.h"

#include <algorithm>
#include <cmath>

#include "engine/ge/GEModel.h"
#include "engine/ge/GEVertexBuffer.h"
#include "engine/um/UMFastMath.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/graphics/RTSEffectInstancePackage.h"
#include "rts/graphics/RTSEffectRandom.h"
#include "rts/sounds/RTSSound.h"

namespace {


// The draw inR is signed, so the spread reaches to both sides of the base: base 2, spread 0.5 and
// a draw of -0.4 give 1.8.
float Drawn(const RTSEffectRandomFloat& inValue, float inR) { return inValue.mBase + inR * inValue.mSpread; }

float Drawn(const RTSEffectRandomTime& inValue, float inR) {
  return static_cast<float>(inValue.mBase) + inR * static_cast<float>(inValue.mSpread);
}

// Start and end take separate draws, so the two ends of a curve vary independently within their
// own spreads.
RTSEffectRange DrawnRange(const RTSEffectFloatValue& inValue, float inStartR, float inEndR) {
  return {inValue.mStart + inStartR * inValue.mStartSpread, inValue.mEnd + inEndR * inValue.mEndSpread};
}

float ClampValue(float inValue, float inLow, float inHigh) {
  return inValue < inLow ? inLow : (inValue > inHigh ? inHigh : inValue);
}

/// Base and spread of an animated value at curve fraction inT.
template <class T>
void CurrentBaseAndSpread(const RTSEffectAnimatedValue<T>& inValue, float inT, float& outBase, float& outSpread) {
  const float theStart = static_cast<float>(inValue.mStart), theEnd = static_cast<float>(inValue.mEnd);
  const float theStartSpread = static_cast<float>(inValue.mStartSpread);
  const float theEndSpread = static_cast<float>(inValue.mEndSpread);
  // Curve 0 marks a constant value: the start pair is used as it is and the end pair is ignored.
  if (inValue.mCurve == 0) {
    outBase = theStart;
    outSpread = theStartSpread;
    return;
  }
  // Base and spread are blended by the same curve fraction: from 10 to 30 at fraction 0.25 the
  // base is 0.75 × 10 + 0.25 × 30 = 15.
  const float theC = RTSEffectCurve(inValue.mCurve, inT);
  outBase = (1.0f - theC) * theStart + theC * theEnd;
  outSpread = (1.0f - theC) * theStartSpread + theC * theEndSpread;
}

/// A fresh draw of an animated value at inT: base + r × spread.
template <class T>
float DrawCurrent(const RTSEffectAnimatedValue<T>& inValue, float inT) {
  float theBase = 0.0f, theSpread = 0.0f;
  CurrentBaseAndSpread(inValue, inT, theBase, theSpread);
  // The random number is taken even when the spread is 0, so each call uses up exactly one draw.
  const float theR = RTSEffectSignedRandom();
  return inValue.mCurve == 0 ? theR * theSpread + theBase : theBase + theR * theSpread;
}

GEVector Turned(const GEVector& inVector, float inYaw, float inPitch, float inRoll) {
  GETransformation theTurn;
  theTurn.SetFastOrientationYPR(inYaw, inPitch, inRoll);
  return theTurn.Rotate(inVector);
}

}  // namespace

// Blends a range that Start has already drawn, so no new randomness enters here and the value
// moves smoothly over the instance's life.
float RTSEffectCurrentValue(const RTSEffectRange& inRange, int inCurve, float inT) {
  if (inCurve == 0) return inRange.mStart;
  const float theC = RTSEffectCurve(inCurve, inT);
  return (1.0f - theC) * inRange.mStart + theC * inRange.mEnd;
}

// Packs as alpha, red, green, blue from the top byte down: bytes 0x80, 0xFF, 0x00 and 0x40 give
// 0x80FF0040. Alpha comes from inOpacity; the colour's own alpha is ignored.
uint32_t RTSEffectPackColor(const GEColor& inColor, float inOpacity) {
  return (GEColor::ChannelToByte(inOpacity) << 24) | (GEColor::ChannelToByte(inColor.mRed) << 16) |
         (GEColor::ChannelToByte(inColor.mGreen) << 8) | GEColor::ChannelToByte(inColor.mBlue);
}

RTSEffectInstance::RTSEffectInstance() {
  SetReferenceCount(0);
  InitializeFields();
}

RTSEffectInstance::RTSEffectInstance(RTSEffectInstanceManager* inManager) {
  InitializeFields();
  mManager = inManager;
}

// Frees just what the instance owns outright. The references on the definition and the package are
// given back by ReleaseResources, which has to run before destruction or they stay counted.
RTSEffectInstance::~RTSEffectInstance() {
  FreeDecalVertices();
  delete mDefinitionName;
}

// Overwrites the pointers without releasing what they held, so it suits a freshly constructed
// object and not one in use. It leaves mManager to the caller.
void RTSEffectInstance::InitializeFields() {
  mStartColor = mEndColor = GEColor{1.0f, 1.0f, 1.0f, 1.0f};
  mDefinition = nullptr;
  mDefinitionName = nullptr;
  mPackage = nullptr;
  mStartTime = mAdvanceCount = mAdvanceTime = mFrameStamp = 0;
  mUpdateNext = mSaved = true;
  mDecalValid = mSkipped = mQueuedForRemoval = false;
}

// Turns a definition into one concrete instance: draws its values, scales them, clamps them, then
// runs a first update of zero length. inDefinition must not be null. It can be called again on a
// used instance, since the old definition and name are released on the way.
void RTSEffectInstance::Start(int32_t inEffectNumber, RTSEffect* inDefinition, const GE3DPoint& inPoint,
                              const GEVector& inVelocity, float inScale, float inTimeScale) {
  const RTSEffect& theDef = *inDefinition;
  mEffectNumber = inEffectNumber;
  mSoundHandle = -1;
  // The new reference is taken before the old one is dropped. When an instance restarts with the
  // same definition, the opposite order could leave the cache as its last holder and make it drop
  // the definition.
  inDefinition->Reference();
  if (mDefinition != nullptr) mDefinition->Release();
  mDefinition = inDefinition;
  // Four draws serve all the values below, so those sharing a draw vary together: delay, shake
  // radius and gravity all follow r0. An extra draw here would shift the random sequence for
  // whatever draws next.
  const float r0 = RTSEffectSignedRandom(), r1 = RTSEffectSignedRandom();
  const float r2 = RTSEffectSignedRandom(), r3 = RTSEffectSignedRandom();
  mOrbitAngle = 0.0f;
  mDelay = Drawn(theDef.mDelay, r0);
  mWindFactor = Drawn(theDef.mWind, r1);
  // Stored as minus one minus the draw: a drawn -1.4 becomes 0.4, while a draw of -1 or more ends
  // at 0 through the clamp further down.
  mBounceFactor = -1.0f - Drawn(theDef.mBounce, r2);
  mShakeStrength = Drawn(theDef.mShakeStrength, r3);
  const float theShakeRadius = Drawn(theDef.mShakeRadius, r0);
  mDrag = Drawn(theDef.mDrag, r1);
  mGroundOffset = Drawn(theDef.mGroundOffset, r2);
  mLifetime = Drawn(theDef.mLifetime, r3);
  mGravity = Drawn(theDef.mGravity, r0);
  // With more live instances than the budget, new ones live shorter. A budget of 50 with 100 alive
  // gives a share of 0.5 and a lifetime factor of 1 - 0.5 × 0.88 = 0.56. The strict comparison
  // also guarantees a non-zero divisor, and the 64-bit cast keeps it from mixing signed and
  // unsigned values.
  if (theDef.mInstanceBudget != 0 && static_cast<int64_t>(theDef.mInstanceBudget) < theDef.mLiveInstances) {
    const float theShare = static_cast<float>(theDef.mInstanceBudget) / static_cast<float>(theDef.mLiveInstances);
    mLifetime *= ClampValue(1.0f - (1.0f - theShare) * 0.88f, 0.0f, 1.0f);
  }
  mAge = 0.0f;
  mBasePosition = mPosition = inPoint;
  mVelocity = inVelocity;
  mOffsetX = DrawnRange(theDef.mOffsetX, r1, r2);
  mOffsetY = DrawnRange(theDef.mOffsetY, r3, r0);
  mOffsetZ = DrawnRange(theDef.mOffsetZ, r1, r2);
  mScale = inScale < 0.0001f ? 0.0001f : inScale;
  mTimeScale = inTimeScale;
  delete mDefinitionName;
  mDefinitionName = nullptr;
  mDecalValid = mSkipped = mQueuedForRemoval = false;
  mStartTime = mManager != nullptr ? static_cast<int32_t>(mManager->GetClock()) : 0;
  mAdvanceCount = mManager != nullptr ? static_cast<int32_t>(mManager->GetTickStamp()) : 0;
  mAdvanceTime = mStartTime;
  // An end time of -1 means endless, and 0 means that no clock time is set and ageing alone
  // decides. In time mode 1 a start at 10000 with a lifetime of 2500 ends at 12500; the budget cut
  // is already included.
  if (theDef.mEndless != 0) {
    mEndTime = -1;
  } else if (theDef.mTimeMode == 1) {
    mEndTime = mStartTime + static_cast<int32_t>(mLifetime);
  } else {
    mEndTime = 0;
  }
  mOrbitSpeed = DrawnRange(theDef.mOrbitSpeed, r3, r0);
  mSpinSpeed = DrawnRange(theDef.mSpinSpeed, r1, r2);
  mAnimationTime = 0;
  mFrame = 0;
  mFrameBlend = 0.0f;
  mShakeRadiusSquared = theShakeRadius * theShakeRadius;
  // The spread is a fraction of a full turn: 0.25 with a draw of 0.5 turns the angle by an eighth
  // of a turn, 45 degrees.
  mOrientation.mYaw = theDef.mOrientation.mYaw + kRTSEffectTwoPi * theDef.mDirectionSpread * r3;
  mOrientation.mPitch = theDef.mOrientation.mPitch + kRTSEffectTwoPi * theDef.mDirectionSpread * r0;
  mOrientation.mRoll = theDef.mOrientation.mRoll + kRTSEffectTwoPi * theDef.mDirectionSpread * r1;
  mSpinAngle = mOrientation.mRoll;
  mTransformation = GETransformation();
  // Scaling follows the draws and precedes the lower limits. Velocity and offsets grow with the
  // effect, so its path keeps its shape; lifetime, drag and bounce stay unscaled.
  mWindFactor *= mScale;
  mShakeStrength *= mScale;
  mShakeRadiusSquared *= mScale;
  mGravity *= mScale;
  for (RTSEffectRange* theOffset : {&mOffsetX, &mOffsetY, &mOffsetZ}) {
    theOffset->mStart *= mScale;
    theOffset->mEnd *= mScale;
  }
  mVelocity = GEAsUM(mVelocity) * mScale;
  // Signed draws can push these below zero, where drag would speed the instance up. Gravity is
  // left out on purpose of the limits: a negative value makes the instance rise.
  mWindFactor = std::max(mWindFactor, 0.0f);
  mBounceFactor = std::max(mBounceFactor, 0.0f);
  mShakeStrength = std::max(mShakeStrength, 0.0f);
  mDrag = std::max(mDrag, 0.0f);
  mShakeRadiusSquared = std::max(mShakeRadiusSquared, 0.0001f);
  // At least 1 ms, because Update divides the age by the lifetime.
  mLifetime = std::max(mLifetime, 1.0f);
  if (theDef.mVisible != 0) {
    mOpacity = {ClampValue(theDef.mOpacity.mStart + r2 * theDef.mOpacity.mStartSpread, 0.0f, 1.0f),
                ClampValue(theDef.mOpacity.mEnd + r3 * theDef.mOpacity.mEndSpread, 0.0f, 1.0f)};
    mSize = {std::max(theDef.mSize.mStart + r0 * theDef.mSize.mStartSpread, 0.0001f),
             std::max(theDef.mSize.mEnd + r1 * theDef.mSize.mEndSpread, 0.0001f)};
    // Source 1 asks for the colour of unit 0 and source 2 for that of unit 1; other values keep
    // the definition's own colour.
    auto theSourceColor = [&](int32_t inSource, const GEColor& inOwn) {
      GEColor theColor = inOwn;
      if (inSource == 1) GetUnitColor(0, theColor);
      if (inSource == 2) GetUnitColor(1, theColor);
      return theColor;
    };
    // The channels take different draws, so the spread shifts the hue and not just the brightness.
    // Normalize follows because the sums can leave the valid range.
    mStartColor = theSourceColor(theDef.mColor1Source, theDef.mColor1);
    mStartColor.mRed += theDef.mColorSpread * r2;
    mStartColor.mGreen += theDef.mColorSpread * r3;
    mStartColor.mBlue += theDef.mColorSpread * r0;
    mStartColor.Normalize();
    // Without a colour curve the end colour begins as the finished start colour, spread included,
    // and then receives its own spread.
    mEndColor = theDef.mColorCurve != 0 ? theSourceColor(theDef.mColor2Source, theDef.mColor2) : mStartColor;
    mEndColor.mRed += theDef.mColorSpread * r1;
    mEndColor.mGreen += theDef.mColorSpread * r2;
    mEndColor.mBlue += theDef.mColorSpread * r3;
    mEndColor.Normalize();
    // A constant value gets equal ends, so blending them gives the same number at whatever
    // fraction.
    if (theDef.mOpacity.mCurve == 0) mOpacity.mEnd = mOpacity.mStart;
    if (theDef.mSize.mCurve == 0) mSize.mEnd = mSize.mStart;
    mSize.mStart *= mScale;
    mSize.mEnd *= mScale;
  }
  // A countdown of 0 lets an emitter without a start delay emit during the zero-length Advance
  // below.
  if (theDef.mEmitter != 0) mEmitCountdown = std::max(Drawn(theDef.mFirstEmitDelay, r0), 0.0f);
  mDetail = ComputeDetailFactor();
  mUpdateNext = true;
  // Must come after the fields above are set, since Update reads them. It gives the instance its
  // first position and view state; with a delay pending it returns before doing so.
  Advance(0.0f);
  // Does not wait for mDelay: the sound is started here even if the first real update is still to
  // come.
  if (theDef.mHasSound != 0 && theDef.mSound != nullptr && theDef.mSound->mSampleID != -1) StartSound(0);
  mSaved = true;
}

// Runs the delay down, then ages the instance and updates it. The step that ends the delay is not
// split: a delay of 30 and a step of 50 leave the age at 0, and ageing begins with the next call.
int RTSEffectInstance::Advance(float inElapsed) {
  const float theStep = inElapsed * mTimeScale;
  if (mDelay > 0.0f) {
    mDelay -= theStep;
    return 0;
  }
  mAge += theStep;
  if (IsExpired()) return kRTSEffectInstanceEnded;
  // After an update out of view the instance merely ages here. Nothing in this method sets
  // mUpdateNext again, so that has to come from outside it.
  if (mUpdateNext) return Update(theStep);
  mSkipped = true;
  return 0;
}

// An age equal to the lifetime still counts as alive. Endless definitions do not expire by age,
// but an instance without a definition does.
bool RTSEffectInstance::IsExpired() const {
  return mAge > mLifetime && (mDefinition == nullptr || mDefinition->mEndless == 0);
}

bool RTSEffectInstance::IsFiniteEmitter() const {
  return mDefinition != nullptr && mDefinition->mEndsWhenBehind != 0 && mDefinition->mEmitter != 0 &&
         mDefinition->mEndless == 0;
}

void RTSEffectInstance::AdvanceModelFrames(float inStep) {
  GEModel* const theModel = GetModel();
  const uint32_t theFrames = theModel != nullptr ? theModel->GetFrameCount() : 0;
  // A model without frames has no cycle to run through: it stays on its
  // first frame instead of dividing by a cycle of 0.
  if (theFrames == 0) {
    mAnimationTime = 0;
    mFrame = 0;
    mFrameBlend = 0.0f;
    return;
  }
  // A frame duration of 0 counts as 1 ms, so the cycle used as a divisor below stays above 0.
  const uint32_t theDuration = mDefinition->mFrameDuration == 0 ? 1 : mDefinition->mFrameDuration;
  const uint32_t theCycle = theFrames * theDuration;
  // Time is kept in whole milliseconds, rounded to the nearest: a step of 16.6 adds 17.
  mAnimationTime += static_cast<uint32_t>(std::floor(inStep + 0.5f));
  // Subtracts one cycle at most. With a cycle of 1000, 950 + 100 wraps to 50, while 950 + 2500 is
  // still too large after the subtraction and is held at 999, inside the last frame.
  if (mAnimationTime >= theCycle) {
    mAnimationTime -= theCycle;
    if (mAnimationTime >= theCycle) mAnimationTime = theCycle - 1;
  }
  // With 10 frames of 100 ms, a time of 250 gives place 2.5: frame 2, blended halfway to the next
  // one when interpolation is on.
  const float thePlace =
      static_cast<float>(mAnimationTime) / static_cast<float>(theCycle) * static_cast<float>(theFrames);
  mFrame = static_cast<int32_t>(std::floor(thePlace));
  mFrameBlend = mDefinition->mInterpolateFrames != 0 ? thePlace - static_cast<float>(mFrame) : 0.0f;
}

// One step of an instance whose delay is over; mDefinition must be set. An end condition is just
// noted in theResult, so motion, region update and emission still run in the final step.
int RTSEffectInstance::Update(float inStep) {
  const RTSEffect& theDef = *mDefinition;
  // Coming from Advance, the fraction stays within 0 to 1 unless the definition is endless; then
  // it keeps growing past 1.
  const float theT = mAge / mLifetime;
  const float theSeconds = inStep * 0.001f;
  if (theDef.mHasModel != 0 && theDef.mAnimatedModel != 0) AdvanceModelFrames(inStep);
  int theResult = 0;
  if ((theDef.mEndWhenUnitGone != 0 && IsUnitGone(0)) || (theDef.mEndAtHealth != 0 && IsUnitHealthReached(0))) {
    theResult = kRTSEffectInstanceEnded;
  }
  bool theContact = false, theInView = true;
  // Decals that are not tile decals skip motion and the view test: they stay where Start put them
  // and count as in view.
  if (theDef.mDecalMode == 0 || theDef.mTileDecal != 0) {
    if (theDef.mFollowsUnit == 0) {
      // Velocity is updated before position, so the new speed acts in the same step. From rest,
      // gravity 10 over 100 ms gives a speed of -1 and moves the base by -0.1. Drag pulls against
      // the velocity in proportion to it.
      GEVector theAcceleration(0.0f, 0.0f, -mGravity);
      if (mWindFactor != 0.0f) theAcceleration = GEAsUM(theAcceleration) + GEAsUM(GetWind()) * mWindFactor;
      if (mDrag != 0.0f) theAcceleration = GEAsUM(theAcceleration) + GEAsUM(mVelocity) * -mDrag;
      if (theAcceleration.x != 0.0f || theAcceleration.y != 0.0f || theAcceleration.z != 0.0f) {
        mVelocity = GEAsUM(mVelocity) + GEAsUM(theAcceleration) * theSeconds;
      }
      if (mVelocity.x != 0.0f || mVelocity.y != 0.0f || mVelocity.z != 0.0f) {
        mBasePosition = GEAsUM(mBasePosition) + GEAsUM(mVelocity) * theSeconds;
      }
    } else {
      // An attached instance takes its base from the unit at each update, so velocity, wind and
      // gravity have no effect on it.
      GetAttachmentPoint(0, mBasePosition);
    }
    if (mSpinSpeed.mStart != 0.0f || mSpinSpeed.mEnd != 0.0f) {
      const float theSpin = RTSEffectCurrentValue(mSpinSpeed, theDef.mSpinSpeed.mCurve, theT);
      // The curve value is either the angle itself, times 0.75, or a speed in radians per second
      // that is added up over the steps.
      mSpinAngle = theDef.mSpinIsAngle != 0 ? theSpin * 0.75f : mSpinAngle + theSpin * theSeconds;
    }
    GE3DPoint theOffset(RTSEffectCurrentValue(mOffsetX, theDef.mOffsetX.mCurve, theT),
                        RTSEffectCurrentValue(mOffsetY, theDef.mOffsetY.mCurve, theT),
                        RTSEffectCurrentValue(mOffsetZ, theDef.mOffsetZ.mCurve, theT));
    if (mOrbitSpeed.mStart != 0.0f || mOrbitSpeed.mEnd != 0.0f) {
      mOrbitAngle += RTSEffectCurrentValue(mOrbitSpeed, theDef.mOrbitSpeed.mCurve, theT) * theSeconds;
      // The swapped axes and the added quarter turn of pitch belong together; changing one alone
      // would tilt the orbit. The accumulated orbit angle enters as roll.
      theOffset = Turned(GEVector(theOffset.x, theOffset.z, -theOffset.y), theDef.mOrientation.mYaw,
                         theDef.mOrientation.mPitch + kRTSEffectHalfPi, theDef.mOrientation.mRoll + mOrbitAngle);
    }
    GE3DPoint theTurned;
    TransformByOrientationMode(mBasePosition, theOffset, theTurned);
    // Motion accumulates in mBasePosition, while the offset is worked out anew and added on top.
    // Adding it to the base instead would make the instance drift.
    mPosition = GEAsUM(mBasePosition) + GEAsUM(theTurned);
    if (theDef.mFollowsUnit == 0) {
      // mSize already carries mScale, so scaling mGroundOffset as well would count the scale
      // twice.
      const float theHeight = RTSEffectCurrentValue(mSize, theDef.mSize.mCurve, theT) * mGroundOffset;
      if (theDef.mKeepOnGround != 0) KeepOnGround(mPosition, theHeight);
      if (theDef.mHitsGround != 0) {
        theContact = CollideWithGround(mPosition, theHeight);
        if (theContact && theDef.mEndOnGroundHit != 0) theResult = kRTSEffectInstanceEnded;
      }
      if (theDef.mHitsUnits != 0) {
        theContact = CollideWithUnit(1, mPosition);
        if (theContact && theDef.mEndOnUnitHit != 0) theResult = kRTSEffectInstanceEnded;
      }
    }
    theInView = IsInView();
  }
  if (mManager != nullptr && mManager->IsDrawing()) {
    mManager->DeferRegionAndSoundUpdate(this);
  } else {
    UpdateRegionAndSound();
  }
  // Runs even if the instance has just ended, so one that ends on a ground hit can still emit its
  // children on that contact.
  if (theDef.mEmitter != 0) Emit(inStep, theContact, theInView, theT);
  mUpdateNext = theInView || theDef.mAlwaysUpdate != 0;
  mSkipped = false;
  return theResult;
}

// Counts down to the next emission and spawns at most one round per call, either when the
// countdown is used up or on contact if the definition allows it. Out of view the round may spawn
// nothing, but the countdown is renewed all the same.
void RTSEffectInstance::Emit(float inStep, bool inContact, bool inInView, float inT) {
  const RTSEffect& theDef = *mDefinition;
  // In time mode 2 a long pause counts as one second at most.
  const float theStep = theDef.mTimeMode == 2 ? std::min(inStep, 1000.0f) : inStep;
  mEmitCountdown -= theStep;
  if (!(mEmitCountdown <= 0.0f || (theDef.mEmitOnContact != 0 && inContact))) return;
  float theBase = 0.0f, theSpread = 0.0f;
  CurrentBaseAndSpread(theDef.mEmitCount, inT, theBase, theSpread);
  const float theR = RTSEffectSignedRandom();
  // On a curve, base and spread are cut to whole numbers before the draw: a base of 3.7, a spread
  // of 1.8 and a draw of 0.9 give 3.9 and so 3, where the uncut values would give 5.
  const int64_t theCount =
      theDef.mEmitCount.mCurve == 0
          ? static_cast<int64_t>(std::trunc(theR * theSpread + theBase))
          : static_cast<int64_t>(std::trunc(theR * std::trunc(theSpread) + std::trunc(theBase)));
  float theFactor = 1.0f;
  if (inInView || theDef.mEmitOutOfView != 0) {
    float theDistance = 0.0f;
    if (theDef.mScaleByDistance != 0 && GetDistanceToUnit(1, mPosition, theDistance)) {
      // Both forms meet at 1 for a distance of 1, and at distance 0 the factor is 0.6, so the
      // division of the countdown below cannot hit zero.
      theFactor = theDistance < 1.0f ? (theDistance + 1.5f) * 0.4f : theDistance;
    }
    if (theCount > 0) {
      // Detail thins out the bursts but leaves at least one: a count of 10 at detail 0.3 gives 3,
      // and a count of 2 at detail 0.1 gives 1.
      const float theBursts = std::max(std::nearbyint(static_cast<float>(theCount) * mDetail), 1.0f);
      for (float theBurst = 0.0f; theBurst < theBursts; theBurst += 1.0f) {
        // A burst spawns one of each child, so 3 bursts with 2 children make 6 spawns, each with
        // its own speed and direction.
        for (uint32_t i = 0; i < theDef.GetChildCount(); ++i) {
          float theSpeed = DrawCurrent(theDef.mEmitSpeed, inT);
          if (theDef.mScaleByDistance != 0) theSpeed *= theFactor;
          // The velocity starts along +z and is turned by the random spread, then the definition's
          // orientation, then the orientation mode. Rotations do not commute, so the order
          // matters.
          GEVector theVelocity(0.0f, 0.0f, theSpeed);
          if (theDef.mDirectionSpread != 0.0f) {
            const float theYaw = kRTSEffectTwoPi * theDef.mDirectionSpread * RTSEffectSignedRandom();
            const float thePitch = kRTSEffectTwoPi * theDef.mDirectionSpread * RTSEffectSignedRandom();
            const float theRoll = kRTSEffectTwoPi * theDef.mDirectionSpread * RTSEffectSignedRandom();
            theVelocity = Turned(theVelocity, theYaw, thePitch, theRoll);
          }
          if (theDef.mConstantOrientation == 0) {
            theVelocity = Turned(theVelocity, theDef.mOrientation.mYaw, theDef.mOrientation.mPitch,
                                 theDef.mOrientation.mRoll);
          }
          GEVector theOriented;
          TransformByOrientationMode(mPosition, theVelocity, theOriented);
          SpawnChild(i, 1.0f, theOriented);
        }
      }
    }
  }
  // Adding to the countdown carries the overshoot: -5 plus an interval of 100 leaves 95, which
  // keeps the average rate steady.
  mEmitCountdown += DrawCurrent(theDef.mEmitInterval, inT);
  if (theDef.mScaleByDistance != 0) mEmitCountdown /= theFactor;
  // Lower detail stretches the wait: factor 1 at detail 1, 1.75 at 0.5 and 2.5 at 0.
  mEmitCountdown *= (1.0f - mDetail) * 1.5f + 1.0f;
  // Drops any remaining debt, so a very long step is not followed by a run of catch-up rounds.
  if (mEmitCountdown < 0.0f) mEmitCountdown = 0.0f;
}

void RTSEffectInstance::SetPackage(RTSEffectInstancePackage* inPackage) {
  // Without this test, setting the current package again could drop its last reference before
  // taking a new one.
  if (inPackage == mPackage) return;
  ClearPackage();
  if (inPackage != nullptr) inPackage->Reference();
  mPackage = inPackage;
}

void RTSEffectInstance::ClearPackage() {
  RTSEffectInstancePackage* const thePackage = mPackage;
  // Cleared before the drop, so code reached through DropReference no longer finds the package on
  // this instance.
  mPackage = nullptr;
  if (thePackage != nullptr) thePackage->DropReference();
}

// Decides how the three overloads below turn their input: leave it unchanged, use outTurn, or
// follow unit 0 or 1, whose number is the return value. outTurn is filled only for kOrientTurned.
int RTSEffectInstance::OrientationRoute(const GE3DPoint& inReference, UMMatrix& outTurn) const {
  const int32_t theMode = mDefinition != nullptr ? mDefinition->mOrientationMode : 0;
  if (theMode == 0) return kOrientUnchanged;
  if (theMode == 1) return 0;
  if (theMode != 2 && theMode != 3) return 1;
  // A yaw and pitch toward the target unit, or along the velocity.
  float theYaw = 0.0f, thePitch = 0.0f;
  if (theMode == 2) {
    GetAnglesToUnit(1, inReference, theYaw, thePitch);
  } else {
    // A velocity of zero has no direction to normalize.
    if (mVelocity.x == 0.0f && mVelocity.y == 0.0f && mVelocity.z == 0.0f) return kOrientUnchanged;
    const GEVector theDirection = mVelocity.Normalized();
    // Pitch 0 stands for straight up, the direction in which Emit starts its velocities: for z = 1
    // the arc cosine of -1 is pi, less pi. Moving along +y gives yaw 0 and pitch minus a quarter
    // turn.
    theYaw = UMArcTan2(theDirection.y, theDirection.x) - kRTSEffectHalfPi;
    thePitch = UMArcCos(-theDirection.z) - kRTSEffectPi;
  }
  GETransformation theTurn;
  theTurn.SetFastOrientationYPR(theYaw, thePitch, 0.0f);
  outTurn = theTurn.GetMatrix();
  return kOrientTurned;
}

void RTSEffectInstance::TransformByOrientationMode(const GE3DPoint& inReference,
                                                   const GETransformation& inTransformation,
                                                   GETransformation& outTransformation) const {
  UMMatrix theTurn;
  const int theRoute = OrientationRoute(inReference, theTurn);
  outTransformation = inTransformation;
  if (theRoute == kOrientTurned) {
    outTransformation.SetMatrix(UMMatrixMultiply(theTurn, inTransformation.GetMatrix()));
  } else if (theRoute != kOrientUnchanged) {
    TransformByUnit(theRoute, inTransformation, outTransformation);
  }
}

void RTSEffectInstance::TransformByOrientationMode(const GE3DPoint& inReference, const GEVector& inVector,
                                                   GEVector& outVector) const {
  UMMatrix theTurn;
  const int theRoute = OrientationRoute(inReference, theTurn);
  outVector = inVector;
  if (theRoute == kOrientTurned) {
    // The transposed matrix is used here, while the transformation overload puts the untransposed
    // one on the left of the product. Change these conventions together or vectors and
    // transformations will turn differently.
    outVector = UMVec3TransformNormal(inVector, UMMatrixTranspose(theTurn));
  } else if (theRoute != kOrientUnchanged) {
    TransformVectorByUnit(theRoute, inVector, outVector);
  }
}

void RTSEffectInstance::TransformByOrientationMode(const GE3DPoint& inReference, const GE3DPoint& inPoint,
                                                   GE3DPoint& outPoint) const {
  UMMatrix theTurn;
  const int theRoute = OrientationRoute(inReference, theTurn);
  outPoint = inPoint;
  if (theRoute == kOrientTurned) {
    // The point is turned as an offset, without translation; Update adds the base position
    // afterwards.
    outPoint = UMVec3TransformNormal(inPoint, UMMatrixTranspose(theTurn));
  } else if (theRoute != kOrientUnchanged) {
    TransformPointByUnit(theRoute, inPoint, outPoint);
  }
}

GEModel* RTSEffectInstance::GetModel() const { return mDefinition != nullptr ? mDefinition->mModel : nullptr; }

void RTSEffectInstance::FreeDecalVertices() {
  delete mDecal.mVertices;
  // Nulled because both ReleaseResources and the destructor come through here.
  mDecal.mVertices = nullptr;
}

// Lets go of whatever the instance shares with others. The sound test reads mDefinition and so has
// to precede its release. The pointers are nulled, so a second call finds nothing left to give
// back.
void RTSEffectInstance::ReleaseResources() {
  delete mDefinitionName;
  mDefinitionName = nullptr;
  if (mDefinition != nullptr) {
    if (mSoundHandle != -1 && mDefinition->mFlatSound != 0) StopSound();
    RTSEffect* const theDefinition = mDefinition;
    mDefinition = nullptr;
    theDefinition->Release();
  }
  FreeDecalVertices();
  ClearPackage();
  mManager = nullptr;
}

void RTSEffectInstance::Release() {
  // Resources go first, because the object may be gone once Dereference returns; touch no member
  // after it.
  ReleaseResources();
  Dereference();
}

// Returns run-time fields to their idle state for reuse. It does not release the definition,
// package or decal vertices, so ReleaseResources has to come first. The manager is cleared too and
// must be set again before Start, or the times begin at 0.
void RTSEffectInstance::Reset() {
  mSoundHandle = -1;
  mFrameBlend = 0.0f;
  mFrame = 0;
  mAnimationTime = 0;
  delete mDefinitionName;
  mDefinitionName = nullptr;
  mManager = nullptr;
  mStartTime = mEndTime = mAdvanceCount = mAdvanceTime = mFrameStamp = 0;
  mUpdateNext = true;
  mQueuedForRemoval = false;
  mTransformation = GETransformation();
}

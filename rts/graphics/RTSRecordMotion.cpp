// Record motion: tree tilts and falls, tree size variety, unit fade-in.
#include "rts/graphics/RTSRecordMotion.h"

#include <algorithm>

#include "engine/um/UMFastMath.h"
#include "rts/graphics/RTSUnitParameters.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
/// Milliseconds a tree takes to fall or to rise.
constexpr float kFallMilliseconds = 6000.0f;

float Cube(float inValue) { return inValue * inValue * inValue; }

/// The part of a fall or rise still to go, 1 at its start and 0 at its end
/// (never past the end, so a late record does not swing below the ground).
float Remaining(float inElapsed) { return std::clamp(1.0f - inElapsed / kFallMilliseconds, 0.0f, 1.0f); }

void ApplyTreeMotion(RTSUnitParameters& ioRecord, bool inApplyTilt) {
  const UMMatrix& theMatrix = ioRecord.mTransformation.GetMatrix();
  const float theOwnHeading = UMArcTan2(theMatrix(1, 0), theMatrix(0, 0));
  float theHeading = theOwnHeading;
  float thePitch = 0.0f;
  float theLift = 0.0f;
  const float theElapsed = static_cast<float>(ioRecord.mElapsedTime);
  const float theSecond = ioRecord.mSecondAngle;
  switch (ioRecord.mMotion) {
    case krtsMotionShaking: {
      const float theU = theElapsed / 1000.0f;
      const float theW = Cube(theU) * (kPi / 64.0f);
      thePitch = theW * (2.0f * UMFastSinFullFunction(kPi * theU) - 1.0f);
      break;
    }
    case krtsMotionFalling: {
      const float theC = Remaining(theElapsed);
      thePitch = Cube(theC) * (kPi / 2.0f);
      const float theH = theOwnHeading < 0.0f ? theOwnHeading + kTwoPi : theOwnHeading;
      const float theTarget = theH >= theSecond + kPi ? theSecond + kTwoPi : theSecond;
      theHeading = theH * (1.0f - theC) + theC * theTarget;
      break;
    }
    case krtsMotionSwaying:
      thePitch = kPi / 2.0f -
                 UMFastSinFullFunction(kPi * theElapsed / 750.0f) * (theElapsed / 3000.0f) * (kPi / 64.0f);
      theHeading = theSecond;
      break;
    case krtsMotionUpright:
      thePitch = kPi / 2.0f;
      theHeading = theSecond;
      break;
    case krtsMotionRising:
      thePitch = kPi / 2.0f;
      theLift = -Cube(Remaining(theElapsed));
      theHeading = theSecond;
      break;
    default:
      break;
  }
  if (!inApplyTilt) {
    thePitch = 0.0f;
    theLift = 0.0f;
  }
  GE3DPoint thePosition = ioRecord.mTransformation.GetPosition();
  thePosition.z += theLift;
  ioRecord.mTransformation.Set(thePosition, theHeading, thePitch, 0.0f);
  // Trees of one kind vary in size by up to a quarter, by their id.
  const int32_t theVariety = ioRecord.mUnitID < 0 ? 0 : ioRecord.mUnitID % 11;
  ioRecord.mScale *= 1.0f + static_cast<float>(theVariety) * 0.025f;
}

}  // namespace

void RTSApplyRecordMotion(RTSUnitParameters& ioRecord, bool inApplyTilt) {
  if (ioRecord.mLook.mTree) {
    ApplyTreeMotion(ioRecord, inApplyTilt);
    return;
  }
  // A fade-in of no length has nothing to show.
  if (ioRecord.mMotion == krtsMotionFadeIn && ioRecord.mDuration != 0) {
    const float theDuration = static_cast<float>(ioRecord.mDuration);
    ioRecord.mOpacity = 1.0f - (theDuration - static_cast<float>(ioRecord.mElapsedTime)) / theDuration;
  }
}

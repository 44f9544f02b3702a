// The effects' generator and curves.
#include "rts/graphics/RTSEffectRandom.h"

#include "engine/um/UMFastMath.h"

// Draws advance one shared generator, while the curves depend on their arguments alone.
URandom gEffectRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 1);

float RTSEffectSignedRandom() { return 0.5f - gEffectRandom.Generate(); }

float RTSEffectCurve(int inKind, float inT) {
  float theResult = inT;
  switch (inKind) {
    case 2:
      theResult = 1.0f - (1.0f - inT) * (1.0f - inT);
      break;
    case 3:
      theResult = inT * inT;
      break;
    case 4:
      // cos(π/2 − πt) is sin(πt): 0 at both ends and 1 at t = 0.5.
      theResult = UMFastCosFullFunction(kRTSEffectHalfPi - kRTSEffectPi * inT);
      break;
    case 5: {
      const float theAngle = kRTSEffectPi * inT;
      // Angle 0 skips the fast cosine and gives exactly 1.
      theResult = theAngle == 0.0f ? 1.0f : (UMFastCosFullFunction(theAngle) + 1.0f) * 0.5f;
      break;
    }
    default:
      break;
  }
  return theResult >= 1.0f ? 1.0f : theResult;
}

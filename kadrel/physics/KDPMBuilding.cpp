// The collapse of destroyed buildings.
#include "kadrel/physics/KDPMBuilding.h"

#include <cmath>

#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

constexpr float kPmbTiltRate = 0.025f;    ///< radians per game second
constexpr float kPmbShakeSize = 0.01f;    ///< the shake's full width per axis
constexpr float kPmbSinkRate = 0.12f;     ///< per game second, times sqrt(model size)

float PmbDrawShake() {
  float theDraw = 0.5f;
  KDDrawSynchronizedRandom(theDraw);
  return (0.5f - theDraw) * kPmbShakeSize;
}

}  // namespace

KDPMBuilding::~KDPMBuilding() = default;

void KDPMBuilding::DeathStep(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  const float dt = GetTiming().mGameSecondsPerTick;
  UMMatrix theTransformation = inUnit->mModelTransformation;
  if (!KDUnitClassIsBuildingInState1(inUnit->mUnitClass)) {
    // Every ruin leans its own way, the same on every machine.
    const auto theID = static_cast<int32_t>(inUnit->mUnitID);
    KDOrientation theOrientation = inUnit->mOrientation;
    theOrientation.mPitch += static_cast<float>(theID % 3 - 1) * kPmbTiltRate * dt;
    inUnit->mAppearanceOrientation.mRoll += static_cast<float>((theID / 3) % 3 - 1) * kPmbTiltRate * dt;
    theOrientation.mYaw = KDComplexUnit::GetOrientationOf(theTransformation).mYaw;
    inUnit->SetOrientation(theOrientation, true);
    const GE3DPoint theAt{theTransformation(3, 0), theTransformation(3, 1), theTransformation(3, 2)};
    theTransformation = MakeTransformation(theOrientation.mYaw, theOrientation.mPitch, 0.0f, theAt);
  }
  const float theX = theTransformation(3, 0);
  const float theY = theTransformation(3, 1);
  // Both draws are taken, so that every machine draws alike whatever is kept.
  const float theShakeX = PmbDrawShake();
  const float theShakeY = PmbDrawShake();
  if (KDRoundHalfUp(theX + theShakeX) == KDRoundHalfUp(theX) && KDRoundHalfUp(theY + theShakeY) == KDRoundHalfUp(theY)) {
    theTransformation(3, 0) = theX + theShakeX;
    theTransformation(3, 1) = theY + theShakeY;
  }
  // The size the unit is drawn at; models carry no scale of their own here.
  const float theSize = inUnit->mModelScale > 0.0f ? inUnit->mModelScale : 1.0f;
  theTransformation(3, 2) -= std::sqrt(theSize) * kPmbSinkRate * dt;
  inUnit->mModelTransformation = theTransformation;
  inUnit->mTransformChanged = 1;
}

// Turning the editor selection.
#include "kadrel/editor/KDSEARotateUnits.h"

#include <vector>

#include "kadrel/editor/KDSEADeleteUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Turns the selected units to one shared facing. SetFacingAndQueue stores the angle and queues the
// action; Perform then hands the selected units to TurnUnit, which sets orientation,
// transformation and heading before restarting the unit's effects.
constexpr float kSETiltDistance = 0.65f;
/// Unit events restarted after a turn: the idle look, the finished
/// building's look and the map look.
constexpr int32_t kSEEventIdle = 6, kSEEventComplete = 122, kSEEventMap = 29;
}  // namespace

void KDSEARotateUnits::SetFacingAndQueue(float inFacing) {
  // Overwrites the last angle, so several calls before one Perform leave just the newest facing.
  mFacing = inFacing;
  KDQueueInterfaceAction(this);
}

void KDSEARotateUnits::TurnUnit(KDUnit* inUnit, float inFacing, bool inFlat) {
  KDUnitClass* theClass = inUnit->mUnitClass;
  if (theClass == nullptr) return;
  if (KDComplexUnit* theComplex = KDComplexOf(inUnit)) {
    const GE3DPoint thePosition = theComplex->GetPosition();
    // A level matrix at the new facing, used to sample the slope: the same ground gives another
    // pitch and roll once the unit points elsewhere.
    const UMMatrix theFacing = KDPhysicsModel::MakeTransformation(inFacing, 0.0f, 0.0f, thePosition);
    float thePitch = 0.0f;
    float theRoll = 0.0f;
    const auto* theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
    if (inFlat) {
      // Flat does not mean level: the unit keeps the pitch and roll it already has, and the
      // terrain is not sampled.
      thePitch = theComplex->mOrientation.mPitch;
      theRoll = theComplex->mOrientation.mRoll;
    } else if (theMap != nullptr && !theClass->IsFlying(theComplex)) {
      if (theClass->PitchFollowsTerrain()) thePitch = theMap->GetTerrainPitch(theFacing, kSETiltDistance);
      if (theClass->RollFollowsTerrain()) theRoll = theMap->GetTerrainRoll(theFacing, kSETiltDistance);
    }
    // The camera class keeps its stored orientation; its transformation and heading below still
    // turn.
    if (theClass->mClassID != kSECameraClass) {
      theComplex->SetOrientation(KDOrientation{inFacing, thePitch, theRoll}, true);
    }
    // Built from the position read at the start, so the unit turns on the spot.
    theComplex->SetTransformation(KDPhysicsModel::MakeTransformation(inFacing, thePitch, theRoll, thePosition), false);
  }
  // From here on simple units are handled too; for them the heading is the only facing set.
  inUnit->mYaw = inFacing;
  theClass->StopUnitEffects(kSEEventIdle, inUnit);
  theClass->StartUnitEffects(kSEEventIdle, 0, inUnit, nullptr, true);
  const KDComplexUnit* theComplex = KDComplexOf(inUnit);
  // Null for a simple unit, which therefore skips the completion effects, as does an unfinished
  // complex unit.
  if (theComplex != nullptr && theComplex->mIsComplete != 0) {
    theClass->StopUnitEffects(kSEEventComplete, inUnit);
    theClass->StartUnitEffects(kSEEventComplete, 0, inUnit, nullptr, true);
  }
  if (gWorld.mMap != nullptr) {
    theClass->StopUnitEffects(kSEEventMap, inUnit);
    theClass->StartUnitEffects(kSEEventMap, 0, inUnit, nullptr, true);
  }
}

void KDSEARotateUnits::Perform() {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  if (theForm == nullptr) return;
  // A local copy, so the loop does not depend on the form's own list staying unchanged.
  const std::vector<KDUnit*> theUnits = theForm->GetSelectedUnits();
  for (KDUnit* theUnit : theUnits) {
    if (theUnit->mUnitClass == nullptr || KDUnitClassIsBuildingInState1(theUnit->mUnitClass)) continue;
    TurnUnit(theUnit, mFacing, false);
  }
}

// The Units tab's facing steps.
#include "kadrel/editor/KDUIFSEBRotation.h"

#include <array>
#include <vector>

#include "engine/is/ISKeyboard.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEARotateUnits.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr float kSEPi = 3.14159265358979f;
// Each step turns a quarter pi down from the one before. Step 5 would come to -pi and is stored as
// pi, so the table stays within (-pi, pi], and step 7 (pi/2) leads back to step 0 (pi/4).
constexpr std::array<float, 8> kSEFacings{kSEPi / 4, 0.0f, -kSEPi / 4, -kSEPi / 2, -3 * kSEPi / 4, kSEPi,
                                          3 * kSEPi / 4, kSEPi / 2};
constexpr float kSEGhostTiltDistance = 0.65f;
/// "Facing %d".
constexpr uint32_t kSEFacingString = 39390;
/// How the button and the keys turn.
constexpr uint32_t kSEURotationHelp = 8516;
}  // namespace

KDUIFSEBRotation::KDUIFSEBRotation(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                                   KDUIFScenarioEditor* inEditor)
    : UIButton(inForm, inRecord, inRectangle), mEditor(inEditor) {
  SetText(Caption(mFacingStep));
}

bool KDUIFSEBRotation::SetHelpString(std::string& outText) const { return KDSEHelpText(kSEURotationHelp, outText); }

// Puts the number in place of the first "%d" only; a text without one gets the number appended, so
// the step still shows. Step 0 gives "Facing 1".
std::string KDUIFSEBRotation::Caption(int32_t inStep) {
  std::string theText = KDGetString(kSEFacingString).ToUTF8();
  const std::string theNumber = std::to_string(inStep + 1);
  const size_t theAt = theText.find("%d");
  if (theAt == std::string::npos) return theText + " " + theNumber;
  return theText.replace(theAt, 2, theNumber);
}

bool KDUIFSEBRotation::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  const bool theTaken = UIButton::MouseDown(inPoint, inButton);
  // Only arms the step; MouseUp takes it or drops it. Other buttons leave mStepDelta alone.
  if (theTaken && (inButton == 0 || inButton == 1)) Press(inButton == 0 ? 1 : -1);
  return theTaken;
}

bool KDUIFSEBRotation::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  const bool theTaken = UIButton::MouseUp(inPoint, inButton, inInside);
  // A press let go outside the button takes no step.
  if (theTaken && mStepDelta != 0) {
    // The direction was fixed by the press, so inButton is not looked at again; a zero mStepDelta
    // means that no press is pending.
    if (inInside) {
      Release(mEditor);
    } else {
      mStepDelta = 0;
    }
  }
  return theTaken;
}

// The mask brings any integer into 0..7, so 8 reads step 0 and -1 reads step 7.
float KDUIFSEBRotation::GetFacing(int32_t inStep) { return kSEFacings[static_cast<size_t>(inStep & 7)]; }

void KDUIFSEBRotation::Release(KDUIFScenarioEditor* inForm) {
  // The step moves before the caption and the turn, since both read mFacingStep. Jumping to the
  // far end is a true wrap only because the delta is at most one: 7 + 1 gives 0, 0 - 1 gives 7.
  mFacingStep += mStepDelta;
  if (mFacingStep > 7) mFacingStep = 0;
  if (mFacingStep < 0) mFacingStep = 7;
  mStepDelta = 0;
  SetText(Caption(mFacingStep));
  if (KDGetGhostCount() > 0) {
    RotateGhosts();
  } else {
    RotateSelection(inForm);
  }
}

void KDUIFSEBRotation::UpdateKeyboard(KDUIFScenarioEditor* inForm) {
  if (gISKeyboard == nullptr) return;
  // Comma steps back and period forward, each on its release.
  for (const ISKeyboardEvent& theEvent : gISKeyboard->GetEvents()) {
    if (theEvent.mKey != kSEKeyComma && theEvent.mKey != kSEKeyPeriod) continue;
    // One key at a time: while mKeyDown is set, repeats and the other key are ignored, and only
    // that same key's release takes the step.
    if (theEvent.mKind == ISKeyboardEvent::kPressed && mKeyDown == 0) {
      Press(theEvent.mKey == kSEKeyComma ? -1 : 1);
      mKeyDown = static_cast<uint8_t>(theEvent.mKey);
    } else if (theEvent.mKind == ISKeyboardEvent::kReleased && mKeyDown == theEvent.mKey) {
      mKeyDown = 0;
      Release(inForm);
    }
  }
}

void KDUIFSEBRotation::RotateGhosts() const {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  const auto* theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  for (const auto& theGhost : KDGetGhostsLocked()) {
    // Fetched afresh for each ghost, so that a snap for one class cannot carry over to the next.
    float theFacing = GetFacing();
    KDUnitClass* theClass = theGhost->mUnitClass;
    if (theClass != nullptr) theClass->SnapPlacementYaw(theFacing);
    const GE3DPoint thePosition{theGhost->mTransformation(3, 0), theGhost->mTransformation(3, 1),
                                theGhost->mTransformation(3, 2)};
    float thePitch = 0.0f;
    float theRoll = 0.0f;
    if (theMap != nullptr && theClass != nullptr && !theClass->IsFlying(nullptr)) {
      // The slopes are measured with a level matrix that already has the new yaw, because pitch
      // and roll depend on which way the ghost faces. Flying classes, and a world whose map is not
      // a KDMap, skip this and stay level.
      const UMMatrix theFlat = KDPhysicsModel::MakeTransformation(theFacing, 0.0f, 0.0f, thePosition);
      if (theClass->PitchFollowsTerrain()) thePitch = theMap->GetTerrainPitch(theFlat, kSEGhostTiltDistance);
      if (theClass->RollFollowsTerrain()) theRoll = theMap->GetTerrainRoll(theFlat, kSEGhostTiltDistance);
    }
    theGhost->mTransformation = KDPhysicsModel::MakeTransformation(theFacing, thePitch, theRoll, thePosition);
    theGhost->mYaw = theFacing;
  }
}

void KDUIFSEBRotation::RotateSelection(KDUIFScenarioEditor* inForm) const {
  if (inForm == nullptr) return;
  const std::vector<KDUnit*> theUnits = inForm->GetSelectedUnits();
  for (KDUnit* theUnit : theUnits) {
    // Units with no class have nothing to snap by, and buildings that pass the state 1 test keep
    // their facing.
    if (theUnit->mUnitClass == nullptr || KDUnitClassIsBuildingInState1(theUnit->mUnitClass)) continue;
    float theFacing = GetFacing();
    theUnit->mUnitClass->SnapPlacementYaw(theFacing);
    KDSEARotateUnits::TurnUnit(theUnit, theFacing, true);
  }
}

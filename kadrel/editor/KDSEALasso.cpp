// The editor's rectangle selection.
#include "kadrel/editor/KDSEALasso.h"

#include "kadrel/editor/KDSEADeleteUnit.h"
#include "kadrel/editor/KDSEAMouseClick.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Turns a screen rectangle into a change of the editor selection in two stages. The build methods
// only store a message id, the rectangle and a class filter, and queue the action. Perform later
// reads them, gets the unit ids from the picker and passes them to SelectUnits, which adds or
// removes each through the form. There is one slot for the request, so a second build before
// Perform replaces the first.
constexpr uint8_t kSELassoRemoveAll = 1;
}  // namespace

void KDSEALasso::BuildSelection(uint8_t inMessageID, const GERectangle& inRectangle, int32_t inClassFilter) {
  mMessageID = inMessageID;
  mRectangle = inRectangle;
  mClassFilter = inClassFilter;
  KDQueueInterfaceAction(this);
}

void KDSEALasso::BuildSelectionMessage(const GERectangle& inRectangle, uint32_t inModifiers, uint32_t inCount,
                                       int32_t inClassFilter) {
  uint8_t theID = (inModifiers & kkdModifierQueue) != 0 ? kSEMAddUnits : kSEMSelectUnits;
  // The force modifier wins over the queue modifier, but only within the list limit: with both
  // held, a count of 5 toggles, while a count above the limit adds.
  if (inCount <= kkdLassoListLimit && (inModifiers & kkdModifierForce) != 0) theID = kSEMAddAndRemoveUnits;
  BuildSelection(theID, inRectangle, inClassFilter);
}

void KDSEALasso::Prepare(const GERectangle& inRectangle) { BuildSelection(kSELassoRemoveAll, inRectangle, 0); }

void KDSEALasso::SelectUnits(const std::vector<uint32_t>& inIDs, bool inRemove, bool inNoAdd, bool inCameras) {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  if (theForm == nullptr) return;
  for (uint32_t theID : inIDs) {
    // Ids are resolved only at this point, so a unit that is no longer found is skipped.
    auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
    if (theUnit == nullptr) continue;
    const bool theCamera =
        !inCameras && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kSECameraClass;
    // The camera test blocks joining alone; a camera already selected can still leave through the
    // branch below.
    if (theUnit->mEditorSelected == 0 && !inNoAdd && !theCamera) {
      theForm->AddToSelection(theUnit);
    } else if (inRemove && theUnit->mEditorSelected != 0) {
      theForm->RemoveFromSelection(theUnit);
    }
  }
}

void KDSEALasso::SelectInRectangle(const GERectangle& inRectangle, int32_t inClassFilter, bool inRemove,
                                   bool inNoAdd) {
  std::vector<uint32_t> theIDs;
  if (gUnitPicker != nullptr) gUnitPicker->PickUnitsInRectangle(inRectangle, inClassFilter, theIDs, false);
  SelectUnits(theIDs, inRemove, inNoAdd);
}

void KDSEALasso::Perform() {
  if (mMessageID == 0) return;
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  switch (mMessageID) {
    case kSEMSelectUnits:
      if (theForm != nullptr) theForm->ClearSelection();
      SelectInRectangle(mRectangle, mClassFilter, false, false);
      break;
    case kSEMAddUnits: SelectInRectangle(mRectangle, mClassFilter, false, false); break;
    case kSEMAddAndRemoveUnits: SelectInRectangle(mRectangle, mClassFilter, true, false); break;
    case kSELassoRemoveAll: SelectInRectangle(mRectangle, 0, true, true); break;
    default: break;
  }
  if (theForm != nullptr) {
    if (KDSEUnit* theTab = theForm->GetUnitsTab()) theTab->ShowSelection();
  }
  // With the id back at 0, a further Perform without a new build returns at its first line.
  mMessageID = 0;
}

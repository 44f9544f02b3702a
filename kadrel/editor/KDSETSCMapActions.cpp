// The camera tab's click and rectangle selections.
#include "kadrel/editor/KDSETSCMapActions.h"

#include <vector>

#include "kadrel/editor/KDSETSCamera.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/units/KDUnit.h"

void KDSETSCMouseClick::Perform() {
  KDSEAMouseClick::Perform();
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  if (theForm == nullptr) return;
  mEditor->ClearGlobalSelection();
  // Only the first selected unit counts for a click.
  if (KDUnit* theFirst = theForm->GetFirstSelectedUnit()) mEditor->SelectCameraUnit(theFirst->mUnitID);
}

void KDSETSCLasso::SelectInRectangle(const GERectangle& inRectangle, int32_t inClassFilter, bool inRemove,
                                     bool inNoAdd) {
  std::vector<uint32_t> theIDs;
  if (gUnitPicker != nullptr) gUnitPicker->PickUnitsInRectangle(inRectangle, inClassFilter, theIDs, false);
  SelectUnits(theIDs, inRemove, inNoAdd, true);
}

void KDSETSCLasso::Perform() {
  KDSEALasso::Perform();
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  if (theForm == nullptr) return;
  mEditor->ClearGlobalSelection();
  // The first camera among the selected units becomes the selection alone.
  const std::vector<KDUnit*> theSelected = theForm->GetSelectedUnits();
  for (KDUnit* theUnit : theSelected) {
    if (mEditor->SelectCameraUnit(theUnit->mUnitID)) break;
  }
}

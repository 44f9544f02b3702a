// The least component editors: list operations forwarded to the scenario
// manager, and the entry's name through the screen's name box.
#include "kadrel/editor/KDSETSComponentEditors.h"

#include "engine/ui/UIControl.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"

// Carries out the trigger screen's list operations for effects, objects, areas and camera paths
// with one shared body. mComponent picks the manager routine, and ScenarioIndex turns the chosen
// row into a scenario index by adding the component's entry in kSETSOffsets to mCurrentIndex.
// Names travel both ways through SelectedName: FillControls copies the entry's name to the name
// box, and ReadControls writes the box's text back into the entry. When there is no manager, the
// list operations and the name transfers do nothing. mComponent must be a valid index into
// kSETSOffsets, as it is used there without a test.
int32_t KDSETSNamedEntryEditor::ScenarioIndex() const {
  return mCurrentIndex + kSETSOffsets[static_cast<size_t>(mComponent)];
}

void KDSETSNamedEntryEditor::SortAlphabetically() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  switch (mComponent) {
    case kSETSEffects: theManager->SortEffects(); break;
    case kSETSObjects: theManager->SortObjects(); break;
    case kSETSAreas: theManager->SortAreas(); break;
    // The default branch serves kSETSCameras here and in the other switches on mComponent, so a
    // new component tab needs its own case or it would act on the camera paths.
    default: theManager->SortCameraPaths(); break;
  }
}

void KDSETSNamedEntryEditor::MoveDown() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  // The index goes to the manager without a range test, so a move of the last row is passed on
  // like any other.
  const int32_t theIndex = ScenarioIndex();
  switch (mComponent) {
    case kSETSEffects: theManager->MoveEffectDown(theIndex); break;
    case kSETSObjects: theManager->MoveObjectDown(theIndex); break;
    case kSETSAreas: theManager->MoveAreaDown(theIndex); break;
    default: theManager->MoveCameraPathDown(theIndex); break;
  }
}

void KDSETSNamedEntryEditor::MoveUp() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  const int32_t theIndex = ScenarioIndex();
  switch (mComponent) {
    case kSETSEffects: theManager->MoveEffectUp(theIndex); break;
    case kSETSObjects: theManager->MoveObjectUp(theIndex); break;
    case kSETSAreas: theManager->MoveAreaUp(theIndex); break;
    default: theManager->MoveCameraPathUp(theIndex); break;
  }
}

void KDSETSNamedEntryEditor::DeleteEntry() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  const int32_t theIndex = ScenarioIndex();
  switch (mComponent) {
    case kSETSEffects: theManager->DeleteEffect(theIndex); break;
    case kSETSObjects: theManager->DeleteObject(theIndex); break;
    case kSETSAreas: theManager->DeleteArea(theIndex); break;
    default: theManager->DeleteCameraPath(theIndex); break;
  }
}

void KDSETSNamedEntryEditor::DuplicateEntry() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  const int32_t theIndex = ScenarioIndex();
  switch (mComponent) {
    case kSETSEffects: theManager->DuplicateEffect(theIndex); break;
    case kSETSObjects: theManager->DuplicateObject(theIndex); break;
    case kSETSAreas: theManager->DuplicateArea(theIndex); break;
    // The break makes a duplicate request on the camera tab end without touching the scenario.
    default: break;  // camera paths have no copy
  }
}

void KDSETSNamedEntryEditor::NewEntry() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  // One past the selected entry, so the new one is asked for directly behind it: with
  // mCurrentIndex 4 and an offset of 1, ScenarioIndex gives 5 and the manager receives 6.
  const int32_t theIndex = ScenarioIndex() + 1;
  switch (mComponent) {
    case kSETSEffects: theManager->NewEffect(theIndex); break;
    case kSETSObjects: theManager->NewObject(theIndex); break;
    case kSETSAreas: theManager->NewArea(theIndex); break;
    default: theManager->NewCameraPath(theIndex); break;
  }
}

// Row 0 of these names must be the entry at the component's offset in kSETSOffsets, because
// ScenarioIndex later maps a chosen row back that way. Without a manager outNames is left as it
// came.
void KDSETSNamedEntryEditor::GetEntryNames(std::vector<UWideString>& outNames) {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  switch (mComponent) {
    case kSETSEffects: theManager->ListUserEffectNames(outNames); break;
    case kSETSObjects: theManager->ListUserObjectNames(outNames); break;
    case kSETSAreas: theManager->ListUserAreaNames(outNames); break;
    default: theManager->ListCameraPathNames(outNames); break;
  }
}

void KDSETSNamedEntryEditor::Activate() {
  // The description is hidden because FillControls and ReadControls here exchange nothing but the
  // name.
  mScreen->HideDescription();
  mScreen->ShowSortButton();
  if (mComponent == kSETSCameras) {
    mScreen->HideShowIDsCheckBox();
  } else {
    mScreen->ShowShowIDsCheckBox();
  }
}

// Returns a pointer to the name inside the manager's own entry, so an assignment through it
// renames the entry itself. Use it at once and don't keep it across a delete, sort or other list
// change.
UWideString* KDSETSNamedEntryEditor::SelectedName(KDScenarioManager& ioManager) const {
  const int32_t theIndex = ScenarioIndex();
  switch (mComponent) {
    // If GetFirstCameraEffect returns 12, index 11 is the last whose name can be shown or changed
    // here; 12 and above give null, which both callers take as no entry.
    case kSETSEffects: {
      // The camera paths' own effects at the tail are not this tab's.
      if (theIndex >= ioManager.GetFirstCameraEffect()) return nullptr;
      KDSMEffect* theEffect = ioManager.GetEffect(theIndex);
      return theEffect != nullptr ? &theEffect->mName : nullptr;
    }
    case kSETSObjects: {
      KDSMObject* theObject = ioManager.GetObject(theIndex);
      return theObject != nullptr ? &theObject->mName : nullptr;
    }
    case kSETSAreas: {
      KDSMArea* theArea = ioManager.GetArea(theIndex);
      return theArea != nullptr ? &theArea->mName : nullptr;
    }
    default: {
      KDSMCameraPath* thePath = ioManager.GetCameraPath(theIndex);
      return thePath != nullptr ? &thePath->mName : nullptr;
    }
  }
}

void KDSETSNamedEntryEditor::FillControls() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  // When no entry is found, the name box keeps the text it had.
  if (const UWideString* theName = SelectedName(*theManager)) mScreen->GetNameBox()->SetText(theName->ToUTF8());
}

void KDSETSNamedEntryEditor::ReadControls() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  // Stores whatever the box holds, an empty text included. It must run while mCurrentIndex still
  // names the entry the box was filled from; after a change of selection the old text would land
  // on the new entry.
  if (UWideString* theName = SelectedName(*theManager)) *theName = UWideString(mScreen->GetNameBox()->GetText(0));
}


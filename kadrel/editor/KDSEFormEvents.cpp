// The editor form's own events.
#include "kadrel/editor/KDSEFormEvents.h"

#include "engine/es/ESDebugOut.h"
#include "engine/ui/UIControl.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/ui/KDUserInterface.h"

// Handles the editor form's events by looking up the current form each time and doing little or
// nothing when it is absent. A player hot key selects a line in the combo box and fires its change
// trigger, while the hide-UI box passes its state on through a separate viewport event.
int32_t KDUIENewPlayer::ProcessEvent(UIForm*, uintptr_t) {
  // The Units and Players tabs follow the current player.
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  if (KDSEUnit* theUnits = theForm != nullptr ? theForm->GetUnitsTab() : nullptr) theUnits->RefreshAll();
  if (KDSEPlayerScreen* thePlayers = theForm != nullptr ? theForm->GetPlayersTab() : nullptr) {
    thePlayers->FillCivilizationCombo();
    thePlayers->FillTechLists();
  }
  return kuieDone;
}

int32_t KDUISEEChangePlayerHotKey::ProcessEvent(UIForm*, uintptr_t) {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  UIComboBox* theBox = theForm != nullptr ? theForm->GetPlayerComboBox() : nullptr;
  // The value counts from 1, so 0 is refused before the subtraction below could wrap, and a value
  // past the last line is ignored.
  if (theBox == nullptr || !theBox->IsShown() || mValue == 0 || mValue > theBox->GetLineCount()) return kuieDone;
  theBox->SetCurrentSelection(static_cast<int32_t>(mValue) - 1);
  theBox->FireTrigger(kuitrChanged, mValue - 1);
  return kuieDone;
}

int32_t KDUISEEFireButtonUpTrigger::ProcessEvent(UIForm* inForm, uintptr_t) {
  // Without a form from the caller, the control is looked up on the editor form.
  UIForm* theForm = inForm != nullptr ? inForm : KDGetScenarioEditorForm();
  UIControl* theControl = theForm != nullptr ? theForm->GetControlByID(mControl) : nullptr;
  if (theControl == nullptr) return kuieFailed;
  return theControl->FireTrigger(kuitrReleased, 0);
}

int32_t KDUISEEToggleTerrainDebug::ProcessEvent(UIForm*, uintptr_t) {
  // The terrain layer's overlay modes are stepped from the game screen's
  // debug keys; the editor's keys reach them once the layer is shared.
  ESDebugOut("KDUISEEToggleTerrainDebug: %s\n", mBackwards ? "backwards" : "forwards");
  return kuieDone;
}

int32_t KDSEEHideUI::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  const bool theChecked = inArgument != 0;
  // The choice is fixed when the event is made, so a later SetRectangles does not alter a change
  // already posted.
  auto* theChange = new KDSEEChangeViewport(theChecked ? mSecond : mFirst, theChecked);
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostEvent(theChange, 0);
  } else {
    // With no interface thread to post to, the change runs within this call.
    theChange->ProcessEvent(inForm, 0);
  }
  // Gives back the creator's reference on both paths; the event must not be used here after this.
  theChange->Dereference();
  return kuieDone;
}

int32_t KDSEEChangeViewport::ProcessEvent(UIForm*, uintptr_t) {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  if (theForm == nullptr) return kuieFailed;
  // The box is checked while the tab's panel shows: cleared means hidden.
  theForm->ChangeViewport(mRectangle, !mChecked);
  // Comes after the viewport change so that the redraw uses the new rectangle.
  KDUIFScenarioEditor::GetServices().RedrawAll();
  return kuieDone;
}

int32_t KDUISEToggleLetterBoxMode::ProcessEvent(UIForm*, uintptr_t) {
  // A missing form is no failure here, unlike in the viewport change: the event still reports
  // done.
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->ToggleLetterBoxMode();
  return kuieDone;
}

// The scenario editor's installation into the interface layer.
#include "kadrel/editor/KDSEInstall.h"

#include <string>

#include "engine/tm/TMTime.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"

namespace {
// Fills the interface layer's hook tables with functions that reach the scenario editor, so that
// layer calls the editor through pointers alone. The installer at the end only stores those
// pointers and makes no form. The hooks that act on an open editor ask KDGetScenarioEditorForm
// afresh at every call, and without a form they do nothing or answer false or null.
UIForm* MakeEditorForm(UIManager* inManager) { return new KDUIFScenarioEditor(inManager); }

bool EditorNeedsWorldWrite() {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  return theForm != nullptr && gUIManager != nullptr && gUIManager->IsFormOnStack(theForm);
}

// The extension is appended as it comes, so it must bring its own dot: "map" and ".sav" give
// "map.sav". Backslashes in the folder become slashes, so "a\b" turns into "a/b".
ESResult SaveScenario(const std::string& inName, const std::string& inExtension, const std::string& inFolder) {
  std::string theFolder = inFolder;
  for (char& theCharacter : theFolder) {
    if (theCharacter == '\\') theCharacter = '/';
  }
  return KDSaveGameFile(UWideString(inName + inExtension), TMGetTime(), true, UWideString(theFolder), true);
}

void SaveScreenClosed(bool inSaved) {
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->SaveScreenClosed(inSaved);
}

void LoadedActionDropped(KDAction* inAction) {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  // Other actions, and a null one, fail the cast and are passed over.
  if (theForm != nullptr && dynamic_cast<KDSEAQuickSaveLoad*>(inAction) != nullptr) theForm->QuickLoadDropped();
}

KDUnit* EditorFirstSelectedUnit() {
  const KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  return theForm != nullptr ? theForm->GetFirstSelectedUnit() : nullptr;
}

/// 1057: the tab switch (under the world write lock the handler holds);
/// 1036: a quick load about to be queued is marked as a load.
void HandleEditorMessage(uint32_t inID, uintptr_t inA, uintptr_t inB) {
  if (inID == kkduiEditorEnableGroup) {
    if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) {
      theForm->SwitchTab(static_cast<uint32_t>(inA), static_cast<uint32_t>(inB));
    }
  } else if (inID == kkduiQueueLoadedAction) {
    // The message carries the pointer as an integer, so the sender must have converted a KDAction
    // pointer. Null or another action type leaves the cast null, and nothing is marked.
    if (auto* theAction = dynamic_cast<KDAQuickSaveLoad*>(reinterpret_cast<KDAction*>(inA))) theAction->mLoad = 1;
  }
}
}  // namespace

void KDInstallScenarioEditor() {
  KDScenarioEditorHooks& theHooks = KDGetScenarioEditorHooks();
  theHooks.mMakeForm = &MakeEditorForm;
  theHooks.mNeedsWorldWrite = &EditorNeedsWorldWrite;
  theHooks.mSaveScenario = &SaveScenario;
  theHooks.mSaveScreenClosed = &SaveScreenClosed;
  theHooks.mLoadedActionDropped = &LoadedActionDropped;
  theHooks.mFirstSelectedUnit = &EditorFirstSelectedUnit;
  KDGetScreenHooks().mEditor = &HandleEditorMessage;
}

// The editor's quick save and quick load.
#include "kadrel/editor/KDSEQuickSaveLoad.h"

#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSENewMapSteps.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEScenarioFileEvents.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// "The quick save could not be read ...; the scenario is as it was."
constexpr uint32_t kQLKeptAsItWas = 39470;
}  // namespace

KDSEAQuickSaveLoad::KDSEAQuickSaveLoad() : KDAQuickSaveLoad(UWideString(kSEScenarioExtension)) {}

void KDSEAQuickSaveLoad::Perform() {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  const bool theLoad = mLoad != 0;
  if (theLoad && theForm != nullptr) theForm->BeforeQuickLoadCurrentTab();
  KDAQuickSaveLoad::Perform();
  // The interface thread stopped drawing before it queued the load, so that
  // no frame reads a world half replaced; the world as loaded (or as it was,
  // when the file could not be read) is drawn again.
  if (theLoad) KDSEGetMapGraphics().StartDrawing();
  if (theForm == nullptr) return;
  if (KDSEPlayerScreen* thePlayers = theForm->GetPlayersTab()) {
    // The scenario's own players: the world holds a player for every row
    // the tab offers, and most of them are not in the scenario. Player 0
    // (nature) has no row.
    const auto theCount = static_cast<int32_t>(gWorld.mScenarioPlayerCount);
    thePlayers->SetPlayerCount(theCount > 0 ? theCount - 1 : 0);
  }
  if (theLoad) theForm->AfterQuickLoadCurrentTab();
  theForm->RefreshCurrentTab();
}

void KDSEAQuickSaveLoad::AfterSuccessfulLoad() {
  // The minimap takes its area from the form's minimap control once the
  // editor's minimap exists; the form redraws everything.
  if (KDGetScenarioEditorForm() != nullptr) KDUIFScenarioEditor::GetServices().RedrawAll();
}

UWideString KDSEAQuickSaveLoad::AfterFailedRead(const UWideString& inError) {
  // The file is read into the game state and moved into the world only once
  // it has been read whole, so a read that fails after the checks leaves the
  // designer's scenario as it was: it is kept (a blank map would throw the
  // unsaved work away), and the designer is told so.
  return UWideString::Substitute(KDGetString(kQLKeptAsItWas), {inError});
}

KDSEAQuickSaveScenario::KDSEAQuickSaveScenario(KDSEAQuickSaveLoad* inShared) : KDAction(false), mShared(inShared) {
  if (mShared != nullptr) mShared->Reference();
}
KDSEAQuickSaveScenario::~KDSEAQuickSaveScenario() {
  if (mShared != nullptr) mShared->Dereference();
}

void KDSEAQuickSaveScenario::Perform() {
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->CommitCurrentTab();
  if (mShared == nullptr) return;
  mShared->mLoad = 0;
  mShared->mWrite = 1;
  mShared->Reference();
  KDSEQueueOwnAction(mShared);
}

KDSEEQuickSave::KDSEEQuickSave(KDSEAQuickSaveLoad* inShared) : mShared(inShared) {
  if (mShared != nullptr) mShared->Reference();
}
KDSEEQuickSave::~KDSEEQuickSave() {
  if (mShared != nullptr) mShared->Dereference();
}
int32_t KDSEEQuickSave::ProcessEvent(UIForm*, uintptr_t) {
  KDSEQueueOwnAction(new KDSEAQuickSaveScenario(mShared));
  return kuieDone;
}

KDSEEQuickLoad::KDSEEQuickLoad(KDSEAQuickSaveLoad* inShared) : mShared(inShared) {
  if (mShared != nullptr) mShared->Reference();
}
KDSEEQuickLoad::~KDSEEQuickLoad() {
  if (mShared != nullptr) mShared->Dereference();
}
int32_t KDSEEQuickLoad::ProcessEvent(UIForm*, uintptr_t) {
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm(); theForm != nullptr && mShared != nullptr) {
    theForm->PostQuickLoad(mShared);
  }
  return kuieDone;
}

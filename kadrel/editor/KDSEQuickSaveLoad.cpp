// The editor's quick save and quick load.
#include "kadrel/editor/KDSEQuickSaveLoad.h"

#include <algorithm>

#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEACreateBlankMap.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEScenarioFileEvents.h"
#include "kadrel/editor/KDUIFSEMap.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// "The quick save could not be read ... a blank map ... in its place."
constexpr uint32_t kQLBlankMapInstead = 39470;
}  // namespace

KDSEAQuickSaveLoad::KDSEAQuickSaveLoad() : KDAQuickSaveLoad(UWideString(kSEScenarioExtension)) {}

void KDSEAQuickSaveLoad::Perform() {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  const bool theLoad = mLoad != 0;
  if (theLoad && theForm != nullptr) theForm->BeforeQuickLoadCurrentTab();
  if (theLoad) {
    // The sides the map had (the smallest blank map when there was none).
    mMapWidth = gWorld.mMap != nullptr ? std::max(gWorld.mMap->GetWidth(), 1) : kSEMapMinSide;
    mMapHeight = gWorld.mMap != nullptr ? std::max(gWorld.mMap->GetHeight(), 1) : kSEMapMinSide;
  }
  KDAQuickSaveLoad::Perform();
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
  // The Map tab's own blank map, flat (no elevation image) on the default
  // terrain, with a new scenario: nothing half read is kept.
  auto* theBlank = new KDSEACreateBlankMap(nullptr, mMapWidth, mMapHeight, KDSEDefaultTerrainID(), false);
  theBlank->Perform();
  const std::string theReport = theBlank->GetReport();
  theBlank->Dereference();
  // Drawing that would not stop left the map as it was: that text is told.
  if (!theReport.empty()) return inError + UWideString("\n") + UWideString(theReport);
  return UWideString::Substitute(KDGetString(kQLBlankMapInstead), {inError});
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

// Fuzzes the Triggers tab over a scenario section read from the input: the
// first two bytes give the section's length, the rest is a sequence of
// (operation, value) byte pairs acting on the screen and its trigger and
// condition editors as the designer's clicks do: component tabs, list
// lines, new, copy, delete, moves, sorts, choosers set to any line (out of
// range included), operators, wrapper inserts, deletes and moves, condition
// types, commits and jumps. No step may crash; a trigger always keeps a
// condition and an effect wrapper with the last one's operator none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSCondition.h"
#include "kadrel/editor/KDSETSTrigger.h"
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/editor/KDUILBCondition.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {

bool IsScenarioFile() { return true; }

void Choose(UIListBoxBase* inList, int32_t inLine) {
  inList->SetCurrentSelection(inLine);
  inList->FireTrigger(kuitrChanged, static_cast<uintptr_t>(static_cast<uint32_t>(inLine)));
}

void Fire(KDUIFScenarioEditor& ioForm, uint32_t inID, uint32_t inTrigger) {
  if (UIControl* theControl = ioForm.GetControlByID(inID)) theControl->FireTrigger(inTrigger, 0);
}

void RunStep(KDUIFScenarioEditor& ioForm, KDSETriggerScreen& ioScreen, uint8_t inCode, int32_t inValue) {
  auto* theTrigger = dynamic_cast<KDSETSTrigger*>(ioScreen.GetEditor(kSETSTriggers));
  auto* theCondition = dynamic_cast<KDSETSCondition*>(ioScreen.GetEditor(kSETSConditions));
  switch (inCode % 24) {
    case 0: ioScreen.ShowTab(kSETSFirstTabRadio + static_cast<uint32_t>(inValue & 7), (inValue & 8) != 0); break;
    case 1: Choose(ioScreen.GetComponentList(), inValue); break;
    case 2: ioScreen.NewEntry(); break;
    case 3: ioScreen.DuplicateEntry(); break;
    case 4: ioScreen.DeleteEntry(); break;
    case 5: ioScreen.MoveEntryUp(); break;
    case 6: ioScreen.MoveEntryDown(); break;
    case 7: ioScreen.SortEntries(); break;
    case 8: ioScreen.ToggleShowIDs(); break;
    case 9: ioScreen.JumpToComponent(inValue & 7, inValue >> 3); break;
    case 10: Choose(theTrigger->GetConditionChooser(), inValue); break;
    case 11: Choose(theTrigger->GetEffectChooser(), inValue); break;
    case 12: Choose(theTrigger->GetConditionOperatorBox(), inValue & 1); break;
    case 13: Choose(theTrigger->GetEffectOperatorBox(), inValue & 1); break;
    case 14: Choose(theTrigger->GetConditionList(), inValue); break;
    case 15: Choose(theTrigger->GetEffectList(), inValue); break;
    case 16: Fire(ioForm, kSETTInsertCondition + static_cast<uint32_t>(inValue & 1), kuitrReleased); break;
    case 17: Fire(ioForm, kSETTDeleteCondition + static_cast<uint32_t>(inValue & 1), kuitrReleased); break;
    case 18: Fire(ioForm, kSETTEffectUp + static_cast<uint32_t>(inValue & 3), kuitrPressed); break;
    case 19: Choose(theCondition->GetTypeCombo(), inValue); break;
    case 20:
      theTrigger->GetEffectDelayBox()->SetText(std::to_string(inValue) + "e" + std::to_string(inValue & 63));
      theTrigger->GetEffectDelayBox()->FireTrigger(kuitrChanged, 0);
      break;
    case 21: ioScreen.Commit(); break;
    case 22: KDSETSTrigger::JumpToCondition(ioScreen, inValue); break;
    default: KDSETSTrigger::JumpToEffect(ioScreen, inValue); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize < 2 || inSize > 1u << 16) return 0;
  static const bool sFolders = [] {
    gStartupDirectory = (std::filesystem::temp_directory_path() / "orvane_fuzz_trigger_screen").string() + "/";
    return true;
  }();
  (void)sFolders;
  const size_t theSection = std::min<size_t>(inData[0] | (inData[1] << 8), inSize - 2);
  gScenarioIsLoadingScenarioFile = &IsScenarioFile;
  FSMemoryFile theInput(inData + 2, static_cast<uint32_t>(theSection));
  auto theManager = std::make_unique<KDScenarioManager>();
  if (theManager->Restore(2, 25, theInput) != keseOK) return 0;
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theManager.release());
  {
    KDUIFScenarioEditor theForm(nullptr);
    auto* theScreen = dynamic_cast<KDSETriggerScreen*>(theForm.GetTabGroup(kSETabTriggers));
    if (theScreen == nullptr) std::abort();
    theScreen->Activate();
    size_t theSteps = 0;
    for (size_t k = 2 + theSection; k + 1 < inSize && theSteps < 512; k += 2, ++theSteps) {
      RunStep(theForm, *theScreen, inData[k], static_cast<int32_t>(static_cast<int8_t>(inData[k + 1])));
      for (const auto& theTrigger : gWorld.GetScenarioManager()->mTriggers) {
        if (theTrigger->mConditionWrappers.empty() || theTrigger->mEffectWrappers.empty() ||
            theTrigger->mConditionWrappers.back()->mOperator != kkdsmoNone ||
            theTrigger->mEffectWrappers.back()->mOperator != kkdsmoNone) {
          std::abort();
        }
      }
    }
    theScreen->Deactivate();
  }
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
  return 0;
}

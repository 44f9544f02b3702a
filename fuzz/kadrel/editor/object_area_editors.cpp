// Fuzzes the object and area editors of the Triggers tab over a scenario
// section read from the input: the first two bytes give the section's
// length, the rest is a sequence of (operation, value) byte pairs acting on
// the editors as the designer's clicks do: component tabs, list lines, new,
// copy, delete, the two modes, every combo set to any line (out of range
// included), three-state boxes, typed counts and ranges, Enter, area kinds,
// drags and tiles anywhere, combinations and the centre button, and the
// object editor's map control pressed, dragged, let go and double-clicked
// with either button anywhere on the window. Objects,
// areas and links from the file may name indices beyond every list and
// form cycles. No step may crash; a committed area never closes a cycle of
// combinations through itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ui/UIRadioButton.h"
#include "engine/ui/UITriStateCheckBox.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSArea.h"
#include "kadrel/editor/KDSETSObject.h"
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDSEUICTriggerSelectUnits.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {

bool IsScenarioFile() { return true; }

constexpr uint8_t kSteps = 32;  ///< the operations a byte pair chooses from

void Choose(UIListBoxBase* inList, int32_t inLine) {
  inList->SetCurrentSelection(inLine);
  inList->FireTrigger(kuitrChanged, static_cast<uintptr_t>(static_cast<uint32_t>(inLine)));
}

void SetState(UITriStateCheckBox* inBox, int32_t inValue) {
  inBox->SetCheckState(static_cast<uint32_t>(inValue & 3));
  inBox->FireTrigger(kuitrChanged, inBox->GetCheckState());
}

void RunStep(KDSETriggerScreen& ioScreen, uint8_t inCode, int32_t inValue) {
  KDSETSObject& o = *dynamic_cast<KDSETSObject*>(ioScreen.GetEditor(kSETSObjects));
  KDSETSArea& a = *dynamic_cast<KDSETSArea*>(ioScreen.GetEditor(kSETSAreas));
  const GE2DPoint thePoint{static_cast<float>(inValue) * 9.0f, 300.0f - static_cast<float>(inValue) * 5.0f};
  switch (inCode % kSteps) {
    case 0: ioScreen.ShowTab(kSETSFirstTabRadio + static_cast<uint32_t>((inValue & 1) != 0 ? kSETSAreas : kSETSObjects), true); break;
    case 1: Choose(ioScreen.GetComponentList(), inValue); break;
    case 2: ioScreen.NewEntry(); break;
    case 3: ioScreen.DuplicateEntry(); break;
    case 4: ioScreen.DeleteEntry(); break;
    case 5: ioScreen.MoveEntryUp(); break;
    case 6: ioScreen.SortEntries(); break;
    case 7: ((inValue & 1) != 0 ? o.mUnitListRadio : o.mFilterRadio)->Check(); break;
    case 8: Choose(o.mCategoryComboBox, inValue * 2); break;
    case 9: Choose(o.mUnitTypeComboBox, inValue); break;
    case 10: Choose(o.mSourceObjectComboBox, inValue); break;
    case 11: Choose(o.mRelatedObjectComboBox, inValue); break;
    case 12: Choose(o.mAreaComboBox, inValue); break;
    case 13: {
      UITriStateCheckBox* const theBoxes[] = {o.mAreaCheckBox,       o.mRelatedObjectCheckBox, o.mAttributeCheckBox,
                                              o.mVisibilityCheckBox, o.mActionCheckBox,        o.mRelationPlayerCheckBox};
      SetState(theBoxes[static_cast<uint32_t>(inValue) % 6], inValue >> 3);
      break;
    }
    case 14:
      o.mAttributeMinimumEditBox->SetText(std::to_string(inValue * 1000003));
      o.mAttributeMaximumEditBox->SetText(inValue < 0 ? "9999999999999" : std::to_string(-inValue));
      break;
    case 15:
      o.mMinimumCountEditBox->SetText(std::to_string(inValue));
      o.mMinimumCountEditBox->KeyPressed(28, 0);
      break;
    case 16: Choose(o.mUnitList, inValue); break;
    case 17: Choose(o.mPlayerComboBox, inValue); break;
    case 18: Choose(a.mKindComboBox, inValue & 3); break;
    case 19: Choose(a.mCombineOperationComboBox, inValue); break;
    case 20: Choose(a.mCombineAreaComboBox, inValue); break;
    case 21: a.BeginDrag(inValue, -inValue * 3); break;
    case 22: a.ExtendDrag(inValue * 7, inValue); break;
    case 23: a.EndDrag(); break;
    case 24: a.SetReferenceTileAt(inValue * 100000, inValue); break;
    case 25: a.CenterCameraOnArea(); break;
    case 26: ioScreen.Commit(); break;
    case 28: KDBeginUnitDragAtPoint(*o.mMapControl, thePoint); break;
    case 29: o.mMapControl->MouseRButtonDown(thePoint); break;
    case 30: o.mMapControl->FollowMouse(thePoint, (inValue & 1) != 0, (inValue & 2) != 0); break;
    case 31: o.mMapControl->MouseLButtonDoublePressed(); break;
    default: ioScreen.JumpToComponent(kSETSObjects + (inValue & 1), inValue >> 1); break;
  }
}

/// Whether the active combinations starting at area inStart lead back to it.
bool ClosesCycle(const KDScenarioManager& inManager, int32_t inStart) {
  std::vector<int32_t> theSeen{inStart};
  const KDSMArea* theArea = inManager.GetArea(inStart);
  while (theArea != nullptr && theArea->mLinkedArea > 1) {
    const int32_t theNext = theArea->mLinkedArea;
    if (theNext == inStart) return true;
    for (int32_t theOld : theSeen) {
      if (theOld == theNext) return false;  // a loop of other areas, from the file
    }
    theSeen.push_back(theNext);
    theArea = inManager.GetArea(theNext);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize < 2 || inSize > 1u << 16) return 0;
  static const bool sFolders = [] {
    gStartupDirectory = (std::filesystem::temp_directory_path() / "orvane_fuzz_object_area").string() + "/";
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
    theScreen->ShowTab(kSETSFirstTabRadio + kSETSObjects, false);
    size_t theSteps = 0;
    for (size_t k = 2 + theSection; k + 1 < inSize && theSteps < 512; k += 2, ++theSteps) {
      const int32_t theEdited = theScreen->GetCurrentComponent() == kSETSAreas && theScreen->GetSelectedLine() >= 0
                                    ? theScreen->GetSelectedLine() + KDScenarioManager::kBuiltInAreas
                                    : -1;
      const uint8_t theCode = inData[k];
      RunStep(*theScreen, theCode, static_cast<int32_t>(static_cast<int8_t>(inData[k + 1])));
      // A commit of the area shown never leaves it on a cycle of its own.
      if (theCode % kSteps == 26 && theEdited >= 0 && ClosesCycle(*gWorld.GetScenarioManager(), theEdited)) std::abort();
    }
    theScreen->Deactivate();
  }
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
  return 0;
}

// Fuzzes the effect editor: an effect record whose category, actions,
// indices, selectors and values come from the input is shown, named and
// committed through every category and action of the Triggers tab, over a
// scenario with a few triggers, objects, areas and objectives. No step may
// read or write out of range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Reads the next int32 of the input (0 past its end).
class EFReader {
 public:
  EFReader(const uint8_t* inData, size_t inSize) : mData(inData), mSize(inSize) {}
  int32_t Next() {
    int32_t theValue = 0;
    if (mAt + sizeof theValue <= mSize) std::memcpy(&theValue, mData + mAt, sizeof theValue);
    mAt += sizeof theValue;
    return theValue;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
};

void EFFill(KDSMEffect& e, EFReader& r) {
  for (int32_t* theField : {&e.mCategory, &e.mObjectSubtype, &e.mPlayerSubtype, &e.mTriggerAction, &e.mMediaSubtype,
                            &e.mGameSubtype, &e.mAISubtype, &e.mObject, &e.mDestinationObject, &e.mDestinationArea,
                            &e.mOrder, &e.mCommand, &e.mAttribute, &e.mAttributeOperation, &e.mAttributeValue,
                            &e.mNewOwner, &e.mUnitClass, &e.mPlayers, &e.mOtherPlayers, &e.mDiplomacyStance,
                            &e.mResourceType, &e.mResourceMode, &e.mZoneArea, &e.mZoneObject, &e.mParam1, &e.mParam2,
                            &e.mObjectiveSelector, &e.mObjectiveAction, &e.mTrigger, &e.mTargetArea, &e.mAIObject,
                            &e.mAIPart, &e.mTargetPlayers}) {
    *theField = r.Next();
  }
  const int32_t theFlags = r.Next();
  e.mImmediate = static_cast<uint8_t>(theFlags);
  e.mChoice = static_cast<uint8_t>(theFlags >> 8);
  e.mAlternateMode = static_cast<uint8_t>(theFlags >> 16);
  e.mSwitch = static_cast<uint8_t>(theFlags >> 24);
  e.mGroupObjects = {r.Next(), r.Next()};
  e.mName = UWideString((theFlags & 1) != 0 ? "<x>" : "typed");
}

void EFChoose(UIListBoxBase* inList, int32_t inLine) {
  inList->SetCurrentSelection(inLine);
  inList->FireTrigger(kuitrChanged, static_cast<uintptr_t>(static_cast<uint32_t>(inLine)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > 1u << 12) return 0;
  static const bool sFolders = [] {
    gStartupDirectory = (std::filesystem::temp_directory_path() / "orvane_fuzz_effect_editor").string() + "/";
    return true;
  }();
  (void)sFolders;
  auto theManager = std::make_unique<KDScenarioManager>();
  theManager->NewTrigger(0)->mName = UWideString("T");
  theManager->NewObject(1)->mName = UWideString("O");
  theManager->NewArea(2)->mName = UWideString("A");
  theManager->AddObjective(KDPScenarioObjective{UWideString("G"), UWideString(), 1});
  KDSMEffect* theEffect = theManager->NewEffect(1);
  EFReader theReader(inData, inSize);
  EFFill(*theEffect, theReader);
  const KDSMEffect theStored = *theEffect;
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theManager.release());
  gWorld.mScenarioPlayerCount = 4;
  {
    KDUIFScenarioEditor theForm(nullptr);
    auto* theScreen = dynamic_cast<KDSETriggerScreen*>(theForm.GetTabGroup(kSETabTriggers));
    if (theScreen == nullptr) std::abort();
    theScreen->Activate();
    theScreen->ShowTab(kSETSFirstTabRadio + kSETSEffects, true);
    auto* theEditor = dynamic_cast<KDSETSEffect*>(theScreen->GetEditor(kSETSEffects));
    // The record as read, then every category and action through the combos.
    EFChoose(theScreen->GetComponentList(), 0);
    theScreen->Commit();
    for (int32_t theCategory = 1; theCategory < kSETSECategoryCount; ++theCategory) {
      EFChoose(theEditor->GetCategoryCombo(), theCategory - 1);
      for (int32_t theAction = -1; theAction < 18; ++theAction) {
        EFChoose(theEditor->GetControls().mCombos[0], theAction);
        theEditor->ComposeName();
      }
      theScreen->Commit();
      *gWorld.GetScenarioManager()->GetEffect(1) = theStored;
      EFChoose(theScreen->GetComponentList(), 0);
    }
    theScreen->Deactivate();
  }
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
  return 0;
}

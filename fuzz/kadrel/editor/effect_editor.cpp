// Fuzzes the effect editor: an effect record whose category, actions,
// indices, selectors, values, texts, answers and animation steps come from
// the input is shown, named and committed through every category and action
// of the Triggers tab, over a scenario with a few triggers, objects, areas
// and objectives. No step may read or write out of range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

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
  float NextFloat() {
    const int32_t theBits = Next();
    float theValue = 0.0f;
    std::memcpy(&theValue, &theBits, sizeof theValue);
    return theValue;
  }
  /// A text of up to 40 bytes, any of them (one length byte first).
  std::string NextText() {
    std::string theText;
    if (mAt >= mSize) return theText;
    const size_t theLength = std::min<size_t>(mData[mAt++] % 41u, mSize - mAt);
    theText.assign(reinterpret_cast<const char*>(mData + mAt), theLength);
    mAt += theLength;
    return theText;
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
  // The game, media, log, medal, flare, rename, animation, view, sight and
  // technology fields.
  for (int32_t* theField : {&e.mTechnology, &e.mTechnologyAction, &e.mClassOwner, &e.mCalamity, &e.mArea,
                            &e.mTargetObject, &e.mAmount, &e.mAmount2, &e.mDuration, &e.mTextTarget, &e.mUnit,
                            &e.mRecordedValue, &e.mEditorSelector, &e.mAIAttribute, &e.mReservedValue}) {
    *theField = r.Next();
  }
  e.mValue = r.NextFloat();
  int theShift = 0;
  const int32_t theMoreFlags = r.Next();
  for (uint8_t* theFlag : {&e.mAtArea, &e.mOffensive, &e.mSecondarySwitch, &e.mValidateFirst}) {
    *theFlag = static_cast<uint8_t>(theMoreFlags >> theShift);
    theShift += 8;
  }
  theShift = 0;
  const int32_t theLastFlags = r.Next();
  for (uint8_t* theFlag : {&e.mSpareFlag, &e.mReplaceText, &e.mEnable, &e.mMarkKind}) {
    *theFlag = static_cast<uint8_t>(theLastFlags >> theShift);
    theShift += 8;
  }
  // Lists of any length up to a few more than the editors show, with any
  // effects, slots and times (nan and infinities included).
  const int32_t theCounts = r.Next();
  e.mQuestionAnswers.resize(static_cast<size_t>(theCounts & 7));
  for (KDSMEQuestionAnswer& theAnswer : e.mQuestionAnswers) {
    theAnswer.mAnswerEffect = r.Next();
    theAnswer.mAnswerText = UWideString(r.NextText());
  }
  e.mAnimationEntries.resize(static_cast<size_t>((theCounts >> 3) & 15));
  for (KDSMEAnimationData& theStep : e.mAnimationEntries) {
    theStep.mTime = r.NextFloat();
    theStep.mSlot = r.Next();
    theStep.mLoop = static_cast<uint8_t>(r.Next());
  }
  for (UWideString* theText : {&e.mText, &e.mMediaName, &e.mNewName, &e.mExtraText, &e.mValueText, &e.mDescription}) {
    *theText = UWideString(r.NextText());
  }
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

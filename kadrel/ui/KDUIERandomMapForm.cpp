// The random-map form.
#include "kadrel/ui/KDUIERandomMapForm.h"

#include <algorithm>
#include <string>

#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UIPictureDrawing.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDUIRandomMapButton.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
/// What the open form shows: the types behind its buttons and its combo
/// box, and the button chosen (-1: the combo box or nothing).
struct RMFormState {
  KDRandomMapChoices mChoices;
  int32_t mChosenButton = -1;
};
RMFormState sRMForm;

uint32_t RMButton(uint32_t inPair) { return kkdrmFirstLabel + 1 + 2 * inPair; }
uint32_t RMLabel(uint32_t inPair) { return kkdrmFirstLabel + 2 * inPair; }

std::string RMTypeName(uint32_t inType) {
  return KDRandomMap::GetDisplayNameForType(KDRandomMap::GetTypeName(inType)).ToUTF8();
}

/// A name drawn red (chosen) or white.
void RMSetLabel(UIForm& inForm, uint32_t inID, const std::string& inName, bool inChosen) {
  if (auto* const theLabel = inForm.GetControl<UITextLabel>(inID)) {
    theLabel->SetText((inChosen ? "/r255/g0/b0#" : "/r255/g255/b255#") + UIMarkup::Escape(inName));
  }
}

void RMShowComboText(UIForm& inForm, bool inChosen) {
  auto* const theCombo = inForm.GetControl<UIComboBox>(kkdrmCombo);
  if (theCombo == nullptr) return;
  theCombo->SetColours(inChosen ? UIColour{1, 0, 0, 1} : UIColour{1, 1, 1, 1}, theCombo->GetBackColour());
  theCombo->Invalidate();
}

/// A picture button's face: the middle band of the type's preview, as tall
/// as the button's shape leaves of a 4:3 picture; darker while held.
void RMShowPreview(UIControl* inButton, int32_t inType) {
  auto* const theButton = dynamic_cast<UIButton*>(inButton);
  if (theButton == nullptr) return;
  if (inType < 0) {
    theButton->SetPictures(nullptr, nullptr);
    return;
  }
  const UIRectangle& theRectangle = theButton->GetRectangle();
  const float theShown = theRectangle.mWidth > 0.0f
                             ? std::min(1.0f, (4.0f / 3.0f) * theRectangle.mHeight / theRectangle.mWidth)
                             : 1.0f;
  const float theTop = 0.5f - 0.5f * theShown;
  const auto theType = static_cast<uint32_t>(inType);
  theButton->SetPictures(KDRandomMapPreviewDrawing(theType, theRectangle, theTop, theTop + theShown),
                         KDRandomMapPreviewDrawing(theType, theRectangle, theTop, theTop + theShown,
                                                   UIColour{0.7f, 0.7f, 0.7f, 1.0f}));
}

void RMOpen(UIForm& inForm) {
  std::vector<int32_t> theNames;
  for (uint32_t i = 0; i < KDRandomMap::GetNumberOfTypes(); ++i) theNames.push_back(KDRandomMap::GetTypeStringID(i));
  sRMForm = RMFormState{KDRandomMapArrangeTypes(theNames), -1};
  uint32_t theCurrent = 0;
  const bool theKnown = KDRandomMap::FindType(KDGetWorldSetupOptions().mMapType, theCurrent) == 0;
  for (uint32_t p = 0; p < kkdrmPictureButtons; ++p) {
    const int32_t theType = p < sRMForm.mChoices.mButtons.size() ? sRMForm.mChoices.mButtons[p] : -1;
    UIControl* const theButton = inForm.GetControlByID(RMButton(p));
    UIControl* const theLabel = inForm.GetControlByID(RMLabel(p));
    if (theButton != nullptr) theButton->SetDisplayMode(theType >= 0 ? 1 : 0);
    if (theLabel != nullptr) theLabel->SetDisplayMode(theType >= 0 ? 1 : 0);
    RMShowPreview(theButton, theType);
    if (auto* const theMapButton = dynamic_cast<KDUIRandomMapButton*>(theButton)) {
      // The button remembers its type; the name stands in the label below.
      theMapButton->SetRandomMap(theType);
      theMapButton->SetText(std::string());
    }
    if (theType < 0) continue;
    const bool theChosen = theKnown && static_cast<uint32_t>(theType) == theCurrent;
    if (theChosen) sRMForm.mChosenButton = static_cast<int32_t>(p);
    RMSetLabel(inForm, RMLabel(p), RMTypeName(static_cast<uint32_t>(theType)), theChosen);
    const auto thePair = static_cast<int32_t>(p);
    SetControlTriggerEvent(theButton, kuitrReleased, new KDUIERandomMapEvent(KDUIERandomMapEvent::kSelect, thePair));
    SetControlTriggerEvent(theButton, kuitrDoubleClicked, new KDUIERandomMapEvent(KDUIERandomMapEvent::kAccept, thePair));
  }
  if (auto* const theCombo = inForm.GetControl<UIComboBox>(kkdrmCombo)) {
    theCombo->DeleteAllEntries();
    // Shown whenever no line is chosen: the type is one of the buttons'.
    theCombo->SetEmptyText(KDGetString(kkdrmOtherTypesString).ToUTF8());
    int32_t theListedCurrent = -1;
    for (size_t i = 0; i < sRMForm.mChoices.mListed.size(); ++i) {
      theCombo->AppendLine(RMTypeName(sRMForm.mChoices.mListed[i]));
      if (theKnown && sRMForm.mChoices.mListed[i] == theCurrent) theListedCurrent = static_cast<int32_t>(i);
    }
    theCombo->SetDisplayMode(sRMForm.mChoices.mListed.empty() ? 0 : 1);
    if (theListedCurrent >= 0) {
      theCombo->SetCurrentSelection(theListedCurrent);
      RMShowComboText(inForm, true);
    } else {
      theCombo->SetCurrentSelection(-1);
      RMShowComboText(inForm, false);
    }
    SetControlTriggerEvent(theCombo, kuitrChanged, new KDUIERandomMapEvent(KDUIERandomMapEvent::kSelect));
  }
  if (UIControl* const theTitle = inForm.GetControlByID(1)) theTitle->SetDisplayMode(1);
  SetControlTriggerEvent(inForm.GetControlByID(kkdrmCancel), kuitrReleased,
                         new KDUIERandomMapEvent(KDUIERandomMapEvent::kCancel));
  SetControlTriggerEvent(inForm.GetControlByID(kkdrmAccept), kuitrReleased,
                         new KDUIERandomMapEvent(KDUIERandomMapEvent::kAccept));
}

/// inPair: the picture button chosen, -1 for the combo box.
void RMSelect(UIForm& inForm, int32_t inPair) {
  for (uint32_t p = 0; p < sRMForm.mChoices.mButtons.size() && p < kkdrmPictureButtons; ++p) {
    const int32_t theType = sRMForm.mChoices.mButtons[p];
    if (theType >= 0) RMSetLabel(inForm, RMLabel(p), RMTypeName(static_cast<uint32_t>(theType)), inPair == static_cast<int32_t>(p));
  }
  sRMForm.mChosenButton = inPair;
  if (auto* const theCombo = inForm.GetControl<UIComboBox>(kkdrmCombo); theCombo != nullptr && inPair >= 0) {
    theCombo->SetCurrentSelection(-1);
  }
  RMShowComboText(inForm, inPair < 0);
}

void RMAccept(UIForm& inForm) {
  int32_t theType = -1;
  if (sRMForm.mChosenButton >= 0) {
    const auto* const theButton =
        dynamic_cast<const KDUIRandomMapButton*>(inForm.GetControlByID(RMButton(static_cast<uint32_t>(sRMForm.mChosenButton))));
    theType = theButton != nullptr ? theButton->GetRandomMap()
                                   : sRMForm.mChoices.mButtons[static_cast<size_t>(sRMForm.mChosenButton)];
  } else if (auto* const theCombo = inForm.GetControl<UIComboBox>(kkdrmCombo)) {
    int32_t theLine = 0;
    if (theCombo->GetCurrentSelection(theLine) == 0 && theLine >= 0 &&
        static_cast<size_t>(theLine) < sRMForm.mChoices.mListed.size()) {
      theType = static_cast<int32_t>(sRMForm.mChoices.mListed[static_cast<size_t>(theLine)]);
    }
  }
  if (theType >= 0) KDLobbyChooseMapType(static_cast<uint32_t>(theType));
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostPopForm(nullptr, true);
    gUserInterfaceThread->PostLobbyRefreshOptions();
  }
}
}  // namespace

std::shared_ptr<const UIDrawHook> KDRandomMapPreviewDrawing(uint32_t inType, const UIRectangle& inRectangle, float inV0,
                                                            float inV1, const UIColour& inColour) {
  if (gUIManager == nullptr) return nullptr;
  GETexture* const theTexture = KDRandomMap::LoadTypePreviewTexture(inType);
  if (theTexture == nullptr) return nullptr;
  UIPictureDrawing::Picture thePicture;
  thePicture.mTexture = theTexture;
  thePicture.mRectangle = inRectangle;
  thePicture.mV0 = inV0;
  thePicture.mV1 = inV1;
  thePicture.mColour = inColour;
  auto theDrawing = std::make_shared<UIPictureDrawing>(static_cast<float>(gUIManager->GetWindowWidth()),
                                                       static_cast<float>(gUIManager->GetWindowHeight()));
  theDrawing->Add(thePicture);
  // The drawing holds its own reference.
  theTexture->Dereference();
  return theDrawing;
}

KDRandomMapChoices KDRandomMapArrangeTypes(const std::vector<int32_t>& inDisplayNames) {
  KDRandomMapChoices theChoices;
  for (uint32_t i = 0; i < inDisplayNames.size(); ++i) {
    if (inDisplayNames[i] != 0 && theChoices.mButtons.size() < kkdrmPictureButtons) {
      theChoices.mButtons.push_back(static_cast<int32_t>(i));
    } else {
      theChoices.mListed.push_back(i);
    }
  }
  return theChoices;
}

void KDUIERandomMapOpen() {
  UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetFormByID(kkdrmForm) : nullptr;
  if (theForm == nullptr) return;
  auto* const theOpen = new KDUIERandomMapEvent(KDUIERandomMapEvent::kOpen);
  theForm->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Push(theForm, true);
}

const char* KDUIERandomMapEvent::GetClassName() const {
  switch (mKind) {
    case kOpen: return "KDUIERMEOpenRandomMapForm";
    case kSelect: return "KDUIERMESelectRandomMapType";
    case kAccept: return "KDUIERMEAcceptRandomMapType";
    default: return "KDUIERMECancel";
  }
}

int32_t KDUIERandomMapEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieDone;
  switch (mKind) {
    case kOpen: RMOpen(*inForm); break;
    case kSelect: RMSelect(*inForm, mPair); break;
    case kAccept:
      // A double click on a picture button chooses it and accepts at once.
      if (mPair >= 0) RMSelect(*inForm, mPair);
      RMAccept(*inForm);
      break;
    case kCancel:
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
      break;
  }
  return kuieDone;
}

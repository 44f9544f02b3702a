// The civilization choice screen.
#include "kadrel/ui/KDUICivTransition.h"

#include <algorithm>

#include "engine/ge/GEInputEvents.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/world/KDWorld.h"

std::function<std::vector<KDCivTransitionChoice>(int32_t)> KDUIECSEOpen::sChoices;

namespace {
constexpr int32_t kLastEpoch = 13;
constexpr uint32_t kEpochText = 30146;
/// Buttons and labels of the three-choice and two-choice layouts.
constexpr uint32_t kThreeButtons[] = {2, 4, 6}, kTwoButtons[] = {8, 10};

void Show(UIForm* inForm, uint32_t inID, bool inShow) {
  if (UIControl* theControl = inForm->GetControlByID(inID)) theControl->SetDisplayMode(inShow ? 1 : 0);
}

void SetLabel(UIForm* inForm, uint32_t inID, const std::string& inText) {
  if (auto* theLabel = inForm->GetControl<UITextLabel>(inID)) theLabel->SetText(inText);
}
}  // namespace

int32_t KDCivTransitionEpochIndex(int32_t inEpochValue) {
  if (inEpochValue >= 0 && inEpochValue <= kLastEpoch) return inEpochValue;
  return std::min(inEpochValue / 1000 - 1, kLastEpoch);
}

int32_t KDUIECSEOpen::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieFailed;
  const int32_t theEpoch = KDCivTransitionEpochIndex(mEpochValue);
  std::vector<KDCivTransitionChoice> theChoices;
  if (theEpoch >= 0 && theEpoch <= kLastEpoch && sChoices) theChoices = sChoices(theEpoch);
  // Two choices take the two-choice layout; otherwise the three places show
  // what there is and hide the rest.
  const bool theTwo = theChoices.size() == 2;
  const auto Place = [&](uint32_t inButton, size_t inChoice) {
    const bool theShown = inChoice < theChoices.size();
    Show(inForm, inButton, theShown);
    Show(inForm, inButton + 1, theShown);
    if (!theShown) return;
    if (auto* theButton = inForm->GetControl<UIButton>(inButton)) {
      theButton->SetText(std::to_string(theChoices[inChoice].mTechnologyID));
    }
    SetLabel(inForm, inButton + 1, KDGetDBText(theChoices[inChoice].mNameString));
  };
  for (size_t i = 0; i < std::size(kTwoButtons); ++i) {
    if (theTwo) {
      Place(kTwoButtons[i], i);
    } else {
      Show(inForm, kTwoButtons[i], false);
      Show(inForm, kTwoButtons[i] + 1, false);
    }
  }
  for (size_t i = 0; i < std::size(kThreeButtons); ++i) {
    if (theTwo) {
      Show(inForm, kThreeButtons[i], false);
      Show(inForm, kThreeButtons[i] + 1, false);
    } else {
      Place(kThreeButtons[i], i);
    }
  }
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  const int32_t theCurrentEpoch = thePlayer != nullptr && thePlayer->mTechTree != nullptr
                                      ? thePlayer->mTechTree->mCurrentEpoch
                                      : 0;
  SetLabel(inForm, 0, KDGetString(kEpochText).ToUTF8() + std::to_string(theCurrentEpoch));
  // A click anywhere but on a control, or Escape, may close the screen.
  for (uint32_t theButton = 0; theButton < 2; ++theButton) {
    UIEvent* theClick = new KDUIECSEEscape(false);
    inForm->SetMouseButtonUnpressedEvent(theButton, theClick);
    theClick->Dereference();
  }
  UIEvent* theEscape = new KDUIECSEEscape(true);
  inForm->AddHotKey(kgeKeyEscape, kuiNoKey, kuiNoKey, kuiNoKey, theEscape, nullptr, nullptr, nullptr, 0, true);
  theEscape->Dereference();
  return kuieDone;
}

int32_t KDUIECSEEscape::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (gUIManager == nullptr) return kuieFailed;
  bool theClose = mEscape != 0;
  if (!theClose && inForm != nullptr) {
    // The form's rectangle: its first background, or the whole window.
    UIRectangle theRectangle{0.0f, 0.0f, static_cast<float>(gUIManager->GetWindowWidth()),
                             static_cast<float>(gUIManager->GetWindowHeight())};
    if (const UIBackground* theBackground = inForm->GetBackgroundAt(0)) theRectangle = theBackground->GetRectangle();
    theClose = !theRectangle.Contains(gUIManager->GetMousePoint());
  }
  if (theClose) KDPopTopForm();
  return kuieDone;
}

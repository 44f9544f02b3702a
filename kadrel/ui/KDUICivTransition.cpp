// The civilization choice screen.
#include "kadrel/ui/KDUICivTransition.h"

#include <algorithm>

#include "engine/ge/GEInputEvents.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/world/KDWorld.h"

// Fills the civilization choice form as it opens and decides which input closes it. The open event
// turns its epoch value into an index, gathers the choices from this function if one is set or
// else from the local player's technology tree, and picks a layout by their number. Each choice
// shown gets a research event on its button and a name on the label beside it. The same pass binds
// the closing events, which later pop the top form on Escape or on a click outside the form's
// rectangle.
std::function<std::vector<KDCivTransitionChoice>(int32_t)> KDUIECSEOpen::sChoices;

namespace {
constexpr int32_t kLastEpoch = 13;
constexpr uint32_t kEpochText = 30146;
/// Buttons and labels of the three-choice and two-choice layouts.
constexpr uint32_t kThreeButtons[] = {2, 4, 6}, kTwoButtons[] = {8, 10};

// A form without a control of this id is left alone, so callers need no check of their own.
void Show(UIForm* inForm, uint32_t inID, bool inShow) {
  if (UIControl* theControl = inForm->GetControlByID(inID)) theControl->SetDisplayMode(inShow ? 1 : 0);
}

void SetLabel(UIForm* inForm, uint32_t inID, const std::string& inText) {
  if (auto* theLabel = inForm->GetControl<UITextLabel>(inID)) theLabel->SetText(inText);
}
}  // namespace

std::vector<KDCivTransitionChoice> KDCollectCivTransitionChoices(const KDTechTree& inTree, int32_t inEpochIndex) {
  constexpr int32_t kCivilizationKind = 2, kFirstCivilization = 1, kLastCivilization = 11;
  std::vector<KDCivTransitionChoice> theChoices;
  if (inEpochIndex < 0 || inEpochIndex > kLastEpoch) return theChoices;
  std::vector<int32_t> theIDs;
  inTree.CollectEpochTechIDs(inEpochIndex, theIDs);
  for (const int32_t theID : theIDs) {
    const KDTechTreeNode* const theNode = inTree.GetDatabaseRecord(theID);
    // The null tests have to come first, since the civilization is read through mData just below.
    if (theNode == nullptr || theNode->mData == nullptr || theNode->GetKind() != kCivilizationKind) continue;
    const int32_t theCivilization = theNode->mData->mCivilization;
    if (theCivilization < kFirstCivilization || theCivilization > kLastCivilization || !theNode->IsAvailable()) continue;
    const KDDuvozerCivilizationTable* const theEntry = KDDuvozerCivilizationTable::Get(theCivilization);
    // List order becomes screen order, because Place takes choices by index. Name string 0 stands
    // in when the civilization has no table entry.
    theChoices.push_back({theID, theEntry != nullptr ? theEntry->GetNameStringID() : 0});
  }
  return theChoices;
}

int32_t KDCivTransitionEpochIndex(int32_t inEpochValue) {
  if (inEpochValue >= 0 && inEpochValue <= kLastEpoch) return inEpochValue;
  // Integer division drops the technology's number within its epoch: 5012 gives 5 - 1 = 4, and
  // 20000 gives 19, cut to 13. Values from 14 to 999 and negative ones come out below 0, which the
  // callers' range checks turn into no choices.
  return std::min(inEpochValue / 1000 - 1, kLastEpoch);
}

int32_t KDUIECSEOpen::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieFailed;
  const int32_t theEpoch = KDCivTransitionEpochIndex(mEpochValue);
  std::vector<KDCivTransitionChoice> theChoices;
  const KDPlayer* const thePlayer = gWorld.GetLocalPlayer();
  // An index out of range leaves the list empty; the form then hides every choice place but still
  // gets its labels and closing events.
  if (theEpoch >= 0 && theEpoch <= kLastEpoch) {
    if (sChoices) {
      theChoices = sChoices(theEpoch);
    } else if (thePlayer != nullptr && thePlayer->mTechTree != nullptr) {
      theChoices = KDCollectCivTransitionChoices(*thePlayer->mTechTree, theEpoch);
    }
  }
  // Two choices take the two-choice layout; otherwise the three places show
  // what there is and hide the rest.
  const bool theTwo = theChoices.size() == 2;
  // Handles a button and its label as a pair, the label's id being one above the button's. A place
  // with no choice is hidden and returns before theChoices is indexed.
  const auto Place = [&](uint32_t inButton, size_t inChoice) {
    const bool theShown = inChoice < theChoices.size();
    Show(inForm, inButton, theShown);
    Show(inForm, inButton + 1, theShown);
    if (!theShown) return;
    // A choice's button researches its technology as the game screen's
    // own technology buttons do, with the values the command gave.
    if (auto* theButton = inForm->GetControl<UIButton>(inButton)) {
      theButton->SetText(std::to_string(theChoices[inChoice].mTechnologyID));
      SetControlTriggerEvent(theButton, kuitrReleased,
                             new KDUIEMGResearch(theChoices[inChoice].mTechnologyID, mFirst, mSecond, false));
    }
    SetLabel(inForm, inButton + 1, KDGetDBText(theChoices[inChoice].mNameString));
  };
  // Both loops run whichever layout is used, so the other one is hidden explicitly. With two
  // choices, ids 8 to 11 are shown and 2 to 7 hidden.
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
      // A single choice shows ids 2 and 3 and hides 4 to 7. With more than three choices, only the
      // first three have a place.
      Place(kThreeButtons[i], i);
    }
  }
  const int32_t theCurrentEpoch = thePlayer != nullptr && thePlayer->mTechTree != nullptr
                                      ? thePlayer->mTechTree->mCurrentEpoch
                                      : 0;
  SetLabel(inForm, 0, KDGetString(kEpochText).ToUTF8() + std::to_string(theCurrentEpoch));
  // The player's own civilization under its own name.
  const int32_t theOwn = thePlayer != nullptr && thePlayer->mTechTree != nullptr ? thePlayer->mTechTree->mCivilization : 0;
  if (const KDDuvozerCivilizationTable* theEntry = theOwn > 0 ? KDDuvozerCivilizationTable::Get(theOwn) : nullptr) {
    SetLabel(inForm, 1, theEntry->GetNameText().ToUTF8());
  }
  // A click anywhere but on a control, or Escape, may close the screen.
  for (uint32_t theButton = 0; theButton < 2; ++theButton) {
    // Each mouse button gets its own event object, and the local reference is dropped once the
    // form has been given it.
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
  // An Escape event closes without looking at the form or the pointer; a click event goes on to
  // the rectangle test.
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

// The Players tab's technology page: the category lists, the two lists of
// the current player's allowed and disabled technologies, the move buttons
// and the civilization choice.
#include <algorithm>

#include "engine/tm/TMTime.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEPlayerRow.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEPlayerScreenControls.h"
#include "kadrel/editor/KDSEUITechListBox.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

// ClassifyTechnologies empties and refills these four lists from gTechTree, putting each id in
// exactly one of them. CurrentCategory returns one by reference and FillTechLists filters it for
// the current player. They have namespace scope, so all instances of the screen share them, and a
// reference taken from CurrentCategory sees its contents change at the next classification.
std::vector<int32_t> gUnitTechnologies, gBuildingTechnologies, gKind27Technologies, gOtherTechnologies;

namespace {
constexpr uint32_t kTechPageGroup = 5;
// A bit number handed to HasFlag. FillTechLists skips a node without it, so such a technology is
// in neither the allowed nor the disabled list.
constexpr int32_t kListedFlagBit = 2;
constexpr int32_t kLimitedCategory = 27;

UIControlRecord PageRecord(uint32_t inType, uint32_t inID, const std::string& inText) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mText = inText;
  theRecord.mColour = UIColour{1, 1, 1, 1};
  theRecord.mBackColour = UIColour{0, 0, 0, 0.4f};
  theRecord.mPixelHeight = 12;
  return theRecord;
}

std::string PageText(uint32_t inString) { return KDGetString(inString).ToUTF8(); }
}  // namespace

void KDSEPlayerScreen::BuildTechnologyPage() {
  const auto Label = [this](uint32_t inID, float inX, float inY, float inWidth, uint32_t inString) {
    AddTabControl(new UITextLabel(mForm, PageRecord(kuictTextLabel, inID, PageText(inString)), UIRectangle{inX, inY, inWidth, 20}),
                  kTechPageGroup, true);
  };
  Label(325, 5, 52, 134, 20523);
  Label(326, 150, 52, 200, 20530);
  Label(327, 150, 130, 250, 20528);
  Label(328, 470, 130, 250, 20529);
  for (uint32_t k = 0; k < 4; ++k) {
    // Control id, caption and position all follow from k: for k = 2 the id is 332, the string
    // 20533 and the left edge 450. CurrentCategory relies on the same order.
    auto* theRadio = new KDSERBUnitTypes(mForm, PageRecord(kuictCheckBox, 330 + k, PageText(20531 + k)),
                                         UIRectangle{150.0f + 150.0f * static_cast<float>(k), 74, 140, 22}, this);
    AddTabControl(theRadio, kTechPageGroup, true);
    mCategoryRadios[k] = theRadio;
  }
  // Gives the page a defined first category. With none of the first three buttons checked,
  // CurrentCategory would fall through to gOtherTechnologies.
  mCategoryRadios[0]->SetChecked(true);
  mAllowedList = new KDSEUITechListBox(mForm, kSEAllowedTechList, UIRectangle{150, 152, 250, 378});
  mDisabledList = new KDSEUITechListBox(mForm, kSEDisabledTechList, UIRectangle{470, 152, 250, 378});
  AddTabControl(mAllowedList, kTechPageGroup, true);
  AddTabControl(mDisabledList, kTechPageGroup, true);
  static constexpr std::array<const char*, 4> kMoveTexts{">", "<", ">>", "<<"};
  for (uint32_t k = 0; k < 4; ++k) {
    // The ids run from 342 to 345 in the order of kMoveTexts. Update looks up 342 and 343, the
    // single moves, by number, so a change of order here must be made there too.
    AddTabControl(new KDSEBSelect(mForm, PageRecord(kuictButton, 342 + k, kMoveTexts[k]),
                                  UIRectangle{410, 250.0f + 35.0f * static_cast<float>(k), 50, 28}, this),
                  kTechPageGroup, true);
  }
  // The box draws only itself: its caption is a label beside it.
  UIControlRecord theBox = PageRecord(kuictCheckBox, kSEGroupByEpochBox, PageText(20547));
  theBox.mBackColour = UIColour{0.3f, 0.3f, 0.36f, 1.0f};
  mGroupByEpoch = new UICheckBox(mForm, theBox, UIRectangle{150, 101, 20, 20});
  AddTabControl(mGroupByEpoch, kTechPageGroup, true);
  AddTabControl(new UITextLabel(mForm, PageRecord(kuictTextLabel, NextControlID(), PageText(20547)), UIRectangle{178, 100, 200, 20}),
                kTechPageGroup, true);
  auto* theDisplay = new KDSEEDisplayEpoch(this);
  mGroupByEpoch->SetTriggerEvent(kuitrChanged, theDisplay);
  // The page drops its own reference only after the box has been given the event. Don't use
  // theDisplay after this line; the two events below follow the same order.
  theDisplay->Dereference();
  mCivilizationCombo = new UIComboBox(mForm, PageRecord(kuictComboBox, 387, std::string()), UIRectangle{5, 130, 134, 22});
  AddTabControl(mCivilizationCombo, kTechPageGroup, true);
  auto* theCiv = new KDSEPChangeCiv(this);
  mCivilizationCombo->SetTriggerEvent(kuitrChanged, theCiv);
  theCiv->Dereference();
  mCivilizationFilter = new UICheckBox(mForm, PageRecord(kuictCheckBox, 388, PageText(30675)), UIRectangle{5, 160, 134, 22});
  // Checked before the toggle event is attached, so setting the first state can't run that event
  // while the page is still being built.
  mCivilizationFilter->SetChecked(true);
  AddTabControl(mCivilizationFilter, kTechPageGroup, false);
  auto* theFilter = new KDSEPCivFilterToggle(this);
  mCivilizationFilter->SetTriggerEvent(kuitrChanged, theFilter);
  theFilter->Dereference();
}

void KDSEPlayerScreen::ClassifyTechnologies() {
  std::vector<int32_t> theIDs;
  // The ids come from the template tree, not from a player's tree. That is why FillTechLists has
  // to look each one up again and accept that it may be absent.
  gTechTree.CollectTechIDs(theIDs);
  gUnitTechnologies.clear();
  gBuildingTechnologies.clear();
  gKind27Technologies.clear();
  gOtherTechnologies.clear();
  for (int32_t theID : theIDs) {
    const KDTechTreeNode* theNode = gTechTree.GetDatabaseRecord(theID);
    // A node that is missing or has no data counts as class -1. It then gets no unit class and
    // ends up among the other technologies.
    const int32_t theClassID = theNode != nullptr && theNode->mData != nullptr ? theNode->mData->mUnitClass : -1;
    KDUnitClass* theClass = theClassID >= 0 ? KDGetUnitClass(theClassID) : nullptr;
    if (theClass == nullptr) {
      gOtherTechnologies.push_back(theID);
    } else if (theClass->IsBuilding()) {
      // The building test comes before the category test, so a building whose category is 27 is
      // still listed with the buildings.
      gBuildingTechnologies.push_back(theID);
    } else if (theClass->mPlayerValues.mCategory == kLimitedCategory) {
      gKind27Technologies.push_back(theID);
    } else {
      gUnitTechnologies.push_back(theID);
    }
  }
  FillTechLists();
}

const std::vector<int32_t>& KDSEPlayerScreen::CurrentCategory() const {
  if (mCategoryRadios[0]->GetChecked()) return gUnitTechnologies;
  if (mCategoryRadios[1]->GetChecked()) return gBuildingTechnologies;
  if (mCategoryRadios[2]->GetChecked()) return gKind27Technologies;
  return gOtherTechnologies;
}

void KDSEPlayerScreen::FillTechLists() {
  // Both lists are emptied before the player is checked, so a missing player or tree can't leave
  // the previous player's technologies on the page.
  mAllowedList->Clear();
  mDisabledList->Clear();
  KDPlayer* thePlayer = GetCurrentPlayer();
  KDTechTree* theTree = thePlayer != nullptr ? thePlayer->mTechTree.get() : nullptr;
  if (theTree == nullptr) return;
  const int32_t theEpoch = GetCurrentStartEpoch();
  for (int32_t theID : CurrentCategory()) {
    // A scenario saved with another tree may lack ids of the template.
    const KDTechTreeNode* theNode = theTree->GetDatabaseRecord(theID);
    if (theNode == nullptr || !theNode->HasFlag(kListedFlagBit)) continue;
    // An obsolete epoch below 1 means the technology never goes out of use. With a value of 5 it
    // is listed for a start epoch of 4 but left out from epoch 5 on.
    const bool theAvailable = theNode->AllowsCivilization(theTree->mCivilization) &&
                              (theNode->mObsoleteEpoch < 1 || theNode->mObsoleteEpoch > theEpoch);
    if (!theAvailable) continue;
    (theNode->mIsDisabled != 0 ? mDisabledList : mAllowedList)->AddTech(theID);
  }
  mAllowedList->Rebuild(true);
  mDisabledList->Rebuild(true);
}

// Changes how the entries are shown, not which ones are held: no id is added or removed, and the
// player's tree isn't consulted.
void KDSEPlayerScreen::RedrawTechLists() {
  const bool theNoSuffix = mCivilizationFilter->GetChecked();
  mAllowedList->Rebuild(theNoSuffix);
  mDisabledList->Rebuild(theNoSuffix);
}

void KDSEPlayerScreen::FillCivilizationCombo() {
  if (mCivilizationCombo == nullptr) return;
  const KDPlayer* thePlayer = GetCurrentPlayer();
  // Without a player or a tree the combo box is filled with civilization 0 as the current choice.
  const int32_t theCiv = thePlayer != nullptr && thePlayer->mTechTree != nullptr ? thePlayer->mTechTree->mCivilization : 0;
  KDSEFillCivilizationCombo(mCivilizationCombo, GetCurrentStartEpoch(), theCiv, false);
}

void KDSEPlayerScreen::Update() {
  // The page's controls are polled only while page 3 is current. This page number is separate from
  // the control group number 5.
  if (mCurrentPage != 3) return;
  const KDPlayer* thePlayer = GetCurrentPlayer();
  const KDTechTree* theTree = thePlayer != nullptr ? thePlayer->mTechTree.get() : nullptr;
  mAllowedList->UpdateHighlight(theTree);
  mDisabledList->UpdateHighlight(theTree);
  // A held single-move button repeats.
  for (uint32_t theID : {342u, 343u}) {
    auto* theButton = mForm->GetControl<KDSEBSelect>(theID);
    // Each Update passes the current time to ButtonDown for as long as the button stays pressed.
    // The double-arrow buttons, 344 and 345, are left out, so they don't repeat.
    if (theButton != nullptr && theButton->GetPressed()) theButton->ButtonDown(TMGetTime());
  }
}

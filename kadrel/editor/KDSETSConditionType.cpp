// The condition editor's shared controls and its nine type editors.
#include "kadrel/editor/KDSETSConditionType.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIRadioButton.h"
#include "engine/ui/UISlider.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSCallEvent.h"
#include "kadrel/editor/KDSETSCondition.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
// Implements the editors that move a scenario condition's settings between a KDSMCondition and one
// shared set of screen controls. KDSETSCControlSet makes the controls once. A type editor's
// LayOutControls then fills and shows the ones it needs, FillControls copies the condition into
// them, ReadControls copies them back, and HideControls clears the screen for the next type.
// Because the types borrow the same boxes, whatever one type moves, realigns or wires must be
// undone in its HideControls. Most choosers store the selected line number directly, so the order
// of their texts is part of the stored data.
constexpr uint32_t kCTGroup = 12;
/// Special selectors 1..4, 6 and the players (the conditions' mask).
constexpr uint32_t kCTPlayerMask = 222;
// The attribute codes run from 0 to 66, and the attribute choosers get one line for each.
constexpr int32_t kCTAttributeCodes = 67;
// Each constant is the first ID of a run of consecutive strings: five comparisons, three settings
// and two diplomacy stances are read from them below.
constexpr uint32_t kCTComparisonStrings = 29310, kCTSettingStrings = 29665, kCTDiplomacyStrings = 29510;

std::vector<UWideString> CTStrings(uint32_t inFirst, uint32_t inCount) {
  std::vector<UWideString> theTexts;
  for (uint32_t i = 0; i < inCount; ++i) theTexts.push_back(KDGetString(inFirst + i));
  return theTexts;
}

// Starts at code 0 and skips none, so a line number in the list is itself the attribute code.
// Leaving out or sorting entries would break mValueCode and mOtherValueCode, which are read and
// selected as plain lines.
std::vector<UWideString> CTAttributes() {
  std::vector<UWideString> theTexts;
  for (int32_t theCode = 0; theCode < kCTAttributeCodes; ++theCode) theTexts.push_back(KDGetPlayerValueLabel(theCode));
  return theTexts;
}

/// A chooser's line, or the stored value when nothing is chosen.
int32_t CTChosen(const KDSETSNameComboBox& inCombo, int32_t inStored) {
  const int32_t theLine = inCombo.GetSelectedLine();
  return theLine >= 0 ? theLine : inStored;
}

// The player choosers store a value, not a line number. A result of 0 from GetCurrentSelection
// means that there is a selection; the line it reports is not needed, and with any other result
// the stored value stands.
int32_t CTPlayer(const KDSETSUICBPlayer& inCombo, int32_t inStored) {
  int32_t theLine = -1;
  return inCombo.GetCurrentSelection(theLine) == 0 ? inCombo.GetValue() : inStored;
}

// The mask has to be set before Fill builds the entries, and the value can only be selected once
// they exist. Each LayOutControls that shows a player chooser goes through here, which also
// replaces whatever the previous type had selected.
void CTSelectPlayer(KDSETSUICBPlayer& ioCombo, int32_t inValue) {
  ioCombo.mEntryMask = kCTPlayerMask;
  ioCombo.Fill();
  ioCombo.SelectValue(inValue);
}
}  // namespace

// strtoll skips leading blanks and stops at the first character that is not part of the number, so
// "12ab" gives 12, while "" and "ab" give 0. Reading into 64 bits and clamping before the cast
// turns "3000000000" into 2147483647 instead of a wrapped negative number. Input too long even for
// 64 bits is capped by strtoll and then clamped in the same way.
int32_t KDSETSReadInteger(const std::string& inText) {
  const char* const theStart = inText.c_str();
  char* theEnd = nullptr;
  const long long theValue = std::strtoll(theStart, &theEnd, 10);
  if (theEnd == theStart) return 0;
  return static_cast<int32_t>(std::clamp<long long>(theValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The base class handles the click first, and the name is rebuilt only if it reports the click as
// used. A box made without an editor behaves like a plain name combo.
bool KDSETSCComboBox::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  const bool theUsed = KDSETSNameComboBox::MouseUp(inPoint, inButton, inInside);
  if (theUsed && mEditor != nullptr) mEditor->ComposeName();
  return theUsed;
}

// ---- The control set --------------------------------------------------------------

KDSETSCControlSet::KDSETSCControlSet(KDSETriggerScreen& ioScreen, KDSETSCondition* inEditor) : mScreen(ioScreen) {
  // The controls are made with fixed IDs in entity group 12. Several share a place, for example
  // mLineEdit and mCombos[0] at 390, 365, or mSlider and mCombos[2] at 550, 405, so a type must
  // not show both of such a pair unless it moves one.
  UIForm* theForm = ioScreen.GetForm();
  // The records carry no text, because the wording depends on the condition type and is set in
  // LayOutControls.
  const auto Record = [](uint32_t inID, uint32_t inType) { return KDSETriggerScreen::Record(inID, inType, std::string()); };
  for (size_t i = 0; i < mLabels.size(); ++i) {
    mLabels[i] = ioScreen.AddControl(new UITextLabel(theForm, Record(2310 + static_cast<uint32_t>(i), kuictTextLabel), kLabelPlaces[i]),
                                     kCTGroup, false);
  }
  for (size_t i = 0; i < mNumberEdits.size(); ++i) {
    UIControlRecord theRecord = Record(2320 + static_cast<uint32_t>(i), kuictEditBox);
    // Six characters allow typed values from -99999 to 999999.
    theRecord.mMaxLength = 6;
    mNumberEdits[i] = ioScreen.AddControl(new UIEditBox(theForm, theRecord, kNumberEditPlaces[i]), kCTGroup, false);
  }
  UIControlRecord theLine = Record(2325, kuictEditBox);
  theLine.mMaxLength = 255;
  mLineEdit = ioScreen.AddControl(new UIEditBox(theForm, theLine, UIRectangle{390, 365, 300, 19}), kCTGroup, false);
  const std::array<UIRectangle, 3> theCombos{{{390, 365, 150, 19}, {550, 365, 110, 19}, {550, 405, 150, 19}}};
  for (size_t i = 0; i < mCombos.size(); ++i) {
    // These combos take IDs 2355 to 2357 and the scenario combos start at 2358, so a fourth combo
    // here would collide with them. They get the condition editor as well, so that a choice can
    // rebuild the automatic name.
    mCombos[i] = ioScreen.AddControl(new KDSETSCComboBox(theForm, Record(2355 + static_cast<uint32_t>(i), kuictComboBox), theCombos[i], inEditor),
                                     kCTGroup, false);
  }
  for (size_t i = 0; i < mScenarioCombos.size(); ++i) {
    // The four combos stand 20 units apart, at heights 345, 365, 385 and 405.
    mScenarioCombos[i] = ioScreen.AddControl(
        new KDSETSEScenarioComboBox(theForm, Record(2358 + static_cast<uint32_t>(i), kuictComboBox),
                                    UIRectangle{390, 345 + 20.0f * static_cast<float>(i), 200, 19}, kSETSTriggers, kSETSConditions, &ioScreen),
        kCTGroup, false);
  }
  for (size_t i = 0; i < mCheckBoxes.size(); ++i) {
    // The boxes stand side by side at 230, 390 and 550.
    mCheckBoxes[i] = ioScreen.AddControl(new KDSETSTextCheckBox(theForm, Record(2340 + static_cast<uint32_t>(i), kuictCheckBox),
                                                        UIRectangle{230 + 160.0f * static_cast<float>(i), 385, 150, 16}),
                                         kCTGroup, false);
  }
  for (size_t i = 0; i < mPlayerCombos.size(); ++i) {
    // The first chooser stands at 230, 365 and the second at 390, 405, which leaves the place at
    // 390, 365 to the combos and the line box.
    mPlayerCombos[i] = ioScreen.AddControl(new KDSETSUICBPlayer(theForm, Record(2350 + static_cast<uint32_t>(i), kuictComboBox),
                                                                UIRectangle{i == 0 ? 230.0f : 390.0f, i == 0 ? 365.0f : 405.0f, 150, 19}, &ioScreen),
                                           kCTGroup, false);
  }
  for (size_t i = 0; i < mRadios.size(); ++i) {
    mRadios[i] = ioScreen.AddControl(new KDSETSTextRadioButton(theForm, Record(2330 + static_cast<uint32_t>(i), kuictCheckBox),
                                                       UIRectangle{700, 345 + 20.0f * static_cast<float>(i), 95, 16}, 2330),
                                     kCTGroup, false);
  }
  mSlider = ioScreen.AddControl(new UISlider(theForm, Record(2370, kuictSlider), UIRectangle{550, 405, 150, 16}), kCTGroup, false);
}

// Covers only labels and number boxes, the kinds KDSETSCTGame moves. A type that moves another
// kind of control needs its place restored here too.
void KDSETSCControlSet::PlaceAsMade() {
  for (size_t i = 0; i < mLabels.size(); ++i) KDSETSEControlSet::PlaceBox(mLabels[i], kLabelPlaces[i]);
  for (size_t i = 0; i < mNumberEdits.size(); ++i) KDSETSEControlSet::PlaceBox(mNumberEdits[i], kNumberEditPlaces[i]);
}

// HideControls relies on this list, so a control added to the set must be added here as well, or
// it stays on the screen when the type changes.
std::vector<UIControl*> KDSETSCControlSet::All() const {
  std::vector<UIControl*> theAll(mLabels.begin(), mLabels.end());
  theAll.insert(theAll.end(), mNumberEdits.begin(), mNumberEdits.end());
  theAll.push_back(mLineEdit);
  theAll.insert(theAll.end(), mCombos.begin(), mCombos.end());
  theAll.insert(theAll.end(), mScenarioCombos.begin(), mScenarioCombos.end());
  theAll.insert(theAll.end(), mCheckBoxes.begin(), mCheckBoxes.end());
  theAll.insert(theAll.end(), mPlayerCombos.begin(), mPlayerCombos.end());
  theAll.insert(theAll.end(), mRadios.begin(), mRadios.end());
  theAll.push_back(mSlider);
  return theAll;
}

// ---- The interface's shared steps ------------------------------------------------------

void KDSETSConditionType::HideControls(KDSETSCControlSet& ioControls) {
  for (UIControl* theControl : ioControls.All()) ioControls.mScreen.SetShown(theControl, false);
}

void KDSETSConditionType::Show(KDSETSCControlSet& ioControls, UIControl* inControl, bool inShown) {
  ioControls.mScreen.SetShown(inControl, inShown);
}

// inLabel is an index into mLabels, 0 to 4, not a control ID. The text is set before the label
// appears, so the previous type's wording is not shown.
void KDSETSConditionType::ShowLabel(KDSETSCControlSet& ioControls, int32_t inLabel, uint32_t inString) {
  UITextLabel* theLabel = ioControls.mLabels[static_cast<size_t>(inLabel)];
  theLabel->SetText(KDSETriggerScreen::Text(inString));
  Show(ioControls, theLabel);
}

void KDSETSConditionType::ShowTitle(KDSETSCControlSet& ioControls, uint32_t inString) { ShowLabel(ioControls, 0, inString); }

// ---- Always true -------------------------------------------------------------------------

void KDSETSCTAlwaysTrue::LayOutControls(KDSETSCControlSet& ioControls) {
  // The built-in condition keeps its name and cannot be copied or deleted.
  UIForm* theForm = ioControls.mScreen.GetForm();
  // These controls belong to the screen's form and not to the shared set, so they are looked up by
  // ID, and one the form does not have is skipped.
  for (const uint32_t theID : {kSETCTypeLabel, kSETCTypeCombo, kSETSNameBox, kSETSNameLabel, kSETSDuplicateButton, kSETSDeleteButton}) {
    if (UIControl* theControl = theForm->GetControlByID(theID)) Show(ioControls, theControl, false);
  }
}

// The roles are reversed for this type: laying out hides the screen's controls and hiding brings
// them back. The two ID lists must stay the same, or a control would remain hidden for the next
// condition. The base version is not called, as this type shows nothing from the set.
void KDSETSCTAlwaysTrue::HideControls(KDSETSCControlSet& ioControls) {
  UIForm* theForm = ioControls.mScreen.GetForm();
  for (const uint32_t theID : {kSETCTypeLabel, kSETCTypeCombo, kSETSNameBox, kSETSNameLabel, kSETSDuplicateButton, kSETSDeleteButton}) {
    if (UIControl* theControl = theForm->GetControlByID(theID)) Show(ioControls, theControl, true);
  }
}

// ---- Player resource ----------------------------------------------------------------------

void KDSETSCTPlayerResource::ShowComparedWith(KDSETSCControlSet& ioControls, bool inOtherPlayer) {
  Show(ioControls, ioControls.mNumberEdits[0], !inOtherPlayer);
  Show(ioControls, ioControls.mPlayerCombos[1], inOtherPlayer);
  Show(ioControls, ioControls.mCombos[2], inOtherPlayer);
}

void KDSETSCTPlayerResource::LayOutControls(KDSETSCControlSet& c) {
  ShowTitle(c, 30331);
  CTSelectPlayer(*c.mPlayerCombos[0], 7);
  Show(c, c.mPlayerCombos[0]);
  ShowLabel(c, 2, 30334);
  // The alignment belongs to the shared label, so HideControls sets it back to 1 for the other
  // types.
  c.mLabels[2]->SetAlignment(2);
  c.mCombos[0]->SetNames(CTAttributes());
  Show(c, c.mCombos[0]);
  c.mCombos[1]->SetNames(CTStrings(kCTComparisonStrings, 5));
  Show(c, c.mCombos[1]);
  c.mRadios[0]->SetText(KDSETriggerScreen::Text(30337));
  c.mRadios[1]->SetText(KDSETriggerScreen::Text(30336));
  Show(c, c.mRadios[0]);
  Show(c, c.mRadios[1]);
  c.mNumberEdits[0]->SetText("0");
  Show(c, c.mNumberEdits[0]);
  CTSelectPlayer(*c.mPlayerCombos[1], 8);
  c.mCombos[2]->SetNames(CTAttributes());
  c.mRadios[0]->SetChecked(true);
  c.mRadios[1]->SetChecked(false);
  // The radios' handlers are attached only in FillControls, so the state matching the first radio
  // is set directly here.
  ShowComparedWith(c, false);
}

void KDSETSCTPlayerResource::HideControls(KDSETSCControlSet& c) {
  // The game counter editor uses the same radios, so the handlers that FillControls attached must
  // not outlast this type's turn; they would go on showing this type's choosers.
  for (UIRadioButton* theRadio : c.mRadios) theRadio->SetTriggerEvent(kuitrChanged, nullptr);
  c.mLabels[2]->SetAlignment(1);
  KDSETSConditionType::HideControls(c);
}

// Both sides of the comparison are read, including the hidden one, so switching the radio back
// later finds the earlier threshold or other player again. mCompareOthers alone records which side
// was chosen.
void KDSETSCTPlayerResource::ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& c) {
  ioCondition.mPlayers = CTPlayer(*c.mPlayerCombos[0], ioCondition.mPlayers);
  ioCondition.mValueCode = CTChosen(*c.mCombos[0], ioCondition.mValueCode);
  ioCondition.mComparison = CTChosen(*c.mCombos[1], ioCondition.mComparison);
  ioCondition.mThreshold = KDSETSReadInteger(c.mNumberEdits[0]->GetText(0));
  ioCondition.mOtherPlayers = CTPlayer(*c.mPlayerCombos[1], ioCondition.mOtherPlayers);
  ioCondition.mOtherValueCode = CTChosen(*c.mCombos[2], ioCondition.mOtherValueCode);
  ioCondition.mCompareOthers = c.mRadios[1]->GetChecked() ? 1 : 0;
}

void KDSETSCTPlayerResource::FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& c) {
  c.mPlayerCombos[0]->SelectValue(inCondition.mPlayers);
  c.mCombos[0]->SelectLine(inCondition.mValueCode);
  c.mCombos[1]->SelectLine(inCondition.mComparison);
  c.mNumberEdits[0]->SetText(std::to_string(inCondition.mThreshold));
  c.mPlayerCombos[1]->SelectValue(inCondition.mOtherPlayers);
  c.mCombos[2]->SelectLine(inCondition.mOtherValueCode);
  const bool theOther = inCondition.mCompareOthers != 0;
  c.mRadios[theOther ? 1 : 0]->SetChecked(true);
  c.mRadios[theOther ? 0 : 1]->SetChecked(false);
  // Sets the visible side from the stored flag directly, without depending on a change event from
  // the radios.
  ShowComparedWith(c, theOther);
  KDSETSCControlSet* theControls = &c;
  for (size_t i = 0; i < c.mRadios.size(); ++i) {
    KDSETSCallEvent::Attach(c.mRadios[i], kuitrChanged, [theControls, i](uintptr_t inChecked) {
      // Only the radio being checked acts. When the choice moves from the first to the second, the
      // first one's unchecking is ignored; otherwise it would ask for the number box again. The
      // captured pointer is to the set the condition editor owns.
      if (inChecked != 0) ShowComparedWith(*theControls, i == 1);
    });
  }
}

// ---- Player research ---------------------------------------------------------------------

KDSETSCTPlayerResearch::KDSETSCTPlayerResearch() {
  std::vector<int32_t> theIDs;
  gTechTree.CollectTechIDs(theIDs);
  // Epochs are looked up in the tree by ID like the technologies, so they pass through the same
  // filter below and can drop out.
  for (int32_t theEpoch = 5; theEpoch <= 9; ++theEpoch) theIDs.push_back(theEpoch);
  std::vector<std::pair<std::string, int32_t>> theNamed;
  for (const int32_t theID : theIDs) {
    const KDTechTreeNode* theNode = gTechTree.GetDatabaseRecord(theID);
    if (theNode == nullptr || theNode->mData == nullptr) continue;
    const KDTechTreeNodeData& theData = *theNode->mData;
    // An entry is listed only if flag 2 is set and flag 0 is clear.
    if (!theData.mFlags.test(2) || theData.mFlags.test(0)) continue;
    // A node tied to a unit class goes by that class's full name; with no class number, or no
    // class found for it, the node's own name string is used.
    const KDUnitClass* theClass = theData.mUnitClass >= 0 ? KDGetUnitClass(theData.mUnitClass) : nullptr;
    const std::string theName = theClass != nullptr ? theClass->GetFullNameString().ToUTF8()
                                                    : KDGetString(static_cast<uint32_t>(theData.mNameStringID)).ToUTF8();
    theNamed.emplace_back(theName, theID);
  }
  // Names compare byte by byte in UTF-8, so capitals come before small letters and accented
  // letters after plain ones. The stable sort keeps entries with equal names in the order they
  // were collected.
  std::stable_sort(theNamed.begin(), theNamed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [theName, theID] : theNamed) {
    mTechnologyIDs.push_back(theID);
    mTechnologyNames.emplace_back(theName);
  }
}

void KDSETSCTPlayerResearch::LayOutControls(KDSETSCControlSet& c) {
  ShowTitle(c, 30339);
  CTSelectPlayer(*c.mPlayerCombos[0], 7);
  Show(c, c.mPlayerCombos[0]);
  ShowLabel(c, 1, 30340);
  c.mCombos[0]->SetNames(mTechnologyNames);
  Show(c, c.mCombos[0]);
}

void KDSETSCTPlayerResearch::ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& c) {
  ioCondition.mPlayers = CTPlayer(*c.mPlayerCombos[0], ioCondition.mPlayers);
  const int32_t theLine = c.mCombos[0]->GetSelectedLine();
  // The list is sorted by name, so the line has to be translated into an ID. Without a valid line
  // the stored ID stays.
  if (theLine >= 0 && static_cast<size_t>(theLine) < mTechnologyIDs.size()) {
    ioCondition.mEpochOrTech = mTechnologyIDs[static_cast<size_t>(theLine)];
  }
}

void KDSETSCTPlayerResearch::FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& c) {
  c.mPlayerCombos[0]->SelectValue(inCondition.mPlayers);
  const auto theFound = std::find(mTechnologyIDs.begin(), mTechnologyIDs.end(), inCondition.mEpochOrTech);
  // An ID missing from the list, such as one the filter dropped, gives line -1. ReadControls then
  // finds no selection and leaves the stored ID alone, so merely showing the condition does not
  // change it.
  c.mCombos[0]->SelectLine(theFound == mTechnologyIDs.end() ? -1 : static_cast<int32_t>(theFound - mTechnologyIDs.begin()));
}

// ---- Player defeated ---------------------------------------------------------------------

void KDSETSCTPlayerDefeated::LayOutControls(KDSETSCControlSet& c) {
  ShowTitle(c, 30339);
  CTSelectPlayer(*c.mPlayerCombos[0], 7);
  Show(c, c.mPlayerCombos[0]);
}

// Writes mPlayers only; settings left in the condition by another type remain untouched.
void KDSETSCTPlayerDefeated::ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& c) {
  ioCondition.mPlayers = CTPlayer(*c.mPlayerCombos[0], ioCondition.mPlayers);
}

void KDSETSCTPlayerDefeated::FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& c) {
  c.mPlayerCombos[0]->SelectValue(inCondition.mPlayers);
}

// ---- Trigger attribute --------------------------------------------------------------------

void KDSETSCTTriggerAttribute::LayOutControls(KDSETSCControlSet& c) {
  ShowTitle(c, 30327);
  ShowLabel(c, 1, 30328);
  std::vector<UWideString> theNames;
  // The list is fetched anew at each layout, so added or renamed triggers appear the next time the
  // type is shown. Without a manager the chooser is simply empty.
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListTriggerNames(theNames);
  c.mScenarioCombos[0]->SetNames(theNames);
  c.mScenarioCombos[0]->mListKind = kSETSTriggers;
  Show(c, c.mScenarioCombos[0]);
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(30329));
  c.mCheckBoxes[1]->SetText(KDSETriggerScreen::Text(30330));
  c.mCheckBoxes[0]->SetChecked(false);
  c.mCheckBoxes[1]->SetChecked(false);
  Show(c, c.mCheckBoxes[0]);
  Show(c, c.mCheckBoxes[1]);
}

void KDSETSCTTriggerAttribute::ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& c) {
  // The line is stored as the trigger's number, so it follows the order in which ListTriggerNames
  // returns the names.
  ioCondition.mTrigger = CTChosen(*c.mScenarioCombos[0], ioCondition.mTrigger);
  // The two tests are independent flags: both, one or neither may be set.
  ioCondition.mTestActive = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
  ioCondition.mTestFired = c.mCheckBoxes[1]->GetChecked() ? 1 : 0;
}

void KDSETSCTTriggerAttribute::FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& c) {
  c.mScenarioCombos[0]->SelectLine(inCondition.mTrigger);
  c.mCheckBoxes[0]->SetChecked(inCondition.mTestActive != 0);
  c.mCheckBoxes[1]->SetChecked(inCondition.mTestFired != 0);
}

// ---- Diplomacy ---------------------------------------------------------------------------

void KDSETSCTDiplomacy::LayOutControls(KDSETSCControlSet& c) {
  ShowTitle(c, 30342);
  ShowLabel(c, 3, 20523);
  CTSelectPlayer(*c.mPlayerCombos[0], 7);
  Show(c, c.mPlayerCombos[0]);
  ShowLabel(c, 1, 30343);
  CTSelectPlayer(*c.mPlayerCombos[1], 8);
  Show(c, c.mPlayerCombos[1]);
  ShowLabel(c, 2, 30344);
  // Two lines, so a chosen stance is stored as 0 or 1.
  c.mCombos[0]->SetNames(CTStrings(kCTDiplomacyStrings, 2));
  Show(c, c.mCombos[0]);
}

void KDSETSCTDiplomacy::ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& c) {
  ioCondition.mPlayers = CTPlayer(*c.mPlayerCombos[0], ioCondition.mPlayers);
  ioCondition.mOtherPlayers = CTPlayer(*c.mPlayerCombos[1], ioCondition.mOtherPlayers);
  ioCondition.mStance = CTChosen(*c.mCombos[0], ioCondition.mStance);
}

void KDSETSCTDiplomacy::FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& c) {
  c.mPlayerCombos[0]->SelectValue(inCondition.mPlayers);
  c.mPlayerCombos[1]->SelectValue(inCondition.mOtherPlayers);
  c.mCombos[0]->SelectLine(inCondition.mStance);
}

// ---- Game ----------------------------------------------------------------------------------

void KDSETSCTGame::ShowChecked(KDSETSCControlSet& c) {
  const bool theSetting = c.mCheckBoxes[0]->GetChecked(), theTime = c.mCheckBoxes[1]->GetChecked(),
             theHour = c.mCheckBoxes[2]->GetChecked();
  Show(c, c.mCombos[0], theSetting);
  // The explicit element type lets labels and edit boxes, which have different pointer types,
  // share one list.
  for (UIControl* theControl : std::initializer_list<UIControl*>{c.mLabels[1], c.mNumberEdits[0], c.mLabels[2], c.mNumberEdits[1]}) {
    Show(c, theControl, theTime);
  }
  Show(c, c.mSlider, theHour);
  Show(c, c.mLabels[3], theHour);
}

void KDSETSCTGame::LayOutControls(KDSETSCControlSet& c) {
  ShowTitle(c, 30345);
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(30346));
  c.mCheckBoxes[1]->SetText(KDSETriggerScreen::Text(30347));
  c.mCheckBoxes[2]->SetText(KDSETriggerScreen::Text(30399));
  c.mCombos[0]->SetNames(CTStrings(kCTSettingStrings, 3));
  // The texts are set without ShowLabel, because ShowChecked decides whether these labels are
  // visible.
  c.mLabels[1]->SetText(KDSETriggerScreen::Text(30313));
  c.mLabels[2]->SetText(KDSETriggerScreen::Text(30314));
  c.mNumberEdits[0]->SetText("0");
  c.mNumberEdits[1]->SetText("0");
  // The time range's boxes stand under their labels, clear of the hour box
  // that shares their usual row and of the difficulty combo; HideControls
  // puts them back.
  KDSETSEControlSet::PlaceBox(c.mLabels[1], UIRectangle{230, 345, 75, 16});
  KDSETSEControlSet::PlaceBox(c.mLabels[2], UIRectangle{310, 345, 75, 16});
  KDSETSEControlSet::PlaceBox(c.mNumberEdits[0], UIRectangle{230, 365, 70, 19});
  KDSETSEControlSet::PlaceBox(c.mNumberEdits[1], UIRectangle{310, 365, 70, 19});
  // The slider stands for an hour, so its highest position is 23.
  c.mSlider->SetRangeMaximum(23);
  KDSETSCControlSet* theControls = &c;
  for (UICheckBox* theBox : c.mCheckBoxes) {
    Show(c, theBox);
    // The handler ignores the event's value and reads all three boxes again, so one function
    // serves them all.
    KDSETSCallEvent::Attach(theBox, kuitrChanged, [theControls](uintptr_t) { ShowChecked(*theControls); });
  }
  // Keeps the number in label 3 in step while the slider is moved.
  KDSETSCallEvent::Attach(c.mSlider, kuitrChanged, [theControls](uintptr_t inPosition) {
    theControls->mLabels[3]->SetText(std::to_string(inPosition));
  });
  ShowChecked(c);
}

// The trigger attribute editor also uses the first two check boxes, so the handlers are removed
// before the controls pass on. The moved labels and number boxes go back to their usual places
// here, since the base version only hides.
void KDSETSCTGame::HideControls(KDSETSCControlSet& c) {
  for (UICheckBox* theBox : c.mCheckBoxes) theBox->SetTriggerEvent(kuitrChanged, nullptr);
  c.mSlider->SetTriggerEvent(kuitrChanged, nullptr);
  c.PlaceAsMade();
  KDSETSConditionType::HideControls(c);
}

void KDSETSCTGame::ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& c) {
  ioCondition.mTestDifficulty = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
  ioCondition.mDifficultyBand = CTChosen(*c.mCombos[0], ioCondition.mDifficultyBand);
  ioCondition.mTestTime = c.mCheckBoxes[1]->GetChecked() ? 1 : 0;
  // Seconds cannot be negative: a typed sign is dropped.
  ioCondition.mTimeFrom = static_cast<uint32_t>(std::abs(static_cast<int64_t>(KDSETSReadInteger(c.mNumberEdits[0]->GetText(0)))));
  // Widening to 64 bits before abs matters for the lowest 32-bit value: -2147483648 has no
  // positive 32-bit counterpart, but its magnitude fits the unsigned field.
  ioCondition.mTimeTo = static_cast<uint32_t>(std::abs(static_cast<int64_t>(KDSETSReadInteger(c.mNumberEdits[1]->GetText(0)))));
  // Keeps mTimeFrom no greater than mTimeTo by lowering the start, not by swapping: 300 to 120 is
  // stored as 120 to 120.
  if (ioCondition.mTimeTo < ioCondition.mTimeFrom) ioCondition.mTimeFrom = ioCondition.mTimeTo;
  ioCondition.mTestHour = c.mCheckBoxes[2]->GetChecked() ? 1 : 0;
  // The hour, like the difficulty and the times, is stored even when its box is unchecked, so a
  // setting survives being switched off and on.
  ioCondition.mHour = c.mSlider->GetPosition();
}

void KDSETSCTGame::FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& c) {
  c.mCheckBoxes[0]->SetChecked(inCondition.mTestDifficulty != 0);
  c.mCombos[0]->SelectLine(inCondition.mDifficultyBand);
  c.mCheckBoxes[1]->SetChecked(inCondition.mTestTime != 0);
  c.mNumberEdits[0]->SetText(std::to_string(inCondition.mTimeFrom));
  c.mNumberEdits[1]->SetText(std::to_string(inCondition.mTimeTo));
  c.mCheckBoxes[2]->SetChecked(inCondition.mTestHour != 0);
  c.mSlider->SetPosition(inCondition.mHour);
  // Reads the position back from the slider, so the label shows what the slider actually holds.
  c.mLabels[3]->SetText(std::to_string(c.mSlider->GetPosition()));
  ShowChecked(c);
}

// ---- Game counter --------------------------------------------------------------------------

void KDSETSCTGameCounter::LayOutControls(KDSETSCControlSet& c) {
  ShowTitle(c, 30497);
  c.mRadios[0]->SetText(KDSETriggerScreen::Text(30498));
  c.mRadios[1]->SetText(KDSETriggerScreen::Text(30499));
  Show(c, c.mRadios[0]);
  Show(c, c.mRadios[1]);
  c.mNumberEdits[0]->SetText("0");
  Show(c, c.mNumberEdits[0]);
  ShowLabel(c, 1, 30379);
  KDSETSCControlSet* theControls = &c;
  for (size_t i = 0; i < c.mRadios.size(); ++i) {
    // Only the radio being checked acts; the first shows the number box with its label and the
    // second hides them. FillControls does not set their visibility itself, so these handlers must
    // be attached before it runs.
    KDSETSCallEvent::Attach(c.mRadios[i], kuitrChanged, [theControls, i](uintptr_t inChecked) {
      if (inChecked == 0) return;
      Show(*theControls, theControls->mLabels[1], i == 0);
      Show(*theControls, theControls->mNumberEdits[0], i == 0);
    });
  }
}

void KDSETSCTGameCounter::HideControls(KDSETSCControlSet& c) {
  for (UIRadioButton* theRadio : c.mRadios) theRadio->SetTriggerEvent(kuitrChanged, nullptr);
  KDSETSConditionType::HideControls(c);
}

void KDSETSCTGameCounter::ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& c) {
  // With the second radio chosen only the flag is cleared. The hidden number is not read, so
  // mTimeTo keeps its earlier value.
  if (!c.mRadios[0]->GetChecked()) {
    ioCondition.mTestTime = 0;
    return;
  }
  ioCondition.mTestTime = 1;
  ioCondition.mTimeTo = static_cast<uint32_t>(std::abs(static_cast<int64_t>(KDSETSReadInteger(c.mNumberEdits[0]->GetText(0)))));
  // This type has no control for mTimeFrom, which may still hold a value from the game type using
  // the same fields. It is lowered when needed to keep the range in order: a start of 100 with a
  // typed 60 becomes 60.
  if (ioCondition.mTimeTo < ioCondition.mTimeFrom) ioCondition.mTimeFrom = ioCondition.mTimeTo;
}

void KDSETSCTGameCounter::FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& c) {
  // Only the exact value 1 selects the first radio; anything else selects the second.
  const int32_t theRadio = inCondition.mTestTime == 1 ? 0 : 1;
  c.mRadios[static_cast<size_t>(theRadio)]->Check();
  c.mNumberEdits[0]->SetText(std::to_string(inCondition.mTimeTo));
}

// ---- Chat message -------------------------------------------------------------------------

void KDSETSCTChatMessage::LayOutControls(KDSETSCControlSet& c) {
  ShowTitle(c, 30406);
  ShowLabel(c, 1, 20523);
  CTSelectPlayer(*c.mPlayerCombos[0], 7);
  Show(c, c.mPlayerCombos[0]);
  c.mLineEdit->SetText(std::string());
  Show(c, c.mLineEdit);
  KDSETriggerScreen* theScreen = &c.mScreen;
  // Finishing the entry in the line box asks the screen to rename the entry. The lambda holds the
  // screen itself, not the control set.
  KDSETSCallEvent::Attach(c.mLineEdit, kuitrEntered, [theScreen](uintptr_t) { theScreen->RenameEntry(); });
}

void KDSETSCTChatMessage::HideControls(KDSETSCControlSet& c) {
  // The handler belongs to this type only, so it is detached before the shared line box is hidden.
  c.mLineEdit->SetTriggerEvent(kuitrEntered, nullptr);
  KDSETSConditionType::HideControls(c);
}

void KDSETSCTChatMessage::ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& c) {
  // Unlike a chooser without a selection, an empty box does write: it clears the stored text.
  ioCondition.mText = UWideString(c.mLineEdit->GetText(0));
  ioCondition.mPlayers = CTPlayer(*c.mPlayerCombos[0], ioCondition.mPlayers);
}

void KDSETSCTChatMessage::FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& c) {
  c.mLineEdit->SetText(inCondition.mText.ToUTF8());
  c.mPlayerCombos[0]->SelectValue(inCondition.mPlayers);
}

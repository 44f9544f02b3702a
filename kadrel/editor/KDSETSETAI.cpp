// The computer-player category editor.
#include "kadrel/editor/KDSETSETAI.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UISlider.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/editor/KDSEESliderChange.h"
#include "kadrel/editor/KDSETSETObject.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
constexpr uint32_t kAIETitle = 30459, kAIEActions = 29690, kAIEPlayerLabel = 20523;
// This must match the number of editors the constructor installs in mTypeEditors, slots 0 to 6. A
// new action needs both a higher count and an editor in the new slot.
constexpr int32_t kAIEActionCount = 7;
/// A random computer player, all computer players and each single player.
constexpr uint32_t kAIEPlayerMask = 148;
}  // namespace

// The slot in mTypeEditors is the action number, so the order of these assignments fixes which
// editor serves which value of mAISubtype. Reordering them would show stored effects with the
// wrong controls.
KDSETSETAI::KDSETSETAI(KDSETriggerScreen* inScreen) : KDSETSETCategory(inScreen, kAIETitle, kAIEActions, kAIEActionCount) {
  mTypeEditors[0] = std::make_unique<KDSETSETModifyAIMilitaryTarget>();
  mTypeEditors[1] = std::make_unique<KDSETSETCreateAIMilitaryGroup>();
  mTypeEditors[2] = std::make_unique<KDSETSETBuildObject>();
  mTypeEditors[3] = std::make_unique<KDSETSETMaintainObject>();
  mTypeEditors[4] = std::make_unique<KDSETSETToggleAI>();
  mTypeEditors[5] = std::make_unique<KDSETSETSetAIAttribute>();
  mTypeEditors[6] = std::make_unique<KDSETSETSetFavoriteUnit>();
}

// The reference lets one method both read the action of an effect and change it in place.
int32_t& KDSETSETAI::Action(KDSMEffect& ioEffect) const { return ioEffect.mAISubtype; }

// The header owns label 2 and player combo 0. The type editors below start at label 3 and use none
// of the player combos, so header and type controls can be on screen together.
void KDSETSETAI::LayOutHeader(KDSETSEControlSet& c) {
  c.ShowLabel(2, kAIEPlayerLabel, 500, 345, 60);
  KDSETSUICBPlayer* theCombo = c.mPlayerCombos[0];
  KDSETSEControlSet::Place(theCombo, 560, 345, 175);
  KDSETSEControlSet::SetMask(theCombo, kAIEPlayerMask);
  c.Show(theCombo);
}

void KDSETSETAI::HideHeader(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[2]);
  c.Hide(c.mPlayerCombos[0]);
}

void KDSETSETAI::ReadHeader(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mTargetPlayers = KDSETSEControlSet::PlayerValue(c.mPlayerCombos[0], ioEffect.mTargetPlayers);
}

void KDSETSETAI::FillHeader(const KDSMEffect& inEffect, KDSETSEControlSet& c) { KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers); }

// ---- Area or object ---------------------------------------------------------------------------

namespace {
constexpr float kAIERow1 = 365.0f, kAIERow2 = 385.0f, kAIERow3 = 405.0f;
constexpr uint32_t kAIEAreaRadio = 30382, kAIEObjectRadio = 30383;

// Takes the strings from consecutive ids: a first id of 29625 and a count of 8 give 29625 to
// 29632, in combo line order.
std::vector<UWideString> AIEStrings(uint32_t inFirst, int32_t inCount) {
  std::vector<UWideString> theTexts;
  for (int32_t i = 0; i < inCount; ++i) theTexts.push_back(KDGetString(inFirst + static_cast<uint32_t>(i)));
  return theTexts;
}

void AIEShowRadio(KDSETSEControlSet& c, size_t inRadio, uint32_t inString, float inX, float inY) {
  c.mRadios[inRadio]->SetText(KDSETriggerScreen::Text(inString));
  KDSETSEControlSet::Place(c.mRadios[inRadio], inX, inY, 95);
  c.Show(c.mRadios[inRadio]);
}

// Sets both radios of a pair, so the outcome does not depend on what either of them showed before.
void AIESelectRadio(KDSETSEControlSet& c, size_t inChecked, size_t inOther) {
  KDSETSECheck(c.mRadios[inChecked], true);
  KDSETSECheck(c.mRadios[inOther], false);
}

// A class id without a class still gets an entry, with an empty name. Skipping it would shift
// every later line against inClasses, which AIEReadClass indexes by line.
void AIEFillClasses(KDSETSNameComboBox* ioCombo, const std::vector<int32_t>& inClasses) {
  std::vector<UWideString> theNames;
  for (const int32_t theID : inClasses) {
    const KDUnitClass* theClass = KDGetUnitClass(theID);
    theNames.push_back(theClass != nullptr ? theClass->GetFullNameString() : UWideString());
  }
  KDSETSEHoldBack(ioCombo, [&] { ioCombo->SetNames(theNames); });
}

// Turns the chosen line back into a class id. With no line chosen, or an empty list, the field
// keeps the value it had.
void AIEReadClass(const KDSETSNameComboBox* inCombo, const std::vector<int32_t>& inClasses, int32_t& ioField) {
  const int32_t theLine = KDSETSEControlSet::Line(inCombo);
  if (theLine >= 0 && static_cast<size_t>(theLine) < inClasses.size()) ioField = inClasses[static_cast<size_t>(theLine)];
}
}  // namespace

// The line number in the combo is itself the area or object number that the effect stores, so the
// names must stay in the manager's order. Without a scenario manager the name list is empty and
// the combo ends up with no names.
void KDSEEUseObjectArea::List(UITextLabel* ioLabel, KDSETSNameComboBox* ioCombo, bool inAreas) {
  std::vector<UWideString> theNames;
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) {
    if (inAreas) {
      theManager->ListAreaNames(theNames);
    } else {
      theManager->ListObjectNames(theNames);
    }
  }
  ioLabel->SetText(KDSETriggerScreen::Text(inAreas ? 30303 : 30302));
  // A scenario combo also records which kind of names it holds. Any other name combo just takes
  // the names.
  if (auto* theScenario = dynamic_cast<KDSETSEScenarioComboBox*>(ioCombo)) theScenario->mListKind = inAreas ? kSETSAreas : kSETSObjects;
  KDSETSEHoldBack(ioCombo, [&] { ioCombo->SetNames(theNames); });
}

int32_t KDSEEUseObjectArea::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  List(mLabel, mCombo, mAreaRadio->GetChecked());
  KDSETSESelect(mCombo, 0);
  return kuieDone;
}

// Uses two radios in a row, starting at mAreaRadio: 2 and 3 for the military target, 0 and 1 for
// the military group. The label text and the empty combo only hold the place until FillTarget
// knows whether areas or objects are wanted.
void KDSETSETAITarget::LayOutTarget(KDSETSEControlSet& c, float inX, float inY) {
  AIEShowRadio(c, mAreaRadio, kAIEAreaRadio, inX, inY);
  AIEShowRadio(c, mAreaRadio + 1, kAIEObjectRadio, inX, inY + 20);
  c.mLabels[3]->SetText("----");
  KDSETSEControlSet::Place(c.mLabels[3], inX + 100, inY, 60);
  c.Show(c.mLabels[3]);
  KDSETSEControlSet::Place(c.mScenarioCombos[1], inX + 100, inY + 20, 175);
  KDSETSEHoldBack(c.mScenarioCombos[1], [&] { c.mScenarioCombos[1]->ClearNames(); });
  c.Show(c.mScenarioCombos[1]);
}

// The order matters: the names are listed first so that the stored line exists when it is
// selected, and the event is attached last because it would put the line back to 0.
void KDSETSETAITarget::FillTarget(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  const bool theArea = inEffect.mAlternateMode != 0;
  AIESelectRadio(c, theArea ? mAreaRadio : mAreaRadio + 1, theArea ? mAreaRadio + 1 : mAreaRadio);
  KDSEEUseObjectArea::List(c.mLabels[3], c.mScenarioCombos[1], theArea);
  KDSETSESelect(c.mScenarioCombos[1], theArea ? inEffect.mTargetArea : inEffect.mAIObject);
  // One event object serves both radios. It keeps plain pointers to the label, the combo and the
  // area radio, so those controls must outlive its attachment.
  auto* theEvent = new KDSEEUseObjectArea(c.mLabels[3], c.mScenarioCombos[1], c.mRadios[mAreaRadio]);
  c.mRadios[mAreaRadio]->SetTriggerEvent(kuitrChanged, theEvent);
  c.mRadios[mAreaRadio + 1]->SetTriggerEvent(kuitrChanged, theEvent);
  theEvent->Dereference();
}

// Writes only the field that belongs to the chosen mode. In area mode mAIObject keeps its old
// value, and in object mode mTargetArea does.
void KDSETSETAITarget::ReadTarget(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  const int32_t theLine = KDSETSEControlSet::Line(c.mScenarioCombos[1]);
  if (c.mRadios[mAreaRadio]->GetChecked()) {
    ioEffect.mAlternateMode = 1;
    ioEffect.mTargetArea = theLine;
  } else {
    ioEffect.mAlternateMode = 0;
    ioEffect.mAIObject = theLine;
  }
  // From here on a click on the radios no longer relists the combo, until FillTarget attaches a
  // new event.
  c.mRadios[mAreaRadio]->SetTriggerEvent(kuitrChanged, nullptr);
  c.mRadios[mAreaRadio + 1]->SetTriggerEvent(kuitrChanged, nullptr);
}

void KDSETSETAITarget::HideTarget(KDSETSEControlSet& c) {
  c.Hide(c.mRadios[mAreaRadio]);
  c.Hide(c.mRadios[mAreaRadio + 1]);
  c.Hide(c.mScenarioCombos[1]);
  c.Hide(c.mLabels[3]);
  c.mRadios[mAreaRadio]->SetTriggerEvent(kuitrChanged, nullptr);
  c.mRadios[mAreaRadio + 1]->SetTriggerEvent(kuitrChanged, nullptr);
  // FillTarget may have left the shared scenario combo marked as holding areas, so the mark goes
  // back to objects for the next user of the combo.
  c.mScenarioCombos[1]->mListKind = kSETSObjects;
}

// ---- Military target --------------------------------------------------------------------------

void KDSETSETModifyAIMilitaryTarget::LayOutControls(KDSETSEControlSet& c) {
  AIEShowRadio(c, 0, 30366, 230, kAIERow1);
  AIEShowRadio(c, 1, 20539, 230, kAIERow2);
  AIEShowRadio(c, 4, 20558, 330, kAIERow1);
  AIEShowRadio(c, 5, 20559, 330, kAIERow2);
  LayOutTarget(c, 440, kAIERow1);
}

// The two flags are tested differently: mValidateFirst counts as set for any value but 0,
// mOffensive only for 1. A stored 2 therefore selects radio 0 in the first pair but radio 5 in the
// second.
void KDSETSETModifyAIMilitaryTarget::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  FillTarget(inEffect, c);
  AIESelectRadio(c, inEffect.mValidateFirst != 0 ? 0 : 1, inEffect.mValidateFirst != 0 ? 1 : 0);
  AIESelectRadio(c, inEffect.mOffensive == 1 ? 4 : 5, inEffect.mOffensive == 1 ? 5 : 4);
}

void KDSETSETModifyAIMilitaryTarget::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ReadTarget(ioEffect, c);
  ioEffect.mValidateFirst = c.mRadios[0]->GetChecked() ? 1 : 0;
  ioEffect.mOffensive = c.mRadios[4]->GetChecked() ? 1 : 0;
}

void KDSETSETModifyAIMilitaryTarget::HideControls(KDSETSEControlSet& c) {
  // The target radios 2 and 3 are left out here because HideTarget deals with them.
  for (const size_t r : {0, 1, 4, 5}) c.Hide(c.mRadios[r]);
  HideTarget(c);
}

// ---- Military group ---------------------------------------------------------------------------

int32_t KDSETSETCAMGModifyObject::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  mEditor->MoveObject(*mControls, mToGroup);
  return kuieDone;
}

void KDSETSETCreateAIMilitaryGroup::MoveObject(KDSETSEControlSet& c, bool inToGroup) {
  UIListBox* theFrom = c.mListBoxes[inToGroup ? 0 : 1];
  UIListBox* theTo = c.mListBoxes[inToGroup ? 1 : 0];
  std::vector<int32_t>& theFromIDs = inToGroup ? mAvailableObjects : mChosenObjects;
  std::vector<int32_t>& theToIDs = inToGroup ? mChosenObjects : mAvailableObjects;
  const int32_t theLine = KDSETSEControlSet::Line(theFrom);
  // An event can arrive with no line selected; nothing moves then.
  if (theLine < 0 || static_cast<size_t>(theLine) >= theFromIDs.size()) return;
  const int32_t theObject = theFromIDs[static_cast<size_t>(theLine)];
  const auto thePlace = std::upper_bound(theToIDs.begin(), theToIDs.end(), theObject);
  // The place is kept as a number because the insert below invalidates the iterator, and the text
  // has to go in at the same index.
  const auto theAt = static_cast<size_t>(thePlace - theToIDs.begin());
  theToIDs.insert(thePlace, theObject);
  theFromIDs.erase(theFromIDs.begin() + theLine);
  // The engine's list has no insert: both are rebuilt from their texts.
  std::vector<std::string> theToLines;
  for (uint32_t i = 0; i < theTo->GetLineCount(); ++i) theToLines.push_back(theTo->GetLine(i));
  // The moved text must be fetched while the source list still has its lines, before either list
  // is emptied.
  theToLines.insert(theToLines.begin() + static_cast<std::ptrdiff_t>(theAt), theFrom->GetLine(static_cast<uint32_t>(theLine)));
  std::vector<std::string> theFromLines;
  for (uint32_t i = 0; i < theFrom->GetLineCount(); ++i) {
    if (static_cast<int32_t>(i) != theLine) theFromLines.push_back(theFrom->GetLine(i));
  }
  theTo->DeleteAllEntries();
  for (const std::string& theText : theToLines) theTo->AppendLine(theText);
  theFrom->DeleteAllEntries();
  for (const std::string& theText : theFromLines) theFrom->AppendLine(theText);
}

void KDSETSETCreateAIMilitaryGroup::LayOutControls(KDSETSEControlSet& c) {
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(20558));
  KDSETSEControlSet::Place(c.mCheckBoxes[0], 230, kAIERow1, 85);
  c.Show(c.mCheckBoxes[0]);
  c.mCheckBoxes[1]->SetText(KDSETriggerScreen::Text(20566));
  KDSETSEControlSet::Place(c.mCheckBoxes[1], 230, kAIERow2, 85);
  c.Show(c.mCheckBoxes[1]);
  LayOutTarget(c, 320, kAIERow1);
  // Below the header's player selector and the description box.
  c.ShowLabel(4, 20567, 600, 425, 195);
  c.ShowLabel(5, 20568, 600, 495, 195);
  c.mLabels[5]->SetAlignment(4);
  KDSETSEControlSet::PlaceBox(c.mListBoxes[0], UIRectangle{600, 442, 195, 50});
  KDSETSEControlSet::PlaceBox(c.mListBoxes[1], UIRectangle{600, 512, 195, 50});
  // List 0 holds the available objects and gets the event that moves into the group; list 1 holds
  // the group and gets the opposite one. Each event keeps plain pointers to this editor and to the
  // control set, so HideControls takes both events off again.
  for (const bool theToGroup : {true, false}) {
    auto* theEvent = new KDSETSETCAMGModifyObject(this, &c, theToGroup);
    c.mListBoxes[theToGroup ? 0 : 1]->SetTriggerEvent(kuitrChanged, theEvent);
    theEvent->Dereference();
    c.Show(c.mListBoxes[theToGroup ? 0 : 1]);
  }
}

void KDSETSETCreateAIMilitaryGroup::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  FillTarget(inEffect, c);
  if (c.mCheckBoxes[0]->GetChecked() != (inEffect.mOffensive != 0)) KDSETSECheck(c.mCheckBoxes[0], inEffect.mOffensive != 0);
  if (c.mCheckBoxes[1]->GetChecked() != (inEffect.mSecondarySwitch != 0)) KDSETSECheck(c.mCheckBoxes[1], inEffect.mSecondarySwitch != 0);
  c.mListBoxes[0]->DeleteAllEntries();
  c.mListBoxes[1]->DeleteAllEntries();
  mAvailableObjects.clear();
  mChosenObjects = inEffect.mGroupObjects;
  // The binary search below and the upper_bound in MoveObject both need ascending ids, which the
  // stored group is not assumed to have.
  std::sort(mChosenObjects.begin(), mChosenObjects.end());
  std::vector<UWideString> theNames;
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListObjectNames(theNames);
  // The built-in object 0 is never offered.
  for (size_t i = 1; i < theNames.size(); ++i) {
    const auto theObject = static_cast<int32_t>(i);
    const bool theChosen = std::binary_search(mChosenObjects.begin(), mChosenObjects.end(), theObject);
    if (!theChosen) mAvailableObjects.push_back(theObject);
    // A player-written name may contain characters the list would take as markup, so it is escaped
    // first.
    c.mListBoxes[theChosen ? 1 : 0]->AppendLine(UIMarkup::Escape(theNames[i].ToUTF8()));
  }
  // Chosen objects with no entry keep their place in the group.
  std::vector<int32_t> theListed;
  for (const int32_t theObject : mChosenObjects) {
    if (theObject >= 1 && static_cast<size_t>(theObject) < theNames.size()) theListed.push_back(theObject);
  }
  mChosenObjects = theListed;
}

void KDSETSETCreateAIMilitaryGroup::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ReadTarget(ioEffect, c);
  ioEffect.mOffensive = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
  ioEffect.mSecondarySwitch = c.mCheckBoxes[1]->GetChecked() ? 1 : 0;
  // The group comes from the id vector that MoveObject maintains, not from the list box texts,
  // which carry no object numbers.
  ioEffect.mGroupObjects = mChosenObjects;
}

void KDSETSETCreateAIMilitaryGroup::HideControls(KDSETSEControlSet& c) {
  HideTarget(c);
  c.Hide(c.mLabels[4]);
  c.Hide(c.mLabels[5]);
  // The label is shared with other type editors, so the alignment set in LayOutControls must not
  // stay behind.
  c.mLabels[5]->SetAlignment(1);
  c.Hide(c.mCheckBoxes[0]);
  c.Hide(c.mCheckBoxes[1]);
  for (UIListBox* theList : c.mListBoxes) {
    c.Hide(theList);
    theList->SetTriggerEvent(kuitrChanged, nullptr);
  }
}

// ---- Build and maintain -----------------------------------------------------------------------

void KDSETSETBuildObject::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(3, 30302, 230, kAIERow1, 60);
  KDSETSEControlSet::Place(c.mScenarioCombos[1], 290, kAIERow1, 200);
  KDSEEUseObjectArea::List(c.mLabels[3], c.mScenarioCombos[1], false);
  c.mLabels[3]->SetText(KDSETriggerScreen::Text(30302));
  c.Show(c.mScenarioCombos[1]);
}

void KDSETSETBuildObject::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) { KDSETSESelect(c.mScenarioCombos[1], inEffect.mAIObject); }
void KDSETSETBuildObject::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) { ioEffect.mAIObject = KDSETSEControlSet::Line(c.mScenarioCombos[1]); }

// The combo's list kind needs no reset: listing objects has already set it to the value HideTarget
// restores.
void KDSETSETBuildObject::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.Hide(c.mScenarioCombos[1]);
}

// ---- Switches ---------------------------------------------------------------------------------

void KDSETSETToggleAI::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(3, 30460, 230, kAIERow1, 60);
  KDSETSEControlSet::Place(c.mCombos[1], 290, kAIERow1, 200);
  KDSETSEHoldBack(c.mCombos[1], [&] { c.mCombos[1]->SetNames(AIEStrings(29625, 8)); });
  c.Show(c.mCombos[1]);
  AIEShowRadio(c, 0, 30461, 230, kAIERow2);
  AIEShowRadio(c, 1, 30462, 330, kAIERow2);
}

// Only a stored 1 selects radio 0; any other value selects radio 1. Reading back writes 1 or 0.
void KDSETSETToggleAI::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  AIESelectRadio(c, inEffect.mSwitch == 1 ? 0 : 1, inEffect.mSwitch == 1 ? 1 : 0);
  KDSETSESelect(c.mCombos[1], inEffect.mAIPart);
}

void KDSETSETToggleAI::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mSwitch = c.mRadios[0]->GetChecked() ? 1 : 0;
  ioEffect.mAIPart = KDSETSEControlSet::Line(c.mCombos[1]);
}

void KDSETSETToggleAI::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.Hide(c.mCombos[1]);
  c.Hide(c.mRadios[0]);
  c.Hide(c.mRadios[1]);
}

// ---- Attributes -------------------------------------------------------------------------------

namespace {
constexpr uint32_t kAIEAttributeLabel = 30357, kAIEAttributeNames = 28000;
constexpr std::array<uint32_t, 3> kAIERowTitles{20569, 20570, 20571};
constexpr std::array<float, 3> kAIERowY{kAIERow2, kAIERow3, kAIERow3 + 20.0f};
/// The behaviour record's range fields of each row, by element of its value
/// array: the first value, the second value, the fraction; then the scale.
constexpr std::array<uint32_t, 3> kAIEMinimumElement{0, 3, 7};
constexpr std::array<uint32_t, 3> kAIEMaximumElement{1, 4, 8};
constexpr uint32_t kAIEScaleElement = 9;
constexpr uint32_t kAIENoPosition = UINT32_MAX;

// Each row owns three labels in a run: 4 to 6 for row 0, 7 to 9 for row 1 and 10 to 12 for row 2.
// Label 3 stays free for the attribute's caption.
size_t AIETitle(size_t inRow) { return 4 + 3 * inRow; }
size_t AIERange(size_t inRow) { return 5 + 3 * inRow; }
size_t AIEValue(size_t inRow) { return 6 + 3 * inRow; }

const KDRecord* AIEAttribute(int32_t inID) { return KDComputerPlayerBehaviorTable::Get(inID); }

std::string AIEWhole(int64_t inValue) { return std::to_string(inValue); }

std::string AIEFraction(double inValue) { return KDSEESliderChange::Format("%g", inValue); }

/// The number a row's value text shows; 0 for none.
int32_t AIETextValue(const UITextLabel* inLabel) {
  const double theValue = std::strtod(inLabel->GetText().c_str(), nullptr);
  if (!std::isfinite(theValue)) return 0;
  // The clamp comes before the cast because converting a double outside the int32_t range is
  // undefined. The cast drops any fraction, so "12.7" gives 12.
  return static_cast<int32_t>(std::clamp(theValue, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}
}  // namespace

// Switching attributes puts each row that is shown at its minimum; the values filled from the
// effect are not carried over to the new attribute.
int32_t KDSETSETSAAAttributeChange::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  mEditor->ShowAttribute(KDSETSEControlSet::Line(mControls->mCombos[1]), *mControls);
  return kuieDone;
}

void KDSETSETSetAIAttribute::LayOutControls(KDSETSEControlSet& c) {
  mCandidates.clear();
  std::vector<UWideString> theNames;
  for (int32_t theID = 0; theID < static_cast<int32_t>(KDComputerPlayerBehaviorTable::kEntries); ++theID) {
    const KDRecord* theRecord = AIEAttribute(theID);
    if (theRecord == nullptr || theRecord->GetByte(KDComputerPlayerBehaviorLayout::kFlag52) != 1) continue;
    mCandidates.push_back(theID);
    theNames.push_back(KDGetString(kAIEAttributeNames + static_cast<uint32_t>(theID)));
  }
  c.ShowLabel(3, kAIEAttributeLabel, 230, kAIERow1, 60);
  KDSETSEControlSet::Place(c.mCombos[1], 290, kAIERow1, 200);
  KDSETSEHoldBack(c.mCombos[1], [&] { c.mCombos[1]->SetNames(theNames); });
  c.Show(c.mCombos[1]);
  for (size_t r = 0; r < 3; ++r) {
    c.mLabels[AIETitle(r)]->SetText(KDSETriggerScreen::Text(kAIERowTitles[r]));
    KDSETSEControlSet::Place(c.mLabels[AIETitle(r)], 230, kAIERowY[r], 90);
    KDSETSEControlSet::Place(c.mLabels[AIERange(r)], 320, kAIERowY[r], 60);
    c.mLabels[AIERange(r)]->SetAlignment(2);
    KDSETSEControlSet::Place(c.mSliders[r], 385, kAIERowY[r], 120);
    KDSETSEControlSet::Place(c.mLabels[AIEValue(r)], 510, kAIERowY[r], 60);
    c.mLabels[AIEValue(r)]->SetAlignment(2);
  }
  // The rows are shown by ShowAttribute, for the attribute filled in.
}

// A line outside mCandidates gives no record, and every field then reads as 0. All ranges come out
// as 0 to 0, so the three rows are hidden with no special case.
void KDSETSETSetAIAttribute::ShowAttribute(int32_t inLine, KDSETSEControlSet& c) {
  const KDRecord* theRecord = nullptr;
  if (inLine >= 0 && static_cast<size_t>(inLine) < mCandidates.size()) theRecord = AIEAttribute(mCandidates[static_cast<size_t>(inLine)]);
  const auto Field = [&](uint32_t inElement) {
    return theRecord != nullptr ? theRecord->GetInt32(KDComputerPlayerBehaviorLayout::kValues, inElement) : 0;
  };
  // Without this reset, a slider of the new attribute standing at the old filled position would
  // count as not moved, and ReadControls would keep the old fraction.
  mFilledFraction = kAIENoPosition;
  const int32_t theScale = Field(kAIEScaleElement);
  // The scale is a divisor here, in SetRowValue and in ReadControls, so a 0 in the record becomes
  // 1.
  mScale = theScale == 0 ? 1 : theScale;
  for (size_t r = 0; r < 3; ++r) {
    mMinimums[r] = Field(kAIEMinimumElement[r]);
    mMaximums[r] = Field(kAIEMaximumElement[r]);
    const bool theShown = mMinimums[r] != mMaximums[r];
    UISlider* theSlider = c.mSliders[r];
    UITextLabel* theValue = c.mLabels[AIEValue(r)];
    c.Show(c.mLabels[AIETitle(r)], theShown);
    c.Show(c.mLabels[AIERange(r)], theShown);
    c.Show(theSlider, theShown);
    c.Show(theValue, theShown);
    if (!theShown) {
      // The event left from the previous attribute holds that attribute's factor and offset, so it
      // must not stay on a hidden slider.
      theSlider->SetTriggerEvent(kuitrChanged, nullptr);
      continue;
    }
    c.mLabels[AIERange(r)]->SetText(AIEWhole(mMinimums[r]) + ":" + AIEWhole(mMaximums[r]));
    // The engine's slider runs from 0: a position stands for minimum +
    // position, whichever way round the record gives the two ends.
    const int64_t theSpan = static_cast<int64_t>(mMaximums[r]) - mMinimums[r];
    // For a record running from 100 to 20 the span is -80; the swap makes the minimum 20 and the
    // range 80. The range label was written before this, so it still reads 100:20.
    if (theSpan < 0) std::swap(mMinimums[r], mMaximums[r]);
    const auto theRange = static_cast<uint32_t>(std::min<int64_t>(std::llabs(theSpan), UINT32_MAX));
    theSlider->SetRangeMaximum(theRange);
    // Only the fraction row is scaled. With scale 4 and minimum 2 the event gets the factor 0.25
    // and the offset 0.5, which is the value at position 0.
    const double theFactor = r == 2 ? 1.0 / mScale : 1.0;
    auto* theEvent = new KDSEESliderChange(theValue, r == 2 ? "%g" : "%.0f", theFactor, mMinimums[r] * theFactor);
    theSlider->SetTriggerEvent(kuitrChanged, theEvent);
    theEvent->Dereference();
    SetRowValue(c, r, mMinimums[r]);
  }
}

// Relies on the minimum and slider range that ShowAttribute sets, so it must run after it. With
// minimum 20 and range 80, a value of 150 is held at position 80 and shown as 100. The text is
// rewritten even when the position does not change.
void KDSETSETSetAIAttribute::SetRowValue(KDSETSEControlSet& c, size_t inRow, int64_t inValue) {
  UISlider* theSlider = c.mSliders[inRow];
  const int64_t thePosition = std::clamp<int64_t>(inValue - mMinimums[inRow], 0, theSlider->GetRangeMaximum());
  if (theSlider->GetPosition() != static_cast<uint32_t>(thePosition)) {
    KDSETSEHoldBack(theSlider, [&] { theSlider->SetPosition(static_cast<uint32_t>(thePosition)); });
  }
  const int64_t theShown = mMinimums[inRow] + thePosition;
  c.mLabels[AIEValue(inRow)]->SetText(inRow == 2 ? AIEFraction(static_cast<double>(theShown) / mScale) : AIEWhole(theShown));
}

// ShowAttribute resets the rows to their minimums, so it has to come before the stored values are
// put in. The combo's event is taken off first and put back last, so that selecting the line here
// does not run it.
void KDSETSETSetAIAttribute::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  c.mCombos[1]->SetTriggerEvent(kuitrChanged, nullptr);
  const auto theFound = std::find(mCandidates.begin(), mCandidates.end(), inEffect.mAIAttribute);
  const int32_t theLine = theFound == mCandidates.end() ? 0 : static_cast<int32_t>(theFound - mCandidates.begin());
  KDSETSESelect(c.mCombos[1], theLine);
  ShowAttribute(theLine, c);
  SetRowValue(c, 0, inEffect.mParam1);
  SetRowValue(c, 1, inEffect.mParam2);
  // The stored values are shown as they are, even outside the slider's range.
  c.mLabels[AIEValue(0)]->SetText(AIEWhole(inEffect.mParam1));
  c.mLabels[AIEValue(1)]->SetText(AIEWhole(inEffect.mParam2));
  // The fraction goes onto the slider in scaled units, truncated after a
  // small lift so that 1.25 at scale 4 is 5 and 0.2999 at scale 10 is 2.
  const double theScaled = std::trunc(static_cast<double>(inEffect.mValue) * mScale + 0.0001);
  // A value that is not finite becomes 0, and the clamp keeps the cast to int64_t defined.
  // SetRowValue then narrows the result to the slider's range.
  SetRowValue(c, 2, std::isfinite(theScaled) ? static_cast<int64_t>(std::clamp(theScaled, -1e15, 1e15)) : 0);
  c.mLabels[AIEValue(2)]->SetText(AIEFraction(inEffect.mValue));
  // Read back from the slider because SetRowValue may have clamped the position. For 0.2999 at
  // scale 10 and minimum 0 this is 2, and an unmoved slider leaves 0.2999 in the effect instead of
  // 0.2.
  mFilledFraction = c.mSliders[2]->GetPosition();
  auto* theEvent = new KDSETSETSAAAttributeChange(this, &c);
  c.mCombos[1]->SetTriggerEvent(kuitrChanged, theEvent);
  theEvent->Dereference();
}

void KDSETSETSetAIAttribute::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  const int32_t theLine = KDSETSEControlSet::Line(c.mCombos[1]);
  // No line, or no attribute offered: nothing is known to read against.
  if (theLine < 0 || static_cast<size_t>(theLine) >= mCandidates.size()) return;
  ioEffect.mAIAttribute = mCandidates[static_cast<size_t>(theLine)];
  // A hidden row's text still holds the value it was filled with.
  ioEffect.mParam1 = AIETextValue(c.mLabels[AIEValue(0)]);
  ioEffect.mParam2 = AIETextValue(c.mLabels[AIEValue(1)]);
  // The category hides the rows before reading: the ranges tell which showed.
  // A fraction the slider was not moved from stays as stored: the slider
  // holds it only to 1 / scale.
  if (mMinimums[2] != mMaximums[2] && c.mSliders[2]->GetPosition() != mFilledFraction) {
    // Undoes the slider's offset and scale: minimum 2, position 3 and scale 4 give 5 / 4 = 1.25.
    // The sum is made in 64 bits because adding a negative minimum to the unsigned position would
    // wrap around.
    ioEffect.mValue = static_cast<float>(static_cast<double>(static_cast<int64_t>(mMinimums[2]) + c.mSliders[2]->GetPosition()) / mScale);
  }
}

// Leaves the texts, slider positions, mCandidates and ranges alone, since ReadControls still needs
// them after the controls are hidden. Only the alignments and events are undone, as other type
// editors share these controls.
void KDSETSETSetAIAttribute::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.Hide(c.mCombos[1]);
  c.mCombos[1]->SetTriggerEvent(kuitrChanged, nullptr);
  for (size_t r = 0; r < 3; ++r) {
    c.Hide(c.mLabels[AIETitle(r)]);
    c.Hide(c.mLabels[AIERange(r)]);
    c.Hide(c.mLabels[AIEValue(r)]);
    c.mLabels[AIERange(r)]->SetAlignment(1);
    c.mLabels[AIEValue(r)]->SetAlignment(1);
    c.Hide(c.mSliders[r]);
    c.mSliders[r]->SetTriggerEvent(kuitrChanged, nullptr);
  }
}

// ---- Favourite units --------------------------------------------------------------------------

void KDSETSETSetFavoriteUnit::LayOutControls(KDSETSEControlSet& c) {
  mFlag0Classes.clear();
  mPlainClasses.clear();
  mFlag2Classes.clear();
  // Unit class ids run 0..2048.
  for (int64_t theID = 0; theID <= 2048; ++theID) {
    KDUnitClass* theClass = KDGetUnitClass(theID);
    if (theClass == nullptr || !theClass->TestFlag(8)) continue;
    // The building test comes first, so a class that is both a building and a water class is
    // listed as a building only.
    if (theClass->IsBuilding()) {
      mFlag0Classes.push_back(static_cast<int32_t>(theID));
    } else if (theClass->IsWaterClass()) {
      mFlag2Classes.push_back(static_cast<int32_t>(theID));
    } else {
      mPlainClasses.push_back(static_cast<int32_t>(theID));
    }
  }
  const std::array<uint32_t, 3> theLabels{31862, 31861, 31863};
  // Row i uses label 3 + i, combo 1 + i and list i. FillControls and ReadControls pair the combos
  // and lists in the same order, so a change here must be made there too.
  const std::array<const std::vector<int32_t>*, 3> theLists{&mFlag0Classes, &mPlainClasses, &mFlag2Classes};
  for (size_t i = 0; i < 3; ++i) {
    c.ShowLabel(3 + i, theLabels[i], 230, kAIERow1 + 20.0f * static_cast<float>(i), 100);
    KDSETSEControlSet::Place(c.mCombos[1 + i], 330, kAIERow1 + 20.0f * static_cast<float>(i), 200);
    AIEFillClasses(c.mCombos[1 + i], *theLists[i]);
    c.Show(c.mCombos[1 + i]);
  }
}

// The three classes are kept in general effect fields: the building in mObject, the plain class in
// mParam1 and the water class in mParam2. The attribute editor uses the last two for its whole
// numbers, so their meaning depends on the action.
void KDSETSETSetFavoriteUnit::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelect(c.mCombos[1], KDSETSECandidateLine(mFlag0Classes, inEffect.mObject));
  KDSETSESelect(c.mCombos[2], KDSETSECandidateLine(mPlainClasses, inEffect.mParam1));
  KDSETSESelect(c.mCombos[3], KDSETSECandidateLine(mFlag2Classes, inEffect.mParam2));
}

// Each field is read on its own: a combo without a chosen line leaves its field as stored while
// the other two are still updated.
void KDSETSETSetFavoriteUnit::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  AIEReadClass(c.mCombos[1], mFlag0Classes, ioEffect.mObject);
  AIEReadClass(c.mCombos[2], mPlainClasses, ioEffect.mParam1);
  AIEReadClass(c.mCombos[3], mFlag2Classes, ioEffect.mParam2);
}

void KDSETSETSetFavoriteUnit::HideControls(KDSETSEControlSet& c) {
  for (size_t i = 0; i < 3; ++i) {
    c.Hide(c.mLabels[3 + i]);
    c.Hide(c.mCombos[1 + i]);
  }
}

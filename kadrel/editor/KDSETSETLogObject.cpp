// The face-object and medal type editors of the object category.
#include "kadrel/editor/KDSETSETLogObject.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/ui/UIControl.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
/// The free part of the panel below the trigger screen's own controls.
constexpr float kLORow1 = 430.0f, kLORow2 = 452.0f, kLORow3 = 474.0f, kLOLeft = 300.0f;
/// A medal: flag 2 on a technology of kind 8 whose command is 51.
constexpr uint32_t kLOMedalFlag = 2;
constexpr int32_t kLOMedalKind = 8, kLOMedalCommand = 51;

// Resolves a technology id to the text shown for it. A unit class name wins over the record's own
// name string, and an id without a record or data gives an empty string. BuildMedals sorts by this
// text and LayOutControls fills the combo with it, so the order matches what is displayed.
std::string LOMedalName(int32_t inID) {
  const KDTechTreeNode* theRecord = gTechTree.GetDatabaseRecord(inID);
  if (theRecord == nullptr || theRecord->mData == nullptr) return std::string();
  // A negative class number skips the lookup. A class number that finds no class falls through to
  // the name string as well.
  if (theRecord->mData->mUnitClass >= 0) {
    if (const KDUnitClass* theClass = KDGetUnitClass(theRecord->mData->mUnitClass)) return theClass->GetFullNameString().ToUTF8();
  }
  return KDGetDBText(theRecord->mData->mNameStringID);
}
}  // namespace

// ---- Face an object ---------------------------------------------------------------------------

void KDSETSETLogObject::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(3, 13008, kLOLeft, kLORow1, 100);
  KDSETSEControlSet::Place(c.mNumberEdits[0], kLOLeft + 100, kLORow1, 60);
  c.mNumberEdits[0]->SetText("0");
  c.Show(c.mNumberEdits[0]);
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(20573));
  KDSETSEControlSet::Place(c.mCheckBoxes[0], kLOLeft, kLORow2, 100);
  c.Show(c.mCheckBoxes[0]);
  c.ShowLabel(4, 30302, kLOLeft, kLORow3, 60);
  KDSETSEScenarioComboBox* theObjects = c.mScenarioCombos[2];
  KDSETSEControlSet::Place(theObjects, kLOLeft + 60, kLORow3, 200);
  theObjects->mListKind = kSETSObjects;
  std::vector<UWideString> theNames;
  // The line number in this list is the object number itself: FillControls selects
  // mDestinationObject as a line and ReadControls stores the line back. Without a scenario manager
  // the list stays empty.
  if (const KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListObjectNames(theNames);
  KDSETSEHoldBack(theObjects, [&] { theObjects->SetNames(theNames); });
  c.Show(theObjects);
}

void KDSETSETLogObject::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  c.mNumberEdits[0]->SetText(std::to_string(inEffect.mAttributeValue));
  // Any nonzero mImmediate counts as checked, and the box is touched only when its state differs.
  if (c.mCheckBoxes[0]->GetChecked() != (inEffect.mImmediate != 0)) KDSETSECheck(c.mCheckBoxes[0], inEffect.mImmediate != 0);
  KDSETSESelect(c.mScenarioCombos[2], inEffect.mDestinationObject);
}

void KDSETSETLogObject::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  if (const int32_t theObject = KDSETSEControlSet::Line(c.mScenarioCombos[2]); theObject >= 0) ioEffect.mDestinationObject = theObject;
  ioEffect.mAttributeValue = KDSMParseValue(UWideString(c.mNumberEdits[0]->GetText(0)));
  // The flag is normalised on the way back: a stored 5 shows as checked and is read as 1.
  ioEffect.mImmediate = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
}

void KDSETSETLogObject::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.Hide(c.mLabels[4]);
  c.Hide(c.mNumberEdits[0]);
  c.Hide(c.mCheckBoxes[0]);
  c.Hide(c.mScenarioCombos[2]);
}

// ---- Medals ---------------------------------------------------------------------------------------

int32_t KDSETSETAddRemoveMedal::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  // The event carries its answer in mShow and does not look at the radios. The three controls are
  // the ones FillControls switches for the same choice.
  for (UIControl* theControl : std::initializer_list<UIControl*>{mControls->mRefreshCombos[1], mControls->mLabels[3], mControls->mLabels[4]}) {
    mControls->Show(theControl, mShow);
  }
  return kuieDone;
}

// Builds the table that links combo lines to technology ids: line n of the combo is mMedals[n].
// mMedalsBuilt is set even when nothing matches, so an empty result is not searched for again.
void KDSETSETSetMedal::BuildMedals() {
  if (mMedalsBuilt) return;
  std::vector<int32_t> theIDs;
  gTechTree.CollectTechIDs(theIDs);
  std::vector<std::pair<std::string, int32_t>> theNamed;
  for (const int32_t theID : theIDs) {
    const KDTechTreeNode* theRecord = gTechTree.GetDatabaseRecord(theID);
    // The null tests come first because HasFlag and the kind and command tests read through the
    // record.
    if (theRecord == nullptr || theRecord->mData == nullptr || !theRecord->HasFlag(kLOMedalFlag)) continue;
    if (theRecord->mData->mKind != kLOMedalKind || theRecord->mData->mCommand != kLOMedalCommand) continue;
    theNamed.emplace_back(LOMedalName(theID), theID);
  }
  // The comparison is by UTF-8 bytes, so capitals sort before small letters. Medals with equal
  // names keep the order CollectTechIDs gave them.
  std::stable_sort(theNamed.begin(), theNamed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  mMedals.clear();
  for (const auto& theEntry : theNamed) mMedals.push_back(theEntry.second);
  mMedalsBuilt = true;
}

void KDSETSETSetMedal::LayOutControls(KDSETSEControlSet& c) {
  // Has to run before the combo is filled, since the names below are made from mMedals.
  BuildMedals();
  for (const size_t r : {0, 1}) {
    KDSETSTextRadioButton* theRadio = c.mRadios[r];
    theRadio->SetText(KDSETriggerScreen::Text(r == 0 ? 30366 : 20539));
    KDSETSEControlSet::Place(theRadio, r == 0 ? kLOLeft : kLOLeft + 100, kLORow1, 95);
    auto* theEvent = new KDSETSETAddRemoveMedal(&c, r == 0);
    theRadio->SetTriggerEvent(kuitrChanged, theEvent);
    // The local reference is dropped once the radio has been given the event, so theEvent must not
    // be used after this.
    theEvent->Dereference();
    c.Show(theRadio);
  }
  c.ShowLabel(3, 30355, kLOLeft, kLORow2, 60);
  // Label 3 is also used by KDSETSETLogObject, which sets no alignment of its own, so HideControls
  // puts the value 1 back.
  c.mLabels[3]->SetAlignment(2);
  c.ShowLabel(4, 31304, kLOLeft + 60, kLORow2, 200);
  KDSETSEComboBox* theCombo = c.mRefreshCombos[1];
  KDSETSEControlSet::Place(theCombo, kLOLeft + 60, kLORow3, 200);
  std::vector<UWideString> theNames;
  for (const int32_t theID : mMedals) theNames.emplace_back(LOMedalName(theID));
  KDSETSEHoldBack(theCombo, [&] { theCombo->SetNames(theNames); });
  c.Show(theCombo);
}

void KDSETSETSetMedal::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  const auto theFound = std::find(mMedals.begin(), mMedals.end(), inEffect.mCommand);
  KDSETSESelect(c.mRefreshCombos[1], theFound != mMedals.end() ? static_cast<int32_t>(theFound - mMedals.begin()) : 0);
  const bool theGive = inEffect.mEnable != 0;
  KDSETSECheck(c.mRadios[0], theGive);
  KDSETSECheck(c.mRadios[1], !theGive);
  // The medal rows are set directly here, so their visibility does not depend on a radio event
  // having run.
  for (UIControl* theControl : std::initializer_list<UIControl*>{c.mLabels[3], c.mLabels[4], c.mRefreshCombos[1]}) c.Show(theControl, theGive);
}

void KDSETSETSetMedal::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  const int32_t theLine = KDSETSEControlSet::Line(c.mRefreshCombos[1]);
  // The upper bound guards the index into mMedals. The medal is stored for taking away too,
  // although its combo is hidden then.
  if (theLine >= 0 && static_cast<size_t>(theLine) < mMedals.size()) ioEffect.mCommand = mMedals[static_cast<size_t>(theLine)];
  ioEffect.mEnable = c.mRadios[0]->GetChecked() ? 1 : 0;
}

void KDSETSETSetMedal::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.mLabels[3]->SetAlignment(1);
  c.Hide(c.mLabels[4]);
  c.Hide(c.mRefreshCombos[1]);
  for (const size_t r : {0, 1}) {
    c.Hide(c.mRadios[r]);
    // The radio events hold a pointer to the control set and switch label 3, label 4 and the
    // combo. Left attached, they would do so while another editor uses these radios.
    c.mRadios[r]->SetTriggerEvent(kuitrChanged, nullptr);
  }
}

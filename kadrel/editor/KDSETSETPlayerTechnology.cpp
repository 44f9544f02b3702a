// The technology type editor of the player category.
#include "kadrel/editor/KDSETSETPlayerTechnology.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "engine/ui/UIControl.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEPlayerRow.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
// Edits a scenario effect that grants or takes away a power or technology, by moving it between
// the effect and a shared set of controls. Layout builds the sorted item lists on its first run
// and places the controls, filling copies an effect into them, reading copies them back and hiding
// takes them off the panel. The effect stores an item id or position while the combo knows just a
// line number, so the vectors that Items returns are the bridge between the two and must keep the
// order in which the combo was filled. A change of the kind combo refills the item combo through
// KDSETSETPTAction.
constexpr uint32_t kPTMask = 152;
// Must equal the size of kPTKindStrings and the range that Items handles, because FillControls
// uses it to bound a stored kind.
constexpr int32_t kPTKinds = 4;
// Listed in kind order: the combo's line number is stored directly as the effect's kind, so
// reordering these would change what saved effects mean.
constexpr std::array<uint32_t, 4> kPTKindStrings{31302, 31303, 30341, 31308};
/// Only technologies with this flag are offered.
constexpr uint32_t kPTOfferedFlag = 2;
constexpr int32_t kPTOneUseKind = 8;
constexpr uint32_t kPTClassSuffix = 20531;
/// The free part of the panel below the trigger screen's own controls.
constexpr float kPTRow1 = 430.0f, kPTRow2 = 452.0f, kPTRow3 = 474.0f, kPTRow4 = 496.0f, kPTRow5 = 518.0f, kPTLeft = 300.0f;

const KDTechTreeNode* PTRecord(int32_t inID) { return gTechTree.GetDatabaseRecord(inID); }

/// The unit class a technology names, or null.
const KDUnitClass* PTClass(const KDTechTreeNode* inRecord) {
  // A negative mUnitClass means that the technology names no class. Callers treat null as the cue
  // to use the technology's own name.
  if (inRecord == nullptr || inRecord->mData == nullptr || inRecord->mData->mUnitClass < 0) return nullptr;
  return KDGetUnitClass(inRecord->mData->mUnitClass);
}

// A missing record or missing data gives an empty string, so callers may pass the result of
// PTRecord unchecked.
std::string PTNameText(const KDTechTreeNode* inRecord) {
  return inRecord != nullptr && inRecord->mData != nullptr ? KDGetDBText(inRecord->mData->mNameStringID) : std::string();
}

/// The name technologies sort by: the named class's full name, else its own.
std::string PTDisplayName(int32_t inID) {
  const KDTechTreeNode* theRecord = PTRecord(inID);
  if (const KDUnitClass* theClass = PTClass(theRecord)) return theClass->GetFullNameString().ToUTF8();
  return PTNameText(theRecord);
}

// Fetches each name once before sorting, so inName is not run again for every comparison, then
// writes the ids back in the new order. Ids {7, 3} named "Loom" and "Axe" become {3, 7}. Upper
// case sorts before lower case, as the bytes do.
void PTSortByName(std::vector<int32_t>& ioIDs, const std::function<std::string(int32_t)>& inName) {
  std::vector<std::pair<std::string, int32_t>> theNamed;
  for (const int32_t theID : ioIDs) theNamed.emplace_back(inName(theID), theID);
  // Byte by byte, ties kept in list order.
  std::stable_sort(theNamed.begin(), theNamed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < theNamed.size(); ++i) ioIDs[i] = theNamed[i].second;
}

// Takes a list position, not a power id: position 2 asks for power kFirstPower + 2. A power
// without a record gives an empty name.
std::string PTPowerName(int32_t inPosition) {
  KDCivPowerRecord theRecord;
  if (!gCivPowersManager.GetPowerInfo(inPosition + KDCivPowersManager::kFirstPower, theRecord)) return std::string();
  return KDGetString(static_cast<uint32_t>(theRecord.mNameStringID)).ToUTF8();
}
}  // namespace

void KDSETSETPlayerTechnology::BuildLists() {
  if (mListsBuilt) return;
  mTechnologies.clear();
  mKind8Technologies.clear();
  gTechTree.CollectTechIDs(mTechnologies);
  // These five ids are added by hand and go through the same record and flag test below as the
  // collected ones, so one without a record is simply dropped.
  for (int32_t theID = 5; theID <= 9; ++theID) mTechnologies.push_back(theID);
  for (auto it = mTechnologies.begin(); it != mTechnologies.end();) {
    const KDTechTreeNode* theRecord = PTRecord(*it);
    if (theRecord == nullptr || !theRecord->HasFlag(kPTOfferedFlag)) {
      // erase returns the element after the removed one, so the loop must not advance as well or
      // it would skip an entry.
      it = mTechnologies.erase(it);
      continue;
    }
    // A one-use technology is copied, not moved: it stays in mTechnologies and is therefore
    // offered under kinds 1, 2 and 3.
    if (theRecord->GetKind() == kPTOneUseKind) mKind8Technologies.push_back(theRecord->GetID());
    ++it;
  }
  PTSortByName(mTechnologies, PTDisplayName);
  PTSortByName(mKind8Technologies, PTDisplayName);
  // Our power records carry no editor flag: every power with its record is
  // offered.
  mPowers.clear();
  // The copied records serve just for their count. Each position is then looked up again, and
  // those without a record leave gaps in the numbering, which is why positions are stored rather
  // than assumed equal to lines.
  std::vector<KDCivPowerRecord> theRecords;
  gCivPowersManager.CopyPowers(theRecords);
  for (size_t p = 0; p < theRecords.size(); ++p) {
    KDCivPowerRecord theRecord;
    if (gCivPowersManager.GetPowerInfo(static_cast<int32_t>(p) + KDCivPowersManager::kFirstPower, theRecord)) {
      mPowers.push_back(static_cast<int32_t>(p));
    }
  }
  PTSortByName(mPowers, PTPowerName);
  mListsBuilt = true;
}

// The pointer refers to a member, so it holds as long as the editor does. Kind -1, from a combo
// with no selected line, gives null.
const std::vector<int32_t>* KDSETSETPlayerTechnology::Items(int32_t inKind) const {
  switch (inKind) {
    case 0: return &mPowers;
    case 1: return &mKind8Technologies;
    case 2:
    case 3: return &mTechnologies;
    default: return nullptr;
  }
}

std::string KDSETSETPlayerTechnology::TechnologyLine(int32_t inID) {
  const KDTechTreeNode* theRecord = PTRecord(inID);
  if (theRecord == nullptr || theRecord->mData == nullptr) return std::string();
  std::string theLine;
  if (const KDUnitClass* theClass = PTClass(theRecord)) {
    // Gives the class's full name and the suffix in parentheses; the civilizations follow below,
    // each after " - ".
    theLine = theClass->GetFullNameString().ToUTF8() + " (" + KDGetString(kPTClassSuffix).ToUTF8() + ")";
  } else {
    theLine = PTNameText(theRecord);
  }
  // Civilizations count from 1 up to and including kkdttCivilizations, so bit 0 is not looked at.
  for (int32_t j = 1; j <= kkdttCivilizations; ++j) {
    if (theRecord->mData->mCivilizations.test(static_cast<size_t>(j))) theLine += " - " + KDSECivilizationName(j);
  }
  // The comparison is with the finished line, so it matches just when neither a suffix nor a
  // civilization was added. The record's id then tells such nodes apart.
  if (theLine == "FONTS") {
    char theText[96];
    std::snprintf(theText, sizeof theText, "BAD Node %d - (name not available in release)", theRecord->GetID());
    theLine = theText;
  }
  return theLine;
}

void KDSETSETPlayerTechnology::FillItemCombo(int32_t inKind, KDSETSNameComboBox* ioCombo, int32_t inValue) const {
  const std::vector<int32_t>* theItems = Items(inKind);
  std::vector<UWideString> theLines;
  if (theItems != nullptr) {
    for (const int32_t theItem : *theItems) {
      switch (inKind) {
        case 0: theLines.emplace_back(PTPowerName(theItem)); break;
        case 1: theLines.emplace_back(PTNameText(PTRecord(theItem))); break;
        // Reached by kinds 2 and 3 alone, since other kinds have a null list and skip the loop.
        default: theLines.emplace_back(TechnologyLine(theItem)); break;
      }
    }
  }
  KDSETSEHoldBack(ioCombo, [&] {
    ioCombo->SetNames(theLines);
    if (theItems == nullptr) {
      ioCombo->SelectLine(-1);
      return;
    }
    const auto theFound = std::find(theItems->begin(), theItems->end(), inValue);
    ioCombo->SelectLine(theFound != theItems->end() ? static_cast<int32_t>(theFound - theItems->begin()) : 0);
  });
}

int32_t KDSETSETPTAction::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  const KDSETSDetachedEvent theHeld(mKinds, kuitrChanged);
  mEditor->FillItemCombo(KDSETSEControlSet::Line(mKinds), mItems, 0);
  return kuieDone;
}

void KDSETSETPlayerTechnology::LayOutControls(KDSETSEControlSet& c) {
  BuildLists();
  for (const size_t r : {2, 3}) {
    c.mRadios[r]->SetText(KDSETriggerScreen::Text(r == 2 ? 30366 : 20539));
    KDSETSEControlSet::Place(c.mRadios[r], r == 2 ? kPTLeft : kPTLeft + 100, kPTRow1, 95);
    c.Show(c.mRadios[r]);
  }
  c.ShowLabel(4, 31301, kPTLeft, kPTRow2, 200);
  KDSETSNameComboBox* theKinds = c.mScenarioCombos[0];
  KDSETSEControlSet::Place(theKinds, kPTLeft, kPTRow3, 200);
  std::vector<UWideString> theNames;
  for (const uint32_t theString : kPTKindStrings) theNames.push_back(KDGetString(theString));
  KDSETSEHoldBack(theKinds, [&] { theKinds->SetNames(theNames); });
  auto* theEvent = new KDSETSETPTAction(this, theKinds, c.mRefreshCombos[1]);
  theKinds->SetTriggerEvent(kuitrChanged, theEvent);
  // Drops the creator's reference, which must come after the combo has been given the event.
  theEvent->Dereference();
  c.Show(theKinds);
  c.ShowLabel(3, 30341, kPTLeft, kPTRow4, 254);
  KDSETSEControlSet::Place(c.mRefreshCombos[1], kPTLeft, kPTRow5, 254);
  c.Show(c.mRefreshCombos[1]);
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kPTMask);
}

void KDSETSETPlayerTechnology::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers);
  const int32_t theKind = inEffect.mTechnologyAction;
  // Filled here with the stored item instead of through the kind combo's event, which would look
  // up 0 and lose the stored choice.
  FillItemCombo(theKind, c.mRefreshCombos[1], inEffect.mTechnology);
  KDSETSESelect(c.mScenarioCombos[0], theKind >= 0 && theKind < kPTKinds ? theKind : 0);
  KDSETSECheck(c.mRadios[2], inEffect.mEnable != 0);
  KDSETSECheck(c.mRadios[3], inEffect.mEnable == 0);
}

void KDSETSETPlayerTechnology::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  const int32_t theKind = KDSETSEControlSet::Line(c.mScenarioCombos[0]);
  ioEffect.mTechnologyAction = theKind;
  // A line past the list (none selected, or an empty list) keeps the item.
  const std::vector<int32_t>* theItems = Items(theKind);
  const int32_t theLine = KDSETSEControlSet::Line(c.mRefreshCombos[1]);
  if (theItems != nullptr && theLine >= 0 && static_cast<size_t>(theLine) < theItems->size()) {
    ioEffect.mTechnology = (*theItems)[static_cast<size_t>(theLine)];
  }
  ioEffect.mEnable = c.mRadios[2]->GetChecked() ? 1 : 0;
}

void KDSETSETPlayerTechnology::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mRadios[2]);
  c.Hide(c.mRadios[3]);
  c.Hide(c.mLabels[3]);
  c.Hide(c.mLabels[4]);
  c.Hide(c.mScenarioCombos[0]);
  // The event points at this editor and the item combo, so it must not stay on a combo that other
  // editors can use.
  c.mScenarioCombos[0]->SetTriggerEvent(kuitrChanged, nullptr);
  c.Hide(c.mRefreshCombos[1]);
}

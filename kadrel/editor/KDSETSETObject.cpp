// The object category editor and its type editors.
#include "kadrel/editor/KDSETSETObject.h"

#include <algorithm>
#include <cstring>

#include "engine/ui/UIControl.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSConditionType.h"
#include "kadrel/editor/KDSETSETLogObject.h"
#include "kadrel/editor/KDSETSETSetAnimation.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
// Edits effects that act on a scenario object: orders, stance, attributes, owner, names and
// replacement. The category's header picks the object, and the action number picks the type
// editor, which lays out, fills, reads and hides controls shared with the others. Combos yield
// lines, so the editors turn lines into stored values directly, by an offset, or through
// mCandidates, which lists codes in the order of the shown names. A list must therefore be filled
// before a line is selected, and must keep its order until the line is read.
constexpr uint32_t kOETitle = 30353, kOEActions = 29350, kOEObjectLabel = 30302, kOEAreaLabel = 30303;
constexpr int32_t kOEActionCount = 17;
constexpr uint32_t kOEOrderStrings = 29375, kOEStanceStrings = 29475, kOEOperationStrings = 29590;
constexpr int32_t kOEPlainOrders = 9, kOEStances = 13;
/// Unit class ids run 1..2048.
constexpr int64_t kOELastClassID = 2048;
/// The class flag that offers a class as a replacement.
constexpr uint32_t kOEReplacementFlag = 8;
constexpr float kOERow1 = 365.0f, kOERow2 = 385.0f, kOERow3 = 405.0f;

std::vector<UWideString> OEStrings(uint32_t inFirst, int32_t inCount) {
  std::vector<UWideString> theTexts;
  for (int32_t i = 0; i < inCount; ++i) theTexts.push_back(KDGetString(inFirst + static_cast<uint32_t>(i)));
  return theTexts;
}

// NameBody passes a line of this list to GetObject as the object's index, so the names must stay
// in the manager's order, neither sorted nor filtered. Without a manager the list is empty.
std::vector<UWideString> OEObjectNames() {
  std::vector<UWideString> theNames;
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListObjectNames(theNames);
  return theNames;
}

std::vector<UWideString> OEAreaNames() {
  std::vector<UWideString> theNames;
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListAreaNames(theNames);
  return theNames;
}

/// Fills a name combo with its event held back, keeping no selection.
void OEFill(KDSETSNameComboBox* ioCombo, const std::vector<UWideString>& inNames) {
  KDSETSEHoldBack(ioCombo, [&] { ioCombo->SetNames(inNames); });
}

/// The line of a combo, or the stored value with none.
int32_t OEChosen(const UIListBoxBase* inCombo, int32_t inStored) {
  const int32_t theLine = KDSETSEControlSet::Line(inCombo);
  return theLine >= 0 ? theLine : inStored;
}

/// String inFirst + the combo's line; empty with no line.
std::string OELineText(uint32_t inFirst, const UIListBoxBase* inCombo) {
  const int32_t theLine = KDSETSEControlSet::Line(inCombo);
  return theLine >= 0 ? KDGetString(inFirst + static_cast<uint32_t>(theLine)).ToUTF8() : std::string();
}

UWideString OECalamityName(int32_t inString) {
  UWideString theName = KDUnitClass::GetMainString(static_cast<uint32_t>(inString));
  // The second lookup runs only if the first gives no text. A name empty in both still takes a
  // line, which keeps names and codes in step.
  if (theName.IsEmpty()) theName = KDGetString(static_cast<uint32_t>(inString));
  return theName;
}
}  // namespace

int32_t KDSETSECandidateLine(const std::vector<int32_t>& inCodes, int32_t inCode) {
  const auto theFound = std::find(inCodes.begin(), inCodes.end(), inCode);
  if (theFound != inCodes.end()) return static_cast<int32_t>(theFound - inCodes.begin());
  return inCodes.empty() ? -1 : 0;
}

// ---- The category ---------------------------------------------------------------------

KDSETSETObject::KDSETSETObject(KDSETriggerScreen* inScreen) : KDSETSETCategory(inScreen, kOETitle, kOEActions, kOEActionCount) {
  // The slot is the action number. Actions 0 to 4 get an empty editor, so all slots from 0 to 16
  // are filled, as kOEActionCount = 17 requires; a new action needs both a slot and a higher
  // count.
  for (int32_t a = 0; a <= 4; ++a) mTypeEditors[static_cast<size_t>(a)] = std::make_unique<KDSETSETEmpty>();
  mTypeEditors[5] = std::make_unique<KDSETSETObjectToObject>();
  mTypeEditors[6] = std::make_unique<KDSETSETObjectToArea>();
  mTypeEditors[7] = std::make_unique<KDSETSETSetObjectStance>();
  mTypeEditors[8] = std::make_unique<KDSETSETSetObjectAttribute>();
  mTypeEditors[9] = std::make_unique<KDSETSETSetObjectOwner>();
  mTypeEditors[10] = std::make_unique<KDSETSETSetObjectName>();
  mTypeEditors[11] = std::make_unique<KDSETSETLogObject>();
  mTypeEditors[12] = std::make_unique<KDSETSETSetObjectClassAttribute>();
  mTypeEditors[13] = std::make_unique<KDSETSETSetObjectUnitName>();
  mTypeEditors[14] = std::make_unique<KDSETSETReplaceObject>();
  mTypeEditors[15] = std::make_unique<KDSETSETSetAnimation>();
  mTypeEditors[16] = std::make_unique<KDSETSETSetMedal>();
}

// Returns the field itself, so the caller can change the action through it as well as read it.
int32_t& KDSETSETObject::Action(KDSMEffect& ioEffect) const { return ioEffect.mObjectSubtype; }

void KDSETSETObject::LayOutHeader(KDSETSEControlSet& c) {
  c.ShowLabel(2, kOEObjectLabel, 500, 345, 60);
  KDSETSEScenarioComboBox* theCombo = c.mScenarioCombos[1];
  KDSETSEControlSet::Place(theCombo, 560, 345, 200);
  // The names are listed again at each layout, so the combo follows changes to the scenario's
  // objects. Label 2 and this combo stay with the header; the type editors below use labels 3 to
  // 5.
  OEFill(theCombo, OEObjectNames());
  c.Show(theCombo);
}

void KDSETSETObject::HideHeader(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[2]);
  c.Hide(c.mScenarioCombos[1]);
}

void KDSETSETObject::ReadHeader(KDSMEffect& ioEffect, KDSETSEControlSet& c) { ioEffect.mObject = OEChosen(c.mScenarioCombos[1], ioEffect.mObject); }

void KDSETSETObject::FillHeader(const KDSMEffect& inEffect, KDSETSEControlSet& c) { KDSETSESelect(c.mScenarioCombos[1], inEffect.mObject); }

// Builds the name from the controls, not the effect, so it can show choices that are not stored
// yet. String 13001 stands in when there is no manager, no chosen line or no object at that line.
std::string KDSETSETObject::NameBody(const KDSMEffect& /*inEffect*/, KDSETSEControlSet& c) {
  std::string theName = ActionWord(mCurrentAction) + " ";
  const KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  const int32_t theObject = KDSETSEControlSet::Line(c.mScenarioCombos[1]);
  const KDSMObject* theEntry = theManager != nullptr && theObject >= 0 ? theManager->GetObject(theObject) : nullptr;
  theName += theEntry != nullptr ? theEntry->mName.ToUTF8() : KDGetString(13001).ToUTF8();
  std::string theDetail;
  switch (mCurrentAction) {
    case 7: theDetail = OELineText(kOEStanceStrings, c.mRefreshCombos[1]); break;
    case 8: theDetail = OELineText(29100, c.mRefreshCombos[0]); break;
    case 12: theDetail = OELineText(29123, c.mRefreshCombos[0]); break;
    case 16: theDetail = c.mRefreshCombos[1]->GetShownText(); break;
    default: break;
  }
  if (!theDetail.empty()) theName += " " + theDetail;
  return theName;
}

// ---- Orders -------------------------------------------------------------------------------

void KDSETSETObjectOrder::BuildOrders(std::vector<int32_t>& outCodes, std::vector<UWideString>& outNames) {
  outCodes.clear();
  outNames = OEStrings(kOEOrderStrings, kOEPlainOrders);
  for (int32_t c = 0; c < kOEPlainOrders; ++c) outCodes.push_back(c);
  const KDCalamityManager& theCalamities = KDCalamityManager::Instance();
  for (uint32_t i = 0; i < theCalamities.GetClassCount(); ++i) {
    const KDCalamityClass* theClass = theCalamities.GetCalamityClass(static_cast<int32_t>(i));
    // A skipped class adds neither a name nor a code, so the two lists stay the same length.
    if (theClass == nullptr || theClass->mListedInEditor == 0) continue;
    outNames.push_back(OECalamityName(theClass->mNameStringID));
    outCodes.push_back(theClass->mKind + kOEPlainOrders);
  }
}

void KDSETSETObjectOrder::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(5, 30355, 230, kOERow1, 100);
  // The label is shared, so HideControls has to set the alignment back to 1.
  c.mLabels[5]->SetAlignment(2);
  c.ShowLabel(3, mToArea ? kOEAreaLabel : kOEObjectLabel, 230, kOERow2, 60);
  KDSETSEScenarioComboBox* theTarget = TargetCombo(c);
  KDSETSEControlSet::Place(theTarget, 290, kOERow2, 200);
  OEFill(theTarget, mToArea ? OEAreaNames() : OEObjectNames());
  c.Show(theTarget);
  c.ShowLabel(4, 30354, 500, kOERow2, 60);
  KDSETSEComboBox* theOrders = OrderCombo(c);
  KDSETSEControlSet::Place(theOrders, 560, kOERow2, 200);
  std::vector<UWideString> theNames;
  // Rebuilds mCandidates together with the shown names. FillControls and ReadControls index it by
  // line, so they need this layout to have run first.
  BuildOrders(mCandidates, theNames);
  OEFill(theOrders, theNames);
  c.Show(theOrders);
  KDSETSTextCheckBox* theBox = c.mCheckBoxes[0];
  theBox->SetText(KDSETriggerScreen::Text(30523));
  KDSETSEControlSet::Place(theBox, 230, kOERow3, 100);
  c.Show(theBox);
}

void KDSETSETObjectOrder::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // mToArea picks the one field to write; the other destination keeps its value.
  int32_t& theTarget = mToArea ? ioEffect.mDestinationArea : ioEffect.mDestinationObject;
  theTarget = OEChosen(TargetCombo(c), theTarget);
  const int32_t theLine = KDSETSEControlSet::Line(OrderCombo(c));
  // With no line, or a line beyond the candidates, the stored order stays.
  if (theLine >= 0 && static_cast<size_t>(theLine) < mCandidates.size()) ioEffect.mOrder = mCandidates[static_cast<size_t>(theLine)];
  ioEffect.mImmediate = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
}

void KDSETSETObjectOrder::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelect(TargetCombo(c), mToArea ? inEffect.mDestinationArea : inEffect.mDestinationObject);
  KDSETSESelect(OrderCombo(c), KDSETSECandidateLine(mCandidates, inEffect.mOrder));
  KDSETSECheck(c.mCheckBoxes[0], inEffect.mImmediate != 0);
}

void KDSETSETObjectOrder::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[5]);
  c.mLabels[5]->SetAlignment(1);
  c.Hide(c.mLabels[3]);
  c.Hide(c.mLabels[4]);
  c.Hide(TargetCombo(c));
  c.Hide(OrderCombo(c));
  c.Hide(c.mCheckBoxes[0]);
}

// ---- Stance -------------------------------------------------------------------------------

void KDSETSETSetObjectStance::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(3, 30355, 230, kOERow1, 100);
  c.mLabels[3]->SetAlignment(2);
  c.ShowLabel(4, 30356, 230, kOERow2, 60);
  KDSETSEComboBox* theCombo = c.mRefreshCombos[1];
  KDSETSEControlSet::Place(theCombo, 290, kOERow2, 200);
  OEFill(theCombo, OEStrings(kOEStanceStrings, kOEStances));
  c.Show(theCombo);
}

void KDSETSETSetObjectStance::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) { ioEffect.mCommand = KDSETSEControlSet::Line(c.mRefreshCombos[1]); }
void KDSETSETSetObjectStance::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) { KDSETSESelect(c.mRefreshCombos[1], inEffect.mCommand); }

void KDSETSETSetObjectStance::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.mLabels[3]->SetAlignment(1);
  c.Hide(c.mLabels[4]);
  c.Hide(c.mRefreshCombos[1]);
}

// ---- Attributes -----------------------------------------------------------------------------

void KDSETSETSetObjectAttribute::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(3, 30357, 230, kOERow1, 60);
  KDSETSEComboBox* theAttributes = c.mRefreshCombos[0];
  KDSETSEControlSet::Place(theAttributes, 290, kOERow1, 200);
  // mFirstString, mLines, mOperations and mFirstAttribute let this one editor serve different
  // attribute ranges. The combo counts lines from 0 whatever the first attribute is.
  OEFill(theAttributes, OEStrings(mFirstString, mLines));
  c.Show(theAttributes);
  KDSETSEComboBox* theOperations = c.mRefreshCombos[1];
  KDSETSEControlSet::Place(theOperations, 500, kOERow1, 100);
  OEFill(theOperations, OEStrings(kOEOperationStrings, mOperations));
  c.Show(theOperations);
  KDSETSTextCheckBox* theBox = c.mCheckBoxes[0];
  theBox->SetText(KDSETriggerScreen::Text(30361));
  KDSETSEControlSet::Place(theBox, 230, kOERow2, 100);
  c.Show(theBox);
  KDSETSEControlSet::Place(c.mNumberEdits[0], 610, kOERow1, 60);
  // Gives the edit a number to read even before FillControls has run.
  c.mNumberEdits[0]->SetText("0");
  c.Show(c.mNumberEdits[0]);
}

void KDSETSETSetObjectAttribute::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mImmediate = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
  ioEffect.mAttributeOperation = KDSETSEControlSet::Line(c.mRefreshCombos[1]);
  const int32_t theLine = KDSETSEControlSet::Line(c.mRefreshCombos[0]);
  ioEffect.mAttribute = theLine >= 0 ? theLine + mFirstAttribute : -1;
  ioEffect.mAttributeValue = KDSETSReadInteger(c.mNumberEdits[0]->GetText(0));
}

void KDSETSETSetObjectAttribute::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  const int32_t theLine = inEffect.mAttribute - mFirstAttribute;
  // The unit attributes show their stored line as it is; a class attribute
  // outside the offered range shows line 0.
  KDSETSESelect(c.mRefreshCombos[0], mFirstAttribute == 0 || (theLine >= 0 && theLine < mLines) ? theLine : 0);
  const int32_t theOperation = inEffect.mAttributeOperation;
  KDSETSESelect(c.mRefreshCombos[1], mFirstAttribute == 0 || (theOperation >= 0 && theOperation < mOperations) ? theOperation : 0);
  c.mNumberEdits[0]->SetText(std::to_string(inEffect.mAttributeValue));
  // The box is touched only when its state differs from the effect's.
  if (c.mCheckBoxes[0]->GetChecked() != (inEffect.mImmediate != 0)) KDSETSECheck(c.mCheckBoxes[0], inEffect.mImmediate != 0);
}

void KDSETSETSetObjectAttribute::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.Hide(c.mRefreshCombos[0]);
  c.Hide(c.mRefreshCombos[1]);
  c.Hide(c.mCheckBoxes[0]);
  c.Hide(c.mNumberEdits[0]);
}

// ---- Owner --------------------------------------------------------------------------------

void KDSETSETSetObjectOwner::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(3, 30355, 230, kOERow1, 100);
  c.mLabels[3]->SetAlignment(2);
  c.ShowLabel(4, 30310, 230, kOERow2, 60);
  KDSETSUICBPlayer* theCombo = c.mPlayerCombos[0];
  KDSETSEControlSet::Place(theCombo, 290, kOERow2, 175);
  KDSETSEControlSet::SetMask(theCombo, 198);
  c.Show(theCombo);
}

// Works with the combo's player value, not its line, as KDSETSESelectPlayer does on filling.
void KDSETSETSetObjectOwner::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) { ioEffect.mNewOwner = c.mPlayerCombos[0]->GetValue(); }
void KDSETSETSetObjectOwner::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) { KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mNewOwner); }

void KDSETSETSetObjectOwner::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.mLabels[3]->SetAlignment(1);
  c.Hide(c.mLabels[4]);
  c.Hide(c.mPlayerCombos[0]);
}

// ---- Names --------------------------------------------------------------------------------

void KDSETSETSetObjectName::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(3, 30307, 230, kOERow1, 60);
  KDSETSEControlSet::Place(c.mLineEdit, 290, kOERow1, 150);
  // Clears text left in the shared edit by another editor.
  c.mLineEdit->SetText(std::string());
  c.Show(c.mLineEdit);
  // Box 0 changes its meaning with mUnits. String 31307 always labels the box for mReplaceText:
  // box 0 without units, box 1 with them, where box 0 stands for mImmediate. ReadControls and
  // FillControls must keep the same split.
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(mUnits ? 31291 : 31307));
  KDSETSEControlSet::Place(c.mCheckBoxes[0], 230, kOERow2, 150);
  c.Show(c.mCheckBoxes[0]);
  if (mUnits) {
    c.mCheckBoxes[1]->SetText(KDSETriggerScreen::Text(31307));
    KDSETSEControlSet::Place(c.mCheckBoxes[1], 390, kOERow2, 150);
    c.Show(c.mCheckBoxes[1]);
  }
}

void KDSETSETSetObjectName::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mNewName = UWideString(c.mLineEdit->GetText(0));
  if (mUnits) {
    ioEffect.mImmediate = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
    ioEffect.mReplaceText = c.mCheckBoxes[1]->GetChecked() ? 1 : 0;
  } else {
    // Without units there is no box for mImmediate, so that field is left as it was.
    ioEffect.mReplaceText = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
  }
}

void KDSETSETSetObjectName::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  c.mLineEdit->SetText(inEffect.mNewName.ToUTF8());
  if (mUnits) {
    KDSETSECheck(c.mCheckBoxes[0], inEffect.mImmediate != 0);
    KDSETSECheck(c.mCheckBoxes[1], inEffect.mReplaceText != 0);
  } else {
    KDSETSECheck(c.mCheckBoxes[0], inEffect.mReplaceText != 0);
  }
}

void KDSETSETSetObjectName::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.Hide(c.mLineEdit);
  c.Hide(c.mCheckBoxes[0]);
  // Hidden without asking mUnits, so one method cleans up after both layouts.
  c.Hide(c.mCheckBoxes[1]);
}

// ---- Replacement ---------------------------------------------------------------------------

KDSETSETReplaceObject::KDSETSETReplaceObject() {
  // The table is indexed by id: 1..2048 are scanned through it. Id 0 names
  // no class here and is never offered.
  for (int64_t theID = 1; theID <= kOELastClassID; ++theID) {
    const KDUnitClass* theClass = KDGetUnitClass(theID);
    // Skips gaps in the table, classes without the flag and classes whose mIsActiveKind is 0.
    if (theClass == nullptr || !theClass->TestFlag(kOEReplacementFlag) || theClass->mIsActiveKind == 0) continue;
    mCandidates.push_back(static_cast<int32_t>(theID));
  }
  // Pairs each name with its id, so sorting by name carries the id along. The ids passed the null
  // test above, so each lookup here finds its class.
  std::vector<std::pair<std::string, int32_t>> theNamed;
  for (const int32_t theID : mCandidates) theNamed.emplace_back(KDGetUnitClass(theID)->GetFullNameString().ToUTF8(), theID);
  // Compares the UTF-8 bytes, not by language rules: "Zebra" comes before "apple", because 'Z' is
  // 0x5A and 'a' is 0x61. The stable sort keeps classes with equal names in id order.
  std::stable_sort(theNamed.begin(), theNamed.end(), [](const auto& a, const auto& b) {
    return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
  });
  // The list is refilled in sorted order, which from here on is the order of the combo's lines.
  mCandidates.clear();
  for (const auto& theEntry : theNamed) mCandidates.push_back(theEntry.second);
}

void KDSETSETReplaceObject::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(3, 30504, 230, kOERow1, 100);
  std::vector<UWideString> theNames;
  for (const int32_t theID : mCandidates) {
    const KDUnitClass* theClass = KDGetUnitClass(theID);
    theNames.push_back(theClass != nullptr ? theClass->GetFullNameString() : UWideString());
  }
  KDSETSEComboBox* theCombo = c.mRefreshCombos[1];
  KDSETSEControlSet::Place(theCombo, 330, kOERow1, 200);
  OEFill(theCombo, theNames);
  c.Show(theCombo);
}

void KDSETSETReplaceObject::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  const int32_t theLine = KDSETSEControlSet::Line(c.mRefreshCombos[1]);
  // The combo shows sorted names, so the line must go through mCandidates to give a class id. With
  // no line, or one out of range, the stored class stays.
  if (theLine >= 0 && static_cast<size_t>(theLine) < mCandidates.size()) ioEffect.mUnitClass = mCandidates[static_cast<size_t>(theLine)];
}

void KDSETSETReplaceObject::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelect(c.mRefreshCombos[1], KDSETSECandidateLine(mCandidates, inEffect.mUnitClass));
}

// Leaves mCandidates alone, since LayOutControls reads it again and does not rebuild it.
void KDSETSETReplaceObject::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.Hide(c.mRefreshCombos[1]);
}

// The condition editor: list operations, fill and read, the type change and
// the automatic names.
#include "kadrel/editor/KDSETSCondition.h"

#include "engine/ui/UIControl.h"
#include "kadrel/editor/KDSETSCallEvent.h"
#include "kadrel/editor/KDSETSConditionType.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Edits the conditions of a scenario through one editor object per condition type, all sharing the
// control set mControls. mCurrentType says whose controls are laid out, and a switch hides the old
// type's controls before it changes and lays out the new ones after. FillControls carries a
// condition to the screen and ReadControls carries it back; a type picked in the combo reaches the
// condition's mType only in ReadControls. ComposeName runs after these steps to keep automatic
// names in line with the controls.
constexpr uint32_t kCETypeLabelString = 30338, kCETypeNames = 29298;
constexpr uint32_t kCEGroup = 12;
/// The combo lists types 2..9.
constexpr int32_t kCEFirstListedType = 2;
// Turns a list row into a scenario index by skipping the built-in conditions: with three of them,
// row 4 is index 7.
constexpr int32_t kCEOffset = KDScenarioManager::kBuiltInConditions;
}  // namespace

KDSETSCondition::KDSETSCondition(KDSETriggerScreen* inScreen) : KDSETSBaseObject(inScreen) {
  KDSETriggerScreen& s = *inScreen;
  mTypeLabel = s.AddControl(new UITextLabel(s.GetForm(), KDSETriggerScreen::Record(kSETCTypeLabel, kuictTextLabel,
                                                                                    KDSETriggerScreen::Text(kCETypeLabelString)),
                                            UIRectangle{230, 305, 70, 16}),
                            kCEGroup, true);
  mTypeComboBox = s.AddControl(new KDSETSNameComboBox(s.GetForm(), KDSETriggerScreen::Record(kSETCTypeCombo, kuictComboBox, std::string()),
                                                      UIRectangle{300, 305, 180, 19}),
                               kCEGroup, true);
  std::vector<UWideString> theTypes;
  for (int32_t theType = kCEFirstListedType; theType < kSETCTypeCount; ++theType) {
    theTypes.push_back(KDGetString(kCETypeNames + static_cast<uint32_t>(theType)));
  }
  mTypeComboBox->SetNames(theTypes);
  // Attached after SetNames, so a change event from filling the names can't reach ChangeType
  // before mControls and the type editors exist. The handler holds this, so the combo must not
  // fire once the editor is gone.
  KDSETSCallEvent::Attach(mTypeComboBox, kuitrChanged, [this](uintptr_t) { ChangeType(); });
  mControls = std::make_unique<KDSETSCControlSet>(s, this);
  // The slot number is the condition type itself. The objects' own conditions get no editor here.
  mTypeEditors[kkdsmcAlwaysTrue] = std::make_unique<KDSETSCTAlwaysTrue>();
  mTypeEditors[kkdsmcPlayerResource] = std::make_unique<KDSETSCTPlayerResource>();
  mTypeEditors[kkdsmcPlayerResearch] = std::make_unique<KDSETSCTPlayerResearch>();
  mTypeEditors[kkdsmcPlayerDefeated] = std::make_unique<KDSETSCTPlayerDefeated>();
  mTypeEditors[kkdsmcTriggerAttribute] = std::make_unique<KDSETSCTTriggerAttribute>();
  mTypeEditors[kkdsmcDiplomacy] = std::make_unique<KDSETSCTDiplomacy>();
  mTypeEditors[kkdsmcGame] = std::make_unique<KDSETSCTGame>();
  mTypeEditors[kkdsmcGameCounter] = std::make_unique<KDSETSCTGameCounter>();
  mTypeEditors[kkdsmcChatMessage] = std::make_unique<KDSETSCTChatMessage>();
}

// Defined in this file, where the control set and type editor classes are complete, as the
// unique_ptr members need that to delete them.
KDSETSCondition::~KDSETSCondition() = default;

KDSETSConditionType* KDSETSCondition::GetTypeEditor(int32_t inType) const {
  // The type can come from a file, so it is tested before it is used as an index; outside the
  // range the result is null, which FillControls and ReadControls accept.
  return inType >= 0 && inType < kSETCTypeCount ? mTypeEditors[static_cast<size_t>(inType)].get() : nullptr;
}

// Looks the condition up again on each call, so the pointer follows the current row and isn't held
// across list changes. Null stands for no manager, no entry or an object's own condition, and
// callers treat all three as nothing to edit.
KDSMCondition* KDSETSCondition::GetCondition() const {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return nullptr;
  KDSMCondition* theCondition = theManager->GetCondition(mCurrentIndex + kCEOffset);
  // The objects' own conditions at the tail belong to the object editor.
  return theCondition != nullptr && theCondition->mType != kkdsmcObject ? theCondition : nullptr;
}

// ---- List operations ----------------------------------------------------------------

void KDSETSCondition::SortAlphabetically() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->SortConditions();
}
void KDSETSCondition::MoveDown() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->MoveConditionDown(mCurrentIndex + kCEOffset);
}
void KDSETSCondition::MoveUp() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->MoveConditionUp(mCurrentIndex + kCEOffset);
}
void KDSETSCondition::DeleteEntry() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->DeleteCondition(mCurrentIndex + kCEOffset);
}
void KDSETSCondition::DuplicateEntry() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->DuplicateCondition(mCurrentIndex + kCEOffset);
}
void KDSETSCondition::NewEntry() {
  // Asks for the place right behind the selected condition: row 4 is index 7, so the new one is
  // requested at 8.
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->NewCondition(mCurrentIndex + kCEOffset + 1);
}
void KDSETSCondition::GetEntryNames(std::vector<UWideString>& outNames) {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListUserConditionNames(outNames);
}

// ---- Showing ----------------------------------------------------------------------------

void KDSETSCondition::Activate() {
  mScreen->HideDescription();
  mScreen->ShowSortButton();
  mScreen->ShowShowIDsCheckBox();
  // Renewed on each activation, because the scenario's player count may have changed since the tab
  // was last shown.
  for (KDSETSUICBPlayer* theCombo : mControls->mPlayerCombos) theCombo->mPlayerCount = gWorld.mScenarioPlayerCount;
  // Neither type is one the user can pick, so the tab falls back to the player resource controls
  // until FillControls brings in a condition's own type.
  if (mCurrentType == kkdsmcAlwaysTrue || mCurrentType == kkdsmcObject) mCurrentType = kkdsmcPlayerResource;
  if (KDSETSConditionType* theType = CurrentTypeEditor()) theType->LayOutControls(*mControls);
  ComposeName();
}

// Covers the type label and combo only; the controls of the current type are hidden through its
// type editor's HideControls.
void KDSETSCondition::HideControls() {
  mScreen->SetShown(mTypeLabel, false);
  mScreen->SetShown(mTypeComboBox, false);
}

void KDSETSCondition::ShowControls() {
  mScreen->SetShown(mTypeLabel, true);
  mScreen->SetShown(mTypeComboBox, true);
}

void KDSETSCondition::FillControls() {
  KDSMCondition* theCondition = GetCondition();
  if (theCondition == nullptr) return;
  mScreen->ShowDescription();
  mScreen->GetNameBox()->SetText(theCondition->mName.ToUTF8());
  mScreen->GetDescriptionBox()->SetText(theCondition->mDescription.ToUTF8());
  if (theCondition->mType != mCurrentType) {
    // Must come before mCurrentType changes, since the current editor is found by that type;
    // afterwards the old controls would stay on screen.
    if (KDSETSConditionType* theOld = CurrentTypeEditor()) theOld->HideControls(*mControls);
    mCurrentType = theCondition->mType;
    if (mCurrentType >= kCEFirstListedType && mCurrentType < kSETCTypeCount) {
      mTypeComboBox->SelectLine(mCurrentType - kCEFirstListedType);
    }
    if (mCurrentType == kkdsmcObject) return;
    // A type with no editor (from a damaged file) shows no controls.
    if (KDSETSConditionType* theNew = CurrentTypeEditor()) theNew->LayOutControls(*mControls);
  } else if (mCurrentType >= kCEFirstListedType && mCurrentType < kSETCTypeCount) {
    mTypeComboBox->SelectLine(mCurrentType - kCEFirstListedType);
  }
  // Values are filled in after any new layout, and also when the type is unchanged, since another
  // condition of the same type has other values.
  if (KDSETSConditionType* theType = CurrentTypeEditor()) theType->FillControls(*theCondition, *mControls);
  ComposeName();
}

void KDSETSCondition::ReadControls() {
  KDSMCondition* theCondition = GetCondition();
  // The built-in always-true condition is never written.
  if (theCondition == nullptr || theCondition->mType == kkdsmcAlwaysTrue) return;
  KDSETSConditionType* theType = CurrentTypeEditor();
  theCondition->mName = UWideString(mScreen->GetNameBox()->GetText(0));
  theCondition->mDescription = UWideString(mScreen->GetDescriptionBox()->GetText(0));
  // Without a type editor the name and description are still saved, but the type and its values
  // stay as they were.
  if (theType == nullptr) return;
  theType->ReadControls(*theCondition, *mControls);
  // The point where a type chosen in the combo becomes the condition's own; until then ChangeType
  // has changed only the controls and perhaps the automatic name.
  theCondition->mType = mCurrentType;
  ComposeName();
}

void KDSETSCondition::ChangeType() {
  const int32_t theLine = mTypeComboBox->GetSelectedLine();
  if (theLine < 0) return;
  const int32_t theType = theLine + kCEFirstListedType;
  if (theType == mCurrentType) return;
  if (KDSETSConditionType* theOld = CurrentTypeEditor()) theOld->HideControls(*mControls);
  mCurrentType = theType;
  KDSETSConditionType* theNew = CurrentTypeEditor();
  // A type added to the combo also needs its editor in the constructor, because the pointer is
  // used here without a null test.
  theNew->LayOutControls(*mControls);
  // The condition still has its former mType here, so the new controls start from the values
  // stored in its fields.
  if (const KDSMCondition* theCondition = GetCondition()) theNew->FillControls(*theCondition, *mControls);
  ComposeName();
}

void KDSETSCondition::ComposeName() {
  KDSMCondition* theCondition = GetCondition();
  if (mHasSelection == 0 || theCondition == nullptr) return;
  const std::string theOld = theCondition->mName.ToUTF8();
  // A leading angle bracket marks an automatic name. A name the user typed without it is never
  // replaced, and neither is an empty one.
  if (theOld.empty() || theOld[0] != '<') return;
  std::string theName = KDGetString(kCETypeNames + static_cast<uint32_t>(mCurrentType)).ToUTF8();
  // Keeps the first word of the type's name; when there is no blank, find returns npos and substr
  // keeps the whole name.
  theName = theName.substr(0, theName.find(' '));
  switch (mCurrentType) {
    case kkdsmcPlayerResource:
    case kkdsmcPlayerResearch:
    case kkdsmcPlayerDefeated:
    case kkdsmcDiplomacy: theName += " " + KDSETSUICBPlayer::ValueName(mControls->mPlayerCombos[0]->GetValue()); break;
    case kkdsmcTriggerAttribute: theName += mControls->mScenarioCombos[0]->GetShownText(); break;
    case kkdsmcChatMessage: theName += "=\"" + mControls->mLineEdit->GetText(0) + "\""; break;
    default: break;
  }
  // The brackets mark the result as automatic again, so the next call may replace it.
  theName = "<" + theName + ">";
  theCondition->mName = UWideString(theName);
  mScreen->GetNameBox()->SetText(theName);
  const int32_t theLine = mScreen->GetSelectedLine();
  if (theLine >= 0) {
    // The row is read before the refresh and selected again after it, so the list shows the new
    // name with the same line chosen. With no line selected the list is not refreshed.
    mScreen->RefreshList();
    mScreen->GetComponentList()->SetCurrentSelection(theLine);
  }
}

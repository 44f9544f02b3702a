// The custom hot-key screen's events and its pending change.
#include "kadrel/ui/KDUICustomHotKeys.h"

#include <initializer_list>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
/// Civilization index by button 2..10.
constexpr int32_t kButtonCivilizations[] = {3, 10, 5, 4, 9, 7, 8, 6, 11};
// FillGroups puts this in front of a group's name when the copy reports an unassigned command
// there for the civilization shown.
constexpr const char* kUnassignedMark = "/r255/g0/b0#";

/// inText with each "%s" replaced by the next of inArguments, in order. The
/// texts come from the string tables: they are never used as a format.
std::string FillIn(std::string inText, std::initializer_list<std::string> inArguments) {
  // The search goes on behind the text just put in, so a "%s" inside an argument is left alone.
  // "%s or %s" with "A" and "B" becomes "A or %s", theFrom is then 1, and the next round gives "A
  // or B". Arguments left over are dropped; markers left over stay in the text.
  size_t theFrom = 0;
  for (const std::string& theArgument : inArguments) {
    const size_t theAt = inText.find("%s", theFrom);
    if (theAt == std::string::npos) break;
    inText.replace(theAt, 2, theArgument);
    theFrom = theAt + theArgument.size();
  }
  return inText;
}

void PlayRefusedSound() {
  if (KDUIManager* theManager = KDGetUIManager()) theManager->PlaySound(kkdchkRefusedSound);
}

using ScreenPointer = std::shared_ptr<KDCustomHotKeyScreen>;

// Like the other events that hold a ScreenPointer, it shares ownership of the screen state, which
// therefore outlives the form's closing for as long as one of them exists.
class ChangeCivilizationEvent : public KDUINamedEvent {
 public:
  ChangeCivilizationEvent(ScreenPointer inScreen, int32_t inCivilization)
      : mScreen(std::move(inScreen)), mCivilization(inCivilization) {}
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    mScreen->ChangeCivilization(mCivilization);
    return kuieDone;
  }
  const char* GetClassName() const override { return "KDUIECHKEChangeCiv"; }

 private:
  ScreenPointer mScreen;
  int32_t mCivilization;
};

/// OK and Apply: the thread's table takes the copy and is saved; OK also
/// leaves the screen.
class CommitEvent : public KDUINamedEvent {
 public:
  CommitEvent(ScreenPointer inScreen, bool inLeave) : mScreen(std::move(inScreen)), mLeave(inLeave) {}
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    // The copy is null once CloseEvent has run; there is then nothing to hand over.
    if (mScreen->mThreadTable == nullptr || mScreen->mCopy == nullptr) return kuieFailed;
    // The contents are copied and mCopy stays, so after Apply the screen goes on editing its own
    // table.
    mScreen->mThreadTable->CopyFrom(*mScreen->mCopy);
    const ESResult theSaved = mScreen->mThreadTable->Save();
    // OK leaves the screen even when saving failed: the thread's table has the new keys by then,
    // and the failure is told by the result.
    if (mLeave) KDPopTopForm();
    return theSaved == keseOK ? kuieDone : kuieFailed;
  }
  const char* GetClassName() const override { return mLeave ? "KDUIECHKEOK" : "KDUIECHKEApply"; }

 private:
  ScreenPointer mScreen;
  bool mLeave;
};

// Nothing needs undoing here: the edits went into the copy, and the thread's table is written by
// CommitEvent.
class CancelEvent : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    KDPopTopForm();
    return kuieDone;
  }
  const char* GetClassName() const override { return "KDUIECHKECancel"; }
};

class ResetEvent : public KDUINamedEvent {
 public:
  explicit ResetEvent(ScreenPointer inScreen) : mScreen(std::move(inScreen)) {}
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    KDUIManager* theManager = KDGetUIManager();
    if (theManager == nullptr) return kuieFailed;
    // The question holds this event until it is answered.
    Reference();
    // Reset answers yes and Dismiss answers no; each ends with the Dereference that pairs with the
    // Reference above. A new way out of the question needs one too, or the event leaks.
    theManager->CreateQuestionBox(KDGetString(kkdchkResetText).ToUTF8(), 2, this, Reset, Dismiss, nullptr, nullptr);
    return kuieDone;
  }
  const char* GetClassName() const override { return "KDUIECHKEReset"; }

 private:
  static void Reset(void* inEvent) {
    auto* theEvent = static_cast<ResetEvent*>(inEvent);
    KDCustomHotKeyScreen& theScreen = *theEvent->mScreen;
    // The form may have closed while the question stood, and CloseEvent has then freed the copy.
    if (theScreen.mCopy != nullptr) {
      // Emptied first, so that no entry of the player's stays among the defaults. The thread's
      // table keeps its keys until OK or Apply.
      theScreen.mCopy->Clear();
      theScreen.mCopy->FillFromDefaults();
      if (KDHotKeyTable::sResearchKeys) KDHotKeyTable::sResearchKeys(*theScreen.mCopy);
      const int32_t theGroup = theScreen.SelectGroup();
      theScreen.FillGroups(theScreen.mCivilization, true);
      theScreen.FillKeys(theScreen.mCivilization, theGroup, true);
    }
    theEvent->Dereference();
  }
  static void Dismiss(void* inEvent) { static_cast<ResetEvent*>(inEvent)->Dereference(); }

  ScreenPointer mScreen;
};

class GroupChangeEvent : public KDUINamedEvent {
 public:
  explicit GroupChangeEvent(ScreenPointer inScreen) : mScreen(std::move(inScreen)) {}
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    // The lines now belong to another group, so the old line number means nothing and the first
    // line is selected.
    mScreen->FillKeys(mScreen->mCivilization, mScreen->SelectGroup(), false);
    return kuieDone;
  }
  const char* GetClassName() const override { return "KDUIECHKEGroupChange"; }

 private:
  ScreenPointer mScreen;
};

class HotKeyChangeEvent : public KDUINamedEvent {
 public:
  explicit HotKeyChangeEvent(ScreenPointer inScreen) : mScreen(std::move(inScreen)) {}
  /// inArgument: the key let go. Letting go of a modifier after the key it
  /// held is not a second key.
  int32_t ProcessEvent(UIForm*, uintptr_t inArgument) override {
    if (gISKeyboard == nullptr) return kuieFailed;
    const ISKeyboard::ISLastKey& theDown = gISKeyboard->GetLastKey();
    // With Ctrl+K, letting go of K passes and reports K with its modifiers. Letting go of Ctrl
    // afterwards finds K as the last key and is ignored. A modifier pressed alone passes here and
    // is turned away in KeyReleased.
    if (ISKeyboard::ComputeModifierState(static_cast<uint32_t>(inArgument)) != 0 && theDown.mKey != inArgument) {
      return kuieDone;
    }
    mScreen->KeyReleased(KDHotKeyCombination{0, theDown.mModifiers, theDown.mKey});
    return kuieDone;
  }
  const char* GetClassName() const override { return "KDUIECHKEHotKeyChange"; }

 private:
  ScreenPointer mScreen;
};

class CloseEvent : public KDUINamedEvent {
 public:
  explicit CloseEvent(ScreenPointer inScreen) : mScreen(std::move(inScreen)) {}
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    // The shared state itself stays with the events; a null mCopy is what tells them that the
    // screen has closed.
    mScreen->mCopy.reset();
    return kuieDone;
  }
  const char* GetClassName() const override { return "KDUIECHKEClose"; }

 private:
  ScreenPointer mScreen;
};

/// Gives the caller's reference on inEvent to the control's trigger.
void Bind(UIForm* inForm, uint32_t inControl, uint32_t inTrigger, UIEvent* inEvent) {
  // A missing control is skipped, but the caller's reference is still given up below, so the event
  // does not leak.
  if (UIControl* theControl = inForm->GetControlByID(inControl)) theControl->SetTriggerEvent(inTrigger, inEvent);
  inEvent->Dereference();
}

// Takes ownership of the change. KeyReleased calls it directly when there is nothing to ask, and
// the question box calls it on yes.
void ApplyConflict(void* inChange) {
  auto* theChange = static_cast<KDPendingHotKeyChange*>(inChange);
  theChange->Apply();
  delete theChange;
}

// The answer no: the table was not touched yet, so freeing the change is enough.
void DropConflict(void* inChange) { delete static_cast<KDPendingHotKeyChange*>(inChange); }
}  // namespace

int32_t KDCustomHotKeyCivilization(uint32_t inButton) {
  // The table starts at button 2: button 2 reads entry 0 and gives 3, button 10 reads entry 8 and
  // gives 11. The check keeps the unsigned subtraction from wrapping for buttons 0 and 1.
  if (inButton < kkdchkFirstCivButton || inButton > kkdchkLastCivButton) return 0;
  return kButtonCivilizations[inButton - kkdchkFirstCivButton];
}

UIListBoxBase* KDCustomHotKeyScreen::GroupList() const {
  return mForm != nullptr ? mForm->GetControl<UIListBoxBase>(kkdchkGroupList) : nullptr;
}

UIListBoxBase* KDCustomHotKeyScreen::KeyList() const {
  return mForm != nullptr ? mForm->GetControl<UIListBoxBase>(kkdchkKeyList) : nullptr;
}

int32_t KDCustomHotKeyScreen::SelectGroup() const {
  UIListBoxBase* theList = GroupList();
  int32_t theGroup = 0;
  if (theList == nullptr) return 0;
  // A result of 0 means that a line is selected. The line number serves as the group index because
  // FillGroups appends one line per group in order.
  if (theList->GetCurrentSelection(theGroup) != 0) {
    theList->SetCurrentSelection(0);
    theGroup = 0;
  }
  return theGroup;
}

namespace {
/// A refilled list gets back its selected line inKept and its place inTop
/// when the line is still there; else its first line is selected.
void RestoreSelection(UIListBoxBase& ioList, int32_t inKept, uint32_t inTop) {
  const bool theKept = inKept >= 0 && inKept < static_cast<int32_t>(ioList.GetLineCount());
  ioList.SetCurrentSelection(theKept ? inKept : 0);
  if (theKept) ioList.SetTopLine(inTop);
}
}  // namespace

void KDCustomHotKeyScreen::FillGroups(int32_t inCivilization, bool inKeep) const {
  UIListBoxBase* theList = GroupList();
  if (theList == nullptr || mCopy == nullptr) return;
  int32_t theKept = -1;
  if (inKeep && theList->GetCurrentSelection(theKept) != 0) theKept = -1;
  // The selection and the scroll place must be read before the entries are deleted.
  const uint32_t theTop = theList->GetTopLine();
  theList->DeleteAllEntries();
  // One line per group, in index order: SelectGroup and KeyReleased take the line number as the
  // group, so no line may be left out or sorted.
  for (uint32_t g = 0; g < kkdHotKeyGroups; ++g) {
    const std::string theName = KDGetString(kkdchkFirstGroupText + g).ToUTF8();
    // The mark depends on the civilization, so the list is refilled on a civilization change as
    // well as on a key change. A group whose text is empty shows its built-in name.
    theList->AppendLine((mCopy->HasUnassigned(inCivilization, static_cast<int32_t>(g)) ? kUnassignedMark : "") +
                        (theName.empty() ? std::string(KDGetHotKeyGroupName(g)) : theName));
  }
  RestoreSelection(*theList, theKept, theTop);
}

void KDCustomHotKeyScreen::FillKeys(int32_t inCivilization, int32_t inGroup, bool inKeep) const {
  UIListBoxBase* theList = KeyList();
  if (theList == nullptr || mCopy == nullptr) return;
  int32_t theKept = -1;
  if (inKeep && theList->GetCurrentSelection(theKept) != 0) theKept = -1;
  const uint32_t theTop = theList->GetTopLine();
  theList->DeleteAllEntries();
  std::vector<std::string> theLines;
  // KeyReleased turns a line number back into a command with GetListedName, so these lines must
  // keep the order that function counts in.
  mCopy->BuildListLines(inCivilization, inGroup, theLines);
  for (const std::string& theLine : theLines) theList->AppendLine(theLine);
  RestoreSelection(*theList, theKept, theTop);
}

void KDCustomHotKeyScreen::ChangeCivilization(int32_t inCivilization) {
  mCivilization = inCivilization;
  // Read before the refill. The group stays selected across civilizations, while the key list
  // starts again at its first line.
  const int32_t theGroup = SelectGroup();
  FillGroups(inCivilization, true);
  FillKeys(inCivilization, theGroup, false);
}

void KDCustomHotKeyScreen::KeyReleased(const KDHotKeyCombination& inCombination) {
  UIListBoxBase* theGroups = GroupList();
  UIListBoxBase* theKeys = KeyList();
  int32_t theGroup = -1, theLine = -1;
  if (mCopy == nullptr || theGroups == nullptr || theKeys == nullptr) return;
  if (theGroups->GetCurrentSelection(theGroup) != 0 || theKeys->GetCurrentSelection(theLine) != 0) return;
  // Keys without a name, modifiers by themselves and the system keys are ignored without a sound
  // or a message.
  if (GEGetKeyName(inCombination.mKey).empty() || ISKeyboard::ComputeModifierState(inCombination.mKey) != 0 ||
      inCombination.mKey == kgeKeyLeftSystem || inCombination.mKey == kgeKeyRightSystem) {
    return;
  }
  KDHotKeyCombination theNew = inCombination;
  // Only the game commands take modifier combinations.
  if (theGroup != kkdHotKeyGameCommands) theNew.mModifiers = 0;
  std::string theKeyText;
  KDHotKeyTable::GetKeyText(theNew, theKeyText);
  KDUIManager* theManager = KDGetUIManager();
  // A reserved key cannot be taken over by an answer, so this comes before the search for
  // conflicts.
  if (mCopy->IsReserved(theNew)) {
    PlayRefusedSound();
    if (theManager != nullptr) {
      theManager->CreateMessageBox(FillIn(KDGetString(kkdchkReservedText).ToUTF8(), {theKeyText}), 2, nullptr,
                                   nullptr, true, nullptr);
    }
    return;
  }
  std::string theConflicting;
  bool theConflict = false;
  const auto Count = [&](int32_t inGroup) {
    // Once a group has matched, the later calls do nothing, and theConflicting keeps the name
    // found first.
    if (!theConflict) theConflict = mCopy->CountAssigned(mCivilization, inGroup, theNew, theConflicting) != 0;
  };
  // The cases list the groups in which the key would clash. Their order decides which command the
  // question names: a unit command looks among the unit commands first, then the game commands,
  // then the special actions.
  switch (theGroup) {
    case kkdHotKeyGameCommands: theConflict = mCopy->FindAssignedDescription(theNew, theConflicting); break;
    case kkdHotKeySpecialActions:
      Count(kkdHotKeyGameCommands);
      Count(kkdHotKeyUnitCommands);
      break;
    case kkdHotKeyUnitCommands:
      Count(kkdHotKeyUnitCommands);
      Count(kkdHotKeyGameCommands);
      Count(kkdHotKeySpecialActions);
      break;
    default:
      Count(theGroup);
      Count(kkdHotKeyGameCommands);
      break;
  }
  std::string theName;
  if (!mCopy->GetListedName(mCivilization, theGroup, theLine, theName)) return;
  // On the heap, because it may have to outlive this call: ApplyConflict or DropConflict deletes
  // it.
  auto* theChange = new KDPendingHotKeyChange{theNew, theName, this, mCivilization, theGroup, theConflict};
  KDHotKeyCombination theOld;
  const bool theHasOld = mCopy->Find(mCivilization, theGroup, theName, theOld);
  // The player is asked when another command holds the key and this one would give up a different
  // key for it. Without an old entry, with the same key again or without a manager to ask, the
  // change is applied at once, and mConflict still unassigns the others.
  if (!theConflict || !theHasOld || theOld.SameKey(theNew) || theManager == nullptr) {
    ApplyConflict(theChange);
    return;
  }
  PlayRefusedSound();
  // FillIn goes by order: the key fills the first marker, the conflicting command the second and
  // the third.
  theManager->CreateQuestionBox(
      FillIn(KDGetString(kkdchkConflictText).ToUTF8(), {theKeyText, theConflicting, theConflicting}), 2, theChange,
      ApplyConflict, DropConflict, nullptr, nullptr);
}

void KDPendingHotKeyChange::Apply() const {
  // Looked up now and not when the question was asked, since the copy may have been freed in
  // between.
  KDHotKeyTable* theTable = mScreen != nullptr ? mScreen->mCopy.get() : nullptr;
  if (theTable == nullptr) return;
  // Alt+Tab belongs to the system's window switching. This concerns the game commands, as the
  // other groups arrive here with their modifiers cleared.
  if (mCombination.mModifiers == kisModifierAlt && mCombination.mKey == kgeKeyTab) return;
  // The groups a change reaches: group 0 everywhere; another group with the
  // game commands, itself (Special Actions with the Unit Commands) and the
  // Unit Commands with the Special Actions.
  const auto SetOver = [&](const KDHotKeyCombination& inCombination, uint8_t inValue) {
    if (mGroup == kkdHotKeyGameCommands) {
      theTable->SetAssignedForCombination(inCombination, inValue);
      return;
    }
    theTable->SetAssignedInGroup(inCombination, mCivilization, kkdHotKeyGameCommands, inValue);
    theTable->SetAssignedInGroup(inCombination, mCivilization,
                                 mGroup == kkdHotKeySpecialActions ? kkdHotKeyUnitCommands : mGroup, inValue);
    if (mGroup == kkdHotKeyUnitCommands) {
      theTable->SetAssignedInGroup(inCombination, mCivilization, kkdHotKeySpecialActions, inValue);
    }
  };
  KDHotKeyCombination theOld;
  // Commands that were unassigned because this one held its old key get that key back.
  if (theTable->Find(mCivilization, mGroup, mName, theOld)) SetOver(theOld, 1);
  // Must come before SetEntry: the sweep goes by combination and can cover this command's own
  // group, so it would unassign the new entry as well. Moving a unit command from A to B frees A,
  // unassigns the other holders of B, then stores B.
  if (mConflict) SetOver(mCombination, 0);
  theTable->SetEntry(mCivilization, mGroup, mName, mCombination);
  // Freeing and taking keys can change the marks of several groups, so the group list is refilled
  // too; both lists keep their selected line.
  mScreen->FillGroups(mCivilization, true);
  mScreen->FillKeys(mCivilization, mGroup, true);
}

int32_t KDUIEEEECustomHotKeys::ProcessEvent(UIForm*, uintptr_t) {
  if (gUIManager == nullptr || gUserInterfaceThread == nullptr) return kuieFailed;
  UIForm* theForm = gUIManager->GetFormByID(kkduiCustomHotKeysForm);
  if (theForm == nullptr) return kuieFailed;
  auto* theOpen = new KDUIECHKEOpenCustomHotKeys(&gUserInterfaceThread->GetHotKeyTable());
  // Set before the form is pushed, so that the opening already runs it on the current table.
  theForm->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Push(theForm, true);
  return kuieDone;
}

int32_t KDUIECHKEOpenCustomHotKeys::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr || mTable == nullptr) return kuieFailed;
  // Each opening starts with a fresh state and copy, so edits left by Cancel do not come back.
  mScreen = std::make_shared<KDCustomHotKeyScreen>();
  mScreen->mThreadTable = mTable;
  mScreen->mCopy = std::make_unique<KDHotKeyTable>();
  mScreen->mCopy->CopyFrom(*mTable);
  mScreen->mForm = inForm;
  for (uint32_t theButton = kkdchkFirstCivButton; theButton <= kkdchkLastCivButton; ++theButton) {
    Bind(inForm, theButton, kuitrReleased, new ChangeCivilizationEvent(mScreen, KDCustomHotKeyCivilization(theButton)));
  }
  Bind(inForm, kkdchkOK, kuitrReleased, new CommitEvent(mScreen, true));
  Bind(inForm, kkdchkCancel, kuitrReleased, new CancelEvent());
  Bind(inForm, kkdchkReset, kuitrReleased, new ResetEvent(mScreen));
  Bind(inForm, kkdchkApply, kuitrReleased, new CommitEvent(mScreen, false));
  Bind(inForm, kkdchkGroupList, kuitrChanged, new GroupChangeEvent(mScreen));
  UIEvent* theKeyChange = new HotKeyChangeEvent(mScreen);
  // Bound to the form and not to a control, so Bind does not serve here; the creator's reference
  // is given up in the same way.
  inForm->SetAnyKeyReleasedEvent(theKeyChange);
  theKeyChange->Dereference();
  UIEvent* theClose = new CloseEvent(mScreen);
  inForm->SetFormCloseEvent(theClose);
  theClose->Dereference();
  // The first civilization button is the one shown at first.
  mScreen->ChangeCivilization(KDCustomHotKeyCivilization(kkdchkFirstCivButton));
  return kuieDone;
}

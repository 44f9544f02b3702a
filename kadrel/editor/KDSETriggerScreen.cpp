// The Triggers tab: construction, entering and leaving, and the list
// operations that the component editors carry out.
#include "kadrel/editor/KDSETriggerScreen.h"

#include <algorithm>

#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UIRadioButton.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEFormEvents.h"
#include "kadrel/editor/KDSETSArea.h"
#include "kadrel/editor/KDSETSCallEvent.h"
#include "kadrel/editor/KDSETSCamera.h"
#include "kadrel/editor/KDSETSComponentEditors.h"
#include "kadrel/editor/KDSETSComponentUsageForm.h"
#include "kadrel/editor/KDSETSCondition.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSObject.h"
#include "kadrel/editor/KDSETSTextCheckBox.h"
#include "kadrel/editor/KDSETSTrigger.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr UIColour kTSText{254.0f / 255.0f, 247.0f / 255.0f, 32.0f / 255.0f, 1.0f};
constexpr UIColour kTSBack{0.0f, 0.0f, 0.0f, 0.4f};
/// The 3D view above the trigger panel, and the full view.
constexpr KDViewRectangle kTSReducedView{0, 0, 800, 279};
constexpr KDViewRectangle kTSFullView{0, 0, 800, 438};
/// The panel rectangle of the 800 x 600 layout.
constexpr GERectangle kTSPanel{0, 280, 799, 438};
// The six tab captions are consecutive strings counted from the first id: tab 0 takes 30299 and
// tab 5 takes 30304, directly below the duplicate caption at 30305. The order of KDSETSComponent
// therefore also fixes the order of these strings.
constexpr uint32_t kTSTabStrings = 30299, kTSNewString = 13024, kTSDuplicateString = 30305,
                   kTSDeleteString = 30306, kTSNameString = 30307, kTSDescriptionString = 30376;
constexpr uint32_t kTSNameLength = 64;

// Binds a screen action to one trigger of a control. inAction is a plain function pointer, so the
// lambdas passed here can capture nothing and get the screen as their parameter. The stored
// callback keeps the raw screen pointer, so the screen must outlive every event the control can
// still fire.
void TSAttach(UIControl* inControl, uint32_t inTrigger, KDSETriggerScreen* inScreen,
              void (*inAction)(KDSETriggerScreen&, uintptr_t)) {
  KDSETSCallEvent::Attach(inControl, inTrigger, [inScreen, inAction](uintptr_t inArgument) { inAction(*inScreen, inArgument); });
}
}  // namespace

// MouseUp does the selecting, and its change event runs SelectEntry, which empties and refills the
// list. The line is therefore read only afterwards. GetCurrentSelection returns 0 on success; a
// double click that leaves no line selected is still consumed, but fires nothing.
bool KDSETSUIEntryListBox::DoubleClick(const UIPoint& inPoint, uint32_t inButton) {
  if (inButton != 0) return false;
  MouseUp(inPoint, inButton, true);
  int32_t theLine = -1;
  if (GetCurrentSelection(theLine) == 0) FireTrigger(kuitrDoubleClicked, static_cast<uintptr_t>(theLine));
  return true;
}

// ---- Control making -----------------------------------------------------------

UIControlRecord KDSETriggerScreen::Record(uint32_t inID, uint32_t inType, const std::string& inText) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mText = inText;
  theRecord.mColour = kTSText;
  theRecord.mBackColour = kTSBack;
  theRecord.mPixelHeight = 12;
  return theRecord;
}

std::string KDSETriggerScreen::Text(uint32_t inString) { return KDGetString(inString).ToUTF8(); }

void KDSETriggerScreen::AddFormControl(UIControl* inControl, uint32_t inGroup, bool inShown) {
  mForm->AddDesignControl(inControl);
  mForm->AddToEntityGroup(inControl, inGroup, inShown);
}

void KDSETriggerScreen::SetShown(UIControl* inControl, bool inShown) { mForm->SetControlShown(inControl, inShown); }

KDScenarioManager* KDSETriggerScreen::Manager() { return gWorld.GetScenarioManager(); }

// ---- Construction -------------------------------------------------------------

KDSETriggerScreen::KDSETriggerScreen(KDUIFScenarioEditor* inForm) : KDUIFSEMainGroup(inForm) {
  mUsageForm = std::make_unique<KDSETSComponentUsageForm>(inForm->GetManager(), this);
  const uint32_t theGroup = kSETriggerScreenGroup;
  mComponentListBox = AddControl(
      new KDSETSUIEntryListBox(mForm, Record(kSETSComponentList, kuictListBox, std::string()), UIRectangle{5, 323, 190, 84}),
      theGroup, true);
  TSAttach(mComponentListBox, kuitrChanged, this, [](KDSETriggerScreen& s, uintptr_t) { s.SelectEntry(); });
  TSAttach(mComponentListBox, kuitrDoubleClicked, this, [](KDSETriggerScreen& s, uintptr_t) { s.OpenUsageForm(); });
  // Tabs are laid out three to a row: tab 4 has column 1 and row 1, which puts it at x = 5 + 74 =
  // 79 and y = 283 + 19 = 302. All six radios are given the first radio's id as their last
  // argument.
  for (int32_t theTab = 0; theTab < kSETSComponentCount; ++theTab) {
    const uint32_t theID = kSETSFirstTabRadio + static_cast<uint32_t>(theTab);
    auto* theRadio = new KDSETSTextRadioButton(mForm, Record(theID, kuictCheckBox, std::string()),
                                       UIRectangle{5.0f + 74.0f * static_cast<float>(theTab % 3), 283.0f + 19.0f * static_cast<float>(theTab / 3), 70, 18}, kSETSFirstTabRadio);
    theRadio->SetText(Text(kTSTabStrings + static_cast<uint32_t>(theTab)));
    mTabRadioButtons[static_cast<size_t>(theTab)] = AddControl(theRadio, theGroup, true);
    // One handler serves all six radios, so it looks up the checked one instead of knowing its own
    // tab. The event of a radio being unchecked is ignored, and the comparison with the current
    // component keeps the open tab from being shown again.
    TSAttach(theRadio, kuitrChanged, this, [](KDSETriggerScreen& s, uintptr_t inChecked) {
      if (inChecked == 0) return;
      for (int32_t i = 0; i < kSETSComponentCount; ++i) {
        if (s.GetTabRadio(i)->GetChecked() && i != s.GetCurrentComponent()) {
          s.ShowTab(kSETSFirstTabRadio + static_cast<uint32_t>(i), true);
          return;
        }
      }
    });
  }
  // Checked only after the loop, because the change handler walks all six radio pointers. Should
  // this raise the event, the handler finds tab 0 already current and does nothing.
  mTabRadioButtons[0]->SetChecked(true);
  const auto Button = [&](uint32_t inID, const std::string& inText, const UIRectangle& inPlace) {
    return AddControl(new UIButton(mForm, Record(inID, kuictButton, inText), inPlace), theGroup, true);
  };
  mNewButton = Button(kSETSNewButton, Text(kTSNewString), UIRectangle{5, 410, 60, 20});
  TSAttach(mNewButton, kuitrReleased, this, [](KDSETriggerScreen& s, uintptr_t) { s.NewEntry(); });
  mDuplicateButton = Button(kSETSDuplicateButton, Text(kTSDuplicateString), UIRectangle{68, 410, 60, 20});
  TSAttach(mDuplicateButton, kuitrReleased, this, [](KDSETriggerScreen& s, uintptr_t) { s.DuplicateEntry(); });
  mDeleteButton = Button(kSETSDeleteButton, Text(kTSDeleteString), UIRectangle{131, 410, 60, 20});
  TSAttach(mDeleteButton, kuitrReleased, this, [](KDSETriggerScreen& s, uintptr_t) { s.DeleteEntry(); });
  mSortButton = Button(kSETSSortButton, "A-Z", UIRectangle{198, 323, 24, 20});
  TSAttach(mSortButton, kuitrReleased, this, [](KDSETriggerScreen& s, uintptr_t) { s.SortEntries(); });
  // The move buttons act on every press the engine's button repeat sends.
  mMoveUpButton = Button(kSETSMoveUpButton, "^", UIRectangle{198, 347, 24, 20});
  TSAttach(mMoveUpButton, kuitrPressed, this, [](KDSETriggerScreen& s, uintptr_t) { s.MoveEntryUp(); });
  mMoveDownButton = Button(kSETSMoveDownButton, "v", UIRectangle{198, 371, 24, 20});
  TSAttach(mMoveDownButton, kuitrPressed, this, [](KDSETriggerScreen& s, uintptr_t) { s.MoveEntryDown(); });
  mShowIDsCheckBox = AddControl(new UICheckBox(mForm, Record(kSETSShowIDsBox, kuictCheckBox, std::string()),
                                               UIRectangle{200, 395, 18, 18}),
                                theGroup, true);
  TSAttach(mShowIDsCheckBox, kuitrChanged, this, [](KDSETriggerScreen& s, uintptr_t) { s.ToggleShowIDs(); });
  mNameLabel = AddControl(new UITextLabel(mForm, Record(kSETSNameLabel, kuictTextLabel, Text(kTSNameString)),
                                          UIRectangle{230, 283, 60, 18}),
                          theGroup, false);
  UIControlRecord theName = Record(kSETSNameBox, kuictEditBox, std::string());
  theName.mMaxLength = kTSNameLength;
  mNameEditBox = AddControl(new UIEditBox(mForm, theName, UIRectangle{290, 283, 220, 18}), theGroup, false);
  TSAttach(mNameEditBox, kuitrEntered, this, [](KDSETriggerScreen& s, uintptr_t) { s.RenameEntry(); });
  mDescriptionLabel = AddControl(
      new UITextLabel(mForm, Record(kSETSDescriptionLabel, kuictTextLabel, Text(kTSDescriptionString)),
                      UIRectangle{520, 283, 270, 18}),
      theGroup, false);
  UIControlRecord theDescription = Record(kSETSDescriptionBox, kuictEditBox, std::string());
  theDescription.mMaxLength = 4096;
  mDescriptionEditBox = AddControl(new UIEditBox(mForm, theDescription, UIRectangle{520, 303, 270, 100}), theGroup, false);

  // The slots are indexed by tab, in step with kSETSOffsets and kSETSEditorGroups; a new component
  // needs an entry in all three. The editors are made last, when the screen's own controls already
  // exist.
  mComponentEditors[kSETSTriggers] = std::make_unique<KDSETSTrigger>(this);
  mComponentEditors[kSETSConditions] = std::make_unique<KDSETSCondition>(this);
  mComponentEditors[kSETSEffects] = std::make_unique<KDSETSEffect>(this);
  mComponentEditors[kSETSObjects] = std::make_unique<KDSETSObject>(this);
  mComponentEditors[kSETSAreas] = std::make_unique<KDSETSArea>(this);
  mComponentEditors[kSETSCameras] = std::make_unique<KDSETSCamera>(this);
  for (const uint32_t theEditorGroup : kSETSEditorGroups) mForm->EnableEntityGroup(theEditorGroup, false);
  mEditorGroup = kSETSEditorGroups[0];
  mCurrentComponent = 0;
}

// Defaulted here and not in the header, because destroying the unique_ptr members needs the
// complete editor and usage form types, which the header only declares forward.
KDSETriggerScreen::~KDSETriggerScreen() = default;

// Checks the range and gives null outside 0..5, unlike GetCurrentEditor, which indexes the array
// directly and relies on mCurrentComponent being a valid tab.
KDSETSBaseObject* KDSETriggerScreen::GetEditor(int32_t inTab) const {
  return inTab >= 0 && inTab < kSETSComponentCount ? mComponentEditors[static_cast<size_t>(inTab)].get() : nullptr;
}

// ---- Tab interface ------------------------------------------------------------

void KDSETriggerScreen::Update() { GetCurrentEditor()->Update(); }

void KDSETriggerScreen::DrawBackground(GERectangle* /*inDirty*/) {
  // The form's panel bitmap behind the lower controls covers the trigger
  // panel too; the engine form draws it with its backgrounds.
}

void KDSETriggerScreen::HideTabControls() {
  mForm->EnableEntityGroup(kSETriggerScreenGroup, false);
  GetCurrentEditor()->HideControls();
}

void KDSETriggerScreen::ShowTabControls() {
  mForm->EnableEntityGroup(kSETriggerScreenGroup, true);
  GetCurrentEditor()->ShowControls();
}

// Fills the controls from the entry without a commit, so text typed but not yet committed is not
// written back first. The list is left as it is. Without a selected line the cleared flag makes
// CommitEntry and the mouse and keyboard updates skip the editor.
void KDSETriggerScreen::Refresh() {
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  if (GetSelectedLine() < 0) {
    theEditor->mHasSelection = 0;
    theEditor->mCurrentIndex = 0;
    return;
  }
  theEditor->Activate();
  theEditor->FillControls();
}

void KDSETriggerScreen::AfterQuickLoad() {
  // Taken before RefreshList, which deletes all lines and the list's selection with them.
  int32_t theLine = GetSelectedLine();
  RefreshList();
  // The loaded script's names replace the editor's choosers.
  GetCurrentEditor()->Activate();
  // A line past the loaded list shows the last one, and with no line (the
  // list was empty) the first: the controls would otherwise go on showing
  // an entry the loaded script does not have, beside a list without a
  // selection.
  const auto theCount = static_cast<int32_t>(mComponentListBox->GetLineCount());
  if (theCount > 0) theLine = std::clamp(theLine, 0, theCount - 1);
  if (theLine >= 0 && theLine < theCount) {
    mComponentListBox->SetCurrentSelection(theLine);
    // The controls still show the entry as it was before the load: written
    // back, they would undo the load for that entry.
    GetCurrentEditor()->mHasSelection = 0;
    // With the flag cleared, the commit inside SelectEntry does nothing; ShowSelectedEntry then
    // sets the flag again once the controls are about to be filled from the loaded entry.
    SelectEntry();
  }
}

void KDSETriggerScreen::UpdateMouse(GE2DPoint* inMouse) {
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  if (theEditor->mHasSelection != 0 && inMouse != nullptr) theEditor->HandleMapMouse(*inMouse);
}

void KDSETriggerScreen::UpdateKeyboard() {
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  if (theEditor->mHasSelection != 0) theEditor->UpdateKeyboard();
}

void KDSETriggerScreen::RedrawAll() {
  KDInvalidateRenderCaches();
  KDUIFScenarioEditor::GetServices().RedrawAll();
  for (uint32_t i = 0; i < mForm->GetControlCount(); ++i) mForm->GetControlAt(i)->Invalidate();
}

void KDSETriggerScreen::Activate() {
  KDSEFormServices& theServices = KDUIFScenarioEditor::GetServices();
  theServices.SetViewRectangle(kTSReducedView);
  if (UIControl* theHide = mForm->GetControlByID(kSEHideUICheckBox)) {
    mForm->SetControlShown(theHide, true);
    if (auto* theEvent = dynamic_cast<KDSEEHideUI*>(theHide->GetTriggerEvent(kuitrChanged))) {
      // The hide box's event gets this tab's two views before the box is checked below, so a
      // change event raised by the checking already works with the right rectangles.
      theEvent->SetRectangles(kTSFullView, kTSReducedView);
    }
    if (auto* theBox = dynamic_cast<UICheckBox*>(theHide)) theBox->SetChecked(true);
  }
  mForm->EnableEntityGroup(kSETriggerScreenGroup, true);
  RedrawAll();
  mForm->EnableEntityGroup(mEditorGroup, true);
  RefreshList();
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  // RefreshList has just set this flag, so here it means only that the list has entries. Whether
  // the index remembered from the last visit still fits is tested next: index 5 with four lines is
  // not valid, and the name controls are then hidden.
  if (theEditor->mHasSelection != 0) {
    const bool theValid = theEditor->mCurrentIndex >= 0 &&
                          static_cast<uint32_t>(theEditor->mCurrentIndex) < mComponentListBox->GetLineCount();
    if (theValid) {
      SelectLine(theEditor->mCurrentIndex);
    } else {
      theEditor->mHasSelection = 0;
    }
    SetShown(mNameEditBox, theValid);
    SetShown(mNameLabel, theValid);
  }
  theEditor->Activate();
  mForm->ChangeViewport(kTSReducedView, false);
}

// The commit comes before the editor's Deactivate, so the controls are read while the editor is
// still active. Afterwards the groups of all six editors are switched off, not just the current
// one.
void KDSETriggerScreen::Deactivate() {
  if (UIControl* theHide = mForm->GetControlByID(kSEHideUICheckBox)) mForm->SetControlShown(theHide, false);
  mForm->ChangeViewport(kTSFullView, false);
  RedrawAll();
  CommitEntry();
  GetCurrentEditor()->Deactivate();
  for (const uint32_t theGroup : kSETSEditorGroups) mForm->EnableEntityGroup(theGroup, false);
}

// ---- What the editors call ---------------------------------------------------

void KDSETriggerScreen::HideDescription() {
  SetShown(mDescriptionLabel, false);
  SetShown(mDescriptionEditBox, false);
}

void KDSETriggerScreen::ShowDescription() {
  SetShown(mDescriptionLabel, true);
  SetShown(mDescriptionEditBox, true);
}

void KDSETriggerScreen::HideSortButton() { SetShown(mSortButton, false); }
void KDSETriggerScreen::ShowSortButton() { SetShown(mSortButton, true); }
void KDSETriggerScreen::HideShowIDsCheckBox() { SetShown(mShowIDsCheckBox, false); }
void KDSETriggerScreen::ShowShowIDsCheckBox() { SetShown(mShowIDsCheckBox, true); }

void KDSETriggerScreen::ComposeSelectedName() {
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  if (theEditor->mHasSelection != 0) theEditor->ComposeName();
}

// ---- List operations ----------------------------------------------------------

int32_t KDSETriggerScreen::GetSelectedLine() const {
  int32_t theLine = -1;
  return mComponentListBox->GetCurrentSelection(theLine) == 0 ? theLine : -1;
}

// The text comes from the list, whose lines RefreshList appended in escaped form. A name with
// markup characters can therefore differ from the one in the entry's record.
std::string KDSETriggerScreen::GetSelectedLineText() const {
  const int32_t theLine = GetSelectedLine();
  return theLine < 0 ? std::string() : mComponentListBox->GetLine(static_cast<uint32_t>(theLine));
}

// The clamp gives the list operations their behaviour at the ends, so callers may pass a line past
// the last one. An empty list is left without a selection.
void KDSETriggerScreen::SelectLine(int32_t inLine) {
  const auto theCount = static_cast<int32_t>(mComponentListBox->GetLineCount());
  if (theCount == 0) return;
  mComponentListBox->SetCurrentSelection(std::clamp(inLine, 0, theCount - 1));
}

// Rebuilds the lines from the manager's records. The list's selection is lost, so a caller that
// wants one must select a line afterwards. mCurrentIndex is not touched, and mHasSelection ends up
// as 1 for a non-empty list even though no line is selected yet. Uncommitted edits must be
// committed before the call to appear in the names.
void KDSETriggerScreen::RefreshList() {
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  mComponentListBox->DeleteAllEntries();
  theEditor->mHasSelection = 0;
  std::vector<UWideString> theNames;
  if (Manager() != nullptr) theEditor->GetEntryNames(theNames);
  // Names come from scenario files: they are shown as text, never as markup.
  for (const UWideString& theName : theNames) mComponentListBox->AppendLine(UIMarkup::Escape(theName.ToUTF8()));
  if (!theNames.empty()) {
    mForm->EnableEntityGroup(mEditorGroup, true);
    theEditor->mHasSelection = 1;
  } else {
    mForm->EnableEntityGroup(mEditorGroup, false);
  }
}

// Writes the controls back to the entry they show. Call it before mCurrentIndex or
// mCurrentComponent changes; otherwise the values on screen would go to a different entry or be
// read by a different editor.
void KDSETriggerScreen::CommitEntry() {
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  if (theEditor->mHasSelection != 0 && Manager() != nullptr) theEditor->ReadControls();
}

// The last step of the list operations: it takes the line from the list box, so SelectLine must
// have run before it. It brings the editor's index and flag, the visible controls and their
// contents into line with that selection.
void KDSETriggerScreen::ShowSelectedEntry() {
  KDScenarioManager* theManager = Manager();
  mShowIDsCheckBox->SetChecked(theManager != nullptr && theManager->mShowNumbers != 0);
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  const int32_t theLine = GetSelectedLine();
  if (theLine < 0) {
    theEditor->mHasSelection = 0;
    mForm->EnableEntityGroup(mEditorGroup, false);
    // Copy and delete need a selected line and disappear with it; the New button stays so that an
    // empty list can be filled.
    for (UIControl* theControl : std::initializer_list<UIControl*>{mNameEditBox, mNameLabel, mDeleteButton, mDuplicateButton}) {
      SetShown(theControl, false);
    }
    HideDescription();
    return;
  }
  // This is a list line counted from 0, not a scenario index; kSETSOffsets gives the difference.
  // It is set before FillControls, so that the editor fills from the new entry.
  theEditor->mCurrentIndex = theLine;
  theEditor->mHasSelection = 1;
  mForm->EnableEntityGroup(mEditorGroup, true);
  for (UIControl* theControl : std::initializer_list<UIControl*>{mNameEditBox, mNameLabel, mDeleteButton}) {
    SetShown(theControl, true);
  }
  // Camera paths have no copy.
  SetShown(mDuplicateButton, mCurrentComponent != kSETSCameras);
  theEditor->FillControls();
}

// Moves the editor to the line selected in the list. When entries exist but none is selected, the
// last one is taken.
void KDSETriggerScreen::SelectEntry() {
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  int32_t theLine = GetSelectedLine();
  if (theLine < 0) {
    if (mComponentListBox->GetLineCount() == 0) {
      theEditor->mCurrentIndex = 0;
      theEditor->mHasSelection = 0;
      return;
    }
    theLine = static_cast<int32_t>(mComponentListBox->GetLineCount()) - 1;
  }
  CommitEntry();
  theEditor->mCurrentIndex = theLine;
  RefreshList();
  SelectLine(theLine);
  ShowSelectedEntry();
}

void KDSETriggerScreen::NewEntry() {
  if (Manager() == nullptr) return;
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  // With nothing listed the new entry goes first.
  if (mComponentListBox->GetLineCount() == 0) theEditor->mCurrentIndex = -1;
  CommitEntry();
  theEditor->NewEntry();
  RefreshList();
  SelectLine(theEditor->mCurrentIndex + 1);
  ShowSelectedEntry();
}

void KDSETriggerScreen::DuplicateEntry() {
  const int32_t theLine = GetSelectedLine();
  if (theLine < 0 || Manager() == nullptr) return;
  // Committed first, so that the copy carries edits that were still only in the controls.
  CommitEntry();
  GetCurrentEditor()->DuplicateEntry();
  RefreshList();
  SelectLine(theLine + 1);
  ShowSelectedEntry();
}

// No commit is made here, since the entry shown is about to disappear.
void KDSETriggerScreen::DeleteEntry() {
  const int32_t theLine = GetSelectedLine();
  if (theLine < 0 || Manager() == nullptr) return;
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  theEditor->DeleteEntry();
  RefreshList();
  // RefreshList has set the flag again, but the controls still show the deleted entry. Clearing it
  // keeps a commit triggered by the selection below from writing those values over the entry that
  // moved into its place.
  theEditor->mHasSelection = 0;
  SelectLine(theLine);
  ShowSelectedEntry();
}

void KDSETriggerScreen::MoveEntryUp() {
  const int32_t theLine = GetSelectedLine();
  if (theLine <= 0 || Manager() == nullptr) return;
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  CommitEntry();
  theEditor->MoveUp();
  // The editor moves the entry at the old index, so the index follows only after MoveUp. From then
  // on it names the same entry at its new place.
  theEditor->mCurrentIndex = theLine - 1;
  RefreshList();
  SelectLine(theLine - 1);
  ShowSelectedEntry();
}

void KDSETriggerScreen::MoveEntryDown() {
  const int32_t theLine = GetSelectedLine();
  if (theLine < 0 || theLine + 1 >= static_cast<int32_t>(mComponentListBox->GetLineCount()) || Manager() == nullptr) {
    return;
  }
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  CommitEntry();
  theEditor->MoveDown();
  theEditor->mCurrentIndex = theLine + 1;
  RefreshList();
  SelectLine(theLine + 1);
  ShowSelectedEntry();
}

void KDSETriggerScreen::SortEntries() {
  if (GetSelectedLine() < 0 || Manager() == nullptr) return;
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  CommitEntry();
  theEditor->SortAlphabetically();
  // The selection goes to the first line and does not follow the entry that was selected before
  // the sort.
  theEditor->mCurrentIndex = 0;
  RefreshList();
  SelectLine(0);
  ShowSelectedEntry();
}

void KDSETriggerScreen::RenameEntry() {
  const int32_t theLine = GetSelectedLine();
  if (theLine < 0) return;
  CommitEntry();
  // Runs before the refill, because it needs the list's selection, which RefreshList deletes. The
  // refill then shows the new name, and the same line is selected again.
  ShowSelectedEntry();
  RefreshList();
  SelectLine(theLine);
  // The engine edit box keeps its caret after the last character.
}

// Everything up to the range test concerns the tab being left: the commit, its entity group and
// its Deactivate all depend on the component still being the old one.
void KDSETriggerScreen::ShowTab(uint32_t inControl, bool inCommit) {
  if (inCommit) CommitEntry();
  mForm->EnableEntityGroup(mEditorGroup, false);
  GetCurrentEditor()->Deactivate();
  HideDescription();
  // Id 2003 selects component 3 and its entity group 10.
  if (inControl >= kSETSFirstTabRadio && inControl < kSETSFirstTabRadio + kSETSComponentCount) {
    mCurrentComponent = static_cast<int32_t>(inControl - kSETSFirstTabRadio);
    mEditorGroup = kSETSEditorGroups[static_cast<size_t>(mCurrentComponent)];
  }
  // The editor's remembered line survives the list refill.
  KDSETSBaseObject* theEditor = GetCurrentEditor();
  // Saved here because RefreshList overwrites the flag with whether the list has entries.
  const bool theHadSelection = theEditor->mHasSelection != 0;
  RefreshList();
  const auto theCount = static_cast<int32_t>(mComponentListBox->GetLineCount());
  // The remembered line is used only if it still exists. Otherwise the last entry is selected,
  // which is also how a jump to a line past the end, or to a negative line, is resolved.
  if (theHadSelection && theEditor->mCurrentIndex >= 0 && theEditor->mCurrentIndex < theCount) {
    SelectLine(theEditor->mCurrentIndex);
  } else if (theCount > 0) {
    theEditor->mCurrentIndex = theCount - 1;
    SelectLine(theEditor->mCurrentIndex);
  } else {
    theEditor->mHasSelection = 0;
    theEditor->mCurrentIndex = 0;
  }
  // Activated before ShowSelectedEntry, so that the editor's choosers hold the current names by
  // the time the controls are filled.
  theEditor->Activate();
  ShowSelectedEntry();
  RedrawAll();
}

void KDSETriggerScreen::JumpToComponent(int32_t inTab, int32_t inLine) {
  if (inTab < 0 || inTab >= kSETSComponentCount) return;
  CommitEntry();
  // The radio's own event would show the tab a second time.
  UIRadioButton* theRadio = mTabRadioButtons[static_cast<size_t>(inTab)];
  {
    const KDSETSDetachedEvent theDetached(theRadio, kuitrChanged);
    theRadio->Check();
  }
  KDSETSBaseObject* theEditor = GetEditor(inTab);
  theEditor->mCurrentIndex = inLine;
  // A jump always lands on a line: the target tab's remembered selection
  // gives way to the line asked for.
  theEditor->mHasSelection = 1;
  // No second commit: the index already names the target while the controls still show the old
  // entry. In a jump from trigger 2 to trigger 7, a commit now would write the values of 2 into 7.
  ShowTab(kSETSFirstTabRadio + static_cast<uint32_t>(inTab), false);
}

void KDSETriggerScreen::ToggleShowIDs() {
  KDScenarioManager* theManager = Manager();
  if (theManager == nullptr) return;
  // Flipped before SelectEntry, which asks the editor for the names again and sets the check box
  // from this switch, so the box follows the manager's value.
  theManager->mShowNumbers = theManager->mShowNumbers != 0 ? 0 : 1;
  SelectEntry();
}

void KDSETriggerScreen::OpenUsageForm() {
  KDScenarioManager* theManager = Manager();
  const int32_t theLine = GetSelectedLine();
  if (theManager == nullptr || theLine < 0) return;
  CommitEntry();
  const int32_t theIndex = GetCurrentEditor()->mCurrentIndex + kSETSOffsets[static_cast<size_t>(mCurrentComponent)];
  mUsageForm->Fill(KDSETSComponentUsageForm::EntryName(*theManager, mCurrentComponent, theIndex), mCurrentComponent, theIndex);
  mUsageForm->Push();
}

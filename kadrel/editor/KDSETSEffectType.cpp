// The effect editor's control set, the shared category body and the
// no-effect editor.
#include "kadrel/editor/KDSETSEffectType.h"

#include "engine/ui/UIControl.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UISlider.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/ui/KDUIFileComboBox.h"

namespace {
// Makes one pool of controls for the effect editor and the behaviour its category editors share. A
// category lays out a header (title, action label, action combo) and hands the rest of the pool to
// the type editor found by mCurrentAction. LayOutControls has to run before FillControls, because
// the action combo needs its lines before one can be selected. ReadControls writes the settings
// back to the effect, and ChangeAction swaps type editors without storing the new action. The
// action combo is shared between categories, so its change event is attached on filling and
// detached on reading or hiding.
constexpr float kSETEFirstRow = 325.0f, kSETERowStep = 20.0f;
constexpr uint32_t kSETEActionLabel = 30354;
}  // namespace

// The base class handles the click first, so a new choice is in place before the name is rebuilt
// from it. A click the base did not use leaves the name alone, and the base's answer is returned
// unchanged.
bool KDSETSEComboBox::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  const bool theUsed = KDSETSNameComboBox::MouseUp(inPoint, inButton, inInside);
  if (theUsed && mScreen != nullptr) {
    // The editor is asked for at the click instead of being held, so this combo keeps no pointer
    // to it; a screen without an effects editor is passed over.
    if (KDSETSBaseObject* theEditor = mScreen->GetEditor(kSETSEffects)) theEditor->ComposeName();
  }
  return theUsed;
}

// ---- The control set ----------------------------------------------------------------

KDSETSEControlSet::KDSETSEControlSet(KDSETriggerScreen& ioScreen) : mScreen(ioScreen) {
  // Most controls start at the origin, because the type editors move them with Place. The heights
  // given here do matter: Place keeps them.
  UIForm* theForm = ioScreen.GetForm();
  // IDs run on within an array, so an index gives the ID directly: mCombos[2] is 2455 + 2 = 2457.
  const auto Record = [](uint32_t inID, uint32_t inType) { return KDSETriggerScreen::Record(inID, inType, std::string()); };
  const auto Add = [&](auto* inControl) { return ioScreen.AddControl(inControl, kSETSEGroup, false); };
  const UIRectangle theOrigin{0, 0, 150, 19};
  for (size_t i = 0; i < mLabels.size(); ++i) {
    mLabels[i] = Add(new UITextLabel(theForm, Record(2410 + static_cast<uint32_t>(i), kuictTextLabel), UIRectangle{0, 0, 150, 16}));
  }
  for (size_t i = 0; i < mNumberEdits.size(); ++i) {
    UIControlRecord theRecord = Record(2425 + static_cast<uint32_t>(i), kuictEditBox);
    // Six characters hold numbers up to 999999; a minus sign would use up one of them.
    theRecord.mMaxLength = 6;
    mNumberEdits[i] = Add(new UIEditBox(theForm, theRecord, UIRectangle{0, 0, 60, 19}));
  }
  UIControlRecord theNumber3 = Record(2495, kuictEditBox);
  theNumber3.mMaxLength = 6;
  mNumberEdit3 = Add(new UIEditBox(theForm, theNumber3, UIRectangle{0, 0, 60, 19}));
  for (size_t i = 0; i < mTextEdits.size(); ++i) {
    UIControlRecord theRecord = Record(2430 + static_cast<uint32_t>(i), kuictEditBox);
    // Message and dialog texts: as long as the text files carry.
    theRecord.mMaxLength = 4095;
    mTextEdits[i] = Add(new UIEditBox(theForm, theRecord, UIRectangle{0, 0, 300, 64}));
  }
  UIControlRecord theLine = Record(2435, kuictEditBox);
  theLine.mMaxLength = 255;
  mLineEdit = Add(new UIEditBox(theForm, theLine, UIRectangle{0, 0, 150, 19}));
  UIControlRecord theShort = Record(2475, kuictEditBox);
  theShort.mMaxLength = 25;
  mShortEdit = Add(new UIEditBox(theForm, theShort, UIRectangle{0, 0, 150, 19}));
  for (size_t i = 0; i < mCombos.size(); ++i) {
    mCombos[i] = Add(new KDSETSNameComboBox(theForm, Record(2455 + static_cast<uint32_t>(i), kuictComboBox), theOrigin));
  }
  for (size_t i = 0; i < mRefreshCombos.size(); ++i) {
    mRefreshCombos[i] = Add(new KDSETSEComboBox(theForm, Record(2459 + static_cast<uint32_t>(i), kuictComboBox), theOrigin, &ioScreen));
  }
  // Runs parallel to mScenarioCombos, so both must keep the same length and order. Objects stand
  // twice because 2462 and 2463 are both object selectors.
  const std::array<int32_t, 4> theKinds{kSETSTriggers, kSETSObjects, kSETSObjects, kSETSAreas};
  for (size_t i = 0; i < mScenarioCombos.size(); ++i) {
    mScenarioCombos[i] = Add(new KDSETSEScenarioComboBox(theForm, Record(2461 + static_cast<uint32_t>(i), kuictComboBox), theOrigin,
                                                         theKinds[i], kSETSEffects, &ioScreen));
  }
  for (size_t i = 0; i < mPlayerCombos.size(); ++i) {
    mPlayerCombos[i] = Add(new KDSETSUICBPlayer(theForm, Record(2450 + static_cast<uint32_t>(i), kuictComboBox), UIRectangle{0, 0, 175, 19}, &ioScreen));
  }
  mFileCombo = Add(new KDUIFileComboBox(theForm, nullptr, "*.*, ", 2465, 0, 0, 150));
  // Three groups, as the tab order runs: radios 0-1, 2-3 and 4-7 (the view
  // effect's move and face choices are checked side by side).
  for (size_t i = 0; i < mRadios.size(); ++i) {
    // A group is named by the ID of its first button: button 3 (ID 2443) falls in group 2442 and
    // button 7 (ID 2447) in group 2444.
    const uint32_t theGroup = i < 2 ? 2440 : i < 4 ? 2442 : 2444;
    mRadios[i] = Add(new KDSETSTextRadioButton(theForm, Record(2440 + static_cast<uint32_t>(i), kuictCheckBox), UIRectangle{0, 0, 95, 16}, theGroup));
  }
  for (size_t i = 0; i < mSliders.size(); ++i) {
    mSliders[i] = Add(new UISlider(theForm, Record(2470 + static_cast<uint32_t>(i), kuictSlider), UIRectangle{0, 0, 150, 16}));
  }
  for (size_t i = 0; i < mButtons.size(); ++i) {
    mButtons[i] = Add(new UIButton(theForm, Record(2490 + static_cast<uint32_t>(i), kuictButton), UIRectangle{0, 0, 100, 19}));
  }
  for (size_t i = 0; i < mCheckBoxes.size(); ++i) {
    mCheckBoxes[i] = Add(new KDSETSTextCheckBox(theForm, Record(2485 + static_cast<uint32_t>(i), kuictCheckBox), UIRectangle{0, 0, 100, 16}));
  }
  for (size_t i = 0; i < mListBoxes.size(); ++i) {
    mListBoxes[i] = Add(new UIListBox(theForm, Record(2498 + static_cast<uint32_t>(i), kuictListBox), UIRectangle{0, 0, 150, 80}));
  }
  mListBox3 = Add(new UIListBox(theForm, Record(2467, kuictListBox), UIRectangle{0, 0, 150, 80}));
}

// The list is put together by hand in member order. A control added to the struct must be added
// here as well, or code that walks the set will miss it. The pointers stay the form's.
std::vector<UIControl*> KDSETSEControlSet::All() const {
  std::vector<UIControl*> theAll(mLabels.begin(), mLabels.end());
  theAll.insert(theAll.end(), mNumberEdits.begin(), mNumberEdits.end());
  theAll.push_back(mNumberEdit3);
  theAll.insert(theAll.end(), mTextEdits.begin(), mTextEdits.end());
  theAll.push_back(mLineEdit);
  theAll.push_back(mShortEdit);
  theAll.insert(theAll.end(), mCombos.begin(), mCombos.end());
  theAll.insert(theAll.end(), mRefreshCombos.begin(), mRefreshCombos.end());
  theAll.insert(theAll.end(), mScenarioCombos.begin(), mScenarioCombos.end());
  theAll.insert(theAll.end(), mPlayerCombos.begin(), mPlayerCombos.end());
  theAll.push_back(mFileCombo);
  theAll.insert(theAll.end(), mRadios.begin(), mRadios.end());
  theAll.insert(theAll.end(), mSliders.begin(), mSliders.end());
  theAll.insert(theAll.end(), mButtons.begin(), mButtons.end());
  theAll.insert(theAll.end(), mCheckBoxes.begin(), mCheckBoxes.end());
  theAll.insert(theAll.end(), mListBoxes.begin(), mListBoxes.end());
  theAll.push_back(mListBox3);
  return theAll;
}

void KDSETSEControlSet::Show(UIControl* inControl, bool inShown) { mScreen.SetShown(inControl, inShown); }

void KDSETSEControlSet::Place(UIControl* inControl, float inX, float inY, float inWidth) {
  // The height was scaled when the control was made.
  const float theHeight = inControl->GetRectangle().mHeight;
  // The zero height is a placeholder. Sending the real height through PlaceBox would scale it a
  // second time: at a scale of 1.5, a control designed 19 high stands at 28.5 and would grow to
  // 42.75.
  PlaceBox(inControl, UIRectangle{inX, inY, inWidth, 0.0f});
  UIRectangle theBox = inControl->GetRectangle();
  theBox.mHeight = theHeight;
  inControl->SetRectangle(theBox);
}

void KDSETSEControlSet::PlaceBox(UIControl* inControl, const UIRectangle& inDesign) {
  // Places are given in the form's design size, as for every other control
  // of the editor form; the window may be larger.
  const UIForm* theForm = inControl->GetForm();
  // Without a form or manager there is no scale to ask for, and the design rectangle is used as it
  // stands.
  const UIManager* theManager = theForm != nullptr ? theForm->GetManager() : nullptr;
  inControl->SetRectangle(theManager != nullptr ? theManager->Scale(inDesign) : inDesign);
}

// inLabel is not checked and must be below 13. Labels 0 and 1 belong to the category header, so
// type editors start at 2.
void KDSETSEControlSet::ShowLabel(size_t inLabel, uint32_t inString, float inX, float inY, float inWidth) {
  UITextLabel* theLabel = mLabels[inLabel];
  theLabel->SetText(KDSETriggerScreen::Text(inString));
  Place(theLabel, inX, inY, inWidth);
  Show(theLabel);
}

int32_t KDSETSEControlSet::Line(const UIListBoxBase* inCombo) {
  int32_t theLine = -1;
  // GetCurrentSelection answers 0 on success; another answer becomes -1, whatever it left in
  // theLine.
  return inCombo->GetCurrentSelection(theLine) == 0 ? theLine : -1;
}

int32_t KDSETSEControlSet::PlayerValue(const KDSETSUICBPlayer* inCombo, int32_t inStored) {
  return Line(inCombo) >= 0 ? inCombo->GetValue() : inStored;
}

void KDSETSEControlSet::SetMask(KDSETSUICBPlayer* ioCombo, uint32_t inMask) {
  // The choice is remembered as a value and not as a line, because a different mask can move the
  // same player to another line. The -1 stands for no selection and is not restored afterwards.
  const int32_t theValue = PlayerValue(ioCombo, -1);
  // The mask has to be set before Fill, which builds the lines from it.
  ioCombo->mEntryMask = inMask;
  KDSETSEHoldBack(ioCombo, [&] { ioCombo->Fill(); });
  if (theValue >= 0) KDSETSESelectPlayer(ioCombo, theValue);
}

void KDSETSESelect(UIListBoxBase* ioCombo, int32_t inLine) {
  KDSETSEHoldBack(ioCombo, [&] { ioCombo->SetCurrentSelection(inLine); });
}

void KDSETSECheck(UICheckBox* ioBox, bool inChecked) {
  KDSETSEHoldBack(ioBox, [&] { ioBox->SetChecked(inChecked); });
}

void KDSETSESelectPlayer(KDSETSUICBPlayer* ioCombo, int32_t inValue) {
  KDSETSEHoldBack(ioCombo, [&] { ioCombo->SelectValue(inValue); });
}

int32_t KDSEEChangeEffectAction::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  // A missing editor, or one of another class, is ignored and the event still counts as handled.
  if (auto* theEditor = dynamic_cast<KDSETSEffect*>(mScreen->GetEditor(kSETSEffects))) theEditor->ChangeEffectAction();
  return kuieDone;
}

// ---- The category body ----------------------------------------------------------------

KDSETSETCategory::KDSETSETCategory(KDSETriggerScreen* inScreen, uint32_t inTitle, uint32_t inFirstAction, int32_t inActions)
    : mTitle(inTitle), mFirstAction(inFirstAction), mActionCount(inActions) {
  // The slots start out null and are there for the derived categories to fill. GetTypeEditor
  // relies on the vector being exactly mActionCount long.
  mTypeEditors.resize(static_cast<size_t>(inActions));
  auto* theEvent = new KDSEEChangeEffectAction(inScreen);
  mChangeActionEvent.Set(theEvent);
  // mChangeActionEvent keeps its own reference, so the one from creation is given up here;
  // FillControls later attaches the same event again and again.
  theEvent->Dereference();
}

KDSETSETCategory::~KDSETSETCategory() = default;

// An action outside the range and an action without an editor both give null, and the callers
// treat them alike: the header is shown alone.
KDSETSEffectType* KDSETSETCategory::GetTypeEditor(int32_t inAction) const {
  return inAction >= 0 && inAction < mActionCount ? mTypeEditors[static_cast<size_t>(inAction)].get() : nullptr;
}

std::string KDSETSETCategory::ActionText(int32_t inAction) const {
  if (inAction < 0 || inAction >= mActionCount) return std::string();
  return KDGetString(mFirstAction + static_cast<uint32_t>(inAction)).ToUTF8();
}

// "Create units" gives "Create". Without a blank, find returns npos and substr takes the whole
// text; an action out of range gives an empty word.
std::string KDSETSETCategory::ActionWord(int32_t inAction) const {
  const std::string theText = ActionText(inAction);
  return theText.substr(0, theText.find(' '));
}

void KDSETSETCategory::ChangeAction(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) {
  // The old type must be hidden before mCurrentAction changes, since CurrentType looks the editor
  // up by it. Afterwards the old controls would stay on screen.
  if (KDSETSEffectType* theOld = CurrentType()) theOld->HideControls(ioControls);
  const int32_t theLine = KDSETSEControlSet::Line(ioControls.mCombos[0]);
  // With no line selected the previous action stays, and its editor is laid out again below.
  if (theLine >= 0) mCurrentAction = theLine;
  if (KDSETSEffectType* theNew = CurrentType()) {
    // Laying out fills the fixed lists, so it has to come before FillControls selects lines in
    // them.
    theNew->LayOutControls(ioControls);
    AfterTypeLayOut(ioEffect, ioControls);
    theNew->FillControls(ioEffect, ioControls);
  }
  ComposeName(ioEffect, ioControls);
}

void KDSETSETCategory::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) {
  const int32_t theLine = KDSETSEControlSet::Line(ioControls.mCombos[0]);
  // With no line selected, the effect keeps its stored action, for example one past the end of
  // this category's list.
  if (theLine >= 0) {
    Action(ioEffect) = theLine;
    mCurrentAction = theLine;
  }
  ReadHeader(ioEffect, ioControls);
  if (KDSETSEffectType* theType = CurrentType()) {
    // Hiding also detaches the type's events and leaves the values in the controls, where
    // ReadControls still finds them.
    theType->HideControls(ioControls);
    theType->ReadControls(ioEffect, ioControls);
  }
  ioControls.mCombos[0]->SetTriggerEvent(kuitrChanged, nullptr);
}

void KDSETSETCategory::HideControls(KDSETSEControlSet& ioControls) {
  ioControls.Hide(ioControls.mLabels[0]);
  ioControls.Hide(ioControls.mLabels[1]);
  ioControls.Hide(ioControls.mCombos[0]);
  HideHeader(ioControls);
  if (KDSETSEffectType* theType = CurrentType()) theType->HideControls(ioControls);
  // The next category reuses this combo; an event left on it would fire for a category that is no
  // longer shown.
  ioControls.mCombos[0]->SetTriggerEvent(kuitrChanged, nullptr);
}

void KDSETSETCategory::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) {
  // The stored action is taken over unchecked. If it is out of range, no line is selected,
  // CurrentType is null and the stored value survives the next ReadControls.
  mCurrentAction = Action(inEffect);
  KDSETSESelect(ioControls.mCombos[0], mCurrentAction);
  // Attached after the selection is set, so that showing the effect does not count as an action
  // change.
  ioControls.mCombos[0]->SetTriggerEvent(kuitrChanged, mChangeActionEvent.Get());
  KDSETSEffectType* theType = CurrentType();
  if (theType != nullptr) theType->LayOutControls(ioControls);
  FillHeader(inEffect, ioControls);
  if (theType != nullptr) theType->FillControls(inEffect, ioControls);
}

void KDSETSETCategory::LayOutControls(KDSETSEControlSet& ioControls) {
  ioControls.ShowLabel(0, mTitle, 230, kSETEFirstRow, 300);
  ioControls.ShowLabel(1, kSETEActionLabel, 230, kSETEFirstRow + kSETERowStep, 60);
  KDSETSNameComboBox* theCombo = ioControls.mCombos[0];
  KDSETSEControlSet::Place(theCombo, 290, kSETEFirstRow + kSETERowStep, 200);
  std::vector<UWideString> theTexts;
  for (int32_t a = 0; a < mActionCount; ++a) theTexts.emplace_back(ActionText(a));
  // SetNames replaces the lines, so the selected line is put back afterwards. It may stem from
  // another category; FillControls then selects the effect's own action.
  const int32_t theLine = KDSETSEControlSet::Line(theCombo);
  KDSETSEHoldBack(theCombo, [&] {
    theCombo->SetNames(theTexts);
    theCombo->SelectLine(theLine);
  });
  ioControls.Show(theCombo);
  LayOutHeader(ioControls);
}

void KDSETSETCategory::StoreName(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls, const std::string& inName) {
  ioEffect.mName = UWideString(inName);
  ioControls.mScreen.GetNameBox()->SetText(inName);
}

void KDSETSETCategory::ComposeName(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) {
  const std::string theOld = ioEffect.mName.ToUTF8();
  // The leading "<" marks a name as automatic. "<Move>" becomes "<Create>" when the action word
  // changes to "Create", while "My effect" and an empty name stay as they are.
  if (theOld.empty() || theOld[0] != '<') return;
  StoreName(ioEffect, ioControls, "<" + NameBody(ioEffect, ioControls) + ">");
}

// ---- No effect --------------------------------------------------------------------------

namespace {
// These controls lie outside the shared set, so they are found by ID; an ID the form does not know
// is skipped.
constexpr std::array<uint32_t, 6> kSETENoEffectHidden{kSETSECategoryLabel, kSETSECategoryCombo, kSETSNameBox,
                                                      kSETSNameLabel,      kSETSDuplicateButton, kSETSDeleteButton};
void SETEShowById(KDSETSEControlSet& ioControls, bool inShown) {
  UIForm* theForm = ioControls.mScreen.GetForm();
  for (const uint32_t theID : kSETENoEffectHidden) {
    if (UIControl* theControl = theForm->GetControlByID(theID)) ioControls.Show(theControl, inShown);
  }
}
}  // namespace

// The sense is reversed here: laying out this entry hides the screen's controls and HideControls
// brings them back. ReadControls does nothing for this entry, so leaving it without HideControls
// would keep them hidden.
void KDSETSETNoEffect::LayOutControls(KDSETSEControlSet& ioControls) { SETEShowById(ioControls, false); }
void KDSETSETNoEffect::HideControls(KDSETSEControlSet& ioControls) { SETEShowById(ioControls, true); }

// The trigger editor: its controls, the trigger's switches and the two
// wrapper lists with their line states, and the jumps from its lines.
#include "kadrel/editor/KDSETSTrigger.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/ui/UIControl.h"
#include "kadrel/editor/KDSETSCallEvent.h"
#include "kadrel/editor/KDSETSTextCheckBox.h"
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/editor/KDUILBCondition.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {
// Edits one trigger of the scenario: its switches and timing, plus a list of conditions and a list
// of effects, each line standing for a wrapper in the trigger. One set of controls per list shows
// the details of a single line, and mShownLine records which line that is. Values typed or chosen
// there first change only the list's text; a commit writes them to the trigger when the selection
// changes, before an insert or move, or when the controls are read. Operators go to the trigger at
// once. Activate must fill the two choosers before FillControls, because line texts are looked up
// there by index.
constexpr uint32_t kTTConditionsString = 30386, kTTEffectsString = 30387, kTTNotString = 30388, kTTAndString = 30390,
                   kTTOrString = 30391, kTTActiveString = 30393, kTTDelayString = 30394, kTTLoopingString = 30395,
                   kTTNoOperatorString = 30397, kTTSecondsString = 30379, kTTInsertString = 30501,
                   kTTDeleteString = 30306, kTTIntervalString = 30683, kTTCinematicString = 31701;
constexpr uint32_t kTTGroup = 9;
// Serves both as the floor for typed intervals and as the value used when the text holds no
// number.
constexpr float kTTMinimumInterval = 500.0f;

/// The number a text starts with (after blanks), or false when it starts
/// with none or reads as no finite number.
bool TTReadNumber(const std::string& inText, double& outValue) {
  const char* const theStart = inText.c_str();
  char* theEnd = nullptr;
  const double theValue = std::strtod(theStart, &theEnd);
  // strtod leaves theEnd at the start when it finds no number, and accepts words such as inf and
  // nan, which the second test rejects. Trailing text is ignored: "12abc" reads as 12. On failure
  // outValue keeps its old value.
  if (theEnd == theStart || !std::isfinite(theValue)) return false;
  outValue = theValue;
  return true;
}

uint32_t TTClampUnsigned(double inValue) {
  // Written as a negated comparison so that NaN, which fails every comparison, also gives 0. The
  // range must be checked before the cast, since converting a double outside it is undefined. So
  // -3 gives 0, 7.9 gives 7 and 5e9 gives 4294967295.
  if (!(inValue >= 0.0)) return 0;
  if (inValue >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(inValue);
}
}  // namespace

// ---- Typed numbers ----------------------------------------------------------------

uint32_t KDSETSTrigger::ParseEffectDelay(const std::string& inText) {
  double theValue = 0.0;
  if (!TTReadNumber(inText, theValue)) return 0;
  // Hundredths in single precision, as the delay is kept; halves round up.
  const float theHundredths = std::fabs(static_cast<float>(theValue) * 100.0f) + 0.5f;
  // The half was added above, so floor completes the rounding: "1.25" gives 125, "0.125" gives
  // 12.5 + 0.5 and thus 13, and "-2" gives 200 because the sign was dropped.
  return TTClampUnsigned(std::floor(static_cast<double>(theHundredths)));
}

// Keeps whole units only and drops the fraction: "2.9" gives 2, "-5" gives 5, and text without a
// number gives 0, which stands for no delay.
uint32_t KDSETSTrigger::ParseTriggerDelay(const std::string& inText) {
  double theValue = 0.0;
  if (!TTReadNumber(inText, theValue)) return 0;
  // A negative delay would wrap to an endless wait: its size is meant.
  return TTClampUnsigned(std::trunc(std::fabs(theValue)));
}

// Unlike the delays, a negative number is not turned positive: "-900", "200" and "abc" all give
// 500, while "750" stays 750.
float KDSETSTrigger::ParseCheckInterval(const std::string& inText) {
  double theValue = 0.0;
  if (!TTReadNumber(inText, theValue)) return kTTMinimumInterval;
  const auto theInterval = static_cast<float>(theValue);
  // Finiteness is tested again after narrowing, because a number such as 1e300 is finite as a
  // double but not as a float.
  return std::isfinite(theInterval) && theInterval >= kTTMinimumInterval ? theInterval : kTTMinimumInterval;
}

// ---- Construction -------------------------------------------------------------------

KDSETSTrigger::KDSETSTrigger(KDSETriggerScreen* inScreen) : KDSETSBaseObject(inScreen) {
  KDSETriggerScreen& s = *inScreen;
  UIForm* theForm = s.GetForm();
  // Record and Text are static members of the screen, so plain function pointers are enough to
  // shorten the calls below.
  const auto Record = &KDSETriggerScreen::Record;
  const auto Text = &KDSETriggerScreen::Text;
  const auto Label = [&](uint32_t inID, uint32_t inString, const UIRectangle& inPlace) {
    return s.AddControl(new UITextLabel(theForm, Record(inID, kuictTextLabel, Text(inString)), inPlace), kTTGroup, true);
  };
  const auto Button = [&](uint32_t inID, const std::string& inText, const UIRectangle& inPlace) {
    return s.AddControl(new UIButton(theForm, Record(inID, kuictButton, inText), inPlace), kTTGroup, true);
  };
  const auto Check = [&](uint32_t inID, uint32_t inString, const UIRectangle& inPlace) {
    auto* theBox = new KDSETSTextCheckBox(theForm, Record(inID, kuictCheckBox, std::string()), inPlace);
    // The caption is set through the derived type, because its own SetText holds the string that
    // is drawn beside the square.
    theBox->SetText(Text(inString));
    return s.AddControl(static_cast<UICheckBox*>(theBox), kTTGroup, true);
  };
  const auto Edit = [&](uint32_t inID, uint32_t inLength, const UIRectangle& inPlace) {
    UIControlRecord theRecord = Record(inID, kuictEditBox, std::string());
    theRecord.mMaxLength = inLength;
    return s.AddControl(new UIEditBox(theForm, theRecord, inPlace), kTTGroup, true);
  };
  const auto Operators = [&](uint32_t inID, const UIRectangle& inPlace) {
    auto* theBox = s.AddControl(new KDSETSNameComboBox(theForm, Record(inID, kuictComboBox, std::string()), inPlace), kTTGroup, true);
    theBox->SetNames({KDGetString(kTTAndString), KDGetString(kTTOrString)});
    return theBox;
  };

  // Conditions: x 230..420; effects: x 430..640; the switches at the right.
  mConditionList = s.AddControl(new KDUILBCondition(theForm, Record(kSETTConditionList, kuictListBox, std::string()),
                                                    UIRectangle{230, 322, 190, 65}, this),
                                kTTGroup, true);
  // The event's argument is the newly selected line. The controls still hold the values of the
  // previous one at that moment.
  KDSETSCallEvent::Attach(mConditionList, kuitrChanged, [this](uintptr_t inLine) { ChangeConditionLine(static_cast<int32_t>(inLine)); });
  mConditionsLabel = Label(2500, kTTConditionsString, UIRectangle{230, 305, 120, 16});
  mConditionNotCheckBox = Check(kSETTConditionNot, kTTNotString, UIRectangle{360, 305, 60, 16});
  // Changes only the line's text in the list. The trigger receives the flag when the line is
  // committed.
  KDSETSCallEvent::Attach(mConditionNotCheckBox, kuitrChanged, [this](uintptr_t inChecked) {
    const int32_t theLine = mConditionList->GetSelectedLine();
    if (theLine < 0) return;
    KDUILBCData theRecord = mConditionList->GetRecord(theLine);
    theRecord.mNot = inChecked != 0 ? 1 : 0;
    mConditionList->SetRecord(theLine, theRecord);
  });
  mConditionComboBox = s.AddControl(new KDSETSTriggerUIComboBox(theForm, Record(kSETTConditionChooser, kuictComboBox, std::string()),
                                                                UIRectangle{230, 390, 190, 19}, 1, inScreen),
                                    kTTGroup, true);
  KDSETSCallEvent::Attach(mConditionComboBox, kuitrChanged, [this](uintptr_t) {
    const int32_t theLine = mConditionList->GetSelectedLine();
    // Without a selected line or a chosen name there is nothing to preview, and GetName is not
    // asked for line -1.
    if (theLine < 0 || mConditionComboBox->GetSelectedLine() < 0) return;
    KDUILBCData theRecord = mConditionList->GetRecord(theLine);
    theRecord.mText = mConditionComboBox->GetName(mConditionComboBox->GetSelectedLine());
    mConditionList->SetRecord(theLine, theRecord);
  });
  mConditionOperatorComboBox = Operators(kSETTConditionOperator, UIRectangle{230, 412, 60, 19});
  // The operator skips the commit and is written to the trigger right away, since choosing one may
  // add a further condition.
  KDSETSCallEvent::Attach(mConditionOperatorComboBox, kuitrChanged, [this](uintptr_t) { ChangeConditionOperator(); });
  mInsertConditionButton = Button(kSETTInsertCondition, Text(kTTInsertString), UIRectangle{293, 412, 62, 19});
  KDSETSCallEvent::Attach(mInsertConditionButton, kuitrReleased, [this](uintptr_t) { InsertCondition(); });
  mDeleteConditionButton = Button(kSETTDeleteCondition, Text(kTTDeleteString), UIRectangle{358, 412, 62, 19});
  KDSETSCallEvent::Attach(mDeleteConditionButton, kuitrReleased, [this](uintptr_t) { DeleteCondition(); });
  mConditionUpButton = Button(kSETTConditionUp, "^", UIRectangle{422, 322, 14, 20});
  // The move buttons act on press, unlike insert and delete, which act on release. The argument is
  // the step in lines, -1 for up.
  KDSETSCallEvent::Attach(mConditionUpButton, kuitrPressed, [this](uintptr_t) { MoveCondition(-1); });
  mConditionDownButton = Button(kSETTConditionDown, "v", UIRectangle{422, 345, 14, 20});
  KDSETSCallEvent::Attach(mConditionDownButton, kuitrPressed, [this](uintptr_t) { MoveCondition(1); });

  mEffectList = s.AddControl(new KDUILBEffect(theForm, Record(kSETTEffectList, kuictListBox, std::string()),
                                              UIRectangle{440, 322, 190, 65}, this),
                             kTTGroup, true);
  KDSETSCallEvent::Attach(mEffectList, kuitrChanged, [this](uintptr_t inLine) { ChangeEffectLine(static_cast<int32_t>(inLine)); });
  mEffectsLabel = Label(2501, kTTEffectsString, UIRectangle{440, 305, 120, 16});
  mEffectDelayEditBox = Edit(kSETTEffectDelay, 6, UIRectangle{570, 305, 60, 16});
  // Previews the typed delay in the list while the text changes. The trigger's value comes from
  // ParseEffectDelay when the line is committed.
  KDSETSCallEvent::Attach(mEffectDelayEditBox, kuitrChanged, [this](uintptr_t) {
    const int32_t theLine = mEffectList->GetSelectedLine();
    if (theLine < 0) return;
    KDUILBEData theRecord = mEffectList->GetRecord(theLine);
    double theSeconds = 0.0;
    // Seconds become hundredths, so "1.5" shows as 150. The mask clears the top bit, which keeps
    // the signed record field from turning negative.
    theRecord.mDelay = TTReadNumber(mEffectDelayEditBox->GetText(0), theSeconds)
                           ? static_cast<int32_t>(TTClampUnsigned(std::fabs(std::trunc(theSeconds * 100.0))) &
                                                  0x7fffffffu)
                           : 0;
    mEffectList->SetRecord(theLine, theRecord);
  });
  mEffectComboBox = s.AddControl(new KDSETSTriggerUIComboBox(theForm, Record(kSETTEffectChooser, kuictComboBox, std::string()),
                                                             UIRectangle{440, 390, 190, 19}, 2, inScreen),
                                 kTTGroup, true);
  KDSETSCallEvent::Attach(mEffectComboBox, kuitrChanged, [this](uintptr_t) {
    const int32_t theLine = mEffectList->GetSelectedLine();
    if (theLine < 0 || mEffectComboBox->GetSelectedLine() < 0) return;
    KDUILBEData theRecord = mEffectList->GetRecord(theLine);
    // Takes the name from the chooser, so the list shows the new effect before the trigger refers
    // to it.
    theRecord.mText = mEffectComboBox->GetName(mEffectComboBox->GetSelectedLine());
    mEffectList->SetRecord(theLine, theRecord);
  });
  mEffectOperatorComboBox = Operators(kSETTEffectOperator, UIRectangle{440, 412, 60, 19});
  KDSETSCallEvent::Attach(mEffectOperatorComboBox, kuitrChanged, [this](uintptr_t) { ChangeEffectOperator(); });
  mInsertEffectButton = Button(kSETTInsertEffect, Text(kTTInsertString), UIRectangle{503, 412, 62, 19});
  KDSETSCallEvent::Attach(mInsertEffectButton, kuitrReleased, [this](uintptr_t) { InsertEffect(); });
  mDeleteEffectButton = Button(kSETTDeleteEffect, Text(kTTDeleteString), UIRectangle{568, 412, 62, 19});
  KDSETSCallEvent::Attach(mDeleteEffectButton, kuitrReleased, [this](uintptr_t) { DeleteEffect(); });
  mEffectUpButton = Button(kSETTEffectUp, "^", UIRectangle{632, 322, 14, 20});
  KDSETSCallEvent::Attach(mEffectUpButton, kuitrPressed, [this](uintptr_t) { MoveEffect(-1); });
  mEffectDownButton = Button(kSETTEffectDown, "v", UIRectangle{632, 345, 14, 20});
  KDSETSCallEvent::Attach(mEffectDownButton, kuitrPressed, [this](uintptr_t) { MoveEffect(1); });

  mActiveCheckBox = Check(kSETTActive, kTTActiveString, UIRectangle{652, 322, 140, 16});
  mDelayCheckBox = Check(kSETTDelayBox, kTTDelayString, UIRectangle{652, 340, 70, 16});
  // The delay box and label are created further down. That works because the handler captures this
  // and reads the members only when it fires.
  KDSETSCallEvent::Attach(mDelayCheckBox, kuitrChanged, [this](uintptr_t inChecked) {
    mScreen->SetShown(mDelayEditBox, inChecked != 0);
    mScreen->SetShown(mDelayLabel, inChecked != 0);
  });
  mRunsDuringCinematicCheckBox = Check(kSETTRunsInCinematic, kTTCinematicString, UIRectangle{652, 394, 140, 16});
  mDelayEditBox = Edit(kSETTDelayEdit, 6, UIRectangle{722, 340, 40, 16});
  mDelayLabel = Label(kSETTDelayLabel, kTTSecondsString, UIRectangle{764, 340, 30, 16});
  mLoopingCheckBox = Check(kSETTLooping, kTTLoopingString, UIRectangle{652, 358, 140, 16});
  mCheckIntervalLabel = Label(kSETTCheckIntervalLabel, kTTIntervalString, UIRectangle{652, 376, 90, 16});
  mCheckIntervalEditBox = Edit(kSETTCheckIntervalEdit, 6, UIRectangle{744, 376, 48, 16});
}

// The controls that are shown and hidden together. The delay box and its label are not among them,
// because ShowControls would then show them even for a trigger without a delay; FillControls and
// the delay check box decide that.
std::vector<UIControl*> KDSETSTrigger::Controls() const {
  return {mConditionList, mConditionsLabel, mConditionNotCheckBox, mConditionComboBox, mConditionOperatorComboBox,
          mInsertConditionButton, mDeleteConditionButton, mConditionUpButton, mConditionDownButton, mEffectList,
          mEffectsLabel, mEffectDelayEditBox, mEffectComboBox, mEffectOperatorComboBox, mInsertEffectButton,
          mDeleteEffectButton, mEffectUpButton, mEffectDownButton, mActiveCheckBox, mDelayCheckBox,
          mRunsDuringCinematicCheckBox, mLoopingCheckBox, mCheckIntervalLabel, mCheckIntervalEditBox};
}

// ---- List operations -------------------------------------------------------------

KDSMTrigger* KDSETSTrigger::GetTrigger() const {
  // The trigger is looked up by mCurrentIndex on each call rather than kept, so no pointer goes
  // stale when triggers are sorted, moved or deleted. Callers must handle null.
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  return theManager != nullptr ? theManager->GetTrigger(mCurrentIndex) : nullptr;
}

void KDSETSTrigger::SortAlphabetically() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->SortTriggers();
}
void KDSETSTrigger::MoveDown() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->MoveTriggerDown(mCurrentIndex);
}
void KDSETSTrigger::MoveUp() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->MoveTriggerUp(mCurrentIndex);
}
void KDSETSTrigger::DeleteEntry() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->DeleteTrigger(mCurrentIndex);
}
void KDSETSTrigger::DuplicateEntry() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->DuplicateTrigger(mCurrentIndex);
}
void KDSETSTrigger::NewEntry() {
  // The new trigger is requested for the place after the current one: with trigger 4 current, that
  // is 5.
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->NewTrigger(mCurrentIndex + 1);
}
void KDSETSTrigger::GetEntryNames(std::vector<UWideString>& outNames) {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListTriggerNames(outNames);
}

void KDSETSTrigger::Activate() {
  // Old names go first, so without a scenario manager the choosers stay empty instead of naming
  // entries of an earlier scenario.
  mConditionComboBox->ClearNames();
  mEffectComboBox->ClearNames();
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) {
    std::vector<UWideString> theNames;
    theManager->ListConditionNames(theNames);
    mConditionComboBox->SetNames(theNames);
    // The vector is reused; clearing it keeps condition names out of the effect chooser, where
    // they would shift the indices that wrappers refer to.
    theNames.clear();
    theManager->ListEffectNames(theNames);
    mEffectComboBox->SetNames(theNames);
  }
  mScreen->HideDescription();
  mScreen->HideSortButton();
  mScreen->ShowShowIDsCheckBox();
}

void KDSETSTrigger::HideControls() {
  for (UIControl* theControl : Controls()) mScreen->SetShown(theControl, false);
}

void KDSETSTrigger::ShowControls() {
  for (UIControl* theControl : Controls()) mScreen->SetShown(theControl, true);
}

// ---- Fill and read ----------------------------------------------------------------

void KDSETSTrigger::FillControls() {
  // Both lists stay detached from their change handlers until the function returns. Otherwise
  // refilling them could commit the previous trigger's control values into the new one.
  const KDSETSDetachedEvent theConditions(mConditionList, kuitrChanged);
  const KDSETSDetachedEvent theEffects(mEffectList, kuitrChanged);
  KDSMTrigger* theTrigger = GetTrigger();
  // With no trigger the controls keep what they show.
  if (theTrigger == nullptr) return;
  mScreen->ShowDescription();
  mScreen->GetNameBox()->SetText(theTrigger->mName.ToUTF8());
  mScreen->GetDescriptionBox()->SetText(theTrigger->mDescription.ToUTF8());
  mActiveCheckBox->SetChecked(theTrigger->mActive != 0);
  mDelayEditBox->SetText(std::to_string(theTrigger->mDelay));
  // A delay of 0 means no delay, so the check box is derived from the number, and the edit box and
  // label appear only when it is ticked.
  mDelayCheckBox->SetChecked(theTrigger->mDelay != 0);
  mScreen->SetShown(mDelayEditBox, theTrigger->mDelay != 0);
  mScreen->SetShown(mDelayLabel, theTrigger->mDelay != 0);
  mLoopingCheckBox->SetChecked(theTrigger->mRepeatable != 0);
  mRunsDuringCinematicCheckBox->SetChecked(theTrigger->mRunsInCinematic != 0);
  // The interval is kept as a float but shown as a whole number, so 749.6 appears as 750 and is
  // read back as such.
  mCheckIntervalEditBox->SetText(std::to_string(std::lround(theTrigger->mCheckInterval)));

  mConditionList->DeleteAllEntries();
  for (const auto& theWrapper : theTrigger->mConditionWrappers) {
    // One line per wrapper in the same order, which is why a list line can be used directly as a
    // wrapper index everywhere else.
    mConditionList->AppendLine(KDUILBCData{mConditionComboBox->GetName(theWrapper->mConditionIndex), theWrapper->mOperator,
                                           theWrapper->mNot});
  }
  mConditionList->ChangeSelectionIndex(0, false, false);
  // Must be reset with the list. A leftover index from the trigger shown before would make the
  // next line change commit these controls to the wrong wrapper.
  mConditionList->mShownLine = 0;
  ShowConditionLine(0);

  mEffectList->DeleteAllEntries();
  for (const auto& theWrapper : theTrigger->mEffectWrappers) {
    mEffectList->AppendLine(KDUILBEData{mEffectComboBox->GetName(theWrapper->mEffectIndex), theWrapper->mOperator,
                                        static_cast<int32_t>(theWrapper->mEffectDelay & 0x7fffffffu)});
  }
  mEffectList->ChangeSelectionIndex(0, false, false);
  mEffectList->mShownLine = 0;
  ShowEffectLine(0);
}

void KDSETSTrigger::ReadControls() {
  KDSMTrigger* theTrigger = GetTrigger();
  if (theTrigger == nullptr) return;
  theTrigger->mName = UWideString(mScreen->GetNameBox()->GetText(0));
  theTrigger->mDescription = UWideString(mScreen->GetDescriptionBox()->GetText(0));
  theTrigger->mActive = mActiveCheckBox->GetChecked() ? 1 : 0;
  // Clearing the check box stores 0 whatever the hidden edit box still contains.
  theTrigger->mDelay = mDelayCheckBox->GetChecked() ? ParseTriggerDelay(mDelayEditBox->GetText(0)) : 0;
  theTrigger->mRepeatable = mLoopingCheckBox->GetChecked() ? 1 : 0;
  theTrigger->mCheckInterval = ParseCheckInterval(mCheckIntervalEditBox->GetText(0));
  theTrigger->mRunsInCinematic = mRunsDuringCinematicCheckBox->GetChecked() ? 1 : 0;
  // Only the selected lines can hold uncommitted values, because leaving a line commits it.
  // Without these two calls, edits to the current lines would not reach the trigger.
  CommitConditionLine(mConditionList->GetSelectedLine());
  CommitEffectLine(mEffectList->GetSelectedLine());
}

// ---- One line ------------------------------------------------------------------------

void KDSETSTrigger::ShowOperator(KDSETSNameComboBox* inCombo, int32_t inOperator) {
  // With no operator the combo shows a text that is not one of its lines, so the selection becomes
  // -1. Unknown operator values leave the combo as it is.
  switch (inOperator) {
    case kkdsmoNone:
      inCombo->SetShownText(KDSETriggerScreen::Text(kTTNoOperatorString));
      inCombo->SelectLine(-1);
      break;
    case kkdsmoAnd: inCombo->SelectLine(0); break;
    case kkdsmoOr: inCombo->SelectLine(1); break;
    default: break;
  }
}

void KDSETSTrigger::ShowConditionLine(int32_t inLine) {
  // Setting the controls below would otherwise fire their change handlers, which write to the list
  // or the trigger as if the user had made the edit. The detachments end with the function.
  const KDSETSDetachedEvent theOperator(mConditionOperatorComboBox, kuitrChanged);
  const KDSETSDetachedEvent theList(mConditionList, kuitrChanged);
  const KDSETSDetachedEvent theChooser(mConditionComboBox, kuitrChanged);
  const KDSETSDetachedEvent theNot(mConditionNotCheckBox, kuitrChanged);
  KDSMTrigger* theTrigger = GetTrigger();
  const KDSMTConditionWrapper* theWrapper = theTrigger != nullptr ? theTrigger->GetConditionWrapper(inLine) : nullptr;
  // The line must exist in both the trigger and the list, since one may briefly have more entries
  // than the other while a line is being added.
  if (theWrapper == nullptr || inLine >= mConditionList->GetNumLines()) return;
  // The record is rebuilt from the trigger, so any preview that was not committed disappears from
  // the list.
  mConditionList->SetRecord(inLine, KDUILBCData{mConditionComboBox->GetName(theWrapper->mConditionIndex),
                                                theWrapper->mOperator, theWrapper->mNot});
  ShowOperator(mConditionOperatorComboBox, theWrapper->mOperator);
  mConditionNotCheckBox->SetChecked(theWrapper->mNot != 0);
  // An index with no entry (from a damaged file) selects nothing.
  mConditionComboBox->SelectLine(theWrapper->mConditionIndex);
}

void KDSETSTrigger::ShowEffectLine(int32_t inLine) {
  const KDSETSDetachedEvent theOperator(mEffectOperatorComboBox, kuitrChanged);
  const KDSETSDetachedEvent theList(mEffectList, kuitrChanged);
  const KDSETSDetachedEvent theChooser(mEffectComboBox, kuitrChanged);
  // The delay box is detached as well, because filling it would run the typed-delay preview and
  // recompute the line's delay from the displayed text.
  const KDSETSDetachedEvent theDelayBox(mEffectDelayEditBox, kuitrChanged);
  KDSMTrigger* theTrigger = GetTrigger();
  const KDSMTEffectWrapper* theWrapper = theTrigger != nullptr ? theTrigger->GetEffectWrapper(inLine) : nullptr;
  if (theWrapper == nullptr || inLine >= mEffectList->GetNumLines()) return;
  // Clears the top bit so that the unsigned stored delay is never negative in the signed list
  // record.
  const auto theDelay = static_cast<int32_t>(theWrapper->mEffectDelay & 0x7fffffffu);
  mEffectList->SetRecord(inLine, KDUILBEData{mEffectComboBox->GetName(theWrapper->mEffectIndex), theWrapper->mOperator, theDelay});
  ShowOperator(mEffectOperatorComboBox, theWrapper->mOperator);
  mEffectDelayEditBox->SetText(KDUILBEffect::DelayText(theDelay));
  mEffectComboBox->SelectLine(theWrapper->mEffectIndex);
}

void KDSETSTrigger::CommitConditionLine(int32_t inLine) {
  KDSMTrigger* theTrigger = GetTrigger();
  const KDSMTConditionWrapper* theWrapper = theTrigger != nullptr ? theTrigger->GetConditionWrapper(inLine) : nullptr;
  // An index without a wrapper commits nothing, which lets callers pass the list's selection
  // without checking it.
  if (theWrapper == nullptr) return;
  // Nothing chosen keeps the stored reference.
  const int32_t theChosen = mConditionComboBox->GetSelectedLine();
  // The choice is stored as an index into the chooser's names, so those names must be in the same
  // order as the manager's conditions.
  const int32_t theCondition = theChosen >= 0 ? theChosen : theWrapper->mConditionIndex;
  const bool theNot = mConditionNotCheckBox->GetChecked();
  theTrigger->SetConditionWrapper(inLine, theNot, theCondition);
  if (inLine < mConditionList->GetNumLines()) {
    // The operator is read through theWrapper after the trigger was updated, so
    // SetConditionWrapper has to change the wrapper in place rather than replace it.
    mConditionList->SetRecord(inLine, KDUILBCData{mConditionComboBox->GetName(theCondition), theWrapper->mOperator,
                                                  static_cast<uint8_t>(theNot ? 1 : 0)});
  }
}

void KDSETSTrigger::CommitEffectLine(int32_t inLine) {
  KDSMTrigger* theTrigger = GetTrigger();
  const KDSMTEffectWrapper* theWrapper = theTrigger != nullptr ? theTrigger->GetEffectWrapper(inLine) : nullptr;
  if (theWrapper == nullptr) return;
  const int32_t theChosen = mEffectComboBox->GetSelectedLine();
  // With nothing chosen, the stored effect stays, so viewing a line whose index has no chooser
  // entry does not alter its reference.
  const int32_t theEffect = theChosen >= 0 ? theChosen : theWrapper->mEffectIndex;
  // The delay has no such fallback: it is always taken from the text, and an empty box stores 0.
  const uint32_t theDelay = ParseEffectDelay(mEffectDelayEditBox->GetText(0));
  theTrigger->SetEffectWrapper(inLine, theDelay, theEffect);
  if (inLine < mEffectList->GetNumLines()) {
    mEffectList->SetRecord(inLine, KDUILBEData{mEffectComboBox->GetName(theEffect), theWrapper->mOperator,
                                               static_cast<int32_t>(theDelay & 0x7fffffffu)});
  }
}

// ---- List events -------------------------------------------------------------------

void KDSETSTrigger::ChangeConditionLine(int32_t inLine) {
  CommitConditionLine(mConditionList->mShownLine);
  ShowConditionLine(inLine);
  mConditionList->mShownLine = inLine;
}

void KDSETSTrigger::ChangeEffectLine(int32_t inLine) {
  // Commits to the line the controls were filled from, not to inLine; using the new line here
  // would copy the old line's effect and delay onto it.
  CommitEffectLine(mEffectList->mShownLine);
  ShowEffectLine(inLine);
  mEffectList->mShownLine = inLine;
}

void KDSETSTrigger::ChangeConditionOperator() {
  const int32_t theLine = mConditionList->GetSelectedLine();
  const int32_t theChoice = mConditionOperatorComboBox->GetSelectedLine();
  KDSMTrigger* theTrigger = GetTrigger();
  // Showing "no operator" leaves the choice at -1, so that state is never written back as an
  // operator.
  if (theLine < 0 || theChoice < 0 || theTrigger == nullptr) return;
  const int32_t theOperator = theChoice == 0 ? kkdsmoAnd : kkdsmoOr;
  KDUILBCData theRecord = mConditionList->GetRecord(theLine);
  theRecord.mOperator = theOperator;
  mConditionList->SetRecord(theLine, theRecord);
  theTrigger->SetConditionOperator(theLine, theOperator);
  const int32_t theCount = mConditionList->GetNumLines();
  if (theTrigger->GetConditionWrapperCount() > theCount) {
    const KDSMTConditionWrapper& theNew = *theTrigger->GetConditionWrapper(theCount);
    mConditionList->AppendLine(KDUILBCData{mConditionComboBox->GetName(theNew.mConditionIndex), theNew.mOperator, theNew.mNot});
    // The added condition becomes the selected line, ready to be filled in.
    mConditionList->ChangeSelectionIndex(theCount, true, true);
  }
}

void KDSETSTrigger::ChangeEffectOperator() {
  const int32_t theLine = mEffectList->GetSelectedLine();
  const int32_t theChoice = mEffectOperatorComboBox->GetSelectedLine();
  KDSMTrigger* theTrigger = GetTrigger();
  if (theLine < 0 || theChoice < 0 || theTrigger == nullptr) return;
  const int32_t theOperator = theChoice == 0 ? kkdsmoAnd : kkdsmoOr;
  KDUILBEData theRecord = mEffectList->GetRecord(theLine);
  theRecord.mOperator = theOperator;
  mEffectList->SetRecord(theLine, theRecord);
  theTrigger->SetEffectOperator(theLine, theOperator);
  const int32_t theCount = mEffectList->GetNumLines();
  // Setting the operator of a line that already has a successor need not add a wrapper; the counts
  // then agree and the list keeps its length.
  if (theTrigger->GetEffectWrapperCount() > theCount) {
    const KDSMTEffectWrapper& theNew = *theTrigger->GetEffectWrapper(theCount);
    mEffectList->AppendLine(KDUILBEData{mEffectComboBox->GetName(theNew.mEffectIndex), theNew.mOperator,
                                        static_cast<int32_t>(theNew.mEffectDelay & 0x7fffffffu)});
    mEffectList->ChangeSelectionIndex(theCount, true, true);
  }
}

void KDSETSTrigger::InsertCondition() {
  KDSMTrigger* theTrigger = GetTrigger();
  if (theTrigger == nullptr) return;
  const int32_t theLine = mConditionList->mShownLine;
  // Has to come before the insertion: afterwards this index belongs to the new wrapper, and the
  // pending edits would land there.
  CommitConditionLine(theLine);
  theTrigger->InsertConditionWrapper(theLine);
  // The blank record only keeps list and trigger in step. ShowConditionLine fills it from the new
  // wrapper, and mShownLine stays right because the new entry takes the same index.
  mConditionList->InsertLine(KDUILBCData{}, theLine);
  mConditionList->ChangeSelectionIndex(theLine, false, false);
  ShowConditionLine(theLine);
}

void KDSETSTrigger::InsertEffect() {
  KDSMTrigger* theTrigger = GetTrigger();
  if (theTrigger == nullptr) return;
  const int32_t theLine = mEffectList->mShownLine;
  // Saves the chosen effect and typed delay while theLine still refers to the old wrapper; the
  // last call then loads the new wrapper into the same controls.
  CommitEffectLine(theLine);
  theTrigger->InsertEffectWrapper(theLine);
  mEffectList->InsertLine(KDUILBEData{}, theLine);
  mEffectList->ChangeSelectionIndex(theLine, false, false);
  ShowEffectLine(theLine);
}

void KDSETSTrigger::DeleteCondition() {
  KDSMTrigger* theTrigger = GetTrigger();
  // The last remaining condition cannot be deleted, so the list keeps at least one line for the
  // controls to show.
  if (theTrigger == nullptr || mConditionList->GetNumLines() <= 1) return;
  const int32_t theLine = mConditionList->mShownLine;
  // No commit: the line's pending edits go with it.
  theTrigger->RemoveConditionWrapper(theLine);
  mConditionList->DeleteLine(theLine);
  // Only deleting the bottom line moves the index: of 3 lines, deleting 2 leaves 1 shown, while
  // deleting 0 keeps 0, now the line that followed.
  if (theLine >= mConditionList->GetNumLines()) mConditionList->mShownLine = mConditionList->GetNumLines() - 1;
  mConditionList->ChangeSelectionIndex(mConditionList->mShownLine, false, false);
  ShowConditionLine(mConditionList->mShownLine);
}

void KDSETSTrigger::DeleteEffect() {
  KDSMTrigger* theTrigger = GetTrigger();
  if (theTrigger == nullptr || mEffectList->GetNumLines() <= 1) return;
  const int32_t theLine = mEffectList->mShownLine;
  // As with conditions, nothing is committed first. Wrapper and list line are removed at the same
  // index, so the two stay aligned for the show call below.
  theTrigger->RemoveEffectWrapper(theLine);
  mEffectList->DeleteLine(theLine);
  if (theLine >= mEffectList->GetNumLines()) mEffectList->mShownLine = mEffectList->GetNumLines() - 1;
  mEffectList->ChangeSelectionIndex(mEffectList->mShownLine, false, false);
  ShowEffectLine(mEffectList->mShownLine);
}

void KDSETSTrigger::MoveCondition(int32_t inStep) {
  KDSMTrigger* theTrigger = GetTrigger();
  const int32_t theLine = mConditionList->mShownLine;
  const int32_t theOther = theLine + inStep;
  if (theTrigger == nullptr || theOther < 0 || theOther >= mConditionList->GetNumLines()) return;
  // Pending edits are stored before the swap so that they travel with their condition instead of
  // staying at the old place.
  CommitConditionLine(theLine);
  theTrigger->SwapConditionWrappers(theLine, theOther);
  mConditionList->SwapLines(theLine, theOther);
  // Both lines are rewritten from the trigger, so the list shows what the swap left in each
  // wrapper. The moved line comes last because the controls must end up with its values: moving 2
  // up shows 2, then 1.
  ShowConditionLine(theLine);
  mConditionList->ChangeSelectionIndex(theOther, false, true);
  mConditionList->mShownLine = theOther;
  ShowConditionLine(theOther);
}

void KDSETSTrigger::MoveEffect(int32_t inStep) {
  KDSMTrigger* theTrigger = GetTrigger();
  const int32_t theLine = mEffectList->mShownLine;
  const int32_t theOther = theLine + inStep;
  if (theTrigger == nullptr || theOther < 0 || theOther >= mEffectList->GetNumLines()) return;
  // Writes the delay and chosen effect into the wrapper before it changes places, since after the
  // swap theLine refers to its neighbour.
  CommitEffectLine(theLine);
  theTrigger->SwapEffectWrappers(theLine, theOther);
  mEffectList->SwapLines(theLine, theOther);
  ShowEffectLine(theLine);
  mEffectList->ChangeSelectionIndex(theOther, false, true);
  // Follows the moved effect. If it stayed at theLine, the next commit would write this effect's
  // values over the neighbour.
  mEffectList->mShownLine = theOther;
  ShowEffectLine(theOther);
}

// ---- Jumps -------------------------------------------------------------------------------

void KDSETSTrigger::JumpFromConditionLine(int32_t inLine) {
  KDSMTrigger* theTrigger = GetTrigger();
  const KDSMTConditionWrapper* theWrapper = theTrigger != nullptr ? theTrigger->GetConditionWrapper(inLine) : nullptr;
  // Follows the index stored in the trigger, so a choice that is still uncommitted in the chooser
  // does not affect the jump.
  if (theWrapper != nullptr) JumpToCondition(*mScreen, theWrapper->mConditionIndex);
}

void KDSETSTrigger::JumpFromEffectLine(int32_t inLine) {
  KDSMTrigger* theTrigger = GetTrigger();
  const KDSMTEffectWrapper* theWrapper = theTrigger != nullptr ? theTrigger->GetEffectWrapper(inLine) : nullptr;
  // An effect line likewise jumps by its stored index; a line without a wrapper does nothing.
  if (theWrapper != nullptr) JumpToEffect(*mScreen, theWrapper->mEffectIndex);
}

void KDSETSTrigger::JumpToCondition(KDSETriggerScreen& ioScreen, int32_t inCondition) {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr || inCondition < 0 || theManager->GetCondition(inCondition) == nullptr) return;
  int32_t theFirstObject = -1;
  // Looks for the first object condition, because object conditions are counted from there. The
  // result stays -1 when there are none.
  for (int32_t i = 0; i < static_cast<int32_t>(theManager->mConditions.size()); ++i) {
    if (theManager->mConditions[static_cast<size_t>(i)]->mType == kkdsmcObject) {
      theFirstObject = i;
      break;
    }
  }
  // Translates the position in the whole condition list into one within the objects: with the
  // first object condition at 12, condition 14 opens object 2. This relies on no other kind of
  // condition following the first object condition.
  if (theFirstObject > 0 && inCondition >= theFirstObject) {
    ioScreen.JumpToComponent(kSETSObjects, inCondition - theFirstObject);
  } else if (inCondition >= KDScenarioManager::kBuiltInConditions) {
    // The other conditions are numbered after the built-in ones, so that count is subtracted. A
    // built-in condition meets neither test and causes no jump.
    ioScreen.JumpToComponent(kSETSConditions, inCondition - KDScenarioManager::kBuiltInConditions);
  }
}

void KDSETSTrigger::JumpToEffect(KDSETriggerScreen& ioScreen, int32_t inEffect) {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  // Effect 0 and negative indices lead nowhere, and neither does an index the manager has no
  // effect for.
  if (theManager == nullptr || inEffect <= 0 || theManager->GetEffect(inEffect) == nullptr) return;
  // The camera paths' own effects close the list, one per path.
  const int32_t theFirstCamera = theManager->GetFirstCameraEffect();
  // The index of the first camera effect is used only if camera paths exist. With it at 20, effect
  // 22 opens camera path 2.
  if (!theManager->mCameraPaths.empty() && inEffect >= theFirstCamera) {
    ioScreen.JumpToComponent(kSETSCameras, inEffect - theFirstCamera);
  } else {
    // The effects page does not count the built-in effects, so their number is taken off to get
    // the entry's position there.
    ioScreen.JumpToComponent(kSETSEffects, inEffect - KDScenarioManager::kBuiltInEffects);
  }
}

// The set-animation type editor, its step events and the map preview.
#include "kadrel/editor/KDSETSETSetAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/ui/UIControl.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUIFileComboBox.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {
// Steps live in two parallel places: mSteps and the lines of mListBox3, where line i shows step i.
// FillControls copies the effect's entries into mSteps and attaches the events, which change the
// copy and relist it. ReadControls detaches the events and writes the copy back. LayOutControls
// has to run before FillControls, because it resets the time box and the flag that FillControls
// and the user then build on. The preview goes another way: its button queues an action that
// commits the tab and then plays the stored record.
constexpr uint32_t kSAFirstAnimationString = 29825, kSAMiniMapID = 8;
/// Without a known length a step is taken to last a second.
constexpr float kSADefaultLength = 1000.0f;
/// The free part of the panel below the trigger screen's own controls.
// The step list ends above the editor's command buttons (at 567).
constexpr float kSARow1 = 425.0f, kSARow2 = 445.0f, kSARow3 = 465.0f, kSARow4 = 485.0f, kSARow5 = 505.0f, kSAListHeight = 58.0f;

void SAShowMiniMap(KDSETSEControlSet& c, bool inShown) {
  if (UIControl* theMap = c.mScreen.GetForm()->GetControlByID(kSAMiniMapID)) c.Show(theMap, inShown);
}

KDUIFileComboBox* SASoundCombo(KDSETSEControlSet& c) { return c.mScreen.GetForm()->GetSoundFileComboBox(); }

// Milliseconds become seconds with two decimals, so 1234 gives "1.23". Both the list lines and the
// proposed time use this form.
std::string SASeconds(float inMilliseconds) {
  char theText[48];
  std::snprintf(theText, sizeof theText, "%.2f", static_cast<double>(inMilliseconds) * 0.001);
  return theText;
}

// A null inEvent leaves the button's present trigger alone. LayOutControls passes null because the
// handlers are attached later, in FillControls. When an event is given, the caller's reference is
// dropped here, so the caller must not use it afterwards.
void SAButton(KDSETSEControlSet& c, size_t inButton, uint32_t inString, float inX, float inY, UIEvent* inEvent) {
  UIButton* theButton = c.mButtons[inButton];
  theButton->SetText(KDSETriggerScreen::Text(inString));
  KDSETSEControlSet::Place(theButton, inX, inY, 100);
  c.Show(theButton);
  if (inEvent != nullptr) {
    theButton->SetTriggerEvent(kuitrReleased, inEvent);
    inEvent->Dereference();
  }
}

int32_t SASelected(const UIListBoxBase* inList) { return KDSETSEControlSet::Line(inList); }

/// The step the controls describe.
KDSMEAnimationData SAStepFromControls(KDSETSEControlSet& c) {
  KDSMEAnimationData theStep;
  theStep.mTime = KDSETSETSetAnimation::ReadTime(c.mNumberEdit3->GetText(0));
  // With no line chosen the combo gives a negative index, which is raised to 0, the first
  // animation, so a step built here never has a negative slot.
  theStep.mSlot = std::max(KDSETSEControlSet::Line(c.mCombos[1]), 0);
  theStep.mLoop = c.mCheckBoxes[1]->GetChecked() ? 1 : 0;
  return theStep;
}

// Counterpart of the attachments in FillControls. The events hold plain pointers to this editor
// and the control set, and the controls are shared with other effect types, so a trigger left
// behind would change mSteps while another type is shown. A newly attached control belongs in this
// list too.
void SADetachAll(KDSETSEControlSet& c) {
  for (UIButton* theButton : c.mButtons) theButton->SetTriggerEvent(kuitrReleased, nullptr);
  c.mNumberEdit3->SetTriggerEvent(kuitrEntered, nullptr);
  c.mCheckBoxes[1]->SetTriggerEvent(kuitrChanged, nullptr);
  c.mListBox3->SetTriggerEvent(kuitrChanged, nullptr);
  c.mScenarioCombos[1]->SetTriggerEvent(kuitrChanged, nullptr);
}
}  // namespace

// ---- Steps ---------------------------------------------------------------------------------------

float KDSETSETSetAnimation::ReadTime(const std::string& inText) {
  const char* const theStart = inText.c_str();
  char* theEnd = nullptr;
  const double theSeconds = std::strtod(theStart, &theEnd);
  // Text without a leading number leaves theEnd at the start and gives 0, as do "inf" and "nan";
  // "1.5x" still reads as 1.5. Ruling out NaN here also gives the clamp below a value it can
  // order.
  if (theEnd == theStart || !std::isfinite(theSeconds)) return 0.0f;
  const double theLimit = static_cast<double>(std::numeric_limits<int32_t>::max());
  // The product is formed in double and then clamped: "2.5" gives 2500, and a huge entry such as
  // 1e308, which overflows to infinity when multiplied, ends at the limit. Negative times are
  // kept.
  return static_cast<float>(std::clamp(theSeconds * 1000.0, -theLimit, theLimit));
}

bool KDSETSETSetAnimation::AnimationLength(const KDSMObject* inObject, int32_t inAnimation, float& outMilliseconds) {
  // Only the ids already collected are looked at. ComboObject gathers them when units are needed,
  // so a caller with another object must collect its units first or get false.
  if (inObject == nullptr || inObject->mUnitIds.empty()) return false;
  if (inAnimation < 0 || inAnimation >= static_cast<int32_t>(RTSUnitDescriptor::kSlotCount)) return false;
  auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(inObject->mUnitIds[0]));
  const KDComplexUnit* theComplex = KDComplexOf(theUnit);
  const RTSUnitDescriptor* theDescriptor = theComplex != nullptr ? theComplex->GetDescriptor() : nullptr;
  if (theDescriptor == nullptr) return false;
  const auto& theTiming = theDescriptor->mAnimationTimings[inAnimation];
  // Both end frames count, hence the + 1. Frames 10 to 24 are 15 frames, and at 40 ms each that
  // makes 600 ms. A last frame before the first is raised to the first, giving one frame instead
  // of an unsigned wraparound.
  const uint32_t theFrames = std::max(theTiming.mLastFrame, theTiming.mFirstFrame) - theTiming.mFirstFrame + 1;
  outMilliseconds = static_cast<float>(theFrames) * static_cast<float>(theTiming.mFrameTime);
  return true;
}

std::string KDSETSETSetAnimation::FormatStep(KDSMObject* inObject, const KDSMEAnimationData& inStep) {
  // A negative slot borrows the name of animation 0, while the length lookup below gets the raw
  // slot and refuses it, so such a line has a name but no length.
  std::string theLine = KDGetString(kSAFirstAnimationString + static_cast<uint32_t>(std::max(inStep.mSlot, 0))).ToUTF8();
  float theLength = 0.0f;
  if (AnimationLength(inObject, inStep.mSlot, theLength)) theLine += "(" + SASeconds(theLength) + ")";
  // The time stands apart after a gap (the markup's right alignment would
  // move the whole line); a flagged step's in green.
  theLine += inStep.mLoop == 1 ? "   /g255/r0/b0#" : "   ";
  return theLine + SASeconds(inStep.mTime);
}

void KDSETSETSetAnimation::FillStepList(KDSETSASteps& ioSteps, KDSMObject* inObject, UIListBoxBase* ioList, bool inSort, bool inKeep) {
  // The selection is read before anything is sorted or deleted, since the line number means
  // something only in the old order.
  int32_t theLine = inKeep ? SASelected(ioList) : -1;
  const bool theRemembered = theLine >= 0 && static_cast<size_t>(theLine) < ioSteps.size();
  // A copy, not a reference: sorting moves the elements, and a reference would then name whichever
  // step landed at that position.
  const KDSMEAnimationData theStep = theRemembered ? ioSteps[static_cast<size_t>(theLine)] : KDSMEAnimationData{};
  if (inSort) {
    std::stable_sort(ioSteps.begin(), ioSteps.end(), [](const auto& a, const auto& b) { return a.mTime < b.mTime; });
    if (theRemembered) theLine = static_cast<int32_t>(std::find(ioSteps.begin(), ioSteps.end(), theStep) - ioSteps.begin());
  }
  // The list's change event runs KDSETSETSAChangeSelection, which overwrites the animation combo,
  // time box and flag. Rebuilding is therefore held back, so relisting does not disturb what the
  // user has entered.
  KDSETSEHoldBack(ioList, [&] {
    ioList->DeleteAllEntries();
    for (const KDSMEAnimationData& theEntry : ioSteps) ioList->AppendLine(FormatStep(inObject, theEntry));
    ioList->SetCurrentSelection(theRemembered ? theLine : -1);
  });
}

KDSMObject* KDSETSETSetAnimation::ComboObject(KDSETSEControlSet& c, bool inNeedUnits) {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  const int32_t theLine = KDSETSEControlSet::Line(c.mScenarioCombos[1]);
  // The combo's line number serves directly as the manager's object index, so the combo has to
  // list the objects in the manager's order.
  KDSMObject* theObject = theManager != nullptr && theLine >= 0 ? theManager->GetObject(theLine) : nullptr;
  if (theObject == nullptr || !inNeedUnits) return theObject;
  // Collecting comes before the test for emptiness, and it also supplies the ids from which
  // AnimationLength takes the first unit.
  theObject->CollectUnits(false, false);
  return theObject->mUnitIds.empty() ? nullptr : theObject;
}

void KDSETSETSetAnimation::SuggestNextTime(const KDSETSASteps& inSteps, KDSETSEControlSet& c) {
  if (inSteps.empty()) return;
  const KDSMObject* theObject = ComboObject(c);
  if (theObject == nullptr) return;
  // The last element is the latest step only when the steps are sorted, so the add and object
  // events relist with sorting before they call this. A last step at 2000 ms lasting 600 ms
  // proposes "2.60"; with no known length it proposes "3.00".
  const KDSMEAnimationData& theLast = inSteps.back();
  float theLength = kSADefaultLength;
  if (!AnimationLength(theObject, theLast.mSlot, theLength)) theLength = kSADefaultLength;
  c.mNumberEdit3->SetText(SASeconds(theLength + theLast.mTime));
}

// ---- Events ---------------------------------------------------------------------------------

int32_t KDSETSETSAAdd::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  KDSETSEControlSet& c = *mControls;
  KDSETSASteps& theSteps = mEditor->mSteps;
  theSteps.push_back(SAStepFromControls(c));
  KDSMObject* theObject = KDSETSETSetAnimation::ComboObject(c);
  KDSETSEHoldBack(c.mListBox3, [&] {
    c.mListBox3->AppendLine(KDSETSETSetAnimation::FormatStep(theObject, theSteps.back()));
    c.mListBox3->SetCurrentSelection(static_cast<int32_t>(c.mListBox3->GetLineCount()) - 1);
  });
  KDSETSETSetAnimation::FillStepList(theSteps, theObject, c.mListBox3, true, true);
  KDSETSETSetAnimation::SuggestNextTime(theSteps, c);
  return kuieDone;
}

int32_t KDSETSETSARemove::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  KDSETSEControlSet& c = *mControls;
  KDSETSASteps& theSteps = mEditor->mSteps;
  const int32_t theLine = SASelected(c.mListBox3);
  if (theLine < 0 || static_cast<size_t>(theLine) >= theSteps.size()) return kuieDone;
  // The other lines stay as they are: only the removed one goes.
  std::vector<std::string> theLines;
  for (uint32_t i = 0; i < c.mListBox3->GetLineCount(); ++i) {
    if (i != static_cast<uint32_t>(theLine)) theLines.push_back(c.mListBox3->GetLine(i));
  }
  // The lines go before the step is erased, so for a moment the list is shorter than mSteps.
  // Holding back the list's event keeps the selection handler from reading a step through
  // mismatched numbers.
  KDSETSEHoldBack(c.mListBox3, [&] {
    c.mListBox3->DeleteAllEntries();
    for (const std::string& theText : theLines) c.mListBox3->AppendLine(theText);
  });
  theSteps.erase(theSteps.begin() + theLine);
  return kuieDone;
}

int32_t KDSETSETSAChange::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  KDSETSEControlSet& c = *mControls;
  KDSETSASteps& theSteps = mEditor->mSteps;
  const int32_t theLine = SASelected(c.mListBox3);
  // The flag box and the time box run this event too, not just the button. With no step selected
  // they change nothing, so the values for a step still to be added can be set freely.
  if (theLine < 0 || static_cast<size_t>(theLine) >= theSteps.size()) return kuieDone;
  theSteps[static_cast<size_t>(theLine)] = SAStepFromControls(c);
  // The object is taken even without units, and its units are not collected anew here; lengths
  // appear in the lines only if ids are already present.
  KDSETSETSetAnimation::FillStepList(theSteps, KDSETSETSetAnimation::ComboObject(c, false), c.mListBox3, true, true);
  return kuieDone;
}

int32_t KDSETSETSAChangeSelection::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  KDSETSEControlSet& c = *mControls;
  const KDSETSASteps& theSteps = mEditor->mSteps;
  const int32_t theLine = SASelected(c.mListBox3);
  if (theLine < 0 || static_cast<size_t>(theLine) >= theSteps.size()) return kuieDone;
  const KDSMEAnimationData& theStep = theSteps[static_cast<size_t>(theLine)];
  KDSETSESelect(c.mCombos[1], theStep.mSlot);
  char theText[48];
  std::snprintf(theText, sizeof theText, "%g", static_cast<double>(theStep.mTime) * 0.001);
  c.mNumberEdit3->SetText(theText);
  // Any nonzero mLoop shows as checked, but SAStepFromControls stores only 0 or 1, so a step
  // holding 2 becomes 1 once it is changed.
  KDSETSECheck(c.mCheckBoxes[1], theStep.mLoop != 0);
  return kuieDone;
}

int32_t KDSETSETSChangeObject::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  KDSETSEControlSet& c = *mControls;
  // Nothing stays selected after the object changes. The sort puts the latest step last, which the
  // proposal on the next line relies on.
  KDSETSETSetAnimation::FillStepList(mEditor->mSteps, KDSETSETSetAnimation::ComboObject(c), c.mListBox3, true, false);
  KDSETSETSetAnimation::SuggestNextTime(mEditor->mSteps, c);
  return kuieDone;
}

int32_t KDSETSETSAPreview::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  // The work is queued instead of done in the button's handler, and the local reference is dropped
  // once the action is handed over.
  auto* theAction = new KDSEAPreview(mEffect);
  KDQueueInterfaceAction(theAction);
  theAction->Dereference();
  return kuieDone;
}

void KDSEAPreview::Perform() {
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) {
    // The commit has to come before the entries are read below, since edits exist only in mSteps
    // until ReadControls copies them to the record.
    theForm->CommitCurrentTab();
    theForm->RefreshCurrentTab();
  }
  KDScenarioManager* theManager = gWorld.GetScenarioManager();
  if (theManager == nullptr || theManager->mAnimationManager == nullptr) return;
  // The effect may have been deleted since the button was pressed.
  bool theKnown = false;
  // mEffect is compared only as an address and not read until it has been found among the
  // manager's effects. The loop ends at the first index for which GetEffect gives null.
  for (int32_t i = 0; const KDSMEffect* theEffect = theManager->GetEffect(i); ++i) theKnown = theKnown || theEffect == mEffect;
  if (!theKnown) return;
  KDSMObject* theObject = theManager->GetObject(mEffect->mObject);
  if (theObject == nullptr) return;
  // The sound name is passed only when mChoice is exactly 1, the value ReadControls stores for a
  // checked box; otherwise an empty name goes along.
  theManager->mAnimationManager->Start(*theObject, mEffect->mChoice == 1 ? mEffect->mMediaName : UWideString(),
                                       mEffect->mAnimationEntries);
}

// ---- The type editor --------------------------------------------------------------------------

void KDSETSETSetAnimation::LayOutControls(KDSETSEControlSet& c) {
  // The map is hidden for as long as this type is shown, and HideControls shows it again, so the
  // two calls must stay paired.
  SAShowMiniMap(c, false);
  c.ShowLabel(4, 31290, 300, kSARow1, 60);
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(13009));
  KDSETSEControlSet::Place(c.mCheckBoxes[0], 570, kSARow1, 75);
  c.Show(c.mCheckBoxes[0]);
  if (KDUIFileComboBox* theSounds = SASoundCombo(c)) {
    KDSETSEControlSet::Place(theSounds, 360, kSARow1, 200);
    c.Show(theSounds);
  }
  c.ShowLabel(3, 30507, 300, kSARow2, 60);
  KDSETSNameComboBox* theKinds = c.mCombos[1];
  KDSETSEControlSet::Place(theKinds, 360, kSARow2, 200);
  std::vector<UWideString> theNames;
  for (int32_t k = 0; k < kAnimationKinds; ++k) theNames.push_back(KDGetString(kSAFirstAnimationString + static_cast<uint32_t>(k)));
  KDSETSEHoldBack(theKinds, [&] { theKinds->SetNames(theNames); });
  // Any trigger on this shared combo is cleared and none is attached later. Picking another
  // animation therefore leaves the selected step as it is until the change event runs.
  theKinds->SetTriggerEvent(kuitrChanged, nullptr);
  c.Show(theKinds);
  SAButton(c, 0, 13009, 300, kSARow4, nullptr);
  // The button index fixes the role, not the place: FillControls attaches add to 1, remove to 2
  // and change to 3, while they stand in the order 1, 3, 2. Each is 100 wide with a gap of 5,
  // hence 300, 405 and 510.
  SAButton(c, 1, 30508, 300, kSARow3, nullptr);
  SAButton(c, 3, 30510, 405, kSARow3, nullptr);
  SAButton(c, 2, 20539, 510, kSARow3, nullptr);
  // The list runs from 505 to 505 + 58 = 563, just clear of the command buttons at 567.
  KDSETSEControlSet::PlaceBox(c.mListBox3, UIRectangle{300, kSARow5, 250, kSAListHeight});
  c.Show(c.mListBox3);
  c.ShowLabel(5, 30509, 405, kSARow4, 60);
  KDSETSEControlSet::Place(c.mNumberEdit3, 465, kSARow4, 50);
  // This start value stays in the box when SuggestNextTime has nothing to propose, as with an
  // empty step list or an object without units.
  c.mNumberEdit3->SetText("0");
  c.Show(c.mNumberEdit3);
  // The flag box is shared with other types: a new step starts unflagged.
  KDSETSECheck(c.mCheckBoxes[1], false);
  c.mCheckBoxes[1]->SetText(KDSETriggerScreen::Text(30511));
  KDSETSEControlSet::Place(c.mCheckBoxes[1], 520, kSARow4, 75);
  c.Show(c.mCheckBoxes[1]);
}

void KDSETSETSetAnimation::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  mSteps = inEffect.mAnimationEntries;
  const auto Attach = [](UIControl* ioControl, uint32_t inTrigger, UIEvent* inEvent) {
    ioControl->SetTriggerEvent(inTrigger, inEvent);
  };
  // The event keeps the record's address, which KDSEAPreview later looks for in the manager.
  // inEffect must therefore be the manager's own record; a temporary copy would never be found and
  // nothing would play.
  auto* thePreview = new KDSETSETSAPreview(const_cast<KDSMEffect*>(&inEffect));
  Attach(c.mButtons[0], kuitrReleased, thePreview);
  thePreview->Dereference();
  auto* theAdd = new KDSETSETSAAdd(this, &c);
  Attach(c.mButtons[1], kuitrReleased, theAdd);
  theAdd->Dereference();
  auto* theRemove = new KDSETSETSARemove(this, &c);
  Attach(c.mButtons[2], kuitrReleased, theRemove);
  theRemove->Dereference();
  // One change event serves three controls. The local reference is dropped only after the last
  // attachment, so the event stays alive throughout.
  auto* theChange = new KDSETSETSAChange(this, &c);
  Attach(c.mButtons[3], kuitrReleased, theChange);
  Attach(c.mNumberEdit3, kuitrEntered, theChange);
  Attach(c.mCheckBoxes[1], kuitrChanged, theChange);
  theChange->Dereference();
  auto* theSelection = new KDSETSETSAChangeSelection(this, &c);
  Attach(c.mListBox3, kuitrChanged, theSelection);
  theSelection->Dereference();
  auto* theObject = new KDSETSETSChangeObject(this, &c);
  Attach(c.mScenarioCombos[1], kuitrChanged, theObject);
  theObject->Dereference();
  if (KDUIFileComboBox* theSounds = SASoundCombo(c)) {
    KDSETSEHoldBack(theSounds, [&] {
      if (inEffect.mMediaName.IsEmpty()) {
        theSounds->SetCurrentSelection(0);
      } else {
        theSounds->SelectFile(inEffect.mMediaName.ToUTF8());
      }
    });
  }
  KDSETSESelect(c.mCombos[1], 0);
  SuggestNextTime(mSteps, c);
  // The stored order is kept when an effect is first shown, and no step is selected; sorting waits
  // until an event or a changed time asks for it.
  FillStepList(mSteps, ComboObject(c), c.mListBox3, false, false);
  KDSETSECheck(c.mCheckBoxes[0], inEffect.mChoice != 0);
}

void KDSETSETSetAnimation::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // Detaching comes first so that no step event can alter mSteps while it is being copied out. The
  // controls need FillControls again before they respond to edits.
  SADetachAll(c);
  const int32_t theLine = SASelected(c.mListBox3);
  if (theLine >= 0 && static_cast<size_t>(theLine) < mSteps.size()) {
    const float theTime = ReadTime(c.mNumberEdit3->GetText(0));
    if (theTime != mSteps[static_cast<size_t>(theLine)].mTime) {
      mSteps[static_cast<size_t>(theLine)].mTime = theTime;
      // Equal start times keep their order, as in FillStepList, so the record is stored in the
      // same order the list would show.
      std::stable_sort(mSteps.begin(), mSteps.end(), [](const auto& a, const auto& b) { return a.mTime < b.mTime; });
    }
  }
  ioEffect.mAnimationEntries = mSteps;
  if (KDUIFileComboBox* theSounds = SASoundCombo(c)) {
    const int32_t theSound = KDSETSEControlSet::Line(theSounds);
    ioEffect.mMediaName = theSound > 0 ? UWideString(theSounds->GetLine(static_cast<uint32_t>(theSound))) : UWideString();
  }
  ioEffect.mChoice = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
  // Leaving the effect stops a preview still playing.
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager(); theManager != nullptr && theManager->mAnimationManager) {
    theManager->mAnimationManager->Clear();
  }
}

void KDSETSETSetAnimation::HideControls(KDSETSEControlSet& c) {
  // This works on the controls alone and needs no effect, so it can also run after the effect has
  // been deleted. Unsaved changes in mSteps are not written back.
  SADetachAll(c);
  SAShowMiniMap(c, true);
  c.Hide(c.mCheckBoxes[0]);
  c.Hide(c.mCheckBoxes[1]);
  if (KDUIFileComboBox* theSounds = SASoundCombo(c)) c.Hide(theSounds);
  for (const size_t l : {3, 4, 5}) c.Hide(c.mLabels[l]);
  c.Hide(c.mCombos[1]);
  for (UIButton* theButton : c.mButtons) c.Hide(theButton);
  c.Hide(c.mListBox3);
  c.Hide(c.mNumberEdit3);
}

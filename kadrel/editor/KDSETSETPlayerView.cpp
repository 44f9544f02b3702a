// The camera view and sight type editors of the player category.
#include "kadrel/editor/KDSETSETPlayerView.h"

#include <initializer_list>
#include <vector>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UISlider.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {
// Edits two effects of a player on one shared control set: a camera move, with a place to go to
// and a place to face, and a change of sight. Layout places the controls and sets their lists and
// ranges, so it has to come before filling, which picks lines and positions from them; reading
// copies the controls back into the effect. In between, small event classes react to clicks by
// relisting a combo as areas or objects, or by changing which sight rows show. Areas, objects and
// sight kinds are stored as line numbers. Events are taken off on reading or hiding, because the
// controls are shared.
constexpr uint32_t kPVAreaString = 30303, kPVObjectString = 30302, kPVAreaRadio = 30382, kPVObjectRadio = 30383;
constexpr uint32_t kPVViewMask = 136, kPVSightMask = 222, kPVPlayerLabel = 20523;
constexpr uint32_t kPVMiniMapID = 8;
// The kind names are consecutive strings, so kind 3 is 27017. Layout and AppendDescription both
// rely on this.
constexpr uint32_t kPVFirstKindString = 27014;
constexpr int32_t kPVKinds = 4;
/// The player category's header places, given back when the view hides.
constexpr float kPVHeaderX = 500.0f, kPVHeaderY = 345.0f, kPVHeaderComboX = 560.0f, kPVHeaderWidth = 175.0f;
/// The free part of the panel below the trigger screen's own controls.
// The rows end above the editor's command buttons (at 567).
constexpr float kPVRow1 = 425.0f, kPVRow2 = 445.0f, kPVRow3 = 465.0f, kPVRow4 = 485.0f, kPVRow5 = 505.0f, kPVRow6 = 525.0f,
                kPVRow7 = 545.0f;
// The move target uses the left column, with its radios at 300 and 400, and the face target the
// right one, at 480 and 570.
constexpr float kPVLeft = 300.0f, kPVSecond = 400.0f, kPVRight = 480.0f, kPVRightSecond = 570.0f;
/// The selector's place while the view hides the mini-map.
constexpr float kPVSelectorX = 6.0f, kPVSelectorY = 540.0f;
constexpr uint32_t kPVPresetAMaximum = 100, kPVPresetBMaximum = 101;
// Added to the slider position to get the shown value: position 0 shows -51, 51 shows 0 and the
// maximum 101 shows 50.
constexpr int32_t kPVPresetBOffset = -51;

// Does nothing when the form has no control with the mini-map's id.
void PVShowMiniMap(KDSETSEControlSet& c, bool inShown) {
  if (UIControl* theMap = c.mScreen.GetForm()->GetControlByID(kPVMiniMapID)) c.Show(theMap, inShown);
}

// The fixed width of 85 fits the narrower of the two gaps between paired radios, 480 to 570.
void PVRadio(KDSETSEControlSet& c, size_t inRadio, uint32_t inString, float inX, float inY) {
  c.mRadios[inRadio]->SetText(KDSETriggerScreen::Text(inString));
  KDSETSEControlSet::Place(c.mRadios[inRadio], inX, inY, 85);
  c.Show(c.mRadios[inRadio]);
}

/// Checks inChecked of a pair of radios and clears the other, events held back.
void PVCheckPair(KDSETSEControlSet& c, size_t inChecked, size_t inOther) {
  KDSETSECheck(c.mRadios[inChecked], true);
  KDSETSECheck(c.mRadios[inOther], false);
}

// Gives up the creator's reference, so the control's own reference keeps the event alive
// afterwards. For an event shared by two controls, set it on the first directly and call this for
// the last one, so that the creator's reference is dropped exactly once.
void PVAttach(UIControl* ioControl, UIEvent* inEvent) {
  ioControl->SetTriggerEvent(kuitrChanged, inEvent);
  inEvent->Dereference();
}

/// A stored index shown on its line, or line 0 when the combo has fewer lines.
int32_t PVShownLine(const UIListBoxBase* inCombo, int32_t inStored) {
  // Index 5 in a combo of 3 lines gives 0, and so does a negative index. The combo must already
  // hold its names, as the check uses its current line count.
  return inStored >= 0 && static_cast<uint32_t>(inStored) < inCombo->GetLineCount() ? inStored : 0;
}

// The returned event still carries the creator's reference, which the caller has to drop, through
// PVAttach or Dereference. The label may be null when just the text is wanted.
UIESliderChange* PVPresetA(UITextLabel* inLabel) {
  auto* theEvent = new UIESliderChange(inLabel, std::string());
  theEvent->NameValue(0, KDGetString(20573).ToUTF8());
  theEvent->NameValue(1, KDGetString(30657).ToUTF8());
  theEvent->NameValue(100, KDGetString(30656).ToUTF8());
  return theEvent;
}

UIESliderChange* PVPresetB(UITextLabel* inLabel) {
  auto* theEvent = new UIESliderChange(inLabel, std::string());
  theEvent->SetScale(1, kPVPresetBOffset);
  // The names are keyed by shown value, not by slider position: "HighPitch" at -50 is position 1,
  // and "None" at 0 is position 51.
  for (const auto& [theValue, theText] : std::initializer_list<std::pair<int32_t, const char*>>{
           {-51, "Current"}, {-50, "HighPitch"}, {-1, "LowPitch"}, {0, "None"}, {1, "Close In"}, {50, "UpFarBack"}}) {
    theEvent->NameValue(theValue, theText);
  }
  return theEvent;
}

/// Fills one target row (move or face) from the stored choice.
void PVFillTarget(KDSETSEControlSet& c, bool inArea, size_t inAreaRadio, UITextLabel* ioLabel, KDSETSEScenarioComboBox* ioCombo,
                  int32_t inStored) {
  // The object radio always directly follows its area radio, so the pairs are 0 and 1 for the move
  // and 2 and 3 for the face.
  PVCheckPair(c, inArea ? inAreaRadio : inAreaRadio + 1, inArea ? inAreaRadio + 1 : inAreaRadio);
  KDSETSETPlayerView::FillAreaOrObjectCombo(ioLabel, ioCombo, inArea);
  KDSETSESelect(ioCombo, PVShownLine(ioCombo, inStored));
}
}  // namespace

// ---- Area or object ---------------------------------------------------------------------

void KDSETSETPlayerView::FillAreaOrObjectCombo(UITextLabel* ioLabel, KDSETSEScenarioComboBox* ioCombo, bool inArea) {
  if (ioLabel == nullptr || ioCombo == nullptr) return;
  // Records which list the combo now holds. It has to change together with the names, or the combo
  // would be marked as areas while listing objects.
  ioCombo->mListKind = inArea ? kSETSAreas : kSETSObjects;
  ioLabel->SetText(KDSETriggerScreen::Text(inArea ? kPVAreaString : kPVObjectString));
  std::vector<UWideString> theNames;
  // Without a scenario manager the list stays empty and the combo is cleared.
  if (const KDScenarioManager* theManager = KDSETriggerScreen::Manager()) {
    if (inArea) {
      theManager->ListAreaNames(theNames);
    } else {
      theManager->ListObjectNames(theNames);
    }
  }
  KDSETSEHoldBack(ioCombo, [&] {
    ioCombo->SetNames(theNames);
    ioCombo->SelectLine(0);
  });
}

int32_t KDSEEMoveAreaObject::ProcessEvent(UIForm* inForm, uintptr_t /*inArgument*/) {
  // Finds its controls by id on the form at each click and keeps no pointers. The ids come from
  // virtual methods, so the face event reuses this body by overriding three numbers. A missing
  // control, or one of another type, fails the event before anything has changed.
  if (inForm == nullptr) return kuieFailed;
  auto* theLabel = dynamic_cast<UITextLabel*>(inForm->GetControlByID(LabelID()));
  auto* theCombo = dynamic_cast<KDSETSEScenarioComboBox*>(inForm->GetControlByID(ComboID()));
  const auto* theAreaRadio = dynamic_cast<const UICheckBox*>(inForm->GetControlByID(AreaRadioID()));
  if (theLabel == nullptr || theCombo == nullptr || theAreaRadio == nullptr) return kuieFailed;
  // The clicked radio is the checked one of its pair.
  KDSETSETPlayerView::FillAreaOrObjectCombo(theLabel, theCombo, theAreaRadio->GetChecked());
  return kuieDone;
}

// ---- Camera view ----------------------------------------------------------------------------

std::string KDSETSETPlayerView::PresetAText(uint32_t inPosition) {
  // Builds a throwaway event without a label, so the text comes from the same name table as the
  // slider's own label. theEvent takes a reference first and the creator's is dropped next, so the
  // event lives until return and is then released, even though theChange is a plain pointer.
  UIEventReference theEvent;
  UIESliderChange* theChange = PVPresetA(nullptr);
  theEvent.Set(theChange);
  theChange->Dereference();
  return theChange->TextFor(inPosition);
}

// Works as PresetAText does, with a position and not a shown value as input: 0 gives "Current" and
// 101 gives "UpFarBack".
std::string KDSETSETPlayerView::PresetBText(uint32_t inPosition) {
  UIEventReference theEvent;
  UIESliderChange* theChange = PVPresetB(nullptr);
  theEvent.Set(theChange);
  theChange->Dereference();
  return theChange->TextFor(inPosition);
}

void KDSETSETPlayerView::LayOutControls(KDSETSEControlSet& c) {
  // The mini-map makes room for the player selector, which moves to the lower left corner further
  // down. HideControls undoes both.
  PVShowMiniMap(c, false);
  c.ShowLabel(5, 30646, kPVLeft, kPVRow1, 175);
  PVRadio(c, 0, kPVAreaRadio, kPVLeft, kPVRow2);
  PVRadio(c, 1, kPVObjectRadio, kPVSecond, kPVRow2);
  // A placeholder until FillControls puts the area or object caption here.
  c.mLabels[3]->SetText("----");
  KDSETSEControlSet::Place(c.mLabels[3], kPVLeft, kPVRow3, 175);
  c.Show(c.mLabels[3]);
  for (const size_t theCombo : {1, 2}) {
    KDSETSEScenarioComboBox* theBox = c.mScenarioCombos[theCombo];
    KDSETSEControlSet::Place(theBox, theCombo == 1 ? kPVLeft : kPVRight, kPVRow4, 175);
    // Clears any event and names left on the shared combo. The list depends on the effect's choice
    // of area or object, so it is filled in FillControls, not here.
    theBox->SetTriggerEvent(kuitrChanged, nullptr);
    theBox->ClearNames();
    c.Show(theBox);
  }
  c.ShowLabel(6, 30652, kPVRight, kPVRow1, 175);
  PVRadio(c, 2, kPVAreaRadio, kPVRight, kPVRow2);
  PVRadio(c, 3, kPVObjectRadio, kPVRightSecond, kPVRow2);
  c.mLabels[4]->SetText("----");
  KDSETSEControlSet::Place(c.mLabels[4], kPVRight, kPVRow3, 175);
  c.Show(c.mLabels[4]);
  c.mCheckBoxes[1]->SetText(KDSETriggerScreen::Text(30653));
  KDSETSEControlSet::Place(c.mCheckBoxes[1], kPVLeft, kPVRow5, 100);
  c.Show(c.mCheckBoxes[1]);
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(30654));
  KDSETSEControlSet::Place(c.mCheckBoxes[0], 410, kPVRow5, 100);
  c.Show(c.mCheckBoxes[0]);
  // Preset A: 0..100.
  c.ShowLabel(7, 30655, kPVLeft, kPVRow6, 120);
  KDSETSEControlSet::Place(c.mSliders[0], kPVLeft, kPVRow7, 120);
  // The range has to be in place before FillControls sets the position.
  c.mSliders[0]->SetRangeMaximum(kPVPresetAMaximum);
  // The event writes the value's text into label 9 whenever the slider changes.
  PVAttach(c.mSliders[0], PVPresetA(c.mLabels[9]));
  c.Show(c.mSliders[0]);
  KDSETSEControlSet::Place(c.mLabels[9], 425, kPVRow7, 70);
  c.Show(c.mLabels[9]);
  // Preset B: 0..101, shown from -51.
  c.ShowLabel(8, 30659, 500, kPVRow6, 120);
  KDSETSEControlSet::Place(c.mSliders[1], 500, kPVRow7, 120);
  c.mSliders[1]->SetRangeMaximum(kPVPresetBMaximum);
  PVAttach(c.mSliders[1], PVPresetB(c.mLabels[10]));
  c.Show(c.mSliders[1]);
  KDSETSEControlSet::Place(c.mLabels[10], 625, kPVRow7, 70);
  c.Show(c.mLabels[10]);
  // The selector goes to the lower left of the panel.
  KDSETSEControlSet::Place(c.mLabels[2], kPVSelectorX, kPVSelectorY, 60);
  KDSETSEControlSet::Place(c.mPlayerCombos[0], kPVSelectorX + 60, kPVSelectorY, kPVHeaderWidth);
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kPVViewMask);
}

void KDSETSETPlayerView::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers);
  const bool theMoveToArea = inEffect.mChoice == 1;
  PVFillTarget(c, theMoveToArea, 0, c.mLabels[3], c.mScenarioCombos[1], theMoveToArea ? inEffect.mZoneArea : inEffect.mZoneObject);
  const bool theFaceArea = inEffect.mAlternateMode == 1;
  // The same scheme for the face target, where mAlternateMode chooses between mTargetArea and
  // mAIObject.
  PVFillTarget(c, theFaceArea, 2, c.mLabels[4], c.mScenarioCombos[2], theFaceArea ? inEffect.mTargetArea : inEffect.mAIObject);
  // The boxes are crossed with respect to their order on the panel: box 1 holds mOffensive and box
  // 0 holds mSecondarySwitch. ReadControls uses the same pairing, so change both together.
  KDSETSECheck(c.mCheckBoxes[1], inEffect.mOffensive != 0);
  KDSETSECheck(c.mCheckBoxes[0], inEffect.mSecondarySwitch != 0);
  for (const size_t s : {0, 1}) {
    UISlider* theSlider = c.mSliders[s];
    const int32_t theValue = s == 0 ? inEffect.mParam1 : inEffect.mParam2;
    // Negative parameters are shown as position 0, as the slider takes an unsigned value.
    theSlider->SetPosition(theValue > 0 ? static_cast<uint32_t>(theValue) : 0);
    // Fired by hand so that the value label gets its text at once, without waiting for the user to
    // move the slider.
    theSlider->FireTrigger(kuitrChanged, theSlider->GetPosition());
  }
  auto* theMove = new KDSEEMoveAreaObject();
  c.mRadios[0]->SetTriggerEvent(kuitrChanged, theMove);
  PVAttach(c.mRadios[1], theMove);
  auto* theFace = new KDSEEFaceAreaObject();
  c.mRadios[2]->SetTriggerEvent(kuitrChanged, theFace);
  PVAttach(c.mRadios[3], theFace);
}

void KDSETSETPlayerView::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mChoice = c.mRadios[0]->GetChecked() ? 1 : 0;
  if (const int32_t theMove = KDSETSEControlSet::Line(c.mScenarioCombos[1]); theMove >= 0) {
    (ioEffect.mChoice == 1 ? ioEffect.mZoneArea : ioEffect.mZoneObject) = theMove;
  }
  ioEffect.mAlternateMode = c.mRadios[2]->GetChecked() ? 1 : 0;
  if (const int32_t theFace = KDSETSEControlSet::Line(c.mScenarioCombos[2]); theFace >= 0) {
    (ioEffect.mAlternateMode == 1 ? ioEffect.mTargetArea : ioEffect.mAIObject) = theFace;
  }
  // A view effect set here never plays a camera path.
  ioEffect.mSwitch = 0;
  ioEffect.mOffensive = c.mCheckBoxes[1]->GetChecked() ? 1 : 0;
  ioEffect.mSecondarySwitch = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
  ioEffect.mParam1 = static_cast<int32_t>(c.mSliders[0]->GetPosition());
  ioEffect.mParam2 = static_cast<int32_t>(c.mSliders[1]->GetPosition());
  // Reading also detaches the radios, so their clicks no longer relist the combos until
  // FillControls attaches new events.
  for (const size_t r : {0, 1, 2, 3}) c.mRadios[r]->SetTriggerEvent(kuitrChanged, nullptr);
}

void KDSETSETPlayerView::HideControls(KDSETSEControlSet& c) {
  for (const size_t r : {0, 1, 2, 3}) {
    c.Hide(c.mRadios[r]);
    c.mRadios[r]->SetTriggerEvent(kuitrChanged, nullptr);
  }
  // Label 2 is left out on purpose: it belongs to the category's header and is moved back below
  // instead of being hidden.
  for (const size_t l : {3, 4, 5, 6, 7, 8, 9, 10}) c.Hide(c.mLabels[l]);
  c.Hide(c.mScenarioCombos[1]);
  c.Hide(c.mScenarioCombos[2]);
  c.Hide(c.mCheckBoxes[0]);
  c.Hide(c.mCheckBoxes[1]);
  for (const size_t s : {0, 1}) {
    c.Hide(c.mSliders[s]);
    // The slider event refers to a value label that was just hidden, so it must not stay on the
    // shared slider.
    c.mSliders[s]->SetTriggerEvent(kuitrChanged, nullptr);
  }
  PVShowMiniMap(c, true);
  KDSETSEControlSet::Place(c.mLabels[2], kPVHeaderX, kPVHeaderY, 60);
  KDSETSEControlSet::Place(c.mPlayerCombos[0], kPVHeaderComboX, kPVHeaderY, kPVHeaderWidth);
}

// ---- Sight ------------------------------------------------------------------------------------

int32_t KDSEELOSVisTypeSelect::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  // Runs on a change by the user and also when FillControls fires the trigger, so both take the
  // same path to the layout.
  KDSETSETPVisibility::ShowKind(*mControls, KDSETSEControlSet::Line(mControls->mCombos[2]));
  return kuieDone;
}

int32_t KDSEELOSAreaSelect::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  mControls->Show(mControls->mCombos[1]);
  return kuieDone;
}

int32_t KDSEELOSMapSelect::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  mControls->Hide(mControls->mCombos[1]);
  return kuieDone;
}

// Sets up the rows for one kind. Kinds 0 and 1 offer two worded choices, kind 1 adding a second
// player; kinds 2 and 3 choose between the whole map and one area. It reads the radios' state, so
// they must be set before it runs.
void KDSETSETPVisibility::ShowKind(KDSETSEControlSet& c, int32_t inKind) {
  const auto SecondPlayer = [&](bool inShown) {
    c.Show(c.mLabels[3], inShown);
    c.Show(c.mPlayerCombos[1], inShown);
  };
  const auto Texts = [&](uint32_t inFirst, uint32_t inSecond) {
    c.mRadios[0]->SetText(KDSETriggerScreen::Text(inFirst));
    c.mRadios[1]->SetText(KDSETriggerScreen::Text(inSecond));
    c.Show(c.mRadios[0]);
    c.Show(c.mRadios[1]);
  };
  switch (inKind) {
    case 0:
    case 1:
      c.Hide(c.mCombos[1]);
      SecondPlayer(inKind == 1);
      // AppendDescription repeats these string pairs for the same kinds, so a change here has to
      // be made there too.
      Texts(inKind == 0 ? 30461 : 30366, inKind == 0 ? 30462 : 20539);
      // Kinds 2 and 3 attach events to these radios. Left in place after a switch to kind 0 or 1,
      // a click would bring up the area combo.
      c.mRadios[0]->SetTriggerEvent(kuitrChanged, nullptr);
      c.mRadios[1]->SetTriggerEvent(kuitrChanged, nullptr);
      break;
    case 2:
    case 3:
      SecondPlayer(false);
      // Radio 1 stands for an area in these kinds, so its current state decides whether the area
      // combo starts visible. After that the two events below keep it in step.
      c.Show(c.mCombos[1], c.mRadios[1]->GetChecked());
      Texts(30520, kPVAreaString);
      PVAttach(c.mRadios[1], new KDSEELOSAreaSelect(&c));
      PVAttach(c.mRadios[0], new KDSEELOSMapSelect(&c));
      break;
    // An unknown kind, such as -1 for no selected line, leaves the rows as they are.
    default: break;
  }
}

void KDSETSETPVisibility::LayOutControls(KDSETSEControlSet& c) {
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kPVSightMask);
  c.ShowLabel(4, 30521, kPVLeft, kPVRow1, 175);
  KDSETSNameComboBox* theKinds = c.mCombos[2];
  KDSETSEControlSet::Place(theKinds, kPVLeft, kPVRow2, 175);
  std::vector<UWideString> theNames;
  for (int32_t k = 0; k < kPVKinds; ++k) theNames.push_back(KDGetString(kPVFirstKindString + static_cast<uint32_t>(k)));
  KDSETSEHoldBack(theKinds, [&] { theKinds->SetNames(theNames); });
  // Attached after the names are set; the event holds a pointer to the control set, so
  // HideControls has to remove it.
  PVAttach(theKinds, new KDSEELOSVisTypeSelect(&c));
  c.Show(theKinds);
  PVRadio(c, 0, 30461, kPVRight, kPVRow1);
  PVRadio(c, 1, 30462, kPVRight, kPVRow2);
  c.mLabels[3]->SetText(KDSETriggerScreen::Text(kPVPlayerLabel));
  // The second player row is placed but not shown here, and so is the area combo below. ShowKind
  // brings them up for the kinds that use them.
  KDSETSEControlSet::Place(c.mLabels[3], kPVLeft, kPVRow3, 60);
  KDSETSEControlSet::Place(c.mPlayerCombos[1], kPVLeft + 60, kPVRow3, 175);
  KDSETSEControlSet::SetMask(c.mPlayerCombos[1], kPVSightMask);
  KDSETSNameComboBox* theAreas = c.mCombos[1];
  KDSETSEControlSet::Place(theAreas, kPVRight, kPVRow3, 175);
  // Drops an event that an earlier user of this shared combo may have left.
  theAreas->SetTriggerEvent(kuitrChanged, nullptr);
  std::vector<UWideString> theAreaNames;
  // The areas are listed once per layout, whichever kind is selected, so switching kinds needs no
  // refill.
  if (const KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListAreaNames(theAreaNames);
  KDSETSEHoldBack(theAreas, [&] { theAreas->SetNames(theAreaNames); });
}

void KDSETSETPVisibility::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers);
  // A stored kind beyond the list is shown as kind 0, and the rest of the method goes by the shown
  // kind.
  const int32_t theKind = PVShownLine(c.mCombos[2], inEffect.mParam1);
  KDSETSESelect(c.mCombos[2], theKind);
  // Kind 0 takes its choice from mAtArea and the other kinds take it from mChoice. Kind 2 with
  // mChoice 0 therefore checks the second radio, the area, whatever mAtArea holds.
  const bool theFirst = (theKind != 0 && inEffect.mChoice == 1) || (theKind == 0 && inEffect.mAtArea == 1);
  PVCheckPair(c, theFirst ? 0 : 1, theFirst ? 1 : 0);
  KDSETSESelect(c.mCombos[1], PVShownLine(c.mCombos[1], inEffect.mZoneArea));
  KDSETSESelectPlayer(c.mPlayerCombos[1], inEffect.mOtherPlayers);
  // Has to come last: it runs ShowKind, which reads the kind combo's line and the second radio set
  // above.
  c.mCombos[2]->FireTrigger(kuitrChanged, static_cast<uintptr_t>(theKind));
}

void KDSETSETPVisibility::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // Read for every kind, even while the area combo is hidden. FillControls has selected the stored
  // line there, so an area within the list survives an edit of another kind.
  if (const int32_t theArea = KDSETSEControlSet::Line(c.mCombos[1]); theArea >= 0) ioEffect.mZoneArea = theArea;
  ioEffect.mOtherPlayers = KDSETSEControlSet::PlayerValue(c.mPlayerCombos[1], ioEffect.mOtherPlayers);
  const int32_t theKind = KDSETSEControlSet::Line(c.mCombos[2]);
  // With no kind selected, the stored kind is kept and the radio choice goes to mChoice.
  if (theKind >= 0) ioEffect.mParam1 = theKind;
  const uint8_t theFirst = c.mRadios[0]->GetChecked() ? 1 : 0;
  // Kind 0 keeps its choice in a field of its own.
  (theKind == 0 ? ioEffect.mAtArea : ioEffect.mChoice) = theFirst;
  // Takes off the events that ShowKind attached for kinds 2 and 3; a later change of kind attaches
  // them again.
  c.mRadios[0]->SetTriggerEvent(kuitrChanged, nullptr);
  c.mRadios[1]->SetTriggerEvent(kuitrChanged, nullptr);
}

void KDSETSETPVisibility::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[4]);
  c.Hide(c.mCombos[2]);
  // This event and the radio events below point at the control set, and the combo can be used by
  // other editors.
  c.mCombos[2]->SetTriggerEvent(kuitrChanged, nullptr);
  c.Hide(c.mLabels[3]);
  for (const size_t r : {0, 1}) {
    c.Hide(c.mRadios[r]);
    c.mRadios[r]->SetTriggerEvent(kuitrChanged, nullptr);
  }
  c.Hide(c.mCombos[1]);
  c.Hide(c.mPlayerCombos[1]);
}

// Builds the text from the controls and not from the effect, so it describes what the panel shows
// at that moment. Kind 1 with the second radio checked appends string 27015, a space and string
// 20539.
void KDSETSETPVisibility::AppendDescription(std::string& ioText, const KDSMEffect& /*inEffect*/, KDSETSEControlSet& c) {
  const int32_t theKind = KDSETSEControlSet::Line(c.mCombos[2]);
  // With no kind selected, the text is left untouched.
  if (theKind < 0) return;
  ioText += KDGetString(kPVFirstKindString + static_cast<uint32_t>(theKind)).ToUTF8() + " ";
  const bool theFirst = c.mRadios[0]->GetChecked();
  switch (theKind) {
    case 0: ioText += KDGetString(theFirst ? 30461 : 30462).ToUTF8(); break;
    case 1: ioText += KDGetString(theFirst ? 30366 : 20539).ToUTF8(); break;
    case 2:
    case 3: ioText += KDGetString(theFirst ? 30520 : kPVAreaString).ToUTF8(); break;
    default: break;
  }
}

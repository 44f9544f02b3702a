// The minimap flare and civilization rename type editors.
#include "kadrel/editor/KDSETSETMiniMapFlare.h"

#include <initializer_list>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/editor/KDSETSETPlayerView.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDSMEffect.h"

namespace {
// Edits two effects aimed at players, a minimap flare and a civilization rename, in controls
// shared with the other type editors. LayOutControls places and shows the controls, FillControls
// copies an effect into them, ReadControls writes them back and HideControls gives them up.
// Neither editor keeps state: the controls hold everything, and ShowPersistentRows works out the
// flare's visible rows from them after a fill and on later changes.
constexpr uint32_t kMFFlareMask = 136, kMFRenameMask = 128, kMFMiniMapID = 8;
/// The free part of the panel below the trigger screen's own controls.
constexpr float kMFRow1 = 430.0f, kMFRow2 = 452.0f, kMFRow3 = 474.0f, kMFLeft = 300.0f, kMFRight = 480.0f;

// The minimap is a control of the form, not of the control set, so it is looked up by id on each
// call; a form without it is left alone.
void MFShowMiniMap(KDSETSEControlSet& c, bool inShown) {
  if (UIControl* theMap = c.mScreen.GetForm()->GetControlByID(kMFMiniMapID)) c.Show(theMap, inShown);
}

void MFRadio(KDSETSEControlSet& c, size_t inRadio, uint32_t inString, float inX, float inY) {
  c.mRadios[inRadio]->SetText(KDSETriggerScreen::Text(inString));
  KDSETSEControlSet::Place(c.mRadios[inRadio], inX, inY, 85);
  c.Show(c.mRadios[inRadio]);
}

// Sets both radios, so a state left over from another effect cannot leave two checked.
void MFCheckPair(KDSETSEControlSet& c, size_t inChecked, size_t inOther) {
  KDSETSECheck(c.mRadios[inChecked], true);
  KDSETSECheck(c.mRadios[inOther], false);
}
}  // namespace

// ---- Minimap flare ------------------------------------------------------------------------

int32_t KDSETSETPersistentFlare::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  // The rows depend on the controls alone, so one event class serves the box and both radios
  // without knowing which changed.
  KDSETSETMiniMapFlare::ShowPersistentRows(*mControls);
  return kuieDone;
}

void KDSETSETMiniMapFlare::ShowPersistentRows(KDSETSEControlSet& c) {
  const bool thePersistent = c.mCheckBoxes[1]->GetChecked();
  c.Show(c.mRadios[2], thePersistent);
  c.Show(c.mRadios[3], thePersistent);
  // The place rows hide only for a persistent flare being turned off. With the box checked and
  // radio 3 checked they hide; with the box cleared they show again, even if radio 3 is still
  // checked.
  const bool thePlace = !(thePersistent && c.mRadios[3]->GetChecked());
  for (UIControl* theControl : std::initializer_list<UIControl*>{c.mLabels[3], c.mScenarioCombos[1], c.mRadios[0], c.mRadios[1], c.mCheckBoxes[0]}) {
    c.Show(theControl, thePlace);
  }
}

void KDSETSETMiniMapFlare::LayOutControls(KDSETSEControlSet& c) {
  MFRadio(c, 0, 30382, kMFLeft, kMFRow1);
  MFRadio(c, 1, 30383, kMFLeft + 90, kMFRow1);
  c.mLabels[3]->SetText("----");
  KDSETSEControlSet::Place(c.mLabels[3], kMFLeft, kMFRow2, 175);
  c.Show(c.mLabels[3]);
  KDSETSEScenarioComboBox* theCombo = c.mScenarioCombos[1];
  KDSETSEControlSet::Place(theCombo, kMFLeft, kMFRow3, 175);
  // The event goes first, so a handler left on this shared combo does not run when its names are
  // cleared.
  theCombo->SetTriggerEvent(kuitrChanged, nullptr);
  theCombo->ClearNames();
  c.Show(theCombo);
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kMFFlareMask);
  MFShowMiniMap(c, false);
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(31895));
  KDSETSEControlSet::Place(c.mCheckBoxes[0], kMFRight, kMFRow1, 175);
  c.Show(c.mCheckBoxes[0]);
  c.mCheckBoxes[1]->SetText(KDSETriggerScreen::Text(30536));
  KDSETSEControlSet::Place(c.mCheckBoxes[1], kMFRight, kMFRow2, 175);
  c.Show(c.mCheckBoxes[1]);
  MFRadio(c, 2, 30366, kMFRight, kMFRow3);
  MFRadio(c, 3, 20539, kMFRight + 90, kMFRow3);
  for (UIControl* theControl : std::initializer_list<UIControl*>{c.mCheckBoxes[1], c.mRadios[2], c.mRadios[3]}) {
    // The control holds its own reference, so the creator's is dropped after attaching. The event
    // keeps the address of the control set, which must outlive it.
    auto* theEvent = new KDSETSETPersistentFlare(&c);
    theControl->SetTriggerEvent(kuitrChanged, theEvent);
    theEvent->Dereference();
  }
}

void KDSETSETMiniMapFlare::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers);
  const bool theArea = inEffect.mChoice != 0;
  MFCheckPair(c, theArea ? 0 : 1, theArea ? 1 : 0);
  // The list must match the chosen kind before a line is selected, because the stored number is a
  // line of that list.
  KDSETSETPlayerView::FillAreaOrObjectCombo(c.mLabels[3], c.mScenarioCombos[1], theArea);
  KDSETSESelect(c.mScenarioCombos[1], theArea ? inEffect.mZoneArea : inEffect.mZoneObject);
  KDSETSECheck(c.mCheckBoxes[0], inEffect.mAtArea != 0);
  KDSETSECheck(c.mCheckBoxes[1], inEffect.mMarkKind != 0);
  // Only 1 checks the on radio; every other value checks the off radio.
  MFCheckPair(c, inEffect.mEnable == 1 ? 2 : 3, inEffect.mEnable == 1 ? 3 : 2);
  // Must follow the box and radio settings above, since it reads them.
  ShowPersistentRows(c);
  auto* theEvent = new KDSEEUseAreaObject();
  c.mRadios[0]->SetTriggerEvent(kuitrChanged, theEvent);
  c.mRadios[1]->SetTriggerEvent(kuitrChanged, theEvent);
  theEvent->Dereference();
}

void KDSETSETMiniMapFlare::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mChoice = c.mRadios[0]->GetChecked() ? 1 : 0;
  if (const int32_t thePlace = KDSETSEControlSet::Line(c.mScenarioCombos[1]); thePlace >= 0) {
    (ioEffect.mChoice != 0 ? ioEffect.mZoneArea : ioEffect.mZoneObject) = thePlace;
  }
  ioEffect.mAtArea = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
  ioEffect.mMarkKind = c.mCheckBoxes[1]->GetChecked() ? 1 : 0;
  // Only a persistent flare can be turned off.
  ioEffect.mEnable = c.mRadios[2]->GetChecked() || !c.mCheckBoxes[1]->GetChecked() ? 1 : 0;
  // Radios 2 and 3 get their events back in LayOutControls, 0 and 1 in FillControls.
  for (const size_t r : {0, 1, 2, 3}) c.mRadios[r]->SetTriggerEvent(kuitrChanged, nullptr);
}

void KDSETSETMiniMapFlare::HideControls(KDSETSEControlSet& c) {
  for (const size_t r : {0, 1, 2, 3}) {
    c.Hide(c.mRadios[r]);
    c.mRadios[r]->SetTriggerEvent(kuitrChanged, nullptr);
  }
  c.Hide(c.mLabels[3]);
  c.Hide(c.mScenarioCombos[1]);
  c.Hide(c.mCheckBoxes[0]);
  c.Hide(c.mCheckBoxes[1]);
  c.mCheckBoxes[1]->SetTriggerEvent(kuitrChanged, nullptr);
  // Undoes the hiding in LayOutControls, so the two calls must stay paired.
  MFShowMiniMap(c, true);
}

// ---- Civilization name ----------------------------------------------------------------------

void KDSETSETPRenameCiv::LayOutControls(KDSETSEControlSet& c) {
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kMFRenameMask);
  c.ShowLabel(3, 7064, kMFLeft, kMFRow1, 175);
  KDSETSEControlSet::Place(c.mLineEdit, kMFLeft, kMFRow2, 175);
  c.Show(c.mLineEdit);
}

void KDSETSETPRenameCiv::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers);
  c.mLineEdit->SetText(inEffect.mNewName.ToUTF8());
}

// An empty edit stores an empty name; nothing falls back to the old one.
void KDSETSETPRenameCiv::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) { ioEffect.mNewName = UWideString(c.mLineEdit->GetText(0)); }

void KDSETSETPRenameCiv::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLineEdit);
  c.Hide(c.mLabels[3]);
}

void KDSETSETPRenameCiv::AppendDescription(std::string& ioText, const KDSMEffect& /*inEffect*/, KDSETSEControlSet& c) {
  // Uses the edit's text, not the effect's, so the description can show a name that is not stored
  // yet.
  ioText += " " + c.mLineEdit->GetText(0);
}

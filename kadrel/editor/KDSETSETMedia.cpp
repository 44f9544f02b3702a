// The media category editor, its type editors and the question form's
// events.
#include "kadrel/editor/KDSETSETMedia.h"

#include <algorithm>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UISlider.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSObjectiveForms.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUIFileComboBox.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
constexpr uint32_t kMETitle = 30367, kMEActions = 29525;
// Matches the nine type editors the constructor creates, slots 0 to 8.
constexpr int32_t kMEActionCount = 9;
constexpr uint32_t kMEPlayerLabel = 20523, kMERecipientMask = 138, kMETextKinds = 29550, kMENone = 13001;
constexpr uint32_t kMECameraLabel = 20572, kMEViewLabel = 30672, kMEOneStep = 20573, kMENoScroll = 30462;
constexpr int32_t kMEPlayGraphic = 0, kMEChangeText = 1;
// Highest slider position in the dialog editor. Positions 0 to 11 stand for stored values -1 to
// 10.
constexpr uint32_t kMECameraRange = 11;
constexpr float kMERow1 = 365.0f, kMERow2 = 385.0f, kMERow3 = 405.0f, kMERow4 = 425.0f, kMERow5 = 445.0f, kMERow6 = 465.0f,
                kMERow7 = 495.0f, kMERow8 = 513.0f;

void MEFill(KDSETSNameComboBox* ioCombo, const std::vector<UWideString>& inNames) {
  KDSETSEHoldBack(ioCombo, [&] { ioCombo->SetNames(inNames); });
}

void MEShowAt(KDSETSEControlSet& c, UIControl* inControl, float inX, float inY, float inWidth) {
  KDSETSEControlSet::Place(inControl, inX, inY, inWidth);
  c.Show(inControl);
}

// Takes over the caller's reference, so callers can pass a new event directly and must not use it
// afterwards. The reference is given up even when the control is missing.
void MEAttach(UIControl* inControl, uint32_t inTrigger, UIEvent* inEvent) {
  if (inControl != nullptr) inControl->SetTriggerEvent(inTrigger, inEvent);
  inEvent->Dereference();
}

void MEShowRadio(KDSETSEControlSet& c, size_t inRadio, uint32_t inString, float inX, float inY) {
  KDSETSTextRadioButton* theRadio = c.mRadios[inRadio];
  theRadio->SetText(KDSETriggerScreen::Text(inString));
  MEShowAt(c, theRadio, inX, inY, 120);
}

int32_t MEReadInteger(const std::string& inText) { return KDSMParseValue(UWideString(inText)); }

// The sound combo belongs to the editor form and not to the control set. It can be null, so
// callers test it before use.
KDUIFileComboBox* MESoundCombo(KDSETSEControlSet& c) { return c.mScreen.GetForm()->GetSoundFileComboBox(); }

/// Relists the editor form's sound files (no line kept) and shows the combo.
void MELayOutSounds(KDSETSEControlSet& c, float inX, float inY, float inWidth) {
  KDUIFileComboBox* theCombo = MESoundCombo(c);
  if (theCombo == nullptr) return;
  KDSETSEHoldBack(theCombo, [&] { theCombo->Refresh(false); });
  MEShowAt(c, theCombo, inX, inY, inWidth);
}

void MEFillSound(KDSETSEControlSet& c, const UWideString& inName) {
  KDUIFileComboBox* theCombo = MESoundCombo(c);
  if (theCombo == nullptr) return;
  // A name the folder does not list shows line 0: committing stores no sound.
  KDSETSEHoldBack(theCombo, [&] { theCombo->SelectFile(inName.ToUTF8()); });
}

void MEHideSounds(KDSETSEControlSet& c) {
  if (KDUIFileComboBox* theCombo = MESoundCombo(c)) c.Hide(theCombo);
}

/// The label over the sound combo: strings 30373 and 30374.
void MESoundLabel(KDSETSEControlSet& c, size_t inLabel, float inX, float inY) {
  c.mLabels[inLabel]->SetText(KDSETriggerScreen::Text(30373) + " " + KDSETriggerScreen::Text(30374));
  MEShowAt(c, c.mLabels[inLabel], inX, inY, 250);
}

UIForm* MEForm(uint32_t inID) { return gUIManager != nullptr ? gUIManager->GetFormByID(inID) : nullptr; }

// Hands the form to the interface thread if there is one, else pushes it on the form's own
// manager. inForm must not be null, because the second route reads through it.
void MEPush(UIForm* inForm) {
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostPushForm(inForm, true);
  } else if (inForm->GetManager() != nullptr) {
    inForm->GetManager()->Push(inForm, true);
  }
}

// With an interface thread the form argument is not used at all, so a null form still leads to a
// pop. KDSEECloseQuestionForm relies on this by calling it before its own null test.
void MEPop(UIForm* inForm) {
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostPopForm(nullptr, true);
  } else if (inForm != nullptr && inForm->GetManager() != nullptr) {
    inForm->GetManager()->Pop(true);
  }
}

/// Runs an action on the interface thread's queue (at once without one).
void MEQueue(KDAction* inAction) {
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->QueueAction(inAction);
  } else {
    inAction->Perform();
  }
  // The caller's reference ends here on both routes, so an action passed in must not be touched
  // afterwards.
  inAction->Dereference();
}

// The rows of the question form have consecutive control ids: row 2 is kSETSQFFirstText + 2, and
// its effect list is kSETSQFFirstEffect + 2. Either lookup can give null.
UIEditBox* MEAnswerText(UIForm* inForm, int32_t inRow) {
  return inForm->GetControl<UIEditBox>(kSETSQFFirstText + static_cast<uint32_t>(inRow));
}
UIListBoxBase* MEAnswerEffect(UIForm* inForm, int32_t inRow) {
  return inForm->GetControl<UIListBoxBase>(kSETSQFFirstEffect + static_cast<uint32_t>(inRow));
}
}  // namespace

// ---- The category ---------------------------------------------------------------------

KDSETSETMedia::KDSETSETMedia(KDSETriggerScreen* inScreen) : KDSETSETCategory(inScreen, kMETitle, kMEActions, kMEActionCount) {
  // The slot number is the action number that is stored in mMediaSubtype: slot 0 goes with
  // kMEPlayGraphic and slot 1 with kMEChangeText. Changing the order would pair stored effects
  // with the wrong editor.
  mTypeEditors[0] = std::make_unique<KDSETSETMediaPlayGraphic>();
  mTypeEditors[1] = std::make_unique<KDSETSETMediaChangeText>();
  mTypeEditors[2] = std::make_unique<KDSETSETMediaSendDialog>();
  mTypeEditors[3] = std::make_unique<KDSETSETMediaSendMessage>();
  // This editor gets the screen because its form events and its queued action work outside the
  // control calls and reach the form and the effect tab through it.
  mTypeEditors[4] = std::make_unique<KDSETSETMediaQuestion>(inScreen);
  mTypeEditors[5] = std::make_unique<KDSETSETMediaPlayMusic>();
  mTypeEditors[6] = std::make_unique<KDSETSETMediaStopMusic>();
  mTypeEditors[7] = std::make_unique<KDSETSETMediaMusicGrooveLevel>();
  mTypeEditors[8] = std::make_unique<KDSETSETMediaMusicMood>();
}

// Returns a reference, so ChangeAction can assign the new action through it.
int32_t& KDSETSETMedia::Action(KDSMEffect& ioEffect) const { return ioEffect.mMediaSubtype; }

void KDSETSETMedia::ChangeAction(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  KDSETSETCategory::ChangeAction(ioEffect, c);
  // Without a chosen line the effect keeps its subtype and category. Otherwise both are written
  // together, so the subtype is not left under another category.
  if (KDSETSEControlSet::Line(c.mCombos[0]) < 0) return;
  Action(ioEffect) = mCurrentAction;
  ioEffect.mCategory = kkdsmeMedia;
}

// Builds the name from the action word and one detail. The file name comes from the effect, but
// the text kind and the player come from the combos, so the controls must already show this
// effect.
std::string KDSETSETMedia::NameBody(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  std::string theDetail;
  if (mCurrentAction == kMEPlayGraphic) {
    theDetail = inEffect.mMediaName.ToUTF8();
  } else if (mCurrentAction == kMEChangeText) {
    const int32_t theKind = KDSETSEControlSet::Line(c.mRefreshCombos[1]);
    theDetail = KDGetString(kMETextKinds + static_cast<uint32_t>(std::max(theKind, 0))).ToUTF8();
  } else {
    theDetail = KDSETSUICBPlayer::ValueName(c.mPlayerCombos[0]->GetValue());
  }
  return ActionWord(mCurrentAction) + " " + theDetail;
}

// ---- Recipients -----------------------------------------------------------------------------

void KDSETSETMediaRecipients::LayOut(KDSETSEControlSet& c) {
  // The recipient row occupies label 2 and player combo 0. Editors that include it therefore
  // number their own labels from 3, while the sound and text editors, which have no recipients,
  // use label 2 themselves.
  c.ShowLabel(2, kMEPlayerLabel, 500, 345, 60);
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kMERecipientMask);
  MEShowAt(c, c.mPlayerCombos[0], 560, 345, 175);
}

void KDSETSETMediaRecipients::Fill(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mPlayers);
}

void KDSETSETMediaRecipients::Read(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mPlayers = KDSETSEControlSet::PlayerValue(c.mPlayerCombos[0], ioEffect.mPlayers);
}

void KDSETSETMediaRecipients::Hide(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[2]);
  c.Hide(c.mPlayerCombos[0]);
}

// ---- Sound file -----------------------------------------------------------------------------

std::string KDSETSETMediaPlayGraphic::ChosenSound(KDSETSEControlSet& c) {
  KDUIFileComboBox* theCombo = MESoundCombo(c);
  if (theCombo == nullptr) return std::string();
  return KDSETSEControlSet::Line(theCombo) > 0 ? theCombo->GetShownText() : std::string();
}

void KDSETSETMediaPlayGraphic::LayOutControls(KDSETSEControlSet& c) {
  MESoundLabel(c, 2, 230, kMERow1);
  MELayOutSounds(c, 230, kMERow2, 250);
}

void KDSETSETMediaPlayGraphic::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) { MEFillSound(c, inEffect.mMediaName); }

void KDSETSETMediaPlayGraphic::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // Without the combo the stored name is left alone, because the empty string from ChosenSound
  // would erase it.
  if (MESoundCombo(c) != nullptr) ioEffect.mMediaName = UWideString(ChosenSound(c));
}

void KDSETSETMediaPlayGraphic::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[2]);
  MEHideSounds(c);
}

// ---- Scenario texts ---------------------------------------------------------------------------

int32_t KDSEEClearAddLine::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  // mClearRadio says which radio the event belongs to. The clearing radio hides the text box and
  // its label, and the adding radio shows them.
  mControls->Show(mControls->mTextEdits[0], !mClearRadio);
  mControls->Show(mControls->mLabels[3], !mClearRadio);
  return kuieDone;
}

void KDSETSETMediaChangeText::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(2, 30370, 230, kMERow1, 150);
  std::vector<UWideString> theKinds;
  // Lists strings 29550 to 29552. The line is stored as mTextTarget, and NameBody adds it to the
  // same base, so the order must stay the same in both places.
  for (uint32_t k = 0; k < 3; ++k) theKinds.push_back(KDGetString(kMETextKinds + k));
  MEFill(c.mRefreshCombos[1], theKinds);
  MEShowAt(c, c.mRefreshCombos[1], 230, kMERow2, 150);
  MEShowRadio(c, 0, 30371, 230, kMERow3);
  MEShowRadio(c, 1, 30372, 360, kMERow3);
  MEAttach(c.mRadios[0], kuitrChanged, new KDSEEClearAddLine(&c, true));
  MEAttach(c.mRadios[1], kuitrChanged, new KDSEEClearAddLine(&c, false));
  c.ShowLabel(3, 30376, 230, kMERow4, 250);
  // FillControls leaves this box alone for a clearing effect. Emptying it here keeps text from an
  // earlier use of the box from appearing when the user changes to adding.
  c.mTextEdits[0]->SetText(std::string());
  MEShowAt(c, c.mTextEdits[0], 230, kMERow5, 250);
}

void KDSETSETMediaChangeText::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelect(c.mRefreshCombos[1], inEffect.mTextTarget);
  const bool theClear = inEffect.mReplaceText != 0;
  KDSETSECheck(c.mRadios[0], theClear);
  KDSETSECheck(c.mRadios[1], !theClear);
  // Shows or hides the text rows directly, in the same way as the radio events do on a later
  // change.
  c.Show(c.mTextEdits[0], !theClear);
  c.Show(c.mLabels[3], !theClear);
  if (!theClear) c.mTextEdits[0]->SetText(inEffect.mExtraText.ToUTF8());
}

void KDSETSETMediaChangeText::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mTextTarget = KDSETSEControlSet::Line(c.mRefreshCombos[1]);
  const bool theClear = c.mRadios[0]->GetChecked();
  ioEffect.mReplaceText = theClear ? 1 : 0;
  // Clearing keeps the earlier line, for a change back to adding.
  if (!theClear) ioEffect.mExtraText = UWideString(c.mTextEdits[0]->GetText(0));
}

void KDSETSETMediaChangeText::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[2]);
  c.Hide(c.mLabels[3]);
  c.Hide(c.mRefreshCombos[1]);
  for (const size_t r : {0, 1}) {
    c.Hide(c.mRadios[r]);
    // The events point at the control set and would go on switching the text box and label 3 for
    // whichever editor uses the radios next.
    c.mRadios[r]->SetTriggerEvent(kuitrChanged, nullptr);
  }
  c.Hide(c.mTextEdits[0]);
}

// ---- Dialogs ----------------------------------------------------------------------------------

std::string KDSETSETMediaSendDialog::CameraText(uint32_t inPosition) {
  // Turns a slider position into its label. Position 0 shows the kMENoScroll text, position 1 the
  // kMEOneStep text, and later ones the number less one, so position 5 shows "4", which is also
  // the value stored in mParam1.
  if (inPosition == 0) return KDSETriggerScreen::Text(kMENoScroll);
  if (inPosition == 1) return KDSETriggerScreen::Text(kMEOneStep);
  return std::to_string(inPosition - 1);
}

// The slider and the view combo are placed at the same spot, so one is hidden whenever the other
// is shown. Label 7 above them changes its text to suit.
void KDSETSETMediaSendDialog::ShowCameraRows(KDSETSEControlSet& c, bool inCamera) {
  c.Show(c.mSliders[0], inCamera);
  c.Show(c.mLabels[8], inCamera);
  c.Show(c.mCombos[2], !inCamera);
  c.mLabels[7]->SetText(KDSETriggerScreen::Text(inCamera ? kMECameraLabel : kMEViewLabel));
}

int32_t KDSETSETMSDCameraViewChange::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  KDSETSETMediaSendDialog::ShowCameraRows(*mControls, mCamera != 0);
  return kuieDone;
}

int32_t KDSETSETMSDCameraScrollChange::ProcessEvent(UIForm* /*inForm*/, uintptr_t inArgument) {
  // The argument of the slider's change event is taken as its new position.
  mControls->mLabels[8]->SetText(KDSETSETMediaSendDialog::CameraText(static_cast<uint32_t>(inArgument)));
  return kuieDone;
}

void KDSETSETMediaSendDialog::LayOutControls(KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::LayOut(c);
  MESoundLabel(c, 5, 230, kMERow1);
  MELayOutSounds(c, 230, kMERow2, 175);
  c.ShowLabel(4, 30368, 230, kMERow3, 150);
  c.mTextEdits[1]->SetText(std::string());
  MEShowAt(c, c.mTextEdits[1], 230, kMERow4, 300);
  c.ShowLabel(7, kMECameraLabel, 540, kMERow1, 100);
  UISlider* theSlider = c.mSliders[0];
  // The range is set at layout, before FillControls puts a position of up to kMECameraRange on the
  // slider.
  KDSETSEHoldBack(theSlider, [&] { theSlider->SetRangeMaximum(kMECameraRange); });
  MEShowAt(c, theSlider, 540, kMERow2, 150);
  MEAttach(theSlider, kuitrChanged, new KDSETSETMSDCameraScrollChange(&c));
  MEShowAt(c, c.mLabels[8], 700, kMERow2, 60);
  c.ShowLabel(3, 30369, 540, kMERow6, 100);
  c.mNumberEdits[0]->SetText("0");
  MEShowAt(c, c.mNumberEdits[0], 650, kMERow6, 60);
  // Below the dialog text box (rows 4 to 7).
  c.ShowLabel(6, 30302, 230, kMERow7, 200);
  KDSETSEScenarioComboBox* theObjects = c.mScenarioCombos[1];
  theObjects->mListKind = kSETSObjects;
  std::vector<UWideString> theNames;
  std::vector<UWideString> theViews;
  // Without a scenario manager both lists are filled empty, which clears names left from earlier.
  if (const KDScenarioManager* theManager = KDSETriggerScreen::Manager()) {
    theManager->ListObjectNames(theNames);
    theManager->ListViewEffectNames(theViews);
  }
  MEFill(theObjects, theNames);
  MEShowAt(c, theObjects, 230, kMERow8, 200);
  KDSETSNameComboBox* theViewCombo = c.mCombos[2];
  // The combo is shared and this editor has no event for it, so one left by another user of the
  // combo is removed before the list changes.
  theViewCombo->SetTriggerEvent(kuitrChanged, nullptr);
  MEFill(theViewCombo, theViews);
  // Slider and view combo overlap at this point. FillControls settles which of them stays visible
  // by firing a radio's event.
  MEShowAt(c, theViewCombo, 540, kMERow2, 160);
  MEShowRadio(c, 0, 30673, 540, kMERow3);
  MEShowRadio(c, 1, 30674, 540, kMERow4);
  MEAttach(c.mRadios[0], kuitrChanged, new KDSETSETMSDCameraViewChange(&c, 1));
  MEAttach(c.mRadios[1], kuitrChanged, new KDSETSETMSDCameraViewChange(&c, 0));
  // The mini map is hidden for as long as this editor is laid out, and HideControls shows it
  // again. The two calls have to stay paired.
  if (UIControl* theMiniMap = c.mScreen.GetForm()->GetControlByID(kSEMiniMapControl)) c.Hide(theMiniMap);
}

void KDSETSETMediaSendDialog::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Fill(inEffect, c);
  c.mNumberEdits[0]->SetText(std::to_string(inEffect.mDuration));
  c.mTextEdits[1]->SetText(inEffect.mText.ToUTF8());
  KDSETSESelect(c.mScenarioCombos[1], inEffect.mObject);
  MEFillSound(c, inEffect.mMediaName);
  UISlider* theSlider = c.mSliders[0];
  // The slider cannot hold -1, so the stored value is shifted up by one and limited to 0 to 11. An
  // mParam1 of -1 gives 0, 10 gives 11 and 25 gives 11 too.
  const auto thePosition = static_cast<uint32_t>(std::clamp(inEffect.mParam1 + 1, 0, static_cast<int32_t>(kMECameraRange)));
  if (theSlider->GetPosition() != thePosition) KDSETSEHoldBack(theSlider, [&] { theSlider->SetPosition(thePosition); });
  KDSETSNameComboBox* theViews = c.mCombos[2];
  const KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  // A negative follow-up effect means the camera is used. The camera is shown without a manager as
  // well, since a view effect could not be looked up.
  const bool theCamera = inEffect.mFollowUpEffect < 0 || theManager == nullptr;
  if (theCamera) {
    KDSETSECheck(c.mRadios[0], true);
    KDSETSECheck(c.mRadios[1], false);
    // Fired explicitly so that ShowCameraRows runs even if the radio was already checked. The
    // event ignores the argument 1.
    c.mRadios[0]->FireTrigger(kuitrChanged, 1);
    // Puts the hidden view combo on its first line, so that a later change to the view radio
    // starts with a choice. An empty list gets no line.
    KDSETSESelect(theViews, theViews->GetLineCount() > 0 ? 0 : -1);
  } else {
    // The view effect's line among the listed ones; none when it is no view effect.
    const KDSMEffect* theView = theManager->GetEffect(inEffect.mFollowUpEffect);
    // A follow-up effect has a line only if it exists, is a player effect of subtype 1 and is not
    // below kBuiltInEffects. The null test must stay ahead of the two field tests.
    const bool theListed = theView != nullptr && theView->mCategory == kkdsmePlayer && theView->mPlayerSubtype == 1 &&
                           inEffect.mFollowUpEffect >= KDScenarioManager::kBuiltInEffects;
    // The count serves as the line number. ReadControls goes the other way, from line to effect
    // index, through GetViewEffectIndex, so the two must agree on the order of
    // ListViewEffectNames.
    KDSETSESelect(theViews, theListed ? theManager->CountViewEffects(inEffect.mFollowUpEffect) : -1);
    KDSETSECheck(c.mRadios[0], false);
    KDSETSECheck(c.mRadios[1], true);
    c.mRadios[1]->FireTrigger(kuitrChanged, 1);
  }
  // Written here in any case, because SetPosition is skipped when the slider already stands at the
  // right place.
  c.mLabels[8]->SetText(CameraText(theSlider->GetPosition()));
}

void KDSETSETMediaSendDialog::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // A form without the sound combo keeps the stored name, as in the sound editor.
  if (MESoundCombo(c) != nullptr) ioEffect.mMediaName = UWideString(KDSETSETMediaPlayGraphic::ChosenSound(c));
  const int32_t theObject = KDSETSEControlSet::Line(c.mScenarioCombos[1]);
  if (theObject >= 0) ioEffect.mObject = theObject;
  KDSETSETMediaRecipients::Read(ioEffect, c);
  ioEffect.mDuration = MEReadInteger(c.mNumberEdits[0]->GetText(0));
  ioEffect.mText = UWideString(c.mTextEdits[1]->GetText(0));
  // Undoes the shift made in FillControls: position 0 is stored as -1 and 11 as 10. The cast comes
  // before the subtraction because an unsigned 0 - 1 would wrap to a huge value.
  ioEffect.mParam1 = static_cast<int32_t>(c.mSliders[0]->GetPosition()) - 1;
  const int32_t theLine = KDSETSEControlSet::Line(c.mCombos[2]);
  const KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  // The camera radio, a view list without a chosen line and a missing manager all store -1, which
  // FillControls reads as the camera.
  if (c.mRadios[0]->GetChecked() || theLine < 0 || theManager == nullptr) {
    ioEffect.mFollowUpEffect = -1;
  } else {
    ioEffect.mFollowUpEffect = theManager->GetViewEffectIndex(theLine);
  }
}

void KDSETSETMediaSendDialog::HideControls(KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Hide(c);
  for (const size_t l : {3, 4, 5, 6, 7, 8}) c.Hide(c.mLabels[l]);
  MEHideSounds(c);
  c.Hide(c.mTextEdits[1]);
  c.Hide(c.mSliders[0]);
  // The slider event writes to label 8 and the radio events switch the camera rows, so they are
  // removed before other editors use these controls.
  c.mSliders[0]->SetTriggerEvent(kuitrChanged, nullptr);
  c.Hide(c.mNumberEdits[0]);
  c.Hide(c.mScenarioCombos[1]);
  c.Hide(c.mCombos[2]);
  for (const size_t r : {0, 1}) {
    c.Hide(c.mRadios[r]);
    c.mRadios[r]->SetTriggerEvent(kuitrChanged, nullptr);
  }
  if (UIControl* theMiniMap = c.mScreen.GetForm()->GetControlByID(kSEMiniMapControl)) c.Show(theMiniMap);
}

// ---- Messages ---------------------------------------------------------------------------------

void KDSETSETMediaSendMessage::LayOutControls(KDSETSEControlSet& c) {
  // Uses the same effect fields as the dialog editor for recipients, duration and text, but text
  // box 0 in place of 1.
  KDSETSETMediaRecipients::LayOut(c);
  c.ShowLabel(3, 30369, 230, kMERow1, 100);
  c.mNumberEdits[0]->SetText("0");
  MEShowAt(c, c.mNumberEdits[0], 340, kMERow1, 60);
  c.ShowLabel(4, 30368, 230, kMERow2, 150);
  c.mTextEdits[0]->SetText(std::string());
  MEShowAt(c, c.mTextEdits[0], 230, kMERow3, 300);
}

void KDSETSETMediaSendMessage::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Fill(inEffect, c);
  c.mNumberEdits[0]->SetText(std::to_string(inEffect.mDuration));
  c.mTextEdits[0]->SetText(inEffect.mText.ToUTF8());
}

void KDSETSETMediaSendMessage::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Read(ioEffect, c);
  ioEffect.mDuration = MEReadInteger(c.mNumberEdits[0]->GetText(0));
  ioEffect.mText = UWideString(c.mTextEdits[0]->GetText(0));
}

void KDSETSETMediaSendMessage::HideControls(KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Hide(c);
  c.Hide(c.mLabels[3]);
  c.Hide(c.mNumberEdits[0]);
  c.Hide(c.mLabels[4]);
  c.Hide(c.mTextEdits[0]);
}

// ---- Questions --------------------------------------------------------------------------------

void KDSETSETMediaQuestion::LayOutControls(KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::LayOut(c);
  UIButton* theButton = c.mButtons[0];
  theButton->SetText(KDSETriggerScreen::Text(13034));
  MEShowAt(c, theButton, 230, kMERow1, 150);
  // The button opens the answers on a form of their own. The event holds this editor, so that the
  // form can read and write mAnswers.
  MEAttach(theButton, kuitrReleased, new KDSEEDisplayQuestions(this));
  c.ShowLabel(4, 30368, 230, kMERow2, 150);
  c.mTextEdits[1]->SetText(std::string());
  MEShowAt(c, c.mTextEdits[1], 230, kMERow3, 300);
}

void KDSETSETMediaQuestion::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Fill(inEffect, c);
  c.mTextEdits[1]->SetText(inEffect.mText.ToUTF8());
  // The answers have no control on the tab. This working copy is what the question form shows when
  // opened and what ReadControls stores.
  mAnswers = inEffect.mQuestionAnswers;
}

void KDSETSETMediaQuestion::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Read(ioEffect, c);
  ioEffect.mText = UWideString(c.mTextEdits[1]->GetText(0));
  // Stores the working copy as it stands, so FillControls must have run for this effect first, or
  // the answers of an earlier one would be written.
  ioEffect.mQuestionAnswers = mAnswers;
}

void KDSETSETMediaQuestion::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[4]);
  KDSETSETMediaRecipients::Hide(c);
  c.Hide(c.mTextEdits[1]);
  c.Hide(c.mButtons[0]);
  c.mButtons[0]->SetTriggerEvent(kuitrReleased, nullptr);
}

int32_t KDSEEDisplayQuestions::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  UIForm* theForm = MEForm(kSETSQuestionForm);
  // Leaves before anything is queued, so a missing form changes nothing.
  if (theForm == nullptr) return kuieFailed;
  auto* theOpen = new KDSEEOpenQuestionForm(mEditor);
  // The open event fills the rows, so it has to be set before the form is pushed.
  theForm->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  // The question's typed text reaches the scenario before the form covers
  // the editor, which fills its tab from the scenario when it comes back.
  MEQueue(new KDASaveObjectiveInfo(mEditor->GetScreen()->GetForm()));
  MEPush(theForm);
  return kuieDone;
}

int32_t KDSEEOpenQuestionForm::ProcessEvent(UIForm* inForm, uintptr_t /*inArgument*/) {
  if (inForm == nullptr) return kuieFailed;
  std::vector<UWideString> theNames;
  if (const KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListUserEffectNames(theNames);
  for (int32_t r = 0; r < kSETSQFRows; ++r) {
    UIListBoxBase* theCombo = MEAnswerEffect(inForm, r);
    UIEditBox* theText = MEAnswerText(inForm, r);
    if (theCombo == nullptr || theText == nullptr) continue;
    theCombo->DeleteAllEntries();
    theCombo->AppendLine(UIMarkup::Escape(KDGetString(kMENone).ToUTF8()));
    // Names are escaped so that markup characters in them are shown as plain text.
    for (const UWideString& theName : theNames) theCombo->AppendLine(UIMarkup::Escape(theName.ToUTF8()));
    theCombo->SetCurrentSelection(0);
    theText->SetText(std::string());
    // There may be fewer answers than rows. With two answers, rows 2 and up stay blank with no
    // effect.
    if (static_cast<size_t>(r) >= mEditor->mAnswers.size()) continue;
    const KDSMEQuestionAnswer& theAnswer = mEditor->mAnswers[static_cast<size_t>(r)];
    theText->SetText(theAnswer.mAnswerText.ToUTF8());
    // An effect past the list shows none; the answer keeps it until the form closes.
    if (theAnswer.mAnswerEffect >= 0 && static_cast<uint32_t>(theAnswer.mAnswerEffect) < theCombo->GetLineCount()) {
      theCombo->SetCurrentSelection(theAnswer.mAnswerEffect);
    }
  }
  MEAttach(inForm->GetControlByID(kSETSQFClose), kuitrReleased, new KDSEECloseQuestionForm(mEditor));
  return kuieDone;
}

// Collects the rows into answers, puts them in the working copy and queues an action that stores
// them in the effect.
int32_t KDSEECloseQuestionForm::ProcessEvent(UIForm* inForm, uintptr_t /*inArgument*/) {
  UIForm* theForm = inForm != nullptr ? inForm : MEForm(kSETSQuestionForm);
  // Comes before the null test because the pop can work without a form. The rows are read after
  // it, so the form object has to outlive the pop.
  MEPop(theForm);
  if (theForm == nullptr) return kuieFailed;
  std::vector<KDSMEQuestionAnswer> theAnswers;
  for (int32_t r = 0; r < kSETSQFRows; ++r) {
    KDSMEQuestionAnswer theAnswer;
    theAnswer.mAnswerEffect = 0;
    if (const UIEditBox* theText = MEAnswerText(theForm, r)) theAnswer.mAnswerText = UWideString(theText->GetText(0));
    // A list without a chosen line gives -1, which becomes 0 for none.
    if (const UIListBoxBase* theCombo = MEAnswerEffect(theForm, r)) theAnswer.mAnswerEffect = std::max(KDSETSEControlSet::Line(theCombo), 0);
    // Blank rows are added too, so answer n always belongs to row n and the list has kSETSQFRows
    // entries.
    theAnswers.push_back(theAnswer);
  }
  // This copy has to be made before the next statement moves theAnswers away.
  mEditor->mAnswers = theAnswers;
  MEQueue(new KDAStoreQuestionAnswers(mEditor, std::move(theAnswers)));
  return kuieDone;
}

void KDAStoreQuestionAnswers::Perform() {
  // Set again because FillControls may have replaced the working copy with the effect's old
  // answers when the tab came back.
  mEditor->mAnswers = mAnswers;
  auto* theEffects = dynamic_cast<KDSETSEffect*>(mEditor->GetScreen()->GetEditor(kSETSEffects));
  KDSMEffect* theEffect = theEffects != nullptr ? theEffects->GetEffect() : nullptr;
  // The action can run after the tab has changed, so the answers are written only if the current
  // effect is still a media question.
  if (theEffect != nullptr && theEffect->mCategory == kkdsmeMedia && theEffect->mMediaSubtype == kkdsmeQuestion) {
    theEffect->mQuestionAnswers = mAnswers;
  }
}

// ---- Music ------------------------------------------------------------------------------------

void KDSETSETMediaPlayMusic::LayOutControls(KDSETSEControlSet& c) {
  // The chosen track is kept in mDuration as its number in the music table, which is also its line
  // in the combo.
  KDSETSETMediaRecipients::LayOut(c);
  c.ShowLabel(3, 31311, 230, kMERow1, 200);
  std::vector<UWideString> theTracks;
  for (uint32_t i = 0; i < KDGetMusicObjectCount(); ++i) {
    const KDMusicObject* theMusic = KDGetMusicObject(i);
    // A missing music object still gets an empty line. Skipping it would shift the later tracks,
    // and their lines would no longer equal their numbers.
    theTracks.push_back(theMusic != nullptr ? theMusic->GetScriptName() : UWideString());
  }
  MEFill(c.mCombos[1], theTracks);
  MEShowAt(c, c.mCombos[1], 230, kMERow2, 200);
}

void KDSETSETMediaPlayMusic::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Fill(inEffect, c);
  KDSETSESelect(c.mCombos[1], inEffect.mDuration);
}

void KDSETSETMediaPlayMusic::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Read(ioEffect, c);
  // No chosen line is stored as track 0, not as -1.
  ioEffect.mDuration = std::max(KDSETSEControlSet::Line(c.mCombos[1]), 0);
}

void KDSETSETMediaPlayMusic::HideControls(KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Hide(c);
  c.Hide(c.mLabels[3]);
  c.Hide(c.mCombos[1]);
}

// Stopping music has no value of its own, so the four methods just pass on to the recipient row.
void KDSETSETMediaStopMusic::LayOutControls(KDSETSEControlSet& c) { KDSETSETMediaRecipients::LayOut(c); }
void KDSETSETMediaStopMusic::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) { KDSETSETMediaRecipients::Fill(inEffect, c); }
void KDSETSETMediaStopMusic::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) { KDSETSETMediaRecipients::Read(ioEffect, c); }
void KDSETSETMediaStopMusic::HideControls(KDSETSEControlSet& c) { KDSETSETMediaRecipients::Hide(c); }

void KDSETSETMediaMusicValue::LayOutControls(KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::LayOut(c);
  // mLabel supplies the caption. The number goes to and from mDuration whatever the caption says.
  c.ShowLabel(3, mLabel, 230, kMERow1, 150);
  c.mNumberEdits[0]->SetText("0");
  MEShowAt(c, c.mNumberEdits[0], 230, kMERow2, 60);
}

void KDSETSETMediaMusicValue::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Fill(inEffect, c);
  // Replaces the "0" from LayOutControls, and ReadControls parses the text back into the same
  // field.
  c.mNumberEdits[0]->SetText(std::to_string(inEffect.mDuration));
}

void KDSETSETMediaMusicValue::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Read(ioEffect, c);
  ioEffect.mDuration = MEReadInteger(c.mNumberEdits[0]->GetText(0));
}

void KDSETSETMediaMusicValue::HideControls(KDSETSEControlSet& c) {
  KDSETSETMediaRecipients::Hide(c);
  c.Hide(c.mLabels[3]);
  c.Hide(c.mNumberEdits[0]);
}

// The player category editor, its type editors, and the trigger effects'
// editor.
#include "kadrel/editor/KDSETSETPlayer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/ui/UIControl.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSETMiniMapFlare.h"
#include "kadrel/editor/KDSETSETPlayerTechnology.h"
#include "kadrel/editor/KDSETSETPlayerView.h"
#include "kadrel/editor/KDSETSObjectiveForms.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDPScenarioDescription.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {
// The label strings and masks in this block are shared by several editors below; the 13 action
// texts start at string 29452, so action 4 is string 29456.
constexpr uint32_t kPETitle = 30362, kPEActions = 29452, kPEPlayerLabel = 20523;
constexpr int32_t kPEActionCount = 13;
// Each editor puts one of these masks on the header's player combo while it is laid out; the
// diplomacy mask also goes on the second player combo.
constexpr uint32_t kPEVictoryMask = 222, kPEDiplomacyMask = 153, kPEResourceMask = 152, kPEObjectiveMask = 136;
constexpr uint32_t kPEAddString = 30366, kPERemoveString = 20539, kPECompleteString = 20575;
// The y positions of the three control rows under the header, shared so that the type editors line
// up with one another.
constexpr float kPERow1 = 365.0f, kPERow2 = 385.0f, kPERow3 = 405.0f;
constexpr size_t kPEMaxShortAction = 12;

std::vector<UWideString> PEStrings(uint32_t inFirst, int32_t inCount) {
  std::vector<UWideString> theTexts;
  for (int32_t i = 0; i < inCount; ++i) theTexts.push_back(KDGetString(inFirst + static_cast<uint32_t>(i)));
  return theTexts;
}

// Replaces a combo's lines with its events held back, so that filling the list while laying out
// does not run a change event as if the user had chosen a line.
void PEFill(KDSETSNameComboBox* ioCombo, const std::vector<UWideString>& inNames) {
  KDSETSEHoldBack(ioCombo, [&] { ioCombo->SetNames(inNames); });
}

// Returns the combo's line, or inStored when no line is selected. The read methods use it so that
// an empty list, such as one built without a scenario manager, does not overwrite a stored index.
int32_t PEChosen(const UIListBoxBase* inCombo, int32_t inStored) {
  const int32_t theLine = KDSETSEControlSet::Line(inCombo);
  return theLine >= 0 ? theLine : inStored;
}

/// A stored index shown on its line, or line 0 when the combo has fewer lines.
int32_t PEShownLine(const UIListBoxBase* inCombo, int32_t inStored) {
  return inStored >= 0 && static_cast<uint32_t>(inStored) < inCombo->GetLineCount() ? inStored : 0;
}

// The radios belong to the shared control set, so text and place are set again at every layout.
// The text is set before the radio is shown.
void PEShowRadio(KDSETSEControlSet& c, size_t inRadio, uint32_t inString, float inX, float inY) {
  KDSETSTextRadioButton* theRadio = c.mRadios[inRadio];
  theRadio->SetText(KDSETriggerScreen::Text(inString));
  KDSETSEControlSet::Place(theRadio, inX, inY, 95);
  c.Show(theRadio);
}

/// Checks one radio of the set's group and clears the others, events held back.
void PESelectRadio(KDSETSEControlSet& c, size_t inRadio, std::initializer_list<size_t> inGroup) {
  // Exactly one radio ends up checked as long as inRadio is in inGroup; otherwise the whole group
  // is cleared. As no event runs, a caller that needs the effect of a click must fire it itself,
  // as the no-build zone does.
  for (const size_t r : inGroup) KDSETSECheck(c.mRadios[r], r == inRadio);
}
}  // namespace

// ---- The category ---------------------------------------------------------------------

KDSETSETPlayer::KDSETSETPlayer(KDSETriggerScreen* inScreen) : KDSETSETCategory(inScreen, kPETitle, kPEActions, kPEActionCount) {
  // The slot is the action code stored in the effect, so the order of these lines does not matter
  // but the indices do. The 13 slots 0..12 are all filled, matching kPEActionCount; a new action
  // needs a slot, a higher count and a text after the last one.
  mTypeEditors[0] = std::make_unique<KDSETSETPlayerVictory>();
  mTypeEditors[2] = std::make_unique<KDSETSETPlayerVictory>();
  mTypeEditors[3] = std::make_unique<KDSETSETPlayerDiplomacy>();
  mTypeEditors[4] = std::make_unique<KDSETSETPlayerResource>();
  mTypeEditors[6] = std::make_unique<KDSETSETPlayerNoBuildZone>();
  mTypeEditors[7] = std::make_unique<KDSETSETPCameraFadeIn>();
  mTypeEditors[8] = std::make_unique<KDSETSETPCameraFadeOut>();
  mTypeEditors[11] = std::make_unique<KDSETSETPlayerObjective>();
  mTypeEditors[1] = std::make_unique<KDSETSETPlayerView>();
  mTypeEditors[5] = std::make_unique<KDSETSETPlayerTechnology>();
  mTypeEditors[9] = std::make_unique<KDSETSETPVisibility>();
  mTypeEditors[10] = std::make_unique<KDSETSETMiniMapFlare>();
  mTypeEditors[12] = std::make_unique<KDSETSETPRenameCiv>();
}

// Hands out a reference, so the same accessor serves for reading the action and for storing a new
// one.
int32_t& KDSETSETPlayer::Action(KDSMEffect& ioEffect) const { return ioEffect.mPlayerSubtype; }

void KDSETSETPlayer::LayOutHeader(KDSETSEControlSet& c) {
  c.ShowLabel(2, kPEPlayerLabel, 500, 345, 60);
  KDSETSUICBPlayer* theCombo = c.mPlayerCombos[0];
  KDSETSEControlSet::Place(theCombo, 560, 345, 175);
  // This is only the starting mask: a type editor's LayOutControls may put its own on the same
  // combo afterwards, so the header has to be laid out before the type.
  KDSETSEControlSet::SetMask(theCombo, kSETSEPlayersOnly);
  c.Show(theCombo);
}

void KDSETSETPlayer::HideHeader(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[2]);
  c.Hide(c.mPlayerCombos[0]);
}

void KDSETSETPlayer::ReadHeader(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // The run time acts on the players of this field for every player effect
  // (the media and game effects name theirs in mPlayers).
  ioEffect.mTargetPlayers = KDSETSEControlSet::PlayerValue(c.mPlayerCombos[0], ioEffect.mTargetPlayers);
}

void KDSETSETPlayer::FillHeader(const KDSMEffect& inEffect, KDSETSEControlSet& c) { KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers); }

// The type's layout may have changed the mask of the header's player combo, so the effect's
// players are selected again once the final mask is in place.
void KDSETSETPlayer::AfterTypeLayOut(const KDSMEffect& inEffect, KDSETSEControlSet& c) { FillHeader(inEffect, c); }

std::string KDSETSETPlayer::ShortActionText(const std::string& inText) {
  if (inText.size() <= kPEMaxShortAction) return inText;
  // The search runs backwards from index 12, so the result has at most 12 bytes. "Change Resource"
  // has its blank at 6 and becomes "Change". A text without a blank in that range stays whole,
  // however long it is, and a leading blank does not count, as it would leave nothing.
  const size_t theBlank = inText.find_last_of(' ', kPEMaxShortAction);
  return theBlank != std::string::npos && theBlank >= 1 ? inText.substr(0, theBlank) : inText;
}

// Builds the name from short action, player and detail. The player and the details of actions 3
// and 4 come from the controls, not from the effect, so the controls must be filled before this
// runs.
std::string KDSETSETPlayer::NameBody(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  const std::string thePlayer = KDSETSUICBPlayer::ValueName(c.mPlayerCombos[0]->GetValue());
  std::string theDetail;
  switch (mCurrentAction) {
    case 3: theDetail = KDSETSUICBPlayer::ValueName(c.mPlayerCombos[1]->GetValue()) + " " + c.mRefreshCombos[1]->GetShownText(); break;
    case 4: theDetail = c.mRefreshCombos[1]->GetShownText(); break;
    // These four actions let their type editor append its own detail; without a current type the
    // detail stays empty.
    case 5:
    case 6:
    case 9:
    case 12:
      if (KDSETSEffectType* theType = CurrentType()) theType->AppendDescription(theDetail, inEffect, c);
      break;
    // Other actions have no detail, and their name body ends with the blank that follows the
    // player.
    default: break;
  }
  return ShortActionText(ActionText(mCurrentAction)) + " " + thePlayer + " " + theDetail;
}

// ---- Victory ------------------------------------------------------------------------------

void KDSETSETPlayerVictory::LayOutControls(KDSETSEControlSet& c) { KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kPEVictoryMask); }
void KDSETSETPlayerVictory::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) { KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers); }

// ---- Diplomacy -----------------------------------------------------------------------------

void KDSETSETPlayerDiplomacy::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(3, 30355, 230, kPERow1, 100);
  // The label is shared with other type editors, so HideControls sets the alignment back to 1;
  // without that the next editor would show its label with this one.
  c.mLabels[3]->SetAlignment(2);
  c.ShowLabel(4, kPEPlayerLabel, 230, kPERow2, 60);
  KDSETSEControlSet::Place(c.mPlayerCombos[1], 290, kPERow2, 175);
  KDSETSEControlSet::SetMask(c.mPlayerCombos[1], kPEDiplomacyMask);
  c.Show(c.mPlayerCombos[1]);
  c.ShowLabel(5, 30365, 480, kPERow2, 60);
  KDSETSEControlSet::Place(c.mRefreshCombos[1], 540, kPERow2, 100);
  // Two lines from string 29510 on; the line number is the stance stored in the effect, 0 or 1.
  PEFill(c.mRefreshCombos[1], PEStrings(29510, 2));
  c.Show(c.mRefreshCombos[1]);
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kPEDiplomacyMask);
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(31894));
  KDSETSEControlSet::Place(c.mCheckBoxes[0], 230, kPERow3, 100);
  c.Show(c.mCheckBoxes[0]);
}

void KDSETSETPlayerDiplomacy::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // The two player fields differ in role: this one takes the second combo, while mTargetPlayers is
  // read by the category's ReadHeader.
  ioEffect.mOtherPlayers = KDSETSEControlSet::PlayerValue(c.mPlayerCombos[1], ioEffect.mOtherPlayers);
  ioEffect.mDiplomacyStance = KDSETSEControlSet::Line(c.mRefreshCombos[1]);
  // The no-build zone editor keeps its add or remove choice in this same field, so its meaning
  // depends on the effect's action.
  ioEffect.mChoice = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
}

void KDSETSETPlayerDiplomacy::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers);
  KDSETSESelectPlayer(c.mPlayerCombos[1], inEffect.mOtherPlayers);
  KDSETSESelect(c.mRefreshCombos[1], inEffect.mDiplomacyStance);
  KDSETSECheck(c.mCheckBoxes[0], inEffect.mChoice != 0);
}

// Undoes LayOutControls except for the header combo's mask, which the next layout of the header
// sets again.
void KDSETSETPlayerDiplomacy::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.mLabels[3]->SetAlignment(1);
  c.Hide(c.mLabels[4]);
  c.Hide(c.mPlayerCombos[1]);
  c.Hide(c.mLabels[5]);
  c.Hide(c.mRefreshCombos[1]);
  c.Hide(c.mCheckBoxes[0]);
}

// ---- Resources -----------------------------------------------------------------------------

std::vector<UWideString> KDSETSETPlayerResource::ResourceLines() {
  std::vector<UWideString> theLines = PEStrings(29670, 11);
  const std::string theCounter = KDGetString(31200).ToUTF8();
  for (int32_t d = 0; d <= 9; ++d) theLines.emplace_back(theCounter + std::to_string(d));
  for (uint32_t s = 30116; s <= 30120; ++s) {
    const std::string theItem = KDGetString(s).ToUTF8();
    theLines.emplace_back(theItem + " " + KDGetString(31702).ToUTF8());
    theLines.emplace_back(theItem + " " + KDGetString(31704).ToUTF8());
  }
  const std::vector<UWideString> theMore = PEStrings(31201, 30);
  theLines.insert(theLines.end(), theMore.begin(), theMore.end());
  const std::vector<UWideString> theLast = PEStrings(29681, 6);
  theLines.insert(theLines.end(), theLast.begin(), theLast.end());
  return theLines;
}

void KDSETSETPlayerResource::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(3, 30332, 230, kPERow1, 60);
  KDSETSEControlSet::Place(c.mRefreshCombos[1], 290, kPERow1, 175);
  PEFill(c.mRefreshCombos[1], ResourceLines());
  c.Show(c.mRefreshCombos[1]);
  KDSETSEControlSet::Place(c.mCombos[2], 475, kPERow1, 165);
  PEFill(c.mCombos[2], PEStrings(29500, 3));
  c.Show(c.mCombos[2]);
  c.ShowLabel(4, 30335, 230, kPERow2, 60);
  KDSETSEControlSet::Place(c.mLineEdit, 290, kPERow2, 150);
  // Gives the edit box a defined start value; FillControls replaces it with the effect's own text,
  // so it must run after the layout.
  c.mLineEdit->SetText("0");
  c.Show(c.mLineEdit);
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kPEResourceMask);
}

void KDSETSETPlayerResource::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // With no line selected these two store -1 instead of keeping the old value, unlike the player
  // field.
  ioEffect.mResourceType = KDSETSEControlSet::Line(c.mRefreshCombos[1]);
  ioEffect.mResourceMode = KDSETSEControlSet::Line(c.mCombos[2]);
  // The value is kept as the text typed and is neither parsed nor checked here, so FillControls
  // can show it again unchanged.
  ioEffect.mValueText = UWideString(c.mLineEdit->GetText(0));
}

void KDSETSETPlayerResource::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers);
  KDSETSESelect(c.mRefreshCombos[1], inEffect.mResourceType);
  KDSETSESelect(c.mCombos[2], inEffect.mResourceMode);
  c.mLineEdit->SetText(inEffect.mValueText.ToUTF8());
}

void KDSETSETPlayerResource::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[3]);
  c.Hide(c.mRefreshCombos[1]);
  c.Hide(c.mCombos[2]);
  c.Hide(c.mLabels[4]);
  c.Hide(c.mLineEdit);
}

// ---- No-build zones --------------------------------------------------------------------------

int32_t KDSEEAddBuildZone::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  KDSETSETPlayerNoBuildZone::ShowTargets(*mControls);
  return kuieDone;
}

// Only makes the two rows visible; their texts, places and lists come from LayOutControls, which
// has to run first.
void KDSETSETPlayerNoBuildZone::ShowTargets(KDSETSEControlSet& c) {
  c.Show(c.mLabels[3]);
  c.Show(c.mCombos[1]);
  c.Show(c.mLabels[4]);
  c.Show(c.mCombos[2]);
}

void KDSETSETPlayerNoBuildZone::LayOutControls(KDSETSEControlSet& c) {
  PEShowRadio(c, 0, kPEAddString, 230, kPERow1);
  PEShowRadio(c, 1, kPERemoveString, 330, kPERow1);
  auto* theAdd = new KDSEEAddBuildZone(&c);
  c.mRadios[0]->SetTriggerEvent(kuitrChanged, theAdd);
  // Gives up the reference held from creation after the radio has been handed the event; theAdd
  // must not be used below this line.
  theAdd->Dereference();
  auto* theRemove = new KDSEERemoveBuildZone(&c);
  c.mRadios[1]->SetTriggerEvent(kuitrChanged, theRemove);
  theRemove->Dereference();
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kSETSEEveryChoice);
  // The rows appear with a radio's click.
  c.mLabels[3]->SetText(KDSETriggerScreen::Text(30303));
  KDSETSEControlSet::Place(c.mLabels[3], 230, kPERow2, 60);
  // The combo is shared with other editors, so an event left on it is taken off before it is used
  // here; the same holds for mCombos[2] below.
  c.mCombos[1]->SetTriggerEvent(kuitrChanged, nullptr);
  KDSETSEControlSet::Place(c.mCombos[1], 290, kPERow2, 175);
  std::vector<UWideString> theAreas;
  std::vector<UWideString> theObjects;
  // Without a manager both lists stay empty, the combos have no line, and ReadControls keeps the
  // stored area and object.
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) {
    theManager->ListAreaNames(theAreas);
    theManager->ListObjectNames(theObjects);
  }
  if (!theObjects.empty()) theObjects[0] = KDGetString(30522);
  PEFill(c.mCombos[1], theAreas);
  c.mLabels[4]->SetText(KDSETriggerScreen::Text(30302));
  KDSETSEControlSet::Place(c.mLabels[4], 230, kPERow3, 60);
  c.mCombos[2]->SetTriggerEvent(kuitrChanged, nullptr);
  KDSETSEControlSet::Place(c.mCombos[2], 290, kPERow3, 175);
  PEFill(c.mCombos[2], theObjects);
}

void KDSETSETPlayerNoBuildZone::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // 1 stands for add; anything else, including no radio checked, is stored as 0 for remove.
  ioEffect.mChoice = c.mRadios[0]->GetChecked() ? 1 : 0;
  ioEffect.mZoneObject = PEChosen(c.mCombos[2], ioEffect.mZoneObject);
  ioEffect.mZoneArea = PEChosen(c.mCombos[1], ioEffect.mZoneArea);
}

void KDSETSETPlayerNoBuildZone::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  const size_t theRadio = inEffect.mChoice == 1 ? 0 : 1;
  PESelectRadio(c, theRadio, {0, 1});
  // PESelectRadio holds the events back, so the change is fired by hand here; without it the area
  // and object rows would stay hidden for an effect being loaded. It needs the events set in
  // LayOutControls.
  c.mRadios[theRadio]->FireTrigger(kuitrChanged, 1);
  KDSETSESelect(c.mCombos[1], PEShownLine(c.mCombos[1], inEffect.mZoneArea));
  KDSETSESelect(c.mCombos[2], PEShownLine(c.mCombos[2], inEffect.mZoneObject));
}

void KDSETSETPlayerNoBuildZone::HideControls(KDSETSEControlSet& c) {
  for (const size_t r : {0, 1}) {
    c.Hide(c.mRadios[r]);
    // The radios are shared with other editors, so the events go with the layout; otherwise a
    // later change of the radio would bring up this editor's rows.
    c.mRadios[r]->SetTriggerEvent(kuitrChanged, nullptr);
  }
  c.Hide(c.mLabels[3]);
  c.Hide(c.mLabels[4]);
  c.Hide(c.mCombos[1]);
  c.Hide(c.mCombos[2]);
}

// Takes the word from the radio, not from the effect, so it follows a choice that has not been
// read back yet.
void KDSETSETPlayerNoBuildZone::AppendDescription(std::string& ioText, const KDSMEffect& /*inEffect*/, KDSETSEControlSet& c) {
  ioText += KDGetString(c.mRadios[0]->GetChecked() ? kPEAddString : kPERemoveString).ToUTF8();
}

// ---- Camera fades ---------------------------------------------------------------------------

int32_t KDSETSETPCameraFade::ReadMilliseconds(const std::string& inText) {
  const char* const theStart = inText.c_str();
  char* theEnd = nullptr;
  // strtod reads the leading number and ignores what follows: "2.5 s" gives 2.5 and is stored as
  // 2500.
  const double theSeconds = std::strtod(theStart, &theEnd);
  // An empty text or plain letters leave theEnd at the start. Infinity and NaN are refused too, so
  // a number too large for a double, such as 1e400, gives 0.
  if (theEnd == theStart || !std::isfinite(theSeconds)) return 0;
  const double theMilliseconds = std::round(theSeconds * 1000.0);
  // The range is tested before the cast, because converting a double that does not fit in an
  // int32_t is undefined. 3000000 seconds are 3000000000 ms and become 2147483647.
  if (theMilliseconds >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (theMilliseconds <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(theMilliseconds);
}

std::string KDSETSETPCameraFade::ShowSeconds(int32_t inMilliseconds) {
  char theText[32];
  // %g drops trailing zeros, so 2500 shows as "2.5" and 2000 as "2". It prints at most six
  // significant digits, so 32 bytes hold the text of every int32_t.
  std::snprintf(theText, sizeof theText, "%g", static_cast<double>(inMilliseconds) * 0.001);
  return theText;
}

// Fade in and fade out share this whole editor; what sets them apart is the action code, and only
// the time is edited here.
void KDSETSETPCameraFade::LayOutControls(KDSETSEControlSet& c) {
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kPEVictoryMask);
  c.ShowLabel(3, 30369, 230, kPERow1, 100);
  KDSETSEControlSet::Place(c.mNumberEdit3, 340, kPERow1, 60);
  c.Show(c.mNumberEdit3);
}

// The typed text is converted at each read, so an empty box stores a time of 0.
void KDSETSETPCameraFade::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) { ioEffect.mParam1 = ReadMilliseconds(c.mNumberEdit3->GetText(0)); }

void KDSETSETPCameraFade::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers);
  c.mNumberEdit3->SetText(ShowSeconds(inEffect.mParam1));
}

void KDSETSETPCameraFade::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mNumberEdit3);
  c.Hide(c.mLabels[3]);
}

// ---- Objectives ------------------------------------------------------------------------------

void KDSETSETPlayerObjective::FillObjectiveCombo(KDSETSNameComboBox* ioCombo) {
  // Two fixed lines come before the objectives, so a stored selector of 4 means objective 2. They
  // are there even without a manager, so the combo is never empty after this.
  std::vector<UWideString> theLines{KDGetString(13001), KDGetString(30512)};
  if (const KDScenarioManager* theManager = KDSETriggerScreen::Manager()) {
    // Ends at the first index for which the manager returns no objective, so no count is needed.
    for (int32_t k = 0; const KDPScenarioObjective* theObjective = theManager->GetObjective(k); ++k) theLines.push_back(theObjective->mName);
  }
  PEFill(ioCombo, theLines);
}

void KDSETSETPlayerObjective::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(3, 20576, 230, kPERow1, 60);
  KDSETSEControlSet::Place(c.mCombos[1], 290, kPERow1, 250);
  FillObjectiveCombo(c.mCombos[1]);
  c.Show(c.mCombos[1]);
  // The radio numbers do not follow the screen order: from left to right they are 4, 6 and 5, for
  // add, remove and complete.
  PEShowRadio(c, 4, kPEAddString, 230, kPERow2);
  PEShowRadio(c, 6, kPERemoveString, 330, kPERow2);
  PEShowRadio(c, 5, kPECompleteString, 430, kPERow2);
  UIButton* theButton = c.mButtons[0];
  theButton->SetText(KDSETriggerScreen::Text(20577));
  KDSETSEControlSet::Place(theButton, 550, kPERow1, 100);
  // The event is given this editor and the combo, and HideControls takes it off the button again,
  // so it does not stay behind on a shared control.
  auto* theEvent = new KDSEEDisplayObjectiveList(this, c.mCombos[1]);
  theButton->SetTriggerEvent(kuitrReleased, theEvent);
  theEvent->Dereference();
  c.Show(theButton);
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kPEObjectiveMask);
}

void KDSETSETPlayerObjective::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mObjectiveSelector = PEChosen(c.mCombos[1], ioEffect.mObjectiveSelector);
  // Radio 6 gives 1, radio 5 gives 2, and radio 4 or no radio gives 0. FillControls holds the
  // reverse mapping, so the two must be changed together.
  ioEffect.mObjectiveAction = c.mRadios[6]->GetChecked() ? 1 : c.mRadios[5]->GetChecked() ? 2 : 0;
}

void KDSETSETPlayerObjective::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mTargetPlayers);
  // Any stored action other than 1 or 2 checks radio 4, so an unknown value is shown as add and
  // stored as 0 by the next read.
  PESelectRadio(c, inEffect.mObjectiveAction == 1 ? 6 : inEffect.mObjectiveAction == 2 ? 5 : 4, {4, 5, 6});
  KDSETSESelect(c.mCombos[1], PEShownLine(c.mCombos[1], inEffect.mObjectiveSelector));
}

void KDSETSETPlayerObjective::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mCombos[1]);
  c.Hide(c.mLabels[3]);
  for (const size_t r : {4, 5, 6}) c.Hide(c.mRadios[r]);
  c.Hide(c.mButtons[0]);
  c.mButtons[0]->SetTriggerEvent(kuitrReleased, nullptr);
}

// ---- Triggers -------------------------------------------------------------------------------

KDSETSETTrigger::KDSETSETTrigger(KDSETriggerScreen* inScreen) : mScreen(inScreen) {}
KDSETSETTrigger::~KDSETSETTrigger() = default;

// This editor has no category above it, so it lays out the title and the trigger selector itself,
// using labels 0 and 2 and the first scenario combo.
void KDSETSETTrigger::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(2, 30385, 230, 325, 300);
  c.ShowLabel(0, 30299, 230, 345, 60);
  KDSETSEScenarioComboBox* theTriggers = c.mScenarioCombos[0];
  KDSETSEControlSet::Place(theTriggers, 290, 345, 200);
  std::vector<UWideString> theNames;
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListTriggerNames(theNames);
  PEFill(theTriggers, theNames);
  // A choice in the trigger combo raises this event, which is given the screen. It is set only
  // after the list has been filled. The action combo gets no event here.
  auto* theEvent = new KDSEEChangeEffectAction(mScreen);
  theTriggers->SetTriggerEvent(kuitrChanged, theEvent);
  theEvent->Dereference();
  c.Show(theTriggers);
  c.ShowLabel(1, 30384, 230, kPERow1, 60);
  KDSETSEControlSet::Place(c.mRefreshCombos[1], 290, kPERow1, 200);
  PEFill(c.mRefreshCombos[1], PEStrings(29650, 4));
  c.Show(c.mRefreshCombos[1]);
}

void KDSETSETTrigger::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // The line is stored as the trigger index that ComposeName passes to the manager. With no line
  // the old index stays, whereas the action below becomes -1.
  ioEffect.mTrigger = PEChosen(c.mScenarioCombos[0], ioEffect.mTrigger);
  ioEffect.mTriggerAction = KDSETSEControlSet::Line(c.mRefreshCombos[1]);
}

void KDSETSETTrigger::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelect(c.mScenarioCombos[0], inEffect.mTrigger);
  KDSETSESelect(c.mRefreshCombos[1], inEffect.mTriggerAction);
}

void KDSETSETTrigger::HideControls(KDSETSEControlSet& c) {
  for (const size_t l : {0, 1, 2}) c.Hide(c.mLabels[l]);
  c.Hide(c.mScenarioCombos[0]);
  // The trigger combo is shared, so its event is removed here and does not run for the next
  // editor's choices.
  c.mScenarioCombos[0]->SetTriggerEvent(kuitrChanged, nullptr);
  c.Hide(c.mRefreshCombos[1]);
}

void KDSETSETTrigger::ChangeAction(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // Reading comes first, because ComposeName looks the trigger up by the index stored in the
  // effect and would otherwise use the previous one.
  ReadControls(ioEffect, c);
  ComposeName(ioEffect, c);
  // When ComposeName leaves the name alone, this still stores what the name box shows, so a name
  // typed by hand is kept.
  ioEffect.mName = UWideString(mScreen->GetNameBox()->GetText(0));
}

void KDSETSETTrigger::ComposeName(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  const std::string theOld = ioEffect.mName.ToUTF8();
  // Only a name starting with '<' counts as generated and is composed anew; an empty name or one
  // typed without that mark is left untouched.
  if (theOld.empty() || theOld[0] != '<') return;
  const KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  // A missing manager or an index without a trigger gives null, and the name then uses string
  // 13001 in place of the trigger's.
  const KDSMTrigger* theTrigger = theManager != nullptr ? theManager->GetTrigger(ioEffect.mTrigger) : nullptr;
  std::string theName = "<" + (theTrigger != nullptr ? theTrigger->mName.ToUTF8() : KDGetString(13001).ToUTF8()) + " ";
  // The action comes from the combo, while the trigger comes from the effect. With no line the
  // action text is left out, so a trigger named Gate gives "<Gate >".
  const int32_t theAction = KDSETSEControlSet::Line(c.mRefreshCombos[1]);
  if (theAction >= 0) theName += KDGetString(29650 + static_cast<uint32_t>(theAction)).ToUTF8();
  theName += ">";
  ioEffect.mName = UWideString(theName);
  // The effect and the name box get the same text, so the copy back in ChangeAction does not undo
  // the new name.
  mScreen->GetNameBox()->SetText(theName);
}

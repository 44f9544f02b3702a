// The game category editor and its type editors.
#include "kadrel/editor/KDSETSETGame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/ui/UIControl.h"
#include "engine/ui/UISlider.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEESliderChange.h"
#include "kadrel/editor/KDSETSETObject.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUIFileComboBox.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
constexpr uint32_t kGETitle = 30380, kGEActions = 29575;
// The constructor hands this count to the base class and fills slots 0 to 8 itself, so a new
// action needs both a higher count here and an editor in the next slot.
constexpr int32_t kGEActionCount = 9;
constexpr uint32_t kGEAreaLabel = 30303, kGEObjectLabel = 30302, kGEAreaRadio = 30382, kGEObjectRadio = 30383;
constexpr uint32_t kGEPlayerLabel = 20523, kGEFirstPart = 33900;
constexpr int32_t kGEParts = 12;
// Rows lie 20 units apart. KDSETSETGamePlace::LayOut takes one start height and uses the next row
// as well, so a type that passes it kGERow3 (405) also gives up the left side of kGERow4 (425).
constexpr float kGERow1 = 365.0f, kGERow2 = 385.0f, kGERow3 = 405.0f, kGERow4 = 425.0f, kGERow5 = 445.0f, kGERow6 = 465.0f;
constexpr const char* kGEEffectFiles = "effects\\*.edf";
constexpr const char* kGEEnvironmentFiles = "environments\\*.env";
constexpr const char* kGEHourFormat = "%2.0f";
constexpr const char* kGESpeedFormat = "%#2.1f";
constexpr double kGESpeedStep = 0.1;

std::vector<UWideString> GEStrings(uint32_t inFirst, int32_t inCount) {
  std::vector<UWideString> theTexts;
  for (int32_t i = 0; i < inCount; ++i) theTexts.push_back(KDGetString(inFirst + static_cast<uint32_t>(i)));
  return theTexts;
}

void GEFill(KDSETSNameComboBox* ioCombo, const std::vector<UWideString>& inNames) {
  KDSETSEHoldBack(ioCombo, [&] { ioCombo->SetNames(inNames); });
}

/// A number as the boxes show it ("2.5", "1").
std::string GEShowNumber(double inValue) {
  // With six significant digits the longest text, such as "-1.23457e-308", has 13 characters, so
  // 32 bytes leave ample room. Large values come out in exponent form, which GEReadFloat also
  // accepts.
  char theText[32];
  std::snprintf(theText, sizeof theText, "%.6g", inValue);
  return theText;
}

/// A typed number; text that is no finite number gives 0, others are
/// clamped to the float range.
float GEReadFloat(const std::string& inText) {
  const char* const theStart = inText.c_str();
  // strtod stops at the first character it can't use and reports the place here. "2.5x" therefore
  // reads as 2.5, while "abc" or an empty box leaves theEnd at the start and gives 0.
  char* theEnd = nullptr;
  const double theValue = std::strtod(theStart, &theEnd);
  // A number beyond the double range, such as 1e999, comes back from strtod as infinity and so
  // gives 0. 1e39 is still a finite double and goes on to the clamp, ending as the largest float.
  if (theEnd == theStart || !std::isfinite(theValue)) return 0.0f;
  const auto theLimit = static_cast<double>(std::numeric_limits<float>::max());
  // The clamp must come before the cast, because converting a double outside the float range is
  // undefined in C++.
  return static_cast<float>(std::clamp(theValue, -theLimit, theLimit));
}

/// A line of text read as a decimal integer (atoi's reading, saturated).
int32_t GEReadInteger(const std::string& inText) { return KDSMParseValue(UWideString(inText)); }

// Sets only the text, position and visibility. The checked state and the click event are left to
// the caller, which sets them when it knows the effect record or the kind of event it needs.
void GEShowRadio(KDSETSEControlSet& c, size_t inRadio, uint32_t inString, float inX, float inY, float inWidth = 95.0f) {
  KDSETSTextRadioButton* theRadio = c.mRadios[inRadio];
  theRadio->SetText(KDSETriggerScreen::Text(inString));
  KDSETSEControlSet::Place(theRadio, inX, inY, inWidth);
  c.Show(theRadio);
}

// Gives up the reference that came with new once the control has been handed the event, so the
// control alone keeps it alive. Pass a freshly made event and don't use it afterwards; the
// Dereference must stay after SetTriggerEvent.
void GEAttach(UIControl* inControl, UIEvent* inEvent) {
  inControl->SetTriggerEvent(kuitrChanged, inEvent);
  inEvent->Dereference();
}

void GEShowAt(KDSETSEControlSet& c, UIControl* inControl, float inX, float inY, float inWidth) {
  KDSETSEControlSet::Place(inControl, inX, inY, inWidth);
  c.Show(inControl);
}

/// A calamity kind's name: the unit class strings first, then the game's.
UWideString GECalamityName(int32_t inString) {
  UWideString theName = KDUnitClass::GetMainString(static_cast<uint32_t>(inString));
  if (theName.IsEmpty()) theName = KDGetString(static_cast<uint32_t>(inString));
  return theName;
}

/// Selects the file named inName; a name the folder does not list stays
/// shown (with line 0 selected), so that committing keeps it.
void GESelectFile(KDUIFileComboBox* ioCombo, const UWideString& inName) {
  const std::string theName = inName.ToUTF8();
  KDSETSEHoldBack(ioCombo, [&] {
    // A nonzero result means the name was not found. The name is then put back as the shown text,
    // which is what GEReadFile copies into the record. An empty name has nothing to keep, so the
    // combo stays as SelectFile left it.
    if (ioCombo->SelectFile(theName) != 0 && !theName.empty()) ioCombo->SetShownText(theName);
  });
}

/// The file shown, when the combo has a line selected or a kept name.
void GEReadFile(const KDUIFileComboBox* inCombo, UWideString& ioName) {
  if (KDSETSEControlSet::Line(inCombo) >= 0) ioName = UWideString(inCombo->GetShownText());
}

/// Lists the files matching inPattern ("effects\*.edf") where the run time
/// looks them up; listed again at each layout, as a campaign's archive may
/// join the search path after the editor was made.
void GELayOutFileCombo(KDSETSEControlSet& c, const char* inPattern, float inX, float inY) {
  KDUIFileComboBox* theCombo = c.mFileCombo;
  // This replaces the list, so it has to run before GESelectFile looks for the stored name. Laying
  // out first and filling afterwards keeps that order.
  KDSETSEHoldBack(theCombo, [&] { theCombo->ListDataFiles(inPattern); });
  GEShowAt(c, theCombo, inX, inY, 200);
}
}  // namespace

// ---- The category ---------------------------------------------------------------------

KDSETSETGame::KDSETSETGame(KDSETriggerScreen* inScreen) : KDSETSETCategory(inScreen, kGETitle, kGEActions, kGEActionCount) {
  // The slot number is the action number kept in the effect record, and the action names are
  // consecutive strings in the same order. Moving an editor to another slot would open existing
  // effects with the wrong controls.
  mTypeEditors[0] = std::make_unique<KDSETSETGameDayNight>();
  mTypeEditors[1] = std::make_unique<KDSETSETGameCycleTime>();
  mTypeEditors[2] = std::make_unique<KDSETSETGameCalamity>();
  mTypeEditors[3] = std::make_unique<KDSETSETGameGraphicEffect>();
  mTypeEditors[4] = std::make_unique<KDSETSETGameStartCinematic>();
  mTypeEditors[5] = std::make_unique<KDSETSETGameEndCinematic>();
  mTypeEditors[6] = std::make_unique<KDSETSETGameCounter>();
  mTypeEditors[7] = std::make_unique<KDSETSETGameAmbientWeather>();
  mTypeEditors[8] = std::make_unique<KDSETSETGameLoadNextScenario>();
}

// Returns a reference into the record, so the caller can change the action through it as well as
// read it.
int32_t& KDSETSETGame::Action(KDSMEffect& ioEffect) const { return ioEffect.mGameSubtype; }

// ---- Time of day ------------------------------------------------------------------------

void KDSETSETGameDayNight::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(2, 30377, 230, kGERow1, 100);
  // The labels are shared by the type editors. HideControls sets alignment 1 again, so that the
  // next editor to show this label doesn't inherit the setting.
  c.mLabels[2]->SetAlignment(2);
  UISlider* theSlider = c.mSliders[0];
  KDSETSEHoldBack(theSlider, [&] { theSlider->SetRangeMaximum(23); });
  GEShowAt(c, theSlider, 340, kGERow1, 150);
  GEAttach(theSlider, new KDSEESliderChange(c.mLabels[3], kGEHourFormat, 1.0, 0.0));
  // The event above updates this label when the slider changes, so the first text has to be
  // written here. Factor 1 and offset 0 show the position itself: 13 appears as "13", and 7 as "
  // 7", padded to two places.
  c.mLabels[3]->SetText(KDSEESliderChange::Format(kGEHourFormat, theSlider->GetPosition()));
  GEShowAt(c, c.mLabels[3], 500, kGERow1, 40);
}

void KDSETSETGameDayNight::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  UISlider* theSlider = c.mSliders[0];
  // The lower limit is applied before the cast to unsigned, since -1 would otherwise turn into
  // 4294967295.
  const auto theHour = static_cast<uint32_t>(std::max(inEffect.mAmount, 0));
  if (theSlider->GetPosition() != theHour) theSlider->SetPosition(theHour);
  // The text comes from the slider's position, not from the record, so the label agrees with what
  // the slider holds. It is written even when the position was already right and SetPosition was
  // skipped.
  c.mLabels[3]->SetText(KDSEESliderChange::Format(kGEHourFormat, theSlider->GetPosition()));
}

void KDSETSETGameDayNight::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mAmount = static_cast<int32_t>(c.mSliders[0]->GetPosition());
}

void KDSETSETGameDayNight::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[2]);
  c.mLabels[2]->SetAlignment(1);
  c.Hide(c.mLabels[3]);
  c.Hide(c.mSliders[0]);
  // The start cinematic editor uses the same slider and label with a different format and scale.
  // Taking the event off keeps the hour format from being applied to a slider that no longer
  // stands for an hour.
  c.mSliders[0]->SetTriggerEvent(kuitrChanged, nullptr);
}

// ---- Day cycle -----------------------------------------------------------------------------

void KDSETSETGameCycleTime::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(2, 30378, 230, kGERow1, 100);
  c.mLabels[2]->SetAlignment(2);
  c.mNumberEdits[0]->SetText("0");
  GEShowAt(c, c.mNumberEdits[0], 340, kGERow1, 60);
  c.ShowLabel(3, 30379, 410, kGERow1, 80);
}

void KDSETSETGameCycleTime::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  c.mNumberEdits[0]->SetText(std::to_string(inEffect.mAmount2));
}

void KDSETSETGameCycleTime::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  // The box is read as a whole number and saturated, so an entry too large for 32 bits ends at the
  // limit instead of wrapping round.
  ioEffect.mAmount2 = GEReadInteger(c.mNumberEdits[0]->GetText(0));
}

void KDSETSETGameCycleTime::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[2]);
  c.mLabels[2]->SetAlignment(1);
  c.Hide(c.mLabels[3]);
  c.Hide(c.mNumberEdits[0]);
}

// ---- Placing in an area or at an object ----------------------------------------------------

void KDSETSETGamePlace::ListPlaces(KDSETSEControlSet& c, bool inAtArea) {
  std::vector<UWideString> theNames;
  // Without a scenario manager the names stay empty, and the combo is then cleared rather than
  // left with the places of the previous choice.
  if (const KDScenarioManager* theManager = KDSETriggerScreen::Manager()) {
    if (inAtArea) {
      theManager->ListAreaNames(theNames);
    } else {
      theManager->ListObjectNames(theNames);
    }
  }
  c.mLabels[3]->SetText(KDSETriggerScreen::Text(inAtArea ? kGEAreaLabel : kGEObjectLabel));
  KDSETSNameComboBox* theCombo = c.mCombos[2];
  KDSETSEHoldBack(theCombo, [&] {
    theCombo->SetNames(theNames);
    theCombo->SelectLine(0);
  });
}

void KDSETSETGamePlace::LayOut(KDSETSEControlSet& c, float inY) {
  GEShowRadio(c, 0, kGEAreaRadio, 230, inY);
  GEShowRadio(c, 1, kGEObjectRadio, 330, inY);
  c.mLabels[3]->SetText(std::string());
  GEShowAt(c, c.mLabels[3], 230, inY + 20, 60);
  KDSETSNameComboBox* theCombo = c.mCombos[2];
  // None of the place code gives this combo a change event, so one left on the shared control is
  // taken off before the list is emptied. The names arrive later, from Fill or a radio click.
  theCombo->SetTriggerEvent(kuitrChanged, nullptr);
  GEFill(theCombo, {});
  GEShowAt(c, theCombo, 290, inY + 20, 200);
}

void KDSETSETGamePlace::Fill(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  const bool theAtArea = inEffect.mAtArea != 0;
  KDSETSECheck(c.mRadios[0], theAtArea);
  KDSETSECheck(c.mRadios[1], !theAtArea);
  ListPlaces(c, theAtArea);
  KDSETSESelect(c.mCombos[2], theAtArea ? inEffect.mArea : inEffect.mTargetObject);
}

void KDSETSETGamePlace::Read(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  const bool theAtArea = c.mRadios[0]->GetChecked();
  ioEffect.mAtArea = theAtArea ? 1 : 0;
  const int32_t theLine = KDSETSEControlSet::Line(c.mCombos[2]);
  // The line number is stored directly as the area or object number, so ListPlaces must not sort,
  // filter or add lines. Only the field of the checked side is written; the other keeps its
  // earlier value, and with no line selected both do.
  if (theLine >= 0) (theAtArea ? ioEffect.mArea : ioEffect.mTargetObject) = theLine;
  // Reading also takes the click events off, so after a read the radios relist places only once
  // FillControls has attached new events.
  c.mRadios[0]->SetTriggerEvent(kuitrChanged, nullptr);
  c.mRadios[1]->SetTriggerEvent(kuitrChanged, nullptr);
}

void KDSETSETGamePlace::Hide(KDSETSEControlSet& c) {
  for (const size_t r : {0, 1}) {
    c.Hide(c.mRadios[r]);
    c.mRadios[r]->SetTriggerEvent(kuitrChanged, nullptr);
  }
  c.Hide(c.mLabels[3]);
  c.Hide(c.mCombos[2]);
}

int32_t KDSEEGCPlace::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  // The side comes from the flag given at construction, not from the radio's checked state, so
  // each radio needs an event of its own.
  KDSETSETGamePlace::ListPlaces(*mControls, mAreaRadio);
  return kuieDone;
}

int32_t KDSEEPlace::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  KDSEEGCPlace::ProcessEvent(inForm, inArgument);
  // Runs after the base class has relisted the places, and shows the sub-part rows only for the
  // object radio.
  KDSETSETGameGraphicEffect::ShowObjectRows(*mControls, !mAreaRadio);
  return kuieDone;
}

// ---- Calamities ------------------------------------------------------------------------------

void KDSETSETGameCalamity::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(2, 30381, 230, kGERow1, 60);
  mKinds.clear();
  std::vector<UWideString> theNames;
  const KDCalamityManager& theCalamities = KDCalamityManager::Instance();
  for (uint32_t i = 0; i < theCalamities.GetClassCount(); ++i) {
    const KDCalamityClass* theClass = theCalamities.GetCalamityClass(static_cast<int32_t>(i));
    if (theClass == nullptr || theClass->mListedInEditor == 0) continue;
    theNames.push_back(GECalamityName(theClass->mNameStringID));
    mKinds.push_back(theClass->mKind);
  }
  GEFill(c.mCombos[1], theNames);
  GEShowAt(c, c.mCombos[1], 290, kGERow1, 200);
  c.ShowLabel(4, kGEPlayerLabel, 230, kGERow2, 60);
  KDSETSEControlSet::SetMask(c.mPlayerCombos[0], kSETSEEveryChoice);
  GEShowAt(c, c.mPlayerCombos[0], 290, kGERow2, 175);
  KDSETSETGamePlace::LayOut(c, kGERow3);
}

void KDSETSETGameCalamity::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSESelectPlayer(c.mPlayerCombos[0], inEffect.mPlayers);
  c.mRadios[0]->SetTriggerEvent(kuitrChanged, nullptr);
  c.mRadios[1]->SetTriggerEvent(kuitrChanged, nullptr);
  // A kind no longer offered shows the first one.
  KDSETSESelect(c.mCombos[1], KDSETSECandidateLine(mKinds, inEffect.mCalamity));
  KDSETSETGamePlace::Fill(inEffect, c);
  GEAttach(c.mRadios[0], new KDSEEGCPlace(&c, true));
  GEAttach(c.mRadios[1], new KDSEEGCPlace(&c, false));
}

void KDSETSETGameCalamity::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  const int32_t theLine = KDSETSEControlSet::Line(c.mCombos[1]);
  // The line is turned back into a kind through mKinds, which LayOutControls rebuilt together with
  // the combo's names. No selection gives a negative line, and the stored kind then stays.
  if (theLine >= 0 && static_cast<size_t>(theLine) < mKinds.size()) ioEffect.mCalamity = mKinds[static_cast<size_t>(theLine)];
  KDSETSETGamePlace::Read(ioEffect, c);
  ioEffect.mPlayers = KDSETSEControlSet::PlayerValue(c.mPlayerCombos[0], ioEffect.mPlayers);
}

void KDSETSETGameCalamity::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[4]);
  c.Hide(c.mPlayerCombos[0]);
  c.Hide(c.mLabels[2]);
  c.Hide(c.mCombos[1]);
  KDSETSETGamePlace::Hide(c);
}

// ---- Graphic effects ---------------------------------------------------------------------------

void KDSETSETGameGraphicEffect::ShowObjectRows(KDSETSEControlSet& c, bool inShown) {
  c.Show(c.mLabels[5], inShown);
  c.Show(c.mLabels[6], inShown);
  c.Show(c.mCombos[3], inShown);
  c.Show(c.mNumberEdits[1], inShown);
}

void KDSETSETGameGraphicEffect::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(4, 29116, 500, kGERow1, 80);
  c.mNumberEdit3->SetText("1");
  GEShowAt(c, c.mNumberEdit3, 580, kGERow1, 100);
  c.ShowLabel(2, 30470, 230, kGERow1, 200);
  GELayOutFileCombo(c, kGEEffectFiles, 230, kGERow2);
  c.mLabels[5]->SetText(KDSETriggerScreen::Text(33306));
  // The sub-part controls are placed without being shown. They stay hidden until FillControls or a
  // radio click finds that an object is chosen. They start at x 500, clear of the place combo,
  // which ends at 490.
  KDSETSEControlSet::Place(c.mLabels[5], 500, kGERow4, 80);
  KDSETSNameComboBox* theParts = c.mCombos[3];
  GEFill(theParts, GEStrings(kGEFirstPart, kGEParts));
  KDSETSEControlSet::Place(theParts, 580, kGERow4, 100);
  c.mLabels[6]->SetText(KDSETriggerScreen::Text(33307));
  KDSETSEControlSet::Place(c.mLabels[6], 500, kGERow5, 80);
  c.mNumberEdits[1]->SetText("1");
  KDSETSEControlSet::Place(c.mNumberEdits[1], 580, kGERow5, 50);
  ShowObjectRows(c, false);
  KDSETSETGamePlace::LayOut(c, kGERow3);
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(20539));
  GEShowAt(c, c.mCheckBoxes[0], 230, kGERow6, 200);
}

void KDSETSETGameGraphicEffect::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  c.mNumberEdit3->SetText(GEShowNumber(inEffect.mValue));
  KDSETSESelect(c.mCombos[3], inEffect.mParam1);
  c.mNumberEdits[1]->SetText(std::to_string(inEffect.mParam2));
  GESelectFile(c.mFileCombo, inEffect.mText);
  KDSETSETGamePlace::Fill(inEffect, c);
  // The events come first; the radio is then set with its event held back.
  GEAttach(c.mRadios[0], new KDSEEPlace(&c, true));
  GEAttach(c.mRadios[1], new KDSEEPlace(&c, false));
  // KDSETSETGamePlace::Fill handles only the radios, the label and the place combo, so the object
  // rows have to be matched to the record here.
  ShowObjectRows(c, inEffect.mAtArea == 0);
  KDSETSECheck(c.mCheckBoxes[0], inEffect.mSwitch != 0);
}

void KDSETSETGameGraphicEffect::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mValue = GEReadFloat(c.mNumberEdit3->GetText(0));
  // With no line selected this stores sub-part 0, whereas the file name and the place keep their
  // earlier values in that case.
  ioEffect.mParam1 = std::max(KDSETSEControlSet::Line(c.mCombos[3]), 0);
  ioEffect.mParam2 = GEReadInteger(c.mNumberEdits[1]->GetText(0));
  GEReadFile(c.mFileCombo, ioEffect.mText);
  KDSETSETGamePlace::Read(ioEffect, c);
  ioEffect.mSwitch = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
}

void KDSETSETGameGraphicEffect::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mLabels[4]);
  c.Hide(c.mNumberEdit3);
  c.Hide(c.mLabels[2]);
  c.Hide(c.mFileCombo);
  ShowObjectRows(c, false);
  KDSETSETGamePlace::Hide(c);
  c.Hide(c.mCheckBoxes[0]);
}

// ---- Cinematics --------------------------------------------------------------------------------

void KDSETSETGameStartCinematic::LayOutControls(KDSETSEControlSet& c) {
  c.ShowLabel(2, 31700, 230, kGERow1, 100);
  c.mLabels[2]->SetAlignment(2);
  UISlider* theSlider = c.mSliders[0];
  KDSETSEHoldBack(theSlider, [&] { theSlider->SetRangeMaximum(29); });
  GEShowAt(c, theSlider, 340, kGERow1, 150);
  // The step serves as both factor and offset, since position 0 already stands for one step.
  GEAttach(theSlider, new KDSEESliderChange(c.mLabels[3], kGESpeedFormat, kGESpeedStep, kGESpeedStep));
  GEShowAt(c, c.mLabels[3], 500, kGERow1, 40);
  c.ShowLabel(4, 31719, 230, kGERow2, 100);
  c.mLabels[4]->SetAlignment(2);
  c.mCheckBoxes[0]->SetText(std::string());
  GEShowAt(c, c.mCheckBoxes[0], 340, kGERow2, 20);
  c.ShowLabel(5, 31312, 230, kGERow3, 200);
  KDSETSEScenarioComboBox* theAreas = c.mScenarioCombos[1];
  // The combo is shared and normally lists objects. It is switched to areas before its names are
  // filled in, and HideControls switches it back.
  theAreas->mListKind = kSETSAreas;
  std::vector<UWideString> theNames;
  if (const KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListAreaNames(theNames);
  GEFill(theAreas, theNames);
  GEShowAt(c, theAreas, 230, kGERow4, 300);
}

void KDSETSETGameStartCinematic::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  // The record holds the step, counted from 0, and the label shows the speed: 0 gives 0.1, 9 gives
  // 1.0 and 29 gives 3.0.
  c.mLabels[3]->SetText(KDSEESliderChange::Format(kGESpeedFormat, (inEffect.mAmount + 1) * kGESpeedStep));
  UISlider* theSlider = c.mSliders[0];
  const auto thePosition = static_cast<uint32_t>(std::max(inEffect.mAmount, 0));
  if (theSlider->GetPosition() != thePosition) theSlider->SetPosition(thePosition);
  KDSETSECheck(c.mCheckBoxes[0], inEffect.mSwitch != 0);
  KDSETSESelect(c.mScenarioCombos[1], inEffect.mDestinationArea);
}

void KDSETSETGameStartCinematic::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mAmount = static_cast<int32_t>(c.mSliders[0]->GetPosition());
  ioEffect.mSwitch = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
  const int32_t theLine = KDSETSEControlSet::Line(c.mScenarioCombos[1]);
  // The line number is the area number itself, so the list has to keep the order in which the
  // manager gives the names.
  if (theLine >= 0) ioEffect.mDestinationArea = theLine;
}

void KDSETSETGameStartCinematic::HideControls(KDSETSEControlSet& c) {
  for (const size_t l : {2, 3, 4, 5}) {
    c.Hide(c.mLabels[l]);
    c.mLabels[l]->SetAlignment(1);
  }
  c.Hide(c.mSliders[0]);
  c.mSliders[0]->SetTriggerEvent(kuitrChanged, nullptr);
  c.Hide(c.mCheckBoxes[0]);
  c.Hide(c.mScenarioCombos[1]);
  // Puts back the list kind changed by LayOutControls, so that the next user of this combo doesn't
  // find it set to areas.
  c.mScenarioCombos[1]->mListKind = kSETSObjects;
}

// ---- The counter -----------------------------------------------------------------------------

void KDSETSETGameCounter::ShowOperationRows(KDSETSEControlSet& c, size_t inRadio) {
  // Radio 4 is the start operation. The other three need no seconds or text, so those rows
  // disappear for them but keep their contents, which come back if start is chosen again.
  const bool theStart = inRadio == 4;
  c.Show(c.mLabels[2], theStart);
  c.Show(c.mNumberEdits[0], theStart);
  c.Show(c.mCheckBoxes[0], theStart);
  c.Show(c.mLineEdit, theStart);
  c.Show(c.mLabels[3], theStart);
  c.Show(c.mCheckBoxes[1]);
}

int32_t KDSETSETGCRadioChanged::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  KDSETSETGameCounter::ShowOperationRows(*mControls, mRadio);
  return kuieDone;
}

void KDSETSETGameCounter::LayOutControls(KDSETSEControlSet& c) {
  const std::array<uint32_t, 4> theTexts{30500, 31284, 31285, 31286};
  for (size_t r = 4; r <= 7; ++r) {
    // Radios 4 to 7 take one row each from the first row down, with texts in the same order: radio
    // 6 gets theTexts[2] at height 365 + 40 = 405.
    GEShowRadio(c, r, theTexts[r - 4], 230, kGERow1 + 20.0f * static_cast<float>(r - 4), 120);
    GEAttach(c.mRadios[r], new KDSETSETGCRadioChanged(&c, r));
  }
  c.mNumberEdits[0]->SetText("0");
  GEShowAt(c, c.mNumberEdits[0], 360, kGERow1, 60);
  c.ShowLabel(2, 30379, 430, kGERow1, 80);
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(31287));
  GEShowAt(c, c.mCheckBoxes[0], 520, kGERow1, 100);
  c.ShowLabel(3, 31288, 360, kGERow2, 150);
  c.mLineEdit->SetText(std::string());
  GEShowAt(c, c.mLineEdit, 360, kGERow3, 150);
  c.mCheckBoxes[1]->SetText(KDSETriggerScreen::Text(31294));
  GEShowAt(c, c.mCheckBoxes[1], 520, kGERow3, 100);
}

void KDSETSETGameCounter::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  // Operations 0 to 3 belong to radios 4 to 7, so a stored 2 checks radio 6. Anything outside that
  // range, such as -1 or 9, shows start; the range is tested before the cast to unsigned.
  const size_t theRadio = inEffect.mAmount >= 0 && inEffect.mAmount <= 3 ? static_cast<size_t>(inEffect.mAmount) + 4 : 4;
  for (size_t r = 4; r <= 7; ++r) KDSETSECheck(c.mRadios[r], r == theRadio);
  // Called directly so that the rows match the record without waiting for a radio click.
  ShowOperationRows(c, theRadio);
  c.mNumberEdits[0]->SetText(std::to_string(inEffect.mAmount2));
  // The counter has no place to choose, so mAtArea holds this check box here. Code that reads the
  // field must look at the action first.
  KDSETSECheck(c.mCheckBoxes[0], inEffect.mAtArea != 0);
  c.mLineEdit->SetText(inEffect.mExtraText.ToUTF8());
  KDSETSECheck(c.mCheckBoxes[1], inEffect.mSwitch != 0);
}

void KDSETSETGameCounter::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  if (!c.mRadios[4]->GetChecked()) {
    // Pause, resume and stop read nothing else: the start's values stay.
    for (int32_t r = 5; r <= 7; ++r) {
      // The inverse of the mapping in FillControls: radio 5 stores 1, radio 6 stores 2 and radio 7
      // stores 3. If no radio is checked, the stored operation stays.
      if (c.mRadios[static_cast<size_t>(r)]->GetChecked()) ioEffect.mAmount = r - 4;
    }
    return;
  }
  ioEffect.mAmount = 0;
  ioEffect.mAmount2 = GEReadInteger(c.mNumberEdits[0]->GetText(0));
  ioEffect.mAtArea = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
  ioEffect.mExtraText = UWideString(c.mLineEdit->GetText(0));
  ioEffect.mSwitch = c.mCheckBoxes[1]->GetChecked() ? 1 : 0;
}

void KDSETSETGameCounter::HideControls(KDSETSEControlSet& c) {
  for (size_t r = 4; r <= 7; ++r) {
    c.Hide(c.mRadios[r]);
    c.mRadios[r]->SetTriggerEvent(kuitrChanged, nullptr);
  }
  c.Hide(c.mNumberEdits[0]);
  c.Hide(c.mLabels[2]);
  c.Hide(c.mLabels[3]);
  c.Hide(c.mCheckBoxes[0]);
  c.Hide(c.mLineEdit);
  c.Hide(c.mCheckBoxes[1]);
}

// ---- Weather --------------------------------------------------------------------------------

int32_t KDSETSETGameAmbientWeather::ReadMilliseconds(const std::string& inText) {
  const char* const theStart = inText.c_str();
  char* theEnd = nullptr;
  const double theSeconds = std::strtod(theStart, &theEnd);
  if (theEnd == theStart || !std::isfinite(theSeconds)) return 0;
  // Rounded down, but a value the box showed (4.1 s is 4099.9999... ms in
  // binary) reads back as the same milliseconds.
  const double theExact = theSeconds * 1000.0;
  const double theNearest = std::round(theExact);
  // Only a value within a millionth of a whole millisecond is rounded to it; others go down.
  // 1.2349 s is 1234.9 ms and gives 1234, and -1.2345 s gives -1235, because floor goes towards
  // minus infinity.
  const double theMilliseconds = std::fabs(theExact - theNearest) < 1e-6 ? theNearest : std::floor(theExact);
  // The limits are tested before the cast, since converting a double outside the int32_t range is
  // undefined. 3000000 s would be 3e9 ms and gives 2147483647. A product that overflows to
  // infinity ends here too.
  if (theMilliseconds >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (theMilliseconds <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(theMilliseconds);
}

void KDSETSETGameAmbientWeather::LayOutControls(KDSETSEControlSet& c) {
  c.mCheckBoxes[0]->SetText(KDSETriggerScreen::Text(31231));
  GEShowAt(c, c.mCheckBoxes[0], 230, kGERow1, 200);
  c.mCheckBoxes[1]->SetText(KDSETriggerScreen::Text(7083));
  GEShowAt(c, c.mCheckBoxes[1], 230, kGERow2, 200);
  c.ShowLabel(3, 31295, 230, kGERow3, 200);
  GELayOutFileCombo(c, kGEEnvironmentFiles, 230, kGERow4);
  c.ShowLabel(4, 30369, 230, kGERow5, 100);
  c.mNumberEdit3->SetText("0");
  GEShowAt(c, c.mNumberEdit3, 340, kGERow5, 60);
}

void KDSETSETGameAmbientWeather::FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& c) {
  KDSETSECheck(c.mCheckBoxes[0], inEffect.mSwitch != 0);
  KDSETSECheck(c.mCheckBoxes[1], inEffect.mSecondarySwitch != 0);
  GESelectFile(c.mFileCombo, inEffect.mText);
  // The record holds milliseconds and the box shows seconds: 4100 appears as "4.1", which
  // ReadMilliseconds turns back into 4100. The six digits of GEShowNumber hide the binary error of
  // the multiplication.
  c.mNumberEdit3->SetText(GEShowNumber(static_cast<double>(inEffect.mAmount2) * 0.001));
}

void KDSETSETGameAmbientWeather::ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& c) {
  ioEffect.mSwitch = c.mCheckBoxes[0]->GetChecked() ? 1 : 0;
  ioEffect.mSecondarySwitch = c.mCheckBoxes[1]->GetChecked() ? 1 : 0;
  GEReadFile(c.mFileCombo, ioEffect.mText);
  ioEffect.mAmount2 = ReadMilliseconds(c.mNumberEdit3->GetText(0));
}

void KDSETSETGameAmbientWeather::HideControls(KDSETSEControlSet& c) {
  c.Hide(c.mCheckBoxes[0]);
  c.Hide(c.mCheckBoxes[1]);
  c.Hide(c.mLabels[3]);
  c.Hide(c.mFileCombo);
  c.Hide(c.mLabels[4]);
  c.Hide(c.mNumberEdit3);
}

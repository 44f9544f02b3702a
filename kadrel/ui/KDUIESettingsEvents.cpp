// The settings screen's events.
#include "kadrel/ui/KDUIESettingsEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ne/NEAdapters.h"
#include "engine/se/SEConductor.h"
#include "engine/se/SEInitialize.h"
#include "engine/se/SESoundManager.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UISlider.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/core/KDDataPathServices.h"
#include "kadrel/core/KDDisplayServices.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDAmbientSoundManager.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDGraphicsQuality.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/preloading/KDDataPreLoading.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIEMainScreenEvents.h"
#include "kadrel/ui/KDUIESettingsVideo.h"
#include "kadrel/ui/KDUIESmallEvents.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/world/KDWorld.h"

namespace {
// These ids reach KDCreateSettingsEvent, which turns each into an event object. The First/Last
// pairs are inclusive ranges whose ids all give the same kind of event: 76, 77 and 78 each make a
// music quality event. The ids for opening the screen and for OK are absent because those events
// are made directly, not by id.
enum : uint32_t {
  kGSCancelID = 46,
  kGSRestoreDefaultID = 47,
  kGSVideoTabID = 48,
  kGSAudioTabID = 49,
  kGSInterfaceTabID = 50,
  kGSVideoCardID = 72,
  kGSRenderingSystemID = 73,
  kGSMusicVolumeID = 74,
  kGSSoundVolumeID = 75,
  kGSFirstMusicQualityID = 76,
  kGSLastMusicQualityID = 78,
  kGSTestSoundID = 84,
  kGSFirstSoundQualityID = 260,
  kGSLastSoundQualityID = 261,
};
/// The main screen's credits event, which the settings screen shows too.
constexpr uint32_t kGSCreditsEventID = 34;

// Strings.
constexpr uint32_t kGSAutoSaveMinutesString = 6997;
constexpr uint32_t kGSAutoSaveOffString = 30280;
constexpr uint32_t kGSRestoreQuestionString = 8534;
constexpr uint32_t kGSDefaultAdapterString = 32813;
constexpr uint32_t kGSSaveFailedString = 10095;
constexpr uint32_t kGSOnString = 7024, kGSOffString = 7025, kGSMusicOffString = 7026;
constexpr uint32_t kGSRightHandString = 7049, kGSLeftHandString = 7050;
// Consecutive ids: GSCommonSetUp reaches the middle string as first + 1, so the three must stay
// adjacent, and their order is the order of the combo box lines.
constexpr uint32_t kGSFirstCameraString = 8624, kGSLastCameraString = 8626;
// Four consecutive ids, with the two in the middle reached as first + 1 and first + 2. The line
// order they give must match GSBehaviorLine and GSBehaviorOfLine.
constexpr uint32_t kGSFirstBehaviorString = 31297, kGSLastBehaviorString = 31300;

/// The tabs' controls (entity groups 1 video, 2 audio, 3 interface),
/// besides their caption labels: 200 to 219 video, 220 to 239 audio, 240 to
/// 259 interface.
const std::vector<uint32_t>& GSGroupControls(uint32_t inGroup) {
  // A control listed here follows its tab even when its id lies outside the tab's own range of
  // twenty. A new control with such an id must be added to one of these lists, or GSGroupOf gives
  // 0 and it stays visible on every tab.
  static const std::vector<uint32_t> kVideo = {
      kkdgsCardCombo,        kkdgsRasterizerList,    kkdgsModeList,    kkdgsBloodCheck,
      kkdgsQualitySlider,    kkdgsQualityLabelA,     kkdgsQualityLabelB, kkdgsQualityNotice,
      kkdgsModelDetailLabel, kkdgsModelDetailCombo,  kkdgsShadowCombo, kkdgsReflectionsCheck,
      kkdgsBrightnessSlider, kkdgsAnimationsCheck};
  static const std::vector<uint32_t> kAudio = {kkdgsMusicSlider,  kkdgsMusicCombo,        kkdgsSoundSlider,
                                               kkdgsChannelSlider, kkdgsAmbientCheck,     kkdgsSoundQualityLabel,
                                               kkdgsSoundQualityCombo, 36};
  static const std::vector<uint32_t> kInterface = {
      kkdgsSideScrollSlider, kkdgsMouseCombo,   kkdgsScaleSlider,  kkdgsGrabScrollSlider, kkdgsAutoSaveSlider,
      kkdgsAutoSaveLabel,    kkdgsAutoSaveCountSlider, kkdgsAutoSaveCountLabel, kkdgsCameraCombo,
      kkdgsBehaviorCombo,    kkdgsHelpCheck,    kkdgsHotKeysButton, kkdgsAdapterCombo,  kkdgsPatrolCheck};
  // Static, because the function returns a reference that has to outlive the call for an unknown
  // group too.
  static const std::vector<uint32_t> kNone;
  switch (inGroup) {
    case 1: return kVideo;
    case 2: return kAudio;
    case 3: return kInterface;
    default: return kNone;
  }
}

/// The entity group of a control of form 5; 0 for the controls of no tab.
uint32_t GSGroupOf(uint32_t inControl) {
  // The integer division maps each block of twenty to one tab: 200 and 219 give 1, 220 gives 2,
  // 259 gives 1 + 59 / 20 = 3. This test comes first, so an id in the range never reaches the
  // lists.
  if (inControl >= 200 && inControl < 260) return 1 + (inControl - 200) / 20;
  for (uint32_t theGroup = 1; theGroup <= 3; ++theGroup) {
    const std::vector<uint32_t>& theControls = GSGroupControls(theGroup);
    if (std::find(theControls.begin(), theControls.end(), inControl) != theControls.end()) return theGroup;
  }
  return 0;
}

/// What the screen keeps between its events.
struct GSMemory {
  bool mInGame = false;       ///< opened in a game
  std::string mSavedText;     ///< form 5's text, taken at every opening
  uint32_t mShownGroup = 0;   ///< the tab shown (0 none)
  /// Controls the fills hid or showed; a control of a hidden tab stays
  /// hidden and takes this when its tab is shown. Unlisted: shown.
  std::map<uint32_t, bool> mWanted;
};
// Lives as long as the program, so values from one opening would carry over to the next. GSOpen
// and GSCommonSetUp therefore set the text, the mode, the tab and the wishes again each time.
GSMemory sGSMemory;

// A control without an entry counts as wanted, so the fills need to record only the exceptions.
bool GSWanted(uint32_t inControl) {
  const auto theFound = sGSMemory.mWanted.find(inControl);
  return theFound == sGSMemory.mWanted.end() || theFound->second;
}

// Two conditions must both hold for a tab's control: it is wanted, and its tab is the one shown. A
// control of no tab depends on the wish alone. This is the one place that combines the two, so tab
// changes and fills cannot undo each other.
void GSApplyShown(UIForm& ioForm, uint32_t inControl) {
  UIControl* const theControl = ioForm.GetControlByID(inControl);
  if (theControl == nullptr) return;
  const uint32_t theGroup = GSGroupOf(inControl);
  const bool theShown = GSWanted(inControl) && (theGroup == 0 || theGroup == sGSMemory.mShownGroup);
  theControl->SetDisplayMode(theShown ? 1 : 0);
}

// Switches tabs by going over every control of the form; group 0 matches no tab and so hides the
// controls of all three. Controls that belong to no tab, such as a button outside the lists, keep
// the display mode they have.
void GSShowGroup(UIForm& ioForm, uint32_t inGroup) {
  // Set before the loop, because GSApplyShown compares each control's group with this value.
  sGSMemory.mShownGroup = inGroup;
  for (uint32_t i = 0; i < ioForm.GetControlCount(); ++i) {
    const uint32_t theID = ioForm.GetControlAt(i)->GetID();
    if (GSGroupOf(theID) != 0) GSApplyShown(ioForm, theID);
  }
  if (UIBackground* const theBackground = ioForm.GetBackgroundByID(kkdgsTabBackground)) theBackground->SetShown(false);
}

// An event may arrive with another form or with null, so the settings form is then looked up by
// its id. The result is null when there is no manager or the lookup finds nothing, and callers
// must test for it.
UIForm* GSForm(UIForm* inForm) {
  if (inForm != nullptr && inForm->GetID() == kkdgsSettingsForm) return inForm;
  return gUIManager != nullptr ? gUIManager->GetFormByID(kkdgsSettingsForm) : nullptr;
}

// Gives -1 both for a missing list and for one without a selected line. KDApplySettings relies on
// this: it leaves the stored setting alone when the result is negative.
int32_t GSSelection(const UIForm& inForm, uint32_t inControl) {
  const auto* theList = inForm.GetControl<UIListBoxBase>(inControl);
  int32_t theLine = -1;
  if (theList == nullptr || theList->GetCurrentSelection(theLine) != 0) return -1;
  return theLine;
}

void GSSelect(UIForm& ioForm, uint32_t inControl, int32_t inLine) {
  if (auto* theList = ioForm.GetControl<UIListBoxBase>(inControl)) theList->SetCurrentSelection(inLine);
}

// The old entries go first, since the form is set up again at every opening and the lines would
// otherwise pile up. The position in inStrings becomes the line number that the fills and
// KDApplySettings work with.
void GSFillStrings(UIForm& ioForm, uint32_t inControl, std::initializer_list<uint32_t> inStrings) {
  auto* theList = ioForm.GetControl<UIListBoxBase>(inControl);
  if (theList == nullptr) return;
  theList->DeleteAllEntries();
  for (uint32_t theString : inStrings) theList->AppendLine(KDGetString(theString).ToUTF8());
}

/// Sets a slider's position; a value outside its range takes the nearer end.
void GSSetSlider(UIForm& ioForm, uint32_t inControl, int64_t inValue) {
  if (auto* theSlider = ioForm.GetControl<UISlider>(inControl)) {
    // The value is clamped as a signed 64-bit number before the cast; a negative one cast directly
    // to uint32_t would turn into a huge position instead of 0.
    theSlider->SetPosition(static_cast<uint32_t>(std::clamp<int64_t>(inValue, 0, theSlider->GetRangeMaximum())));
  }
}

/// inValue × inFactor truncated, as a slider takes it; a value beyond any
/// range keeps its side (and NaN gives 0) instead of an undefined conversion.
int64_t GSScaled(float inValue, float inFactor) {
  const float theValue = inValue * inFactor;
  // Tested before the clamp, because NaN fails both comparisons there and would pass through to
  // the conversion. For ordinary values the fraction is dropped: 0.756 times 100 gives 75.
  if (std::isnan(theValue)) return 0;
  return static_cast<int64_t>(std::clamp(theValue, -1.0e9f, 1.0e9f));
}

UISlider* GSSlider(const UIForm& inForm, uint32_t inControl) { return inForm.GetControl<UISlider>(inControl); }

void GSSetChecked(UIForm& ioForm, uint32_t inControl, bool inChecked) {
  if (auto* theBox = ioForm.GetControl<UICheckBox>(inControl)) theBox->SetChecked(inChecked);
}

// The default comes back when the box is missing. KDApplySettings passes the stored value as
// default, so a form without that box leaves the setting as it was.
uint8_t GSChecked(const UIForm& inForm, uint32_t inControl, uint8_t inDefault) {
  const auto* theBox = inForm.GetControl<UICheckBox>(inControl);
  return theBox != nullptr ? static_cast<uint8_t>(theBox->GetChecked() ? 1 : 0) : inDefault;
}

void GSSetLabel(UIForm& ioForm, uint32_t inControl, const std::string& inText) {
  if (auto* theLabel = ioForm.GetControl<UITextLabel>(inControl)) theLabel->SetText(inText);
}

/// The conductor's volume, or the stored one without a conductor.
float GSMusicVolume() { return gConductor != nullptr ? gConductor->GetVolume() : gPreferences.GetData().mMusicVolume; }
// The sound counterpart of GSMusicVolume: the sound manager's current volume counts, which the
// slider's event has already changed, and the stored value stands in when there is no manager.
float GSSoundVolume() {
  return gSoundManager != nullptr ? gSoundManager->GetMasterVolume() : gPreferences.GetData().mSoundVolume;
}

/// Music on or off at once, as the music combo box and Cancel do it.
void GSSetMusicOn(bool inOn) {
  // Switching off stops both the conductor and the music manager, whichever way the screen was
  // opened. Switching on starts the music manager only in a game; outside one, just the
  // conductor's state changes.
  if (!inOn) {
    if (gConductor != nullptr) gConductor->SetState(0);
    gMusicManager.Stop();
    return;
  }
  if (gConductor != nullptr) gConductor->SetState(1);
  if (sGSMemory.mInGame) gMusicManager.Start();
}

void GSSetMouseLeftHanded(bool inLeftHanded) {
  if (gUIManager != nullptr) gUIManager->SetMouseLeftHanded(inLeftHanded);
}

/// The unit-behaviour combo box shows the behaviours in another order.
int32_t GSBehaviorLine(int32_t inBehavior) {
  switch (inBehavior) {
    case 0: return 3;
    case 1: return 1;
    case 2: return 2;
    case 5: return 0;
    default: return -1;
  }
}
// inLine must be 0 to 3, as the table is indexed without a check; KDApplySettings tests the range
// before it calls.
int32_t GSBehaviorOfLine(int32_t inLine) {
  static constexpr int32_t kBehaviors[] = {5, 1, 2, 0};
  return kBehaviors[inLine];
}

/// Closes form 5 once the data pre-loading thread has done the work queued
/// before: flag 8 brings the stored display mode with it.
void GSForwardToInterface(uint32_t inFlags, uintptr_t inForm) {
  if (gUserInterfaceThread == nullptr) return;
  UIForm* const theForm = reinterpret_cast<UIForm*>(inForm);
  if ((inFlags & kkdgsNewDisplayModeFlag) != 0) {
    gUserInterfaceThread->PostPopFormSynchronized(true, theForm);
  } else {
    gUserInterfaceThread->PostPopForm(theForm, true);
  }
}

void GSForward(uint32_t inFlags, UIForm* inForm) {
  // Installed before the post, so that the handler is in place by the time the pre-loading thread
  // reaches the forwarded item. With no such thread there is no queue to wait for, and the handler
  // is called directly.
  KDDataPreLoading::SetForwardHandler(GSForwardToInterface);
  const auto theForm = reinterpret_cast<uintptr_t>(inForm);
  if (gDataPreLoadingThread != nullptr) {
    gDataPreLoadingThread->PostForwardToUserInterface(inFlags, theForm);
  } else {
    GSForwardToInterface(inFlags, theForm);
  }
}

// Used both at opening and after Restore Default. It reads mInGame, so GSOpen must have set that
// first; inCopy is what the controls are to show and need not equal the stored preferences.
void GSFillAll(UIForm& ioForm, const KDPreferenceData& inCopy) {
  KDFillSettingsAudioTab(ioForm, inCopy, sGSMemory.mInGame);
  KDFillSettingsInterfaceTab(ioForm, inCopy);
  KDFillSettingsVideoTab(ioForm, inCopy, sGSMemory.mInGame);
}

// The order matters: the old wishes are dropped, all tabs are hidden, the lists get their lines,
// the fills select among those lines and record which controls they want hidden, and only then is
// the first tab shown.
void GSCommonSetUp(UIForm& ioForm) {
  sGSMemory.mWanted.clear();
  // Entered after the clear, so the notice starts hidden at each opening; it appears only if
  // something later calls KDSetSettingsControlShown for it.
  sGSMemory.mWanted[kkdgsQualityNotice] = false;
  GSShowGroup(ioForm, 0);
  // OK hid them when it was last pressed.
  for (uint32_t theID : {kkdgsOkButton, kkdgsCancelButton}) {
    if (UIControl* const theButton = ioForm.GetControlByID(theID)) theButton->SetDisplayMode(1);
  }
  SetControlTriggerEvent(ioForm.GetControlByID(kkdgsAutoSaveSlider), kuitrChanged,
                         new UIESliderChange(ioForm.GetControl<UITextLabel>(kkdgsAutoSaveLabel),
                                             KDGetString(kGSAutoSaveMinutesString).ToUTF8(),
                                             KDGetString(kGSAutoSaveOffString).ToUTF8()));
  if (UIControl* const theCredits = ioForm.GetControlByID(kkdgsCreditsButton)) {
    // Credits can be opened only outside a game. The button is set in both cases, since the same
    // form serves both kinds of opening.
    theCredits->SetDisplayMode(sGSMemory.mInGame ? 0 : 1);
  }
  SetControlTriggerEvent(ioForm.GetControlByID(kkdgsCreditsButton), kuitrReleased,
                         KDCreateMainScreenEvent(kGSCreditsEventID));
  SetControlTriggerEvent(ioForm.GetControlByID(kkdgsAutoSaveCountSlider), kuitrChanged,
                         new UIESliderChange(ioForm.GetControl<UITextLabel>(kkdgsAutoSaveCountLabel), ""));
  GSFillStrings(ioForm, kkdgsBehaviorCombo, {kGSFirstBehaviorString, kGSFirstBehaviorString + 1,
                                             kGSFirstBehaviorString + 2, kGSLastBehaviorString});
  // The lists must have their lines before GSFillAll runs, because the fills choose by line
  // number. KDApplySettings later reads the same numbers back, so changing the order of strings
  // here changes the meaning of the saved choice.
  GSFillStrings(ioForm, kkdgsCameraCombo, {kGSFirstCameraString, kGSFirstCameraString + 1, kGSLastCameraString});
  GSFillStrings(ioForm, kkdgsModelDetailCombo, {kGSOnString, kGSOffString});
  GSFillStrings(ioForm, kkdgsMusicCombo, {kGSOnString, kGSOffString, kGSMusicOffString});
  GSFillStrings(ioForm, kkdgsSoundQualityCombo, {kGSOnString, kGSOffString});
  GSFillStrings(ioForm, kkdgsMouseCombo, {kGSRightHandString, kGSLeftHandString});
  // The fills get a copy of the stored settings, the same type of argument that Restore Default
  // builds from the default values.
  GSFillAll(ioForm, KDPreferenceData(gPreferences.GetData()));
  // Seeds std::rand, which GSTestSound uses to pick one of its sounds.
  std::srand(TMGetTime());
  // The form opens on the video tab, as its tab button would show it.
  GSShowGroup(ioForm, 1);
  SetControlTriggerEvent(ioForm.GetControlByID(kkdgsHotKeysButton), kuitrReleased, new KDUIEGSECustomHotKeysEvent());
}

// Entry point of both openings. The text is saved before anything blanks it; in a game it is
// emptied while the screen is open, and GSInGameOk and GSCancel put it back.
void GSOpen(UIForm& ioForm, bool inInGame) {
  sGSMemory.mSavedText = ioForm.GetText();
  if (inInGame) {
    ioForm.SetText("");
    const KDCommunicationsLink& theLink = KDGetCommunicationsLink();
    // Only the machine that is the server asks for the pause. Both callbacks are tested before use
    // because either may be unset.
    if (theLink.mIsServer && theLink.mIsServer() && theLink.mRequestServerPause) theLink.mRequestServerPause(true);
  }
  // Must come before GSCommonSetUp, which reads it for the credits button and hands it to the
  // audio and video fills.
  sGSMemory.mInGame = inInGame;
  GSCommonSetUp(ioForm);
  // Chosen anew at each opening, because the one OK button does different work in a game and
  // outside it.
  SetControlTriggerEvent(ioForm.GetControlByID(kkdgsOkButton), kuitrReleased,
                         new KDUIEGSEvent(inInGame ? KDUIEGSEvent::kInGameOk : KDUIEGSEvent::kOutOfGameOk));
  const UISlider* const theBrightness = GSSlider(ioForm, kkdgsBrightnessSlider);
  // The event is given the slider's own range maximum, or 100 when the form has no such slider.
  SetControlTriggerEvent(ioForm.GetControlByID(kkdgsBrightnessSlider), kuitrChanged,
                         new KDBrightnessSliderEvent(theBrightness != nullptr ? theBrightness->GetRangeMaximum() : 100));
}

// OK only posts the closing, so the form can remain on screen while earlier work finishes. Hiding
// both buttons keeps the player from pressing either a second time in that interval; GSCommonSetUp
// shows them again.
void GSHideOkAndCancel(UIForm& ioForm) {
  for (uint32_t theID : {kkdgsOkButton, kkdgsCancelButton}) {
    if (UIControl* const theButton = ioForm.GetControlByID(theID)) theButton->SetDisplayMode(0);
  }
}

/// The camera stands over a map only in a game; without one there is no
/// view to reset (the game's start sets it up from the preferences).
bool GSCameraOverMap() { return gWorld.mMap != nullptr; }

void GSResetCamera() {
  if (GSCameraOverMap()) gCameraControl.ResetView();
}

// Stores and applies the settings, then asks for the display flags and posts the closing. What
// follows uses the preferences that KDApplySettings has just written, so that call has to stay
// first.
int32_t GSInGameOk(UIForm& ioForm) {
  const int32_t theResult = KDApplySettings(ioForm);
  const uint32_t theFlags = KDCheckSettingsDisplayChange(ioForm);
  KDUIManager* const theManager = KDGetUIManager();
  GSForward(theFlags, theManager != nullptr ? theManager->GetMainGameForm() : nullptr);
  GSHideOkAndCancel(ioForm);
  // Tells all players the default unit behaviour just stored for the local player. With no local
  // player there is no number to send, and the message is skipped.
  if (const KDPlayer* const theLocal = gWorld.GetLocalPlayer()) {
    KDSendToAllPlayers(new KDMDefaultUnitBehavior(
        theLocal->GetNumber(), static_cast<uint32_t>(gPreferences.GetData().mUnitDefaultBehavior), false));
  }
  ioForm.SetText(sGSMemory.mSavedText);
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  // The second argument is true when high quality sounds are off. It reads the preference after
  // KDApplySettings has updated it.
  gAmbientSoundManager.SetEnabled(GSChecked(ioForm, kkdgsAmbientCheck, thePreferences.mAmbientSounds) != 0,
                                  thePreferences.mUseHighQualitySounds == 0);
  return theResult;
}

// Unlike the in-game OK, a failed save ends here: nothing is forwarded and both buttons stay
// visible, so the player can try again or cancel.
int32_t GSOutOfGameOk(UIForm& ioForm) {
  const int32_t theResult = KDApplySettings(ioForm);
  if (theResult != keseOK) {
    // The settings act for this run; the form stays so that the player sees
    // they were not kept.
    KDShowMessageBox(KDGetString(kGSSaveFailedString).ToUTF8());
    return theResult;
  }
  GSForward(KDCheckSettingsDisplayChange(ioForm), nullptr);
  GSHideOkAndCancel(ioForm);
  return theResult;
}

// Takes back the settings that act while the screen is open: both volumes, music on or off, the
// rasterizer scale and the mouse hand. Settings that KDApplySettings alone reads from the controls
// need no undoing, since the stored preferences were not touched by moving them.
void GSCancel(UIForm& ioForm) {
  const KDPreferenceData& theStored = gPreferences.GetData();
  if (gConductor != nullptr) {
    ESDebugOut("KDUIEGSECancel: the music volume goes back from %d%% to %d%%\n",
               static_cast<int>(GSScaled(gConductor->GetVolume(), 100.0f)),
               static_cast<int>(GSScaled(theStored.mMusicVolume, 100.0f)));
    gConductor->SetVolume(theStored.mMusicVolume);
  }
  if (gSoundManager != nullptr) gSoundManager->SetMasterVolume(theStored.mSoundVolume);
  GSSetMusicOn(theStored.mMusicEnabled != 0);
  // The interface fill sets the scale at once, so after Restore Default it may differ from the
  // stored one even though OK was never pressed.
  if (gRasterizer != nullptr) gRasterizer->SetScale(theStored.mRasterizerScale);
  GSSetMouseLeftHanded(theStored.mRightHandMouse == 0);
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
  ioForm.SetText(sGSMemory.mSavedText);
  GSResetCamera();
}

// Callback of the question box that the Restore Default button opens. It receives no form, so it
// looks the form up again and does nothing if that fails. The values go into the controls;
// theFresh itself is not stored, and the choices are kept once OK reads the controls.
void GSRestoreDefaults(void*) {
  UIForm* const theForm = GSForm(nullptr);
  if (theForm == nullptr) return;
  KDAutoDetectGraphicsSettings(true);
  KDPreferenceData theFresh;
  theFresh = gDefaultPreferenceData;
  const KDPreferenceData& theLive = gPreferences.GetData();
  // These fields keep the live values, read after the detection call, instead of the defaults:
  // window size, bit depth, reflections, animations, model detail, shadows and graphics quality.
  // All other fields, such as the scroll speeds or the automatic saves, keep the default just
  // assigned.
  theFresh.mGameWindowHeight = theLive.mGameWindowHeight;
  theFresh.mGameWindowWidth = theLive.mGameWindowWidth;
  theFresh.mGameBitDepth = theLive.mGameBitDepth;
  theFresh.mRenderReflections = theLive.mRenderReflections;
  theFresh.mHighResolutionAnimations = theLive.mHighResolutionAnimations;
  theFresh.mModelDetail = theLive.mModelDetail;
  theFresh.mShadowQuality = gPreferences.GetShadowQuality();
  theFresh.mGraphicsQuality = theLive.mGraphicsQuality;
  GSFillAll(*theForm, theFresh);
}

void GSTestSound() {
  // The remainder gives an index from 0 to 3 into the test sounds.
  KDSoundObject* const theSound = KDGetSoundObject(kkdgsTestSounds[std::rand() % 4]);
  if (theSound == nullptr) return;
  // The media must be acquired before an instance is started, and each successful acquire is
  // paired with the release below. A failed one returns early, so nothing is released that was not
  // acquired.
  if (theSound->AcquireMedia() != keseOK) return;
  theSound->StartInstanceID();
  theSound->ReleaseMedia();
}
}  // namespace

// The wish is recorded first and then applied, so a fill may call this for a control of any tab.
// The call has a lasting effect until the next opening clears the wishes or a later call replaces
// it.
void KDSetSettingsControlShown(UIForm& ioForm, uint32_t inControl, bool inShown) {
  sGSMemory.mWanted[inControl] = inShown;
  GSApplyShown(ioForm, inControl);
}

bool KDGetSettingsInGame() { return sGSMemory.mInGame; }

// The volume sliders show what the sound engine is playing at, not inCopy's volumes; those are
// used only when they equal the defaults. The other controls are set from inCopy.
void KDFillSettingsAudioTab(UIForm& ioForm, const KDPreferenceData& inCopy, bool inInGame) {
  // Equal to the default: Restore Default gives the default volumes at once.
  if (inCopy.mMusicVolume == gDefaultPreferenceData.mMusicVolume && gConductor != nullptr) {
    gConductor->SetVolume(inCopy.mMusicVolume);
  }
  const float theMusic = GSMusicVolume();
  GSSetSlider(ioForm, kkdgsMusicSlider, GSScaled(theMusic, 100.0f));
  // The slider took a whole percentage, so 0.756 became 75. Setting the volume again leaves the
  // conductor at the exact value instead of the rounded one.
  if (gConductor != nullptr) gConductor->SetVolume(theMusic);
  if (inCopy.mSoundVolume == gDefaultPreferenceData.mSoundVolume && gSoundManager != nullptr) {
    gSoundManager->SetMasterVolume(inCopy.mSoundVolume);
  }
  GSSetSlider(ioForm, kkdgsSoundSlider, GSScaled(GSSoundVolume(), 100.0f));
  if (const UISlider* const theChannels = GSSlider(ioForm, kkdgsChannelSlider)) {
    // The stored value is a fraction of the slider's range: with a maximum of 64 and a fraction of
    // 0.5 the position is 32. KDApplySettings divides by the same maximum to get the fraction
    // back.
    GSSetSlider(ioForm, kkdgsChannelSlider,
                GSScaled(static_cast<float>(theChannels->GetRangeMaximum()), inCopy.mMaxNumberOfSounds));
  }
  GSSelect(ioForm, kkdgsMusicCombo, inCopy.mMusicEnabled == 0 ? 2 : inCopy.mReverbEnabled != 0 ? 0 : 1);
  GSSelect(ioForm, kkdgsSoundQualityCombo, inCopy.mUseHighQualitySounds != 0 ? 0 : 1);
  // The sound quality can be chosen only outside a game. The wish is recorded, so showing the
  // audio tab later in a game does not bring the label and the combo box back.
  KDSetSettingsControlShown(ioForm, kkdgsSoundQualityLabel, !inInGame);
  KDSetSettingsControlShown(ioForm, kkdgsSoundQualityCombo, !inInGame);
  GSSetChecked(ioForm, kkdgsAmbientCheck, inCopy.mAmbientSounds != 0);
}

void KDFillSettingsInterfaceTab(UIForm& ioForm, const KDPreferenceData& inCopy) {
  const KDPreferenceData& theLive = gPreferences.GetData();
  GSSetChecked(ioForm, kkdgsPatrolCheck, inCopy.mPatrolFlag != 0);
  GSSetSlider(ioForm, kkdgsScaleSlider, GSScaled(inCopy.mRasterizerScale, 100.0f));
  // The scale acts at once, not only on OK, which is why GSCancel sets the stored one again.
  if (gRasterizer != nullptr) gRasterizer->SetScale(inCopy.mRasterizerScale);
  GSSetSlider(ioForm, kkdgsSideScrollSlider, GSScaled(inCopy.mSideScrollSpeed, 100.0f));
  GSSetSlider(ioForm, kkdgsGrabScrollSlider, GSScaled(inCopy.mGrabScrollSpeed, 100.0f));
  if (auto* theAdapters = ioForm.GetControl<UIListBoxBase>(kkdgsAdapterCombo)) {
    theAdapters->DeleteAllEntries();
    theAdapters->AppendLine(KDGetString(kGSDefaultAdapterString).ToUTF8());
    const std::vector<std::string> theNames = NEGetAdapterNames();
    for (const std::string& theName : theNames) theAdapters->AppendLine(theName);
    // A stored line past the adapters, or below 0, shows the default line.
    const int32_t theLine = inCopy.mNetworkAdapter;
    // A line equal to the number of names is still valid because of the default entry: with two
    // adapters the lines are 0, 1 and 2, and a stored 3 falls back to 0.
    theAdapters->SetCurrentSelection(theLine < 0 || static_cast<size_t>(theLine) > theNames.size() ? 0 : theLine);
  }
  GSSelect(ioForm, kkdgsMouseCombo, inCopy.mRightHandMouse != 0 ? 0 : 1);
  GSSetMouseLeftHanded(inCopy.mRightHandMouse == 0);
  // The slider works in whole minutes, and a remainder is dropped: 150000 shows as 2, which
  // KDApplySettings would write back as 120000.
  const int32_t theMinutes = inCopy.mAutoSaveInterval / 60000;
  GSSetSlider(ioForm, kkdgsAutoSaveSlider, theMinutes);
  GSSetSlider(ioForm, kkdgsAutoSaveCountSlider, inCopy.mNumberOfAutoSaves);
  // The temporary object has no label and serves only to build the text. A negative interval is
  // raised to 0 first, as the cast would otherwise make it a huge number.
  GSSetLabel(ioForm, kkdgsAutoSaveLabel,
             UIESliderChange(nullptr, KDGetString(kGSAutoSaveMinutesString).ToUTF8())
                 .TextFor(static_cast<uint32_t>(std::max(theMinutes, 0))));
  GSSetLabel(ioForm, kkdgsAutoSaveCountLabel, std::to_string(inCopy.mNumberOfAutoSaves));
  GSSetChecked(ioForm, kkdgsHelpCheck, theLive.mUseAdvancedHelp != 0);
  const bool theLiveCamera = theLive.mModelDetail == 1 || theLive.mGraphicsQuality >= 90;
  // At opening inCopy is a copy of the live settings, so both views agree. The choice matters
  // after Restore Default: with a live model detail of 1 or a graphics quality of at least 90, the
  // live camera view is shown instead of the default one.
  GSSelect(ioForm, kkdgsCameraCombo, theLiveCamera ? theLive.mCameraView : inCopy.mCameraView);
  GSSelect(ioForm, kkdgsBehaviorCombo, GSBehaviorLine(inCopy.mUnitDefaultBehavior));
}

// Copies the controls into the live preferences, puts them into effect, saves them and returns the
// result of saving. A combo box without a selection or a missing slider leaves its field
// unchanged. The preferences are a reference, so changes hold for this run even when the save
// fails.
int32_t KDApplySettings(UIForm& ioForm) {
  KDPreferenceData& thePreferences = gPreferences.GetData();
  uint32_t theRasterizer = 0, theCard = 0;
  KDSettingsSelectedCard(ioForm, theRasterizer, theCard);
  // Without a selected line the stored adapter stays.
  if (const int32_t theAdapter = GSSelection(ioForm, kkdgsAdapterCombo); theAdapter >= 0) {
    thePreferences.mNetworkAdapter = theAdapter;
  }
  KDApplySettingsVideoTab(ioForm, theRasterizer, theCard);
  thePreferences.mAmbientSounds = GSChecked(ioForm, kkdgsAmbientCheck, thePreferences.mAmbientSounds);
  // Taken from the sound manager rather than the slider, because the slider's event has already
  // set the volume there.
  thePreferences.mSoundVolume = GSSoundVolume();
  if (const UISlider* const theChannels = GSSlider(ioForm, kkdgsChannelSlider)) {
    thePreferences.mMaxNumberOfSounds =
        static_cast<float>(theChannels->GetPosition()) / static_cast<float>(theChannels->GetRangeMaximum());
  }
  if (gSoundManager != nullptr) {
    const auto theCount =
        static_cast<uint32_t>(static_cast<float>(SEGetDeviceChannelCount()) * thePreferences.mMaxNumberOfSounds);
    // At least 8 channels are kept however low the slider is: 128 device channels at 0.5 give 64,
    // while at 0.01 they give 1, which is raised to 8.
    gSoundManager->SetMaxChannels(std::max<uint32_t>(theCount, 8));
  }
  if (const int32_t theMusic = GSSelection(ioForm, kkdgsMusicCombo); theMusic >= 0) {
    thePreferences.mMusicEnabled = theMusic == 2 ? 0 : 1;
    if (theMusic != 2) thePreferences.mReverbEnabled = theMusic == 0 ? 1 : 0;
  }
  thePreferences.mMusicVolume = GSMusicVolume();
  if (const UISlider* const theScale = GSSlider(ioForm, kkdgsScaleSlider)) {
    // A slider at 0 would give a scale of 0, so 0.01 is the smallest stored; a position of 50
    // gives 0.5.
    thePreferences.mRasterizerScale = std::max(static_cast<float>(theScale->GetPosition()) * 0.01f, 0.01f);
    if (gRasterizer != nullptr) gRasterizer->SetScale(thePreferences.mRasterizerScale);
  }
  if (const int32_t theQualityLine = GSSelection(ioForm, kkdgsSoundQualityCombo); theQualityLine >= 0) {
    const bool theHigh = theQualityLine == 0;
    // The sound search path is set again only when the quality really changes; pressing OK without
    // touching it leaves the path alone.
    if (theHigh != (thePreferences.mUseHighQualitySounds != 0)) {
      thePreferences.mUseHighQualitySounds = theHigh ? 1 : 0;
      KDSetSoundSearchPath(gDataArchive);
    }
  }
  if (const UISlider* const theSide = GSSlider(ioForm, kkdgsSideScrollSlider)) {
    thePreferences.mSideScrollSpeed = static_cast<float>(theSide->GetPosition()) * 0.01f;
  }
  if (const UISlider* const theGrab = GSSlider(ioForm, kkdgsGrabScrollSlider)) {
    thePreferences.mGrabScrollSpeed = static_cast<float>(theGrab->GetPosition()) * 0.01f;
  }
  if (const int32_t theHand = GSSelection(ioForm, kkdgsMouseCombo); theHand >= 0) {
    thePreferences.mRightHandMouse = theHand == 0 ? 1 : 0;
    GSSetMouseLeftHanded(theHand != 0);
  }
  if (const UISlider* const theAutoSave = GSSlider(ioForm, kkdgsAutoSaveSlider)) {
    // The inverse of the fill: 5 minutes are stored as 300000, and 0 as 0.
    thePreferences.mAutoSaveInterval = static_cast<int32_t>(theAutoSave->GetPosition()) * 60000;
  }
  if (const UISlider* const theCount = GSSlider(ioForm, kkdgsAutoSaveCountSlider)) {
    thePreferences.mNumberOfAutoSaves = static_cast<int32_t>(theCount->GetPosition());
  }
  thePreferences.mUseAdvancedHelp = GSChecked(ioForm, kkdgsHelpCheck, thePreferences.mUseAdvancedHelp);
  thePreferences.mPatrolFlag = GSChecked(ioForm, kkdgsPatrolCheck, thePreferences.mPatrolFlag);
  if (const int32_t theCamera = GSSelection(ioForm, kkdgsCameraCombo); theCamera >= 0) {
    thePreferences.mCameraView = theCamera;
    // The preference is stored in any case, but the camera is moved only when the preset differs
    // and a map is loaded.
    if (theCamera != gCameraControl.GetTiltPreset() && GSCameraOverMap()) {
      gCameraControl.SetTiltPresetAndReset(theCamera);
    }
  }
  // The upper bound guards the four-entry table in GSBehaviorOfLine.
  if (const int32_t theBehavior = GSSelection(ioForm, kkdgsBehaviorCombo); theBehavior >= 0 && theBehavior < 4) {
    thePreferences.mUnitDefaultBehavior = GSBehaviorOfLine(theBehavior);
  }
  // Comes after all fields are written, so the registry gets the complete set. A failure does not
  // stop the graphics refresh below; the caller learns of it from the return value.
  const ESResult theResult = gPreferences.SaveToRegistry();
  KDRefreshGraphicsSettings(gRasterizer, thePreferences.mRenderReflections != 0,
                            thePreferences.mHighResolutionAnimations != 0, thePreferences.mGraphicsQuality);
  GSResetCamera();
  return static_cast<int32_t>(theResult);
}

// Indexed directly by mKind, so the names must stand in the order of the kinds; adding or moving a
// kind needs the same change here.
const char* KDUIEGSEvent::GetClassName() const {
  static const char* const kNames[] = {"KDUIEGSEInGameOpen",
                                       "KDUIEGSEOutOfGameOpen",
                                       "KDUIEGSEInGameOk",
                                       "KDUIEGSEOutOfGameOk",
                                       "KDUIEGSECancel",
                                       "KDUIEGSERestoreDefault",
                                       "KDUIEGSEVideoTab",
                                       "KDUIEGSEAudioTab",
                                       "KDUIEGSEInterfaceTab",
                                       "KDUIEGSEVideoCardComboBox",
                                       "KDUIEGSERenderingSystemListBox",
                                       "KDUIEGSEMusicVolumeSlider",
                                       "KDUIEGSESoundVolumeSlider",
                                       "KDUIEGSEMusicQualityRadio",
                                       "KDUIEGSETestSoundVolume",
                                       "KDUIEGSESoundQualityRadio"};
  return kNames[mKind];
}

// Runs all kinds of settings events on the settings form, whichever form was passed, and ends
// quietly when there is none. The two OK kinds return the result of applying the settings; the
// others return kuieDone.
int32_t KDUIEGSEvent::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  UIForm* const theForm = GSForm(inForm);
  if (theForm == nullptr) return kuieDone;
  switch (mKind) {
    case kInGameOpen: GSOpen(*theForm, true); break;
    case kOutOfGameOpen: GSOpen(*theForm, false); break;
    case kInGameOk: return GSInGameOk(*theForm);
    case kOutOfGameOk: return GSOutOfGameOk(*theForm);
    case kCancel: GSCancel(*theForm); break;
    case kRestoreDefault:
      if (KDUIManager* const theManager = KDGetUIManager()) {
        // Nothing is reset here: the defaults are filled in by GSRestoreDefaults, which the box
        // receives as a callback.
        theManager->CreateQuestionBox(KDGetString(kGSRestoreQuestionString).ToUTF8(), 2, nullptr, GSRestoreDefaults,
                                      nullptr, nullptr, nullptr);
      }
      break;
    case kVideoTab: GSShowGroup(*theForm, 1); break;
    case kAudioTab: GSShowGroup(*theForm, 2); break;
    case kInterfaceTab: GSShowGroup(*theForm, 3); break;
    case kVideoCardComboBox: KDSettingsCardChanged(*theForm); break;
    case kRenderingSystemListBox: KDSettingsRasterizerChanged(*theForm); break;
    case kMusicVolumeSlider:
      if (gConductor != nullptr) {
        // The conductor is resumed before the volume is set. The value comes from the slider's
        // position, so 75 gives 0.75; a form without the slider gives 0.
        gConductor->Resume();
        const UISlider* const theSlider = GSSlider(*theForm, kkdgsMusicSlider);
        gConductor->SetVolume(theSlider != nullptr ? static_cast<float>(theSlider->GetPosition()) * 0.01f : 0.0f);
      }
      break;
    case kSoundVolumeSlider:
      // Here the position arrives as the event's argument, so the slider itself is not looked up.
      if (gSoundManager != nullptr) gSoundManager->SetMasterVolume(static_cast<float>(inArgument) * 0.01f);
      break;
    // Heard at once, while the preference changes only on OK; that is why GSCancel sets the stored
    // state again.
    case kMusicQualityRadio: GSSetMusicOn(GSSelection(*theForm, kkdgsMusicCombo) != 2); break;
    case kTestSoundVolume: GSTestSound(); break;
    // Nothing happens on a change of selection; KDApplySettings reads the combo box when OK is
    // pressed.
    case kSoundQualityRadio: break;
  }
  return kuieDone;
}

// Creates a new event object for a known id and gives null for any other. No opening or OK kind is
// made here, since those depend on whether a game is running.
UIEvent* KDCreateSettingsEvent(uint32_t inID) {
  switch (inID) {
    case kGSCancelID: return new KDUIEGSEvent(KDUIEGSEvent::kCancel);
    case kGSRestoreDefaultID: return new KDUIEGSEvent(KDUIEGSEvent::kRestoreDefault);
    case kGSVideoTabID: return new KDUIEGSEvent(KDUIEGSEvent::kVideoTab);
    case kGSAudioTabID: return new KDUIEGSEvent(KDUIEGSEvent::kAudioTab);
    case kGSInterfaceTabID: return new KDUIEGSEvent(KDUIEGSEvent::kInterfaceTab);
    case kGSVideoCardID: return new KDUIEGSEvent(KDUIEGSEvent::kVideoCardComboBox);
    case kGSRenderingSystemID: return new KDUIEGSEvent(KDUIEGSEvent::kRenderingSystemListBox);
    case kGSMusicVolumeID: return new KDUIEGSEvent(KDUIEGSEvent::kMusicVolumeSlider);
    case kGSSoundVolumeID: return new KDUIEGSEvent(KDUIEGSEvent::kSoundVolumeSlider);
    case kGSTestSoundID: return new KDUIEGSEvent(KDUIEGSEvent::kTestSoundVolume);
    default: break;
  }
  // All ids in the range share one kind, as the event reads the selected line of the combo box and
  // does not need to know which id it came from.
  if (inID >= kGSFirstMusicQualityID && inID <= kGSLastMusicQualityID) {
    return new KDUIEGSEvent(KDUIEGSEvent::kMusicQualityRadio);
  }
  if (inID >= kGSFirstSoundQualityID && inID <= kGSLastSoundQualityID) {
    return new KDUIEGSEvent(KDUIEGSEvent::kSoundQualityRadio);
  }
  return nullptr;
}

// inInGame is fixed in the event's kind and reaches GSOpen when the event is processed; from then
// on it decides the pause, the OK event and which controls are shown.
UIEvent* KDCreateSettingsOpenEvent(bool inInGame) {
  return new KDUIEGSEvent(inInGame ? KDUIEGSEvent::kInGameOpen : KDUIEGSEvent::kOutOfGameOpen);
}

// The settings screen (form 5): its opening from the main menu or a game,
// the tabs, the audio and interface fills, the controls that act at once
// (volumes, music on or off, a test sound), OK, Cancel and Restore Default.
// The video tab is KDUIESettingsVideo. Interface thread.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDUIScreenEvents.h"

class KDPreferenceData;

inline constexpr uint32_t kkdgsSettingsForm = 5;

/// Controls of the audio and interface tabs and the form's buttons, by id.
inline constexpr uint32_t kkdgsOkButton = 18;
inline constexpr uint32_t kkdgsCancelButton = 19;
inline constexpr uint32_t kkdgsMusicSlider = 25;
inline constexpr uint32_t kkdgsMusicCombo = 27;
inline constexpr uint32_t kkdgsSoundSlider = 35;
inline constexpr uint32_t kkdgsChannelSlider = 39;
inline constexpr uint32_t kkdgsSideScrollSlider = 49;
inline constexpr uint32_t kkdgsMouseCombo = 53;
inline constexpr uint32_t kkdgsScaleSlider = 56;
inline constexpr uint32_t kkdgsGrabScrollSlider = 62;
inline constexpr uint32_t kkdgsAmbientCheck = 66;
inline constexpr uint32_t kkdgsAutoSaveSlider = 91;
inline constexpr uint32_t kkdgsAutoSaveLabel = 92;
inline constexpr uint32_t kkdgsAutoSaveCountSlider = 94;
inline constexpr uint32_t kkdgsAutoSaveCountLabel = 95;
inline constexpr uint32_t kkdgsCameraCombo = 97;
inline constexpr uint32_t kkdgsBehaviorCombo = 99;
inline constexpr uint32_t kkdgsHelpCheck = 103;
inline constexpr uint32_t kkdgsHotKeysButton = 104;
inline constexpr uint32_t kkdgsAdapterCombo = 109;
inline constexpr uint32_t kkdgsSoundQualityLabel = 110;
inline constexpr uint32_t kkdgsSoundQualityCombo = 111;
inline constexpr uint32_t kkdgsPatrolCheck = 113;
inline constexpr uint32_t kkdgsCreditsButton = 124;
inline constexpr uint32_t kkdgsTabBackground = 140;

/// One event of the settings screen; its kind is the class it stands for.
class KDUIEGSEvent : public KDUINamedEvent {
 public:
  enum Kind : uint8_t {
    kInGameOpen,
    kOutOfGameOpen,
    kInGameOk,
    kOutOfGameOk,
    kCancel,
    kRestoreDefault,
    kVideoTab,
    kAudioTab,
    kInterfaceTab,
    kVideoCardComboBox,
    kRenderingSystemListBox,
    kMusicVolumeSlider,
    kSoundVolumeSlider,
    kMusicQualityRadio,
    kTestSoundVolume,
    kSoundQualityRadio,
  };
  explicit KDUIEGSEvent(Kind inKind) : mKind(inKind) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;
  Kind GetKind() const { return mKind; }

 private:
  Kind mKind;
};

/// The settings event of database id inID (46 to 50, 72 to 78, 84, 260,
/// 261), or null.
UIEvent* KDCreateSettingsEvent(uint32_t inID);
/// The open event the main menu (out of game) or the in-game options give
/// form 5.
UIEvent* KDCreateSettingsOpenEvent(bool inInGame);

/// The sound objects the test sound picks from.
inline constexpr int64_t kkdgsTestSounds[4] = {1180, 600, 1126, 1178};

/// The fills from a preference block (a copy of the live one, or the
/// detected defaults after Restore Default).
void KDFillSettingsAudioTab(UIForm& ioForm, const KDPreferenceData& inCopy, bool inInGame);
void KDFillSettingsInterfaceTab(UIForm& ioForm, const KDPreferenceData& inCopy);
/// Writes every control of form 5 back into the live preferences, applies
/// them and saves them; the save's result.
int32_t KDApplySettings(UIForm& ioForm);
/// Whether form 5 was last opened in a game.
bool KDGetSettingsInGame();

// The user's stored settings: display, sound, scrolling and camera,
// interface, online account, last used files and the preferred options for
// new games, kept in the registry stand-in of the current user.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/u/UWideString.h"
#include "kadrel/core/KDGameOptions.h"

class UResourceFile;

/// The settings block. Saved fields are named after their registry values;
/// fields marked "derived" or "not stored" never reach the registry.
class KDPreferenceData {
 public:
  KDPreferenceData();
  /// Copies every field; the game options copy themselves through
  /// KDGameOptions::Copy.
  KDPreferenceData(const KDPreferenceData& inOther) = default;
  KDPreferenceData& operator=(const KDPreferenceData& inOther) = default;
  ~KDPreferenceData() = default;

  /// Stores the brightness (at most 100 percent) and derives the two
  /// brightness factors.
  void SetBrightness(int32_t inPercent);
  /// Derives the graphics detail level (0, 1, 2) from the graphics quality.
  void UpdateGraphicsDetail();

  KDGameOptions mGameOptions;  ///< the options new games start from

  // Texts
  UWideString mHostGameName;
  UWideString mAccountName;
  UWideString mOnlineServiceText;  ///< kept for the online service's own use; not stored here
  UWideString mLastGameCreated;
  /// The online account's password. Stored (enciphered, in the user's own
  /// registry file) only while mRememberPassword is set; never logged.
  UWideString mOnlinePassword;
  UWideString mLoadGameName;
  UWideString mLastQuickSave;
  UWideString mLastAutoSave;
  UWideString mPlayerName;
  UWideString mMatchmakingGameName;
  UWideString mRasterizerName = "DX8 Direct3D";
  UWideString mInstalledFromVolume;
  UWideString mInstallDirectory;
  UWideString mLastGameFile;
  UWideString mLastScenarioFile;
  UWideString mExtraText;  ///< not stored here

  // Floats (stored as value × 100)
  float mSideScrollSpeed = 20.0f;
  float mGrabScrollSpeed = 0.2f;
  float mSoundVolume = 1.0f;
  float mMusicVolume = 0.75f;
  float mMaxNumberOfSounds = 1.0f;  ///< fraction of the sound budget
  float mZoomLock = 1.0f;
  float mMovieModeClipPlaneModifier = 1.0f;
  float mBrightnessFactor1 = 1.0f;  ///< derived from mBrightness
  float mBrightnessFactor2 = 1.0f;  ///< derived from mBrightness
  float mCameraFactor1 = 1.0f;      ///< not stored
  float mCameraFactor2 = 0.3125f;   ///< not stored
  float mRasterizerScale = 1.0f;    ///< not stored; at least 0.01, the rasterizer keeps a copy

  // Integers
  int32_t mBrightness = 75;  ///< percent 0..100
  int32_t mClockDisplay = 0;
  int32_t mGameBitDepth = 32;
  int32_t mNetworkAdapter = 0;
  int32_t mGameWindowHeight = 768;
  int32_t mGameWindowWidth = 1024;
  int32_t mCustomRefreshRate = 75;
  int32_t mScreenID = 0;
  int32_t mTextureBitDepth = 16;
  int32_t mAutomatchMiddleAgeCiv = 0;
  int32_t mAutomatchNumberOfPlayers = 0;
  int32_t mAutomatchWorldWarCiv = 0;
  int32_t mAutomatchGameVariant = 0;
  int32_t mAutomatchMapPref = 99;
  int32_t mAutomatchEpochPref = 0;
  int32_t mLastMaxPlayers = 8;
  int32_t mAutoSaveInterval = 600000;  ///< ms
  int32_t mNumberOfAutoSaves = 10;
  int32_t mGraphicsDeviceID = 0;
  int32_t mSystemRAMSize = 0;
  int32_t mProcessorSpeed = 0;  ///< MHz, read from the machine-wide key, never written
  int32_t mZoomStyle = 0;
  int32_t mCameraView = 0;
  int32_t mUnitDefaultBehavior = 5;
  int32_t mKeyboardLayout = 0;
  int32_t mModelDetail = 0;
  int32_t mShadowQuality = 2;
  int32_t mLastPostGamePage = 1;
  int32_t mGraphicsQuality = 0;  ///< 0..100
  int32_t mGraphicsDetail = 0;   ///< derived from mGraphicsQuality
  int32_t mUnitIconBarSeparatorIndex = 21;
  int32_t mLastDifficultyLevel = 0;   ///< last chosen three-way difficulty
  int32_t mLastDifficultySlider = 0;  ///< last chosen slider 1..10
  /// The seed of the last game started from the lobby, and whether the next
  /// one takes it again instead of a fresh one. Not stored: both 0 when the
  /// registry has been read.
  uint32_t mGameSeed = 0;
  uint8_t mFixedGameSeed = 0;

  // On/off settings
  uint8_t mUseAdvancedHelp = 1;
  uint8_t mHighResolutionAnimations = 0;
  uint8_t mUseDirectInputMouse = 0;
  uint8_t mFullScreenMode = 1;
  uint8_t mRememberPassword = 0;
  uint8_t mAllowBuddyChat = 0;
  uint8_t mReverbEnabled = 0;
  uint8_t mAmbientSounds = 1;
  uint8_t mUseAreaEffectOverlays = 1;
  uint8_t mUseCandidateWindow = 0;
  uint8_t mShowBlood = 1;
  uint8_t mNeedToAutoDetectSettings = 0;
  uint8_t mAllowScreenshots = 1;
  uint8_t mRightHandMouse = 1;
  uint8_t mMusicEnabled = 1;
  uint8_t mRenderReflections = 0;
  uint8_t mProfileScenarios = 0;
  uint8_t mTakeJPGScreenshots = 0;
  uint8_t mPlayUnitCommandSounds = 1;
  uint8_t mPlayUnitSelectionSounds = 1;
  uint8_t mUseHighQualitySounds = 0;
  uint8_t mMovieMode = 0;
  uint8_t mIsBloodAllowed = 1;
  uint8_t mWaitForVSync = 1;
  uint8_t mFormationMovement = 0;
  uint8_t mPatrolFlag = 0;  ///< not stored; given to patrol orders
  /// Not stored: the computer players run (1). The out-of-sync log reports
  /// it among the settings that make machines differ.
  uint8_t mComputerPlayerActive = 1;
};

/// The defaults: the source of every missing value and of "restore defaults".
extern KDPreferenceData gDefaultPreferenceData;

class KDPreferences {
 public:
  /// The keys, relative to their roots.
  static constexpr const char* kkdpfMainKey = "Software\\Corvanta\\Orvane";
  static constexpr const char* kkdpfGameOptionsKey = "Software\\Corvanta\\Orvane\\Game Options";
  static constexpr const char* kkdpfProcessorKey =
      "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
  /// The program's version text, written as "Version Number" at every load.
  static constexpr const char* kkdpfVersionText = "2004.09.27.v1.3";

  KDPreferences() = default;

  /// Reads every value, creating missing keys and values with their
  /// defaults. The user's values are read even when the machine-wide key
  /// cannot be made; that failure is reported and returned.
  ESResult LoadFromRegistry();
  /// Reads the "Game Options" key into the preferred options.
  ESResult LoadGameOptionsFromRegistry();
  /// Writes every value that is written back, then the game options. A
  /// failed write does not stop the others; the last write's result is
  /// returned. Safe to call from several threads.
  ESResult SaveToRegistry();
  ESResult SaveGameOptionsToRegistry();
  /// Keeps the options of a random-map game as the preferred options, then
  /// saves.
  ESResult StoreOptionsAndSave(const KDGameOptions& inOptions);

  /// The stored shadow quality, lowered to 1 when it is 2 or more and the
  /// rasterizer reports the screen lacks the support it needs.
  int32_t GetShadowQuality() const;
  /// Installed by the graphics code: does the screen support full shadows?
  /// Without one, every screen is taken to support them.
  using ShadowSupportTest = bool (*)(int32_t inScreenID);
  static void SetShadowSupportTest(ShadowSupportTest inTest);
  /// Whether screen inScreenID has the support full shadows need.
  static bool SupportsFullShadows(int32_t inScreenID) {
    return sShadowSupportTest == nullptr || sShadowSupportTest(inScreenID);
  }

  /// Fills the string-table defaults of gDefaultPreferenceData (player and
  /// host game names, account name, matchmaking and last-created game names).
  static void SetDefaultTexts(const UResourceFile& inStrings);
  void UpdateGraphicsDetail() { mData.UpdateGraphicsDetail(); }

  KDPreferenceData& GetData() { return mData; }
  const KDPreferenceData& GetData() const { return mData; }

 private:
  ESResult LoadMachineWideValues();

  KDPreferenceData mData;
  /// One lock around loading and saving: saves come from the UI thread and
  /// the online threads, and each save opens keys of the shared registry.
  TSCriticalSection mSaveLock;
  static ShadowSupportTest sShadowSupportTest;
};

extern KDPreferences gPreferences;

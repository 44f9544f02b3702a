// Reading and writing the stored preferences in the registry stand-in.
#include "kadrel/core/KDPreferences.h"

#include <filesystem>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/u/UEncryption.h"
#include "engine/u/URegistry.h"
#include "engine/u/UResourceFile.h"

// Loads the user's settings from registry keys into a KDPreferenceData block and writes them back,
// driven by two tables. One table row binds a stored name to a field, a storage kind and its
// correction; the load and save loops walk the same rows, so both directions agree on names and
// formats. Loading fills gaps from gDefaultPreferenceData and creates most missing values on the
// spot, so the default texts have to be set before the first load. The public load and save
// methods hold mSaveLock and call each other while holding it, so that lock must let its own
// thread enter again.
KDPreferenceData gDefaultPreferenceData;
KDPreferences gPreferences;
KDPreferences::ShadowSupportTest KDPreferences::sShadowSupportTest = nullptr;

namespace {

using Data = KDPreferenceData;

// Both machine values live under the main key of the local machine root, apart from the user's
// settings. LoadMachineWideValues only makes sure that they exist; what it reads from them is not
// kept.
constexpr const char* kkdpfMachineNumberValue = "Orvane";
constexpr const char* kkdpfMachineInstallValue = "Orvane Lathmoor Install";
constexpr const char* kkdpfProcessorSpeedValue = "~MHz";
constexpr const char* kkdpfVersionValue = "Version Number";
// Shared by the main table, which reads the value, and SaveGameOptionsToRegistry, which writes it.
// The spelling is part of the stored name: with a changed one, existing values would count as
// missing and the default of 21 would be created instead.
constexpr const char* kkdpfUnitIconBarValue = "Unit Icon Bar Seperator Index";

// Ids in the string table handed to SetDefaultTexts.
constexpr uint32_t kkdsDefaultPlayerNameString = 30491;
constexpr uint32_t kkdsLastGameCreatedString = 34506;

// How a value is stored.
enum class Kind : uint8_t {
  kText,
  kNumber,
  kPercent,       ///< a float stored as value × 100, truncated toward zero
  kFlag,          ///< true when the stored number is 1
  kFlagPositive,  ///< true for any positive stored number
  kPassword,      ///< enciphered text, kept only while "Remember Password" is set
  kInstallVolume,
  kInstallDirectory,
  kProcessorSpeed,  ///< read from the machine-wide processor key
  kGameOptions,     ///< the "Game Options" key is read at this point
};

// Rules of one value beyond its kind.
enum Rule : uint8_t {
  // The rules are bits. kOnlyWhenPresent is 2 | 1 = 3 and so contains kNotWrittenBack: a save can
  // test bit 1 alone to skip both, while a test for kOnlyWhenPresent must compare the whole mask.
  kWrittenBack = 0,
  kNotWrittenBack = 1,  ///< read (and created when missing) but never saved
  kOnlyWhenPresent = 2 | kNotWrittenBack,  ///< neither created nor saved
  kAtLeastOne = 4,      ///< saved as at least 1
};

// One row of the main table. The kind decides which pointer to member is followed, and the others
// stay null, so a row whose kind and pointer disagree would dereference a null member pointer. The
// builder functions below set the two together.
struct Entry {
  const char* mName;
  Kind mKind;
  uint8_t mRules = kWrittenBack;
  // Followed for kText, kPassword and both install kinds.
  UWideString Data::*mText = nullptr;
  int32_t Data::*mNumber = nullptr;
  float Data::*mFloat = nullptr;
  uint8_t Data::*mFlag = nullptr;
  // Not applied to defaults, and the corrected number reaches the registry only with the next
  // save.
  int32_t (*mCorrect)(int32_t) = nullptr;  ///< applied to a number read
  // Runs after the field is set, whether from a stored value or from the default, so derived
  // fields follow in both cases.
  void (*mAfterRead)(Data&) = nullptr;
};

Entry Text(const char* inName, UWideString Data::*inField, uint8_t inRules = kWrittenBack) {
  Entry theEntry{inName, Kind::kText, inRules};
  theEntry.mText = inField;
  return theEntry;
}
Entry Number(const char* inName, int32_t Data::*inField, uint8_t inRules = kWrittenBack,
             int32_t (*inCorrect)(int32_t) = nullptr, void (*inAfterRead)(Data&) = nullptr) {
  Entry theEntry{inName, Kind::kNumber, inRules};
  theEntry.mNumber = inField;
  theEntry.mCorrect = inCorrect;
  theEntry.mAfterRead = inAfterRead;
  return theEntry;
}
Entry Percent(const char* inName, float Data::*inField, uint8_t inRules = kWrittenBack) {
  Entry theEntry{inName, Kind::kPercent, inRules};
  theEntry.mFloat = inField;
  return theEntry;
}
Entry Flag(const char* inName, uint8_t Data::*inField, uint8_t inRules = kWrittenBack) {
  Entry theEntry{inName, Kind::kFlag, inRules};
  theEntry.mFlag = inField;
  return theEntry;
}
// Differs from Flag only in reading: a stored 2 is on here but off for Flag. Both are saved as 0
// or 1.
Entry FlagPositive(const char* inName, uint8_t Data::*inField) {
  Entry theEntry{inName, Kind::kFlagPositive, kWrittenBack};
  theEntry.mFlag = inField;
  return theEntry;
}
// Builds rows for the kinds that need their own handling. The "Game Options" row passes no field
// at all, since it only marks a place in the reading order.
Entry Special(const char* inName, Kind inKind, uint8_t inRules,
              UWideString Data::*inText = nullptr, int32_t Data::*inNumber = nullptr) {
  Entry theEntry{inName, inKind, inRules};
  theEntry.mText = inText;
  theEntry.mNumber = inNumber;
  return theEntry;
}

// Correction rules of numbers read.
int32_t ClampBrightness(int32_t inValue) { return inValue < 0 ? 0 : inValue > 100 ? 100 : inValue; }
// A number over 4 falls back to 0 and not to the nearest limit: 4 stays 4, 5 becomes 0.
int32_t CorrectClockDisplay(int32_t inValue) { return inValue > 4 ? 0 : inValue; }
// Accepts 0, 1, 2 and 5. Anything else, such as 3 or -1, becomes 5, which is also the default of
// mUnitDefaultBehavior.
int32_t CorrectUnitBehavior(int32_t inValue) {
  return inValue == 0 || inValue == 1 || inValue == 2 || inValue == 5 ? inValue : 5;
}
int32_t CorrectModelDetail(int32_t inValue) { return inValue >= 1 ? 1 : 0; }
// Limits the number to 0..4: -1 gives 0, 3 stays 3, and 9 gives 4.
int32_t CorrectShadowQuality(int32_t inValue) {
  return inValue < 0 ? 0 : inValue > 3 ? 4 : inValue;
}
int32_t CorrectGraphicsQuality(int32_t inValue) { return inValue > 99 ? 100 : inValue; }
// Passes the field through its own setter, because the setter is what computes the two brightness
// factors.
void DeriveBrightness(Data& ioData) { ioData.SetBrightness(ioData.mBrightness); }
void DeriveGraphicsDetail(Data& ioData) { ioData.UpdateGraphicsDetail(); }

// The values of the main key, in the order they are read.
const std::vector<Entry>& GetMainEntries() {
  // Built at the first call and shared by later loads and saves. The order matters in places:
  // "Online Password" is read before "Online Remember Password", so the reader cannot yet know
  // whether to keep the password, and LoadFromRegistry decides that after the loop.
  static const std::vector<Entry> kEntries = {
      Text("Rasterizer Name", &Data::mRasterizerName),
      Percent("Side Scroll Speed", &Data::mSideScrollSpeed, kAtLeastOne),
      Number("Brightness", &Data::mBrightness, kWrittenBack, ClampBrightness, DeriveBrightness),
      Number("ClockDisplay", &Data::mClockDisplay, kWrittenBack, CorrectClockDisplay),
      Percent("Grab Scroll Speed", &Data::mGrabScrollSpeed, kAtLeastOne),
      Number("Game Bit Depth", &Data::mGameBitDepth),
      Number("Network Adapter", &Data::mNetworkAdapter),
      Number("Game Window Height", &Data::mGameWindowHeight),
      Number("Game Window Width", &Data::mGameWindowWidth),
      Number("Custom Refresh Rate", &Data::mCustomRefreshRate),
      Number("Screen ID", &Data::mScreenID, kOnlyWhenPresent),
      Number("Texture Bit Depth", &Data::mTextureBitDepth),
      FlagPositive("Use Advanced Help", &Data::mUseAdvancedHelp),
      FlagPositive("High Resolution Animations", &Data::mHighResolutionAnimations),
      FlagPositive("Use Direct Input To Update Mouse", &Data::mUseDirectInputMouse),
      Flag("Full Screen Mode", &Data::mFullScreenMode, kNotWrittenBack),
      Special("Installed From Volume", Kind::kInstallVolume, kNotWrittenBack,
              &Data::mInstalledFromVolume),
      Special("Install Directory", Kind::kInstallDirectory, kWrittenBack, &Data::mInstallDirectory),
      Text("Player Name", &Data::mPlayerName),
      Text("Host Game Name", &Data::mHostGameName),
      Text("Online Account Name", &Data::mAccountName),
      Number("Online Automatch Middle Age Civ", &Data::mAutomatchMiddleAgeCiv),
      Number("Online Automatch Number Of Players", &Data::mAutomatchNumberOfPlayers,
             kNotWrittenBack),
      Number("Online Automatch World War Civ", &Data::mAutomatchWorldWarCiv),
      Number("Online Automatch Game Variant", &Data::mAutomatchGameVariant),
      Number("Online Automatch Map Pref", &Data::mAutomatchMapPref),
      Number("Online Automatch Epoch Pref", &Data::mAutomatchEpochPref),
      Text("Online Last Game Created", &Data::mLastGameCreated),
      Number("Online Last Max Players", &Data::mLastMaxPlayers),
      Special("Online Password", Kind::kPassword, kWrittenBack, &Data::mOnlinePassword),
      Flag("Online Remember Password", &Data::mRememberPassword),
      Flag("Online Allow Buddy Chat", &Data::mAllowBuddyChat),
      Text("Matchmaking Game Name", &Data::mMatchmakingGameName),
      Text("Last Quick Save", &Data::mLastQuickSave),
      Text("Last Auto Save", &Data::mLastAutoSave),
      Text("Load Game Name", &Data::mLoadGameName, kOnlyWhenPresent),
      Percent("Music Volume", &Data::mMusicVolume),
      Percent("Sound Volume", &Data::mSoundVolume),
      Flag("Reverb Enabled", &Data::mReverbEnabled),
      Number("AutoSave In Milliseconds", &Data::mAutoSaveInterval),
      Flag("Ambient Sounds", &Data::mAmbientSounds),
      Number("Number Of AutoSaves", &Data::mNumberOfAutoSaves),
      Flag("UseAreaEffectOverlays", &Data::mUseAreaEffectOverlays),
      Flag("UseCandidateWindow", &Data::mUseCandidateWindow, kNotWrittenBack),
      Text("Last Game File", &Data::mLastGameFile),
      Text("Last Scenario File", &Data::mLastScenarioFile),
      Flag("Show Blood", &Data::mShowBlood),
      Flag("Need To Auto-Detect Settings", &Data::mNeedToAutoDetectSettings),
      Number("Graphics Device ID", &Data::mGraphicsDeviceID),
      Number("System RAM Size", &Data::mSystemRAMSize),
      Special(kkdpfProcessorSpeedValue, Kind::kProcessorSpeed, kOnlyWhenPresent, nullptr,
              &Data::mProcessorSpeed),
      Flag("Allow Screenshots", &Data::mAllowScreenshots),
      Flag("Right Hand Mouse Orientation", &Data::mRightHandMouse),
      Flag("Music Enabled", &Data::mMusicEnabled),
      Percent("Max Number Of Sounds (percent)", &Data::mMaxNumberOfSounds),
      Number("ZoomStyle", &Data::mZoomStyle),
      Number("Camera View", &Data::mCameraView),
      Number("Unit Default Behavior", &Data::mUnitDefaultBehavior, kWrittenBack,
             CorrectUnitBehavior),
      Number("Starting Keyboard Layout", &Data::mKeyboardLayout, kOnlyWhenPresent),
      Number("Model Detail", &Data::mModelDetail, kWrittenBack, CorrectModelDetail),
      Percent("Zoom Lock", &Data::mZoomLock),
      Number("Shadow Quality", &Data::mShadowQuality, kWrittenBack, CorrectShadowQuality),
      Flag("Render Reflections", &Data::mRenderReflections),
      Flag("Profile Scenarios", &Data::mProfileScenarios, kOnlyWhenPresent),
      Flag("Take JPG Screenshots", &Data::mTakeJPGScreenshots),
      Flag("Play Unit Command Sounds", &Data::mPlayUnitCommandSounds),
      Flag("Play Unit Selection Sounds", &Data::mPlayUnitSelectionSounds),
      Number("Last Open Post Game Stats Page", &Data::mLastPostGamePage),
      Special("Game Options", Kind::kGameOptions, kOnlyWhenPresent),
      Number("Graphics Quality", &Data::mGraphicsQuality, kWrittenBack, CorrectGraphicsQuality,
             DeriveGraphicsDetail),
      // Written with the game options, not with the other values.
      Number(kkdpfUnitIconBarValue, &Data::mUnitIconBarSeparatorIndex, kNotWrittenBack),
      Flag("Use High Quality Sounds", &Data::mUseHighQualitySounds),
      Flag("Movie Mode", &Data::mMovieMode, kNotWrittenBack),
      Percent("Movie Mode Clip Plane Modifier", &Data::mMovieModeClipPlaneModifier),
      Flag("Is Blood Allowed", &Data::mIsBloodAllowed, kNotWrittenBack),
      Flag("Wait for VSync", &Data::mWaitForVSync, kNotWrittenBack),
  };
  return kEntries;
}

// Stored numbers are registry double words; the game keeps them signed.
int32_t ToSigned(uint32_t inValue) { return static_cast<int32_t>(inValue); }
// The inverse of ToSigned: -1 is stored as 0xFFFFFFFF and comes back as -1.
uint32_t ToStored(int32_t inValue) { return static_cast<uint32_t>(inValue); }
// 0.75 is stored as 75 and 0.756 also as 75, so digits past the second decimal are lost in a save
// and load. With inAtLeastOne, 0.004 gives 0 and is raised to 1, which reads back as 0.01; a
// scroll speed therefore cannot be saved as zero.
uint32_t PercentToStored(float inValue, bool inAtLeastOne) {
  int32_t theStored = static_cast<int32_t>(inValue * 100.0f);  // truncates toward zero
  if (inAtLeastOne && theStored < 1) theStored = 1;
  return ToStored(theStored);
}

// The current directory split as a Windows-style volume and directory:
// "C:\Games\Orvane" gives "C:" and "\Games\Orvane\"; host paths with forward
// slashes are turned to backslashes first.
void SplitCurrentDirectory(UWideString& outVolume, UWideString& outDirectory) {
  std::error_code theError;
  // With an error code passed, a failure does not throw but yields an empty path. The steps below
  // then give an empty volume and the directory "\".
  std::string thePath = std::filesystem::current_path(theError).string();
  for (char& theCharacter : thePath) {
    if (theCharacter == '/') theCharacter = '\\';
  }
  size_t theStart = 0;
  // Skips the two leading separators, so that the search finds the one after the server name:
  // "\\server\share\dir" gives "\\server" and "\share\dir\". Without the skip the volume would be
  // empty.
  if (thePath.rfind("\\\\", 0) == 0) theStart = 2;  // a network path
  size_t theSeparator = thePath.find('\\', theStart);
  // A path with no further separator, such as "C:", is all volume; the directory part is then
  // empty and becomes "\" below.
  if (theSeparator == std::string::npos) theSeparator = thePath.size();
  outVolume = UWideString(thePath.substr(0, theSeparator));
  std::string theDirectory = thePath.substr(theSeparator);
  // The directory ends in exactly one added separator when it had none. A host path "/home/play"
  // gives an empty volume and "\home\play\", and a bare root stays "\".
  if (theDirectory.empty() || theDirectory.back() != '\\') theDirectory += '\\';
  outDirectory = UWideString(theDirectory);
}

// Reads one value of the open key into ioData; missing values take the
// default and are created with it unless the entry says otherwise.
class ValueReader {
 public:
  // Keeps references only, so the registry object and the settings must outlive the reader. The
  // key to read from has to be open in inRegistry before Read is called.
  ValueReader(URegistry& inRegistry, Data& ioData) : mRegistry(inRegistry), mData(ioData) {}

  void Read(const Entry& inEntry) {
    // Compares both bits. A kNotWrittenBack row gives 1 & 3 = 1, which is not 3, so its missing
    // value is still created; a kOnlyWhenPresent row gives 3 and is left missing.
    const bool theCreate = (inEntry.mRules & kOnlyWhenPresent) != kOnlyWhenPresent;
    switch (inEntry.mKind) {
      case Kind::kText: {
        UWideString theValue;
        if (mRegistry.ReadString(inEntry.mName, theValue) == keseOK) {
          mData.*inEntry.mText = theValue;
        } else {
          // The field is overwritten with the default, so a repeated load does not keep an earlier
          // value for a text that has since gone from the registry.
          mData.*inEntry.mText = gDefaultPreferenceData.*inEntry.mText;
          if (theCreate) mRegistry.WriteString(inEntry.mName, mData.*inEntry.mText);
        }
        break;
      }
      case Kind::kPassword: {
        UWideString theValue;
        if (mRegistry.ReadString(inEntry.mName, theValue) == keseOK) {
          // A value that does not decipher gives no password.
          UWideString thePassword;
          // An empty text is the normal stored form of "no password" and is not passed to the
          // decipher call. After a failure the output is cleared, so nothing that the call may
          // have left in it is used.
          if (!theValue.IsEmpty() && UEDecryptUWideString(theValue, thePassword) != keseOK) {
            thePassword.Clear();
          }
          mData.*inEntry.mText = thePassword;
        } else {
          // A missing password takes an empty text instead of the one in gDefaultPreferenceData,
          // and the value is created empty.
          mData.*inEntry.mText = UWideString();
          mRegistry.WriteString(inEntry.mName, UWideString());
        }
        break;
      }
      case Kind::kNumber:
      case Kind::kPercent:
      case Kind::kFlag:
      case Kind::kFlagPositive:
        ReadNumber(inEntry, theCreate);
        break;
      case Kind::kInstallVolume:
      case Kind::kInstallDirectory:
        ReadInstallText(inEntry);
        break;
      // LoadFromRegistry handles these two kinds itself and does not pass them to Read, as they
      // come from other keys than the one open here.
      case Kind::kProcessorSpeed:
      case Kind::kGameOptions:
        break;  // read by the caller
    }
    // Reached after every kind above, including a number that was missing. A missing "Brightness"
    // takes 75 and still has its factors computed.
    if (inEntry.mAfterRead != nullptr) inEntry.mAfterRead(mData);
  }

 private:
  // Reads the four number-based kinds. A stored value is converted by its kind and the method
  // returns early; otherwise the default goes into the field and, with inCreate, into the registry
  // in its stored form.
  void ReadNumber(const Entry& inEntry, bool inCreate) {
    uint32_t theStored = 0;
    if (mRegistry.ReadDWord(inEntry.mName, theStored) == keseOK) {
      const int32_t theValue = ToSigned(theStored);
      switch (inEntry.mKind) {
        case Kind::kNumber:
          mData.*inEntry.mNumber =
              inEntry.mCorrect != nullptr ? inEntry.mCorrect(theValue) : theValue;
          break;
        case Kind::kPercent:
          // Divides as a float, so a stored 75 gives 0.75; an integer division would give 0.
          mData.*inEntry.mFloat = static_cast<float>(theValue) / 100.0f;
          break;
        case Kind::kFlag:
          mData.*inEntry.mFlag = theValue == 1 ? 1 : 0;
          break;
        // Only kFlagPositive arrives here, since Read sends just four kinds and three have their
        // own case. A negative stored number counts as off.
        default:
          mData.*inEntry.mFlag = theValue > 0 ? 1 : 0;
          break;
      }
      return;
    }
    uint32_t theDefault = 0;
    switch (inEntry.mKind) {
      case Kind::kNumber:
        mData.*inEntry.mNumber = gDefaultPreferenceData.*inEntry.mNumber;
        theDefault = ToStored(mData.*inEntry.mNumber);
        break;
      case Kind::kPercent:
        mData.*inEntry.mFloat = gDefaultPreferenceData.*inEntry.mFloat;
        // The lower limit of 1 belongs to saving and is not applied to a created default. The
        // scroll speed defaults lie well above it: 20.0 is stored as 2000 and 0.2 as 20.
        theDefault = PercentToStored(mData.*inEntry.mFloat, false);
        break;
      default:
        mData.*inEntry.mFlag = gDefaultPreferenceData.*inEntry.mFlag != 0 ? 1 : 0;
        theDefault = mData.*inEntry.mFlag;
        break;
    }
    if (inCreate) mRegistry.WriteDWord(inEntry.mName, theDefault);
  }

  // Takes the stored text or, when it is missing, the matching half of the current directory, and
  // turns it to upper case. The directory is written at each load, even when it was found, so the
  // stored text takes the upper-case form; the volume stays in memory only.
  void ReadInstallText(const Entry& inEntry) {
    UWideString theValue;
    if (mRegistry.ReadString(inEntry.mName, theValue) != keseOK) {
      UWideString theVolume;
      UWideString theDirectory;
      SplitCurrentDirectory(theVolume, theDirectory);
      theValue = inEntry.mKind == Kind::kInstallVolume ? theVolume : theDirectory;
    }
    mData.*inEntry.mText = theValue.ToUpper();
    if (inEntry.mKind == Kind::kInstallDirectory) {
      mRegistry.WriteString(inEntry.mName, mData.*inEntry.mText);
    }
  }

  URegistry& mRegistry;
  Data& mData;
};

// Keeps the first failure of a series of writes.
void Note(ESResult& ioResult, ESResult inResult) {
  if (ioResult == keseOK) ioResult = inResult;
}

}  // namespace

// ---------------------------------------------------------------------------
// KDPreferenceData

KDPreferenceData::KDPreferenceData() { SetBrightness(mBrightness); }


void KDPreferenceData::SetBrightness(int32_t inPercent) {
  mBrightness = inPercent > 100 ? 100 : inPercent;
  if (mBrightness > 50) {
    const float theBlend = static_cast<float>(mBrightness - 50) * 0.02f;
    mBrightnessFactor1 = (1.0f - theBlend) * 1.1f + theBlend * 1.2f;
    mBrightnessFactor2 = 1.0f;
  } else {
    const float theBlend = static_cast<float>(50 - mBrightness) * 0.02f;
    mBrightnessFactor1 = (1.0f - theBlend) * 1.1f + theBlend * 1.0f;
    mBrightnessFactor2 = (1.0f - theBlend) * 1.0f + theBlend * 0.654321f;
  }
}

// Quality 0 to 4 gives level 0, 5 to 74 gives 1, and 75 upward gives 2. A direct change of
// mGraphicsQuality needs this call afterwards, or the level keeps its old value.
void KDPreferenceData::UpdateGraphicsDetail() {
  mGraphicsDetail = mGraphicsQuality < 5 ? 0 : mGraphicsQuality < 75 ? 1 : 2;
}

// ---------------------------------------------------------------------------
// KDPreferences

namespace {

// The preferred game options' values, with the defaults used and written
// when a value is missing.
struct OptionEntry {
  const char* mName;
  Kind mKind;  ///< kNumber, kFlag or kText
  int32_t mDefault;
  // Both accessors are null in the "Map Type" row, so each loop has to branch on kText before
  // calling them. A flag's number is already 0 or 1 when it arrives, so narrowing it to uint8_t
  // loses nothing.
  void (*mSet)(Data&, int32_t);
  int32_t (*mGet)(const Data&);
  int32_t (*mCorrect)(int32_t) = nullptr;  ///< applied to a stored value only
};

// Rows are applied from top to bottom, the starting epoch before the ending one, and both go
// through setters of KDGameOptions. The two difficulty rows also copy their number into the "last
// chosen" fields, so those follow the registry at each load.
const std::vector<OptionEntry>& GetOptionEntries() {
  static const std::vector<OptionEntry> kEntries = {
      {"Map Size", Kind::kNumber, 1, [](Data& d, int32_t v) { d.mGameOptions.mMapSize = v; },
       [](const Data& d) { return d.mGameOptions.mMapSize; }},
      {"Map Type", Kind::kText, 0, nullptr, nullptr},
      {"Starting Resources", Kind::kNumber, 5,
       [](Data& d, int32_t v) { d.mGameOptions.mStartingResources = v; },
       [](const Data& d) { return d.mGameOptions.mStartingResources; }},
      {"Starting Epoch", Kind::kNumber, 5,
       [](Data& d, int32_t v) { d.mGameOptions.SetStartingEpoch(v, false); },
       [](const Data& d) { return d.mGameOptions.mStartingEpoch; }},
      {"Ending Epoch", Kind::kNumber, 9,
       [](Data& d, int32_t v) { d.mGameOptions.SetEndingEpoch(v); },
       [](const Data& d) { return d.mGameOptions.mEndingEpoch; }},
      {"Game Unit Limit", Kind::kNumber, 500,
       [](Data& d, int32_t v) { d.mGameOptions.mGameUnitLimit = v; },
       [](const Data& d) { return d.mGameOptions.mGameUnitLimit; }},
      {"Wonders For Victory", Kind::kNumber, 3,
       [](Data& d, int32_t v) { d.mGameOptions.mWondersForVictory = v; },
       [](const Data& d) { return d.mGameOptions.mWondersForVictory; }},
      {"Game Variant", Kind::kNumber, 2,
       [](Data& d, int32_t v) { d.mGameOptions.mGameVariant = v; },
       [](const Data& d) { return d.mGameOptions.mGameVariant; }},
      {"Difficulty Level", Kind::kNumber, 1,
       [](Data& d, int32_t v) { d.mGameOptions.mDifficultyLevel = d.mLastDifficultyLevel = v; },
       [](const Data& d) { return d.mGameOptions.mDifficultyLevel; }},
      // A stored slider is clamped to 0..10; the default is taken as it is.
      {"Difficulty Slider", Kind::kNumber, 3,
       [](Data& d, int32_t v) { d.mGameOptions.mDifficultySlider = d.mLastDifficultySlider = v; },
       [](const Data& d) { return d.mGameOptions.mDifficultySlider; },
       [](int32_t v) { return v < 0 ? 0 : v > 10 ? 10 : v; }},
      {"Game Speed", Kind::kNumber, 1, [](Data& d, int32_t v) { d.mGameOptions.mGameSpeed = v; },
       [](const Data& d) { return d.mGameOptions.mGameSpeed; }},
      {"Record Game", Kind::kFlag, 0,
       [](Data& d, int32_t v) { d.mGameOptions.mRecordGame = static_cast<uint8_t>(v); },
       [](const Data& d) { return int32_t{d.mGameOptions.mRecordGame}; }},
      {"Reveal Map", Kind::kFlag, 0,
       [](Data& d, int32_t v) { d.mGameOptions.mRevealMap = static_cast<uint8_t>(v); },
       [](const Data& d) { return int32_t{d.mGameOptions.mRevealMap}; }},
      {"Formation Movement", Kind::kFlag, 0,
       [](Data& d, int32_t v) { d.mFormationMovement = static_cast<uint8_t>(v); },
       [](const Data& d) { return int32_t{d.mFormationMovement}; }},
      {"Allow Custom Civs", Kind::kFlag, 1,
       [](Data& d, int32_t v) { d.mGameOptions.mAllowCustomCivs = static_cast<uint8_t>(v); },
       [](const Data& d) { return int32_t{d.mGameOptions.mAllowCustomCivs}; }},
      {"Lock Teams", Kind::kFlag, 0,
       [](Data& d, int32_t v) { d.mGameOptions.mLockTeams = static_cast<uint8_t>(v); },
       [](const Data& d) { return int32_t{d.mGameOptions.mLockTeams}; }},
      {"Lock Speed", Kind::kFlag, 0,
       [](Data& d, int32_t v) { d.mGameOptions.mLockSpeed = static_cast<uint8_t>(v); },
       [](const Data& d) { return int32_t{d.mGameOptions.mLockSpeed}; }},
      {"Cheat Codes", Kind::kFlag, 1,
       [](Data& d, int32_t v) { d.mGameOptions.mCheatCodes = static_cast<uint8_t>(v); },
       [](const Data& d) { return int32_t{d.mGameOptions.mCheatCodes}; }},
  };
  return kEntries;
}

// Stands in for mDefault in the text row, whose numeric default is unused.
constexpr const char* kkdpfDefaultMapType = "Random";

}  // namespace

// The test is static and thus shared by every KDPreferences object. Passing null removes it, after
// which GetShadowQuality returns the stored value as it is.
void KDPreferences::SetShadowSupportTest(ShadowSupportTest inTest) { sShadowSupportTest = inTest; }

// Lowers the result only and leaves the stored choice alone, so a save keeps what the user picked.
// With a stored 4 and a failing test this returns 1; a stored 0 or 1 is returned without running
// the test.
int32_t KDPreferences::GetShadowQuality() const {
  if (mData.mShadowQuality >= 2 && sShadowSupportTest != nullptr &&
      !sShadowSupportTest(mData.mScreenID)) {
    return 1;
  }
  return mData.mShadowQuality;
}

// Has to run before LoadFromRegistry. A load writes defaults into the registry for missing names,
// so texts set later would no longer be used: the values created earlier would be found instead.
void KDPreferences::SetDefaultTexts(const UResourceFile& inStrings) {
  UWideString thePlayerName;
  inStrings.GetString(kkdsDefaultPlayerNameString, thePlayerName);
  UWideString theLastGameCreated;
  inStrings.GetString(kkdsLastGameCreatedString, theLastGameCreated);
  gDefaultPreferenceData.mHostGameName = thePlayerName;
  gDefaultPreferenceData.mAccountName = thePlayerName;
  gDefaultPreferenceData.mPlayerName = thePlayerName;
  gDefaultPreferenceData.mMatchmakingGameName = thePlayerName;
  gDefaultPreferenceData.mLastGameCreated = theLastGameCreated;
  gDefaultPreferenceData.mOnlinePassword.Clear();
}

// Creates the two machine values when they are missing, as 1 and an empty text, and leaves
// existing ones untouched. A failure is logged and returned, and the caller goes on to the user's
// values.
ESResult KDPreferences::LoadMachineWideValues() {
  URegistry theRegistry;
  ESResult theResult = theRegistry.CreateKey(kuRegistryLocalMachine, kkdpfMainKey);
  if (theResult == keseOK) {
    uint32_t theNumber = 0;
    if (theRegistry.ReadDWord(kkdpfMachineNumberValue, theNumber) != keseOK) {
      Note(theResult, theRegistry.WriteDWord(kkdpfMachineNumberValue, 1));
    }
    UWideString theText;
    if (theRegistry.ReadString(kkdpfMachineInstallValue, theText) != keseOK) {
      Note(theResult, theRegistry.WriteString(kkdpfMachineInstallValue, UWideString()));
    }
    Note(theResult, theRegistry.CloseKey());
  }
  if (theResult != keseOK) {
    ESDebugOut("KDPreferences: the machine-wide key \"%s\" could not be made (%s)\n", kkdpfMainKey,
               ESResultName(theResult));
  }
  return theResult;
}

// Reads the main key row by row, with the processor speed and the game options fetched from their
// own keys when their rows come up. Failed reads of single values do not affect the result,
// because a missing value is normal; creating the main key, the game options, the version text and
// closing the key do count.
ESResult KDPreferences::LoadFromRegistry() {
  TSCriticalSectionGuard theGuard(mSaveLock);
  const ESResult theMachineResult = LoadMachineWideValues();

  URegistry theRegistry;
  // Creates the game options key and then moves on to the main key, which is the one theReader
  // works on. The result of this first call is dropped, since LoadGameOptionsFromRegistry creates
  // the same key again and reports its own result.
  theRegistry.CreateKey(kuRegistryCurrentUser, kkdpfGameOptionsKey);
  ESResult theResult = theRegistry.CreateKey(kuRegistryCurrentUser, kkdpfMainKey);
  ValueReader theReader(theRegistry, mData);
  for (const Entry& theEntry : GetMainEntries()) {
    if (theEntry.mKind == Kind::kProcessorSpeed) {
      URegistry theProcessor;
      uint32_t theSpeed = 0;
      // Opens the key without creating it. If the key or the value is missing, mProcessorSpeed
      // keeps what it held before.
      if (theProcessor.OpenKey(kuRegistryLocalMachine, kkdpfProcessorKey) == keseOK &&
          theProcessor.ReadDWord(kkdpfProcessorSpeedValue, theSpeed) == keseOK) {
        mData.mProcessorSpeed = ToSigned(theSpeed);
      }
    } else if (theEntry.mKind == Kind::kGameOptions) {
      Note(theResult, LoadGameOptionsFromRegistry());
    } else {
      theReader.Read(theEntry);
    }
  }
  // A password stored without "Remember Password" is not taken.
  if (mData.mRememberPassword == 0) mData.mOnlinePassword.Clear();

  // The result is ignored because there is nothing to delete at a first load; only the write that
  // follows counts.
  theRegistry.DeleteValue(kkdpfVersionValue);
  Note(theResult, theRegistry.WriteString(kkdpfVersionValue, kkdpfVersionText));
  Note(theResult, theRegistry.CloseKey());
  // A machine-wide failure takes precedence over one in the user's keys, though both parts have
  // run by then.
  return theMachineResult != keseOK ? theMachineResult : theResult;
}

// Can be called alone or from within LoadFromRegistry, which already holds the lock. It replaces
// each listed option in mData with the stored value or the row's own default, not with a value
// from gDefaultPreferenceData.
ESResult KDPreferences::LoadGameOptionsFromRegistry() {
  TSCriticalSectionGuard theGuard(mSaveLock);
  URegistry theRegistry;
  ESResult theResult = theRegistry.CreateKey(kuRegistryCurrentUser, kkdpfGameOptionsKey);
  for (const OptionEntry& theEntry : GetOptionEntries()) {
    if (theEntry.mKind == Kind::kText) {
      UWideString theMapType;
      if (theRegistry.ReadString(theEntry.mName, theMapType) != keseOK) {
        theMapType = kkdpfDefaultMapType;
        theRegistry.WriteString(theEntry.mName, theMapType);
      }
      mData.mGameOptions.mMapType = theMapType;
      continue;
    }
    uint32_t theStored = 0;
    if (theRegistry.ReadDWord(theEntry.mName, theStored) == keseOK) {
      int32_t theValue = ToSigned(theStored);
      // Reduces the number to 0 or 1 before any correction, so a stored 2 is off, as with Flag in
      // the main table.
      if (theEntry.mKind == Kind::kFlag) theValue = theValue == 1 ? 1 : 0;
      if (theEntry.mCorrect != nullptr) theValue = theEntry.mCorrect(theValue);
      theEntry.mSet(mData, theValue);
    } else {
      theEntry.mSet(mData, theEntry.mDefault);
      theRegistry.WriteDWord(theEntry.mName, ToStored(theEntry.mDefault));
    }
  }
  // Has no row in the table, so it is neither read nor saved and is set again at each load.
  mData.mGameOptions.mVictoryChangeAllowed = 1;
  Note(theResult, theRegistry.CloseKey());
  return theResult;
}

// Writes the rows that allow it, then the game options, even when the main key could not be
// opened. All writes are attempted and the first failure is returned.
ESResult KDPreferences::SaveToRegistry() {
  TSCriticalSectionGuard theGuard(mSaveLock);
  URegistry theRegistry;
  ESResult theResult = theRegistry.CreateKey(kuRegistryCurrentUser, kkdpfMainKey);
  if (theResult == keseOK) {
    for (const Entry& theEntry : GetMainEntries()) {
      // Bit 1 is set in kNotWrittenBack and in kOnlyWhenPresent alike, so this one test skips both
      // groups.
      if ((theEntry.mRules & kNotWrittenBack) != 0) continue;
      const bool theAtLeastOne = (theEntry.mRules & kAtLeastOne) != 0;
      switch (theEntry.mKind) {
        case Kind::kText:
        case Kind::kInstallDirectory:
          Note(theResult, theRegistry.WriteString(theEntry.mName, mData.*theEntry.mText));
          break;
        case Kind::kPassword: {
          // Kept only when the user asked for it; otherwise the stored one is
          // cleared.
          const UWideString& thePassword = mData.*theEntry.mText;
          const bool theKeep = mData.mRememberPassword != 0 && !thePassword.IsEmpty();
          Note(theResult,
               theRegistry.WriteString(
                   theEntry.mName, theKeep ? UEEncryptUWideString(thePassword) : UWideString()));
          break;
        }
        case Kind::kNumber:
          Note(theResult,
               theRegistry.WriteDWord(theEntry.mName, ToStored(mData.*theEntry.mNumber)));
          break;
        case Kind::kPercent:
          Note(theResult,
               theRegistry.WriteDWord(theEntry.mName,
                                      PercentToStored(mData.*theEntry.mFloat, theAtLeastOne)));
          break;
        case Kind::kFlag:
        case Kind::kFlagPositive:
          Note(theResult,
               theRegistry.WriteDWord(theEntry.mName, mData.*theEntry.mFlag != 0 ? 1u : 0u));
          break;
        // The remaining kinds, install volume, processor speed and game options, all have rows
        // with the kNotWrittenBack bit and were skipped above.
        default:
          break;
      }
    }
    Note(theResult, theRegistry.CloseKey());
  }
  Note(theResult, SaveGameOptionsToRegistry());
  return theResult;
}

// Writes the option rows under their own key and then the icon bar index under the main key. The
// two parts are independent: if the first key fails, the second is still tried, and the first
// failure is what is returned.
ESResult KDPreferences::SaveGameOptionsToRegistry() {
  TSCriticalSectionGuard theGuard(mSaveLock);
  URegistry theRegistry;
  ESResult theResult = theRegistry.CreateKey(kuRegistryCurrentUser, kkdpfGameOptionsKey);
  if (theResult == keseOK) {
    for (const OptionEntry& theEntry : GetOptionEntries()) {
      if (theEntry.mKind == Kind::kText) {
        Note(theResult, theRegistry.WriteString(theEntry.mName, mData.mGameOptions.mMapType));
      } else {
        // Reads through mGet, so the number saved is the one now held in the options, without the
        // correction that applies to stored values on loading.
        const int32_t theValue = theEntry.mGet(mData);
        Note(theResult,
             theRegistry.WriteDWord(theEntry.mName, theEntry.mKind == Kind::kFlag
                                                        ? (theValue != 0 ? 1u : 0u)
                                                        : ToStored(theValue)));
      }
    }
    Note(theResult, theRegistry.CloseKey());
  }
  // The icon bar index is read with the main table but saved here, so saving the game options
  // alone also keeps it. Its row is marked kNotWrittenBack, which stops SaveToRegistry from
  // writing it twice.
  URegistry theMain;
  ESResult theMainResult = theMain.CreateKey(kuRegistryCurrentUser, kkdpfMainKey);
  if (theMainResult == keseOK) {
    theMainResult = theMain.WriteDWord(kkdpfUnitIconBarValue,
                                       ToStored(mData.mUnitIconBarSeparatorIndex));
    Note(theMainResult, theMain.CloseKey());
  }
  Note(theResult, theMainResult);
  return theResult;
}

ESResult KDPreferences::StoreOptionsAndSave(const KDGameOptions& inOptions) {
  // Held over both the copy and the save, so that another thread's save cannot write options that
  // are only half copied.
  TSCriticalSectionGuard theGuard(mSaveLock);
  // Options of another game kind leave the preferred ones as they are, but the save below still
  // runs and writes all current settings.
  if (inOptions.mGameKind == 0) mData.mGameOptions.Copy(inOptions);
  return SaveToRegistry();
}

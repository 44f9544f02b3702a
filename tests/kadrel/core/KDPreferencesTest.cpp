// Stored preferences in the registry stand-in: first run, reading rules,
// writing rules, the remembered password and saves from several threads.
#include "kadrel/core/KDPreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/u/UEncryption.h"
#include "engine/u/URegistry.h"
#include "engine/u/UResourceFile.h"
#include "tests/kadrel/core/KDGameOptionsFixtures.h"

namespace {

// Runs KDPreferences against registry folders on disk and checks what loading, correcting and
// saving do to the stored values and to the data in memory. The fixture points URegistry at two
// empty folders, one for the user's root and one for the machine's, and its helpers use URegistry
// objects of their own, so stored values are checked independently of KDPreferences. A typical
// test stores raw values, loads, changes GetData(), saves, and then inspects the keys or loads a
// second KDPreferences. The last three tests leave the registry aside and cover brightness
// factors, shadow support and default texts.
constexpr const char* kMain = KDPreferences::kkdpfMainKey;
constexpr const char* kOptions = KDPreferences::kkdpfGameOptionsKey;

// Each test gets empty registry folders of its own.
class KDPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and the process id together keep parallel runs apart. A parameterised test's
    // name contains a slash, as in IsKeptOnlyWhenRemembered/0, which gives a nested folder;
    // create_directories makes the missing parents.
    const std::string theName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mFolder = std::filesystem::temp_directory_path() /
              ("kdpreferences-" + std::to_string(::getpid()) + "-" + theName);
    // Process ids are reused, so an earlier run that was cut short may have left values here, and
    // those would spoil the first-run checks.
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder / "user");
    std::filesystem::create_directories(mFolder / "machine");
    ASSERT_EQ(URegistry::SetFolders((mFolder / "user").string(), (mFolder / "machine").string()),
              keseOK);
  }
  void TearDown() override {
    // The registry is pointed away from the test's folders before they are deleted.
    URegistry::SetFolders("", "");
    std::filesystem::remove_all(mFolder);
  }

  // Negative numbers travel as their unsigned bit pattern: -5 is written as 4294967291, and the
  // cast in ReadNumber turns it back into -5. A failed ASSERT leaves only this helper, so the
  // calling test carries on.
  static void WriteNumbers(const char* inKey,
                           std::initializer_list<std::pair<const char*, int32_t>> inValues) {
    URegistry theRegistry;
    ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, inKey), keseOK);
    for (const auto& [theName, theValue] : inValues) {
      ASSERT_EQ(theRegistry.WriteDWord(theName, static_cast<uint32_t>(theValue)), keseOK);
    }
    ASSERT_EQ(theRegistry.CloseKey(), keseOK);
  }
  // On failure outValue keeps what the caller put there; Number relies on this for its preset.
  static bool ReadNumber(URegistryRoot inRoot, const char* inKey, const char* inName,
                         int32_t& outValue) {
    URegistry theRegistry;
    uint32_t theValue = 0;
    if (theRegistry.OpenKey(inRoot, inKey) != keseOK) return false;
    if (theRegistry.ReadDWord(inName, theValue) != keseOK) return false;
    outValue = static_cast<int32_t>(theValue);
    return true;
  }
  static bool ReadText(URegistryRoot inRoot, const char* inKey, const char* inName,
                       UWideString& outValue) {
    URegistry theRegistry;
    return theRegistry.OpenKey(inRoot, inKey) == keseOK &&
           theRegistry.ReadString(inName, outValue) == keseOK;
  }
  // A missing value fails the test here and returns -12345, which no expectation uses, so the
  // caller's comparison fails as well.
  static int32_t Number(const char* inKey, const char* inName) {
    int32_t theValue = -12345;
    EXPECT_TRUE(ReadNumber(kuRegistryCurrentUser, inKey, inName, theValue)) << inName;
    return theValue;
  }

  std::filesystem::path mFolder;
  KDScopedOptionsWorld mWorld;
};

TEST_F(KDPreferencesTest, FirstRunCreatesEveryValueWithItsDefault) {
  // Both roots are empty at this point, so every value found below was written by LoadFromRegistry
  // itself.
  KDPreferences thePreferences;
  EXPECT_EQ(thePreferences.LoadFromRegistry(), keseOK);

  // The table holds the stored forms, which can differ from those in memory: Side Scroll Speed
  // 2000 is 20.0f in the data and Grab Scroll Speed 20 is 0.2f, both scaled by 100. Names must
  // match the stored ones letter for letter, including the spelling "Seperator".
  const struct {
    const char* mKey;
    const char* mName;
    int32_t mValue;
  } kNumbers[] = {
      {kMain, "Side Scroll Speed", 2000},        {kMain, "Grab Scroll Speed", 20},
      {kMain, "Brightness", 75},                 {kMain, "Game Window Width", 1024},
      {kMain, "Game Window Height", 768},        {kMain, "Texture Bit Depth", 16},
      {kMain, "Use Advanced Help", 1},           {kMain, "Full Screen Mode", 1},
      {kMain, "Online Automatch Map Pref", 99}, {kMain, "Online Last Max Players", 8},
      {kMain, "Music Volume", 75},               {kMain, "Sound Volume", 100},
      {kMain, "AutoSave In Milliseconds", 600000}, {kMain, "Number Of AutoSaves", 10},
      {kMain, "Unit Default Behavior", 5},       {kMain, "Shadow Quality", 2},
      {kMain, "Last Open Post Game Stats Page", 1}, {kMain, "Unit Icon Bar Seperator Index", 21},
      {kMain, "Wait for VSync", 1},              {kMain, "Online Remember Password", 0},
      {kOptions, "Map Size", 1},                 {kOptions, "Starting Resources", 5},
      {kOptions, "Starting Epoch", 5},           {kOptions, "Ending Epoch", 9},
      {kOptions, "Game Unit Limit", 500},        {kOptions, "Wonders For Victory", 3},
      {kOptions, "Game Variant", 2},             {kOptions, "Difficulty Level", 1},
      {kOptions, "Difficulty Slider", 3},        {kOptions, "Allow Custom Civs", 1},
      {kOptions, "Cheat Codes", 1},              {kOptions, "Formation Movement", 0},
  };
  for (const auto& theCase : kNumbers) {
    EXPECT_EQ(Number(theCase.mKey, theCase.mName), theCase.mValue) << theCase.mName;
  }

  UWideString theText;
  ASSERT_TRUE(ReadText(kuRegistryCurrentUser, kMain, "Version Number", theText));
  EXPECT_EQ(theText, UWideString(KDPreferences::kkdpfVersionText));
  ASSERT_TRUE(ReadText(kuRegistryCurrentUser, kMain, "Rasterizer Name", theText));
  EXPECT_EQ(theText, UWideString("DX8 Direct3D"));
  ASSERT_TRUE(ReadText(kuRegistryCurrentUser, kOptions, "Map Type", theText));
  EXPECT_EQ(theText, UWideString("Random"));
  ASSERT_TRUE(ReadText(kuRegistryCurrentUser, kMain, "Install Directory", theText));
  // Upper-casing must change nothing, which shows that the path was already stored in upper case.
  EXPECT_EQ(theText, theText.ToUpper());
  EXPECT_EQ(theText[theText.GetLength() - 1], u'\\');

  // Values read only when present are not created.
  for (const char* theName :
       {"Screen ID", "Load Game Name", "Starting Keyboard Layout", "Profile Scenarios"}) {
    URegistry theRegistry;
    ASSERT_EQ(theRegistry.OpenKey(kuRegistryCurrentUser, kMain), keseOK);
    URegistryValueType theType{};
    EXPECT_EQ(theRegistry.GetValueType(theName, theType), keseNotFound) << theName;
  }

  // The machine-wide values.
  int32_t theNumber = 0;
  ASSERT_TRUE(ReadNumber(kuRegistryLocalMachine, kMain, "Orvane", theNumber));
  EXPECT_EQ(theNumber, 1);
  ASSERT_TRUE(ReadText(kuRegistryLocalMachine, kMain, "Orvane Lathmoor Install", theText));
  EXPECT_TRUE(theText.IsEmpty());

  const KDPreferenceData& theData = thePreferences.GetData();
  EXPECT_EQ(theData.mGameOptions.mStartingEpoch, 5);
  EXPECT_EQ(theData.mGameOptions.mEndingEpoch, 9);
  EXPECT_EQ(theData.mGameOptions.mMapType, UWideString("Random"));
  EXPECT_EQ(theData.mGameOptions.mVictoryChangeAllowed, 1);
  // The difficulty is stored once, under the game options key, but loading also puts it into these
  // two fields outside mGameOptions.
  EXPECT_EQ(theData.mLastDifficultyLevel, 1);
  EXPECT_EQ(theData.mLastDifficultySlider, 3);
  EXPECT_FLOAT_EQ(theData.mSideScrollSpeed, 20.0f);
  EXPECT_FLOAT_EQ(theData.mGrabScrollSpeed, 0.2f);
}

TEST_F(KDPreferencesTest, StoredValuesAreCorrectedWhenRead) {
  // Out-of-range values follow different rules. Brightness 150, Shadow Quality 9 and Model Detail
  // 3 are pulled to the nearest limit, giving 100, 4 and 1. ClockDisplay 7 becomes 0 instead, and
  // Unit Default Behavior 4 goes back to its default 5.
  WriteNumbers(kMain, {{"Brightness", 150},
                       {"ClockDisplay", 7},
                       {"Shadow Quality", 9},
                       {"Model Detail", 3},
                       {"Unit Default Behavior", 4},
                       {"Graphics Quality", 150},
                       {"Side Scroll Speed", 2000},
                       {"Zoom Lock", 250},
                       {"Use Advanced Help", 2},
                       {"Show Blood", 2},
                       {"High Resolution Animations", -1}});
  WriteNumbers(kOptions, {{"Difficulty Slider", -2}, {"Ending Epoch", 12}, {"Record Game", 2}});
  KDPreferences thePreferences;
  thePreferences.LoadFromRegistry();
  const KDPreferenceData& theData = thePreferences.GetData();
  EXPECT_EQ(theData.mBrightness, 100);
  EXPECT_FLOAT_EQ(theData.mBrightnessFactor1, 1.2f);
  EXPECT_EQ(theData.mClockDisplay, 0);
  EXPECT_EQ(theData.mShadowQuality, 4);
  EXPECT_EQ(theData.mModelDetail, 1);
  EXPECT_EQ(theData.mUnitDefaultBehavior, 5);
  EXPECT_EQ(theData.mGraphicsQuality, 100);
  // The detail level is not stored by this test; it is derived from the graphics quality, here 2
  // for the top quality.
  EXPECT_EQ(theData.mGraphicsDetail, 2);
  EXPECT_FLOAT_EQ(theData.mSideScrollSpeed, 20.0f);
  EXPECT_FLOAT_EQ(theData.mZoomLock, 2.5f);
  EXPECT_EQ(theData.mUseAdvancedHelp, 1);  // any positive value
  EXPECT_EQ(theData.mShowBlood, 0);        // only 1 is true
  EXPECT_EQ(theData.mHighResolutionAnimations, 0);
  EXPECT_EQ(theData.mGameOptions.mDifficultySlider, 0);
  // The copy outside the game options takes the corrected 0, not the stored -2.
  EXPECT_EQ(theData.mLastDifficultySlider, 0);
  EXPECT_EQ(theData.mGameOptions.mEndingEpoch, 9);
  EXPECT_EQ(theData.mGameOptions.mRecordGame, 0);
  // A corrected value stays as stored until the next save.
  EXPECT_EQ(Number(kMain, "Brightness"), 150);
  EXPECT_EQ(Number(kMain, "Shadow Quality"), 9);
}

TEST_F(KDPreferencesTest, CorrectionRulesKeepInRangeValues) {
  const struct {
    const char* mName;
    int32_t mStored;
    // A pointer to member lets one table check different fields. The last three rows store
    // Graphics Quality but look at the derived detail level: 4 gives 0, 74 gives 1 and 75 gives 2,
    // so the upper step lies between 74 and 75.
    int32_t KDPreferenceData::*mField;
    int32_t mExpected;
  } kCases[] = {
      {"Brightness", -5, &KDPreferenceData::mBrightness, 0},
      {"Brightness", 40, &KDPreferenceData::mBrightness, 40},
      {"ClockDisplay", 4, &KDPreferenceData::mClockDisplay, 4},
      {"Shadow Quality", -1, &KDPreferenceData::mShadowQuality, 0},
      {"Shadow Quality", 3, &KDPreferenceData::mShadowQuality, 3},
      {"Model Detail", 0, &KDPreferenceData::mModelDetail, 0},
      {"Model Detail", -4, &KDPreferenceData::mModelDetail, 0},
      {"Unit Default Behavior", 2, &KDPreferenceData::mUnitDefaultBehavior, 2},
      {"Unit Default Behavior", 3, &KDPreferenceData::mUnitDefaultBehavior, 5},
      {"Graphics Quality", 99, &KDPreferenceData::mGraphicsQuality, 99},
      {"Graphics Quality", 74, &KDPreferenceData::mGraphicsDetail, 1},
      {"Graphics Quality", 4, &KDPreferenceData::mGraphicsDetail, 0},
      {"Graphics Quality", 75, &KDPreferenceData::mGraphicsDetail, 2},
  };
  for (const auto& theCase : kCases) {
    // Values from earlier rows stay in the registry, which does no harm because each row writes
    // the value it depends on before a new object loads it.
    WriteNumbers(kMain, {{theCase.mName, theCase.mStored}});
    KDPreferences thePreferences;
    thePreferences.LoadFromRegistry();
    EXPECT_EQ(thePreferences.GetData().*theCase.mField, theCase.mExpected)
        << theCase.mName << " stored as " << theCase.mStored;
  }
}

TEST_F(KDPreferencesTest, SavingWritesTheStoredForms) {
  KDPreferences thePreferences;
  thePreferences.LoadFromRegistry();
  KDPreferenceData& theData = thePreferences.GetData();
  // Scaled by 100 this is 0.5, which would be cut to 0; the lower limit of 1 takes over, as it
  // does for the zero side scroll speed.
  theData.mGrabScrollSpeed = 0.005f;
  theData.mSideScrollSpeed = 0.0f;
  // The nearest float lies slightly below 0.29. Multiplied by 100 in single precision it rounds to
  // exactly 29, while a double-precision product would be cut to 28, so the expected 29 depends on
  // how the scaling is done.
  theData.mMusicVolume = 0.29f;
  theData.mZoomLock = 1.999f;
  // Switches are stored as 0 or 1, so the 7 is reduced to 1.
  theData.mReverbEnabled = 7;
  theData.mBrightness = 33;
  theData.mFullScreenMode = 0;   // not written back
  theData.mScreenID = 3;         // not written back
  theData.mMovieMode = 1;        // not written back
  theData.mUnitIconBarSeparatorIndex = 17;
  // Unlike the two settings after it, this one lives outside mGameOptions in memory, yet it is
  // stored under the game options key.
  theData.mFormationMovement = 1;
  theData.mGameOptions.mGameUnitLimit = 250;
  theData.mGameOptions.mMapType = "Plains";
  ASSERT_EQ(thePreferences.SaveToRegistry(), keseOK);

  EXPECT_EQ(Number(kMain, "Grab Scroll Speed"), 1);  // at least 1
  EXPECT_EQ(Number(kMain, "Side Scroll Speed"), 1);
  EXPECT_EQ(Number(kMain, "Music Volume"), 29);
  EXPECT_EQ(Number(kMain, "Zoom Lock"), 199);  // truncated toward zero
  EXPECT_EQ(Number(kMain, "Reverb Enabled"), 1);
  EXPECT_EQ(Number(kMain, "Brightness"), 33);
  // The first load created this value as 1. Saving leaves it alone although the data now says 0,
  // and Movie Mode likewise keeps its stored 0.
  EXPECT_EQ(Number(kMain, "Full Screen Mode"), 1);
  EXPECT_EQ(Number(kMain, "Movie Mode"), 0);
  EXPECT_EQ(Number(kMain, "Unit Icon Bar Seperator Index"), 17);
  EXPECT_EQ(Number(kOptions, "Formation Movement"), 1);
  EXPECT_EQ(Number(kOptions, "Game Unit Limit"), 250);
  int32_t theScreen = 0;
  // Loading does not create Screen ID, and saving must not add it either, even with 3 set in the
  // data.
  EXPECT_FALSE(ReadNumber(kuRegistryCurrentUser, kMain, "Screen ID", theScreen));
  UWideString theMapType;
  ASSERT_TRUE(ReadText(kuRegistryCurrentUser, kOptions, "Map Type", theMapType));
  EXPECT_EQ(theMapType, UWideString("Plains"));

  // What was saved reads back as it was kept.
  KDPreferences theReloaded;
  theReloaded.LoadFromRegistry();
  EXPECT_FLOAT_EQ(theReloaded.GetData().mMusicVolume, 0.29f);
  EXPECT_EQ(theReloaded.GetData().mGameOptions.mGameUnitLimit, 250);
  EXPECT_EQ(theReloaded.GetData().mFormationMovement, 1);
}

// One row of the password table. mStored tells whether a non-empty text is expected in the
// registry, which takes both the remember switch and a non-empty password.
struct PasswordCase {
  bool mRemember;
  const char* mPassword;
  bool mStored;
};

// Adds the table rows to the registry fixture; every row runs as a test of its own and so starts
// from empty folders.
class KDPreferencesPassword : public KDPreferencesTest,
                              public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(KDPreferencesPassword, IsKeptOnlyWhenRemembered) {
  const PasswordCase& theCase = GetParam();
  KDPreferences thePreferences;
  thePreferences.LoadFromRegistry();
  thePreferences.GetData().mRememberPassword = theCase.mRemember ? 1 : 0;
  thePreferences.GetData().mOnlinePassword = theCase.mPassword;
  ASSERT_EQ(thePreferences.SaveToRegistry(), keseOK);

  UWideString theStored;
  // The read has to succeed in all rows: a password that is not kept is written as an empty text,
  // not left out.
  ASSERT_TRUE(ReadText(kuRegistryCurrentUser, kMain, "Online Password", theStored));
  EXPECT_EQ(theStored.IsEmpty(), !theCase.mStored);
  if (theCase.mStored) {
    EXPECT_EQ(theStored.Find(UWideString(theCase.mPassword)), UWideString::kNotFound)
        << "never stored in the clear";
  }
  // The session keeps what the user typed for the login.
  EXPECT_EQ(thePreferences.GetData().mOnlinePassword, UWideString(theCase.mPassword));

  // The first object still holds the typed password, so only a second one can show what comes back
  // from the registry.
  KDPreferences theReloaded;
  theReloaded.LoadFromRegistry();
  EXPECT_EQ(theReloaded.GetData().mOnlinePassword,
            theCase.mStored ? UWideString(theCase.mPassword) : UWideString());
}

INSTANTIATE_TEST_SUITE_P(Table, KDPreferencesPassword,
                         ::testing::Values(PasswordCase{true, "hunter2", true},
                                           PasswordCase{false, "hunter2", false},
                                           PasswordCase{true, "", false},
                                           PasswordCase{false, "", false}));

TEST_F(KDPreferencesTest, AStoredPasswordIsDroppedWhenRememberIsOff) {
  URegistry theRegistry;
  ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseOK);
  // The text is properly scrambled, so it could be read back; the remember switch alone must make
  // loading drop it. The save that follows then replaces the stored text with an empty one.
  ASSERT_EQ(theRegistry.WriteString("Online Password", UEEncryptUWideString("left over")), keseOK);
  ASSERT_EQ(theRegistry.WriteDWord("Online Remember Password", 0), keseOK);
  ASSERT_EQ(theRegistry.CloseKey(), keseOK);
  KDPreferences thePreferences;
  thePreferences.LoadFromRegistry();
  EXPECT_TRUE(thePreferences.GetData().mOnlinePassword.IsEmpty());
  ASSERT_EQ(thePreferences.SaveToRegistry(), keseOK);
  UWideString theStored;
  ASSERT_TRUE(ReadText(kuRegistryCurrentUser, kMain, "Online Password", theStored));
  EXPECT_TRUE(theStored.IsEmpty());
}

TEST_F(KDPreferencesTest, AScrambledPasswordThatDoesNotReadBackGivesNone) {
  URegistry theRegistry;
  ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, kMain), keseOK);
  // This text did not come from UEEncryptUWideString. The remember switch is on, so the empty
  // result below comes from the failed decoding and not from the switch.
  ASSERT_EQ(theRegistry.WriteString("Online Password", "not scrambled"), keseOK);
  ASSERT_EQ(theRegistry.WriteDWord("Online Remember Password", 1), keseOK);
  ASSERT_EQ(theRegistry.CloseKey(), keseOK);
  KDPreferences thePreferences;
  thePreferences.LoadFromRegistry();
  EXPECT_TRUE(thePreferences.GetData().mOnlinePassword.IsEmpty());
}

TEST_F(KDPreferencesTest, SavesFromSeveralThreadsLeaveWholeValues) {
  KDPreferences thePreferences;
  thePreferences.LoadFromRegistry();
  // Set before any thread starts. The threads themselves only save, so the test covers concurrent
  // saves and not edits to the data during a save.
  thePreferences.GetData().mNumberOfAutoSaves = 4;
  std::vector<std::thread> theThreads;
  // Sized in advance so that the references held by the threads stay valid, and each thread writes
  // only its own element, which needs no lock. The preset keseFailed makes a missing result count
  // as a failure.
  std::vector<ESResult> theResults(4, keseFailed);
  for (size_t i = 0; i < theResults.size(); ++i) {
    theThreads.emplace_back([&thePreferences, &theResults, i] {
      ESResult theResult = keseOK;
      // The loop ends at the first failed save so that a later success cannot hide it.
      for (int theRound = 0; theRound < 5 && theResult == keseOK; ++theRound) {
        theResult = thePreferences.SaveToRegistry();
      }
      theResults[i] = theResult;
    });
  }
  // The joins must come before the results are read, and before the locals that the threads hold
  // by reference go away.
  for (std::thread& theThread : theThreads) theThread.join();
  for (ESResult theResult : theResults) EXPECT_EQ(theResult, keseOK);
  EXPECT_EQ(Number(kMain, "Number Of AutoSaves"), 4);
  KDPreferences theReloaded;
  EXPECT_EQ(theReloaded.LoadFromRegistry(), keseOK);
  EXPECT_EQ(theReloaded.GetData().mNumberOfAutoSaves, 4);
}

TEST_F(KDPreferencesTest, StoreOptionsAndSaveKeepsOnlyRandomMapGames) {
  KDPreferences thePreferences;
  thePreferences.LoadFromRegistry();
  const struct {
    int32_t mGameKind;
    int32_t mMapSize;
    int32_t mExpectedMapSize;
  } kCases[] = {{0, 3, 3}, {2, 4, 3}};
  for (const auto& theCase : kCases) {
    KDGameOptions theOptions;
    theOptions.mGameKind = theCase.mGameKind;
    theOptions.mMapSize = theCase.mMapSize;
    ASSERT_EQ(thePreferences.StoreOptionsAndSave(theOptions), keseOK);
    EXPECT_EQ(thePreferences.GetData().mGameOptions.mMapSize, theCase.mExpectedMapSize);
    EXPECT_EQ(Number(kOptions, "Map Size"), theCase.mExpectedMapSize);
  }
}

TEST_F(KDPreferencesTest, AMachineWideKeyThatCannotBeMadeIsReported) {
  // A regular file where folders would have to be: nothing can be written
  // below it.
  const std::filesystem::path theBlocker = mFolder / "blocker";
  { std::ofstream(theBlocker) << "x"; }
  const struct {
    std::filesystem::path mUser;
    std::filesystem::path mMachine;
    bool mExpectOK;
  } kCases[] = {
      // The machine folder alone is out of reach: its values go to the
      // user's folder, and loading succeeds.
      {mFolder / "user", theBlocker / "machine", true},
      // Nothing can be written: the failure is returned, defaults are used.
      {theBlocker / "user", theBlocker / "machine", false},
  };
  for (const auto& theCase : kCases) {
    // Setting folders succeeds even for paths that cannot be created, so the trouble first shows
    // when LoadFromRegistry uses them.
    ASSERT_EQ(URegistry::SetFolders(theCase.mUser.string(), theCase.mMachine.string()), keseOK);
    KDPreferences thePreferences;
    // The 12 differs from the default 75, so the check below proves that loading replaces old data
    // even when it returns a failure.
    thePreferences.GetData().mBrightness = 12;
    const ESResult theResult = thePreferences.LoadFromRegistry();
    EXPECT_EQ(theResult == keseOK, theCase.mExpectOK) << ESResultName(theResult);
    EXPECT_EQ(thePreferences.GetData().mBrightness, 75);
    EXPECT_EQ(thePreferences.GetData().mGameOptions.mEndingEpoch, 9);
  }
}

TEST(KDPreferenceDataTest, BrightnessFactors) {
  // The first factor rises evenly from 1.0 at 0 percent to 1.2 at 100, so 75 gives 1 + 0.2 * 0.75
  // = 1.15. The second stays at 1.0 from 50 upwards and falls evenly below that to 0.654321 at 0;
  // 25 lies halfway, giving 0.8271605. A percentage of 150 is first cut to 100.
  const struct {
    int32_t mPercent;
    int32_t mStored;
    float mFirst;
    float mSecond;
  } kCases[] = {{100, 100, 1.2f, 1.0f}, {150, 100, 1.2f, 1.0f}, {75, 75, 1.15f, 1.0f},
                {50, 50, 1.1f, 1.0f},   {0, 0, 1.0f, 0.654321f}, {25, 25, 1.05f, 0.8271605f}};
  for (const auto& theCase : kCases) {
    KDPreferenceData theData;
    theData.SetBrightness(theCase.mPercent);
    EXPECT_EQ(theData.mBrightness, theCase.mStored);
    EXPECT_NEAR(theData.mBrightnessFactor1, theCase.mFirst, 1e-6f) << theCase.mPercent;
    EXPECT_NEAR(theData.mBrightnessFactor2, theCase.mSecond, 1e-6f) << theCase.mPercent;
  }
}

TEST(KDPreferencesShadows, AScreenWithoutSupportGetsQualityOne) {
  KDPreferences thePreferences;
  const struct {
    int32_t mStored;
    // The lambdas capture nothing, so they convert to plain function pointers. A null pointer
    // means that no test is made and the stored quality is returned as it is.
    bool (*mTest)(int32_t);
    int32_t mExpected;
  } kCases[] = {
      {2, nullptr, 2},
      {3, [](int32_t) { return false; }, 1},
      {2, [](int32_t inScreen) { return inScreen == 0; }, 2},
      {1, [](int32_t) { return false; }, 1},
      {4, [](int32_t) { return true; }, 4},
  };
  for (const auto& theCase : kCases) {
    KDPreferences::SetShadowSupportTest(theCase.mTest);
    thePreferences.GetData().mShadowQuality = theCase.mStored;
    EXPECT_EQ(thePreferences.GetShadowQuality(), theCase.mExpected);
  }
  // The test function is static and shared by all KDPreferences objects, so it has to be cleared
  // or later tests would get the last lambda.
  KDPreferences::SetShadowSupportTest(nullptr);
}

TEST(KDPreferencesDefaults, TextsComeFromTheStringTable) {
  // The defaults are global, so they are copied here and put back at the end. The ASSERT on
  // parsing comes before the first change, so leaving the test there does not alter them.
  const KDPreferenceData theSaved = gDefaultPreferenceData;
  UResourceFile theStrings;
  // Each line holds a number, a tab and a text. Text 30491 fills four of the name fields checked
  // below, and 34506 fills only the last created game.
  ASSERT_EQ(theStrings.Parse("30491\tNew Player\n34506\tMy Game\n"), keseOK);
  // Set to a non-empty text so that the final check shows SetDefaultTexts clearing the password,
  // not merely leaving it empty.
  gDefaultPreferenceData.mOnlinePassword = "leftover";
  KDPreferences::SetDefaultTexts(theStrings);
  EXPECT_EQ(gDefaultPreferenceData.mPlayerName, UWideString("New Player"));
  EXPECT_EQ(gDefaultPreferenceData.mHostGameName, UWideString("New Player"));
  EXPECT_EQ(gDefaultPreferenceData.mAccountName, UWideString("New Player"));
  EXPECT_EQ(gDefaultPreferenceData.mMatchmakingGameName, UWideString("New Player"));
  EXPECT_EQ(gDefaultPreferenceData.mLastGameCreated, UWideString("My Game"));
  EXPECT_TRUE(gDefaultPreferenceData.mOnlinePassword.IsEmpty());
  gDefaultPreferenceData = theSaved;
}

}  // namespace

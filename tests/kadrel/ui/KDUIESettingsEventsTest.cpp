// The settings screen on the sample forms: opened from the main menu or a
// game, filled from the preferences, the controls that act at once, OK,
// Cancel, Restore Default and the display check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/se/SEConductor.h"
#include "engine/se/SESoundManager.h"
#include "engine/u/URegistry.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UISlider.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/core/KDDisplayServices.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDAmbientSoundManager.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDUIEOptionsMenu.h"
#include "kadrel/ui/KDUIESettingsEvents.h"
#include "kadrel/ui/KDUIESettingsVideo.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"

namespace {
// Reads the whole sample file into memory. ORVANE_SOURCE_DIR is a macro set by the build, so the
// path doesn't depend on the working directory. A file that can't be opened gives an empty string
// here and not an error.
std::string SampleForms() {
  std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/data/ui/forms.xml");
  std::ostringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

// The tests vary just the size and the colour depth of a mode, so the remaining members get the
// same values for every entry.
KDDisplayModeEntry Entry(uint32_t inWidth, uint32_t inHeight, uint32_t inBits) {
  return KDDisplayModeEntry{"", GEDisplayMode{inWidth, inHeight, 60, inBits, 0}};
}

// The answer that the shadow support test installed in SetUp gives. It stands at file scope so
// that the lambda handed to KDPreferences and the case tables can reach it without a capture. A
// case that clears it must have it set back before the next one runs.
bool sFullShadows = true;

// Puts the settings screen into a known world: registry folders of its own, fixed preferences, a
// small list of display modes, a sound manager, two strings and a recorder for game flow calls.
// Nearly all of that is global state, so whatever SetUp replaces TearDown has to put back. The
// helpers work the controls by ID; a test usually opens the form, shows a tab, changes a control
// and then presses OK or Cancel.
class KDUIESettingsTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return SampleForms(); }

  void SetUp() override {
    // The base fixture goes first because the forms and mRasterizer used below are its own.
    KDUIManagerFixture::SetUp();
    // The process ID and the test name keep test processes running side by side out of each
    // other's files. A leftover folder with the same name is removed before the new one is made.
    mFolder = std::filesystem::temp_directory_path() /
              ("kdsettings-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder / "user");
    std::filesystem::create_directories(mFolder / "machine");
    // OK writes the preferences to the registry, so the registry is pointed at the temporary
    // folders before any test can press it.
    ASSERT_EQ(URegistry::SetFolders((mFolder / "user").string(), (mFolder / "machine").string()), keseOK);
    // These are copies by value and must be taken before the globals are overwritten below;
    // TearDown writes them back.
    mSavedPreferences = gPreferences.GetData();
    mSavedDefaults = gDefaultPreferenceData;
    KDPreferenceData& thePreferences = gPreferences.GetData();
    // Starts from a default-built structure and then names a rasterizer, screen and mode that
    // exist in the mode list below, so that the lists have a line to select on opening.
    thePreferences = KDPreferenceData();
    thePreferences.mRasterizerName = UWideString("Recording");
    thePreferences.mScreenID = 0;
    thePreferences.mGameWindowWidth = 1024;
    thePreferences.mGameWindowHeight = 768;
    thePreferences.mGameBitDepth = 32;
    // The first screen's modes are out of order on purpose and include 1280 x 1024, which isn't
    // 4:3, so the mode list has something to sort and something to leave out. The second screen
    // and the second rasterizer have one mode apiece, which the display check cases switch to.
    gDisplayModeList = {
        KDRasterizerModeList{"Recording",
                             {KDScreenModeList{"Recording Screen", {Entry(1280, 1024, 32), Entry(800, 600, 32),
                                                                    Entry(1024, 768, 32), Entry(1024, 768, 16)}},
                              KDScreenModeList{"Second Screen", {Entry(800, 600, 16)}}}},
        KDRasterizerModeList{"Other", {KDScreenModeList{"Other Screen", {Entry(1024, 768, 16)}}}}};
    // The screen really runs in the stored mode, 1024 x 768 x 32. Without this, OK on an unchanged
    // form would find a difference, and the case "the same mode" could not expect silence.
    ASSERT_EQ(mRasterizer.GetSelectedScreen()->SetDisplayMode(GEDisplayMode{1024, 768, 60, 32, 2}, true), keseOK);
    gSoundManager = new SESoundManager(nullptr, gConductor, 50, 0);
    gConductor->SetVolume(thePreferences.mMusicVolume);
    // State 1 is what the music tests read while music is on, and 0 after it is switched off.
    gConductor->SetState(1);
    gMusicManager.Start();
    sFullShadows = true;
    KDPreferences::SetShadowSupportTest([](int32_t) { return sFullShadows; });
    KDForgetSettingsListTexts();
    // The autosave label uses both strings: 6997 is a format that takes the minutes, and 30280
    // replaces it when the slider is moved to 0.
    mStrings.SetString(6997, UWideString("Every %d minutes"));
    mStrings.SetString(30280, UWideString("No autosave"));
    mSavedStrings = gResource;
    gResource = &mStrings;
    // Records the calls and does not carry them out, so a test can check which display changes
    // were asked for while the rasterizer stays as it is.
    KDGetScreenHooks().mGameFlow = [this](uint32_t inID, uintptr_t inA, uintptr_t inB) {
      mGameFlow.push_back({inID, inA, inB});
    };
  }

  void TearDown() override {
    // A test that stops at a failed ASSERT can leave a dialog open. It is closed first, while the
    // strings, sounds and forms it may use are still in place.
    KDCloseOpenDialogs(*this);
    // The recorder captures this fixture, which is about to go away, so it is replaced by a
    // function that does nothing.
    KDGetScreenHooks().mGameFlow = [](uint32_t, uintptr_t, uintptr_t) {};
    KDPreferences::SetShadowSupportTest(nullptr);
    // gResource points at a member of this fixture and must be turned back before that member is
    // destroyed.
    gResource = mSavedStrings;
    // SetUp created the sound manager, so the fixture deletes it, and clears the global so that no
    // later test finds a dangling pointer.
    delete gSoundManager;
    gSoundManager = nullptr;
    gDisplayModeList.clear();
    gWorld.mGameInProgress = false;
    gPreferences.GetData() = mSavedPreferences;
    gDefaultPreferenceData = mSavedDefaults;
    URegistry::SetFolders("", "");
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }

  /// The main menu's Settings button, as the player presses it.
  UIForm& OpenFromMainMenu() {
    // The main menu is pushed just when it isn't on top already. That lets a test open the
    // settings several times in a row without stacking the menu on itself.
    if (gUIManager->GetCurrentForm() != Form(12)) Manager().Push(Form(12), true);
    Click(*Form(12)->GetControlByID(12));
    Settle();
    return Settings();
  }
  /// The options menu over the game screen, then inOptionsShown, then its
  /// Game Settings button.
  UIForm& OpenInGame(const std::function<void()>& inOptionsShown = nullptr) {
    // This flag is what makes the screen behave as in a game. TearDown clears it, so tests need
    // not.
    gWorld.mGameInProgress = true;
    if (gUIManager->GetCurrentForm() != Form(11)) Manager().Push(Form(11), true);
    UIEvent* const theOptionsOpen = new KDUIEMGOEOpenOptionsScreen();
    Form(kkdoeForm)->SetFormOpenEvent(theOptionsOpen);
    // The form keeps its own hold on the event, so the creator's reference is given back here,
    // before the push that opens the form.
    theOptionsOpen->Dereference();
    Manager().Push(Form(kkdoeForm), true);
    Settle();
    // Runs between the opening of the options menu and the click on its settings button. Hooks
    // installed here see just what the settings screen causes and miss what the options menu did
    // on opening.
    if (inOptionsShown) inOptionsShown();
    Click(*Form(kkdoeForm)->GetControlByID(kkdoeSettings));
    Settle();
    return Settings();
  }
  // Gives the form whether or not it is on screen, so a test can prepare it before opening or look
  // at it after closing. SettingsShown tells whether it is the current form.
  UIForm& Settings() { return *Form(kkdgsSettingsForm); }

  UIControl& Control(uint32_t inID) { return *Settings().GetControlByID(inID); }
  // The typed getters dereference what they find without a check, so the ID must belong to a
  // control of that kind.
  UISlider& Slider(uint32_t inID) { return *Settings().GetControl<UISlider>(inID); }
  UIListBoxBase& List(uint32_t inID) { return *Settings().GetControl<UIListBoxBase>(inID); }
  UICheckBox& Check(uint32_t inID) { return *Settings().GetControl<UICheckBox>(inID); }
  // Gives -1 both when the list reports no selection and when the call fails, so a comparison with
  // a line number fails in either case.
  int32_t Selected(uint32_t inID) {
    int32_t theLine = -1;
    return List(inID).GetCurrentSelection(theLine) == 0 ? theLine : -1;
  }
  /// Lets the mouse go over a slider at inPosition of its range.
  void Slide(uint32_t inID, uint32_t inPosition) {
    UISlider& theSlider = Slider(inID);
    const UIRectangle& theRectangle = theSlider.GetRectangle();
    // Turns a position into a point on the control. With a left edge of 40, a width of 200 and a
    // maximum of 100, position 50 gives 40 + 200 * 50 / 100 = 140. The maximum must not be 0.
    const float theX =
        theRectangle.mLeft + theRectangle.mWidth * static_cast<float>(inPosition) / theSlider.GetRangeMaximum();
    // The mouse events go to the form and not to the slider, so the slider's tab has to be
    // showing. Two units below the top edge keeps the point inside the control.
    Settings().MouseDown(UIPoint{theX, theRectangle.mTop + 2}, 0);
    Settings().MouseUp(UIPoint{theX, theRectangle.mTop + 2}, 0);
  }
  /// Picks a line of a combo or list box and runs its changed event.
  void Pick(uint32_t inID, int32_t inLine) {
    // Setting the selection doesn't run the changed event, so it is fired by hand. Tests that want
    // a selection without its consequences call SetCurrentSelection alone.
    List(inID).SetCurrentSelection(inLine);
    List(inID).FireTrigger(kuitrChanged, static_cast<uintptr_t>(inLine));
  }
  // The tab buttons have the control IDs 1 for video, 2 for audio and 3 for interface.
  void ShowTab(uint32_t inButton) {
    Click(Control(inButton));
    Settle();
  }
  void PressOk() {
    Click(Control(kkdgsOkButton));
    // OK posts work that runs after the click has returned, so the results are complete only after
    // Settle.
    Settle();
  }
  bool SettingsShown() { return gUIManager->GetCurrentForm() == &Settings(); }
  // Searches everything recorded since the list was last cleared. A test that presses OK
  // repeatedly must clear mGameFlow in between.
  bool Posted(uint32_t inID) const {
    for (const auto& theCall : mGameFlow) {
      if (theCall.mID == inID) return true;
    }
    return false;
  }

  // One recorded game flow call. For kkduiChangeRasterizer, mA is the index of the rasterizer and
  // mB that of the card.
  struct Call {
    uint32_t mID;
    uintptr_t mA, mB;
  };
  std::vector<Call> mGameFlow;
  UResourceFile mStrings;
  // Borrowed: the string table that was in use before SetUp, never deleted here.
  UResourceFile* mSavedStrings = nullptr;
  std::filesystem::path mFolder;
  KDPreferenceData mSavedPreferences;
  KDPreferenceData mSavedDefaults;
};

TEST_F(KDUIESettingsTest, TheMainMenuOpensTheVideoTabFilledFromThePreferences) {
  UIForm& theForm = OpenFromMainMenu();
  ASSERT_TRUE(SettingsShown());
  EXPECT_TRUE(Control(kkdgsModeList).IsShown());
  EXPECT_FALSE(Control(kkdgsMusicSlider).IsShown()) << "the audio tab waits for its button";
  EXPECT_FALSE(theForm.GetBackgroundByID(kkdgsTabBackground)->GetShown());
  EXPECT_TRUE(Control(kkdgsCreditsButton).IsShown());
  const std::vector<std::string> theModes = {"1024 x 768 x 32 Bit", "1024 x 768 x 16 Bit", "800 x 600 x 32 Bit"};
  ASSERT_EQ(List(kkdgsModeList).GetLineCount(), theModes.size());
  for (uint32_t i = 0; i < theModes.size(); ++i) EXPECT_EQ(List(kkdgsModeList).GetLine(i), theModes[i]);
  EXPECT_EQ(Selected(kkdgsModeList), 0);
  EXPECT_EQ(Selected(kkdgsRasterizerList), 0);
  EXPECT_EQ(List(kkdgsCardCombo).GetLineCount(), 2u);
  ShowTab(2);
  EXPECT_TRUE(Control(kkdgsMusicSlider).IsShown());
  EXPECT_FALSE(Control(kkdgsModeList).IsShown());
  ShowTab(3);
  EXPECT_TRUE(Control(kkdgsBehaviorCombo).IsShown());
  EXPECT_FALSE(Control(kkdgsMusicSlider).IsShown());
}

// Each stored value and the line, position or mark it opens with.
TEST_F(KDUIESettingsTest, EachControlOpensWithItsStoredValue) {
  // mStore changes the preferences before the form opens, and mShown is what the control must then
  // display.
  struct Case {
    const char* mName;
    std::function<void(KDPreferenceData&)> mStore;
    uint32_t mControl;
    int32_t mShown;  ///< line, position or 1/0 for a mark
  };
  const std::vector<Case> kCases = {
      {"music off", [](KDPreferenceData& d) { d.mMusicEnabled = 0; }, kkdgsMusicCombo, 2},
      {"music with reverb", [](KDPreferenceData& d) { d.mReverbEnabled = 1; }, kkdgsMusicCombo, 0},
      {"music without reverb", [](KDPreferenceData& d) { d.mReverbEnabled = 0; }, kkdgsMusicCombo, 1},
      {"behaviour 0", [](KDPreferenceData& d) { d.mUnitDefaultBehavior = 0; }, kkdgsBehaviorCombo, 3},
      {"behaviour 5", [](KDPreferenceData& d) { d.mUnitDefaultBehavior = 5; }, kkdgsBehaviorCombo, 0},
      {"behaviour 2", [](KDPreferenceData& d) { d.mUnitDefaultBehavior = 2; }, kkdgsBehaviorCombo, 2},
      {"left hand", [](KDPreferenceData& d) { d.mRightHandMouse = 0; }, kkdgsMouseCombo, 1},
      {"autosave minutes", [](KDPreferenceData& d) { d.mAutoSaveInterval = 300000; }, kkdgsAutoSaveSlider, 5},
      {"scale", [](KDPreferenceData& d) { d.mRasterizerScale = 1.5f; }, kkdgsScaleSlider, 150},
      {"sounds at once", [](KDPreferenceData& d) { d.mMaxNumberOfSounds = 0.5f; }, kkdgsChannelSlider, 50},
      {"shadow 3 with support", [](KDPreferenceData& d) { d.mShadowQuality = 3; }, kkdgsShadowCombo, 3},
      {"shadow 3 without support", [](KDPreferenceData& d) { d.mShadowQuality = 3; sFullShadows = false; },
       kkdgsShadowCombo, 1},
      {"shadow below 0", [](KDPreferenceData& d) { d.mShadowQuality = -4; }, kkdgsShadowCombo, 0},
      {"adapter below 0", [](KDPreferenceData& d) { d.mNetworkAdapter = -1; }, kkdgsAdapterCombo, 0},
      {"adapter past the list", [](KDPreferenceData& d) { d.mNetworkAdapter = 5000; }, kkdgsAdapterCombo, 0},
      {"quality 30", [](KDPreferenceData& d) { d.mGraphicsQuality = 30; }, kkdgsQualitySlider, 70},
      {"brightness 40", [](KDPreferenceData& d) { d.mBrightness = 40; }, kkdgsBrightnessSlider, 40},
      {"ambient off", [](KDPreferenceData& d) { d.mAmbientSounds = 0; }, kkdgsAmbientCheck, 0},
      {"high quality sounds", [](KDPreferenceData& d) { d.mUseHighQualitySounds = 1; }, kkdgsSoundQualityCombo, 0},
      {"patrol", [](KDPreferenceData& d) { d.mPatrolFlag = 1; }, kkdgsPatrolCheck, 1},
  };
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mName);
    // A case may change several fields, so the whole structure is kept and written back. No case
    // then depends on the one before it.
    const KDPreferenceData theClean = gPreferences.GetData();
    theCase.mStore(gPreferences.GetData());
    OpenFromMainMenu();
    int32_t theShown = -1;
    // GetControl gives null when the control is of another kind, so trying the types in turn finds
    // the right way to read it. What is neither slider nor check box is read as a list.
    if (auto* theSlider = Settings().GetControl<UISlider>(theCase.mControl)) {
      theShown = static_cast<int32_t>(theSlider->GetPosition());
    } else if (auto* theCheck = Settings().GetControl<UICheckBox>(theCase.mControl)) {
      theShown = theCheck->GetChecked() ? 1 : 0;
    } else {
      theShown = Selected(theCase.mControl);
    }
    EXPECT_EQ(theShown, theCase.mShown);
    Click(Control(kkdgsCancelButton));
    Settle();
    gPreferences.GetData() = theClean;
    sFullShadows = true;
    // Returns to the main menu, which OpenFromMainMenu then finds on top in the next round.
    Manager().PopTo(Form(12), false);
  }
}

TEST_F(KDUIESettingsTest, TheAutosaveLabelsShowMinutesAndCount) {
  gPreferences.GetData().mAutoSaveInterval = 0;
  gPreferences.GetData().mNumberOfAutoSaves = 4;
  OpenFromMainMenu();
  auto* theLabel = Settings().GetControl<UITextLabel>(kkdgsAutoSaveLabel);
  EXPECT_EQ(theLabel->GetText(), "Every 0 minutes") << "after opening, 0 is formatted too";
  EXPECT_EQ(Settings().GetControl<UITextLabel>(kkdgsAutoSaveCountLabel)->GetText(), "4");
  ShowTab(3);
  // Moving the slider takes another route to the label than opening the form does: position 0 now
  // brings string 30280 in place of the formatted text.
  Slide(kkdgsAutoSaveSlider, 0);
  EXPECT_EQ(theLabel->GetText(), "No autosave");
  Slide(kkdgsAutoSaveSlider, 10);
  EXPECT_EQ(theLabel->GetText(), "Every 10 minutes");
  Slide(kkdgsAutoSaveCountSlider, 7);
  EXPECT_EQ(Settings().GetControl<UITextLabel>(kkdgsAutoSaveCountLabel)->GetText(), "7");
}

// A control changed on the screen and what OK stores.
TEST_F(KDUIESettingsTest, OkStoresEachControl) {
  // mChange works the open form as the player would, and mStored judges the preferences after OK.
  // Some checks also look at the sound manager, the rasterizer or the interface manager, because
  // OK has to reach those as well.
  struct Case {
    const char* mName;
    uint32_t mTab;  ///< the tab button: 1 video, 2 audio, 3 interface
    std::function<void(KDUIESettingsTest&)> mChange;
    std::function<bool(const KDPreferenceData&)> mStored;
  };
  using T = KDUIESettingsTest;
  using D = const KDPreferenceData&;
  // The cases cover the conversions in the other direction. Scale position 0 is stored as 0.01 and
  // never as 0. A tenth of the sounds still gives 8 channels while half gives 16, so small shares
  // don't shrink in proportion. The quality slider at 100 stores quality 0 with detail 0, and at 0
  // it stores quality 100 with detail 2. Three minutes are stored as 3 * 60000 = 180000.
  const std::vector<Case> kCases = {
      {"music off", 2, [](T& t) { t.Pick(kkdgsMusicCombo, 2); }, [](D d) { return d.mMusicEnabled == 0; }},
      {"music with reverb", 2, [](T& t) { t.Pick(kkdgsMusicCombo, 0); },
       [](D d) { return d.mMusicEnabled == 1 && d.mReverbEnabled == 1; }},
      {"behaviour line 3", 3, [](T& t) { t.Pick(kkdgsBehaviorCombo, 3); }, [](D d) { return d.mUnitDefaultBehavior == 0; }},
      {"behaviour line 0", 3, [](T& t) { t.Pick(kkdgsBehaviorCombo, 0); }, [](D d) { return d.mUnitDefaultBehavior == 5; }},
      {"scale floor", 3, [](T& t) { t.Slide(kkdgsScaleSlider, 0); }, [](D d) { return d.mRasterizerScale == 0.01f; }},
      {"few channels", 2, [](T& t) { t.Slide(kkdgsChannelSlider, 10); },
       [](D d) { return d.mMaxNumberOfSounds == 0.1f && gSoundManager->GetMaxChannels() == 8; }},
      {"half the channels", 2, [](T& t) { t.Slide(kkdgsChannelSlider, 50); },
       [](D d) { return d.mMaxNumberOfSounds == 0.5f && gSoundManager->GetMaxChannels() == 16; }},
      {"quality slider at its maximum", 1, [](T& t) { t.Slide(kkdgsQualitySlider, 100); },
       [](D d) { return d.mGraphicsQuality == 0 && d.mGraphicsDetail == 0 && gRasterizer->GetGraphicsQuality() == 0; }},
      {"quality slider at its minimum", 1, [](T& t) { t.Slide(kkdgsQualitySlider, 0); },
       [](D d) {
         return d.mGraphicsQuality == 100 && d.mGraphicsDetail == 2 && gRasterizer->GetGraphicsQuality() == 100;
       }},
      {"brightness truncated", 1,
       [](T& t) {
         // With a maximum of 300, position 100 is a third of the range. That is 33.3 per cent,
         // which is stored as 33.
         t.Slider(kkdgsBrightnessSlider).SetRangeMaximum(300);
         t.Slider(kkdgsBrightnessSlider).SetPosition(100);
       },
       [](D d) { return d.mBrightness == 33; }},
      {"left hand", 3, [](T& t) { t.Pick(kkdgsMouseCombo, 1); },
       [](D d) { return d.mRightHandMouse == 0 && gUIManager->GetMouseLeftHanded(); }},
      {"autosave", 3, [](T& t) { t.Slide(kkdgsAutoSaveSlider, 3); }, [](D d) { return d.mAutoSaveInterval == 180000; }},
      {"mode 800 x 600", 1, [](T& t) { t.Pick(kkdgsModeList, 2); },
       [](D d) { return d.mGameWindowWidth == 800 && d.mGameWindowHeight == 600 && d.mTextureBitDepth == 32; }},
      {"shadow without a line", 1,
       [](T& t) {
         // With no line selected OK must leave the stored value alone. The 2 is written after the
         // form was filled, so it can't have come from the combo.
         t.List(kkdgsShadowCombo).SetCurrentSelection(-1);
         gPreferences.GetData().mShadowQuality = 2;
       },
       [](D d) { return d.mShadowQuality == 2; }},
      {"adapter without a line", 3,
       [](T& t) {
         // The same rule for the network adapter: 7 is written behind the form's back and must
         // survive OK.
         t.List(kkdgsAdapterCombo).SetCurrentSelection(-1);
         gPreferences.GetData().mNetworkAdapter = 7;
       },
       [](D d) { return d.mNetworkAdapter == 7; }},
      {"patrol", 3, [](T& t) { t.Click(t.Control(kkdgsPatrolCheck)); }, [](D d) { return d.mPatrolFlag == 1; }},
  };
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mName);
    const KDPreferenceData theClean = gPreferences.GetData();
    OpenFromMainMenu();
    ShowTab(theCase.mTab);
    theCase.mChange(*this);
    PressOk();
    EXPECT_TRUE(theCase.mStored(gPreferences.GetData()));
    EXPECT_FALSE(SettingsShown()) << "OK closes the form";
    // OK has changed the live preferences, so they are put back before the next case opens the
    // form.
    gPreferences.GetData() = theClean;
    Manager().PopTo(Form(12), false);
  }
}

TEST_F(KDUIESettingsTest, OkSavesToTheRegistryAndTheNextOpeningShowsIt) {
  OpenFromMainMenu();
  ShowTab(2);
  Slide(kkdgsSoundSlider, 50);
  Pick(kkdgsMusicCombo, 2);
  ShowTab(3);
  Pick(kkdgsMouseCombo, 1);
  Slide(kkdgsAutoSaveSlider, 4);
  PressOk();
  EXPECT_FALSE(Control(kkdgsOkButton).IsShown()) << "OK is not pressed twice";
  // A second preferences object that has seen nothing but the registry, so the values checked here
  // were really saved and aren't just left over in gPreferences.
  KDPreferences theReadBack;
  ASSERT_EQ(theReadBack.LoadFromRegistry(), keseOK);
  EXPECT_FLOAT_EQ(theReadBack.GetData().mSoundVolume, 0.5f);
  EXPECT_EQ(theReadBack.GetData().mMusicEnabled, 0);
  EXPECT_EQ(theReadBack.GetData().mRightHandMouse, 0);
  EXPECT_EQ(theReadBack.GetData().mAutoSaveInterval, 240000);
  Manager().PopTo(Form(12), false);
  OpenFromMainMenu();
  EXPECT_TRUE(Control(kkdgsOkButton).IsShown()) << "each opening brings OK back";
  // The stored volume 0.5 comes back as position 50 of 100.
  EXPECT_EQ(Slider(kkdgsSoundSlider).GetPosition(), 50u);
  EXPECT_EQ(Selected(kkdgsMusicCombo), 2);
  EXPECT_EQ(Selected(kkdgsMouseCombo), 1);
}

TEST_F(KDUIESettingsTest, CancelRestoresTheLiveSoundButKeepsTheBrightness) {
  KDPreferenceData& thePreferences = gPreferences.GetData();
  thePreferences.mMusicVolume = 0.75f;
  thePreferences.mSoundVolume = 0.5f;
  thePreferences.SetBrightness(75);
  // Writing the field above doesn't reach the sound manager, so its live volume is set to match by
  // hand.
  gSoundManager->SetMasterVolume(0.5f);
  OpenFromMainMenu();
  ShowTab(1);
  Slide(kkdgsBrightnessSlider, 20);
  EXPECT_EQ(thePreferences.mBrightness, 20) << "brightness is stored at once";
  // Kept for comparison after Cancel, which must leave the brightness as the slider set it.
  const float theFirst = mRasterizer.GetBrightness(0);
  EXPECT_FLOAT_EQ(theFirst, thePreferences.mBrightnessFactor1);
  ShowTab(2);
  // The conductor is suspended first so that the slider has something to resume.
  gConductor->Suspend();
  Slide(kkdgsMusicSlider, 20);
  EXPECT_FLOAT_EQ(gConductor->GetVolume(), 0.2f) << "the music follows the slider";
  EXPECT_FALSE(gConductor->GetSuspended()) << "moving the slider lets the music be heard";
  Slide(kkdgsSoundSlider, 90);
  EXPECT_FLOAT_EQ(gSoundManager->GetMasterVolume(), 0.9f);
  ShowTab(3);
  Slide(kkdgsScaleSlider, 50);
  Click(Control(kkdgsCancelButton));
  Settle();
  EXPECT_FALSE(SettingsShown());
  EXPECT_FLOAT_EQ(gConductor->GetVolume(), 0.75f);
  EXPECT_FLOAT_EQ(gSoundManager->GetMasterVolume(), 0.5f);
  EXPECT_EQ(thePreferences.mBrightness, 20);
  EXPECT_FLOAT_EQ(mRasterizer.GetBrightness(0), theFirst);
  // The scale was slid to 50 but never confirmed, so after Cancel the rasterizer must be running
  // at the stored scale.
  EXPECT_FLOAT_EQ(mRasterizer.GetScale(), thePreferences.mRasterizerScale);
}

TEST_F(KDUIESettingsTest, MusicOffStopsTheMusicAndOnStartsItOnlyInAGame) {
  OpenFromMainMenu();
  ShowTab(2);
  Pick(kkdgsMusicCombo, 2);
  EXPECT_EQ(gConductor->GetState(), 0u);
  // SetUp started the music manager, so finding it stopped here is the work of the pick.
  EXPECT_FALSE(gMusicManager.GetStarted());
  Pick(kkdgsMusicCombo, 0);
  EXPECT_EQ(gConductor->GetState(), 1u);
  EXPECT_FALSE(gMusicManager.GetStarted()) << "out of game the menu music is the conductor's alone";
  Click(Control(kkdgsCancelButton));
  Settle();
  OpenInGame();
  ShowTab(2);
  Pick(kkdgsMusicCombo, 2);
  EXPECT_FALSE(gMusicManager.GetStarted());
  Pick(kkdgsMusicCombo, 1);
  EXPECT_TRUE(gMusicManager.GetStarted());
  EXPECT_EQ(gConductor->GetState(), 1u);
}

TEST_F(KDUIESettingsTest, TheTestSoundPlaysNothingWithoutItsSoundObjects) {
  OpenFromMainMenu();
  ShowTab(2);
  // Control 36 is the test sound button. It is pressed several times because the sound is picked
  // anew for each press.
  for (int i = 0; i < 8; ++i) Click(Control(36));
  EXPECT_EQ(gSoundManager->GetPlayingInstanceCount(), 0u);
  EXPECT_TRUE(SettingsShown());
}

TEST_F(KDUIESettingsTest, TheTestSoundPlaysOneOfItsFourSoundsOnceAndLetsItGo) {
  // A sound table in which only the four test sounds have a file.
  std::string theTable = "table = DBSounds\n";
  // A record carries no number, and its position in the table is its index. The sounds in between
  // therefore need blank records, or the four test sounds would end up at the wrong places.
  for (int64_t i = 0; i <= 1180; ++i) {
    const bool theTestSound =
        std::find(std::begin(kkdgsTestSounds), std::end(kkdgsTestSounds), i) != std::end(kkdgsTestSounds);
    const std::string theName = "test" + std::to_string(i) + ".wav";
    // The four backslashes in the source are two in the table text, which has its own escaping.
    theTable += theTestSound ? "[record]\nFile = \"sounds\\\\" + theName + "\"\n" : "[record]\nFile = \"\"\n";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything tries to play it.
    if (theTestSound) std::ofstream(mFolder / theName) << "data";
  }
  FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(theTable));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttSounds, theFile), keseOK);
  FSPath* const theSounds = new FSPath("", mFolder.string() + "/");
  gSoundManager->SetSearchPath(theSounds);
  // The sound manager holds the path from here on, so the creator's reference is given back.
  theSounds->Dereference();
  OpenFromMainMenu();
  ShowTab(2);
  // Every press plays exactly one sound: the pick never falls on a sound
  // object without a file.
  for (uint32_t thePress = 1; thePress <= 12; ++thePress) {
    Click(Control(36));
    EXPECT_EQ(gSoundManager->GetPlayingInstanceCount(), thePress);
  }
  for (int64_t theIndex : kkdgsTestSounds) {
    EXPECT_EQ(KDGetSoundObject(theIndex)->GetUseCount(), 0) << "loaded only to start it: " << theIndex;
  }
  // The playing instances come from the table's sound objects, so they are stopped before the
  // tables are released.
  gSoundManager->StopAllInstances();
  KDReleaseDatabaseTables();
}

TEST_F(KDUIESettingsTest, RestoreDefaultThenCancelKeepsOnlyTheDetectedValues) {
  KDPreferenceData& thePreferences = gPreferences.GetData();
  // Values picked to differ from the detected or default ones, so that the checks after Cancel can
  // tell which fields went back and which did not.
  thePreferences.mGraphicsQuality = 3;
  thePreferences.mModelDetail = 0;
  thePreferences.mShadowQuality = 0;
  thePreferences.mGameWindowWidth = 800;
  thePreferences.mGameWindowHeight = 600;
  thePreferences.mSideScrollSpeed = 5.0f;
  thePreferences.mUnitDefaultBehavior = 1;
  thePreferences.mMusicVolume = 0.3f;
  // What the detection gives on this machine.
  const KDPreferenceData theBefore = thePreferences;
  ASSERT_TRUE(KDAutoDetectGraphicsSettings(true));
  const KDPreferenceData theDetected = thePreferences;
  thePreferences = theBefore;
  // If detection gave 3 as well, the quality check after Cancel would pass without proving
  // anything.
  ASSERT_NE(theDetected.mGraphicsQuality, 3);

  OpenFromMainMenu();
  Click(Control(20));
  Settle();
  // Restore Default asks first, and nothing is restored until that question is answered with its
  // OK button.
  auto* theQuestion = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theQuestion, nullptr);
  Click(theQuestion->GetOK());
  Settle();
  ASSERT_TRUE(SettingsShown());
  EXPECT_EQ(Selected(kkdgsBehaviorCombo), 0) << "the controls show the defaults";
  EXPECT_EQ(Slider(kkdgsQualitySlider).GetPosition(),
            static_cast<uint32_t>(100 - theDetected.mGraphicsQuality));
  EXPECT_FLOAT_EQ(gConductor->GetVolume(), gDefaultPreferenceData.mMusicVolume) << "the default volume plays at once";
  Click(Control(kkdgsCancelButton));
  Settle();
  // The detected graphics values went into the preferences during Restore Default, so Cancel
  // doesn't undo them. The scroll speed, behaviour and music volume below were changed in the
  // controls alone and keep their stored values.
  EXPECT_EQ(thePreferences.mGraphicsQuality, theDetected.mGraphicsQuality);
  EXPECT_EQ(thePreferences.mModelDetail, theDetected.mModelDetail);
  EXPECT_EQ(thePreferences.mShadowQuality, theDetected.mShadowQuality);
  EXPECT_EQ(thePreferences.mGameWindowWidth, theDetected.mGameWindowWidth);
  EXPECT_EQ(thePreferences.mSideScrollSpeed, 5.0f);
  EXPECT_EQ(thePreferences.mUnitDefaultBehavior, 1);
  EXPECT_EQ(thePreferences.mMusicVolume, 0.3f);
  EXPECT_FLOAT_EQ(gConductor->GetVolume(), 0.3f) << "Cancel plays the stored volume again";
}

TEST_F(KDUIESettingsTest, TheDisplayCheckAfterOk) {
  // mRasterizer and mCard are compared only with a recorded rasterizer change, so they have no
  // effect in cases that expect none.
  struct Case {
    const char* mName;
    std::function<void(KDUIESettingsTest&)> mChoose;
    bool mChangeRasterizer;
    uintptr_t mRasterizer, mCard;
    bool mNewMode;
    int32_t mStoredWidth;  ///< "Game Window Width" after OK
  };
  using T = KDUIESettingsTest;
  // A new rasterizer or card is asked for with kkduiChangeRasterizer, and a new mode on the same
  // card with the synchronized pop, never both. The stored width follows the selected line: the
  // second card has just 800 x 600, so changing to it stores 800, while the other rendering system
  // has 1024 x 768. Without a usable line the old 1024 stays.
  const std::vector<Case> kCases = {
      {"another rendering system", [](T& t) { t.Pick(kkdgsRasterizerList, 1); }, true, 1, 0, false, 1024},
      {"another card", [](T& t) { t.Pick(kkdgsCardCombo, 1); }, true, 0, 1, false, 800},
      {"another mode", [](T& t) { t.Pick(kkdgsModeList, 2); }, false, 0, 0, true, 800},
      {"the same mode", [](T&) {}, false, 0, 0, false, 1024},
      // The card changes without refilling the modes: line 2 lies past the
      // one mode of the second card.
      {"a line past the list",
       [](T& t) {
         t.Pick(kkdgsModeList, 2);
         t.List(kkdgsCardCombo).SetCurrentSelection(1);
       },
       false, 0, 0, false, 1024},
      // The second card offers no 4:3 mode: its list is empty.
      {"a card without modes",
       [](T& t) {
         gDisplayModeList[0].mScreens[1].mModes = {Entry(1280, 1024, 32)};
         t.Pick(kkdgsCardCombo, 1);
       },
       false, 0, 0, false, 1024},
  };
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mName);
    const KDPreferenceData theClean = gPreferences.GetData();
    // One case edits the global mode list, so the list is restored along with the preferences.
    const std::vector<KDRasterizerModeList> theModes = gDisplayModeList;
    // Calls recorded for the previous case would otherwise satisfy the checks of this one.
    mGameFlow.clear();
    KDForgetSettingsListTexts();
    OpenFromMainMenu();
    theCase.mChoose(*this);
    PressOk();
    EXPECT_FALSE(SettingsShown());
    bool theChanged = false;
    for (const Call& theCall : mGameFlow) {
      if (theCall.mID != kkduiChangeRasterizer) continue;
      theChanged = true;
      EXPECT_EQ(theCall.mA, theCase.mRasterizer);
      EXPECT_EQ(theCall.mB, theCase.mCard);
    }
    EXPECT_EQ(theChanged, theCase.mChangeRasterizer);
    EXPECT_EQ(Posted(kkduiPopFormSynchronized), theCase.mNewMode) << "bit 8 brings the stored mode with the pop";
    EXPECT_EQ(gPreferences.GetData().mGameWindowWidth, theCase.mStoredWidth);
    gPreferences.GetData() = theClean;
    gDisplayModeList = theModes;
    Manager().PopTo(Form(12), false);
  }
}

TEST_F(KDUIESettingsTest, AFailedSaveKeepsTheFormAndSaysSo) {
  OpenFromMainMenu();
  // Another mode is chosen so that the display check would have something to post if it ran after
  // the failed save.
  Pick(kkdgsModeList, 2);
  // A file where the registry folder should be: no key can be made.
  std::filesystem::remove_all(mFolder / "user");
  std::ofstream(mFolder / "user") << "x";
  PressOk();
  auto* theMessage = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theMessage, nullptr) << "the failure is shown";
  // The message lies over the settings form and has to go before the form can be seen as current
  // again.
  KDCloseOpenDialogs(*this);
  EXPECT_TRUE(SettingsShown());
  EXPECT_FALSE(Posted(kkduiPopFormSynchronized)) << "no display check after a failed save";
  EXPECT_EQ(gPreferences.GetData().mGameWindowWidth, 800) << "the settings act for this run";
}

// In a game OK stores and saves before the display switch it posts runs,
// tells the other players once and goes back to the game screen.
TEST_F(KDUIESettingsTest, InGameOkSavesBeforeTheDisplaySwitchAndGoesBackToTheGame) {
  // The player lives on the stack, so its slot in gWorld must be cleared before the test ends.
  KDPlayer thePlayer(2);
  gWorld.mPlayers[2] = &thePlayer;
  const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
  gWorld.mLocalPlayerIndex = 2;
  std::vector<std::string> theTrace;
  // Whoever takes the message also takes over its reference, so the hook releases it after noting
  // its kind.
  KDGetCommunicationsLink().mSendToAll = [&](KDMessage* inMessage) {
    theTrace.push_back(dynamic_cast<KDMDefaultUnitBehavior*>(inMessage) != nullptr ? "tell" : "other message");
    inMessage->Dereference();
  };
  // Replaces the fixture's recorder for this test. When the switch is asked for, it reads the
  // registry afresh: finding 180000, the three minutes set below, proves that the save was already
  // done.
  KDGetScreenHooks().mGameFlow = [&](uint32_t inID, uintptr_t, uintptr_t) {
    if (inID == kkduiChangeRasterizer) {
      KDPreferences theSaved;
      const bool theStored = theSaved.LoadFromRegistry() == keseOK && theSaved.GetData().mAutoSaveInterval == 180000;
      theTrace.push_back(theStored ? "switch after save" : "switch before save");
    }
  };
  OpenInGame();
  ShowTab(3);
  Slide(kkdgsAutoSaveSlider, 3);
  ShowTab(1);
  // Choosing another card is what makes OK post a display switch at all.
  Pick(kkdgsCardCombo, 1);
  PressOk();
  // The message goes out within OK; the switch runs on the interface
  // thread after it.
  EXPECT_EQ(theTrace, (std::vector<std::string>{"tell", "switch after save"}));
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(11)) << "back to the game screen";
  // The hook refers to locals of this test, so it must be gone before they are.
  KDGetCommunicationsLink().mSendToAll = nullptr;
  gWorld.mLocalPlayerIndex = theSavedLocal;
  gWorld.mPlayers[2] = nullptr;
}

TEST_F(KDUIESettingsTest, InAGameSomeControlsHideAndOkTellsThePlayers) {
  KDPlayer thePlayer(3);
  gWorld.mPlayers[3] = &thePlayer;
  const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
  gWorld.mLocalPlayerIndex = 3;
  std::vector<KDMessage*> theSent;
  // The messages are kept and not released here, because they are examined after OK. The loop near
  // the end of the test gives back their references.
  KDGetCommunicationsLink().mSendToAll = [&](KDMessage* inMessage) { theSent.push_back(inMessage); };
  gPreferences.GetData().mGraphicsQuality = 95;
  gPreferences.GetData().mAmbientSounds = 1;
  gPreferences.GetData().mUseHighQualitySounds = 0;
  gAmbientSoundManager.SetEnabled(true, false);
  std::vector<bool> thePauses;
  // Set before the form opens, so the test can see the text emptied during the game and back again
  // after OK.
  Settings().SetText("kept text");
  // The host hooks are installed once the options menu is up, so the single pause recorded comes
  // from opening the settings.
  OpenInGame([&] {
    KDGetCommunicationsLink().mIsServer = [] { return true; };
    KDGetCommunicationsLink().mRequestServerPause = [&](bool inPause) {
      thePauses.push_back(inPause);
      return true;
    };
  });
  EXPECT_EQ(thePauses, std::vector<bool>{true}) << "the host's game waits while the settings are open";
  EXPECT_EQ(Settings().GetText(), "") << "the form's text is put aside in a game";
  // These controls belong to the video tab, the one showing now, so they are hidden because of the
  // game and not because another tab is in front.
  for (uint32_t theID : {kkdgsModelDetailCombo, kkdgsModelDetailLabel, kkdgsAnimationsCheck, kkdgsQualitySlider,
                         kkdgsQualityLabelA, kkdgsCreditsButton}) {
    EXPECT_FALSE(Control(theID).IsShown()) << theID;
  }
  EXPECT_TRUE(Control(kkdgsQualityNotice).IsShown());
  ShowTab(2);
  EXPECT_FALSE(Control(kkdgsSoundQualityCombo).IsShown());
  EXPECT_FALSE(Control(kkdgsQualityNotice).IsShown()) << "the video tab's notice goes with its tab";
  Click(Control(kkdgsAmbientCheck));
  ShowTab(3);
  Pick(kkdgsBehaviorCombo, 3);
  PressOk();
  EXPECT_EQ(Settings().GetText(), "kept text");
  // Two settings were changed, but only the unit behaviour goes to the other players, and just
  // once.
  ASSERT_EQ(theSent.size(), 1u);
  auto* theBehavior = dynamic_cast<KDMDefaultUnitBehavior*>(theSent[0]);
  ASSERT_NE(theBehavior, nullptr);
  EXPECT_EQ(theBehavior->mPlayerIndex, thePlayer.GetNumber());
  EXPECT_EQ(theBehavior->mBehaviorIndex, 0u);
  EXPECT_FALSE(gAmbientSoundManager.GetEnabled()) << "ambient sound follows its box at once";
  for (KDMessage* theMessage : theSent) theMessage->Dereference();
  // These hooks capture locals by reference and would outlive them, so they are cleared before the
  // test returns.
  KDGetCommunicationsLink().mSendToAll = nullptr;
  KDGetCommunicationsLink().mIsServer = nullptr;
  KDGetCommunicationsLink().mRequestServerPause = nullptr;
  gWorld.mLocalPlayerIndex = theSavedLocal;
  gWorld.mPlayers[3] = nullptr;
}
}  // namespace

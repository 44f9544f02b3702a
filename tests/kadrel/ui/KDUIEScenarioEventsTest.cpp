// The scenario list and the scenario-information screen: what counts as
// something to show, media look-ups, the pages, and the scenario and
// campaign starts on a one-machine host.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ne/NEMessage.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIBlinkingButton.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUIEScenarioEvents.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Pushing form 19 runs event 7 and popping it runs event 10, so most tests drive the information
// screen by Push and Pop alone. The list's form 20 runs event 12 on opening. Buttons 109 and 235
// start hidden, so seeing one shown means that code showed it.
constexpr const char* kScenarioForms = R"(<forms>
  <form id="11" name="Game">
    <control type="label" id="1" rect="0 0 10 10"/>
    <control type="blinkingbutton" id="109" rect="6 560 70 18" visible="0"/>
    <control type="blinkingbutton" id="235" rect="80 560 70 18" visible="0"/>
  </form>
  <form id="19" name="Scenario Information" open-event="7" close-event="10">
    <background id="73" rect="200 90 560 420"/>
    <background id="129" rect="0 0 800 600"/>
    <control type="picture" id="0" rect="40 90 140 100" visible="0"/>
    <control type="button" id="4" rect="40 450 140 32" visible="0"/>
    <control type="button" id="5" rect="40 540 140 36"/>
    <control type="label" id="7" rect="210 100 540 400"/>
    <control type="label" id="8" rect="200 40 560 36"/>
  </form>
  <form id="20" name="Scenarios" open-event="12">
    <control type="filelist" id="3" rect="200 60 400 420"/>
    <control type="button" id="1" rect="200 500 120 36"><event trigger="released" event="101"/></control>
  </form>
  <form id="90" name="Sample"/>
</forms>)";

// Takes the place of the local host, so that a scenario start ends in two counters and no real
// loading begins.
class KDRecordingScenarioHost : public KDLocalHost {
 public:
  bool Start(const UWideString&, bool) override {
    ++mStarts;
    return true;
  }
  // The cast's result is added as 0 or 1, so messages of other types pass through uncounted.
  void Send(NEMessage* inMessage) override { mStartLoading += dynamic_cast<KDMStartLoading*>(inMessage) != nullptr; }
  int mStarts = 0;
  int mStartLoading = 0;
};

// Gives each test a data folder with the three media folders, a recording host and readable
// strings. The information manager is a single object shared by all tests, which is why it is
// reset on the way in and on the way out.
class KDUIEScenarioTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mFolder = std::filesystem::temp_directory_path() /
              ("orvane_scenarios_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(mFolder);
    // Made up front because Touch opens a file without creating its folder, and the open would
    // otherwise fail silently.
    for (const char* theSub : {"Scenarios", "Movies", "Sounds"}) std::filesystem::create_directories(Data() / theSub);
    mOldStartup = gStartupDirectory;
    gStartupDirectory = mFolder.string() + "/";
    mOldPath = gDataPath;
    gDataPath = new FSPath("", Data().string());
    gResource = &mStrings;
    for (uint32_t theID : {7075u, 7076u, 7077u, 7153u, 10070u}) {
      // The text names its id, so a title or message can be checked by number.
      mStrings.SetString(theID, UWideString("text " + std::to_string(theID)));
    }
    KDSetLocalHost(&mHost);
    Information().Reset();
    gPreferences.GetData().mLastScenarioFile = UWideString("");
  }
  void TearDown() override {
    KDCloseOpenDialogs(*this);
    Information().Reset();
    // These flags are set by individual tests and change how the screen opens and starts, so they
    // are cleared here explicitly, after the reset.
    Information().mInGame = Information().mChosenInGame = Information().mCampaign = 0;
    KDSetLocalHost(nullptr);
    gResource = nullptr;
    gDataPath->Dereference();
    gDataPath = mOldPath;
    gStartupDirectory = mOldStartup;
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }
  std::string Forms() const override { return kScenarioForms; }
  static KDUISCIFormManager& Information() { return *KDUISCIFormManager::Get(); }
  std::filesystem::path Data() const { return mFolder / "data"; }
  // One byte is enough where a look-up asks whether the file exists. The same byte is too short
  // for a scenario header, which the Unreadable case makes use of.
  void Touch(const std::filesystem::path& inFile) { std::ofstream(Data() / inFile) << "x"; }
  // Writes a header alone, with no world after it, which is as much as these tests read. A failed
  // assertion in here leaves this helper, not the calling test, which then goes on without the
  // file.
  void WriteScenario(const std::string& inName, const KDPScenarioDescription& inDescription,
                     const std::string& inPassword = "") {
    KDPSaveGameHeader theHeader;
    theHeader.mMajorVersion = 2;
    theHeader.mMinorVersion = 25;
    theHeader.mScenarioDescription = inDescription;
    theHeader.mGameOptions.mProtectedText = UWideString(inPassword);
    FSMemoryFile theFile(1024, true, 1000);
    ASSERT_EQ(theHeader.Save(2, 25, theFile), keseOK);
    const std::vector<unsigned char>& theBytes = theFile.GetBytes();
    std::ofstream theOut(Data() / "Scenarios" / (inName + ".scn"), std::ios::binary);
    theOut.write(reinterpret_cast<const char*>(theBytes.data()), static_cast<std::streamsize>(theBytes.size()));
  }
  std::string Shown() {
    auto* theDialog = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    return theDialog != nullptr ? theDialog->GetMessage() : std::string();
  }
  std::string Text(uint32_t inControl) { return Form(19)->GetControl<UITextLabel>(inControl)->GetText(); }

  std::filesystem::path mFolder;
  std::string mOldStartup;
  FSPath* mOldPath = nullptr;
  UResourceFile mStrings;
  KDRecordingScenarioHost mHost;
};

// mCase becomes part of the test's name. mFile is relative to the data folder and uses forward
// slashes.
struct ShowCase {
  const char* mCase;
  const char* mInstructions;
  const char* mHints;
  const char* mHistory;
  const char* mFile;  ///< a medium present in the data folder, or null
  bool mShows;
};

class KDUIEScenarioShows : public KDUIEScenarioTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(KDUIEScenarioShows, SomethingToShowIsATextOrAMediumFound) {
  const ShowCase& theCase = GetParam();
  KDPScenarioDescription& theDescription = Information().mDescription;
  theDescription.mInstructions = UWideString(theCase.mInstructions);
  theDescription.mHints = UWideString(theCase.mHints);
  theDescription.mHistory = UWideString(theCase.mHistory);
  // All three media share one name, so the folder and ending of the one file created decide which
  // of them is found.
  theDescription.mPicture = theDescription.mMovie = theDescription.mSound = UWideString("Ford");
  if (theCase.mFile != nullptr) Touch(theCase.mFile);
  EXPECT_EQ(Information().HasSomethingToShow(), theCase.mShows);
}

// In the WrongFolder case the sound lies in Movies. A sound is looked for in Sounds and a movie by
// another ending, so neither look-up finds it and the result is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDUIEScenarioShows,
    ::testing::Values(ShowCase{"Nothing", "", "", "", nullptr, false},
                      ShowCase{"Instructions", "Hold the ford", "", "", nullptr, true},
                      ShowCase{"Hints", "", "Walls first", "", nullptr, true},
                      ShowCase{"History", "", "", "Long ago", nullptr, true},
                      ShowCase{"Targa", "", "", "", "Scenarios/Ford.tga", true},
                      ShowCase{"Movie", "", "", "", "Movies/Ford.bik", true},
                      ShowCase{"Sound", "", "", "", "Sounds/Ford.mp3", true},
                      ShowCase{"WrongFolder", "", "", "", "Movies/Ford.mp3", false}),
    [](const auto& inInfo) { return std::string(inInfo.param.mCase); });

TEST_F(KDUIEScenarioTest, AJpegPictureWinsAndANameLeavingItsFolderFindsNothing) {
  Touch("Scenarios/Ford.tga");
  Touch("Scenarios/Ford.jpg");
  // Placed in the data folder, one level above Scenarios, so "..\Secret" would find a real file if
  // the name were simply joined to the folder. The refusal is thus about the name, not about a
  // missing file.
  Touch("Secret.jpg");
  Information().mDescription.mPicture = UWideString("Ford");
  ASSERT_TRUE(Information().LookUpPicture());
  EXPECT_NE(Information().GetPictureFile()->GetFileName().find("Ford.jpg"), std::string::npos);
  for (const char* theName : {"..\\Secret", "../Secret", "C:Secret"}) {
    Information().mDescription.mPicture = UWideString(theName);
    EXPECT_FALSE(Information().LookUpPicture()) << theName;
    // The first look-up had found Ford.jpg. A failed one must clear that result, or the old
    // picture would be shown for the new scenario.
    EXPECT_EQ(Information().GetPictureFile(), nullptr);
  }
}

TEST_F(KDUIEScenarioTest, ChoosingAScenarioStartsItAndRemembersIt) {
  KDPScenarioDescription theDescription;
  theDescription.mInstructions = UWideString("Hold the ford");
  WriteScenario("Ford", theDescription);
  // The remembered name is what selects the line when form 20 opens, so the button can be fired
  // without a click in the list.
  gPreferences.GetData().mLastScenarioFile = UWideString("Ford");
  gUIManager->Push(Form(20), true);
  int32_t theSelected = -1;
  auto* theList = dynamic_cast<UIListBoxBase*>(Form(20)->GetControlByID(3));
  ASSERT_EQ(theList->GetCurrentSelection(theSelected), 0);
  Form(20)->GetControlByID(1)->FireTrigger(kuitrReleased, 0);
  Settle();
  EXPECT_EQ(Information().mDescription.mInstructions.ToUTF8(), "Hold the ford");
  EXPECT_EQ(mHost.mStartLoading, 1);
  EXPECT_EQ(gPreferences.GetData().mLastScenarioFile.ToUTF8(), "Ford");
  KDGameOptions& theOptions = KDGetWorldSetupOptions();
  EXPECT_EQ(theOptions.mGameKind, kkdgkScenario);
  // The options keep the file name with its ending, "Ford.scn", while the preference above keeps
  // the bare "Ford".
  EXPECT_EQ(theOptions.mMapType.ToUTF8(), "Ford.scn");
}

// With an mWrite that is neither "header" nor "garbage", no file is made, which is the Missing
// case.
struct RefusedScenario {
  const char* mCase;
  const char* mWrite;  ///< "header", "garbage" or nothing
  const char* mPassword;
  const char* mMessage;
};

class KDUIEScenarioRefusals : public KDUIEScenarioTest, public ::testing::WithParamInterface<RefusedScenario> {};

// A refusal shows its message and leaves no scenario file set in the manager, so a later start
// cannot pick up the refused one.
TEST_P(KDUIEScenarioRefusals, MissingUnreadableOrProtectedScenariosAreNotStarted) {
  const RefusedScenario& theCase = GetParam();
  if (std::string(theCase.mWrite) == "header") WriteScenario("Ford", {}, theCase.mPassword);
  if (std::string(theCase.mWrite) == "garbage") Touch("Scenarios/Ford.scn");
  // Gives the message dialog an ordinary form to open over.
  gUIManager->Push(Form(90), true);
  EXPECT_FALSE(KDChooseScenario("Ford"));
  Settle();
  EXPECT_EQ(Shown(), theCase.mMessage);
  EXPECT_EQ(mHost.mStarts, 0);
  EXPECT_EQ(Information().GetScenarioFile(), nullptr);
}

// Missing and unreadable files share message 7153. A protected scenario is readable but is turned
// down with 10070; no password is asked for on this path.
INSTANTIATE_TEST_SUITE_P(Cases, KDUIEScenarioRefusals,
                         ::testing::Values(RefusedScenario{"Missing", "", "", "text 7153"},
                                           RefusedScenario{"Unreadable", "garbage", "", "text 7153"},
                                           RefusedScenario{"Password", "header", "ember", "text 10070"}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mCase); });

TEST_F(KDUIEScenarioTest, NothingToShowStartsAtOnceAndNoMovieNarratesThenBriefs) {
  WriteScenario("Plain", {});
  auto theSpec = std::make_unique<FSFileSpec>("", (Data() / "Scenarios").string(), "Plain.scn");
  // The manager takes ownership of the file specification, so theSpec is empty after this line.
  Information().SetScenarioFile(std::move(theSpec));
  gUIManager->Push(Form(19), true);
  EXPECT_EQ(Form(19)->GetFormManager(), &Information()) << "the form keeps its manager";
  // The form is still being opened at this point. The start is queued and runs in Settle, which is
  // why the count is 0 before it and 1 after it.
  EXPECT_EQ(gUIManager->GetPendingEventCount(), 1u) << "the start waits in the interface's queue";
  EXPECT_EQ(mHost.mStartLoading, 0);
  Settle();
  EXPECT_EQ(mHost.mStartLoading, 1) << "the start ran without the screen";
  gUIManager->Pop(true);

  Information().mDescription.mInstructions = UWideString("Hold the ford");
  Information().mDescription.mHints = UWideString("Walls first");
  gUIManager->Push(Form(19), true);
  Settle();
  // Still the 1 from the first half: with a text to show, opening the screen does not start
  // anything by itself.
  EXPECT_EQ(mHost.mStartLoading, 1);
  EXPECT_EQ(Text(8), "text 7075") << "the movie step found no movie: narration, then the briefing";
  EXPECT_TRUE(Form(19)->GetEntityGroupEnabled(kkdsiNarrationGroup)) << "the narration step ran";
  EXPECT_EQ(KDGetNarrationSound(), -1) << "no narration file, nothing plays";
  EXPECT_EQ(Text(7), "Hold the ford");
  EXPECT_TRUE(Form(19)->GetControlByID(5)->IsShown());
  EXPECT_FALSE(Form(19)->GetControlByID(0)->IsShown()) << "no picture";
  // Event 96 turns to the hints page, which changes both the title in control 8 and the text in
  // control 7.
  UIEvent* theHints = KDUIManagerFixture::Manager().CreateControlEvent(Form(19), 96);
  theHints->ProcessEvent(Form(19), 0);
  theHints->Dereference();
  EXPECT_EQ(Text(8), "text 7077");
  EXPECT_EQ(Text(7), "Walls first");
}

TEST_F(KDUIEScenarioTest, TheMapPictureIsOneFullScreenBackgroundKeptWhileItIsTheSame) {
  Touch("Scenarios/Ford.jpg");
  Information().mDescription.mPicture = UWideString("Ford");
  Information().mDescription.mInstructions = UWideString("Hold the ford");
  gUIManager->Push(Form(19), true);
  Settle();
  // The pointer is kept to check identity later: reopening with the same picture must return this
  // very object, not an equal new one.
  const UIBackground* const theMap = Form(19)->GetBackgroundByID(kkdsiMapBackground);
  ASSERT_NE(theMap, nullptr);
  // The picture's name already includes its folder, so adding the folder again would give
  // "Scenarios\Scenarios\Ford.jpg".
  EXPECT_EQ(theMap->GetPicture(), "Scenarios\\Ford.jpg") << "the folder is named once";
  // Index 0 is drawn first. At any later place the full-screen picture would cover the panel
  // behind the text.
  EXPECT_EQ(Form(19)->GetBackgroundAt(0), theMap) << "drawn under the text's panel";
  EXPECT_TRUE(Form(19)->GetControlByID(kkdsiPictureControl)->IsShown());

  // Opening again on the same picture keeps the background it made.
  UIEvent* theOpen = KDCreateScenarioFormEvent(7);
  theOpen->ProcessEvent(Form(19), 0);
  EXPECT_EQ(Form(19)->GetBackgroundByID(kkdsiMapBackground), theMap);

  // Event 98 turns to the map page, which clears the text and hides the title and text panel
  // instead of removing them.
  UIEvent* theMapPage = KDUIManagerFixture::Manager().CreateControlEvent(Form(19), 98);
  theMapPage->ProcessEvent(Form(19), 0);
  theMapPage->Dereference();
  EXPECT_FALSE(Form(19)->GetControlByID(kkdsiTitleControl)->IsShown());
  EXPECT_FALSE(Form(19)->GetBackgroundByID(kkdsiTextBackground)->GetShown()) << "only the map remains";
  EXPECT_EQ(Text(kkdsiTextControl), "");

  // A scenario without a picture, and one whose name leaves its folder, show none.
  for (const char* thePicture : {"", "..\\Ford"}) {
    Information().mDescription.mPicture = UWideString(thePicture);
    theOpen->ProcessEvent(Form(19), 0);
    // The background is removed, not just hidden, so theMap must not be used from here on. The
    // second name would point outside Scenarios and is treated like no picture at all.
    EXPECT_EQ(Form(19)->GetBackgroundByID(kkdsiMapBackground), nullptr) << thePicture;
    EXPECT_FALSE(Form(19)->GetControlByID(kkdsiPictureControl)->IsShown()) << thePicture;
  }
  Information().mDescription.mPicture = UWideString("Ford");
  theOpen->ProcessEvent(Form(19), 0);
  theOpen->Dereference();
  // Confirms that the picture is back before the Pop; without this, the null check after closing
  // would pass even if closing did nothing.
  ASSERT_NE(Form(19)->GetBackgroundByID(kkdsiMapBackground), nullptr);
  gUIManager->Pop(true);
  EXPECT_EQ(Form(19)->GetBackgroundByID(kkdsiMapBackground), nullptr) << "closing lets the picture go";
}

TEST_F(KDUIEScenarioTest, ANewScenarioTextBlinksTheGameFormsBriefingButtonsUntilTheScreenCloses) {
  auto* theGame = dynamic_cast<KDUIFMainGame*>(Manager().GetMainGameForm());
  ASSERT_NE(theGame, nullptr);
  auto* theFirst = dynamic_cast<UIBlinkingButton*>(theGame->GetControlByID(kkdsiBriefingButton));
  auto* theSecond = dynamic_cast<UIBlinkingButton*>(theGame->GetControlByID(kkdsiSecondBriefingButton));
  ASSERT_NE(theFirst, nullptr);
  ASSERT_NE(theSecond, nullptr);
  // One call drives both buttons and the game form's own flag. The three must change together, as
  // the flag is what the form's saves carry.
  Information().SetBriefingButtonsBlinking(true);
  EXPECT_TRUE(theFirst->GetIsBlinking());
  EXPECT_TRUE(theSecond->GetIsBlinking());
  EXPECT_TRUE(theSecond->IsShown()) << "the second button shows only while blinking";
  EXPECT_EQ(theGame->mScenarioInfoBlinking, 1) << "the game form keeps the flag for its saves";
  // Reading the briefing and closing the screen ends the blinking.
  Information().mDescription.mInstructions = UWideString("Hold the ford");
  gUIManager->Push(Form(19), true);
  Settle();
  // Popping runs the form's close event, which stops the blinking and hides the second button
  // again.
  gUIManager->Pop(true);
  EXPECT_FALSE(theFirst->GetIsBlinking());
  EXPECT_FALSE(theSecond->GetIsBlinking());
  EXPECT_FALSE(theSecond->IsShown());
  EXPECT_EQ(theGame->mScenarioInfoBlinking, 0);
}

// mInGame and mChosenInGame are separate flags: the first is set when the screen lies over the
// game it describes, the second when a scenario is picked while a game runs.
struct BriefingOpening {
  const char* mCase;
  uint8_t mInGame;
  uint8_t mChosenInGame;
  uint32_t mFirstLine;  ///< of the briefing when the screen opens
};

class KDUIEScenarioBriefingEnd : public KDUIEScenarioTest, public ::testing::WithParamInterface<BriefingOpening> {};

TEST_P(KDUIEScenarioBriefingEnd, OnlyTheScreenOverItsGameOpensTheBriefingAtItsEnd) {
  const BriefingOpening& theCase = GetParam();
  Information().mDescription.mInstructions = UWideString("Hold the ford\nWalls first\nThe river rises");
  Information().mInGame = theCase.mInGame;
  Information().mChosenInGame = theCase.mChosenInGame;
  gUIManager->Push(Form(19), true);
  Settle();
  auto* const theArea = dynamic_cast<UITextLabel*>(Form(19)->GetControlByID(7));
  ASSERT_NE(theArea, nullptr);
  EXPECT_EQ(Text(8), "text 7075");
  EXPECT_EQ(theArea->GetStartingDisplayLine(), theCase.mFirstLine);
  // Control 5 is hidden when the screen lies over its running game and shown in the other case.
  EXPECT_EQ(Form(19)->GetControlByID(5)->IsShown(), theCase.mInGame == 0);
  // Asked for again, the briefing starts at its top.
  UIEvent* const theBriefing = KDUIManagerFixture::Manager().CreateControlEvent(Form(19), 95);
  theBriefing->ProcessEvent(Form(19), 0);
  theBriefing->Dereference();
  EXPECT_EQ(theArea->GetStartingDisplayLine(), 0u);
  gUIManager->Pop(true);
}

INSTANTIATE_TEST_SUITE_P(Openings, KDUIEScenarioBriefingEnd,
                         ::testing::Values(BriefingOpening{"OverItsGame", 1, 0, 2},
                                           BriefingOpening{"ChosenInAGame", 0, 1, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mCase); });

/// In a running campaign game the scenario's media are those of the
/// campaign's own folder; a lone scenario's name finds nothing there.
TEST_F(KDUIEScenarioTest, ACampaignGameFindsItsPictureInTheCampaignsFolder) {
  std::filesystem::create_directories(Data() / "Scenarios" / "Tessu");
  // The picture exists in the campaign's folder alone; Scenarios itself has no Landing.jpg. That
  // is what makes the second call below come out false.
  Touch("Scenarios/Tessu/Landing.jpg");
  auto* const theScenario = new KDScenarioManager();
  theScenario->mDescription.mPicture = UWideString("Landing");
  // The world takes ownership of the manager here, and the reset further down deletes it.
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theScenario);
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkCampaignScenario;
  theOptions.mText1 = UWideString("Tessu");
  KDGameOptions* const theOldOptions = gWorld.mGameOptions;
  // Points the world at a local object, so the old pointer must be back before the test returns.
  // The same holds for gCommunications below.
  gWorld.mGameOptions = &theOptions;
  KDCommunications theCommunications(true);
  KDCommunications* const theOldCommunications = gCommunications;
  gCommunications = &theCommunications;
  gWorld.mGameInProgress = true;
  // The results are stored now and checked after the globals are restored, so the checks
  // themselves run with the world back in its former state.
  const bool theCampaignShows = KDShowScenarioInformation();
  const std::string thePicture = Information().mDescription.mPicture.ToUTF8();
  // Changing the kind of game is the one difference between the two calls. The manager's picture
  // is still "Landing", now looked for directly in Scenarios.
  theOptions.mGameKind = kkdgkScenario;
  const bool theLoneShows = KDShowScenarioInformation();
  Settle();
  gWorld.mGameInProgress = false;
  gCommunications = theOldCommunications;
  gWorld.mGameOptions = theOldOptions;
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
  EXPECT_TRUE(theCampaignShows);
  // The folder comes from mText1 and is put before the scenario's own name: "Tessu" and "Landing"
  // give "Tessu\Landing".
  EXPECT_EQ(thePicture, "Tessu\\Landing");
  EXPECT_FALSE(theLoneShows);
}

struct CampaignCase {
  int32_t mDifficulty;
  int32_t mSlider;
};

// Runs the start event directly, without opening the information screen, so the options come from
// the manager's fields alone.
class KDUIECampaignStart : public KDUIEScenarioTest, public ::testing::WithParamInterface<CampaignCase> {};

TEST_P(KDUIECampaignStart, ACampaignScenarioTakesItsDifficultyAndLeavesTheLastScenario) {
  WriteScenario("Tessu1", {});
  Information().SetScenarioFile(std::make_unique<FSFileSpec>("", (Data() / "Scenarios").string(), "Tessu1.scn"));
  // This flag makes the start a campaign one: the game kind becomes kkdgkCampaignScenario, and
  // mDifficulty is carried into the options.
  Information().mCampaign = 1;
  Information().mDifficulty = GetParam().mDifficulty;
  KDGetCampaignFormManager()->mChecksum = 77;
  UIEvent* theStart = KDCreateScenarioStartEvent();
  theStart->ProcessEvent(nullptr, 0);
  theStart->Dereference();
  KDGameOptions& theOptions = KDGetWorldSetupOptions();
  EXPECT_EQ(theOptions.mGameKind, kkdgkCampaignScenario);
  EXPECT_EQ(theOptions.mDifficultyLevel, GetParam().mDifficulty);
  EXPECT_EQ(theOptions.mDifficultySlider, GetParam().mSlider);
  // A campaign start must not overwrite the remembered lone scenario; SetUp left it empty and it
  // has to stay so.
  EXPECT_EQ(gPreferences.GetData().mLastScenarioFile.ToUTF8(), "");
  EXPECT_EQ(mHost.mStartLoading, 1);
}

// Levels 0, 1 and 2 give slider values 3, 6 and 9, three steps per level. Level 7 lies outside
// that range and gives 1, while the level itself is still stored as 7.
INSTANTIATE_TEST_SUITE_P(Difficulties, KDUIECampaignStart,
                         ::testing::Values(CampaignCase{0, 3}, CampaignCase{1, 6}, CampaignCase{2, 9},
                                           CampaignCase{7, 1}));
}  // namespace

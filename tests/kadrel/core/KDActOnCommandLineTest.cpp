// Acting on the command line: the decision table, the rebuilt line of the
// entry, and the saved-game conversion in a temporary data folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/es/ESDebugOut.h"
#include "engine/u/URegistry.h"
#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/core/KDCommandLine.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDWorldOptions.h"
#include "engine/fs/FSPath.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDPreferences.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"

namespace fs = std::filesystem;

namespace {
// Checks the path from process arguments to effect: the arguments are joined into one line, the
// line is decided into an action with its values, and the action is carried out through a
// replaceable services object. Tables of cases drive these steps, and a recording services class
// notes the calls so that their order can be compared too. The conversion tests run on real files
// with their own load and save hooks and a fixed clock. Services, hooks, clock and registry
// folders are shared by the whole process, so the test classes install them in SetUp and put them
// back in TearDown.
std::string ReadLog(const fs::path& inPath) {
  std::ifstream theFile(inPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(theFile), std::istreambuf_iterator<char>());
}

// One command line and the values expected from it. mCount is the number of actions recognised, so
// 0 goes with mAction 0 and 2 marks a line that asks for two things. Values the line does not give
// are expected as empty text, not as an error.
struct KDActionCase {
  const char* mLine;
  int32_t mAction;
  int32_t mCount;
  const char* mArgument;
  const char* mPlayerName;
  const char* mProfileID;
  bool mEditor;
};
class KDCommandLineDecision : public ::testing::TestWithParam<KDActionCase> {};

TEST_P(KDCommandLineDecision, GivesTheActionAndItsValues) {
  const KDActionCase& theCase = GetParam();
  const KDCommandLineAction theAction = KDDecideCommandLineAction(UWideString(theCase.mLine));
  EXPECT_EQ(theAction.mAction, theCase.mAction);
  EXPECT_EQ(theAction.mCount, theCase.mCount);
  // ToUTF8 yields a string object, so these checks compare contents with the C string of the case
  // and not addresses.
  EXPECT_EQ(theAction.mArgument.ToUTF8(), theCase.mArgument);
  EXPECT_EQ(theAction.mPlayerName.ToUTF8(), theCase.mPlayerName);
  EXPECT_EQ(theAction.mProfileID.ToUTF8(), theCase.mProfileID);
  EXPECT_EQ(theAction.mEditor, theCase.mEditor);
}

// The action numbers are 0 none, 1 host, 2 join, 3 update saved games and 4 load. Option words
// match whatever their case, and longer words with the same beginning match too, as -hostgamexyz
// shows. The argument must be quoted and directly follow its own word: in -hostgame -playername
// "me" the quoted text goes to the player name and hosting is not counted. With two actions the
// later one supplies mAction and mArgument while mCount becomes 2. The editor word sets only its
// flag and leaves the count alone.
INSTANTIATE_TEST_SUITE_P(
    Lines, KDCommandLineDecision,
    ::testing::Values(
        KDActionCase{"", 0, 0, "", "", "", false},
        KDActionCase{"-hostgame \"My Game\" -playername \"me\" -pid \"77\" -pass \"pw\"", 1, 1, "My Game", "me", "77",
                     false},
        KDActionCase{"-joinbyip \"10.0.0.2\" -playername \"me\"", 2, 1, "10.0.0.2", "me", "", false},
        KDActionCase{"-update_saved_games", 3, 1, "", "", "", false},
        KDActionCase{"-loadgame \"First Siege\"", 4, 1, "First Siege", "", "", false},
        // Two actions: counted, and neither is done.
        KDActionCase{"-hostgame \"a\" -loadgame \"b\"", 4, 2, "b", "", "", false},
        // Without quotes there is no argument and no action.
        KDActionCase{"-hostgame My Game", 0, 0, "", "", "", false},
        KDActionCase{"-HostGame \"g\"", 1, 1, "g", "", "", false},
        KDActionCase{"-hostgamexyz \"g\"", 1, 1, "g", "", "", false},
        KDActionCase{"-scenarioeditor", 0, 0, "", "", "", true},
        KDActionCase{"-scenarioeditor -loadgame \"b\"", 4, 1, "b", "", "", true},
        KDActionCase{"-hostgame -playername \"me\"", 0, 0, "", "me", "", false},
        KDActionCase{"-loadgame", 0, 0, "", "", "", false},
        KDActionCase{"-loadgame \"\"", 0, 0, "", "", "", false},
        // The headless test words are no action and leave one alone.
        KDActionCase{"-randomgame -seed \"5\" -players \"2\" -ticks \"100\"", 0, 0, "", "", "", false},
        KDActionCase{"-randomgame -update_saved_games -ticks \"10\"", 3, 1, "", "", "", false}));

// Arguments as the process receives them, after the shell has removed its quotes, and the single
// line expected from them.
struct KDJoinCase {
  std::vector<std::string> mArguments;
  const char* mLine;
};
class KDCommandLineJoin : public ::testing::TestWithParam<KDJoinCase> {};

TEST_P(KDCommandLineJoin, QuotesArgumentsTheShellUnquoted) {
  EXPECT_EQ(KDJoinCommandLineArguments(GetParam().mArguments), GetParam().mLine);
}

// Words starting with a dash stay as they are and other arguments get quotes, even a plain 100,
// because the decision step ignores unquoted values. An argument already wrapped in quotes is not
// wrapped twice. One with a quote inside, a"b, is passed on without added quotes. No arguments
// give an empty line.
INSTANTIATE_TEST_SUITE_P(
    Arguments, KDCommandLineJoin,
    ::testing::Values(KDJoinCase{{}, ""}, KDJoinCase{{"-hostgame", "My Game"}, "-hostgame \"My Game\""},
                      KDJoinCase{{"-hostgame", "\"My Game\""}, "-hostgame \"My Game\""},
                      KDJoinCase{{"-loadgame", "a\"b"}, "-loadgame a\"b"},
                      KDJoinCase{{"-update_saved_games"}, "-update_saved_games"},
                      KDJoinCase{{"-ticks", "100", "-seed", "7"}, "-ticks \"100\" -seed \"7\""}));

// Runs both steps together. Joined without new quotes the line would read -hostgame My Game, which
// the decision table expects to give no action at all.
TEST(KDCommandLineJoinAndDecide, AQuotedNameReachesTheAction) {
  const KDCommandLineAction theAction =
      KDDecideCommandLineAction(UWideString(KDJoinCommandLineArguments({"-hostgame", "My Game"})));
  EXPECT_EQ(theAction.mAction, kkdclHost);
  EXPECT_EQ(theAction.mArgument.ToUTF8(), "My Game");
}

// ---------------------------------------------------------------- actions
/// Services that note each call as one line.
class KDRecordingServices : public KDCommandLineServices {
 public:
  // Both values are written into the note, so a swapped profile ID and password would show up as a
  // different text.
  void LogInToOnlineService(const UWideString& inProfileID, const UWideString& inPassword) override {
    mCalls.push_back("log in " + inProfileID.ToUTF8() + " " + inPassword.ToUTF8());
  }
  void PushForm(uint32_t inForm) override { mCalls.push_back("push " + std::to_string(inForm)); }
  void SetQuickStartFlags() override { mCalls.push_back("quick start"); }
  // The note reads event, argument, form: "KDUIEMSEMultiPlayer 1 on 12" is that event with
  // argument 1 sent to form 12.
  void ProcessFormEvent(uint32_t inForm, const char* inEvent, int32_t inArgument) override {
    mCalls.push_back(std::string(inEvent) + " " + std::to_string(inArgument) + " on " + std::to_string(inForm));
  }
  void SetLobbyPlayerName(const UWideString& inName) override { mCalls.push_back("name " + inName.ToUTF8()); }
  // GoThroughTheServicesInOrder recognises a started game by the word "queue" at the front of this
  // note, so the two must change together.
  void QueueJoinOrHost(int32_t inMode, const UWideString& inArgument, const UWideString& inPlayerName) override {
    mCalls.push_back("queue " + std::to_string(inMode) + " " + inArgument.ToUTF8() + " " + inPlayerName.ToUTF8());
  }
  bool HostSavedGame(const std::string& inFileName) override {
    mCalls.push_back("host " + inFileName);
    return mHostStarts;
  }
  // Notes in call order. The tests compare the whole list, so an extra, missing or reordered call
  // fails them.
  std::vector<std::string> mCalls;
  // The answer HostSavedGame gives; a test sets it to false to play a host that does not start.
  bool mHostStarts = true;
};

// A command line and the complete list of service calls it must cause, in order.
struct KDActCase {
  const char* mLine;
  std::vector<std::string> mCalls;
};
class KDCommandLineActions : public ::testing::TestWithParam<KDActCase> {
 protected:
  // Starts from an empty folder named after the process ID, so test processes running at the same
  // time do not share one. The started flag is a global and is reset here because an earlier test
  // may have set it.
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("orvane_actions_" + std::to_string(::getpid()));
    fs::remove_all(mRoot);
    KDUseTestRegistry(mRoot);
    KDSetCommandLineServices(&mServices);
    gStartedFromCommandLine = false;
  }
  void TearDown() override {
    // The installed services are a member of this test object, so the global pointer has to be
    // cleared before the object is destroyed.
    KDSetCommandLineServices(nullptr);
    gStartedFromCommandLine = false;
    URegistry::DiscardPendingChanges();
    URegistry::SetFolders("", "");
    fs::remove_all(mRoot);
  }
  fs::path mRoot;
  KDRecordingServices mServices;
};

TEST_P(KDCommandLineActions, GoThroughTheServicesInOrder) {
  // Starts as true so that the check below proves the function itself wrote false, rather than
  // leaving the variable alone.
  bool theFailed = true;
  EXPECT_TRUE(KDActOnCommandLine(UWideString(GetParam().mLine), theFailed));
  EXPECT_FALSE(theFailed);
  EXPECT_EQ(mServices.mCalls, GetParam().mCalls);
  const bool theStarted = !GetParam().mCalls.empty() && GetParam().mCalls.back().rfind("queue", 0) == 0;
  EXPECT_EQ(gStartedFromCommandLine, theStarted);
  // Hosting and joining also store the player name in the preferences; each case that queues a
  // game uses the name "me".
  if (theStarted) EXPECT_EQ(gPreferences.GetData().mPlayerName.ToUTF8(), "me");
}

// Each case pushes form 12, the main menu. Hosting and joining set the quick start flags before
// that push, then log in, set the lobby name and queue last, with mode 0 for host and 2 for join.
// When joining is combined with the editor word, the join is done and form 9 is not pushed. Cases
// that fall back still return true with no failure reported.
INSTANTIATE_TEST_SUITE_P(
    Lines, KDCommandLineActions,
    ::testing::Values(
        KDActCase{"", {"push 12"}},
        KDActCase{"-scenarioeditor", {"push 12", "push 9", "KDUIEEEEScenarioEditor 1 on 12"}},
        KDActCase{"-hostgame \"My Game\" -playername \"me\" -pid \"77\" -pass \"pw\"",
                  {"quick start", "push 12", "KDUIEMSEMultiPlayer 1 on 12", "log in 77 pw", "name me",
                   "queue 0 My Game me"}},
        KDActCase{"-joinbyip \"10.0.0.2\" -playername \"me\" -pid \"77\" -pass \"pw\" -scenarioeditor",
                  {"quick start", "push 12", "KDUIEMSEMultiPlayer 1 on 12", "log in 77 pw", "name me",
                   "queue 2 10.0.0.2 me"}},
        // A missing value falls back to the main menu without a word.
        KDActCase{"-hostgame \"g\" -playername \"me\" -pid \"77\"", {"push 12"}},
        KDActCase{"-joinbyip \"h\" -pid \"77\" -pass \"pw\"", {"push 12"}},
        // Two actions do neither.
        KDActCase{"-hostgame \"a\" -loadgame \"b\" -playername \"me\" -pid \"77\" -pass \"pw\"", {"push 12"}},
        // A saved game that is not there, or a name leaving its folder.
        KDActCase{"-loadgame \"Nowhere\"", {"push 12"}},
        KDActCase{"-loadgame \"../../secret\"", {"push 12"}}));

TEST_F(KDCommandLineActions, AFoundSavedGameIsSetUpForLoading) {
  fs::create_directories(mRoot / "data" / "Saved Games");
  std::ofstream(mRoot / "data" / "Saved Games" / "Found.kds") << "a game";
  // The data path and the world options are globals that TearDown does not restore, so this test
  // keeps the former values and puts them back at its end. EXPECT checks do not leave the
  // function, so a failed one still reaches those lines.
  FSPath* const theSaved = gDataPath;
  gDataPath = new FSPath("", (mRoot / "data").string());
  KDGameOptions& theOptions = KDGetWorldSetupOptions();
  const KDGameOptions theBefore = theOptions;
  // Set to a value other than the expected 2, so that the later check shows the load request
  // changed it.
  theOptions.mGameKind = 0;
  bool theFailed = true;
  EXPECT_TRUE(KDActOnCommandLine(UWideString("-loadgame \"Found.kds\""), theFailed));
  // Hosting is tried before anything is shown. Only when it succeeds are the quick start flags
  // set, which is why "quick start" is absent in the second half of the test.
  EXPECT_EQ(mServices.mCalls, (std::vector<std::string>{"host Found.kds", "quick start", "push 12"}));
  EXPECT_EQ(theOptions.mGameKind, 2);
  EXPECT_EQ(theOptions.mMapType.ToUTF8(), "Found.kds");
  // A host that does not start leaves the plain main menu.
  mServices.mCalls.clear();
  mServices.mHostStarts = false;
  EXPECT_TRUE(KDActOnCommandLine(UWideString("-loadgame \"Found.kds\""), theFailed));
  EXPECT_EQ(mServices.mCalls, (std::vector<std::string>{"host Found.kds", "push 12"}));
  theOptions = theBefore;
  delete gDataPath;
  gDataPath = theSaved;
}

// Uses the plain services class, not the recording one, because its own log output is what is
// examined.
TEST(KDCommandLineServicesLog, NeverShowsThePasswordOrTheProfileID) {
  const fs::path theLog = fs::temp_directory_path() / ("orvane_services_" + std::to_string(::getpid()) + ".log");
  fs::remove(theLog);
  ESSetDebugLogFile(theLog.string());
  KDCommandLineServices theServices;
  theServices.LogInToOnlineService(UWideString("profile-4711"), UWideString("secret-pw"));
  theServices.QueueJoinOrHost(0, UWideString("My Game"), UWideString("me"));
  ESSetDebugLogFile("");
  const std::string theText = ReadLog(theLog);
  // Finding the game name proves that the log was written and read back; without it the two checks
  // for absent text would also pass on an empty file.
  EXPECT_NE(theText.find("My Game"), std::string::npos);
  EXPECT_EQ(theText.find("profile-4711"), std::string::npos);
  EXPECT_EQ(theText.find("secret-pw"), std::string::npos);
  fs::remove(theLog);
}

// ------------------------------------------------------------ conversion
std::vector<std::string> sConverted;
// Names given to the load and save hooks, in call order. They live outside the test class because
// the hook lambdas capture nothing and so cannot reach its members; SetUp clears them for each
// test.
std::vector<std::string> sWritten;

// A file that cannot be opened reads as an empty string, so a missing log fails the text
// comparison instead of stopping the test.
std::string ReadFile(const fs::path& inPath) { return ReadLog(inPath); }

// Replaces any existing content. The folder must already exist, since a stream does not create one
// and the failure would go unnoticed here.
void WriteFile(const fs::path& inPath, const std::string& inText) {
  std::ofstream theFile(inPath, std::ios::binary);
  theFile << inText;
}

class KDConvertSavedGamesTest : public ::testing::Test {
 protected:
  // Lays out one file for each situation: a good game, one that fails to read, one already
  // carrying the UPDATED prefix, a file with another extension, and a scenario in the second
  // folder.
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("orvane_convert_" + std::to_string(::getpid()));
    fs::remove_all(mRoot);
    fs::create_directories(mRoot / "Saved Games");
    fs::create_directories(mRoot / "Scenarios");
    WriteFile(mRoot / "Saved Games" / "Old Game.kds", "game");
    WriteFile(mRoot / "Saved Games" / "Damaged.kds", "bad");
    WriteFile(mRoot / "Saved Games" / "UPDATED Earlier.kds", "game");
    WriteFile(mRoot / "Saved Games" / "notes.txt", "text");
    WriteFile(mRoot / "Scenarios" / "Coast.scn", "game");
    // The current hooks are kept for TearDown, and the new set starts as a copy so that hooks not
    // replaced below stay as they were.
    mSaved = KDGetEntrySaveLoadHooks();
    KDSaveLoadHooks theHooks = mSaved;
    // A stand-in of the saved-game reader and writer: "bad" files fail to
    // read; a written file holds what was read.
    theHooks.mLoadAtOnce = [](const std::string& inFolder, const std::string& inName) {
      sConverted.push_back(inName);
      // Folder and name are joined without a separator, so the folder has to arrive with one at
      // its end.
      return ReadFile(inFolder + inName) == "bad" ? keseReadFailed : keseOK;
    };
    theHooks.mSaveAs = [](const std::string& inFolder, const std::string& inName) {
      sWritten.push_back(inName);
      WriteFile(inFolder + inName, "game");
      return keseOK;
    };
    KDSetEntrySaveLoadHooks(theHooks);
    // A fixed time makes the log's first line predictable. tm_year counts from 1900 and tm_mon
    // from 0, so 126, 2 and 7 appear as 03/07/2026.
    KDSetConversionClock([] {
      std::tm theTime{};
      theTime.tm_year = 126;
      theTime.tm_mon = 2;
      theTime.tm_mday = 7;
      theTime.tm_hour = 9;
      theTime.tm_min = 5;
      theTime.tm_sec = 3;
      return theTime;
    });
    sConverted.clear();
    sWritten.clear();
  }
  void TearDown() override {
    KDSetEntrySaveLoadHooks(mSaved);
    KDSetConversionClock(nullptr);
    fs::remove_all(mRoot);
  }
  // Ends in a slash because callers append file names directly.
  std::string Data() const { return mRoot.string() + "/"; }

  fs::path mRoot;
  KDSaveLoadHooks mSaved;
};

TEST_F(KDConvertSavedGamesTest, ConvertsEveryGameOnceAndLogsEachFile) {
  const std::string theLog = Data() + "saved game conversion.log";
  // The old text must be gone from the log afterwards: a run replaces the log and does not append
  // to it.
  WriteFile(theLog, "an old log");
  EXPECT_FALSE(KDConvertSavedGames(Data(), theLog)) << "a failed file makes the conversion fail";
  // The saved games come first in name order, then the scenarios. A failed file is logged and the
  // run goes on to the next, though the overall result is false. notes.txt is not mentioned
  // because its extension is not converted.
  EXPECT_EQ(ReadFile(theLog),
            "Saved game conversion started on 03/07/2026, 09:05.03\n"
            "Beginning conversion of file Damaged.kds... failed!\n"
            "Beginning conversion of file Old Game.kds... success!\n"
            "Beginning conversion of file UPDATED Earlier.kds... success!\n"
            "Beginning conversion of file Coast.scn... success!\n"
            "Conversion completed!\n");
  // Files written in this run are not met again.
  EXPECT_EQ(sConverted, (std::vector<std::string>{"Damaged.kds", "Old Game.kds", "UPDATED Earlier.kds", "Coast.scn"}));
  // Damaged.kds was never read, so nothing is written for it. The prefix is added even to a name
  // that already has it, which gives "UPDATED UPDATED Earlier.kds".
  EXPECT_EQ(sWritten, (std::vector<std::string>{"UPDATED Old Game.kds", "UPDATED UPDATED Earlier.kds",
                                                "UPDATED Coast.scn"}));
  EXPECT_TRUE(fs::exists(mRoot / "Saved Games" / "Damaged.kds")) << "a failed file is kept";
  // A source file is removed once its converted copy has been written, so each game is left under
  // its new name only.
  EXPECT_FALSE(fs::exists(mRoot / "Saved Games" / "Old Game.kds"));
  EXPECT_FALSE(fs::exists(mRoot / "Saved Games" / "UPDATED Earlier.kds"));
  EXPECT_FALSE(fs::exists(mRoot / "Scenarios" / "Coast.scn"));
  EXPECT_TRUE(fs::exists(mRoot / "Saved Games" / "UPDATED Old Game.kds"));
  EXPECT_TRUE(fs::exists(mRoot / "Scenarios" / "UPDATED Coast.scn"));
  EXPECT_TRUE(fs::exists(mRoot / "Saved Games" / "notes.txt"));
}

TEST_F(KDConvertSavedGamesTest, AllGoodFilesSucceed) {
  fs::remove(mRoot / "Saved Games" / "Damaged.kds");
  EXPECT_TRUE(KDConvertSavedGames(Data(), Data() + "log.txt"));
}

// The log's folder does not exist, so the log cannot be opened. The run must stop before the first
// file is read, which the empty sConverted shows.
TEST_F(KDConvertSavedGamesTest, ALogThatCannotBeMadeConvertsNothing) {
  EXPECT_FALSE(KDConvertSavedGames(Data(), Data() + "no such folder/log.txt"));
  EXPECT_TRUE(sConverted.empty());
  EXPECT_TRUE(fs::exists(mRoot / "Saved Games" / "Old Game.kds"));
}

TEST_F(KDConvertSavedGamesTest, AFileThatCannotBeWrittenIsKept) {
  // Takes the hooks SetUp installed and swaps only the writer. Reading Old Game.kds and Coast.scn
  // still succeeds, so it is the failed write that must keep the sources from being removed.
  KDSaveLoadHooks theHooks = KDGetEntrySaveLoadHooks();
  theHooks.mSaveAs = [](const std::string&, const std::string&) { return keseWriteFailed; };
  KDSetEntrySaveLoadHooks(theHooks);
  EXPECT_FALSE(KDConvertSavedGames(Data(), Data() + "log.txt"));
  EXPECT_TRUE(fs::exists(mRoot / "Saved Games" / "Old Game.kds"));
  EXPECT_TRUE(fs::exists(mRoot / "Scenarios" / "Coast.scn"));
}
}  // namespace

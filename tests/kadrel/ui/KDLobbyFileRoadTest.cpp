// The lobby's file road on real files: a missing or damaged file, options out
// of their ranges and players that do not fit leave the set-up, the peers and
// the transfers untouched; a good file becomes the set-up on every machine.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDUIFError.h"

namespace {
// Notes the type of each message in order and passes nothing on, so a test can tell whether the
// load tried to send and what came first.
class KDRecordingFileServer : public KDServer {
 public:
  KDRecordingFileServer() : KDServer(UWideString("Host"), true) {}
  void SendLocalInput(NEMessage* inMessage, uint8_t) override {
    if (dynamic_cast<KDMFullGameOptions*>(inMessage) != nullptr) {
      mSent.push_back("options");
    } else if (dynamic_cast<KDMFullPlayerInformation*>(inMessage) != nullptr) {
      mSent.push_back("slot");
    } else {
      mSent.push_back("other");
    }
  }
  std::vector<std::string> mSent;
};

// mValueD carries the colour. Both the lobby's and the file's slots are built here, so fields not
// set keep the same defaults on either side.
KDPlayerSlotOptions FileSlot(int32_t inKind, const char* inName, int32_t inColour) {
  KDPlayerSlotOptions theSlot;
  theSlot.mState = inKind;
  theSlot.mName = UWideString(inName);
  theSlot.mValueD = inColour;
  theSlot.mFlag2 = 0;
  theSlot.mFlag3 = 0;
  return theSlot;
}

// Gives each test a data folder, message texts and a lobby with Ana in slot 0 and Bo in slot 1.
// SetUp replaces several globals, and TearDown must put them back for the tests that follow.
class KDLobbyFileRoadTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mFolder = std::filesystem::temp_directory_path() /
              ("orvane_lobby_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mFolder);
    // A parameterized test's name contains a slash, so mFolder may be several levels deep;
    // create_directories makes them all.
    std::filesystem::create_directories(mFolder / "data" / "Saved Games");
    mOldPath = gDataPath;
    gDataPath = new FSPath("", (mFolder / "data").string());
    // Each text spells out its own number, so comparing a dialog's message shows which string was
    // chosen.
    for (const uint32_t theID : {10019u, 10036u, 31720u}) mStrings.SetString(theID, UWideString("text " + std::to_string(theID)));
    // The player's name takes the place of %s, as in "Ana is not in it".
    mStrings.SetString(39320, UWideString("%s is not in it"));
    gResource = &mStrings;
    mOldCommunications = gCommunications;
    gCommunications = &mServer;
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    // Held to the end of SetUp, so the slots and the copy kept of them are one consistent state.
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mGameKind = 0;
    theSetup.mMapSize = 1;
    theSetup.mStartingEpoch = 5;
    theSetup.mEndingEpoch = 9;
    theSetup.mGameUnitLimit = 500;
    for (KDPlayerSlotOptions& theSlot : theSetup.mPlayerSlots) theSlot = FileSlot(kkdlkOpen, "", 0);
    theSetup.mPlayerSlots[0] = FileSlot(kkdlkHuman, "Ana", 0);
    theSetup.mPlayerSlots[1] = FileSlot(kkdlkHuman, "Bo", 1);
    // SetupUnchanged compares with this copy. A test that alters the slots itself must take it
    // again.
    mBeforeSlots = theSetup.mPlayerSlots;
  }
  void TearDown() override {
    // Dialogs go first, while the strings and the server they were opened with are still
    // installed.
    KDCloseOpenDialogs(*this);
    gCommunications = mOldCommunications;
    gResource = nullptr;
    // Gives up the test's own path object before the earlier pointer returns; the other order
    // would release the wrong one.
    gDataPath->Dereference();
    gDataPath = mOldPath;
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }
  /// Writes a saved game's header with the given players and options, then
  /// the closing value (inClosingDelta added to the header's).
  void WriteSave(const std::string& inName, const KDGameOptions& inOptions, uint32_t inPlayerCount,
                 uint32_t inClosingDelta = 0, void (*inSpoil)(KDGameOptions&) = nullptr) {
    // The ASSERTs below leave only this helper, so after a failed write the calling test still
    // runs on.
    KDPSaveGameHeader theHeader;
    theHeader.mMajorVersion = kkdsgMajorVersion;
    theHeader.mMinorVersion = kkdsgMinorVersion;
    theHeader.mGameOptions.Copy(inOptions);
    // The copy bounds the unit limit by a world table these tests do not load.
    theHeader.mGameOptions.mGameUnitLimit = inOptions.mGameUnitLimit;
    // A hostile file holds what no copy would let through.
    if (inSpoil != nullptr) inSpoil(theHeader.mGameOptions);
    theHeader.mPlayerCount = inPlayerCount;
    theHeader.mSaveTime = 4242;
    const std::string thePath = (mFolder / "data" / "Saved Games" / (inName + ".kds")).string();
    FSFile theFile(thePath);
    ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
    ASSERT_EQ(theHeader.Persist(kkdsgMajorVersion, kkdsgMinorVersion, theFile), keseOK);
    // A good file ends with its save time repeated. A delta of 0 writes 4242 and matches; a delta
    // of 1 writes 4243 and the file is refused.
    const uint32_t theClosing = theHeader.mSaveTime + inClosingDelta;
    ASSERT_EQ(theFile.Write(&theClosing, sizeof(theClosing)), keseOK);
    theFile.Close();
  }
  // A file that fits the lobby. The five options SetupUnchanged checks all differ from those of
  // SetUp, so a partial load would show. Bo and Ana sit in each other's lobby seats, which lets a
  // test see that players are matched by name and not by slot.
  KDGameOptions FileOptions() {
    KDGameOptions theOptions;
    theOptions.mGameKind = 2;
    theOptions.mMapSize = 3;
    theOptions.mStartingEpoch = 6;
    theOptions.mEndingEpoch = 8;
    theOptions.mGameUnitLimit = 750;
    theOptions.mDifficultySlider = 4;
    for (KDPlayerSlotOptions& theSlot : theOptions.mPlayerSlots) theSlot = FileSlot(kkdlkClosed, "", 0);
    theOptions.mPlayerSlots[0] = FileSlot(kkdlkHuman, "Bo", 5);
    theOptions.mPlayerSlots[1] = FileSlot(kkdlkHuman, "Ana", 6);
    theOptions.mPlayerSlots[2] = FileSlot(kkdlkComputer, "Cpu", 7);
    return theOptions;
  }
  // Lets queued work finish first, since the dialog may not be up when the load returns. An empty
  // result means that no error dialog is the current form.
  std::string Shown() {
    Settle();
    auto* theDialog = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    return theDialog != nullptr ? theDialog->GetMessage() : std::string();
  }
  // Slots are compared whole, including fields such as mValueA, but of the options only the five
  // that SetUp assigns.
  bool SetupUnchanged() {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSReadLockGuard theGuard(*theSetup.GetLock());
    return theSetup.mPlayerSlots == mBeforeSlots && theSetup.mGameKind == 0 && theSetup.mMapSize == 1 &&
           theSetup.mStartingEpoch == 5 && theSetup.mEndingEpoch == 9 && theSetup.mGameUnitLimit == 500;
  }

  std::filesystem::path mFolder;
  FSPath* mOldPath = nullptr;
  UResourceFile mStrings;
  KDRecordingFileServer mServer;
  KDCommunications* mOldCommunications = nullptr;
  KDGameOptions::PlayerSlots mBeforeSlots;
};

struct FileRefusalCase {
  const char* mName;
  // Applied to the header after the options are copied; null leaves them as given.
  void (*mSpoil)(KDGameOptions&);
  uint32_t mClosingDelta;
  uint32_t mPlayerCount;
  const char* mMessage;
};

class KDLobbyFileRefusals : public KDLobbyFileRoadTest, public ::testing::WithParamInterface<FileRefusalCase> {};

// Each case must fail with its own message and have no other effect: nothing sent, and slots and
// options as before.
TEST_P(KDLobbyFileRefusals, LeaveEverythingAsItWas) {
  const FileRefusalCase& theCase = GetParam();
  WriteSave("Game", FileOptions(), theCase.mPlayerCount, theCase.mClosingDelta, theCase.mSpoil);
  EXPECT_FALSE(KDLobbyLoadGameFile("Game", "Saved Games\\", ".kds", 2));
  EXPECT_EQ(Shown(), theCase.mMessage);
  EXPECT_TRUE(mServer.mSent.empty());
  EXPECT_TRUE(SetupUnchanged());
}

// Each case departs from a good file in one respect, so its refusal can be traced to that. The
// values after the name are the spoiler, the closing delta, the player count and the expected
// message.
INSTANTIATE_TEST_SUITE_P(
    Files, KDLobbyFileRefusals,
    ::testing::Values(
        FileRefusalCase{"WrongClosingValue", nullptr, 1, 3, "text 10036"},
        FileRefusalCase{"MapSize", [](KDGameOptions& o) { o.mMapSize = 9; }, 0, 3, "text 10036"},
        FileRefusalCase{"Epoch", [](KDGameOptions& o) { o.mStartingEpoch = 40; }, 0, 3, "text 10036"},
        FileRefusalCase{"UnitLimit", [](KDGameOptions& o) { o.mGameUnitLimit = -5; }, 0, 3, "text 10036"},
        FileRefusalCase{"Speed", [](KDGameOptions& o) { o.mGameSpeed = 7; }, 0, 3, "text 10036"},
        FileRefusalCase{"PlayerCount", nullptr, 0, 40, "text 10036"},
        // Ana sits in the lobby, but the file has no human of that name:
        // the reasons are joined, each on its own line.
        FileRefusalCase{"StrangerDoesNotFit",
                    [](KDGameOptions& o) { o.mPlayerSlots[1] = FileSlot(kkdlkComputer, "Cpu2", 6); }, 0, 3,
                    "Ana is not in it\n"},
        FileRefusalCase{"NeitherFits",
                    [](KDGameOptions& o) {
                      // Cy and Dee replace both humans the lobby is looking for. The reasons come
                      // in lobby order, Ana in slot 0 before Bo in slot 1, not in the file's
                      // order.
                      o.mPlayerSlots[0] = FileSlot(kkdlkHuman, "Cy", 6);
                      o.mPlayerSlots[1] = FileSlot(kkdlkHuman, "Dee", 6);
                    },
                    0, 3, "Ana is not in it\nBo is not in it\n"}),
    [](const ::testing::TestParamInfo<FileRefusalCase>& inInfo) { return std::string(inInfo.param.mName); });

// Two humans of one name both pass the fit check but only one finds a seat:
// the fitting fails (error 9) on a copy, before anything is sent or moved.
TEST_F(KDLobbyFileRoadTest, TwoHumansOfOneNameChangeNothing) {
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    // The inner block ends this lock before the load, which works on the same set-up.
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mPlayerSlots[1].mName = UWideString("Ana");
    theSetup.mPlayerSlots[1].mValueA = 77;  // a transfer under way
    // Taken again after the changes above, so SetupUnchanged also proves that the 77 of the
    // running transfer survives.
    mBeforeSlots = theSetup.mPlayerSlots;
  }
  KDGameOptions theFile = FileOptions();
  // The file now has a single human Ana for the two in the lobby; its other seat goes to a
  // computer.
  theFile.mPlayerSlots[0] = FileSlot(kkdlkHuman, "Ana", 6);
  theFile.mPlayerSlots[1] = FileSlot(kkdlkComputer, "Cpu2", 6);
  WriteSave("Game", theFile, 3);
  EXPECT_FALSE(KDLobbyLoadGameFile("Game", "Saved Games\\", ".kds", 2));
  // The failed fitting has a message of its own, distinct from 10036 for a damaged file and from
  // the "not in it" lines.
  EXPECT_EQ(Shown(), "text 31720");
  EXPECT_TRUE(mServer.mSent.empty());
  EXPECT_TRUE(SetupUnchanged());
}

// The folder exists but holds no such file. That gives 10019, not the 10036 of a file that is
// there but damaged.
TEST_F(KDLobbyFileRoadTest, AMissingFileIsNotFound) {
  EXPECT_FALSE(KDLobbyLoadGameFile("Nothing", "Saved Games\\", ".kds", 2));
  EXPECT_EQ(Shown(), "text 10019");
  EXPECT_TRUE(mServer.mSent.empty());
  EXPECT_TRUE(SetupUnchanged());
}

TEST_F(KDLobbyFileRoadTest, AFittingSavedGameBecomesTheSetupEverywhere) {
  WriteSave("Game", FileOptions(), 3);
  const bool theLoaded = KDLobbyLoadGameFile("Game", "Saved Games\\", ".kds", 2);
  // Checked before the result, so that if the load fails the test output names the dialog's
  // message.
  EXPECT_EQ(Shown(), "");
  ASSERT_TRUE(theLoaded);
  // The options message goes first and 16 more follow it. Only the total and the first are checked
  // here.
  ASSERT_EQ(mServer.mSent.size(), 17u);
  EXPECT_EQ(mServer.mSent.front(), "options");
  KDGameOptions& theSetup = KDGetWorldSetupOptions();
  TSReadLockGuard theGuard(*theSetup.GetLock());
  EXPECT_EQ(theSetup.mGameKind, 2);
  EXPECT_EQ(theSetup.mMapSize, 3);
  EXPECT_EQ(theSetup.mGameUnitLimit, 750);
  // The set-up's map type takes the loaded file's name with its extension.
  EXPECT_EQ(theSetup.mMapType.ToUTF8(), "Game.kds");
  // Ana is in lobby slot 0 but file slot 1, so colour 6 comes from there. Bo likewise stays in
  // slot 1 and gets 5 from file slot 0.
  EXPECT_EQ(theSetup.mPlayerSlots[0].mValueD, 6);  // Ana keeps her seat with the file's colour
  EXPECT_EQ(theSetup.mPlayerSlots[1].mValueD, 5);
  // The computer has no lobby player to match and keeps the slot it had in the file.
  EXPECT_EQ(theSetup.mPlayerSlots[2].mState, kkdlkComputer);
  EXPECT_EQ(theSetup.mPlayerSlots[2].mName.ToUTF8(), "Cpu");
}
}  // namespace

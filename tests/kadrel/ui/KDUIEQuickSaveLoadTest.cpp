// The quick save and load keys: the dated name and what a translation may
// not make of it, host, client and multiplayer answers, the missing file,
// and that the host waits for the save without holding the world lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/URegistry.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUIEQuickSaveLoad.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"

namespace {
// The prefix comes from a translated string, so it may hold anything. Slashes, backslashes and
// colons become underscores, and so does a leading dot; the second dot of "../up" no longer leads
// and stays, giving "_._up". Month 2 is written as 03.
TEST(KDQuickSaveName, DatedWithTwoDigitFields) {
  TMTimeOfDay theTime;
  theTime.mYear = 2004;
  theTime.mMonth = 2;  // March, counted from 0
  theTime.mDay = 7;
  theTime.mHour = 9;
  theTime.mMinute = 5;
  theTime.mSecond = 3;
  struct Case {
    const char* mPrefix;
    const char* mName;
  };
  for (const Case& theCase : {Case{"Quick Save", "Quick Save 2004.03.07 - 09h.05m.03s.kds"},
                              Case{"../up", "_._up 2004.03.07 - 09h.05m.03s.kds"},
                              Case{"C:\\Saves\\q", "C__Saves_q 2004.03.07 - 09h.05m.03s.kds"},
                              Case{".hidden", "_hidden 2004.03.07 - 09h.05m.03s.kds"},
                              Case{"a/b", "a_b 2004.03.07 - 09h.05m.03s.kds"}}) {
    const std::string theName = KDQuickSaveName(UWideString(theCase.mPrefix), theTime).ToUTF8();
    EXPECT_EQ(theName, theCase.mName) << theCase.mPrefix;
    // A name equal to its own last path component contains no folder part, so it cannot lead out
    // of the save folder.
    EXPECT_EQ(std::filesystem::path(theName).filename().string(), theName);
  }
}

/// Records the quick saves instead of sending them, with the world read
/// holds kept while waiting.
class KDQuickSaveChannel : public KDSaveChannel {
 public:
  bool IsHost() const override { return mHost; }
  uint32_t GetRequestValue() const override { return mRequest; }
  bool IsClientInGame() const override { return mClient; }
  bool IsMultiplayer() const override { return mMultiplayer; }
  ESResult SendToAllAndWait(KDMLoadOrSaveGame& inMessage) override {
    mSent.push_back(inMessage.mFileName.ToUTF8());
    // True for a pure save; a message that also asks for a load is recorded as false.
    mSaveFlags.push_back(inMessage.mSave && !inMessage.mLoad);
    // Taken on the calling thread at the moment of sending, which is when a read hold would block
    // the host's save.
    mReadHolds.push_back(gWorld.GetLock()->GetReadDepthOfCurrentThread());
    return keseOK;
  }
  bool mHost = true, mClient = false, mMultiplayer = false;
  // Any value but 0 stands for a running game; the test without a game sets 0.
  uint32_t mRequest = 40;
  std::vector<std::string> mSent;
  std::vector<bool> mSaveFlags;
  std::vector<uint32_t> mReadHolds;
};

class KDUIEQuickSaveTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    // The process ID and the test's name keep parallel runs out of each other's folders.
    mFolder = std::filesystem::temp_directory_path() /
              ("orvane_quick_save_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder / "data" / "Saved Games");
    std::filesystem::create_directories(mFolder / "user");
    std::filesystem::create_directories(mFolder / "machine");
    ASSERT_EQ(URegistry::SetFolders((mFolder / "user").string(), (mFolder / "machine").string()), keseOK);
    mSavedPreferences = gPreferences.GetData();
    // Each string gets its own ID as text, so a test can tell from the words on screen which
    // message was chosen.
    for (uint32_t theID : {30664u, 30665u, 30680u, 10019u}) {
      mStrings.SetString(theID, UWideString("text " + std::to_string(theID)));
    }
    gResource = &mStrings;
    mOldPath = gDataPath;
    // The old path object is kept aside and not released; TearDown drops the one made here and
    // puts the old one back.
    gDataPath = new FSPath("", (mFolder / "data").string());
    KDSetSaveChannel(&mChannel);
    gWorld.mGameInProgress = true;
    gUIManager->Push(Form(11), true);
    mGameForm = std::make_unique<KDRecordingGameForm>(Form(11));
    gGameFormOperations = mGameForm.get();
  }
  void TearDown() override {
    // Dialogs are closed first, while the strings, the channel and the game form are still
    // connected.
    KDCloseOpenDialogs(*this);
    // The globals point at members of this fixture, so they are cleared before those members are
    // destroyed.
    gGameFormOperations = nullptr;
    KDSetSaveChannel(nullptr);
    gResource = nullptr;
    gDataPath->Dereference();
    gDataPath = mOldPath;
    gPreferences.GetData() = mSavedPreferences;
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }
  /// Presses the key as the interface pass does, inside the world read lock.
  void Press(uint32_t inMode) {
    auto* const theEvent = new KDUIEMGInGameLoadAndSave(inMode);
    {
      // Held across ProcessEvent, so an event that waits for the host has to give the lock up
      // itself and take it back before returning.
      TSReadLockGuard theRead(*gWorld.GetLock());
      EXPECT_EQ(theEvent->ProcessEvent(nullptr, 0), kuieDone);
    }
    theEvent->Dereference();
    // Settling happens outside the read lock, after the guard's scope has ended.
    Settle();
  }
  // An empty result means that the current form is not an error dialog.
  std::string Shown() {
    auto* const theDialog = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    return theDialog != nullptr ? theDialog->GetMessage() : std::string();
  }
  std::vector<std::string> GameMessages() {
    std::vector<std::string> theTexts;
    for (const UWideString& theText : mGameForm->mMessages) theTexts.push_back(theText.ToUTF8());
    return theTexts;
  }
  /// The load requests that reached the game flow.
  std::vector<uint32_t> Loads() {
    // Only the IDs are kept; the arguments are dropped. mFlow is filled only in tests that install
    // the game flow hook.
    std::vector<uint32_t> theLoads;
    for (const auto& [theID, theArgument] : mFlow) theLoads.push_back(theID);
    return theLoads;
  }

  std::filesystem::path mFolder;
  KDPreferenceData mSavedPreferences;
  FSPath* mOldPath = nullptr;
  UResourceFile mStrings;
  KDQuickSaveChannel mChannel;
  std::unique_ptr<KDRecordingGameForm> mGameForm;
  std::vector<std::pair<uint32_t, uintptr_t>> mFlow;
};

TEST_F(KDUIEQuickSaveTest, HostSavesUnderTheDatedNameWithoutTheWorldLock) {
  Press(KDUIEMGInGameLoadAndSave::kQuickSave);
  ASSERT_EQ(mChannel.mSent.size(), 1u);
  // A search from position 0 that returns 0 means the name starts with string 30680, the
  // translated prefix.
  EXPECT_EQ(mChannel.mSent[0].rfind("text 30680 ", 0), 0u) << mChannel.mSent[0];
  EXPECT_EQ(mChannel.mSent[0].substr(mChannel.mSent[0].size() - 4), ".kds");
  EXPECT_TRUE(mChannel.mSaveFlags[0]);
  // The host's simulation takes the write lock to reach the save.
  EXPECT_EQ(mChannel.mReadHolds[0], 0u);
  // The event let go of a lock that the guard in Press later released as well; a depth of 0 shows
  // that the two stay balanced.
  EXPECT_EQ(gWorld.GetLock()->GetReadDepthOfCurrentThread(), 0u);
  // The stored name is what the quick load later looks for.
  EXPECT_EQ(gPreferences.GetData().mLastQuickSave.ToUTF8(), mChannel.mSent[0]);
}

TEST_F(KDUIEQuickSaveTest, ClientAndMultiplayerAnswers) {
  mChannel.mMultiplayer = true;
  Press(KDUIEMGInGameLoadAndSave::kLoadQuickSave);
  // Even the host may not load in a multiplayer game and gets text 30664.
  EXPECT_EQ(GameMessages(), (std::vector<std::string>{"text 30664"}));
  mChannel.mHost = false;
  mChannel.mClient = true;
  // A client is refused in all three modes, saving included, each time with text 30665. The
  // messages pile up, so the host's answer still leads the list.
  for (uint32_t theMode = 0; theMode < 3; ++theMode) Press(theMode);
  EXPECT_EQ(GameMessages(),
            (std::vector<std::string>{"text 30664", "text 30665", "text 30665", "text 30665"}));
  EXPECT_TRUE(mChannel.mSent.empty());
}

TEST_F(KDUIEQuickSaveTest, NoGameRunningDoesNothing) {
  // With a request value of 0 the keys must stay silent: no save, no game message and no dialog.
  mChannel.mRequest = 0;
  for (uint32_t theMode = 0; theMode < 3; ++theMode) Press(theMode);
  EXPECT_TRUE(mChannel.mSent.empty());
  EXPECT_TRUE(GameMessages().empty());
  EXPECT_EQ(Shown(), "");
}

TEST_F(KDUIEQuickSaveTest, EmptyOrMissingPreferenceShowsNotFound) {
  gPreferences.GetData().mLastQuickSave = UWideString("");
  Press(KDUIEMGInGameLoadAndSave::kLoadQuickSave);
  EXPECT_EQ(Shown(), "text 10019");
  // Without this the second check could read the first dialog and pass by mistake.
  KDCloseOpenDialogs(*this);
  // This time a name is stored, but no such file exists; the answer is the same as for an empty
  // name.
  gPreferences.GetData().mLastAutoSave = UWideString("gone.kds");
  Press(KDUIEMGInGameLoadAndSave::kLoadAutoSave);
  EXPECT_EQ(Shown(), "text 10019");
}

TEST_F(KDUIEQuickSaveTest, FoundFileIsHandedToTheLoad) {
  KDGetScreenHooks().mGameFlow = [this](uint32_t inID, uintptr_t inA, uintptr_t) { mFlow.emplace_back(inID, inA); };
  // The preference holds a bare file name, which is looked up in "Saved Games" below the data
  // path.
  std::ofstream(mFolder / "data" / "Saved Games" / "auto.kds") << "save";
  gPreferences.GetData().mLastAutoSave = UWideString("auto.kds");
  Press(KDUIEMGInGameLoadAndSave::kLoadAutoSave);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Loads(), (std::vector<uint32_t>{kkduiLoadGameFile}));
}
TEST_F(KDUIEQuickSaveTest, F9SavesShiftF9AndCtrlF9LoadFromTheGameScreen) {
  constexpr uint32_t kF9 = 67;
  KDGetScreenHooks().mGameFlow = [this](uint32_t inID, uintptr_t inA, uintptr_t) { mFlow.emplace_back(inID, inA); };
  auto* const theGame = dynamic_cast<KDUIFMainGame*>(Form(11));
  ASSERT_NE(theGame, nullptr);
  // The key has no effect on the form until its hot keys are bound.
  theGame->BindGameHotKeys();
  // The interface pass handles keys inside the world read lock.
  const auto PressF9 = [&](uint32_t inModifiers) {
    {
      TSReadLockGuard theRead(*gWorld.GetLock());
      // True means that the form took the key, which is expected for F9 with each of the modifiers
      // used here.
      EXPECT_TRUE(theGame->KeyPressed(kF9, inModifiers)) << inModifiers;
    }
    Settle();
  };
  PressF9(0);
  ASSERT_EQ(mChannel.mSent.size(), 1u);
  EXPECT_TRUE(mChannel.mSaveFlags[0]);
  EXPECT_EQ(mChannel.mReadHolds[0], 0u);
  // Shift+F9 loads the quick save just made: its file is not there.
  PressF9(kisModifierShift);
  // The channel merely records the save and writes no file, so the name stored a moment ago leads
  // nowhere.
  EXPECT_EQ(Shown(), "text 10019");
  KDCloseOpenDialogs(*this);
  std::ofstream(mFolder / "data" / "Saved Games" / "auto.kds") << "save";
  gPreferences.GetData().mLastAutoSave = UWideString("auto.kds");
  PressF9(kisModifierControl);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Loads(), (std::vector<uint32_t>{kkduiLoadGameFile}));
  // Still one: neither of the two loads sent another save.
  EXPECT_EQ(mChannel.mSent.size(), 1u);
}
}  // namespace

// The lobby form as the host sees it, on the game's own form database:
// rows and options drawn from the set-up, the choices a player makes sent
// to every machine, Start's countdown on a stepped clock, and the loading
// screen's bars that follow.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/fs/FSPath.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UISlider.h"
#include "kadrel/communications/KDMCameraMessages.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDServer.h"
#include "engine/ui/UIPictureDrawing.h"
#include "engine/ui/UIStringMetrics.h"
#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/database/KDMediaTestSupport.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDLobbyOnline.h"
#include "kadrel/ui/KDLobbyStart.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDUIBMapBackground.h"
#include "kadrel/ui/KDUIESSEvents.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/world/KDWorld.h"

namespace {
uint32_t sLobbyFormNow = 1000;
uint32_t LobbyFormClock() { return sLobbyFormNow; }

/// A host whose messages to every machine are kept, in order.
class KDRecordingLobbyServer : public KDServer {
 public:
  KDRecordingLobbyServer() : KDServer(UWideString("Host"), true) {}
  void SendLocalInput(NEMessage* inMessage, uint8_t inDestination) override {
    ASSERT_EQ(inDestination, 255);
    std::ostringstream theText;
    if (auto* theInfo = dynamic_cast<KDMPlayerInformation*>(inMessage)) {
      theText << "player " << theInfo->mKind << " " << theInfo->mSlot << " " << theInfo->mValue;
    } else if (auto* theOption = dynamic_cast<KDMGameOptions*>(inMessage)) {
      theText << "option " << theOption->mOptionID << " " << theOption->mValue;
    } else if (auto* theCountdown = dynamic_cast<KDMUpdateCountdownTimer*>(inMessage)) {
      theText << "countdown " << theCountdown->mTime;
    } else if (dynamic_cast<KDMCancelCountdownTimer*>(inMessage) != nullptr) {
      theText << "cancel";
    } else if (auto* theStart = dynamic_cast<KDMStartLoading*>(inMessage)) {
      theText << "start " << int{theStart->mPlayerCount};
      mSeeds.push_back(theStart->mSeed);
    } else if (auto* theChat = dynamic_cast<KDMChat*>(inMessage)) {
      theText << "chat " << theChat->mSenderName.ToUTF8() << "|" << theChat->mText.ToUTF8();
    } else if (auto* thePercent = dynamic_cast<KDMLoadPercent*>(inMessage)) {
      theText << "percent " << thePercent->mPlayer << " " << thePercent->mPercent;
    } else {
      theText << "other";
    }
    mSent.push_back(theText.str());
  }
  std::vector<std::string> mSent;
  std::vector<uint32_t> mSeeds;
};

/// A joining machine's communications object: keeps what it sends.
class KDRecordingLobbyClient : public KDCommunications {
 public:
  KDRecordingLobbyClient() : KDCommunications(true) {}
  void SendLocalInput(NEMessage* inMessage, uint8_t) override {
    if (auto* theInfo = dynamic_cast<KDMPlayerInformation*>(inMessage)) {
      mSent.push_back("player " + std::to_string(theInfo->mKind) + " " + std::to_string(theInfo->mSlot) + " " +
                      std::to_string(theInfo->mValue));
    } else if (dynamic_cast<KDMCancelCountdownTimer*>(inMessage) != nullptr) {
      mSent.push_back("cancel");
    } else {
      mSent.push_back("other");
    }
  }
  std::vector<std::string> mSent;
};

/// The single-player host: seats the player and keeps what it is given to send.
class KDRecordingLobbyLocalHost : public KDLocalHost {
 public:
  bool Start(const UWideString& inPlayerName, bool inLoading) override {
    mStarted.push_back(inPlayerName.ToUTF8() + (inLoading ? " loading" : " lobby"));
    return true;
  }
  void Send(NEMessage* inMessage) override {
    if (auto* theStart = dynamic_cast<KDMStartLoading*>(inMessage)) {
      mSent.push_back("start " + std::to_string(theStart->mPlayerCount));
    } else {
      mSent.push_back("other");
    }
  }
  std::vector<std::string> mStarted;
  std::vector<std::string> mSent;
};

KDPlayerSlotOptions FormSlot(int32_t inKind, const char* inName, int32_t inColour, int32_t inTeam, bool inLocal) {
  KDPlayerSlotOptions theSlot;
  theSlot.mState = inKind;
  theSlot.mName = UWideString(inName);
  theSlot.mValueD = inColour;
  theSlot.mTeam = inTeam;
  theSlot.mFlag1 = inLocal ? 1 : 0;
  theSlot.mFlag2 = 0;
  return theSlot;
}

/// The online object for one test: form 26 shows its online tabs.
struct KDLobbyOnlineObject {
  KDLobbyOnlineObject() { gGameSpy = new KDGameSpy(); }
  ~KDLobbyOnlineObject() {
    delete gGameSpy;
    gGameSpy = nullptr;
  }
};

class KDLobbyFormTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    KDGetScreenHooks().mLobby = &KDLobbyHandleMessage;
    KDLobbySetClock(&LobbyFormClock);
    sLobbyFormNow = 1000;
    for (uint32_t theID = 29700; theID <= 29704; ++theID) {
      mStrings.SetString(theID, UWideString("size " + std::to_string(theID - 29700)));
    }
    gResource = &mStrings;
    mServer = new KDRecordingLobbyServer();
    mOldCommunications = gCommunications;
    gCommunications = mServer;
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mGameKind = 0;
    theSetup.mStartingEpoch = 5;
    theSetup.mEndingEpoch = 6;
    theSetup.mMapSize = 1;
    for (KDPlayerSlotOptions& theSlot : theSetup.mPlayerSlots) theSlot = FormSlot(kkdlkOpen, "", 0, 0, false);
    theSetup.mPlayerSlots[0] = FormSlot(kkdlkHuman, "Host", 0, 1, true);
    theSetup.mPlayerSlots[1] = FormSlot(kkdlkHuman, "Jo/r255#iner", 1, 2, false);
    theSetup.mPlayerSlots[2] = FormSlot(kkdlkComputer, "", 2, 2, false);
  }
  void TearDown() override {
    KDCloseOpenDialogs(*this);
    gCommunications = mOldCommunications;
    delete mServer;
    KDLobbySetClock(nullptr);
    KDLobbyClearCountdown();
    gResource = nullptr;
    KDUIManagerFixture::TearDown();
  }
  std::string Forms() const override { return KDReadGameForms(); }
  UIForm& Lobby() { return *Form(kkduiLobbyForm); }
  bool Shown(uint32_t inID) {
    UIControl* theControl = Lobby().GetControlByID(inID);
    return theControl != nullptr && theControl->IsShown();
  }
  /// Picks entry inEntry of a combo box as a player does.
  void Choose(uint32_t inID, int32_t inEntry) {
    auto* theCombo = Lobby().GetControl<UIComboBox>(inID);
    ASSERT_NE(theCombo, nullptr);
    theCombo->SetCurrentSelection(inEntry);
    theCombo->FireTrigger(kuitrChanged, static_cast<uintptr_t>(inEntry));
  }
  /// Changes the set-up's slots under its lock, as a set-up message does.
  static void ChangeSlots(const std::function<void(KDGameOptions::PlayerSlots&)>& inChange) {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    inChange(theSetup.mPlayerSlots);
  }
  void OpenAsHost() {
    KDLobbyHandleMessage(kkduiLobbyForm, 1, 0);
    ASSERT_EQ(gUIManager->GetCurrentForm(), &Lobby());
  }
  int32_t SetupColour(uint32_t inSlot) {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSReadLockGuard theGuard(*theSetup.GetLock());
    return theSetup.mPlayerSlots[inSlot].mValueD;
  }

  UResourceFile mStrings;
  KDRecordingLobbyServer* mServer = nullptr;
  KDCommunications* mOldCommunications = nullptr;
};

// A chat line goes out with the sender's colour code and name; every chat
// line shows that one colour code and the rest literally, whatever a peer
// put in its sender.
TEST_F(KDLobbyFormTest, ChatCarriesTheSendersColourAndShowsPeersLiterally) {
  OpenAsHost();
  auto* theBox = Lobby().GetControl<UIEditBox>(kkdlcChatBox);
  ASSERT_NE(theBox, nullptr);
  theBox->SetText("hi all");
  Lobby().GetControlByID(kkdlcChatBox)->FireTrigger(kuitrEntered, 0);
  Settle();
  // No colour table is loaded: entry 69 reads white.
  ASSERT_EQ(mServer->mSent.size(), 1u);
  EXPECT_EQ(mServer->mSent[0], "chat /r255/g255/b255#Host: |hi all");
  EXPECT_EQ(theBox->GetText(), "");
  struct Line {
    const char* mSender;
    const char* mShown;
  };
  const Line kLines[] = {
      {"/r10/g999/b20#Jo/r255#iner: ", "/r10/g255/b20#Jo//r255#iner: /fd"},
      {"/r10/t[x]#Bo: ", "//r10//t[x]#Bo: "},
      {"/r1/g2/b3Cy: ", "//r1//g2//b3Cy: "},
      {"Dee: ", "Dee: "},
  };
  for (const Line& theLine : kLines) {
    SCOPED_TRACE(theLine.mSender);
    auto* theLabel = Lobby().GetControl<UITextLabel>(kkdlcChatLines);
    ASSERT_NE(theLabel, nullptr);
    theLabel->SetText("");
    auto* theAction = new KDAAddChatMessage(UWideString(theLine.mSender), UWideString("/fd text"), 1, true);
    gUserInterfaceThread->QueueAction(theAction);
    theAction->Dereference();
    Settle();
    EXPECT_EQ(theLabel->GetText(), std::string(theLine.mShown) + "\n//fd text");
  }
}

TEST_F(KDLobbyFormTest, HostSeesEditableOwnRowAndReadOnlyJoiner) {
  OpenAsHost();
  EXPECT_TRUE(Shown(kkdlcColour + 0));
  EXPECT_FALSE(Shown(kkdlcColourLabel + 0));
  EXPECT_TRUE(Shown(kkdlcColourLabel + 1));
  EXPECT_FALSE(Shown(kkdlcColour + 1));
  EXPECT_TRUE(Shown(kkdlcTeamLabel + 1));
  EXPECT_TRUE(Shown(kkdlcType + 1));  // the host may open or close the joiner's slot
  EXPECT_TRUE(Shown(kkdlcTeam + 2));  // and set a computer's team
  EXPECT_FALSE(Shown(kkdlcColour + 2));
  EXPECT_FALSE(Shown(kkdlcType + 9));
  EXPECT_FALSE(Shown(kkdlcName + 9));
  // A joiner's name is shown as typed, never as markup.
  EXPECT_EQ(Lobby().GetControl<UITextLabel>(kkdlcName + 1)->GetText(), UIMarkup::Escape("Jo/r255#iner"));
  EXPECT_TRUE(Shown(kkdlcMapSize));
  EXPECT_FALSE(Shown(kkdlcMapSizeLabel));
  EXPECT_FALSE(Shown(kkdlcVictory));
  EXPECT_TRUE(mServer->mSent.empty());
}

TEST_F(KDLobbyFormTest, ChoicesAreWrittenAndSentToEveryMachine) {
  OpenAsHost();
  Click(*Lobby().GetControlByID(kkdlcColour + 0));
  Click(*Lobby().GetControlByID(kkdlcColour + 0));
  EXPECT_EQ(SetupColour(0), 2);
  Choose(kkdlcTeam + 0, 3);
  Choose(kkdlcTeam + 0, 3);  // the same team again sends nothing
  Choose(kkdlcMapSize, 3);
  Choose(kkdlcMapSize, 3);
  Choose(kkdlcStartingEpoch, 4);
  EXPECT_EQ(mServer->mSent, (std::vector<std::string>{"player 2 0 1", "player 2 0 2", "player 3 0 3", "option 1 3",
                                                      "option 4 9", "option 5 9"}));
  EXPECT_EQ(Lobby().GetControl<UITextLabel>(kkdlcMapSizeLabel)->GetText(), "size 3");
}

TEST_F(KDLobbyFormTest, LoweringAHumanAsksAndNoKeepsTheSlot) {
  OpenAsHost();
  Choose(kkdlcType + 1, 1);  // open
  Settle();
  auto* theQuestion = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theQuestion, nullptr);
  EXPECT_TRUE(mServer->mSent.empty());
  Click(theQuestion->GetNo());
  Settle();
  EXPECT_TRUE(mServer->mSent.empty());
  KDGameOptions& theSetup = KDGetWorldSetupOptions();
  {
    TSReadLockGuard theGuard(*theSetup.GetLock());
    EXPECT_EQ(theSetup.mPlayerSlots[1].mState, kkdlkHuman);
  }
  int32_t theEntry = -1;
  ASSERT_EQ(Lobby().GetControl<UIComboBox>(kkdlcType + 1)->GetCurrentSelection(theEntry), 0);
  EXPECT_EQ(theEntry, 0);
}

TEST_F(KDLobbyFormTest, LoweringAHumanAndAnsweringYesBootsAndKeepsTheHostsChoice) {
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mPlayerSlots[1].mValueA = 12;  // a file on its way to the joiner
  }
  OpenAsHost();
  Choose(kkdlcType + 1, 2);  // computer
  Settle();
  auto* theQuestion = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theQuestion, nullptr);
  Click(theQuestion->GetOK());
  Settle();
  EXPECT_EQ(mServer->mSent, (std::vector<std::string>{"player 0 1 0"}));
  KDGameOptions& theSetup = KDGetWorldSetupOptions();
  TSReadLockGuard theGuard(*theSetup.GetLock());
  const KDPlayerSlotOptions& theSlot = theSetup.mPlayerSlots[1];
  EXPECT_EQ(theSlot.mState, kkdlkComputer);
  EXPECT_TRUE(theSlot.mName.IsEmpty());
  EXPECT_EQ(theSlot.mTeam, 0);
  EXPECT_EQ(theSlot.mValueA, 0);
}

// The colour button steps up on a click and down on a right click, each
// wrapping, and each direction goes on from the other's last colour.
TEST_F(KDLobbyFormTest, ColourButtonWrapsBothWays) {
  OpenAsHost();
  UIControl* const theButton = Lobby().GetControlByID(kkdlcColour + 0);
  ASSERT_NE(theButton, nullptr);
  const UIRectangle& theRectangle = theButton->GetRectangle();
  const UIPoint thePoint{theRectangle.mLeft + theRectangle.mWidth / 2, theRectangle.mTop + theRectangle.mHeight / 2};
  const auto RightClick = [&] {
    Lobby().MouseDown(thePoint, 1);
    Lobby().MouseUp(thePoint, 1);
  };
  RightClick();
  EXPECT_EQ(SetupColour(0), 7);
  Click(*theButton);
  EXPECT_EQ(SetupColour(0), 0);
  Click(*theButton);
  RightClick();
  RightClick();
  EXPECT_EQ(mServer->mSent,
            (std::vector<std::string>{"player 2 0 7", "player 2 0 0", "player 2 0 1", "player 2 0 0", "player 2 0 7"}));
}

// In a loaded saved game an open slot that a human held is drawn red, one a
// computer held yellow; a human who does not play is drawn green.
TEST_F(KDLobbyFormTest, SavedGameSlotsAreDrawnByWhoHeldThem) {
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mGameKind = kkdlgSavedGame;
    theSetup.mPlayerSlots[3] = FormSlot(kkdlkOpen, "Gone", 3, 0, false);
    theSetup.mPlayerSlots[3].mPreviousState = kkdlkHuman;
    theSetup.mPlayerSlots[4] = FormSlot(kkdlkOpen, "Cpu", 4, 0, false);
    theSetup.mPlayerSlots[4].mPreviousState = kkdlkComputer;
    theSetup.mPlayerSlots[5] = FormSlot(kkdlkObserver, "Eve", 5, 0, false);
  }
  OpenAsHost();
  struct Row {
    uint32_t mSlot;
    UIColour mColour;
  };
  const Row kRows[] = {{3, {1, 0, 0, 1}}, {4, {1, 1, 0, 1}}, {5, {0, 1, 0, 1}}, {2, {1, 1, 1, 1}}};
  for (const Row& theRow : kRows) {
    SCOPED_TRACE(theRow.mSlot);
    for (const uint32_t theID : {kkdlcName + theRow.mSlot, kkdlcType + theRow.mSlot}) {
      const UIColour& theColour = Lobby().GetControlByID(theID)->GetTextColour();
      EXPECT_EQ(theColour.mRed, theRow.mColour.mRed);
      EXPECT_EQ(theColour.mGreen, theRow.mColour.mGreen);
      EXPECT_EQ(theColour.mBlue, theRow.mColour.mBlue);
    }
  }
  // The open slot of a saved game reads the name it had there.
  EXPECT_EQ(Lobby().GetControl<UITextLabel>(kkdlcName + 3)->GetText(), "Gone");
}

TEST_F(KDLobbyFormTest, TwoHumansCountFiveToOneThenLoadOnce) {
  OpenAsHost();
  Click(*Lobby().GetControlByID(kkdlcStart));
  EXPECT_TRUE(KDLobbyIsCountdownActive());
  EXPECT_FALSE(Shown(kkdlcStart));
  EXPECT_FALSE(Shown(kkdlcTeam + 0));  // rows are read-only while it runs
  for (uint32_t i = 0; i < 7; ++i) {
    sLobbyFormNow += i == 0 ? 1 : 1000;
    Lobby().Update();
  }
  EXPECT_EQ(mServer->mSent, (std::vector<std::string>{"countdown 5", "countdown 4", "countdown 3", "countdown 2",
                                                      "countdown 1", "start 2"}));
  EXPECT_FALSE(KDLobbyIsCountdownActive());
}

TEST_F(KDLobbyFormTest, CancelStopsTheCountdownEverywhere) {
  OpenAsHost();
  Click(*Lobby().GetControlByID(kkdlcStart));
  sLobbyFormNow += 1;
  Lobby().Update();
  Click(*Lobby().GetControlByID(kkdlcCancel));
  EXPECT_FALSE(KDLobbyIsCountdownActive());
  EXPECT_TRUE(Shown(kkdlcStart));
  for (uint32_t i = 0; i < 8; ++i) {
    sLobbyFormNow += 1000;
    Lobby().Update();
  }
  EXPECT_EQ(mServer->mSent, (std::vector<std::string>{"countdown 5", "cancel"}));
  EXPECT_EQ(gUIManager->GetCurrentForm(), &Lobby());
}

// A file still on its way when the countdown ends fails the last check:
// 10052 is shown, the countdown is cancelled everywhere and nothing loads.
TEST_F(KDLobbyFormTest, ATransferStillRunningAtZeroCancelsEverywhere) {
  mStrings.SetString(kkdlsTransferRunning, UWideString("still sending"));
  OpenAsHost();
  Click(*Lobby().GetControlByID(kkdlcStart));
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mPlayerSlots[1].mValueA = 9;  // a joiner took a slot whose file is on its way
  }
  for (uint32_t i = 0; i < 7; ++i) {
    sLobbyFormNow += i == 0 ? 1 : 1000;
    Lobby().Update();
  }
  EXPECT_EQ(mServer->mSent, (std::vector<std::string>{"countdown 5", "countdown 4", "countdown 3", "countdown 2",
                                                      "countdown 1", "cancel"}));
  Settle();
  auto* theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theBox, nullptr);
  EXPECT_EQ(theBox->GetMessage(), "still sending");
}

// Cancel outside the countdown leaves the lobby: a session started from the
// command line ends the program, any other goes back a form.
TEST_F(KDLobbyFormTest, CancelAfterACommandLineStartQuits) {
  for (const bool theCommandLine : {false, true}) {
    SCOPED_TRACE(theCommandLine);
    gStartedFromCommandLine = theCommandLine;
    gUIManager->Push(Form(6), true);
    OpenAsHost();
    Click(*Lobby().GetControlByID(kkdlcCancel));
    Settle();
    EXPECT_EQ(mInterface->GetQuit(), theCommandLine);
    EXPECT_EQ(gUIManager->GetCurrentForm() == &Lobby(), theCommandLine);
    if (gUIManager->GetCurrentForm() == &Lobby()) gUIManager->Pop(true);
  }
  gStartedFromCommandLine = false;
}

TEST_F(KDLobbyFormTest, OneHumanLoadsAtOnce) {
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mPlayerSlots[1].mState = kkdlkComputer;
  }
  OpenAsHost();
  EXPECT_TRUE(Lobby().GetControl<UIButton>(kkdlcCancel)->GetEnabled());
  EXPECT_EQ(Lobby().GetFocus(), Lobby().GetControlByID(kkdlcChatBox));
  Click(*Lobby().GetControlByID(kkdlcStart));
  EXPECT_EQ(mServer->mSent, std::vector<std::string>{"start 1"});
  EXPECT_FALSE(KDLobbyIsCountdownActive());
  // Loading has begun: Cancel stays in sight but takes no press.
  EXPECT_TRUE(Shown(kkdlcCancel));
  EXPECT_FALSE(Lobby().GetControl<UIButton>(kkdlcCancel)->GetEnabled());
  // The seed sent is remembered.
  ASSERT_EQ(mServer->mSeeds.size(), 1u);
  EXPECT_NE(mServer->mSeeds[0], 0u);
  EXPECT_EQ(gPreferences.GetData().mGameSeed, mServer->mSeeds[0]);
}

// A fixed seed replaces the clock's: two starts send the same one.
TEST_F(KDLobbyFormTest, AFixedSeedIsSentEveryTime) {
  gPreferences.GetData().mGameSeed = 4242;
  gPreferences.GetData().mFixedGameSeed = 1;
  for (int i = 0; i < 2; ++i) {
    sLobbyFormNow += 777;
    EXPECT_TRUE(KDLobbyBeginLoading(nullptr));
  }
  gPreferences.GetData().mFixedGameSeed = 0;
  EXPECT_EQ(mServer->mSeeds, (std::vector<uint32_t>{4242, 4242}));
}

// The environment's seed stands in for the clock's when it is a whole
// number in the seed's range; the player's fixed seed still wins.
TEST_F(KDLobbyFormTest, TheEnvironmentsSeedReplacesTheClocks) {
  struct Case {
    const char* mSetting;
    uint8_t mFixed;
    bool mTaken;
  };
  const Case theCases[] = {
      {"1234", 0, true},        {"4294967295", 0, true}, {"4294967296", 0, false}, {"0", 0, false},
      {"12a", 0, false},        {"-5", 0, false},        {"", 0, false},           {"99999999999", 0, false},
      {"1234", 1, false},
  };
  gPreferences.GetData().mGameSeed = 4242;
  for (const Case& c : theCases) {
    ::setenv("ORVANE_GAME_SEED", c.mSetting, 1);
    gPreferences.GetData().mFixedGameSeed = c.mFixed;
    gPreferences.GetData().mGameSeed = 4242;
    mServer->mSeeds.clear();
    sLobbyFormNow += 777;
    EXPECT_TRUE(KDLobbyBeginLoading(nullptr)) << c.mSetting;
    ASSERT_EQ(mServer->mSeeds.size(), 1u) << c.mSetting;
    const uint32_t theSent = mServer->mSeeds[0];
    if (c.mTaken) {
      EXPECT_EQ(std::to_string(theSent), c.mSetting);
    } else if (c.mFixed != 0) {
      EXPECT_EQ(theSent, 4242u) << c.mSetting;
    } else {
      EXPECT_NE(std::to_string(theSent), c.mSetting);
      EXPECT_NE(theSent, 0u) << c.mSetting;
    }
    EXPECT_EQ(gPreferences.GetData().mGameSeed, theSent) << c.mSetting;
  }
  ::unsetenv("ORVANE_GAME_SEED");
  gPreferences.GetData().mFixedGameSeed = 0;
}

struct ReportAddressCase {
  const char* mName;
  const char* mAddressFile;  ///< the address file's text; none when null
  uint8_t mReported;
};

class KDLobbyReportAddress : public KDLobbyFormTest, public ::testing::WithParamInterface<ReportAddressCase> {};

// The game a host starts is reported exactly when the host's install folder
// holds an address file that names an address and a usable port; a flag
// left from an earlier game never carries over.
TEST_P(KDLobbyReportAddress, TheStartedGameIsReportedOnlyWithAReadableAddress) {
  const std::filesystem::path theFolder =
      std::filesystem::temp_directory_path() / ("kdlobby-report-" + std::to_string(::getpid()));
  std::filesystem::remove_all(theFolder);
  std::filesystem::create_directories(theFolder);
  if (GetParam().mAddressFile != nullptr) {
    std::ofstream(theFolder / "Result Report Address.txt") << GetParam().mAddressFile;
  }
  UWideString& theInstall = gPreferences.GetData().mInstallDirectory;
  const UWideString theOldInstall = theInstall;
  theInstall = UWideString(theFolder.string() + "/");
  KDGameOptions& theOptions = KDGetWorldGameOptions();
  theOptions.mReportResults = GetParam().mReported != 0 ? 0 : 1;
  EXPECT_TRUE(KDLobbyBeginLoading(nullptr));
  EXPECT_EQ(theOptions.mReportResults, GetParam().mReported);
  theOptions.mReportResults = 0;
  theInstall = theOldInstall;
  std::filesystem::remove_all(theFolder);
}

INSTANTIATE_TEST_SUITE_P(Files, KDLobbyReportAddress,
                         ::testing::Values(ReportAddressCase{"NoFile", nullptr, 0},
                                           ReportAddressCase{"AddressAndPort", "127.0.0.1 41234\n", 1},
                                           ReportAddressCase{"PortOutOfRange", "127.0.0.1 70000\n", 0},
                                           ReportAddressCase{"NoPort", "127.0.0.1\n", 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDLobbyFormTest, AFailedCheckShowsItsMessageAndStartsNothing) {
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mPlayerSlots[1].mValueD = 0;  // two humans on one colour
  }
  OpenAsHost();
  Click(*Lobby().GetControlByID(kkdlcStart));
  Settle();
  EXPECT_NE(dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()), nullptr);
  EXPECT_TRUE(mServer->mSent.empty());
  EXPECT_FALSE(KDLobbyIsCountdownActive());
}

TEST_F(KDLobbyFormTest, RandomMapGoesThroughTheSinglePlayerLobbyIntoLoading) {
  KDRecordingLobbyLocalHost theHost;
  KDSetLocalHost(&theHost);
  mServer->mMultiplayerSetup = false;
  gUIManager->Push(Form(6), true);
  Form(6)->GetControl<UIEditBox>(8)->SetText("Brannoc");
  UIEvent* theRandomMap = Manager().CreateControlEvent(Form(6), 40);
  ASSERT_NE(theRandomMap, nullptr);
  theRandomMap->ProcessEvent(Form(6), 0);
  theRandomMap->Dereference();
  Settle();
  EXPECT_EQ(theHost.mStarted, std::vector<std::string>{"Brannoc lobby"});
  ASSERT_EQ(gUIManager->GetCurrentForm(), &Lobby());
  EXPECT_TRUE(Shown(kkdlcStart));
  EXPECT_FALSE(Shown(kkdlcChatBox));  // no one to chat with
  EXPECT_TRUE(Lobby().GetBackgroundByID(162)->GetShown());
  EXPECT_FALSE(Lobby().GetBackgroundByID(137)->GetShown());
  EXPECT_EQ(Lobby().GetControl<UITextLabel>(kkdlcName + 0)->GetText(), "Brannoc");
  Click(*Lobby().GetControlByID(kkdlcStart));
  EXPECT_EQ(theHost.mSent, std::vector<std::string>{"start 1"});
  EXPECT_TRUE(mServer->mSent.empty());
  KDSetLocalHost(nullptr);
}

// A joining machine opens its lobby before the host has seated it: the row
// it is given then arrives whole (every field redrawn), and once the host's
// set-up is complete the row takes the player's events.
TEST_F(KDLobbyFormTest, AJoinerSeatedAfterItsLobbyOpenedGetsItsWholeRow) {
  KDRecordingLobbyClient theClient;
  gCommunications = &theClient;
  ChangeSlots([](KDGameOptions::PlayerSlots& ioSlots) {
    ioSlots[0].mFlag1 = 0;
    ioSlots[1] = FormSlot(kkdlkOpen, "", 1, 0, false);
  });
  KDLobbyHandleMessage(kkduiLobbyForm, 0, 0);
  ASSERT_EQ(gUIManager->GetCurrentForm(), &Lobby());
  EXPECT_FALSE(Shown(kkdlcColour + 1));
  ChangeSlots([](KDGameOptions::PlayerSlots& ioSlots) { ioSlots[1] = FormSlot(kkdlkHuman, "Joiner", 3, 0, true); });
  theClient.PostToInterface({kkdipSlotChanged, 1, kkdipWholeSlot});
  theClient.PostToInterface({kkdipInitialDataComplete});
  Settle();
  EXPECT_TRUE(Shown(kkdlcColour + 1)) << "the seat redraws the colour too";
  EXPECT_TRUE(Shown(kkdlcTeam + 1));
  Click(*Lobby().GetControlByID(kkdlcColour + 1));
  EXPECT_EQ(theClient.mSent, std::vector<std::string>{"player 2 1 4"}) << "the row's events are there";
  gCommunications = mServer;
}

TEST_F(KDLobbyFormTest, AJoinerChangesOnlyItsOwnRowAndFollowsTheHostsCountdown) {
  KDRecordingLobbyClient theClient;
  gCommunications = &theClient;
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mPlayerSlots[0].mFlag1 = 0;
    theSetup.mPlayerSlots[1].mFlag1 = 1;
  }
  KDLobbyHandleMessage(kkduiLobbyForm, 0, 0);
  ASSERT_EQ(gUIManager->GetCurrentForm(), &Lobby());
  EXPECT_FALSE(Shown(kkdlcStart));
  EXPECT_TRUE(Shown(kkdlcColour + 1));
  EXPECT_TRUE(Shown(kkdlcTeam + 1));
  EXPECT_FALSE(Shown(kkdlcType + 0));
  EXPECT_TRUE(Shown(kkdlcTeamLabel + 2));  // the host's computer
  EXPECT_TRUE(Shown(kkdlcMapSizeLabel));   // options are the host's
  EXPECT_FALSE(Shown(kkdlcMapSize));
  Click(*Lobby().GetControlByID(kkdlcColour + 1));
  EXPECT_EQ(theClient.mSent, std::vector<std::string>{"player 2 1 2"});
  // The host's first countdown message makes the rows read-only, but the
  // civilization stays the player's to choose.
  KDLobbyHandleMessage(kkduiLobbyCountdownTick, 5, 1);
  EXPECT_TRUE(KDLobbyIsCountdownActive());
  EXPECT_FALSE(Shown(kkdlcTeam + 1));
  EXPECT_TRUE(Shown(kkdlcTeamLabel + 1));
  EXPECT_TRUE(Shown(kkdlcCivilization + 1));
  // A cancel from the host gives the rows back.
  KDLobbyHandleMessage(kkduiLobbyCountdownChanged, 0, 0);
  EXPECT_FALSE(KDLobbyIsCountdownActive());
  EXPECT_TRUE(Shown(kkdlcTeam + 1));
  // The joiner's own Cancel during a countdown stops it everywhere and
  // leaves the lobby.
  KDLobbyHandleMessage(kkduiLobbyCountdownTick, 4, 1);
  ASSERT_TRUE(KDLobbyIsCountdownActive());
  theClient.mSent.clear();
  Click(*Lobby().GetControlByID(kkdlcCancel));
  Settle();
  EXPECT_FALSE(KDLobbyIsCountdownActive());
  ASSERT_FALSE(theClient.mSent.empty());
  EXPECT_EQ(theClient.mSent.front(), "cancel");
  EXPECT_NE(gUIManager->GetCurrentForm(), &Lobby());
  gCommunications = mServer;
}

// Who may change the options, and box 214 (record games), which follows
// its own rule: a saved game shows it unticked and disabled, a scenario
// alone leaves it alone.
struct OptionLockCase {
  const char* mName;
  bool mJoiner;
  int32_t mGameKind;
  bool mHostSlotLocked;
  bool mCountdown;
  bool mEditable;
  bool mRecordEnabled;
  bool mRecordTicked;
};

class KDLobbyOptionLocks : public KDLobbyFormTest, public ::testing::WithParamInterface<OptionLockCase> {};

TEST_P(KDLobbyOptionLocks, ShownAndEnabledControls) {
  const OptionLockCase& theCase = GetParam();
  KDRecordingLobbyClient theClient;
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mGameKind = theCase.mGameKind;
    theSetup.mRecordGame = 1;
    theSetup.mDifficultySlider = 4;
    theSetup.mPlayerSlots[0].mFlag2 = theCase.mHostSlotLocked ? 1 : 0;
    if (theCase.mJoiner) {
      theSetup.mPlayerSlots[0].mFlag1 = 0;
      theSetup.mPlayerSlots[1].mFlag1 = 1;
    }
  }
  if (theCase.mJoiner) {
    gCommunications = &theClient;
    KDLobbyHandleMessage(kkduiLobbyForm, 0, 0);
  } else {
    OpenAsHost();
  }
  if (theCase.mCountdown) {
    Click(*Lobby().GetControlByID(kkdlcStart));
    ASSERT_TRUE(KDLobbyIsCountdownActive());
  }
  EXPECT_EQ(Shown(kkdlcMapSize), theCase.mEditable);
  EXPECT_EQ(Shown(kkdlcMapSizeLabel), !theCase.mEditable);
  EXPECT_EQ(Shown(kkdlcUnitLimit), theCase.mEditable);
  EXPECT_EQ(Lobby().GetControl<UICheckBox>(kkdlcWonders)->GetEnabled(), theCase.mEditable);
  EXPECT_EQ(Lobby().GetControl<UICheckBox>(kkdlcLockTeams)->GetEnabled(), theCase.mEditable);
  EXPECT_EQ(Shown(kkdlcVariantOne), theCase.mEditable);
  EXPECT_FALSE(Shown(kkdlcVariantTwo));
  EXPECT_EQ(Lobby().GetControl<UIButton>(kkdlcVariantText)->GetEnabled(), theCase.mEditable);
  EXPECT_EQ(Shown(kkdlcDifficulty), theCase.mEditable);
  EXPECT_TRUE(Shown(kkdlcDifficultyLabel));
  auto* const theRecord = Lobby().GetControl<UICheckBox>(kkdlcRecordGames);
  EXPECT_EQ(theRecord->GetEnabled(), theCase.mRecordEnabled);
  EXPECT_EQ(theRecord->GetChecked(), theCase.mRecordTicked);
  // The victory box is always ticked and hidden.
  EXPECT_TRUE(Lobby().GetControl<UICheckBox>(kkdlcVictory)->GetChecked());
  EXPECT_FALSE(Shown(kkdlcVictory));
  gCommunications = mServer;
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, KDLobbyOptionLocks,
    ::testing::Values(OptionLockCase{"HostNewGame", false, 0, false, false, true, true, true},
                      OptionLockCase{"HostSavedGame", false, 2, false, false, false, false, false},
                      OptionLockCase{"HostScenario", false, 1, false, false, false, true, true},
                      OptionLockCase{"HostSlotLocked", false, 0, true, false, false, false, true},
                      OptionLockCase{"HostCountdown", false, 0, false, true, false, false, true},
                      OptionLockCase{"JoinerNewGame", true, 0, false, false, false, false, true}),
    [](const ::testing::TestParamInfo<OptionLockCase>& inInfo) { return std::string(inInfo.param.mName); });

// The game type's saved-game entry opens the list of saved games; its
// Cancel goes back to the lobby with the game kind that was in force.
TEST_F(KDLobbyFormTest, TheFileListsCancelKeepsTheGameKind) {
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mGameKind = kkdlgScenario;
  }
  OpenAsHost();
  ASSERT_TRUE(Shown(kkdlcGameType));
  Choose(kkdlcGameType, 1);
  Settle();
  UIForm* const theList = Form(4);
  ASSERT_EQ(gUIManager->GetCurrentForm(), theList);
  EXPECT_TRUE(theList->GetControlByID(8)->IsShown());  // shown for saved games
  Click(*theList->GetControlByID(2));
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), &Lobby());
  EXPECT_TRUE(mServer->mSent.empty());
  KDGameOptions& theSetup = KDGetWorldSetupOptions();
  TSReadLockGuard theGuard(*theSetup.GetLock());
  EXPECT_EQ(theSetup.mGameKind, kkdlgScenario);
}

// The low-memory warning: a network game of three or more on a machine
// below about 230 MB; an unknown size warns nobody.
TEST_F(KDLobbyFormTest, LowMemoryWarning) {
  struct Case {
    const char* mWhat;
    uint64_t mMemory;
    bool mThird;  ///< slot 2's computer takes part
    bool mShown;
  };
  const Case kCases[] = {{"small, three", 200000000, true, true},
                         {"at the bound, three", 241591904, true, false},
                         {"small, two", 200000000, false, false},
                         {"unknown, three", 0, true, false}};
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    gPhysicalMemoryBytes = theCase.mMemory;
    {
      KDGameOptions& theSetup = KDGetWorldSetupOptions();
      TSWriteLockGuard theGuard(*theSetup.GetLock());
      theSetup.mPlayerSlots[2].mState = theCase.mThird ? kkdlkComputer : kkdlkOpen;
    }
    if (gUIManager->GetCurrentForm() != &Lobby()) {
      OpenAsHost();
    } else {
      KDLobbyRefreshEverything(false);
    }
    EXPECT_EQ(Shown(kkdlcLowMemory), theCase.mShown);
  }
  gPhysicalMemoryBytes = 0;
}

// The variant buttons ask for the other variant; the slider's level goes
// to every machine and becomes the player's default.
TEST_F(KDLobbyFormTest, VariantButtonsAndDifficultySlider) {
  OpenAsHost();
  Click(*Lobby().GetControlByID(kkdlcVariantOne));
  EXPECT_TRUE(Shown(kkdlcVariantTwo));
  EXPECT_FALSE(Shown(kkdlcVariantOne));
  Click(*Lobby().GetControlByID(kkdlcVariantText));
  EXPECT_TRUE(Shown(kkdlcVariantOne));
  UIControl* const theSlider = Lobby().GetControlByID(kkdlcDifficulty);
  ASSERT_NE(theSlider, nullptr);
  theSlider->FireTrigger(kuitrChanged, 7);
  theSlider->FireTrigger(kuitrChanged, 7);
  EXPECT_EQ(gPreferences.GetData().mLastDifficultySlider, 7);
  theSlider->FireTrigger(kuitrChanged, 0);  // no level 0: the easiest
  EXPECT_EQ(mServer->mSent, (std::vector<std::string>{"option 8 2", "option 8 1", "option 19 7", "option 19 1"}));
  EXPECT_EQ(static_cast<UISlider*>(theSlider)->GetPosition(), 1u);
}

// Hosted online, the channel tab's list and its two buttons take the place
// of the options the tab hides: nothing the tab leaves shown lies under
// them, where its text would show through the list; the set-up tab brings
// the options back, the check boxes with their captions.
TEST_F(KDLobbyFormTest, TheChannelTabsListCoversNothingItLeavesShown) {
  const KDLobbyOnlineObject theOnline;
  OpenAsHost();
  ASSERT_TRUE(Shown(kkdlcOnlineChannelTab));
  Click(*Lobby().GetControlByID(kkdlcOnlineChannelTab));
  const uint32_t kChannel[] = {kkdlcOnlinePlayersTab, kkdlcOnlineBuddiesTab, kkdlcOnlineList};
  const auto Meet = [](const UIRectangle& a, const UIRectangle& b) {
    return a.mLeft < b.mLeft + b.mWidth && b.mLeft < a.mLeft + a.mWidth && a.mTop < b.mTop + b.mHeight &&
           b.mTop < a.mTop + a.mHeight;
  };
  for (uint32_t theID : kChannel) {
    ASSERT_TRUE(Shown(theID)) << theID;
    const UIRectangle& theChannel = Lobby().GetControlByID(theID)->GetRectangle();
    for (uint32_t i = 0; i < Lobby().GetControlCount(); ++i) {
      const UIControl& theOther = *Lobby().GetControlAt(i);
      if (!theOther.IsShown() || std::find(std::begin(kChannel), std::end(kChannel), theOther.GetID()) != std::end(kChannel)) {
        continue;
      }
      EXPECT_FALSE(Meet(theChannel, theOther.GetRectangle())) << theOther.GetID() << " under " << theID;
    }
  }
  const uint32_t kSetUpOnly[] = {kkdlcWonders, kkdlcOnlineWondersCaption, kkdlcLockTeams, kkdlcOnlineLockTeamsCaption,
                                 kkdlcDifficulty};
  for (uint32_t theID : kSetUpOnly) {
    EXPECT_FALSE(Shown(theID)) << theID;
  }
  Click(*Lobby().GetControlByID(kkdlcOnlineLobbyTab));
  EXPECT_FALSE(Shown(kkdlcOnlineList));
  for (uint32_t theID : kSetUpOnly) {
    EXPECT_TRUE(Shown(theID)) << theID;
  }
}

// Online, the countdown speaks in the channel's chat box while the channel
// tab shows, else in the chat lines; the host's Start shuts the channel tab
// until the countdown stops.
TEST_F(KDLobbyFormTest, TheCountdownSpeaksOnTheChannelTabAndStartShutsTheTabUntilItStops) {
  const KDLobbyOnlineObject theOnline;
  mStrings.SetString(kkdlsCountdownSecond, UWideString("starts in %d"));
  OpenAsHost();
  const auto ChannelChat = [&] { return Lobby().GetControl<UITextLabel>(kkdlcOnlineChat)->GetText(); };
  Click(*Lobby().GetControlByID(kkdlcOnlineChannelTab));
  ASSERT_TRUE(Shown(kkdlcOnlineChat));
  KDLobbyHandleMessage(kkduiLobbyCountdownTick, 3, 0);
  EXPECT_NE(ChannelChat().find("starts in 3"), std::string::npos);
  Click(*Lobby().GetControlByID(kkdlcOnlineLobbyTab));
  KDLobbyHandleMessage(kkduiLobbyCountdownTick, 2, 0);
  EXPECT_EQ(ChannelChat().find("starts in 2"), std::string::npos) << "the set-up tab's line goes to the chat lines";

  auto* const theTab = Lobby().GetControl<UIButton>(kkdlcOnlineChannelTab);
  Click(*Lobby().GetControlByID(kkdlcStart));
  ASSERT_TRUE(KDLobbyIsCountdownActive());
  EXPECT_FALSE(theTab->GetEnabled());
  Click(*theTab);
  EXPECT_FALSE(Shown(kkdlcOnlineList)) << "the shut tab does not open";
  Click(*Lobby().GetControlByID(kkdlcCancel));
  EXPECT_FALSE(KDLobbyIsCountdownActive());
  EXPECT_TRUE(theTab->GetEnabled());
  Click(*theTab);
  EXPECT_TRUE(Shown(kkdlcOnlineList));
}

TEST_F(KDLobbyFormTest, LoadingScreenShowsTeamsInTwoColumns) {
  mServer->mPlayerCount = 3;
  UIForm* theLoading = Form(kkduiLoadingForm);
  ASSERT_NE(theLoading, nullptr);
  auto* theOpen = new KDUIESSEOpen({}, false);
  theOpen->ProcessEvent(theLoading, 0);
  theOpen->Dereference();
  const auto Bar = [&](uint32_t inID) { return theLoading->GetControl<UIStatusBar>(inID); };
  // Team 1 on the left, team 2 (the joiner and the computer) on the right.
  EXPECT_TRUE(Bar(36)->IsShown());
  EXPECT_EQ(Bar(36)->GetText(), "Host");
  EXPECT_TRUE(Bar(40)->IsShown());
  EXPECT_EQ(Bar(40)->GetText(), UIMarkup::Escape("Jo/r255#iner"));
  EXPECT_TRUE(Bar(41)->IsShown());
  EXPECT_EQ(Bar(41)->GetValue(), 100);
  EXPECT_FALSE(Bar(37)->IsShown());
  EXPECT_FALSE(theLoading->GetBackgroundByID(224)->GetShown());
  EXPECT_FALSE(theLoading->GetControl<UITextLabel>(0)->GetText().empty());
}

// A loaded game shows one row a human in slot order, a human who does not
// play in grey, and right-aligns the names to the widest.
TEST_F(KDLobbyFormTest, LoadedGameRowsNameEveryHuman) {
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mGameKind = kkdlgSavedGame;
    theSetup.mPlayerSlots[3] = FormSlot(kkdlkObserver, "Eve", 3, 0, false);
  }
  mServer->mPlayerCount = 3;
  UIForm* theLoading = Form(kkduiLoadingForm);
  ASSERT_NE(theLoading, nullptr);
  const UIRectangle theBefore = theLoading->GetControlByID(4)->GetRectangle();
  auto* theOpen = new KDUIESSEOpen({}, false);
  theOpen->ProcessEvent(theLoading, 0);
  theOpen->Dereference();
  const auto Label = [&](uint32_t inID) { return theLoading->GetControl<UITextLabel>(inID); };
  const auto Bar = [&](uint32_t inID) { return theLoading->GetControl<UIStatusBar>(inID); };
  EXPECT_EQ(Label(4)->GetText(), "Host");
  EXPECT_EQ(Label(5)->GetText(), UIMarkup::Escape("Jo/r255#iner"));
  EXPECT_EQ(Label(6)->GetText(), "Eve");
  EXPECT_FALSE(Label(7)->IsShown());
  EXPECT_TRUE(Bar(22)->IsShown());
  EXPECT_FLOAT_EQ(Bar(22)->GetBarColour().mRed, 0.25f);
  EXPECT_FALSE(Bar(23)->IsShown());
  const float theRight = theBefore.mLeft + theBefore.mWidth;
  const float theLeft = theRight - (UIGetStringWidth("Jo/r255#iner", Label(5)->GetPixelHeight()) + 5.0f);
  for (const uint32_t theID : {4u, 5u, 19u}) {
    EXPECT_FLOAT_EQ(Label(theID)->GetRectangle().mLeft, theLeft) << theID;
    EXPECT_FLOAT_EQ(Label(theID)->GetRectangle().mLeft + Label(theID)->GetRectangle().mWidth, theRight) << theID;
  }
}

// The local player's load percent goes to the bar the loading screen gave
// it, here and (as the message's bar index) on the other machines; a peer's
// percent lands on the bar of that peer. The local human sits in slot 2,
// behind a computer, so neither its slot nor its player number is its bar.
struct OwnBarCase {
  const char* mName;
  int32_t mGameKind;
  uint8_t mPlayers;
  int32_t mOwnBar;       ///< -1: no bar shows the local player
  uint32_t mOwnControl;  ///< the bar that shows the local percent
  uint32_t mPeerControl;  ///< the host's bar (its own index sent as 0)
};

class KDLoadingOwnBar : public KDLobbyFormTest, public ::testing::WithParamInterface<OwnBarCase> {};

TEST_P(KDLoadingOwnBar, ProgressReachesThePlayersOwnBars) {
  const OwnBarCase& theCase = GetParam();
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mGameKind = theCase.mGameKind;
    theSetup.mPlayerSlots[0].mFlag1 = 0;
    theSetup.mPlayerSlots[1] = FormSlot(kkdlkComputer, "", 1, 2, false);
    theSetup.mPlayerSlots[2] = FormSlot(kkdlkHuman, "Local", 2, 2, true);
  }
  mServer->mPlayerCount = theCase.mPlayers;
  gWorld.mLocalPlayerIndex = 2;
  UIForm* const theLoading = Form(kkduiLoadingForm);
  ASSERT_NE(theLoading, nullptr);
  gUIManager->Push(theLoading, true);
  auto* theOpen = new KDUIESSEOpen({}, false);
  theOpen->ProcessEvent(theLoading, 0);
  theOpen->Dereference();
  EXPECT_EQ(mInterface->GetOwnBarIndex(), theCase.mOwnBar);
  const auto Value = [&](uint32_t inID) { return theLoading->GetControl<UIStatusBar>(inID)->GetValue(); };
  mInterface->SetLoadPercent(0.0f);
  mServer->mSent.clear();
  mInterface->SetLoadPercent(0.4f);
  for (int i = 0; i < 3; ++i) mInterface->RunPass();
  EXPECT_EQ(Value(2), 40);
  if (theCase.mOwnBar < 0) {
    EXPECT_TRUE(mServer->mSent.empty());
    for (uint32_t theBar = 20; theBar < 44; ++theBar) EXPECT_EQ(Value(theBar), 0) << theBar;
  } else {
    EXPECT_EQ(mServer->mSent, std::vector<std::string>{"percent " + std::to_string(theCase.mOwnBar) + " 40"});
    EXPECT_EQ(Value(theCase.mOwnControl), 40);
    for (const uint32_t theWrong : {22u, 38u}) EXPECT_EQ(Value(theWrong), 0) << "slot 2's fixed bars";
    // The host's machine says it shows itself on bar 0.
    KDMLoadPercent(0, 60).Execute();
    for (int i = 0; i < 3; ++i) mInterface->RunPass();
    EXPECT_EQ(Value(theCase.mPeerControl), 60);
    EXPECT_EQ(Value(theCase.mOwnControl), 40);
    // A peer's index outside the table changes nothing.
    KDMLoadPercent(-1, 90).Execute();
    KDMLoadPercent(16, 90).Execute();
    for (int i = 0; i < 3; ++i) mInterface->RunPass();
    for (uint32_t theBar = 20; theBar < 44; ++theBar) EXPECT_NE(Value(theBar), 90) << theBar;
  }
  gWorld.mLocalPlayerIndex = -1;
  mInterface->SetOwnBarIndex(-1);
}

INSTANTIATE_TEST_SUITE_P(
    Loading, KDLoadingOwnBar,
    ::testing::Values(OwnBarCase{"NewGameRightColumn", kkdlgNewGame, 3, 5, 41, 36},
                      OwnBarCase{"SavedGameRow", kkdlgSavedGame, 3, 1, 21, 20},
                      OwnBarCase{"OnePlayerNoBar", kkdlgNewGame, 1, -1, 0, 0}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Each bar shows its civilization's band of the picture (30 pixels of a
// 390 x 330 picture), a civilization without one none, and a human who
// does not play the last band.
TEST_F(KDLobbyFormTest, LoadingBarsShowTheirCivilizationsBand) {
  // The media folder brings its own conductor and takes it away again.
  SEConductor* const theConductor = gConductor;
  const auto theGiveBack = std::unique_ptr<void, void (*)(void*)>(theConductor, [](void* inConductor) {
    gConductor = static_cast<SEConductor*>(inConductor);
  });
  KDTestMediaFolder theMedia;
  ASSERT_TRUE(theMedia.IsReady());
  {
    // An uncompressed true-colour header is all the size needs.
    const unsigned char kHeader[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 390 & 0xFF, 390 >> 8, 330 & 0xFF, 330 >> 8, 32, 8};
    std::ofstream theFile(theMedia.mRoot + "textures/LoadScreenCiv1.tga", std::ios::binary);
    theFile.write(reinterpret_cast<const char*>(kHeader), sizeof(kHeader));
    theFile << std::string(64, '\0');
  }
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mPlayerSlots[0].mCivilization = 3;  // band 1
    theSetup.mPlayerSlots[1].mCivilization = 1;  // none
    theSetup.mPlayerSlots[2].mCivilization = 12;  // band 10
    theSetup.mPlayerSlots[3] = FormSlot(kkdlkObserver, "Eve", 3, 0, false);
    theSetup.mPlayerSlots[3].mCivilization = 0;
  }
  mServer->mPlayerCount = 4;
  UIForm* theLoading = Form(kkduiLoadingForm);
  ASSERT_NE(theLoading, nullptr);
  auto* theOpen = new KDUIESSEOpen({}, false);
  theOpen->ProcessEvent(theLoading, 0);
  theOpen->Dereference();
  struct Band {
    uint32_t mBar;
    float mTop;  ///< -1: no picture
  };
  // Team 1 left (the host), team 2 right (joiner, computer); the watcher
  // without team goes left.
  const Band kBands[] = {{36, 30.0f}, {40, -1.0f}, {41, 300.0f}, {37, 300.0f}};
  for (const Band& theBand : kBands) {
    SCOPED_TRACE(theBand.mBar);
    auto* theBar = theLoading->GetControl<UIStatusBar>(theBand.mBar);
    ASSERT_NE(theBar, nullptr);
    ASSERT_TRUE(theBar->IsShown());
    auto* theDrawing = dynamic_cast<const UIPictureDrawing*>(theBar->GetForeground().get());
    if (theBand.mTop < 0.0f) {
      EXPECT_EQ(theDrawing, nullptr);
      continue;
    }
    ASSERT_NE(theDrawing, nullptr);
    ASSERT_EQ(theDrawing->GetPictures().size(), 1u);
    const UIPictureDrawing::Picture& thePicture = theDrawing->GetPictures()[0];
    EXPECT_FLOAT_EQ(thePicture.mU0, 0.0f);
    EXPECT_FLOAT_EQ(thePicture.mU1, 1.0f);
    EXPECT_FLOAT_EQ(thePicture.mV0, theBand.mTop / 330.0f);
    EXPECT_FLOAT_EQ(thePicture.mV1, (theBand.mTop + 30.0f) / 330.0f);
    EXPECT_EQ(thePicture.mRectangle.mTop, theBar->GetRectangle().mTop);
  }
  // The drawings hold the picture beyond the loading screen's own use.
  for (uint32_t theBar = 36; theBar < 44; ++theBar) theLoading->GetControl<UIStatusBar>(theBar)->SetForeground(nullptr);
}
}  // namespace

namespace {
struct LoadingTextCase {
  const char* mName;
  const char* mText;
  UIRectangle mRectangle;  ///< on the fixture's 1024 x 768 screen, margins of 4 inside
  const char* mShown;
};

class KDLobbyLoadingText : public KDLobbyFormTest, public ::testing::WithParamInterface<LoadingTextCase> {};

TEST_P(KDLobbyLoadingText, ScenarioTextIsPlacedOnTheScreen) {
  const LoadingTextCase& theCase = GetParam();
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mGameKind = kkdlgScenario;
  }
  KDUISCIFormManager::Get()->mDescription.mInstructions = UWideString(theCase.mText);
  UIForm* theLoading = Form(kkduiLoadingForm);
  auto* theOpen = new KDUIESSEOpen({}, false);
  theOpen->ProcessEvent(theLoading, 0);
  theOpen->Dereference();
  KDUISCIFormManager::Get()->mDescription.mInstructions = UWideString();
  auto* theLabel = theLoading->GetControl<UITextLabel>(52);
  ASSERT_NE(theLabel, nullptr);
  EXPECT_TRUE(theLabel->IsShown());
  EXPECT_EQ(theLabel->GetText(), theCase.mShown);
  EXPECT_EQ(theLabel->GetRectangle(), theCase.mRectangle);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KDLobbyLoadingText,
    ::testing::Values(LoadingTextCase{"UpperLeftQuarter", "/tr0#800#0#600#Word", {4, 4, 504, 376}, "Word"},
                      LoadingTextCase{"FewerThanFourMarks", "/tr0#800#Few", {4, 4, 1016, 760}, "0#800#Few"},
                      LoadingTextCase{"OverflowingNumber", "/tr0#99999999999999999999#0#600#Big", {4, 4, 1016, 760},
                                      "Big"}),
    [](const ::testing::TestParamInfo<LoadingTextCase>& inInfo) { return std::string(inInfo.param.mName); });

// A scenario's picture, found in the scenarios' folder, goes behind the
// loading screen named inside that folder and is read there; without one
// the background stays hidden.
TEST_F(KDLobbyFormTest, AScenarioPictureGoesBehindTheLoadingScreen) {
  const std::filesystem::path theFolder =
      std::filesystem::temp_directory_path() / ("kdloadpicture-" + std::to_string(::getpid()));
  std::filesystem::create_directories(theFolder / "data" / "Scenarios");
  {
    // An uncompressed true-colour picture of 8 x 4 pixels.
    const unsigned char kHeader[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 4, 0, 32, 8};
    std::ofstream theFile(theFolder / "data" / "Scenarios" / "Dawn.tga", std::ios::binary);
    theFile.write(reinterpret_cast<const char*>(kHeader), sizeof(kHeader));
    theFile << std::string(8 * 4 * 4, '\x60');
  }
  FSPath* const theOldPath = gDataPath;
  gDataPath = new FSPath("", (theFolder / "data").string());
  {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mGameKind = kkdlgScenario;
  }
  UIForm* theLoading = Form(kkduiLoadingForm);
  UIBackground* const thePicture = theLoading->GetBackgroundByID(197);
  ASSERT_NE(thePicture, nullptr);
  for (const char* theName : {"Dawn", "Dusk"}) {
    SCOPED_TRACE(theName);
    KDUISCIFormManager::Get()->mDescription.mPicture = UWideString(theName);
    auto* theOpen = new KDUIESSEOpen({}, false);
    theOpen->ProcessEvent(theLoading, 0);
    theOpen->Dereference();
    const bool theFound = std::string(theName) == "Dawn";
    EXPECT_EQ(thePicture->GetShown(), theFound);
    if (theFound) {
      std::string theShown = thePicture->GetPicture();
      std::replace(theShown.begin(), theShown.end(), '/', '\\');
      EXPECT_EQ(theShown, "Scenarios\\Dawn.tga");
      EXPECT_FALSE(theLoading->GetControlByID(1)->IsShown());
      // The form's own background reads the picture it now names.
      const auto* const theMap = dynamic_cast<const KDUIBMapBackground*>(thePicture);
      ASSERT_NE(theMap, nullptr);
      EXPECT_EQ(theMap->GetPictureWidth(), 8u);
      EXPECT_EQ(theMap->GetPictureHeight(), 4u);
    }
  }
  KDUISCIFormManager::Get()->mDescription.mPicture = UWideString();
  gDataPath->Dereference();
  gDataPath = theOldPath;
  std::filesystem::remove_all(theFolder);
}
}  // namespace

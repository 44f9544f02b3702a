// The join address check: the classic dotted forms and what they refuse.
// The multiplayer screen over the game's own forms: hosting from its host
// page, joining by address over real loopback sockets, a join that reaches
// no one, the waiting form and its Cancel while the host does not answer,
// the addresses refused before anything is tried, and a game found on the
// network listed and joined from the list.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ne/NESynchronousClient.h"
#include "engine/ne/NESynchronousServer.h"
#include "engine/u/URegistry.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIRadioButton.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/network/KDNetworkTestSupport.h"
#include "kadrel/ui/KDAJoinOrHostAGame.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDUIELEWaitForServer.h"
#include "kadrel/ui/KDUIEMultiplayerScreen.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "support/TestFreePort.h"

namespace {
TEST(KDIsJoinAddress, ClassicDottedForms) {
  struct Case {
    const char* mText;
    const char* mDotted;  ///< null: refused
  };
  for (const Case& theCase :
       {Case{"192.168.1.20", "192.168.1.20"}, Case{"10.0.0.1", "10.0.0.1"}, Case{"127.1", "127.0.0.1"},
        Case{"10.1.65535", "10.1.255.255"}, Case{"3232235796", "192.168.1.20"}, Case{"0x7f.0.0.1", "127.0.0.1"},
        Case{"0177.0.0.1", "127.0.0.1"}, Case{"1.2.3.4 ", "1.2.3.4"}, Case{"", nullptr}, Case{"256.1.1.1", nullptr},
        Case{"1.2.3.4.5", nullptr}, Case{"1.2.3.", nullptr}, Case{"1..2.3", nullptr}, Case{"08.1.1.1", nullptr},
        Case{"host.example", nullptr}, Case{"1.2.3.4x", nullptr}, Case{" 1.2.3.4", nullptr},
        Case{"4294967296", nullptr}, Case{"255.255.255.255", nullptr}, Case{"1.16777216", nullptr}}) {
    std::string theDotted;
    EXPECT_EQ(KDReadJoinAddress(theCase.mText, theDotted), theCase.mDotted != nullptr) << "\"" << theCase.mText << "\"";
    EXPECT_EQ(KDIsJoinAddress(theCase.mText), theCase.mDotted != nullptr) << "\"" << theCase.mText << "\"";
    if (theCase.mDotted != nullptr) EXPECT_EQ(theDotted, theCase.mDotted) << "\"" << theCase.mText << "\"";
  }
}

constexpr uint32_t kMultiplayerForm = 30, kWaitForm = 42, kLobbyForm = 26;
constexpr uint32_t kJoinListRadio = 3, kAddressRadio = 4, kHostRadio = 5, kOnlineButton = 2, kStartButton = 10,
                   kGameList = 9, kGameName = 13, kShowAddress = 16, kAddress = 18, kPlayerName = 30;

/// A loopback listener that never accepts: the system completes the first
/// connections into its queue; with inQueueFull, that queue is filled first,
/// so that a further connection stays unanswered.
class KDTestListener {
 public:
  explicit KDTestListener(bool inQueueFull) {
    mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in theAddress{};
    theAddress.sin_family = AF_INET;
    theAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t theLength = sizeof theAddress;
    if (::bind(mSocket, reinterpret_cast<sockaddr*>(&theAddress), sizeof theAddress) != 0 ||
        ::listen(mSocket, inQueueFull ? 0 : 8) != 0 ||
        ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&theAddress), &theLength) != 0) {
      return;
    }
    mPort = ntohs(theAddress.sin_port);
    for (int i = 0; inQueueFull && i < 3; ++i) {
      const int theFiller = ::socket(AF_INET, SOCK_STREAM, 0);
      ::fcntl(theFiller, F_SETFL, O_NONBLOCK);
      ::connect(theFiller, reinterpret_cast<sockaddr*>(&theAddress), sizeof theAddress);
      mFillers.push_back(theFiller);
    }
  }
  ~KDTestListener() {
    for (int theFiller : mFillers) ::close(theFiller);
    if (mSocket >= 0) ::close(mSocket);
  }
  uint16_t GetPort() const { return mPort; }

 private:
  int mSocket = -1;
  uint16_t mPort = 0;
  std::vector<int> mFillers;
};

/// Another machine looking for games.
class KDMPSearchProbe : public NESynchronousClient {
 public:
  ~KDMPSearchProbe() override { StopThreads(); }
  void HandleEngineMessage(NEMessage&) override {}
  void ReportPlayerDropped(uint8_t, uint8_t, uint8_t, uint8_t) override {}
};

/// Another machine's host, as its transport answers; notes who asks to join.
class KDMPSearchHost : public NESynchronousServer {
 public:
  ~KDMPSearchHost() override { StopThreads(); }
  bool FilterIncomingMessage(NEMessage& inMessage) override {
    if (inMessage.mType == kNEMClientConnectionRequest) {
      std::lock_guard<std::mutex> theGuard(mLock);
      mAsking = static_cast<NEMClientConnectionRequest&>(inMessage).mName;
    }
    return false;
  }
  std::string Asking() {
    std::lock_guard<std::mutex> theGuard(mLock);
    return mAsking;
  }
  std::mutex mLock;
  std::string mAsking;
  void HandleEngineMessage(NEMessage&) override {}
  void ReportPlayerDropped(uint8_t, uint8_t, uint8_t, uint8_t) override {}
};

class KDMultiplayerScreenTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mFolder = std::filesystem::temp_directory_path() /
              ("orvane-multiplayer-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder / "user");
    std::filesystem::create_directories(mFolder / "machine");
    ASSERT_EQ(URegistry::SetFolders((mFolder / "user").string(), (mFolder / "machine").string()), keseOK);
    gResource = &mStrings;
    for (uint32_t theID : {kkdmpBadAddressString, kkdsJoinUnreachable, kkdsFoundGameGone, 30226u, 30227u}) {
      mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
    }
    for (uint32_t theID : {10008u}) {
      mStrings.SetString(theID, UWideString("host %s, here %s"));
    }
    for (uint32_t theID : {10001u}) {
      mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
    }
    mPort = TestFreeLoopbackPort();
    ASSERT_NE(mPort, 0);
    ::setenv("ORVANE_GAME_PORT", std::to_string(mPort).c_str(), 1);
    gUIManager->Push(Form(12), true);
    Open();
  }
  void TearDown() override {
    // A notice left on top would outlive the manager that shows it.
    KDCloseOpenDialogs(*this);
    KDEndNetworkGame();
    ::unsetenv("ORVANE_GAME_PORT");
    gResource = nullptr;
    URegistry::SetFolders("", "");
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }
  std::string Forms() const override { return KDReadGameForms(); }

  /// The multiplayer screen as the main screen's button opens it.
  void Open() {
    auto* const theOpen = new KDUIEMultiplayerScreenEvent(KDUIEMultiplayerScreenEvent::kOpen);
    Form(kMultiplayerForm)->SetFormOpenEvent(theOpen);
    theOpen->Dereference();
    gUIManager->Push(Form(kMultiplayerForm), true);
  }
  UIForm& Screen() { return *Form(kMultiplayerForm); }
  void Press(uint32_t inForm, uint32_t inID) {
    gUIManager->Lock();
    Click(*Form(inForm)->GetControlByID(inID));
    gUIManager->Unlock();
  }
  void Fill(uint32_t inID, const std::string& inText) { Screen().GetControl<UIEditBox>(inID)->SetText(inText); }
  uint32_t Top() const {
    const UIForm* const theTop = gUIManager->GetCurrentForm();
    return theTop != nullptr ? theTop->GetID() : 0;
  }
  /// The message box on top, "" when none.
  std::string Shown() const {
    const auto* const theBox = dynamic_cast<const KDUIFError*>(gUIManager->GetCurrentForm());
    return theBox != nullptr ? theBox->GetMessage() : std::string();
  }
  /// Runs passes until inDone: the connection is made on the client's own
  /// thread, and a search asks once a second and forgets a host after four
  /// silent ones.
  void Await(const std::function<bool()>& inDone) { RunUntil(inDone, std::chrono::milliseconds(1)); }
  /// Joins the address from the address page and runs passes until inDone.
  void Join(const std::string& inAddress, const std::function<bool()>& inDone) {
    Press(kMultiplayerForm, kAddressRadio);
    Fill(kPlayerName, "Bravo");
    Fill(kAddress, inAddress);
    Press(kMultiplayerForm, kStartButton);
    Await(inDone);
  }

  std::filesystem::path mFolder;
  UResourceFile mStrings;
  uint16_t mPort = 0;
};

TEST_F(KDMultiplayerScreenTest, TheRadioButtonsShowOnePageAtATime) {
  // The first visit opens on the games found on this network.
  EXPECT_TRUE(Screen().GetControl<UIRadioButton>(kJoinListRadio)->GetChecked());
  struct Case {
    uint32_t mRadio;
    bool mHostPage;
    bool mAddressPage;
    const char* mStart;
  };
  for (const Case& theCase : {Case{kHostRadio, true, false, "<30226>"}, Case{kAddressRadio, false, true, "<30227>"},
                              Case{kJoinListRadio, false, false, "<30227>"}}) {
    Press(kMultiplayerForm, theCase.mRadio);
    EXPECT_EQ(Screen().GetEntityGroupEnabled(1), theCase.mHostPage) << theCase.mRadio;
    EXPECT_EQ(Screen().GetEntityGroupEnabled(2), theCase.mAddressPage) << theCase.mRadio;
    EXPECT_EQ(Screen().GetControl<UIButton>(kStartButton)->GetText(), theCase.mStart) << theCase.mRadio;
    for (uint32_t theOther : {kJoinListRadio, kAddressRadio, kHostRadio}) {
      EXPECT_EQ(Screen().GetControl<UIRadioButton>(theOther)->GetChecked(), theOther == theCase.mRadio);
    }
  }
}

TEST_F(KDMultiplayerScreenTest, TheMachinesAddressIsOneAnotherMachineCanJoin) {
  Press(kMultiplayerForm, kShowAddress);
  Settle();
  EXPECT_TRUE(KDIsJoinAddress(Shown())) << "\"" << Shown() << "\"";
}

TEST_F(KDMultiplayerScreenTest, TheHostPageHostsOnTheGamePortAndOpensTheLobbyAsHost) {
  Press(kMultiplayerForm, kHostRadio);
  Fill(kPlayerName, "Alpha");
  Fill(kGameName, "Duel");
  Press(kMultiplayerForm, kStartButton);
  EXPECT_FALSE(Screen().GetControl<UIButton>(kOnlineButton)->GetEnabled()) << "a request is under way";
  Await([this] { return !Lobby().empty(); });
  auto* const theServer = dynamic_cast<KDServer*>(gCommunications);
  ASSERT_NE(theServer, nullptr);
  ASSERT_EQ(Lobby().size(), 1u);
  EXPECT_EQ(Lobby()[0], (std::pair<uint32_t, uintptr_t>{kLobbyForm, 1})) << "opened as the host's";
  // The game port is the one given: a second listener there is refused.
  KDServer theOther(UWideString("Other"), true);
  EXPECT_NE(theOther.Listen(mPort, "127.0.0.1"), keseOK);
  // Another machine searching at the game port finds the game by its name.
  KDMPSearchProbe theProbe;
  theProbe.SetSearchPort(mPort);
  theProbe.SearchForGame(1);
  std::string theAddress, theService, theName;
  KDWaitFor([&] { return theProbe.GetDetectedGame(0, theAddress, theService, theName) == keseOK; });
  EXPECT_EQ(theAddress, "127.0.0.1:" + std::to_string(mPort));
  EXPECT_EQ(theService, "KDService");
  EXPECT_EQ(theName, "Duel");
}

TEST_F(KDMultiplayerScreenTest, AGameFoundOnTheNetworkIsListedAndJoinedFromTheList) {
  // A host elsewhere: joined at a port of its own, found at the game port.
  ASSERT_EQ(NEMessage::RegisterKnownMessages(), keseOK);
  KDMPSearchHost theHost;
  ASSERT_EQ(theHost.Listen(0, "127.0.0.1"), keseOK);
  ASSERT_EQ(theHost.AnswerSearches(mPort, "KDService", "Duel"), keseOK);
  auto* const theList = Screen().GetControl<UIListBoxBase>(kGameList);
  ASSERT_NE(theList, nullptr);
  const auto theListed = [&] { return theList->GetLineCount() == 1 && theList->GetLine(0) == "Duel"; };
  Await(theListed);
  ASSERT_TRUE(theListed());
  ASSERT_NE(dynamic_cast<KDClient*>(gCommunications), nullptr) << "the page of games found searches as a client";

  // Picked, then gone before Start: the player is told, nothing is joined.
  Fill(kPlayerName, "Bravo");
  theList->SetCurrentSelection(0);
  theHost.AllowNewPlayers(false);
  Await([&] { return theList->GetLineCount() == 0; });
  ASSERT_EQ(theList->GetLineCount(), 0u) << "a host that takes no one new is no longer listed";
  theList->AppendLine("Duel");
  theList->SetCurrentSelection(0);
  Press(kMultiplayerForm, kStartButton);
  Await([this] { return !Shown().empty(); });
  EXPECT_EQ(Shown(), "<" + std::to_string(kkdsFoundGameGone) + ">");
  EXPECT_TRUE(Lobby().empty());

  // The notice covered the screen and its search; once it goes the list
  // fills again.
  theHost.AllowNewPlayers(true);
  gUIManager->Pop(true);
  ASSERT_EQ(Top(), kMultiplayerForm);
  theList->DeleteAllEntries();  // the line put there by hand above
  Await(theListed);
  EXPECT_TRUE(theListed()) << "the search goes on when the screen is back on top";

  // Joined from the list at the address the host answered from.
  while (Top() != 12) gUIManager->Pop(true);
  EXPECT_EQ(theList->GetLineCount(), 0u) << "what was found is forgotten when the search stops";
  Open();  // a fresh start button, with no pause running
  Await(theListed);
  ASSERT_TRUE(theListed());
  Fill(kPlayerName, "Bravo");
  theList->SetCurrentSelection(0);
  Press(kMultiplayerForm, kStartButton);
  Await([this] { return !Lobby().empty(); });
  ASSERT_EQ(Lobby().size(), 1u);
  EXPECT_EQ(Lobby()[0], (std::pair<uint32_t, uintptr_t>{kLobbyForm, 0})) << "opened as the joining machine's";
  Await([&] { return !theHost.Asking().empty(); });
  EXPECT_EQ(theHost.Asking(), "Bravo") << "the joining machine asks the host it found";
}

TEST_F(KDMultiplayerScreenTest, OnlyThePageOfGamesFoundLeavesTheMachineAJoiningMachine) {
  ASSERT_NE(dynamic_cast<KDClient*>(gCommunications), nullptr);
  for (uint32_t theRadio : {kHostRadio, kJoinListRadio, kAddressRadio}) {
    Press(kMultiplayerForm, theRadio);
    EXPECT_EQ(dynamic_cast<KDClient*>(gCommunications) != nullptr, theRadio == kJoinListRadio) << theRadio;
  }
  Press(kMultiplayerForm, kJoinListRadio);
  gUIManager->Pop(true);  // back to the main screen
  EXPECT_EQ(dynamic_cast<KDClient*>(gCommunications), nullptr);
}

TEST_F(KDMultiplayerScreenTest, AJoinWaitsBehindTheWaitingFormThenOpensTheLobbyAsTheJoiningMachine) {
  KDTestListener theHost(false);
  ASSERT_NE(theHost.GetPort(), 0);
  ::setenv("ORVANE_GAME_PORT", std::to_string(theHost.GetPort()).c_str(), 1);
  // "127.1" is the loopback address in the short form.
  Join("127.1", [this] { return !Lobby().empty(); });
  ASSERT_EQ(Lobby().size(), 1u);
  EXPECT_EQ(Lobby()[0], (std::pair<uint32_t, uintptr_t>{kLobbyForm, 0})) << "opened as the joining machine's";
  EXPECT_NE(dynamic_cast<KDClient*>(gCommunications), nullptr);
  EXPECT_NE(Top(), kWaitForm) << "the waiting form went once the host answered";
  EXPECT_EQ(gPreferences.GetData().mPlayerName.ToUTF8(), "Bravo");
}

TEST_F(KDMultiplayerScreenTest, AHostsRefusalClosesTheLobbyAndSaysWhy) {
  KDTestListener theHost(false);
  ASSERT_NE(theHost.GetPort(), 0);
  ::setenv("ORVANE_GAME_PORT", std::to_string(theHost.GetPort()).c_str(), 1);
  struct Case {
    int32_t mString;
    const char* mShown;
  };
  for (const Case& theCase : {Case{10001, "<10001>"}, Case{10008, "host 1.0, here 1.1"}}) {
    while (Top() != 12) gUIManager->Pop(true);
    Open();  // a fresh start button, with no pause running
    Join("127.0.0.1", [this] { return !Lobby().empty(); });
    ASSERT_NE(dynamic_cast<KDClient*>(gCommunications), nullptr);
    mLobby.clear();
    gUIManager->Push(Form(kLobbyForm), true);  // as the lobby's opening does
    // The host's answer, as the client reports it.
    gCommunications->PostToInterface({kkdipJoinFailed, theCase.mString, 0, UWideString("1.0"), UWideString("1.1")});
    Await([this] { return !Shown().empty(); });
    EXPECT_EQ(Shown(), theCase.mShown);
    EXPECT_FALSE(gUIManager->IsFormVisible(kLobbyForm)) << theCase.mString;
    EXPECT_EQ(dynamic_cast<KDClient*>(gCommunications), nullptr) << theCase.mString;
  }
}

TEST_F(KDMultiplayerScreenTest, AJoinThatReachesNoOneSaysSoAndLeavesTheMachineOnItsOwn) {
  // Nothing listens on the free port.
  Join("127.0.0.1", [this] { return !Shown().empty(); });
  EXPECT_EQ(Shown(), "<" + std::to_string(kkdsJoinUnreachable) + ">");
  EXPECT_EQ(dynamic_cast<KDClient*>(gCommunications), nullptr);
  EXPECT_TRUE(Lobby().empty());
  EXPECT_FALSE(gUIManager->IsFormVisible(kWaitForm));
}

TEST_F(KDMultiplayerScreenTest, TheWaitingFormsCancelGivesAnUnansweredConnectionUp) {
  KDTestListener theHost(true);
  ASSERT_NE(theHost.GetPort(), 0);
  ::setenv("ORVANE_GAME_PORT", std::to_string(theHost.GetPort()).c_str(), 1);
  Join("127.0.0.1", [this] { return Top() == kWaitForm; });
  ASSERT_EQ(Top(), kWaitForm);
  auto* const theClient = dynamic_cast<KDClient*>(gCommunications);
  ASSERT_NE(theClient, nullptr);
  EXPECT_NE(theClient->mPendingConnection.load(), 0) << "the host's full queue leaves the connection unanswered";
  Press(kWaitForm, kkdwfsCancelButton);
  Await([this] { return Top() == kMultiplayerForm; });
  EXPECT_EQ(Top(), kMultiplayerForm);
  EXPECT_EQ(Shown(), "") << "a connection given up needs no reason";
  EXPECT_EQ(dynamic_cast<KDClient*>(gCommunications), nullptr);
  EXPECT_TRUE(Lobby().empty());
  // Cancel with no connection under way only closes the form.
  KDUIEWaitForServerShow();
  ASSERT_EQ(Top(), kWaitForm);
  KDBeginJoiningNetworkGame("127.0.0.1", theHost.GetPort(), UWideString("Bravo"), std::string(), ".");
  dynamic_cast<KDClient*>(gCommunications)->mPendingConnection = 0;
  Press(kWaitForm, kkdwfsCancelButton);
  EXPECT_EQ(Top(), kMultiplayerForm);
}

TEST_F(KDMultiplayerScreenTest, WhatIsNoAddressIsRefusedAndStartRestsThreeSeconds) {
  for (const char* theText : {"", "host.example", "1.2.3.4.5", "256.0.0.1"}) {
    while (Top() != 12) gUIManager->Pop(true);
    Open();  // a fresh start button, with no pause running
    Press(kMultiplayerForm, kAddressRadio);
    Fill(kPlayerName, "Bravo");
    Fill(kAddress, theText);
    Press(kMultiplayerForm, kStartButton);
    Settle();
    EXPECT_EQ(Shown(), "<" + std::to_string(kkdmpBadAddressString) + ">") << "\"" << theText << "\"";
    EXPECT_EQ(gCommunications != nullptr ? gCommunications->IsClient() : false, false) << "\"" << theText << "\"";
    EXPECT_TRUE(Screen().GetControl<UIButton>(kOnlineButton)->GetEnabled());
  }
  // A second press at once is ignored: no second notice.
  gUIManager->Pop(true);
  ASSERT_EQ(Top(), kMultiplayerForm);
  Press(kMultiplayerForm, kStartButton);
  Settle();
  EXPECT_EQ(Shown(), "");
}
}  // namespace

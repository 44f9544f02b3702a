// Hosting and joining game rooms: two online objects against our service
// in-process (a server on a thread at a free loopback port), each logged on
// and in a channel; the screens are the recording stand-in, whose queued
// join-or-host lines are what the set-up lobby is opened with.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <map>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/online/KDOnlineServiceTestSupport.h"

namespace {

class KDGameSpyJoiningTest : public KDOnlineServiceFixture {
 protected:
  KDGameSpyJoiningTest() : KDOnlineServiceFixture("orvane-joining", "1 Main\n") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(KDOnlineServiceFixture::SetUp());
    KDGameSpy::SetGamePort(41800);
  }
  void TearDown() override {
    mObjects.clear();
    KDGameSpy::SetGamePort(0);
    KDOnlineServiceFixture::TearDown();
  }
  // A player logged on through its own object and in channel "Main".
  KDGameSpy& Player(const std::string& inNick) {
    {
      OLClient theClient;
      EXPECT_EQ(theClient.Connect(Address()), kolsOK);
      uint32_t theId = 0;
      EXPECT_EQ(theClient.CreateAccount(inNick + "@example.org", "Orvane", inNick, "pw", theId, 1, 8192), kolsOK);
    }
    mObjects.push_back(std::make_unique<KDGameSpy>());
    KDGameSpy& theObject = *mObjects.back();
    mScreens.SetForms({48});
    {
      TSCriticalSectionGuard theGuard(theObject.GetLock());
      theObject.Login(inNick + "@example.org", "pw");
    }
    // The log-on road's turns, as the service thread runs them, until the
    // channels are listed.
    for (int i = 0; i < 300; ++i) {
      {
        TSCriticalSectionGuard theGuard(theObject.GetLock());
        theObject.RunServiceTurn();
        if (theObject.IsLoggedIn() && theObject.GetChannelCount() > 0) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    TSCriticalSectionGuard theGuard(theObject.GetLock());
    EXPECT_TRUE(theObject.IsLoggedIn());
    EXPECT_TRUE(theObject.JoinChannel(0));
    mScreens.SetForms({50});
    mScreens.TakeLines();
    return theObject;
  }
  /// The screens' lines without the player list's redraws: the peer thread
  /// fetches the channel's comings and goings on its own clock, so they fall
  /// between the room steps at any point.
  std::vector<std::string> Lines() {
    std::vector<std::string> theLines = mScreens.TakeLines();
    std::erase(theLines, std::string("players changed"));
    return theLines;
  }
  static bool Has(const std::vector<std::string>& inLines, const std::string& inLine) {
    return std::find(inLines.begin(), inLines.end(), inLine) != inLines.end();
  }
  // Runs the rendezvous turns of both sides until inDone (a minute of clock
  // at most).
  template <typename Done>
  void RunRendezvous(KDGameSpy& ioHost, KDGameSpy& ioJoiner, Done inDone) {
    const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!inDone() && std::chrono::steady_clock::now() < theDeadline) {
      for (KDGameSpy* theObject : {&ioHost, &ioJoiner}) {
        TSCriticalSectionGuard theGuard(theObject->GetLock());
        theObject->RunRoomTurn(false, {});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The rendezvous turns until the joiner waits no more.
  void RunRendezvousUntilJoined(KDGameSpy& ioHost, KDGameSpy& ioJoiner) {
    RunRendezvous(ioHost, ioJoiner, [&] {
      TSCriticalSectionGuard theGuard(ioJoiner.GetLock());
      return !ioJoiner.IsWaitingForRendezvous();
    });
  }
  // inJoiner joins the first listed room (an open one) by the rendezvous.
  void JoinFirstRoom(KDGameSpy& ioHost, KDGameSpy& ioJoiner) {
    {
      TSCriticalSectionGuard theGuard(ioJoiner.GetLock());
      ioJoiner.StartListingGames();
      ASSERT_TRUE(ioJoiner.JoinGameRoom(0));
    }
    RunRendezvousUntilJoined(ioHost, ioJoiner);
  }
  // inHost hosts room inName for inMax players behind inPassword.
  static void Host(KDGameSpy& ioHost, const std::string& inName, int32_t inMax, const std::string& inPassword) {
    TSCriticalSectionGuard theGuard(ioHost.GetLock());
    ioHost.HostGameRoom(inName, inMax, inPassword);
  }

  std::vector<std::unique_ptr<KDGameSpy>> mObjects;
};

TEST_F(KDGameSpyJoiningTest, AHostWithAPasswordIsJoinedOnlyWithIt) {
  KDGameSpy& theAna = Player("Ana");
  KDGameSpy& theBo = Player("Bo");
  {
    TSCriticalSectionGuard theGuard(theAna.GetLock());
    theAna.SetRoomGameType(1);
    theAna.HostGameRoom("x/t[textures\\a]", 4, "pw1");
    EXPECT_TRUE(theAna.IsHosting());
  }
  std::vector<std::string> theLines = Lines();
  EXPECT_TRUE(Has(theLines, "queue host Ana #34379 locked first"));
  EXPECT_EQ(mScreens.GetQueuedPassword(), "pw1");

  TSCriticalSectionGuard theGuard(theBo.GetLock());
  theBo.StartListingGames();
  ASSERT_EQ(theBo.GetGameRoomCount(), 1);
  const gsGameStruct* theRow = theBo.GetGameRoom(0);
  EXPECT_EQ(theRow->mHasPassword, 1);
  EXPECT_EQ(theRow->mMaxPlayers, 4);
  EXPECT_EQ(theRow->mGameType, 1);
  EXPECT_EQ(theRow->mName, "x/t[textures\\a]");
  // The name shows as typed, not as the picture its markup would draw.
  EXPECT_NE(UIMarkup::StripMarkup(theRow->mRowText).find("x/t[textures\\a]"), std::string::npos) << theRow->mRowText;
  // The password is asked first, and a wrong one asks again.
  ASSERT_TRUE(theBo.JoinGameRoom(0));
  EXPECT_TRUE(Has(Lines(), "post push 60 KDUIEGSGPPSEOpen"));
  theBo.JoinGameRoomWithPassword("pw2");
  theLines = Lines();
  EXPECT_TRUE(Has(theLines, "post push 60 KDUIEGSGPPSEOpen"));
  EXPECT_FALSE(std::any_of(theLines.begin(), theLines.end(), [](const std::string& inLine) { return inLine.rfind("queue", 0) == 0; }));
  theBo.JoinGameRoomWithPassword("pw1");
  // Both on this machine: the host's address on the loopback.
  EXPECT_TRUE(Has(Lines(), "queue join Bo 127.0.0.1:41800 locked first"));
  EXPECT_EQ(mScreens.GetQueuedPassword(), "pw1");
  EXPECT_TRUE(theBo.IsInGameRoom());
  theBo.StartListingGames();
  EXPECT_EQ(theBo.GetGameRoom(0)->mPlayerCount, 1u);  // from the tool tip's lines, one until upkeep runs
}

TEST_F(KDGameSpyJoiningTest, HostingRefusesBlankNamesAndReportsAFailedRoom) {
  KDGameSpy& theAna = Player("Ana");
  TSCriticalSectionGuard theGuard(theAna.GetLock());
  for (const char* theName : {"", " lead"}) {
    mScreens.SetForms({50});
    theAna.HostGameRoom(theName, 4, "");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"post push 61 KDUIEGSGIPSEOpen #34555"})) << theName;
    EXPECT_FALSE(theAna.IsHosting());
  }
  // The service refuses a name past its length.
  mScreens.SetForms({50});
  theAna.HostGameRoom(std::string(70, 'n'), 4, "");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"post push 61 KDUIEGSGIPSEOpen #34529"}));
  EXPECT_FALSE(theAna.IsHosting());
  EXPECT_FALSE(theAna.IsJoining());
  // Without a game port nothing can be hosted.
  KDGameSpy::SetGamePort(0);
  mScreens.SetForms({50});
  theAna.HostGameRoom("fine", 4, "");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"post push 61 KDUIEGSGIPSEOpen #34529"}));
}

TEST_F(KDGameSpyJoiningTest, HostKeysNeverCarryThePasswordAndUpkeepCountsTheSlots) {
  KDGameSpy& theAna = Player("Ana");
  KDGameSpy& theBo = Player("Bo");
  {
    TSCriticalSectionGuard theGuard(theAna.GetLock());
    theAna.HostGameRoom("room", 8, "hunter2");
    const std::vector<KDGSSetupSlot> theSlots = {
        {1, "Bo", 120.4f}, {2, "Eve", 0.0f}, {0, "AI", 0.0f}, {4, "", 0.0f}, {1, "Cy", 410.6f}, {0, "AI", 0.0f}};
    theAna.UpdateHostedRoom(theSlots);
  }
  std::vector<std::pair<std::string, std::string>> theKeys;
  TSCriticalSectionGuard theGuard(theBo.GetLock());
  ASSERT_EQ(theBo.GetClient().GetRoomKeys(theAna.GetJoinedRoom(), 0, "*", theKeys), kolsOK);
  std::map<std::string, std::string> theMap(theKeys.begin(), theKeys.end());
  for (const auto& [theKey, theValue] : theKeys) EXPECT_EQ(theValue.find("hunter2"), std::string::npos) << theKey;
  EXPECT_EQ(theMap["password"], "1");
  EXPECT_EQ(theMap["hostname"], "Ana");
  EXPECT_EQ(theMap["kdgameping"], "411");  // the highest of the others'
  EXPECT_EQ(theMap["maxplayers"], "6");    // the slot count
  // One line per ping-list entry: host, Bo, the observer, Cy.
  EXPECT_EQ(std::count(theMap["kdtooltip"].begin(), theMap["kdtooltip"].end(), '\n'), 3);
  theBo.StartListingGames();
  ASSERT_EQ(theBo.GetGameRoomCount(), 1);
  EXPECT_EQ(theBo.GetGameRoom(0)->mPlayerCount, 4u);
  EXPECT_EQ(theBo.GetGameRoom(0)->mPing, 411);
}

TEST_F(KDGameSpyJoiningTest, JoiningRefusals) {
  KDGameSpy& theAna = Player("Ana");
  KDGameSpy& theBo = Player("Bo");
  KDGameSpy& theCy = Player("Cy");
  Host(theAna, "two", 2, "");
  {
    TSCriticalSectionGuard theGuard(theBo.GetLock());
    theBo.StartListingGames();
    ASSERT_TRUE(theBo.JoinGameRoom(0));
    EXPECT_TRUE(Has(Lines(), "queue join Bo 127.0.0.1:41800 first"));
  }
  // Full: any failure other than the password is 34528.
  {
    TSCriticalSectionGuard theGuard(theCy.GetLock());
    theCy.StartListingGames();
    mScreens.SetForms({50});
    EXPECT_FALSE(theCy.JoinGameRoom(0));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"post push 61 KDUIEGSGIPSEOpen #34528"}));
    EXPECT_FALSE(theCy.IsInGameRoom());
  }
  // Started: the row shows it playing and the join stops at once.
  {
    TSCriticalSectionGuard theGuard(theAna.GetLock());
    theAna.OnHostedGameStarted();
  }
  TSCriticalSectionGuard theGuard(theCy.GetLock());
  theCy.StartListingGames();
  EXPECT_EQ(theCy.GetGameRoom(0)->mPlaying, 1);
  EXPECT_FALSE(theCy.JoinGameRoom(0));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"message box 34823"}));
  // Stale indexes do nothing.
  EXPECT_FALSE(theCy.JoinGameRoom(-1));
  EXPECT_FALSE(theCy.JoinGameRoom(theCy.GetGameRoomCount()));
  EXPECT_TRUE(Lines().empty());
}

TEST_F(KDGameSpyJoiningTest, WithoutDirectConnectionsTheJoinGoesByTheRendezvous) {
  mService->GetRooms().SetRefuseDirect(true);
  KDGameSpy& theAna = Player("Ana");
  KDGameSpy& theBo = Player("Bo");
  Host(theAna, "nat", 4, "pw");
  {
    TSCriticalSectionGuard theGuard(theBo.GetLock());
    theBo.StartListingGames();
    ASSERT_TRUE(theBo.JoinGameRoom(0));
    // Dropped under the lock: the peer thread may meet the host first.
    Lines();
    theBo.JoinGameRoomWithPassword("pw");
    EXPECT_TRUE(theBo.IsWaitingForRendezvous());
  }
  RunRendezvousUntilJoined(theAna, theBo);
  const std::vector<std::string> theLines = Lines();
  EXPECT_TRUE(Has(theLines, "queue join Bo 127.0.0.1:41800 locked first"));
  EXPECT_EQ(mScreens.GetQueuedPassword(), "pw");

  // Reconnecting meets the room's host again on the same cookie, and
  // comes back to its game instead of joining anew.
  {
    TSCriticalSectionGuard theGuard(theBo.GetLock());
    ASSERT_TRUE(theBo.JoinGame("pw", "Bo", true));
    EXPECT_TRUE(theBo.IsWaitingForRendezvous());
  }
  RunRendezvousUntilJoined(theAna, theBo);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"reconnect 127.0.0.1:41800"}));
  TSCriticalSectionGuard theGuard(theBo.GetLock());
  EXPECT_TRUE(theBo.IsInGameRoom());
  EXPECT_FALSE(theBo.IsJoining());
}

// Ana's game of three goes on after Ana is gone: Bo carries it on and takes
// the room over, Cy meets Bo at the rendezvous and reconnects to Bo's port.
TEST_F(KDGameSpyJoiningTest, AGameWhoseHostLeftGoesOnAtTheMemberThatTookTheRoomOver) {
  mService->GetRooms().SetRefuseDirect(true);
  KDGameSpy& theAna = Player("Ana");
  KDGameSpy& theBo = Player("Bo");
  KDGameSpy& theCy = Player("Cy");
  Host(theAna, "three", 4, "");
  ASSERT_NO_FATAL_FAILURE(JoinFirstRoom(theAna, theBo));
  ASSERT_NO_FATAL_FAILURE(JoinFirstRoom(theAna, theCy));
  {
    TSCriticalSectionGuard theGuard(theAna.GetLock());
    theAna.OnHostedGameStarted();
  }
  // Bo is told first that it carries the game on, while the service still
  // sees Ana: it keeps trying.
  {
    TSCriticalSectionGuard theGuard(theBo.GetLock());
    ASSERT_TRUE(theBo.TakeOverGameRoom(42000));
    theBo.RunRoomTurn(false, {});
    EXPECT_TRUE(theBo.IsTakingOverRoom());
    EXPECT_FALSE(theBo.IsHosting());
  }
  {
    TSCriticalSectionGuard theGuard(theAna.GetLock());
    theAna.LeaveStagingRoom();
  }
  {
    TSCriticalSectionGuard theGuard(theCy.GetLock());
    ASSERT_TRUE(theCy.JoinGame("", "Cy", true));
  }
  Lines();
  RunRendezvous(theBo, theCy, [&] {
    TSCriticalSectionGuard theGuard(theCy.GetLock());
    return !theCy.IsWaitingForRendezvous();
  });
  const std::vector<std::string> theLines = Lines();
  EXPECT_TRUE(Has(theLines, "reconnect 127.0.0.1:42000")) << ::testing::PrintToString(theLines);
  EXPECT_FALSE(std::any_of(theLines.begin(), theLines.end(),
                           [](const std::string& inLine) { return inLine.rfind("queue", 0) == 0; }));
  {
    TSCriticalSectionGuard theGuard(theBo.GetLock());
    EXPECT_TRUE(theBo.IsHosting());
    EXPECT_FALSE(theBo.IsTakingOverRoom());
  }
  // The room lists under its new host.
  std::vector<OLRoom> theRooms;
  {
    TSCriticalSectionGuard theGuard(theCy.GetLock());
    ASSERT_EQ(theCy.GetClient().ListRooms(10, theRooms), kolsOK);
  }
  ASSERT_EQ(theRooms.size(), 1u);
  EXPECT_EQ(theRooms[0].mHostNick, "Bo");
}

TEST_F(KDGameSpyJoiningTest, AReconnectionThatMeetsNobodyLosesTheConnection) {
  mService->GetRooms().SetRefuseDirect(true);
  KDGameSpy& theAna = Player("Ana");
  KDGameSpy& theBo = Player("Bo");
  Host(theAna, "gone", 4, "");
  ASSERT_NO_FATAL_FAILURE(JoinFirstRoom(theAna, theBo));
  mService->GetRooms().SetFailRendezvous(true);
  {
    TSCriticalSectionGuard theGuard(theBo.GetLock());
    Lines();
    ASSERT_TRUE(theBo.JoinGame("", "Bo", true));
  }
  RunRendezvousUntilJoined(theAna, theBo);
  // In a running game it is the lost connection, not the join's notice.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"reconnect lost"}));
  TSCriticalSectionGuard theGuard(theBo.GetLock());
  EXPECT_FALSE(theBo.IsInGameRoom());
}

TEST_F(KDGameSpyJoiningTest, AFailedRendezvousShowsItsNotice) {
  mService->GetRooms().SetRefuseDirect(true);
  mService->GetRooms().SetFailRendezvous(true);
  KDGameSpy& theAna = Player("Ana");
  KDGameSpy& theBo = Player("Bo");
  Host(theAna, "nat", 4, "");
  {
    // The peer thread polls the rendezvous too, as soon as the object's
    // lock is free: what came before is dropped while the lock is held.
    TSCriticalSectionGuard theGuard(theBo.GetLock());
    theBo.StartListingGames();
    Lines();
    ASSERT_TRUE(theBo.JoinGameRoom(0));
  }
  RunRendezvousUntilJoined(theAna, theBo);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"post push 61 KDUIEGSGIPSEOpen #34386"}));
  TSCriticalSectionGuard theGuard(theBo.GetLock());
  EXPECT_FALSE(theBo.IsInGameRoom());
  EXPECT_FALSE(theBo.IsJoining());
}

TEST_F(KDGameSpyJoiningTest, AJoinedRoomThatVanishesReturnsToTheChannel) {
  KDGameSpy& theAna = Player("Ana");
  KDGameSpy& theBo = Player("Bo");
  Host(theAna, "brief", 4, "");
  {
    TSCriticalSectionGuard theGuard(theBo.GetLock());
    theBo.StartListingGames();
    ASSERT_TRUE(theBo.JoinGameRoom(0));
  }
  {
    TSCriticalSectionGuard theGuard(theAna.GetLock());
    theAna.EndHostedGame();
    EXPECT_FALSE(theAna.IsInGameRoom());
  }
  mScreens.SetForms({49, 50, 53});
  Lines();
  TSCriticalSectionGuard theGuard(theBo.GetLock());
  theBo.StartListingGames();
  EXPECT_EQ(theBo.GetGameRoomCount(), 0);
  EXPECT_FALSE(theBo.IsInGameRoom());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"pop to 50"}));
}

TEST(KDGameSpyJoiningRules, TheJoinAddressFollowsTheRouter) {
  const struct {
    const char* mPublic;
    const char* mPrivate;
    const char* mOwn;
    uint32_t mFlags;
    const char* mExpected;
  } theCases[] = {
      {"203.0.113.5", "192.168.1.4", "203.0.113.5", kolrfDirect, "192.168.1.4"},  // same router
      {"203.0.113.5", "192.168.1.4", "203.0.113.5", 0, "192.168.1.4"},            // same router, no direct
      {"203.0.113.5", "192.168.1.4", "198.51.100.7", kolrfDirect, "203.0.113.5"},
      {"203.0.113.5", "192.168.1.4", "198.51.100.7", 0, ""},                      // rendezvous
      {"203.0.113.5", "", "203.0.113.5", kolrfDirect, "203.0.113.5"},
      {"127.0.0.1", "127.0.0.1", "127.0.0.1", 0, ""},                             // no router between
  };
  for (const auto& theCase : theCases) {
    OLRoomEntry theEntry;
    theEntry.mPublicAddress = theCase.mPublic;
    theEntry.mPrivateAddress = theCase.mPrivate;
    theEntry.mOwnPublicAddress = theCase.mOwn;
    theEntry.mFlags = theCase.mFlags;
    EXPECT_EQ(KDGSJoinAddress(theEntry), theCase.mExpected) << theCase.mPrivate << " " << theCase.mOwn;
  }
}

TEST(KDGameSpyJoiningRules, HostUpkeepOverTheSlots) {
  // No other player: the host alone, its ping unknown.
  KDGSUpkeep theAlone = KDGSHostUpkeep("Ana", std::vector<KDGSSetupSlot>(15));
  EXPECT_EQ(theAlone.mPings, (std::vector<std::pair<std::string, int32_t>>{{"Ana", -1}}));
  EXPECT_EQ(theAlone.mPlayerCount, 1);
  EXPECT_EQ(theAlone.mMaxPlayers, 15);
  // Kinds 1 and 2 are listed; every kind but 0 and 4 is counted; pings round.
  const KDGSUpkeep theFull = KDGSHostUpkeep(
      "Ana", {{1, "Bo", 99.5f}, {3, "x", 5.0f}, {2, "Eve", 0.2f}, {4, "", 0.0f}, {1, "Cy", -3.0f}, {1, "Dy", NAN}});
  EXPECT_EQ(theFull.mPings, (std::vector<std::pair<std::string, int32_t>>{
                                {"Ana", 100}, {"Bo", 100}, {"Eve", 0}, {"Cy", -1}, {"Dy", -1}}));
  EXPECT_EQ(theFull.mTakenSlots, 6);
  EXPECT_EQ(theFull.mPlayerCount, 5);
  EXPECT_EQ(theFull.mMaxPlayers, 6);
  // Fewer slots than entries: the count is the slots'.
  EXPECT_EQ(KDGSHostUpkeep("Ana", {{1, "Bo", 1.0f}}).mPlayerCount, 1);
}

}  // namespace

namespace {

TEST_F(KDGameSpyJoiningTest, AutomatchWithEqualSettingsMeetsInOneGame) {
  KDGameSpy& theCy = Player("Cy");
  KDGameSpy& theDy = Player("Dy");
  const KDGSAutomatchSettings theSettings{1, 2, 0, 1000};
  {
    TSCriticalSectionGuard theGuard(theCy.GetLock());
    theCy.StartAutomatch(theSettings, 0);
    EXPECT_TRUE(theCy.IsAutomatchRunning());
  }
  EXPECT_EQ(Lines(), (std::vector<std::string>{"automatch server Cy"}));
  {
    // A casual room with a password is never an automatch candidate.
    KDGameSpy& theAna = Player("Ana");
    TSCriticalSectionGuard theGuard(theAna.GetLock());
    theAna.HostGameRoom("casual", 2, "pw");
  }
  {
    TSCriticalSectionGuard theGuard(theDy.GetLock());
    theDy.StartAutomatch(theSettings, 0);
    EXPECT_EQ(theDy.GetJoinedRoom(), theCy.GetJoinedRoom());
  }
  std::vector<std::string> theLines = Lines();
  EXPECT_TRUE(Has(theLines, "automatch server Dy"));
  for (int i = 0; i < 1000 && !Has(theLines, "queue join Dy 127.0.0.1:41800 first"); ++i) {
    for (KDGameSpy* theObject : {&theCy, &theDy}) {
      TSCriticalSectionGuard theGuard(theObject->GetLock());
      theObject->RunRoomTurn(false, {});
    }
    for (std::string& theLine : Lines()) theLines.push_back(std::move(theLine));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(std::count(theLines.begin(), theLines.end(), "sound 1313"), 2);
  // The room's maker hosts on the server it opened; the other joins it.
  EXPECT_TRUE(Has(theLines, "queue host Cy #34379"));
  EXPECT_TRUE(Has(theLines, "queue join Dy 127.0.0.1:41800 first"));
  TSCriticalSectionGuard theGuard(theDy.GetLock());
  EXPECT_TRUE(theDy.IsLobbyLocked());
  EXPECT_TRUE(theDy.IsAutomatchReady());
  EXPECT_FALSE(theDy.IsHosting());
  // Back to the channel list: automatch and the room are left.
  theDy.EnterChannelList();
  EXPECT_FALSE(theDy.IsAutomatchRunning());
  EXPECT_FALSE(theDy.IsInGameRoom());
}

// A game hosted and joined through the screens is reported: each side takes
// a fresh token from the service as it hosts or joins, the host keeps its
// own identity and the joiner's (as its KDMOnlinePid brings it), and the
// service accepts the report and moves both ratings. The log holds no
// token, and the next game takes new ones: a token serves one report.
TEST_F(KDGameSpyJoiningTest, AGameHostedAndJoinedThroughTheScreensIsReportedWithFreshTokens) {
  KDGameSpy& theAna = Player("Ana");
  KDGameSpy& theBo = Player("Bo");
  const std::filesystem::path theLog = mFolder / "debug.log";
  ESSetDebugLogFile(theLog.string());
  {
    TSCriticalSectionGuard theGuard(theAna.GetLock());
    // Logged on, nobody holds a token yet.
    EXPECT_EQ(theAna.GetStatisticsResponse(), "");
  }
  Host(theAna, "Duel", 2, "");
  ASSERT_NO_FATAL_FAILURE(JoinFirstRoom(theAna, theBo));
  ASSERT_TRUE(Has(Lines(), "queue join Bo 127.0.0.1:41800 first"));
  std::string theProfiles[2], theTokens[2];
  uint32_t theIds[2] = {};
  for (int i = 0; i < 2; ++i) {
    KDGameSpy& theObject = i == 0 ? theAna : theBo;
    TSCriticalSectionGuard theGuard(theObject.GetLock());
    theIds[i] = theObject.GetProfileId();
    theProfiles[i] = theObject.GetStatisticsProfile();
    theTokens[i] = theObject.GetStatisticsResponse();
    EXPECT_EQ(theProfiles[i], std::to_string(theIds[i]));
    EXPECT_EQ(theTokens[i].size(), 48u);
  }
  EXPECT_NE(theTokens[0], theTokens[1]);
  KDGameSpyReportGame theGame;
  theGame.mPlayers.resize(2);
  theGame.mPlayers[0].mName = "Ana";
  theGame.mPlayers[0].mOutcome = 1;
  theGame.mPlayers[1].mName = "Bo";
  theGame.mPlayers[1].mOutcome = 2;
  {
    TSCriticalSectionGuard theGuard(theAna.GetLock());
    theAna.KeepOwnStatisticsIdentity(1);
    theAna.AddStatisticsIdentity(theProfiles[1], 2);
    theAna.SetStatisticsResponse(2, theTokens[1]);
    ASSERT_TRUE(theAna.SendGameReport(theGame));
  }
  OLStatus theStatus = kolsGeneral;
  for (int i = 0; i < 2000 && theStatus == kolsGeneral; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TSCriticalSectionGuard theGuard(theAna.GetLock());
    theStatus = theAna.GetReportStatus();
  }
  ESSetDebugLogFile("");
  EXPECT_EQ(theStatus, kolsOK);
  OLClient theReader;
  ASSERT_EQ(theReader.Connect(Address()), kolsOK);
  uint32_t theId = 0;
  ASSERT_EQ(theReader.Logon("Ana@example.org", "pw", theId), kolsOK);
  std::string theData;
  ASSERT_EQ(theReader.GetValue(theIds[0], 1, theData), kolsOK);
  EXPECT_EQ(theData, "\\rating\\1016");
  ASSERT_EQ(theReader.GetValue(theIds[1], 1, theData), kolsOK);
  EXPECT_EQ(theData, "\\rating\\984");
  std::ifstream theLogFile(theLog);
  const std::string theLogText((std::istreambuf_iterator<char>(theLogFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(theLogText.find("holds a token for this game's report"), std::string::npos);
  for (const std::string& theToken : theTokens) EXPECT_EQ(theLogText.find(theToken), std::string::npos);
  // The next game: a new token, and the last game's players are forgotten.
  TSCriticalSectionGuard theGuard(theAna.GetLock());
  theAna.LeaveStagingRoom();
  theAna.HostGameRoom("Rematch", 2, "");
  EXPECT_EQ(theAna.GetStatisticsResponse().size(), 48u);
  EXPECT_NE(theAna.GetStatisticsResponse(), theTokens[0]);
  std::string theProfile, theResponse;
  EXPECT_FALSE(theAna.GetStatisticsIdentity(2, theProfile, theResponse));
}

TEST_F(KDGameSpyJoiningTest, AutomatchStopsWhenNoServerOpens) {
  KDGameSpy& theCy = Player("Cy");
  mScreens.SetServerOpens(false);
  TSCriticalSectionGuard theGuard(theCy.GetLock());
  theCy.StartAutomatch(KDGSAutomatchSettings{}, 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"automatch server Cy", "message box 34212"}));
  EXPECT_FALSE(theCy.IsAutomatchRunning());
  EXPECT_FALSE(theCy.IsInGameRoom());
}

}  // namespace

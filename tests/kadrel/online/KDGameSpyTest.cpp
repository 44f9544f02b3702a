// The online service object against our service in-process (a server on a
// thread at a free loopback port); the screens are the recording stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"
#include "engine/ts/TSCriticalSection.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDGameSpyEvents.h"
#include "kadrel/online/KDOnlineServiceTestSupport.h"

namespace {

// Cost settings for deriving the password key, passed to CreateAccount. They are kept low because
// nearly every service test makes at least one account.
constexpr uint32_t kFastOps = 1;
constexpr uint32_t kFastMem = 8192;

// Each test creates the global gGameSpy, lets it talk to the service through its own client, and
// checks the lines that mScreens recorded. Work happens in service turns, which RunUntil drives
// from the test while holding the object's lock, since the object's own thread may run turns as
// well. Other players are played by separate OLClient objects.
class KDGameSpyTest : public KDOnlineServiceFixture {
 protected:
  // Two good channels among lines the service skips.
  KDGameSpyTest() : KDOnlineServiceFixture("orvane-online", "2 beta\r\n0 zero\nx bad\n3\n1 Alpha\n1 again\n 4 lead\n") {}
  // A fatal failure inside the base SetUp returns only from that function, so it is checked here
  // before the folder is used. The release key is new for each test and its public half is handed
  // to the object's class, so signatures made by WritePatch verify.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(KDOnlineServiceFixture::SetUp());
    KDGameSpy::SetPatchFolder(mFolder.string());
    ASSERT_TRUE(OLMakeKeyPair(mRelease));
    KDGameSpy::SetReleaseKey(OLToHex(mRelease.mPublic));
  }
  // The object must go before the base fixture is torn down, because its threads and client use
  // what the base provides. Deleting null is harmless for tests that made no object or already
  // deleted it.
  void TearDown() override {
    delete gGameSpy;
    gGameSpy = nullptr;
    KDOnlineServiceFixture::TearDown();
  }
  // An account made straight through the client, cheap to derive.
  uint32_t MakeAccount(const std::string& inEmail, const std::string& inNick, const std::string& inUnique) {
    // The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    OLClient theClient;
    EXPECT_EQ(theClient.Connect(Address()), kolsOK);
    uint32_t theId = 0;
    EXPECT_EQ(theClient.CreateAccount(inEmail, inNick, inUnique, "pw", theId, kFastOps, kFastMem), kolsOK);
    return theId;
  }
  // Runs the object's service turns (as its thread does) until a line
  // starting with inLine is recorded; every line so far goes to mLines.
  bool RunUntil(const std::string& inLine) {
    // The limit makes a line that does not arrive fail the test instead of hanging it.
    for (int i = 0; i < 50; ++i) {
      {
        // The lock is held for one turn at a time, so the object's own threads get a chance
        // between turns.
        TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
        gGameSpy->RunServiceTurn();
      }
      // TakeLines empties the recorder, so the lines are collected in mLines. The scan starts from
      // the beginning each time: a line recorded during an earlier call matches again after a
      // single turn, and tests that reuse a line clear mLines first.
      for (std::string& theLine : mScreens.TakeLines()) mLines.push_back(std::move(theLine));
      for (const std::string& theLine : mLines) {
        // Compares the beginning of the line only, so callers can leave out the event name or
        // notice text.
        if (theLine.rfind(inLine, 0) == 0) return true;
      }
    }
    return false;
  }
  // Counts whole lines, unlike the prefix match in RunUntil, and sees only what RunUntil has
  // already moved into mLines.
  int Count(const std::string& inLine) const {
    return static_cast<int>(std::count(mLines.begin(), mLines.end(), inLine));
  }
  // Starts a login with the password MakeAccount uses and returns without waiting for it; callers
  // follow with RunUntil. Forms the login should find visible must be set before this call.
  void Login(const std::string& inEmail) {
    gGameSpy = new KDGameSpy();
    TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
    gGameSpy->Login(inEmail, "pw");
  }
  // Publishes a patch together with a version page that describes it. The signature covers the
  // name, size and SHA-256 of inSigned, while inBytes is what gets downloaded, so passing two
  // different strings gives a patch whose signature does not fit.
  void WritePatch(const std::string& inBytes, const std::string& inSigned) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the service reads it.
    std::ofstream(mFolder / "pages" / "patch.bin", std::ios::binary) << inBytes;
    const std::string theSignature =
        OLSign(OLPatchProof("Orvane 2.26", static_cast<uint32_t>(inSigned.size()), OLSha256(inSigned)), mRelease.mSecret);
    std::ofstream(mFolder / "pages" / "version.txt")
        << "product=10255\nversion=2.26\nname=Orvane 2.26\npatch=patch.bin\nsignature=" << OLToHex(theSignature) << "\n";
  }

  OLKeyPair mRelease;
  // History of all lines moved out of the recorder since the test began or since the last clear.
  std::vector<std::string> mLines;
};

TEST_F(KDGameSpyTest, UniqueNickReachesTheWelcomeForm) {
  // The page ends with a bare carriage return and no newline; the text must still come out as
  // "Hello".
  std::ofstream(mFolder / "pages" / "motd.txt") << "#English: Hello\r";
  MakeAccount("ana@example.org", "Orvane", "Ana");
  mScreens.SetForms({48});
  Login("ana@example.org");
  ASSERT_TRUE(RunUntil("push 49 KDUIEGSWSEOpen"));
  EXPECT_TRUE(gGameSpy->IsLoggedIn());
  EXPECT_EQ(gGameSpy->GetDisplayNick(), "Ana");
  EXPECT_EQ(gGameSpy->GetMessageOfTheDay(), "Hello");
  EXPECT_EQ(gGameSpy->GetAutomatchRating(), 1000);
  EXPECT_EQ(Count("pop to 52"), 1);
}

TEST_F(KDGameSpyTest, ChannelsAreListedAtLogOnAndJoinedOnce) {
  MakeAccount("ana@example.org", "Orvane", "Ana");
  mScreens.SetForms({48});
  Login("ana@example.org");
  ASSERT_TRUE(RunUntil("push 49 KDUIEGSWSEOpen"));
  // The lock is held to the end of the test so that the service thread cannot change the channel
  // rows between two checks.
  TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
  // Of the seven lines given to the fixture's constructor, only "2 beta" and "1 Alpha" become
  // channels; the second line for group 1 does not replace the first.
  ASSERT_EQ(gGameSpy->GetChannelCount(), 2);
  EXPECT_EQ(gGameSpy->GetChannel(0)->mName, "Alpha");
  EXPECT_EQ(gGameSpy->GetChannel(1)->mName, "beta");
  EXPECT_EQ(gGameSpy->GetChannel(1)->mWaiting, 0);
  for (const int32_t theIndex : {-1, 2}) EXPECT_FALSE(gGameSpy->JoinChannel(theIndex));
  EXPECT_TRUE(gGameSpy->JoinChannel(1));
  // JoinChannel takes a row index, but the current channel is kept as the group number: row 1 is
  // beta, which is group 2.
  EXPECT_EQ(gGameSpy->GetCurrentChannel(), 2u);
  EXPECT_FALSE(gGameSpy->JoinChannel(1));  // the channel the player is in
  gGameSpy->EnterChannelList();
  // The row still showed 0 players after the log on; entering the list fetches the counts again.
  EXPECT_EQ(gGameSpy->GetChannel(1)->mWaiting, 1);
  EXPECT_TRUE(gGameSpy->JoinChannel(0));
  gGameSpy->EnterChannelList();
  EXPECT_EQ(gGameSpy->GetChannel(0)->mWaiting, 1);
  // Joining Alpha took the player out of beta, so a player is counted in one channel at a time.
  EXPECT_EQ(gGameSpy->GetChannel(1)->mWaiting, 0);
}

TEST_F(KDGameSpyTest, EnteringAChannelListsItsPlayersWithRatings) {
  MakeAccount("ana@example.org", "Orvane", "Ana");
  const uint32_t theBob = MakeAccount("bob@example.org", "Orvane", "Bob");
  OLClient theBobClient;
  // Bob is a plain client without a service object. He logs on and takes a chat nick before
  // joining, since the service refuses a join from a client that has not logged on.
  ASSERT_EQ(theBobClient.Connect(Address()), kolsOK);
  uint32_t theId = 0;
  ASSERT_EQ(theBobClient.Logon("bob@example.org", "pw", theId), kolsOK);
  OLNickError theError = kolnNone;
  ASSERT_EQ(theBobClient.ChatConnect("Bob", theError), kolsOK);
  // The client takes the group number, 2 for beta, whereas the object's JoinChannel takes the row
  // index.
  ASSERT_EQ(theBobClient.JoinChannel(2), kolsOK);
  Login("ana@example.org");
  ASSERT_TRUE(RunUntil("push 49 KDUIEGSWSEOpen"));
  TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
  ASSERT_TRUE(gGameSpy->JoinChannel(0));  // Alpha: alone
  ASSERT_EQ(gGameSpy->GetRoomMemberCount(), 1);
  ASSERT_TRUE(gGameSpy->JoinChannel(1));  // beta, with Bob
  ASSERT_EQ(gGameSpy->GetRoomMemberCount(), 2);
  gGameSpy->SortPlayerList(1);
  EXPECT_EQ(gGameSpy->GetRoomMember(0)->mDisplayNick, "Bob");
  EXPECT_EQ(gGameSpy->GetRoomMember(0)->mProfileId, theBob);
  EXPECT_EQ(gGameSpy->GetRoomMember(1)->mDisplayNick, "Ana");
  // Every rating starts at 1000; the own row is the object's own profile.
  EXPECT_EQ(gGameSpy->GetRoomMember(0)->mRatings.GetSelected(), 1000);
  EXPECT_EQ(gGameSpy->GetRoomMember(1)->mProfileId, gGameSpy->GetProfileId());
  // The own row shows the unique nick and the starting rating in the markup that the player list
  // draws.
  EXPECT_NE(gGameSpy->GetPlayerRowText(1).find("/np[Ana]/co70#/ar/cw30#/r0/g255/b0#(1000)"), std::string::npos);
  std::vector<OLChannelPlayer> thePlayers;
  // Two players are in beta, but with 1 as the second argument a single one is returned.
  EXPECT_EQ(theBobClient.ListChannelPlayers(2, 1, thePlayers), kolsOK);
  EXPECT_EQ(thePlayers.size(), 1u);
}

TEST_F(KDGameSpyTest, ChannelJoinNeedsAChatNickAndAListedChannel) {
  OLClient theClient;
  // This client is connected but has not logged on, so both channel calls are refused with the
  // same status.
  ASSERT_EQ(theClient.Connect(Address()), kolsOK);
  EXPECT_EQ(theClient.JoinChannel(1), kolsNotLoggedIn);
  std::vector<OLChannel> theChannels;
  EXPECT_EQ(theClient.ListChannels(theChannels), kolsNotLoggedIn);
  MakeAccount("ana@example.org", "Orvane", "Ana");
  Login("ana@example.org");
  ASSERT_TRUE(RunUntil("push 49 KDUIEGSWSEOpen"));
  TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
  // Channel 4 stood on a line with a leading blank and channel 0 is not a valid group, so the
  // service skipped both lines and treats the numbers as unknown.
  EXPECT_EQ(gGameSpy->GetClient().JoinChannel(4), kolsGeneral);
  EXPECT_EQ(gGameSpy->GetClient().JoinChannel(0), kolsGeneral);
  EXPECT_EQ(gGameSpy->GetClient().JoinChannel(1), kolsOK);
}

TEST_F(KDGameSpyTest, WrongPasswordReturnsToLoginWithThePresenceNotice) {
  MakeAccount("ana@example.org", "Orvane", "Ana");
  // The Login helper always sends the right password, so the object is made by hand here.
  gGameSpy = new KDGameSpy();
  {
    TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
    gGameSpy->Login("ana@example.org", "not it");
  }
  ASSERT_TRUE(RunUntil("post push 61"));
  // RunUntil matched the start of the line; this checks the notice too. Codes from 256 count up
  // from string 34129, so 260 gives 34133.
  EXPECT_EQ(Count("post push 61 KDUIEGSGIPSEOpen #34133"), 1);  // code 260
  EXPECT_FALSE(gGameSpy->IsLoggedIn());
}

// No game profile: one is made and the login starts over once; the first
// login asks for a unique nick, whose answer logs in again and registers it.
TEST_F(KDGameSpyTest, MissingProfileIsMadeOnceThenTheUniqueNickIsAskedFor) {
  // The account's one profile has a different nick from the one the game looks for, and no unique
  // nick, so both repair steps are needed.
  MakeAccount("bea@example.org", "Other", "");
  Login("bea@example.org");
  ASSERT_TRUE(RunUntil("ask 34561"));
  // One return to form 48 shows that the login was restarted once and not in a loop.
  EXPECT_EQ(Count("pop to 48"), 1);
  auto theAnswer = mScreens.TakeTextAnswer();
  ASSERT_TRUE(theAnswer);
  // The answer callback does not log in itself. It posts a logon event, which is processed by hand
  // below because no UI loop runs in the test.
  theAnswer("Bea 2");
  std::vector<UIEvent*> thePosted = mScreens.TakePostedEvents();
  ASSERT_EQ(thePosted.size(), 1u);
  ASSERT_NE(dynamic_cast<KDUIEGSLSELogon*>(thePosted[0]), nullptr);
  thePosted[0]->ProcessEvent(nullptr, 0);
  // Taking the posted events hands their reference to the test, which must release it.
  thePosted[0]->Dereference();
  ASSERT_TRUE(RunUntil("push 49"));
  // The blank in the answer was turned into an underscore before the nick was registered.
  EXPECT_EQ(gGameSpy->GetDisplayNick(), "Bea_2");
  // A second client reads the account back, so the result is checked in the service and not just
  // in the object.
  OLClient theCheck;
  ASSERT_EQ(theCheck.Connect(Address()), kolsOK);
  uint32_t theId = 0;
  ASSERT_EQ(theCheck.Logon("bea@example.org", "pw", theId), kolsOK);
  std::vector<OLProfile> theProfiles;
  ASSERT_EQ(theCheck.GetProfiles(theProfiles), kolsOK);
  ASSERT_EQ(theProfiles.size(), 2u);
  EXPECT_EQ(theProfiles[1].mNick, "Orvane");
  EXPECT_EQ(theProfiles[1].mUniqueNick, "Bea_2");
}

TEST_F(KDGameSpyTest, FailedProfileCreationReturnsOnce) {
  MakeAccount("cy@example.org", "P0", "");
  {
    OLClient theClient;
    ASSERT_EQ(theClient.Connect(Address()), kolsOK);
    uint32_t theId = 0;
    ASSERT_EQ(theClient.Logon("cy@example.org", "pw", theId), kolsOK);
    // With P0 from the account itself this makes 32 profiles. The service accepts no more, so the
    // profile the login tries to add is refused.
    for (int i = 1; i < 32; ++i) ASSERT_EQ(theClient.NewProfile("P" + std::to_string(i), theId), kolsOK);
  }
  Login("cy@example.org");
  ASSERT_TRUE(RunUntil("post push 61"));
  // No line starts like this, so all 50 turns run. That gives a second attempt or a repeated
  // notice time to appear before the counts are checked.
  RunUntil("never");
  EXPECT_EQ(Count("post push 61 KDUIEGSGIPSEOpen #34641"), 1);
  EXPECT_EQ(Count("pop to 48"), 1);
  EXPECT_FALSE(gGameSpy->IsLoggedIn());
}

TEST_F(KDGameSpyTest, NickInUseIsRetriedTwentyOneTimesThenGivesUp) {
  gGameSpy = new KDGameSpy();
  TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
  std::vector<std::string> theTries;
  // One round more than the 21 expected tries, so the loop reaches the empty answer that means
  // giving up.
  for (int i = 0; i < 22; ++i) {
    const std::string theNext = gGameSpy->OnNickError(kolnInUse);
    if (theNext.empty()) break;
    theTries.push_back(theNext);
  }
  ASSERT_EQ(theTries.size(), 21u);
  // No login took place, so the base nick is empty and just the try number in braces remains.
  EXPECT_EQ(theTries.front(), "{1}");
  EXPECT_EQ(theTries.back(), "{21}");
  const std::vector<std::string> theLines = mScreens.TakeLines();
  EXPECT_EQ(theLines, (std::vector<std::string>{"pop to 48", "post push 61 KDUIEGSGIPSEOpen #34534"}));
}

TEST_F(KDGameSpyTest, NickKindsGiveTheirNotices) {
  const std::pair<uint32_t, std::string> theCases[] = {
      {kolnInvalid, "#34535"}, {kolnUniqueExpired, "#34559"}, {kolnInvalidUnique, "#34560"}, {9, ""}};
  for (const auto& [theKind, theNotice] : theCases) {
    // The object pops forms during each round, so the visible ones are set anew.
    mScreens.SetForms({48, 49});
    gGameSpy = new KDGameSpy();
    {
      // The inner block releases the lock before the object that owns it is deleted.
      TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
      EXPECT_EQ(gGameSpy->OnNickError(theKind), "");
    }
    // Kind 9 is unknown: the player is still returned to the login form, but the notice has no
    // text, which leaves the blank at the end of the line.
    EXPECT_EQ(mScreens.TakeLines(),
              (std::vector<std::string>{"pop to 48", "post push 61 KDUIEGSGIPSEOpen " + theNotice}))
        << theKind;
    delete gGameSpy;
    gGameSpy = nullptr;
  }
  // No unique nick and none pending: back to the login form without a notice.
  gGameSpy = new KDGameSpy();
  TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
  EXPECT_EQ(gGameSpy->OnNickError(kolnNoUnique), "");
  EXPECT_EQ(mScreens.TakeLines(), (std::vector<std::string>{"pop to 48"}));
}

TEST(KDGameSpyNames, PresenceCodesAndDisplayNicks) {
  // Covers the ends of runs of codes: 1 to 7 map to 34122 to 34128, and 256 to 264 map to 34129 to
  // 34137. Codes outside a run, such as 0, 8 and 3842, fall back to 34121.
  const std::pair<uint32_t, uint32_t> theCodes[] = {{1, 34122}, {7, 34128}, {256, 34129}, {264, 34137},
                                                    {514, 34140}, {1794, 34154}, {3587, 34168}, {3841, 34170},
                                                    {0, 34121}, {8, 34121}, {3842, 34121}};
  for (const auto& [theCode, theString] : theCodes) EXPECT_EQ(KDGameSpyPresenceErrorString(theCode), theString) << theCode;
  // A suffix such as "{3}" is removed only if a try number above 0 was used, the last argument is
  // false and something is left in front of it. "{3}" alone therefore stays as it is, because
  // cutting it would leave an empty name.
  EXPECT_EQ(KDGameSpy::DisplayNickOf("a{3}", 3, false), "a");
  EXPECT_EQ(KDGameSpy::DisplayNickOf("{3}", 3, false), "{3}");
  EXPECT_EQ(KDGameSpy::DisplayNickOf("a}", 3, false), "a}");
  EXPECT_EQ(KDGameSpy::DisplayNickOf("a{3}", 0, false), "a{3}");
  EXPECT_EQ(KDGameSpy::DisplayNickOf("a{3}", 3, true), "a{3}");
}

TEST_F(KDGameSpyTest, DisconnectionDependsOnTheForm) {
  MakeAccount("di@example.org", "Orvane", "Di");
  // Each row gives the visible form and the lines a lost connection may cause there. Form 50 is
  // the one that reports an error.
  const std::pair<uint32_t, std::vector<std::string>> theCases[] = {
      {23, {}}, {49, {}}, {26, {}}, {50, {"online error 48 34530"}}};
  for (const auto& [theForm, theExpected] : theCases) {
    Login("di@example.org");
    ASSERT_TRUE(RunUntil("push 49"));
    mScreens.SetForms({48, theForm});
    // Throws away what the login recorded, so that only the disconnection's own lines are
    // compared.
    mScreens.TakeLines();
    {
      TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
      gGameSpy->OnDisconnected();
      EXPECT_EQ(mScreens.TakeLines(), theExpected) << theForm;
      // Form 23 clears the flag silently; 49 and 26 keep it.
      EXPECT_EQ(gGameSpy->IsLoggedIn(), theForm == 49 || theForm == 26) << theForm;
    }
    delete gGameSpy;
    gGameSpy = nullptr;
    // The next round waits for "push 49" again and would match this round's line at once if it
    // were kept.
    mLines.clear();
  }
}

// No service object exists here: the notice function needs only the screens. The first notice is
// still waiting to open when the second one arrives.
TEST_F(KDGameSpyTest, SecondNoticeIsDropped) {
  mScreens.SetForms({48});
  KDGameSpyShowNoticeForm("first");
  KDGameSpyShowNoticeForm("second");
  EXPECT_EQ(mScreens.TakeLines(), (std::vector<std::string>{"post push 61 KDUIEGSGIPSEOpen first"}));
}

TEST(KDGameSpyMessageOfTheDay, Sections) {
  struct Case { const char* mPage; const char* mLocale; const char* mText; };
  // A section starts with "#", a name and a colon. The one matching the start of the locale wins
  // over English wherever it stands, and English is the fallback. Names match regardless of case,
  // leading blanks are skipped, and line ends are dropped without a space, so "Hello" and "there"
  // join into "Hellothere".
  const Case theCases[] = {
      {"#fr: Bonjour\r\n#English: Hello\r\n", "fr_FR.UTF-8", "Bonjour"},
      {"#English: Hello\r\n#fr: Bonjour\r\n", "fr_FR.UTF-8", "Bonjour"},
      {"#English:   Hello\r\nthere\r\n#fr", "de_DE", "Hellothere"},
      {"#de: Hallo\r\n", "fr_FR", ""},
      {"no sections\r\n", "C", ""},
      {"#English: Hi\r", "C", "Hi"},
      {"#English: Hi\rmore\r", "C", "Himore"},
      {"#ENGLISH:x", "", "x"},
      {"", "C", ""},
      {"\r", "C", ""}};
  for (const Case& theCase : theCases) {
    EXPECT_EQ(KDGameSpy::ScanMessageOfTheDay(theCase.mPage, theCase.mLocale), theCase.mText) << theCase.mPage;
  }
}

TEST_F(KDGameSpyTest, ThreeThreadsStopOnDestruction) {
  MakeAccount("ed@example.org", "Orvane", "Ed");
  Login("ed@example.org");  // starts the service thread, which logs in and starts the peer thread
  {
    TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
    gGameSpy->OpenBrowser("");  // an empty address opens nothing
  }
  bool theLoggedIn = false;
  // Waits up to about 10 seconds. The test runs no service turns itself, so the flag can be set
  // only by the object's own thread, which needs the lock that is released between polls.
  for (int i = 0; i < 2000 && !theLoggedIn; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
    theLoggedIn = gGameSpy->IsLoggedIn();
  }
  EXPECT_TRUE(theLoggedIn);
  // Deleted here while the threads may still be busy, and without holding the lock, so that
  // stopping them is part of the test and not left to TearDown.
  delete gGameSpy;
  gGameSpy = nullptr;
}

TEST_F(KDGameSpyTest, LobbyLockFollowsTheVisibleForm) {
  gGameSpy = new KDGameSpy();
  TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
  mScreens.SetForms({50});
  // Locking also removes the form's hot keys, as otherwise the keyboard could still cancel while
  // the buttons are disabled. Unlocking has to register the hot key again, with the cancel event
  // that belongs to that form.
  gGameSpy->SetLobbyLocked(true);
  EXPECT_EQ(mScreens.TakeLines(), (std::vector<std::string>{"disable 50.6", "disable 50.50", "no hot keys 50"}));
  gGameSpy->SetLobbyLocked(false);
  EXPECT_EQ(mScreens.TakeLines(),
            (std::vector<std::string>{"enable 50.6", "enable 50.50", "hot key 50 1 KDUIEGSCLSECancel"}));
  mScreens.SetForms({71});
  gGameSpy->SetLobbyLocked(true);
  EXPECT_EQ(mScreens.TakeLines(), (std::vector<std::string>{"disable 71.11", "no hot keys 71"}));
  gGameSpy->SetLobbyLocked(false);
  EXPECT_EQ(mScreens.TakeLines(), (std::vector<std::string>{"enable 71.11", "hot key 71 1 KDUIEGSGALECancel"}));
  mScreens.SetForms({49});
  // Form 49 has nothing to disable, but the state is remembered all the same.
  gGameSpy->SetLobbyLocked(true);
  EXPECT_TRUE(mScreens.TakeLines().empty());
  EXPECT_TRUE(gGameSpy->IsLobbyLocked());
}

// One game with the three kinds of player a report distinguishes: a human, a human who dropped out
// and a computer. Other tests change single fields of it, so a new value here also changes what
// they see.
KDGameSpyReportGame GoldenGame() {
  KDGameSpyReportGame theGame;
  theGame.mMapType = 3;
  theGame.mMapSize = 2;
  theGame.mGameType = 1;
  theGame.mStartingResources = 2;
  theGame.mStartingEpoch = 1;
  // Times are in milliseconds and are reported in whole seconds: 125500 becomes 125.
  theGame.mGameTime = 125500;
  theGame.mTeams = true;
  KDGameSpyReportPlayer theHuman;
  theHuman.mName = "Ana";
  theHuman.mUnitsKilled = 12;
  theHuman.mUnitsLost = 3;
  theHuman.mProduced[0] = 100;
  theHuman.mProduced[4] = 5;
  theHuman.mSpeedA = 10;
  theHuman.mSpeedB = 20;
  theHuman.mCivilization = 4;
  theHuman.mOutcome = 1;
  theHuman.mTeam = 1;
  // Bit n stands for power n + 38, so bits 0 and 59 are the ends of the range.
  theHuman.mPowers = (1ull << 0) | (1ull << 59);  // powers 38 and 97
  theHuman.mTimeInGame = 100000;
  theHuman.mHasIdentity = true;
  theHuman.mProfileId = "7";
  theHuman.mAuth = "tok";
  // Copied after all fields of the first human are set. The outcome 1 comes along, but a dropped
  // player is reported with 3 in its place.
  KDGameSpyReportPlayer theDropped = theHuman;
  theDropped.mName = "Bo";
  theDropped.mDropped = true;
  theDropped.mPowers = 0;
  theDropped.mTeam = 2;
  theDropped.mProfileId = "8";
  // Has no identity, which is allowed for a computer. Difficulty and behaviour are reported
  // together as a single player type number.
  KDGameSpyReportPlayer theComputer;
  theComputer.mName = "Computer";
  theComputer.mHuman = false;
  theComputer.mDifficulty = 2;
  theComputer.mBehaviour = 3;
  theComputer.mOutcome = 2;
  theComputer.mTimeInGame = 0;
  theGame.mPlayers = {theHuman, theDropped, theComputer};
  return theGame;
}

TEST(KDGameSpyReport, Golden) {
  // Order and spelling are compared exactly. Identity fields appear for the two humans only, and
  // each selected power adds a key with an empty value after them.
  EXPECT_EQ(KDGameSpy::BuildGameReport(GoldenGame()),
            "\\gamevermaj\\2\\gamevermin\\25\\ratingtype\\0\\automatch\\0\\numplayers\\3\\maptype\\3\\mapsize\\2"
            "\\gametype\\1\\gamevariant\\0\\startingresources\\2\\startingepoch\\1\\totgametime\\125"
            "\\player_0\\Ana\\unitskilled_0\\12\\civ_0\\4\\howended_0\\1\\speed_0\\500\\unitslost_0\\3"
            "\\timeingame_0\\100\\playertype_0\\0\\team_0\\1\\foodproduced_0\\100\\woodproduced_0\\0"
            "\\goldproduced_0\\0\\stoneproduced_0\\0\\steelproduced_0\\5\\pid_0\\7\\auth_0\\tok"
            "\\civpower38selected_0\\\\civpower97selected_0\\"
            "\\player_1\\Bo\\unitskilled_1\\12\\civ_1\\4\\howended_1\\3\\speed_1\\500\\unitslost_1\\3"
            "\\timeingame_1\\100\\playertype_1\\0\\team_1\\2\\foodproduced_1\\100\\woodproduced_1\\0"
            "\\goldproduced_1\\0\\stoneproduced_1\\0\\steelproduced_1\\5\\pid_1\\8\\auth_1\\tok"
            "\\player_2\\Computer\\unitskilled_2\\0\\civ_2\\0\\howended_2\\2\\speed_2\\0\\unitslost_2\\0"
            "\\timeingame_2\\0\\playertype_2\\29658095\\team_2\\0\\foodproduced_2\\0\\woodproduced_2\\0"
            "\\goldproduced_2\\0\\stoneproduced_2\\0\\steelproduced_2\\0");
}

TEST(KDGameSpyReport, NamesCannotForgeFieldsAndHumansNeedAnIdentity) {
  KDGameSpyReportGame theGame = GoldenGame();
  // A backslash separates the fields of a report. Left in a name, it would add a second pid_1
  // field, so it is replaced by a slash.
  theGame.mPlayers[0].mName = "Ana\\pid_1\\9";
  const std::string theReport = KDGameSpy::BuildGameReport(theGame);
  EXPECT_NE(theReport.find("\\player_0\\Ana/pid_1/9\\"), std::string::npos);
  // One human without an identity voids the whole report, not just that player's part.
  theGame.mPlayers[1].mHasIdentity = false;
  EXPECT_EQ(KDGameSpy::BuildGameReport(theGame), "");
}

TEST_F(KDGameSpyTest, OversizedReportIsNotSent) {
  KDGameSpyReportGame theGame = GoldenGame();
  for (KDGameSpyReportPlayer& thePlayer : theGame.mPlayers) {
    thePlayer.mName = std::string(4000, 'n');
    thePlayer.mPowers = ~0ull;
  }
  // Makes 15 players, the last with index 14. Their names alone come to 15 * 4000 = 60000
  // characters, so the report must be longer than that.
  for (int i = 0; i < 12; ++i) theGame.mPlayers.push_back(theGame.mPlayers[0]);
  const std::string theReport = KDGameSpy::BuildGameReport(theGame);
  EXPECT_GT(theReport.size(), 60000u);
  EXPECT_NE(theReport.find("\\civpower97selected_14\\"), std::string::npos);
  gGameSpy = new KDGameSpy();
  TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
  EXPECT_FALSE(gGameSpy->SendGameReport(theGame));
  // The report was refused before any connection was opened.
  EXPECT_FALSE(gGameSpy->GetClient().IsConnected());
}

TEST(KDGameSpyRatings, ParseAndFailedRead) {
  // The rating is the value after the key. An empty text, a value that is no number and one too
  // large for 32 bits all give the starting rating of 1000, while a negative number is accepted.
  const std::pair<std::string, int32_t> theCases[] = {
      {"", 1000}, {"\\r\\1234", 1234}, {"\\r\\x", 1000}, {"\\r\\99999999999", 1000}, {"\\r\\-12", -12}};
  for (const auto& [theData, theRating] : theCases) EXPECT_EQ(KDGameSpy::ParseRating(theData), theRating) << theData;
  KDGameSpy theObject;
  // Declared after the object, so the lock is released before the object is destroyed.
  TSCriticalSectionGuard theGuard(theObject.GetLock());
  theObject.FetchOwnRatings();  // not connected: every read fails
  EXPECT_EQ(theObject.GetAutomatchRating(), 1000);
  EXPECT_EQ(theObject.GetCasualRating(), 1000);
}

// Failures first: a kept patch stays registered for the process's life.
TEST_F(KDGameSpyTest, PatchIsKeptOnlyWhenGenuine) {
  const std::string thePatch(40000, 'p');
  struct Case { const char* mName; std::string mSigned; bool mUnwritable; bool mAltered; bool mKept; };
  // BadSignature signs one byte more than is published. BadHash has a valid signature but changed
  // bytes. Unwritable is genuine but has no folder to go to. All three must end in the same
  // notice.
  const Case theCases[] = {
      {"BadSignature", thePatch + "x", false, false, false},
      {"BadHash", thePatch, false, true, false},
      {"Unwritable", thePatch, true, false, false},
      {"Good", thePatch, false, false, true},
  };
  for (const Case& theCase : theCases) {
    WritePatch(thePatch, theCase.mSigned);
    const std::filesystem::path theTarget = mFolder / "out";
    std::filesystem::create_directories(theTarget);
    KDGameSpy::SetPatchFolder(theCase.mUnwritable ? (mFolder / "missing" / "folder").string() : theTarget.string());
    gGameSpy = new KDGameSpy();
    mScreens.SetForms({48});
    {
      TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
      ASSERT_EQ(gGameSpy->GetClient().Connect(Address()), kolsOK);
      ASSERT_TRUE(gGameSpy->CheckVersion());
      if (theCase.mAltered) {
        std::string theAltered = thePatch;
        theAltered[100] = 'q';
        // Hands over the changed bytes as if a download had just finished. No transfer takes
        // place, which is why this case expects no progress line.
        gGameSpy->CompletePatchDownload(theAltered);
      } else {
        gGameSpy->StartPatchDownload();
      }
    }
    ASSERT_TRUE(RunUntil(theCase.mKept ? "quit" : "post push 61")) << theCase.mName;
    EXPECT_EQ(Count("push 77 KDUIEGSDPSEOpen"), 1) << theCase.mName;
    // BadSignature also reaches 100, because the patch is checked after the whole file has
    // arrived.
    EXPECT_EQ(Count("progress 77.0 100"), theCase.mAltered ? 0 : 1) << theCase.mName;
    EXPECT_EQ(Count("quit"), theCase.mKept ? 1 : 0) << theCase.mName;
    EXPECT_EQ(Count("post push 61 KDUIEGSGIPSEOpen #34558"), theCase.mKept ? 0 : 1) << theCase.mName;
    // The registered patch is static and survives the object, so a failed case must leave it empty
    // for the next one.
    EXPECT_EQ(KDGameSpy::GetRegisteredPatch().empty(), !theCase.mKept) << theCase.mName;
    EXPECT_EQ(std::filesystem::exists(theTarget / "PatchLathmoor.exe"), theCase.mKept) << theCase.mName;
    if (theCase.mKept) {
      std::ifstream theFile(theTarget / "PatchLathmoor.exe", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theFile), std::istreambuf_iterator<char>()), thePatch);
      // The temporary name must be gone once the patch has its final name.
      EXPECT_FALSE(std::filesystem::exists(theTarget / "PatchLathmoor.exe.tmp"));
    }
    delete gGameSpy;
    gGameSpy = nullptr;
    mLines.clear();
    // Clearing mLines does not touch lines still waiting in the recorder, so those are dropped as
    // well.
    mScreens.TakeLines();
    std::filesystem::remove_all(theTarget);
  }
}

TEST_F(KDGameSpyTest, PatchSignedByAnotherKeyIsRefused) {
  WritePatch("abc", "abc");
  OLKeyPair theOther;
  ASSERT_TRUE(OLMakeKeyPair(theOther));
  // Replaces the key from SetUp after the patch was signed with it. Size and bytes are right, so
  // the key alone decides the refusal.
  KDGameSpy::SetReleaseKey(OLToHex(theOther.mPublic));
  gGameSpy = new KDGameSpy();
  TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
  ASSERT_EQ(gGameSpy->GetClient().Connect(Address()), kolsOK);
  ASSERT_TRUE(gGameSpy->CheckVersion());
  EXPECT_FALSE(gGameSpy->CompletePatchDownload("abc"));
  EXPECT_EQ(mScreens.TakeLines().back(), "post push 61 KDUIEGSGIPSEOpen #34558");
}

TEST_F(KDGameSpyTest, NoNewerVersionAndUnknownTotal) {
  gGameSpy = new KDGameSpy();
  TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
  ASSERT_EQ(gGameSpy->GetClient().Connect(Address()), kolsOK);
  EXPECT_FALSE(gGameSpy->CheckVersion());  // no version page
  // The same version as the running one is not newer, so no patch is offered.
  std::ofstream(mFolder / "pages" / "version.txt") << "product=10255\nversion=2.25\n";
  EXPECT_FALSE(gGameSpy->CheckVersion());
  mScreens.SetForms({77});
  // UINT32_MAX stands for an unknown total. No percentage can be worked out, so the bar is left
  // alone.
  gGameSpy->OnPatchProgress(10, UINT32_MAX);
  EXPECT_TRUE(mScreens.TakeLines().empty());
  // The percentage is cut, not rounded up: 1 of 3 gives 33.
  gGameSpy->OnPatchProgress(1, 3);
  EXPECT_EQ(mScreens.TakeLines(), (std::vector<std::string>{"progress 77.0 33"}));
}

}  // namespace

namespace {

// The host's object holds each player's identity from its KDMGameSpyPid;
// the service thread sends the report and the service moves both ratings.
TEST_F(KDGameSpyTest, HostReportWithThePlayersTokensIsAccepted) {
  // Each player obtains a token through a logon of their own, and the host later sends both. The
  // ids are kept because the ratings are read back by id at the end.
  uint32_t theIds[2] = {MakeAccount("h@example.org", "Orvane", "H"), MakeAccount("g@example.org", "Orvane", "G")};
  std::string theTokens[2];
  for (int i = 0; i < 2; ++i) {
    OLClient theClient;
    ASSERT_EQ(theClient.Connect(Address()), kolsOK);
    uint32_t theId = 0;
    ASSERT_EQ(theClient.Logon(i == 0 ? "h@example.org" : "g@example.org", "pw", theId), kolsOK);
    ASSERT_EQ(theClient.IssueToken(theTokens[i]), kolsOK);
  }
  const std::filesystem::path theLog = mFolder / "debug.log";
  ESSetDebugLogFile(theLog.string());
  KDGameSpyReportGame theGame = GoldenGame();
  // Drops the computer player, leaving the two humans.
  theGame.mPlayers.resize(2);
  gGameSpy = new KDGameSpy();
  {
    TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
    for (int i = 0; i < 2; ++i) {
      // The identities of the sample game are switched off so that the object has to fill in the
      // ones registered below. Player numbers start at 1, so index i belongs to number i + 1, and
      // both calls must use the same number.
      theGame.mPlayers[i].mHasIdentity = false;
      theGame.mPlayers[i].mDropped = false;
      theGame.mPlayers[i].mOutcome = i == 0 ? 1 : 2;
      gGameSpy->AddStatisticsIdentity(std::to_string(theIds[i]), static_cast<uint8_t>(i + 1));
      gGameSpy->SetStatisticsResponse(static_cast<uint8_t>(i + 1), theTokens[i]);
    }
    // True means the report was taken for sending; the service thread sends it after the lock is
    // released.
    ASSERT_TRUE(gGameSpy->SendGameReport(theGame));
  }
  OLStatus theStatus = kolsGeneral;
  // The status stays kolsGeneral until the service has answered, so the loop reads it as still
  // waiting, for about 10 seconds at most.
  for (int i = 0; i < 2000 && theStatus == kolsGeneral; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
    theStatus = gGameSpy->GetReportStatus();
  }
  // Ends logging to the file before it is read.
  ESSetDebugLogFile("");
  ASSERT_EQ(theStatus, kolsOK);
  // The log says what happened and holds no token.
  std::ifstream theLogFile(theLog);
  const std::string theLogText((std::istreambuf_iterator<char>(theLogFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(theLogText.find("game report accepted"), std::string::npos);
  for (const std::string& theToken : theTokens) EXPECT_EQ(theLogText.find(theToken), std::string::npos);
  OLClient theReader;
  ASSERT_EQ(theReader.Connect(Address()), kolsOK);
  uint32_t theId = 0;
  ASSERT_EQ(theReader.Logon("g@example.org", "pw", theId), kolsOK);
  std::string theData;
  ASSERT_EQ(theReader.GetValue(theIds[0], 1, theData), kolsOK);
  // Both started at 1000, and 16 points moved from the loser to the winner, giving 1016 and 984.
  EXPECT_EQ(theData, "\\rating\\1016");
  ASSERT_EQ(theReader.GetValue(theIds[1], 1, theData), kolsOK);
  EXPECT_EQ(theData, "\\rating\\984");
}

}  // namespace

#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDServer.h"

namespace {

// The host keeps a peer's identity for the peer's own slot only.
TEST(KDOnlinePidTest, HostKeepsTheSendersOwnSlotOnly) {
  KDServer theServer;
  // Slot 2 belongs to the peer with ID 6 and slot 3 to the one with ID 7; a message counts only if
  // its sender's ID matches the slot it names.
  theServer.mSlotToID[2] = 6;
  theServer.mSlotToID[3] = 7;
  // The global must be put back at the end, as it would otherwise point to a local server that no
  // longer exists.
  KDCommunications* const theOld = gCommunications;
  gCommunications = &theServer;
  gGameSpy = new KDGameSpy();
  std::string theBlock(80, 't');
  struct Case { uint8_t mSource, mSlot; const char* mProfile; };
  // In turn: a peer naming its own slot, the same peer naming another's slot, a sender whose ID is
  // in neither assigned slot, and a slot number far beyond the table. The last must be refused
  // without reading past the table.
  for (const Case& theCase : {Case{6, 2, "42"}, Case{6, 3, "43"}, Case{9, 0, "44"}, Case{7, 200, "45"}}) {
    KDMOnlinePid theMessage(UWideString(theCase.mProfile), theCase.mSlot, theBlock.c_str());
    // The source is set by hand, as no network delivers the message here.
    theMessage.mSource = theCase.mSource;
    theMessage.Execute();
  }
  std::string theProfile;
  std::string theResponse;
  {
    TSCriticalSectionGuard theGuard(gGameSpy->GetLock());
    // Identities are kept by player number, which is the slot plus 1: slot 2 is read as player 3.
    // The refused slots 0, 3 and 200 would be players 1, 4 and 201.
    ASSERT_TRUE(gGameSpy->GetStatisticsIdentity(3, theProfile, theResponse));
    EXPECT_EQ(theProfile, "42");
    EXPECT_EQ(theResponse, std::string(72, 't'));  // the block holds at most 72 characters
    for (uint8_t thePlayer : {1, 4, 201}) EXPECT_FALSE(gGameSpy->GetStatisticsIdentity(thePlayer, theProfile, theResponse));
  }
  delete gGameSpy;
  gGameSpy = nullptr;
  gCommunications = theOld;
}

}  // namespace

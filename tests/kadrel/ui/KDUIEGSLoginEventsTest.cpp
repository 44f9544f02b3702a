// The online log-on, account and password forms: their rules, and the forms
// driven as a player does (buttons, keys) against our online service run
// in-process, with the game's own screens installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <iterator>
#include <map>
#include <thread>
#include <tuple>

#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"
#include "engine/ui/UIMarkup.h"
#include "engine/u/URegistry.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDGameSpyEvents.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDLobbyOnline.h"
#include "kadrel/ui/KDUIEGSChatLobbyEvents.h"
#include "kadrel/ui/KDUIEGSLoginEvents.h"
#include "kadrel/ui/KDUIEGSPlayerListEvents.h"
#include "kadrel/ui/KDUIEGSPromptEvents.h"
#include "kadrel/ui/KDUIEGSWelcomeEvents.h"
#include "kadrel/ui/KDUIEMultiplayerScreen.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIGameSpyScreens.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/network/KDNetworkTestSupport.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/communications/KDMessageFactory.h"
#include "kadrel/core/KDGameOptions.h"
#include "engine/ts/TSReadWriteLock.h"
#include "lobby/core/LBServer.h"
#include "lobby/core/LBService.h"
#include "support/TestFreePort.h"
#include "kadrel/ui/KDPeerProcessTestSupport.h"

namespace {

// The accepted forms show the rule: something other than a sign before the @, the same between the
// @ and a dot, and nothing required after that dot. So "a@b." passes while "a@.b" and "a@b" fail.
// A letter outside ASCII counts as a letter, but the long dash in the last row does not, which is
// why the text has to be read as UTF-8 characters and not as bytes.
TEST(KDGSAccountRules, EmailForms) {
  struct Case {
    const char* mText;
    bool mAccepted;
  };
  for (const Case& theCase : {Case{"a@b.c", true}, Case{"a@b.", true}, Case{"ana.k@example.org", true},
                              Case{"\xC3\xA9@\xC3\xA9.x", true}, Case{"@a.b", false}, Case{"ab.c", false},
                              Case{"a@.b", false}, Case{"a@b", false}, Case{"--@@..", false}, Case{"", false},
                              Case{"a@-.", false}, Case{"\xE2\x80\x94@b.c", false}}) {
    EXPECT_EQ(KDGSIsAcceptedEmail(theCase.mText), theCase.mAccepted) << theCase.mText;
  }
}

// The age is worked out with years of 365.25 days, so thirteen years to the day give 13 * 365.25 =
// 4748.25, although the calendar has 4748 days between the two dates. The limit itself is still
// too young and one day more is enough, so the comparison has to stay strict.
TEST(KDGSAccountRules, AgeLimitIsThirteenYearsExclusive) {
  const KDGSDate theToday{2026, 6, 15};
  EXPECT_DOUBLE_EQ(KDGSAgeInDays({2013, 6, 15}, theToday), 4748.25);
  EXPECT_FALSE(KDGSIsOldEnough({2013, 6, 15}, theToday));
  EXPECT_TRUE(KDGSIsOldEnough({2013, 6, 14}, theToday));
  EXPECT_FALSE(KDGSIsOldEnough({2020, 1, 1}, theToday));
}

// Month 0 is the "--" entry of the month list and counts as 31 days, so that a form without a
// chosen month offers the longest day list. The leap-year switch is what separates the two account
// forms: without it February 2000 has 28 days, with it 29, and 1900 stays at 28 under the century
// rule.
TEST(KDGSAccountRules, DaysInMonthAndLeapYears) {
  struct Case {
    int32_t mMonth, mYear;
    bool mLeapYears;
    int32_t mDays;
  };
  for (const Case& theCase : {Case{2, 2000, true, 29}, Case{2, 1999, true, 28}, Case{2, 1900, true, 28},
                              Case{2, 1996, true, 29}, Case{2, 2000, false, 28}, Case{4, 2000, true, 30},
                              Case{11, 1999, false, 30}, Case{0, 1999, false, 31}, Case{12, 1999, true, 31}}) {
    EXPECT_EQ(KDGSDaysInMonth(theCase.mMonth, theCase.mYear, theCase.mLeapYears), theCase.mDays)
        << theCase.mMonth << "/" << theCase.mYear;
  }
}

// Blanks around a name do no harm. What is refused is a name that has nothing but blanks and tabs,
// or nothing at all.
TEST(KDGSAccountRules, AccountNameNeedsMoreThanBlanks) {
  EXPECT_FALSE(KDGSIsAcceptableAccountName("  \t"));
  EXPECT_FALSE(KDGSIsAcceptableAccountName(""));
  EXPECT_TRUE(KDGSIsAcceptableAccountName(" a "));
}

// The forms the tests run on, reduced to the controls that the handlers look up. The ids and
// control types must agree with the code under test and with the helpers below, which fetch a
// control by form, id and type. Controls with visible="0" start hidden, so that a test can tell
// when the code shows them; others start shown, so that a test can see the code hide them.
constexpr const char* kOnlineForms = R"(<forms>
  <form id="12" name="Main"/>
  <form id="30" name="Multiplayer">
    <control type="button" id="2" rect="40 100 240 36" visible="0"/>
    <control type="button" id="11" rect="40 520 200 36"/>
  </form>
  <form id="48" name="Log on">
    <control type="edit" id="0" rect="340 180 240 24" max="50"/>
    <control type="edit" id="1" rect="340 214 240 24" max="30"/>
    <control type="checkbox" id="2" rect="340 250 20 20"/>
    <control type="button" id="3" rect="220 300 170 32"/>
    <control type="button" id="4" rect="410 300 170 32"/>
    <control type="button" id="6" rect="220 360 360 32"/>
  </form>
  <form id="49" name="Welcome">
    <control type="listbox" id="0" rect="20 50 246 380" height="12"/>
    <control type="button" id="3" rect="20 20 120 26"/>
    <control type="button" id="4" rect="146 20 120 26"/>
    <control type="button" id="2" rect="20 440 246 30"/>
    <control type="label" id="7" rect="280 50 500 380"/>
    <control type="edit" id="1" rect="280 440 500 24" max="200"/>
    <control type="button" id="11" rect="450 556 160 30"/>
    <control type="button" id="12" rect="620 556 160 30"/>
    <control type="combobox" id="19" rect="370 500 130 20" height="10"/>
    <control type="combobox" id="20" rect="600 500 180 20" height="10"/>
    <control type="combobox" id="21" rect="370 476 130 20" height="10"/>
    <control type="combobox" id="22" rect="370 524 130 20" height="10"/>
    <control type="combobox" id="23" rect="600 524 180 20" height="10"/>
    <control type="combobox" id="25" rect="600 476 180 20" height="10"/>
    <control type="button" id="24" rect="280 556 160 30"/>
  </form>
  <form id="50" name="Chat lobby">
    <background id="229" rect="280 400 500 190" colour="28 36 52"/>
    <control type="combobox" id="7" rect="20 14 246 22" height="12"/>
    <control type="button" id="4" rect="20 44 120 24"/>
    <control type="button" id="5" rect="146 44 120 24"/>
    <control type="listbox" id="9" rect="20 72 246 300" height="12"/>
    <control type="button" id="6" rect="20 556 246 30"/>
    <control type="label" id="8" rect="280 14 500 200" height="12"/>
    <control type="edit" id="10" rect="280 218 500 24" max="255"/>
    <control type="button" id="14" rect="280 248 150 20"/>
    <control type="button" id="15" rect="430 248 60 20"/>
    <control type="button" id="16" rect="490 248 60 20"/>
    <control type="button" id="18" rect="550 248 80 20"/>
    <control type="button" id="17" rect="630 248 70 20"/>
    <control type="button" id="19" rect="700 248 80 20"/>
    <control type="listbox" id="12" rect="280 270 500 120" height="12"/>
    <control type="button" id="0" rect="280 400 120 24"/>
    <control type="button" id="1" rect="406 400 120 24"/>
    <control type="button" id="33" rect="532 400 120 24"/>
    <control type="button" id="28" rect="300 440 200 30" group="1"/>
    <control type="edit" id="63" rect="420 434 240 22" max="30" group="4"/>
    <control type="checkbox" id="67" rect="300 492 20 20" group="4"/>
    <control type="edit" id="65" rect="420 490 160 22" max="30" group="4"/>
    <control type="combobox" id="66" rect="420 462 60 22" height="12" group="4"/>
    <control type="button" id="29" rect="420 530 200 30" group="4"/>
    <control type="button" id="44" rect="300 520 200 30" group="2"/>
    <control type="button" id="50" rect="300 520 200 30" group="3"/>
    <control type="button" id="31" rect="20 378 120 22"/>
    <control type="button" id="32" rect="146 378 120 22"/>
    <control type="listbox" id="11" rect="60 120 160 90" height="12"/>
    <control type="label" id="90" rect="0 0 260 40" height="10" visible="0"/>
    <control type="button" id="2" rect="20 520 246 28"/>
    <control type="button" id="22" rect="20 408 120 22" visible="0"/>
    <control type="button" id="23" rect="146 408 120 22" visible="0"/>
    <control type="button" id="24" rect="20 434 120 22" visible="0"/>
    <control type="button" id="25" rect="146 434 120 22" visible="0"/>
    <control type="button" id="26" rect="20 460 120 22" visible="0"/>
    <control type="button" id="27" rect="146 460 120 22" visible="0"/>
  </form>
  <form id="26" name="Set-up lobby">
    <control type="combobox" id="31" rect="20 76 150 22" height="12"/>
    <control type="combobox" id="32" rect="20 102 150 22" height="12"/>
    <control type="combobox" id="33" rect="20 128 150 22" height="12"/>
    <control type="combobox" id="34" rect="20 154 150 22" height="12"/>
    <control type="combobox" id="35" rect="20 180 150 22" height="12"/>
    <control type="combobox" id="36" rect="20 206 150 22" height="12"/>
    <control type="combobox" id="37" rect="20 232 150 22" height="12"/>
    <control type="combobox" id="183" rect="625 106 160 22" height="12"/>
    <control type="checkbox" id="190" rect="510 196 20 20"/>
    <control type="checkbox" id="189" rect="510 222 20 20"/>
    <control type="checkbox" id="228" rect="510 326 20 20"/>
    <control type="label" id="206" rect="510 414 110 18"/>
    <control type="slider" id="207" rect="625 414 80 18" max="10"/>
    <control type="label" id="222" rect="710 414 75 18"/>
    <control type="label" id="6" rect="20 452 480 18"/>
    <control type="label" id="8" rect="20 470 480 78"/>
    <control type="edit" id="9" rect="20 552 480 22" max="120"/>
    <control type="button" id="10" rect="560 540 100 32"/>
    <control type="button" id="11" rect="670 540 100 32"/>
    <control type="label" id="1" rect="20 578 760 18"/>
    <control type="button" id="279" rect="20 426 110 22" visible="0"/>
    <control type="button" id="280" rect="136 426 110 22" visible="0"/>
    <control type="label" id="282" rect="20 470 480 78" visible="0"/>
    <control type="button" id="277" rect="510 222 135 22" visible="0"/>
    <control type="button" id="278" rect="650 222 135 22" visible="0"/>
    <control type="listbox" id="281" rect="510 250 275 180" height="12" visible="0"/>
    <control type="listbox" id="283" rect="530 260 220 90" height="12" visible="0"/>
    <control type="button" id="233" rect="470 50 36 22" visible="0"/>
    <control type="button" id="234" rect="470 76 36 22" visible="0"/>
    <control type="button" id="235" rect="470 102 36 22" visible="0"/>
  </form>
  <form id="61" name="Notice">
    <control type="label" id="1" rect="240 224 320 110"/>
    <control type="button" id="0" rect="335 344 130 32"/>
  </form>
  <form id="60" name="Game password">
    <control type="edit" id="1" rect="260 250 280 24" max="30"/>
    <control type="button" id="2" rect="260 300 130 32"/>
    <control type="button" id="3" rect="410 300 130 32"/>
  </form>
  <form id="57" name="Buddy request">
    <control type="label" id="2" rect="240 190 320 140"/>
    <control type="button" id="0" rect="240 350 100 32"/>
    <control type="button" id="1" rect="350 350 100 32"/>
    <control type="button" id="4" rect="460 350 100 32"/>
  </form>
  <form id="56" name="Find players">
    <control type="edit" id="6" rect="300 110 320 24" max="30"/>
    <control type="edit" id="7" rect="300 140 320 24" max="30"/>
    <control type="edit" id="8" rect="300 170 320 24" max="30"/>
    <control type="edit" id="9" rect="300 200 320 24" max="50"/>
    <control type="edit" id="10" rect="300 230 320 24" max="12"/>
    <control type="listbox" id="11" rect="180 262 440 180" height="12"/>
    <control type="button" id="12" rect="180 452 130 32"/>
    <control type="button" id="14" rect="335 452 130 32"/>
    <control type="button" id="0" rect="490 452 130 32"/>
  </form>
  <form id="55" name="Player information">
    <control type="label" id="1" rect="220 130 360 26"/>
    <control type="label" id="2" rect="220 158 360 26"/>
    <control type="label" id="3" rect="220 186 360 26"/>
    <control type="label" id="4" rect="220 214 360 26"/>
    <control type="label" id="5" rect="220 242 360 26"/>
    <control type="label" id="6" rect="220 270 360 26"/>
    <control type="label" id="7" rect="220 298 360 26"/>
    <control type="label" id="8" rect="220 326 360 26"/>
    <control type="label" id="9" rect="220 354 360 26"/>
    <control type="label" id="10" rect="220 382 360 26"/>
    <control type="button" id="0" rect="335 430 130 32"/>
  </form>
  <form id="77" name="Patch">
    <control type="label" id="2" rect="240 190 320 130"/>
    <control type="statusbar" id="0" rect="240 330 320 14" visible="0"/>
    <control type="button" id="1" rect="240 360 150 32"/>
    <control type="button" id="3" rect="410 360 150 32"/>
  </form>
  <form id="73" name="Who lists me">
    <control type="listbox" id="0" rect="260 180 280 220" height="12"/>
    <control type="button" id="1" rect="260 412 130 32"/>
    <control type="button" id="2" rect="410 412 130 32"/>
  </form>
  <form id="76" name="Ignore list">
    <control type="listbox" id="0" rect="260 180 280 220" height="12"/>
    <control type="button" id="1" rect="260 412 130 32"/>
    <control type="button" id="2" rect="410 412 130 32"/>
  </form>
  <form id="54" name="Send message">
    <background id="1" rect="200 180 400 240" colour="24 32 48"/>
    <control type="label" id="3" rect="220 190 360 24"/>
    <control type="label" id="4" rect="220 220 360 110"/>
    <control type="edit" id="0" rect="220 340 360 24" max="300"/>
    <control type="button" id="1" rect="220 376 110 32"/>
    <control type="button" id="2" rect="470 376 110 32"/>
    <control type="button" id="5" rect="345 376 110 32"/>
    <control type="button" id="6" rect="470 376 110 32"/>
  </form>
  <form id="71" name="Waiting">
    <control type="label" id="2" rect="0 0 100 20"/>
    <control type="label" id="4" rect="0 20 100 20"/>
    <control type="label" id="6" rect="0 40 100 20"/>
    <control type="label" id="8" rect="0 60 100 20"/>
    <control type="label" id="10" rect="0 80 100 20"/>
    <control type="label" id="14" rect="0 100 100 20"/>
    <control type="button" id="11" rect="300 400 200 36"/>
  </form>
  <form id="66" name="New account">
    <control type="label" id="2" rect="0 0 10 10"/>
    <control type="edit" id="7" rect="310 90 340 22" max="50"/>
    <control type="edit" id="8" rect="310 120 340 22" max="30"/>
    <control type="edit" id="9" rect="310 150 340 22" max="30"/>
    <control type="label" id="10" rect="0 20 10 10"/>
    <control type="combobox" id="13" rect="310 260 130 22" height="12"/>
    <control type="combobox" id="14" rect="446 260 60 22" height="12"/>
    <control type="combobox" id="15" rect="512 260 80 22" height="12"/>
    <control type="combobox" id="16" rect="310 290 130 22" height="12"/>
    <control type="checkbox" id="24" rect="140 360 20 20"/>
    <control type="button" id="18" rect="140 490 200 36"/>
    <control type="button" id="19" rect="460 490 200 36"/>
  </form>
  <form id="72" name="Account details">
    <control type="edit" id="11" rect="310 200 340 22" max="30"/>
    <control type="combobox" id="13" rect="310 260 130 22" height="12"/>
    <control type="combobox" id="14" rect="446 260 60 22" height="12"/>
    <control type="combobox" id="15" rect="512 260 80 22" height="12"/>
    <control type="combobox" id="16" rect="310 290 130 22" height="12"/>
    <control type="checkbox" id="23" rect="140 360 20 20"/>
    <control type="button" id="22" rect="140 420 200 32"/>
    <control type="button" id="18" rect="140 490 200 36"/>
    <control type="button" id="19" rect="460 490 200 36"/>
  </form>
  <form id="65" name="Password">
    <control type="edit" id="0" rect="400 160 180 22" max="30"/>
    <control type="edit" id="2" rect="400 200 180 22" max="30"/>
    <control type="edit" id="4" rect="400 240 180 22" max="30"/>
    <control type="button" id="6" rect="220 380 170 32"/>
    <control type="button" id="7" rect="410 380 170 32"/>
  </form>
  <font id="28" face="DejaVu Sans"/>
  <font id="4" face="DejaVu Sans" bold="1"/>
</forms>)";

// The key codes that KeyPressed takes for Enter and Escape, and the id of the notice form, which
// ShownMessage and CloseMessage treat like a message box.
constexpr uint32_t kEnter = 28, kEscape = 1, kNoticeForm = 61;

// Runs the forms against a live service. The service has a thread of its own, while the interface
// moves on only when a test runs a pass, through Settle, RunUntil, RunUntilForm or AnswerPrompt. A
// test therefore acts, runs passes until the effect shows, and then checks. Derived fixtures add
// channels, a second player and game rooms on top of this set-up.
class KDGSLoginFormsTest : public KDUIManagerFixture {
 public:
  // The order matters: the registry folders and the strings must be in place before a form opens,
  // and the service must listen before its address is handed to the online object. Form 30 comes
  // last, because opening it already runs game code that uses what was set up before.
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    // The process id and the test's name make the folder unique, so tests that run at the same
    // time in several processes do not share a registry or a service database.
    mFolder = std::filesystem::temp_directory_path() /
              ("orvane-gslogin-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so a folder left by an earlier run that broke off is
    // removed before the new one is made. Otherwise old accounts would still be in it.
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder / "user");
    std::filesystem::create_directories(mFolder / "machine");
    std::filesystem::create_directories(mFolder / "service");
    // Points both registry roots into the test's folder. Whatever the forms save goes there, and
    // TearDown sets the folders back before it deletes them.
    ASSERT_EQ(URegistry::SetFolders((mFolder / "user").string(), (mFolder / "machine").string()), keseOK);
    // The game reads its texts through this global pointer to the fixture's own member, so
    // TearDown has to clear it before the fixture goes away.
    gResource = &mStrings;
    // Each string is set to its own number in angle brackets. A message can then be compared with
    // the id that the code should have picked, for example "<34637>", without depending on a
    // wording or a language.
    for (uint32_t theID : {11020u, 34204u, 34338u, 34673u, 34680u, 34752u, 34780u, 32873u, 34576u, 34598u, 34599u, 34608u, 34637u, 34641u, 34643u, 34644u, 34645u, 34649u,
                           34652u, 34654u}) {
      mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
    }
    // The preferences are a global that outlives a single test, so the account, the password and
    // the remember flag are emptied here. A test that wants stored values sets them before it
    // opens the form.
    gPreferences.GetData().mAccountName.Clear();
    gPreferences.GetData().mOnlinePassword.Clear();
    gPreferences.GetData().mRememberPassword = 0;
    // Fixes today as 15 June 2016 for the age check. A player born on 15 June 2003 is then exactly
    // thirteen, which is the edge the account tests use, and the result does not change with the
    // day on which the tests run.
    KDGSSetDateSource([] { return KDGSDate{2016, 6, 15}; });
    KDInstallGameSpyScreens(true);
    mService = std::make_unique<LBService>((mFolder / "service").string());
    // The server works on the service object by reference, so the service must exist first and has
    // to outlive the server.
    mServer = std::make_unique<LBServer>(*mService);
    ASSERT_TRUE(mService->Open());
    // Port 0 lets the system choose a free port. The number is known only after Listen has
    // succeeded, which is why GetPort is read further down.
    ASSERT_TRUE(mServer->Listen("127.0.0.1:0"));
    // Run keeps the thread busy until Stop is called, so TearDown must call Stop before it joins.
    mThread = std::thread([this] { mServer->Run(); });
    // The online object gets the public key together with the address, since the service makes its
    // own key in its fresh folder and no fixed key could match it.
    KDGameSpy::SetServiceAddress("127.0.0.1:" + std::to_string(mServer->GetPort()), OLToHex(mService->GetPublicKey()));
    gUIManager->Push(Form(12), true);
    // The main screen's multiplayer command gives form 30 its open event.
    auto* const theOpen = new KDUIEMultiplayerScreenEvent(KDUIEMultiplayerScreenEvent::kOpen);
    // The open event must be set before the form is pushed, because pushing is what fires it. The
    // form holds its own reference, so the creator's reference can be dropped right away without
    // losing the event.
    Form(30)->SetFormOpenEvent(theOpen);
    theOpen->Dereference();
    gUIManager->Push(Form(30), true);
  }
  // Takes things down in the reverse order: first whatever lies on top of the forms, then the
  // online object while the service can still answer it, then the service and its thread, and last
  // the global pointers and the folder. Stopping the service first would leave the online object
  // talking to a closed connection.
  void TearDown() override {
    // CloseMessage does nothing when no message is on top, so a fixed number of rounds is enough
    // to clear a small stack of boxes. It runs again after the online object is gone, since work
    // that was still queued may have opened another.
    for (int i = 0; i < 4; ++i) CloseMessage();
    delete gGameSpy;
    gGameSpy = nullptr;
    Settle();
    for (int i = 0; i < 4; ++i) CloseMessage();
    gGameSpy = nullptr;
    // Stop makes Run return, and the join then waits for that. The folder may be removed only
    // afterwards, because the service keeps its files in it.
    mServer->Stop();
    mThread.join();
    KDInstallGameSpyScreens(false);
    KDGSSetDateSource(nullptr);
    gResource = nullptr;
    URegistry::SetFolders("", "");
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }
  std::string Forms() const override { return kOnlineForms; }

  /// Input as the interface pass delivers it: under the manager's lock,
  /// which comes before the online object's.
  void Press(UIControl& inControl) {
    // The click handler may take the online object's lock while it runs. A caller that already
    // holds that lock would reverse the order, so the tests let go of their KDGameSpyLockGuard
    // before they press anything.
    gUIManager->Lock();
    Click(inControl);
    gUIManager->Unlock();
  }
  void Key(uint32_t inForm, uint32_t inKey) {
    gUIManager->Lock();
    Form(inForm)->KeyPressed(inKey, 0);
    gUIManager->Unlock();
  }
  // This and the three accessors after it dereference the result unchecked. The id has to name a
  // control of that type in kOnlineForms, or the test stops with a crash instead of a failed
  // check.
  UIEditBox& Edit(uint32_t inForm, uint32_t inID) { return *Form(inForm)->GetControl<UIEditBox>(inID); }
  UICheckBox& Check(uint32_t inForm, uint32_t inID) { return *Form(inForm)->GetControl<UICheckBox>(inID); }
  UIButton& Button(uint32_t inForm, uint32_t inID) { return *Form(inForm)->GetControl<UIButton>(inID); }
  // Goes through the common base class, so the same helper serves combo boxes and list boxes. The
  // tests use it for the day list of form 66 as well as for the room list of form 50.
  UIListBoxBase& Combo(uint32_t inForm, uint32_t inID) { return *Form(inForm)->GetControl<UIListBoxBase>(inID); }
  uint32_t Current() const {
    // No form gives 0. None of the test's forms has that id, so a comparison with an expected form
    // fails as it should.
    UIForm* const theForm = gUIManager->GetCurrentForm();
    return theForm != nullptr ? theForm->GetID() : 0;
  }
  /// The text of the message box or the online notice (form 61) on top,
  /// "" when none.
  std::string ShownMessage() {
    // Passes run first, because a message may have been posted instead of opened at once. Without
    // them a check right after a click could find an empty screen.
    Settle();
    if (Current() == kNoticeForm) return Form(kNoticeForm)->GetControl<UITextLabel>(1)->GetText();
    // A form of another class gives a null pointer here, as does an empty stack, and both end in
    // the empty string. An ordinary form on top therefore reads as "no message".
    auto* const theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    return theBox != nullptr ? theBox->GetMessage() : std::string();
  }
  /// Lets go of the dialog or notice on top by its own button, so that it
  /// is closed and freed as a player's click does.
  void CloseMessage() {
    Settle();
    if (Current() == kNoticeForm) {
      Press(*Form(kNoticeForm)->GetControlByID(0));
      Settle();
      return;
    }
    auto* const theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    if (theBox == nullptr) return;
    // A cancel-only dialog has to be answered with its Cancel button; the other kinds are answered
    // with OK. A prompt would thus be accepted with the text it holds, so tests answer prompts
    // with AnswerPrompt instead.
    Press(theBox->GetDialogKind() == kkdDialogCancel ? static_cast<UIControl&>(theBox->GetCancel())
                                                     : static_cast<UIControl&>(theBox->GetOK()));
    Settle();
  }
  /// Answers the text-entry box once it shows.
  bool AnswerPrompt(const std::string& inText) {
    // The prompt depends on an answer from the service, so the wait is bounded by a minute of time
    // and not by a number of passes. A dialog of another kind is left alone, and the loop goes on
    // until a prompt is on top or the time runs out.
    const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() <= theDeadline) {
      mInterface->RunPass();
      auto* const theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
      if (theBox != nullptr && theBox->GetDialogKind() == kkdDialogPrompt) {
        Type(theBox->GetEditBox(), inText);
        Press(theBox->GetOK());
        Settle();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Type(UIEditBox& ioBox, const std::string& inText) {
    // The text goes in character by character, so the box reacts as it does to a player's typing;
    // the chat line uses this to turn "/r " into the reply prefix. The loop sends single bytes, so
    // it is meant for ASCII, and the cast keeps a byte above 127 from becoming a negative number.
    // No lock is taken here, so callers take the manager's lock themselves where the forms run
    // live.
    ioBox.SetText("");
    for (char theCharacter : inText) ioBox.CharacterTyped(static_cast<unsigned char>(theCharacter));
  }
  void OpenLogin() {
    // Works only while form 30 is on top. A failed check ends this helper alone and not the
    // calling test, so the test's next steps may fail as well.
    Press(Button(30, 2));
    ASSERT_EQ(Current(), 48u);
  }
  void Select(uint32_t inForm, uint32_t inID, int32_t inIndex) {
    // The change trigger is fired by hand after the selection, so the form's handler runs as it
    // does after a player's choice. Both steps happen under one lock, so no pass can see the new
    // selection before its handler has run.
    gUIManager->Lock();
    Combo(inForm, inID).SetCurrentSelection(inIndex);
    Combo(inForm, inID).FireTrigger(kuitrChanged, 0);
    gUIManager->Unlock();
  }
  /// Fills form 66 with a good account and a birth date (month, day, year
  /// selections).
  void FillAccount(const std::string& inEmail, const std::string& inPassword) {
    // Fills in the address, the password twice and the agreement. The birth date is left to the
    // caller, which selects the year and month first and the day after them, because those two
    // rebuild the day list.
    Type(Edit(66, 7), inEmail);
    Type(Edit(66, 8), inPassword);
    Type(Edit(66, 9), inPassword);
    Check(66, 24).SetChecked(true);
  }
  bool RunUntilForm(uint32_t inForm) {
    // Gives a form a minute to appear. It returns false instead of failing, so callers wrap it in
    // ASSERT_TRUE where the next step needs the form.
    const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Current() != inForm && std::chrono::steady_clock::now() <= theDeadline) {
      mInterface->RunPass();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Current() == inForm;
  }

  // The members are destroyed from the last to the first, so the server goes before the service
  // that it refers to. The thread must have been joined by then, since destroying a running
  // std::thread ends the program.
  std::filesystem::path mFolder;
  UResourceFile mStrings;
  std::unique_ptr<LBService> mService;
  std::unique_ptr<LBServer> mServer;
  std::thread mThread;
};

// The button is hidden in the form's description and becomes visible through the open event set in
// SetUp. Opening the log-on form must also mask the password and put the focus on the first box,
// so a player can type at once.
TEST_F(KDGSLoginFormsTest, OnlineButtonIsShownAndOpensTheLogOnForm) {
  EXPECT_TRUE(Button(30, 2).IsShown());
  OpenLogin();
  EXPECT_TRUE(Edit(48, 1).GetMasked());
  EXPECT_EQ(Form(48)->GetFocus(), &Edit(48, 0));
}

// The name is checked before the online object is made, so a refused name leaves gGameSpy null.
// The log-on button stays enabled, as there is nothing to wait for and the player must be able to
// try again.
TEST_F(KDGSLoginFormsTest, BlankNameIsRefusedAndNothingStarts) {
  OpenLogin();
  Type(Edit(48, 0), "  \t");
  Press(Button(48, 3));
  EXPECT_EQ(ShownMessage(), "<34637>");
  EXPECT_EQ(gGameSpy, nullptr);
  EXPECT_TRUE(Button(48, 3).GetEnabled());
}

// Follows one log-on attempt from stored values, through a failure, back to form 30 and into a
// second log-on form. It shows that clearing the box wipes the stored password at once and not
// only after a successful log-on.
TEST_F(KDGSLoginFormsTest, RememberUncheckedLeavesNoPasswordAndTheButtonWaitsForActivation) {
  gPreferences.GetData().mOnlinePassword = UWideString("old secret");
  gPreferences.GetData().mRememberPassword = 1;
  OpenLogin();
  EXPECT_EQ(Edit(48, 1).GetText(), "old secret");
  EXPECT_TRUE(Check(48, 2).GetChecked());
  Type(Edit(48, 0), "nobody@example.org");
  Type(Edit(48, 1), "pw");
  Check(48, 2).SetChecked(false);
  // Enter does the same as the log-on button. That button is disabled straight away, so a second
  // press cannot start a second log-on while the first is under way.
  Key(48, kEnter);
  EXPECT_FALSE(Button(48, 3).GetEnabled());
  ASSERT_NE(gGameSpy, nullptr);
  EXPECT_EQ(gPreferences.GetData().mAccountName.ToUTF8(), "nobody@example.org");
  // The name is kept for the next visit while the password and its flag are emptied, although both
  // were set before the form opened.
  EXPECT_TRUE(gPreferences.GetData().mOnlinePassword.IsEmpty());
  EXPECT_EQ(gPreferences.GetData().mRememberPassword, 0);
  // The unknown account fails and the object returns to form 48, which is
  // activated: the button comes back.
  RunUntil([this] { return Button(48, 3).GetEnabled(); }, std::chrono::milliseconds(10));
  EXPECT_TRUE(Button(48, 3).GetEnabled());
  Settle();
  // The failed log-on leaves a message over form 48. It has to be closed first, or the Escape
  // further down would not reach the form.
  CloseMessage();
  EXPECT_EQ(Current(), 48u);
  // Cancel closes the service and returns to form 30; the next log-on form
  // shows an empty, unchecked password.
  Key(48, kEscape);
  ASSERT_TRUE(RunUntilForm(30));
  EXPECT_EQ(gGameSpy, nullptr);
  OpenLogin();
  EXPECT_EQ(Edit(48, 1).GetText(), "");
  EXPECT_FALSE(Check(48, 2).GetChecked());
}

// Saves a password through the form and then reads every file under the user registry folder as
// raw bytes to look for it. The second half matters as much: a fresh KDPreferences must still get
// the password back, so it has to be stored in a form that can be reversed, not as a hash or left
// out.
TEST_F(KDGSLoginFormsTest, RememberedPasswordIsNeverStoredInTheClear) {
  OpenLogin();
  Type(Edit(48, 0), "nobody@example.org");
  Type(Edit(48, 1), "clear-secret-77");
  Check(48, 2).SetChecked(true);
  Press(Button(48, 3));
  EXPECT_EQ(gPreferences.GetData().mRememberPassword, 1);
  bool theFound = false;
  for (const auto& theEntry : std::filesystem::recursive_directory_iterator(mFolder / "user")) {
    if (!theEntry.is_regular_file()) continue;
    std::ifstream theFile(theEntry.path(), std::ios::binary);
    // The file is taken whole and in binary, so the search also finds the password between other
    // bytes. An odd word was chosen for it so that a match could not come from other settings.
    const std::string theBytes{std::istreambuf_iterator<char>(theFile), std::istreambuf_iterator<char>()};
    theFound = theFound || theBytes.find("clear-secret-77") != std::string::npos;
  }
  EXPECT_FALSE(theFound);
  KDPreferences theReloaded;
  // A new object starts without the values in memory, so the password it shows can have come only
  // from the registry.
  theReloaded.LoadFromRegistry();
  EXPECT_EQ(theReloaded.GetData().mOnlinePassword.ToUTF8(), "clear-secret-77");
}

// Each row mends what the row before was refused for and leaves the later faults in place. The
// message that appears therefore shows which check runs first: the address, then the password, its
// repetition, the agreement and last the age. Two checks that changed places would make a row
// fail.
TEST_F(KDGSLoginFormsTest, AccountChecksRunInOrder) {
  OpenLogin();
  Press(Button(48, 6));
  ASSERT_EQ(Current(), 66u);
  // Both labels are visible in the form's description, so finding them hidden proves that the open
  // event ran and hid them.
  EXPECT_FALSE(Form(66)->GetControlByID(2)->IsShown());
  EXPECT_FALSE(Form(66)->GetControlByID(10)->IsShown());
  struct Case {
    const char* mName;
    const char* mEmail;
    const char* mPassword;
    const char* mAgain;
    bool mAgreed;
    // These are positions in the combo boxes, with 0 for "--". The month and day positions equal
    // their numbers, while the year 2003 is position 2003 - 1899 = 104, the last line of a list of
    // 105.
    int32_t mMonth, mDay, mYear;  // selections
    const char* mMessage;
  };
  // Year selection + 1899 is the year; today is 15 June 2016.
  const Case kCases[] = {
      {"no e-mail", "", "", "", false, 0, 0, 0, "<34598>"},
      {"bad e-mail", "ab.c", "", "", false, 0, 0, 0, "<34599>"},
      {"no password", "a@b.c", "", "", false, 0, 0, 0, "<34608>"},
      {"mismatch", "a@b.c", "pw", "px", false, 0, 0, 0, "<34649>"},
      {"not agreed", "a@b.c", "pw", "pw", false, 0, 0, 0, "<34652>"},
      {"exactly thirteen", "a@b.c", "pw", "pw", true, 6, 15, 2003 - 1899, "<34654>"},
  };
  for (const Case& theCase : kCases) {
    Type(Edit(66, 7), theCase.mEmail);
    Type(Edit(66, 8), theCase.mPassword);
    Type(Edit(66, 9), theCase.mAgain);
    Check(66, 24).SetChecked(theCase.mAgreed);
    // Month and year are selected through their handlers before the day is set, because a change
    // of either rebuilds the day list and may move the day. The day itself needs no handler.
    Select(66, 13, theCase.mMonth);
    Select(66, 15, theCase.mYear);
    Combo(66, 14).SetCurrentSelection(theCase.mDay);
    Press(Button(66, 18));
    EXPECT_EQ(ShownMessage(), theCase.mMessage) << theCase.mName;
    CloseMessage();
    EXPECT_EQ(Current(), 66u) << theCase.mName;
    // A refusal must not cost the player what was typed, so the form stays open with its text.
    EXPECT_EQ(Edit(66, 7).GetText(), theCase.mEmail) << theCase.mName;
  }
}

// Both forms offer days to match the month and year, but they differ on leap years: form 66 counts
// 28 days for February 2000 and form 72 counts 29. Any change to the shared code has to keep both
// results.
TEST_F(KDGSLoginFormsTest, DayListsOfBothForms) {
  OpenLogin();
  Press(Button(48, 6));
  ASSERT_EQ(Current(), 66u);
  // Line counts include the "--" entry: 1 + 31 days, 1 + 12 months and 1 + 104 years from 1900 to
  // 2003.
  EXPECT_EQ(Combo(66, 14).GetLineCount(), 32u);
  EXPECT_EQ(Combo(66, 13).GetLineCount(), 13u);
  EXPECT_EQ(Combo(66, 15).GetLineCount(), 105u);
  Select(66, 15, 2000 - 1899);
  // Day 31 is chosen while no month is set. February then shortens the list, and the selection
  // must move to the last day that is left, 28, instead of pointing past the end.
  Combo(66, 14).SetCurrentSelection(31);
  Select(66, 13, 2);
  EXPECT_EQ(Combo(66, 14).GetLineCount(), 29u);  // "--" and 1–28
  int32_t theDay = 0;
  ASSERT_EQ(Combo(66, 14).GetCurrentSelection(theDay), 0);
  EXPECT_EQ(theDay, 28);

  // Form 72 opens by its own event kind, set by hand here because the test goes straight to the
  // form instead of through the screens that lead to it.
  auto* const theOpen = new KDUIEGSAccountEvent(KDUIEGSAccountEvent::kGUAEOpen);
  Form(72)->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Push(Form(72), true);
  Select(72, 15, 2000 - 1899);
  Select(72, 13, 2);
  EXPECT_EQ(Combo(72, 14).GetLineCount(), 30u);  // 29 February 2000
  // The same clamping through the year: 29 February exists in 2000, and moving to 1999 cuts the
  // list to 1 + 28 lines and the selection to 28.
  Combo(72, 14).SetCurrentSelection(29);
  Select(72, 15, 1999 - 1899);
  EXPECT_EQ(Combo(72, 14).GetLineCount(), 29u);
  ASSERT_EQ(Combo(72, 14).GetCurrentSelection(theDay), 0);
  EXPECT_EQ(theDay, 28);
}

// Takes one account through its whole life on the forms: made, logged on, its password changed,
// used to start an automatch and logged off. The later steps need the state that the earlier ones
// leave, so the order cannot be changed.
TEST_F(KDGSLoginFormsTest, NewAccountLogsOnAndItsPasswordChanges) {
  OpenLogin();
  Press(Button(48, 6));
  ASSERT_EQ(Current(), 66u);
  FillAccount("new@example.org", "first-pw");
  // One day older than thirteen years.
  Select(66, 15, 2003 - 1899);
  Select(66, 13, 6);
  // 14 June 2003 lies one day past the limit that 15 June 2003 fails in the order test, so this is
  // the youngest birth date that is accepted.
  Combo(66, 14).SetCurrentSelection(14);
  Press(Button(66, 18));
  // The account is made; form 48 gets it and the posted log-on reaches the
  // welcome form.
  EXPECT_EQ(Edit(48, 0).GetText(), "new@example.org");
  // The log-on form is filled by the code with the new account's data, and the player presses
  // nothing there. The log-on starts from a posted event, so these values can still be read before
  // the next pass.
  EXPECT_EQ(Edit(48, 1).GetText(), "first-pw");
  // A new account has no unique nick yet: the service asks for one.
  ASSERT_TRUE(AnswerPrompt("Newbie"));
  ASSERT_TRUE(RunUntilForm(49));
  ASSERT_NE(gGameSpy, nullptr);
  EXPECT_TRUE(gGameSpy->IsLoggedIn());

  // The password form is pushed by hand over the welcome form, with its open event set first.
  // Closing it later must uncover form 49 again.
  auto* const theOpen = new KDUIEGSAccountEvent(KDUIEGSAccountEvent::kGMPPEOpen);
  Form(65)->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Push(Form(65), true);
  for (uint32_t theID : {0u, 2u, 4u}) EXPECT_TRUE(Edit(65, theID).GetMasked());
  // One fault to a row: a wrong current password, an empty new one, and a repetition that differs.
  // The form stays open after each, and the next row types all three boxes anew.
  struct Case {
    const char* mCurrent;
    const char* mNew;
    const char* mAgain;
    const char* mMessage;
  };
  for (const Case& theCase : {Case{"wrong", "second-pw", "second-pw", "<34645>"}, Case{"first-pw", "", "", "<34643>"},
                              Case{"first-pw", "second-pw", "other", "<34576>"}}) {
    Type(Edit(65, 0), theCase.mCurrent);
    Type(Edit(65, 2), theCase.mNew);
    Type(Edit(65, 4), theCase.mAgain);
    Press(Button(65, 6));
    EXPECT_EQ(ShownMessage(), theCase.mMessage) << theCase.mMessage;
    CloseMessage();
  }
  // Enter in the first two boxes moves the focus; in the third it acts.
  Type(Edit(65, 0), "first-pw");
  Type(Edit(65, 2), "second-pw");
  Type(Edit(65, 4), "second-pw");
  Form(65)->SetFocus(&Edit(65, 0));
  // Two presses only walk the focus from box 0 to 2 to 4, even though all three boxes are already
  // valid. The form being still there afterwards shows that no change was sent too early.
  Key(65, kEnter);
  EXPECT_EQ(Form(65)->GetFocus(), &Edit(65, 2));
  Key(65, kEnter);
  EXPECT_EQ(Form(65)->GetFocus(), &Edit(65, 4));
  EXPECT_EQ(Current(), 65u);
  // Plants the old password in the preferences just before the change goes out. After the change
  // the stored copy would be wrong, so it must be wiped, which is checked below.
  gPreferences.GetData().mOnlinePassword = UWideString("first-pw");
  Key(65, kEnter);
  EXPECT_EQ(ShownMessage(), "<34644>");
  CloseMessage();
  EXPECT_EQ(Current(), 49u);
  EXPECT_TRUE(gPreferences.GetData().mOnlinePassword.IsEmpty());
  // The logged-on object has to know the new password too, since the next change compares the
  // current password with what it holds.
  EXPECT_TRUE(gGameSpy->MatchesPassword("second-pw"));

  // The welcome form greets by the unique nick, waits for the channels and
  // shows the stored automatch settings; starting one stores the entries'
  // values and the waiting form shows them.
  EXPECT_EQ(Form(49)->GetControl<UITextLabel>(7)->GetText().rfind("<11020>", 0), 0u);
  // This fixture's service has no channel file, so there is nothing to join: the join button stays
  // hidden and the list shows one line of text instead of a channel.
  EXPECT_FALSE(Form(49)->GetControlByID(2)->IsShown());
  EXPECT_EQ(Combo(49, 0).GetLine(0), "<34204>");
  // The third line of the game variant list carries the value 3, and that value is stored, not the
  // position 2. Code that saved the position would fail here.
  Select(49, 21, 2);
  Press(Button(49, 24));
  EXPECT_EQ(Current(), 71u);
  EXPECT_EQ(gPreferences.GetData().mAutomatchGameVariant, 3);
  EXPECT_EQ(Form(71)->GetControl<UITextLabel>(6)->GetText(), "<34752>");
  // Log-off is blocked while the automatch runs and comes back once Escape has cancelled it.
  EXPECT_FALSE(Button(49, 12).GetEnabled());
  Key(71, kEscape);
  EXPECT_EQ(Current(), 49u);
  EXPECT_TRUE(Button(49, 12).GetEnabled());

  // "Remember" was never checked: after the log-off, form 48 no longer holds
  // the new account's password.
  Press(Button(49, 12));
  // The log-off goes back to form 48 and not to form 30. The address stays for convenience, but a
  // password that was not to be remembered must be gone from the box.
  ASSERT_TRUE(RunUntilForm(48));
  EXPECT_EQ(Edit(48, 1).GetText(), "");
  EXPECT_FALSE(Check(48, 2).GetChecked());
  EXPECT_EQ(Edit(48, 0).GetText(), "new@example.org");
}

// Compares the two ways out of a log-off: without "remember" the typed password disappears, and
// with it the stored one replaces whatever the box held.
TEST_F(KDGSLoginFormsTest, LogOffLeavesOnlyARememberedPasswordInTheLogOnForm) {
  struct Case {
    int32_t mRemember;
    const char* mStored;
    const char* mShown;
  };
  for (const Case& theCase : {Case{0, "", ""}, Case{1, "kept-pw", "kept-pw"}}) {
    SCOPED_TRACE(theCase.mRemember);
    gPreferences.GetData().mRememberPassword = theCase.mRemember;
    gPreferences.GetData().mOnlinePassword = UWideString(std::string(theCase.mStored));
    OpenLogin();
    Type(Edit(48, 1), "typed-pw");
    // The box is set to the opposite of the stored flag on purpose. If the log-off left the form
    // as it was, both rows would show the wrong state, so the check proves that the preferences
    // are read again.
    Check(48, 2).SetChecked(theCase.mRemember == 0);
    // An online object that never logged on is enough here, since just the way from the welcome
    // form's log-off button back to form 48 is tested.
    if (gGameSpy == nullptr) gGameSpy = new KDGameSpy();
    KDGSOpenWelcome(Form(49));
    gUIManager->Push(Form(49), false);
    Press(Button(49, 12));
    ASSERT_TRUE(RunUntilForm(48));
    EXPECT_EQ(Edit(48, 1).GetText(), theCase.mShown);
    EXPECT_EQ(Check(48, 2).GetChecked(), theCase.mRemember != 0);
    // The next row opens the log-on form from form 30, so the forms above it are taken off first.
    gUIManager->PopTo(Form(30), true);
    ASSERT_EQ(Current(), 30u);
  }
}

// Stored automatch values that fit no entry must not leave a combo box without a selection: 7 and
// 2 end on the first entry of boxes 19 and 23. The second half activates the welcome form with an
// object that is not logged on, which has to end the service instead of showing an empty form.
TEST_F(KDGSLoginFormsTest, WelcomeClosesTheServiceWhenLoggedOutAtActivation) {
  gPreferences.GetData().mAutomatchMiddleAgeCiv = 7;
  gPreferences.GetData().mAutomatchEpochPref = 2;
  gGameSpy = new KDGameSpy();
  KDGSOpenWelcome(Form(49));
  int32_t theSelection = -1;
  ASSERT_EQ(Combo(49, 19).GetCurrentSelection(theSelection), 0);
  EXPECT_EQ(theSelection, 0);
  ASSERT_EQ(Combo(49, 23).GetCurrentSelection(theSelection), 0);
  EXPECT_EQ(theSelection, 0);
  gUIManager->Push(Form(49), false);
  // The object was never logged on: the form closes the online service
  // and returns to the multiplayer screen.
  Form(49)->Activate();
  ASSERT_TRUE(RunUntilForm(30));
  EXPECT_EQ(gGameSpy, nullptr);
}

// Goes through how a typed line is sorted into room line, reply, whisper or nothing. Commands work
// in either case and need the blank behind the letter, so "/rx" is ordinary text. A whisper
// without a name or without a text gives kNothing, so a slip such as "/w  empty name" is not
// spread over the channel.
TEST(KDGSChatLine, CommandsAndTheReplyPrefix) {
  const std::string thePrefix = "To ";
  struct Case {
    const char* mLine;
    bool mPrefixSet;
    // The length covers the whole reply prefix in the line: "To bravo: " has 10 characters, and
    // what follows is the text of the reply. -1 means that no prefix is set. The prefix counts
    // only if the line still begins with "To " and has text behind it, so an edited or bare prefix
    // goes to the room as typed.
    int32_t mPrefixLength;
    KDGSChatCommand::Kind mKind;
    const char* mName;
    const char* mText;
    bool mPrefixUsed;
  };
  using K = KDGSChatCommand;
  for (const Case& theCase : {
           Case{"hello", false, -1, K::kRoom, "", "hello", false},
           Case{"/r back", false, -1, K::kReply, "", "back", false},
           Case{"/R ", false, -1, K::kReply, "", "", false},
           Case{"/W bravo two words", false, -1, K::kWhisper, "bravo", "two words", false},
           Case{"/w bravo", false, -1, K::kNothing, "", "", false},
           Case{"/w  empty name", false, -1, K::kNothing, "", "", false},
           Case{"/w b x", false, -1, K::kWhisper, "b", "x", false},
           Case{"/rx", false, -1, K::kRoom, "", "/rx", false},
           Case{"To bravo: hi", true, 10, K::kReply, "", "hi", true},
           Case{"To bravo: ", true, 10, K::kRoom, "", "To bravo: ", false},
           Case{"To bravo: hi", false, -1, K::kRoom, "", "To bravo: hi", false},
           Case{"Tx bravo: hi", true, 10, K::kRoom, "", "Tx bravo: hi", false},
       }) {
    const KDGSChatCommand theCommand = KDGSParseChatLine(theCase.mLine, theCase.mPrefixSet, theCase.mPrefixLength, thePrefix);
    EXPECT_EQ(theCommand.mKind, theCase.mKind) << theCase.mLine;
    EXPECT_EQ(theCommand.mName, theCase.mName) << theCase.mLine;
    // The text of a kNothing result is left open on purpose, because nobody sends it.
    if (theCase.mKind != K::kNothing) EXPECT_EQ(theCommand.mText, theCase.mText) << theCase.mLine;
    EXPECT_EQ(theCommand.mPrefixUsed, theCase.mPrefixUsed) << theCase.mLine;
  }
}

// The limit counts characters and not bytes. 300 letters of two bytes each are cut to 255 letters,
// which are 510 bytes. A cut at byte 255 would fall in the middle of a letter and leave broken
// UTF-8.
TEST(KDGSChatLine, LinesAreCutToWholeCharacters) {
  EXPECT_EQ(KDGSCutCharacters(std::string(300, 'x'), 255), std::string(255, 'x'));
  std::string theWide;
  for (int i = 0; i < 300; ++i) theWide += "\xC3\xA9";
  const std::string theCut = KDGSCutCharacters(theWide, 255);
  EXPECT_EQ(theCut.size(), 510u);
  EXPECT_EQ(UIMarkup::DecodeUTF8(theCut).size(), 255u);
  EXPECT_EQ(KDGSCutCharacters("short", 255), "short");
}

// Our service with two chat channels; a second player speaks through its
// own client while the first uses the game's forms.
class KDGSChatLobbyTest : public KDGSLoginFormsTest {
 public:
  // The base fixture has already started a service without channels. This one is stopped and
  // replaced by a second in the same folder, now with a channel file, and the address is set again
  // because the new server has its own port.
  void SetUp() override {
    KDGSLoginFormsTest::SetUp();
    mServer->Stop();
    mThread.join();
    // The old server refers to the old service, so it must be gone before the pointer to the
    // service is given a new object.
    mServer.reset();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // The new service therefore finds both channels when it opens.
    std::ofstream(mFolder / "service" / "channels.txt") << "7 main\n8 other\n";
    mService = std::make_unique<LBService>((mFolder / "service").string());
    mServer = std::make_unique<LBServer>(*mService);
    ASSERT_TRUE(mService->Open());
    ASSERT_TRUE(mServer->Listen("127.0.0.1:0"));
    mThread = std::thread([this] { mServer->Run(); });
    KDGameSpy::SetServiceAddress("127.0.0.1:" + std::to_string(mServer->GetPort()), OLToHex(mService->GetPublicKey()));
    // No game is hosted on this machine's game port unless a test gives it a free one.
    KDGameSpy::SetGamePort(0);
    for (uint32_t theID : {34309u, 34310u, 34311u, 34321u, 34322u, 34323u, 34339u, 34340u, 34545u, 34546u, 34420u, 34401u,
                           34341u, 34342u, 34511u}) {
      mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
    }
  }
  void TearDown() override {
    // Bravo's connection closes while the server still runs, before the base fixture stops it.
    mBravo.reset();
    KDGSLoginFormsTest::TearDown();
  }
  std::unique_ptr<OLClient> Account(const std::string& inNick) {
    auto theClient = std::make_unique<OLClient>();
    theClient->SetTimeout(5000);
    EXPECT_EQ(theClient->Connect("127.0.0.1:" + std::to_string(mServer->GetPort())), kolsOK);
    uint32_t theId = 0;
    EXPECT_EQ(theClient->CreateAccount(inNick + "@example.org", "Orvane", inNick, "pw-" + inNick, theId, 1, 8192), kolsOK);
    return theClient;
  }
  /// alpha logs on through form 48 and enters channel "main" from the
  /// welcome form; bravo is in it by its own client.
  void EnterLobby(const std::function<void()>& inBeforeAlpha = {}) {
    // The client is dropped at once, because alpha will log on through the forms. Bravo's client
    // is kept and is ready to chat before alpha arrives.
    Account("alpha");
    mBravo = Account("bravo");
    uint32_t theId = 0;
    ASSERT_EQ(mBravo->Logon("bravo@example.org", "pw-bravo", theId), kolsOK);
    OLNickError theError = kolnNone;
    ASSERT_EQ(mBravo->ChatConnect("bravo", theError), kolsOK);
    // The place for work that must be done before alpha logs on, such as a room that should be
    // listed when the lobby opens, or registry entries that are read at log-on. Bravo can already
    // chat here but is in no channel yet.
    if (inBeforeAlpha) inBeforeAlpha();
    OpenLogin();
    Type(Edit(48, 0), "alpha@example.org");
    Type(Edit(48, 1), "pw-alpha");
    Press(Button(48, 3));
    ASSERT_TRUE(RunUntilForm(49));
    EXPECT_TRUE(Form(49)->GetControlByID(2)->IsShown());
    ASSERT_EQ(Combo(49, 0).GetLineCount(), 2u);
    EXPECT_NE(Combo(49, 0).GetLine(0).find("main"), std::string::npos);
    // The double click joins channel 7, the first line. Bravo joins the same channel only after
    // alpha's lobby is open, so the wait for two lines also shows that a later arrival reaches the
    // list.
    DoubleClickLine(49, 0, 0);
    ASSERT_TRUE(RunUntilForm(50));
    ASSERT_EQ(mBravo->JoinChannel(7), kolsOK);
    ASSERT_TRUE(WaitFor([&] { return Combo(50, 9).GetLineCount() == 2; }));
  }
  /// A point inside line inLine of a list.
  UIPoint LinePoint(uint32_t inForm, uint32_t inList, int32_t inLine) {
    UIControl* const theList = Form(inForm)->GetControlByID(inList);
    const float theHeight = static_cast<float>(theList->GetPixelHeight()) + 4.0f;
    return UIPoint{theList->GetRectangle().mLeft + 4, theList->GetRectangle().mTop + theHeight * (static_cast<float>(inLine) + 0.5f)};
  }
  void RightClickLine(uint32_t inForm, uint32_t inList, int32_t inLine) {
    // Button 1 is the right button and 0 the left. Press and release go in under one lock, so no
    // pass comes between them.
    gUIManager->Lock();
    Form(inForm)->MouseDown(LinePoint(inForm, inList, inLine), 1);
    Form(inForm)->MouseUp(LinePoint(inForm, inList, inLine), 1);
    gUIManager->Unlock();
  }
  void DoubleClickLine(uint32_t inForm, uint32_t inList, int32_t inLine) {
    gUIManager->Lock();
    Form(inForm)->DoubleClick(LinePoint(inForm, inList, inLine), 0);
    gUIManager->Unlock();
  }
  /// Runs passes until inTest holds (checked under the manager's lock).
  template <class Test>
  bool WaitFor(Test&& inTest) {
    // Bounded by the clock, not by passes: a loaded machine makes each pass
    // and each peer's answer slower.
    const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The test comes before the time check, so it runs at least once and once more after the last
    // pass. It is called with the manager's lock held: it may take the online object's lock
    // inside, which is the permitted order, but it must not run passes itself.
    for (;;) {
      gUIManager->Lock();
      const bool theDone = inTest();
      gUIManager->Unlock();
      if (theDone) return true;
      if (std::chrono::steady_clock::now() > theDeadline) return false;
      mInterface->RunPass();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::string ChatText() {
    // Copies the text while the lock is held, because the label may change as soon as it is
    // released.
    gUIManager->Lock();
    const std::string theText = Form(50)->GetControl<UITextLabel>(8)->GetText();
    gUIManager->Unlock();
    return theText;
  }
  /// The next event of inKind bravo receives, waiting at most inPatience
  /// (long enough for a loaded machine by default; a check that nothing
  /// arrives passes a short one); the others are passed over, later ones
  /// kept.
  OLChatEvent BravoHears(uint32_t inKind, std::chrono::milliseconds inPatience = std::chrono::seconds(60)) {
    const auto theDeadline = std::chrono::steady_clock::now() + inPatience;
    while (std::chrono::steady_clock::now() <= theDeadline) {
      // One fetch can bring several events, so they wait in mBravoEvents and are taken from the
      // front. Events of another kind that come before the wanted one are dropped for good, so a
      // test has to ask in the order in which things arrive.
      while (!mBravoEvents.empty()) {
        const OLChatEvent theEvent = mBravoEvents.front();
        mBravoEvents.erase(mBravoEvents.begin());
        if (theEvent.mKind == inKind) return theEvent;
      }
      EXPECT_EQ(mBravo->FetchChatEvents(mBravoEvents), kolsOK);
      // Sleeps only when the fetch brought nothing. After a fetch with events the loop turns to
      // them at once.
      if (mBravoEvents.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // An empty event has the kind 0. Tests for silence compare mKind with 0 or the text with "".
    return {};
  }
  void Say(const std::string& inText) {
    // Typing happens under the lock, and Enter follows through Key, which takes the lock itself.
    gUIManager->Lock();
    Type(Edit(50, 10), inText);
    gUIManager->Unlock();
    Key(50, kEnter);
  }
  std::unique_ptr<OLClient> mBravo;
  // Keeps the events that a fetch brought beyond the wanted one, so the next BravoHears sees them
  // before it asks the service again.
  std::vector<OLChatEvent> mBravoEvents;
};

// Follows chat lines from the edit box to the other player's client and back. Much of it is about
// keeping private text private: what is meant for one player must arrive as a private message, and
// a command that cannot be carried out must not turn into a public line unless it is shown as
// typed.
TEST_F(KDGSChatLobbyTest, ChannelChatWhispersAndRepliesOnTheWire) {
  EnterLobby();
  // The lobby lists both players and the channel combo shows "main".
  EXPECT_EQ(Combo(50, 7).GetLineCount(), 2u);
  int32_t theSelection = -1;
  ASSERT_EQ(Combo(50, 7).GetCurrentSelection(theSelection), 0);
  // The selected line is read back as text instead of by position, so the check does not depend on
  // the order of the channels.
  EXPECT_NE(Combo(50, 7).GetLine(static_cast<uint32_t>(theSelection)).find("main"), std::string::npos);

  // bravo's line shows literally: its markup is escaped.
  ASSERT_EQ(mBravo->SendRoomMessage(7, "hi /t[x] all"), kolsOK);
  ASSERT_TRUE(WaitFor([&] { return Form(50)->GetControl<UITextLabel>(8)->GetText().find("bravo") != std::string::npos; }));
  // The label understands markup, so another player's "/t[x]" would otherwise draw a picture. The
  // text must appear in the form that UIMarkup::Escape gives it.
  EXPECT_NE(ChatText().find(UIMarkup::Escape("hi /t[x] all")), std::string::npos);

  // alpha's line reaches the channel.
  Say("hello there");
  // The service sends a player's own room lines back as well, so bravo may first hear its own
  // greeting. The loop after this passes over those.
  OLChatEvent theHeard = BravoHears(kolcRoomMessage);
  while (theHeard.mSender == "bravo") theHeard = BravoHears(kolcRoomMessage);
  EXPECT_EQ(theHeard.mSender, "alpha");
  EXPECT_EQ(theHeard.mText, "hello there");
  EXPECT_EQ(Edit(50, 10).GetText(), "");

  // "/r " with no whisper yet stays as typed and goes to the channel whole.
  Say("/r nobody");
  theHeard = BravoHears(kolcRoomMessage);
  while (theHeard.mSender == "bravo") theHeard = BravoHears(kolcRoomMessage);
  EXPECT_EQ(theHeard.mText, "/r nobody");

  // A whisper from bravo; "/r " turns into the reply prefix in its colour.
  ASSERT_EQ(mBravo->SendPrivateMessage("alpha", "psst"), kolsOK);
  ASSERT_TRUE(WaitFor([&] { return Form(50)->GetControl<UITextLabel>(8)->GetText().find("<34545>") != std::string::npos; }));
  gUIManager->Lock();
  Type(Edit(50, 10), "/r ");
  gUIManager->Unlock();
  // The prefix is made of two strings with the name of the last whisperer between them. The
  // conversion happens on the blank after "/r", as the last character typed.
  EXPECT_EQ(Edit(50, 10).GetText(), "<34339>bravo<34340>");
  // One backspace clears the whole prefix.
  Key(50, 14);
  EXPECT_EQ(Edit(50, 10).GetText(), "");
  gUIManager->Lock();
  Type(Edit(50, 10), "/r ");
  // The answer is added behind the prefix one character at a time. The Type helper would empty the
  // box first and the prefix would be lost.
  for (char theCharacter : std::string("back")) Edit(50, 10).CharacterTyped(static_cast<unsigned char>(theCharacter));
  gUIManager->Unlock();
  Key(50, kEnter);
  theHeard = BravoHears(kolcPrivateMessage);
  EXPECT_EQ(theHeard.mSender, "alpha");
  EXPECT_EQ(theHeard.mText, "back");
  {
    KDGameSpyLockGuard theGuard;
    // The prefix is used up by sending. If it stayed set, the next ordinary line could be taken
    // for a private reply.
    EXPECT_FALSE(gGameSpy->HasReplyPrefix());
  }

  // "/W name text" whispers; "/w name" alone sends nothing and empties the line.
  Say("/W bravo a secret");
  theHeard = BravoHears(kolcPrivateMessage);
  EXPECT_EQ(theHeard.mText, "a secret");
  Say("/w bravo");
  EXPECT_EQ(Edit(50, 10).GetText(), "");
  // Silence can be shown only by waiting, so this check gives up after two seconds instead of the
  // usual minute, and the empty event's kind 0 means that nothing came.
  EXPECT_EQ(BravoHears(kolcPrivateMessage, std::chrono::seconds(2)).mKind, 0u);

  // bravo leaves: the list follows.
  mBravo.reset();
  ASSERT_TRUE(WaitFor([&] { return Combo(50, 9).GetLineCount() == 1; }));
}

// Covers three things on the way between the forms: a join cannot be started twice, a panel mode
// switches the right groups, and the sort headers carry their arrows.
TEST_F(KDGSChatLobbyTest, JoinLatchPanelModesAndSortHeaders) {
  EnterLobby();
  // Back to the welcome form, which activates and lets a join go again;
  // a second join before the next activation does nothing.
  Key(50, kEscape);
  ASSERT_TRUE(RunUntilForm(49));
  Settle();
  // While the join button is hidden (no channel list yet) a double click joins nothing.
  gUIManager->Lock();
  // Puts the join button back into its state before the channel list has arrived. A double click
  // must respect that state too, as it does not go through the button.
  Form(49)->GetControlByID(2)->SetDisplayMode(0);
  gUIManager->Unlock();
  DoubleClickLine(49, 0, 1);
  EXPECT_EQ(gGameSpy->GetCurrentChannel(), 7u);
  EXPECT_EQ(Current(), 49u);
  gUIManager->Lock();
  Form(49)->GetControlByID(2)->SetDisplayMode(1);
  Combo(49, 0).SetCurrentSelection(1);
  gUIManager->Unlock();
  Press(Button(49, 2));
  // The second channel is number 8 in the channel file. The join is under way at this point and
  // form 50 is not open yet, which is why the log-off button must be disabled.
  const uint32_t theFirst = gGameSpy->GetCurrentChannel();
  EXPECT_EQ(theFirst, 8u);
  EXPECT_FALSE(Button(49, 12).GetEnabled());
  gUIManager->Lock();
  Combo(49, 0).SetCurrentSelection(0);
  gUIManager->Unlock();
  // Button and double click are both tried on the other channel while the first join runs. The
  // channel staying at 8 shows that one latch covers both ways.
  Press(Button(49, 2));
  DoubleClickLine(49, 0, 0);
  EXPECT_EQ(gGameSpy->GetCurrentChannel(), 8u);
  ASSERT_TRUE(RunUntilForm(50));

  // Panel modes: the enabled group, the channel combo and background 229;
  // an unknown mode changes nothing.
  struct Case {
    // The rows build on each other. Mode 3 hides the channel combo box and the following mode 1
    // leaves it hidden, although the first mode 1 found it shown; mode 2 brings it back.
    // Background 229 is hidden in mode 0 alone. Mode 9 does not exist, so the state of mode 2 must
    // remain.
    int32_t mMode;
    uint32_t mGroup;
    bool mComboShown, mBackground;
  };
  UIForm& theLobby = *Form(50);
  for (const Case& theCase : {Case{1, 4, true, true}, Case{0, 1, true, false}, Case{3, 3, false, true},
                              Case{1, 4, false, true}, Case{2, 2, true, true}, Case{9, 2, true, true}}) {
    gUIManager->Lock();
    SetLobbyTabMode(theCase.mMode, &theLobby, true);
    gUIManager->Unlock();
    // The four groups are checked together, because a new mode has to switch the old group off as
    // well as its own on.
    for (uint32_t theGroup = 1; theGroup <= 4; ++theGroup) {
      EXPECT_EQ(theLobby.GetEntityGroupEnabled(theGroup), theGroup == theCase.mGroup) << theCase.mMode << " " << theGroup;
    }
    EXPECT_EQ(theLobby.GetControlByID(7)->IsShown(), theCase.mComboShown) << theCase.mMode;
    EXPECT_EQ(theLobby.GetBackgroundByID(229)->GetShown(), theCase.mBackground) << theCase.mMode;
  }
  // The panel table covers modes 0 to 3, and a mode on either side of it gives null, not a
  // neighbouring entry.
  EXPECT_EQ(KDGSLobbyPanelOf(-1), nullptr);
  EXPECT_EQ(KDGSLobbyPanelOf(4), nullptr);

  // The ping header three times from another column: ascending, descending,
  // ascending; then the name header sorts by name ascending.
  const std::string theDown = "/t[textures\\gsgarrowdown]", theUp = "/t[textures\\gsgarrowup]";
  // The arrow pointing down stands for ascending order. Other headers must show their bare
  // caption, or two columns would seem to be sorted at once.
  for (const char* theArrow : {"down", "up", "down"}) {
    Press(Button(50, 16));
    EXPECT_EQ(Button(50, 16).GetText(), "<34311>" + (std::string(theArrow) == "down" ? theDown : theUp));
    EXPECT_EQ(Button(50, 14).GetText(), "<34309>");
  }
  Press(Button(50, 14));
  EXPECT_EQ(Button(50, 14).GetText(), "<34309>" + theDown);
  EXPECT_EQ(Button(50, 16).GetText(), "<34311>");
}

// Enter in the welcome form's channel list joins its selected channel, as
// a double click does; with no line selected it joins nothing.
TEST_F(KDGSChatLobbyTest, EnterInTheWelcomeListJoinsTheSelectedChannel) {
  EnterLobby();
  Key(50, kEscape);
  ASSERT_TRUE(RunUntilForm(49));
  Settle();
  // A click on the list gives it the keys.
  gUIManager->Lock();
  // A left click on a line may also select it, so the selection is set to -1 afterwards. The list
  // then has the focus but no selected line, which is the case to test first.
  Form(49)->MouseDown(LinePoint(49, 0, 1), 0);
  Form(49)->MouseUp(LinePoint(49, 0, 1), 0);
  Combo(49, 0).SetCurrentSelection(-1);
  gUIManager->Unlock();
  Key(49, kEnter);
  EXPECT_EQ(gGameSpy->GetCurrentChannel(), 7u);
  EXPECT_EQ(Current(), 49u);
  gUIManager->Lock();
  Combo(49, 0).SetCurrentSelection(1);
  gUIManager->Unlock();
  Key(49, kEnter);
  // The same key now joins channel 8, the second line, so the earlier press did nothing because of
  // the missing selection and not because of a missing focus.
  EXPECT_EQ(gGameSpy->GetCurrentChannel(), 8u);
  ASSERT_TRUE(RunUntilForm(50));
}

// Builds the right-click menus as plain data, without a form. A line that may not act is drawn in
// grey and has the flag 0; the two must agree, as one is what the player sees and the other is
// what the click obeys.
TEST(KDGSListMenu, LinesAndWhichMayAct) {
  // Stands in for the string table. Text 34396 has a place for a name, and the others show their
  // number. A row without a name puts string 30491 into that place, which gives "add <30491>".
  const auto theString = [](uint32_t inID) { return inID == 34396 ? std::string("add %s") : "<" + std::to_string(inID) + ">"; };
  KDGSListRow theRow{true, "bo-gs", "bo", 12, {}};
  theRow.mRatings.Set(0, 1500);
  theRow.mRatings.Set(1, 1100);
  const std::string theOff = "/r75/g75/b75#";
  struct Case {
    const char* mWhat;
    // mBuddies picks between the two menus, mFound says whether the click hit a row, and mSelected
    // and mIgnored describe the player on it. A player's own row is found but not selected, so its
    // acting lines are grey; an ignored player can still be sent a message but is not offered for
    // the other two lines.
    bool mBuddies, mFound, mSelected, mIgnored;
    std::string mMessageName;
    std::vector<std::string> mLines;
    // The flags have a fixed length of five, whatever the number of lines. In the player menu the
    // fourth line opens the ignore list and is allowed even over empty space; in the buddy menu
    // the fifth is grey until a buddy is selected.
    std::vector<uint8_t> mFlags;  // lines 0 to 4
  };
  for (const Case& theCase : {
           Case{"empty area", false, false, false, false, "",
                {theOff + "<34395>", theOff + "add <30491>", theOff + "<34399>", "<34403>"}, {0, 0, 0, 1, 1}},
           Case{"own row", false, true, false, false, "bo",
                {theOff + "<34395>", theOff + "add bo", theOff + "<34399>", "<34403>", "/r150/g150/b150#<34387>",
                 "/r150/g150/b150#<34388>"},
                {0, 0, 0, 1, 1}},
           Case{"ignored player", false, true, true, true, "bo",
                {"<34395>", theOff + "add bo", theOff + "<34399>", "<34403>", "/r150/g150/b150#<34387>",
                 "/r150/g150/b150#<34388>"},
                {1, 0, 0, 1, 1}},
           Case{"empty display nick", false, true, true, false, "",
                {"<34395>", "add <30491>", "<34399>", "<34403>", "/r150/g150/b150#<34387>", "/r150/g150/b150#<34388>"},
                {1, 1, 1, 1, 1}},
           Case{"marked-up nick", false, true, true, false, "a]b",
                {"<34395>", "add " + UIMarkup::Escape("a]b"), "<34399>", "<34403>", "/r150/g150/b150#<34387>",
                 "/r150/g150/b150#<34388>"},
                {1, 1, 1, 1, 1}},
           Case{"buddies, none selected", true, false, false, false, "",
                {theOff + "<34391>", theOff + "<34392>", theOff + "<34393>", "<34394>", theOff + "<34399>", "<34403>",
                 "<34397>"},
                {0, 0, 0, 1, 0}},
       }) {
    // A case over empty space starts from a default row, so no data of a player can slip into its
    // menu.
    KDGSListRow theCaseRow = theCase.mFound ? theRow : KDGSListRow{};
    theCaseRow.mMessageName = theCase.mMessageName;
    const KDGSListMenu theMenu = KDGSBuildListMenu(theCase.mBuddies, theCaseRow, theCase.mSelected, theCase.mIgnored, theString);
    std::vector<std::string> theLines = theMenu.mLines;
    // The information lines carry the ratings: casual, then automatch.
    for (std::string& theLine : theLines) {
      if (theLine.find("<34387>") != std::string::npos) EXPECT_EQ(theLine, "/r150/g150/b150#<34387>") << theCase.mWhat;
    }
    EXPECT_EQ(theLines, theCase.mLines) << theCase.mWhat;
    EXPECT_EQ(std::vector<uint8_t>(theMenu.mFlags, theMenu.mFlags + 5), theCase.mFlags) << theCase.mWhat;
  }
  // A line beyond the object's rows is no row.
  EXPECT_FALSE(KDGSListRowAt(5, false).mFound);
}

// Goes through what can be done from the player list: a message, ignoring a player and the ignore
// list. The rows are alpha at 0 and bravo at 1, and the test relies on that order throughout.
TEST_F(KDGSChatLobbyTest, ListMenuDoubleClickAndTheSendMessageForm) {
  EnterLobby();
  // The rows are sorted by name: alpha, bravo. A right click on the empty
  // part of the list disables every acting line.
  RightClickLine(50, 9, 5);
  ASSERT_TRUE(Form(50)->GetControlByID(11)->IsShown());
  // Over empty space the menu has four lines and no information lines, because there is no player
  // to describe. The first line starts with the grey colour.
  EXPECT_EQ(Combo(50, 11).GetLineCount(), 4u);
  EXPECT_EQ(Combo(50, 11).GetLine(0).rfind("/r75/g75/b75#", 0), 0u);
  // A right click on bravo's row: message, buddy and ignore act; two rating lines follow.
  RightClickLine(50, 9, 1);
  ASSERT_EQ(Combo(50, 11).GetLineCount(), 6u);
  EXPECT_EQ(Combo(50, 11).GetLine(0).find("/r75"), std::string::npos);
  // Its first line opens form 54 for bravo.
  gUIManager->Lock();
  // The menu is a list box, so a choice is a selection followed by the change trigger with the
  // line's number. The menu must close itself before the new form appears.
  Combo(50, 11).SetCurrentSelection(0);
  Combo(50, 11).FireTrigger(kuitrChanged, 0);
  gUIManager->Unlock();
  ASSERT_EQ(Current(), 54u);
  EXPECT_FALSE(Form(50)->GetControlByID(11)->IsShown());
  EXPECT_EQ(Form(54)->GetControl<UITextLabel>(3)->GetText(), "<34420>/r0/g50/b0#/np[bravo]");

  // The kept message survives another form over form 54, then goes when it closes.
  gUIManager->Lock();
  Type(Edit(54, 0), "half typed");
  gUIManager->Unlock();
  gUIManager->Push(Form(71), true);
  // The box is emptied behind the form's back while another form lies on top. The half-typed text
  // can come back only from the copy that the form kept, which shows that activation restores it.
  // Escape must drop that copy, or the next player addressed would find it in the box.
  Edit(54, 0).SetText("");
  gUIManager->Pop(true);
  EXPECT_EQ(Edit(54, 0).GetText(), "half typed");
  Key(54, kEscape);
  EXPECT_EQ(Current(), 50u);
  EXPECT_TRUE(KDGSKeptMessage().empty());

  // A double click on bravo opens form 54; 300 characters send their first 255.
  DoubleClickLine(50, 9, 1);
  ASSERT_EQ(Current(), 54u);
  gUIManager->Lock();
  Type(Edit(54, 0), std::string(300, 'm'));
  gUIManager->Unlock();
  // The description allows 300 characters in this box, so the cut to 255 is made by the form's own
  // code. Bravo must receive the same 255.
  EXPECT_EQ(Edit(54, 0).GetText().size(), 255u);
  Press(Button(54, 1));
  EXPECT_EQ(Current(), 50u);
  const OLChatEvent theHeard = BravoHears(kolcPrivateMessage);
  EXPECT_EQ(theHeard.mSender, "alpha");
  EXPECT_EQ(theHeard.mText, std::string(255, 'm'));
  // A double click on one's own row, or below the rows, opens nothing.
  DoubleClickLine(50, 9, 0);
  DoubleClickLine(50, 9, 4);
  EXPECT_EQ(Current(), 50u);

  // Ignore from the menu: the row is marked and the notice names the player.
  RightClickLine(50, 9, 1);
  gUIManager->Lock();
  Combo(50, 11).SetCurrentSelection(2);
  Combo(50, 11).FireTrigger(kuitrChanged, 2);
  gUIManager->Unlock();
  // The notice puts the name behind string 34401. Ignoring is told to the player here and not to
  // bravo.
  EXPECT_EQ(ShownMessage(), "<34401>bravo");
  CloseMessage();
  {
    KDGameSpyLockGuard theGuard;
    EXPECT_TRUE(gGameSpy->IsIgnored(0, "bravo"));
  }
  // The menu's ignore-list line opens form 76; Remove with no line selected
  // removes nothing, with one selected removes that entry.
  RightClickLine(50, 9, 0);
  gUIManager->Lock();
  Combo(50, 11).SetCurrentSelection(3);
  Combo(50, 11).FireTrigger(kuitrChanged, 3);
  gUIManager->Unlock();
  ASSERT_EQ(Current(), 76u);
  ASSERT_EQ(Combo(76, 0).GetLineCount(), 1u);
  // The ignore list shows the name inside /np[ ], so markup in a nick would not act.
  EXPECT_EQ(Combo(76, 0).GetLine(0), "/np[bravo]");
  Press(Button(76, 1));
  EXPECT_EQ(Combo(76, 0).GetLineCount(), 1u);
  // The count is read from the object as well as from the list, since a removal could go wrong in
  // either place.
  EXPECT_EQ(gGameSpy->GetIgnoreListCount(), 1);
  gUIManager->Lock();
  Combo(76, 0).SetCurrentSelection(0);
  gUIManager->Unlock();
  // With the line selected, the same button takes the entry from the list on the form and from the
  // object, so bravo's lines show again.
  Press(Button(76, 1));
  EXPECT_EQ(Combo(76, 0).GetLineCount(), 0u);
  {
    KDGameSpyLockGuard theGuard;
    EXPECT_FALSE(gGameSpy->IsIgnored(0, "bravo"));
  }
  Press(Button(76, 2));
  EXPECT_EQ(Current(), 50u);
}

// The tool tip is built when the mouse reaches a new line and not at each update, so the
// remembered line number decides what happens. The test empties the object's text in between to
// tell a rebuild from a mere redraw.
TEST_F(KDGSChatLobbyTest, RoomToolTipIsBuiltOncePerLineAndShowsTheHostsTextLiterally) {
  // Two rooms of the channel, each with the tool tip its host reported;
  // bravo's holds markup and a "]" (the service takes no backslash).
  const std::string theBravoTip = "x/t[gsSmallIcon] ]/fb";
  std::unique_ptr<OLClient> theCharlie;
  EnterLobby([&] {
    uint32_t theRoom = 0, theId = 0;
    ASSERT_EQ(mBravo->CreateRoom("a room", "", 4, 1, true, "127.0.0.1", theRoom), kolsOK);
    // The host's text travels as a key of the room. It has markup in it on purpose, and a "]" that
    // could close a tag too early.
    ASSERT_EQ(mBravo->SetRoomKeys({{"kdtooltip", theBravoTip}}), kolsOK);
    theCharlie = Account("charlie");
    ASSERT_EQ(theCharlie->Logon("charlie@example.org", "pw-charlie", theId), kolsOK);
    OLNickError theError = kolnNone;
    ASSERT_EQ(theCharlie->ChatConnect("charlie", theError), kolsOK);
    ASSERT_EQ(theCharlie->CreateRoom("b room", "", 4, 2, true, "127.0.0.1", theRoom), kolsOK);
    ASSERT_EQ(theCharlie->SetRoomKeys({{"kdtooltip", "second"}}), kolsOK);
  });
  ASSERT_TRUE(WaitFor([&] { return Combo(50, 12).GetLineCount() == 2; }));
  ASSERT_NE(Combo(50, 12).GetLine(0).find("a room"), std::string::npos);
  UITextLabel& theTip = *Form(50)->GetControl<UITextLabel>(90);
  const auto Move = [&](const UIPoint& inPoint) {
    gUIManager->Lock();
    // The mouse position goes to the manager and the form is updated by hand, so a step cannot be
    // blurred by the passes of the interface.
    gUIManager->UpdateMouse(static_cast<int32_t>(inPoint.mX), static_cast<int32_t>(inPoint.mY));
    Form(50)->Update();
    gUIManager->Unlock();
  };
  EXPECT_FALSE(theTip.IsShown());
  Move(LinePoint(50, 12, 0));
  EXPECT_EQ(KDGSLastToolTipLine(), 0);
  ASSERT_TRUE(theTip.IsShown());
  // The host's text shows literally; the tool tip's own font tags are markup.
  EXPECT_EQ(theTip.GetText().rfind("/s1#", 0), 0u) << theTip.GetText();
  EXPECT_NE(theTip.GetText().find("/fd" + UIMarkup::Escape(theBravoTip)), std::string::npos) << theTip.GetText();

  // Within the same line nothing is built again: the object's tool tip,
  // emptied meanwhile, stays empty and so does the label.
  {
    KDGameSpyLockGuard theGuard;
    gGameSpy->ClearRoomToolTip();
  }
  UIPoint theSameLine = LinePoint(50, 12, 0);
  // 40 pixels further right is still the same line. The position has changed, so the mouse has
  // moved, but the line number has not.
  theSameLine.mX += 40.0f;
  Move(theSameLine);
  EXPECT_FALSE(theTip.IsShown());
  // Another line builds its room's tool tip, and the first line again its own.
  Move(LinePoint(50, 12, 1));
  EXPECT_EQ(KDGSLastToolTipLine(), 1);
  EXPECT_NE(theTip.GetText().find("second"), std::string::npos);
  Move(LinePoint(50, 12, 0));
  EXPECT_NE(theTip.GetText().find(UIMarkup::Escape(theBravoTip)), std::string::npos);
  // Over the list but no line: the tool tip is cleared; off the list it hides.
  Move(LinePoint(50, 12, 5));
  EXPECT_EQ(KDGSLastToolTipLine(), kKDGSNoToolTipLine);
  EXPECT_FALSE(theTip.IsShown());
  {
    KDGameSpyLockGuard theGuard;
    EXPECT_TRUE(gGameSpy->GetRoomToolTip().empty());
  }
  Move(LinePoint(50, 12, 0));
  EXPECT_TRUE(theTip.IsShown());
  Move(LinePoint(50, 9, 0));
  EXPECT_FALSE(theTip.IsShown());
  // Off the list the label is hidden but the remembered line stays at 0, unlike over the empty
  // part of the list, where it is reset.
  EXPECT_EQ(KDGSLastToolTipLine(), 0);
}

TEST_F(KDGSChatLobbyTest, OpeningTheLobbyNamesIgnoredPlayersKeptOnlyByProfile) {
  // The registry keeps alpha's ignored players by profile alone.
  EnterLobby([&] {
    // Looks up bravo's profile number through the service, since that number is given out when the
    // account is made and cannot be known beforehand.
    std::vector<OLProfile> theMatches;
    ASSERT_EQ(mBravo->SearchProfiles("bravo", {}, theMatches), kolsOK);
    ASSERT_EQ(theMatches.size(), 1u);
    URegistry theRegistry;
    // Each account has its own key below the common one, so the entry goes under "alpha". It has
    // to be written before the log-on, which reads it.
    ASSERT_EQ(theRegistry.CreateKey(kuRegistryCurrentUser, std::string(kkdgsIgnoreesKey) + "\\alpha"), keseOK);
    theRegistry.WriteDWord("Ignoree_000", theMatches[0].mId);
    theRegistry.CloseKey();
  });
  const auto theName = [] {
    KDGameSpyLockGuard theGuard;
    // An entry without a loaded name, or no entry yet, simply does not match, so the wait goes on
    // until the name has been found through the service.
    return gGameSpy->GetIgnoreListCount() == 1 ? gGameSpy->GetIgnoree(0)->mName : std::string("?");
  };
  ASSERT_TRUE(WaitFor([&] { return theName() == "bravo"; }));
}

// The kinds that the object uses here are 3 and 2 for the two rank orders and 1 for names
// descending. A second press on the same button turns the order round, and a press on the other
// one takes the arrow away from the first.
TEST_F(KDGSChatLobbyTest, RankThenNameSortButtons) {
  EnterLobby();
  Press(Button(50, 32));
  EXPECT_EQ(Button(50, 32).GetText(), "<34342>/t[textures\\gsgarrowdown]");
  EXPECT_EQ(gGameSpy->GetPlayerSortKind(), 3);
  Press(Button(50, 32));
  EXPECT_EQ(Button(50, 32).GetText(), "<34342>/t[textures\\gsgarrowup]");
  EXPECT_EQ(gGameSpy->GetPlayerSortKind(), 2);
  Press(Button(50, 31));
  EXPECT_EQ(gGameSpy->GetPlayerSortKind(), 1);
  EXPECT_EQ(Button(50, 31).GetText(), "<34341>/t[textures\\gsgarrowdown]");
  EXPECT_EQ(Button(50, 32).GetText(), "<34342>");
  // Names descending: bravo first.
  EXPECT_NE(Combo(50, 9).GetLine(0).find("bravo"), std::string::npos);
}

// The list runs from eight players down to two, so the entry is 8 minus the number: 5 players are
// entry 3, and entry 6 is 2 players. A stored number outside 2 to 8 falls back to entry 0, and an
// entry outside the list means eight players, so a damaged setting still gives a valid room.
TEST(KDGSHostRules, MaximumPlayersEntriesAndPasswords) {
  struct Case {
    int32_t mStored, mEntry;
  };
  for (const Case& theCase : {Case{8, 0}, Case{2, 6}, Case{5, 3}, Case{0, 0}, Case{1, 0}, Case{9, 0}, Case{-3, 0}, Case{99, 0}}) {
    EXPECT_EQ(KDGSMaxPlayersEntry(theCase.mStored), theCase.mEntry) << theCase.mStored;
    EXPECT_GE(KDGSMaxPlayersOfEntry(theCase.mEntry), 2);
    EXPECT_LE(KDGSMaxPlayersOfEntry(theCase.mEntry), 8);
  }
  EXPECT_EQ(KDGSMaxPlayersOfEntry(6), 2);
  EXPECT_EQ(KDGSMaxPlayersOfEntry(-1), 8);
  EXPECT_EQ(KDGSMaxPlayersOfEntry(7), 8);
  EXPECT_FALSE(KDGSIsUsableRoomPassword(""));
  EXPECT_FALSE(KDGSIsUsableRoomPassword(" pw"));
  EXPECT_TRUE(KDGSIsUsableRoomPassword("p w"));
}

// Checks that nothing is saved from a refused attempt. The stored maximum of 11 does not exist in
// the list; it shows as entry 0 but stays 11 in the preferences until a game is really created.
TEST_F(KDGSChatLobbyTest, HostPanelChecksThePasswordAndKeepsAValidMaximum) {
  gPreferences.GetData().mLastMaxPlayers = 11;
  EnterLobby();
  int32_t theEntry = -1;
  ASSERT_EQ(Combo(50, 66).GetCurrentSelection(theEntry), 0);
  EXPECT_EQ(theEntry, 0);
  Press(Button(50, 1));
  // Checking the box shows the masked, empty password box.
  gUIManager->Lock();
  Check(50, 67).SetChecked(true);
  // SetChecked alone changes the picture. The trigger runs the handler that shows or hides the
  // password box.
  Check(50, 67).FireTrigger(kuitrChanged, 0);
  gUIManager->Unlock();
  EXPECT_TRUE(Edit(50, 65).IsShown());
  EXPECT_TRUE(Edit(50, 65).GetMasked());
  gUIManager->Lock();
  // The blank in front makes the password unusable, as in the rules above. The attempt ends with
  // the message before the room is made.
  Type(Edit(50, 65), " secret");
  gUIManager->Unlock();
  Press(Button(50, 29));
  EXPECT_EQ(ShownMessage(), "<34511>");
  CloseMessage();
  EXPECT_EQ(gPreferences.GetData().mLastMaxPlayers, 11);
  gUIManager->Lock();
  Check(50, 67).SetChecked(false);
  Check(50, 67).FireTrigger(kuitrChanged, 0);
  // Entry 6 stands for two players. No trigger is fired, because the choice is read when the
  // create button is pressed.
  Combo(50, 66).SetCurrentSelection(6);
  gUIManager->Unlock();
  EXPECT_FALSE(Edit(50, 65).IsShown());
  // Unchecking also empties the box, so a hidden leftover password cannot lock the next game.
  EXPECT_EQ(Edit(50, 65).GetText(), "");
  Press(Button(50, 29));
  EXPECT_EQ(gPreferences.GetData().mLastMaxPlayers, 2);
}

// Game rooms from the lobby's own controls: hosting from the host panel,
// joining through the password form, automatch from the welcome form and
// the lobby. The games are hosted on a free port of this machine; the set-up
// lobby's opening is recorded where the join-or-host action asks for it.
class KDGSRoomsLobbyTest : public KDGSChatLobbyTest {
 public:
  // Adds what a network game needs to the chat set-up: the message classes, the shared game
  // options and a port of its own. These are globals, so the slots are opened again for each test,
  // under the write lock that the options require.
  void SetUp() override {
    KDGSChatLobbyTest::SetUp();
    // The games' set-up options, every slot free, as start-up installs them.
    NEMessage::RegisterKnownMessages();
    KDRegisterMessageFactory();
    KDInstallWorldOptions();
    {
      TSWriteLockGuard theGuard(*KDSetupOptions()->GetLock());
      for (KDPlayerSlotOptions& theSlot : KDSetupOptions()->mPlayerSlots) {
        theSlot.mState = kkdssOpen;
        theSlot.mName.Clear();
      }
    }
    // The port is free at this moment and the game binds it later. It differs from test to test,
    // so a port that an earlier test has just given up does not get in the way.
    mGamePort = FreePort();
    KDGameSpy::SetGamePort(mGamePort);
    for (uint32_t theID : {34212u, 34379u, 34386u, 34528u, 34529u, 34555u, 34823u, 10010u}) {
      mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
    }
    // Keeps a reference to the global hook and a copy of what it held. The replacement captures
    // this fixture, so TearDown puts the copy back before the fixture is gone.
    std::function<void(uint32_t, uintptr_t, uintptr_t)>& theHook = KDGetScreenHooks().mLobby;
    mOldLobbyHook = theHook;
    // The hook also takes the lobby's own messages; only its opening counts.
    theHook = [this](uint32_t inID, uintptr_t inAsHost, uintptr_t) {
      if (inID == kkduiLobbyForm) mLobbyOpened.push_back(static_cast<int32_t>(inAsHost));
    };
  }
  void TearDown() override {
    // The hook is restored first, so work that finishes during the clean-up cannot reach the
    // fixture's list any more. After that the online object leaves its room, then the network game
    // ends, and the base class takes down the rest.
    KDGetScreenHooks().mLobby = mOldLobbyHook;
    if (gGameSpy != nullptr) {
      // The guard sits in its own block: the lock is released before KDEndNetworkGame and the base
      // TearDown run.
      KDGameSpyLockGuard theGuard;
      gGameSpy->StopAutomatch();
      gGameSpy->LeaveStagingRoom();
    }
    KDEndNetworkGame();
    KDGSChatLobbyTest::TearDown();
  }
  // Public and static, because the two-machine tests pick ports with it without having a fixture
  // object.
  static uint16_t FreePort() { return TestFreeLoopbackPort(); }
  void SetCheck(uint32_t inForm, uint32_t inID, bool inChecked) {
    gUIManager->Lock();
    Check(inForm, inID).SetChecked(inChecked);
    Check(inForm, inID).FireTrigger(kuitrChanged, 0);
    gUIManager->Unlock();
  }
  void TypeIn(uint32_t inForm, uint32_t inID, const std::string& inText) {
    gUIManager->Lock();
    Type(Edit(inForm, inID), inText);
    gUIManager->Unlock();
  }
  /// Bravo's view of the service's rooms.
  std::vector<OLRoom> BravoRooms() {
    // Asks the service through the other player's client. What comes back is what a stranger sees,
    // so it also proves that a change has left this machine.
    std::vector<OLRoom> theRooms;
    EXPECT_EQ(mBravo->ListRooms(64, theRooms), kolsOK);
    return theRooms;
  }
  static std::string KeyOf(const OLRoom& inRoom, const std::string& inKey) {
    for (const auto& [theKey, theValue] : inRoom.mKeys) {
      if (theKey == inKey) return theValue;
    }
    // A missing key gives a text that no key in the tests uses, so it cannot be mixed up with a
    // key whose value is empty.
    return "(none)";
  }
  bool Hosting() {
    // gGameSpy is used unchecked, so this and AutomatchRunning may be called only after a log-on.
    // They take the online lock and release it on return, and can be called inside WaitFor.
    KDGameSpyLockGuard theGuard;
    return gGameSpy->IsHosting();
  }
  bool AutomatchRunning() {
    KDGameSpyLockGuard theGuard;
    return gGameSpy->IsAutomatchRunning();
  }
  uint16_t mGamePort = 0;
  // One entry for each time the set-up lobby was asked for: 1 as the host, 0 as a joining machine.
  std::vector<int32_t> mLobbyOpened;
  std::function<void(uint32_t, uintptr_t, uintptr_t)> mOldLobbyHook;
};

// Follows a locked game from the host panel to the service and on to the game behind it. The
// password has to hold at both doors, since a player who knows the port could pass by the
// service's room.
TEST_F(KDGSRoomsLobbyTest, CreateGameHostsTheRoomAndItsGameAdmitsThePassword) {
  EnterLobby();
  Press(Button(50, 1));
  // A blank room name is the object's notice, on its own form over the
  // lobby, which its button closes; nothing is hosted.
  TypeIn(50, 63, " ");
  Press(Button(50, 29));
  EXPECT_EQ(ShownMessage(), "<34555>");
  EXPECT_EQ(Current(), kNoticeForm);
  // The notice is a form and not a message box, and CloseMessage handles both. The lobby below
  // must still be open with its panel, so the next attempt starts from there.
  CloseMessage();
  EXPECT_EQ(Current(), 50u);
  EXPECT_FALSE(Hosting());
  EXPECT_TRUE(BravoRooms().empty());

  TypeIn(50, 63, "alpha [games]");
  SetCheck(50, 67, true);
  TypeIn(50, 65, "SeCret");
  gUIManager->Lock();
  // Entry 6 makes a room for two, which is checked below in bravo's view and at the end in the
  // preferences.
  Combo(50, 66).SetCurrentSelection(6);
  gUIManager->Unlock();
  Press(Button(50, 29));
  ASSERT_TRUE(WaitFor([&] { return !mLobbyOpened.empty(); }));
  EXPECT_EQ(mLobbyOpened, std::vector<int32_t>{1}) << "the set-up lobby opens as the host";
  // The set-up lobby's opening is asked for after the game listens, so the server can be looked at
  // as soon as the hook has fired.
  auto* const theServer = dynamic_cast<KDServer*>(gCommunications);
  ASSERT_NE(theServer, nullptr);
  EXPECT_EQ(theServer->GetPort(), mGamePort);
  EXPECT_TRUE(Hosting());

  // Bravo sees the room locked, for two players; no key holds the password.
  const std::vector<OLRoom> theRooms = BravoRooms();
  ASSERT_EQ(theRooms.size(), 1u);
  EXPECT_EQ(theRooms[0].mName, "alpha [games]");
  EXPECT_EQ(theRooms[0].mMaxPlayers, 2u);
  EXPECT_EQ(KeyOf(theRooms[0], "password"), "1");
  for (const auto& theKey : theRooms[0].mKeys) {
    // Searching for "ecret" finds the password in both spellings, "SeCret" as typed and "secret"
    // as hosted. A plain "1" in the password key tells others that the room is locked.
    EXPECT_EQ(theKey.second.find("ecret"), std::string::npos) << theKey.first;
  }
  // The password was lower-cased when hosted: as typed it is refused.
  OLRoomEntry theEntry;
  EXPECT_EQ(mBravo->JoinRoom(theRooms[0].mId, "SeCret", theEntry), kolsRoomBadPassword);
  ASSERT_EQ(mBravo->JoinRoom(theRooms[0].mId, "secret", theEntry), kolsOK);
  // The service hands out the game's port with a successful join. The joiners below connect to it
  // directly.
  EXPECT_EQ(theEntry.mPort, mGamePort);

  // The game behind the room wants the same password, over loopback.
  KDTestJoiner theStranger;
  ASSERT_TRUE(theStranger.Join(theEntry.mPort, "stranger", "guess"));
  // The refused machine gets this single code and nothing else, so no details of the game reach
  // it.
  EXPECT_EQ(theStranger.Codes(), std::vector<uint8_t>{kkdccWrongPassword});
  KDTestJoiner theJoiner;
  ASSERT_TRUE(theJoiner.Join(theEntry.mPort, "bravo", "secret"));
  EXPECT_EQ(theJoiner.Codes().front(), kkdccAdmitted);
  EXPECT_EQ(gPreferences.GetData().mLastMaxPlayers, 2);
}

// The host's set-up lobby keeps its room's listing: a new starting epoch
// and the death match box change the room's keys, closing a slot sets its
// player limit, and Cancel closes the room on the way back to the chat
// lobby.
TEST_F(KDGSRoomsLobbyTest, TheHostsSetUpLobbyKeepsItsRoomsKeysAndLimitAndCancelClosesIt) {
  // The recording hook is replaced by the game's real handler, so form 26 opens and reacts.
  // TearDown restores the original hook as usual.
  KDGetScreenHooks().mLobby = &KDLobbyHandleMessage;
  {
    // A new game from the first epoch, without death match.
    TSWriteLockGuard theGuard(*KDSetupOptions()->GetLock());
    // Starts from known options, so that the changes below are real changes. The options are
    // shared by the whole program and could still hold values from another test.
    KDSetupOptions()->mGameKind = 0;
    KDSetupOptions()->mStartingEpoch = KDGameOptions::kkdgoFirstEpoch;
    KDSetupOptions()->mStartingResources = 0;
  }
  EnterLobby();
  Press(Button(50, 1));
  TypeIn(50, 63, "alpha room");
  gUIManager->Lock();
  Combo(50, 66).SetCurrentSelection(6);  // two players
  gUIManager->Unlock();
  Press(Button(50, 29));
  ASSERT_TRUE(RunUntilForm(26));
  ASSERT_TRUE(Hosting());
  ASSERT_EQ(BravoRooms().size(), 1u);
  EXPECT_EQ(BravoRooms()[0].mMaxPlayers, 2u);
  const auto HostedRoom = [] {
    KDGameSpyLockGuard theGuard;
    // The lambda returns a copy, made while the guard is held. The checks can then read it without
    // the lock.
    return gGameSpy->GetHostedRoom();
  };
  const auto Choose = [&](uint32_t inID, int32_t inEntry) {
    gUIManager->Lock();
    Combo(26, inID).SetCurrentSelection(inEntry);
    // The trigger carries the chosen entry, because the set-up lobby's handler gets the choice
    // through it as well as through the selection.
    Combo(26, inID).FireTrigger(kuitrChanged, static_cast<uintptr_t>(inEntry));
    gUIManager->Unlock();
  };
  // The room lists the starting epoch's entry.
  Choose(kkdlcStartingEpoch, 2);
  EXPECT_EQ(HostedRoom().mEpoch, 2);
  gUIManager->Lock();
  Check(26, kkdlcDeathMatch).SetChecked(true);
  Check(26, kkdlcDeathMatch).FireTrigger(kuitrChanged, 1);
  gUIManager->Unlock();
  // The second argument 1 stands for death match. The expected type is computed with the variant
  // in force, so the check does not depend on the default variant.
  EXPECT_EQ(HostedRoom().mGameType, KDLobbyRoomGameType(KDSetupOptions()->mGameVariant, 1));
  EXPECT_GE(HostedRoom().mGameType, 2) << "death match";

  // Closing an open slot: the room takes as many players as slots are open or human.
  uint32_t theOpen = KDGameOptions::kkdgoNumberOfSlots;
  {
    TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
    // Looks for the first open slot from 1 to 7, leaving slot 0 out. The number of slots serves as
    // "none found", and the check below stops the test in that case instead of using it as an
    // index.
    for (uint32_t s = 1; s < 8 && theOpen == KDGameOptions::kkdgoNumberOfSlots; ++s) {
      if (KDSetupOptions()->mPlayerSlots[s].mState == kkdssOpen) theOpen = s;
    }
  }
  ASSERT_LT(theOpen, 8u);
  // The type boxes are numbered by slot from kkdlcType on, and entry 2 closes the slot, which the
  // options confirm a few lines further down.
  Choose(kkdlcType + theOpen, 2);
  uint32_t theLimit = 0;
  {
    TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
    ASSERT_EQ(KDSetupOptions()->mPlayerSlots[theOpen].mState, kkdssClosed);
    for (const KDPlayerSlotOptions& theSlot : KDSetupOptions()->mPlayerSlots) {
      // The limit is counted from the options and not written as a number, since it depends on how
      // many slots are open by now. Open and human slots count, computers and closed ones do not.
      if (theSlot.mState == kkdssOpen || theSlot.mState == kkdssHuman) ++theLimit;
    }
  }
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<OLRoom> theRooms = BravoRooms();
    return theRooms.size() == 1 && theRooms[0].mMaxPlayers == theLimit;
  }));

  // Cancel has two effects that arrive at different times: this machine stops hosting at once,
  // while the service's list is polled until the room is gone.
  Press(Button(26, kkdlcCancel));
  EXPECT_FALSE(Hosting());
  EXPECT_TRUE(WaitFor([&] { return BravoRooms().empty(); }));
  EXPECT_TRUE(RunUntilForm(50));
}

// The set-up lobby has two chats behind one edit line. The tab decides where an ordinary line
// goes, but an answer to a whisper must go to its sender from either tab.
TEST_F(KDGSRoomsLobbyTest, TheSetUpLobbysChannelTabListsThePlayersChatsAndAnswersWhispers) {
  EnterLobby();
  // The hint for a reply gets a readable text here, as it is not among the strings that the
  // fixture sets.
  mStrings.SetString(34549, UWideString(" (reply)"));
  // The joining machine's set-up lobby, opened over the chat lobby as a
  // join through the online service opens it.
  auto* const theOpen = new KDUIELEActivate(KDLobbyRole::kClient);
  // The client role opens the lobby as a guest's machine, so no game has to be hosted for this
  // test.
  Form(26)->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Lock();
  gUIManager->Push(Form(26), true);
  gUIManager->Unlock();
  ASSERT_EQ(Current(), 26u);
  // The tab buttons are hidden in the description and appear because the online object is logged
  // on and in a channel. The set-up tab is the one in front.
  EXPECT_TRUE(Button(26, 279).IsShown());
  EXPECT_TRUE(Button(26, 280).IsShown());
  EXPECT_FALSE(Form(26)->GetControlByID(281)->IsShown());
  EXPECT_TRUE(Form(26)->GetControlByID(8)->IsShown());

  // The channel tab shows the channel's players instead of the options, and
  // its chat line goes to the channel.
  Press(Button(26, 280));
  EXPECT_TRUE(Form(26)->GetControlByID(281)->IsShown());
  EXPECT_TRUE(Form(26)->GetControlByID(282)->IsShown());
  EXPECT_FALSE(Form(26)->GetControlByID(8)->IsShown());
  EXPECT_FALSE(Form(26)->GetControlByID(228)->IsShown());
  // The two lines are alpha and bravo, the same players that the chat lobby lists.
  EXPECT_EQ(Combo(26, 281).GetLineCount(), 2u);
  gUIManager->Lock();
  Type(Edit(26, 9), "hello channel");
  gUIManager->Unlock();
  Key(26, kEnter);
  EXPECT_EQ(BravoHears(kolcRoomMessage).mText, "hello channel");
  EXPECT_EQ(Edit(26, 9).GetText(), "");

  // A whisper shows in the channel's chat; "/r " on the set-up tab answers
  // it privately, never on the channel.
  ASSERT_EQ(mBravo->SendPrivateMessage("alpha", "psst /t[x]"), kolsOK);
  ASSERT_TRUE(WaitFor([&] { return Form(26)->GetControl<UITextLabel>(282)->GetText().find("psst") != std::string::npos; }));
  // The whisper's markup is escaped in this label too, so it shows as text.
  EXPECT_NE(Form(26)->GetControl<UITextLabel>(282)->GetText().find(UIMarkup::Escape("psst /t[x]")), std::string::npos);
  Press(Button(26, 279));
  EXPECT_FALSE(Form(26)->GetControlByID(281)->IsShown());
  EXPECT_TRUE(Form(26)->GetControlByID(8)->IsShown());
  gUIManager->Lock();
  // Typed on the set-up tab, where an ordinary line would go to the game. The answer still has to
  // leave through the online service.
  Type(Edit(26, 9), "/r back to you");
  gUIManager->Unlock();
  Key(26, kEnter);
  const OLChatEvent theAnswer = BravoHears(kolcPrivateMessage);
  EXPECT_EQ(theAnswer.mText, "back to you");
  EXPECT_EQ(theAnswer.mSender, "alpha");
  gUIManager->Lock();
  // Takes the lobby off by hand, so that TearDown finds the chat lobby on top as in the other
  // tests.
  gUIManager->Pop(true);
  gUIManager->Unlock();
}

TEST_F(KDGSRoomsLobbyTest, APlayersRatingButtonShowsTheLargerRatingAndBothInABox) {
  for (uint32_t theID : {34432u, 34433u}) mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
  // The lobby's own refreshes run here, as in the game.
  KDGetScreenHooks().mLobby = &KDLobbyHandleMessage;
  EnterLobby();
  {
    TSWriteLockGuard theGuard(*KDSetupOptions()->GetLock());
    // Slot 1 is a player with ratings to come and slot 2 a computer, which gets a rating message
    // as well but must not show a button.
    KDSetupOptions()->mPlayerSlots[1].mState = kkdssHuman;
    KDSetupOptions()->mPlayerSlots[1].mName = UWideString("bravo");
    KDSetupOptions()->mPlayerSlots[2].mState = kkdssComputer;
  }
  auto* const theOpen = new KDUIELEActivate(KDLobbyRole::kClient);
  Form(26)->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Lock();
  gUIManager->Push(Form(26), true);
  gUIManager->Unlock();
  ASSERT_EQ(Current(), 26u);
  // The two ratings arrive as the set-up messages of kinds 8 and 9 do, here
  // in the host's name (a message of no machine changes no slot).
  for (const auto [theKind, theSlot, theValue] : {std::tuple{8, 1, 1100}, std::tuple{9, 1, 1234}, std::tuple{8, 2, 1500}}) {
    // Slot 1 gets 1100 by kind 8 and 1234 by kind 9, and slot 2 gets 1500. Execute runs the
    // message as if it had just arrived. The source has to be set before that, since the message
    // is judged by its sender.
    auto* const theMessage = new KDMPlayerInformation(theKind, theSlot, theValue, 0);
    theMessage->mSource = kNEAddressServer;
    theMessage->Execute();
    theMessage->Dereference();
  }
  // The button of slot 1 is 234 and shows the larger of 1100 and 1234. The box below names both,
  // with the value of kind 9 first.
  ASSERT_TRUE(WaitFor([&] { return Button(26, 234).IsShown() && Button(26, 234).GetText() == "1234"; }));
  EXPECT_FALSE(Button(26, 235).IsShown()) << "a computer has no rating";
  Press(Button(26, 234));
  EXPECT_EQ(ShownMessage(), "<34432>1234\n<34433>1100");
  CloseMessage();
  gUIManager->Lock();
  // Leaves the chat lobby on top for the shared clean-up.
  gUIManager->Pop(true);
  gUIManager->Unlock();
}

TEST_F(KDGSRoomsLobbyTest, ALockedRoomIsJoinedThroughThePasswordForm) {
  // Bravo's game listens on loopback under its password; its room is made
  // before alpha comes, so the lobby lists it when it opens.
  KDServer theHost;
  // Written in lower case, because that is how the forms send a password: "SECRET" typed further
  // down has to match it.
  theHost.mPassword = "secret";
  // Port 0 takes any free port, and GetPort tells the room which one it is. The server is local to
  // the test and must outlast the connection from alpha's side.
  ASSERT_EQ(theHost.Listen(0, "127.0.0.1"), keseOK);
  uint32_t theRoom = 0;
  EnterLobby([&] {
    ASSERT_EQ(mBravo->CreateRoom("bravo /t[textures\\a]", "secret", 4, theHost.GetPort(), true, "127.0.0.1", theRoom), kolsOK);
  });
  ASSERT_TRUE(WaitFor([&] { return Combo(50, 12).GetLineCount() == 1; }));
  EXPECT_NE(Combo(50, 12).GetLine(0).find(UIMarkup::Escape("bravo /t[textures\\a]")), std::string::npos)
      << "the room's name shows literally";

  // A double click asks for the password; cancelling forgets the room.
  DoubleClickLine(50, 12, 0);
  // The room is known to be locked from the list, so the password is asked for before any attempt
  // to join it.
  ASSERT_TRUE(RunUntilForm(60));
  EXPECT_TRUE(Edit(60, 1).GetMasked());
  Press(Button(60, 3));
  EXPECT_EQ(Current(), 50u);
  {
    KDGameSpyLockGuard theGuard;
    // Both states are cleared by cancelling. If the wait for a password remained, the next room
    // joined could get the answer meant for this one.
    EXPECT_FALSE(gGameSpy->IsAwaitingRoomPassword());
    EXPECT_FALSE(gGameSpy->IsInGameRoom());
  }

  // The join button asks again; a wrong password (Enter) asks once more.
  Press(Button(50, 28));
  ASSERT_TRUE(RunUntilForm(60));
  TypeIn(60, 1, "nope");
  Key(60, kEnter);
  // The form asks again with an empty box, and this tells the second question from the first one
  // still being on screen. The object keeps waiting for the password, so the room need not be
  // chosen again.
  ASSERT_TRUE(WaitFor([&] { return Current() == 60u && Edit(60, 1).GetText().empty(); }));
  {
    KDGameSpyLockGuard theGuard;
    EXPECT_TRUE(gGameSpy->IsAwaitingRoomPassword());
  }
  ASSERT_TRUE(RunUntilForm(60));
  // Typed in capitals, sent lower-cased as hosts keep it.
  TypeIn(60, 1, "SECRET");
  Press(Button(60, 2));
  ASSERT_TRUE(WaitFor([&] { return !mLobbyOpened.empty(); }));
  EXPECT_EQ(mLobbyOpened, std::vector<int32_t>{0}) << "the set-up lobby opens as a joining machine";
  auto* const theClient = dynamic_cast<KDClient*>(gCommunications);
  ASSERT_NE(theClient, nullptr);
  // The set-up lobby is asked for before the connection is finished, so being connected is waited
  // for and not simply checked.
  EXPECT_TRUE(WaitFor([&] { return theClient->IsConnected(); }));
  // The lobby's activation after the password form left the room alone.
  uint32_t theState = 0, thePlayers = 0, theMax = 0, theFlags = 0;
  std::string theHostNick;
  ASSERT_EQ(mBravo->GetRoomStatus(theState, thePlayers, theMax, theFlags, theHostNick), kolsOK);
  // Bravo as the host and alpha as the guest. If the chat lobby's activation had left the room
  // when the password form closed, the count would be 1.
  EXPECT_EQ(thePlayers, 2u);
  EXPECT_EQ(theHostNick, "bravo");
  // Ends alpha's side before theHost is destroyed at the end of the test, since TearDown would
  // come too late for that.
  KDEndNetworkGame();
}

TEST_F(KDGSRoomsLobbyTest, AStartedOrStaleRoomIsNotJoined) {
  uint32_t theRoom = 0;
  // No game listens on the port given here. The test never gets as far as connecting, so it need
  // not.
  EnterLobby([&] { ASSERT_EQ(mBravo->CreateRoom("open", "", 4, 2400, true, "127.0.0.1", theRoom), kolsOK); });
  ASSERT_TRUE(WaitFor([&] { return Combo(50, 12).GetLineCount() == 1; }));
  // The join button without a selected line does nothing.
  gUIManager->Lock();
  // The list selects a line when it fills, so the selection has to be removed by hand. The later
  // check on IsInGameRoom shows that the button did not fall back on the first room.
  Combo(50, 12).SetCurrentSelection(-1);
  gUIManager->Unlock();
  Press(Button(50, 28));
  Settle();
  EXPECT_EQ(Current(), 50u);
  {
    KDGameSpyLockGuard theGuard;
    EXPECT_FALSE(gGameSpy->IsInGameRoom());
  }
  // Once its game has started the room says so and nobody joins.
  ASSERT_EQ(mBravo->StartRoom(), kolsOK);
  {
    // The peer thread's refresh, in its lock order.
    gUIManager->Lock();
    {
      KDGameSpyLockGuard theGuard;
      // Reads the rooms again, so the list knows that the game has started. The manager's lock is
      // taken first and the online lock second, which is the order used everywhere in these tests.
      gGameSpy->StartListingGames();
    }
    gUIManager->Unlock();
  }
  DoubleClickLine(50, 12, 0);
  // The refusal is a message and the set-up lobby is not asked for, so the player stays in the
  // chat lobby.
  EXPECT_EQ(ShownMessage(), "<34823>");
  CloseMessage();
  EXPECT_TRUE(mLobbyOpened.empty());
}

// Runs an automatch three times from the same form: cancelled by the player, stopped by a port in
// use, and filled by a second player. After each of the first two nothing may be left behind, no
// room and no server, or the next start would fail.
TEST_F(KDGSRoomsLobbyTest, AutomatchFromTheWelcomeFormWaitsCancelsAndHostsWhenFull) {
  EnterLobby();
  Key(50, kEscape);
  ASSERT_TRUE(RunUntilForm(49));
  Settle();
  Select(49, 21, 2);
  Press(Button(49, 24));
  ASSERT_EQ(Current(), 71u);
  EXPECT_TRUE(AutomatchRunning());
  EXPECT_NE(dynamic_cast<KDServer*>(gCommunications), nullptr) << "this machine's server waits for the match";
  std::vector<OLRoom> theRooms = BravoRooms();
  ASSERT_EQ(theRooms.size(), 1u);
  // The room's key holds the value of the chosen variant, 3, and not its position 2 in the list.
  // It is what another machine compares with its own settings.
  EXPECT_EQ(KeyOf(theRooms[0], "kdgametype"), "3");
  EXPECT_EQ(theRooms[0].mMaxPlayers, 2u);
  // The settings it started with are saved for the next time.
  gPreferences.GetData().mAutomatchGameVariant = 0;
  // The value in memory was set to 0 just before, so the 3 that comes back was read from the
  // registry.
  ASSERT_EQ(gPreferences.LoadFromRegistry(), keseOK);
  EXPECT_EQ(gPreferences.GetData().mAutomatchGameVariant, 3);

  // Cancelling stops it: the room goes and the server closes.
  Press(Button(71, 11));
  EXPECT_EQ(Current(), 49u);
  EXPECT_FALSE(AutomatchRunning());
  EXPECT_TRUE(BravoRooms().empty());
  EXPECT_EQ(dynamic_cast<KDServer*>(gCommunications), nullptr);

  // A game port already taken: no server, message 34212, no room.
  {
    KDServer theSquatter;
    // Takes the game's port on all addresses, so the automatch cannot listen there. The block ends
    // this server and frees the port for the third run.
    ASSERT_EQ(theSquatter.Listen(mGamePort, "0.0.0.0"), keseOK);
    Press(Button(49, 24));
    EXPECT_EQ(ShownMessage(), "<34212>");
    CloseMessage();
    EXPECT_FALSE(AutomatchRunning());
    EXPECT_TRUE(BravoRooms().empty());
  }
  Settle();
  // The waiting form may or may not be on top after the message, so it is closed only if it is
  // there. The test then goes on from the welcome form in either case.
  if (Current() == 71u) Press(Button(71, 11));
  ASSERT_TRUE(RunUntilForm(49));

  // Again; bravo fills the room: ready, the lobby locks and alpha hosts.
  Press(Button(49, 24));
  ASSERT_EQ(Current(), 71u);
  theRooms = BravoRooms();
  ASSERT_EQ(theRooms.size(), 1u);
  OLRoomEntry theEntry;
  // Bravo is the second of two players, so this join fills the room. Alpha made the room and
  // therefore hosts, which the recorded 1 shows.
  ASSERT_EQ(mBravo->JoinRoom(theRooms[0].mId, "", theEntry), kolsOK);
  ASSERT_TRUE(WaitFor([&] { return !mLobbyOpened.empty(); }));
  EXPECT_EQ(mLobbyOpened, std::vector<int32_t>{1});
  {
    KDGameSpyLockGuard theGuard;
    EXPECT_TRUE(gGameSpy->IsAutomatchReady());
    EXPECT_TRUE(gGameSpy->IsHosting());
  }
  EXPECT_TRUE(WaitFor([&] { return !Button(71, 11).GetEnabled(); })) << "the lobby lock holds the waiting form";
  KDTestJoiner theJoiner;
  // Being the host is not enough: the server must also admit the player on the port that the
  // service gave out.
  ASSERT_TRUE(theJoiner.Join(theEntry.mPort, "bravo", ""));
  EXPECT_EQ(theJoiner.Codes().front(), kkdccAdmitted);
}

// Button 44 starts the search on the lobby's panel and 50 stops it. While it runs, the three tabs
// are disabled, so a player cannot host or join a game at the same time.
TEST_F(KDGSRoomsLobbyTest, LobbyAutomatchPanelRunsAndStops) {
  EnterLobby();
  Press(Button(50, 33));
  Press(Button(50, 44));
  EXPECT_TRUE(AutomatchRunning());
  for (uint32_t theTab : {0u, 1u, 33u}) EXPECT_FALSE(Button(50, theTab).GetEnabled()) << theTab;
  EXPECT_EQ(BravoRooms().size(), 1u);
  Press(Button(50, 50));
  EXPECT_FALSE(AutomatchRunning());
  for (uint32_t theTab : {0u, 1u, 33u}) EXPECT_TRUE(Button(50, theTab).GetEnabled()) << theTab;
  EXPECT_TRUE(BravoRooms().empty());
  // Leaving for another tab stops a running automatch too.
  Press(Button(50, 44));
  EXPECT_TRUE(AutomatchRunning());
  gUIManager->Lock();
  // Goes past the disabled tab buttons straight to the mode change, as code could do. Even then
  // the search must not go on unseen behind another panel.
  SetLobbyTabMode(0, Form(50), true);
  gUIManager->Unlock();
  EXPECT_FALSE(AutomatchRunning());
}

// Two machines, each a process of its own with its own online object,
// meet through the service: one hosts from the host panel, the other
// joins from the room list through the password form. Each peer is this
// test program run again with a role.
std::string PeerEnv(const char* inName) {
  // A missing variable gives an empty text, which the peer test uses to see that it was not
  // started as a peer.
  const char* const theValue = std::getenv(inName);
  return theValue != nullptr ? theValue : "";
}

// A name of its own for the same fixture, so a spawned process can be told to run exactly this
// suite's one test.
class KDGSRoomsPeer : public KDGSRoomsLobbyTest {};

/// Writes a machine's result whole: the other machine takes the file's
/// appearance as "done", so it must never see it half written.
void WritePeerResult(const std::filesystem::path& inPath, const std::string& inText) {
  // The file is written under another name and closed at the end of its statement. The rename
  // within the same folder then makes it appear complete in one step.
  const std::filesystem::path thePart = inPath.string() + ".part";
  std::ofstream(thePart) << inText;
  std::filesystem::rename(thePart, inPath);
}

/// One machine of the test below; run only by it.
TEST_F(KDGSRoomsPeer, Run) {
  // In an ordinary run of the test program no role is set and the test is skipped. With a role it
  // is one of the two machines and follows the branch for host, automatch or joiner.
  const std::string theRole = PeerEnv("ORVANE_GS_ROLE");
  if (theRole.empty()) GTEST_SKIP() << "run as a machine of KDGSTwoMachinesTest";
  const std::filesystem::path theDirectory = PeerEnv("ORVANE_GS_DIR");
  // SetUp has started a service of this process's own. Before anything logs on, the address is
  // replaced by the one that both machines share, with its key and with a game port chosen for
  // this machine.
  KDGameSpy::SetServiceAddress(PeerEnv("ORVANE_GS_SERVICE"), PeerEnv("ORVANE_GS_KEY"));
  KDGameSpy::SetGamePort(static_cast<uint16_t>(std::stoi(PeerEnv("ORVANE_GS_GAMEPORT"))));
  OpenLogin();
  const std::string theNick = PeerEnv("ORVANE_GS_NICK");
  Type(Edit(48, 0), theNick + "@example.org");
  Type(Edit(48, 1), "pw-" + theNick);
  Press(Button(48, 3));
  ASSERT_TRUE(RunUntilForm(49));
  // The shared service has one channel. Waiting for the join button as well makes sure that the
  // channel list has arrived, since a double click does nothing before that.
  ASSERT_TRUE(WaitFor([&] { return Combo(49, 0).GetLineCount() == 1 && Form(49)->GetControlByID(2)->IsShown(); }));
  if (theRole == "automatch") {
    // Equal settings on both machines: the welcome form's defaults.
    Press(Button(49, 24));
    ASSERT_EQ(Current(), 71u);
    ASSERT_TRUE(AutomatchRunning());
    // Tells the parent that this machine's room exists. The parent starts the second machine only
    // then, so the two do not open a room each at the same moment.
    std::ofstream(theDirectory / (theNick + "-waiting")) << "waiting\n";
    const bool theMet = KDWaitFor([&] {
      mInterface->RunPass();
      return !mLobbyOpened.empty();
    });
    ASSERT_TRUE(theMet);
    const std::string theOther = PeerEnv("ORVANE_GS_OTHER");
    bool theConnected = false;
    // Which machine becomes the host is settled by the service, so both outcomes are handled. The
    // host looks for the other's name in a slot, and the guest for a finished connection.
    if (mLobbyOpened.front() == 1) {
      theConnected = KDWaitFor([&] {
        // The host has to run its own passes here, as the interface does not move by itself. The
        // options are read under their lock afterwards, because messages from the network change
        // them.
        mInterface->RunPass();
        TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
        for (const KDPlayerSlotOptions& theSlot : KDSetupOptions()->mPlayerSlots) {
          if (theSlot.mName.ToUTF8() == theOther) return true;
        }
        return false;
      });
    } else if (auto* const theClient = dynamic_cast<KDClient*>(gCommunications)) {
      theConnected = KDWaitFor([&] { return theClient->IsConnected(); });
    }
    // Two lines of a word and a number, for example "lobby 1" and "connected 1", which
    // ReadPeerResult takes apart. The file is written even if the connection failed, so the parent
    // sees a 0 and not a missing file.
    WritePeerResult(theDirectory / (theNick + "-result"),
                    "lobby " + std::to_string(mLobbyOpened.front()) + "\nconnected " + std::to_string(theConnected) + "\n");
    // Both stay until each has its answer.
    KDWaitFor([&] { return std::filesystem::exists(theDirectory / (theOther + "-result")); });
    return;
  }
  DoubleClickLine(49, 0, 0);
  ASSERT_TRUE(RunUntilForm(50));
  std::ostringstream theResult;
  if (theRole == "host") {
    Press(Button(50, 1));
    // The name has an apostrophe, which has to pass through the form and the service unharmed.
    TypeIn(50, 63, "alpha's game");
    SetCheck(50, 67, true);
    TypeIn(50, 65, "secret");
    Press(Button(50, 29));
    ASSERT_TRUE(WaitFor([&] { return !mLobbyOpened.empty(); }));
    ASSERT_NE(dynamic_cast<KDServer*>(gCommunications), nullptr);
    // Written after the server has been seen to exist, so a joining machine started on this sign
    // finds a game that listens.
    std::ofstream(theDirectory / "host-ready") << "ready\n";
    // The joining machine takes a slot of this host's set-up lobby.
    const bool theJoined = KDWaitFor([&] {
      mInterface->RunPass();
      // The lock is taken after the pass and lasts for the loop over the slots, so the pass itself
      // is free to write to the options.
      TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
      for (const KDPlayerSlotOptions& theSlot : KDSetupOptions()->mPlayerSlots) {
        if (theSlot.mName.ToUTF8() == "bravo") return true;
      }
      return false;
    });
    theResult << "lobby " << mLobbyOpened.front() << "\njoined " << theJoined << "\n";
    WritePeerResult(theDirectory / "host-result", theResult.str());
    // Stay until the joining machine has seen its lobby.
    KDWaitFor([&] { return std::filesystem::exists(theDirectory / "joiner-result"); });
  } else {
    ASSERT_TRUE(WaitFor([&] { return Combo(50, 12).GetLineCount() == 1; }));
    DoubleClickLine(50, 12, 0);
    ASSERT_TRUE(RunUntilForm(60));
    TypeIn(60, 1, "secret");
    Press(Button(60, 2));
    ASSERT_TRUE(WaitFor([&] { return !mLobbyOpened.empty(); }));
    auto* const theClient = dynamic_cast<KDClient*>(gCommunications);
    ASSERT_NE(theClient, nullptr);
    // WaitFor gives true or false, which the stream writes as 1 or 0, so the value can be read
    // back as a number.
    theResult << "lobby " << mLobbyOpened.front() << "\nconnected " << WaitFor([&] { return theClient->IsConnected(); })
              << "\n";
    WritePeerResult(theDirectory / "joiner-result", theResult.str());
    // Stay until the host has seen this machine take its slot: leaving at
    // once would give the slot up before a slow host got to it.
    KDWaitFor([&] {
      // The passes go on during this wait, so this machine keeps answering the host and stays in
      // its slot.
      mInterface->RunPass();
      return std::filesystem::exists(theDirectory / "host-result");
    });
  }
}

pid_t SpawnPeer(const std::vector<std::string>& inEnvironment) {
  // The peer is this same program, limited to the one test named here and given its role through
  // the environment.
  return KDSpawnTestPeer("KDGSRoomsPeer.Run", inEnvironment);
}

std::map<std::string, int32_t> ReadPeerResult(const std::filesystem::path& inPath) {
  // Reads pairs until one is incomplete. A file that is missing gives an empty map, which the
  // caller turns into -1.
  std::map<std::string, int32_t> theResult;
  std::ifstream theFile(inPath);
  std::string theKey;
  for (int32_t theValue = 0; theFile >> theKey >> theValue;) theResult[theKey] = theValue;
  return theResult;
}

/// The service of the two-machine tests, on a thread, with an account for
/// each nick, and the peers' common environment.
class KDGSPeerService {
 public:
  explicit KDGSPeerService(const std::vector<std::string>& inNicks)
      : mRoot(std::filesystem::temp_directory_path() / ("orvane-gstwo-" + std::to_string(::getpid()))) {
    // The folder holds the service's files and also the files by which the two machines and the
    // parent signal each other, so leftovers from an earlier run would be taken for fresh signs.
    std::filesystem::remove_all(mRoot);
    std::filesystem::create_directories(mRoot / "service");
    std::ofstream(mRoot / "service" / "channels.txt") << "7 main\n";
    mService = std::make_unique<LBService>((mRoot / "service").string());
    mServer = std::make_unique<LBServer>(*mService);
    EXPECT_TRUE(mService->Open());
    EXPECT_TRUE(mServer->Listen("127.0.0.1:0"));
    mThread = std::thread([this] { mServer->Run(); });
    const std::string theAddress = "127.0.0.1:" + std::to_string(mServer->GetPort());
    for (const std::string& theNick : inNicks) {
      // Each account is made by a client that lives for one round of the loop. The peers log on
      // later with the same address and password pattern.
      OLClient theClient;
      theClient.SetTimeout(5000);
      EXPECT_EQ(theClient.Connect(theAddress), kolsOK);
      uint32_t theId = 0;
      EXPECT_EQ(theClient.CreateAccount(theNick + "@example.org", "Orvane", theNick, "pw-" + theNick, theId, 1, 8192), kolsOK);
    }
    // The address, the key and the folder are the same for both peers. Spawn copies them and adds
    // the role, the nick, the other's nick and the port.
    mCommon = {"ORVANE_GS_SERVICE=" + theAddress, "ORVANE_GS_KEY=" + OLToHex(mService->GetPublicKey()),
               "ORVANE_GS_DIR=" + mRoot.string()};
  }
  ~KDGSPeerService() {
    // Stops the server and waits for its thread before the folder is deleted. The peers should
    // have been reaped by then, as they still use the service.
    mServer->Stop();
    mThread.join();
    std::filesystem::remove_all(mRoot);
  }
  /// Starts a peer as inNick in inRole; inOther names the machine it meets.
  pid_t Spawn(const std::string& inRole, const std::string& inNick, const std::string& inOther = {}) {
    std::vector<std::string> theEnv = mCommon;
    theEnv.push_back("ORVANE_GS_ROLE=" + inRole);
    theEnv.push_back("ORVANE_GS_NICK=" + inNick);
    theEnv.push_back("ORVANE_GS_OTHER=" + inOther);
    // A separate port for each peer, as both run on one machine and each may have to host.
    theEnv.push_back("ORVANE_GS_GAMEPORT=" + std::to_string(KDGSRoomsLobbyTest::FreePort()));
    return SpawnPeer(theEnv);
  }
  bool WaitForFile(const std::string& inName) {
    // Watches for a file as the sign that a peer has reached a certain point, and returns false if
    // it does not come in time.
    return KDWaitFor([&] { return std::filesystem::exists(mRoot / inName); });
  }
  /// A value of a peer's result file, -1 when missing.
  int32_t Result(const std::string& inFile, const std::string& inKey) {
    const auto theResult = ReadPeerResult(mRoot / inFile);
    // -1 is a value that no peer writes: both lobby and connection results are 0 or 1.
    return theResult.count(inKey) != 0 ? theResult.at(inKey) : -1;
  }

 private:
  std::filesystem::path mRoot;
  std::unique_ptr<LBService> mService;
  std::unique_ptr<LBServer> mServer;
  std::thread mThread;
  std::vector<std::string> mCommon;
};

// Two separate processes are needed, because the online object, the options and the communications
// object are globals and one process can play one machine only.
TEST(KDGSTwoMachinesTest, AHostAndAJoinerMeetInTheSetUpLobbyOverLoopback) {
  KDGSPeerService theService({"alpha", "bravo"});
  const pid_t theHost = theService.Spawn("host", "alpha");
  ASSERT_GT(theHost, 0);
  // The results are put in variables and checked later. An ASSERT at this point would leave the
  // test with a child still running, so both are reaped first, whatever happened.
  const bool theReady = theService.WaitForFile("host-ready");
  const pid_t theJoiner = theReady ? theService.Spawn("joiner", "bravo") : -1;
  const int theJoinerExit = theJoiner > 0 ? KDReapTestPeer(theJoiner) : -1;
  const int theHostExit = KDReapTestPeer(theHost);
  EXPECT_TRUE(theReady);
  EXPECT_EQ(theJoinerExit, 0);
  EXPECT_EQ(theHostExit, 0);
  // The exit codes alone would not tell which side failed, so each machine's own view is compared:
  // 1 is the host's lobby, 0 the guest's, and each says whether it saw the other.
  EXPECT_EQ(theService.Result("host-result", "lobby"), 1) << "the host's lobby opened as the host";
  EXPECT_EQ(theService.Result("host-result", "joined"), 1) << "the joiner took a slot";
  EXPECT_EQ(theService.Result("joiner-result", "lobby"), 0);
  EXPECT_EQ(theService.Result("joiner-result", "connected"), 1);
}

// Both machines take the same branch with the same settings. Two that failed to find each other
// would each host a room, and the sum below would not be 1.
TEST(KDGSTwoMachinesTest, TwoAutomatchesWithEqualSettingsMeetInOneSetUpLobby) {
  KDGSPeerService theService({"charlie", "delta"});
  const pid_t theFirst = theService.Spawn("automatch", "charlie", "delta");
  ASSERT_GT(theFirst, 0);
  // The second starts once the first waits in its room.
  const bool theWaiting = theService.WaitForFile("charlie-waiting");
  // If the first machine never got as far as waiting, the second is not started, and -1 stands for
  // its exit code so that the check fails.
  const pid_t theSecond = theWaiting ? theService.Spawn("automatch", "delta", "charlie") : -1;
  const int theSecondExit = theSecond > 0 ? KDReapTestPeer(theSecond) : -1;
  const int theFirstExit = KDReapTestPeer(theFirst);
  EXPECT_TRUE(theWaiting);
  EXPECT_EQ(theFirstExit, 0);
  EXPECT_EQ(theSecondExit, 0);
  // One hosts, the other joins it, and both are connected.
  const int32_t theFirstLobby = theService.Result("charlie-result", "lobby");
  const int32_t theSecondLobby = theService.Result("delta-result", "lobby");
  EXPECT_EQ(theFirstLobby + theSecondLobby, 1) << theFirstLobby << " " << theSecondLobby;
  // A missing result counts as -1 and could disturb the sum, so both values are checked by
  // themselves as well.
  EXPECT_NE(theFirstLobby, -1);
  EXPECT_NE(theSecondLobby, -1);
  EXPECT_EQ(theService.Result("charlie-result", "connected"), 1);
  EXPECT_EQ(theService.Result("delta-result", "connected"), 1);
}

}  // namespace

namespace {

// Goes through the buddy forms with bravo as the other side. What counts each time is what bravo's
// client receives or what the service's lists say, not just what the form shows.
TEST_F(KDGSChatLobbyTest, BuddyRequestReverseBuddiesAndFindPlayersForms) {
  for (uint32_t theID : {34494u, 34495u, 34475u, 34345u, 34547u, 34636u}) {
    mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
  }
  EnterLobby();
  uint32_t theAlpha = 0;
  {
    KDGameSpyLockGuard theGuard;
    // The profile number is how the service addresses a player, so bravo needs alpha's to send the
    // request. It is read under the online lock and used after it.
    theAlpha = gGameSpy->GetProfileId();
  }
  // bravo asks; form 57 shows the request literally and Authorize answers it
  // and asks bravo back.
  ASSERT_EQ(mBravo->SendBuddyRequest(theAlpha, "let me /t[x] in"), kolsOK);
  ASSERT_TRUE(RunUntilForm(57));
  EXPECT_EQ(Form(57)->GetControl<UITextLabel>(2)->GetText(),
            "<34494>\"bravo\"<34495>\n\n" + UIMarkup::Escape("let me /t[x] in"));
  Press(Button(57, 0));
  EXPECT_EQ(Current(), 50u);
  // Authorizing answers the request and sends one back with the text "Auto", so the two end up on
  // each other's lists.
  EXPECT_EQ(BravoHears(kolcBuddyRequest).mText, "Auto");
  std::vector<OLBuddy> theList;
  ASSERT_EQ(mBravo->ListBuddies(false, theList), kolsOK);
  ASSERT_EQ(theList.size(), 1u);
  EXPECT_EQ(theList[0].mUniqueNick, "alpha");

  // The buddy tab's menu: "who lists me" (line 6) opens form 73, whose
  // Remove takes alpha off bravo's list.
  Press(Button(50, 5));
  RightClickLine(50, 9, 3);
  gUIManager->Lock();
  // The handler takes the line from the trigger's value, so no selection has to be set first.
  // Lines are counted from 0, and the right click before it was on the empty part of the list.
  Combo(50, 11).FireTrigger(kuitrChanged, 6);
  gUIManager->Unlock();
  ASSERT_EQ(Current(), 73u);
  ASSERT_EQ(Combo(73, 0).GetLineCount(), 1u);
  EXPECT_EQ(Combo(73, 0).GetLine(0), "/np[bravo]");
  Press(Button(73, 1));  // nothing selected: nothing happens
  // The list at the service is read again to show that pressing Remove without a selection sent
  // nothing.
  ASSERT_EQ(mBravo->ListBuddies(false, theList), kolsOK);
  EXPECT_EQ(theList.size(), 1u);
  gUIManager->Lock();
  Combo(73, 0).SetCurrentSelection(0);
  gUIManager->Unlock();
  Press(Button(73, 1));
  EXPECT_EQ(Combo(73, 0).GetLineCount(), 0u);
  ASSERT_EQ(mBravo->ListBuddies(false, theList), kolsOK);
  // This form works the other way round from a buddy list: removing bravo here takes alpha off
  // bravo's list.
  EXPECT_TRUE(theList.empty());
  Press(Button(73, 2));
  EXPECT_EQ(Current(), 50u);

  // Find players (line 3): a number of 0 alone searches nothing; a nick
  // finds bravo, and Add sends the request with string 34636.
  RightClickLine(50, 9, 3);
  gUIManager->Lock();
  Combo(50, 11).FireTrigger(kuitrChanged, 3);
  gUIManager->Unlock();
  ASSERT_EQ(Current(), 56u);
  gUIManager->Lock();
  // A number of 0 counts as no number. With the other boxes empty there is nothing to search for,
  // so the list has to stay empty instead of listing every player.
  Type(Edit(56, 10), "0");
  gUIManager->Unlock();
  Press(Button(56, 12));
  EXPECT_EQ(Combo(56, 11).GetLineCount(), 0u);
  gUIManager->Lock();
  // The 0 is removed before the nick is typed, so the second search tests the nick alone.
  Type(Edit(56, 10), "");
  Type(Edit(56, 6), "bravo");
  gUIManager->Unlock();
  Press(Button(56, 12));
  ASSERT_EQ(Combo(56, 11).GetLineCount(), 1u);
  EXPECT_NE(Combo(56, 11).GetLine(0).find("/np[bravo]"), std::string::npos);
  EXPECT_TRUE(Form(56)->GetControlByID(12)->IsShown());
  gUIManager->Lock();
  Combo(56, 11).SetCurrentSelection(0);
  gUIManager->Unlock();
  Press(Button(56, 14));
  EXPECT_EQ(ShownMessage(), "<34475>bravo");
  CloseMessage();
  const OLChatEvent theAsked = BravoHears(kolcBuddyRequest);
  // The request carries alpha's profile number, to which bravo would send the answer.
  EXPECT_EQ(theAsked.mProfileId, theAlpha);
  EXPECT_EQ(theAsked.mText, "<34636>");
  Press(Button(56, 0));
  EXPECT_EQ(Current(), 50u);

  // Deny and ignore: bravo is told (string 34345; a player of the channel
  // by a private line), ignored, and both lists are to be drawn again.
  ASSERT_EQ(mBravo->SendBuddyRequest(theAlpha, "again"), kolsOK);
  ASSERT_TRUE(RunUntilForm(57));
  Press(Button(57, 4));
  EXPECT_EQ(Current(), 50u);
  EXPECT_EQ(BravoHears(kolcPrivateMessage).mText, "<34345>");
  // Taken after the last button press and held to the end of the test. Pressing anything under it
  // would take the two locks in the wrong order.
  KDGameSpyLockGuard theGuard;
  EXPECT_TRUE(gGameSpy->IsIgnored(0, "bravo"));
  EXPECT_TRUE(gGameSpy->IsPlayerListDirty());
  EXPECT_TRUE(gGameSpy->IsBuddyListDirty());
}

// The request runs the other way from the test before: alpha asks through the player menu and
// bravo accepts through its client.
TEST_F(KDGSChatLobbyTest, AddedBuddyShowsOnTheBuddyTabWithItsInformation) {
  for (uint32_t theID : {34475u, 34476u, 34430u, 34431u, 34442u}) {
    mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
  }
  EnterLobby();
  // The player menu's second line on bravo's row asks bravo with string 34476.
  RightClickLine(50, 9, 1);
  gUIManager->Lock();
  Combo(50, 11).FireTrigger(kuitrChanged, 1);
  gUIManager->Unlock();
  EXPECT_EQ(ShownMessage(), "<34475>bravo");
  CloseMessage();
  const OLChatEvent theAsked = BravoHears(kolcBuddyRequest);
  EXPECT_EQ(theAsked.mText, "<34476>");
  // Bravo's consent travels back through the service, so the buddy tab may still be empty when it
  // opens. That is why the line is waited for.
  ASSERT_EQ(mBravo->AnswerBuddyRequest(theAsked.mProfileId, true), kolsOK);
  // The buddy tab lists bravo once alpha's peer thread has heard.
  Press(Button(50, 5));
  ASSERT_TRUE(WaitFor([&] { return Combo(50, 9).GetLineCount() == 1; }));
  EXPECT_NE(Combo(50, 9).GetLine(0).find("/np[bravo]"), std::string::npos);
  EXPECT_NE(Combo(50, 9).GetLine(0).find("but_xGamespy_OnlineT"), std::string::npos);
  // Its menu's information line opens form 55: bravo keeps its e-mail to itself.
  RightClickLine(50, 9, 0);
  gUIManager->Lock();
  Combo(50, 11).FireTrigger(kuitrChanged, 1);
  gUIManager->Unlock();
  ASSERT_EQ(Current(), 55u);
  EXPECT_NE(Form(55)->GetControl<UITextLabel>(1)->GetText().find("\"bravo\""), std::string::npos);
  // Where the address would stand the label shows string 34442, as bravo's account does not make
  // it public. The first label, with the nick, is filled in all the same.
  EXPECT_EQ(Form(55)->GetControl<UITextLabel>(2)->GetText(), "<34431>/r0/g50/b0#<34442>");
  Press(Button(55, 0));
  EXPECT_EQ(Current(), 50u);
}

// A buddy's line and a channel whisper are two kinds of message, but "/r " has to answer whichever
// came last, and by the same way it came. The test checks this in the set-up lobby and then in the
// chat lobby.
TEST_F(KDGSRoomsLobbyTest, ABuddysLineIsAnsweredToThatBuddyAndNeverToTheChannel) {
  for (uint32_t theID : {34475u, 34476u, 34549u}) mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
  EnterLobby();
  RightClickLine(50, 9, 1);
  gUIManager->Lock();
  Combo(50, 11).FireTrigger(kuitrChanged, 1);
  gUIManager->Unlock();
  CloseMessage();
  const OLChatEvent theAsked = BravoHears(kolcBuddyRequest);
  ASSERT_EQ(mBravo->AnswerBuddyRequest(theAsked.mProfileId, true), kolsOK);
  // The buddy list has to hold bravo before bravo writes, or the line could not be matched to a
  // buddy.
  ASSERT_TRUE(WaitFor([&] {
    KDGameSpyLockGuard theGuard;
    return gGameSpy->GetBuddyCount() == 1;
  }));
  // In the set-up lobby bravo's buddy line arrives; "/r " answers bravo.
  auto* const theOpen = new KDUIELEActivate(KDLobbyRole::kClient);
  Form(26)->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Lock();
  gUIManager->Push(Form(26), true);
  gUIManager->Unlock();
  ASSERT_EQ(mBravo->SendBuddyMessage(theAsked.mProfileId, "meet me"), kolsOK);
  // The sender has to be known before "/r " is typed, because the blank is what turns it into an
  // answer. Without this wait a slow machine would send the text as an ordinary line.
  ASSERT_TRUE(WaitFor([&] {
    KDGameSpyLockGuard theGuard;
    return gGameSpy->GetLastWhisperSender() == "bravo";
  }));
  gUIManager->Lock();
  Type(Edit(26, 9), "/r on my way");
  gUIManager->Unlock();
  Key(26, kEnter);
  EXPECT_EQ(BravoHears(kolcBuddyMessage).mText, "on my way");
  // Back in the chat lobby the reply prefix answers the same buddy.
  gUIManager->Lock();
  gUIManager->Pop(true);
  // The prefix and the answer are typed in one go under the lock, and the answer is added by hand
  // so that the prefix stays in the box.
  Type(Edit(50, 10), "/r ");
  for (char theCharacter : std::string("again")) Edit(50, 10).CharacterTyped(static_cast<unsigned char>(theCharacter));
  gUIManager->Unlock();
  Key(50, kEnter);
  EXPECT_EQ(BravoHears(kolcBuddyMessage).mText, "again");
  // The wait comes last and is short. An empty text means that no room line arrived in two
  // seconds, so neither answer went to the channel.
  EXPECT_EQ(BravoHears(kolcRoomMessage, std::chrono::seconds(2)).mText, "") << "a private answer reached the channel";
}

TEST_F(KDGSChatLobbyTest, WelcomeTabsChooseWhichListTheObjectShows) {
  // Alpha logs on without bravo and without joining a channel, since the welcome form is all that
  // this test needs.
  Account("alpha");
  OpenLogin();
  Type(Edit(48, 0), "alpha@example.org");
  Type(Edit(48, 1), "pw-alpha");
  Press(Button(48, 3));
  ASSERT_TRUE(RunUntilForm(49));
  // The order true, false, true makes each press a change, so a button that did nothing would be
  // noticed.
  for (const bool theBuddies : {true, false, true}) {
    Press(Button(49, theBuddies ? 4 : 3));
    // The guard lasts for the check alone. It is gone before the next round presses a button.
    KDGameSpyLockGuard theGuard;
    EXPECT_EQ(gGameSpy->GetListShowsBuddies(), theBuddies);
  }
}

// The picture part stands before the caption and differs in one number, 8 for selected and 68 for
// unselected. An old part is replaced, so switching tabs back and forth does not pile them up. A
// broken part that ends after "r6#8#" is dropped, while another picture belongs to the caption and
// is kept.
TEST(KDGSTabButtons, ThePicturePartGoesBeforeTheCaptionOnce) {
  const std::string theSelected = "/tb[textures\\gsgtab]r6#8#243#50#";
  const std::string theUnselected = "/tb[textures\\gsgtab]r6#68#243#50#";
  struct Case {
    std::string mText;
    bool mSelected;
    std::string mShown;
  };
  for (const Case& theCase : {Case{"Players", true, theSelected + "Players"}, Case{"Players", false, theUnselected + "Players"},
                              Case{theSelected + "Host", false, theUnselected + "Host"},
                              Case{theUnselected + "Host", false, theUnselected + "Host"}, Case{"", true, theSelected},
                              Case{"/tb[textures\\gsgtab]r6#8#", true, theSelected},
                              Case{"/tb[other]r0#0#1#1#Join", true, theSelected + "/tb[other]r0#0#1#1#Join"}}) {
    EXPECT_EQ(KDGSTabButtonText(theCase.mText, theCase.mSelected), theCase.mShown) << theCase.mText;
  }
}

// The welcome form has a chat of its own for players who are in no channel. Both clients stay out
// of the channels at first, and bravo then joins one to show where the boundary lies.
TEST_F(KDGSChatLobbyTest, WelcomeChatLineReachesThePlayersInNoChannelOnly) {
  Account("alpha");
  mBravo = Account("bravo");
  uint32_t theId = 0;
  ASSERT_EQ(mBravo->Logon("bravo@example.org", "pw-bravo", theId), kolsOK);
  OLNickError theError = kolnNone;
  ASSERT_EQ(mBravo->ChatConnect("bravo", theError), kolsOK);
  OpenLogin();
  Type(Edit(48, 0), "alpha@example.org");
  Type(Edit(48, 1), "pw-alpha");
  Press(Button(48, 3));
  ASSERT_TRUE(RunUntilForm(49));
  // Enter in the chat line sends it to the welcome room and empties it.
  gUIManager->Lock();
  // Enter acts on the control with the focus, so the chat line needs it; with the focus on the
  // channel list the key would join a channel.
  Form(49)->SetFocus(&Edit(49, 1));
  Type(Edit(49, 1), "hello room");
  gUIManager->Unlock();
  Key(49, kEnter);
  EXPECT_EQ(Edit(49, 1).GetText(), "");
  const OLChatEvent theHeard = BravoHears(kolcRoomMessage);
  EXPECT_EQ(theHeard.mSender, "alpha");
  EXPECT_EQ(theHeard.mText, "hello room");
  // bravo's answer shows on the welcome form, after the greeting.
  ASSERT_EQ(mBravo->SendRoomMessage(0, "hi alpha"), kolsOK);
  ASSERT_TRUE(WaitFor([&] { return Form(49)->GetControl<UITextLabel>(7)->GetText().find("hi alpha") != std::string::npos; }));
  // Once bravo is in a channel, the welcome room no longer reaches it.
  ASSERT_EQ(mBravo->JoinChannel(7), kolsOK);
  gUIManager->Lock();
  Type(Edit(49, 1), "anyone?");
  gUIManager->Unlock();
  Key(49, kEnter);
  // (bravo's own line came back to it while it was in the welcome room.)
  OLChatEvent theLate = BravoHears(kolcRoomMessage, std::chrono::seconds(2));
  while (theLate.mSender == "bravo") theLate = BravoHears(kolcRoomMessage, std::chrono::seconds(2));
  // The kind 0 means that bravo heard nothing from alpha in two seconds. The text is printed if
  // something did arrive.
  EXPECT_EQ(theLate.mKind, 0u) << theLate.mText;
}

// A buddy's lines gather in a window that exists apart from form 54. Closing the form keeps the
// window and its button, while the form's own close button deletes it. The count of windows and
// the current index are checked after each step to tell these two apart.
TEST_F(KDGSChatLobbyTest, ABuddysPrivateWindowHoldsTheConversationUntilClosed) {
  for (uint32_t theID : {34475u, 34476u}) mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
  EnterLobby();
  // The tabs draw their picture's selected or unselected part under the caption.
  EXPECT_EQ(Button(50, 4).GetText().find("/tb[textures\\gsgtab]r6#8#"), 0u);
  EXPECT_EQ(Button(50, 5).GetText().find("/tb[textures\\gsgtab]r6#68#"), 0u);
  EXPECT_EQ(Button(50, 0).GetText().find("/tb[textures\\gsgtab]r6#8#"), 0u);
  EXPECT_EQ(Button(50, 1).GetText().find("/tb[textures\\gsgtab]r6#68#"), 0u);
  Press(Button(50, 1));
  EXPECT_EQ(Button(50, 0).GetText().find("/tb[textures\\gsgtab]r6#68#"), 0u);
  EXPECT_EQ(Button(50, 1).GetText().find("/tb[textures\\gsgtab]r6#8#"), 0u);
  Press(Button(50, 0));
  // The ladder button hands the statistics page to the browser thread.
  Press(Button(50, 2));
  {
    KDGameSpyLockGuard theGuard;
    // The address is left with the object for another thread to open, so the test can read it
    // without starting a browser.
    EXPECT_EQ(gGameSpy->GetBrowserAddress(), kKDGSStatisticsPage);
  }
  RightClickLine(50, 9, 1);
  gUIManager->Lock();
  Combo(50, 11).FireTrigger(kuitrChanged, 1);
  gUIManager->Unlock();
  CloseMessage();
  const OLChatEvent theAsked = BravoHears(kolcBuddyRequest);
  ASSERT_EQ(mBravo->AnswerBuddyRequest(theAsked.mProfileId, true), kolsOK);
  ASSERT_TRUE(WaitFor([&] {
    KDGameSpyLockGuard theGuard;
    return gGameSpy->GetBuddyCount() == 1;
  }));
  // The six buttons from 22 to 27 stand for the windows in order, and all are hidden as long as
  // nobody has written.
  for (int32_t i = 0; i < 6; ++i) EXPECT_FALSE(Button(50, 22 + static_cast<uint32_t>(i)).IsShown());

  // bravo's line makes an unread window: button 22 shows it in bold.
  ASSERT_EQ(mBravo->SendBuddyMessage(theAsked.mProfileId, "hi there"), kolsOK);
  ASSERT_TRUE(WaitFor([&] { return Button(50, 22).IsShown(); }));
  // /bk in front of the name shows the line in bold as unread. Opening the conversation takes it
  // away again.
  EXPECT_EQ(Button(50, 22).GetText(), "/bk/np[bravo]");
  EXPECT_FALSE(Button(50, 23).IsShown());

  // The button opens the conversation with what was said so far.
  Press(Button(50, 22));
  ASSERT_EQ(Current(), 54u);
  EXPECT_NE(Form(54)->GetControl<UITextLabel>(3)->GetText().find("bravo"), std::string::npos);
  EXPECT_NE(Form(54)->GetControl<UITextLabel>(4)->GetText().find("hi there"), std::string::npos);
  // The form has two sets of buttons: a conversation shows 5 and 6, and hides 2, the cancel button
  // of a single message.
  EXPECT_TRUE(Button(54, 5).IsShown());
  EXPECT_TRUE(Button(54, 6).IsShown());
  EXPECT_FALSE(Button(54, 2).IsShown());
  EXPECT_EQ(Button(50, 22).GetText(), "/np[bravo]");
  {
    KDGameSpyLockGuard theGuard;
    // The open window's index is 0, the first one. It becomes -1 when none is open, so 0 must not
    // be read as "none".
    EXPECT_EQ(gGameSpy->GetCurrentChatWindow(), 0);
  }

  // A line sent goes to the buddy and the conversation stays open.
  gUIManager->Lock();
  Type(Edit(54, 0), "hello back");
  gUIManager->Unlock();
  Press(Button(54, 1));
  EXPECT_EQ(BravoHears(kolcBuddyMessage).mText, "hello back");
  EXPECT_EQ(Current(), 54u);
  // What alpha sends is added to the conversation on this side too, since the service does not
  // send a buddy line back to its sender.
  EXPECT_NE(Form(54)->GetControl<UITextLabel>(4)->GetText().find("hello back"), std::string::npos);
  // bravo's next line arrives in the open conversation.
  ASSERT_EQ(mBravo->SendBuddyMessage(theAsked.mProfileId, "still here"), kolsOK);
  ASSERT_TRUE(WaitFor([&] { return Form(54)->GetControl<UITextLabel>(4)->GetText().find("still here") != std::string::npos; }));
  // A line that arrives while its window is open counts as read, so the button does not turn bold.
  EXPECT_EQ(Button(50, 22).GetText(), "/np[bravo]");

  // A press on the panel keeps it; a press beside it closes the
  // conversation and keeps the window, with the typed text dropped.
  const UIRectangle thePanel = Form(54)->GetBackgroundAt(0)->GetRectangle();
  const UIPoint theOnPanel{thePanel.mLeft + 4.0f, thePanel.mTop + 4.0f};
  gUIManager->Lock();
  Type(Edit(54, 0), "half a thought");
  Form(54)->MouseDown(theOnPanel, 0);
  Form(54)->MouseUp(theOnPanel, 0);
  gUIManager->Unlock();
  EXPECT_EQ(Current(), 54u);
  gUIManager->Lock();
  // Four pixels left of the edge at the same height is outside the panel. The press reaches the
  // form all the same, and the form closes itself.
  Form(54)->MouseDown(UIPoint{thePanel.mLeft - 4.0f, thePanel.mTop + 4.0f}, 0);
  Form(54)->MouseUp(UIPoint{thePanel.mLeft - 4.0f, thePanel.mTop + 4.0f}, 0);
  gUIManager->Unlock();
  EXPECT_EQ(Current(), 50u);
  EXPECT_EQ(KDGSKeptMessage(), "");
  {
    KDGameSpyLockGuard theGuard;
    EXPECT_EQ(gGameSpy->GetCurrentChatWindow(), -1);
    // The window is still there with its lines, so bravo can be answered later through button 22.
    EXPECT_EQ(gGameSpy->GetChatWindowCount(), 1);
  }
  EXPECT_TRUE(Button(50, 22).IsShown());

  // Close window deletes it and hides its button.
  Press(Button(50, 22));
  ASSERT_EQ(Current(), 54u);
  EXPECT_NE(Form(54)->GetControl<UITextLabel>(4)->GetText().find("still here"), std::string::npos);
  // Deletes the window itself. The text "still here" just above shows that it had survived the
  // earlier closing.
  Press(Button(54, 5));
  EXPECT_EQ(Current(), 50u);
  {
    KDGameSpyLockGuard theGuard;
    EXPECT_EQ(gGameSpy->GetChatWindowCount(), 0);
    EXPECT_EQ(gGameSpy->GetCurrentChatWindow(), -1);
  }
  EXPECT_FALSE(Button(50, 22).IsShown());
}

// The offer is pushed through the same screens object that the online object uses, so the way from
// there to the form is tested as well. No log-on is needed for it.
TEST_F(KDGSLoginFormsTest, PatchOfferStartsTheDownloadOrCancelsToTheMultiplayerScreen) {
  gGameSpy = new KDGameSpy();
  // The version check's offer, as the object opens it.
  auto* const theOffer = new KDUIEGSDPSEOpen("get patch /t[x]");
  KDGameSpy::GetScreens().PushForm(77, theOffer);
  theOffer->Dereference();
  ASSERT_TRUE(RunUntilForm(77));
  // The text comes from the service and not from another player, and its markup is passed on as it
  // is, unlike the chat lines in the tests above.
  EXPECT_EQ(Form(77)->GetControl<UITextLabel>(2)->GetText(), "get patch /t[x]");
  EXPECT_FALSE(Form(77)->GetControlByID(0)->IsShown());
  Press(Button(77, 1));
  // Once the download starts, the button that started it gives way to the progress bar, so it
  // cannot be started twice. Button 3 stays and leads back to the multiplayer screen.
  EXPECT_FALSE(Form(77)->GetControlByID(1)->IsShown());
  EXPECT_TRUE(Form(77)->GetControlByID(0)->IsShown());
  Press(Button(77, 3));
  ASSERT_TRUE(RunUntilForm(30));
}

// 0 stands for "no number given", so everything that cannot be used ends there: text behind the
// digits, a leading blank, a minus sign, and values past 2147483647, the largest that fits 32
// bits. The last row is too long even for 64 bits, so an overflow while reading must give 0 as
// well.
TEST(KDGSPromptRules, SearchNumberIsAWholeNumberInRangeOrZero) {
  const struct {
    const char* mText;
    int32_t mNumber;
  } kCases[] = {{"", 0}, {"0", 0}, {"1", 1}, {"2147483647", 2147483647}, {"2147483648", 0},
                {"-5", 0}, {"12a", 0}, {" 7", 0}, {"99999999999999999999", 0}};
  for (const auto& theCase : kCases) EXPECT_EQ(KDGSReadSearchNumber(theCase.mText), theCase.mNumber) << theCase.mText;
}

}  // namespace

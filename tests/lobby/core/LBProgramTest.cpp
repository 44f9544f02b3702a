// The one command: orvane-lobby in a fresh folder on a free loopback port,
// two accounts and their tokens made through engine/ol, a report accepted,
// stopped by SIGTERM (exit 0), and the ratings read again after a restart;
// and the same service serving an online game that two headless game
// programs play, started with "pid" and "pass"; that game hosted by a
// machine with a result report address, whose report a listener receives.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"
#include "support/TestDatagramListener.h"
#include "support/TestFreePort.h"

namespace {

class LBProgram {
 public:
  explicit LBProgram(const std::string& inFolder) {
    const std::string theProgram = std::string(gOrvaneBinaryDir) + "/lobby/orvane-lobby";
    int thePipe[2];
    if (pipe(thePipe) != 0) return;
    mPid = fork();
    if (mPid == 0) {
      dup2(thePipe[1], STDOUT_FILENO);
      close(thePipe[0]);
      close(thePipe[1]);
      execl(theProgram.c_str(), theProgram.c_str(), "--data", inFolder.c_str(), "--listen", "127.0.0.1:0",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(thePipe[1]);
    FILE* theOut = fdopen(thePipe[0], "r");
    char theLine[256];
    while (theOut != nullptr && fgets(theLine, sizeof theLine, theOut) != nullptr) {
      unsigned thePort = 0;
      char theKey[160] = {};
      if (std::sscanf(theLine, "port %u", &thePort) == 1) mPort = thePort;
      if (std::sscanf(theLine, "key %128s", theKey) == 1) {
        OLFromHex(theKey, mKey);
        break;
      }
    }
    if (theOut != nullptr) fclose(theOut);
  }
  ~LBProgram() {
    if (mPid > 0) Stop();
  }
  int Stop() {
    kill(mPid, SIGTERM);
    int theStatus = 0;
    waitpid(mPid, &theStatus, 0);
    mPid = -1;
    return WIFEXITED(theStatus) ? WEXITSTATUS(theStatus) : -1;
  }
  /// The service's address and key as the game reads them from its settings.
  std::vector<std::string> GameSettings() const {
    return {"ORVANE_ONLINE_SERVICE=127.0.0.1:" + std::to_string(mPort), "ORVANE_ONLINE_SERVICE_KEY=" + OLToHex(mKey)};
  }
  std::unique_ptr<OLClient> Client() const {
    auto theClient = std::make_unique<OLClient>();
    theClient->SetServiceKey(mKey);
    EXPECT_EQ(theClient->Connect("127.0.0.1:" + std::to_string(mPort)), kolsOK);
    return theClient;
  }
  pid_t mPid = -1;
  uint16_t mPort = 0;
  std::string mKey;
};

std::string TwoPlayers(uint32_t inHost, const std::string& inHostToken, uint32_t inGuest,
                       const std::string& inGuestToken) {
  std::string theReport =
      "\\gamevermaj\\2\\gamevermin\\25\\ratingtype\\1\\automatch\\1\\numplayers\\2\\maptype\\0\\mapsize\\1"
      "\\gametype\\0\\gamevariant\\0\\startingresources\\1\\startingepoch\\1\\totgametime\\60";
  const std::pair<uint32_t, std::string> thePlayers[2] = {{inHost, inHostToken}, {inGuest, inGuestToken}};
  for (int d = 0; d < 2; ++d) {
    const std::string D = "_" + std::to_string(d);
    theReport += "\\player" + D + "\\P\\howended" + D + (d == 0 ? "\\2" : "\\1") + "\\speed" + D + "\\0\\timeingame" +
                 D + "\\60\\playertype" + D + "\\0\\team" + D + "\\0\\pid" + D + "\\" +
                 std::to_string(thePlayers[d].first) + "\\auth" + D + "\\" + thePlayers[d].second;
  }
  return theReport;
}

TEST(LBProgramTest, OneCommandServesSavesOnSigtermAndKeepsRatings) {
  char theTemplate[] = "/tmp/orvane-lobby-run-XXXXXX";
  ASSERT_NE(mkdtemp(theTemplate), nullptr);
  const std::filesystem::path theFolder = std::filesystem::path(theTemplate) / "data";
  const std::string thePasswords[2] = {"host-secret-1", "guest-secret-2"};
  uint32_t theIds[2] = {};
  std::string theTokens[2];
  {
    LBProgram theProgram(theFolder.string());
    ASSERT_NE(theProgram.mPort, 0);
    ASSERT_EQ(theProgram.mKey.size(), kOLPublicKeySize);
    std::unique_ptr<OLClient> theClients[2] = {theProgram.Client(), theProgram.Client()};
    for (int i = 0; i < 2; ++i) {
      const std::string theEmail = "p" + std::to_string(i) + "@example.org";
      ASSERT_EQ(theClients[i]->CreateAccount(theEmail, "Orvane", "P" + std::to_string(i), thePasswords[i], theIds[i], 1,
                                             8192),
                kolsOK);
      uint32_t theId = 0;
      ASSERT_EQ(theClients[i]->Logon(theEmail, thePasswords[i], theId), kolsOK);
      ASSERT_EQ(theClients[i]->IssueToken(theTokens[i]), kolsOK);
    }
    ASSERT_EQ(theClients[0]->SendReport(TwoPlayers(theIds[0], theTokens[0], theIds[1], theTokens[1])), kolsOK);
    theClients[0].reset();
    theClients[1].reset();
    EXPECT_EQ(theProgram.Stop(), 0);
  }
  std::ifstream theFile(theFolder / "store.txt");
  const std::string theStore((std::istreambuf_iterator<char>(theFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(theStore.find("p0@example.org"), std::string::npos);
  for (const std::string& theSecret : {thePasswords[0], thePasswords[1], theTokens[0], theTokens[1]}) {
    EXPECT_EQ(theStore.find(theSecret), std::string::npos);
  }
  {
    LBProgram theProgram(theFolder.string());
    auto theClient = theProgram.Client();
    uint32_t theId = 0;
    ASSERT_EQ(theClient->Logon("p1@example.org", thePasswords[1], theId), kolsOK);
    std::string theData;
    ASSERT_EQ(theClient->GetValue(theIds[0], 0, theData), kolsOK);
    EXPECT_EQ(theData, "\\rating\\984");
    ASSERT_EQ(theClient->GetValue(theIds[1], 0, theData), kolsOK);
    EXPECT_EQ(theData, "\\rating\\1016");
    theClient.reset();
    EXPECT_EQ(theProgram.Stop(), 0);
  }
  std::filesystem::remove_all(theTemplate);
}

std::string ReadWhole(const std::filesystem::path& inPath) {
  std::ifstream theFile(inPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(theFile)), std::istreambuf_iterator<char>());
}

/// Every file below inFolder, read whole, for secrets that must not be there.
std::string ReadTree(const std::filesystem::path& inFolder) {
  std::string theText;
  std::error_code theError;
  for (const auto& theEntry : std::filesystem::recursive_directory_iterator(inFolder, theError)) {
    if (theEntry.is_regular_file()) theText += ReadWhole(theEntry.path());
  }
  return theText;
}

/// Polls inDone until it holds or the bounded clock runs out.
template <typename Done>
bool WaitUntil(Done inDone, std::chrono::seconds inLimit = std::chrono::seconds(120)) {
  const auto theEnd = std::chrono::steady_clock::now() + inLimit;
  while (std::chrono::steady_clock::now() < theEnd) {
    if (inDone()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return inDone();
}

/// One machine of an online game: the game program, headless, with a home
/// and single-instance lock folder of its own and its output in a file.
class LBGameMachine {
 public:
  /// With inStartInFolder the program starts in inFolder, which is then
  /// its install folder.
  LBGameMachine(const std::filesystem::path& inFolder, const std::vector<std::string>& inArguments,
                std::vector<std::string> inEnvironment, bool inStartInFolder = false)
      : mOutput(inFolder / "output.txt") {
    std::filesystem::create_directories(inFolder / "home");
    inEnvironment.push_back("HOME=" + (inFolder / "home").string());
    inEnvironment.push_back("XDG_RUNTIME_DIR=" + inFolder.string());
    inEnvironment.push_back("ORVANE_HEADLESS=1");
    // A machine that ends by a closed window leaves its detached threads'
    // memory to the system.
    inEnvironment.push_back("ASAN_OPTIONS=detect_leaks=0");
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string theEntry = *e;
      const std::string theName = theEntry.substr(0, theEntry.find('='));
      // The machine's own settings, and its diagnostics on its output.
      if (theName != "HOME" && theName != "XDG_RUNTIME_DIR" && theName != "ASAN_OPTIONS" &&
          theName.rfind("ORVANE_", 0) != 0) {
        inEnvironment.push_back(theEntry);
      }
    }
    std::string theProgram = std::string(gOrvaneBinaryDir) + "/game/orvane";
    std::vector<std::string> theWords{theProgram};
    theWords.insert(theWords.end(), inArguments.begin(), inArguments.end());
    std::vector<char*> theArgv;
    for (std::string& theWord : theWords) theArgv.push_back(theWord.data());
    theArgv.push_back(nullptr);
    std::vector<char*> theEnv;
    for (std::string& theEntry : inEnvironment) theEnv.push_back(theEntry.data());
    theEnv.push_back(nullptr);
    posix_spawn_file_actions_t theActions;
    posix_spawn_file_actions_init(&theActions);
    posix_spawn_file_actions_addopen(&theActions, STDOUT_FILENO, mOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&theActions, STDOUT_FILENO, STDERR_FILENO);
    if (inStartInFolder) posix_spawn_file_actions_addchdir_np(&theActions, inFolder.c_str());
    if (posix_spawn(&mPid, theProgram.c_str(), &theActions, nullptr, theArgv.data(), theEnv.data()) != 0) mPid = -1;
    posix_spawn_file_actions_destroy(&theActions);
  }
  ~LBGameMachine() {
    if (mPid > 0) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }
  bool Started() const { return mPid > 0; }
  std::string Output() const { return ReadWhole(mOutput); }
  bool WaitForLine(const std::string& inText) {
    return WaitUntil([&] { return Output().find(inText) != std::string::npos || Ended(); }) &&
           Output().find(inText) != std::string::npos;
  }
  /// The exit status once the program ended by itself, -1 when it had to
  /// be stopped or died of a signal.
  int Wait() {
    if (mPid > 0 && !WaitUntil([&] { return Ended(); })) {
      kill(mPid, SIGKILL);
      waitpid(mPid, &mStatus, 0);
      mStatus = -1;
    }
    mPid = -1;
    return mStatus >= 0 && WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1;
  }

 private:
  bool Ended() {
    if (mPid <= 0) return true;
    if (waitpid(mPid, &mStatus, WNOHANG) != mPid) return false;
    mPid = -1;
    return true;
  }
  std::filesystem::path mOutput;
  pid_t mPid = -1;
  int mStatus = -1;
};

/// Two accounts on the service, each with a game token.
struct LBPlayers {
  std::string mEmails[2] = {"alpha@example.org", "bravo@example.org"};
  std::string mPasswords[2] = {"alpha-secret-7", "bravo-secret-8"};
  uint32_t mIds[2] = {};
  std::string mTokens[2];

  void Create(const LBProgram& inService) {
    for (int i = 0; i < 2; ++i) {
      auto theClient = inService.Client();
      const std::string theNick = i == 0 ? "alpha" : "bravo";
      ASSERT_EQ(theClient->CreateAccount(mEmails[i], "Orvane", theNick, mPasswords[i], mIds[i], 1, 8192), kolsOK);
      uint32_t theId = 0;
      ASSERT_EQ(theClient->Logon(mEmails[i], mPasswords[i], theId), kolsOK);
      ASSERT_EQ(theClient->IssueToken(mTokens[i]), kolsOK);
    }
  }
};

/// What an online duel between "alpha" (host) and "bravo" left behind.
struct LBDuel {
  bool mJoined = false;
  bool mPlaying = false;
  bool mAnswered = false;
  int mHostExit = -1;
  int mJoinerExit = -1;
  std::string mOutputs[2];
};

// One game program hosts "duel" with its "pid" and "pass", the other joins
// it by address with its own. Once both play, the joining player resigns
// and the game ends. With inHostLeaves the host then leaves the game through
// its options menu, and each machine starts in its own folder, its install
// folder. The host closes once every line of inHostEnd has come.
LBDuel PlayDuel(const LBProgram& inService, const LBPlayers& inPlayers, const std::filesystem::path& inRoot,
                const std::vector<std::string>& inHostEnd, bool inHostLeaves) {
  LBDuel theDuel;
  // The host starts the game once the joining machine's identity is in;
  // the joining machine leaves once both play; the host closes once its
  // ending has come.
  const std::filesystem::path theHostScript = inRoot / "host.script";
  const std::filesystem::path theJoinScript = inRoot / "join.script";
  std::ofstream theHostSteps(theHostScript);
  theHostSteps << "1 wait " << (inRoot / "joined").string() << "\n"
               << "2 click 0 781 712\n";
  // The options menu (F10), Exit Game and Yes: the summary opens.
  if (inHostLeaves) {
    theHostSteps << "3 wait " << (inRoot / "ended").string() << "\n"
                 << "100 key 68 down\n102 key 68 up\n"
                 << "160 click 0 512 622\n"
                 << "220 click 0 411 467\n";
  }
  theHostSteps << "300 wait " << (inRoot / "answered").string() << "\n"
               << "310 window close\n";
  theHostSteps.close();
  // Once both play, the joining player resigns through the options menu
  // (F10, Resign, Yes) and then lays down arms in the chat (Enter, the
  // words, Enter), which ends the game on every machine. The window is
  // 1024 x 768: design points scale by 1.28.
  std::ofstream(theJoinScript) << "1 wait " << (inRoot / "playing").string() << "\n"
                               << "200 key 68 down\n202 key 68 up\n"
                               << "260 click 0 512 184\n"
                               << "340 click 0 411 467\n"
                               << "440 key 28 down\n442 key 28 up\n"
                               << "480 type lay down arms\n"
                               << "520 key 28 down\n522 key 28 up\n"
                               << "600 wait " << (inRoot / "answered").string() << "\n"
                               << "610 window close\n";
  // The host listens on a port no one else holds, and the joiner looks
  // for it there.
  const uint16_t theGamePort = TestFreeLoopbackPort();
  EXPECT_NE(theGamePort, 0);
  std::vector<std::string> theSettings = inService.GameSettings();
  theSettings.push_back("ORVANE_GAME_PORT=" + std::to_string(theGamePort));
  LBGameMachine theHost(inRoot / "host",
                        {"-hostgame", "duel", "-playername", "alpha", "-pid", std::to_string(inPlayers.mIds[0]), "-pass",
                         inPlayers.mTokens[0], "-inputscript", theHostScript.string()},
                        theSettings, inHostLeaves);
  if (!theHost.Started() ||
      !theHost.WaitForLine("KDAJoinOrHostAGame: hosting on port " + std::to_string(theGamePort) + "\n")) {
    theDuel.mOutputs[0] = theHost.Output();
    return theDuel;
  }
  LBGameMachine theJoiner(inRoot / "join",
                          {"-joinbyip", "127.0.0.1", "-playername", "bravo", "-pid", std::to_string(inPlayers.mIds[1]),
                           "-pass", inPlayers.mTokens[1], "-inputscript", theJoinScript.string()},
                          theSettings, inHostLeaves);
  theDuel.mJoined = theJoiner.Started() &&
                    theHost.WaitForLine("Online: player 2's profile " + std::to_string(inPlayers.mIds[1]) +
                                        " is kept for the game report");
  std::ofstream(inRoot / "joined") << "\n";
  theDuel.mPlaying =
      theDuel.mJoined && theHost.WaitForLine("the game begins") && theJoiner.WaitForLine("the game begins");
  std::ofstream(inRoot / "playing") << "\n";
  theDuel.mAnswered = theDuel.mPlaying && theHost.WaitForLine("Online: game report ");
  std::ofstream(inRoot / "ended") << "\n";
  for (const std::string& theLine : inHostEnd) theDuel.mAnswered = theDuel.mAnswered && theHost.WaitForLine(theLine);
  std::ofstream(inRoot / "answered") << "\n";
  theDuel.mJoinerExit = theJoiner.Wait();
  theDuel.mHostExit = theHost.Wait();
  theDuel.mOutputs[0] = theHost.Output();
  theDuel.mOutputs[1] = theJoiner.Output();
  return theDuel;
}

// Two accounts and their game tokens come from the service, and two game
// programs play a duel; the host sends the report with both tokens, and the
// service moves both casual ratings, which a restart keeps. No file or
// output holds a password or a token.
TEST(LBProgramTest, TwoGameProgramsPlayAnOnlineGameWhoseReportMovesBothRatings) {
  char theTemplate[] = "/tmp/orvane-online-game-XXXXXX";
  ASSERT_NE(mkdtemp(theTemplate), nullptr);
  const std::filesystem::path theRoot = theTemplate;
  const std::filesystem::path theFolder = theRoot / "service";
  LBPlayers thePlayers;
  LBDuel theDuel;
  {
    LBProgram theService(theFolder.string());
    ASSERT_NE(theService.mPort, 0);
    ASSERT_NO_FATAL_FAILURE(thePlayers.Create(theService));
    theDuel = PlayDuel(theService, thePlayers, theRoot, {}, false);
    EXPECT_TRUE(theDuel.mJoined) << theDuel.mOutputs[0];
    EXPECT_TRUE(theDuel.mPlaying) << theDuel.mOutputs[0] << theDuel.mOutputs[1];
    EXPECT_TRUE(theDuel.mAnswered) << theDuel.mOutputs[0];
    EXPECT_NE(theDuel.mOutputs[0].find("Online: game report accepted"), std::string::npos) << theDuel.mOutputs[0];
    EXPECT_EQ(theDuel.mJoinerExit, 0) << theDuel.mOutputs[1];
    EXPECT_EQ(theDuel.mHostExit, 0) << theDuel.mOutputs[0];
    EXPECT_EQ(theService.Stop(), 0);
  }
  {
    LBProgram theService(theFolder.string());
    auto theClient = theService.Client();
    uint32_t theId = 0;
    ASSERT_EQ(theClient->Logon(thePlayers.mEmails[0], thePlayers.mPasswords[0], theId), kolsOK);
    std::string theData;
    ASSERT_EQ(theClient->GetValue(thePlayers.mIds[0], 1, theData), kolsOK);
    EXPECT_EQ(theData, "\\rating\\1016") << "the host won";
    ASSERT_EQ(theClient->GetValue(thePlayers.mIds[1], 1, theData), kolsOK);
    EXPECT_EQ(theData, "\\rating\\984") << "the joining player resigned";
    theClient.reset();
    EXPECT_EQ(theService.Stop(), 0);
  }
  // The service keeps only what a password derives; the game machines'
  // homes and output never held one, nor a token.
  const std::string theFiles = ReadTree(theRoot / "service") + ReadTree(theRoot / "host" / "home") +
                               ReadTree(theRoot / "join" / "home") + theDuel.mOutputs[0] + theDuel.mOutputs[1];
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(theFiles.find(thePlayers.mPasswords[i]), std::string::npos) << i;
    EXPECT_EQ(theFiles.find(thePlayers.mTokens[i]), std::string::npos) << i;
  }
  std::filesystem::remove_all(theRoot);
}


int32_t LittleEndianAt(const std::string& inBytes, size_t inOffset) {
  uint32_t theValue = 0;
  for (size_t b = 0; b < 4; ++b) theValue |= uint32_t{static_cast<uint8_t>(inBytes[inOffset + b])} << (8 * b);
  return static_cast<int32_t>(theValue);
}

// The same duel between machines whose address files name a listener on
// loopback: the hosted game is reported, and when the host's summary opens
// a header and one datagram per player come, the host victorious and the
// player who resigned defeated, both human, under one game start stamp.
// The joining machine, which did not host, sends nothing.
TEST(LBProgramTest, AHostWithAnAddressFileReportsTheDuelsResultsToItsListener) {
  char theTemplate[] = "/tmp/orvane-result-report-XXXXXX";
  ASSERT_NE(mkdtemp(theTemplate), nullptr);
  const std::filesystem::path theRoot = theTemplate;
  TestDatagramListener theListener;
  ASSERT_NE(theListener.mPort, 0);
  for (const char* theMachine : {"host", "join"}) {
    std::filesystem::create_directories(theRoot / theMachine);
    std::ofstream(theRoot / theMachine / "Result Report Address.txt") << "127.0.0.1 " << theListener.mPort << "\n";
  }
  LBPlayers thePlayers;
  LBDuel theDuel;
  {
    LBProgram theService((theRoot / "service").string());
    ASSERT_NE(theService.mPort, 0);
    ASSERT_NO_FATAL_FAILURE(thePlayers.Create(theService));
    theDuel = PlayDuel(theService, thePlayers, theRoot,
                       {"KDPGSSendResultReport: 3 datagrams sent to 127.0.0.1 port " +
                        std::to_string(theListener.mPort)},
                       true);
    EXPECT_EQ(theService.Stop(), 0);
  }
  ASSERT_TRUE(theDuel.mPlaying) << theDuel.mOutputs[0] << theDuel.mOutputs[1];
  EXPECT_TRUE(theDuel.mAnswered) << theDuel.mOutputs[0];
  EXPECT_EQ(theDuel.mHostExit, 0) << theDuel.mOutputs[0];
  EXPECT_EQ(theDuel.mJoinerExit, 0) << theDuel.mOutputs[1];
  EXPECT_EQ(theDuel.mOutputs[1].find("KDPGSSendResultReport"), std::string::npos) << theDuel.mOutputs[1];

  const std::vector<std::string> theDatagrams = theListener.ReceiveAll();
  ASSERT_EQ(theDatagrams.size(), 3u);
  const std::string& theHeader = theDatagrams[0];
  ASSERT_EQ(theHeader.size(), 20u);
  EXPECT_EQ(LittleEndianAt(theHeader, 0), 1000);
  const int32_t theStamp = LittleEndianAt(theHeader, 4);
  EXPECT_GT(LittleEndianAt(theHeader, 8), 0) << "the game time";
  EXPECT_EQ(LittleEndianAt(theHeader, 12), 2) << "two entries besides nature";
  EXPECT_EQ(LittleEndianAt(theHeader, 16), 2) << "two humans";
  std::map<std::string, int32_t> theStates;
  for (size_t d = 1; d < theDatagrams.size(); ++d) {
    const std::string& thePlayer = theDatagrams[d];
    ASSERT_GE(thePlayer.size(), 23u) << d;
    EXPECT_EQ(LittleEndianAt(thePlayer, 0), 1001) << d;
    EXPECT_EQ(LittleEndianAt(thePlayer, 4), theStamp) << d;
    EXPECT_EQ(thePlayer[20], 1) << "human " << d;
    EXPECT_EQ(thePlayer.back(), '\0') << d;
    const std::string theName = thePlayer.substr(21, thePlayer.size() - 22);
    EXPECT_EQ(thePlayer.size(), 22 + theName.size()) << d;
    theStates[theName] = LittleEndianAt(thePlayer, 16);
  }
  EXPECT_EQ(theStates, (std::map<std::string, int32_t>{{"alpha", 1}, {"bravo", 2}}));
  std::filesystem::remove_all(theRoot);
}

// The four-machine run shares one service between three ctest entries: one
// starts it with four accounts, one plays, one stops it. Each skips itself
// unless ORVANE_ONLINE_ROOMS names the folder the three share.
const char* OnlineRoomsFolder() { return std::getenv("ORVANE_ONLINE_ROOMS"); }

struct LBRoomsAccount {
  const char* mNick;
  const char* mEmail;
  const char* mPassword;
};
constexpr LBRoomsAccount kRoomsAccounts[4] = {{"alpha", "alpha@example.org", "Alpha-Secret-31"},
                                              {"bravo", "bravo@example.org", "Bravo-Secret-32"},
                                              {"charlie", "charlie@example.org", "Charlie-Secret-33"},
                                              {"delta", "delta@example.org", "Delta-Secret-34"}};
constexpr const char* kRoomsChannel = "Meeting Hall";
/// The hosted room's password (typed in lower case, as form 50 takes it)
/// and the room's name.
constexpr const char* kRoomsPassword = "gateword9";
constexpr const char* kRoomsName = "alpha's room [one]";

/// The service run by the fixture: started detached, its output in a file,
/// every join sent through the rendezvous (--refuse-direct).
TEST(LBOnlineRoomsService, StartsWithFourAccountsAndAChannel) {
  if (OnlineRoomsFolder() == nullptr) GTEST_SKIP() << "run by the online rooms fixture";
  const std::filesystem::path theRoot = OnlineRoomsFolder();
  std::filesystem::remove_all(theRoot);
  std::filesystem::create_directories(theRoot / "service");
  std::ofstream(theRoot / "service" / "channels.txt") << "1 " << kRoomsChannel << "\n";
  const std::string theProgram = std::string(gOrvaneBinaryDir) + "/lobby/orvane-lobby";
  const std::string theData = (theRoot / "service").string();
  const std::string theOutput = (theRoot / "service.out").string();
  std::vector<std::string> theWords{theProgram, "--data", theData, "--listen", "127.0.0.1:0", "--refuse-direct"};
  std::vector<char*> theArgv;
  for (std::string& theWord : theWords) theArgv.push_back(theWord.data());
  theArgv.push_back(nullptr);
  posix_spawn_file_actions_t theActions;
  posix_spawn_file_actions_init(&theActions);
  posix_spawn_file_actions_addopen(&theActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&theActions, STDOUT_FILENO, theOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&theActions, STDOUT_FILENO, STDERR_FILENO);
  // Its own session: the service outlives this test for the next ones.
  posix_spawnattr_t theAttributes;
  posix_spawnattr_init(&theAttributes);
  posix_spawnattr_setflags(&theAttributes, POSIX_SPAWN_SETSID);
  pid_t thePid = -1;
  ASSERT_EQ(posix_spawn(&thePid, theProgram.c_str(), &theActions, &theAttributes, theArgv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&theActions);
  posix_spawnattr_destroy(&theAttributes);
  std::ofstream(theRoot / "service.pid") << thePid << "\n";
  unsigned thePort = 0;
  char theKey[160] = {};
  ASSERT_TRUE(WaitUntil([&] {
    std::istringstream theLines(ReadWhole(theOutput));
    std::string theLine;
    while (std::getline(theLines, theLine)) {
      std::sscanf(theLine.c_str(), "port %u", &thePort);
      std::sscanf(theLine.c_str(), "key %128s", theKey);
    }
    return thePort != 0 && theKey[0] != '\0';
  })) << ReadWhole(theOutput);
  std::string theKeyBytes;
  ASSERT_TRUE(OLFromHex(theKey, theKeyBytes));
  for (const LBRoomsAccount& theAccount : kRoomsAccounts) {
    OLClient theClient;
    theClient.SetServiceKey(theKeyBytes);
    ASSERT_EQ(theClient.Connect("127.0.0.1:" + std::to_string(thePort)), kolsOK);
    uint32_t theId = 0;
    ASSERT_EQ(theClient.CreateAccount(theAccount.mEmail, "Orvane", theAccount.mNick, theAccount.mPassword, theId, 1, 8192),
              kolsOK);
  }
  std::ofstream(theRoot / "service.env") << "ORVANE_ONLINE_SERVICE=127.0.0.1:" << thePort << "\n"
                                         << "ORVANE_ONLINE_SERVICE_KEY=" << theKey << "\n";
}

// The fixture's end: the service stops on SIGTERM and saves its store,
// which keeps the four accounts and the ignore list's owner's buddies.
TEST(LBOnlineRoomsService, StopsAndKeepsItsStore) {
  if (OnlineRoomsFolder() == nullptr) GTEST_SKIP() << "run by the online rooms fixture";
  const std::filesystem::path theRoot = OnlineRoomsFolder();
  pid_t thePid = -1;
  std::ifstream(theRoot / "service.pid") >> thePid;
  ASSERT_GT(thePid, 1);
  // The process is no child of this one: it has ended once it is gone or
  // a zombie.
  const auto theEnded = [thePid] {
    const std::string theStat = ReadWhole("/proc/" + std::to_string(thePid) + "/stat");
    const size_t theState = theStat.rfind(')');
    return theStat.empty() || (theState != std::string::npos && theStat.compare(theState, 3, ") Z") == 0);
  };
  ASSERT_EQ(kill(thePid, SIGTERM), 0);
  ASSERT_TRUE(WaitUntil(theEnded));
  const std::string theStore = ReadWhole(theRoot / "service" / "store.txt");
  for (const LBRoomsAccount& theAccount : kRoomsAccounts) {
    EXPECT_NE(theStore.find(theAccount.mEmail), std::string::npos) << theAccount.mEmail;
    EXPECT_EQ(theStore.find(theAccount.mPassword), std::string::npos) << theAccount.mEmail;
  }
  std::filesystem::remove_all(theRoot);
}

/// The fixture's service address and key, as the game reads them.
std::vector<std::string> OnlineRoomsSettings(const std::filesystem::path& inRoot) {
  std::vector<std::string> theSettings;
  std::istringstream theLines(ReadWhole(inRoot / "service.env"));
  std::string theLine;
  while (std::getline(theLines, theLine)) {
    if (!theLine.empty()) theSettings.push_back(theLine);
  }
  return theSettings;
}

/// One headless machine running an online script, on a game port of its own.
std::unique_ptr<LBGameMachine> StartScriptedMachine(const std::filesystem::path& inRoot, const std::string& inName,
                                                    const std::string& inScript) {
  const std::filesystem::path theScript = inRoot / (inName + ".script");
  std::ofstream(theScript) << inScript;
  std::vector<std::string> theSettings = OnlineRoomsSettings(inRoot);
  theSettings.push_back("ORVANE_GAME_PORT=" + std::to_string(TestFreeLoopbackPort()));
  return std::make_unique<LBGameMachine>(inRoot / inName, std::vector<std::string>{"-onlinescript", theScript.string()},
                                         theSettings);
}

std::string LogOn(const LBRoomsAccount& inAccount) {
  return std::string("logon ") + inAccount.mEmail + " " + inAccount.mPassword + "\n";
}

// Four machines on the fixture's service. Alpha enters the channel and
// hosts a room with a password; bravo sees it, joins it with the password
// by the rendezvous (the service refuses direct joins) and both meet in the
// set-up lobby over loopback. Bravo whispers alpha, alpha ignores bravo, and
// a restarted alpha still ignores bravo. Charlie and delta automatch with
// the same stored settings and meet in one set-up lobby, one of them its
// host. No output holds a password.
TEST(LBOnlineRoomsTest, FourMachinesHostJoinWhisperIgnoreAndAutomatch) {
  if (OnlineRoomsFolder() == nullptr) GTEST_SKIP() << "run by the online rooms fixture";
  const std::filesystem::path theRoot = OnlineRoomsFolder();
  ASSERT_FALSE(OnlineRoomsSettings(theRoot).empty()) << "the service was not started";
  const auto theCue = [&](const char* inName) { return (theRoot / inName).string(); };
  const std::string theChannel = std::string("channel ") + kRoomsChannel + "\n";
  auto theAlpha = StartScriptedMachine(
      theRoot, "alpha",
      LogOn(kRoomsAccounts[0]) + theChannel + "host 4 " + kRoomsPassword + " " + kRoomsName + "\n" +
          "form 26\nseated bravo\nwhispered bravo\nignore bravo\nignoring bravo\nquit\n");
  auto theBravo = StartScriptedMachine(
      theRoot, "bravo",
      LogOn(kRoomsAccounts[1]) + theChannel + "join " + kRoomsName + "\npassword " + kRoomsPassword + "\n" +
          "form 26\nseated alpha\nwhisper alpha hello from bravo\nwait " + theCue("alpha-restarted") + "\nquit\n");
  auto theCharlie = StartScriptedMachine(theRoot, "charlie",
                                         LogOn(kRoomsAccounts[2]) + "automatch\nmark " + theCue("charlie-waiting") +
                                             "\nform 26\nseated delta\nwait " + theCue("matched") + "\nquit\n");
  auto theDelta = StartScriptedMachine(theRoot, "delta",
                                       LogOn(kRoomsAccounts[3]) + "wait " + theCue("charlie-waiting") +
                                           "\nautomatch\nform 26\nseated charlie\nwait " + theCue("matched") +
                                           "\nquit\n");
  // The steps are numbered as the scripts above list them.
  EXPECT_TRUE(theAlpha->WaitForLine("step 3 host done hosting")) << theAlpha->Output();
  EXPECT_TRUE(theBravo->WaitForLine("step 4 password done")) << theBravo->Output();
  EXPECT_TRUE(theAlpha->WaitForLine("KDGameSpy: a joining player met the host")) << theAlpha->Output();
  EXPECT_TRUE(theAlpha->WaitForLine("step 5 seated done as host")) << theAlpha->Output();
  EXPECT_TRUE(theBravo->WaitForLine("step 6 seated done\n")) << theBravo->Output();
  EXPECT_TRUE(theAlpha->WaitForLine("step 8 ignoring done")) << theAlpha->Output();
  EXPECT_EQ(theAlpha->Wait(), 0) << theAlpha->Output();
  const std::string theFirstAlpha = theAlpha->Output();

  // The same player again, in the same home: the list is read back and
  // named once the chat lobby asks the service for the nicks.
  theAlpha = StartScriptedMachine(theRoot, "alpha", LogOn(kRoomsAccounts[0]) + theChannel + "ignoring bravo\nquit\n");
  EXPECT_TRUE(theAlpha->WaitForLine("step 3 ignoring done")) << theAlpha->Output();
  std::ofstream(theCue("alpha-restarted")) << "\n";
  EXPECT_EQ(theAlpha->Wait(), 0) << theAlpha->Output();
  EXPECT_EQ(theBravo->Wait(), 0) << theBravo->Output();

  EXPECT_TRUE(theCharlie->WaitForLine("step 5 seated done")) << theCharlie->Output();
  EXPECT_TRUE(theDelta->WaitForLine("step 5 seated done")) << theDelta->Output();
  std::ofstream(theCue("matched")) << "\n";
  EXPECT_EQ(theCharlie->Wait(), 0) << theCharlie->Output();
  EXPECT_EQ(theDelta->Wait(), 0) << theDelta->Output();
  const std::string theCharlieOutput = theCharlie->Output(), theDeltaOutput = theDelta->Output();
  const bool theCharlieHosts = theCharlieOutput.find("seated done as host") != std::string::npos;
  const bool theDeltaHosts = theDeltaOutput.find("seated done as host") != std::string::npos;
  EXPECT_NE(theCharlieHosts, theDeltaHosts) << "one of the two hosts\n" << theCharlieOutput << theDeltaOutput;

  const std::string theOutputs =
      theFirstAlpha + theAlpha->Output() + theBravo->Output() + theCharlieOutput + theDeltaOutput;
  for (const LBRoomsAccount& theAccount : kRoomsAccounts) {
    EXPECT_EQ(theOutputs.find(theAccount.mPassword), std::string::npos) << theAccount.mNick;
  }
  EXPECT_EQ(theOutputs.find(kRoomsPassword), std::string::npos);
}

}  // namespace

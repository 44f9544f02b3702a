// The local network game search: what a searching machine accepts as a
// host's answer, and a host found over loopback, listed once, and no
// longer offered once it takes no one new.
#include "engine/ne/NEGameSearch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/ne/NESynchronousClient.h"
#include "engine/ne/NESynchronousServer.h"

namespace {

// Checks the bytes of a search answer first, then a real host and real clients searching over
// loopback. Host and client do their work in the background, so the live tests poll through
// GSWaitFor, every 5 ms up to a deadline, instead of expecting a result at once. A host uses two
// ports: Listen opens the one for the game, AnswerSearches the one that searchers ask, and an
// answer carries the first. A client must have its search port set before SearchForGame(1) starts
// asking.
bool GSWaitFor(const std::function<bool()>& inDone, int inSeconds = 30) {
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(inSeconds);
  while (!inDone()) {
    if (std::chrono::steady_clock::now() > theDeadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

/// A UDP port on loopback that was free a moment ago.
uint16_t GSFreeUDPPort() {
  const int theSocket = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in theAddress{};
  theAddress.sin_family = AF_INET;
  theAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in theAddress is still 0, so the system picks a free one, and getsockname then tells
  // which. The socket is closed again so that a host can take the port.
  bind(theSocket, reinterpret_cast<sockaddr*>(&theAddress), sizeof theAddress);
  socklen_t theLength = sizeof theAddress;
  getsockname(theSocket, reinterpret_cast<sockaddr*>(&theAddress), &theLength);
  close(theSocket);
  return ntohs(theAddress.sin_port);
}

std::vector<uint8_t> GSAnswer(const std::string& inService, const std::string& inName, uint16_t inPort = 41801) {
  NEGameAnnouncement theGame;
  // Eight different bytes, so a token read in the wrong order does not compare equal. The default
  // port, 41801, likewise needs both of its bytes.
  theGame.mToken = 0x0102030405060708ull;
  theGame.mPort = inPort;
  theGame.mService = inService;
  theGame.mGameName = inName;
  std::vector<uint8_t> theBytes;
  EXPECT_TRUE(NEMakeSearchAnswer(theGame, theBytes));
  return theBytes;
}

// Changes a good answer in place. Where a case is about one rule, the rest is kept consistent: the
// name over the limit also gets the bytes its length promises, so it is not refused for being cut
// short.
struct GSBadAnswer {
  const char* mCase;
  std::function<void(std::vector<uint8_t>&)> mSpoil;
};

class NEGameSearchAnswers : public testing::TestWithParam<GSBadAnswer> {};

TEST(NEGameSearchAnswer, AWholeAnswerReadsBackAndTextsAreChecked) {
  const std::vector<uint8_t> theBytes = GSAnswer("KDService", "Duel \xC3\xA0 deux");
  NEGameAnnouncement theGame;
  ASSERT_TRUE(NEReadSearchAnswer(theBytes.data(), theBytes.size(), theGame));
  EXPECT_EQ(theGame.mToken, 0x0102030405060708ull);
  EXPECT_EQ(theGame.mPort, 41801);
  EXPECT_EQ(theGame.mService, "KDService");
  EXPECT_EQ(theGame.mGameName, "Duel \xC3\xA0 deux");
  // Names a host may not announce.
  std::vector<uint8_t> theOut;
  // In order: empty, one byte over the limit, a newline, DEL, the control character U+0085, a
  // space in an overlong form, a three-byte character without its last byte, and a surrogate. The
  // last three are not valid UTF-8.
  for (const std::string& theName : {std::string(), std::string(kNESearchNameMax + 1, 'a'), std::string("a\nb"),
                                     std::string("a\x7F"), std::string("\xC2\x85"), std::string("\xC0\xA0"),
                                     std::string("\xE2\x82"), std::string("\xED\xA0\x80")}) {
    EXPECT_FALSE(NEMakeSearchAnswer({1, 2, "KDService", theName}, theOut)) << testing::PrintToString(theName);
  }
  // A name of exactly the limit is allowed, which places the boundary between this and the longer
  // one refused above.
  EXPECT_TRUE(NEMakeSearchAnswer({1, 2, "KDService", std::string(kNESearchNameMax, 'a')}, theOut));
  // A query is as long as any answer can be.
  EXPECT_LE(theOut.size(), kNESearchQuerySize);
  const std::vector<uint8_t> theQuery = NEMakeSearchQuery();
  EXPECT_TRUE(NEIsSearchQuery(theQuery.data(), theQuery.size()));
  EXPECT_FALSE(NEIsSearchQuery(theQuery.data(), 5));
}

// Each case starts from the same 30 bytes, which would read back if left alone, so the refusal is
// due to the change made here.
TEST_P(NEGameSearchAnswers, IsNoAnswer) {
  std::vector<uint8_t> theBytes = GSAnswer("KDService", "Duel");
  GetParam().mSpoil(theBytes);
  NEGameAnnouncement theGame;
  EXPECT_FALSE(NEReadSearchAnswer(theBytes.data(), theBytes.size(), theGame));
}

// The answer: magic 0-3, version 4, token 5-12, port 13-14, service length 15,
// "KDService" 16-24, name length 25, "Duel" 26-29.
INSTANTIATE_TEST_SUITE_P(
    Spoiled, NEGameSearchAnswers,
    testing::Values(GSBadAnswer{"Short", [](auto& b) { b.resize(14); }},
                    GSBadAnswer{"NameCut", [](auto& b) { b.pop_back(); }},
                    GSBadAnswer{"TrailingByte", [](auto& b) { b.push_back('x'); }},
                    GSBadAnswer{"Longer", [](auto& b) { b.resize(kNESearchQuerySize + 1, 'a'); }},
                    GSBadAnswer{"Magic", [](auto& b) { b[3] = 'Q'; }},
                    GSBadAnswer{"Version", [](auto& b) { b[4] = 2; }},
                    GSBadAnswer{"PortZero", [](auto& b) { b[13] = b[14] = 0; }},
                    GSBadAnswer{"ServiceLengthPastTheEnd", [](auto& b) { b[15] = 200; }},
                    GSBadAnswer{"EmptyName", [](auto& b) { b.resize(26), b[25] = 0; }},
                    GSBadAnswer{"NameLengthOverTheLimit",
                              [](auto& b) { b[25] = kNESearchNameMax + 1, b.resize(26 + kNESearchNameMax + 1, 'a'); }},
                    GSBadAnswer{"ControlCharacter", [](auto& b) { b[27] = '\x1B'; }},
                    GSBadAnswer{"BrokenUTF8", [](auto& b) { b[27] = '\xC3'; }}),
    [](const testing::TestParamInfo<GSBadAnswer>& inInfo) { return std::string(inInfo.param.mCase); });

class GSClient : public NESynchronousClient {
 public:
  // The threads have to end in this destructor. Once it returns, the overrides below are gone, and
  // a thread still running could call into an object that is half destroyed.
  ~GSClient() override { StopThreads(); }
  void HandleEngineMessage(NEMessage&) override {}
  void ReportPlayerDropped(uint8_t, uint8_t, uint8_t, uint8_t) override {}
};

class GSServer : public NESynchronousServer {
 public:
  // Stops the threads here for the same reason as GSClient.
  ~GSServer() override { StopThreads(); }
  void HandleEngineMessage(NEMessage&) override {}
  void ReportPlayerDropped(uint8_t, uint8_t, uint8_t, uint8_t) override {}
};

struct GSFound {
  std::string mAddress, mService, mName;
};

std::vector<GSFound> GSGames(const NESynchronousClient& inClient) {
  std::vector<GSFound> theGames;
  GSFound theGame;
  // Counts up until an index has no game, so the end of the list comes from the return value and
  // not from a separate count. theGame is filled anew each time and copied into the list.
  for (uint32_t i = 0; inClient.GetDetectedGame(i, theGame.mAddress, theGame.mService, theGame.mName) == keseOK; ++i) {
    theGames.push_back(theGame);
  }
  return theGames;
}

TEST(NEGameSearch, AHostIsFoundOnceOverLoopbackUntilItTakesNoOneNew) {
  GSServer theHost;
  // Port 0 leaves the choice to the system, and GetPort tells the result later.
  ASSERT_EQ(theHost.Listen(0, "127.0.0.1"), keseOK);
  const uint16_t theSearchPort = GSFreeUDPPort();
  // A tab may not stand in a game name. The refusal leaves the host usable: the next call succeeds
  // on the same port.
  EXPECT_EQ(theHost.AnswerSearches(theSearchPort, "KDService", "a\tb"), keseInvalidName);
  ASSERT_EQ(theHost.AnswerSearches(theSearchPort, "KDService", "Duel"), keseOK);

  // A searcher asking elsewhere finds nothing.
  GSClient theElsewhere;
  theElsewhere.SetSearchPort(GSFreeUDPPort());
  // Starts before the real searcher, so by the time its count is checked it has been asking at
  // least as long and its zero means something.
  theElsewhere.SearchForGame(1);

  GSClient theClient;
  theClient.SetSearchPort(theSearchPort);
  theClient.SearchForGame(1);
  ASSERT_TRUE(GSWaitFor([&] { return theClient.GetDetectedGameCount() > 0; }));
  // Asked again and again, the host stays one game.
  std::this_thread::sleep_for(std::chrono::milliseconds(kNESearchIntervalMs * 2 + 200));
  const std::vector<GSFound> theGames = GSGames(theClient);
  ASSERT_EQ(theGames.size(), 1u);
  // The address is made from where the answer came from and the game port it carries, not the
  // search port.
  EXPECT_EQ(theGames[0].mAddress, "127.0.0.1:" + std::to_string(theHost.GetPort()));
  EXPECT_EQ(theGames[0].mService, "KDService");
  EXPECT_EQ(theGames[0].mName, "Duel");
  EXPECT_EQ(theElsewhere.GetDetectedGameCount(), 0u);

  // Stopping forgets; searching again finds it again.
  theClient.SearchForGame(0);
  // The list is emptied in the background, so the stop has to be waited for. Without this, the
  // next wait for one game could be met by the old entry.
  ASSERT_TRUE(GSWaitFor([&] { return theClient.GetDetectedGameCount() == 0; }));
  theClient.SearchForGame(1);
  ASSERT_TRUE(GSWaitFor([&] { return theClient.GetDetectedGameCount() == 1; }));

  // A host that takes no one new stops answering and is forgotten.
  theHost.AllowNewPlayers(false);
  // Nothing is asked of the client here; it drops the game by itself once the answers cease.
  EXPECT_TRUE(GSWaitFor([&] { return theClient.GetDetectedGameCount() == 0; }));
}

TEST(NEGameSearch, AHostAnswersOnlyAWholeQuery) {
  GSServer theHost;
  ASSERT_EQ(theHost.Listen(0, "127.0.0.1"), keseOK);
  const uint16_t theSearchPort = GSFreeUDPPort();
  ASSERT_EQ(theHost.AnswerSearches(theSearchPort, "KDService", "Duel"), keseOK);
  // A bare socket, because the client sends only whole queries.
  const int theSocket = socket(AF_INET, SOCK_DGRAM, 0);
  // Gives up receiving after 300000 microseconds, 0.3 s. Without it, the recv that expects no
  // answer would block forever.
  timeval theWait{0, 300000};
  setsockopt(theSocket, SOL_SOCKET, SO_RCVTIMEO, &theWait, sizeof theWait);
  sockaddr_in theTo{};
  theTo.sin_family = AF_INET;
  theTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  theTo.sin_port = htons(theSearchPort);
  const std::vector<uint8_t> theQuery = NEMakeSearchQuery();
  uint8_t theBuffer[512];
  // A short query would make the host send more than it was sent.
  sendto(theSocket, theQuery.data(), 5, 0, reinterpret_cast<sockaddr*>(&theTo), sizeof theTo);
  // A negative result is the timeout: five bytes from the start of a query got no answer.
  EXPECT_LT(recv(theSocket, theBuffer, sizeof theBuffer, 0), 0);
  sendto(theSocket, theQuery.data(), theQuery.size(), 0, reinterpret_cast<sockaddr*>(&theTo), sizeof theTo);
  const ssize_t theSize = recv(theSocket, theBuffer, sizeof theBuffer, 0);
  // Closed before the assertions, since a failed ASSERT leaves the function at once and would skip
  // it.
  close(theSocket);
  NEGameAnnouncement theGame;
  // Must come before the cast below: a failed recv gives -1, which would turn into a huge size.
  ASSERT_GT(theSize, 0);
  ASSERT_TRUE(NEReadSearchAnswer(theBuffer, static_cast<size_t>(theSize), theGame));
  // The answer came from the search port but names the port the game is played on.
  EXPECT_EQ(theGame.mPort, theHost.GetPort());
  EXPECT_EQ(theGame.mGameName, "Duel");
}

}  // namespace

// The one command: orvane-lobby in a fresh folder on a free loopback port,
// two accounts and their tokens made through engine/ol, a report accepted,
// stopped by SIGTERM (exit 0), and the ratings read again after a restart.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"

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

}  // namespace

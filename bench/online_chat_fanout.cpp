// Our lobby service fanning one channel line out to 500 players in that
// channel: each gets it in its inbox (the oldest event going once the
// inbox is full), as a busy channel does all day.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"
#include "engine/ol/OLMessage.h"
#include "lobby/core/LBService.h"

namespace {
constexpr uint32_t kChannel = 1;

// inCount players logged on, connected to chat and in the channel; their
// session ids, or none when the service cannot be set up.
std::vector<uint32_t> BenchChannel(LBService& ioService, uint32_t inCount) {
  std::vector<uint32_t> theSessions;
  const std::string theSalt(kOLSaltSize, 's');
  OLKeyPair thePair;
  if (!ioService.Open() || !OLDeriveKeyPair("pw", theSalt, 1, 8192, thePair)) return theSessions;
  for (uint32_t i = 0; i < inCount; ++i) {
    const std::string theNick = "p" + std::to_string(i);
    const std::string theEmail = theNick + "@example.org";
    ioService.GetStore().AddAccount(LBAccount{theEmail, theSalt, 1, 8192, thePair.mPublic});
    ioService.GetStore().AddProfile(theEmail, "Orvane", theNick);
    OLMessage theHello, theReply;
    LBSession& theSession = ioService.Connect(theHello);
    const uint32_t theId = theSession.mId;
    const std::string theClientNonce(kOLNonceSize, 'c');
    const std::string theProof = OLSign(OLLogonProof(theSession.mNonce, theClientNonce, theEmail), thePair.mSecret);
    ioService.Handle(theId, OLMessage{kolmLogon, 0, {}, {theEmail, theClientNonce, theProof}}, theReply);
    ioService.Handle(theId, OLMessage{kolmChatConnect, 0, {}, {theNick}}, theReply);
    ioService.Handle(theId, OLMessage{kolmJoinChannel, 0, {kChannel}, {}}, theReply);
    if (theReply.mNumbers.empty() || theReply.mNumbers[0] != kolsOK) return {};
    theSessions.push_back(theId);
  }
  return theSessions;
}
}  // namespace

static void BM_ChannelLineToMembers(benchmark::State& ioState) {
  std::string theFolder = (std::filesystem::temp_directory_path() / "orvane-bench-chat-XXXXXX").string();
  if (mkdtemp(theFolder.data()) == nullptr) {
    ioState.SkipWithError("no temporary folder");
    return;
  }
  std::ofstream(theFolder + "/channels.txt") << kChannel << " Main\n";
  {
    LBService theService(theFolder);
    const std::vector<uint32_t> theSessions = BenchChannel(theService, static_cast<uint32_t>(ioState.range(0)));
    if (theSessions.empty()) {
      ioState.SkipWithError("the channel could not be filled");
    } else {
      const OLMessage theLine{kolmRoomMessage, 0, {kChannel}, {"good game, well played, and see you in the next one"}};
      for (auto _ : ioState) {
        OLMessage theReply;
        theService.Handle(theSessions.front(), theLine, theReply);
        benchmark::DoNotOptimize(theReply);
      }
    }
  }
  std::error_code theError;
  std::filesystem::remove_all(theFolder, theError);
}
BENCHMARK(BM_ChannelLineToMembers)->Arg(500)->Unit(benchmark::kMicrosecond);

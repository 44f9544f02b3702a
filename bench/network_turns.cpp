// The lock-step stream: bytes each joining machine receives per second at
// 16 players each giving an order every turn, and the time from an order
// to its arrival, in its bundle, at the host's game and at a joining
// machine over loopback.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/ne/NEEngineMessages.h"
#include "engine/ne/NEFrame.h"
#include "engine/ne/NESynchronousClient.h"
#include "engine/ne/NESynchronousServer.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMessageFactory.h"

namespace {

constexpr uint32_t kPlayers = 16;
constexpr uint32_t kTurnsPerSecond = 20;

/// Downstream: every turn every machine receives one framed bundle holding
/// each player's order of that turn.
void DownstreamBytesAt16Players(benchmark::State& ioState) {
  NEMessage::RegisterKnownMessages();
  KDRegisterMessageFactory();
  size_t theFrameBytes = 0;
  for (auto _ : ioState) {
    NEMPlayerInput theBundle(1, kTurnsPerSecond, 1, 0);
    for (uint32_t p = 0; p < kPlayers; ++p) {
      KDMessage* theOrder = KDMakeMessage(KDMPathTo::kID);
      theOrder->FillSampleValues();
      theOrder->mSource = static_cast<uint8_t>(p + 1);
      theBundle.AddInput(theOrder);
      theOrder->Dereference();
    }
    std::vector<uint8_t> theBytes;
    theBundle.ExportMessage(theBytes);
    theFrameBytes = theBytes.size() + kNEFrameHeaderSize;
    benchmark::DoNotOptimize(theBytes.data());
  }
  ioState.counters["bundle_bytes"] = static_cast<double>(theFrameBytes);
  ioState.counters["bytes_per_second_per_player"] = static_cast<double>(theFrameBytes * kTurnsPerSecond);
}
BENCHMARK(DownstreamBytesAt16Players);

class BenchServer : public NESynchronousServer {
 public:
  ~BenchServer() override { StopThreads(); }
  bool FilterIncomingMessage(NEMessage& inMessage) override {
    if (inMessage.mType != kNEMClientConnectionRequest) return true;
    auto& theRequest = static_cast<NEMClientConnectionRequest&>(inMessage);
    NEMClientConnectionRequestResponse theResponse(1, "v", theRequest.mRequestingSlot);
    SendMessageTo(theRequest.mRequestingSlot, theResponse);
    return false;
  }
  void HandleEngineMessage(NEMessage& inMessage) override {
    if (inMessage.mType == kNEMPlayerInput) ++mBundles;
  }
  void ReportPlayerDropped(uint8_t, uint8_t, uint8_t, uint8_t) override {}
  std::atomic<uint32_t> mBundles{0};
};

class BenchClient : public NESynchronousClient {
 public:
  ~BenchClient() override { StopThreads(); }
  void HandleEngineMessage(NEMessage& inMessage) override {
    if (inMessage.mType == kNEMClientConnectionRequestResponse) mAdmitted = true;
    if (inMessage.mType == kNEMPlayerInput) ++mBundles;
  }
  void ReportPlayerDropped(uint8_t, uint8_t, uint8_t, uint8_t) override {}
  std::atomic<bool> mAdmitted{false};
  std::atomic<uint32_t> mBundles{0};
};

/// An order from a joining machine until its bundle reached the host's game
/// and came back to the machine (outside the turn clock, which adds up to
/// one turn: 50 ms at 20 turns per second).
void OrderToExecutionOverLoopback(benchmark::State& ioState) {
  NEMessage::RegisterKnownMessages();
  KDRegisterMessageFactory();
  BenchServer theServer;
  if (theServer.Listen(0) != keseOK) {
    ioState.SkipWithError("no loopback port");
    return;
  }
  BenchClient theClient;
  NEMClientConnectionRequest theRequest;
  theRequest.mName = "Bench";
  theClient.Connect("127.0.0.1", theServer.GetPort(), theRequest, "");
  while (!theClient.mAdmitted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (auto _ : ioState) {
    const uint32_t theHost = theServer.mBundles;
    const uint32_t theBack = theClient.mBundles;
    KDMessage* theOrder = KDMakeMessage(KDMPathTo::kID);
    theOrder->FillSampleValues();
    theClient.ProcessLocalUserInput(theOrder, kNEAddressAll);
    theOrder->Dereference();
    while (theServer.mBundles == theHost || theClient.mBundles == theBack) std::this_thread::yield();
  }
}
BENCHMARK(OrderToExecutionOverLoopback)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

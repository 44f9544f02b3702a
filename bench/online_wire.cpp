// The online service's costly steps: one Argon2id key derivation at the
// default cost a new account gets, and decoding frames at the size cap.
#include <benchmark/benchmark.h>

#include "engine/ol/OLCrypto.h"
#include "engine/ol/OLMessage.h"

// Times key derivation and the decoding of two message shapes, one long text and many short
// fields. The salt and the encoded frames are made before the loops, so only the derivation or the
// decoding is measured. Each pass fills a new result object, so no storage is carried over from
// the pass before.
static void BM_DeriveKeyPairDefaultCost(benchmark::State& ioState) {
  const std::string theSalt(kOLSaltSize, 's');
  for (auto _ : ioState) {
    OLKeyPair thePair;
    benchmark::DoNotOptimize(OLDeriveKeyPair("a password of usual length", theSalt, kOLDefaultOpsLimit,
                                             kOLDefaultMemLimit, thePair));
  }
}
BENCHMARK(BM_DeriveKeyPairDefaultCost)->Unit(benchmark::kMillisecond);

static void BM_DecodeFullReport(benchmark::State& ioState) {
  const std::vector<uint8_t> theBytes = OLEncode(OLMessage{kolmReport, 1, {}, {std::string(60000, 'r')}});
  for (auto _ : ioState) {
    OLMessage theMessage;
    benchmark::DoNotOptimize(OLDecode(theBytes.data(), theBytes.size(), theMessage));
  }
  // Reports throughput by encoded size, not by the length of the text alone.
  ioState.SetBytesProcessed(static_cast<int64_t>(ioState.iterations() * theBytes.size()));
}
BENCHMARK(BM_DecodeFullReport);

static void BM_DecodeFullProfileList(benchmark::State& ioState) {
  // A reply carries its request's type with the reply bit set. With the leading 0 the message ends
  // up with 33 numbers and 64 texts.
  OLMessage theReply{static_cast<uint8_t>(kolmProfiles | kOLReplyBit), 1, {0}, {}};
  for (uint32_t i = 0; i < 32; ++i) {
    theReply.mNumbers.push_back(i);
    theReply.mTexts.push_back(std::string(128, 'n'));
    theReply.mTexts.push_back(std::string(128, 'u'));
  }
  const std::vector<uint8_t> theBytes = OLEncode(theReply);
  for (auto _ : ioState) {
    OLMessage theMessage;
    benchmark::DoNotOptimize(OLDecode(theBytes.data(), theBytes.size(), theMessage));
  }
}
BENCHMARK(BM_DecodeFullProfileList);

// Game messages on the wire: export and import of every id with sample
// values, and the packing of a full lasso of 63 unit ids.
#include <benchmark/benchmark.h>

#include <vector>

#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMessage.h"
#include "kadrel/communications/KDMessageFactory.h"

namespace {

// Times the export, import and packing of messages in memory, with no network involved.
// SampleMessages makes a filled message for each listed id and leaves its caller to dereference
// them. Export reuses the same messages and buffer on every pass, while import reads buffers
// encoded before its loop starts, so neither timing includes the other's work.
std::vector<KDMessage*> SampleMessages() {
  std::vector<KDMessage*> theMessages;
  for (uint8_t theID : KDGetMessageIDs()) {
    KDMessage* theMessage = KDMakeMessage(theID);
    theMessage->FillSampleValues();
    theMessages.push_back(theMessage);
  }
  return theMessages;
}

void ExportEveryID(benchmark::State& ioState) {
  const std::vector<KDMessage*> theMessages = SampleMessages();
  std::vector<uint8_t> theBuffer;
  for (auto _ : ioState) {
    for (const KDMessage* theMessage : theMessages) {
      theMessage->ExportMessage(theBuffer);
      benchmark::DoNotOptimize(theBuffer.data());
    }
  }
  // Counts messages, not passes, so the reported rate is per message.
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(theMessages.size()));
  for (KDMessage* theMessage : theMessages) theMessage->Dereference();
}
BENCHMARK(ExportEveryID);

void ImportEveryID(benchmark::State& ioState) {
  std::vector<std::vector<uint8_t>> theBuffers;
  // The temporary vector lives until the loop ends, and each message can go once its bytes are
  // stored.
  for (KDMessage* theMessage : SampleMessages()) {
    theMessage->ExportMessage(theBuffers.emplace_back());
    theMessage->Dereference();
  }
  for (auto _ : ioState) {
    for (const std::vector<uint8_t>& theBuffer : theBuffers) {
      NEMessage* theMessage = KDCreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size()));
      benchmark::DoNotOptimize(theMessage);
      // Releasing the message is part of the timed work, and keeps messages from piling up over
      // the passes.
      theMessage->Dereference();
    }
  }
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(theBuffers.size()));
}
BENCHMARK(ImportEveryID);

void PackSixtyThreeIDs(benchmark::State& ioState) {
  std::vector<uint32_t> theIDs;
  // The shift binds tighter than the ors: i = 7 gives 600, or 0x258, and so 0x02025807. The middle
  // part peaks at 1200, which stays clear of the top byte.
  for (uint32_t i = 0; i < 63; ++i) theIDs.push_back(0x02000000u | (i % 5 * 300u) << 8 | i);
  KDPackedUnitIDs thePacked;
  for (auto _ : ioState) {
    thePacked.Pack(2, theIDs);
    benchmark::DoNotOptimize(thePacked.mUnitIDs.data());
  }
}
BENCHMARK(PackSixtyThreeIDs);

}  // namespace

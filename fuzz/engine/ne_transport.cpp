// Fuzzes what the network service reads from peers and recordings: the
// frame reader, the connection request and its response, the turn bundle,
// the transfer chunk and the recording reader. A message that is accepted
// must export to the bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/ne/NEEngineMessages.h"
#include "engine/ne/NEFrame.h"
#include "engine/ne/NERecordPlayback.h"

namespace {
/// Reads inData as a message of inType; an accepted one must round-trip.
void ReadAs(uint8_t inType, const uint8_t* inData, size_t inSize) {
  if (inSize < NEMessage::kHeaderSize) return;
  std::vector<uint8_t> theBytes(inData, inData + inSize);
  theBytes[1] = inType;
  NEMessage* theMessage = NEMessage::sConstructors[inType](theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  if (theMessage == nullptr) return;
  std::vector<uint8_t> theAgain;
  theMessage->ExportMessage(theAgain);
  if (theAgain != theBytes) std::abort();
  theMessage->Dereference();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0 || inSize > (1u << 20)) return 0;
  static const bool sRegistered = (NEMessage::RegisterKnownMessages(), true);
  (void)sRegistered;
  const uint8_t* theBody = inData + 1;
  const size_t theSize = inSize - 1;
  // The first byte chooses the reader, so that one corpus serves all.
  switch (inData[0] % 6) {
    case 0: {
      NEFrameReader theReader;
      const auto theHandler = [](const uint8_t* inFrame, uint32_t inLength) {
        if (inLength < NEMessage::kHeaderSize || NEMessage::sConstructors[inFrame[1]] == nullptr) return false;
        ReadAs(inFrame[1], inFrame, inLength);
        return true;
      };
      // Fed in pieces of 7 bytes, as a stream arrives.
      for (size_t theAt = 0; theAt < theSize && !theReader.IsBroken(); theAt += 7) {
        theReader.Feed(theBody + theAt, theSize - theAt < 7 ? theSize - theAt : 7, theHandler);
      }
      break;
    }
    case 1: ReadAs(kNEMClientConnectionRequest, theBody, theSize); break;
    case 2: ReadAs(kNEMClientConnectionRequestResponse, theBody, theSize); break;
    case 3: ReadAs(kNEMPlayerInput, theBody, theSize); break;
    case 4: ReadAs(kNEMXferChunk, theBody, theSize); break;
    default:
      NERecordPlayback::ReadBundles(theBody, theSize, [](NEMessage* inBundle) { inBundle->Dereference(); });
      break;
  }
  return 0;
}

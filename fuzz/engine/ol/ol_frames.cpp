// Fuzzes what the online client and service read from a peer: the byte
// stream cut into capped frames, each decoded against its message schema
// (requests and replies alike), then encoded again and decoded to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/ne/NEFrame.h"
#include "engine/ol/OLMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  NEFrameReader theReader(kOLMaxFrame);
  // Fed in two pieces, as a stream arrives.
  const size_t theSplit = inSize / 3;
  auto theHandler = [](const uint8_t* inFrame, uint32_t inLength) {
    OLMessage theMessage;
    if (!OLDecode(inFrame, inLength, theMessage)) return false;
    const std::vector<uint8_t> theAgain = OLEncode(theMessage);
    OLMessage theSecond;
    if (!OLDecode(theAgain.data(), theAgain.size(), theSecond) || theSecond.mTexts != theMessage.mTexts ||
        theSecond.mNumbers != theMessage.mNumbers) {
      std::abort();
    }
    return true;
  };
  if (theReader.Feed(inData, theSplit, theHandler)) theReader.Feed(inData + theSplit, inSize - theSplit, theHandler);
  // The whole input as one frame body too.
  OLMessage theMessage;
  OLDecode(inData, inSize, theMessage);
  return 0;
}

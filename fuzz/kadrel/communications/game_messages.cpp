// Fuzzes the reading of received message buffers: any bytes, any id, into
// the engine's factory (the game's for ids 65 to 253). A buffer that is
// accepted must export again to a buffer that reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "fuzz/FuzzMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  fuzz::RegisterMessages();
  if (inSize > (1u << 16)) return 0;
  NEMessage* theMessage = NEMessage::CreateMessage(inData, static_cast<uint32_t>(inSize));
  if (theMessage == nullptr) return 0;
  std::vector<uint8_t> theFirst;
  theMessage->ExportMessage(theFirst);
  if (theFirst.size() != theMessage->ExportSize()) __builtin_trap();
  NEMessage* theCopy = NEMessage::CreateMessage(theFirst.data(), static_cast<uint32_t>(theFirst.size()));
  if (theCopy == nullptr || theCopy->mType != theMessage->mType) __builtin_trap();
  std::vector<uint8_t> theSecond;
  theCopy->ExportMessage(theSecond);
  if (theSecond != theFirst) __builtin_trap();
  theCopy->Dereference();
  theMessage->Dereference();
  return 0;
}

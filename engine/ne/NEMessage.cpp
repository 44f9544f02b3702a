// The message base, its header, the constructor table and the turn marker.
#include "engine/ne/NEMessage.h"

#include <atomic>

#include "engine/es/ESVerify.h"

// Turns messages into bytes and back, and picks the class of a received buffer. Registration fills
// this table of 256 slots, one for each value of the type byte; CreateMessage then looks up byte 1
// and lets the constructor found there import the buffer. A slot stays null until its id is
// registered, so registration has to come before the first received message.
std::array<NEMessage::Constructor, 256> NEMessage::sConstructors{};

namespace {
std::atomic<bool> sKnownMessages{false};

NEMessage* MakePhysicsTick(const uint8_t* inMemory, uint32_t inSize) {
  auto* theMessage = new NEMPhysicsTick();
  if (theMessage->ImportMessage(inMemory, inSize)) return theMessage;
  // A refused buffer gives up the new object's reference, so no half-read message reaches the
  // caller.
  theMessage->Dereference();
  return nullptr;
}
}  // namespace

uint32_t NEMessage::ExportHeader(uint8_t* outMemory) const {
  outMemory[0] = mDestination;
  outMemory[1] = mType;
  outMemory[2] = mSource;
  outMemory[3] = mFlag;
  return kHeaderSize;
}

uint32_t NEMessage::ImportHeader(const uint8_t* inMemory, uint32_t inSize) {
  if (inMemory == nullptr || inSize < kHeaderSize) return 0;
  mDestination = inMemory[0];
  mType = inMemory[1];
  mSource = inMemory[2];
  mFlag = inMemory[3];
  return kHeaderSize;
}

// The buffer is sized first because ExportHeader writes four bytes without a check; earlier
// contents are replaced.
void NEMessage::ExportMessage(std::vector<uint8_t>& outBuffer) const {
  outBuffer.assign(kHeaderSize, 0);
  ExportHeader(outBuffer.data());
}

bool NEMessage::ImportMessage(const uint8_t* inMemory, uint32_t inSize) {
  return inSize == kHeaderSize && ImportHeader(inMemory, inSize) == kHeaderSize;
}

void NEMPhysicsTick::ExportMessage(std::vector<uint8_t>& outBuffer) const {
  outBuffer.assign(kWireSize, 0);
  uint8_t* theOut = outBuffer.data() + ExportHeader(outBuffer.data());
  // Lowest byte first: a count of 261 goes out as 5, 1, 0, 0.
  for (int i = 0; i < 4; ++i) *theOut++ = static_cast<uint8_t>(mMessageCount >> (8 * i));
  *theOut++ = mTicks;
  *theOut++ = mRate;
  *theOut++ = mChecksumRequest;
  *theOut = mOutOfSync;
}

bool NEMPhysicsTick::ImportMessage(const uint8_t* inMemory, uint32_t inSize) {
  // The exact size of 12 bytes is checked first, so the reads below need no checks of their own.
  if (inSize != kWireSize || ImportHeader(inMemory, inSize) != kHeaderSize) return false;
  const uint8_t* theIn = inMemory + kHeaderSize;
  mMessageCount = 0;
  for (int i = 0; i < 4; ++i) mMessageCount |= uint32_t{*theIn++} << (8 * i);
  mTicks = *theIn++;
  mRate = *theIn++;
  mChecksumRequest = *theIn++;
  mOutOfSync = *theIn;
  return true;
}

void NERegisterEngineMessages();

ESResult NEMessage::RegisterKnownMessages() {
  sConstructors[kNEMPhysicsTick] = &MakePhysicsTick;
  NERegisterEngineMessages();
  // Set last, so a thread that sees true also sees the registrations finished.
  sKnownMessages = true;
  return keseOK;
}

bool NEMessage::GetKnownMessagesRegistered() { return sKnownMessages; }

NEMessage* NEMessage::CreateMessage(const uint8_t* inMemory, uint32_t inSize) {
  if (!ESVerify(inMemory != nullptr) || !ESVerify(inSize >= kHeaderSize)) return nullptr;
  const Constructor theConstructor = sConstructors[inMemory[1]];
  if (!ESVerify(theConstructor != nullptr)) return nullptr;
  return theConstructor(inMemory, inSize);
}

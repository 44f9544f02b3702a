// Field walks of the engine's messages and their constructors by id.
#include "engine/ne/NEEngineMessages.h"

#include <sodium.h>

#include <algorithm>

#include "engine/ne/NEWire.h"

// Turns the engine's messages into bytes and back, and builds them from received bytes by type.
// Exporting writes the header and then lets WriteFields append; importing takes the header and
// then runs ReadFields, which has to consume the same fields in the same order and widths.
// Received bytes become objects through NEMessage::sConstructors, where NERegisterEngineMessages
// puts functions that return null when the import fails. A turn bundle looks up each input it
// carries in that same table, so registration has to come before a bundle is read.
NEMPlayerDropped::Handler NEMPlayerDropped::sHandler = nullptr;

// Starts the buffer afresh, so one vector can serve several messages in a row, as in
// NEMPlayerInput::WriteFields. The header goes in through a raw pointer, so it is filled before
// the writer grows the vector.
void NEMFieldMessage::ExportMessage(std::vector<uint8_t>& outBuffer) const {
  outBuffer.assign(kHeaderSize, 0);
  ExportHeader(outBuffer.data());
  NEWireWriter theWriter(outBuffer);
  WriteFields(theWriter);
}

uint32_t NEMFieldMessage::ExportSize() const {
  std::vector<uint8_t> theBuffer;
  ExportMessage(theBuffer);
  return static_cast<uint32_t>(theBuffer.size());
}

// The subtraction on inSize relies on ImportHeader having accepted a full header. On false the
// object may be partly filled, since ReadFields stores fields as it goes; Make discards it.
bool NEMFieldMessage::ImportMessage(const uint8_t* inMemory, uint32_t inSize) {
  if (ImportHeader(inMemory, inSize) != kHeaderSize) return false;
  NEWireReader theReader(inMemory + kHeaderSize, inSize - kHeaderSize);
  return ReadFields(theReader) && theReader.Left() == 0;
}

void NEMConnectionChallenge::WriteFields(NEWireWriter& ioWriter) const {
  ioWriter.Bytes(mChallenge.data(), mChallenge.size());
  ioWriter.U8(mPlayerID);
}

bool NEMConnectionChallenge::ReadFields(NEWireReader& ioReader) {
  return ioReader.Bytes(mChallenge.data(), mChallenge.size()) && ioReader.U8(mPlayerID);
}

// Hashes the password, whatever its length, to a key of the size crypto_auth wants, then
// authenticates the challenge with it. The proof depends on both, so a new challenge needs a new
// proof.
std::array<uint8_t, kNEChallengeSize> NEMClientConnectionRequest::MakeProof(
    const std::string& inPassword, const std::array<uint8_t, kNEChallengeSize>& inChallenge) {
  static_assert(crypto_auth_KEYBYTES == kNEChallengeSize && crypto_auth_BYTES == kNEChallengeSize);
  std::array<uint8_t, crypto_auth_KEYBYTES> theKey{};
  crypto_generichash(theKey.data(), theKey.size(), reinterpret_cast<const uint8_t*>(inPassword.data()),
                     inPassword.size(), nullptr, 0);
  std::array<uint8_t, kNEChallengeSize> theProof{};
  crypto_auth(theProof.data(), inChallenge.data(), inChallenge.size(), theKey.data());
  // Unlike a plain fill of an array about to go out of scope, sodium_memzero is not optimised
  // away, so the derived key is really wiped.
  sodium_memzero(theKey.data(), theKey.size());
  return theProof;
}

// Recomputes the proof from mChallenge, which the field walk does not carry, so it has to be set
// before this call.
bool NEMClientConnectionRequest::ProofMatches(const std::string& inPassword) const {
  const auto theExpected = MakeProof(inPassword, mChallenge);
  return sodium_memcmp(theExpected.data(), mProof.data(), theExpected.size()) == 0;
}

void NEMClientConnectionRequest::WriteFields(NEWireWriter& ioWriter) const {
  ioWriter.U8(mRequestingSlot);
  ioWriter.Text(mName);
  ioWriter.Bytes(mProof.data(), mProof.size());
  ioWriter.Text(mVersion);
  ioWriter.Text(mDataChecksum);
  for (uint32_t theValue : mOnlineValues) ioWriter.U32(theValue);
}

bool NEMClientConnectionRequest::ReadFields(NEWireReader& ioReader) {
  bool theOK = ioReader.U8(mRequestingSlot) && ioReader.Text(mName, 256) &&
               ioReader.Bytes(mProof.data(), mProof.size()) && ioReader.Text(mVersion, 256) &&
               ioReader.Text(mDataChecksum, 256);
  for (uint32_t& theValue : mOnlineValues) theOK = theOK && ioReader.U32(theValue);
  return theOK;
}

void NEMClientReconnectionRequest::WriteFields(NEWireWriter& ioWriter) const {
  NEMClientConnectionRequest::WriteFields(ioWriter);
  ioWriter.U8(mClientID);
  ioWriter.U32(mPlayerIndex);
  ioWriter.U32(mLastTurn);
  // Only the newest turns go out when more than kMaxKeptTurns are held: with 40 kept, theCount is
  // 32 and the loop runs from index 8 to 39. The cap also keeps the count within its one byte.
  const size_t theCount = std::min(mKeptTurns.size(), kMaxKeptTurns);
  ioWriter.U8(static_cast<uint8_t>(theCount));
  for (size_t i = mKeptTurns.size() - theCount; i < mKeptTurns.size(); ++i) {
    ioWriter.U32(static_cast<uint32_t>(mKeptTurns[i].size()));
    ioWriter.Bytes(mKeptTurns[i].data(), mKeptTurns[i].size());
  }
}

bool NEMClientReconnectionRequest::ReadFields(NEWireReader& ioReader) {
  uint8_t theCount = 0;
  if (!(NEMClientConnectionRequest::ReadFields(ioReader) && ioReader.U8(mClientID) && ioReader.U32(mPlayerIndex) &&
        ioReader.U32(mLastTurn) && ioReader.U8(theCount)) ||
      theCount > kMaxKeptTurns) {
    return false;
  }
  mKeptTurns.clear();
  for (uint8_t i = 0; i < theCount; ++i) {
    uint32_t theSize = 0;
    // A turn shorter than a header is refused before its type byte, theData[1], is looked at. The
    // bundle is then stored as raw bytes, its fields unparsed.
    if (!ioReader.U32(theSize) || theSize < kHeaderSize) return false;
    const uint8_t* const theData = ioReader.Take(theSize);
    // Only turn bundles are kept.
    if (theData == nullptr || theData[1] != kNEMPlayerInput) return false;
    mKeptTurns.emplace_back(theData, theData + theSize);
  }
  return true;
}

void NEMPlayerAddress::WriteFields(NEWireWriter& ioWriter) const {
  ioWriter.U8(mPlayer);
  ioWriter.Text(mAddress);
}

bool NEMPlayerAddress::ReadFields(NEWireReader& ioReader) {
  return ioReader.U8(mPlayer) && ioReader.Text(mAddress, 64);
}

void NEMClientConnectionRequestResponse::WriteFields(NEWireWriter& ioWriter) const {
  ioWriter.U8(mCode);
  ioWriter.Text(mVersion);
  ioWriter.U8(mSlot);
  ioWriter.U32(mCommunicationsTick);
  ioWriter.U8(mLast);
}

bool NEMClientConnectionRequestResponse::ReadFields(NEWireReader& ioReader) {
  return ioReader.U8(mCode) && ioReader.Text(mVersion, 256) && ioReader.U8(mSlot) &&
         ioReader.U32(mCommunicationsTick) && ioReader.U8(mLast);
}

const char* NEMValueMessage::GetMessageLabel() const {
  switch (mType) {
    case kNEMRemovePlayer: return "Remove Player";
    case kNEMPlayerConnectionCheck: return "Connection Check";
    case kNEMPlayerConnectionCheckResponse: return "Connection Check Response";
    case kNEMStartGame: return "Start Game";
    case kNEMCommunicationsTick: return "Communications Tick";
    case kNEMPlayerID: return "Player ID";
    case kNEMPauseRequest: return "Pause Request";
    default: return "Value";
  }
}

void NEMValueMessage::WriteFields(NEWireWriter& ioWriter) const { ioWriter.U32(mValue); }
bool NEMValueMessage::ReadFields(NEWireReader& ioReader) { return ioReader.U32(mValue); }

// Without an installed handler the drop has no effect.
void NEMPlayerDropped::Execute() {
  // Only the host drops a player.
  if (sHandler != nullptr && mSource == kNEAddressServer) sHandler(mPlayer, mKept, mOutOfSync, mSilent);
}

void NEMPlayerDropped::WriteFields(NEWireWriter& ioWriter) const {
  ioWriter.U8(mPlayer);
  ioWriter.U8(mKept);
  ioWriter.U8(mOutOfSync);
  ioWriter.U8(mSilent);
}

bool NEMPlayerDropped::ReadFields(NEWireReader& ioReader) {
  return ioReader.U8(mPlayer) && ioReader.U8(mKept) && ioReader.U8(mOutOfSync) && ioReader.U8(mSilent);
}

void NEMWorldDatabaseChecksumResponse::WriteFields(NEWireWriter& ioWriter) const {
  ioWriter.U32(mTurn);
  ioWriter.U32(mSum);
}

bool NEMWorldDatabaseChecksumResponse::ReadFields(NEWireReader& ioReader) {
  return ioReader.U32(mTurn) && ioReader.U32(mSum);
}

void NEMPlayerNotice::WriteFields(NEWireWriter& ioWriter) const { ioWriter.U8(mPlayer); }
bool NEMPlayerNotice::ReadFields(NEWireReader& ioReader) { return ioReader.U8(mPlayer); }

void NEMXferStatus::WriteFields(NEWireWriter& ioWriter) const {
  ioWriter.U32(mAmount);
  ioWriter.U8(mKind);
  ioWriter.U8(mSlot);
  ioWriter.U8(mStatus);
}

bool NEMXferStatus::ReadFields(NEWireReader& ioReader) {
  return ioReader.U32(mAmount) && ioReader.U8(mKind) && ioReader.U8(mSlot) && ioReader.U8(mStatus);
}

void NEMXferChunk::WriteFields(NEWireWriter& ioWriter) const {
  ioWriter.U32(mTransferID);
  ioWriter.Text(mName);
  ioWriter.U32(mTotalSize);
  ioWriter.U32(mChecksum);
  ioWriter.U32(mOffset);
  ioWriter.U32(static_cast<uint32_t>(mData.size()));
  ioWriter.Bytes(mData.data(), mData.size());
}

bool NEMXferChunk::ReadFields(NEWireReader& ioReader) {
  uint32_t theSize = 0;
  if (!(ioReader.U32(mTransferID) && ioReader.Text(mName, 255) && ioReader.U32(mTotalSize) &&
        ioReader.U32(mChecksum) && ioReader.U32(mOffset) && ioReader.U32(theSize))) {
    return false;
  }
  if (theSize > kMaxChunk || theSize > ioReader.Left()) return false;
  // Compares with the room left after mOffset, because offset plus size could wrap in 32 bits.
  // With mTotalSize 100 and mOffset 90, ten bytes pass and eleven are refused; the first test
  // keeps the subtraction from wrapping.
  if (mOffset > mTotalSize || theSize > mTotalSize - mOffset) return false;
  mData.resize(theSize);
  return ioReader.Bytes(mData.data(), theSize);
}

NEMPlayerInput::~NEMPlayerInput() {
  for (NEMessage* theInput : mInputs) theInput->Dereference();
}

// The bundle keeps its own reference until its destructor drops it; the caller still has to
// release the one it came with.
void NEMPlayerInput::AddInput(NEMessage* inMessage) {
  inMessage->Reference();
  mInputs.push_back(inMessage);
}

void NEMPlayerInput::WriteFields(NEWireWriter& ioWriter) const {
  ioWriter.U8(mTicks);
  ioWriter.U8(mRate);
  ioWriter.U8(mChecksumRequest);
  ioWriter.U8(mOutOfSync);
  ioWriter.U32(mTurn);
  ioWriter.U32(static_cast<uint32_t>(mInputs.size()));
  std::vector<uint8_t> theInput;
  for (const NEMessage* theMessage : mInputs) {
    theMessage->ExportMessage(theInput);
    ioWriter.U32(static_cast<uint32_t>(theInput.size()));
    ioWriter.Bytes(theInput.data(), theInput.size());
  }
}

// The count is checked against the bytes left before the loop: 80 bytes hold at most 10 inputs of
// 4 + 4 bytes, so a count of 11 fails at once. If a later input fails, those already in mInputs
// stay there until the destructor releases them.
bool NEMPlayerInput::ReadFields(NEWireReader& ioReader) {
  uint32_t theCount = 0;
  if (!(ioReader.U8(mTicks) && ioReader.U8(mRate) && ioReader.U8(mChecksumRequest) && ioReader.U8(mOutOfSync) &&
        ioReader.U32(mTurn) && ioReader.U32(theCount))) {
    return false;
  }
  // Each input takes at least its length and a header.
  if (theCount > kMaxInputs || theCount > ioReader.Left() / (4 + kHeaderSize)) return false;
  for (uint32_t i = 0; i < theCount; ++i) {
    uint32_t theSize = 0;
    if (!ioReader.U32(theSize) || theSize < kHeaderSize) return false;
    const uint8_t* theData = ioReader.Take(theSize);
    // A bundle never nests another, and every input names a known class.
    if (theData == nullptr || theData[1] == kNEMPlayerInput || sConstructors[theData[1]] == nullptr) return false;
    // The entry sees only its own slice of theSize bytes. For the classes registered below,
    // leftover bytes in the slice fail the import and so refuse the whole bundle.
    NEMessage* theMessage = sConstructors[theData[1]](theData, theSize);
    if (theMessage == nullptr) return false;
    // No Reference here, unlike AddInput: the bundle takes over the reference the new message was
    // created with.
    mInputs.push_back(theMessage);
  }
  return true;
}

namespace {
// On success the caller owns the object's first reference. On failure that reference is dropped,
// which for a bundle also releases the inputs read so far.
template <typename T, typename... A>
NEMessage* Make(const uint8_t* inMemory, uint32_t inSize, A... inArguments) {
  auto* theMessage = new T(inArguments...);
  if (theMessage->ImportMessage(inMemory, inSize)) return theMessage;
  theMessage->Dereference();
  return nullptr;
}
}  // namespace

// An id whose slot stays null is refused by NEMPlayerInput::ReadFields, so a new message class
// needs an entry in the table before it can travel in a bundle.
void NERegisterEngineMessages() {
  auto& theTable = NEMessage::sConstructors;
  theTable[kNEMConnectionChallenge] = [](const uint8_t* m, uint32_t s) { return Make<NEMConnectionChallenge>(m, s); };
  theTable[kNEMClientConnectionRequest] = [](const uint8_t* m, uint32_t s) {
    return Make<NEMClientConnectionRequest>(m, s);
  };
  theTable[kNEMClientReconnectionRequest] = [](const uint8_t* m, uint32_t s) {
    return Make<NEMClientReconnectionRequest>(m, s);
  };
  theTable[kNEMPlayerAddress] = [](const uint8_t* m, uint32_t s) { return Make<NEMPlayerAddress>(m, s); };
  theTable[kNEMClientConnectionRequestResponse] = [](const uint8_t* m, uint32_t s) {
    return Make<NEMClientConnectionRequestResponse>(m, s);
  };
  for (uint8_t theID : {kNEMRemovePlayer, kNEMPlayerConnectionCheck, kNEMPlayerConnectionCheckResponse, kNEMStartGame,
                        kNEMCommunicationsTick, kNEMPlayerID, kNEMPauseRequest}) {
    // The lambda captures nothing and takes the type from the message's own header, since seven
    // ids share this class. The length test has to come first, because m[1] is read before
    // ImportMessage runs.
    theTable[theID] = [](const uint8_t* m, uint32_t s) {
      return s >= NEMessage::kHeaderSize ? Make<NEMValueMessage>(m, s, m[1], 0u) : nullptr;
    };
  }
  theTable[kNEMPlayerDropped] = [](const uint8_t* m, uint32_t s) { return Make<NEMPlayerDropped>(m, s); };
  theTable[kNEMWorldDatabaseChecksumResponse] = [](const uint8_t* m, uint32_t s) {
    return Make<NEMWorldDatabaseChecksumResponse>(m, s);
  };
  for (uint8_t theID : {kNEMPlayerJoined, kNEMPlayerLeft}) {
    theTable[theID] = [](const uint8_t* m, uint32_t s) {
      return s >= NEMessage::kHeaderSize ? Make<NEMPlayerNotice>(m, s, m[1], uint8_t{0}) : nullptr;
    };
  }
  theTable[kNEMXferStatus] = [](const uint8_t* m, uint32_t s) { return Make<NEMXferStatus>(m, s); };
  theTable[kNEMXferChunk] = [](const uint8_t* m, uint32_t s) { return Make<NEMXferChunk>(m, s); };
  theTable[kNEMPlayerInput] = [](const uint8_t* m, uint32_t s) { return Make<NEMPlayerInput>(m, s); };
}

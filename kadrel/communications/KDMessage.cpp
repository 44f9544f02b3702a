// The game message's wire form, shared by every class through its field walk.
#include "kadrel/communications/KDMessage.h"

#include "engine/es/ESVerify.h"
#include "kadrel/communications/KDMLassoMessages.h"

// Turns messages into bytes and back by running one field walk in four modes. A KDMessageFields
// holds the mode, the position reached and a failure mark that is never cleared during the walk.
// Export walks twice, first to measure and then to write into a buffer of that size; import walks
// once and accepts the message only if nothing failed and every byte was used. Sampling touches no
// buffer and draws its values from a running counter.
uint8_t gKDWatchOnly = 0;

bool KDMessageFields::Room(uint32_t inCount) {
  // The failure mark is tested first because a failed export still advances mLocation, possibly
  // beyond mSize, where the unsigned subtraction would wrap. With size 10 and location 8, a 4-byte
  // field fails, and a 1-byte field after it is refused as well.
  if (mFailed || inCount > mSize - mLocation) {
    mFailed = true;
    return false;
  }
  return true;
}

void KDMessageFields::Bytes(void* ioMemory, uint32_t inCount) {
  switch (mMode) {
    case Mode::kSize:
    case Mode::kSample:
      break;
    case Mode::kExport:
      if (Room(inCount)) std::memcpy(mBuffer + mLocation, ioMemory, inCount);
      break;
    case Mode::kImport:
      if (!Room(inCount)) return;
      std::memcpy(ioMemory, mBuffer + mLocation, inCount);
      break;
  }
  // Export advances even without room, so the final location shows the length the fields wanted; a
  // failed import has already returned and stays put.
  mLocation += inCount;
}

void KDMessageFields::Field(bool& ioValue) {
  uint8_t theByte = ioValue ? 1 : 0;
  if (mMode == Mode::kSample) {
    ++mSampleCounter;
    ioValue = true;
    return;
  }
  Bytes(&theByte, 1);
  // Converts through a separate byte, so a wire value such as 7 never lands directly in a bool.
  if (mMode == Mode::kImport && !mFailed) ioValue = theByte != 0;
}

void KDMessageFields::Field(UWideString& ioValue) {
  switch (mMode) {
    case Mode::kSample:
      ioValue = UWideString::Format("Sample text %u", ++mSampleCounter);
      return;
    case Mode::kSize:
      mLocation += ioValue.GetExportSize();
      return;
    case Mode::kExport: {
      const uint32_t theSize = ioValue.GetExportSize();
      if (Room(theSize)) ioValue.Export(mBuffer + mLocation, theSize);
      mLocation += theSize;
      return;
    }
    case Mode::kImport: {
      if (mFailed) return;
      const uint32_t theRead = ioValue.Import(mBuffer + mLocation, mSize - mLocation);
      if (theRead == 0) mFailed = true;  // a text running past the end
      mLocation += theRead;
      return;
    }
  }
}

void KDMessageFields::FixedText(char* ioText, uint32_t inCount) {
  if (mMode == Mode::kSample) {
    std::memset(ioText, 0, inCount);
    // Leaves space for the terminator: a 4-byte field gets three letters and a zero. inCount must
    // be at least 1.
    std::memcpy(ioText, "Room", inCount > 4 ? 4 : inCount - 1);
    ++mSampleCounter;
    return;
  }
  Bytes(ioText, inCount);
  if (mMode == Mode::kImport) ioText[inCount - 1] = 0;
}

void KDMessageFields::Field(std::vector<uint32_t>& ioIDs) {
  if (mMode == Mode::kSample) {
    ioIDs.clear();
    for (uint32_t i = 0; i < 3; ++i) ioIDs.push_back(0x02000100u + 7 * ++mSampleCounter);
    return;
  }
  auto theCount = static_cast<uint32_t>(ioIDs.size());
  Field(theCount);
  if (mMode == Mode::kImport) {
    // Divides the space left instead of multiplying the count, as 0x40000001 * 4 would wrap to 4
    // in 32 bits. With 12 bytes left, a count of 3 passes and 4 is refused, before the vector
    // grows.
    if (mFailed || theCount > (mSize - mLocation) / 4) {
      mFailed = true;
      return;
    }
    ioIDs.assign(theCount, 0);
  }
  for (uint32_t& theID : ioIDs) Field(theID);
}

void KDMessageFields::Field(KDPackedUnitIDs& ioIDs) {
  if (mMode == Mode::kSample) {
    ioIDs.Pack({0x03000105u, 0x0300C807u, 0x03012C09u, 0x03000106u});
    return;
  }
  // The length goes first because on import it decides how many bytes the next call takes.
  Field(ioIDs.mLength);
  Bytes(ioIDs.mBytes.data(), ioIDs.mLength);
  if (mMode == Mode::kImport && !mFailed) ioIDs.Unpack();
}

void KDMessage::WalkPayload(KDMessageFields& ioFields) {
  ioFields.Field(mSelectionNumber);
  WalkFields(ioFields);
}

uint32_t KDMessage::ExportSize() const {
  KDMessageFields theFields(KDMessageFields::Mode::kSize);
  // The walk serves reading too, so it takes the fields unconst; sizing
  // and writing leave them as they are.
  const_cast<KDMessage*>(this)->WalkPayload(theFields);
  return kHeaderSize + theFields.GetLocation();
}

void KDMessage::ExportMessage(std::vector<uint8_t>& outBuffer) const {
  const uint32_t theMessageSize = ExportSize();
  outBuffer.assign(theMessageSize, 0);
  ExportHeader(outBuffer.data());
  KDMessageFields theFields(KDMessageFields::Mode::kExport, outBuffer.data() + kHeaderSize,
                            theMessageSize - kHeaderSize);
  const_cast<KDMessage*>(this)->WalkPayload(theFields);
  const uint32_t theLocation = kHeaderSize + theFields.GetLocation();
  // Catches a field that measures and writes different lengths; an overrun is not copied but still
  // shows up as a larger location.
  ESVerify(theLocation == theMessageSize);
}

bool KDMessage::ImportMessage(const uint8_t* inMemory, uint32_t inSize) {
  if (!ESVerify(inMemory != nullptr)) return false;
  // Must come before the subtractions below, since an inSize under kHeaderSize would wrap to a
  // huge payload size.
  if (ImportHeader(inMemory, inSize) != kHeaderSize) return false;
  // Reading never writes into the buffer.
  KDMessageFields theFields(KDMessageFields::Mode::kImport, const_cast<uint8_t*>(inMemory) + kHeaderSize,
                            inSize - kHeaderSize);
  WalkPayload(theFields);
  // A KDMLoadTransport needs 10 payload bytes: 9 fail at the flag, 11 leave the location one
  // short. After a refusal, the fields already read keep their new values.
  return !theFields.GetFailed() && theFields.GetLocation() == inSize - kHeaderSize;
}

// Overwrites the selection number too. The counter starts at zero on each call, so a class gets
// the same values every time: selection number 2, then 0x02020213 for a 32-bit integer field that
// follows.
void KDMessage::FillSampleValues() {
  KDMessageFields theFields(KDMessageFields::Mode::kSample);
  WalkPayload(theFields);
}

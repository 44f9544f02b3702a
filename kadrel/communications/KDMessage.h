// The game message: every player command and every set-up, loading and
// debug notice that passes between machines. A message is built on the
// machine that issues it, numbered by the selection rule
// (KDCommunications::StampLocalInput), written into one buffer, rebuilt on
// every machine by KDCreateMessage and executed by the simulation in the
// same order everywhere (KDExecuteSelectionMessage, KDExecuteCommandMessage).
//
// Wire form: the engine's 4-byte header (type at byte 1), the selection
// number, then the class's fields in order, little-endian, without padding.
// Each class lists its fields once, in WalkFields, and that one list gives
// the size, the export, the import and the sample values.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/u/UWideString.h"

class KDPackedUnitIDs;

/// 1 while this machine only watches (its player was dropped or observes,
/// or a recorded game is played back); 0 after joining, hosting or loading.
extern uint8_t gKDWatchOnly;

/// One walk over a message's fields: measures, writes, reads or fills them.
class KDMessageFields {
 public:
  enum class Mode { kSize, kExport, kImport, kSample };

  /// kSize and kSample need no buffer; kExport writes into inBuffer and
  /// kImport reads from it, never past inSize bytes.
  KDMessageFields(Mode inMode, uint8_t* inBuffer = nullptr, uint32_t inSize = 0)
      : mMode(inMode), mBuffer(inBuffer), mSize(inSize) {}

  void Field(uint8_t& ioValue) { Scalar(ioValue); }
  void Field(uint16_t& ioValue) { Scalar(ioValue); }
  void Field(uint32_t& ioValue) { Scalar(ioValue); }
  void Field(int32_t& ioValue) { Scalar(ioValue); }
  void Field(float& ioValue) { Scalar(ioValue); }
  /// One byte; any byte but 0 reads as true.
  void Field(bool& ioValue);
  /// The engine's string export form.
  void Field(UWideString& ioValue);
  /// A fixed text field of N bytes: written whole; read whole and always
  /// terminated in its last byte, whatever the sender put there.
  template <size_t N>
  void Field(std::array<char, N>& ioText) {
    FixedText(ioText.data(), N);
  }
  template <class T, size_t N>
  void Field(std::array<T, N>& ioValues) {
    for (T& theValue : ioValues) Field(theValue);
  }
  /// A 32-bit count followed by that many 32-bit ids; a count that the
  /// rest of the buffer cannot hold is refused before anything is stored.
  void Field(std::vector<uint32_t>& ioIDs);
  /// The packed unit-id list of the lasso messages: its length byte and
  /// bytes; reading unpacks it.
  void Field(KDPackedUnitIDs& ioIDs);
  /// Marks a read buffer refused when inCondition fails (a count out of
  /// its range).
  void Check(bool inCondition) {
    if (!inCondition && mMode == Mode::kImport) mFailed = true;
  }

  Mode GetMode() const { return mMode; }
  uint32_t GetLocation() const { return mLocation; }
  bool GetFailed() const { return mFailed; }

 private:
  template <class T>
  void Scalar(T& ioValue) {
    if (mMode == Mode::kSample) {
      SampleScalar(ioValue);
      return;
    }
    Bytes(&ioValue, sizeof(T));
  }
  template <class T>
  void SampleScalar(T& outValue) {
    ++mSampleCounter;
    if constexpr (sizeof(T) == 1) {
      outValue = static_cast<T>(1 + mSampleCounter % 60);  // within every byte count's range
    } else if constexpr (std::is_floating_point_v<T>) {
      outValue = static_cast<T>(mSampleCounter) + 0.25f;
    } else {
      outValue = static_cast<T>(0x01010101u * mSampleCounter + 0x11u);
    }
  }
  /// Copies inCount bytes between the buffer and ioMemory (the wire is
  /// little-endian, as the machines this runs on).
  void Bytes(void* ioMemory, uint32_t inCount);
  void FixedText(char* ioText, uint32_t inCount);
  bool Room(uint32_t inCount);

  Mode mMode;
  uint8_t* mBuffer;
  uint32_t mSize;
  uint32_t mLocation = 0;
  uint32_t mSampleCounter = 0;
  bool mFailed = false;
};

/// Copies a text into a fixed field, cut to the field and terminated;
/// null gives an empty text.
template <size_t N>
void KDCopyMessageText(std::array<char, N>& outField, const char* inText) {
  outField.fill(0);
  if (inText != nullptr) std::strncpy(outField.data(), inText, N - 1);
}

class KDMessage : public NEMessage {
 public:
  /// Type inType, sent to every machine, from no player yet, selection
  /// number 0 until the message is stamped.
  KDMessage(uint8_t inType, bool inWatchOnly)
      : NEMessage(inType, kNEAddressAll, kNEAddressAll, 0), mWatchOnly(inWatchOnly) {}

  /// False while this machine only watches, unless the message may be sent
  /// then.
  bool GetIsAvailableToSend() const { return gKDWatchOnly == 0 || mWatchOnly; }

  void ExportMessage(std::vector<uint8_t>& outBuffer) const override;
  uint32_t ExportSize() const override;
  /// Reads a received buffer of exactly the message's size: false for a
  /// null buffer (reported), a buffer shorter than the fields, a string or
  /// list running past the end, a count out of range, or trailing bytes.
  bool ImportMessage(const uint8_t* inMemory, uint32_t inSize) override;
  /// Gives every field a sample value, distinct from the defaults (for
  /// round trips, benchmarks and the fuzzing corpus).
  void FillSampleValues();

  // Sent (payload byte 0, or after the first field in two classes)
  uint8_t mSelectionNumber = 0;
  // Never sent: true lets the message go while this machine only watches
  bool mWatchOnly;

 protected:
  /// The selection number, then the fields.
  virtual void WalkPayload(KDMessageFields& ioFields);
  virtual void WalkFields(KDMessageFields&) {}
};

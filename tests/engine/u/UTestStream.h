// A byte stream in memory for the U tests: the file side of Save and Load.
#pragma once

#include <cstring>
#include <vector>

#include "engine/fs/FSBasicFile.h"

// Keeps a file's bytes in a vector so that Save and Load can be tested without a disk. Reads and
// writes share one position, so a test must call Rewind or SetPosition between saving and loading.
// Writes overwrite in place and extend the vector at its end, while SetPosition refuses to go
// beyond it.
class UTestStream : public FSBasicFile {
 public:
  UTestStream() = default;
  explicit UTestStream(std::vector<unsigned char> inBytes) : mBytes(std::move(inBytes)) {}

  ESResult Read(void* outBuffer, uint32_t inByteCount) override {
    if (inByteCount > GetRemaining()) {
      // A read that is too long copies nothing, but it does use up the rest of the stream.
      mPosition = GetLength();
      return keseReadFailed;
    }
    std::memcpy(outBuffer, mBytes.data() + mPosition, inByteCount);
    mPosition += inByteCount;
    return keseOK;
  }
  ESResult Write(const void* inBuffer, uint32_t inByteCount) override {
    if (mPosition + inByteCount > mBytes.size()) mBytes.resize(mPosition + inByteCount);
    std::memcpy(mBytes.data() + mPosition, inBuffer, inByteCount);
    mPosition += inByteCount;
    return keseOK;
  }
  uint32_t GetPosition() const override { return mPosition; }
  ESResult SetPosition(uint32_t inPosition) override {
    if (inPosition > mBytes.size()) return keseOutOfRange;
    mPosition = inPosition;
    return keseOK;
  }
  uint32_t GetLength() const override { return static_cast<uint32_t>(mBytes.size()); }

  using FSBasicFile::Read;
  using FSBasicFile::Write;

  const std::vector<unsigned char>& GetBytes() const { return mBytes; }
  void Rewind() { mPosition = 0; }

 private:
  std::vector<unsigned char> mBytes;
  uint32_t mPosition = 0;
};

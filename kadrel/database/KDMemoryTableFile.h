// A byte stream held in memory: the data compiler builds table files in it
// and tests read fixtures from it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/fs/FSBasicFile.h"

// Keeps a byte vector and one position that Read and Write share, so written bytes are read back
// only after SetPosition moves back. Writing past the end grows the vector.
class KDMemoryTableFile : public FSBasicFile {
 public:
  KDMemoryTableFile() = default;
  explicit KDMemoryTableFile(std::vector<uint8_t> inBytes) : mBytes(std::move(inBytes)) {}

  ESResult Read(void* outBuffer, uint32_t inByteCount) override {
    if (inByteCount > GetRemaining()) {
      // A read that asks for too much copies nothing, yet moves to the end, so a retry finds no
      // bytes left.
      mPosition = static_cast<uint32_t>(mBytes.size());
      return keseReadFailed;
    }
    if (inByteCount > 0) std::memcpy(outBuffer, mBytes.data() + mPosition, inByteCount);
    mPosition += inByteCount;
    return keseOK;
  }
  ESResult Write(const void* inBuffer, uint32_t inByteCount) override {
    // Only growth resizes: overwriting in the middle keeps the bytes behind it.
    if (mPosition + static_cast<uint64_t>(inByteCount) > mBytes.size()) mBytes.resize(mPosition + inByteCount);
    if (inByteCount > 0) std::memcpy(mBytes.data() + mPosition, inBuffer, inByteCount);
    mPosition += inByteCount;
    return keseOK;
  }
  uint32_t GetPosition() const override { return mPosition; }
  ESResult SetPosition(uint32_t inPosition) override {
    // A position equal to the length is allowed, which is where appending starts.
    if (inPosition > mBytes.size()) return keseOutOfRange;
    mPosition = inPosition;
    return keseOK;
  }
  uint32_t GetLength() const override { return static_cast<uint32_t>(mBytes.size()); }
  using FSBasicFile::Read;
  using FSBasicFile::Write;

  const std::vector<uint8_t>& GetBytes() const { return mBytes; }

 private:
  std::vector<uint8_t> mBytes;
  uint32_t mPosition = 0;
};

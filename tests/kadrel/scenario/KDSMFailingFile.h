// A memory file whose reads and writes fail once a byte budget is used up:
// a stand-in for a file cut short or a disk that fills at any offset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/fs/FSMemoryFile.h"

class KDSMFailingFile : public FSMemoryFile {
 public:
  explicit KDSMFailingFile(uint32_t inBudget) : mBudget(inBudget) {}
  ESResult Write(const void* inBuffer, uint32_t inByteCount) override {
    if (inByteCount > mBudget) return keseWriteFailed;
    mBudget -= inByteCount;
    return FSMemoryFile::Write(inBuffer, inByteCount);
  }
  using FSBasicFile::Read;
  using FSBasicFile::Write;

 private:
  uint32_t mBudget;
};

/// Every cut of a record's bytes fails to read, and a write that fails at
/// any offset fails the record's write.
template <class Record>
void KDSMExpectEveryCutFails(const Record& inRecord, const std::vector<unsigned char>& inBytes) {
  for (uint32_t theLength = 0; theLength < inBytes.size(); ++theLength) {
    FSMemoryFile theFile(inBytes.data(), theLength);
    Record theRead;
    EXPECT_NE(theRead.Restore(2, 25, theFile), keseOK) << theLength;
    KDSMFailingFile theOut(theLength);
    EXPECT_NE(inRecord.Persist(2, 25, theOut), keseOK) << theLength;
  }
}

// Helpers of the database tests: table files built from the text form.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDTableText.h"

/// A stream over a copy of inBytes, positioned at its start.
inline FSMemoryFile KDTestMemoryFile(const std::vector<uint8_t>& inBytes) {
  return FSMemoryFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
}

inline std::vector<uint8_t> KDTestCompile(const std::string& inText) {
  KDParsedTable theTable;
  std::string theError;
  EXPECT_EQ(KDParseTable(inText, theTable, theError), keseOK) << theError;
  FSMemoryFile theFile;
  if (theTable.mLayout != nullptr) {
    EXPECT_EQ(KDWriteTable(theFile, *theTable.mLayout, theTable.mRecords), keseOK);
  }
  return theFile.GetBytes();
}

inline std::string KDTestReadSample(const std::string& inName) {
  std::ifstream theStream(std::string(ORVANE_SOURCE_DIR) + "/data/db/" + inName);
  std::ostringstream theText;
  theText << theStream.rdbuf();
  return theText.str();
}

/// A stream whose read number inFailingRead (counted from 0) fails while
/// the others succeed: a bad record in the middle of a table.
class KDFaultyTableFile : public FSMemoryFile {
 public:
  KDFaultyTableFile(const std::vector<uint8_t>& inBytes, uint32_t inFailingRead)
      : FSMemoryFile(inBytes.data(), static_cast<uint32_t>(inBytes.size())), mFailingRead(inFailingRead) {}
  ESResult Read(void* outBuffer, uint32_t inByteCount) override {
    const ESResult theResult = FSMemoryFile::Read(outBuffer, inByteCount);
    return mReads++ == mFailingRead ? keseReadFailed : theResult;
  }
  using FSBasicFile::Read;

 private:
  uint32_t mFailingRead;
  uint32_t mReads = 0;
};

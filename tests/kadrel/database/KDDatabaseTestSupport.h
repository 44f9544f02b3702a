// Helpers of the database tests: table files built from the text form.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kadrel/database/KDMemoryTableFile.h"
#include "kadrel/database/KDTableText.h"

inline std::vector<uint8_t> KDTestCompile(const std::string& inText) {
  KDParsedTable theTable;
  std::string theError;
  EXPECT_EQ(KDParseTable(inText, theTable, theError), keseOK) << theError;
  KDMemoryTableFile theFile;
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
class KDFaultyTableFile : public KDMemoryTableFile {
 public:
  KDFaultyTableFile(std::vector<uint8_t> inBytes, uint32_t inFailingRead)
      : KDMemoryTableFile(std::move(inBytes)), mFailingRead(inFailingRead) {}
  ESResult Read(void* outBuffer, uint32_t inByteCount) override {
    const ESResult theResult = KDMemoryTableFile::Read(outBuffer, inByteCount);
    return mReads++ == mFailingRead ? keseReadFailed : theResult;
  }
  using FSBasicFile::Read;

 private:
  uint32_t mFailingRead;
  uint32_t mReads = 0;
};

// A persistent record for the file-service fuzz targets: a counted list of
// words, bounded by the stream as the game's sections bound theirs, and
// optionally a chunk nested behind it, as sections hold sub-objects.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "engine/fs/FSChunk.h"
#include "engine/fs/FSPersistent.h"

namespace fuzz {

class FuzzRecord : public FSPersistent {
 public:
  explicit FuzzRecord(uint32_t inTag, bool inNested = false) : FSPersistent(inTag), mNested(inNested) {}
  ESResult Restore(uint32_t, uint32_t, FSBasicFile& inFile) override {
    uint32_t theCount = 0;
    ESResult theResult = inFile.Read(theCount);
    if (theResult != keseOK) return theResult;
    if (theCount > inFile.GetRemaining() / 4) return keseCorruptData;
    mValues.resize(theCount);
    for (uint32_t& theValue : mValues)
      if ((theResult = inFile.Read(theValue)) != keseOK) return theResult;
    // A few levels, as the game's sections nest: a deeper chain of mutated
    // chunks would only measure the stack.
    static thread_local int sDepth = 0;
    if (!mNested || inFile.GetRemaining() == 0 || sDepth >= 4) return keseOK;
    FSChunk theInner;
    if ((theResult = theInner.LoadChunkFromFile(inFile, 1u << 20)) != keseOK) return theResult;
    FSPersistent* theObject = nullptr;
    ++sDepth;
    if ((theResult = theInner.LoadPersistentFromChunk(theObject)) == keseOK) delete theObject;
    --sDepth;
    return theResult;
  }
  ESResult Persist(uint32_t, uint32_t, FSBasicFile& outFile) override {
    ESResult theResult = outFile.Write(static_cast<uint32_t>(mValues.size()));
    for (const uint32_t theValue : mValues)
      if (theResult == keseOK) theResult = outFile.Write(theValue);
    return theResult;
  }
  FSPersistent* CreateInstance() const override { return new FuzzRecord(mTagID, mNested); }

 private:
  std::vector<uint32_t> mValues;
  bool mNested;
};

}  // namespace fuzz

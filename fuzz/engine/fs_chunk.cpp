// Fuzzes the readers of outside data in the file service: a stream of chunks
// (as a saved game holds them) recreated through a registered prototype, and
// an archive image with its tags and members.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/fs/FSChunk.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPersistent.h"

namespace {

// Reads a counted list, bounding the count by the stream as the game does.
class FuzzRecord : public FSPersistent {
 public:
  FuzzRecord() : FSPersistent(1) {}
  ESResult Restore(uint32_t, uint32_t, FSBasicFile& inFile) override {
    uint32_t theCount = 0;
    ESResult theResult = inFile.Read(theCount);
    if (theResult != keseOK) return theResult;
    if (theCount > inFile.GetRemaining() / 4) return keseCorruptData;
    mValues.resize(theCount);
    for (uint32_t& theValue : mValues)
      if ((theResult = inFile.Read(theValue)) != keseOK) return theResult;
    return keseOK;
  }
  ESResult Persist(uint32_t, uint32_t, FSBasicFile& outFile) override {
    ESResult theResult = outFile.Write(static_cast<uint32_t>(mValues.size()));
    for (const uint32_t theValue : mValues)
      if (theResult == keseOK) theResult = outFile.Write(theValue);
    return theResult;
  }
  FSPersistent* CreateInstance() const override { return new FuzzRecord(); }

 private:
  std::vector<uint32_t> mValues;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sRegistered = FSPersistentList::Instance().RegisterPersistent(new FuzzRecord()) == keseOK;
  (void)sRegistered;
  if (inSize > UINT32_MAX) return 0;
  const uint32_t theSize = static_cast<uint32_t>(inSize);

  // The first byte chooses the reader, so that one corpus serves both.
  if (theSize > 0 && (inData[0] & 1) == 0) {
    FSMemoryFile theFile(inData + 1, theSize - 1);
    for (int i = 0; i < 16 && theFile.GetRemaining() > 0; ++i) {
      FSChunk theChunk;
      if ((inData[0] & 2) != 0) {
        uint32_t theChunkSize = 0;
        if (theChunk.LoadChunkHeader(theFile) != keseOK || !theChunk.GetChunkSize(theChunkSize)) break;
        if (theChunk.SkipChunk(theFile) != keseOK) break;
        continue;
      }
      if (theChunk.LoadChunkFromFile(theFile) != keseOK) break;
      FSPersistent* theObject = nullptr;
      if (theChunk.LoadPersistentFromChunk(theObject) == keseOK) delete theObject;
    }
  } else if (theSize > 0) {
    FSArchive theArchive{FSFileSpec()};
    if (theArchive.OpenFromMemory(inData + 1, theSize - 1) == keseOK) {
      std::string theValue;
      for (const auto& theTag : theArchive.GetTags()) theArchive.GetTag(theTag.first, theValue);
      for (uint32_t i = 0; i < theArchive.GetFileCount(); ++i) {
        std::vector<unsigned char> theBytes;
        theArchive.ReadFile(theArchive.GetFileName(i), theBytes);
      }
    }
  }
  return 0;
}

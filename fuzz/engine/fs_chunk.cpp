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
#include "fuzz/FuzzRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sRegistered = FSPersistentList::Instance().RegisterPersistent(new fuzz::FuzzRecord(1)) == keseOK;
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

// Fuzzes the file service's readers past their checksums: the input's CRCs
// are made valid first, so that mutations reach the chunk's inflation and
// the object's restore, or the archive's directory, tags and members. The
// first byte chooses the reader; fs_chunk covers the checksums themselves.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/fs/FSChunk.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/fs/FSPersistent.h"
#include "fuzz/FuzzRecord.h"
#include "fuzz/FuzzSeal.h"

namespace {

void ReadChunks(const std::vector<unsigned char>& inBytes) {
  FSMemoryFile theFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
  for (int i = 0; i < 16 && theFile.GetRemaining() > 0; ++i) {
    FSChunk theChunk;
    if (theChunk.LoadChunkFromFile(theFile, 4u << 20) != keseOK) break;
    FSPersistent* theObject = nullptr;
    if (theChunk.LoadPersistentFromChunk(theObject) == keseOK) delete theObject;
  }
}

void ReadArchive(const std::vector<unsigned char>& inBytes) {
  FSArchive theArchive{FSFileSpec()};
  if (theArchive.OpenFromMemory(inBytes.data(), static_cast<uint32_t>(inBytes.size())) != keseOK) return;
  std::string theValue;
  for (const auto& theTag : theArchive.GetTags()) theArchive.GetTag(theTag.first, theValue);
  // Members are reached by name as the game reaches them: through a path.
  FSPath thePath;
  thePath.AddArchive(&theArchive);
  for (uint32_t i = 0; i < theArchive.GetFileCount() && i < 64; ++i) {
    std::vector<unsigned char> theBytes;
    theArchive.ReadFile(theArchive.GetFileName(i), theBytes);
    FSFileSpec theSpec;
    if (thePath.FindFile(theArchive.GetFileName(i), theSpec) == keseOK && theSpec.Open(kfsOpenRead) == keseOK) {
      unsigned char theFirst[16];
      uint32_t theRead = 0;
      theSpec.Read(theFirst, sizeof theFirst, theRead);
      theSpec.Close();
    }
  }
  std::set<std::string> theNames;
  thePath.ListFiles("*", theNames);
  thePath.RemoveArchive(&theArchive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sRegistered = FSPersistentList::Instance().RegisterPersistent(new fuzz::FuzzRecord(1, true)) == keseOK;
  (void)sRegistered;
  if (inSize == 0 || inSize > (1u << 20)) return 0;
  std::vector<unsigned char> theBytes(inData + 1, inData + inSize);
  if ((inData[0] & 1) == 0) {
    fuzz::SealChunks(theBytes);
    ReadChunks(theBytes);
  } else {
    fuzz::SealArchive(theBytes);
    ReadArchive(theBytes);
  }
  return 0;
}

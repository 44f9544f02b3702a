// Fuzzes the reader of table 41 and, with the same bytes as registry
// values, the user table's Load: every stored key, modifier and assigned
// bit pattern must read into a table that lists and saves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URegistry.h"
#include "kadrel/ui/KDHotKeyTable.h"

namespace {
/// The registry of this run, in a folder of its own.
void UseOwnRegistry() {
  static bool sDone = false;
  if (sDone) return;
  sDone = true;
  std::string theTemplate = (std::filesystem::temp_directory_path() / "fuzzhotkeysXXXXXX").string();
  if (::mkdtemp(theTemplate.data()) != nullptr) URegistry::SetFolders(theTemplate + "/user", theTemplate + "/machine");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  UseOwnRegistry();
  FSMemoryFile theStream(inData, static_cast<uint32_t>(inSize));
  KDLoadDefaultHotKeys(theStream);
  KDHotKeyTable theTable;
  theTable.FillFromDefaults();
  // The input again, four bytes a value, over the entries the defaults made.
  {
    URegistry theRegistry;
    theRegistry.DeleteKey(kuRegistryCurrentUser, kkdHotKeyRegistryKey);
    theRegistry.CreateKey(kuRegistryCurrentUser, kkdHotKeyRegistryKey);
    size_t theAt = 0;
    for (const auto& [theName, theDefault] : KDGetDefaultHotKeys()) {
      if (theAt + 4 > inSize) break;
      uint32_t theValue = 0;
      std::memcpy(&theValue, inData + theAt, 4);
      theAt += 4;
      theRegistry.WriteDWord(KDHotKeyValueName(theAt % 12, theDefault.mGroup, theName), theValue);
    }
    theRegistry.CloseKey();
  }
  theTable.Load();
  std::vector<std::string> theLines;
  for (int32_t g = 0; g < 18; ++g) theTable.BuildListLines(static_cast<int32_t>(inSize % 12), g, theLines);
  KDClearDefaultHotKeys();
  return 0;
}

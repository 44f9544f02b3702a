// Fuzzes the registry file reader: the input is the user's registry file;
// the registry reads it again and every key and value is walked and read by
// its type, as the game reads its settings.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/u/URegistry.h"
#include "engine/u/UWideString.h"

namespace {

// Empty until mkdtemp succeeds; the user and machine folders both lie beneath it, so one
// remove_all at exit clears them together.
std::string sFolder;

void RemoveFolder() {
  std::error_code theError;
  if (!sFolder.empty()) std::filesystem::remove_all(sFolder, theError);
}

/// One folder for the run, removed when the fuzzer exits.
std::string MakeFolder(const char* inSub) {
  // The second call reuses the folder the first one made, so the exit handler is registered once.
  if (sFolder.empty()) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char theTemplate[] = "/tmp/orvane-fuzz-registry-XXXXXX";
    if (mkdtemp(theTemplate) == nullptr) return std::string();
    sFolder = theTemplate;
    std::atexit(RemoveFolder);
  }
  const std::string theFolder = sFolder + "/" + inSub;
  std::error_code theError;
  std::filesystem::create_directories(theFolder, theError);
  return theError ? std::string() : theFolder;
}

// The recursion opens other keys on the same registry object, so the values are read and the
// subkey names copied into a local list before a child is opened.
void Walk(URegistry& ioRegistry, const std::string& inPath, int inDepth) {
  if (ioRegistry.OpenKey(kuRegistryCurrentUser, inPath) != keseOK) return;
  std::vector<std::string> theValues;
  ioRegistry.GetValueNames(theValues);
  for (const std::string& theName : theValues) {
    URegistryValueType theType{};
    if (ioRegistry.GetValueType(theName, theType) != keseOK) continue;
    uint32_t theDWord = 0;
    UWideString theString;
    std::vector<uint8_t> theBinary;
    if (theType == kuRegistryDWord) ioRegistry.ReadDWord(theName, theDWord);
    if (theType == kuRegistryString) ioRegistry.ReadString(theName, theString);
    if (theType == kuRegistryBinary) ioRegistry.ReadBinary(theName, theBinary);
  }
  std::vector<std::string> theKeys;
  ioRegistry.GetSubKeyNames(theKeys);
  // Depth starts at 0 for "Software", so keys down to four levels below it are opened. With 16
  // children followed per key, the deepest level holds at most 16^4 = 65536 visits.
  if (inDepth >= 4) return;
  for (size_t i = 0; i < theKeys.size() && i < 16; ++i)
    Walk(ioRegistry, inPath.empty() ? theKeys[i] : inPath + "\\" + theKeys[i], inDepth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const std::string sUser = MakeFolder("user");
  static const std::string sMachine = MakeFolder("machine");
  if (sUser.empty() || sMachine.empty() || inSize > (1u << 20)) return 0;
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the registry reads it.
  std::ofstream(sUser + "/" + URegistry::kFileName, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(inData), static_cast<std::streamsize>(inSize));
  URegistry::SetFolders(sUser, sMachine);
  {
    // The inner scope destroys the registry before the pending changes are discarded.
    URegistry theRegistry;
    Walk(theRegistry, "Software", 0);
    theRegistry.CloseKey();
  }
  URegistry::DiscardPendingChanges();
  return 0;
}

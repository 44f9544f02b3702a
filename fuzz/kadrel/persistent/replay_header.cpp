// Fuzzes the head of a recorded game as the replay file screen reads it: the
// leading block (a value and an exported version text), the set-up block
// with the game options, and, for a recording that passes, the set-up block
// read again as the playback takes it. A recording that passes must have
// carried this program's version text and leave the file just after its
// leading block, with no error text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fs/FSFile.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/persistent/KDGameSetupBlock.h"

namespace {
const std::filesystem::path& Folder() {
  static const std::filesystem::path sFolder = [] {
    std::string theTemplate = (std::filesystem::temp_directory_path() / "fuzzreplayXXXXXX").string();
    if (::mkdtemp(theTemplate.data()) == nullptr) std::abort();
    return std::filesystem::path(theTemplate);
  }();
  return sFolder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > 1u << 16) return 0;
  {
    std::ofstream theOut(Folder() / "play.kdr", std::ios::binary | std::ios::trunc);
    theOut.write(reinterpret_cast<const char*>(inData), static_cast<std::streamsize>(inSize));
  }
  static const UWideString sVersion("1.0.7");
  FSFileSpec theSpec("", Folder().string(), "play.kdr");
  if (theSpec.Open(kfsOpenRead) != keseOK) return 0;
  UWideString theError;
  uint32_t theValue = 0;
  if (KDReadScenarioOptions(theSpec, theError, theValue, sVersion)) {
    uint32_t theLength = 0;
    if (inSize < 8) std::abort();
    std::memcpy(&theLength, inData + 4, sizeof theLength);
    if (theSpec.GetPosition() != 8u + theLength || !theError.IsEmpty()) std::abort();
    KDGameOptions theOptions;
    uint32_t theSeed = 0;
    KDReadGameSetupBlock(theSpec, theOptions, theSeed);
  }
  theSpec.Close();
  return 0;
}

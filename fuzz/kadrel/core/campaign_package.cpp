// Fuzzes the campaign package reader: the input is a package (an archive,
// its CRCs made valid) put where the game finds campaigns, then read for
// play and read with every listed scenario checked, as the campaign screens
// and the editor read it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fs/FSPath.h"
#include "fuzz/FuzzSeal.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDGlobals.h"

namespace {
void RemoveDataFolder() {
  std::error_code theError;
  std::filesystem::remove_all(gStartupDirectory, theError);
}

/// A start-up folder for the run, removed when the fuzzer exits.
bool MakeDataFolder() {
  char theTemplate[] = "/tmp/orvane-fuzz-campaign-XXXXXX";
  const char* const theFolder = mkdtemp(theTemplate);
  if (theFolder == nullptr) return false;
  gStartupDirectory = std::string(theFolder) + "/";
  std::atexit(RemoveDataFolder);
  std::filesystem::create_directories(gStartupDirectory + "data/Campaigns");
  std::filesystem::create_directories(gStartupDirectory + "data/Scenarios");
  std::ofstream(gStartupDirectory + "data/Scenarios/intro.scn") << "a scenario";
  gDataPath = new FSPath("", gStartupDirectory + "data");
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sReady = MakeDataFolder();
  if (!sReady || inSize > (1u << 20)) return 0;
  std::vector<unsigned char> theBytes(inData, inData + inSize);
  fuzz::SealArchive(theBytes);
  std::ofstream(gStartupDirectory + "data/Campaigns/Fuzz.kda", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(theBytes.data()), static_cast<std::streamsize>(theBytes.size()));
  for (const bool theCheck : {false, true}) {
    KDCampaign theCampaign;
    UWideString theError;
    theCampaign.ReadFromArchive("Campaigns\\Fuzz.kda", theError, theCheck);
  }
  return 0;
}

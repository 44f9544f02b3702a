// Fuzzes a campaign progress record as the campaign scenario selection uses
// it: the input is the progress archive (its CRCs made valid) put where the
// game keeps the player's progress, read, and its completed names turned
// into the scenario lines of a five-scenario campaign, with and without
// every scenario shown. Each line must start a scenario of the campaign.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSeal.h"
#include "kadrel/core/KDCampaignProgress.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUIECampaignScreenEvents.h"

namespace {
constexpr int32_t kChecksum = 1234;

void RemoveFolder() {
  std::error_code theError;
  std::filesystem::remove_all(gStartupDirectory, theError);
}

bool MakeFolder() {
  char theTemplate[] = "/tmp/orvane-fuzz-progress-XXXXXX";
  const char* const theFolder = mkdtemp(theTemplate);
  if (theFolder == nullptr) return false;
  gStartupDirectory = std::string(theFolder) + "/";
  std::atexit(RemoveFolder);
  return true;
}

std::string HostPath(const std::string& inRelative) {
  std::string thePath = gStartupDirectory + inRelative;
  for (char& theChar : thePath) {
    if (theChar == '\\') theChar = '/';
  }
  return thePath;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sReady = MakeFolder();
  if (!sReady || inSize > (1u << 20)) return 0;
  std::vector<unsigned char> theBytes(inData, inData + inSize);
  fuzz::SealArchive(theBytes);
  const std::string thePath =
      HostPath(KDCampaignProgress::GetFileName(UWideString("default"), UWideString("Fuzz"), kChecksum));
  std::filesystem::create_directories(std::filesystem::path(thePath).parent_path());
  std::ofstream(thePath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(theBytes.data()), static_cast<std::streamsize>(theBytes.size()));
  KDCampaignProgress theProgress;
  if (theProgress.Read(UWideString("default"), UWideString("Fuzz"), kChecksum) != keseOK) return 0;
  std::vector<KDCCScenario> theScenarios;
  for (const char* theName : {"s1", "s2", "s3", "s4", "s5"}) theScenarios.push_back({UWideString(theName), UWideString()});
  for (const bool theShowAll : {false, true}) {
    int32_t theSelected = -1;
    const std::vector<KDCSSLine> theLines =
        KDMakeCampaignScenarioLines(theScenarios, theProgress.GetScenarioNames(), theShowAll, " *", theSelected);
    if (theLines.size() > theScenarios.size() || theSelected < 0 ||
        (!theLines.empty() && static_cast<size_t>(theSelected) >= theLines.size())) {
      std::abort();
    }
    for (const KDCSSLine& theLine : theLines) {
      if (theLine.mScenario >= theScenarios.size()) std::abort();
    }
  }
  return 0;
}

// Fuzzes the scenario-information screen and the two saved-game information
// texts over arbitrary saved-game and scenario bytes: whatever the header
// holds, the texts are built or refused, a chosen scenario's pages open, and
// every medium the screen finds lies inside its own folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ui/UIEvent.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/ui/KDUIEScenarioEvents.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"

namespace {
/// This run's data folder with the folders the screen looks in.
std::filesystem::path Folder() {
  static const std::filesystem::path sFolder = [] {
    std::string theTemplate = (std::filesystem::temp_directory_path() / "fuzzinfoXXXXXX").string();
    const std::filesystem::path theFolder = ::mkdtemp(theTemplate.data()) != nullptr ? theTemplate : "fuzzinfo";
    for (const char* theSub : {"Saved Games", "Scenarios", "Movies", "Sounds"}) {
      std::filesystem::create_directories(theFolder / "data" / theSub);
    }
    // Media a scenario may name, and one outside every media folder.
    std::ofstream(theFolder / "data" / "Scenarios" / "Map.jpg") << "x";
    std::ofstream(theFolder / "data" / "Movies" / "Intro.bik") << "x";
    std::ofstream(theFolder / "data" / "Sounds" / "Voice.mp3") << "x";
    std::ofstream(theFolder / "data" / "Secret.jpg") << "x";
    gDataPath = new FSPath("", (theFolder / "data").string());
    return theFolder;
  }();
  return sFolder;
}

bool Inside(const FSFileSpec* inFile, const std::string& inFolder) {
  return inFile == nullptr || inFile->GetFileName().rfind(inFolder, 0) == 0;
}

void Run(UIEvent* inEvent) {
  if (inEvent == nullptr) std::abort();
  inEvent->ProcessEvent(nullptr, 0);
  inEvent->Dereference();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20) || inSize == 0) return 0;
  const bool theScenario = (inData[0] & 1) != 0;
  const char* const theFolder = theScenario ? "Scenarios\\" : "Saved Games\\";
  const char* const theName = theScenario ? "F.scn" : "F.kds";
  std::ofstream(Folder() / "data" / (theScenario ? "Scenarios" : "Saved Games") / theName, std::ios::binary)
      .write(reinterpret_cast<const char*>(inData + 1), static_cast<std::streamsize>(inSize - 1));
  FSFileSpec theSpec;
  if (KDFindFileInDataPath(UWideString(theName), UWideString(theFolder), theSpec) != keseOK) std::abort();
  for (uint32_t theStyle = 0; theStyle < 8; ++theStyle) {
    KDGameInformationStyle theInformation;
    theInformation.mControl = (theStyle & 1) != 0;
    theInformation.mMarkScenario = (theStyle & 2) != 0;
    theInformation.mEditor = (theStyle & 4) != 0;
    std::string theText;
    // A header read gives at least its label lines.
    if (KDBuildGameInformation(theSpec, theInformation, theText) && theText.empty()) std::abort();
  }
  if (!theScenario) return 0;
  KDUISCIFormManager* const theManager = KDUISCIFormManager::Get();
  theManager->Reset();
  if (!KDChooseScenario("F")) return 0;
  if (theManager->GetScenarioFile() == nullptr) std::abort();
  Run(KDCreateScenarioFormEvent(7));
  for (uint32_t theID = 95; theID <= 99; ++theID) Run(KDCreateScenarioEvent(nullptr, theID));
  if (!Inside(theManager->GetPictureFile(), "Scenarios\\") || !Inside(theManager->GetMovieFile(), "Movies\\") ||
      !Inside(theManager->GetSoundFile(), "Sounds\\")) {
    std::abort();
  }
  Run(KDCreateScenarioFormEvent(10));
  return 0;
}

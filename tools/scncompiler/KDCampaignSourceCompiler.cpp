/*
 * Checks a parsed campaign source and packs its scenarios into a campaign package. The constructor
 * walks the sections once, takes the texts from the single [campaign] section and the file names
 * from the [scenario] sections after it, and throws at the first line that does not fit. Write
 * then draws the map picture, looks up each scenario in the data folder for its title and hands
 * the whole to KDCampaign. The scenario files must therefore exist before Write is called, and the
 * source must outlive the compiler, which keeps a reference to it.
 */
#include "tools/scncompiler/KDCampaignSourceCompiler.h"

#include <cstdint>
#include <fstream>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/u/UWideString.h"
#include "kadrel/core/KDCCScenario.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDCampaignScenarioReader.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/core/KDGlobals.h"

namespace {

// Both sides go into the picture's header as two bytes, low byte first: 256 becomes 0, 1 and 192
// becomes 192, 0.
constexpr int kMapWidth = 256, kMapHeight = 192;

/// An uncompressed 24-bit picture: plains, a river from the north-west and
/// a road of three stops, one for each scenario.
void DrawMap(const std::string& inPath, size_t inStops) {
  std::ofstream theFile(inPath, std::ios::binary);
  const uint8_t theHeader[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 kMapWidth & 0xFF, kMapWidth >> 8, kMapHeight & 0xFF, kMapHeight >> 8, 24, 0x20};
  theFile.write(reinterpret_cast<const char*>(theHeader), sizeof(theHeader));
  for (int y = 0; y < kMapHeight; ++y) {
    for (int x = 0; x < kMapWidth; ++x) {
      // Blue, green, red: parchment, the river, the road and its stops.
      uint8_t b = 150, g = 196, r = 214;
      // The left bank moves one point right every two rows and jogs by 3 in every other band of
      // eight rows: row 0 gives 40, row 8 gives 40 + 4 + 3 = 47, row 16 gives 48.
      const int theRiver = 40 + y / 2 + ((y / 8) % 2) * 3;
      if (x >= theRiver && x < theRiver + 7) b = 190, g = 140, r = 70;
      // The order of these tests is the order of the layers: the road overwrites the river, and
      // the stops below overwrite the road.
      if (y >= 94 && y < 98) b = 60, g = 90, r = 120;
      for (size_t s = 0; s < inStops; ++s) {
        // The stops spread evenly between margins of 32 points: three stand at 32, 128 and 224. A
        // single stop divides by 1 instead of 0 and stands at 32.
        const int cx = 32 + static_cast<int>(s) * (kMapWidth - 64) / (inStops > 1 ? static_cast<int>(inStops) - 1 : 1);
        if ((x - cx) * (x - cx) + (y - 96) * (y - 96) < 36) b = 30, g = 30, r = 160;
      }
      const uint8_t thePoint[3] = {b, g, r};
      theFile.write(reinterpret_cast<const char*>(thePoint), 3);
    }
  }
}

}  // namespace

KDCampaignSourceCompiler::KDCampaignSourceCompiler(const KDScenarioSource& inSource) : mSource(inSource) {
  bool theHead = false;
  for (const KDScenarioSection& theSection : inSource.GetSections()) {
    // Once the head is read, a second [campaign] fails this test and the next one, and so ends in
    // the final else with the error.
    if (theSection.mKind == "campaign" && !theHead) {
      theHead = true;
      for (const KDScenarioField& theField : theSection.mFields) {
        // The pointer serves twice: null marks an unknown field, and comparing it with &mName and
        // &mMap picks the texts that must be plain file names.
        std::string* const theTarget = theField.mName == "Name"          ? &mName
                                       : theField.mName == "Author"      ? &mAuthor
                                       : theField.mName == "Email"       ? &mEmail
                                       : theField.mName == "Description" ? &mDescription
                                       : theField.mName == "Map"         ? &mMap
                                                                         : nullptr;
        if (theTarget == nullptr) throw inSource.Error(theField.mLine, "unknown field " + theField.mName);
        *theTarget = inSource.Text(theField);
        // The name and the map become file names in the game's folders.
        if ((theTarget == &mName || theTarget == &mMap) && !KDIsPlainFileName(UWideString(*theTarget))) {
          throw inSource.Error(theField.mLine, theField.mName + " must be a plain file name");
        }
      }
    } else if (theSection.mKind == "scenario" && theHead) {
      const KDScenarioField* const theFile = theSection.Find("File");
      // Finding File and counting exactly one field together rule out a second File as well as any
      // other field.
      if (theFile == nullptr || theSection.mFields.size() != 1) {
        throw inSource.Error(theSection.mLine, "a scenario takes one field, File");
      }
      mScenarios.push_back(inSource.Text(*theFile));
      if (!KDIsPlainFileName(UWideString(mScenarios.back()))) {
        throw inSource.Error(theFile->mLine, "File must be a plain file name");
      }
    } else {
      throw inSource.Error(theSection.mLine, "expected [campaign] once, first, then [scenario] sections");
    }
  }
  if (!theHead || mName.empty()) throw inSource.Error(1, "the campaign needs a Name");
  if (mScenarios.empty()) throw inSource.Error(1, "the campaign needs a scenario");
}

std::string KDCampaignSourceCompiler::GetPackagePath(const std::string& inGame) const {
  return inGame + "/data/Campaigns/" + mName + kkdCampaignArchiveExtension;
}

void KDCampaignSourceCompiler::Write(const std::string& inGame) const {
  // The picture goes under inGame while the scenarios are looked up under gStartupDirectory, so
  // the two must be the same folder. Without a Map nothing is drawn.
  if (!mMap.empty()) DrawMap(inGame + "/data/Scenarios/" + mMap, mScenarios.size());
  // The game's own data folder, as the campaign editor names it.
  const std::string theData = gStartupDirectory + kkdDataFolder;
  std::vector<KDCCScenario> theScenarios;
  FSPath theFolder("", theData + kkdScenariosFolder);
  KDCampaignScenarioReader* const theReader = KDGetCampaignScenarioReader();
  for (const std::string& theName : mScenarios) {
    KDCCScenario theEntry;
    theEntry.mFileName = UWideString(theName);
    FSFileSpec theFile;
    KDCampaignScenarioInfo theInfo;
    // FindFile has to come first, since it fills theFile for ReadHeader. A missing reader counts
    // as an unreadable scenario.
    if (theFolder.FindFile(theName, theFile) != keseOK || theReader == nullptr ||
        theReader->ReadHeader(theFile, theInfo) != keseOK) {
      throw mSource.Error(1, "no readable scenario " + theName);
    }
    // The title comes from the scenario file's own header; the source gives just the file name.
    theEntry.mTitle = theInfo.mTitle;
    theScenarios.push_back(theEntry);
  }
  KDCampaign theCampaign;
  theCampaign.SetDataDirectory(theData);
  theCampaign.SetCampaignName(UWideString(mName));
  theCampaign.SetAuthorName(UWideString(mAuthor));
  theCampaign.SetAuthorEmail(UWideString(mEmail));
  theCampaign.SetCampaignDescription(UWideString(mDescription));
  theCampaign.SetBackgroundImage(UWideString(mMap));
  theCampaign.SetScenarios(theScenarios);
  UWideString theError;
  if (!theCampaign.WritePackage(theError)) throw mSource.Error(1, "the package was refused: " + theError.ToUTF8());
}

// A throw-away start-up folder with a data folder, a string table whose texts
// name their ids, a sound search path and a scenario reader that answers from
// a table, for the campaign tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/se/SESoundManager.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDCampaignScenarioReader.h"
#include "kadrel/core/KDDataPathServices.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDKadrel.h"

class KDCampaignTestReader : public KDCampaignScenarioReader {
 public:
  ESResult ReadHeader(FSFileSpec& inFile, KDCampaignScenarioInfo& outInfo) override {
    if (!inFile.GetExists()) return keseFileNotFound;
    const auto theEntry = mHeaders.find(BareName(inFile.GetFileName()));
    if (theEntry == mHeaders.end()) return keseCorruptData;
    outInfo = theEntry->second;
    return keseOK;
  }
  ESResult ReadEffects(const std::string& inName, std::vector<KDCampaignEffect>& outEffects) override {
    const auto theEntry = mEffects.find(BareName(inName));
    outEffects = theEntry == mEffects.end() ? std::vector<KDCampaignEffect>() : theEntry->second;
    return keseOK;
  }
  static std::string BareName(const std::string& inName) {
    const size_t theSeparator = inName.find_last_of("\\/");
    return theSeparator == std::string::npos ? inName : inName.substr(theSeparator + 1);
  }

  std::map<std::string, KDCampaignScenarioInfo> mHeaders;        ///< by bare file name
  std::map<std::string, std::vector<KDCampaignEffect>> mEffects;  ///< by bare file name
};

/// The four tags every package must have.
inline std::vector<std::pair<std::string, std::string>> KDCampaignRequiredTags() {
  return {{"CampaignName", "Saga"}, {"CampaignDescription", "Told"}, {"AuthorName", "Ana"},
          {"AuthorEmail", "ana@example.org"}};
}

/// The bytes of a package's scenario list: the texts serialised in order.
inline std::string KDCampaignListBytes(const std::vector<std::string>& inList) {
  FSMemoryFile theList;
  for (const std::string& theText : inList) UWideString(theText).Save(theList);
  return std::string(reinterpret_cast<const char*>(theList.GetData()), theList.GetLength());
}

/// Writes the package "Campaigns\" + inName + ".kda" in the data folder of
/// the start-up directory, with the tags given and the scenario list's bytes.
inline void KDWriteCampaignPackage(const std::string& inName,
                                   const std::vector<std::pair<std::string, std::string>>& inTags,
                                   const std::string& inListBytes) {
  const std::filesystem::path theList =
      std::filesystem::path(gStartupDirectory) / "data" / "Campaigns" / "kdn1ve1s_ScenarioList.txt";
  std::filesystem::create_directories(theList.parent_path());
  std::ofstream(theList, std::ios::binary) << inListBytes;
  FSArchive theArchive(FSFileSpec("", gStartupDirectory + kkdDataFolder, "Campaigns\\" + inName + ".kda"));
  for (const auto& theTag : inTags) theArchive.SetTag(theTag.first, theTag.second);
  ASSERT_EQ(keseOK, theArchive.Create(gStartupDirectory + kkdDataFolder, {"Campaigns\\kdn1ve1s_ScenarioList.txt"},
                                      kkdCampaignArchiveBlockSize));
  theArchive.Close();
  std::filesystem::remove(theList);
}

class KDCampaignFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string theTest = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string theFolder = "kdcampaign_" + theTest;
    for (char& theCharacter : theFolder) {
      if (theCharacter == '/') theCharacter = '_';
    }
    mRoot = std::filesystem::temp_directory_path() / theFolder;
    std::filesystem::remove_all(mRoot);
    mStart = mRoot / "game";
    for (const char* theSub : {"data/Campaigns", "data/Scenarios", "data/Sounds/High", "data/Sounds/Low", "Users/default"}) {
      std::filesystem::create_directories(mStart / theSub);
    }
    mSavedStartup = gStartupDirectory;
    gStartupDirectory = mStart.string() + "/";
    mStrings = new UResourceFile();
    for (uint32_t theId : {7114u, 7115u, 7120u, 7121u, 7122u, 7123u, 7124u, 7125u, 7126u, 7127u, 7152u, 7163u,
                           7164u, 10097u, 31847u}) {
      mStrings->SetString(theId, UWideString("S" + std::to_string(theId) + " %s|%s"));
    }
    mStrings->SetString(20009, UWideString("<none>"));
    gResource = mStrings;
    KDSetDataSearchPath();
    FSPath* theSounds = new FSPath();
    const std::string theData = gStartupDirectory + kkdDataFolder;
    theSounds->AddDirectory("", theData + "Sounds\\High\\", true);
    theSounds->AddDirectory("", theData + "Sounds\\Low\\", true);
    theSounds->AddDirectory("", theData + "Sounds\\", true);
    gSoundManager = new SESoundManager(theSounds, nullptr, 0, 0);
    theSounds->Dereference();
    KDSetCampaignScenarioReader(&mReader);
    for (uint32_t& theNumber : gCampaignNumbers) theNumber = 1;
  }

  void TearDown() override {
    KDSetCampaignScenarioReader(nullptr);
    delete gSoundManager;
    gSoundManager = nullptr;
    KDReleaseDataPath();
    gResource = nullptr;
    delete mStrings;
    gStartupDirectory = mSavedStartup;
    std::filesystem::remove_all(mRoot);
  }

  /// Writes a file below the data folder (name with '/').
  void WriteData(const std::string& inName, const std::string& inBytes) {
    const std::filesystem::path thePath = mStart / "data" / inName;
    std::filesystem::create_directories(thePath.parent_path());
    std::ofstream(thePath, std::ios::binary) << inBytes;
  }
  bool DataExists(const std::string& inName) const { return std::filesystem::exists(mStart / "data" / inName); }

  /// A scenario file with a header the reader knows.
  void AddScenario(const std::string& inFile, const std::string& inTitle, const std::string& inSound = "",
                   const std::string& inPicture = "", std::vector<KDCampaignEffect> inEffects = {}) {
    WriteData("Scenarios/" + inFile, "scenario bytes of " + inFile);
    mReader.mHeaders[inFile] = {UWideString(inTitle), UWideString(inSound), UWideString(inPicture)};
    mReader.mEffects[inFile] = std::move(inEffects);
  }

  /// A package made directly: the tags given and a scenario list of inList
  /// (file name, title pairs; an odd count leaves a file name unpaired).
  void WritePackageFile(const std::string& inName, const std::vector<std::pair<std::string, std::string>>& inTags,
                        const std::vector<std::string>& inList) {
    KDWriteCampaignPackage(inName, inTags, KDCampaignListBytes(inList));
  }
  /// The same with the scenario list's bytes as they are given.
  void WritePackageBytes(const std::string& inName, const std::vector<std::pair<std::string, std::string>>& inTags,
                         const std::string& inListBytes) {
    KDWriteCampaignPackage(inName, inTags, inListBytes);
  }

  /// The id a fixture string starts with ("S7164 …" → 7164), 0 for others.
  static uint32_t StringId(const UWideString& inText) {
    const std::string theText = inText.ToUTF8();
    if (theText.size() < 2 || theText[0] != 'S') return 0;
    return static_cast<uint32_t>(std::stoul(theText.substr(1)));
  }

  std::filesystem::path mRoot;
  std::filesystem::path mStart;
  std::string mSavedStartup;
  UResourceFile* mStrings = nullptr;
  KDCampaignTestReader mReader;
};

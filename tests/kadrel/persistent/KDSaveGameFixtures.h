// Shared set-up of the saved-game tests: a temporary start-up folder, the
// section prototypes (the real helpers, and small stand-ins for the
// scenario, effect, environment and zone sections whose classes do not
// exist yet), and a world with two human players to save.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "engine/fs/FSChunk.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/u/UShutdown.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace kdtest {

/// A section of four bytes under any tag.
class KDTestSection : public FSPersistent {
 public:
  explicit KDTestSection(uint32_t inTag, uint32_t inValue = 0) : FSPersistent(inTag), mValue(inValue) {}
  ESResult Restore(uint32_t, uint32_t, FSBasicFile& inFile) override { return inFile.Read(mValue); }
  ESResult Persist(uint32_t, uint32_t, FSBasicFile& outFile) override { return outFile.Write(mValue); }
  FSPersistent* CreateInstance() const override { return new KDTestSection(mTagID); }
  uint32_t mValue;
};

inline FSPersistent* MakeTestPrototype(uint32_t inID) {
  switch (inID) {
    case kkdcidEffects:
    case kkdcidEnvironment:
    case kkdcidZones:
      return new KDTestSection(inID);
    default:
      return KDMakeHelperPrototype(inID);
  }
}

inline void RegisterSectionsOnce() {
  static std::once_flag sOnce;
  std::call_once(sOnce, [] {
    FSPersistentList::Shutdown(true);
    KDSetSectionPrototypeMaker(&MakeTestPrototype);
    KDRegisterPersistentTypes();
    UResetShutdown();
    KDSetSaveSectionSource(kkdcidEffects, [] { return static_cast<FSPersistent*>(new KDTestSection(10, 1010)); });
    KDSetSaveSectionSource(kkdcidEnvironment, [] { return static_cast<FSPersistent*>(new KDTestSection(12)); });
    KDSetSaveSectionSource(kkdcidZones, [] { return static_cast<FSPersistent*>(new KDTestSection(13)); });
  });
}

/// Header bytes and one stand-in chunk per id.
inline std::vector<unsigned char> MakeFileBytes(uint32_t inMajor, uint32_t inMinor, const std::vector<uint32_t>& inIDs,
                                                uint32_t inSaveTime = 1234) {
  KDPSaveGameHeader theHeader;
  theHeader.mMajorVersion = inMajor;
  theHeader.mMinorVersion = inMinor;
  theHeader.mSectionIDs = inIDs;
  theHeader.mSaveTime = inSaveTime;
  FSMemoryFile theFile(1024, true, 1000);
  EXPECT_EQ(theHeader.Save(2, 25, theFile), keseOK);
  if (inMajor < 2 || (inMajor == 2 && inMinor < 24)) {
    // Options of files before 2.24 have no flag H: find its byte by writing
    // the header again with the flag set, and take it out.
    theHeader.mGameOptions.mFlagH = 1;
    FSMemoryFile theOther(1024, true, 1000);
    EXPECT_EQ(theHeader.Save(2, 25, theOther), keseOK);
    std::vector<unsigned char> theBytes = theFile.GetBytes();
    size_t theAt = 0;
    while (theAt < theBytes.size() && theBytes[theAt] == theOther.GetBytes()[theAt]) ++theAt;
    theBytes.erase(theBytes.begin() + static_cast<std::ptrdiff_t>(theAt));
    theFile.Clear();
    theFile.Write(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  }
  for (const uint32_t theID : inIDs) {
    // The scenario section is the real, empty scenario.
    KDTestSection theSection(theID, theID * 7);
    KDScenarioManager theScenario;
    FSChunk theChunk;
    EXPECT_EQ(theChunk.SavePersistentToChunk(
                  2, 25, theID == kkdcidScenarioManager ? static_cast<FSPersistent&>(theScenario) : theSection),
              keseOK);
    theChunk.CompressData();
    EXPECT_EQ(theChunk.SaveChunkToFile(theFile), keseOK);
  }
  theFile.Write(inSaveTime);
  return theFile.GetBytes();
}

inline const std::vector<uint32_t> kWrittenOrder = {1, 2, 4, 3, 6, 10, 12, 13, 5, 7, 8, 11};

class KDSaveGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSectionsOnce();
    // The program makes the calamity manager when it reads the classes at
    // start-up; made only by a save's calamity section, it would join the
    // world's checksum between the save and the comparison after the load.
    KDCalamityManager::Instance();
    mFolder = std::filesystem::temp_directory_path() /
              ("kdsavegame-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder / "Saved Games");
    mOldStartup = gStartupDirectory;
    gStartupDirectory = mFolder.string() + "/";
    gWorld.mPlayers[1] = new KDHumanPlayer(UWideString("A"), 1);
    gWorld.mPlayers[2] = new KDHumanPlayer(UWideString("B"), 2);
    gWorld.mNumberOfPlayers = 3;
    gWorld.mScenarioPlayerCount = 3;
    gWorld.mLocalPlayerIndex = 1;
    gWorld.mMap = new KDMap(8, 8, 3, 0);
    gWorld.mTileTerrainMap.clear();
  }
  void TearDown() override {
    for (RTSPlayer*& thePlayer : gWorld.mPlayers) {
      delete thePlayer;
      thePlayer = nullptr;
    }
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gStartupDirectory = mOldStartup;
    std::filesystem::remove_all(mFolder);
  }
  std::filesystem::path SavedGame(const std::string& inName) const { return mFolder / "Saved Games" / inName; }
  static void WriteBytes(const std::filesystem::path& inPath, const std::vector<unsigned char>& inBytes) {
    std::ofstream theStream(inPath, std::ios::binary);
    theStream.write(reinterpret_cast<const char*>(inBytes.data()), static_cast<std::streamsize>(inBytes.size()));
  }
  static std::vector<unsigned char> ReadBytes(const std::filesystem::path& inPath) {
    std::ifstream theStream(inPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(theStream), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path mFolder;
  std::string mOldStartup;
};

}  // namespace kdtest

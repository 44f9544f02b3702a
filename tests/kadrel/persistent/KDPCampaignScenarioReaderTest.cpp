// The campaign code's scenario reader: the header's description fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/persistent/KDPCampaignScenarioReader.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "KDSaveGameFixtures.h"
#include "engine/fs/FSChunk.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {

class KDPCampaignScenarioReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    mFolder = std::filesystem::temp_directory_path() / ("orvane-campaign-reader-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }
  std::filesystem::path mFolder;
};

TEST_F(KDPCampaignScenarioReaderTest, HeaderGivesTitleSoundAndPicture) {
  KDPSaveGameHeader theHeader;
  theHeader.mMajorVersion = 2;
  theHeader.mMinorVersion = 25;
  theHeader.mScenarioDescription.mScenarioName = UWideString("The Ford");
  theHeader.mScenarioDescription.mSound = UWideString("ford_intro");
  theHeader.mScenarioDescription.mPicture = UWideString("ford_map");
  FSMemoryFile theBytes;
  // The file consists of the header alone, without a section behind it. That is enough here,
  // because title, sound and picture are all part of the header's description.
  ASSERT_EQ(theHeader.Persist(2, 25, theBytes), keseOK);
  FSFileSpec theFile("", mFolder.string() + "/", "ford.scn");
  ASSERT_EQ(theBytes.Save(theFile), keseOK);

  KDCampaignScenarioInfo theInfo;
  // A second file object makes the read independent of whatever position or open state the save
  // left in the first one.
  FSFileSpec theReadFile("", mFolder.string() + "/", "ford.scn");
  ASSERT_EQ(KDGetPCampaignScenarioReader().ReadHeader(theReadFile, theInfo), keseOK);
  EXPECT_EQ(theInfo.mTitle, UWideString("The Ford"));
  EXPECT_EQ(theInfo.mSoundName, UWideString("ford_intro"));
  EXPECT_EQ(theInfo.mPictureName, UWideString("ford_map"));
}

TEST_F(KDPCampaignScenarioReaderTest, DamagedHeaderIsAnErrorAndStartUpRegistersTheReader) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the reader opens it.
  std::ofstream(mFolder / "junk.scn") << "not a scenario";
  KDCampaignScenarioInfo theInfo;
  FSFileSpec theFile("", mFolder.string() + "/", "junk.scn");
  EXPECT_NE(KDGetPCampaignScenarioReader().ReadHeader(theFile, theInfo), keseOK);

  // Any earlier registration is cleared, so the reader found below can only come from the call
  // that follows. That call's result is dropped because its side effect is what counts.
  KDSetCampaignScenarioReader(nullptr);
  (void)KDGetSaveLoadHooks();
  // Addresses are compared: the registered reader has to be the one shared object, not an equal
  // one.
  EXPECT_EQ(KDGetCampaignScenarioReader(), &KDGetPCampaignScenarioReader());
}

TEST_F(KDPCampaignScenarioReaderTest, TheScenarioSectionGivesEachEffectsSoundFields) {
  // The section types have to be registered before a section is saved or read. The helper can be
  // called by several tests in one program.
  kdtest::RegisterSectionsOnce();
  KDScenarioManager theManager;
  auto theSound = std::make_unique<KDSMEffect>(UWideString("horn"), 4);
  theSound->mMediaName = "horn.wav";
  auto theAnimation = std::make_unique<KDSMEffect>(UWideString("dance"), 1);
  // The second effect has a subtype besides its media name. It must come back in the third entry
  // of the sub-kinds, while the first effect has kind 4 and needs none.
  theAnimation->mObjectSubtype = 15;
  theAnimation->mMediaName = "drums.wav";
  theManager.mEffects.push_back(std::move(theSound));
  theManager.mEffects.push_back(std::move(theAnimation));
  KDPSaveGameHeader theHeader;
  theHeader.mMajorVersion = 2;
  theHeader.mMinorVersion = 25;
  // The header announces the section that follows it, so this list has to match the chunk appended
  // below.
  theHeader.mSectionIDs = {kkdcidScenarioManager};
  FSMemoryFile theFile(1024, true, 1000);
  ASSERT_EQ(theHeader.Save(2, 25, theFile), keseOK);
  FSChunk theChunk;
  ASSERT_EQ(theChunk.SavePersistentToChunk(2, 25, theManager), keseOK);
  // The order matters: the chunk is filled, then compressed, then written behind the header.
  theChunk.CompressData();
  ASSERT_EQ(theChunk.SaveChunkToFile(theFile), keseOK);
  // Writing left the position at the end, and the reader starts with the header.
  ASSERT_EQ(theFile.SetPosition(0), keseOK);

  std::vector<KDCampaignEffect> theEffects;
  const ESResult theResult = KDPCampaignScenarioReader::ReadEffectsFromMemory(theFile, theEffects);
  ASSERT_EQ(theResult, keseOK);
  // A fatal check, since the entries at 1 and 2 are accessed next.
  ASSERT_EQ(theEffects.size(), 3u);  // the built-in effect first
  EXPECT_EQ(theEffects[1].mKind, 4);
  EXPECT_EQ(theEffects[1].mSoundName, UWideString("horn.wav"));
  EXPECT_EQ(theEffects[2].mKind, 1);
  EXPECT_EQ(theEffects[2].mSubKinds[2], 15);
  EXPECT_EQ(theEffects[2].mSoundName, UWideString("drums.wav"));
}

}  // namespace

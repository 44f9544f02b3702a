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
#include "kadrel/persistent/KDSaveLoadHooks.h"

namespace {

class KDPCampaignScenarioReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  ASSERT_EQ(theHeader.Persist(2, 25, theBytes), keseOK);
  FSFileSpec theFile("", mFolder.string() + "/", "ford.scn");
  ASSERT_EQ(theBytes.Save(theFile), keseOK);

  KDCampaignScenarioInfo theInfo;
  FSFileSpec theReadFile("", mFolder.string() + "/", "ford.scn");
  ASSERT_EQ(KDGetPCampaignScenarioReader().ReadHeader(theReadFile, theInfo), keseOK);
  EXPECT_EQ(theInfo.mTitle, UWideString("The Ford"));
  EXPECT_EQ(theInfo.mSoundName, UWideString("ford_intro"));
  EXPECT_EQ(theInfo.mPictureName, UWideString("ford_map"));
}

TEST_F(KDPCampaignScenarioReaderTest, DamagedHeaderIsAnErrorAndStartUpRegistersTheReader) {
  std::ofstream(mFolder / "junk.scn") << "not a scenario";
  KDCampaignScenarioInfo theInfo;
  FSFileSpec theFile("", mFolder.string() + "/", "junk.scn");
  EXPECT_NE(KDGetPCampaignScenarioReader().ReadHeader(theFile, theInfo), keseOK);

  KDSetCampaignScenarioReader(nullptr);
  (void)KDGetSaveLoadHooks();
  EXPECT_EQ(KDGetCampaignScenarioReader(), &KDGetPCampaignScenarioReader());
}

}  // namespace

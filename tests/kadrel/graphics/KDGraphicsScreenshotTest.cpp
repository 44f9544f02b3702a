// Screenshots through the graphics thread: file names, formats, reserved
// names, the preference that forbids them and a folder that cannot be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ui/UIManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDScreenCaptureRequest.h"

namespace {

namespace fs = std::filesystem;

// The fixture hands QuerySettings to KDGraphics, so a test sets its preferences by writing here
// before it captures. No lock guards the struct, so leave it alone while a capture is under way.
KDGraphicsSettings sSettings;
KDGraphicsSettings QuerySettings() { return sSettings; }

class KDGraphicsScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sSettings = KDGraphicsSettings{};
    // A parameterised test's name contains a slash, as in NamesAndFormats/Bitmap, so its folder
    // lies one level deeper; create_directories below makes the parent as well.
    mFolder = fs::temp_directory_path() /
              ("orvane-shots-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an earlier run would take up numbers and shift the names the tests expect.
    fs::remove_all(mFolder);
    fs::create_directories(mFolder);
    mGraphics = new KDGraphics(&mRasterizer, 0, &mUIManager, 0, QuerySettings);
    mGraphics->SetScreenshotDirectory(mFolder.string() + "/");
  }
  void TearDown() override {
    // The thread is told to quit before its object is deleted, and the folder goes last, once
    // nothing can write into it. The rasterizer and interface are fixture members, so they outlive
    // both steps.
    mGraphics->Quit();
    delete mGraphics;
    fs::remove_all(mFolder);
  }
  // Sorted because directory_iterator promises no order. A missing folder gives an empty list
  // instead of an exception.
  std::vector<std::string> Files() const {
    std::vector<std::string> theNames;
    if (!fs::exists(mFolder)) return theNames;
    for (const auto& theEntry : fs::directory_iterator(mFolder)) theNames.push_back(theEntry.path().filename().string());
    std::sort(theNames.begin(), theNames.end());
    return theNames;
  }
  void Touch(const std::string& inName) { std::ofstream(mFolder / inName) << "x"; }
  // Returns fewer bytes than asked when the file is shorter, and an empty string when it is empty
  // or cannot be opened, because gcount then reports 0.
  std::string FirstBytes(const std::string& inName, size_t inCount) const {
    std::ifstream theFile(mFolder / inName, std::ios::binary);
    std::string theBytes(inCount, '\0');
    theFile.read(theBytes.data(), static_cast<std::streamsize>(inCount));
    theBytes.resize(static_cast<size_t>(theFile.gcount()));
    return theBytes;
  }

  fs::path mFolder;
  GERecordingRasterizer mRasterizer;
  UIManager mUIManager;
  KDGraphics* mGraphics = nullptr;
};

TEST_F(KDGraphicsScreenshotTest, TheFirstFreeNumberIsUsedAndGapsAreFilled) {
  sSettings.mTakeJPGScreenshots = true;
  Touch("KD000.jpg");
  Touch("KD001.jpg");
  mGraphics->CaptureAndWait(kkdCaptureDrawAndSave, false);
  EXPECT_EQ(Files(), (std::vector<std::string>{"KD000.jpg", "KD001.jpg", "KD002.jpg"}));
  // Numbers 001 and 002 are still taken, so only a search that starts again from zero gives 000;
  // counting on from the last shot would give KD003.jpg.
  fs::remove(mFolder / "KD000.jpg");
  mGraphics->CaptureAndWait(kkdCaptureDrawAndSave, false);
  EXPECT_EQ(Files(), (std::vector<std::string>{"KD000.jpg", "KD001.jpg", "KD002.jpg"}));
  EXPECT_EQ(FirstBytes("KD000.jpg", 2), "\xFF\xD8");
}

struct ShotCase {
  const char* mName;
  bool mJPEGPreference;
  bool mPostGame;
  int32_t mMode;
  const char* mPrefix;  ///< of the one file expected
  const char* mSuffix;
  const char* mMagic;  ///< first bytes; "" for an empty reserved file
};

class KDGraphicsShotKind : public KDGraphicsScreenshotTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(KDGraphicsShotKind, NamesAndFormats) {
  const ShotCase& theCase = GetParam();
  sSettings.mTakeJPGScreenshots = theCase.mJPEGPreference;
  mRasterizer.ClearToColour(0.5f, 0.25f, 1.0f, 0, 0);
  mGraphics->CaptureAndWait(theCase.mMode, theCase.mPostGame);
  const std::vector<std::string> theFiles = Files();
  // Must be an ASSERT, since front() on an empty list is undefined.
  ASSERT_EQ(theFiles.size(), 1u);
  const std::string& theName = theFiles.front();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(theName.rfind(theCase.mPrefix, 0), 0u) << theName;
  // The length is compared first because the subtraction is unsigned and would wrap for a short
  // name. For KD000.bmp, 9 - 4 = 5 is where the suffix starts.
  EXPECT_TRUE(theName.size() >= strlen(theCase.mSuffix) &&
              theName.compare(theName.size() - strlen(theCase.mSuffix), std::string::npos, theCase.mSuffix) == 0)
      << theName;
  EXPECT_EQ(FirstBytes(theName, 2), theCase.mMagic);
  if (theCase.mMode == kkdCaptureDrawAndSave) {
    EXPECT_EQ(mRasterizer.CountCalls("ClearDepthStencil"), 1u);
    EXPECT_EQ(mRasterizer.CountCalls("BeginScene"), 1u);
    EXPECT_EQ(mRasterizer.CountCalls("Present"), 0u);  // the shot's frame is not shown
  } else {
    EXPECT_EQ(mRasterizer.CountCalls("BeginScene"), 0u);
  }
  EXPECT_FALSE(mGraphics->GetTakingScreenshot());
}

// The post-game case leaves the JPEG preference off and still expects a .jpg; the part of its name
// between prefix and suffix is not checked. Mode 1024 lacks the draw-and-save value, so the file
// is created but stays empty and no scene is drawn.
INSTANTIATE_TEST_SUITE_P(
    Shots, KDGraphicsShotKind,
    ::testing::Values(ShotCase{"Bitmap", false, false, kkdCaptureDrawAndSave, "KD000", ".bmp", "BM"},
                      ShotCase{"Jpeg", true, false, kkdCaptureDrawAndSave, "KD000", ".jpg", "\xFF\xD8"},
                      ShotCase{"PostGameIsAlwaysJpeg", false, true, kkdCaptureDrawAndSave, "KDPostGame-", "-000.jpg",
                               "\xFF\xD8"},
                      ShotCase{"ReserveOnly", false, false, 1024, "KD000", ".bmp", ""}),
    [](const ::testing::TestParamInfo<ShotCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDGraphicsScreenshotTest, ABitmapHasTheScreensSizeAndPicture) {
  mRasterizer.ClearToColour(1.0f, 0.0f, 0.0f, 0, 0);
  mGraphics->CaptureAndWait(kkdCaptureDrawAndSave, false);
  const std::string theHeader = FirstBytes("KD000.bmp", 54);
  // Read32 indexes up to byte 25, so a short header has to end the test here.
  ASSERT_EQ(theHeader.size(), 54u);
  // Joins four bytes, lowest first: 00 04 00 00 gives 4 << 8 = 1024. The cast to uint8_t comes
  // first because a signed char of 0x80 or more would otherwise spread its sign bit over the upper
  // bytes.
  const auto Read32 = [&](size_t inAt) {
    return static_cast<uint32_t>(static_cast<uint8_t>(theHeader[inAt])) |
           static_cast<uint32_t>(static_cast<uint8_t>(theHeader[inAt + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(theHeader[inAt + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(theHeader[inAt + 3])) << 24;
  };
  EXPECT_EQ(Read32(18), 1024u);
  EXPECT_EQ(Read32(22), 768u);
  // The pixels follow the 54 header bytes, so reading 57 and dropping 54 leaves the first pixel.
  // The screen is one colour, so row order does not matter.
  const std::string thePixel = FirstBytes("KD000.bmp", 57).substr(54);
  // The explicit length is needed because a string built from the literal alone would end at its
  // first zero byte and be empty.
  EXPECT_EQ(thePixel, std::string("\x00\x00\xFF", 3));  // blue, green, red
}

TEST_F(KDGraphicsScreenshotTest, ForbiddenShotsWriteNothingButComplete) {
  sSettings.mAllowScreenshots = false;
  // Returning from this call is itself part of the test: a refused shot must still release its
  // waiter.
  mGraphics->CaptureAndWait(kkdCaptureDrawAndSave, false);
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(mRasterizer.CountCalls("BeginScene"), 0u);
}

TEST_F(KDGraphicsScreenshotTest, AFolderThatCannotTakeFilesSavesNothingAndCompletes) {
  const fs::path theMissing = mFolder / "missing";
  mGraphics->SetScreenshotDirectory(theMissing.string() + "/");
  mGraphics->CaptureAndWait(kkdCaptureDrawAndSave, false);
  // The folder is not created on demand, and without a file to write to the frame is not drawn
  // either.
  EXPECT_FALSE(fs::exists(theMissing));
  EXPECT_EQ(mRasterizer.CountCalls("BeginScene"), 0u);
}

}  // namespace

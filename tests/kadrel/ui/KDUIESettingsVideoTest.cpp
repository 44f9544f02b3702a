// The settings screen's display modes: only 4:3 modes, largest first, and
// the preselected line.
#include <gtest/gtest.h>

#include <vector>

#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDUIESettingsVideo.h"

namespace {
KDDisplayModeEntry Mode(uint32_t inWidth, uint32_t inHeight, uint32_t inBits, uint32_t inRate = 60) {
  // The initializer order differs from the parameter order: GEDisplayMode takes width, height,
  // rate, then bits. Mode(800, 600, 16, 75) therefore becomes {800, 600, 75, 16, 0}, and swapping
  // the two would compile without a word.
  return KDDisplayModeEntry{"", GEDisplayMode{inWidth, inHeight, inRate, inBits, 0}};
}

std::vector<KDRasterizerModeList> Table(std::vector<KDDisplayModeEntry> inModes) {
  // One rasterizer with one screen, so (0, 0) is the sole pair of indices that names a mode list.
  // The out-of-range test relies on this.
  return {KDRasterizerModeList{"First", {KDScreenModeList{"Card", std::move(inModes)}}}};
}

struct Size {
  uint32_t mWidth, mHeight, mBits;
  // The refresh rate is left out of the comparison, so Sizes() cannot tell apart two modes that
  // differ in rate alone.
  bool operator==(const Size&) const = default;
};
std::vector<Size> Sizes(const std::vector<GEDisplayMode>& inModes) {
  std::vector<Size> theSizes;
  for (const GEDisplayMode& theMode : inModes) theSizes.push_back({theMode.mWidth, theMode.mHeight, theMode.mBitsPerPixel});
  return theSizes;
}

TEST(KDSettingsModeListTest, KeepsFourByThreeModesLargestFirst) {
  const auto theTable = Table({Mode(1024, 768, 16), Mode(1280, 1024, 32), Mode(800, 600, 32), Mode(1024, 768, 32),
                               Mode(1600, 1200, 16), Mode(1280, 960, 16), Mode(1280, 800, 32), Mode(0, 0, 16)});
  // The ratio holds when width x 3 equals height x 4: 1280 x 960 gives 3840 on both sides, 1280 x
  // 1024 gives 3840 against 4096. The 0 x 0 entry would satisfy that product too, yet it must be
  // missing from the result.
  EXPECT_EQ(Sizes(KDSettingsModeList(theTable, 0, 0)),
            (std::vector<Size>{{1600, 1200, 16}, {1280, 960, 16}, {1024, 768, 32}, {1024, 768, 16}, {800, 600, 32}}))
      << "1280 x 1024 and 1280 x 800 are not 4:3; 32 bits come before 16 at one size";
}

TEST(KDSettingsModeListTest, EqualSizesAndDepthsGoByTheThirdValue) {
  const auto theModes = KDSettingsModeList(Table({Mode(800, 600, 16, 60), Mode(800, 600, 16, 75)}), 0, 0);
  ASSERT_EQ(theModes.size(), 2u);
  EXPECT_EQ(theModes[0].mRefreshRate, 75u);
}

TEST(KDSettingsModeListTest, AnIndexOutsideTheTableGivesNoModes) {
  const auto theTable = Table({Mode(800, 600, 16)});
  EXPECT_TRUE(KDSettingsModeList(theTable, 1, 0).empty());
  EXPECT_TRUE(KDSettingsModeList(theTable, 0, 1).empty());
  EXPECT_TRUE(KDSettingsModeList({}, 0, 0).empty());
}

TEST(KDSettingsModeLineTest, TheStoredModeElseTheDefaultElseTheFirstLine) {
  const std::vector<GEDisplayMode> theModes = KDSettingsModeList(
      Table({Mode(1024, 768, 32, 60), Mode(1024, 768, 32, 85), Mode(800, 600, 16), Mode(800, 600, 32)}), 0, 0);
  // 1024 x 768 x 32 at 85, then at 60, then 800 x 600 x 32, then x 16.
  struct Case {
    Size mStored, mDefault;
    int32_t mLine;
  };
  const Case kCases[] = {
      {{1024, 768, 32}, {800, 600, 16}, 1},  // the last of two equal lines
      {{640, 480, 16}, {800, 600, 16}, 3},   // the stored one missing: the default's
      {{640, 480, 16}, {1600, 1200, 32}, 0}, // neither: line 0
  };
  for (const Case& theCase : kCases) {
    KDPreferenceData theStored, theDefault;
    theStored.mGameWindowWidth = static_cast<int32_t>(theCase.mStored.mWidth);
    theStored.mGameWindowHeight = static_cast<int32_t>(theCase.mStored.mHeight);
    theStored.mGameBitDepth = static_cast<int32_t>(theCase.mStored.mBits);
    theDefault.mGameWindowWidth = static_cast<int32_t>(theCase.mDefault.mWidth);
    theDefault.mGameWindowHeight = static_cast<int32_t>(theCase.mDefault.mHeight);
    theDefault.mGameBitDepth = static_cast<int32_t>(theCase.mDefault.mBits);
    EXPECT_EQ(KDSettingsModeLine(theModes, theStored, theDefault), theCase.mLine) << theCase.mLine;
  }
  // An empty list also gives 0, so the returned line is a valid index only when the list has
  // entries.
  EXPECT_EQ(KDSettingsModeLine({}, KDPreferenceData(), KDPreferenceData()), 0);
}
}  // namespace

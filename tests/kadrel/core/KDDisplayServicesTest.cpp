// Display-mode list, mode choice, display preference checks, graphics
// auto-detection and view scaling, as pure functions over what the
// rasterizer reports.
#include "kadrel/core/KDDisplayServices.h"

#include <gtest/gtest.h>

namespace {

// Takes the bit depth before the refresh rate, the reverse of their order in GEDisplayMode, so
// that most rows can leave the rate at 60.
GEDisplayMode Mode(uint32_t inWidth, uint32_t inHeight, uint32_t inBits, uint32_t inRate = 60) {
  return GEDisplayMode{inWidth, inHeight, inRate, inBits, 0};
}

// Reduces the entries to their display texts, so a whole list can be compared at once, its order
// and length included.
std::vector<std::string> Texts(const std::vector<KDDisplayModeEntry>& inEntries) {
  std::vector<std::string> theTexts;
  for (const KDDisplayModeEntry& theEntry : inEntries) theTexts.push_back(theEntry.mText);
  return theTexts;
}

// One set of reported modes with the limits to filter them by. mMemory is in bytes and matters
// only when mMemoryKnown is true.
struct FilterCase {
  const char* mName;
  std::vector<GEDisplayMode> mModes;
  bool mSupports32;
  bool mMemoryKnown;
  uint32_t mMemory;
  std::vector<std::string> mExpected;
};

class KDFilterDisplayModesTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(KDFilterDisplayModesTest, Lists) {
  const FilterCase& theCase = GetParam();
  EXPECT_EQ(Texts(KDFilterDisplayModes(theCase.mModes, theCase.mSupports32, theCase.mMemoryKnown, theCase.mMemory)),
            theCase.mExpected);
}

// SizeBounds drops modes on either side: 640 x 480 and 1024 x 500 are too small, 1920 x 1200 is
// too wide, and 1600 x 1200 still passes. A repeated mode keeps the place of its first appearance,
// whatever its rate. In VideoMemoryHoldsThreeBuffers the memory is one byte short of the 9437184
// needed, so 1024 x 768 drops out at 32 bits but stays at 16, and 800 x 600 x 32 fits with
// 5760000.
INSTANTIATE_TEST_SUITE_P(
    Modes, KDFilterDisplayModesTest,
    ::testing::Values(
        FilterCase{"SizeBounds",
                   {Mode(640, 480, 16), Mode(800, 600, 16), Mode(1600, 1200, 16), Mode(1920, 1200, 16),
                    Mode(1024, 500, 16)},
                   true, false, 0, {"800 x 600 x 16 Bit", "1600 x 1200 x 16 Bit"}},
        FilterCase{"ThirtyTwoBitOnlyWhenSupported",
                   {Mode(800, 600, 32), Mode(800, 600, 16), Mode(800, 600, 24)}, false, false, 0,
                   {"800 x 600 x 16 Bit"}},
        FilterCase{"RepeatedModeListedOnce",
                   {Mode(800, 600, 16, 60), Mode(800, 600, 16, 75), Mode(1024, 768, 16), Mode(800, 600, 16, 85)},
                   true, false, 0, {"800 x 600 x 16 Bit", "1024 x 768 x 16 Bit"}},
        FilterCase{"VideoMemoryHoldsThreeBuffers",
                   // 1024 × 768 × 4 × 3 = 9437184 bytes needed
                   {Mode(1024, 768, 32), Mode(1024, 768, 16), Mode(800, 600, 32)}, true, true, 9437183,
                   {"1024 x 768 x 16 Bit", "800 x 600 x 32 Bit"}},
        FilterCase{"SmallMemoryCountsAsTheLeast",
                   // 800 × 600 × 2 × 3 = 2880000 fits in the least 4096000; 800 × 600 × 4 × 3 does not
                   {Mode(800, 600, 16), Mode(800, 600, 32)}, true, true, 1000, {"800 x 600 x 16 Bit"}},
        FilterCase{"UnknownMemoryIsNotChecked", {Mode(1600, 1200, 32)}, true, false, 0, {"1600 x 1200 x 32 Bit"}},
        FilterCase{"Empty", {}, true, true, 0, {}}),
    [](const ::testing::TestParamInfo<FilterCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDChooseDisplayMode, RefreshPreferenceAndMissingMode) {
  // The rates of 800 x 600 x 16 stand unsorted, as 60, 85, 72, so a choice made by position
  // instead of by rate would give a wrong index.
  const std::vector<GEDisplayMode> theModes = {Mode(800, 600, 16, 60), Mode(800, 600, 16, 85),
                                               Mode(800, 600, 16, 72), Mode(1024, 768, 16, 100),
                                               Mode(1024, 768, 16, 56), Mode(640, 480, 32, 60)};
  struct Case {
    uint32_t mWidth, mHeight, mBits, mCustom, mExpected;
  };
  // The value returned for "not found", here 6. A caller has to compare the result with the list's
  // size before using it as an index.
  const uint32_t theCount = static_cast<uint32_t>(theModes.size());
  // mExpected is an index into theModes. The last row asks for a size that is present only at 32
  // bits, which shows that the depth must match as well as the size.
  const Case kCases[] = {
      {800, 600, 16, 85, 1},          // the custom rate first
      {800, 600, 16, 75, 2},          // no 75: 72 before 60
      {1024, 768, 16, 75, 3},         // none of the listed rates: the lowest above 60
      {640, 480, 32, 75, 5},          // 60
      {1280, 1024, 32, 75, theCount}, // not offered: one past the list, never an index into it
      {640, 480, 16, 75, theCount},
  };
  for (const Case& theCase : kCases) {
    EXPECT_EQ(KDChooseDisplayMode(theModes, theCase.mWidth, theCase.mHeight, theCase.mBits, theCase.mCustom),
              theCase.mExpected)
        << theCase.mWidth << "x" << theCase.mHeight << "x" << theCase.mBits;
  }
  // A mode whose only rate is 56, below 60, is still chosen as a last resort. In the table above
  // the same rate lost to 100.
  EXPECT_EQ(KDChooseDisplayMode({Mode(1024, 768, 16, 56)}, 1024, 768, 16, 75), 0u);  // any other rate
}

TEST(KDSetVideoMode, ModeNotOfferedChangesNothing) {
  // Without a rasterizer nothing can be read at all.
  EXPECT_EQ(KDSetVideoMode(640, 480, 16), keseNotInitialized);
}

// Preferences before and after the check. Both are written in the order screen, game depth,
// texture depth, width, height.
struct ResolveCase {
  const char* mName;
  KDDisplayPreferences mIn;
  uint32_t mScreens;
  bool mSupports32;
  KDDisplayPreferences mOut;
};

class KDResolveDisplayPreferencesTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(KDResolveDisplayPreferencesTest, Checks) {
  const ResolveCase& theCase = GetParam();
  // The list is filtered with the same 32-bit support as the case, so 1024 x 768 x 32 is missing
  // from it when the support is off. The memory is passed as unknown and removes nothing.
  const std::vector<KDDisplayModeEntry> theListed = KDFilterDisplayModes(
      {Mode(800, 600, 16), Mode(1024, 768, 16), Mode(1024, 768, 32)}, theCase.mSupports32, false, 0);
  // The check corrects the preferences in place, so it works on a copy of the constant parameter.
  KDDisplayPreferences thePreferences = theCase.mIn;
  KDResolveDisplayPreferences(thePreferences, theCase.mScreens,
                              theCase.mSupports32 ? +[](uint32_t) { return true; } : +[](uint32_t) { return false; },
                              theListed);
  EXPECT_EQ(thePreferences.mScreenID, theCase.mOut.mScreenID);
  EXPECT_EQ(thePreferences.mGameBitDepth, theCase.mOut.mGameBitDepth);
  EXPECT_EQ(thePreferences.mTextureBitDepth, theCase.mOut.mTextureBitDepth);
  EXPECT_EQ(thePreferences.mWidth, theCase.mOut.mWidth);
  EXPECT_EQ(thePreferences.mHeight, theCase.mOut.mHeight);
}

// Each fault is corrected by itself where possible: a screen number outside the range goes to 0
// and leaves the size alone, and depths of 24 and 8 both become 16. Without 32-bit support the
// size 1024 x 768 survives, as it is listed at 16 bits. A size that is not listed changes the game
// depth too: 1280 x 1024 at 32 bits ends as 800 x 600 at 16.
INSTANTIATE_TEST_SUITE_P(
    Preferences, KDResolveDisplayPreferencesTest,
    ::testing::Values(ResolveCase{"Kept", {0, 32, 32, 1024, 768}, 1, true, {0, 32, 32, 1024, 768}},
                      ResolveCase{"ScreenPastTheList", {3, 16, 16, 1024, 768}, 2, true, {0, 16, 16, 1024, 768}},
                      ResolveCase{"NegativeScreen", {-1, 16, 16, 1024, 768}, 2, true, {0, 16, 16, 1024, 768}},
                      ResolveCase{"OddDepths", {0, 24, 8, 1024, 768}, 1, true, {0, 16, 16, 1024, 768}},
                      ResolveCase{"ThirtyTwoUnsupported", {0, 32, 32, 1024, 768}, 1, false, {0, 16, 16, 1024, 768}},
                      ResolveCase{"SizeNotListed", {0, 32, 16, 1280, 1024}, 1, true, {0, 16, 16, 800, 600}}),
    [](const ::testing::TestParamInfo<ResolveCase>& inInfo) { return std::string(inInfo.param.mName); });

struct LevelCase {
  bool mHardware;
  uint32_t a1, a2, b1, b2, mMemory, mLevel;
};

TEST(KDComputeCapabilityLevel, Table) {
  // kSmall is 67108864 bytes. Rows that differ only in these two amounts show that memory can
  // lower the level: one pair falls from 4 to 1, another from 4 to 3.
  const uint32_t kBig = 120795952, kSmall = 64u * 1024u * 1024u;
  const LevelCase kCases[] = {
      {false, 2, 0, 2, 0, kBig, 0}, {true, 0, 0, 2, 0, kBig, 1},   {true, 2, 0, 1, 0, kBig, 4},
      {true, 1, 0, 2, 0, kBig, 4},  {true, 2, 0, 1, 0, kSmall, 1}, {true, 1, 4, 1, 1, kBig, 4},
      {true, 1, 4, 1, 1, kSmall, 3}, {true, 1, 3, 1, 1, kBig, 3},  {true, 1, 2, 1, 1, kBig, 2},
      {true, 1, 3, 1, 0, kBig, 2},  {true, 2, 0, 0, 0, kBig, 1},
  };
  // The rows have no names, so the message prints their values to tell which one failed.
  for (const LevelCase& theCase : kCases) {
    GEDeviceCapabilities theCapabilities{theCase.mHardware, theCase.a1, theCase.a2, theCase.b1, theCase.b2, 0};
    EXPECT_EQ(KDComputeCapabilityLevel(theCapabilities, theCase.mMemory), theCase.mLevel)
        << theCase.a1 << "." << theCase.a2 << " " << theCase.b1 << "." << theCase.b2 << " " << theCase.mMemory;
  }
}

// The inputs of the detection followed by the settings expected from them. mWidth and mHeight
// count only when mFound is true.
struct DetectCase {
  const char* mName;
  uint32_t mLevel, mCPU, mRAM, mMemory;
  std::vector<GEDisplayMode> mModes;
  bool mFound;
  int32_t mWidth, mHeight, mModelDetail, mQuality;
};

class KDAutoDetectTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(KDAutoDetectTest, Settings) {
  const DetectCase& theCase = GetParam();
  KDAutoDetectInput theInput{theCase.mLevel, theCase.mCPU, theCase.mRAM, theCase.mMemory, theCase.mModes};
  const KDAutoDetectResult theResult = KDComputeAutoDetectSettings(theInput);
  EXPECT_EQ(theResult.mResolutionFound, theCase.mFound);
  // Without a usable mode there is no size to compare, but the detail and quality settings below
  // must still be filled in.
  if (theCase.mFound) {
    EXPECT_EQ(theResult.mWidth, theCase.mWidth);
    EXPECT_EQ(theResult.mHeight, theCase.mHeight);
    // The chosen depth is 16 in every row that finds a mode, even where the device reaches level
    // 4.
    EXPECT_EQ(theResult.mBits, 16);
  }
  EXPECT_EQ(theResult.mModelDetail, theCase.mModelDetail);
  EXPECT_EQ(theResult.mGraphicsQuality, theCase.mQuality);
  EXPECT_EQ(theResult.mShadowQuality, 1);
}

const std::vector<GEDisplayMode> kBoth = {Mode(800, 600, 16), Mode(1024, 768, 16)};
// Offers the larger size at 32 bits only, which makes the detection fall back to 800 x 600 x 16.
const std::vector<GEDisplayMode> kLarge32Only = {Mode(800, 600, 16), Mode(1024, 768, 32)};
// Amounts in bytes: 268435456 is 256 x 1024 x 1024, and the others are halves of it in turn.
constexpr uint32_t kRAM256 = 268435456, kRAM128 = 134217728, kRAM64 = 67108864;
constexpr uint32_t kVRAM64 = 67108864, kVRAM32 = 33554432, kVRAM16 = 16777216;

// Quality 0 is the best outcome here and 100 the one for the slowest machines. With the same fast
// hardware level 4 gives 0 and level 1 gives 33. At level 0, a speed of 1000 still gives 66, while
// 999 falls to 100, and the size stays at 800 x 600 although the larger mode is offered. The model
// detail is 0 in the rows with kVRAM64 and 1 in those with less.
INSTANTIATE_TEST_SUITE_P(
    Hardware, KDAutoDetectTest,
    ::testing::Values(
        DetectCase{"FastLevel4", 4, 2000, kRAM256, kVRAM64, kBoth, true, 1024, 768, 0, 0},
        DetectCase{"MiddleLevel2", 2, 1200, kRAM128, kVRAM32, kBoth, true, 1024, 768, 1, 33},
        DetectCase{"SlowLevel3", 3, 800, kRAM128, kVRAM64, kBoth, true, 1024, 768, 0, 66},
        DetectCase{"FastLevel1", 1, 2000, kRAM256, kVRAM64, kBoth, true, 1024, 768, 0, 33},
        DetectCase{"MiddleLevel1", 1, 1000, kRAM128, kVRAM32, kBoth, true, 1024, 768, 1, 66},
        DetectCase{"SlowLevel1", 1, 900, kRAM64, kVRAM16, kBoth, true, 1024, 768, 1, 100},
        DetectCase{"Level0Middle", 0, 1000, kRAM128, kVRAM32, kBoth, true, 800, 600, 1, 66},
        DetectCase{"Level0Slow", 0, 999, kRAM128, kVRAM32, kBoth, true, 800, 600, 1, 100},
        DetectCase{"Large32BitOnlyFallsTo800", 4, 2000, kRAM256, kVRAM64, kLarge32Only, true, 800, 600, 0, 0},
        DetectCase{"NoSixteenBitModeLeavesTheSize", 2, 2000, kRAM256, kVRAM64, {Mode(1024, 768, 32)}, false, 0,
                   0, 0, 0}),
    [](const ::testing::TestParamInfo<DetectCase>& inInfo) { return std::string(inInfo.param.mName); });

// The last four arguments are two pairs, each compared within itself. Either flag, or a difference
// in either pair, is enough to ask for a new detection.
TEST(KDNeedsAutoDetect, OnlyWhenSomethingChanged) {
  EXPECT_FALSE(KDNeedsAutoDetect(false, false, 100, 100, 7, 7));
  EXPECT_TRUE(KDNeedsAutoDetect(true, false, 100, 100, 7, 7));
  EXPECT_TRUE(KDNeedsAutoDetect(false, true, 100, 100, 7, 7));
  EXPECT_TRUE(KDNeedsAutoDetect(false, false, 101, 100, 7, 7));
  EXPECT_TRUE(KDNeedsAutoDetect(false, false, 100, 100, 8, 7));
  EXPECT_EQ(KDMeasureProcessorSpeed(1800), 1800u);  // a stored speed is not measured again
}

TEST(KDScaleViewRectangle, ReferenceToPixels) {
  struct Case {
    KDViewRectangle mIn;
    uint32_t mWidth, mHeight;
    KDViewRectangle mOut;
  };
  // The reference space is 1600 x 1200, so the first row comes back unchanged. Each edge is scaled
  // alone and rounded to the nearest pixel: 1085 x 768 / 1200 is 694.4 and gives 694, while 1 and
  // 3 halved are 0.5 and 1.5 and give 1 and 2.
  const Case kCases[] = {
      {{0, 0, 1600, 1200}, 1600, 1200, {0, 0, 1600, 1200}},
      {{0, 0, 1600, 1200}, 800, 600, {0, 0, 800, 600}},
      {{0, 0, 1600, 1085}, 1024, 768, {0, 0, 1024, 694}},
      {{1, 1, 3, 3}, 800, 600, {1, 1, 2, 2}},  // halves round up
  };
  for (const Case& theCase : kCases) {
    const KDViewRectangle theOut = KDScaleViewRectangle(theCase.mIn, theCase.mWidth, theCase.mHeight);
    EXPECT_EQ(theOut.mLeft, theCase.mOut.mLeft);
    EXPECT_EQ(theOut.mTop, theCase.mOut.mTop);
    EXPECT_EQ(theOut.mRight, theCase.mOut.mRight);
    EXPECT_EQ(theOut.mBottom, theCase.mOut.mBottom);
  }
}

}  // namespace

// The data checksum over files, and the version text it rewrites.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kadrel/communications/KDBinaryChecksumManager.h"

namespace fs = std::filesystem;

namespace {

// Writes small files into a temporary folder of the test's own and compares the manager's sums
// with totals worked out by hand. Entries pair a folder with a file pattern, and GetChecksum adds
// up what they match, keeps the result and puts its low bits into gVersionString. That text is
// global, so it is put back to the build text both before and after a test. The folder is likewise
// cleared at both ends, so files left by an aborted run cannot enter a sum.
class KDBinaryChecksumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of one run do not see each other's files.
    mFolder = fs::temp_directory_path() /
              ("orvane_checksum_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mFolder);
    // A parameterised test's name contains a slash, so the path can be several levels deep and its
    // parents have to be created too.
    fs::create_directories(mFolder);
    gVersionString = kKDBuildVersionString;
  }
  void TearDown() override {
    fs::remove_all(mFolder);
    gVersionString = kKDBuildVersionString;
  }
  void Write(const std::string& inName, const std::vector<uint8_t>& inBytes) {
    // Binary mode keeps the platform from translating line ends, which would change the sum.
    // Opening also empties an existing file, so writing a name again replaces its content.
    std::ofstream theFile(mFolder / inName, std::ios::binary);
    theFile.write(reinterpret_cast<const char*>(inBytes.data()), static_cast<std::streamsize>(inBytes.size()));
  }
  std::string Folder() const { return mFolder.string() + "/"; }

  fs::path mFolder;
};

struct KDFileSumCase {
  const char* mName;
  std::vector<uint8_t> mBytes;
  uint32_t mSum;
};

class KDBinaryChecksumFiles : public KDBinaryChecksumTest, public ::testing::WithParamInterface<KDFileSumCase> {};

TEST_P(KDBinaryChecksumFiles, SumsEveryByteUnsigned) {
  Write("file.dat", GetParam().mBytes);
  KDBinaryChecksumManager theManager;
  // The third argument is false to sum the file's content; true sums its attributes instead.
  EXPECT_EQ(theManager.ComputeFileChecksum(Folder(), "*.dat", false, true), GetParam().mSum);
}

std::vector<uint8_t> Ramp(uint32_t inSize) {
  std::vector<uint8_t> theBytes(inSize);
  // The cast wraps at 256: index 36 gives 255 and index 37 gives 262 - 256 = 6. The varied bytes
  // make a skipped or repeated stretch likely to show in the sum.
  for (uint32_t i = 0; i < inSize; ++i) theBytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return theBytes;
}

uint32_t SumOf(const std::vector<uint8_t>& inBytes) {
  uint32_t theSum = 0;
  for (uint8_t theByte : inBytes) theSum += theByte;
  return theSum;
}

// The sizes lie around a block of 2048 bytes: none, exactly one, one byte more, and three with a
// rest of 100. HighBytes sums to 128 + 255 + 1 = 384; read as signed bytes it would be -128.
INSTANTIATE_TEST_SUITE_P(
    Sizes, KDBinaryChecksumFiles,
    ::testing::Values(KDFileSumCase{"Empty", {}, 0},
                      KDFileSumCase{"HighBytes", {0x80, 0xFF, 0x01}, 0x80 + 0xFF + 0x01},
                      KDFileSumCase{"ExactlyOneBlock", std::vector<uint8_t>(2048, 0xFF), 2048u * 255u},
                      KDFileSumCase{"OneBlockAndOneByte", Ramp(2049), SumOf(Ramp(2049))},
                      KDFileSumCase{"SeveralBlocksAndARest", Ramp(3 * 2048 + 100), SumOf(Ramp(3 * 2048 + 100))}),
    [](const ::testing::TestParamInfo<KDFileSumCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDBinaryChecksumTest, EntriesSumOnlyTheirPatternsFiles) {
  Write("a.dat", {1, 2, 3});
  Write("B.DAT", {10});
  Write("c.txt", {100});
  KDBinaryChecksumManager theManager;
  theManager.AddEntry(Folder(), "*.dat", false);
  theManager.AddEntry(Folder(), "c.txt", false);
  theManager.AddEntry(Folder() + "missing/", "*.dat", false);
  // 6 from a.dat, 10 from B.DAT and 100 from c.txt. The pattern ignores case, and the missing
  // folder adds nothing instead of failing the whole sum.
  EXPECT_EQ(theManager.GetChecksum(true), 116u);
}

struct KDSuffixCase {
  uint32_t mLastByte;  ///< added to 64 bytes of 128 (8192)
  const char* mVersion;
};

class KDBinaryChecksumSuffix : public KDBinaryChecksumTest, public ::testing::WithParamInterface<KDSuffixCase> {};

TEST_P(KDBinaryChecksumSuffix, LowThirteenBitsFollowTheVersion) {
  // 64 * 128 = 8192 = 2^13, the lowest bit above the thirteen that the version shows. A sum of
  // 8192 + 123 therefore ends the text in 0123, padded to four digits.
  std::vector<uint8_t> theBytes(64, 128);
  if (GetParam().mLastByte != 0) theBytes.push_back(static_cast<uint8_t>(GetParam().mLastByte));
  Write("data.dat", theBytes);
  KDBinaryChecksumManager theManager;
  theManager.AddEntry(Folder(), "*.dat", false);
  EXPECT_EQ(theManager.GetChecksum(true), 8192u + GetParam().mLastByte);
  EXPECT_EQ(gVersionString.ToUTF8(), GetParam().mVersion);
}

INSTANTIATE_TEST_SUITE_P(Sums, KDBinaryChecksumSuffix,
                         ::testing::Values(KDSuffixCase{0, "v1.3.0000"}, KDSuffixCase{1, "v1.3.0001"},
                                           KDSuffixCase{123, "v1.3.0123"}));

TEST_F(KDBinaryChecksumTest, SecondComputationKeepsTheCachedSumAndText) {
  Write("data.dat", {5, 6});
  KDBinaryChecksumManager theManager;
  EXPECT_EQ(theManager.GetChecksum(false), 0u);  // not asked to compute yet
  EXPECT_EQ(gVersionString.ToUTF8(), kKDBuildVersionString);
  theManager.AddEntry(Folder(), "*.dat", false);
  EXPECT_EQ(theManager.GetChecksum(true), 11u);
  Write("data.dat", {50});
  // The new content would sum to 50. The first computed sum stays, even though computing is asked
  // for again.
  EXPECT_EQ(theManager.GetChecksum(true), 11u);
  EXPECT_EQ(gVersionString.ToUTF8(), "v1.3.0011");
}

TEST_F(KDBinaryChecksumTest, NoEntriesKeepTheBuildText) {
  KDBinaryChecksumManager theManager;
  EXPECT_EQ(theManager.GetChecksum(true), 0u);
  // Without entries the text is left alone, unlike a sum whose low bits happen to be zero, which
  // writes 0000.
  EXPECT_EQ(gVersionString.ToUTF8(), kKDBuildVersionString);
}

TEST_F(KDBinaryChecksumTest, AttributeModeSumsWriteTimeAndSize) {
  Write("a.dat", std::vector<uint8_t>(300, 1));
  // 2001-09-09 01:46:40 UTC: 10^9 s after 1970, in 100 ns steps after 1601
  const auto theTime = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1000000000)));
  fs::last_write_time(mFolder / "a.dat", theTime);
  const uint64_t theSteps = 116444736000000000ull + 1000000000ull * 10000000ull;
  KDBinaryChecksumManager theManager;
  // The upper 32 bits of the time, 29440209, plus the size of 300 make 29440509. The lower half is
  // left out, so the time part changes once in 2^32 steps, about 429 seconds.
  EXPECT_EQ(theManager.ComputeFileChecksum(Folder(), "a.dat", true, true),
            static_cast<uint32_t>(theSteps >> 32) + 300u);
}

}  // namespace

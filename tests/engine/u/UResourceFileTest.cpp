// String tables: the text form, its errors, and opening by the game's names.
#include "engine/u/UResourceFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Exercises UResourceFile first on text in memory and then on files. Each row of the case table is
// parsed over a table that already holds id 7: a good row must then give its own text, and a bad
// one must report the right line and leave id 7 in place. So mId and mExpected count when mResult
// is keseOK, and mError counts otherwise. The disk tests save a table, open it under a .dll name
// that maps to the .txt file, and then try files that can't be loaded.
struct ParseCase {
  const char* mName;
  std::string mText;
  ESResult mResult;
  uint32_t mId;              ///< id looked up after a good parse
  std::u16string mExpected;  ///< its text
  const char* mError;        ///< start of the error text after a bad parse
};

class UResourceFileParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UResourceFileParse, Case) {
  const ParseCase& theCase = GetParam();
  UResourceFile theTable;
  // Gives the table earlier contents, so that a failed parse has something it could damage.
  ASSERT_EQ(theTable.Parse("7\tkept\n"), keseOK);
  ASSERT_EQ(theTable.Parse(theCase.mText), theCase.mResult) << theTable.GetError();
  UWideString theText;
  if (theCase.mResult == keseOK) {
    EXPECT_EQ(theTable.GetString(theCase.mId, theText), keseOK);
    EXPECT_EQ(theText.GetText(), theCase.mExpected);
    // A good parse leaves no error text behind.
    EXPECT_EQ(theTable.GetError(), "");
  } else {
    // rfind with position 0 can match at the very start and nowhere else, so this is a "starts
    // with" test. Rows need to give just the beginning of the message.
    EXPECT_EQ(theTable.GetError().rfind(theCase.mError, 0), 0u) << theTable.GetError();
    // A failed parse leaves the earlier table as it was.
    EXPECT_EQ(theTable.GetString(7, theText), keseOK);
    EXPECT_EQ(theText.GetText(), u"kept");
  }
}

// Texts with a NUL are built with an explicit length: 11 units for Escapes and 6 bytes for RawNul.
// A NUL is allowed as the escape \0 but not as a raw byte. The byte order mark is a separate
// literal because its last hex escape would otherwise swallow the digits of "20". Ids end at
// 4294967295, and one more is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, UResourceFileParse,
    ::testing::Values(
        ParseCase{"Plain", "10093\tThe display could not be started.\n", keseOK, 10093,
                  u"The display could not be started.", ""},
        ParseCase{"Escapes", "1\ta\\tb\\nc\\\\d\\re\\0f\n", keseOK, 1, std::u16string(u"a\tb\nc\\d\re\0f", 11), ""},
        ParseCase{"ByteOrderMarkAndCrLf", "\xEF\xBB\xBF" "20\tOrvane\r\n21\tx\r\n", keseOK, 20, u"Orvane", ""},
        ParseCase{"CommentsBlankLinesNoFinalNewline", "# header\n\n5\tlast", keseOK, 5, u"last", ""},
        ParseCase{"EmptyTextIsPresent", "50\t\n", keseOK, 50, u"", ""},
        ParseCase{"TabsInsideTextAfterTheFirst", "3\ta\tb\n", keseOK, 3, u"a\tb", ""},
        ParseCase{"NonAscii", "4\tÉpoque \xE2\x82\xAC\n", keseOK, 4, u"Époque €", ""},
        ParseCase{"MaxId", "4294967295\tbig\n", keseOK, 4294967295u, u"big", ""},
        ParseCase{"DuplicateId", "1\ta\n2\tb\n1\tc\n", keseCorruptData, 0, u"",
                  "line 3: duplicate id 1, first on line 1"},
        ParseCase{"NoTab", "1\tok\n12 missing tab\n", keseCorruptData, 0, u"", "line 2: no tab"},
        ParseCase{"IdNotNumber", "x1\ttext\n", keseCorruptData, 0, u"", "line 1: the id"},
        ParseCase{"NegativeId", "-1\ttext\n", keseCorruptData, 0, u"", "line 1: the id"},
        ParseCase{"IdTooBig", "4294967296\ttext\n", keseCorruptData, 0, u"", "line 1: the id"},
        ParseCase{"SpaceBeforeId", " 1\ttext\n", keseCorruptData, 0, u"", "line 1: the id"},
        ParseCase{"UnknownEscape", "1\ta\\qb\n", keseCorruptData, 0, u"", "line 1: unknown escape"},
        ParseCase{"LoneBackslashAtEnd", "1\tab\\\n", keseCorruptData, 0, u"", "line 1: unknown escape"},
        ParseCase{"BadUTF8", "1\tok\n2\t\xC3\x28\n", keseCorruptData, 0, u"", "line 2: not UTF-8"},
        ParseCase{"OverlongUTF8", "1\t\xC0\xAF\n", keseCorruptData, 0, u"", "line 1: not UTF-8"},
        ParseCase{"TruncatedUTF8", "1\t\xE2\x82", keseCorruptData, 0, u"", "line 1: not UTF-8"},
        ParseCase{"RawNul", std::string("1\ta\0b\n", 6), keseCorruptData, 0, u"", "line 1: not UTF-8"}),
    [](const ::testing::TestParamInfo<ParseCase>& inInfo) { return std::string(inInfo.param.mName); });

// The text is empty both for a missing id and for one that is present without text, so callers
// have to tell them apart by the result code.
TEST(UResourceFile, MissingIdIsNotFoundAndEmptyTextIsFound) {
  UResourceFile theTable;
  ASSERT_EQ(theTable.Parse("50\t\n51\t2\n"), keseOK);
  UWideString theText("stale");
  EXPECT_EQ(theTable.GetString(52, theText), keseNotFound);
  // A failed lookup clears the output; it doesn't leave "stale" in it.
  EXPECT_TRUE(theText.IsEmpty());
  EXPECT_EQ(theTable.GetString(50, theText), keseOK);
  EXPECT_TRUE(theText.IsEmpty());
  EXPECT_TRUE(theTable.HasString(51));
  EXPECT_FALSE(theTable.HasString(52));
  EXPECT_EQ(theTable.GetCount(), 2u);
}

// Works on the name alone, so none of these files has to exist. The folder is kept, the extension
// matches in either case, and a name that is nothing but ".dll" is mapped too.
TEST(UResourceFile, GameNamesMapToTextFiles) {
  EXPECT_EQ(UResourceFile::GetTextFileName("/opt/orvane/Language.dll"), "/opt/orvane/Language.txt");
  EXPECT_EQ(UResourceFile::GetTextFileName("Language2.DLL"), "Language2.txt");
  EXPECT_EQ(UResourceFile::GetTextFileName("strings.txt"), "strings.txt");
  EXPECT_EQ(UResourceFile::GetTextFileName(".dll"), ".txt");
}

class UResourceFileDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string theTemplate = (std::filesystem::temp_directory_path() / "uresourceXXXXXX").string();
    // mkdtemp writes the unique name into the string it is given, so mFolder is set from it
    // afterwards.
    ASSERT_NE(::mkdtemp(theTemplate.data()), nullptr);
    mFolder = theTemplate;
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }
  std::filesystem::path mFolder;
};

TEST_F(UResourceFileDisk, SaveThenOpenByTheGameName) {
  UResourceFile theWritten;
  // Holds the characters that would break a line-based format if written raw. All 24 units are
  // text, and the last is a carriage return, which must not be taken for part of a line ending.
  const std::u16string theAwkward(u"line one\nline\ttwo \\ end\r", 24);
  // The ids are set out of order, with the largest first.
  theWritten.SetString(10093, UWideString(theAwkward));
  theWritten.SetString(1, UWideString(u"Arial"));
  theWritten.SetString(55, UWideString(u""));
  theWritten.SetString(7, UWideString(u"Über €"));
  ASSERT_EQ(theWritten.Save((mFolder / "Language.txt").string()), keseOK);

  UResourceFile theRead;
  // No Language.dll exists in the folder. The call works because Open turns the name into
  // Language.txt.
  ASSERT_EQ(theRead.Open((mFolder / "Language.dll").string()), keseOK) << theRead.GetError();
  // Comparing the formatted tables covers the ids that are not looked up one by one below.
  EXPECT_EQ(theRead.Format(), theWritten.Format());
  EXPECT_EQ(theRead.GetCount(), 4u);
  UWideString theText;
  ASSERT_EQ(theRead.GetString(10093, theText), keseOK);
  EXPECT_EQ(theText.GetText(), theAwkward);
  ASSERT_EQ(theRead.GetString(55, theText), keseOK);
  EXPECT_TRUE(theText.IsEmpty());
}

TEST_F(UResourceFileDisk, MissingOversizedAndDamagedFilesAreErrors) {
  UResourceFile theTable;
  EXPECT_EQ(theTable.Open((mFolder / "Language2.dll").string()), keseFileNotFound);
  // The error names the .txt file that was looked for, not the .dll name passed in.
  EXPECT_NE(theTable.GetError().find("Language2.txt"), std::string::npos);

  std::ofstream((mFolder / "damaged.txt").string()) << "1\tgood\n2\tbad\\x\n";
  EXPECT_EQ(theTable.Open((mFolder / "damaged.txt").string()), keseCorruptData);
  EXPECT_NE(theTable.GetError().find("line 2"), std::string::npos) << theTable.GetError();
  // The first line was valid, but a damaged file adds nothing, so no half-loaded table results.
  EXPECT_EQ(theTable.GetCount(), 0u);

  // On Linux a folder can often be opened for reading and fails on the first read. It has to be
  // reported as a failed open all the same.
  std::filesystem::create_directory(mFolder / "folder.txt");
  EXPECT_EQ(theTable.Open((mFolder / "folder.txt").string()), keseOpenFailed);

  // The file still has its bad escape, so keseOutOfRange shows that the size is checked before the
  // parse.
  std::filesystem::resize_file(mFolder / "damaged.txt", UResourceFile::kMaxFileBytes + 1);
  EXPECT_EQ(theTable.Open((mFolder / "damaged.txt").string()), keseOutOfRange);
}

}  // namespace

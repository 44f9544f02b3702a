// UWideString: UTF-8 conversion, case folding, searching and the byte forms.
#include "engine/u/UWideString.h"

#include <gtest/gtest.h>

#include "engine/es/ESChecksum.h"
#include "engine/es/ESVerify.h"
#include "engine/u/UTestStream.h"
#include "engine/u/UWideStringPrinter.h"

namespace {

// Checks UWideString from its UTF-8 conversion through case folding, searching and number
// formatting to its stored forms. Text goes in as UTF-8 and is held as UTF-16 code units, so
// lengths and positions count units and not bytes or characters. Save and Load work on a stream,
// here the in-memory UTestStream, while Export and Import work on a caller's buffer. The tests of
// damaged input start from a text with known contents, to show that a refused load leaves it
// alone.
TEST(UWideStringTest, UTF8RoundTripKeepsNonASCII) {
  // ASCII, Latin-1, Greek, CJK and a character outside the 16-bit plane.
  const std::string theTexts[] = {"", "Hello", "Ærø Ñandú", "Ελλάδα", "東京", "a\xF0\x9F\x98\x80z"};
  for (const std::string& theText : theTexts) {
    const UWideString theWide(theText);
    EXPECT_EQ(theWide.ToUTF8(), theText);
  }
  // Five bytes of UTF-8 become three units, as "Æ" and "ø" take two bytes each.
  EXPECT_EQ(UWideString("Ærø").GetLength(), 3u);
  const UWideString theEmoji("\xF0\x9F\x98\x80");
  ASSERT_EQ(theEmoji.GetLength(), 2u);  // a surrogate pair
  // The character is U+1F600. Less 0x10000 that is 0xF600; its upper ten bits, 0x3D, are added to
  // 0xD800 and its lower ten, 0x200, to 0xDC00.
  EXPECT_EQ(theEmoji[0], 0xD83D);
  EXPECT_EQ(theEmoji[1], 0xDE00);
}

// The number of replacement characters is part of the contract. Each byte of the overlong form
// gets one, while the encoded surrogate gets a single one for all three bytes. A sequence that is
// cut short gets one too, and the byte that cut it is kept as text.
TEST(UWideStringTest, InvalidUTF8BecomesReplacementCharacters) {
  struct Case {
    const char* mInput;
    std::u16string mExpected;
  };
  const Case theCases[] = {
      {"a\xFFz", u"a\uFFFDz"},                 // a byte that never starts a sequence
      {"a\xC3", u"a\uFFFD"},                   // truncated two-byte sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong form of '/'
      {"\xED\xA0\x80", u"\uFFFD"},             // an encoded surrogate
      {"\xE2\x82x", u"\uFFFDx"},               // sequence cut by an ASCII byte
  };
  for (const Case& theCase : theCases) {
    EXPECT_EQ(UWideString(theCase.mInput).GetText(), theCase.mExpected) << theCase.mInput;
  }
  // A lone surrogate in a wide text becomes U+FFFD in UTF-8.
  EXPECT_EQ(UWideString(std::u16string(1, char16_t{0xD800})).ToUTF8(), "\xEF\xBF\xBD");
}

// A pair differs by 0x20, but the range can't be shifted as a whole: 0xD7 and 0xF7 are signs in
// the middle of the letters, and the upper case of 0xFF lies outside Latin-1.
TEST(UWideStringTest, CaseFoldingTable) {
  struct Case {
    char16_t mUpper;
    char16_t mLower;
  };
  // Basic Latin and Latin-1 letters fold; ×/÷, ß and ÿ and other scripts stay.
  const Case thePairs[] = {{u'A', u'a'}, {u'Z', u'z'}, {0x00C0, 0x00E0}, {0x00C9, 0x00E9},
                           {0x00D6, 0x00F6}, {0x00D8, 0x00F8}, {0x00DE, 0x00FE}};
  for (const Case& thePair : thePairs) {
    EXPECT_EQ(UWideString::ToLowerCharacter(thePair.mUpper), thePair.mLower);
    EXPECT_EQ(UWideString::ToUpperCharacter(thePair.mLower), thePair.mUpper);
    // Lowering a letter that is already lower case must not shift it again.
    EXPECT_EQ(UWideString::ToLowerCharacter(thePair.mLower), thePair.mLower);
  }
  const char16_t theUnchanged[] = {u'@', u'[', u'`', u'{', u'1', 0x00D7, 0x00F7, 0x00DF, 0x00FF, 0x0391};
  for (const char16_t theCharacter : theUnchanged) {
    EXPECT_EQ(UWideString::ToLowerCharacter(theCharacter), theCharacter) << int(theCharacter);
    EXPECT_EQ(UWideString::ToUpperCharacter(theCharacter), theCharacter) << int(theCharacter);
  }
}

TEST(UWideStringTest, CompareNoCase) {
  struct Case {
    const char* mLeft;
    const char* mRight;
    int mSign;
  };
  const Case theCases[] = {
      {"Random", "RANDOM", 0}, {"Écran", "éCRAN", 0}, {"abc", "ABD", -1},
      {"abcd", "ABC", 1},      {"", "", 0},           {"Z", "a", 1},
  };
  for (const Case& theCase : theCases) {
    const int theResult = UWideString(theCase.mLeft).CompareNoCase(UWideString(theCase.mRight));
    // The size of the result is not fixed, so it is reduced to -1, 0 or 1 first.
    EXPECT_EQ((theResult > 0) - (theResult < 0), theCase.mSign) << theCase.mLeft << " / " << theCase.mRight;
  }
  // The exact comparison still sees case, by code unit.
  EXPECT_NE(UWideString("Random"), UWideString("random"));
  EXPECT_LT(UWideString("Random"), UWideString("random"));
}

TEST(UWideStringTest, FindAndSubstringCutABaseName) {
  const UWideString thePath("models\\units\\Fighter.tree.xml");
  const uint32_t theSlash = thePath.FindBackwards("\\");
  const uint32_t theDot = thePath.FindBackwards(".");
  ASSERT_EQ(theSlash, 12u);
  // The slash is at 12 and the last dot at 25, so 12 units are taken from position 13. Searching
  // backwards for the dot keeps the inner ".tree".
  EXPECT_EQ(thePath.GetSubstring(theSlash + 1, theDot - theSlash - 1), UWideString("Fighter.tree"));
  EXPECT_EQ(thePath.Find("\\"), 6u);
  // The search includes its start position. Starting at 7, just behind the first backslash, finds
  // the next one.
  EXPECT_EQ(thePath.Find("\\", 7), 12u);
  EXPECT_EQ(thePath.Find("zip"), UWideString::kNotFound);
  // A start far beyond the end is allowed and finds nothing; GetSubstring below likewise gives an
  // empty text.
  EXPECT_EQ(thePath.Find("x", 1000), UWideString::kNotFound);
  EXPECT_EQ(thePath.FindBackwards("\\", 11), 6u);
  EXPECT_EQ(thePath.GetSubstring(1000), UWideString());
  EXPECT_EQ(thePath.GetSubstring(26), UWideString("xml"));
}

TEST(UWideStringTest, IntegersAndFormatting) {
  EXPECT_EQ(UWideString(int32_t{-42}), UWideString("-42"));
  // The number is above INT32_MAX and would turn negative if it were handled as signed.
  EXPECT_EQ(UWideString(uint32_t{4000000000u}), UWideString("4000000000"));
  EXPECT_EQ(UWideString::Format("<Condition%d>", 7), UWideString("<Condition7>"));
  EXPECT_EQ(UWideString::Format("%s %.2d", "Ærø", 3), UWideString("Ærø 03"));
  struct Case {
    const char* mText;
    int32_t mValue;
  };
  // Leading spaces are skipped, reading stops at the first character that is no digit, text
  // without a number gives 0, and numbers that are too large stop at the limits of the type.
  const Case theCases[] = {{"  12x", 12}, {"-7", -7}, {"", 0}, {"abc", 0},
                           {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
  for (const Case& theCase : theCases) EXPECT_EQ(UWideString(theCase.mText).ToInteger(), theCase.mValue) << theCase.mText;
}

// Templates come from translations, so a conversion just marks where the next argument goes, and
// its type, width and precision are ignored. In "%99999s|%-5.2f|%lld|%#x" the first two take "Ann"
// and "42", and the other two find no argument left and give nothing. "%%" gives a percent sign
// and takes no argument, and a percent sign that starts no conversion stays as it is.
TEST(UWideStringTest, SubstituteTakesParametersByPositionWithoutACFormat) {
  struct Case {
    const char* mTemplate;
    const char* mExpected;
  };
  // Arguments: "Ann", "42". Conversions a translation may hold, hostile or
  // not, each take the next argument and never anything else.
  const Case kCases[] = {
      {"%s joined with %d points", "Ann joined with 42 points"},
      {"%n%s", "Ann42"},
      {"%s %s %s %s", "Ann 42  "},
      {"%99999s|%-5.2f|%lld|%#x", "Ann|42||"},
      {"100%% sure", "100% sure"},
      {"50%, or 7%", "50%, or 7%"},
      {"ends with %", "ends with %"},
      {"%ls and %hhu", "Ann and 42"},
      {"no parameters", "no parameters"},
  };
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mTemplate);
    EXPECT_EQ(UWideString::Substitute(UWideString(theCase.mTemplate), {UWideString("Ann"), UWideString(42)}).ToUTF8(),
              theCase.mExpected);
  }
  // An argument is text and is never read as a template itself.
  EXPECT_EQ(UWideString::Substitute(UWideString("[%s]"), {UWideString("%s%n")}).ToUTF8(), "[%s%n]");
}

// The length counts units, so two characters give 2 in four bytes, followed by two bytes for each
// unit and no terminator.
TEST(UWideStringTest, SaveFormIsLengthThenLittleEndianUnits) {
  UTestStream theStream;
  ASSERT_EQ(UWideString("A\xC3\xA9").Save(theStream), keseOK);  // "Aé"
  const std::vector<unsigned char> theExpected = {2, 0, 0, 0, 0x41, 0x00, 0xE9, 0x00};
  EXPECT_EQ(theStream.GetBytes(), theExpected);
}

TEST(UWideStringTest, SaveLoadRoundTripOfSeveralTexts) {
  const UWideString theTexts[] = {UWideString(), UWideString("Player 1"), UWideString("東京 \xF0\x9F\x98\x80")};
  UTestStream theStream;
  for (const UWideString& theText : theTexts) ASSERT_EQ(theText.Save(theStream), keseOK);
  // Saving left the position at the end, where a Load would find nothing.
  theStream.Rewind();
  for (const UWideString& theText : theTexts) {
    // The old contents matter for the first text, which is empty: Load must replace "old" with
    // nothing.
    UWideString theLoaded("old");
    ASSERT_EQ(theLoaded.Load(theStream), keseOK);
    EXPECT_EQ(theLoaded, theText);
  }
  // Each Load must take exactly the bytes its Save wrote, or the next text would start in the
  // wrong place.
  EXPECT_EQ(theStream.GetRemaining(), 0u);
}

TEST(UWideStringTest, DamagedSaveFormIsRefusedAndLeavesTheText) {
  UTestStream theGood;
  ASSERT_EQ(UWideString("Fighter").Save(theGood), keseOK);
  const std::vector<unsigned char>& theBytes = theGood.GetBytes();
  // Every truncation of the form fails; so does a length beyond the stream.
  for (size_t theSize = 0; theSize < theBytes.size(); ++theSize) {
    UTestStream theCut(std::vector<unsigned char>(theBytes.begin(), theBytes.begin() + theSize));
    UWideString theText("kept");
    EXPECT_NE(theText.Load(theCut), keseOK) << theSize;
    EXPECT_EQ(theText, UWideString("kept"));
  }
  // Claims 0x7FFFFFFF units with two bytes following. The length has to be compared with what is
  // left in the stream before memory is taken for it.
  UTestStream theHuge(std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0x7F, 'a', 0});
  UWideString theText("kept");
  EXPECT_EQ(theText.Load(theHuge), keseCorruptData);
  EXPECT_EQ(theText, UWideString("kept"));
}

TEST(UWideStringTest, ExportImportRoundTripAndRefusal) {
  const UWideString theText("Hello, Ærø");
  // Three spare bytes follow the exported form. Import must return the size it used, not the size
  // of the buffer, so that a caller can go on with the data behind it.
  std::vector<unsigned char> theBuffer(theText.GetExportSize() + 3, 0xCC);
  ASSERT_EQ(theText.Export(theBuffer.data(), static_cast<uint32_t>(theBuffer.size())), theText.GetExportSize());
  UWideString theImported;
  EXPECT_EQ(theImported.Import(theBuffer.data(), static_cast<uint32_t>(theBuffer.size())), theText.GetExportSize());
  EXPECT_EQ(theImported, theText);

  // Too short a payload consumes nothing and changes nothing.
  UWideString theKept("kept");
  // One byte short is already refused, and the result 0 tells the caller not to move on.
  EXPECT_EQ(theKept.Import(theBuffer.data(), theText.GetExportSize() - 1), 0u);
  EXPECT_EQ(theKept, UWideString("kept"));
  // Too small an output buffer writes nothing (and is reported).
  const uint32_t theFailures = ESGetVerifyFailureCount();
  EXPECT_EQ(theText.Export(theBuffer.data(), 4), 0u);
  // Exactly one failure is reported for the refused export.
  EXPECT_EQ(ESGetVerifyFailureCount(), theFailures + 1);
}

TEST(UWideStringTest, ChecksumFollowsTheText) {
  ESChecksum theFirst;
  ESChecksum theSame;
  ESChecksum theOther;
  // The checksums differ for "Player" and "player", so case counts here, unlike in CompareNoCase.
  UWideString("Player").GetChecksum(theFirst);
  UWideString("Player").GetChecksum(theSame);
  UWideString("player").GetChecksum(theOther);
  EXPECT_EQ(theFirst.GetTotalChecksum(), theSame.GetTotalChecksum());
  EXPECT_NE(theFirst.GetTotalChecksum(), theOther.GetTotalChecksum());
  // One call adds one entry, labelled with the type's name.
  ASSERT_EQ(theFirst.GetEntries().size(), 1u);
  EXPECT_EQ(theFirst.GetEntries()[0].mName, "UWideString");
  // FNV-1a of no bytes is its offset basis.
  EXPECT_EQ(UWideString().GetChecksumValue(), 2166136261u);
}

TEST(UWideStringTest, AppendAndCompact) {
  UWideString theText("Epoch");
  theText += UWideString(" ");
  theText += u'5';
  // The sum is a new text; theText itself must still be "Epoch 5" below.
  EXPECT_EQ(theText + UWideString("!"), UWideString("Epoch 5!"));
  // Compact may change how the text is stored but not what it holds.
  theText.Compact();
  EXPECT_EQ(theText, UWideString("Epoch 5"));
  EXPECT_EQ(theText.ToUpper(), UWideString("EPOCH 5"));
  EXPECT_EQ(theText.ToLower(), UWideString("epoch 5"));
}

}  // namespace

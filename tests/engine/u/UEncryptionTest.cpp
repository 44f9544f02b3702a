// UEEncryptUWideString / UEDecryptUWideString: round trip, printable form and
// refusal of texts not in the form.
#include "engine/u/UEncryption.h"

#include <gtest/gtest.h>

#include "engine/u/UWideStringPrinter.h"

namespace {

TEST(UEncryptionTest, RoundTripKeepsEveryText) {
  const UWideString theTexts[] = {UWideString(), UWideString("secret"), UWideString("Pässwörd 東京"),
                                  UWideString("a\xF0\x9F\x98\x80")};
  for (const UWideString& theText : theTexts) {
    const UWideString theCipher = UEEncryptUWideString(theText);
    UWideString thePlain("old");
    ASSERT_EQ(UEDecryptUWideString(theCipher, thePlain), keseOK) << theText.ToUTF8();
    EXPECT_EQ(thePlain, theText);
  }
}

TEST(UEncryptionTest, FormIsPrintableAndHidesTheText) {
  const UWideString theCipher = UEEncryptUWideString(UWideString("password"));
  // Marker, then hex pairs for 8 bytes and the check byte.
  EXPECT_EQ(theCipher.GetLength(), 1u + 2u * 9u);
  EXPECT_EQ(theCipher[0], u'1');
  for (uint32_t i = 1; i < theCipher.GetLength(); ++i) {
    const char16_t theCharacter = theCipher[i];
    EXPECT_TRUE((theCharacter >= u'0' && theCharacter <= u'9') || (theCharacter >= u'A' && theCharacter <= u'F'));
  }
  EXPECT_EQ(theCipher.ToUTF8().find("password"), std::string::npos);
  // The same text always gives the same form (other machines must read it).
  EXPECT_EQ(UEEncryptUWideString(UWideString("password")), theCipher);
}

TEST(UEncryptionTest, TextsNotInTheFormAreRefused) {
  const UWideString theGood = UEEncryptUWideString(UWideString("secret"));
  std::u16string theFlipped = theGood.GetText();
  theFlipped[3] = theFlipped[3] == u'0' ? u'1' : u'0';
  const UWideString theCases[] = {
      UWideString(),                             // empty
      UWideString("secret"),                     // plain text
      UWideString("1"),                          // marker alone
      theGood.GetSubstring(0, theGood.GetLength() - 1),  // odd pair count cut
      UWideString("2") + theGood.GetSubstring(1),        // wrong marker
      UWideString("1ZZ"),                                // not hex
      UWideString(theFlipped),                           // check byte mismatch
  };
  for (const UWideString& theCase : theCases) {
    UWideString thePlain("kept");
    EXPECT_EQ(UEDecryptUWideString(theCase, thePlain), keseCorruptData) << theCase.ToUTF8();
    EXPECT_EQ(thePlain, UWideString("kept"));
  }
  // Lower-case hex reads back too.
  UWideString thePlain;
  EXPECT_EQ(UEDecryptUWideString(theGood.ToLower(), thePlain), keseOK);
  EXPECT_EQ(thePlain, UWideString("secret"));
}

}  // namespace

TEST(UEncryptionTest, KeyIsASettingThatBothSidesMustShare) {
  const uint32_t theDefault = UEGetScrambleKey();
  const UWideString theDefaultCipher = UEEncryptUWideString(UWideString("secret"));

  UESetScrambleKey(0x12345678u);
  const UWideString theOtherCipher = UEEncryptUWideString(UWideString("secret"));
  EXPECT_NE(theOtherCipher, theDefaultCipher);
  UWideString thePlain;
  ASSERT_EQ(UEDecryptUWideString(theOtherCipher, thePlain), keseOK);
  EXPECT_EQ(thePlain, UWideString("secret"));

  // A text scrambled under another key does not read back as the original.
  UESetScrambleKey(0);
  EXPECT_EQ(UEGetScrambleKey(), theDefault);
  UWideString theWrong("untouched");
  const ESResult theResult = UEDecryptUWideString(theOtherCipher, theWrong);
  EXPECT_TRUE(theResult != keseOK || theWrong != UWideString("secret"));
}

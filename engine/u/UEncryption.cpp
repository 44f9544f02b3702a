// The scrambled text form: marker, then hex of the UTF-8 bytes and a check
// byte, each XORed with a fixed keystream.
#include "engine/u/UEncryption.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Turns text into a marker followed by hex digits, and back. Encoding appends a check byte to the
// UTF-8 bytes and XORs everything with a UKeystream; decoding runs the same keystream over the hex
// pairs, then compares the check byte. Both directions start from the shared sKey, so a text can
// be read back only under the key it was written with.
constexpr char16_t kFormMarker = u'1';
constexpr uint32_t kDefaultKey = 0x2F6B1C3Du;

uint32_t KeyFromEnvironment() {
  const char* theText = std::getenv("ORVANE_SCRAMBLE_KEY");
  if (theText == nullptr || *theText == '\0') return kDefaultKey;
  char* theEnd = nullptr;
  const unsigned long theValue = std::strtoul(theText, &theEnd, 16);
  // Trailing characters that are not hex, text without digits, and zero all fall back to the
  // default key.
  if (*theEnd != '\0' || theValue == 0 || theValue > 0xFFFFFFFFul) return kDefaultKey;
  return static_cast<uint32_t>(theValue);
}

// The environment is read once, when this variable is initialised; later changes go through
// UESetScrambleKey.
std::atomic<uint32_t> sKey{KeyFromEnvironment()};
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The keystream byte for every position: the top byte of a 32-bit linear
// congruential sequence.
class UKeystream {
 public:
  uint8_t Next() {
    mState = mState * 1103515245u + 12345u;
    return static_cast<uint8_t>(mState >> 24);
  }

 private:
  // The key is copied when the keystream is created, so a key change does not affect a text
  // already in progress.
  uint32_t mState = sKey.load();
};

uint8_t CheckByte(const std::string& inBytes) {
  // Starting from the length, the sum is kept modulo 256: "AB" gives 2 + 65 + 66 = 133.
  uint32_t theSum = static_cast<uint32_t>(inBytes.size());
  for (const char theByte : inBytes) theSum += static_cast<unsigned char>(theByte);
  return static_cast<uint8_t>(theSum);
}

int HexValue(char16_t inCharacter) {
  if (inCharacter >= u'0' && inCharacter <= u'9') return inCharacter - u'0';
  if (inCharacter >= u'A' && inCharacter <= u'F') return inCharacter - u'A' + 10;
  if (inCharacter >= u'a' && inCharacter <= u'f') return inCharacter - u'a' + 10;
  return -1;
}

}  // namespace

UWideString UEEncryptUWideString(const UWideString& inPlain) {
  std::string theBytes = inPlain.ToUTF8();
  // Appended before the XOR loop so that the check byte is scrambled too. "AB" becomes 3 bytes,
  // hence 1 + 2 × 3 = 7 characters.
  theBytes.push_back(static_cast<char>(CheckByte(theBytes)));
  std::u16string theCipher(1, kFormMarker);
  theCipher.reserve(1 + 2 * theBytes.size());
  UKeystream theKey;
  for (const char theByte : theBytes) {
    const uint8_t theMixed = static_cast<uint8_t>(static_cast<unsigned char>(theByte) ^ theKey.Next());
    theCipher.push_back(static_cast<char16_t>(kHexDigits[theMixed >> 4]));
    theCipher.push_back(static_cast<char16_t>(kHexDigits[theMixed & 0x0F]));
  }
  return UWideString(std::move(theCipher));
}

ESResult UEDecryptUWideString(const UWideString& inCipher, UWideString& outPlain) {
  const std::u16string& theCipher = inCipher.GetText();
  // The marker and at least the check byte, in whole hex pairs.
  if (theCipher.size() < 3 || theCipher[0] != kFormMarker || theCipher.size() % 2 != 1) {
    return keseCorruptData;
  }
  std::string theBytes;
  theBytes.reserve(theCipher.size() / 2);
  UKeystream theKey;
  for (size_t i = 1; i < theCipher.size(); i += 2) {
    const int theHigh = HexValue(theCipher[i]);
    const int theLow = HexValue(theCipher[i + 1]);
    if (theHigh < 0 || theLow < 0) return keseCorruptData;
    theBytes.push_back(static_cast<char>(((theHigh << 4) | theLow) ^ theKey.Next()));
  }
  // The size test above guarantees at least one pair, so back() is valid even for an empty plain
  // text.
  const uint8_t theCheck = static_cast<uint8_t>(theBytes.back());
  theBytes.pop_back();
  if (theCheck != CheckByte(theBytes)) return keseCorruptData;
  outPlain = UWideString(theBytes);
  return keseOK;
}

void UESetScrambleKey(uint32_t inKey) { sKey = inKey != 0 ? inKey : kDefaultKey; }

uint32_t UEGetScrambleKey() { return sKey.load(); }

// The game search datagrams.
#include "engine/ne/NEGameSearch.h"

#include <cstring>

namespace {
// Builds and checks the datagrams by which machines find games on the local network. Reading and
// writing both put texts through NEIsSearchText, so an answer made here meets the same text rules
// its reader applies. The readers take untyped bytes and refuse whatever does not match exactly,
// including bytes left over.
constexpr char kQueryMagic[4] = {'O', 'V', 'G', 'Q'};
constexpr char kAnswerMagic[4] = {'O', 'V', 'G', 'A'};
constexpr uint8_t kVersion = 1;
// The first text's length byte sits at offset 15. The largest answer is 15 + 1 + 32 + 1 + 64 = 113
// bytes, which fits within the 128 of a query.
constexpr size_t kAnswerFixed = 4 + 1 + 8 + 2;

/// The code point of the UTF-8 sequence at ioAt, or -1 when malformed.
int32_t ReadCodePoint(const std::string& inText, size_t& ioAt) {
  const auto theLead = static_cast<uint8_t>(inText[ioAt++]);
  if (theLead < 0x80) return theLead;
  size_t theTrail = 0;
  int32_t theValue = 0;
  int32_t theLeast = 0;
  if ((theLead & 0xE0) == 0xC0) {
    theTrail = 1, theValue = theLead & 0x1F, theLeast = 0x80;
  } else if ((theLead & 0xF0) == 0xE0) {
    theTrail = 2, theValue = theLead & 0x0F, theLeast = 0x800;
  } else if ((theLead & 0xF8) == 0xF0) {
    theTrail = 3, theValue = theLead & 0x07, theLeast = 0x10000;
  } else {
    return -1;
  }
  // Each trail byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233. C0 80 gives 0, below
  // theLeast of 0x80, and is refused as overlong.
  for (size_t i = 0; i < theTrail; ++i, ++ioAt) {
    if (ioAt >= inText.size()) return -1;
    const auto theByte = static_cast<uint8_t>(inText[ioAt]);
    if ((theByte & 0xC0) != 0x80) return -1;
    theValue = (theValue << 6) | (theByte & 0x3F);
  }
  // Overlong forms, surrogates and values past the last plane are not text.
  if (theValue < theLeast || (theValue >= 0xD800 && theValue <= 0xDFFF) || theValue > 0x10FFFF) return -1;
  return theValue;
}

bool ReadText(const uint8_t* inData, size_t inSize, size_t& ioAt, size_t inMax, std::string& outText) {
  if (ioAt >= inSize) return false;
  const size_t theLength = inData[ioAt++];
  // ioAt is at most inSize here, so the subtraction can't wrap.
  if (theLength > inMax || theLength > inSize - ioAt) return false;
  outText.assign(reinterpret_cast<const char*>(inData + ioAt), theLength);
  ioAt += theLength;
  return NEIsSearchText(outText, inMax);
}
}  // namespace

bool NEIsSearchText(const std::string& inText, size_t inMax) {
  if (inText.empty() || inText.size() > inMax) return false;
  for (size_t theAt = 0; theAt < inText.size();) {
    const int32_t theCode = ReadCodePoint(inText, theAt);
    // The -1 of a malformed sequence is caught by the test against 32.
    if (theCode < 32 || (theCode >= 127 && theCode < 160)) return false;
  }
  return true;
}

std::vector<uint8_t> NEMakeSearchQuery() {
  std::vector<uint8_t> theBytes(kNESearchQuerySize, 0);
  std::memcpy(theBytes.data(), kQueryMagic, sizeof kQueryMagic);
  theBytes[4] = kVersion;
  return theBytes;
}

bool NEIsSearchQuery(const uint8_t* inData, size_t inSize) {
  return inData != nullptr && inSize == kNESearchQuerySize && std::memcmp(inData, kQueryMagic, 4) == 0 &&
         inData[4] == kVersion;
}

bool NEMakeSearchAnswer(const NEGameAnnouncement& inGame, std::vector<uint8_t>& outBytes) {
  // Both texts are checked before outBytes is touched, so a refusal leaves it as it was. The
  // limits also let each length fit in one byte.
  if (!NEIsSearchText(inGame.mService, kNESearchServiceMax) || !NEIsSearchText(inGame.mGameName, kNESearchNameMax)) {
    return false;
  }
  outBytes.assign(kAnswerMagic, kAnswerMagic + 4);
  outBytes.push_back(kVersion);
  for (int i = 0; i < 8; ++i) outBytes.push_back(static_cast<uint8_t>(inGame.mToken >> (8 * i)));
  outBytes.push_back(static_cast<uint8_t>(inGame.mPort));
  outBytes.push_back(static_cast<uint8_t>(inGame.mPort >> 8));
  for (const std::string* theText : {&inGame.mService, &inGame.mGameName}) {
    outBytes.push_back(static_cast<uint8_t>(theText->size()));
    outBytes.insert(outBytes.end(), theText->begin(), theText->end());
  }
  return true;
}

bool NEReadSearchAnswer(const uint8_t* inData, size_t inSize, NEGameAnnouncement& outGame) {
  if (inData == nullptr || inSize < kAnswerFixed || inSize > kNESearchQuerySize ||
      std::memcmp(inData, kAnswerMagic, 4) != 0 || inData[4] != kVersion) {
    return false;
  }
  // Filled apart from outGame, which changes only once the whole answer has passed.
  NEGameAnnouncement theGame;
  for (int i = 0; i < 8; ++i) theGame.mToken |= uint64_t{inData[5 + i]} << (8 * i);
  // Low byte first: 39 30 in hex gives 0x3039, port 12345.
  theGame.mPort = static_cast<uint16_t>(inData[13] | (inData[14] << 8));
  size_t theAt = kAnswerFixed;
  // The order matters: each ReadText moves theAt on to the next text, and after the second it must
  // stand exactly at the end.
  if (theGame.mPort == 0 || !ReadText(inData, inSize, theAt, kNESearchServiceMax, theGame.mService) ||
      !ReadText(inData, inSize, theAt, kNESearchNameMax, theGame.mGameName) || theAt != inSize) {
    return false;
  }
  outGame = std::move(theGame);
  return true;
}

// The engine's 16-bit string: conversion, searching, case and its byte forms.
#include "engine/u/UWideString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/es/ESChecksum.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"

namespace {

// Stands in for malformed input in both directions of conversion.
constexpr char16_t kReplacementCharacter = 0xFFFD;

// Picks the shortest form for the code point: U+20AC is below 0x10000 and becomes E2 82 AC. The
// value is not checked here, so callers must pass a valid code point, with surrogates already
// replaced.
void AppendUTF8(std::string& ioText, uint32_t inCodePoint) {
  if (inCodePoint < 0x80) {
    ioText.push_back(static_cast<char>(inCodePoint));
  } else if (inCodePoint < 0x800) {
    ioText.push_back(static_cast<char>(0xC0 | (inCodePoint >> 6)));
    ioText.push_back(static_cast<char>(0x80 | (inCodePoint & 0x3F)));
  } else if (inCodePoint < 0x10000) {
    ioText.push_back(static_cast<char>(0xE0 | (inCodePoint >> 12)));
    ioText.push_back(static_cast<char>(0x80 | ((inCodePoint >> 6) & 0x3F)));
    ioText.push_back(static_cast<char>(0x80 | (inCodePoint & 0x3F)));
  } else {
    ioText.push_back(static_cast<char>(0xF0 | (inCodePoint >> 18)));
    ioText.push_back(static_cast<char>(0x80 | ((inCodePoint >> 12) & 0x3F)));
    ioText.push_back(static_cast<char>(0x80 | ((inCodePoint >> 6) & 0x3F)));
    ioText.push_back(static_cast<char>(0x80 | (inCodePoint & 0x3F)));
  }
}

void AppendUTF16(std::u16string& ioText, uint32_t inCodePoint) {
  if (inCodePoint < 0x10000) {
    ioText.push_back(static_cast<char16_t>(inCodePoint));
  } else {
    // The 20 bits left after subtracting 0x10000 are split in halves. U+1F600 leaves 0xF600, whose
    // upper ten bits are 0x3D and lower ten 0x200, giving the pair D83D DE00.
    const uint32_t theOffset = inCodePoint - 0x10000;
    ioText.push_back(static_cast<char16_t>(0xD800 + (theOffset >> 10)));
    ioText.push_back(static_cast<char16_t>(0xDC00 + (theOffset & 0x3FF)));
  }
}

bool IsHighSurrogate(uint32_t inUnit) { return inUnit >= 0xD800 && inUnit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t inUnit) { return inUnit >= 0xDC00 && inUnit <= 0xDFFF; }

// Writes the code units, low byte first.
void PutUnits(const std::u16string& inText, unsigned char* outBytes) {
  for (size_t i = 0; i < inText.size(); ++i) {
    outBytes[2 * i] = static_cast<unsigned char>(inText[i] & 0xFF);
    outBytes[2 * i + 1] = static_cast<unsigned char>(inText[i] >> 8);
  }
}

// Reads 2 * inCount bytes without a check, so Load and Import compare the length with the
// available bytes first. Building units from bytes keeps the form the same whatever the machine's
// byte order.
std::u16string GetUnits(const unsigned char* inBytes, uint32_t inCount) {
  std::u16string theText(inCount, u'\0');
  for (uint32_t i = 0; i < inCount; ++i) {
    theText[i] = static_cast<char16_t>(inBytes[2 * i] | (inBytes[2 * i + 1] << 8));
  }
  return theText;
}

}  // namespace

std::u16string UConvertUTF8ToUTF16(std::string_view inUTF8) {
  std::u16string theText;
  // Enough for any input: no sequence yields more units than it has bytes. Four bytes become two
  // units, and an invalid byte becomes one.
  theText.reserve(inUTF8.size());
  size_t i = 0;
  while (i < inUTF8.size()) {
    const uint32_t theLead = static_cast<unsigned char>(inUTF8[i]);
    uint32_t theTrailCount = 0;
    uint32_t theCodePoint = 0;
    uint32_t theMinimum = 0;
    if (theLead < 0x80) {
      theText.push_back(static_cast<char16_t>(theLead));
      ++i;
      continue;
    } else if (theLead >= 0xC2 && theLead <= 0xDF) {
      // C0 and C1 are left out of this range because they could start nothing but overlong forms;
      // they fall to the single-byte replacement below.
      theTrailCount = 1, theCodePoint = theLead & 0x1F, theMinimum = 0x80;
    } else if (theLead >= 0xE0 && theLead <= 0xEF) {
      theTrailCount = 2, theCodePoint = theLead & 0x0F, theMinimum = 0x800;
    } else if (theLead >= 0xF0 && theLead <= 0xF4) {
      // Leads from F5 up would pass U+10FFFF whatever follows. F4 can still pass it, as in F4 90
      // 80 80, which the range check after the loop catches.
      theTrailCount = 3, theCodePoint = theLead & 0x07, theMinimum = 0x10000;
    } else {
      theText.push_back(kReplacementCharacter);
      ++i;
      continue;
    }
    uint32_t theRead = 0;
    while (theRead < theTrailCount && i + 1 + theRead < inUTF8.size()) {
      const uint32_t theByte = static_cast<unsigned char>(inUTF8[i + 1 + theRead]);
      // A byte that is not a trail byte is left unread, so that it can start the next character:
      // E2 82 41 becomes U+FFFD followed by "A".
      if ((theByte & 0xC0) != 0x80) break;
      theCodePoint = (theCodePoint << 6) | (theByte & 0x3F);
      ++theRead;
    }
    if (theRead < theTrailCount || theCodePoint < theMinimum || theCodePoint > 0x10FFFF ||
        (theCodePoint >= 0xD800 && theCodePoint <= 0xDFFF)) {
      // One replacement for the lead and the trail bytes that went with it.
      theText.push_back(kReplacementCharacter);
      i += 1 + theRead;
      continue;
    }
    AppendUTF16(theText, theCodePoint);
    i += 1 + theTrailCount;
  }
  return theText;
}

std::string UConvertUTF16ToUTF8(std::u16string_view inText) {
  std::string theUTF8;
  // A first estimate that fits plain ASCII; other text makes the string grow, up to three bytes
  // for one unit.
  theUTF8.reserve(inText.size());
  for (size_t i = 0; i < inText.size(); ++i) {
    const uint32_t theUnit = inText[i];
    if (IsHighSurrogate(theUnit) && i + 1 < inText.size() && IsLowSurrogate(inText[i + 1])) {
      const uint32_t theLow = inText[++i];
      // Reverses AppendUTF16: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low
      // half was consumed by the ++i above, so the loop does not meet it again as a lone
      // surrogate.
      AppendUTF8(theUTF8, 0x10000 + ((theUnit - 0xD800) << 10) + (theLow - 0xDC00));
    } else if (IsHighSurrogate(theUnit) || IsLowSurrogate(theUnit)) {
      // A half without its partner has no valid UTF-8 form. The unit after a lone high surrogate
      // is not skipped and is converted on its own.
      AppendUTF8(theUTF8, kReplacementCharacter);
    } else {
      AppendUTF8(theUTF8, theUnit);
    }
  }
  return theUTF8;
}

UWideString::UWideString(const char* inUTF8)
    : mText(inUTF8 != nullptr ? UConvertUTF8ToUTF16(inUTF8) : std::u16string()) {}

UWideString::UWideString(const std::string& inUTF8) : mText(UConvertUTF8ToUTF16(inUTF8)) {}

UWideString::UWideString(std::string_view inUTF8) : mText(UConvertUTF8ToUTF16(inUTF8)) {}

UWideString::UWideString(const char16_t* inText)
    : mText(inText != nullptr ? std::u16string(inText) : std::u16string()) {}

UWideString::UWideString(std::u16string inText) : mText(std::move(inText)) {}

// Goes through the UTF-8 constructor, which is right because decimal digits and the minus sign are
// ASCII.
UWideString::UWideString(int32_t inValue) : UWideString(std::to_string(inValue)) {}

UWideString::UWideString(uint32_t inValue) : UWideString(std::to_string(inValue)) {}

UWideString UWideString::Format(const char* inFormat, ...) {
  if (!ESVerify(inFormat != nullptr)) return UWideString();
  va_list theArguments;
  va_start(theArguments, inFormat);
  // Formatting runs twice, first to measure and then to write. vsnprintf uses up the argument list
  // it is given, so the measuring pass gets a copy.
  va_list theCopy;
  va_copy(theCopy, theArguments);
  const int theLength = std::vsnprintf(nullptr, 0, inFormat, theCopy);
  va_end(theCopy);
  std::string theUTF8;
  // A negative length reports a formatting error; like a length of 0 it gives an empty text.
  if (theLength > 0) {
    // The extra byte is for the terminating NUL that vsnprintf writes; the assign below leaves it
    // out.
    std::vector<char> theBuffer(static_cast<size_t>(theLength) + 1);
    std::vsnprintf(theBuffer.data(), theBuffer.size(), inFormat, theArguments);
    theUTF8.assign(theBuffer.data(), static_cast<size_t>(theLength));
  }
  va_end(theArguments);
  return UWideString(theUTF8);
}

namespace {
bool IsOneOf(char16_t inCharacter, std::u16string_view inSet) {
  return inCharacter != 0 && inSet.find(inCharacter) != std::u16string_view::npos;
}

/// The length of the conversion that starts with the "%" at inStart (flags,
/// width, precision, length and the conversion letter), or 0 when none does.
size_t ConversionLength(const std::u16string& inText, size_t inStart) {
  // Follows the printf order of flags, width, precision, length and letter. "%5.2f" gives 5, while
  // "%5" and "%*d" give 0. A space counts as a flag, so "50% done" contains the conversion "% d",
  // and a template needs "%%" to keep that sign.
  size_t i = inStart + 1;
  while (i < inText.size() && IsOneOf(inText[i], u"-+ #0")) ++i;
  while (i < inText.size() && inText[i] >= u'0' && inText[i] <= u'9') ++i;
  if (i < inText.size() && inText[i] == u'.') {
    ++i;
    while (i < inText.size() && inText[i] >= u'0' && inText[i] <= u'9') ++i;
  }
  while (i < inText.size() && IsOneOf(inText[i], u"hlLqjzt")) ++i;
  if (i < inText.size() && IsOneOf(inText[i], u"diouxXeEfFgGaAcsSpn")) return i + 1 - inStart;
  return 0;
}
}  // namespace

// "%s has %d%%" with "Ann" and "5" gives "Ann has 5%". The conversion letter is not compared with
// the argument, which is already text. Inserted arguments are not scanned again, so a "%" inside
// one stays as it is.
UWideString UWideString::Substitute(const UWideString& inTemplate, const std::vector<UWideString>& inArguments) {
  const std::u16string& theTemplate = inTemplate.mText;
  UWideString theText;
  size_t theNext = 0;
  for (size_t i = 0; i < theTemplate.size(); ++i) {
    if (theTemplate[i] != u'%') {
      theText.mText += theTemplate[i];
      continue;
    }
    if (i + 1 < theTemplate.size() && theTemplate[i + 1] == u'%') {
      theText.mText += u'%';
      ++i;
      continue;
    }
    const size_t theLength = ConversionLength(theTemplate, i);
    if (theLength == 0) {
      // Copies just the sign; the characters after it are handled as ordinary text by the
      // following turns.
      theText.mText += u'%';
      continue;
    }
    if (theNext < inArguments.size()) theText.mText += inArguments[theNext].mText;
    ++theNext;
    // One less than the length, because the loop's own ++i takes the last step.
    i += theLength - 1;
  }
  return theText;
}

std::string UWideString::ToUTF8() const { return UConvertUTF16ToUTF8(mText); }

int32_t UWideString::ToInteger() const {
  size_t i = 0;
  while (i < mText.size() && (mText[i] == u' ' || mText[i] == u'\t')) ++i;
  bool theNegative = false;
  // The i++ steps past either sign, while the comparison is true for the minus alone.
  if (i < mText.size() && (mText[i] == u'-' || mText[i] == u'+')) theNegative = mText[i++] == u'-';
  // Accumulate in 64 bits and saturate, so that a long run of digits from
  // outside data cannot overflow.
  int64_t theValue = 0;
  for (; i < mText.size() && mText[i] >= u'0' && mText[i] <= u'9'; ++i) {
    theValue = theValue * 10 + (mText[i] - u'0');
    // The cap is 2147483648, one above INT32_MAX, because that is the magnitude of INT32_MIN.
    // "-9999999999" therefore ends as -2147483648, and without the sign the check below brings it
    // to 2147483647.
    if (theValue > int64_t{INT32_MAX} + 1) theValue = int64_t{INT32_MAX} + 1;
  }
  if (theNegative) theValue = -theValue;
  if (theValue > INT32_MAX) theValue = INT32_MAX;
  return static_cast<int32_t>(theValue);
}

char16_t UWideString::GetAt(uint32_t inIndex) const {
  if (!ESVerify(inIndex < mText.size())) return 0;
  return mText[inIndex];
}

// A request that the standard library is free to ignore; the text itself does not change.
void UWideString::Compact() { mText.shrink_to_fit(); }

UWideString& UWideString::Append(const UWideString& inText) {
  mText += inText.mText;
  return *this;
}

UWideString& UWideString::Append(char16_t inCharacter) {
  mText.push_back(inCharacter);
  return *this;
}

uint32_t UWideString::Find(const UWideString& inWhat, uint32_t inStart) const {
  // A start equal to the length is allowed, so an empty inWhat is found at the very end. The check
  // also keeps an inStart of kNotFound from being searched.
  if (inStart > mText.size()) return kNotFound;
  const size_t thePosition = mText.find(inWhat.mText, inStart);
  return thePosition == std::u16string::npos ? kNotFound : static_cast<uint32_t>(thePosition);
}

uint32_t UWideString::FindBackwards(const UWideString& inWhat, uint32_t inStart) const {
  // kNotFound has 32 bits and npos the width of size_t, so the one is mapped to the other
  // explicitly. Any other start past the end also searches the whole text.
  const size_t theStart = inStart == kNotFound ? std::u16string::npos : inStart;
  const size_t thePosition = mText.rfind(inWhat.mText, theStart);
  return thePosition == std::u16string::npos ? kNotFound : static_cast<uint32_t>(thePosition);
}

UWideString UWideString::GetSubstring(uint32_t inStart, uint32_t inCount) const {
  // Needed before substr, which throws when the start lies beyond the end. A count that is too
  // large needs no check, as substr shortens it.
  if (inStart >= mText.size()) return UWideString();
  const size_t theCount = inCount == kNotFound ? std::u16string::npos : inCount;
  return UWideString(mText.substr(inStart, theCount));
}

char16_t UWideString::ToLowerCharacter(char16_t inCharacter) {
  if (inCharacter >= u'A' && inCharacter <= u'Z') return static_cast<char16_t>(inCharacter + 32);
  // The capitals of this block lie 32 below their small letters, as in ASCII. U+00D7 is the
  // multiplication sign and has no case; ToUpperCharacter leaves out the division sign U+00F7
  // likewise. U+00DF and U+00FF lie outside both ranges and stay unchanged.
  if (inCharacter >= 0x00C0 && inCharacter <= 0x00DE && inCharacter != 0x00D7) {
    return static_cast<char16_t>(inCharacter + 32);
  }
  return inCharacter;
}

char16_t UWideString::ToUpperCharacter(char16_t inCharacter) {
  if (inCharacter >= u'a' && inCharacter <= u'z') return static_cast<char16_t>(inCharacter - 32);
  if (inCharacter >= 0x00E0 && inCharacter <= 0x00FE && inCharacter != 0x00F7) {
    return static_cast<char16_t>(inCharacter - 32);
  }
  return inCharacter;
}

// Maps unit for unit, so the length and all positions stay valid between a text and its lower-case
// form.
UWideString UWideString::ToLower() const {
  std::u16string theText(mText);
  for (char16_t& theCharacter : theText) theCharacter = ToLowerCharacter(theCharacter);
  return UWideString(std::move(theText));
}

UWideString UWideString::ToUpper() const {
  std::u16string theText(mText);
  for (char16_t& theCharacter : theText) theCharacter = ToUpperCharacter(theCharacter);
  return UWideString(std::move(theText));
}

// Folding to lower case also fixes the order: "_" (0x5F) sorts before every basic Latin letter,
// whereas upper-casing would put it after them. When the common part is equal the shorter text
// comes first, so "Ab" against "abc" gives -1.
int UWideString::CompareNoCase(const UWideString& inOther) const {
  const size_t theCommon = std::min(mText.size(), inOther.mText.size());
  for (size_t i = 0; i < theCommon; ++i) {
    const char16_t theLeft = ToLowerCharacter(mText[i]);
    const char16_t theRight = ToLowerCharacter(inOther.mText[i]);
    if (theLeft != theRight) return theLeft < theRight ? -1 : 1;
  }
  if (mText.size() == inOther.mText.size()) return 0;
  return mText.size() < inOther.mText.size() ? -1 : 1;
}

ESResult UWideString::Save(FSBasicFile& inFile) const {
  // Checked before the length is narrowed to 32 bits. The limit also keeps the byte count, at most
  // 0x1FFFFFE, within the uint32_t passed to Write.
  if (!ESVerify(mText.size() <= kMaxLength)) return keseOutOfRange;
  const uint32_t theLength = GetLength();
  ESResult theResult = inFile.Write(theLength);
  // An empty text is stored as its length alone, with no bytes after it.
  if (theResult != keseOK || theLength == 0) return theResult;
  std::vector<unsigned char> theBytes(size_t{theLength} * 2);
  PutUnits(mText, theBytes.data());
  return inFile.Write(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
}

ESResult UWideString::Load(FSBasicFile& inFile) {
  uint32_t theLength = 0;
  ESResult theResult = inFile.Read(theLength);
  if (theResult != keseOK) return theResult;
  // Bound the length by what the stream still holds before allocating.
  if (theLength > kMaxLength || uint64_t{theLength} * 2 > inFile.GetRemaining()) {
    return keseCorruptData;
  }
  std::vector<unsigned char> theBytes(size_t{theLength} * 2);
  if (theLength != 0) {
    theResult = inFile.Read(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    if (theResult != keseOK) return theResult;
  }
  // Reached once all bytes are in, so the earlier returns leave the old text alone. With a length
  // of 0, GetUnits touches no bytes and the text becomes empty.
  mText = GetUnits(theBytes.data(), theLength);
  return keseOK;
}

// Four bytes of length and two for each unit: "abc" takes 10. The sum is made in 32 bits, so
// Export checks kMaxLength before relying on it.
uint32_t UWideString::GetExportSize() const { return 4 + 2 * GetLength(); }

uint32_t UWideString::Export(void* outBuffer, uint32_t inCapacity) const {
  if (!ESVerify(outBuffer != nullptr) || !ESVerify(mText.size() <= kMaxLength)) return 0;
  const uint32_t theSize = GetExportSize();
  if (!ESVerify(inCapacity >= theSize)) return 0;
  auto* theBytes = static_cast<unsigned char*>(outBuffer);
  const uint32_t theLength = GetLength();
  // Lowest byte first, so a length of 3 is written as 03 00 00 00 on any machine.
  for (int i = 0; i < 4; ++i) theBytes[i] = static_cast<unsigned char>(theLength >> (8 * i));
  PutUnits(mText, theBytes + 4);
  return theSize;
}

uint32_t UWideString::Import(const void* inBuffer, uint32_t inSize) {
  // The test for 4 bytes protects both the reading of the length and the inSize - 4 below, which
  // would wrap round for a smaller size.
  if (!ESVerify(inBuffer != nullptr) || inSize < 4) return 0;
  const auto* theBytes = static_cast<const unsigned char*>(inBuffer);
  uint32_t theLength = 0;
  for (int i = 0; i < 4; ++i) theLength |= uint32_t{theBytes[i]} << (8 * i);
  // Bytes beyond the text are allowed, so a message may go on after it; the returned count tells
  // the caller where the next field starts.
  if (theLength > kMaxLength || uint64_t{theLength} * 2 > inSize - 4) return 0;
  mText = GetUnits(theBytes + 4, theLength);
  // At least 4, even for an empty text, so a result of 0 can only mean failure.
  return 4 + 2 * theLength;
}

uint32_t UWideString::GetChecksumValue() const {
  // The starting value is also the result for an empty text. The multiplications below are
  // unsigned and wrap modulo 2^32, which the hash relies on.
  uint32_t theHash = 2166136261u;
  for (const char16_t theUnit : mText) {
    // The two halves of a unit are mixed in by value and not by memory layout, so equal texts give
    // equal results on machines of either byte order.
    theHash = (theHash ^ (theUnit & 0xFFu)) * 16777619u;
    theHash = (theHash ^ (theUnit >> 8)) * 16777619u;
  }
  return theHash;
}

void UWideString::GetChecksum(ESChecksum& ioChecksum) const {
  ioChecksum.AddChecksum("UWideString", GetChecksumValue());
}

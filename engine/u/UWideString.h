// The engine's string: 16-bit characters (UTF-16 code units), used for texts,
// names and paths. Converts to and from UTF-8, saves itself to a file in a
// length-prefixed form and exports itself into network messages.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class ESChecksum;

class UWideString {
 public:
  using Character = char16_t;
  /// What Find and FindBackwards return when the text is not there.
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;
  /// The longest text Save and Export write and Load and Import accept, in
  /// characters: far above any text the game keeps, low enough that a
  /// damaged length cannot ask for an absurd allocation.
  static constexpr uint32_t kMaxLength = 0x00FFFFFFu;

  UWideString() = default;
  /// From UTF-8 text (plain ASCII is UTF-8); invalid bytes become U+FFFD.
  UWideString(const char* inUTF8);  // NOLINT: implicit, as literals are used everywhere
  UWideString(const std::string& inUTF8);
  explicit UWideString(std::string_view inUTF8);
  UWideString(const char16_t* inText);
  UWideString(std::u16string inText);
  /// The decimal text of an integer ("-12").
  explicit UWideString(int32_t inValue);
  explicit UWideString(uint32_t inValue);

  /// printf-style formatting into a new text. The format and every %s
  /// argument are UTF-8 (pass ToUTF8().c_str() for a wide text).
  static UWideString Format(const char* inFormat, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 1, 2)))
#endif
      ;
  /// A text from data (a string table) with its parameters put in by
  /// position: each printf-style conversion in inTemplate ("%s", "%d",
  /// "%5.2f", "%n", ...) is replaced by the next text of inArguments, or by
  /// nothing once they run out; "%%" is one "%"; a "%" that starts no
  /// conversion stays as it is. The template is never handed to a C format,
  /// so whatever a translation holds cannot read or write past its arguments.
  static UWideString Substitute(const UWideString& inTemplate, const std::vector<UWideString>& inArguments);

  // Conversion
  std::string ToUTF8() const;
  const std::u16string& GetText() const { return mText; }
  const char16_t* GetString() const { return mText.c_str(); }
  /// The text read as a decimal integer (leading spaces, an optional sign,
  /// then digits; stops at the first other character; 0 when none).
  int32_t ToInteger() const;

  // Size and access
  uint32_t GetLength() const { return static_cast<uint32_t>(mText.size()); }
  bool IsEmpty() const { return mText.empty(); }
  void Clear() { mText.clear(); }
  /// The character at inIndex; 0 (and a verification failure) past the end.
  char16_t GetAt(uint32_t inIndex) const;
  char16_t operator[](uint32_t inIndex) const { return GetAt(inIndex); }
  /// Releases spare capacity.
  void Compact();

  // Building
  UWideString& Append(const UWideString& inText);
  UWideString& Append(char16_t inCharacter);
  UWideString& operator+=(const UWideString& inText) { return Append(inText); }
  UWideString& operator+=(char16_t inCharacter) { return Append(inCharacter); }
  friend UWideString operator+(UWideString inLeft, const UWideString& inRight) {
    inLeft.Append(inRight);
    return inLeft;
  }

  // Searching and cutting
  /// First position at or after inStart where inWhat begins, or kNotFound.
  uint32_t Find(const UWideString& inWhat, uint32_t inStart = 0) const;
  /// Last position at or before inStart where inWhat begins (the whole text
  /// when inStart is kNotFound), or kNotFound.
  uint32_t FindBackwards(const UWideString& inWhat, uint32_t inStart = kNotFound) const;
  /// Up to inCount characters from inStart (fewer at the end; empty past it).
  UWideString GetSubstring(uint32_t inStart, uint32_t inCount = kNotFound) const;

  // Case
  /// Case folding of basic Latin and Latin-1 (U+00C0..U+00DE but U+00D7 to
  /// U+00E0..U+00FE); other characters are left as they are.
  static char16_t ToLowerCharacter(char16_t inCharacter);
  static char16_t ToUpperCharacter(char16_t inCharacter);
  UWideString ToLower() const;
  UWideString ToUpper() const;
  /// <0, 0, >0 comparing character by character after lower-casing both.
  int CompareNoCase(const UWideString& inOther) const;
  bool EqualsNoCase(const UWideString& inOther) const { return CompareNoCase(inOther) == 0; }

  // Comparison: by 16-bit code unit, as the platform's wide compare.
  friend bool operator==(const UWideString& inLeft, const UWideString& inRight) = default;
  friend std::strong_ordering operator<=>(const UWideString& inLeft,
                                          const UWideString& inRight) {
    return inLeft.mText <=> inRight.mText;
  }

  // Files: see engine/u/README.md for the byte form.
  ESResult Save(FSBasicFile& inFile) const;
  /// Replaces the text only when the whole form was read; on an error the
  /// text is left as it was.
  ESResult Load(FSBasicFile& inFile);

  // Network messages: see engine/u/README.md for the byte form.
  uint32_t GetExportSize() const;
  /// Writes the export form into outBuffer; returns the bytes written, or 0
  /// when inCapacity is smaller than GetExportSize().
  uint32_t Export(void* outBuffer, uint32_t inCapacity) const;
  /// Reads an export form from at most inSize bytes; returns the bytes
  /// consumed, or 0 when the bytes are not a whole export form (the text is
  /// then left as it was).
  uint32_t Import(const void* inBuffer, uint32_t inSize);

  /// Adds this text's contribution, labelled "UWideString", to a checksum.
  void GetChecksum(ESChecksum& ioChecksum) const;
  /// The 32-bit value GetChecksum contributes (FNV-1a over the code units,
  /// low byte first).
  uint32_t GetChecksumValue() const;

 private:
  std::u16string mText;
};

/// UTF-8 ↔ UTF-16 conversion used by UWideString; invalid input becomes
/// U+FFFD, never an error.
std::u16string UConvertUTF8ToUTF16(std::string_view inUTF8);
std::string UConvertUTF16ToUTF8(std::u16string_view inText);

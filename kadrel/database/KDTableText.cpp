// Conversion between database records and their readable text form.
#include "kadrel/database/KDTableText.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kadrel/database/KDDatabaseLayouts.h"

namespace {

// Writes records as editable text and parses such text back into records. Dumping prints the named
// strings, then the fields, then raw "@offset" runs for non-zero bytes that no field stands for;
// parsing goes line by line and applies each value to the record opened last. Zero values can be
// left out because a parsed record starts with empty strings and a zero block. Raw lines have to
// follow the text fields, because storing a text clears its whole array.
std::string QuoteText(std::string_view inText) {
  std::string theResult = "\"";
  for (const char theChar : inText) {
    const auto theByte = static_cast<unsigned char>(theChar);
    if (theChar == '"' || theChar == '\\') {
      theResult += '\\';
      theResult += theChar;
    } else if (theByte < 0x20 || theByte == 0x7F) {
      char theEscape[8];
      // Control bytes become two-digit escapes, a newline \x0a for instance, so a value stays on
      // one line. Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole.
      std::snprintf(theEscape, sizeof theEscape, "\\x%02x", theByte);
      theResult += theEscape;
    } else {
      theResult += theChar;
    }
  }
  return theResult + "\"";
}

std::string FormatElement(const KDRecord& inRecord, const KDFieldLayout& inField, uint32_t inIndex) {
  // The index is not checked against mCount here; DumpRecord passes only indexes below it.
  const uint32_t theOffset = inField.GetElementOffset(inIndex);
  char theText[64];
  switch (inField.mType) {
    case kkdftInt32:
      std::snprintf(theText, sizeof theText, "%" PRId32, inRecord.GetInt32(theOffset));
      break;
    case kkdftUInt32:
      std::snprintf(theText, sizeof theText, "%" PRIu32, inRecord.GetUInt32(theOffset));
      break;
    case kkdftFloat:
      // Nine significant digits give the same float back when read.
      std::snprintf(theText, sizeof theText, "%.9g", static_cast<double>(inRecord.GetFloat(theOffset)));
      break;
    case kkdftByte:
      std::snprintf(theText, sizeof theText, "%u", inRecord.GetByte(theOffset));
      break;
    case kkdftText:
      return QuoteText(inRecord.GetText(inField.mOffset, inField.mCount));
  }
  return theText;
}

// Tests the stored bytes rather than the value, so a float of minus zero counts as non-zero and is
// printed. The bytes are indexed directly: the element must lie inside the block.
bool IsZeroElement(const KDRecord& inRecord, const KDFieldLayout& inField, uint32_t inIndex) {
  const uint32_t theOffset = inField.GetElementOffset(inIndex);
  for (uint32_t i = 0; i < inField.GetElementSize(); ++i) {
    if (inRecord.mBytes[theOffset + i] != 0) return false;
  }
  return true;
}

// Marks the bytes a field stands for. A text field covers only its text and
// terminator: bytes after the terminator are shown raw.
void MarkCovered(const KDRecord& inRecord, const KDFieldLayout& inField, std::vector<bool>& ioCovered) {
  if (inField.mType == kkdftText) {
    const size_t theLength = inRecord.GetText(inField.mOffset, inField.mCount).size();
    // The cap matters for a text that fills its array without a terminator. With an array of 8,
    // "abc" covers 4 bytes and the other 4 are left to the raw lines.
    const size_t theEnd = std::min<size_t>(theLength + 1, inField.mCount);
    for (size_t i = 0; i < theEnd; ++i) ioCovered[inField.mOffset + i] = true;
    return;
  }
  for (uint32_t theIndex = 0; theIndex < inField.mCount; ++theIndex) {
    const uint32_t theOffset = inField.GetElementOffset(theIndex);
    // Gaps between interleaved elements stay uncovered: 4-byte elements at offset 8 with stride 12
    // cover 8 to 11, then 20 to 23. Other fields or raw lines account for the bytes between.
    for (uint32_t i = 0; i < inField.GetElementSize(); ++i) ioCovered[theOffset + i] = true;
  }
}

void DumpRecord(const KDTableLayout& inLayout, const KDRecord& inRecord, std::string& ioText) {
  ioText += "[record]\n";
  for (size_t i = 0; i < inRecord.mStrings.size() && i < inLayout.mStringNames.size(); ++i) {
    if (inRecord.mStrings[i].IsEmpty()) continue;
    ioText += std::string(inLayout.mStringNames[i]) + " = " + QuoteText(inRecord.mStrings[i].ToUTF8()) + "\n";
  }
  std::vector<bool> theCovered(inRecord.mBytes.size(), false);
  for (const KDFieldLayout& theField : inLayout.mFields) {
    // Marking comes before the checks that skip a field, so fields left out for being zero still
    // count as covered.
    MarkCovered(inRecord, theField, theCovered);
    if (theField.mType == kkdftText) {
      // An empty text gets no line, but non-zero bytes behind its terminator still appear as raw
      // lines.
      if (inRecord.mBytes[theField.mOffset] != 0) {
        ioText += std::string(theField.mName) + " = " + FormatElement(inRecord, theField, 0) + "\n";
      }
      continue;
    }
    // Zeros before the last non-zero element have to stay, since values are placed by position: 5
    // 0 7 0 is printed as 5 0 7.
    uint32_t theUsed = theField.mCount;  // trailing zero elements are left out
    while (theUsed > 0 && IsZeroElement(inRecord, theField, theUsed - 1)) --theUsed;
    if (theUsed == 0) continue;
    ioText += std::string(theField.mName) + " =";
    for (uint32_t theIndex = 0; theIndex < theUsed; ++theIndex) {
      ioText += " " + FormatElement(inRecord, theField, theIndex);
    }
    ioText += "\n";
  }
  // Collects runs of uncovered non-zero bytes; a zero or a covered byte ends a run. Uncovered
  // bytes 00 12 34 00 56 from offset 40 give "@41 = 12 34" and "@44 = 56".
  for (size_t theStart = 0; theStart < inRecord.mBytes.size();) {
    if (theCovered[theStart] || inRecord.mBytes[theStart] == 0) {
      ++theStart;
      continue;
    }
    size_t theEnd = theStart;
    while (theEnd < inRecord.mBytes.size() && !theCovered[theEnd] && inRecord.mBytes[theEnd] != 0) ++theEnd;
    ioText += "@" + std::to_string(theStart) + " =";
    for (size_t i = theStart; i < theEnd; ++i) {
      char theHex[4];
      std::snprintf(theHex, sizeof theHex, "%02x", inRecord.mBytes[i]);
      ioText += std::string(" ") + theHex;
    }
    ioText += "\n";
    theStart = theEnd;
  }
  ioText += "\n";
}

std::string_view Trim(std::string_view inText) {
  while (!inText.empty() && (inText.front() == ' ' || inText.front() == '\t')) inText.remove_prefix(1);
  // The carriage return is dropped too, so text with Windows line ends parses the same.
  while (!inText.empty() && (inText.back() == ' ' || inText.back() == '\t' || inText.back() == '\r')) {
    inText.remove_suffix(1);
  }
  return inText;
}

// Reverses QuoteText: a backslash before x takes two hex digits, before anything else it yields
// that character. Returns false for a broken escape, with outText holding what was decoded so far.
bool ParseQuoted(std::string_view inValue, std::string& outText) {
  outText.clear();
  if (inValue.size() < 2 || inValue.front() != '"' || inValue.back() != '"') {
    outText = inValue;  // an unquoted text is taken as it stands
    return true;
  }
  for (size_t i = 1; i + 1 < inValue.size(); ++i) {
    if (inValue[i] != '\\') {
      outText += inValue[i];
      continue;
    }
    // The character after the backslash must come before the closing quote, so a value whose last
    // quote is itself escaped is refused.
    if (++i + 1 >= inValue.size()) return false;
    if (inValue[i] == 'x') {
      // Both digits must lie before the closing quote. In "\x41" the x is at 2 and the size with
      // quotes is 6, so 5 > 5 is false and it passes; "\x4" gives 5 > 4 and fails.
      if (i + 3 > inValue.size() - 1) return false;
      char theHex[3] = {inValue[i + 1], inValue[i + 2], 0};
      char* theEnd = nullptr;
      const long theByte = std::strtol(theHex, &theEnd, 16);
      if (theEnd != theHex + 2) return false;
      outText += static_cast<char>(theByte);
      i += 2;
    } else {
      outText += inValue[i];
    }
  }
  return true;
}

std::vector<std::string> SplitWords(std::string_view inValue) {
  std::vector<std::string> theWords;
  std::string theWord;
  for (const char theChar : inValue) {
    if (theChar == ' ' || theChar == '\t' || theChar == ',') {
      // Separators in a row make no empty words: "1, 2,,3" gives three.
      if (!theWord.empty()) theWords.push_back(theWord);
      theWord.clear();
    } else {
      theWord += theChar;
    }
  }
  if (!theWord.empty()) theWords.push_back(theWord);
  return theWords;
}

bool ParseInteger(const std::string& inWord, int64_t inMin, int64_t inMax, int64_t& outValue) {
  // strtoll sets errno on overflow but does not clear it on success, so an old error would look
  // like a new one.
  errno = 0;
  char* theEnd = nullptr;
  // Base 0 lets the prefix choose: 0x10 is 16, and 010 is octal, so 8.
  const long long theValue = std::strtoll(inWord.c_str(), &theEnd, 0);
  // Refuses overflow, a word without a number, and trailing characters as in 12a.
  if (errno != 0 || theEnd == inWord.c_str() || *theEnd != 0) return false;
  if (theValue < inMin || theValue > inMax) return false;
  outValue = theValue;
  return true;
}

// Parses one word by the field's type and stores it. The caller must keep inIndex below mCount:
// the setters check only the block, so a larger index could land in a neighbouring field.
bool StoreElement(KDRecord& ioRecord, const KDFieldLayout& inField, uint32_t inIndex, const std::string& inWord) {
  const uint32_t theOffset = inField.GetElementOffset(inIndex);
  int64_t theValue = 0;
  switch (inField.mType) {
    case kkdftInt32:
      if (!ParseInteger(inWord, INT32_MIN, INT32_MAX, theValue)) return false;
      ioRecord.SetInt32(theOffset, static_cast<int32_t>(theValue));
      return true;
    case kkdftUInt32:
      if (!ParseInteger(inWord, 0, UINT32_MAX, theValue)) return false;
      ioRecord.SetUInt32(theOffset, static_cast<uint32_t>(theValue));
      return true;
    case kkdftByte:
      if (!ParseInteger(inWord, 0, 255, theValue)) return false;
      ioRecord.SetByte(theOffset, static_cast<uint8_t>(theValue));
      return true;
    case kkdftFloat: {
      errno = 0;
      char* theEnd = nullptr;
      const float theFloat = std::strtof(inWord.c_str(), &theEnd);
      if (errno != 0 || theEnd == inWord.c_str() || *theEnd != 0) return false;
      ioRecord.SetFloat(theOffset, theFloat);
      return true;
    }
    case kkdftText:
      // Texts are stored whole through SetText, not by element.
      return false;
  }
  return false;
}

// Applies one "Name = value" or "Name[i] = value" line; "" on success, else
// what is wrong.
std::string ApplyLine(const KDTableLayout& inLayout, std::string_view inName, std::string_view inValue,
                      KDRecord& ioRecord) {
  if (!inName.empty() && inName.front() == '@') {
    int64_t theOffset = 0;
    if (!ParseInteger(std::string(inName.substr(1)), 0, inLayout.mRecordSize, theOffset)) return "bad offset";
    const std::vector<std::string> theWords = SplitWords(inValue);
    // The run may end exactly at the record's end: with 100 bytes, "@98 = 01 02" fits and a third
    // byte is refused.
    if (static_cast<uint64_t>(theOffset) + theWords.size() > inLayout.mRecordSize) return "bytes past the record";
    for (size_t i = 0; i < theWords.size(); ++i) {
      char* theEnd = nullptr;
      const long theByte = std::strtol(theWords[i].c_str(), &theEnd, 16);
      // SplitWords returns no empty words, so a word without hex digits leaves theEnd on a
      // non-zero character and fails here. Bytes before the bad word are already stored.
      if (*theEnd != 0 || theByte < 0 || theByte > 255) return "bad byte '" + theWords[i] + "'";
      ioRecord.mBytes[theOffset + i] = static_cast<uint8_t>(theByte);
    }
    return "";
  }
  // String names are tried before fields, so a name found in both lists means the string.
  for (size_t i = 0; i < inLayout.mStringNames.size(); ++i) {
    if (inName != inLayout.mStringNames[i]) continue;
    std::string theText;
    if (!ParseQuoted(inValue, theText)) return "bad quoted text";
    ioRecord.mStrings[i] = UWideString(theText);
    return "";
  }
  uint32_t theFirst = 0;
  const size_t theBracket = inName.find('[');
  if (theBracket != std::string_view::npos) {
    int64_t theIndex = 0;
    // The index is what stands between the brackets: for "Name[12]" the bracket is at 4 and the
    // size is 8, so two characters from position 5 are taken. Empty brackets fail in ParseInteger.
    if (inName.back() != ']' ||
        !ParseInteger(std::string(inName.substr(theBracket + 1, inName.size() - theBracket - 2)), 0, UINT32_MAX,
                      theIndex)) {
      return "bad element index";
    }
    theFirst = static_cast<uint32_t>(theIndex);
    inName = inName.substr(0, theBracket);
  }
  const KDFieldLayout* theField = inLayout.FindField(inName);
  if (theField == nullptr) return "unknown field '" + std::string(inName) + "'";
  if (theField->mType == kkdftText) {
    std::string theText;
    // A text has no elements to select, so any index other than 0 is refused.
    if (theFirst != 0 || !ParseQuoted(inValue, theText)) return "bad text";
    if (!ioRecord.SetText(theField->mOffset, theField->mCount, theText)) {
      return "text longer than " + std::to_string(theField->mCount - 1) + " bytes";
    }
    return "";
  }
  const std::vector<std::string> theWords = SplitWords(inValue);
  if (theWords.empty()) return "no value";
  // Values fill the elements from theFirst on: with four elements, "Name[2] = 7 8" sets the last
  // two and a third value is refused. Elements not reached keep their values.
  if (theFirst + theWords.size() > theField->mCount) return "more values than the field holds";
  for (size_t i = 0; i < theWords.size(); ++i) {
    if (!StoreElement(ioRecord, *theField, theFirst + static_cast<uint32_t>(i), theWords[i])) {
      return "bad value '" + theWords[i] + "'";
    }
  }
  return "";
}

}  // namespace

std::string KDDumpTable(const KDTableLayout& inLayout, const std::vector<KDRecord>& inRecords) {
  // The table line comes first because KDParseTable needs the layout before it can create a
  // record.
  std::string theText = "table = " + std::string(inLayout.mTypeName) + "\n\n";
  for (const KDRecord& theRecord : inRecords) DumpRecord(inLayout, theRecord, theText);
  return theText;
}

// Stops at the first error and names its line in outError. outTable is reset at the start and
// after a failure keeps what was parsed before it; outError is left alone on success.
ESResult KDParseTable(std::string_view inText, KDParsedTable& outTable, std::string& outError) {
  outTable = KDParsedTable{};
  uint32_t theLineNumber = 0;
  // Captures the line counter by reference, so a message carries the line being parsed at the time
  // of the call.
  const auto theFail = [&](const std::string& inWhat) {
    outError = "line " + std::to_string(theLineNumber) + ": " + inWhat;
    return keseCorruptData;
  };
  while (!inText.empty()) {
    const size_t theEnd = inText.find('\n');
    const std::string_view theLine = Trim(inText.substr(0, theEnd));
    inText = theEnd == std::string_view::npos ? std::string_view() : inText.substr(theEnd + 1);
    // Counted before blank and comment lines are skipped, so the numbers match the text as an
    // editor shows it.
    ++theLineNumber;
    if (theLine.empty() || theLine.front() == '#') continue;
    if (theLine == "[record]") {
      if (outTable.mLayout == nullptr) return theFail("a record before the table line");
      outTable.mRecords.emplace_back(outTable.mLayout->mRecordSize,
                                     static_cast<uint32_t>(outTable.mLayout->mStringNames.size()));
      continue;
    }
    // The first equals sign splits the line, so a value may contain more of them.
    const size_t theEquals = theLine.find('=');
    if (theEquals == std::string_view::npos) return theFail("expected 'name = value'");
    const std::string_view theName = Trim(theLine.substr(0, theEquals));
    const std::string_view theValue = Trim(theLine.substr(theEquals + 1));
    if (theName == "table") {
      if (outTable.mLayout != nullptr) return theFail("a second table line");
      outTable.mLayout = KDFindTableLayoutByName(theValue);
      // A type name that ends in a blank loses it to the trimming of the line.
      if (outTable.mLayout == nullptr) outTable.mLayout = KDFindTableLayoutByName(std::string(theValue) + " ");
      if (outTable.mLayout == nullptr) return theFail("unknown table '" + std::string(theValue) + "'");
      continue;
    }
    // A record can only be opened once the layout is known, so this check also guarantees that
    // mLayout is not null below.
    if (outTable.mRecords.empty()) return theFail("a field outside a record");
    const std::string theError = ApplyLine(*outTable.mLayout, theName, theValue, outTable.mRecords.back());
    if (!theError.empty()) return theFail(theError);
  }
  // Reached for empty text or text with only blanks and comments. A table line without records is
  // accepted.
  if (outTable.mLayout == nullptr) return theFail("no table line");
  return keseOK;
}

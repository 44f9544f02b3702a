// String tables read from and written to their text form.
#include "engine/u/UResourceFile.h"

#include <charconv>

#include "engine/es/ESDebugOut.h"
#include "engine/u/UTextFile.h"

namespace {

// Turns lines of an id, a tab and a text into a map of texts by id, and back again. Open derives
// the file name, reads the file and hands its content to Parse, which builds a fresh map and swaps
// it in only after the last line has passed. Lookups and SetString work on that map, and Save
// writes what Format makes of it. The reason for a failed read or parse is kept in mError.
bool EndsWithNoCase(const std::string& inText, std::string_view inEnd) {
  if (inText.size() < inEnd.size()) return false;
  for (size_t i = 0; i < inEnd.size(); ++i) {
    char theCharacter = inText[inText.size() - inEnd.size() + i];
    if (theCharacter >= 'A' && theCharacter <= 'Z') theCharacter = static_cast<char>(theCharacter - 'A' + 'a');
    // Only inText is folded, so inEnd must be given in lower case.
    if (theCharacter != inEnd[i]) return false;
  }
  return true;
}

// A decimal id without sign, spaces or leading "+", within 32 bits.
bool ParseId(std::string_view inText, uint32_t& outId) {
  if (inText.empty()) return false;
  const char* theEnd = inText.data() + inText.size();
  // Leading zeros are accepted, so "007" and "7" are the same id and count as duplicates in one
  // table.
  const auto [thePointer, theError] = std::from_chars(inText.data(), theEnd, outId);
  return theError == std::errc() && thePointer == theEnd;
}

}  // namespace

std::string UResourceFile::GetTextFileName(const std::string& inName) {
  if (EndsWithNoCase(inName, ".dll")) return inName.substr(0, inName.size() - 4) + ".txt";
  return inName;
}

ESResult UResourceFile::Open(const std::string& inName) {
  const std::string thePath = GetTextFileName(inName);
  std::string theText;
  const ESResult theResult = UReadWholeFile(thePath, kMaxFileBytes, theText);
  if (theResult != keseOK) {
    mError = thePath + ": " + ESResultName(theResult);
    ESDebugOut("UResourceFile::Open: %s\n", mError.c_str());
    return theResult;
  }
  const ESResult theParse = Parse(theText);
  if (theParse != keseOK) {
    // Parse has left the line and reason in mError; the path is put in front of it here.
    mError = thePath + ": " + mError;
    ESDebugOut("UResourceFile::Open: %s\n", mError.c_str());
  }
  return theParse;
}

ESResult UResourceFile::Parse(std::string_view inText) {
  std::map<uint32_t, std::string> theStrings;
  std::map<uint32_t, uint32_t> theLineOfId;
  uint32_t theLineNumber = 0;
  auto Fail = [&](const std::string& inWhy) {
    mError = "line " + std::to_string(theLineNumber) + ": " + inWhy;
    return keseCorruptData;
  };
  for (const std::string_view theLine : USplitTextLines(inText)) {
    // Blank and comment lines are counted too, so that reported numbers match the file.
    ++theLineNumber;
    if (theLine.empty() || theLine.front() == '#') continue;
    if (!UIsValidUTF8(theLine)) return Fail("not UTF-8 text");
    // Only the first tab separates; the rest of the line, further tabs included, goes to the
    // unescaping.
    const size_t theTab = theLine.find('\t');
    if (theTab == std::string_view::npos) return Fail("no tab after the id");
    uint32_t theId = 0;
    if (!ParseId(theLine.substr(0, theTab), theId)) return Fail("the id is not a 32-bit decimal number");
    std::string theText;
    if (!UUnescapeTextField(theLine.substr(theTab + 1), theText)) {
      return Fail("unknown escape (only \\\\ \\n \\r \\t \\0)");
    }
    const auto [theIt, theInserted] = theLineOfId.emplace(theId, theLineNumber);
    if (!theInserted) {
      return Fail("duplicate id " + std::to_string(theId) + ", first on line " +
                  std::to_string(theIt->second));
    }
    theStrings.emplace(theId, std::move(theText));
  }
  // Reached only when each line was good; an earlier return leaves the former table in place.
  mStrings.swap(theStrings);
  mError.clear();
  return keseOK;
}

ESResult UResourceFile::GetString(uint32_t inId, UWideString& outText) const {
  const auto theIt = mStrings.find(inId);
  if (theIt == mStrings.end()) {
    outText.Clear();
    return keseNotFound;
  }
  outText = UWideString(theIt->second);
  return keseOK;
}

void UResourceFile::SetString(uint32_t inId, const UWideString& inText) {
  mStrings[inId] = inText.ToUTF8();
}

// Comments and blank lines of a parsed file are not kept in the map, so they are missing here.
std::string UResourceFile::Format() const {
  std::string theText;
  for (const auto& [theId, theString] : mStrings) {
    theText += std::to_string(theId);
    theText += '\t';
    theText += UEscapeTextField(theString);
    theText += '\n';
  }
  return theText;
}

ESResult UResourceFile::Save(const std::string& inPath) const {
  // The mode lets every user read the table and only its owner write it.
  return UWriteFileAtomically(inPath, Format(), 0644);
}

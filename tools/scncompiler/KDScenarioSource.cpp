// Reading a scenario source into sections, fields and tokens.
#include "tools/scncompiler/KDScenarioSource.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Narrows a range from both ends, so text of nothing but whitespace gives an empty string. The
// cast matters: isspace is undefined for negative values, which a plain char above 127 may be.
std::string Trim(const std::string& inText) {
  size_t theStart = 0, theEnd = inText.size();
  while (theStart < theEnd && std::isspace(static_cast<unsigned char>(inText[theStart]))) ++theStart;
  while (theEnd > theStart && std::isspace(static_cast<unsigned char>(inText[theEnd - 1]))) --theEnd;
  return inText.substr(theStart, theEnd - theStart);
}

// Gives -1 for anything but a hex digit, so the \x escape can test both digits before combining
// them.
int HexDigit(char inCharacter) {
  if (inCharacter >= '0' && inCharacter <= '9') return inCharacter - '0';
  if (inCharacter >= 'a' && inCharacter <= 'f') return inCharacter - 'a' + 10;
  if (inCharacter >= 'A' && inCharacter <= 'F') return inCharacter - 'A' + 10;
  return -1;
}

}  // namespace

// The first match wins, so a repeated name hides the later fields. The pointer goes into mFields
// and lasts only until that vector changes.
const KDScenarioField* KDScenarioSection::Find(const std::string& inName) const {
  for (const KDScenarioField& theField : mFields) {
    if (theField.mName == inName) return &theField;
  }
  return nullptr;
}

// Builds the error without throwing it; callers write "throw Error(...)".
KDScenarioSourceError KDScenarioSource::Error(int inLine, const std::string& inWhat) const {
  return KDScenarioSourceError(mFile + ":" + std::to_string(inLine) + ": " + inWhat);
}

// Each line is read in two passes: the first cuts off the comment, the second splits what is left
// into a section start or a field with its tokens. Fields join the section opened last.
KDScenarioSource::KDScenarioSource(const std::string& inFile, const std::string& inText) : mFile(inFile) {
  int theLine = 0;
  size_t thePosition = 0;
  // With "<=", empty text and the piece after a final newline still count as a line, which is then
  // skipped as blank. The last line sets thePosition to size + 1, which ends the loop.
  while (thePosition <= inText.size()) {
    size_t theEnd = inText.find('\n', thePosition);
    if (theEnd == std::string::npos) theEnd = inText.size();
    std::string theRaw = inText.substr(thePosition, theEnd - thePosition);
    thePosition = theEnd + 1;
    ++theLine;
    if (!theRaw.empty() && theRaw.back() == '\r') theRaw.pop_back();
    // A comment runs from "#" outside a quoted text to the end of the line.
    std::string theText;
    bool theQuoted = false;
    for (size_t i = 0; i < theRaw.size(); ++i) {
      const char c = theRaw[i];
      if (!theQuoted && c == '#') break;
      if (c == '"') theQuoted = !theQuoted;
      // Copies the backslash and the character after it as a pair, so an escaped quote does not
      // flip theQuoted: "a\"#b" keeps its "#". The escape itself is resolved later, when tokens
      // are read.
      if (theQuoted && c == '\\' && i + 1 < theRaw.size()) theText += theRaw[i++];
      theText += theRaw[i];
    }
    theText = Trim(theText);
    if (theText.empty()) continue;
    if (theText.front() == '[') {
      if (theText.back() != ']' || theText.size() < 3) throw Error(theLine, "a section starts with [name]");
      mSections.push_back(KDScenarioSection{Trim(theText.substr(1, theText.size() - 2)), theLine, {}});
      continue;
    }
    // Only the first "=" splits the line; later ones belong to the value.
    const size_t theEquals = theText.find('=');
    if (theEquals == std::string::npos) throw Error(theLine, "expected \"Name = value\"");
    if (mSections.empty()) throw Error(theLine, "a field before the first [section]");
    KDScenarioField theField;
    theField.mName = Trim(theText.substr(0, theEquals));
    theField.mLine = theLine;
    if (theField.mName.empty()) throw Error(theLine, "a field without a name");
    const std::string theValue = theText.substr(theEquals + 1);
    // No step in the loop header, since every branch moves i itself.
    for (size_t i = 0; i < theValue.size();) {
      const char c = theValue[i];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
        continue;
      }
      KDScenarioToken theToken;
      if (c != '"') {
        // A quote ends a bare word as whitespace does, so 12"ab" gives two tokens, 12 and ab.
        while (i < theValue.size() && !std::isspace(static_cast<unsigned char>(theValue[i])) && theValue[i] != '"')
          theToken.mText += theValue[i++];
        theField.mTokens.push_back(theToken);
        continue;
      }
      theToken.mQuoted = true;
      bool theClosed = false;
      for (++i; i < theValue.size(); ++i) {
        const char d = theValue[i];
        if (d == '"') {
          theClosed = true;
          ++i;
          break;
        }
        if (d != '\\') {
          theToken.mText += d;
          continue;
        }
        // A backslash as the last character leaves theClosed false, so it is reported as an
        // unclosed text.
        if (++i >= theValue.size()) break;
        const char e = theValue[i];
        if (e == 'n') {
          theToken.mText += '\n';
        } else if (e == '"' || e == '\\') {
          theToken.mText += e;
        } else if (e == 'x' && i + 2 < theValue.size() && HexDigit(theValue[i + 1]) >= 0 && HexDigit(theValue[i + 2]) >= 0) {
          // \x41 gives 4 * 16 + 1 = 65, the letter A. With fewer than two hex digits the escape is
          // refused as unknown.
          theToken.mText += static_cast<char>(HexDigit(theValue[i + 1]) * 16 + HexDigit(theValue[i + 2]));
          i += 2;
        } else {
          throw Error(theLine, std::string("unknown escape \\") + e);
        }
      }
      if (!theClosed) throw Error(theLine, "a quoted text is not closed");
      theField.mTokens.push_back(theToken);
    }
    // An empty quoted text is still one token, so Name = "" passes here.
    if (theField.mTokens.empty()) throw Error(theLine, "\"" + theField.mName + "\" has no value");
    mSections.back().mFields.push_back(theField);
  }
}

bool KDScenarioSource::ParseNumber(const std::string& inText, int64_t& outValue) {
  // Without this test strtoll would stop at once on the terminator and "" would read as 0.
  if (inText.empty()) return false;
  // strtoll sets errno on overflow but never clears it, so an older error would fail a good
  // number.
  errno = 0;
  char* theEnd = nullptr;
  // Base 0 takes the base from the prefix: 0x10 is 16 and 010 is 8.
  const long long theValue = std::strtoll(inText.c_str(), &theEnd, 0);
  if (errno != 0 || *theEnd != '\0') return false;
  outValue = theValue;
  return true;
}

std::string KDScenarioSource::Text(const KDScenarioField& inField) const {
  if (inField.mTokens.size() != 1 || !inField.mTokens.front().mQuoted)
    throw Error(inField.mLine, "\"" + inField.mName + "\" takes one quoted text");
  return inField.mTokens.front().mText;
}

// Both bounds are inclusive and apply to every token; quoted digits are refused.
std::vector<int64_t> KDScenarioSource::Numbers(const KDScenarioField& inField, size_t inCount, int64_t inLow,
                                               int64_t inHigh) const {
  if (inField.mTokens.size() != inCount)
    throw Error(inField.mLine, "\"" + inField.mName + "\" takes " + std::to_string(inCount) + " number(s)");
  std::vector<int64_t> theValues;
  for (const KDScenarioToken& theToken : inField.mTokens) {
    int64_t theValue = 0;
    if (theToken.mQuoted || !ParseNumber(theToken.mText, theValue))
      throw Error(inField.mLine, "\"" + theToken.mText + "\" is not a whole number");
    if (theValue < inLow || theValue > inHigh)
      throw Error(inField.mLine, "\"" + inField.mName + "\" must lie in " + std::to_string(inLow) + ".." +
                                     std::to_string(inHigh));
    theValues.push_back(theValue);
  }
  return theValues;
}

int64_t KDScenarioSource::Number(const KDScenarioField& inField, int64_t inLow, int64_t inHigh) const {
  // Numbers either throws or returns exactly one value here, so front() has an element.
  return Numbers(inField, 1, inLow, inHigh).front();
}

float KDScenarioSource::Real(const KDScenarioField& inField) const {
  if (inField.mTokens.size() != 1 || inField.mTokens.front().mQuoted)
    throw Error(inField.mLine, "\"" + inField.mName + "\" takes one number");
  const std::string& theText = inField.mTokens.front().mText;
  char* theEnd = nullptr;
  const float theValue = std::strtof(theText.c_str(), &theEnd);
  // Trailing characters, as in 1.5x, leave theEnd short of the terminator. The isfinite test
  // refuses "inf", "nan" and values too large for a float.
  if (*theEnd != '\0' || theText.empty() || !std::isfinite(theValue))
    throw Error(inField.mLine, "\"" + theText + "\" is not a number");
  return theValue;
}

// The readable form of sound definitions.
#include "rts/sounds/RTSSoundText.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "rts/sounds/RTSSound.h"

namespace {
// Turns a sound definition into lines of "name = value" and back. Only the fields of the file form
// are written, not the sample ID, user count or loading flag. The reader accepts fields in any
// order, skips blank lines and lines starting with #, and stops at the first bad line with its
// number in the error text. Values are trimmed before they are parsed, which the number and quote
// checks rely on.
std::string Trim(const std::string& inText) {
  const size_t theFirst = inText.find_first_not_of(" \t\r");
  if (theFirst == std::string::npos) return "";
  return inText.substr(theFirst, inText.find_last_not_of(" \t\r") - theFirst + 1);
}

// Base 0 lets the text choose its form: 16, 0x10 and 020 all give 16. A leading minus is refused
// because strtoull would wrap -1 to a huge value, and empty text because it would pass as 0.
// Overflow yields the largest value, which exceeds the limit. outValue changes only on success.
bool ParseUnsigned(const std::string& inText, uint32_t inLimit, uint32_t& outValue) {
  if (inText.empty() || inText[0] == '-') return false;
  char* theEnd = nullptr;
  const unsigned long long theValue = std::strtoull(inText.c_str(), &theEnd, 0);
  if (*theEnd != '\0' || theValue > inLimit) return false;
  outValue = static_cast<uint32_t>(theValue);
  return true;
}
}  // namespace

std::string RTSSoundToText(const RTSSound& inSound, uint32_t inVersion) {
  std::string theSample;
  for (const char theChar : inSound.mSampleName.ToUTF8()) {
    // Escapes quotes and backslashes, so that a name a"b is written as a\"b and the reader can
    // undo it.
    if (theChar == '"' || theChar == '\\') theSample += '\\';
    theSample += theChar;
  }
  char theVolume[32];
  // Nine significant digits are enough to give back the same float.
  std::snprintf(theVolume, sizeof theVolume, "%.9g", static_cast<double>(inSound.mVolume));
  std::string theText = "version = " + std::to_string(inVersion) + "\nSample = \"" + theSample + "\"\nVolume = " +
                        theVolume + "\nLoadCount = " + std::to_string(inSound.mLoadCount) +
                        "\nCategory = " + std::to_string(inSound.mCategory) +
                        "\nReserved = " + std::to_string(inSound.mReserved) +
                        "\nLooping = " + std::to_string(inSound.mLooping) + "\n";
  if (inVersion >= 1) theText += "SecondFlag = " + std::to_string(inSound.mSecondFlag) + "\n";
  return theText;
}

// Fields not mentioned keep their defaults, a missing version means the newest, and a repeated
// field takes its last value. After an error ioSound keeps what was set so far.
ESResult RTSSoundFromText(const std::string& inText, RTSSound& ioSound, uint32_t& outVersion,
                          std::string& outError) {
  ioSound.SetDefaults();
  outVersion = kRTSSoundLastVersion;
  std::istringstream theLines(inText);
  std::string theLine;
  for (uint32_t theNumber = 1; std::getline(theLines, theLine); ++theNumber) {
    theLine = Trim(theLine);
    if (theLine.empty() || theLine[0] == '#') continue;
    // Splits at the first equals sign, so a sample name may contain more of them.
    const size_t theEquals = theLine.find('=');
    const std::string theName = Trim(theLine.substr(0, theEquals));
    const std::string theValue = theEquals == std::string::npos ? "" : Trim(theLine.substr(theEquals + 1));
    uint32_t theNumberValue = 0;
    bool theGood = theEquals != std::string::npos;
    // A line without an equals sign skips the field names and gets the "expected" error below.
    if (!theGood) {
    } else if (theName == "Sample") {
      // The length check keeps a single quote mark from counting as both the opening and the
      // closing one.
      theGood = theValue.size() >= 2 && theValue.front() == '"' && theValue.back() == '"';
      std::string theSample;
      for (size_t i = 1; theGood && i + 1 < theValue.size(); ++i) {
        // Steps over the backslash to the character it protects. If that is the closing quote, as
        // in "a\", the string never ends and the line is refused.
        if (theValue[i] == '\\' && ++i + 1 >= theValue.size()) theGood = false;
        if (theGood) theSample += theValue[i];
      }
      ioSound.mSampleName = UWideString(theSample);
    } else if (theName == "Volume") {
      char* theEnd = nullptr;
      ioSound.mVolume = std::strtof(theValue.c_str(), &theEnd);
      theGood = !theValue.empty() && *theEnd == '\0';
    } else if (theName == "version") {
      theGood = ParseUnsigned(theValue, kRTSSoundLastVersion, outVersion);
    } else if (theName == "LoadCount") {
      theGood = ParseUnsigned(theValue, 0xFFFFFFFFu, ioSound.mLoadCount);
    } else if (theName == "Category") {
      theGood = ParseUnsigned(theValue, 0xFFFFFFFFu, ioSound.mCategory);
    } else if (theName == "Reserved") {
      theGood = ParseUnsigned(theValue, 0xFFFFFFFFu, ioSound.mReserved);
    } else if (theName == "Looping" || theName == "SecondFlag") {
      // Parsed into a wider variable because the fields are single bytes; the limit of 255 makes
      // the cast below lossless.
      theGood = ParseUnsigned(theValue, 0xFF, theNumberValue);
      (theName == "Looping" ? ioSound.mLooping : ioSound.mSecondFlag) = static_cast<uint8_t>(theNumberValue);
    } else {
      outError = "line " + std::to_string(theNumber) + ": no field " + theName;
      return keseCorruptData;
    }
    if (!theGood) {
      outError = "line " + std::to_string(theNumber) + ": expected '" + theName + " = value'";
      return keseCorruptData;
    }
  }
  // Checked after the loop because the version line may come after SecondFlag.
  if (outVersion == 0 && ioSound.mSecondFlag != 0) {
    outError = "version 0 has no SecondFlag";
    return keseCorruptData;
  }
  return keseOK;
}

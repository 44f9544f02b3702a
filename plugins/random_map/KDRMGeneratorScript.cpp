// The generator's script language: one statement per line, a keyword and its
// values separated by spaces, tabs or commas, '#' starting a comment. The
// three keys the game reads itself (UseMapGenerator, StringTableID,
// StringHelpID) are passed over here.
#include <cstdlib>
#include <sstream>

#include "plugins/random_map/KDRMGenerator.h"

namespace {

// Turns the text of a generator script into a KDRMScript. KDRMReadScript cuts the text into lines,
// Words cuts a line into words, and ReadLine takes the first word as the keyword and stores the
// rest. Settings a script leaves out keep the value already in the struct, and a repeated keyword
// replaces the earlier value, except for the unit keywords, which append. Reading stops at the
// first bad line, with the lines before it already applied.
const struct {
  const char* mName;
  KDRMStyle mStyle;
} kStyles[] = {{"plains", KDRMStyle::kPlains},         {"continent", KDRMStyle::kContinent},
               {"inlandsea", KDRMStyle::kInlandSea},   {"coast", KDRMStyle::kCoast},
               {"channels", KDRMStyle::kChannels},     {"rivers", KDRMStyle::kRivers},
               {"islands", KDRMStyle::kIslands},       {"teamislands", KDRMStyle::kTeamIslands}};

// With no '#' in the line, find gives npos and substr keeps the whole line. A blank or
// comment-only line gives an empty list.
std::vector<std::string> Words(const std::string& inLine) {
  std::string theLine = inLine.substr(0, inLine.find('#'));
  for (char& c : theLine) {
    if (c == ',' || c == '\t' || c == '\r') c = ' ';
  }
  std::vector<std::string> theWords;
  std::istringstream theStream(theLine);
  for (std::string theWord; theStream >> theWord;) theWords.push_back(theWord);
  return theWords;
}

// Refuses trailing characters such as "0.5x", but writes outValue even when it returns false.
bool ToFloat(const std::string& inWord, float& outValue) {
  char* theEnd = nullptr;
  outValue = std::strtof(inWord.c_str(), &theEnd);
  return theEnd != inWord.c_str() && *theEnd == '\0';
}

// Both bounds are allowed values. On failure outValue keeps its old value; "3.5" fails because
// parsing stops at the point.
bool ToInt(const std::string& inWord, int32_t inLow, int32_t inHigh, int32_t& outValue) {
  char* theEnd = nullptr;
  const long theValue = std::strtol(inWord.c_str(), &theEnd, 10);
  if (theEnd == inWord.c_str() || *theEnd != '\0' || theValue < inLow || theValue > inHigh) return false;
  outValue = static_cast<int32_t>(theValue);
  return true;
}

bool ReadLine(const std::vector<std::string>& w, KDRMScript& ioScript) {
  const std::string& k = w[0];
  if (k == "UseMapGenerator" || k == "StringTableID" || k == "StringHelpID") return true;
  // Tested after the three skipped keys, which may stand alone; every keyword below can then read
  // w[1].
  if (w.size() < 2) return false;
  if (k == "Style") {
    for (const auto& theStyle : kStyles) {
      if (w[1] == theStyle.mName) {
        ioScript.mStyle = theStyle.mStyle;
        return true;
      }
    }
    return false;
  }
  if (k == "LandShare") return ToFloat(w[1], ioScript.mLandShare);
  if (k == "Hills") return ToFloat(w[1], ioScript.mHills);
  if (k == "WaterDepth") return ToFloat(w[1], ioScript.mWaterDepth);
  if (k == "WaterLines") return ToInt(w[1], 0, 8, ioScript.mWaterLines);
  if (k == "WantedTeams") return ToInt(w[1], -1, 8, ioScript.mWantedTeams);
  if (k == "ForestsPerPlayer") return ToInt(w[1], 0, 16, ioScript.mForestsPerPlayer);
  if (k == "NeutralForests") return ToInt(w[1], 0, 64, ioScript.mNeutralForests);
  if (k == "NeutralResources") return ToInt(w[1], 0, 64, ioScript.mNeutralResources);
  if (k == "Environment") {
    ioScript.mEnvironment = w[1];
    return true;
  }
  if (k == "ResourcesPerPlayer") {
    int32_t theKind = 0;
    int32_t theCount = 0;
    // The kind is held to 0 to 5 because it indexes the six entries of mResourcesPerPlayer:
    // "ResourcesPerPlayer 2 8" sets entry 2 to 8.
    if (w.size() < 3 || !ToInt(w[1], 0, 5, theKind) || !ToInt(w[2], 0, 16, theCount)) return false;
    ioScript.mResourcesPerPlayer[static_cast<size_t>(theKind)] = theCount;
    return true;
  }
  if (k == "Terrains") {
    ioScript.mTerrains.assign(w.begin() + 1, w.end());
    return true;
  }
  if (k == "ForestClasses") {
    ioScript.mForestClasses.assign(w.begin() + 1, w.end());
    return true;
  }
  if (k == "RandomChoices") {
    ioScript.mRandomChoices.assign(w.begin() + 1, w.end());
    return true;
  }
  if (k == "StartUnit" || k == "ScatteredUnit" || k == "NatureUnit") {
    KDRMStartUnit theUnit;
    theUnit.mName = w[1];
    // A nature unit is scattered as well, so it carries both flags.
    theUnit.mScatter = k != "StartUnit";
    theUnit.mNature = k == "NatureUnit";
    // Count and distances are read only as a full set; with fewer than five words the unit keeps
    // its defaults, one unit at distance 0.
    if (w.size() >= 5 && (!ToInt(w[2], 1, 16, theUnit.mCount) || !ToFloat(w[3], theUnit.mMin) ||
                          !ToFloat(w[4], theUnit.mMax))) {
      return false;
    }
    ioScript.mStartUnits.push_back(theUnit);
    return true;
  }
  return false;
}

}  // namespace

bool KDRMReadScript(const std::string& inText, KDRMScript& outScript) {
  std::istringstream theStream(inText);
  for (std::string theLine; std::getline(theStream, theLine);) {
    const std::vector<std::string> theWords = Words(theLine);
    // The empty check comes first because ReadLine reads w[0] unconditionally.
    if (!theWords.empty() && !ReadLine(theWords, outScript)) return false;
  }
  return true;
}

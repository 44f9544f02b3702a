// The readable form of environments.
#include "rts/graphics/RTSEnvironmentText.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "rts/graphics/RTSEnvironment.h"

namespace {
// Turns "Name = value" text into an environment's fields, line by line. RTSEnvironmentFromText
// trims each line, splits it at the first equals sign, picks the field by name and passes the
// value to the float, integer or quoted-string parser. Those parsers report success as a bool,
// which the loop turns into an error with the line number. Models and textures only get their
// requested names here; nothing is loaded.
std::string TrimEnvironmentText(const std::string& inText) {
  const size_t theFirst = inText.find_first_not_of(" \t\r");
  if (theFirst == std::string::npos) return "";
  return inText.substr(theFirst, inText.find_last_not_of(" \t\r") - theFirst + 1);
}

// Needs exactly inCount numbers: strtof skips the blanks before each one, and anything but blanks
// after the last fails the whole value. For a count of 3, both "1 0.9" and "1 0.9 0.8 1" are
// refused.
bool ParseEnvironmentFloats(const std::string& inText, size_t inCount, std::vector<float>& outValues) {
  outValues.clear();
  const char* theAt = inText.c_str();
  for (size_t i = 0; i < inCount; ++i) {
    char* theEnd = nullptr;
    const float theValue = std::strtof(theAt, &theEnd);
    if (theEnd == theAt) return false;
    outValues.push_back(theValue);
    theAt = theEnd;
  }
  while (*theAt == ' ' || *theAt == '\t') ++theAt;
  return *theAt == '\0';
}

bool ParseEnvironmentInteger(const std::string& inText, int32_t& outValue) {
  char* theEnd = nullptr;
  // Base 0 lets the prefix choose the radix: "0x10" gives 16 and "010" gives 8, not 10.
  const long theValue = std::strtol(inText.c_str(), &theEnd, 0);
  // The empty test is needed because strtol stops at the terminator of an empty string, which
  // would otherwise pass as 0.
  if (inText.empty() || *theEnd != '\0' || theValue < INT32_MIN || theValue > INT32_MAX) return false;
  outValue = static_cast<int32_t>(theValue);
  return true;
}

bool ParseEnvironmentQuoted(const std::string& inText, UWideString& outText) {
  // The size test keeps a lone quote from counting as both the opening and the closing one. Quotes
  // inside the text are kept as they are.
  if (inText.size() < 2 || inText.front() != '"' || inText.back() != '"') return false;
  outText = UWideString(inText.substr(1, inText.size() - 2));
  return true;
}

/// The slot number after a field's prefix ("Light3" → 3), or -1.
int EnvironmentSlotOf(const std::string& inName, const std::string& inPrefix, int inCount) {
  // Exactly one character may follow the prefix, so slots run from 0 to 9 at most, just enough for
  // the ten textures.
  if (inName.size() != inPrefix.size() + 1 || inName.compare(0, inPrefix.size(), inPrefix) != 0) return -1;
  const int theSlot = inName.back() - '0';
  return theSlot >= 0 && theSlot < inCount ? theSlot : -1;
}
}  // namespace

// Stops at the first bad line, leaving the fields set by earlier lines in place, so the
// environment is only complete when keseOK is returned. When a field appears twice, the later line
// wins.
ESResult RTSEnvironmentFromText(const std::string& inText, RTSEnvironment& ioEnvironment, std::string& outError) {
  ioEnvironment.SetDefaults();
  std::istringstream theLines(inText);
  std::string theLine;
  std::vector<float> theFloats;
  for (uint32_t theNumber = 1; std::getline(theLines, theLine); ++theNumber) {
    theLine = TrimEnvironmentText(theLine);
    // A "#" counts only at the start of a line; after a value it becomes part of the value and
    // makes the parse fail.
    if (theLine.empty() || theLine[0] == '#') continue;
    const size_t theEquals = theLine.find('=');
    const std::string theName = TrimEnvironmentText(theLine.substr(0, theEquals));
    const std::string theValue = theEquals == std::string::npos ? "" : TrimEnvironmentText(theLine.substr(theEquals + 1));
    bool theGood = theEquals != std::string::npos;
    int theSlot = -1;
    // Without an equals sign the name lookups are skipped, so the error shows the expected form
    // instead of reporting an unknown field.
    if (!theGood) {
    } else if ((theSlot = EnvironmentSlotOf(theName, "Light", RTSEnvironment::kLightCount)) >= 0) {
      theGood = ParseEnvironmentFloats(theValue, 10, theFloats);
      if (theGood) {
        RTSEnvironmentLightSetting& theLight = ioEnvironment.mLights[static_cast<uint32_t>(theSlot)];
        theLight.mAmbientColor = GEColor{theFloats[0], theFloats[1], theFloats[2], 1.0f};
        theLight.mDirectionalColor = GEColor{theFloats[3], theFloats[4], theFloats[5], 1.0f};
        theLight.mAmbientIntensity = theFloats[6];
        theLight.mDirectionalIntensity = theFloats[7];
        theLight.mElevation = theFloats[8];
        theLight.mAzimuth = theFloats[9];
      }
    } else if ((theSlot = EnvironmentSlotOf(theName, "Texture", RTSEnvironment::kTextureCount)) >= 0) {
      theGood = ParseEnvironmentQuoted(theValue, ioEnvironment.mTextures[static_cast<uint32_t>(theSlot)].mRequestedName);
    } else if ((theSlot = EnvironmentSlotOf(theName, "Model", RTSEnvironment::kModelCount)) >= 0) {
      theGood = ParseEnvironmentQuoted(theValue, ioEnvironment.mModels[static_cast<uint32_t>(theSlot)].mRequestedName);
    } else if (theName == "CausticBase") {
      theGood = ParseEnvironmentQuoted(theValue, ioEnvironment.mCausticBaseName);
    } else if ((theSlot = EnvironmentSlotOf(theName, "Color", 5)) >= 1) {
      // Colours count from 1, hence the limit of 5 and the index less one: "Color2" gives slot 2
      // and fills mColor2. "Color0" falls through to the unknown-field error.
      theGood = ParseEnvironmentFloats(theValue, 3, theFloats);
      GEColor* const theColors[] = {&ioEnvironment.mColor1, &ioEnvironment.mColor2, &ioEnvironment.mColor3,
                                    &ioEnvironment.mColor4};
      if (theGood) *theColors[theSlot - 1] = GEColor{theFloats[0], theFloats[1], theFloats[2], 1.0f};
    } else if (theName == "WaterPeriod") {
      theGood = ParseEnvironmentInteger(theValue, ioEnvironment.mWaterPeriod);
    } else if (theName == "CausticFrameCount") {
      theGood = ParseEnvironmentInteger(theValue, ioEnvironment.mCausticFrameCount);
    } else if (theName == "TerrainPeriod") {
      theGood = ParseEnvironmentInteger(theValue, ioEnvironment.mTerrainPeriod);
    } else if (theName == "CausticFrameTime") {
      theGood = ParseEnvironmentInteger(theValue, ioEnvironment.mCausticFrameTime);
    } else if (theName == "FogOffset" || theName == "FogStartFactor") {
      theGood = ParseEnvironmentFloats(theValue, 1, theFloats);
      if (theGood) (theName == "FogOffset" ? ioEnvironment.mFogOffset : ioEnvironment.mFogStartFactor) = theFloats[0];
    } else {
      outError = "line " + std::to_string(theNumber) + ": no field " + theName;
      return keseCorruptData;
    }
    if (!theGood) {
      outError = "line " + std::to_string(theNumber) + ": expected '" + theName + " = value'";
      return keseCorruptData;
    }
  }
  // Directions are derived from the angles, so this has to follow the last Light line.
  ioEnvironment.UpdateLightDirections();
  return keseOK;
}

// Sub-part name rules: see RTSSubPartName.h.
#include "rts/units/RTSSubPartName.h"

#include <cstdio>
#include <cstring>

// Sorts model nodes into sub-part kinds by comparing the start of their names without case, and
// reads the numbers that names carry.
bool RTSStartsWithNoCase(const UWideString& inName, const char* inPrefix) {
  const uint32_t theLength = static_cast<uint32_t>(std::strlen(inPrefix));
  if (inName.GetLength() < theLength) return false;
  return inName.GetSubstring(0, theLength).EqualsNoCase(UWideString(inPrefix));
}

RTSSubPartKind RTSGetSubPartKind(const UWideString& inName) {
  if (RTSStartsWithNoCase(inName, "turret_")) return krtsspTurret;
  if (RTSStartsWithNoCase(inName, "orbital_cw_") || RTSStartsWithNoCase(inName, "orbital_ccw_")) return krtsspOrbital;
  if (RTSStartsWithNoCase(inName, "wheel")) return krtsspWheel;
  if (RTSStartsWithNoCase(inName, "tread_") || RTSStartsWithNoCase(inName, "scroll_")) return krtsspTread;
  return krtsspNone;
}

float RTSParseDecimal(const UWideString& inText) {
  float theValue = 0.0f;
  // Empty text makes sscanf return EOF and text without a number 0, so the test is for exactly one
  // value. Trailing characters are ignored: "45abc" gives 45.
  if (std::sscanf(inText.ToUTF8().c_str(), "%f", &theValue) != 1) return 0.0f;
  return theValue;
}

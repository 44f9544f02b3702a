// Orbital speed from the node name: "orbital_cw_45_rotor" turns clockwise at
// 45 degrees per second. The prefix is matched with its case here, so a
// node found without case but spelled otherwise stands still.
#include "rts/units/RTSOrbital.h"

#include <cmath>

#include "engine/ge/GEModel.h"
#include "rts/units/RTSSubPartName.h"

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
}

RTSOrbital::RTSOrbital(GEModelNode* inNode) : mNode(inNode) {
  const UWideString& theName = mNode->GetName();
  float theSign = 0.0f;
  uint32_t thePrefixLength = 0;
  if (theName.Find("orbital_cw_") == 0) {
    theSign = -1.0f;
    thePrefixLength = 11;
  } else if (theName.Find("orbital_ccw_") == 0) {
    theSign = 1.0f;
    thePrefixLength = 12;
  } else {
    return;
  }
  const uint32_t theLast = theName.FindBackwards("_");
  if (theLast == UWideString::kNotFound || theLast < thePrefixLength) return;
  const float theDegrees = RTSParseDecimal(theName.GetSubstring(thePrefixLength, theLast - thePrefixLength));
  mAngularSpeed = theSign * std::fabs(theDegrees) * kDegreesToRadians;
}

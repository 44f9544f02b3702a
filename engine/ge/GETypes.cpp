// Save and load of the geometry value types: each field a little-endian
// 32-bit value in declaration order; a load changes nothing when it fails.
#include "engine/ge/GETypes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/fs/FSBasicFile.h"

namespace {

// Saves and loads the value types through two helpers that run over the fields in argument order
// and stop at the first error, which they return. Each load works on a copy that replaces the
// value only on success. A type's Save and Load must therefore list the same fields in the same
// order. The rest is line, colour and point arithmetic with guards for zero, NaN and oversized
// input.
template <class... T>
ESResult WriteAll(FSBasicFile& outFile, const T&... inValues) {
  ESResult theResult = keseOK;
  ((theResult = theResult == keseOK ? outFile.Write(inValues) : theResult), ...);
  return theResult;
}

template <class... T>
ESResult ReadAll(FSBasicFile& inFile, T&... outValues) {
  ESResult theResult = keseOK;
  ((theResult = theResult == keseOK ? inFile.Read(outValues) : theResult), ...);
  return theResult;
}

template <class Type, class Reader>
ESResult LoadWhole(Type& ioValue, Reader inReader) {
  // ReadAll may have filled some fields before it fails, so it gets a copy. Only the value is
  // protected: nothing here moves the file back to where the load began.
  Type theCopy = ioValue;
  const ESResult theResult = inReader(theCopy);
  if (theResult == keseOK) ioValue = theCopy;
  return theResult;
}

}  // namespace

ESResult GEVector::Save(FSBasicFile& outFile) const { return WriteAll(outFile, x, y, z); }
ESResult GEVector::Load(FSBasicFile& inFile) {
  return LoadWhole(*this, [&](GEVector& ioCopy) { return ReadAll(inFile, ioCopy.x, ioCopy.y, ioCopy.z); });
}

ESResult GE3DPoint::Save(FSBasicFile& outFile) const { return WriteAll(outFile, x, y, z); }
ESResult GE3DPoint::Load(FSBasicFile& inFile) {
  return LoadWhole(*this, [&](GE3DPoint& ioCopy) { return ReadAll(inFile, ioCopy.x, ioCopy.y, ioCopy.z); });
}

ESResult GE2DPoint::Save(FSBasicFile& outFile) const { return WriteAll(outFile, x, y); }
ESResult GE2DPoint::Load(FSBasicFile& inFile) {
  return LoadWhole(*this, [&](GE2DPoint& ioCopy) { return ReadAll(inFile, ioCopy.x, ioCopy.y); });
}

bool GELine::GetParameterAtHeight(float inZ, float& outT) const {
  if (mDirection.z == 0.0f) return false;
  // Not limited to the segment: from z 2 with a direction z of 4, height 3 gives 0.25, but height
  // 10 gives 2, beyond the end. A level line leaves outT unchanged.
  outT = (inZ - mOrigin.z) / mDirection.z;
  return true;
}

ESResult GERectangle::Save(FSBasicFile& outFile) const { return WriteAll(outFile, mLeft, mTop, mRight, mBottom); }
ESResult GERectangle::Load(FSBasicFile& inFile) {
  return LoadWhole(*this, [&](GERectangle& ioCopy) {
    return ReadAll(inFile, ioCopy.mLeft, ioCopy.mTop, ioCopy.mRight, ioCopy.mBottom);
  });
}

uint32_t GEColor::ChannelToByte(float inValue) {
  if (!(inValue > 0.0f)) return 0;  // also NaN
  if (inValue >= 1.0f) return 255;
  // The cast cuts off the fraction, so the added half rounds to nearest: 0.5 becomes 127.5 + 0.5 =
  // 128.
  return static_cast<uint32_t>(inValue * 255.0f + 0.5f);
}

ESResult GEColor::Save(FSBasicFile& outFile) const { return WriteAll(outFile, mRed, mGreen, mBlue, mAlpha); }
ESResult GEColor::Load(FSBasicFile& inFile) {
  return LoadWhole(*this, [&](GEColor& ioCopy) {
    return ReadAll(inFile, ioCopy.mRed, ioCopy.mGreen, ioCopy.mBlue, ioCopy.mAlpha);
  });
}

void GEColor::Normalize() {
  // Alpha is not in the list and keeps its value, even outside 0 to 1.
  for (float* theChannel : {&mRed, &mGreen, &mBlue}) {
    *theChannel = *theChannel > 0.0f ? (*theChannel < 1.0f ? *theChannel : 1.0f) : 0.0f;
  }
}

std::vector<GE2DPoint> GE2DPoint::InterpolateTo(const GE2DPoint& inEnd, float inStep) const {
  std::vector<GE2DPoint> thePoints{*this};
  const float theLength = std::sqrt(DistanceToSquared(inEnd));
  // The negated comparisons also catch NaN, and a length that overflowed to infinity ends here
  // too.
  if (!(inStep > 0.0f) || !(theLength > 0.0f) || !std::isfinite(theLength)) return thePoints;
  // Steps counted in integers, so that a long line gathers no rounding.
  const auto theSteps = static_cast<uint32_t>(std::min(std::ceil(theLength / inStep), 1.0e6f));
  // Stops before the last step because the exact end is added below. Length 10 with step 4 counts
  // 3 steps: points at 4 and 8, then the end. Length 8 counts 2, so the end is not doubled. The
  // cap of a million keeps the cast in range and bounds the list.
  for (uint32_t i = 1; i < theSteps; ++i) {
    const float t = static_cast<float>(i) * inStep / theLength;
    thePoints.emplace_back(x + (inEnd.x - x) * t, y + (inEnd.y - y) * t);
  }
  thePoints.push_back(inEnd);
  return thePoints;
}

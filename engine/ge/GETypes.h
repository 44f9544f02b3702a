// The engine's small geometry value types: points, vectors, lines,
// rectangles and colours, each able to save and load itself. They build on
// the UM vector types, which hold the arithmetic.
#pragma once

#include <vector>

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/um/UMTypes.h"

class FSBasicFile;

/// The UM view of a geometry type, for the UM operators.
inline const UMVector3& GEAsUM(const UMVector3& inV) { return inV; }

/// A direction or displacement in world space.
struct GEVector : UMVector3 {
  GEVector() = default;
  GEVector(float inX, float inY, float inZ) : UMVector3{inX, inY, inZ} {}
  GEVector(const UMVector3& inV) : UMVector3(inV) {}  // NOLINT: the maths returns UMVector3
  float Length() const { return UMVec3Length(*this); }
  GEVector Normalized() const { return UMVec3Normalize(*this); }
  ESResult Save(FSBasicFile& outFile) const;
  ESResult Load(FSBasicFile& inFile);
};

/// A position in world space (x, y on the ground, z up).
struct GE3DPoint : UMVector3 {
  GE3DPoint() = default;
  GE3DPoint(float inX, float inY, float inZ) : UMVector3{inX, inY, inZ} {}
  GE3DPoint(const UMVector3& inV) : UMVector3(inV) {}  // NOLINT: the maths returns UMVector3
  float DistanceTo(const GE3DPoint& inOther) const { return UMVec3Length(GEAsUM(inOther) - GEAsUM(*this)); }
  float DistanceToSquared(const GE3DPoint& inOther) const {
    return UMVec3LengthSq(GEAsUM(inOther) - GEAsUM(*this));
  }
  /// The point a fraction inT of the way to inOther.
  GE3DPoint InterpolateTo(const GE3DPoint& inOther, float inT) const { return UMVec3Lerp(*this, inOther, inT); }
  ESResult Save(FSBasicFile& outFile) const;
  ESResult Load(FSBasicFile& inFile);
};

/// A point on the ground plane or the screen.
struct GE2DPoint : UMVector2 {
  GE2DPoint() = default;
  GE2DPoint(float inX, float inY) : UMVector2{inX, inY} {}
  GE2DPoint(const UMVector2& inV) : UMVector2(inV) {}  // NOLINT: the maths returns UMVector2
  float DistanceToSquared(const GE2DPoint& inOther) const {
    return UMVec2LengthSq(static_cast<const UMVector2&>(inOther) - static_cast<const UMVector2&>(*this));
  }
  ESResult Save(FSBasicFile& outFile) const;
  ESResult Load(FSBasicFile& inFile);
  /// The points from this one to inEnd, inStep apart along the line, both
  /// ends included (the end once, even when the last step is shorter); only
  /// this point when the two are equal or inStep is not positive.
  std::vector<GE2DPoint> InterpolateTo(const GE2DPoint& inEnd, float inStep) const;
};

/// A line segment: the points mOrigin + t * mDirection for t in [0, 1].
struct GELine {
  GE3DPoint mOrigin;
  GEVector mDirection;
  GELine() = default;
  GELine(const GE3DPoint& inFrom, const GE3DPoint& inTo) : mOrigin(inFrom), mDirection(GEAsUM(inTo) - GEAsUM(inFrom)) {}
  GE3DPoint GetPoint(float inT) const { return GEAsUM(mOrigin) + GEAsUM(mDirection) * inT; }
  GE3DPoint GetEnd() const { return GEAsUM(mOrigin) + GEAsUM(mDirection); }
  /// The parameter at which the line reaches height inZ; false when the line
  /// is level (it never or always lies at that height).
  bool GetParameterAtHeight(float inZ, float& outT) const;
};

/// An integer rectangle; edges are inclusive where the caller says so.
struct GERectangle {
  int32_t mLeft = 0;
  int32_t mTop = 0;
  int32_t mRight = 0;
  int32_t mBottom = 0;
  bool operator==(const GERectangle&) const = default;
  bool Contains(int32_t inX, int32_t inY) const {
    return inX >= mLeft && inX <= mRight && inY >= mTop && inY <= mBottom;
  }
  ESResult Save(FSBasicFile& outFile) const;
  ESResult Load(FSBasicFile& inFile);
};

/// A colour of four float channels, each nominally 0 to 1.
struct GEColor {
  float mRed = 1.0f;
  float mGreen = 1.0f;
  float mBlue = 1.0f;
  float mAlpha = 1.0f;
  bool operator==(const GEColor&) const = default;
  GEColor Scaled(float inFactor) const { return {mRed * inFactor, mGreen * inFactor, mBlue * inFactor, mAlpha}; }
  /// A channel (0 to 1) as a byte 0..255, rounded to nearest; below 0 is 0,
  /// above 1 is 255, and NaN (a damaged file) is 0, so that no value read
  /// from outside turns into an undefined integer conversion.
  static uint32_t ChannelToByte(float inValue);
  /// Limits red, green and blue to 0..1 (a NaN channel becomes 0).
  void Normalize();
  ESResult Save(FSBasicFile& outFile) const;
  ESResult Load(FSBasicFile& inFile);
};

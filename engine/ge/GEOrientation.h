// An orientation as three angles in radians: yaw about the vertical axis,
// then pitch, then roll. Its file form is the three angles as little-endian
// floats in that order.
#pragma once

#include "engine/es/ESResult.h"

class FSBasicFile;

struct GEOrientation {
  float mYaw = 0.0f;
  float mPitch = 0.0f;
  float mRoll = 0.0f;

  bool operator==(const GEOrientation&) const = default;
  bool IsZero() const { return mYaw == 0.0f && mPitch == 0.0f && mRoll == 0.0f; }

  ESResult Save(FSBasicFile& outFile) const;
  /// Changes nothing unless all three angles were read.
  ESResult Load(FSBasicFile& inFile);
};

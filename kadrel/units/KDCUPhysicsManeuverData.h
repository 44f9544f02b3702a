// The manoeuvre record a unit keeps while its movement model flies or
// steers a manoeuvre (an aircraft's roll or swoop, a ship's pivot turn, a
// projectile's measured path). Made on demand and owned by the unit.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"
#include "kadrel/units/KDComplexUnit.h"

class FSBasicFile;

class KDCUPhysicsManeuverData {
 public:
  /// Manoeuvre kinds.
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kSwoop = 1;
  static constexpr int32_t kPivotTurn = 3;
  static constexpr int32_t kRoll = 4;

  KDCUPhysicsManeuverData() = default;
  virtual ~KDCUPhysicsManeuverData();

  /// Clears every field, the kind included.
  void Reset();
  /// The saved form: the kind (4 bytes); then groups, each a 4-byte count
  /// and its items: the two points (2), the five working values (5), the
  /// three bytes (3), two pairs of values (2 and 2; the first holds the rest
  /// percentage, the others are written as 0), and the two orientations (2,
  /// each three floats). The segment lengths are not saved.
  ESResult Save(FSBasicFile& outFile) const;
  /// Reads that form; a group may hold fewer items than written, never
  /// more (keseCorruptData, as the items after it could not be found).
  ESResult Load(FSBasicFile& inFile);

  KDOrientation mStartOrientation;    ///< the orientation the manoeuvre started from
  KDOrientation mCurrentOrientation;  ///< the orientation it shows now
  GE3DPoint mStartPoint;              ///< where it started (a ship's pivot offset)
  GE3DPoint mTargetPoint;
  // Working values.
  float mPhaseAngle = 0.0f;  ///< radians
  float mProgress = 0.0f;    ///< 0 .. 1
  float mStartRoll = 0.0f;   ///< radians
  float mCurrentRoll = 0.0f; ///< radians
  float mSpeedUp = 0.0f;
  float mRestPercent = 0.0f;
  uint8_t mDone = 0;
  uint8_t mDirection = 0;
  uint8_t mStarted = 0;
  std::vector<float> mSegmentLengths;  ///< lengths of a measured path's segments
  int32_t mManeuverKind = kNone;

 private:
  KDCUPhysicsManeuverData(const KDCUPhysicsManeuverData&) = default;
  KDCUPhysicsManeuverData& operator=(const KDCUPhysicsManeuverData&) = default;
};

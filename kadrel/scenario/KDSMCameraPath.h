// A camera path: the camera units (unit class 359) the camera flies through,
// by unit id, with the spline lengths between them and the time the flight
// takes. Measured by the editor, played by the view effect; both on the
// thread that holds the world lock. Lengths are world units, durations
// hundredths of a second.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
struct KDCCScriptWaypoint;

class KDSMCameraPath {
 public:
  /// Hundredths of a second of a new path.
  static constexpr int32_t kDefaultDuration = 500;
  /// The unit class of camera units.
  static constexpr int32_t kCameraUnitClass = 359;

  KDSMCameraPath() = default;
  virtual ~KDSMCameraPath() = default;

  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile);

  /// Measures the spline through the camera units that exist; refills the
  /// segment lengths and returns the total.
  float ComputeLength();
  /// Puts camera unit inID at inPosition (appended past the end) and
  /// measures the path again.
  void InsertCameraUnit(uint32_t inID, int32_t inPosition);
  /// Erases camera unit inIndex of the path and measures it again.
  void RemoveCameraUnit(int32_t inIndex);
  /// Hundredths of a second the flight takes: the stored duration, or the
  /// play time of the sound; never below 1.
  int32_t GetDuration() const;
  /// The waypoints the camera passes, one per camera unit that exists.
  void MakeWaypoints(std::vector<KDCCScriptWaypoint>& outWaypoints) const;
  /// Flies the game camera along the path.
  void Play() const;

  // Saved
  std::vector<uint32_t> mUnitIDs;
  std::vector<float> mSegmentLengths;  ///< entry 0 is 0; entry k + 1: unit k to k + 1
  UWideString mSound;                  ///< without extension; used when mHasSound is set
  UWideString mName;
  int32_t mDuration = kDefaultDuration;  ///< hundredths of a second
  float mTotalLength = 0.0f;
  uint8_t mReserved1 = 1;
  uint8_t mReserved2 = 1;
  uint8_t mHasSound = 0;
};

/// The folder prefix of the campaign being played ("" outside a campaign),
/// put before the sound names of paths and dialog lines; set by the
/// campaign code.
inline UWideString (*gScenarioCampaignSoundPrefix)() = nullptr;

/// Whether a name from a scenario file stays in the folder it is joined to;
/// installed at start-up. Without it no such name is used.
inline bool (*gScenarioIsContainedName)(const UWideString& inName) = nullptr;

/// The play time of a sound file in ms; false when it cannot be loaded, or
/// when its name would leave its folder.
bool KDSMSoundPlayTime(const UWideString& inName, uint32_t& outMilliseconds);

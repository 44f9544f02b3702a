// Camera paths: their record, their measuring along the spline through the
// camera units, their duration and the waypoints the camera flies.
#include "kadrel/scenario/KDSMCameraPath.h"

#include <algorithm>
#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/scenario/KDSMRecordFile.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// The spline's sampling step along one segment.
constexpr float kSplineStep = 0.05f;
/// A path that cannot say how long it lasts takes this long, hundredths.
constexpr int32_t kShortestDuration = 1;

/// One coordinate of the uniform Catmull-Rom spline through b and c at t.
float SplineValue(float a, float b, float c, float d, float t, float t2, float t3) {
  return 0.5f * (2.0f * b + (c - a) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t2 + (3.0f * b - a - 3.0f * c + d) * t3);
}

GE3DPoint SplinePoint(const GE3DPoint& inA, const GE3DPoint& inB, const GE3DPoint& inC, const GE3DPoint& inD,
                      float inT) {
  const float t2 = inT * inT;
  const float t3 = t2 * inT;
  return GE3DPoint(SplineValue(inA.x, inB.x, inC.x, inD.x, inT, t2, t3),
                   SplineValue(inA.y, inB.y, inC.y, inD.y, inT, t2, t3),
                   SplineValue(inA.z, inB.z, inC.z, inD.z, inT, t2, t3));
}

float PathPointDistance(const GE3DPoint& inA, const GE3DPoint& inB) {
  const float dx = inA.x - inB.x, dy = inA.y - inB.y, dz = inA.z - inB.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

KDUnit* FindCameraUnit(uint32_t inID) { return static_cast<KDUnit*>(gWorld.FindUnit(inID)); }

}  // namespace

bool KDSMSoundPlayTime(const UWideString& inName, uint32_t& outMilliseconds) {
  outMilliseconds = 0;
  if (gSoundManager == nullptr || gScenarioIsContainedName == nullptr || !gScenarioIsContainedName(inName)) {
    return false;
  }
  int32_t theSound = -1;
  if (gSoundManager->Load(inName.ToUTF8(), 0, 0, theSound) != keseOK) return false;
  outMilliseconds = gSoundManager->GetTotalPlayTimeInMilli(theSound);
  gSoundManager->Unload(theSound);
  return true;
}

ESResult KDSMCameraPath::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  KDSMRecordReader io(inFile);
  mUnitIDs.clear();
  mSegmentLengths.clear();
  io.Values(mUnitIDs);
  io.Values(mSegmentLengths);
  io(mName)(mDuration)(mTotalLength)(mReserved1)(mReserved2)(mHasSound);
  mSound.Clear();
  if (mHasSound == 1) io(mSound);
  return io.Result();
}

ESResult KDSMCameraPath::Persist(uint32_t, uint32_t, FSBasicFile& outFile) {
  KDSMRecordWriter io(outFile);
  io.Values(mUnitIDs);
  io.Values(mSegmentLengths);
  io(mName)(mDuration)(mTotalLength)(mReserved1)(mReserved2)(mHasSound);
  if (mHasSound == 1) io(mSound);
  return io.Result();
}

float KDSMCameraPath::ComputeLength() {
  mSegmentLengths.assign(1, 0.0f);
  mTotalLength = 0.0f;
  std::vector<GE3DPoint> thePoints;
  for (const uint32_t theID : mUnitIDs) {
    if (const KDUnit* const theUnit = FindCameraUnit(theID)) thePoints.push_back(theUnit->GetPosition());
  }
  if (thePoints.empty()) return mTotalLength;
  const size_t n = thePoints.size();
  GE3DPoint thePrevious = thePoints[0];
  for (size_t i = 0; i + 1 < n; ++i) {
    const GE3DPoint& a = thePoints[i == 0 ? 0 : i - 1];
    const GE3DPoint& b = thePoints[i];
    const GE3DPoint& c = thePoints[i + 1];
    // The last segment has no point after it: its start stands in.
    const GE3DPoint& d = i + 2 < n ? thePoints[i + 2] : thePoints[i];
    float theLength = 0.0f;
    // Summed in single precision, t passes 1 after its twentieth sample.
    for (float t = 0.0f; t <= 1.0f; t += kSplineStep) {
      const GE3DPoint theSample = SplinePoint(a, b, c, d, t);
      const float theStep = PathPointDistance(theSample, thePrevious);
      theLength += theStep;
      mTotalLength += theStep;
      thePrevious = theSample;
    }
    mSegmentLengths.push_back(theLength);
  }
  return mTotalLength;
}

void KDSMCameraPath::InsertCameraUnit(uint32_t inID, int32_t inPosition) {
  const auto theAt = static_cast<size_t>(std::clamp(inPosition, 0, static_cast<int32_t>(mUnitIDs.size())));
  mUnitIDs.insert(mUnitIDs.begin() + static_cast<std::ptrdiff_t>(theAt), inID);
  ComputeLength();
}

void KDSMCameraPath::RemoveCameraUnit(int32_t inIndex) {
  if (inIndex < 0 || static_cast<size_t>(inIndex) >= mUnitIDs.size()) return;
  mUnitIDs.erase(mUnitIDs.begin() + inIndex);
  ComputeLength();
}

int32_t KDSMCameraPath::GetDuration() const {
  if (mHasSound == 0) return mDuration;
  const UWideString thePrefix = gScenarioCampaignSoundPrefix != nullptr ? gScenarioCampaignSoundPrefix() : UWideString();
  uint32_t theMilliseconds = 0;
  if (!KDSMSoundPlayTime(thePrefix + mSound + UWideString(".mp3"), theMilliseconds) &&
      !KDSMSoundPlayTime(thePrefix + mSound + UWideString(".wav"), theMilliseconds)) {
    return kShortestDuration;
  }
  return static_cast<int32_t>(std::floor(static_cast<float>(theMilliseconds) * 0.001f * 100.0f + 0.5f));
}

void KDSMCameraPath::MakeWaypoints(std::vector<KDCCScriptWaypoint>& outWaypoints) const {
  outWaypoints.clear();
  // A stored duration of 0 or below would divide by zero or fly backwards:
  // it lasts the shortest time, as a path whose sound is missing does.
  int32_t theDuration = GetDuration();
  if (theDuration < kShortestDuration) theDuration = kShortestDuration;
  const float theSpeed = 1.0f / (static_cast<float>(theDuration) * 0.01f);
  // k counts the units that give a waypoint, so that a deleted camera unit
  // shifts no fraction; lengths past the measured ones add nothing.
  float theSum = 0.0f;
  size_t k = 0;
  for (const uint32_t theID : mUnitIDs) {
    KDUnit* const theUnit = FindCameraUnit(theID);
    if (theUnit == nullptr) continue;
    if (k < mSegmentLengths.size()) theSum += mSegmentLengths[k];
    KDCCScriptWaypoint theWaypoint;
    const KDComplexUnit* const theComplex = theUnit->mComplexUnit;
    const float theYaw = theComplex != nullptr ? theComplex->mOrientation.mYaw : theUnit->mYaw;
    const float thePitch = theComplex != nullptr ? theComplex->mOrientation.mPitch : 0.0f;
    theWaypoint.mOrientation.SetOrientationYPR(theYaw, 0.0f, 0.0f);
    theWaypoint.mLookRotation.SetOrientationYPR(0.0f, thePitch, 0.0f);
    theWaypoint.mFocus = theUnit->GetPosition();
    // A camera unit has no lens of its own: the path keeps the view's field
    // of view. The waypoint's default of 0 would project nothing at all.
    theWaypoint.mFieldOfView = gCameraControl.mViewRecords[gCameraControl.mViewRecordIndex].mFieldOfView;
    if (theComplex != nullptr && theComplex->mCameraLookAt.x != kkdCameraNoPoint) {
      theWaypoint.mLookAt = theComplex->mCameraLookAt;
    }
    theWaypoint.mPathKey = mTotalLength > 0.0f ? theSum / mTotalLength : 0.0f;
    theWaypoint.mRateFactor = theSpeed;
    theWaypoint.mInstant = k == 0;
    outWaypoints.push_back(theWaypoint);
    ++k;
  }
}

void KDSMCameraPath::Play() const {
  gCameraControl.EndPath();
  gCameraControl.SetViewMode(3);
  gCameraControl.SetZoom(0.0f);
  std::vector<KDCCScriptWaypoint> theWaypoints;
  MakeWaypoints(theWaypoints);
  for (const KDCCScriptWaypoint& theWaypoint : theWaypoints) gCameraControl.AddPathPoint(theWaypoint);
  gCameraControl.StartPath();
}

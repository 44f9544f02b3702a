// The unit-based timer zone.
#include "kadrel/calamities/KDZUnitBasedTimer.h"

#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDRecordStream.h"

namespace kdzunittimer {
/// Records before 1.184 end after the base record.
bool HasValues(uint32_t inMajor, uint32_t inMinor) { return inMajor > 1 || (inMajor == 1 && inMinor > 183); }

// The base needs a shape even though a timer is never on the map, so this is a rectangle without
// margin whose bounds come from a default descriptor.
std::unique_ptr<KDZoneShapeBase> TimerShape() {
  auto theShape = std::make_unique<KDZoneShape2DRectangleFloat>();
  theShape->mMargin = 0;
  theShape->RecomputeBounds(KDZoneShapeDescriptor{});
  return theShape;
}
}  // namespace kdzunittimer

KDZUnitBasedTimer::KDZUnitBasedTimer(uint32_t inZoneID, int32_t inZoneType, KDComplexUnit* inUnit,
                                     int32_t inOwningPlayer, uint32_t inEndTime)
    : KDZoneBase(inZoneID, inZoneType, inUnit, kdzunittimer::TimerShape(), inOwningPlayer) {
  // The first update is due at the end time, and since Update returns false, that update is also
  // the last.
  mNextUpdateTime = static_cast<int32_t>(inEndTime);
  mEndTime = inEndTime;
  mAutomaticAddRemoveUnit = 0;
  mAddPotentialUnits = 0;
  // A timer is never in the region table.
  mUsesRegionTable = 0;
  mOffMap = 1;
}

KDZUnitBasedTimer::KDZUnitBasedTimer() : KDZoneBase(kRestoredTimerType) {
  mAutomaticAddRemoveUnit = 0;
  mAddPotentialUnits = 0;
  mUsesRegionTable = 0;
  // Records before 1.184 carry no float, so this 1 is what such a timer keeps; a newly created
  // timer starts at 0 instead.
  mFloatValue = 1.0f;
}

void KDZUnitBasedTimer::BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const {
  KDZoneBase::BuildShapeDescriptor(outDescriptor, inX, inY);
  // Only the width is overridden; the height remains as the base set it.
  outDescriptor.mHalfWidth = 0.5f;
  outDescriptor.mIntHalfWidth = 1;
}

void KDZUnitBasedTimer::OnExpire(bool inNotify) {
  // Without notification the unit's mode is left as it is, but the hook below still runs.
  if (inNotify && mSourceUnit != nullptr) mSourceUnit->EndTimedMode(mZoneType);
  // The commands of a unit whose mode ended change.
  if (gKDUnitTimerEndedHook != nullptr) gKDUnitTimerEndedHook();
}

ESResult KDZUnitBasedTimer::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  const ESResult theResult = KDZoneBase::Restore(inMajor, inMinor, inFile);
  if (theResult != keseOK) return theResult;
  // The end time is derived again from the base record's next update, as the two were equal when
  // the timer was created.
  mEndTime = static_cast<uint32_t>(mNextUpdateTime);
  mUsesRegionTable = 0;
  // A 1.183 record ends here and succeeds with the constructor's values; 1.184 and 2.0 records go
  // on to the three values below.
  if (!kdzunittimer::HasValues(inMajor, inMinor)) return keseOK;
  return KDRecordReader(inFile)(mFloatValue)(mIntValue)(mByteValue).Result();
}

ESResult KDZUnitBasedTimer::Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  const ESResult theResult = KDZoneBase::Save(inMajor, inMinor, outFile);
  if (theResult != keseOK) return theResult;
  // The order must match the reads in Restore.
  return KDRecordWriter(outFile)(mFloatValue)(mIntValue)(mByteValue).Result();
}

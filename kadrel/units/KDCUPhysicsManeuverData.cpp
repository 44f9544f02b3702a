// The manoeuvre record of a unit and its saved form.
#include "kadrel/units/KDCUPhysicsManeuverData.h"

#include <array>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/units/KDRecordStream.h"

// Writes a manoeuvre record to a file and reads it back as a run of counted groups. Save and Load
// go through the same fields in the same order, so a change to a group has to be made in both
// methods. Each carries one result through its steps, does no more reading or writing after the
// first failure and returns that failure. Load can therefore leave a record partly filled.
KDCUPhysicsManeuverData::~KDCUPhysicsManeuverData() = default;

// Assigns a default-built record through the private copy assignment, so a field added later is
// cleared too as long as it has a default initialiser.
void KDCUPhysicsManeuverData::Reset() { *this = KDCUPhysicsManeuverData(); }

namespace {

/// Reads a group's count: at most inMost items may follow.
ESResult ReadGroupCount(FSBasicFile& inFile, uint32_t inMost, uint32_t& outCount) {
  ESResult theResult = inFile.Read(outCount);
  // The count limits an index into Load's fixed arrays, so a larger one must fail before any item
  // is read. outCount then still holds the bad value; the loops stay out because they test the
  // result first.
  if (theResult == keseOK && outCount > inMost) theResult = keseCorruptData;
  return theResult;
}

}  // namespace

ESResult KDCUPhysicsManeuverData::Save(FSBasicFile& outFile) const {
  const std::array<float, 5> theValues{mPhaseAngle, mProgress, mStartRoll, mCurrentRoll, mSpeedUp};
  const std::array<uint8_t, 3> theBytes{mDone, mDirection, mStarted};
  ESResult theResult = outFile.Write(mManeuverKind);
  if (theResult == keseOK) theResult = outFile.Write(uint32_t{2});
  if (theResult == keseOK) theResult = mStartPoint.Save(outFile);
  if (theResult == keseOK) theResult = mTargetPoint.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(uint32_t{5});
  for (size_t i = 0; theResult == keseOK && i < theValues.size(); ++i) theResult = outFile.Write(theValues[i]);
  if (theResult == keseOK) theResult = outFile.Write(uint32_t{3});
  for (size_t i = 0; theResult == keseOK && i < theBytes.size(); ++i) theResult = outFile.Write(theBytes[i]);
  if (theResult == keseOK) theResult = outFile.Write(uint32_t{2});
  if (theResult == keseOK) theResult = outFile.Write(mRestPercent);
  // Fills the second place of the first pair. Load reads these four bytes as a float, and all-zero
  // bits are 0.0f.
  if (theResult == keseOK) theResult = outFile.Write(int32_t{0});
  if (theResult == keseOK) theResult = outFile.Write(uint32_t{2});
  if (theResult == keseOK) theResult = outFile.Write(int32_t{0});
  if (theResult == keseOK) theResult = outFile.Write(int32_t{0});
  if (theResult == keseOK) theResult = outFile.Write(uint32_t{2});
  if (theResult == keseOK) theResult = KDRecordWriter(outFile).Orientation(mStartOrientation).Result();
  if (theResult == keseOK) theResult = KDRecordWriter(outFile).Orientation(mCurrentOrientation).Result();
  return theResult;
}

ESResult KDCUPhysicsManeuverData::Load(FSBasicFile& inFile) {
  std::array<GE3DPoint*, 2> thePoints{&mStartPoint, &mTargetPoint};
  std::array<float*, 5> theValues{&mPhaseAngle, &mProgress, &mStartRoll, &mCurrentRoll, &mSpeedUp};
  std::array<uint8_t*, 3> theBytes{&mDone, &mDirection, &mStarted};
  std::array<float, 4> thePairs{};
  std::array<KDOrientation*, 2> theOrientations{&mStartOrientation, &mCurrentOrientation};
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(mManeuverKind);
  if (theResult == keseOK) theResult = ReadGroupCount(inFile, 2, theCount);
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) theResult = thePoints[i]->Load(inFile);
  if (theResult == keseOK) theResult = ReadGroupCount(inFile, 5, theCount);
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) theResult = inFile.Read(*theValues[i]);
  if (theResult == keseOK) theResult = ReadGroupCount(inFile, 3, theCount);
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) theResult = inFile.Read(*theBytes[i]);
  for (uint32_t thePair = 0; thePair < 2; ++thePair) {
    if (theResult == keseOK) theResult = ReadGroupCount(inFile, 2, theCount);
    for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) theResult = inFile.Read(thePairs[thePair * 2 + i]);
  }
  // Only the first of the four paired values is kept. thePairs starts at zero, so an empty first
  // pair sets the percentage to 0, whereas a short group elsewhere leaves its missing fields as
  // they were before the call.
  if (theResult == keseOK) mRestPercent = thePairs[0];
  if (theResult == keseOK) theResult = ReadGroupCount(inFile, 2, theCount);
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) theResult = KDRecordReader(inFile).Orientation(*theOrientations[i]).Result();
  return theResult;
}

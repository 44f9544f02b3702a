// The file form of an orientation.
#include "engine/ge/GEOrientation.h"

#include "engine/fs/FSBasicFile.h"

// Writes yaw, pitch and roll in the order Load reads them back, stopping at the first failure, so
// a failed save can leave part of an orientation in the file.
ESResult GEOrientation::Save(FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(mYaw);
  if (theResult == keseOK) theResult = outFile.Write(mPitch);
  if (theResult == keseOK) theResult = outFile.Write(mRoll);
  return theResult;
}

ESResult GEOrientation::Load(FSBasicFile& inFile) {
  // A read that fails halfway spoils only this copy.
  GEOrientation theCopy;
  ESResult theResult = inFile.Read(theCopy.mYaw);
  if (theResult == keseOK) theResult = inFile.Read(theCopy.mPitch);
  if (theResult == keseOK) theResult = inFile.Read(theCopy.mRoll);
  if (theResult == keseOK) *this = theCopy;
  return theResult;
}

// The saved-game header.
#include "kadrel/persistent/KDPSaveGameHeader.h"

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/persistent/KDSaveGameTypes.h"

// The default pair 0.1 is one that Restore refuses, so a header meant to be read back needs a real
// version pair set before Persist.
KDPSaveGameHeader::KDPSaveGameHeader()
    : mName("Load game name"),
      mDescription("Load game description"),
      mMajorVersion(0),
      mMinorVersion(1),
      mReserved(0),
      mPlayerCount(3),
      mSaveTime(0) {}

ESResult KDPSaveGameHeader::Persist(uint32_t, uint32_t, FSBasicFile& outFile) {
  ESResult theResult = mName.Save(outFile);
  if (theResult == keseOK) theResult = mDescription.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mMajorVersion);
  if (theResult == keseOK) theResult = outFile.Write(mMinorVersion);
  if (theResult == keseOK) theResult = mPlayerNames.Save(outFile);
  if (theResult == keseOK) theResult = mSaveDate.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mReserved);
  if (theResult == keseOK) theResult = mGameOptions.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mPlayerCount);
  // The count precedes the ids so that Restore knows how many to take and can check it against the
  // bytes left.
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(mSectionIDs.size()));
  for (const uint32_t theID : mSectionIDs) {
    if (theResult == keseOK) theResult = outFile.Write(theID);
  }
  if (theResult == keseOK) theResult = mScenarioDescription.Persist(mMajorVersion, mMinorVersion, outFile);
  if (theResult == keseOK) theResult = outFile.Write(mSaveTime);
  if (theResult == keseOK) theResult = outFile.Write(kEndMarker);
  return theResult;
}

ESResult KDPSaveGameHeader::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  ESResult theResult = mName.Load(inFile);
  if (theResult == keseOK) theResult = mDescription.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mMajorVersion);
  if (theResult == keseOK) theResult = inFile.Read(mMinorVersion);
  if (theResult != keseOK) return theResult;
  // Tested this early because the game options and the scenario description are decoded by this
  // pair. Major 0 fails whatever its minor, major 1 needs at least kkdsgOldestMinorOfMajor1, and
  // major 2 or above passes, so 2.0 is accepted.
  if (mMajorVersion == 0 || (mMajorVersion == 1 && mMinorVersion < kkdsgOldestMinorOfMajor1)) return kkdsgInvalidFile;
  theResult = mPlayerNames.Load(inFile);
  if (theResult == keseOK) theResult = mSaveDate.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mReserved);
  if (theResult == keseOK)
    theResult = mGameOptions.Restore(static_cast<int32_t>(mMajorVersion), static_cast<int32_t>(mMinorVersion), inFile);
  if (theResult == keseOK) theResult = inFile.Read(mPlayerCount);
  if (theResult != keseOK) return theResult;
  // Drops ids from an earlier restore, as the loop below only appends.
  mSectionIDs.clear();
  uint32_t theCount = 0;
  theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  // Dividing the bytes left avoids the overflow that multiplying the count could cause: with 10
  // bytes left at most 2 ids fit, so a count of 3 is refused before reserve asks for memory.
  if (theCount > inFile.GetRemaining() / sizeof(uint32_t)) return kkdsgDamaged;
  mSectionIDs.reserve(theCount);
  for (uint32_t i = 0; i < theCount && theResult == keseOK; ++i) {
    uint32_t theID = 0;
    theResult = inFile.Read(theID);
    if (theResult == keseOK) mSectionIDs.push_back(theID);
  }
  if (theResult == keseOK) theResult = mScenarioDescription.Restore(mMajorVersion, mMinorVersion, inFile);
  if (theResult == keseOK) theResult = inFile.Read(mSaveTime);
  uint32_t theEndMarker = 0;  // read, not checked
  if (theResult == keseOK) theResult = inFile.Read(theEndMarker);
  return theResult;
}

ESResult KDPSaveGameHeader::ReadFromFile(FSFile& inFile) {
  FSMemoryFile theMemory(1000, true, 1);
  ESResult theResult = inFile.Open(kfsOpenRead);
  if (theResult == keseOK) theResult = theMemory.Load(inFile);
  // Closed before the result is tested, so a failed load does not leave the file open.
  inFile.Close();
  if (theResult != keseOK) return theResult;
  // The pair passed here has no effect, as Restore takes the version from the stream itself.
  return Restore(mMajorVersion, mMinorVersion, theMemory);
}

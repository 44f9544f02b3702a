// The saved game's calamity-list section.
#include "kadrel/persistent/KDPCalamityHelper.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/persistent/KDSaveGameTypes.h"

KDPCalamityHelper::KDPCalamityHelper() : FSPersistent(kkdcidCalamityList) {}

KDPCalamityHelper& KDPCalamityHelper::operator=(const KDPCalamityHelper& inOther) {
  if (this != &inOther) mCalamityCount = inOther.mCalamityCount;
  return *this;
}

ESResult KDPCalamityHelper::Persist(uint32_t, uint32_t, FSBasicFile& outFile) {
  // No list of active calamities: a count of 0, so that the body stays
  // readable (count, calamities, contagion block, end marker).
  ESResult theResult = outFile.Write(static_cast<uint32_t>(0));
  if (theResult == keseOK) theResult = outFile.Write(kEndMarker);
  return theResult;
}

ESResult KDPCalamityHelper::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult == keseOK && theCount != 0) theResult = kkdsgBadSection;
  int32_t theEndMarker = 0;  // read, not checked
  if (theResult == keseOK) theResult = inFile.Read(theEndMarker);
  if (theResult == keseOK) mCalamityCount = theCount;
  return theResult;
}

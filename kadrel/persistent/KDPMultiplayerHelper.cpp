// The saved game's multiplayer section.
#include "kadrel/persistent/KDPMultiplayerHelper.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/core/KDPersistentTypes.h"

KDPMultiplayerHelper::KDPMultiplayerHelper() : FSPersistent(kkdcidMultiplayer) {}

ESResult KDPMultiplayerHelper::Persist(uint32_t, uint32_t, FSBasicFile& outFile) {
  ESResult theResult = keseOK;
  for (const uint32_t theValue : mValues) {
    if (theResult == keseOK) theResult = outFile.Write(theValue);
  }
  if (theResult == keseOK) theResult = outFile.Write(kEndMarker);
  return theResult;
}

ESResult KDPMultiplayerHelper::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  std::array<uint32_t, kValueCount> theValues{};
  ESResult theResult = keseOK;
  for (uint32_t& theValue : theValues) {
    if (theResult == keseOK) theResult = inFile.Read(theValue);
  }
  int32_t theEndMarker = 0;  // read, not checked
  if (theResult == keseOK) theResult = inFile.Read(theEndMarker);
  if (theResult == keseOK) mValues = theValues;
  return theResult;
}

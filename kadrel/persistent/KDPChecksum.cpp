// The saved game's checksum section.
#include "kadrel/persistent/KDPChecksum.h"

#include "engine/fs/FSBasicFile.h"
#include "engine/u/UWideString.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/persistent/KDSaveGameTypes.h"

namespace {
// An entry is at least an empty name and its value.
constexpr uint32_t kMinEntryBytes = 4 + 4;
}  // namespace

KDPChecksum::KDPChecksum(bool inVerbose) : ESChecksum(inVerbose), FSPersistent(kkdcidChecksum) {}

void KDPChecksum::GetChecksum(ESChecksum& ioChecksum) { ioChecksum.AddChecksum("KDPChecksum", GetTotalChecksum()); }

// After a failed write the loop still runs through the entries but writes nothing more, so the
// first error is the one returned.
ESResult KDPChecksum::Persist(uint32_t, uint32_t, FSBasicFile& outFile) {
  ESResult theResult = outFile.Write(static_cast<uint8_t>(GetIsVerboseMode() ? 1 : 0));
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(GetEntries().size()));
  for (const ESChecksumEntry& theEntry : GetEntries()) {
    if (theResult == keseOK) theResult = UWideString(theEntry.mName).Save(outFile);
    if (theResult == keseOK) theResult = outFile.Write(theEntry.mValue);
  }
  return theResult;
}

ESResult KDPChecksum::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  uint8_t theVerbose = 0;
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theVerbose);
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  // An entry takes at least 8 bytes: with 20 bytes left, 20 / 8 gives 2, and a count of 3 is
  // refused before the loop starts.
  if (theCount > inFile.GetRemaining() / kMinEntryBytes) return kkdsgDamaged;
  // Collected in a local checksum, since an error return in the loop must leave this object as it
  // was.
  ESChecksum theRead(theVerbose != 0);
  for (uint32_t i = 0; i < theCount; ++i) {
    UWideString theName;
    uint32_t theValue = 0;
    theResult = theName.Load(inFile);
    if (theResult == keseOK) theResult = inFile.Read(theValue);
    if (theResult != keseOK) return theResult;
    theRead.AddChecksum(theName.ToUTF8().c_str(), theValue);
  }
  // Assigns the ESChecksum base alone, so the FSPersistent part, which was given the section's
  // tag, is not touched.
  static_cast<ESChecksum&>(*this) = theRead;
  return keseOK;
}

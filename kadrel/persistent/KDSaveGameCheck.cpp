// Checks of saved-game files before they are read.
#include "kadrel/persistent/KDSaveGameCheck.h"

#include <array>
#include <atomic>
#include <memory>

#include "engine/fs/FSChunk.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/persistent/KDSaveLoad.h"
#include "kadrel/units/KDComplexUnit.h"

namespace {
// Decides from its header and chunk sizes whether a saved game can be read, before the load
// touches any game state. KDCheckSaveGameFile loads the file into memory, restores the header and
// hands both to KDCheckSaveGameHeader, which tests version, section ids, chunk walk and campaign
// in that order, since the walk relies on the id list. Failure texts travel through
// gLoadSaveErrorMessage as well as the out parameter. KDReadChunkFromGameFile uses the same
// layout, one chunk per listed id, to extract a single object.
constexpr std::array<uint32_t, 9> kRequiredSections = {
    kkdcidChecksum, kkdcidRandomMapSeed, kkdcidCamera,  kkdcidMap,          kkdcidPlayers,
    kkdcidScenarioManager, kkdcidWorld, kkdcidEffects, kkdcidCalamityList};
constexpr const char* kCampaignFolder = "Campaigns\\";

// Atomic because KDComplexUnit reads it through a hook while units are restored, on whichever
// thread that happens.
std::atomic<bool> sLoadingScenarioFile{false};

void SetError(uint32_t inStringID, UWideString& outErrorText) {
  gLoadSaveErrorMessage = KDGetString(inStringID);
  outErrorText = gLoadSaveErrorMessage;
}
}  // namespace

bool KDIsAcceptedSaveGameVersion(uint32_t inMajor, uint32_t inMinor) {
  if (inMajor == 0 || (inMajor == 1 && inMinor < kkdsgOldestMinorOfMajor1)) return false;
  return inMajor < kkdsgMajorVersion || (inMajor == kkdsgMajorVersion && inMinor <= kkdsgMinorVersion);
}

// The whole list is searched for the invalid id first, so that text wins over a missing section.
// Ids outside kRequiredSections may be absent, repeated or unknown. outStringID is written only on
// failure.
bool KDCheckSectionIDs(const std::vector<uint32_t>& inIDs, uint32_t& outStringID) {
  for (const uint32_t theID : inIDs) {
    if (theID == kkdcidInvalid) {
      outStringID = kkdslInvalidSectionID;
      return false;
    }
  }
  for (const uint32_t theRequired : kRequiredSections) {
    uint32_t theCount = 0;
    for (const uint32_t theID : inIDs) theCount += theID == theRequired ? 1 : 0;
    // A count of 0 means missing and 2 or more means doubled; both give the same text.
    if (theCount != 1) {
      outStringID = kkdslSectionMissingOrDoubled;
      return false;
    }
  }
  return true;
}

ESResult KDWalkSaveGameChunks(const std::vector<uint32_t>& inIDs, FSBasicFile& inFile) {
  // Kept in 64 bits so that adding a large declared size to the running total cannot wrap round
  // and slip under the limit.
  uint64_t theInflated = 0;
  for (size_t i = 0; i < inIDs.size(); ++i) {
    FSChunk theChunk;
    ESResult theResult = theChunk.LoadChunkHeader(inFile);
    if (theResult != keseOK) return theResult;
    uint32_t theSize = 0;
    if (!theChunk.GetChunkSize(theSize)) return kkdsgBadSection;
    // A chunk cannot be larger than what is left of the file.
    if (theSize > kkdsgMaxChunkSize || theSize > inFile.GetRemaining()) return kkdsgDamaged;
    // Nor can the sections together unpack to more than a game can hold.
    theInflated += theChunk.GetRawSize();
    // Tested after each addition: chunks declaring 200 MiB and then 100 MiB fail at the second, as
    // 300 exceeds the 256 MiB limit.
    if (theInflated > kkdsgMaxInflatedSize) return kkdsgDamaged;
    // The skip comes after the size tests, so the stream never moves by a length that the file
    // cannot hold.
    theResult = theChunk.SkipChunk(inFile);
    if (theResult != keseOK) return theResult;
  }
  return keseOK;
}

bool KDCheckSaveGameHeader(const KDPSaveGameHeader& inHeader, UWideString& outErrorText, FSBasicFile& inFile) {
  // The header's own gate has already refused what is older than 1.182.
  const bool theNotNewer = inHeader.mMajorVersion < kkdsgMajorVersion ||
                           (inHeader.mMajorVersion == kkdsgMajorVersion && inHeader.mMinorVersion <= kkdsgMinorVersion);
  if (!theNotNewer) {
    SetError(kkdslVersionTooNew, outErrorText);
    return false;
  }
  uint32_t theStringID = 0;
  if (!KDCheckSectionIDs(inHeader.mSectionIDs, theStringID)) {
    SetError(theStringID, outErrorText);
    return false;
  }
  // No text is set here; KDCheckSaveGameFile then falls back to kkdslSaveGameInvalid.
  if (KDWalkSaveGameChunks(inHeader.mSectionIDs, inFile) != keseOK) return false;
  UWideString theCampaign;
  if (inHeader.mGameOptions.GetText1(theCampaign)) {
    // The campaign name comes from the file: it must name a file inside the
    // campaign folder and nothing else.
    bool theFound = false;
    // The name is tested before it becomes part of a path. Without a data path the campaign counts
    // as missing.
    if (gDataPath != nullptr && KDIsPlainFileName(theCampaign)) {
      FSFileSpec theSpec;
      const UWideString thePath = UWideString(kCampaignFolder) + theCampaign + UWideString(kkdCampaignArchiveExtension);
      theFound = gDataPath->FindFile(thePath.ToUTF8(), theSpec) == keseOK;
    }
    if (!theFound) {
      gLoadSaveErrorMessage = UWideString::Substitute(KDGetString(kkdslCampaignMissing), {theCampaign});
      outErrorText = gLoadSaveErrorMessage;
      return false;
    }
  }
  return true;
}

// Waits for queued saves first, because one of them may still be about to replace this very file.
bool KDCheckSaveGameFile(FSFile& ioFile, UWideString& outErrorText) {
  KDWaitForSaveLoadQueue();
  outErrorText.Clear();
  // A text left over from an earlier failure must not stand for this file's.
  gLoadSaveErrorMessage.Clear();
  // Closing and reopening makes the read begin at the start, whatever the caller did with the file
  // before.
  ioFile.Close();
  if (ioFile.Open(kfsOpenRead) != keseOK) {
    outErrorText = KDGetString(kkdslOpenFailed);
    return false;
  }
  FSMemoryFile theMemory(1000, true, 1);
  KDPSaveGameHeader theHeader;
  bool theGood = theMemory.Load(ioFile) == keseOK &&
                 theHeader.Restore(kkdsgMajorVersion, kkdsgMinorVersion, theMemory) == keseOK;
  // Restore has left theMemory just behind the header, which is where the chunk walk must begin.
  if (theGood) theGood = KDCheckSaveGameHeader(theHeader, outErrorText, theMemory);
  ioFile.Close();
  // The checks consumed the first opening, so the caller gets a fresh one positioned at the start.
  if (theGood) return ioFile.Open(kfsOpenRead) == keseOK;
  outErrorText = !gLoadSaveErrorMessage.IsEmpty() ? gLoadSaveErrorMessage : KDGetString(kkdslSaveGameInvalid);
  return false;
}

// Chunks carry no index: they lie in the order of the header's id list, so each one before the
// wanted section must be skipped. With ids 1, 2, 4 and a request for 4, two chunks are skipped and
// the third is loaded. outObject is null from the start, so an early failure never leaves an old
// pointer in it.
ESResult KDReadChunkFromGameFile(const UWideString& inFileName, uint32_t inSectionID, FSPersistent*& outObject) {
  outObject = nullptr;
  if (gDataPath == nullptr) return keseFileNotFound;
  FSFileSpec theSpec;
  ESResult theResult = gDataPath->FindFile(inFileName.ToUTF8(), theSpec);
  if (theResult != keseOK) return theResult;
  theResult = theSpec.Open(kfsOpenRead);
  if (theResult != keseOK) return theResult;
  FSMemoryFile theMemory(1000, true, 1);
  theResult = theMemory.Load(theSpec);
  // Closed before the result is tested, so a failed load releases the file too; the rest reads
  // from memory.
  theSpec.Close();
  if (theResult != keseOK) return theResult;
  KDPSaveGameHeader theHeader;
  theResult = theHeader.Restore(kkdsgMajorVersion, kkdsgMinorVersion, theMemory);
  if (theResult != keseOK) return theResult;
  for (const uint32_t theID : theHeader.mSectionIDs) {
    FSChunk theChunk;
    if (theID == inSectionID) {
      theResult = theChunk.LoadChunkFromFile(theMemory, kkdsgMaxInflatedSize);
      return theResult == keseOK ? theChunk.LoadPersistentFromChunk(outObject) : theResult;
    }
    theResult = theChunk.SkipChunk(theMemory);
    if (theResult != keseOK) return theResult;
  }
  return keseNotFound;
}

bool KDHasScenarioExtension(const UWideString& inName) {
  const UWideString theExtension(kkdScenarioExtension);
  // Must come before the subtraction below, which would otherwise go below zero for a short name.
  if (inName.GetLength() < theExtension.GetLength()) return false;
  return inName.GetSubstring(inName.GetLength() - theExtension.GetLength()).ToLower() == theExtension.ToLower();
}

bool KDIsLoadingScenarioFile() { return sLoadingScenarioFile.load(); }
void KDSetLoadingScenarioFile(bool inLoading) { sLoadingScenarioFile.store(inLoading); }

namespace {
// Units read while a scenario file is read take their class's model scale.
[[maybe_unused]] const bool sScenarioHookInstalled = (KDComplexUnit::sIsLoadingScenarioFile = &KDIsLoadingScenarioFile, true);
}  // namespace

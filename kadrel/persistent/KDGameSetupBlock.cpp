// The set-up block of recorded games.
#include "kadrel/persistent/KDGameSetupBlock.h"

#include <vector>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/persistent/KDSaveLoad.h"

namespace {
// Writes and reads the version pair, seed and options that form a recording's set-up block, and
// checks whether a recording can be played here. KDWriteGameSetupBlock and KDMakeGameSetupBlock
// put out the same fields in the order KDReadGameSetupBlock takes them in, so the three must
// change together. KDReadRecordingSetUp finds and opens the file, has KDReadScenarioOptions check
// it, and then reads the block from the position that check leaves.
constexpr const char* kScenarioFolder = "Scenarios\\";
constexpr const char* kRecordingFolder = "Saved Games\\";
constexpr int32_t kGameKindScenario = 1;

/// The leading block of a recording: a value and an exported version text.
bool ReadLeadingBlock(FSFile& ioFile, uint32_t& outValue, UWideString& outVersion) {
  // Closing and opening again puts the read position back at the start, which lets
  // KDReadScenarioOptions call this a second time to rewind.
  ioFile.Close();
  if (ioFile.Open(kfsOpenRead) != keseOK) return false;
  uint32_t theLength = 0;
  if (ioFile.Read(outValue) != keseOK || ioFile.Read(theLength) != keseOK) return false;
  // Checked before the buffer is sized, so a damaged length cannot ask for more memory than the
  // file has bytes left.
  if (theLength > ioFile.GetRemaining()) return false;
  std::vector<unsigned char> theBytes(theLength);
  if (theLength != 0 && ioFile.Read(theBytes.data(), theLength) != keseOK) return false;
  outVersion.Clear();
  // A length of 0 is accepted and leaves the version text empty; Import runs only when there are
  // bytes.
  return theLength == 0 || outVersion.Import(theBytes.data(), theLength) != 0;
}
}  // namespace

ESResult KDWriteGameSetupBlock(FSFileSpec& ioSpec, const KDGameOptions& inOptions, uint32_t inSeed) {
  ESResult theResult = ioSpec.Open(kfsOpenWrite);
  if (theResult != keseOK) {
    gLoadSaveErrorMessage = KDGetString(theResult == keseReadOnly ? kkdslReplaceFailed : kkdslCreateFailed);
    return theResult;
  }
  theResult = ioSpec.Write(static_cast<uint32_t>(kkdsgMajorVersion));
  if (theResult == keseOK) theResult = ioSpec.Write(static_cast<uint32_t>(kkdsgMinorVersion));
  if (theResult == keseOK) theResult = ioSpec.Write(inSeed);
  if (theResult == keseOK) theResult = inOptions.Save(ioSpec);
  if (theResult != keseOK) {
    // Drops the partly written temporary file, so the existing target is not replaced by it.
    ioSpec.Discard();
    gLoadSaveErrorMessage = KDGetString(kkdslSaveFailed);
    return theResult;
  }
  // The target is replaced during the close, so a failure here gets the replace message rather
  // than the save one.
  theResult = ioSpec.Close();
  if (theResult != keseOK) gLoadSaveErrorMessage = KDGetString(kkdslReplaceFailed);
  return theResult;
}

ESResult KDReadGameSetupBlock(FSBasicFile& inFile, KDGameOptions& outOptions, uint32_t& outSeed) {
  uint32_t theMajor = 0;
  uint32_t theMinor = 0;
  ESResult theResult = inFile.Read(theMajor);
  if (theResult == keseOK) theResult = inFile.Read(theMinor);
  if (theResult == keseOK) theResult = inFile.Read(outSeed);
  // The pair read from the file, not this program's own, tells the options which layout to expect.
  // By now outSeed is already overwritten, even if this step fails.
  if (theResult == keseOK)
    theResult = outOptions.Restore(static_cast<int32_t>(theMajor), static_cast<int32_t>(theMinor), inFile);
  return theResult;
}

bool KDReadScenarioOptions(FSFile& ioFile, UWideString& outErrorText, uint32_t& outValue,
                           const UWideString& inProgramVersionText) {
  KDWaitForSaveLoadQueue();
  outErrorText.Clear();
  outValue = 0;
  UWideString theVersion;
  if (!ReadLeadingBlock(ioFile, outValue, theVersion)) {
    outErrorText = KDGetString(kkdslOpenFailed);
    return false;
  }
  // The texts must match exactly; an older or newer version is refused alike.
  if (theVersion != inProgramVersionText) {
    outErrorText = UWideString::Substitute(KDGetString(kkdslRecordingVersionMismatch), {theVersion, inProgramVersionText});
    return false;
  }
  KDGameOptions theOptions;
  uint32_t theSeed = 0;
  // Reads on from the end of the leading block, where the set-up block begins.
  if (KDReadGameSetupBlock(ioFile, theOptions, theSeed) != keseOK) {
    outErrorText = KDGetString(kkdslOpenFailed);
    return false;
  }
  if (theOptions.mGameKind == kGameKindScenario) {
    // The map name comes from the recording: it names a file inside the
    // scenario folder and nothing else.
    FSFileSpec theScenario;
    // The order of the tests matters: the data path is used only after its null test, and the name
    // is joined to the folder only once it has proved to be plain.
    const bool theFound =
        gDataPath != nullptr && KDIsPlainFileName(theOptions.mMapType) &&
        gDataPath->FindFile((UWideString(kScenarioFolder) + theOptions.mMapType).ToUTF8(), theScenario) == keseOK;
    if (!theFound) {
      outErrorText = UWideString::Substitute(KDGetString(kkdslRecordingScenarioMissing), {theOptions.mMapType});
      return false;
    }
    if (!KDCheckSaveGameFile(theScenario, outErrorText)) return false;
  }
  // The options read above moved the file past the set-up block. Reading the leading block again
  // brings it back to where the caller expects to find that block.
  if (!ReadLeadingBlock(ioFile, outValue, theVersion)) {
    outErrorText = KDGetString(kkdslOpenFailed);
    return false;
  }
  return true;
}

ESResult KDMakeGameSetupBlock(const KDGameOptions& inOptions, uint32_t inSeed, std::vector<uint8_t>& outBlock) {
  FSMemoryFile theFile;
  ESResult theResult = theFile.Write(static_cast<uint32_t>(kkdsgMajorVersion));
  if (theResult == keseOK) theResult = theFile.Write(static_cast<uint32_t>(kkdsgMinorVersion));
  if (theResult == keseOK) theResult = theFile.Write(inSeed);
  if (theResult == keseOK) theResult = inOptions.Save(theFile);
  // The caller's block is replaced only when every write worked; after a failure it keeps its old
  // contents.
  if (theResult == keseOK) outBlock.assign(theFile.GetBytes().begin(), theFile.GetBytes().end());
  return theResult;
}

bool KDReadRecordingSetUp(const UWideString& inFileName, KDGameOptions& outOptions, uint32_t& outSeed,
                          UWideString& outErrorText) {
  outErrorText.Clear();
  FSFileSpec theSpec;
  // The name comes from the set-up options, which a peer may have sent: it
  // names a file of the recordings' folder and nothing else.
  if (!KDIsPlainFileName(inFileName) ||
      KDFindFileInDataPath(inFileName, UWideString(kRecordingFolder), theSpec) != keseOK) {
    return false;
  }
  if (theSpec.Open(kfsOpenRead) != keseOK) {
    outErrorText = KDGetString(kkdslOpenFailed);
    return false;
  }
  uint32_t theValue = 0;
  bool theRead = KDReadScenarioOptions(theSpec, outErrorText, theValue, gVersionString);
  // The check read the options into a local of its own, so the block is read again here, this time
  // into the caller's variables.
  if (theRead && KDReadGameSetupBlock(theSpec, outOptions, outSeed) != keseOK) {
    outErrorText = KDGetString(kkdslOpenFailed);
    theRead = false;
  }
  theSpec.Close();
  return theRead;
}

void KDInstallRecordingSetUpHook() {
  gKDGameServices.mMakeRecordingSetUp = [](uint32_t inSeed, std::vector<uint8_t>& outBlock) {
    const KDGameOptions* const theSetup = KDSetupOptions();
    if (theSetup == nullptr) return false;
    KDGameOptions theOptions;
    {
      // The lock covers only the copy; the block is then built from theOptions without holding up
      // writers of the shared options.
      TSReadLockGuard theGuard(*theSetup->GetLock());
      theOptions = *theSetup;
    }
    return KDMakeGameSetupBlock(theOptions, inSeed, outBlock) == keseOK;
  };
  gKDGameServices.mRecordingNameText = [] { return KDGetString(kkdslRecordedGamePrefix); };
}

// Campaign packages: reading, collecting the files a campaign needs, and
// writing the package with its scenarios and media under packed names.
#include "kadrel/core/KDCampaign.h"

#include <algorithm>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSHostPath.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/se/SESoundManager.h"
#include "engine/u/UEncryption.h"
#include "kadrel/core/KDCampaignScenarioReader.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDKadrel.h"

namespace {

// Turns a campaign's tags and scenario list into members and back, and works out which scenarios,
// pictures and sounds must travel with it. Reading goes from the tags to the scenario list and
// stops at the first fault. Writing sets the tags, then collects the source names, makes temporary
// copies under packed names, archives them and deletes them. Files are looked up through the
// global data path and the sound manager's path, but written under the campaign's own data
// directory. Collecting scenario files also needs the reader held here, which has to be installed
// first.
KDCampaignScenarioReader* sScenarioReader = nullptr;

/// The built-in packages, in the order of their campaign numbers.
constexpr const char* kBuiltInCampaigns[] = {"Stormcrest", "Tessu", "Grevane"};

// The comparison is exact, letter case included, so names meant to count as the same file must
// already have the same case; GetMediaFile lowers its results before they get here.
void AppendUnique(std::vector<UWideString>& ioNames, const UWideString& inName) {
  if (std::find(ioNames.begin(), ioNames.end(), inName) == ioNames.end()) ioNames.push_back(inName);
}

/// The position just after the last separator of inName (0 when none).
uint32_t FileNameStart(const UWideString& inName) {
  // Both separators are searched because names may mix them, and the later one wins: "a\b/c.wav"
  // has them at 1 and 3, so the file name starts at 4.
  const uint32_t theBack = inName.FindBackwards(UWideString("\\"));
  const uint32_t theSlash = inName.FindBackwards(UWideString("/"));
  uint32_t theStart = 0;
  if (theBack != UWideString::kNotFound) theStart = theBack + 1;
  if (theSlash != UWideString::kNotFound) theStart = std::max(theStart, theSlash + 1);
  return theStart;
}

/// inName with the packed-file prefix in front of its file name.
UWideString PackName(const UWideString& inName) {
  // The folders stay in front: "Scenarios\Pass.scn" is split at 10 and becomes
  // "Scenarios\kdn1ve1s_Pass.scn".
  const uint32_t theStart = FileNameStart(inName);
  return inName.GetSubstring(0, theStart) + UWideString(kkdCampaignPackedPrefix) + inName.GetSubstring(theStart);
}

bool EndsWithNoCase(const UWideString& inText, const char* inEnding) {
  const UWideString theEnding(inEnding);
  // A text shorter than the ending is refused first, since the subtraction below would otherwise
  // go under zero.
  if (inText.GetLength() < theEnding.GetLength()) return false;
  return inText.GetSubstring(inText.GetLength() - theEnding.GetLength()).EqualsNoCase(theEnding);
}

// Null when there is no sound manager, so each caller tests the result before searching.
FSPath* GetSoundSearchPath() { return gSoundManager != nullptr ? gSoundManager->GetSearchPath() : nullptr; }

bool FindThroughDataPath(const UWideString& inName, FSFileSpec& outFile) {
  // The name is checked before the search, so a name that fails the containment test is reported
  // as not found and never reaches the disk. A null data path gives the same answer.
  return gDataPath != nullptr && KDIsContainedRelativeName(inName) &&
         gDataPath->FindFile(inName.ToUTF8(), outFile) == keseOK;
}

}  // namespace

// Only the pointer is kept and nothing here deletes it, so the reader must stay alive while
// installed. With null, CheckScenarioFiles reports every scenario as unreadable and
// CollectEffectSounds fails.
void KDSetCampaignScenarioReader(KDCampaignScenarioReader* inReader) { sScenarioReader = inReader; }
KDCampaignScenarioReader* KDGetCampaignScenarioReader() { return sScenarioReader; }

UWideString KDFormatCampaignText(uint32_t inStringID, const std::vector<UWideString>& inArguments) {
  return UWideString::Substitute(KDGetString(inStringID), inArguments);
}

uint32_t KDGetBuiltInCampaignNumber(const UWideString& inName) {
  for (uint32_t i = 0; i < 3; ++i) {
    // The index ties the two tables together: the name at i answers with gCampaignNumbers[i].
    // Reordering one table without the other would give a package another campaign's number, and a
    // further name also needs a higher loop bound.
    if (inName.EqualsNoCase(UWideString(kBuiltInCampaigns[i]))) return gCampaignNumbers[i];
  }
  return 0;
}

uint32_t KDGetCampaignPackageChecksum(const UWideString& inRelativeName) {
  FSFileSpec theFile;
  if (!FindThroughDataPath(inRelativeName, theFile)) return 0;
  if (theFile.Open(kfsOpenRead) != keseOK) return 0;
  uint32_t theSum = 0;
  unsigned char theBlock[2048];
  for (;;) {
    uint32_t theRead = 0;
    if (theFile.Read(theBlock, sizeof(theBlock), theRead) != keseOK || theRead == 0) break;
    // The bytes are unsigned, so 0xFF and 0x02 add up to 257. A plain sum ignores order: two files
    // holding the same bytes in a different sequence get the same result.
    for (uint32_t i = 0; i < theRead; ++i) theSum += theBlock[i];
    // A block that is not full is the last one. A file of exactly 4096 bytes fills two blocks and
    // ends on the third read, which returns nothing.
    if (theRead < sizeof(theBlock)) break;
  }
  theFile.Close();
  return theSum;
}

// The start-up directory is copied here, so it must be set before a campaign is constructed; a
// later change does not reach existing objects, which then need SetDataDirectory.
KDCampaign::KDCampaign() : mDataDirectory(gStartupDirectory + kkdDataFolder) {}

UWideString KDCampaign::GetScenarioListName() {
  return UWideString(kkdCampaignsFolder) + UWideString(kkdCampaignPackedPrefix) + UWideString(kkdScenarioListFileName);
}

// Members are filled as the tags are read, with no rollback. The scenario list comes last, so a
// true result means that the required tags, the password if present and the list were all
// accepted.
bool KDCampaign::ReadFromArchive(const UWideString& inName, UWideString& outError, bool inCheck) {
  FSFileSpec thePackage;
  if (!FindThroughDataPath(inName, thePackage)) {
    outError = KDGetString(kkdsCampaignNotFound);
    return false;
  }
  FSArchive theArchive(thePackage);
  if (theArchive.Open() != keseOK) {
    outError = KDGetString(kkdsCampaignNotFound);
    return false;
  }
  std::string theValue;
  mRequiredCivName.Clear();
  // A single space is what WritePackage stores for "no required civilization", so it is read back
  // as an empty name.
  if (theArchive.GetTag(kkdTagRequiredCivName, theValue) == keseOK && theValue != " ") mRequiredCivName = theValue;
  if (theArchive.GetTag(kkdTagBackgroundImage, theValue) == keseOK) {
    const UWideString theImage(theValue);
    // The image is looked up and packed under "Scenarios\": it must stay there.
    if (!theImage.IsEmpty() && theImage != KDGetString(kkdsNoFileEntry) && !KDIsPlainFileName(theImage)) {
      outError = KDGetString(kkdsCampaignIncomplete);
      return false;
    }
    mBackgroundImage = theImage;
  }
  // The two arrays run in parallel: entry i of the tags fills entry i of the members. The campaign
  // name must stay first, because the file-name check in the loop applies to index 0 only.
  UWideString* const theRequired[] = {&mCampaignName, &mCampaignDescription, &mAuthorName, &mAuthorEmail};
  const char* const theRequiredTags[] = {kkdTagCampaignName, kkdTagCampaignDescription, kkdTagAuthorName,
                                         kkdTagAuthorEmail};
  for (size_t i = 0; i < 4; ++i) {
    // A missing tag refuses the package, while an empty author, address or description is
    // accepted.
    if (theArchive.GetTag(theRequiredTags[i], theValue) != keseOK) {
      outError = KDGetString(kkdsCampaignIncomplete);
      return false;
    }
    // The name becomes the package and progress file names.
    if (i == 0 && !KDIsPlainFileName(UWideString(theValue))) {
      outError = KDGetString(kkdsCampaignIncomplete);
      return false;
    }
    *theRequired[i] = theValue;
  }
  // Cleared first, so that an object used for a second package does not keep the password of the
  // first.
  mPassword.Clear();
  if (theArchive.GetTag(kkdTagCampaignPassword, theValue) == keseOK && !theValue.empty()) {
    UWideString thePlain;
    if (UEDecryptUWideString(UWideString(theValue), thePlain) != keseOK) {
      // A damaged password must not turn a protected campaign into an open one.
      outError = KDGetString(kkdsCampaignIncomplete);
      return false;
    }
    mPassword = thePlain;
  }
  return ReadScenarioList(theArchive, inCheck, outError);
}

bool KDCampaign::ReadScenarioList(FSArchive& inArchive, bool inCheck, UWideString& outError) {
  std::vector<unsigned char> theBytes;
  if (inArchive.ReadFile(GetScenarioListName().ToUTF8(), theBytes) != keseOK) {
    outError = KDGetString(kkdsCampaignIncomplete);
    return false;
  }
  FSMemoryFile theList(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  mScenarios.clear();
  // The list ends with the file; a text that cannot be read before its end,
  // or a list without a single scenario, is a damaged package (an unpaired
  // last file name is dropped).
  bool theDamaged = false;
  // Each turn reads one pair, file name then title, in the order WriteScenarioList saves them.
  while (theList.GetRemaining() > 0) {
    KDCCScenario theEntry;
    if (theEntry.mFileName.Load(theList) != keseOK) {
      theDamaged = true;
      break;
    }
    if (theList.GetRemaining() == 0) break;
    if (theEntry.mTitle.Load(theList) != keseOK) {
      theDamaged = true;
      break;
    }
    // Every listed name is joined to "Scenarios\": a name that leaves that
    // folder makes the whole package suspect.
    if (!KDIsPlainFileName(theEntry.mFileName)) {
      mScenarios.clear();
      outError = KDGetString(kkdsCampaignIncomplete);
      return false;
    }
    if (!inCheck) {
      // Four characters are cut whatever they are: "Pass.scn" becomes "Pass". Names under five
      // characters stay whole, as nothing would be left of them.
      if (theEntry.mFileName.GetLength() >= 5) {
        theEntry.mFileName = theEntry.mFileName.GetSubstring(0, theEntry.mFileName.GetLength() - 4);
      }
    } else {
      FSFileSpec theScenario;
      // The full name with its extension is needed for this lookup, which is why the checking read
      // keeps it. The first scenario not found ends the read and empties the list.
      if (!FindThroughDataPath(UWideString(kkdScenariosFolder) + theEntry.mFileName, theScenario)) {
        outError = KDFormatCampaignText(kkdsCampaignScenarioMissing, {theEntry.mFileName});
        mScenarios.clear();
        return false;
      }
    }
    mScenarios.push_back(theEntry);
  }
  if (theDamaged || mScenarios.empty()) {
    mScenarios.clear();
    outError = KDGetString(kkdsCampaignIncomplete);
    return false;
  }
  return true;
}

bool KDCampaign::WritePackage(UWideString& outError) {
  if (!KDIsPlainFileName(mCampaignName)) {
    outError = KDGetString(kkdsCampaignNoName);
    return false;
  }
  FSArchive theArchive(FSFileSpec("", mDataDirectory,
                                  std::string(kkdCampaignsFolder) + mCampaignName.ToUTF8() + kkdCampaignArchiveExtension));
  // The space stands for an empty name, and ReadFromArchive turns it back into one.
  const std::string theRequiredCiv = mRequiredCivName.IsEmpty() ? std::string(" ") : mRequiredCivName.ToUTF8();
  const std::pair<const char*, std::string> theTags[] = {
      {kkdTagRequiredCivName, theRequiredCiv},
      {kkdTagBackgroundImage, mBackgroundImage.ToUTF8()},
      {kkdTagCampaignName, mCampaignName.ToUTF8()},
      {kkdTagCampaignDescription, mCampaignDescription.ToUTF8()},
      {kkdTagAuthorName, mAuthorName.ToUTF8()},
      {kkdTagAuthorEmail, mAuthorEmail.ToUTF8()},
  };
  for (const auto& theTag : theTags) {
    if (theArchive.SetTag(theTag.first, theTag.second) != keseOK) return false;
  }
  // The tag is written only when there is a password, and in encrypted form; its absence is how a
  // reader recognises an open campaign.
  if (!mPassword.IsEmpty() &&
      theArchive.SetTag(kkdTagCampaignPassword, UEEncryptUWideString(mPassword).ToUTF8()) != keseOK) {
    return false;
  }
  return PackageFiles(theArchive, outError);
}

// Collecting comes first, so a campaign with an unreadable scenario or a refused name fails before
// anything is written to disk. After that the list and the copies exist only until the archive is
// made, and the clean-up runs whether or not making it succeeded.
bool KDCampaign::PackageFiles(FSArchive& ioArchive, UWideString& outError) {
  std::vector<UWideString> theSources;
  if (!CollectFiles(theSources, outError,
                    kkdcfScenarioFiles | kkdcfFoundSoundPaths | kkdcfTolerateMissingMedia)) {
    return false;
  }
  const UWideString theListName = GetScenarioListName();
  FSFileSpec("", mDataDirectory + kkdCampaignsFolder, "").CreateDirectoryA();
  if (!WriteScenarioList(theListName, outError)) return false;
  const std::string theSounds = mDataDirectory + kkdSoundsFolder;
  // The sounds folder comes first because the two quality folders lie inside it. The results are
  // not looked at; a folder that is really missing shows up later, when a copy into it fails.
  for (const std::string& theFolder : {theSounds, theSounds + kkdHighQualityFolder, theSounds + kkdLowQualityFolder}) {
    FSFileSpec("", theFolder, "").CreateDirectoryA();
  }
  std::vector<UWideString> thePacked;
  bool theCreated = false;
  if (CopyToPackedNames(theSources, thePacked)) {
    std::vector<std::string> theFiles;
    for (const UWideString& theName : thePacked) theFiles.push_back(theName.ToUTF8());
    // The list is stored under the same name that ReadScenarioList asks the archive for.
    theFiles.push_back(theListName.ToUTF8());
    theCreated = ioArchive.Create(mDataDirectory, theFiles, kkdCampaignArchiveBlockSize) == keseOK;
  }
  if (!theCreated) outError = KDGetString(kkdsCampaignWriteFailed);
  // The copies and the list lived only for the archive; only what was made
  // in the data directory is removed.
  thePacked.push_back(theListName);
  for (const UWideString& theName : thePacked) {
    FSFileSpec theCopy("", mDataDirectory, theName.ToUTF8());
    if (theCopy.GetExists()) theCopy.Delete();
  }
  return theCreated;
}

bool KDCampaign::WriteScenarioList(const UWideString& inName, UWideString& outError) {
  FSFileSpec theFile("", mDataDirectory, inName.ToUTF8());
  if (theFile.GetExists()) theFile.Delete();
  if (theFile.Open(kfsOpenWrite) != keseOK) {
    outError = KDGetString(kkdsCampaignListNotCreated);
    return false;
  }
  for (const KDCCScenario& theEntry : mScenarios) {
    // The file name goes before the title, with no count in front; the reader relies on this order
    // and on the end of the file.
    if (theEntry.mFileName.Save(theFile) != keseOK || theEntry.mTitle.Save(theFile) != keseOK) {
      theFile.Discard();
      outError = KDGetString(kkdsCampaignWriteFailed);
      return false;
    }
  }
  if (theFile.Close() != keseOK) {
    outError = KDGetString(kkdsCampaignWriteFailed);
    return false;
  }
  return true;
}

bool KDCampaign::CopyToPackedNames(const std::vector<UWideString>& inSources, std::vector<UWideString>& outPacked) {
  UWideString theError;
  outPacked.clear();
  // These are the flags PackageFiles collected its sources with, plus the packed names. Both lists
  // therefore come out in the same order, and entry i of one belongs to entry i of the other; a
  // flag changed in one place must be changed in the other.
  if (!CollectFiles(outPacked, theError,
                    kkdcfScenarioFiles | kkdcfFoundSoundPaths | kkdcfPackedNames | kkdcfTolerateMissingMedia)) {
    return false;
  }
  size_t theCopies = 0;
  for (size_t i = 0; i < inSources.size() && i < outPacked.size(); ++i) {
    FSFileSpec theSource;
    bool theFound = FindThroughDataPath(inSources[i], theSource);
    // Effect sounds may be known only to the sound manager's path, so it is tried when the data
    // path has no such file.
    if (!theFound && GetSoundSearchPath() != nullptr && KDIsContainedRelativeName(inSources[i])) {
      theFound = GetSoundSearchPath()->FindFile(inSources[i].ToUTF8(), theSource) == keseOK;
    }
    if (!theFound) break;
    const std::string theFull = theSource.GetFile();
    const size_t thePosition = theFull.find(mDataDirectory);
    // A file found outside the data directory is not copied. The count then stays short and the
    // whole call returns false.
    if (mDataDirectory.empty() || thePosition == std::string::npos) continue;
    // The target keeps the path up to the end of the data directory and adds the packed name:
    // "C:\Game\data\Scenarios\Pass.scn" is copied to "C:\Game\data\Scenarios\kdn1ve1s_Pass.scn".
    FSFileSpec theTarget("", theFull.substr(0, thePosition + mDataDirectory.size()), outPacked[i].ToUTF8());
    if (theSource.Copy(theTarget) != keseOK) break;
    ++theCopies;
  }
  return theCopies == outPacked.size() && inSources.size() == outPacked.size();
}

// Names are appended to outNames without clearing it. The first scenario that fails ends the loop,
// but names already collected stay in the list, so it is complete only when the result is true.
bool KDCampaign::CollectFiles(std::vector<UWideString>& outNames, UWideString& outError, uint32_t inFlags) {
  const bool thePacked = (inFlags & kkdcfPackedNames) != 0;
  bool theResult = true;
  for (const KDCCScenario& theEntry : mScenarios) {
    const UWideString thePath = UWideString(kkdScenariosFolder) + theEntry.mFileName;
    if (!KDIsPlainFileName(theEntry.mFileName)) {
      outError = KDFormatCampaignText(kkdsCampaignScenarioUnreadable, {mCampaignName, thePath});
      theResult = false;
      break;
    }
    if ((inFlags & kkdcfScenarioFiles) != 0) outNames.push_back(thePacked ? PackName(thePath) : thePath);
    if (!CheckScenarioFiles(thePath, outNames, outError, inFlags)) {
      theResult = false;
      break;
    }
  }
  if (!mBackgroundImage.IsEmpty() && mBackgroundImage != KDGetString(kkdsNoFileEntry)) {
    const UWideString theImage = UWideString(kkdScenariosFolder) + mBackgroundImage;
    if (!KDIsPlainFileName(mBackgroundImage)) {
      outError = KDFormatCampaignText(kkdsCampaignScenarioIncomplete, {theImage}) + UWideString("\n\n") +
                 mBackgroundImage + UWideString("\n");
      return false;
    }
    outNames.push_back(thePacked ? PackName(theImage) : theImage);
  }
  return theResult;
}

bool KDCampaign::GetMediaFile(const UWideString& inName, bool inIsSound, UWideString& outName,
                              UWideString& ioDetail, uint32_t inFlags) const {
  outName.Clear();
  // No name and the "no file" entry both count as success with an empty outName, which callers
  // take as nothing to pack.
  if (inName.IsEmpty() || inName == KDGetString(kkdsNoFileEntry)) return true;
  std::vector<UWideString> theCandidates;
  if (inIsSound) {
    theCandidates.push_back(UWideString(kkdSoundsFolder) + inName + UWideString(".wav"));
    theCandidates.push_back(UWideString(kkdSoundsFolder) + inName + UWideString(".mp3"));
  } else {
    theCandidates.push_back(UWideString(kkdScenariosFolder) + inName + UWideString(".jpg"));
  }
  // A name from the scenario that would leave its folder is never tolerated.
  const bool theSafe = KDIsContainedRelativeName(inName);
  for (const UWideString& theCandidate : theCandidates) {
    FSFileSpec theFile;
    if (!theSafe || !FindThroughDataPath(theCandidate, theFile)) continue;
    // Media that come with the data archive are not packed.
    if (theFile.GetIsArchiveFile()) return true;
    // Lower case lets AppendUnique see "Storm" and "storm" as one file; packed, both give
    // "scenarios\kdn1ve1s_storm.jpg".
    outName = ((inFlags & kkdcfPackedNames) != 0 ? PackName(theCandidate) : theCandidate).ToLower();
    return true;
  }
  // Only the first candidate is named, so a missing sound is reported with ".wav" although ".mp3"
  // was tried too. The line is added even when the missing file is tolerated.
  ioDetail += theCandidates.front().GetSubstring(FileNameStart(theCandidates.front())) + UWideString("\n");
  return theSafe && (inFlags & kkdcfTolerateMissingMedia) != 0;
}

bool KDCampaign::CheckScenarioFiles(const UWideString& inPath, std::vector<UWideString>& ioNames,
                                    UWideString& outError, uint32_t inFlags) {
  FSFileSpec theFile;
  KDCampaignScenarioInfo theInfo;
  if (!FindThroughDataPath(inPath, theFile) || sScenarioReader == nullptr ||
      sScenarioReader->ReadHeader(theFile, theInfo) != keseOK) {
    outError = KDFormatCampaignText(kkdsCampaignScenarioUnreadable, {mCampaignName, inPath});
    return false;
  }
  UWideString theDetail;
  UWideString theSound;
  UWideString thePicture;
  // Sound, picture and effects are all looked at before the result is decided, so one error text
  // can name everything the scenario lacks.
  const bool theSoundFound = GetMediaFile(theInfo.mSoundName, true, theSound, theDetail, inFlags);
  const bool thePictureFound = GetMediaFile(theInfo.mPictureName, false, thePicture, theDetail, inFlags);
  bool theResult = theSoundFound && thePictureFound;
  if (theResult) {
    for (const UWideString& theName : {theSound, thePicture}) {
      if (!theName.IsEmpty()) AppendUnique(ioNames, theName);
    }
  }
  if (!CollectEffectSounds(inPath, ioNames, theDetail, inFlags)) theResult = false;
  if (!theResult) {
    outError = KDFormatCampaignText(kkdsCampaignScenarioIncomplete, {inPath}) + UWideString("\n\n") + theDetail;
  }
  return theResult;
}

bool KDCampaign::CollectEffectSounds(const UWideString& inPath, std::vector<UWideString>& ioNames,
                                     UWideString& ioDetail, uint32_t inFlags) {
  std::vector<KDCampaignEffect> theEffects;
  if (sScenarioReader == nullptr || sScenarioReader->ReadEffects(inPath.ToUTF8(), theEffects) != keseOK) {
    return false;
  }
  bool theResult = true;
  std::vector<UWideString> theMissing;
  for (const KDCampaignEffect& theEffect : theEffects) {
    UWideString theLine;
    // The loop goes on after a failure to gather the remaining names. Each effect writes to its
    // own line, so two effects lacking "horn" add it to the detail once.
    if (!CollectEffectSound(theEffect, ioNames, theLine, inFlags)) theResult = false;
    if (!theLine.IsEmpty() && std::find(theMissing.begin(), theMissing.end(), theLine) == theMissing.end()) {
      theMissing.push_back(theLine);
      ioDetail += theLine;
    }
  }
  return theResult;
}

bool KDCampaign::CollectEffectSound(const KDCampaignEffect& inEffect, std::vector<UWideString>& ioNames,
                                    UWideString& ioDetail, uint32_t inFlags) {
  const int32_t* const theSub = inEffect.mSubKinds;
  const bool thePlaysSound = (inEffect.mKind == 4 && (theSub[0] == 0 || theSub[0] == 2)) ||
                             (inEffect.mKind == 1 && theSub[2] == 15) || (inEffect.mKind == 2 && theSub[1] == 1);
  const UWideString& theName = inEffect.mSoundName;
  // Effects that play no sound, or name none, need no file and count as success.
  if (!thePlaysSound || theName.IsEmpty()) return true;
  // This fails even when missing media are tolerated.
  if (!KDIsContainedRelativeName(theName)) {
    ioDetail += theName + UWideString("\n");
    return false;
  }
  std::vector<UWideString> theCandidates;
  // The length test keeps a bare ".wav" from counting as a name with an extension. A name without
  // one is tried as ".wav" first, then as ".mp3".
  if (theName.GetLength() >= 5 && (EndsWithNoCase(theName, ".wav") || EndsWithNoCase(theName, ".mp3"))) {
    theCandidates.push_back(theName);
  } else {
    theCandidates.push_back(theName + UWideString(".wav"));
    theCandidates.push_back(theName + UWideString(".mp3"));
  }
  FSPath* const thePath = GetSoundSearchPath();
  for (const UWideString& theCandidate : theCandidates) {
    FSFileSpec theFile;
    // Without a sound search path every candidate is skipped, and the sound is handled as missing.
    if (thePath == nullptr || thePath->FindFile(theCandidate.ToUTF8(), theFile) != keseOK) continue;
    UWideString theListed = theName;
    if ((inFlags & kkdcfFoundSoundPaths) != 0) {
      const UWideString theFileName = theCandidate.GetSubstring(FileNameStart(theCandidate));
      const std::string& theDirectory = theFile.GetDirectory();
      const size_t thePosition = theDirectory.find(mDataDirectory);
      // There is no data-relative folder to give for a sound inside an archive or outside the data
      // directory, so only its file name is listed.
      if (theFile.GetIsArchiveFile() || mDataDirectory.empty() || thePosition == std::string::npos) {
        theListed = theFileName;
      } else {
        // With the data directory "C:\Game\data\", "horn.wav" found in "C:\Game\data\Sounds\" is
        // listed as "Sounds\horn.wav".
        theListed = UWideString(theDirectory.substr(thePosition + mDataDirectory.size())) + theCandidate;
      }
    }
    if ((inFlags & kkdcfPackedNames) != 0) {
      const uint32_t thePosition = theListed.ToLower().FindBackwards(theName.ToLower());
      if (thePosition != UWideString::kNotFound) {
        theListed = theListed.GetSubstring(0, thePosition) + UWideString(kkdCampaignPackedPrefix) +
                    theListed.GetSubstring(thePosition);
      }
    }
    AppendUnique(ioNames, theListed);
    return true;
  }
  ioDetail += theName + UWideString("\n");
  return (inFlags & kkdcfTolerateMissingMedia) != 0;
}

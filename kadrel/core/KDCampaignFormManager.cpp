// The campaign screen's choices and their save block.
#include "kadrel/core/KDCampaignFormManager.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/core/KDGlobals.h"

// Holds the campaign screen's choices and moves them to and from a saved game. Save and Restore
// share one fixed order of fields with no markers between them, so the two must change together.
// Restore takes the package name from the block, then uses it to recompute the checksum and to
// read the campaign, both through GetPackageFileName.
KDCampaignFormManager::KDCampaignFormManager() = default;
KDCampaignFormManager::~KDCampaignFormManager() = default;

UWideString KDCampaignFormManager::GetPackageFileName() const {
  return UWideString(kkdCampaignsFolder) + mPackageName + UWideString(kkdCampaignArchiveExtension);
}

ESResult KDCampaignFormManager::Save(FSBasicFile& outFile) const {
  // Restore finds these texts again by position: 0 description, 1 package, 2 scenario, 3 required
  // civ.
  for (const UWideString* theText : {&mDescription, &mPackageName, &mScenarioName, &mRequiredCivName}) {
    const ESResult theResult = theText->Save(outFile);
    if (theResult != keseOK) return theResult;
  }
  ESResult theResult = outFile.Write(mDifficultyLevel);
  if (theResult == keseOK) theResult = outFile.Write(mChecksum);
  if (theResult == keseOK) theResult = outFile.Write(mShowAllScenarios);
  return theResult;
}

ESResult KDCampaignFormManager::Restore(FSBasicFile& inFile) {
  // Everything is read into locals and tested before the first member is assigned; reading
  // straight into the members would leave a mix of old and new choices after a short block.
  UWideString theTexts[4];
  for (UWideString& theText : theTexts) {
    const ESResult theResult = theText.Load(inFile);
    if (theResult != keseOK) return theResult;
  }
  int32_t theDifficulty = 0;
  uint32_t theChecksum = 0;
  uint8_t theShowAll = 0;
  ESResult theResult = inFile.Read(theDifficulty);
  if (theResult == keseOK) theResult = inFile.Read(theChecksum);
  if (theResult == keseOK) theResult = inFile.Read(theShowAll);
  if (theResult != keseOK) return theResult;
  // The package name comes from the saved game and is joined into a path.
  if (!theTexts[1].IsEmpty() && !KDIsPlainFileName(theTexts[1])) return keseInvalidName;
  mDescription = theTexts[0];
  mPackageName = theTexts[1];
  mScenarioName = theTexts[2];
  mRequiredCivName = theTexts[3];
  mDifficultyLevel = theDifficulty;
  mChecksum = theChecksum;
  mShowAllScenarios = theShowAll;
  // The value just taken from the block is replaced by that of the package now on the disk, so
  // mPackageName has to be assigned before this call.
  UpdateChecksum();
  if (!mPackageName.IsEmpty()) {
    UWideString theError;
    mCampaign.ReadFromArchive(GetPackageFileName(), theError, false);
  }
  return keseOK;
}

void KDCampaignFormManager::UpdateChecksum() {
  // The name is tested here as well because mPackageName is public and can be set without passing
  // through Restore.
  mChecksum = KDIsPlainFileName(mPackageName) ? KDGetCampaignPackageChecksum(GetPackageFileName()) : 0;
}

void KDCampaignFormManager::CopyFrom(const KDCampaignFormManager& inOther) {
  mDescription = inOther.mDescription;
  mPackageName = inOther.mPackageName;
  mScenarioName = inOther.mScenarioName;
  mRequiredCivName = inOther.mRequiredCivName;
  mDifficultyLevel = inOther.mDifficultyLevel;
  mChecksum = inOther.mChecksum;
  mShowAllScenarios = inOther.mShowAllScenarios;
  // The assignment below overwrites the whole campaign, directory included, so this manager's own
  // directory is put aside first and set again afterwards.
  const std::string theDirectory = mCampaign.GetDataDirectory();
  mCampaign = inOther.mCampaign;
  mCampaign.SetDataDirectory(theDirectory);
}

KDCampaignFormManager* KDGetCampaignFormManager() {
  // The manager belongs to this function and lives until the program ends; callers must not delete
  // the pointer.
  static KDCampaignFormManager sManager;
  return &sManager;
}

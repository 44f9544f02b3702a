// Scenario headers read for the campaign code.
#include "kadrel/persistent/KDPCampaignScenarioReader.h"

#include <memory>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/persistent/KDGameLoader.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"

// Reads scenario files for the campaign code at two depths. A title, sound and picture need just
// the header, while effects need the sections behind it, so the whole file is loaded into memory,
// closed, and its sections restored in turn until the scenario manager turns up. Its effects are
// then copied out, and the loader, the temporary game state and the manager are discarded. Both
// routes pass the first error back to the caller.
ESResult KDPCampaignScenarioReader::ReadHeader(FSFileSpec& inFile, KDCampaignScenarioInfo& outInfo) {
  KDPSaveGameHeader theHeader;
  const ESResult theResult = theHeader.ReadFromFile(inFile);
  if (theResult != keseOK) return theResult;
  outInfo.mTitle = theHeader.mScenarioDescription.mScenarioName;
  outInfo.mSoundName = theHeader.mScenarioDescription.mSound;
  outInfo.mPictureName = theHeader.mScenarioDescription.mPicture;
  return keseOK;
}

ESResult KDPCampaignScenarioReader::ReadEffects(const std::string& inName, std::vector<KDCampaignEffect>& outEffects) {
  outEffects.clear();
  FSFileSpec theSpec;
  ESResult theResult = KDFindFileInDataPath(UWideString(inName), UWideString(), theSpec);
  // The search may hand back a file that is already open, so it is opened only when it is not.
  if (theResult == keseOK && !theSpec.GetIsOpen()) theResult = theSpec.Open(kfsOpenRead);
  if (theResult != keseOK) return theResult;
  FSMemoryFile theMemory(1000, true, 1);
  theResult = theMemory.Load(theSpec);
  // Closed before the result is looked at, so a failed load does not leave the file open.
  theSpec.Close();
  if (theResult != keseOK) return theResult;
  return ReadEffectsFromMemory(theMemory, outEffects);
}

// The header has to be read first: it moves the file to the first section and its id list bounds
// the loop. outEffects is filled only at the end, so it is empty after any error.
ESResult KDPCampaignScenarioReader::ReadEffectsFromMemory(FSMemoryFile& inFile,
                                                          std::vector<KDCampaignEffect>& outEffects) {
  outEffects.clear();
  KDPSaveGameHeader theHeader;
  ESResult theResult = theHeader.Restore(kkdsgMajorVersion, kkdsgMinorVersion, inFile);
  if (theResult != keseOK) return theResult;
  // A scenario's script starts without applied effects, as the game reads it.
  KDSetLoadingScenarioFile(true);
  KDGameState theState;
  KDGameLoader theLoader(theState);
  // Declared outside the loop so that all sections draw on one budget instead of each getting a
  // new one.
  uint32_t theBudget = kkdsgMaxInflatedSize;
  std::unique_ptr<FSPersistent> theManager;
  for (size_t i = 0; i < theHeader.mSectionIDs.size() && theResult == keseOK && theManager == nullptr; ++i) {
    FSPersistent* theObject = nullptr;
    theResult = theLoader.ReadSection(inFile, theBudget, theObject);
    // Takes ownership before the result is checked, so an object handed back with an error is
    // freed as well.
    std::unique_ptr<FSPersistent> theHeld(theObject);
    if (theResult == keseOK && theHeld != nullptr && theHeld->GetTagID() == kkdcidScenarioManager) {
      theManager = std::move(theHeld);
    }
  }
  // The loop has no return of its own, so a failed section also reaches this reset and later loads
  // do not see the flag set.
  KDSetLoadingScenarioFile(false);
  if (theResult != keseOK) return theResult;
  const auto* const theScenario = dynamic_cast<const KDScenarioManager*>(theManager.get());
  // Covers both a file without the section and an object of another type under its tag.
  if (theScenario == nullptr) return kkdsgBadSection;
  for (const auto& theEffect : theScenario->mEffects) {
    // The three subtypes in the order they lie in the stored effect.
    outEffects.push_back(KDCampaignEffect{
        theEffect->mCategory,
        {theEffect->mMediaSubtype, theEffect->mPlayerSubtype, theEffect->mObjectSubtype},
        theEffect->mMediaName});
  }
  return keseOK;
}

KDPCampaignScenarioReader& KDGetPCampaignScenarioReader() {
  static KDPCampaignScenarioReader sReader;
  return sReader;
}

// Scenario headers read for the campaign code.
#include "kadrel/persistent/KDPCampaignScenarioReader.h"

#include "engine/fs/FSFile.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"

ESResult KDPCampaignScenarioReader::ReadHeader(FSFileSpec& inFile, KDCampaignScenarioInfo& outInfo) {
  KDPSaveGameHeader theHeader;
  const ESResult theResult = theHeader.ReadFromFile(inFile);
  if (theResult != keseOK) return theResult;
  outInfo.mTitle = theHeader.mScenarioDescription.mScenarioName;
  outInfo.mSoundName = theHeader.mScenarioDescription.mSound;
  outInfo.mPictureName = theHeader.mScenarioDescription.mPicture;
  return keseOK;
}

ESResult KDPCampaignScenarioReader::ReadEffects(const std::string&, std::vector<KDCampaignEffect>& outEffects) {
  outEffects.clear();
  return keseUnsupported;
}

KDPCampaignScenarioReader& KDGetPCampaignScenarioReader() {
  static KDPCampaignScenarioReader sReader;
  return sReader;
}

// The campaign code's reader of scenario files: the header's description
// gives a scenario's title, sound and picture, the scenario section its
// effects.
#pragma once

#include "kadrel/core/KDCampaignScenarioReader.h"

class FSMemoryFile;

class KDPCampaignScenarioReader : public KDCampaignScenarioReader {
 public:
  ESResult ReadHeader(FSFileSpec& inFile, KDCampaignScenarioInfo& outInfo) override;
  /// The effects of the scenario section of the scenario inName, found on
  /// the data search path.
  ESResult ReadEffects(const std::string& inName, std::vector<KDCampaignEffect>& outEffects) override;
  /// The same from the bytes of a whole scenario file.
  static ESResult ReadEffectsFromMemory(FSMemoryFile& inFile, std::vector<KDCampaignEffect>& outEffects);
};

/// The reader registered at start-up.
KDPCampaignScenarioReader& KDGetPCampaignScenarioReader();

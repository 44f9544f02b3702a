// The campaign code's reader of scenario files: the header's description
// gives a scenario's title, sound and picture.
#pragma once

#include "kadrel/core/KDCampaignScenarioReader.h"

class KDPCampaignScenarioReader : public KDCampaignScenarioReader {
 public:
  ESResult ReadHeader(FSFileSpec& inFile, KDCampaignScenarioInfo& outInfo) override;
  /// The scenario manager section's effects: the scenario manager is not
  /// part of this build, so this answers keseUnsupported.
  ESResult ReadEffects(const std::string& inName, std::vector<KDCampaignEffect>& outEffects) override;
};

/// The reader registered at start-up.
KDPCampaignScenarioReader& KDGetPCampaignScenarioReader();

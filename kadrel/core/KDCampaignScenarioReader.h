// What the campaign code needs to know of a scenario file: the scenario
// name and media of its header, and the sound-playing effects of its
// scenario manager section. The saved-game code reads those sections; it
// registers a reader here at start-up so that the campaign code (below it)
// never links the saved-game library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSFileSpec;

/// The parts of a scenario header that a campaign uses.
struct KDCampaignScenarioInfo {
  UWideString mTitle;        ///< the scenario name of the header's description; may be empty
  UWideString mSoundName;    ///< the description's sound, without folder or extension
  UWideString mPictureName;  ///< the description's picture, without folder or extension
};

/// The fields of one scenario effect that tell whether it plays a sound.
struct KDCampaignEffect {
  int32_t mKind = 0;
  int32_t mSubKinds[3] = {0, 0, 0};  ///< first, second and third, as they lie in the effect
  UWideString mSoundName;
};

class KDCampaignScenarioReader {
 public:
  virtual ~KDCampaignScenarioReader() = default;
  /// Reads the header of the scenario file inFile.
  virtual ESResult ReadHeader(FSFileSpec& inFile, KDCampaignScenarioInfo& outInfo) = 0;
  /// Reads the scenario manager section of the scenario inName (relative to
  /// the data search path) and gives its effect list in order.
  virtual ESResult ReadEffects(const std::string& inName, std::vector<KDCampaignEffect>& outEffects) = 0;
};

/// Registers the reader (not owned; null removes it). Without a reader every
/// header read fails: campaigns can still be listed, read and played, but
/// not packed, and scenarios show no titles in the editor.
void KDSetCampaignScenarioReader(KDCampaignScenarioReader* inReader);
KDCampaignScenarioReader* KDGetCampaignScenarioReader();

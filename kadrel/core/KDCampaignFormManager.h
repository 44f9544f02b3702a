// What the player chose on the campaign screen (package, scenario,
// difficulty) with the package's checksum; saved with a saved game.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"
#include "kadrel/core/KDCampaign.h"

class FSBasicFile;

class KDCampaignFormManager {
 public:
  KDCampaignFormManager();
  virtual ~KDCampaignFormManager();

  /// Reads the save block; on success recomputes the checksum and reads the
  /// chosen package (without check; that read's result is not returned). A
  /// damaged block, or a package name that would leave "Campaigns\", leaves
  /// the manager as it was and returns the failure.
  virtual ESResult Restore(FSBasicFile& inFile);
  /// Writes the save block: the four texts, the difficulty, the checksum and
  /// the show-all flag. The first failure ends it with its code.
  virtual ESResult Save(FSBasicFile& outFile) const;

  /// mChecksum := the checksum of "Campaigns\<package>.kda" (0 when missing).
  void UpdateChecksum();
  /// Copies the seven values and the campaign (its data directory kept).
  void CopyFrom(const KDCampaignFormManager& inOther);

  /// "Campaigns\<package>.kda".
  UWideString GetPackageFileName() const;

  KDCampaign mCampaign;
  UWideString mDescription;
  UWideString mPackageName;   ///< without "Campaigns\" and ".kda"
  UWideString mScenarioName;  ///< the chosen scenario's title, or its file name
  UWideString mRequiredCivName;
  int32_t mDifficultyLevel = 1;  ///< index in the difficulty list
  uint32_t mChecksum = 0;        ///< the chosen package's checksum
  uint8_t mShowAllScenarios = 0; ///< 1: every scenario listed, else the completed ones and the next
};

/// The campaign screen's one form manager, made at the first call.
KDCampaignFormManager* KDGetCampaignFormManager();

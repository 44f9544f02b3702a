// A campaign package from its readable source: the campaign's texts, its
// map picture (drawn here, a landscape of the campaign's own) and its
// scenarios in order, packed by the game's own package writer as the
// campaign editor's Save packs them.
#pragma once

#include <string>
#include <vector>

#include "tools/scncompiler/KDScenarioSource.h"

class KDCampaignSourceCompiler {
 public:
  /// Checks the whole source; throws KDScenarioSourceError naming the line.
  explicit KDCampaignSourceCompiler(const KDScenarioSource& inSource);

  /// Draws the map picture into "<inGame>/data/Scenarios/" and writes
  /// "<inGame>/data/Campaigns/<name>.kda"; the game must have started on
  /// inGame. Throws KDScenarioSourceError when the package is refused.
  void Write(const std::string& inGame) const;

  /// The package's path under inGame.
  std::string GetPackagePath(const std::string& inGame) const;

 private:
  const KDScenarioSource& mSource;
  std::string mName, mAuthor, mEmail, mDescription, mMap;
  std::vector<std::string> mScenarios;  ///< file names, in the campaign's order
};

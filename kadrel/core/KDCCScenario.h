// One entry of a campaign's scenario list: the scenario file's name in the
// folder "Scenarios\" of the data path and its display title.
#pragma once

#include "engine/u/UWideString.h"

struct KDCCScenario {
  /// With its extension ".scn" in the editor; a package read for play drops it.
  UWideString mFileName;
  /// The scenario name of the file's header; may be empty.
  UWideString mTitle;

  friend bool operator==(const KDCCScenario& inLeft, const KDCCScenario& inRight) = default;
};

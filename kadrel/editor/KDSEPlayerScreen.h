// The editor's Players tab (tab 5, full-screen). Its controls come with the
// players tab; until then it keeps only what the shell hands it: the player
// count its rows are built for.
#pragma once

#include <cstdint>

#include "kadrel/editor/KDUIFSEMainGroup.h"

class KDSEPlayerScreen : public KDUIFSEMainGroup {
 public:
  using KDUIFSEMainGroup::KDUIFSEMainGroup;
  /// Rebuilds the player rows for inCount playing players.
  void SetPlayerCount(int32_t inCount) { mPlayerCount = inCount; }
  int32_t GetPlayerCount() const { return mPlayerCount; }
  /// Resets the tab's controls and refills its player-count list (the
  /// form's Open).
  void ResetControls() {}

 private:
  int32_t mPlayerCount = 0;  ///< presentation
};

// What the end of a game needs to know of the post-game summary (form 25):
// whether it has something to show and how many post-game records the game
// left. Presentation, never saved; written on the interface thread.
#pragma once

#include <cstdint>

struct KDPostGameState {
  bool mShowSummary = true;
  uint32_t mRecordCount = 0;
};

KDPostGameState& KDGetPostGameState();

// A player of the lower layer. For now this holds only what the map reads:
// the player's slot index, which selects its visibility counts on every tile.
#pragma once

#include <cstdint>

class RTSPlayer {
 public:
  explicit RTSPlayer(uint32_t inIndex = 0) : mIndex(inIndex) {}
  virtual ~RTSPlayer() = default;
  RTSPlayer(const RTSPlayer&) = delete;
  RTSPlayer& operator=(const RTSPlayer&) = delete;

  uint32_t GetIndex() const { return mIndex; }

  // Saved.
  uint32_t mIndex;  ///< the player's slot, 0 for nature
};

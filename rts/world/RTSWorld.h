// The world of the lower layer. For now this holds only what the map reads:
// the player slots and the map itself, both owned by the world.
#pragma once

#include <array>
#include <cstdint>

#include "rts/map/RTSMap.h"
#include "rts/world/RTSPlayer.h"

class RTSWorld {
 public:
  /// Slot 0 is nature.
  static constexpr uint32_t kMaxPlayers = 17;

  RTSWorld() = default;
  virtual ~RTSWorld() {
    for (RTSPlayer*& thePlayer : mPlayers) {
      delete thePlayer;
      thePlayer = nullptr;
    }
    delete mMap;
  }
  RTSWorld(const RTSWorld&) = delete;
  RTSWorld& operator=(const RTSWorld&) = delete;

  /// The player in a slot, null for an empty or out-of-range slot.
  RTSPlayer* GetPlayer(uint32_t inIndex) const { return inIndex < kMaxPlayers ? mPlayers[inIndex] : nullptr; }

  std::array<RTSPlayer*, kMaxPlayers> mPlayers{};  ///< owned; index = player number
  RTSMap* mMap = nullptr;                           ///< owned
  uint32_t mNumberOfPlayers = 0;                    ///< slots in use, nature included
};

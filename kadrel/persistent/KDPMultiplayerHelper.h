// The multiplayer section of a saved game: the communications counters that
// a reloaded network game needs. The simulation object's own block, which
// comes first in the body, is not written yet: the simulation component
// puts it in when it lands.
#pragma once

#include <array>
#include <cstdint>

#include "engine/fs/FSPersistent.h"

class KDPMultiplayerHelper : public FSPersistent {
 public:
  static constexpr int32_t kEndMarker = -9;
  static constexpr uint32_t kValueCount = 8;

  KDPMultiplayerHelper();

  /// Reads the eight values and the end marker; only the client counter
  /// (third) and the second server counter (eighth) are ever taken back.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  FSPersistent* CreateInstance() const override { return new KDPMultiplayerHelper(); }

  /// Saved: the eight communications values in file order (all 0 while this
  /// machine has no communications object).
  std::array<uint32_t, kValueCount> mValues{};
};

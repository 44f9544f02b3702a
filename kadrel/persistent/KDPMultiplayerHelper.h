// The multiplayer section of a saved game: the simulation object's own block
// (game clock, tick timing, the synchronized generator's seed), then the
// communications counters that a reloaded network game needs.
#pragma once

#include <array>
#include <cstdint>

#include "engine/fs/FSPersistent.h"

class KDPhysics;

class KDPMultiplayerHelper : public FSPersistent {
 public:
  static constexpr int32_t kEndMarker = -9;
  static constexpr uint32_t kValueCount = 8;

  /// inSimulation writes and takes back the simulation block (the game's
  /// simulation object by default).
  explicit KDPMultiplayerHelper(KDPhysics* inSimulation = nullptr);

  /// Restores the simulation object from its block, then reads the eight
  /// values and the end marker; only the client counter (third) and the
  /// second server counter (eighth) are ever taken back. Without a
  /// simulation object the section cannot be read or written
  /// (keseNotInitialized): the block's bytes belong to it.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  FSPersistent* CreateInstance() const override { return new KDPMultiplayerHelper(mSimulation); }

  /// Saved: the eight communications values in file order (all 0 while this
  /// machine has no communications object).
  std::array<uint32_t, kValueCount> mValues{};

 private:
  KDPhysics* Simulation() const;

  KDPhysics* mSimulation;
};

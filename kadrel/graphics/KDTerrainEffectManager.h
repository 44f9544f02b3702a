// The world's list of game effects that accompany units across the terrain:
// each entry keeps its unit, the id of its effect in the world's game effect
// manager and an angle that turns with the game clock. The world holds one
// for each game; the game effect manager's tick updates it, and it is saved
// with the world as the list of its units' ids.
//
// Simulation thread under the world lock (update, clear); saving and loading
// on their own paths. Angles are radians; tick lengths milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fs/FSPersistent.h"

class KDEffectManager;
class KDUnit;

class KDTerrainEffectManager : public FSPersistent {
 public:
  /// Radians the angle turns per millisecond of game time.
  static constexpr float kTurnPerMillisecond = 0.0005f;
  /// The most entries a saved block may hold (more is a damaged file).
  static constexpr uint32_t kMaxSavedEntries = 65536;

  struct Entry {
    KDUnit* mUnit = nullptr;    ///< one reference held (null while restored)
    uint32_t mUnitID = 0;       ///< saved: the unit's id
    int32_t mEffectID = 0;      ///< the game effect's id; 0 for none
    float mAngle = 0.0f;        ///< radians; not saved
  };

  KDTerrainEffectManager();
  /// Clears first: the entries' effects go and their units are let go.
  ~KDTerrainEffectManager() override;
  KDTerrainEffectManager(const KDTerrainEffectManager&) = delete;
  KDTerrainEffectManager& operator=(const KDTerrainEffectManager&) = delete;

  /// A count, then the count's unit ids (the entries are replaced; angles 0,
  /// no effects). Stops at the first failing read and returns it.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  /// The restored entries are not kept: their effects did not survive the
  /// save.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  /// The count, then each entry's unit id; stops at the first failing write.
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  FSPersistent* CreateInstance() const override { return new KDTerrainEffectManager(); }

  /// Once a tick from the game effect manager's tick: every angle turns; an
  /// entry whose unit has died has its effect queued for removal and goes;
  /// an entry whose effect has gone goes as well.
  void Update(KDEffectManager& ioEffects, uint32_t inTickMilliseconds);
  /// Every entry's effect still known to the world's game effects is
  /// queued for removal; every unit is let go; the list empties.
  void Clear();
  /// Units that are hit, die, finish building or change action report here;
  /// nothing is kept for them yet, so the world's list stays empty.
  void AddUnit(KDUnit*) {}
  /// Files an entry for a unit and its game effect (one unit reference).
  void Track(KDUnit& inUnit, int32_t inEffectID);

  const std::vector<Entry>& GetEntries() const { return mEntries; }

 private:
  /// Releases the entries' units and empties the list.
  void ReleaseEntries();

  std::vector<Entry> mEntries;
};

/// The world's terrain effect manager; null outside a game.
KDTerrainEffectManager* KDGetWorldTerrainEffectManager();

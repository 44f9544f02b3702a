// The terrain-effect table ("db\dbterraineffects.dat", table type 35): each
// record maps small integer keys to graphic effects of the graphic-effect
// table. Read at start-up, read-only afterwards, released at shutdown.
//
// File (little-endian): a 32-bit record count, then 72-byte records: 8 bytes
// the game does not read, then eight pairs of (key, graphic-effect index),
// 32-bit signed each; a negative key marks an empty pair.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDGraphicEffect;

class KDTerrainEffectRecord {
 public:
  virtual ~KDTerrainEffectRecord() = default;
  /// The effect of inKey, or null.
  KDGraphicEffect* Find(int32_t inKey) const;
  const std::map<int32_t, KDGraphicEffect*>& GetEffects() const { return mEffects; }
  /// A later pair with the same key replaces the earlier effect.
  void Set(int32_t inKey, KDGraphicEffect* inEffect) { mEffects[inKey] = inEffect; }

 private:
  std::map<int32_t, KDGraphicEffect*> mEffects;  ///< not owned: the graphic-effect table's
};

inline constexpr uint32_t kkdTerrainEffectRecordBytes = 72;
inline constexpr uint32_t kkdTerrainEffectPairs = 8;

/// Reads the table from inFile (the file's whole content). A count the file
/// cannot hold, or a short or failed record read, fails the load with the
/// first failure and leaves the table empty; graphic-effect indexes outside
/// the effect table are skipped.
ESResult KDLoadTerrainEffectTable(FSBasicFile& inFile);
void KDReleaseTerrainEffectTable();
/// The records in file order.
const std::vector<std::unique_ptr<KDTerrainEffectRecord>>& KDGetTerrainEffectTable();

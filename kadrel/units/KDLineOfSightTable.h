// The line-of-sight table: the tile offsets of a disc by whole-tile
// distance (33 rings, radius 0 to 32), and the operations that add, remove
// and move a disc of one viewer on a player's tile counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class KDPlayer;

/// The sight-limiting calamity's radius (0: no limit) and its caster, whose
/// side keeps its own sight.
inline float gSightLimitRadius = 0.0f;
inline KDPlayer* gSightLimitPlayer = nullptr;
/// 0 while the world rebuilds all sight in bulk: units change no counts.
inline uint8_t gSightUpdatesEnabled = 1;

class KDLineOfSightTable {
 public:
  static constexpr int32_t kMaxRadius = 32;
  static constexpr int32_t kRingCount = kMaxRadius + 1;

  struct TileOffset {
    float x;
    float y;
  };

  /// Fills the rings (once; later calls change nothing but the limit).
  static void Build();
  static bool IsBuilt() { return sBuilt != 0; }
  static const std::vector<TileOffset>& GetRing(int32_t inRadius) { return sRings[static_cast<size_t>(inRadius)]; }

  static void AddSightDisc(float inX, float inY, float inRadius, KDPlayer* inPlayer);
  static void RemoveSightDisc(float inX, float inY, float inRadius, KDPlayer* inPlayer);
  static void MoveSightDisc(float inOldX, float inOldY, float inNewX, float inNewY, float inRadius, KDPlayer* inPlayer);
  static void AddSightRing(float inOldX, float inOldY, float inNewX, float inNewY, float inRadius, KDPlayer* inPlayer);
  static void RemoveSightRing(float inOldX, float inOldY, float inNewX, float inNewY, float inRadius, KDPlayer* inPlayer);
  /// Raw counts (no shared vision) on the footprint for each listed player.
  static void ApplyFootprintSight(int32_t inX, int32_t inY, const std::vector<KDPlayer*>& inPlayers, bool inAdd,
                                  int32_t inSize, bool inSquare);
  /// The whole-tile radius of a disc for the player (the sight limit applied).
  static int32_t GetWholeRadius(float inRadius, const KDPlayer* inPlayer);
  /// One viewer more or less on the tile for the player, shown when it
  /// applies; nothing off the map.
  static void ChangeTile(int32_t inX, int32_t inY, KDPlayer* inPlayer, bool inAdd, bool inShown);
  /// Whether the player's sight changes show on this machine.
  static bool IsShown(const KDPlayer* inPlayer);

 private:
  static void ChangeDisc(float inX, float inY, float inRadius, KDPlayer* inPlayer, bool inAdd);
  static void ChangeRing(float inOldX, float inOldY, float inNewX, float inNewY, float inRadius, KDPlayer* inPlayer,
                         bool inAdd);

  static std::array<std::vector<TileOffset>, kRingCount> sRings;
  static uint8_t sBuilt;
};

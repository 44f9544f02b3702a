// Tile tests of a player's sight and detection.
#include "kadrel/map/KDTileVisibility.h"

#include "kadrel/player/KDPlayer.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"

namespace {
// Unpacks a player's sight and detection counters from the tile's packed words; the player's
// reveal flag overrides the sight tests but not detection.
constexpr uint32_t kkdDetectionShift = 12;
}  // namespace

uint32_t KDGetTileVisibilityEntry(const RTSMap& inMap, const RTSTile* inTile, uint32_t inPlayerIndex) {
  if (inTile == nullptr || inPlayerIndex >= inMap.GetPlayerSlots() || inTile->GetVisibilityWords() == nullptr) return 0;
  const uint32_t theShift = (inPlayerIndex & 1u) * 16u;
  // Player 5 reads word 2 shifted right by 16, the high half; the mask drops the neighbouring
  // slot's bits for even players.
  return (inTile->GetVisibilityWords()[inPlayerIndex / 2] >> theShift) & 0xFFFFu;
}

bool KDTileIsExploredBy(const RTSMap& inMap, const RTSTile* inTile, const KDPlayer& inPlayer) {
  if (inTile == nullptr) return false;
  return inPlayer.mSeesAll != 0 || (KDGetTileVisibilityEntry(inMap, inTile, inPlayer.GetIndex()) & kRTSVisibilityCountMask) > 0;
}

bool KDTileIsVisibleTo(const RTSMap& inMap, const RTSTile* inTile, const KDPlayer& inPlayer) {
  if (inTile == nullptr) return false;
  return inPlayer.mSeesAll != 0 || (KDGetTileVisibilityEntry(inMap, inTile, inPlayer.GetIndex()) & kRTSVisibilityCountMask) > 1;
}

bool KDTileIsDetectedBy(const RTSMap& inMap, const RTSTile* inTile, const KDPlayer& inPlayer) {
  // A missing tile needs no test of its own here: its entry is 0, which shifts to 0.
  return (KDGetTileVisibilityEntry(inMap, inTile, inPlayer.GetIndex()) >> kkdDetectionShift) != 0;
}

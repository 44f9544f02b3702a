// What the map analysis reads of the objects standing on a tile: trees and
// their varieties, buildings and other blocking objects, walls and gates,
// with their owner and id. The analysis asks through KDAITileObjectQuery so
// that it reads one description of a tile whoever supplies it; the default
// answers from the game units on the tile.
#pragma once

#include <cstdint>
#include <vector>

class KDUnit;
class RTSTile;

/// Class kinds the analysis tests.
inline constexpr int32_t kkdaiResourceClassKind = 1;
inline constexpr int32_t kkdaiGateClassKind = 25;

/// One unit on a tile as the analysis sees it.
struct KDAITileObject {
  int32_t mUnitId = -1;
  int32_t mOwner = 0;            ///< player index
  int32_t mClassKind = 0;
  int32_t mTreeVariety = 0;      ///< 1 to 3 for a tree (resource type 3), 0 otherwise
  int32_t mResourceAmount = 0;
  int32_t mHitPoints = 0;
  bool mHidden = false;
  bool mOccupiesTile = false;    ///< the class blocks the tile it stands on
  bool mWall = false;            ///< the class's wall ability
  bool mStandsInWater = false;   ///< the class's ability to stand on water tiles (docks)
  bool mResourceFlag = false;    ///< counts as a forest resource
  // A gate's state: its link test holds, its current goal keeps it closed
  // (command 15001), its locked flag.
  bool mGateLinked = false;
  bool mGateClosed = false;
  bool mGateLocked = false;

  bool operator==(const KDAITileObject&) const = default;
  bool IsTree() const { return mTreeVariety != 0; }
  bool IsStandingTree() const { return IsTree() && mResourceAmount > 0; }
  bool IsGate() const { return mClassKind == kkdaiGateClassKind; }
  /// Occupies its tile (unless hidden) or is a gate, and is alive or a
  /// resource.
  bool IsBlocking() const {
    return ((mOccupiesTile && !mHidden) || IsGate()) && (mHitPoints > 0 || mClassKind == kkdaiResourceClassKind);
  }
  /// The object that decides a tile's building, wall or gate kind: blocking,
  /// and not a felled tree.
  bool DecidesBlockedKind() const { return IsBlocking() && (!IsTree() || mResourceAmount > 0); }
  bool IsLivingVisibleWall() const { return mWall && !IsGate() && mHitPoints > 0 && !mHidden; }
};

class KDAITileObjectQuery {
 public:
  virtual ~KDAITileObjectQuery() = default;
  /// Replaces outObjects by the units on the tile in tile-list order
  /// (nothing for a null tile).
  virtual void GetTileObjects(const RTSTile* inTile, std::vector<KDAITileObject>& outObjects) const = 0;
};

/// The default: the game units on the tile, described from their classes.
class KDAIUnitTileObjects : public KDAITileObjectQuery {
 public:
  void GetTileObjects(const RTSTile* inTile, std::vector<KDAITileObject>& outObjects) const override;
  /// One unit's description (a unit without class gives an object that
  /// neither blocks nor is a tree).
  static KDAITileObject Describe(const KDUnit& inUnit);
  /// Variety 3 for classes in unit set 431, else 1 for set 430, else 2.
  static int32_t TreeVarietyOfClass(int32_t inClassId);
};

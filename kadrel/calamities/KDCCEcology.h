// The growing forest (kind 2): a location power that, at its first update,
// lays a forest out over a rectangle of tiles around the target point,
// plants young trees of the kinds already on the map there and hands them
// to its contagion helper, whose ecology functor grows them ring by ring
// from the centre. Trees whose wood is used up leave the helper; the trees
// stay on the map when the power ends. Game data once loaded; simulation
// thread, under the world write lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDContagionFunctor.h"

struct KDMapGenerationContext;
class KDSoundObject;

class KDCCEcology : public KDLocationCalamityClass {
 public:
  /// A tree kind the forest plants and the terrain it paints under it (-1:
  /// the ground is left as it is).
  struct KDTreeType {
    int32_t mClassID = 0;
    int32_t mTerrain = -1;
  };

  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  bool Start(KDCalamity& ioCalamity) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  void Finish(KDCalamity& ioCalamity) override;
  float GetAreaRadius() const override;
  KDContagionFunctor* GetContagionFunctor() const override { return mFunctor.get(); }
  void OnCalamityLoaded(KDCalamity& ioCalamity) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  /// Inside the map with a tile around it, on a land continent, not by
  /// water, and every unit there (and the target) lets a forest grow.
  bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) override;

  /// Lays the forest out and plants it, once.
  void GrowForest(KDCalamity& ioCalamity);
  /// Seeds the context's generators and fills its plantable grid and the
  /// blocked grid over the area (x × stride + y, both square on the larger
  /// side).
  void MarkPlantableArea(const KDCalamity& ioCalamity, KDMapGenerationContext& ioContext,
                         std::vector<uint8_t>& outBlocked) const;
  /// Plants a tree on each tile offset from the area's first tile; the
  /// number planted.
  int32_t PlantTrees(KDCalamity& ioCalamity, const std::vector<U2DPoint>& inOffsets);
  /// The helper's trees whose wood is gone and that are not waiting to
  /// grow leave it; the number left.
  int32_t RemoveRipeTrees(KDCalamity& ioCalamity);

  /// The tree kinds standing on the map (nature's trees, first met first),
  /// or the two sample kinds when there are none.
  static std::vector<KDTreeType> CollectTreeTypes();
  static bool CanPlantAround(const KDUnit& inUnit);
  /// A tile within inReach of the tile is off the map or water.
  static bool IsNearWater(int32_t inTileX, int32_t inTileY, int32_t inReach);

  // Game data, from the record.
  int32_t mVisualEffect = -1;
  KDSoundObject* mSound = nullptr;
  std::unique_ptr<KDEcologyFunctor> mFunctor;
  float mClumpSpread = 0.0f;
  int32_t mMaximumTrees = 0;
  int32_t mMinimumTrees = 0;
  int32_t mAreaHeight = 0;  ///< tiles
  int32_t mAreaWidth = 0;   ///< tiles
  int32_t mClumpCount = 1;
};

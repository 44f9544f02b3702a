// The world's kind of effect instance: every effect a game starts (a unit's,
// a weapon's, a calamity's, a scenario's, a goal marker) is one of these,
// held by the world's effect manager. It ties the base instance to the game:
// the unit it follows and the unit it aims at, attachment points on unit
// models, the map's terrain and wind, the fog of war and camouflage, a cell
// of the manager's region table, the per-tile effect counts and positional
// sound. Instances come from a pool and go back to it.
//
// Every operation runs under the owning manager's section (the simulation
// tick, or the graphics thread's draw pass). Presentation only: nothing here
// is checksummed.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/u/UMemoryPool.h"
#include "rts/graphics/RTSEffectInstance.h"

class KDFXManager;
class KDUnit;
class RTSEffectInstanceManager;
class RTSUnitDescriptor;

class KDEffectInstance : public RTSEffectInstance {
 public:
  /// The pooled form.
  KDEffectInstance() = default;
  ~KDEffectInstance() override;

  // ---- Making instances (each from gEffectInstancePool with one reference).
  /// A pooled instance set up for inManager with its units (a reference and
  /// a media use each) and attachment values; the definition's media are
  /// loaded and it gets a reference.
  static KDEffectInstance* Allocate(RTSEffectInstanceManager* inManager, RTSEffect* inDefinition, KDUnit* inUnit,
                                    KDUnit* inTarget, int32_t inAttachPoint, int32_t inPartID, int32_t inPartIndex);
  static KDEffectInstance* CreateAt(RTSEffectInstanceManager* inManager, int32_t inEffectNumber,
                                    RTSEffect* inDefinition, const GE3DPoint& inPoint, const GEVector& inVelocity,
                                    KDUnit* inUnit, KDUnit* inTarget, float inScale, float inTimeScale,
                                    int32_t inAttachPoint, int32_t inPartID, int32_t inPartIndex);
  /// Started at the unit's attachment point (zero when the unit gives none).
  static KDEffectInstance* CreateOnUnit(RTSEffectInstanceManager* inManager, int32_t inEffectNumber,
                                        RTSEffect* inDefinition, KDUnit* inUnit, KDUnit* inTarget, float inScale,
                                        float inTimeScale, int32_t inAttachPoint, int32_t inPartID,
                                        int32_t inPartIndex);
  /// A blank instance for the manager to Reset and Load.
  static KDEffectInstance* CreateForLoading();
  static void InitializePool(uint32_t inObjectsPerBlock, uint32_t inMaxBlocks, uint32_t inBlocksNow);
  static void ReleasePool();

  // ---- Overrides of the base.
  void OnAddedToPackage() override;
  float GetSortDepth(int32_t inKind) const override;
  bool IsVisibleToLocalPlayer() const override;
  bool IsInView() const override;
  void UpdateRegionAndSound() override;
  int Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  void OnRemovedFromPackage() override;
  int RepairPointers(uint32_t inFirst, uint32_t inSecond) override;
  int Save(FSBasicFile& inFile) const override;
  void ReleaseResources() override;
  /// ReleaseResources, then back to the pool.
  void Release() override;
  void AddCameraShake(float inAmount) override;
  void TransformByUnit(int inWhich, const GETransformation& inIn, GETransformation& outOut) const override;
  void TransformVectorByUnit(int inWhich, const GEVector& inIn, GEVector& outOut) const override;
  void TransformPointByUnit(int inWhich, const GE3DPoint& inIn, GE3DPoint& outOut) const override;
  void SpawnChild(uint32_t inChild, float inScale, const GEVector& inVelocity) override;
  bool CollideWithGround(GE3DPoint& ioPoint, float inDistance) override;
  bool CollideWithUnit(int inWhich, GE3DPoint& ioPoint) override;
  void CollectTiles(const GE3DPoint& inPoint, float inRadius,
                    std::vector<std::pair<int32_t, int32_t>>& outTiles) const override;
  bool GetDistanceToUnit(int inWhich, const GE3DPoint& inPoint, float& outDistance) const override;
  bool IsUnitGone(int inWhich) const override;
  bool IsUnitHealthReached(int inWhich) const override;
  void GetGroundNormal(const GE3DPoint& inPoint, GEVector& outNormal) const override;
  SESoundManager* GetSoundManager() const override;
  bool GetTileHeight(int32_t inColumn, int32_t inRow, float& outHeight) const override;
  void GetTileNormal(int32_t inColumn, int32_t inRow, GEVector& outNormal) const override;
  void GetUnitColor(int inWhich, GEColor& outColor) const override;
  void GetUnitTransformation(int inWhich, GETransformation& outTransformation) const override;
  const RTSEffectCamera& GetViewport() const override;
  GEVector GetWind() const override;
  void GetAnglesToUnit(int inWhich, const GE3DPoint& inPoint, float& outYaw, float& outPitch) const override;
  void StartSound(int32_t inStartPosition) override;
  void StopSound() override;
  bool SnapToGround(const GE3DPoint& inPoint, GE3DPoint& outPoint) const override;
  void KeepOnGround(GE3DPoint& ioPoint, float inHeight) override;
  bool GetAttachmentPoint(int inWhich, GE3DPoint& outPoint) const override;

  KDUnit* GetUnit(int inWhich) const { return inWhich == 0 ? mUnit : mTarget; }
  /// The world's camera for effects (the main game camera).
  static RTSEffectCamera& GetMainCamera();

  // Derived, rebuilt by RepairPointers: the units (a reference and a media
  // use each); between Load and RepairPointers only their ids are known.
  KDUnit* mUnit = nullptr;
  KDUnit* mTarget = nullptr;
  uint32_t mLoadedUnitID = 0xFFFFFFFFu;
  uint32_t mLoadedTargetID = 0xFFFFFFFFu;
  // Presentation: the region-table cell that lists the instance (−1: none).
  int32_t mRegionX = -1;
  int32_t mRegionY = -1;
  // Saved after the base record.
  int32_t mAttachPoint = -1;  ///< entry of the unit's description; −1 none
  int32_t mPartID = -1;
  int32_t mPartIndex = -1;
  // Presentation: counted on its definition, a tile and the manager.
  bool mCounted = false;
  /// The tile it counted on (its start tile): the end takes the count off
  /// that tile, not off wherever the instance has moved to.
  int32_t mCountedTileX = 0;
  int32_t mCountedTileY = 0;
  bool mCountedOnTile = false;
  /// The definition whose media this instance holds (one media use and one
  /// reference), given back by ReleaseResources.
  RTSEffect* mSetupDefinition = nullptr;

 private:
  void Setup(RTSEffectInstanceManager* inManager, RTSEffect* inDefinition, KDUnit* inUnit, KDUnit* inTarget,
             int32_t inAttachPoint, int32_t inPartID, int32_t inPartIndex);
  void LoadDefinitionMedia();
  void UnloadDefinitionMedia();
  void RemoveFromRegion();
  KDFXManager* GetFXManager() const;
  /// The centre and radius of a unit's collision sphere; false without one.
  bool GetUnitSphere(int inWhich, GE3DPoint& outCentre, float& outRadius) const;
};

/// The pool every world instance comes from (250 per block, one block until
/// start-up configures it).
UMemoryPool<KDEffectInstance>& KDGetEffectInstancePool();

/// The description a unit is drawn from (its class's or its upgrade's),
/// null while its media are not loaded.
const RTSUnitDescriptor* KDGetUnitDescriptor(const KDUnit& inUnit);
/// How many attachment points the unit's description lists (its graphic
/// effect entries); 0 without a description.
uint32_t KDGetAttachmentPointCount(const KDUnit& inUnit);
/// Takes a reference and one media use of a unit; null is ignored.
void KDHoldEffectUnit(KDUnit* inUnit);
/// Gives both back.
void KDReleaseEffectUnit(KDUnit* inUnit);

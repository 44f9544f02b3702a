// A zone: a region of the map, with a shape, that keeps track of the units
// standing in it and acts on them as they enter, stay and leave. The base
// keeps the members (inside the shape) and the potential units (inside the
// shape's tile bounds only, kept so that they are promoted cheaply when they
// move), the times the zone manager reads, the zone's withdrawal from the
// map with its source unit, unit replacement, the checksum, the dump and the
// saved record; the kinds override the hooks. Simulation thread, world
// write lock held. Times are absolute game clock, ms.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"
#include "engine/u/UReferenceCounter.h"
#include "kadrel/calamities/KDZoneShape.h"

class FSBasicFile;
class KDComplexUnit;
class KDUnit;
struct KDAreaEffectTemplate;

class KDZoneBase : public UReferenceCounter {
 public:
  /// The event code that means "no event".
  static constexpr int32_t kNoEvent = 170;

  /// The creating constructor: flags at their defaults, both times 0.
  KDZoneBase(uint32_t inZoneID, int32_t inZoneType, KDComplexUnit* inSourceUnit,
             std::unique_ptr<KDZoneShapeBase> inShape, int32_t inOwningPlayer);
  /// The restoring constructor: the zone type only, to be filled by Restore.
  explicit KDZoneBase(int32_t inZoneType);
  /// Lets every member and potential unit go (telling them).
  ~KDZoneBase() override;

  virtual void ClearPotentialUnits(bool inNotify);
  virtual void RemoveAllUnits(bool inNotify, bool inCallLeave);
  virtual uint32_t ComputeChecksum() const;
  virtual ESResult DumpOutOfSynchInfo(FSBasicFile& outFile) const;
  /// The descriptor of the shape centred at the map point; the base makes a
  /// half-tile square.
  virtual void BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const;
  void BuildShapeDescriptorAtSource(KDZoneShapeDescriptor& outDescriptor) const;
  /// Each writes the event and answers whether there is one.
  virtual bool GetSourceEffectEvent(int32_t& outEvent) const { outEvent = kNoEvent; return false; }
  virtual bool GetUnitEffectEvent(int32_t& outEvent) const { outEvent = kNoEvent; return false; }
  virtual bool GetBlockedEffectEvent(int32_t& outEvent) const { outEvent = kNoEvent; return false; }
  uint32_t ComputeQuickChecksum() const;
  /// True unless the point lies a tile's diagonal inside the shape.
  virtual bool IsPointNearEdge(const KDComplexUnit* inUnit, float inX, float inY) const;
  /// Whether the zone manager saves the zone.
  virtual bool IsSaved() const { return false; }
  /// Whether the record carries the unit lists; also whether a restored
  /// zone is initialised when it is added.
  virtual bool SavesUnitLists() const { return false; }
  virtual bool CanAffect(KDComplexUnit* inUnit) const { (void)inUnit; return false; }
  virtual bool IsStillAffected(KDComplexUnit* inUnit) const;
  virtual bool IsPotentialCandidate(KDComplexUnit* inUnit) const;
  /// Whether a member stays one at the next refresh.
  virtual bool KeepsUnit(KDComplexUnit* inUnit) const;
  /// The manager retires the zone.
  virtual void OnExpire(bool inNotify) { (void)inNotify; }
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// The incremental refresh after the shape moved; inChangedCells are the
  /// tiles the tile bounds newly cover.
  virtual void UpdateUnits(const std::vector<KDZoneCell>& inChangedCells);
  /// The full refresh of both lists.
  virtual void Initialize(bool inRescan);
  virtual void NotifyUnits(bool inIncludeSource);
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  virtual void ReturnToMap();
  virtual ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  virtual void SetOffMap(bool inRemoveUnits, bool inNotify);
  virtual void OnUnitEnter(KDComplexUnit* inUnit);
  virtual void OnPotentialUnitAdded(KDComplexUnit* inUnit) { (void)inUnit; }
  virtual void OnPotentialUnitRemoved(KDComplexUnit* inUnit) { (void)inUnit; }
  virtual void OnUnitLeave(KDComplexUnit* inUnit);
  virtual void ReplaceUnit(KDComplexUnit* inOldUnit, KDComplexUnit* inNewUnit);
  /// Moves the shape to the point; true when its tile bounds changed.
  virtual bool MoveTo(bool inCollectCells, float inX, float inY);
  bool MoveToSource(bool inCollectCells);
  virtual void ReapplyToUnit(KDComplexUnit* inUnit) { (void)inUnit; }
  /// The source unit lets go of the zone (the zone is about to go): a kind
  /// that marks its unit clears the mark here, while the unit still exists.
  virtual void OnSourceReleased(KDComplexUnit* inUnit) { (void)inUnit; }
  /// The periodic update; false when the zone has run out.
  virtual bool Update(uint32_t inNow) { (void)inNow; return true; }

  // The questions the unit side and the area-effect queries ask.
  virtual bool IsAreaEffect() const { return false; }
  virtual int32_t GetStrength() const { return 0; }
  virtual float GetStrengthFactor() const { return 0.0f; }
  /// The effect event the zone starts on a unit it acts on; 0 none.
  virtual int32_t GetEffectEvent(const KDUnit* inUnit) const;
  /// Whether the point lies outside the zone's shape.
  bool IsOutside(const GE3DPoint& inPoint) const;

  bool AddUnit(KDComplexUnit* inUnit);
  bool AddPotentialUnit(KDComplexUnit* inUnit);
  bool RemoveUnit(KDComplexUnit* inUnit, bool inNotifyUnit, bool inUnordered, bool inRemoveArg1, bool inRemoveArg2);
  bool RemovePotentialUnit(KDComplexUnit* inUnit, bool inNotifyUnit, bool inUnordered, bool inRemoveArg1,
                           bool inRemoveArg2);
  void SetUpdateable(bool inUpdateable, bool inTellManager);
  void StartSourceEffect(KDComplexUnit* inUnit);
  void StopSourceEffect(KDComplexUnit* inUnit);
  /// The units of the map's unit table in the tile rectangle that the zone
  /// takes as potential candidates; sorted by id and unique when a large
  /// unit was among them and inRemoveDuplicates. Answers the count.
  uint32_t GatherUnitsInRectangle(const KDZoneTileRect& inRect, std::vector<KDComplexUnit*>& outUnits,
                                  bool inRemoveDuplicates) const;

  // The unit side's names: a generating unit takes the zone (its source
  // effect starts) and a unit is let go of everywhere in the zone.
  bool AcceptUnit(KDComplexUnit* inUnit);
  bool ReleaseUnit(KDComplexUnit* inUnit);
  bool HoldsUnit(const KDComplexUnit* inUnit) const;
  bool HoldsPotentialUnit(const KDComplexUnit* inUnit) const;
  /// Off the map (inOn) or back on it.
  void SetInactive(bool inOn, bool inNotify);
  uint32_t GetSyncChecksum() const { return ComputeChecksum(); }

  int32_t GetKind() const { return mZoneType; }
  int32_t GetZoneType() const { return mZoneType; }
  uint32_t GetID() const { return mZoneID; }
  KDComplexUnit* GetUnit() const { return mSourceUnit; }
  KDComplexUnit* GetSourceUnit() const { return mSourceUnit; }
  virtual const KDAreaEffectTemplate* GetTemplate() const { return nullptr; }
  virtual void SetTemplate(const KDAreaEffectTemplate* inTemplate) { (void)inTemplate; }
  bool IsInactive() const { return mOffMap != 0; }
  bool IsTimed() const { return mEndTime != 0; }
  uint32_t GetEndTime() const { return mEndTime; }
  KDZoneShapeBase* GetShape() const { return mShape.get(); }
  void SetShape(std::unique_ptr<KDZoneShapeBase> inShape) { mShape = std::move(inShape); }
  const std::vector<KDComplexUnit*>& GetUnits() const { return mUnits; }
  const std::vector<KDComplexUnit*>& GetPotentialUnits() const { return mPotentialUnits; }

  // Saved and checksummed.
  uint32_t mZoneID = 0;
  int32_t mZoneType = 0;
  int32_t mNextUpdateTime = 0;  ///< when the manager updates it next; 0 at the next tick
  int32_t mOwningPlayerID = 0;
  int32_t mLastUpdateTime = 0;
  uint8_t mIsUpdateable = 1;
  uint8_t mAddPotentialUnits = 1;
  uint8_t mAutomaticAddRemoveUnit = 1;
  uint8_t mOffMap = 0;
  // Checksummed, not saved.
  uint8_t mUnitWasOffMap = 0;
  uint8_t mUsesRegionTable = 1;
  /// The end time a timer zone was made with (its first update), for the
  /// unit code's questions; 0 for the other zones.
  uint32_t mEndTime = 0;

 protected:
  /// Whether the unit takes part in this tick's unit replacements.
  static bool IsBeingReplaced(KDComplexUnit* inUnit);
  /// The unit's position in map coordinates.
  static void PositionOf(const KDComplexUnit& inUnit, float& outX, float& outY);
  bool TileInBounds(const KDComplexUnit& inUnit) const;
  bool PointInShape(const KDComplexUnit& inUnit) const;
  /// Adds the unit as a member when inside the shape, else as a potential
  /// unit when the zone keeps them.
  void PlaceCollectedUnit(KDComplexUnit* inUnit);
  ESResult ReadIds(FSBasicFile& inFile, std::vector<int32_t>& outIds);
  /// Each id read turned into its unit, in order; ids of units gone are
  /// left out, and so is the entry of the same place in ioAlong (when given).
  static std::vector<KDComplexUnit*> FindUnits(const std::vector<int32_t>& inIds, std::vector<uint32_t>* ioAlong);

  std::unique_ptr<KDZoneShapeBase> mShape;
  /// Not counted: each unit's own lists hold the zone, and a unit lets go
  /// of every zone before it is released.
  std::vector<KDComplexUnit*> mUnits;
  std::vector<KDComplexUnit*> mPotentialUnits;
  KDComplexUnit* mSourceUnit = nullptr;  ///< not counted: the unit's generated list holds the zone
  // Between Restore and RepairPointers: the ids read.
  int32_t mRestoredSourceID = -1;
  std::vector<int32_t> mRestoredUnitIDs;
  std::vector<int32_t> mRestoredPotentialIDs;
};

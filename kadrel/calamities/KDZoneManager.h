// The zone manager: owns every zone of the running game. It issues zone
// ids, finds zones by id, by type and by place (its region table of 3-tile
// cells), keeps the zones that want periodic updates with the earliest time
// one is due, moves units in and out of zones as they move, retires zones
// whose update says they have run out (the unit timers end their modes this
// way), lets go of units that leave the game, and saves the zones that are
// saved with the game (its persistent section, tag 13). Simulation thread,
// world write lock held; times are absolute game clock, ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/fs/FSPersistent.h"
#include "engine/ge/GETypes.h"
#include "kadrel/calamities/KDZoneShape.h"

class FSBasicFile;
class KDComplexUnit;
class KDZFOZoneGathererBase;
class KDZSavedAreaEffect;
class KDZoneBase;
class KDZoneRegionTable;
struct KDAreaEffectTemplate;

class KDZoneManager : public FSPersistent {
 public:
  /// The saved game's section id of the zones.
  static constexpr uint32_t kPersistentTag = 13;
  /// The end marker of the section.
  static constexpr int32_t kEndMarker = -14;
  /// From 2.60 the section also holds the units' own auras, with their
  /// times and members, so that a loaded game plays on as the saved one.
  static constexpr uint32_t kOwnAurasMinor = 60;
  static bool SavesOwnAuras(uint32_t inMajor, uint32_t inMinor) {
    return inMajor > 2 || (inMajor == 2 && inMinor >= kOwnAurasMinor);
  }
  /// From 2.73 the auras that special powers give their casters are saved
  /// as well, each record marked with whose it is, so that a loaded aura
  /// pulses on the saved game's times instead of starting afresh.
  static constexpr uint32_t kCalamityAurasMinor = 73;
  static bool SavesCalamityAuras(uint32_t inMajor, uint32_t inMinor) {
    return inMajor > 2 || (inMajor == 2 && inMinor >= kCalamityAurasMinor);
  }
  /// The most zones one section may hold.
  static constexpr uint32_t kMaxSavedZones = 1u << 20;
  /// Zone types the unit-set factory makes.
  static constexpr int32_t kKindCapturable = 12;
  static constexpr int32_t kKindCamouflage = 13;
  static constexpr int32_t kKindPacking = 14;
  static constexpr int32_t kKindRadar = 15;
  static constexpr int32_t kKindImmobilized = 16;
  static constexpr int32_t kKindRestoredTimer = 17;
  static constexpr int32_t kKindRamming = 19;
  static constexpr int32_t kKindStun = 20;
  static constexpr int32_t kKindStealth = 21;
  static constexpr int32_t kKindSpeedMultiplier = 23;
  static constexpr int32_t kKindTimedLife = 24;
  static constexpr int32_t kKindSpeedBoost = 25;
  static constexpr int32_t kKindGenericAttribute = 26;
  static constexpr int32_t kKindDamageFactor = 27;
  static constexpr int32_t kKindRecovery = 28;
  static constexpr int32_t kKindLimitedLife = 29;
  /// How long a stun lasts, ms.
  static constexpr uint32_t kStunDuration = 3000;
  /// The region table's cell size, tiles.
  static constexpr int32_t kRegionCellSize = 3;
  /// How far ahead the earliest update time looks when nothing is due, ms.
  static constexpr int32_t kIdleUpdateSpan = 30000;

  KDZoneManager();
  ~KDZoneManager() override;
  KDZoneManager(const KDZoneManager&) = delete;
  KDZoneManager& operator=(const KDZoneManager&) = delete;

  /// A new zone (reference count 1, for the caller) of the type around the
  /// unit; null for types outside 12..29 and for 17, 22 and 26. inValue is
  /// the duration of types 16 and 23 (ms).
  KDZoneBase* CreateUnitSetZone(int32_t inKind, KDComplexUnit* inUnit, int32_t inPlayerNumber, bool inRestoring,
                                int32_t inValue);
  /// Registers the zone (each table takes a reference): the region table,
  /// its members when inInitialize, the id map, the update list when it is
  /// updateable, and its type's list.
  void AddZone(KDZoneBase* inZone, bool inInitialize);
  void AddToUpdateList(KDZoneBase* inZone);
  /// While the update walk runs the removal waits until it ends.
  void RemoveFromUpdateList(KDZoneBase* inZone, bool inUnordered);
  /// Forgets the zone: its units let go of it and every table releases it.
  /// Nothing for a zone it does not hold.
  void RemoveZone(KDZoneBase* inZone);
  /// The tick's step: every zone due is updated, from the last listed, and
  /// a zone whose update answers false is retired.
  void Update(uint32_t inNow);
  /// Whether a zone may be due at the time (the tick calls Update only then).
  bool IsDue(uint32_t inNow) const { return static_cast<int64_t>(inNow) >= mEarliestUpdateTime; }
  /// Places the queued units and zones, then lists every zone's members.
  void Start();
  /// Drops every zone and the region table (the world is cleared).
  void Reset();
  void Clear() { Reset(); }
  /// The region table for a map of the given side, tiles.
  void CreateRegionTable(int32_t inTilesPerSide, int32_t inCellSize);
  void QueueUnit(KDComplexUnit* inUnit);
  /// Drops the queued units of the player (its player object goes).
  void RemovePendingUnitsOfPlayer(int32_t inPlayerIndex);

  /// Re-tests which zones hold the unit at the point (its new position).
  void UpdateUnitZones(KDComplexUnit* inUnit, const GE3DPoint& inPoint, bool inFullCheck);
  /// Moves the zones the unit generates to the point.
  void UpdateGeneratedZones(KDComplexUnit* inUnit, const GE3DPoint& inPoint, bool inCollectCells);
  void MoveGeneratedZones(KDComplexUnit* inUnit, const GE3DPoint& inPoint, bool inCollectCells) {
    UpdateGeneratedZones(inUnit, inPoint, inCollectCells);
  }
  /// The unit leaves every zone, and the zones it generates are removed.
  void RemoveUnitFromAllZones(KDComplexUnit* inUnit, bool inNotifyArg);
  void RemoveGeneratedZones(KDComplexUnit* inUnit);
  void ReleaseUnit(KDComplexUnit* inUnit, bool inFlag) { RemoveUnitFromAllZones(inUnit, inFlag); }
  void RemoveUnitZones(KDComplexUnit* inUnit) { RemoveGeneratedZones(inUnit); }
  /// On conversion: the target takes the source's zone lists as chosen,
  /// then both units leave every zone and the zones either generates are
  /// removed; the caller registers the new unit again.
  void TransferZones(KDComplexUnit* inTarget, KDComplexUnit* inSource, bool inMemberships, bool inPotentials,
                     bool inGenerated);
  /// A living unit joins the zones around it.
  void RegisterUnit(KDComplexUnit* inUnit);
  /// After a load: every unit of the world, player by player in the order
  /// of their unit lists, loses the saved special-power auras that no power
  /// took back (the power did not survive the load), makes its own auras
  /// that the file did not hold and, from a file older than 2.60 (which
  /// held no members of auras), joins the zones around it.
  void RefreshAllUnits(uint32_t inMajor, uint32_t inMinor);
  /// After a change of stance: every zone lists its members afresh, in id
  /// order, so that zones that take in allies only or enemies only follow
  /// the new stance at once.
  void RefreshAllZones() { InitializeAll(); }
  /// Every zone replaces the old unit by the new one, in id order.
  void ReplaceUnit(KDComplexUnit* inOldUnit, KDComplexUnit* inNewUnit);
  /// The zones of the tile point's cell that the gatherer accepts, walked
  /// from the highest id down; answers how many are in outZones.
  uint32_t FindZones(int32_t inTileX, int32_t inTileY, KDZFOZoneGathererBase& ioGatherer,
                     std::vector<KDZoneBase*>& outZones, bool inSortByID, bool inStopAtFirst) const;
  /// A new area-effect zone (reference count 1, for the caller) of the
  /// template's kind around the source unit; null for kind 11, a kind
  /// outside 1..14 and a shape kind other than 1 and 2. The caller adds it
  /// and files it with the source unit.
  KDZoneBase* CreateAreaEffectZone(const KDAreaEffectTemplate* inTemplate, KDComplexUnit* inSourceUnit,
                                   int32_t inPlayerIndex);
  /// The shape of the template around the source unit (a rectangle for
  /// shape kind 1, a circle for 2) and its descriptor; null for other kinds.
  static std::unique_ptr<KDZoneShapeBase> BuildAreaEffectShape(const KDAreaEffectTemplate& inTemplate,
                                                               const KDComplexUnit* inSourceUnit,
                                                               KDZoneShapeDescriptor& outDescriptor);
  /// Area-effect template kind (1..14) to zone type; 0 for none.
  static int32_t GetZoneTypeOfTemplateKind(int32_t inTemplateKind);
  /// Whether a unit's own aura may be of the zone type (a type the
  /// area-effect factory makes, apart from stealth, which saves itself).
  static bool IsOwnAuraType(int32_t inZoneType);

  void InsertZoneIntoRegionTable(KDZoneBase* inZone);
  void RemoveZoneFromRegionTable(KDZoneBase* inZone);
  void MoveZoneInRegionTable(const KDZoneTileRect& inOldTileBounds, KDZoneBase* inZone);

  // The saved section. Restore reads the zones into the restored list;
  // RepairPointers finds their units, files them with their source units
  // and registers them. A section read into a manager other than the game's
  // hands its zones and id counter to the game's manager at repair.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  FSPersistent* CreateInstance() const override { return new KDZoneManager(); }
  /// The section as the game's manager stands now, to be written later by
  /// the save job (the live zones are never read off the simulation's
  /// thread); null when the zones cannot be written.
  static FSPersistent* MakeSavedSection(uint32_t inMajor, uint32_t inMinor);
  size_t GetRestoredZoneCount() const { return mRestoredZones.size(); }

  uint32_t ComputeChecksum() const;
  uint32_t GetSyncChecksum(uint32_t inFlags) const { (void)inFlags; return ComputeChecksum(); }
  /// Every zone's dump lines, in id order.
  ESResult DumpOutOfSynchInfo(FSBasicFile& outFile) const;
  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool inOn) { mEnabled = inOn; }
  bool IsStarted() const { return mStarted != 0; }
  size_t GetZoneCount() const { return mZonesByID.size(); }
  size_t GetPendingUnitCount() const { return mPendingUnits.size(); }
  KDZoneBase* FindZone(uint32_t inID) const;
  const std::vector<KDZoneBase*>* GetZonesOfType(int32_t inType) const;
  const std::vector<KDZoneBase*>& GetUpdateList() const { return mUpdateList; }
  KDZoneRegionTable* GetRegionTable() const { return mRegionTable.get(); }
  int32_t GetEarliestUpdateTime() const { return mEarliestUpdateTime; }
  /// The next id a factory gives.
  uint32_t TakeZoneID() { return static_cast<uint32_t>(++mNextZoneID); }

 private:
  /// The retirement of a zone whose update answered false.
  void Retire(size_t inIndex);
  void ReleaseAll();
  void ReleaseRestored();
  ESResult RestoreZones(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// The aura a saved record describes, made again from its template around
  /// its unit with the saved id, state and shape; null when it cannot be.
  KDZoneBase* RemakeSavedAura(KDZSavedAreaEffect& ioSaved);
  /// Removes the unit's saved special-power auras still waiting for their
  /// power.
  static void DropUnclaimedCalamityAuras(KDComplexUnit& ioUnit);
  /// The area-effect factory with the zone's id given (0: a new one).
  KDZoneBase* MakeAreaEffectZone(const KDAreaEffectTemplate* inTemplate, KDComplexUnit* inSourceUnit,
                                 int32_t inPlayerIndex, uint32_t inZoneID);
  /// The pending zones are registered (from the last), then every zone
  /// lists its members afresh. A zone that inSaved names gets its saved
  /// members back first, in their order, and is not listed afresh at once.
  void RegisterPendingZones(const std::map<const KDZoneBase*, const KDZSavedAreaEffect*>* inSaved = nullptr);
  /// Every zone lists its members afresh, in id order, but those inKept
  /// names.
  void InitializeAll(const std::map<const KDZoneBase*, const KDZSavedAreaEffect*>* inKept = nullptr);

  bool mEnabled = true;
  std::map<int32_t, std::vector<KDZoneBase*>> mZonesByType;  ///< one reference each
  std::map<uint32_t, KDZoneBase*> mZonesByID;                ///< one reference each
  std::vector<KDZoneBase*> mUpdateList;                      ///< one reference each
  std::vector<KDComplexUnit*> mPendingUnits;                 ///< not counted; a released unit leaves it
  std::vector<KDZoneBase*> mPendingZones;                    ///< one reference each
  std::vector<KDZoneBase*> mDeferredRemovals;                ///< one reference each
  std::vector<KDZoneBase*> mRestoredZones;                   ///< one reference each; read, not yet repaired
  std::unique_ptr<KDZoneRegionTable> mRegionTable;
  int32_t mNextZoneID = 0;  ///< the last id given
  int32_t mEarliestUpdateTime = 0;
  uint8_t mStarted = 0;
  uint8_t mUpdating = 0;
};

extern KDZoneManager gZoneManager;

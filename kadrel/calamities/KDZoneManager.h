// The zone manager: makes the unit-set and unit-timer zones, keeps every
// zone by id, ends the timers when they run out (its step of the tick) and
// lets go of units. Zone shapes and membership tests are not part of the
// game yet: a zone acts on the units it is given. Simulation thread, world
// write lock held; times are absolute game clock, ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "engine/ge/GETypes.h"

class FSBasicFile;
class KDComplexUnit;
class KDZoneBase;

class KDZoneManager {
 public:
  /// Zone kinds the manager makes around a unit.
  static constexpr int32_t kKindImmobilized = 16;
  static constexpr int32_t kKindRamming = 19;
  static constexpr int32_t kKindStun = 20;
  static constexpr int32_t kKindSpeedMultiplier = 23;
  static constexpr int32_t kKindTimedLife = 24;
  static constexpr int32_t kKindSpeedBoost = 25;
  static constexpr int32_t kKindGenericAttribute = 26;
  static constexpr int32_t kKindDamageFactor = 27;
  static constexpr int32_t kKindRecovery = 28;
  static constexpr int32_t kKindLimitedLife = 29;
  /// How long a stun lasts, ms.
  static constexpr uint32_t kStunDuration = 3000;

  KDZoneManager() = default;
  ~KDZoneManager();
  KDZoneManager(const KDZoneManager&) = delete;
  KDZoneManager& operator=(const KDZoneManager&) = delete;

  /// A new zone (reference count 1) of the kind around the unit; null for
  /// kinds outside 12..29 and for 17, 22 and 26. inValue is the duration of
  /// kind 16 and 23 (ms).
  KDZoneBase* CreateUnitSetZone(int32_t inKind, KDComplexUnit* inUnit, int32_t inPlayerNumber, bool inRestoring,
                                int32_t inValue);
  /// Registers the zone (taking a reference): its id, its end time when it
  /// is a timer, its kind's list.
  void AddZone(KDZoneBase* inZone, bool inActive);
  /// Forgets the zone: its units let go of it and the manager's reference
  /// is released. Nothing for a zone it does not hold.
  void RemoveZone(KDZoneBase* inZone);
  /// Every zone lets go of the unit.
  void ReleaseUnit(KDComplexUnit* inUnit, bool inFlag);
  /// A living unit joins the zones around it.
  void RegisterUnit(KDComplexUnit* inUnit);
  /// Removes the zones a dead unit generates.
  void RemoveUnitZones(KDComplexUnit* inUnit);
  /// Re-tests which zones hold the unit at the point. Zones have no shapes
  /// yet, so a unit keeps the zones it was given.
  void UpdateUnitZones(KDComplexUnit* inUnit, const GE3DPoint& inPoint, bool inForced);
  /// Moves the zones the unit generates to the point.
  void MoveGeneratedZones(KDComplexUnit* inUnit, const GE3DPoint& inPoint, bool inForced);
  /// Area-effect template kind (1..14) to zone kind; 0 for none.
  static int32_t GetZoneTypeOfTemplateKind(int32_t inTemplateKind);

  /// The tick's step: every timer whose end time has come runs out, in the
  /// order of their end times and ids.
  void Update(uint32_t inNow);
  /// Drops every zone (the world is cleared).
  void Clear();

  uint32_t GetSyncChecksum(uint32_t inFlags) const;
  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool inOn) { mEnabled = inOn; }
  size_t GetZoneCount() const { return mZones.size(); }
  KDZoneBase* FindZone(uint32_t inID) const;

 private:
  /// The unit's mode switch for its timer kind.
  static void EndTimer(KDZoneBase& ioZone);

  bool mEnabled = true;
  uint32_t mNextID = 1;
  std::map<uint32_t, KDZoneBase*> mZones;               ///< by id; one reference each
  std::set<std::pair<uint32_t, uint32_t>> mTimers;      ///< (end time, id)
};

extern KDZoneManager gZoneManager;

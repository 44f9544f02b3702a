// A military aid package: help a computer player sends to one threatened
// town, its own or an ally's: the subgroups it lends, the threat measured
// there and when it lapses. It keeps what the one-time power analyzers read
// (the owner, the town id and the threat), its saved record, and its update:
// dormant or active by the town's threat, steering its subgroups to the
// points the enemy armies stand at, offering itself to the one-time powers
// when freshly staffed, and letting the town's casters cast for its
// defenders.
//
// Simulation thread, inside the computer player's turn. Times are absolute
// game-clock ms.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"

class FSBasicFile;
class KDCPAttackSubGroup;
class KDCPDefenseCommander;
class KDComputerPlayer;
class KDPlayer;
class KDTown;
struct KDCPTownThreatPoint;

class KDCPMilitaryAidPackage {
 public:
  static constexpr uint32_t kFixedRecordBytes = 36;  ///< the record less its subgroup ids

  KDCPMilitaryAidPackage() = default;
  KDCPMilitaryAidPackage(KDPlayer* inOwner, int32_t inTownID, float inThreat)
      : mOwner(inOwner), mTownID(inTownID), mThreat(inThreat) {}

  static constexpr uint32_t kDormantInterval = 35000;  ///< game ms
  static constexpr uint32_t kActiveInterval = 20000;   ///< game ms
  static constexpr int64_t kSteerRangeSquared = 1201;  ///< tiles², 34 tiles
  static constexpr int64_t kNearSquared = 144;         ///< tiles², 12 tiles

  KDPlayer* GetOwner() const { return mOwner; }
  /// The town by the owner and id; null when it is gone.
  KDTown* FindTown() const;
  /// Drops the subgroups the attack commander no longer knows, then by state
  /// measures the town and steers; the ms until the next update. A dormant
  /// package without subgroups before its expiry (and no rush check due)
  /// returns at once and keeps its next update time.
  uint32_t Update(uint32_t inNow, KDCPDefenseCommander& ioCommander);
  /// Sends the steerable subgroups to the points in turn: the k-th steered
  /// one goes to point k modulo their number. A subgroup is steerable when
  /// it has units, stands within 34 tiles of the town or inside it, and is
  /// farther than 12 tiles from the town's nearest point or that point is no
  /// threat point, and its task location is no threat point. The number
  /// steered.
  /// The player's own town with the casters' power (68): each caster
  /// building of the town (civilization unit 10) with the ability (1962)
  /// open and the energy for its calamity, near enemy influence (13
  /// tiles), casts it for the own fighting units there, the healthiest
  /// first. The number of calamities cast.
  int32_t UseTownCasters(const KDTown& inTown) const;
  /// The player's own town with the aura power (58): each caster of the
  /// town (civilization unit 4) with the ability (13031) open, more energy
  /// than its calamity costs and enemy influence near (13 tiles) casts it
  /// while more than three of the player's mobile units stand there; a
  /// caster short of any of these lets its auras (calamity kind 18) go.
  /// The number of calamities cast.
  int32_t UseTownAuras(const KDTown& inTown) const;
  /// The package goes dormant; with the aura power, the auras the town's
  /// own buildings hold end. The number of auras ended.
  int32_t StandDown(const KDTown* inTown);
  int32_t SteerSubGroups(const KDTown& inTown, const std::vector<KDCPTownThreatPoint>& inPoints,
                         const std::vector<KDCPAttackSubGroup*>& inSubGroups, uint32_t inNow) const;
  int32_t GetTownID() const { return mTownID; }
  float GetThreat() const { return mThreat; }

  /// Subgroup ids, the town's first tile, the owner's index, threat, town
  /// id, state, next update, strongest enemy and expiry.
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// A subgroup count the rest of the file cannot hold fails the record
  /// before anything is allocated.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// Finds the owner by the saved index and the town by the saved point;
  /// an index outside the player table leaves no owner and no town.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  /// The town's first tile, or (0, 0) without a town or tiles.
  U2DPoint GetTownPoint() const;
  bool HasTown() const;

  // Saved
  std::vector<int32_t> mSubGroupIDs;  ///< the lent subgroups' unit-list ids
  KDPlayer* mOwner = nullptr;         ///< the town's owner; not owned
  int32_t mTownID = 0;
  float mThreat = 0;
  int32_t mState = 0;
  uint32_t mNextUpdateTime = 0;
  int32_t mStrongestEnemy = -1;
  uint32_t mExpiryTime = 0;
  // Derived
  KDComputerPlayer* mPlayer = nullptr;  ///< the package's computer player; not owned
  // Between Restore and RepairPointers
  U2DPoint mSavedPoint{0, 0};
  int32_t mSavedOwnerIndex = -1;
};

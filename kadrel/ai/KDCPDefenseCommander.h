// The defence of one computer player's towns and its allies': its timers
// (first update by player slot, the first defence after an initial delay),
// the early rush window, the aid packages it keeps per town, the shelter
// alarms it raised, and its saved record. Each update measures the threat
// to the player's towns, keeps a package for every threatened one, lends it
// a land, air or helicopter subgroup of the attack commander and lets the
// packages steer their subgroups; hits on its units raise shelter alarms.
// From time to time it defends its most threatened town with a new group
// (or sends build-up troops at an enemy) and helps one ally's town
// (KDCPDefenseCommanderTowns.cpp), a player short of buildings throws its
// citizens at an enemy (KDCPDefenseCommanderRush.cpp), and defending
// subgroups are given places to guard (KDCPDefenseCommanderGuard.cpp).
//
// Simulation thread, inside the tick; owned by the combat manager. Times
// are absolute game-clock ms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"

class FSBasicFile;
class KDCPAGTask;
class KDCPAttackCommander;
class KDCPAttackGroup;
class KDCPAttackSubGroup;
class KDCPMilitaryAidPackage;
class KDCPUSGatherUnitsFromDefendingGroups;
class KDComplexUnit;
class KDComputerPlayer;
class KDPlayer;
class KDTown;

/// A building told to shelter units, and when it is looked at again.
struct KDCPShelterAlarm {
  int32_t mTileX = 0;
  int32_t mTileY = 0;
  int32_t mBuildingID = -1;
  int32_t mNextCheckTime = 0;
  int32_t mStartTime = 0;
  int32_t mEndTime = 0;
};

/// A subgroup kind's chances of guarding each kind of place.
struct KDCPGuardChances {
  float mChokePoints = 0.0f;
  float mForeignContinent = 0.0f;
  float mTown = 0.0f;
  bool mForests = false;             ///< guard kind 4
  bool mAdjacentContinents = false;  ///< guard kind 3
};

/// Where enemy armies stand near a town, with their sizes summed per point.
struct KDCPTownThreatPoint {
  U2DPoint mPoint{0, 0};
  int32_t mSize = 0;
  int32_t mPlayer = -1;  ///< the army's owner in the world's player table
};

class KDCPDefenseCommander {
 public:
  static constexpr uint32_t kUpdateInterval = 8000;     ///< game ms
  static constexpr int32_t kRushWindowEnd = 599999;     ///< game ms
  static constexpr int32_t kRushWindowSlider = 7;
  static constexpr uint32_t kAlarmBytes = 24;
  /// Packages a file may hold: one per town of every player, with room.
  static constexpr uint32_t kMaxPackages = 4096;

  explicit KDCPDefenseCommander(KDComputerPlayer* inPlayer);
  virtual ~KDCPDefenseCommander();
  KDCPDefenseCommander(const KDCPDefenseCommander&) = delete;
  KDCPDefenseCommander& operator=(const KDCPDefenseCommander&) = delete;

  /// Closes the rush window when its time has passed; when enabled, updates
  /// the packages and makes one for each threatened town; then waits the
  /// interval (the packages' smallest, at most 8000 ms).
  void Update(uint32_t inNow);
  /// The threat radius squared by difficulty level: 225, 900, else 3025.
  static int32_t GetThreatRadiusSquared(int32_t inDifficultyLevel);
  /// The town's threat from the armies this player's intelligence knows:
  /// 0.0 to 1.0. Writes the strongest enemy's index (−1 without enemies)
  /// and, when asked, the points the counted enemy armies stand at.
  float EvaluateTownThreat(const KDTown& inTown, int32_t& outStrongestEnemy,
                           std::vector<KDCPTownThreatPoint>* outPoints) const;
  /// Updates the packages that are due and drops the lapsed ones; the
  /// smallest interval they asked for, at most 30000 ms.
  uint32_t UpdateAidPackages(uint32_t inNow);
  /// A package for each of the player's towns (from the last) whose threat
  /// is above the jeopardy minimum and that has none.
  void EnsureOwnTownPackages(uint32_t inNow);
  /// Makes (or staffs again) the package of the owner's town; it is kept
  /// only when it was staffed. A human owner's package has no expiry. The
  /// package, or null.
  KDCPMilitaryAidPackage* CreateTownAidPackage(KDPlayer& inOwner, int32_t inTownID, uint32_t inNow,
                                               bool inNewGroup = false);
  /// Staffs the package of a town of this player or of a player it is not
  /// hostile toward: unless a new group is asked for, lends it one land,
  /// air or helicopter subgroup (sea too for a coastal town) of the attack
  /// commander with no defence role that no package holds (with no
  /// uncovered strength the nearest, else the one whose unit count is
  /// closest to it) and sends it to the town; otherwise, or when none was
  /// lent, builds a town-defence group. True when staffed.
  bool StaffAidPackage(KDCPMilitaryAidPackage& ioPackage, bool inNewGroup = false);
  /// A new group of purpose 1 (air, helicopters, land) with a task to the
  /// town; its subgroups take defence role 3 and join the package.
  bool BuildTownDefenseGroup(KDCPMilitaryAidPackage& ioPackage, const KDTown& inTown);
  /// How many more population the defenders may take: the share of the
  /// military allowance the tuning gives them less what the defending
  /// subgroups (and their cargo) take, rounded up; 0 when none is left.
  int32_t GetDefenseCapacity() const;
  /// Whether the subgroup counts as a defender: a continent group's, or
  /// one given a defence role.
  static bool IsDefending(const KDCPAttackGroup& inGroup, const KDCPAttackSubGroup& inSubGroup);
  /// The owner's most threatened town on the continent (0: any), a
  /// package's threat standing for its town's: the highest above 0, the
  /// first met (from the last town by id) on ties. Without one, an allied
  /// owner's first town met with threat 0. Fills the package's owner, town,
  /// threat and strongest enemy; the town id, or 0.
  int32_t FindMostThreatenedTown(KDPlayer& inOwner, KDCPMilitaryAidPackage& ioPackage, int16_t inContinent);
  /// When there is room for defenders: by the tuning's chance build-up
  /// troops sent at a random enemy (defence role 1), else a new group for
  /// the most threatened town. Then waits the difficulty's defence timer.
  void DefendTowns(uint32_t inNow);
  /// One allied town (the allies in a seeded order, from the last) gets a
  /// package staffed from the subgroups at hand, while there is room.
  void AidAllies(uint32_t inNow);
  /// How long a package lasts without units: the difficulty's town-guard
  /// time (its death-match value in a death-match game), in ms.
  uint32_t GetTownGuardTime() const;
  /// When its time has come: on a map with at least 51 water tiles, a sea
  /// group against a random enemy for the ships the player lacks (existing
  /// and ordered ones counted) to the difficulty's number; then waits the
  /// player's naval maintenance minutes.
  void MaintainNavy(uint32_t inNow);
  /// Whether a package holds the subgroup.
  bool IsSubGroupLent(int32_t inSubGroupID) const;
  uint32_t GetNextUpdateTime() const { return static_cast<uint32_t>(mNextUpdateTime); }
  /// Appends the units the screen accepts, from the last, of the
  /// subgroups without defence role 2 of every group not finished.
  void GatherDefendingUnits(const KDCPUSGatherUnitsFromDefendingGroups& inScreen,
                            std::vector<KDComplexUnit*>& ioUnits) const;
  /// At the start of a death match: one soldier class the player can build
  /// for the defence, drawn among them, ordered for a group against a
  /// random enemy as many times as there is room for defenders (at most
  /// 30).
  void BuildUpDeathMatchDefense();
  int32_t GetNextDefenceTime() const { return mNextDefenceTime; }
  /// The guard chances and allowed guard kinds of the subgroup's kind.
  KDCPGuardChances GetGuardChances(const KDCPAttackSubGroup& inSubGroup) const;
  /// A place for the subgroup to guard, each step by a draw: a forest of
  /// its home continent within 35 tiles, an adjacent continent, a hill, a
  /// choke point (with inNearby the nearest few), the most threatened town
  /// (whose package then holds it), else the home continent. The subgroup
  /// takes defence role 1, or 3 for a town. True when the task was filled
  /// (KDCPDefenseCommanderGuard.cpp).
  bool ChooseGuardLocation(KDCPAttackSubGroup& ioSubGroup, KDCPAGTask& ioTask, bool inNearby);
  void NoteThreat(const KDComplexUnit*) {}
  /// While the rush window is open and its time has come: counts the
  /// player's fighting units, standing and ordered, waits two minutes and
  /// answers whether they are fewer than 20 (KDCPDefenseCommanderRush.cpp).
  bool IsRushDefenseNeeded(uint32_t inNow);
  /// After the first attack, every 80 s: a player with fewer buildings
  /// than the tuning's count throws its citizens at a random enemy, then
  /// waits five minutes.
  void CheckBonzaiAttack(uint32_t inNow);
  /// The combat manager picks an enemy unit and attacks it; every able land
  /// citizen is ordered to its tile, ahead of its other goals. The number
  /// of citizens sent.
  int32_t LaunchBonzaiAttack(KDPlayer& inEnemy);
  /// One of the player's units was hit: unless an alarm stands within 12
  /// tiles, by a chance that grows with difficulty the idle shelter
  /// buildings within 12 tiles call their citizens in, each with an alarm
  /// of 2 to 6 minutes (KDCPDefenseCommanderAlarms.cpp).
  void OnUnitAttacked(KDComplexUnit* inUnit);
  /// Every alarm due (each ten seconds) is kept while its building shelters,
  /// armed enemies stand near, its time runs and the building holds;
  /// otherwise the building lets its citizens out and the alarm goes.
  void UpdateShelterAlarms(uint32_t inNow);
  void DropTargetPlayer(const KDPlayer*, bool) {}
  void OnGroupsLoaded() {}
  bool IsRushWindowOpen() const { return mRushWindowOpen; }

  /// Next update, enabled, the packages (a valid flag, then each valid
  /// package's record), next defence, released units, naval time, alarms
  /// (from 1.183) and the rush check time (from 2.19).
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// Files the restored packages by town; a second package for one town
  /// gives its subgroups to the first.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);

  // Saved
  std::map<int32_t, std::unique_ptr<KDCPMilitaryAidPackage>> mAidPackages;  ///< by town id
  std::vector<int32_t> mReleasedUnits;
  std::vector<KDCPShelterAlarm> mShelterAlarms;
  int32_t mNextUpdateTime;
  int32_t mNextDefenceTime;
  int32_t mNavalMaintenanceTime = 0;
  int32_t mRushCheckTime = 0;
  bool mEnabled = false;
  // Derived
  std::vector<std::unique_ptr<KDCPMilitaryAidPackage>> mRestoredPackages;  ///< until RepairPointers
  bool mRushWindowOpen = true;
  int32_t mBonzaiCheckTime = 0;
  KDComputerPlayer* mPlayer;                        ///< not owned
  KDCPAttackCommander* mAttackCommander = nullptr;  ///< not owned
};

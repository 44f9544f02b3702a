// The defence of one computer player's towns and its allies': its timers
// (first update by player slot, the first defence after an initial delay),
// the early rush window, the aid packages it keeps per town, the shelter
// alarms it raised, and its saved record. Measuring threats, staffing and
// steering packages, the citizen rush, the navy and the guard choice are
// not built yet: it gathers no units, fills no task and makes no package.
//
// Simulation thread, inside the tick; owned by the combat manager. Times
// are absolute game-clock ms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDCPAGTask;
class KDCPAttackCommander;
class KDCPAttackSubGroup;
class KDCPMilitaryAidPackage;
class KDComplexUnit;
class KDComputerPlayer;
class KDPlayer;

/// A building told to shelter units, and when it is looked at again.
struct KDCPShelterAlarm {
  int32_t mTileX = 0;
  int32_t mTileY = 0;
  int32_t mBuildingID = -1;
  int32_t mNextCheckTime = 0;
  int32_t mStartTime = 0;
  int32_t mEndTime = 0;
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

  /// Closes the rush window when its time has passed, then waits the
  /// interval.
  void Update(uint32_t inNow);
  uint32_t GetNextUpdateTime() const { return static_cast<uint32_t>(mNextUpdateTime); }
  /// Defending units lent out; none yet.
  void GatherDefendingUnits(std::vector<KDComplexUnit*>&) const {}
  /// A defence task for the subgroup; none yet.
  bool FillTask(const KDCPAttackSubGroup&, KDCPAGTask&, bool) const { return false; }
  void NoteThreat(const KDComplexUnit*) {}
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

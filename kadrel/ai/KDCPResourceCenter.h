// One place where a computer player gathers: resource units lying together
// (its sites) and the drop-off building that serves them (its main
// building), with its expand mark, its suspension and its count of houses.
// A site joins a centre when it lies within ResourceToDropoffMaximumDistance
// of the centre's point (IsNearCenterPoint); the first site makes the
// point, so a centre is a cluster of that radius around its first sites.
//
// Simulation thread, inside the tick, under the world write lock; the record
// is written and read by the save/load thread while the simulation stands.
// Times are game-clock milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"

class FSBasicFile;
class KDComputerPlayer;
class KDUnit;

class KDCPResourceCenter {
 public:
  static constexpr uint32_t kLongSuspension = 600000;  ///< game ms
  /// The smallest record: no site, the building, the flag, time and houses.
  static constexpr uint32_t kRecordSize = 4 + 4 + 1 + 4 + 4;

  KDCPResourceCenter(KDComputerPlayer* inPlayer, KDUnit* inFirstSite);
  explicit KDCPResourceCenter(KDComputerPlayer* inPlayer) : KDCPResourceCenter(inPlayer, nullptr) {}

  void AddSite(KDUnit* inUnit);
  bool HasSite(const KDUnit* inUnit) const;
  /// True when the unit lies within the drop-off distance of the centre's
  /// point: the rule by which a site joins the centre.
  bool Accepts(const KDUnit& inUnit) const { return IsNearCenterPoint(inUnit); }
  bool IsSuspended() const;
  void Suspend(bool inLong);
  void SetPopulationFlag(bool inOn) { mPopulationFlag = inOn ? 1 : 0; }
  /// True when a site holds resources of the kind (resource type of its class).
  bool HoldsResourceKind(int32_t inKind) const;
  KDUnit* GetBestSiteOfKind(int32_t inKind) const;
  bool IsNearCenterPoint(const KDUnit& inUnit) const;
  void OnUnitAdded(KDUnit* inUnit);
  void OnUnitRemoved(KDUnit* inUnit);
  /// Leaves the point unchanged when the centre has neither site nor building.
  bool FindCenterPoint(U2DPoint& outPoint) const;
  bool FindBuildingSite(int32_t inClassID, U2DPoint& outPoint) const;
  /// The living sites, in list order.
  void GetSites(std::vector<KDUnit*>& outSites) const;
  KDUnit* GetMainBuilding() const;
  void SetMainBuilding(KDUnit* inUnit);
  bool HasTown() const { return GetMainBuilding() != nullptr; }
  /// Distance point of the centre for ordering: its point, or the home
  /// point's far corner when it has none.
  U2DPoint GetLocation() const;

  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  uint32_t GetChecksum() const;

  KDComputerPlayer* mPlayer;  ///< not owned
  // Saved. Sites and the main building are kept as unit ids and looked up at
  // every use, so a unit gone by any path is never reached.
  std::vector<uint32_t> mSites;
  uint32_t mMainBuilding = kNone;
  uint32_t mSuspendedUntil = 0;  ///< game ms; saved as the time still to wait
  int32_t mHouseCount = 0;
  uint8_t mPopulationFlag = 0;
  // Not saved: the computer player marks its centres again after loading.
  uint8_t mExpand = 0;
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

 private:
  bool FindTowerSite(int32_t inClassID, U2DPoint& outPoint) const;
  bool FindHouseSite(int32_t inClassID, U2DPoint& outPoint) const;
  bool FindRingSite(int32_t inClassID, const U2DPoint& inCentre, int32_t inFirst, int32_t inLast,
                    const U2DPoint& inReference, U2DPoint& outPoint) const;
};

// A town: one player's buildings on one continent gathered into a map area,
// with the counters the computer player reads (walls, military, naval and
// air buildings, influence cost, coast) and the roads each new building
// asks for to the town's centre. Simulation thread, under the world lock.
// A saved game holds only each town's id and buildings: the player gathers
// the towns again from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "kadrel/ai/KDAIArea.h"

class KDComplexUnit;
class KDPathRequest;
class KDPlayer;
class KDUnit;
class KDUnitClass;

/// A road asked for and not yet answered. The request is referenced.
struct KDTownRoadRequest {
  KDTownRoadRequest() = default;
  KDTownRoadRequest(const KDTownRoadRequest& inOther);
  KDTownRoadRequest& operator=(const KDTownRoadRequest& inOther);
  ~KDTownRoadRequest();

  GE3DPoint mBuildingPosition;
  GE3DPoint mRoadCentre;
  uint32_t mRequestTime = 0;  ///< game clock, ms
  uint32_t mUnitID = 0;       ///< the building that asked
  KDPathRequest* mRequest = nullptr;
  U2DPoint mStart;  ///< the building's tile
  U2DPoint mGoal;   ///< the centre's tile
};

class KDTown : public KDAIArea {
 public:
  /// Squared tiles within which a building outside the outline still joins.
  static constexpr int32_t kAcceptableDistance = 256;

  KDTown(KDPlayer* inOwner, int32_t inTownID);
  ~KDTown() override;

  /// Whether the unit can stand for a town at all: a finished-able building
  /// on land the map analysis knows (see the source for the whole test).
  static bool IsTownBuilding(const KDUnit& inUnit);
  /// A class of the building kinds, or marked a building in its values.
  static bool IsBuildingClass(KDUnitClass* inClass);
  /// The owner's complete town building that lies in or near this town.
  bool AcceptsBuilding(const KDUnit& inUnit) const;
  bool AddBuilding(KDComplexUnit& ioUnit);
  /// A loaded game's building joins the town that listed it at the save,
  /// whatever the acceptance test now says; false when already listed.
  bool RejoinBuilding(KDComplexUnit& ioUnit);
  /// A listed building always leaves, whatever became of it since; false
  /// when it was not listed.
  bool RemoveBuilding(KDComplexUnit& ioUnit);
  /// Takes the other town's counters, buildings, tiles and pending roads and
  /// joins the two centres by a road.
  void MergeFrom(KDTown& ioOther);
  bool AddPoint(const U2DPoint& inPoint);
  bool RemovePoint(const U2DPoint& inPoint) override;
  bool UpdateCoastal();
  /// True when the building became the road centre.
  bool RequestRoad(KDComplexUnit& ioBuilding);
  void ProcessPendingRoads();
  /// Paints the delivered road when the request is still this town's.
  void OnRoadPathFound(KDPathRequest& inRequest, const std::vector<GE3DPoint>& inPath);
  /// Whether the building asks for a road at all.
  bool NeedsRoad(const KDUnit& inUnit) const;
  /// Inside the outline (its bounding rectangle first).
  bool HullContains(const U2DPoint& inPoint) const;
  /// Squared tiles from the point to the nearest tile of the town.
  int64_t DistanceSquaredTo(const U2DPoint& inPoint) const;
  /// The tile of the outline's centre.
  U2DPoint GetCentrePoint() const;

  int32_t GetSyncValue() const;
  void DumpOOSInformation(std::string& ioText) const;

  int32_t GetTownID() const { return mTownID; }
  KDPlayer* GetOwner() const { return mOwner; }
  bool HasBuilding(uint32_t inUnitID) const;

  // Derived from the buildings; rebuilt after loading, never saved.
  std::vector<uint32_t> mPendingRoads;
  std::vector<KDTownRoadRequest> mRoadRequests;
  std::vector<uint32_t> mBuildingIDs;  ///< ascending
  std::vector<U2DPoint> mPatrolGoals;  ///< filled by the computer player
  GE3DPoint mRoadCentre;               ///< (0, 0, 0): not yet set
  uint16_t mRegionId = 0;              ///< continent of the first tile; 0: not yet known
  int32_t mTownCost = 0;
  int32_t mWallCount = 0;
  int32_t mMilitaryBuildingCount = 0;
  int32_t mSpecialBuildingCount = 0;
  int32_t mNavalBuildingCount = 0;
  int32_t mAirportCount = 0;
  int32_t mBuildingCount = 0;
  int32_t mAcceptableDistance = kAcceptableDistance;
  int32_t mIsCoastal = 0;

 private:
  /// What a building adds to the counters, as AddBuilding counts it.
  struct Contribution {
    int32_t mCost = 0;
    bool mWall = false, mNaval = false, mAirport = false, mSpecial = false, mMilitary = false;
  };
  static Contribution ContributionOf(const KDUnit& inUnit);
  void ResetCounters();
  /// The first of the owner's finished buildings without waypoints on the tile.
  KDComplexUnit* FindCentreBuilding(const U2DPoint& inTile) const;

  KDPlayer* mOwner;
  int32_t mTownID;
  /// Set while RequestRoad waits for the path manager: an answer given at
  /// once belongs to the newest record.
  bool mAwaitingRequest = false;
};

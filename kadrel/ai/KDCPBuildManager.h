// The part of a computer player's economy that raises buildings: requests
// queued by the epoch that enables their class, one started per turn with a
// place that cuts no passage and a builder, places where building failed,
// the shore tiles of the home continent, and the clean-up of stuck or
// abandoned building sites.
//
// Sources: KDCPBuildManager.cpp (requests, turn, clean-ups, record),
// KDCPBuildManagerPlacement.cpp (placement test, threat, shore tiles) and
// KDCPBuildManagerSearches.cpp (the site search of each kind of building).
//
// Simulation thread, inside the computer player's turn, under the world write
// lock; the record is written and read by the save/load thread while the
// simulation stands. Times are game-clock milliseconds held in 32 bits.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"

class FSBasicFile;
class KDCPCivilizationManager;
class KDComputerPlayer;
class KDComplexUnit;
class KDInfluenceTable;
class KDTechTreeNode;
class KDUnit;
class KDUnitClass;

/// dx·dx + dy·dy between two tiles.
inline int32_t KDCPSquaredDistance(const U2DPoint& inA, const U2DPoint& inB) {
  const int32_t dx = inA.mX - inB.mX;
  const int32_t dy = inA.mY - inB.mY;
  return dx * dx + dy * dy;
}
/// Class flags the build manager reads.
inline constexpr uint32_t kkdcpWallFlag = 26;
inline constexpr uint32_t kkdcpOnObjectFlag = 53;  ///< built on an existing object
inline constexpr uint32_t kkdcpStandaloneFlag = 55;
/// Maps of at most this many tiles a side are small.
inline constexpr int32_t kkdcpSmallMap = 58;

/// One queued building: a unit-class id and a tile (x or y 0: no position).
struct KDCPBuildRequest {
  int32_t mType = 0;
  int32_t mX = 0;
  int32_t mY = 0;
  bool operator==(const KDCPBuildRequest&) const = default;
};

class KDCPBuildManager {
 public:
  static constexpr uint32_t kQueueCount = 14;
  static constexpr int32_t kUnset = -10000;  ///< a coordinate of an unset home point
  static constexpr int32_t kBadLocationDistance = 10;  ///< squared tiles
  static constexpr uint32_t kQueuePeriod = 3000;
  static constexpr uint32_t kUnfinishedPeriod = 120000;
  static constexpr uint32_t kBadLocationPeriod = 600000;
  static constexpr uint32_t kStuckBuilderPeriod = 30000;

  explicit KDCPBuildManager(KDCPCivilizationManager* inCivilization);
  virtual ~KDCPBuildManager() = default;
  KDCPBuildManager(const KDCPBuildManager&) = delete;
  KDCPBuildManager& operator=(const KDCPBuildManager&) = delete;

  // Requests (KDCPBuildManager.cpp)
  /// The queue of a class: its technology id when 0..13, else id / 1000 − 1;
  /// −1 for a missing class or a queue outside 0..13.
  static int32_t GetQueueIndex(int32_t inType);
  void RequestBuilding(int32_t inType, bool inForce, bool inAtFront);
  void RequestBuildingAt(int32_t inType, int32_t inX, int32_t inY);
  bool HasRequestForClass(int32_t inType) const;
  /// True when a queue above the current epoch holds a request.
  bool HasRequestsAboveCurrentEpoch() const;
  /// For the advance to inEpoch: drops from the queues of epochs 0 to
  /// inEpoch − 1 every request whose class belongs to an earlier epoch.
  void PrepareEpoch(int32_t inEpoch);
  /// Empties every queue, unsets the home point and the queue timer.
  void ResetRequestPositions();
  /// The home point; the training manager writes it when it lists the
  /// player's first units (see KDCPTrainingManager::AddUnit).
  void SetStartingPosition(int32_t inX, int32_t inY) { mStartingPosition = {inX, inY}; }
  bool HasStartingPosition() const { return mStartingPosition.mX != kUnset && mStartingPosition.mY != kUnset; }
  const U2DPoint& GetStartingPosition() const { return mStartingPosition; }

  // Bad build locations
  void AddBadBuildLocation(const U2DPoint& inPoint, bool inResetTimer);
  bool IsNearBadBuildLocation(const U2DPoint& inPoint) const;
  void RemoveBadBuildLocationNear(const KDUnit& inUnit);
  void OnBuildingAdded(KDUnit* inUnit);
  void OnBuildingRemoved(KDUnit* inUnit);
  /// One of the player's citizens left: a site it was on its way to raise,
  /// not yet raised, is asked for again (forced) and its place marked bad.
  void OnCitizenRemoved(KDUnit* inUnit);
  /// The last worker of one of the player's sites not yet raised left it:
  /// another builder is sent; without one the site is given up, its cost
  /// refunded and the building asked for again (town centres excepted).
  void OnBuildSiteIdle(KDComplexUnit* inBuilding);
  /// A site counts as not yet raised while it is unfinished and either
  /// hidden or still at the one hit point it was laid out with: our sites
  /// stand on the map from the moment they are laid out.
  static bool IsUnraisedSite(const KDComplexUnit& inSite);

  // The turn
  void Update(uint32_t inNow);
  /// True when the request is consumed (started or given up).
  bool ProcessBuildRequest(const KDCPBuildRequest& inRequest);
  void CheckUnfinishedBuildings();
  void ClearStuckBuilders();

  // Placement (KDCPBuildManagerPlacement.cpp)
  bool CanPlaceBuilding(uint16_t inArea, int32_t inType, const U2DPoint& inPoint, int32_t inSize, bool inEnlarge,
                        bool inFullCheck, const U2DPoint& inReference) const;
  bool IsTileThreatened(const U2DPoint& inPoint) const;
  /// True when the ring of tiles around the footprint holds at most one
  /// unbroken run of blocked tiles (a dock: exactly one of three or more).
  bool PassesRingTest(int32_t inType, const U2DPoint& inPoint, int32_t inSize) const;
  bool IsNearSettlement(int32_t inX, int32_t inY, float inDistance) const;
  bool IsNearGate(int32_t inX, int32_t inY, float inDistance) const;
  bool HasTowerWithin(int32_t inX, int32_t inY, int32_t inSquared) const;
  void CreateShoreTiles();
  /// The world's influence table; none until the world keeps one, and then
  /// no place counts as threatened.
  void SetInfluenceTable(const KDInfluenceTable* inTable) { mInfluenceTable = inTable; }

  // Site searches (KDCPBuildManagerSearches.cpp)
  bool FindBuildLocation(int32_t inType, U2DPoint& outPoint);
  bool SearchAroundStart(int32_t inType, int32_t inMargin, U2DPoint& outPoint) const;
  bool SearchShore(int32_t inType, int32_t inSize, U2DPoint& outPoint) const;
  bool SearchAtResourceCentres(int32_t inType, U2DPoint& outPoint) const;
  bool SearchResourceCentresInTurn(int32_t inType, U2DPoint& outPoint);
  bool SearchAnyActiveResourceCentre(int32_t inType, U2DPoint& outPoint) const;
  bool SearchNearTowers(int32_t inType, int32_t inSize, U2DPoint& outPoint) const;
  bool SearchTowerSite(int32_t inType, U2DPoint& outPoint) const;

  // Record, checksum, dump (KDCPBuildManager.cpp)
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult RepairAfterLoad();
  uint32_t GetChecksum() const;
  void DumpOutOfSynch(std::string& ioText) const;

  // ---------------------------------------------------------------- state
  // Saved, checksummed and dumped
  std::array<std::deque<KDCPBuildRequest>, kQueueCount> mBuildQueues;
  std::vector<U2DPoint> mBadBuildLocations;
  U2DPoint mStartingPosition{kUnset, kUnset};
  uint32_t mNextTimeToCheckBuildQueue = 0;        ///< game ms
  uint32_t mNextTimeToClearBadBuildLocations = 0;  ///< game ms
  uint32_t mNextTimeToClearStuckBuilders = 0;      ///< game ms
  uint8_t mShoreTilesCreated = 0;
  // Checksummed and dumped, not saved: the shore tiles are computed again
  // after loading, the index and the unfinished-building timer start afresh.
  std::vector<U2DPoint> mShoreTiles;
  int32_t mResourceCenterIndex = 0;
  uint32_t mNextTimeToCheckUnfinishedBuildings = 0;  ///< game ms; saved from 2.26

  KDCPCivilizationManager* mCivilization;  ///< not owned
  KDComputerPlayer* mPlayer;               ///< not owned

 private:
  /// Gives up the request, or keeps it queued, after it found no place.
  bool GiveUpUnplaced(int32_t inType) const;
  int32_t Define(int32_t inDefine) const;
  bool IsNearUnitsOfClass(int32_t inClass, int32_t inX, int32_t inY, int32_t inSquared) const;
  /// Gives back the cost of resources 2 to 6 of the node, priced for the
  /// citizen class.
  void RefundCost(const KDTechTreeNode* inNode);

  const KDInfluenceTable* mInfluenceTable = nullptr;  ///< not owned, not saved
};

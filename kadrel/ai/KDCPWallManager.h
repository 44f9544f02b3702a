// Where a computer player builds defensive walls and their gates. For each
// own town centre it keeps pairs (town centre, hostile player); one pair at
// a time it asks the path manager for the land route the hostile player's
// units would take to the town centre, looks along that route for a short
// stretch of wall-able tiles between two obstacles (water, forest, map edge,
// unsuitable continent) crossing it at a chosen fraction of its length, has
// its citizens build a wall there and puts a gate into it once every
// section is finished. After nine failed searches of a pair the best of the
// fall-back candidates is built instead.
//
// Sources: KDCPWallManager.cpp (turn, route, wall choice, record, checksum,
// dump) and KDCPWallManagerBuild.cpp (the wall order, the gate, unit
// notices, town-centre pairs).
//
// Simulation thread, inside the computer player's turn, under the world
// write lock. Times are game-clock milliseconds; the record holds the next
// check time relative to the clock. Units are kept by id.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"

class FSBasicFile;
class KDAutoPathRequest;
class KDCPCivilizationManager;
class KDComputerPlayer;
class KDUnit;

/// One row of the wall search: the band of the route (fractions of its
/// length) and the length of the cross lines.
struct KDCPWallSearchRow {
  float mMinimum = 0;
  float mMaximum = 0;
  int32_t mSearchLength = 0;
};

/// A wall candidate: its two end tiles.
struct KDCPWallSegment {
  U2DPoint mFirst;
  U2DPoint mSecond;
  bool operator==(const KDCPWallSegment& inOther) const {
    return mFirst.mX == inOther.mFirst.mX && mFirst.mY == inOther.mFirst.mY && mSecond.mX == inOther.mSecond.mX &&
           mSecond.mY == inOther.mSecond.mY;
  }
};

/// The process-wide search table: filled at the first update after it was
/// emptied, emptied when the world is cleared for a new game.
class KDCPWallSearchParams {
 public:
  static constexpr int32_t kRows = 9;
  static bool IsEmpty();
  /// Near to far when inNearFirst (bands 0.15 … 0.55), else the middle first.
  static void Fill(bool inNearFirst);
  static void Reset();
  static const KDCPWallSearchRow& Row(int32_t inIndex);
};

class KDCPWallManager {
 public:
  static constexpr uint32_t kNoPairDelay = 300000;
  static constexpr uint32_t kSearchDelay = 30000;
  static constexpr uint32_t kNoBuilderDelay = 5000;
  static constexpr uint32_t kGateDelay = 10000;
  static constexpr int32_t kGateSpacing = 100;  ///< squared tiles
  static constexpr uint32_t kNoUnit = 0xFFFFFFFFu;
  /// A saved list longer than this is damaged.
  static constexpr uint32_t kMaxSavedEntries = 100000;

  explicit KDCPWallManager(KDCPCivilizationManager* inCivilization);
  virtual ~KDCPWallManager();
  KDCPWallManager(const KDCPWallManager&) = delete;
  KDCPWallManager& operator=(const KDCPWallManager&) = delete;

  // The turn and the search (KDCPWallManager.cpp)
  void Update(uint32_t inNow);
  void StartWallSearch();
  bool IsPathUsable() const;
  bool FindWallSegments();
  /// The first and last route index a row examines for a route of inCount
  /// points (the last is not examined).
  static std::pair<int32_t, int32_t> GetIndexWindow(int32_t inCount, const KDCPWallSearchRow& inRow);
  /// The tiles of the cross line through inP perpendicular to inP → inQ,
  /// inHalf tiles on each side.
  static void GetCrossLine(const U2DPoint& inP, const U2DPoint& inQ, int32_t inHalf, std::vector<U2DPoint>& outLine);
  /// Runs of free tiles between two obstacles: (first, last) indexes.
  static void FindRuns(const std::vector<uint8_t>& inObstacles, std::vector<std::pair<int32_t, int32_t>>& outRuns);
  /// Some window of 5 tiles starting at offsets 0 … length − 6 from inFirst
  /// is flat.
  static bool HasFlatWindow(const std::vector<U2DPoint>& inLine, int32_t inFirst, int32_t inLast);
  bool IsWallSegmentValid(const U2DPoint& inFirst, const U2DPoint& inSecond, bool inSkipTownTest, bool inSkipRouteTest) const;
  bool IsNearOtherBuildings(const std::vector<U2DPoint>& inLine) const;
  /// Orders the candidates with the nearer middle first when their middles
  /// lie a search length apart, else the shorter first; a stable insertion
  /// sort, so that any comparison gives one order on every machine.
  void SortCandidates(std::vector<KDCPWallSegment>& ioCandidates) const;
  bool ChooseAffordableWall(std::vector<KDCPWallSegment>& ioCandidates, U2DPoint& outStart, U2DPoint& outEnd);
  bool ChooseNonIdealWall(std::vector<KDCPWallSegment>& ioSegments, U2DPoint& outStart, U2DPoint& outEnd);
  void ResetSearch();

  // Building (KDCPWallManagerBuild.cpp)
  void BuildWall(const U2DPoint& inStart, const U2DPoint& inEnd, int32_t inWallClass, bool inAcquire);
  void OnBuildingCompleted(KDUnit* inUnit);
  void RegisterTownCentre(KDUnit* inBuilding);
  void OnUnitAdded(KDUnit* inUnit);
  void OnUnitRemoved(KDUnit* inUnit, bool inFlag);
  void OnUnitsReplaced(const std::vector<std::pair<KDUnit*, KDUnit*>>& inUnits);
  void ClearState();
  /// The first unit of the player whose class is this player's town-centre
  /// class, else its first unit; none for an empty list.
  KDUnit* FindTargetBuilding(uint32_t inPlayer) const;

  // Record, checksum, dump (KDCPWallManager.cpp)
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Refuses a count the rest of the file cannot hold before allocating.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  uint32_t GetChecksum() const;
  void DumpOutOfSynch(std::string& ioText) const;

  // ---------------------------------------------------------------- state
  // Saved, checksummed and dumped (unit ids; kNoUnit none)
  std::vector<std::pair<uint32_t, uint32_t>> mBuildingsToCheck;  ///< (own town centre, hostile player)
  std::vector<uint32_t> mNewWallSections;  ///< unfinished sections of the wall under way
  U2DPoint mGateTile{0, 0};
  U2DPoint mCurrentWallStart{0, 0};
  U2DPoint mCurrentWallEnd{0, 0};
  float mMinWallDistance = 0;
  float mMaxWallDistance = 0;
  uint32_t mNextWallCheckTime = 0;
  int32_t mWallSearchLength = 0;
  uint8_t mAcquireNewWalls = 0;
  uint32_t mSourceBuilding = kNoUnit;
  uint32_t mDestinationBuilding = kNoUnit;
  // Checksummed and dumped, not saved: the search starts clear after loading
  std::vector<KDCPWallSegment> mNonIdealWalls;
  std::vector<U2DPoint> mFinalPath;
  int32_t mSearchParamsIndex = 0;
  uint8_t mPathStarted = 0;
  KDAutoPathRequest* mPathRequest = nullptr;  ///< one reference

  KDCPCivilizationManager* mCivilization;  ///< not owned

 private:
  KDComputerPlayer& Player() const;
  int32_t WallClass() const;
  bool IsWallLike(const KDUnit& inUnit) const;
  bool HasOwnWallWithin(const U2DPoint& inTile, int32_t inSquared, bool inGates) const;
  bool CanAffordLine(const KDCPWallSegment& inSegment) const;
  /// Whether the tile is an obstacle for a wall: off the map, forest, or a
  /// continent of kind 2 or 3.
  static bool IsObstacle(const U2DPoint& inTile);
  void PlaceGate();
};

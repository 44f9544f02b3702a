// The attack subgroup of ground units, and the base of the helicopter
// subgroup. The only full state machine among the kinds: it gathers, plans
// a route over the path sub-sectors, walks it waypoint by waypoint, breaks
// through enemy walls and gates in its way, attacks its target and, when
// the route leaves its continent over water it cannot cross, asks its
// attack group for a transport, boards, is carried and lands.
//
// The route planning, the route and wall checks, the landing tiles and the
// target gathering are in KDCPASGLandRoutes.cpp; boarding and landing in
// KDCPASGLandTransport.cpp.
//
// Reference counted; simulation thread, inside the tick; times are absolute
// game clock, ms. Saved with its group.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kadrel/ai/KDAIGraphPathGoalModifier.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPILocation.h"
#include "kadrel/ai/KDPathRequest.h"

class KDAIContinent;
class KDAIPathSubSector;
class KDAutoPathRequest;
class KDCPASGTransport;

/// A landing tile found unusable, remembered until its expiry.
struct KDCPASGLandBlockedTile {
  int32_t mX = 0;
  int32_t mY = 0;
  uint32_t mExpiryTime = 0;  ///< game ms
};

class KDCPASGLand : public KDCPAttackSubGroup {
 public:
  using Weights = std::array<float, KDAIGPGModiferUseInfluenceCostsBase::kWeightCount>;
  static constexpr uint32_t kBlockedTileLife = 30000;   ///< ms
  static constexpr uint32_t kWallRecheckPeriod = 5000;  ///< ms
  static constexpr uint32_t kThinkDelay = 2500;          ///< ms
  static constexpr uint32_t kRouteThinkDelay = 500;      ///< ms, in state 2000
  static constexpr uint32_t kMaxSavedBlockedTiles = 65536;

  KDCPASGLand(KDCPAttackGroup* inGroup, int32_t inKind);
  ~KDCPASGLand() override;

  // Replaced operations ---------------------------------------------------------
  bool IsGreatlyOutnumbered() override;
  void AssignTask(const KDCPAGTask& inTask) override;
  void OrderUnitToAttack(KDCPAttackSubGroupUnit* inController, KDComplexUnit* inTarget, const U2DPoint& inPoint,
                         bool inForced) override;
  void Shutdown() override;
  float FractionUnitsEndangered() override;
  void ComputePassability() override;
  bool SplitInto(const std::vector<KDComplexUnit*>& inUnits, KDCPAttackSubGroup& ioOther) override;
  void ChooseUnitsToSplit(std::vector<KDComplexUnit*>& outUnits) override;
  void SetState(int32_t inState, uint32_t inNow) override;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  void MoveTo(const KDCPILocation& inLocation, uint32_t inNow) override;
  bool TestCondition(int32_t inCode, uint32_t inNow) override;
  bool GatherRequestedUnits() override;
  void GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop, bool inSort) override;
  void Think(uint32_t inNow) override;
  void PlanRoute(const U2DPoint& inFrom, const U2DPoint& inTo) override;
  bool IsReadyForTaskKind2(uint32_t inNow) override;
  bool StartTask(uint32_t inNow) override;

  // Operations the kinds add ----------------------------------------------------
  /// Whether a location can be reached by walking or being carried.
  virtual bool IsLocationInReach(const KDCPILocation& inLocation);
  /// Fills the fifteen route-planner weights.
  virtual void FillRoutePlannerParams(const U2DPoint& inFrom, const U2DPoint& inTo, Weights& outWeights);
  /// Looks at the attack orders of the walls and targets at hand; the first
  /// support request's answer in state 2002.
  virtual bool CheckApproach(uint32_t inNow);
  /// Starts the route to the task location (entry of 2000).
  virtual void AdvanceAlongRoute();
  /// Drops waypoints a wall does not bar and finds where a transport is needed.
  virtual void ReviewRoute();
  /// Whether the way to the staging point counts as clear (false: a hostile
  /// wall or gate within reach bars it).
  virtual bool CheckRoute();
  /// Whether the wall being attacked still bars the way.
  bool RecheckWall(uint32_t inNow);
  /// Whether the sub-sector holds a hostile wall, closed gate or barrier.
  virtual bool IsSectorBlockedForUs(const KDAIPathSubSector* inSubSector);
  /// Whether a border link end lets the subgroup through.
  bool IsLinkEndOpen(const KDAIPathSubSector* inSubSector);
  bool RecheckStagingPoint();
  bool AreMostUnitsSettled() const;
  /// Most units are settled: all of fewer than five, else 70 %.
  static bool AreMostSettled(int32_t inSettled, int32_t inUnits);
  bool CastCalamitiesAtTarget();

  // Landing tiles
  void ClearBlockedTiles() { mBlockedTiles.clear(); }
  void AddBlockedTile(const U2DPoint& inPoint);
  bool IsBlockedTile(const U2DPoint& inPoint);
  virtual bool IsTileUsableForLanding(const U2DPoint& inPoint);
  virtual bool FindLandingPointInContinent(const KDAIContinent* inA, const KDAIContinent* inB,
                                           const U2DPoint& inReference, U2DPoint& ioPoint);

  // Transport
  /// Whether units of the class may ride transports of the kind the
  /// capability names (34 helicopter, 35 land, 36 naval transports).
  static bool MayRide(const KDUnitClass& inClass, uint32_t inCapability);
  /// The passenger sizes of the units without passenger room of their own
  /// that may ride land, naval and helicopter transports; answers how many
  /// units may ride any of them.
  int32_t SumPassengerSizes(int32_t& outLand, int32_t& outNaval, int32_t& outHelicopter) const;
  void ReleaseTransport() { ResetTransportPlan(); }
  void ResetTransportPlan();
  /// Holds the transport by a reference; the old one is let go first.
  void SetTransport(KDCPASGTransport* inTransport);
  KDCPASGTransport* GetTransport() const { return mTransport; }
  /// The transport's subgroup by the run-time conversion; null when it fails.
  KDCPAttackSubGroup* GetTransportSubGroup() const;
  bool RequestTransport(const U2DPoint& inPoint);
  void CallTransport();
  bool HasTransportRoomForAll();
  int32_t CountUnitsAboard() const;
  int32_t CountUnitsLeftBehind();
  void CollectUnitsLeftBehind(std::vector<KDComplexUnit*>& outUnits);
  void CollectUnitsOutsideContainers(std::vector<KDComplexUnit*>& outUnits) const;
  void PlanBoarding(std::vector<KDComplexUnit*>& outUnits);
  bool OrderBoarding(const std::vector<KDComplexUnit*>& inTransportUnits);
  bool IsBoardingStalled();
  bool CollectUnitsTransportRejects(std::vector<KDComplexUnit*>& outUnits);
  bool IsTransportHeldUp();
  bool ChooseLandingPoint();
  bool ChooseSeaLandingPoint();
  bool ChooseAirLandingPoint();

  // Reads for tests and the transports
  const std::vector<KDCPASGLandBlockedTile>& GetBlockedTiles() const { return mBlockedTiles; }
  const U2DPoint& GetStagingPoint() const { return mStagingPoint; }
  void SetStagingPoint(const U2DPoint& inPoint) { mStagingPoint = inPoint; }
  const U2DPoint& GetCrossingStart() const { return mCrossingStart; }
  const U2DPoint& GetCrossingEnd() const { return mCrossingEnd; }
  const KDCPILocation& GetLandingLocation() const { return mLandingLocation; }
  const KDCPILocation& GetTransportDestination() const { return mTransportDestination; }
  int32_t GetTransportStage() const { return mTransportStage; }
  /// Stores the state without entry actions (loading, and tests that set
  /// a subgroup up in a state).
  void SetStateQuietly(int32_t inState) { mState = inState; }

  // Saved
  uint8_t mAirTransportRefused = 0;
  uint32_t mNextWallCheckTime = 0;  ///< game ms; derived, not saved

 protected:
  /// Entry of 2006: the transport is told where to put the units down.
  void HandLandingToTransport();
  /// Takes the finished route over (condition 1004).
  void FollowPathResult();
  /// The state's transition of the think; false when the think ends at once.
  void Transition(uint32_t inNow);
  /// The passability record of the subgroup's kinds, for path requests.
  void MakePassability(KDPathKindTable& outKinds) const;
  /// An immediate sub-sector path from the centre to the point with the
  /// wall avoider; empty when none was found.
  void FindWallAvoidingPath(const U2DPoint& inFrom, const U2DPoint& inTo, int32_t inLimit,
                            std::vector<U2DPoint>& outPoints);
  /// Whether a link between two sub-sectors is barred at one end (the
  /// route check's border test).
  bool IsBorderBarred(const KDAIPathSubSector* inFrom, const KDAIPathSubSector* inTo, U2DPoint* outWall);
  bool IsHostileOwner(const KDComplexUnit& inUnit) const;
  KDComplexUnit* FindGateUnit(const KDAIPathSubSector& inSubSector) const;
  /// Whether a visible tile lies within the scan reach (at most 20 tiles)
  /// of the units' bounds.
  bool IsWithinReach(const U2DPoint& inPoint) const;
  bool IsKindPassable(int32_t inKind) const {
    return inKind >= 0 && inKind < 17 && mPassability[static_cast<size_t>(inKind)] != 0;
  }

  std::vector<KDCPASGLandBlockedTile> mBlockedTiles;
  KDCPILocation mTransportDestination;
  KDCPILocation mLandingLocation;
  U2DPoint mCrossingStart{0, 0};
  U2DPoint mCrossingEnd{0, 0};
  U2DPoint mStagingPoint{0, 0};
  KDCPASGTransport* mTransport = nullptr;  ///< its subgroup is referenced
  int32_t mTransportStage = 0;             ///< 0 none, 1 boarding ordered, 2 landing handed over
  int32_t mSavedTransportSerial = 0;          ///< between Restore and RepairPointers
};

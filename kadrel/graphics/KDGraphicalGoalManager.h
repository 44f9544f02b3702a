// Goal markers: a small animated effect at the place of each queued order of
// the local player's selected units (a move point, an attack target, a
// resource to gather) and at the rally points of selected buildings. Each
// marker is an ordinary world effect, kept from tick to tick while its order
// exists and removed when it no longer does; markers of one definition share
// one animation clock. Markers are presentation: never saved.
//
// Runs inside the simulation tick under the world write lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class KDComplexUnit;
class KDUnit;
class KDUnitGoal;
class RTSEffect;
struct GE3DPoint;

/// The local player's selected units in selection order; the groups install
/// it. Unset, nothing is selected.
inline std::function<std::vector<KDUnit*>()> gGoalMarkerSelection;

class KDGraphicalGoalManager {
 public:
  KDGraphicalGoalManager();
  virtual ~KDGraphicalGoalManager();
  KDGraphicalGoalManager(const KDGraphicalGoalManager&) = delete;
  KDGraphicalGoalManager& operator=(const KDGraphicalGoalManager&) = delete;

  /// The default marker: entry 25 of the graphic-effect table (one
  /// reference). Called when a game starts.
  void LoadDefaultMarker();
  /// Sets the default marker directly (one reference is taken).
  void SetDefaultMarker(RTSEffect* inDefinition);
  /// Removes every marker and drops the default marker.
  void Clear();
  /// One tick: the local selection (gGoalMarkerSelection) and shift mode.
  void Update(uint32_t inTickMilliseconds);
  /// One tick with the selection and shift mode given.
  void Update(const std::vector<KDUnit*>& inSelection, bool inShiftMode, uint32_t inTickMilliseconds);

  /// The markers shown since the last update, per definition.
  const std::map<const RTSEffect*, std::vector<int32_t>>& GetShownMarkers() const { return *mShownMarkers; }
  /// The shared animation clock of a definition: (phase, cycle) ms.
  const std::map<const RTSEffect*, std::pair<uint32_t, uint32_t>>& GetAnimationPhases() const {
    return mAnimationPhases;
  }
  RTSEffect* GetDefaultMarker() const { return mDefaultMarker; }

 private:
  using MarkerSet = std::map<const RTSEffect*, std::vector<int32_t>>;
  /// Per goal type, the (unit, goal) pairs already marked in one queue.
  using Register = std::map<uint8_t, std::vector<std::pair<const KDComplexUnit*, const KDUnitGoal*>>>;

  RTSEffect* GetMarkerDefinition(const KDUnit& inUnit, uint32_t inQueue) const;
  void MarkQueue(KDComplexUnit& inUnit, uint32_t inQueue, Register& ioRegister);
  int32_t StartMarker(RTSEffect* inDefinition, const GE3DPoint& inPoint, KDUnit* inUnit);

  MarkerSet mMarkerSetA;
  MarkerSet mMarkerSetB;
  MarkerSet* mShownMarkers = &mMarkerSetA;
  MarkerSet* mNextMarkers = &mMarkerSetB;
  std::map<const RTSEffect*, std::pair<uint32_t, uint32_t>> mAnimationPhases;
  RTSEffect* mDefaultMarker = nullptr;  ///< one reference
};

/// Where a goal's marker stands; false when it has none.
bool KDGetGoalMarkerPoint(const KDUnitGoal& inGoal, GE3DPoint& outPoint);

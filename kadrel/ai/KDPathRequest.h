// The request objects of the path manager: a coarse route over path
// sub-sectors asked for by groups, computer players and road builders; the
// tile path of a unit with what its caller wants attached; the callback told
// when a tile path is delivered, and the road builder's callback.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "engine/u/UReferenceCounter.h"

class KDAIPathGoalModifierBase;
class KDAIPathSubSector;
template <class SubSector>
class KDAIGraphPathGoalModifierBaseOf;
using KDAIGraphPathGoalModifierBase = KDAIGraphPathGoalModifierBaseOf<KDAIPathSubSector>;
class KDComplexUnit;
class KDPathRequest;

/// Path-area kinds (0 … 16) a route may enter: non-zero allows the kind.
inline constexpr uint32_t kkdPathKindCount = 17;
using KDPathKindTable = std::array<uint8_t, kkdPathKindCount>;

/// A route asked for by RequestAutoPath. The caller holds the reference it
/// was made with; a queued search holds another until it is delivered.
class KDAutoPathRequest : public UReferenceCounter {
 public:
  KDAutoPathRequest() = default;
  ~KDAutoPathRequest() override = default;
  KDAutoPathRequest(const KDAutoPathRequest&) = delete;
  KDAutoPathRequest& operator=(const KDAutoPathRequest&) = delete;

  std::vector<U2DPoint> mRoutePoints;  ///< key tiles from the start's sub-sector to the target's
  uint32_t mPassabilityValue = 0;      ///< always 0: the caller's value is not copied
  KDPathKindTable mPassabilityTable{};
  U2DPoint mStart;
  U2DPoint mTarget;
  int32_t mMovementValue = 0;  ///< handed to the route goal (a player index for units)
  uint32_t mRequestId = 0;
  int32_t mRouteDistanceSum = 0;  ///< set on delivery
  bool mDone = false;             ///< set on delivery
};

/// Told when the tile path of a KDPathRequest is delivered.
class KDPathRequestInformationBase : public UReferenceCounter {
 public:
  ~KDPathRequestInformationBase() override = default;
  virtual void OnPathCompleted(KDPathRequest* inRequest) = 0;
};

/// A unit's tile path asked for by RequestPath with a request object. The
/// caller holds the reference it was made with and polls the pending flag.
class KDPathRequest : public UReferenceCounter {
 public:
  /// Takes a reference on the unit, the callback and both modifiers (each
  /// may be null); pending is set.
  KDPathRequest(KDComplexUnit* inUnit, const U2DPoint& inStart, const U2DPoint& inTarget,
                KDAIGraphPathGoalModifierBase* inRouteModifier, KDAIPathGoalModifierBase* inBoundedModifier,
                KDPathRequestInformationBase* inCallback);
  /// Gives back every reference, the unit's included.
  ~KDPathRequest() override;
  KDPathRequest(const KDPathRequest&) = delete;
  KDPathRequest& operator=(const KDPathRequest&) = delete;

  KDComplexUnit* GetUnit() const { return mUnit; }
  KDPathRequestInformationBase* GetCallback() const { return mCallback; }
  KDAIPathGoalModifierBase* GetBoundedModifier() const { return mBoundedModifier; }
  KDAIGraphPathGoalModifierBase* GetRouteModifier() const { return mRouteModifier; }

  std::vector<GE3DPoint> mPathPoints;  ///< the delivered path, its end first
  U2DPoint mStart;
  U2DPoint mTarget;
  /// Set at creation, cleared when the tile search is queued or started,
  /// set again by every delivery.
  bool mPending = true;

 private:
  KDComplexUnit* mUnit;                              ///< referenced
  KDPathRequestInformationBase* mCallback;           ///< referenced
  KDAIPathGoalModifierBase* mBoundedModifier;        ///< referenced; the short path's and the refinement's
  KDAIGraphPathGoalModifierBase* mRouteModifier;     ///< referenced
};

/// Lays a town's road along a delivered path, then lets the building that
/// asked for it forget the path as waypoints.
class KDPRRoadPathCompletedCallback : public KDPathRequestInformationBase {
 public:
  /// What the town asked for (positions and game time of the request) and
  /// whose town it is; the request itself is not held (it holds this).
  KDPRRoadPathCompletedCallback(const GE3DPoint& inBuildingPosition, const GE3DPoint& inRoadCentre,
                                uint32_t inRequestTime, int32_t inTownId, int32_t inPlayerIndex)
      : mBuildingPosition(inBuildingPosition),
        mRoadCentre(inRoadCentre),
        mRequestTime(inRequestTime),
        mTownId(inTownId),
        mPlayerIndex(inPlayerIndex) {}
  ~KDPRRoadPathCompletedCallback() override = default;
  KDPRRoadPathCompletedCallback(const KDPRRoadPathCompletedCallback&) = delete;
  KDPRRoadPathCompletedCallback& operator=(const KDPRRoadPathCompletedCallback&) = delete;

  /// The owner's town with the id lays the road along the delivered points
  /// (none when the town or the player is gone); the unit's waypoints are
  /// cleared in every case.
  void OnPathCompleted(KDPathRequest* inRequest) override;

  GE3DPoint mBuildingPosition;
  GE3DPoint mRoadCentre;
  uint32_t mRequestTime;
  int32_t mTownId;
  int32_t mPlayerIndex;
};

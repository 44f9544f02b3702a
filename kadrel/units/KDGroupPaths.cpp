// Group paths: clusters of members that can share a route, one route search
// per cluster, delivery of a found route as formation waypoints, and the
// matching of members to formation slots so that their paths do not cross.
#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFormation.h"
#include "kadrel/units/KDGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// A column wider than this share of the normalised across range is split.
constexpr float kColumnSpread = 0.14f;

// Halves go up, towards the larger value: 2.5 gives tile 3 and -2.5 gives tile -2.
int32_t RoundToTile(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

// Takes the middle of the bounding box, not the mean, so a crowd on one side does not pull it
// over: x values 0, 1 and 10 give 5. An empty list gives a default point.
GE2DPoint BoundsCentre(const std::vector<KDPositionEntry>& inEntries) {
  if (inEntries.empty()) return {};
  float theLeft = inEntries[0].mPosition.x, theRight = theLeft;
  float theTop = inEntries[0].mPosition.y, theBottom = theTop;
  for (const KDPositionEntry& theEntry : inEntries) {
    theLeft = std::min(theLeft, theEntry.mPosition.x);
    theRight = std::max(theRight, theEntry.mPosition.x);
    theTop = std::min(theTop, theEntry.mPosition.y);
    theBottom = std::max(theBottom, theEntry.mPosition.y);
  }
  return {theLeft + (theRight - theLeft) * 0.5f, theTop + (theBottom - theTop) * 0.5f};
}

// Rescales one field of the list to 0..1 in place; 2, 4 and 10 become 0, 0.25 and 1. When all
// values are equal there is no range to divide by, so each becomes 0.
void Normalise(std::vector<KDPositionEntry>& ioEntries, float KDPositionEntry::*inField) {
  if (ioEntries.empty()) return;
  float theMin = ioEntries[0].*inField, theMax = theMin;
  for (const KDPositionEntry& theEntry : ioEntries) {
    theMin = std::min(theMin, theEntry.*inField);
    theMax = std::max(theMax, theEntry.*inField);
  }
  for (KDPositionEntry& theEntry : ioEntries) {
    theEntry.*inField = theMax == theMin ? 0.0f : (theEntry.*inField - theMin) / (theMax - theMin);
  }
}

/// Ascending by the field; equal values keep the order of the entries'
/// indexes, so the result depends on the input alone.
void SortBy(std::vector<KDPositionEntry>::iterator inBegin, std::vector<KDPositionEntry>::iterator inEnd,
            float KDPositionEntry::*inField) {
  std::sort(inBegin, inEnd, [inField](const KDPositionEntry& inA, const KDPositionEntry& inB) {
    if (inA.*inField != inB.*inField) return inA.*inField < inB.*inField;
    return inA.mIndex < inB.mIndex;
  });
}

// Kept squared so that callers compare against a squared radius without a root. The sum is 32-bit:
// differences of up to 32767 on both axes fit.
int32_t TileDistanceSquared(int32_t inAX, int32_t inAY, int32_t inBX, int32_t inBY) {
  const int32_t theDX = inAX - inBX, theDY = inAY - inBY;
  return theDX * theDX + theDY * theDY;
}

// A tile is taken when it lies in the cluster's box, or within the radius of the box's centre or
// of its nearest corner. Distances to the edges are not measured. With distance off, or a radius
// of zero, there is no limit, and the caller's passability check alone decides.
bool ClusterTakes(const KDGroupCluster& inCluster, int32_t inX, int32_t inY, int32_t inSquaredRadius, bool inUseDistance) {
  if (!inUseDistance || inSquaredRadius <= 0) return true;
  if (inX >= inCluster.mLeft && inX <= inCluster.mRight && inY >= inCluster.mTop && inY <= inCluster.mBottom) return true;
  const int32_t theCentreX = inCluster.mLeft + (inCluster.mRight - inCluster.mLeft) / 2;
  const int32_t theCentreY = inCluster.mTop + (inCluster.mBottom - inCluster.mTop) / 2;
  if (TileDistanceSquared(theCentreX, theCentreY, inX, inY) <= inSquaredRadius) return true;
  int32_t theNearest = TileDistanceSquared(inCluster.mLeft, inCluster.mTop, inX, inY);
  theNearest = std::min(theNearest, TileDistanceSquared(inCluster.mRight, inCluster.mTop, inX, inY));
  theNearest = std::min(theNearest, TileDistanceSquared(inCluster.mLeft, inCluster.mBottom, inX, inY));
  theNearest = std::min(theNearest, TileDistanceSquared(inCluster.mRight, inCluster.mBottom, inX, inY));
  return theNearest <= inSquaredRadius;
}
}  // namespace

// Cross product of the line's direction and the vector to the point, divided by the line's length.
// For a line from (0,0) to (10,0), the point (3,4) gives 4 and (3,-4) gives -4. Swapping inA and
// inB flips the sign.
float KDSignedDistanceToLine(const GE2DPoint& inA, const GE2DPoint& inB, const GE2DPoint& inP) {
  const float theDX = inB.x - inA.x, theDY = inB.y - inA.y;
  const float theLength = std::sqrt(theDX * theDX + theDY * theDY);
  // A line of no length has no side: every point lies on it.
  if (theLength == 0.0f) return 0.0f;
  return (theDX * (inP.y - inA.y) - theDY * (inP.x - inA.x)) / theLength;
}

// Returns 0 for a tile without a path area, so two such tiles compare as the same region.
uint16_t KDGetRegionIdAtPoint(const U2DPoint& inTile) {
  const KDAIPathArea* theArea = gContinentManager.GetPathAreaAtPoint(inTile);
  return theArea != nullptr ? theArea->GetPathAreaId() : 0;
}

// ------------------------------------------------------------ requests
KDGroupPathRequest::KDGroupPathRequest(std::vector<uint32_t> inMemberIDs, KDAutoPathRequest* inRoute, int32_t inTag)
    : mMemberIDs(std::move(inMemberIDs)), mRoute(inRoute), mTag(inTag) {
  // The request holds its own reference to the route, apart from the one its creator holds. The
  // destructor gives it back, unless Cancel has already done so and cleared mRoute.
  if (mRoute != nullptr) mRoute->Reference();
}

KDGroupPathRequest::~KDGroupPathRequest() {
  if (mRoute != nullptr) mRoute->Dereference();
}

// The path manager is told while the reference is still held, so the route is alive during that
// call. Clearing mRoute keeps the destructor from releasing twice and makes a second Cancel do
// nothing.
void KDGroupPathRequest::Cancel() {
  if (mRoute == nullptr) return;
  gPathManager.CancelPathRequest(mRoute);
  mRoute->Dereference();
  mRoute = nullptr;
}

// ------------------------------------------------------------ clusters
void KDBuildGroupClusters(const std::vector<KDComplexUnit*>& inMembers, std::vector<KDGroupCluster>& outClusters,
                          int32_t inRadius, bool inUseDistance) {
  // Without distances the value goes through unsquared, which has no effect, because ClusterTakes
  // answers before reading it.
  const int32_t theSquaredRadius = inUseDistance ? inRadius * inRadius : inRadius;
  std::map<uint16_t, std::vector<KDComplexUnit*>> theBuildings, theAircraft;
  // outClusters may already hold clusters from an earlier call. Units join only those added from
  // this index on.
  const size_t theFirstNew = outClusters.size();
  // Members are walked from last to first, so each cluster lists them in reverse.
  // RequestClusterPath reverses again, which puts the IDs back into group order.
  for (auto theIt = inMembers.rbegin(); theIt != inMembers.rend(); ++theIt) {
    KDComplexUnit* theUnit = *theIt;
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
    const uint16_t theRegion = gContinentManager.GetUnitRegionId(theUnit);
    KDUnitClass* theClass = theUnit->mUnitClass;
    // Buildings and aircraft are gathered by region and need neither equal passability nor
    // closeness. The building test comes first, so a building never counts as an aircraft,
    // whatever its movement domain.
    if (theClass->IsBuilding()) {
      theBuildings[theRegion].push_back(theUnit);
      continue;
    }
    if ((theClass->mMovementDomain & kkdmdAir) != 0) {
      theAircraft[theRegion].push_back(theUnit);
      continue;
    }
    // The table starts zeroed, so entries the class leaves unwritten compare equal between units.
    // One route serves the whole cluster, hence only units with identical tables may share one.
    KDPathKindTable theKinds{};
    theClass->GetPassableTerrains(theUnit, theKinds.data());
    const int32_t theX = theUnit->mTileX, theY = theUnit->mTileY;
    KDGroupCluster* theJoined = nullptr;
    // Searches from the newest cluster back to theFirstNew, and the first that takes the unit
    // wins, even if another is closer. With five clusters and theFirstNew at 3, it looks at 4,
    // then 3.
    for (size_t c = outClusters.size(); c-- > theFirstNew;) {
      KDGroupCluster& theCluster = outClusters[c];
      if (theCluster.mKind != KDGroupCluster::kGround || theCluster.mPassability != theKinds) continue;
      if (ClusterTakes(theCluster, theX, theY, theSquaredRadius, inUseDistance)) {
        theJoined = &theCluster;
        break;
      }
    }
    if (theJoined != nullptr) {
      // The box grows with each unit, so a cluster can reach further than the radius. With radius
      // 5 and units in a row visited at x 0, 4 and 9, the last joins through the corner at 4.
      // Visited as 0, 9, 4, the unit at 9 starts its own cluster. theJoined points into
      // outClusters, so nothing may be appended before these updates are done.
      theJoined->mMembers.push_back(theUnit);
      theJoined->mLeft = std::min(theJoined->mLeft, theX);
      theJoined->mRight = std::max(theJoined->mRight, theX);
      theJoined->mTop = std::min(theJoined->mTop, theY);
      theJoined->mBottom = std::max(theJoined->mBottom, theY);
      continue;
    }
    KDGroupCluster& theNew = outClusters.emplace_back();
    theNew.mMembers.push_back(theUnit);
    theNew.mPassability = theKinds;
    theNew.mBottom = theNew.mTop = theY;
    theNew.mLeft = theNew.mRight = theX;
    theNew.mKind = KDGroupCluster::kGround;
  }
  // The maps are ordered by key, so these clusters follow the ground ones in ascending region ID,
  // buildings before aircraft. They carry a region but no box or passability table, while ground
  // clusters carry those and no region.
  const auto theAppend = [&outClusters](const std::map<uint16_t, std::vector<KDComplexUnit*>>& inLists, int32_t inKind) {
    for (const auto& [theRegion, theUnits] : inLists) {
      KDGroupCluster& theCluster = outClusters.emplace_back();
      theCluster.mMembers = theUnits;
      theCluster.mRegionID = theRegion;
      theCluster.mKind = inKind;
    }
  };
  theAppend(theBuildings, KDGroupCluster::kBuilding);
  theAppend(theAircraft, KDGroupCluster::kAir);
}

// Starts one route search for the cluster. Members are remembered by ID, not by pointer, because
// units may be gone when the route arrives. The members must not be null; KDBuildGroupClusters
// leaves null units out.
void KDGroup::RequestClusterPath(const U2DPoint& inStart, const U2DPoint& inGoal, const KDGroupCluster& inCluster) {
  if (inCluster.mMembers.empty()) return;
  std::vector<uint32_t> theIDs;
  theIDs.reserve(inCluster.mMembers.size());
  for (auto theIt = inCluster.mMembers.rbegin(); theIt != inCluster.mMembers.rend(); ++theIt) {
    theIDs.push_back((*theIt)->mUnitID);
  }
  KDPathPassability thePassability;
  thePassability.mValue = inCluster.mPassabilityValue;
  thePassability.mKinds = inCluster.mPassability;
  const int32_t theMovementValue = mOwner != nullptr ? static_cast<int32_t>(mOwner->mNumber) : 0;
  KDAutoPathRequest* theRoute =
      gPathManager.RequestAutoPath(theMovementValue, inStart, inGoal, thePassability, 1, -1, nullptr, false);
  auto theRequest = std::make_unique<KDGroupPathRequest>(std::move(theIDs), theRoute, 0);
  // theRequest took its own reference in its constructor, so the one held here is given back. From
  // now on theRoute lives through theRequest.
  if (theRoute != nullptr) theRoute->Dereference();
  // A request that is finished at once is delivered here and never enters mPendingPaths. The code
  // after this reads theRoute unchecked, so it relies on IsFinished being true for a request
  // without a route.
  if (theRequest->IsFinished()) {
    OnGroupPathFound(*theRequest);
    return;
  }
  const uint32_t theID = theRoute->mRequestId;
  // The key is the route's own request ID, the same one CancelGroupPath expects.
  mPendingPaths[theID] = std::move(theRequest);
}

void KDGroup::PollGroupPaths() {
  for (auto theIt = mPendingPaths.begin(); theIt != mPendingPaths.end();) {
    if (!theIt->second->IsFinished()) {
      ++theIt;
      continue;
    }
    // The request leaves mPendingPaths before delivery, so FindPendingPathFor no longer reports it
    // while units receive their waypoints. theIt already stands on the next entry, which delivery
    // must therefore not remove.
    std::unique_ptr<KDGroupPathRequest> theRequest = std::move(theIt->second);
    theIt = mPendingPaths.erase(theIt);
    OnGroupPathFound(*theRequest);
  }
}

void KDGroup::CancelGroupPath(uint32_t inPathID) {
  const auto theFound = mPendingPaths.find(inPathID);
  if (theFound == mPendingPaths.end()) return;
  // Taken out of the map first, then cancelled; the request is destroyed on return. An unknown ID
  // does nothing.
  std::unique_ptr<KDGroupPathRequest> theRequest = std::move(theFound->second);
  mPendingPaths.erase(theFound);
  theRequest->Cancel();
}

// Searches the ID lists one by one and returns the first hit. The map keeps ownership, so the
// pointer is good only until that entry is delivered, cancelled or replaced.
KDGroupPathRequest* KDGroup::FindPendingPathFor(const KDComplexUnit* inUnit) const {
  if (inUnit == nullptr) return nullptr;
  for (const auto& [theID, theRequest] : mPendingPaths) {
    const auto& theIDs = theRequest->mMemberIDs;
    if (std::find(theIDs.begin(), theIDs.end(), inUnit->mUnitID) != theIDs.end()) return theRequest.get();
  }
  return nullptr;
}

// ------------------------------------------------------------- delivery
void KDGroup::OnGroupPathFound(KDGroupPathRequest& inRequest) {
  std::vector<KDComplexUnit*> theUnits;
  for (auto theIt = inRequest.mMemberIDs.rbegin(); theIt != inRequest.mMemberIDs.rend(); ++theIt) {
    auto* theFound = static_cast<KDUnit*>(gWorld.FindUnit(*theIt));
    KDComplexUnit* theUnit = theFound != nullptr ? theFound->mComplexUnit : nullptr;
    // The search may have taken a while, so each ID is looked up afresh. Units that are dead,
    // disabled, off the map or no longer in this group are dropped and get no waypoints.
    if (theUnit == nullptr || theUnit->mHitPoints <= 0 || theUnit->mIsDisabled != 0 || !theUnit->IsPlacedOnMap() ||
        !IsMember(theUnit)) {
      continue;
    }
    theUnits.push_back(theUnit);
  }
  // Runs parallel to theUnits: list u belongs to unit u. Whoever reorders one must reorder the
  // other.
  std::vector<std::vector<GE3DPoint>> theWaypoints(theUnits.size());
  const KDAutoPathRequest* theRoute = inRequest.mRoute;
  if (mFormation != nullptr && theRoute != nullptr && theRoute->mRoutePoints.size() >= 2 && !theUnits.empty()) {
    // The formation's centre is moved to each waypoint in turn to compute slots there, so the real
    // one is kept and put back after the loop.
    const GE3DPoint theRemembered = mFormation->GetCentre();
    std::vector<KDFormationSlot> theSlots, thePrevious;
    const auto& theNodes = theRoute->mRoutePoints;
    // The first and last route points are left out: five nodes yield waypoints for 1, 2 and 3. A
    // route of two points yields none.
    for (size_t n = 1; n + 1 < theNodes.size(); ++n) {
      U2DPoint theTile = theNodes[n];
      if (const KDAIPathSubSector* theSub = gContinentManager.GetPathSubSectorAtTile(theTile.mX, theTile.mY)) {
        theTile = theSub->GetKeyTile();
      }
      const GE3DPoint theWaypoint(static_cast<float>(theTile.mX), static_cast<float>(theTile.mY), 0.0f);
      mFormation->SetCentre(theWaypoint);
      mFormation->ComputeSlots(theUnits, theSlots, false);
      if (!theSlots.empty()) {
        std::vector<KDPositionEntry> theFrom, theTo;
        for (size_t k = 0; k < theSlots.size() && k < theUnits.size(); ++k) {
          // For the first waypoint units start from where they stand, later from their slot at the
          // previous one. Index k fits both because theUnits was put into slot order in the
          // previous round.
          const GE3DPoint theAt = thePrevious.empty() ? theUnits[k]->GetPosition() : thePrevious[k].mPosition;
          theFrom.push_back({GE2DPoint{theAt.x, theAt.y}, 0.0f, 0.0f, theUnits[k], static_cast<uint32_t>(k)});
          theTo.push_back({GE2DPoint{theSlots[k].mPosition.x, theSlots[k].mPosition.y}, 0.0f, 0.0f, nullptr,
                           static_cast<uint32_t>(k)});
        }
        MatchPositions(theFrom, theTo);
        // MatchPositions reorders both lists, so k is only the number of a pair; mIndex leads back
        // to the slot that the entry came from.
        for (size_t k = 0; k < theFrom.size(); ++k) theSlots[theTo[k].mIndex].mUnit = theFrom[k].mUnit;
        // The same units, now in slot order; their waypoint lists follow them.
        std::vector<std::vector<GE3DPoint>> theLists(theUnits.size());
        for (size_t k = 0; k < theSlots.size() && k < theUnits.size(); ++k) {
          const size_t theOld = static_cast<size_t>(std::find(theUnits.begin(), theUnits.end(), theSlots[k].mUnit) - theUnits.begin());
          theLists[k] = std::move(theWaypoints[theOld]);
        }
        // Has to follow the loop above, which finds each unit's old place by searching theUnits in
        // its old order.
        for (size_t k = 0; k < theSlots.size() && k < theUnits.size(); ++k) theUnits[k] = theSlots[k].mUnit;
        theWaypoints.swap(theLists);
      } else {
        // Without slots a single one at the waypoint stands in, and every unit is sent to that
        // point.
        theSlots.push_back({theWaypoint, nullptr, 0.0f});
      }
      const uint16_t theRegion = KDGetRegionIdAtPoint(U2DPoint{RoundToTile(theWaypoint.x), RoundToTile(theWaypoint.y)});
      // Units and slots are paired from the end, and theSlot stops at 0. With five units and three
      // slots, units 4, 3 and 2 take slots 2, 1 and 0, and units 1 and 0 share slot 0.
      size_t theSlot = theSlots.size() - 1;
      for (size_t u = theUnits.size(); u-- > 0;) {
        const GE3DPoint& thePoint = theSlots[theSlot].mPosition;
        const U2DPoint theSlotTile{RoundToTile(thePoint.x), RoundToTile(thePoint.y)};
        const bool theOnMap = gWorld.mMap != nullptr && gWorld.mMap->GetTile(theSlotTile.mX, theSlotTile.mY) != nullptr;
        // A slot that falls off the map or into another region than the waypoint may not be
        // reachable along this route, so that unit gets the waypoint itself.
        theWaypoints[u].push_back(theOnMap && KDGetRegionIdAtPoint(theSlotTile) == theRegion ? thePoint : theWaypoint);
        if (theSlot > 0) --theSlot;
      }
      thePrevious = theSlots;
    }
    mFormation->SetCentre(theRemembered);
  }
  // Every unit kept above is called, with an empty list when there was no formation or no usable
  // route.
  for (size_t u = 0; u < theUnits.size(); ++u) theUnits[u]->SetGroupWaypoints(theWaypoints[u]);
}

// -------------------------------------------------------------- matching
void KDGroup::MatchPositions(std::vector<KDPositionEntry>& ioFrom, std::vector<KDPositionEntry>& ioTo) {
  // On return ioFrom[k] is paired with ioTo[k]. Both lists are reordered, and the longer one loses
  // its tail, so callers must find their entries again through mIndex or mUnit.
  const size_t theCount = std::min(ioFrom.size(), ioTo.size());
  ioFrom.resize(theCount);
  ioTo.resize(theCount);
  if (theCount == 0) return;
  const GE2DPoint theFromCentre = BoundsCentre(ioFrom);
  const GE2DPoint theToCentre = BoundsCentre(ioTo);
  // With equal centres both measuring lines would have no length, all distances would be 0, and
  // only the indexes would decide the pairs.
  if (theFromCentre.x == theToCentre.x && theFromCentre.y == theToCentre.y) {
    // No direction of movement: pair both lists in the order of their
    // positions (x, then y, then index).
    const auto theByPlace = [](const KDPositionEntry& inA, const KDPositionEntry& inB) {
      if (inA.mPosition.x != inB.mPosition.x) return inA.mPosition.x < inB.mPosition.x;
      if (inA.mPosition.y != inB.mPosition.y) return inA.mPosition.y < inB.mPosition.y;
      return inA.mIndex < inB.mIndex;
    };
    std::sort(ioFrom.begin(), ioFrom.end(), theByPlace);
    std::sort(ioTo.begin(), ioTo.end(), theByPlace);
    return;
  }
  // The direction of movement turned by a quarter: (dx, dy) becomes (-dy, dx). Moving from (0,0)
  // to (10,0), the cross line ends at (0,10); a point (x, y) then gets y as mAcross and -x as
  // mAlong. So mAlong falls towards the front, and ascending order puts the foremost first.
  const GE2DPoint theCrossEnd{theFromCentre.x - (theToCentre.y - theFromCentre.y),
                              theFromCentre.y + (theToCentre.x - theFromCentre.x)};
  for (std::vector<KDPositionEntry>* theList : {&ioFrom, &ioTo}) {
    for (KDPositionEntry& theEntry : *theList) {
      theEntry.mAcross = KDSignedDistanceToLine(theFromCentre, theToCentre, theEntry.mPosition);
      theEntry.mAlong = KDSignedDistanceToLine(theFromCentre, theCrossEnd, theEntry.mPosition);
    }
    // Each list is scaled by its own range, which makes kColumnSpread a share of the slots' width
    // whatever the formation's size. The sort across must follow, because the splitting below
    // reads neighbours and ends.
    Normalise(*theList, &KDPositionEntry::mAcross);
    Normalise(*theList, &KDPositionEntry::mAlong);
    SortBy(theList->begin(), theList->end(), &KDPositionEntry::mAcross);
  }
  // Columns across the move: split the widest at its largest gap until none
  // spreads over the limit.
  std::vector<size_t> theStarts{0, theCount};
  for (bool theSplit = true; theSplit;) {
    theSplit = false;
    // Takes the first column over the limit, then starts over because the insert shifts later
    // boundaries. Slots at 0, 0.1, 0.5 and 1 split before 1, then before 0.5; theStarts ends as 0,
    // 2, 3, 4, and the pair 0.1 apart stays together.
    for (size_t c = 0; c + 1 < theStarts.size(); ++c) {
      const size_t theBegin = theStarts[c], theEnd = theStarts[c + 1];
      if (theEnd - theBegin < 2 || ioTo[theEnd - 1].mAcross - ioTo[theBegin].mAcross <= kColumnSpread) continue;
      size_t theAfter = theBegin;
      float theGap = -1.0f;
      for (size_t i = theBegin; i + 1 < theEnd; ++i) {
        const float theThis = ioTo[i + 1].mAcross - ioTo[i].mAcross;
        // The first of equal gaps wins. Both halves keep at least one entry, so the splitting
        // ends.
        if (theThis > theGap) {
          theGap = theThis;
          theAfter = i;
        }
      }
      theStarts.insert(theStarts.begin() + static_cast<std::ptrdiff_t>(c + 1), theAfter + 1);
      theSplit = true;
      break;
    }
  }
  for (size_t c = 0; c + 1 < theStarts.size(); ++c) {
    const auto theBegin = static_cast<std::ptrdiff_t>(theStarts[c]);
    const auto theEnd = static_cast<std::ptrdiff_t>(theStarts[c + 1]);
    SortBy(ioTo.begin() + theBegin, ioTo.begin() + theEnd, &KDPositionEntry::mAlong);
    // The boundaries come from ioTo but cut ioFrom at the same ranks, so each column gets as many
    // units as slots, and these are then paired front to back.
    SortBy(ioFrom.begin() + theBegin, ioFrom.begin() + theEnd, &KDPositionEntry::mAlong);
  }
}

void KDGroup::AssignSlots(std::vector<KDFormationSlot>& ioSlots) {
  std::vector<KDPositionEntry> theFrom, theTo;
  theFrom.reserve(ioSlots.size());
  theTo.reserve(ioSlots.size());
  for (size_t i = 0; i < ioSlots.size(); ++i) {
    const KDComplexUnit* theUnit = ioSlots[i].mUnit;
    // An empty slot takes part with its own position and a null unit, so the emptiness is matched
    // too and may end up on another slot.
    const GE3DPoint theAt = theUnit != nullptr ? theUnit->GetPosition() : ioSlots[i].mPosition;
    theFrom.push_back({GE2DPoint{theAt.x, theAt.y}, 0.0f, 0.0f, ioSlots[i].mUnit, static_cast<uint32_t>(i)});
    theTo.push_back({GE2DPoint{ioSlots[i].mPosition.x, ioSlots[i].mPosition.y}, 0.0f, 0.0f, nullptr,
                     static_cast<uint32_t>(i)});
  }
  MatchPositions(theFrom, theTo);
  // The units were copied into theFrom beforehand, so writing into ioSlots overwrites nothing
  // still to be read.
  for (size_t k = 0; k < theFrom.size(); ++k) ioSlots[theTo[k].mIndex].mUnit = theFrom[k].mUnit;
}

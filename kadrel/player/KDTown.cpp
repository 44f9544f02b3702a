// Towns: which buildings belong, the counters they add, merging, the coast
// test, and the roads from new buildings to the centre.
#include "kadrel/player/KDTown.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr int32_t kExcludedClassType = 35;
constexpr uint32_t kFlagNoTown = 30;
constexpr uint32_t kFlagKeepsTiles = 4;
constexpr int32_t kKindTownPart = 19;
constexpr int32_t kKindComputerOnly = 31;
constexpr int32_t kExcludedClass = 366;
constexpr int64_t kNavalSet = 354;
constexpr int64_t kAirportSet = 355;
constexpr int64_t kNoRoadSet = 283;
constexpr uint8_t kLandContinent = 1;
constexpr uint8_t kWaterContinent = 2;
constexpr int64_t kCoastDistanceSquared = 101;
constexpr int32_t kTerrainSkipA = 1;
constexpr int32_t kTerrainRoad = 2;
constexpr int32_t kTerrainSkipB = 10;
/// A player number below 17 in the top byte: the id of one of the players.
constexpr uint32_t kPlayerUnitIDLimit = 0x11000000;

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. A bare cast would cut toward
// zero and shift negative coordinates.
int32_t RoundedCoordinate(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

U2DPoint TownTileOf(const KDUnit& inUnit) { return U2DPoint{inUnit.mTileX, inUnit.mTileY}; }

bool IsWallUnit(const KDUnit& inUnit) { return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->TestFlag(kkdClassFlagWall); }

bool IsInUnitSet(const KDUnit& inUnit, int64_t inSet) {
  return inUnit.mUnitClass != nullptr && gUnitSetManager.UnitSetContainsClass(inUnit.mUnitClass->mClassID, inSet);
}

bool IsCompleteUnit(const KDUnit& inUnit) { return inUnit.mComplexUnit != nullptr && inUnit.mComplexUnit->mIsComplete != 0; }

// All zeros is the mark for a road centre not yet set, so the comparison is exact on purpose and
// needs no tolerance.
bool IsUnsetPoint(const GE3DPoint& inPoint) { return inPoint.x == 0.0f && inPoint.y == 0.0f && inPoint.z == 0.0f; }

void HoldRequest(KDPathRequest* inRequest) {
  if (inRequest != nullptr) inRequest->Reference();
}

// Takes the pointer by reference to clear it, so that a second release of the same record does
// nothing.
void ReleaseRequest(KDPathRequest*& ioRequest) {
  if (ioRequest != nullptr) ioRequest->Dereference();
  ioRequest = nullptr;
}

}  // namespace

// ------------------------------------------------------------ road records

KDTownRoadRequest::KDTownRoadRequest(const KDTownRoadRequest& inOther)
    : mBuildingPosition(inOther.mBuildingPosition),
      mRoadCentre(inOther.mRoadCentre),
      mRequestTime(inOther.mRequestTime),
      mUnitID(inOther.mUnitID),
      mRequest(inOther.mRequest),
      mStart(inOther.mStart),
      mGoal(inOther.mGoal) {
  // The copy shares the request and needs a reference of its own. mRoadRequests copies its records
  // when it grows, and the destructors of the old ones each release one.
  HoldRequest(mRequest);
}

KDTownRoadRequest& KDTownRoadRequest::operator=(const KDTownRoadRequest& inOther) {
  if (this == &inOther) return *this;
  // The new request gains its reference before the old one loses its own, so the count of a
  // request shared by both records does not dip on the way.
  HoldRequest(inOther.mRequest);
  ReleaseRequest(mRequest);
  mBuildingPosition = inOther.mBuildingPosition;
  mRoadCentre = inOther.mRoadCentre;
  mRequestTime = inOther.mRequestTime;
  mUnitID = inOther.mUnitID;
  mRequest = inOther.mRequest;
  mStart = inOther.mStart;
  mGoal = inOther.mGoal;
  return *this;
}

// Erasing a record from mRoadRequests is therefore enough to let its request go.
KDTownRoadRequest::~KDTownRoadRequest() { ReleaseRequest(mRequest); }

// ------------------------------------------------------------------- town

KDTown::KDTown(KDPlayer* inOwner, int32_t inTownID) : mOwner(inOwner), mTownID(inTownID) {
  SetAreaKind(kkdaiakTown);
  ResetCounters();
}

KDTown::~KDTown() { ResetCounters(); }

// Resets the numbers and the accepted distance only; the lists, the region and the road centre
// stay as they are.
void KDTown::ResetCounters() {
  mTownCost = mWallCount = mMilitaryBuildingCount = mSpecialBuildingCount = 0;
  mNavalBuildingCount = mAirportCount = mBuildingCount = mIsCoastal = 0;
  mAcceptableDistance = kAcceptableDistance;
}

// Judges the unit by its class, owner kind and ground. Completeness and belonging to this town's
// owner are tested in AcceptsBuilding.
bool KDTown::IsTownBuilding(const KDUnit& inUnit) {
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (inUnit.mTile == nullptr || theClass == nullptr) return false;
  const KDPlayerClassValues& theValues = KDGetPlayerClassValues(theClass);
  if (theValues.mUnitType == kExcludedClassType || theClass->TestFlag(kFlagNoTown)) return false;
  // Kind 19 may stand in a town although its class is not a building class.
  if (!IsBuildingClass(inUnit.mUnitClass) && theClass->mKind != kKindTownPart) return false;
  // The class value that keeps most buildings out of towns is not in the
  // class record we read: only the computer players' kind-31 buildings are
  // held apart.
  const KDPlayer* const theOwner = inUnit.GetOwner();
  if (theClass->mKind == kKindComputerOnly && (theOwner == nullptr || !theOwner->IsComputerPlayer())) return false;
  if (theClass->mClassID == kExcludedClass) return false;
  // Walls join the towns of players who are not computer players; a wall without an owner is
  // refused.
  if (IsWallUnit(inUnit) && (theOwner == nullptr || theOwner->IsComputerPlayer())) return false;
  const KDAIContinent* const theContinent = gContinentManager.GetContinentAtTile(inUnit.mTileX, inUnit.mTileY);
  return theContinent != nullptr && theContinent->GetKind() == kLandContinent;
}

bool KDTown::IsBuildingClass(KDUnitClass* inClass) {
  return inClass != nullptr && (KDGetPlayerClassValues(inClass).mIsBuilding || inClass->IsBuilding());
}

bool KDTown::HullContains(const U2DPoint& inPoint) const {
  // The order matters: an empty outline is ruled out first, then the rectangle turns away distant
  // points before the outline test is made.
  return !mOutline.GetVertices().empty() && mOutline.GetBoundingRectangle().Contains(inPoint) &&
         mOutline.ContainsPoint(inPoint);
}

int64_t KDTown::DistanceSquaredTo(const U2DPoint& inPoint) const {
  return KDAISquaredDistance(inPoint, GetClosestPoint(inPoint));
}

U2DPoint KDTown::GetCentrePoint() const { return mOutline.GetCentroid(); }

bool KDTown::HasBuilding(uint32_t inUnitID) const {
  // Relies on mBuildingIDs being ascending. RejoinBuilding and MergeFrom keep that order, and any
  // new code that adds ids must do so too.
  return std::binary_search(mBuildingIDs.begin(), mBuildingIDs.end(), inUnitID);
}

bool KDTown::AcceptsBuilding(const KDUnit& inUnit) const {
  if (inUnit.GetOwner() != mOwner || !IsCompleteUnit(inUnit) || !IsTownBuilding(inUnit)) return false;
  // A town without tiles has no region or outline to compare with, so any building that passed the
  // first test is welcome.
  if (GetPointCount() == 0) return true;
  const U2DPoint theTile = TownTileOf(inUnit);
  // Another region refuses the building however near it lies. A region of 0 is not yet known and
  // skips the test.
  if (mRegionId != 0 && gContinentManager.GetRegionId(theTile) != mRegionId) return false;
  if (HullContains(theTile)) return true;
  // With the default of 256, a building 16 tiles straight away from the nearest tile still joins
  // (256), while one at 16 by 1 does not (257).
  return DistanceSquaredTo(theTile) <= mAcceptableDistance;
}

// Works from the unit's class as it is now and stores nothing per building. A class that changes
// between joining and leaving therefore gives other numbers, which is why RemoveBuilding stops its
// counters at zero.
KDTown::Contribution KDTown::ContributionOf(const KDUnit& inUnit) {
  Contribution c;
  const KDPlayerClassValues& theValues = KDGetPlayerClassValues(inUnit.mUnitClass);
  c.mCost = theValues.mInfluence;
  // Military is the default: a building counts as such unless it is a wall or has an ability kind.
  c.mMilitary = true;
  if (IsWallUnit(inUnit)) {
    c.mWall = true;
    // A wall brings a tenth of its influence, with the fraction dropped: 25 becomes 2.
    c.mCost = static_cast<int32_t>(static_cast<float>(c.mCost) * 0.1f);
    c.mMilitary = false;
  }
  c.mNaval = IsInUnitSet(inUnit, kNavalSet);
  c.mAirport = inUnit.mUnitClass != nullptr && gUnitSetManager.UnitSetContainsClass(inUnit.mUnitClass->mKind, kAirportSet);
  // A class whose technology is of the ability kind names its ability.
  if (theValues.mAbilityKind != 0) {
    c.mSpecial = true;
    c.mMilitary = false;
  }
  return c;
}

bool KDTown::AddBuilding(KDComplexUnit& ioUnit) {
  // The first building of an empty town goes in without the acceptance test, so the caller chooses
  // who may found a town.
  if (GetPointCount() != 0 && !AcceptsBuilding(ioUnit)) return false;
  return RejoinBuilding(ioUnit);
}

bool KDTown::RejoinBuilding(KDComplexUnit& ioUnit) {
  // Refusing an id already listed keeps a building from being counted twice.
  if (ioUnit.mUnitID == kRTSNoUnitID || HasBuilding(ioUnit.mUnitID)) return false;
  // Inserted at its sorted place, so 5 goes between 3 and 8; HasBuilding searches by halves and
  // would miss ids in a list out of order.
  mBuildingIDs.insert(std::upper_bound(mBuildingIDs.begin(), mBuildingIDs.end(), ioUnit.mUnitID), ioUnit.mUnitID);
  AddPoint(TownTileOf(ioUnit));
  // An unfinished building can get here, as this path makes no acceptance test; it joins but asks
  // for no road. The founding building of a town without a centre becomes the centre instead.
  if (ioUnit.mIsComplete != 0 && NeedsRoad(ioUnit)) RequestRoad(ioUnit);
  const Contribution c = ContributionOf(ioUnit);
  mWallCount += c.mWall ? 1 : 0;
  mNavalBuildingCount += c.mNaval ? 1 : 0;
  mAirportCount += c.mAirport ? 1 : 0;
  mSpecialBuildingCount += c.mSpecial ? 1 : 0;
  // Raised for every building, walls included. The other counters overlap: a building of the naval
  // set with no ability counts as both naval and military.
  mBuildingCount += 1;
  mMilitaryBuildingCount += c.mMilitary ? 1 : 0;
  mTownCost += c.mCost;
  return true;
}

bool KDTown::RemoveBuilding(KDComplexUnit& ioUnit) {
  // The building may have changed since it joined (incomplete again,
  // converted, moved off its tile): being listed is what counts, or its id,
  // counters and tile would stay with the town for ever.
  const auto theListed = std::lower_bound(mBuildingIDs.begin(), mBuildingIDs.end(), ioUnit.mUnitID);
  if (theListed == mBuildingIDs.end() || *theListed != ioUnit.mUnitID) return false;
  mBuildingIDs.erase(theListed);
  // Worked out afresh, so it can differ from what the building added when it joined. Lower leaves
  // a counter at zero rather than letting it turn negative.
  const Contribution c = ContributionOf(ioUnit);
  const auto Lower = [](int32_t& ioCounter, bool inRaised) {
    if (inRaised && ioCounter > 0) --ioCounter;
  };
  Lower(mWallCount, c.mWall);
  Lower(mNavalBuildingCount, c.mNaval);
  Lower(mAirportCount, c.mAirport);
  Lower(mSpecialBuildingCount, c.mSpecial);
  Lower(mBuildingCount, true);
  Lower(mMilitaryBuildingCount, c.mMilitary);
  // The same floor for the cost: taking 50 from a town cost of 30 leaves 0.
  mTownCost = c.mCost < mTownCost ? mTownCost - c.mCost : 0;
  // Classes with this flag leave their tile in the town's area after the building itself has gone.
  if (ioUnit.mUnitClass != nullptr && ioUnit.mUnitClass->TestFlag(kFlagKeepsTiles)) return true;
  // The id and counters are already gone here; the result tells whether the building's present
  // tile was one of the town's points.
  return RemovePoint(TownTileOf(ioUnit));
}

bool KDTown::NeedsRoad(const KDUnit& inUnit) const {
  if (IsInUnitSet(inUnit, kNoRoadSet)) return false;
  // The road-exempt class value is not in the class record we read.
  return true;
}

bool KDTown::AddPoint(const U2DPoint& inPoint) {
  // The first tile fixes the town's region, and AcceptsBuilding holds later buildings to it.
  // RemovePoint does not reset it.
  if (mRegionId == 0) mRegionId = gContinentManager.GetRegionId(inPoint);
  InsertPoints({inPoint});
  // The coast search is skipped for each tile while a saved game loads, so mIsCoastal keeps its
  // value until a later UpdateCoastal.
  if (!gWorld.mLoadingSavedGame) UpdateCoastal();
  return true;
}

bool KDTown::RemovePoint(const U2DPoint& inPoint) {
  if (!mPoints.Contains(inPoint)) return false;
  ErasePoints({inPoint});
  // Also skipped while the world is being cleared, when tiles go one after another and the answer
  // would serve nobody.
  if (!gWorld.mLoadingSavedGame && !gWorld.mClearing) UpdateCoastal();
  return true;
}

bool KDTown::UpdateCoastal() {
  // Cleared first, so the early return for a town without tiles or region leaves it not coastal.
  mIsCoastal = 0;
  if (mRegionId == 0 || GetPointCount() == 0) return false;
  std::vector<uint16_t> theAdjacent;
  gContinentManager.GetAdjacentRegionIds(mRegionId, theAdjacent);
  // The regions come from the last id down; the list is walked as given.
  for (uint16_t theId : theAdjacent) {
    if (mIsCoastal != 0) break;
    const KDAIContinent* const theWater = gContinentManager.GetContinentById(theId);
    if (theWater == nullptr || theWater->GetKind() != kWaterContinent) continue;
    U2DPoint theOwn;
    U2DPoint theOther;
    if (!FindClosestPoints(*theWater, theOwn, theOther)) continue;
    // Strictly below 101: water 6 by 8 tiles away (100) makes a coastal town, water 10 by 1 away
    // (101) does not. One near water area is enough and ends the walk.
    if (KDAISquaredDistance(theOwn, theOther) < kCoastDistanceSquared) mIsCoastal = 1;
  }
  return mIsCoastal != 0;
}

// Gives the first match in the order of the owner's unit list, or null. Unfinished buildings, kind
// 31 and those with waypoints are passed over.
KDComplexUnit* KDTown::FindCentreBuilding(const U2DPoint& inTile) const {
  if (mOwner == nullptr) return nullptr;
  for (RTSUnit* u = mOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    auto* const theUnit = static_cast<KDUnit*>(u)->mComplexUnit;
    if (theUnit == nullptr || theUnit->mTileX != inTile.mX || theUnit->mTileY != inTile.mY) continue;
    if (theUnit->mIsComplete == 0 || theUnit->mUnitClass == nullptr) continue;
    if (!IsBuildingClass(theUnit->mUnitClass) || theUnit->mUnitClass->mKind == kKindComputerOnly) continue;
    if (theUnit->mWaypoints.empty()) return theUnit;
  }
  return nullptr;
}

// Reads the other town without emptying it, so its counters, ids and tiles remain there and the
// caller has to retire it.
void KDTown::MergeFrom(KDTown& ioOther) {
  // The counters are plainly added, while the ids below are united. The two towns must not share a
  // building, or it would be listed once and counted twice.
  mWallCount += ioOther.mWallCount;
  mMilitaryBuildingCount += ioOther.mMilitaryBuildingCount;
  mSpecialBuildingCount += ioOther.mSpecialBuildingCount;
  mNavalBuildingCount += ioOther.mNavalBuildingCount;
  mAirportCount += ioOther.mAirportCount;
  mBuildingCount += ioOther.mBuildingCount;
  mTownCost += ioOther.mTownCost;
  std::vector<uint32_t> theIDs;
  // Needs both lists ascending and gives an ascending one: {3, 8} and {5, 8} become {3, 5, 8}.
  std::set_union(mBuildingIDs.begin(), mBuildingIDs.end(), ioOther.mBuildingIDs.begin(), ioOther.mBuildingIDs.end(),
                 std::back_inserter(theIDs));
  mBuildingIDs.swap(theIDs);
  std::vector<U2DPoint> theTiles;
  ioOther.mPoints.BuildPointList(theTiles, true);
  // The tiles go in as one batch, without AddPoint's region and coast steps for each of them.
  InsertPoints(theTiles);
  mPendingRoads.insert(mPendingRoads.end(), ioOther.mPendingRoads.begin(), ioOther.mPendingRoads.end());
  // A road joins the two centres, laid from whichever centre has a building.
  const GE3DPoint theOwnCentre = mRoadCentre;
  const auto Join = [&](const GE3DPoint& inFrom, const GE3DPoint& inTo) {
    KDComplexUnit* const theBuilding = FindCentreBuilding(U2DPoint{RoundedCoordinate(inFrom.x), RoundedCoordinate(inFrom.y)});
    if (theBuilding == nullptr) return false;
    // RequestRoad takes its goal from mRoadCentre, so the far centre is lent to it for the call
    // and the town's own is put back afterwards.
    mRoadCentre = inTo;
    // With the goal unset, RequestRoad would take the building as the new centre instead of asking
    // for a road.
    if (!IsUnsetPoint(inTo) && NeedsRoad(*theBuilding)) RequestRoad(*theBuilding);
    mRoadCentre = theOwnCentre;
    return true;
  };
  // Join answers true once it has found a building, whether or not a road was asked for, so the
  // second direction is tried only when the town's own centre has none.
  if (!Join(theOwnCentre, ioOther.mRoadCentre)) Join(ioOther.mRoadCentre, theOwnCentre);
  if (IsUnsetPoint(mRoadCentre)) mRoadCentre = ioOther.mRoadCentre;
}

bool KDTown::RequestRoad(KDComplexUnit& ioBuilding) {
  // The first building to ask becomes the centre and needs no road. This comes before the loading
  // test, so towns gathered again from a saved game get a centre too.
  if (IsUnsetPoint(mRoadCentre)) {
    mRoadCentre = ioBuilding.mPosition;
    return true;
  }
  if (gWorld.mLoadingSavedGame || mOwner == nullptr || mOwner->mBuildRoads == 0) return false;
  // A building replaced this tick is on its way out.
  if (gPhysicsThread != nullptr && gPhysicsThread->GetUnitReplacementKind(&ioBuilding) != KDPhysics::kNotReplaced) return false;
  if (gPathManager.AreRoadsPaused()) {
    // Only the id is kept, as the unit may be gone by the time ProcessPendingRoads looks it up and
    // asks again.
    mPendingRoads.push_back(ioBuilding.mUnitID);
    return false;
  }
  KDTownRoadRequest theRecord;
  theRecord.mBuildingPosition = ioBuilding.mPosition;
  theRecord.mRoadCentre = mRoadCentre;
  theRecord.mRequestTime = KDGetGameClock();
  theRecord.mUnitID = ioBuilding.mUnitID;
  theRecord.mStart = TownTileOf(ioBuilding);
  // Rounded in the same way as the path's points in OnRoadPathFound, which compares the path's end
  // with this tile.
  theRecord.mGoal = U2DPoint{RoundedCoordinate(mRoadCentre.x), RoundedCoordinate(mRoadCentre.y)};
  KDUnitClass* const theWalker = KDGetUnitClass(mOwner->GetCivSpecificUnitClassID(0));
  auto* const theModifier = new KDAIPathGoalBuildRoadway(theWalker);
  auto* const theCallback =
      new KDPRRoadPathCompletedCallback(theRecord.mBuildingPosition, theRecord.mRoadCentre, theRecord.mRequestTime,
                                        mTownID, static_cast<int32_t>(mOwner->GetNumber()));
  ioBuilding.ClearWaypoints();
  // The record is listed before the search: a search finished at once
  // reports back through the callback before the request is returned.
  mRoadRequests.push_back(theRecord);
  // An index and not a pointer, since an answer given during the search may erase the record from
  // the vector.
  const size_t theIndex = mRoadRequests.size() - 1;
  mAwaitingRequest = true;
  KDPathRequest* const theRequest = gPathManager.RequestPath(&ioBuilding, theRecord.mStart, theRecord.mGoal, false, nullptr,
                                                             theModifier, theModifier, theCallback, -1, false, true,
                                                             true, 2.5f);
  // The references from creation end here; whatever still needs the modifier or the callback after
  // RequestPath has to hold its own.
  theModifier->Dereference();
  theCallback->Dereference();
  // OnRoadPathFound clears mAwaitingRequest when it answers from within the search. Still set
  // means the answer is yet to come, and the record must know its request to be found then.
  if (mAwaitingRequest && theIndex < mRoadRequests.size()) {
    // Not answered yet: the record keeps the request (made with one
    // reference, which the record now holds).
    mRoadRequests[theIndex].mRequest = theRequest;
  } else if (theRequest != nullptr) {
    // The answer has already come and its record is erased, so nobody is left to hold the
    // reference from creation and it is dropped here.
    theRequest->Dereference();
  }
  mAwaitingRequest = false;
  return false;
}

void KDTown::ProcessPendingRoads() {
  // While roads are paused the waiting ones stay: dropping them would leave
  // those buildings without a road for good.
  if (gPathManager.AreRoadsPaused()) return;
  std::vector<uint32_t> thePending;
  // The list is emptied before the loop because RequestRoad may append to mPendingRoads again,
  // which would upset a walk over that same list.
  thePending.swap(mPendingRoads);
  // The building that was put off last is served first.
  for (auto theID = thePending.rbegin(); theID != thePending.rend(); ++theID) {
    auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(*theID));
    KDComplexUnit* const theBuilding = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    // A building that is gone, no longer valid or outside the outline is dropped for good and not
    // put back on the list.
    if (theBuilding == nullptr || !theBuilding->mIsValid || !HullContains(TownTileOf(*theBuilding))) continue;
    RequestRoad(*theBuilding);
  }
}

void KDTown::OnRoadPathFound(KDPathRequest& inRequest, const std::vector<GE3DPoint>& inPath) {
  // A search finished inside RequestRoad answers before its record holds the
  // request: that record is the newest one.
  auto theRecord = std::find_if(mRoadRequests.begin(), mRoadRequests.end(),
                                [&](const KDTownRoadRequest& inRecord) { return inRecord.mRequest == &inRequest; });
  // Falls back to the newest record only while RequestRoad is waiting; at other times an unknown
  // request belongs to no record here and is ignored below.
  if (theRecord == mRoadRequests.end() && mAwaitingRequest && !mRoadRequests.empty()) {
    theRecord = mRoadRequests.end() - 1;
    // Tells RequestRoad that its record has been answered, so that it does not store the request
    // in it.
    mAwaitingRequest = false;
  }
  if (theRecord == mRoadRequests.end()) return;
  // An answer without a path lays nothing; the record goes all the same, as
  // no second answer comes and it holds the building through the request.
  if (inPath.empty()) {
    // Erasing the record releases its reference to the request.
    mRoadRequests.erase(theRecord);
    return;
  }
  // Whether the path ends beside its goal; a path of a unit that is gone
  // (and not a player's) counts as not reaching it.
  bool theAdjacent = false;
  const bool theKnown = gWorld.FindUnit(theRecord->mUnitID) != nullptr || theRecord->mUnitID < kPlayerUnitIDLimit;
  if (theKnown) {
    const GE3DPoint& theEnd = inPath.front();  // the path lists its end first
    // Both tests allow a difference of one tile, diagonals included: for a goal of (10, 10), an
    // end at (11, 9) is beside it and one at (12, 10) is not.
    theAdjacent = std::abs(RoundedCoordinate(theEnd.x) - theRecord->mGoal.mX) <= 1 && std::abs(RoundedCoordinate(theEnd.y) - theRecord->mGoal.mY) < 2;
  }
  auto* const theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  // Without a map of the expected type nothing is painted, but the record is still erased at the
  // end.
  const int32_t theRoad = theMap != nullptr ? theMap->GetRoadTerrain() : -1;
  // From the building toward the centre.
  for (auto thePoint = inPath.rbegin(); thePoint != inPath.rend() && theMap != nullptr; ++thePoint) {
    const int32_t x = RoundedCoordinate(thePoint->x);
    const int32_t y = RoundedCoordinate(thePoint->y);
    const RTSTile* const theTile = theMap->GetTile(x, y);
    if (theTile == nullptr) continue;
    const int32_t theType = theTile->GetTerrainType();
    // These two terrain types keep their ground, and the road goes on behind them.
    if (theType == kTerrainSkipA || theType == kTerrainSkipB) continue;
    // A path that falls short of its goal stops at the first road tile it meets, having joined an
    // existing road. One that reaches the goal is followed to its end.
    if (theType == kTerrainRoad && !theAdjacent) break;
    if (theRoad >= 0) {
      // The rectangle has equal corners, so one tile is painted at a time.
      theMap->PaintTerrainInRectangle(x, x, y, y, theRoad, mOwner != nullptr && mOwner->IsLocalPlayer(),
                                      mOwner != nullptr ? static_cast<int32_t>(mOwner->GetNumber()) : 0);
    }
  }
  // This may give up the last reference to the request, so neither inRequest nor theRecord may be
  // used after it.
  mRoadRequests.erase(theRecord);
}

// A plain sum, so the order of its terms does not matter. Building ids enter by their number
// alone: two towns listing different ids can give the same value.
int32_t KDTown::GetSyncValue() const {
  const U2DPoint theCentre = GetCentrePoint();
  uint32_t theSum = static_cast<uint32_t>(mTownID) + static_cast<uint32_t>(mBuildingIDs.size()) +
                    static_cast<uint32_t>(mPatrolGoals.size()) + (mOwner != nullptr ? mOwner->GetNumber() : 0u);
  for (int32_t theValue : {mAcceptableDistance, mBuildingCount, mAirportCount, mNavalBuildingCount, mSpecialBuildingCount,
                           mMilitaryBuildingCount, mWallCount, mTownCost, theCentre.mY, theCentre.mX}) {
    // Added as unsigned, where an overflow wraps in a defined way; a signed sum would not.
    theSum += static_cast<uint32_t>(theValue);
  }
  // The flag counts only when it is exactly 1, as in the dump below.
  theSum += mIsCoastal == 1 ? 1u : 0u;
  return static_cast<int32_t>(theSum);
}

// Appends to ioText and keeps what is there, so several towns can be written one after another
// into the same text.
void KDTown::DumpOOSInformation(std::string& ioText) const {
  const U2DPoint theCentre = GetCentrePoint();
  const struct {
    const char* mLabel;
    int32_t mValue;
  } theLines[] = {
      {"Town ID", mTownID},
      {"Buildings In Town", static_cast<int32_t>(mBuildingIDs.size())},
      {"Town Patrol Goals", static_cast<int32_t>(mPatrolGoals.size())},
      {"Town Player Number", mOwner != nullptr ? static_cast<int32_t>(mOwner->GetNumber()) : 0},
      {"Town Cost", mTownCost},
      {"Wall Count", mWallCount},
      {"Military Building Count", mMilitaryBuildingCount},
      {"Naval Producing Buildings", mNavalBuildingCount},
      {"Airports In Town", mAirportCount},
      {"Area Effect Buildings", mBuildingCount},
      {"Acceptable Distance To Town", mAcceptableDistance},
      {"Coastal Town", mIsCoastal == 1 ? 1 : 0},
      {"Town Center Point X", theCentre.mX},
      {"Town Center Point Y", theCentre.mY},
  };
  char theLine[128];
  for (const auto& l : theLines) {
    // The value is padded to six places, so 42 gets four spaces before it. snprintf cuts a line
    // too long for the buffer and still ends it with a zero.
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  %s:    %6d\n", l.mLabel, static_cast<int>(l.mValue));
    ioText += theLine;
  }
}

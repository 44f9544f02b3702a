// Land route planning: the route-planner weights, the path request, the
// review of a finished route, the route check against enemy walls and
// gates, the wall re-check, the landing tiles and the target gathering.
#include "kadrel/ai/KDCPASGLand.h"

#include <algorithm>

#include "kadrel/ai/KDAIAStarPathGraphGoal.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDCPASGTransport.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
// A value of KDUnitClass::mKind, not to be confused with the sub-sector kinds 12 to 14 that
// RouteIsWallKind tests; a gate has this class kind and stands on a sub-sector of kind 14.
constexpr int32_t kRouteGateClassKind = 25;
// Both limits reach RequestAutoPath unchanged through FindWallAvoidingPath, whereas PlanRoute
// passes -1 in the same place for the full route.
constexpr int32_t kRouteCheckLimit = 10;
constexpr int32_t kWallRecheckLimit = 12;

// Expects a sub-sector kind, both ends included: 11 gives false, 12 and 14 give true.
bool RouteIsWallKind(int32_t inKind) { return inKind >= 12 && inKind <= 14; }

/// A wall piece: a class of the wall family that is not a gate.
bool RouteIsWallClass(KDUnitClass& inClass) { return !inClass.IsNotWallOrGate() && inClass.mKind != kRouteGateClassKind; }

/// The units that stand on (or, for larger units, overlap) the tile.
std::vector<KDComplexUnit*> RouteUnitsOnTile(const U2DPoint& inPoint) {
  // One tile serves as both corners of the rectangle, and the filter accepts everything, so
  // callers must themselves screen out dead units, null classes and owners that do not matter.
  std::vector<KDUnit*> theUnits;
  KDGatherUnitsInRectangle(inPoint.mX, inPoint.mY, inPoint.mX, inPoint.mY, theUnits,
                           [](const KDComplexUnit&) { return true; }, false);
  std::vector<KDComplexUnit*> theComplex;
  for (KDUnit* theUnit : theUnits) {
    // Units without a complex part are left out, so callers may use the returned pointers without
    // a null test.
    if (theUnit->mComplexUnit != nullptr) theComplex.push_back(theUnit->mComplexUnit);
  }
  return theComplex;
}

bool RouteTileExists(const U2DPoint& inPoint) {
  return gWorld.mMap != nullptr && gWorld.mMap->GetTile(inPoint.mX, inPoint.mY) != nullptr;
}

// The products are formed in 64 bits, so squares of long distances do not overflow. Squares order
// the same way as distances, so no root is taken; limits must be squared too, as with the 9 that
// stands for three tiles in GatherTargetsInRect.
int64_t RouteDistanceSquared(const U2DPoint& a, const U2DPoint& b) {
  const int64_t dx = a.mX - b.mX, dy = a.mY - b.mY;
  return dx * dx + dy * dy;
}

// The point (0, 0) means "not set" for the staging point and a computed centre. Both parts must be
// zero: (0, 5) is a set point.
bool RouteIsZero(const U2DPoint& inPoint) { return inPoint.mX == 0 && inPoint.mY == 0; }

/// Whether the unit stands on a landmass other than the army's own: soldiers
/// on foot cannot get there, however long they keep it as a target, and it
/// would hold them fighting on the shore instead of calling a ship.
bool RouteIsOnOtherLandmass(const KDUnit& inUnit, uint16_t inHome) {
  // Without a known home no unit can be called foreign, so none is screened out. An unknown
  // continent, one that is not land and one with graph id 0 are likewise let through below.
  if (inHome == 0) return false;
  const KDAIContinent* const theContinent = gContinentManager.GetContinentOfUnit(&inUnit);
  return theContinent != nullptr && theContinent->GetKind() == kkdaickLand && theContinent->GetGraphId() != 0 &&
         theContinent->GetGraphId() != inHome;
}
}  // namespace

// Weights and the request ------------------------------------------------------------

void KDCPASGLand::FillRoutePlannerParams(const U2DPoint& inFrom, const U2DPoint& inTo, Weights& outWeights) {
  // 1.0 is the neutral value. PlanRoute opens additional sub-sector kinds when weight 0, 1 or 5
  // differs from it, so changing one of these also changes where the search may go, not just what
  // it costs.
  outWeights.fill(1.0f);
  outWeights[6] = 0.0f;
  outWeights[3] = EstimateReadiness2();
  outWeights[2] = EstimateReadiness();
  // Stays null without a player, a tech tree or the class; the route between regions then leaves
  // weight 5 at 1.0 and PlanRoute does not open kind 3 for it.
  const KDTechTreeNode* theTech = nullptr;
  if (mPlayer != nullptr && mPlayer->mTechTree != nullptr) {
    const KDUnitClass* const theClass = KDGetUnitClass(mPlayer->GetCivSpecificUnitClassID(41));
    if (theClass != nullptr) theTech = mPlayer->mTechTree->GetDatabaseRecord(theClass->mTechTreeID);
  }
  bool theDrawn = false;
  if (outWeights[3] == 1.0f) {
    // Beside a wall and water the walls and gates are cheap to go through.
    const KDAIPathSubSector* const theFrom = gContinentManager.GetPathSubSectorAtPoint(inFrom);
    bool theWall = false, theWater = false;
    if (theFrom != nullptr) {
      for (const KDAIPathSubSector* theNeighbour : theFrom->GetNeighbours()) {
        if (theNeighbour == nullptr) continue;
        const int32_t k = theNeighbour->GetKind();
        theWall = theWall || k == 13;
        theWater = theWater || k == 2 || (k >= 7 && k <= 11);
      }
    }
    if (theWall && theWater) {
      // A draw of 0.5 gives 0.02 + 0.065 = 0.085. The two weights are drawn separately, so they
      // usually differ.
      outWeights[3] = 0.02f + KDCPASGRandomFloat() * 0.13f;
      outWeights[2] = 0.02f + KDCPASGRandomFloat() * 0.13f;
      // Remembered because a cheap way through the walls makes the water route less wanted: within
      // one region it must then pass an additional draw above 0.8.
      theDrawn = true;
    }
  }
  int32_t theHelicopterRiders = 0, theNavalRiders = 0, theFlagged = 0;
  float theSum = 0.0f;
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    const KDComplexUnit* const theUnit = theController->mUnit;
    const KDUnitClass* const theClass = theUnit != nullptr ? theUnit->mUnitClass : nullptr;
    if (theClass != nullptr) {
      // While air transport is refused no helicopter rider is counted, which keeps weight 5 at
      // 1.0. ReviewRoute clears the refusal once a route is reviewed.
      if (mAirTransportRefused == 0 && MayRide(*theClass, 34)) ++theHelicopterRiders;
      if (MayRide(*theClass, 36)) ++theNavalRiders;
    }
    theSum += theController->mWeightB * 1.23f;
  }
  // Counting at least one unit keeps the divisions below valid for an empty subgroup.
  const float theUnits = static_cast<float>(std::max<size_t>(mUnits.size(), 1));
  const int32_t theEpoch = mPlayer != nullptr && mPlayer->mTechTree != nullptr ? mPlayer->mTechTree->mCurrentEpoch : 0;
  if (gContinentManager.GetRegionId(inFrom) == gContinentManager.GetRegionId(inTo)) {
    // The tests stop at the first that fails, so their order also decides how many random numbers
    // are drawn. Moving a draw forward changes the sequence for whatever draws next.
    if (theEpoch > 0 && theNavalRiders > 0 && (mModeValue == 2 || mModeValue == 0) && KDCPASGRandomFloat() > 0.15f &&
        (!theDrawn || KDCPASGRandomFloat() > 0.8f) && theSum != 0.0f) {
      // The higher the average weight of the units, the cheaper the crossing. Four units with
      // mWeightB 0.5 sum to 2.46, an average of 0.615, so the weight becomes 0.385; averages above
      // 1 are held at 0.
      outWeights[1] = std::max(0.0f, 1.0f - theSum / theUnits);
    }
    if (theEpoch >= 11 && theHelicopterRiders > 0 && KDCPASGRandomFloat() > 0.15f && theSum != 0.0f) {
      outWeights[5] = std::max(0.0f, 1.0f - theSum / theUnits);
    }
  } else {
    // Between regions a crossing is needed, so water is made cheap without a draw and whatever the
    // epoch. Weight 5 drops to exactly 0 only with riders and the researched tech, and PlanRoute
    // passes that zero on to the planner as a flag.
    outWeights[1] = 0.02f;
    if (theHelicopterRiders > 0 && theTech != nullptr && theTech->mIsResearched != 0) outWeights[5] = 0.0f;
  }
  if (outWeights[1] != 1.0f) {
    // Units that can cross kind 2 themselves pay nothing for it. For the others a weight that fell
    // to 0 is raised to 0.02, so a crossing that needs a transport keeps some cost. Weights such
    // as 0.385 stay as they are.
    if (IsKindPassable(2)) {
      outWeights[1] = 0.0f;
    } else if (outWeights[1] == 0.0f) {
      outWeights[1] = 0.02f;
    }
  }
  // No unit flag marks forest walkers yet, so only an empty subgroup counts
  // every unit as one.
  if (theFlagged == static_cast<int32_t>(mUnits.size())) outWeights[0] = 0.0f;
}

void KDCPASGLand::MakePassability(KDPathKindTable& outKinds) const {
  // Copies the whole of mPassability, so the table must be at least as long. Callers then adjust
  // their own copy, never the subgroup's kinds.
  std::copy(std::begin(mPassability), std::end(mPassability), outKinds.begin());
}

void KDCPASGLand::PlanRoute(const U2DPoint& inFrom, const U2DPoint& inTo) {
  // Weights come first because they decide which kinds are opened below. The passability table
  // says where the search may go, the planner what each step costs.
  Weights theWeights{};
  FillRoutePlannerParams(inFrom, inTo, theWeights);
  KDPathPassability thePassability;
  MakePassability(thePassability.mKinds);
  // Walls and gates are opened even though units cannot walk through them: the route may lead to a
  // barrier, which CheckRoute later finds and turns into a staging point.
  thePassability.mKinds[13] = thePassability.mKinds[14] = 1;
  if (theWeights[1] != 1.0f) {
    // Water and the kinds 7 to 11 are opened together, for units that may have to be carried
    // there; ReviewRoute later cuts the route at the first such water and asks for a transport.
    for (const int32_t k : {2, 7, 8, 9, 10, 11}) thePassability.mKinds[static_cast<size_t>(k)] = 1;
  }
  if (theWeights[5] != 1.0f) thePassability.mKinds[3] = 1;
  if (theWeights[0] != 1.0f) thePassability.mKinds[4] = 1;
  // The old waypoints and the pending request go before a new request is stored, so no result of
  // an earlier plan can be taken for this one.
  mRoute.clear();
  ReleasePathRequest();
  auto* const thePlanner = new KDAIGPGModifierLandAttackSubGroupRoutePlanner(
      *this, gContinentManager.GetRegionId(inFrom), gContinentManager.GetRegionId(inTo), theWeights[5] == 0.0f,
      theWeights.data());
  const int32_t thePlayer = mPlayer != nullptr ? static_cast<int32_t>(mPlayer->GetNumber()) : 0;
  // Only starts the search: mRoute stays empty until FollowPathResult takes the finished route
  // over. FindWallAvoidingPath passes true as the last argument instead and reads its result at
  // once.
  mPathRequest = gPathManager.RequestAutoPath(thePlayer, inFrom, inTo, thePassability, 2, -1, thePlanner, false);
  // Gives up the reference held since creation; the planner must not be used here after this.
  thePlanner->Dereference();
}

// Reviewing a finished route -------------------------------------------------------------

void KDCPASGLand::ReviewRoute() {
  mAirTransportRefused = 0;
  // Cleared on each review, so without a crossing both points read as (0, 0) and no crossing of an
  // earlier route lingers.
  mCrossingStart = mCrossingEnd = U2DPoint{0, 0};
  const uint16_t theHome = GetDominantContinent();
  int32_t theDropped = 0;
  bool theGate = false;
  const KDAIPathSubSector* thePrevious = nullptr;
  // The index is moved by hand: a kept waypoint advances it, while an erased one does not, because
  // the next waypoint slides into its place.
  for (size_t i = 0; i < mRoute.size();) {
    const U2DPoint thePoint = mRoute[i].mPoint;
    const KDAIPathSubSector* const theSubSector = gContinentManager.GetPathSubSectorAtPoint(thePoint);
    // A waypoint with no known sub-sector is kept, and thePrevious still names the last one that
    // had a sub-sector.
    if (theSubSector == nullptr) {
      ++i;
      continue;
    }
    const KDAIContinent* const theContinent = gContinentManager.GetContinentAtPoint(thePoint);
    const int32_t theContinentKind = theContinent != nullptr ? theContinent->GetKind() : 0;
    if (theContinent != nullptr && theContinent->GetGraphId() != theHome && theContinentKind != kkdaickLand &&
        theContinentKind != kkdaickEdge) {
      // Units that can cross this water or cliff themselves need no transport, so the waypoint
      // stays and the walk goes on.
      if ((theContinentKind == kkdaickWater && IsKindPassable(2)) ||
          (theContinentKind == kkdaickCliff && IsKindPassable(3))) {
        thePrevious = theSubSector;
        ++i;
        continue;
      }
      // Water the units cannot cross: a transport carries them from here.
      if (RequestTransport(thePoint)) {
        // The crossing starts at the first waypoint the units cannot enter, and its end falls back
        // to the last waypoint when the search below finds nothing better.
        mCrossingStart = thePoint;
        mCrossingEnd = mRoute.back().mPoint;
        const KDAIContinent* const theLast = gContinentManager.GetContinentAtPoint(mRoute.back().mPoint);
        const KDCPAttackSubGroup* const theTransport = GetTransportSubGroup();
        const bool theAir = theTransport != nullptr && theTransport->GetKind() == kAirTransport;
        // By air the end is the first later waypoint on the continent of the last one; otherwise
        // it is the first on land outside this water. With land at 0 and 1, water at 2 and 3 and
        // land at 4 and 5, a ship's crossing runs from 2 to 4.
        for (size_t j = i + 1; j < mRoute.size(); ++j) {
          const KDAIContinent* const theThere = gContinentManager.GetContinentAtPoint(mRoute[j].mPoint);
          const bool theFound = theAir ? theThere == theLast
                                       : theThere != nullptr && theThere != theContinent &&
                                             theThere->GetKind() == kkdaickLand;
          if (theFound) {
            mCrossingEnd = mRoute[j].mPoint;
            break;
          }
        }
      } else {
        // Without a transport the rest cannot be reached, so the task is marked invalid; the route
        // is still cut below.
        mTask.mValid = 0;
      }
      // Must follow the search above, which reads the waypoints erased here. What remains is the
      // walk up to the crossing; with a crossing at index 2, waypoints 0 and 1 stay.
      mRoute.erase(mRoute.begin() + static_cast<std::ptrdiff_t>(i), mRoute.end());
      break;
    }
    const int32_t theKind = theSubSector->GetKind();
    // The first waypoint and the last two always stay. Of five waypoints, indices 1 and 2 may go;
    // after one is erased the test uses the shorter length. Adding to i rather than subtracting
    // from the size avoids unsigned wrap on short routes.
    const bool theInner = i != 0 && i + 2 < mRoute.size();
    bool theMayDrop = false;
    if (theInner && (theKind == 1 || (theKind >= 7 && theKind <= 10) || theKind == 14)) {
      if (theKind == 14) {
        const KDComplexUnit* const theGateUnit = FindGateUnit(*theSubSector);
        // A gate waypoint with no standing gate, or with a hostile one, stays, since the units may
        // have to stop and break through there.
        if (theGateUnit == nullptr || IsHostileOwner(*theGateUnit)) {
          theDropped = 0;
        } else {
          // A gate that is not hostile needs no stop, and the flag lets the next waypoint that
          // qualifies be considered for dropping as well.
          theGate = true;
          theMayDrop = true;
        }
      } else if (mTask.mPriority == 3 || mTask.mKind == 10) {
        // For these tasks the route is thinned until seven waypoints in succession have gone; the
        // next one stays and the count starts again, so long stretches keep some guidance.
        theMayDrop = theDropped < 7;
      } else if (theGate) {
        theMayDrop = true;
        theGate = false;
      }
    }
    if (theMayDrop) {
      // A waypoint goes when no link toward the previous one is open: the
      // walk there is straight.
      std::vector<KDAIPathSubSector::FlankingPair> theLinks;
      // With a previous sub-sector only the links between the two matter; at the start of the
      // route there is none, so the links to all neighbours are looked at.
      if (thePrevious != nullptr) {
        theSubSector->GetLinksTo(thePrevious->GetId(), theLinks);
      } else {
        for (const auto& [theId, thePair] : theSubSector->GetBorderLinks()) theLinks.push_back(thePair);
      }
      const bool theOpen = std::any_of(theLinks.begin(), theLinks.end(), [this](const auto& inLink) {
        return IsLinkEndOpen(inLink.first) || IsLinkEndOpen(inLink.second);
      });
      if (!theOpen) {
        mRoute.erase(mRoute.begin() + static_cast<std::ptrdiff_t>(i));
        ++theDropped;
        // The erased waypoint still becomes the previous one, so the next is compared with its
        // direct forerunner on the planned route, not with the last waypoint kept.
        thePrevious = theSubSector;
        continue;
      }
    }
    theDropped = 0;
    thePrevious = theSubSector;
    ++i;
  }
  // Done last, because the crossing points and the shortened route must be settled before a
  // landing point is chosen.
  if (mTransport != nullptr) ChooseLandingPoint();
}

// Walls and gates ----------------------------------------------------------------------------

bool KDCPASGLand::IsHostileOwner(const KDComplexUnit& inUnit) const {
  KDPlayer* const theOwner = inUnit.GetOwner();
  // A missing player, a missing owner and our own units all count as not hostile, so an ownerless
  // wall does not bar the way in the checks that rely on this.
  if (mPlayer == nullptr || theOwner == nullptr || theOwner == static_cast<KDPlayer*>(mPlayer)) return false;
  return mPlayer->IsHostileToward(theOwner);
}

KDComplexUnit* KDCPASGLand::FindGateUnit(const KDAIPathSubSector& inSubSector) const {
  // Only the key tile of the sub-sector is searched. Ruins with no hit points are passed over, so
  // null means that no gate stands there now.
  for (KDComplexUnit* theComplex : RouteUnitsOnTile(inSubSector.GetKeyTile())) {
    if (theComplex->mHitPoints > 0 && theComplex->mUnitClass != nullptr &&
        theComplex->mUnitClass->mKind == kRouteGateClassKind) {
      return theComplex;
    }
  }
  return nullptr;
}

bool KDCPASGLand::IsLinkEndOpen(const KDAIPathSubSector* inSubSector) {
  // An end outside the wall kinds counts as open at once, which saves gathering units for ordinary
  // ground.
  if (inSubSector == nullptr || !RouteIsWallKind(inSubSector->GetKind())) return true;
  bool theOpen = true;
  for (KDComplexUnit* theComplex : RouteUnitsOnTile(inSubSector->GetKeyTile())) {
    if (!theOpen) break;
    KDUnitClass* const theClass = theComplex->mUnitClass;
    if (theComplex->mHitPoints <= 0 || theClass == nullptr) continue;
    if (RouteIsWallClass(*theClass) || theClass->mKind == kRouteGateClassKind) {
      theOpen = IsHostileOwner(*theComplex);
    } else if (theComplex->IsBuildingClass() && theClass->HasCapability(33) && IsHostileOwner(*theComplex)) {
      theOpen = false;
    }
  }
  return theOpen;
}

bool KDCPASGLand::IsSectorBlockedForUs(const KDAIPathSubSector* inSubSector) {
  if (inSubSector == nullptr || !RouteIsWallKind(inSubSector->GetKind())) return false;
  // The -1 never reaches the gate test: without a player IsHostileOwner answers false and the loop
  // skips each unit.
  const int32_t thePlayer = mPlayer != nullptr ? static_cast<int32_t>(mPlayer->GetNumber()) : -1;
  for (KDComplexUnit* theComplex : RouteUnitsOnTile(inSubSector->GetKeyTile())) {
    KDUnitClass* const theClass = theComplex->mUnitClass;
    if (theComplex->mHitPoints <= 0 || theClass == nullptr || !IsHostileOwner(*theComplex)) continue;
    if (RouteIsWallClass(*theClass)) return true;
    if (theClass->mKind == kRouteGateClassKind) {
      // A passable gate does not settle the answer, since another hostile unit on the same tile
      // may still block it; hence the loop goes on.
      if (!inSubSector->IsGatePassableFor(thePlayer)) return true;
      continue;
    }
    if (theComplex->IsBuildingClass() && theClass->HasCapability(33) && !theComplex->IsHidden()) return true;
  }
  return false;
}

bool KDCPASGLand::IsBorderBarred(const KDAIPathSubSector* inFrom, const KDAIPathSubSector* inTo, U2DPoint* outWall) {
  std::vector<KDAIPathSubSector::FlankingPair> theLinks;
  inFrom->GetLinksTo(inTo->GetId(), theLinks);
  // Tells whether the far side of a link offers no way round: unknown, impassable for our kinds,
  // or itself a wall kind. An enemy wall facing open passable ground therefore does not bar the
  // link.
  const auto Closed = [this](const KDAIPathSubSector* inEnd) {
    return inEnd == nullptr || !IsKindPassable(inEnd->GetKind()) || RouteIsWallKind(inEnd->GetKind());
  };
  // The first barred link found from the back decides, and its blocked end gives the wall tile.
  // CheckRoute and the caller's staging point depend on that tile, so outWall is written only when
  // the answer is true.
  for (size_t i = theLinks.size(); i-- > 0;) {
    const KDAIPathSubSector* const a = theLinks[i].first;
    const KDAIPathSubSector* const b = theLinks[i].second;
    if (a != nullptr && IsSectorBlockedForUs(a) && Closed(b)) {
      if (outWall != nullptr) *outWall = a->GetKeyTile();
      return true;
    }
    if (b != nullptr && IsSectorBlockedForUs(b) && Closed(a)) {
      if (outWall != nullptr) *outWall = b->GetKeyTile();
      return true;
    }
  }
  return false;
}

void KDCPASGLand::FindWallAvoidingPath(const U2DPoint& inFrom, const U2DPoint& inTo, int32_t inLimit,
                                       std::vector<U2DPoint>& outPoints) {
  // Emptied first, so a refused or unfinished request leaves the caller with an empty path rather
  // than old points.
  outPoints.clear();
  Weights theWeights;
  theWeights.fill(1.0f);
  if (IsKindPassable(2)) theWeights[2] = 0.0f;
  auto* const theAvoider = new KDAIGPGModifierLandWallAvoider(*this, theWeights.data());
  KDPathPassability thePassability;
  MakePassability(thePassability.mKinds);
  const int32_t thePlayer = mPlayer != nullptr ? static_cast<int32_t>(mPlayer->GetNumber()) : 0;
  KDAutoPathRequest* const theRequest =
      gPathManager.RequestAutoPath(thePlayer, inFrom, inTo, thePassability, 1, inLimit, theAvoider, true);
  if (theRequest != nullptr) {
    // The points are copied out before the request is cancelled and released; only a finished
    // search supplies any.
    if (theRequest->mDone) outPoints = theRequest->mRoutePoints;
    gPathManager.CancelPathRequest(theRequest);
    theRequest->Dereference();
  }
  theAvoider->Dereference();
}

bool KDCPASGLand::CheckRoute() {
  // With no staging point set, the next waypoint is used, or the transport destination while
  // boarding. If neither applies there is nothing to check and the way counts as clear.
  if (RouteIsZero(mStagingPoint)) {
    if (!mRoute.empty()) {
      mStagingPoint = mRoute.front().mPoint;
    } else if (mState == 2005) {
      mStagingPoint = mTransportDestination.mPoint;
    } else {
      return true;
    }
  }
  U2DPoint theCentre{0, 0};
  if (mState == 2005) {
    // The boarding walk heads for the nearer of the meeting points and the
    // transport destination.
    ComputeCentre(theCentre, true, true);
  }
  // Also serves as the fallback for state 2005, when the first centre came back as (0, 0).
  if (RouteIsZero(theCentre)) ComputeCentre(theCentre, true, false);
  const KDAIPathSubSector* const theTarget = gContinentManager.GetPathSubSectorAtPoint(mStagingPoint);
  const KDAIPathSubSector* const theHere = gContinentManager.GetPathSubSectorAtPoint(theCentre);
  // Units already in the target sub-sector have no border left to cross, and unknown ground cannot
  // be judged; both count as clear.
  if (theTarget == nullptr || theHere == nullptr || theTarget == theHere) return true;
  bool theClear = true;
  if (IsSectorBlockedForUs(theTarget)) {
    theClear = false;
  } else if (theHere->IsNeighbour(theTarget)) {
    KDAIPassableKinds theKinds;
    MakePassability(theKinds.mKinds);
    // Walls and gates are closed in this copy, so the border passes only if the units can cross it
    // without going through one. Only when that fails are the links searched for a wall.
    theKinds.mKinds[13] = theKinds.mKinds[14] = 0;
    if (theTarget->IsBorderPassable(theHere, theKinds)) return true;
    U2DPoint theWall{0, 0};
    if (IsBorderBarred(theHere, theTarget, &theWall)) {
      // The staging point moves onto the wall itself. RecheckWall and GatherTargetsInRect work
      // from this point, so it must name the obstacle and not the waypoint behind it.
      mStagingPoint = theWall;
      theClear = false;
    }
  } else {
    std::vector<U2DPoint> thePath;
    // For a target further off, a short search that avoids walls is walked step by step, testing
    // each sub-sector and each border between neighbours. An empty path finds no obstacle and
    // leaves the way clear.
    FindWallAvoidingPath(theCentre, theTarget->GetKeyTile(), kRouteCheckLimit, thePath);
    const KDAIPathSubSector* thePrevious = theHere;
    for (size_t i = 0; theClear && i < thePath.size(); ++i) {
      const KDAIPathSubSector* const theStep = gContinentManager.GetPathSubSectorAtPoint(thePath[i]);
      if (theStep == nullptr) continue;
      if (IsSectorBlockedForUs(theStep)) {
        mStagingPoint = theStep->GetKeyTile();
        theClear = false;
      } else if (theStep != thePrevious && thePrevious->IsNeighbour(theStep)) {
        U2DPoint theWall{0, 0};
        if (IsBorderBarred(thePrevious, theStep, &theWall)) {
          mStagingPoint = theWall;
          theClear = false;
        }
      }
      thePrevious = theStep;
    }
  }
  if (theClear) return true;
  // A wall that is out of reach or unseen does not stop the walk yet, so the answer is clear; the
  // staging point may have moved to it all the same.
  return !IsWithinReach(mStagingPoint);
}

bool KDCPASGLand::IsWithinReach(const U2DPoint& inPoint) const {
  // A wall only stops the walk when it lies within the scan reach of the
  // units' bounds (top, left, right, bottom).
  if (gWorld.mMap == nullptr || mPlayer == nullptr) return false;
  const RTSTile* const theTile = gWorld.mMap->GetTile(inPoint.mX, inPoint.mY);
  if (theTile == nullptr || !KDTileIsVisibleTo(*gWorld.mMap, theTile, *mPlayer)) return false;
  // The reach is capped at 20 tiles: a scan radius of 35 counts as 20, one of 12 stays 12. The
  // lower edges stop at 0, while the upper ones need no clamp because the tile was already found
  // on the map.
  const int32_t r = std::min(mScanRadius, 20);
  const int32_t theLeft = std::max(mBounds[1] - r, 0), theBottom = std::max(mBounds[0] - r, 0);
  const int32_t theRight = mBounds[2] + r, theTop = mBounds[3] + r;
  return inPoint.mX >= theLeft && inPoint.mX <= theRight && inPoint.mY >= theBottom && inPoint.mY <= theTop;
}

bool KDCPASGLand::RecheckWall(uint32_t inNow) {
  if (RouteIsZero(mStagingPoint)) return false;
  // Between checks the wall is assumed to stand, which saves path searches. A check at 10000 sets
  // 15000; a call at 15000 still answers true and one at 15001 looks again.
  if (inNow <= mNextWallCheckTime) return true;
  mNextWallCheckTime = inNow + kWallRecheckPeriod;
  U2DPoint theTarget{0, 0};
  const KDAIPathSubSector* theTargetSector = nullptr;
  // Aims at the first of the next three waypoints that is not itself blocked, because a path
  // leading into the wall would always meet it.
  for (size_t i = 0; i < std::min<size_t>(3, mRoute.size()); ++i) {
    const KDAIPathSubSector* const theStep = gContinentManager.GetPathSubSectorAtPoint(mRoute[i].mPoint);
    if (theStep != nullptr && !IsSectorBlockedForUs(theStep)) {
      theTarget = mRoute[i].mPoint;
      theTargetSector = theStep;
      break;
    }
  }
  if (theTargetSector == nullptr) {
    // With no usable waypoint the task location serves as the goal; if that has no sub-sector
    // either, the wall is taken to stand still.
    theTarget = mTask.mLocation.mPoint;
    theTargetSector = gContinentManager.GetPathSubSectorAtPoint(theTarget);
    if (theTargetSector == nullptr) return true;
  }
  U2DPoint theCentre{0, 0};
  ComputeCentre(theCentre, true, false);
  const KDAIPathSubSector* const theHere = gContinentManager.GetPathSubSectorAtPoint(theCentre);
  if (theHere == nullptr) return true;
  // The units already stand in the goal's sub-sector, so the wall no longer matters.
  if (theHere == theTargetSector) return false;
  std::vector<U2DPoint> thePath;
  FindWallAvoidingPath(theCentre, theTarget, kWallRecheckLimit, thePath);
  // When no path is found, nothing shows a way past the wall, so it keeps counting as barring.
  if (thePath.empty()) return true;
  const KDAIPathSubSector* const theWall = gContinentManager.GetPathSubSectorAtPoint(mStagingPoint);
  bool theBarred = false;
  const KDAIPathSubSector* thePrevious = theHere;
  for (size_t i = 0; !theBarred && i < thePath.size(); ++i) {
    const KDAIPathSubSector* const theStep = gContinentManager.GetPathSubSectorAtPoint(thePath[i]);
    if (theStep == nullptr) continue;
    if (IsSectorBlockedForUs(theStep)) {
      // Only the wall at the staging point counts here. A different blocked sub-sector on the path
      // does not make the answer true.
      theBarred = theStep == theWall;
    } else if (theStep != thePrevious && thePrevious->IsNeighbour(theStep)) {
      std::vector<KDAIPathSubSector::FlankingPair> theLinks;
      thePrevious->GetLinksTo(theStep->GetId(), theLinks);
      for (size_t k = theLinks.size(); !theBarred && k-- > 0;) {
        // Each link is tried both ways round, so either end may be the wall.
        for (const auto& [theEnd, theOther] : {theLinks[k], std::make_pair(theLinks[k].second, theLinks[k].first)}) {
          if (theBarred || theEnd == nullptr || !IsSectorBlockedForUs(theEnd)) continue;
          theBarred = theEnd == theWall;
          if (theBarred && theOther != nullptr && IsKindPassable(theOther->GetKind()) &&
              !RouteIsWallKind(theOther->GetKind())) {
            // The wall is passed when the other end of the link is passable ground that is no wall
            // kind, the same rule as in IsBorderBarred.
            theBarred = false;
          }
        }
      }
    }
    thePrevious = theStep;
  }
  return theBarred;
}

bool KDCPASGLand::RecheckStagingPoint() {
  if (mStagingPoint.mX == 0 || mStagingPoint.mY == 0) return true;
  const uint16_t theWallSector = gContinentManager.GetPathSubSectorIdAtPoint(mStagingPoint);
  std::vector<KDCPASTargetUnit*> theAtWall;
  // Collects the targets on the staging tile or in its sub-sector. Id 0 means no sub-sector and
  // must not match, or unrelated targets on unknown ground would be taken as part of the wall.
  for (size_t i = mTargets.size(); i-- > 0;) {
    const KDComplexUnit* const theUnit = mTargets[i]->GetUnit();
    if (theUnit == nullptr) continue;
    const U2DPoint theTile{theUnit->mTileX, theUnit->mTileY};
    if (theTile == mStagingPoint ||
        (theWallSector != 0 && gContinentManager.GetPathSubSectorIdAtPoint(theTile) == theWallSector)) {
      theAtWall.push_back(mTargets[i]);
    }
  }
  for (size_t u = mUnits.size(); u-- > 0;) {
    KDCPAttackSubGroupUnit* const theController = mUnits[u];
    if (theController->mUnit == nullptr) continue;
    for (size_t t = theAtWall.size(); t-- > 0;) {
      KDComplexUnit* const theTarget = theAtWall[t]->GetUnit();
      // One unit that can attack one of these targets is enough to keep the staging point as it
      // is.
      if (theController->CanAttack(*theAtWall[t], true, false) &&
          !theController->mUnit->IsIgnoredTarget(theTarget, true)) {
        return true;
      }
    }
  }
  U2DPoint theCentre{0, 0};
  ComputeCentre(theCentre, true, true);
  const KDAIPathSubSector* const theSector = gContinentManager.GetPathSubSectorAtPoint(mStagingPoint);
  // Only a kind 13 sub-sector has other wall tiles to move to; elsewhere the answer is false, as
  // nothing can be attacked from here.
  if (theSector == nullptr || theSector->GetKind() != 13) return false;
  std::vector<U2DPoint> theTiles;
  theSector->GetTiles().BuildPointList(theTiles);
  if (theTiles.empty()) return false;
  const U2DPoint theNearest = *std::min_element(theTiles.begin(), theTiles.end(), [&](const auto& a, const auto& b) {
    return RouteDistanceSquared(a, theCentre) < RouteDistanceSquared(b, theCentre);
  });
  // True only when the point really moved. If the nearest tile is already the staging point the
  // answer is false, so a caller cannot keep retrying the same tile as if it were new.
  const bool theMoved = !(theNearest == mStagingPoint);
  mStagingPoint = theNearest;
  return theMoved;
}

// Landing tiles -----------------------------------------------------------------------------------

void KDCPASGLand::AddBlockedTile(const U2DPoint& inPoint) {
  const uint32_t theExpiry = KDGetGameClock() + kBlockedTileLife;
  // Blocking a listed tile again only renews its time, so each tile has at most one entry;
  // IsBlockedTile relies on this when it stops at the first match.
  for (KDCPASGLandBlockedTile& theTile : mBlockedTiles) {
    if (theTile.mX == inPoint.mX && theTile.mY == inPoint.mY) {
      theTile.mExpiryTime = theExpiry;
      return;
    }
  }
  mBlockedTiles.push_back(KDCPASGLandBlockedTile{inPoint.mX, inPoint.mY, theExpiry});
}

bool KDCPASGLand::IsBlockedTile(const U2DPoint& inPoint) {
  const uint32_t theNow = KDGetGameClock();
  for (size_t i = 0; i < mBlockedTiles.size(); ++i) {
    if (mBlockedTiles[i].mX != inPoint.mX || mBlockedTiles[i].mY != inPoint.mY) continue;
    // The expiry moment itself is already free: a tile added at 1000 expires at 31000, is blocked
    // at 30999 and no longer at 31000.
    if (mBlockedTiles[i].mExpiryTime > theNow) return true;
    // Expired entries are removed when their tile is asked about. The immediate return keeps the
    // shifted index from being used.
    mBlockedTiles.erase(mBlockedTiles.begin() + static_cast<std::ptrdiff_t>(i));
    return false;
  }
  return false;
}

bool KDCPASGLand::IsTileUsableForLanding(const U2DPoint& inPoint) {
  const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inPoint.mX, inPoint.mY) : nullptr;
  if (theTile == nullptr) return false;
  const int32_t theType = theTile->GetTerrainType();
  if (theType == 1 || theType == 9) return false;
  for (KDComplexUnit* theUnit : RouteUnitsOnTile(inPoint)) {
    const KDUnitClass* const theClass = theUnit->mUnitClass;
    // The owner and hit points of the unit do not matter here; either capability is enough to
    // refuse the tile.
    if (theClass != nullptr && (theClass->HasCapability(33) || theClass->HasCapability(39))) return false;
  }
  // Remembered tiles stay refused while listed, expired or not.
  return std::none_of(mBlockedTiles.begin(), mBlockedTiles.end(), [&](const KDCPASGLandBlockedTile& inTile) {
    return inTile.mX == inPoint.mX && inTile.mY == inPoint.mY;
  });
}

bool KDCPASGLand::FindLandingPointInContinent(const KDAIContinent* inA, const KDAIContinent* inB,
                                              const U2DPoint& inReference, U2DPoint& ioPoint) {
  if (inA == nullptr || inB == nullptr) return false;
  std::vector<U2DPoint> theCandidates;
  // Candidates come from the narrowest source available: the border touching the reference point's
  // path area, else the path areas both continents share, else border points near the other
  // continent.
  const uint16_t theArea = gContinentManager.GetPathAreaIdAtPoint(inReference, 1);
  if (theArea != 0) {
    inA->CollectBorderPointsTouching(theArea, theCandidates);
  } else {
    std::vector<uint16_t> theCommon;
    const auto& a = inA->GetPathAreaIds();
    const auto& b = inB->GetPathAreaIds();
    // std::set_intersection needs both id lists in ascending order; unsorted lists would lose
    // common areas.
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(theCommon));
    if (!theCommon.empty()) {
      inA->CollectBorderPointsTouchingAny(theCommon, theCandidates);
    } else {
      inA->CollectBorderPointsNear(inB->GetId(), theCandidates, false);
    }
  }
  // When both continents are the same, distances are measured from the value ioPoint brings in, so
  // the caller must set it beforehand. It is overwritten only on success.
  const U2DPoint theFrom = inA == inB ? ioPoint : inReference;
  std::stable_sort(theCandidates.begin(), theCandidates.end(), [&](const U2DPoint& p, const U2DPoint& q) {
    return RouteDistanceSquared(p, theFrom) < RouteDistanceSquared(q, theFrom);
  });
  for (size_t i = theCandidates.size(); i-- > 0;) {
    if (IsTileUsableForLanding(theCandidates[i])) {
      ioPoint = theCandidates[i];
      return true;
    }
  }
  return false;
}

// Targets --------------------------------------------------------------------------------------

void KDCPASGLand::GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop, bool inSort) {
  KDCPASGTargetScreenLand theScreen;
  PrepareTargetScreen(theScreen);
  theScreen.mAcceptOtherBarriers = 1;
  GetCentre(theScreen.mPoint);
  std::vector<KDUnit*> theUnits;
  KDCPASGCollectUnitsInRect(inLeft, inBottom, inRight, inTop, theUnits, theScreen, inSort);
  // Found targets are added to whatever the two lists already hold; nothing is cleared here.
  mTargets.reserve(mTargets.size() + theUnits.size());
  mSecondaryTargets.reserve(mSecondaryTargets.size() + theUnits.size());
  // Stays null outside state 2002, so only while breaking through can a wall join the main targets
  // by its sub-sector.
  const KDAIPathSubSector* const theWallSector =
      mState == 2002 ? gContinentManager.GetPathSubSectorAtPoint(mStagingPoint) : nullptr;
  const uint16_t theHome = GetDominantContinent();
  for (size_t i = theUnits.size(); i-- > 0;) {
    if (RouteIsOnOtherLandmass(*theUnits[i], theHome)) continue;
    KDComplexUnit* const theUnit = theUnits[i]->mComplexUnit;
    KDUnitClass* const theClass = theUnit != nullptr ? theUnit->mUnitClass : nullptr;
    if (theClass == nullptr) continue;
    // A wall piece with capability 54 is treated as an ordinary target, not as a barrier.
    const bool theWall = RouteIsWallClass(*theClass) && !theClass->HasCapability(54);
    if (theWall) {
      mSecondaryTargets.push_back(KDCPASTargetUnit::Make(theUnit));
      const U2DPoint theTile{theUnit->mTileX, theUnit->mTileY};
      // Walls are normally secondary, so units do not waste themselves on them. While breaking
      // through, those within three tiles of the staging point or in its sub-sector become main
      // targets too: an offset of (2, 2) gives 8 and counts, (3, 1) gives 10 and needs the
      // sub-sector.
      if (mState == 2002 && (RouteDistanceSquared(theTile, mStagingPoint) <= 9 ||
                             (theWallSector != nullptr &&
                              gContinentManager.GetPathSubSectorAtPoint(theTile) == theWallSector))) {
        mTargets.push_back(KDCPASTargetUnit::Make(theUnit));
      }
      continue;
    }
    mTargets.push_back(KDCPASTargetUnit::Make(theUnit));
    // Buildings, gates and classes with capability 54 go into both lists; other units are main
    // targets only.
    if (theUnit->IsBuildingClass() || theClass->HasCapability(54) || theClass->mKind == kRouteGateClassKind) {
      mSecondaryTargets.push_back(KDCPASTargetUnit::Make(theUnit));
    }
  }
}

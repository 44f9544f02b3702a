// Where a defending subgroup stands guard: a forest near it, an adjacent
// continent, a hill, a choke point, the most threatened town, or else its
// home continent, each by a chance of its kind.
#include "kadrel/ai/KDCPDefenseCommander.h"

#include <algorithm>
#include <vector>

#include "kadrel/ai/KDAIChokePoint.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIForest.h"
#include "kadrel/ai/KDAIHill.h"
#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDCPOneTimeObjectAnalyzerBase.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDTown.h"
#include "rts/physics/RTSPhysics.h"

namespace {

// 35 squared, to match DcgDistanceSquared.
constexpr int64_t kDcgForestReachSquared = 1225;  ///< tiles², 35 tiles

int64_t DcgDistanceSquared(const U2DPoint& inA, const U2DPoint& inB) {
  const int64_t dx = inA.mX - inB.mX, dy = inA.mY - inB.mY;
  return dx * dx + dy * dy;
}

/// One of the candidates, drawn uniformly with the synchronized generator.
template <class T>
T DcgPick(const std::vector<T>& inCandidates) {
  // The list must not be empty, or the last index becomes -1; callers test this first. Three
  // candidates give a draw from 0 to 2.
  const int32_t theLast = static_cast<int32_t>(inCandidates.size()) - 1;
  return inCandidates[static_cast<size_t>(RTSPhysics::RandomIntFromDraw(KDCPOTODraw(), 0, theLast))];
}

/// Fills the task's location with the area and a tile of it.
void DcgTake(KDCPAGTask& ioTask, int32_t inAreaType, int32_t inAreaID) {
  // The reset clears what an earlier location left behind. Type and id must be set before
  // SetPointToAreaTile, which has to know the area it picks a tile from.
  ioTask.mLocation.Reset();
  ioTask.mLocation.mAreaType = inAreaType;
  ioTask.mLocation.mAreaID = inAreaID;
  ioTask.mLocation.SetPointToAreaTile();
  ioTask.mKind = 1;
  ioTask.mValid = 1;
}

}  // namespace

// Helicopters share the land chances but not the forest and adjacent continent places. Kinds not
// listed keep zero chances.
KDCPGuardChances KDCPDefenseCommander::GetGuardChances(const KDCPAttackSubGroup& inSubGroup) const {
  KDCPGuardChances c;
  switch (inSubGroup.GetKind()) {
    case KDCPAttackSubGroup::kLand:
    case KDCPAttackSubGroup::kHelicopter:
      c.mChokePoints = mPlayer->mGuardChokePointsLandPercentChance;
      c.mForeignContinent = mPlayer->mGuardAnythingLandPercentChanceForeignContinent;
      c.mTown = mPlayer->mGuardTownLandPercentChance;
      c.mForests = c.mAdjacentContinents = inSubGroup.GetKind() == KDCPAttackSubGroup::kLand;
      break;
    case KDCPAttackSubGroup::kAir:
      c.mChokePoints = mPlayer->mGuardChokePointsAirPercentChance;
      // With 1.0, any draw below 1 makes theForeign true in ChooseGuardLocation.
      c.mForeignContinent = 1.0f;
      c.mTown = mPlayer->mGuardTownAirPercentChance;
      break;
    default: break;
  }
  return c;
}

bool KDCPDefenseCommander::ChooseGuardLocation(KDCPAttackSubGroup& ioSubGroup, KDCPAGTask& ioTask, bool inNearby) {
  ioTask.mValid = 0;
  // Ships and transports choose their own places.
  const int32_t theKind = ioSubGroup.GetKind();
  if (theKind != KDCPAttackSubGroup::kLand && theKind != KDCPAttackSubGroup::kHelicopter &&
      theKind != KDCPAttackSubGroup::kAir)
    return false;
  const KDCPGuardChances theChances = GetGuardChances(ioSubGroup);
  const uint16_t theHome = ioSubGroup.GetDominantContinent();
  U2DPoint theHere{0, 0};
  ioSubGroup.GetCentre(theHere);
  // Drawn once, before the chain, so that the choke point and town steps work with the same
  // answer.
  const bool theForeign = theChances.mForeignContinent > KDCPOTODraw();
  int32_t theRole = 1;

  if (theChances.mForests && KDCPOTODraw() < 0.8f) {
    std::vector<uint16_t> theForests;
    for (const KDAIForest* f : gContinentManager.GetForests()) {
      if (f == nullptr || f->GetContinentId() != theHome) continue;
      // The containment test is needed for a subgroup deep inside a large forest, whose outline
      // can be more than 35 tiles away.
      if (f->ContainsPoint(theHere) || DcgDistanceSquared(theHere, f->ClampToOutline(theHere)) <= kDcgForestReachSquared)
        theForests.push_back(f->GetForestId());
    }
    if (!theForests.empty()) DcgTake(ioTask, KDCPILocation::kForest, DcgPick(theForests));
  }
  if (ioTask.mValid == 0 && theChances.mAdjacentContinents && KDCPOTODraw() < 0.45f) {
    std::vector<uint16_t> theAdjacent;
    gContinentManager.GetAdjacentRegionIdsExcludingSelf(theHome, theAdjacent);
    if (!theAdjacent.empty()) DcgTake(ioTask, KDCPILocation::kPathArea, DcgPick(theAdjacent));
  }
  if (ioTask.mValid == 0 && KDCPOTODraw() < 0.35f) {
    std::vector<uint16_t> theHills;
    for (const KDAIHill* h : gContinentManager.GetHills())
      if (h != nullptr && h->GetRegionId() == theHome) theHills.push_back(h->GetHillId());
    if (!theHills.empty()) DcgTake(ioTask, KDCPILocation::kHill, DcgPick(theHills));
  }
  if (ioTask.mValid == 0 && KDCPOTODraw() < theChances.mChokePoints && !gContinentManager.GetChokePoints().empty()) {
    std::vector<KDAIChokePoint*> thePoints;
    gContinentManager.CollectChokePoints(thePoints, theHome, true);
    // A negative setting is raised to 0, since it would turn into a huge count as size_t.
    const auto theLow = static_cast<size_t>(std::max(mPlayer->mLowChokePointCountForContinent, 0));
    // A centre of 0, 0 is taken as unknown; the choke points are then neither sorted nor cut down.
    if (inNearby && (theHere.mX != 0 || theHere.mY != 0)) {
      // Clearing the list makes the fallback below use the choke points of the whole map. With a
      // low count of 3, a foreign draw and three points at home lead there, while five points at
      // home are cut to the nearest three.
      if (theForeign && thePoints.size() <= theLow) {
        thePoints.clear();
      } else {
        // The nearest few; equal distances keep the map's order.
        std::stable_sort(thePoints.begin(), thePoints.end(), [&theHere](const KDAIChokePoint* a, const KDAIChokePoint* b) {
          return DcgDistanceSquared(theHere, a->ClampToOutline(theHere)) < DcgDistanceSquared(theHere, b->ClampToOutline(theHere));
        });
        if (thePoints.size() > theLow) thePoints.resize(theLow);
      }
    }
    // Without inNearby an empty home list is left empty, and the chain moves on to the town step.
    if (thePoints.empty() && inNearby) thePoints = gContinentManager.GetChokePoints();
    std::vector<uint32_t> theIDs;
    for (const KDAIChokePoint* p : thePoints)
      if (p != nullptr) theIDs.push_back(p->GetChokePointId());
    if (!theIDs.empty()) DcgTake(ioTask, KDCPILocation::kChokePoint, static_cast<int32_t>(DcgPick(theIDs)));
  }
  if (ioTask.mValid == 0 && KDCPOTODraw() < theChances.mTown) {
    // The probe just receives what the search fills in and is thrown away; the package that counts
    // is the one in mAidPackages.
    KDCPMilitaryAidPackage theProbe;
    // Continent 0 means any, so a foreign draw widens the search to all of the player's towns.
    const int32_t theTownID = FindMostThreatenedTown(*mPlayer, theProbe, static_cast<int16_t>(theForeign ? 0 : theHome));
    const KDTown* const theTown = theTownID != 0 ? mPlayer->FindTownByID(theTownID) : nullptr;
    if (theTown != nullptr) {
      const auto thePackage = mAidPackages.find(theTownID);
      // A subgroup that some package already holds is not added again, so this step does not lend
      // it twice. It still gets the town as its place when it is not added or the town has no
      // package.
      if (thePackage != mAidPackages.end() && !IsSubGroupLent(ioSubGroup.GetID()))
        thePackage->second->mSubGroupIDs.push_back(ioSubGroup.GetID());
      // Filled by hand rather than through DcgTake, because a town is guarded at its centre point
      // and needs its owner's number.
      ioTask.mLocation.Reset();
      ioTask.mLocation.mAreaType = KDCPILocation::kTown;
      ioTask.mLocation.mAreaID = theTownID;
      ioTask.mLocation.mPoint = theTown->GetCentrePoint();
      ioTask.mLocation.mPlayerIndex = static_cast<int32_t>(mPlayer->GetNumber());
      ioTask.mKind = 1;
      ioTask.mValid = 1;
      theRole = 3;
    }
  }
  // Last resort without a draw. A home continent of 0 leaves the task invalid and the result
  // false.
  if (ioTask.mValid == 0 && theHome != 0) DcgTake(ioTask, KDCPILocation::kContinent, theHome);
  // Set only on success, so a failed search leaves the subgroup's earlier role as it was.
  if (ioTask.mValid != 0) ioSubGroup.SetDefenseRole(theRole);
  return ioTask.mValid != 0;
}

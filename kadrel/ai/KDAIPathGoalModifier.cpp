// Step costs and tile tests of the tile path goal modifiers.
#include "kadrel/ai/KDAIPathGoalModifier.h"

#include <cstdlib>
#include <vector>

#include "kadrel/ai/KDAIAStarPathfindingGoalBase.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "rts/map/RTSTile.h"

namespace {

// Prices steps and tests tiles for unit path searches, with one policy per kind of search. Apart
// from the base defaults, costs grow from a straight or diagonal step that penalties multiply or
// add to, while a flat-cost search and cheap existing road depart from that scale. The modifiers
// reach the unit through their goal on each call, so a modifier without a goal or unit falls back
// to a plain answer. Both sea modifiers share one cost routine and a crowd radius that is chosen
// when the goal takes a unit, so OnUnitSet has to run before the radius means anything.
constexpr int32_t kStraight = 10;
constexpr int32_t kDiagonal = 14;
constexpr int32_t kOnShipFactor = 5;    ///< a standing ship on the destination
constexpr int32_t kNearShipFactor = 3;  ///< per tile with a standing ship around it
constexpr int32_t kRoadStraight = 3;
constexpr int32_t kRoadDiagonal = 4;
constexpr int32_t kOffRoadFactor = 5;
constexpr int32_t kClimbFactor = 10;
constexpr int32_t kHiddenUnitFactor = 5;
constexpr int32_t kWideCrowdRadius = 2;
constexpr int32_t kTerrainRoad = 2;

// The pair 10 and 14 keeps the diagonal near the square root of 2 in integer arithmetic. Sharing
// either coordinate counts as straight, so a step from a tile to itself costs 10 as well.
int32_t StepBase(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) {
  return (inFromX == inToX || inFromY == inToY) ? kStraight : kDiagonal;
}

/// A ship that takes room: naval, blocking, of the moving unit's submersion
/// class, standing still or fighting, and not one of the unit's group.
bool IsStandingShip(const KDAIPathOccupant& inOther) {
  // A ship under way, neither still nor engaged, never counts, since it may be gone on arrival.
  // mGroupExempt makes a ship count even when mInOtherGroup is false.
  return inOther.mNaval && inOther.mBlockingClass && inOther.mSameSubmersion && (inOther.mStill || inOther.mEngaged) &&
         (inOther.mInOtherGroup || inOther.mGroupExempt);
}

bool HasStandingShip(const KDAIPathUnitQuery& inUnit, int32_t inX, int32_t inY,
                     std::vector<KDAIPathOccupant>& ioOccupants) {
  // The same vector serves tile after tile, so it is emptied first to keep the previous tile's
  // ships from counting here.
  ioOccupants.clear();
  inUnit.GetOccupants(inX, inY, ioOccupants);
  for (const KDAIPathOccupant& theOther : ioOccupants) {
    // One ship is enough: several on a tile weigh no more than one.
    if (IsStandingShip(theOther)) return true;
  }
  return false;
}

// A negative terrain type is taken to mean that the tile lies off the map.
bool IsOnMap(int32_t inX, int32_t inY, const KDAIPathUnitQuery& inUnit) { return inUnit.GetTerrainType(inX, inY) >= 0; }

bool IsOpenWater(const KDAIPathUnitQuery& inUnit, int32_t inX, int32_t inY) {
  const int32_t theTerrain = inUnit.GetTerrainType(inX, inY);
  // Both parts must hold: a water tile that carries any weight does not count as open.
  return inUnit.GetTileWeight(inX, inY) == 0 &&
         (theTerrain == kRTSTerrainWater || theTerrain == kRTSTerrainShallowWater);
}

}  // namespace

// ---------------------------------------------------------------- base

int32_t KDAIPathGoalModifierBase::GetStepCost(int32_t, int32_t, int32_t, int32_t) { return 1; }

bool KDAIPathGoalModifierBase::IsTilePassable(const RTSTile*, int32_t, int32_t, bool inFlag) { return inFlag; }

void KDAIPathGoalModifierBase::OnUnitSet(KDAIPathUnitQuery*) {}

KDAIPathUnitQuery* KDAIPathGoalModifierBase::GetUnit() const { return mGoal != nullptr ? mGoal->GetUnit() : nullptr; }

bool KDAIPathGoalModifierBase::IsTileOpenForUnit(int32_t inX, int32_t inY) const {
  const KDAIPathUnitQuery* theUnit = GetUnit();
  // Without a unit there is nothing to block, so the tile counts as open.
  return theUnit == nullptr || theUnit->IsTilePassable(inX, inY);
}

// Weight 0 passes under every restriction. For other tiles, restriction 2 admits positive weights
// only, 3 admits none and any other value admits all: weight -4 fails under 2 and 3, weight 4
// fails only under 3. mGoal needs no test of its own, because GetUnit returns a unit only when
// there is a goal.
bool KDAIPathGoalModifierBase::PassesWaterRule(int32_t inX, int32_t inY) const {
  const KDAIPathUnitQuery* theUnit = GetUnit();
  if (theUnit == nullptr) return true;
  const int8_t theWeight = theUnit->GetTileWeight(inX, inY);
  if (theWeight == 0) return true;
  switch (mGoal->GetProfile().mWaterRestriction) {
    case 2:
      return theWeight > 0;
    case 3:
      return false;
    default:
      return true;
  }
}

bool KDAIBoundedPathGoalModifierBase::OnNodeTested(const KDAIAStarNode* inNode) { return inNode == nullptr; }

// ---------------------------------------------------------------- sea

int32_t KDAIPathGoalModifierSea::ComputeSeaStepCost(const KDAIAStarPathfindingGoalBase& inGoal, int32_t inCrowdRadius,
                                                    bool inCrowdScan, int32_t inFromX, int32_t inFromY, int32_t inToX,
                                                    int32_t inToY) {
  int32_t theCost = StepBase(inFromX, inFromY, inToX, inToY);
  const KDAIPathUnitQuery* theUnit = inGoal.GetUnit();
  if (theUnit == nullptr) return theCost;
  const KDAIPathUnitProfile& theProfile = inGoal.GetProfile();
  std::vector<KDAIPathOccupant> theOccupants;

  // Ship factors multiply the bare step before any tile weight is added, so the weight itself is
  // not scaled by them.
  if (HasStandingShip(*theUnit, inToX, inToY, theOccupants)) theCost *= kOnShipFactor;
  if (inCrowdScan) {
    if (inGoal.mNavalRules) {
      const int32_t r = inCrowdRadius;
      // The unit table's cells tell cheaply whether any unit is near at all.
      const bool theNoneNear =
          theUnit->IsUnitCellEmpty(inToX, inToY) && theUnit->IsUnitCellEmpty(inToX - r, inToY - r) &&
          theUnit->IsUnitCellEmpty(inToX + r, inToY + r) && theUnit->IsUnitCellEmpty(inToX + r, inToY - r) &&
          theUnit->IsUnitCellEmpty(inToX - r, inToY + r);
      // The tile-by-tile scan runs as soon as one of the five probed cells, the centre and the
      // four corners, is occupied.
      if (!theNoneNear) {
        for (int32_t theY = inToY - r; theY <= inToY + r; ++theY) {
          for (int32_t theX = inToX - r; theX <= inToX + r; ++theX) {
            // The tile being left is skipped, but the destination is not. A ship standing there
            // therefore counts twice in a full scan: a straight step costs 10 * 5 * 3 = 150, and
            // one more ship beside it makes 450.
            if (theX == inFromX && theY == inFromY) continue;
            if (!IsOnMap(theX, theY, *theUnit)) continue;
            if (HasStandingShip(*theUnit, theX, theY, theOccupants)) theCost *= kNearShipFactor;
          }
        }
      }
    }
  }

  const int32_t theWeight = theUnit->GetTileWeight(inToX, inToY);
  const int32_t theDistance = theProfile.mClearanceDistance;
  const bool theInTarget = inGoal.mTargetRectangle.Contains(inToX, inToY);
  // Clearance is waived for a ship that keeps none, near the target and inside the target
  // rectangle, so that a shore beside the goal does not double the cost of reaching it.
  if (theDistance == 0 || inGoal.mNearTarget || theInTarget) {
    // A lone ship pays for weighted tiles; a group's ships share them.
    if (theWeight != 0 && theProfile.mGroupMemberCount < 2 && !theInTarget) theCost += std::abs(theWeight);
  } else if (theWeight != 0) {
    // With clearance in force a weighted tile is charged whatever the group's size, and doubled: a
    // straight step onto weight 3 or -3 costs (10 + 3) * 2 = 26.
    theCost = (theCost + std::abs(theWeight)) * 2;
  } else {
    // The tile itself has no weight, so only the four tiles exactly d away along the axes are
    // probed; tiles nearer or on the diagonals are not looked at.
    const int32_t d = theDistance;
    for (const U2DPoint& theTile : {U2DPoint{inToX, inToY + d}, U2DPoint{inToX, inToY - d}, U2DPoint{inToX - d, inToY},
                                    U2DPoint{inToX + d, inToY}}) {
      if (!IsOnMap(theTile.mX, theTile.mY, *theUnit)) continue;
      if (!IsOpenWater(*theUnit, theTile.mX, theTile.mY)) {
        // The first probe that is not open water doubles the cost and ends the loop, so a narrow
        // channel with shore on both sides costs no more than a single shore: 14 becomes 28, not
        // 56.
        theCost *= 2;
        break;
      }
    }
  }
  return theCost;
}

int32_t KDAIPathGoalModifierSea::ChooseCrowdRadius(const KDAIAStarPathfindingGoalBase& inGoal) {
  // Radius 1 scans 3 by 3 tiles and radius 2 scans 5 by 5. Near the target even a wide ship falls
  // back to 1.
  return inGoal.GetProfile().mWideShipCrowding && !inGoal.mNearTarget ? kWideCrowdRadius : 1;
}

int32_t KDAIPathGoalModifierSea::GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) {
  if (mGoal == nullptr) return StepBase(inFromX, inFromY, inToX, inToY);
  return ComputeSeaStepCost(*mGoal, mCrowdRadius, true, inFromX, inFromY, inToX, inToY);
}

bool KDAIPathGoalModifierSea::IsTilePassable(const RTSTile*, int32_t inX, int32_t inY, bool) {
  return IsTileOpenForUnit(inX, inY) && PassesWaterRule(inX, inY);
}

void KDAIPathGoalModifierSea::OnUnitSet(KDAIPathUnitQuery*) {
  // The radius is kept from here on; a later change of the profile or of mNearTarget reaches it
  // only through another OnUnitSet.
  if (mGoal != nullptr) mCrowdRadius = ChooseCrowdRadius(*mGoal);
}

KDAIBPGModifierSea::KDAIBPGModifierSea(KDAIAStarPathfindingGoalBase* inGoal) : KDAIBoundedPathGoalModifierBase(kSea) {
  // Only the goal is stored here; the radius stays 1 until OnUnitSet.
  mGoal = inGoal;
}

int32_t KDAIBPGModifierSea::GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) {
  if (mGoal == nullptr) return StepBase(inFromX, inFromY, inToX, inToY);
  // mNearTarget is read anew for each step. While it is set, the scan and its factor 3 fall away,
  // but a ship on the destination still multiplies the cost by 5.
  return KDAIPathGoalModifierSea::ComputeSeaStepCost(*mGoal, mCrowdRadius, !mGoal->mNearTarget, inFromX, inFromY, inToX,
                                                     inToY);
}

bool KDAIBPGModifierSea::IsTilePassable(const RTSTile*, int32_t inX, int32_t inY, bool) {
  return IsTileOpenForUnit(inX, inY) && PassesWaterRule(inX, inY);
}

void KDAIBPGModifierSea::OnUnitSet(KDAIPathUnitQuery*) {
  if (mGoal != nullptr) mCrowdRadius = KDAIPathGoalModifierSea::ChooseCrowdRadius(*mGoal);
}

// ---------------------------------------------------------------- enemy attackable

KDAIBPGModifierEnemyIsAttackableByUnit::KDAIBPGModifierEnemyIsAttackableByUnit(KDComplexUnit* inAttacker,
                                                                               KDComplexUnit* inAttacked,
                                                                               float inAttackRange)
    : KDAIBoundedPathGoalModifierBase(kEnemyAttackable),
      mAttacker(inAttacker),
      mAttacked(inAttacked),
      mAttackRangeSquared(inAttackRange * inAttackRange) {
  // The references keep both units alive as long as the modifier; the destructor gives back one
  // for each unit that is not null, which is why copying is deleted.
  if (mAttacker != nullptr) mAttacker->Reference();
  if (mAttacked != nullptr) mAttacked->Reference();
}

KDAIBPGModifierEnemyIsAttackableByUnit::~KDAIBPGModifierEnemyIsAttackableByUnit() {
  if (mAttacked != nullptr) mAttacked->Dereference();
  if (mAttacker != nullptr) mAttacker->Dereference();
}

// Diagonals cost the same as straight steps, so the search counts steps rather than length: three
// diagonal steps cost 30, not 42.
int32_t KDAIBPGModifierEnemyIsAttackableByUnit::GetStepCost(int32_t, int32_t, int32_t, int32_t) { return kStraight; }

bool KDAIBPGModifierEnemyIsAttackableByUnit::IsTilePassable(const RTSTile*, int32_t inX, int32_t inY, bool) {
  if (!IsTileOpenForUnit(inX, inY)) return false;
  // The water rule applies to naval units only. Without a goal there is no profile to ask, and the
  // tile passes.
  return mGoal == nullptr || !mGoal->GetProfile().mNaval || PassesWaterRule(inX, inY);
}

bool KDAIBPGModifierEnemyIsAttackableByUnit::OnNodeTested(const KDAIAStarNode* inNode) {
  if (inNode == nullptr || mGoal == nullptr) return false;
  const float theDx = static_cast<float>(inNode->mX - mGoal->mRequestedTarget.mX);
  const float theDy = static_cast<float>(inNode->mY - mGoal->mRequestedTarget.mY);
  // Squares are compared to spare the root, and the limit is inclusive: a node 3 across and 4 down
  // gives 9 + 16 = 25, just in reach for a range of 5. The distance is taken to the requested
  // target, not to the node the search was last sent to.
  if (theDx * theDx + theDy * theDy <= mAttackRangeSquared) mGoal->RetargetSearch(U2DPoint{inNode->mX, inNode->mY});
  return false;
}

// ---------------------------------------------------------------- walls, roads, wall paths

int32_t KDAIBPGModifierWallsDoNotBlock::GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) {
  return StepBase(inFromX, inFromY, inToX, inToY);
}

bool KDAIBPGModifierWallsDoNotBlock::IsTilePassable(const RTSTile*, int32_t inX, int32_t inY, bool) {
  const KDAIPathUnitQuery* theUnit = GetUnit();
  if (theUnit == nullptr) return true;
  // Spells out its own test instead of using IsTileOpenForUnit, because the objects on the tile
  // have to be judged by the rule that lets walls pass.
  return !theUnit->IsEdgeTile(inX, inY) && theUnit->AllowsTerrainType(theUnit->GetTerrainType(inX, inY)) &&
         theUnit->AreTileObjectsPassable(inX, inY, KDAITileObjectRule::kWallsPass);
}

KDAIPathGoalBuildRoadway::KDAIPathGoalBuildRoadway(KDUnitClass* inRoadClass)
    : KDAIBoundedPathGoalModifierBase(kRoadBuilding), mRoadClass(inRoadClass) {
  if (mRoadClass != nullptr) mRoadClass->Reference();
}

KDAIPathGoalBuildRoadway::~KDAIPathGoalBuildRoadway() {
  if (mRoadClass != nullptr) mRoadClass->Dereference();
}

// A step onto road costs 3 or 4, even uphill; off road it costs 50 or 70, and uphill 100 or 140,
// as the climb factor replaces the off-road factor. Sixteen straight steps on road (48) are thus
// cheaper than one beside it (50), which pulls new roads onto existing ones.
int32_t KDAIPathGoalBuildRoadway::GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) {
  const bool theStraight = inFromX == inToX || inFromY == inToY;
  const KDAIPathUnitQuery* theUnit = GetUnit();
  if (theUnit == nullptr) return StepBase(inFromX, inFromY, inToX, inToY) * kOffRoadFactor;
  int32_t theCost = 0;
  if (theUnit->GetTerrainType(inToX, inToY) == kTerrainRoad) {
    theCost = theStraight ? kRoadStraight : kRoadDiagonal;
  } else {
    const bool theClimbs = theUnit->GetTileHeight(inToX, inToY) > theUnit->GetTileHeight(inFromX, inFromY);
    theCost = StepBase(inFromX, inFromY, inToX, inToY) * (theClimbs ? kClimbFactor : kOffRoadFactor);
  }
  std::vector<KDAIPathOccupant> theOccupants;
  theUnit->GetOccupants(inToX, inToY, theOccupants);
  for (const KDAIPathOccupant& theOther : theOccupants) {
    // Applied once per hidden occupant, unlike the sea cost's single charge per tile: two of them
    // turn 50 into 1250.
    if (theOther.mHidden) theCost *= kHiddenUnitFactor;
  }
  return theCost;
}

bool KDAIPathGoalBuildRoadway::IsTilePassable(const RTSTile*, int32_t inX, int32_t inY, bool) {
  const KDAIPathUnitQuery* theUnit = GetUnit();
  // Without a unit or road class the answer is no, whereas the two wall modifiers answer yes
  // without a unit.
  if (theUnit == nullptr || mRoadClass == nullptr || theUnit->IsEdgeTile(inX, inY)) return false;
  const int32_t theTerrain = theUnit->GetTerrainType(inX, inY);
  // The terrain type serves as the capability number of the road class. The sign is tested first,
  // since a negative value would turn into a huge number in the unsigned cast.
  if (theTerrain < 0 || !mRoadClass->HasCapability(static_cast<uint32_t>(theTerrain))) return false;
  // No road on water, shallows or cliffs, whatever the class allows.
  if (theTerrain == kRTSTerrainWater || theTerrain == kRTSTerrainCliff || theTerrain == kRTSTerrainShallowWater) {
    return false;
  }
  return theUnit->AreTileObjectsPassable(inX, inY, KDAITileObjectRule::kRoad);
}

int32_t KDAIGPGModifierComputerPlayerWallPather::GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX,
                                                             int32_t inToY) {
  return StepBase(inFromX, inFromY, inToX, inToY);
}

bool KDAIGPGModifierComputerPlayerWallPather::IsTilePassable(const RTSTile*, int32_t inX, int32_t inY, bool) {
  const KDAIPathUnitQuery* theUnit = GetUnit();
  if (theUnit == nullptr) return true;
  if (theUnit->IsEdgeTile(inX, inY)) return false;
  const int32_t theTerrain = theUnit->GetTerrainType(inX, inY);
  // Shallow water is let through before the unit's own terrain rules are asked, so it passes even
  // for a unit that may not enter it.
  if (theTerrain != kRTSTerrainShallowWater && !theUnit->AllowsTerrainType(theTerrain)) return false;
  return theUnit->AreTileObjectsPassable(inX, inY, KDAITileObjectRule::kGroundObjectsPass);
}

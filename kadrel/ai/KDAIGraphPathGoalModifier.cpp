// Step costs and neighbour tests of the graph path goal modifiers.
#include "kadrel/ai/KDAIGraphPathGoalModifier.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kadrel/ai/KDAIAStarPathGraphGoal.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDAITileObjects.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Prices the steps and vets the neighbours of a path search over the map's sub-sectors, with one
// modifier for each sort of route. AcceptNeighbour says whether a sub-sector may be entered and
// GetStepCost what entering it costs; both lean on the base class for distance, influence and
// passable kinds. A step starts from its distance, 10 straight or 14 diagonal, and the route's own
// charges are added or multiplied onto it. The accept methods here need mGoal, which holds the
// passable kinds, and refuse everything without it. Influence comes from the modifier's own table
// or else from the world's.
constexpr int32_t kStraight = 10;
constexpr int32_t kDiagonal = 14;
constexpr float kLandInfluenceFactor = 1.85f;
constexpr int32_t kWallFromWaterFactor = 10;
constexpr int32_t kAdjacentToHomeFactor = 50;
constexpr int32_t kSmallContinentFactor = 3;

/// The subgroup's player index (−1 without a player).
int32_t ModifierPlayerOf(const KDCPAttackSubGroup& inSubGroup) {
  const KDComputerPlayer* const thePlayer = inSubGroup.GetPlayer();
  return thePlayer != nullptr ? static_cast<int32_t>(thePlayer->GetNumber()) : -1;
}

/// The index of the player the subgroup's task is against (−1 none).
int32_t ModifierTaskPlayerOf(const KDCPAttackSubGroup& inSubGroup) {
  const KDPlayer* const thePlayer = inSubGroup.GetTaskPlayer();
  return thePlayer != nullptr ? static_cast<int32_t>(thePlayer->GetNumber()) : -1;
}

const KDAIPathSubSector* SubSectorOf(const KDAIAStarGraphNode& inNode) {
  // The cast is unchecked, so the nodes of this graph must hold sub-sectors. A node without an
  // object gives null, which the step costs treat as a straight step.
  return static_cast<const KDAIPathSubSector*>(inNode.mObject);
}

/// Open water, shallows and the water kinds graded by tile weight.
bool IsWaterKind(int32_t inKind) {
  // Relies on the enum order: the kinds from shallow to high water must stay next to each other,
  // with no land kind between them.
  return inKind == kkdaipkWater || (inKind >= kkdaipkShallow && inKind <= kkdaipkWaterHigh);
}

// Looks at the terrain of one tile rather than at the kind of the sub-sector; a missing map or
// tile counts as dry.
bool IsWaterTerrain(const U2DPoint& inTile) {
  const KDMap* theMap = gContinentManager.GetMap();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inTile.mX, inTile.mY) : nullptr;
  if (theTile == nullptr) return false;
  return theTile->GetTerrainType() == kRTSTerrainWater || theTile->GetTerrainType() == kRTSTerrainShallowWater;
}

// An unknown continent has size 0 and so counts as small wherever the size is held against
// kSmallContinentTiles.
uint32_t ContinentSize(uint16_t inId) {
  const KDAIContinent* theContinent = gContinentManager.GetContinentById(inId);
  return theContinent != nullptr ? theContinent->GetPointCount() : 0;
}

int32_t ContinentKind(uint16_t inId) {
  const KDAIContinent* theContinent = gContinentManager.GetContinentById(inId);
  return theContinent != nullptr ? theContinent->GetKind() : 0;
}

}  // namespace

// ---------------------------------------------------------------- influence base

KDAIGPGModiferUseInfluenceCostsBase::KDAIGPGModiferUseInfluenceCostsBase(const float* inWeights, int32_t inPlayer,
                                                                         int32_t inEnemyPlayer)
    : mPlayer(inPlayer), mEnemyPlayer(inEnemyPlayer) {
  // The caller's array must hold at least kWeightCount values; with null the weights keep their
  // initial values.
  if (inWeights != nullptr) std::copy(inWeights, inWeights + kWeightCount, mWeights.begin());
}

const KDInfluenceTable* KDAIGPGModiferUseInfluenceCostsBase::GetInfluenceTable() const {
  // A table set on the modifier takes precedence over the world's. The result can be null, so
  // callers test it.
  return mInfluenceTable != nullptr ? mInfluenceTable : gWorld.GetInfluenceTable();
}

int32_t KDAIGPGModiferUseInfluenceCostsBase::GetInfluenceCost(const KDAIAStarGraphNode&,
                                                              const KDAIPathSubSector& inNeighbour,
                                                              bool inHostileOnly) {
  const KDInfluenceTable* const theTable = GetInfluenceTable();
  // Every path adds 1 to the influence found, so a missing table, an unknown region and a region
  // of value 0 all cost 1, and a value of 6 costs 7.
  if (theTable == nullptr) return 1;
  const U2DPoint& theTile = inNeighbour.GetKeyTile();
  const int32_t theSize = theTable->GetCellSize();
  // Whole-number division turns map tiles into table cells: with a cell size of 8, tile 37 lies in
  // cell 4.
  const int32_t theX = theTile.mX / theSize;
  const int32_t theY = theTile.mY / theSize;
  // The rectangle covers just the one cell, with both y values equal and both x values equal.
  if (inHostileOnly) return 1 + theTable->GetEnemyInfluenceInRect(mPlayer, U2DRectangle{theY, theX, theX, theY}, true);
  if (!theTable->HasRegion(theX, theY)) return 1;
  return 1 + theTable->GetRegionValue(mEnemyPlayer, theX, theY);
}

int32_t KDAIGPGModiferUseInfluenceCostsBase::SectorDistance(const KDAIPathSubSector& inFrom,
                                                            const KDAIPathSubSector& inTo, bool inSameSectorIsOne) {
  const bool theSameX = inFrom.GetSectorX() == inTo.GetSectorX();
  const bool theSameY = inFrom.GetSectorY() == inTo.GetSectorY();
  if (inSameSectorIsOne && theSameX && theSameY) return 1;
  // Only equality is compared, never how far apart the sectors are: sharing a row or a column
  // costs 10, differing in both costs 14. Two sub-sectors of the same sector cost 10 too, unless
  // the caller asked for 1.
  return theSameX || theSameY ? kStraight : kDiagonal;
}

bool KDAIGPGModiferUseInfluenceCostsBase::IsGateOpen(const KDAIPathSubSector& inGate) {
  return inGate.IsGatePassableFor(mPlayer);
}

bool KDAIGPGModiferUseInfluenceCostsBase::AcceptByKinds(const KDAIPathSubSector* inNeighbour,
                                                        const KDAIPathSubSector* inFrom) {
  if (inNeighbour == nullptr || mGoal == nullptr) return false;
  const int32_t theKind = inNeighbour->GetKind();
  // A gate the player may pass is let in even when gates are not among the passable kinds, and it
  // then skips the border link test below.
  if (!mGoal->mPassableKinds.Allows(theKind)) return theKind == kkdaipkGate && IsGateOpen(*inNeighbour);
  // Links can be judged only between two known sub-sectors, so a neighbour without a predecessor
  // passes on its kind alone.
  if (inFrom != nullptr && inNeighbour->HasBorderLinks()) return mGoal->AreBorderLinksPassable(*inNeighbour, *inFrom);
  return true;
}

int32_t KDAIGPGModiferUseInfluenceCostsBase::GetWeightedInfluenceStepCost(const KDAIAStarGraphNode& inNode,
                                                                          const KDAIPathSubSector& inNeighbour) {
  const KDAIPathSubSector* theFrom = SubSectorOf(inNode);
  int32_t theCost = theFrom != nullptr ? SectorDistance(*theFrom, inNeighbour, false) : kStraight;
  const int32_t theInfluence = GetInfluenceCost(inNode, inNeighbour, false);
  if (theInfluence != 0) {
    // For a diagonal step with influence cost 7 and weight 0.5, 3.5 rounds up to 4 and the step
    // costs 14 + 4 = 18.
    theCost += static_cast<int32_t>(std::ceil(static_cast<float>(theInfluence) * mWeights[kInfluenceWeight]));
  }
  // The floor of 1 holds even if a weight or an influence value is negative.
  return std::max(theCost, 1);
}

bool KDAIGPGModiferUseInfluenceCostsBase::IsHostile(int32_t inPlayer, int32_t inOther) {
  // Hostility is asked in one direction, from inPlayer toward inOther. An unknown or negative
  // player, or a player compared with itself, is never hostile.
  const KDPlayer* thePlayer = inPlayer >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(inPlayer)) : nullptr;
  return thePlayer != nullptr && inOther >= 0 && inOther != inPlayer &&
         thePlayer->IsHostileToward(static_cast<uint32_t>(inOther));
}

// ---------------------------------------------------------------- enemy avoidance

KDAIGPModifierEnemyAvoidance::KDAIGPModifierEnemyAvoidance(int32_t inPlayer)
    : KDAIGPGModiferUseInfluenceCostsBase(nullptr, inPlayer, 0) {}

int32_t KDAIGPModifierEnemyAvoidance::GetStepCost(const KDAIAStarGraphNode& inNode,
                                                  const KDAIPathSubSector& inNeighbour) {
  const KDAIPathSubSector* theFrom = SubSectorOf(inNode);
  int32_t theCost = theFrom != nullptr ? SectorDistance(*theFrom, inNeighbour, true) : kStraight;
  if (const KDInfluenceTable* const theTable = GetInfluenceTable(); theTable != nullptr) {
    const U2DPoint& theTile = inNeighbour.GetKeyTile();
    const int32_t theX = theTile.mX / theTable->GetCellSize();
    const int32_t theY = theTile.mY / theTable->GetCellSize();
    // Spans three by three cells around the neighbour's key tile, given as high y, low x, high x,
    // low y, so an enemy in the next cell is noticed too.
    const U2DRectangle theAround{theY + 1, theX - 1, theX + 1, theY - 1};
    // The penalty is flat: a trace of enemy influence costs as much as a whole army.
    if (theTable->GetEnemyInfluenceInRect(mPlayer, theAround, true) > 0) theCost += kEnemyPenalty;
  }
  return std::max(theCost, 1);
}

bool KDAIGPModifierEnemyAvoidance::AcceptNeighbour(const KDAIPathSubSector* inNeighbour,
                                                   const KDAIPathSubSector* inFrom) {
  return AcceptByKinds(inNeighbour, inFrom);
}

// ---------------------------------------------------------------- land attack routes

KDAIGPGModifierLandAttackSubGroupRoutePlanner::KDAIGPGModifierLandAttackSubGroupRoutePlanner(
    int32_t inPlayer, int32_t inEnemyPlayer, uint16_t inHomeContinent, uint16_t inDestinationContinent,
    bool inIgnoreContinents, const float* inWeights)
    : KDAIGPGModiferUseInfluenceCostsBase(inWeights, inPlayer, inEnemyPlayer),
      mHomeContinent(inHomeContinent),
      mDestinationContinent(inDestinationContinent),
      mIgnoreContinents(inIgnoreContinents) {}

// Missing players arrive as -1, for which IsHostile is false; a wall with a real owner then takes
// the friendly price.
KDAIGPGModifierLandAttackSubGroupRoutePlanner::KDAIGPGModifierLandAttackSubGroupRoutePlanner(
    const KDCPAttackSubGroup& inSubGroup, uint16_t inHomeContinent, uint16_t inDestinationContinent,
    bool inIgnoreContinents, const float* inWeights)
    : KDAIGPGModifierLandAttackSubGroupRoutePlanner(ModifierPlayerOf(inSubGroup), ModifierTaskPlayerOf(inSubGroup),
                                                    inHomeContinent, inDestinationContinent, inIgnoreContinents,
                                                    inWeights) {}

int32_t KDAIGPGModifierLandAttackSubGroupRoutePlanner::GetWallCost(int32_t inOwner) const {
  // A wall without an owner is priced like an enemy's; the player's own walls and those of players
  // it is not hostile to take the friendly price.
  if (inOwner <= 0) return kEnemyWallCost;
  return inOwner != mPlayer && IsHostile(mPlayer, inOwner) ? kEnemyWallCost : kFriendlyWallCost;
}

int32_t KDAIGPGModifierLandAttackSubGroupRoutePlanner::Scale(int32_t inCost, float inWeight) {
  // A weight of 1 returns the cost untouched, with no trip through float. Other weights round up,
  // so 14 at 0.3 gives 4.2 and then 5, and a weight of 0 gives 0.
  if (inWeight == 1.0f) return inCost;
  return static_cast<int32_t>(std::ceil(inWeight * static_cast<float>(inCost)));
}

int32_t KDAIGPGModifierLandAttackSubGroupRoutePlanner::GetBorderLinkCost(const KDAIPathSubSector& inNeighbour,
                                                                         const KDAIPathSubSector& inFrom) const {
  std::vector<KDAIPathSubSector::FlankingPair> theLinks;
  inNeighbour.GetLinksTo(inFrom.GetId(), theLinks);
  // Either end of a link can be null; the two helpers turn that into kind -1 and owner 0, so that
  // half-open pairs can be tested like the rest.
  const auto KindOf = [](const KDAIPathSubSector* inEnd) { return inEnd != nullptr ? inEnd->GetKind() : -1; };
  const auto OwnerOf = [](const KDAIPathSubSector* inEnd) { return inEnd != nullptr ? inEnd->GetOwnerIndex() : 0; };
  // Walks from the last link to the first, and the first pair with a wall or a gate sets the whole
  // price; charges do not add up over several links. Pairs with neither are passed over, and 0 is
  // returned when no barrier is found.
  for (size_t i = theLinks.size(); i-- > 0;) {
    const KDAIPathSubSector* theFirst = theLinks[i].first;
    const KDAIPathSubSector* theSecond = theLinks[i].second;
    // Walls are tested before gates, so a pair of one wall and one gate is priced as a wall.
    if (KindOf(theFirst) == kkdaipkWall || KindOf(theSecond) == kkdaipkWall) {
      // The first end's owner is used if it has one, else the second's; with neither, GetWallCost
      // sees 0 and charges the enemy price.
      const int32_t theOwner = OwnerOf(theFirst) > 0 ? OwnerOf(theFirst) : OwnerOf(theSecond);
      return Scale(GetWallCost(theOwner), mWeights[kWallWeight]);
    }
    if (KindOf(theFirst) == kkdaipkGate || KindOf(theSecond) == kkdaipkGate) {
      const float theWeight = mWeights[kGateWeight];
      // Rounds to the nearest whole number, unlike Scale: 12.3 becomes 12 here but 13 there.
      return theWeight == 1.0f ? kGateCost
                               : static_cast<int32_t>(std::floor(static_cast<float>(kGateCost) * theWeight + 0.5f));
    }
  }
  return 0;
}

int32_t KDAIGPGModifierLandAttackSubGroupRoutePlanner::GetStepCost(const KDAIAStarGraphNode& inNode,
                                                                   const KDAIPathSubSector& inNeighbour) {
  const KDAIPathSubSector* theFrom = SubSectorOf(inNode);
  // Distance, barrier and influence are summed first and the terrain weights are applied to that
  // sum, so moving a charge below them would change its share.
  int32_t theCost = theFrom != nullptr ? SectorDistance(*theFrom, inNeighbour, false) : kStraight;
  const int32_t theKind = inNeighbour.GetKind();
  if (theKind == kkdaipkWall) {
    theCost += Scale(GetWallCost(inNeighbour.GetOwnerIndex()), mWeights[kWallWeight]);
  } else if (theKind == kkdaipkGate) {
    theCost += Scale(kGateCost, mWeights[kGateWeight]);
  }
  const int32_t theInfluence = GetInfluenceCost(inNode, inNeighbour, false);
  if (theInfluence != 0) {
    // The fixed factor makes influence weigh more on land than in the shared formula: cost 3 at
    // weight 1 gives 5.55, rounded up to 6.
    theCost += static_cast<int32_t>(
        std::ceil(static_cast<float>(theInfluence) * kLandInfluenceFactor * mWeights[kInfluenceWeight]));
  }
  // Added on top of the charge for the neighbour's own kind, so a wall sub-sector behind a walled
  // border pays twice.
  if (theFrom != nullptr) theCost += GetBorderLinkCost(inNeighbour, *theFrom);

  const uint16_t theContinent = inNeighbour.GetContinentId();
  const bool theHomeOrDestination = theContinent == mHomeContinent || theContinent == mDestinationContinent;
  if (IsWaterKind(theKind)) {
    // The water weight is left out in one case only: continents are ignored and the water is a
    // small region that is neither home nor destination.
    if (!mIgnoreContinents || theHomeOrDestination || ContinentSize(theContinent) >= kSmallContinentTiles) {
      theCost = Scale(theCost, mWeights[kWaterWeight]);
    }
  } else if (theKind == kkdaipkCliff) {
    theCost = Scale(theCost, mWeights[kCliffWeight]);
  } else if (theKind == kkdaipkTrees) {
    theCost = Scale(theCost, mWeights[kForestWeight]);
  } else if (theKind == kkdaipkWall && theFrom != nullptr && IsWaterKind(theFrom->GetKind()) &&
             (mGoal == nullptr || theFrom != mGoal->mStartSubSector)) {
    // Breaking a wall straight from the water costs ten times as much, except when the step leaves
    // the goal's start sub-sector, where the route has no choice of origin.
    theCost *= kWallFromWaterFactor;
  }
  if (!mIgnoreContinents && !theHomeOrDestination) {
    // Detours through other continents: dearest next to home, and on islands.
    if (gContinentManager.AreRegionsAdjacent(theContinent, mHomeContinent)) theCost *= kAdjacentToHomeFactor;
    // The two factors multiply: a step of 14 onto a small continent next to home becomes 14 × 50 ×
    // 3 = 2100.
    if (ContinentSize(theContinent) < kSmallContinentTiles) theCost *= kSmallContinentFactor;
  }
  // A weight of 0 can bring the cost down to 0; the floor keeps each step at 1 or more.
  return std::max(theCost, 1);
}

bool KDAIGPGModifierLandAttackSubGroupRoutePlanner::AcceptNeighbour(const KDAIPathSubSector* inNeighbour,
                                                                    const KDAIPathSubSector* inFrom) {
  if (inNeighbour == nullptr || mGoal == nullptr) return false;
  const int32_t theKind = inNeighbour->GetKind();
  // As in AcceptByKinds, a gate open to the player passes despite its kind and skips all later
  // tests.
  if (!mGoal->mPassableKinds.Allows(theKind)) {
    return theKind == kkdaipkGate && inNeighbour->IsGatePassableFor(mPlayer);
  }
  // Only enemy walls are crossed, by breaking them.
  if (theKind == kkdaipkWall) {
    const int32_t theOwner = inNeighbour->GetOwnerIndex();
    // The player's own walls and those of players it is not hostile to are refused. A wall with
    // owner 0 or less passes, which fits the enemy price it gets in GetWallCost.
    if (theOwner > 0 && (theOwner == mPlayer || !IsHostile(mPlayer, theOwner))) return false;
  }
  // The tests below compare the two sides of a step, so they need a predecessor.
  if (inFrom == nullptr) return true;
  const uint16_t theContinent = inNeighbour->GetContinentId();
  const uint16_t theFromContinent = inFrom->GetContinentId();
  // A water weight of 0 switches off both the landing test and the water link test below.
  const bool theWeighsWater = mWeights[kWaterWeight] != 0.0f;
  // Applies to a step from a water continent onto a land continent other than home. The land must
  // be recorded as adjacent to that very water, or the landing is refused.
  if (!mIgnoreContinents && theContinent != mHomeContinent && theWeighsWater &&
      ContinentKind(theFromContinent) == kkdaickWater && ContinentKind(theContinent) == kkdaickLand) {
    const KDAIContinent* theLand = gContinentManager.GetContinentById(theContinent);
    const KDAIContinent* theWater = gContinentManager.GetContinentById(theFromContinent);
    if (theLand == nullptr || !theLand->IsAdjacent(theWater)) return false;
  }
  if (!inNeighbour->HasBorderLinks()) return true;
  if (!mGoal->AreBorderLinksPassable(*inNeighbour, *inFrom)) return false;
  // Between two water tiles, at least one link end must be of a water kind, so a ship route cannot
  // cross a border that is linked only over land. An empty list of link ends is no obstacle.
  if (theWeighsWater && IsWaterTerrain(inNeighbour->GetKeyTile()) && IsWaterTerrain(inFrom->GetKeyTile())) {
    std::vector<int32_t> theEndKinds;
    inNeighbour->GetLinkEndKindsTo(*inFrom, theEndKinds);
    return theEndKinds.empty() || std::any_of(theEndKinds.begin(), theEndKinds.end(), IsWaterKind);
  }
  return true;
}

// Uses distance and walls alone, without influence. Each of the two wall tests doubles the cost,
// so a straight step of 10 becomes 20 for one and 40 when the neighbour is a wall and the border
// is walled too.
int32_t KDAIGPGModifierLandWallAvoider::GetStepCost(const KDAIAStarGraphNode& inNode,
                                                    const KDAIPathSubSector& inNeighbour) {
  const KDAIPathSubSector* theFrom = SubSectorOf(inNode);
  int32_t theCost = theFrom != nullptr ? SectorDistance(*theFrom, inNeighbour, false) : kStraight;
  if (inNeighbour.GetKind() == kkdaipkWall) theCost *= 2;
  if (theFrom != nullptr) {
    std::vector<KDAIPathSubSector::FlankingPair> theLinks;
    // The links are asked of the sub-sector being left, whereas GetBorderLinkCost asks the one
    // being entered.
    theFrom->GetLinksTo(inNeighbour.GetId(), theLinks);
    const auto KindOf = [](const KDAIPathSubSector* inEnd) { return inEnd != nullptr ? inEnd->GetKind() : -1; };
    const auto Closed = [this, &KindOf](const KDAIPathSubSector* inEnd) {
      // An end is closed when it is a wall or of a kind the goal does not allow; without a goal
      // every end counts as closed.
      return KindOf(inEnd) == kkdaipkWall || mGoal == nullptr || !mGoal->mPassableKinds.Allows(KindOf(inEnd));
    };
    for (size_t i = theLinks.size(); i-- > 0;) {
      const KDAIPathSubSector* theFirst = theLinks[i].first;
      const KDAIPathSubSector* theSecond = theLinks[i].second;
      // A wall at one end is not enough: the other end must be closed as well, since an open end
      // still leaves a way past.
      if ((KindOf(theFirst) == kkdaipkWall && Closed(theSecond)) ||
          (KindOf(theSecond) == kkdaipkWall && Closed(theFirst))) {
        theCost *= 2;
        // One closed pair settles it, so further pairs do not double the cost again.
        break;
      }
    }
  }
  return std::max(theCost, 1);
}

// ---------------------------------------------------------------- wall planner

KDAIGPGModifierComputerPlayerWallPlanner::KDAIGPGModifierComputerPlayerWallPlanner(int32_t inPlayer,
                                                                                   int32_t inEnemyPlayer)
    : KDAIGPGModiferUseInfluenceCostsBase(nullptr, inPlayer, inEnemyPlayer) {}

int32_t KDAIGPGModifierComputerPlayerWallPlanner::GetStepCost(const KDAIAStarGraphNode& inNode,
                                                              const KDAIPathSubSector& inNeighbour) {
  const KDAIPathSubSector* theFrom = SubSectorOf(inNode);
  // Needs no floor, as the result can only be 1, 10 or 14. Staying within a sector costs 1, so a
  // wall line is not charged a full step for it.
  return theFrom != nullptr ? SectorDistance(*theFrom, inNeighbour, true) : kStraight;
}

bool KDAIGPGModifierComputerPlayerWallPlanner::AcceptNeighbour(const KDAIPathSubSector* inNeighbour,
                                                               const KDAIPathSubSector* inFrom) {
  return AcceptByKinds(inNeighbour, inFrom);
}

bool KDAIGPGModifierComputerPlayerWallPlanner::IsGateOpenFor(const KDAIPathSubSector& inSubSector, int32_t inPlayer) {
  const KDMap* theMap = gContinentManager.GetMap();
  std::vector<U2DPoint> theTiles;
  inSubSector.GetTiles().BuildPointList(theTiles);
  std::vector<KDAITileObject> theObjects;
  // One open tile is enough to return true; the sub-sector counts as shut only when each tile
  // holds a standing gate that bars the player.
  for (size_t i = theTiles.size(); i-- > 0;) {
    const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(theTiles[i].mX, theTiles[i].mY) : nullptr;
    if (theTile != nullptr) {
      gContinentManager.GetTileObjects(theTile, theObjects);
    } else {
      // The list is reused from tile to tile; without this, a gate from the previous tile would be
      // taken for one on a missing tile.
      theObjects.clear();
    }
    const auto theGate = std::find_if(theObjects.begin(), theObjects.end(),
                                      [](const KDAITileObject& inObject) { return inObject.IsGate(); });
    // A tile without a gate, or with one that has no hit points left, is an opening for anyone.
    if (theGate == theObjects.end() || theGate->mHitPoints <= 0) return true;
    // Hostility is asked from the gate's owner toward the player, so it is the owner's stance that
    // decides.
    const bool theFriendly = theGate->mOwner == inPlayer || !IsHostile(theGate->mOwner, inPlayer);
    if (theFriendly && !theGate->mGateLinked && !theGate->mGateClosed) return true;
  }
  // Also the answer for a sub-sector without tiles, as the loop then never runs.
  return false;
}

// ---------------------------------------------------------------- sea, helicopter and airplane routes

KDAIGPGModifierSeaRoutePlanner::KDAIGPGModifierSeaRoutePlanner(int32_t inPlayer, const KDCPAttackSubGroup& inSubGroup,
                                                               const float* inWeights)
    : KDAIGPGModiferUseInfluenceCostsBase(inWeights, inPlayer, ModifierTaskPlayerOf(inSubGroup)) {}

// Both players are read from the subgroup, whereas the sea planner is told its own player and
// reads only the opponent there.
KDAIGPGModifierHelicopterAttackSubGroupRoutePlanner::KDAIGPGModifierHelicopterAttackSubGroupRoutePlanner(
    const KDCPAttackSubGroup& inSubGroup, const float* inWeights)
    : KDAIGPGModiferUseInfluenceCostsBase(inWeights, ModifierPlayerOf(inSubGroup), ModifierTaskPlayerOf(inSubGroup)) {}

KDAIGPGModifierAirplaneAttackSubGroupRoutePlanner::KDAIGPGModifierAirplaneAttackSubGroupRoutePlanner(
    const KDCPAttackSubGroup& inSubGroup, const float* inWeights)
    : KDAIGPGModiferUseInfluenceCostsBase(inWeights, ModifierPlayerOf(inSubGroup), ModifierTaskPlayerOf(inSubGroup)) {}

int32_t KDAIGPGModifierSeaRoutePlanner::GetStepCost(const KDAIAStarGraphNode& inNode,
                                                    const KDAIPathSubSector& inNeighbour) {
  // Sea, helicopter and airplane routes share this formula, so a change in the base helper changes
  // all three; the weights given to each constructor are what sets their prices apart.
  return GetWeightedInfluenceStepCost(inNode, inNeighbour);
}

bool KDAIGPGModifierSeaRoutePlanner::AcceptNeighbour(const KDAIPathSubSector* inNeighbour,
                                                     const KDAIPathSubSector* inFrom) {
  return AcceptByKinds(inNeighbour, inFrom);
}

int32_t KDAIGPGModifierHelicopterAttackSubGroupRoutePlanner::GetStepCost(const KDAIAStarGraphNode& inNode,
                                                                         const KDAIPathSubSector& inNeighbour) {
  return GetWeightedInfluenceStepCost(inNode, inNeighbour);
}

bool KDAIGPGModifierHelicopterAttackSubGroupRoutePlanner::AcceptNeighbour(const KDAIPathSubSector* inNeighbour,
                                                                          const KDAIPathSubSector* inFrom) {
  // No kind is named here: what a helicopter may cross is decided by the passable kinds of the
  // goal the modifier is attached to.
  return AcceptByKinds(inNeighbour, inFrom);
}

int32_t KDAIGPGModifierAirplaneAttackSubGroupRoutePlanner::GetStepCost(const KDAIAStarGraphNode& inNode,
                                                                       const KDAIPathSubSector& inNeighbour) {
  // Walls and gates carry no charge of their own in this formula; only distance and weighted
  // influence count.
  return GetWeightedInfluenceStepCost(inNode, inNeighbour);
}

bool KDAIGPGModifierAirplaneAttackSubGroupRoutePlanner::AcceptNeighbour(const KDAIPathSubSector* inNeighbour,
                                                                        const KDAIPathSubSector* inFrom) {
  // Without a goal this refuses every neighbour, so the goal has to be in place before the search
  // starts.
  return AcceptByKinds(inNeighbour, inFrom);
}

// The influence grid: entries per region and player, and its sums.
#include "kadrel/player/KDInfluenceTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

// Keeps running sums of unit influence in one flat array, so that a strength query reads a few
// coarse regions instead of walking the units. A unit's value is added when it enters a tile and
// taken away when it leaves; each change goes to the owner's entry and to the region's total.
// Queries clip a rectangle of regions to the grid and sum entries, and the enemy queries first ask
// gWorld whom the player is hostile toward.
KDInfluenceTable::KDInfluenceTable(const RTSMap& inMap, int32_t inPlayerCount)
    : KDInfluenceTable(inMap.GetTilesPerSide(), inPlayerCount) {}

KDInfluenceTable::KDInfluenceTable(int32_t inTilesPerSide, int32_t inPlayerCount)
    : mPlayerCount(std::max(inPlayerCount, 0)) {
  // Rounding up gives a partly filled last region its own cell: 100 tiles a side make ceil(100 /
  // 9) = 12 regions. With 4 players that is 12 * 12 * 5 = 720 entries, the fifth of each region
  // being the total.
  mRegionsX = mRegionsY =
      static_cast<int32_t>(std::ceil(std::fabs(static_cast<float>(inTilesPerSide)) / static_cast<float>(kRegionSize)));
  mEntries.assign(
      static_cast<size_t>(mRegionsX) * static_cast<size_t>(mRegionsY) * static_cast<size_t>(mPlayerCount + 1), 0);
}

void KDInfluenceTable::AddUnitInfluence(int32_t inPlayer, int32_t inValue, int32_t inTileX, int32_t inTileY) {
  // Negative tiles must be turned away before the division, which rounds toward zero: -3 / 9 is 0
  // and would land in region 0. A unit without an owner arrives as player -1 and stops here too.
  if (inTileX < 0 || inTileY < 0 || inPlayer < 0 || inPlayer >= mPlayerCount) return;
  const int32_t theX = inTileX / kRegionSize;
  const int32_t theY = inTileY / kRegionSize;
  if (!HasRegion(theX, theY)) return;
  Entry(inPlayer, theX, theY) += inValue;
  Entry(mPlayerCount, theX, theY) += inValue;
}

void KDInfluenceTable::RemoveUnitInfluence(int32_t inPlayer, int32_t inValue, int32_t inTileX, int32_t inTileY) {
  if (inTileX < 0 || inTileY < 0 || inPlayer < 0 || inPlayer >= mPlayerCount) return;
  const int32_t theX = inTileX / kRegionSize;
  const int32_t theY = inTileY / kRegionSize;
  if (!HasRegion(theX, theY)) return;
  // Each entry is held at 0 by itself: taking 8 from a player entry of 5 and a total of 12 leaves
  // 0 and 4.
  for (int32_t theEntry : {inPlayer, mPlayerCount}) {
    int32_t& theValue = Entry(theEntry, theX, theY);
    theValue = std::max(theValue - inValue, 0);
  }
}

int32_t KDInfluenceTable::GetUnitInfluenceValue(const KDUnit& inUnit) {
  return KDGetPlayerClassValues(inUnit.mUnitClass).mInfluence;
}

namespace {
int32_t OwnerNumber(const KDUnit& inUnit) {
  const KDPlayer* const theOwner = inUnit.GetOwner();
  return theOwner != nullptr ? static_cast<int32_t>(theOwner->mNumber) : -1;
}
}  // namespace

void KDInfluenceTable::AddUnitInfluence(const KDUnit& inUnit, int32_t inTileX, int32_t inTileY) {
  AddUnitInfluence(OwnerNumber(inUnit), GetUnitInfluenceValue(inUnit), inTileX, inTileY);
}

// Owner and class value are read afresh, so remove a unit before either changes; otherwise what is
// taken away is not what was added.
void KDInfluenceTable::RemoveUnitInfluence(const KDUnit& inUnit, int32_t inTileX, int32_t inTileY) {
  RemoveUnitInfluence(OwnerNumber(inUnit), GetUnitInfluenceValue(inUnit), inTileX, inTileY);
}

int32_t KDInfluenceTable::GetRegionValue(int32_t inPlayer, int32_t inRegionX, int32_t inRegionY) const {
  if (inPlayer < 0 || inPlayer > mPlayerCount || !HasRegion(inRegionX, inRegionY)) return 0;
  return mEntries[static_cast<size_t>((inRegionX * mRegionsY + inRegionY) * (mPlayerCount + 1) + inPlayer)];
}

int32_t KDInfluenceTable::GetPlayerInfluenceInRect(int32_t inPlayer, const U2DRectangle& inRegions) const {
  int32_t theSum = 0;
  // Clipping means that a rectangle wholly off the grid, or one with its ends reversed, runs no
  // loop and gives 0.
  for (int32_t theX = std::max(inRegions.mLeastX, 0); theX <= std::min(inRegions.mGreatestX, mRegionsX - 1); ++theX) {
    for (int32_t theY = std::max(inRegions.mLeastY, 0); theY <= std::min(inRegions.mGreatestY, mRegionsY - 1); ++theY) {
      theSum += GetRegionValue(inPlayer, theX, theY);
    }
  }
  return theSum;
}

int32_t KDInfluenceTable::SumInRectangle(int32_t inPlayer, int32_t inMinX, int32_t inMaxX, int32_t inMinY,
                                         int32_t inMaxY) const {
  U2DRectangle theCells;
  theCells.mLeastX = std::max(inMinX, 0) / kRegionSize;
  theCells.mGreatestX = inMaxX / kRegionSize;
  theCells.mLeastY = std::max(inMinY, 0) / kRegionSize;
  theCells.mGreatestY = inMaxY / kRegionSize;
  // A high bound from -8 to -1 divides to 0 and would count region 0, so it is answered here.
  if (inMaxX < 0 || inMaxY < 0) return 0;
  return GetPlayerInfluenceInRect(inPlayer, theCells);
}

int32_t KDInfluenceTable::GetOthersInfluenceInRect(int32_t inPlayer, const U2DRectangle& inRegions) const {
  return GetPlayerInfluenceInRect(mPlayerCount, inRegions) - GetPlayerInfluenceInRect(inPlayer, inRegions);
}

bool KDInfluenceTable::CollectEnemies(int32_t inPlayer, bool inIncludePlayerZero,
                                      std::vector<int32_t>& outEnemies) const {
  outEnemies.clear();
  const KDPlayer* thePlayer = inPlayer >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(inPlayer)) : nullptr;
  if (thePlayer == nullptr) return false;
  for (int32_t i = inIncludePlayerZero ? 0 : 1; i < mPlayerCount; ++i) {
    // Hostility is asked from inPlayer's side alone, and again for each query.
    if (i != inPlayer && thePlayer->IsHostileToward(static_cast<uint32_t>(i))) outEnemies.push_back(i);
  }
  return true;
}

int32_t KDInfluenceTable::GetEnemyInfluenceAt(int32_t inPlayer, const U2DPoint& inTile,
                                              bool inIncludePlayerZero) const {
  if (inTile.mX < 0 || inTile.mY < 0) return 0;
  const int32_t theX = inTile.mX / kRegionSize;
  const int32_t theY = inTile.mY / kRegionSize;
  return GetEnemyInfluenceInRect(inPlayer, U2DRectangle{theY, theX, theX, theY}, inIncludePlayerZero);
}

int32_t KDInfluenceTable::GetEnemyInfluenceInRect(int32_t inPlayer, const U2DRectangle& inRegions,
                                                  bool inIncludePlayerZero) const {
  std::vector<int32_t> theEnemies;
  if (!CollectEnemies(inPlayer, inIncludePlayerZero, theEnemies)) return 0;
  int32_t theSum = 0;
  for (int32_t theEnemy : theEnemies) theSum += GetPlayerInfluenceInRect(theEnemy, inRegions);
  return theSum;
}

// The complex unit's sight: its radius, and its discs and footprints on the
// players' tile counts as it appears, moves and leaves.
#include <algorithm>
#include <cmath>

#include "kadrel/world/KDWorld.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLineOfSightTable.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {
constexpr uint32_t kkdStateBitNoOwnSight = 14;
constexpr uint32_t kkdClassFlagVisibleToAll = 0;
/// The farthest a unit sees at night, tiles.
constexpr float kkdMostNightSight = 32.0f;

/// The one viewer every player but nature has on the footprint of a unit
/// whose class is seen by all, on their own counts alone.
void ChangeSeenByAllFootprint(const KDComplexUnit& inUnit, int32_t inTileX, int32_t inTileY, bool inAdd) {
  if (inUnit.mUnitClass == nullptr || !inUnit.mUnitClass->TestFlag(kkdClassFlagVisibleToAll) || gWorld.mMap == nullptr) {
    return;
  }
  const int32_t theSide = std::max(inUnit.GetFootprintSize(), 1);
  for (uint32_t thePlayerNumber = 1; thePlayerNumber < gWorld.mPlayers.size(); ++thePlayerNumber) {
    auto* thePlayer = static_cast<KDPlayer*>(gWorld.mPlayers[thePlayerNumber]);
    if (thePlayer == nullptr) continue;
    for (int32_t i = 0; i < theSide; ++i) {
      for (int32_t j = 0; j < theSide; ++j) {
        auto* theTile = static_cast<KDTile*>(gWorld.mMap->GetTile(inTileX + i, inTileY + j));
        if (theTile == nullptr) continue;
        if (inAdd) {
          thePlayer->AddTileVisionAt(theTile, false);
        } else {
          thePlayer->RemoveTileVisionAt(theTile, false);
        }
      }
    }
  }
}

}  // namespace

float KDComplexUnit::GetLineOfSight() const {
  if (mBlinded != 0) return 1.0f;
  if (gWorld.mNightFallRadius != 0.0f && !SeesThroughNight()) {
    return std::min(std::floor(gWorld.mNightFallRadius + 0.5f), kkdMostNightSight);
  }
  // The super-siege power's sight factor comes with the civilization powers.
  return mClassUpgrade != nullptr ? mClassUpgrade->mLineOfSight : 0.0f;
}

bool KDComplexUnit::SeesThroughNight() const {
  const KDPlayer* const theOwner = GetOwner();
  const KDPlayer* const theFavoured =
      gWorld.mNightFallPlayer >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(gWorld.mNightFallPlayer)) : nullptr;
  return theOwner != nullptr && theFavoured != nullptr &&
         (theOwner == theFavoured || KDPlayersHaveMutualStanceZero(theOwner, theFavoured));
}

void KDComplexUnit::GetSightCentre(float& ioX, float& ioY) const {
  const int32_t theSize = GetFootprintSize();
  if (theSize <= 1) return;
  const float theShift = static_cast<float>(theSize) * 0.5f - 0.5f;
  ioX += theShift;
  ioY += theShift;
}

void KDComplexUnit::ApplyFootprintSight(int32_t inTileX, int32_t inTileY, const std::vector<KDPlayer*>& inPlayers,
                                        bool inAdd) const {
  const int32_t theSize = GetFootprintSize();
  KDLineOfSightTable::ApplyFootprintSight(inTileX, inTileY, inPlayers, inAdd, theSize, theSize > 1);
}

void KDComplexUnit::ChangeVisibility(int32_t inTileX, int32_t inTileY, bool inAdd) {
  KDPlayer* theOwner = GetOwner();
  const float theSight = GetLineOfSight();
  if (theSight <= 0.0f || theOwner == nullptr || theOwner->mHasVision == 0 || inTileX == kRTSOffMap ||
      TestStateBit(kkdStateBitNoOwnSight) || gSightUpdatesEnabled == 0) {
    return;
  }
  float theX = static_cast<float>(inTileX);
  float theY = static_cast<float>(inTileY);
  GetSightCentre(theX, theY);
  const bool theBuilding = IsBuildingClass();
  if (theBuilding && IsHidden()) return;
  const int32_t theSize = GetFootprintSize();
  if (mHitPoints > 0 && mIsComplete != 0) {
    if (inAdd) {
      KDLineOfSightTable::AddSightDisc(theX, theY, theSight, theOwner);
    } else {
      KDLineOfSightTable::RemoveSightDisc(theX, theY, theSight, theOwner);
    }
    // The footprint counts of the players who see this owner's buildings or
    // units, and the water sight of harbours, come with the player's vision
    // lists.
  } else {
    // Dead or unfinished: the footprint alone.
    const bool theShown = KDLineOfSightTable::IsShown(theOwner);
    const int32_t theSide = theSize > 1 ? theSize : 1;
    for (int32_t i = 0; i < theSide; ++i) {
      for (int32_t j = 0; j < theSide; ++j) KDLineOfSightTable::ChangeTile(inTileX + i, inTileY + j, theOwner, inAdd, theShown);
    }
  }
  ChangeSeenByAllFootprint(*this, inTileX, inTileY, inAdd);
}

void KDComplexUnit::MoveUnitVisibility(int32_t inOldX, int32_t inOldY, int32_t inNewX, int32_t inNewY) {
  KDPlayer* theOwner = GetOwner();
  const float theSight = GetLineOfSight();
  // A unit with no sight of its own has no disc to move: adding and
  // removing give it none, and moving one would take viewers from tiles it
  // never gave them to.
  if (theOwner == nullptr || theOwner->mHasVision != 1 || theSight <= 0.0f || IsHidden() ||
      TestStateBit(kkdStateBitNoOwnSight) || gSightUpdatesEnabled == 0) {
    return;
  }
  // A unit its owner has not taken in yet has no disc on the map: the owner
  // gives it one where it stands when it takes it in. Moving one now (a
  // unit placed and put aboard in one tick) would take viewers from tiles
  // it never gave them to, which a loaded game, recounting every unit's
  // sight, would not share.
  if (IsAwaitingOwner()) return;
  if (inOldX == kRTSOffMap) {
    AddVisibility(inNewX, inNewY);
    return;
  }
  if (inNewX != kRTSOffMap && mHitPoints > 0) {
    const int32_t theSize = GetFootprintSize();
    const float theShift = theSize > 1 ? static_cast<float>(theSize) * 0.5f - 0.5f : 0.0f;
    KDLineOfSightTable::MoveSightDisc(static_cast<float>(inOldX) + theShift, static_cast<float>(inOldY) + theShift,
                                      static_cast<float>(inNewX) + theShift, static_cast<float>(inNewY) + theShift,
                                      theSight, theOwner);
    // The footprint every player sees goes along with the unit, or a ship
    // under way would leave it behind on the tile it set out from, and
    // take it at its death from a tile it never gave it to.
    if (inNewX != inOldX || inNewY != inOldY) {
      ChangeSeenByAllFootprint(*this, inNewX, inNewY, true);
      ChangeSeenByAllFootprint(*this, inOldX, inOldY, false);
    }
    return;
  }
  if (inNewX != kRTSOffMap) AddVisibility(inNewX, inNewY);
  RemoveVisibility(inOldX, inOldY);
}

// The one-time area of effect's places and units: the tile square, the
// per-type unit collections, the single apply, the helper's sync, and the
// shots of the barrage, the volley and the bomb.
#include <algorithm>
#include <cmath>

#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDCCOneTimeAreaOfEffect.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDContagionHelper.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"
#include "engine/um/UMTypes.h"
#include "rts/map/RTSMap.h"

namespace {

/// The calamity-immunity area-effect kind.
constexpr int32_t kAreaImmunityKind = 3;
/// Class flag of units a bomb's blast passes over.
constexpr uint32_t kBlastProofFlag = 382;
/// Bounds on what a record can ask of one cast: cells per side of a
/// barrage grid and shots fired.
constexpr int32_t kMostCellsPerSide = 64;
// 4096 is 64 times 64, so the largest shot count that gets through needs exactly the largest grid,
// and the two bounds agree.
constexpr int32_t kMostShots = 4096;

/// Pushes an attack-ground goal at the point to the front of the unit's
/// goals; the goal while it is the front one, else null.
KDUGAttackGround* AimAt(KDComplexUnit& ioUnit, const GE3DPoint& inPoint) {
  // The unit owns the goal once it is pushed; the raw pointer is kept only to compare and to move
  // the aim later. If another goal is in front after the push, the result is null and FireAt
  // leaves the goals alone.
  auto theGoal = std::make_unique<KDUGAttackGround>(inPoint, 0);
  KDUGAttackGround* const theRaw = theGoal.get();
  ioUnit.PushGoalFront(std::move(theGoal), true, 0);
  return ioUnit.GetFrontGoal(0) == theRaw ? theRaw : nullptr;
}

/// One shot of the caster's weapon at the point, its reload cleared first.
void FireAt(KDComplexUnit& ioCaster, KDUGAttackGround* ioGoal, const GE3DPoint& inPoint, int32_t inType) {
  // One goal serves every shot of a cast: its point is moved from shot to shot instead of pushing
  // a new goal each time.
  if (ioGoal != nullptr) ioGoal->mPoint = inPoint;
  // With the countdown at 0, many shots can go off within one call. The old value is lost here, so
  // FireBarrage and FireVolley save it first and put it back at the end.
  ioCaster.mCombatState.mReloadCountdown = 0;
  if (ioCaster.mUnitClass != nullptr) ioCaster.mUnitClass->FireWeapon(&ioCaster, inType);
}

// Takes one synchronized draw per call and scales it: from -2 to 2, a draw of 0.75 gives 1.
float RandomInRange(float inLow, float inHigh) { return inLow + KDSynchronizedRandomFloat() * (inHigh - inLow); }

// A point counts as on the map when its tile exists; without a map no point does.
bool IsPointOnMap(float inX, float inY) {
  const U2DPoint theTile = KDCalamityTileOf(GE3DPoint{inX, inY, 0.0f});
  return gWorld.mMap != nullptr && gWorld.mMap->GetTile(theTile.mX, theTile.mY) != nullptr;
}

}  // namespace

void KDCCOneTimeAreaOfEffect::CollectAreaTiles(const KDCalamity& inCalamity, std::vector<U2DPoint>& outTiles) const {
  outTiles.clear();
  if (gWorld.mMap == nullptr) return;
  const U2DPoint theCentre = KDCalamityTileOf(inCalamity.mTargetLocation);
  std::vector<U2DPoint> theSquare;
  KDGetTilesInSquare(theCentre.mX, theCentre.mY, static_cast<int32_t>(mSquareHalfSize), true, theSquare);
  // A negative player number is tested as player 0.
  const int32_t thePlayer = std::max(0, inCalamity.mPlayerNumber);
  for (const U2DPoint& theTile : theSquare) {
    // The square can reach past the map's edge, and those tiles are dropped. Near a corner the
    // list may therefore be short or even empty, which the callers have to expect.
    if (gWorld.mMap->GetTile(theTile.mX, theTile.mY) == nullptr) continue;
    if (mBlockedByImmunity != 0 && gAEManager.IsAreaEffectActiveAtTile(kAreaImmunityKind, theTile.mX, theTile.mY, thePlayer)) {
      continue;
    }
    outTiles.push_back(theTile);
  }
}

// Works in two stages. The round types take the units on the tiles of a circle and return at once;
// the others take a square and are then thinned out by type. A type without a case in the second
// switch keeps everything the square holds.
void KDCCOneTimeAreaOfEffect::CollectAreaUnits(const GE3DPoint& inPoint, float inRadius,
                                               std::vector<KDUnit*>& outUnits) const {
  outUnits.clear();
  switch (mType) {
    case 6:
    case 56:
    case 57:
    case 65:
    case 86:
    case 98:
    case 107: KDCollectUnitsOnTilesInCircle(inPoint.x, inPoint.y, inRadius, outUnits); return;
    case 100:
      KDCollectUnitsOnTilesInCircle(inPoint.x, inPoint.y, inRadius, outUnits);
      // Only units whose class carries the flag go. A unit without a class stays in the list here,
      // whereas Drop below removes it.
      std::erase_if(outUnits, [](const KDUnit* inUnit) {
        return inUnit->mUnitClass != nullptr && inUnit->mUnitClass->TestFlag(kBlastProofFlag);
      });
      return;
    default: break;
  }
  KDCollectUnitsOnTilesInSquare(inPoint.x, inPoint.y, inRadius, outUnits);
  // The predicate names the units to keep, not those to remove. Units without a class go before it
  // is asked, so the predicates may use mUnitClass unchecked.
  const auto Drop = [&outUnits](auto inKeep) {
    std::erase_if(outUnits, [&inKeep](KDUnit* inUnit) { return inUnit->mUnitClass == nullptr || !inKeep(*inUnit); });
  };
  switch (mType) {
    case 41:
    case 94:
      Drop([](KDUnit& inUnit) {
        // Keeps units that can hold energy, even if they have none now, and units with special
        // energy left.
        return KDGetUnitMaxEnergy(&inUnit) > 0 || (inUnit.mComplexUnit != nullptr && inUnit.mComplexUnit->mSpecialEnergy > 0);
      });
      break;
    case 55:
    case 87: Drop([](KDUnit& inUnit) { return !inUnit.mUnitClass->IsBuilding(); }); break;
    case 68: Drop([](KDUnit& inUnit) { return inUnit.mUnitClass->mKind == 9; }); break;
    case 106: Drop([](KDUnit& inUnit) { return inUnit.mUnitClass->mKind == 34; }); break;
    default: break;
  }
}

// Picks the candidates by type, then passes them through the target set and the relation test
// before infecting. Types 77 and 91 and types 68 and 106 go round those tests with rules of their
// own. Without a helper nothing happens.
void KDCCOneTimeAreaOfEffect::ApplyArea(KDCalamity& ioCalamity) {
  KDContagionHelper* const theHelper = KDFindCalamityHelper(ioCalamity.mInteger1);
  if (theHelper == nullptr) return;
  constexpr int32_t kByRadius[] = {6, 40, 56, 57, 73, 77, 100};
  const bool theRound = std::find(std::begin(kByRadius), std::end(kByRadius), mType) != std::end(kByRadius);
  // The reach is chosen apart from the shape. Type 40 hands mRadius to a square, while type 65
  // hands the half size in tiles to a circle, so a change to one list does not carry over to the
  // other.
  const float theReach = theRound ? mRadius : static_cast<float>(mSquareHalfSize);
  std::vector<KDUnit*> theUnits;
  if (mType == 12) {
    // A target that has left the world is not infected, and the list stays empty.
    if (ioCalamity.mTargetUnit != nullptr && ioCalamity.mTargetUnit->HasWorldLink()) theUnits.push_back(ioCalamity.mTargetUnit);
  } else if (mType == 73) {
    if (KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity); theCaster != nullptr) theUnits.push_back(theCaster);
  } else if (mType == 77 || mType == 91) {
    const U2DPoint theTile = KDCalamityTileOf(ioCalamity.mTargetLocation);
    KDCollectUnitsOnTile(theTile.mX, theTile.mY, theUnits, true);
    for (KDUnit* const theUnit : theUnits) {
      // The first unit on the tile that belongs to the target set is infected and ends the search,
      // so at most one is taken. Its owner is not looked at, and a negative set takes nobody.
      if (theUnit->mUnitClass != nullptr && mTargetUnitSet >= 0 &&
          theUnit->mUnitClass->IsInUnitSet(static_cast<uint32_t>(mTargetUnitSet))) {
        theHelper->Infect(theUnit, true);
        return;
      }
    }
    return;
  } else {
    CollectAreaUnits(ioCalamity.mTargetLocation, theReach, theUnits);
  }
  const KDPlayer* theJudge = KDCalamityPlayer(ioCalamity);
  // The relation is judged for the calamity's player, or failing that for the caster's player.
  // With neither, player 0 stands in below.
  if (theJudge == nullptr) theJudge = KDCalamityCasterPlayer(ioCalamity);
  const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  for (auto theIt = theUnits.rbegin(); theIt != theUnits.rend(); ++theIt) {
    KDUnit* const theUnit = *theIt;
    if (mType == 68 || mType == 106) {
      // The collected units serve only to show that the caster itself is in the area. As
      // CollectAreaUnits has already kept just kind 9 or kind 34, a caster of another kind gets
      // nothing.
      if (ioCalamity.mCaster != nullptr && theUnit == ioCalamity.mCaster) theHelper->Infect(theUnit, true);
      continue;
    }
    if (!IsTargetable(*theUnit)) continue;
    const KDPlayer* const theOwner = theUnit->GetOwner();
    if (theJudge != nullptr) {
      if (!theJudge->HasRelation(theOwner, mTargetRelation)) continue;
    } else if (theOwner == nullptr || theOwner->GetNumber() == 0 || theNature == nullptr ||
               !theNature->IsHostileToward(theOwner->GetNumber())) {
      continue;
    }
    theHelper->Infect(theUnit, true);
  }
}

void KDCCOneTimeAreaOfEffect::SyncHelperUnits(KDContagionHelper& ioHelper, const std::vector<KDUnit*>& inUnits) const {
  if (mType != 40) {
    // Walks from the end, so that taking a unit out does not shift the entries still to be
    // visited.
    for (size_t i = ioHelper.mUnits.size(); i-- > 0;) {
      KDUnit* const theUnit = ioHelper.mUnits[i];
      if (std::find(inUnits.begin(), inUnits.end(), theUnit) == inUnits.end()) ioHelper.RemoveUnit(theUnit, true);
    }
  }
  for (KDUnit* const theUnit : inUnits) {
    // A unit already held is not infected again, so repeating the call with the same list changes
    // nothing. IsTargetable is asked only on joining: a held unit leaves by dropping out of the
    // list, not by failing this test later.
    if (!ioHelper.IsInfected(theUnit) && IsTargetable(*theUnit)) ioHelper.Infect(theUnit, true);
  }
}

// A record value of 5000 comes back as 4096 and one of -3 as 0. The result may still have a
// fraction, which FireBarrage rounds.
float KDCCOneTimeAreaOfEffect::GetBarrageShots() const {
  // Records are outside data: a shot value that is not a finite count
  // fires nothing, and the grid and the volley are bounded.
  return std::isfinite(mShotValue) ? std::clamp(mShotValue, 0.0f, static_cast<float>(kMostShots)) : 0.0f;
}

void KDCCOneTimeAreaOfEffect::CollectBarragePoints(const GE3DPoint& inTarget, std::vector<GE3DPoint>& outPoints) const {
  outPoints.clear();
  // Ten shots have a root of about 3.16 and give 4 cells a side. No shots still give 1 cell, which
  // keeps the division below from dividing by zero.
  const int32_t theCells = std::clamp(static_cast<int32_t>(std::ceil(std::sqrt(GetBarrageShots()))), 1, kMostCellsPerSide);
  const float theRadius = std::isfinite(mRadius) ? std::max(mRadius, 0.0f) : 0.0f;
  const float theWidth = theRadius * 2.0f / static_cast<float>(theCells);
  // A radius of 0 makes the width 0, so no cell is visited and the target becomes the only point.
  for (int32_t i = 0; i <= theCells && theWidth > 0.0f; ++i) {
    const float theX = inTarget.x - theRadius + theWidth * 0.5f + theWidth * static_cast<float>(i);
    // With radius 8 and 4 cells the width is 4 and the centres lie at -6, -2, 2 and 6 from the
    // target. The next would be at 10, past the radius, and ends the loop.
    if (!(theX < inTarget.x + theRadius)) break;
    for (int32_t j = 0; j <= theCells; ++j) {
      const float theY = inTarget.y - theRadius + theWidth * 0.5f + theWidth * static_cast<float>(j);
      if (!(theY < inTarget.y + theRadius)) break;
      // The shift is at most half a cell either way, so each point stays within its own cell and
      // the shots spread evenly over the square.
      const float thePointX = theX + RandomInRange(-theWidth * 0.5f, theWidth * 0.5f);
      const float thePointY = theY + RandomInRange(-theWidth * 0.5f, theWidth * 0.5f);
      if (IsPointOnMap(thePointX, thePointY)) {
        outPoints.push_back(GE3DPoint{thePointX, thePointY, KDCalamityGroundHeight(thePointX, thePointY) + 0.05f});
      }
    }
  }
  // With every cell off the map the whole barrage falls on the target.
  if (outPoints.empty()) outPoints.push_back(inTarget);
  // FireBarrage takes the points from the front. Ten shots on a full grid of 16 leave six cells
  // out, and the shuffle makes those random ones instead of the last rows.
  KDShuffleSynchronized(outPoints);
}

bool KDCCOneTimeAreaOfEffect::FireBarrage(KDCalamity& ioCalamity, KDComplexUnit& ioCaster) {
  const int32_t theReload = ioCaster.mCombatState.mReloadCountdown;
  std::vector<U2DPoint> theTiles;
  CollectAreaTiles(ioCalamity, theTiles);
  // With every tile off the map or under immunity no shot is fired, yet the cast is not refused.
  // This return comes before the aim and the reload are touched, so nothing needs putting back.
  if (theTiles.empty()) return true;
  KDUGAttackGround* const theGoal = AimAt(ioCaster, ioCalamity.mTargetLocation);
  KDShuffleSynchronized(theTiles);
  std::vector<GE3DPoint> thePoints;
  CollectBarragePoints(ioCalamity.mTargetLocation, thePoints);
  // Rounds to the nearest whole count: 2.5 gives 3 and 2.4 gives 2.
  const auto theCount = static_cast<int32_t>(std::floor(GetBarrageShots() + 0.5f));
  for (int32_t i = 0; i < theCount; ++i) {
    // Once the points run out the shots start over: 12 shots on 9 points use the first three
    // twice. CollectBarragePoints leaves at least one point, so the remainder is never taken by
    // zero.
    GE3DPoint thePoint = thePoints[static_cast<size_t>(i) % thePoints.size()];
    thePoint.z = std::max(thePoint.z, 0.0f);
    FireAt(ioCaster, theGoal, thePoint, mType);
  }
  // Comes after the last shot because FireAt writes into the goal; theGoal must not be used from
  // here on.
  ioCaster.AdvanceGoal(0);
  ioCaster.mCombatState.mReloadCountdown = theReload;
  return true;
}

// Fires one shot at each tile that CollectAreaTiles leaves, so the square's size and not the shot
// value sets the number.
bool KDCCOneTimeAreaOfEffect::FireVolley(KDCalamity& ioCalamity, KDComplexUnit& ioCaster) {
  const int32_t theReload = ioCaster.mCombatState.mReloadCountdown;
  const GE3DPoint thePosition = ioCaster.mPosition;
  // The shots leave from above the piece, as high as the volley is wide.
  ioCaster.mPosition.z += mRadius;
  std::vector<U2DPoint> theTiles;
  CollectAreaTiles(ioCalamity, theTiles);
  if (!theTiles.empty()) {
    KDUGAttackGround* const theGoal = AimAt(ioCaster, ioCalamity.mTargetLocation);
    KDShuffleSynchronized(theTiles);
    for (const U2DPoint& theTile : theTiles) {
      // The draw is added to the tile's corner: tile 12 with a draw of 0.25 aims at 12.25, still
      // on the same tile.
      const float theX = static_cast<float>(theTile.mX) + KDSynchronizedRandomFloat();
      const float theY = static_cast<float>(theTile.mY) + KDSynchronizedRandomFloat();
      FireAt(ioCaster, theGoal, GE3DPoint{theX, theY, KDCalamityGroundHeight(theX, theY) + 0.05f}, 79);
    }
    ioCaster.AdvanceGoal(0);
  }
  // Runs even when no tile was left, because the caster has been lifted by then. An early return
  // above would leave it in the air.
  ioCaster.mCombatState.mReloadCountdown = theReload;
  ioCaster.mPosition = thePosition;
  return true;
}

bool KDCCOneTimeAreaOfEffect::DropBomb(KDCalamity& ioCalamity, GE3DPoint& ioPoint) {
  // The point is filled in before anything can fail, so the caller has the place on the ground
  // even when no bomb is made.
  ioPoint = ioCalamity.mTargetLocation;
  ioPoint.z = KDCalamityGroundHeight(ioPoint.x, ioPoint.y);
  KDUnitClass* const theClass = KDGetUnitClass(mBombClass);
  KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity);
  if (theClass == nullptr || thePlayer == nullptr) return true;
  // The bomb starts in the air above the point and falls from there.
  KDUnit* const theBomb = theClass->MakeUnit(thePlayer, GE3DPoint{ioPoint.x, ioPoint.y, ioPoint.z + 8.0f}, 0.0f, false);
  if (theBomb == nullptr) return true;
  if (KDComplexUnit* const theComplex = theBomb->mComplexUnit; theComplex != nullptr) {
    // The bomb is finished before it gets its goal to attack the ground point below it.
    theComplex->SetConstructionComplete(true, false, true);
    AimAt(*theComplex, ioPoint);
  }
  // The calamity takes the bomb as its target before the local reference is given up; the other
  // way round the bomb could be gone before it is handed over.
  ioCalamity.SetTargetUnit(theBomb);
  theBomb->Dereference();
  return true;
}

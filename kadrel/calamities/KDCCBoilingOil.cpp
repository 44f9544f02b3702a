// The boiling oil: a carrier's walk and its pour.
#include "kadrel/calamities/KDCCBoilingOil.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitReach.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

/// The continent manager's selector of land movement.
constexpr int32_t kOilLandAreas = 2;

// Measures on the ground plane only, so a difference in height does not delay arrival or take a
// unit out of the pour.
float OilPlaneDistance(const GE3DPoint& inA, const GE3DPoint& inB) {
  const float dx = inA.x - inB.x;
  const float dy = inA.y - inB.y;
  return std::sqrt(dx * dx + dy * dy);
}

/// The first building on the tile that is no kind-31 class.
KDUnit* OilBuildingOnTile(const U2DPoint& inTile) {
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTile(inTile.mX, inTile.mY, theUnits, true);
  for (KDUnit* const theUnit : theUnits) {
    const KDComplexUnit* const theComplex = theUnit->mComplexUnit;
    if (theComplex != nullptr && theComplex->IsBuildingClass() && theUnit->mUnitClass->mKind != 31) return theUnit;
  }
  return nullptr;
}

}  // namespace

void KDCCBoilingOil::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  CopyCommonFields(inRecord);
  mCarrierClass = inRecord.GetInt32(kUnitClass);
  mPourRadius = KDBoundedReach(inRecord.GetFloat(kKindParameters, 0));
}

bool KDCCBoilingOil::HasArrived(const KDCalamity& inCalamity, const KDUnit& inCarrier) const {
  // The carrier stops beside a building, so it gets the wider reach: a neighbouring tile at
  // distance 1 counts as arrived, while an exact diagonal at about 1.414 is just beyond 1.4.
  // SendCarrier sets mBool1 and the target together, and both must describe the same goal.
  const float theReach = inCalamity.mBool1 != 0 ? kBuildingArrival : kOpenArrival;
  return OilPlaneDistance(inCarrier.GetPosition(), inCalamity.mTargetLocation) <= theReach;
}

// Makes the carrier at the caster's launch point, turned the way the caster faces, and stores it
// as the calamity's target unit. If anything needed is missing, mTargetUnit stays null and Update
// calls this again on its next pass.
void KDCCBoilingOil::MakeCarrier(KDCalamity& ioCalamity) {
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  KDUnitClass* const theClass = KDGetUnitClass(mCarrierClass);
  KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity);
  if (theCaster == nullptr || theClass == nullptr || thePlayer == nullptr) return;
  GE3DPoint thePoint;
  KDGetUnitLaunchPoint(*theCaster, thePoint);
  const GE3DPoint theCasterPosition = theCaster->GetPosition();
  thePoint.z = KDCalamityGroundHeight(theCasterPosition.x, theCasterPosition.y);
  const UMMatrix theTransformation =
      KDPhysicsModel::MakeTransformation(KDOrientation{theCaster->mOrientation.mYaw, 0.0f, 0.0f}, thePoint);
  KDUnit* const theCarrier = theClass->CreateUnitWithTransformation(thePlayer, theTransformation);
  if (theCarrier == nullptr) return;
  // Only a complex unit can be given goals, so any other kind is not taken as the carrier.
  if (theCarrier->mComplexUnit != nullptr) ioCalamity.SetTargetUnit(theCarrier);
  // The maker's reference: the calamity and the world hold their own.
  theCarrier->Dereference();
}

int32_t KDCCBoilingOil::Update(KDCalamity& ioCalamity, float inElapsed) {
  // The duration also limits the walk: when it runs out the calamity ends wherever the carrier is,
  // and Finish then decides whether there is a pour.
  if (AdvanceTime(ioCalamity, inElapsed, -1) == kkdCalamityFinished) return kkdCalamityFinished;
  if (ioCalamity.mTargetUnit == nullptr) MakeCarrier(ioCalamity);
  KDComplexUnit* const theCarrier = ioCalamity.mTargetUnit != nullptr ? ioCalamity.mTargetUnit->mComplexUnit : nullptr;
  // Without a carrier there is nothing to walk yet.
  if (theCarrier == nullptr) return 0;
  // While the carrier has a goal it is left to walk, and arrival is not tested. Death ends the
  // calamity, as does a carrier that stands idle with a goal still set.
  if (theCarrier->mCurrentGoal != nullptr || theCarrier->mHitPoints <= 0) {
    const bool theOver = theCarrier->mHitPoints <= 0 || theCarrier->GetActionID() == kkdaidIdle;
    return theOver ? kkdCalamityFinished : 0;
  }
  if (HasArrived(ioCalamity, *theCarrier)) return kkdCalamityFinished;
  // Reached without a goal and short of the target: either the carrier is new or its last walk
  // ended early. In both cases it is sent, or sent again.
  SendCarrier(ioCalamity, *theCarrier);
  return 0;
}

// Chooses the exact target and gives the carrier a move goal. The building is looked up afresh at
// each sending, so if it has gone since the last one, mBool1 falls back to 0 and the closer
// open-ground arrival applies.
void KDCCBoilingOil::SendCarrier(KDCalamity& ioCalamity, KDComplexUnit& ioCarrier) {
  KDUnit* const theBuilding = OilBuildingOnTile(KDCalamityTileOf(ioCalamity.mTargetLocation));
  if (theBuilding == nullptr) {
    ioCalamity.mBool1 = 0;
  } else {
    ioCalamity.mBool1 = 1;
    std::vector<U2DPoint> theTiles;
    KDGetUnitTiles(*theBuilding, theTiles, true, false);
    const GE3DPoint theFrom = ioCarrier.GetPosition();
    const auto theDistance = [&](const U2DPoint& inTile) {
      const float dx = static_cast<float>(inTile.mX) - theFrom.x;
      const float dy = static_cast<float>(inTile.mY) - theFrom.y;
      // The squared distance is enough for ordering. From (10, 10), tile (12, 10) gives 4 and tile
      // (12, 11) gives 5, so the first is chosen.
      return dx * dx + dy * dy;
    };
    // Nearest first; equal distances keep the building's tile order.
    std::stable_sort(theTiles.begin(), theTiles.end(),
                     [&](const U2DPoint& inA, const U2DPoint& inB) { return theDistance(inA) < theDistance(inB); });
    if (!theTiles.empty()) {
      const auto theX = static_cast<float>(theTiles.front().mX);
      const auto theY = static_cast<float>(theTiles.front().mY);
      // Moves the calamity's target from the chosen point to the nearest building tile, because
      // HasArrived measures to this location. If the building yields no tiles, the old target
      // stays.
      ioCalamity.SetTargetLocation(GE3DPoint{theX, theY, KDCalamityGroundHeight(theX, theY)}, true);
    }
  }
  ioCarrier.PushGoalFront(std::make_unique<KDUGLocation>(ioCalamity.mTargetLocation, uint8_t{0}, uint8_t{0}, uint8_t{0}, 0.0f,
                                                         uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}),
                          true, 0);
  // The goal alone is only stored; the action is set and dispatched after it, so that the unit's
  // class starts on a goal that is already in place.
  ioCarrier.SetAction(kkdaidPrepareToMove);
  if (ioCarrier.mUnitClass != nullptr) ioCarrier.mUnitClass->DispatchAction(&ioCarrier);
}

void KDCCBoilingOil::CollectPourTargets(const KDCalamity& inCalamity, const KDUnit& inCarrier, int32_t inRelation,
                                        std::vector<KDUnit*>& outUnits) const {
  outUnits.clear();
  const KDPlayer* const theCasterPlayer = KDCalamityCasterPlayer(inCalamity);
  if (theCasterPlayer == nullptr) return;
  const GE3DPoint theCentre = inCarrier.GetPosition();
  std::vector<U2DPoint> theTiles;
  // The tiles give a rough first choice; the exact distance test below drops units that stand on a
  // touched tile but outside the radius.
  KDGetTilesInCircle(theCentre.x, theCentre.y, mPourRadius, theTiles);
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTiles(theTiles, theUnits);
  // A unit that covers several tiles can be collected several times. Sorting by id puts its copies
  // side by side, as std::unique needs, and also fixes the order in which the pour is queued,
  // independent of the order of the tiles.
  std::sort(theUnits.begin(), theUnits.end(), [](const KDUnit* inA, const KDUnit* inB) { return inA->mUnitID < inB->mUnitID; });
  theUnits.erase(std::unique(theUnits.begin(), theUnits.end()), theUnits.end());
  for (KDUnit* const theUnit : theUnits) {
    // The carrier stands at the centre of its own circle, so it has to be left out by hand.
    if (theUnit == &inCarrier || OilPlaneDistance(theUnit->GetPosition(), theCentre) > mPourRadius) continue;
    if (theCasterPlayer->HasRelation(theUnit->GetOwner(), inRelation) && KDInCalamityTargetSet(*this, theUnit)) {
      outUnits.push_back(theUnit);
    }
  }
}

void KDCCBoilingOil::Pour(KDCalamity& ioCalamity, KDUnit& ioCarrier) {
  KDCalamityManager& theManager = KDCalamityManager::Instance();
  KDUnitCalamityClass* theClass = nullptr;
  if (!theManager.FindCalamityClass(kPourType, theClass)) return;
  std::vector<KDUnit*> theTargets;
  // The relation comes from the type-37 class, while CollectPourTargets tests the target set
  // against this class; a unit must pass both.
  CollectPourTargets(ioCalamity, ioCarrier, theClass->mTargetRelation, theTargets);
  const KDPlayer* const theCasterPlayer = KDCalamityCasterPlayer(ioCalamity);
  for (KDUnit* const theTarget : theTargets) {
    // The player needs no null test here: without one CollectPourTargets returns an empty list and
    // the loop does not run.
    theManager.QueueCalamity(theClass->MakeCalamity(theTarget, &ioCarrier, theCasterPlayer->GetNumber()));
  }
}

void KDCCBoilingOil::Finish(KDCalamity& ioCalamity) {
  KDUnit* const theCarrier = ioCalamity.mTargetUnit;
  if (theCarrier == nullptr || theCarrier->mComplexUnit == nullptr) return;
  // Decided once, before anything changes, because the result both starts the pour and is passed
  // on to Kill. A carrier that died or ran out of time on the way pours nothing.
  const bool thePoured = theCarrier->mHitPoints > 0 && HasArrived(ioCalamity, *theCarrier);
  if (thePoured) Pour(ioCalamity, *theCarrier);
  if (theCarrier->mHitPoints > 0) theCarrier->Kill(thePoured, false, false, false, nullptr);
  // The calamity lets go of the carrier last, after the final use of the pointer.
  ioCalamity.SetTargetUnit(nullptr);
}

// Accepts a tile that exists, holds no air or water target and lies in the same land path area as
// the caster, so that the carrier can walk there. Without a caster the area cannot be compared and
// the tile is accepted.
bool KDCCBoilingOil::IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) {
  if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(inTileX, inTileY) == nullptr) return false;
  if (inTarget != nullptr && inTarget->mUnitClass != nullptr &&
      (inTarget->mUnitClass->mMovementDomain & (kkdmdAir | kkdmdWater)) != 0) {
    return false;
  }
  if (inCaster == nullptr) return true;
  // A building on the tile is reached where it stands.
  uint16_t theArea = 0;
  if (const KDUnit* const theBuilding = OilBuildingOnTile(U2DPoint{inTileX, inTileY}); theBuilding != nullptr) {
    theArea = gContinentManager.GetPathAreaIdAtPoint(U2DPoint{theBuilding->mTileX, theBuilding->mTileY}, kOilLandAreas);
  }
  // Falls back to the chosen tile itself when there is no building, or when the building's own
  // tile has no area.
  if (theArea == 0) theArea = gContinentManager.GetPathAreaIdAtPoint(U2DPoint{inTileX, inTileY}, kOilLandAreas);
  return theArea == gContinentManager.GetPathAreaIdAtPoint(U2DPoint{inCaster->mTileX, inCaster->mTileY}, kOilLandAreas);
}

void KDCCBoilingOil::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  if (inPlayer == nullptr) return;
  if (inFlag) inPlayer->GetPreloadedUnitClassEntry(mCarrierClass);
  inPlayer->PreloadUnitClass(mCarrierClass);
  inPlayer->PreloadUnitClassTechMedia(mCarrierClass);
}

void KDCCBoilingOil::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  if (inPlayer == nullptr) return;
  // Gives back the class and its tech media, the same two things AddMediaReference preloads for
  // the player.
  inPlayer->ReleaseUnitClass(mCarrierClass);
  inPlayer->ReleaseUnitClassTechMedia(mCarrierClass);
}

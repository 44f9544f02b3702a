// Units and effects a class makes on behalf of another unit: the attacker
// sent from where a unit dies, the units a unit releases near itself, the
// scattered impact point of area damage and the direction a weapon points.
// Simulation thread, world lock; every draw from the synchronized generator.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitDamageRules.h"
#include "kadrel/units/KDUnitEffectEvents.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"
#include "rts/units/RTSTurret.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

constexpr int32_t kSpawnClassGuarded = 1875;
constexpr uint32_t kSpawnFlagFromOwnTransformation = 36;
constexpr uint32_t kSpawnFlagNoPopulation = 52;
constexpr uint32_t kSpawnStateReleased = 25;
constexpr int32_t kSpawnActionAdvance = 10003;
constexpr uint32_t kSpawnEventScattered = 98;
constexpr int32_t kSpawnSearchRings = 3;
constexpr uint32_t kSpawnLaunchPointType = 10;
constexpr int32_t kSpawnCliffTerrain = 9;
constexpr uint32_t kSpawnCliffsBit = 9, kSpawnTreesBit = 14;
constexpr uint32_t kSpawnCliffStateBit = 10, kSpawnTreeStateBit = 3;

float SpawnDraw() {
  float theDraw = 0.0f;
  KDDrawSynchronizedRandom(theDraw);
  return theDraw;
}

float GroundHeightAt(float inX, float inY) {
  if (gWorld.mMap == nullptr) return 0.0f;
  const GETerrainMesh& theMesh = gWorld.mMap->GetTerrainMesh();
  const auto theColumn = static_cast<int32_t>(std::floor(inX + 0.5f));
  const auto theRow = static_cast<int32_t>(std::floor(inY + 0.5f));
  return theMesh.GetIsValidTile(theColumn, theRow) ? theMesh.GetMeshZ(inX, inY) : 0.0f;
}

/// The nearest tile within three rings of the unit's tile where a unit of
/// the class may be placed for its owner; false when there is none.
bool FindPlaceNear(const KDUnit& inUnit, const KDUnitClass* inClass, U2DPoint& outTile) {
  std::vector<U2DPoint> theRing;
  const GE2DPoint theReference = inUnit.GetPosition2D();
  for (int32_t r = 0; r <= kSpawnSearchRings; ++r) {
    KDCollectTilesAroundSquare(inUnit.mTileX, inUnit.mTileY, 1, r, true, false, theReference, theRing);
    for (const U2DPoint& theTile : theRing) {
      if (KDCanPlaceUnitAtTile(inClass, theTile, inUnit.GetOwner())) {
        outTile = theTile;
        return true;
      }
    }
  }
  return false;
}

/// Made on a cliff or among trees its class may not enter, a unit may walk
/// off them (its move clears the passage once it has left).
void AllowLeavingImpassableTile(KDComplexUnit& ioUnit) {
  const uint32_t theFlags = ioUnit.mClassUpgrade != nullptr ? ioUnit.mClassUpgrade->mFlagWord : 0u;
  if (ioUnit.mTile->GetTerrainType() == kSpawnCliffTerrain && (theFlags & (1u << kSpawnCliffsBit)) == 0) {
    ioUnit.mCliffPassage = 1;
    ioUnit.SetStateBit(kSpawnCliffStateBit, true);
  }
  std::vector<KDUnit*> theHere;
  KDCollectUnitsOnTile(ioUnit.mTileX, ioUnit.mTileY, theHere, true);
  const bool theAmongTrees = std::any_of(theHere.begin(), theHere.end(), [](const KDUnit* inOther) {
    return inOther->mUnitClass != nullptr && inOther->mUnitClass->mIsResourceType3 != 0;
  });
  if (theAmongTrees && (theFlags & (1u << kSpawnTreesBit)) == 0) {
    ioUnit.mTreePassage = 1;
    ioUnit.SetStateBit(kSpawnTreeStateBit, true);
  }
}

}  // namespace

void KDUnitClass::SpawnDeathAttacker(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  KDUnitClass* theClass = mLinkedClassB.Get();
  if (theUnit == nullptr || theClass == nullptr) return;
  if (mClassID == kSpawnClassGuarded && (theUnit->mIsComplete == 0 || !theUnit->TestStateBit(kSpawnStateReleased))) return;
  // A unit dying inside a transport is replaced at the transport's place.
  KDComplexUnit* theSource = theUnit->mContainer != nullptr ? theUnit->mContainer : theUnit;
  GE3DPoint thePoint = theSource->GetPosition();
  if (!(thePoint.z > 0.0f)) thePoint.z = 0.3f;
  KDPlayer* theOwner = theUnit->GetOwner();
  KDUnit* theMade = TestFlag(kSpawnFlagFromOwnTransformation)
                        ? theClass->CreateUnitWithTransformation(theOwner, theUnit->mModelTransformation)
                        : theClass->CreateUnitAtTile(theOwner, theSource->mTileX, theSource->mTileY, 0.0f);
  KDComplexUnit* theAttacker = KDComplexOf(theMade);
  if (theAttacker == nullptr) {
    if (theMade != nullptr) theMade->Dereference();
    return;
  }
  theAttacker->SetCurrentSpeed(0.0f);
  theAttacker->mCombatState.mDamageSourceClass = theClass;
  theAttacker->mSourceUnit = theAttacker;
  theAttacker->mProjectileStart = thePoint;
  theAttacker->PushGoalFront(std::make_unique<KDUGAttackGround>(thePoint, 0), false, 0);
  theAttacker->SetAction(kSpawnActionAdvance);
  theClass->DispatchAction(theAttacker);
  // The world and the owner hold it now.
  theMade->Dereference();
}

void KDUnitClass::SpawnUnitNear(KDUnit* inUnit, KDUnitClass* inClass) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr || inClass == nullptr || theUnit->mContainer != nullptr) return;
  // The computer players' release switch comes with the computer players:
  // every owner releases.
  KDPlayer* theOwner = theUnit->GetOwner();
  if ((mMovementDomain & kkdmdAir) != 0) {
    // An aircraft drops them around itself, by the number it releases.
    const auto n = static_cast<float>(std::max(theUnit->mSpawnCount, 1));
    const GE3DPoint theOwn = theUnit->GetPosition();
    const float r1 = SpawnDraw();
    const float r2 = SpawnDraw();
    GE3DPoint thePoint{theOwn.x + (2.0f * r1 - 1.0f) * n * 0.5f, theOwn.y + (2.0f * r2 - 1.0f) * n * 0.5f, 0.0f};
    const U2DPoint theTile{static_cast<int32_t>(std::floor(thePoint.x + 0.5f)), static_cast<int32_t>(std::floor(thePoint.y + 0.5f))};
    U2DPoint theFree;
    if (!KDCanPlaceUnitAtTile(inClass, theTile, theOwner) && FindPlaceNear(*theUnit, inClass, theFree)) {
      thePoint.x = static_cast<float>(theFree.mX);
      thePoint.y = static_cast<float>(theFree.mY);
    }
    thePoint.z = GroundHeightAt(thePoint.x, thePoint.y);
    LaunchProjectile(thePoint, theUnit, nullptr, inClass, 0);
    return;
  }
  U2DPoint theTile{theUnit->mTileX, theUnit->mTileY};
  GE2DPoint thePlace = theUnit->GetPosition2D();
  if (!KDCanPlaceUnitAtTile(inClass, theTile, theOwner)) {
    if (!FindPlaceNear(*theUnit, inClass, theTile)) return;
    thePlace = GE2DPoint{static_cast<float>(theTile.mX), static_cast<float>(theTile.mY)};
  }
  // Classes outside the population are made in any case; the others need
  // the owner's room.
  if (!inClass->TestFlag(kSpawnFlagNoPopulation) && theOwner != nullptr && !theOwner->HasPopulationRoom(inClass)) return;
  const GE3DPoint thePoint{thePlace.x, thePlace.y, GroundHeightAt(thePlace.x, thePlace.y)};
  KDUnit* theNew = inClass->CreateUnitWithTransformation(theOwner, KDPhysicsModel::MakeTransformation(0.0f, 0.0f, 0.0f, thePoint));
  if (theNew == nullptr) return;
  if (KDComplexUnit* theMade = KDComplexOf(theNew); theMade != nullptr && theMade->mTile != nullptr) {
    AllowLeavingImpassableTile(*theMade);
  }
  // The world and the owner hold it now.
  theNew->Dereference();
}

void KDUnitClass::StartScatteredEffects(KDUnit* inUnit, KDUnit* inTarget, GE3DPoint& outPoint, int32_t& outTileX,
                                        int32_t& outTileY) {
  if (inTarget == nullptr) return;
  outPoint = inTarget->GetPosition();
  outTileX = inTarget->mTileX + KDSynchronizedRandomInt(-mPlacementScatter, mPlacementScatter);
  outTileY = inTarget->mTileY + KDSynchronizedRandomInt(-mPlacementScatter, mPlacementScatter);
  outPoint.x = static_cast<float>(outTileX);
  outPoint.y = static_cast<float>(outTileY);
  const float z = inTarget->GetPosition().z;
  const GETerrainMesh* theMesh = gWorld.mMap != nullptr ? &gWorld.mMap->GetTerrainMesh() : nullptr;
  if (theMesh != nullptr && theMesh->GetIsValidTile(outTileX, outTileY)) {
    const float h = theMesh->GetMeshZ(outPoint.x, outPoint.y);
    outPoint.z = z + (SpawnDraw() - 0.5f) >= h ? z + (SpawnDraw() - 0.5f) : h;
  } else {
    outPoint.z = z + (SpawnDraw() - 0.5f);
  }
  // 3. The impact effects of event 98 at the point: the whole fixed list,
  // then one of the choice list by a synchronized draw (made whether or not
  // effects are shown, so that every machine draws alike).
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  const RTSUnitDescriptor* theDescriptor = theUnit != nullptr ? theUnit->GetDescriptor() : nullptr;
  if (theDescriptor == nullptr) return;
  if (const std::vector<uint32_t>* theList = theDescriptor->GetEffectList(kSpawnEventScattered, 0)) {
    for (uint32_t theEntry : *theList) {
      if (gUnitEffectService != nullptr) gUnitEffectService->StartEntryAt(*theUnit, theEntry, outPoint);
    }
  }
  const std::vector<uint32_t>* theChoice = theDescriptor->GetRandomEffectList(kSpawnEventScattered, 0);
  if (theChoice == nullptr || theChoice->empty()) return;
  const auto thePick = static_cast<size_t>(KDSynchronizedRandomInt(0, 10000)) % theChoice->size();
  if (gUnitEffectService != nullptr) gUnitEffectService->StartEntryAt(*theUnit, (*theChoice)[thePick], outPoint);
}

bool KDUnitClass::GetWeaponDirection(const KDUnit* inUnit, GE3DPoint& outPoint, UMVector3& outDirection) const {
  const KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return false;
  const int32_t theCount = static_cast<int32_t>(KDGetUnitAttachmentCount(*theUnit, kSpawnLaunchPointType));
  if (theCount <= 0) return false;
  KDGetUnitAttachmentPoint(*theUnit, kSpawnLaunchPointType,
                           static_cast<uint32_t>(std::max(theUnit->mLaunchPointIndex, 0) % theCount), outPoint);
  uint32_t theTurret = 0;
  const RTSUnitDescriptor* theDescriptor = theUnit->GetDescriptor();
  if (theDescriptor != nullptr && KDGetWeaponPointTurret(*theUnit, theTurret) &&
      theTurret < theDescriptor->mTurrets[2].size()) {
    const float theYaw = theTurret < theUnit->mWeaponValues.size() ? theUnit->mWeaponValues[theTurret] : 0.0f;
    UMVector3 theDirection{-UMFastSinFullFunction(theYaw), UMFastCosFullFunction(theYaw), 0.0f};
    theDirection = UMVec3TransformNormal(theDirection, theDescriptor->mTurrets[2][theTurret]->GetTransformation());
    outDirection = UMVec3TransformNormal(theDirection, theUnit->mModelTransformation);
    return true;
  }
  const UMVector3 theHeading = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, theUnit->mModelTransformation);
  outDirection = UMVector3{theHeading.x, theHeading.y, 0.0f};
  return true;
}

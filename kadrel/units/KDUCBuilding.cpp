// Buildings: placement heights and quarter-turn yaws, creation, footprint
// registration, set-up, the building actions and conditions, and the
// building update with the collapse of a destroyed building. Mining,
// mobile and naval buildings are in KDUCBuildingVariants.cpp. Simulation
// thread, world lock.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/es/ESVerify.h"
#include "kadrel/calamities/KDCCVolcano.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr float kBldQuarterPi = 0.7853982f;
constexpr float kBldThreeQuarterPi = 2.3561945f;
constexpr float kBldHalfPi = 1.5707964f;
constexpr float kBldPi = 3.1415927f;
constexpr float kBldAboveGround = 0.01f;     ///< buildings stand this far above the terrain
constexpr float kBldSunkDepth = -2.0f;       ///< a ruin below this height has gone
constexpr uint32_t kBldWallFlag = 26;
constexpr uint32_t kBldOwnPositionFlag = 44;  ///< flag word 1, bit 12
constexpr int32_t kBldSeaLevelClass = 65;
constexpr int32_t kBldExactHeightClass = 359;
constexpr int32_t kBldReloadOnlyClass = 366;
constexpr int32_t kBldUnarmedClass = 507;
constexpr int32_t kBldActSearchForSecondaryTarget = 1017;
constexpr int32_t kBldSecondaryTargetRings = 19;
constexpr int32_t kBldActTrackEnemyUnit = 2011;
constexpr int32_t kBldActPrepareToMove = 8000;
constexpr int32_t kBldActAirportOpen = 13000;
constexpr int32_t kBldActWaitForTakeoffClearance = 13001;
constexpr int32_t kBldActLaunchNextAirplane = 13002;

KDComplexUnit* BldComplexOfUnit(const KDUnit* inUnit) {
  return inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
}

bool BldBuildingComplete(const KDUnit* inUnit) {
  const KDComplexUnit* theUnit = BldComplexOfUnit(inUnit);
  return theUnit != nullptr && theUnit->mIsComplete != 0;
}

/// The living building nearest the fallen target that the attacker may
/// strike and whose owner its owner is at war with: the first square ring
/// round the target's tile (1 to 19 out) that holds one gives the nearest of
/// its ring, the first found of equals. Null when none.
KDUnit* BldFindSecondaryTarget(const KDComplexUnit& inAttacker, const KDUnit& inTarget) {
  const KDPlayer* theOwner = inAttacker.GetOwner();
  if (theOwner == nullptr || gWorld.mMap == nullptr) return nullptr;
  const int32_t cx = inTarget.mTileX, cy = inTarget.mTileY;
  std::vector<KDUnit*> theUnits;
  for (int32_t n = 1; n <= kBldSecondaryTargetRings; ++n) {
    KDUnit* theBest = nullptr;
    int32_t theBestDistance = 0;
    for (int32_t y = cy - n; y <= cy + n; ++y) {
      for (int32_t x = cx - n; x <= cx + n; ++x) {
        if (x != cx - n && x != cx + n && y != cy - n && y != cy + n) continue;
        if (gWorld.mMap->GetTile(x, y) == nullptr) continue;
        KDCollectUnitsOnTile(x, y, theUnits, true);
        for (KDUnit* theUnit : theUnits) {
          if (theUnit == nullptr || theUnit == &inTarget || theUnit->mHitPoints <= 0 || theUnit->mUnitClass == nullptr ||
              !theUnit->mUnitClass->IsBuilding() || !theOwner->IsHostileToward(theUnit->mPlayer) ||
              !KDCanAttackUnit(&inAttacker, theUnit->mUnitClass) || KDIsNaturesDeposit(*theUnit)) {
            continue;
          }
          const int32_t dx = theUnit->mTileX - cx, dy = theUnit->mTileY - cy;
          if (theBest == nullptr || dx * dx + dy * dy < theBestDistance) {
            theBest = theUnit;
            theBestDistance = dx * dx + dy * dy;
          }
        }
      }
    }
    if (theBest != nullptr) return theBest;
  }
  return nullptr;
}

// ---- The building condition table.

bool BldSecondaryTargetFound(KDUnit* u, void*) {
  const KDComplexUnit* c = BldComplexOfUnit(u);
  const KDUnitGoal* g = c != nullptr ? c->mCurrentGoal : nullptr;
  const KDUnit* t = g != nullptr && g->mGoalType == kkdugtAttackUnit ? g->GetTargetUnit() : nullptr;
  return t != nullptr && t->mHitPoints > 0;
}
bool BldBuildingEnemyUnitSpotted(KDUnit* u, void* g) {
  if (!BldBuildingComplete(u)) return false;
  const KDUnitConditionFunction theCommon = KDFindCommonCondition(5004);
  return theCommon != nullptr && theCommon(u, g);
}
/// The building fires at a point the volcano power chooses round it; the
/// answer is true whether or not the power's class is there to choose.
bool BldChooseRandomVolcanoTarget(KDUnit* u, void*) {
  KDComplexUnit* c = BldComplexOfUnit(u);
  if (c == nullptr) return true;
  KDCCVolcano* theVolcano = nullptr;
  if (!ESVerify(KDCalamityManager::Instance().FindCalamityClass(kkdctVolcano, theVolcano))) return true;
  GE3DPoint thePoint;
  if (theVolcano->RandomPointInRing(c->GetPosition(), thePoint)) {
    c->PushGoalFront(std::make_unique<KDUGAttackGround>(thePoint, 0), true, 0);
  }
  return true;
}
bool BldBuildingSunk(KDUnit* u, void*) {
  const KDComplexUnit* c = BldComplexOfUnit(u);
  return c != nullptr && c->GetPosition().z < kBldSunkDepth;
}

}  // namespace

KDUnitConditionFunction KDFindBuildingCondition(int32_t inConditionID) {
  switch (inConditionID) {
    case 1004: return &BldSecondaryTargetFound;
    case 2030: return &BldChooseRandomVolcanoTarget;
    case 5004: return &BldBuildingEnemyUnitSpotted;
    case 6000: return &BldBuildingSunk;
    default: return KDFindAirfieldCondition(inConditionID);
  }
}

float KDUCBuilding::GetPlacedHeight(const UMVector3& inPoint) const {
  if (mClassID == kBldSeaLevelClass) return 0.0f;
  if (mClassID == kBldExactHeightClass) return inPoint.z;
  return gWorld.GetGroundPoint(GE3DPoint{inPoint.x, inPoint.y, 0.0f}).z + kBldAboveGround;
}

void KDUCBuilding::AdjustPlacementHeight(UMVector3& ioPoint) {
  // Only class 65 is placed at sea level: no terrain table marks others.
  ioPoint.z = mClassID == kBldSeaLevelClass ? 0.0f : ioPoint.z + kBldAboveGround;
}

void KDUCBuilding::SnapPlacementYaw(float& ioYaw) {
  if (TestFlag(kBldWallFlag) || mKind == 25) {
    ioYaw = 0.0f;
  } else if (ioYaw > -kBldQuarterPi && ioYaw <= kBldQuarterPi) {
    ioYaw = 0.0f;
  } else if (ioYaw > kBldQuarterPi && ioYaw <= kBldThreeQuarterPi) {
    ioYaw = kBldHalfPi;
  } else if (ioYaw > -kBldThreeQuarterPi && ioYaw <= -kBldQuarterPi) {
    ioYaw = -kBldHalfPi;
  } else {
    ioYaw = kBldPi;
  }
}

KDUnit* KDUCBuilding::CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) {
  const float theYaw = inYaw + DrawBuildingYawOffset();
  if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(inTileX, inTileY) == nullptr) {
    return MakeUnit(inOwner, GE3DPoint{kkdOffMapCoordinate, kkdOffMapCoordinate, 0.0f}, theYaw, false);
  }
  float theX = 0.0f, theY = 0.0f;
  GetTileCenter(inTileX, inTileY, theX, theY);
  if (TestFlag(kBldOwnPositionFlag)) return MakeUnit(inOwner, GE3DPoint{theX, theY, 0.0f}, theYaw, false);
  const float theZ = gWorld.GetGroundPoint(GE3DPoint{theX, theY, 0.0f}).z + kBldAboveGround;
  return MakeUnit(inOwner, GE3DPoint{theX, theY, theZ}, theYaw, false);
}

KDUnit* KDUCBuilding::CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) {
  const float theYaw = KDComplexUnit::GetOrientationOf(inTransformation).mYaw + DrawBuildingYawOffset();
  const UMVector3 thePoint{inTransformation(3, 0), inTransformation(3, 1), inTransformation(3, 2)};
  KDUnit* theUnit = MakeUnit(inOwner, GE3DPoint{thePoint.x, thePoint.y, GetPlacedHeight(thePoint)}, theYaw, false);
  if (theUnit != nullptr) StartUnitEffects(122, 0, theUnit, nullptr, true);
  return theUnit;
}

bool KDUCBuilding::AutoAcquireTarget(KDUnit* inUnit, KDUnitGoal* inGoal) {
  return BldBuildingComplete(inUnit) && KDUnitClass::AutoAcquireTarget(inUnit, inGoal);
}

bool KDUCBuilding::IsNotWallOrGate() { return !TestFlag(kBldWallFlag) && mKind != 25; }
bool KDUCBuilding::TestBuildingFlag() { return true; }
bool KDUCBuilding::IsBuilding() { return true; }
// Walls and gates are never converted; other buildings follow the unit rule.
bool KDUCBuilding::CanBeConverted(const KDUnit* inUnit) { return IsNotWallOrGate() && KDUnitClass::CanBeConverted(inUnit); }
int32_t KDUCBuilding::GetTargetCategory() { return 1; }

void KDUCBuilding::DispatchAction(KDUnit* inUnit) {
  KDComplexUnit* theUnit = BldComplexOfUnit(inUnit);
  if (theUnit == nullptr) return;
  switch (theUnit->mAction != nullptr ? theUnit->mActionID : 0) {
    case kBldActSearchForSecondaryTarget: {
      // The attack goes on against the nearest building beside the one
      // that fell; SecondaryTargetFound then tells whether one was found.
      KDUnitGoal* theGoal = theUnit->mCurrentGoal;
      const KDUnit* theTarget = theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit ? theGoal->GetTargetUnit() : nullptr;
      if (theTarget != nullptr) {
        if (KDUnit* theNext = BldFindSecondaryTarget(*theUnit, *theTarget)) KDAttackGoalSetTarget(theUnit, theGoal, theNext);
      }
      break;
    }
    case kBldActTrackEnemyUnit: break;
    case kBldActPrepareToMove: break;  // buildings stay where they stand
    case kBldActAirportOpen: theUnit->mClearedAircraftId = -1; break;
    case kBldActWaitForTakeoffClearance: RequestTakeoffClearance(theUnit); break;
    case kBldActLaunchNextAirplane: LaunchNextAirplane(theUnit); break;
    case kkdaidDying: {
      theUnit->mCarriedAmount = 0;
      if (KDComplexUnit* theNext = theUnit->mTargetState.mNextChainPart; theNext != nullptr && theNext->mActionID != kkdaidDying) {
        theNext->SetAction(kkdaidDying);
        if (theNext->mUnitClass != nullptr) theNext->mUnitClass->DispatchAction(theNext);
      }
      KDUnitClass::DispatchAction(theUnit);
      // The ruin no longer stands in anyone's way; it collapses where it is.
      // A felled deposit still holding resources keeps its ground until it
      // is spent, as a resource does: it still blocks, nothing is built on
      // it, and searches for that resource still find it.
      if (!IsListedOnTheMap(theUnit)) {
        RemoveFromSector(theUnit);
        RemoveFromTile(theUnit);
      }
      break;
    }
    case kkdaidResourcesRotting:
      theUnit->mCarriedAmount = 0;
      KDUnitClass::DispatchAction(theUnit);
      break;
    default: KDUnitClass::DispatchAction(theUnit); break;
  }
}

void KDUCBuilding::SetUpBuilding(KDUnit* inUnit) {
  // The footprint is registered when the world takes the new unit.
  KDUnitClass::InitUnit(inUnit);
  inUnit->mResourceType = mResourceType;
  inUnit->mResourceAmount = mResourceAmount;
  if (KDComplexUnit* theUnit = BldComplexOfUnit(inUnit); theUnit != nullptr) {
    theUnit->mProductionTimeLeft = 1000;
    theUnit->mOrientation = KDComplexUnit::GetOrientationOf(theUnit->mModelTransformation);
  }
}

void KDUCBuilding::InitUnit(KDUnit* inUnit) {
  if (inUnit != nullptr) SetUpBuilding(inUnit);
}

void KDUCBuilding::AddToTile(KDUnit* inUnit) { AddFootprintToTiles(inUnit); }

void KDUCBuilding::AddToSector(KDUnit* inUnit) { KDAddBuildingToRegionTable(inUnit); }

void KDUCBuilding::RemoveFromSector(KDUnit* inUnit) { KDRemoveBuildingFromRegionTable(inUnit); }

bool KDUCBuilding::IsListedOnTheMap(const KDUnit* inUnit) {
  // The dying step takes the building out of its tiles and sector, and
  // nothing puts it back; so does a chained part sent dying with its head,
  // whatever its hit points. A felled deposit stays on them while it holds
  // resources, and leaves once it is spent or rots.
  const KDComplexUnit* const theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return true;
  const int32_t theAction = theUnit->mActionID;
  const bool theRotting = theAction == kkdaidResourcesRotting || theAction == kkdaidUnitRotting || theAction == kkdaidDead;
  if (KDIsNaturesDeposit(*theUnit) && theUnit->mResourceAmount > 0) return !theRotting;
  return theUnit->mHitPoints >= 1 && !theRotting && theAction != kkdaidDying;
}
void KDUCBuilding::RemoveFromTile(KDUnit* inUnit) { RemoveFootprintFromTiles(inUnit); }

KDUnitConditionFunction KDUCBuilding::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindBuildingCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

void KDUCBuilding::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theUnit = BldComplexOfUnit(inUnit);
  if (theUnit == nullptr) return;
  if (mContainerValues.mAirTrafficIndex != 0) JoinAirTrafficControl(theUnit);
  if (mIsInUnitSet108 != 0) {
    UpdateWorkingBuilding(theUnit);
    return;
  }
  const bool theAttacks = mBaseAttack > 0 && mClassID != kBldUnarmedClass;
  if (theAttacks && mClassID == kBldReloadOnlyClass) {
    KDUnitCombatState& c = theUnit->mCombatState;
    c.mReloadCountdown = std::max(c.mReloadCountdown - static_cast<int32_t>(gSimulationSeam.mTickLength), 0);
    return;
  }
  if (!theAttacks && theUnit->mPhysicsAction == kkdpaDeath) RunMovementModel(theUnit);
  UpdateBuilding(theUnit);
}

// Units made by buildings: where a produced unit is put, the first orders
// it takes from its producer's rally goals, and the small class predicates
// the kinds and conditions ask. Simulation thread, world lock.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/um/UMFastMath.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitDamageRules.h"
#include "kadrel/units/KDUnitSetManager.h"

namespace {

constexpr int32_t kProduceKindAirplane = 3;
constexpr int32_t kProduceKindLandCitizen = 6;
constexpr int32_t kProduceKindNavalCitizen = 22;
constexpr int32_t kProduceGathererBehavior = 5;
constexpr uint32_t kProduceSetOwnBehavior = 414;
constexpr int32_t kProduceFamilyCivilian = 16;
constexpr int32_t kProduceFamilyAmphibious = 33;
constexpr int32_t kProduceClassBarracks = 65;
constexpr int32_t kProducePopulationDelay = 5000;
constexpr int32_t kProduceRoomDelay = 1000;
constexpr int32_t kProducePlaceRings = 4;
constexpr float kProduceOffMap = -10000.0f;

/// The producer's time for a unit of the class, ms (its production time for
/// the class's technology); INT_MAX without a technology record, so that
/// every delay takes its cap.
int32_t ProductionTimeOf(const KDComplexUnit& inProducer, const KDUnitClass& inClass) {
  const KDPlayer* theOwner = inProducer.GetOwner();
  const KDTechTreeNode* theNode =
      theOwner != nullptr && theOwner->mTechTree != nullptr ? theOwner->mTechTree->GetDatabaseRecord(inClass.mTechTreeID) : nullptr;
  if (theNode == nullptr) return INT_MAX;
  return inProducer.GetProductionTime(theNode);
}

/// Makes a unit of the class off the map and loads it into the producer,
/// whose free room shrinks by its size.
KDComplexUnit* MakeCarriedUnit(KDComplexUnit& ioProducer, KDUnitClass& inClass) {
  const UMMatrix theTransformation =
      KDPhysicsModel::MakeTransformation(0.0f, 0.0f, 0.0f, GE3DPoint{kProduceOffMap, kProduceOffMap, 0.0f});
  KDComplexUnit* theUnit = KDComplexOf(inClass.CreateUnitWithTransformation(ioProducer.GetOwner(), theTransformation));
  if (theUnit == nullptr) return nullptr;
  ioProducer.LoadPassenger(theUnit, true, false);
  // The producer, the world and the owner hold it now.
  theUnit->Dereference();
  return theUnit;
}

/// The nearest tile around the producer's footprint, nearest the rally
/// point first, on which a unit of the class may be placed for the owner.
bool FindProductionPlace(const KDComplexUnit& inProducer, const KDUnitClass& inClass, const GE2DPoint& inTowards,
                         U2DPoint& outTile) {
  std::vector<U2DPoint> theRing;
  const int32_t theFootprint = std::max(inProducer.mUnitClass->mFootprintSize, 1);
  for (int32_t r = 1; r <= kProducePlaceRings; ++r) {
    KDCollectTilesAroundSquare(inProducer.mTileX, inProducer.mTileY, theFootprint, r, true, false, inTowards, theRing);
    for (const U2DPoint& theTile : theRing) {
      if (KDCanPlaceUnitAtTile(&inClass, theTile, inProducer.GetOwner())) {
        outTile = theTile;
        return true;
      }
    }
  }
  return false;
}

/// A move goal to the point, moved to where the unit can stand: the last
/// tile along the line from the unit towards the point on which it can.
std::unique_ptr<KDUnitGoal> MoveGoalTowards(const KDComplexUnit& inUnit, const GE3DPoint& inPoint) {
  const U2DPoint theEnd{KDRoundHalfUp(inPoint.x), KDRoundHalfUp(inPoint.y)};
  GE3DPoint thePoint = inPoint;
  if (!KDCanUnitStandOnTile(theEnd, &inUnit)) {
    std::vector<U2DPoint> theLine;
    KDGetTileLine(U2DPoint{inUnit.mTileX, inUnit.mTileY}, theEnd, theLine, true, false);
    U2DPoint theLast{inUnit.mTileX, inUnit.mTileY};
    for (const U2DPoint& theTile : theLine) {
      if (KDCanUnitStandOnTile(theTile, &inUnit)) theLast = theTile;
    }
    thePoint = GE3DPoint{static_cast<float>(theLast.mX), static_cast<float>(theLast.mY), 0.0f};
  }
  return std::make_unique<KDUGLocation>(thePoint.x, thePoint.y, 0.0f, 0, 1, 0, 0.0f, 0, 0, 0, 0, 0);
}

}  // namespace

uint32_t KDGetRallyQueueIndex(const KDUnit* inProducer, const KDUnitClass* inClass) {
  if (inClass == nullptr) return 1;
  if (inClass->mKind == kProduceKindAirplane) {
    if (inClass->mFamily == 5) return 1;
    if (inClass->mFamily == 20) return inClass->TestFlag(32) ? 4 : 2;
    return 3;
  }
  if (inClass->mIsProjectile != 0 || inClass->mFamily != kProduceFamilyCivilian) return 1;
  const int32_t theProducer = inProducer != nullptr && inProducer->mUnitClass != nullptr ? inProducer->mUnitClass->mClassID : 0;
  return theProducer == 65 || theProducer == 856 || theProducer == 938 || theProducer == 1029 ? 1 : 2;
}

void KDGetTileScatterPoint(int32_t inTileX, int32_t inTileY, float& outX, float& outY, float& outYaw) {
  const int64_t c = int64_t{inTileX} * inTileY;
  // Tiles are never negative on the map; a negative product still gives a
  // point on its own tile.
  const int64_t theColumn = ((c % 3) + 3) % 3;
  const int64_t theRow = (((c / 3) % 3) + 3) % 3;
  outX = static_cast<float>(inTileX) + static_cast<float>(theColumn - 1) * 0.25f;
  outY = static_cast<float>(inTileY) + static_cast<float>(theRow - 1) * 0.25f;
  outYaw = static_cast<float>(((c % 9) + 9) % 9) * 0.17453294f + static_cast<float>(c & 3) * 1.5707964f;
}

int32_t KDUnitClass::GetPlacementMode(const KDPlayer* inPlayer) { return inPlayer != nullptr && inPlayer->IsHuman() ? 1 : 5; }

int32_t KDUnitClass::ProduceUnit(KDUnit* inProducer, KDUnitClass* inClass, bool inAvoidQueued, bool inCheckPopulation) {
  KDComplexUnit* theProducer = KDComplexOf(inProducer);
  if (theProducer == nullptr || inClass == nullptr || theProducer->mUnitClass == nullptr) return kProducePopulationDelay;
  (void)inAvoidQueued;  // units queued for the world are on their tiles already when placement tests run
  KDPlayer* theOwner = theProducer->GetOwner();
  const int32_t theTime = ProductionTimeOf(*theProducer, *inClass);
  // 1. Population.
  if (inCheckPopulation && theOwner != nullptr && !theOwner->HasPopulationRoom(inClass)) {
    return std::min(theTime, kProducePopulationDelay);
  }
  // 2, 3. Aircraft and shots are carried by their producer.
  const bool theShot = inClass->mIsProjectile != 0;
  if (inClass->mKind == kProduceKindAirplane || theShot) {
    if (inClass->mPassengerSize > theProducer->mFreePassengerCapacity) return std::min(theTime, kProduceRoomDelay);
    KDComplexUnit* theUnit = MakeCarriedUnit(*theProducer, *inClass);
    if (theUnit == nullptr) return std::min(theTime, kProduceRoomDelay);
    if (theShot) {
      theProducer->mAmmunition += 1;
      theProducer->mCombatState.mReloadCountdown = 0;
      theUnit->mIsDisabled = 1;
    } else if (theOwner != nullptr && theOwner->mComputerPlayer != nullptr &&
               theOwner->mComputerPlayer->mCombatManager != nullptr) {
      // Made off the map, the airplane missed the computer player's
      // take-over when it was added; housed at its base it is ready now.
      theOwner->mComputerPlayer->mCombatManager->TakeOverNewUnit(theUnit);
    }
    return 0;
  }
  // 4. The rally point of the produced unit's queue.
  const uint32_t theQueue = inClass->mFamily == kProduceFamilyCivilian && theProducer->mUnitClass->mClassID != kProduceClassBarracks ? 2 : 1;
  GE2DPoint theRally = theProducer->GetPosition2D();
  bool theRallied = false;
  if (theQueue < theProducer->mGoalQueues.size()) {
    if (const KDUnitGoal* theGoal = theProducer->GetFrontGoal(theQueue); theGoal != nullptr) {
      GE3DPoint thePoint;
      theGoal->GetTargetPoint(thePoint);
      theRally = GE2DPoint{thePoint.x, thePoint.y};
      theRallied = true;
    }
  }
  // 5, 6. The place: ships on the water round the producer, facing away
  // from it, the others on the nearest free tile towards the rally point.
  const bool theWater = (inClass->mMovementDomain & kkdmdWater) != 0 && inClass->mFamily != kProduceFamilyAmphibious;
  UMMatrix theTransformation;
  if (theWater) {
    if (!KDFindUnloadPosition(GE3DPoint{theRally.x, theRally.y, 0.0f}, *inClass, *theProducer, theRallied,
                              theTransformation)) {
      return std::min(theTime, kProducePopulationDelay);
    }
  } else {
    U2DPoint theTile;
    if (!FindProductionPlace(*theProducer, *inClass, theRally, theTile)) return std::min(theTime, kProducePopulationDelay);
    float theX = 0.0f, theY = 0.0f;
    inClass->GetTileCenter(theTile.mX, theTile.mY, theX, theY);
    const float theYaw = UMArcTan2(-(theRally.x - theX), theRally.y - theY);
    theTransformation = KDPhysicsModel::MakeTransformation(theYaw, 0.0f, 0.0f, GE3DPoint{theX, theY, 0.0f});
  }
  KDUnit* theUnit = inClass->CreateUnitWithTransformation(theOwner, theTransformation);
  if (theUnit == nullptr) return std::min(theTime, kProducePopulationDelay);
  // The owner's default behaviour for the classes that take one.
  if (KDComplexUnit* theMade = theUnit->mComplexUnit; theMade != nullptr && theMade->mUnitClass != nullptr &&
                                                     theMade->mUnitClass->mHasTechKind29 != 0 &&
                                                     !inClass->IsInUnitSet(kProduceSetOwnBehavior)) {
    if (KDUnitBehavior* theDefault = KDUnitBehavior::Get(theOwner->mDefaultBehavior)) theMade->mBehavior = theDefault;
  }
  SendProducedUnit(theProducer, theUnit);
  // The world and the owner hold the new unit now.
  theUnit->Dereference();
  return 0;
}

void KDUnitClass::SendProducedUnit(KDUnit* inProducer, KDUnit* inUnit) {
  KDComplexUnit* theProducer = KDComplexOf(inProducer);
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theProducer == nullptr || theUnit == nullptr) return;
  theUnit->ClearGoals(0);
  const uint32_t theQueue = KDGetRallyQueueIndex(theProducer, theUnit->mUnitClass);
  if (theQueue < theProducer->mGoalQueues.size()) {
    const KDGoalQueueContainer& theRally = theProducer->mGoalQueues[theQueue];
    for (size_t i = 0; i < theRally.GetCount(); ++i) {
      KDUnitGoal* theGoal = theRally.GetAt(i);
      if (theGoal == nullptr) continue;
      GE3DPoint thePoint;
      theGoal->GetTargetPoint(thePoint);
      std::unique_ptr<KDUnitGoal> theGiven;
      if (theGoal->mGoalType == kkdugtAttackUnit) {
        // A citizen sent to a resource it can gather from gathers it; an
        // attack on a dead unit that still stands becomes a move to it.
        KDUnit* theTarget = theGoal->GetTargetUnit();
        const int32_t theKind = theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mKind : 0;
        if (theTarget != nullptr && theTarget->mComplexUnit != nullptr &&
            (theKind == kProduceKindLandCitizen || theKind == kProduceKindNavalCitizen) &&
            theUnit->CanGatherFrom(*theTarget, theTarget->mTileX, theTarget->mTileY, false, false)) {
          theGiven = std::make_unique<KDUGGather>(theTarget->mComplexUnit, nullptr, theGoal->mPlayerInitiated, uint8_t{0});
          if (KDUnitBehavior* theGatherer = KDUnitBehavior::Get(kProduceGathererBehavior)) theUnit->mBehavior = theGatherer;
        } else if (theTarget != nullptr && theTarget->mHitPoints <= 0 && theTarget->mTile != nullptr) {
          theGiven = MoveGoalTowards(*theUnit, theTarget->GetPosition());
        }
      } else if (theGoal->mGoalType == kkdugtBuildRepair) {
        // The building waits among the unit's build targets; no goal for it.
        KDUnit* theBuilding = theGoal->GetTargetUnit();
        if (theBuilding != nullptr && theBuilding->mComplexUnit != nullptr) theUnit->AddPendingTarget(theBuilding->mComplexUnit);
        continue;
      } else if (theGoal->mGoalType == kkdugtLoadGarrison &&
                 (theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mRecordByte909 == 0)) {
        // Only classes that garrison themselves follow the order; the others
        // walk to the building.
        const KDUnit* theBuilding = theGoal->GetTargetUnit();
        if (theBuilding == nullptr) continue;
        theGiven = MoveGoalTowards(*theUnit, theBuilding->GetPosition());
      }
      if (theGiven == nullptr && theGoal->mGoalType == kkdugtLocation) theGiven = MoveGoalTowards(*theUnit, thePoint);
      if (theGiven == nullptr && !theGoal->CanStartOnUnit(theUnit)) theGiven = MoveGoalTowards(*theUnit, thePoint);
      if (theGiven == nullptr) theGiven = theGoal->Clone();
      if (theGiven != nullptr) theUnit->AddGoal(std::move(theGiven), 0);
    }
  }
  const KDUnitGoal* theCurrent = theUnit->UpdateCurrentGoal();
  const int32_t theAction = theCurrent != nullptr ? theCurrent->GetCommandID() : 0;
  theUnit->SetAction(theAction != 0 ? theAction : kkdaidIdle);
  if (theUnit->mUnitClass != nullptr) theUnit->mUnitClass->DispatchAction(theUnit);
}

bool KDUnitClass::CanTargetSpecialKind(const KDUnitClass* inOther) const {
  if (inOther == nullptr) return false;
  const int32_t k = inOther->mKind;
  return (mRecordByte493 != 0 && k == 17) || (mRecordByte492 != 0 && (k == 16 || k == 30)) ||
         (mRecordByte494 != 0 && k == 18) || (mRecordByte751 != 0 && k == 29) ||
         (mRecordByte908 != 0 && inOther->mRecordWords560[0] == 15) ||
         (mRecordByte907 != 0 && KDUnitClassIsBuildingInState1(const_cast<KDUnitClass*>(inOther)));
}

bool KDUnitClass::IsBelowZoneThreshold(const KDUnit* inUnit, const KDUnit* inTarget) const {
  if (!(mRecordFloat788 > 0.0f) || inUnit == nullptr || inTarget == nullptr || inTarget->mUnitClass == nullptr) return false;
  const int32_t theMaximum = inTarget->GetMaxHitPoints();
  if (theMaximum <= 0 || static_cast<float>(inTarget->mHitPoints) / static_cast<float>(theMaximum) > mRecordFloat788) return false;
  const KDUnitClass* theClass = inUnit->mUnitClass;
  if (theClass == nullptr || theClass->mZoneParameters == nullptr) return false;
  const int32_t theSet = KDZoneBlockInt(*theClass, 132);
  return theSet != 0 && gUnitSetManager.UnitSetContainsClass(inTarget->mUnitClass->mClassID, theSet);
}

bool KDUnitClass::SharesArmourGroup(const KDUnitClass* inOther) const {
  if (inOther == nullptr) return false;
  const auto theAnyGroup = [](const KDUnitClass& inClass) {
    return inClass.TestFlag(45) || inClass.TestFlag(46) || inClass.TestFlag(47) || inClass.TestFlag(48);
  };
  if (theAnyGroup(*this)) return theAnyGroup(*inOther);
  if (TestFlag(44)) return inOther->TestFlag(44);
  if (TestFlag(50)) return inOther->TestFlag(50);
  return false;
}

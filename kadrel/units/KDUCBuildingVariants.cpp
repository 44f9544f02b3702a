// Mining buildings (a resource produced by the building itself or taken
// from a resource unit under it), mobile buildings (that move on land) and
// naval buildings (that float). Simulation thread, world lock.
#include <algorithm>
#include <cmath>

#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Gives three kinds of building their own behaviour on top of KDUCBuilding: mines that gather a
// resource on a countdown, buildings that move on land and buildings that float. A mine is tied to
// a deposit when it is created; its gather action then loads a countdown, the update runs it down,
// yields a unit and dispatches the action again. The load waits in mCarriedAmount until it reaches
// the carrying capacity or the deposit runs out. The condition finders answer the ids a variant
// treats differently and pass the rest to the building table. Sinking of floating buildings is
// judged by the top of the model box.
constexpr int32_t kVarSelfProducingSubRecord = 33;
constexpr int32_t kVarMineClassA = 264;
constexpr int32_t kVarMineClassB = 1511;
constexpr int32_t kVarGoldMineClassA = 1558;
constexpr int32_t kVarGoldMineClassB = 1559;
constexpr int32_t kVarProducedResource = 5;
constexpr int32_t kVarGoldResource = 2;
constexpr float kVarArrivalSpeed = 0.05f;

KDComplexUnit* VarMiningUnitOf(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

bool VarTakesFromUnitBelow(int32_t inClassID) { return inClassID == kVarMineClassA || inClassID == kVarMineClassB; }
bool VarProducesGold(int32_t inClassID) { return inClassID == kVarGoldMineClassA || inClassID == kVarGoldMineClassB; }

/// The work-rate slot a mine gathers at (the object record's sub-record
/// type, the class and the mined unit choose it).
size_t VarMiningRateSlot(const KDUnitClass& inClass, const KDComplexUnit& inUnit) {
  // The order matters: a self-producing mine and a gold mine have no need of a mined unit, so they
  // are settled before mMinedResource is looked at. A mine with nothing under it falls to slot 2.
  if (inClass.mRecordWord812 == kVarSelfProducingSubRecord) return 2;
  if (VarProducesGold(inClass.mClassID)) return 6;
  const KDUnit* theMined = inUnit.mMinedResource;
  const int32_t theMinedClass = theMined != nullptr && theMined->mUnitClass != nullptr ? theMined->mUnitClass->mClassID : 0;
  switch (theMinedClass) {
    case 38: return 1;
    case 224: return 3;
    default: return 2;
  }
}

/// The owner receives the load; the carried amount is cleared.
void VarHandOverLoad(KDComplexUnit& ioMine, int32_t inResourceType) {
  if (ioMine.mCarriedAmount > 0 && ioMine.GetOwner() != nullptr) {
    ioMine.GetOwner()->AddResourceAmount(inResourceType, ioMine.mCarriedAmount);
  }
  // Cleared even when there is no owner, so the load of an ownerless mine is dropped rather than
  // kept for a later owner.
  ioMine.mCarriedAmount = 0;
}

// ---- Condition tables of the variants.

bool VarResourceDepleted(KDUnit* u, void*) {
  // Asking this condition has an effect: when it holds, the part load still on the mine goes to
  // the owner. With a capacity of 10 and a deposit that ends after 7 more units, those 7 would
  // otherwise never be credited. Asking again is harmless, as the amount is then 0. The type comes
  // from the mine because the deposit pointer may be null here.
  KDComplexUnit* c = VarMiningUnitOf(u);
  if (c == nullptr || c->mUnitClass == nullptr || !VarTakesFromUnitBelow(c->mUnitClass->mClassID)) return false;
  if (c->mMinedResource != nullptr && c->mMinedResource->mResourceAmount > 0) return false;
  VarHandOverLoad(*c, c->mCarriedResourceType);
  return true;
}
bool VarAlwaysTrue(KDUnit*, void*) { return true; }
bool VarNavalBuildingSunk(KDUnit* u, void*) {
  auto* theClass = u != nullptr ? dynamic_cast<KDUCNavalBuilding*>(u->mUnitClass) : nullptr;
  return theClass != nullptr && theClass->IsSunk(u);
}
bool VarFighterHasGoal(KDUnit* u, void*) {
  // The size test must come first: queue 1 exists only when there are at least two queues.
  KDComplexUnit* c = VarMiningUnitOf(u);
  return c != nullptr && c->mGoalQueues.size() > 1 && c->GetFrontGoal(1) != nullptr;
}

/// Whether the top of the unit's model box, as it stands, is below height 0.
bool VarModelTopBelowWater(const KDUnit* inUnit) {
  const KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  return theUnit != nullptr && theUnit->mUnitClass != nullptr && KDGetModelBoxTop(*theUnit) < 0.0f;
}

}  // namespace

// Height of the highest of the eight box corners after scale, rotation and translation, so a
// tilted unit is measured as it lies. With extents 6, 6 and 4, upright at height -5, the top is -5
// + 4 = -1. Rolled a quarter turn about its x axis, half the y extent counts instead, giving -5 +
// 3 = -2. Without a class there are no extents, and the unit's own height stands in.
float KDGetModelBoxTop(const KDComplexUnit& inUnit) {
  if (inUnit.mUnitClass == nullptr) return inUnit.GetPosition().z;
  const KDUnitClass& c = *inUnit.mUnitClass;
  // A scale of zero or less counts as 1; otherwise the box would shrink to a point or turn inside
  // out.
  const float theScale = inUnit.mModelScale > 0.0f ? inUnit.mModelScale : 1.0f;
  const UMMatrix& t = inUnit.mModelTransformation;
  // The model's origin lies at the middle of its base: x and y reach half the extent to either
  // side, while z runs from 0 up to the full height.
  const float hx = c.mExtent[0] * 0.5f * theScale, hy = c.mExtent[1] * 0.5f * theScale, h = c.mExtent[2] * theScale;
  float theTop = -1.0e30f;
  for (const float z : {0.0f, h}) {
    for (const float y : {-hy, hy}) {
      for (const float x : {-hx, hx}) theTop = std::max(theTop, x * t(0, 2) + y * t(1, 2) + z * t(2, 2) + t(3, 2));
    }
  }
  return theTop;
}

KDUnitConditionFunction KDFindMiningBuildingCondition(int32_t inConditionID) {
  if (inConditionID == 4008) return &VarResourceDepleted;
  return KDFindBuildingCondition(inConditionID);
}
KDUnitConditionFunction KDFindMobileBuildingCondition(int32_t inConditionID) {
  // Must be tested before the building table, which answers 6000 with its own depth test.
  if (inConditionID == 6000) return &VarAlwaysTrue;
  return KDFindBuildingCondition(inConditionID);
}
KDUnitConditionFunction KDFindNavalBuildingCondition(int32_t inConditionID) {
  if (inConditionID == 6000) return &VarNavalBuildingSunk;
  if (inConditionID == 16000) return &VarFighterHasGoal;
  return KDFindBuildingCondition(inConditionID);
}

// ---------------------------------------------------------------- mining

void KDUCMiningBuilding::AttachMinedResource(KDUnit* inUnit) {
  // Runs after the unit is made, and accepts the null of a failed creation. The first deposit
  // found in the footprint that still holds something is taken. If there is none, no link is set
  // here, and a mine whose link is null counts as depleted.
  KDComplexUnit* theMine = VarMiningUnitOf(inUnit);
  if (theMine == nullptr) return;
  theMine->mCarriedAmount = 0;
  if (!VarTakesFromUnitBelow(mClassID)) return;
  std::vector<U2DPoint> theTiles;
  KDGetClassFootprintTiles(*this, theMine->mTileX, theMine->mTileY, true, theTiles);
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTiles(theTiles, theUnits);
  for (KDUnit* theUnit : theUnits) {
    // A resource deposit that still holds something can be mined.
    if (theUnit != inUnit && dynamic_cast<KDUCResource*>(theUnit->mUnitClass) != nullptr && theUnit->mResourceAmount > 0) {
      theMine->SetMinedResource(theUnit);
      theMine->mCarriedResourceType = theUnit->mResourceType;
      return;
    }
  }
}

KDUnit* KDUCMiningBuilding::CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) {
  // On the map the mine stands at the tile's vertex height, without the small lift above ground
  // that KDUCBuilding adds. Off the map the base method makes the unit at the off-map coordinate.
  KDUnit* theUnit = nullptr;
  if (gWorld.mMap != nullptr && gWorld.mMap->GetTile(inTileX, inTileY) != nullptr) {
    float theX = 0.0f, theY = 0.0f;
    GetTileCenter(inTileX, inTileY, theX, theY);
    theUnit = MakeUnit(inOwner, GE3DPoint{theX, theY, gWorld.mMap->GetVertexHeight(inTileX, inTileY)},
                       inYaw + DrawBuildingYawOffset(), false);
  } else {
    // The plain yaw is passed on, since the base method draws and adds the yaw offset itself;
    // adding it here too would apply it twice.
    theUnit = KDUCBuilding::CreateUnitAtTile(inOwner, inTileX, inTileY, inYaw);
  }
  AttachMinedResource(theUnit);
  return theUnit;
}

KDUnit* KDUCMiningBuilding::CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) {
  KDUnit* theUnit = KDUCBuilding::CreateUnitWithTransformation(inOwner, inTransformation);
  AttachMinedResource(theUnit);
  return theUnit;
}

void KDUCMiningBuilding::DispatchAction(KDUnit* inUnit) {
  // For the gather action this only loads the countdown to the next unit; UpdateUnit does the
  // gathering. Other actions, and a null unit, go to the building version.
  KDComplexUnit* theMine = VarMiningUnitOf(inUnit);
  if (theMine == nullptr || theMine->mActionID != kkdaidGatherResource) {
    KDUCBuilding::DispatchAction(inUnit);
    return;
  }
  const size_t theSlot = VarMiningRateSlot(*this, *theMine);
  // An upgrade's rates replace those of the class altogether; they are not added.
  const int32_t theRate = theMine->mClassUpgrade != nullptr ? theMine->mClassUpgrade->mRates[theSlot] : mRates[theSlot];
  // The game variant's gather factor for the resource is 1 in every variant
  // the data defines so far.
  theMine->mWorkCountdown = static_cast<int32_t>(std::lround(std::fabs(static_cast<float>(theRate))));
}

KDUnitConditionFunction KDUCMiningBuilding::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindMiningBuildingCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

void KDUCMiningBuilding::OnMiningTick(KDUnit* inUnit) {
  KDComplexUnit* theMine = VarMiningUnitOf(inUnit);
  if (theMine == nullptr) return;
  // The action is set before the dispatch because DispatchAction chooses its branch by mActionID.
  theMine->SetAction(kkdaidGatherResource);
  DispatchAction(theMine);
}

void KDUCMiningBuilding::UpdateUnit(KDUnit* inUnit) {
  // The building update comes first and may change the action, so the action is read only
  // afterwards.
  KDUCBuilding::UpdateUnit(inUnit);
  KDComplexUnit* theMine = VarMiningUnitOf(inUnit);
  if (theMine == nullptr || theMine->mActionID != kkdaidGatherResource) return;
  // Yields at most one unit an update, however long the tick. With a countdown of 250 and ticks of
  // 100 it goes 150, 50, -50 and yields on the third; the 50 overrun is lost, as the countdown
  // restarts from the full rate. The minimum step of 1 keeps it moving when the tick length is 0.
  theMine->mWorkCountdown -= std::max<int32_t>(static_cast<int32_t>(gSimulationSeam.mTickLength), 1);
  if (theMine->mWorkCountdown > 0) return;
  KDPlayer* theOwner = theMine->GetOwner();
  if (mRecordWord812 == kVarSelfProducingSubRecord) {
    ++theMine->mCarriedAmount;
    // With a capacity of 10, the tenth unit hands over all 10 at once and the count starts again
    // from 0.
    if (theMine->mCarriedAmount >= mResourceCarryCapacity) {
      VarHandOverLoad(*theMine, kVarProducedResource);
      theMine->mResourceType = kVarProducedResource;
    }
  } else if (VarTakesFromUnitBelow(mClassID)) {
    KDUnit* theMined = theMine->mMinedResource;
    // Once the deposit is empty nothing is added, and a load below capacity stays on the mine
    // until VarResourceDepleted hands it over.
    if (theMined != nullptr && theMined->mResourceAmount > 0) {
      theMined->TakeResources(1);
      ++theMine->mCarriedAmount;
      theMine->mCarriedResourceType = theMined->mResourceType;
      if (theMine->mCarriedAmount >= mResourceCarryCapacity) VarHandOverLoad(*theMine, theMined->mResourceType);
    }
  } else if (VarProducesGold(mClassID) && theOwner != nullptr) {
    // Gold is credited directly, one unit at a time, and never passes through the carried load.
    theOwner->AddResourceAmount(kVarGoldResource, 1);
  }
  // Reloads the countdown. The rate is looked up again here, so a changed upgrade takes effect
  // from the next unit.
  DispatchAction(theMine);
}

// ---------------------------------------------------------------- mobile

KDUnit* KDUCMobileBuilding::CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) {
  // Goes past KDUCBuilding to the plain unit rule, so neither its height lift nor its yaw offset
  // is applied.
  return KDUnitClass::CreateUnitAtTile(inOwner, inTileX, inTileY, inYaw);
}
KDUnit* KDUCMobileBuilding::CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) {
  return KDUnitClass::CreateUnitWithTransformation(inOwner, inTransformation);
}
bool KDUCMobileBuilding::CanBeConverted(const KDUnit*) { return true; }

void KDUCMobileBuilding::DispatchAction(KDUnit* inUnit) {
  const KDComplexUnit* theUnit = VarMiningUnitOf(inUnit);
  if (theUnit != nullptr && theUnit->mActionID == kkdaidPrepareToMove) {
    // KDUCBuilding does nothing on preparing to move, since its buildings stay put; the unit class
    // has to handle the action for this one to set off.
    KDUnitClass::DispatchAction(inUnit);
  } else {
    KDUCBuilding::DispatchAction(inUnit);
  }
}

void KDUCMobileBuilding::InitUnit(KDUnit* inUnit) {
  // SetUpBuilding writes to the unit without testing it, so null must be stopped here.
  if (inUnit == nullptr) return;
  SetUpBuilding(inUnit);
}

KDUnitConditionFunction KDUCMobileBuilding::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindMobileBuildingCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

void KDUCMobileBuilding::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theUnit = VarMiningUnitOf(inUnit);
  if (theUnit == nullptr) return;
  // A held building skips the whole update, including animation, sound and the building step.
  if (theUnit->mHoldGoals != 0) return;  // on hold
  // An unfinished building does not move while it has hit points, but a destroyed one runs the
  // model even if it was never finished.
  if (theUnit->mIsComplete != 0 || theUnit->mHitPoints <= 0) RunMovementModel(theUnit);
  AdvanceAnimation(theUnit, gSimulationSeam.mTickLength);
  UpdateSound(theUnit);
  UpdateBuilding(theUnit);
}

bool KDUCMobileBuilding::IsSunk(const KDUnit* inUnit) const { return VarModelTopBelowWater(inUnit); }

// ---------------------------------------------------------------- naval

void KDUCNavalBuilding::AdjustPlacementHeight(UMVector3& ioPoint) { ioPoint.z = 0.0f; }

KDUnit* KDUCNavalBuilding::CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) {
  // The tile indices serve directly as the position, without GetTileCenter: tile (12, 7) gives the
  // point (12, 7, 0). The yaw is used as given, with no drawn offset.
  return MakeUnit(inOwner, GE3DPoint{static_cast<float>(inTileX), static_cast<float>(inTileY), 0.0f}, inYaw, false);
}

KDUnit* KDUCNavalBuilding::CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) {
  const float theYaw = KDComplexUnit::GetOrientationOf(inTransformation).mYaw;
  return MakeUnit(inOwner, GE3DPoint{inTransformation(3, 0), inTransformation(3, 1), 0.0f}, theYaw, false);
}

// Callers that ask for buildings pass these over; the search for a secondary target in
// KDUCBuilding is one of them.
bool KDUCNavalBuilding::IsBuilding() { return false; }

void KDUCNavalBuilding::InitUnit(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  SetUpBuilding(inUnit);
}

bool KDUCNavalBuilding::HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) {
  const KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return false;
  // Tested before the waypoints, so a unit that is stopped or at a speed of 0.05 or less has
  // arrived even with no waypoint left. Otherwise the waypoint rounded to whole tiles must be the
  // unit's tile: (11.6, 7.3) is reached on tile (12, 7).
  if (theUnit->mCollisionState == 8 || inSpeed <= kVarArrivalSpeed) return true;
  if (theUnit->mWaypoints.empty()) return false;
  const GE3DPoint& thePoint = theUnit->mWaypoints.front().mPoint;
  return KDRoundHalfUp(thePoint.x) == theUnit->mTileX && KDRoundHalfUp(thePoint.y) == theUnit->mTileY;
}

KDUnitConditionFunction KDUCNavalBuilding::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindNavalBuildingCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

void KDUCNavalBuilding::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theUnit = VarMiningUnitOf(inUnit);
  if (theUnit == nullptr) return;
  // Repeated on each update because an airfield may be finished or enabled later; joining does
  // nothing once the control has it.
  if (mContainerValues.mAirTrafficIndex != 0) JoinAirTrafficControl(theUnit);
  UpdateSound(theUnit);
  RunMovementModel(theUnit);
  UpdateBuilding(theUnit);
}

bool KDUCNavalBuilding::IsSunk(const KDUnit* inUnit) const { return VarModelTopBelowWater(inUnit); }

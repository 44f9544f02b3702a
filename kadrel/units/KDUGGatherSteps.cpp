// What a gatherer does under its gather order: the actions its behaviour
// script hands to the goal, the goal's conditions, the work of one
// gathering step with the drain of crowded resources, the waiting area and
// the open-position count.
#include <algorithm>
#include <bit>
#include <cmath>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitDelivery.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "kadrel/units/KDUnitWorkPoints.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Actions.
constexpr int32_t kGsGatherResource = 4004;
constexpr int32_t kGsAddResourceToStorage = 4005;
constexpr int32_t kGsFindNewResource = 4006;
constexpr int32_t kGsFindNewStorage = 4007;
constexpr int32_t kGsFindStorage = 4021;
constexpr int32_t kGsMoveToWaitingArea = 4023;
constexpr int32_t kGsNotifyWaitingCitizen = 4024;
constexpr int32_t kGsWaitForOpenPosition = 4026;
constexpr int32_t kGsFindFarm = 4029;
constexpr int32_t kGsPrepareToMove = 8000;
constexpr int32_t kGsMoveToResource = 8008;
constexpr int32_t kGsMoveToStorage = 8009;
constexpr int32_t kGsMoveToRepairSite = 8017;
// Not dispatched here: MoveToWaitingArea only asks whether the unit's behaviour script holds this
// action, and so whether the unit can hunt a living animal before gathering from it.
constexpr int32_t kGsInitialAttackState = 2016;
// Class kinds and flags.
constexpr int32_t kGsLandCitizenKind = 6;
constexpr int32_t kGsNavalCitizenKind = 22;
constexpr int32_t kGsAnimalKindA = 5;
constexpr int32_t kGsAnimalKindB = 6;
// The animal value of a class that is no animal; a class with a different value counts as game in
// GsIsGame.
constexpr int32_t kGsNoAnimal = 1000;
constexpr uint32_t kGsFarmFlag = 53;
constexpr uint32_t kGsStorageFarmFlag = 55;
constexpr uint32_t kGsStorageFlag = 39;
// Animation slots.
constexpr int32_t kGsSlotWood = 3;
constexpr int32_t kGsSlotFarm = 6;
constexpr int32_t kGsSlotMine = 9;
constexpr int32_t kGsSlotCarcass = 10;
constexpr int32_t kGsSlotAlive = 11;
// Gather states (the movement state field).
constexpr int32_t kGsStateGathering = 6;
// The waiting value goes into mPhysicsAction only in WaitForOpenPosition; the steps that set a
// unit moving again write kGsStateNone, and StartGathering writes the gathering value.
constexpr int32_t kGsStateWaiting = 4;
constexpr int32_t kGsStateNone = 0;
// The crowd drain.
constexpr uint32_t kGsDrainPowerFlag = 26;
constexpr uint32_t kGsDrainAlternateFlag = 10;
constexpr int32_t kGsDrainPower = 64;
constexpr int32_t kGsDrainAlternatePower = 48;
/// Depletion-reported bit of a resource's flag byte.
constexpr uint8_t kGsDepletionReported = 1u << 1;
// Compared with squared distances, so the limit is 6 tiles: a unit farther from its resource than
// that may be sent to the waiting area even while a position is open.
constexpr float kGsWaitFarSquared = 36.0f;
// Squared as well: a unit may use its own tile for waiting only within 4 tiles of the resource.
constexpr float kGsWaitingTileReachSquared = 16.0f;
constexpr int32_t kGsStorageSearchRadius = 30;
constexpr int32_t kGsStateChangeAction = 1;

// A class without a behaviour script has no actions, so callers need no null test of their own.
bool GsHasAction(const KDUnitClass& inClass, int32_t inAction) {
  return inClass.mBehaviorScript != nullptr && inClass.mBehaviorScript->find(inAction) != inClass.mBehaviorScript->end();
}

// The script passes the goal as void*, so the pointer has to have been a KDUnitGoal* when its type
// was dropped; the first cast relies on that. A goal of another type, or null, comes out as null,
// and the conditions that use the goal test for it.
KDUGGather* GsGoal(void* inGoal) { return dynamic_cast<KDUGGather*>(static_cast<KDUnitGoal*>(inGoal)); }
KDComplexUnit* GsUnit(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

bool GsIsTree(const KDUnit* inUnit) { return inUnit != nullptr && inUnit->mResourceType == kkdResourceWood; }
bool GsIsFarm(const KDUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->TestFlag(kGsFarmFlag);
}
/// Game: a resource that is an animal and can move.
bool GsIsGame(const KDUnit* inUnit) {
  // Only the class's animal value decides. Hit points play no part, so a carcass is still game,
  // and callers that care whether it lives test mHitPoints themselves.
  return inUnit != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mAnimalValue != kGsNoAnimal;
}
// Goes by the class kind, unlike GsIsGame, which goes by the animal value. This test picks the
// animations; GsIsGame steers movement, hunting, the drain and the depletion event.
bool GsIsAnimalKind(const KDUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr &&
         (inUnit->mUnitClass->mKind == kGsAnimalKindA || inUnit->mUnitClass->mKind == kGsAnimalKindB);
}
bool GsIsNaval(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mKind == kGsNavalCitizenKind;
}
bool GsIsLand(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mKind == kGsLandCitizenKind;
}
// Without a class the capacity is 0, so GsCapacityFilled holds at once even for an empty load.
int32_t GsCarryCapacity(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mResourceCarryCapacity : 0;
}

// The gathering steps call this again and again; the test keeps a slot that is already playing
// from being started over at each step.
void GsPlayOnce(KDComplexUnit& ioUnit, int32_t inSlot) {
  if (ioUnit.mAnimation != inSlot) ioUnit.PlayAnimation(inSlot, -1, 0, false);
}

// The action is set first because the dispatch runs whatever action the unit then has. The
// dispatch can lead back into Update, so callers finish their own state changes before calling
// this.
void GsSetAndDispatch(KDComplexUnit& ioUnit, int32_t inAction) {
  ioUnit.SetAction(inAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

// Waypoints, speed, velocity and turning are cleared together, so that no leftover motion carries
// a unit on while it gathers or waits.
void GsStop(KDComplexUnit& ioUnit) {
  ioUnit.ClearWaypoints();
  ioUnit.mCurrentSpeed = 0.0f;
  ioUnit.mVelocity = 0.0f;
  ioUnit.mAngularVelocity = KDOrientation{};
}

/// The gather value index of a resource: its kind, within the rate table.
size_t GsGatherValueIndex(const KDUnit& inResource) {
  // The clamp keeps the index inside the rate table: a kind of 9 reads entry 6 and a negative kind
  // reads entry 0.
  return static_cast<size_t>(std::clamp(inResource.mResourceType, 0, 6));
}

/// The game variant's gather multiplier of a resource kind: the variant
/// record's per-kind floats are not read yet, so every kind has the
/// variant's one multiplier of 1 here (the delivery applies the variant's
/// load factor).
float GsGatherMultiplier(int32_t) { return 1.0f; }

void GsRecomputeGatherRate(KDComplexUnit& ioUnit, const KDUnit& inResource) {
  // The upgrade's table goes before the class's, and with neither the value is 0. The result lands
  // in mWorkCountdown, so PerformWork must call this after each step to set up the next one.
  const size_t theIndex = GsGatherValueIndex(inResource);
  const KDUnitClassUpgrade* theUpgrade = ioUnit.mClassUpgrade;
  const int32_t theValue = theUpgrade != nullptr   ? theUpgrade->mRates[theIndex]
                           : ioUnit.mUnitClass != nullptr ? ioUnit.mUnitClass->mRates[theIndex]
                                                          : 0;
  ioUnit.mWorkCountdown = KDComputeGatherRate(static_cast<float>(theValue), GsGatherMultiplier(ioUnit.mCarriedResourceType));
}

/// The crowd drain's base and steps from the owner's civilization powers.
bool GsDrainParameters(const KDPlayer& inOwner, uint32_t& outBase, float outSteps[3]) {
  KDCivPowerRecord theRecord;
  const bool theAlternate = inOwner.TestCivFlag(kGsDrainAlternateFlag);
  // Without the power's record there are no steps to work with; the false result makes PerformWork
  // skip the drain altogether.
  if (!gCivPowersManager.GetPowerInfo(theAlternate ? kGsDrainAlternatePower : kGsDrainPower, theRecord)) return false;
  // The record's words 6 (the alternate base) and 9 to 11 (the steps).
  outBase = theAlternate ? static_cast<uint32_t>(theRecord.mAmountA) : static_cast<uint32_t>(inOwner.mMaxWorkersPerTarget);
  outSteps[0] = theRecord.mValue;
  // The record keeps these two words as raw bits of floats. An ordinary cast would convert the
  // integer's value and give a wholly different step.
  outSteps[1] = std::bit_cast<float>(theRecord.mKept[0]);
  outSteps[2] = std::bit_cast<float>(theRecord.mKept[1]);
  return true;
}

/// Whether the unit can stand on one of the tiles listed around the resource.
bool GsStandsOnSurroundingTile(const KDComplexUnit& inUnit, const KDUnit& inResource) {
  std::vector<U2DPoint> theTiles;
  KDGetFreeTilesAroundUnit(inResource, theTiles);
  const U2DPoint theOwn{inUnit.mTileX, inUnit.mTileY};
  // Both tests are needed: the first places the unit beside the resource, the second makes sure
  // that this unit may stand on that tile.
  return std::find(theTiles.begin(), theTiles.end(), theOwn) != theTiles.end() && KDCanUnitStandOnTile(theOwn, &inUnit);
}

// ---- Conditions.

bool GsBlockedByWall(KDUnit*, void*) { return false; }
bool GsCapacityFilled(KDUnit* u, void*) {
  const KDComplexUnit* c = GsUnit(u);
  return c != nullptr && c->mCarriedAmount >= GsCarryCapacity(*c);
}
bool GsCapacityEmpty(KDUnit* u, void*) {
  const KDComplexUnit* c = GsUnit(u);
  return c != nullptr && c->mCarriedAmount == 0;
}
bool GsNewResourceFound(KDUnit*, void* g) { return GsGoal(g) != nullptr && GsGoal(g)->GetResource() != nullptr; }
// More than a plain test: IsResourceDepleted may mark the resource and send the owner's event. A
// goal that is no gather goal counts as depleted.
bool GsResourceDepleted(KDUnit*, void* g) { return GsGoal(g) == nullptr || GsGoal(g)->IsResourceDepleted(); }
// Compares tiles, not distances. For a footprint from x 10 to 11, a unit at x 9 or 12 is beside it
// and one at x 8 is not; corner tiles count. An invalid resource is never in range.
bool GsResourceInRange(KDUnit* u, void* g) {
  KDComplexUnit* c = GsUnit(u);
  KDUGGather* theGoal = GsGoal(g);
  KDComplexUnit* r = theGoal != nullptr ? theGoal->GetResource() : nullptr;
  if (c == nullptr || r == nullptr || !r->mIsValid) return false;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  KDGetUnitTileBounds(*r, x0, x1, y0, y1);
  const bool theOnIt = c->mTileX >= x0 && c->mTileX <= x1 && c->mTileY >= y0 && c->mTileY <= y1;
  // Within reach: on a tile of the ring around the footprint.
  const bool theBeside = c->mTileX >= x0 - 1 && c->mTileX <= x1 + 1 && c->mTileY >= y0 - 1 && c->mTileY <= y1 + 1;
  // A farmer has to stand on the farm itself, while other resources can also be worked from the
  // ring around them.
  const bool theInRange = theOnIt || (!GsIsFarm(r) && theBeside);
  // A land unit is turned to the resource as part of the test, so evaluating this condition
  // changes the unit when it holds.
  if (theInRange && GsIsLand(*c)) c->FaceUnit(*r);
  return theInRange;
}
// May change the goal: when the current storage is not beside the unit, another one that takes the
// load can replace it, and the condition then holds for the new one. The delivery step reads the
// storage afterwards, so it uses the replacement.
bool GsStorageInRange(KDUnit* u, void* g) {
  KDComplexUnit* c = GsUnit(u);
  KDUGGather* theGoal = GsGoal(g);
  if (c == nullptr || theGoal == nullptr) return false;
  const auto theBeside = [c](const KDUnit& inStorage) {
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    KDGetUnitTileBounds(inStorage, x0, x1, y0, y1);
    return c->mTileX >= x0 - 1 && c->mTileX <= x1 + 1 && c->mTileY >= y0 - 1 && c->mTileY <= y1 + 1;
  };
  KDComplexUnit* s = theGoal->GetStorage();
  if (s != nullptr && s->mIsValid && theBeside(*s)) return true;
  // A drop-off ordered by the player is for that one storage, so no other is taken on the way.
  // Units that are not land citizens do not look for one either.
  if ((theGoal->mPlayerInitiated != 0 && theGoal->mDropoffOnly != 0) || !GsIsLand(*c)) return false;
  // Another storage of the owner within the 3 x 3 tiles around the unit.
  std::vector<KDUnit*> theUnits;
  for (int32_t dy = -1; dy <= 1; ++dy) {
    for (int32_t dx = -1; dx <= 1; ++dx) KDCollectUnitsOnTile(c->mTileX + dx, c->mTileY + dy, theUnits, false);
  }
  // The first match from the back of the list wins, so the list's order settles which of several
  // storages is taken. The choice is simulation state and has to come out the same on every
  // machine.
  for (auto it = theUnits.rbegin(); it != theUnits.rend(); ++it) {
    KDComplexUnit* theOther = GsUnit(*it);
    if (theOther == nullptr || theOther == s || theOther->mPlayer != c->mPlayer) continue;
    if (!KDStorageTakesResource(*theOther, c->mCarriedResourceType)) continue;
    theGoal->SetStorage(theOther);
    return true;
  }
  return false;
}
bool GsStorageFound(KDUnit*, void* g) { return GsGoal(g) != nullptr && GsGoal(g)->GetStorage() != nullptr; }
// No storage, an invalid one and one without hit points all count as destroyed, so the script can
// use this one test before it heads for the storage.
bool GsStorageDestroyed(KDUnit*, void* g) {
  const KDComplexUnit* s = GsGoal(g) != nullptr ? GsGoal(g)->GetStorage() : nullptr;
  return s == nullptr || !s->mIsValid || s->mHitPoints <= 0;
}
// The region test comes first and rules out resources the unit cannot get to at all; only then is
// a free spot beside the resource looked for. A unit whose class is not a citizen class gets
// false.
bool GsResourceAccessible(KDUnit* u, void* g) {
  KDComplexUnit* c = GsUnit(u);
  const KDComplexUnit* r = GsGoal(g) != nullptr ? GsGoal(g)->GetResource() : nullptr;
  if (c == nullptr || r == nullptr || gWorld.mMap == nullptr) return false;
  // Land and water are told apart by the regions: a citizen reaches only
  // resources on its own kind of ground.
  if (!gContinentManager.IsTileReachableByUnit(c, r->mTileX, r->mTileY)) return false;
  auto* theCitizen = dynamic_cast<KDUCBasicCitizen*>(c->mUnitClass);
  return theCitizen != nullptr && theCitizen->HasSpotNextTo(*c, *r);
}
// The waiting area is a point inside a tile, not a tile number, so it is rounded before the
// comparison: a point at x 12.4 belongs to tile 12.
bool GsWaitingAreaInRange(KDUnit* u, void* g) {
  const KDComplexUnit* c = GsUnit(u);
  const KDUGGather* theGoal = GsGoal(g);
  return c != nullptr && theGoal != nullptr && c->mTileX == KDRoundHalfUp(theGoal->mWaitingArea.x) &&
         c->mTileY == KDRoundHalfUp(theGoal->mWaitingArea.y);
}
bool GsTargetIsTree(KDUnit*, void* g) { return GsGoal(g) != nullptr && GsIsTree(GsGoal(g)->GetResource()); }
bool GsOpenPosition(KDUnit* u, void* g) {
  const KDComplexUnit* c = GsUnit(u);
  return c != nullptr && GsGoal(g) != nullptr && GsGoal(g)->HasOpenPosition(*c);
}
bool GsImAFarmer(KDUnit*, void* g) { return GsGoal(g) != nullptr && GsIsFarm(GsGoal(g)->GetResource()); }
bool GsAlwaysTrue(KDUnit*, void*) { return true; }
bool GsCanUseTileAsWaitingArea(KDUnit* u, void* g) {
  const KDComplexUnit* c = GsUnit(u);
  const KDComplexUnit* r = GsGoal(g) != nullptr ? GsGoal(g)->GetResource() : nullptr;
  // The distance test is cheap and rejects distant units before the list of free tiles around the
  // resource is built.
  return c != nullptr && r != nullptr && KDGetUnitDistanceSquared(*c, *r) <= kGsWaitingTileReachSquared &&
         GsStandsOnSurroundingTile(*c, *r);
}
bool GsDropoffOnly(KDUnit*, void* g) { return GsGoal(g) != nullptr && GsGoal(g)->mDropoffOnly != 0; }
bool GsSearchForNewSource(KDUnit*, void* g) {
  const KDComplexUnit* r = GsGoal(g) != nullptr ? GsGoal(g)->GetResource() : nullptr;
  // With no resource, a tree or game, the gatherer looks for another source; for other resources,
  // farms and mines among them, the answer is no.
  return r == nullptr || GsIsTree(r) || GsIsGame(r);
}
bool GsGoalIsResource(KDUnit*, void* g) { return GsGoal(g) != nullptr && GsGoal(g)->mGathering != 0; }
bool GsGoalIsStorage(KDUnit*, void* g) {
  // Storage has no flag of its own: it is the state with neither gathering nor waiting set.
  // Clearing both flags, as GoToStorage does, is what makes the storage the target.
  return GsGoal(g) != nullptr && GsGoal(g)->mGathering == 0 && GsGoal(g)->mWaiting == 0;
}
bool GsGoalIsWaitingArea(KDUnit*, void* g) { return GsGoal(g) != nullptr && GsGoal(g)->mWaiting != 0; }
// Paths to a resource or drop site are short ones: the search is bounded so
// that a gatherer cut off from its work gives up instead of wandering.
constexpr int32_t kGsPathSearchLimit = 16;

/// Where the gatherer would stand to work the target: a resource or a drop
/// site covers its own tiles, so no path ends on them. False when no tile
/// beside the target takes the gatherer.
bool GsStandingTileBeside(const KDComplexUnit& inGatherer, const KDUnit& inTarget, U2DPoint& outTile) {
  GE3DPoint thePoint;
  if (!KDFindGatherPosition(&inGatherer, inTarget, thePoint)) return false;
  outTile = U2DPoint{KDRoundHalfUp(thePoint.x), KDRoundHalfUp(thePoint.y)};
  return true;
}

bool GsCannotPathToTarget(KDUnit* u, void* g) {
  KDComplexUnit* c = GsUnit(u);
  const KDUGGather* theGoal = GsGoal(g);
  if (c == nullptr || theGoal == nullptr) return false;
  const KDUnit* theTarget = theGoal->GetResource() != nullptr ? static_cast<const KDUnit*>(theGoal->GetResource())
                                                              : theGoal->GetStorage();
  U2DPoint theTile;
  if (theTarget != nullptr) {
    // When no tile beside the target takes the unit, there is nowhere to path to, so the answer is
    // yes without a search.
    if (!GsStandingTileBeside(*c, *theTarget, theTile)) return true;
  } else if (theGoal->mWaiting != 0) {
    theTile = U2DPoint{KDRoundHalfUp(theGoal->mWaitingArea.x), KDRoundHalfUp(theGoal->mWaitingArea.y)};
  } else {
    return false;
  }
  // A unit already on its standing tile needs no path, so the estimate is not run.
  if (theTile.mX == c->mTileX && theTile.mY == c->mTileY) return false;
  return KDEstimatePathDistance(*c, theTile, kGsPathSearchLimit, false) == kkdNoPathDistance;
}

}  // namespace

int32_t KDComputeGatherRate(float inGatherValue, float inMultiplier) {
  // The sign is dropped before rounding, so the rate cannot be negative: a value of -2.5 with
  // multiplier 1 becomes 2.5, then 3.0 with the half added, and gives 3.
  return static_cast<int32_t>(std::floor(std::fabs(inMultiplier * inGatherValue) + 0.5f));
}

// With base 5 and steps 2, 3 and 4, 7 gatherers are 2 over and drain 1. 8 gatherers are 3 over, 1
// past the first step, and drain 2. 11 are 6 over, 1 past the first two steps, and drain 3. 15 are
// 10 over, 5 past the first two, more than the last step's 4, and drain 4.
uint32_t KDComputeCrowdDrain(uint32_t inGatherers, uint32_t inBase, float inStep1, float inStep2, float inStep3) {
  if (inGatherers <= inBase) return 0;
  // The value passes through a signed integer because converting a negative float straight to
  // unsigned is undefined. A step of -1 becomes the largest unsigned number, so each crowd above
  // the base then stays in the first band.
  const auto r = [](float inValue) { return static_cast<uint32_t>(static_cast<int32_t>(std::floor(inValue + 0.5f))); };
  const uint32_t d = inGatherers - inBase;
  if (d <= r(inStep1)) return 1;
  // These subtractions cannot wrap below zero: each line is reached only when the remainder was
  // larger than the step now taken off.
  if (d - r(inStep1) <= r(inStep2)) return 2;
  if (d - r(inStep1) - r(inStep2) <= r(inStep3)) return 3;
  return 4;
}

bool KDStorageTakesResource(const KDUnit& inStorage, int32_t inKind) {
  const KDComplexUnit* theStorage = inStorage.mComplexUnit;
  if (theStorage == nullptr || inStorage.mUnitClass == nullptr || inStorage.mHitPoints <= 0) return false;
  if (!theStorage->IsPlacedOnMap() || theStorage->mIsComplete == 0 || !theStorage->IsBuildingClass()) return false;
  // Kind 0 means no kind, so it is kept from matching a building whose own kind is 0; a storage of
  // kind any still accepts it.
  return inStorage.mResourceType == kkdResourceAny || (inKind != 0 && inStorage.mResourceType == inKind);
}

int32_t KDDepletionEventKind(const KDUnit& inResource) {
  switch (inResource.mResourceType) {
    case kkdResourceFood: return GsIsGame(&inResource) || GsIsFarm(&inResource) ? 0 : 4;
    case 4: return 7;
    case 5: return 5;
    default: return 0;
  }
}

KDUnitConditionFunction KDUGGather::FindConditionTest(int32_t inConditionID) {
  switch (inConditionID) {
    case 2042: return &GsBlockedByWall;
    case 4003: return &GsCapacityFilled;
    case 4005: return &GsCapacityEmpty;
    case 4006: return &GsNewResourceFound;
    case 4008: return &GsResourceDepleted;
    case 4009: return &GsResourceInRange;
    case 4010: return &GsStorageInRange;
    case 4011: return &GsStorageFound;
    case 4020: return &GsStorageDestroyed;
    case 4026: return &GsResourceAccessible;
    case 4027: return &GsWaitingAreaInRange;
    case 4028: return &GsTargetIsTree;
    case 4029: return &GsOpenPosition;
    case 4034: return &GsImAFarmer;
    case 4035: return &GsAlwaysTrue;
    case 4038: return &GsCanUseTileAsWaitingArea;
    case 4039: return &GsDropoffOnly;
    case 4042: return &GsSearchForNewSource;
    case 5007: return &GsGoalIsResource;
    case 5008: return &GsGoalIsStorage;
    case 5019: return &GsGoalIsWaitingArea;
    case 8011: return &GsCannotPathToTarget;
    // Ids the gather order does not handle go to the base goal, so the general conditions keep
    // working under this goal.
    default: return KDUnitGoal::FindConditionTest(inConditionID);
  }
}

KDUnitConditionFunction KDUGGather::GetConditionTest(int32_t inConditionID) const { return FindConditionTest(inConditionID); }

bool KDUGGather::IsResourceDepleted() {
  KDComplexUnit* r = mResource;
  // A mining building on the resource's tile ends hand gathering there: the resource counts as
  // depleted for this goal although it still has an amount. No event is sent then, because the
  // report below needs the amount to be used up.
  const bool theLive = r != nullptr && r->mIsValid && r->mResourceAmount > 0 && !KDFindMiningBuildingOnUnitTile(*r);
  if (theLive) return false;
  if (r != nullptr && r->mResourceAmount <= 0 && (r->mFlags & kGsDepletionReported) == 0) {
    // The bit sits on the resource, not on the goal, so of all the gatherers working it only the
    // first to notice sends the event. It is set even when the kind has no event or the resource
    // has no owner.
    r->mFlags = static_cast<uint8_t>(r->mFlags | kGsDepletionReported);
    const int32_t theKind = KDDepletionEventKind(*r);
    KDPlayer* theOwner = r->GetOwner();
    if (theKind != 0 && theOwner != nullptr) {
      // The event goes to the resource's owner, at the resource's tile, and not to the gatherer's
      // player.
      theOwner->mEvents.AddEventAtPointByStringID(KDEventTile{r->mTileX, r->mTileY}, theKind, theOwner, -1, false, 0);
    }
  }
  return true;
}

bool KDUGGather::HasOpenPosition(const KDComplexUnit& inUnit) const {
  if (mResource == nullptr) return false;
  const int32_t theGatherers = gWorld.GetUnitCounter(mResource);
  // A farm takes one worker, so the ring of tiles around it does not matter.
  if (GsIsFarm(mResource)) return theGatherers == 0;
  const float s = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->GetScaledRate(false) : 0.0f;
  // How many gatherers fit on one edge tile: a scaled rate of 0.5 gives 1 / 0.5 = 2. A rate of 0
  // would divide by zero and counts as one per tile.
  const int32_t k = s != 0.0f ? static_cast<int32_t>(std::floor(std::fabs(1.0f / s) + 0.5f)) : 1;
  const int32_t theSize = mResource->mUnitClass != nullptr ? std::max(mResource->mUnitClass->mFootprintSize, 1) : 1;
  // The ring around the footprint without its corners, then the corners.
  std::vector<U2DPoint> theRing;
  std::vector<U2DPoint> theCorners;
  // The resource's tile is the low corner of its footprint. With size 2 at tile 10 the ring runs
  // from 9 to 12 on each axis, which is 8 edge tiles and 4 corners.
  const int32_t x0 = mResource->mTileX - 1, x1 = mResource->mTileX + theSize;
  const int32_t y0 = mResource->mTileY - 1, y1 = mResource->mTileY + theSize;
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      const bool theEdgeX = x == x0 || x == x1, theEdgeY = y == y0 || y == y1;
      if (theEdgeX && theEdgeY) {
        theCorners.push_back(U2DPoint{x, y});
      } else if (theEdgeX || theEdgeY) {
        theRing.push_back(U2DPoint{x, y});
      }
    }
  }
  // A corner holds one gatherer and an edge tile holds k: for size 2 and k = 2 that is 2 x 8 + 4 =
  // 20 places before blocked tiles are taken off.
  int32_t thePlaces = k * static_cast<int32_t>(theRing.size()) + static_cast<int32_t>(theCorners.size());
  std::vector<KDUnit*> theUnits;
  // The corners are joined to the ring only after the count above, because from here on both sorts
  // of tile are checked alike.
  theRing.insert(theRing.end(), theCorners.begin(), theCorners.end());
  for (const U2DPoint& theTile : theRing) {
    if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(theTile.mX, theTile.mY) == nullptr) {
      --thePlaces;
      continue;
    }
    KDCollectUnitsOnTile(theTile.mX, theTile.mY, theUnits, true);
    for (const KDUnit* theUnit : theUnits) {
      const KDComplexUnit* theOther = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
      // Citizens on the ring take no place away, since the gatherers are compared with the places
      // as a number at the end. The asking unit does not block itself either.
      if (theOther == nullptr || theOther == &inUnit || GsIsLand(*theOther) || GsIsNaval(*theOther)) continue;
      if (!theOther->IsPassableFor(false, &inUnit)) --thePlaces;
    }
  }
  // Several blocking units on one tile each take off a place, so the count can fall below 0.
  thePlaces = std::max(thePlaces, 0);
  const KDPlayer* theOwner = inUnit.GetOwner();
  const int32_t theLimit = theOwner != nullptr ? theOwner->mMaxWorkersPerTarget : thePlaces;
  // The smaller of the room around the resource and the owner's limit decides. With 20 places and
  // a limit of 6, a fifth gatherer leaves a position open and a sixth closes it. A unit without an
  // owner is bound by the room alone.
  return theGatherers < std::min(thePlaces, theLimit);
}

// Writes mWaitingArea only when a tile is found; on false the earlier area stays, so the caller
// has to look at the result. Neither the unit nor the goal's flags are changed here.
bool KDUGGather::ChooseWaitingArea(KDComplexUnit& inUnit) {
  if (mResource == nullptr || gWorld.mMap == nullptr) return false;
  std::vector<U2DPoint> theTiles;
  KDGetFreeTilesAroundUnit(*mResource, theTiles);
  const GE3DPoint theAt = inUnit.GetPosition();
  const auto theDistance = [&theAt](const U2DPoint& inTile) {
    const float dx = theAt.x - static_cast<float>(inTile.mX), dy = theAt.y - static_cast<float>(inTile.mY);
    return dx * dx + dy * dy;
  };
  // Nearest first; at equal distance by tile, so that every machine takes
  // the same one.
  std::stable_sort(theTiles.begin(), theTiles.end(), [&](const U2DPoint& a, const U2DPoint& b) {
    const float da = theDistance(a), db = theDistance(b);
    if (da != db) return da < db;
    return a.mY != b.mY ? a.mY < b.mY : a.mX < b.mX;
  });
  const KDAIPathSubSector* theResourceSector = gContinentManager.GetPathSubSectorAtTile(mResource->mTileX, mResource->mTileY);
  std::vector<U2DPoint> theSetAside;
  // A tile being free is not enough: a point has to exist on it where this very unit can stand.
  // That point, with the ground's height (0 when the map gives none), becomes the waiting area.
  const auto theTry = [&](const U2DPoint& inTile) {
    RTSTile* theTile = gWorld.mMap->GetTile(inTile.mX, inTile.mY);
    if (theTile == nullptr) return false;
    GE2DPoint thePoint;
    if (!KDFindStandingPointOnTile(&inUnit, inUnit.mUnitClass, inUnit.GetOwner(), mResource->mTileX, mResource->mTileY, 1,
                                   inTile.mX, inTile.mY, false, thePoint, nullptr, 0.0f)) {
      return false;
    }
    GE3DPoint theGround;
    const float theZ = static_cast<KDMap*>(gWorld.mMap)->GetTileLocation(inTile.mX, inTile.mY, theGround) ? theGround.z : 0.0f;
    mWaitingArea = GE3DPoint{thePoint.x, thePoint.y, theZ};
    return true;
  };
  for (const U2DPoint& theTile : theTiles) {
    // The unit's own tile is tried in the first pass whatever its sub-sector, so a unit already
    // standing well need not move. Tiles of other sub-sectors wait for the second pass even when
    // they are nearer.
    const bool theOwn = theTile.mX == inUnit.mTileX && theTile.mY == inUnit.mTileY;
    const KDAIPathSubSector* theSector = gContinentManager.GetPathSubSectorAtTile(theTile.mX, theTile.mY);
    if (!theOwn && theSector != theResourceSector) {
      theSetAside.push_back(theTile);
      continue;
    }
    if (theTry(theTile)) return true;
  }
  // The tiles were set aside in sorted order, so this pass also goes from the nearest outwards.
  for (const U2DPoint& theTile : theSetAside) {
    if (theTry(theTile)) return true;
  }
  return false;
}

void KDUGGather::GoToStorage(KDComplexUnit& inUnit) {
  inUnit.mPhysicsAction = kGsStateNone;
  KDPlayer* theOwner = inUnit.GetOwner();
  if (!GsIsNaval(inUnit) && !GsIsFarm(mResource) && theOwner != nullptr) {
    // An unfinished storage of the owner in sight that nobody builds yet is
    // finished first, when it is no farther than the current storage.
    const float theSight = inUnit.GetLineOfSight();
    // A squared distance, like those it is compared with. Without a storage the sight range is the
    // only limit.
    const float theLimit = mStorage != nullptr ? KDGetUnitDistanceSquared(inUnit, *mStorage) : theSight * theSight;
    KDComplexUnit* theFound = nullptr;
    for (RTSUnit* theUnit = theOwner->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      KDComplexUnit* theSite = GsUnit(dynamic_cast<KDUnit*>(theUnit));
      if (theSite == nullptr || theSite->mIsComplete != 0 || theSite->mHitPoints <= 0 || !theSite->IsBuildingClass()) continue;
      if (theSite->mUnitClass == nullptr || !theSite->mUnitClass->TestFlag(kGsStorageFlag)) continue;
      // A count above 0 means that a unit is already at this site, so it is left to that unit.
      if (gWorld.GetUnitCounter(theSite) != 0) continue;
      const float theDistance = KDGetUnitDistanceSquared(inUnit, *theSite);
      if (theDistance > theSight * theSight || theDistance > theLimit) continue;
      // The limit stays fixed during the walk, so of several fitting sites the one latest in the
      // owner's unit list is kept.
      theFound = theSite;
    }
    if (theFound != nullptr) SetStorage(theFound);
  }
  // Cleared before the repair goal is pushed, so the gather goal behind it already has the storage
  // as its target when its turn comes again.
  mGathering = 0;
  mWaiting = 0;
  // Covers both the site picked above and a current storage that is itself unfinished: with a load
  // for a building that cannot take it yet, the unit builds it first.
  if (mStorage != nullptr && mStorage->mIsComplete == 0 && mStorage->mHitPoints > 0 && theOwner != nullptr) {
    inUnit.PushGoalFront(std::make_unique<KDUGBuildRepair>(theOwner, mStorage, mPlayerInitiated), true, 0);
    GsSetAndDispatch(inUnit, kGsMoveToRepairSite);
  }
}

void KDUGGather::StartGathering(KDComplexUnit& inUnit) {
  if (mResource == nullptr) return;
  if (GsIsNaval(inUnit)) {
    GsPlayOnce(inUnit, kGsSlotAlive);
  } else if (GsIsAnimalKind(mResource)) {
    // The same animal needs two animations: one while it is being brought down, the other once its
    // hit points are gone.
    GsPlayOnce(inUnit, mResource->mHitPoints < 1 ? kGsSlotCarcass : kGsSlotAlive);
  } else {
    switch (mResource->mResourceType) {
      case kkdResourceFood: GsPlayOnce(inUnit, GsIsFarm(mResource) ? kGsSlotFarm : kGsSlotCarcass); break;
      case kkdResourceWood: GsPlayOnce(inUnit, kGsSlotWood); break;
      case 4: case 5: case 6: GsPlayOnce(inUnit, kGsSlotMine); break;
      default: break;
    }
  }
  // Only the kind is set, not the amount. MoveToResource drops a load of another kind beforehand,
  // so an amount carried here belongs to this kind.
  inUnit.mCarriedResourceType = mResource->mResourceType;
  if (GsIsLand(inUnit)) inUnit.FaceUnit(*mResource);
  GsRecomputeGatherRate(inUnit, *mResource);
  GsStop(inUnit);
  // The counter is reset on the unit's primary goal, which need not be this goal when another has
  // been pushed in front.
  if (inUnit.mPrimaryGoal != nullptr) inUnit.mPrimaryGoal->SetAuxValue(0);
  inUnit.mPhysicsAction = kGsStateGathering;
}

// One step of work. A resource with hit points left, farms aside, is struck first and gives
// nothing; once they are gone, each step takes one unit from it into the load. Trees are felled
// and animals killed in this way before they yield.
void KDUGGather::PerformWork(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || mResource == nullptr) return;
  KDComplexUnit& r = *mResource;
  if (r.mHitPoints < 1 || GsIsFarm(&r)) {
    if (GsIsAnimalKind(&r)) GsPlayOnce(*inUnit, kGsSlotCarcass);
    // A positive marker holds the yield back: with a marker of 2, two steps only count it down to
    // 0 and the third is the first to take a unit. The marker belongs to the resource, so all its
    // gatherers count it down together.
    const int32_t theMarker = gWorld.GetUnitMarker(&r);
    if (theMarker > 0) {
      gWorld.SetUnitMarker(&r, theMarker - 1);
    } else {
      r.TakeResources(1);
      inUnit->mCarriedAmount += 1;
      inUnit->mCarriedResourceType = r.mResourceType;
      // A full load queues the notify action, whose step in Update gives up the work position and
      // ends the gathering state.
      if (inUnit->mCarriedAmount >= GsCarryCapacity(*inUnit)) {
        // The state change reaches the unit through its owner's queue.
        if (KDPlayer* theOwner = inUnit->GetOwner(); theOwner != nullptr) {
          theOwner->AddUnitStateChange(KDPUnitStateChange(kGsStateChangeAction, inUnit, kGsNotifyWaitingCitizen));
        }
      }
      const KDPlayer* theOwner = inUnit->GetOwner();
      uint32_t theBase = 0;
      float theSteps[3] = {0.0f, 0.0f, 0.0f};
      // The crowd drain applies only under the owner's civilization power, and never to trees or
      // game.
      if (theOwner != nullptr && theOwner->TestCivFlag(kGsDrainPowerFlag) && !GsIsTree(&r) && !GsIsGame(&r) &&
          GsDrainParameters(*theOwner, theBase, theSteps)) {
        const auto theGatherers = static_cast<uint32_t>(gWorld.GetUnitCounter(&r));
        const uint32_t theMore = KDComputeCrowdDrain(theGatherers, theBase, theSteps[0], theSteps[1], theSteps[2]);
        // The extra loss is credited to nobody. With base 5 and steps 2, 3 and 4, a step among 8
        // gatherers takes 3 units from the resource, 1 of them carried and 2 lost.
        if (theMore > 0) r.TakeResources(static_cast<int32_t>(theMore));
      }
    }
    inUnit->SetWorkTarget(&r);
  } else {
    // The strength of the blow comes from the class upgrade alone and is rounded, so 2.5 strikes
    // for 3. Without an upgrade the blow does no damage.
    const float theDamage = inUnit->mClassUpgrade != nullptr ? inUnit->mClassUpgrade->mAttack : 0.0f;
    r.TakeDamage(inUnit, static_cast<int32_t>(std::floor(theDamage + 0.5f)), inUnit->mPlayer != nullptr ? inUnit->mPlayer->GetNumber() : 0,
                 false, false);
    // Tested after the damage, so the killing blow itself switches to the carcass animation.
    if (GsIsAnimalKind(&r)) GsPlayOnce(*inUnit, r.mHitPoints > 0 ? kGsSlotAlive : kGsSlotCarcass);
  }
  // A felled tree's forest effects only show; they come with the forests'
  // effects.
  GsRecomputeGatherRate(*inUnit, r);
}

void KDUGGather::MoveToWaitingArea(KDComplexUnit& inUnit) {
  // Trees have no waiting area: when one is crowded, MoveToResource looks for another tree
  // instead.
  if (mResource == nullptr || GsIsTree(mResource)) return;
  inUnit.mPhysicsAction = kGsStateNone;
  // Keeping the current action means staying with it; the branches below change this only when the
  // unit should do something else.
  int32_t theNext = inUnit.GetActionID();
  if (GsIsGame(mResource)) {
    theNext = kGsMoveToResource;
    // A script without the attack action cannot hunt, so such a unit goes straight to the animal,
    // as it does to a carcass.
    if (mResource->mHitPoints > 0 && inUnit.mUnitClass != nullptr && GsHasAction(*inUnit.mUnitClass, kGsInitialAttackState)) {
      // A live animal is hunted first; the gathering resumes on its carcass.
      inUnit.PushGoalFront(std::make_unique<KDUGAttackUnit>(&inUnit, mResource, mPlayerInitiated), true, 0);
      theNext = kGsPrepareToMove;
    }
  } else if (ChooseWaitingArea(inUnit)) {
    inUnit.SetWorkPosition(nullptr);
    const float theToResource = KDGetUnitDistanceSquared(inUnit, *mResource);
    const GE3DPoint theAt = inUnit.GetPosition();
    const float wx = theAt.x - mWaitingArea.x, wy = theAt.y - mWaitingArea.y;
    // Far means more than 6 tiles from the resource and no nearer to it than to the waiting area.
    // At 8 tiles with the area at 7, 64 is over 36 and not below 49, so the unit goes to the area
    // first. With the area at 9, 64 is below 81 and the resource is the shorter way.
    const bool theFar = theToResource > kGsWaitFarSquared && !(theToResource < wx * wx + wy * wy);
    if (!HasOpenPosition(inUnit) || theFar) {
      mGathering = 0;
      mWaiting = 1;
    } else {
      theNext = kGsMoveToResource;
    }
  } else {
    // With nowhere to stand near the resource the unit gives up and goes idle.
    theNext = kkdIdleActionID;
  }
  // A unit that waits keeps this action: dispatching it again would choose
  // again, without end.
  if (theNext != inUnit.GetActionID()) GsSetAndDispatch(inUnit, theNext);
}

void KDUGGather::MoveToResource(KDComplexUnit& inUnit) {
  if (mResource == nullptr) return;
  // A unit carries one kind at a time, so a load of another kind is lost here when the unit sets
  // out for the new resource. To keep a load, it has to be delivered first.
  if (inUnit.mCarriedAmount > 0 && inUnit.mCarriedResourceType != mResource->mResourceType) inUnit.mCarriedAmount = 0;
  auto* theCitizen = dynamic_cast<KDUCBasicCitizen*>(inUnit.mUnitClass);
  // Only a citizen class can tell whether a spot is free, so for other classes a tree never counts
  // as crowded.
  const bool theWoodCrowded = GsIsTree(mResource) && theCitizen != nullptr && !theCitizen->HasSpotNextTo(inUnit, *mResource);
  if (theWoodCrowded && gWorld.mMap != nullptr) {
    // Another tree on the line from the wood storage (or the unit) to this
    // one, in the same forest.
    U2DPoint theCentre{inUnit.mTileX, inUnit.mTileY};
    if (mStorage != nullptr && KDStorageTakesResource(*mStorage, kkdResourceWood)) {
      // Starting at the storage favours trees along the way the wood will be carried; without a
      // wood storage the unit's own tile stands in.
      theCentre = U2DPoint{mStorage->mTileX, mStorage->mTileY};
    }
    const U2DPoint theTree{mResource->mTileX, mResource->mTileY};
    // When both ends are the same tile there is no line to search, and the goal keeps its tree.
    if (!(theCentre == theTree)) {
      const KDAIPathSubSector* theRegion = gContinentManager.GetPathSubSectorAtTile(theTree.mX, theTree.mY);
      std::vector<U2DPoint> theLine;
      KDGetWallLineTiles(theCentre, theTree, theLine);
      std::vector<KDUnit*> theUnits;
      bool theFound = false;
      for (const U2DPoint& theTile : theLine) {
        KDCollectUnitsOnTile(theTile.mX, theTile.mY, theUnits, true);
        for (KDUnit* theUnit : theUnits) {
          KDComplexUnit* theOther = GsUnit(theUnit);
          if (theOther == nullptr || theOther == mResource || !GsIsTree(theOther) || theOther->mResourceAmount <= 0) continue;
          // Being in the same forest is judged by the path sub-sector, which also keeps the choice
          // away from trees across a barrier.
          if (gContinentManager.GetPathSubSectorAtTile(theOther->mTileX, theOther->mTileY) != theRegion) continue;
          if (!theCitizen->HasSpotNextTo(inUnit, *theOther)) continue;
          // The goal changes its tree here, so the search has to stop at once: the tests above
          // compare against mResource. When nothing fits, the crowded tree stays the target.
          SetResource(theOther);
          theFound = true;
          break;
        }
        if (theFound) break;
      }
    }
  } else if (!GsIsGame(mResource)) {
    // Game gets no work position, as the animal may have moved by the time the unit arrives.
    inUnit.SetWorkPosition(mResource);
  }
  inUnit.mPhysicsAction = kGsStateNone;
  // Also ends a wait: from here on the resource is the target again.
  mGathering = 1;
  mWaiting = 0;
}

void KDUGGather::WaitForOpenPosition(KDComplexUnit& inUnit) {
  const KDPlayer* theOwner = inUnit.GetOwner();
  // A computer player's unit does not queue for a farm but goes idle, as does a unit that has lost
  // its resource.
  if (mResource == nullptr || (GsIsFarm(mResource) && theOwner != nullptr && theOwner->IsComputerPlayer())) {
    GsSetAndDispatch(inUnit, kkdIdleActionID);
    return;
  }
  inUnit.mPhysicsAction = kGsStateWaiting;
  inUnit.FaceUnit(*mResource);
  GsStop(inUnit);
  // The waiting flag is left as MoveToWaitingArea set it, so the waiting area remains the target
  // while the unit stands there.
  mGathering = 0;
}

void KDUGGather::FindNewResource(KDComplexUnit& inUnit) {
  auto* theCitizen = dynamic_cast<KDUCBasicCitizen*>(inUnit.mUnitClass);
  KDComplexUnit* theOld = mResource;
  // The load decides first, so that it can be filled up and not lost: a unit carrying 5 wood
  // beside a spent food source looks for wood. An empty unit keeps to the old resource's kind, and
  // without one to the kind it last carried.
  const int32_t theKind = inUnit.mCarriedAmount > 0 ? inUnit.mCarriedResourceType
                          : theOld != nullptr       ? theOld->mResourceType
                                                    : inUnit.mCarriedResourceType;
  // The search is centred on the old resource, even a spent one, so gatherers stay in the area
  // they were working.
  const KDUnit& theCentre = theOld != nullptr ? static_cast<const KDUnit&>(*theOld) : inUnit;
  KDUnit* theFound = theCitizen != nullptr && theKind != 0 ? theCitizen->FindNewResource(inUnit, theCentre, theKind, {theOld})
                                                          : nullptr;
  // Done last, because the search still uses the old resource as its centre and as the one to
  // leave out. A failed search stores null, which is how GsNewResourceFound comes to answer no.
  SetResource(GsUnit(theFound));
}

void KDUGGather::FindStorage(KDComplexUnit& inUnit, bool inFurther) {
  auto* theCitizen = dynamic_cast<KDUCBasicCitizen*>(inUnit.mUnitClass);
  KDUnit* theFound = theCitizen != nullptr ? theCitizen->FindStorage(inUnit, inFurther) : nullptr;
  // Null is stored as well when nothing is found, so the old storage is not kept and
  // GsStorageFound answers no.
  SetStorage(GsUnit(theFound));
  // Run after the new storage is in place, since the owner's check looks at the unit and its goal
  // as they now stand.
  if (KDPlayer* theOwner = inUnit.GetOwner(); theOwner != nullptr) theOwner->CheckCloserDropoff(&inUnit);
}

void KDUGGather::FindFarm(KDComplexUnit& inUnit) {
  if (mResource == nullptr) return;
  std::vector<KDUnit*> theFarms;
  KDFindAdjacentFarms(*mResource, theFarms);
  // Neighbouring farms are tried in list order, and the unit is set to work through the first that
  // yields a match; without one the goal is left unchanged.
  for (KDUnit* theFarm : theFarms) {
    int32_t theCode = 1;
    KDUnit* theFound = theFarm != nullptr ? KDFindNearestOwnUnitWithFlag(*theFarm, true, theCode) : nullptr;
    if (theFound == nullptr) continue;
    KDWorkFarm(*theFound, inUnit, false);
    return;
  }
}

void KDUGGather::Update(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  // The script chooses the action and this carries out its step; ids not listed change nothing
  // here. The steps only set up state, and the script's conditions then read that state to pick
  // the next action.
  switch (inUnit->GetActionID()) {
    case kGsGatherResource: StartGathering(*inUnit); break;
    case kGsAddResourceToStorage:
      if (mStorage != nullptr) KDDeliverCarriedResource(*inUnit, *mStorage);
      // Reset whether or not there was a storage to deliver to, so the next trip starts counting
      // from 0.
      SetAuxValue(0);
      break;
    case kGsFindNewResource: FindNewResource(*inUnit); break;
    case kGsFindNewStorage: FindStorage(*inUnit, true); break;
    case kGsFindStorage: FindStorage(*inUnit, false); break;
    case kGsMoveToWaitingArea: MoveToWaitingArea(*inUnit); break;
    case kGsNotifyWaitingCitizen:
      // Giving up the work position frees it for a unit waiting at the resource. Trees are left
      // out, as nobody waits at them.
      if (mResource != nullptr && !GsIsTree(mResource)) inUnit->SetWorkPosition(nullptr);
      if (inUnit->mPrimaryGoal != nullptr) inUnit->mPrimaryGoal->SetAuxValue(0);
      // MoveToResource had cleared the waiting flag, so with this one cleared too the goal's
      // target becomes the storage.
      mGathering = 0;
      break;
    case kGsWaitForOpenPosition: WaitForOpenPosition(*inUnit); break;
    case kGsFindFarm: FindFarm(*inUnit); break;
    case kGsMoveToResource: MoveToResource(*inUnit); break;
    case kGsMoveToStorage: GoToStorage(*inUnit); break;
    default: break;
  }
}

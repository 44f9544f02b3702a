// The behaviour-script vocabulary: fixed lists entered into the maps the
// first time a name of their vocabulary is looked up.
#include "kadrel/units/KDUnitScriptVocabulary.h"

#include <iterator>
#include <mutex>

// Translates the condition and action names of behaviour scripts into numeric ids, and action ids
// back into names. Two constant tables hold the built-in words; the first call for a vocabulary
// copies its table into the maps, and later additions join the same maps. The lookup and add
// functions take one lock, make sure the table of their vocabulary is in, and then work on the
// maps. An entry already present wins over a later one, so built-in words cannot be redefined. The
// word-list functions hand out the tables directly and need no lock.
std::map<std::string, int32_t> gUnitConditionIDs;
// Action ids form a number space of their own: 2000 is AttackEnemyBuilding here and
// BuildingInWeaponRange among the conditions. An id therefore means nothing without knowing which
// vocabulary it belongs to.
std::map<std::string, int32_t> gUnitActionIDs;
// The reverse of gUnitActionIDs, holding one name per id, the first one entered. Conditions have
// no reverse map, so nothing here turns a condition id back into a name.
std::map<int32_t, std::string> gUnitActionNames;

namespace {
// Lookups may come from the start-up thread (parser) and later from the
// editor and diagnostics; the maps change on first use and for unnamed ids.
std::mutex sVocabularyLock;
// Whether the fixed lists are in: an early KDAdd… call must not keep them out.
bool sConditionsRegistered = false;
// Each vocabulary has its own flag, so a lookup of an action name enters the action table alone
// and leaves the conditions for their own first use. Both flags are read and written with
// sVocabularyLock held.
bool sActionsRegistered = false;

// Script evaluation keys its handlers by condition id and passes the id to the condition tables,
// so the numbers matter and the position in the list does not. Gaps such as the one between 9001
// and 9003 must stay, since closing them would renumber the words that follow. Two names may share
// an id: GarrisonUpgrade and LoadableUnitLoaded both give 12007 and so reach the same handler.
// Names must be unique, since of two rows with one name only the first would count.
const KDUnitScriptWord kConditionNames[] = {
    {"Invalid", 0}, {"FlightTimeAlarm", 1000}, {"LandingClearanceGranted", 1001},
    {"HoldingPatternComputed", 1002}, {"AirportDestroyed", 1003}, {"SecondaryTargetFound", 1004},
    {"SecondaryTargetNotFound", 1005}, {"BoardedTransport", 1006}, {"AirtrafficControllerMoved", 1007},
    {"RequestStillValid", 1008}, {"FlyOffMapAfterAttack", 1009}, {"ShouldRepositionForCombat", 1010},
    {"BuildingInWeaponRange", 2000}, {"BuildingDestroyed", 2001}, {"GarrisonedAtBuilding", 2002},
    {"EnemyUnitDestroyed", 2003}, {"EnemyBuildingDestroyed", 2004},
    {"DefendedBuildingTakingLightDamage", 2005}, {"DefendedBuildingTakingHeavyDamage", 2006},
    {"DefendedBuildingDestroyed", 2007}, {"GuardedBuildingTakingLightDamage", 2008},
    {"GuardedBuildingTakingHeavyDamage", 2009}, {"GuardedBuildingDestroyed", 2010},
    {"LocationUnderAttack", 2011}, {"BuildingNotInWeaponRange", 2012}, {"UnitInWeaponRange", 2013},
    {"UnitDestroyed", 2014}, {"DefendedUnitTakingLightDamage", 2015}, {"DefendedUnitTakingHeavyDamage", 2016},
    {"DefendedUnitDestroyed", 2017}, {"GuardedUnitTakingLightDamage", 2018},
    {"GuardedUnitTakingHeavyDamage", 2019}, {"GuardedUnitDestroyed", 2020}, {"UnitNotInWeaponRange", 2021},
    {"UnitNotOnMap", 2022}, {"EnemyUnitLeftLOS", 2023}, {"NoTargetUnit", 2024}, {"EnemyUnitMoving", 2025},
    {"EnemyUnitNoLongerVisible", 2026}, {"FacingEnemyUnit", 2027}, {"EnemyUnitInsideFiringArch", 2028},
    {"AttackMoveEnabled", 2029}, {"ChooseRandomVolcanoTarget", 2030}, {"ReadyToFireAgain", 2031},
    {"UnitOnTileBorderingTarget", 2032}, {"AttackerIsRangedUnit", 2033}, {"EnemyUnitMoved", 2034},
    {"EnemyWithinMinimumRange", 2035}, {"CeaseFire", 2036}, {"AmIUnderAttack", 2037},
    {"EnemyIsBuilding", 2038}, {"IsAttackerInRetaliationRange", 2039}, {"AttackerIsReachable", 2040},
    {"CanDamageAttacker", 2041}, {"BlockedByWall", 2042}, {"AttackerIsNotBuilding", 2043}, {"Reloaded", 2044},
    {"CanFlee", 2045}, {"TargetIsNotDefensiveBuilding", 2046}, {"CanITargetEnemies", 2047},
    {"EnemyInsideInitialContactLOS", 2048}, {"ReturnsToInitialContactLocation", 2049},
    {"CanIMoveFreely", 2050}, {"CanIPursuePastInitialContactLOS", 2051},
    {"HasValidInitialContactLocation", 2052}, {"LocationInsideFiringArch", 2053},
    {"LocationInWeaponRange", 2054}, {"TargetIsSpecialEnemy", 2055}, {"EnemyUnitHasNotMovedOneTile", 2056},
    {"UnitIdleOrAttackingDefenselessBuilding", 2057}, {"AmmoExhausted", 2058},
    {"ComputerBuildingShouldPickEnemyTarget", 2059}, {"IsNotMovingToBetterStrafePosition", 2060},
    {"IsInGoodStrafePosition", 2061}, {"HasEnoughRangeForGoodStrafeAttack", 2062},
    {"HasNotEnoughRangeForGoodStrafeAttack", 2063}, {"AttackerIsMeleeUnit", 2064},
    {"CheckRangeShouldFaceEnemyUnit", 2065}, {"NextWaypointShouldFaceEnemyUnit", 2066},
    {"ShouldAttackNewUnitDueToCollision", 2067}, {"BombingLoadComplete", 2068},
    {"LastRangeCheckTimerHasExpired", 2069}, {"ShouldTransferToMoveInRangeGoal", 2070},
    {"TargetsCurrentGoalPositionHasChanged", 2071}, {"BuildingBuilt", 4000}, {"BuildingRepaired", 4001},
    {"ArrivedAtResource", 4002}, {"ResourceCapacityFilled", 4003}, {"ArrivedAtStorage", 4004},
    {"ResourceCapacityEmpty", 4005}, {"NewResourceFound", 4006}, {"UnitRepaired", 4007},
    {"ResourceDepleted", 4008}, {"ResourceInRange", 4009}, {"StorageInRange", 4010}, {"StorageFound", 4011},
    {"BuildSiteInRange", 4012}, {"BuildSiteNotInRange", 4013}, {"RepairSiteInRange", 4014},
    {"WallSectionBuilt", 4015}, {"MoreWallSectionsToBuild", 4016}, {"NoMoreWallSectionsToBuild", 4017},
    {"WallSectionInRange", 4018}, {"WallSectionNotInRange", 4019}, {"StorageDestroyed", 4020},
    {"BuildSiteClear", 4021}, {"BuildSiteVisible", 4022}, {"BuildSiteValid", 4023},
    {"BuildingInBuildQueue", 4024}, {"DamagedBuildingSpotted", 4025}, {"ResourceAccessible", 4026},
    {"WaitingAreaInRange", 4027}, {"ResourceTargetIsTree", 4028}, {"OpenPositionAvailable", 4029},
    {"BuildingNotPaidFor", 4030}, {"GoalIsBuild", 4031}, {"BuildQueueEmpty", 4032},
    {"SmartTaskNotAssigned", 4033}, {"ImAFarmer", 4034}, {"FarmNotFound", 4035}, {"CannotAffordRepair", 4036},
    {"RepairIsSpecialUnit", 4037}, {"CanUseThisTileAsWaitingArea", 4038}, {"GoalIsDropoffOnly", 4039},
    {"RepairSiteNotInRange", 4040}, {"BetterRepairSiteBuildLocationFound", 4041},
    {"SearchForNewSourceOfCurrentResource", 4042}, {"BuildingIsDropoffForMyResource", 4043},
    {"TakingLightDamage", 5000}, {"TakingHeavyDamage", 5001}, {"NoLongerUnderAttack", 5002},
    {"EnemyBuildingSpotted", 5003}, {"EnemyUnitSpotted", 5004}, {"EnemyUnitReachable", 5005},
    {"GoalIsBuildSite", 5006}, {"GoalIsResource", 5007}, {"GoalIsStorage", 5008}, {"GoalIsLocation", 5009},
    {"GoalIsUnit", 5010}, {"GoalIsRepairSite", 5011}, {"GoalIsWall", 5012}, {"OwnerIsHuman", 5013},
    {"OwnerIsComputer", 5014}, {"EnemyUnitInLOS", 5015}, {"GoalIsPlayerInitiated", 5016},
    {"GoalIsExplore", 5017}, {"AlwaysTrue", 5018}, {"GoalIsWaitingArea", 5019}, {"GoalIsCalamity", 5020},
    {"GoalIsNotPlayerInitiated", 5021}, {"UnitHasGoal", 5022}, {"GoalIsAttackLocation", 5023},
    {"OneSecondElapsed", 5024}, {"TwoSecondsElapsed", 5025}, {"ThreeSecondsElapsed", 5026},
    {"LocationOffMap", 5027}, {"LocationWayOffMap", 5028}, {"OneAndAHalfSecondsElapsed", 5029},
    {"UnitIsBoobyTrap", 5030}, {"DetectorInRange", 5031}, {"CastingAnimationFrameReached", 5032},
    {"CastingAnimationFinished", 5033}, {"UnitIsArtillery", 5034}, {"UnitHasNoAdditionalGoalsInQueue", 5035},
    {"DyingAnimationFinished", 6000}, {"ResourcesRottedAway", 6001}, {"UnitRottedAway", 6002},
    {"GroupHasReachedWaypoint", 7000}, {"GroupIsNearFinalDestination", 7001},
    {"GroupHasNotDoneFinalFormationPath", 7002}, {"MovePreparationComplete", 8000},
    {"ArrivedAtLocation", 8001}, {"ArrivedAtBuilding", 8002}, {"ArrivedAtSafeLocation", 8003},
    {"ArrivedAtTownCenter", 8004}, {"ArrivedAtUnexploredArea", 8005}, {"ArrivedAtPatrolPoint", 8006},
    {"ArrivedAtUnit", 8007}, {"MovedTooFarFromCharge", 8008}, {"NoUnexploredAreasLeft", 8009},
    {"NextPatrolPointRetrieved", 8010}, {"CannotPathToTarget", 8011}, {"CanIMove", 8012},
    {"PackingCompleted", 8013}, {"HasMovedIntoAttackRange", 8014}, {"ShouldStopAdvancing", 8015},
    {"ShouldStopFlying", 8016}, {"ShouldStopContinueToFly", 8017}, {"ObstacleDetected", 9000},
    {"ObstacleClearedPath", 9001}, {"RepathCompleted", 9003}, {"ArrivedAtMoveWaypoint", 9004},
    {"NextWaypointRetrieved", 9005}, {"NoMoreWaypoints", 9006}, {"MoveWaypointCollisionDetected", 9007},
    {"WaypointOnGround", 9008}, {"WaypointInAir", 9009}, {"WaypointIsHigherElevation", 9010},
    {"WaypointIsSameElevation", 9011}, {"WaypointIsLowerElevation", 9012}, {"GoalIsPatrol", 9013},
    {"UnitFacingNotRequired", 9014}, {"CompletedUnitFacing", 9015}, {"ShouldMoveToNextAutoWaypoint", 9016},
    {"OneWaypointRemaining", 9017}, {"AtMaximumVelocity", 10000}, {"TurnParametersCalculated", 10001},
    {"TurnComplete", 10002}, {"AtZeroVelocity", 10003}, {"SafeLocationFound", 11001},
    {"UnexploredAreaFound", 11002}, {"SearchingForAreaToExplore", 11003}, {"GoalIsLoadContainer", 12000},
    {"GoalIsUnloadTransport", 12001}, {"ContainerInRange", 12002}, {"ContainerIsFull", 12003},
    {"ContainerIsDead", 12004}, {"ContainerIsIdle", 12005}, {"NoMoreLoadableUnitsToPickUp", 12006},
    {"GarrisonUpgrade", 12007}, {"LoadableUnitLoaded", 12007}, {"ExtraLoadableUnitsBumped", 12008},
    {"GarrisonCostMet", 12009}, {"GoalIsLoadGarrison", 12010}, {"HaveReachedRendezvousPoint", 12011},
    {"HaveNotReachedRendezvousPoint", 12012}, {"MoreLoadableUnitsToPickUp", 12013},
    {"GoalIsNotAttack", 12014}, {"ContainerHasLostGoal", 12015}, {"ContainerHasNoMoreWaypoints", 12016},
    {"AirplaneAvailableToLaunch", 13000}, {"TakeoffClearanceGranted", 13001}, {"LaunchedAirplane", 13002},
    {"NoLaunchRequests", 13003}, {"ProjectileHitUnit", 14000}, {"ProjectileHitGround", 14001},
    {"ProjectileHitWater", 14002}, {"UnitTargetNoLongerValid", 14003}, {"NewTargetSelected", 14004},
    {"EnemyBuildingConverted", 15000}, {"EnemyUnitConverted", 15001}, {"GoalIsConversion", 15004},
    {"GoalIsNotConversion", 15005}, {"ConvertGoalStillValid", 15006}, {"CalamityTargetStillValid", 15007},
    {"HasEnoughManaForConversion", 15008}, {"AttackerIsLegalConversionTarget", 15009},
    {"FighterHasGoal", 16000}, {"IsOpen", 17000}, {"IsClosed", 17001}, {"UnitInOpeningRange", 17002},
    {"UnitNotInOpeningRange", 17003}, {"Locked", 17004}, {"NotLocked", 17005},
    {"SpecialUnitInOpeningRange", 17006}, {"SpecialUnitNotInOpeningRange", 17007},
    {"HealSearchTimeElapsed", 18000}, {"TargetNeedsHealing", 18001}, {"HealeeInHealingRange", 18002},
    {"GoalIsHeal", 18003}, {"FacingHealee", 18004}, {"HealeeDestroyed", 18005},
    {"HealeeNoLongerVisible", 18006}, {"IsAnimal", 19000}, {"IsNotAnimal", 19001}, {"IsPartOfHerd", 19002},
    {"IsAnimalLeader", 19003}, {"IsBaby", 19004}, {"IsAdult", 19005}, {"HasGroupAttack", 19006},
    {"HasGroupFlee", 19007}, {"HasParentalVengance", 19008}, {"ShouldIRun", 20000},
    {"ShouldIRetaliate", 20001}, {"CanISeeEnemy", 20002},
};

// Action ids key a script's action table, and the behaviour step compares them with constants such
// as kkdaidIdle, so a row must not be renumbered here alone. If two rows shared an id, both names
// would be understood, but the id would be turned back into the name of the earlier row. Id 0
// belongs to Invalid and must not be given to a real action, because KDUnitTrigger::Evaluate reads
// 0 as no transition.
const KDUnitScriptWord kActionNames[] = {
    {"Invalid", 0}, {"Takeoff", 1000}, {"Taxi", 1002}, {"ContinueToTaxi", 1003}, {"Climb", 1004},
    {"ContinueToClimb", 1005}, {"Fly", 1006}, {"ContinueToFly", 1007}, {"Circle", 1008},
    {"WaitForLandingClearance", 1009}, {"HoldingPattern", 1010}, {"Land", 1011}, {"Descend", 1012},
    {"ContinueToDescend", 1013}, {"Brake", 1014}, {"ContinueToBrake", 1015}, {"EmergencyTakeoff", 1016},
    {"SearchForSecondaryTarget", 1017}, {"BoardTransport", 1018}, {"RecalculateLanding", 1019},
    {"ContinueToWaitForLandingClearance", 1020}, {"RequestLanding", 1021},
    {"CircleAirtrafficController", 1022}, {"SendParatrooperPlaneOffMap", 1023}, {"AttackEnemyBuilding", 2000},
    {"AttackEnemyUnit", 2001}, {"AttackLocation", 2002}, {"ConvertEnemyBuilding", 2003},
    {"ConvertEnemyUnit", 2004}, {"DefendBuilding", 2005}, {"DefendLocation", 2006}, {"DefendUnit", 2007},
    {"GuardBuilding", 2008}, {"GuardUnit", 2009}, {"GarrisonAtBuilding", 2010}, {"TrackEnemyUnit", 2011},
    {"FaceEnemyUnit", 2012}, {"CheckRange", 2013}, {"MoveToConversionRange", 2014}, {"LookForEnemies", 2015},
    {"InitialAttackState", 2016}, {"CastCalamity", 2017}, {"UnderAttack", 2018}, {"RunFromAttacker", 2019},
    {"RetaliateAgainstAttacker", 2020}, {"WaitForReload", 2021}, {"AnimalRetaliation", 2022},
    {"AnimalParentalVengance", 2023}, {"ShouldIFollowEnemyUnit", 2024},
    {"ShouldIReturnToInitialContactLocation", 2025}, {"ReturnToInitialContactLocation", 2026},
    {"FaceLocation", 2027}, {"PrepareToCastCalamity", 2028}, {"PostCalamityFlee", 2029},
    {"CalamityPreCast", 2030}, {"ChangeTargetForSpecialEnemy", 2031}, {"PayForConversion", 2032},
    {"CastingCalamity", 2033}, {"PostCalamityComputerOwner", 2034}, {"DropBomb", 2035}, {"LoadBomb", 2036},
    {"BombingRunComplete", 2037}, {"CheckRangeWhileMoving", 2038}, {"MoveInRangeOfTarget", 2039},
    {"ReacquireAttackGoalWhenReloaded", 2040}, {"DeathDueToDetection", 3000}, {"BuildBuilding", 4000},
    {"BuildListOfBuildings", 4001}, {"RepairBuilding", 4002}, {"RepairUnit", 4003}, {"GatherResource", 4004},
    {"AddResourceToStorage", 4005}, {"FindNewResource", 4006}, {"FindNewStorage", 4007}, {"BuildWall", 4008},
    {"CheckForMoreWallSections", 4009}, {"CheckResourceCapacity", 4010}, {"DropoffResource", 4011},
    {"WaitForBuildSiteToClear", 4012}, {"CheckBuildSiteVisibility", 4013}, {"CheckBuildSiteValidity", 4014},
    {"QueueNewBuilding", 4015}, {"CheckPreviousResource", 4016}, {"CheckRepairSiteAccessibility", 4017},
    {"CheckSafety", 4018}, {"ConvertToLocationGoal", 4019}, {"CheckStorageAccessibility", 4020},
    {"FindStorage", 4021}, {"CheckResourceAccessibility", 4022}, {"MoveToWaitingArea", 4023},
    {"NotifyWaitingCitizen", 4024}, {"CheckForOpenPosition", 4025}, {"WaitForOpenPosition", 4026},
    {"HasResourceGoal", 4027}, {"TaskSmartCitizen", 4028}, {"FindFarm", 4029},
    {"InsufficientResources", 4030}, {"ChangeTargetForSpecialRepair", 4031},
    {"DropoffResourcesAfterConstruction", 4032}, {"Idle", 5000}, {"ReacquireGoal", 5001},
    {"ReacquireEnemyUnit", 5002}, {"CheckOwner", 5003}, {"WaitingForStateTransition", 5004}, {"Dying", 6000},
    {"ResourcesRotting", 6001}, {"UnitRotting", 6002}, {"Dead", 6003}, {"ResourcesDepleting", 6004},
    {"Kill", 6005}, {"HitTarget", 6007}, {"Engage", 7000}, {"Disband", 7001}, {"GroupFinalRepath", 7002},
    {"PrepareToMove", 8000}, {"MoveToLocation", 8001}, {"MoveToBuilding", 8002}, {"MoveToBuildSite", 8003},
    {"MoveToNextBuildSite", 8004}, {"MoveToGuardedBuilding", 8005}, {"MoveToDefendedBuilding", 8006},
    {"MoveToDefendedLocation", 8007}, {"MoveToResource", 8008}, {"MoveToStorage", 8009},
    {"MoveToSafeLocation", 8010}, {"MoveToTownCenter", 8011}, {"MoveToUnexploredArea", 8012},
    {"MoveToNextPatrolPoint", 8013}, {"MoveToGuardedUnit", 8014}, {"MoveToDefendedUnit", 8015},
    {"MoveToUnit", 8016}, {"MoveToRepairSite", 8017}, {"MoveToWallSection", 8018}, {"FleeDanger", 8019},
    {"GetNextPatrolPoint", 8020}, {"GetNextAutoWaypoint", 8021}, {"MoveToValidMapLocation", 8022},
    {"MoveOutOfMinimumRange", 8023}, {"WaitForPackingCompletion", 8024}, {"ScenarioOffMap", 8025},
    {"GetNextMoveWaypoint", 9000}, {"WaitForObstacleToClear", 9001}, {"RepathAroundObstacle", 9002},
    {"InitialCollision", 9003}, {"InitialCollisionResolution", 9004}, {"PostCollisionNextWaypoint", 9005},
    {"TurnToUnitFacing", 9006}, {"MoveToAttackGoal", 9007}, {"PrepareToTurn", 10000},
    {"PrepareToStop", 10001}, {"Accelerate", 10002}, {"Advance", 10003}, {"Turn", 10004},
    {"Decelerate", 10005}, {"Stop", 10006}, {"FindSafeLocation", 11001}, {"FindUnexploredArea", 11002},
    {"LoadIntoContainer", 12000}, {"UnloadTransport", 12001}, {"MoveToRendezvous", 12002},
    {"PickedUpLoadableUnits", 12003}, {"GetContainerProgress", 12004}, {"GetNextTransportWaypoint", 12005},
    {"BumpExtraLoadableUnits", 12006}, {"GarrisonUpgrade", 12007}, {"WaitForGarrisonCost", 12008},
    {"ReacquireLoadContainer", 12009}, {"WaitForPassengers", 12010}, {"WaitForTransport", 12011},
    {"CannotReachContainer", 12012}, {"AirportOpen", 13000}, {"WaitForTakeoffClearance", 13001},
    {"LaunchNextAirplane", 13002}, {"SelectNewTarget", 14000}, {"Open", 15000}, {"Closed", 15001},
    {"Opening", 15002}, {"Closing", 15003}, {"LookForHealee", 16000}, {"HealUnit", 16001},
    {"TurnToFaceHealee", 16002},
};

// emplace leaves an existing entry alone, so the first id given to a name stands. Adding CeaseFire
// again with id 9999 would still leave it at 2036.
void AddCondition(const std::string& inName, int32_t inID) { gUnitConditionIDs.emplace(inName, inID); }
// Fills both directions together, and each map keeps its own first entry. Several names can
// therefore lead to one id, while the id leads back to a single name.
void AddAction(const std::string& inName, int32_t inID) {
  gUnitActionIDs.emplace(inName, inID);
  gUnitActionNames.emplace(inID, inName);
}

// The caller must hold sVocabularyLock. The functions below that take the lock must not be called
// from here, because a std::mutex cannot be locked twice by the same thread.
void RegisterConditionNamesLocked() {
  if (sConditionsRegistered) return;
  // Setting the flag ahead of the loop does not expose a half-filled map, since the caller keeps
  // the lock until the loop is done.
  sConditionsRegistered = true;
  for (const KDUnitScriptWord& theWord : kConditionNames) AddCondition(theWord.mName, theWord.mID);
}
// Expects the lock to be held, like its counterpart for conditions. It fills both action maps in
// one pass, so from the first use on the ids of the table can also be turned back into names.
void RegisterActionNamesLocked() {
  if (sActionsRegistered) return;
  sActionsRegistered = true;
  for (const KDUnitScriptWord& theWord : kActionNames) AddAction(theWord.mName, theWord.mID);
}
}  // namespace

// Returns 0 for a name that is not in the vocabulary, the same value as for Invalid, so the result
// does not tell the two apart. The comparison is exact: CeaseFire gives 2036 and ceasefire gives
// 0.
int32_t KDGetUnitConditionID(const std::string& inName) {
  std::lock_guard theGuard(sVocabularyLock);
  // Must come before the search: without it an early lookup would run on an empty map and return 0
  // even for built-in words.
  RegisterConditionNamesLocked();
  // find keeps an unknown name out of the map. operator[] would store it with id 0, and a later
  // KDAddUnitConditionName for it would then have no effect.
  const auto theFound = gUnitConditionIDs.find(inName);
  return theFound == gUnitConditionIDs.end() ? 0 : theFound->second;
}

// Searches the action vocabulary alone, with 0 for an unknown name. Idle gives 5000, while
// CeaseFire, which is a condition and no action, gives 0.
int32_t KDGetUnitActionID(const std::string& inName) {
  std::lock_guard theGuard(sVocabularyLock);
  RegisterActionNamesLocked();
  const auto theFound = gUnitActionIDs.find(inName);
  return theFound == gUnitActionIDs.end() ? 0 : theFound->second;
}

// Returns the name entered first for the id, so 5000 gives Idle, and an empty string for an id
// without a name. The result is a copy made while the lock is still held, so it stays valid when
// another thread changes the map later.
std::string KDGetUnitActionName(int32_t inActionID) {
  std::lock_guard theGuard(sVocabularyLock);
  RegisterActionNamesLocked();
  return gUnitActionNames[inActionID];
}

// The built-in words go in first, so an added name that equals one of them has no effect. A new
// name may reuse an existing id and then acts as a synonym for that condition.
void KDAddUnitConditionName(const std::string& inName, int32_t inID) {
  std::lock_guard theGuard(sVocabularyLock);
  RegisterConditionNamesLocked();
  AddCondition(inName, inID);
}

// Entering the table first gives the built-in words precedence in both maps. Adding a new name
// Rest with id 5000 makes Rest give 5000 as well, but KDGetUnitActionName still answers Idle for
// 5000.
void KDAddUnitActionName(const std::string& inName, int32_t inID) {
  std::lock_guard theGuard(sVocabularyLock);
  RegisterActionNamesLocked();
  AddAction(inName, inID);
}

// Gives out the built-in table itself, so names added at run time are not in it, and a shared id
// such as 12007 appears once for each of its names. The table is constant and lasts as long as the
// program: the caller must not free it and can read it without the lock.
const KDUnitScriptWord* KDGetUnitConditionWords(uint32_t& outCount) {
  outCount = static_cast<uint32_t>(std::size(kConditionNames));
  return kConditionNames;
}

// The count includes the Invalid row at index 0, so a list of real actions starts at index 1. Rows
// come in table order, not sorted by name as in gUnitActionIDs.
const KDUnitScriptWord* KDGetUnitActionWords(uint32_t& outCount) {
  outCount = static_cast<uint32_t>(std::size(kActionNames));
  return kActionNames;
}

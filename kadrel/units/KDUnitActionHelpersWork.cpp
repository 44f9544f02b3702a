// The work helpers of the unit actions: build points of one step, finishing
// a building, sending a citizen to a farm and spreading a group over a
// route.
#include <algorithm>
#include <cmath>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Turns work into hit points and gives citizens and groups their orders. KDComputeBuildPoints
// gathers the worker's, building's and technology's values into one struct, and
// KDComputeBuildPointsFrom does the arithmetic on that struct alone. Orders that start at once
// follow one sequence: the goal goes in front, the action is set, and the unit's class dispatches
// it. Spreading a group is split the same way, with KDSpreadRoutePoints working on bare numbers
// and KDSpreadGroupOverRoute clearing the members' old orders.
constexpr int32_t kHwNavalCitizenKind = 22;
constexpr int32_t kHwMoveToResource = 8008;
constexpr int32_t kHwMoveToRepairSite = 8017;
constexpr int32_t kHwCompletionEffect = 122;
constexpr int32_t kHwNoItem = 100000;
constexpr float kHwMillisecondsPerSecond = 1000.0f;

}  // namespace

int32_t KDComputeBuildPointsFrom(const KDBuildPointInputs& inInputs) {
  const int32_t theMissing = inInputs.mMaxHitPoints - inInputs.mHitPoints;
  // Tested before everything else, so even a player who builds at once gets 0 for a building that
  // is already whole, and the later minimum of 1 cannot push it past its maximum.
  if (theMissing <= 0) return 0;
  int32_t n = inInputs.mIgnoreBuilders ? 1 : inInputs.mBuilders;
  // A worker not yet counted still works: no builders count as one.
  n = std::max(n, 1);
  if (inInputs.mInstant) return theMissing;
  const float theN = static_cast<float>(n);
  float theAmount = 0.0f;
  if (!inInputs.mComplete) {
    const float theTime = inInputs.mNodeCount * inInputs.mBuildTime;
    // A building that takes no time is done in one step.
    if (!(theTime > 0.0f)) return theMissing;
    // The rate is that of the whole crew. With 1000 hit points and 50 seconds, one builder gives
    // 1000 / (1 x 50) = 20 and four give 1000 / (0.5 x 50) = 40.
    const float theRate = static_cast<float>(inInputs.mMaxHitPoints) / ((3.0f / (theN + 2.0f)) * theTime);
    // Dividing by the crew leaves one worker's share: at work rate 1 a lone builder adds 20 a
    // step, and each of four adds 10, so four build twice as fast as one.
    theAmount = std::ceil(static_cast<float>(inInputs.mWorkRate) * theRate / theN);
  } else {
    // A repair ignores build time and work rate. At 2 percent of 1000 the base is 20; a lone
    // worker adds 20 and each of four adds 20 x 3 / 6 = 10. Apart from rounding, a crew stays
    // below three times a lone worker's pace, while a construction crew's pace keeps growing with
    // its size.
    const float theBase = std::ceil(static_cast<float>(inInputs.mRepairPercent) * 0.01f * static_cast<float>(inInputs.mMaxHitPoints));
    theAmount = std::ceil(theBase * 3.0f / (theN + 2.0f));
  }
  // Written as a negated test so that an amount that is no number also gives 1. A worker with rate
  // 0 therefore still makes progress.
  if (!(theAmount >= 1.0f)) return 1;
  // Compared as floats before the conversion, so an amount too large for an integer is never
  // converted.
  return theAmount >= static_cast<float>(theMissing) ? theMissing : static_cast<int32_t>(theAmount);
}

int32_t KDComputeBuildPoints(const KDComplexUnit& inWorker, const KDComplexUnit& inBuilding, const KDTechTreeNode* inNode,
                             bool inPreview) {
  KDBuildPointInputs theInputs;
  theInputs.mMaxHitPoints = inBuilding.GetMaxHitPoints();
  theInputs.mHitPoints = inBuilding.mHitPoints;
  theInputs.mBuilders = gWorld.GetUnitCounter(&inBuilding);
  theInputs.mPreview = inPreview;
  const KDPlayer* theOwner = inWorker.GetOwner();
  // A worker without an owner builds at the normal pace.
  theInputs.mInstant = theOwner != nullptr && theOwner->mInstantMode != 0;
  theInputs.mComplete = inBuilding.mIsComplete != 0;
  theInputs.mNodeCount = inNode != nullptr ? inNode->mCostFactor : 1.0f;
  const float theFactor = inBuilding.mClassUpgrade != nullptr ? inBuilding.mClassUpgrade->mBuildTimeFactor : 1.0f;
  // Milliseconds become seconds, scaled by the building's upgrade: 50000 ms with factor 0.5 gives
  // 25. Without a node the time is 0, which makes KDComputeBuildPointsFrom finish a construction
  // in a single step; repairs are not affected.
  theInputs.mBuildTime =
      inNode != nullptr ? static_cast<float>(inNode->GetResearchTime()) / kHwMillisecondsPerSecond * theFactor : 0.0f;
  const KDUnitClassUpgrade* theWorker = inWorker.mClassUpgrade;
  const KDUnitClass* theClass = inWorker.mUnitClass;
  // The upgrade's values win over the class's base values. With neither the rate is 0, which the
  // minimum of one hit point later makes up for.
  theInputs.mWorkRate = theWorker != nullptr ? theWorker->mWorkRate : theClass != nullptr ? theClass->mBaseWorkRate : 0;
  theInputs.mRepairPercent = theWorker != nullptr ? theWorker->mRepairRate : theClass != nullptr ? theClass->mBaseRepairRate : 0;
  return KDComputeBuildPointsFrom(theInputs);
}

void KDFinishConstruction(KDComplexUnit* inWorker, KDComplexUnit& ioBuilding, KDPlayer* inPlayer) {
  KDUnitClass* theClass = ioBuilding.mUnitClass;
  KDTechTree* theTree = inPlayer != nullptr ? inPlayer->mTechTree.get() : nullptr;
  if (theTree != nullptr && theClass != nullptr && theClass->mTechTreeID > 0) {
    const KDTechTreeNode* theNode = theTree->GetDatabaseRecord(theClass->mTechTreeID);
    // Only the first finished building of a class brings the technology; for later ones the node
    // is already researched and the call is skipped.
    if (theNode != nullptr && theNode->mIsResearched == 0) theTree->ResearchTech(theClass->mTechTreeID, &ioBuilding);
  }
  if (inWorker != nullptr) {
    // The worker may be null, in which case the building is completed all the same.
    inWorker->SetResearchItem(kHwNoItem);
    inWorker->mProductionTimeLeft = 0;
  }
  ioBuilding.SetConstructionComplete(true, true, true);
  ioBuilding.SetHiddenFlag(false);
  if (theClass != nullptr) theClass->StartUnitEffects(kHwCompletionEffect, 0, &ioBuilding, nullptr, false);
  // The computer player's wall manager and the interface's refresh come
  // with the computer player and the in-game interface.
}

void KDWorkFarm(KDUnit& inStructure, KDComplexUnit& ioCitizen, bool inQueue) {
  KDComplexUnit* theFarm = inStructure.mComplexUnit;
  if (theFarm == nullptr || ioCitizen.mUnitClass == nullptr || ioCitizen.mUnitClass->mKind == kHwNavalCitizenKind) return;
  std::unique_ptr<KDUnitGoal> theGoal;
  int32_t theAction = kHwMoveToRepairSite;
  // Both conditions are needed: a finished farm at 90 of 100 hit points is repaired first and gets
  // a build-or-repair goal, not a gathering one.
  if (theFarm->mIsComplete != 0 && theFarm->mHitPoints >= theFarm->GetMaxHitPoints()) {
    theGoal = std::make_unique<KDUGGather>(theFarm, nullptr, uint8_t{1}, uint8_t{0});
    theAction = kHwMoveToResource;
  } else {
    theGoal = std::make_unique<KDUGBuildRepair>(ioCitizen.GetOwner(), theFarm, uint8_t{1});
  }
  // A queued goal neither sets the action nor dispatches it, so the citizen carries on with what
  // it is doing.
  if (inQueue) {
    ioCitizen.AddGoal(std::move(theGoal), 0);
    return;
  }
  // The goal has to be in front before the action is dispatched, because the dispatch is what
  // makes the citizen act on its orders.
  ioCitizen.PushGoalFront(std::move(theGoal), false, 0);
  ioCitizen.SetAction(theAction);
  if (ioCitizen.mUnitClass != nullptr) ioCitizen.mUnitClass->DispatchAction(&ioCitizen);
}

void KDLayOutSite(KDComplexUnit& ioSite) {
  ioSite.SetConstructionComplete(false, false, false);
  // One hit point and not zero: KDCanGatherOrUseStructure takes a piece under construction only
  // while its hit points are above 0.
  ioSite.SetHitPoints(1, true);
}

void KDSendToBuild(KDComplexUnit& ioBuilding, KDComplexUnit& ioCitizen, uint8_t inPlayerInitiated) {
  // The same steps as the immediate branch of KDWorkFarm, but without its checks: the caller has
  // to make sure that the citizen can build.
  ioCitizen.PushGoalFront(std::make_unique<KDUGBuildRepair>(ioCitizen.GetOwner(), &ioBuilding, inPlayerInitiated), false, 0);
  ioCitizen.SetAction(kHwMoveToRepairSite);
  if (ioCitizen.mUnitClass != nullptr) ioCitizen.mUnitClass->DispatchAction(&ioCitizen);
}

std::vector<int32_t> KDSpreadRoutePoints(int32_t inPoints, int32_t inMembers) {
  // Without a route no member has a point.
  std::vector<int32_t> thePositions(static_cast<size_t>(std::max(inMembers, 0)), inPoints > 0 ? 0 : -1);
  if (inPoints <= 0 || inMembers <= 0) return thePositions;
  const int32_t N = inPoints, M = inMembers;
  // The step: ceil((N - 2) / (M - 1)), at least 1; one member has none.
  const int32_t theStep = M > 1 ? std::max((N - 2 + (M - 2)) / (M - 1), 1) : 0;
  // For 10 points and 4 members the step is (8 + 2) / 3 = 3, which gives 0, 3, 6 and 9. The
  // remainder keeps the point on the route when there are more members than points.
  for (int32_t i = 0; i < M; ++i) thePositions[static_cast<size_t>(i)] = (i * theStep) % N;
  // Rounding can leave the last member short of the end: 10 points and 3 members give a step of 4
  // and the points 0, 4 and 8, and the 8 becomes 9 here.
  if (M > 1) thePositions.back() = N - 1;
  // Fewer members than points can never cover them all: the spread stands.
  if (M < N) return thePositions;
  std::vector<int32_t> theMoves(static_cast<size_t>(M), 0);
  const auto theUncovered = [&] {
    std::vector<uint8_t> theTaken(static_cast<size_t>(N), 0);
    for (int32_t p : thePositions) theTaken[static_cast<size_t>(p)] = 1;
    return std::find(theTaken.begin(), theTaken.end(), 0) != theTaken.end();
  };
  for (int32_t theRound = 0; theRound < N * M && theUncovered(); ++theRound) {
    for (int32_t i = 0; i < M; ++i) {
      const bool theForward = i == 0 || (i != M - 1 && theMoves[static_cast<size_t>(i)] % 2 == 0);
      int32_t& p = thePositions[static_cast<size_t>(i)];
      p = theForward ? (p + 1) % N : (p + N - 1) % N;
      ++theMoves[static_cast<size_t>(i)];
    }
  }
  return thePositions;
}

std::vector<int32_t> KDSpreadGroupOverRoute(const std::vector<KDComplexUnit*>& inMembers, const std::vector<GE3DPoint>& inRoute) {
  // Null members are counted too, so entry i of the answer always belongs to inMembers[i].
  std::vector<int32_t> thePositions =
      KDSpreadRoutePoints(static_cast<int32_t>(inRoute.size()), static_cast<int32_t>(inMembers.size()));
  for (KDComplexUnit* theMember : inMembers) {
    if (theMember == nullptr) continue;
    const KDUnitGoal* theGoal = theMember->mCurrentGoal;
    const bool theBuilds = theGoal != nullptr && theGoal->mGoalType == kkdugtBuildRepair;
    const KDUnit* theTarget = theGoal != nullptr ? theGoal->GetWorkTarget() : nullptr;
    // A member without a goal, or whose goal has no work target, counts as unfinished and so drops
    // its pending targets as well.
    const bool theUnfinished = theTarget == nullptr || (theTarget->mComplexUnit != nullptr && theTarget->mComplexUnit->mIsComplete == 0);
    // Judged before ClearGoals, since the decision rests on the goal that call drops. A builder
    // keeps its pending targets, and a gatherer loses them even when its target is finished.
    if ((!theBuilds && theUnfinished) || (theGoal != nullptr && theGoal->mGoalType == kkdugtGather)) {
      theMember->ClearPendingTargets();
    }
    theMember->ClearGoals(0);
    theMember->SetAction(kkdIdleActionID);
    if (theMember->mUnitClass != nullptr) theMember->mUnitClass->DispatchAction(theMember);
  }
  return thePositions;
}

// Orders: the cost of executing, in one tick, a move order and an attack
// order on 64 targets for a selection of 200 soldiers (the order frame,
// the formation layout and the attack dealing; the routes are only asked),
// and the cost of delivering a found route to the group the move order
// formed (the formation laid out at every node of the route, the members
// matched to its slots and each given its waypoints).
#include <benchmark/benchmark.h>

#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDSelectedGroup.h"

namespace {

constexpr int32_t kSelected = 200;
constexpr int32_t kTargets = 64;
constexpr uint8_t kSenderID = 21;
constexpr float kSoldierSpeed = 2.0f;

/// Player 1 as the sender of orders, with 200 of its soldiers selected,
/// made land soldiers that can walk (a move order sorts units by their
/// domain and keeps only those that move); the ids of 64 enemies go to
/// outTargets.
KDPlayer* SetUpSender(KDBenchUnitWorld& ioWorld, std::vector<uint32_t>& outTargets) {
  ioWorld.mClass->mMovementDomain = kkdmdLand;
  ioWorld.mUpgrade->mSpeed = kSoldierSpeed;
  gWorld.mNumberOfPlayers = 3;
  KDPlayer* theSender = ioWorld.mPlayers[0];
  theSender->mCommID = kSenderID;
  for (KDComplexUnit* theUnit : ioWorld.mUnits) {
    if (theUnit->mPlayer == theSender && theSender->mSelection->GetMemberCount() < kSelected) {
      theSender->mSelection->AddMember(theUnit);
    } else if (theUnit->mPlayer != theSender && outTargets.size() < kTargets) {
      outTargets.push_back(theUnit->mUnitID);
    }
  }
  return theSender;
}

void BM_PathToAndAttackUnits(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  const uint32_t theSavedCount = gWorld.mNumberOfPlayers;
  std::vector<uint32_t> theTargets;
  KDPlayer* theSender = SetUpSender(theWorld, theTargets);
  for (auto theRound : ioState) {
    KDMPathTo theMove(80.0f, 80.0f, true, true, 0.5f, true, false, false, false);
    theMove.mSource = kSenderID;
    theMove.Execute();
    KDMAttackUnits theAttack(theTargets, false);
    theAttack.mSource = kSenderID;
    theAttack.Execute();
    ioState.PauseTiming();
    theSender->ReleaseActiveGroups();
    for (KDComplexUnit* theUnit : theSender->mSelection->GetMembers()) theUnit->ClearGoals(0);
    ioState.ResumeTiming();
  }
  theSender->mSelection->Clear();
  gWorld.mNumberOfPlayers = theSavedCount;
}
BENCHMARK(BM_PathToAndAttackUnits)->Unit(benchmark::kMicrosecond);

/// A found route across the map as the path manager hands it over: key
/// tiles from the selection's side to the order's point, inNodes of them.
KDAutoPathRequest* MakeFoundRoute(int32_t inNodes) {
  auto* theRoute = new KDAutoPathRequest;
  for (int32_t n = 0; n < inNodes; ++n) {
    const int32_t theStep = n * (kkdBenchMapSide - 40) / (inNodes - 1);
    theRoute->mRoutePoints.push_back(U2DPoint{20 + theStep, 20 + theStep / 2});
  }
  theRoute->mStart = theRoute->mRoutePoints.front();
  theRoute->mTarget = theRoute->mRoutePoints.back();
  theRoute->mDone = true;
  return theRoute;
}

void BM_DeliverGroupPath(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  const uint32_t theSavedCount = gWorld.mNumberOfPlayers;
  std::vector<uint32_t> theTargets;
  KDPlayer* theSender = SetUpSender(theWorld, theTargets);
  KDAutoPathRequest* theRoute = MakeFoundRoute(static_cast<int32_t>(ioState.range(0)));
  uint32_t theDelivered = 0;
  for (auto theRound : ioState) {
    ioState.PauseTiming();
    KDMPathTo theMove(140.0f, 80.0f, true, true, 0.5f, true, false, false, false);
    theMove.mSource = kSenderID;
    theMove.Execute();
    std::vector<KDActiveGroup*> theGroups(theSender->mActiveGroups);
    theGroups.insert(theGroups.end(), theSender->mNewGroups.begin(), theSender->mNewGroups.end());
    ioState.ResumeTiming();
    for (KDActiveGroup* theGroup : theGroups) {
      std::vector<uint32_t> theIDs;
      for (const KDComplexUnit* theMember : theGroup->GetMembers()) theIDs.push_back(theMember->mUnitID);
      theDelivered += static_cast<uint32_t>(theIDs.size());
      KDGroupPathRequest theFound(std::move(theIDs), theRoute, 0);
      theGroup->OnGroupPathFound(theFound);
    }
    ioState.PauseTiming();
    theSender->ReleaseActiveGroups();
    for (KDComplexUnit* theUnit : theSender->mSelection->GetMembers()) theUnit->ClearGoals(0);
    ioState.ResumeTiming();
  }
  ioState.counters["members"] = benchmark::Counter(static_cast<double>(theDelivered), benchmark::Counter::kAvgIterations);
  theRoute->Dereference();
  theSender->mSelection->Clear();
  gWorld.mNumberOfPlayers = theSavedCount;
}
BENCHMARK(BM_DeliverGroupPath)->Arg(2)->Arg(5)->Arg(12)->Unit(benchmark::kMicrosecond);

}  // namespace

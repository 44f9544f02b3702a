// Orders: the cost of executing, in one tick, a move order and an attack
// order on 64 targets for a selection of 200 soldiers (the order frame,
// the formation layout and the attack dealing; the routes are only asked).
#include <benchmark/benchmark.h>

#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDSelectedGroup.h"

namespace {

constexpr int32_t kSelected = 200;
constexpr int32_t kTargets = 64;
constexpr uint8_t kSenderID = 21;

void BM_PathToAndAttackUnits(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  const uint32_t theSavedCount = gWorld.mNumberOfPlayers;
  gWorld.mNumberOfPlayers = 3;
  KDPlayer* theSender = theWorld.mPlayers[0];
  theSender->mCommID = kSenderID;
  std::vector<uint32_t> theTargets;
  for (KDComplexUnit* theUnit : theWorld.mUnits) {
    if (theUnit->mPlayer == theSender && theSender->mSelection->GetMemberCount() < kSelected) {
      theSender->mSelection->AddMember(theUnit);
    } else if (theUnit->mPlayer != theSender && theTargets.size() < kTargets) {
      theTargets.push_back(theUnit->mUnitID);
    }
  }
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

}  // namespace

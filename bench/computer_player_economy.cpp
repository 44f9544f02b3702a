// One turn of a computer player's economy, as its think step runs it about
// once a second: 200 citizens on the sample behaviour values, every one of
// the fourteen training queues holding requests and every research queue
// holding technologies, the clock moving on a second per turn.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPResearchManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kUnits = 200;
constexpr int32_t kCitizenClass = 32;  ///< the citizen of the built-in defines
constexpr int32_t kRequestsPerQueue = 8;
constexpr uint32_t kTurnMilliseconds = 1000;
constexpr uint32_t kClockLimit = 3600000;  ///< an hour of game clock

struct EconomyWorld {
  EconomyWorld() {
    KDComplexUnit::SetUpComplexUnitPool(kUnits, 10);
    KDBenchLoadSampleBehavior();
    mClass = KDBenchMakeClass(kCitizenClass, 6, 25);
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 25;
    mComputer = new KDComputerPlayer(UWideString("computer"), 1);
    mComputer->mUnitClassUpgrades[kCitizenClass] = mUpgrade.get();
    gWorld.mPlayers[1] = mComputer;
    for (int32_t i = 0; i < kUnits; ++i) {
      UMMatrix theTransformation;
      theTransformation(3, 0) = static_cast<float>(i % 40);
      theTransformation(3, 1) = static_cast<float>(10 + i / 40);
      KDComplexUnit* const theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, mComputer, false);
      theUnit->mHitPoints = 25;
      gWorld.QueueUnit(theUnit, nullptr);
      mUnits.push_back(theUnit);
    }
    gWorld.mNumberOfPlayers = 2;
    gWorld.FlushQueuedUnits();
    KDCPCivilizationManager& theEconomy = *mComputer->mCivilizationManager;
    for (uint32_t e = 0; e < KDCPTrainingManager::kEpochs; ++e) {
      for (int32_t i = 0; i < kRequestsPerQueue; ++i) {
        KDCPPendingUnitCount theEntry;
        theEntry.mClassID = 600 + static_cast<int32_t>(e) * kRequestsPerQueue + i;
        theEntry.mCount = 3;
        theEconomy.mTrainingManager->mPendingByEpoch[e].push_back(theEntry);
        theEconomy.mResearchManager->mEpochQueues[e].push_back(static_cast<int32_t>(e + 1) * 1000 + 100 + i);
      }
    }
  }
  ~EconomyWorld() {
    KDBenchReleaseUnitsAndPlayers(mUnits, 1);
    mUpgrade.reset();
    mClass->Dereference();
  }
  void Turn() {
    // Long runs start the game clock again well before it wraps.
    if (mClock > kClockLimit) mClock = 0;
    mClock += kTurnMilliseconds;
    gSimulationSeam.mGameTime = mClock;
    mComputer->mCivilizationManager->Update(mClock);
  }

  KDComputerPlayer* mComputer = nullptr;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
  uint32_t mClock = 0;
};

void BM_CivilizationManagerTurnWithTwoHundredUnitsAndFullQueues(benchmark::State& ioState) {
  EconomyWorld theWorld;
  for (auto _ : ioState) theWorld.Turn();
  size_t thePending = 0, theResearch = 0;
  const KDCPCivilizationManager& theEconomy = *theWorld.mComputer->mCivilizationManager;
  for (const auto& theQueue : theEconomy.mTrainingManager->mPendingByEpoch) thePending += theQueue.size();
  for (const auto& theQueue : theEconomy.mResearchManager->mEpochQueues) theResearch += theQueue.size();
  ioState.counters["units"] = static_cast<double>(theWorld.mUnits.size());
  ioState.counters["training_requests"] = static_cast<double>(thePending);
  ioState.counters["research_queued"] = static_cast<double>(theResearch);
}
BENCHMARK(BM_CivilizationManagerTurnWithTwoHundredUnitsAndFullQueues);

}  // namespace

// A computer player's distribution pass, as its resource manager runs it
// every 10 s: 150 idle citizens on a 160-tile map sent to 40 mines (20 of
// gold, 20 of stone, four to a resource centre) as the targets of the two
// kinds ask. Each pass starts again from idle citizens.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/KDBenchUnitWorld.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "kadrel/ai/KDCPResourceManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDUnitGoal.h"

namespace {

// Builds one world and reuses it for every timed round. The constructor sets up player 3, three
// unit classes, the resource centres and the units; Make enters each unit by hand in its tile, the
// region table and the player's list. Before a pass MakeIdle strips the citizens' goals and
// refills the manager's queue and targets with the timer stopped. DistributeGatherers then runs
// timed, and the goals it left are counted untimed. The mines are not reset between passes.
constexpr int32_t kCitizens = 150;
constexpr int32_t kMines = 40;
constexpr int32_t kMinesPerCentre = 4;
constexpr int32_t kCitizenClass = 32;  ///< the citizen of the built-in defines
constexpr int32_t kGoldClass = 961;
constexpr int32_t kStoneClass = 962;
constexpr int32_t kGold = 5, kStone = 4;

struct GatherWorld {
  GatherWorld() : mWorld(0, 0) {
    mComputer = new KDComputerPlayer(UWideString("computer"), 3);
    mComputer->mSeesAll = 1;
    gWorld.mPlayers[3] = mComputer;
    gWorld.mNumberOfPlayers = 4;
    // The order fixes the indexes used below: mClasses[0] is the citizen, [1] the gold mine and
    // [2] the stone mine.
    for (const auto& [theID, theKind] : {std::pair{kCitizenClass, 6}, std::pair{kGoldClass, 1}, std::pair{kStoneClass, 1}}) {
      KDUnitClass* const theClass = KDBenchMakeClass(theID, theKind, 50);
      mClasses.push_back(theClass);
      mUpgrades.push_back(std::make_unique<KDUnitClassUpgrade>(*theClass));
      mUpgrades.back()->mHitPoints = 50;
      // The player holds a bare pointer; the object stays put when mUpgrades grows, because the
      // vector moves only its unique_ptrs.
      mComputer->mUnitClassUpgrades[theID] = mUpgrades.back().get();
    }
    mClasses[1]->mResourceType = kGold;
    mClasses[2]->mResourceType = kStone;
    URandomIntegers thePlaces(1103515245u, 0u, 12345u, 11u);
    for (int32_t i = 0; i < kMines; ++i) {
      // A new centre opens at mines 0, 4, 8 and so on, so back() below is the current one. Mine 5
      // goes to the second centre and, as 1 + 5 % 2 is 2, is stone; each centre gets two of each
      // kind.
      if (i % kMinesPerCentre == 0) mComputer->mResourceCenters.push_back(std::make_unique<KDCPResourceCenter>(mComputer));
      KDComplexUnit* const theMine = Make(mClasses[1 + i % 2], thePlaces.Generate(4, kkdBenchMapSide - 5),
                                          thePlaces.Generate(4, kkdBenchMapSide - 5));
      theMine->mResourceAmount = 2000;
      mComputer->mResourceCenters.back()->AddSite(theMine);
    }
    for (int32_t i = 0; i < kCitizens; ++i) {
      mCitizens.push_back(Make(mClasses[0], thePlaces.Generate(4, kkdBenchMapSide - 5), thePlaces.Generate(4, kkdBenchMapSide - 5)));
    }
  }
  ~GatherWorld() {
    // The computer player lists every unit made here: its list gives back
    // its reference when the player goes.
    for (KDComplexUnit* theUnit : mMade) {
      theUnit->ClearGoals(0);
      theUnit->Dereference();
    }
    gWorld.mPlayers[3] = nullptr;
    delete mComputer;
    for (KDUnitClass* theClass : mClasses) theClass->Dereference();
  }
  KDComplexUnit* Make(KDUnitClass* inClass, int32_t inX, int32_t inY) {
    UMMatrix theTransformation;
    theTransformation(3, 0) = static_cast<float>(inX);
    theTransformation(3, 1) = static_cast<float>(inY);
    KDComplexUnit* const theUnit = KDComplexUnit::CreateComplexUnit(inClass, theTransformation, mComputer, false);
    theUnit->mHitPoints = 50;
    // The size is read before push_back, so the IDs run without gaps: the mines take offsets 0 to
    // 39 and the first citizen gets 0x03000028. MakeIdle queues citizens by this ID, so it must be
    // unique.
    theUnit->mUnitID = 0x03000000u + static_cast<uint32_t>(mMade.size());
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    theUnit->mTile->AddUnit(theUnit);
    mWorld.mMap->GetComplexUnitTable()->GetRegionOfTile(theUnit->mTileX, theUnit->mTileY)->Add(theUnit);
    // The qualified name calls the base version directly, past any override in KDComputerPlayer.
    mComputer->KDPlayer::AddUnit(theUnit, false);
    mMade.push_back(theUnit);
    return theUnit;
  }
  KDCPResourceManager& M() { return *mComputer->mCivilizationManager->mResourceManager; }
  /// Every citizen idle again and listed as such; targets of half the
  /// citizens for each kind.
  void MakeIdle() {
    for (KDComplexUnit* theCitizen : mCitizens) {
      theCitizen->ClearGoals(0);
      theCitizen->mActionID = kkdIdleActionID;
    }
    // Emptied before the refill, so that an ID left over from the last pass is not listed twice.
    for (auto& theDeque : M().mGatherers) theDeque.clear();
    for (const KDComplexUnit* theCitizen : mCitizens) M().AddToDeque(0, theCitizen->mUnitID);
    M().mGathererDistribution.fill(0);
    M().mGathererDistribution[kGold] = M().mGathererDistribution[kStone] = kCitizens / 2;
  }

  // Declared first, so it is built before the player and the units and destroyed after the
  // destructor body has released them.
  KDBenchUnitWorld mWorld;
  KDComputerPlayer* mComputer = nullptr;
  std::vector<KDUnitClass*> mClasses;
  std::vector<std::unique_ptr<KDUnitClassUpgrade>> mUpgrades;
  std::vector<KDComplexUnit*> mMade;
  std::vector<KDComplexUnit*> mCitizens;
};

void BM_DistributeOneHundredFiftyGatherers(benchmark::State& ioState) {
  GatherWorld theWorld;
  int64_t theSent = 0;
  for (auto _ : ioState) {
    ioState.PauseTiming();
    theWorld.MakeIdle();
    ioState.ResumeTiming();
    theWorld.M().DistributeGatherers();
    ioState.PauseTiming();
    // Starts from zero each round, so the counter reports the last pass and not a sum.
    theSent = 0;
    for (const KDComplexUnit* theCitizen : theWorld.mCitizens) theSent += theCitizen->mCurrentGoal != nullptr ? 1 : 0;
    ioState.ResumeTiming();
  }
  ioState.counters["citizens_sent"] = static_cast<double>(theSent);
}
BENCHMARK(BM_DistributeOneHundredFiftyGatherers)->Unit(benchmark::kMicrosecond);

}  // namespace

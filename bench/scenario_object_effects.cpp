// Scripted object effects on the shared unit world, its soldiers listed with
// their players as the game lists them: 500 of player 1's soldiers ordered to
// attack 200 of player 2's (one active group per target, dealt round robin);
// 200 soldiers made by type in an area already crowded with soldiers; and
// 500 soldiers handed to the other player, and back the next time.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDActiveGroup.h"

namespace {

constexpr int32_t kSoldierClass = 20;
/// The shared world's soldiers alternate between the players: 500 each.
constexpr int32_t kEffectUnits = 1000;
constexpr int32_t kOrderedUnits = 500;
constexpr int32_t kOrderTargets = 200;
constexpr int32_t kMadeUnits = 200;
constexpr int32_t kConvertedUnits = 500;
/// Player selector codes of a script: player n is n + 6.
constexpr int32_t kPlayerOne = 7, kPlayerTwo = 8;
/// Object effect subtypes.
constexpr int32_t kCreate = 0, kOrderToObject = 5, kChangeOwner = 9;
constexpr int32_t kAttackOrder = 6;
/// The crowd stands on 40 x 40 tiles, the made soldiers go among them.
constexpr int32_t kCrowdFirst = 40, kCrowdLast = 79;

struct EffectsWorld {
  explicit EffectsWorld(int32_t inFirst = 2, int32_t inLast = kkdBenchMapSide - 3)
      : mUnits(0, kEffectUnits, inFirst, inLast) {
    gWorld.mNumberOfPlayers = 3;
    mUnits.mClass->mTerrainPassable.fill(1);
    // Units that cannot move leave an ordered group at once.
    mUnits.mClass->mMaxVelocity = 2.0f;
    mUnits.mUpgrade->mSpeed = 2.0f;
    KDRegisterUnitClass(mUnits.mClass);
    for (KDComplexUnit* theUnit : mUnits.mUnits) theUnit->GetOwner()->AddUnit(theUnit, false);
    mManager = new KDScenarioManager();
    mManager->mReplaying = 0;
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mManager);
  }
  ~EffectsWorld() {
    for (KDPlayer* thePlayer : mUnits.mPlayers) thePlayer->ReleaseActiveGroups();
    gWorld.ReleaseQueuedUnits();
    gWorld.ReleaseActiveUnits();
    // Units the effects made go with the world's own, the map first. Every
    // unit's goals go now, while the players their targets count with are
    // there.
    std::vector<RTSUnit*> theAll(mUnits.mUnits.begin(), mUnits.mUnits.end());
    for (RTSUnit* theUnit = gWorld.GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mLink->mNext) {
      theAll.push_back(theUnit);
    }
    for (KDPlayer* thePlayer : mUnits.mPlayers) {
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        theAll.push_back(theUnit);
      }
    }
    std::set<const RTSUnit*> theSeen(mUnits.mUnits.begin(), mUnits.mUnits.end());
    for (RTSUnit* theUnit : theAll) {
      KDComplexUnit* const theComplex = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theComplex == nullptr) continue;
      theComplex->CancelAllOrders();
      for (uint32_t q = 0; q < theComplex->mGoalQueues.size(); ++q) theComplex->ClearGoals(q);
      if (!theSeen.insert(theUnit).second) continue;
      theComplex->Reference();
      mUnits.mUnits.push_back(theComplex);
    }
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    KDReleaseUnitClass(kSoldierClass);
    gWorld.mNumberOfPlayers = 0;
  }
  /// Whatever the effects queued joins the owners and the world, as the
  /// players' update does each tick.
  void Settle() {
    for (KDPlayer* thePlayer : mUnits.mPlayers) thePlayer->Update(false, true);
    gWorld.FlushQueuedUnits();
  }
  int32_t AddList(const std::vector<KDComplexUnit*>& inUnits) {
    auto theObject = std::make_unique<KDSMObject>(UWideString("list"));
    theObject->mExplicit = 1;
    for (const KDComplexUnit* theUnit : inUnits) theObject->mUnitIds.push_back(theUnit->mUnitID);
    mManager->mObjects.push_back(std::move(theObject));
    return static_cast<int32_t>(mManager->mObjects.size()) - 1;
  }
  /// An object of up to inCount of the player's soldiers, in the area when
  /// one is given; its index.
  int32_t AddQuery(int32_t inOwner, int32_t inCount, int32_t inArea = -1) {
    auto theObject = std::make_unique<KDSMObject>(UWideString("query"));
    theObject->mExplicit = 0;
    theObject->mRecompute = 1;
    theObject->mOwnerSelector = inOwner;
    theObject->mClassID = kSoldierClass;
    theObject->mMinimumCount = UWideString(std::to_string(inCount).c_str());
    theObject->mMaximumCount = theObject->mMinimumCount;
    if (inArea >= 0) {
      theObject->mAreaMode = KDSMObject::kMustHold;
      theObject->mArea = inArea;
    }
    mManager->mObjects.push_back(std::move(theObject));
    return static_cast<int32_t>(mManager->mObjects.size()) - 1;
  }
  int32_t AddRectangle(int32_t inFirst, int32_t inLast) {
    auto theArea = std::make_unique<KDSMArea>(UWideString("crowd"), inFirst, inFirst);
    const auto theLow = static_cast<float>(inFirst), theHigh = static_cast<float>(inLast);
    theArea->SetRectangle(KDSMRectangle{theHigh, theLow, theHigh, theLow});
    mManager->mAreas.push_back(std::move(theArea));
    return static_cast<int32_t>(mManager->mAreas.size()) - 1;
  }
  static KDSMEffect Effect(int32_t inSubtype, int32_t inObject) {
    KDSMEffect theEffect(UWideString("e"), kkdsmeObject);
    theEffect.mObjectSubtype = inSubtype;
    theEffect.mObject = inObject;
    return theEffect;
  }
  std::vector<KDComplexUnit*> Owned(uint32_t inPlayer, size_t inCount) const {
    std::vector<KDComplexUnit*> theUnits;
    for (KDComplexUnit* theUnit : mUnits.mUnits) {
      if (theUnit->GetOwner()->GetNumber() == inPlayer && theUnits.size() < inCount) theUnits.push_back(theUnit);
    }
    return theUnits;
  }

  KDBenchUnitWorld mUnits;
  KDScenarioManager* mManager = nullptr;
};

void BM_ScenarioOrderFiveHundredUnitsToTwoHundredTargets(benchmark::State& ioState) {
  EffectsWorld theWorld;
  KDSMEffect theOrder = EffectsWorld::Effect(kOrderToObject, theWorld.AddList(theWorld.Owned(1, kOrderedUnits)));
  theOrder.mDestinationObject = theWorld.AddList(theWorld.Owned(2, kOrderTargets));
  theOrder.mOrder = kAttackOrder;
  KDPlayer& theOwner = *theWorld.mUnits.mPlayers[0];
  size_t theGroups = 0;
  for (auto _ : ioState) {
    theWorld.mManager->ExecuteEffect(theOrder, 0);
    ioState.PauseTiming();
    theOwner.DropEmptyActiveGroups();
    theGroups = theOwner.mActiveGroups.size();
    // The next order starts from units in no group, as this one did.
    theOwner.ReleaseActiveGroups();
    ioState.ResumeTiming();
  }
  ioState.counters["groups"] = static_cast<double>(theGroups);
}
BENCHMARK(BM_ScenarioOrderFiveHundredUnitsToTwoHundredTargets)->Unit(benchmark::kMillisecond);

void BM_ScenarioCreateTwoHundredUnitsByTypeInACrowd(benchmark::State& ioState) {
  EffectsWorld theWorld(kCrowdFirst, kCrowdLast);
  const int32_t theMade = theWorld.AddQuery(kPlayerOne, kMadeUnits, theWorld.AddRectangle(kCrowdFirst, kCrowdLast));
  KDSMEffect theCreate = EffectsWorld::Effect(kCreate, theMade);
  // The made units are the object's list until the next creation.
  theWorld.mManager->mObjects[static_cast<size_t>(theMade)]->mRecompute = 0;
  size_t theCount = 0;
  for (auto _ : ioState) {
    theWorld.mManager->mObjects[static_cast<size_t>(theMade)]->mUnitIds.clear();
    theWorld.mManager->ExecuteEffect(theCreate, 0);
    ioState.PauseTiming();
    theCount = theWorld.mManager->mObjects[static_cast<size_t>(theMade)]->mUnitIds.size();
    // Taken off the map again, as the owner's removal step takes units
    // away, so that every pass meets the same crowd.
    KDPlayer& theOwner = *theWorld.mUnits.mPlayers[0];
    for (const uint32_t theID : theWorld.mManager->mObjects[static_cast<size_t>(theMade)]->mUnitIds) {
      if (RTSUnit* const theUnit = gWorld.FindUnit(theID)) theOwner.ScheduleUnitRemoval(theUnit, false);
    }
    theOwner.RemoveScheduledUnits();
    theWorld.Settle();
    ioState.ResumeTiming();
  }
  ioState.counters["made"] = static_cast<double>(theCount);
}
BENCHMARK(BM_ScenarioCreateTwoHundredUnitsByTypeInACrowd)->Unit(benchmark::kMillisecond);

void BM_ScenarioChangeTheOwnerOfFiveHundredUnits(benchmark::State& ioState) {
  EffectsWorld theWorld;
  // Each pass hands all of one player's soldiers to the other.
  KDSMEffect theToTwo = EffectsWorld::Effect(kChangeOwner, theWorld.AddQuery(kPlayerOne, kConvertedUnits));
  theToTwo.mNewOwner = kPlayerTwo;
  KDSMEffect theToOne = EffectsWorld::Effect(kChangeOwner, theWorld.AddQuery(kPlayerTwo, kConvertedUnits));
  theToOne.mNewOwner = kPlayerOne;
  bool theForth = true;
  size_t theConverted = 0;
  for (auto _ : ioState) {
    theWorld.mManager->ExecuteEffect(theForth ? theToTwo : theToOne, 0);
    ioState.PauseTiming();
    theConverted = theWorld.mManager->mObjects[static_cast<size_t>((theForth ? theToTwo : theToOne).mObject)]->mUnitIds.size();
    theWorld.Settle();
    theForth = !theForth;
    ioState.ResumeTiming();
  }
  ioState.counters["converted"] = static_cast<double>(theConverted);
}
// Every pass leaves the replaced soldiers' bodies on the map: a fixed count
// of passes keeps the map alike between runs.
BENCHMARK(BM_ScenarioChangeTheOwnerOfFiveHundredUnits)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

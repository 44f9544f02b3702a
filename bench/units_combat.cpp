// Combat: 500 soldiers against 500 in melee, each striking its opponent on
// the fire frame of its attack animation (cost per tick of the land update
// of all 1,000), and a splash of radius 5 in a crowd of 2,000 units (cost
// per hit). Hit points are large so that nobody dies while measured.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "KDBenchTables.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

constexpr int32_t kMapSide = 160;
constexpr int32_t kLotsOfHitPoints = 1000000000;

/// Two hostile players with one melee soldier class, and their units on
/// the map, made by the caller.
struct CombatWorld {
  CombatWorld() {
    KDComplexUnit::SetUpComplexUnitPool(250, 12);
    mMap = std::make_unique<KDMap>(kMapSide, kMapSide, 3, 0);
    gWorld.mMap = mMap.get();
    KDBenchLoadTable(kkdttFamily, "table = DBFamily\n[record]\nPercent[0] = 100\n[record]\nPercent[0] = 100\n");
    std::string theToHit = "table = DBWeaponToHit\n";
    for (int i = 0; i < 6; ++i) theToHit += "[record]\nPercent = 100 100 100 100 100 100\n";
    KDBenchLoadTable(kkdttWeaponToHit, theToHit);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    KDBenchSeatHostilePlayers(mPlayers);
    mClass = KDBenchMakeSoldierClass(0);
    mClass->mBaseRange = 1.0f;
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = kLotsOfHitPoints;
    mUpgrade->mAttack = 10.0f;
    mUpgrade->mRangeFactor = 1.0f;
    mUpgrade->mReloadTime = 1000;
    for (KDPlayer* thePlayer : mPlayers) thePlayer->mUnitClassUpgrades[20] = mUpgrade.get();
    // The attack animation: four frames of 100 ms, striking on frame 0.
    mDescriptor = new RTSUnitDescriptor;
    mDescriptor->mAnimationTimings[2].mLastFrame = 3;
    mDescriptor->mAnimationTimings[2].mFrameTime = 100;
  }
  ~CombatWorld() {
    // Attack orders hold their targets and hits their attackers: both go
    // before the units.
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->ClearGoals(0);
      theUnit->SetLastAttacker(nullptr);
    }
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->SetDescriptorOverride(nullptr);
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.mMap = nullptr;
    mMap.reset();
    for (KDPlayer* thePlayer : mPlayers) {
      gWorld.mPlayers[thePlayer->GetIndex()] = nullptr;
      delete thePlayer;
    }
    mUpgrade.reset();
    mClass->Dereference();
    mDescriptor->Dereference();
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDReleaseDatabaseTables();
    KDComplexUnit::ReleaseComplexUnitPool();
  }
  KDComplexUnit* Make(int32_t inX, int32_t inY, uint32_t inPlayer) {
    UMMatrix theTransformation;
    theTransformation(3, 0) = static_cast<float>(inX);
    theTransformation(3, 1) = static_cast<float>(inY);
    KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, mPlayers[inPlayer - 1], false);
    theUnit->mHitPoints = kLotsOfHitPoints;
    theUnit->mUnitID = static_cast<uint32_t>(mUnits.size() + 1);
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    theUnit->mTile->AddUnit(theUnit);
    theUnit->SetDescriptorOverride(mDescriptor);
    mUnits.push_back(theUnit);
    return theUnit;
  }
  static void Attack(KDComplexUnit* inUnit, KDUnit* inTarget) {
    inUnit->PushGoalFront(std::make_unique<KDUGAttackUnit>(inUnit, inTarget, 1), false, 0);
    inUnit->UpdateCurrentGoal();
    inUnit->UpdatePrimaryGoal();
    inUnit->PlayAnimation(2, 0, 0, true);
    inUnit->mActionID = 2001;  // AttackEnemyUnit
  }
  URandom mRandom;
  std::unique_ptr<KDMap> mMap;
  std::vector<KDPlayer*> mPlayers;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  RTSUnitDescriptor* mDescriptor = nullptr;
  std::vector<KDComplexUnit*> mUnits;
};

void BM_MeleeFiveHundredAgainstFiveHundred(benchmark::State& ioState) {
  CombatWorld theWorld;
  // Pairs face each other on neighbouring tiles, 25 pairs a row.
  for (int32_t i = 0; i < 500; ++i) {
    const int32_t x = 10 + (i % 25) * 4;
    const int32_t y = 10 + (i / 25) * 2;
    KDComplexUnit* theLeft = theWorld.Make(x, y, 1);
    KDComplexUnit* theRight = theWorld.Make(x + 1, y, 2);
    CombatWorld::Attack(theLeft, theRight);
    CombatWorld::Attack(theRight, theLeft);
  }
  int64_t theTicks = 0;
  for (auto _ : ioState) {
    for (KDComplexUnit* theUnit : theWorld.mUnits) theWorld.mClass->RunLandUpdate(theUnit);
    ++theTicks;
  }
  const int64_t theLost = int64_t{kLotsOfHitPoints} - theWorld.mUnits[0]->mHitPoints;
  ioState.counters["damage_per_tick"] =
      benchmark::Counter(static_cast<double>(theLost) / static_cast<double>(std::max<int64_t>(theTicks, 1)));
}

void BM_SplashRadiusFiveInACrowdOfTwoThousand(benchmark::State& ioState) {
  CombatWorld theWorld;
  theWorld.mUpgrade->mAreaEffect = 5.0f;
  // 2,000 units on a 45 x 45 square around the blast, two of them on some
  // tiles; the attacker stands in the middle.
  KDComplexUnit* theAttacker = theWorld.Make(60, 60, 1);
  KDComplexUnit* theTarget = nullptr;
  for (int32_t i = 0; i < 1999; ++i) {
    KDComplexUnit* theUnit = theWorld.Make(38 + i % 45, 38 + (i / 45) % 45, 2);
    if (theTarget == nullptr && theUnit->mTileX == 61 && theUnit->mTileY == 60) theTarget = theUnit;
  }
  for (auto _ : ioState) theWorld.mClass->DealDamage(theAttacker, theTarget);
  ioState.counters["struck_hp"] = benchmark::Counter(static_cast<double>(kLotsOfHitPoints - theTarget->mHitPoints));
}

BENCHMARK(BM_MeleeFiveHundredAgainstFiveHundred);
BENCHMARK(BM_SplashRadiusFiveInACrowdOfTwoThousand);

}  // namespace

// A computer player's attack subgroups in a fight, for the benchmarks of
// its armies: the computer player in slot 3 commands player 2's soldiers of
// the unit world against player 1's, in inSubGroups land subgroups of one
// attack group; it sees every unit on its level.
#pragma once

#include <memory>
#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"

struct KDBenchComputerFight {
  explicit KDBenchComputerFight(int32_t inSubGroups) : mWorld(0) {
    mComputer = new KDComputerPlayer(UWideString("computer"), 3);
    mComputer->mDifficultyLevel = 2;
    mComputer->mStance[1] = 1;
    mComputer->mUnitClassUpgrades[20] = mWorld.mUpgrade.get();
    gWorld.mPlayers[3] = mComputer;
    gWorld.mNumberOfPlayers = 4;
    mGroup = std::make_unique<KDCPAttackGroup>(mComputer->mCombatManager->mAttackCommander.get());
    mGroup->mTask.mTargetPlayer = gWorld.GetKDPlayer(1);
    for (int32_t i = 0; i < inSubGroups; ++i) mSubGroups.push_back(mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand));
  }
  ~KDBenchComputerFight() {
    // Orders hold their targets: they go before the units do.
    for (KDComplexUnit* theUnit : mWorld.mUnits) {
      for (uint32_t theQueue = 0; theQueue < 8; ++theQueue) theUnit->ClearGoals(theQueue);
    }
    for (KDCPAttackSubGroup* theSub : mSubGroups) {
      theSub->Shutdown();
      theSub->Dereference();
    }
    mGroup.reset();
    gWorld.mPlayers[3] = nullptr;
    delete mComputer;
  }
  /// Player 2's soldiers, in the world's order.
  std::vector<KDComplexUnit*> OwnSoldiers() const {
    std::vector<KDComplexUnit*> theUnits;
    for (KDComplexUnit* theUnit : mWorld.mUnits) {
      if (theUnit->mPlayer == gWorld.GetKDPlayer(2)) theUnits.push_back(theUnit);
    }
    return theUnits;
  }
  void Scan(uint32_t inNow) {
    for (KDCPAttackSubGroup* theSub : mSubGroups) theSub->ScanForTargets(false, inNow);
  }
  void Think(uint32_t inNow) {
    for (KDCPAttackSubGroup* theSub : mSubGroups) theSub->UpdateUnits(inNow);
  }

  KDBenchUnitWorld mWorld;
  KDComputerPlayer* mComputer = nullptr;
  std::unique_ptr<KDCPAttackGroup> mGroup;
  std::vector<KDCPAttackSubGroup*> mSubGroups;
};

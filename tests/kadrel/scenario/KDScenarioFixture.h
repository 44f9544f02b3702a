// A small world for the scenario runtime: players in slots by kind, the
// synchronized generator with a draw count, and a manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

/// Kinds of player slots in a fixture world.
enum class KDSlot { kNature, kHuman, kComputer, kEmpty };

class KDScenarioFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kSeed = 12345;

  void SetUp() override {
    mRandom.SetSeed(kSeed);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    gSimulationSeam.mTickSeconds = 0.1f;
    gSimulationSeam.mTickLength = 100;
    gCinematicMode = 0;
    gCinematicScenario = 0;
    gWorld.mGameSpeed = 1.0f;
    MakeWorld({KDSlot::kNature, KDSlot::kHuman, KDSlot::kComputer, KDSlot::kComputer});
    mManager = std::make_unique<KDScenarioManager>();
  }
  void TearDown() override {
    mManager.reset();
    gWorld.SetNumberOfPlayers(0);
    for (uint32_t i = 0; i < KDPlayer::kPlayerSlots; ++i) gWorld.SetPlayer(i, nullptr);
    gSimulationSeam.mSynchronizedRandom = nullptr;
    gCinematicMode = 0;
    gCinematicScenario = 0;
    gWorld.mGameSpeed = 1.0f;
  }

  void MakeWorld(const std::vector<KDSlot>& inSlots) {
    for (uint32_t i = 0; i < KDPlayer::kPlayerSlots; ++i) gWorld.SetPlayer(i, nullptr);
    gWorld.SetNumberOfPlayers(static_cast<uint32_t>(inSlots.size()));
    for (uint32_t i = 0; i < inSlots.size(); ++i) {
      if (inSlots[i] == KDSlot::kEmpty) continue;
      KDPlayer* const thePlayer =
          inSlots[i] == KDSlot::kHuman ? new KDHumanPlayer(UWideString("H"), i) : new KDPlayer(UWideString("C"), i);
      gWorld.SetPlayer(i, thePlayer);
    }
  }
  KDPlayer& Player(uint32_t inNumber) { return *gWorld.GetKDPlayer(inNumber); }

  /// Draws taken from the synchronized generator since SetUp (or the last
  /// call), found by stepping a twin to the generator's state.
  int32_t TakeDraws() {
    int32_t theDraws = 0;
    while (mTwin.GetSeed() != mRandom.GetSeed() && theDraws < 100000) {
      mTwin.NextInSeries();
      ++theDraws;
    }
    return theDraws;
  }

  /// Adds a user condition and returns its index.
  int32_t AddCondition(const KDSMCondition& inCondition) {
    mManager->mConditions.push_back(std::make_unique<KDSMCondition>(inCondition));
    return static_cast<int32_t>(mManager->mConditions.size()) - 1;
  }
  /// Adds a user effect named inName (no effect) and returns its index.
  int32_t AddEffect(const char* inName) {
    mManager->mEffects.push_back(std::make_unique<KDSMEffect>(UWideString(inName), 0));
    return static_cast<int32_t>(mManager->mEffects.size()) - 1;
  }
  /// Adds a trigger and returns it.
  KDSMTrigger& AddTrigger() {
    mManager->mTriggers.push_back(std::make_unique<KDSMTrigger>());
    return *mManager->mTriggers.back();
  }
  std::vector<std::string> ExecutedNames() const {
    std::vector<std::string> theNames;
    for (const KDSMExecutedEffect& e : mManager->mExecutedEffects) theNames.push_back(e.mName.ToUTF8());
    return theNames;
  }

  URandom mRandom{kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, kSeed};
  URandom mTwin{kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, kSeed};
  std::unique_ptr<KDScenarioManager> mManager;
};

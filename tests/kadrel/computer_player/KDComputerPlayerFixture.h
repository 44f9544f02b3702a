// A fixture of the computer-player tests: the behaviour tables from text,
// players in slots of the global world, a synchronized generator and the
// scheduler; units of the complex-unit fixture where a test needs them. The
// computer player reads the game options, so its tests link the whole game
// layer, apart from the path-finding tests in tests/kadrel/ai.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/database/KDDatabaseTestSupport.h"

/// One behaviour row: values A, B and C.
struct KDTestBehaviorRow {
  int32_t mID;
  int32_t mA;
  int32_t mB;
  float mC;
};

inline std::string KDTestBehaviorText(const std::vector<KDTestBehaviorRow>& inRows) {
  std::string theText = "table = DBComputerPlayerBehaviorTable\n";
  for (const KDTestBehaviorRow& r : inRows) {
    theText += "[record]\nID = " + std::to_string(r.mID) + "\nValues = 0 0 " + std::to_string(r.mA) + " 0 0 " +
               std::to_string(r.mB) + " 0 0 0 0\nValue48 = " + std::to_string(r.mC) + "\n";
  }
  return theText;
}

/// Loads the behaviour table (and the per-civilization table when given).
inline void KDTestLoadBehavior(const std::vector<KDTestBehaviorRow>& inRows, const std::string& inCivText = "") {
  const std::vector<uint8_t> theBytes = KDTestCompile(KDTestBehaviorText(inRows));
  FSMemoryFile theFile = KDTestMemoryFile(theBytes);
  KDComputerPlayerBehaviorTable::Release();
  ASSERT_EQ(KDComputerPlayerBehaviorTable::Load(theFile), keseOK);
  KDCivSpecificAITable::Release();
  if (inCivText.empty()) return;
  const std::vector<uint8_t> theCiv = KDTestCompile("table = Civ Specific AI\n" + inCivText);
  FSMemoryFile theCivFile = KDTestMemoryFile(theCiv);
  ASSERT_EQ(KDCivSpecificAITable::Load(theCivFile), keseOK);
}

class KDComputerPlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gSimulationSeam = KDSimulationSeam{};
    mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 17u);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    gWorld.mGameOptions = &mOptions;
    gArtificialIntelligence = &mScheduler;
    KDTestLoadBehavior({});
  }
  void TearDown() override {
    for (uint32_t i = 0; i < RTSWorld::kMaxPlayers; ++i) {
      delete gWorld.mPlayers[i];
      gWorld.mPlayers[i] = nullptr;
    }
    gWorld.mNumberOfPlayers = 0;
    gWorld.mGameOptions = nullptr;
    gArtificialIntelligence = nullptr;
    gSimulationSeam = KDSimulationSeam{};
    KDComputerPlayerBehaviorTable::Release();
    KDCivSpecificAITable::Release();
  }
  /// Seats players 0..size-1: 'h' human, 'c' computer, '-' none, 'p' plain.
  void Seat(const std::string& inKinds) {
    for (uint32_t i = 0; i < inKinds.size(); ++i) {
      KDPlayer* thePlayer = nullptr;
      switch (inKinds[i]) {
        case 'h': thePlayer = new KDHumanPlayer(UWideString("person"), i); break;
        case 'c': thePlayer = new KDComputerPlayer(UWideString("computer"), i); break;
        case 'p': thePlayer = new KDPlayer(i); break;
        default: break;
      }
      gWorld.mPlayers[i] = thePlayer;
    }
    gWorld.mNumberOfPlayers = static_cast<uint32_t>(inKinds.size());
  }
  static KDComputerPlayer& C(uint32_t inIndex) { return *gWorld.GetKDPlayer(inIndex)->mComputerPlayer; }

  URandom mRandom;
  KDGameOptions mOptions;
  KDArtificialIntelligence mScheduler;
};

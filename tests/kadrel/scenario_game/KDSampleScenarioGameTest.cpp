// The compiled sample scenario played end to end: the entry starts the
// program on the built sample data, whose "Ford.scn" the scenario compiler
// wrote at build time; a one-person game opens it through the game state's
// scenario start. The loaded script is the one its source describes, the
// header carries its title, the players and units are the source's, and
// the simulation runs it: the start trigger shows its message and starts
// the counter, and the food trigger fires 5 s after a game message gives
// the person a hundred food.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDCampaignScenarioReader.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPCampaignScenarioReader.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tools/scncompiler/KDScenarioCompiler.h"

namespace fs = std::filesystem;

namespace kdsamplescenario {

constexpr uint32_t kSampleTurns = 400;
constexpr uint8_t kSampleTickRate = 40;  ///< ticks per second
constexpr uint32_t kSampleFedTurn = 40;
constexpr int32_t kSampleFood = 2;

struct KDSampleRecord {
  bool mStarted = false;
  std::string mTitle;
  std::vector<unsigned char> mLoadedScript;
  std::vector<unsigned char> mSourceScript;
  bool mPersonFirst = false;
  bool mComputerSecond = false;
  std::string mComputerName;
  int32_t mPersonFood = 0;
  /// Each player's units as (class, column, row), in the player's order.
  std::vector<std::array<int32_t, 3>> mPersonUnits, mComputerUnits;
  std::vector<std::pair<std::string, uint32_t>> mEffects;  ///< name, scenario ms
  bool mCounterShown = false;
  uint32_t mFedTime = 0;  ///< game ms of the food message
};

uint32_t sFedTime = 0;   ///< simulation thread only while the clock runs

/// A game message that sets the person's food, as gathering would.
class KDSampleFoodMessage : public NEMessage {
 public:
  explicit KDSampleFoodMessage(int32_t inAmount) : NEMessage(211, kNEAddressAll, 1, 0), mAmount(inAmount) {}
  void Execute() override {
    if (KDPlayer* const thePlayer = gWorld.GetKDPlayer(1); thePlayer != nullptr) {
      thePlayer->SetResourceAmount(kSampleFood, mAmount);
      sFedTime = KDGetGameClock();
    }
  }

 private:
  int32_t mAmount;
};

std::vector<unsigned char> ScriptBytes(KDScenarioManager& inScript) {
  FSMemoryFile theFile;
  if (inScript.Persist(2, 25, theFile) != keseOK) return {};
  const unsigned char* theBytes = theFile.GetData();
  return std::vector<unsigned char>(theBytes, theBytes + theFile.GetLength());
}

KDSampleRecord PlaySample() {
  KDSampleRecord theRecord;
  // The script the source describes, filled without the game.
  const fs::path theSourcePath = fs::path(ORVANE_SOURCE_DIR) / "data" / "scenarios" / "Ford.txt";
  std::ifstream theStream(theSourcePath, std::ios::binary);
  const std::string theText((std::istreambuf_iterator<char>(theStream)), std::istreambuf_iterator<char>());
  KDScenarioSource theSource(theSourcePath.string(), theText);
  KDScenarioCompiler theCompiler(theSource);
  theRecord.mSourceScript = ScriptBytes(theCompiler.GetScript());

  FSFileSpec theFile("", gStartupDirectory + "data/Scenarios/", "Ford.scn");
  KDCampaignScenarioInfo theInfo;
  if (KDGetPCampaignScenarioReader().ReadHeader(theFile, theInfo) == keseOK) theRecord.mTitle = theInfo.mTitle.ToUTF8();

  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkScenario;
  theOptions.mMapType = UWideString("Ford.scn");
  theOptions.mPlayerSlots[0].mState = 1;
  theOptions.mPlayerSlots[0].mName = UWideString("Tester");
  theOptions.mPlayerSlots[0].mFlag1 = 1;
  gGameState.mSessionSeed = 11;
  UWideString theError;
  // The start as StartGame makes it, in its two steps: the script is taken
  // as read, before the world's start runs its first pass.
  theRecord.mStarted = gGameState.Open(theOptions, theError);
  if (!theRecord.mStarted || gPhysicsThread == nullptr) return theRecord;
  if (auto* const theRead = dynamic_cast<KDScenarioManager*>(gGameState.mScenarioManager)) theRecord.mLoadedScript = ScriptBytes(*theRead);
  gGameState.MoveIntoWorld();
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    const KDPlayer* const thePerson = gWorld.GetKDPlayer(1);
    const KDPlayer* const theComputer = gWorld.GetKDPlayer(2);
    theRecord.mPersonFirst = thePerson != nullptr && thePerson->IsHuman();
    theRecord.mComputerSecond = theComputer != nullptr && theComputer->IsComputerPlayer();
    const auto Units = [](const KDPlayer* inPlayer) {
      std::vector<std::array<int32_t, 3>> theUnits;
      for (RTSUnit* u = inPlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
        const auto* theUnit = static_cast<const KDUnit*>(u);
        theUnits.push_back({theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mClassID : -1, u->mTileX, u->mTileY});
      }
      std::sort(theUnits.begin(), theUnits.end());
      return theUnits;
    };
    if (thePerson != nullptr) {
      theRecord.mPersonFood = thePerson->GetResourceAmount(kSampleFood);
      theRecord.mPersonUnits = Units(thePerson);
    }
    if (theComputer != nullptr) {
      theRecord.mComputerName = theComputer->mName.ToUTF8();
      theRecord.mComputerUnits = Units(theComputer);
    }
    theLock->ReadUnlock();
  }
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  KDTurnChecksums theTurns;
  theTurns.Listen();
  KDQueueTurns(kSampleTurns, kSampleTickRate, [](uint32_t inTurn) {
    std::vector<NEMessage*> theMessages;
    if (inTurn == kSampleFedTurn) theMessages.push_back(new KDSampleFoodMessage(100));
    return theMessages;
  });
  theTurns.RunUntil(kSampleTurns);
  theTurns.Stop();
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDScenarioManager* const theScript = gWorld.GetScenarioManager()) {
    for (const KDSMExecutedEffect& e : theScript->mExecutedEffects) theRecord.mEffects.emplace_back(e.mName.ToUTF8(), e.mClock);
    theRecord.mCounterShown = theScript->mCounter != nullptr;
  }
  theLock->ReadUnlock();
  theRecord.mFedTime = sFedTime;
  return theRecord;
}

class KDSampleScenarioGameTest : public KDEntryGameTest {
 protected:
  KDSampleScenarioGameTest() : KDEntryGameTest("kdsamplescenario") {}
};

uint32_t TimeOf(const KDSampleRecord& inRecord, const std::string& inName) {
  for (const auto& [theName, theTime] : inRecord.mEffects) {
    if (theName == inName) return theTime;
  }
  return UINT32_MAX;
}

TEST_F(KDSampleScenarioGameTest, TheCompiledSampleLoadsAsItsSourceSaysAndPlays) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  ASSERT_TRUE(fs::exists(mRoot / "run" / "data" / "Scenarios" / "Ford.scn"));
  std::vector<KDSampleRecord> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] { theGames.push_back(PlaySample()); }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(theGames.size(), 1u);
  const KDSampleRecord& g = theGames.front();
  ASSERT_TRUE(g.mStarted);
  EXPECT_EQ(g.mTitle, "Ford of the Vell");
  ASSERT_FALSE(g.mSourceScript.empty());
  EXPECT_EQ(g.mLoadedScript, g.mSourceScript);

  EXPECT_TRUE(g.mPersonFirst);
  EXPECT_TRUE(g.mComputerSecond);
  EXPECT_EQ(g.mComputerName, "Raider Captain");
  EXPECT_EQ(g.mPersonFood, 50);
  // The soldiers stand on the tiles the source gives them.
  using Units = std::vector<std::array<int32_t, 3>>;
  EXPECT_EQ(g.mPersonUnits, (Units{{1905, 20, 24}, {1905, 22, 24}}));
  EXPECT_EQ(g.mComputerUnits, (Units{{1905, 44, 40}, {1905, 46, 40}}));
  // The start trigger: the message at once, the counter a second later.
  EXPECT_LT(TimeOf(g, "Welcome"), 1000u);
  EXPECT_EQ(TimeOf(g, "Start counter"), TimeOf(g, "Welcome") + 1000);
  EXPECT_TRUE(g.mCounterShown);
  // The food trigger waits out its 5 s once the food is there.
  ASSERT_NE(TimeOf(g, "Fed"), UINT32_MAX);
  EXPECT_GE(TimeOf(g, "Fed"), g.mFedTime + 5000);
  EXPECT_LT(TimeOf(g, "Fed"), g.mFedTime + 6000);
  EXPECT_EQ(TimeOf(g, "Win"), UINT32_MAX);
}

}  // namespace kdsamplescenario

// The compiled sample scenario played end to end: the entry starts the
// program on the built sample data, whose "Ford.scn" the scenario compiler
// wrote at build time; a one-person game opens it through the game state's
// scenario start. The loaded script is the one its source describes, the
// header carries its title, the players and units are the source's, and
// the simulation runs it: the start trigger shows its message and starts
// the counter, and the food trigger fires 5 s after a game message gives
// the person a hundred food. A game saved while the script still waits on
// delayed effects loads through the game's own load and plays on: every
// effect after the load runs at the scenario time it runs without the save,
// and saving the loaded game later writes the script's section byte for
// byte as the unbroken game does. The campaign code lists the sample's
// sounds.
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
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDCampaignScenarioReader.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPCampaignScenarioReader.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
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
/// The quick save: the counter's start and the horn still wait on their
/// delays, the food is not given yet.
constexpr uint32_t kSampleSaveTurn = 20;
/// A later save, after the food trigger and the horn.
constexpr uint32_t kSampleLaterSaveTurn = 360;

/// A save the host's player asks for: the game saved as mName at the end
/// of turn mTurn - 1, so that a load plays on from turn mTurn.
struct KDSampleSave {
  uint32_t mTurn = 0;
  std::string mName;
};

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
  uint32_t mLoadClock = 0;  ///< a loaded game's scenario clock at its load, ms
  std::vector<UWideString> mCampaignFiles;  ///< what the campaign code lists for the sample
  bool mCampaignListed = false;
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

/// The turn's messages: the food at kSampleFedTurn and the saves asked for.
std::vector<NEMessage*> SampleTurn(uint32_t inTurn, const std::vector<KDSampleSave>& inSaves, uint8_t inSaver) {
  std::vector<NEMessage*> theMessages;
  if (inTurn == kSampleFedTurn) theMessages.push_back(new KDSampleFoodMessage(100));
  for (const KDSampleSave& theSave : inSaves) {
    if (inTurn + 1 != theSave.mTurn) continue;
    auto* const theMessage = new KDMLoadOrSaveGame(UWideString(theSave.mName), 0, false, true, 0, false);
    theMessage->mSource = inSaver;
    theMessages.push_back(theMessage);
  }
  return theMessages;
}

/// The effects the script ran, and whether its counter shows.
void TakeEffects(KDSampleRecord& ioRecord) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDScenarioManager* const theScript = gWorld.GetScenarioManager()) {
    for (const KDSMExecutedEffect& e : theScript->mExecutedEffects) ioRecord.mEffects.emplace_back(e.mName.ToUTF8(), e.mClock);
    ioRecord.mCounterShown = theScript->mCounter != nullptr;
  }
  theLock->ReadUnlock();
  ioRecord.mFedTime = sFedTime;
}

/// The scenario manager's section of a saved game, as stored (uncompressed).
std::vector<unsigned char> SavedScriptSection(const std::string& inName) {
  return KDSavedSectionBytes(KDReadSavedGameImage(gStartupDirectory + "data/Saved Games/", inName), kkdcidScenarioManager);
}

std::vector<unsigned char> ScriptBytes(KDScenarioManager& inScript) {
  FSMemoryFile theFile;
  if (inScript.Persist(2, 25, theFile) != keseOK) return {};
  const unsigned char* theBytes = theFile.GetData();
  return std::vector<unsigned char>(theBytes, theBytes + theFile.GetLength());
}

KDSampleRecord PlaySample(const std::vector<KDSampleSave>& inSaves = {}) {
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
  uint8_t theSaver = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    const KDPlayer* const thePerson = gWorld.GetKDPlayer(1);
    if (thePerson != nullptr) theSaver = thePerson->mCommID;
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
  KDQueueTurns(kSampleTurns, kSampleTickRate,
               [&inSaves, theSaver](uint32_t inTurn) { return SampleTurn(inTurn, inSaves, theSaver); });
  theTurns.RunUntil(kSampleTurns);
  theTurns.Stop();
  TakeEffects(theRecord);
  // What a campaign holding the sample packs beside it: the briefing's
  // sound and the sounds its effects play.
  KDCampaign theCampaign;
  theCampaign.SetCampaignName(UWideString("Sample"));
  theCampaign.SetScenarios({KDCCScenario{UWideString("Ford.scn"), UWideString()}});
  UWideString theCampaignError;
  theRecord.mCampaignListed = theCampaign.CollectFiles(theRecord.mCampaignFiles, theCampaignError, 0);
  return theRecord;
}

/// The game saved as inName, loaded as the load screen loads it and played
/// from the save's turn to the end, with the later saves asked for.
KDSampleRecord ResumeSample(const std::string& inName, const std::vector<KDSampleSave>& inSaves) {
  KDSampleRecord theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  const ESResult theLoad =
      gKDGameServices.mLoadGame != nullptr ? gKDGameServices.mLoadGame(UWideString(inName)) : keseNotInitialized;
  theRecord.mStarted = theLoad == keseOK;
  if (!theRecord.mStarted) return theRecord;
  uint8_t theSaver = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    if (const KDPlayer* const thePerson = gWorld.GetKDPlayer(1)) theSaver = thePerson->mCommID;
    if (const KDScenarioManager* const theScript = gWorld.GetScenarioManager()) {
      theRecord.mLoadClock = static_cast<uint32_t>(theScript->mClock);
    }
    theLock->ReadUnlock();
  }
  KDTurnChecksums theTurns;
  theTurns.Listen(true);
  KDQueueTurns(kSampleTurns - kSampleSaveTurn, kSampleTickRate, [&inSaves, theSaver](uint32_t inIndex) {
    return SampleTurn(kSampleSaveTurn + inIndex, inSaves, theSaver);
  });
  theTurns.RunUntil(kSampleTurns - kSampleSaveTurn);
  theTurns.Stop();
  TakeEffects(theRecord);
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

/// The effects a game ran after the scenario time inClock (the effects a
/// load applies again carry the load's own time).
std::vector<std::pair<std::string, uint32_t>> EffectsAfter(const KDSampleRecord& inRecord, uint32_t inClock) {
  std::vector<std::pair<std::string, uint32_t>> theEffects;
  for (const auto& theEffect : inRecord.mEffects) {
    if (theEffect.second > inClock) theEffects.push_back(theEffect);
  }
  return theEffects;
}

TEST_F(KDSampleScenarioGameTest, AQuickSavedSampleLoadsAndItsScriptGoesOnAsWithoutTheSave) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDSampleSave> theSaves{{kSampleSaveTurn, "ford"}, {kSampleLaterSaveTurn, "ford later"}};
  const std::vector<KDSampleSave> theLoadedSaves{{kSampleLaterSaveTurn, "ford again"}};
  std::vector<KDSampleRecord> theGames;
  std::vector<unsigned char> theLater, theAgain;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&] {
    theGames.push_back(PlaySample());
    theGames.push_back(PlaySample(theSaves));
    if (theGames.back().mStarted) theGames.push_back(ResumeSample("ford", theLoadedSaves));
    theLater = SavedScriptSection("ford later");
    theAgain = SavedScriptSection("ford again");
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(theGames.size(), 3u);
  const KDSampleRecord& theUnsaved = theGames[0];
  const KDSampleRecord& theSaving = theGames[1];
  const KDSampleRecord& theLoaded = theGames[2];
  ASSERT_TRUE(theLoaded.mStarted);
  // Saving changes nothing in the game that goes on.
  EXPECT_EQ(theSaving.mEffects, theUnsaved.mEffects);
  // Saved after the welcome and before the counter, the food and the horn.
  ASSERT_GT(theLoaded.mLoadClock, TimeOf(theUnsaved, "Welcome"));
  ASSERT_LT(theLoaded.mLoadClock, TimeOf(theUnsaved, "Start counter"));
  const auto theExpected = EffectsAfter(theUnsaved, theLoaded.mLoadClock);
  using Effects = std::vector<std::pair<std::string, uint32_t>>;
  ASSERT_EQ(theExpected, (Effects{{"Start counter", TimeOf(theUnsaved, "Start counter")},
                                  {"Fed", TimeOf(theUnsaved, "Fed")},
                                  {"Horn", TimeOf(theUnsaved, "Horn")}}))
      << "the pending effects and the food trigger come after the save";
  EXPECT_EQ(TimeOf(theUnsaved, "Horn"), TimeOf(theUnsaved, "Welcome") + 8000);
  // The loaded script runs them at the same scenario times.
  EXPECT_EQ(EffectsAfter(theLoaded, theLoaded.mLoadClock), theExpected);
  EXPECT_TRUE(theLoaded.mCounterShown);
  // Saved again later, the loaded game writes the script as the game that
  // was never saved and loaded writes it.
  ASSERT_FALSE(theLater.empty());
  EXPECT_EQ(theAgain, theLater);
  // The campaign code finds the briefing's sound, the map picture and the horn.
  EXPECT_TRUE(theUnsaved.mCampaignListed);
  std::vector<std::string> theFiles;
  for (const UWideString& theName : theUnsaved.mCampaignFiles) theFiles.push_back(theName.ToUTF8());
  EXPECT_EQ(theFiles, (std::vector<std::string>{"sounds\\breeze.wav", "scenarios\\ford.jpg", "horn.wav"}));
}

}  // namespace kdsamplescenario

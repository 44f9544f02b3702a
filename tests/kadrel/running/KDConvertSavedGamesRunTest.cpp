// End to end through the program's entry: a game played on the sample data
// is saved; the program started with "-update_saved_games" converts it
// beside a damaged file, writes the log, shuts down in order and reports
// the failure; the converted game then loads with the checksum of its
// original.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "engine/fs/FSPersistent.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/UShutdown.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPChecksum.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdconvertrun {
namespace fs = std::filesystem;

constexpr uint32_t kConvertTurns = 20;
constexpr uint8_t kConvertTickRate = 40;  ///< ticks per second

std::mutex sConvertLock;
uint32_t sConvertTurnsDone = 0;  ///< guarded by sConvertLock

struct KDLoadRecord {
  ESResult mResult = keseFailed;
  std::string mReport;
  KDPChecksum mChecksum{false};
};

ESResult sSaved = keseFailed;
std::vector<KDLoadRecord> sLoads;

/// A new game of two persons run for a few turns, then saved.
void PlayAndSave() {
  gGameState.mSessionSeed = 5;
  UWideString theError;
  if (!gGameState.StartGame(KDNewGameOptions(2), theError) || gPhysicsThread == nullptr) return;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  sConvertTurnsDone = 0;
  gCommunications->mChecksumWatch = [](uint32_t, uint32_t) {
    std::lock_guard<std::mutex> theGuard(sConvertLock);
    ++sConvertTurnsDone;
  };
  for (uint32_t t = 0; t < kConvertTurns; ++t) gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(0, 1, kConvertTickRate, 1, 0));
  KDRunQueuedTurns([] {
    std::lock_guard<std::mutex> theGuard(sConvertLock);
    return sConvertTurnsDone >= kConvertTurns;
  });
  gCommunications->mChecksumWatch = nullptr;
  sSaved = gKDGameServices.mSaveGame != nullptr ? gKDGameServices.mSaveGame(UWideString("Old Game.kds"), 1) : keseFailed;
}

/// Loads a saved game at once and keeps the world's checksum.
void Load(const char* inName) {
  KDLoadRecord& theRecord = sLoads.emplace_back();
  theRecord.mResult = KDRequestLoadGame(UWideString(inName), true, true, "data\\Saved Games\\", false);
  TSReadLockGuard theGuard(*gWorld.GetLock());
  theRecord.mReport = gWorld.mChecksumReport;
  gWorld.AddChecksum(theRecord.mChecksum);
}

std::string ReadText(const fs::path& inPath) {
  std::ifstream theFile(inPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(theFile), std::istreambuf_iterator<char>());
}

class KDConvertSavedGamesRunTest : public KDEntryGameTest {
 protected:
  KDConvertSavedGamesRunTest() : KDEntryGameTest("kdconvertsavedgames") {}
};

TEST_F(KDConvertSavedGamesRunTest, TheCommandLineConvertsTheGamesAndReportsTheDamagedOne) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const fs::path theGames = mRoot / "run" / "data" / "Saved Games";
  sSaved = keseFailed;
  KDEntryOptions thePlay = RunOptions(KDPlayingInterface(&PlayAndSave));
  thePlay.mSaveLoad = KDGetSaveLoadHooks();
  ASSERT_EQ(KDMain(thePlay), 0);
  ASSERT_EQ(sSaved, keseOK);
  ASSERT_TRUE(fs::exists(theGames / "Old Game.kds"));
  fs::copy_file(theGames / "Old Game.kds", mRoot / "original.kds");
  std::ofstream(theGames / "Damaged.kds") << "not a saved game";

  // Each run of the program in this process starts from a fresh shutdown
  // list, as a new process would.
  UResetShutdown();
  KDEntryOptions theConvert = RunOptions(KDPlayingInterface([] { ADD_FAILURE() << "the loop must not run"; }));
  theConvert.mSaveLoad = KDGetSaveLoadHooks();
  theConvert.mCommandLine = UWideString("-update_saved_games");
  EXPECT_EQ(KDMain(theConvert), 1) << "a file failed";
  const std::string theLog = ReadText(mRoot / "run" / "saved game conversion.log");
  EXPECT_EQ(theLog.rfind("Saved game conversion started on ", 0), 0u) << theLog;
  // The saved games come first; the sample scenarios are converted after them.
  EXPECT_NE(theLog.find("Beginning conversion of file Damaged.kds... failed!\n"
                        "Beginning conversion of file Old Game.kds... success!\n"),
            std::string::npos)
      << theLog;
  EXPECT_NE(theLog.find("Conversion completed!\n"), std::string::npos) << theLog;
  EXPECT_LT(theLog.find("Old Game.kds"), theLog.find("Conversion completed!")) << theLog;
  EXPECT_TRUE(fs::exists(theGames / "Damaged.kds"));
  EXPECT_FALSE(fs::exists(theGames / "Old Game.kds"));
  EXPECT_TRUE(fs::exists(theGames / "UPDATED Old Game.kds"));
  // The ordinary shutdown ran, with every callback in order.
  EXPECT_EQ(KDGetShutdownCallbacksRun(), std::vector<char>({'P', 'H', 'G', 'F', 'D', 'B', 'C', 'E', 'A'}));
  EXPECT_EQ(gPhysicsThread, nullptr);

  fs::copy_file(mRoot / "original.kds", theGames / "Original.kds");
  sLoads.clear();
  UResetShutdown();
  KDEntryOptions theLoad = RunOptions(KDPlayingInterface([] {
    Load("Original.kds");
    Load("UPDATED Old Game.kds");
  }));
  theLoad.mSaveLoad = KDGetSaveLoadHooks();
  ASSERT_EQ(KDMain(theLoad), 0);
  ASSERT_EQ(sLoads.size(), 2u);
  for (const KDLoadRecord& theRecord : sLoads) {
    EXPECT_EQ(theRecord.mResult, keseOK);
    EXPECT_EQ(theRecord.mReport.rfind("Game loaded.", 0), 0u) << theRecord.mReport;
    EXPECT_NE(theRecord.mReport.find("(checksum OK)"), std::string::npos) << theRecord.mReport;
  }
  std::vector<std::string> theDifferences;
  EXPECT_TRUE(sLoads[1].mChecksum.Compare(sLoads[0].mChecksum, theDifferences))
      << (theDifferences.empty() ? "" : theDifferences.front());
}
}  // namespace kdconvertrun

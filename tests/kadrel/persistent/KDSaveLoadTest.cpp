// Saving and loading through the save/load thread: jobs, ordering, waiting,
// failed writes, loads, bad sections and autosave pruning.
#include <cstring>
#include <thread>

#include "KDSaveGameFixtures.h"
#include "engine/fs/FSFile.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/persistent/KDGameLoader.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPChecksum.h"
#include "kadrel/persistent/KDPPlayerHelper.h"
#include "kadrel/persistent/KDPWorldHelper.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/persistent/KDSaveJob.h"
#include "kadrel/persistent/KDSaveLoad.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {
using namespace kdtest;

// Reads the last four bytes of a saved game, where KDSaveGameFile puts its second argument. memcpy
// is used because that offset need not be aligned for a uint32_t. Fewer than four bytes give 0, so
// the tests that compare the trailer save with non-zero values such as 4242 or 5.
uint32_t TrailerOf(const std::vector<unsigned char>& inBytes) {
  uint32_t theTime = 0;
  if (inBytes.size() >= 4) std::memcpy(&theTime, inBytes.data() + inBytes.size() - 4, 4);
  return theTime;
}

class KDSaveLoadTest : public KDSaveGameTest {
 protected:
  // The save thread is stopped before the base fixture is torn down. Left running, it would carry
  // over into the next test, and the one that asserts that no thread exists would fail.
  void TearDown() override {
    KDSaveLoadShutDown();
    KDSaveGameTest::TearDown();
  }
  // Builds the spec for a file in the folder that the "Saved Games\\" argument of KDSaveGameFile
  // leads to, so that a test can read back by name what it has just saved.
  FSFileSpec Spec(const std::string& inName) const {
    return FSFileSpec("", (mFolder / "Saved Games").string(), inName);
  }
};

TEST_F(KDSaveLoadTest, SaveCheckLoadGivesTheSameChecksumAndPlayers) {
  // With true as the last argument the file is written before the call returns, and the result is
  // that of the write itself, so the bytes can be read on the next lines without waiting.
  ASSERT_EQ(KDSaveGameFile("game.kds", 4242, true, "Saved Games\\", true), keseOK);
  EXPECT_FALSE(gWorld.mSavedState) << "the screenshot key works again once the save is written";
  const std::vector<unsigned char> theBytes = ReadBytes(SavedGame("game.kds"));
  EXPECT_EQ(TrailerOf(theBytes), 4242u);

  FSFileSpec theSpec = Spec("game.kds");
  UWideString theError;
  // The check and the loader are given the same spec object, so the check has to leave it in a
  // condition from which the file can be read again from its start.
  ASSERT_TRUE(KDCheckSaveGameFile(theSpec, theError)) << theError.ToUTF8();
  KDGameState theState;
  KDGameLoader theLoader(theState);
  ASSERT_TRUE(theLoader.ReadFile(theSpec)) << theLoader.GetLastResult();
  EXPECT_TRUE(theState.mIsLoadedGame);

  // The checksum the file carries agrees with the running game's.
  KDPChecksum theNow(false);
  // The loader fills theState and not the world, so the running game is still the one that was
  // saved, and a checksum taken now must equal the one read from the file.
  gWorld.AddChecksum(theNow);
  std::vector<std::string> theDifferences;
  EXPECT_TRUE(theState.mChecksum.Compare(theNow, theDifferences))
      << "checksum OK expected: " << ::testing::PrintToString(theDifferences);
  // The size is asserted, not just expected, because the lines below index into the vector.
  ASSERT_EQ(theState.mPlayers.size(), 3u);  // keep = the saved player count
  ASSERT_NE(theState.mPlayers[0], nullptr);
  EXPECT_EQ(theState.mPlayers[0]->mName, UWideString("A"));
  EXPECT_EQ(theState.mPlayers[1]->mName, UWideString("B"));
  EXPECT_NE(theState.mMap, nullptr);
  EXPECT_NE(theState.mScenarioManager, nullptr);
  EXPECT_NE(theState.mEffectManager, nullptr);
  EXPECT_NE(theState.mEnvironmentManager, nullptr);
  EXPECT_NE(theState.mZoneManager, nullptr);
  EXPECT_EQ(theState.mVersionMajor, 2u);
  EXPECT_EQ(theState.SettlePendingObjects(), keseOK);
}

// The seed section holds the game's own seed, which the loaded world takes
// back (the game-state checksum and the wind read it).
TEST_F(KDSaveLoadTest, TheGamesSeedIsSavedAndReadBack) {
  const uint32_t theOldSeed = gWorld.mGameSeed;
  gWorld.mGameSeed = 4711;
  const ESResult theSave = KDSaveGameFile("seed.kds", 1, true, "Saved Games\\", true);
  // The world's seed is put back before the result is asserted. A failing ASSERT leaves the test
  // at once and would otherwise leave 4711 in the global world for later tests.
  gWorld.mGameSeed = theOldSeed;
  ASSERT_EQ(theSave, keseOK);
  KDGameState theState;
  KDGameLoader theLoader(theState);
  FSFileSpec theSpec = Spec("seed.kds");
  ASSERT_TRUE(theLoader.ReadFile(theSpec)) << theLoader.GetLastResult();
  EXPECT_EQ(theState.mGameSeed, 4711u);
  EXPECT_EQ(theState.SettlePendingObjects(), keseOK);
}

TEST_F(KDSaveLoadTest, ATrailerCutOffStillLoads) {
  ASSERT_EQ(KDSaveGameFile("cut.kds", 7, true, "Saved Games\\", true), keseOK);
  std::vector<unsigned char> theBytes = ReadBytes(SavedGame("cut.kds"));
  // The trailer is the last thing in the file, so dropping four bytes removes exactly that and
  // leaves the header and the sections complete. Neither the check nor the load may depend on it.
  theBytes.resize(theBytes.size() - 4);
  WriteBytes(SavedGame("cut.kds"), theBytes);
  FSFileSpec theSpec = Spec("cut.kds");
  UWideString theError;
  ASSERT_TRUE(KDCheckSaveGameFile(theSpec, theError));
  KDGameState theState;
  EXPECT_EQ(KDReadGameFile(theState, theSpec), keseOK);
}

TEST_F(KDSaveLoadTest, QueuedSavesAreWrittenInOrderWhileWaitersWait) {
  // This starts the thread; without it the two saves below would be written inside their own calls
  // and nothing would be left to wait for.
  ASSERT_TRUE(KDSaveLoadSetUp());
  // With false as the last argument the save is handed over as a job, and keseOK does not yet mean
  // that the file is on disk.
  ASSERT_EQ(KDSaveGameFile("order.kds", 1, true, "Saved Games\\", false), keseOK);
  // The second save waits for the first job, then queues its own.
  ASSERT_EQ(KDSaveGameFile("order.kds", 2, true, "Saved Games\\", false), keseOK);
  // Two threads waiting at once are both answered.
  std::thread theOther([] { KDWaitForSaveLoadQueue(); });
  // This thread and theOther may both be waiting on the queue. If finishing the work answered just
  // one waiter, either this call or the join would hang.
  KDWaitForSaveLoadQueue();
  theOther.join();
  // Both saves use one file name, so the trailer tells which was written last: 2 when the order is
  // kept, 1 if the jobs had changed places.
  EXPECT_EQ(TrailerOf(ReadBytes(SavedGame("order.kds"))), 2u);
  FSFileSpec theSpec = Spec("order.kds");
  KDGameState theState;
  EXPECT_EQ(KDLoadGameIntoState(theSpec, false, theState), keseOK);
}

TEST_F(KDSaveLoadTest, WithoutAThreadAQueuedJobIsWrittenBeforePostReturns) {
  ASSERT_FALSE(gSaveLoadThreadManager.HasThread());
  KDWaitForSaveLoadQueue();  // returns at once
  // The same queued form of the call as in the test above, but with no thread the job runs within
  // the call, so the trailer can be checked at once with no wait.
  ASSERT_EQ(KDSaveGameFile("now.kds", 5, true, "Saved Games\\", false), keseOK);
  EXPECT_EQ(TrailerOf(ReadBytes(SavedGame("now.kds"))), 5u);
}

// A job that fails while writing, and one destroyed unrun at quit, both
// leave the previous file whole.
TEST_F(KDSaveLoadTest, AFailedOrDroppedSaveLeavesTheOldFileWhole) {
  const std::vector<unsigned char> theOld = {'o', 'l', 'd'};
  // The first round runs the job into a failure, the second deletes it without running it, as
  // happens to jobs still queued at quit.
  for (const bool theRun : {true, false}) {
    SCOPED_TRACE(theRun ? "failing job" : "job destroyed unrun");
    WriteBytes(SavedGame("keep.kds"), theOld);
    auto theSpec = std::make_unique<FSFileSpec>(Spec("keep.kds"));
    // The target is opened for writing before the job exists, so the old bytes have to survive the
    // opening as well as the failure or the deletion.
    ASSERT_EQ(theSpec->Open(kfsOpenWrite), keseOK);
    std::vector<std::unique_ptr<FSChunk>> theChunks;
    theChunks.push_back(std::make_unique<FSChunk>());
    KDTestSection theSection(kkdcidEffects, 1);
    ASSERT_EQ(theChunks.back()->SavePersistentToChunk(2, 25, theSection), keseOK);
    // A memory file that cannot grow: the chunk does not fit.
    auto theMemory = std::make_unique<FSMemoryFile>(8, false, 0);
    // The job takes over the chunks, the memory file and the open spec. It is held by a plain
    // pointer so that the test decides when it is destroyed.
    auto* theJob = new KDSaveJob(std::move(theChunks), std::move(theMemory), std::move(theSpec), 3, false);
    if (theRun) {
      EXPECT_NE(theJob->Execute(), keseOK);
      EXPECT_EQ(theJob->GetErrorStringID(), kkdslSaveFailed);
    }
    // The job is deleted before the file is compared, so the comparison also covers what the
    // destructor does with the spec it owns.
    delete theJob;
    EXPECT_EQ(ReadBytes(SavedGame("keep.kds")), theOld);
  }
}

TEST_F(KDSaveLoadTest, ASavedGameMadeReadOnlyIsNotReplacedAndTheUserIsTold) {
  UResourceFile theStrings;
  theStrings.SetString(kkdslReplaceFailed, UWideString("cannot replace"));
  theStrings.SetString(kkdslCreateFailed, UWideString("cannot create"));
  UResourceFile* const theOldStrings = gResource;
  // The global now points at a local object. From here to the line that restores it the test uses
  // EXPECT, since an ASSERT that returned early would leave gResource pointing at a destroyed
  // table.
  gResource = &theStrings;
  const std::vector<unsigned char> theOld = {'o', 'l', 'd'};
  WriteBytes(SavedGame("kept.kds"), theOld);
  // Without a perm_options argument the permissions are replaced, not added to, so these three
  // read bits are all that remain and the write bits are gone.
  std::filesystem::permissions(SavedGame("kept.kds"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
  EXPECT_EQ(KDSaveGameFile("kept.kds", 5, true, "Saved Games\\", true), keseReadOnly);
  // The two strings set above have different texts, so this shows which one was chosen: the
  // message for replacing a file, not the one for creating it.
  EXPECT_EQ(gLoadSaveErrorMessage.ToUTF8(), "cannot replace");
  EXPECT_EQ(ReadBytes(SavedGame("kept.kds")), theOld);
  // The one entry is kept.kds itself. A temporary file left behind by the refused save would make
  // the count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder / "Saved Games"),
                          std::filesystem::directory_iterator()), 1);
  // Writable again, it is replaced as usual.
  std::filesystem::permissions(SavedGame("kept.kds"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(KDSaveGameFile("kept.kds", 5, true, "Saved Games\\", true), keseOK);
  EXPECT_EQ(TrailerOf(ReadBytes(SavedGame("kept.kds"))), 5u);
  gResource = theOldStrings;
}

TEST_F(KDSaveLoadTest, QuitDestroysAQueuedJobUnwritten) {
  const std::vector<unsigned char> theOld = {'o', 'l', 'd'};
  WriteBytes(SavedGame("quit.kds"), theOld);
  // Queue without a thread to run it, then quit.
  auto theSpec = std::make_unique<FSFileSpec>(Spec("quit.kds"));
  ASSERT_EQ(theSpec->Open(kfsOpenWrite), keseOK);
  std::vector<std::unique_ptr<FSChunk>> theChunks;
  theChunks.push_back(std::make_unique<FSChunk>());
  auto* theJob = new KDSaveJob(std::move(theChunks), std::make_unique<FSMemoryFile>(), std::move(theSpec), 3, false);
  // QueueJob puts the job in the queue without posting a message, so it stays there even though no
  // thread exists. The manager owns it from here on, and the test does not delete it.
  gSaveLoadThreadManager.QueueJob(theJob);
  EXPECT_EQ(gSaveLoadThreadManager.GetQueuedJobCount(), 1u);
  // With no thread the message is handled inside this call, so the queue can be checked on the
  // next line. The job is destroyed, not run, which the unchanged file confirms.
  gSaveLoadThreadManager.PostMessage(kkdslmQuit, 0, 0);
  EXPECT_EQ(gSaveLoadThreadManager.GetQueuedJobCount(), 0u);
  EXPECT_EQ(ReadBytes(SavedGame("quit.kds")), theOld);
}

TEST_F(KDSaveLoadTest, ABadSectionTagIsCode3AndResetsTheState) {
  for (const uint32_t theTag : {uint32_t{kkdcidUnitUpgrades}, 14u}) {
    SCOPED_TRACE(theTag);
    std::vector<uint32_t> theIDs = kWrittenOrder;
    // The tag is placed ahead of the regular order, so it stands first in the list of sections.
    theIDs.insert(theIDs.begin(), theTag);
    const std::vector<unsigned char> theBytes = MakeFileBytes(2, 25, theIDs);
    FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    KDGameState theState;
    // A value other than 0 makes the reset visible: the seed must read 0 after the failed load,
    // neither 77 nor anything from the file.
    theState.mGameSeed = 77;
    KDGameLoader theLoader(theState);
    EXPECT_FALSE(theLoader.ReadFromMemory(theFile));
    EXPECT_EQ(theLoader.GetLastResult(), kkdsgBadSection);
    EXPECT_FALSE(theState.mIsLoadedGame);
    EXPECT_EQ(theState.mGameSeed, 0u);
    EXPECT_EQ(theState.mScenarioManager, nullptr);
    EXPECT_TRUE(theState.mPendingObjects.empty());
  }
}

TEST_F(KDSaveLoadTest, PruningKeepsFourOlderAutosavesForTheNewOne) {
  for (int i = 1; i <= 7; ++i) WriteBytes(SavedGame("Autosave " + std::to_string(i) + ".kds"), {1});
  WriteBytes(SavedGame("Other.kds"), {1});
  // The limit of 5 counts the autosave about to be written, so four old ones may stay. Of 1 to 7,
  // the oldest three go and 4, 5, 6 and 7 remain. Other.kds does not match the pattern.
  KDPruneAutosaves("Autosave*.kds", "Saved Games\\", 5);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(std::filesystem::exists(SavedGame("Autosave " + std::to_string(i) + ".kds")), i > 3) << i;
  }
  EXPECT_TRUE(std::filesystem::exists(SavedGame("Other.kds")));
}

// An autosave the host sends is written on every machine after that
// machine's oldest autosaves went, down to its stored number; other saved
// games stay.
TEST_F(KDSaveLoadTest, AnAutosaveFirstPrunesOnlyAutosavesToTheStoredNumber) {
  KDGetSaveLoadHooks();  // the network saves' services, as start-up installs them
  ASSERT_NE(gKDGameServices.mPruneAutosaves, nullptr);
  const int32_t theSavedCount = gPreferences.GetData().mNumberOfAutoSaves;
  // A limit of 3 leaves room for two older autosaves beside the new one: of 1 to 4, the files 1
  // and 2 go, and 3 and 4 stay.
  gPreferences.GetData().mNumberOfAutoSaves = 3;
  const std::filesystem::path theFolder = mFolder / "data" / "Saved Games";
  std::filesystem::create_directories(theFolder);
  for (int i = 1; i <= 4; ++i) WriteBytes(theFolder / ("Autosave " + std::to_string(i) + ".kds"), {1});
  WriteBytes(theFolder / "Other.kds", {1});
  KDMLoadOrSaveGame theAutosave(UWideString("Autosave 5.kds"), 0, false, true, 1, true);
  theAutosave.PerformSave();
  // The preference is global, so it is put back before the results are checked.
  gPreferences.GetData().mNumberOfAutoSaves = theSavedCount;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(std::filesystem::exists(theFolder / ("Autosave " + std::to_string(i) + ".kds")), i > 2) << i;
  }
  EXPECT_TRUE(std::filesystem::exists(theFolder / "Other.kds"));
}

TEST(KDPPlayerHelper, APlayerOfAnUnknownKindFailsTheSection) {
  // Computer and Both are named kinds, yet a saved player carrying either is refused just like the
  // unnamed 7.
  for (const uint32_t theKind : {uint32_t{kkdpkComputer}, uint32_t{kkdpkBoth}, 7u}) {
    SCOPED_TRACE(theKind);
    FSMemoryFile theFile;
    theFile.Write(static_cast<uint32_t>(1));  // n
    theFile.Write(static_cast<uint32_t>(2));  // player count
    theFile.Write(static_cast<int32_t>(1));   // local index
    theFile.Write(theKind);
    theFile.Write(static_cast<uint32_t>(0));
    // Writing leaves the position at the end of the memory file, and Restore reads from the
    // current position.
    theFile.Rewind();
    KDPPlayerHelper theHelper;
    EXPECT_EQ(theHelper.Restore(2, 25, theFile), kkdsgBadSection);
    int32_t theIndex = 0;
    // The local index 1 was in the data before the bad kind, but a failed Restore must not leave
    // it usable: the helper answers that it has no players.
    EXPECT_EQ(theHelper.GetLocalPlayerIndex(theIndex), kkdsgNoPlayers);
  }
}

TEST(KDPPlayerHelper, APlayerCountBeyondTheChunkIsRefused) {
  FSMemoryFile theFile;
  // Here n is 16 where the case above has 1, and the data ends after these three words, twelve
  // bytes in all, with no player record behind them. The result is kkdsgDamaged, not
  // kkdsgBadSection.
  theFile.Write(static_cast<uint32_t>(16));
  theFile.Write(static_cast<uint32_t>(2));
  theFile.Write(static_cast<int32_t>(1));
  theFile.Rewind();
  KDPPlayerHelper theHelper;
  EXPECT_EQ(theHelper.Restore(2, 25, theFile), kkdsgDamaged);
}

}  // namespace

namespace {
using namespace kdtest;

// These tests load through the global game state into the global world, so both have to be cleaned
// up after each one.
class KDLoadAtOnceTest : public KDSaveGameTest {
 protected:
  void TearDown() override {
    gGameState.Reset();
    // Save points the world at mOptions, a member of this fixture. The pointer is cleared here
    // because the member is destroyed with the fixture while the world lives on.
    gWorld.mGameOptions = nullptr;
    KDSaveGameTest::TearDown();
  }
  /// Saves the running game with the options and opens the file.
  FSFileSpec Save(const char* inName, const UWideString& inProtectedText) {
    // An empty text gives a file that can be started at once; a text such as "editor" gives one
    // that can be read but is refused at the start.
    mOptions.mProtectedText = inProtectedText;
    gWorld.mGameOptions = &mOptions;
    // EXPECT is used because an ASSERT can stand only in a function that returns void.
    EXPECT_EQ(KDSaveGameFile(inName, 1, true, "Saved Games\\", true), keseOK);
    return FSFileSpec("", (mFolder / "Saved Games").string(), inName);
  }
  KDGameOptions mOptions;
};

TEST_F(KDLoadAtOnceTest, AProtectedGameIsReadButNotStarted) {
  FSFileSpec theSpec = Save("protected.kds", UWideString("editor"));
  RTSMap* const theRunningMap = gWorld.mMap;
  RTSPlayer* const theRunningPlayer = gWorld.mPlayers[1];
  // The report is emptied first, so that text found in it after the load could come from nothing
  // but a start that should not have happened.
  gWorld.mChecksumReport.clear();
  EXPECT_EQ(KDLoadGameFromFile(theSpec, true, true, false), kkdsgCannotStart);
  // The running game is untouched; the read game waits in the game state.
  EXPECT_EQ(gWorld.mMap, theRunningMap);
  EXPECT_EQ(gWorld.mPlayers[1], theRunningPlayer);
  EXPECT_TRUE(gWorld.mChecksumReport.empty());
  EXPECT_TRUE(gGameState.mIsLoadedGame);
  EXPECT_NE(gGameState.mMap, nullptr);
}

TEST_F(KDLoadAtOnceTest, AnOpenGameIsStartedAndItsSavedChecksumCompared) {
  FSFileSpec theSpec = Save("open.kds", UWideString());
  EXPECT_EQ(KDLoadGameFromFile(theSpec, true, true, false), keseOK);
  EXPECT_NE(gWorld.mMap, nullptr);
  EXPECT_EQ(gGameState.mMap, nullptr) << "the world owns the loaded game";
  // rfind with position 0 can match only at the very beginning, so this tests that the report
  // starts with the text.
  EXPECT_EQ(gWorld.mChecksumReport.rfind("Game loaded. Game state checksum: ", 0), 0u) << gWorld.mChecksumReport;
  EXPECT_NE(gWorld.mChecksumReport.find("checksum"), std::string::npos);
}

// The chat log saved with the game comes back when the loaded game takes
// the world's place, after the clearing that empties the running game's
// log; a file only read leaves the running game's log as it was.
TEST_F(KDLoadAtOnceTest, TheSavedChatLogComesBackAfterTheWorldIsClearedAndOnlyThen) {
  // The log is static so that the hooks below can reach it without capturing anything.
  static std::vector<KDPChatLogEntry> sLog;
  const auto theSavedRead = gKDReadChatLog;
  const auto theSavedApply = gKDApplyChatLog;
  const auto theSavedCleared = gKDWorldClearedHook;
  gKDReadChatLog = [] { return sLog; };
  gKDApplyChatLog = [](const std::vector<KDPChatLogEntry>& inEntries) { sLog = inEntries; };
  gKDWorldClearedHook = [] { sLog.clear(); };
  const std::vector<KDPChatLogEntry> theSaved = {{0, UWideString("Odo"), GEColor{1, 0, 0, 1}, UWideString("tithe paid"), 9000},
                                                 {1, UWideString(), GEColor{1, 1, 1, 1}, UWideString("a notice"), 3000}};
  sLog = theSaved;
  FSFileSpec theOpen = Save("chat.kds", UWideString());
  // Both files are saved while the log holds theSaved, so the protected one carries a log as well.
  // If reading alone applied it, the comparison with theRunning would fail.
  FSFileSpec theProtected = Save("chat-protected.kds", UWideString("editor"));
  const std::vector<KDPChatLogEntry> theRunning = {{0, UWideString("Odo"), GEColor{1, 0, 0, 1}, UWideString("later"), 9000}};
  sLog = theRunning;
  EXPECT_EQ(KDLoadGameFromFile(theProtected, true, true, false), kkdsgCannotStart);
  EXPECT_EQ(sLog, theRunning) << "a file read but not started";
  // The refused load leaves its game in the global state; it is dropped here so that the next load
  // begins with an empty one.
  gGameState.Reset();
  EXPECT_EQ(KDLoadGameFromFile(theOpen, true, true, false), keseOK);
  // The cleared hook empties sLog during this load. Applying the saved log before that would leave
  // it empty, so equality also proves the order.
  EXPECT_EQ(sLog, theSaved);
  gKDReadChatLog = theSavedRead;
  gKDApplyChatLog = theSavedApply;
  gKDWorldClearedHook = theSavedCleared;
}

// The time of day, the computer players' byte and the two counters player
// code reads come back into the loaded world as they were saved, not as
// the world held them when the load began.
TEST_F(KDLoadAtOnceTest, TheTimeOfDayCountersAndComputerByteComeBackWithTheWorld) {
  gWorld.SetTimeOfDay(0.625f);
  // The counters are chosen to expose a field saved too narrow: 70000 cut to 16 bits would come
  // back as 4464, and 513 cut to one byte as 1.
  gWorld.mCounterA = 70000;
  gWorld.mCounterB = 513;
  gWorld.mComputerPlayerFlag = 0;
  FSFileSpec theSpec = Save("day.kds", UWideString());
  // All four values are changed after the save, so a load that left the world's own values in
  // place could not pass.
  gWorld.SetTimeOfDay(0.125f);
  gWorld.mCounterA = 1;
  gWorld.mCounterB = 2;
  gWorld.mComputerPlayerFlag = 1;
  ASSERT_EQ(KDLoadGameFromFile(theSpec, true, true, false), keseOK);
  EXPECT_FLOAT_EQ(gWorld.mTimeOfDay, 0.625f);
  EXPECT_EQ(gWorld.mCounterA, 70000u);
  EXPECT_EQ(gWorld.mCounterB, 513u);
  EXPECT_EQ(gWorld.mComputerPlayerFlag, 0);
}

}  // namespace

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/es/ESRecording.h"
#include "engine/tm/TMTime.h"
#include "kadrel/map/KDMap.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"
#include "tests/kadrel/physics/KDPhysicsFixture.h"

namespace {

class KDPhysicsChecksumTest : public KDPhysicsFixture {
 protected:
  void SetUp() override {
    KDPhysicsFixture::SetUp();
    mFolder = std::filesystem::temp_directory_path() /
              ("oos_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "_" + std::to_string(TMGetTime()));
    std::filesystem::create_directories(mFolder);
  }
  void TearDown() override {
    std::filesystem::remove_all(mFolder);
    KDPhysicsFixture::TearDown();
  }
  /// One machine's run over a fresh world: every turn damages unit 0 by a
  /// synchronized draw; every third turn asks for the checksum. inFlipAt: the
  /// tick after which one bit of unit 1's hit points flips (-1: never).
  /// Returns the sums sent to the server; inOutOfSyncAt: the turn whose
  /// marker carries the server's out-of-sync byte (-1: none). The sum after
  /// every tick and the out-of-sync notice go to the optional outputs.
  std::vector<uint32_t> RunMachine(uint32_t inSeed, int32_t inFlipAt, int32_t inOutOfSyncAt,
                                   std::vector<uint32_t>* outTickSums = nullptr, uint32_t* outNotice = nullptr) {
    MakePhysics();
    mPhysics->mOutOfSyncFolder = mFolder.string();
    mPhysics->SeedRandom(inSeed);
    mPhysics->mRunning = true;
    mCommunications.mChecksums.clear();
    mCommunications.mProcessedTurns = 0;
    mCommunications.TakeInterfacePosts();
    const std::vector<KDComplexUnit*> theUnits = MakeWorldUnits(2);
    int32_t theTick = 0;
    for (int32_t theTurn = 0; theTurn < 12; ++theTurn) {
      QueueTurn(2, 4, {new KDDamageMessage(theUnits[0])}, theTurn % 3 == 2 ? 1 : 0, theTurn == inOutOfSyncAt ? 1 : 0);
      for (int32_t i = 0; i < 2; ++i) {
        mPhysics->Tick();
        if (theTick++ == inFlipAt) theUnits[1]->mHitPoints ^= 1 << 4;
        if (outTickSums != nullptr) outTickSums->push_back(mPhysics->GenerateChecksum(false, 1));
      }
    }
    for (KDComplexUnit* theUnit : theUnits) theUnit->Invalidate();
    gWorld.ReleaseQueuedUnits();
    // The notice shown to the player carries the sum; the warning sound
    // follows it.
    const std::vector<KDInterfacePost> thePosts = mCommunications.TakeInterfacePosts();
    for (size_t i = 0; i < thePosts.size(); ++i) {
      if (thePosts[i].mID != kkdipGameMessage || thePosts[i].mA != 31712 || thePosts[i].mB != -1) continue;
      if (outNotice != nullptr) *outNotice = static_cast<uint32_t>(std::stoul(thePosts[i].mText.ToUTF8()));
      EXPECT_TRUE(i + 1 < thePosts.size() && thePosts[i + 1].mID == kkdipSound &&
                  thePosts[i + 1].mText.ToUTF8() == "OutOfSynch.wav");
    }
    return mCommunications.Sums();
  }
  std::vector<std::filesystem::path> Logs() const {
    std::vector<std::filesystem::path> theLogs;
    for (const auto& theEntry : std::filesystem::directory_iterator(mFolder)) theLogs.push_back(theEntry.path());
    return theLogs;
  }

  std::filesystem::path mFolder;
};

TEST_F(KDPhysicsChecksumTest, TwinRunsAgreeAtEveryTickAndOtherSeedsDiffer) {
  std::vector<uint32_t> a, b, c;
  RunMachine(42, -1, -1, &a);
  // Each sum goes out under the count of turns processed before its turn:
  // the host compares every machine's sums turn by turn.
  std::vector<uint32_t> theTurns;
  for (const auto& [theTurn, theSum] : mCommunications.mChecksums) theTurns.push_back(theTurn);
  EXPECT_EQ(theTurns, (std::vector<uint32_t>{2, 5, 8, 11}));
  RunMachine(42, -1, -1, &b);
  RunMachine(43, -1, -1, &c);
  ASSERT_EQ(a.size(), 24u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(KDPhysicsChecksumTest, AFlippedBitIsCaughtAtTheNextCheckedTurnAndTheLogWritten) {
  const std::vector<uint32_t> theReference = RunMachine(7, -1, -1);
  ASSERT_EQ(theReference.size(), 4u);  // turns 2, 5, 8, 11 ask
  // The bit flips after tick 7 (in turn 3); turn 5 is the next that asks.
  const std::vector<uint32_t> theFlipped = RunMachine(7, 7, -1);
  ASSERT_EQ(theFlipped.size(), 4u);
  EXPECT_EQ(theFlipped[0], theReference[0]);
  EXPECT_NE(theFlipped[1], theReference[1]);
  EXPECT_TRUE(Logs().empty());
  // The server marks a later turn as out of sync: the machine writes its log
  // and sends no sum for that turn.
  uint32_t theNotice = 0;
  const std::vector<uint32_t> theMarked = RunMachine(7, 7, 8, nullptr, &theNotice);
  EXPECT_EQ(theMarked.size(), 3u);
  EXPECT_NE(theNotice, 0u);
  const std::vector<std::filesystem::path> theLogs = Logs();
  ASSERT_EQ(theLogs.size(), 1u);
  std::ifstream theFile(theLogs.front());
  std::stringstream theText;
  theText << theFile.rdbuf();
  const std::string theLog = theText.str();
  EXPECT_EQ(theLog.rfind("KDPhysics::GenerateChecksum-Opened OOS File\n", 0), 0u);
  EXPECT_NE(theLog.find("OUT OF SYNCH DUMP: Computer Player Active 0.\n"), std::string::npos);
  EXPECT_NE(theLog.find("OUT OF SYNCH DUMP:  **************  Player Number: 1  *************\n"), std::string::npos);
  EXPECT_NE(theLog.find("OUT OF SYNCH DUMP: ******* Current PT 16 *******\n"), std::string::npos);
  EXPECT_NE(theLog.find("OUT OF SYNCH DUMP: ******* Overall Checksum: 0 *******\n"), std::string::npos);
  EXPECT_NE(theLog.find("OUT OF SYNCH DUMP: ******* Number of CT Physics Ticks To Process: 0 *******\n"),
            std::string::npos);
}

TEST_F(KDPhysicsChecksumTest, MarkersThatDoNotAskDoNothing) {
  int32_t theCalls = 0;
  mPhysics->mOutOfSyncFolder = mFolder.string();
  mCommunications.mChecksumWatch = [&](uint32_t, uint32_t) { ++theCalls; };
  mPhysics->CheckTurnChecksum(NEMPhysicsTick(0, 1, 1, 0, 1));
  mCommunications.mServer = false;  // neither server nor client
  mPhysics->CheckTurnChecksum(NEMPhysicsTick(0, 1, 1, 1, 0));
  mCommunications.mClient = true;
  mCommunications.mChecksumOff = true;
  mPhysics->CheckTurnChecksum(NEMPhysicsTick(0, 1, 1, 1, 0));
  EXPECT_EQ(theCalls, 0);
  EXPECT_TRUE(Logs().empty());
  mCommunications.mChecksumOff = false;
  mPhysics->CheckTurnChecksum(NEMPhysicsTick(0, 1, 1, 1, 0));
  EXPECT_EQ(theCalls, 1);
  EXPECT_EQ(mCommunications.mChecksums.size(), 1u) << "the watched sum still goes to the host";
}

TEST_F(KDPhysicsChecksumTest, UserInputCountAddsToTheSumOneForOne) {
  gUserInputMessageCount = 10;
  const uint32_t theBefore = mPhysics->GenerateChecksum(false, 1);
  gUserInputMessageCount = 17;
  EXPECT_EQ(mPhysics->GenerateChecksum(false, 1) - theBefore, 7u);
  EXPECT_EQ(gOverallChecksum, theBefore + 7u);
}

TEST(KDPhysicsLogNameTest, NameFromLocalTime) {
  TMTimeOfDay theTime;
  theTime.mYear = 2004;
  theTime.mMonth = 2;  // March
  theTime.mDay = 5;
  theTime.mHour = 14;
  theTime.mMinute = 7;
  theTime.mSecond = 9;
  EXPECT_EQ(KDPhysics::MakeOutOfSyncLogName(theTime), "OOS 2004.03.05 - 14h.07m.09s.log");
}

}  // namespace

namespace {

// The out-of-sync log explains the machine's diagnostic recording, which
// ends with it; a check without the log leaves the recording running.
TEST_F(KDPhysicsChecksumTest, TheOutOfSyncLogEndsTheRecording) {
  mPhysics->mOutOfSyncFolder = mFolder.string();
  for (const bool theWriteLog : {false, true}) {
    SCOPED_TRACE(theWriteLog ? "log written" : "no log");
    ASSERT_EQ(ESBeginRecording(mFolder.string()), keseOK);
    mPhysics->GenerateChecksum(theWriteLog, 1);
    EXPECT_EQ(ESGetRecordingPath().empty(), theWriteLog);
    ESEndRecording();
  }
}

// Every check adds the next 64 x 64 window of the map, which rolls on.
TEST_F(KDPhysicsChecksumTest, EachCheckAddsTheMapsNextWindow) {
  std::unique_ptr<KDMap> theMap = KDMakeTestMap(std::vector<std::string>(127, std::string(127, '.')));
  for (int32_t x = 0; x < theMap->GetTerrainMesh().GetVerticesPerSide(); ++x) {
    for (int32_t y = 0; y < theMap->GetTerrainMesh().GetVerticesPerSide(); ++y) {
      theMap->GetTerrainMesh().SetZ(x, y, 0.01f * static_cast<float>(x + 3 * y));
    }
  }
  const uint32_t theWithout = mPhysics->GenerateChecksum(false, 1);
  gWorld.mMap = theMap.get();
  std::vector<uint32_t> theWindows;
  for (int32_t i = 0; i < 5; ++i) {
    const uint32_t thePosition = theMap->GetChecksumPosition();
    const uint32_t theSum = mPhysics->GenerateChecksum(false, 1);
    EXPECT_NE(theMap->GetChecksumPosition(), thePosition) << "the window rolls on";
    theWindows.push_back(theSum - theWithout);
  }
  gWorld.mMap = nullptr;
  // The map is 128 tiles a side: two windows a band, two bands, then round.
  EXPECT_NE(theWindows[0], theWindows[1]);
  EXPECT_NE(theWindows[0], theWindows[2]);
  EXPECT_EQ(theWindows[4], theWindows[0]);
  EXPECT_NE(theWindows[0], 0u);
}

}  // namespace

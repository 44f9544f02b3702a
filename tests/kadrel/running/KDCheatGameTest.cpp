// End to end through the program's entry: in a new game on the sample data
// the host's player sends cheat messages as the chat line does; the
// simulation applies them in their turn with the list start-up made, and
// two plays of the same game give the same checksum at every turn.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/core/KDCheatCodes.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdcheatgame {

constexpr uint32_t kCheatTurns = 30;
constexpr uint32_t kGoldTurn = 5;
constexpr uint32_t kZeroTurn = 20;
constexpr uint8_t kCheatTickRate = 40;  ///< ticks per second

KDTurnChecksums sCheatChecksums;

struct KDCheatPlay {
  bool mStarted = false;
  bool mListMade = false;
  std::vector<uint32_t> mChecksums;
  int32_t mGoldBefore = -1;
  int32_t mGoldAfterCheat = -1;
  int32_t mGoldAtEnd = -1;
};
std::vector<KDCheatPlay> sPlays;

/// A cheat from the host's own player as the chat line sends it: numbered,
/// carried as bytes and rebuilt on arrival.
NEMessage* CheatFromHost(int32_t inType) {
  auto* theMessage = new KDMCheatCode(inType, 0);
  theMessage->mSource = 254;
  gCommunications->StampLocalInput(*theMessage);
  std::vector<uint8_t> theBuffer;
  theMessage->ExportMessage(theBuffer);
  theMessage->Dereference();
  return NEMessage::CreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size()));
}

int32_t HostGold() {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  const KDPlayer* thePlayer = gWorld.FindPlayerByID(254);
  return thePlayer != nullptr ? thePlayer->GetResourceAmount(KDPlayer::kGold) : -1;
}

void RunTurns(uint32_t inFirst, uint32_t inLast) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (t == kGoldTurn) theMessages.push_back(CheatFromHost(kkdctGold));
    if (t == kZeroTurn) theMessages.push_back(CheatFromHost(kkdctNoGold));
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kCheatTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  sCheatChecksums.RunUntil(inLast);
}

/// One play; inCheats is the game's "Cheat Codes" option.
KDCheatPlay Play(bool inCheats) {
  KDCheatPlay thePlay;
  thePlay.mListMade = gCheatCodes != nullptr;
  gGameState.mSessionSeed = 9;
  UWideString theError;
  KDGameOptions theGame = KDNewGameOptions(2);
  theGame.mCheatCodes = inCheats ? 1 : 0;
  thePlay.mStarted = gGameState.StartGame(theGame, theError);
  if (!thePlay.mStarted || gPhysicsThread == nullptr) return thePlay;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  sCheatChecksums.Listen();
  thePlay.mGoldBefore = HostGold();
  RunTurns(0, kZeroTurn);
  thePlay.mGoldAfterCheat = HostGold();
  RunTurns(kZeroTurn, kCheatTurns);
  thePlay.mGoldAtEnd = HostGold();
  sCheatChecksums.Stop();
  thePlay.mChecksums = sCheatChecksums.Sums();
  return thePlay;
}

class KDCheatGameTest : public KDEntryGameTest {
 protected:
  KDCheatGameTest() : KDEntryGameTest("kdcheatgame") {}
};

TEST_F(KDCheatGameTest, CheatsTakeEffectInTheirTurnAlikeInTwoPlays) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  sPlays.clear();
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([] {
    sPlays.push_back(Play(true));
    sPlays.push_back(Play(true));
    sPlays.push_back(Play(false));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  ASSERT_EQ(KDMain(theOptions), 0);
  EXPECT_EQ(gCheatCodes, nullptr) << "the shutdown deleted the list";
  ASSERT_EQ(sPlays.size(), 3u);
  // A game without cheats ignores them.
  EXPECT_EQ(sPlays[2].mGoldAtEnd, sPlays[2].mGoldBefore);
  EXPECT_GT(sPlays[2].mGoldBefore, 0);
  sPlays.pop_back();
  for (const KDCheatPlay& thePlay : sPlays) {
    ASSERT_TRUE(thePlay.mStarted);
    EXPECT_TRUE(thePlay.mListMade);
    ASSERT_GE(thePlay.mGoldBefore, 0);
    EXPECT_EQ(thePlay.mGoldAfterCheat, thePlay.mGoldBefore + 1000);
    EXPECT_EQ(thePlay.mGoldAtEnd, 0);
    ASSERT_EQ(thePlay.mChecksums.size(), kCheatTurns);
  }
  for (uint32_t t = 0; t < kCheatTurns; ++t) {
    ASSERT_EQ(sPlays[0].mChecksums[t], sPlays[1].mChecksums[t]) << "turn " << t;
  }
}

}  // namespace kdcheatgame

// The online lobby's lists at their size in a busy channel: sorting 1,000
// channel players and writing their rows, sorting 500 game rooms and
// writing theirs (what a sort click or a listing refresh redraws).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kadrel/communications/KDGameSpyPeople.h"
#include "kadrel/communications/KDGameSpyRooms.h"

namespace {
// Times sorting two lobby lists and building their row texts from generated data. Fixed seeds give
// the same players and rooms on every run, so timings can be compared. Each pass sorts a fresh
// copy, because sorting in place would hand later passes a list already in order, and the copying
// is therefore part of the time. Both loops step through the sort choices, so the result is an
// average over them.
std::string BenchString(uint32_t inID) { return "text " + std::to_string(inID); }

std::vector<gsRoomMember> BenchPlayers(size_t inCount) {
  std::mt19937 theRandom(7);
  std::vector<gsRoomMember> thePlayers(inCount);
  for (size_t i = 0; i < inCount; ++i) {
    gsRoomMember& thePlayer = thePlayers[i];
    // The suffix cycles through {0}, {1} and {2}, so player 4 ends in {1}; the display nick is
    // then derived from this full form. Reordering the random draws in this loop changes the whole
    // data set.
    thePlayer.mChatNick = "player" + std::to_string(theRandom() % 100000) + "{" + std::to_string(i % 3) + "}";
    thePlayer.mDisplayNick = KDGSDisplayNickOf(thePlayer.mChatNick);
    thePlayer.mProfileId = static_cast<uint32_t>(i + 1);
    // Both ratings fall between 800 and 1599.
    thePlayer.mRatings.Set(0, static_cast<int32_t>(800 + theRandom() % 800));
    thePlayer.mRatings.Set(1, static_cast<int32_t>(800 + theRandom() % 800));
    // Buddy and ignored are drawn separately, at about one in 10 and one in 20, so a player can be
    // both.
    thePlayer.mIsBuddy = theRandom() % 10 == 0 ? 1 : 0;
    thePlayer.mIsIgnored = theRandom() % 20 == 0 ? 1 : 0;
    thePlayer.mStatus = static_cast<int32_t>(theRandom() % 3);
  }
  return thePlayers;
}

std::vector<gsGameStruct> BenchRooms(size_t inCount) {
  std::mt19937 theRandom(11);
  std::vector<gsGameStruct> theRooms;
  for (size_t i = 0; i < inCount; ++i) {
    // Braces evaluate their values from left to right, so the draws come in a fixed order and the
    // rooms stay the same between compilers.
    KDGSGameKeys theKeys{theRandom() % 4 == 0 ? "1" : "0", std::to_string(2 + theRandom() % 7), std::to_string(theRandom() % 4),
                         std::to_string(theRandom() % 5), std::to_string(theRandom() % 12), "host tip\nplayer\nplayer",
                         theRandom() % 5 == 0 ? "closedplaying" : "", static_cast<int32_t>(theRandom() % 900)};
    theRooms.push_back(KDGSGameFromKeys(i + 1, "room " + std::to_string(theRandom() % 100000), theKeys));
  }
  return theRooms;
}

void BM_SortAndWritePlayerRows(benchmark::State& ioState) {
  const std::vector<gsRoomMember> thePlayers = BenchPlayers(static_cast<size_t>(ioState.range(0)));
  int32_t theKind = 0;
  for (auto _ : ioState) {
    std::vector<gsRoomMember> theRows = thePlayers;
    KDGSSortPlayers(theRows, theKind);
    theKind = (theKind + 1) % 4;
    size_t theBytes = 0;
    // Profile ids run from 1 without repeats, so exactly one row is written with the flag set.
    for (const gsRoomMember& theRow : theRows) theBytes += KDGSPlayerRowText(theRow, theRow.mProfileId == 1).size();
    benchmark::DoNotOptimize(theBytes);
  }
}
BENCHMARK(BM_SortAndWritePlayerRows)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SortAndWriteRoomRows(benchmark::State& ioState) {
  const std::vector<gsGameStruct> theRooms = BenchRooms(static_cast<size_t>(ioState.range(0)));
  int32_t theColumn = 0;
  for (auto _ : ioState) {
    std::vector<gsGameStruct> theRows = theRooms;
    // Even columns sort with true and odd ones with false. As the column wraps at six, each column
    // keeps the same flag throughout.
    KDGSSortGameRooms(theRows, theColumn, theColumn % 2 == 0);
    theColumn = (theColumn + 1) % 6;
    size_t theBytes = 0;
    for (const gsGameStruct& theRow : theRows) theBytes += KDGSGameRowText(theRow, BenchString).size();
    benchmark::DoNotOptimize(theBytes);
  }
}
BENCHMARK(BM_SortAndWriteRoomRows)->Arg(500)->Unit(benchmark::kMicrosecond);
}  // namespace

// The lobby's start checks and countdown.
#include "kadrel/ui/KDLobbyStart.h"

#include <set>

#include "kadrel/ui/KDLobbyRows.h"

// Decides whether a set-up may start and times the host's countdown. The new-game check gathers
// every failure instead of stopping at the first: it counts players and humans, looks for shared
// colours, then compares teams with slot 0. The countdown keeps its own clock state: Start arms
// it, and each Update spends the time since the last one.
std::vector<uint32_t> KDLobbyCheckNewGameSetup(const KDGameOptions::PlayerSlots& inSlots, bool inMultiplayer) {
  std::vector<uint32_t> theFailures;
  uint32_t thePlaying = 0;
  uint32_t theHumans = 0;
  for (const KDPlayerSlotOptions& theSlot : inSlots) {
    if (KDLobbySlot::IsPlaying(theSlot)) ++thePlaying;
    if (KDLobbySlot::IsHuman(theSlot)) ++theHumans;
  }
  if (thePlaying < 2) theFailures.push_back(inMultiplayer ? kkdlsTooFewPlayersNetwork : kkdlsTooFewPlayersLocal);
  if (theHumans == 0) theFailures.push_back(kkdlsNoHuman);
  std::set<int32_t> theColours;
  for (const KDPlayerSlotOptions& theSlot : inSlots) {
    if (KDLobbySlot::Kind(theSlot) != kkdlkHuman) continue;
    // One id is added per repeat, so three humans of one colour add it twice. Observers and
    // computers are not compared.
    if (!theColours.insert(KDLobbySlot::Colour(theSlot)).second) theFailures.push_back(kkdlsSharedColour);
  }
  const int32_t theHostTeam = inSlots[0].mTeam;
  if (theHostTeam != 0) {
    bool theOtherSide = false;
    for (uint32_t i = 1; i < inSlots.size(); ++i) {
      const KDPlayerSlotOptions& theSlot = inSlots[i];
      if (!KDLobbySlot::IsPlaying(theSlot)) continue;
      // No team and the random team both count as another side, even when the host's own team is
      // random.
      if (theSlot.mTeam == 0 || theSlot.mTeam == KDPlayerSlotOptions::kkdpsRandomTeam || theSlot.mTeam != theHostTeam) {
        theOtherSide = true;
      }
    }
    if (!theOtherSide) theFailures.push_back(kkdlsOneTeam);
  }
  return theFailures;
}

std::vector<uint32_t> KDLobbyCheckTransfers(const KDGameOptions::PlayerSlots& inSlots) {
  // Slot 0 is skipped, and several running transfers still give one id.
  for (uint32_t i = 1; i < inSlots.size(); ++i) {
    if (KDLobbySlot::IsHuman(inSlots[i]) && KDLobbySlot::TransferID(inSlots[i]) != 0) return {kkdlsTransferRunning};
  }
  return {};
}

uint32_t KDLobbyCountHumans(const KDGameOptions::PlayerSlots& inSlots) {
  uint32_t theCount = 0;
  for (const KDPlayerSlotOptions& theSlot : inSlots) theCount += KDLobbySlot::IsHuman(theSlot) ? 1 : 0;
  return theCount;
}

void KDLobbyCountdown::Start(uint32_t inNow) {
  mRemaining = kkdlcLengthMs;
  mLastTime = inNow;
  mFirstUpdate = true;
  mRunning = true;
}

void KDLobbyCountdown::Reset(uint32_t inNow) {
  mRemaining = 0;
  mLastTime = inNow;
  mFirstUpdate = true;
  mRunning = false;
}

bool KDLobbyCountdown::Update(uint32_t inNow, const std::function<void(uint32_t, bool)>& inSendSecond,
                              const std::function<void()>& inBeginLoading) {
  if (!mRunning) return false;
  // Unsigned subtraction stays right when the millisecond clock wraps past zero.
  const uint32_t theElapsed = inNow - mLastTime;
  mLastTime = inNow;
  if (theElapsed < mRemaining) {
    // A whole second boundary was crossed: say how many were left.
    if ((mRemaining - theElapsed) / 1000 < mRemaining / 1000 && inSendSecond) {
      inSendSecond(mRemaining / 1000, mFirstUpdate);
    }
    mRemaining -= theElapsed;
    mFirstUpdate = false;
    return true;
  }
  // The state is cleared first, so inBeginLoading already sees the countdown stopped.
  mRemaining = 0;
  mRunning = false;
  if (inBeginLoading) inBeginLoading();
  return true;
}

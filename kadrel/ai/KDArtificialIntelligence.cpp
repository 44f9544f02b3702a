// The computer-player scheduler.
#include "kadrel/ai/KDArtificialIntelligence.h"

#include <cstddef>

#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/world/KDWorld.h"

// Spreads the computer players' thinking over the game clock by giving one list entry a turn
// whenever the due time is reached. RebuildComputerPlayerList fills the list and resets the round,
// so RestoreSchedule must follow it. Update advances the index and due time, while Forget keeps
// the index in step when a player leaves. The list holds plain pointers, so a player must be
// forgotten before it is destroyed.
KDArtificialIntelligence* gArtificialIntelligence = nullptr;

void KDArtificialIntelligence::RebuildComputerPlayerList(const KDWorld& inWorld) {
  mComputerPlayers.clear();
  for (uint32_t i = 0; i < inWorld.mNumberOfPlayers && i < RTSWorld::kMaxPlayers; ++i) {
    const KDPlayer* const thePlayer = inWorld.GetKDPlayer(i);
    KDComputerPlayer* const theComputer = thePlayer != nullptr ? thePlayer->mComputerPlayer : nullptr;
    if (theComputer != nullptr && theComputer->mConvertToHumanPlayer == 0) mComputerPlayers.push_back(theComputer);
  }
  // An empty list keeps the previous interval.
  if (!mComputerPlayers.empty()) mUpdateInterval = kThinkPeriod / static_cast<uint32_t>(mComputerPlayers.size());
  mNextUpdateTime = 0;
  mNextIndex = 0;
}

void KDArtificialIntelligence::RestoreSchedule(const KDAISchedule& inSchedule) {
  mNextUpdateTime = inSchedule.mNextUpdateTime;
  mNextIndex = inSchedule.mNextIndex < mComputerPlayers.size() ? inSchedule.mNextIndex : 0;
}

void KDArtificialIntelligence::Update(uint32_t inNow) {
  if (inNow < mNextUpdateTime || mComputerPlayers.empty()) return;
  // A list that shrank under the index starts again at its first player.
  if (mNextIndex >= mComputerPlayers.size()) mNextIndex = 0;
  KDComputerPlayer* const thePlayer = mComputerPlayers[mNextIndex];
  if (thePlayer->mActiveComputerPlayer != 0) thePlayer->Update(inNow);
  mNextIndex += 1;
  if (mNextIndex == mComputerPlayers.size()) mNextIndex = 0;
  // Counted from the current time, not the old due time, so a late tick delays later turns instead
  // of bunching them up.
  mNextUpdateTime = inNow + mUpdateInterval;
}

void KDArtificialIntelligence::Forget(const KDComputerPlayer* inPlayer) {
  // Walking backwards keeps the positions still to be visited valid after an erase.
  for (size_t i = mComputerPlayers.size(); i-- > 0;) {
    if (mComputerPlayers[i] != inPlayer) continue;
    mComputerPlayers.erase(mComputerPlayers.begin() + static_cast<std::ptrdiff_t>(i));
    // Only a removal before the index shifts it: with index 2, removing entry 0 gives 1, while
    // removing entry 2 leaves 2, now the following player.
    if (mNextIndex > i) mNextIndex -= 1;
  }
}

uint32_t KDArtificialIntelligence::CountActiveComputerPlayers() const {
  uint32_t theCount = 0;
  for (const KDComputerPlayer* thePlayer : mComputerPlayers) theCount += thePlayer->mActiveComputerPlayer != 0 ? 1 : 0;
  return theCount;
}

void KDArtificialIntelligence::OnHumanEpochReached(const KDPlayer& inHuman) {
  for (KDComputerPlayer* thePlayer : mComputerPlayers) {
    if (thePlayer->mCivilizationManager != nullptr && !thePlayer->mCivilizationManager->mMeetingResourceRequirements)
      thePlayer->ScheduleEpochCatchUp(inHuman);
  }
}

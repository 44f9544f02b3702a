// The game-end check of every tick and the wonder victory of a team.
#include <algorithm>
#include <utility>

#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// World-table entry whose sixth word is the wonder countdown, seconds.
constexpr int64_t kWonderCountdownEntry = 34;

}  // namespace

KDScenarioManager* KDWorld::GetScenarioManager() const {
  // A saved game's section object stands in until the scenario file
  // section reads the manager itself.
  return dynamic_cast<KDScenarioManager*>(mPerGameObjects[kkdpgScenarioManager].get());
}

int32_t KDWorld::CheckGameEnd() {
  const uint32_t theCount = mNumberOfPlayers < kMaxPlayers ? mNumberOfPlayers : kMaxPlayers;
  int32_t theResult = kGameGoesOn;
  int32_t theHumans = 0;
  bool theHumansPlayed = false;  ///< some slot holds a human, in play or not
  std::vector<std::pair<uint32_t, int32_t>> theSettled;
  const auto Settle = [&](uint32_t inIndex, int32_t inOutcome) {
    ResignPlayer(inOutcome == kRemainingWin, inIndex);
    GetKDPlayer(inIndex)->SetGameOverState(inOutcome);
  };
  if (mStandardVictory) {
    for (KDTeam& theTeam : mTeams) {
      const int32_t theOutcome = theTeam.CheckVictory();
      if (theOutcome == 0) continue;
      for (uint32_t thePlayer : theTeam.GetPlayers()) theSettled.emplace_back(thePlayer, theOutcome);
      theResult = kRemainingLose;
    }
  }
  if (theResult != kRemainingLose) {
    for (uint32_t i = 1; i < theCount; ++i) {
      KDPlayer* thePlayer = GetKDPlayer(i);
      if (thePlayer == nullptr) continue;
      if (thePlayer->mHasLeft == 0) {
        if (mStandardVictory && thePlayer->mKeyUnitCount <= 0) Settle(i, kRemainingLose);
        if (thePlayer->IsHuman()) ++theHumans;
      }
      if (thePlayer->mGameOverState == 1) theResult = kRemainingLose;
      if (thePlayer->IsHuman()) theHumansPlayed = true;
    }
  }
  if (theResult != kRemainingLose) {
    if (!theHumansPlayed) {
      // Computer players alone from the start: the rest would all be
      // declared victorious at the first check, before anyone has played.
      // Such a game is fought out as one with humans is: it ends when one
      // team is left (or none), and goes on without standard victory.
      if (!mStandardVictory || mTeams.size() > 1) return kGameGoesOn;
      if (!mTeams.empty()) {
        for (uint32_t thePlayer : mTeams.front().GetPlayers()) theSettled.emplace_back(thePlayer, kRemainingWin);
      }
      theResult = kRemainingLose;
    } else if (theHumans == 0) {
      theResult = kRemainingWin;
      for (uint32_t i = 1; i < theCount; ++i) {
        const KDPlayer* thePlayer = GetKDPlayer(i);
        if (thePlayer != nullptr && thePlayer->mGameOverState == 1) theResult = kRemainingLose;
      }
    } else if (mStandardVictory && mTeams.size() == 1) {
      for (uint32_t thePlayer : mTeams.front().GetPlayers()) theSettled.emplace_back(thePlayer, kRemainingWin);
      theResult = kRemainingLose;
    } else {
      return kGameGoesOn;
    }
  }
  // Team lists come from saved games: a number outside the slots is skipped.
  for (const auto& [theIndex, theOutcome] : theSettled) {
    const KDPlayer* thePlayer = theIndex < theCount ? GetKDPlayer(theIndex) : nullptr;
    if (thePlayer != nullptr && thePlayer->mGameOverState == 0) Settle(theIndex, theOutcome);
  }
  for (uint32_t i = 1; i < theCount; ++i) {
    const KDPlayer* thePlayer = GetKDPlayer(i);
    if (thePlayer != nullptr && thePlayer->mGameOverState == 0 && thePlayer->mHasLeft == 0) Settle(i, theResult);
  }
  return theResult;
}

bool KDVCWonder::HasEnoughWonders() const {
  if (gWorld.mWondersRequired <= 0) return false;
  size_t theWonders = 0;
  for (uint32_t theNumber : mTeam->GetPlayers()) {
    if (const KDPlayer* thePlayer = gWorld.GetKDPlayer(theNumber)) theWonders += thePlayer->mCompletedWonders.size();
  }
  return theWonders >= static_cast<size_t>(gWorld.mWondersRequired);
}

KDPlayer* KDVCWonder::FindTeamWithEnoughWonders(int32_t& outRemainingSeconds) const {
  outRemainingSeconds = 0;
  if (!HasEnoughWonders()) return nullptr;
  const auto theRequired = static_cast<size_t>(gWorld.mWondersRequired);
  std::vector<std::pair<uint32_t, uint32_t>> theCompletions;  // (time, player number)
  for (uint32_t theNumber : mTeam->GetPlayers()) {
    const KDPlayer* thePlayer = gWorld.GetKDPlayer(theNumber);
    if (thePlayer == nullptr) continue;
    const size_t theTaken = std::min(theRequired, thePlayer->mCompletedWonders.size());
    for (size_t i = 0; i < theTaken; ++i) theCompletions.emplace_back(thePlayer->mCompletedWonders[i].second, theNumber);
  }
  std::sort(theCompletions.begin(), theCompletions.end());
  const auto& [theCompletionTime, theNumber] = theCompletions[theRequired - 1];
  // Signed: a countdown that ran past zero (a completion time after the
  // clock after a reload, or a long pause) still reads 0 and ends the game.
  const int64_t theElapsed = (static_cast<int64_t>(KDGetGameClock()) - static_cast<int64_t>(theCompletionTime)) / 1000;
  const int64_t theRemaining = static_cast<int64_t>(KDWorldTable::GetIntValue(kWonderCountdownEntry)) - theElapsed;
  outRemainingSeconds = theRemaining > 0 ? static_cast<int32_t>(theRemaining) : 0;
  return gWorld.GetKDPlayer(theNumber);
}

int32_t KDVCWonder::Check() {
  if (gWorld.mCinematic) return 0;
  int32_t theRemaining = 0;
  return FindTeamWithEnoughWonders(theRemaining) != nullptr && theRemaining == 0 ? 1 : 0;
}

ESResult KDVCWonder::Restore(uint32_t /*inMajor*/, uint32_t /*inMinor*/, FSBasicFile& /*inFile*/) { return keseOK; }

// The report of a finished game, read from the world and its end-of-game
// summary on the simulation thread.
#include "kadrel/communications/KDGameSpy.h"

#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/physics/KDPhysicsWorldWalk.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

// Collects what the report needs into plain values, so that building and sending it no longer
// touch the world. Options give the game's settings, the end-of-game summary gives times and
// teams, and each player's statistics give the counts. The summary is built here first, because
// the player loop reads its rows.
KDGameSpyReportGame KDGameSpyReportFromWorld() {
  KDGameSpyReportGame theGame;
  // Without set-up options these fields keep their defaults.
  if (const KDGameOptions* theOptions = gWorld.mSetupOptions; theOptions != nullptr) {
    theGame.mMapType = theOptions->mRandomMapTypeIndex;
    theGame.mMapSize = theOptions->mMapSize;
    theGame.mGameVariant = theOptions->mGameVariant;
    theGame.mStartingResources = theOptions->mStartingResources;
    theGame.mStartingEpoch = theOptions->mStartingEpoch;
  }
  theGame.mTeams = !gWorld.mTeams.empty();
  gWorld.BuildGameSummary();
  const KDGameSummary& theSummary = gWorld.mGameSummary;
  theGame.mGameTime = theSummary.mEndTime;
  // Starts at 1, leaving out slot 0; empty slots are skipped as well.
  for (uint32_t theIndex = 1; theIndex < KDPlayerSlotCount(); ++theIndex) {
    const KDPlayer* thePlayer = gWorld.GetKDPlayer(theIndex);
    if (thePlayer == nullptr) continue;
    KDGameSpyReportPlayer theEntry;
    theEntry.mName = thePlayer->mName.ToUTF8();
    theEntry.mCivilization = thePlayer->GetCivilizationNumber();
    theEntry.mDropped = thePlayer->mWasDropped != 0;
    theEntry.mOutcome = thePlayer->mGameOverState;
    theEntry.mHuman = !thePlayer->IsComputerPlayer();
    // The behaviour record's index is not kept by the computer player yet: column 0.
    if (thePlayer->mComputerPlayer != nullptr) theEntry.mDifficulty = thePlayer->mComputerPlayer->mDifficultyLevel;
    // The full game length stands unless a summary row holds a leave time. A player who left at
    // 90000 ms of a 600000 ms game gets 90000.
    theEntry.mTimeInGame = theSummary.mEndTime;
    for (const KDPlayerStatisticsEntry& theRow : theSummary.mEntries) {
      if (theRow.mPlayerID != theIndex) continue;
      if (theRow.mLeaveTime != 0) theEntry.mTimeInGame = theRow.mLeaveTime;
      theEntry.mTeam = theRow.mTeam;
    }
    const KDPlayerStatistics& theStatistics = thePlayer->mStatistics;
    auto theHighest = [&theStatistics](uint32_t inIndex) {
      // The unsigned count is capped before the conversion, so 3000000000 becomes 2147483647 and
      // not a negative number.
      return static_cast<int32_t>(std::min<uint32_t>(theStatistics.GetStatMaximum(inIndex), INT32_MAX));
    };
    theEntry.mUnitsKilled = theHighest(3);
    theEntry.mUnitsLost = theHighest(4);
    // Statistics 7 to 11 fill entries 0 to 4, which BuildGameReport writes in the order food,
    // wood, gold, stone, steel.
    for (uint32_t k = 0; k < 5; ++k) theEntry.mProduced[k] = theHighest(7 + k);
    theEntry.mSpeedA = theHighest(20);
    theEntry.mSpeedB = theHighest(21);
    theGame.mPlayers.push_back(std::move(theEntry));
  }
  return theGame;
}

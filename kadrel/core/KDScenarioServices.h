// What the core does when a scenario ends and when a player is to be set
// upon by the computer players: the campaign progress of the scenario in play
// is recorded, and the computer players at war with the player attack it.
// Both run on the simulation thread.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"

class KDGameOptions;
class TSThread;

/// The campaign scenario being played; mNumber 0 while no campaign is.
struct KDCampaignInPlay {
  UWideString mCampaign;  ///< the package name, without ".kda"
  UWideString mScenario;  ///< the scenario's name in the package's list
  int32_t mNumber = 0;    ///< the package checksum the progress file is named with
};
extern KDCampaignInPlay gCampaignInPlay;

/// A game whose options name a campaign (text 1 set and valid: a new
/// campaign scenario, or a saved campaign game loaded) makes it the campaign
/// in play: the package, its scenario (text 2) and the package's checksum.
/// Any other game (or a name that is no plain file name, or a package not
/// found) has no campaign in play, so that its end records nothing.
void KDTakeCampaignInPlay(const KDGameOptions& inOptions);

/// The user-interface message that a scenario has finished: (1, outcome).
inline constexpr uint32_t kkduiScenarioFinished = 1050;
/// The user name the campaign progress is kept under.
inline constexpr const char* kkdDefaultProgressUser = "default";

/// The mailbox that hears of finished scenarios (the user interface's);
/// null: nobody is told.
void KDSetScenarioEndMailbox(TSThread* inMailbox);

/// A scenario's end was reached with inOutcome. In a campaign the scenario
/// is recorded in the progress of user "default", with the local player's
/// campaign variables, and the interface is told. Returns the progress
/// write's result (keseOK outside a campaign).
ESResult KDFinishScenario(int32_t inOutcome);

/// The game has ended for this machine with the local player's game-over
/// state inLocalState (1 won, 2 lost). When inCampaign names the campaign
/// in play, a won scenario is added to the progress of user "default" (the
/// earlier progress kept), and, whatever the outcome, the interface is told
/// (1050 with the state, asking for the next scenario). Returns the
/// progress write's result (keseOK when nothing is written).
ESResult KDFinishCampaignGame(int32_t inLocalState, const UWideString& inCampaign);

/// Every computer player (index 1 on) still in the game, other than
/// inPlayer, that is at war with inPlayer attacks it; with inAlsoAllies
/// those allied with it stop attacking it.
void KDAttackPlayer(uint32_t inPlayer, bool inAlsoAllies);

// A computer player that has fallen far behind in a single-player game
// offers to resign when it loses a unit. The offer belongs to the
// interface thread: it is posted there, and the person's answer travels as
// a resignation message to every player.
#include <mutex>
#include <utility>

#include "engine/es/ESDebugOut.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kOneOpponentText = 34822;
constexpr uint32_t kOpponentsText = 34821;

// Presentation: set by the interface when it starts, read by the simulation.
std::mutex sPosterLock;
KDCPResignationOfferPoster sPoster;

void PostOffer(const KDCPResignationOffer& inOffer) {
  KDCPResignationOfferPoster thePoster;
  {
    std::lock_guard<std::mutex> theGuard(sPosterLock);
    thePoster = sPoster;
  }
  if (thePoster) {
    thePoster(inOffer);
    return;
  }
  ESDebugOut("Computer player %u offers to resign (text %u); no interface to ask.\n", inOffer.mPlayerNumber,
             inOffer.mTextID);
}
}  // namespace

void KDSetResignationOfferPoster(KDCPResignationOfferPoster inPoster) {
  std::lock_guard<std::mutex> theGuard(sPosterLock);
  sPoster = std::move(inPoster);
}

void KDComputerPlayer::OfferResignation(KDUnit* inUnit, bool inFlag, bool inByConversion, KDUnit* inKiller) {
  (void)inUnit;
  if (inFlag || inByConversion || mActiveComputerPlayer == 0 || mResignationCheckEnabled == 0) return;
  const KDGameOptions* const theOptions = gWorld.mGameOptions;
  if (theOptions == nullptr || theOptions->mVictoryChangeAllowed == 0 || gWorld.mNetworkSession) return;
  if (gWorld.mClearing) return;
  if (KDPlayersHaveMutualStanceZero(this, gWorld.GetLocalPlayer())) return;
  const KDPlayer* const theKiller = inKiller != nullptr ? inKiller->GetOwner() : nullptr;
  if (inKiller != nullptr && (theKiller == nullptr || !theKiller->IsHuman())) return;
  const int32_t theHumans = GetLargestHumanPopulation(GetBasePopulationLimit(true));
  const int32_t theOwn = GetPopulation(false, true);
  if (!(GetResignationPercent() * static_cast<float>(theHumans) > static_cast<float>(theOwn))) return;
  mResignationCheckEnabled = 0;
  KDCPResignationOffer theOffer;
  theOffer.mPlayerNumber = mNumber;
  const uint32_t theActive = gArtificialIntelligence != nullptr ? gArtificialIntelligence->CountActiveComputerPlayers() : 0;
  theOffer.mTextID = theActive == 1 ? kOneOpponentText : kOpponentsText;
  theOffer.mPlayerName = mName;
  PostOffer(theOffer);
}

// Scenario end and the computer players' attack order.
#include "kadrel/core/KDScenarioServices.h"

#include <vector>

#include "engine/ts/TSThread.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDCampaignProgress.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

KDCampaignInPlay gCampaignInPlay;

namespace {
TSThread* sScenarioEndMailbox = nullptr;
constexpr int32_t kDefeated = 2;
}  // namespace

void KDSetScenarioEndMailbox(TSThread* inMailbox) { sScenarioEndMailbox = inMailbox; }

void KDTakeCampaignInPlay(const KDGameOptions& inOptions) {
  gCampaignInPlay = KDCampaignInPlay{};
  UWideString theCampaign;
  // The name may come from a saved game and becomes the package's path.
  if (!inOptions.GetText1(theCampaign) || !KDIsPlainFileName(theCampaign)) return;
  const uint32_t theChecksum = KDGetCampaignPackageChecksum(UWideString(kkdCampaignsFolder) + theCampaign +
                                                            UWideString(kkdCampaignArchiveExtension));
  if (theChecksum == 0) return;
  gCampaignInPlay = KDCampaignInPlay{theCampaign, inOptions.mText2, static_cast<int32_t>(theChecksum)};
}

ESResult KDFinishScenario(int32_t inOutcome) {
  // The editor's test game and the end of a network session come with the
  // interface and the session handling; here only a campaign reacts.
  if (gCampaignInPlay.mNumber == 0) return keseOK;
  KDCampaignProgress::Variables theVariables{};
  if (const KDPlayer* theLocal = gWorld.GetLocalPlayer(); theLocal != nullptr) {
    theVariables = theLocal->mCampaignVariables;
  }
  // The earlier progress is read first so that the file keeps it; a file
  // that cannot be read is written afresh.
  KDCampaignProgress theProgress;
  theProgress.Read(UWideString(kkdDefaultProgressUser), gCampaignInPlay.mCampaign, gCampaignInPlay.mNumber);
  const ESResult theResult = theProgress.Write(UWideString(kkdDefaultProgressUser), gCampaignInPlay.mCampaign,
                                               gCampaignInPlay.mScenario, gCampaignInPlay.mNumber, theVariables);
  if (sScenarioEndMailbox != nullptr) {
    sScenarioEndMailbox->Post(kkduiScenarioFinished, 1, static_cast<uintptr_t>(static_cast<uint32_t>(inOutcome)));
  }
  return theResult;
}

ESResult KDFinishCampaignGame(int32_t inLocalState, const UWideString& inCampaign) {
  // The world's options name the campaign of a campaign game; a campaign
  // started earlier in the program does not count for another kind of game.
  if (gCampaignInPlay.mNumber == 0 || inCampaign.IsEmpty() || !(inCampaign == gCampaignInPlay.mCampaign)) {
    return keseOK;
  }
  ESResult theResult = keseOK;
  if (inLocalState == 1) {
    KDCampaignProgress::Variables theVariables{};
    if (const KDPlayer* theLocal = gWorld.GetLocalPlayer(); theLocal != nullptr) {
      theVariables = theLocal->mCampaignVariables;
    }
    KDCampaignProgress theProgress;
    theProgress.Read(UWideString(kkdDefaultProgressUser), gCampaignInPlay.mCampaign, gCampaignInPlay.mNumber);
    theResult = theProgress.Write(UWideString(kkdDefaultProgressUser), gCampaignInPlay.mCampaign,
                                  gCampaignInPlay.mScenario, gCampaignInPlay.mNumber, theVariables);
  }
  if (sScenarioEndMailbox != nullptr) {
    sScenarioEndMailbox->Post(kkduiScenarioFinished, static_cast<uintptr_t>(static_cast<uint32_t>(inLocalState)), 1);
  }
  return theResult;
}

void KDAttackPlayer(uint32_t inPlayer, bool inAlsoAllies) {
  std::vector<KDPlayer*> theAllies;
  for (uint32_t theIndex = 1; theIndex < gWorld.mNumberOfPlayers; ++theIndex) {
    KDPlayer* thePlayer = gWorld.GetKDPlayer(theIndex);
    if (theIndex == inPlayer || thePlayer == nullptr || !thePlayer->IsComputerPlayer() ||
        thePlayer->mGameOverState == kDefeated) {
      continue;
    }
    if (thePlayer->IsHostileToward(inPlayer)) {
      thePlayer->AttackPlayer(inPlayer);
    } else {
      theAllies.push_back(thePlayer);
    }
  }
  if (!inAlsoAllies) return;
  for (KDPlayer* theAlly : theAllies) theAlly->StopAttackingPlayer(inPlayer);
}

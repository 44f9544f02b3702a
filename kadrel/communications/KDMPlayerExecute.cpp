// What the player, economy and diplomacy messages do: tribute, stances,
// resignations, chat and its routing, flares and the epoch advance.
#include <array>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "engine/tm/TMTime.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTribute.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDTeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The resources of a tribute in wire order.
constexpr std::array<int32_t, 5> kTributeKinds{2, 5, 6, 4, 3};
constexpr int32_t kGameOverDefeated = 2;
constexpr int32_t kFlareEvent = 3;
constexpr uint32_t kChatTypeOfSender = 4;
/// Chat prefixes by type 0 to 3, and for a sender who resigned.
constexpr std::array<int32_t, 4> kChatPrefixes{7174, 7171, 7172, 7173};
constexpr int32_t kResignedChatPrefix = 7202;
constexpr int32_t kActionIdle = 5000;

/// The player at a world index that a peer chose; null out of range.
KDPlayer* PlayerAtIndex(uint32_t inIndex) {
  if (inIndex >= gWorld.mNumberOfPlayers || inIndex >= RTSWorld::kMaxPlayers) return nullptr;
  return gWorld.GetKDPlayer(inIndex);
}

bool HasResigned(const KDPlayer& inPlayer) { return inPlayer.mHasLeft != 0 || inPlayer.mGameOverState == kGameOverDefeated; }

/// Whether a line of the chat type from the sender reaches the player.
bool ChatReaches(const KDPlayer& inSender, const KDPlayer& inPlayer, uint32_t inType) {
  switch (inType) {
    case 0: return true;
    case 1: return !inSender.IsHostileToward(&inPlayer);
    case 2: return inSender.IsHostileToward(&inPlayer);
    case 3: {
      const uint32_t theNumber = inPlayer.GetNumber();
      return theNumber < inSender.mChatRecipients.size() && inSender.mChatRecipients[theNumber] != 0;
    }
    default: return false;
  }
}
}  // namespace

void KDMPayTribute::Execute() {
  KDPlayer* thePayer = gWorld.FindPlayerByID(mSource);
  KDPlayer* theReceiver = PlayerAtIndex(mReceiverIndex);
  if (thePayer == nullptr || theReceiver == nullptr) return;
  for (size_t i = 0; i < kTributeKinds.size(); ++i) {
    if (mAmounts[i] != 0) mAmounts[i] = KDPayTributeResource(*thePayer, *theReceiver, kTributeKinds[i], mAmounts[i]);
  }
  if (mEmptyTreasury) {
    for (int32_t theKind = KDPlayer::kFirstResource; theKind <= KDPlayer::kLastResource; ++theKind) {
      thePayer->SetResourceAmount(theKind, 0);
    }
  }
}

void KDMSetDiplomaticStance::Execute() {
  const KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || mOtherIndex < 0 || PlayerAtIndex(static_cast<uint32_t>(mOtherIndex)) == nullptr) return;
  gWorld.SetDiplomaticStance(theSender->GetNumber(), static_cast<uint32_t>(mOtherIndex), static_cast<int32_t>(mStance));
}

void KDMResign::Execute() {
  if (gCommunications != nullptr && gCommunications->IsMigrating()) return;
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || HasResigned(*theSender)) return;
  gWorld.ResignPlayer(false, theSender->GetNumber());
  theSender->SetGameOverState(kGameOverDefeated);
}

void KDMCPResignation::Execute() {
  KDPlayer* thePlayer = PlayerAtIndex(mPlayerIndex);
  // Only a computer player gives up this way: a human resigns himself.
  if (!mResign || thePlayer == nullptr || !thePlayer->IsComputerPlayer() || HasResigned(*thePlayer)) return;
  gWorld.ResignPlayer(false, mPlayerIndex);
  for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    KDComplexUnit* theComplex = static_cast<KDUnit*>(theUnit)->mComplexUnit;
    if (theComplex == nullptr || theComplex->mHitPoints <= 0) continue;
    theComplex->ClearPendingTargets();
    theComplex->ClearGoals(0);
    theComplex->SetAction(kActionIdle);
    if (theComplex->mUnitClass != nullptr) theComplex->mUnitClass->DispatchAction(theComplex);
  }
  thePlayer->SetGameOverState(kGameOverDefeated);
}

void KDMInGameChat::Execute() {
  const KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  if (mSystem) {
    if (mTargetPlayerID == -1 || (theLocal != nullptr && mTargetPlayerID == theLocal->mCommID)) {
      KDPostToInterface({kkdipGameMessage, static_cast<int32_t>(mStringID), -1, mText, UWideString()});
    }
    return;
  }
  if (theSender == nullptr) return;
  // A typed line reaches the scenario's chat tests on every machine, whoever
  // it was shown to, so each plays the same triggers; the sender's own echo
  // only shows it, outside the simulation.
  KDScenarioManager* const theScenario = mEcho ? nullptr : gWorld.GetScenarioManager();
  if (theScenario != nullptr) {
    theScenario->AddPlayerChatLine(static_cast<int32_t>(theSender->GetNumber()), mText);
  }
  if (theLocal == nullptr) return;
  const uint32_t theType = mChatType == kChatTypeOfSender ? static_cast<uint32_t>(theSender->mChatType) : mChatType;
  bool theShown = mEcho;
  if (!mEcho) {
    theShown = theSender != theLocal && theSender->mCommID != RTSPlayer::kNoCommID &&
               ChatReaches(*theSender, *theLocal, theType);
  }
  if (!theShown || (HasResigned(*theSender) && !HasResigned(*theLocal))) return;
  int32_t thePrefix = theType < kChatPrefixes.size() ? kChatPrefixes[theType] : 0;
  if (HasResigned(*theSender)) thePrefix = kResignedChatPrefix;
  KDPostToInterface({kkdipGameMessage, thePrefix, static_cast<int32_t>(theSender->GetNumber()), mText, theSender->mName});
}

void KDMSelectPlayerChatType::Execute() {
  if (KDPlayer* theSender = gWorld.FindPlayerByID(mSource)) theSender->mChatType = static_cast<int32_t>(mChatType);
}

void KDMSelectCustomPlayerForChat::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || mPlayerIndex >= theSender->mChatRecipients.size()) return;
  theSender->mChatRecipients[mPlayerIndex] = mOn ? 1 : 0;
}

void KDMSendFlare::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr) return;
  const KDEventTile theTile{mX, mY};
  theSender->mEvents.AddPointEvent(theTile, theTile, kFlareEvent, theSender, UWideString(), false, 1);
  bool theLocalSees = theSender->IsLocalPlayer();
  const KDTeam* theTeam = theSender->GetTeam();
  if (theTeam != nullptr) {
    for (uint32_t theNumber : theTeam->GetPlayers()) {
      KDPlayer* theAlly = gWorld.GetKDPlayer(theNumber);
      if (theAlly != nullptr && theAlly != theSender) {
        theAlly->mEvents.AddPointEvent(theTile, theTile, kFlareEvent, theSender, UWideString(), false, 1);
        theLocalSees = theLocalSees || theAlly->IsLocalPlayer();
      }
    }
  }
  // The minimap blinks where the flare went up, for its own side only.
  if (theLocalSees && gMiniMap != nullptr) gMiniMap->AddFlare(static_cast<float>(mX), static_cast<float>(mY), TMGetTime());
}

void KDMIncrementEpic::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender != nullptr && theSender->mTechTree != nullptr) theSender->mTechTree->AdvanceEpoch();
}

void KDMEdictProposal::Execute() {
  constexpr uint16_t kVoteValue = 15;
  gWorld.StartEdictVote(mEdictID, kVoteValue);
}

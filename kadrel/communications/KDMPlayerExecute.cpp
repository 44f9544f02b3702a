// What the player, economy and diplomacy messages do: tribute, stances,
// resignations, chat and its routing, flares and the epoch advance.
#include <array>
#include <initializer_list>
#include <string>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "engine/tm/TMTime.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTribute.h"
#include "kadrel/scenario/KDSMStrings.h"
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

/// Notice texts.
constexpr int32_t kTributeReceivedFrom = 31600;
constexpr int32_t kStanceNotice = 31601;
constexpr int32_t kTributePaidTo = 31602;
constexpr int32_t kResignedNotice = 31808;
constexpr int32_t kStanceAllied = 29513;
constexpr int32_t kStanceEnemy = 29514;
/// The words of resources 2 to 6.
constexpr int32_t kFirstResourceWord = 30116;
/// Where each resource 2 to 6 lies in a tribute's wire order.
constexpr std::array<size_t, 5> kTributeShownOrder{0, 4, 3, 1, 2};

/// The string table's text (the core installs the lookup when it opens).
std::string Text(int32_t inStringID) { return KDSMGetString(static_cast<uint32_t>(inStringID)).ToUTF8(); }

/// The string's "%s" places filled in order; names come from players and
/// go in literally.
std::string Formatted(int32_t inStringID, std::initializer_list<std::string> inValues) {
  std::string theLine = Text(inStringID);
  size_t theAt = 0;
  for (const std::string& theValue : inValues) {
    theAt = theLine.find("%s", theAt);
    if (theAt == std::string::npos) break;
    theLine.replace(theAt, 2, theValue);
    theAt += theValue.size();
  }
  return theLine;
}

/// A notice shown here in the player's colour under its name.
void PostPlayerNotice(const KDPlayer& inPlayer, const std::string& inText) {
  KDPostToInterface({kkdipGameMessage, 0, static_cast<int32_t>(inPlayer.GetNumber()), UWideString(inText), inPlayer.mName});
}

/// The tribute notice, on the payer's and the receiver's machines only.
void PostTributeNotice(const KDPlayer& inPayer, const KDPlayer& inReceiver, const std::array<int32_t, 5>& inPaid) {
  std::string theLine;
  if (inPayer.IsLocalPlayer()) {
    theLine = Text(kTributePaidTo) + " " + inReceiver.mName.ToUTF8() + " ";
  } else if (inReceiver.IsLocalPlayer()) {
    theLine = inPayer.mName.ToUTF8() + " " + Text(kTributeReceivedFrom) + " ";
  } else {
    return;
  }
  bool theFirst = true;
  for (size_t i = 0; i < kTributeShownOrder.size(); ++i) {
    const int32_t theAmount = inPaid[kTributeShownOrder[i]];
    if (theAmount <= 0) continue;
    if (!theFirst) theLine += ", ";
    theLine += std::to_string(theAmount) + " " + Text(kFirstResourceWord + static_cast<int32_t>(i));
    theFirst = false;
  }
  if (!theFirst) PostPlayerNotice(inPayer, theLine);
}

/// The resignation notice in white.
void PostResignedNotice(const KDPlayer& inPlayer) {
  KDPostToInterface({kkdipGameMessage, kResignedNotice, -1, inPlayer.mName});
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
  PostTributeNotice(*thePayer, *theReceiver, mAmounts);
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
  const KDPlayer* theOther = PlayerAtIndex(static_cast<uint32_t>(mOtherIndex));
  PostPlayerNotice(*theSender, Formatted(kStanceNotice, {theSender->mName.ToUTF8(), Text(mStance != 0 ? kStanceEnemy : kStanceAllied),
                                                         theOther->mName.ToUTF8()}));
}

void KDMResign::Execute() {
  if (gCommunications != nullptr && gCommunications->IsMigrating()) return;
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || HasResigned(*theSender)) return;
  gWorld.ResignPlayer(false, theSender->GetNumber());
  theSender->SetGameOverState(kGameOverDefeated);
  if (!theSender->IsLocalPlayer()) PostResignedNotice(*theSender);
}

void KDMCPResignation::Execute() {
  KDPlayer* thePlayer = PlayerAtIndex(mPlayerIndex);
  // Only a computer player gives up this way: a human resigns himself.
  if (!mResign || thePlayer == nullptr || !thePlayer->IsComputerPlayer() || HasResigned(*thePlayer)) return;
  gWorld.ResignPlayer(false, mPlayerIndex);
  PostResignedNotice(*thePlayer);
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

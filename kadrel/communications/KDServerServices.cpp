// The host's in-game services: drop reports, lag, the loading steps, the
// edict vote, migration notices, the out-of-sync report, recording and
// playback at the start of the game, transfer status, and the host's
// handling of what the engine delivers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "engine/es/ESDebugOut.h"
#include "engine/ne/NEEngineMessages.h"
#include "engine/ne/NEWire.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Turns what arrives at the host into shared messages, which reach the machines as input or
// broadcasts, and into posts to the host's interface. FilterIncomingMessage decides whether a
// message goes on. HandleEngineMessage takes what is delivered to the host itself and passes the
// types it doesn't treat to HandleImmediateInput, which executes those it has no case for. Loading
// runs as a chain: the start-loading answers are gathered, then the main-screen answers, and the
// start message that follows leads to StartRecordingOrPlayback. The answer counters and the edict
// tally last across calls and are reset as a round closes, so a late or repeated call must not
// find them half cleared.
uint32_t NowMilliseconds() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}
}  // namespace

// Works from a communications id. Losing the host's id ends the game; losing another id drops that
// player from the world, and its slot stays registered when inKept is set. An id without a player
// changes nothing in the world, but the sound still plays unless inSilent is set.
void KDServer::ReportPlayerDropped(uint8_t inPlayer, uint8_t inKept, uint8_t inOutOfSync, uint8_t inSilent) {
  if (mEnded) return;
  if (inPlayer == kNEAddressServer) {
    // Set before the posts, so that later drop reports return at the top and the end of the game
    // is posted once.
    mEnded = true;
    if (inSilent == 0) PostToInterface({kkdipMessageBox, inOutOfSync != 0 ? 31710 : 31711});
    PostToInterface({kkdipEndOfGame});
  } else {
    KDPlayer* const thePlayer = gWorld.FindPlayerByID(inPlayer);
    if (thePlayer != nullptr) {
      PostToInterface({kkdipChatLine, inOutOfSync != 0 ? 31708 : 30612, 0, thePlayer->mName});
      // Two numberings meet here: the slot is released by communications id, while the world drops
      // by player number.
      if (inKept == 0) UnregisterSlot(inPlayer);
      gWorld.DropPlayer(thePlayer->mNumber);
    }
  }
  if (inSilent == 0) PlayWarningSound(inOutOfSync != 0 ? 1 : 3);
}

void KDServer::HandlePlaybackEnded() {
  if (mPlayingBack) PostToInterface({kkdipPlaybackEnded});
}

// Kinds 1 to 3 have a sound; another value posts nothing.
void KDServer::PlayWarningSound(int32_t inKind) {
  const char* const theSound = inKind == 1 ? "OutOfSynch.wav" : inKind == 2 ? "Resending.wav" : inKind == 3 ? "Booted.wav" : nullptr;
  if (theSound != nullptr) PostToInterface({kkdipSound, 0, 0, UWideString(theSound)});
}

// The value sent has two meanings. In a running game it is the bit mask of the lagging players'
// numbers; in game state 0 or 1 it is how many ids were passed in. Players 1 and 3 lagging give 5
// in the game, but 2 before it. Outside both cases nothing is sent.
void KDServer::SendLagStatus(const std::vector<uint8_t>& inPlayers, bool inForce) {
  uint16_t theValue = 0;
  if (IsGameRunning()) {
    std::vector<uint32_t> theNumbers;
    for (uint8_t theID : inPlayers) {
      const KDPlayer* const thePlayer = gWorld.FindPlayerByID(theID);
      if (thePlayer != nullptr) theNumbers.push_back(thePlayer->mNumber);
    }
    theValue = MakeLagBits(theNumbers);
    // An unchanged mask is not sent again unless forced. mLagBitsSent lets the first mask through
    // even when it is 0 and so equals a zero mSentLagBits; a later 0 goes out as a change, which
    // tells the machines that the lag is over.
    if (mLagBitsSent && theValue == mSentLagBits && !inForce) return;
    mSentLagBits = theValue;
    mLagBitsSent = true;
  } else if (GetGameState() <= 1) {
    theValue = static_cast<uint16_t>(inPlayers.size());
    // No earlier value is compared here: each call with players in the list sends, and an empty
    // list needs inForce.
    if (inPlayers.empty() && !inForce) return;
  } else {
    return;
  }
  auto* theStatus = new KDMLagStatus(theValue, inForce);
  theStatus->mSource = kNEAddressServer;
  SendMessageToAll(*theStatus);
  theStatus->Dereference();
}

// Player n sets bit n - 1, so 1, 3 and 8 give 1 + 4 + 128 = 133. Numbers outside 1 to 8 are
// skipped, which also keeps 0 from making a huge shift; a repeated number sets the same bit again.
uint16_t KDServer::MakeLagBits(const std::vector<uint32_t>& inPlayerNumbers) {
  uint16_t theBits = 0;
  for (uint32_t theNumber : inPlayerNumbers) {
    if (theNumber >= 1 && theNumber <= 8) theBits = static_cast<uint16_t>(theBits | (1u << (theNumber - 1)));
  }
  return theBits;
}

// Tells every machine which communications id now plays which player number, then restarts the
// game. The slot lines must go out before KDMGameRestarting, so that the ids are known when play
// resumes.
void KDServer::SendMigrationSlotInfo() {
  SetMessageManagerLowestCTs(GetCurrentCommunicationsTick() - 1);
  AllowNewPlayers(false);
  std::vector<std::pair<uint32_t, uint8_t>> theIDs;
  uint32_t theMachines = GetConnectedPlayerCount();
  // A filled mMigrationIDs takes precedence over the world's players. Its entries with kNoCommID
  // are still sent as slot lines but don't count as machines: ids 0 < n for two players and
  // kNoCommID for a third give theMachines = 2.
  if (!mMigrationIDs.empty()) {
    theIDs.assign(mMigrationIDs.begin(), mMigrationIDs.end());
    theMachines = static_cast<uint32_t>(std::count_if(
        theIDs.begin(), theIDs.end(), [](const auto& inEntry) { return inEntry.second != RTSPlayer::kNoCommID; }));
  } else {
    // Player number 0 is left out, and computer players have no machine to name.
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer != nullptr && thePlayer->IsHuman()) theIDs.emplace_back(p, thePlayer->mCommID);
    }
  }
  // The new host's own line first: until it runs, the lost host's player
  // still answers for the host's messages, and after it this one does.
  std::stable_partition(theIDs.begin(), theIDs.end(),
                        [](const auto& inEntry) { return inEntry.second == kNEAddressServer; });
  // The partition is stable, so the other players keep their order: if player 2 has the host's id,
  // players 1, 2, 3 are sent as 2, 1, 3.
  for (const auto& [theNumber, theID] : theIDs) {
    auto* theInformation = new KDMMigrationSlotInfo(static_cast<uint8_t>(theNumber), theID);
    ProcessLocalUserInput(theInformation, kNEAddressAll);
    theInformation->Dereference();
  }
  // The game goes on with the machines that are still here: a host left
  // alone plays it as single play.
  KDCommunications::mGameRunning = theMachines > 1;
  // Follows the flag set just above, so both agree: two machines left keep the multiplayer
  // session, one turns it off.
  gWorld.mMultiplayerSession = KDCommunications::mGameRunning;
  PostToInterface({kkdipChatLine, 30634});
  PostToInterface({kkdipGameRestarts});
  auto* theRestart = new KDMGameRestarting();
  ProcessLocalUserInput(theRestart, kNEAddressAll);
  theRestart->Dereference();
  mGameStarted = true;
}

// Expects the full year and a month from 1. The values 2004, 3, 9, 14, 5, 7 give "OOS 2004.03.09 -
// 14h.05m.07s.kds". Zero padding makes names sort by time, and snprintf cuts an overlong name
// instead of overrunning the buffer.
std::string KDServer::MakeOutOfSynchReportName(int32_t inYear, int32_t inMonth, int32_t inDay, int32_t inHour,
                                               int32_t inMinute, int32_t inSecond) {
  char theName[64];
  std::snprintf(theName, sizeof theName, "OOS %4d.%02d.%02d - %02dh.%02dm.%02ds%s", inYear, inMonth, inDay, inHour,
                inMinute, inSecond, ".kds");
  return theName;
}

void KDServer::WriteOutOfSynchReport() {
  const std::time_t theNow = std::time(nullptr);
  std::tm theLocal{};
  localtime_r(&theNow, &theLocal);
  // std::tm counts years from 1900 and months from 0, hence the two corrections.
  const std::string theName = MakeOutOfSynchReportName(theLocal.tm_year + 1900, theLocal.tm_mon + 1, theLocal.tm_mday,
                                                       theLocal.tm_hour, theLocal.tm_min, theLocal.tm_sec);
  const uint32_t theTicks = gPhysicsThread != nullptr ? gPhysicsThread->mTicksExecuted : 0;
  auto* theSave = new KDMLoadOrSaveGame(UWideString(theName), NowMilliseconds(), false, true, theTicks, false);
  theSave->mSource = kNEAddressServer;
  // Addressed to the host alone, where HandleEngineMessage executes the save; the other machines
  // are not asked for one.
  SendMessageTo(kNEAddressServer, *theSave);
  theSave->Dereference();
}

// Sends the slot in place of the id, because HandleImmediateInput reads mSlot from a status whose
// source is the host.
void KDServer::ReportTransferStatus(uint8_t inPlayer, uint8_t inStatus, uint32_t inAmount, uint8_t inKind) {
  const uint32_t theSlot = LookUpSlotOfPlayerId(inPlayer);
  auto* theStatus = new NEMXferStatus(inAmount, inKind, static_cast<uint8_t>(theSlot), inStatus);
  ProcessLocalUserInput(theStatus, kNEAddressAll);
  theStatus->Dereference();
}

// Runs a player-information change and ignores other types. HandleImmediateInput calls it for
// joiners' changes.
void KDServer::ProcessPendingInput(NEMessage& inMessage) {
  if (inMessage.mType == KDMPlayerInformation::kID) inMessage.Execute();
}

// Nothing is sent during playback, so no fresh input mixes with the recorded input. Without a
// local player the order names player 0.
void KDServer::SendDefaultUnitBehavior() {
  if (mRecordPlayback.GetState() == NERecordPlayback::kPlayingBack) return;
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  auto* theBehavior = new KDMDefaultUnitBehavior(theLocal != nullptr ? theLocal->mNumber : 0, 0, true);
  ProcessLocalUserInput(theBehavior, kNEAddressAll);
  theBehavior->Dereference();
}

uint32_t KDServer::GetPhysicsTick() const { return gPhysicsThread != nullptr ? gPhysicsThread->mTicksExecuted : 0; }

// Counts one vote per voter and closes the vote once as many votes are cast as players are
// connected. The count goes by votes, not weight, so a vote of weight 0 helps to close the tally
// without moving it. With three players, yes, no, yes gives 2 to 1 and passes; yes, no and an
// abstention gives 1 to 1 and fails.
void KDServer::RecordEdictVote(uint8_t inVoter, bool inYes, uint16_t inWeight) {
  if (mEdict.mEdict == 0 || !mEdict.mVoted.insert(inVoter).second) return;
  ++mEdict.mCast;
  if (inYes) {
    mEdict.mYes = static_cast<uint16_t>(mEdict.mYes + inWeight);
  } else {
    mEdict.mNo = static_cast<uint16_t>(mEdict.mNo + inWeight);
  }
  if (mEdict.mCast < GetConnectedPlayerCount()) return;
  // A tie fails.
  auto* theEnacted = new KDMNewEdictEnacted({mEdict.mEdict, mEdict.mYes, mEdict.mNo}, mEdict.mYes > mEdict.mNo);
  theEnacted->mSource = kNEAddressServer;
  BroadcastMessage(*theEnacted);
  theEnacted->Dereference();
  // Clears the edict number and the voters together. Later votes are then ignored until a proposal
  // opens a new tally, and the abstention loop in FilterIncomingMessage stops.
  mEdict = EdictTally();
}

// Gathers one answer per responder and moves all machines to the main screen when the last one is
// in. Stood-in answers raise the number awaited: three connected players and one stood-in answer
// need four.
void KDServer::HandleStartLoadingResponse(uint8_t inResponder, uint8_t inPlayerNumber, uint8_t inSlot) {
  // A count of zero marks the first answer of a round, so what an earlier round left is cleared
  // here.
  if (mStartLoadingAnswers == 0) {
    mStartLoadingAnswered.clear();
    mPlayerNumbers.clear();
  }
  if (!mStartLoadingAnswered.insert(inResponder).second) return;
  ++mStartLoadingAnswers;
  // An answer with number 255 counts towards the total but gives no player number to map to an id.
  if (inPlayerNumber != 255) mPlayerNumbers[inPlayerNumber] = LookUpPlayerIdOfSlot(inSlot);
  if (mStartLoadingAnswers < GetConnectedPlayerCount() + mStoodInAnswers) return;
  // Uses mPlayerNumbers, so it has to wait until the last answer has added its entry.
  SendPlayerSlotInfo();
  mLoadingWaitKind = 2;
  mStartLoadingAnswers = 0;
  auto* theMainScreen = new KDMLoadMainScreen(0);
  ProcessLocalUserInput(theMainScreen, kNEAddressAll);
  theMainScreen->Dereference();
}

// Second half of the loading chain. A responder is counted once, and number 255 is remembered as
// answered without raising the count. The start message sent at the end is what brings
// HandleImmediateInput to StartRecordingOrPlayback.
void KDServer::HandleLoadMainScreenResponse(uint8_t inResponder, uint8_t inPlayerNumber) {
  if (mMainScreenAnswers == 0) mMainScreenAnswered.clear();
  if (!mMainScreenAnswered.insert(inResponder).second) return;
  if (inPlayerNumber != 255) ++mMainScreenAnswers;
  if (mMainScreenAnswers + mStoodInAnswers < GetConnectedPlayerCount() + mStoodInAnswers) return;
  auto* theStart = new NEMValueMessage(kNEMStartGame, NowMilliseconds());
  ProcessLocalUserInput(theStart, kNEAddressAll);
  theStart->Dereference();
  mLoadingWaitKind = 0;
  SetGameState(2);
  mMainScreenAnswers = 0;
}

// True lets the message go on. False stops it here, either because the host has dealt with it, as
// with votes and connection requests, or because its sender may not send it.
bool KDServer::FilterIncomingMessage(NEMessage& inMessage) {
  switch (inMessage.mType) {
    case kNEMClientReconnectionRequest:
      HandleReconnectionRequest(static_cast<NEMClientReconnectionRequest&>(inMessage));
      return false;
    case kNEMClientConnectionRequest: {
      auto& theRequest = static_cast<NEMClientConnectionRequest&>(inMessage);
      // Replaced before the request is handled, so nothing recorded for the slot's earlier
      // connection carries over to the new one.
      mConnectionRecords[theRequest.mRequestingSlot] = ConnectionRecord{};
      HandleConnectionRequest(theRequest);
      return false;
    }
    case kNEMClientConnectionRequestResponse:
      // Booted and removed answers addressed to the host stop here; answers to other machines pass
      // whatever their code.
      if (inMessage.mDestination == kNEAddressServer) {
        const uint8_t theCode = static_cast<NEMClientConnectionRequestResponse&>(inMessage).mCode;
        return theCode != kkdccBooted && theCode != kkdccRemoved;
      }
      return true;
    case kNEMPauseRequest:
      PostToInterface({kkdipPause, inMessage.mSource});
      return false;
    case KDMEdictProposal::kID: {
      // A new proposal closes the open vote: who has not voted abstains.
      if (mEdict.mEdict != 0) {
        // Ids are tried from 1 with weight 0 until the tally closes. With four connected and two
        // yes votes cast, two abstentions bring the count to 4 and the edict passes 2 to 0. The
        // counter is wider than the id because a uint8_t would never reach 256.
        for (uint32_t theID = 1; theID < 256 && mEdict.mEdict != 0; ++theID) {
          if (mEdict.mVoted.count(static_cast<uint8_t>(theID)) == 0) RecordEdictVote(static_cast<uint8_t>(theID), true, 0);
        }
      }
      mEdict = EdictTally();
      mEdict.mEdict = static_cast<KDMEdictProposal&>(inMessage).mEdictID;
      return true;
    }
    case KDMEdictVote::kID: {
      auto& theVote = static_cast<KDMEdictVote&>(inMessage);
      // A vote counts for its sender alone.
      if (theVote.mVoter == inMessage.mSource) RecordEdictVote(theVote.mVoter, theVote.mVote != 0, 1);
      return false;
    }
    case KDMLoadOrSaveGameResponse::kID:
      LogResponse(inMessage);
      return false;
    case KDMGameOptions::kID:
      return inMessage.mSource == kNEAddressServer;  // a joiner never sets the options
    case KDMStartLoading::kID:
    case KDMPlayerSlotInfo::kID:
    case KDMUpdatePingStat::kID:
    case KDMMigrationSlotInfo::kID:
    case KDMGameRestarting::kID:
    case KDMLoadMainScreen::kID:
    case KDMLagStatus::kID:
    case KDMFullGameOptions::kID:
      // These types steer loading, slots and options for every machine, so a copy from a joiner is
      // dropped.
      return inMessage.mSource == kNEAddressServer;
    case KDMFullPlayerInformation::kID:
      // A joiner may describe the slot it sits in and no other.
      return inMessage.mSource == kNEAddressServer ||
             LookUpSlotOfPlayerId(inMessage.mSource) == static_cast<KDMFullPlayerInformation&>(inMessage).mSlotIndex;
    case KDMPlayerInformation::kID: {
      // Checked again where it runs; refused here, it reaches no machine.
      const int32_t theSlot = static_cast<KDMPlayerInformation&>(inMessage).mSlot;
      if (MayChangeSlot(inMessage.mSource, theSlot)) return true;
      ESDebugOut("KDServer: machine %u may not change slot %d; its change is not relayed\n",
                 unsigned{inMessage.mSource}, static_cast<int>(theSlot));
      return false;
    }
    case KDMStartLoadingResponse::kID:
      // The answers are counted by responder id. If a machine could name another, it would use up
      // that machine's answer and the loading step could close too early.
      return static_cast<KDMStartLoadingResponse&>(inMessage).mResponderID == inMessage.mSource;
    case KDMLoadMainScreenResponse::kID:
      return static_cast<KDMLoadMainScreenResponse&>(inMessage).mResponderID == inMessage.mSource;
    default:
      return true;
  }
}

void KDServer::HandleEngineMessage(NEMessage& inMessage) {
  switch (inMessage.mType) {
    case kNEMClientConnectionRequestResponse: {
      // Only the host's own answers are delivered here.
      const auto& theResponse = static_cast<NEMClientConnectionRequestResponse&>(inMessage);
      // Kept from the admission answer; the other codes leave the slot as it was.
      if (theResponse.mCode == kkdccAdmitted) mAdmittedSlot = theResponse.mSlot;
      // The host's seat may be written after its lobby opened: the lobby
      // then gives the host's row its events, as it does a joiner's.
      if (theResponse.mCode == kkdccInitialDataComplete) PostToInterface({kkdipInitialDataComplete});
      break;
    }
    case kNEMRemovePlayer:
      // A machine's notice that it leaves: the source is the sender's
      // connection, stamped by the engine, so a machine removes only itself.
      if (IsPlayerOfThisGame(inMessage.mSource)) {
        PostToInterface({kkdipRemovePlayer, inMessage.mSource,
                         static_cast<int32_t>(static_cast<NEMValueMessage&>(inMessage).mValue & 0xFF)});
      }
      break;
    case kNEMPlayerInput:
      QueueTurnBundle(static_cast<NEMPlayerInput&>(inMessage), kNEAddressServer);
      break;
    case kNEMPlayerConnectionCheckResponse: {
      // The answer carries the time its check was sent.
      TSCriticalSectionGuard theGuard(mSearchForSlotLock);
      const uint32_t theSlot = LookUpSlotOfPlayerId(inMessage.mSource);
      // Must come before mPlayerSlots is indexed: an id without a slot in the table ends here.
      if (theSlot >= KDGameOptions::kkdgoNumberOfSlots) break;
      // Unsigned subtraction stays right when the millisecond counter wraps: sent at 4294967290
      // and answered at 10 gives 16.
      const float theRoundTrip = static_cast<float>(NowMilliseconds() - static_cast<NEMValueMessage&>(inMessage).mValue);
      if (KDSetupOptions() == nullptr) break;
      KDGameOptions& theOptions = *KDSetupOptions();
      // Held to the end of the case, so it also covers the ProcessLocalUserInput call below.
      TSReadLockGuard theOptionsGuard(*theOptions.GetLock());
      const int32_t theState = theOptions.mPlayerSlots[theSlot].mState;
      if (theState != kkdssHuman && theState != kkdssComputer) break;
      auto* thePing = new KDMUpdatePingStat(static_cast<uint8_t>(theSlot), theRoundTrip);
      ProcessLocalUserInput(thePing, kNEAddressAll);
      thePing->Dereference();
      break;
    }
    case kNEMPlayerID: {
      const uint32_t theNumber = static_cast<NEMValueMessage&>(inMessage).mValue;
      if (theNumber < gWorld.mNumberOfPlayers) {
        // Links the player number in the message to the sender's connection. FindPlayerByID and
        // the migration list depend on this id.
        if (KDPlayer* const thePlayer = gWorld.GetKDPlayer(theNumber); thePlayer != nullptr) thePlayer->mCommID = inMessage.mSource;
      }
      break;
    }
    case KDMLoadOrSaveGame::kID:
    case KDMLagStatus::kID:
      inMessage.Execute();
      break;
    default:
      HandleImmediateInput(inMessage);
      break;
  }
}

// Handles input in the order it is delivered. Types without a case are executed, so a type that
// must not run on the host needs its own case here.
void KDServer::HandleImmediateInput(NEMessage& inMessage) {
  switch (inMessage.mType) {
    case kNEMClientConnectionRequestResponse:
      if (static_cast<NEMClientConnectionRequestResponse&>(inMessage).mCode == kkdccInitialDataComplete) {
        PostToInterface({kkdipInitialDataComplete});
      }
      break;
    case kNEMStartGame:
      StartRecordingOrPlayback();
      break;
    case kNEMXferStatus: {
      const auto& theStatus = static_cast<NEMXferStatus&>(inMessage);
      // Status 3 from a joiner ends its transfer; the same status from the host is just shown.
      if (theStatus.mStatus == 3 && inMessage.mSource != kNEAddressServer) AbortXfer(inMessage.mSource);
      // A joining machine's own answer names it by its player id; the
      // lobby's rows are slots.
      const int32_t theSlot = inMessage.mSource != kNEAddressServer
                                  ? static_cast<int32_t>(LookUpSlotOfPlayerId(inMessage.mSource))
                                  : static_cast<int32_t>(theStatus.mSlot);
      PostToInterface({kkdipTransferStatus, theStatus.mStatus, theSlot});
      break;
    }
    case KDMFullPlayerInformation::kID: {
      if (inMessage.mSource == kNEAddressServer) break;
      const auto& theInformation = static_cast<KDMFullPlayerInformation&>(inMessage);
      if (theInformation.mSlotIndex >= KDGameOptions::kkdgoNumberOfSlots) break;
      if (KDSetupOptions() == nullptr) break;
      KDGameOptions& theOptions = *KDSetupOptions();
      // Taken after the range and null checks and held while the fields are written, so readers
      // under the lock never see a half-changed slot.
      TSWriteLockGuard theGuard(*theOptions.GetLock());
      KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[theInformation.mSlotIndex];
      theSlot.mTeam = theInformation.mTeam;
      theSlot.mCivilization = theInformation.mCivilization;
      // The slot options keep the colour in mValueD.
      theSlot.mValueD = theInformation.mColour;
      theSlot.mFlag2 = theInformation.mFlagB;
      PostToInterface({kkdipSlotChanged, static_cast<int32_t>(theInformation.mSlotIndex), kkdipWholeSlot});
      break;
    }
    case KDMPlayerInformation::kID:
      // The host wrote its own change when it made it; a joiner's change
      // is written here, in the order every machine gets it.
      if (inMessage.mSource != kNEAddressServer) ProcessPendingInput(inMessage);
      break;
    // Ignored on purpose of this case alone: without it the default would execute the message.
    case 0xBF:
      break;
    default:
      inMessage.Execute();
      break;
  }
}

namespace {
/// The largest recording header read: the version text and the set-up
/// block are far smaller.
constexpr uint32_t kMaxRecordingHeader = 1u << 20;
}  // namespace

// Checks a recording's header and remembers where its ids begin; playback itself starts in
// StartRecordingOrPlayback. The total counts the two size fields too: 8 bytes of sizes, 20 of
// version text and 100 of set-up give 128, so the ids fill bytes 128 to 143 and the file needs at
// least 144.
bool KDServer::PreparePlayback(const std::string& inPath) {
  std::ifstream theFile(inPath, std::ios::binary);
  uint8_t theSizes[8] = {};
  // A missing file or one shorter than 8 bytes fails here, before a member is changed.
  if (!theFile.read(reinterpret_cast<char*>(theSizes), sizeof theSizes)) return false;
  uint32_t theTotal = 0;
  uint32_t theVersionSize = 0;
  NEWireReader theReader(theSizes, sizeof theSizes);
  theReader.U32(theTotal);
  theReader.U32(theVersionSize);
  theFile.seekg(0, std::ios::end);
  // The order of the checks below matters: the version size is bounded before 8 is added and the
  // total before 16 is added, so neither 32-bit sum can wrap.
  const auto theFileSize = static_cast<uint64_t>(theFile.tellg());
  // The header holds the version text and the set-up block; the players'
  // ids and the bundles follow it.
  if (theVersionSize > kMaxRecordingHeader || theTotal < theVersionSize + 8 || theTotal > kMaxRecordingHeader ||
      theTotal + 16 > theFileSize) {
    return false;
  }
  mRecordingFile = inPath;
  // A nonzero position is also the sign, in StartRecordingOrPlayback, that a playback is wanted.
  mPlaybackPosition = theTotal;
  return true;
}

// Runs when the start message is delivered: it opens the recording or the playback, moves the game
// to state 3 and tells the interface to begin.
void KDServer::StartRecordingOrPlayback() {
  // A further start message during playback must not read the ids or open the playback again.
  if (mPlaybackPosition != 0 && mRecordPlayback.GetState() == NERecordPlayback::kPlayingBack) return;
  // The count includes player number 0, so 3 means players 1 and 2 and a running network game,
  // while 2 means one player alone.
  KDCommunications::mGameRunning = gWorld.mNumberOfPlayers > 2;
  // The ids are appended first, since the bundles follow them in the file; if that fails, no
  // recording is started.
  if (!mRecordFile.empty() && AppendRecordedPlayerIDs()) mRecordPlayback.RecordMode(mRecordFile, true);
  if (mPlaybackPosition != 0) {
    // The players' ids follow the header; the bundles follow them.
    std::ifstream theFile(mRecordingFile, std::ios::binary);
    theFile.seekg(mPlaybackPosition);
    for (uint32_t p = 1; p <= 16 && theFile; ++p) {
      // A byte is read for each of the 16 places, even past the world's last player, to keep the
      // ids in step. At the end of the file get() returns a negative value, which is not stored,
      // and the failed stream also keeps PlaybackMode from being called.
      const int theID = theFile.get();
      KDPlayer* const thePlayer = p < gWorld.mNumberOfPlayers ? gWorld.GetKDPlayer(p) : nullptr;
      if (theID >= 0 && thePlayer != nullptr) thePlayer->mCommID = static_cast<uint8_t>(theID);
    }
    // Skips the 16 id bytes: a header of 128 bytes puts the first bundle at 144.
    if (theFile) mRecordPlayback.PlaybackMode(mRecordingFile, mPlaybackPosition + 16);
    gKDWatchOnly = 1;
  }
  SetGameState(3);
  mGameStarted = true;
  // Held here, while the start's own bundle is delivered and before any
  // turn of ticks is sent: the interface hears of the begin only later.
  if (mHoldAtBegin.exchange(false) && mPlayerCount <= 1 && !IsMigrating()) {
    // The exchange clears mHoldAtBegin even when the player count or a migration then rules out
    // the pause, so one request never carries over to a later start.
    ESDebugOut("KDServer: the game stands at its begin for the interface\n");
    PauseGame(kNEAddressServer);
  }
  PostToInterface({kkdipBegin});
  DropUnconnectedPlayers();
}

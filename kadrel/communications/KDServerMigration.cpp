// The host that took a lost host's place: the machines of the game
// reconnect under their own ids, every machine is brought to the last turn
// any of them received, and the game runs on from there.
#include "kadrel/communications/KDServer.h"

#include <algorithm>

#include "engine/es/ESDebugOut.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

void KDServer::KeepMigrationTurns(const std::vector<std::vector<uint8_t>>& inBundles) {
  for (const std::vector<uint8_t>& theBytes : inBundles) {
    if (theBytes.size() < NEMessage::kHeaderSize || NEMessage::sConstructors[kNEMPlayerInput] == nullptr) continue;
    NEMessage* const theMessage =
        NEMessage::sConstructors[kNEMPlayerInput](theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    if (theMessage == nullptr) continue;
    const auto& theBundle = static_cast<NEMPlayerInput&>(*theMessage);
    if (theBundle.mTicks != NEMPlayerInput::kNoTicks) mMigrationTurns.emplace(theBundle.mTurn, theBytes);
    theMessage->Dereference();
  }
}

void KDServer::HandleReconnectionRequest(NEMClientReconnectionRequest& inRequest) {
  const uint8_t theConnection = inRequest.mRequestingSlot;
  const auto theAwaited = mAwaitedReconnections.find(inRequest.mClientID);
  // Only a machine of this game that proves the game password comes back,
  // and only as the player it was.
  if (mMigrationFinished || theAwaited == mAwaitedReconnections.end() ||
      theAwaited->second != inRequest.mPlayerIndex || !inRequest.ProofMatches(mPassword) ||
      inRequest.mVersion != gVersionString.ToUTF8() ||
      inRequest.mDataChecksum != std::to_string(gBinaryChecksumManager.GetChecksum(false)) ||
      !AdoptConnection(theConnection, inRequest.mClientID)) {
    ESDebugOut("KDServer: a reconnection of %u is refused\n", unsigned{inRequest.mClientID});
    RefuseConnection(theConnection, kkdccGameStarted);
    return;
  }
  const uint8_t theID = inRequest.mClientID;
  SendResponse(theID, kkdccAdmitted, static_cast<uint8_t>(inRequest.mPlayerIndex));
  KeepMigrationTurns(inRequest.mKeptTurns);
  mMigrationLastTurns[theID] = inRequest.mLastTurn;
  mAwaitedReconnections.erase(theAwaited);
  ESDebugOut("KDServer: machine %u reconnected at turn %u\n", unsigned{theID}, unsigned{inRequest.mLastTurn});
  // Once its admission went out: the missed turns follow it.
  if (mAwaitedReconnections.empty()) RunOnNetworkThread([this] { FinishMigration(); });
}

void KDServer::FinishMigration() {
  if (mMigrationFinished) return;
  mMigrationFinished = true;
  AllowNewPlayers(false);
  ReserveIDs({});
  // Who did not come back is gone.
  for (const auto& [theID, theNumber] : mAwaitedReconnections) mMigrationIDs[theNumber] = RTSPlayer::kNoCommID;
  mAwaitedReconnections.clear();
  uint32_t theLast = 0;
  for (const auto& [theID, theTurn] : mMigrationLastTurns) theLast = std::max(theLast, theTurn);
  // Every machine runs the turns it missed, in order, before the new ones.
  const auto theMissed = [&](uint32_t inFrom) {
    std::vector<std::vector<uint8_t>> theBundles;
    for (auto theAt = mMigrationTurns.upper_bound(inFrom); theAt != mMigrationTurns.end() && theAt->first <= theLast;
         ++theAt) {
      theBundles.push_back(theAt->second);
    }
    return theBundles;
  };
  for (const auto& [theID, theTurn] : mMigrationLastTurns) {
    if (theTurn >= theLast) continue;
    std::vector<std::vector<uint8_t>> theBundles = theMissed(theTurn);
    if (theID != kNEAddressServer) {
      SendMissedTurns(theID, std::move(theBundles));
      continue;
    }
    for (const std::vector<uint8_t>& theBytes : theBundles) {
      NEMessage* const theMessage =
          NEMessage::sConstructors[kNEMPlayerInput](theBytes.data(), static_cast<uint32_t>(theBytes.size()));
      if (theMessage == nullptr) continue;
      QueueTurnBundle(static_cast<NEMPlayerInput&>(*theMessage), mMigrationOwnID);
      theMessage->Dereference();
    }
  }
  mMigrationTurns.clear();
  ESDebugOut("KDServer: the migrated game goes on after turn %u with %u machines\n", unsigned{theLast},
             unsigned{GetConnectedPlayerCount()});
  // The new ids go first, then what this machine's player did meanwhile.
  TSCriticalSectionGuard theGuard(mSelection.mFastSelectionLock);
  mHoldingLocalInputs = false;
  std::vector<std::pair<NEMessage*, uint8_t>> theHeld;
  theHeld.swap(mHeldLocalInputs);
  ContinueGame(theLast);
  SendMigrationSlotInfo();
  for (auto& [theInput, theDestination] : theHeld) {
    ProcessLocalUserInput(theInput, theDestination);
    theInput->Dereference();
  }
}

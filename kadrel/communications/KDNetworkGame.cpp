// Opening and closing a network game.
#include <set>

#include "kadrel/communications/KDNetworkGame.h"

#include "engine/es/ESDebugOut.h"
#include "engine/ne/NEEngineMessages.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {
void DropFromTurnStream(uint8_t inPlayer, uint8_t inKept, uint8_t inOutOfSync, uint8_t inSilent) {
  if (gCommunications != nullptr) gCommunications->ReportPlayerDropped(inPlayer, inKept, inOutOfSync, inSilent);
}

/// Puts inCommunications in place of the machine's object and connects the
/// simulation's answers to it.
void Install(KDCommunications* inCommunications, const UWideString& inName) {
  KDReplaceCommunications(inCommunications);
  NEMPlayerDropped::sHandler = &DropFromTurnStream;
  gWorld.mNetworkSession = true;
  gWorld.mMultiplayerSession = false;
  gWorld.mLocalPlayerName = inName;
}

NEMClientConnectionRequest MakeRequest(const UWideString& inName) {
  NEMClientConnectionRequest theRequest;
  theRequest.mName = inName.ToUTF8();
  theRequest.mVersion = gVersionString.ToUTF8();
  theRequest.mDataChecksum = std::to_string(gBinaryChecksumManager.GetChecksum(false));
  return theRequest;
}
}  // namespace

KDServer* KDHostNetworkGame(const UWideString& inName, const std::string& inPassword, uint16_t inPort,
                            const std::string& inStartupDirectory, bool inMultiplayer, const std::string& inAddress) {
  auto* theServer = new KDServer(inName, inMultiplayer);
  theServer->mPassword = inPassword;
  theServer->mStartupDirectory = inStartupDirectory;
  if (theServer->Listen(inPort, inAddress) != keseOK) {
    delete theServer;
    return nullptr;
  }
  Install(theServer, inName);
  // The host's own machine asks for its place like any other.
  theServer->RunOnNetworkThread([theServer, inName] {
    NEMClientConnectionRequest theRequest = MakeRequest(inName);
    theRequest.mRequestingSlot = kNEAddressServer;
    theServer->FilterIncomingMessage(theRequest);
  });
  return theServer;
}

KDServer* KDPlayBackRecordedGame(const std::string& inPath, const UWideString& inName,
                                 const std::string& inStartupDirectory) {
  auto* theServer = new KDServer(inName, false);
  theServer->mStartupDirectory = inStartupDirectory;
  // Nobody joins a playback: the host listens on loopback only for its
  // turn clock.
  if (!theServer->PreparePlayback(inPath) || theServer->Listen(0, "127.0.0.1") != keseOK) {
    delete theServer;
    return nullptr;
  }
  theServer->AllowNewPlayers(false);
  Install(theServer, inName);
  theServer->mPlayingBack = true;
  // The watching machine takes its place as a one-machine game's host does,
  // and answers the loading steps as that host.
  theServer->RunOnNetworkThread([theServer, inName] {
    NEMClientConnectionRequest theRequest = MakeRequest(inName);
    theRequest.mRequestingSlot = kNEAddressServer;
    theServer->FilterIncomingMessage(theRequest);
  });
  return theServer;
}

KDClient* KDJoinNetworkGame(const std::string& inHost, uint16_t inPort, const UWideString& inName,
                            const std::string& inPassword, const std::string& inStartupDirectory) {
  auto* theClient = new KDClient();
  theClient->mStartupDirectory = inStartupDirectory;
  Install(theClient, inName);
  if (theClient->Connect(inHost, inPort, MakeRequest(inName), inPassword) != keseOK) {
    KDEndNetworkGame();
    return nullptr;
  }
  return theClient;
}

KDClient* KDBeginJoiningNetworkGame(const std::string& inHost, uint16_t inPort, const UWideString& inName,
                                    const std::string& inPassword, const std::string& inStartupDirectory) {
  auto* theClient = new KDClient();
  theClient->mStartupDirectory = inStartupDirectory;
  Install(theClient, inName);
  theClient->mPendingConnection = 1;
  theClient->ReportConnectionState(1);
  theClient->BeginConnect(inHost, inPort, MakeRequest(inName), inPassword, [theClient](ESResult inResult) {
    // Only a connection still awaited reports; a given-up one ends quietly.
    const bool theAwaited = theClient->mPendingConnection.exchange(0) != 0;
    if (inResult == keseOK && theAwaited) {
      theClient->PostToInterface({kkdipJoinConnected});
      return;
    }
    // Reached just as the player gave up: the connection goes too.
    if (inResult == keseOK) theClient->Disconnect();
    theClient->PostToInterface({kkdipJoinFailed, theAwaited ? static_cast<int32_t>(kkdsJoinUnreachable) : 0});
  });
  return theClient;
}

bool KDGiveUpJoining() {
  auto* const theClient = dynamic_cast<KDClient*>(gCommunications);
  if (theClient == nullptr || theClient->mPendingConnection.exchange(0) == 0) return false;
  theClient->CancelConnect();
  return true;
}

KDServer* KDTakeOverAsHost(const std::map<uint8_t, uint32_t>& inAwaited) {
  auto* const theClient = dynamic_cast<KDClient*>(gCommunications);
  KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  if (theClient == nullptr || theLocal == nullptr) return nullptr;
  auto* theServer = new KDServer(UWideString("Migrated Server"), false);
  theServer->mPassword = theClient->CopyPassword();
  // The machines that reconnect find this one where the lost host was
  // reached, on the game's port, at this machine's own address.
  std::set<uint8_t> theReserved;
  for (const auto& [theID, theNumber] : inAwaited) theReserved.insert(theID);
  theServer->ReserveIDs(theReserved);
  theServer->mStartupDirectory = theClient->mStartupDirectory;
  theServer->mSeed = theClient->mSeed;
  theServer->mPlayerCount = theClient->mPlayerCount;
  theServer->mAdmittedSlot = theClient->mAdmittedSlot.load();
  theServer->SetCurrentCommunicationsTick(theClient->GetCurrentCommunicationsTick());
  // The turns go on in the lost host's numbering, which the checksums carry.
  theServer->mProcessedTurns = theClient->mProcessedTurns.load();
  theServer->mTurnsReceived = theClient->mTurnsReceived.load();
  theServer->SetGameState(2);
  const uint8_t theOldID = theLocal->mCommID;
  {
    // The numbers this machine's selections were checked against go on
    // under its new id.
    TSCriticalSectionGuard theOld(theClient->mSelection.mFastSelectionLock);
    TSCriticalSectionGuard theNew(theServer->mSelection.mFastSelectionLock);
    // The numbers are in the game's checksum: with other machines left they
    // move to the new id in the turn stream (the slot information), with
    // none here at once.
    theServer->mSelection.mRecordedSelectionNumbers = theClient->mSelection.mRecordedSelectionNumbers;
    if (inAwaited.empty()) {
      theServer->mSelection.mRecordedSelectionNumbers[kNEAddressServer] =
          theClient->mSelection.mRecordedSelectionNumbers[theOldID];
    }
    theServer->mSelection.mLocalSelectionNumber = theClient->mSelection.mLocalSelectionNumber;
    theServer->mSelection.mMigrating = !inAwaited.empty();
    theServer->mHoldingLocalInputs = !inAwaited.empty();
  }
  // The ids change in the turn stream, at one turn on every machine: the
  // lost host's player is gone, this machine's player is the host's, the
  // machines expected back keep theirs.
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr || !thePlayer->IsHuman()) continue;
    if (thePlayer == theLocal) {
      theServer->mMigrationIDs[p] = kNEAddressServer;
    } else if (thePlayer->mCommID == kNEAddressServer) {
      theServer->mMigrationIDs[p] = RTSPlayer::kNoCommID;
    } else {
      theServer->mMigrationIDs[p] = inAwaited.count(thePlayer->mCommID) != 0 ? thePlayer->mCommID : RTSPlayer::kNoCommID;
    }
  }
  theServer->mMigrationOwnID = theOldID;
  theServer->mAwaitedReconnections = inAwaited;
  theServer->mMigrationLastTurns[kNEAddressServer] = theClient->GetLastTurn();
  theServer->KeepMigrationTurns(theClient->GetKeptTurns());
  // Listening last: a machine may knock at once and must find the migration set up.
  const bool theListens = inAwaited.empty() ? theServer->Listen(0) == keseOK
                                            : theServer->Listen(theClient->GetHostPort(), theClient->GetLocalAddress()) == keseOK;
  if (!theListens) {
    delete theServer;
    return nullptr;
  }
  if (inAwaited.empty()) {
    // Alone, nothing waits for the stream: the ids change here at once.
    for (const auto& [theNumber, theID] : theServer->mMigrationIDs) gWorld.GetKDPlayer(theNumber)->mCommID = theID;
  }
  Install(theServer, gWorld.mLocalPlayerName);
  if (inAwaited.empty()) {
    theServer->RunOnNetworkThread([theServer] { theServer->FinishMigration(); });
  } else {
    ESDebugOut("KDTakeOverAsHost: waiting for %u machines on port %u\n", static_cast<unsigned>(inAwaited.size()),
               unsigned{theServer->GetPort()});
    theServer->RunOnNetworkThreadAfter(kkdReconnectionWaitMs, [theServer] { theServer->FinishMigration(); });
  }
  return theServer;
}

void KDEndNetworkGame() {
  KDReplaceCommunications(new KDCommunications());
  gWorld.mNetworkSession = false;
  gWorld.mMultiplayerSession = false;
}

KDClient* KDSearchForNetworkGames(uint16_t inPort, const UWideString& inName) {
  auto* theClient = dynamic_cast<KDClient*>(gCommunications);
  if (theClient == nullptr) {
    theClient = new KDClient();
    if (gCommunications != nullptr) theClient->mStartupDirectory = gCommunications->mStartupDirectory;
    Install(theClient, inName);
  }
  theClient->SetSearchPort(inPort);
  theClient->SearchForGame(1);
  return theClient;
}

void KDStopSearchingForNetworkGames(bool inEndIdle) {
  auto* const theClient = dynamic_cast<KDClient*>(gCommunications);
  if (theClient == nullptr) return;
  theClient->SearchForGame(0);
  if (inEndIdle && !theClient->IsConnected() && theClient->mPendingConnection == 0) KDEndNetworkGame();
}

bool KDFindDetectedGame(const std::string& inGameName, std::string& outAddress) {
  const auto* const theClient = dynamic_cast<const KDClient*>(gCommunications);
  if (theClient == nullptr || inGameName.empty()) return false;
  std::string theAddress, theService, theName;
  for (uint32_t i = 0; theClient->GetDetectedGame(i, theAddress, theService, theName) == keseOK; ++i) {
    if (theService == kkdGameService && theName == inGameName) {
      outAddress = theAddress;
      return true;
    }
  }
  return false;
}

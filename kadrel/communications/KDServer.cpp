// The host's connections and player slots: admission, leaving, booting and
// the slot information sent when the game loads.
#include "kadrel/communications/KDServer.h"

#include "engine/es/ESDebugOut.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The civilization a reset or reopened slot gets.
constexpr int32_t kDefaultCivilization = 1;

std::string LocalVersion() { return gVersionString.ToUTF8(); }
// The checksum is turned into decimal text because requests carry theirs as a string and
// AdmitConnection compares the two as strings.
std::string LocalDataChecksum() { return std::to_string(gBinaryChecksumManager.GetChecksum(false)); }
// Computers count as playing, so their names and colours are as taken as a human's when a new
// machine is admitted.
bool IsPlaying(int32_t inState) { return inState == kkdssHuman || inState == kkdssComputer; }
}  // namespace

KDGameOptions* KDSetupOptions() { return gWorld.mSetupOptions; }

// The caller owns the returned message and must Dereference it once it has been sent or handed on.
KDMFullPlayerInformation* KDMakeFullPlayerInformation(const KDPlayerSlotOptions& inSlot, uint32_t inIndex) {
  return new KDMFullPlayerInformation(inIndex, inSlot.mState, inSlot.mPreviousState, inSlot.mName,
                                      static_cast<float>(inSlot.mValueF), inSlot.mValueD, inSlot.mTeam,
                                      inSlot.mCivilization, inSlot.mFlag2, inSlot.mFlag1, inSlot.mFlag3,
                                      inSlot.mValueA, inSlot.mValueB, inSlot.mValueC);
}

KDServer::KDServer(const UWideString&, bool inMultiplayer)
    : NESynchronousServer(kSlots, 350, 60), KDCommunications(false), mMultiplayerSetup(inMultiplayer) {
  mSelection.ResetSelectionState();
}

KDServer::~KDServer() {
  // The threads stop first, so that FinishMigration can no longer swap the held list while it is
  // walked here. Each held input still has the reference ProcessLocalUserInput took when it kept
  // it.
  StopThreads();
  for (auto& [theInput, theDestination] : mHeldLocalInputs) theInput->Dereference();
}

void KDServer::SendResponse(uint8_t inPlayer, uint8_t inCode, uint8_t inSlot) {
  auto* theResponse =
      new NEMClientConnectionRequestResponse(inCode, LocalVersion(), inSlot, GetCurrentCommunicationsTick(), 255);
  theResponse->mSource = kNEAddressServer;
  theResponse->mDestination = inPlayer;
  SendMessageTo(inPlayer, *theResponse);
  theResponse->Dereference();
}

void KDServer::RefuseConnection(uint8_t inPlayer, uint8_t inCode) {
  // A refused machine has no slot, so its own id fills the slot field. The answer goes out before
  // the connection is unregistered, and the host's own registration stays even when its request is
  // refused.
  SendResponse(inPlayer, inCode, inPlayer);
  if (inPlayer != kNEAddressServer) UnregisterSlot(inPlayer);
}

// Callers hold the set-up's write lock and send the changed record on themselves; this only edits
// it.
void KDServer::ReopenSlot(KDPlayerSlotOptions& ioSlot, uint32_t inIndex) {
  ioSlot.mState = kkdssOpen;
  ioSlot.mPreviousState = kkdssOpen;
  // In a saved game the seat keeps its name, colour, team and civilization: AdmitConnection finds
  // a returning player's seat by that name, so clearing it would leave the seat unclaimable.
  if (mSavedGameSetup) return;
  ioSlot.mName.Clear();
  ioSlot.mTeam = 0;
  ioSlot.mValueD = static_cast<int32_t>(inIndex);
  ioSlot.mCivilization = kDefaultCivilization;
  ioSlot.mFlag1 = 0;
}

void KDServer::ResetSlotsForHost(KDGameOptions& theOptions) {
  const uint32_t theLimit = mMultiplayerSetup ? 16 : 2;
  for (uint32_t i = 0; i < KDGameOptions::kkdgoNumberOfSlots; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mName.Clear();
    theSlot.mValueD = static_cast<int32_t>(i);
    theSlot.mCivilization = kDefaultCivilization;
    theSlot.mTeam = 0;
    theSlot.mPosition = static_cast<int32_t>(i);
    theSlot.mFlag1 = 0;
    // With the limit 16 the second test decides: slots 0 to 7 open and 8 to 15 close. With the
    // limit 2, slot 2 closes because 2 + 1 > 2, slot 0 opens, and slot 1 keeps whatever state it
    // had.
    if (i + 1 > theLimit || i >= 8) {
      theSlot.mState = kkdssClosed;
    } else if (!(i == 1 && !mMultiplayerSetup)) {
      theSlot.mState = kkdssOpen;
    }
  }
  gKDWatchOnly = 0;
}

void KDServer::HandleConnectionRequest(NEMClientConnectionRequest& inRequest) {
  // A refusal comes back as the slot count, which fails the range test below, so a refused machine
  // is sent no file. The host is left out too, since it needs no transfer to itself.
  const uint32_t theSlot = AdmitConnection(inRequest);
  // Found and read outside the set-up's lock: the search for the file waits
  // for the save queue.
  if (theSlot < KDGameOptions::kkdgoNumberOfSlots && inRequest.mRequestingSlot != kNEAddressServer) {
    SendSetupFile(inRequest.mRequestingSlot, theSlot);
  }
}

void KDServer::SendSetupFile(uint8_t inPlayer, uint32_t inSlot) {
  if (gKDGameServices.mFindSetupFile == nullptr || KDSetupOptions() == nullptr) return;
  KDGameOptions& theOptions = *KDSetupOptions();
  int32_t theKind = 0;
  UWideString theName;
  {
    // Kind and name are copied under the read lock, which ends with this block; the search and the
    // transfer then run without holding up others who need the set-up.
    TSReadLockGuard theGuard(*theOptions.GetLock());
    theKind = theOptions.mGameKind;
    theName = theOptions.mMapType;
  }
  std::string thePath;
  uint32_t theChecksum = 0;
  if (!gKDGameServices.mFindSetupFile(theKind, theName, thePath, theChecksum)) return;
  uint32_t theTransfer = 0;
  if (XferFileToClient(thePath, theChecksum, inPlayer, theTransfer) != keseOK) return;
  // The lock is taken anew for writing, so what was known before the transfer started may be out
  // of date and the seat is checked again.
  TSWriteLockGuard theGuard(*theOptions.GetLock());
  // The machine may have left meanwhile and its slot gone to another.
  if (LookUpPlayerIdOfSlot(inSlot) == inPlayer) theOptions.mPlayerSlots[inSlot].mValueA = static_cast<int32_t>(theTransfer);
}

// Runs in three stages: refusals that leave the seats alone, the choice and filling of a seat,
// then the messages that bring the new machine and the others up to date. Both locks are held
// throughout, so two requests cannot be given the same seat.
uint32_t KDServer::AdmitConnection(NEMClientConnectionRequest& inRequest) {
  if (KDSetupOptions() == nullptr) return KDGameOptions::kkdgoNumberOfSlots;
  KDGameOptions& theOptions = *KDSetupOptions();
  TSWriteLockGuard theOptionsGuard(*theOptions.GetLock());
  TSCriticalSectionGuard theSlotGuard(mSearchForSlotLock);
  // Each way out from here on has to set this back to true: theRefuse does it for refusals, the
  // end of the method for an admission.
  mAccepting = false;
  const bool theHost = inRequest.mRequestingSlot == kNEAddressServer;
  const uint8_t thePlayer = inRequest.mRequestingSlot;
  const UWideString theName(inRequest.mName);
  auto theRefuse = [&](uint8_t inCode) {
    RefuseConnection(thePlayer, inCode);
    mAccepting = true;
    return KDGameOptions::kkdgoNumberOfSlots;
  };
  if (inRequest.mVersion != LocalVersion()) return theRefuse(kkdccVersionDiffers);
  // The host's own machine knows the password; a joiner proves it.
  if (!theHost && !inRequest.ProofMatches(mPassword)) return theRefuse(kkdccWrongPassword);
  if (inRequest.mDataChecksum != LocalDataChecksum()) return theRefuse(kkdccDataDiffers);
  if (theHost) ResetSlotsForHost(theOptions);
  if (GetGameState() != 0) return theRefuse(kkdccGameStarted);
  auto& theSlots = theOptions.mPlayerSlots;
  for (const KDPlayerSlotOptions& theSlot : theSlots) {
    // Names are compared without regard to case here, while the saved seat below needs an exact
    // match. A second "anna" is refused beside a playing "Anna".
    if (IsPlaying(theSlot.mState) && theSlot.mName.EqualsNoCase(theName)) return theRefuse(kkdccNameTaken);
  }
  uint32_t theIndex = KDGameOptions::kkdgoNumberOfSlots;
  bool theAnyOpen = false;
  // Joining machines search from slot 1, so slot 0 is never given to one of them.
  for (uint32_t i = theHost ? 0 : 1; i < theSlots.size(); ++i) {
    if (theSlots[i].mState != kkdssOpen) continue;
    theAnyOpen = true;
    // An open seat of a saved game belongs to the player it is named after. theAnyOpen remembers
    // that such seats exist, so the refusal can tell "no seat of yours" from "no seat at all".
    if (mSavedGameSetup && !(theSlots[i].mName == theName)) continue;
    theIndex = i;
    break;
  }
  if (theIndex == KDGameOptions::kkdgoNumberOfSlots) {
    return theRefuse(mSavedGameSetup && theAnyOpen ? kkdccNoSavedSlot : kkdccNoOpenSlot);
  }

  SendResponse(thePlayer, kkdccAdmitted, static_cast<uint8_t>(theIndex));
  // The index operator creates the record when there is none yet, so the civilization read further
  // down is then the record's default of 1.
  mConnectionRecords[thePlayer].mResponse = kkdccAdmitted;
  KDPlayerSlotOptions& theSlot = theSlots[theIndex];
  // The state is set before the colour search, which counts only playing slots and must count this
  // one as well.
  theSlot.mState = kkdssHuman;
  theSlot.mName = theName;
  theSlot.mPosition = static_cast<int32_t>(theIndex);
  if (!mSavedGameSetup) {
    theSlot.mValueD = static_cast<int32_t>(theIndex);
    theSlot.mTeam = 0;
    theSlot.mCivilization = mConnectionRecords[thePlayer].mCivilization;
    theSlot.mFlag1 = theHost ? 1 : 0;
  }
  // A colour another slot already shows gives way to one nobody uses.
  for (uint32_t i = 0; i < theSlots.size(); ++i) {
    if (i == theIndex || !IsPlaying(theSlots[i].mState) || theSlots[i].mValueD != theSlot.mValueD) continue;
    for (int32_t c = 0; c < 16; ++c) {
      bool theUsed = false;
      for (const KDPlayerSlotOptions& theOther : theSlots) theUsed = theUsed || (IsPlaying(theOther.mState) && theOther.mValueD == c);
      if (!theUsed) {
        theSlot.mValueD = c;
        break;
      }
    }
    break;
  }
  // The seat is entered before the records go out, because theSeatedSource and the loop over the
  // other machines both read this map.
  mSlotToID[static_cast<uint8_t>(theIndex)] = thePlayer;
  // The host's own proof for an online game's report; a joining machine
  // sends its own once admitted (KDMOnlinePid). The set-up's lock is taken
  // before the online object's, as the lock order has it.
  if (theHost && gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    // Tested again under the lock, since the object may have gone while this thread waited for it.
    if (gGameSpy != nullptr) gGameSpy->KeepOwnStatisticsIdentity(static_cast<uint8_t>(theIndex + 1));
  }
  // A record of a slot another joining machine sits in comes in that
  // machine's name: so every machine learns who may change which slot.
  // The new machine's own records come from the host, as ever.
  const auto theSeatedSource = [this, thePlayer](uint32_t inSlot) {
    const uint8_t theSeated = LookUpPlayerIdOfSlot(inSlot);
    return theSeated == 255 || theSeated == thePlayer ? kNEAddressServer : theSeated;
  };
  for (uint32_t i = 0; i < theSlots.size(); ++i) {
    KDMFullPlayerInformation* theInformation = KDMakeFullPlayerInformation(theSlots[i], i);
    theInformation->mSource = theSeatedSource(i);
    SendMessageTo(thePlayer, *theInformation);
    theInformation->Dereference();
  }
  // Machines already seated have the other records, so they get only the new one, sent in the
  // newcomer's name.
  for (const auto& [theOtherSlot, theOtherID] : mSlotToID) {
    if (theOtherID == thePlayer || theOtherID == kNEAddressServer) continue;
    KDMFullPlayerInformation* theInformation = KDMakeFullPlayerInformation(theSlot, theIndex);
    theInformation->mSource = thePlayer;
    SendMessageTo(theOtherID, *theInformation);
    theInformation->Dereference();
  }
  PostToInterface({kkdipSlotChanged, static_cast<int32_t>(theIndex), kkdipWholeSlot});
  auto* theFullOptions = new KDMFullGameOptions(theOptions, false);
  theFullOptions->mSource = kNEAddressServer;
  SendMessageTo(thePlayer, *theFullOptions);
  theFullOptions->Dereference();
  // Sent last: it tells the machine that the slot records and options before it are complete.
  SendResponse(thePlayer, kkdccInitialDataComplete, static_cast<uint8_t>(theIndex));
  mAccepting = true;
  return theIndex;
}

void KDServer::HandlePlayerLeaving(uint8_t inPlayer, bool inKicked, bool inForced) {
  // A running game, or a migrated one still waiting for its machines, removes the player through
  // the engine. Its set-up slots are not touched.
  if (GetGameState() > 2 || (GetGameState() == 0 && IsMigrating())) {
    RemovePlayerFromGameInProgress(inPlayer, inKicked, false, inForced);
    return;
  }
  if (inPlayer == kNEAddressServer && GetGameState() == 0) {
    for (const auto& [theSlot, theID] : mSlotToID) {
      if (theID == kNEAddressServer) continue;
      // Each machine is told before its connection is unregistered, as the answer needs the
      // connection to travel on. The host's own answer follows when all the others have theirs.
      SendResponse(theID, kkdccHostLeft, theSlot);
      UnregisterSlot(theID);
    }
    SendResponse(kNEAddressServer, inForced ? kkdccRemoved : kkdccBooted, 0);
    return;
  }
  TSCriticalSectionGuard theRemoveGuard(mAttemptToRemovePlayerLock);
  // Looked up before the map entry is erased at the end; the slot is needed for reopening and for
  // the loading answer. It is the slot count when the player has no seat.
  const uint32_t theSlot = LookUpSlotOfPlayerId(inPlayer);
  if (GetGameState() == 0 && theSlot < KDGameOptions::kkdgoNumberOfSlots && KDSetupOptions() != nullptr) {
    KDGameOptions& theOptions = *KDSetupOptions();
    TSWriteLockGuard theOptionsGuard(*theOptions.GetLock());
    AbortXfer(inPlayer);
    ReopenSlot(theOptions.mPlayerSlots[theSlot], theSlot);
    KDMFullPlayerInformation* theInformation = KDMakeFullPlayerInformation(theOptions.mPlayerSlots[theSlot], theSlot);
    ProcessLocalUserInput(theInformation, kNEAddressAll);
    theInformation->Dereference();
    PostToInterface({kkdipSlotChanged, static_cast<int32_t>(theSlot), kkdipWholeSlot});
  }
  // Only a kick that is not forced reads as booted. A forced removal and a plain departure both
  // read as removed.
  SendResponse(inPlayer, inForced ? kkdccRemoved : (inKicked ? kkdccBooted : kkdccRemoved), 0);
  if (GetGameState() == 1 || GetGameState() == 2) {
    // Loading never waits for a machine that is gone: its answer is given
    // here in its name.
    mStoodInFor.insert(inPlayer);
    ++mStoodInAnswers;
    if (mLoadingWaitKind == 1) HandleStartLoadingResponse(inPlayer, 255, static_cast<uint8_t>(theSlot));
    if (mLoadingWaitKind == 2) HandleLoadMainScreenResponse(inPlayer, 255);
  }
  UnregisterSlot(inPlayer);
  if (theSlot < KDGameOptions::kkdgoNumberOfSlots) mSlotToID.erase(static_cast<uint8_t>(theSlot));
  mConnectionRecords.erase(inPlayer);
}

void KDServer::RemovePlayer(uint8_t inPlayer, bool inKicked, bool inForced, uint32_t) {
  // The slot maps belong to the network thread.
  RunOnNetworkThread([this, inPlayer, inKicked, inForced] {
    // The id is checked when the task runs, not when it is queued, so a player who left in between
    // is only logged.
    if (!IsPlayerOfThisGame(inPlayer)) {
      ESDebugOut("KDServer: no player %u to remove\n", unsigned{inPlayer});
      return;
    }
    HandlePlayerLeaving(inPlayer, inKicked, inForced);
  });
}

bool KDServer::IsPlayerOfThisGame(uint8_t inPlayer) const {
  if (inPlayer == kNEAddressServer) return true;
  if (inPlayer == 255) return false;
  if (LookUpSlotOfPlayerId(inPlayer) < KDGameOptions::kkdgoNumberOfSlots) return true;
  // Once the game runs, the world's players count too, so a player without an entry in the slot
  // map is still found.
  return GetGameState() > 2 && gWorld.FindPlayerByID(inPlayer) != nullptr;
}

void KDServer::BootPlayer(uint32_t inSlot) {
  const uint8_t thePlayer = LookUpPlayerIdOfSlot(inSlot);
  // An empty seat and the host's own seat are left alone, so the host cannot boot itself.
  if (thePlayer == 255 || thePlayer == kNEAddressServer) return;
  SendResponse(thePlayer, kkdccBooted, static_cast<uint8_t>(inSlot));
  mConnectionRecords.erase(thePlayer);
  UnregisterSlot(thePlayer);
  mSlotToID.erase(static_cast<uint8_t>(inSlot));
  // The connection is already gone by now. What follows only reopens the set-up record and tells
  // every machine, which needs valid options.
  if (KDSetupOptions() == nullptr || inSlot >= KDGameOptions::kkdgoNumberOfSlots) return;
  KDGameOptions& theOptions = *KDSetupOptions();
  TSWriteLockGuard theOptionsGuard(*theOptions.GetLock());
  ReopenSlot(theOptions.mPlayerSlots[inSlot], inSlot);
  KDMFullPlayerInformation* theInformation = KDMakeFullPlayerInformation(theOptions.mPlayerSlots[inSlot], inSlot);
  ProcessLocalUserInput(theInformation, kNEAddressAll);
  theInformation->Dereference();
  PostToInterface({kkdipSlotChanged, static_cast<int32_t>(inSlot), kkdipWholeSlot});
}

void KDServer::SendPlayerSlotInfo() {
  if (GetConnectedPlayerCount() <= mStoodInAnswers + 1u || KDSetupOptions() == nullptr) return;
  KDGameOptions& theOptions = *KDSetupOptions();
  TSReadLockGuard theOptionsGuard(*theOptions.GetLock());
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr || !thePlayer->IsHuman()) continue;
    uint8_t theID = 255;
    for (uint32_t s = 0; s < KDGameOptions::kkdgoNumberOfSlots; ++s) {
      const KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[s];
      // World player and set-up slot are matched by name. This works because AdmitConnection
      // refuses a name that a playing slot already has. Without a match the id stays 255.
      if (IsPlaying(theSlot.mState) && theSlot.mName == thePlayer->mName) {
        theID = LookUpPlayerIdOfSlot(s);
        break;
      }
    }
    auto* theInformation = new KDMPlayerSlotInfo(theID, static_cast<uint8_t>(p), UWideString(),
                                                 mConnectionRecords.count(theID) != 0 ? mConnectionRecords[theID].mResponse : 0);
    ProcessLocalUserInput(theInformation, kNEAddressAll);
    theInformation->Dereference();
  }
  // The response codes have served their purpose; a further call would send 0 for each player.
  mConnectionRecords.clear();
}

uint8_t KDServer::LookUpPlayerIdOfSlot(uint32_t inSlot) const {
  const auto theAt = mSlotToID.find(static_cast<uint8_t>(inSlot));
  // The range test matters because the key is cut to one byte: slot 256 would otherwise find the
  // machine in slot 0.
  return inSlot < KDGameOptions::kkdgoNumberOfSlots && theAt != mSlotToID.end() ? theAt->second : 255;
}

bool KDServer::MayChangeSlot(uint8_t inSender, int32_t inSlot) const {
  if (inSender == kNEAddressServer) return true;
  return inSlot >= 0 && static_cast<uint32_t>(inSlot) < KDGameOptions::kkdgoNumberOfSlots &&
         LookUpSlotOfPlayerId(inSender) == static_cast<uint32_t>(inSlot);
}

uint32_t KDServer::LookUpSlotOfPlayerId(uint8_t inPlayer) const {
  for (const auto& [theSlot, theID] : mSlotToID) {
    if (theID == inPlayer) return theSlot;
  }
  return KDGameOptions::kkdgoNumberOfSlots;
}

uint8_t KDServer::FindFreePlayerIndex() const {
  // Player 0 is passed over, and the search stops short of 255 because that value means no free
  // index.
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers && i < 255; ++i) {
    if (gWorld.GetKDPlayer(i) == nullptr) return static_cast<uint8_t>(i);
  }
  return 255;
}

// The reference is to a member, so a later call with another valid index changes the text it
// refers to. Copy the name to keep it.
const UWideString& KDServer::GetPlayerName(uint32_t inIndex) {
  if (IsValidPlayerIndex(inIndex)) mPlayerNameText = gWorld.GetKDPlayer(inIndex)->mName;
  return mPlayerNameText;
}

uint8_t KDServer::GetPlayerIdAt(uint32_t inIndex) const {
  return IsValidPlayerIndex(inIndex) ? gWorld.GetKDPlayer(inIndex)->mCommID : 255;
}

// An index below the count can still hold no player, which is what FindFreePlayerIndex looks for.
// The name and id getters rely on both tests before they use the pointer.
bool KDServer::IsValidPlayerIndex(uint32_t inIndex) const {
  return inIndex < gWorld.mNumberOfPlayers && gWorld.GetKDPlayer(inIndex) != nullptr;
}

bool KDServer::IsWorldRecordListEmpty() const { return gWorld.mNumberOfPlayers == 0; }

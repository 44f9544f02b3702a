// Stamping sent messages and the two lock-step execution routines.
#include "kadrel/communications/KDCommunications.h"

#include <fstream>

#include "engine/ne/NEEngineMessages.h"
#include "engine/ne/NEWire.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDMessage.h"
#include "kadrel/communications/KDMessageFactory.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

// Carries game messages between the network, the simulation and the interface, and keeps commands
// tied to the selections they were given on. An outgoing message is numbered in StampLocalInput;
// an arriving bundle passes through QueueTurnBundle, which runs its inputs at once or queues them
// behind a turn marker. The two execute routines at the end compare those numbers with the
// recorded ones. Both ends share mSelection under mFastSelectionLock, and what the player should
// see leaves through a separately locked post queue.
KDCommunications* gCommunications = nullptr;
KDGameServices gKDGameServices;

void KDSelectionState::ResetSelectionState() {
  TSCriticalSectionGuard theGuard(mFastSelectionLock);
  mLocalSelectionNumber = 0;
  mRecordedSelectionNumbers.fill(0);
  mApplyingLocalSelection = false;
}

uint32_t KDSelectionState::GetSyncChecksum() {
  TSCriticalSectionGuard theGuard(mFastSelectionLock);
  uint32_t theSum = 0;
  // The weight i + 1 lets id 0 count and makes it matter which player holds which number: ids 1
  // and 2 with numbers 3 and 5 add 2*3 + 3*5 = 21, swapped they add 19.
  for (uint32_t i = 0; i < mRecordedSelectionNumbers.size(); ++i) theSum += (i + 1) * mRecordedSelectionNumbers[i];
  return theSum;
}

bool KDIsFromHost(const NEMessage& inMessage) { return inMessage.mSource == kNEAddressServer; }

void KDPostToInterface(KDInterfacePost inPost) {
  // With no communications object in place the post is dropped, not kept for a later one.
  if (gCommunications != nullptr) gCommunications->PostToInterface(std::move(inPost));
}

void KDReplaceCommunications(KDCommunications* inNew) {
  KDCommunications* const theOld = gCommunications;
  // The old object's thread ends before the pointer it reads moves on.
  if (theOld != nullptr) {
    theOld->StopNetworkThread();
    // A watch already set on the new object wins; otherwise the old one's moves over before its
    // owner is deleted.
    if (inNew != nullptr && !inNew->mChecksumWatch) inNew->mChecksumWatch = std::move(theOld->mChecksumWatch);
  }
  gCommunications = inNew;
  delete theOld;
}

void KDCommunications::ReportChecksum(uint32_t inTurn, uint32_t inSum) {
  if (mChecksumWatch) mChecksumWatch(inTurn, inSum);
  SendChecksum(inTurn, inSum);
}

void KDCommunications::SendLocalInput(NEMessage*, uint8_t) {}

void KDCommunications::HandleImmediateInput(NEMessage& inMessage) { inMessage.Execute(); }

void KDCommunications::QueueTurnBundle(NEMPlayerInput& inBundle, uint8_t inOwnID) {
  std::vector<NEMessage*> theInputs;
  for (NEMessage* theInput : inBundle.mInputs) {
    // The host's bundle also lists inputs meant for other players; these are left out here, so the
    // marker's count below covers only what this machine runs.
    if (theInput->mDestination == kNEAddressAll || theInput->mDestination == inOwnID) theInputs.push_back(theInput);
  }
  if (inBundle.mTicks == NEMPlayerInput::kNoTicks) {
    // Runs on the calling thread without the queue lock, and counts neither as a turn nor towards
    // the ticks.
    for (NEMessage* theInput : theInputs) HandleImmediateInput(*theInput);
    return;
  }
  if (gPhysicsThread == nullptr) return;
  mTicksReceived += inBundle.mTicks;
  // Held until the last input is queued, so a drain under the same lock finds the marker together
  // with all its inputs. Of five inputs with two for other players, the marker says 3 and three
  // messages follow.
  TSCriticalSectionGuard theGuard(*gPhysicsThread->mServerMessageQueueLock);
  mTurnsReceived += 1;
  gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theInputs.size()), inBundle.mTicks,
                                                        inBundle.mRate, inBundle.mChecksumRequest,
                                                        inBundle.mOutOfSync));
  for (NEMessage* theInput : theInputs) {
    // The queue gets a reference of its own, because the bundle still lists the same message.
    theInput->Reference();
    gPhysicsThread->QueueServerMessage(theInput);
  }
}

bool KDCommunications::PrepareRecordFile(const std::string& inPath, const std::vector<uint8_t>& inSetUpBlock) {
  // The version text in its exported form, which the recording's reader
  // imports and compares with its own.
  std::vector<uint8_t> theVersion(gVersionString.GetExportSize());
  theVersion.resize(gVersionString.Export(theVersion.data(), static_cast<uint32_t>(theVersion.size())));
  std::vector<uint8_t> theHeader;
  NEWireWriter theWriter(theHeader);
  // The 8 stands for the two size fields themselves: a 20-byte version text and a 100-byte set-up
  // block give 128.
  theWriter.U32(static_cast<uint32_t>(8 + theVersion.size() + inSetUpBlock.size()));
  theWriter.U32(static_cast<uint32_t>(theVersion.size()));
  theWriter.Bytes(theVersion.data(), theVersion.size());
  theWriter.Bytes(inSetUpBlock.data(), inSetUpBlock.size());
  std::ofstream theFile(inPath, std::ios::binary | std::ios::trunc);
  theFile.write(reinterpret_cast<const char*>(theHeader.data()), static_cast<std::streamsize>(theHeader.size()));
  if (!theFile) return false;
  // Set only after the write succeeded, since AppendRecordedPlayerIDs later opens whatever path
  // stands here.
  mRecordFile = inPath;
  return true;
}

bool KDCommunications::AppendRecordedPlayerIDs() const {
  std::ofstream theFile(mRecordFile, std::ios::binary | std::ios::app);
  // Writes 16 bytes whatever the number of players. The count includes slot 0, so with a count of
  // 3 slots 1 and 2 give their ids and the other 14 bytes are kNoCommID.
  for (uint32_t p = 1; p <= 16; ++p) {
    const KDPlayer* const thePlayer = p < gWorld.mNumberOfPlayers ? gWorld.GetKDPlayer(p) : nullptr;
    theFile.put(static_cast<char>(thePlayer != nullptr ? thePlayer->mCommID : RTSPlayer::kNoCommID));
  }
  return static_cast<bool>(theFile);
}

void KDCommunications::DropUnconnectedPlayers() {
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr || !thePlayer->IsHuman() || thePlayer->mCommID != RTSPlayer::kNoCommID) continue;
    // Posted before the drop, while the player's name is still there to read.
    PostToInterface({kkdipChatLine, 30612, 0, thePlayer->mName});
    gWorld.DropPlayer(p);
  }
}

void KDCommunications::PostToInterface(KDInterfacePost inPost) {
  std::lock_guard<std::mutex> theGuard(mPostLock);
  mPosts.push_back(std::move(inPost));
}

std::vector<KDInterfacePost> KDCommunications::TakeInterfacePosts() {
  std::lock_guard<std::mutex> theGuard(mPostLock);
  std::vector<KDInterfacePost> thePosts(mPosts.begin(), mPosts.end());
  // Copying and clearing under one lock hands each post out exactly once, even when another thread
  // posts meanwhile.
  mPosts.clear();
  return thePosts;
}

void KDCommunications::StampLocalInput(NEMessage& ioMessage) {
  auto* theMessage = dynamic_cast<KDMessage*>(&ioMessage);
  if (theMessage == nullptr) return;
  if (!KDIsSelectionMessageID(theMessage->mType)) {
    TSCriticalSectionGuard theGuard(mSelection.mFastSelectionLock);
    theMessage->mSelectionNumber = mSelection.mLocalSelectionNumber;
    return;
  }
  // During a migration the change goes out with the number it was built
  // with and is not applied here.
  if (mSelection.mMigrating) return;
  // While the host plays back, other selection changes keep the number they came with and leave
  // the displayed selection alone.
  if (IsServer() && mPlayingBack && theMessage->mType != 0x48 && theMessage->mType != 0x4B) return;
  TSCriticalSectionGuard theGuard(mSelection.mFastSelectionLock);
  // After 255 comes 0; numbers are only tested for equality, never for order.
  mSelection.mLocalSelectionNumber = static_cast<uint8_t>(mSelection.mLocalSelectionNumber + 1);
  theMessage->mSelectionNumber = mSelection.mLocalSelectionNumber;
  mSelection.mApplyingLocalSelection = true;
  // The source byte is stamped by the host, so a joining machine takes its own local player
  // instead of looking the sender up.
  KDPlayer* thePlayer = IsClient() ? gWorld.GetLocalPlayer() : gWorld.FindPlayerByID(theMessage->mSource);
  if (thePlayer != nullptr) thePlayer->ApplySelectionLocally(*theMessage);
  mSelection.mApplyingLocalSelection = false;
}

void KDExecuteSelectionMessage(KDMessage& inMessage) {
  KDPlayer* thePlayer = gWorld.FindPlayerByID(inMessage.mSource);
  if (thePlayer == nullptr || gCommunications == nullptr) return;
  KDSelectionState& theState = gCommunications->mSelection;
  TSCriticalSectionGuard theGuard(theState.mFastSelectionLock);
  inMessage.Execute();
  const bool theShowsHere = !(gCommunications->IsServer() && gCommunications->mPlayingBack);
  // If this machine has already sent changes 7 and 8, executing 7 leaves the display alone, as it
  // already shows 8; executing 8 refreshes it.
  if (theShowsHere && thePlayer->IsLocalPlayer() && inMessage.mSelectionNumber == theState.mLocalSelectionNumber) {
    thePlayer->CopySelectionToDisplayed();
    thePlayer->SetDisplayedTrackedUnit(thePlayer->mTrackedUnit);
  }
  // Recorded for every sender, local or not, and after the change has run, so the commands that
  // follow are checked against it.
  theState.mRecordedSelectionNumbers[thePlayer->mCommID] = inMessage.mSelectionNumber;
}

void KDExecuteCommandMessage(KDMessage& inMessage) {
  KDPlayer* thePlayer = gWorld.FindPlayerByID(inMessage.mSource);
  if (thePlayer == nullptr || gCommunications == nullptr) return;
  KDSelectionState& theState = gCommunications->mSelection;
  TSCriticalSectionGuard theGuard(theState.mFastSelectionLock);
  // With 4 recorded, a command stamped 4 runs and one stamped 5 is dropped.
  const uint8_t theRecorded = theState.mRecordedSelectionNumbers[thePlayer->mCommID];
  // The host's migration messages run whatever selection its machine
  // last sent under its old id: inputs lost with the old host leave the
  // numbers apart.
  const bool theRuns = inMessage.mSelectionNumber == theRecorded || inMessage.mType == KDMGameRestarting::kID ||
                       inMessage.mType == KDMMigrationSlotInfo::kID;
  if (theRuns) {
    inMessage.Execute();
    return;
  }
  // The command was issued on a selection this machine never saw: every
  // machine drops it alike and empties the sender's selection.
  thePlayer->ClearTrackedUnit();
  // The recorded number stays as it was, so further commands with the differing number are dropped
  // too until a selection change from this sender runs.
  thePlayer->CopySelectionToDisplayed();
}

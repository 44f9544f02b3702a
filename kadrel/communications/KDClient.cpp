// The joining machine: bundles, set-up traffic, refusals, drops and files.
#include "kadrel/communications/KDClient.h"

#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDMSetupMessages.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/es/ESDebugOut.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// Longest transfer name taken.
constexpr size_t kMaxTransferName = 64;
}  // namespace

// Starts with no one seated: 255 stands for nobody in mSeats, whereas zeroed seats would read as
// player 0 sitting in every slot.
KDClient::KDClient() : KDCommunications(true) {
  mSelection.ResetSelectionState();
  for (auto& theSeat : mSeats) theSeat = 255;
}

// Decides whether a sender's record may alter a slot: the host may alter any, another machine the
// one it is seated in. Sender 255 is refused before the comparison because an empty seat also
// holds 255 and would match it. Negative slots are refused before the cast to unsigned.
bool KDClient::MayChangeSlot(uint8_t inSender, int32_t inSlot) const {
  if (inSender == kNEAddressServer) return true;
  if (inSlot < 0 || inSender == 255) return false;
  return GetSeatedPlayerID(static_cast<uint32_t>(inSlot)) == inSender;
}

// A slot beyond the table answers 255, the same as an empty seat, so callers need no range check
// of their own.
uint8_t KDClient::GetSeatedPlayerID(uint32_t inSlot) const {
  return inSlot < mSeats.size() ? mSeats[inSlot].load() : uint8_t{255};
}

// Puts a player in a slot, replacing whoever was there; 255 empties it. If player 4 sits in slot 1
// and is seated in slot 3, slot 1 goes back to 255 first. Without that step MayChangeSlot would
// let player 4 alter both slots.
void KDClient::Seat(uint32_t inSlot, uint8_t inPlayer) {
  if (inSlot >= mSeats.size()) return;
  // A machine sits in one slot at a time.
  if (inPlayer != 255) {
    for (auto& theSeat : mSeats) {
      if (theSeat == inPlayer) theSeat = 255;
    }
  }
  mSeats[inSlot] = inPlayer;
}

// Learns seats from slot records. Another machine's record seats that machine in the slot it
// names. A record from the host or from this machine seats no one, and empties the slot when its
// state is open or closed; in other states the seat stays as it was.
void KDClient::NoteSeat(const KDMFullPlayerInformation& inRecord) {
  if (inRecord.mSource != kNEAddressServer && inRecord.mSource != GetOwnPlayerID()) {
    Seat(inRecord.mSlotIndex, inRecord.mSource);
  } else if (inRecord.mState == kkdssOpen || inRecord.mState == kkdssClosed) {
    Seat(inRecord.mSlotIndex, 255);
  }
}

KDClient::~KDClient() {
  StopThreads();
  Disconnect();
  DisconnectFromXfer();
}

// Sends this machine's checksum for one turn straight through SendToHost, so the source id is
// filled in here first.
void KDClient::SendChecksum(uint32_t inTurn, uint32_t inSum) {
  NEMWorldDatabaseChecksumResponse theResponse(inTurn, inSum);
  theResponse.mSource = GetOwnPlayerID();
  theResponse.Reference();  // held by this frame alone
  SendToHost(theResponse);
}

void KDClient::SendOnlineIdentity() {
  // An online game's joining machine tells the host its profile id and the
  // token the service issued it for this game, for the host's report.
  if (gGameSpy == nullptr || mAdmittedSlot == 255) return;
  std::string theProfile;
  std::string theToken;
  {
    // Both strings are copied out under the guard, which ends with this block, so the lock is not
    // held while the message is built and sent.
    KDGameSpyLockGuard theGuard;
    theProfile = gGameSpy->GetStatisticsProfile();
    theToken = gGameSpy->GetStatisticsResponse();
  }
  // Without a profile there is nothing to report, and no message goes out.
  if (theProfile.empty()) return;
  auto* theMessage = new KDMOnlinePid(UWideString(theProfile.c_str()), mAdmittedSlot, theToken.c_str());
  ProcessLocalUserInput(theMessage, kNEAddressServer);
  // Gives up this method's hold on the message, which must not be touched afterwards.
  theMessage->Dereference();
}

// Sends two records for this machine's own slot, kind 8 with the automatch rating and kind 9 with
// the casual one. Like the identity it needs an admitted slot, so HandleResponse calls both once
// the initial data is complete.
void KDClient::SendOnlineRatings() {
  if (gGameSpy == nullptr || mAdmittedSlot == 255) return;
  int32_t theAutomatch = 0, theCasual = 0;
  {
    KDGameSpyLockGuard theGuard;
    theAutomatch = gGameSpy->GetAutomatchRating();
    theCasual = gGameSpy->GetCasualRating();
  }
  for (const auto [theKind, theValue] : {std::pair{8, theAutomatch}, std::pair{9, theCasual}}) {
    auto* const theMessage = new KDMPlayerInformation(theKind, static_cast<int32_t>(mAdmittedSlot), theValue, 0);
    ProcessLocalUserInput(theMessage, 255);
    theMessage->Dereference();
  }
}

// Acts on the host's answer in one of two phases, told apart by mAdmittedSlot. While it is 255 a
// refusal code ends the join; afterwards the same code can mean something else, as
// kkdccGameStarted does, which posts a failed join in the first phase and a message box in the
// second.
void KDClient::HandleResponse(const NEMClientConnectionRequestResponse& inResponse) {
  const UWideString theHostVersion(inResponse.mVersion);
  if (mAdmittedSlot == 255) {
    switch (inResponse.mCode) {
      case kkdccAdmitted:
        mAdmittedSlot = inResponse.mSlot;
        // This machine's seat is entered here because NoteSeat does not seat it from its own
        // records.
        Seat(inResponse.mSlot, GetOwnPlayerID());
        gKDWatchOnly = 0;
        SetCurrentCommunicationsTick(inResponse.mCommunicationsTick);
        ESDebugOut("KDClient: admitted to slot %u\n", unsigned{inResponse.mSlot});
        return;
      case kkdccInitialDataComplete:
        return;
      // A refusal ends the join: the lobby goes and the reason is shown.
      case kkdccNameTaken: PostToInterface({kkdipJoinFailed, 10001}); break;
      case kkdccNoOpenSlot: PostToInterface({kkdipJoinFailed, 10002}); break;
      case kkdccVersionDiffers: PostToInterface({kkdipJoinFailed, 10008, 0, theHostVersion, gVersionString}); break;
      case kkdccDataDiffers: PostToInterface({kkdipJoinFailed, 30445}); break;
      case kkdccGameStarted: PostToInterface({kkdipJoinFailed, 10065, 0, theHostVersion, gVersionString}); break;
      case kkdccWrongPassword: PostToInterface({kkdipJoinFailed, 30413, 0, theHostVersion, gVersionString}); break;
      case kkdccNoSavedSlot: PostToInterface({kkdipJoinFailed, 10090}); break;
      default: return;  // nothing else ends a connection not yet admitted
    }
    // The host closing its end is no lost host: the refusal says it all.
    mEnded = true;
    // mEnded has to be set before this call: ReportPlayerDropped, and ReportHostLost before the
    // game starts, return early on it, so the player sees the refusal alone.
    Disconnect();
    return;
  }
  // A new host that refuses this machine's reconnection leaves it no game.
  if (IsMigrating() && inResponse.mCode != kkdccAdmitted && inResponse.mCode != kkdccInitialDataComplete) {
    PostToInterface({kkdipConnectionLost, 10012});
    mAdmittedSlot = 255;
    Disconnect();
    return;
  }
  switch (inResponse.mCode) {
    case kkdccInitialDataComplete:
      SendOnlineIdentity();
      SendOnlineRatings();
      PostToInterface({kkdipInitialDataComplete});
      return;
    // Takes the same path as a dropped host, neither out of sync nor silent, and returns before
    // the slot is cleared, so the slot is still held if the game migrates.
    case kkdccHostLeft:
      ReportPlayerDropped(kNEAddressServer, 0, 0, 0);
      return;
    case kkdccBooted: PostToInterface({kkdipBootFromCanceledGame, 10007}); break;
    case kkdccGameStarted: PostToInterface({kkdipMessageBox, 10065, 0, theHostVersion, gVersionString}); break;
    // Leaves without a notice: the slot is given up and the connection closed below.
    case kkdccRemoved: break;
    default: return;  // other codes change nothing once admitted
  }
  mAdmittedSlot = 255;
  Disconnect();
}

// Sorts what arrives on the connection: turn bundles are queued, responses and ticks are taken at
// once, and the rest goes to HandleImmediateInput. The types named here pass whatever source they
// carry; any other type is dropped unless its source is the host.
void KDClient::HandleEngineMessage(NEMessage& inMessage) {
  switch (inMessage.mType) {
    case kNEMClientConnectionRequestResponse:
      HandleResponse(static_cast<NEMClientConnectionRequestResponse&>(inMessage));
      break;
    case kNEMPlayerInput:
      QueueTurnBundle(static_cast<NEMPlayerInput&>(inMessage), GetOwnPlayerID());
      break;
    case kNEMPlayerJoined:
    case kNEMPlayerLeft: {
      // Before the game runs, joins and leaves are not announced in the chat.
      if (!mGameRunning) break;
      const KDPlayer* const thePlayer = gWorld.FindPlayerByID(static_cast<NEMPlayerNotice&>(inMessage).mPlayer);
      if (thePlayer != nullptr) {
        PostToInterface({kkdipChatLine, inMessage.mType == kNEMPlayerJoined ? 33113 : 33114, 0, thePlayer->mName});
      }
      break;
    }
    case kNEMCommunicationsTick:
      SetCurrentCommunicationsTick(static_cast<NEMValueMessage&>(inMessage).mValue);
      break;
    case kNEMPlayerConnectionCheck:
    case KDMLagStatus::kID:
      HandleImmediateInput(inMessage);
      break;
    case KDMFullPlayerInformation::kID:
      // Only the host sends on this connection: a slot record in another
      // machine's name tells where that machine sits.
      NoteSeat(static_cast<KDMFullPlayerInformation&>(inMessage));
      HandleImmediateInput(inMessage);
      break;
    default:
      // Direct messages of the host (the admission's options).
      if (inMessage.mSource == kNEAddressServer) HandleImmediateInput(inMessage);
      break;
  }
}

// Carries out a message at once. Types that touch this machine's own state are handled here; the
// others run their own Execute with no test of the source, so HandleEngineMessage filters them
// before calling.
void KDClient::HandleImmediateInput(NEMessage& inMessage) {
  switch (inMessage.mType) {
    case kNEMClientConnectionRequestResponse:
      HandleResponse(static_cast<NEMClientConnectionRequestResponse&>(inMessage));
      break;
    case kNEMPlayerConnectionCheck: {
      // The check's value is sent back unchanged, so an answer can be matched to its check.
      auto* theAnswer =
          new NEMValueMessage(kNEMPlayerConnectionCheckResponse, static_cast<NEMValueMessage&>(inMessage).mValue);
      ProcessLocalUserInput(theAnswer, kNEAddressAll);
      theAnswer->Dereference();
      break;
    }
    case kNEMStartGame:
      // A host lost from now on is announced once.
      mMigrationNoticePending = true;
      mMigrationEnabled = true;
      // Set before BeginGame, because ReportHostLost chooses by it: a host lost from here on leads
      // to migration, not to the canceled-game notice.
      mGameStarted = true;
      BeginGame();
      break;
    case kNEMXferStatus: {
      const auto& theStatus = static_cast<NEMXferStatus&>(inMessage);
      PostToInterface({kkdipTransferStatus, theStatus.mStatus, theStatus.mSlot});
      if (theStatus.mStatus == 4) PostToInterface({kkdipMessageBox, 10064});
      break;
    }
    case KDMFullPlayerInformation::kID: {
      const auto& theInformation = static_cast<KDMFullPlayerInformation&>(inMessage);
      // The slot index comes from the message and is used as an array index below, so it is
      // checked first. This machine's own records are skipped; the host's records about its slot
      // still pass.
      if (inMessage.mSource == GetOwnPlayerID() || theInformation.mSlotIndex >= KDGameOptions::kkdgoNumberOfSlots) break;
      // The host's record of a slot left or booted from seats no one there.
      if (inMessage.mSource == kNEAddressServer) NoteSeat(theInformation);
      // Worked out under the options lock but acted on after the lock is released, so nothing is
      // posted to the interface while it is held.
      bool theCanceled = false;
      if (KDSetupOptions() == nullptr) break;
      {
        KDGameOptions& theOptions = *KDSetupOptions();
        TSWriteLockGuard theGuard(*theOptions.GetLock());
        KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[theInformation.mSlotIndex];
        // Must be read before mState is overwritten, as the cancel test below compares old and
        // new.
        const bool theWasOpen = theSlot.mState == kkdssOpen;
        // A joiner's own record changes only its own slot; the host's any.
        if (!MayChangeSlot(inMessage.mSource, static_cast<int32_t>(theInformation.mSlotIndex))) break;
        theSlot.mState = theInformation.mState;
        theSlot.mPreviousState = theInformation.mSecondState;
        theSlot.mName = theInformation.mName;
        // Converting a NaN or infinite float to an integer is undefined, so such a ping becomes 0;
        // 48.7 becomes 48.
        theSlot.mValueF = std::isfinite(theInformation.mPing) ? static_cast<int32_t>(theInformation.mPing) : 0;
        theSlot.mValueD = theInformation.mColour;
        theSlot.mTeam = theInformation.mTeam;
        theSlot.mCivilization = theInformation.mCivilization;
        theSlot.mFlag2 = theInformation.mFlagB;
        theSlot.mFlag3 = theInformation.mFlagC;
        theSlot.mValueA = theInformation.mRating;
        theSlot.mValueB = theInformation.mOnlineValueA;
        theSlot.mValueC = theInformation.mOnlineValueB;
        theSlot.mPosition = static_cast<int32_t>(theInformation.mSlotIndex);
        // Worked out locally and not taken from the record, since which slot is one's own differs
        // from machine to machine.
        theSlot.mFlag1 = theInformation.mSlotIndex == mAdmittedSlot ? 1 : 0;
        // Slot 0 turning open when it was not open before means the game was canceled. A repeated
        // record finds it already open and does not report it again.
        theCanceled = theInformation.mSlotIndex == 0 && !theWasOpen && theSlot.mState == kkdssOpen;
      }
      if (theCanceled) {
        PostToInterface({kkdipBootFromCanceledGame, 10011});
      } else {
        PostToInterface({kkdipSlotChanged, static_cast<int32_t>(theInformation.mSlotIndex), kkdipWholeSlot});
      }
      break;
    }
    case KDMGameOptions::kID:
    case KDMPlayerInformation::kID:
      // These two types are skipped when they carry this machine's own id, unlike those under the
      // default, which execute for any source.
      if (inMessage.mSource != GetOwnPlayerID()) inMessage.Execute();
      break;
    default:
      inMessage.Execute();
      break;
  }
}

// Reports the loss of the host, of this machine or of another player, each in its own way. Once
// mEnded or mShownBoot is set nothing more is reported, so the end of the game is announced once.
void KDClient::ReportPlayerDropped(uint8_t inPlayer, uint8_t, uint8_t inOutOfSync, uint8_t inSilent) {
  if (mEnded || mShownBoot) return;
  if (inPlayer == kNEAddressServer) {
    if (inOutOfSync != 0) PostToInterface({kkdipChatLine, 31709});
    // Must come before ReportHostLost, which reads it: if the game has not started, the flag turns
    // the canceled-game notice into a plain end of game.
    if (!mMigrationEnabled) mPendingEnd = true;
    ReportHostLost();
  } else if (inPlayer == GetOwnPlayerID()) {
    mEnded = true;
    // A silent drop goes straight to the end of the game; otherwise the reason is posted first and
    // the end follows it.
    if (inSilent != 0) {
      PostToInterface({kkdipEndOfGame});
    } else {
      PostToInterface({kkdipMessageBox, inOutOfSync != 0 ? 31710 : 31711});
      PostToInterface({kkdipEndOfGame});
      mShownBoot = true;
    }
  } else if (KDPlayer* const thePlayer = gWorld.FindPlayerByID(inPlayer); thePlayer != nullptr) {
    // Posted before the drop because the line takes its name from the player object.
    PostToInterface({kkdipChatLine, inOutOfSync != 0 ? 31708 : 30612, 0, thePlayer->mName});
    gWorld.DropPlayer(thePlayer->mNumber);
  }
  if (inSilent == 0) PostToInterface({kkdipSound, 0, 0, UWideString(inOutOfSync != 0 ? "OutOfSynch.wav" : "Booted.wav")});
}

void KDClient::ReportConnectionState(int32_t inState) {
  if (inState == 0) {
    if (IsMigrating()) {
      PostToInterface({kkdipServerMigration, 0});
    } else {
      PostToInterface({kkdipConnectionLost, 10012});
    }
  } else if (inState == 1) {
    if (!IsMigrating()) PostToInterface({kkdipWaitForHost});
  } else if (inState == 3 && GetTransferTotal() != 0) {
    // Adding half the total rounds to the nearest percent: 1 of 3 bytes gives 33 and 2 of 3 gives
    // 67. The product is 64-bit because a 32-bit one would overflow beyond about 42.9 million
    // bytes. The test for a zero total above prevents a division by zero.
    const uint64_t thePercent = (uint64_t{GetTransferReceived()} * 100 + GetTransferTotal() / 2) / GetTransferTotal();
    PostToInterface({kkdipTransferStatus, 1, static_cast<int32_t>(thePercent)});
  }
}

// Chooses what losing the host means. In a started game it announces the migration, or marks the
// host as gone if migration is off. Before the start it ends the game when mPendingEnd is set, and
// otherwise reports a canceled game and disconnects.
void KDClient::ReportHostLost() {
  if (mGameStarted) {
    if (mMigrationEnabled && mMigrationNoticePending) {
      // Moving the game to a new host comes with the migration itself.
      PostToInterface({kkdipChatLine, kkdsWaitingForHost});
      PostToInterface({kkdipServerMigration, 1});
      // With the notice cleared and migration still enabled, a second call matches neither branch
      // and posts nothing.
      mMigrationNoticePending = false;
    } else if (!mMigrationEnabled) {
      // ReportHostWait reads this flag and stops posting wait lines.
      mHostLost = true;
      PostToInterface({kkdipMessageBox, 10088});
    }
    return;
  }
  if (mEnded) return;
  if (mPendingEnd) {
    mEnded = true;
    PostToInterface({kkdipEndOfGame});
    return;
  }
  PostToInterface({kkdipBootFromCanceledGame, 10011});
  Disconnect();
}

void KDClient::BeginGame() {
  // Recording starts when a file is named and the player ids were appended to it; if appending
  // fails, the game begins without a recording.
  if (!mRecordFile.empty() && AppendRecordedPlayerIDs()) mRecordPlayback.RecordMode(mRecordFile, true);
  PostToInterface({kkdipBegin});
  DropUnconnectedPlayers();
}

void KDClient::ReportHostWait(uint32_t inMilliseconds) {
  // A machine out of the game, or whose host is gone, waits for no one.
  if (mEnded || mHostLost) return;
  // Whole seconds, rounded down: 4999 ms shows as 4.
  PostToInterface({kkdipChatLine, kkdsWaitingForHost, static_cast<int32_t>(inMilliseconds / 1000)});
}

namespace {
/// The path in the data folder a transferred file's extension chooses, or
/// empty for anything but a bare name of at most 64 characters ending
/// ".kds", ".scn" or ".vod".
std::filesystem::path TransferPathOf(const std::string& inStartupDirectory, const std::string& inName) {
  // The minimum of 5 leaves at least one character before the extension and keeps size() - 4 below
  // from wrapping. The bare-name test matters for the join at the end, where an absolute name
  // would replace the folder path altogether.
  if (!NESynchronousClient::IsBareFileName(inName) || inName.size() < 5 || inName.size() > kMaxTransferName) return {};
  const std::string theExtension = inName.substr(inName.size() - 4);
  std::string theFolder;
  // The comparison is case-sensitive, so a name ending ".KDS" gets no folder and is refused.
  if (theExtension == ".kds") theFolder = "Saved Games";
  if (theExtension == ".scn") theFolder = "Scenarios";
  if (theExtension == ".vod") theFolder = "Campaigns";
  if (theFolder.empty()) return {};
  return std::filesystem::path(inStartupDirectory) / "data" / theFolder / inName;
}
}  // namespace

// Answers whether the file is already here by comparing its stored tail with the given checksum;
// the contents themselves are not summed.
bool KDClient::HoldsTransferFile(const std::string& inName, uint32_t inChecksum) {
  const std::filesystem::path thePath = TransferPathOf(mStartupDirectory, inName);
  if (thePath.empty()) return false;
  // A local file whose stored checksum (its last four bytes) matches is
  // kept; one under four bytes never matches.
  std::ifstream theFile(thePath, std::ios::binary);
  if (!theFile) return false;
  theFile.seekg(0, std::ios::end);
  const std::streamoff theSize = theFile.tellg();
  // Also catches the -1 that tellg returns on failure.
  if (theSize < 4) return false;
  uint8_t theTail[4] = {};
  theFile.seekg(theSize - 4);
  theFile.read(reinterpret_cast<char*>(theTail), 4);
  uint32_t theStored = 0;
  // The tail is little-endian: bytes 78 56 34 12 give 0x12345678.
  for (int i = 0; i < 4; ++i) theStored |= uint32_t{theTail[i]} << (8 * i);
  // The stream is tested again because a failed read leaves the tail at zeros, which would match a
  // checksum of 0.
  return theFile && theStored == inChecksum;
}

// Gives the path to write an incoming file to, creating its folder. An empty result means either a
// refused name or a matching file already held; the caller cannot tell which.
std::string KDClient::PrepareTransferFile(const std::string& inName, uint32_t inChecksum) {
  const std::filesystem::path thePath = TransferPathOf(mStartupDirectory, inName);
  if (thePath.empty() || HoldsTransferFile(inName, inChecksum)) return {};
  std::error_code theError;
  // The error_code overload reports a failure without throwing, and a folder that already exists
  // is no error.
  std::filesystem::create_directories(thePath.parent_path(), theError);
  return thePath.string();
}

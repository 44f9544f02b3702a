// A joining machine's communications object: turns the host's bundles into
// simulation turns, runs the set-up traffic between turns, answers
// connection checks, shows why the host refused it, reports dropped
// players and a lost host, and prepares the files the host sends. The
// engine (NESynchronousClient) calls it on its network thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/ne/NESynchronousClient.h"
#include "engine/ts/TSCriticalSection.h"
#include "kadrel/communications/KDCommunications.h"

class KDMFullPlayerInformation;

class KDClient : public NESynchronousClient, public KDCommunications {
 public:
  KDClient();
  ~KDClient() override;
  void StopNetworkThread() override { StopThreads(); }

  void ReportPlayerDropped(uint8_t inPlayer, uint8_t inKept, uint8_t inOutOfSync, uint8_t inSilent) override;
  bool IsClient() const override { return true; }
  bool IsServer() const override { return false; }
  /// Numbered and handed on under the selection lock, so that inputs sent
  /// from several threads enter the stream in the order of their numbers.
  void ProcessLocalUserInput(NEMessage* inMessage, uint8_t inDestination) override {
    TSCriticalSectionGuard theGuard(mSelection.mFastSelectionLock);
    NESynchronousClient::ProcessLocalUserInput(inMessage, inDestination);
  }
  void SendLocalInput(NEMessage* inMessage, uint8_t inDestination) override {
    ProcessLocalUserInput(inMessage, inDestination);
  }
  /// The engine numbers every local input here before it leaves.
  void StampLocalInput(NEMessage& ioMessage) override { KDCommunications::StampLocalInput(ioMessage); }
  uint8_t GetLocalPlayerID() const override { return GetOwnPlayerID(); }
  /// The host's change may touch any slot; a joining machine's only the
  /// slot the host seated it in (this machine's own from its admission,
  /// the others' from the slot records the host sends in their names).
  bool MayChangeSlot(uint8_t inSender, int32_t inSlot) const override;
  /// The machine seated in slot inSlot as far as this machine was told
  /// (254 is never recorded: the host may change any slot); 255 none.
  uint8_t GetSeatedPlayerID(uint32_t inSlot) const;
  void SendChecksum(uint32_t inTurn, uint32_t inSum) override;
  /// The final path in the data folder the name's extension chooses, or
  /// empty: a local copy with the same checksum is kept, and anything but
  /// a bare name of at most 64 characters ending ".kds", ".scn" or ".vod"
  /// is refused. The arriving file is written beside it and renamed only
  /// once complete and matching, so a differing local copy stays until then.
  std::string PrepareTransferFile(const std::string& inName, uint32_t inChecksum) override;
  /// Whether the data folder holds the file with that stored checksum.
  bool HoldsTransferFile(const std::string& inName, uint32_t inChecksum) override;
  int32_t GetNetworkAdapter() const { return 0; }
  uint8_t GetAdmittedSlot() const { return mAdmittedSlot; }
  bool WasBootShown() const { return mShownBoot; }
  void ReportConnectionState(int32_t inState) override;
  void HandleEngineMessage(NEMessage& inMessage) override;
  void ReportHostLost();
  void BeginGame();
  /// The host has been silent that long in the running game: a chat line
  /// says the host is waited for, with the seconds.
  void ReportHostWait(uint32_t inMilliseconds) override;
  void HandleImmediateInput(NEMessage& inMessage) override;
  void ResetSelectionState() { mSelection.ResetSelectionState(); }

  bool mEnded = false;
  bool mShownBoot = false;
  bool mGameStarted = false;
  bool mMigrationEnabled = true;
  bool mMigrationNoticePending = true;
  bool mPendingEnd = false;
  std::atomic<bool> mHostLost{false};  ///< the lost-host event
  /// Not 0 while the connection to the host is being made; the waiting
  /// form's Cancel clears it.
  std::atomic<int32_t> mPendingConnection{0};

 private:
  /// Sends the host this machine's online identity once admitted (online games only).
  void SendOnlineIdentity();
  /// An online game's joining machine gives its slot its player's two
  /// ratings on every machine.
  void SendOnlineRatings();
  void HandleResponse(const NEMClientConnectionRequestResponse& inResponse);
  /// A slot record straight from the host: one in a joining machine's name
  /// seats that machine there; one of an open or closed slot seats no one.
  void NoteSeat(const KDMFullPlayerInformation& inRecord);
  void Seat(uint32_t inSlot, uint8_t inPlayer);

  /// Slot index -> the joining machine seated there (255: none); written
  /// on the network thread, read where slot changes run.
  std::array<std::atomic<uint8_t>, 16> mSeats;
};

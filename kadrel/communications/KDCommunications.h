// The communications object's selection numbering: every machine numbers
// the selection changes it sends, records for each player the number of the
// last selection change executed, and drops a command whose number differs
// (it overtook its sender's selection change), emptying the sender's
// selection, alike on every machine.
//
// Stamping runs on the thread that sends (the interface thread's action
// runner); execution on the simulation thread inside the drain of its turn
// queue, which holds the queue lock and takes mFastSelectionLock inside it.
#pragma once

#include <array>
#include <cstdint>

#include "engine/ts/TSCriticalSection.h"

class KDMessage;
class NEMessage;

/// The selection state both kinds of communications object hold.
class KDSelectionState {
 public:
  /// Local number 0, every recorded number 0, not applying.
  void ResetSelectionState();
  /// The recorded numbers weighted by player id, for the game checksum:
  /// every machine records alike (the local number is this machine's own).
  uint32_t GetSyncChecksum();

  TSCriticalSection mFastSelectionLock;
  // Under mFastSelectionLock:
  uint8_t mLocalSelectionNumber = 0;
  /// The last executed selection change's number, by one-byte player id:
  /// every id has its entry, so that the host's own 254 and any engine id
  /// are recorded and checked alike.
  std::array<uint8_t, 256> mRecordedSelectionNumbers{};
  /// Set only while StampLocalInput applies a selection message locally.
  bool mApplyingLocalSelection = false;
  /// From the start of a host migration to the game-restarting message.
  bool mMigrating = false;
};

/// The machine's communications object. Single play and a host are servers;
/// a joining machine is a client. The network transport is still to come:
/// this object serves single play and tests.
class KDCommunications {
 public:
  explicit KDCommunications(bool inIsClient = false) : mIsClient(inIsClient) {}
  virtual ~KDCommunications() = default;

  virtual bool IsServer() const { return !mIsClient; }
  virtual bool IsClient() const { return mIsClient; }
  bool IsMigrating() const { return mSelection.mMigrating; }

  /// Numbers a message this machine sends. A command takes the current
  /// local number; a selection change takes the next one and is applied at
  /// once to its player's displayed selection. Engine messages are left
  /// alone.
  virtual void StampLocalInput(NEMessage& ioMessage);

  KDSelectionState mSelection;
  /// The host plays back a recorded game: only single selections go out
  /// and the displayed selection is not refreshed.
  bool mPlayingBack = false;

 private:
  bool mIsClient;
};

/// The machine's one communications object (a server in single play).
extern KDCommunications* gCommunications;

/// Runs a selection message in lock-step: changes its sender's simulation
/// selection, refreshes the displayed one when this machine sent it and no
/// newer change of its own is on the way, and records its number.
void KDExecuteSelectionMessage(KDMessage& inMessage);
/// Runs any other game message in lock-step when its number matches its
/// sender's recorded one (always for the game-restarting message, and for
/// the migration slot notice on a joining machine); otherwise drops it and
/// empties the sender's selection.
void KDExecuteCommandMessage(KDMessage& inMessage);

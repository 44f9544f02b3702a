// The chat log: every game-screen message that is logged, every chat line
// and the decision dialogs' lines, at most 40, oldest first. It is saved
// with the world (its section of the saved game), restored when a game is
// loaded and cleared with the world. Added to and shown on the interface
// thread; the save reads it from the simulation's side, so a lock guards it.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "kadrel/ui/KDUserInterfaceTypes.h"

struct KDPChatLogEntry;

class KDChatLog {
 public:
  /// The program's log (made on first use, with its save hooks installed).
  static KDChatLog& Get();
  /// Appends a copy; the oldest entries go while more than 40 are held.
  void AddEntry(const KDGameMessageRecord& inEntry);
  void Clear();
  std::deque<KDGameMessageRecord> GetEntries() const;
  size_t GetCount() const;
  /// The entries as the saved game holds them, and back: a restored entry
  /// has no second text and no repeat interval.
  std::vector<KDPChatLogEntry> ToSaved() const;
  void FromSaved(const std::vector<KDPChatLogEntry>& inEntries);

 private:
  KDChatLog();
  mutable std::mutex mLock;
  std::deque<KDGameMessageRecord> mEntries;
};

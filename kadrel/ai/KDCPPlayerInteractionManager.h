// A computer player's words to the other players: short chat lines from the
// string table (greetings, warnings, replies to requests) and map signals
// that mark a point for the addressed player and its allies. Texts vary by
// civilization and by a rotating variant so that a line is not repeated;
// each message id is blocked for 5000 ms of game clock per receiver.
//
// Simulation thread, inside the computer player's turn. The blocks and
// variants only choose what is said; they are not saved.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "engine/u/UWideString.h"

class KDComputerPlayer;
class KDPlayer;
class KDUnit;

class KDCPPlayerInteractionManager {
 public:
  static constexpr uint32_t kBlockTime = 5000;  ///< game ms a message id stays blocked for a receiver
  static constexpr uint32_t kSignalLineTime = 15000;  ///< ms a signal's line shows
  static constexpr size_t kSlots = 11;
  static constexpr int32_t kLocalPrefixID = 12399;
  static constexpr int32_t kObjectNameBaseID = 12030;

  /// What the computer player remembers per receiving player.
  struct Record {
    std::map<int32_t, uint32_t> mBlockedUntil;  ///< message id → absolute game clock, ms
    std::array<int32_t, kSlots> mLastVariants;  ///< per message slot; -1 none yet
    Record() { mLastVariants.fill(-1); }
  };

  KDCPPlayerInteractionManager(KDComputerPlayer* inPlayer, int32_t inSlotCount);
  virtual ~KDCPPlayerInteractionManager();
  KDCPPlayerInteractionManager(const KDCPPlayerInteractionManager&) = delete;
  KDCPPlayerInteractionManager& operator=(const KDCPPlayerInteractionManager&) = delete;

  void SetPersonalityType(int32_t inType) { mPersonalityType = inType; }
  /// A spoken line (the civilization's text of the id) to one player; false
  /// when blocked or without a text.
  bool SendMessage(KDPlayer* inPlayer, int32_t inMessageID, uint32_t inDuration);
  /// A signal of type 0, 1, 2, 3 or 5 at the point to the player (and its
  /// allies when asked); other types do nothing.
  void SendSignalMessage(KDPlayer* inPlayer, const U2DPoint& inPoint, int32_t inType, bool inAlliesToo,
                         bool inHumansOnly, const KDUnit* inObject, bool inNameObject);
  const Record* GetRecord(uint32_t inPlayer) const {
    return inPlayer < mRecords.size() ? mRecords[inPlayer].get() : nullptr;
  }

 private:
  Record* FindRecord(const KDPlayer* inPlayer) const;
  bool GetCivilizationText(int32_t inBaseID, UWideString& outText) const;
  /// A variant of the base text for the receiver's slot: the clock's
  /// variant, moved on when it repeats the last one; without its text, one
  /// of the texts there are (with inFallback).
  bool ChooseVariantText(const KDPlayer* inPlayer, int32_t inBaseID, size_t inSlot, UWideString& outText,
                         int32_t& ioVariant, bool inFallback, bool& outPicked) const;
  void CollectTexts(int32_t inBaseID, std::vector<std::pair<int32_t, UWideString>>& outTexts) const;
  static UWideString GetObjectText(const KDUnit* inObject);
  void BroadcastMessage(KDPlayer* inPlayer, const U2DPoint& inPoint, int32_t inKind, bool inAlliesToo,
                        bool inHumansOnly, const KDUnit* inObject, size_t inSlot, int32_t inBaseID, bool inNameObject);
  bool PostChatMessage(KDPlayer* inPlayer, int32_t inMessageID, uint32_t inDuration, const UWideString& inText);

  std::vector<std::unique_ptr<Record>> mRecords;  ///< by player number
  KDComputerPlayer* mPlayer;                       ///< not owned
  int32_t mPersonalityType = 0;
};

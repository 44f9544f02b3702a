// Game set-up and lobby messages: chat, the player slot records and options
// every machine mirrors, slot and address notices, lag and ping reports,
// host-migration notices, statistics and the online service's data.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/communications/KDMessage.h"

// These messages mirror the state of the lobby and of the running game: a sender fills one through
// its longer constructor, the field walk carries it, and Execute applies it to the options, the
// world or the communications object, often followed by a notice to the interface. The flag given
// to KDMessage beside kID must be the same in both constructors of a class; it is true for slot,
// migration, restart, lag and online profile messages and false for the rest. KDGameOptions is
// used by reference alone, so this forward declaration is enough.
class KDGameOptions;

// An empty text does nothing on arrival. A line whose source is the local player is skipped too,
// because it was shown when it was sent.
class KDMChat : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x5A;
  KDMChat() : KDMessage(kID, false) {}
  KDMChat(const UWideString& inText, const UWideString& inSenderName);
  const char* GetMessageLabel() const override { return "Chat"; }
  void Execute() override;

  UWideString mText;
  UWideString mSenderName;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// A whole slot record in one message, where KDMPlayerInformation changes one value at a time. The
// class does not override Execute, so its handling is not found in an Execute of its own.
class KDMFullPlayerInformation : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x5B;
  KDMFullPlayerInformation() : KDMessage(kID, false) {}
  KDMFullPlayerInformation(uint32_t inSlotIndex, int32_t inState, int32_t inSecondState, const UWideString& inName,
                           float inPing, int32_t inColour, int32_t inTeam, int32_t inCivilization, uint8_t inFlagB,
                           uint8_t inLocalFlag, uint8_t inFlagC, int32_t inRating, int32_t inOnlineValueA,
                           int32_t inOnlineValueB);
  const char* GetMessageLabel() const override { return "Full Player Information"; }
  bool GetCanSendWhilePaused() const override { return true; }

  uint32_t mSlotIndex = 0;
  int32_t mState = 0;
  int32_t mSecondState = 0;
  UWideString mName;
  float mPing = 0;
  int32_t mColour = 0;
  int32_t mTeam = 0;
  int32_t mCivilization = 0;
  uint8_t mFlagB = 0;
  uint8_t mLocalFlag = 0;
  uint8_t mFlagC = 0;
  int32_t mRating = 0;
  int32_t mOnlineValueA = 0;
  int32_t mOnlineValueB = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMGameSpeed : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x5F;
  KDMGameSpeed() : KDMessage(kID, false) {}
  explicit KDMGameSpeed(float inSpeed);
  const char* GetMessageLabel() const override { return "Game Speed"; }
  void Execute() override;

  // Execute ignores zero, negative and non-finite speeds, so a default-constructed message leaves
  // the game speed as it is.
  float mSpeed = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMGameOptions : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x60;
  KDMGameOptions() : KDMessage(kID, false) {}
  KDMGameOptions(int32_t inOptionID, int32_t inValue, const UWideString& inText);
  const char* GetMessageLabel() const override { return "Game Options"; }
  void Execute() override;

  // Selects the case in ApplyGameOption. An id without a case leaves the options untouched, yet
  // the interface is still told that they changed.
  int32_t mOptionID = 0;
  int32_t mValue = 0;
  UWideString mText;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMPlayerSlotInfo : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x6A;
  KDMPlayerSlotInfo() : KDMessage(kID, true) {}
  KDMPlayerSlotInfo(uint8_t inPlayerID, uint8_t inPlayerNumber, const UWideString& inAddress,
                    uint32_t inConnectionHandle);
  const char* GetMessageLabel() const override { return "Player Slot Info"; }
  /// The host names the machine of a world player: its one-byte id.
  void Execute() override;

  // Must be below gWorld.mNumberOfPlayers. Player 0 passes this check, whereas
  // KDMMigrationSlotInfo refuses it.
  uint8_t mPlayerNumber = 0;
  uint8_t mPlayerID = 0;
  uint32_t mConnectionHandle = 0;
  UWideString mAddress;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMUpdatePingStat : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x7A;
  KDMUpdatePingStat() : KDMessage(kID, false) {}
  KDMUpdatePingStat(uint8_t inSlot, float inRoundTrip);
  const char* GetMessageLabel() const override { return "Update Ping Stat"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  uint8_t mSlot = 0;
  // Stored as a whole number after clamping, so 87.9 becomes 87 and -5 becomes 0.
  float mRoundTrip = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Gives a world player a new machine id after a host change. Before the id is replaced, Execute
// copies the old id's recorded selection number to the new one; without that, the player's next
// commands would be checked against the wrong number.
class KDMMigrationSlotInfo : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x7C;
  KDMMigrationSlotInfo() : KDMessage(kID, true) {}
  KDMMigrationSlotInfo(uint8_t inPlayerNumber, uint8_t inPlayerID);
  const char* GetMessageLabel() const override { return "Migration Slot Info"; }
  void Execute() override;

  uint8_t mPlayerNumber = 0;
  // 255 makes Execute resign the player and set its game-over state, unless it is an observer. The
  // id is stored in either case.
  uint8_t mPlayerID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Carries no fields: its arrival from the host is the whole content, and it ends the migrating
// state of the selection.
class KDMGameRestarting : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x91;
  KDMGameRestarting() : KDMessage(kID, true) {}
  const char* GetMessageLabel() const override { return "Game Restarting"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }
};

// No player number is carried. Execute finds the player through the message's source, so a machine
// reports for itself.
class KDMReportStatistics : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xA6;
  KDMReportStatistics() : KDMessage(kID, false) {}
  KDMReportStatistics(int32_t inValueA, int32_t inValueB);
  const char* GetMessageLabel() const override { return "Report Statistics"; }
  void Execute() override;

  int32_t mValueA = 0;
  int32_t mValueB = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMLagStatus : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xA8;
  KDMLagStatus() : KDMessage(kID, true) {}
  KDMLagStatus(uint16_t inLagBits, bool inForce);
  const char* GetMessageLabel() const override { return "Lag Status"; }
  void Execute() override;

  uint16_t mLagBits = 0;
  // Does not affect how the lag bits are stored; it is passed on to the interface as 1 or 0.
  bool mForce = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// A snapshot of the set-up options, where KDMGameOptions changes one at a time. ApplyTo writes all
// values first and runs the range checks once at the end, so that options which depend on each
// other are judged together.
class KDMFullGameOptions : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xA9;
  KDMFullGameOptions() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Full Game Options"; }
  void Execute() override;
  /// The set-up options as the message carries them.
  KDMFullGameOptions(const KDGameOptions& inOptions, bool inOpen);
  /// Sets every carried option (range-checked by the options' copy).
  void ApplyTo(KDGameOptions& ioOptions) const;

  bool mOption12 = false;
  uint8_t mCopiedByte = 0;
  bool mOption16 = false;
  // Copied from mDifficultyLevel, while mDifficulty below comes from mDifficultySlider; the two
  // are separate options.
  int32_t mOption9 = 0;
  int32_t mDifficulty = 0;
  int32_t mEndingEpoch = 0;
  int32_t mGameSpeed = 0;
  int32_t mGameType = 0;
  int32_t mGameVariant = 0;
  bool mOption15 = false;
  bool mLockTeams = false;
  int32_t mMapSize = 0;
  bool mRecordGames = false;
  // Holds the options' mStartingResources in both directions, so it is a number and not a yes or
  // no.
  int32_t mDeathMatch = 0;
  bool mRevealMap = false;
  bool mOption20 = false;
  int32_t mStartingEpoch = 0;
  int32_t mUnitLimit = 0;
  bool mVictory = false;
  int32_t mWondersForVictory = 0;
  // Filled from mMapType and written back to it.
  UWideString mMapName;
  uint8_t mZero = 0;
  // Not an option: ApplyTo passes over it. When true, Execute posts kkdipWaitForHost ahead of the
  // notice that the options changed.
  bool mOpen = false;
  uint8_t mFurtherOption = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMPlayerInformation : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xAA;
  KDMPlayerInformation() : KDMessage(kID, false) {}
  KDMPlayerInformation(int32_t inKind, int32_t inSlot, int32_t inValue, int32_t inData);
  const char* GetMessageLabel() const override { return "Player Information"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  int32_t mValue = 0;
  // Execute handles 0 to 5 and 7 to 9. Another kind changes no slot field, but the range checks
  // and the interface notice still run.
  int32_t mKind = 0;
  // Read for kind 1 alone, the ping; the other handled kinds take mValue.
  int32_t mData = 0;
  int32_t mSlot = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMOnlinePid : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xB5;
  KDMOnlinePid() : KDMessage(kID, true) {}
  KDMOnlinePid(const UWideString& inProfile, uint8_t inSlotByte, const char* inBlock);
  const char* GetMessageLabel() const override { return "Online Pid Info"; }
  /// On the host: hands the online object the sender's profile id and
  /// statistics response (its one-time token) for its own slot only.
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  UWideString mProfile;
  // Must be the slot the server holds for the sender, or the message is dropped. Slot 2, for
  // example, is registered as world player 3.
  uint8_t mSlotByte = 0;
  // The braces zero the array, so the characters are defined even before a text is copied or read
  // in.
  std::array<char, 73> mBlock{};

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Like KDMFullPlayerInformation, this class carries data without overriding Execute.
class KDMOnlineAutomatchInfo : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xBE;
  KDMOnlineAutomatchInfo() : KDMessage(kID, false) {}
  KDMOnlineAutomatchInfo(int32_t inValueA, int32_t inValueB);
  const char* GetMessageLabel() const override { return "Online Automatch Info"; }
  bool GetCanSendWhilePaused() const override { return true; }

  int32_t mValueA = 0;
  int32_t mValueB = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Player, economy and diplomacy messages: research, tribute, stances,
// resignation, chat, flares, epochs and edicts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/communications/KDMessage.h"

// Declares player messages as small KDMessage subclasses, each tied to its own one-byte kID, and
// no id repeats among them. A default-built message starts with zeroed fields, while the
// constructors with arguments take the values for sending. WalkFields presents a message's fields
// to a KDMessageFields object, so a new field has to be added there as well as to the class. Where
// Execute is overridden, it applies the order; the research ones look the sender up from mSource
// and give up quietly when the player, selection or building is gone.
class KDMResearchTechnology : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x52;
  KDMResearchTechnology() : KDMessage(kID, false) {}
  KDMResearchTechnology(uint32_t inBuildingID, uint32_t inEntryID, bool inFiveTimes, int32_t inOptionValue);
  const char* GetMessageLabel() const override { return "Research Technology"; }
  void Execute() override;

  uint32_t mBuildingID = 0;
  // Execute reads this as a signed id. Ids 0 to 13 go to the front of a queue and higher ones to
  // the back, so 13 jumps ahead and 14 waits its turn.
  uint32_t mEntryID = 0;
  // Queues the item five times instead of once. Items that first clear the building's work are
  // still queued at most once per building, and the switching powers toggle once whatever this
  // says.
  bool mFiveTimes = false;
  // Matters only for a technology of kind 8: any value but -1 is taken as the slot of a class
  // upgrade option, and nothing is queued. The default 0 therefore already means a slot; pass -1
  // to have such a technology queued.
  int32_t mOptionValue = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMRemoveTechnology : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x53;
  KDMRemoveTechnology() : KDMessage(kID, false) {}
  KDMRemoveTechnology(uint32_t inBuildingID, uint32_t inEntryID, bool inCancelResearch, bool inFiveTimes);
  const char* GetMessageLabel() const override { return "Remove Technology"; }
  void Execute() override;

  // Serves to find the unit class: every living unit of that class in the sender's selection loses
  // the item, not just this building. If the building is dead or missing when the message runs,
  // nothing is removed.
  uint32_t mBuildingID = 0;
  uint32_t mEntryID = 0;
  // Read only when mFiveTimes is false. It then cancels the current research of each complete
  // building, and mEntryID plays no part in the choice.
  bool mCancelResearch = false;
  bool mFiveTimes = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMPayTribute : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x44;
  KDMPayTribute() : KDMessage(kID, false) {}
  KDMPayTribute(const std::array<int32_t, 5>& inAmounts, uint8_t inReceiverIndex, bool inEmptyTreasury);
  const char* GetMessageLabel() const override { return "Pay Tribute"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  // The braces zero all five amounts. Without them a default-built message would hold
  // indeterminate numbers, because the user-written constructor does not clear the array.
  std::array<int32_t, 5> mAmounts{};
  uint8_t mReceiverIndex = 0;
  bool mEmptyTreasury = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMSetDiplomaticStance : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x99;
  KDMSetDiplomaticStance() : KDMessage(kID, false) {}
  KDMSetDiplomaticStance(int32_t inOtherIndex, uint32_t inStance);
  const char* GetMessageLabel() const override { return "Set Diplomatic Stance"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  int32_t mOtherIndex = 0;
  uint32_t mStance = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Adds no fields to KDMessage and so needs no WalkFields. KDMCPResignation differs in naming a
// player and a yes or no of its own.
class KDMResign : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xA3;
  KDMResign() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Resign"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }
};

class KDMCPResignation : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xC0;
  KDMCPResignation() : KDMessage(kID, false) {}
  KDMCPResignation(uint32_t inPlayerIndex, bool inResign);
  const char* GetMessageLabel() const override { return "CP Resignation"; }
  void Execute() override;

  uint32_t mPlayerIndex = 0;
  bool mResign = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMInGameChat : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x7D;
  KDMInGameChat() : KDMessage(kID, false) {}
  // The argument order is not the field order: the string id comes first here but mStringID is
  // declared after mSystem. The first two arguments share a type, so swapping them compiles
  // without complaint. Free text has no argument and goes through the public mText.
  KDMInGameChat(uint32_t inStringID, uint32_t inChatType, int32_t inTargetPlayerID, bool inSystem);
  const char* GetMessageLabel() const override { return "In Game Chat"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  UWideString mText;
  int32_t mTargetPlayerID = 0;
  uint32_t mChatType = 0;
  bool mSystem = false;
  uint32_t mStringID = 0;
  // Never sent: the sending machine shows its own line at once with it.
  bool mEcho = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMSelectPlayerChatType : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xA1;
  KDMSelectPlayerChatType() : KDMessage(kID, false) {}
  // Explicit, so that a bare number is not silently turned into a message.
  explicit KDMSelectPlayerChatType(uint32_t inChatType);
  const char* GetMessageLabel() const override { return "Select Player Chat Type"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  uint32_t mChatType = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMSelectCustomPlayerForChat : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xA2;
  KDMSelectCustomPlayerForChat() : KDMessage(kID, false) {}
  KDMSelectCustomPlayerForChat(uint32_t inPlayerIndex, bool inOn);
  const char* GetMessageLabel() const override { return "Select Custom Player For Chat"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  uint32_t mPlayerIndex = 0;
  bool mOn = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMSendFlare : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x9C;
  KDMSendFlare() : KDMessage(kID, false) {}
  KDMSendFlare(int32_t inX, int32_t inY);
  const char* GetMessageLabel() const override { return "Send Flare"; }
  void Execute() override;

  int32_t mX = 0;
  int32_t mY = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// The default constructor also serves for sending, since there is no value to carry beyond what
// KDMessage holds.
class KDMIncrementEpic : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x6C;
  KDMIncrementEpic() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Increment Epic"; }
  void Execute() override;
};

class KDMEdictProposal : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x41;
  KDMEdictProposal() : KDMessage(kID, false) {}
  explicit KDMEdictProposal(uint16_t inEdictID);
  const char* GetMessageLabel() const override { return "Edict Proposal"; }
  void Execute() override;

  uint16_t mEdictID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Has no Execute of its own, so running it falls to the one in KDMessage. The same holds for the
// remaining classes below.
class KDMEdictPreProposal : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x46;
  KDMEdictPreProposal() : KDMessage(kID, false) {}
  explicit KDMEdictPreProposal(uint16_t inEdictID);
  const char* GetMessageLabel() const override { return "Edict Pre-Proposal"; }

  uint16_t mEdictID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMEdictPreProposalResponse : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x47;
  KDMEdictPreProposalResponse() : KDMessage(kID, false) {}
  KDMEdictPreProposalResponse(uint16_t inEdictID, uint16_t inAnswer);
  const char* GetMessageLabel() const override { return "Edict Pre-Proposal Response"; }

  // Repeats the edict id, so that the answer can be matched to its pre-proposal without relying on
  // the order of messages.
  uint16_t mEdictID = 0;
  uint16_t mAnswer = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMEdictVote : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x42;
  KDMEdictVote() : KDMessage(kID, false) {}
  KDMEdictVote(uint16_t inEdictID, uint8_t inVote, uint8_t inVoter);
  const char* GetMessageLabel() const override { return "Edict Vote"; }

  uint16_t mEdictID = 0;
  uint8_t mVote = 0;
  // Carried as a field of its own, separate from the mSource that KDMessage provides.
  uint8_t mVoter = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMNewEdictEnacted : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x43;
  KDMNewEdictEnacted() : KDMessage(kID, false) {}
  KDMNewEdictEnacted(const std::array<uint16_t, 3>& inValues, bool inFlag);
  const char* GetMessageLabel() const override { return "New Edict Enabled"; }

  // Zeroed by the braces for the same reason as the amounts in KDMPayTribute.
  std::array<uint16_t, 3> mValues{};
  bool mFlag = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMIncrementWarCoffer : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xB6;
  KDMIncrementWarCoffer() : KDMessage(kID, false) {}
  explicit KDMIncrementWarCoffer(uint32_t inValue);
  const char* GetMessageLabel() const override { return "Increment War Coffer"; }

  uint32_t mValue = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

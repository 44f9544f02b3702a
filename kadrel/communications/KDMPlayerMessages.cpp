// The sending constructors and the wire fields of KDMPlayerMessages.h.
#include "kadrel/communications/KDMPlayerMessages.h"

// Builds outgoing player messages and lists the fields each one carries. A constructor passes the
// class's kID to KDMessage and stores its arguments; WalkFields then hands the members to a
// KDMessageFields one by one. The order of those calls is the order of the fields on the wire, so
// machines that exchange a message must agree on it. A member that is not walked does not travel.
KDMResearchTechnology::KDMResearchTechnology(uint32_t inBuildingID, uint32_t inEntryID, bool inFiveTimes,
        int32_t inOptionValue)
    : KDMessage(kID, false), mBuildingID(inBuildingID), mEntryID(inEntryID), mFiveTimes(inFiveTimes),
      mOptionValue(inOptionValue) {
}

void KDMResearchTechnology::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mBuildingID);
  ioFields.Field(mEntryID);
  ioFields.Field(mFiveTimes);
  ioFields.Field(mOptionValue);
}

KDMRemoveTechnology::KDMRemoveTechnology(uint32_t inBuildingID, uint32_t inEntryID, bool inCancelResearch,
        bool inFiveTimes)
    : KDMessage(kID, false), mBuildingID(inBuildingID), mEntryID(inEntryID), mCancelResearch(inCancelResearch),
      mFiveTimes(inFiveTimes) {
}

// The two flags have the same type, so swapping their calls would still compile but exchange their
// meanings.
void KDMRemoveTechnology::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mBuildingID);
  ioFields.Field(mEntryID);
  ioFields.Field(mCancelResearch);
  ioFields.Field(mFiveTimes);
}

// The amounts follow the wire order that Execute reads, resources 2, 5, 6, 4, 3, so {0, 100, 0, 0,
// 0} pays 100 of resource 5. The receiver is a world index, not a communication ID.
KDMPayTribute::KDMPayTribute(const std::array<int32_t, 5>& inAmounts, uint8_t inReceiverIndex, bool inEmptyTreasury)
    : KDMessage(kID, false), mAmounts(inAmounts), mReceiverIndex(inReceiverIndex), mEmptyTreasury(inEmptyTreasury) {
}

void KDMPayTribute::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mAmounts);
  ioFields.Field(mReceiverIndex);
  ioFields.Field(mEmptyTreasury);
}

// Execute ignores a negative index. Its notice names stance 0 as allied and any other value as
// enemy.
KDMSetDiplomaticStance::KDMSetDiplomaticStance(int32_t inOtherIndex, uint32_t inStance)
    : KDMessage(kID, false), mOtherIndex(inOtherIndex), mStance(inStance) {
}

void KDMSetDiplomaticStance::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mOtherIndex);
  ioFields.Field(mStance);
}

// The index names the computer player who gives up, who need not be the sender. With inResign
// false, Execute does nothing.
KDMCPResignation::KDMCPResignation(uint32_t inPlayerIndex, bool inResign)
    : KDMessage(kID, false), mPlayerIndex(inPlayerIndex), mResign(inResign) {
}

void KDMCPResignation::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mPlayerIndex);
  ioFields.Field(mResign);
}

// The text is no argument and has to be set on the message afterwards. For a system line a target
// of -1 reaches everyone; chat type 4 stands for the type stored on the sender.
KDMInGameChat::KDMInGameChat(uint32_t inStringID, uint32_t inChatType, int32_t inTargetPlayerID, bool inSystem)
    : KDMessage(kID, false), mTargetPlayerID(inTargetPlayerID), mChatType(inChatType), mSystem(inSystem),
      mStringID(inStringID) {
}

// The echo flag that Execute reads is not walked, so it stays on the machine that set it.
void KDMInGameChat::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mText);
  ioFields.Field(mTargetPlayerID);
  ioFields.Field(mChatType);
  ioFields.Field(mSystem);
  ioFields.Field(mStringID);
}

KDMSelectPlayerChatType::KDMSelectPlayerChatType(uint32_t inChatType)
    : KDMessage(kID, false), mChatType(inChatType) {
}

void KDMSelectPlayerChatType::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mChatType);
}

// The choice takes effect only for lines of chat type 3, where Execute looks up the recipient's
// entry.
KDMSelectCustomPlayerForChat::KDMSelectCustomPlayerForChat(uint32_t inPlayerIndex, bool inOn)
    : KDMessage(kID, false), mPlayerIndex(inPlayerIndex), mOn(inOn) {
}

void KDMSelectCustomPlayerForChat::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mPlayerIndex);
  ioFields.Field(mOn);
}

KDMSendFlare::KDMSendFlare(int32_t inX, int32_t inY)
    : KDMessage(kID, false), mX(inX), mY(inY) {
}

void KDMSendFlare::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mX);
  ioFields.Field(mY);
}

// Running this message starts the vote on the edict at once.
KDMEdictProposal::KDMEdictProposal(uint16_t inEdictID)
    : KDMessage(kID, false), mEdictID(inEdictID) {
}

void KDMEdictProposal::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mEdictID);
}

KDMEdictPreProposal::KDMEdictPreProposal(uint16_t inEdictID)
    : KDMessage(kID, false), mEdictID(inEdictID) {
}

void KDMEdictPreProposal::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mEdictID);
}

KDMEdictPreProposalResponse::KDMEdictPreProposalResponse(uint16_t inEdictID, uint16_t inAnswer)
    : KDMessage(kID, false), mEdictID(inEdictID), mAnswer(inAnswer) {
}

void KDMEdictPreProposalResponse::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mEdictID);
  ioFields.Field(mAnswer);
}

// The voter is a field of its own, apart from the message's source.
KDMEdictVote::KDMEdictVote(uint16_t inEdictID, uint8_t inVote, uint8_t inVoter)
    : KDMessage(kID, false), mEdictID(inEdictID), mVote(inVote), mVoter(inVoter) {
}

void KDMEdictVote::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mEdictID);
  ioFields.Field(mVote);
  ioFields.Field(mVoter);
}

KDMNewEdictEnacted::KDMNewEdictEnacted(const std::array<uint16_t, 3>& inValues, bool inFlag)
    : KDMessage(kID, false), mValues(inValues), mFlag(inFlag) {
}

// The three values travel as one array field, ahead of the flag.
void KDMNewEdictEnacted::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mValues);
  ioFields.Field(mFlag);
}

// The value is unsigned, so the message cannot carry a negative amount.
KDMIncrementWarCoffer::KDMIncrementWarCoffer(uint32_t inValue)
    : KDMessage(kID, false), mValue(inValue) {
}

void KDMIncrementWarCoffer::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mValue);
}

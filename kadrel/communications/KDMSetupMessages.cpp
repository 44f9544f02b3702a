// The sending constructors and the wire fields of KDMSetupMessages.h.
#include "kadrel/communications/KDMSetupMessages.h"

// These constructors store their arguments in the message, and each WalkFields hands the members
// one by one to KDMessageFields. The sequence of Field calls is the field order on the wire, so
// sender and receiver must run the same sequence, and a reordered, added or dropped call breaks
// the exchange with a machine that lacks the change. Argument order and walk order are independent
// and differ in places. KDMFullGameOptions has just its walk here; its constructor from the
// options sits with its Execute.
KDMChat::KDMChat(const UWideString& inText, const UWideString& inSenderName)
    : KDMessage(kID, false), mText(inText), mSenderName(inSenderName) {
}

void KDMChat::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mText);
  ioFields.Field(mSenderName);
}

// Three uint8_t flags stand side by side here, as do runs of int32_t values, so swapped arguments
// still compile. The walk below uses the same order as this parameter list.
KDMFullPlayerInformation::KDMFullPlayerInformation(uint32_t inSlotIndex, int32_t inState, int32_t inSecondState,
        const UWideString& inName, float inPing, int32_t inColour, int32_t inTeam, int32_t inCivilization,
        uint8_t inFlagB, uint8_t inLocalFlag, uint8_t inFlagC, int32_t inRating, int32_t inOnlineValueA,
        int32_t inOnlineValueB)
    : KDMessage(kID, false), mSlotIndex(inSlotIndex), mState(inState), mSecondState(inSecondState), mName(inName),
      mPing(inPing), mColour(inColour), mTeam(inTeam), mCivilization(inCivilization), mFlagB(inFlagB),
      mLocalFlag(inLocalFlag), mFlagC(inFlagC), mRating(inRating), mOnlineValueA(inOnlineValueA),
      mOnlineValueB(inOnlineValueB) {
}

void KDMFullPlayerInformation::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mSlotIndex);
  ioFields.Field(mState);
  ioFields.Field(mSecondState);
  ioFields.Field(mName);
  ioFields.Field(mPing);
  ioFields.Field(mColour);
  ioFields.Field(mTeam);
  ioFields.Field(mCivilization);
  ioFields.Field(mFlagB);
  ioFields.Field(mLocalFlag);
  ioFields.Field(mFlagC);
  ioFields.Field(mRating);
  ioFields.Field(mOnlineValueA);
  ioFields.Field(mOnlineValueB);
}

KDMGameSpeed::KDMGameSpeed(float inSpeed)
    : KDMessage(kID, false), mSpeed(inSpeed) {
}

void KDMGameSpeed::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mSpeed);
}

KDMGameOptions::KDMGameOptions(int32_t inOptionID, int32_t inValue, const UWideString& inText)
    : KDMessage(kID, false), mOptionID(inOptionID), mValue(inValue), mText(inText) {
}

// The three fields go out whichever option is meant. On arrival the text counts just for
// kkdgoMapType; the other options use the number or, for kkdgoClearFlagE, neither.
void KDMGameOptions::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mOptionID);
  ioFields.Field(mValue);
  ioFields.Field(mText);
}

// The player id comes first here and the player number second, the reverse of
// KDMMigrationSlotInfo's constructor. Both are uint8_t, so the compiler accepts a swapped pair.
KDMPlayerSlotInfo::KDMPlayerSlotInfo(uint8_t inPlayerID, uint8_t inPlayerNumber, const UWideString& inAddress,
                                     uint32_t inConnectionHandle)
    : KDMessage(kID, true), mPlayerNumber(inPlayerNumber), mPlayerID(inPlayerID),
      mConnectionHandle(inConnectionHandle), mAddress(inAddress) {
}

void KDMPlayerSlotInfo::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mPlayerNumber);
  ioFields.Field(mPlayerID);
  ioFields.Field(mConnectionHandle);
  ioFields.Field(mAddress);
}

KDMUpdatePingStat::KDMUpdatePingStat(uint8_t inSlot, float inRoundTrip)
    : KDMessage(kID, false), mSlot(inSlot), mRoundTrip(inRoundTrip) {
}

// The round trip travels as measured. The receiver drops a value that is not finite and clamps the
// rest to 0 through 1.0e9.
void KDMUpdatePingStat::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mSlot);
  ioFields.Field(mRoundTrip);
}

KDMMigrationSlotInfo::KDMMigrationSlotInfo(uint8_t inPlayerNumber, uint8_t inPlayerID)
    : KDMessage(kID, true), mPlayerNumber(inPlayerNumber), mPlayerID(inPlayerID) {
}

void KDMMigrationSlotInfo::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mPlayerNumber);
  ioFields.Field(mPlayerID);
}

// Signed here, but Execute casts both to uint32_t for statistics 20 and 21, so -1 would be stored
// as 4294967295.
KDMReportStatistics::KDMReportStatistics(int32_t inValueA, int32_t inValueB)
    : KDMessage(kID, false), mValueA(inValueA), mValueB(inValueB) {
}

void KDMReportStatistics::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mValueA);
  ioFields.Field(mValueB);
}

KDMLagStatus::KDMLagStatus(uint16_t inLagBits, bool inForce)
    : KDMessage(kID, true), mLagBits(inLagBits), mForce(inForce) {
}

void KDMLagStatus::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mLagBits);
  ioFields.Field(mForce);
}

// mZero keeps its place between the map name and mOpen, although the constructor that copies the
// options leaves it at 0; removing the call would shift the two fields after it.
void KDMFullGameOptions::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mOption12);
  ioFields.Field(mCopiedByte);
  ioFields.Field(mOption16);
  ioFields.Field(mOption9);
  ioFields.Field(mDifficulty);
  ioFields.Field(mEndingEpoch);
  ioFields.Field(mGameSpeed);
  ioFields.Field(mGameType);
  ioFields.Field(mGameVariant);
  ioFields.Field(mOption15);
  ioFields.Field(mLockTeams);
  ioFields.Field(mMapSize);
  ioFields.Field(mRecordGames);
  ioFields.Field(mDeathMatch);
  ioFields.Field(mRevealMap);
  ioFields.Field(mOption20);
  ioFields.Field(mStartingEpoch);
  ioFields.Field(mUnitLimit);
  ioFields.Field(mVictory);
  ioFields.Field(mWondersForVictory);
  ioFields.Field(mMapName);
  ioFields.Field(mZero);
  ioFields.Field(mOpen);
  ioFields.Field(mFurtherOption);
}

// The walk order is value, kind, data, slot, unlike these parameters. For example, (3, 2, 1, 0)
// asks for team 1 in slot 2 and travels as 1, 3, 0, 2.
KDMPlayerInformation::KDMPlayerInformation(int32_t inKind, int32_t inSlot, int32_t inValue, int32_t inData)
    : KDMessage(kID, false), mValue(inValue), mKind(inKind), mData(inData), mSlot(inSlot) {
}

void KDMPlayerInformation::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mValue);
  ioFields.Field(mKind);
  ioFields.Field(mData);
  ioFields.Field(mSlot);
}

KDMOnlinePid::KDMOnlinePid(const UWideString& inProfile, uint8_t inSlotByte, const char* inBlock)
    : KDMessage(kID, true), mProfile(inProfile), mSlotByte(inSlotByte) {
  // An array member cannot be initialised from a pointer in the initialiser list, so the text is
  // copied in the body, over the zeros of the member's default.
  KDCopyMessageText(mBlock, inBlock);
}

void KDMOnlinePid::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mProfile);
  ioFields.Field(mSlotByte);
  ioFields.Field(mBlock);
}

KDMOnlineAutomatchInfo::KDMOnlineAutomatchInfo(int32_t inValueA, int32_t inValueB)
    : KDMessage(kID, false), mValueA(inValueA), mValueB(inValueB) {
}

void KDMOnlineAutomatchInfo::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mValueA);
  ioFields.Field(mValueB);
}

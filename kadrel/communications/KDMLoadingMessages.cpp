// The sending constructors and the wire fields of KDMLoadingMessages.h.
#include "kadrel/communications/KDMLoadingMessages.h"

// Fills the loading and saving messages for sending and lists the fields each one carries. A
// constructor only stores its arguments, and checks on them wait until the message executes. Each
// WalkFields hands the members to a KDMessageFields in a fixed order, and that order is the
// message's layout, so sender and receiver must agree on it. A save or load request is tied to its
// answers by mWaitID, which IsResponse compares.
KDMStartLoading::KDMStartLoading(uint8_t inPlayerCount, uint32_t inSeed, const char* inRoomName)
    : KDMessage(kID, false), mPlayerCount(inPlayerCount), mSeed(inSeed) {
  KDCopyMessageText(mRoomName, inRoomName);
}

void KDMStartLoading::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mPlayerCount);
  ioFields.Field(mSeed);
  ioFields.Field(mRoomName);
}

KDMStartLoadingResponse::KDMStartLoadingResponse(uint8_t inResponderID, uint8_t inPlayerNumber, uint8_t inSlotIndex,
        const UWideString& inProfile, const char* inBlock)
    : KDMessage(kID, true), mResponderID(inResponderID), mPlayerNumber(inPlayerNumber), mSlotIndex(inSlotIndex),
      mProfile(inProfile) {
  KDCopyMessageText(mBlock, inBlock);
}

void KDMStartLoadingResponse::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mResponderID);
  ioFields.Field(mPlayerNumber);
  ioFields.Field(mSlotIndex);
  ioFields.Field(mProfile);
  ioFields.Field(mBlock);
}

KDMLoadOrSaveGame::KDMLoadOrSaveGame(const UWideString& inFileName, uint32_t inTime, bool inLoad, bool inSave,
                                     uint32_t inWaitID, bool inAutosave)
    : KDMessage(kID, true), mLoad(inLoad), mSave(inSave), mWaitID(inWaitID), mTime(inTime), mAutosave(inAutosave),
      mFileName(inFileName) {
}

// The cast gives null for a message of another class, so an unrelated message is refused before
// its wait id is looked at. The file name and the load or save choice play no part in the match.
bool KDMLoadOrSaveGame::IsResponse(const NEMessage& inOther) const {
  const auto* theResponse = dynamic_cast<const KDMLoadOrSaveGameResponse*>(&inOther);
  return theResponse != nullptr && theResponse->mWaitID == mWaitID;
}

void KDMLoadOrSaveGame::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mLoad);
  ioFields.Field(mSave);
  ioFields.Field(mWaitID);
  ioFields.Field(mTime);
  ioFields.Field(mAutosave);
  // No constructor sets this one: it stays 0 until SetSendToAllAndWaitMessageID stores a number,
  // which has to happen before the fields are walked for sending.
  ioFields.Field(mEngineWaitID);
  ioFields.Field(mFileName);
}

KDMLoadUnitData::KDMLoadUnitData(int32_t inUnitClassID, bool inFlag)
    : KDMessage(kID, false), mUnitClassID(inUnitClassID), mFlag(inFlag) {
}

void KDMLoadUnitData::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitClassID);
  ioFields.Field(mFlag);
}

KDMLoadPercent::KDMLoadPercent(int32_t inPlayer, int32_t inPercent)
    : KDMessage(kID, false), mPlayer(inPlayer), mPercent(inPercent) {
}

void KDMLoadPercent::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mPlayer);
  // Walked as given: Execute brings it into 0 to 100 before the interface sees it.
  ioFields.Field(mPercent);
}

KDMLoadMainScreen::KDMLoadMainScreen(uint8_t inFlag)
    : KDMessage(kID, true), mFlag(inFlag) {
}

void KDMLoadMainScreen::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mFlag);
}

KDMLoadMainScreenResponse::KDMLoadMainScreenResponse(uint8_t inResponderID, uint8_t inPlayerNumber)
    : KDMessage(kID, true), mResponderID(inResponderID), mPlayerNumber(inPlayerNumber) {
}

// The responder id travels apart from mSource because the host may answer for a machine that left,
// and Execute compares the two.
void KDMLoadMainScreenResponse::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mResponderID);
  ioFields.Field(mPlayerNumber);
}

KDMLoadOrSaveGameResponse::KDMLoadOrSaveGameResponse(uint32_t inWaitID)
    : KDMessage(kID, true), mWaitID(inWaitID) {
}

void KDMLoadOrSaveGameResponse::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mWaitID);
}

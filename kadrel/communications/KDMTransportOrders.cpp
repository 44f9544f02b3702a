// The sending constructors and the wire fields of KDMTransportOrders.h.
#include "kadrel/communications/KDMTransportOrders.h"

// Builds outgoing transport, garrison and aircraft orders and lists the payload fields each one
// carries. A sending constructor hands the base its type id and false for watch-only, so
// GetIsAvailableToSend turns the order down while this machine only watches. The base's
// WalkPayload calls WalkFields after the selection number, and the same walk sizes, writes, reads
// and samples the order. The sequence of Field calls is therefore the wire layout, and both ends
// must share it.
KDMLoadTransport::KDMLoadTransport(uint32_t inTransportID, uint32_t inUnitID, bool inFlag)
    : KDMessage(kID, false), mTransportID(inTransportID), mUnitID(inUnitID), mFlag(inFlag) {
}

// Adds 4 + 4 + 1 bytes; with the selection number and the 4-byte header the whole message is 14
// bytes.
void KDMLoadTransport::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mTransportID);
  ioFields.Field(mUnitID);
  ioFields.Field(mFlag);
}

KDMUnloadTransport::KDMUnloadTransport(uint32_t inUnused, int32_t inColumn, int32_t inRow)
    : KDMessage(kID, false), mUnused(inUnused), mColumn(inColumn), mRow(inRow) {
}

void KDMUnloadTransport::WalkFields(KDMessageFields& ioFields) {
  // Still walked, as it holds payload bytes 1 to 4; without it the column would move from byte 5
  // to byte 1.
  ioFields.Field(mUnused);
  ioFields.Field(mColumn);
  ioFields.Field(mRow);
}

KDMLoadGarrison::KDMLoadGarrison(uint32_t inGarrisonID, uint32_t inValue, bool inFlag)
    : KDMessage(kID, false), mGarrisonID(inGarrisonID), mValue(inValue), mFlag(inFlag) {
}

void KDMLoadGarrison::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mGarrisonID);
  ioFields.Field(mValue);
  ioFields.Field(mFlag);
}

KDMImmediateCargoUnload::KDMImmediateCargoUnload(uint32_t inContainerID, uint32_t inPassengerID, bool inUnloadAll)
    : KDMessage(kID, false), mContainerID(inContainerID), mPassengerID(inPassengerID), mUnloadAll(inUnloadAll) {
}

void KDMImmediateCargoUnload::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mContainerID);
  ioFields.Field(mPassengerID);
  // The passenger id goes out whatever this flag says, which keeps the message at one fixed size.
  ioFields.Field(mUnloadAll);
}

KDMSetAirportCommand::KDMSetAirportCommand(float inX, float inY, uint32_t inCommandCode, uint32_t inTargetID,
        bool inQueue)
    : KDMessage(kID, false), mX(inX), mY(inY), mCommandCode(inCommandCode), mTargetID(inTargetID), mQueue(inQueue) {
}

// Adds four 4-byte fields and one flag byte, so 22 bytes with header and selection number.
void KDMSetAirportCommand::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mX);
  ioFields.Field(mY);
  ioFields.Field(mCommandCode);
  ioFields.Field(mTargetID);
  ioFields.Field(mQueue);
}

KDMScrambleAircraft::KDMScrambleAircraft(int32_t inColumn, int32_t inRow, uint32_t inAircraftID)
    : KDMessage(kID, false), mColumn(inColumn), mRow(inRow), mAircraftID(inAircraftID) {
}

void KDMScrambleAircraft::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mColumn);
  ioFields.Field(mRow);
  ioFields.Field(mAircraftID);
}

KDMParatrooperAirStrike::KDMParatrooperAirStrike(float inX, float inY, uint32_t inUnused, uint32_t inAircraftID,
        bool inFlag)
    : KDMessage(kID, false), mX(inX), mY(inY), mUnused(inUnused), mAircraftID(inAircraftID), mFlag(inFlag) {
}

void KDMParatrooperAirStrike::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mX);
  ioFields.Field(mY);
  // Keeps the aircraft id at payload byte 13 and the flag at byte 17.
  ioFields.Field(mUnused);
  ioFields.Field(mAircraftID);
  ioFields.Field(mFlag);
}

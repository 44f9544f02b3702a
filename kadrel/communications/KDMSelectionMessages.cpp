// The sending constructors and the wire fields of KDMSelectionMessages.h.
#include "kadrel/communications/KDMSelectionMessages.h"

// Fills the selection and saved-group messages for sending and lists the fields each one carries.
// A constructor passes its class's kID to KDMessage and stores its arguments; WalkFields then
// hands those members to the KDMessageFields object one after another. What Execute later reads,
// such as mUnitID or mGroupNumber, has to pass through that walk, so a member left out of it would
// not be presented with the others.
KDMSelectUnit::KDMSelectUnit(uint32_t inUnitID)
    : KDMessage(kID, false), mUnitID(inUnitID) {
}

void KDMSelectUnit::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitID);
}

KDMAddUnitToSelectedGroup::KDMAddUnitToSelectedGroup(uint32_t inUnitID)
    : KDMessage(kID, false), mUnitID(inUnitID) {
}

void KDMAddUnitToSelectedGroup::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitID);
}

KDMRemoveUnitFromSelectedGroup::KDMRemoveUnitFromSelectedGroup(uint32_t inUnitID)
    : KDMessage(kID, false), mUnitID(inUnitID) {
}

void KDMRemoveUnitFromSelectedGroup::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitID);
}

KDMAlwaysAddUnitToSelectedGroup::KDMAlwaysAddUnitToSelectedGroup(uint32_t inUnitID)
    : KDMessage(kID, false), mUnitID(inUnitID) {
}

void KDMAlwaysAddUnitToSelectedGroup::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitID);
}

KDMSavedGroupAddSelection::KDMSavedGroupAddSelection(uint8_t inGroupNumber)
    : KDMessage(kID, false), mGroupNumber(inGroupNumber) {
}

void KDMSavedGroupAddSelection::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mGroupNumber);
}

KDMSavedGroupCreate::KDMSavedGroupCreate(uint8_t inGroupNumber)
    : KDMessage(kID, false), mGroupNumber(inGroupNumber) {
}

void KDMSavedGroupCreate::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mGroupNumber);
}

// Execute tests mCentreCamera against zero, so true asks for the camera move and false leaves the
// view where it is.
KDMSavedGroupSelect::KDMSavedGroupSelect(uint8_t inGroupNumber, bool inCentreCamera)
    : KDMessage(kID, false), mGroupNumber(inGroupNumber), mCentreCamera(inCentreCamera) {
}

void KDMSavedGroupSelect::WalkFields(KDMessageFields& ioFields) {
  // The group number goes first and the camera choice second; changing this order changes the
  // layout of the message.
  ioFields.Field(mGroupNumber);
  ioFields.Field(mCentreCamera);
}

KDMSavedGroupClear::KDMSavedGroupClear(uint8_t inGroupNumber)
    : KDMessage(kID, false), mGroupNumber(inGroupNumber) {
}

void KDMSavedGroupClear::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mGroupNumber);
}

KDMSelectTheseUnits::KDMSelectTheseUnits(const std::vector<uint32_t>& inUnitIDs)
    : KDMessage(kID, false), mUnitIDs(inUnitIDs) {
}

void KDMSelectTheseUnits::WalkFields(KDMessageFields& ioFields) {
  // Hands over the whole list in one call, keeping the order in which Execute will add the units.
  ioFields.Field(mUnitIDs);
}

KDMSwapSelectedUnits::KDMSwapSelectedUnits(uint32_t inUnitID)
    : KDMessage(kID, false), mUnitID(inUnitID) {
}

void KDMSwapSelectedUnits::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitID);
}

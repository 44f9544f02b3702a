// The sending constructors and the wire fields of KDMMovementOrders.h.
#include "kadrel/communications/KDMMovementOrders.h"

// Fills the movement and attack orders for sending and lists the fields each one carries. The
// constructors store their arguments unchecked, and units, players and airfields are named by
// number, never by pointer, so each machine looks them up itself. The order of the Field calls is
// the layout of the message and need not follow the constructor's parameters, so a new or moved
// field has to change on all machines alike.
KDMPathTo::KDMPathTo(float inX, float inY, bool inForcedMove, bool inShouldFace, float inYaw, bool inGroupMovement,
                     bool inQueue, bool inPatrol, bool inKeepMobileBuildings)
    : KDMessage(kID, false), mYaw(inYaw), mX(inX), mY(inY), mForcedMove(inForcedMove), mShouldFace(inShouldFace),
      mQueue(inQueue), mGroupMovement(inGroupMovement), mPatrol(inPatrol),
      mKeepMobileBuildings(inKeepMobileBuildings) {
}

void KDMPathTo::WalkFields(KDMessageFields& ioFields) {
  // The yaw goes ahead of the point, although the constructor takes it after x and y.
  ioFields.Field(mYaw);
  ioFields.Field(mX);
  ioFields.Field(mY);
  ioFields.Field(mForcedMove);
  ioFields.Field(mShouldFace);
  ioFields.Field(mQueue);
  ioFields.Field(mGroupMovement);
  ioFields.Field(mPatrol);
  ioFields.Field(mKeepMobileBuildings);
}

KDMAttackUnit::KDMAttackUnit(uint32_t inTargetID, bool inQueue, bool inConvert)
    : KDMessage(kID, false), mTargetID(inTargetID), mQueue(inQueue), mConvert(inConvert) {
}

void KDMAttackUnit::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mTargetID);
  ioFields.Field(mQueue);
  ioFields.Field(mConvert);
}

void KDMAttackUnits::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mQueue);
  // The whole array of 64 ids is walked however few are in use; mTargetCount tells how many count.
  ioFields.Field(mTargetIDs);
  ioFields.Field(mTargetCount);
  // The count is a byte and could arrive as high as 255, while the array ends at 64. The check
  // refuses such a message, as a loop up to the count would read past the array.
  ioFields.Check(mTargetCount <= mTargetIDs.size());
}

KDMAttackGround::KDMAttackGround(float inX, float inY)
    : KDMessage(kID, false), mX(inX), mY(inY) {
}

void KDMAttackGround::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mX);
  ioFields.Field(mY);
}

KDMAttackPlayers::KDMAttackPlayers(uint32_t inPlayerIndex, bool inNotifyOthers)
    : KDMessage(kID, false), mPlayerIndex(inPlayerIndex), mNotifyOthers(inNotifyOthers) {
}

void KDMAttackPlayers::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mPlayerIndex);
  ioFields.Field(mNotifyOthers);
}

KDMFollowUnit::KDMFollowUnit(uint32_t inLeaderID)
    : KDMessage(kID, false), mLeaderID(inLeaderID) {
}

// Overrides WalkPayload where the other orders here override WalkFields, so it must walk
// mSelectionNumber itself; without that line the number would be missing from the message.
void KDMFollowUnit::WalkPayload(KDMessageFields& ioFields) {
  // The one field goes first, the selection number after it.
  ioFields.Field(mLeaderID);
  ioFields.Field(mSelectionNumber);
}

KDMJoinPatrolRoute::KDMJoinPatrolRoute(uint32_t inRouteOwnerID, bool inTownRoute)
    : KDMessage(kID, false), mRouteOwnerID(inRouteOwnerID), mTownRoute(inTownRoute) {
}

void KDMJoinPatrolRoute::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mRouteOwnerID);
  ioFields.Field(mTownRoute);
}

KDMReturnToBase::KDMReturnToBase(uint32_t inAirfieldID, bool inKeepFlying)
    : KDMessage(kID, false), mAirfieldID(inAirfieldID), mKeepFlying(inKeepFlying) {
}

void KDMReturnToBase::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mAirfieldID);
  ioFields.Field(mKeepFlying);
}

KDMChangeFormation::KDMChangeFormation(uint32_t inFormationType)
    : KDMessage(kID, false), mFormationType(inFormationType) {
  // Set only by this constructor; a default-constructed message has false until its fields are
  // walked.
  mFormationFlag = true;
}

void KDMChangeFormation::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mFormationType);
  ioFields.Field(mFormationFlag);
}

KDMEnterShiftMode::KDMEnterShiftMode(uint32_t inValue)
    : KDMessage(kID, false), mValue(inValue) {
}

// The same single field as in KDMExitShiftMode, so only the message id, 0x88 or 0x89, tells the
// two apart.
void KDMEnterShiftMode::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mValue);
}

KDMExitShiftMode::KDMExitShiftMode(uint32_t inValue)
    : KDMessage(kID, false), mValue(inValue) {
}

void KDMExitShiftMode::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mValue);
}

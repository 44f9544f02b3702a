// The sending constructors and the wire fields of KDMAbilityOrders.h.
#include "kadrel/communications/KDMAbilityOrders.h"

// Builds orders for sending and fixes the sequence in which their fields are walked. Each
// constructor here hands its class's kID and false to KDMessage and stores its arguments exactly
// as given, so the caller answers for their ranges. Each WalkFields then passes the same members
// one by one to the KDMessageFields object. No name or tag goes with a value, so call order and
// member type are the layout: moving, adding or dropping a call changes the message for everyone
// who exchanges it.
KDMCastCalamity::KDMCastCalamity(uint32_t inUnused, uint32_t inTargetID, const std::array<float, 3>& inPoint,
                                 uint32_t inCalamityID)
    : KDMessage(kID, false), mUnused(inUnused), mTargetID(inTargetID), mPoint(inPoint), mCalamityID(inCalamityID) {
}

void KDMCastCalamity::WalkFields(KDMessageFields& ioFields) {
  // Must stay first even if nothing needs the value: without this call mTargetID would move into
  // its place and every later field would shift by one.
  ioFields.Field(mUnused);
  ioFields.Field(mTargetID);
  // The three floats go as a single field, not as three calls.
  ioFields.Field(mPoint);
  ioFields.Field(mCalamityID);
}

KDMImproveUnit::KDMImproveUnit(uint32_t inUnitID, uint32_t inImprovementID)
    : KDMessage(kID, false), mUnitID(inUnitID), mImprovementID(inImprovementID) {
}

void KDMImproveUnit::WalkFields(KDMessageFields& ioFields) {
  // Unit then improvement, the same layout as KDMRemoveImprovement, so only kID (0x77 against
  // 0x8B) tells the two orders apart.
  ioFields.Field(mUnitID);
  ioFields.Field(mImprovementID);
}

KDMRemoveImprovement::KDMRemoveImprovement(uint32_t inUnitID, uint32_t inImprovementID)
    : KDMessage(kID, false), mUnitID(inUnitID), mImprovementID(inImprovementID) {
}

void KDMRemoveImprovement::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitID);
  ioFields.Field(mImprovementID);
}

KDMStealImprovement::KDMStealImprovement(uint32_t inUnitID, uint32_t inOptionIndex)
    : KDMessage(kID, false), mUnitID(inUnitID), mOptionIndex(inOptionIndex) {
}

void KDMStealImprovement::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitID);
  // An index sits where KDMImproveUnit has an improvement ID. Both are uint32_t, so the compiler
  // will not notice one passed for the other.
  ioFields.Field(mOptionIndex);
}

KDMToggleAutoCast::KDMToggleAutoCast(uint32_t inTechnologyID)
    : KDMessage(kID, false), mTechnologyID(inTechnologyID) {
}

void KDMToggleAutoCast::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mTechnologyID);
}

KDMToggleSuperSiege::KDMToggleSuperSiege(uint32_t inUnitID)
    : KDMessage(kID, false), mUnitID(inUnitID) {
}

void KDMToggleSuperSiege::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitID);
}

KDMToggleSweatShop::KDMToggleSweatShop(uint32_t inUnitID)
    : KDMessage(kID, false), mUnitID(inUnitID) {
}

void KDMToggleSweatShop::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitID);
}

// Both parameters are uint32_t, so swapped arguments still compile: (2, 40) stores player 2 and
// technology 40, (40, 2) the reverse.
KDMImmediateOneShot::KDMImmediateOneShot(uint32_t inPlayerIndex, uint32_t inTechnologyID)
    : KDMessage(kID, false), mPlayerIndex(inPlayerIndex), mTechnologyID(inTechnologyID) {
}

void KDMImmediateOneShot::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mPlayerIndex);
  ioFields.Field(mTechnologyID);
}

KDMSetUnitBehavior::KDMSetUnitBehavior(uint32_t inBehaviorIndex)
    : KDMessage(kID, false), mBehaviorIndex(inBehaviorIndex) {
}

void KDMSetUnitBehavior::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mBehaviorIndex);
}

KDMDefaultUnitBehavior::KDMDefaultUnitBehavior(uint32_t inPlayerIndex, uint32_t inBehaviorIndex, bool inReply)
    : KDMessage(kID, false), mPlayerIndex(inPlayerIndex), mBehaviorIndex(inBehaviorIndex), mReply(inReply) {
}

void KDMDefaultUnitBehavior::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mPlayerIndex);
  ioFields.Field(mBehaviorIndex);
  // Walked last, as a bool after two uint32_t values.
  ioFields.Field(mReply);
}

KDMLockUnlock::KDMLockUnlock(uint8_t inLockState)
    : KDMessage(kID, false), mLockState(inLockState) {
}

void KDMLockUnlock::WalkFields(KDMessageFields& ioFields) {
  // Passed as a uint8_t; widening the member would change the type handed to Field and so the
  // layout.
  ioFields.Field(mLockState);
}

KDMPackUnpack::KDMPackUnpack(uint32_t inUnitClassID, bool inPack)
    : KDMessage(kID, false), mUnitClassID(inUnitClassID), mPack(inPack) {
}

void KDMPackUnpack::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitClassID);
  ioFields.Field(mPack);
}

KDMKillUnit::KDMKillUnit(bool inAllSelected)
    : KDMessage(kID, false), mAllSelected(inAllSelected) {
}

void KDMKillUnit::WalkFields(KDMessageFields& ioFields) {
  // This flag is the whole payload; no unit ID goes with it.
  ioFields.Field(mAllSelected);
}

KDMTributeUnit::KDMTributeUnit(uint32_t inPlayerIndex)
    : KDMessage(kID, false), mPlayerIndex(inPlayerIndex) {
}

void KDMTributeUnit::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mPlayerIndex);
}

KDMChangeSelectedUnitCollisionSphere::KDMChangeSelectedUnitCollisionSphere(uint8_t inStep)
    : KDMessage(kID, false), mStep(inStep) {
}

void KDMChangeSelectedUnitCollisionSphere::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mStep);
}

KDMCancelArtilleryBarage::KDMCancelArtilleryBarage(uint32_t inUnitID)
    : KDMessage(kID, false), mUnitID(inUnitID) {
}

void KDMCancelArtilleryBarage::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitID);
}

// The sending constructors and the wire fields of KDMCheatMessages.h.
#include "kadrel/communications/KDMCheatMessages.h"

#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

// Fills the cheat messages from their senders' values and lists their fields in message order,
// which must stay the same for all machines in a game. The cheat code is also carried out here,
// through the installed gCheatExecutor.
KDMSetWaterLevel::KDMSetWaterLevel(uint8_t inLevel)
    : KDMessage(kID, false), mLevel(inLevel) {
}

void KDMSetWaterLevel::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mLevel);
}

KDMToggleCollisionDetection::KDMToggleCollisionDetection(int32_t inValueA, int32_t inValueB)
    : KDMessage(kID, false), mValueA(inValueA), mValueB(inValueB) {
}

void KDMToggleCollisionDetection::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mValueA);
  ioFields.Field(mValueB);
}

KDMHackANewUnit::KDMHackANewUnit(int32_t inUnitClassID, float inX, float inY, uint8_t inOwner)
    : KDMessage(kID, false), mUnitClassID(inUnitClassID), mX(inX), mY(inY), mOwner(inOwner) {
}

void KDMHackANewUnit::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitClassID);
  ioFields.Field(mX);
  ioFields.Field(mY);
  ioFields.Field(mOwner);
}

KDMCheatCode::KDMCheatCode(int32_t inCheatID, int32_t inValue)
    : KDMessage(kID, false), mCheatID(inCheatID), mValue(inValue) {
}

void KDMCheatCode::Execute() {
  const KDPlayer* thePlayer = gWorld.FindPlayerByID(mSource);
  if (thePlayer == nullptr || gCheatExecutor == nullptr) return;
  // The player number is looked up from the message's source rather than carried as a field, so a
  // cheat code applies to the player who sent it.
  gCheatExecutor(mCheatID, static_cast<int32_t>(thePlayer->GetNumber()), mValue);
}

void KDMCheatCode::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mCheatID);
  ioFields.Field(mValue);
}

KDMAddRemoveResources::KDMAddRemoveResources(uint32_t inAmount, uint32_t inTargetPlayer, uint32_t inResourceKind,
        bool inAdd, bool inClear)
    : KDMessage(kID, false), mAmount(inAmount), mTargetPlayer(inTargetPlayer), mResourceKind(inResourceKind),
      mAdd(inAdd), mClear(inClear) {
}

// The amount, target and kind go before the two flags; a new order here would make a machine with
// the old one misread the values.
void KDMAddRemoveResources::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mAmount);
  ioFields.Field(mTargetPlayer);
  ioFields.Field(mResourceKind);
  ioFields.Field(mAdd);
  ioFields.Field(mClear);
}

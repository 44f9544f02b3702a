// The sending constructors and the wire fields of KDMEconomyOrders.h.
#include "kadrel/communications/KDMEconomyOrders.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"

// Gives the economy orders their sending constructors and field walks, and carries out the gate
// order. A constructor hands its class's kID to KDMessage and stores the arguments; WalkFields
// then passes the stored members by position to a KDMessageFields, with no name beside them. The
// order and types of those calls are therefore the message layout and must stay alike on every
// machine. The gate order checks its sender, values and site before it changes the world.
KDMGatherResource::KDMGatherResource(uint32_t inResourceID, bool inQueue)
    : KDMessage(kID, false), mResourceID(inResourceID), mQueue(inQueue) {
}

void KDMGatherResource::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mResourceID);
  ioFields.Field(mQueue);
}

KDMDropoffResource::KDMDropoffResource(uint32_t inStorageID)
    : KDMessage(kID, false), mStorageID(inStorageID) {
}

// The storage is the only field: Execute finds the player through mSource and takes the workers
// from that player's selection when it runs.
void KDMDropoffResource::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mStorageID);
}

KDMRepairUnit::KDMRepairUnit(uint32_t inBuildingID, bool inQueue)
    : KDMessage(kID, false), mBuildingID(inBuildingID), mQueue(inQueue) {
}

void KDMRepairUnit::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mBuildingID);
  ioFields.Field(mQueue);
}

KDMHealUnit::KDMHealUnit(uint32_t inUnitID)
    : KDMessage(kID, false), mUnitID(inUnitID) {
}

void KDMHealUnit::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mUnitID);
}

KDMBuildUnit::KDMBuildUnit(float inX, float inY, uint32_t inEntryID, bool inQueue, float inYaw)
    : KDMessage(kID, false), mX(inX), mY(inY), mEntryID(inEntryID), mQueue(inQueue), mYaw(inYaw) {
}

// mYaw comes last, after the one bool, as in the constructor's parameters.
void KDMBuildUnit::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mX);
  ioFields.Field(mY);
  ioFields.Field(mEntryID);
  ioFields.Field(mQueue);
  ioFields.Field(mYaw);
}

KDMBuildWall::KDMBuildWall(float inStartX, float inStartY, float inEndX, float inEndY, uint32_t inEntryID,
                           uint32_t inPlayerIndex)
    : KDMessage(kID, false), mStartX(inStartX), mStartY(inStartY), mEndX(inEndX), mEndY(inEndY), mEntryID(inEntryID),
      mPlayerIndex(inPlayerIndex) {
}

void KDMBuildWall::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mStartX);
  ioFields.Field(mStartY);
  ioFields.Field(mEndX);
  ioFields.Field(mEndY);
  ioFields.Field(mEntryID);
  ioFields.Field(mPlayerIndex);
}

KDMBuildGate::KDMBuildGate(float inX, float inY, uint32_t inEntryID, uint32_t inGateValue, uint32_t inPlayerID)
    : KDMessage(kID, false), mX(inX), mY(inY), mEntryID(inEntryID), mGateValue(inGateValue), mPlayerID(inPlayerID) {
}

// Each refusal returns before KDPlaceGate, the last step, so a refused order leaves the walls as
// they were.
void KDMBuildGate::Execute() {
  // Only a player's own machine orders its walls into gates.
  const KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || theSender->GetNumber() != mPlayerID) return;
  // The finite test must precede the rounding, since NaN or infinity has no tile. mGateValue is
  // unsigned, so 0 and 5 are refused while 1 to 4 pass and fit the signed cast below.
  if (!std::isfinite(mX) || !std::isfinite(mY) || mGateValue < 1 || mGateValue > 4) return;
  const U2DPoint theCentre{KDRoundHalfUp(mX), KDRoundHalfUp(mY)};
  const auto theOrientation = static_cast<int32_t>(mGateValue);
  // The centre must be a gate site of a wall piece of the ordering player.
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTile(theCentre.mX, theCentre.mY, theUnits, true);
  // One living wall piece of the player is enough, whatever else stands on the tile; an empty list
  // gives false.
  const bool theOwnPiece = std::any_of(theUnits.begin(), theUnits.end(), [&](const KDUnit* inUnit) {
    return inUnit != nullptr && KDIsWallPiece(*inUnit) && inUnit->mHitPoints > 0 && inUnit->GetOwner() != nullptr &&
           inUnit->GetOwner()->GetNumber() == mPlayerID;
  });
  // KDCanBuildGateAtTile is given no player, so ownership rests on the piece test, which runs
  // first and skips the site test when it fails.
  if (!theOwnPiece || !KDCanBuildGateAtTile(theCentre, theOrientation)) return;
  KDPlaceGate(theCentre, mPlayerID, static_cast<int32_t>(mEntryID), theOrientation);
}

// mGateValue travels unchecked here; Execute applies its range.
void KDMBuildGate::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mX);
  ioFields.Field(mY);
  ioFields.Field(mEntryID);
  ioFields.Field(mGateValue);
  ioFields.Field(mPlayerID);
}

KDMReplantFarms::KDMReplantFarms(uint32_t inFarmID)
    : KDMessage(kID, false), mFarmID(inFarmID) {
}

void KDMReplantFarms::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mFarmID);
}

KDMSmartFarmers::KDMSmartFarmers(uint32_t inBuildingID, bool inQueue)
    : KDMessage(kID, false), mBuildingID(inBuildingID), mQueue(inQueue) {
}

void KDMSmartFarmers::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mBuildingID);
  ioFields.Field(mQueue);
}

KDMSetRallyGoal::KDMSetRallyGoal(uint32_t inBuildingID, float inX, float inY, uint32_t inTargetID, bool inQueue)
    : KDMessage(kID, false), mX(inX), mY(inY), mTargetID(inTargetID), mBuildingID(inBuildingID), mQueue(inQueue) {
}

// The target precedes the building here, though the constructor takes the building first. Both are
// uint32_t, so a swap would compile and exchange the two ids.
void KDMSetRallyGoal::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mX);
  ioFields.Field(mY);
  ioFields.Field(mTargetID);
  ioFields.Field(mBuildingID);
  ioFields.Field(mQueue);
}

KDMIncrementRallyTimer::KDMIncrementRallyTimer(uint8_t inGoalIndex)
    : KDMessage(kID, false), mGoalIndex(inGoalIndex) {
}

void KDMIncrementRallyTimer::WalkFields(KDMessageFields& ioFields) {
  ioFields.Field(mGoalIndex);
}

// The game's message factory: the class of each id, and the reading of a
// received buffer into its message.
#include "kadrel/communications/KDMessageFactory.h"

#include <array>

#include "engine/es/ESVerify.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMCameraMessages.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"

namespace {
using Maker = KDMessage* (*)();

// Wraps construction in a plain function, since a constructor has no address to store. Each
// instantiation has the same signature whatever T is, so classes of different sizes and fields can
// share one table of Maker pointers. T must derive from KDMessage and be constructible without
// arguments, or its table row does not compile.
template <class T>
KDMessage* MakeMessageOf() {
  // The object starts with its default fields and nobody else holds it yet. The caller takes it
  // over and gives it up with Dereference, as KDCreateMessage does on a failed import.
  return new T();
}

// One row of the class list. The rows are the single source for both the lookup table kMakers and
// the list that KDGetMessageIDs returns, so a new message class needs only a row here to appear in
// both.
struct MessageClass {
  // Taken from the class's own kID, so the id is not written a second time in the list. It doubles
  // as the index into kMakers.
  uint8_t mID;
  // Must build the class whose kID stands in the same row. With a mismatch, a buffer would be read
  // into the wrong class.
  Maker mMake;
};

// Every game message class by its id, in increasing order.
constexpr MessageClass kMessageClasses[] = {
    {KDMEdictProposal::kID, &MakeMessageOf<KDMEdictProposal>},
    {KDMEdictVote::kID, &MakeMessageOf<KDMEdictVote>},
    {KDMNewEdictEnacted::kID, &MakeMessageOf<KDMNewEdictEnacted>},
    {KDMPayTribute::kID, &MakeMessageOf<KDMPayTribute>},
    {KDMEdictPreProposal::kID, &MakeMessageOf<KDMEdictPreProposal>},
    {KDMEdictPreProposalResponse::kID, &MakeMessageOf<KDMEdictPreProposalResponse>},
    {KDMSelectUnit::kID, &MakeMessageOf<KDMSelectUnit>},
    {KDMAddUnitToSelectedGroup::kID, &MakeMessageOf<KDMAddUnitToSelectedGroup>},
    {KDMRemoveUnitFromSelectedGroup::kID, &MakeMessageOf<KDMRemoveUnitFromSelectedGroup>},
    {KDMUnselectAllUnits::kID, &MakeMessageOf<KDMUnselectAllUnits>},
    {KDMAttackUnit::kID, &MakeMessageOf<KDMAttackUnit>},
    {KDMPathTo::kID, &MakeMessageOf<KDMPathTo>},
    {KDMSelectUnits::kID, &MakeMessageOf<KDMSelectUnits>},
    {KDMAddUnitsToSelectedGroup::kID, &MakeMessageOf<KDMAddUnitsToSelectedGroup>},
    {KDMAddAndRemoveUnitsFromSelectedGroup::kID, &MakeMessageOf<KDMAddAndRemoveUnitsFromSelectedGroup>},
    {KDMGatherResource::kID, &MakeMessageOf<KDMGatherResource>},
    {KDMResearchTechnology::kID, &MakeMessageOf<KDMResearchTechnology>},
    {KDMRemoveTechnology::kID, &MakeMessageOf<KDMRemoveTechnology>},
    {KDMSetWaterLevel::kID, &MakeMessageOf<KDMSetWaterLevel>},
    {KDMMakeWorldVisible::kID, &MakeMessageOf<KDMMakeWorldVisible>},
    {KDMBuildUnit::kID, &MakeMessageOf<KDMBuildUnit>},
    {KDMRepairUnit::kID, &MakeMessageOf<KDMRepairUnit>},
    {KDMHaltSelectedGroup::kID, &MakeMessageOf<KDMHaltSelectedGroup>},
    {KDMBuildWall::kID, &MakeMessageOf<KDMBuildWall>},
    {KDMChat::kID, &MakeMessageOf<KDMChat>},
    {KDMFullPlayerInformation::kID, &MakeMessageOf<KDMFullPlayerInformation>},
    {KDMKillUnit::kID, &MakeMessageOf<KDMKillUnit>},
    {KDMStartLoading::kID, &MakeMessageOf<KDMStartLoading>},
    {KDMStartLoadingResponse::kID, &MakeMessageOf<KDMStartLoadingResponse>},
    {KDMGameSpeed::kID, &MakeMessageOf<KDMGameSpeed>},
    {KDMGameOptions::kID, &MakeMessageOf<KDMGameOptions>},
    {KDMDropoffResource::kID, &MakeMessageOf<KDMDropoffResource>},
    {KDMToggleDayNight::kID, &MakeMessageOf<KDMToggleDayNight>},
    {KDMSnapToDaylight::kID, &MakeMessageOf<KDMSnapToDaylight>},
    {KDMLoadOrSaveGame::kID, &MakeMessageOf<KDMLoadOrSaveGame>},
    {KDMToggleCollisionDetection::kID, &MakeMessageOf<KDMToggleCollisionDetection>},
    {KDMSetRallyGoal::kID, &MakeMessageOf<KDMSetRallyGoal>},
    {KDMLoadTransport::kID, &MakeMessageOf<KDMLoadTransport>},
    {KDMUnloadTransport::kID, &MakeMessageOf<KDMUnloadTransport>},
    {KDMPlayerSlotInfo::kID, &MakeMessageOf<KDMPlayerSlotInfo>},
    {KDMHackANewUnit::kID, &MakeMessageOf<KDMHackANewUnit>},
    {KDMIncrementEpic::kID, &MakeMessageOf<KDMIncrementEpic>},
    {KDMRecordFrames::kID, &MakeMessageOf<KDMRecordFrames>},
    {KDMCameraLocationInfo::kID, &MakeMessageOf<KDMCameraLocationInfo>},
    {KDMZoomInfo::kID, &MakeMessageOf<KDMZoomInfo>},
    {KDMAttackPlayers::kID, &MakeMessageOf<KDMAttackPlayers>},
    {KDMLoadUnitData::kID, &MakeMessageOf<KDMLoadUnitData>},
    {KDMJoinPatrolRoute::kID, &MakeMessageOf<KDMJoinPatrolRoute>},
    {KDMFollowUnit::kID, &MakeMessageOf<KDMFollowUnit>},
    {KDMAttackUnits::kID, &MakeMessageOf<KDMAttackUnits>},
    {KDMCastCalamity::kID, &MakeMessageOf<KDMCastCalamity>},
    {KDMAlwaysAddUnitToSelectedGroup::kID, &MakeMessageOf<KDMAlwaysAddUnitToSelectedGroup>},
    {KDMImproveUnit::kID, &MakeMessageOf<KDMImproveUnit>},
    {KDMChangeFormation::kID, &MakeMessageOf<KDMChangeFormation>},
    {KDMExplore::kID, &MakeMessageOf<KDMExplore>},
    {KDMUpdatePingStat::kID, &MakeMessageOf<KDMUpdatePingStat>},
    {KDMLoadGarrison::kID, &MakeMessageOf<KDMLoadGarrison>},
    {KDMMigrationSlotInfo::kID, &MakeMessageOf<KDMMigrationSlotInfo>},
    {KDMInGameChat::kID, &MakeMessageOf<KDMInGameChat>},
    {KDMSetAirportCommand::kID, &MakeMessageOf<KDMSetAirportCommand>},
    {KDMReplantFarms::kID, &MakeMessageOf<KDMReplantFarms>},
    {KDMSavedGroupAddSelection::kID, &MakeMessageOf<KDMSavedGroupAddSelection>},
    {KDMSavedGroupCreate::kID, &MakeMessageOf<KDMSavedGroupCreate>},
    {KDMSavedGroupSelect::kID, &MakeMessageOf<KDMSavedGroupSelect>},
    {KDMCheatCode::kID, &MakeMessageOf<KDMCheatCode>},
    {KDMBuildGate::kID, &MakeMessageOf<KDMBuildGate>},
    {KDMClearAirportCommands::kID, &MakeMessageOf<KDMClearAirportCommands>},
    {KDMEnterShiftMode::kID, &MakeMessageOf<KDMEnterShiftMode>},
    {KDMExitShiftMode::kID, &MakeMessageOf<KDMExitShiftMode>},
    {KDMStopActiveGroup::kID, &MakeMessageOf<KDMStopActiveGroup>},
    {KDMRemoveImprovement::kID, &MakeMessageOf<KDMRemoveImprovement>},
    {KDMLockUnlock::kID, &MakeMessageOf<KDMLockUnlock>},
    {KDMChangeSelectedUnitCollisionSphere::kID, &MakeMessageOf<KDMChangeSelectedUnitCollisionSphere>},
    {KDMIncrementRallyTimer::kID, &MakeMessageOf<KDMIncrementRallyTimer>},
    {KDMSmartFarmers::kID, &MakeMessageOf<KDMSmartFarmers>},
    {KDMReturnToBase::kID, &MakeMessageOf<KDMReturnToBase>},
    {KDMGameRestarting::kID, &MakeMessageOf<KDMGameRestarting>},
    {KDMHealUnit::kID, &MakeMessageOf<KDMHealUnit>},
    {KDMSavedGroupClear::kID, &MakeMessageOf<KDMSavedGroupClear>},
    {KDMLoadPercent::kID, &MakeMessageOf<KDMLoadPercent>},
    {KDMImmediateCargoUnload::kID, &MakeMessageOf<KDMImmediateCargoUnload>},
    {KDMSelectTheseUnits::kID, &MakeMessageOf<KDMSelectTheseUnits>},
    {KDMLoadMainScreen::kID, &MakeMessageOf<KDMLoadMainScreen>},
    {KDMLoadMainScreenResponse::kID, &MakeMessageOf<KDMLoadMainScreenResponse>},
    {KDMSetDiplomaticStance::kID, &MakeMessageOf<KDMSetDiplomaticStance>},
    {KDMLoadOrSaveGameResponse::kID, &MakeMessageOf<KDMLoadOrSaveGameResponse>},
    {KDMAddRemoveResources::kID, &MakeMessageOf<KDMAddRemoveResources>},
    {KDMSendFlare::kID, &MakeMessageOf<KDMSendFlare>},
    {KDMEndCinematic::kID, &MakeMessageOf<KDMEndCinematic>},
    {KDMSetUnitBehavior::kID, &MakeMessageOf<KDMSetUnitBehavior>},
    {KDMAttackGround::kID, &MakeMessageOf<KDMAttackGround>},
    {KDMScrambleAircraft::kID, &MakeMessageOf<KDMScrambleAircraft>},
    {KDMSelectPlayerChatType::kID, &MakeMessageOf<KDMSelectPlayerChatType>},
    {KDMSelectCustomPlayerForChat::kID, &MakeMessageOf<KDMSelectCustomPlayerForChat>},
    {KDMResign::kID, &MakeMessageOf<KDMResign>},
    {KDMDisband::kID, &MakeMessageOf<KDMDisband>},
    {KDMSelfDestruct::kID, &MakeMessageOf<KDMSelfDestruct>},
    {KDMReportStatistics::kID, &MakeMessageOf<KDMReportStatistics>},
    {KDMLagStatus::kID, &MakeMessageOf<KDMLagStatus>},
    {KDMFullGameOptions::kID, &MakeMessageOf<KDMFullGameOptions>},
    {KDMPlayerInformation::kID, &MakeMessageOf<KDMPlayerInformation>},
    {KDMPackUnpack::kID, &MakeMessageOf<KDMPackUnpack>},
    {KDMReturnToWork::kID, &MakeMessageOf<KDMReturnToWork>},
    {KDMTributeUnit::kID, &MakeMessageOf<KDMTributeUnit>},
    {KDMImmediateOneShot::kID, &MakeMessageOf<KDMImmediateOneShot>},
    {KDMToggleSweatShop::kID, &MakeMessageOf<KDMToggleSweatShop>},
    {KDMToggleAutoCast::kID, &MakeMessageOf<KDMToggleAutoCast>},
    {KDMToggleSuperSiege::kID, &MakeMessageOf<KDMToggleSuperSiege>},
    {KDMStealImprovement::kID, &MakeMessageOf<KDMStealImprovement>},
    {KDMOnlinePid::kID, &MakeMessageOf<KDMOnlinePid>},
    {KDMIncrementWarCoffer::kID, &MakeMessageOf<KDMIncrementWarCoffer>},
    {KDMFireScenarioEffect::kID, &MakeMessageOf<KDMFireScenarioEffect>},
    {KDMParatrooperAirStrike::kID, &MakeMessageOf<KDMParatrooperAirStrike>},
    {KDMSwapSelectedUnits::kID, &MakeMessageOf<KDMSwapSelectedUnits>},
    {KDMCancelArtilleryBarage::kID, &MakeMessageOf<KDMCancelArtilleryBarage>},
    {KDMDesignateFlagShip::kID, &MakeMessageOf<KDMDesignateFlagShip>},
    {KDMUpdateCountdownTimer::kID, &MakeMessageOf<KDMUpdateCountdownTimer>},
    {KDMCancelCountdownTimer::kID, &MakeMessageOf<KDMCancelCountdownTimer>},
    {KDMOnlineAutomatchInfo::kID, &MakeMessageOf<KDMOnlineAutomatchInfo>},
    {KDMDefaultUnitBehavior::kID, &MakeMessageOf<KDMDefaultUnitBehavior>},
    {KDMCPResignation::kID, &MakeMessageOf<KDMCPResignation>},
};

// Spreads the rows over one entry for each value a byte can take, so finding a class is one array
// read and an id from a received buffer cannot index past the end. It is computed at compile time
// and is therefore ready before any start-up code runs.
constexpr std::array<Maker, 256> kMakers = [] {
  // The empty braces set each entry to null. KDMakeMessage relies on this to tell an id without a
  // class from one with a class.
  std::array<Maker, 256> theMakers{};
  // Rows may stand in any order for this step, but the ids must differ: if two rows shared an id,
  // the later one would silently replace the earlier here, while KDGetMessageIDs would still list
  // the id twice.
  for (const MessageClass& theClass : kMessageClasses) theMakers[theClass.mID] = theClass.mMake;
  return theMakers;
}();

// The ids are not one continuous range: 0x4C and 0x4D, for instance, lie between members but are
// absent, so a test of first and last would not do. The size must match the number of values,
// because a larger size would fill the rest with zeros and make id 0 count as a selection message.
constexpr std::array<uint8_t, 12> kSelectionIDs = {0x48, 0x49, 0x4A, 0x4B, 0x4E, 0x4F, 0x50, 0x76, 0x82, 0x84, 0x96, 0xB9};
}  // namespace

// Compares the id with the list one by one; twelve entries need no faster lookup. For 0x4E the
// fifth comparison matches, while 0x4C runs through the whole list and gives false. Whether the id
// has a message class is not checked.
bool KDIsSelectionMessageID(uint8_t inID) {
  for (uint8_t theID : kSelectionIDs) {
    if (theID == inID) return true;
  }
  return false;
}

// The parameter's type keeps the index within 0 to 255, so no range check is needed; 0x48 reads
// entry 72. An unknown id gives null without a report, which leaves reporting to the caller. Each
// successful call makes a new object that the caller must release.
KDMessage* KDMakeMessage(uint8_t inID) { return kMakers[inID] != nullptr ? kMakers[inID]() : nullptr; }

// Copies the ids in row order and does not sort them, so the increasing order promised to callers
// depends on the rows being kept that way.
std::vector<uint8_t> KDGetMessageIDs() {
  std::vector<uint8_t> theIDs;
  for (const MessageClass& theClass : kMessageClasses) theIDs.push_back(theClass.mID);
  return theIDs;
}

// Works in steps that each depend on the one before: check the buffer, pick the class by the id
// byte, then let that class read the buffer. Each failure returns null after a single report, and
// nothing is left allocated. The buffer is only read and stays the caller's.
NEMessage* KDCreateMessage(const uint8_t* inMemory, uint32_t inSize) {
  // Comes first because both the id and the import read through this pointer.
  if (!ESVerify(inMemory != NULL)) return nullptr;  // NOLINT: the report's text, as the peers log it
  // Must pass before the id is read, as a buffer shorter than the header might end before its
  // second byte.
  if (!ESVerify(inSize >= NEMessage::kHeaderSize)) return nullptr;
  // The second byte of the header carries the message id. No field of the buffer has been read
  // into the object at this point; it holds only defaults.
  KDMessage* theMessage = KDMakeMessage(inMemory[1]);
  // Reached for ids inside the registered range that no row claims. KDMakeMessage stays silent
  // about them, so the report is made here.
  if (theMessage == nullptr) {
    ESVerifyFailed(__FILE__, __LINE__, "Undefined message type");
    return nullptr;
  }
  // The class gets the whole buffer from its first byte, header included, with the full size, so
  // that it can compare the length with its fields.
  if (!theMessage->ImportMessage(inMemory, inSize)) {
    // A buffer that does not hold exactly the class's fields: a sender
    // that speaks another form, or damage on the way.
    ESVerifyFailed(__FILE__, __LINE__, "theMessage->ImportMessage(inMemory, inSize)");
    // Gives up the only reference to the partly filled message. Without this, each refused buffer
    // would leak one object.
    theMessage->Dereference();
    return nullptr;
  }
  // The reference from creation passes to the caller, who must release it. The engine sees only
  // the base type NEMessage.
  return theMessage;
}

// Gives the whole range the same function, because KDCreateMessage finds the class itself from the
// buffer. Ids without a class are registered too, so such a buffer ends in the undefined type
// report. Messages in this range cannot be built through the engine's table before this has run.
void KDRegisterMessageFactory() {
  // Both ends are included: 65 to 253 makes 189 entries. The counter is wider than an id, so it
  // could not wrap round even if the last id were 255.
  for (uint32_t theID = kNEFirstGameMessage; theID <= kNELastGameMessage; ++theID) {
    NEMessage::sConstructors[theID] = &KDCreateMessage;
  }
}

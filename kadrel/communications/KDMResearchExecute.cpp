// Production and research asked through the selection: an item queued at
// every selected building of the class, or spread to one of them; the
// civilization powers and unit commands that act on the buildings instead;
// the choice of a class upgrade option; and the removal of queued items.
#include <algorithm>
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr int32_t kFiveTimes = 5;

/// The log line of an accepted item.
void LogQueued(const KDPlayer& inSender, int32_t inEntry, int32_t inRepeats, uint32_t inBuildingID) {
  ESDebugOut("KDMResearchTechnology: player %d queues %d of %d at unit %u\n", static_cast<int>(inSender.GetNumber()),
             static_cast<int>(inRepeats), static_cast<int>(inEntry), static_cast<unsigned>(inBuildingID));
}
/// Items at most this id go to the front of a queue.
constexpr int32_t kLastFrontItem = 13;

/// Civilization powers and commands of technologies of kind 3.
constexpr int32_t kPowerKind = 3;
constexpr int32_t kPowerClearingA = 51;  ///< an item that first clears the building's work
constexpr int32_t kPowerClearingB = 77;
constexpr int32_t kPowerSweatShop = 67;
constexpr int32_t kPowerSuperSiege = 78;
constexpr int32_t kPowerEnergyToggle = 81;
constexpr int32_t kPowerArmyGraph = 61;
constexpr int32_t kPowerEconomyGraph = 62;
constexpr int32_t kCommandMajorityMode = 48;
constexpr int32_t kCommandSpecialA = 49;
constexpr int32_t kCommandSpecialB = 50;
constexpr int32_t kCommandSpeedBoost = 57;

/// What a kind-3 technology does at each selected building.
enum class PowerUse { kQueue, kClearAndQueue, kSweatShop, kSuperSiege, kEnergyToggle, kSpeedBoost, kNothing };

/// The power whose technology the record is, by the power table; 0 none.
int32_t PowerOfRecord(const KDTechTreeNode& inRecord) {
  for (const int32_t thePower : {kPowerClearingA, kPowerClearingB, kPowerSweatShop, kPowerSuperSiege, kPowerEnergyToggle,
                                 kPowerArmyGraph, kPowerEconomyGraph}) {
    KDCivPowerRecord theInfo;
    if (gCivPowersManager.GetPowerInfo(thePower, theInfo) && theInfo.mTechnology == inRecord.GetID()) return thePower;
  }
  return 0;
}

PowerUse UseOfRecord(const KDTechTreeNode& inRecord) {
  if (inRecord.GetKind() != kPowerKind) return PowerUse::kQueue;
  switch (PowerOfRecord(inRecord)) {
    case kPowerClearingA:
    case kPowerClearingB: return PowerUse::kClearAndQueue;
    case kPowerSweatShop: return PowerUse::kSweatShop;
    case kPowerSuperSiege: return PowerUse::kSuperSiege;
    case kPowerEnergyToggle: return PowerUse::kEnergyToggle;
    // The graphs only open a screen: they are never queued as items.
    case kPowerArmyGraph:
    case kPowerEconomyGraph: return PowerUse::kNothing;
    default: break;
  }
  switch (inRecord.mData->mCommand) {
    case kCommandSpeedBoost: return PowerUse::kSpeedBoost;
    case kCommandMajorityMode:
    case kCommandSpecialA:
    case kCommandSpecialB: return PowerUse::kNothing;
    default: return PowerUse::kQueue;
  }
}

/// The energy power switches on or off at a unit that has the energy for
/// it, which the switch uses up; the power record's value is its cost.
void ToggleEnergyPower(KDComplexUnit& ioUnit) {
  KDCivPowerRecord thePower;
  if (!gCivPowersManager.GetPowerInfo(kPowerEnergyToggle, thePower)) return;
  const auto theCost = static_cast<int32_t>(thePower.mValue);
  if (ioUnit.mSpecialEnergy < theCost) return;
  ioUnit.mPowerToggle = ioUnit.mPowerToggle != 0 ? 0 : 1;
  ioUnit.mSpecialEnergy -= theCost;
}

/// A clearing power stops the building when its current item is a unit.
void StopUnitProduction(const KDPlayer& inSender, KDComplexUnit& ioBuilding) {
  if (ioBuilding.mResearchItem == kkdNoTechnology) return;
  const KDTechTreeNode* theCurrent = inSender.mTechTree->GetDatabaseRecord(ioBuilding.mResearchItem);
  if (theCurrent == nullptr || !theCurrent->HasFlag(kkdtfUnitTechnology)) return;
  ioBuilding.SetAction(kkdaidIdle);
  if (ioBuilding.mUnitClass != nullptr) ioBuilding.mUnitClass->DispatchAction(&ioBuilding);
}

/// Technologies of kind 8 with an option value choose a class upgrade option.
constexpr int32_t kOptionKind = 8;
constexpr int32_t kNoOptionValue = -1;
constexpr int32_t kOptionChosenEffect = 157;

bool HasOneTimeUse(const KDPlayer& inPlayer, int32_t inTechID) {
  return std::any_of(inPlayer.mOneTimeTechs.begin(), inPlayer.mOneTimeTechs.end(),
                     [inTechID](const KDPOneTimeUseTech& inEntry) { return inEntry.mTechnologyID == inTechID; });
}

/// The sender's one-time technology becomes an option of the building's
/// class, while the technology has a use left and the class an open slot.
void ChooseClassOption(KDPlayer& ioSender, KDComplexUnit& ioBuilding, int32_t inTechID, int32_t inSlot) {
  KDUnitClassUpgrade* theUpgrade = ioBuilding.mClassUpgrade;
  if (ioBuilding.mPlayer != &ioSender || theUpgrade == nullptr || ioBuilding.mUnitClass == nullptr) return;
  if (!HasOneTimeUse(ioSender, inTechID) || !theUpgrade->HasOpenOption()) return;
  // The upgrade takes the first open slot for a technology; the slot value
  // only names one for a cleared option.
  theUpgrade->ChooseOption(&ioBuilding, static_cast<uint32_t>(inSlot), inTechID);
  std::vector<KDUnit*> theUnits;
  KDCollectPlayerUnitsOfClass(ioBuilding.mUnitClass->mClassID, ioSender.GetNumber(), theUnits, false, false);
  if (const KDUnitClass* theBase = ioBuilding.mUnitClass->mPackedClass.Get()) {
    KDCollectPlayerUnitsOfClass(theBase->mClassID, ioSender.GetNumber(), theUnits, false, false);
  }
  for (KDUnit* theUnit : theUnits) {
    if (theUnit->mHitPoints > 0) theUnit->StartEffect(kOptionChosenEffect, 0);
  }
  ioSender.UseOneTimeTech(inTechID);
  KDPostRefreshGameStatus();
}

/// Kinds whose item one building of the selection takes.
bool IsSpreadKind(int32_t inKind) { return inKind == 0 || inKind == 2 || inKind == 7 || inKind == 8; }

/// A building with nothing queued and nothing in production.
bool IsIdle(const KDComplexUnit& inUnit) {
  return static_cast<int64_t>(inUnit.mProductionQueue.size()) + inUnit.mResearchItem == kkdNoTechnology;
}

/// The sender's living selected units of the building's class whose main
/// unit is complete, in selection order.
std::vector<KDComplexUnit*> Producers(const KDPlayer& inSender, const KDUnitClass* inClass) {
  std::vector<KDComplexUnit*> theUnits;
  for (KDComplexUnit* theMember : inSender.mSelection->GetMembers()) {
    KDComplexUnit* theMain = KDMainUnitOf(theMember);
    if (theMember->mPlayer != &inSender || theMember->mHitPoints <= 0 || theMember->mUnitClass != inClass) continue;
    if (theMain->mIsComplete != 0) theUnits.push_back(theMember);
  }
  return theUnits;
}
/// The status area's research bar follows the building the sender's order
/// went to (its own buildings only).
void NoteResearchBuilding(KDPlayer& ioSender, KDComplexUnit& inBuilding) {
  if (inBuilding.mPlayer == &ioSender) ioSender.mResearchBuildingID = KDMainUnitOf(&inBuilding)->mUnitID;
}
}  // namespace

void KDMResearchTechnology::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || theSender->mSelection == nullptr || theSender->mTechTree == nullptr) return;
  const KDTechTreeNode* theRecord = theSender->mTechTree->GetDatabaseRecord(static_cast<int32_t>(mEntryID));
  auto* theFound = static_cast<KDUnit*>(gWorld.FindUnit(mBuildingID));
  KDComplexUnit* theBuilding = theFound != nullptr ? theFound->mComplexUnit : nullptr;
  if (theRecord == nullptr || theRecord->mData == nullptr || theBuilding == nullptr || theBuilding->mHitPoints <= 0) return;
  const auto theEntry = static_cast<int32_t>(mEntryID);
  if (theRecord->mData->mKind == kOptionKind && mOptionValue != kNoOptionValue) {
    ChooseClassOption(*theSender, *theBuilding, theEntry, mOptionValue);
    return;
  }
  const int32_t theRepeats = mFiveTimes ? kFiveTimes : 1;
  const bool theAtFront = theEntry >= 0 && theEntry <= kLastFrontItem;
  const std::vector<KDComplexUnit*> theProducers = Producers(*theSender, theBuilding->mUnitClass);
  if (!IsSpreadKind(theRecord->mData->mKind)) {
    const PowerUse theUse = UseOfRecord(*theRecord);
    // The graph technologies open their graph on the researching player's
    // own screen; the world does not change.
    if (const int32_t thePower = theRecord->GetKind() == kPowerKind ? PowerOfRecord(*theRecord) : 0;
        (thePower == kPowerArmyGraph || thePower == kPowerEconomyGraph) && theSender->IsLocalPlayer()) {
      KDPostToInterface({kkdipShowStatisticGraph, thePower == kPowerEconomyGraph ? 1 : 0});
      return;
    }
    for (KDComplexUnit* theUnit : theProducers) {
      KDComplexUnit* theMain = KDMainUnitOf(theUnit);
      switch (theUse) {
        case PowerUse::kQueue:
          for (int32_t i = 0; i < theRepeats; ++i) theMain->QueueProduction(theEntry, theAtFront, true);
          break;
        case PowerUse::kClearAndQueue:
          StopUnitProduction(*theSender, *theUnit);
          if (theMain->mProductionQueue.empty()) theMain->QueueProduction(theEntry, true, true);
          break;
        case PowerUse::kSweatShop: theUnit->ToggleSweatShop(); break;
        case PowerUse::kSuperSiege: theUnit->ToggleSuperSiege(); break;
        case PowerUse::kEnergyToggle: ToggleEnergyPower(*theUnit); break;
        case PowerUse::kSpeedBoost:
          if (theUnit->mSpeedBoost == 0) theUnit->SetSpeedBoost(true);
          break;
        case PowerUse::kNothing: break;
      }
    }
    if (theUse == PowerUse::kSweatShop || theUse == PowerUse::kSuperSiege || theUse == PowerUse::kEnergyToggle) {
      if (theSender->IsLocalPlayer()) KDPostRefreshGameStatus();
      return;
    }
    if (theUse != PowerUse::kQueue && theUse != PowerUse::kClearAndQueue) return;
    NoteResearchBuilding(*theSender, *theBuilding);
    if (!theProducers.empty()) LogQueued(*theSender, theEntry, theRepeats, mBuildingID);
    return;
  }
  // One building takes the item: the first idle one as the queues stand
  // now, else the first; a computer player starts from the named building.
  KDComplexUnit* theChosen = theSender->IsHuman() || theBuilding->mPlayer != theSender ? nullptr : KDMainUnitOf(theBuilding);
  for (KDComplexUnit* theUnit : theProducers) {
    if (IsIdle(*theUnit)) {
      theChosen = theUnit;
      break;
    }
  }
  if (!theProducers.empty() && (theChosen == nullptr || !IsIdle(*theChosen))) {
    bool theAnyIdle = false;
    for (KDComplexUnit* theUnit : theProducers) theAnyIdle = theAnyIdle || IsIdle(*theUnit);
    if (!theAnyIdle) theChosen = theProducers.front();
  }
  if (theChosen == nullptr) return;
  for (int32_t i = 0; i < theRepeats; ++i) KDMainUnitOf(theChosen)->QueueProduction(theEntry, theAtFront, true);
  NoteResearchBuilding(*theSender, *theChosen);
  LogQueued(*theSender, theEntry, theRepeats, theChosen->mUnitID);
}

void KDMRemoveTechnology::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || theSender->mSelection == nullptr) return;
  auto* theFound = static_cast<KDUnit*>(gWorld.FindUnit(mBuildingID));
  const KDComplexUnit* theBuilding = theFound != nullptr ? theFound->mComplexUnit : nullptr;
  if (theBuilding == nullptr || theBuilding->mHitPoints <= 0) return;
  const auto theEntry = static_cast<int32_t>(mEntryID);
  ESDebugOut("KDMRemoveTechnology: player %d takes %s %d off unit %u\n", static_cast<int>(theSender->GetNumber()),
             mFiveTimes ? "five" : "one", static_cast<int>(theEntry), static_cast<unsigned>(mBuildingID));
  for (KDComplexUnit* theMember : std::vector<KDComplexUnit*>(theSender->mSelection->GetMembers())) {
    if (theMember->mPlayer != theSender || theMember->mHitPoints <= 0 || theMember->mUnitClass != theBuilding->mUnitClass) continue;
    KDComplexUnit* theMain = KDMainUnitOf(theMember);
    if (mFiveTimes) {
      for (int32_t i = 0; i < kFiveTimes; ++i) theMain->RemoveProductionItems(theEntry, false, true);
    } else if (theMain->mIsComplete != 0) {
      if (mCancelResearch) {
        theMain->CancelResearch();
      } else {
        theMain->RemoveProductionItems(theEntry, false, true);
      }
    }
    if (theSender->IsLocalPlayer()) KDPostRefreshGameStatus();
  }
}

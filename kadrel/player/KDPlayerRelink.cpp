// The player after loading: the unit ids and player numbers its record left
// in the id lists become links again, its units relink, and what the record
// does not hold is derived. Runs once every player and unit of the game
// exists, on the loading thread under the world write lock.
#include <algorithm>

#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// The database kind of the classes whose units grant from the pool.
constexpr int32_t kGrantingKind = 21;

/// Units of the ids that are linked into the world, one reference each.
template <class Unit, class Convert>
std::vector<Unit*> FindRestoredUnits(std::vector<uint32_t>& ioIDs, Convert inConvert) {
  std::vector<Unit*> theUnits;
  for (const uint32_t theID : ioIDs) {
    auto* const theFound = static_cast<KDUnit*>(gWorld.FindUnit(theID));
    Unit* const theUnit = theFound != nullptr && theFound->mIsValid ? inConvert(theFound) : nullptr;
    if (theUnit == nullptr) continue;
    theUnit->Reference();
    theUnits.push_back(theUnit);
  }
  ioIDs.clear();
  return theUnits;
}

std::vector<KDComplexUnit*> FindRestoredComplexUnits(std::vector<uint32_t>& ioIDs) {
  return FindRestoredUnits<KDComplexUnit>(ioIDs, [](KDUnit* inUnit) { return inUnit->mComplexUnit; });
}

}  // namespace

bool KDPlayer::WasUnitDropped(uint32_t inUnitID) const {
  return std::find(mUnattachedUnitIDs.begin(), mUnattachedUnitIDs.end(), inUnitID) != mUnattachedUnitIDs.end();
}

void KDPlayer::AddUnitToSettle(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || std::find(mUnitsToSettle.begin(), mUnitsToSettle.end(), inUnit) != mUnitsToSettle.end()) return;
  inUnit->Reference();
  mUnitsToSettle.push_back(inUnit);
}

void KDPlayer::SettleLoadedUnits() {
  std::vector<KDComplexUnit*> theUnits;
  theUnits.swap(mUnitsToSettle);
  // Out of place after loading (a passenger whose container no longer lists
  // it, a unit whose maker is gone, a dying unit no one finishes): taken
  // out of the game as a removal does.
  for (KDComplexUnit* theUnit : theUnits) {
    if (FindUnitByID(theUnit->mUnitID) == theUnit) ScheduleUnitRemoval(theUnit, true);
  }
  if (!theUnits.empty()) RemoveScheduledUnits();
  for (KDComplexUnit* theUnit : theUnits) theUnit->Dereference();
}

void KDPlayer::ChooseRestoredOptions() {
  // A restored option waits negated; it is chosen again once, for every
  // class the player keeps a record of, whether or not a unit of it exists.
  for (KDUnitClassUpgrade* theUpgrade : mUnitClassUpgrades) {
    if (theUpgrade == nullptr) continue;
    for (uint32_t theSlot = 0; theSlot < theUpgrade->mOptions.size(); ++theSlot) {
      const int32_t theSaved = theUpgrade->mOptions[theSlot];
      if (theSaved >= 0) continue;
      theUpgrade->mOptions[theSlot] = kkdNoTechnology;
      const KDUnitClass* const thePacked = theUpgrade->GetClass().mPackedClass.Get();
      theUpgrade->ChooseOption(this, theSlot, -theSaved,
                               thePacked != nullptr ? GetClassUpgrade(thePacked->mClassID) : nullptr);
    }
  }
}

void KDPlayer::ResolveUnitHitPoints() {
  ForEachOwnUnit([](KDUnit& inUnit) { inUnit.ResolveHitPoints(); });
}

void KDPlayer::RelinkHerds() {
  for (KDHerd* theHerd : mHerds) {
    if (theHerd->IsAwaitingRelink()) theHerd->RelinkAfterLoad();
  }
  // A herd none of whose animals came back goes, as it would have gone
  // with its last animal.
  for (size_t i = mHerds.size(); i-- > 0;) {
    if (mHerds[i]->GetAnimalCount() != 0) continue;
    delete mHerds[i];
    mHerds.erase(mHerds.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // A herd keeps its number, which the game's checksum counts: numbered
  // afresh, the loaded game would not sum to the saved one. Later herds take
  // numbers above every kept one.
  for (auto theHerd = mHerds.rbegin(); theHerd != mHerds.rend(); ++theHerd) {
    gWorld.mHerdSerial = std::max<int32_t>(gWorld.mHerdSerial, (*theHerd)->mHerdID);
    (*theHerd)->SetSerial(gContinentManager.NextAreaSerial());
    gContinentManager.RegisterArea(*theHerd);
  }
}

ESResult KDPlayer::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  if (mTechTree != nullptr) mTechTree->RepairPointers();
  SetFlag(mSeesAll);
  RTSPlayer::RepairPointers(inMajor, inMinor);
  mUnattachedUnitIDs.clear();
  ChooseRestoredOptions();
  for (KDComplexUnit* theUnit : FindRestoredComplexUnits(mRestoredWallIDs)) mWallsUnderConstruction.push_back(theUnit);
  // The per-class tally is not in the record: the listed units give it
  // again (the abilities they grant are), so losing the last of a class
  // still takes its ability away.
  mAbilityUnitCounts.clear();
  for (KDComplexUnit* theUnit : FindRestoredComplexUnits(mRestoredAbilityIDs)) {
    mAbilityUnits.emplace_back(theUnit, static_cast<uint32_t>(theUnit->mRegistrationTime));
    if (theUnit->mUnitClass != nullptr) ++mAbilityUnitCounts[theUnit->mUnitClass->mClassID];
  }
  RecountPopulation();
  mIdleCitizenCount = KDCountIdleCitizens(*this);
  if (mSelection != nullptr) mSelection->RepairPointers();
  for (auto& theControl : mAirTrafficControl) theControl->RepairPointers();
  for (KDSavedGroupRef& theGroup : mSavedGroups) theGroup->RepairPointers();
  // A unit in two groups (taken by a new one without leaving the old) is
  // linked to the newer, as before the save.
  for (const std::vector<KDActiveGroup*>* theList : {&mActiveGroups, &mNewGroups}) {
    for (KDActiveGroup* theGroup : *theList) theGroup->RepairPointers();
  }
  mEvents.RelinkAfterLoad(this, inMajor, inMinor);
  // Queued improvements are queued again, which applies their checks anew;
  // each class keeps its timer.
  std::map<int32_t, KDPQueuedImprovements> theQueued;
  theQueued.swap(mQueuedImprovements);
  for (const auto& [theClassID, theEntry] : theQueued) {
    for (const int32_t theAttribute : theEntry.mAttributes) QueueImprovement(theClassID, theAttribute, false, true);
    if (auto theFound = mQueuedImprovements.find(theClassID); theFound != mQueuedImprovements.end()) {
      if (theFound->second.mAttributes.empty()) {
        mQueuedImprovements.erase(theFound);
      } else {
        theFound->second.mTimer = theEntry.mTimer;
      }
    }
  }
  if (mSelectionCopy != nullptr && mSelection != nullptr) mSelectionCopy->CopyFrom(*mSelection);
  const auto theInTree = [this](int32_t inID) { return mTechTree != nullptr && mTechTree->GetDatabaseRecord(inID) != nullptr; };
  std::erase_if(mOneTimeTechs, [&](const KDPOneTimeUseTech& inTech) { return !theInTree(inTech.mTechnologyID); });
  // Research under way stays queued when its technology is still in the
  // tree, whether or not it is a civilization's own.
  std::erase_if(mResearchQueue, [&](const KDPResearchNode& inNode) { return !theInTree(inNode.mTechnologyID); });
  for (const KDPResearchNode& theEntry : mResearchQueue) {
    KDTechTreeNode* const theNode = mTechTree->GetDatabaseRecord(theEntry.mTechnologyID);
    if (theNode->mData != nullptr && theNode->mData->mIsCivSpecific != 0) theNode->SetOffered(0);
  }
  for (KDComplexUnit* theUnit : FindRestoredComplexUnits(mRestoredGarrisonIDs)) mGarrisonedUnits.push_back(theUnit);
  for (KDUnit* theUnit : FindRestoredUnits<KDUnit>(mRestoredUniqueIDs, [](KDUnit* inUnit) { return inUnit; })) {
    mUniqueUnits.push_back(theUnit);
  }
  const auto theRelinkPlayers = [](std::vector<uint32_t>& ioNumbers, auto inAdd) {
    for (const uint32_t theNumber : ioNumbers) {
      if (KDPlayer* const thePlayer = theNumber < KDWorld::kMaxPlayers ? gWorld.GetKDPlayer(theNumber) : nullptr) {
        inAdd(thePlayer);
      }
    }
    ioNumbers.clear();
  };
  for (size_t i = mUnitsOffMap.size(); i-- > 0;) {
    mUnitsOffMap[i]->RepairPointers();
    if (mUnitsOffMap[i]->GetUnit() == nullptr) mUnitsOffMap.erase(mUnitsOffMap.begin() + static_cast<std::ptrdiff_t>(i));
  }
  mBuildingsSeenBy.clear();
  mUnitsSeenBy.clear();
  theRelinkPlayers(mRestoredBuildingsSeenBy, [this](KDPlayer* inPlayer) { AddBuildingsSeenBy(inPlayer); });
  theRelinkPlayers(mRestoredUnitsSeenBy, [this](KDPlayer* inPlayer) { AddUnitsSeenBy(inPlayer); });
  // The grant timer was saved relative to the saving time: every player
  // takes it back to the game clock, whatever its civilization.
  if (!mAbilityUnits.empty()) mNextGrantTime += static_cast<int32_t>(KDGetGameClock());
  const bool theGrants = std::any_of(mAbilityUnits.begin(), mAbilityUnits.end(), [](const auto& inEntry) {
    return inEntry.first->mUnitClass != nullptr && inEntry.first->mUnitClass->mKind == kGrantingKind;
  });
  if (!theGrants) mNextGrantTime = -1;
  PostUnitBatchLoads();
  SettleLoadedUnits();
  ResolveUnitHitPoints();
  return RepairComputerPlayer(inMajor, inMinor);
}

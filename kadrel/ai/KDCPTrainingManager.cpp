// The training manager's ledger of units, its answers to the other
// managers, the tally walk of the gathering screens and its record.
#include "kadrel/ai/KDCPTrainingManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPDumpLine.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {
// A citizen whose front goal has this type still counts as available, so a gatherer can be called
// off to build.
constexpr int32_t kGatherGoalType = 6;
constexpr int32_t kTransportSite = 1365;     ///< raised by units of class 1364 only
constexpr int32_t kTransportBuilder = 1364;
/// Projectiles, bombs and missiles are never listed.
bool IsListedKind(int32_t inKind) { return inKind != 9 && inKind != 11 && inKind != 12; }
// The bytes Persist writes for one entry are 4 + 4 + 2 + 4. Restore divides the rest of the file
// by this, so it has to change together with the fields written.
constexpr uint32_t kEntrySize = 14;  ///< class, count, continent (2), town
// A class id and a count of four bytes each.
constexpr uint32_t kCountSize = 8;
/// The first version that saves the emptied class lists.
constexpr uint32_t kEmptyClassesMinor = 53;
/// The first version that saves the count of units in training.
constexpr uint32_t kInTrainingMinor = 64;
// Persist and Restore share this test, so both agree on whether the block is in the file. Minor 52
// of major 2 has none, minor 53 has it, and a higher major has it whatever its minor.
bool SavesEmptyClasses(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= kEmptyClassesMinor);
}
bool SavesInTraining(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= kInTrainingMinor);
}
}  // namespace

const KDTechTreeNode* KDCPClassNode(const KDPlayer& inPlayer, int32_t inClassID) {
  const KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  if (theClass == nullptr || inPlayer.mTechTree == nullptr) return nullptr;
  return inPlayer.mTechTree->GetDatabaseRecord(theClass->mTechTreeID);
}

bool KDCPIsOwnResearch(const KDPlayer& inPlayer, int32_t inID) {
  return std::any_of(inPlayer.mResearchQueue.begin(), inPlayer.mResearchQueue.end(),
                     [inID](const KDPResearchNode& e) { return e.mTechnologyID == inID; });
}

// A result other than −1 can be used directly as an index into mPendingByEpoch.
int32_t KDCPQueueOfTechnology(int32_t inTechnologyID) {
  const int32_t theEpoch = KDTechEpochOfID(inTechnologyID);
  return theEpoch >= 0 && theEpoch < static_cast<int32_t>(KDCPTrainingManager::kEpochs) ? theEpoch : -1;
}

// Both pointers have to be set. Methods that may run without a player test them first, as
// RebuildLists and GetUnitsOfClass do.
KDComputerPlayer& KDCPTrainingManager::Player() const { return *mCivilization->mPlayer; }

// The id depends on the civilization, so it is asked for at each call instead of being a constant.
int32_t KDCPTrainingManager::CitizenClass() const { return Player().GetCivSpecificUnitClassID(0); }

// ------------------------------------------------------------------ ledger
void KDCPTrainingManager::List(KDUnit* inUnit, bool inMayMoveHome) {
  // This exit comes before try_emplace, so a refused unit leaves no empty list behind that would
  // count in the checksum.
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr || !IsListedKind(inUnit->mUnitClass->mKind)) return;
  KDUnitClass& theClass = *inUnit->mUnitClass;
  // theNew is true only when this call creates the list. An emptied list stays in the map, so a
  // class that lost its last unit does not open its list a second time.
  auto [theEntry, theNew] = mUnitsByClass.try_emplace(theClass.mClassID);
  std::vector<uint32_t>& theIDs = theEntry->second;
  KDCPBuildManager* const theBuild = mCivilization->mBuildManager.get();
  // An id already listed is not inserted again, so a repeated call does not make the class count
  // grow.
  if (std::find(theIDs.begin(), theIDs.end(), inUnit->mUnitID) == theIDs.end()) {
    auto thePlace = theIDs.end();
    // Units other than buildings, and buildings listed before there is a home point, go to the end
    // in order of arrival.
    if (theClass.IsBuilding() && theBuild != nullptr && theBuild->HasStartingPosition()) {
      // Buildings nearest the home point first.
      const U2DPoint theHome = theBuild->GetStartingPosition();
      const int32_t theDistance = KDCPSquaredDistance({inUnit->mTileX, inUnit->mTileY}, theHome);
      // The place is before the first building that is strictly farther away, so equal distances
      // keep their order. With squared distances 4, 9 and 25 listed, a new 9 goes between the old
      // 9 and the 25. An id the player no longer knows is passed over in the search. Distances are
      // compared on insertion only; a home point that moves later does not sort the list again.
      thePlace = std::find_if(theIDs.begin(), theIDs.end(), [&](uint32_t inID) {
        const RTSUnit* const theOther = Player().FindUnitByID(inID);
        return theOther != nullptr && KDCPSquaredDistance({theOther->mTileX, theOther->mTileY}, theHome) > theDistance;
      });
    }
    theIDs.insert(thePlace, inUnit->mUnitID);
  }
  // Only the unit that opened the list of its class gets past this line, and RebuildLists passes
  // false to keep it from moving the home point.
  if (!theNew || !inMayMoveHome || theBuild == nullptr) return;
  const bool theSets = theClass.mClassID == kHomeClass ||
                       (!theBuild->HasStartingPosition() && (!theClass.IsBuilding() || theClass.mKind == kHomeBuildingKind));
  // A unit without a tile has no place to give. The unit is listed before this point, so its own
  // place in the list was chosen without the home point it sets here.
  if (theSets && inUnit->mTileX != KDCPBuildManager::kUnset) theBuild->SetStartingPosition(inUnit->mTileX, inUnit->mTileY);
}

void KDCPTrainingManager::AddUnit(KDUnit* inUnit) {
  List(inUnit, true);
  // The count knows no classes: any arriving unit that is not a building takes one off while it is
  // above 0. It is a total, not a record of which orders are still open.
  if (inUnit != nullptr && inUnit->mUnitClass != nullptr && mTotalInTraining > 0 && !inUnit->mUnitClass->IsBuilding())
    --mTotalInTraining;
}

void KDCPTrainingManager::RemoveUnit(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return;
  // Only the id goes; the entry of the class stays even when its list is now empty.
  // HasListForClass, the checksum and Persist all depend on that.
  if (const auto theEntry = mUnitsByClass.find(inUnit->mUnitClass->mClassID); theEntry != mUnitsByClass.end())
    std::erase(theEntry->second, inUnit->mUnitID);
  // Outside a running simulation the unit only leaves its list and nothing is queued again. The
  // test of mComplexUnit has to come before mIsComplete is read, and RequeueProduction relies on
  // it too.
  if (gSimulationSeam.mSimulationRunning && inUnit->mUnitClass->IsBuilding() && inUnit->mComplexUnit != nullptr &&
      inUnit->mComplexUnit->mIsComplete != 0)
    RequeueProduction(*inUnit);
}

void KDCPTrainingManager::RequeueProduction(KDUnit& inBuilding) {
  KDComputerPlayer& thePlayer = Player();
  if (thePlayer.mTechTree == nullptr) return;
  const KDComplexUnit& theUnit = *inBuilding.mComplexUnit;
  // Towns come with the world's towns; until then a lost building's items
  // are queued for any town of its region.
  const int32_t theTown = 0;
  const uint16_t theRegion = gContinentManager.GetUnitRegionId(&inBuilding);
  // Only items that train a unit go back to the pending queues; other technologies waiting in the
  // lost building are passed over, and so are entries of kind 2.
  for (const KDProductionEntry& theEntry : theUnit.mProductionQueue) {
    const KDTechTreeNode* const theNode = thePlayer.mTechTree->GetDatabaseRecord(theEntry.mItemID);
    if (theNode != nullptr && theNode->GetKind() != 2 && theNode->HasFlag(kkdtfUnitTechnology))
      RequeueItem(theNode, theTown, theRegion);
  }
  // The item in the making is held apart from the production queue, so it needs its own handling
  // after the loop.
  if (theUnit.mResearchItem == kkdNoTechnology) return;
  const KDTechTreeNode* const theNode = thePlayer.mTechTree->GetDatabaseRecord(theUnit.mResearchItem);
  // An item without a record is handled like one of kind 2: the civilization manager is told of
  // the loss. The null test comes first so that GetKind is not called on a missing node.
  if (theNode == nullptr || theNode->GetKind() == 2) {
    mCivilization->OnEpochBuildingLost();
  } else if (theNode->HasFlag(kkdtfUnitTechnology)) {
    RequeueItem(theNode, theTown, theRegion);
  }
}

void KDCPTrainingManager::RequeueItem(const KDTechTreeNode* inNode, int32_t inTownID, uint16_t inRegion) {
  // The unit goes from ordered back to asked for. One call stands for one item, so the count in
  // training drops by one for each; without that, the lost item would go on being counted as on
  // its way.
  QueueUnits(inNode->mData->mUnitClass, 1, inTownID, inRegion);
  // Items ordered and never received: the count stops at 0.
  LowerInTraining(1);
}

void KDCPTrainingManager::LowerInTraining(int32_t inAmount) { mTotalInTraining = std::max(0, mTotalInTraining - inAmount); }

void KDCPTrainingManager::RebuildLists() {
  mUnitsByClass.clear();
  // The emptied classes are entered first. If a unit of such a class turns up below, its list is
  // simply filled. The loaded names are then cleared, so they serve one rebuild only.
  for (const int32_t theClass : mLoadedEmptyClasses) mUnitsByClass.try_emplace(theClass);
  mLoadedEmptyClasses.clear();
  if (mCivilization == nullptr || mCivilization->mPlayer == nullptr) return;
  // The running game takes a unit off its list when its owner loses it at
  // its death; the fallen that still lie rotting in the player's list stay
  // off it here too, or a loaded game would count them again.
  for (RTSUnit* theUnit = Player().GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    // The player's list holds the base type; the cast gives null for entries that are not a
    // KDUnit, and these are left out.
    auto* const theOwn = dynamic_cast<KDUnit*>(theUnit);
    // List is called here and not AddUnit, which would take every loaded soldier or citizen off
    // the restored count in training.
    if (theOwn != nullptr && theOwn->mHitPoints > 0) List(theOwn, false);
  }
}

void KDCPTrainingManager::Clear() {
  ReleaseUnits();
  for (auto& theQueue : mPendingByEpoch) theQueue.clear();
  mQueuedCounts.clear();
}

// --------------------------------------------------------------- questions
void KDCPTrainingManager::GetUnitsOfClass(int32_t inClassID, std::vector<KDUnit*>& outUnits) const {
  outUnits.clear();
  const auto theEntry = mUnitsByClass.find(inClassID);
  if (theEntry == mUnitsByClass.end() || mCivilization == nullptr || mCivilization->mPlayer == nullptr) return;
  for (uint32_t theID : theEntry->second) {
    // An id that is no longer found gives no unit but stays in the list. The result can therefore
    // be shorter than the list, while the checksum still adds the id.
    if (auto* theUnit = dynamic_cast<KDUnit*>(Player().FindUnitByID(theID)); theUnit != nullptr)
      outUnits.push_back(theUnit);
  }
}

// Counting goes through GetUnitsOfClass instead of the list size, so ids without a unit do not
// count. A listed unit without hit points does.
int32_t KDCPTrainingManager::CountUnitsOfClass(int32_t inClassID) const {
  std::vector<KDUnit*> theUnits;
  GetUnitsOfClass(inClassID, theUnits);
  return static_cast<int32_t>(theUnits.size());
}

void KDCPTrainingManager::CollectCitizens(std::vector<KDUnit*>& outUnits) const { GetUnitsOfClass(CitizenClass(), outUnits); }

bool KDCPTrainingManager::IsCitizenAvailable(const KDUnit& inUnit) {
  // The order matters: mComplexUnit is tested for null before mContainer is read through it.
  if (inUnit.mHitPoints < 1 || inUnit.mComplexUnit == nullptr || inUnit.mTileX == KDCPBuildManager::kUnset ||
      inUnit.mTileY == KDCPBuildManager::kUnset || inUnit.mComplexUnit->mContainer != nullptr)
    return false;
  const KDUnitGoal* const theGoal = inUnit.mComplexUnit->GetFrontGoal(0);
  return theGoal == nullptr || theGoal->mGoalType == kGatherGoalType;
}

void KDCPTrainingManager::CollectAvailableBuilders(std::vector<KDUnit*>& outUnits) const {
  CollectCitizens(outUnits);
  // Erasing keeps the remaining units in list order, on which FindBuilder's choice between equal
  // distances rests.
  std::erase_if(outUnits, [](const KDUnit* inUnit) { return !IsCitizenAvailable(*inUnit); });
}

// Nothing is taken or changed: the first match in list order is returned, and its order is left
// for the caller to deal with.
KDUnit* KDCPTrainingManager::TakeStuckBuilder() const {
  constexpr int32_t kWaitForBuildSiteToClear = 4012;
  std::vector<KDUnit*> theCitizens;
  CollectCitizens(theCitizens);
  for (KDUnit* theUnit : theCitizens) {
    const KDComplexUnit* const theCitizen = theUnit->mComplexUnit;
    const KDUnitGoal* const theGoal = theCitizen != nullptr ? theCitizen->mCurrentGoal : nullptr;
    // The cast to KDUGBuildRepair below is valid only because other goal types leave here.
    if (theGoal == nullptr || theGoal->mGoalType != kkdugtBuildRepair) continue;
    const KDComplexUnit* const theSite = static_cast<const KDUGBuildRepair*>(theGoal)->GetTarget();
    // The target may be gone, and a finished building can be the target of a repair, so both are
    // ruled out before the citizen's action decides.
    if (theSite != nullptr && theSite->mIsComplete == 0 && theCitizen->mActionID == kWaitForBuildSiteToClear) return theUnit;
  }
  return nullptr;
}

KDUnit* KDCPTrainingManager::FindBuilder(const U2DPoint& inTile, int32_t inType,
                                         const std::vector<KDComplexUnit*>& inPicked) const {
  std::vector<KDUnit*> theBuilders;
  if (inType == kTransportSite) {
    // These units pass the same availability test as citizens, so a busy or carried one is not
    // offered.
    GetUnitsOfClass(kTransportBuilder, theBuilders);
    std::erase_if(theBuilders, [](const KDUnit* inUnit) { return !IsCitizenAvailable(*inUnit); });
  } else {
    CollectAvailableBuilders(theBuilders);
  }
  KDUnit* theBest = nullptr;
  int32_t theBestDistance = 0;
  for (KDUnit* theUnit : theBuilders) {
    if (std::find(inPicked.begin(), inPicked.end(), theUnit->mComplexUnit) != inPicked.end()) continue;
    const int32_t theDistance = KDCPSquaredDistance({theUnit->mTileX, theUnit->mTileY}, inTile);
    // The first candidate is accepted by the null test, as theBestDistance means nothing until
    // then. After that only a strictly smaller distance replaces it: with 16, 9 and 9 the second
    // unit is kept.
    if (theBest == nullptr || theDistance < theBestDistance) {
      theBest = theUnit;
      theBestDistance = theDistance;
    }
  }
  return theBest;
}

KDUnit* KDCPTrainingManager::FindBuilderForUnit(const KDUnit& inUnit, int32_t inType) const {
  return FindBuilder({inUnit.mTileX, inUnit.mTileY}, inType);
}

KDUnit* KDCPTrainingManager::FindUnfinishedBuilding(int32_t inType) const {
  std::vector<KDUnit*> theUnits;
  GetUnitsOfClass(inType, theUnits);
  for (KDUnit* theUnit : theUnits) {
    // A unit without a complex part cannot tell whether it is complete and is passed over.
    if (theUnit->mComplexUnit != nullptr && theUnit->mComplexUnit->mIsComplete == 0) return theUnit;
  }
  return nullptr;
}

bool KDCPTrainingManager::IsClassQueued(int32_t inClassID) const {
  for (const auto& theQueue : mPendingByEpoch) {
    for (const KDCPPendingUnitCount& theEntry : theQueue) {
      if (theEntry.mClassID == inClassID) return true;
    }
  }
  return false;
}

// This looks at orders already handed to buildings, whereas IsClassQueued looks at entries still
// waiting in the ledger. A class can be in both, so the one answer does not replace the other.
bool KDCPTrainingManager::IsClassInProduction(int32_t inClassID) const {
  const KDTechTreeNode* const theNode = KDCPClassNode(Player(), inClassID);
  if (theNode == nullptr) return false;
  const int32_t theItem = theNode->GetID();
  std::vector<KDUnit*> theUnits;
  for (int32_t theProducer : theNode->mData->mLocations) {
    KDUnitClass* const theClass = KDGetUnitClass(theProducer);
    if (theClass == nullptr || !theClass->IsBuilding()) continue;
    GetUnitsOfClass(theProducer, theUnits);
    for (const KDUnit* theUnit : theUnits) {
      const KDComplexUnit* const c = theUnit->mComplexUnit;
      // An item in the making and an item waiting in the building's queue are kept in different
      // places, so both are asked.
      if (c != nullptr && (c->mResearchItem == theItem || c->IsItemQueued(theItem))) return true;
    }
  }
  return false;
}

int32_t KDCPTrainingManager::GetCitizenTargetCount() const {
  const KDComputerPlayer& thePlayer = Player();
  const float theShare = static_cast<float>(thePlayer.GetPopulationLimit(false)) * thePlayer.mCitizenTargetCountPopLimitPercentage;
  // The cast drops the fraction: a limit of 75 with a share of 0.25 gives 18.75 and so 18. A limit
  // of 500 with a share of 0.5 gives 250 and is cut to 200.
  int32_t theTarget = std::min(kMaxCitizenTarget, static_cast<int32_t>(theShare));
  // Halving comes after the cap, so the 250 of that example ends at 100 and not at 125.
  if (thePlayer.TestCivFlag(KDPlayer::kCivFlagDoubleRoom)) theTarget /= 2;  // civilization power 90
  return theTarget;
}

int32_t KDCPTrainingManager::CountGatherers() const {
  return CountUnitsOfClass(CitizenClass()) + CountUnitsOfClass(mCivilization->GetFishingBoatClass());
}

int32_t KDCPTrainingManager::CountPendingCitizens() const {
  KDCPUGatherCitizenUnitsCount theScreen(&Player(), false, true, false);
  ApplyGatherScreen(theScreen);
  return theScreen.mCount + theScreen.mPendingCount;
}

int32_t KDCPTrainingManager::CountMilitaryUnits(bool inExisting, bool inPending) const {
  KDCPUGatherMilitaryUnitsCount theScreen(&Player(), inExisting, inPending, true);
  ApplyGatherScreen(theScreen);
  return theScreen.mCount + theScreen.mPendingCount;
}

bool KDCPTrainingManager::HasPendingAboveEpoch() const {
  const int32_t theEpoch = Player().mTechTree != nullptr ? Player().mTechTree->mCurrentEpoch : 0;
  // In epoch 5 the queues 6 to 13 are searched; in epoch 13 the loop does not run and the answer
  // is false. The lower bound of 0 keeps a negative epoch from becoming an index.
  for (int32_t e = std::max(theEpoch + 1, 0); e < static_cast<int32_t>(kEpochs); ++e) {
    if (!mPendingByEpoch[static_cast<size_t>(e)].empty()) return true;
  }
  return false;
}

void KDCPTrainingManager::ApplyGatherScreen(KDCPUMGatherUnitsScreenBase& ioScreen) const {
  std::vector<KDUnit*> theUnits;
  if (ioScreen.mGatherExisting) {
    for (const auto& [theClassID, theIDs] : mUnitsByClass) {
      GetUnitsOfClass(theClassID, theUnits);
      if (ioScreen.mScreenEachUnit) {
        // The list is walked from its end, so buildings sorted by distance come farthest first.
        // The complex part is handed over as it is and may be null.
        for (auto u = theUnits.rbegin(); u != theUnits.rend(); ++u) ioScreen.ScreenUnit((*u)->mComplexUnit);
      } else {
        // The screen gets the whole list in one call, also when it is empty.
        ioScreen.ScreenUnitClass(KDGetUnitClass(theClassID), &theUnits);
      }
    }
  }
  const KDTechTree* const theTree = Player().mTechTree.get();
  if (!ioScreen.mGatherPending || theTree == nullptr) return;
  // Both ends are held within 0 to 13 because they index the array. Entries in queues before the
  // start epoch or after the last one are not offered.
  const int32_t theFirst = std::max(theTree->mStartEpoch, 0);
  const int32_t theLast = std::min(theTree->mLastEpoch, static_cast<int32_t>(kEpochs) - 1);
  for (int32_t e = theFirst; e <= theLast; ++e) {
    const auto& theQueue = mPendingByEpoch[static_cast<size_t>(e)];
    for (auto p = theQueue.rbegin(); p != theQueue.rend(); ++p) ioScreen.ScreenPendingUnits(KDGetUnitClass(p->mClassID), *p);
  }
  // A building's item is offered as a pending entry of one unit, with 0 for town and continent.
  // Items whose record names no unit class, such as plain research, are passed over.
  const auto ScreenItem = [&](int32_t inItem) {
    const KDTechTreeNode* const theNode = theTree->GetDatabaseRecord(inItem);
    if (theNode == nullptr || theNode->mData->mUnitClass <= 0) return;
    const KDUnitClass* const theClass = KDGetUnitClass(theNode->mData->mUnitClass);
    if (theClass != nullptr) ioScreen.ScreenPendingUnits(theClass, KDCPPendingUnitCount{theClass->mClassID, 1, 0, 0});
  };
  for (RTSUnit* theUnit = Player().GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    auto* const theOwn = dynamic_cast<KDUnit*>(theUnit);
    if (theOwn == nullptr || theOwn->mUnitClass == nullptr || !theOwn->mUnitClass->IsBuilding() ||
        theOwn->mComplexUnit == nullptr)
      continue;
    const KDComplexUnit& c = *theOwn->mComplexUnit;
    // The item being made is offered first, then the waiting ones from the back of the queue.
    // Completeness of the building is not asked.
    if (c.mResearchItem != kkdNoTechnology) ScreenItem(c.mResearchItem);
    for (auto q = c.mProductionQueue.rbegin(); q != c.mProductionQueue.rend(); ++q) ScreenItem(q->mItemID);
  }
}

// ------------------------------------------------------------------ record
ESResult KDCPTrainingManager::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  // The first failed write sets r, every later write is skipped, and that result is returned. The
  // order of the fields has to stay the same as in Restore.
  ESResult r = keseOK;
  for (const auto& theQueue : mPendingByEpoch) {
    // The size is written for an empty queue too, as Restore expects one for each of the fourteen
    // epochs.
    if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(theQueue.size()));
    for (const KDCPPendingUnitCount& e : theQueue) {
      if (r == keseOK) r = outFile.Write(e.mClassID);
      if (r == keseOK) r = outFile.Write(e.mCount);
      if (r == keseOK) r = outFile.Write(e.mContinentID);
      if (r == keseOK) r = outFile.Write(e.mTownID);
    }
  }
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mQueuedCounts.size()));
  for (const auto& [theClass, theCount] : mQueuedCounts) {
    if (r == keseOK) r = outFile.Write(theClass);
    if (r == keseOK) r = outFile.Write(theCount);
  }
  if (r == keseOK) r = outFile.Write(mTotalQueued);
  if (r == keseOK) r = outFile.Write(mCanSpendForCitizenMaintenance);
  // The lists are rebuilt from the player's units on loading; a list whose
  // units are all gone still counts in the checksum and the research
  // choices, so its class is kept.
  if (SavesEmptyClasses(inMajor, inMinor)) {
    // The classes are collected first because their number has to stand before them in the file.
    std::vector<int32_t> theEmpty;
    for (const auto& [theClass, theIDs] : mUnitsByClass) {
      if (theIDs.empty()) theEmpty.push_back(theClass);
    }
    if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(theEmpty.size()));
    for (const int32_t theClass : theEmpty) {
      if (r == keseOK) r = outFile.Write(theClass);
    }
  }
  // The units ordered and still in training hold back the next orders
  // (the population they will take) and count in the checksum; a loaded
  // game that forgot them would order more than the saving game.
  if (SavesInTraining(inMajor, inMinor) && r == keseOK) r = outFile.Write(mTotalInTraining);
  return r;
}

ESResult KDCPTrainingManager::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // Everything is read into locals, so a file that breaks off halfway leaves the manager's state
  // as it was.
  std::array<std::deque<KDCPPendingUnitCount>, kEpochs> thePending;
  std::map<int32_t, int32_t> theCounts;
  ESResult r = keseOK;
  for (auto& theQueue : thePending) {
    uint32_t theSize = 0;
    if (r == keseOK) r = inFile.Read(theSize);
    // The test divides because a product could wrap: 306783379 entries of 14 bytes come to 10 in
    // 32 bits and would pass as fitting. With 140 bytes left, at most 10 entries are accepted.
    if (r == keseOK && theSize > inFile.GetRemaining() / kEntrySize) r = keseCorruptData;
    for (uint32_t i = 0; r == keseOK && i < theSize; ++i) {
      KDCPPendingUnitCount e;
      r = inFile.Read(e.mClassID);
      if (r == keseOK) r = inFile.Read(e.mCount);
      if (r == keseOK) r = inFile.Read(e.mContinentID);
      if (r == keseOK) r = inFile.Read(e.mTownID);
      // The four fields are read before the entry is judged, so dropping it leaves the file
      // position right for the next. In the test below the cast to unsigned turns −1 into
      // 4294967295, so one comparison refuses negative counts and those from 300 up.
      const KDUnitClass* const theClass = KDGetUnitClass(e.mClassID);
      // Entries of a class that is gone, or of an impossible count, are dropped.
      if (r == keseOK && theClass != nullptr && theClass->mTechTreeID != kkdNoTechnology &&
          static_cast<uint32_t>(e.mCount) < kMaxSavedCount)
        theQueue.push_back(e);
    }
  }
  uint32_t theSize = 0;
  if (r == keseOK) r = inFile.Read(theSize);
  if (r == keseOK && theSize > inFile.GetRemaining() / kCountSize) r = keseCorruptData;
  for (uint32_t i = 0; r == keseOK && i < theSize; ++i) {
    int32_t theClass = 0, theCount = 0;
    r = inFile.Read(theClass);
    if (r == keseOK) r = inFile.Read(theCount);
    // If a class appears twice, the later count replaces the earlier one.
    if (r == keseOK) theCounts[theClass] = theCount;
  }
  int32_t theTotal = 0;
  uint8_t theFlag = 0;
  if (r == keseOK) r = inFile.Read(theTotal);
  if (r == keseOK) r = inFile.Read(theFlag);
  std::vector<int32_t> theEmpty;
  if (r == keseOK && SavesEmptyClasses(inMajor, inMinor)) {
    uint32_t theCount = 0;
    r = inFile.Read(theCount);
    if (r == keseOK && theCount > inFile.GetRemaining() / sizeof(int32_t)) r = keseCorruptData;
    for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
      int32_t theClass = 0;
      r = inFile.Read(theClass);
      // A class that is gone has no list to keep.
      if (r == keseOK && KDGetUnitClass(theClass) != nullptr) theEmpty.push_back(theClass);
    }
  }
  // Older files hold no count: their games start again from none.
  int32_t theInTraining = 0;
  if (r == keseOK && SavesInTraining(inMajor, inMinor)) r = inFile.Read(theInTraining);
  if (r != keseOK) return r;
  // From here on nothing can fail. The emptied classes only wait here until RebuildLists enters
  // them, so that call has to follow once the player's units are loaded.
  mLoadedEmptyClasses = std::move(theEmpty);
  mPendingByEpoch = std::move(thePending);
  mQueuedCounts = std::move(theCounts);
  mTotalQueued = theTotal;
  mCanSpendForCitizenMaintenance = theFlag;
  // The count is kept from going below 0, as LowerInTraining does.
  mTotalInTraining = std::max(theInTraining, 0);
  return keseOK;
}

uint32_t KDCPTrainingManager::GetChecksum() const {
  uint32_t theSum = 0;
  // The sum wraps at 32 bits, and a negative value is added as its unsigned counterpart, so −1
  // lowers the sum by one. Addition ignores order: lists holding the same ids in another order, as
  // a rebuild can give, have the same checksum.
  const auto Add = [&theSum](int64_t inValue) { theSum += static_cast<uint32_t>(inValue); };
  for (const auto& [theClass, theIDs] : mUnitsByClass) {
    // The class id counts even when its list is empty, so a list missing after loading would
    // change the sum.
    Add(theClass);
    for (uint32_t theID : theIDs) Add(theID);
  }
  for (const auto& theQueue : mPendingByEpoch) {
    // Widening the first term makes the whole addition 64 bits wide, so large values cannot
    // overflow a signed int.
    for (const KDCPPendingUnitCount& e : theQueue) Add(static_cast<int64_t>(e.mClassID) + e.mCount + e.mTownID + e.mContinentID);
  }
  for (const auto& [theClass, theCount] : mQueuedCounts) Add(static_cast<int64_t>(theClass) + theCount);
  // Only the value 1 counts as set, here and in the dump, so any other value reads as 0 in both.
  Add(mCanSpendForCitizenMaintenance == 1 ? 1 : 0);
  Add(mTotalInTraining);
  Add(mTotalQueued);
  return theSum;
}

// The dump covers the same state as GetChecksum, so the texts of two machines whose sums differ
// can be compared line by line. A value added to one belongs in the other as well.
void KDCPTrainingManager::DumpOutOfSynch(std::string& ioText) const {
  for (const auto& [theClass, theIDs] : mUnitsByClass) {
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Units - Object Type:        %d\n", theClass);
    // The id is cast to match the %d of the format; one above 2147483647 prints as negative.
    for (uint32_t theID : theIDs) KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Units - Unit ID:        %d\n", static_cast<int32_t>(theID));
  }
  for (size_t i = 0; i < mPendingByEpoch.size(); ++i) {
    const int theEpoch = static_cast<int>(i);
    for (const KDCPPendingUnitCount& e : mPendingByEpoch[i]) {
      KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Storage Unit Type Loop %d Object Type:        %d\n", theEpoch, e.mClassID);
      KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Storage Unit Type Loop %d Count:        %d\n", theEpoch, e.mCount);
      KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Storage Unit Type Loop %d Town ID:        %d\n", theEpoch, e.mTownID);
      KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Storage Unit Type Loop %d Continent ID:        %d\n", theEpoch,
                   static_cast<int>(e.mContinentID));
    }
  }
  for (const auto& [theClass, theCount] : mQueuedCounts)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Queued Unit Counter: Object Type %d Value %d\n", theClass, theCount);
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Total Units Queued: %d\n", mTotalQueued);
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Total Units In Training:  %d\n", mTotalInTraining);
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Can Spend For Citizen Maintenance: %d\n", mCanSpendForCitizenMaintenance == 1 ? 1 : 0);
}

// The training manager's queues: units asked for, cancelled, ordered at the
// least busy buildings, and its turn that tops up the citizens and orders
// what population room and resources allow.
#include <algorithm>
#include <map>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDCPResearchManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {
// Keeps requests for units in one queue per epoch and turns them into production orders at
// buildings. QueueUnits files a request and asks for a missing producer; Update then walks the
// queues up to the current epoch and passes entries to OrderTraining while population room and
// resources last. The queued counts, per class and in total, must follow the queues: QueueUnits
// raises them, OrderTraining moves units over to the in-training total, and CancelQueuedUnits and
// EraseEntry take away what will not be ordered.
constexpr int32_t kMaxBuildingClass = 2048;
constexpr int32_t kTestedNodeKind = 7;

bool IsIslandKind(int32_t inKind) { return inKind == 27004 || inKind == 27011; }
/// Behaviour kinds that train citizens 5 at a time.
bool HasSmallBatches(int32_t inKind) {
  return inKind == 27003 || inKind == 27004 || inKind == 27005 || inKind == 27008 || inKind == 27011;
}

/// The 16-bit id of the continent the unit stands on; 0 when none.
uint16_t ContinentOf(const KDUnit& inUnit) {
  const KDAIContinent* const theContinent = gContinentManager.GetContinentAtTile(inUnit.mTileX, inUnit.mTileY);
  return theContinent != nullptr ? static_cast<uint16_t>(theContinent->GetSerial()) : 0;
}

// Items waiting in the queue plus one for an item in work: 3 waiting and 1 in work give 4. The
// unit must have a complex unit, which OrderTraining checks before it sorts by this length.
size_t ProductionLength(const KDUnit& inUnit) {
  const KDComplexUnit& c = *inUnit.mComplexUnit;
  return c.mProductionQueue.size() + (c.mResearchItem != kkdNoTechnology ? 1 : 0);
}
}  // namespace

// inSign is 1 for units asked for and -1 for units cancelled, so both directions use the same
// cost. A class without a technology node leaves the needs as they are.
void KDCPTrainingManager::AddToNeeds(int32_t inClassID, int32_t inCount, int32_t inSign) {
  if (const KDTechTreeNode* theNode = KDCPClassNode(Player(), inClassID); theNode != nullptr)
    mCivilization->mResourceManager->AddCostToNeeds(theNode, inSign * inCount);
}

// Files the request under the epoch of the class's technology. It may end without queuing
// anything: when the class is a building raised by citizens, or when no producer is owned and none
// could be requested. Needs and queued counts change only when the units really enter a queue.
void KDCPTrainingManager::QueueUnits(int32_t inClassID, int32_t inCount, int32_t inTownID, uint16_t inContinentID) {
  KDComputerPlayer& thePlayer = Player();
  const KDTechTreeNode* const theNode = KDCPClassNode(thePlayer, inClassID);
  // A class whose technology lies outside the fourteen epochs has no queue.
  const int32_t theEpoch = theNode != nullptr ? KDCPQueueOfTechnology(theNode->GetID()) : -1;
  if (theEpoch < 0 || inCount <= 0) return;
  KDCPBuildManager& theBuild = *mCivilization->mBuildManager;
  const KDTechTreeNode* const thePrerequisite = thePlayer.mTechTree->GetDatabaseRecord(theNode->mData->mPrerequisites[0]);
  if (thePrerequisite != nullptr) {
    const int32_t b = thePrerequisite->mData->mUnitClass;
    KDUnitClass* const theBuilding = b >= 1 && b <= kMaxBuildingClass ? KDGetUnitClass(b) : nullptr;
    // The building that the first prerequisite stands for is requested when the player has none,
    // even if the units themselves are not queued further down.
    if (theBuilding != nullptr && theBuilding->IsBuilding() && CountUnitsOfClass(b) == 0) theBuild.RequestBuilding(b, false, true);
  }
  auto& theQueue = mPendingByEpoch[static_cast<size_t>(theEpoch)];
  const auto theSame = std::find_if(theQueue.begin(), theQueue.end(),
                                    [inClassID](const KDCPPendingUnitCount& e) { return e.mClassID == inClassID; });
  if (theSame != theQueue.end()) {
    // Requests for one class share one entry, which keeps the town and continent of the first
    // request; those given with later requests are not stored.
    theSame->mCount += inCount;
    AddToNeeds(inClassID, inCount, 1);
  } else {
    const int32_t theCitizen = CitizenClass();
    const int32_t theTownCentre = thePlayer.GetCivSpecificUnitClassID(4);
    KDUnitClass* const theClass = KDGetUnitClass(inClassID);
    bool theOwned = false;
    std::vector<int32_t> theMissing;
    for (int32_t p : theNode->mData->mLocations) {
      if (CountUnitsOfClass(p) > 0) {
        // The early return leaves the queue, the needs and the queued counts untouched, since the
        // build manager now carries the request.
        if (p == theCitizen && theClass != nullptr && theClass->IsBuilding()) {
          // Buildings are raised by the build manager, not trained.
          for (int32_t i = 0; i < inCount; ++i) theBuild.RequestBuilding(inClassID, true, false);
          return;
        }
        theOwned = true;
        break;
      }
      // A missing town centre is not requested here. If it is the sole producer, theMissing stays
      // empty and the request ends without an entry.
      if (p != theTownCentre && KDCPClassNode(thePlayer, p) != nullptr) theMissing.push_back(p);
    }
    if (!theOwned) {
      std::sort(theMissing.begin(), theMissing.end());
      const bool theIsland = IsIslandKind(thePlayer.mMapKind);
      bool theRequested = false;
      for (int32_t p : theMissing) {
        const KDTechTreeNode* const theProducer = KDCPClassNode(thePlayer, p);
        if (theProducer->IsAvailable()) {
          theBuild.RequestBuilding(p, false, theIsland && p == mCivilization->GetTransportClass());
          theRequested = true;
        } else if (theIsland && p == thePlayer.GetCivSpecificUnitClassID(11) && thePrerequisite != nullptr &&
                   thePrerequisite->GetKind() == kTestedNodeKind && !KDCPIsOwnResearch(thePlayer, thePrerequisite->GetID())) {
          // Queuing the research does not set theRequested. Unless another producer was requested
          // in this loop, the units are not queued and must be asked for again later.
          mCivilization->mResearchManager->QueueResearch(thePrerequisite->GetID());
          mCivilization->mResearchManager->mNextRandomTime = KDGetGameClock();
        }
      }
      // An entry is kept only if a producer is owned or on request; a class with no locations at
      // all also ends here.
      if (!theRequested) return;
    }
    AddToNeeds(inClassID, inCount, 1);
    theQueue.push_back({inClassID, inCount, inTownID, inContinentID});
  }
  mQueuedCounts[inClassID] += inCount;
  mTotalQueued += inCount;
}

// Takes units back in two steps: first from pending entries that match class, town and continent,
// then from the production queues of the producing buildings. With 5 to cancel, 3 pending and 2 in
// production, both steps are used and the result is true; with 1 in production, theLeft ends at 1
// and the result is false.
bool KDCPTrainingManager::CancelQueuedUnits(int32_t inClassID, int32_t inCount, int32_t inTownID, uint16_t inContinentID) {
  int32_t theLeft = inCount;
  int32_t thePending = 0;
  for (auto& theQueue : mPendingByEpoch) {
    for (auto e = theQueue.begin(); e != theQueue.end() && theLeft > 0;) {
      if (e->mClassID != inClassID || e->mTownID != inTownID || e->mContinentID != inContinentID) {
        ++e;
        continue;
      }
      const int32_t theTaken = std::min(theLeft, e->mCount);
      theLeft -= theTaken;
      thePending += theTaken;
      e->mCount -= theTaken;
      e = e->mCount <= 0 ? theQueue.erase(e) : e + 1;
    }
  }
  // Pending units were never ordered: they leave the queued counts only.
  if (const auto theCount = mQueuedCounts.find(inClassID); theCount != mQueuedCounts.end())
    theCount->second = std::max(0, theCount->second - thePending);
  mTotalQueued = std::max(0, mTotalQueued - thePending);
  // Ordered units carry no town or continent, so this step searches the producers everywhere. They
  // have already left the queued counts, which is why only the in-training total is lowered here.
  const KDTechTreeNode* const theNode = KDCPClassNode(Player(), inClassID);
  if (theLeft > 0 && theNode != nullptr) {
    std::vector<KDUnit*> theUnits;
    for (int32_t p : theNode->mData->mLocations) {
      KDUnitClass* const theProducer = KDGetUnitClass(p);
      if (theProducer == nullptr || !theProducer->IsBuilding()) continue;
      GetUnitsOfClass(p, theUnits);
      for (KDUnit* theUnit : theUnits) {
        KDComplexUnit* const c = theUnit->mComplexUnit;
        while (c != nullptr && theLeft > 0 && (c->mResearchItem == theNode->GetID() || c->IsItemQueued(theNode->GetID()))) {
          c->RemoveProductionItems(theNode->GetID(), false, true);
          --theLeft;
          LowerInTraining(1);
        }
      }
    }
  }
  // Needs fall by what was really cancelled: of 5 asked with 1 left over, the cost of 4 is taken
  // off.
  AddToNeeds(inClassID, inCount - theLeft, -1);
  return theLeft == 0;
}

// Orders the whole entry or nothing. Finished producers are gathered, narrowed to the wanted
// continent, sorted by queue length and dealt the units in turn. The entry itself is not changed:
// the caller lowers its count by outOrdered, while the class and total counts are updated here.
bool KDCPTrainingManager::OrderTraining(const KDCPPendingUnitCount& inEntry, int32_t& outOrdered) {
  outOrdered = 0;
  const KDTechTreeNode* const theNode = KDCPClassNode(Player(), inEntry.mClassID);
  if (theNode == nullptr || inEntry.mCount <= 0) return false;
  std::vector<KDUnit*> theBuildings, theUnits;
  for (int32_t p : theNode->mData->mLocations) {
    KDUnitClass* const theClass = KDGetUnitClass(p);
    if (theClass == nullptr || !theClass->TestBuildingFlag()) continue;
    GetUnitsOfClass(p, theUnits);
    for (KDUnit* theUnit : theUnits) {
      if (theUnit->mComplexUnit != nullptr && theUnit->mComplexUnit->mIsComplete != 0) theBuildings.push_back(theUnit);
    }
  }
  std::vector<KDUnit*> theChosen;
  // Towns come with the world's towns; an entry for a town finds none yet.
  if (inEntry.mTownID == 0 && inEntry.mContinentID != 0) {
    for (KDUnit* theUnit : theBuildings) {
      if (ContinentOf(*theUnit) == inEntry.mContinentID) theChosen.push_back(theUnit);
    }
  } else if (inEntry.mTownID == 0) {
    theChosen = theBuildings;
  }
  // When the wanted place has no producer, the continent with the most producers serves instead,
  // so a request is not held up by its location.
  if (theChosen.empty() && !theBuildings.empty()) {
    std::map<uint16_t, int32_t> theCounts;
    for (KDUnit* theUnit : theBuildings) ++theCounts[ContinentOf(*theUnit)];
    // The map runs by rising id and a later continent must have strictly more buildings to win, so
    // the lowest id wins a tie: counts 1:2, 4:3, 7:3 choose 4.
    uint16_t theBest = theCounts.begin()->first;
    for (const auto& [theContinent, theCount] : theCounts) {
      if (theCount > theCounts[theBest]) theBest = theContinent;
    }
    for (KDUnit* theUnit : theBuildings) {
      if (ContinentOf(*theUnit) == theBest) theChosen.push_back(theUnit);
    }
  }
  if (theChosen.empty()) return false;
  // A stable order, so that equal queues deal alike on every machine.
  std::stable_sort(theChosen.begin(), theChosen.end(),
                   [](const KDUnit* a, const KDUnit* b) { return ProductionLength(*a) < ProductionLength(*b); });
  // The lengths are compared once, before dealing. 5 units over 2 buildings give 3 to the shorter
  // queue and 2 to the other.
  for (int32_t i = 0; i < inEntry.mCount; ++i)
    theChosen[static_cast<size_t>(i) % theChosen.size()]->mComplexUnit->QueueProduction(theNode->GetID(), false, true);
  const int32_t n = inEntry.mCount;
  // The units pass from queued to in training. Update subtracts the in-training total from the
  // population room, so ordered units hold their places before they appear.
  if (auto theCount = mQueuedCounts.find(inEntry.mClassID); theCount != mQueuedCounts.end() && theCount->second >= n)
    theCount->second -= n;
  if (mTotalQueued >= n) mTotalQueued -= n;
  mTotalInTraining += n;
  outOrdered = n;
  return true;
}

// Orders a single unit through a copy with count 1, keeping class, town and continent. The entry
// may reach 0 here, and the caller must then erase it.
bool KDCPTrainingManager::OrderOne(KDCPPendingUnitCount& ioEntry) {
  KDCPPendingUnitCount theOne = ioEntry;
  theOne.mCount = 1;
  int32_t theOrdered = 0;
  if (!OrderTraining(theOne, theOrdered)) return false;
  ioEntry.mCount -= theOrdered;
  return true;
}

void KDCPTrainingManager::Update(uint32_t) {
  KDComputerPlayer& thePlayer = Player();
  if (thePlayer.mTechTree == nullptr) return;
  // Units in training already claim room: a limit of 100 with 80 living and 12 in training leaves
  // 8.
  int32_t theFree = thePlayer.GetPopulationLimit(false) - mTotalInTraining - thePlayer.GetPopulation(false, false);
  const int32_t theCitizen = CitizenClass();
  const bool theCitizensQueued = IsClassQueued(theCitizen);
  if (theFree > 0 && mCanSpendForCitizenMaintenance == 1 && !theCitizensQueued && !IsClassInProduction(theCitizen)) {
    // The shortfall is filled in batches. A target of 30 with 12 gatherers lacks 18, of which 10
    // are queued, or 5 on the small-batch map kinds. The next batch waits until no citizens are
    // queued or in production.
    const int32_t theMissing = GetCitizenTargetCount() - CountGatherers();
    if (theMissing > 0) QueueUnits(theCitizen, std::min(theMissing, HasSmallBatches(thePlayer.mMapKind) ? 5 : 10), 0, 0);
  }
  // The price is checked against the first location of the class, which need not be the building
  // that OrderTraining later picks.
  const auto Affords = [&thePlayer](const KDTechTreeNode* inNode, int32_t inCount) {
    const int32_t theProducer = inNode->mData->mLocations.empty() ? 0 : inNode->mData->mLocations.front();
    return thePlayer.CanAfford(inNode, theProducer, 1.0f, inCount, nullptr);
  };
  // One transport first, wherever it is queued.
  const int32_t theTransport = mCivilization->GetTransportClass();
  for (auto& theQueue : mPendingByEpoch) {
    // The predicate places the order itself, so a found entry means that one transport has already
    // been ordered and its count lowered. The first success ends the search over all epochs.
    const auto theOrdered = std::find_if(theQueue.begin(), theQueue.end(), [&](KDCPPendingUnitCount& e) {
      const KDTechTreeNode* const theNode = KDCPClassNode(thePlayer, e.mClassID);
      return e.mClassID == theTransport && theNode != nullptr && Affords(theNode, 1) && OrderOne(e);
    });
    if (theOrdered == theQueue.end()) continue;
    if (theOrdered->mCount <= 0) theQueue.erase(theOrdered);
    break;
  }
  // Epochs beyond the current one are not looked at; the limit also keeps the index inside
  // mPendingByEpoch.
  const int32_t theLastEpoch = std::min(thePlayer.mTechTree->mCurrentEpoch, static_cast<int32_t>(kEpochs) - 1);
  for (int32_t theEpoch = 0; theEpoch <= theLastEpoch && theFree > 0; ++theEpoch) {
    auto& theQueue = mPendingByEpoch[static_cast<size_t>(theEpoch)];
    for (auto e = theQueue.begin(); e != theQueue.end() && theFree > 0;) {
      const KDTechTreeNode* const theNode = KDCPClassNode(thePlayer, e->mClassID);
      // Dropped through EraseEntry and not by a plain erase, because units may still be counted as
      // queued for this entry.
      if (theNode == nullptr || theNode->IsObsolete() || e->mCount <= 0) {
        e = EraseEntry(theQueue, e);
        continue;
      }
      const int32_t w = thePlayer.GetPopulationCost(KDGetUnitClass(e->mClassID));
      // The whole entry goes out if both room and resources cover it; otherwise at most one unit
      // per turn. With 10 places free and 2 per unit, an entry of 4 needs 8 and fits, while an
      // entry of 6 needs 12 and is tried singly.
      if (theFree >= w * e->mCount) {
        if (Affords(theNode, e->mCount)) {
          int32_t theOrdered = 0;
          if (OrderTraining(*e, theOrdered)) {
            theFree -= w * theOrdered;
            e->mCount -= theOrdered;
          }
        } else if (Affords(theNode, 1)) {
          const int32_t theGatherers = CountGatherers();
          // While citizens were queued at the start of the turn and gatherers are fewer than the
          // rest of the population, other units leave scarce resources to them: 20 gatherers out
          // of 50 wait, since 20 is less than 30.
          const bool theWaitForCitizens =
              e->mClassID != theCitizen && theCitizensQueued &&
              static_cast<uint32_t>(theGatherers) <
                  static_cast<uint32_t>(thePlayer.GetPopulation(false, false) - theGatherers);
          if (!theWaitForCitizens && OrderOne(*e)) theFree -= w;
        }
      } else if (w < theFree && Affords(theNode, 1) && OrderOne(*e)) {
        theFree -= w;
      }
      e = e->mCount <= 0 ? theQueue.erase(e) : e + 1;
    }
  }
  // With no room left, a house is requested only while the present limit is below the one that
  // GetPopulationLimit(true) gives, and only if none is still under construction.
  if (theFree <= 0 && thePlayer.mUsesHousing &&
      thePlayer.GetPopulationLimit(false) < thePlayer.GetPopulationLimit(true)) {
    const int32_t theHouse = thePlayer.GetCivSpecificUnitClassID(28);
    const KDUnitClass* const theClass = KDGetUnitClass(theHouse);
    if (theClass != nullptr && KDGetPlayerClassValues(theClass).mHousing > 0 && FindUnfinishedBuilding(theHouse) == nullptr)
      mCivilization->mBuildManager->RequestBuilding(theHouse, false, thePlayer.mMapKind != 27004);
  }
}

// Returns the entry after the erased one. Callers must go on from it, because erasing from a deque
// invalidates the iterators they hold.
std::deque<KDCPPendingUnitCount>::iterator KDCPTrainingManager::EraseEntry(std::deque<KDCPPendingUnitCount>& ioQueue,
                                                                           std::deque<KDCPPendingUnitCount>::iterator inEntry) {
  // The units of a dropped entry will not come: the queued counts follow.
  if (auto theCount = mQueuedCounts.find(inEntry->mClassID); theCount != mQueuedCounts.end())
    theCount->second = std::max(0, theCount->second - std::max(0, inEntry->mCount));
  mTotalQueued = std::max(0, mTotalQueued - std::max(0, inEntry->mCount));
  return ioQueue.erase(inEntry);
}

// Walks the queues of epochs below inEpoch. An entry stays while its node exists and
// mObsoleteEpoch is not below inEpoch. Personnel is told before EraseEntry, since class and count
// are read from the entry.
void KDCPTrainingManager::DropObsoleteEntries(int32_t inEpoch) {
  for (int32_t theEpoch = 0; theEpoch < inEpoch && theEpoch < static_cast<int32_t>(kEpochs); ++theEpoch) {
    auto& theQueue = mPendingByEpoch[static_cast<size_t>(theEpoch)];
    for (auto e = theQueue.begin(); e != theQueue.end();) {
      const KDTechTreeNode* const theNode = KDCPClassNode(Player(), e->mClassID);
      if (theNode != nullptr && theNode->mObsoleteEpoch >= inEpoch) {
        ++e;
        continue;
      }
      // The requests waiting on these units learn that they will not come.
      if (Player().mCombatManager != nullptr && Player().mCombatManager->mPersonnel != nullptr)
        Player().mCombatManager->mPersonnel->OnUnitsCancelled(e->mClassID, e->mCount);
      e = EraseEntry(theQueue, e);
    }
  }
}

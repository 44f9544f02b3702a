// The research manager's queues, its turn, the random research and its
// record.
#include "kadrel/ai/KDCPResearchManager.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPDumpLine.h"
#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "rts/physics/RTSPhysics.h"

namespace {
// Holds the technologies to be researched in one queue per epoch and works through them turn by
// turn. Update follows the tech tree's epoch, then offers queued ids to TryResearchNow, which
// looks for a producer through StartAtProducer and leaves the id queued when none can take it.
// QueueResearch fills the queues and asks for a missing producer; the random pick goes through it
// as well. ClearState prunes the queues of the epochs reached so far. Persist and Restore must
// keep the same field order, and Restore needs the player's tech tree in place.
constexpr int32_t kResearchEpochKind = 2;
constexpr int32_t kIdleAction = 5000;
constexpr int32_t kProducingAction = 12008;
/// The technology table carries no research group, direct-research flag,
/// per-civilization chain mask or mode value yet: every technology is of
/// group 0, none is researched directly, every chain mask is 0 and the
/// mode is 0.
constexpr int32_t kResearchGroup = 0;
constexpr bool kDirectResearch = false;
constexpr int32_t kChainMask = 0;
constexpr int32_t kMode = 0;
constexpr uint32_t kIDSize = 4;

// Both ends of the range are inclusive, hence the minus one. Callers must pass a non-empty list,
// since size 0 would ask for the range 0 to -1.
int32_t DrawIndex(size_t inSize) {
  float theDraw = 0.0f;
  KDDrawSynchronizedRandom(theDraw);
  return RTSPhysics::RandomIntFromDraw(theDraw, 0, static_cast<int32_t>(inSize) - 1);
}

/// The unit's current action id; 0 without one.
int32_t ActionOf(const KDComplexUnit& inUnit) { return inUnit.GetActionID(); }
}  // namespace

// Dereferences both pointers without a test, so the civilization manager and its player must be
// set before any method that goes through here is called.
KDComputerPlayer& KDCPResearchManager::Player() const { return *mCivilization->mPlayer; }

// Null stands both for a player without a tech tree and for an unknown id, so callers test the
// result once for both.
const KDTechTreeNode* KDCPResearchManager::Node(int32_t inID) const {
  const KDTechTree* const theTree = Player().mTechTree.get();
  return theTree != nullptr ? theTree->GetDatabaseRecord(inID) : nullptr;
}

void KDCPResearchManager::Update(uint32_t inNow) {
  // The first call only sets the timer, so random research starts one full interval later instead
  // of at once.
  if (mInitializationDone == 0) {
    SetNextRandomResearchTime(inNow);
    mInitializationDone = 1;
  }
  const KDTechTree* const theTree = Player().mTechTree.get();
  if (theTree == nullptr) return;
  // mCurrentEpoch starts at -1, so the first update with a tree at epoch 0 or later also builds
  // the list. This has to come before the queue loop, which uses the new epoch as its limit.
  if (theTree->mCurrentEpoch != mCurrentEpoch) {
    mCurrentEpoch = theTree->mCurrentEpoch;
    RebuildCurrentEpochTechs();
  }
  bool theStarted = false;
  // Older epochs come first, and at most one technology leaves the queues per turn. An id that
  // cannot start does not hold up those behind it; the loop simply tries the next one.
  for (int32_t e = 0; e <= mCurrentEpoch && e < static_cast<int32_t>(kEpochs) && !theStarted; ++e) {
    auto& theQueue = mEpochQueues[static_cast<size_t>(e)];
    for (auto t = theQueue.begin(); t != theQueue.end(); ++t) {
      if (TryResearchNow(*t)) {
        // Erasing invalidates the iterator, so the loop must be left right after it.
        theQueue.erase(t);
        theStarted = true;
        break;
      }
    }
  }
  if (mNextRandomTime < inNow) {
    ESDebugOut("KDCPResearchManager::Update  attempting random research at %d\n", static_cast<int32_t>(inNow));
    AttemptRandomResearch();
    // The timer is set again even when the attempt queued nothing, so a failed attempt waits a
    // whole interval before the next.
    SetNextRandomResearchTime(inNow);
  }
}

void KDCPResearchManager::SetNextRandomResearchTime(uint32_t inTime) {
  const KDComputerPlayer& p = Player();
  // The modifiers are percentages for difficulty 0 and 2; any other level keeps the factor 1. With
  // a frequency of 60 and a modifier of 150 the factor is 1.5, s is floor(90.5) = 90, and the next
  // time lies 90000 ms after inTime.
  float f = 1.0f;
  if (p.mDifficultyLevel == 0) f = static_cast<float>(p.mRandomResearchLevelOfDifficultyEasyModifier) * 0.01f;
  if (p.mDifficultyLevel == 2) f = static_cast<float>(p.mRandomResearchLevelOfDifficultyHardModifier) * 0.01f;
  const float s = std::floor(static_cast<float>(p.mRandomResearchFrequency) * f + 0.5f);
  mNextRandomTime = inTime + 1000u * static_cast<uint32_t>(static_cast<int32_t>(s));
  ESDebugOut("KDCPResearchManager::SetNextRandomResearchTime  setting next research time to %d (%f)\n",
             static_cast<int32_t>(mNextRandomTime), static_cast<double>(s));
}

bool KDCPResearchManager::IsResearchable(int32_t inID) const {
  const KDTechTreeNode* const theNode = Node(inID);
  if (theNode == nullptr || inID <= 0 || theNode->mIsResearched != 0 || inID == kNeverQueued) return false;
  // Epoch technologies pass without a look at their producers; TryResearchNow adds a producer
  // class for them itself.
  if (kDirectResearch || theNode->GetKind() == kResearchEpochKind) return true;
  const int32_t theCitizen = Player().GetCivSpecificUnitClassID(0);
  // Any other technology needs at least one producer that is not the citizen, is known to the tree
  // and is not itself an epoch. An empty producer list therefore makes it unresearchable.
  return std::any_of(theNode->mData->mLocations.begin(), theNode->mData->mLocations.end(), [&](int32_t p) {
    const KDTechTreeNode* const theProducer = KDCPClassNode(Player(), p);
    return p != theCitizen && theProducer != nullptr && theProducer->GetKind() != kResearchEpochKind;
  });
}

void KDCPResearchManager::RebuildCurrentEpochTechs() {
  mCurrentEpochTechs.clear();
  const KDTechTree* const theTree = Player().mTechTree.get();
  if (theTree == nullptr) return;
  std::vector<int32_t> theIDs;
  // Runs from the current epoch back to 0, so the newest technologies come first. The cap keeps
  // the index at 13 or below, and with mCurrentEpoch at -1 the loop does not run and the list
  // stays empty.
  for (int32_t e = std::min(mCurrentEpoch, static_cast<int32_t>(kEpochs) - 1); e >= 0; --e) {
    theTree->CollectEpochTechIDs(e, theIDs);
    for (int32_t theID : theIDs) {
      if (IsResearchable(theID) && !KDCPIsOwnResearch(Player(), theID)) mCurrentEpochTechs.push_back(theID);
    }
  }
}

void KDCPResearchManager::QueueResearch(int32_t inID) {
  if (!IsResearchable(inID)) return;
  // The dereference relies on IsResearchable, which has already refused an id without a node.
  const KDTechTreeNode& theNode = *Node(inID);
  const int32_t theQueue = KDCPQueueOfTechnology(inID);
  // A technology outside the fourteen epochs has no queue.
  if (theQueue < 0) return;
  KDCPTrainingManager& theTraining = *mCivilization->mTrainingManager;
  const bool theEpoch = theNode.GetKind() == kResearchEpochKind;
  if (!kDirectResearch && !theEpoch) {
    const auto& theProducers = theNode.mData->mLocations;
    // One producer class with a training list is enough to skip the request, even if that list has
    // no units at the moment; StartAtProducer deals with that case later.
    const bool theListed = std::any_of(theProducers.begin(), theProducers.end(),
                                       [&](int32_t p) { return theTraining.HasListForClass(p); });
    if (!theListed) {
      const int32_t theSettlement = mCivilization->Define(5);
      const int32_t theTownCentre = mCivilization->Define(4);
      for (int32_t p : theProducers) {
        KDUnitClass* const theClass = KDGetUnitClass(p);
        const KDTechTreeNode* const theProducer = KDCPClassNode(Player(), p);
        // Passes over the two classes from Define(5) and Define(4) and whatever the player cannot
        // have yet. If no producer is left, nothing is requested, but the technology is still
        // queued below.
        if (p == theSettlement || p == theTownCentre || theClass == nullptr || theProducer == nullptr ||
            !theProducer->IsAvailable())
          continue;
        if (theClass->IsBuilding()) {
          mCivilization->mBuildManager->RequestBuilding(p, false, false);
        } else {
          theTraining.QueueUnits(p, 1, 0, 0);
        }
        // Only the first suitable producer is requested; without this break every suitable class
        // would be ordered for one technology.
        break;
      }
    }
  }
  auto& theIDs = mEpochQueues[static_cast<size_t>(theQueue)];
  // Update reads a queue from the front, so an epoch technology is tried before everything else in
  // its queue.
  theIDs.insert(theEpoch ? theIDs.begin() : theIDs.end(), inID);
}

bool KDCPResearchManager::HasLaterEpochTechs() const {
  // The lower bound covers the initial epoch of -1, where the search starts at queue 0. At epoch
  // 13 the loop does not run and the answer is false.
  for (int32_t e = std::max(mCurrentEpoch + 1, 0); e < static_cast<int32_t>(kEpochs); ++e) {
    if (!mEpochQueues[static_cast<size_t>(e)].empty()) return true;
  }
  return false;
}

bool KDCPResearchManager::StartAtProducer(const KDTechTreeNode& inNode, int32_t inProducer) {
  KDCPTrainingManager& theTraining = *mCivilization->mTrainingManager;
  if (!theTraining.HasListForClass(inProducer)) return false;
  std::vector<KDUnit*> theUnits;
  theTraining.GetUnitsOfClass(inProducer, theUnits);
  const bool theEpoch = inNode.GetKind() == kResearchEpochKind;
  // The class has a list but no unit. For an epoch technology the civilization manager's waiting
  // state is reset and a new advance time is asked for; for the others a producer is ordered.
  // Either way false keeps the id queued for a later turn.
  if (theUnits.empty()) {
    if (theEpoch) {
      mCivilization->mMeetingResourceRequirements = false;
      mCivilization->mSetNextEpochAdvanceTime = true;
    } else if (KDUnitClass* theClass = KDGetUnitClass(inProducer); theClass != nullptr && theClass->IsBuilding()) {
      mCivilization->mBuildManager->RequestBuilding(inProducer, false, false);
    } else {
      theTraining.QueueUnits(inProducer, 1, 0, 0);
    }
    return false;
  }
  KDUnit* theChosen = nullptr;
  const auto IsFinished = [](const KDUnit* u) { return u->mComplexUnit != nullptr && u->mComplexUnit->mIsComplete != 0; };
  // A lone producer is used as soon as it is complete, whatever it is doing. With several, the
  // first complete one whose action is 5000 or 12008 is taken, and if none matches the technology
  // waits.
  if (theUnits.size() == 1) {
    if (IsFinished(theUnits.front())) theChosen = theUnits.front();
  } else {
    for (KDUnit* u : theUnits) {
      if (!IsFinished(u)) continue;
      // The dereference is valid because IsFinished has just ruled out a unit without
      // mComplexUnit.
      const int32_t theAction = ActionOf(*u->mComplexUnit);
      if (theAction == kIdleAction || theAction == kProducingAction) {
        theChosen = u;
        break;
      }
    }
  }
  if (theChosen == nullptr) return false;
  theChosen->mComplexUnit->QueueProduction(inNode.GetID(), theEpoch, true);
  return true;
}

bool KDCPResearchManager::TryResearchNow(int32_t inID) {
  const KDTechTreeNode* const theNode = Node(inID);
  if (theNode == nullptr || !theNode->IsAvailable()) return false;
  const bool theEpoch = theNode->GetKind() == kResearchEpochKind;
  // A copy, because an epoch technology gets one more producer class appended and the node's own
  // data must not change.
  std::vector<int32_t> theProducers = theNode->mData->mLocations;
  if (theEpoch) theProducers.push_back(mCivilization->Define(4));
  const int32_t theCitizen = Player().GetCivSpecificUnitClassID(0);
  for (int32_t p : theProducers) {
    const KDTechTreeNode* const theProducer = KDCPClassNode(Player(), p);
    // An unknown producer becomes class 0 here and then goes through the same StartAtProducer test
    // as the others.
    const int32_t c = theProducer != nullptr ? theProducer->mData->mUnitClass : 0;
    if (c != theCitizen) {
      if (StartAtProducer(*theNode, c)) return true;
      continue;
    }
    if (theNode->HasFlag(kkdtfUnitTechnology)) {
      // Citizens raise it: the build manager is asked for what it creates.
      mCivilization->mBuildManager->RequestBuilding(theNode->mData->mUnitClass, false, false);
      // True here means handed over to the build manager, not research begun; it makes Update take
      // the id out of its queue so that the building is not requested again every turn.
      return true;
    }
  }
  return false;
}

void KDCPResearchManager::AttemptRandomResearch() {
  // Random research gives way while the civilization manager is gathering for either set of
  // requirements, so that it does not compete for the same resources.
  if (mCanSpendForRandomTechResearch == 0 || mCivilization->mMeetingResourceRequirements ||
      mCivilization->mMeetingSOLRequirements)
    return;
  const KDTechTree* const theTree = Player().mTechTree.get();
  if (theTree == nullptr) return;
  std::array<std::vector<int32_t>, 3> theGroups, thePreferred;
  std::vector<int32_t> theIDs;
  for (int32_t e = std::min(mCurrentEpoch, static_cast<int32_t>(kEpochs) - 1); e >= 0; --e) {
    theTree->CollectEpochTechIDs(e, theIDs);
    for (int32_t theID : theIDs) {
      const KDTechTreeNode* const theNode = theTree->GetDatabaseRecord(theID);
      if (theNode == nullptr || theNode->mData->mLocations.empty() || theNode->mIsResearched != 0 ||
          theNode->HasFlag(kkdtfUnitTechnology))
        continue;
      // Only the first location counts, both for the research test and for the preference below.
      const int32_t theProducer = theNode->mData->mLocations.front();
      if (!Player().CanResearchTech(theID, theProducer, 1, true, 3, false, true, nullptr, nullptr) ||
          KDCPIsOwnResearch(Player(), theID))
        continue;
      const int32_t theQueue = KDCPQueueOfTechnology(theID);
      if (theQueue < 0) continue;
      const auto& theQueued = mEpochQueues[static_cast<size_t>(theQueue)];
      // QueueResearch does not look for duplicates, so an id already waiting has to be left out
      // here.
      if (std::find(theQueued.begin(), theQueued.end(), theID) != theQueued.end()) continue;
      int32_t theGroup = -1;
      // Kind 0 goes to group 0 and kind 8 to group 2, as kResearchGroup is not 51; every other
      // kind stays at -1 and is skipped.
      if (theNode->GetKind() == 0) theGroup = 0;
      if (theNode->GetKind() == 8) theGroup = kResearchGroup == 51 ? 1 : 2;
      if (theGroup < 0) continue;
      theGroups[static_cast<size_t>(theGroup)].push_back(theID);
      // The preferred list is a subset of the group: technologies whose producer class already has
      // a training list and so needs no new request.
      if (mCivilization->mTrainingManager->HasListForClass(theProducer))
        thePreferred[static_cast<size_t>(theGroup)].push_back(theID);
    }
  }
  static constexpr int32_t kOrders[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};
  if (kMode < 0 || kMode > 2) return;
  // The first group with candidates decides, and a single technology is drawn from it. If group 0
  // is empty and group 2 holds two ids of which one is preferred, the draw is made from that one
  // alone.
  for (int32_t theGroup : kOrders[kMode]) {
    const auto& theAll = theGroups[static_cast<size_t>(theGroup)];
    if (theAll.empty()) continue;
    const auto& theList = thePreferred[static_cast<size_t>(theGroup)].empty() ? theAll : thePreferred[static_cast<size_t>(theGroup)];
    const int32_t thePick = theList[static_cast<size_t>(DrawIndex(theList.size()))];
    // QueueResearch applies its own test, so a picked id can still be refused, for example when
    // citizens are its only producer.
    if (thePick != kkdttNoTechnology) QueueResearch(thePick);
    return;
  }
}

void KDCPResearchManager::OnEpochResearched(int32_t inID) {
  // Epoch ids run from 0 to kkdttLastEpoch; completing any other technology leaves the
  // civilization manager's flags as they are.
  if (inID < 0 || inID > kkdttLastEpoch) return;
  mCivilization->mMeetingResourceRequirements = false;
  mCivilization->mSetNextEpochAdvanceTime = true;
}

void KDCPResearchManager::ClearState() {
  RebuildCurrentEpochTechs();
  KDComputerPlayer& thePlayer = Player();
  bool theRemoved = false;
  for (int32_t e = 0; e <= mCurrentEpoch && e < static_cast<int32_t>(kEpochs); ++e) {
    auto& theQueue = mEpochQueues[static_cast<size_t>(e)];
    const size_t theBefore = theQueue.size();
    std::erase_if(theQueue, [&](int32_t inID) {
      const KDTechTreeNode* const theNode = Node(inID);
      // Only researched technologies with the epoch requirement flag are candidates for removal;
      // all others stay queued.
      if (theNode == nullptr || theNode->mIsResearched == 0 || !theNode->HasFlag(kkdtfEpochRequirement))
        return false;
      const int32_t theProducer = theNode->mData->mLocations.empty() ? 0 : theNode->mData->mLocations.front();
      // The research test with the cost granted for the moment.
      std::array<int32_t, 7> theStock{};
      // The cost is added to the stock so that the test below cannot fail for lack of resources.
      // With 100 in stock and an adjusted cost of 250 the test sees 350, and the amount then goes
      // back to 100. Resource numbers index the array directly, so entries 0 and 1 stay unused.
      for (int32_t k = 2; k <= 6; ++k) {
        theStock[static_cast<size_t>(k)] = thePlayer.GetResourceAmount(k);
        thePlayer.SetResourceAmount(k, theStock[static_cast<size_t>(k)] + thePlayer.AdjustCost(theNode->GetCost(k, theProducer, 1.0f)));
      }
      const bool theCan = thePlayer.CanResearchTech(inID, theProducer, 1, true, 3, false, true, nullptr, nullptr);
      // Must run before the return, or the player would keep the granted resources.
      for (int32_t k = 2; k <= 6; ++k) thePlayer.SetResourceAmount(k, theStock[static_cast<size_t>(k)]);
      return !theCan;
    });
    theRemoved = theRemoved || theQueue.size() != theBefore;
  }
  // Runs after the loop because it can insert into the same queues, which must not happen while
  // erase_if is walking one of them.
  if (theRemoved) ChooseImprovementChain();
}

void KDCPResearchManager::ChooseImprovementChain() {
  const KDTechTree* const theTree = Player().mTechTree.get();
  if (theTree == nullptr || mCurrentEpoch < 0) return;
  std::vector<int32_t> theIDs;
  // Looks at the current epoch alone, unlike the rebuild, which goes back through the earlier
  // ones.
  theTree->CollectEpochTechIDs(std::min(mCurrentEpoch, static_cast<int32_t>(kEpochs) - 1), theIDs);
  std::map<int32_t, std::vector<int32_t>> theByMask;
  for (int32_t theID : theIDs) {
    const KDTechTreeNode* const theNode = theTree->GetDatabaseRecord(theID);
    const int32_t k = theNode != nullptr ? theNode->GetKind() : -1;
    if (theNode != nullptr && theNode->HasFlag(kkdtfEpochRequirement) && !KDCPIsOwnResearch(Player(), theID) &&
        (k == 0 || k == 5 || k == 8))
      theByMask[kChainMask].push_back(theID);
  }
  std::vector<int32_t> thePicks;
  int32_t thePrevious = 0;
  if (const auto& theFirst = theByMask[1]; !theFirst.empty()) {
    thePrevious = theFirst[static_cast<size_t>(DrawIndex(theFirst.size()))];
    thePicks.push_back(thePrevious);
  }
  // With no pick from mask 1 a later mask has nothing to follow.
  for (int32_t theMask : {2, 4, 8, 16}) {
    if (thePrevious == 0) break;
    std::vector<int32_t> theNext;
    for (int32_t theID : theByMask[theMask]) {
      std::vector<int32_t> thePrerequisites;
      theTree->GetDatabaseRecord(theID)->CollectCivPrerequisites(theTree->mCivilization, thePrerequisites);
      // A follower must name the previous pick as its first or second prerequisite; later
      // prerequisites are not considered.
      if ((!thePrerequisites.empty() && thePrerequisites[0] == thePrevious) ||
          (thePrerequisites.size() > 1 && thePrerequisites[1] == thePrevious))
        theNext.push_back(theID);
    }
    // A mask without a follower is skipped and thePrevious stays, so the next mask is compared
    // with the same technology.
    if (theNext.empty()) continue;
    thePrevious = theNext[static_cast<size_t>(KDRandomVectorIndex(theNext.size()))];
    thePicks.push_back(thePrevious);
  }
  for (int32_t thePick : thePicks) QueueResearch(thePick);
}

// ------------------------------------------------------------------ record
ESResult KDCPResearchManager::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  ESResult r = keseOK;
  // Writes the count and then the ids. After the first failure r keeps its error and all later
  // writes are skipped, so the caller gets the original cause.
  const auto WriteList = [&](const std::vector<int32_t>& inIDs) {
    if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(inIDs.size()));
    for (int32_t theID : inIDs) {
      if (r == keseOK) r = outFile.Write(theID);
    }
  };
  WriteList(mCurrentEpochTechs);
  // The number of queues is not written, so changing kEpochs changes the layout of the record.
  for (const auto& theQueue : mEpochQueues) WriteList(theQueue);
  if (r == keseOK) r = outFile.Write(mNextRandomTime);
  if (r == keseOK) r = outFile.Write(mCurrentEpoch);
  if (r == keseOK) r = outFile.Write(mCanSpendForRandomTechResearch);
  return r;
}

ESResult KDCPResearchManager::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  ESResult r = keseOK;
  const auto ReadList = [&](std::vector<int32_t>& outIDs) {
    uint32_t theCount = 0;
    if (r == keseOK) r = inFile.Read(theCount);
    // Tested before any id is read, so a damaged count cannot start a huge loop. With 200 bytes
    // left at most 50 ids fit, and a count of 100 is refused. Dividing avoids the overflow that
    // multiplying the count could cause.
    if (r == keseOK && theCount > inFile.GetRemaining() / kIDSize) r = keseCorruptData;
    for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
      int32_t theID = 0;
      r = inFile.Read(theID);
      // Looks the id up in the player's present tech tree; without a tree every id would be
      // dropped here.
      const KDTechTreeNode* const theNode = Node(theID);
      if (r == keseOK && theNode != nullptr && theNode->mIsResearched == 0) outIDs.push_back(theID);
    }
  };
  // Everything is read into locals first and moved into the members only after the last read
  // succeeds, so a failed restore leaves the manager unchanged.
  std::vector<int32_t> theCurrent;
  std::array<std::vector<int32_t>, kEpochs> theQueues;
  ReadList(theCurrent);
  for (auto& theQueue : theQueues) ReadList(theQueue);
  uint32_t theTime = 0;
  int32_t theEpoch = 0;
  uint8_t theFlag = 0;
  if (r == keseOK) r = inFile.Read(theTime);
  if (r == keseOK) r = inFile.Read(theEpoch);
  if (r == keseOK) r = inFile.Read(theFlag);
  if (r != keseOK) return r;
  mCurrentEpochTechs = std::move(theCurrent);
  mEpochQueues = std::move(theQueues);
  mNextRandomTime = theTime;
  mCurrentEpoch = theEpoch;
  mCanSpendForRandomTechResearch = theFlag;
  // Not in the record: the first update sets the first research time, so a
  // manager saved with a time had been set up; setting it up again would
  // move the saved time.
  mInitializationDone = theTime != 0 ? 1 : 0;
  return keseOK;
}

uint32_t KDCPResearchManager::GetChecksum() const {
  // Unsigned addition wraps on overflow. The sum does not depend on order, so the same ids in
  // another sequence give the same value; DumpOutOfSynch writes them with their positions.
  uint32_t theSum = 0;
  for (int32_t theID : mCurrentEpochTechs) theSum += static_cast<uint32_t>(theID);
  for (const auto& theQueue : mEpochQueues) {
    for (int32_t theID : theQueue) theSum += static_cast<uint32_t>(theID);
  }
  theSum += mNextRandomTime + static_cast<uint32_t>(mCurrentEpoch);
  // Each flag adds 1 only when it is exactly 1, the same reading that the dump uses.
  theSum += (mInitializationDone == 1 ? 1u : 0u) + (mCanSpendForRandomTechResearch == 1 ? 1u : 0u);
  return theSum;
}

void KDCPResearchManager::DumpOutOfSynch(std::string& ioText) const {
  for (size_t i = 0; i < mCurrentEpochTechs.size(); ++i)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP: CurrentEpochTechs Loop %d:        %d\n", static_cast<int>(i), mCurrentEpochTechs[i]);
  // These lines carry the same label as the list above; the inner loop number is what marks them
  // as queue entries, with the epoch as the outer number.
  for (size_t e = 0; e < mEpochQueues.size(); ++e) {
    for (size_t i = 0; i < mEpochQueues[e].size(); ++i)
      KDCPDumpLine(ioText, "OUT OF SYNCH DUMP: CurrentEpochTechs Loop %d Inner Loop %d:        %d\n", static_cast<int>(e),
                   static_cast<int>(i), mEpochQueues[e][i]);
  }
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP: NextRandomTime:        %d\n", static_cast<int32_t>(mNextRandomTime));
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP: CurrentEpoch:        %d\n", mCurrentEpoch);
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP: InitializationDone:        %d\n", mInitializationDone == 1 ? 1 : 0);
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP: CanSpendForRandomTechResearch:        %d\n",
               mCanSpendForRandomTechResearch == 1 ? 1 : 0);
}

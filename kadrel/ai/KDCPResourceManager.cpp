// The resource manager's needs, its turn, the targets computed from the
// needs, the unit notices, and its record, checksum and dump.
#include "kadrel/ai/KDCPResourceManager.h"

#include <algorithm>
#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPDumpLine.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Highest class id that Initialize looks at; the scan includes it.
constexpr int32_t kLastObjectType = 2048;
// OnGathererIdle ignores units of this class and leaves the lists as they are.
constexpr int32_t kIgnoredIdleClass = 1364;
// OnSettlementAdded requests these two classes, and KDCPResourceCenter::FindBuildingSite tests for
// the same two ids by number, so a change here has to be made there as well.
constexpr int32_t kSettlementClassOfCivilization5 = 1855;
constexpr int32_t kSettlementClassOfCivilization9 = 765;
/// From 2.80 the record ends with the gatherer lists: rebuilt from the
/// gather goals alone they lose the idle list, the gatherers walking to a
/// site and the order of each list, which decide who goes where next.
constexpr uint32_t kGathererListsMinor = 80;
// Version 2.79 gives false, 2.80 and 3.0 give true. Persist and Restore both ask here, so they
// agree on whether the lists are in the record.
bool HasGathererLists(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= kGathererListsMinor);
}
}  // namespace

KDCPResourceManager::KDCPResourceManager(KDCPCivilizationManager* inCivilization) : mCivilization(inCivilization) {}

KDCPResourceManager::~KDCPResourceManager() = default;

// Neither pointer is tested, so the civilization manager and its player must be in place before
// any method that reaches the player is called.
KDComputerPlayer& KDCPResourceManager::Player() const { return *mCivilization->mPlayer; }

int32_t KDCPResourceManager::Define(int32_t inDefine) const { return Player().GetCivSpecificUnitClassID(inDefine); }

int32_t KDCPResourceManager::MaxWorkers() const { return Player().mMaxWorkersPerTarget; }

int32_t KDCPResourceManager::DropoffDistance() const { return Player().mResourceToDropoffMaximumDistance; }

bool KDCPResourceManager::HasStart() const { return mCivilization->mBuildManager->HasStartingPosition(); }

U2DPoint KDCPResourceManager::Start() const { return mCivilization->mBuildManager->GetStartingPosition(); }

// Null for an id that finds nothing, for something that is not a KDUnit and for a unit without a
// complex unit, so one test by the caller covers the three cases.
KDComplexUnit* KDCPResourceManager::FindUnit(uint32_t inID) {
  auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(inID));
  return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
}

// Searches each list and takes out every copy of the id, while the remaining ids keep their order.
// That order decides who is dealt with next and also enters the checksum.
bool KDCPResourceManager::RemoveFromDeques(uint32_t inID) {
  bool theFound = false;
  for (auto& theDeque : mGatherers) {
    const auto theEnd = std::remove(theDeque.begin(), theDeque.end(), inID);
    theFound = theFound || theEnd != theDeque.end();
    theDeque.erase(theEnd, theDeque.end());
  }
  return theFound;
}

// Removing first keeps an id in at most one list. An invalid kind returns before that, so the unit
// stays where it was. A unit already in the wanted list moves to its end.
void KDCPResourceManager::AddToDeque(int32_t inKind, uint32_t inID) {
  if (!IsKind(inKind)) return;
  RemoveFromDeques(inID);
  mGatherers[static_cast<size_t>(inKind)].push_back(inID);
}

// Counts by goal, not by position: a gatherer in this kind's list counts when the resource of its
// current goal is this very unit.
int32_t KDCPResourceManager::CountOwnGatherers(int32_t inKind, const KDUnit& inSite) const {
  if (!IsKind(inKind)) return 0;
  int32_t theCount = 0;
  for (uint32_t theID : mGatherers[static_cast<size_t>(inKind)]) {
    const KDComplexUnit* const theUnit = FindUnit(theID);
    const auto* const theGoal = theUnit != nullptr ? dynamic_cast<const KDUGGather*>(theUnit->mCurrentGoal) : nullptr;
    if (theGoal != nullptr && theGoal->GetResource() == &inSite) ++theCount;
  }
  return theCount;
}

// ------------------------------------------------------------------- needs
void KDCPResourceManager::AddNeed(int32_t inKind, int32_t inAmount) {
  if (!IsKind(inKind) || inAmount == 0) return;
  mResourceNeeds[static_cast<size_t>(inKind)] += inAmount;
}

// Stops at zero: a need of 100 less 150 becomes 0, less 30 becomes 70. A need that is already
// below zero is also set to 0 by a positive amount.
void KDCPResourceManager::SubtractNeed(int32_t inKind, int32_t inAmount) {
  if (!IsKind(inKind) || inAmount == 0) return;
  int32_t& theNeed = mResourceNeeds[static_cast<size_t>(inKind)];
  theNeed = theNeed < inAmount ? 0 : theNeed - inAmount;
}

// Adds the player's adjusted cost of the node for each kind, times the count: 3 of a node costing
// 50 add 150. A negative count is passed on as a positive subtraction, so -2 takes off the cost of
// two.
void KDCPResourceManager::AddCostToNeeds(const KDTechTreeNode* inNode, int32_t inCount) {
  if (inNode == nullptr) return;
  if (inCount < 0) {
    SubtractCostFromNeeds(inNode, -inCount);
    return;
  }
  for (int32_t theKind = kFood; theKind <= kIron; ++theKind) {
    const int32_t theCost = Player().AdjustCost(inNode->GetCost(theKind, 0, 1.0f));
    if (theCost > 0) AddNeed(theKind, inCount * theCost);
  }
}

// The cost is worked out anew at the time of the call, so what is taken off follows the player's
// current adjustment, not the one in force when it was added.
void KDCPResourceManager::SubtractCostFromNeeds(const KDTechTreeNode* inNode, int32_t inCount) {
  if (inNode == nullptr) return;
  for (int32_t theKind = kFood; theKind <= kIron; ++theKind) {
    const int32_t theCost = Player().AdjustCost(inNode->GetCost(theKind, 0, 1.0f));
    if (theCost > 0) SubtractNeed(theKind, inCount * theCost);
  }
}

// Forgets the targets and the failed searches only; the needs and the gatherer lists stay.
void KDCPResourceManager::ClearState() {
  mSearchFailed.fill(0);
  mGathererDistribution.fill(0);
}

// ---------------------------------------------------------------- the turn
void KDCPResourceManager::Initialize(uint32_t inNow) {
  for (auto& theList : mStorageUnitTypes) theList.clear();
  for (int32_t theType = 0; theType <= kLastObjectType; ++theType) {
    KDUnitClass* const theClass = KDGetUnitClass(theType);
    // A drop-off is a building that takes a resource kind (or any kind).
    if (theClass == nullptr || !theClass->IsBuilding() || theClass->mResourceType < kkdResourceAny ||
        theClass->mResourceType > kIron)
      continue;
    // Classes that take any resource share list 0. As the scan goes upwards, each list ends up in
    // ascending id order.
    const int32_t theKind = theClass->mResourceType == kkdResourceAny ? 0 : theClass->mResourceType;
    mStorageUnitTypes[static_cast<size_t>(theKind)].push_back(theType);
  }
  RefreshResourceLists();
  // Each timer starts one full period ahead, so none of these jobs falls due in the turn that
  // initializes.
  mNextFishingBoatUpdateTime = inNow + kFishingBoatPeriod;
  mNextDropoffCheckTime = inNow + kDropoffPeriod;
  mNextUpdateDistributionTime = inNow + kDistributionPeriod;
  mNextGathererCheckTime = inNow + kGathererPeriod;
  mNextNewResourceSearchTime = inNow + kSearchPeriod;
  mInitializationDone = 1;
}

// Runs the jobs that are due. The targets are computed before the gatherers are dealt out, so when
// both fall due in one turn the dealing already sees the new targets.
void KDCPResourceManager::Update(uint32_t inNow) {
  if (mInitializationDone == 0) Initialize(inNow);
  KDComputerPlayer& p = Player();
  // Returning here leaves the timers alone, so jobs that became due meanwhile run in the first
  // turn after gathering is enabled again.
  if (p.mGatheringEnabled == 0) return;
  if (inNow >= mNextUpdateDistributionTime) {
    // A time of 0 means nothing was scheduled: that turn only sets the next time and does no work.
    if (mNextUpdateDistributionTime != 0) ComputeGathererDistribution();
    mNextUpdateDistributionTime = inNow + kDistributionPeriod;
  }
  if (inNow >= mNextGathererCheckTime) {
    if (mNextGathererCheckTime != 0) DistributeGatherers();
    mNextGathererCheckTime = inNow + kGathererPeriod;
  }
  const bool theRevealed = gWorld.mGameOptions != nullptr && gWorld.mGameOptions->mRevealMap != 0;
  // The rest serves the search for new resources and is left out when the map is revealed or
  // exploration is off. The search timer then stays as it is.
  if (theRevealed || p.mExplorationEnabled == 0 || inNow < mNextNewResourceSearchTime) return;
  // Clearing the marks gives each kind a fresh chance once per search period.
  for (int32_t theKind = kFood; theKind <= kIron; ++theKind) mSearchFailed[static_cast<size_t>(theKind)] = 0;
  PruneFoodLists();
  CollectIdleCitizens();
  mNextNewResourceSearchTime = inNow + kSearchPeriod;
}

// Drops animals and fish that are gone, no longer valid or used up. erase_if keeps the order of
// the others, which matters because GetChecksum weighs ids by position.
void KDCPResourceManager::PruneFoodLists() {
  for (std::vector<uint32_t>* theList : {&mAnimals, &mFish}) {
    std::erase_if(*theList, [](uint32_t inID) {
      const KDComplexUnit* const theUnit = FindUnit(inID);
      return theUnit == nullptr || !theUnit->mIsValid || theUnit->mResourceAmount <= 0;
    });
  }
}

// Puts citizens with the idle action into list 0, unless they are inside a container. Those
// already there are taken out and added again, so they end up in the order CollectCitizens
// returned them.
void KDCPResourceManager::CollectIdleCitizens() {
  std::vector<KDUnit*> theCitizens;
  mCivilization->mTrainingManager->CollectCitizens(theCitizens);
  for (KDUnit* theUnit : theCitizens) {
    const KDComplexUnit* const theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    if (theComplex == nullptr || theComplex->GetActionID() != kkdIdleActionID || theComplex->mContainer != nullptr) continue;
    AddToDeque(0, theComplex->mUnitID);
  }
}

// Splits the workers among the kinds in proportion to the needs and stores the result as target
// counts. Boats are left out of the split and added to food at the end. Returns whether a target
// was changed.
bool KDCPResourceManager::ComputeGathererDistribution() {
  const int32_t theBoats = mCivilization->mTrainingManager->CountUnitsOfClass(Define(18));
  int32_t theLowest = 100000;
  for (int32_t k = kFood; k <= kIron; ++k) theLowest = std::min(theLowest, mResourceNeeds[static_cast<size_t>(k)]);
  // Lifts the needs so that none is negative, and stores the lifted values. Needs of -50, 100, 0
  // and 200 become 0, 150, 0 and 250: a need of exactly 0 is left at 0.
  if (theLowest < 0) {
    for (int32_t k = kFood; k <= kIron; ++k) {
      int32_t& theNeed = mResourceNeeds[static_cast<size_t>(k)];
      if (theNeed != 0) theNeed -= theLowest;
    }
  }
  int64_t theTotal = 0;
  // Signed 64-bit arithmetic lets this fall below zero when there are more boats than units in
  // list 0; an unsigned size would wrap.
  int64_t theWorkers = static_cast<int64_t>(mGatherers[0].size()) - theBoats;
  for (int32_t k = kFood; k <= kIron; ++k) {
    theTotal += mResourceNeeds[static_cast<size_t>(k)];
    theWorkers += static_cast<int64_t>(mGatherers[static_cast<size_t>(k)].size());
  }
  // With no workers or no needs there is nothing to divide by or to share, so the earlier targets
  // stay in force.
  if (theWorkers <= 0 || theTotal <= 0) return false;
  bool theChanged = false;
  const int32_t m = MaxWorkers();
  for (int32_t k = kFood; k <= kIron; ++k) {
    const int32_t theNeed = mResourceNeeds[static_cast<size_t>(k)];
    // The share is worked out in extended precision and kept as a float, as
    // every peer does.
    const long double theExact = static_cast<long double>(theNeed) / static_cast<long double>(theTotal) *
                                 static_cast<long double>(theWorkers);
    // Rounds halves up: with 10 workers, needs of 150 and 250 out of 400 give 3.75 and 6.25, so 4
    // and 6. Each kind is rounded on its own, so the shares need not add up to the number of
    // workers.
    float theShare = static_cast<float>(std::floor(std::fabs(theExact) + 0.5L));
    // From kStone on, the share is capped by the living sites of that kind in the player's
    // centres: 2 sites with 5 workers each allow at most 10.
    if (k >= kStone) {
      int32_t theSites = 0;
      for (const auto& theCentre : Player().mResourceCenters) {
        std::vector<KDUnit*> theList;
        theCentre->GetSites(theList);
        for (const KDUnit* s : theList) theSites += s->mUnitClass != nullptr && s->mUnitClass->mResourceType == k ? 1 : 0;
      }
      theShare = std::min(theShare, static_cast<float>(theSites * m));
    }
    // A kind that is needed gets at least one worker, even when its share was rounded or capped to
    // 0. A share of 1 stays 1.
    if (theNeed > 0 && theShare < 2.0f) theShare = 1.0f;
    const auto theTarget = static_cast<uint32_t>(theShare);
    if (theTarget != mGathererDistribution[static_cast<size_t>(k)]) {
      mGathererDistribution[static_cast<size_t>(k)] = theTarget;
      theChanged = true;
    }
  }
  // Gives back the boats that were left out of the workers: a food share of 4 with 3 boats makes a
  // target of 7.
  mGathererDistribution[kFood] += static_cast<uint32_t>(theBoats);
  return theChanged;
}

// ------------------------------------------------------------ unit notices
void KDCPResourceManager::OnCitizenRemoved(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  RemoveFromDeques(inUnit->mUnitID);
  const KDComplexUnit* const theComplex = inUnit->mComplexUnit;
  // A unit whose current goal is KDUGLoadGarrison leaves the lists too, but adds no cost for a
  // replacement.
  if (theComplex != nullptr && dynamic_cast<const KDUGLoadGarrison*>(theComplex->mCurrentGoal) != nullptr) return;
  AddCostToNeeds(KDCPClassNode(Player(), Define(0)), 1);
}

void KDCPResourceManager::OnGathererIdle(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr || inUnit->mUnitClass->mClassID == kIgnoredIdleClass) return;
  RemoveFromDeques(inUnit->mUnitID);
  // A unit inside a container goes into no list; one without a complex unit is treated as being
  // outside. New idle units join at the end of list 0.
  if (inUnit->mComplexUnit == nullptr || inUnit->mComplexUnit->mContainer == nullptr) mGatherers[0].push_back(inUnit->mUnitID);
}

// Handles pairs of a leaving unit and its replacement, and either may be null. The leaving citizen
// is taken off first; a replacement that already gathers is then listed under the kind of its
// resource.
void KDCPResourceManager::OnUnitsDeleted(const std::vector<std::pair<KDUnit*, KDUnit*>>& inUnits) {
  for (const auto& [theLeaving, theReplacement] : inUnits) {
    if (theLeaving != nullptr && KDIsCitizenUnit(*theLeaving) && theLeaving->GetOwner() == &Player())
      RemoveFromDeques(theLeaving->mUnitID);
    if (theReplacement == nullptr || !KDIsCitizenUnit(*theReplacement) || theReplacement->mComplexUnit == nullptr) continue;
    const auto* const theGoal = dynamic_cast<const KDUGGather*>(theReplacement->mComplexUnit->mCurrentGoal);
    // A replacement without a gather goal, or whose resource is gone, is put in no list here.
    if (theGoal != nullptr && theGoal->GetResource() != nullptr && theGoal->GetResource()->mUnitClass != nullptr)
      AddToDeque(theGoal->GetResource()->mUnitClass->mResourceType, theReplacement->mUnitID);
  }
}

// Reacts only to the class of define 5, and only for civilizations 5 and 9: each such settlement
// brings one request for the matching extra class.
void KDCPResourceManager::OnSettlementAdded(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr || inUnit->mUnitClass->mClassID != Define(5)) return;
  const int32_t theCivilization = Player().GetCivilizationNumber();
  if (theCivilization == 5) mCivilization->mBuildManager->RequestBuilding(kSettlementClassOfCivilization5, false, false);
  if (theCivilization == 9) mCivilization->mBuildManager->RequestBuilding(kSettlementClassOfCivilization9, false, false);
}

// ------------------------------------------------------------------ record
ESResult KDCPResourceManager::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  const uint32_t theNow = KDGetGameClock();
  ESResult r = keseOK;
  // Does nothing after the first error, so the long list below needs no tests and r keeps the
  // first failure. The width written follows the argument's type, which is why sizes are cast to
  // 32 bits.
  const auto Put = [&](auto inValue) {
    if (r == keseOK) r = outFile.Write(inValue);
  };
  for (const auto& theList : mStorageUnitTypes) {
    Put(static_cast<uint32_t>(theList.size()));
    for (int32_t theType : theList) Put(theType);
  }
  for (int32_t theNeed : mResourceNeeds) Put(theNeed);
  for (uint32_t theTarget : mGathererDistribution) Put(theTarget);
  for (uint8_t theFlag : mSearchFailed) Put(theFlag);
  Put(mInitializationDone);
  Put(mCanSpendForCloserDropoffs);
  // Times are saved as the wait that remains. One already past wraps: due at 900 with the clock at
  // 1000 is written as 4294967196, and adding 1000 after loading gives 900 again.
  for (uint32_t theTime : {mNextDropoffCheckTime, mNextUpdateDistributionTime, mNextGathererCheckTime,
                           mNextNewResourceSearchTime, mNextFishingBoatUpdateTime})
    Put(theTime - theNow);
  if (HasGathererLists(inMajor, inMinor)) {
    for (const auto& theDeque : mGatherers) {
      Put(static_cast<uint32_t>(theDeque.size()));
      for (uint32_t theID : theDeque) Put(theID);
    }
  }
  return r;
}

// Reads everything into locals and assigns the members only when the whole record was read, so a
// failed load leaves the manager as it was. The times are still relative until RepairPointers
// runs.
ESResult KDCPResourceManager::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  std::array<std::vector<int32_t>, kKinds> theTypes;
  ESResult r = keseOK;
  const auto Get = [&](auto& outValue) {
    if (r == keseOK) r = inFile.Read(outValue);
  };
  for (auto& theList : theTypes) {
    uint32_t theCount = 0;
    Get(theCount);
    // Tested before resize, so a damaged count cannot ask for more memory than the rest of the
    // file, or the fixed limit, allows.
    if (r == keseOK && (theCount > inFile.GetRemaining() / sizeof(int32_t) || theCount > kMaxStorageTypes))
      r = keseCorruptData;
    if (r == keseOK) theList.resize(theCount);
    for (int32_t& theType : theList) Get(theType);
  }
  std::array<int32_t, kKinds> theNeeds{};
  std::array<uint32_t, kKinds> theTargets{};
  std::array<uint8_t, kKinds> theFailed{};
  for (int32_t& v : theNeeds) Get(v);
  for (uint32_t& v : theTargets) Get(v);
  for (uint8_t& v : theFailed) Get(v);
  uint8_t theDone = 0, theSpend = 0;
  Get(theDone);
  Get(theSpend);
  std::array<uint32_t, 5> theTimes{};
  for (uint32_t& v : theTimes) Get(v);
  std::array<std::deque<uint32_t>, kKinds> theGatherers;
  const bool theListsSaved = HasGathererLists(inMajor, inMinor);
  if (theListsSaved) {
    for (auto& theDeque : theGatherers) {
      uint32_t theCount = 0;
      Get(theCount);
      // Each id takes four bytes, so with 40 bytes left a count above 10 is refused.
      if (r == keseOK && theCount > inFile.GetRemaining() / sizeof(uint32_t)) r = keseCorruptData;
      if (r == keseOK) theDeque.resize(theCount);
      for (uint32_t& theID : theDeque) Get(theID);
    }
  }
  if (r != keseOK) return r;
  mStorageUnitTypes = std::move(theTypes);
  mResourceNeeds = theNeeds;
  mGathererDistribution = theTargets;
  mSearchFailed = theFailed;
  mInitializationDone = theDone;
  mCanSpendForCloserDropoffs = theSpend;
  // The indices follow the order in which Persist lists the times; a change there must be made
  // here too.
  mNextDropoffCheckTime = theTimes[0];
  mNextUpdateDistributionTime = theTimes[1];
  mNextGathererCheckTime = theTimes[2];
  mNextNewResourceSearchTime = theTimes[3];
  mNextFishingBoatUpdateTime = theTimes[4];
  // For a record without the lists this empties mGatherers, and the flag below tells
  // RepairPointers to rebuild them.
  mGatherers = std::move(theGatherers);
  mGatherersRestored = theListsSaved;
  return keseOK;
}

// Call once after each Restore, when the units can be found: the clock is added to the times here,
// and a second call would add it again.
ESResult KDCPResourceManager::RepairPointers(uint32_t, uint32_t) {
  // The lists hold ids, looked up when used: saved ones are kept as they
  // stood, so the next pass deals the same gatherers in the same order.
  if (!mGatherersRestored) RebuildGathererLists();
  // Cleared after use, so the flag speaks only for the Restore just before.
  mGatherersRestored = false;
  RefreshResourceLists();
  const uint32_t theNow = KDGetGameClock();
  for (uint32_t* theTime : {&mNextDropoffCheckTime, &mNextUpdateDistributionTime, &mNextGathererCheckTime,
                            &mNextNewResourceSearchTime, &mNextFishingBoatUpdateTime})
    *theTime += theNow;
  return keseOK;
}

// Stands in for older records: lists each citizen under the kind of the resource it gathers, in
// the order CollectCitizens returns them. Citizens without such a goal are left out;
// CollectIdleCitizens can pick up the idle ones later.
void KDCPResourceManager::RebuildGathererLists() {
  for (auto& theDeque : mGatherers) theDeque.clear();
  std::vector<KDUnit*> theCitizens;
  mCivilization->mTrainingManager->CollectCitizens(theCitizens);
  for (KDUnit* theUnit : theCitizens) {
    const KDComplexUnit* const theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    const auto* const theGoal = theComplex != nullptr ? dynamic_cast<const KDUGGather*>(theComplex->mCurrentGoal) : nullptr;
    if (theGoal == nullptr || theGoal->GetResource() == nullptr || theGoal->GetResource()->mUnitClass == nullptr) continue;
    AddToDeque(theGoal->GetResource()->mUnitClass->mResourceType, theComplex->mUnitID);
  }
}

// Sums the state in unsigned arithmetic, where wrapping is harmless. Multiplying ids by their
// position makes the order count: ids 7, 9, 4 give 0 + 9 + 8 = 17, while 7, 4, 9 give 0 + 4 + 18 =
// 22.
uint32_t KDCPResourceManager::GetChecksum() const {
  uint32_t theSum = 0;
  for (size_t i = 0; i < mStorageUnitTypes.size(); ++i) {
    // Here list and place are added to the id: class 100 in list 2 at place 3 adds 106.
    for (size_t j = 0; j < mStorageUnitTypes[i].size(); ++j)
      theSum += static_cast<uint32_t>(mStorageUnitTypes[i][j]) + static_cast<uint32_t>(i * j);
  }
  for (size_t i = 0; i < static_cast<size_t>(kKinds); ++i) {
    theSum += static_cast<uint32_t>(mResourceNeeds[i]) + mGathererDistribution[i] + (mSearchFailed[i] == 1 ? 1u : 0u);
    for (size_t j = 0; j < mGatherers[i].size(); ++j) theSum += static_cast<uint32_t>(j) * mGatherers[i][j];
  }
  for (size_t i = 0; i < mForests.size(); ++i) theSum += static_cast<uint32_t>(i) * mForests[i];
  for (size_t i = 0; i < mAnimals.size(); ++i) theSum += static_cast<uint32_t>(i) * mAnimals[i];
  for (size_t i = 0; i < mFish.size(); ++i) theSum += static_cast<uint32_t>(i) * mFish[i];
  theSum += mNextFishingBoatUpdateTime + mNextDropoffCheckTime + mNextUpdateDistributionTime + mNextGathererCheckTime +
            mNextNewResourceSearchTime;
  theSum += (mInitializationDone == 1 ? 1u : 0u) + (mCanSpendForCloserDropoffs == 1 ? 1u : 0u);
  return theSum;
}

// Appends the values behind GetChecksum one per line, with their indices, so that two dumps can be
// compared to find where the sums part. Flags are reduced to 0 or 1 as they are in the sum.
void KDCPResourceManager::DumpOutOfSynch(std::string& ioText) const {
  // The format uses %d, which expects an int, so each size_t index is narrowed first.
  const auto I = [](size_t inValue) { return static_cast<int>(inValue); };
  for (size_t i = 0; i < mStorageUnitTypes.size(); ++i) {
    for (size_t j = 0; j < mStorageUnitTypes[i].size(); ++j)
      KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Storage Unit Type Loop %d Inner Loop %d:        %d\n", I(i), I(j),
                   mStorageUnitTypes[i][j]);
  }
  for (size_t i = 0; i < static_cast<size_t>(kKinds); ++i) {
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  ResourceNeeds Loop %d:        %d\n", I(i), mResourceNeeds[i]);
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  GathererDistribution Loop %d:        %d\n", I(i),
                 static_cast<int32_t>(mGathererDistribution[i]));
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  SearchFailed Loop %d:        %d\n", I(i), mSearchFailed[i] == 1 ? 1 : 0);
    for (size_t j = 0; j < mGatherers[i].size(); ++j)
      KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Gatherer Loop %d InnerLoop %d:        %d\n", I(i), I(j),
                   static_cast<int32_t>(mGatherers[i][j]));
  }
  for (size_t i = 0; i < mForests.size(); ++i)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Forests Loop %d:        %d\n", I(i), static_cast<int32_t>(mForests[i]));
  for (size_t i = 0; i < mAnimals.size(); ++i)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Animals Loop %d:        %d\n", I(i), static_cast<int32_t>(mAnimals[i]));
  for (size_t i = 0; i < mFish.size(); ++i)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  Fish Loop %d:        %d\n", I(i), static_cast<int32_t>(mFish[i]));
  // Unsigned times are shown as signed, so one above 2147483647 prints as a negative number.
  const std::pair<const char*, int32_t> theValues[] = {
      {"NextFishingBoatUpdateTime", static_cast<int32_t>(mNextFishingBoatUpdateTime)},
      {"NextDropoffCheckTime", static_cast<int32_t>(mNextDropoffCheckTime)},
      {"NextUpdateDistributionTime", static_cast<int32_t>(mNextUpdateDistributionTime)},
      {"NextGathererCheckTime", static_cast<int32_t>(mNextGathererCheckTime)},
      {"NextNewResourceSearchTime", static_cast<int32_t>(mNextNewResourceSearchTime)},
      {"InitializationDone", mInitializationDone == 1 ? 1 : 0},
      {"CanSpendForCloserDropoffs", mCanSpendForCloserDropoffs == 1 ? 1 : 0}};
  for (const auto& [theName, theValue] : theValues)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  %s:        %d\n", theName, theValue);
}

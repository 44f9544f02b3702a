// The computer player's explorers: counting, asking personnel, taking
// granted units over, explore orders and the saved record.
#include "kadrel/ai/KDCPExplorationManager.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIFOUnitScreeners.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGExplore.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr int32_t kExploreSeaTechnology = 2023;
constexpr int32_t kExploreAirTechnology = 10008;
constexpr uint32_t kExploreAirScoutAbility = 38;
constexpr int32_t kExploreIdleAction = 5000;
constexpr int32_t kExploreIdleAirAction = 1008;
constexpr int32_t kExploreAction = 11002;
constexpr uint8_t kExploreWaterContinent = 2;

bool ExploreIsAir(const KDUnitClass& inClass) { return (inClass.mMovementDomain & kkdmdAir) != 0; }
bool ExploreIsSea(const KDUnitClass& inClass) {
  // Air takes precedence: a class with both the air and the water bit counts as air, so no class
  // belongs to two of land, sea and air.
  return !ExploreIsAir(inClass) && (inClass.mMovementDomain & kkdmdWater) != 0;
}
bool ExploreIsKind(const KDUnitClass& inClass, int32_t inKind) {
  switch (inKind) {
    case KDCPExplorationManager::kLand: return !ExploreIsAir(inClass) && !ExploreIsSea(inClass);
    case KDCPExplorationManager::kSea: return ExploreIsSea(inClass);
    // kAirScout lands here too: it is an air kind, and the scout ability is tested separately by
    // the callers.
    default: return ExploreIsAir(inClass);
  }
}

// Null when the id is unknown, when it names something other than a KDUnit, or when the unit has
// no complex unit. The callers treat each of these as an explorer that is gone.
KDComplexUnit* ExploreFindUnit(uint32_t inUnitID) {
  auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(inUnitID));
  return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
}

/// The technology is available (its first state) and not yet done:
/// researched, or of an epoch before the current one.
bool ExploreTechnologyOpen(const KDComputerPlayer& inPlayer, int32_t inID) {
  if (inPlayer.mTechTree == nullptr) return false;
  const KDTechTreeNode* const theNode = inPlayer.mTechTree->GetDatabaseRecord(inID);
  if (theNode == nullptr || !theNode->IsAvailable()) return false;
  return theNode->mIsResearched == 0 && KDTechEpochOfID(inID) >= inPlayer.mTechTree->mCurrentEpoch;
}

// Adds up the points of the water continents, so one without points does not make the map a water
// map.
bool ExploreMapHasWater() {
  uint32_t theWater = 0;
  for (const KDAIContinent* theContinent : gContinentManager.GetContinents()) {
    if (theContinent != nullptr && theContinent->GetKind() == kExploreWaterContinent)
      theWater += theContinent->GetPointCount();
  }
  return theWater > 0;
}

/// Reads a count and refuses one that the rest of the file cannot hold at
/// four bytes an id.
ESResult ExploreReadCount(FSBasicFile& inFile, uint32_t& outCount) {
  const ESResult r = inFile.Read(outCount);
  if (r != keseOK) return r;
  // The count itself has been read by now, so the remainder holds only what follows: 40 bytes left
  // allow at most 10 ids, and 11 is refused. Dividing the remainder avoids the 32-bit overflow
  // that multiplying a huge count by 4 could cause.
  return outCount > inFile.GetRemaining() / 4 ? keseCorruptData : keseOK;
}
}  // namespace

KDCPExplorationManager::~KDCPExplorationManager() {
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  for (KDCPPersonnelRequestRef& theRequest : mExplorerRequests) {
    // The id is read from the request, so cancelling has to come before Reset. Without personnel
    // the references are simply dropped.
    if (thePersonnel != nullptr && theRequest) thePersonnel->CancelRequest(theRequest->mId);
    theRequest.Reset();
  }
}

// Looked up on each use, not stored; null as soon as one link of the chain is missing, which the
// callers must check.
KDCPPersonnel* KDCPExplorationManager::GetPersonnel() const {
  return mComputerPlayer != nullptr && mComputerPlayer->mCombatManager != nullptr
             ? mComputerPlayer->mCombatManager->mPersonnel.get()
             : nullptr;
}

bool KDCPExplorationManager::IsExplorer(uint32_t inUnitID) const {
  return std::find(mExplorers.begin(), mExplorers.end(), inUnitID) != mExplorers.end();
}

bool KDCPExplorationManager::IsCurrent(const KDUnitClass& inClass) const {
  const int32_t theEpoch = mComputerPlayer != nullptr && mComputerPlayer->mTechTree != nullptr
                               ? mComputerPlayer->mTechTree->mCurrentEpoch
                               : 0;
  // One epoch behind still counts as current: in epoch 5, classes of epoch 4 and later pass.
  // Without a tech tree the epoch is taken as 0.
  return inClass.mEpoch >= theEpoch - 1;
}

// Outdated explorers are left out on purpose of the count's use: the kind then looks short, Update
// asks for a new unit, and TakeOverGrantedExplorers retires an old one for it. Open requests are
// included, since otherwise each update would ask again while personnel is still working. Dead ids
// and empty requests are dropped whatever their kind.
uint32_t KDCPExplorationManager::CountExplorers(int32_t inKind) {
  uint32_t theCount = 0;
  // Walking backwards keeps the indices still to be visited valid after an erase.
  for (size_t i = mExplorers.size(); i-- > 0;) {
    const KDComplexUnit* const theUnit = ExploreFindUnit(mExplorers[i]);
    if (theUnit == nullptr) {
      mExplorers.erase(mExplorers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const KDUnitClass* const theClass = theUnit->mUnitClass;
    if (theClass == nullptr || !ExploreIsKind(*theClass, inKind)) continue;
    // An air unit with the scout ability counts whatever its epoch, and is likewise exempt from
    // retirement.
    const bool theScout = inKind >= kAir && theClass->TestAbility(kExploreAirScoutAbility);
    if (theScout || IsCurrent(*theClass)) ++theCount;
  }
  for (size_t i = mExplorerRequests.size(); i-- > 0;) {
    KDCPPersonnelRequest* const theRequest = mExplorerRequests[i].Get();
    if (theRequest == nullptr || theRequest->IsEmpty()) {
      mExplorerRequests.erase(mExplorerRequests.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // The first entry decides the kind of the whole request; RequestExplorer names just one class
    // per request.
    const KDUnitClass* const theClass = KDGetUnitClass(theRequest->mEntries.front().mClassID);
    if (theClass != nullptr && ExploreIsKind(*theClass, inKind)) ++theCount;
  }
  return theCount;
}

void KDCPExplorationManager::Update(uint32_t inNow) {
  // Leaving here does not move mNextUpdateTime, so an update that is already due runs on the first
  // call after the block is lifted.
  if (mComputerPlayer == nullptr || mComputerPlayer->mExplorationEnabled == 0 || mNextUpdateTime > inNow ||
      mEnabled == 0 || (gWorld.mGameOptions != nullptr && gWorld.mGameOptions->mRevealMap != 0)) {
    return;
  }
  const KDComputerPlayer& p = *mComputerPlayer;
  // Each kind gets at most one new request per update. With a target of 3, one current explorer
  // and one open request, the count is 2 and one more is asked for; the next shortfall waits for
  // the next update.
  if (p.mLandExplorerTargetCount != 0 && CountExplorers(kLand) < static_cast<uint32_t>(p.mLandExplorerTargetCount))
    RequestExplorer(kLand);
  // The explorers are counted last, so without the technology or water the sea count is not taken.
  if (p.mSeaExplorerTargetCount != 0 && ExploreTechnologyOpen(p, kExploreSeaTechnology) && ExploreMapHasWater() &&
      CountExplorers(kSea) < static_cast<uint32_t>(p.mSeaExplorerTargetCount)) {
    RequestExplorer(kSea);
  }
  if (p.mAirExplorerTargetCount != 0 && CountExplorers(kAir) < static_cast<uint32_t>(p.mAirExplorerTargetCount)) {
    // Other air classes are considered only after the first attack and while the air technology is
    // open; until then the choice is limited to scouts. Both were counted as kAir above and share
    // one target.
    const bool thePlanes = p.mFirstAttackComplete != 0 && ExploreTechnologyOpen(p, kExploreAirTechnology);
    RequestExplorer(thePlanes ? kAir : kAirScout);
  }
  // Taking over before giving orders lets a newly granted unit be sent exploring in the same
  // update.
  TakeOverGrantedExplorers();
  OrderIdleExplorers();
  // Counted from inNow, not from the previous due time: an update due at 30000 but run at 35000 is
  // followed by one at 65000, with no catching up.
  mNextUpdateTime = inNow + kUpdateInterval;
}

// Turns completed requests into explorers. For each new unit at most one outdated explorer is sent
// back to personnel, then the unit's id is recorded, the unit is marked, and the request is
// cancelled and dropped.
void KDCPExplorationManager::TakeOverGrantedExplorers() {
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  for (size_t i = mExplorerRequests.size(); i-- > 0;) {
    KDCPPersonnelRequest* const theRequest = mExplorerRequests[i].Get();
    if (theRequest == nullptr || theRequest->IsEmpty()) {
      mExplorerRequests.erase(mExplorerRequests.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // A request that is only partly filled stays in the list for a later update.
    if (theRequest->mFillFraction != 1.0f) continue;
    KDComplexUnit* const theNew = theRequest->mEntries.back().mUnit;
    if (theNew == nullptr) {
      // A granted request whose last line holds no unit has nothing to hand
      // over: it is given up like an empty one.
      if (thePersonnel != nullptr) thePersonnel->CancelRequest(theRequest->mId);
      mExplorerRequests.erase(mExplorerRequests.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // One outdated explorer retires for the newcomer.
    for (size_t k = 0; k < mExplorers.size(); ++k) {
      KDComplexUnit* const theOld = ExploreFindUnit(mExplorers[k]);
      if (theOld == nullptr || theOld->mUnitClass == nullptr) continue;
      const KDUnitClass& theClass = *theOld->mUnitClass;
      if (theClass.TestAbility(kExploreAirScoutAbility) || IsCurrent(theClass)) continue;
      theOld->AdvanceGoal(0);
      theOld->SetAction(ExploreIsAir(theClass) ? kExploreIdleAirAction : kExploreIdleAction);
      theOld->mUnitClass->DispatchAction(theOld);
      // OrderIdleExplorers may have given the unit another behaviour, so the class's own is put
      // back before personnel gets the unit.
      theOld->mBehavior = theClass.mUnitBehavior;
      if (thePersonnel != nullptr) thePersonnel->ReturnUnit(theOld);
      mExplorers.erase(mExplorers.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
    // The request's reference goes with its line: hold the unit meanwhile.
    theNew->Reference();
    mExplorers.push_back(theNew->mUnitID);
    // The unit leaves the request before the request is cancelled, so the cancellation no longer
    // finds it there.
    theRequest->TakeLastUnit();
    theNew->mComputerPlayerState = kkdcpStateExplorer;
    if (thePersonnel != nullptr) thePersonnel->CancelRequest(theRequest->mId);
    mExplorerRequests.erase(mExplorerRequests.begin() + static_cast<std::ptrdiff_t>(i));
    theNew->Dereference();
  }
}

// Sends out explorers that are alive, mobile, outside any container and without a goal. One that
// still has a goal is left alone, so a running exploration is not restarted at every update. Units
// skipped here stay explorers; only ids that no longer lead to a unit are erased.
void KDCPExplorationManager::OrderIdleExplorers() {
  for (size_t i = mExplorers.size(); i-- > 0;) {
    KDComplexUnit* const theUnit = ExploreFindUnit(mExplorers[i]);
    if (theUnit == nullptr) {
      mExplorers.erase(mExplorers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (theUnit->mHitPoints <= 0 || theUnit->mImmobilized != 0 || theUnit->mCurrentGoal != nullptr ||
        theUnit->mContainer != nullptr || theUnit->mUnitClass == nullptr) {
      continue;
    }
    // -1 keeps the unit's present behaviour, which is what difficulty levels other than 0, 1 and 2
    // get.
    int32_t theBehavior = -1;
    switch (mComputerPlayer->mDifficultyLevel) {
      case 0: theBehavior = 0; break;
      // Only a scaled value above 0.5 selects entry 5; of the three arguments just 0.65 exceeds
      // it.
      case 1: theBehavior = mComputerPlayer->ScaleByDifficulty(0.15f, 0.35f, 0.65f) > 0.5f ? 5 : 0; break;
      case 2: theBehavior = 5; break;
      default: break;
    }
    if (theBehavior >= 0) {
      if (KDUnitBehavior* const theEntry = KDUnitBehavior::Get(theBehavior); theEntry != nullptr)
        theUnit->mBehavior = theEntry;
    }
    theUnit->AdvanceGoal(0);
    theUnit->PushGoalFront(std::make_unique<KDUGExplore>(0), false, 0);
    theUnit->SetAction(kExploreAction);
    theUnit->mUnitClass->DispatchAction(theUnit);
  }
}

// Picks the class of the lowest influence value among the acceptable ones of the kind and files a
// request for it. The unit is not available at once: TakeOverGrantedExplorers collects it when the
// request is filled.
void KDCPExplorationManager::RequestExplorer(int32_t inKind) {
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  if (thePersonnel == nullptr || inKind < kLand || inKind > kAirScout) return;
  std::map<int32_t, std::vector<int32_t>> theTypes;
  mComputerPlayer->CollectUnitTypesByAIFamily(theTypes,
                                              KDAIFOAcceptableComputerPlayerExplorerUnitScreener(mComputerPlayer));
  int32_t theChoice = 0;
  uint32_t theCost = std::numeric_limits<uint32_t>::max();
  for (const auto& [theFamily, theIDs] : theTypes) {
    for (const int32_t theID : theIDs) {
      const KDUnitClass* const theClass = KDGetUnitClass(theID);
      if (theClass == nullptr || !ExploreIsKind(*theClass, inKind)) continue;
      // Only kAirScout insists on the ability; plain kAir accepts scouts and other air classes
      // alike.
      if (inKind == kAirScout && !theClass->TestAbility(kExploreAirScoutAbility)) continue;
      // The influence value stands for the cost; only a land explorer must
      // weigh something.
      const auto theValue = static_cast<uint32_t>(KDGetPlayerClassValues(theClass).mInfluence);
      if (inKind == kLand && theValue == 0) continue;
      // Strictly less, so the first of equal values is kept: 8, 5, 5 picks the second. Families
      // come in ascending key order, which keeps that choice repeatable.
      if (theValue < theCost) {
        theCost = theValue;
        theChoice = theID;
      }
    }
  }
  // 0 stands for "no class found"; no request is made and a later update tries again.
  if (theChoice == 0) return;
  // A sea explorer is asked for on the largest water continent; the other kinds pass 0.
  const uint16_t theArea = inKind == kSea ? gContinentManager.GetLargestContinentId(kExploreWaterContinent) : 0;
  mExplorerRequests.push_back(thePersonnel->RequestUnits({theChoice}, {}, theArea));
}

void KDCPExplorationManager::ReplaceExplorers(const std::vector<std::pair<KDUnit*, KDUnit*>>& inPairs) {
  for (auto thePair = inPairs.rbegin(); thePair != inPairs.rend(); ++thePair) {
    const auto [theOld, theNew] = *thePair;
    if (theOld == nullptr || theNew == nullptr || theNew->GetOwner() != mComputerPlayer) continue;
    const auto theEntry = std::find(mExplorers.begin(), mExplorers.end(), theOld->mUnitID);
    // Overwriting in place keeps the list's length and order. A pair whose new unit belongs to
    // another player is passed over, so the old id stays until a later pass finds its unit gone.
    if (theEntry != mExplorers.end()) *theEntry = theNew->mUnitID;
  }
}

// The flag is ignored. Only the id is removed; the unit's goal, action and state are not touched,
// and a unit that is no explorer changes nothing.
void KDCPExplorationManager::ReleaseExplorer(const KDUnit* inUnit, bool) {
  if (inUnit == nullptr) return;
  const auto theEntry = std::find(mExplorers.begin(), mExplorers.end(), inUnit->mUnitID);
  if (theEntry != mExplorers.end()) mExplorers.erase(theEntry);
}

// The order of the writes is the file format and must match the reads in Restore. After the first
// failure nothing more is written, and that error is returned.
ESResult KDCPExplorationManager::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  ESResult r = outFile.Write(static_cast<uint32_t>(mExplorers.size()));
  for (const uint32_t theID : mExplorers) {
    if (r == keseOK) r = outFile.Write(theID);
  }
  if (r == keseOK) r = outFile.Write(mReservedFlag);
  if (r == keseOK) r = outFile.Write(mEnabled);
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mExplorerRequests.size()));
  for (const KDCPPersonnelRequestRef& theRequest : mExplorerRequests) {
    // A null reference is written as -1, so that the number of ids still matches the count before
    // them.
    if (r == keseOK) r = outFile.Write(static_cast<int32_t>(theRequest ? theRequest->mId : -1));
  }
  if (r == keseOK) r = outFile.Write(mNextUpdateTime);
  return r;
}

// Everything is read into locals and stored only after the last read succeeded, so a failing file
// leaves the manager as it was.
ESResult KDCPExplorationManager::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  std::vector<uint32_t> theExplorers;
  std::vector<int32_t> theRequests;
  uint8_t theReserved = 0, theEnabled = 0;
  uint32_t theNext = 0;
  uint32_t theCount = 0;
  ESResult r = ExploreReadCount(inFile, theCount);
  if (r == keseOK) theExplorers.resize(theCount);
  for (uint32_t i = 0; i < theCount && r == keseOK; ++i) r = inFile.Read(theExplorers[i]);
  if (r == keseOK) r = inFile.Read(theReserved);
  if (r == keseOK) r = inFile.Read(theEnabled);
  if (r == keseOK) r = ExploreReadCount(inFile, theCount);
  if (r == keseOK) theRequests.resize(theCount);
  for (uint32_t i = 0; i < theCount && r == keseOK; ++i) r = inFile.Read(theRequests[i]);
  if (r == keseOK) r = inFile.Read(theNext);
  if (r != keseOK) return r;
  mExplorers.insert(mExplorers.end(), theExplorers.begin(), theExplorers.end());
  mReservedFlag = theReserved;
  mEnabled = theEnabled;
  // Only ids are known at this point; RepairPointers turns them into references and must therefore
  // run once personnel has its requests back.
  mSavedRequestIDs = std::move(theRequests);
  mNextUpdateTime = theNext;
  return keseOK;
}

ESResult KDCPExplorationManager::RepairPointers(uint32_t, uint32_t) {
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  mExplorerRequests.clear();
  for (const int32_t theID : mSavedRequestIDs) {
    KDCPPersonnelRequest* const theRequest = thePersonnel != nullptr ? thePersonnel->FindRequest(theID) : nullptr;
    if (theRequest == nullptr) continue;
    // The reference taken here is the one the adopted handle goes on to hold; without it the
    // handle would release a reference it never had.
    theRequest->Reference();
    mExplorerRequests.push_back(KDCPPersonnelRequestRef::Adopt(theRequest));
  }
  mSavedRequestIDs.clear();
  for (auto theID = mExplorers.rbegin(); theID != mExplorers.rend(); ++theID) {
    // An id without a unit is passed over here and stays in the list until CountExplorers or
    // OrderIdleExplorers drops it.
    if (KDComplexUnit* const theUnit = ExploreFindUnit(*theID); theUnit != nullptr)
      theUnit->mComputerPlayerState = kkdcpStateExplorer;
  }
  return keseOK;
}

// A plain sum that may wrap and does not depend on list order. Enabled 1, next time 30000,
// explorers 4 and 9 and one request with id 0 give 30015; the added 1 makes even request id 0
// show.
uint32_t KDCPExplorationManager::GetChecksum() const {
  uint32_t theSum = mEnabled + mNextUpdateTime;
  for (const uint32_t theID : mExplorers) theSum += theID;
  for (const KDCPPersonnelRequestRef& theRequest : mExplorerRequests) {
    if (theRequest) theSum += static_cast<uint32_t>(theRequest->mId) + 1;
  }
  return theSum;
}

void KDCPExplorationManager::DumpOutOfSynch(std::string& ioText) const {
  // snprintf stops at 95 characters plus the terminator, so an overlong line would lose its end,
  // not overrun the buffer.
  char theLine[96];
  std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP: Explorers: %zu Requests: %zu Next: %u Enabled: %d\n",
                mExplorers.size(), mExplorerRequests.size(), mNextUpdateTime, mEnabled);
  ioText += theLine;
  for (const uint32_t theID : mExplorers) {
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP: Explorer: %u\n", theID);
    ioText += theLine;
  }
}

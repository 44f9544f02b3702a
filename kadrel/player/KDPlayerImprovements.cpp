// Unit-class improvements a player buys one level at a time: the tests,
// the queue per class, the timers and the change to existing units.
#include <algorithm>
#include <cmath>

#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/tech_tree/KDUnitAttributeEffects.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {
// Lets a player buy levels of a class's attributes and works them off over time, with one queue
// per class in mQueuedImprovements. QueueImprovement tests, charges and appends;
// AdvanceImprovements counts down the timer of the front entry, applies it through
// ApplyImprovement and has StartNextImprovement time the one behind it. A timer of 0 means that
// the front entry has not been started. Queued levels already count towards price and limits, so
// charging must come before an entry is added and refunding after it is removed.
constexpr int32_t kStringLimit = 10060, kStringCost = 10042;
// The duration row is this base plus the attribute number: attribute 9 reads row 66.
constexpr int32_t kLimitRow = 47, kDurationRowBase = 57;
constexpr int32_t kNeverImproved = 12;
constexpr int32_t kFlightTime = 8, kHitPoints = 9, kSight = 11;

/// The price multiplier of one more level of attribute inAttribute bought
/// at level inLevel: the level times the class table's cost factor of the
/// attribute (the factor word of its upgrade-table pair).
float ImprovementPriceFactor(const KDUnitClass* inClass, int32_t inAttribute, int32_t inLevel) {
  // A missing class or table gives a factor of 0 and so a price factor of 0. Level 3 with a cost
  // factor of 0.5 gives 1.5.
  const float theCostFactor = inClass != nullptr && inClass->mUpgradeTableEntry != nullptr
                                  ? inClass->mUpgradeTableEntry->GetFactor(static_cast<uint32_t>(inAttribute))
                                  : 0.0f;
  return static_cast<float>(inLevel) * theCostFactor;
}
}  // namespace

// Adds the queued entries, the one in progress included, to the level already applied: level 1
// with two more queued gives 3. An unknown class or an attribute out of range gives -1.
int32_t KDPlayer::GetImprovementLevel(int32_t inClassID, int32_t inAttribute) const {
  const KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClassID);
  if (theUpgrade == nullptr || inAttribute < 0 || inAttribute >= KDUnitClassImprovement::kKinds) return -1;
  int32_t theLevel = theUpgrade->mImprovements.mLevels[static_cast<size_t>(inAttribute)];
  const auto theEntry = mQueuedImprovements.find(inClassID);
  if (theEntry != mQueuedImprovements.end()) {
    theLevel += static_cast<int32_t>(std::count(theEntry->second.mAttributes.begin(), theEntry->second.mAttributes.end(), inAttribute));
  }
  return theLevel;
}

// Leaves out the front entry, which is the one being worked on: a queue of 9, 9, 3 gives 1 for
// attribute 9. The test for an empty list must come first, since begin() + 1 needs at least one
// entry.
int32_t KDPlayer::CountQueuedImprovements(int32_t inClassID, int32_t inAttribute) const {
  const auto theEntry = mQueuedImprovements.find(inClassID);
  if (theEntry == mQueuedImprovements.end() || theEntry->second.mAttributes.empty()) return 0;
  const auto& theList = theEntry->second.mAttributes;
  return static_cast<int32_t>(std::count(theList.begin() + 1, theList.end(), inAttribute));
}

// Looks at the class, the attribute and the limits but not at the price; ImproveUnitAttribute
// makes the same tests and adds the cost. The last parameter is not used.
bool KDPlayer::CanImproveAttribute(int32_t inClassID, int32_t inAttribute, int32_t) const {
  KDUnitClass* theClass = KDGetUnitClass(inClassID);
  const KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClassID);
  if (theClass == nullptr || theUpgrade == nullptr || theClass->mTechTreeID == kkdttNoTechnology) return false;
  if (inAttribute == kNeverImproved || inAttribute < 0 || inAttribute >= KDUnitClassImprovement::kKinds) return false;
  if (KDUnitClassImprovement::GetStep(*theClass, inAttribute) <= 0.0f) return false;
  if (!KDUnitClassImprovement::IsApplicable(*theClass, inAttribute) || theClass->mUpgradeTableEntry == nullptr) return false;
  return !IsImprovementQueueFull(inClassID, inAttribute);
}

bool KDPlayer::IsImprovementQueueFull(int32_t inClassID, int32_t inAttribute) const {
  const KDUnitClass* theClass = KDGetUnitClass(inClassID);
  const KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClassID);
  // Without the data to judge by, the queue counts as full, so the callers refuse the improvement.
  if (theClass == nullptr || theUpgrade == nullptr || theClass->mUpgradeTableEntry == nullptr) return true;
  // Made so far plus every queued one, each counted by its cost.
  int32_t theCount = theUpgrade->mImprovements.mPoints;
  const auto theEntry = mQueuedImprovements.find(inClassID);
  if (theEntry != mQueuedImprovements.end()) {
    for (int32_t a : theEntry->second.mAttributes) theCount += KDUnitClassImprovement::GetCost(a);
  }
  // The limit itself may be reached: with a limit of 10 and 8 points counted, an improvement
  // costing 2 still fits and one costing 3 does not.
  if (KDWorldTable::GetIntValue(kLimitRow) < theCount + KDUnitClassImprovement::GetCost(inAttribute)) return true;
  // The second limit is per attribute and also counts queued levels. With an extra value of 5, a
  // level of 5 still passes and a level of 6 is full.
  return theClass->mUpgradeTableEntry->GetExtraValue() < GetImprovementLevel(inClassID, inAttribute);
}

// Only answers whether the improvement could be bought; charging and queueing are left to
// QueueImprovement. outStringID is written for a reached limit or a price too high, in that order
// of testing, and stays untouched for the other refusals and on success.
bool KDPlayer::ImproveUnitAttribute(int32_t inClassID, int32_t inAttribute, int32_t* outStringID) const {
  KDUnitClass* theClass = KDGetUnitClass(inClassID);
  if (theClass == nullptr || theClass->mTechTreeID == kkdttNoTechnology || inAttribute == kNeverImproved ||
      inAttribute < 0 || inAttribute >= KDUnitClassImprovement::kKinds ||
      KDUnitClassImprovement::GetStep(*theClass, inAttribute) <= 0.0f ||
      !KDUnitClassImprovement::IsApplicable(*theClass, inAttribute) || theClass->mUpgradeTableEntry == nullptr) {
    return false;
  }
  if (IsImprovementQueueFull(inClassID, inAttribute)) {
    if (outStringID != nullptr) *outStringID = kStringLimit;
    return false;
  }
  const KDTechTreeNode* theTech = mTechTree->GetDatabaseRecord(theClass->mTechTreeID);
  const float theFactor = ImprovementPriceFactor(theClass, inAttribute, GetImprovementLevel(inClassID, inAttribute));
  if (theTech == nullptr || !CanAffordImprovement(theTech, inClassID, theFactor)) {
    if (outStringID != nullptr) *outStringID = kStringCost;
    return false;
  }
  return true;
}

void KDPlayer::QueueImprovement(int32_t inClassID, int32_t inAttribute, bool inAtFront, bool inWithoutCharging) {
  if (!ImproveUnitAttribute(inClassID, inAttribute, nullptr)) return;
  if (!inWithoutCharging) {
    const KDUnitClass* theClass = KDGetUnitClass(inClassID);
    const KDTechTreeNode* theTech = mTechTree->GetDatabaseRecord(theClass->mTechTreeID);
    // The level is read before the new entry is in the list, so the price is that of the present
    // level: one level applied and one queued gives a price at level 2.
    const float theFactor = ImprovementPriceFactor(theClass, inAttribute, GetImprovementLevel(inClassID, inAttribute));
    if (!PayImprovement(theTech, inClassID, theFactor)) return;
  }
  // The lookup creates the class's queue if there is none, so it waits until payment has
  // succeeded; a failed payment leaves no empty queue behind.
  auto& theList = mQueuedImprovements[inClassID].mAttributes;
  if (inAtFront) {
    theList.insert(theList.begin(), inAttribute);
  } else {
    theList.push_back(inAttribute);
  }
}

void KDPlayer::RemoveQueuedImprovement(int32_t inClassID, int32_t inAttribute, bool inSkipFirst) {
  auto theEntry = mQueuedImprovements.find(inClassID);
  if (theEntry == mQueuedImprovements.end()) return;
  auto& theList = theEntry->second.mAttributes;
  // With inSkipFirst the entry in progress must stay, so a list of one has nothing to offer.
  if (inSkipFirst && theList.size() <= 1) return;
  const auto theFound = std::find(theList.begin() + (inSkipFirst ? 1 : 0), theList.end(), inAttribute);
  if (theFound == theList.end()) return;
  // The timer belongs to the front entry. Clearing it makes AdvanceImprovements start the next
  // entry with its own duration instead of the rest of this one. The comparison has to come before
  // the erase, which invalidates theFound.
  if (theFound == theList.begin()) theEntry->second.mTimer = 0.0f;
  theList.erase(theFound);
  const KDUnitClass* theClass = KDGetUnitClass(inClassID);
  const KDTechTreeNode* theTech = theClass != nullptr ? mTechTree->GetDatabaseRecord(theClass->mTechTreeID) : nullptr;
  if (theTech != nullptr) {
    // With the entry gone the level is the one the last queued entry was
    // bought at, whichever entry was taken out: cancelling everything gives
    // back exactly what was paid, never a level more.
    const float theFactor = ImprovementPriceFactor(theClass, inAttribute, GetImprovementLevel(inClassID, inAttribute));
    // With level 1 applied and two entries queued, the prices paid were those of levels 1 and 2.
    // The first removal leaves a level of 2 and refunds at 2, the second refunds at 1.
    RefundImprovement(theTech, inClassID, theFactor, 1.0f);
  }
  // Comes last because theList is part of the entry that is erased here.
  if (theList.empty()) mQueuedImprovements.erase(theEntry);
}

// True tells the caller to erase the class's queue, because it is empty or its class is unknown.
// False leaves things as they are, whether the front entry was started or could not be; in the
// latter case the timer stays 0 and AdvanceImprovements tries again on its next call.
bool KDPlayer::StartNextImprovement(int32_t inClassID) {
  auto theEntry = mQueuedImprovements.find(inClassID);
  if (theEntry == mQueuedImprovements.end()) return false;
  if (KDGetUnitClass(inClassID) == nullptr || theEntry->second.mAttributes.empty()) return true;
  const int32_t a = theEntry->second.mAttributes.front();
  const KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClassID);
  if (theUpgrade == nullptr || KDGetUnitClass(inClassID)->mUpgradeTableEntry == nullptr ||
      !KDUnitClassImprovement::IsApplicable(*KDGetUnitClass(inClassID), a)) {
    return false;
  }
  if (mInstantMode != 0) {
    theEntry->second.mTimer = 1.0f;
  } else {
    const KDWorldEntry& theRow = KDWorldTable::GetRule(kDurationRowBase + a);
    // The choice goes by the applied level alone, without queued ones: at level 1 the row's first
    // value is the duration, at any other level the second.
    theEntry->second.mTimer = static_cast<float>(theUpgrade->mImprovements.mLevels[static_cast<size_t>(a)] == 1
                                                     ? theRow.mIntValue
                                                     : theRow.mSecondIntValue);
  }
  if (KDTechIsLocalPlayer(this) && gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshGameStatus();
  return false;
}

void KDPlayer::ApplyImprovement(int32_t inClassID, int32_t inAttribute, bool inUndo) {
  KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClassID);
  if (theUpgrade == nullptr) return;
  const KDUnitClass& theClass = theUpgrade->GetClass();
  // The old values are read before the class changes, because the units below are rescaled from
  // old to new.
  const int32_t theOldFlight = theClass.mBaseFlightTime > 0 ? theUpgrade->mFlightTime : theUpgrade->mMaxEnergy;
  const int32_t theOldHitPoints = theUpgrade->mHitPoints;
  theUpgrade->ApplyImprovement(inAttribute, inUndo ? -1 : 1);
  // A previous value of 0 gives no ratio to scale by, so the units are then left alone.
  if (inAttribute == kHitPoints && theOldHitPoints != 0) {
    for (RTSUnit* u = GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      KDUnit* theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mUnitClass != &theClass || theUnit->mHitPoints <= 0) continue;
      // Units still under construction keep their hit points.
      if (theUnit->IsComplex() && theUnit->mComplexUnit->mIsComplete == 0) continue;
      theUnit->SetHitPoints(KDRescaleUp(theUnit->mHitPoints, theOldHitPoints, theUpgrade->mHitPoints), false);
    }
  }
  if (inAttribute == kFlightTime && theOldFlight != 0 && theClass.mBaseFlightTime > 0) {
    for (RTSUnit* u = GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      KDComplexUnit* theUnit = static_cast<KDUnit*>(u)->mComplexUnit;
      if (theUnit == nullptr || theUnit->mUnitClass != &theClass) continue;
      // Keeps the share of flight time that is left: 30 out of 60 becomes 45 when the class goes
      // to 90. The cast cuts off fractions.
      const int32_t theValue =
          static_cast<int32_t>(static_cast<double>(theUnit->mFlightTime) / theOldFlight * theUpgrade->mFlightTime);
      if (theValue != theUnit->mFlightTime) theUnit->mFlightTime = theValue;
    }
  }
  // Sight (kind 11): units add their visibility again with the map's
  // vision update; the values above are all the player keeps.
  (void)kSight;
}

void KDPlayer::MoveQueuedImprovements(int32_t inFromClassID, int32_t inToClassID) {
  const auto theEntry = mQueuedImprovements.find(inFromClassID);
  if (theEntry == mQueuedImprovements.end() || inFromClassID == inToClassID) return;
  // The timer moves with the list, so an improvement in progress goes on where it stood. Equal ids
  // are turned away above, since the erase below would then drop the queue just written.
  mQueuedImprovements[inToClassID] = theEntry->second;
  mQueuedImprovements.erase(inFromClassID);
}

void KDPlayer::AdvanceImprovements(float inElapsed) {
  std::vector<int32_t> theClasses;
  // The ids are copied because entries are erased during the walk; each one is looked up again
  // before use.
  for (const auto& [theClassID, theEntry] : mQueuedImprovements) theClasses.push_back(theClassID);
  for (int32_t theClassID : theClasses) {
    auto theEntry = mQueuedImprovements.find(theClassID);
    if (theEntry == mQueuedImprovements.end()) continue;
    KDPQueuedImprovements& q = theEntry->second;
    // A queue not yet started is only started in this call; its countdown begins with the next
    // one.
    if (q.mTimer == 0.0f) {
      if (StartNextImprovement(theClassID)) mQueuedImprovements.erase(theClassID);
      continue;
    }
    q.mTimer -= inElapsed;
    // Shortens a timer that was already running when instant mode came on.
    if (mInstantMode != 0 && q.mTimer > 1.0f) q.mTimer = 1.0f;
    if (q.mTimer > 0.0f) continue;
    const int32_t a = q.mAttributes.front();
    ApplyImprovement(theClassID, a, false);
    const KDUnitClass* theClass = KDGetUnitClass(theClassID);
    const int32_t theUpgradeTo = GetUnitUpgradeClass(theClass);
    const KDUnitClass* theTo = KDGetUnitClass(theUpgradeTo);
    // The class this one upgrades to receives the same level, unless its movement domain has bit 4
    // set.
    if (theTo != nullptr && (theTo->mMovementDomain & 4) == 0) ApplyImprovement(theUpgradeTo, a, false);
    q.mAttributes.erase(q.mAttributes.begin());
    q.mTimer = 0.0f;
    // The next entry starts in the same call with its full duration; time left over is not carried
    // on. An emptied queue returns true and is erased, after which q must not be used.
    if (StartNextImprovement(theClassID)) mQueuedImprovements.erase(theClassID);
  }
}

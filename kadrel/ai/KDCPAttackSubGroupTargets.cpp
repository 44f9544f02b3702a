// The attack subgroup's target scan, pruning, clusters, tally, their saved
// form and the air kinds' prejudices.
#include <algorithm>

#include "engine/fs/FSBasicFile.h"

#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// Removes the element by moving the last one into its place.
void TargetsEraseSwap(std::vector<KDCPASTargetUnit*>& ioList, size_t inIndex) {
  // When the index is already the last one, this assigns the element to itself and the pop removes
  // it. The list must not be empty, and its order changes. Callers that erase while looping
  // therefore walk from the back, so the element moved in has already been examined.
  ioList[inIndex] = ioList.back();
  ioList.pop_back();
}

/// A saved record: unit id and its three counts.
constexpr uint32_t kTargetsRecordSize = 16;

// The count goes first, so every record must be written, even one without a unit. The first failed
// write ends the loop and its result is returned.
ESResult TargetsPersistList(const std::vector<KDCPASTargetUnit*>& inList, FSBasicFile& outFile) {
  ESResult r = outFile.Write(static_cast<uint32_t>(inList.size()));
  for (size_t i = 0; r == keseOK && i < inList.size(); ++i) {
    const KDCPASTargetUnit& theRecord = *inList[i];
    const KDComplexUnit* const theUnit = theRecord.GetUnit();
    // An id of -1 keeps the place of a record without a unit; RepairScan drops it after loading.
    r = outFile.Write(theUnit != nullptr ? static_cast<int32_t>(theUnit->mUnitID) : -1);
    if (r == keseOK) r = outFile.Write(theRecord.mNeighbourCount);
    if (r == keseOK) r = outFile.Write(theRecord.mEngagerCount);
    if (r == keseOK) r = outFile.Write(theRecord.mPriority);
  }
  return r;
}

ESResult TargetsRestoreList(FSBasicFile& inFile, std::vector<KDCPAttackSubGroup::SavedTarget>& outList) {
  uint32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  // The count is checked before anything is read into the list. Dividing the remaining bytes
  // avoids the overflow a multiplication could bring: with 40 bytes left, 40 / 16 allows 2
  // records, so a count of 3 is corrupt.
  if (r == keseOK && (theCount > KDCPAttackSubGroup::kMaxSavedTargets ||
                      theCount > inFile.GetRemaining() / kTargetsRecordSize)) {
    r = keseCorruptData;
  }
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    KDCPAttackSubGroup::SavedTarget theRecord;
    r = inFile.Read(theRecord.mUnitID);
    if (r == keseOK) r = inFile.Read(theRecord.mNeighbourCount);
    if (r == keseOK) r = inFile.Read(theRecord.mEngagerCount);
    if (r == keseOK) r = inFile.Read(theRecord.mPriority);
    // Only a record read in full is kept; those before a failed read stay in the list.
    if (r == keseOK) outList.push_back(theRecord);
  }
  return r;
}

ESResult TargetsPersistTally(const KDCPASGTargetTally& t, FSBasicFile& outFile) {
  ESResult r = outFile.Write(t.mDamageSum);
  // The values carry no names in the file, so this order must match the pointer list in
  // TargetsRestoreTally exactly.
  for (const int32_t theValue : {t.mBuildings, t.mBuildingsOfRecordKind4, t.mType6or22OrFlagged, t.mFlag27Units,
                                 t.mSeaUnits, t.mAirUnits, t.mAirCategory14or33, t.mAirCategory33, t.mType6or22,
                                 t.mSeaClass7, t.mLongReach}) {
    if (r == keseOK) r = outFile.Write(theValue);
  }
  if (r == keseOK) r = outFile.Write(t.mAnyMarked);
  return r;
}

ESResult TargetsRestoreTally(FSBasicFile& inFile, KDCPASGTargetTally& t) {
  ESResult r = inFile.Read(t.mDamageSum);
  for (int32_t* theValue : {&t.mBuildings, &t.mBuildingsOfRecordKind4, &t.mType6or22OrFlagged, &t.mFlag27Units,
                            &t.mSeaUnits, &t.mAirUnits, &t.mAirCategory14or33, &t.mAirCategory33, &t.mType6or22,
                            &t.mSeaClass7, &t.mLongReach}) {
    if (r == keseOK) r = inFile.Read(*theValue);
  }
  if (r == keseOK) r = inFile.Read(t.mAnyMarked);
  return r;
}
}  // namespace

// RestoreScan reads the same fields in the same order; a change to one needs the same change in
// the other.
ESResult KDCPAttackSubGroup::PersistScan(FSBasicFile& outFile) const {
  ESResult r = TargetsPersistList(mTargets, outFile);
  if (r == keseOK) r = TargetsPersistList(mSecondaryTargets, outFile);
  if (r == keseOK) r = TargetsPersistTally(mTargetTally, outFile);
  if (r == keseOK) r = outFile.Write(mCachedCentre.mX);
  if (r == keseOK) r = outFile.Write(mCachedCentre.mY);
  if (r == keseOK) r = outFile.Write(mCentreRecomputeTime);
  if (r == keseOK) r = outFile.Write(mGatherDeadline);
  return r;
}

// Target lists go to mSavedTargets as unit ids, because only RepairScan looks the units up. The
// tally, centre and times need no lookup and go straight into their members.
ESResult KDCPAttackSubGroup::RestoreScan(FSBasicFile& inFile) {
  mSavedTargets[0].clear();
  mSavedTargets[1].clear();
  ESResult r = TargetsRestoreList(inFile, mSavedTargets[0]);
  if (r == keseOK) r = TargetsRestoreList(inFile, mSavedTargets[1]);
  if (r == keseOK) r = TargetsRestoreTally(inFile, mTargetTally);
  if (r == keseOK) r = inFile.Read(mCachedCentre.mX);
  if (r == keseOK) r = inFile.Read(mCachedCentre.mY);
  if (r == keseOK) r = inFile.Read(mCentreRecomputeTime);
  if (r == keseOK) r = inFile.Read(mGatherDeadline);
  return r;
}

void KDCPAttackSubGroup::RepairScan() {
  std::vector<KDCPASTargetUnit*>* const theLists[2] = {&mTargets, &mSecondaryTargets};
  for (size_t k = 0; k < 2; ++k) {
    for (const SavedTarget& theSaved : mSavedTargets[k]) {
      // The sign is tested before the cast, since -1 would otherwise become the large unsigned id
      // 4294967295.
      RTSUnit* const theFound = theSaved.mUnitID >= 0 ? gWorld.FindUnit(static_cast<uint32_t>(theSaved.mUnitID)) : nullptr;
      KDComplexUnit* const theUnit = theFound != nullptr ? static_cast<KDUnit*>(theFound)->mComplexUnit : nullptr;
      if (theUnit == nullptr) continue;
      KDCPASTargetUnit* const theRecord = KDCPASTargetUnit::Make(theUnit);
      // The counts come from the save, so the loaded subgroup goes on with the results of its last
      // scan without running a new one.
      theRecord->mNeighbourCount = theSaved.mNeighbourCount;
      theRecord->mEngagerCount = theSaved.mEngagerCount;
      theRecord->mPriority = theSaved.mPriority;
      theLists[k]->push_back(theRecord);
    }
    // Emptying the saved list means a second call adds no duplicates.
    mSavedTargets[k].clear();
  }
}

// The lists hold plain pointers, so each record must be released before the vectors are cleared.
void KDCPAttackSubGroup::ClearTargets() {
  for (KDCPASTargetUnit* theRecord : mTargets) KDCPASTargetUnit::Release(theRecord);
  for (KDCPASTargetUnit* theRecord : mSecondaryTargets) KDCPASTargetUnit::Release(theRecord);
  mTargets.clear();
  mSecondaryTargets.clear();
}

void KDCPAttackSubGroup::PrepareTargetScreen(KDCPASGTargetScreenBase& outScreen) {
  outScreen.mSubGroup = this;
  outScreen.mOwner = mOwner;
  outScreen.mAcceptedPlayer = GetTaskPlayer() != nullptr ? static_cast<int32_t>(GetTaskPlayer()->GetNumber()) : -1;
  outScreen.mAcceptEnemies = 1;
}

void KDCPAttackSubGroup::AppendTargets(const std::vector<KDUnit*>& inUnits) {
  mTargets.reserve(mTargets.size() + inUnits.size());
  for (size_t i = inUnits.size(); i-- > 0;) {
    // Units without a complex unit get no record, so the space reserved above is an upper bound.
    if (inUnits[i]->mComplexUnit != nullptr) mTargets.push_back(KDCPASTargetUnit::Make(inUnits[i]->mComplexUnit));
  }
}

// The base fills only mTargets and ignores the flag. The centre asked for here may come from the
// cache, which ScanForTargets has just forced to refresh.
void KDCPAttackSubGroup::GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop, bool) {
  KDCPASGTargetScreenLand theScreen;
  PrepareTargetScreen(theScreen);
  GetCentre(theScreen.mPoint);
  std::vector<KDUnit*> theUnits;
  KDCPASGCollectUnitsInRect(inLeft, inBottom, inRight, inTop, theUnits, theScreen, true);
  AppendTargets(theUnits);
}

// Rebuilds the lists, then sets the time of the next scan from the state, the number of players
// and how much was found. When no centre is found, the lists stay empty and the tally keeps its
// previous values, but the next scan is still scheduled.
void KDCPAttackSubGroup::ScanForTargets(bool inFlag, uint32_t inNow) {
  ClearTargets();
  size_t n = 0;
  U2DPoint theCentre{0, 0};
  if (ComputeCentre(theCentre, true, true)) {
    // The units' bounds grow by the radius on each side. With radius 13, left 50 and right 60
    // become 37 and 73.
    const int32_t r = std::min(mScanRadius, kMaxScanRadius);
    // mBounds: top, left, right, bottom
    GatherTargetsInRect(mBounds[1] - r, mBounds[3] - r, mBounds[2] + r, mBounds[0] + r, inFlag);
    // Clusters and tally are taken before the pruning at the end, so both include targets that no
    // controller can attack.
    if (mHasSpecialWeapon != 0) CountTargetClusters();
    RecountTargetTally();
    n = mTargets.size() + mSecondaryTargets.size();
  }
  const uint32_t theSlots = gWorld.mNumberOfPlayers;
  if (mState == kStateGathering) {
    // The wait grows with the number of players: with 8 of them it is 4000 ms while gathering and
    // 12000 ms in the ordinary case.
    mNextScanTime = inNow + theSlots * 500u;
  } else if (mState == 2002) {
    mNextScanTime = inNow;
  } else {
    mNextScanTime = inNow + theSlots * 1500u;
  }
  // Large finds push the next scan back further. A total of 35 adds 5000 ms and 60 adds 8000. A
  // total of 100 adds 19000, but only 8000 when fewer than 5 of them are in mTargets.
  if (n >= 30 && n < 40) {
    mNextScanTime += 5000;
  } else if (n >= 40 && (n < 80 || mTargets.size() < 5)) {
    mNextScanTime += 8000;
  } else if (n >= 80) {
    mNextScanTime += 19000;
  }
  if (!mTargets.empty()) PruneUnreachableTargets();
}

// Visits each pair once and raises the count on both sides, so three targets all close together
// end with 2 neighbours each. The result is the number of records in mTargets, not a number of
// clusters.
int32_t KDCPAttackSubGroup::CountTargetClusters() {
  size_t i = 0;
  for (; i < mTargets.size(); ++i) {
    const KDComplexUnit* const a = mTargets[i]->GetUnit();
    for (size_t j = i + 1; j < mTargets.size(); ++j) {
      const KDComplexUnit* const b = mTargets[j]->GetUnit();
      if (a == nullptr || b == nullptr) continue;
      // Comparing squares avoids a root. The limit is 3.24, so a squared distance of 2 counts and
      // one of 4 does not.
      if (a->DistanceSquaredTo(*b) <= 1.8f * 1.8f) {
        ++mTargets[i]->mNeighbourCount;
        ++mTargets[j]->mNeighbourCount;
      }
    }
  }
  return static_cast<int32_t>(i);
}

// Keeps a primary target only if at least one controller can attack it, so a subgroup without
// controllers loses them all. Secondary targets are left alone. The result tells whether any
// target remains.
bool KDCPAttackSubGroup::PruneUnreachableTargets() {
  bool theKept = false;
  for (size_t i = mTargets.size(); i-- > 0;) {
    KDCPASTargetUnit* const theRecord = mTargets[i];
    theRecord->mEngagerCount = 0;
    for (auto c = mUnits.rbegin(); c != mUnits.rend(); ++c) {
      if ((*c)->CanAttack(*theRecord, true, false)) {
        // One capable controller is enough, so the count becomes a mark of 1 and not the number of
        // possible attackers.
        theRecord->mEngagerCount = 1;
        break;
      }
    }
    if (theRecord->mEngagerCount == 0) {
      // The pointer was taken before the swap, so the release still reaches the right record, and
      // the list no longer holds it by then.
      TargetsEraseSwap(mTargets, i);
      KDCPASTargetUnit::Release(theRecord);
    } else {
      theKept = true;
    }
  }
  return theKept;
}

void KDCPAttackSubGroup::PruneInvalidTargets() {
  // True means the record goes. Without a player every record goes. At difficulty level 2
  // visibility is not tested, so unseen enemies stay; at other levels they are dropped.
  auto theInvalid = [this](const KDCPASTargetUnit& inRecord) {
    const KDComplexUnit* const theUnit = inRecord.GetUnit();
    if (theUnit == nullptr || mPlayer == nullptr) return true;
    KDPlayer* const theOwner = theUnit->GetOwner();
    if (theOwner == mPlayer || !mPlayer->IsHostileToward(theOwner) || theUnit->mHitPoints < 1 ||
        theUnit->mTileX == kRTSOffMap) {
      return true;
    }
    // No class carries the always-checked byte yet: the level decides.
    return mPlayer->mDifficultyLevel != 2 && !KDIsUnitVisibleToPlayer(*theUnit, *mPlayer, 0);
  };
  // Unlike PruneUnreachableTargets, this covers the secondary list too.
  for (std::vector<KDCPASTargetUnit*>* theList : {&mTargets, &mSecondaryTargets}) {
    for (size_t i = theList->size(); i-- > 0;) {
      KDCPASTargetUnit* const theRecord = (*theList)[i];
      if (!theInvalid(*theRecord)) continue;
      TargetsEraseSwap(*theList, i);
      KDCPASTargetUnit::Release(theRecord);
    }
  }
}

// The branches exclude one another and the first match wins, while damage and reach are added for
// every unit with a class. An air unit of category 33 raises three counters: air units and both
// category counts.
void KDCPAttackSubGroup::TallyUnit(const KDComplexUnit& inUnit) {
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return;
  KDCPASGTargetTally& t = mTargetTally;
  if ((theClass->mMovementDomain & kkdmdAir) != 0) {
    ++t.mAirUnits;
    const int32_t theCategory = KDGetPlayerClassValues(theClass).mCategory;
    if (theCategory == 14) ++t.mAirCategory14or33;
    if (theCategory == 33) {
      ++t.mAirCategory14or33;
      ++t.mAirCategory33;
    }
  } else if ((theClass->mMovementDomain & kkdmdWater) != 0 && (theClass->mMovementDomain & kkdmdLand) == 0) {
    // Only units that move on water and not on land count here; one that does both falls through
    // to the later tests.
    ++t.mSeaUnits;
    if (theClass->mHullClass == 7) ++t.mSeaClass7;
  } else if (const_cast<KDUnitClass*>(theClass)->IsBuilding()) {
    ++t.mBuildings;
    if (KDCPAIValues(*theClass).mWonder != 0) ++t.mBuildingsOfRecordKind4;
  } else if (theClass->mKind == 6 || theClass->mKind == 22) {
    ++t.mType6or22;
    ++t.mType6or22OrFlagged;
  } else if (theClass->TestFlag(27)) {
    // This flag is tested before flags 2 and 3, so a unit with flag 27 and flag 2 counts only
    // here.
    ++t.mFlag27Units;
  } else if (theClass->TestFlag(2) || theClass->TestFlag(3)) {
    ++t.mType6or22OrFlagged;
  }
  t.mDamageSum += inUnit.GetAttackDamage();
  // Reach needs an upgrade record and must exceed 1. A base range of 4 with factor 1.25 and bonus
  // 1 gives 6 and counts; exactly 1 does not.
  if (inUnit.mClassUpgrade != nullptr &&
      theClass->mBaseRange * inUnit.mClassUpgrade->mRangeFactor + inUnit.mClassUpgrade->mRangeBonus > 1.0f) {
    ++t.mLongReach;
  }
}

void KDCPAttackSubGroup::RecountTargetTally() {
  // TallyUnit only adds, so the tally must start from zero. Only mTargets is counted.
  mTargetTally = KDCPASGTargetTally{};
  for (auto r = mTargets.rbegin(); r != mTargets.rend(); ++r) {
    if ((*r)->GetUnit() != nullptr) TallyUnit(*(*r)->GetUnit());
  }
}

void KDCPAttackSubGroup::AssignAirPrejudices() {
  KDCPAttackSubGroupUnitPrejudice a, b, c;
  a.mArmourCategory = 36;
  b.mAIKind = 13;
  c.mAIKind = 14;
  // Both chances are drawn once per call and shared by all controllers, so the share of units
  // given a prejudice varies from one assignment to the next.
  const float theChanceB = KDCPASGRandomFloatInRange(0.15f, 0.4f);
  const float theChanceC = KDCPASGRandomFloatInRange(0.35f, 0.7f);
  std::vector<KDCPAttackSubGroupUnit*> theOne, theThree;
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    // Clearing comes before the skip below, so controllers that are passed over lose their old
    // prejudices too.
    theController->mPrejudices.clear();
    const KDComplexUnit* const theUnit = theController->mUnit;
    // The loops below use the unit and its class without testing them again, so they rely on this
    // check.
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr || KDCPAIValues(*theUnit->mUnitClass).mReturnsToPool != 0) continue;
    if (theController->mControllerKind == 1) theOne.push_back(theController);
    if (theController->mControllerKind == 3) theThree.push_back(theController);
  }
  for (auto i = theOne.rbegin(); i != theOne.rend(); ++i) {
    const int32_t theWeapon = (*i)->mUnit->mUnitClass->mToHitRow;
    // The two rolls are independent, so a controller may get both records, one or none. A random
    // number is drawn only if the weapon's to-hit value is above zero; swapping the tests would
    // change the sequence of draws.
    if (KDWeaponToHit::Get(36, theWeapon) > 0.0f && KDCPASGRandomFloat() <= 0.1f) (*i)->mPrejudices.push_back(a);
    if (KDWeaponToHit::Get(32, theWeapon) > 0.0f && KDCPASGRandomFloat() <= theChanceB) (*i)->mPrejudices.push_back(b);
  }
  for (auto i = theThree.rbegin(); i != theThree.rend(); ++i) {
    const int32_t theWeapon = (*i)->mUnit->mUnitClass->mToHitRow;
    if (KDWeaponToHit::Get(20, theWeapon) > 0.0f && KDCPASGRandomFloat() <= theChanceC) (*i)->mPrejudices.push_back(c);
  }
}

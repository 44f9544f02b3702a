// The direct unit class: a lasting change of a player's class record, or
// defection of part of a player's units of one class.
#include "kadrel/calamities/KDCCDirectUnitClass.h"

#include <algorithm>
#include <cmath>

#include "engine/se/SESMInstanceNode.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitConversion.h"

namespace {

// Changes one player's units by class, once per calamity, in the first update. Types 49 and 99
// gather the units of the target's class, shuffle them and convert a share; the other types write
// a flag, value or technology link into the owner's class record, which HasClassChange can read
// back. mBool1 marks the work as done, and ReplaceUnit uses it to repeat a record change for a
// unit that takes the target's place.
constexpr uint32_t kDirectClassForestBit = 14;
// ChangeClassRecord writes the technology into this slot and HasClassChange looks for it there, so
// both must use the same one.
constexpr uint32_t kDirectClassTechSlot = 7;
constexpr int32_t kDirectClassTechnology = 9406;

/// The record byte each flag-setting type sets.
int32_t PowerFlagOffsetOfType(int32_t inType) {
  // Types 44, 45 and 52 have no byte here because they change other fields of the record.
  // ChangeClassRecord repeats 440 and 438 as plain numbers, which must stay in step with this
  // table.
  switch (inType) {
    case 46: return 439;
    case 47: return 440;
    case 48: return 441;
    case 50: return 442;
    case 51: return 438;
    case 54: return 436;
    default: return -1;
  }
}

bool TestPowerFlag(KDUnitClassUpgrade& ioRecord, int32_t inType) {
  const uint8_t* const theFlag = ioRecord.GetPowerFlag(PowerFlagOffsetOfType(inType));
  return theFlag != nullptr && *theFlag != 0;
}

void SetPowerFlag(KDUnitClassUpgrade* ioRecord, int32_t inOffset) {
  if (uint8_t* const theFlag = ioRecord != nullptr ? ioRecord->GetPowerFlag(inOffset) : nullptr; theFlag != nullptr) {
    *theFlag = 1;
  }
}

// A null result covers a unit without an owner or class as well as a missing record, so a caller
// that gets a record may use the unit's class.
KDUnitClassUpgrade* ClassRecordOfUnit(const KDUnit& inUnit) {
  const KDPlayer* const theOwner = inUnit.GetOwner();
  return theOwner != nullptr && inUnit.mUnitClass != nullptr ? theOwner->GetClassUpgrade(inUnit.mUnitClass->mClassID)
                                                             : nullptr;
}

class KDDefectorCollector : public KDUnitFunctor {
 public:
  // Keeps a reference to the caller's list, which must outlive the collector.
  KDDefectorCollector(const KDUnitClass* inClass, const KDUnitClass* inCounterpart, std::vector<KDComplexUnit*>& outUnits)
      : mClass(inClass), mCounterpart(inCounterpart), mUnits(outUnits) {}
  void VisitUnit(KDUnit&) override {}
  void VisitComplexUnit(KDComplexUnit& ioUnit) override {
    KDUnitClass* const theClass = ioUnit.mUnitClass;
    // Units that are dead or held inside another unit are left out, so they neither defect nor
    // raise the number that the share is taken from.
    if (ioUnit.mHitPoints <= 0 || ioUnit.mContainer != nullptr || theClass == nullptr) return;
    if (theClass != mClass && (mCounterpart == nullptr || theClass != mCounterpart)) return;
    // Asked without an attacker, so that only the class decides.
    if (KDCanAttackUnit(nullptr, theClass)) mUnits.push_back(&ioUnit);
  }

 private:
  const KDUnitClass* mClass;
  const KDUnitClass* mCounterpart;
  std::vector<KDComplexUnit*>& mUnits;
};

}  // namespace

void KDUUFOAddForestWalkingToUnit::VisitComplexUnit(KDComplexUnit& ioUnit) {
  // A class ID of 0 applies the value to the units of every class.
  if (mClassID == 0 || (ioUnit.mUnitClass != nullptr && ioUnit.mUnitClass->mClassID == mClassID)) {
    ioUnit.mForestWalking = mValue;
  }
}

void KDCCDirectUnitClass::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  CopyCommonFields(inRecord);
  for (uint32_t i = 0; i < 2; ++i) mSounds[i] = KDCalamityRecordSound(inRecord, i);
  // The first parameter depends on the type: the share of defectors for 49 and 99, the value
  // stored in the record for 44 and 51.
  for (uint32_t i = 0; i < 5; ++i) mFloatParameters[i] = inRecord.GetFloat(kKindParameters, i);
  for (uint32_t i = 0; i < 4; ++i) mFlags[i] = inRecord.GetByte(kKindFlags, i);
  for (uint32_t i = 0; i < 5; ++i) mIntegerParameters[i] = inRecord.GetInt32(kKindIntegers, i);
}

void KDCCDirectUnitClass::PrepareCalamity(KDCalamity& ioCalamity) { ioCalamity.mBool1 = 0; }

bool KDCCDirectUnitClass::Start(KDCalamity& ioCalamity) {
  if (ioCalamity.mTargetUnit == nullptr) return false;
  // The defection types play their first sound as a one-shot that is not tied to the calamity; the
  // others start it on the calamity.
  if (mType == 49 || mType == 99) {
    if (mSounds[0] != nullptr) mSounds[0]->PlayOneShotDefault();
  } else {
    KDStartCalamitySound(ioCalamity, mSounds[0]);
  }
  return true;
}

int32_t KDCCDirectUnitClass::Update(KDCalamity& ioCalamity, float inElapsed) {
  // The status is kept and returned last, so a calamity whose time is up in its very first update
  // still does its work.
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, -1);
  if (mSounds[1] != nullptr) UpdateSound(ioCalamity, -1.0f, true);
  // Prepared as 0, so the work is done in the first update alone; the later ones only run down the
  // time and keep the second sound going.
  if (ioCalamity.mBool1 == 0) {
    ioCalamity.mBool1 = 1;
    if (mType == 49 || mType == 99) {
      ConvertDefectors(ioCalamity);
    } else if (ioCalamity.mTargetUnit != nullptr) {
      ChangeClassRecord(*ioCalamity.mTargetUnit);
    }
    if (mSounds[1] != nullptr) mSounds[1]->StartInstanceID();
  }
  return theStatus;
}

void KDCCDirectUnitClass::CollectDefectors(const KDUnit& inTarget, std::vector<KDComplexUnit*>& outUnits) const {
  outUnits.clear();
  const KDPlayer* const theOwner = inTarget.GetOwner();
  const KDUnitClass* const theClass = inTarget.mUnitClass;
  if (theOwner == nullptr || theClass == nullptr) return;
  // A class without the water bit also brings in the class mPackedClass names, so units of both
  // form one pool. A class with the bit stands alone.
  const KDUnitClass* const theCounterpart =
      (theClass->mMovementDomain & kkdmdWater) == 0 ? theClass->mPackedClass.Get() : nullptr;
  KDDefectorCollector theCollector(theClass, theCounterpart, outUnits);
  KDForEachUnitOfPlayer(*theOwner, theCollector, false);
  // ConvertDefectors takes units from the front of the list, so this order decides who defects.
  KDShuffleSynchronized(outUnits);
}

// Rounds up and takes at least one unit if there are any: 7 units at a share of 0.25 give 1.75 and
// so 2, and a share of 0 still gives 1.
uint32_t KDCCDirectUnitClass::GetDefectorCount(uint32_t inTaken) const {
  if (inTaken == 0) return 0;
  // The finite test comes first because clamp lets NaN through, and casting NaN to an integer is
  // undefined.
  const float theShare = std::isfinite(mFloatParameters[0]) ? std::clamp(mFloatParameters[0], 0.0f, 1.0f) : 0.0f;
  const auto theCount = static_cast<uint32_t>(std::ceil(static_cast<float>(inTaken) * theShare));
  // The lower bound of 1 needs inTaken to be at least 1, which the early return ensures; clamp is
  // undefined when its bounds cross.
  return std::clamp(theCount, 1u, inTaken);
}

void KDCCDirectUnitClass::ConvertDefectors(KDCalamity& ioCalamity) {
  if (ioCalamity.mTargetUnit == nullptr) return;
  std::vector<KDComplexUnit*> theUnits;
  CollectDefectors(*ioCalamity.mTargetUnit, theUnits);
  // A conversion replaces the unit object: hold each until its turn.
  for (KDComplexUnit* const theUnit : theUnits) theUnit->Reference();
  const uint32_t theCount = GetDefectorCount(static_cast<uint32_t>(theUnits.size()));
  const int32_t theEvent = KDGetCalamityAffectedEffect(mType);
  for (uint32_t i = 0; i < theCount; ++i) {
    KDComplexUnit* const theUnit = theUnits[i];
    // A unit that has lost its hit points since it was collected uses up its place; no other is
    // taken instead.
    if (theUnit->mHitPoints <= 0) continue;
    KDStartCalamityUnitEffect(theUnit, theEvent);
    KDComplexUnit* const theNew =
        KDConvertUnitToPlayer(theUnit, static_cast<uint32_t>(std::max(ioCalamity.mPlayerNumber, 0)), true, true, false);
    // The effect is stopped on the replacement if there is one, otherwise on the old unit, which
    // the reference taken above keeps valid.
    KDStopCalamityUnitEffect(theNew != nullptr ? theNew : theUnit, theEvent);
  }
  // Covers the whole list and not just the first theCount units, because all of them were
  // referenced.
  for (KDComplexUnit* const theUnit : theUnits) theUnit->Dereference();
}

void KDCCDirectUnitClass::ChangeClassRecord(KDUnit& ioUnit) {
  KDUnitClassUpgrade* const theRecord = ClassRecordOfUnit(ioUnit);
  KDPlayer* const theOwner = ioUnit.GetOwner();
  // A record also proves that the unit has a class, which the cases below use without a further
  // test.
  if (theRecord == nullptr || theOwner == nullptr) return;
  switch (mType) {
    case 44:
      // HasClassChange reads any value but 0 as changed, so a parameter of 0 leaves no trace
      // there.
      theRecord->mPowerValueA = mFloatParameters[0];
      break;
    case 45:
      theRecord->SetLinkedTech(theOwner, kDirectClassTechSlot, kDirectClassTechnology);
      break;
    case 47:
      // A target of kind 6 or 22 spreads the flag to all the owner's classes with ability 1071;
      // its own class gets it only by passing the same test.
      if (ioUnit.mUnitClass->mKind == 6 || ioUnit.mUnitClass->mKind == 22) {
        for (uint32_t i = 0; i < theOwner->mUnitClassUpgrades.size(); ++i) {
          KDUnitClassUpgrade* const theOther = theOwner->mUnitClassUpgrades[i];
          if (theOther != nullptr && theOther->GetClass().TestAbility(1071)) SetPowerFlag(theOther, 440);
        }
      } else {
        SetPowerFlag(theRecord, 440);
      }
      break;
    case 51:
      SetPowerFlag(theRecord, 438);
      theRecord->mPowerValueB = mFloatParameters[0];
      break;
    case 52: {
      theRecord->mFlagWord |= 1u << kDirectClassForestBit;
      // The record bit does not touch units already in the world, so the functor sets the value in
      // each of the owner's units of this class.
      KDUUFOAddForestWalkingToUnit theFunctor(ioUnit.mUnitClass->mClassID, 1);
      KDForEachUnitOfPlayer(*theOwner, theFunctor, false);
      break;
    }
    // Reached by the flag types without a case of their own: 46, 48, 50 and 54.
    default:
      SetPowerFlag(theRecord, PowerFlagOffsetOfType(mType));
      break;
  }
}

bool KDCCDirectUnitClass::HasClassChange(int32_t inType, KDUnitClassUpgrade* inRecord, const KDPlayer* inPlayer) {
  if (inRecord == nullptr) return false;
  switch (inType) {
    case 44: return inRecord->mPowerValueA != 0.0f;
    case 45: {
      // Must come first: it has already found the tree and the node, so the tree can be used below
      // without a null test.
      if (!IsUnitClassAvailable(inRecord, kDirectClassTechSlot, inPlayer)) return false;
      const KDTechTree* const theTree = inPlayer != nullptr ? inPlayer->mTechTree.get() : &gTechTree;
      const KDTechTreeNode* const theNode = theTree->GetDatabaseRecord(inRecord->mLinkedTechIDs[kDirectClassTechSlot]);
      return theNode != nullptr && theNode->mData != nullptr && theNode->mData->mCommand == 47;
    }
    // The shift binds before the mask, so this tests bit 14, worth 16384, the one type 52 sets.
    case 52: return (inRecord->mFlagWord >> kDirectClassForestBit & 1u) != 0;
    default: return TestPowerFlag(*inRecord, inType);
  }
}

bool KDCCDirectUnitClass::IsUnitClassAvailable(const KDUnitClassUpgrade* inRecord, uint32_t inSlot,
                                               const KDPlayer* inPlayer) {
  if (inRecord == nullptr || inSlot >= inRecord->mLinkedTechIDs.size()) return false;
  const int32_t theID = inRecord->mLinkedTechIDs[inSlot];
  if (theID == kkdNoTechnology) return false;
  const KDTechTree* const theTree = inPlayer != nullptr ? inPlayer->mTechTree.get() : &gTechTree;
  const KDTechTreeNode* const theNode = theTree != nullptr ? theTree->GetDatabaseRecord(theID) : nullptr;
  if (theNode == nullptr || theNode->GetKind() != 3) return false;
  // Without a player the epoch is not compared. With one, a node of epoch 3 is refused while the
  // tree is at 2 and accepted from 3 on.
  return inPlayer == nullptr || theTree->mCurrentEpoch >= theNode->mEpoch;
}

void KDCCDirectUnitClass::Finish(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
}

void KDCCDirectUnitClass::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  // Compared before the references are swapped, since afterwards mTargetUnit may no longer name
  // the old unit.
  const bool theTarget = inOld != nullptr && inOld == ioCalamity.mTargetUnit;
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
  // The replacement may have another class or owner and so another record, which needs the change
  // too. Before the first update there is nothing to repeat, and a defection is never run again.
  if (theTarget && inNew != nullptr && ioCalamity.mBool1 != 0 && mType != 49 && mType != 99) ChangeClassRecord(*inNew);
}

bool KDCCDirectUnitClass::IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) {
  return inTarget != nullptr && inTarget->mComplexUnit != nullptr && KDInCalamityTargetSet(*this, inTarget) &&
         KDCanAttackUnit(inCaster, inTarget->mUnitClass);
}

void KDCCDirectUnitClass::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  // Must name the same sounds as the release below, so that each acquire is matched.
  KDAcquireCalamitySounds({mSounds[0], mSounds[1]});
}

void KDCCDirectUnitClass::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mSounds[0], mSounds[1]});
}

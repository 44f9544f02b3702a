// The computer player's saved record, its repair after loading, its part of
// the game checksum and its out-of-sync dump. Game times marked relative are
// saved as the difference to the game clock and made absolute again by the
// repair.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDComputerPlayerFields.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {
/// Versions from which the record holds its later fields.
struct KDCPVersion {
  uint32_t mMajor;
  uint32_t mMinor;
};
constexpr KDCPVersion kkdcpvMapKind{2, 4};
constexpr KDCPVersion kkdcpvPersonality{2, 13};
constexpr KDCPVersion kkdcpvResignationTime{2, 16};
/// The last-attack and population-limit times, redrawn after an older load.
constexpr KDCPVersion kkdcpvThinkTimes{2, 26};
// Bytes one favourites entry takes in the record, a class and an epoch. It bounds the count before
// the list is sized, so it must follow what PersistComputerPlayer writes.
constexpr uint32_t kkdcpFavoriteSize = 8;
// Bytes of one unit kind entry: its value, two percentages and count.
constexpr uint32_t kkdcpUnitKindSize = 16;
/// Above this a saved distance is a square from before it was rooted.
constexpr int32_t kkdcpRootedDistanceLimit = 25;

bool IsRecordAtLeast(uint32_t inMajor, uint32_t inMinor, KDCPVersion inVersion) {
  // Minors are compared as whole numbers, not as decimals: 2.4 is older than 2.13, and 3.0 is
  // newer than 2.26 because its major is higher.
  return inMajor > inVersion.mMajor || (inMajor == inVersion.mMajor && inMinor >= inVersion.mMinor);
}

ESResult WriteField(const KDComputerPlayer& inPlayer, const KDCPField& inField, FSBasicFile& outFile) {
  // The kind tells which of the four member pointers is set. The other three are null and must not
  // be followed, so the switch has to agree with the constructors of KDCPField.
  switch (inField.mKind) {
    case KDCPField::kInt: return outFile.Write(inPlayer.*inField.mInt);
    case KDCPField::kFloat: return outFile.Write(inPlayer.*inField.mFloat);
    case KDCPField::kWide: return outFile.Write(inPlayer.*inField.mWide);
    case KDCPField::kFlag: return outFile.Write(inPlayer.*inField.mFlag);
  }
  return keseFailed;
}

ESResult ReadField(KDComputerPlayer& ioPlayer, const KDCPField& inField, FSBasicFile& inFile) {
  // This mirrors WriteField case by case. Both must use the same width for a kind, or every field
  // after it would be read from the wrong place.
  switch (inField.mKind) {
    case KDCPField::kInt: return inFile.Read(ioPlayer.*inField.mInt);
    case KDCPField::kFloat: return inFile.Read(ioPlayer.*inField.mFloat);
    case KDCPField::kWide: return inFile.Read(ioPlayer.*inField.mWide);
    case KDCPField::kFlag: return inFile.Read(ioPlayer.*inField.mFlag);
  }
  return keseFailed;
}

/// The field's 32-bit words summed: floats by their bits, wide values by
/// both halves, flags by their byte.
uint32_t FieldWords(const KDComputerPlayer& inPlayer, const KDCPField& inField) {
  switch (inField.mKind) {
    case KDCPField::kInt: return static_cast<uint32_t>(inPlayer.*inField.mInt);
    case KDCPField::kFloat: {
      uint32_t theBits = 0;
      const float theValue = inPlayer.*inField.mFloat;
      // Copying the bits compares floats exactly, so even a difference in the last bit changes the
      // sum.
      std::memcpy(&theBits, &theValue, sizeof theBits);
      return theBits;
    }
    case KDCPField::kWide: {
      const auto theValue = static_cast<uint64_t>(inPlayer.*inField.mWide);
      // Both halves count, so a difference above the low 32 bits is seen too: a high half of 1 and
      // a low half of 2 give 3.
      return static_cast<uint32_t>(theValue) + static_cast<uint32_t>(theValue >> 32);
    }
    case KDCPField::kFlag: return inPlayer.*inField.mFlag;
  }
  return 0;
}

/// A run of fields, stopping at the first failure.
template <class Step>
ESResult ForRun(uint32_t inStep, Step inOne) {
  ESResult theResult = keseOK;
  for (const KDCPField& theField : KDCPRecordRun(inStep)) {
    // After a failure the remaining fields are passed over and the first error is the one
    // returned. An empty run succeeds.
    if (theResult == keseOK) theResult = inOne(theField);
  }
  return theResult;
}

/// Reads a count and refuses one whose records the rest of the file cannot
/// hold, before anything is made for them.
ESResult ReadBoundedCount(FSBasicFile& inFile, uint32_t inRecordSize, uint32_t& outCount) {
  ESResult theResult = inFile.Read(outCount);
  // Dividing the remaining bytes avoids the overflow that multiplying the count could bring. With
  // 100 bytes left and records of 16, a count of 6 passes and 7 is refused. A refused count still
  // stands in outCount, so callers must look at the result first.
  if (theResult == keseOK && outCount > inFile.GetRemaining() / inRecordSize) theResult = keseCorruptData;
  return theResult;
}
}  // namespace


// ------------------------------------------------------------ the record
ESResult KDComputerPlayer::PersistComputerPlayer(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  // The order of the writes is the format. RestoreComputerPlayer reads the same sequence, so a
  // field added, moved or widened here needs the same change there. Once a step fails, each later
  // one is skipped and the first error is returned.
  const uint32_t theNow = KDGetGameClock();
  // The difference is taken in unsigned arithmetic, which wraps instead of overflowing. At clock
  // 5000 a time of 5300 is saved as 300, and one already past at 4800 as -200.
  const auto Relative = [theNow](int32_t inTime) { return static_cast<int32_t>(static_cast<uint32_t>(inTime) - theNow); };
  const auto Run = [&](uint32_t inStep) {
    return ForRun(inStep, [&](const KDCPField& inField) { return WriteField(*this, inField, outFile); });
  };
  ESResult r = mCombatManager->Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = mCivilizationManager->Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = mExplorationManager->Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = outFile.Write(mVictoryCondition);
  if (r == keseOK) r = outFile.Write(mLandFavorite);
  if (r == keseOK) r = outFile.Write(Relative(mNextTimeForAdjustingSpendingDecisions));
  for (uint8_t theFlag : {mSpendingDecisionTimerSet, mBuildingsUnderAttack, mCitizensUnderAttack, mInitialTimerSet}) {
    if (r == keseOK) r = outFile.Write(theFlag);
  }
  if (r == keseOK) r = outFile.Write(Relative(mNextTimeForCombat));
  if (r == keseOK) r = outFile.Write(mActiveComputerPlayer);
  // The count goes ahead of the centres because the restore needs it to check the size and to make
  // the objects.
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mResourceCenters.size()));
  for (const auto& theCenter : mResourceCenters) {
    if (r == keseOK) r = theCenter->Persist(inMajor, inMinor, outFile);
  }
  if (r == keseOK) r = outFile.Write(mFavorFishingOverFarming);
  // The numbered runs come from KDCPRecordRun, so their fields are listed once for saving and
  // loading. Times saved as differences are written by hand between the runs, since a run writes
  // its values as they stand.
  for (uint32_t theStep : {8u, 9u, 10u}) {
    if (r == keseOK) r = Run(theStep);
  }
  if (r == keseOK) r = outFile.Write(Relative(mNextTimeForExpansion));
  if (r == keseOK) r = Run(12);
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mFavoritesHistory.size()));
  for (const auto& [theClass, theEpoch] : mFavoritesHistory) {
    if (r == keseOK) r = outFile.Write(theClass);
    if (r == keseOK) r = outFile.Write(theEpoch);
  }
  if (r == keseOK) r = outFile.Write(mMaxFlamethrowers);
  if (r == keseOK) r = outFile.Write(mFirstAttackComplete);
  if (r == keseOK) r = Run(16);
  // The restore reads this word and drops it. It has to stay, or everything after it would shift
  // by four bytes.
  if (r == keseOK) r = outFile.Write(int32_t{0});  // reserved
  if (r == keseOK) r = Run(18);
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mUnitKindTuning.size()));
  for (const KDCPUnitKindTuning& theKind : mUnitKindTuning) {
    if (r == keseOK) r = outFile.Write(theKind.mValue);
    if (r == keseOK) r = outFile.Write(theKind.mPercent);
    if (r == keseOK) r = outFile.Write(theKind.mSecondPercent);
    if (r == keseOK) r = outFile.Write(theKind.mCount);
  }
  if (r == keseOK) r = outFile.Write(mDropoffBonusApplies);
  if (r == keseOK) r = outFile.Write(mNextExpansionDistance);
  if (r == keseOK) r = outFile.Write(mExpansionAmount);
  if (r == keseOK) r = mSpecialPowersManager->Persist(inMajor, inMinor, outFile);
  for (float theValue : {mResignationPercentEasy, mResignationPercentMedium, mResignationPercentHard}) {
    if (r == keseOK) r = outFile.Write(theValue);
  }
  if (r == keseOK) r = outFile.Write(mResignationCheckEnabled);
  if (r == keseOK) r = outFile.Write(mMapKind);
  if (r == keseOK) r = outFile.Write(mPersonalityFactorB);
  if (r == keseOK) r = outFile.Write(mPersonalityFactorA);
  if (r == keseOK) r = outFile.Write(Relative(mResignationCheckTime));
  // The restore makes the same version test, so both sides agree on whether the record ends before
  // these two times.
  if (r == keseOK && IsRecordAtLeast(inMajor, inMinor, kkdcpvThinkTimes)) {
    r = outFile.Write(Relative(mLastAttackTime));
    if (r == keseOK) r = outFile.Write(Relative(mNextTimeForPopLimitAdjustment));
  }
  return r;
}

ESResult KDComputerPlayer::RestoreComputerPlayer(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // Reading leaves the relative times as differences and the pointers unrepaired. The player is
  // usable only after RepairComputerPlayer has run with the same version numbers.
  const auto Run = [&](uint32_t inStep) {
    return ForRun(inStep, [&](const KDCPField& inField) { return ReadField(*this, inField, inFile); });
  };
  ESResult r = mCombatManager->Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = mCivilizationManager->Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = mExplorationManager->Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = inFile.Read(mVictoryCondition);
  if (r == keseOK) r = inFile.Read(mLandFavorite);
  if (r == keseOK) r = inFile.Read(mNextTimeForAdjustingSpendingDecisions);
  for (uint8_t* theFlag : {&mSpendingDecisionTimerSet, &mBuildingsUnderAttack, &mCitizensUnderAttack, &mInitialTimerSet}) {
    if (r == keseOK) r = inFile.Read(*theFlag);
  }
  if (r == keseOK) r = inFile.Read(mNextTimeForCombat);
  if (r == keseOK) r = inFile.Read(mActiveComputerPlayer);
  uint32_t theCount = 0;
  if (r == keseOK) r = ReadBoundedCount(inFile, KDCPResourceCenter::kRecordSize, theCount);
  // The old centres are dropped only once the new count has been read and accepted; a failure
  // before this point leaves them as they were.
  if (r == keseOK) mResourceCenters.clear();
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    // A centre whose own record fails is kept, as made.
    mResourceCenters.push_back(std::make_unique<KDCPResourceCenter>(this));
    r = mResourceCenters.back()->Restore(inMajor, inMinor, inFile);
  }
  if (r == keseOK) r = inFile.Read(mFavorFishingOverFarming);
  for (uint32_t theStep : {8u, 9u, 10u}) {
    if (r == keseOK) r = Run(theStep);
  }
  if (r == keseOK) r = inFile.Read(mNextTimeForExpansion);
  if (r == keseOK) r = Run(12);
  if (r == keseOK) r = ReadBoundedCount(inFile, kkdcpFavoriteSize, theCount);
  // All entries are made as zeros first and then filled in place, so a failure midway leaves the
  // rest at zero and not undefined.
  if (r == keseOK) mFavoritesHistory.assign(theCount, {0, 0});
  for (auto& [theClass, theEpoch] : mFavoritesHistory) {
    if (r == keseOK) r = inFile.Read(theClass);
    if (r == keseOK) r = inFile.Read(theEpoch);
  }
  if (r == keseOK) r = inFile.Read(mMaxFlamethrowers);
  if (r == keseOK) r = inFile.Read(mFirstAttackComplete);
  if (r == keseOK) r = Run(16);
  int32_t theReserved = 0;
  if (r == keseOK) r = inFile.Read(theReserved);
  if (r == keseOK) r = Run(18);
  if (r == keseOK) r = ReadBoundedCount(inFile, kkdcpUnitKindSize, theCount);
  // The list grows to hold the saved entries but is not cut down. With six entries present and
  // four saved, the last two keep the values they had.
  if (r == keseOK && mUnitKindTuning.size() < theCount) mUnitKindTuning.resize(theCount);
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    KDCPUnitKindTuning& theKind = mUnitKindTuning[i];
    r = inFile.Read(theKind.mValue);
    if (r == keseOK) r = inFile.Read(theKind.mPercent);
    if (r == keseOK) r = inFile.Read(theKind.mSecondPercent);
    if (r == keseOK) r = inFile.Read(theKind.mCount);
  }
  if (r == keseOK) r = inFile.Read(mDropoffBonusApplies);
  if (r == keseOK) r = inFile.Read(mNextExpansionDistance);
  if (r == keseOK) r = inFile.Read(mExpansionAmount);
  if (r == keseOK) r = mSpecialPowersManager->Restore(inMajor, inMinor, inFile);
  for (float* theValue : {&mResignationPercentEasy, &mResignationPercentMedium, &mResignationPercentHard}) {
    if (r == keseOK) r = inFile.Read(*theValue);
  }
  if (r == keseOK) r = inFile.Read(mResignationCheckEnabled);
  // When the record is too old for a field nothing is read, and the member keeps the value it had
  // before the load. The tests follow the order of the fields, oldest addition first.
  if (r == keseOK && IsRecordAtLeast(inMajor, inMinor, kkdcpvMapKind)) r = inFile.Read(mMapKind);
  if (r == keseOK && IsRecordAtLeast(inMajor, inMinor, kkdcpvPersonality)) {
    r = inFile.Read(mPersonalityFactorB);
    if (r == keseOK) r = inFile.Read(mPersonalityFactorA);
  }
  if (r == keseOK && IsRecordAtLeast(inMajor, inMinor, kkdcpvResignationTime)) r = inFile.Read(mResignationCheckTime);
  if (r == keseOK && IsRecordAtLeast(inMajor, inMinor, kkdcpvThinkTimes)) {
    r = inFile.Read(mLastAttackTime);
    if (r == keseOK) r = inFile.Read(mNextTimeForPopLimitAdjustment);
  }
  return r;
}

ESResult KDComputerPlayer::RepairComputerPlayer(uint32_t inMajor, uint32_t inMinor) {
  // This is the second half of loading, run after RestoreComputerPlayer. It must run once for each
  // load: a second pass would add the clock to the times again.
  const uint32_t theNow = KDGetGameClock();
  const auto Absolute = [theNow](int32_t& ioTime) {
    // This is the reverse of the saving: a stored 300 becomes 9300 when the clock stands at 9000.
    // The unsigned sum wraps where a signed one could overflow.
    ioTime = static_cast<int32_t>(static_cast<uint32_t>(ioTime) + theNow);
  };
  ESResult r = mCombatManager->RepairPointers(inMajor, inMinor);
  if (r == keseOK) r = mExplorationManager->RepairPointers(inMajor, inMinor);
  if (r == keseOK) r = mCivilizationManager->RepairPointers(inMajor, inMinor);
  if (r == keseOK) {
    Absolute(mNextTimeForCombat);
    for (const auto& theCenter : mResourceCenters) {
      if (r == keseOK) r = theCenter->RepairPointers(inMajor, inMinor);
    }
    if (r == keseOK) Absolute(mNextTimeForExpansion);
  }
  // A loaded minimum above its maximum is lowered to it: 12 and 10 become 10 and 10. This is done
  // even when a manager's repair has failed.
  mAttackFrequencyStartingMinimum = std::min(mAttackFrequencyStartingMinimum, mAttackFrequencyStartingMaximum);
  mAttackFrequencyOverallMinimum = std::min(mAttackFrequencyOverallMinimum, mAttackFrequencyOverallMaximum);
  if (r == keseOK) {
    // Saves hold the rooted distance, older ones its square. A value the
    // tables give this player now is rooted already; rooting it again would
    // shrink a large table value at every load.
    const float theTable = std::trunc(KDComputerPlayerBehaviorTable::GetAdjusted(
        14, KDComputerPlayerBehaviorTable::kSlotA, GetCivilizationNumber()));
    const int32_t theCurrent = KDCPRoundHalfUp(std::sqrt(theTable));
    // With a table value of 400 the rooted distance is 20. A saved 400 differs from 20 and is
    // above 25, so it becomes 20; a saved 20 is left alone. Values up to 25 are taken as rooted
    // already.
    if (mResourceToDropoffMaximumDistance != theCurrent && mResourceToDropoffMaximumDistance > kkdcpRootedDistanceLimit)
      mResourceToDropoffMaximumDistance =
          KDCPRoundHalfUp(std::sqrt(static_cast<float>(mResourceToDropoffMaximumDistance)));
  }
  // Not in the record: a computer player clears the flag at its first
  // think with units and never sets it again, so the centres came back as
  // they stood; asking for a refresh would make a game that was saved and
  // loaded play apart from one that never stopped.
  mUpdateResourceCenters = mInitialTimerSet != 0 && mHasLeft == 0 && GetUnitCount() != 0 ? 0 : 1;
  // A favourite whose class is gone is chosen again; when the new choice
  // does not exist either, the default of its domain serves. A favourite
  // still at its default was never drawn or found nothing to draw, and
  // stays: drawing it again at every load would grow the history and move
  // the synchronized draws, so that a loaded game would play apart from
  // one that never stopped.
  const auto Exists = [](int32_t inClass) {
    // The negative test must come first, since the cast would turn -1 into a huge number, and the
    // range test must come before the table is indexed.
    return inClass >= 0 && static_cast<uint32_t>(inClass) < kkdUnitClassCount && gUnitClasses[inClass] != nullptr;
  };
  // The favourite passed in must be the member that the passed method sets. It is held by
  // reference, so the second test sees the new choice and not the old one.
  const auto ChooseAgain = [this, &Exists](int32_t& ioFavorite, int32_t inDefault, void (KDComputerPlayer::*inChoose)()) {
    if (ioFavorite == inDefault || Exists(ioFavorite)) return;
    (this->*inChoose)();
    if (!Exists(ioFavorite)) ioFavorite = inDefault;
  };
  // The order of these three calls matters, because each may use synchronized draws and every
  // machine has to make them in the same sequence.
  ChooseAgain(mAirFavorite, kDefaultAirFavorite, &KDComputerPlayer::ChooseAirFavorite);
  ChooseAgain(mLandFavorite, kDefaultLandFavorite, &KDComputerPlayer::ChooseLandFavorite);
  ChooseAgain(mSeaFavorite, kDefaultSeaFavorite, &KDComputerPlayer::ChooseSeaFavorite);
  // The type follows from the player's number and lies between 0 and 9, so player 13 gets 3.
  // Whatever stood there before is overwritten, and the interaction manager is told if there is
  // one.
  mPersonalityType = static_cast<int32_t>(mNumber % 10);
  if (mInteractionManager != nullptr) mInteractionManager->SetPersonalityType(mPersonalityType);
  if (r == keseOK) {
    Absolute(mNextTimeForAdjustingSpendingDecisions);
    r = mSpecialPowersManager->RepairPointers(inMajor, inMinor);
  }
  if (r == keseOK) Absolute(mResignationCheckTime);
  // The same test as in the restore: in an older record these two times were not read, so there is
  // no saved difference to convert.
  if (r == keseOK && IsRecordAtLeast(inMajor, inMinor, kkdcpvThinkTimes)) {
    Absolute(mLastAttackTime);
    Absolute(mNextTimeForPopLimitAdjustment);
  }
  return r;
}

// ------------------------------------------------------ checksum and dump
int32_t KDComputerPlayer::GetSyncValue(uint32_t inFlags) const {
  // The sum is unsigned so that it may wrap; the order in which the parts are added does not
  // change it.
  uint32_t theSum = 0;
  bool theFlags = false;
  for (const KDCPNamedField& theNamed : KDCPDumpFields()) {
    // The first flag in the dump list ends the summing of other kinds. A number placed after it is
    // still dumped but no longer checked, so a new checksummed number belongs before the flags.
    if (theNamed.mField.mKind == KDCPField::kFlag) {
      theFlags = true;
      // Only a flag of exactly 1 counts, the same rule by which the dump prints it.
      theSum += this->*theNamed.mField.mFlag == 1 ? 1u : 0u;
    } else if (!theFlags) {
      theSum += FieldWords(*this, theNamed.mField);
    }
  }
  theSum += mCivilizationManager->GetChecksum();
  theSum += mCombatManager->GetChecksum() + mExplorationManager->GetChecksum();
  theSum += mSpecialPowersManager->GetChecksum();
  theSum += static_cast<uint32_t>(KDPlayer::GetSyncValue(inFlags));
  return static_cast<int32_t>(theSum);
}

void KDComputerPlayer::DumpOOSInformation(std::string& ioText, uint32_t inFlags) const {
  // A line longer than the buffer is cut short by snprintf and not written past its end; it would
  // then lose its line break.
  char theLine[160];
  for (const KDCPNamedField& theNamed : KDCPDumpFields()) {
    const KDCPField& f = theNamed.mField;
    switch (f.mKind) {
      case KDCPField::kInt:
        std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP: %s: %d\n", theNamed.mName, this->*f.mInt);
        break;
      case KDCPField::kFloat:
        // Six decimals are printed while the checksum uses the exact bits, so two machines can
        // disagree on the sum and still show the same text here.
        std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP: %s: %6.6f\n", theNamed.mName,
                      static_cast<double>(this->*f.mFloat));
        break;
      case KDCPField::kWide:
        std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP: %s: %" PRId64 "\n", theNamed.mName, this->*f.mWide);
        break;
      case KDCPField::kFlag:
        std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP: %s: %d\n", theNamed.mName,
                      this->*f.mFlag == 1 ? 1 : 0);
        break;
    }
    ioText += theLine;
  }
  // The managers append their own parts to the same text, and the base player's part comes last.
  // Dumps are compared line by line, so this order should stay the same on all machines.
  mCivilizationManager->DumpOutOfSynch(ioText);
  mCombatManager->DumpOutOfSynch(ioText);
  mExplorationManager->DumpOutOfSynch(ioText);
  KDPlayer::DumpOOSInformation(ioText, inFlags);
}

// The tree's checksum, its saved-game record and the apply sequence that
// makes a restored (or newly set-up) tree consistent again.
#include <algorithm>

#include "engine/es/ESChecksum.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"

namespace {
// Computes the tree's checksum, writes and reads its saved record, and makes a restored or new
// tree consistent. The checksum and the writer walk the same sequence of ids: the collected
// technologies, then the epoch numbers, which serve as node ids too. Restore leaves the node
// states alone and only fills lists, masks and epoch fields, so ApplyAfterRestore has to follow
// it. That call turns the lists into node states, settles the epochs and handles the
// civilization's own technology.
constexpr int32_t kCivilizationPowerBase = 38;
/// No tree holds more technologies than its epochs' id ranges.
constexpr uint32_t kMaxSavedEntries = kkdttEpochCount * 1000;
}  // namespace

// Adds id x state x weight in wrapping 32-bit arithmetic, where state is 1 for researched plus 2
// for obsolete. Id 5 in third place, both researched and obsolete, adds 5 x 3 x 16 = 240. The
// disabled flag does not enter the sum.
uint32_t KDTechTree::ComputeChecksumValue() const {
  std::vector<int32_t> theIDs;
  CollectTechIDs(theIDs);
  for (int32_t e = 0; e < kkdttEpochCount; ++e) theIDs.push_back(e);
  uint32_t theSum = 0;
  uint32_t theWeight = 14;
  for (int32_t theID : theIDs) {
    bool theResearched = false, theObsolete = false, theDisabled = false;
    if (ESVerify(GetTechIDState(theID, theResearched, theObsolete, theDisabled))) {
      const uint32_t theState = (theResearched ? 1u : 0u) + (theObsolete ? 2u : 0u);
      theSum += static_cast<uint32_t>(theID) * theState * theWeight;
    }
    // The weight advances even when the state lookup fails, so each id's weight depends only on
    // its place in the list.
    ++theWeight;
  }
  return theSum;
}

void KDTechTree::AddToChecksum(ESChecksum& ioChecksum) const { ioChecksum.AddChecksum("KDTechTree", ComputeChecksumValue()); }

// Works in two passes because the entry count is written ahead of the entries: the first pass
// picks the ids worth saving, the second writes them. The order of the fields must match Restore
// exactly.
ESResult KDTechTree::Persist(uint32_t, uint32_t, FSBasicFile& ioFile) const {
  std::vector<int32_t> theIDs;
  CollectTechIDs(theIDs);
  for (int32_t e = 0; e < kkdttEpochCount; ++e) theIDs.push_back(e);
  std::vector<int32_t> theSaved;
  for (int32_t theID : theIDs) {
    bool r = false, o = false, d = false;
    if (!ESVerify(GetTechIDState(theID, r, o, d))) continue;
    const KDTechTreeNode* theNode = GetDatabaseRecord(theID);
    if (!r && !o && !d) continue;
    if (theNode->GetKind() == 11) continue;
    // A technology from before the start epoch that is merely researched is left out if it is free
    // with an earlier epoch or of kind 12. Once it is obsolete or disabled it is written after
    // all.
    if (theNode->mEpoch < mStartEpoch && (theNode->HasFlag(kkdtfFreeWithEarlierEpoch) || theNode->GetKind() == 12) && !o &&
        !d) {
      continue;
    }
    theSaved.push_back(theID);
  }
  ESResult theResult = ioFile.Write(static_cast<int32_t>(kkdttEpochCount));
  if (theResult == keseOK) theResult = ioFile.Write(mEpochSpan);
  if (theResult == keseOK) theResult = ioFile.Write(static_cast<int32_t>(theSaved.size()));
  for (size_t i = 0; i < theSaved.size() && theResult == keseOK; ++i) {
    bool r = false, o = false, d = false;
    ESVerify(GetTechIDState(theSaved[i], r, o, d));
    // An entry is a four-byte id and three one-byte flags, the seven bytes that Restore divides
    // the remaining file size by.
    theResult = ioFile.Write(theSaved[i]);
    if (theResult == keseOK) theResult = ioFile.Write(static_cast<uint8_t>(r));
    if (theResult == keseOK) theResult = ioFile.Write(static_cast<uint8_t>(o));
    if (theResult == keseOK) theResult = ioFile.Write(static_cast<uint8_t>(d));
  }
  if (theResult == keseOK) theResult = ioFile.Write(mCurrentEpoch);
  if (theResult == keseOK) theResult = ioFile.Write(mStartEpoch);
  if (theResult == keseOK) theResult = ioFile.Write(mLastEpoch);
  for (const KDTechTreeEpoch& theEpoch : mEpochs) {
    theResult = theEpoch.Persist(ioFile);
    ESVerify(theResult == keseOK);
  }
  return ioFile.Write(mCivilization);
}

ESResult KDTechTree::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  // Emptied first so that restoring twice into the same tree cannot mix the entries of two
  // records.
  mRestoredResearched.clear();
  mRestoredObsolete.clear();
  mDisabledTechnologies.clear();
  mPendingEpochMasks.clear();
  int32_t theEpochCount = 0;
  ESResult theResult = inFile.Read(theEpochCount);
  if (theResult != keseOK) return theResult;
  ESVerify(theEpochCount <= kkdttEpochCount);
  theResult = inFile.Read(mEpochSpan);
  if (theResult != keseOK) return theResult;
  mIsRestored = 1;
  // Read as unsigned, so a negative count turns into a huge one and fails the limit check below.
  uint32_t theCount = 0;
  theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  // Each entry takes seven bytes: a larger count than the file holds is damage.
  if (theCount > kMaxSavedEntries || theCount > inFile.GetRemaining() / 7) return keseOutOfRange;
  for (uint32_t i = 0; i < theCount; ++i) {
    int32_t theID = 0;
    uint8_t r = 0, o = 0, d = 0;
    if (inFile.Read(theID) != keseOK || inFile.Read(r) != keseOK) continue;
    if (r != 0) mRestoredResearched.push_back(theID);
    if (inFile.Read(o) != keseOK) continue;
    if (o != 0) mRestoredObsolete.push_back(theID);
    if (inFile.Read(d) != keseOK) continue;
    if (d == 1) mDisabledTechnologies.push_back(theID);
  }
  if (inFile.Read(mCurrentEpoch) == keseOK && inFile.Read(mStartEpoch) == keseOK) inFile.Read(mLastEpoch);
  // A damaged epoch range must not index past the epochs.
  mCurrentEpoch = std::clamp(mCurrentEpoch, 0, kkdttLastEpoch);
  mStartEpoch = std::clamp(mStartEpoch, 0, kkdttLastEpoch);
  mLastEpoch = std::clamp(mLastEpoch, 0, kkdttLastEpoch);
  for (KDTechTreeEpoch& theEpoch : mEpochs) {
    int32_t theMask = 0;
    theEpoch.Restore(inFile, theMask);
    // The complete mask is set now and also queued, because ApplyAfterRestore writes it again once
    // the node states are in place. The epoch stays unsettled until then.
    theEpoch.mEpochPrerequisiteMask = KDTechTreeEpoch::kCompleteMask;
    mPendingEpochMasks.emplace_back(theEpoch.GetID(), KDTechTreeEpoch::kCompleteMask);
    theEpoch.mIsSettled = 0;
  }
  // The epochs up to the current one go in front of the technologies, so ApplyRestoredStates
  // researches them first. A current epoch of 2 puts 0, 1, 2 at the head. The loop relies on the
  // clamped value.
  std::vector<int32_t> theEpochs;
  for (int32_t e = 0; e <= mCurrentEpoch; ++e) theEpochs.push_back(e);
  mRestoredResearched.insert(mRestoredResearched.begin(), theEpochs.begin(), theEpochs.end());
  return inFile.Read(mCivilization);
}

// Absence from the list carries meaning too: a technology that is flagged to start disabled but is
// not listed had been enabled, and is enabled again here.
void KDTechTree::ApplyDisabledList() {
  std::vector<int32_t> theIDs;
  CollectTechIDs(theIDs);
  std::vector<int32_t> theEnabled;
  for (int32_t theID : theIDs) {
    const KDTechTreeNode* theNode = GetDatabaseRecord(theID);
    if (theNode->HasFlag(kkdtfDisabledAtStart) &&
        std::find(mDisabledTechnologies.begin(), mDisabledTechnologies.end(), theID) == mDisabledTechnologies.end()) {
      theEnabled.push_back(theID);
    }
  }
  for (int32_t theID : mDisabledTechnologies) {
    if (KDTechTreeNode* theNode = GetDatabaseRecord(theID)) theNode->SetDisabled(1, true);
  }
  for (auto theIt = theEnabled.rbegin(); theIt != theEnabled.rend(); ++theIt) GetDatabaseRecord(*theIt)->SetDisabled(0, true);
}

// Obsolete states go in before researched ones. Both loops derive mCivilizationMet from
// mCivilization, which must therefore hold its final value already. Ids without a node are
// skipped.
void KDTechTree::ApplyRestoredStates() {
  for (int32_t theID : mRestoredObsolete) {
    KDTechTreeNode* theNode = GetDatabaseRecord(theID);
    if (theNode == nullptr) continue;
    theNode->mCivilizationMet = theNode->AllowsCivilization(mCivilization) ? 1 : 0;
    theNode->SetObsolete(1);
  }
  for (int32_t theID : mRestoredResearched) {
    KDTechTreeNode* theNode = GetDatabaseRecord(theID);
    if (theNode == nullptr) continue;
    theNode->mCivilizationMet = theNode->AllowsCivilization(mCivilization) ? 1 : 0;
    theNode->mIsAvailable = 1;
    theNode->Research(nullptr);
  }
}

// The order matters: disabled flags, epoch range, node states, masks, availability, then the
// civilization. The four switches skip single steps, while the range, the masks, the availability
// check and the notification run in every case.
void KDTechTree::ApplyAfterRestore(bool inApplyDisabled, bool inApplyStates, bool inResearchCivTechnology,
                                   bool inReAddPowers) {
  if (inApplyDisabled) ApplyDisabledList();
  SetEpochRange(mStartEpoch, mLastEpoch);
  if (inApplyStates) ApplyRestoredStates();
  // Written after the states, so these masks replace whatever researching the nodes left there.
  for (const auto& [theEpochID, theMask] : mPendingEpochMasks) {
    if (KDTechTreeEpoch* theEpoch = GetEpoch(theEpochID)) theEpoch->mEpochPrerequisiteMask = theMask;
  }
  for (KDTechTreeEpoch& theEpoch : mEpochs) {
    theEpoch.CheckAvailable();
    theEpoch.mIsSettled = 1;
  }
  const KDCivilizationEntry* theEntry = KDGetCivilizationTableEntry(mCivilization);
  KDTechTreeNode* theCivTech = theEntry != nullptr ? GetDatabaseRecord(theEntry->mTechnologyID) : nullptr;
  KDPlayer* thePlayer = GetPlayer();
  // A non-null theCivTech implies a non-null theEntry, which the power loop below relies on.
  if (theCivTech != nullptr && theCivTech->GetKind() == 12) {
    if (inResearchCivTechnology) {
      theCivTech->MakeAvailableNow();
      theCivTech->Research(nullptr);
    } else if (thePlayer != nullptr) {
      thePlayer->SetCivilization(mCivilization, true, false, false);
    }
    if (inReAddPowers && thePlayer != nullptr) {
      // Powers are stored as attributes shifted by the base: power 4 becomes attribute 42.
      for (int32_t thePower : theEntry->mPowers) thePlayer->mCivilization.AddAttribute(static_cast<uint16_t>(thePower + kCivilizationPowerBase), thePlayer->mNumber, false);
    }
  }
  NotifyChanged(true);
}

// Checks the civilization's range before the table lookup and answers keseOK even when there was
// nothing to notify.
ESResult KDTechTree::RepairPointers() {
  const KDCivilizationEntry* theEntry =
      mCivilization >= 1 && mCivilization <= kkdttCivilizations ? KDGetCivilizationTableEntry(mCivilization) : nullptr;
  if (theEntry != nullptr && GetDatabaseRecord(theEntry->mTechnologyID) != nullptr) {
    NotifyPrerequisiteEverywhere(theEntry->mTechnologyID);
  }
  return keseOK;
}

// The readers of the technology table: one epoch entry with its
// technologies, one technology entry, the per-location cost table, the
// civilization epoch bits and the civilization prerequisite pyramid.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/tech_tree/KDTechTableLayout.h"
#include "kadrel/tech_tree/KDTechTree.h"

namespace {
using namespace KDTechRecordOffset;
/// Costs at 124..140 are wood, stone, gold, iron, food.
constexpr int32_t kCostResource[5] = {3, 4, 5, 6, 2};
/// Flags 6, 7, 9, 10, 11 at bytes 265..269.
constexpr uint32_t kLateFlagBits[5] = {6, 7, 9, 10, 11};

// Reads a count and then that many ids. A failure is returned and also kept in ioFirstFailure if
// that is still clear, so a caller reading several lists can report the earliest one.
ESResult ReadList(FSBasicFile& inFile, std::vector<int32_t>& outList, ESResult& ioFirstFailure) {
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  // The count is checked before the resize, so a damaged one cannot ask for a huge allocation. An
  // entry takes 4 bytes: with 40 bytes left, a count of 11 is refused.
  if (theResult == keseOK && (theCount > kkdMaxTechListEntries || theCount > inFile.GetRemaining() / 4)) {
    theResult = keseOutOfRange;
  }
  if (theResult == keseOK) {
    outList.resize(theCount);
    for (uint32_t i = 0; i < theCount && theResult == keseOK; ++i) theResult = inFile.Read(outList[i]);
  }
  if (theResult != keseOK && ioFirstFailure == keseOK) ioFirstFailure = theResult;
  return theResult;
}

/// The pyramid of 27 positions: rows of 7, 6, 5, 4, 3 and 2 starting at
/// 0, 7, 13, 18, 22 and 25; the epoch bit is 1 << row, 1 outside.
int32_t PyramidBit(int32_t inPosition) {
  // Position 14 is at or past 13 but before 18, so it lies in row 2 and gives bit 4.
  constexpr int32_t kRowStarts[6] = {0, 7, 13, 18, 22, 25};
  if (inPosition < 0 || inPosition > 26) return 1;
  int32_t theRow = 0;
  while (theRow < 5 && inPosition >= kRowStarts[theRow + 1]) ++theRow;
  return 1 << theRow;
}

// Gives the one-based place of the highest set bit: 1 gives 1, 4 gives 3, and zero or a negative
// value gives 0. For a bit made by PyramidBit this is the row plus one.
int32_t HighestBitFromOne(int32_t inBits) {
  int32_t theBit = 0;
  while (inBits > 0) {
    ++theBit;
    inBits >>= 1;
  }
  return theBit;
}
}  // namespace

// Reads the fixed-size record and its two lists, then spreads the fields over ioData. Among the
// node's own members just mObsoleteEpoch is written; the caller attaches the data. The raw bytes
// go back through outRecord so that the epoch reader can take its extra fields from them.
ESResult KDTechTreeNode::LoadRecord(FSBasicFile& inFile, bool inIsEpoch, std::vector<uint8_t>& outRecord,
                                    KDTechTreeNodeData& ioData) {
  // The first failure is the result: a failed read inside the record is
  // never hidden by a later read that succeeds.
  ESResult theFirstFailure = keseOK;
  outRecord.assign(kkdttRecordSize, 0);
  const ESResult theRecordResult = inFile.Read(outRecord.data(), kkdttRecordSize);
  if (theRecordResult != keseOK) return theRecordResult;
  // The two lists follow the record in the file, so both are read before decoding starts and the
  // file position is right for the next entry.
  if (ReadList(inFile, ioData.mLocations, theFirstFailure) != keseOK) return theFirstFailure;
  ReadList(inFile, ioData.mDependents, theFirstFailure);
  if (theFirstFailure != keseOK) return theFirstFailure;

  KDRecord r(kkdttRecordSize);
  r.mBytes = outRecord;
  KDTechTreeNodeData& d = ioData;
  d.mID = r.GetInt32(kID);
  d.mMarker = static_cast<char>(r.GetByte(kName));
  mObsoleteEpoch = r.GetInt32(kObsoleteEpoch);
  d.mResearchEventList = r.GetInt32(kResearchEvents);
  d.mObsoleteEventList = r.GetInt32(kObsoleteEvents);
  for (uint32_t i = 0; i < 5; ++i) d.mCosts[static_cast<size_t>(kCostResource[i])] = r.GetInt32(kCosts + 4 * i);
  d.mResearchTime = r.GetInt32(kResearchTime);
  for (uint32_t i = 0; i < 4; ++i) d.mPrerequisites[i] = r.GetInt32(kPrerequisites + 4 * i);
  d.mUnitClass = r.GetInt32(kUnitClass);
  d.mButtonIndex = r.GetInt32(kButtonIndex);
  // A flag byte counts as set for the value 1 exactly; another non-zero value leaves the flag
  // clear.
  d.mFlags.set(0, r.GetByte(kFlag0) == 1);
  d.mFlags.set(1, r.GetByte(kFlag1) == 1);
  for (uint32_t i = 0; i < 4; ++i) d.mFlags.set(2 + i, r.GetByte(kFlags2To5 + i) == 1);
  // The late flags skip number 8, so the loop index cannot serve as the flag number and the table
  // maps it.
  for (uint32_t i = 0; i < 5; ++i) d.mFlags.set(kLateFlagBits[i], r.GetByte(kFlags6To11 + i) == 1);
  d.mNameStringID = r.GetInt32(kNameString);
  d.mKind = r.GetInt32(kKind);
  d.mAlternativeResource = r.GetInt32(kAlternative);
  d.mThresholdStatistic = r.GetInt32(kThresholdStatistic);
  d.mStatisticThreshold = r.GetInt32(kStatisticThreshold);
  d.mCommandValue = r.GetInt32(kCommandValue);
  d.mHotKey = r.GetInt32(kHotKey);
  d.mCivilization = r.GetInt32(kCivilization);
  d.mGrantCount = r.GetInt32(kGrantCount);
  d.mHotKeyGroup = r.GetInt32(kHotKeyGroup);
  d.mSuccessor = r.GetInt32(kSuccessor);
  d.mHotKeyStringID = r.GetInt32(kHotKeyString);
  d.mHelpStringID = r.GetInt32(kHelp);
  d.mAdvancedHelpStringID = r.GetInt32(kAdvancedHelp);
  d.mCarried240 = r.GetInt32(kCarried240);
  d.mIsCivSpecific = r.GetByte(kCivSpecific) == 1 ? 1 : 0;
  d.mCarried276 = r.GetInt32(kCarried276);
  d.mLimit = r.GetInt32(kLimit);
  // An epoch record supplies five replaced-class slots and a technology six. Slots of zero or
  // below are empty and dropped, so the list may be shorter than the slot count.
  const uint32_t theReplacedCount = inIsEpoch ? 5 : 6;
  for (uint32_t i = 0; i < theReplacedCount; ++i) {
    const int32_t theClass = r.GetInt32(kReplaced + 4 * i);
    if (theClass > 0) d.mReplacedClasses.push_back(theClass);
  }
  d.mUpgradeClass = r.GetInt32(kUpgradeClass);
  d.mDefaultLocation = r.GetInt32(kDefaultLocation);
  if (!inIsEpoch) {
    d.mCommand = r.GetInt32(kCommand);
    d.mCarried216 = r.GetInt32(kCarried216);
    d.mGrantValue = r.GetInt32(kGrantValue);
    d.mCarried432 = r.GetInt32(kCarried432);
  }
  // A name is built just when both the group and the key are in range; id 1234 gives "Tech_1234".
  // Otherwise it stays empty, which is what GetChainEndName then returns.
  if (d.mHotKeyGroup >= 0 && d.mHotKeyGroup <= 17 && d.mHotKey >= 0 && d.mHotKey <= 255) {
    char theName[32];
    std::snprintf(theName, sizeof theName, "%s_%d", "Tech", d.mID);
    d.mHotKeyName = theName;
  }
  const bool theEvery = r.GetByte(kEveryCiv) != 0;
  d.mCivilizations.set(kkdttEveryCivilizationBit, r.GetByte(kEveryCiv) == 1);
  // The technology reader never reads the bytes of civilizations 1 and 2.
  const int32_t theFirstCiv = inIsEpoch ? 1 : 3;
  // Civilization c uses byte c - 1. In a technology, bits 1 and 2 stay clear even if the record is
  // for every civilization, so code asking about everyone has to test kkdttEveryCivilizationBit as
  // well.
  for (int32_t c = theFirstCiv; c <= kkdttCivilizations; ++c) {
    d.mCivilizations.set(static_cast<size_t>(c), theEvery || r.GetByte(kCivBytes + static_cast<uint32_t>(c - 1)) != 0);
  }
  for (uint32_t c = 0; c < kkdttCivilizations; ++c) {
    // A civilization has 8 bytes, two integers, of which GetPyramidPosition reads the first. A
    // record for every civilization uses one shared value for them all.
    d.mCivButtons[c] = theEvery ? std::pair{d.mCarried276, d.mCarried276}
                                : std::pair{r.GetInt32(kCivButtons + 8 * c), r.GetInt32(kCivButtons + 8 * c + 4)};
  }
  // Per-location costs: factor 1.0 for entries 0 and 5 on, the record's
  // floats for entries 1..4; an id listed twice keeps its first entry.
  for (size_t i = 0; i < d.mLocations.size(); ++i) {
    const float theFactor = i >= 1 && i <= 4 ? r.GetFloat(kLocationFactors + 4 * static_cast<uint32_t>(i - 1)) : 1.0f;
    KDTechLocationCost theCost;
    // Resources 2 to 6 carry costs. The scaled value is cut to a whole number here, before GetCost
    // applies its own factors: 50 at 0.25 is stored as 12.
    for (size_t k = 2; k < 7; ++k) {
      // A factor from the file that is no number, or a cost it would carry
      // beyond the integer range, is a damaged record.
      const float theScaled = static_cast<float>(d.mCosts[k]) * theFactor;
      // The upper bound is two to the power of 31, which a float holds exactly, unlike the largest
      // 32-bit integer. The cast below is undefined outside this range, so the test has to come
      // first.
      if (!std::isfinite(theScaled) || theScaled >= 2147483648.0f || theScaled < -2147483648.0f) return keseCorruptData;
      theCost.mCosts[k] = static_cast<int32_t>(theScaled);
    }
    d.mLocationCosts.emplace(d.mLocations[i], theCost);
  }
  return keseOK;
}

// The data stays in a unique_ptr until the record has been read, so a failed read frees it and
// leaves mData as it was.
ESResult KDTechTreeNode::Load(FSBasicFile& inFile, KDTechTree* inTree) {
  mTechTree = inTree;
  auto theData = std::make_unique<KDTechTreeNodeData>();
  std::vector<uint8_t> theRecord;
  const ESResult theResult = LoadRecord(inFile, false, theRecord, *theData);
  if (theResult != keseOK) return theResult;
  KDTechTreeNodeData& d = *theData;
  mEpoch = KDTechEpochOfID(d.mID);
  // Overrides whatever the record's bytes gave for this flag; the three listed ids are the
  // exceptions that do not get it.
  d.mFlags.set(kkdtfAvailableAtOnce, d.mID != 1948 && d.mID != 1962 && d.mID != 1995);
  mIsDisabled = d.HasFlag(kkdtfDisabledAtStart) ? 1 : 0;
  // Empty prerequisite slots count as met from the start. With just the first slot filled, the
  // mask is 4 + 8 + 16 = 28, and the node still waits for bit 1 from its epoch and bit 2 from that
  // prerequisite to reach 31.
  mPrerequisiteMask = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (d.mPrerequisites[i] == 0) mPrerequisiteMask = static_cast<uint8_t>(mPrerequisiteMask | (2u << i));
  }
  mResearchLock = 0;
  // The data must be attached before the loop below, because GetPyramidPosition reads it through
  // mData. The reference d stays valid, as release does not free the object.
  mData = theData.release();
  mOwnsData = true;
  if (d.mIsCivSpecific == 1) {
    for (int32_t c = 1; c <= kkdttCivilizations; ++c) {
      if (d.mCivilizations.test(static_cast<size_t>(c))) {
        d.mCivEpochBits[static_cast<size_t>(c - 1)] = PyramidBit(GetPyramidPosition(c));
      }
    }
  }
  return keseOK;
}

// The file gives the technology count first, then the epoch's own record, then the technologies.
// Technologies read before a failure stay in the epoch.
ESResult KDTechTreeEpoch::Load(FSBasicFile& inFile, KDTechTree* inTree) {
  mTechTree = inTree;
  int32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  // Every entry needs at least its record and two list counts.
  if (theCount < 0 || static_cast<uint32_t>(theCount) > inFile.GetRemaining() / (kkdttRecordSize + 8)) {
    theCount = 0;
    theResult = keseOutOfRange;
  }
  auto theData = std::make_unique<KDTechTreeNodeData>();
  std::vector<uint8_t> theRecord;
  const ESResult theRead = LoadRecord(inFile, true, theRecord, *theData);
  if (theRead != keseOK) return theRead;
  KDRecord r(kkdttRecordSize);
  r.mBytes = theRecord;
  mEpoch = r.GetInt32(kEpochIndex);
  mEpochValue1 = r.GetInt32(kEpochValue1);
  mEpochValue2 = r.GetInt32(kEpochValue2);
  mEpochPrerequisiteMask = kCompleteMask;
  mIsSettled = 0;
  // A second load replaces the data owned from the first.
  if (mOwnsData) delete mData;
  mData = theData.release();
  mOwnsData = true;
  // The tree finds a technology in the epoch its id names: one listed under
  // another epoch could never be found again, so it is left out and the
  // table reported as corrupt; the entries after it are still read.
  int32_t theIndex = -1;
  // An epoch outside the tree's array has no index; theIndex stays -1 and the placement test below
  // is skipped for it.
  if (inTree != nullptr && this >= inTree->mEpochs.data() && this < inTree->mEpochs.data() + kkdttEpochCount) {
    theIndex = static_cast<int32_t>(this - inTree->mEpochs.data());
  }
  bool theMisplaced = false;
  for (int32_t i = 0; i < theCount && theResult == keseOK; ++i) {
    auto theNode = std::make_unique<KDTechTreeNode>();
    theResult = theNode->Load(inFile, inTree);
    if (theResult != keseOK) {
      if (theNode->mOwnsData) delete theNode->mData;
      break;
    }
    // Ids this low would collide with the epoch ids, which OnPrerequisiteResearched takes as 0 to
    // kkdttLastEpoch, so such an entry is dropped without an error.
    if (theNode->GetID() <= kkdttLastEpoch + 1) {
      delete theNode->mData;
      continue;
    }
    if (theIndex >= 0 && KDTechEpochOfID(theNode->GetID()) != theIndex) {
      delete theNode->mData;
      theMisplaced = true;
      continue;
    }
    AddTechnology(std::move(theNode));
  }
  // A read failure takes precedence over the report of misplaced entries.
  return theResult == keseOK && theMisplaced ? keseCorruptData : theResult;
}

void KDTechTreeEpoch::AddTechnology(std::unique_ptr<KDTechTreeNode> inNode) {
  KDTechTreeNode* theNode = inNode.get();
  const int32_t theID = theNode->GetID();
  const auto [theIt, theAdded] = mTechnologies.emplace(theID, std::move(inNode));
  if (!theAdded) {
    // A second record of one id is refused; the first one stays.
    if (theNode->mOwnsData) delete theNode->mData;
    return;
  }
  // The map owns the node; civilization-specific ones are also filed as bare pointers, one per
  // civilization they are for. A node for civilizations 3 and 5 goes into lists 2 and 4.
  if (theNode->mData->mIsCivSpecific != 1) return;
  for (int32_t c = 1; c <= kkdttCivilizations; ++c) {
    if (!theNode->mData->mCivilizations.test(static_cast<size_t>(c))) continue;
    auto& theList = mCivTechnologies[static_cast<size_t>(c - 1)];
    // Lists stay in id order.
    auto thePlace = std::lower_bound(theList.begin(), theList.end(), theID,
                                     [](const KDTechTreeNode* inNode, int32_t inID) { return inNode->GetID() < inID; });
    theList.insert(thePlace, theNode);
  }
}

// Adds to a node the two cells that carry it in the row below. It relies on mCivEpochBits from
// Load and on filled lists, and it appends without looking for existing pairs, so a second call
// for the same civilization would add them twice.
void KDTechTreeEpoch::LinkCivilizationPrerequisites(int32_t inCivilization) {
  if (inCivilization < 1 || inCivilization > kkdttCivilizations) return;
  const auto& theList = mCivTechnologies[static_cast<size_t>(inCivilization - 1)];
  // Positions 0 to 6 form the bottom row and rest on nothing, so the walk stops at 7.
  for (int32_t P = 26; P >= 7; --P) {
    KDTechTreeNode* theTop = nullptr;
    for (KDTechTreeNode* theNode : theList) {
      if (theNode->GetPyramidPosition(inCivilization) == P) {
        theTop = theNode;
        break;
      }
    }
    if (theTop == nullptr) continue;
    const int32_t k = HighestBitFromOne(theTop->mData->mCivEpochBits[static_cast<size_t>(inCivilization - 1)]);
    for (KDTechTreeNode* theNode : theList) {
      const int32_t thePosition = theNode->GetPyramidPosition(inCivilization);
      // k is the row plus one. Position 13 is in row 2, so k is 3 and the cells are 8 and 7, the
      // first two of row 1; position 7 has k = 2 and rests on 1 and 0.
      if (thePosition == P + k - 8 || thePosition == P + k - 9) {
        theTop->mCivPrerequisites.emplace_back(inCivilization, theNode->GetID());
      }
    }
  }
}

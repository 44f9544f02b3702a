// Civilization, combat-effectiveness and computer-player tables.
#include "kadrel/database/KDCivilizationTables.h"

#include <algorithm>
#include <cmath>

#include "engine/u/UResourceFile.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDRecordTable.h"
#include "kadrel/database/KDUnitSetQuery.h"

namespace {
// Holds six database tables in static storage and answers queries on them: civilizations,
// per-civilization unit defines, armour families, targeting weights, computer-player behaviour and
// its per-civilization adjustments. Each Load takes the records that KDReadTable delivers and
// stores them by record index or by the id inside the record. All loads drop the former content
// first, except that of the behaviour table, which overlays it. The unit-set query must be in
// place before the defines are loaded, because their set ids are checked against it while the
// records are built. The behaviour and adjustment tables are joined by row id only when a value is
// asked for, so either may be loaded first.
KDRecordTable<KDDuvozerCivilizationTable> sCivilizations;
KDRecordTable<KDCivSpecificUnitDefine> sDefines;
// One row per armour family, holding fractions and not the file's percentages.
std::vector<std::array<float, KDFamilyLayout::kAttackTypes>> sFamilies;
std::array<std::array<int32_t, KDAIUnitTargetingTable::kWeights>, KDTargetingLayout::kModes> sTargeting{};
bool sTargetingLoaded = false;
// Indexed by the id in the record, so element 0 stays unused. sBehaviorLoaded tells which elements
// hold a record.
std::array<KDRecord, KDComputerPlayerBehaviorTable::kEntries> sBehaviors;
std::array<bool, KDComputerPlayerBehaviorTable::kEntries> sBehaviorLoaded{};
// Indexed by the id in the record; a null pointer means that the id has no adjustments.
std::array<std::unique_ptr<KDCivSpecificAIEntry>, KDCivSpecificAITable::kEntries> sCivSpecificAI;

// The name shown to players comes from the string table by id, not from the text stored in the
// record, so name searches depend on the string table passed in.
UWideString DisplayName(const KDDuvozerCivilizationTable& inEntry, const UResourceFile& inStrings) {
  UWideString theName;
  inStrings.GetString(static_cast<uint32_t>(inEntry.GetNameStringID()), theName);
  return theName;
}

// Whether entry inIndex exists, holds the epoch and may be chosen.
bool Qualifies(uint32_t inIndex, int32_t inEpoch, bool inAllowEntry0) {
  const KDDuvozerCivilizationTable* theEntry = sCivilizations.Get(inIndex);
  // The null test must come first, as the table can have holes. Both epoch bounds are inclusive,
  // and entry 0 is refused unless the caller allows it.
  return theEntry != nullptr && theEntry->HoldsEpoch(inEpoch) && (inIndex != 0 || inAllowEntry0);
}
}  // namespace

// ----------------------------------------------------------- civilizations
KDDuvozerCivilizationTable::KDDuvozerCivilizationTable(const KDRecord& inRecord)
    : mKeptValue0(inRecord.GetInt32(KDCivilizationLayout::kKeptValue0)),
      mID(inRecord.GetInt32(KDCivilizationLayout::kID)),
      mName(inRecord.GetWideText(KDCivilizationLayout::kName)),
      mNameStringID(inRecord.GetInt32(KDCivilizationLayout::kNameStringID)),
      mFirstEpoch(inRecord.GetInt32(KDCivilizationLayout::kFirstEpoch)),
      mLastEpoch(inRecord.GetInt32(KDCivilizationLayout::kLastEpoch)),
      mRandomMapValue(inRecord.GetInt32(KDCivilizationLayout::kRandomMapValue)) {
  mEntry.mTechnologyID = inRecord.GetInt32(KDCivilizationLayout::kTechnology);
  for (uint32_t i = 0; i < KDCivilizationLayout::kPowers.mCount; ++i) {
    const int32_t thePower = inRecord.GetInt32(KDCivilizationLayout::kPowers, i);
    // Negative numbers mark unused power columns and are dropped, so a position in mPowers does
    // not tell which column of the record a power came from.
    if (thePower >= 0) mEntry.mPowers.push_back(thePower);
  }
  // The file holds types 2, 3, 5, 6, 4 in this order (312..328).
  static constexpr uint32_t kTypeOfElement[5] = {2, 3, 5, 6, 4};
  // Puts the factors in order of resource type. The file's third element belongs to type 5 and
  // lands in mFactors[3]; its last belongs to type 4 and lands in mFactors[2]. GetStartingFactor
  // relies on this order.
  for (uint32_t i = 0; i < 5; ++i) mFactors[kTypeOfElement[i] - 2] = inRecord.GetFloat(KDCivilizationLayout::kFactors, i);
}

float KDDuvozerCivilizationTable::GetStartingFactor(int32_t inType) const {
  return inType >= 2 && inType <= 6 ? mFactors[inType - 2] : 1.0f;
}

ESResult KDDuvozerCivilizationTable::Load(FSBasicFile& inFile) {
  sCivilizations.Release();
  return KDReadTable(
      inFile, KDCivilizationLayout::kTable, [](uint32_t inCount) { sCivilizations.Resize(inCount); },
      [](uint32_t inIndex, const KDRecord& inRecord) {
        // A record with a negative id is not stored, but the records after it keep their own
        // index. This leaves a hole, which is why the users of Get in this table test for null.
        if (inRecord.GetInt32(KDCivilizationLayout::kID) >= 0) {
          sCivilizations.Set(inIndex, std::make_unique<KDDuvozerCivilizationTable>(inRecord));
        }
      });
}
void KDDuvozerCivilizationTable::Release() { sCivilizations.Release(); }
uint32_t KDDuvozerCivilizationTable::GetCount() { return sCivilizations.GetCount(); }
KDDuvozerCivilizationTable* KDDuvozerCivilizationTable::Get(int64_t inIndex) { return sCivilizations.Get(inIndex); }

// The argument is an index into the table, not the id in the record. An entry whose value is 0
// gives 0; the fallback of 5 is only for a missing entry.
int32_t KDStartingCitizenAllowance(int64_t inCivilization) {
  static constexpr int32_t kWithoutEntry = 5;
  const KDDuvozerCivilizationTable* theEntry = sCivilizations.Get(inCivilization);
  return theEntry != nullptr ? theEntry->GetRandomMapValue() : kWithoutEntry;
}

uint32_t KDFindCivilizationByName(const UWideString& inName, const UResourceFile& inStrings) {
  for (uint32_t theIndex = 0; theIndex < sCivilizations.GetCount(); ++theIndex) {
    const KDDuvozerCivilizationTable* theEntry = sCivilizations.Get(theIndex);
    if (theEntry != nullptr && DisplayName(*theEntry, inStrings) == inName) return theIndex;
  }
  // The count is one past the last index, so callers must compare against it before using the
  // result.
  return sCivilizations.GetCount();
}

void KDCollectCivilizationNamesForEpoch(int32_t inEpoch, bool inAllowEntry0, const UResourceFile& inStrings,
                                        std::vector<UWideString>& ioNames) {
  for (uint32_t theIndex = 0; theIndex < sCivilizations.GetCount(); ++theIndex) {
    // The entry can be dereferenced without another test because Qualifies has already ruled out
    // null. Names are appended, and what the list held before stays.
    if (Qualifies(theIndex, inEpoch, inAllowEntry0)) ioNames.push_back(DisplayName(*sCivilizations.Get(theIndex), inStrings));
  }
}

void KDCollectCivilizationsForEpoch(int32_t inEpoch, bool inAllowEntry0, std::vector<int32_t>& ioIDs) {
  for (uint32_t theIndex = 0; theIndex < sCivilizations.GetCount(); ++theIndex) {
    if (!Qualifies(theIndex, inEpoch, inAllowEntry0)) continue;
    const int32_t theID = sCivilizations.Get(theIndex)->GetID();
    // The range applies to the id in the record, not to the index, so an entry that holds the
    // epoch but has id 0 or 12 is left out here, though KDCollectCivilizationNamesForEpoch still
    // lists its name. The two lists can therefore differ in length.
    if (theID >= 1 && theID <= 11) ioIDs.push_back(theID);
  }
}

uint32_t KDChooseCivilizationForEpoch(int64_t inIndex, int32_t inEpoch, bool inAllowEntry0) {
  // The range is tested on the 64-bit value before the cast. Otherwise 4294967299 would be cut
  // down to 3 and choose an unrelated entry.
  if (inIndex >= 0 && inIndex < sCivilizations.GetCount() &&
      Qualifies(static_cast<uint32_t>(inIndex), inEpoch, inAllowEntry0)) {
    return static_cast<uint32_t>(inIndex);
  }
  // The search starts again at 0 and not after inIndex, so a refused choice falls back to the
  // lowest index that qualifies.
  for (uint32_t theIndex = 0; theIndex < sCivilizations.GetCount(); ++theIndex) {
    if (Qualifies(theIndex, inEpoch, inAllowEntry0)) return theIndex;
  }
  return sCivilizations.GetCount();
}

// ------------------------------------------ civilization-specific defines
KDCivSpecificUnitDefine::KDCivSpecificUnitDefine(const KDRecord& inRecord)
    : mID(inRecord.GetInt32(KDCivSpecificUnitDefineLayout::kID)) {
  // The record keeps the first nine slots in two arrays and slots 10 and 11 in fields of their
  // own. In mSlots they become one run, where slot n is element n - 1.
  for (uint32_t k = 0; k < 9; ++k) {
    mSlots[k].mClassID = inRecord.GetInt32(KDCivSpecificUnitDefineLayout::kSlotClasses, k);
    mSlots[k].mSetID = inRecord.GetInt32(KDCivSpecificUnitDefineLayout::kSlotSets, k);
  }
  mSlots[9].mClassID = inRecord.GetInt32(KDCivSpecificUnitDefineLayout::kSlot10Class);
  mSlots[9].mSetID = inRecord.GetInt32(KDCivSpecificUnitDefineLayout::kSlot10Set);
  mSlots[10].mClassID = inRecord.GetInt32(KDCivSpecificUnitDefineLayout::kSlot11Class);
  mSlots[10].mSetID = inRecord.GetInt32(KDCivSpecificUnitDefineLayout::kSlot11Set);
  const KDUnitSetQuery* theQuery = KDGetUnitSetQuery();
  const bool theCopySets = inRecord.GetByte(KDCivSpecificUnitDefineLayout::kCopySets) != 0;
  for (Slot& theSlot : mSlots) {
    // A set id the manager does not have means no set.
    if (theQuery == nullptr || theSlot.mSetID < 0 || static_cast<uint32_t>(theSlot.mSetID) >= theQuery->GetUnitSetCount()) {
      theSlot.mSetID = -1;
      continue;
    }
    if (theCopySets) {
      theSlot.mClasses = theQuery->GetUnitSetClasses(theSlot.mSetID);
      // MatchesSlot uses a binary search on this list, which needs it sorted.
      std::sort(theSlot.mClasses.begin(), theSlot.mClasses.end());
    }
  }
}

// A slot outside 1..11 answers 0, the same as a slot without a class; GetSlotSet likewise answers
// -1.
int32_t KDCivSpecificUnitDefine::GetSlotClass(uint32_t inSlot) const {
  return inSlot >= 1 && inSlot <= kSlots ? mSlots[inSlot - 1].mClassID : 0;
}
int32_t KDCivSpecificUnitDefine::GetSlotSet(uint32_t inSlot) const {
  return inSlot >= 1 && inSlot <= kSlots ? mSlots[inSlot - 1].mSetID : -1;
}

bool KDCivSpecificUnitDefine::HasSlotEntry(uint32_t inSlot) const {
  if (inSlot < 1 || inSlot > kSlots) return false;
  const Slot& theSlot = mSlots[inSlot - 1];
  return theSlot.mClassID > 0 || theSlot.mSetID >= 0 || !theSlot.mClasses.empty();
}

bool KDCivSpecificUnitDefine::MatchesSlot(int32_t inClassID, const Slot& inSlot) const {
  // An empty slot has class id 0, so without this test class 0 would match every slot that names
  // no class.
  if (inClassID == 0) return false;
  if (inClassID == inSlot.mClassID) return true;
  // Asks the unit set itself, so a slot with a valid set matches even when the record did not ask
  // for its classes to be copied into mClasses.
  if (inSlot.mSetID >= 0 && KDUnitSetHoldsClass(inSlot.mSetID, inClassID)) return true;
  return std::binary_search(inSlot.mClasses.begin(), inSlot.mClasses.end(), inClassID);
}

bool KDCivSpecificUnitDefine::Matches(int32_t inClassID, uint32_t inSlot) const {
  // Slot 0 must be handled before the last line, where inSlot - 1 would wrap round to a huge
  // index. With 0 and 12 dealt with, the test against kSlots leaves 1..11, and larger numbers give
  // false.
  if (inSlot == kAnySlot) {
    return std::any_of(mSlots.begin(), mSlots.end(), [&](const Slot& inOne) { return MatchesSlot(inClassID, inOne); });
  }
  if (inSlot == kAllSlots) {
    return std::all_of(mSlots.begin(), mSlots.end(), [&](const Slot& inOne) { return MatchesSlot(inClassID, inOne); });
  }
  return inSlot <= kSlots && MatchesSlot(inClassID, mSlots[inSlot - 1]);
}

ESResult KDCivSpecificUnitDefine::Load(FSBasicFile& inFile) {
  sDefines.Release();
  return KDReadTable(
      inFile, KDCivSpecificUnitDefineLayout::kTable, [](uint32_t inCount) { sDefines.Resize(inCount); },
      [](uint32_t inIndex, const KDRecord& inRecord) {
        // Unlike the civilizations, a define is stored whatever its id is.
        sDefines.Set(inIndex, std::make_unique<KDCivSpecificUnitDefine>(inRecord));
      });
}
void KDCivSpecificUnitDefine::Release() { sDefines.Release(); }
uint32_t KDCivSpecificUnitDefine::GetCount() { return sDefines.GetCount(); }
KDCivSpecificUnitDefine* KDCivSpecificUnitDefine::Get(int64_t inIndex) { return sDefines.Get(inIndex); }

void KDFindCivSpecificUnitDefines(int32_t inClassID, std::vector<int32_t>& ioIDs, uint32_t inSlot, bool inStopAtFirst) {
  // The index runs one above the element, so an unsigned counter can stop at 0 without wrapping:
  // three defines are visited as 2, 1, 0. With inStopAtFirst, the define latest in the file
  // therefore wins.
  for (uint32_t theIndex = sDefines.GetCount(); theIndex > 0; --theIndex) {
    const KDCivSpecificUnitDefine* theDefine = sDefines.Get(theIndex - 1);
    if (theDefine == nullptr || !theDefine->Matches(inClassID, inSlot)) continue;
    ioIDs.push_back(theDefine->GetID());
    if (inStopAtFirst) return;
  }
}

// ------------------------------------------------------------------ family
ESResult KDFamilyTable::Load(FSBasicFile& inFile) {
  sFamilies.clear();
  bool theTooMany = false;
  const ESResult theResult = KDReadTable(
      inFile, KDFamilyLayout::kTable,
      [&](uint32_t inCount) {
        // Checked before the rows are made. The record callback tests the same flag, since without
        // rows its writes would fall outside the vector.
        theTooMany = inCount > KDFamilyLayout::kMaxFamilies;
        if (!theTooMany) sFamilies.assign(inCount, {});
      },
      [&](uint32_t inIndex, const KDRecord& inRecord) {
        if (theTooMany) return;
        for (uint32_t j = 0; j < KDFamilyLayout::kAttackTypes; ++j) {
          // The file holds whole percentages: 150 is stored as 1.5.
          sFamilies[inIndex][j] = static_cast<float>(inRecord.GetInt32(KDFamilyLayout::kPercent, j)) * 0.01f;
        }
      });
  // More than 81 families loads nothing, and is not an error.
  return theTooMany ? keseOK : theResult;
}
void KDFamilyTable::Release() { sFamilies.clear(); }
uint32_t KDFamilyTable::GetFamilyCount() { return static_cast<uint32_t>(sFamilies.size()); }
float KDFamilyTable::GetEffectiveness(int64_t inFamily, int64_t inAttackType) {
  // The sign is tested first, as a negative family cast to unsigned would become a huge number.
  if (inFamily < 0 || static_cast<uint64_t>(inFamily) >= sFamilies.size()) return 0.0f;
  if (inAttackType < 0 || inAttackType >= KDFamilyLayout::kAttackTypes) return 0.0f;
  return sFamilies[static_cast<size_t>(inFamily)][static_cast<size_t>(inAttackType)];
}

// ------------------------------------------------------ AI unit targeting
ESResult KDAIUnitTargetingTable::Load(FSBasicFile& inFile) {
  Release();
  bool theCounted = false;
  bool theExact = false;
  // Records are gathered here and copied to sTargeting only after the whole read succeeded, so a
  // failure midway leaves the table not loaded instead of half filled.
  std::array<std::array<int32_t, kWeights>, KDTargetingLayout::kModes> theModes{};
  const ESResult theResult = KDReadTable(
      inFile, KDTargetingLayout::kTable,
      [&](uint32_t inCount) {
        theCounted = true;
        theExact = inCount == KDTargetingLayout::kModes;
      },
      [&](uint32_t inIndex, const KDRecord& inRecord) {
        // The count must be exactly kModes before inIndex may be used, as theModes has just that
        // many rows.
        if (!theExact) return;
        for (uint32_t i = 0; i < 9; ++i) theModes[inIndex][i] = inRecord.GetInt32(KDTargetingLayout::kWeights, i);
        theModes[inIndex][9] = inRecord.GetInt32(KDTargetingLayout::kLastWeight);
      });
  // A count other than three loads nothing, and is not an error.
  if (!theCounted || theResult != keseOK) return theResult;
  if (!theExact) return keseOK;
  sTargeting = theModes;
  sTargetingLoaded = true;
  return keseOK;
}
void KDAIUnitTargetingTable::Release() {
  sTargeting = {};
  sTargetingLoaded = false;
}
bool KDAIUnitTargetingTable::IsLoaded() { return sTargetingLoaded; }
const std::array<int32_t, KDAIUnitTargetingTable::kWeights>* KDAIUnitTargetingTable::Get(int64_t inMode) {
  // The flag is needed besides the range test: after Release the weights are all zero and could
  // not be told from loaded ones.
  if (!sTargetingLoaded || inMode < 0 || inMode >= KDTargetingLayout::kModes) return nullptr;
  return &sTargeting[static_cast<size_t>(inMode)];
}

// ------------------------------------------------ computer-player behaviour
ESResult KDComputerPlayerBehaviorTable::Load(FSBasicFile& inFile) {
  // The "offered in the editor" byte starts cleared in every entry; a record
  // of the file brings its own, which the scenario editor's attribute list
  // reads, so it is cleared before the records arrive, never after.
  for (KDRecord& theEntry : sBehaviors) {
    // An entry that never received a record may have too few bytes to hold the flag, so its size
    // is checked before the write.
    if (theEntry.mBytes.size() > KDComputerPlayerBehaviorLayout::kFlag52.mOffset)
      theEntry.SetByte(KDComputerPlayerBehaviorLayout::kFlag52.mOffset, 0);
  }
  // Record 48 is stored squared: square only a value this file brought, as
  // an entry kept from an earlier load is squared already.
  bool theRead48 = false;
  const ESResult theResult = KDReadTable(
      inFile, KDComputerPlayerBehaviorLayout::kTable, [](uint32_t) {},
      [&theRead48](uint32_t, const KDRecord& inRecord) {
        const int32_t theID = inRecord.GetInt32(KDComputerPlayerBehaviorLayout::kID);
        // Ids outside 1..148 are skipped without an error. When an id occurs twice, the later
        // record replaces the earlier one.
        if (theID < 1 || theID >= static_cast<int32_t>(kEntries)) return;
        sBehaviors[theID] = inRecord;
        sBehaviorLoaded[theID] = true;
        if (theID == 48) theRead48 = true;
      });
  // Done once after the read, so two records with id 48 still give a single squaring: a last value
  // of 3 is kept as 9. It also runs when the read failed later on, since the record is already
  // stored by then.
  if (theRead48) {
    const float theValue = sBehaviors[48].GetFloat(KDComputerPlayerBehaviorLayout::kValue48);
    sBehaviors[48].SetFloat(KDComputerPlayerBehaviorLayout::kValue48.mOffset, theValue * theValue);
  }
  return theResult;
}
void KDComputerPlayerBehaviorTable::Release() {
  for (uint32_t theID = 0; theID < kEntries; ++theID) {
    sBehaviors[theID] = KDRecord();
    sBehaviorLoaded[theID] = false;
  }
}
const KDRecord* KDComputerPlayerBehaviorTable::Get(int64_t inID) {
  // Id 0 passes the range test but is never marked as loaded, so it gives null too.
  if (inID < 0 || inID >= static_cast<int64_t>(kEntries) || !sBehaviorLoaded[inID]) return nullptr;
  return &sBehaviors[static_cast<size_t>(inID)];
}

float KDComputerPlayerBehaviorTable::GetBase(int64_t inRow, Slot inSlot, bool inTruncateC) {
  const KDRecord* const theRecord = Get(inRow);
  if (theRecord == nullptr) return 0.0f;
  switch (inSlot) {
    case kSlotA:
      // Slots A and B are elements 2 and 5 of the record's integer array. Only slot C heeds
      // inTruncateC, which turns 2.7 into 2 and -2.7 into -2.
      return static_cast<float>(theRecord->GetInt32(KDComputerPlayerBehaviorLayout::kValues, 2));
    case kSlotB:
      return static_cast<float>(theRecord->GetInt32(KDComputerPlayerBehaviorLayout::kValues, 5));
    case kSlotC: {
      const float theValue = theRecord->GetFloat(KDComputerPlayerBehaviorLayout::kValue48);
      return inTruncateC ? std::trunc(theValue) : theValue;
    }
  }
  return 0.0f;
}

float KDComputerPlayerBehaviorTable::Adjust(float inValue, int64_t inRow, int64_t inColumn) {
  // A row holds twelve columns; a civilization index beyond them (custom
  // civilizations) is left unadjusted rather than read past the row.
  const KDCivSpecificAIEntry* const theRow = KDCivSpecificAITable::Get(inRow);
  if (theRow == nullptr || inColumn < 0 || inColumn >= 12) return inValue;
  const float theMultiplier = theRow->mValues[static_cast<size_t>(inColumn)];
  const float theOverride = theRow->mValues[12 + static_cast<size_t>(inColumn)];
  // The exact comparisons work because Load writes these same constants for columns the file does
  // not supply. With value 10, the pair (1.5, -1) gives 15 and (1.5, 4) gives 4. An override of -1
  // cannot be expressed, as it means none.
  if (theMultiplier == 1.0f && theOverride == -1.0f) return inValue;
  if (theOverride != -1.0f) return theOverride;
  return inValue * theMultiplier;
}

// The same row id is used in both tables. A row without a behaviour record starts from 0, which a
// multiplier leaves at 0 but an override still replaces.
float KDComputerPlayerBehaviorTable::GetAdjusted(int64_t inRow, Slot inSlot, int64_t inColumn) {
  return Adjust(GetBase(inRow, inSlot, false), inRow, inColumn);
}

// ------------------------------------------- civilization-specific AI
ESResult KDCivSpecificAITable::Load(FSBasicFile& inFile) {
  Release();
  return KDReadTable(
      inFile, KDCivSpecificAILayout::kTable, [](uint32_t) {},
      [](uint32_t, const KDRecord& inRecord) {
        const int32_t theIndex = inRecord.GetInt32(KDCivSpecificAILayout::kIndex);
        if (theIndex < 1 || theIndex >= static_cast<int32_t>(kEntries)) return;
        auto theEntry = std::make_unique<KDCivSpecificAIEntry>();
        // Every column starts with the neutral pair. Columns 0 to 2 have no source in the record
        // and keep it, so Adjust returns their values unchanged.
        for (uint32_t i = 0; i < 12; ++i) {
          theEntry->mValues[i] = 1.0f;
          theEntry->mValues[12 + i] = -1.0f;
        }
        theEntry->mValue24 = inRecord.GetInt32(KDCivSpecificAILayout::kValue104);
        theEntry->mIndex = theIndex;
        // Slot: record offsets of its value and its limit.
        static constexpr uint32_t kSources[][3] = {{3, 112, 116}, {4, 120, 124}, {5, 128, 132},
                                                   {6, 144, 148}, {7, 152, 156}, {8, 160, 164},
                                                   {9, 128, 132}, {10, 136, 140}, {11, 168, 172}};
        for (const auto& theSource : kSources) {
          theEntry->mValues[theSource[0]] = inRecord.GetFloat(theSource[1]);
          // The second number of a column sits twelve places after the first: column 3 uses
          // mValues[3] and mValues[15]. Adjust reads them with the same distance.
          theEntry->mValues[12 + theSource[0]] = inRecord.GetFloat(theSource[2]);
        }
        sCivSpecificAI[theIndex] = std::move(theEntry);
      });
}
void KDCivSpecificAITable::Release() {
  // Destroys the entries, so pointers obtained from Get must not be kept across a Release or a new
  // Load.
  for (auto& theEntry : sCivSpecificAI) theEntry.reset();
}
const KDCivSpecificAIEntry* KDCivSpecificAITable::Get(int64_t inIndex) {
  if (inIndex < 0 || inIndex >= static_cast<int64_t>(kEntries)) return nullptr;
  return sCivSpecificAI[static_cast<size_t>(inIndex)].get();
}

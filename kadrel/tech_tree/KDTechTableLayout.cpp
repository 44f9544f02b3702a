// The named fields of the technology and effect records and the writers of
// the technology, event and effect files.
#include "kadrel/tech_tree/KDTechTableLayout.h"

#include <algorithm>

#include "engine/fs/FSBasicFile.h"

namespace {
namespace T = KDTechRecordOffset;
namespace E = KDEffectRecordOffset;

// Describes where each named field sits in the raw technology and effect records, and writes the
// technology, event and effect files. Records arrive as finished bytes and go out unchanged, while
// lists are written as a count followed by their values. The writers stop at the first failure and
// return it, leaving what was already written in the file. The event and effect files have the
// layout KDLoadEventTables reads.
constexpr uint32_t kTechRecordSize = 436;
// Has to equal kkdEffectRecordSize, the size the loader uses to split the file into records.
constexpr uint32_t kEffectRecordSize = 88;

// Each row gives a name, a byte offset and a value type. A fourth number is the length of a text
// or the number of consecutive values: Costs covers five integers, 20 bytes in all.
constexpr KDFieldLayout kTechFields[] = {
    {"Name", T::kName, kkdftText, T::kNameSize},
    {"ID", T::kID, kkdftInt32},
    {"EpochIndex", T::kEpochIndex, kkdftInt32},
    {"ObsoleteEpoch", T::kObsoleteEpoch, kkdftInt32},
    {"ResearchEvents", T::kResearchEvents, kkdftInt32},
    {"ObsoleteEvents", T::kObsoleteEvents, kkdftInt32},
    // wood, stone, gold, iron, food
    {"Costs", T::kCosts, kkdftInt32, 5},
    {"ResearchTime", T::kResearchTime, kkdftInt32},
    {"Prerequisites", T::kPrerequisites, kkdftInt32, 4},
    {"UnitClass", T::kUnitClass, kkdftInt32},
    {"ButtonIndex", T::kButtonIndex, kkdftInt32},
    {"UnitTechnology", T::kFlag0, kkdftByte},
    {"EpochRequirement", T::kFlag1, kkdftByte},
    {"NameString", T::kNameString, kkdftInt32},
    {"Kind", T::kKind, kkdftInt32},
    {"AlternativeResource", T::kAlternative, kkdftInt32},
    {"ThresholdStatistic", T::kThresholdStatistic, kkdftInt32},
    {"StatisticThreshold", T::kStatisticThreshold, kkdftInt32},
    {"CommandValue", T::kCommandValue, kkdftInt32},
    {"HotKey", T::kHotKey, kkdftInt32},
    {"Civilization", T::kCivilization, kkdftInt32},
    {"Command", T::kCommand, kkdftInt32},
    {"GrantCount", T::kGrantCount, kkdftInt32},
    {"Carried216", T::kCarried216, kkdftInt32},
    {"HotKeyGroup", T::kHotKeyGroup, kkdftInt32},
    {"Successor", T::kSuccessor, kkdftInt32},
    {"HotKeyString", T::kHotKeyString, kkdftInt32},
    {"Help", T::kHelp, kkdftInt32},
    {"AdvancedHelp", T::kAdvancedHelp, kkdftInt32},
    {"Carried240", T::kCarried240, kkdftInt32},
    {"LocationFactors", T::kLocationFactors, kkdftFloat, 4},
    // flags 2, 3 (disabled at start), 4 (granted with the epoch), 5
    {"Flags2To5", T::kFlags2To5, kkdftByte, 4},
    {"CivSpecific", T::kCivSpecific, kkdftByte},
    // flags 6, 7, 9, 10, 11
    {"Flags6To11", T::kFlags6To11, kkdftByte, 5},
    {"Carried276", T::kCarried276, kkdftInt32},
    {"Limit", T::kLimit, kkdftInt32},
    {"ReplacedClasses", T::kReplaced, kkdftInt32, 6},
    {"UpgradeClass", T::kUpgradeClass, kkdftInt32},
    {"EveryCivilization", T::kEveryCiv, kkdftByte},
    {"Civilizations", T::kCivBytes, kkdftByte, 11},
    {"CivButtons", T::kCivButtons, kkdftInt32, 22},
    {"EpochValue2", T::kEpochValue2, kkdftInt32},
    {"EpochValue1", T::kEpochValue1, kkdftInt32},
    {"DefaultLocation", T::kDefaultLocation, kkdftInt32},
    {"GrantValue", T::kGrantValue, kkdftInt32},
    {"Carried432", T::kCarried432, kkdftInt32},
};

// Uses the same offsets as KDEventEffect::Decode, so both follow a change there. The padding bytes
// that Decode keeps have no row here.
constexpr KDFieldLayout kEffectFields[] = {
    {"Kept0", E::kKept0, kkdftInt32},
    {"Kept4", E::kKept4, kkdftInt32},
    {"SetValue", E::kSetValue, kkdftFloat},
    {"AddValue", E::kAddValue, kkdftFloat},
    {"ScaleValue", E::kScaleValue, kkdftFloat},
    {"UnitClass", E::kUnitClass, kkdftInt32},
    {"SecondUnitClass", E::kSecondUnitClass, kkdftInt32},
    {"UnitSet", E::kUnitSet, kkdftInt32},
    {"Type", E::kType, kkdftInt32},
    {"Parameter", E::kParameter, kkdftInt32},
    {"Technology", E::kTechnology, kkdftInt32},
    {"Attribute", E::kAttribute, kkdftInt32},
    {"Sound", E::kSound, kkdftInt32},
    {"Button", E::kButton, kkdftInt32},
    {"AreaEffect", E::kAreaEffect, kkdftInt32},
    {"Capability", E::kCapability, kkdftInt32},
    {"Kept64", E::kKept64, kkdftInt32},
    {"RunWhileLoading", E::kRunWhileLoading, kkdftByte},
    {"IntegerValue", E::kIntegerValue, kkdftInt32},
    {"Kept76", E::kKept76, kkdftInt32},
    {"ZoneTemplate", E::kZoneTemplate, kkdftInt32},
    {"Kept84", E::kKept84, kkdftByte, 3},
};

// An empty list still writes its count, since a reader needs it to find what follows. The list 5,
// 9 takes 12 bytes: the count 2 and two integers.
ESResult WriteList(FSBasicFile& inFile, const std::vector<int32_t>& inList) {
  ESResult theResult = inFile.Write(static_cast<uint32_t>(inList.size()));
  for (size_t i = 0; i < inList.size() && theResult == keseOK; ++i) theResult = inFile.Write(inList[i]);
  return theResult;
}

ESResult WriteEntry(FSBasicFile& inFile, const KDTechTableEntry& inEntry) {
  // Tested before anything is written, because a record of another size would shift all that
  // follows it. With two locations and no dependents an entry takes 436 + 12 + 4 = 452 bytes.
  if (inEntry.mRecord.mBytes.size() != kTechRecordSize) return keseOutOfRange;
  ESResult theResult = inFile.Write(inEntry.mRecord.mBytes.data(), kTechRecordSize);
  if (theResult == keseOK) theResult = WriteList(inFile, inEntry.mLocations);
  if (theResult == keseOK) theResult = WriteList(inFile, inEntry.mDependents);
  return theResult;
}
}  // namespace

// The span points at the constant table, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const KDFieldLayout> KDGetTechRecordFields() { return kTechFields; }
std::span<const KDFieldLayout> KDGetEffectRecordFields() { return kEffectFields; }

ESResult KDWriteTechTreeTable(FSBasicFile& inFile, std::span<const KDTechTableEpoch> inEpochs) {
  for (const KDTechTableEpoch& theEpoch : inEpochs) {
    // The count leaves out the epoch's own entry: an epoch with three technologies writes 3 and
    // then four entries. The number of epochs is not stored, so a reader must know it or read to
    // the end.
    ESResult theResult = inFile.Write(static_cast<int32_t>(theEpoch.mTechnologies.size()));
    if (theResult == keseOK) theResult = WriteEntry(inFile, theEpoch.mEpoch);
    for (size_t i = 0; i < theEpoch.mTechnologies.size() && theResult == keseOK; ++i) {
      theResult = WriteEntry(inFile, theEpoch.mTechnologies[i]);
    }
    if (theResult != keseOK) return theResult;
  }
  return keseOK;
}

ESResult KDWriteEventTable(FSBasicFile& inFile, std::span<const KDEventTableEntry> inEvents) {
  for (const KDEventTableEntry& theEvent : inEvents) {
    uint8_t theName[kkdEventNameSize] = {};
    // Copies at most one byte less than the field, so a long name is cut and the zeroed buffer
    // always leaves a closing zero.
    std::copy_n(theEvent.mName.begin(), std::min<size_t>(theEvent.mName.size(), kkdEventNameSize - 1), theName);
    ESResult theResult = inFile.Write(theName, kkdEventNameSize);
    if (theResult == keseOK) theResult = inFile.Write(theEvent.mValue);
    // Fills the single byte that KDLoadEventTables reads and drops between the value and the
    // effect count; without it the count would be read one byte off.
    if (theResult == keseOK) theResult = inFile.Write(static_cast<uint8_t>(0));
    // The loader refuses a count above kkdMaxEffectsPerEvent, 2000, and stops at that event.
    if (theResult == keseOK) theResult = WriteList(inFile, theEvent.mEffects);
    if (theResult != keseOK) return theResult;
  }
  return keseOK;
}

ESResult KDWriteEffectTable(FSBasicFile& inFile, std::span<const KDRecord> inRecords) {
  for (const KDRecord& theRecord : inRecords) {
    // Sizes are checked record by record, so a wrong one is reported after those before it have
    // been written. No count precedes the records; the loader accepts fewer than 2000 as a short
    // table.
    if (theRecord.mBytes.size() != kEffectRecordSize) return keseOutOfRange;
    const ESResult theResult = inFile.Write(theRecord.mBytes.data(), kEffectRecordSize);
    if (theResult != keseOK) return theResult;
  }
  return keseOK;
}

// Sets the same twelve fields to -1, and the attribute to 58, as the member defaults of
// KDEventEffect. The two have to change together, or a new record would differ from a table entry
// that was never loaded.
KDRecord KDMakeDefaultEffectRecord() {
  KDRecord theRecord(kEffectRecordSize);
  for (uint32_t theOffset : {E::kKept0, E::kKept4, E::kType, E::kParameter, E::kTechnology, E::kSound, E::kButton,
                             E::kAreaEffect, E::kKept64, E::kIntegerValue, E::kKept76, E::kZoneTemplate}) {
    theRecord.SetInt32(theOffset, -1);
  }
  theRecord.SetInt32(E::kAttribute, 58);
  return theRecord;
}

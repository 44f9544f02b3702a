// The file layouts of the technology table ("db\dbtechtree.dat") and of the
// event and effect tables ("db\dbevents.dat", "db\dbeffects.dat"): the record
// offsets the readers decode and the writers the data compiler and tests use,
// so that each layout is written in one place only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "kadrel/database/KDTableLayout.h"

class FSBasicFile;

/// Offsets in the 436-byte technology and epoch record.
namespace KDTechRecordOffset {
/// The record's name text (104 bytes); its first character marks the entry.
inline constexpr uint32_t kName = 0, kNameSize = 104;
inline constexpr uint32_t kID = 104, kEpochIndex = 108, kObsoleteEpoch = 112, kResearchEvents = 116;
inline constexpr uint32_t kObsoleteEvents = 120, kCosts = 124, kResearchTime = 144, kPrerequisites = 148;
inline constexpr uint32_t kUnitClass = 164, kButtonIndex = 168, kFlag0 = 172, kFlag1 = 173, kNameString = 176;
inline constexpr uint32_t kKind = 180, kAlternative = 184, kThresholdStatistic = 188, kStatisticThreshold = 192;
inline constexpr uint32_t kCommandValue = 196, kHotKey = 200, kCivilization = 204, kCommand = 208;
inline constexpr uint32_t kGrantCount = 212, kCarried216 = 216, kHotKeyGroup = 220, kSuccessor = 224;
inline constexpr uint32_t kHotKeyString = 228, kHelp = 232, kAdvancedHelp = 236, kCarried240 = 240;
inline constexpr uint32_t kLocationFactors = 244, kFlags2To5 = 260, kCivSpecific = 264, kFlags6To11 = 265;
inline constexpr uint32_t kCarried276 = 276, kLimit = 280, kReplaced = 284, kUpgradeClass = 308, kEveryCiv = 312;
inline constexpr uint32_t kCivBytes = 313, kCivButtons = 324, kEpochValue2 = 412, kEpochValue1 = 420;
inline constexpr uint32_t kDefaultLocation = 424, kGrantValue = 428, kCarried432 = 432;
}  // namespace KDTechRecordOffset

/// Offsets in the 88-byte effect record.
namespace KDEffectRecordOffset {
inline constexpr uint32_t kKept0 = 0, kKept4 = 4, kSetValue = 8, kAddValue = 12, kScaleValue = 16;
inline constexpr uint32_t kUnitClass = 20, kSecondUnitClass = 24, kUnitSet = 28, kType = 32, kParameter = 36;
inline constexpr uint32_t kTechnology = 40, kAttribute = 44, kSound = 48, kButton = 52, kAreaEffect = 56;
inline constexpr uint32_t kCapability = 60, kKept64 = 64, kRunWhileLoading = 68, kPadding69 = 69;
inline constexpr uint32_t kIntegerValue = 72, kKept76 = 76, kZoneTemplate = 80, kKept84 = 84, kPadding87 = 87;
}  // namespace KDEffectRecordOffset

/// Bytes of an event's name in the events file (read and dropped).
inline constexpr uint32_t kkdEventNameSize = 100;
/// No list of the technology table comes near this; a larger count is damaged data.
inline constexpr uint32_t kkdMaxTechListEntries = 4096;

/// The named fields of the technology record and of the effect record (the
/// names the readable text form of the sample data uses).
std::span<const KDFieldLayout> KDGetTechRecordFields();
std::span<const KDFieldLayout> KDGetEffectRecordFields();

/// One technology or epoch entry of the technology table: the record and
/// its two lists.
struct KDTechTableEntry {
  KDRecord mRecord;  ///< 436 bytes
  std::vector<int32_t> mLocations;
  std::vector<int32_t> mDependents;
};

struct KDTechTableEpoch {
  KDTechTableEntry mEpoch;
  std::vector<KDTechTableEntry> mTechnologies;
};

struct KDEventTableEntry {
  std::string mName;  ///< kept to at most 99 bytes and a terminator
  int32_t mValue = 0;
  std::vector<int32_t> mEffects;
};

/// The technology table: for each epoch its technology count, its entry and
/// its technologies' entries. A record that is not 436 bytes is refused
/// (keseOutOfRange).
ESResult KDWriteTechTreeTable(FSBasicFile& inFile, std::span<const KDTechTableEpoch> inEpochs);
/// The events file: each event's name, value, dropped byte, count and effect
/// numbers; events after the last one given are left to the reader's
/// defaults (empty).
ESResult KDWriteEventTable(FSBasicFile& inFile, std::span<const KDEventTableEntry> inEvents);
/// The effects file: the 88-byte records one after the other, no header.
ESResult KDWriteEffectTable(FSBasicFile& inFile, std::span<const KDRecord> inRecords);
/// An 88-byte effect record holding the defaults the reader starts from.
KDRecord KDMakeDefaultEffectRecord();

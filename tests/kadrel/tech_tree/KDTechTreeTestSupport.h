// Builds technology tables in memory: one record per technology with the
// fields the tests name, grouped by epoch as the table file lays them out.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/tech_tree/KDTechTableLayout.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDLoadUnitClasses.h"

struct KDTestTech {
  int32_t mID = 0;
  int32_t mKind = 0;
  std::array<int32_t, 4> mPrerequisites{};
  std::array<int32_t, 5> mCosts{};  ///< wood, stone, gold, iron, food (record order)
  int32_t mResearchEvent = -1;
  int32_t mResearchTime = 0;
  int32_t mUnitClass = 0;
  std::map<uint32_t, uint8_t> mBytes;  ///< raw record bytes (flags, civilizations)
  std::vector<int32_t> mLocations;
  std::vector<int32_t> mDependents;
  float mLocationFactor1 = 1.0f;
};

inline void KDPutTestInt(std::vector<uint8_t>& ioRecord, uint32_t inOffset, int32_t inValue) {
  std::memcpy(ioRecord.data() + inOffset, &inValue, 4);
}

inline void KDWriteTestEntry(FSMemoryFile& ioFile, const KDTestTech& inTech, int32_t inEpochIndex) {
  namespace O = KDTechRecordOffset;
  std::vector<uint8_t> r(kkdttRecordSize, 0);
  KDPutTestInt(r, O::kID, inTech.mID);
  KDPutTestInt(r, O::kEpochIndex, inEpochIndex);
  KDPutTestInt(r, O::kObsoleteEpoch, kkdttLastEpoch);
  KDPutTestInt(r, O::kResearchEvents, inTech.mResearchEvent);
  KDPutTestInt(r, O::kObsoleteEvents, -1);
  for (uint32_t i = 0; i < 5; ++i) KDPutTestInt(r, O::kCosts + 4 * i, inTech.mCosts[i]);
  KDPutTestInt(r, O::kResearchTime, inTech.mResearchTime);
  for (uint32_t i = 0; i < 4; ++i) KDPutTestInt(r, O::kPrerequisites + 4 * i, inTech.mPrerequisites[i]);
  KDPutTestInt(r, O::kUnitClass, inTech.mUnitClass);
  KDPutTestInt(r, O::kKind, inTech.mKind);
  float theFactor = inTech.mLocationFactor1;
  std::memcpy(r.data() + O::kLocationFactors, &theFactor, 4);
  r[O::kEveryCiv] = 1;  // every civilization
  for (const auto& [theOffset, theByte] : inTech.mBytes) r[theOffset] = theByte;
  ioFile.Write(r.data(), kkdttRecordSize);
  ioFile.Write(static_cast<int32_t>(inTech.mLocations.size()));
  for (int32_t theID : inTech.mLocations) ioFile.Write(theID);
  ioFile.Write(static_cast<int32_t>(inTech.mDependents.size()));
  for (int32_t theID : inTech.mDependents) ioFile.Write(theID);
}

/// A table of fourteen epochs holding the technologies given (each goes to
/// the epoch its id names).
inline void KDWriteTestTable(FSMemoryFile& ioFile, const std::vector<KDTestTech>& inTechs) {
  for (int32_t e = 0; e < kkdttEpochCount; ++e) {
    std::vector<const KDTestTech*> theMembers;
    for (const KDTestTech& t : inTechs) {
      if (t.mID / 1000 - 1 == e) theMembers.push_back(&t);
    }
    ioFile.Write(static_cast<int32_t>(theMembers.size()));
    KDTestTech theEpoch;
    theEpoch.mID = e;
    KDWriteTestEntry(ioFile, theEpoch, e);
    for (const KDTestTech* t : theMembers) KDWriteTestEntry(ioFile, *t, e);
  }
}

inline ESResult KDLoadTestTree(KDTechTree& ioTree, const std::vector<KDTestTech>& inTechs) {
  FSMemoryFile theFile;
  KDWriteTestTable(theFile, inTechs);
  theFile.Rewind();
  return ioTree.LoadFromDatabase(theFile);
}

/// A plain unit class of the given id (one reference, not registered).
inline KDUnitClass* KDMakeTestUnitClass(int32_t inClassID) {
  KDParsedTable theTable;
  std::string theError;
  if (KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nClassID = " + std::to_string(inClassID) +
                       "\nIsEnabled = 1\nKind = 5\nBaseHitPoints = 10\n",
                   theTable, theError) != keseOK) {
    return nullptr;
  }
  return KDMakeUnitClass(5, theTable.mRecords.at(0));
}

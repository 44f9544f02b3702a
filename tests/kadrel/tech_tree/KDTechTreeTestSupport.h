// Builds technology tables in memory: one record per technology with the
// fields the tests name, grouped by epoch as the table file lays them out.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/tech_tree/KDTechTree.h"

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
  std::vector<uint8_t> r(kkdttRecordSize, 0);
  KDPutTestInt(r, 104, inTech.mID);
  KDPutTestInt(r, 108, inEpochIndex);
  KDPutTestInt(r, 112, kkdttLastEpoch);
  KDPutTestInt(r, 116, inTech.mResearchEvent);
  KDPutTestInt(r, 120, -1);
  for (uint32_t i = 0; i < 5; ++i) KDPutTestInt(r, 124 + 4 * i, inTech.mCosts[i]);
  KDPutTestInt(r, 144, inTech.mResearchTime);
  for (uint32_t i = 0; i < 4; ++i) KDPutTestInt(r, 148 + 4 * i, inTech.mPrerequisites[i]);
  KDPutTestInt(r, 164, inTech.mUnitClass);
  KDPutTestInt(r, 180, inTech.mKind);
  float theFactor = inTech.mLocationFactor1;
  std::memcpy(r.data() + 244, &theFactor, 4);
  r[312] = 1;  // every civilization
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

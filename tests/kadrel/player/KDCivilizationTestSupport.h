// Fixtures of the civilization tests: category, premade and power tables
// written in the file layout, so that the managers read them as they read
// the game's own tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/player/KDCivPowersManager.h"

/// One category: numbers, surcharge, unit set and (type, value, price) entries.
struct KDTestCategory {
  int32_t mNumberB = 1;
  int32_t mSurcharge = 0;
  int32_t mUnitSet = 0;
  std::vector<std::pair<int32_t, std::pair<float, float>>> mTypes;  ///< type -> (value, price)
  float mAllPrices = 0.0f;  ///< price of every type not listed
};

inline KDRecord KDTestCategoryRecord(const KDTestCategory& inCategory, int32_t inNumberA) {
  namespace L = KDCivCategoryLayout;
  KDRecord theRecord(L::kRecordSize);
  theRecord.SetInt32(L::kNumberA.mOffset, inNumberA);
  theRecord.SetInt32(L::kNumberB.mOffset, inCategory.mNumberB);
  theRecord.SetInt32(L::kSurcharge.mOffset, inCategory.mSurcharge);
  theRecord.SetInt32(L::kUnitSet.mOffset, inCategory.mUnitSet);
  for (uint32_t t = 1; t <= L::kTypes; ++t) {
    theRecord.SetFloat(L::kPrices.GetElementOffset(t - 1), inCategory.mAllPrices);
  }
  for (const auto& [theType, theEntry] : inCategory.mTypes) {
    theRecord.SetFloat(L::kValues.GetElementOffset(static_cast<uint32_t>(theType - 1)), theEntry.first);
    theRecord.SetFloat(L::kPrices.GetElementOffset(static_cast<uint32_t>(theType - 1)), theEntry.second);
  }
  return theRecord;
}

/// A table file: the count, then the records' blocks.
inline FSMemoryFile KDTestTableFile(const std::vector<KDRecord>& inRecords) {
  FSMemoryFile theFile;
  theFile.Write(static_cast<uint32_t>(inRecords.size()));
  for (const KDRecord& theRecord : inRecords) {
    theFile.Write(theRecord.mBytes.data(), static_cast<uint32_t>(theRecord.mBytes.size()));
  }
  theFile.SetPosition(0);
  return theFile;
}

inline FSMemoryFile KDTestCategoryFile(const std::vector<KDTestCategory>& inCategories) {
  std::vector<KDRecord> theRecords;
  int32_t theNumber = 1;
  for (const KDTestCategory& theCategory : inCategories) theRecords.push_back(KDTestCategoryRecord(theCategory, theNumber++));
  return KDTestTableFile(theRecords);
}

/// A power table whose record n is power 38 + n; the powers given fill
/// their positions, the others are unknown (id 0).
inline FSMemoryFile KDTestPowerFile(std::initializer_list<KDCivPowerRecord> inPowers) {
  namespace L = KDCivPowerLayout;
  int32_t theLast = KDCivPowersManager::kFirstPower - 1;
  for (const KDCivPowerRecord& thePower : inPowers) theLast = std::max(theLast, thePower.mID);
  std::vector<KDRecord> theRecords(static_cast<size_t>(theLast - KDCivPowersManager::kFirstPower + 1),
                                   KDRecord(L::kRecordSize));
  for (const KDCivPowerRecord& p : inPowers) {
    KDRecord& r = theRecords[static_cast<size_t>(p.mID - KDCivPowersManager::kFirstPower)];
    r.SetInt32(L::kID.mOffset, p.mID);
    r.SetInt32(L::kNameStringID.mOffset, p.mNameStringID);
    r.SetInt32(L::kUnitSet.mOffset, p.mUnitSet);
    r.SetInt32(L::kTechnology.mOffset, p.mTechnology);
    r.SetInt32(L::kAmountA.mOffset, p.mAmountA);
    r.SetInt32(L::kAmountB.mOffset, p.mAmountB);
    r.SetInt32(L::kSound.mOffset, p.mSound);
    r.SetFloat(L::kValue.mOffset, p.mValue);
  }
  return KDTestTableFile(theRecords);
}

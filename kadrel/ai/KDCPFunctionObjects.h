// Small function objects of the computer player's unit choices: a pool of
// available units taken by key or kind, and the two sort orders its
// searches use. Built on the caller's stack for one decision; nothing here
// is saved. Simulation thread only.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

/// Available units by a key the caller gives (the unit's id), each with a
/// count and its class; taken in key order.
class KDCPAvailableUnitPool {
 public:
  struct Entry {
    int32_t mCount = 0;
    const KDUnitClass* mClass = nullptr;  ///< not owned
  };
  void Add(int32_t inKey, const KDUnit& inUnit) {
    const auto [theEntry, theNew] = mEntries.try_emplace(inKey, Entry{1, inUnit.mUnitClass});
    if (!theNew) ++theEntry->second.mCount;
  }
  /// The key, one fewer of it left (the entry goes at 0); 0 when absent.
  int32_t Take(int32_t inKey) {
    const auto theEntry = mEntries.find(inKey);
    if (theEntry == mEntries.end()) return 0;
    if (--theEntry->second.mCount <= 0) mEntries.erase(theEntry);
    return inKey;
  }
  /// Takes the lowest key whose class is of the kind; 0 when none.
  int32_t TakeOfKind(int32_t inKind) {
    for (const auto& [theKey, theEntry] : mEntries) {
      if (theEntry.mClass != nullptr && theEntry.mClass->mKind == inKind) return Take(theKey);
    }
    return 0;
  }
  bool IsEmpty() const { return mEntries.empty(); }

 private:
  std::map<int32_t, Entry> mEntries;
};

/// Sorting class ids with it puts later epochs first; missing classes sort
/// last.
inline bool KDCompareClassesByLaterEpoch(int32_t inA, int32_t inB) {
  const KDUnitClass* const a = KDGetUnitClass(inA);
  const KDUnitClass* const b = KDGetUnitClass(inB);
  return a != nullptr && (b == nullptr || a->mEpoch > b->mEpoch);
}

/// The intelligence's order of (unit, value) pairs: units whose class is of
/// kind 19 first, by rising value; then the others by falling value; equal
/// values by rising unit id, so that the order never depends on where the
/// pairs stood before.
template <class Value>
inline bool KDCPTargetPriorityOrder(const std::pair<KDUnit*, Value>& inA, const std::pair<KDUnit*, Value>& inB) {
  const auto IsKind19 = [](const KDUnit* u) { return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->mKind == 19; };
  const bool a = IsKind19(inA.first);
  const bool b = IsKind19(inB.first);
  if (a != b) return a;
  if (inA.second != inB.second) return a ? inB.second > inA.second : inA.second > inB.second;
  const uint32_t theIDA = inA.first != nullptr ? inA.first->mUnitID : 0;
  const uint32_t theIDB = inB.first != nullptr ? inB.first->mUnitID : 0;
  return theIDA < theIDB;
}
inline bool KDCompareUnitValuePairs(const std::pair<KDUnit*, float>& inA, const std::pair<KDUnit*, float>& inB) {
  return KDCPTargetPriorityOrder(inA, inB);
}

// The container of most database tables: one owned record object per file
// record, in file order, so that a record's position is its index. An
// element is empty where the table skipped a record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

template <class T>
class KDRecordTable {
 public:
  uint32_t GetCount() const { return static_cast<uint32_t>(mElements.size()); }
  /// The record at inIndex, or null when empty or not below the count
  /// (negative indexes count as large).
  T* Get(int64_t inIndex) const {
    if (inIndex < 0 || static_cast<uint64_t>(inIndex) >= mElements.size()) return nullptr;
    return mElements[static_cast<size_t>(inIndex)].get();
  }
  /// The last record whose id is inID, or null.
  T* FindByID(int32_t inID) const {
    for (auto theIt = mElements.rbegin(); theIt != mElements.rend(); ++theIt) {
      if (*theIt && (*theIt)->GetID() == inID) return theIt->get();
    }
    return nullptr;
  }
  void Resize(uint32_t inCount) { mElements.resize(inCount); }
  void Set(uint32_t inIndex, std::unique_ptr<T> inRecord) {
    if (inIndex < mElements.size()) mElements[inIndex] = std::move(inRecord);
  }
  void Append(std::unique_ptr<T> inRecord) { mElements.push_back(std::move(inRecord)); }
  /// Deletes every record, from the last to the first.
  void Release() {
    while (!mElements.empty()) mElements.pop_back();
  }

 private:
  std::vector<std::unique_ptr<T>> mElements;
};

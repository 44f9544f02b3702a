// An ordered list of reference-counted objects in which every member holds
// one reference: adding takes a reference, removing gives it back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/es/ESVerify.h"

template <class T>
class UReferenceContainer {
 public:
  UReferenceContainer() = default;
  UReferenceContainer(const UReferenceContainer& inOther) : mItems(inOther.mItems) {
    for (T* theItem : mItems) theItem->Reference();
  }
  UReferenceContainer& operator=(const UReferenceContainer& inOther) {
    if (this != &inOther) {
      for (T* theItem : inOther.mItems) theItem->Reference();
      Clear();
      mItems = inOther.mItems;
    }
    return *this;
  }
  ~UReferenceContainer() { Clear(); }

  /// Appends the object with a new reference (duplicates are allowed).
  void Add(T* inItem) {
    if (!ESVerify(inItem != nullptr)) return;
    inItem->Reference();
    mItems.push_back(inItem);
  }
  /// Appends the object unless it is already there; true when added.
  bool AddUnique(T* inItem) {
    if (Contains(inItem)) return false;
    Add(inItem);
    return true;
  }
  /// Removes the first occurrence and gives back its reference; false when
  /// the object is not there.
  bool Remove(T* inItem) {
    const auto theIterator = std::find(mItems.begin(), mItems.end(), inItem);
    if (theIterator == mItems.end()) return false;
    mItems.erase(theIterator);
    inItem->Dereference();
    return true;
  }
  /// Removes the member at inIndex and gives back its reference.
  void RemoveAt(uint32_t inIndex) {
    if (!ESVerify(inIndex < mItems.size())) return;
    T* theItem = mItems[inIndex];
    mItems.erase(mItems.begin() + inIndex);
    theItem->Dereference();
  }
  /// Gives back every reference, from the last member to the first.
  void Clear() {
    std::vector<T*> theItems;
    theItems.swap(mItems);
    for (auto theIterator = theItems.rbegin(); theIterator != theItems.rend(); ++theIterator) {
      (*theIterator)->Dereference();
    }
  }

  bool Contains(const T* inItem) const {
    return std::find(mItems.begin(), mItems.end(), inItem) != mItems.end();
  }
  uint32_t GetCount() const { return static_cast<uint32_t>(mItems.size()); }
  bool IsEmpty() const { return mItems.empty(); }
  T* operator[](uint32_t inIndex) const { return mItems[inIndex]; }
  typename std::vector<T*>::const_iterator begin() const { return mItems.begin(); }
  typename std::vector<T*>::const_iterator end() const { return mItems.end(); }

 private:
  std::vector<T*> mItems;
};

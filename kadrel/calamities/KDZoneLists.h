// The list steps the zones, their tables and the manager share.
#pragma once

#include <algorithm>
#include <vector>

namespace kdzonelists {
/// Takes the first occurrence out: unordered by swapping with the last
/// entry, else in place. False when absent.
template <class T>
bool Erase(std::vector<T*>& ioList, const T* inEntry, bool inUnordered) {
  const auto theFound = std::find(ioList.begin(), ioList.end(), inEntry);
  if (theFound == ioList.end()) return false;
  if (inUnordered) {
    *theFound = ioList.back();
    ioList.pop_back();
  } else {
    ioList.erase(theFound);
  }
  return true;
}

/// Enters the entry after every entry of a lower or equal id, so that a
/// list's order follows the ids it holds and not the order they came in: a
/// loaded game, which enters its zones in another order, walks them alike.
template <class T>
void InsertByID(std::vector<T*>& ioList, T* inEntry) {
  const auto thePlace = std::upper_bound(ioList.begin(), ioList.end(), inEntry,
                                         [](const T* inA, const T* inB) { return inA->GetID() < inB->GetID(); });
  ioList.insert(thePlace, inEntry);
}

template <class T>
bool Holds(const std::vector<T*>& inList, const T* inEntry) {
  return std::find(inList.begin(), inList.end(), inEntry) != inList.end();
}
}  // namespace kdzonelists

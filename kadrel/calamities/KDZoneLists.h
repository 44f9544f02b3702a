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

template <class T>
bool Holds(const std::vector<T*>& inList, const T* inEntry) {
  return std::find(inList.begin(), inList.end(), inEntry) != inList.end();
}
}  // namespace kdzonelists

// The machine's network adapters.
#include "engine/ne/NEAdapters.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>

// Walks the system's interface list and copies out the names. An interface with several IPv4
// addresses has an entry for each, hence the search before adding. A failed query gives an empty
// list.
std::vector<std::string> NEGetAdapterNames() {
  std::vector<std::string> theNames;
  ifaddrs* theList = nullptr;
  if (getifaddrs(&theList) != 0) return theNames;
  for (const ifaddrs* theEntry = theList; theEntry != nullptr; theEntry = theEntry->ifa_next) {
    if (theEntry->ifa_addr == nullptr || theEntry->ifa_addr->sa_family != AF_INET || theEntry->ifa_name == nullptr) {
      continue;
    }
    const std::string theName = theEntry->ifa_name;
    if (std::find(theNames.begin(), theNames.end(), theName) == theNames.end()) theNames.push_back(theName);
  }
  freeifaddrs(theList);
  return theNames;
}

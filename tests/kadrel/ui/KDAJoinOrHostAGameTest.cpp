// Joining a game by address: addresses are read with their port.
#include <string>

#include <gtest/gtest.h>

#include "kadrel/ui/KDAJoinOrHostAGame.h"

namespace {

TEST(KDAJoinOrHostAGameTest, AddressesAreReadWithTheirPort) {
  struct Case {
    const char* mAddress;
    bool mGood;
    const char* mHost;
    uint16_t mPort;
  };
  const Case kCases[] = {{"10.0.0.2", true, "10.0.0.2", kkdNetworkGamePort},
                         {"host.example:2400", true, "host.example", 2400},
                         {"h:65535", true, "h", 65535},
                         {"h:0", false, "", 0},
                         {"h:65536", false, "", 0},
                         {"h:12ab", false, "", 0},
                         {"h:", false, "", 0},
                         {":80", false, "", 0},
                         {"", false, "", 0}};
  for (const Case& theCase : kCases) {
    std::string theHost;
    uint16_t thePort = 0;
    EXPECT_EQ(KDSplitGameAddress(theCase.mAddress, theHost, thePort), theCase.mGood) << theCase.mAddress;
    if (!theCase.mGood) continue;
    EXPECT_EQ(theHost, theCase.mHost);
    EXPECT_EQ(thePort, theCase.mPort);
  }
}

}  // namespace

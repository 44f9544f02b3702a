// Joining a game by address: addresses are read with their port, and the
// port used where none is named.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "kadrel/ui/KDAJoinOrHostAGame.h"

namespace {

// Checks address splitting and the default port with two tables. The first test splits good and
// bad addresses; its row without a port expects the usual one, so it needs ORVANE_GAME_PORT to
// name no other port. The second test sets or unsets that variable for each row, asks for the port
// directly and through an address, and unsets it at the end.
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
    // The empty host and port 0 in the refused rows are fillers: what the outputs hold after a
    // refusal is not checked.
    if (!theCase.mGood) continue;
    EXPECT_EQ(theHost, theCase.mHost);
    EXPECT_EQ(thePort, theCase.mPort);
  }
}

// The port where an address names none: a port number from the
// environment, the usual one for anything else there.
TEST(KDAJoinOrHostAGameTest, ThePortWhereNoneIsNamed) {
  struct Case {
    const char* mSetting;  ///< nullptr: unset
    uint16_t mPort;
  };
  // 1 and 65535 are the ends of the accepted range; 0 and 65536 lie just outside it and fall back
  // like text that is no number.
  const Case kCases[] = {{nullptr, kkdNetworkGamePort}, {"41999", 41999},  {"1", 1},
                         {"65535", 65535},              {"0", kkdNetworkGamePort},
                         {"65536", kkdNetworkGamePort}, {"4x", kkdNetworkGamePort},
                         {"-5", kkdNetworkGamePort},    {"", kkdNetworkGamePort},
                         {"123456", kkdNetworkGamePort}};
  for (const Case& theCase : kCases) {
    if (theCase.mSetting != nullptr) {
      ::setenv("ORVANE_GAME_PORT", theCase.mSetting, 1);
    } else {
      ::unsetenv("ORVANE_GAME_PORT");
    }
    // Building a std::string from a null pointer is undefined, so the unset row gets its own
    // label.
    const std::string theWhat = theCase.mSetting != nullptr ? theCase.mSetting : "(unset)";
    EXPECT_EQ(KDNetworkGamePort(), theCase.mPort) << theWhat;
    std::string theHost;
    uint16_t thePort = 0;
    ASSERT_TRUE(KDSplitGameAddress("10.0.0.2", theHost, thePort));
    EXPECT_EQ(thePort, theCase.mPort) << theWhat;
    ASSERT_TRUE(KDSplitGameAddress("10.0.0.2:2400", theHost, thePort));
    EXPECT_EQ(thePort, 2400) << "a named port wins";
  }
  ::unsetenv("ORVANE_GAME_PORT");
}

}  // namespace

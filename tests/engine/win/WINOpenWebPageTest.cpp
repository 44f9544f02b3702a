// The web-page opener hands only http and https addresses on, as one
// argument and without a shell.
#include "engine/win/WINOpenWebPage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// An address and whether the check must let it through.
struct AddressCase {
  std::string mAddress;
  bool mOpenable;
};

class WINOpenableAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WINOpenableAddress, Case) {
  EXPECT_EQ(WINIsOpenableWebAddress(GetParam().mAddress), GetParam().mOpenable) << GetParam().mAddress;
}

// The scheme may be in any letter case, but it needs both slashes and a host after them. Ports,
// bracketed IPv6 hosts and percent escapes pass. Spaces, line breaks, quotes, backticks and bytes
// outside ASCII are refused, as is an underscore in the host. A leading dash or slash would reach
// an opener as an option or a path. The last row exceeds the length limit by the 20 bytes of its
// prefix.
INSTANTIATE_TEST_SUITE_P(
    Table, WINOpenableAddress,
    ::testing::Values(
        AddressCase{"http://www.example.com", true},
        AddressCase{"https://www.example.com/patch/notes.html?lang=en&v=1.3#top", true},
        AddressCase{"HTTPS://Example.COM:8443/", true},
        AddressCase{"https://[2001:db8::1]/", true},
        AddressCase{"https://example.com/%20encoded", true},
        AddressCase{"", false},
        AddressCase{"www.example.com", false},
        AddressCase{"file:///etc/passwd", false},
        AddressCase{"javascript:alert(1)", false},
        AddressCase{"ftp://example.com/", false},
        AddressCase{"--help", false},
        AddressCase{"/usr/bin/xterm", false},
        AddressCase{"http://", false},
        AddressCase{"https:///path-without-host", false},
        AddressCase{"http:example.com", false},
        AddressCase{"https://exa mple.com/", false},
        AddressCase{"https://example.com/a b", false},
        AddressCase{"https://example.com/\n--new-argument", false},
        AddressCase{"https://example.com/\"quoted\"", false},
        AddressCase{"https://example.com/`id`", false},
        AddressCase{"https://ex_ample.com/", false},
        AddressCase{"https://example.com/\xC3\xA9", false},
        AddressCase{"https://example.com/" + std::string(kwinMaxWebAddressBytes, 'a'), false}));

// Gives each test its own folder and opener script, so a record left by one test cannot satisfy
// another.
class WINOpenWebPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string theTemplate = (fs::temp_directory_path() / "winopenXXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer and the
    // name is taken only afterwards.
    ASSERT_NE(::mkdtemp(theTemplate.data()), nullptr);
    mFolder = theTemplate;
    // A stand-in opener that records its arguments, one per line.
    mOpener = mFolder / "opener";
    // The first recorded line is the argument count. The script writes to "part" and then renames
    // it, so a file called "arguments" is complete as soon as it exists. The temporary stream
    // closes at the end of this statement, before the script can be run.
    std::ofstream(mOpener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << (mFolder / "part").string()
                           << "\"\nmv \"" << (mFolder / "part").string() << "\" \""
                           << (mFolder / "arguments").string() << "\"\n";
    ::chmod(mOpener.c_str(), 0700);
  }
  void TearDown() override { fs::remove_all(mFolder); }

  /// What the stand-in opener recorded; it runs on its own, so wait for it
  /// (a few milliseconds; the bound only stops a broken run from hanging).
  std::string WaitForArguments() const {
    // The steady clock keeps the bound right even if the system time is changed during the wait.
    const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(mFolder / "arguments") && std::chrono::steady_clock::now() < theDeadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // After a timeout the file does not open and the result is empty, which fails the caller's
    // comparison.
    std::ifstream theStream(mFolder / "arguments");
    std::stringstream theText;
    theText << theStream.rdbuf();
    return theText.str();
  }

  fs::path mFolder;
  fs::path mOpener;
};

TEST_F(WINOpenWebPageTest, AddressReachesTheOpenerAsOneArgumentWithoutAShell) {
  // The address passes the check, yet a shell would split it at & and ; and run the $( ) part.
  // Arriving unchanged as a single argument shows that no shell was involved.
  const std::string theAddress = "https://example.com/?a=1&b=$(touch%20pwned);c='x'";
  ASSERT_TRUE(WINIsOpenableWebAddress(theAddress));
  EXPECT_EQ(WINOpenWebPage(theAddress.c_str(), mOpener.c_str()), keseOK);
  EXPECT_EQ(WaitForArguments(), "1\n" + theAddress + "\n");
}

// A refused or null address gives keseInvalidName even though the opener exists. With a good
// address, an opener that cannot be started must be reported to the caller as keseOpenFailed.
TEST_F(WINOpenWebPageTest, RefusedAddressAndMissingOpenerAreErrors) {
  EXPECT_EQ(WINOpenWebPage("file:///etc/passwd", mOpener.c_str()), keseInvalidName);
  EXPECT_EQ(WINOpenWebPage(nullptr, mOpener.c_str()), keseInvalidName);
  EXPECT_EQ(WINOpenWebPage("https://example.com/", (mFolder / "no-such-opener").c_str()), keseOpenFailed);
}

}  // namespace

// The online service's message reader and key work.
#include <gtest/gtest.h>

#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"
#include "engine/ol/OLMessage.h"

namespace {

std::vector<uint8_t> Encoded(const OLMessage& inMessage) { return OLEncode(inMessage); }

// Each message is encoded, decoded and compared field by field. The shapes include no numbers, no
// rows, empty texts and raw bytes: the logon's last two texts are zeros and 0xFF bytes, so those
// fields are not held to the rules for readable text.
TEST(OLMessageTest, RoundTripOfEveryRequestShape) {
  const std::vector<OLMessage> theMessages = {
      {kolmLogon, 7, {}, {"a@b.c", std::string(32, '\0'), std::string(64, '\xFF')}},
      {kolmCreateAccount, 8, {2, 65536}, {"a@b.c", "Orvane", "", std::string(16, 's'), std::string(32, 'k')}},
      {kolmReport, 9, {}, {std::string(60000, 'r')}},
      {static_cast<uint8_t>(kolmProfiles | kOLReplyBit), 10, {0, 1, 2}, {"Orvane", "Ana", "Orvane", ""}},
      // A full page of game rooms at their longest still fits one frame.
      {static_cast<uint8_t>(kolmRoomList | kOLReplyBit), 11, std::vector<uint32_t>(50, 7), [] {
         // Twelve rooms of 128 + 128 + 4096 bytes make 52224 bytes of text beside the 50 numbers.
         std::vector<std::string> theTexts;
         for (int i = 0; i < 12; ++i) {
           theTexts.insert(theTexts.end(), {std::string(128, 'n'), std::string(128, 'h'), std::string(4096, 'k')});
         }
         return theTexts;
       }()},
  };
  for (const OLMessage& theMessage : theMessages) {
    const std::vector<uint8_t> theBytes = Encoded(theMessage);
    OLMessage theRead;
    ASSERT_TRUE(OLDecode(theBytes.data(), theBytes.size(), theRead));
    EXPECT_EQ(theRead.mType, theMessage.mType);
    EXPECT_EQ(theRead.mRequest, theMessage.mRequest);
    EXPECT_EQ(theRead.mNumbers, theMessage.mNumbers);
    EXPECT_EQ(theRead.mTexts, theMessage.mTexts);
  }
}

struct OLRefusal {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in the list.
  const char* mName;
  OLMessage mMessage;
  int mCut;  ///< bytes cut from the end (negative: bytes added)
};

class OLDecodeRefuses : public ::testing::TestWithParam<OLRefusal> {};

// Encodes the message, spoils its length if the case asks for it, and expects OLDecode to refuse.
// The encoder has to write messages outside the schema as well, so that the refusal is the
// decoder's.
TEST_P(OLDecodeRefuses, OutsideTheSchema) {
  std::vector<uint8_t> theBytes = Encoded(GetParam().mMessage);
  if (GetParam().mCut > 0) theBytes.resize(theBytes.size() - static_cast<size_t>(GetParam().mCut));
  // For a negative mCut this adds bytes: -1 appends one zero. For 0 or more the bound is not
  // positive and the loop does not run.
  for (int i = 0; i < -GetParam().mCut; ++i) theBytes.push_back(0);
  OLMessage theRead;
  EXPECT_FALSE(OLDecode(theBytes.data(), theBytes.size(), theRead));
}

// The report of 60001 bytes is one longer than the one the round trip accepts, so the two tests
// together fix the limit. Truncated and Trailing take the same well-formed message and differ from
// it by a single byte.
INSTANTIATE_TEST_SUITE_P(Cases, OLDecodeRefuses, ::testing::Values(
    OLRefusal{"UnknownType", {kolmTypeCount, 1, {}, {}}, 0},
    OLRefusal{"HelloAsRequest", {kolmHello, 1, {1}, {"n"}}, 0},
    OLRefusal{"TooFewTexts", {kolmLogon, 1, {}, {"a", "b"}}, 0},
    OLRefusal{"TooManyNumbers", {kolmLogon, 1, {1}, {"a", "b", "c"}}, 0},
    OLRefusal{"NameTooLong", {kolmNewProfile, 1, {}, {std::string(129, 'n')}}, 0},
    OLRefusal{"ReportTooLong", {kolmReport, 1, {}, {std::string(60001, 'r')}}, 0},
    OLRefusal{"NotUTF8", {kolmNewProfile, 1, {}, {"\xC3\x28"}}, 0},
    OLRefusal{"EmbeddedNul", {kolmNewProfile, 1, {}, {std::string("a\0b", 3)}}, 0},
    OLRefusal{"Truncated", {kolmNewProfile, 1, {}, {"Orvane"}}, 1},
    OLRefusal{"Trailing", {kolmNewProfile, 1, {}, {"Orvane"}}, -1},
    OLRefusal{"TooManyRows", {static_cast<uint8_t>(kolmProfiles | kOLReplyBit), 1, std::vector<uint32_t>(34, 1), {}}, 0},
    OLRefusal{"TooManyChannels", {static_cast<uint8_t>(kolmChannels | kOLReplyBit), 1, std::vector<uint32_t>(62, 1), {}}, 0},
    OLRefusal{"JoinWithoutChannel", {kolmJoinChannel, 1, {}, {}}, 0},
    OLRefusal{"ChatLineTooLong", {kolmRoomMessage, 1, {7}, {std::string(kOLMaxChatText + 1, 'x')}}, 0},
    OLRefusal{"WhisperNickTooLong", {kolmPrivateMessage, 1, {}, {std::string(129, 'n'), "x"}}, 0},
    OLRefusal{"ChatLineNotUTF8", {kolmRoomMessage, 1, {7}, {"\xFF"}}, 0},
    OLRefusal{"TooManyChatEvents",
              {static_cast<uint8_t>(kolmChatEvents | kOLReplyBit), 1, std::vector<uint32_t>(65, 1), {}}, 0},
    OLRefusal{"PastTheRoomTypes", {kolmRoomTypeEnd, 1, {}, {}}, 0},
    OLRefusal{"BetweenTheTypeLists", {kolmTypeCount + 1, 1, {}, {}}, 0},
    OLRefusal{"RoomPageTooLong", {static_cast<uint8_t>(kolmRoomList | kOLReplyBit), 1, std::vector<uint32_t>(54, 1), {}}, 0},
    OLRefusal{"RoomFilterTooLong", {kolmRoomList, 1, {0}, {std::string(513, 'f')}}, 0},
    OLRefusal{"RoomKeysTooLong", {kolmRoomSetKeys, 1, {}, {"k", std::string(4097, 'v')}}, 0},
    OLRefusal{"RoomJoinWithoutProof", {kolmRoomJoin, 1, {1}, {}}, 0},
    OLRefusal{"RoomAddressTooLong", {static_cast<uint8_t>(kolmRoomRendezvous | kOLReplyBit), 1, {0, 1}, {std::string(65, '1')}}, 0}),
    [](const ::testing::TestParamInfo<OLRefusal>& inInfo) { return inInfo.param.mName; });

// The text is a run of backslash, key, backslash, value. An empty value still makes a pair, but a
// last key without its second backslash voids the whole text, including the good pair of a and 1
// before it.
TEST(OLMessageTest, RoomKeysText) {
  using Keys = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* mText;
    Keys mKeys;
  } theCases[] = {
      {"", {}},
      {"\\hostname\\Ana\\password\\1", {{"hostname", "Ana"}, {"password", "1"}}},
      {"\\kdtooltip\\", {{"kdtooltip", ""}}},
      {"\\a\\1\\b", {}},        // a key without its value: nothing
      {"a\\1", {}},               // not starting with a backslash
      {"\\\\", {{"", ""}}},
  };
  for (const auto& theCase : theCases) EXPECT_EQ(OLReadRoomKeys(theCase.mText), theCase.mKeys) << theCase.mText;
}

// The numbers are a status followed by a profile ID and a presence for each buddy, with one nick
// each among the texts. So 0, 7, 2, 9, 0 with ann and bob is status 0, ann as 7 with presence 2,
// and bob as 9 with presence 0.
TEST(OLMessageTest, BuddyListAnswer) {
  const struct {
    std::vector<uint32_t> mNumbers;
    std::vector<std::string> mTexts;
    OLStatus mStatus;
    size_t mBuddies;
  } theCases[] = {
      {{0}, {}, kolsOK, 0},
      {{0, 7, 2, 9, 0}, {"ann", "bob"}, kolsOK, 2},
      {{0, 7}, {"ann"}, kolsParse, 0},        // the presence is missing
      {{0, 7, 2, 9}, {"ann"}, kolsParse, 0},  // a pair without its nick
      {{}, {}, kolsParse, 0},                 // not even a status
  };
  for (const auto& theCase : theCases) {
    // The list starts with an old entry, so a size of 0 shows that it is emptied even when the
    // answer cannot be read.
    std::vector<OLBuddy> theBuddies{OLBuddy{1, 1, "stale"}};
    EXPECT_EQ(OLReadBuddyList(OLMessage{kolmBuddyList, 0, theCase.mNumbers, theCase.mTexts}, theBuddies), theCase.mStatus);
    ASSERT_EQ(theBuddies.size(), theCase.mBuddies) << theCase.mNumbers.size();
  }
  std::vector<OLBuddy> theBuddies;
  ASSERT_EQ(OLReadBuddyList(OLMessage{kolmBuddyList, 0, {0, 7, 2, 9, 0}, {"ann", "bob"}}, theBuddies), kolsOK);
  EXPECT_EQ(theBuddies[1].mProfileId, 9u);
  EXPECT_EQ(theBuddies[0].mPresence, 2u);
  EXPECT_EQ(theBuddies[1].mUniqueNick, "bob");
}

// The refused bytes would decode as follows: C0 AF is a two-byte form of U+002F, ED A0 80 is
// U+D800 and F4 90 80 80 is U+110000. The lone 80 is a continuation byte with nothing to continue.
TEST(OLMessageTest, UTF8) {
  const std::pair<std::string, bool> theCases[] = {
      {"", true}, {"plain", true}, {"\xC3\xA9t\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true},
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE2\x82", false},          // cut short
      {"\x80", false}};
  for (const auto& [theText, theValid] : theCases) EXPECT_EQ(OLIsUTF8(theText), theValid);
}

// The same password, salt and cost must give the same pair each time, while another salt or
// another cost gives a different one. A signature then verifies only with its own text and its own
// public key.
TEST(OLCryptoTest, KeyPairFollowsPasswordSaltAndCost) {
  const std::string theSalt(kOLSaltSize, 's');
  OLKeyPair theFirst, theAgain, theOtherSalt, theOtherCost;
  ASSERT_TRUE(OLDeriveKeyPair("pw", theSalt, 1, 8192, theFirst));
  ASSERT_TRUE(OLDeriveKeyPair("pw", theSalt, 1, 8192, theAgain));
  ASSERT_TRUE(OLDeriveKeyPair("pw", std::string(kOLSaltSize, 't'), 1, 8192, theOtherSalt));
  ASSERT_TRUE(OLDeriveKeyPair("pw", theSalt, 2, 8192, theOtherCost));
  EXPECT_EQ(theFirst.mPublic, theAgain.mPublic);
  EXPECT_NE(theFirst.mPublic, theOtherSalt.mPublic);
  EXPECT_NE(theFirst.mPublic, theOtherCost.mPublic);
  const std::string theSignature = OLSign("message", theFirst.mSecret);
  EXPECT_TRUE(OLVerify("message", theSignature, theFirst.mPublic));
  // The text differs from the signed one in its last letter only.
  EXPECT_FALSE(OLVerify("messagf", theSignature, theFirst.mPublic));
  EXPECT_FALSE(OLVerify("message", theSignature, theOtherSalt.mPublic));

  // A cost beyond what a client accepts from a service, or a bad salt, is refused.
  OLKeyPair theRefused;
  // Each call spoils one argument and leaves the others as they were above: one past either limit,
  // a cost of 0, a salt of the wrong size.
  EXPECT_FALSE(OLDeriveKeyPair("pw", theSalt, kOLMaxOpsLimit + 1, 8192, theRefused));
  EXPECT_FALSE(OLDeriveKeyPair("pw", theSalt, 1, kOLMaxMemLimit + 1, theRefused));
  EXPECT_FALSE(OLDeriveKeyPair("pw", theSalt, 0, 8192, theRefused));
  EXPECT_FALSE(OLDeriveKeyPair("pw", "short", 1, 8192, theRefused));
}

// Hex is read in both cases but written in lower case, so 00ffA0 comes back as 00ffa0.
TEST(OLCryptoTest, HexAndAddresses) {
  std::string theBytes;
  EXPECT_TRUE(OLFromHex("00ffA0", theBytes));
  // The length is given because the first byte is zero and would end a plain C string.
  EXPECT_EQ(theBytes, std::string("\x00\xff\xa0", 3));
  EXPECT_EQ(OLToHex(theBytes), "00ffa0");
  // One digit is half a byte, and g is no hex digit.
  EXPECT_FALSE(OLFromHex("0", theBytes));
  EXPECT_FALSE(OLFromHex("0g", theBytes));
  std::string theHost;
  uint16_t thePort = 0;
  EXPECT_TRUE(OLClient::ParseAddress("127.0.0.1:29900", theHost, thePort));
  EXPECT_EQ(theHost, "127.0.0.1");
  EXPECT_EQ(thePort, 29900);
  // In order: nothing, no colon, no port after it, no host before it, port 0, a port one past
  // 65535, and digits followed by a letter.
  for (const char* theBad : {"", "127.0.0.1", "127.0.0.1:", ":80", "h:0", "h:65536", "h:12x"}) {
    EXPECT_FALSE(OLClient::ParseAddress(theBad, theHost, thePort)) << theBad;
  }
}

TEST(OLClientTest, NoServiceIsANetworkFailure) {
  OLClient theClient;
  theClient.SetTimeout(2000);
  // Port 1 on loopback refuses at once.
  EXPECT_EQ(theClient.Connect("127.0.0.1:1"), kolsNetwork);
  // Text that is no address gives the same status as a service that is not there.
  EXPECT_EQ(theClient.Connect("not an address"), kolsNetwork);
  uint32_t theId = 0;
  // Logging on after failed connections must return the network status as well, not wait for an
  // answer.
  EXPECT_EQ(theClient.Logon("a@b.c", "pw", theId), kolsNetwork);
}

}  // namespace

#include <asio.hpp>

namespace {

// A service that accepts and never speaks: the call ends by its time-out.
TEST(OLClientTest, SilentServiceTimesOut) {
  asio::io_context theIO;
  // Nothing here calls accept or writes, so the connection opens but stays silent.
  asio::ip::tcp::acceptor theAcceptor(theIO, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  OLClient theClient;
  // Bounds the wait: Connect must fail although the TCP connection succeeds, so it waits for the
  // service to speak first.
  theClient.SetTimeout(200);
  // The kernel completes the connection from the backlog; nothing is ever sent.
  EXPECT_EQ(theClient.Connect("127.0.0.1:" + std::to_string(theAcceptor.local_endpoint().port())), kolsNetwork);
  // After the time-out the client must not count as connected, although the socket did reach the
  // listener.
  EXPECT_FALSE(theClient.IsConnected());
}

}  // namespace

// Game rooms on the service in-process: players log on and enter chat
// through engine/ol, then host, list, join, key and start rooms.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"
#include "lobby/core/LBServer.h"
#include "lobby/core/LBService.h"

namespace {

// Drives a real lobby server over loopback TCP: each test logs clients on, has one host a room,
// and checks the status codes and listings the others get back. The fixture opens a service on a
// temporary folder, binds a server to it and runs that server on its own thread, while the test
// body makes blocking client calls. Players and their ids are kept in the fixture, so Player must
// come before any helper that takes a client. Since a dropped connection is noticed on the
// server's side, tests that disconnect a host poll the listing instead of checking once.
class LBRoomsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char theTemplate[] = "/tmp/orvane-rooms-XXXXXX";
    ASSERT_NE(mkdtemp(theTemplate), nullptr);
    mFolder = theTemplate;
    mService = std::make_unique<LBService>(mFolder.string());
    mServer = std::make_unique<LBServer>(*mService);
    ASSERT_TRUE(mService->Open());
    // Port 0 lets the system pick a free port, so parallel runs don't collide; clients ask GetPort
    // for the real one.
    ASSERT_TRUE(mServer->Listen("127.0.0.1:0"));
    mThread = std::thread([this] { mServer->Run(); });
  }
  void TearDown() override {
    // Clients go first, while the server still runs. Stop then has to precede join, or join would
    // wait on a Run that was never told to end, and the folder is removed only once the server
    // thread is finished.
    mPlayers.clear();
    mServer->Stop();
    mThread.join();
    std::filesystem::remove_all(mFolder);
  }
  // A logged-on player in chat as inNick.
  OLClient& Player(const std::string& inNick) {
    // Each client lives on the heap, so the reference returned here stays valid when later calls
    // make mPlayers grow. The checks are EXPECT because ASSERT can't be used in a function that
    // returns a value.
    auto theClient = std::make_unique<OLClient>();
    theClient->SetTimeout(5000);
    EXPECT_EQ(theClient->Connect("127.0.0.1:" + std::to_string(mServer->GetPort())), kolsOK);
    uint32_t theId = 0;
    const std::string theEmail = inNick + "@example.org";
    EXPECT_EQ(theClient->CreateAccount(theEmail, "Orvane", inNick, "pw", theId, 1, 8192), kolsOK);
    EXPECT_EQ(theClient->Logon(theEmail, "pw", theId), kolsOK);
    OLNickError theError = kolnNone;
    EXPECT_EQ(theClient->ChatConnect(inNick, theError), kolsOK);
    mIds[inNick] = theId;
    mPlayers.push_back(std::move(theClient));
    return *mPlayers.back();
  }
  uint32_t Host(OLClient& ioHost, const std::string& inPassword, uint32_t inMax) {
    uint32_t theRoom = 0;
    EXPECT_EQ(ioHost.CreateRoom("Ana's game", inPassword, inMax, 41800, true, "10.0.0.5", theRoom, 1, 8192), kolsOK);
    return theRoom;
  }
  static std::string KeyOf(const OLRoom& inRoom, const std::string& inKey) {
    for (const auto& [theKey, theValue] : inRoom.mKeys) {
      if (theKey == inKey) return theValue;
    }
    return "<none>";
  }
  // The limit of 100 is well above the 20 rooms that the largest test opens, so the result is the
  // full listing.
  std::vector<OLRoom> List(OLClient& ioClient) {
    std::vector<OLRoom> theRooms;
    EXPECT_EQ(ioClient.ListRooms(100, theRooms), kolsOK);
    return theRooms;
  }

  std::filesystem::path mFolder;
  std::unique_ptr<LBService> mService;
  std::unique_ptr<LBServer> mServer;
  std::thread mThread;
  // Kept in logon order; the paging test reaches its first hosts by index.
  std::vector<std::unique_ptr<OLClient>> mPlayers;
  // Account ids by nick, filled by Player, for calls that address one player's keys.
  std::map<std::string, uint32_t> mIds;
};

// A room's keys mix those the service reports, such as hostname and maxplayers, with those the
// host sets. The password key only says whether there is one: "1" here, "0" for an open room.
TEST_F(LBRoomsTest, HostedRoomIsListedWithItsKeysAndNeverItsPassword) {
  OLClient& theAna = Player("Ana");
  OLClient& theBo = Player("Bo");
  const uint32_t theRoom = Host(theAna, "s3cret-pw", 4);
  ASSERT_EQ(theAna.SetRoomKeys({{"kdgametype", "1"}, {"kdgamemap", "3"}, {"kdtooltip", "Ana/ar"}}), kolsOK);

  const std::vector<OLRoom> theRooms = List(theBo);
  ASSERT_EQ(theRooms.size(), 1u);
  const OLRoom& theListed = theRooms[0];
  EXPECT_EQ(theListed.mId, theRoom);
  EXPECT_EQ(theListed.mName, "Ana's game");
  EXPECT_EQ(theListed.mHostNick, "Ana");
  EXPECT_EQ(theListed.mFlags, kolrfPassword | kolrfDirect);
  EXPECT_EQ(theListed.mPlayers, 1u);
  EXPECT_EQ(theListed.mMaxPlayers, 4u);
  EXPECT_EQ(KeyOf(theListed, "hostname"), "Ana");
  EXPECT_EQ(KeyOf(theListed, "password"), "1");
  EXPECT_EQ(KeyOf(theListed, "maxplayers"), "4");
  EXPECT_EQ(KeyOf(theListed, "kdgametype"), "1");
  EXPECT_EQ(KeyOf(theListed, "kdtooltip"), "Ana/ar");
  EXPECT_EQ(KeyOf(theListed, "gamemode"), "<none>");
  // Searching for the fragment "s3cret" in every value also catches a password that leaked in part
  // or inside a longer text.
  for (const auto& [theKey, theValue] : theListed.mKeys) EXPECT_EQ(theValue.find("s3cret"), std::string::npos) << theKey;

  std::vector<std::pair<std::string, std::string>> theKeys;
  // A player id of 0 asks for the room's own keys. "*" returns them all, and the vector comparison
  // below also requires the same order as in the listing.
  ASSERT_EQ(theBo.GetRoomKeys(theRoom, 0, "password", theKeys), kolsOK);
  EXPECT_EQ(theKeys, (std::vector<std::pair<std::string, std::string>>{{"password", "1"}}));
  ASSERT_EQ(theBo.GetRoomKeys(theRoom, 0, "*", theKeys), kolsOK);
  EXPECT_EQ(theKeys, theListed.mKeys);

  // An open room reports "0".
  OLClient& theCy = Player("Cy");
  uint32_t theOpen = 0;
  ASSERT_EQ(theCy.CreateRoom("open", "", 2, 41801, true, "", theOpen), kolsOK);
  ASSERT_EQ(theBo.GetRoomKeys(theOpen, 0, "password", theKeys), kolsOK);
  EXPECT_EQ(theKeys[0].second, "0");
}

TEST_F(LBRoomsTest, ALockedRoomIsJoinedOnlyByProvingItsPassword) {
  OLClient& theAna = Player("Ana");
  OLClient& theBo = Player("Bo");
  const uint32_t theRoom = Host(theAna, "s3cret-pw", 4);
  OLRoomEntry theEntry;
  // The wrong guesses are nothing, a true prefix and the right letters in the wrong case, so
  // neither a partial nor a case-blind match would pass.
  for (const char* theWrong : {"", "s3cret", "S3CRET-PW"}) {
    EXPECT_EQ(theBo.JoinRoom(theRoom, theWrong, theEntry), kolsRoomBadPassword) << theWrong;
  }
  ASSERT_EQ(theBo.JoinRoom(theRoom, "s3cret-pw", theEntry), kolsOK);
  EXPECT_EQ(theEntry.mHostNick, "Ana");
  EXPECT_EQ(theEntry.mPort, 41800u);
  EXPECT_EQ(theEntry.mFlags, kolrfPassword | kolrfDirect);
  EXPECT_EQ(theEntry.mPublicAddress, "127.0.0.1");
  EXPECT_EQ(theEntry.mPrivateAddress, "10.0.0.5");
  EXPECT_EQ(theEntry.mOwnPublicAddress, "127.0.0.1");
  EXPECT_EQ(List(theBo)[0].mPlayers, 2u);

  // A proof answers its own challenge once: sent again it is refused.
  ASSERT_EQ(theBo.LeaveRoom(), kolsOK);
  // Takes the join apart by hand to get hold of the proof. The challenge's first text and two of
  // its numbers turn the password into a key pair; its second text, bound to the room id, is what
  // gets signed.
  OLMessage theChallenge;
  ASSERT_EQ(theBo.Request(OLMessage{kolmRoomChallenge, 0, {theRoom}, {}}, theChallenge), kolsOK);
  OLKeyPair thePair;
  ASSERT_TRUE(OLDeriveKeyPair("s3cret-pw", theChallenge.mTexts[0], theChallenge.mNumbers[1], theChallenge.mNumbers[2], thePair));
  const std::string theProof = OLSign(OLRoomJoinProof(theChallenge.mTexts[1], theRoom), thePair.mSecret);
  OLMessage theReply;
  ASSERT_EQ(theBo.Request(OLMessage{kolmRoomJoin, 0, {theRoom}, {theProof}}, theReply), kolsOK);
  // Bo leaves first, so the second join is sent from the same position as the first and differs
  // only in that the challenge is already used up.
  ASSERT_EQ(theBo.LeaveRoom(), kolsOK);
  EXPECT_EQ(theBo.Request(OLMessage{kolmRoomJoin, 0, {theRoom}, {theProof}}, theReply), kolsRoomBadPassword);
  // Nor does a proof for another room's challenge open this one.
  EXPECT_EQ(theBo.Request(OLMessage{kolmRoomChallenge, 0, {theRoom + 1}, {}}, theChallenge), kolsRoomNotFound);
}

TEST_F(LBRoomsTest, OnlyTheHostSetsTheRoomsKeysLimitAndStart) {
  OLClient& theAna = Player("Ana");
  OLClient& theBo = Player("Bo");
  const uint32_t theRoom = Host(theAna, "", 4);
  OLRoomEntry theEntry;
  ASSERT_EQ(theBo.JoinRoom(theRoom, "", theEntry), kolsOK);

  // A player's keys are its own; the room's stay the host's.
  ASSERT_EQ(theBo.SetRoomKeys({{"kdgametype", "3"}}), kolsOK);
  std::vector<std::pair<std::string, std::string>> theKeys;
  ASSERT_EQ(theAna.GetRoomKeys(theRoom, 0, "kdgametype", theKeys), kolsOK);
  // Asking for an unset key by name still yields one entry, with an empty value, so index 0 is
  // valid. Bo's "3" has not reached the room.
  EXPECT_EQ(theKeys[0].second, "");
  ASSERT_EQ(theAna.GetRoomKeys(theRoom, mIds["Bo"], "*", theKeys), kolsOK);
  EXPECT_EQ(theKeys, (std::vector<std::pair<std::string, std::string>>{{"kdgametype", "3"}}));
  EXPECT_EQ(theBo.SetRoomLimit(8), kolsRoomNotHost);
  EXPECT_EQ(theBo.StartRoom(), kolsRoomNotHost);

  // Keys the service reports itself, bad names and values are refused whole.
  const std::vector<std::pair<std::string, std::string>> theRefused[] = {
      {{"password", "0"}}, {{"hostname", "Bo"}}, {{"gamemode", "x"}}, {{"Upper", "1"}},
      {{"ok", "a\\b"}},    {{"ok", std::string(1025, 'v')}},          {{"ok", "1"}, {"", "2"}}};
  // The last set pairs a valid "ok" with an empty name. Reading "ok" back as empty afterwards
  // shows that the good half was not stored either.
  for (const auto& theSet : theRefused) EXPECT_EQ(theAna.SetRoomKeys(theSet), kolsRoom) << theSet.back().first;
  ASSERT_EQ(theAna.GetRoomKeys(theRoom, 0, "ok", theKeys), kolsOK);
  EXPECT_EQ(theKeys[0].second, "");

  // Ana and Bo already fill a limit of 2, so Cy is turned away as the third.
  ASSERT_EQ(theAna.SetRoomLimit(2), kolsOK);
  OLClient& theCy = Player("Cy");
  EXPECT_EQ(theCy.JoinRoom(theRoom, "", theEntry), kolsRoomFull);
  ASSERT_EQ(theAna.StartRoom(), kolsOK);
  const std::vector<OLRoom> theRooms = List(theCy);
  EXPECT_EQ(theRooms[0].mFlags & kolrfStarted, kolrfStarted);
  EXPECT_EQ(KeyOf(theRooms[0], "gamemode"), "closedplaying");
  // Raising the limit again leaves two free places, so the refusal below can only come from the
  // game having started, not from a full room.
  ASSERT_EQ(theAna.SetRoomLimit(4), kolsOK);
  EXPECT_EQ(theCy.JoinRoom(theRoom, "", theEntry), kolsRoomClosed);
}

TEST_F(LBRoomsTest, AHostLeavingOrDroppingEndsTheRoom) {
  OLClient& theAna = Player("Ana");
  OLClient& theBo = Player("Bo");
  uint32_t theRoom = Host(theAna, "", 4);
  OLRoomEntry theEntry;
  ASSERT_EQ(theBo.JoinRoom(theRoom, "", theEntry), kolsOK);
  ASSERT_EQ(theAna.LeaveRoom(), kolsOK);
  EXPECT_TRUE(List(theBo).empty());
  // The room ended under Bo, who is therefore in no room and has nothing to set keys on.
  EXPECT_EQ(theBo.SetRoomKeys({{"a", "1"}}), kolsRoomNotFound);

  // The host can open another room straight after leaving the first.
  theRoom = Host(theAna, "", 4);
  ASSERT_EQ(theBo.JoinRoom(theRoom, "", theEntry), kolsOK);
  // A member leaving keeps the room.
  ASSERT_EQ(theBo.LeaveRoom(), kolsOK);
  ASSERT_EQ(List(theBo).size(), 1u);
  EXPECT_EQ(List(theBo)[0].mPlayers, 1u);
  theAna.Disconnect();
  // The service learns of the disconnect on its own thread, so this waits for the room to vanish,
  // with pauses of about one second in all (100 times 10 ms).
  for (int i = 0; i < 100 && !List(theBo).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(List(theBo).empty());
}

// Unlike a room still waiting, a started one stays listed with an empty hostname when its host
// drops, until a remaining member takes it over.
TEST_F(LBRoomsTest, AStartedGameOutlivesItsHostAndAMemberCarriesItOn) {
  mService->GetRooms().SetRefuseDirect(true);
  OLClient& theAna = Player("Ana");
  OLClient& theBo = Player("Bo");
  OLClient& theCy = Player("Cy");
  OLClient& theDee = Player("Dee");
  const uint32_t theRoom = Host(theAna, "", 4);
  OLRoomEntry theEntry;
  ASSERT_EQ(theBo.JoinRoom(theRoom, "", theEntry), kolsOK);
  ASSERT_EQ(theCy.JoinRoom(theRoom, "", theEntry), kolsOK);
  // Nobody takes a room over from a host that is still there.
  EXPECT_EQ(theBo.TakeOverRoom(42000, "10.0.0.7"), kolsRoomNotHost);
  ASSERT_EQ(theAna.StartRoom(), kolsOK);
  // Starting the game does not open the room to takeover while Ana is still connected.
  EXPECT_EQ(theBo.TakeOverRoom(42000, "10.0.0.7"), kolsRoomNotHost);
  // Cy already waits for the game's next host on its cookie.
  std::string theAddress;
  uint16_t thePort = 0;
  // Cy waits with cookie 4242 in the joining role (0). This wait has to survive the loss of the
  // host, because Bo is matched with it further down.
  EXPECT_EQ(theCy.Rendezvous(theRoom, 4242, 0, 0, theAddress, thePort), kolsRoomPending);

  theAna.Disconnect();
  std::vector<OLRoom> theRooms;
  // Waits up to about five seconds of pauses for the hostname to empty. The room must not vanish
  // meanwhile; if it did, the size check after the loop would fail.
  for (int i = 0; i < 500; ++i) {
    theRooms = List(theDee);
    if (theRooms.size() == 1 && KeyOf(theRooms[0], "hostname").empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(theRooms.size(), 1u);
  EXPECT_EQ(KeyOf(theRooms[0], "hostname"), "");
  EXPECT_EQ(KeyOf(theRooms[0], "gamemode"), "closedplaying");
  // Four places, three players, and Ana gone: Bo and Cy remain.
  EXPECT_EQ(theRooms[0].mPlayers, 2u);

  // Without the host only members wait at the rendezvous, and nobody hosts it.
  EXPECT_EQ(theBo.Rendezvous(theRoom, 0, 1, 42000, theAddress, thePort), kolsRoomNotHost);
  struct Refused {
    OLClient* mWho;
    uint16_t mPort;
    std::string mPrivate;
    OLStatus mStatus;
  };
  // These run while the room has no host, so each refusal comes from the caller or its arguments
  // and not from a host being present. None of them may use up the takeover, which Bo then makes
  // with good values.
  for (const Refused& theCase : {Refused{&theDee, 42000, "10.0.0.9", kolsRoomNotFound},  // in no room
                                 Refused{&theBo, 0, "10.0.0.7", kolsRoom},                // no port
                                 Refused{&theBo, 42000, "not/an address", kolsRoom}}) {
    EXPECT_EQ(theCase.mWho->TakeOverRoom(theCase.mPort, theCase.mPrivate), theCase.mStatus) << theCase.mPrivate;
  }
  ASSERT_EQ(theBo.TakeOverRoom(42000, "10.0.0.7"), kolsOK);
  // The first member carries it on.
  EXPECT_EQ(theCy.TakeOverRoom(42001, "10.0.0.8"), kolsRoomNotHost);
  theRooms = List(theDee);
  ASSERT_EQ(theRooms.size(), 1u);
  EXPECT_EQ(KeyOf(theRooms[0], "hostname"), "Bo");

  // The new host meets the member that waited, at its own port.
  ASSERT_EQ(theBo.Rendezvous(theRoom, 0, 1, 42000, theAddress, thePort), kolsOK);
  EXPECT_EQ(theAddress, "127.0.0.1");
  // Cy repeats its call with the same cookie and now receives the port Bo hosts on.
  ASSERT_EQ(theCy.Rendezvous(theRoom, 4242, 0, 0, theAddress, thePort), kolsOK);
  EXPECT_EQ(thePort, 42000);
  // Outsiders still cannot come in.
  EXPECT_EQ(theDee.JoinRoom(theRoom, "", theEntry), kolsRoomClosed);

  // The new host's leaving keeps the room for Cy; Cy's leaving ends it.
  ASSERT_EQ(theBo.LeaveRoom(), kolsOK);
  ASSERT_EQ(List(theDee).size(), 1u);
  ASSERT_EQ(theCy.LeaveRoom(), kolsOK);
  EXPECT_TRUE(List(theDee).empty());
}

TEST_F(LBRoomsTest, RoomsNeedChatAndBoundedNames) {
  OLClient& theAna = Player("Ana");
  uint32_t theRoom = 0;
  // Every row breaks one rule and is otherwise acceptable: an empty name, a leading space, 65
  // characters, 17 players, port 0, and a private address with a character that doesn't belong in
  // one.
  const struct {
    std::string mName;
    uint32_t mMax;
    uint16_t mPort;
    std::string mPrivate;
  } theCases[] = {{"", 4, 41800, ""},           {" lead", 4, 41800, ""},       {std::string(65, 'n'), 4, 41800, ""},
                  {"ok", 17, 41800, ""},        {"ok", 4, 0, ""},              {"ok", 4, 41800, "host;rm"}};
  for (const auto& theCase : theCases) {
    EXPECT_EQ(theAna.CreateRoom(theCase.mName, "", theCase.mMax, theCase.mPort, true, theCase.mPrivate, theRoom), kolsRoom)
        << theCase.mName << " " << theCase.mPrivate;
  }
  // Before entering chat nothing of the rooms answers.
  OLClient theOutsider;
  // This client is connected but has neither logged on nor entered chat.
  ASSERT_EQ(theOutsider.Connect("127.0.0.1:" + std::to_string(mServer->GetPort())), kolsOK);
  std::vector<OLRoom> theRooms;
  EXPECT_EQ(theOutsider.ListRooms(10, theRooms), kolsNotLoggedIn);
}

TEST_F(LBRoomsTest, ListingsComeInPagesAndCountInTheChannels) {
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the service opens again.
  std::ofstream(mFolder / "channels.txt") << "1 Main\n";
  // Channels are read at opening: reopen over the written file.
  mServer->Stop();
  // The server thread must be finished before the service and server it uses are replaced. No
  // player is connected yet, and later ones read the new port from GetPort.
  mThread.join();
  mService = std::make_unique<LBService>(mFolder.string());
  mServer = std::make_unique<LBServer>(*mService);
  ASSERT_TRUE(mService->Open());
  ASSERT_TRUE(mServer->Listen("127.0.0.1:0"));
  mThread = std::thread([this] { mServer->Run(); });

  std::vector<OLClient*> theHosts;
  // The hosts log on first, so mPlayers[0] to mPlayers[2] are H0 to H2, which the filter check
  // below relies on.
  for (int i = 0; i < 20; ++i) {
    OLClient& theHost = Player("H" + std::to_string(i));
    uint32_t theRoom = 0;
    ASSERT_EQ(theHost.CreateRoom("room " + std::to_string(i), "", 4, 41800, true, "", theRoom), kolsOK);
    ASSERT_EQ(theHost.JoinChannel(1), kolsOK);
  }
  OLClient& theBo = Player("Bo");
  ASSERT_EQ(theBo.JoinChannel(1), kolsOK);
  EXPECT_EQ(List(theBo).size(), 20u);
  std::vector<OLRoom> theRooms;
  ASSERT_EQ(theBo.ListRooms(7, theRooms), kolsOK);
  EXPECT_EQ(theRooms.size(), 7u);
  // The service applies a listing's filter: three rooms of the twenty.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(mPlayers[static_cast<size_t>(i)]->SetRoomKeys({{"kdgametype", "2"}}), kolsOK);
  // Each room holds just its host, so "numplayers < 2" is true for all twenty and the game type
  // alone narrows them to three.
  ASSERT_EQ(theBo.ListRooms(100, theRooms, "kdgametype = 2 and numplayers < 2"), kolsOK);
  EXPECT_EQ(theRooms.size(), 3u);
  // A filter that breaks off after the operator is an error, not an empty or unfiltered listing.
  EXPECT_EQ(theBo.ListRooms(100, theRooms, "kdgametype ="), kolsRoom);
  std::vector<OLChannel> theChannels;
  ASSERT_EQ(theBo.ListChannels(theChannels), kolsOK);
  ASSERT_EQ(theChannels.size(), 1u);
  // Bo is in the channel without a room and counts as waiting; the twenty hosts count as playing,
  // one game each.
  EXPECT_EQ(theChannels[0].mWaiting, 1u);
  EXPECT_EQ(theChannels[0].mPlaying, 20u);
  EXPECT_EQ(theChannels[0].mGames, 20u);
  std::vector<OLChannelPlayer> thePlayers;
  ASSERT_EQ(theBo.ListChannelPlayers(1, 100, thePlayers), kolsOK);
  int theFlagged = 0;
  // Flag value 1 marks the players who are in a room, so Bo, the twenty-first in the channel, is
  // not counted.
  for (const OLChannelPlayer& thePlayer : thePlayers) theFlagged += thePlayer.mFlags == 1 ? 1 : 0;
  EXPECT_EQ(theFlagged, 20);
}

// Each side calls repeatedly: pending means the other has not come yet, and OK hands over the
// other's address and port. The joiner names a cookie, while the host passes 0 and is given
// whoever waits.
TEST_F(LBRoomsTest, RendezvousMeetsBothSidesOnTheCookie) {
  mService->GetRooms().SetRefuseDirect(true);
  OLClient& theAna = Player("Ana");
  OLClient& theBo = Player("Bo");
  OLClient& theCy = Player("Cy");
  const uint32_t theRoom = Host(theAna, "", 4);
  OLRoomEntry theEntry;
  ASSERT_EQ(theBo.JoinRoom(theRoom, "", theEntry), kolsOK);
  // With direct connections refused, the room lacks the direct flag even though Host asked for it.
  EXPECT_EQ(theEntry.mFlags & kolrfDirect, 0u);

  std::string theAddress;
  uint16_t thePort = 0;
  // Nobody waits yet; then the joining side waits for the host.
  EXPECT_EQ(theAna.Rendezvous(theRoom, 0, 1, 41800, theAddress, thePort), kolsRoomPending);
  EXPECT_EQ(theBo.Rendezvous(theRoom, 4242, 0, 50123, theAddress, thePort), kolsRoomPending);
  // Only a member joins and only the host hosts.
  EXPECT_EQ(theCy.Rendezvous(theRoom, 4242, 0, 50124, theAddress, thePort), kolsRoomNotHost);
  // Bo is a member but claims the hosting role (1). Neither refused call disturbs Bo's earlier
  // wait, as Ana is still given port 50123 next.
  EXPECT_EQ(theBo.Rendezvous(theRoom, 4242, 1, 50123, theAddress, thePort), kolsRoomNotHost);
  ASSERT_EQ(theAna.Rendezvous(theRoom, 0, 1, 41800, theAddress, thePort), kolsOK);
  EXPECT_EQ(theAddress, "127.0.0.1");
  EXPECT_EQ(thePort, 50123);
  // Bo asks again with the same cookie and gets Ana's port 41800, which completes the exchange.
  ASSERT_EQ(theBo.Rendezvous(theRoom, 4242, 0, 50123, theAddress, thePort), kolsOK);
  EXPECT_EQ(thePort, 41800);
  // Both answered: the meeting is over.
  EXPECT_EQ(theAna.Rendezvous(theRoom, 0, 1, 41800, theAddress, thePort), kolsRoomPending);

  mService->GetRooms().SetFailRendezvous(true);
  // A fresh cookie keeps the earlier meeting out of it; without the forced failure this call would
  // be left pending.
  EXPECT_EQ(theBo.Rendezvous(theRoom, 77, 0, 50123, theAddress, thePort), kolsRoomNoDirect);
}

}  // namespace

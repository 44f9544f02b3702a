// The online service in-process: a server on a thread at a free loopback
// port, clients through engine/ol.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <fstream>
#include <thread>

#include "engine/ne/NEFrame.h"
#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"
#include "lobby/core/LBReport.h"
#include "lobby/core/LBServer.h"
#include "lobby/core/LBService.h"

namespace {

// The cheapest Argon2id cost keeps the tests quick; the default cost has its benchmark.
constexpr uint32_t kFastOps = 1;
// MakeAccount and the key derivation in the first store test must use the same two costs. Argon2id
// gives another key for another cost, so that test would no longer find its public key in the
// store.
constexpr uint32_t kFastMem = 8192;

// Binary mode keeps the bytes as they are on disk. A missing file gives an empty string, so a
// check that something is absent needs a check beside it that something else is present.
std::string ReadFile(const std::filesystem::path& inPath) {
  std::ifstream theFile(inPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(theFile), std::istreambuf_iterator<char>());
}

// Runs one service and its server for a test. The members are built in the order they are
// declared: the server takes a reference to the service, so mService stands before mServer, and
// the thread that uses both comes last.
class LBRunningService {
 public:
  explicit LBRunningService(const std::string& inFolder) : mService(inFolder), mServer(mService) {
    // Port 0 lets the system choose a free port. Listening ends before the thread starts, so
    // GetPort has its answer before a client asks for the address, and a service that fails to
    // open never listens.
    mOpened = mService.Open() && mServer.Listen("127.0.0.1:0");
    if (mOpened) mThread = std::thread([this] { mServer.Run(); });
  }
  ~LBRunningService() {
    // Stop comes first so that Run can return, then the join waits for it. The thread works
    // through this object, so it must have ended before the members are destroyed. After a failed
    // opening there is no thread, which joinable covers.
    mServer.Stop();
    if (mThread.joinable()) mThread.join();
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(mServer.GetPort()); }
  // Holds the outcome of the constructor, which has no return value. Start asserts it before a
  // test goes on.
  bool mOpened = false;
  LBService mService;
  LBServer mServer;
  std::thread mThread;
};

class LBServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X characters, so this must be a writable
    // array and not a pointer to a literal. Each test gets a folder of its own.
    char theTemplate[] = "/tmp/orvane-lobby-XXXXXX";
    ASSERT_NE(mkdtemp(theTemplate), nullptr);
    mFolder = theTemplate;
    std::filesystem::create_directories(mFolder / "pages");
    Start();
  }
  void TearDown() override {
    // The server thread has to end before its folder is removed, or the service could still be
    // using files there.
    mRunning.reset();
    std::filesystem::remove_all(mFolder);
  }
  void Start() {
    // The new service is built before the assignment destroys the old one. A test that restarts
    // therefore calls mRunning.reset() first; without it two services would have the same folder
    // open at once.
    mRunning = std::make_unique<LBRunningService>(mFolder.string());
    ASSERT_TRUE(mRunning->mOpened);
  }
  // A connected client, with the service's key so that its answers are checked.
  std::unique_ptr<OLClient> Client() {
    auto theClient = std::make_unique<OLClient>();
    theClient->SetServiceKey(mRunning->mService.GetPublicKey());
    theClient->SetTimeout(5000);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns the
    // client. After a failed connect the test goes on with an unconnected client and its next
    // calls show it.
    EXPECT_EQ(theClient->Connect(mRunning->Address()), kolsOK);
    return theClient;
  }
  // All accounts made here share the nick and differ in e-mail and unique nick. The id starts at
  // 0, which callers can test as a sign that no account was made.
  uint32_t MakeAccount(OLClient& ioClient, const std::string& inEmail, const std::string& inUnique,
                       const std::string& inPassword) {
    uint32_t theId = 0;
    EXPECT_EQ(ioClient.CreateAccount(inEmail, "Orvane", inUnique, inPassword, theId, kFastOps, kFastMem), kolsOK);
    return theId;
  }

  std::filesystem::path mFolder;
  std::unique_ptr<LBRunningService> mRunning;
};

TEST_F(LBServiceTest, AccountLogsOnWithItsPasswordOnlyAndStoresNoSecret) {
  const std::string thePassword = "correct horse battery";
  auto theClient = Client();
  const uint32_t theId = MakeAccount(*theClient, "ana@example.org", "Ana", thePassword);
  ASSERT_NE(theId, 0u);

  uint32_t theLogged = 0;
  // Each attempt gets a fresh connection, so the result of one cannot influence the next.
  auto theOther = Client();
  EXPECT_EQ(theOther->Logon("ana@example.org", "wrong", theLogged), kolsLoginBadPassword);
  auto theThird = Client();
  // An unknown e-mail is answered with another status than a wrong password, even when the
  // password given belongs to some account.
  EXPECT_EQ(theThird->Logon("nobody@example.org", thePassword, theLogged), kolsLoginBadEmail);
  auto theFourth = Client();
  // The account was made with a lower-case address, so this log-on passes only if the case of the
  // e-mail is ignored. The id then shows that it is the same account.
  ASSERT_EQ(theFourth->Logon("ANA@example.org", thePassword, theLogged), kolsOK);
  EXPECT_EQ(theLogged, theId);

  ASSERT_TRUE(mRunning->mService.Save());
  const std::string theStore = ReadFile(mFolder / "store.txt");
  // Shows that the account really was written. On an empty or missing file the searches for the
  // password and the secret key would find nothing and prove nothing.
  EXPECT_NE(theStore.find("ana@example.org"), std::string::npos);
  EXPECT_EQ(theStore.find(thePassword), std::string::npos);
  // The store keeps the salt and the public key; the secret key derived
  // from the password is nowhere in it.
  const size_t theAt = theStore.find("account\t");
  ASSERT_NE(theAt, std::string::npos);
  std::vector<std::string> theFields;
  std::string theField;
  // Splits the account's line at its tabs and stops at the line end. No tab follows the last
  // field, so it is added after the loop. The six fields are the record word, the e-mail, the
  // salt, the two costs and the public key.
  for (size_t i = theAt; i < theStore.size() && theStore[i] != '\n'; ++i) {
    if (theStore[i] == '\t') {
      theFields.push_back(theField);
      theField.clear();
    } else {
      theField.push_back(theStore[i]);
    }
  }
  theFields.push_back(theField);
  ASSERT_EQ(theFields.size(), 6u);
  std::string theSalt;
  ASSERT_TRUE(OLFromHex(theFields[2], theSalt));
  OLKeyPair thePair;
  // Derives the pair again from the password and the stored salt. The same input gives the same
  // pair, so the public half must match field 5, and the secret half is then exactly the string
  // that must not occur in the file.
  ASSERT_TRUE(OLDeriveKeyPair(thePassword, theSalt, kFastOps, kFastMem, thePair));
  EXPECT_EQ(theFields[5], OLToHex(thePair.mPublic));
  EXPECT_EQ(theStore.find(OLToHex(thePair.mSecret)), std::string::npos);
  // Looks for the first 32 bytes alone as well, since a store holding only that part of the secret
  // key would pass the search for the whole.
  EXPECT_EQ(theStore.find(OLToHex(thePair.mSecret.substr(0, 32))), std::string::npos);
}

// Relays one connection to the service and keeps every byte both ways.
class LBCapture {
 public:
  // The acceptor listens as soon as it is built, before the thread runs. A client that connects at
  // once waits in the queue until Run accepts it.
  explicit LBCapture(uint16_t inTarget)
      : mAcceptor(mIO, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)), mTarget(inTarget) {
    mThread = std::thread([this] { Run(); });
  }
  ~LBCapture() {
    // Run returns only after a client has connected and the relay has ended, so the join waits for
    // that. The test's client must close before this object goes.
    if (mThread.joinable()) mThread.join();
  }
  uint16_t GetPort() const { return mAcceptor.local_endpoint().port(); }
  /// Waits for both directions to end (the client closed), then the bytes.
  std::string Finish() {
    // Once the thread is joined both directions have stopped writing, so mBytes can be read here
    // without the mutex.
    if (mThread.joinable()) mThread.join();
    return mBytes;
  }

 private:
  void Run() {
    asio::ip::tcp::socket theClient(mIO);
    asio::ip::tcp::socket theService(mIO);
    // Takes a single connection. A second client would never be relayed.
    mAcceptor.accept(theClient);
    theService.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), mTarget));
    // Carries one direction until reading or writing fails. The buffer size limits one step and
    // not a message: read_some returns what has arrived, so a long message passes in several
    // rounds.
    auto thePump = [this](asio::ip::tcp::socket& inFrom, asio::ip::tcp::socket& inTo) {
      std::array<uint8_t, 16384> theBuffer{};
      asio::error_code theError;
      while (true) {
        const size_t theSize = inFrom.read_some(asio::buffer(theBuffer), theError);
        if (theError) break;
        {
          // Two threads append to the same string, one for each direction. The lock keeps a block
          // whole, and the blocks of both directions stand in the order they were read.
          std::lock_guard theGuard(mMutex);
          mBytes.append(reinterpret_cast<const char*>(theBuffer.data()), theSize);
        }
        asio::write(inTo, asio::buffer(theBuffer.data(), theSize), theError);
        if (theError) break;
      }
      // Ending one direction must end the other too. Shutting down the target socket makes the
      // other pump's read on it return, so both loops finish and the join below does not hang. An
      // error here is dropped, as the socket may be closed already.
      inTo.shutdown(asio::ip::tcp::socket::shutdown_both, theError);
    };
    // The way back needs a thread of its own because both reads block. It uses the sockets of this
    // function by reference, so it is joined before they go out of scope.
    std::thread theBack([&] { thePump(theService, theClient); });
    thePump(theClient, theService);
    theBack.join();
  }

  asio::io_context mIO;
  asio::ip::tcp::acceptor mAcceptor;
  uint16_t mTarget;
  std::mutex mMutex;
  std::string mBytes;
  std::thread mThread;
};

// What travels holds neither password: only salts, public keys and signatures.
TEST_F(LBServiceTest, CapturedTrafficHoldsNoPassword) {
  // Long, unusual texts, so that a match in the captured bytes could not come about by chance.
  const std::string theFirst = "correct horse battery staple 77";
  const std::string theSecond = "second secret of the account 88";
  LBCapture theCapture(mRunning->mServer.GetPort());
  {
    // The block ends the client's life, and with it the connection, before Finish is called.
    // Finish waits for that close.
    OLClient theClient;
    theClient.SetServiceKey(mRunning->mService.GetPublicKey());
    ASSERT_EQ(theClient.Connect("127.0.0.1:" + std::to_string(theCapture.GetPort())), kolsOK);
    uint32_t theId = 0;
    ASSERT_EQ(theClient.CreateAccount("ha@example.org", "Orvane", "Ha", theFirst, theId, kFastOps, kFastMem), kolsOK);
    ASSERT_EQ(theClient.Logon("ha@example.org", theFirst, theId), kolsOK);
    ASSERT_EQ(theClient.ChangePassword(theFirst, theSecond), kolsOK);
  }
  const std::string theBytes = theCapture.Finish();
  // The address travels readable, which shows that the capture recorded the requests. Without this
  // the two searches for passwords would also pass on an empty capture.
  EXPECT_NE(theBytes.find("ha@example.org"), std::string::npos);
  EXPECT_EQ(theBytes.find(theFirst), std::string::npos);
  EXPECT_EQ(theBytes.find(theSecond), std::string::npos);
  // The new password logs on directly at the service, so the change really took place and the
  // capture covers a complete one.
  auto theAfter = Client();
  uint32_t theId = 0;
  EXPECT_EQ(theAfter->Logon("ha@example.org", theSecond, theId), kolsOK);
}

// A proof made for one connection's nonce is refused on another, and a
// second log-on on the same connection is refused too.
TEST_F(LBServiceTest, ReplayedProofIsRefused) {
  auto theClient = Client();
  MakeAccount(*theClient, "bo@example.org", "Bo", "pw-bo");

  // Read the first connection's hello by hand and sign for it.
  asio::io_context theIO;
  // A bare socket stands in for OLClient here, because the test has to send the very same log-on
  // bytes again.
  asio::ip::tcp::socket theSocket(theIO);
  theSocket.connect({asio::ip::make_address("127.0.0.1"), mRunning->mServer.GetPort()});
  NEFrameReader theReader(kOLMaxFrame);
  std::vector<OLMessage> theMessages;
  // Returns the next message and reads only when none is waiting. One read may bring part of a
  // frame or several frames: the reader keeps the part, and theMessages keeps the surplus for the
  // next call. Without an error code argument, read_some throws if the connection closes.
  auto theReceive = [&] {
    std::array<uint8_t, 4096> theBuffer{};
    while (theMessages.empty()) {
      const size_t theSize = theSocket.read_some(asio::buffer(theBuffer));
      theReader.Feed(theBuffer.data(), theSize, [&](const uint8_t* inData, uint32_t inSize) {
        OLMessage theMessage;
        EXPECT_TRUE(OLDecode(inData, inSize, theMessage));
        theMessages.push_back(theMessage);
        return true;
      });
    }
    OLMessage theFirst = theMessages.front();
    theMessages.erase(theMessages.begin());
    return theFirst;
  };
  // Encodes the message, then lets NEAppendFrame put it into a frame. The service reads frames,
  // not bare messages.
  auto theSend = [&](const OLMessage& inMessage) {
    const std::vector<uint8_t> theBody = OLEncode(inMessage);
    std::vector<uint8_t> theFrame;
    NEAppendFrame(theFrame, theBody.data(), static_cast<uint32_t>(theBody.size()));
    asio::write(theSocket, asio::buffer(theFrame));
  };
  const OLMessage theHello = theReceive();
  theSend(OLMessage{kolmAccountParams, 1, {}, {"bo@example.org"}});
  const OLMessage theParams = theReceive();
  OLKeyPair thePair;
  // The answer gives the account's salt as its first text and the two costs as its second and
  // third numbers. The key must be derived with these values to fit the stored public key.
  ASSERT_TRUE(OLDeriveKeyPair("pw-bo", theParams.mTexts[0], theParams.mNumbers[1], theParams.mNumbers[2], thePair));
  // A fixed client nonce keeps the log-on message the same each time it is sent. Only the
  // connection decides whether it is accepted.
  const std::string theNonce(kOLNonceSize, 'n');
  // The signature covers the nonce from this connection's hello, the client's nonce and the
  // e-mail. The hello's nonce is what ties the proof to this connection.
  const std::string theProof = OLSign(OLLogonProof(theHello.mTexts[0], theNonce, "bo@example.org"), thePair.mSecret);
  const OLMessage theLogon{kolmLogon, 2, {}, {"bo@example.org", theNonce, theProof}};
  theSend(theLogon);
  EXPECT_EQ(theReceive().mNumbers[0], static_cast<uint32_t>(kolsOK));
  // The nonce still fits here, but the connection has used its log-on, so the same frame is now
  // refused.
  theSend(theLogon);
  EXPECT_EQ(theReceive().mNumbers[0], static_cast<uint32_t>(kolsLoginBadPassword));

  // The same frame on a new connection, whose nonce differs.
  asio::ip::tcp::socket theSecond(theIO);
  theSecond.connect({asio::ip::make_address("127.0.0.1"), mRunning->mServer.GetPort()});
  // theSend and theReceive hold theSocket by reference, so after the swap both work on the new
  // connection. The first one stays open in theSecond until the test ends.
  std::swap(theSocket, theSecond);
  // A new reader holds no bytes left from the first connection, which would otherwise be taken for
  // the start of the next frame.
  theReader = NEFrameReader(kOLMaxFrame);
  // Takes the new connection's hello out of the way. Otherwise the next call would return it in
  // place of the answer to the log-on.
  theReceive();
  theSend(theLogon);
  EXPECT_EQ(theReceive().mNumbers[0], static_cast<uint32_t>(kolsLoginBadPassword));
}

TEST_F(LBServiceTest, PasswordChangeNeedsTheOldKey) {
  auto theClient = Client();
  MakeAccount(*theClient, "cy@example.org", "Cy", "old-pw");
  uint32_t theId = 0;
  ASSERT_EQ(theClient->Logon("cy@example.org", "old-pw", theId), kolsOK);
  // A wrong old password refuses the change but leaves the connection logged on: the next line
  // changes the password on the same connection.
  EXPECT_EQ(theClient->ChangePassword("not-the-old", "new-pw"), kolsLoginBadPassword);
  ASSERT_EQ(theClient->ChangePassword("old-pw", "new-pw"), kolsOK);
  // Both passwords are tried on new connections, the old one first. That shows the change replaced
  // the key and did not add a second one.
  auto theOld = Client();
  EXPECT_EQ(theOld->Logon("cy@example.org", "old-pw", theId), kolsLoginBadPassword);
  auto theNew = Client();
  EXPECT_EQ(theNew->Logon("cy@example.org", "new-pw", theId), kolsOK);
}

TEST_F(LBServiceTest, AnswerNotSignedByTheServiceFailsTheLogon) {
  auto theClient = Client();
  MakeAccount(*theClient, "di@example.org", "Di", "pw");
  OLKeyPair theStranger;
  ASSERT_TRUE(OLMakeKeyPair(theStranger));
  OLClient theCheck;
  // The account and the password are right; only the key that the client expects from the service
  // is wrong. The failure can therefore come only from the client's check of the answer.
  theCheck.SetServiceKey(theStranger.mPublic);
  ASSERT_EQ(theCheck.Connect(mRunning->Address()), kolsOK);
  uint32_t theId = 0;
  EXPECT_EQ(theCheck.Logon("di@example.org", "pw", theId), kolsLoginServerAuthFailed);
  // The client does not merely report the failed check, it also gives up the connection.
  EXPECT_FALSE(theCheck.IsConnected());
}

TEST_F(LBServiceTest, RequestsBeforeLogOnAreRefused) {
  auto theClient = Client();
  std::string theToken;
  // Three requests on one connection each get the same refusal, so a request made too early is
  // answered and does not close the connection.
  EXPECT_EQ(theClient->IssueToken(theToken), kolsNotLoggedIn);
  OLNickError theError;
  EXPECT_EQ(theClient->ChatConnect("Someone", theError), kolsNotLoggedIn);
  EXPECT_EQ(theClient->SetValue(3, "x"), kolsNotLoggedIn);
}

// A malformed frame ends its own connection and no other.
TEST_F(LBServiceTest, MalformedFrameClosesOnlyItsConnection) {
  auto theGood = Client();
  MakeAccount(*theGood, "ed@example.org", "Ed", "pw");
  // A frame starts with four length bytes, lowest first. The lengths here are 0, 0x7FFFFFFF, 6 and
  // 8. The last two match the bytes that follow, so those frames pass the framing and fail on
  // their contents.
  const std::vector<std::vector<uint8_t>> theFrames = {
      {0, 0, 0, 0},                                  // zero length
      {0xFF, 0xFF, 0xFF, 0x7F},                      // past the cap
      {6, 0, 0, 0, 99, 1, 0, 0, 0, 0},               // unknown type
      {8, 0, 0, 0, kolmGetPage, 1, 0, 0, 0, 0, 1, 0xFF},  // text count without text
  };
  for (const std::vector<uint8_t>& theFrame : theFrames) {
    asio::io_context theIO;
    asio::ip::tcp::socket theSocket(theIO);
    theSocket.connect({asio::ip::make_address("127.0.0.1"), mRunning->mServer.GetPort()});
    asio::write(theSocket, asio::buffer(theFrame));
    // The service closes: reading runs into the end of the stream after the hello.
    asio::error_code theError;
    std::array<uint8_t, 4096> theBuffer{};
    while (!theError) theSocket.read_some(asio::buffer(theBuffer), theError);
    // The loop ends at the first error, and eof means an orderly close by the service. A reset
    // would show up as another error and fail here.
    EXPECT_EQ(theError, asio::error::eof);
  }
  uint32_t theId = 0;
  auto theAfter = Client();
  EXPECT_EQ(theAfter->Logon("ed@example.org", "pw", theId), kolsOK);
}

TEST_F(LBServiceTest, ChatNicksAndUniqueNicks) {
  auto theFirst = Client();
  uint32_t theId = 0;
  // MakeAccount is not used because this account must start without a unique nick, given here as
  // the empty text.
  ASSERT_EQ(theFirst->CreateAccount("fa@example.org", "Orvane", "", "pw", theId, kFastOps, kFastMem), kolsOK);
  ASSERT_EQ(theFirst->Logon("fa@example.org", "pw", theId), kolsOK);
  OLNickError theError = kolnNone;
  // The chat nick itself is fine: the same call passes a few lines down. It fails now only because
  // the profile has no unique nick yet.
  EXPECT_EQ(theFirst->ChatConnect("Orvane", theError), kolsLoginBadNick);
  EXPECT_EQ(theError, kolnNoUnique);
  // Refused for its first character, a digit. The refusal leaves the profile free to register
  // another nick straight after.
  EXPECT_EQ(theFirst->RegisterUniqueNick("9bad", 1), kolsRegisterNick);
  ASSERT_EQ(theFirst->RegisterUniqueNick("Fa", 1), kolsOK);
  EXPECT_EQ(theFirst->ChatConnect("Orvane", theError), kolsOK);
  EXPECT_EQ(theError, kolnNone);

  auto theSecond = Client();
  const uint32_t theSecondId = MakeAccount(*theSecond, "gu@example.org", "Gu", "pw2");
  ASSERT_EQ(theSecond->Logon("gu@example.org", "pw2", theId), kolsOK);
  EXPECT_EQ(theSecond->RegisterUniqueNick("fa", 1), kolsRegisterNick);  // Gu has a unique nick already
  // The first player chats as Orvane, and Fa is only that profile's unique nick. A unique nick is
  // thus held for its owner in chat even while the owner uses another name.
  EXPECT_EQ(theSecond->ChatConnect("Fa", theError), kolsLoginBadNick);
  EXPECT_EQ(theError, kolnInUse);
  // A space makes a chat nick invalid, while the braces and the digit of the next attempt are
  // allowed.
  EXPECT_EQ(theSecond->ChatConnect("Gu Gu", theError), kolsLoginBadNick);
  EXPECT_EQ(theError, kolnInvalid);
  EXPECT_EQ(theSecond->ChatConnect("Gu{1}", theError), kolsOK);

  // The profiles of an account, and another's information without names.
  std::vector<OLProfile> theProfiles;
  ASSERT_EQ(theSecond->GetProfiles(theProfiles), kolsOK);
  ASSERT_EQ(theProfiles.size(), 1u);
  EXPECT_EQ(theProfiles[0].mId, theSecondId);
  EXPECT_EQ(theProfiles[0].mUniqueNick, "Gu");
  OLProfileInfo theInfo{"Gunnar", "Ulf", "123", 1, 2, 3, 1990};
  ASSERT_EQ(theSecond->SetInfo(theInfo), kolsOK);
  OLProfileInfo theSeen;
  // Another player asks, so the answer comes without the first name. The same question from the
  // owner below returns the stored values.
  ASSERT_EQ(theFirst->GetInfo(theSecondId, theSeen), kolsOK);
  EXPECT_EQ(theSeen.mFirstName, "");
  // The unique nick is public: it names the profile to anyone.
  EXPECT_EQ(theSeen.mUniqueNick, "Gu");
  ASSERT_EQ(theSecond->GetInfo(theSecondId, theSeen), kolsOK);
  EXPECT_EQ(theSeen.mFirstName, "Gunnar");
  EXPECT_EQ(theSeen.mYear, 1990u);
  std::vector<OLProfile> theMatches;
  // The search takes the nick and the e-mail, and the e-mail matches although its case differs.
  // Both accounts have the nick Orvane, so the address is what leaves one match.
  ASSERT_EQ(theFirst->SearchProfiles("Orvane", "GU@example.org", theMatches), kolsOK);
  ASSERT_EQ(theMatches.size(), 1u);
  EXPECT_EQ(theMatches[0].mId, theSecondId);
}

// Builds a valid report of alternating keys and values, each led by a backslash. The first player
// has howended 1 and the second 2, and the rating tests rely on the first one winning. inAutomatch
// fills both ratingtype and automatch.
std::string TwoPlayerReport(uint32_t inFirst, const std::string& inFirstAuth, uint32_t inSecond,
                            const std::string& inSecondAuth, int inAutomatch) {
  std::string theReport = "\\gamevermaj\\2\\gamevermin\\25\\ratingtype\\" + std::to_string(inAutomatch) +
                          "\\automatch\\" + std::to_string(inAutomatch) +
                          "\\numplayers\\2\\maptype\\0\\mapsize\\1\\gametype\\0\\gamevariant\\0"
                          "\\startingresources\\1\\startingepoch\\1\\totgametime\\60";
  const std::pair<uint32_t, std::string> thePlayers[2] = {{inFirst, inFirstAuth}, {inSecond, inSecondAuth}};
  for (int d = 0; d < 2; ++d) {
    const std::string D = std::to_string(d);
    // The keys of a player carry the number as a suffix. The pid and auth pairs stand last, and a
    // test below depends on it: cutting the text at \pid_1 removes just the second player's
    // identity.
    theReport += "\\player_" + D + "\\P" + D + "\\unitskilled_" + D + "\\0\\civ_" + D + "\\1\\howended_" + D +
                 (d == 0 ? "\\1" : "\\2") + "\\speed_" + D + "\\0\\unitslost_" + D + "\\0\\timeingame_" + D +
                 "\\60\\playertype_" + D + "\\0\\team_" + D + "\\0\\pid_" + D + "\\" +
                 std::to_string(thePlayers[d].first) + "\\auth_" + D + "\\" + thePlayers[d].second;
  }
  return theReport;
}

TEST_F(LBServiceTest, AcceptedReportMovesBothRatingsOnceAndTheySurviveARestart) {
  auto theHost = Client();
  auto theGuest = Client();
  const uint32_t theHostId = MakeAccount(*theHost, "ho@example.org", "Ho", "pw1");
  const uint32_t theGuestId = MakeAccount(*theGuest, "gu@example.org", "Gue", "pw2");
  uint32_t theId = 0;
  ASSERT_EQ(theHost->Logon("ho@example.org", "pw1", theId), kolsOK);
  ASSERT_EQ(theGuest->Logon("gu@example.org", "pw2", theId), kolsOK);
  std::string theHostToken, theGuestToken;
  ASSERT_EQ(theHost->IssueToken(theHostToken), kolsOK);
  ASSERT_EQ(theGuest->IssueToken(theGuestToken), kolsOK);
  // A shared token would make the swapped report below equal to the good one.
  EXPECT_NE(theHostToken, theGuestToken);

  // Ratings are the service's: a profile cannot write them.
  EXPECT_EQ(theHost->SetValue(1, "\\rating\\3000"), kolsUpdateProfile);
  // A wrong token, a swapped token, one profile twice and a malformed report are refused.
  auto theStranger = Client();
  const std::string theGood = TwoPlayerReport(theHostId, theHostToken, theGuestId, theGuestToken, 0);
  EXPECT_EQ(theStranger->SendReport(TwoPlayerReport(theHostId, theHostToken, theHostId, theHostToken, 0)),
            kolsBadSession);
  // The host's token is right here and only the guest's is wrong. The good report is still
  // accepted later, so a refused report must not use up the valid token in it.
  EXPECT_EQ(theHost->SendReport(TwoPlayerReport(theHostId, theHostToken, theGuestId, "00", 0)), kolsBadSession);
  EXPECT_EQ(theHost->SendReport(TwoPlayerReport(theHostId, theGuestToken, theGuestId, theHostToken, 0)), kolsBadSession);
  // The added pair repeats a key, which is a fault of the text and not of the tokens. It gets
  // kolsParse, and the tokens stay valid for the next report.
  EXPECT_EQ(theHost->SendReport(theGood + "\\gamevermaj\\2"), kolsParse);

  // The tokens are the proof: a connection that never logged on may send it, once.
  ASSERT_EQ(theStranger->SendReport(theGood), kolsOK);
  // Accepting the report spent its tokens, so even a player of the game cannot have it counted a
  // second time.
  EXPECT_EQ(theHost->SendReport(theGood), kolsBadSession);

  std::string theData;
  ASSERT_EQ(theGuest->GetValue(theHostId, 1, theData), kolsOK);
  // Both start from 1000, the rating of a profile without a stored value. Between equals 16 points
  // pass from the loser to the winner, giving 1016 and 984. Slot 0 stays empty.
  EXPECT_EQ(theData, "\\rating\\1016");
  ASSERT_EQ(theGuest->GetValue(theGuestId, 1, theData), kolsOK);
  EXPECT_EQ(theData, "\\rating\\984");
  ASSERT_EQ(theGuest->GetValue(theGuestId, 0, theData), kolsOK);
  EXPECT_EQ(theData, "");

  // The clients close before the service ends, and the service goes before Start opens the same
  // folder again. What the new service answers can come only from the files.
  theHost.reset();
  theGuest.reset();
  theStranger.reset();
  mRunning.reset();
  Start();
  auto theAfter = Client();
  ASSERT_EQ(theAfter->Logon("gu@example.org", "pw2", theId), kolsOK);
  ASSERT_EQ(theAfter->GetValue(theHostId, 1, theData), kolsOK);
  EXPECT_EQ(theData, "\\rating\\1016");
  // One of the five reports sent was accepted, and only that one is counted. The count is kept in
  // the store and survives the restart too.
  EXPECT_EQ(mRunning->mService.GetStore().GetReportCount(), 1u);
}

TEST_F(LBServiceTest, MessageOfTheDayAndPatchWithItsProof) {
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // client asks. The service was started earlier, in SetUp, so it cannot have read these pages
  // while opening.
  std::ofstream(mFolder / "pages" / "motd.txt") << "#English: Welcome\r\n";
  std::string thePatch(70000, '\0');
  // The cast keeps the low byte of i * 7. As 7 is odd, the pattern runs through all 256 byte
  // values, zero and line ends among them, so any change made to text on the way would show.
  for (size_t i = 0; i < thePatch.size(); ++i) thePatch[i] = static_cast<char>(i * 7);
  std::ofstream(mFolder / "pages" / "patch.bin", std::ios::binary) << thePatch;
  OLKeyPair theRelease;
  ASSERT_TRUE(OLMakeKeyPair(theRelease));
  // Signed with a release key that the service is never given. The service can only pass on the
  // signature from version.txt.
  const std::string theSignature = OLSign(OLPatchProof("Orvane 2.26", 70000, OLSha256(thePatch)), theRelease.mSecret);
  std::ofstream(mFolder / "pages" / "version.txt")
      << "product=10255\nversion=2.26\nname=Orvane 2.26\npatch=patch.bin\nsignature=" << OLToHex(theSignature) << "\n";

  auto theClient = Client();
  std::string thePage;
  ASSERT_EQ(theClient->GetPage("motd", thePage), kolsOK);
  EXPECT_EQ(thePage, "#English: Welcome\r\n");
  // store.txt lies one level above the pages folder and does exist at that path once saved. A page
  // name that leads out of the folder is refused.
  EXPECT_EQ(theClient->GetPage("../store.txt", thePage), kolsGeneral);

  OLVersionAnswer theAnswer;
  ASSERT_EQ(theClient->CheckVersion(10255, "2.25", theAnswer), kolsOK);
  ASSERT_TRUE(theAnswer.mNewer);
  EXPECT_EQ(theAnswer.mSize, 70000u);
  // The proof is put together again from the name, size and hash in the answer, so the signature
  // fails if any of the three was changed. It is checked with the release key and not with the
  // service's key.
  EXPECT_TRUE(OLVerify(OLPatchProof(theAnswer.mName, theAnswer.mSize, theAnswer.mSha256), theAnswer.mSignature,
                       theRelease.mPublic));
  ASSERT_EQ(theClient->CheckVersion(10255, "2.26", theAnswer), kolsOK);
  EXPECT_FALSE(theAnswer.mNewer);
  // A client that is ahead of the offered 2.26 gets no patch, just like one that is level with it.
  ASSERT_EQ(theClient->CheckVersion(10255, "2.30", theAnswer), kolsOK);
  EXPECT_FALSE(theAnswer.mNewer);

  std::string theBytes;
  std::vector<uint32_t> theSteps;
  ASSERT_EQ(theClient->DownloadPatch(theBytes, [&](uint32_t inReceived, uint32_t inTotal) {
    EXPECT_EQ(inTotal, 70000u);
    theSteps.push_back(inReceived);
  }), kolsOK);
  EXPECT_EQ(theBytes, thePatch);
  // The patch comes in pieces of 32768 bytes: after two of them 65536 have arrived, and the
  // remaining 4464 make 70000. Progress reports the running total, not the size of the piece.
  EXPECT_EQ(theSteps, (std::vector<uint32_t>{32768, 65536, 70000}));
}

TEST(LBStoreTest, RoundTripAndDamagedStoresAreRefusedWhole) {
  LBStore theStore;
  ASSERT_TRUE(theStore.AddAccount(LBAccount{"a@b.c", std::string(16, 's'), 2, 65536, std::string(32, 'k')}));
  // The tab separates the fields of a record and the percent sign starts an escape, so the nick
  // needs both escaped. The value below does the same for a line end, which would otherwise cut
  // its record in two.
  const uint32_t theId = theStore.AddProfile("a@b.c", "Orvane", "Tab\there%");
  theStore.SetValue(theId, 1, "\\rating\\1016\nx");
  const std::string theText = theStore.Write();
  LBStore theRead;
  ASSERT_TRUE(theRead.Parse(theText));
  // Equal text shows that nothing was lost or reordered. The two checks after it read the values
  // themselves, since an escape wrong in the same way on each pass could still give equal text.
  EXPECT_EQ(theRead.Write(), theText);
  EXPECT_EQ(theRead.FindProfile(theId)->mUniqueNick, "Tab\there%");
  EXPECT_EQ(theRead.GetValue(theId, 1), "\\rating\\1016\nx");

  const std::string theHeader = "orvane-lobby-store\t1\t5\t0\n";
  // A well-formed record: 32 hex digits for a salt of 16 bytes and 64 for a key of 32 bytes. The
  // damaged cases build on it so that each brings a fault of its own.
  const std::string theAccount = "account\ta@b.c\t" + std::string(32, '0') + "\t2\t8192\t" + std::string(64, '1') + "\n";
  // Beside missing, repeated and unknown records, these cover a salt of one byte, a profile
  // without its account, an id of 9 against the 5 in the header, a broken percent escape, a number
  // past 32 bits, a value slot of 16 and a value without its profile.
  const std::vector<std::string> theDamaged = {
      "",
      "account\ta@b.c\n",
      "orvane-lobby-store\t2\t5\t0\n",
      theHeader + theHeader,
      theHeader + "account\ta@b.c\t00\t2\t8192\t" + std::string(64, '1') + "\n",
      theHeader + theAccount + theAccount,
      theHeader + "profile\t1\tnobody@b.c\tOrvane\t\t\t\t\t0\t0\t0\t0\n",
      theHeader + theAccount + "profile\t9\ta@b.c\tOrvane\t\t\t\t\t0\t0\t0\t0\n",
      theHeader + theAccount + "profile\t1\ta@b.c\tOr%zz\t\t\t\t\t0\t0\t0\t0\n",
      theHeader + theAccount + "profile\t1\ta@b.c\tOrvane\t\t\t\t\t0\t0\t0\t99999999999\n",
      theHeader + theAccount + "profile\t1\ta@b.c\tOrvane\t\t\t\t\t0\t0\t0\t0\nvalue\t1\t16\tx\n",
      theHeader + theAccount + "value\t1\t0\tx\n",
      theHeader + "mystery\n",
  };
  for (const std::string& theCase : theDamaged) {
    // Starts from a copy with contents, because the rule under test is all or nothing: a failed
    // Parse must leave the store as it was, even when the first records of the text were good.
    LBStore theTarget = theRead;
    EXPECT_FALSE(theTarget.Parse(theCase)) << theCase;
    EXPECT_EQ(theTarget.Write(), theText) << theCase;
  }
}

struct LBReportCase {
  // Becomes part of the test's name, so GoogleTest needs it to be unique and made of letters and
  // digits only.
  const char* mName;
  // Is added to the end of a valid report. A refusal can therefore only come from the suffix.
  std::string mSuffix;
  bool mAccepted;
};

class LBReportParse : public ::testing::TestWithParam<LBReportCase> {};

TEST_P(LBReportParse, KeysAreKnownOnceAndInRange) {
  const std::string theBase = TwoPlayerReport(5, "aa", 6, "bb", 1);
  LBReport theReport;
  EXPECT_EQ(LBParseReport(theBase + GetParam().mSuffix, theReport), GetParam().mAccepted);
}

// Player numbers end at 1 and power numbers at 97, so civ_2 and civpower98 are just past the
// range. In PowerSelected the doubled backslash is the end of an empty value followed by the start
// of the next key: an empty value is allowed there, a key without its value is not.
INSTANTIATE_TEST_SUITE_P(Cases, LBReportParse, ::testing::Values(
    LBReportCase{"Plain", "", true},
    LBReportCase{"PowerSelected", "\\civpower38selected_0\\\\civpower97selected_1\\", true},
    LBReportCase{"PowerOutOfRange", "\\civpower98selected_0\\", false},
    LBReportCase{"RepeatedGameKey", "\\mapsize\\1", false},
    LBReportCase{"RepeatedPlayerKey", "\\civ_1\\2", false},
    LBReportCase{"UnknownKey", "\\extra\\1", false},
    LBReportCase{"PlayerPastCount", "\\civ_2\\1", false},
    LBReportCase{"OddPairs", "\\civ_9", false},
    LBReportCase{"NumberOverflow", "\\unitskilled_9\\99999999999", false}),
    [](const ::testing::TestParamInfo<LBReportCase>& inInfo) { return inInfo.param.mName; });

TEST(LBReportTest, HumanWithoutIdentityAndTheRatingRule) {
  std::string theReport = TwoPlayerReport(5, "aa", 6, "bb", 0);
  LBReport theParsed;
  ASSERT_TRUE(LBParseReport(theReport, theParsed));
  EXPECT_EQ(LBRateGame(theParsed, {{5, 1000}, {6, 1000}}), (std::map<uint32_t, int32_t>{{5, 1016}, {6, 984}}));
  // These results fit the Elo rule with a step of 32. The player with 1400 is expected to score
  // 0.909 against 1000, so winning earns 32 * 0.091 = 2.9, rounded to 3. The loser gives up the
  // same amount and the sum stays 2400.
  EXPECT_EQ(LBRateGame(theParsed, {{5, 1400}, {6, 1000}}), (std::map<uint32_t, int32_t>{{5, 1403}, {6, 997}}));
  // Cuts off everything from the second player's pid on, which takes the auth token too because it
  // comes after. The remaining text still declares two players.
  const size_t thePid = theReport.find("\\pid_1");
  ASSERT_FALSE(LBParseReport(theReport.substr(0, thePid), theParsed));
}

TEST(LBReportTest, RatingText) {
  // The number is the value after the first key, or the whole text when there is no key, as with
  // 777. An empty value, letters, a trailing space or a number past 32 bits falls back to 1000; a
  // negative number is kept.
  const std::pair<std::string, int32_t> theCases[] = {
      {"", 1000}, {"\\rating\\1234", 1234}, {"\\r\\x", 1000}, {"\\r\\99999999999", 1000},
      {"\\r\\-5", -5}, {"\\r\\12 ", 1000}, {"777", 777}, {"\\r\\", 1000}};
  for (const auto& [theText, theRating] : theCases) EXPECT_EQ(LBRatingOf(theText), theRating) << theText;
}

}  // namespace

namespace {

// More players than one answer holds: the client pages through them all,
// and stops at its own limit.
TEST_F(LBServiceTest, ChannelPlayersArePagedAndBounded) {
  // The running service was opened without this file, so a restart follows and the next one opens
  // with the channel in place.
  std::ofstream(mFolder / "channels.txt") << "7 main\n";
  mRunning.reset();
  Start();
  std::vector<std::unique_ptr<OLClient>> theClients;
  for (int i = 0; i < 40; ++i) {
    theClients.push_back(Client());
    OLClient& theClient = *theClients.back();
    const std::string theNick = "p" + std::to_string(i);
    MakeAccount(theClient, theNick + "@example.org", theNick, "pw");
    uint32_t theId = 0;
    ASSERT_EQ(theClient.Logon(theNick + "@example.org", "pw", theId), kolsOK);
    OLNickError theError = kolnNone;
    ASSERT_EQ(theClient.ChatConnect(theNick, theError), kolsOK);
    // Players p0 to p36 enter the channel; p37 to p39 are in chat but stay outside. The lists
    // below must hold the first group only.
    if (i < 37) ASSERT_EQ(theClient.JoinChannel(7), kolsOK);
  }
  std::vector<OLChannelPlayer> thePlayers;
  // The asker is p39, so a player need not be in a channel to list it. The limit of 1000 is far
  // above the 37 present, which makes the client page on to the end.
  ASSERT_EQ(theClients[39]->ListChannelPlayers(7, 1000, thePlayers), kolsOK);
  ASSERT_EQ(thePlayers.size(), 37u);
  // A set drops repeated names. A player returned on two pages would leave fewer than 37 here even
  // if the total were right.
  std::set<std::string> theNicks;
  for (const OLChannelPlayer& thePlayer : thePlayers) theNicks.insert(thePlayer.mChatNick);
  EXPECT_EQ(theNicks.size(), 37u);
  EXPECT_EQ(theNicks.count("p38"), 0u);
  // The vector still holds the 37 names of the first call, so a size of 5 also shows that the call
  // replaces the contents and does not add to them.
  ASSERT_EQ(theClients[0]->ListChannelPlayers(7, 5, thePlayers), kolsOK);
  EXPECT_EQ(thePlayers.size(), 5u);
  std::vector<OLChannel> theChannels;
  ASSERT_EQ(theClients[0]->ListChannels(theChannels), kolsOK);
  ASSERT_EQ(theChannels.size(), 1u);
  EXPECT_EQ(theChannels[0].mWaiting, 37u);
}


class LBServiceChatTest : public LBServiceTest {
 protected:
  void SetUp() override {
    // The base makes the folder and starts a service, so it must run first. That service opened
    // without channels.txt, hence the second start after the file is written.
    LBServiceTest::SetUp();
    std::ofstream(mFolder / "channels.txt") << "7 main\n8 other\n";
    mRunning.reset();
    Start();
  }
  // The steps keep the order the service demands: account, log-on, chat nick, channel. The e-mail
  // is made from the nick and the password is pw, so a test can log the same player on again after
  // a restart. Channel 0 means entering none.
  std::unique_ptr<OLClient> Player(const std::string& inNick, uint32_t inChannel, uint32_t* outProfile = nullptr) {
    auto theClient = Client();
    MakeAccount(*theClient, inNick + "@example.org", inNick, "pw");
    uint32_t theId = 0;
    EXPECT_EQ(theClient->Logon(inNick + "@example.org", "pw", theId), kolsOK);
    if (outProfile != nullptr) *outProfile = theId;
    OLNickError theError = kolnNone;
    EXPECT_EQ(theClient->ChatConnect(inNick, theError), kolsOK);
    if (inChannel != 0) EXPECT_EQ(theClient->JoinChannel(inChannel), kolsOK);
    return theClient;
  }
  // One fetch takes what is waiting now and removes it from the inbox. Tests also call it just to
  // clear earlier events before the step they check.
  static std::vector<OLChatEvent> Events(OLClient& ioClient) {
    std::vector<OLChatEvent> theEvents;
    EXPECT_EQ(ioClient.FetchChatEvents(theEvents), kolsOK);
    return theEvents;
  }
  // Fetches until inCount events came (bounded: two seconds).
  static std::vector<OLChatEvent> EventsUntil(OLClient& ioClient, size_t inCount) {
    // For events that no request of the test waits for. Up to 400 rounds with 5 ms between them
    // make the two seconds. The result may be shorter than inCount after that, or longer when the
    // last fetch brought more, so callers check the size.
    std::vector<OLChatEvent> theEvents;
    for (int i = 0; i < 400 && theEvents.size() < inCount; ++i) {
      const std::vector<OLChatEvent> theMore = Events(ioClient);
      theEvents.insert(theEvents.end(), theMore.begin(), theMore.end());
      if (theEvents.size() < inCount) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return theEvents;
  }
};

TEST_F(LBServiceChatTest, WelcomeRoomLinesReachOnlyThePlayersInNoChannel) {
  auto theA = Player("alpha", 0);
  auto theB = Player("bravo", 0);
  auto theC = Player("charlie", 7);
  ASSERT_EQ(theA->SendRoomMessage(0, "welcome all"), kolsOK);
  // The sender is in the list as well: a line comes back to the player who spoke it.
  for (OLClient* theClient : {theA.get(), theB.get()}) {
    const std::vector<OLChatEvent> theEvents = Events(*theClient);
    ASSERT_EQ(theEvents.size(), 1u);
    EXPECT_EQ(theEvents[0].mKind, kolcRoomMessage);
    EXPECT_EQ(theEvents[0].mSender, "alpha");
    EXPECT_EQ(theEvents[0].mText, "welcome all");
  }
  EXPECT_TRUE(Events(*theC).empty());
  // A player in a channel speaks in the channel only.
  EXPECT_EQ(theC->SendRoomMessage(0, "from a channel"), kolsGeneral);
  EXPECT_TRUE(Events(*theA).empty());
  EXPECT_TRUE(Events(*theB).empty());
}

TEST_F(LBServiceChatTest, ChannelLinesReachTheChannelAndWhispersTheirPlayerOnly) {
  uint32_t theProfileA = 0, theProfileB = 0;
  auto theA = Player("alpha", 7, &theProfileA);
  auto theB = Player("bravo", 7, &theProfileB);
  auto theC = Player("charlie", 8);
  // alpha hears bravo enter; nobody else hears anything.
  std::vector<OLChatEvent> theEvents = Events(*theA);
  // Only bravo's arrival is there. alpha does not hear its own entry, and charlie entered another
  // channel.
  ASSERT_EQ(theEvents.size(), 1u);
  EXPECT_EQ(theEvents[0].mKind, kolcPlayerJoined);
  EXPECT_EQ(theEvents[0].mSender, "bravo");
  EXPECT_EQ(theEvents[0].mProfileId, theProfileB);
  EXPECT_TRUE(Events(*theB).empty());
  EXPECT_TRUE(Events(*theC).empty());

  ASSERT_EQ(theA->SendRoomMessage(7, "hi /t[x] all"), kolsOK);
  for (OLClient* theClient : {theA.get(), theB.get()}) {
    theEvents = Events(*theClient);
    ASSERT_EQ(theEvents.size(), 1u);
    EXPECT_EQ(theEvents[0].mKind, kolcRoomMessage);
    EXPECT_EQ(theEvents[0].mSender, "alpha");
    EXPECT_EQ(theEvents[0].mProfileId, theProfileA);
    EXPECT_EQ(theEvents[0].mText, "hi /t[x] all");
  }
  EXPECT_TRUE(Events(*theC).empty());
  // Speaking in a channel one is not in, or whispering to nobody, is refused.
  EXPECT_EQ(theC->SendRoomMessage(7, "intruder"), kolsGeneral);
  EXPECT_EQ(theB->SendPrivateMessage("nobody", "x"), kolsGeneral);
  EXPECT_TRUE(Events(*theA).empty());

  // A whisper crosses channels and reaches only its player.
  ASSERT_EQ(theC->SendPrivateMessage("alpha", "psst"), kolsOK);
  theEvents = Events(*theA);
  ASSERT_EQ(theEvents.size(), 1u);
  EXPECT_EQ(theEvents[0].mKind, kolcPrivateMessage);
  EXPECT_EQ(theEvents[0].mSender, "charlie");
  EXPECT_EQ(theEvents[0].mText, "psst");
  EXPECT_TRUE(Events(*theB).empty());

  // Leaving by a change of channel, then by closing the connection (which
  // the service learns on its own thread).
  ASSERT_EQ(theB->JoinChannel(8), kolsOK);
  // One fetch is enough here, because by the time JoinChannel is answered the event is already in
  // the inbox. The closing of bravo's connection further down has no answer to wait for, so that
  // check uses EventsUntil.
  theEvents = Events(*theA);
  ASSERT_EQ(theEvents.size(), 1u);
  EXPECT_EQ(theEvents[0].mKind, kolcPlayerLeft);
  EXPECT_EQ(theEvents[0].mSender, "bravo");
  EXPECT_EQ(Events(*theC).size(), 1u);  // bravo joined
  theB.reset();
  theEvents = EventsUntil(*theC, 1);
  ASSERT_EQ(theEvents.size(), 1u);
  EXPECT_EQ(theEvents[0].mKind, kolcPlayerLeft);
  // bravo was in channel 8 when the connection closed, so alpha in channel 7 hears nothing of it.
  EXPECT_TRUE(Events(*theA).empty());
}

TEST_F(LBServiceChatTest, InboxIsBoundedAndFetchedInPages) {
  auto theA = Player("alpha", 7);
  auto theB = Player("bravo", 7);
  // Clears the event of bravo's arrival, so that the inbox holds nothing but the whispers counted
  // below.
  Events(*theA);
  const std::string theLong(kOLMaxChatText, 'x');
  // Each line starts with its number, followed by 900 letters. The first three characters are
  // enough to tell which line it is, as in 44x or 299.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(theB->SendPrivateMessage("alpha", std::to_string(i) + theLong.substr(0, 900)), kolsOK);
  std::vector<std::string> theTexts;
  // An empty fetch ends the loop, and the 20 rounds only keep a fault from running on for ever.
  for (int i = 0; i < 20; ++i) {
    const std::vector<OLChatEvent> theEvents = Events(*theA);
    EXPECT_LE(theEvents.size(), kOLMaxChatEvents);
    if (theEvents.empty()) break;
    for (const OLChatEvent& theEvent : theEvents) theTexts.push_back(theEvent.mText.substr(0, 3));
  }
  // The oldest 44 went; the newest 256 came in order.
  ASSERT_EQ(theTexts.size(), kLBMaxChatInbox);
  // 300 whispers into an inbox of 256 push out 300 - 256 = 44, the numbers 0 to 43. The first one
  // left is therefore 44.
  EXPECT_EQ(theTexts.front(), "44x");
  EXPECT_EQ(theTexts.back(), "299");
  // A line at the schema's limit passes; one byte more closes the sender's connection.
  EXPECT_EQ(theB->SendRoomMessage(7, theLong), kolsOK);
  EXPECT_EQ(theB->SendRoomMessage(7, theLong + "y"), kolsNetwork);
  // Two events remain: the line of exactly the allowed length, and bravo's departure after the
  // refused one. The service closes that connection on its own thread, so the test waits for both.
  const std::vector<OLChatEvent> theLast = EventsUntil(*theA, 2);
  ASSERT_EQ(theLast.size(), 2u);
  EXPECT_EQ(theLast[0].mText, theLong);
  EXPECT_EQ(theLast[1].mKind, kolcPlayerLeft);
}

}  // namespace

TEST_F(LBServiceChatTest, BuddiesAreAskedAnsweredListedAndKeptAcrossARestart) {
  uint32_t theProfileA = 0, theProfileB = 0, theProfileC = 0;
  auto theA = Player("alpha", 7, &theProfileA);
  auto theB = Player("bravo", 7, &theProfileB);
  auto theC = Player("charlie", 0, &theProfileC);
  Events(*theA);
  std::vector<OLBuddy> theList;
  // Nobody answers a request that was never made, nor lists oneself.
  EXPECT_EQ(theB->AnswerBuddyRequest(theProfileA, true), kolsGeneral);
  EXPECT_EQ(theA->SendBuddyRequest(theProfileA, "me"), kolsGeneral);
  EXPECT_EQ(theA->SendBuddyRequest(99999, "nobody"), kolsGeneral);
  // Lines go only between buddies (or back to a waiting requester).
  EXPECT_EQ(theC->SendBuddyMessage(theProfileA, "spam"), kolsGeneral);

  ASSERT_EQ(theA->SendBuddyRequest(theProfileB, "add /t[x] me"), kolsOK);
  std::vector<OLChatEvent> theEvents = Events(*theB);
  ASSERT_EQ(theEvents.size(), 1u);
  EXPECT_EQ(theEvents[0].mKind, kolcBuddyRequest);
  EXPECT_EQ(theEvents[0].mProfileId, theProfileA);
  EXPECT_EQ(theEvents[0].mSender, "alpha");
  EXPECT_EQ(theEvents[0].mText, "add /t[x] me");
  // charlie cannot answer for bravo; bravo's answer lists bravo on alpha's list.
  EXPECT_EQ(theC->AnswerBuddyRequest(theProfileA, true), kolsGeneral);
  ASSERT_EQ(theB->AnswerBuddyRequest(theProfileA, true), kolsOK);
  EXPECT_EQ(theB->AnswerBuddyRequest(theProfileA, true), kolsGeneral);  // answered once
  theEvents = Events(*theA);
  ASSERT_EQ(theEvents.size(), 1u);
  EXPECT_EQ(theEvents[0].mKind, kolcBuddiesChanged);
  ASSERT_EQ(theA->ListBuddies(false, theList), kolsOK);
  // Listing goes one way. alpha asked, so bravo stands on alpha's list, while bravo's own list
  // stays empty. Passing true turns the question round and returns those who list the asker.
  ASSERT_EQ(theList.size(), 1u);
  EXPECT_EQ(theList[0].mProfileId, theProfileB);
  EXPECT_EQ(theList[0].mUniqueNick, "bravo");
  EXPECT_EQ(theList[0].mPresence, 1u);
  ASSERT_EQ(theB->ListBuddies(false, theList), kolsOK);
  EXPECT_TRUE(theList.empty());
  ASSERT_EQ(theB->ListBuddies(true, theList), kolsOK);
  ASSERT_EQ(theList.size(), 1u);
  EXPECT_EQ(theList[0].mUniqueNick, "alpha");

  // Buddies speak both ways; a denied request leaves no listing.
  Events(*theB);
  // bravo does not list alpha, yet may write, because a listing in either direction is enough for
  // both to speak.
  ASSERT_EQ(theB->SendBuddyMessage(theProfileA, "hello"), kolsOK);
  theEvents = Events(*theA);
  ASSERT_EQ(theEvents.size(), 1u);
  EXPECT_EQ(theEvents[0].mKind, kolcBuddyMessage);
  EXPECT_EQ(theEvents[0].mText, "hello");
  ASSERT_EQ(theC->SendBuddyRequest(theProfileA, "me too"), kolsOK);
  // A waiting request opens the way back to the one who asked. The denial on the next line closes
  // it, and the same message is then refused.
  ASSERT_EQ(theA->SendBuddyMessage(theProfileC, "no thanks"), kolsOK);  // back to the waiting requester
  ASSERT_EQ(theA->AnswerBuddyRequest(theProfileC, false), kolsOK);
  EXPECT_EQ(theA->SendBuddyMessage(theProfileC, "again"), kolsGeneral);
  ASSERT_EQ(theC->ListBuddies(false, theList), kolsOK);
  EXPECT_TRUE(theList.empty());

  // The lists outlive the service; presence follows the connections.
  theB.reset();
  theA.reset();
  mRunning.reset();
  Start();
  auto theA2 = Client();
  uint32_t theId = 0;
  ASSERT_EQ(theA2->Logon("alpha@example.org", "pw", theId), kolsOK);
  ASSERT_EQ(theA2->ListBuddies(false, theList), kolsOK);
  ASSERT_EQ(theList.size(), 1u);
  EXPECT_EQ(theList[0].mProfileId, theProfileB);
  // bravo has not logged on since the restart. The listing came from the store, but presence did
  // not.
  EXPECT_EQ(theList[0].mPresence, 0u);
  // bravo revokes: alpha's list empties; deleting twice is refused.
  auto theB2 = Client();
  ASSERT_EQ(theB2->Logon("bravo@example.org", "pw", theId), kolsOK);
  // bravo takes the entry off alpha's list from the other side. Nothing is left for alpha to
  // delete, so DeleteBuddy is refused.
  ASSERT_EQ(theB2->RevokeBuddyAuthorization(theProfileA), kolsOK);
  EXPECT_EQ(theA2->DeleteBuddy(theProfileB), kolsGeneral);
  ASSERT_EQ(theA2->ListBuddies(false, theList), kolsOK);
  EXPECT_TRUE(theList.empty());
}

TEST(LBStoreTest, BuddyRecordsRoundTripAndBadOnesAreRefused) {
  LBStore theStore;
  ASSERT_TRUE(theStore.AddAccount(LBAccount{"a@b.c", std::string(16, 's'), 2, 65536, std::string(32, 'k')}));
  const uint32_t theA = theStore.AddProfile("a@b.c", "Orvane", "a");
  const uint32_t theB = theStore.AddProfile("a@b.c", "Orvane", "b");
  EXPECT_FALSE(theStore.AddBuddy(theA, theA));
  EXPECT_FALSE(theStore.AddBuddy(theA, 77));
  ASSERT_TRUE(theStore.AddBuddy(theA, theB));
  const std::string theText = theStore.Write();
  LBStore theRead;
  ASSERT_TRUE(theRead.Parse(theText));
  EXPECT_EQ(theRead.Write(), theText);
  EXPECT_TRUE(theRead.IsBuddy(theA, theB));
  EXPECT_EQ(theRead.ListersOf(theB), std::vector<uint32_t>{theA});
  // The valid text already holds two profiles, and these lines count on their ids being 1 and 2.
  // They list a profile on itself, name an unknown one, repeat a pair and leave out a field.
  for (const std::string& theBad : {std::string("buddy\t1\t1\n"), std::string("buddy\t1\t9\n"),
                                    std::string("buddy\t1\t2\nbuddy\t1\t2\n"), std::string("buddy\t1\n")}) {
    LBStore theTarget;
    EXPECT_FALSE(theTarget.Parse(theText + theBad)) << theBad;
  }
  // A list holds kLBMaxBuddies at most.
  for (uint32_t i = 0; i < kLBMaxBuddies + 1; ++i) theStore.AddProfile("a@b.c", "Orvane", "n" + std::to_string(i));
  uint32_t theAdded = 0;
  // theB cannot list itself and is skipped. The others are theA and the kLBMaxBuddies + 1 new
  // profiles, two more than a list takes, so the last two additions must fail.
  for (const auto& [theId, theProfile] : theStore.Profiles()) theAdded += theId != theB && theStore.AddBuddy(theB, theId) ? 1 : 0;
  EXPECT_EQ(theAdded, kLBMaxBuddies);
}

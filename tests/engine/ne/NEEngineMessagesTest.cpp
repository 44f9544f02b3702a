// The engine's messages on the wire: every class round-trips, every cut and
// one extra byte are refused, bundles refuse what would nest or overrun,
// frames are collected across pieces and a bad length breaks the stream,
// and the connection proof depends on password and challenge alike.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ne/NEEngineMessages.h"
#include "engine/ne/NEFrame.h"

namespace {

// Builds engine messages, turns them into bytes and reads them back, then does the same with
// damaged bytes that must be refused. Export and Import are the two ends of that path; Import
// picks its reader from a static table that RegisterKnownMessages fills, so each test that imports
// registers first. Messages are reference counted, and MessagePtr gives up its reference through
// Dereference instead of deleting. Further tests cover the framing below the messages, the
// connection proof, and the static handler that a dropped player is reported to.
struct Released {
  void operator()(NEMessage* inMessage) const {
    if (inMessage != nullptr) inMessage->Dereference();
  }
};
using MessagePtr = std::unique_ptr<NEMessage, Released>;

std::vector<uint8_t> Export(const NEMessage& inMessage) {
  std::vector<uint8_t> theBytes;
  inMessage.ExportMessage(theBytes);
  return theBytes;
}

// The second byte is the message's id and picks the constructor, so at least two bytes are needed.
// Null stands for two outcomes, an id without a constructor and bytes that the constructor
// refused.
MessagePtr Import(const std::vector<uint8_t>& inBytes) {
  const auto theConstructor = NEMessage::sConstructors[inBytes[1]];
  return MessagePtr(theConstructor == nullptr ? nullptr : theConstructor(inBytes.data(), static_cast<uint32_t>(inBytes.size())));
}

// Holds a maker instead of a message, so each case builds its own inside the test, after the
// classes have been registered.
struct Sample {
  const char* mName;
  std::function<NEMessage*()> mMake;
};

class NEEngineMessagesWire : public ::testing::TestWithParam<Sample> {
 protected:
  static void SetUpTestSuite() { NEMessage::RegisterKnownMessages(); }
};

TEST_P(NEEngineMessagesWire, RoundTripsAndRefusesEveryCutAndAnExtraByte) {
  MessagePtr theMessage(GetParam().mMake());
  const std::vector<uint8_t> theBytes = Export(*theMessage);
  EXPECT_EQ(theBytes.size(), theMessage->ExportSize());
  // Comparing the bytes of the copy with those of the original checks every written field at once,
  // without naming the fields of each class.
  MessagePtr theCopy = Import(theBytes);
  ASSERT_NE(theCopy, nullptr);
  EXPECT_EQ(Export(*theCopy), theBytes);
  EXPECT_STREQ(theCopy->GetMessageLabel(), theMessage->GetMessageLabel());
  // Tries every length from the bare header up to one byte short. Each must be refused, whichever
  // field the cut falls in.
  for (size_t theSize = NEMessage::kHeaderSize; theSize < theBytes.size(); ++theSize) {
    std::vector<uint8_t> theCut(theBytes.begin(), theBytes.begin() + static_cast<std::ptrdiff_t>(theSize));
    EXPECT_EQ(Import(theCut), nullptr) << theSize;
  }
  std::vector<uint8_t> theLonger = theBytes;
  // A reader has to use up its bytes exactly; even a single zero after a whole message is refused.
  theLonger.push_back(0);
  EXPECT_EQ(Import(theLonger), nullptr);
}

// A bundle of two inputs of different classes, one of them with a source of its own. The caller
// gets the reference to the bundle and has to give it up.
NEMessage* MakeBundle() {
  auto* theBundle = new NEMPlayerInput(4, 20, 1, 0);
  theBundle->mTurn = 77;
  auto* theTick = new NEMValueMessage(kNEMStartGame, 1234);
  theTick->mSource = 3;
  theBundle->AddInput(theTick);
  // The maker's reference ends here. The bundle is exported later and still writes this input, so
  // it does not depend on that reference.
  theTick->Dereference();
  auto* theDrop = new NEMPlayerDropped(2, 0, 1, 0);
  theBundle->AddInput(theDrop);
  theDrop->Dereference();
  return theBundle;
}

/// A reconnection request keeping inTurns bundles.
std::unique_ptr<NEMClientReconnectionRequest> MakeReconnection(size_t inTurns) {
  auto theRequest = std::make_unique<NEMClientReconnectionRequest>();
  theRequest->mName = "Cid";
  theRequest->mProof.fill(4);
  theRequest->mVersion = "v1.3.0042";
  theRequest->mDataChecksum = "123";
  theRequest->mClientID = 7;
  theRequest->mPlayerIndex = 3;
  theRequest->mLastTurn = 77;
  // Kept turns are stored as exported bytes, not as message objects. One bundle is exported once
  // and its bytes repeated inTurns times; the bundle itself can go when the function returns.
  MessagePtr theBundle(MakeBundle());
  theRequest->mKeptTurns.assign(inTurns, Export(*theBundle));
  return theRequest;
}

// One sample per message shape. Fields of one message mostly hold different values, so a reader
// that swaps two of them writes other bytes back.
INSTANTIATE_TEST_SUITE_P(
    Classes, NEEngineMessagesWire,
    ::testing::Values(
        Sample{"Challenge", [] {
                 auto* m = new NEMConnectionChallenge;
                 m->mChallenge.fill(7);
                 m->mPlayerID = 5;
                 return static_cast<NEMessage*>(m);
               }},
        Sample{"Request", [] {
                 auto* m = new NEMClientConnectionRequest;
                 m->mName = "Aster";
                 m->mProof.fill(9);
                 m->mVersion = "v1.3.0042";
                 m->mDataChecksum = "123";
                 m->mOnlineValues = {1, 2, 3, 4};
                 return static_cast<NEMessage*>(m);
               }},
        Sample{"Response", [] { return static_cast<NEMessage*>(new NEMClientConnectionRequestResponse(1, "v", 3, 99, 255)); }},
        Sample{"Check", [] { return static_cast<NEMessage*>(new NEMValueMessage(kNEMPlayerConnectionCheck, 5)); }},
        Sample{"Dropped", [] { return static_cast<NEMessage*>(new NEMPlayerDropped(4, 1, 1, 0)); }},
        Sample{"Checksum", [] { return static_cast<NEMessage*>(new NEMWorldDatabaseChecksumResponse(8, 0xDEADBEEF)); }},
        Sample{"Joined", [] { return static_cast<NEMessage*>(new NEMPlayerNotice(kNEMPlayerJoined, 6)); }},
        Sample{"Status", [] { return static_cast<NEMessage*>(new NEMXferStatus(100, 1, 2, 3)); }},
        Sample{"Chunk", [] {
                 auto* m = new NEMXferChunk;
                 m->mTransferID = 2;
                 m->mName = "map.scn";
                 // The run must lie inside the file: 3 bytes from offset 4 end at 7, below the
                 // total of 10.
                 m->mTotalSize = 10;
                 m->mOffset = 4;
                 m->mData = {1, 2, 3};
                 return static_cast<NEMessage*>(m);
               }},
        Sample{"Bundle", &MakeBundle},
        Sample{"Reconnection", [] { return static_cast<NEMessage*>(MakeReconnection(2).release()); }},
        Sample{"Address", [] { return static_cast<NEMessage*>(new NEMPlayerAddress(3, "192.168.1.20")); }}),
    [](const ::testing::TestParamInfo<Sample>& inInfo) { return inInfo.param.mName; });

class NEPlayerInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NEMessage::RegisterKnownMessages(); }
  /// A bundle of one input whose bytes are inInput.
  static std::vector<uint8_t> BundleHolding(const std::vector<uint8_t>& inInput, uint32_t inCount = 1) {
    NEMPlayerInput theEmpty(1, 20, 0, 0);
    std::vector<uint8_t> theBytes = Export(theEmpty);
    // The count is the last field of an empty bundle.
    for (int i = 0; i < 4; ++i) theBytes[theBytes.size() - 4 + i] = static_cast<uint8_t>(inCount >> (8 * i));
    // An input stands behind its size, four bytes with the lowest first: a size of 8 is written 8,
    // 0, 0, 0.
    const uint32_t theSize = static_cast<uint32_t>(inInput.size());
    for (int i = 0; i < 4; ++i) theBytes.push_back(static_cast<uint8_t>(theSize >> (8 * i)));
    theBytes.insert(theBytes.end(), inInput.begin(), inInput.end());
    return theBytes;
  }
};

TEST_F(NEPlayerInputTest, RefusesNestingUnknownInputsAndCountsBeyondTheBytes) {
  MessagePtr theInner(MakeBundle());
  EXPECT_EQ(Import(BundleHolding(Export(*theInner))), nullptr) << "a bundle inside a bundle";
  EXPECT_EQ(Import(BundleHolding({255, 0xF0, 1, 0})), nullptr) << "an id without a class";
  const NEMValueMessage theStart(kNEMStartGame, 1);
  // The same builder with a plain input is accepted, so the refusals around it come from what the
  // bundle holds and not from how it was put together.
  EXPECT_NE(Import(BundleHolding(Export(theStart))), nullptr);
  EXPECT_EQ(Import(BundleHolding(Export(theStart), 2)), nullptr) << "one input announced too many";
  // The largest count 32 bits can hold, with the bytes of a single input behind it.
  EXPECT_EQ(Import(BundleHolding(Export(theStart), 0xFFFFFFFFu)), nullptr);
}

TEST(NEReconnectionRequestTest, KeepsOnlyTurnBundlesAndAtMostItsBoundOfThem) {
  NEMessage::RegisterKnownMessages();
  const auto theBytesKeeping = [](size_t inTurns) {
    // The request is a temporary that lives to the end of this statement, long enough for Export
    // to read it.
    std::vector<uint8_t> theBytes = Export(*MakeReconnection(inTurns));
    return theBytes;
  };
  // The writer keeps the last turns within the bound; the reader refuses a
  // count beyond it.
  const auto theFull = Import(theBytesKeeping(NEMClientReconnectionRequest::kMaxKeptTurns + 5));
  ASSERT_NE(theFull, nullptr);
  // Five turns above the bound were given, yet the message was read: the writer had already cut
  // the list down to the bound.
  EXPECT_EQ(static_cast<NEMClientReconnectionRequest&>(*theFull).mKeptTurns.size(),
            NEMClientReconnectionRequest::kMaxKeptTurns);
  std::vector<uint8_t> theOver = theBytesKeeping(1);
  // The count byte stands before the one kept bundle (its 4-byte size and bytes).
  MessagePtr theBundle(MakeBundle());
  // Counted from the end: the bundle's bytes, 4 bytes of size, then the 1 count byte, hence the 5.
  const size_t theCountAt = theOver.size() - Export(*theBundle).size() - 5;
  // Stops the test if the layout changes, before a byte that is not the count gets overwritten.
  ASSERT_EQ(theOver[theCountAt], 1);
  theOver[theCountAt] = NEMClientReconnectionRequest::kMaxKeptTurns + 1;
  EXPECT_EQ(Import(theOver), nullptr);
  // A kept turn that is no bundle.
  auto theRequest = MakeReconnection(1);
  // A sound message of another class. The writer exports it unchecked, so the refusal is the
  // reader's.
  theRequest->mKeptTurns[0] = Export(NEMValueMessage(kNEMStartGame, 1));
  EXPECT_EQ(Import(Export(*theRequest)), nullptr);
}

TEST(NETransferChunkTest, ADataRunPastItsFileIsRefused) {
  NEMessage::RegisterKnownMessages();
  NEMXferChunk theChunk;
  // The total is 4 and the run starts at 2. Three bytes would end at 5, one past the file; two end
  // exactly at 4, which is allowed. The writer exports both.
  theChunk.mName = "a.kds";
  theChunk.mTotalSize = 4;
  theChunk.mOffset = 2;
  theChunk.mData = {1, 2, 3};
  EXPECT_EQ(Import(Export(theChunk)), nullptr);
  theChunk.mData = {1, 2};
  EXPECT_NE(Import(Export(theChunk)), nullptr);
}

TEST(NEFrameReaderTest, CollectsFramesAcrossPiecesInOrder) {
  std::vector<uint8_t> theStream;
  const std::vector<uint8_t> theFirst{1, 2, 3, 4, 5};
  const std::vector<uint8_t> theSecond{9, 8, 7, 6};
  // A frame is a 4-byte length and its data, so the stream has 9 + 8 = 17 bytes.
  NEAppendFrame(theStream, theFirst.data(), 5);
  NEAppendFrame(theStream, theSecond.data(), 4);
  // Pieces of 1 and 3 cut through the lengths themselves. The second piece of 7 ends the first
  // frame, holds the whole length of the second and one byte of its data. The last size hands over
  // both frames in a single call.
  for (size_t thePiece : {size_t{1}, size_t{3}, size_t{7}, theStream.size()}) {
    NEFrameReader theReader;
    std::vector<std::vector<uint8_t>> theFrames;
    // Copies the data, so the later checks do not rely on how long the reader keeps it. Returning
    // true lets the reader go on.
    const auto theHandler = [&](const uint8_t* inData, uint32_t inSize) {
      theFrames.emplace_back(inData, inData + inSize);
      return true;
    };
    for (size_t theAt = 0; theAt < theStream.size(); theAt += thePiece) {
      // The last piece may be shorter: with pieces of 7, the third has only 3 bytes left.
      ASSERT_TRUE(theReader.Feed(theStream.data() + theAt, std::min(thePiece, theStream.size() - theAt), theHandler));
    }
    ASSERT_EQ(theFrames.size(), 2u) << thePiece;
    EXPECT_EQ(theFrames[0], theFirst);
    EXPECT_EQ(theFrames[1], theSecond);
    // Nothing is held back once the last frame is complete.
    EXPECT_EQ(theReader.GetPendingSize(), 0u);
  }
}

TEST(NEFrameReaderTest, ABadLengthOrARefusedFrameBreaksTheStreamForGood) {
  struct Case {
    const char* mName;
    std::vector<uint8_t> mBytes;
    bool mHandlerAccepts;
  };
  // The smallest length above the cap. Its case has the four length bytes and no data, so the
  // length alone must be enough to refuse it.
  const uint32_t theOver = kNEMaxFrameSize + 1;
  const Case theCases[] = {
      {"zero length", {0, 0, 0, 0, 1}, true},
      {"over the cap",
       {static_cast<uint8_t>(theOver), static_cast<uint8_t>(theOver >> 8), static_cast<uint8_t>(theOver >> 16),
        static_cast<uint8_t>(theOver >> 24)},
       true},
      {"refused by its reader", {1, 0, 0, 0, 42}, false},
  };
  for (const Case& c : theCases) {
    NEFrameReader theReader;
    int theCalls = 0;
    const auto theHandler = [&](const uint8_t*, uint32_t) {
      ++theCalls;
      return c.mHandlerAccepts;
    };
    EXPECT_FALSE(theReader.Feed(c.mBytes.data(), c.mBytes.size(), theHandler)) << c.mName;
    EXPECT_TRUE(theReader.IsBroken()) << c.mName;
    // A whole frame with one byte of data, which an unbroken reader would hand on. After a failure
    // Feed refuses it too, as the place where the next frame starts can no longer be relied on.
    const uint8_t theGood[] = {1, 0, 0, 0, 1};
    EXPECT_FALSE(theReader.Feed(theGood, sizeof theGood, theHandler)) << c.mName;
    // In the third case the one call is for the refused frame itself, so the good frame never
    // reaches the handler.
    EXPECT_LE(theCalls, 1) << c.mName;
  }
}

TEST(NEConnectionProofTest, DependsOnPasswordAndChallenge) {
  std::array<uint8_t, kNEChallengeSize> theChallenge{};
  theChallenge.fill(3);
  NEMClientConnectionRequest theRequest;
  theRequest.mChallenge = theChallenge;
  theRequest.mProof = NEMClientConnectionRequest::MakeProof("secret", theChallenge);
  // Only the password is passed in; the challenge and the proof come from the request's own
  // fields, so both must be set before.
  EXPECT_TRUE(theRequest.ProofMatches("secret"));
  EXPECT_FALSE(theRequest.ProofMatches("Secret"));
  EXPECT_FALSE(theRequest.ProofMatches(""));
  // Flips one bit, 3 becoming 2 in the first byte. The password is still right, but the proof no
  // longer fits the challenge.
  theRequest.mChallenge[0] ^= 1;  // a proof made for another connection
  EXPECT_FALSE(theRequest.ProofMatches("secret"));
  // The request's bytes never hold the password.
  theRequest.mName = "Aster";
  const std::vector<uint8_t> theBytes = Export(theRequest);
  const std::string theText(theBytes.begin(), theBytes.end());
  EXPECT_EQ(theText.find("secret"), std::string::npos);
}

// A source for the message and whether a drop from it should reach the handler.
struct DropSource {
  const char* mName;
  uint8_t mSource;
  bool mActs;
};

class NEMPlayerDroppedSource : public ::testing::TestWithParam<DropSource> {
 protected:
  // Static because the handler is a plain function and cannot carry a pointer to the test. All
  // cases share it, so each clears it first.
  static inline std::vector<uint8_t> sDropped;
  static void Record(uint8_t inPlayer, uint8_t, uint8_t, uint8_t) { sDropped.push_back(inPlayer); }
};

TEST_P(NEMPlayerDroppedSource, OnlyTheHostDropsAPlayer) {
  sDropped.clear();
  // The handler is static as well, so the old one is put back before the check and later tests
  // find it unchanged.
  const auto theOld = NEMPlayerDropped::sHandler;
  NEMPlayerDropped::sHandler = &Record;
  MessagePtr theDrop(new NEMPlayerDropped(3, 0, 0, 0));
  theDrop->mSource = GetParam().mSource;
  // Execute looks at the source and calls the handler only for the host's. For the others nothing
  // is recorded and the list stays empty.
  theDrop->Execute();
  NEMPlayerDropped::sHandler = theOld;
  EXPECT_EQ(sDropped, GetParam().mActs ? std::vector<uint8_t>{3} : std::vector<uint8_t>{});
}

// The joiner's source is 3, the same player the message names, so not even that player's own
// message drops it.
INSTANTIATE_TEST_SUITE_P(Senders, NEMPlayerDroppedSource,
                         ::testing::Values(DropSource{"Host", kNEAddressServer, true}, DropSource{"Joiner", 3, false},
                                           DropSource{"Everyone", kNEAddressAll, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace

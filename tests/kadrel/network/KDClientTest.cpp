// A joining machine's answers to the host's codes, its turn bundles, the
// files it prepares, and what the set-up and loading messages do, on every
// machine alike, including when a joiner sends what only the host may.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/world/KDWorld.h"

namespace fs = std::filesystem;

namespace {

/// A message that counts how often it ran.
class KDCountedMessage : public NEMessage {
 public:
  // ioRuns belongs to the test and is kept as a bare pointer, so it must outlive each message made
  // with it. Counting in Execute lets a test tell a message that ran from one that was merely
  // queued or left out.
  KDCountedMessage(uint8_t inDestination, int32_t* ioRuns) : NEMessage(0xD1, inDestination, 3, 0), mRuns(ioRuns) {}
  void Execute() override { ++*mRuns; }
  int32_t* mRuns;
};

/// The machine's object is inCommunications for the test; a simulation
/// without a thread takes the queued turns.
class KDClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KDInstallWorldOptions();
    mOld = gCommunications;
    // The object is owned through gCommunications, and mClient is a second pointer to it with the
    // client's own type. TearDown deletes it through the global, so a test must not delete mClient
    // itself.
    gCommunications = mClient = new KDClient();
    mPhysics = std::make_unique<KDPhysics>(nullptr, nullptr, false);
    gPhysicsThread = mPhysics.get();
  }
  void TearDown() override {
    // The global is cleared before the simulation is destroyed, so the client's deletion two lines
    // down cannot reach a dead object through it.
    gPhysicsThread = nullptr;
    mPhysics.reset();
    delete gCommunications;
    gCommunications = mOld;
  }
  // Hands the answer straight to the client's handler, with no socket between. Slot 3 is an
  // arbitrary default; tests read 255 from GetAdmittedSlot as not admitted.
  void Respond(uint8_t inCode, uint8_t inSlot = 3) {
    NEMClientConnectionRequestResponse theResponse(inCode, "v", inSlot, 0, 255);
    mClient->HandleEngineMessage(theResponse);
  }
  // Takes the whole list of posts, so each call also discards the ones that did not match, as well
  // as those after a match. Ask once per expected post: a later call sees what was posted since.
  bool Posted(uint32_t inID, int32_t inA) {
    for (const KDInterfacePost& thePost : mClient->TakeInterfacePosts()) {
      if (thePost.mID == inID && thePost.mA == inA) return true;
    }
    return false;
  }
  /// The queued turn markers' (message count, ticks) and the messages.
  std::vector<std::pair<uint32_t, uint8_t>> Markers() {
    std::vector<std::pair<uint32_t, uint8_t>> theMarkers;
    for (NEMessage* theMessage : mPhysics->mServerMessageQueue) {
      // The queue mixes tick markers with the inputs of their turns, so the kind is checked before
      // the cast; inputs are passed over.
      if (theMessage->mType == NEMPhysicsTick::kKind) {
        auto* theMarker = static_cast<NEMPhysicsTick*>(theMessage);
        theMarkers.emplace_back(theMarker->mMessageCount, theMarker->mTicks);
      }
    }
    return theMarkers;
  }

  KDCommunications* mOld = nullptr;
  KDClient* mClient = nullptr;
  std::unique_ptr<KDPhysics> mPhysics;
};

TEST_F(KDClientTest, OnceAdmittedOnlyCodesFiveSixSevenAndNineEndTheConnection) {
  Respond(kkdccAdmitted, 3);
  EXPECT_EQ(mClient->GetAdmittedSlot(), 3);
  // The answers carry slot 9 while the client sits in slot 3, so an answer acted on by mistake, a
  // second admission included, would show as 9.
  for (uint8_t theCode : std::initializer_list<uint8_t>{kkdccInitialDataComplete, kkdccAdmitted, kkdccNameTaken,
                                                       kkdccNoOpenSlot, kkdccVersionDiffers, kkdccDataDiffers,
                                                       kkdccWrongPassword, kkdccNoSavedSlot, 200}) {
    Respond(theCode, 9);
    EXPECT_EQ(mClient->GetAdmittedSlot(), 3) << int{theCode};
  }
  struct Case {
    uint8_t mCode;
    uint32_t mPost;
    int32_t mString;
  };
  for (const Case& c : {Case{kkdccBooted, kkdipBootFromCanceledGame, 10007}, Case{kkdccGameStarted, kkdipMessageBox, 10065},
                        Case{kkdccRemoved, 0, 0}}) {
    // Each case ends the connection and leaves the slot at 255, so the client is admitted afresh.
    // The posts are then drained so that the checks below see those of the tested code alone.
    Respond(kkdccAdmitted, 3);
    mClient->TakeInterfacePosts();
    Respond(c.mCode);
    EXPECT_EQ(mClient->GetAdmittedSlot(), 255) << int{c.mCode};
    if (c.mPost != 0) {
      EXPECT_TRUE(Posted(c.mPost, c.mString)) << int{c.mCode};
    } else {
      EXPECT_TRUE(mClient->TakeInterfacePosts().empty()) << "code 6 ends silently";
    }
  }
}

TEST_F(KDClientTest, AHostLostInTheRunningGameIsAnnouncedOnceForTheMigration) {
  Respond(kkdccAdmitted, 3);
  NEMValueMessage theStart(kNEMStartGame, 1);
  theStart.mSource = kNEAddressServer;
  mClient->HandleImmediateInput(theStart);
  mClient->TakeInterfacePosts();
  mClient->ReportPlayerDropped(kNEAddressServer, 0, 0, 0);
  const std::vector<KDInterfacePost> thePosts = mClient->TakeInterfacePosts();
  // Counted over the whole list because Posted stops at its first match and could not tell one
  // announcement from two.
  const auto theMigrations = std::count_if(thePosts.begin(), thePosts.end(), [](const KDInterfacePost& inPost) {
    return inPost.mID == kkdipServerMigration && inPost.mA == 1;
  });
  EXPECT_EQ(theMigrations, 1);
  // The same loss reported again (the code-7 answer after the closed
  // connection) moves nothing twice.
  mClient->ReportPlayerDropped(kNEAddressServer, 0, 0, 0);
  EXPECT_FALSE(Posted(kkdipServerMigration, 1));
}

TEST_F(KDClientTest, RefusalsBeforeAdmissionEndTheJoinWithTheirStrings) {
  struct Case {
    uint8_t mCode;
    int32_t mString;
  };
  // Before admission the string travels as mA of a kkdipJoinFailed post, and the slot stays at
  // 255. The same client goes through all the cases, so a refusal must also leave it able to take
  // the next one.
  for (const Case& c : {Case{2, 10001}, Case{3, 10002}, Case{4, 10008}, Case{8, 30445}, Case{9, 10065}, Case{11, 30413},
                        Case{12, 10090}}) {
    Respond(c.mCode);
    EXPECT_TRUE(Posted(kkdipJoinFailed, c.mString)) << int{c.mCode};
    EXPECT_EQ(mClient->GetAdmittedSlot(), 255);
    // The host closing its end after the refusal is no second notice.
    mClient->ReportPlayerDropped(kNEAddressServer, 0, 0, 0);
    EXPECT_FALSE(Posted(kkdipBootFromCanceledGame, 10011)) << int{c.mCode};
  }
}

TEST_F(KDClientTest, BundlesBecomeTurnsOfTheInputsAddressedHere) {
  int32_t theRuns = 0;
  // The client never connected, so its own number is 0. The bundles below use it as the address of
  // an input meant for this machine.
  const uint8_t theOwn = mClient->GetOwnPlayerID();  // 0 before any connection
  const auto theBundle = [&](uint8_t inTicks, std::initializer_list<uint8_t> inDestinations) {
    NEMPlayerInput theInput(inTicks, 20, 1, 0);
    for (uint8_t theDestination : inDestinations) {
      auto* theMessage = new KDCountedMessage(theDestination, &theRuns);
      theInput.AddInput(theMessage);
      // Drops the creator's reference once the bundle has the message. The bundle itself is gone
      // when the lambda returns, so whatever the queue still holds must not depend on either.
      theMessage->Dereference();
    }
    mClient->HandleEngineMessage(theInput);
  };
  theBundle(0, {kNEAddressAll, theOwn, 77});
  theBundle(2, {77, 78});
  // In the first bundle the inputs for all and for player 0 stay and the one for 77 goes, giving
  // {2, 0}. The second loses both its inputs but still brings its two ticks, giving {0, 2}.
  EXPECT_EQ(Markers(), (std::vector<std::pair<uint32_t, uint8_t>>{{2, 0}, {0, 2}}))
      << "a bundle of 0 ticks still makes a turn; inputs for others are left out";
  // Two markers and the two inputs kept from the first bundle make four entries.
  EXPECT_EQ(mPhysics->mServerMessageQueue.size(), 4u);
  EXPECT_EQ(mClient->mTicksReceived, 2u);
  // Of these two inputs one is addressed here, so the count goes from 0 to 1. That it is not 3
  // also shows that the two queued earlier have not run.
  theBundle(NEMPlayerInput::kNoTicks, {kNEAddressAll, 77});
  EXPECT_EQ(theRuns, 1) << "255 ticks: run at once, outside the simulation";
  EXPECT_EQ(mPhysics->mServerMessageQueue.size(), 4u);
  // The queued messages still point at theRuns, a local of this test, so they are dropped before
  // it goes out of scope.
  mPhysics->ClearServerMessageQueue();
}

// The simulation compares the turns it processed with those the stream
// handed it: two or more behind, it catches up. Only turns with ticks
// count, alike on every machine.
TEST_F(KDClientTest, TheSimulationCountsTheTurnsHandedToItAgainstThoseItProcessed) {
  const auto theBundle = [&](uint8_t inTicks) {
    NEMPlayerInput theInput(inTicks, 20, 1, 0);
    mClient->HandleEngineMessage(theInput);
  };
  // Of the four bundles, those with 1, 0 and 2 ticks become turns, while the kNoTicks one bypasses
  // the queue. Hence 3 received below, the turn of 0 ticks among them.
  for (uint8_t theTicks : {uint8_t{1}, NEMPlayerInput::kNoTicks, uint8_t{0}, uint8_t{2}}) theBundle(theTicks);
  // Starting at 99 makes a call that leaves its outputs untouched fail the checks, which a start
  // at 0 would hide.
  uint32_t theProcessed = 99, theReceived = 99;
  mPhysics->GetNetworkTurns(theProcessed, theReceived);
  EXPECT_EQ(theProcessed, 0u);
  EXPECT_EQ(theReceived, 3u);
  mPhysics->mRunning = false;  // a stopped clock takes every queued turn
  EXPECT_EQ(mPhysics->ProcessTurns(), keseOK);
  mPhysics->GetNetworkTurns(theProcessed, theReceived);
  EXPECT_EQ(theProcessed, 3u);
  EXPECT_EQ(theReceived, 3u);
  // The client keeps its own count of processed turns, and it must move together with the
  // simulation's.
  EXPECT_EQ(mClient->mProcessedTurns, 3u);
}

TEST_F(KDClientTest, TheHostTakesTheInputsAddressedToItsOwnMachine) {
  KDServer theServer;
  NEMPlayerInput theInput(1, 20, 1, 0);
  int32_t theRuns = 0;
  // For the host, its own address is kNEAddressServer: that input and the one for all are kept,
  // the one for 5 is left out, so the marker reads two messages and one tick.
  for (uint8_t theDestination : {kNEAddressServer, uint8_t{5}, kNEAddressAll}) {
    auto* theMessage = new KDCountedMessage(theDestination, &theRuns);
    theInput.AddInput(theMessage);
    theMessage->Dereference();
  }
  theServer.HandleEngineMessage(theInput);
  EXPECT_EQ(Markers(), (std::vector<std::pair<uint32_t, uint8_t>>{{2, 1}}));
  mPhysics->ClearServerMessageQueue();
}

TEST_F(KDClientTest, ATransferKeepsAMatchingFileAndRefusesNamesOutsideItsFolders) {
  const fs::path theRoot = fs::temp_directory_path() / ("kdtransfer-" + std::to_string(::getpid()));
  mClient->mStartupDirectory = theRoot.string();
  fs::create_directories(theRoot / "data" / "Saved Games");
  const auto theWrite = [&](const char* inName, std::vector<uint8_t> inBytes) {
    std::ofstream(theRoot / "data" / "Saved Games" / inName, std::ios::binary)
        .write(reinterpret_cast<const char*>(inBytes.data()), static_cast<std::streamsize>(inBytes.size()));
  };
  // The last four bytes are 0x11223344 with the lowest byte first, the value asked for below, so
  // this copy counts as held. The two bytes before them are mere content.
  theWrite("same.kds", {9, 9, 0x44, 0x33, 0x22, 0x11});
  // Three bytes are too few to hold a four-byte value, so the file cannot match and must be sent
  // again.
  theWrite("tiny.kds", {0x11, 0x22, 0x33});
  struct Case {
    const char* mName;
    bool mArrives;
    const char* mFolder;
    bool mHeld;  ///< the copy here counts as arrived
  };
  // The extension picks the folder: .kds, .scn and .vod each have their own. An empty path means
  // that nothing is to arrive, either because the copy here matches or because the name is
  // refused; mHeld tells the two apart.
  for (const Case& c : {Case{"same.kds", false, "", true}, Case{"tiny.kds", true, "Saved Games", false},
                        Case{"new.scn", true, "Scenarios", false}, Case{"old.vod", true, "Campaigns", false},
                        Case{"notes.txt", false, "", false}, Case{"../up.kds", false, "", false},
                        Case{".kds", false, "", false}}) {
    EXPECT_EQ(mClient->HoldsTransferFile(c.mName, 0x11223344), c.mHeld) << c.mName;
    const std::string thePath = mClient->PrepareTransferFile(c.mName, 0x11223344);
    EXPECT_EQ(!thePath.empty(), c.mArrives) << c.mName;
    if (c.mArrives) EXPECT_EQ(fs::path(thePath), theRoot / "data" / c.mFolder / c.mName);
  }
  EXPECT_TRUE(fs::exists(theRoot / "data" / "Saved Games" / "tiny.kds")) << "kept until the new file is complete";
  fs::remove_all(theRoot);
}

/// The set-up and loading messages, each run as received from inSource.
class KDLobbyMessagesTest : public KDClientTest {
 protected:
  // Executes the message directly instead of passing it through the client's handlers, so a sender
  // refused here is refused by the message itself. The reference is given up at the end: pass a
  // new message and do not use it afterwards.
  void Run(KDMessage* inMessage, uint8_t inSource) {
    inMessage->mSource = inSource;
    inMessage->Execute();
    inMessage->Dereference();
  }
  KDGameOptions& Options() { return *KDSetupOptions(); }
};

TEST_F(KDLobbyMessagesTest, OptionEighteenAndKindSixOnlyNotify) {
  const int32_t theSpeed = Options().mGameSpeed;
  const int32_t theTeam = Options().mPlayerSlots[2].mTeam;
  Run(new KDMGameOptions(18, 3, UWideString()), kNEAddressServer);
  EXPECT_EQ(Options().mGameSpeed, theSpeed);
  // Besides checking the post, this empties the list, so the single post expected further down
  // belongs to the kind 6 message.
  EXPECT_TRUE(Posted(kkdipOptionsChanged, 0));
  Run(new KDMPlayerInformation(6, 2, 4, 4), kNEAddressServer);
  EXPECT_EQ(Options().mPlayerSlots[2].mTeam, theTeam);
  const auto thePosts = mClient->TakeInterfacePosts();
  ASSERT_EQ(thePosts.size(), 1u);
  EXPECT_EQ(thePosts[0].mID, kkdipSlotChanged);
  EXPECT_EQ(thePosts[0].mB, 6);
  // The counterpart to kind 6: kind 3 does write the team, which shows that slot 2 was open to
  // change all along.
  Run(new KDMPlayerInformation(3, 2, 4, 0), kNEAddressServer);
  EXPECT_EQ(Options().mPlayerSlots[2].mTeam, 4);
  // Nothing is expected after these two; they pass if an index just past the last slot, or below
  // the first, is survived.
  Run(new KDMPlayerInformation(3, 16, 4, 0), kNEAddressServer);  // no slot 16
  Run(new KDMPlayerInformation(3, -1, 4, 0), kNEAddressServer);
}

// On a joining machine seated in slot 1: the host changes any slot, a
// joining machine only the slot the host's records name it in, and no
// longer once the host reopened that slot.
TEST_F(KDLobbyMessagesTest, AJoinersSlotChangeIsWrittenOnlyForTheSlotTheHostSeatedItIn) {
  Respond(kkdccAdmitted, 1);
  KDPlayerSlotOptions theSeated;
  theSeated.mState = kkdssHuman;
  theSeated.mName = UWideString("Briar");
  KDMFullPlayerInformation* const theRecord = KDMakeFullPlayerInformation(theSeated, 2);
  // The record's source becomes the player number seated in slot 2, which is what later entitles
  // machine 7 to change that slot.
  theRecord->mSource = 7;  // the host's admission record, in the seated machine's name
  mClient->HandleEngineMessage(*theRecord);
  theRecord->Dereference();
  ASSERT_EQ(mClient->GetSeatedPlayerID(2), 7);
  struct Case {
    const char* mWhat;
    uint8_t mSource;
    int32_t mKind;  ///< 3 team, 8 a rating
    int32_t mSlot;
    bool mWritten;
  };
  const Case kCases[] = {
      {"the host, a joiner's slot", kNEAddressServer, 3, 2, true},
      {"the machine seated there", 7, 3, 2, true},
      {"its rating, seated there", 7, 8, 2, true},
      {"a joiner, this machine's slot", 7, 3, 1, false},
      {"a joiner, this machine's rating", 7, 8, 1, false},
      {"a joiner, the host's slot", 7, 3, 0, false},
      {"a machine seated nowhere", 9, 3, 3, false},
  };
  // Returns the very field the message kind should write, by reference, so one lambda serves both
  // to reset it and to check it.
  const auto Field = [&](const Case& inCase) -> int32_t& {
    KDPlayerSlotOptions& theSlot = Options().mPlayerSlots[static_cast<size_t>(inCase.mSlot)];
    return inCase.mKind == 3 ? theSlot.mTeam : theSlot.mValueB;
  };
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    // Several cases write the same field, so it is reset first; otherwise the 2 left by one case
    // would pass for a write by the next.
    Field(theCase) = 0;
    auto* const theChange = new KDMPlayerInformation(theCase.mKind, theCase.mSlot, 2, 0);
    theChange->mSource = theCase.mSource;
    mClient->HandleImmediateInput(*theChange);
    theChange->Dereference();
    EXPECT_EQ(Field(theCase), theCase.mWritten ? 2 : 0);
  }
  // The host's record of the slot left: the machine sits there no more.
  theSeated.mState = kkdssOpen;
  KDMFullPlayerInformation* const theReopened = KDMakeFullPlayerInformation(theSeated, 2);
  theReopened->mSource = kNEAddressServer;
  mClient->HandleImmediateInput(*theReopened);
  theReopened->Dereference();
  // An earlier case left this at 2, the same value sent next, so it is zeroed to make a refused
  // change visible.
  Options().mPlayerSlots[2].mTeam = 0;
  Run(new KDMPlayerInformation(3, 2, 2, 0), 7);
  EXPECT_EQ(Options().mPlayerSlots[2].mTeam, 0);
  EXPECT_EQ(mClient->GetSeatedPlayerID(1), mClient->GetOwnPlayerID()) << "this machine's own seat stays";
}

TEST_F(KDLobbyMessagesTest, OnlyTheHostSetsOptionsSlotsLagAndLoading) {
  const int32_t theKind = Options().mGameKind;
  // Picks a kind different from the current one, 1 if that is 3 and 3 otherwise, so an option
  // wrongly accepted cannot go unnoticed.
  Run(new KDMGameOptions(0, theKind == 3 ? 1 : 3, UWideString()), 4);
  EXPECT_EQ(Options().mGameKind, theKind) << "a joiner's option is ignored";
  mClient->mLagBits = 0;
  Run(new KDMLagStatus(5, false), 4);
  EXPECT_EQ(mClient->mLagBits, 0);
  Run(new KDMLagStatus(5, false), kNEAddressServer);
  EXPECT_EQ(mClient->mLagBits, 5);
  mClient->mSeed = 9;
  Run(new KDMStartLoading(2, 77, nullptr), 4);
  EXPECT_EQ(mClient->mSeed, 9u);
  Run(new KDMUpdatePingStat(200, 5.0f), kNEAddressServer);  // no slot 200: nothing
}

TEST_F(KDLobbyMessagesTest, OwnChatIsNotAddedTwice) {
  // A line that comes back under this machine's own number posts nothing, whereas the same kind of
  // message from player 9 below does.
  Run(new KDMChat(UWideString("hello"), UWideString("Me")), mClient->GetLocalPlayerID());
  EXPECT_TRUE(mClient->TakeInterfacePosts().empty());
  Run(new KDMChat(UWideString(""), UWideString("Other")), 9);
  EXPECT_TRUE(mClient->TakeInterfacePosts().empty()) << "an empty line shows nothing";
  Run(new KDMChat(UWideString("hi"), UWideString("Other")), 9);
  const auto thePosts = mClient->TakeInterfacePosts();
  ASSERT_EQ(thePosts.size(), 1u);
  EXPECT_EQ(thePosts[0].mText2, UWideString("hi"));
}

TEST_F(KDLobbyMessagesTest, LoadingSeedsFromOneCountsPlayersAndCapsPercent) {
  struct Case {
    uint8_t mPlayers;
    uint32_t mSeed;
    uint32_t mSeeded;
    bool mRunning;
  };
  // A seed of 0 becomes 1 and others are kept as sent; the game counts as running from two players
  // up. The last case follows a two-player one, so it also shows the flag going back to false.
  for (const Case& c : {Case{1, 0, 1, false}, Case{3, 0, 1, true}, Case{2, 55, 55, true}, Case{1, 8, 8, false}}) {
    Run(new KDMStartLoading(c.mPlayers, c.mSeed, nullptr), kNEAddressServer);
    EXPECT_EQ(mClient->mSeed, c.mSeeded);
    EXPECT_EQ(mPhysics->GetRandomSeed(), c.mSeeded);
    EXPECT_EQ(mClient->mGameRunning, c.mRunning);
    // The simulation reads the machine's object: a one-machine game is
    // single play (its tick timing report and the editor's timing read it).
    EXPECT_EQ(gCommunications->mGameRunning, c.mRunning) << int{c.mPlayers};
    EXPECT_TRUE(Posted(kkdipLoad, c.mPlayers));
  }
  // Unlike the options, a percentage is accepted from a joiner, here number 4; the 250 sent is cut
  // to 100.
  Run(new KDMLoadPercent(2, 250), 4);
  const auto thePosts = mClient->TakeInterfacePosts();
  ASSERT_EQ(thePosts.size(), 1u);
  EXPECT_EQ(thePosts[0].mB, 100);
}

TEST_F(KDLobbyMessagesTest, AScenarioOrACampaignGameWaitsOnItsBriefingBeforeTheGameScreen) {
  struct Case {
    const char* mWhat;
    int32_t mKind;
    const char* mCampaign;
    int32_t mCampaignValue;
    bool mRunning;
    uint32_t mPost;
  };
  const Case kCases[] = {
      {"random map", 0, "", 0, false, kkdipShowMainScreen},
      {"scenario file", 1, "", 0, false, kkdipPreGameScreen},
      {"a campaign's scenario", 4, "Northern March", 7, false, kkdipPreGameScreen},
      {"a campaign name without its value", 4, "Northern March", 0, false, kkdipShowMainScreen},
      {"a campaign value without its name", 4, "", 7, false, kkdipShowMainScreen},
      {"a scenario already running", 1, "", 0, true, kkdipShowMainScreen},
  };
  const bool theInProgress = gWorld.mGameInProgress;
  const KDGameOptions theKept = Options();
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    Options().mGameKind = theCase.mKind;
    Options().mText1 = UWideString(theCase.mCampaign);
    Options().mText1Valid = theCase.mCampaignValue;
    // Both flags are set alike because the message must see one consistent state: a game already
    // running skips the briefing even for a scenario.
    mClient->mGameRunning = theCase.mRunning;
    gWorld.mGameInProgress = theCase.mRunning;
    Run(new KDMLoadMainScreen(0), 4);
    EXPECT_TRUE(mClient->TakeInterfacePosts().empty()) << "a joiner's word opens nothing";
    Run(new KDMLoadMainScreen(0), kNEAddressServer);
    const auto thePosts = mClient->TakeInterfacePosts();
    ASSERT_EQ(thePosts.size(), 1u);
    EXPECT_EQ(thePosts[0].mID, theCase.mPost);
  }
  // gWorld and the set-up options outlive this fixture, so what the cases changed is put back for
  // later tests.
  gWorld.mGameInProgress = theInProgress;
  mClient->mGameRunning = false;
  Options() = theKept;
}

TEST_F(KDLobbyMessagesTest, ARecordingIsNamedInTheLanguagesWordsInsideTheSavedGamesFolder) {
  const fs::path theFolder = fs::temp_directory_path() / ("kd-record-name-" + std::to_string(::getpid()));
  fs::remove_all(theFolder);
  mClient->mStartupDirectory = theFolder.string();
  const KDGameOptions theKept = Options();
  // Static so that the lambda below can read it without a capture. It is read again at each call,
  // so assigning it in the loop changes the words for that case.
  static std::string sWords;
  gKDGameServices.mRecordingNameText = [] { return UWideString(sWords); };
  struct Case {
    const char* mWords;
    const char* mBegins;
  };
  // Words that name a folder keep only their last part; none at all fall
  // back to plain English.
  for (const Case& theCase : {Case{"Chronicle", "Chronicle "}, Case{"../../elsewhere/Tale", "Tale "},
                              Case{"", "Recorded Game "}, Case{"..", "Recorded Game "}}) {
    SCOPED_TRACE(theCase.mWords);
    sWords = theCase.mWords;
    Options().mRecordGame = 1;
    Options().mGameKind = 0;
    // Cleared so that a name left from the previous case cannot satisfy the checks.
    mClient->mRecordFile.clear();
    Run(new KDMStartLoading(2, 5, nullptr), kNEAddressServer);
    const fs::path theFile = mClient->mRecordFile;
    ASSERT_FALSE(theFile.empty());
    EXPECT_EQ(theFile.parent_path(), theFolder / "data" / "Saved Games");
    // Searching backwards from position 0 tests whether the name begins with the words. What
    // follows them is left unchecked.
    EXPECT_EQ(theFile.filename().string().rfind(theCase.mBegins, 0), 0u) << theFile;
    EXPECT_EQ(theFile.extension(), ".kdr");
    EXPECT_TRUE(fs::exists(theFile));
  }
  // A saved game goes on unrecorded, and a playback records nothing new.
  for (const int32_t theKind : {2, kkdgoRecordedGame}) {
    Options().mGameKind = theKind;
    mClient->mRecordFile.clear();
    Run(new KDMStartLoading(2, 5, nullptr), kNEAddressServer);
    EXPECT_TRUE(mClient->mRecordFile.empty()) << theKind;
  }
  // The service is global, so the test's lambda is removed before other tests start a recording.
  gKDGameServices.mRecordingNameText = nullptr;
  Options() = theKept;
  mClient->TakeInterfacePosts();
  fs::remove_all(theFolder);
}

TEST_F(KDLobbyMessagesTest, AnAnswerWithoutAPlayerNumberCountsButEntersNothing) {
  // The host alone is connected: one answer completes the step.
  KDServer theServer;
  // Slot 1 belongs to player 6, and the wait kind is set by hand to the first loading step, so no
  // connection or start message is needed.
  theServer.mSlotToID[1] = 6;
  theServer.mLoadingWaitKind = 1;
  theServer.HandleStartLoadingResponse(5, 255, 1);
  EXPECT_EQ(theServer.mLoadingWaitKind, 2) << "counted";
  EXPECT_TRUE(theServer.mPlayerNumbers.empty());
  // A real player number is entered as the key with the sender's id as its value, here 2 to 6,
  // even though the step was already completed by the answer before.
  theServer.HandleStartLoadingResponse(6, 2, 1);
  EXPECT_EQ(theServer.mPlayerNumbers.at(2), 6);
}

}  // namespace

// The host's admission, slots, leaving, booting, loading stand-ins and edict
// votes, with joining machines over loopback speaking the engine protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <unistd.h>

#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDMessageFactory.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrelShutdown.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/network/KDNetworkTestSupport.h"

namespace {

// Host gives this to KDHostNetworkGame and Join offers it by default, so a test names a password
// of its own only to have it refused.
constexpr const char* kHostPassword = "pw";

// Fixture for a real host with joiners over loopback. A test calls Host first, then Join for each
// machine, and follows progress by polling with KDWaitFor, because the host's work happens on its
// network thread. The set-up options and the gCommunications global are shared by the whole
// process: SetUp frees the slots and sets the global aside, and TearDown ends the game and puts
// the global back.
class KDServerTest : public ::testing::Test {
 public:
  void SetUp() override {
    NEMessage::RegisterKnownMessages();
    KDRegisterMessageFactory();
    KDInstallWorldOptions();
    {
      // The set-up options outlive each test: every slot starts free.
      TSWriteLockGuard theGuard(*SetupOptions().GetLock());
      // Only the state and name of a slot are reset here. A test that changes other set-up
      // options, such as the game kind or map type, has to put them back itself.
      for (KDPlayerSlotOptions& theSlot : SetupOptions().mPlayerSlots) {
        theSlot.mState = kkdssOpen;
        theSlot.mName.Clear();
      }
    }
    // The previous object is kept for TearDown to restore, and the test begins with no
    // communications object in the global.
    mOld = gCommunications;
    gCommunications = nullptr;
  }
  // The order matters: the joiners go first, each stopping its threads in its destructor, then the
  // game ends, and only then is the object left in gCommunications deleted. That object outlasts
  // KDEndNetworkGame.
  void TearDown() override {
    mJoiners.clear();
    // A test that ends its game itself sets mServer to null, so that the game isn't ended a second
    // time here.
    if (mServer != nullptr) KDEndNetworkGame();
    delete gCommunications;
    gCommunications = mOld;
    gWorld.mNetworkSession = false;
  }
  KDGameOptions& SetupOptions() { return *KDSetupOptions(); }
  // Takes the read lock anew on every call, so two calls are two separate looks at the options,
  // not one consistent snapshot.
  int32_t SlotState(uint32_t inSlot) {
    TSReadLockGuard theGuard(*SetupOptions().GetLock());
    return SetupOptions().mPlayerSlots[inSlot].mState;
  }
  /// Hosts as "Host" and waits until the host's own machine took slot 0.
  void Host(bool inMultiplayer = true, const std::function<void()>& inBefore = nullptr) {
    // Runs before there is a server, so inBefore may prepare the options but must not use mServer.
    // Slot states and names it sets are then reset by the host's own request.
    if (inBefore) inBefore();
    mServer = KDHostNetworkGame(UWideString("Host"), kHostPassword, 0, ".", inMultiplayer);
    ASSERT_NE(mServer, nullptr);
    // The seat is taken after KDHostNetworkGame has returned, hence the wait. A failed ASSERT
    // leaves only this helper, not the test that called it.
    ASSERT_TRUE(KDWaitFor([&] { return mServer->mAdmittedSlot == 0; }));
  }
  // Returns as soon as the first response code is in, and a refusal counts as well as an
  // admission. A test that needs a fully admitted joiner must still wait for its second code. An
  // empty version or checksum stands for the local one.
  KDTestJoiner& Join(const std::string& inName, const std::string& inPassword = kHostPassword,
                     const std::string& inVersion = {}, const std::string& inChecksum = {}) {
    // Each joiner lives on the heap, so references returned by earlier calls stay valid while the
    // vector grows.
    mJoiners.push_back(std::make_unique<KDTestJoiner>());
    EXPECT_TRUE(mJoiners.back()->Join(mServer->GetPort(), inName, inPassword, inVersion, inChecksum)) << inName;
    return *mJoiners.back();
  }

  KDCommunications* mOld = nullptr;
  // Not deleted through this pointer: the object goes with gCommunications. Null means there is no
  // game for TearDown to end.
  KDServer* mServer = nullptr;
  // Slots are handed out in order of joining, so the first joiner here normally sits in slot 1.
  // Destroying an entry is how the tests make a machine leave abruptly.
  std::vector<std::unique_ptr<KDTestJoiner>> mJoiners;
};

// One way to be turned away: what is changed on the host, what the joiner offers, and the code it
// must get back.
struct Refusal {
  // Becomes the suffix of the test's name, so it must be unique in the table and free of spaces
  // and punctuation.
  const char* mName;
  std::function<void(KDServerTest&)> mBefore;  ///< runs once the host is seated
  std::string mJoiner;
  std::string mPassword;
  // Left empty, as the checksum below may be, it makes the joiner send the local value, so that
  // the row fails for its own reason alone.
  std::string mVersion;
  std::string mChecksum;
  uint8_t mCode;
};

class KDServerRefusalTest : public KDServerTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(KDServerRefusalTest, TheJoinerIsToldWhyAndLetGo) {
  const Refusal& r = GetParam();
  Host();
  // This has to follow Host: the host's own request resets the sixteen slots and would wipe out
  // the names and states set here.
  if (r.mBefore) r.mBefore(*this);
  KDTestJoiner& theJoiner = Join(r.mJoiner, r.mPassword, r.mVersion, r.mChecksum);
  // The refusal is the first code the joiner gets, and Join has already waited for it, so no
  // further wait is needed.
  EXPECT_EQ(theJoiner.Codes().back(), r.mCode);
  EXPECT_TRUE(KDWaitFor([&] { return !theJoiner.IsConnected(); }));
  // The one machine still counted is the host's own.
  EXPECT_EQ(mServer->GetConnectedPlayerCount(), 1u);
}

// Closes slots 1 to 15 and leaves slot 0 to the host. It takes the write lock itself, so a caller
// must not already hold that lock.
void CloseJoinersSlots(KDServerTest&) {
  KDGameOptions& theOptions = *KDSetupOptions();
  TSWriteLockGuard theGuard(*theOptions.GetLock());
  for (uint32_t i = 1; i < 16; ++i) theOptions.mPlayerSlots[i].mState = kkdssClosed;
}

// Each row spoils one thing and leaves the rest acceptable, so the code shows which check refused
// the joiner. A new row should do the same, since a joiner with two faults would test the order of
// the checks instead.
INSTANTIATE_TEST_SUITE_P(
    Codes, KDServerRefusalTest,
    ::testing::Values(
        Refusal{"Version", nullptr, "Aster", kHostPassword, "v0.0.0001", {}, kkdccVersionDiffers},
        Refusal{"Password", nullptr, "Aster", "guess", {}, {}, kkdccWrongPassword},
        Refusal{"NoPassword", nullptr, "Aster", "", {}, {}, kkdccWrongPassword},
        Refusal{"Data", nullptr, "Aster", kHostPassword, {}, "99999", kkdccDataDiffers},
        Refusal{"Started", [](KDServerTest& t) { t.mServer->SetGameState(1); }, "Aster", kHostPassword, {}, {}, kkdccGameStarted},
        Refusal{"NameTakenCaseAside", nullptr, "hOST", kHostPassword, {}, {}, kkdccNameTaken},
        Refusal{"NameOfAComputerSlot",
                [](KDServerTest& t) {
                  TSWriteLockGuard theGuard(*t.SetupOptions().GetLock());
                  // The name alone is what clashes: the slot belongs to no connected machine, yet
                  // its name is refused to a joiner.
                  t.SetupOptions().mPlayerSlots[2].mState = 0;  // a computer, as the lobby writes it
                  t.SetupOptions().mPlayerSlots[2].mName = UWideString("Aster");
                },
                "Aster", kHostPassword, {}, {}, kkdccNameTaken},
        Refusal{"NoOpenSlot", &CloseJoinersSlots, "Aster", kHostPassword, {}, {}, kkdccNoOpenSlot},
        Refusal{"SavedGameWithoutTheName",
                [](KDServerTest& t) {
                  t.mServer->mSavedGameSetup = true;
                  TSWriteLockGuard theGuard(*t.SetupOptions().GetLock());
                  // Slots 2 to 7 are still open at this point, so the refusal comes from the
                  // missing name and not from a lack of room.
                  t.SetupOptions().mPlayerSlots[1].mName = UWideString("Keeper");
                },
                "Aster", kHostPassword, {}, {}, kkdccNoSavedSlot},
        Refusal{"SavedGameNoneOpen",
                [](KDServerTest& t) {
                  t.mServer->mSavedGameSetup = true;
                  // Called without holding the lock, which CloseJoinersSlots takes itself. With no
                  // slot open, the answer is the plain lack of a slot even in a saved game.
                  CloseJoinersSlots(t);
                },
                "Keeper", kHostPassword, {}, {}, kkdccNoOpenSlot}),
    [](const ::testing::TestParamInfo<Refusal>& inInfo) { return inInfo.param.mName; });

TEST_F(KDServerTest, AnAdmittedJoinerGetsItsSlotEverySlotRecordTheOptionsThenCodeZero) {
  Host();
  KDTestJoiner& theJoiner = Join("Aster");
  // The first code admits the joiner and the second ends its initial data. Join waits only for the
  // first, so the records in between may still be arriving.
  ASSERT_TRUE(KDWaitFor([&] { return theJoiner.Codes().size() == 2; }));
  EXPECT_EQ(theJoiner.Codes(), (std::vector<uint8_t>{kkdccAdmitted, kkdccInitialDataComplete}));
  // The joiner stores its slot under the same lock as the code of admission, so the slot is set
  // once that code has been seen.
  EXPECT_EQ(theJoiner.mSlot, 1);
  // The expected order is one admission, sixteen slot records, one set of options and one closing
  // response: 19 messages in all.
  std::vector<uint8_t> theExpected{kNEMClientConnectionRequestResponse};
  theExpected.insert(theExpected.end(), 16, KDMFullPlayerInformation::kID);
  theExpected.push_back(KDMFullGameOptions::kID);
  theExpected.push_back(kNEMClientConnectionRequestResponse);
  const std::vector<uint8_t> theTypes = theJoiner.Types();
  ASSERT_GE(theTypes.size(), theExpected.size());
  // Only the first 19 types are compared, because the host may send more once the admission is
  // over.
  EXPECT_EQ(std::vector<uint8_t>(theTypes.begin(), theTypes.begin() + theExpected.size()), theExpected);
  EXPECT_EQ(SlotState(1), kkdssHuman);
  TSReadLockGuard theGuard(*SetupOptions().GetLock());
  EXPECT_EQ(SetupOptions().mPlayerSlots[1].mName, UWideString("Aster"));
  // A second machine joining shows the first its record.
}

// Declared ahead of its definition because the file transfer test below already needs it.
void OnNetworkThread(KDServer& inServer, std::function<void()> inWork);

/// A joining machine that takes transferred files into a folder of its own.
class KDReceivingJoiner : public KDTestJoiner {
 public:
  // The returned path is where the transferred file is written, so each joiner needs its own
  // mFolder set before it joins.
  std::string PrepareTransferFile(const std::string& inName, uint32_t) override { return (mFolder / inName).string(); }
  std::filesystem::path mFolder;
};

// Replaces the hook that finds the set-up's file with one that logs each request, then lets three
// machines in: the host's own, which must cause no request, a joiner whose file exists, and a
// joiner whose file doesn't.
TEST_F(KDServerTest, AJoinerAdmittedToASavedGameSetUpIsSentItsFileAndTheSlotKeepsTheTransfer) {
  namespace fs = std::filesystem;
  const fs::path theRoot = fs::temp_directory_path() / ("kdserver-file-" + std::to_string(::getpid()));
  fs::create_directories(theRoot / "in");
  // A file closing with the value its header would record.
  std::vector<char> theBytes(3000, 'g');
  const uint32_t theClosing = 0x5A17C0DE;
  // Writes the value lowest byte first into the last four bytes: DE at 2996, C0 at 2997, 17 at
  // 2998 and 5A at 2999.
  for (int i = 0; i < 4; ++i) theBytes[theBytes.size() - 4 + static_cast<size_t>(i)] = static_cast<char>(theClosing >> (8 * i));
  std::ofstream(theRoot / "Keep.kds", std::ios::binary).write(theBytes.data(), static_cast<std::streamsize>(theBytes.size()));
  // The hook's lambda captures nothing, so the folder and the log it uses have to be static. They
  // outlive the test, which is why both are set afresh below.
  static fs::path sFolder;
  static std::vector<std::pair<int32_t, std::string>> sAsked;
  sFolder = theRoot;
  sAsked.clear();
  const auto theOldHook = gKDGameServices.mFindSetupFile;
  gKDGameServices.mFindSetupFile = [](int32_t inKind, const UWideString& inName, std::string& outPath, uint32_t& outSum) {
    // Logged before the file is looked for, so a request for a missing file is counted too.
    sAsked.emplace_back(inKind, inName.ToUTF8());
    if (!fs::exists(sFolder / inName.ToUTF8())) return false;
    outPath = (sFolder / inName.ToUTF8()).string();
    // Must stay equal to theClosing, the value in the last four bytes of the file.
    outSum = 0x5A17C0DE;
    return true;
  };
  Host(true, [&] {
    TSWriteLockGuard theGuard(*SetupOptions().GetLock());
    SetupOptions().mGameKind = 2;
    SetupOptions().mMapType = UWideString("Keep.kds");
    // Zeroed so that a value other than zero later on can only have been written during this test.
    SetupOptions().mPlayerSlots[1].mValueA = 0;
  });
  // Empty work serves as a barrier: once it has run, the network thread has finished whatever it
  // was doing when the work arrived.
  OnNetworkThread(*mServer, [] {});
  EXPECT_TRUE(sAsked.empty()) << "the host's own machine is sent nothing";
  // Built by hand because the fixture's Join makes plain KDTestJoiner objects, which don't say
  // where to put a file.
  mJoiners.push_back(std::make_unique<KDReceivingJoiner>());
  auto& theJoiner = static_cast<KDReceivingJoiner&>(*mJoiners.back());
  theJoiner.mFolder = theRoot / "in";
  ASSERT_TRUE(theJoiner.Join(mServer->GetPort(), "Aster", kHostPassword));
  ASSERT_TRUE(KDWaitFor([&] { return fs::exists(theRoot / "in" / "Keep.kds"); }));
  EXPECT_EQ(fs::file_size(theRoot / "in" / "Keep.kds"), theBytes.size());
  // Exactly one request, with the kind and name set before hosting.
  EXPECT_EQ(sAsked, (std::vector<std::pair<int32_t, std::string>>{{2, "Keep.kds"}}));
  EXPECT_TRUE(KDWaitFor([&] {
    TSReadLockGuard theGuard(*SetupOptions().GetLock());
    return SetupOptions().mPlayerSlots[1].mValueA != 0;
  })) << "the slot keeps the transfer's id";
  // A file the set-up names but this machine lacks sends nothing.
  {
    TSWriteLockGuard theGuard(*SetupOptions().GetLock());
    SetupOptions().mMapType = UWideString("Gone.kds");
    // The second joiner will take slot 2, so that slot's value is cleared to show that it stays
    // zero when nothing is sent.
    SetupOptions().mPlayerSlots[2].mValueA = 0;
  }
  mJoiners.push_back(std::make_unique<KDReceivingJoiner>());
  auto& theSecond = static_cast<KDReceivingJoiner&>(*mJoiners.back());
  theSecond.mFolder = theRoot / "in2";
  ASSERT_TRUE(theSecond.Join(mServer->GetPort(), "Bryn", kHostPassword));
  ASSERT_TRUE(KDWaitFor([&] { return theSecond.Codes().size() == 2; }));
  OnNetworkThread(*mServer, [] {});
  // One request for each joiner: the second was looked up as well, but its file wasn't found.
  EXPECT_EQ(sAsked.size(), 2u);
  {
    TSReadLockGuard theGuard(*SetupOptions().GetLock());
    EXPECT_EQ(SetupOptions().mPlayerSlots[2].mValueA, 0);
    // SetUp doesn't reset the game kind or map type, so a later test would otherwise still be set
    // up for this saved game.
    SetupOptions().mGameKind = 0;
    SetupOptions().mMapType.Clear();
  }
  gKDGameServices.mFindSetupFile = theOldHook;
  fs::remove_all(theRoot);
}

// One hosting flag and the slot states it must lead to.
struct Reset {
  const char* mName;
  bool mMultiplayer;
  std::vector<int32_t> mStates;  ///< slots 0 to 15 after the host's own request
};

class KDServerResetTest : public KDServerTest, public ::testing::WithParamInterface<Reset> {};

// Every slot is first filled as a computer named "Old", so each state or name that differs
// afterwards is the work of the reset.
TEST_P(KDServerResetTest, TheHostsOwnRequestResetsTheSixteenSlots) {
  Host(GetParam().mMultiplayer, [&] {
    TSWriteLockGuard theGuard(*SetupOptions().GetLock());
    for (KDPlayerSlotOptions& theSlot : SetupOptions().mPlayerSlots) {
      theSlot.mState = kkdssComputer;
      theSlot.mName = UWideString("Old");
    }
  });
  std::vector<int32_t> theStates;
  for (uint32_t i = 0; i < 16; ++i) theStates.push_back(SlotState(i));
  EXPECT_EQ(theStates, GetParam().mStates);
  TSReadLockGuard theGuard(*SetupOptions().GetLock());
  EXPECT_EQ(SetupOptions().mPlayerSlots[0].mName, UWideString("Host"));
  EXPECT_TRUE(SetupOptions().mPlayerSlots[5].mName.IsEmpty());
}

// Slot 0 is the host's in both rows. With the flag false, slot 1 ends as a computer and the other
// fourteen share one state. With it true, slots 1 to 7 are left for joiners and slots 8 to 15 are
// not.
INSTANTIATE_TEST_SUITE_P(
    Flags, KDServerResetTest,
    ::testing::Values(Reset{"TwoMachines", false, {1, kkdssComputer, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
                      Reset{"Multiplayer", true, {1, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4}}),
    [](const ::testing::TestParamInfo<Reset>& inInfo) { return inInfo.param.mName; });

TEST_F(KDServerTest, ALeaverBeforeLoadingReopensItsSlotForEveryone) {
  Host();
  KDTestJoiner& theStays = Join("Stays");
  Join("Leaves");
  ASSERT_TRUE(KDWaitFor([&] { return SlotState(2) == kkdssHuman; }));
  // Destroys the joiner, whose destructor stops its threads. The host gets no notice of leaving
  // and has to learn of it from the lost connection.
  mJoiners.pop_back();
  ASSERT_TRUE(KDWaitFor([&] { return SlotState(2) == kkdssOpen; }));
  // The record of the leaver's own arrival may still be on its way to the
  // one who stays, so wait for the record that reopens the slot.
  EXPECT_TRUE(KDWaitFor([&] {
    // Last looks at the newest slot record alone, so the wait goes on until the reopening is the
    // latest news. The pointer stays valid because the joiner keeps a reference to each recorded
    // message until it is destroyed.
    const KDMFullPlayerInformation* const theLast = theStays.Last<KDMFullPlayerInformation>();
    return theLast != nullptr && theLast->mSlotIndex == 2u && theLast->mState == kkdssOpen;
  }));
}

TEST_F(KDServerTest, ABootedJoinerIsToldCodeFiveAndItsSlotReopens) {
  Host();
  KDTestJoiner& theJoiner = Join("Aster");
  ASSERT_TRUE(KDWaitFor([&] { return theJoiner.Codes().size() == 2; }));
  // Queued for the network thread without waiting, so the third code, after the two of the
  // admission, is the sign that the boot took effect.
  mServer->RunOnNetworkThread([this] { mServer->BootPlayer(1); });
  ASSERT_TRUE(KDWaitFor([&] { return theJoiner.Codes().size() == 3; }));
  EXPECT_EQ(theJoiner.Codes().back(), kkdccBooted);
  EXPECT_TRUE(KDWaitFor([&] { return !theJoiner.IsConnected(); }));
  EXPECT_EQ(SlotState(1), kkdssOpen);
}

/// Runs inWork on the host's network thread and waits until it ran there.
void OnNetworkThread(KDServer& inServer, std::function<void()> inWork) {
  // Set only after inWork has returned. As the flag is atomic, the caller sees whatever inWork
  // wrote once it reads true.
  std::atomic<bool> theDone{false};
  inServer.RunOnNetworkThread([&] {
    inWork();
    theDone = true;
  });
  ASSERT_TRUE(KDWaitFor([&] { return theDone.load(); }));
}

// The host's lobby may open before the host's own seat is written; the
// interface learns that the set-up is complete, once, with the seat there,
// and a joiner's admission tells the host's interface nothing of the kind.
TEST_F(KDServerTest, TheHostsOwnSeatTellsItsInterfaceOnceThatTheSetUpIsComplete) {
  Host();
  int theCompletions = 0;
  // Adds up over calls: TakeInterfacePosts hands each post out once, so the total has to be kept
  // outside the lambda. Posts of other kinds are dropped.
  const auto Count = [&] {
    for (const KDInterfacePost& thePost : mServer->TakeInterfacePosts()) {
      if (thePost.mID != kkdipInitialDataComplete) continue;
      ++theCompletions;
      EXPECT_EQ(SlotState(0), kkdssHuman) << "the seat is written first";
    }
    return theCompletions;
  };
  ASSERT_TRUE(KDWaitFor([&] { return Count() == 1; }));
  KDTestJoiner& theJoiner = Join("Aster");
  ASSERT_TRUE(KDWaitFor([&] { return theJoiner.Codes().size() == 2; }));
  // Lets the network thread finish its current step, so that a second completion caused by the
  // joiner would have a chance to show in the count below.
  OnNetworkThread(*mServer, [] {});
  EXPECT_EQ(Count(), 1);
}

// Separates the notice from the removal: the notice only leads to a post for the interface, and
// nobody is let go until RemovePlayer is called with what that post says.
TEST_F(KDServerTest, ALeavingNoticeRemovesItsSenderAloneWhateverItClaims) {
  Host();
  KDTestJoiner& theStays = Join("Stays");
  KDTestJoiner& theLeaves = Join("Leaves");
  ASSERT_TRUE(KDWaitFor([&] { return theStays.Codes().size() == 2 && theLeaves.Codes().size() == 2; }));
  // The notice claims to be the other machine's.
  auto* theNotice = new NEMValueMessage(kNEMRemovePlayer, 1);
  // A forged source. The post must nevertheless name the machine whose connection brought the
  // notice.
  theNotice->mSource = theStays.GetOwnPlayerID();
  theLeaves.ProcessLocalUserInput(theNotice, kNEAddressAll);
  // Gives up the test's own reference; the message must not be used after this.
  theNotice->Dereference();
  std::vector<KDInterfacePost> theRemovals;
  ASSERT_TRUE(KDWaitFor([&] {
    for (const KDInterfacePost& thePost : mServer->TakeInterfacePosts()) {
      if (thePost.mID == kkdipRemovePlayer) theRemovals.push_back(thePost);
    }
    return !theRemovals.empty();
  }));
  ASSERT_EQ(theRemovals.size(), 1u);
  // The id is the true sender's, not the one written into mSource above.
  EXPECT_EQ(theRemovals[0].mA, theLeaves.GetOwnPlayerID());
  EXPECT_EQ(theRemovals[0].mB, 1);
  // An id that names no machine of the game removes nothing.
  mServer->RemovePlayer(200, false, true);
  OnNetworkThread(*mServer, [] {});
  // The slot is still taken and the leaver still has two codes, so neither the notice nor the
  // unknown id has removed anybody.
  EXPECT_EQ(SlotState(2), kkdssHuman);
  EXPECT_EQ(theLeaves.Codes().size(), 2u);
  // The removal the interface makes of the notice.
  mServer->RemovePlayer(static_cast<uint8_t>(theRemovals[0].mA), false, theRemovals[0].mB != 0);
  ASSERT_TRUE(KDWaitFor([&] { return theLeaves.Codes().size() == 3; }));
  EXPECT_EQ(theLeaves.Codes().back(), kkdccRemoved);
  EXPECT_TRUE(KDWaitFor([&] { return !theLeaves.IsConnected(); }));
  EXPECT_TRUE(KDWaitFor([&] { return SlotState(2) == kkdssOpen; }));
  // The machine named by the forged source keeps its slot, its connection and its two codes.
  EXPECT_EQ(SlotState(1), kkdssHuman);
  EXPECT_TRUE(theStays.IsConnected());
  EXPECT_EQ(theStays.Codes().size(), 2u);
}

// Given the host's own id, RemovePlayer lets every joiner go instead of one machine, and the count
// falls back to the host alone.
TEST_F(KDServerTest, TheHostsOwnRemovalInTheSetUpTellsEveryJoinerTheHostLeft) {
  Host();
  KDTestJoiner& theFirst = Join("First");
  KDTestJoiner& theSecond = Join("Second");
  ASSERT_TRUE(KDWaitFor([&] { return theFirst.Codes().size() == 2 && theSecond.Codes().size() == 2; }));
  mServer->RemovePlayer(kNEAddressServer, false, true);
  for (KDTestJoiner* theJoiner : {&theFirst, &theSecond}) {
    ASSERT_TRUE(KDWaitFor([&] { return theJoiner->Codes().size() == 3; }));
    EXPECT_EQ(theJoiner->Codes().back(), kkdccHostLeft);
    EXPECT_TRUE(KDWaitFor([&] { return !theJoiner->IsConnected(); }));
  }
  EXPECT_TRUE(KDWaitFor([&] { return mServer->GetConnectedPlayerCount() == 1; }));
}

TEST_F(KDServerTest, AMachineLeavingWhileLoadingHasItsAnswerStoodIn) {
  Host();
  KDTestJoiner& theStays = Join("Stays");
  KDTestJoiner& theLeaves = Join("Leaves");
  ASSERT_TRUE(KDWaitFor([&] { return theLeaves.Codes().size() == 2; }));
  // The id is read here, before the work is queued, and the work uses the copy.
  const uint8_t theStaysID = theStays.GetOwnPlayerID();
  // Three machines must answer. The host's and one joiner's answers are given here, which leaves
  // the other joiner as the one still awaited.
  mServer->RunOnNetworkThread([&] {
    mServer->SetGameState(2);
    mServer->mLoadingWaitKind = 1;
    mServer->HandleStartLoadingResponse(kNEAddressServer, 1, 0);
    mServer->HandleStartLoadingResponse(theStaysID, 2, 1);
  });
  EXPECT_EQ(theStays.CountInputs(KDMLoadMainScreen::kID), 0u);
  mJoiners.pop_back();
  // The leaver's answer is given in its name: the next step goes out.
  ASSERT_TRUE(KDWaitFor([&] { return theStays.CountInputs(KDMLoadMainScreen::kID) == 1; }));
  // One answer was supplied for the leaver, and the wait moved on from kind 1 to kind 2.
  EXPECT_EQ(mServer->mStoodInAnswers, 1);
  EXPECT_EQ(mServer->mLoadingWaitKind, 2);
}

// How the host and one joiner vote, with what weight, and whether the edict must pass.
struct Vote {
  const char* mName;
  bool mHostYes;
  uint16_t mHostWeight;
  bool mJoinerYes;
  uint16_t mJoinerWeight;
  bool mPassed;
};

class KDEdictVoteTest : public KDServerTest, public ::testing::WithParamInterface<Vote> {};

// The weights for and against are compared, and only a larger yes passes: 2 to 1 passes, while 1
// to 1, 0 to 0 and 1 to 3 fail.
TEST_P(KDEdictVoteTest, TiesAndAbstentionsFailAndARepeatedVoteCountsOnce) {
  const Vote& v = GetParam();
  Host();
  KDTestJoiner& theJoiner = Join("Aster");
  ASSERT_TRUE(KDWaitFor([&] { return theJoiner.Codes().size() == 2; }));
  const uint8_t theID = theJoiner.GetOwnPlayerID();
  mServer->RunOnNetworkThread([&] {
    KDMEdictProposal theProposal(7);
    // The proposal opens the tally, so it has to be handled before the votes are recorded.
    mServer->FilterIncomingMessage(theProposal);
    mServer->RecordEdictVote(kNEAddressServer, v.mHostYes, v.mHostWeight);
    // The repeat is the opposite vote with a weight of 50. Were it counted, "YesWins" would stand
    // at 2 to 51 and fail, and "NoWins" at 51 to 3 and pass.
    mServer->RecordEdictVote(kNEAddressServer, !v.mHostYes, 50);  // a repeat is ignored
  });
  // Two calls were made for the host, but just one vote is counted as cast. With the joiner's vote
  // outstanding, no result may go out yet.
  ASSERT_TRUE(KDWaitFor([&] { return mServer->mEdict.mCast == 1; }));
  EXPECT_EQ(theJoiner.CountInputs(KDMNewEdictEnacted::kID), 0u);
  mServer->RunOnNetworkThread([&] { mServer->RecordEdictVote(theID, v.mJoinerYes, v.mJoinerWeight); });
  ASSERT_TRUE(KDWaitFor([&] { return theJoiner.CountInputs(KDMNewEdictEnacted::kID) == 1; }));
  const KDMNewEdictEnacted* theEnacted = theJoiner.Last<KDMNewEdictEnacted>();
  EXPECT_EQ(theEnacted->mValues[0], 7);
  EXPECT_EQ(theEnacted->mFlag, v.mPassed);
  EXPECT_EQ(mServer->mEdict.mEdict, 0) << "the tally is cleared";
}

INSTANTIATE_TEST_SUITE_P(Votes, KDEdictVoteTest,
                         ::testing::Values(Vote{"YesWins", true, 2, false, 1, true},
                                           Vote{"Tie", true, 1, false, 1, false},
                                           Vote{"Abstentions", true, 0, false, 0, false},
                                           Vote{"NoWins", false, 3, true, 1, false}),
                         [](const ::testing::TestParamInfo<Vote>& inInfo) { return inInfo.param.mName; });

// What the host relays of the set-up and loading messages: the host-only
// ones from its own machine alone, a slot's change only from the machine
// seated there, and a loading answer only in its sender's name.
TEST(KDServerServices, TheHostRelaysASetUpMessageOnlyFromWhoMaySendIt) {
  // Never hosts a game: the seats are written straight into mSlotToID, with the host in slot 0 and
  // machine 6 in slot 1. Machine 9 in the table has no seat.
  KDServer theHost;
  theHost.mSlotToID[0] = kNEAddressServer;
  theHost.mSlotToID[1] = 6;
  // The lambdas that build full slot records hold this by reference, so it must outlive the table.
  KDPlayerSlotOptions theSlot;
  struct Case {
    const char* mWhat;
    // Makes a fresh message for each case; the loop owns the reference and gives it up after the
    // check.
    std::function<KDMessage*()> mMake;
    uint8_t mSource;
    bool mRelayed;
  };
  // For slot changes the second argument is the slot, and -1 names none. Machine 6 may change slot
  // 1 but not slot 2, 0 or -1. For loading answers the first argument is the id answered for, and
  // it must be 6 as well.
  const Case kCases[] = {
      {"options from the host", [] { return new KDMGameOptions(kkdgoGameSpeed, 2, UWideString()); }, kNEAddressServer, true},
      {"options from a joiner", [] { return new KDMGameOptions(kkdgoGameSpeed, 2, UWideString()); }, 6, false},
      {"loading begun by a joiner", [] { return new KDMStartLoading(2, 9, nullptr); }, 6, false},
      {"main screen asked by a joiner", [] { return new KDMLoadMainScreen(0); }, 6, false},
      {"lag from a joiner", [] { return new KDMLagStatus(3, true); }, 6, false},
      {"a joiner's own slot", [] { return new KDMPlayerInformation(3, 1, 4, 0); }, 6, true},
      {"another slot by a joiner", [] { return new KDMPlayerInformation(3, 2, 4, 0); }, 6, false},
      {"no slot by a joiner", [] { return new KDMPlayerInformation(3, -1, 4, 0); }, 6, false},
      {"any slot by the host", [] { return new KDMPlayerInformation(3, 2, 4, 0); }, kNEAddressServer, true},
      {"a joiner's own full slot", [&] { return KDMakeFullPlayerInformation(theSlot, 1); }, 6, true},
      {"another full slot by a joiner", [&] { return KDMakeFullPlayerInformation(theSlot, 0); }, 6, false},
      {"a machine unseated", [] { return new KDMPlayerInformation(3, 1, 4, 0); }, 9, false},
      {"a loading answer in its own name", [] { return new KDMStartLoadingResponse(6, 2, 1, UWideString(), nullptr); }, 6, true},
      {"a loading answer in another's name", [] { return new KDMStartLoadingResponse(7, 2, 1, UWideString(), nullptr); }, 6, false},
      {"a screen answer in another's name", [] { return new KDMLoadMainScreenResponse(7, 2); }, 6, false},
  };
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    KDMessage* const theMessage = theCase.mMake();
    theMessage->mSource = theCase.mSource;
    EXPECT_EQ(theHost.FilterIncomingMessage(*theMessage), theCase.mRelayed);
    theMessage->Dereference();
  }
}

// Three machines in the set-up. Each joiner's admission records name the
// machine seated in every other joiner's slot; a change one joiner makes
// of its own slot reaches every machine, one it forges for the other's
// slot reaches none, and the host writes only the first.
TEST_F(KDServerTest, AJoinersSlotChangeReachesEveryMachineOnlyForItsOwnSlot) {
  Host();
  KDTestJoiner& theFirst = Join("Aster");
  KDTestJoiner& theSecond = Join("Briar");
  ASSERT_TRUE(KDWaitFor([&] { return theFirst.Codes().size() == 2 && theSecond.Codes().size() == 2; }));
  // Later records overwrite earlier ones, so the result is the source of the newest record for the
  // slot, or -1 if there is none yet. It takes the joiner's lock because it walks mInputs
  // directly.
  const auto RecordSource = [](KDTestJoiner& inJoiner, uint32_t inSlot) {
    std::lock_guard<std::mutex> theGuard(inJoiner.mLock);
    int32_t theSource = -1;
    for (const NEMessage* theInput : inJoiner.mInputs) {
      if (theInput->mType != KDMFullPlayerInformation::kID) continue;
      if (static_cast<const KDMFullPlayerInformation*>(theInput)->mSlotIndex == inSlot) theSource = theInput->mSource;
    }
    return theSource;
  };
  // The second machine's records come to it before its admission ends, on
  // its own connection; the record of its slot the first machine is sent
  // travels on the first machine's connection, which may deliver it later.
  // Until then the first machine holds the record of that slot as it stood
  // open, in the host's name.
  EXPECT_TRUE(KDWaitFor([&] { return RecordSource(theFirst, theSecond.mSlot) == theSecond.GetOwnPlayerID(); }))
      << "the first machine's record of the second's slot comes from " << RecordSource(theFirst, theSecond.mSlot);
  EXPECT_EQ(RecordSource(theSecond, theFirst.mSlot), theFirst.GetOwnPlayerID());
  EXPECT_EQ(RecordSource(theSecond, 0), kNEAddressServer) << "the host's slot";
  EXPECT_EQ(RecordSource(theSecond, theSecond.mSlot), kNEAddressServer) << "the machine's own slot";
  EXPECT_EQ(RecordSource(theSecond, 5), kNEAddressServer) << "an open slot";

  const auto Team = [&](uint32_t inSlot) {
    TSReadLockGuard theGuard(*SetupOptions().GetLock());
    return SetupOptions().mPlayerSlots[inSlot].mTeam;
  };
  // Remembered rather than assumed, since the test relies on no particular team to start with.
  const int32_t theFirstTeam = Team(theFirst.mSlot);
  // Both changes are sent by the second machine, the forged one for the first machine's slot ahead
  // of the one for its own. The wait below ends on the later change, so the forged one has already
  // been sent by then.
  for (const auto& [theSlot, theTeam] : {std::pair{theFirst.mSlot, 2}, std::pair{theSecond.mSlot, 1}}) {
    auto* const theChange = new KDMPlayerInformation(3, theSlot, theTeam, 0);
    theSecond.ProcessLocalUserInput(theChange, kNEAddressAll);
    theChange->Dereference();
  }
  // Waits for both effects, the relay to the first machine and the host's own write, as they need
  // not happen together.
  ASSERT_TRUE(KDWaitFor([&] { return theFirst.CountInputs(KDMPlayerInformation::kID) >= 1 && Team(theSecond.mSlot) == 1; }));
  OnNetworkThread(*mServer, [] {});
  // Exactly one change arrived, and the next check shows that it is for the second machine's slot.
  EXPECT_EQ(theFirst.CountInputs(KDMPlayerInformation::kID), 1u);
  EXPECT_EQ(theFirst.Last<KDMPlayerInformation>()->mSlot, static_cast<int32_t>(theSecond.mSlot));
  EXPECT_EQ(Team(theFirst.mSlot), theFirstTeam) << "the forged change is written nowhere";
}

// The host writes a relayed slot change only when it comes from the machine
// seated there, whichever way it reached the host.
TEST(KDServerServices, TheHostWritesASlotChangeOnlyFromTheMachineSeatedThere) {
  KDInstallWorldOptions();
  KDCommunications* const theOld = gCommunications;
  auto* const theHost = new KDServer();
  gCommunications = theHost;
  theHost->mSlotToID[0] = kNEAddressServer;
  theHost->mSlotToID[1] = 6;
  theHost->mSlotToID[2] = 7;
  KDGameOptions& theOptions = *KDSetupOptions();
  // Three rounds: machine 6 changes its own slot 1 and is obeyed, machine 7, seated in slot 2,
  // tries slot 1, and machine 9, seated nowhere, tries slot 2.
  for (const auto& [theSource, theSlot, theWritten] :
       {std::tuple{uint8_t{6}, 1, true}, std::tuple{uint8_t{7}, 1, false}, std::tuple{uint8_t{9}, 2, false}}) {
    // Put back to 0 in each round, so a 2 left by the accepted change can't pass for a write by a
    // later one.
    theOptions.mPlayerSlots[static_cast<size_t>(theSlot)].mTeam = 0;
    auto* const theChange = new KDMPlayerInformation(3, theSlot, 2, 0);
    theChange->mSource = theSource;
    // Called directly, without FilterIncomingMessage before it, so the check of the seat has to be
    // made here as well.
    theHost->HandleImmediateInput(*theChange);
    theChange->Dereference();
    EXPECT_EQ(theOptions.mPlayerSlots[static_cast<size_t>(theSlot)].mTeam, theWritten ? 2 : 0) << int{theSource};
  }
  gCommunications = theOld;
  delete theHost;
}

// Player n takes bit n - 1: players 1 and 3 give 1 + 4 = 0b101, and player 8 gives 0x80. Numbers
// outside 1 to 8, including 0, add nothing.
TEST(KDServerServices, LagBitsKeepPlayersOneToEight) {
  EXPECT_EQ(KDServer::MakeLagBits({1, 3, 9, 12}), 0b101);
  EXPECT_EQ(KDServer::MakeLagBits({8}), 0x80);
  EXPECT_EQ(KDServer::MakeLagBits({0, 9, 200}), 0);
}

// In a running game the lag bits go out again only when they change or
// the send is forced; the connection checks send them each second too.
TEST_F(KDServerTest, LagBitsAreResentOnlyWhenTheyChangeOrTheSendIsForced) {
  Host();
  KDTestJoiner& theJoiner = Join("Aster");
  ASSERT_TRUE(KDWaitFor([&] { return theJoiner.Codes().size() == 2; }));
  const uint8_t theID = theJoiner.GetOwnPlayerID();
  KDPlayer thePlayer(1);
  // Ties the connection's id to player 1, so a lag reported for theID shows up as bit 0, the value
  // 1.
  thePlayer.mCommID = theID;
  // The world holds the player for the test alone, whatever fails.
  struct Seat {
    explicit Seat(KDPlayer* inPlayer) : mOld(gWorld.mPlayers[1]), mOldCount(gWorld.mNumberOfPlayers) {
      gWorld.mPlayers[1] = inPlayer;
      gWorld.mNumberOfPlayers = 2;
    }
    // Runs on every way out of the test, a failed ASSERT included. thePlayer is declared earlier
    // and so is destroyed later, after the world has let go of it.
    ~Seat() {
      gWorld.mPlayers[1] = mOld;
      gWorld.mNumberOfPlayers = mOldCount;
    }
    RTSPlayer* mOld;
    uint32_t mOldCount;
  } theSeat(&thePlayer);
  // Both machines answer for the main screen, and the game runs once the last awaited answer is
  // in.
  OnNetworkThread(*mServer, [&] {
    mServer->SetGameState(2);
    mServer->HandleLoadMainScreenResponse(kNEAddressServer, 0);
    mServer->HandleLoadMainScreenResponse(theID, 1);
  });
  ASSERT_TRUE(KDWaitFor([&] { return mServer->IsGameRunning(); }));
  // One step of the network thread: no connection check falls in between.
  OnNetworkThread(*mServer, [&] {
    mServer->SendLagStatus({}, true);
    mServer->SendLagStatus({theID}, false);
    mServer->SendLagStatus({theID}, false);
    mServer->SendLagStatus({theID}, true);
    mServer->SendLagStatus({}, false);
    mServer->SendLagStatus({}, false);
  });
  // A closing mark: the wait below looks for the second forced message with no bits, which shows
  // that the earlier ones have arrived.
  OnNetworkThread(*mServer, [&] { mServer->SendLagStatus({}, true); });
  const auto theStatuses = [&] {
    std::lock_guard<std::mutex> theGuard(theJoiner.mLock);
    std::vector<std::pair<uint16_t, bool>> theFound;
    for (const NEMessage* theInput : theJoiner.mInputs) {
      if (theInput->mType != KDMLagStatus::kID) continue;
      const auto* theStatus = static_cast<const KDMLagStatus*>(theInput);
      theFound.emplace_back(theStatus->mLagBits, theStatus->mForce);
    }
    return theFound;
  };
  ASSERT_TRUE(KDWaitFor([&] {
    const auto theFound = theStatuses();
    return std::count(theFound.begin(), theFound.end(), std::make_pair(uint16_t{0}, true)) == 2;
  }));
  const auto theFound = theStatuses();
  const auto theFirst = std::find(theFound.begin(), theFound.end(), std::make_pair(uint16_t{0}, true));
  // Starts after the first forced empty status, so anything sent while the game was starting is
  // left out.
  const std::vector<std::pair<uint16_t, bool>> theAfter(theFirst + 1, theFound.end());
  ASSERT_GE(theAfter.size(), 4u);
  EXPECT_EQ(theAfter[0], std::make_pair(uint16_t{1}, false)) << "player 1 lags: changed";
  EXPECT_EQ(theAfter[1], std::make_pair(uint16_t{1}, true)) << "unchanged, sent only when forced";
  EXPECT_EQ(theAfter[2], std::make_pair(uint16_t{0}, false)) << "nobody lags: changed";
  // A check between the two steps sends only a change, never a repeat.
  EXPECT_NE(theAfter[3], std::make_pair(uint16_t{0}, false));
  // The network thread ends while the world still holds the player.
  mJoiners.clear();
  // The game has to end inside the test body: the seat is undone when the body returns, which is
  // before TearDown runs.
  KDEndNetworkGame();
  mServer = nullptr;
}

TEST(KDServerServices, TheOutOfSyncReportNameHasAFullYearAndTwoDigitFields) {
  EXPECT_EQ(KDServer::MakeOutOfSynchReportName(2026, 3, 4, 5, 6, 7), "OOS 2026.03.04 - 05h.06m.07s.kds");
  // A year of three digits is padded with a space to a width of four, which is why two spaces
  // follow "OOS".
  EXPECT_EQ(KDServer::MakeOutOfSynchReportName(999, 12, 31, 23, 59, 58), "OOS  999.12.31 - 23h.59m.58s.kds");
}

// A hosted session counts as several machines for the simulation only once
// the game loads with more than one: a one-machine host is single play.
TEST_F(KDServerTest, TheSimulationCountsAOneMachineHostAsSinglePlay) {
  KDPhysics* const theOld = gPhysicsThread;
  KDPhysics thePhysics(nullptr, nullptr, false);
  // A simulation that belongs to this test stands in the global while the start messages are
  // executed.
  gPhysicsThread = &thePhysics;
  Host(false);
  EXPECT_TRUE(gCommunications->IsServer());
  EXPECT_FALSE(gCommunications->mGameRunning);
  // The closing 1 checks that the flag is cleared again after a start with two machines, not
  // merely left unset.
  for (const uint8_t thePlayers : {uint8_t{1}, uint8_t{2}, uint8_t{1}}) {
    auto* theStart = new KDMStartLoading(thePlayers, 5, nullptr);
    theStart->mSource = kNEAddressServer;
    theStart->Execute();
    theStart->Dereference();
    EXPECT_EQ(gCommunications->mGameRunning, thePlayers > 1) << int{thePlayers};
  }
  // Ends the game while thePhysics is still in the global. The communications object remains
  // afterwards, so its flag can be read.
  KDEndNetworkGame();
  mServer = nullptr;
  EXPECT_FALSE(gCommunications->mGameRunning);
  gPhysicsThread = theOld;
}

// A one-machine game its interface will brief stands from the start's own
// bundle on: no turn of ticks goes out before the interface can resume it.
TEST_F(KDServerTest, AGameHeldAtItsBeginStandsBeforeItsFirstTurnOfTicks) {
  // Two whole games, one held and one not. Each is ended within the loop so that the next Host
  // starts anew.
  for (const bool theHold : {true, false}) {
    Host(false);
    // Must be set before the main screen answer: in a one-machine game that single answer is
    // enough to begin.
    mServer->mHoldAtBegin = theHold;
    mServer->RunOnNetworkThread([this] {
      mServer->SetGameState(2);
      mServer->HandleLoadMainScreenResponse(kNEAddressServer, 0);
    });
    ASSERT_TRUE(KDWaitFor([&] { return mServer->IsGameRunning(); })) << theHold;
    EXPECT_EQ(mServer->IsPaused(), theHold);
    EXPECT_FALSE(mServer->mHoldAtBegin) << "the hold is for one begin";
    KDEndNetworkGame();
    mServer = nullptr;
  }
}

// The network thread feeds every turn into the simulation's queue: the
// worker objects' shutdown ends it before the simulation goes, or a turn
// arriving at quit waits on the deleted simulation's lock.
TEST_F(KDServerTest, TheWorkerShutdownEndsTheNetworkThreadFirst) {
  Host(false);
  // Makes sure the thread is running first, or the last check would hold without the shutdown
  // having done anything.
  ASSERT_TRUE(mServer->GetThreadsRunning());
  KDPhysics* const thePhysics = gPhysicsThread;
  KDGraphics* const theGraphics = gGraphicsThread;
  // Both globals are emptied for the call and restored after it, so the shutdown here acts on the
  // network side without touching the process's simulation or graphics.
  gPhysicsThread = nullptr;
  gGraphicsThread = nullptr;
  KDShutdownWorkerObjects(true);
  gPhysicsThread = thePhysics;
  gGraphicsThread = theGraphics;
  // The thread has stopped but the server object is still there; TearDown ends the game and
  // deletes it.
  EXPECT_FALSE(mServer->GetThreadsRunning());
}

}  // namespace

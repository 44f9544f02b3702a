// The interface loop: draining and dispatch, finishing hand-shakes, input
// switched off, the device watch, the online lock while drawing stops, the
// pass's pick, focus loss and typed characters.
#include "engine/ui/UIMarkup.h"
#include "engine/ts/TSCriticalSection.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "rts/graphics/RTSRenderObject.h"
#include "kadrel/graphics/KDUPSelectCandidate.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/ui/KDUserInterfaceTestSupport.h"

namespace {

// The posts carry 0 to 9, and each thread is joined before the next one starts. That fixes the
// posting order and lets theNext stay a plain int. Finding value i at position i then shows that
// nothing was lost, doubled or reordered.
TEST_F(KDUserInterfaceFixture, PostsFromSeveralThreadsAreDispatchedInOnePassInOrder) {
  // Three threads post in turn; the interface then runs one pass.
  int theNext = 0;
  for (int theThread = 0; theThread < 3; ++theThread) {
    // The last thread posts one more than the others: 3 + 3 + 4 = 10, the size checked below.
    const int theCount = theThread == 2 ? 4 : 3;
    std::thread([&] {
      for (int i = 0; i < theCount; ++i) mInterface->PostLobbyRefreshSlot(static_cast<uint32_t>(theNext++), 0);
    }).join();
  }
  mInterface->RunPass();
  const auto theLobby = Lobby();
  ASSERT_EQ(theLobby.size(), 10u);
  for (uintptr_t i = 0; i < 10; ++i) EXPECT_EQ(theLobby[i].second, i);
}

// RequestFinish blocks its caller until the interface has answered, so it is called from a second
// thread while this one keeps the interface going. Joining that thread before RunUntil would leave
// nobody to answer it.
TEST_F(KDUserInterfaceFixture, RequestFinishWaitsForDispatchAndWithTheFlagForThePass) {
  std::atomic<int> thePerformed{0};
  std::atomic<bool> theDone{false};
  // The two plain variables are written by the other thread and read only after the join, so they
  // need no atomic. theDone is polled while that thread still runs, so it does.
  int theSeenAfterPass = -1;
  size_t theSeenAfterDispatch = 0;
  std::thread theOther([&] {
    mInterface->PostLobbyRefreshSlot(7, 7);
    EXPECT_EQ(mInterface->RequestFinish(false), keseOK);
    theSeenAfterDispatch = Lobby().size();
    auto* theAction = new KDCountingAction(false, &thePerformed);
    mInterface->QueueAction(theAction);
    // The test gives up its own reference once the action is queued and does not touch theAction
    // again.
    theAction->Dereference();
    EXPECT_EQ(mInterface->RequestFinish(true), keseOK);
    // The pass that dispatched the request also ran its input step.
    theSeenAfterPass = thePerformed.load();
    theDone = true;
  });
  RunUntil([&] { return theDone.load(); });
  theOther.join();
  EXPECT_EQ(theSeenAfterDispatch, 1u);
  EXPECT_EQ(theSeenAfterPass, 1);
}

// An action queued while input is off is held back, not dropped: three passes leave the count at
// 0, and the first pass after input is switched on again brings it to 1.
TEST_F(KDUserInterfaceFixture, NoActionRunsWhileInputIsDisabled) {
  std::atomic<int> thePerformed{0};
  mInterface->PostSetInputEnabled(false);
  // The switch is only a posted message, so a pass has to dispatch it before the action is queued.
  // Otherwise this would not test input that is already off.
  mInterface->RunPass();
  std::thread([&] {
    auto* theAction = new KDCountingAction(false, &thePerformed);
    mInterface->QueueAction(theAction);
    theAction->Dereference();
  }).join();
  for (int i = 0; i < 3; ++i) mInterface->RunPass();
  EXPECT_EQ(thePerformed.load(), 0);
  mInterface->PostSetInputEnabled(true);
  // One pass is enough for both steps: it dispatches the message that enables input, then performs
  // the waiting action.
  mInterface->RunPass();
  EXPECT_EQ(thePerformed.load(), 1);
}

TEST_F(KDUserInterfaceFixture, ALostDeviceSuspendsDrawingUntilItCanBeRestored) {
  // With an interval of 0 no pass has to wait for the device check to fall due, so each result set
  // below is seen by the next RunPass.
  mInterface->SetDeviceCheckInterval(0);
  KDROUnits::CreateSharedBuffers(false);
  mInterface->RunPass();
  mRasterizer.SetDeviceResult(kgeDeviceRestored);
  mInterface->RunPass();
  EXPECT_FALSE(mInterface->GetDeviceLost()) << "only status 7 means lost";

  mRasterizer.SetDeviceResult(kgeDeviceLost);
  // The reset has to fail as well, or the pass could bring the device back at once and the lost
  // state would not last to be checked.
  mRasterizer.mResetResult = kgeDeviceLost;
  mInterface->RunPass();
  ASSERT_TRUE(mInterface->GetDeviceLost());
  // Suspending goes through the graphics thread's queue, so the queue is drained before that
  // thread's state is read. The same holds for the resume further down.
  ASSERT_EQ(gGraphicsThread->WaitForQueue(false), keseOK);
  EXPECT_TRUE(gGraphicsThread->GetSuspended());
  EXPECT_FALSE(KDROUnits::GetBuffersCreated()) << "the unit layer's buffers go with the device";

  // While the device stays lost, messages are still dispatched.
  mInterface->PostLobbyRefreshSlot(3, 3);
  mInterface->RunPass();
  EXPECT_EQ(Lobby().size(), 1u);
  EXPECT_TRUE(mInterface->GetDeviceLost());

  // The count is taken just before the device recovers, so the later check measures only the
  // redraws that the recovery asks for.
  const uint32_t theRedraws = gUIManager->GetRedrawRequests();
  mRasterizer.SetDeviceResult(kgeDeviceReady);
  mRasterizer.mResetResult = kgeDeviceRestored;
  mInterface->RunPass();
  EXPECT_FALSE(mInterface->GetDeviceLost());
  EXPECT_GT(gUIManager->GetRedrawRequests(), theRedraws);
  EXPECT_TRUE(KDROUnits::GetBuffersCreated()) << "the restored device has the unit layer's buffers again";
  ASSERT_EQ(gGraphicsThread->WaitForQueue(false), keseOK);
  EXPECT_FALSE(gGraphicsThread->GetSuspended());
  // The shared buffers belong to the class and not to this test, so they are released here rather
  // than left for the next test.
  KDROUnits::ReleaseSharedBuffers();
}

namespace {
/// A layer whose frame needs the online service's lock, as a form showing
/// the service's state would; it gives up only when told to.
class KDOnlineLockLayer : public RTSRenderObject {
 public:
  void Prepare() override {
    // Set before the first try for the lock, so the test can tell that a frame has reached this
    // point even though it cannot get any further.
    mWaiting = true;
    TSCriticalSection& theLock = gGameSpy->GetLock();
    // Polling with TryEnter keeps the loop able to see mGiveUp. A thread blocked in Enter could
    // not be told to stop.
    while (!theLock.TryEnter()) {
      // Leaving here skips the count, so a wait that never released the lock shows up as
      // mFramesWithLock being 0 instead of a hang.
      if (mGiveUp) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ++mFramesWithLock;
    theLock.Leave();
  }
  std::atomic<bool> mWaiting{false};
  std::atomic<bool> mGiveUp{false};
  std::atomic<int> mFramesWithLock{0};
};
}  // namespace

TEST_F(KDUserInterfaceFixture, WaitingForDrawingToStopLetsTheOnlineLockGoAndTakesItBack) {
  gGameSpy = new KDGameSpy();
  KDOnlineLockLayer theLayer;
  gGraphicsThread->PostAddRenderObject(&theLayer);
  TSCriticalSection& theOnline = gGameSpy->GetLock();
  theOnline.Enter();
  // Entered twice on purpose. Letting go of one level would still leave this thread as the owner,
  // and the frame would stay stuck in Prepare.
  theOnline.Enter();
  gGraphicsThread->StartDrawing();
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!theLayer.mWaiting && std::chrono::steady_clock::now() < theDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(theLayer.mWaiting) << "a frame is under way";
  // Holding the online lock through the wait would stop both threads; the
  // watchdog only ends a wait that has already failed.
  std::atomic<bool> theReturned{false};
  std::thread theWatchdog([&] {
    const auto theLimit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!theReturned && std::chrono::steady_clock::now() < theLimit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    theLayer.mGiveUp = true;
  });
  mInterface->WaitForGraphicsIdle();
  // Set as soon as the wait returns, so the watchdog stops at its next 5 ms step instead of
  // running out its 30 seconds. It sets mGiveUp either way, which no longer matters once drawing
  // has stopped.
  theReturned = true;
  theWatchdog.join();
  EXPECT_GE(theLayer.mFramesWithLock.load(), 1) << "the frame got the online lock while drawing stopped";
  EXPECT_TRUE(gGraphicsThread->GetDrawingStopped());
  // Taken back as deep as it was held.
  ASSERT_TRUE(theOnline.IsHeldByCurrentThread());
  // The depth goes from 2 to 1 to 0: still held after the first Leave, free after the second.
  theOnline.Leave();
  EXPECT_TRUE(theOnline.IsHeldByCurrentThread());
  theOnline.Leave();
  EXPECT_FALSE(theOnline.IsHeldByCurrentThread());
  // theLayer lives on this stack and its Prepare uses gGameSpy. The graphics thread must therefore
  // have dropped the layer, with its queue drained, before either of them goes away.
  gGraphicsThread->PostClearRenderObjects();
  ASSERT_EQ(gGraphicsThread->WaitForQueue(false), keseOK);
  delete gGameSpy;
  gGameSpy = nullptr;
}

namespace {
// Four conditions and the outcome expected of a pass. Of the cases below, mPicked is true only
// where the picker is ready, the world is neither clearing nor reloading, and input is enabled.
struct PassPickCase {
  const char* mName;
  bool mReady;
  bool mClearing;
  bool mReloading;
  bool mInputEnabled;
  bool mPicked;
};
}  // namespace

class KDUserInterfacePassPick : public KDUserInterfaceFixture, public ::testing::WithParamInterface<PassPickCase> {};

TEST_P(KDUserInterfacePassPick, EachPassPicksUnderThePointerWhenItMay) {
  const PassPickCase& theCase = GetParam();
  KDUnitPicker thePicker(4);
  // thePicker is a local object, so the global pointer is put back at the end and does not outlive
  // it.
  KDUnitPicker* const theSaved = gUnitPicker;
  gUnitPicker = &thePicker;
  thePicker.SetReady(theCase.mReady);
  gWorld.mClearing = theCase.mClearing;
  gWorld.mReloading = theCase.mReloading;
  // This is only posted, so the same pass must dispatch it before it comes to the pick for the
  // InputDisabled case to hold.
  if (!theCase.mInputEnabled) mInterface->PostSetInputEnabled(false);
  mInterface->RunPass();
  // Both flags are cleared before the direct call below, so they can only have influenced the pass
  // itself.
  gWorld.mClearing = false;
  gWorld.mReloading = false;
  // The frame clock stands still here (nothing is drawn), so picks a pass
  // made are not yet due again; a picker the pass left alone picks now.
  const bool theDueAfterPass = thePicker.RefreshPicks({10.0f, 10.0f}, KDUPCPSLocal());
  // Ready gives true && !true = false, as the pass has already picked. WorldClearing gives true &&
  // !false = true, as the picks are still due. NotReady gives false because a picker that is not
  // ready makes no picks.
  EXPECT_EQ(theDueAfterPass, theCase.mReady && !theCase.mPicked);
  if (theCase.mPicked) {
    mInterface->RunPass();
    EXPECT_FALSE(thePicker.RefreshPicks({10.0f, 10.0f}, KDUPCPSLocal())) << "kept for 200 ms of frame time";
  }
  gUnitPicker = theSaved;
}

INSTANTIATE_TEST_SUITE_P(States, KDUserInterfacePassPick,
                         ::testing::Values(PassPickCase{"Ready", true, false, false, true, true},
                                           PassPickCase{"NotReady", false, false, false, true, false},
                                           PassPickCase{"WorldClearing", true, true, false, true, false},
                                           PassPickCase{"WorldReloading", true, false, true, true, false},
                                           PassPickCase{"InputDisabled", true, false, false, false, false}),
                         [](const ::testing::TestParamInfo<PassPickCase>& inInfo) { return inInfo.param.mName; });

struct FocusCase {
  const char* mName;
  bool mAlreadyPaused;
  bool mExpectPause;
};

class KDUserInterfaceFocus : public KDUserInterfaceFixture, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(KDUserInterfaceFocus, MinimiseSuspendsAndRestoreResumes) {
  std::vector<bool> thePauseRequests;
  KDCommunicationsLink& theLink = KDGetCommunicationsLink();
  // GetParam is a static member of the parameter interface, so this lambda needs no capture.
  theLink.mGameAlreadyPaused = [] { return GetParam().mAlreadyPaused; };
  theLink.mRequestServerPause = [&](bool inPause) {
    thePauseRequests.push_back(inPause);
    return true;
  };
  mInterface->RunPass();
  gISKeyboard->StartThread();
  gISMouse->StartThread();

  GEPushWindowEvent(kgeWindowEventMinimized);
  mInterface->RunPass();
  EXPECT_TRUE(gConductor->GetSuspended());
  EXPECT_FALSE(gISKeyboard->GetAcquired());
  EXPECT_FALSE(gISMouse->GetAcquired());
  EXPECT_TRUE(mInterface->GetFocusLost());
  // This records whether the interface itself asked for the pause, which decides whether restoring
  // the window may lift it.
  EXPECT_EQ(mInterface->GetPausedByFocusLoss(), GetParam().mExpectPause);

  GEPushWindowEvent(kgeWindowEventRestored);
  mInterface->RunPass();
  EXPECT_FALSE(gConductor->GetSuspended());
  EXPECT_TRUE(gISKeyboard->GetAcquired());
  EXPECT_TRUE(gISMouse->GetAcquired());
  EXPECT_FALSE(mInterface->GetFocusLost());
  // The running game sees one pause and one resume, in that order. The game that was paused before
  // sees no request in either direction.
  const std::vector<bool> theExpected =
      GetParam().mExpectPause ? std::vector<bool>{true, false} : std::vector<bool>{};
  EXPECT_EQ(thePauseRequests, theExpected) << "a game paused before stays paused";
  EXPECT_FALSE(gGraphicsThread->GetDrawingStopped());
}

INSTANTIATE_TEST_SUITE_P(Games, KDUserInterfaceFocus,
                         ::testing::Values(FocusCase{"Running", false, true}, FocusCase{"PausedBefore", true, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct TypingCase {
  uint32_t mModifiers;
  uint32_t mCharacter;
  bool mTyped;
};

class KDUserInterfaceTyping : public KDUserInterfaceFixture, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(KDUserInterfaceTyping, CharactersFollowTheModifierRules) {
  UIForm* theForm = Form(90);
  gUIManager->Push(theForm, true);
  auto* theEdit = theForm->GetControl<UIEditBox>(2);
  theForm->SetFocus(theEdit);
  mInterface->HandleTypedCharacter(GetParam().mCharacter, GetParam().mModifiers);
  // The text is decoded so that characters are counted, not bytes: 0x20AC takes three bytes in
  // UTF-8 but must count as 1.
  EXPECT_EQ(UIMarkup::DecodeUTF8(theEdit->GetText()).size(), GetParam().mTyped ? 1u : 0u);
}

// Control alone blocks a character, but Control with Alt lets it through, since Windows reports
// AltGr as that pair. The codes 8, 9, 13 and 27 lie below 32, in the control range, and are not
// typed even without a modifier.
INSTANTIATE_TEST_SUITE_P(Rules, KDUserInterfaceTyping,
                         ::testing::Values(TypingCase{0, 'a', true}, TypingCase{kisModifierShift, 'A', true},
                                           TypingCase{kisModifierControl, 'a', false},
                                           TypingCase{kisModifierControl | kisModifierAlt, 0x20AC, true},
                                           TypingCase{kisModifierAlt, 'a', true}, TypingCase{0, 8, false},
                                           TypingCase{0, 9, false}, TypingCase{0, 13, false},
                                           TypingCase{0, 27, false}));

// Unlike the typing cases above, which call the interface directly, this sends the text in as an
// input event. One pass must carry it to the focused box with its multi-byte character intact.
TEST_F(KDUserInterfaceFixture, TypedTextReachesTheFocusedEditBoxThroughTheKeyboard) {
  UIForm* theForm = Form(90);
  gUIManager->Push(theForm, true);
  auto* theEdit = theForm->GetControl<UIEditBox>(2);
  theForm->SetFocus(theEdit);
  gISKeyboard->StartThread();
  GEInputEvent theText;
  theText.mKind = GEInputEvent::kText;
  theText.mText = "h\xC3\xA9";
  GEPushInputEvent(theText);
  mInterface->RunPass();
  EXPECT_EQ(theEdit->GetText(), "h\xC3\xA9");
}

}  // namespace

namespace {

TEST_F(KDUserInterfaceFixture, HotKeysThatCannotBeLoadedEndRunAsAFailure) {
  bool theSaved = false;
  // The first callable loads and returns a status, the second saves. A status other than 0 ends
  // Run before any pass, and Run hands back that same number, here 3.
  mInterface->GetHotKeyStore() = KDHotKeyStore{[] { return 3; }, [&] { theSaved = true; }};
  EXPECT_EQ(mInterface->Run(UWideString()), 3);
  EXPECT_EQ(mInterface->GetPassCount(), 0u) << "the loop never ran";
  // Nothing is saved after a failed load, so keys that were never read cannot replace the stored
  // ones.
  EXPECT_FALSE(theSaved);
}

TEST_F(KDUserInterfaceFixture, RunEndsThroughTheQuitRequestAndSavesTheHotKeys) {
  bool theSaved = false;
  mInterface->GetHotKeyStore() = KDHotKeyStore{[] { return 0; }, [&] { theSaved = true; }};
  // Headless with no script, the loop quits once start-up is done.
  EXPECT_EQ(mInterface->Run(UWideString()), 0);
  EXPECT_GT(mInterface->GetPassCount(), 0u);
  EXPECT_TRUE(mInterface->GetQuit());
  // Saving belongs to the normal way out: the load returned 0, at least one pass ran and the quit
  // flag was set.
  EXPECT_TRUE(theSaved);
}

}  // namespace

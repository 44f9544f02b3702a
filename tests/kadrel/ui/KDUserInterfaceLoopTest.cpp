// The interface loop: draining and dispatch, finishing hand-shakes, input
// switched off, the device watch, focus loss and typed characters.
#include "engine/ui/UIMarkup.h"
#include "kadrel/ui/KDUserInterfaceTestSupport.h"

namespace {

TEST_F(KDUserInterfaceFixture, PostsFromSeveralThreadsAreDispatchedInOnePassInOrder) {
  // Three threads post in turn; the interface then runs one pass.
  int theNext = 0;
  for (int theThread = 0; theThread < 3; ++theThread) {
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

TEST_F(KDUserInterfaceFixture, RequestFinishWaitsForDispatchAndWithTheFlagForThePass) {
  std::atomic<int> thePerformed{0};
  std::atomic<bool> theDone{false};
  int theSeenAfterPass = -1;
  size_t theSeenAfterDispatch = 0;
  std::thread theOther([&] {
    mInterface->PostLobbyRefreshSlot(7, 7);
    EXPECT_EQ(mInterface->RequestFinish(false), keseOK);
    theSeenAfterDispatch = Lobby().size();
    auto* theAction = new KDCountingAction(false, &thePerformed);
    mInterface->QueueAction(theAction);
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

TEST_F(KDUserInterfaceFixture, NoActionRunsWhileInputIsDisabled) {
  std::atomic<int> thePerformed{0};
  mInterface->PostSetInputEnabled(false);
  mInterface->RunPass();
  std::thread([&] {
    auto* theAction = new KDCountingAction(false, &thePerformed);
    mInterface->QueueAction(theAction);
    theAction->Dereference();
  }).join();
  for (int i = 0; i < 3; ++i) mInterface->RunPass();
  EXPECT_EQ(thePerformed.load(), 0);
  mInterface->PostSetInputEnabled(true);
  mInterface->RunPass();
  EXPECT_EQ(thePerformed.load(), 1);
}

TEST_F(KDUserInterfaceFixture, ALostDeviceSuspendsDrawingUntilItCanBeRestored) {
  mInterface->SetDeviceCheckInterval(0);
  mInterface->RunPass();
  mRasterizer.SetDeviceResult(kgeDeviceRestored);
  mInterface->RunPass();
  EXPECT_FALSE(mInterface->GetDeviceLost()) << "only status 7 means lost";

  mRasterizer.SetDeviceResult(kgeDeviceLost);
  mRasterizer.mResetResult = kgeDeviceLost;
  mInterface->RunPass();
  ASSERT_TRUE(mInterface->GetDeviceLost());
  ASSERT_EQ(gGraphicsThread->WaitForQueue(false), keseOK);
  EXPECT_TRUE(gGraphicsThread->GetSuspended());

  // While the device stays lost, messages are still dispatched.
  mInterface->PostLobbyRefreshSlot(3, 3);
  mInterface->RunPass();
  EXPECT_EQ(Lobby().size(), 1u);
  EXPECT_TRUE(mInterface->GetDeviceLost());

  const uint32_t theRedraws = gUIManager->GetRedrawRequests();
  mRasterizer.SetDeviceResult(kgeDeviceReady);
  mRasterizer.mResetResult = kgeDeviceRestored;
  mInterface->RunPass();
  EXPECT_FALSE(mInterface->GetDeviceLost());
  EXPECT_GT(gUIManager->GetRedrawRequests(), theRedraws);
  ASSERT_EQ(gGraphicsThread->WaitForQueue(false), keseOK);
  EXPECT_FALSE(gGraphicsThread->GetSuspended());
}

struct FocusCase {
  const char* mName;
  bool mAlreadyPaused;
  bool mExpectPause;
};

class KDUserInterfaceFocus : public KDUserInterfaceFixture, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(KDUserInterfaceFocus, MinimiseSuspendsAndRestoreResumes) {
  std::vector<bool> thePauseRequests;
  KDCommunicationsLink& theLink = KDGetCommunicationsLink();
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
  EXPECT_EQ(mInterface->GetPausedByFocusLoss(), GetParam().mExpectPause);

  GEPushWindowEvent(kgeWindowEventRestored);
  mInterface->RunPass();
  EXPECT_FALSE(gConductor->GetSuspended());
  EXPECT_TRUE(gISKeyboard->GetAcquired());
  EXPECT_TRUE(gISMouse->GetAcquired());
  EXPECT_FALSE(mInterface->GetFocusLost());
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
  EXPECT_EQ(UIMarkup::DecodeUTF8(theEdit->GetText()).size(), GetParam().mTyped ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Rules, KDUserInterfaceTyping,
                         ::testing::Values(TypingCase{0, 'a', true}, TypingCase{kisModifierShift, 'A', true},
                                           TypingCase{kisModifierControl, 'a', false},
                                           TypingCase{kisModifierControl | kisModifierAlt, 0x20AC, true},
                                           TypingCase{kisModifierAlt, 'a', true}, TypingCase{0, 8, false},
                                           TypingCase{0, 9, false}, TypingCase{0, 13, false},
                                           TypingCase{0, 27, false}));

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
  mInterface->GetHotKeyStore() = KDHotKeyStore{[] { return 3; }, [&] { theSaved = true; }};
  EXPECT_EQ(mInterface->Run(UWideString()), 3);
  EXPECT_EQ(mInterface->GetPassCount(), 0u) << "the loop never ran";
  EXPECT_FALSE(theSaved);
}

TEST_F(KDUserInterfaceFixture, RunEndsThroughTheQuitRequestAndSavesTheHotKeys) {
  bool theSaved = false;
  mInterface->GetHotKeyStore() = KDHotKeyStore{[] { return 0; }, [&] { theSaved = true; }};
  // Headless with no script, the loop quits once start-up is done.
  EXPECT_EQ(mInterface->Run(UWideString()), 0);
  EXPECT_GT(mInterface->GetPassCount(), 0u);
  EXPECT_TRUE(mInterface->GetQuit());
  EXPECT_TRUE(theSaved);
}

}  // namespace

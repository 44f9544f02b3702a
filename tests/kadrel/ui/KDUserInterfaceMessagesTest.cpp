// The messages of the interface thread, as one table of what is posted and
// what the dispatch must have done; the loading percent; screenshots.
#include <cmath>

#include "engine/ui/UIControl.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/graphics/KDScreenCaptureRequest.h"
#include "kadrel/ui/KDUserInterfaceTestSupport.h"

namespace {

// One row of the message table. mAct posts, the test runs a single pass, then mCheck looks at the
// outcome. The two functions share no captures, so whatever the check needs from the act travels
// through the globals or the file-level variables below.
struct MessageCase {
  const char* mName;
  std::function<void(KDUserInterfaceFixture&, KDUserInterface&)> mAct;
  std::function<void(KDUserInterfaceFixture&, KDUserInterface&)> mCheck;
};

class KDUserInterfaceMessages : public KDUserInterfaceFixture, public ::testing::WithParamInterface<MessageCase> {
 public:
  using KDUserInterfaceFixture::Form;
};

// One pass has to handle everything that was posted: the chat history case queues 45 messages and
// checks the log right after it.
TEST_P(KDUserInterfaceMessages, Dispatch) {
  GetParam().mAct(*this, *mInterface);
  mInterface->RunPass();
  GetParam().mCheck(*this, *mInterface);
}

/// Pushes forms 90, 91 and 92 (92 on top).
void PushThree(KDUserInterfaceMessages& inTest) {
  for (uint32_t theID : {90u, 91u, 92u}) gUIManager->Push(inTest.Form(theID), true);
}

// The caller's outForm owns the recorder while gGameFormOperations holds only a raw pointer, so
// outForm must stay set until the pass has run. TearDown clears both the pointer and the game
// flag.
void ShowGameForm(KDUserInterfaceMessages& inTest, std::unique_ptr<KDRecordingGameForm>& outForm) {
  outForm = std::make_unique<KDRecordingGameForm>(inTest.Form(11));
  gGameFormOperations = outForm.get();
  gUIManager->Push(inTest.Form(11), true);
  // Without a game in progress PostGameMessage queues nothing, and the form would record no
  // message.
  gWorld.mGameInProgress = true;
}

// Starts as null, so a first swap with gGraphicsThread takes the graphics object away and a second
// one returns it. The second swap must happen before TearDown, which calls through
// gGraphicsThread.
KDGraphics*& sSavedGraphics() {
  static KDGraphics* sSaved = nullptr;
  return sSaved;
}

std::unique_ptr<KDRecordingGameForm> sGameForm;
bool sCallbackRan = false;
UIForm* sClosedForm = nullptr;

// Reads a bar of the loading form. The 23 here is the form's id; a control of that form also has
// id 23. The control is not checked for null, so pass only a status bar that the form really has.
int32_t LoadBar(UIManager& inManager, uint32_t inControl) {
  return inManager.GetFormByID(23)->GetControl<UIStatusBar>(inControl)->GetValue();
}

const MessageCase kMessageCases[] = {
    {"PopWithoutAFormPopsOne", [](auto& inTest, auto& inUI) {
       // The table's functions see the plain fixture. The cast holds because Dispatch, which runs
       // them, is a test of KDUserInterfaceMessages.
       PushThree(static_cast<KDUserInterfaceMessages&>(inTest));
       inUI.PostPopForm(nullptr, true);
     },
     [](auto& inTest, auto&) {
       EXPECT_EQ(gUIManager->GetStackDepth(), 2u);
       EXPECT_EQ(gUIManager->GetCurrentForm(), inTest.Form(91));
     }},
    {"PopToAFormPopsDownToIt", [](auto& inTest, auto& inUI) {
       PushThree(static_cast<KDUserInterfaceMessages&>(inTest));
       // The named form itself stays: with 90, 91 and 92 stacked, 92 and 91 go and the depth falls
       // from 3 to 1.
       inUI.PostPopForm(inTest.Form(90), true);
     },
     [](auto& inTest, auto&) {
       EXPECT_EQ(gUIManager->GetStackDepth(), 1u);
       EXPECT_EQ(gUIManager->GetCurrentForm(), inTest.Form(90));
     }},
    {"DestroyAClosedForm", [](auto&, auto& inUI) {
       // The flag is static and keeps its value from an earlier case, so each act that uses it
       // clears it first.
       sCallbackRan = false;
       sClosedForm = new UIForm(gUIManager, UIFormRecord{});
       inUI.PostDestroyClosedForm(sClosedForm, [](void* inFlag) { *static_cast<bool*>(inFlag) = true; }, &sCallbackRan);
     },
     [](auto&, auto&) { EXPECT_TRUE(sCallbackRan); }},  // the form is gone: AddressSanitizer sees a double free or leak
    {"AFormStillShownIsKept", [](auto&, auto& inUI) {
       sCallbackRan = false;
       sClosedForm = new UIForm(gUIManager, UIFormRecord{});
       gUIManager->Push(sClosedForm, false);
       inUI.PostDestroyClosedForm(sClosedForm, [](void* inFlag) { *static_cast<bool*>(inFlag) = true; }, &sCallbackRan);
     },
     [](auto&, auto&) {
       EXPECT_FALSE(sCallbackRan);
       EXPECT_TRUE(gUIManager->IsFormOnStack(sClosedForm));
       // The refused destroy leaves the form with the test. It comes off the stack before the
       // delete, so that the manager holds no pointer to a deleted form.
       gUIManager->Pop(false);
       delete sClosedForm;
     }},
    {"GameMessageOfMode2IsShownButNotLogged", [](auto& inTest, auto& inUI) {
       ShowGameForm(static_cast<KDUserInterfaceMessages&>(inTest), sGameForm);
       inUI.PostGameMessage(1, 1, 1, UWideString(), UWideString("shown"), 1000, kkduiDisplayNotLogged, 0);
     },
     [](auto&, auto&) {
       ASSERT_EQ(sGameForm->mMessages.size(), 1u);
       EXPECT_EQ(sGameForm->mMessages[0], UWideString("shown"));
       EXPECT_TRUE(KDGetChatLog().empty());
       sGameForm.reset();
     }},
    {"TheChatHistoryKeepsTheFortyNewest", [](auto& inTest, auto& inUI) {
       ShowGameForm(static_cast<KDUserInterfaceMessages&>(inTest), sGameForm);
       // Texts "0" to "44" are posted. With room for 40, the five oldest fall out, leaving "5" at
       // the front and "44" at the back.
       for (int i = 0; i < 45; ++i) {
         inUI.PostGameMessage(1, 1, 1, UWideString(), UWideString(std::to_string(i)), 1000, 0, 0);
       }
     },
     [](auto&, auto&) {
       ASSERT_EQ(KDGetChatLog().size(), 40u);
       EXPECT_EQ(KDGetChatLog().front().mExtraText, UWideString("5"));
       EXPECT_EQ(KDGetChatLog().back().mExtraText, UWideString("44"));
       sGameForm.reset();
     }},
    {"AGameMessageOutsideAGameIsNotPosted", [](auto&, auto& inUI) {
       EXPECT_EQ(inUI.PostGameMessage(1, 1, 1, UWideString(), UWideString("x"), 1000, 0, 0), keseOK);
       // The call answers keseOK even though it drops the message, so only the queue length, read
       // before the pass, shows the difference. SetUp has emptied the queue.
       EXPECT_EQ(inUI.GetThread()->GetMessageCount(), 0u);
     },
     [](auto&, auto&) { EXPECT_TRUE(KDGetChatLog().empty()); }},
    {"ACaptureThatCannotBeTakenIsNotWaitedFor", [](auto&, auto& inUI) {
       // No graphics thread: the handler must not wait for a capture.
       gUserInterfaceLayer = new KDROUserInterface(gUIManager);
       std::swap(gGraphicsThread, sSavedGraphics());
       inUI.PostGraphicsRequestAndWait(kkduiCaptureShot, false, 0);
     },
     [](auto&, auto&) {
       std::swap(gGraphicsThread, sSavedGraphics());
       EXPECT_FALSE(gUserInterfaceLayer->GetHidden()) << "the interface layer is put back";
     }},
    {"PlayerLoadProgressOfASlotOutsideTheTableDoesNothing", [](auto& inTest, auto& inUI) {
       gUIManager->Push(inTest.Form(23), true);
       inUI.PostSetPlayerLoadProgress(16, 50);
       // As an unsigned slot, -1 arrives as 4294967295, far beyond the last slot, 15.
       inUI.PostSetPlayerLoadProgress(static_cast<uint32_t>(-1), 50);
     },
     [](auto&, auto&) {
       EXPECT_EQ(LoadBar(*gUIManager, 23), 0);
       EXPECT_EQ(LoadBar(*gUIManager, 51), 0);
     }},
    {"PlayerLoadProgressShowsOnTheSlotsTwoBars", [](auto& inTest, auto& inUI) {
       gUIManager->Push(inTest.Form(23), true);
       // A slot's bars are 20 + slot and 36 + slot: slot 3 fills 23 and 39, slot 15 would fill 35
       // and 51.
       inUI.PostSetPlayerLoadProgress(3, 60);
       inUI.PostSetPlayerLoadProgress(15, 70);  // bar 35 is missing: nothing, bar 51 shows it
     },
     [](auto&, auto&) {
       EXPECT_EQ(LoadBar(*gUIManager, 23), 60);
       EXPECT_EQ(LoadBar(*gUIManager, 39), 60);
       EXPECT_EQ(LoadBar(*gUIManager, 51), 70);
     }},
};

INSTANTIATE_TEST_SUITE_P(Messages, KDUserInterfaceMessages, ::testing::ValuesIn(kMessageCases),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace

namespace {

// Each fraction yields exactly one entry in mShown, while mSent lists only those that reach a new
// step.
struct LoadCase {
  const char* mName;
  uint32_t mPlayers;
  std::vector<float> mFractions;
  std::vector<int32_t> mSent;   ///< percents sent to the other players
  std::vector<int32_t> mShown;  ///< percents posted to the loading screen
  int32_t mOwnBar = 2;          ///< the local player's loading-screen bar
};

class KDUserInterfaceLoadPercent : public KDUserInterfaceFixture, public ::testing::WithParamInterface<LoadCase> {};

// No pass is run here: the test takes the posted messages off the thread's queue itself and
// catches the network messages in the link's hook.
TEST_P(KDUserInterfaceLoadPercent, SendsEveryNewStepOfTwentyInANetworkGame) {
  std::vector<int32_t> theSent;
  KDCommunicationsLink& theLink = KDGetCommunicationsLink();
  theLink.mGetPlayerCount = [] { return GetParam().mPlayers; };
  theLink.mSendToAll = [&](KDMessage* inMessage) {
    auto* thePercent = dynamic_cast<KDMLoadPercent*>(inMessage);
    ASSERT_NE(thePercent, nullptr);
    theSent.push_back(thePercent->mPercent);
    EXPECT_EQ(thePercent->mPlayer, GetParam().mOwnBar) << "the receivers show it on the sender's own bar";
    // The hook gives up the message's reference, so this must follow the last read of thePercent.
    inMessage->Dereference();
  };
  // The world's player index is not the bar: the two differ here.
  gWorld.mLocalPlayerIndex = 5;
  mInterface->SetOwnBarIndex(GetParam().mOwnBar);
  // Sets a known starting point of zero. Whatever this call sends or posts is thrown away below,
  // so that only the case's fractions are counted.
  mInterface->SetLoadPercent(0.0f);
  theSent.clear();
  std::vector<int32_t> theShown;
  TSThread* theThread = mInterface->GetThread();
  uint32_t theID = 0;
  uintptr_t theA = 0, theB = 0;
  while (theThread->Receive(theID, theA, theB) == keseOK) {
  }
  for (float theFraction : GetParam().mFractions) {
    mInterface->SetLoadPercent(theFraction);
    ASSERT_EQ(theThread->Receive(theID, theA, theB), keseOK);
    EXPECT_EQ(theID, kkduiSetLoadPercent);
    theShown.push_back(static_cast<int32_t>(theA));
  }
  // TearDown does not reset this global, so it is put back by hand for later tests.
  gWorld.mLocalPlayerIndex = -1;
  mInterface->SetOwnBarIndex(-1);
  EXPECT_EQ(theSent, GetParam().mSent);
  EXPECT_EQ(theShown, GetParam().mShown);
}

INSTANTIATE_TEST_SUITE_P(
    Fractions, KDUserInterfaceLoadPercent,
    ::testing::Values(LoadCase{"Network", 4, {0.19f, 0.2f, 0.39f, 0.4f}, {20, 40}, {19, 20, 39, 40}},
                      LoadCase{"Single", 1, {0.19f, 0.2f, 0.39f, 0.4f}, {}, {19, 20, 39, 40}},
                      LoadCase{"OutOfRange", 2, {-1.0f, 2.0f, NAN}, {100}, {0, 100, 0}},
                      LoadCase{"NoOwnBar", 4, {0.2f, 0.4f}, {}, {20, 40}, -1}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// mKind and mFlag are compared only when mPosted is true.
struct ShotCase {
  const char* mName;
  bool mAllowed;
  bool mGameForm;
  uint32_t mModifierKey;  ///< 0: none
  bool mPosted;
  int32_t mKind;
  uintptr_t mFlag;
};

class KDUserInterfaceScreenshot : public KDUserInterfaceFixture, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(KDUserInterfaceScreenshot, PicksTheCaptureByTheModifiers) {
  const ShotCase& theCase = GetParam();
  gPreferences.GetData().mAllowScreenshots = theCase.mAllowed ? 1 : 0;
  gUIManager->Push(Form(theCase.mGameForm ? 11 : 90), true);
  gISKeyboard->StartThread();
  if (theCase.mModifierKey != 0) {
    GEInputEvent theKey;
    theKey.mKind = GEInputEvent::kKeyDown;
    theKey.mKey = theCase.mModifierKey;
    // No key-up follows, so the key still counts as held when the screenshot is requested. SetUp
    // creates a new keyboard for the next test.
    gISKeyboard->Apply({theKey});
  }
  mInterface->RequestScreenshot();
  uint32_t theID = 0;
  uintptr_t theA = 0, theB = 0;
  const bool thePosted = mInterface->GetThread()->Receive(theID, theA, theB) == keseOK;
  ASSERT_EQ(thePosted, theCase.mPosted);
  if (!thePosted) return;
  // The message carries the request as a raw pointer in its first word. Having taken the message
  // in the handler's place, the test must free the request.
  std::unique_ptr<KDScreenCaptureRequest> theRequest(reinterpret_cast<KDScreenCaptureRequest*>(theA));
  EXPECT_EQ(theID, kkduiGraphicsRequestAndWait);
  EXPECT_EQ(theRequest->mMode, theCase.mKind);
  EXPECT_EQ(theB, theCase.mFlag);
}

// Modifiers count only with the game form shown: Alt outside it gives the same result as no key.
// Shift and no key both ask for kkduiCaptureShot and differ only in the flag, 0 against 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, KDUserInterfaceScreenshot,
    ::testing::Values(ShotCase{"Off", false, true, 0, false, 0, 0},
                      ShotCase{"Alt", true, true, kgeKeyAlt, true, kkduiCaptureWithoutInterface4, 0},
                      ShotCase{"Ctrl", true, true, kgeKeyControl, true, kkduiCaptureWithoutInterface2, 0},
                      ShotCase{"Shift", true, true, kgeKeyShift, true, kkduiCaptureShot, 0},
                      ShotCase{"Plain", true, true, 0, true, kkduiCaptureShot, 1},
                      ShotCase{"AltOutsideTheGame", true, false, kgeKeyAlt, true, kkduiCaptureShot, 1}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace

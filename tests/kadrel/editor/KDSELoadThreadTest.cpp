// The editor's loader thread: its stop messages, the load-screen hand-over
// order, a preload without a class, and a thread that cannot be made.
#include "engine/ui/UIEvent.h"
#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDSEAChangeLoadText.h"

namespace {

using KDSELoadThreadTest = KDSEEditorFixture;

// Posts messages to the editor's loader thread and compares the log of hand-overs it leaves in
// mLoad. The thread runs beside the test, so each test waits, for a number of log entries or for
// the thread's end, before it reads the results. Where a thread is to end, the editor is made to
// forget it, and a later OpenEditor makes a new one.
struct KDSEStopCase {
  const char* mName;
  ESResult (KDSELoadThread::*mPost)();
  const char* mHandOver;
};

class KDSELoadThreadStopTest : public KDSEEditorFixture, public ::testing::WithParamInterface<KDSEStopCase> {};

TEST_P(KDSELoadThreadStopTest, TheThreadEndsAndOpenMakesANewOne) {
  OpenEditor();
  KDSELoadThread* theThread = Editor()->GetLoadThread();
  ASSERT_NE(theThread, nullptr);
  ASSERT_EQ(KDSELoadThread::GetLiveCount(), 1);
  // The editor drops its pointer, as the thread ends by itself after the message; theThread is
  // used once more, to post it.
  Editor()->ForgetLoadThread();
  ASSERT_EQ((theThread->*GetParam().mPost)(), keseOK);
  // With no thread given, this only waits for the live ones to end.
  KDSELoadThread::StopAndWait(nullptr, 2000);
  EXPECT_EQ(KDSELoadThread::GetLiveCount(), 0);
  // The whole log is compared, so a second hand-over would fail too.
  EXPECT_EQ(mLoad.Log(), std::vector<std::string>{GetParam().mHandOver});
  OpenEditor();
  EXPECT_NE(Editor()->GetLoadThread(), nullptr);
  EXPECT_EQ(KDSELoadThread::GetLiveCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, KDSELoadThreadStopTest,
    ::testing::Values(KDSEStopCase{"Leave", &KDSELoadThread::PostLeave, "leave"},
                      KDSEStopCase{"TestFromCopy", &KDSELoadThread::PostTestFromCopy, "copy"},
                      KDSEStopCase{"TestInPlace", &KDSELoadThread::PostTestInPlace, "in place"}),
    [](const ::testing::TestParamInfo<KDSEStopCase>& inInfo) { return std::string(inInfo.param.mName); });

// Does nothing when processed; the test looks at when it arrives and who still holds it.
class KDSECountedEvent : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm*, uintptr_t) override { return kuieDone; }
};

TEST_F(KDSELoadThreadTest, LoadScreenDeletesGhostsBeforeTheEventGoesOn) {
  OpenEditor();
  auto* theEvent = new KDSECountedEvent();
  Editor()->PostLoadScreen(theEvent);
  // Input is blocked by the call itself, before the thread has answered.
  EXPECT_TRUE(Editor()->GetInputBlocked());
  ASSERT_TRUE(mLoad.WaitFor(2));
  EXPECT_EQ(mLoad.Log(), (std::vector<std::string>{"ghosts", "event"}));
  // The thread let go of the reference it was given.
  KDSELoadThread::StopAndWait(Editor()->GetLoadThread(), 2000);
  Editor()->ForgetLoadThread();
  // Read only after the thread has ended, since until then its reference could still be counted.
  // The one left belongs to the test.
  EXPECT_EQ(theEvent->GetReferenceCount(), 1);
  theEvent->Dereference();
}

TEST_F(KDSELoadThreadTest, PreloadOfAMissingClassShowsNoText) {
  OpenEditor();
  ASSERT_EQ(Editor()->GetLoadThread()->PostPreloadUnitType(987654, 1), keseOK);
  // The leave is queued behind the preload, so once the thread has ended the preload has been
  // dealt with as well.
  ASSERT_EQ(Editor()->GetLoadThread()->PostLeave(), keseOK);
  Editor()->ForgetLoadThread();
  KDSELoadThread::StopAndWait(nullptr, 2000);
  // Only the leave went anywhere: no status text was queued.
  EXPECT_EQ(mLoad.Log(), std::vector<std::string>{"leave"});
}

TEST_F(KDSELoadThreadTest, StatusTextReachesTheForm) {
  OpenEditor();
  Editor()->SetStatusText("old");
  auto* theText = new KDSEAChangeLoadText(std::string());
  mInterface->QueueAction(theText);
  // The action runs in Settle, after this reference is gone, so the queue has to hold its own.
  theText->Dereference();
  Settle();
  EXPECT_EQ(Editor()->GetStatusText(), "");
  EXPECT_FALSE(Editor()->GetControlByID(kSEStatusLabel)->IsShown());
}

TEST_F(KDSELoadThreadTest, AThreadThatCannotBeMadeNeitherHangsNorLosesTheHandOver) {
  // This must come before OpenEditor, which makes the thread.
  KDSELoadThread::SetFailCreation(true);
  OpenEditor();
  EXPECT_EQ(Editor()->GetLoadThread(), nullptr);
  EXPECT_EQ(KDSELoadThread::GetLiveCount(), 0);
  // Blocked input would stay blocked here, with no thread to finish the loading.
  EXPECT_FALSE(Editor()->GetInputBlocked());
  // Without a thread the button makes the hand-over itself, and only then is input blocked.
  ClickCommand(kSETestButton);
  EXPECT_EQ(mLoad.Log(), std::vector<std::string>{"copy"});
  EXPECT_TRUE(Editor()->GetInputBlocked());
}

}  // namespace

// Keyboard and mouse as the interface reads them, and input scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <tuple>
#include <vector>
#include <unistd.h>

#include "engine/is/ISInputScript.h"
#include "engine/is/ISKeyboard.h"
#include "engine/is/ISMouse.h"

namespace {

// Feeds hand-built input events to the keyboard, the mouse and the script runner and checks what
// each reports. Key and Press fill the events. The keyboard takes one list per pass through Apply,
// while the mouse takes events through Queue and works on them in Update; both are started with
// StartThread first. A script runs the other way: its RunPass puts events into a queue reached
// through free functions, which the tests empty before a run and drain after each pass. That queue
// and ISKeyboard::sAnyKey are shared state, so the tests that read them clear them first.
GEInputEvent Key(uint32_t inKey, bool inDown, uint32_t inTime = 0) {
  GEInputEvent theEvent;
  theEvent.mKind = inDown ? GEInputEvent::kKeyDown : GEInputEvent::kKeyUp;
  theEvent.mKey = inKey;
  theEvent.mTime = inTime;
  return theEvent;
}

// Fills the four things a double press is judged by: button, both coordinates and time.
GEInputEvent Press(uint32_t inButton, int32_t inX, int32_t inY, uint32_t inTime) {
  GEInputEvent theEvent;
  theEvent.mKind = GEInputEvent::kButtonDown;
  theEvent.mButton = inButton;
  theEvent.mX = inX;
  theEvent.mY = inY;
  theEvent.mTime = inTime;
  return theEvent;
}

// The bits combine by addition: Shift 1 and Alt 4 give the 5 checked below. A side's Shift code
// has the same bit as the either-side code, and keys that are no modifier here, the left system
// key included, give 0.
TEST(ISKeyboard, ModifierBitsOfTheModifierKeys) {
  const std::pair<uint32_t, uint32_t> kBits[] = {
      {kgeKeyShift, 1},  {kgeKeyLeftShift, 1}, {kgeKeyRightShift, 1},
      {kgeKeyControl, 2}, {kgeKeyAlt, 4},      {kgeKeyEscape, 0}, {kgeKeyF8, 0}, {kgeKeyLeftSystem, 0}};
  for (const auto& [theKey, theBit] : kBits) EXPECT_EQ(ISKeyboard::ComputeModifierState(theKey), theBit) << theKey;
  ISKeyboard theKeyboard;
  theKeyboard.StartThread();
  // One Apply is one pass, and its events work in list order. Key 30 stands last, so it is stamped
  // with both modifiers held by then.
  theKeyboard.Apply({Key(kgeKeyShift, true), Key(kgeKeyAlt, true), Key(30, true, 77)});
  EXPECT_EQ(theKeyboard.GetModifierState(), 5u);
  EXPECT_EQ(theKeyboard.GetLastKey().mKey, 30u);
  EXPECT_EQ(theKeyboard.GetLastKey().mModifiers, 5u);
  EXPECT_EQ(theKeyboard.GetLastKey().mTime, 77u);
  ISKey theKey;
  ASSERT_EQ(theKeyboard.GetKey(30, theKey), 0);
  EXPECT_TRUE(theKey.mJustPressed && theKey.mHeld);
  EXPECT_EQ(theKey.mName, "A");
  // GetKey answers by its return value: 0 for a key it knows, 1 for a code it does not.
  EXPECT_EQ(theKeyboard.GetKey(999, theKey), 1);
  // Key 30 is absent from this pass, so it stays held but is no longer just pressed. Releasing Alt
  // takes 4 off the state: 5 becomes 1.
  theKeyboard.Apply({Key(kgeKeyAlt, false)});
  ASSERT_EQ(theKeyboard.GetKey(30, theKey), 0);
  EXPECT_FALSE(theKey.mJustPressed) << "pressed in an earlier pass";
  EXPECT_TRUE(theKey.mHeld);
  EXPECT_EQ(theKeyboard.GetModifierState(), 1u);
}

TEST(ISKeyboard, EachShiftKeyComesByItsOwnCodeAndHoldsTheEitherSideShift) {
  ISKeyboard theKeyboard;
  theKeyboard.StartThread();
  using Seen = std::vector<std::tuple<ISKeyboardEvent::Kind, uint32_t, uint32_t>>;
  // Copies the events into tuples so that kinds, keys, modifiers and order are compared at once.
  // GetEvents holds the events of the latest Apply alone, as the second comparison shows by
  // listing no event of the first.
  const auto Events = [&theKeyboard] {
    Seen theSeen;
    for (const ISKeyboardEvent& theEvent : theKeyboard.GetEvents()) {
      theSeen.emplace_back(theEvent.mKind, theEvent.mKey, theEvent.mModifiers);
    }
    return theSeen;
  };
  const auto kDown = ISKeyboardEvent::kPressed, kUp = ISKeyboardEvent::kReleased;
  // The side's key first, without its own Shift, so that a binding of the
  // bare left or right Shift key answers; then the either-side Shift.
  theKeyboard.Apply({Key(kgeKeyLeftShift, true)});
  EXPECT_EQ(Events(), (Seen{{kDown, kgeKeyLeftShift, 0}, {kDown, kgeKeyShift, 1}}));
  EXPECT_TRUE(theKeyboard.GetKeyDown(kgeKeyShift));
  EXPECT_EQ(theKeyboard.GetLastKey().mKey, static_cast<uint32_t>(kgeKeyShift)) << "a modifier, not a key to bind";
  // The other side while one is held: Shift is already down.
  theKeyboard.Apply({Key(kgeKeyRightShift, true), Key(kgeKeyLeftShift, false)});
  // The right key's press carries 1 because the left one already holds Shift, and no second
  // either-side press follows. The left key's release carries 1 too, and no either-side release
  // follows while the right key is down.
  EXPECT_EQ(Events(), (Seen{{kDown, kgeKeyRightShift, 1}, {kUp, kgeKeyLeftShift, 1}}));
  EXPECT_EQ(theKeyboard.GetModifierState(), 1u) << "the right side still holds Shift";
  theKeyboard.Apply({Key(kgeKeyRightShift, false)});
  // The last side to go up ends the either-side Shift. The order mirrors the press: the side's key
  // first, still with modifier 1, then the either-side key with 0.
  EXPECT_EQ(Events(), (Seen{{kUp, kgeKeyRightShift, 1}, {kUp, kgeKeyShift, 0}}));
  EXPECT_FALSE(theKeyboard.GetKeyDown(kgeKeyShift));
}

TEST(ISKeyboard, AReleasedKeyboardReadsEveryKeyUpAndTakesNothing) {
  ISKeyboard theKeyboard;
  theKeyboard.StartThread();
  // The flag is static and may still be set by a keyboard used earlier, so it is lowered before
  // the press that should raise it.
  ISKeyboard::sAnyKey = false;
  theKeyboard.Apply({Key(kgeKeyControl, true)});
  // Reads the flag and lowers it in one step; the last check can then tell that the stopped
  // keyboard did not raise it again.
  EXPECT_TRUE(ISKeyboard::sAnyKey.exchange(false));
  // Control is still down here. Stopping drops it without a release event, so the state falls from
  // 2 to 0.
  theKeyboard.StopThread();
  EXPECT_EQ(theKeyboard.GetModifierState(), 0u);
  theKeyboard.Apply({Key(kgeKeyShift, true)});
  EXPECT_EQ(theKeyboard.GetModifierState(), 0u);
  EXPECT_TRUE(theKeyboard.GetEvents().empty());
  EXPECT_FALSE(ISKeyboard::sAnyKey);
}

// The second press of a pair and whether it should complete a double. The first is always button 0
// at (100, 100), time 1000.
struct DoubleCase {
  const char* mName;
  GEInputEvent mSecond;
  bool mDouble;
};

class ISMouseDouble : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(ISMouseDouble, TwoNearPressesOfOneButtonSoonAfterAreADoublePress) {
  ISMouse theMouse;
  theMouse.StartThread();
  theMouse.Queue(Press(0, 100, 100, 1000));
  // Updating between the two presses makes the mouse remember the first one from one Update to the
  // next.
  theMouse.Update();
  theMouse.Queue(GetParam().mSecond);
  theMouse.Update();
  int theDoubles = 0;
  for (const ISMouseEvent& theEvent : theMouse.GetEvents()) theDoubles += theEvent.mKind == ISMouseEvent::kDoublePressed;
  EXPECT_EQ(theDoubles, GetParam().mDouble ? 1 : 0);
  // The button counts as down whether or not the press made a double.
  EXPECT_TRUE(theMouse.GetButtonDown(GetParam().mSecond.mButton));
}

// Near is 3 and 4 away on the two axes and 400 later. The time limit is inclusive: 1500 is 500
// after the first press and passes, 1501 does not. TooFar is only 100 later but 5 away on one
// axis, so distance alone rules it out.
INSTANTIATE_TEST_SUITE_P(Presses, ISMouseDouble,
                         ::testing::Values(DoubleCase{"Near", Press(0, 103, 96, 1400), true},
                                           DoubleCase{"AtTheTimeLimit", Press(0, 100, 100, 1500), true},
                                           DoubleCase{"TooLate", Press(0, 100, 100, 1501), false},
                                           DoubleCase{"TooFar", Press(0, 105, 100, 1100), false},
                                           DoubleCase{"OtherButton", Press(1, 100, 100, 1100), false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Presses at 10 and 20 make the double. The one at 30 is also near and soon after the second, but
// a completed pair is used up, so it would need a fourth press. Counting it against the second
// would give 2.
TEST(ISMouse, AThirdPressStartsANewPair) {
  ISMouse theMouse;
  theMouse.StartThread();
  for (uint32_t theTime : {10u, 20u, 30u}) theMouse.Queue(Press(0, 5, 5, theTime));
  theMouse.Update();
  int theDoubles = 0;
  for (const ISMouseEvent& theEvent : theMouse.GetEvents()) theDoubles += theEvent.mKind == ISMouseEvent::kDoublePressed;
  EXPECT_EQ(theDoubles, 1);
}

TEST(ISInputScript, ReadsStepsInPassOrder) {
  std::vector<ISScriptStep> theSteps;
  uint32_t theLine = 0;
  // The lines are out of order on purpose. Steps are sorted by pass, and the two of pass 5 keep
  // the order of their lines, click before type. The comment and the empty line give no step.
  ASSERT_EQ(ISInputScript::Parse("# test\n20 window close\n5 click 1 -3 40\n5 type hello world\n0 key 0x1c down\n\n",
                                 theSteps, theLine),
            keseOK);
  ASSERT_EQ(theSteps.size(), 4u);
  EXPECT_EQ(theSteps[0].mPass, 0u);
  // Key codes may be written in hexadecimal: 0x1c is 28.
  EXPECT_EQ(theSteps[0].mInput[0].mKey, 28u);
  ASSERT_EQ(theSteps[1].mInput.size(), 2u) << "a click is a press and a release";
  EXPECT_EQ(theSteps[1].mInput[0].mButton, 1u);
  EXPECT_EQ(theSteps[1].mInput[1].mKind, GEInputEvent::kButtonUp);
  // The text of a type step runs to the end of the line, spaces included.
  EXPECT_EQ(theSteps[2].mInput[0].mText, "hello world");
  EXPECT_TRUE(theSteps[3].mWindowEvent);
  EXPECT_EQ(theSteps[3].mWindow, kgeWindowEventClose);
}

class ISInputScriptRefusal : public ::testing::TestWithParam<const char*> {};

TEST_P(ISInputScriptRefusal, NamesTheBadLine) {
  std::vector<ISScriptStep> theSteps(1);
  uint32_t theLine = 0;
  // The good first line puts the bad one second, so the expected 2 shows that lines are counted
  // from 1 and that one bad line fails the whole text.
  EXPECT_EQ(ISInputScript::Parse(std::string("1 window close\n") + GetParam(), theSteps, theLine), keseCorruptData);
  EXPECT_EQ(theLine, 2u);
  EXPECT_EQ(theSteps.size(), 1u) << "nothing replaced";
}

// Covers numbers out of range (pass -1, key 0, key 256, 1001 frames), unknown words, missing
// arguments and words left over. A wait followed by spaces alone has no path, and 1e3 does not
// count as a number.
INSTANTIATE_TEST_SUITE_P(Lines, ISInputScriptRefusal,
                         ::testing::Values("x key 1 down", "-1 key 1 down", "10000001 key 1 down", "1 key 0 down",
                                           "1 key 256 down", "1 key 1 sideways", "1 key 1 down extra", "1 type",
                                           "1 click 5 0 0", "1 move 100001 0", "1 window fly", "1 dance",
                                           "1 move 1e3 0", "1 wait", "1 wait    ", "1 frames", "1 frames 0",
                                           "1 frames 1001", "1 frames 2 more"));

// A wait step holds the script, and the steps after it keep their distance
// in passes from it, until the file appears.
TEST(ISInputScript, WaitHoldsTheLaterStepsUntilTheFileExists) {
  // The process id keeps test processes running at the same time from releasing each other's wait.
  const std::filesystem::path theCue =
      std::filesystem::temp_directory_path() / ("orvane-script-cue-" + std::to_string(::getpid()));
  // A file left from an earlier run would end the wait at once.
  std::filesystem::remove(theCue);
  std::vector<ISScriptStep> theSteps;
  uint32_t theLine = 0;
  ASSERT_EQ(ISInputScript::Parse("1 key 2 down\n2 wait " + theCue.string() + "\n4 key 3 down\n", theSteps, theLine),
            keseOK);
  ASSERT_EQ(theSteps[1].mWaitPath, theCue.string());
  ISInputScript theScript;
  theScript.SetSteps(theSteps);
  // Events left in the shared queue would be taken for those of the first pass.
  GEClearInputEvents();
  std::vector<uint32_t> theKeysByPass;
  // Drains the queue after every pass, so each entry belongs to one pass: the first event's key,
  // or 0 for none.
  const auto RunPass = [&] {
    theScript.RunPass();
    std::vector<GEInputEvent> theEvents;
    GETakeInputEvents(theEvents);
    theKeysByPass.push_back(theEvents.empty() ? 0 : theEvents.front().mKey);
  };
  for (int i = 0; i < 10; ++i) RunPass();
  // Pass 0 is empty and pass 1 sends key 2. The third run reaches the wait, and the remaining runs
  // stay in pass 2. Without the wait, key 3 would come with the fifth run.
  EXPECT_EQ(theKeysByPass, (std::vector<uint32_t>{0, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(theScript.GetFinished());
  // The temporary stream closes at the end of this statement, so the file exists before the next
  // pass looks for it.
  std::ofstream(theCue) << "go\n";
  theKeysByPass.clear();
  for (int i = 0; i < 3; ++i) RunPass();
  // The first run finds the file and ends pass 2, the second is the empty pass 3, and the third
  // sends key 3 of pass 4.
  EXPECT_EQ(theKeysByPass, (std::vector<uint32_t>{0, 0, 3}));
  EXPECT_TRUE(theScript.GetFinished());
  std::filesystem::remove(theCue);
}

// A frames step holds the script until the window has presented that many
// frames after the step was reached; frames presented before do not count.
// Without a frame counter there is nothing to wait for.
TEST(ISInputScript, FramesHoldTheLaterStepsUntilThatManyFramesArePresented) {
  std::vector<ISScriptStep> theSteps;
  uint32_t theLine = 0;
  ASSERT_EQ(ISInputScript::Parse("1 key 2 down\n2 frames 2\n3 key 3 down\n", theSteps, theLine), keseOK);
  ASSERT_EQ(theSteps[1].mFrames, 2u);
  // Starts well above 2, so a script comparing the total instead of the growth would not wait at
  // all.
  uint64_t theFrames = 40;
  std::vector<uint32_t> theKeysByPass;
  ISInputScript theScript;
  // The frames are added after the script has run, so a run sees only those presented up to the
  // run before.
  const auto RunPass = [&](uint64_t inPresented) {
    theScript.RunPass();
    theFrames += inPresented;
    std::vector<GEInputEvent> theEvents;
    GETakeInputEvents(theEvents);
    theKeysByPass.push_back(theEvents.empty() ? 0 : theEvents.front().mKey);
  };
  theScript.SetSteps(theSteps);
  // The counter refers to theFrames, which is declared before the script and so outlives it.
  theScript.SetFrameCounter([&] { return theFrames; });
  GEClearInputEvents();
  for (uint64_t thePresented : std::initializer_list<uint64_t>{5, 5, 0, 0, 1, 0, 0, 1, 0, 0}) RunPass(thePresented);
  // The frames step is reached by the third run, at 50 frames; the ninth
  // run sees 52 and ends pass 2, so pass 3's key comes with the tenth.
  EXPECT_EQ(theKeysByPass, (std::vector<uint32_t>{0, 2, 0, 0, 0, 0, 0, 0, 0, 3}));
  EXPECT_TRUE(theScript.GetFinished());

  // Setting the steps again starts over at pass 0: key 2 comes with the second run once more. With
  // an empty counter the frames step ends in its own pass, and key 3 follows in the fourth run.
  theKeysByPass.clear();
  theScript.SetSteps(theSteps);
  theScript.SetFrameCounter({});
  for (int i = 0; i < 4; ++i) RunPass(0);
  EXPECT_EQ(theKeysByPass, (std::vector<uint32_t>{0, 2, 0, 3}));
}

}  // namespace

// A form's hot keys: the four events by phase (press, held, release, double
// press), groups that can be switched off or removed, and the listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/UIEvent.h"
#include "engine/ui/UIForm.h"

namespace {
/// Records its tag and the argument it was fired with.
class UIHotKeyLogEvent : public UIEvent {
 public:
  UIHotKeyLogEvent(std::vector<std::string>& ioLog, std::string inTag) : mLog(ioLog), mTag(std::move(inTag)) {}
  int32_t ProcessEvent(UIForm*, uintptr_t inArgument) override {
    mLog.push_back(mTag + std::to_string(inArgument));
    return kuieDone;
  }

 private:
  std::vector<std::string>& mLog;
  std::string mTag;
};

class UIHotKeyFixture : public ::testing::Test {
 protected:
  UIHotKeyFixture() : mForm(nullptr, UIFormRecord{}) {}
  /// Binds key inKey with a shift modifier or none, its four events tagged
  /// with inTag, in group inGroup.
  void Bind(uint32_t inKey, bool inShift, const std::string& inTag, uint32_t inGroup) {
    std::array<UIEvent*, 4> theEvents{};
    const char* thePhases[] = {"press", "held", "release", "double"};
    for (size_t i = 0; i < theEvents.size(); ++i) theEvents[i] = new UIHotKeyLogEvent(mLog, inTag + thePhases[i] + ":");
    mForm.AddHotKey(inKey, inShift ? 225u : kuiNoKey, kuiNoKey, kuiNoKey, theEvents[0], theEvents[1], theEvents[2],
                    theEvents[3], inGroup);
    for (UIEvent* theEvent : theEvents) theEvent->Dereference();
  }
  UIForm mForm;
  std::vector<std::string> mLog;
};
}  // namespace

TEST_F(UIHotKeyFixture, EachPhaseFiresItsOwnEventWithTheGroup) {
  Bind(30, false, "a-", 4);
  mForm.KeyPressed(30, 0);
  EXPECT_EQ(mLog, (std::vector<std::string>{"a-press:4"}));
  mForm.UpdateHeldHotKeys([](uint32_t inKey) { return inKey == 30; }, 0);
  mForm.UpdateHeldHotKeys([](uint32_t) { return false; }, 0);
  mForm.KeyReleased(30, 0);
  EXPECT_EQ(mLog, (std::vector<std::string>{"a-press:4", "a-held:4", "a-release:4"}));
}

TEST_F(UIHotKeyFixture, ASecondPressSoonAfterIsADoublePressAndAThirdStartsAgain) {
  Bind(2, false, "g-", 0);
  for (int i = 0; i < 3; ++i) mForm.KeyPressed(2, 0);
  EXPECT_EQ(mLog, (std::vector<std::string>{"g-press:0", "g-press:0", "g-double:0", "g-press:0"}));
}

TEST_F(UIHotKeyFixture, ModifiersMatchExactlyAndAReleaseAnswersThePressedBindingWhateverItsModifiers) {
  Bind(2, false, "plain-", 0);
  Bind(2, true, "shift-", 0);
  mForm.KeyPressed(2, 1);
  mForm.KeyReleased(2, 0);
  mForm.KeyPressed(2, 0);
  mForm.KeyReleased(2, 1);
  EXPECT_EQ(mLog, (std::vector<std::string>{"shift-press:0", "shift-release:0", "plain-press:0", "plain-release:0"}));
  // A release whose press went to another form answers every binding.
  mLog.clear();
  mForm.KeyReleased(2, 0);
  EXPECT_EQ(mLog, (std::vector<std::string>{"plain-release:0", "shift-release:0"}));
}

TEST_F(UIHotKeyFixture, ADisabledGroupIsSilentUntilEnabledAndRemovalDropsIt) {
  Bind(30, false, "zero-", 0);
  Bind(31, false, "one-", 1);
  mForm.SetHotKeyGroupEnabled(1, false);
  EXPECT_FALSE(mForm.KeyPressed(31, 0));
  Bind(32, false, "late-", 1);  // bound into a switched-off group: off too
  EXPECT_FALSE(mForm.KeyPressed(32, 0));
  EXPECT_TRUE(mLog.empty());
  mForm.SetHotKeyGroupEnabled(1, true);
  EXPECT_TRUE(mForm.KeyPressed(32, 0));
  mForm.RemoveHotKeyGroup(0);
  EXPECT_FALSE(mForm.KeyPressed(30, 0));
  EXPECT_EQ(mLog, (std::vector<std::string>{"late-press:1"}));
  EXPECT_EQ(mForm.OutputHotKeys(), (std::vector<std::string>{"key 31 group 1", "key 32 group 1"}));
}

// The credits: the scrolling time a translation gives, and the form's
// lines and keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/ui/KDUIECredits.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"

namespace {
// The text has to be a positive whole number that fits 32 bits, with nothing but spaces around it.
// "12 seconds" is not read as 12, and 99999999999999 is above 4294967295, so both take the
// default, as do "0" and "-5".
TEST(KDCreditsScrollTime, NonNumbersTakeTheDefault) {
  struct Case {
    const char* mText;
    uint32_t mTime;
  };
  for (const Case& theCase : {Case{"90000", 90000}, Case{"  1500 ", 1500}, Case{"", kkdcrDefaultTime},
                              Case{"abc", kkdcrDefaultTime}, Case{"0", kkdcrDefaultTime}, Case{"-5", kkdcrDefaultTime},
                              Case{"12 seconds", kkdcrDefaultTime}, Case{"99999999999999", kkdcrDefaultTime}}) {
    EXPECT_EQ(KDCreditsScrollTime(theCase.mText), theCase.mTime) << "\"" << theCase.mText << "\"";
  }
}

// Form 44 has the label that the credits fill, and form 90 lies beneath it as the place to return
// to.
constexpr const char* kCreditsForms = R"(<forms>
  <form id="44" name="Credits"><control type="label" id="0" rect="100 40 600 520"/></form>
  <form id="90" name="Sample"/>
</forms>)";

class KDUIECreditsTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return kCreditsForms; }
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mStrings.SetString(kkdcrTimeString, UWideString("not a number"));
    mStrings.SetString(kkdcrFirstLine, UWideString("Orvane"));
    // The line between the two is left unset on purpose of the check below: it must show as an
    // empty line rather than be skipped.
    mStrings.SetString(kkdcrFirstLine + 2, UWideString("a/b"));
    gResource = &mStrings;
  }
  void TearDown() override {
    gResource = nullptr;
    KDUIManagerFixture::TearDown();
  }
  UResourceFile mStrings;
};

TEST_F(KDUIECreditsTest, OpenFillsTheLinesAndEscapeLeaves) {
  Manager().Push(Form(90), true);
  auto* const theOpen = new KDUIEOpenInGameCredits();
  Form(44)->SetFormOpenEvent(theOpen);
  Manager().Push(Form(44), true);
  EXPECT_EQ(theOpen->GetScrollTime(), kkdcrDefaultTime);
  theOpen->Dereference();
  const std::string& theText = Form(44)->GetControl<UITextLabel>(kkdcrLabel)->GetText();
  // The slash in "a/b" comes out doubled in the label's text.
  EXPECT_EQ(theText.rfind("Orvane\n\na//b\n", 0), 0u);
  // Each string number from the first line up to, but not including, kkdcrLastLine adds one line
  // break, whether or not it has a text.
  EXPECT_EQ(static_cast<size_t>(std::count(theText.begin(), theText.end(), '\n')), size_t{kkdcrLastLine - kkdcrFirstLine});
  EXPECT_EQ(Form(44)->GetHotKeyCount(), 2u);
  EXPECT_TRUE(Form(44)->KeyPressed(1, 0));
  EXPECT_EQ(Manager().GetCurrentForm(), Form(90));
}

TEST_F(KDUIECreditsTest, TheLinesRollForTheTranslatedTimeAndTheRollsEndLeaves) {
  mStrings.SetString(kkdcrTimeString, UWideString("3000"));
  Manager().Push(Form(90), true);
  auto* const theOpen = new KDUIEOpenInGameCredits();
  Form(44)->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  Manager().Push(Form(44), true);
  auto* const theLabel = Form(44)->GetControl<UITextLabel>(kkdcrLabel);
  ASSERT_TRUE(theLabel->IsScrolling());
  // The first tick sets the start of the roll, so 3000 from the resource runs from 100 to 3100. At
  // 3099 the credits are still up, and the tick at 3100 closes them.
  theLabel->Tick(100, {});
  theLabel->Tick(1600, {});
  EXPECT_GT(theLabel->GetScrollOffset(), 0.0f);
  theLabel->Tick(3099, {});
  EXPECT_EQ(Manager().GetCurrentForm(), Form(44));
  theLabel->Tick(3100, {});
  EXPECT_EQ(Manager().GetCurrentForm(), Form(90));
}
}  // namespace

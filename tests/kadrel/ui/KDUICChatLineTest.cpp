// The chat lines and the game form's chat column: timing and fade, cutting
// to the line, continuation lines, and game messages reaching the column.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/tm/TMClock.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UIStringMetrics.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUIChatColumn.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace {
/// Lines 14 pixels high at 10 pixels a text: 5.5 pixels a character, so a
/// line of 110 pixels holds 20 characters.
UIControlRecord ChatRecord(uint32_t inID) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = KDUICChatLine::kControlType;
  theRecord.mPixelHeight = 10;
  return theRecord;
}

std::u32string U32(const std::string& inText) { return UIMarkup::DecodeUTF8(inText); }
std::string U8(const std::u32string& inText) { return UIMarkup::EncodeUTF8(inText); }
}  // namespace

class KDUICChatLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TMSetClock(&mClock);
    mClock.SetMilliseconds(1000);
    mForm = std::make_unique<UIForm>(nullptr, UIFormRecord{});
    for (uint32_t i = 0; i < 4; ++i) {
      auto* theLine = new KDUICChatLine(mForm.get(), ChatRecord(10 + i), {0.0f, 14.0f * static_cast<float>(i), 110.0f, 14.0f});
      mForm->AddControl(theLine);
      mLines.push_back(theLine);
    }
    mColumn.SetLines(mLines);
  }
  void TearDown() override { TMSetClock(nullptr); }
  /// The texts the column shows, top first ("-" for a hidden line).
  std::vector<std::string> Shown() const {
    std::vector<std::string> theTexts;
    for (const KDUICChatLine* theLine : mLines) {
      theTexts.push_back(theLine->GetVisible() ? theLine->GetName() + "|" + U8(theLine->GetMessage()) : "-");
    }
    return theTexts;
  }

  TMManualClock mClock;
  std::unique_ptr<UIForm> mForm;
  std::vector<KDUICChatLine*> mLines;  ///< owned by the form
  KDUIChatColumn mColumn;
};

TEST_F(KDUICChatLineTest, StringCutOffCountsWhatFits) {
  EXPECT_EQ(UIGetStringCutOffIndex(U32("abcdefghij"), 10, 55.0f), 10u);
  EXPECT_EQ(UIGetStringCutOffIndex(U32("abcdefghij"), 10, 54.9f), 9u);
  EXPECT_EQ(UIGetStringCutOffIndex(U32("abc\ndef"), 10, 500.0f), 3u) << "a line break ends the line";
  EXPECT_EQ(UIGetStringCutOffIndex(U32("abc"), 10, 5.0f), 0u);
  EXPECT_EQ(UIGetStringCutOffIndex(U32("abc"), 10, -20.0f), 0u);
  EXPECT_FLOAT_EQ(UIGetStringWidth("h\xC3\xA9llo", 10), 27.5f) << "characters, not bytes";
}

TEST_F(KDUICChatLineTest, ZeroDurationIsGoneByTheNextFrame) {
  KDUICChatLine& theLine = *mLines[3];
  EXPECT_EQ(theLine.SetMessage({}, "", "", U32("hello"), 0, false), 5u);
  EXPECT_TRUE(theLine.GetVisible());
  mClock.AdvanceMilliseconds(16);
  UIDrawList theItems;
  theLine.CopyData(theItems);
  EXPECT_TRUE(theItems.empty());
  theLine.Update();
  EXPECT_EQ(theLine.GetDisplayMode(), 0u) << "a hidden line takes no clicks";
}

TEST_F(KDUICChatLineTest, OpaqueUntilTheLastSecondThenFades) {
  KDUICChatLine& theLine = *mLines[3];
  theLine.SetMessage({}, "", "", U32("hello"), 3000, false);
  struct Step {
    uint32_t mAt;  ///< ms since the message
    float mOpacity;
  };
  uint32_t theNow = 0;
  for (const Step& theStep : {Step{0, 1.0f}, Step{1999, 1.0f}, Step{2000, 1.0f}, Step{2500, 0.5f}, Step{2900, 0.1f},
                              Step{3000, 0.0f}}) {
    mClock.AdvanceMilliseconds(theStep.mAt - theNow);
    theNow = theStep.mAt;
    EXPECT_NEAR(theLine.GetOpacity(), theStep.mOpacity, 1e-4f) << "at " << theStep.mAt << " ms";
  }
  mClock.SetMilliseconds(1000 + 2500);
  UIDrawList theItems;
  theLine.CopyData(theItems);
  ASSERT_FALSE(theItems.empty());
  for (const UIDrawItem& theItem : theItems) {
    if (theItem.mKind == UIDrawItem::kText) EXPECT_NEAR(theItem.mColour.mAlpha, 0.5f, 1e-4f);
  }
}

TEST_F(KDUICChatLineTest, LongMessageContinuesWithoutItsLineBreak) {
  // 20 characters fit a line; the name takes 5 of the first.
  EXPECT_EQ(mColumn.AddMessage({1, 0, 0, 1}, "Rinna", "", "0123456789abcdefghij\nKLMN", 5000, false), 3u);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"-", "Rinna|0123456789abcde", "|fghij", "|KLMN"}));
}

TEST_F(KDUICChatLineTest, ColumnScrollsAndKeepsTheTimeLeft) {
  mColumn.AddMessage({}, "", "", "first", 3000, false);
  mClock.AdvanceMilliseconds(1000);
  mColumn.AddMessage({}, "", "", "second", 3000, false);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"-", "-", "|first", "|second"}));
  EXPECT_EQ(mLines[2]->GetTimeLeft(), 2000u) << "a scrolled line keeps its own time";
  mClock.AdvanceMilliseconds(2000);
  mColumn.Update();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"-", "-", "-", "|second"}));
}

TEST_F(KDUICChatLineTest, AHeldColumnsTimeStandsStillAndAMessageMeanwhileKeepsItsWholeTime) {
  mColumn.AddMessage({}, "", "", "first", 3000, false);
  mClock.AdvanceMilliseconds(1000);
  mColumn.SetHeld(true);
  mClock.AdvanceMilliseconds(60000);
  mColumn.Update();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"-", "-", "-", "|first"})) << "held a minute, not run out";
  EXPECT_EQ(mLines[3]->GetTimeLeft(), 2000u);
  mColumn.AddMessage({}, "", "", "second", 3000, false);
  EXPECT_EQ(mLines[2]->GetTimeLeft(), 2000u) << "scrolled while held, it keeps what it had";
  EXPECT_EQ(mLines[3]->GetTimeLeft(), 3000u) << "came while held: all its time";
  EXPECT_NEAR(mLines[3]->GetOpacity(), 1.0f, 1e-4f);
  mColumn.SetHeld(true);
  mColumn.SetHeld(false);
  mColumn.SetHeld(false);
  mClock.AdvanceMilliseconds(1999);
  mColumn.Update();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"-", "-", "|first", "|second"}));
  mClock.AdvanceMilliseconds(1);
  mColumn.Update();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"-", "-", "-", "|second"})) << "its time runs from the release";
  mClock.AdvanceMilliseconds(1000);
  mColumn.Update();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"-", "-", "-", "-"}));
  // A line hidden while held does not come back on the release.
  mColumn.AddMessage({}, "", "", "third", 500, false);
  mColumn.SetHeld(true);
  mLines[3]->Hide();
  mColumn.SetHeld(false);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"-", "-", "-", "-"}));
}

TEST_F(KDUICChatLineTest, WhatNoLineCanTakeIsDropped) {
  // A line narrower than one character takes nothing, ever: the column
  // places one empty line and stops, rather than scrolling without end.
  auto* theNarrow = new KDUICChatLine(mForm.get(), ChatRecord(30), {0.0f, 100.0f, 3.0f, 14.0f});
  mForm->AddControl(theNarrow);
  KDUIChatColumn theColumn;
  theColumn.SetLines({theNarrow});
  EXPECT_EQ(theColumn.AddMessage({}, "", "", "abc", 1000, false), 1u);
  // A name wider than the line: its first line takes nothing and the
  // message follows on the lines below.
  EXPECT_EQ(mColumn.AddMessage({}, "AVeryLongPlayerNameIndeed", "", "hello", 1000, false), 2u);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"-", "-", "AVeryLongPlayerNameIndeed|", "|hello"}));
}

TEST_F(KDUICChatLineTest, PeerTextShowsLiterally) {
  auto* theWide = new KDUICChatLine(mForm.get(), ChatRecord(31), {0.0f, 100.0f, 400.0f, 14.0f});
  mForm->AddControl(theWide);
  KDUICChatLine& theLine = *theWide;
  theLine.SetMessage({0, 1, 0, 1}, "Ka/r255/g0/b0#i", "/r0/g0/b255#[all] ", U32("look //here /fd"), 2000, false);
  UIDrawList theItems;
  theLine.CopyData(theItems);
  std::string theText;
  std::vector<UIColour> theColours;
  for (const UIDrawItem& theItem : theItems) {
    if (theItem.mKind != UIDrawItem::kText) continue;
    theText += theItem.mText;
    theColours.push_back(theItem.mColour);
  }
  EXPECT_EQ(theText, "Ka/r255/g0/b0#i[all] look //here /fd");
  ASSERT_EQ(theColours.size(), 3u);
  EXPECT_EQ(theColours[0], (UIColour{0, 1, 0, 1})) << "the name in its colour";
  EXPECT_EQ(theColours[1], (UIColour{0, 0, 1, 1})) << "the prefix's own markup";
}

/// The game form takes the interface thread's game messages into its chat
/// lines, the sender's name in the message's colour.
class KDUICChatLineGameFormTest : public KDGameFormFixture {};

TEST_F(KDUICChatLineGameFormTest, GameMessagesReachTheFormsChatColumn) {
  std::vector<KDUICChatLine*> theLines;
  for (uint32_t i = 0; i < 3; ++i) {
    // Added bottom first: the column orders its lines by their place.
    auto* theLine = new KDUICChatLine(mForm.get(), ChatRecord(462 - i), {200.0f, 500.0f - 14.0f * static_cast<float>(i), 400.0f, 14.0f});
    mForm->AddControl(theLine);
    theLines.push_back(theLine);
  }
  ASSERT_EQ(gGameFormOperations != nullptr ? gGameFormOperations->GetForm() : nullptr, mForm.get());
  KDGameMessageRecord theRecord;
  theRecord.mRed = 0.0f;
  theRecord.mSender = UWideString("Tovi");
  theRecord.mExtraText = UWideString("gg /r255/g0/b0#");
  theRecord.mDisplayTime = 4000;
  gGameFormOperations->AddGameMessage(theRecord);
  theRecord.mSender = UWideString();
  theRecord.mExtraText = UWideString("Not enough gold.");
  gGameFormOperations->AddGameMessage(theRecord);
  EXPECT_FALSE(theLines[2]->GetVisible()) << "the top line";
  EXPECT_EQ(theLines[1]->GetName(), "Tovi");
  EXPECT_EQ(U8(theLines[1]->GetMessage()), "gg /r255/g0/b0#");
  EXPECT_EQ(U8(theLines[0]->GetMessage()), "Not enough gold.");
  mForm->Update();
  EXPECT_TRUE(theLines[0]->IsShown());
  // A screen over the game form holds its messages; back on the form,
  // their time runs again.
  mForm->Deactivate();
  EXPECT_TRUE(theLines[0]->IsHeld());
  mForm->Activate();
  EXPECT_FALSE(theLines[0]->IsHeld());
}

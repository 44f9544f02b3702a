// The blink and literal markup: how the reader splits it, how a text from
// outside is escaped into a literal, and how a label draws blinking text in
// the lit and the dark half of a blink.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIMarkup.h"

namespace {
/// inText's spans as "text" (a picture as "[name]"), a blinking one
/// starred, joined by "|", lines by "\n".
std::string Shape(const std::string& inText) {
  std::string theShape;
  bool theFirstLine = true;
  for (const UIMarkupLine& theLine : UIMarkup::Parse(inText, UIColour{1, 1, 1, 1})) {
    if (!theFirstLine) theShape += '\n';
    theFirstLine = false;
    std::string theJoined;
    for (const UIMarkupSpan& theSpan : theLine.mSpans) {
      if (!theJoined.empty()) theJoined += '|';
      if (theSpan.mBlink) theJoined += '*';
      theJoined += theSpan.mPicture.empty() ? theSpan.mText : "[" + theSpan.mPicture + "]";
    }
    theShape += theJoined;
  }
  return theShape;
}

struct MarkupCase {
  std::string mText;
  std::string mShape;
};

class UIMarkupBlinkAndLiteral : public testing::TestWithParam<MarkupCase> {};

TEST_P(UIMarkupBlinkAndLiteral, SplitsAsShown) { EXPECT_EQ(Shape(GetParam().mText), GetParam().mShape) << GetParam().mText; }

INSTANTIATE_TEST_SUITE_P(
    Cases, UIMarkupBlinkAndLiteral,
    testing::Values(MarkupCase{"/bk5", "*5"},                              // the idle-citizen count
                    MarkupCase{"a/bkb/r255/g0/b0#c/fdd", "a|*b|*c|d"},     // to "/fd", through a colour
                    MarkupCase{"/bk/t[p]x", "*[p]|*x"},                    // a picture blinks too
                    MarkupCase{"//bk5", "/bk5"},                           // escaped: text
                    MarkupCase{"/bk/np[b1]", "*b1"},                       // an unread chat window
                    MarkupCase{"/np[/r255/g0/b0#x/t[p]]", "/r255/g0/b0#x/t[p]"},
                    MarkupCase{"/np[/bk]z", "/bkz"},                       // no blink from inside
                    MarkupCase{"/np[a/]b]c", "a]bc"},                      // an escaped "]" does not end it
                    MarkupCase{"/np[x//y]", "x/y"},
                    MarkupCase{"/np[a]/bkc", "a|*c"},                      // markup again after the "]"
                    MarkupCase{"/np[open/fd/bk", "open/fd/bk"},            // unclosed: to the end
                    MarkupCase{"/np[ab\nc/bkd", "ab\nc|*d"},               // ... of its line only
                    MarkupCase{"x/]y", "x/]y"}));                         // "/]" is an escape only in a literal

TEST(UIMarkupLiteral, OutsideTextShowsAsItIsAndEndsOnlyWhereItShould) {
  for (const std::string theName : {"a]b", "]]", "/bk", "x/np[y]z", "//r255/g0/b0#", "/t[p]", "/", "end/", "a/]b"}) {
    const std::string theLiteral = UIMarkup::Literal(theName);
    EXPECT_FALSE(UIMarkup::HasBlink(theLiteral)) << theName;
    // A chat-window button: the name is the whole literal, the text after
    // it stays markup.
    EXPECT_EQ(UIMarkup::StripMarkup(theLiteral + "/r1/g2/b3#tail"), theName + "tail");
    EXPECT_EQ(Shape("/bk" + theLiteral), "*" + theName);
    EXPECT_EQ(UIMarkup::StripMarkup(UIMarkup::Escape(theName)), theName) << "the plain escape is unchanged";
  }
}

/// The texts a label draws at its current blink phase, with their left edge.
std::vector<std::pair<std::string, float>> DrawnTexts(const UIControl& inControl) {
  UIDrawList theItems;
  inControl.CopyData(theItems);
  std::vector<std::pair<std::string, float>> theTexts;
  for (const UIDrawItem& theItem : theItems) {
    if (theItem.mKind == UIDrawItem::kText) theTexts.emplace_back(theItem.mText, theItem.mRectangle.mLeft);
  }
  return theTexts;
}
}  // namespace

TEST(UIMarkupBlinkDrawing, BlinkingTextIsLeftOutInTheDarkHalfAndRedrawnAsThePhaseTurns) {
  UIControlRecord theRecord;
  theRecord.mPixelHeight = 10;
  UITextLabel theLabel(nullptr, theRecord, {0, 0, 200, 20});
  theLabel.SetText("idle /bk5/fd now");
  const auto theLit = DrawnTexts(theLabel);
  ASSERT_EQ(theLit.size(), 3u);
  EXPECT_EQ(theLit[1].first, "5");
  struct Moment {
    uint32_t mNow;
    bool mLit;
    bool mRedrawn;  ///< the phase turned since the moment before
  };
  for (const Moment& theMoment : {Moment{0, true, false}, Moment{499, true, false}, Moment{500, false, true},
                                  Moment{999, false, false}, Moment{1000, true, true}, Moment{1500, false, true}}) {
    theLabel.ClearDirty();
    theLabel.UpdateTextBlink(theMoment.mNow);
    EXPECT_EQ(theLabel.GetDirty(), theMoment.mRedrawn) << theMoment.mNow;
    const auto theDrawn = DrawnTexts(theLabel);
    if (theMoment.mLit) {
      EXPECT_EQ(theDrawn, theLit) << theMoment.mNow;
    } else {
      // The rest keeps its place.
      EXPECT_EQ(theDrawn, (std::vector<std::pair<std::string, float>>{theLit[0], theLit[2]})) << theMoment.mNow;
    }
  }
  // Text that stops blinking is drawn whole and not redrawn for the phase.
  theLabel.SetText("idle 5");
  theLabel.ClearDirty();
  theLabel.UpdateTextBlink(2000);
  EXPECT_FALSE(theLabel.GetDirty());
  ASSERT_EQ(DrawnTexts(theLabel).size(), 1u);
  // A button blinks its text the same way.
  UIButton theButton(nullptr, theRecord, {0, 0, 80, 20});
  theButton.SetText("/bk/np[b1]");
  theButton.UpdateTextBlink(500);
  EXPECT_TRUE(DrawnTexts(theButton).empty());
  theButton.UpdateTextBlink(1000);
  EXPECT_EQ(DrawnTexts(theButton).size(), 1u);
}

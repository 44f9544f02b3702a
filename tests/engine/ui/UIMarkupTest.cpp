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

namespace {
/// inText's first line in words: vertical place, background and part,
/// column frame, then each span as "text@column/width".
std::string RowShape(const std::string& inText) {
  const std::vector<UIMarkupLine> theLines = UIMarkup::Parse(inText, UIColour{});
  const UIMarkupLine& theLine = theLines.front();
  const UIRectangle& r = theLine.mBackSource;
  std::string theShape = theLine.mVertical == UIMarkupVertical::kCentre   ? "c"
                         : theLine.mVertical == UIMarkupVertical::kBottom ? "b"
                                                                           : "t";
  theShape += " [" + theLine.mBackPicture + " " + std::to_string(static_cast<int>(r.mLeft)) + "," +
              std::to_string(static_cast<int>(r.mTop)) + "," + std::to_string(static_cast<int>(r.mWidth)) + "," +
              std::to_string(static_cast<int>(r.mHeight)) + "] " + std::to_string(theLine.mColumnsFrom) + ".." +
              std::to_string(theLine.mColumnsTo);
  for (const UIMarkupSpan& theSpan : theLine.mSpans) {
    theShape += " " + (theSpan.mPicture.empty() ? theSpan.mText : "{" + theSpan.mPicture + "}") + "@" +
                std::to_string(theSpan.mColumn) + "/" + std::to_string(theSpan.mColumnWidth);
  }
  return theShape;
}
}  // namespace

TEST(UIMarkupRows, ListRowCommandsAreReadAndNeverShownAsText) {
  struct Case {
    const char* mText;
    const char* mShape;
  };
  for (const Case& theCase : {
           // A player's row: a bordered row, an icon left of the columns, a name and a rating.
           Case{"/avc/tb[tb]r0#0#64#32#/t[ic]/fp28#1200#/r255/g255/b255#/co0#/cw70#/al/np[ann]/co70#/ar/cw30#(12)",
                "c [tb 0,0,64,32] 28..1200 {ic}@-1/-1 ann@0/70 (12)@70/30"},
           Case{"/avb/tb[tb]x", "b [tb 0,0,0,0] 0..-1 x@-1/-1"},           // all of the picture
           Case{"/avt/tb[tb]r1#2#x", "t [tb 0,0,0,0] 0..-1 r1#2#x@-1/-1"},  // an unfinished part is text
           Case{"/tb[tb\n]x", "t [ 0,0,0,0] 0..-1 /tb[tb@-1/-1"},          // not across lines
           // A width lasts to the next column; out of range or unfinished it is text.
           Case{"/co10#/cw50#a/r1/g2/b3#b/co60#c", "t [ 0,0,0,0] 0..-1 a@10/50 b@-1/50 c@60/-1"},
           Case{"/cw101#x/fp1#y/avq", "t [ 0,0,0,0] 0..-1 /cw101#x/fp1#y/avq@-1/-1"},
           Case{"/np[/avc/cw5#]", "t [ 0,0,0,0] 0..-1 /avc/cw5#@-1/-1"},  // a peer's name stays literal
       }) {
    EXPECT_EQ(RowShape(theCase.mText), theCase.mShape) << theCase.mText;
  }
  // A width does not reach the next line.
  const std::vector<UIMarkupLine> theLines = UIMarkup::Parse("/cw40#a\nb", UIColour{});
  ASSERT_EQ(theLines.size(), 2u);
  EXPECT_EQ(theLines[1].mSpans.at(0).mColumnWidth, -1);
}

TEST(UIMarkupRows, AListRowLaysItsColumnsInItsFrameOverItsBackground) {
  UIControlRecord theRecord;
  theRecord.mPixelHeight = 10;
  theRecord.mBackColour = UIColour{0, 0, 0, 1};
  UIListBox theList(nullptr, theRecord, {100, 50, 228, 40});
  theList.AppendLine("/avc/tb[tb]r0#0#64#32#/t[ic]/fp28#1200#/co0#/cw50#averyveryverylongname/co50#/ar/cw50#(12)");
  theList.AppendLine("plain");
  theList.SetCurrentSelection(0);
  UIDrawList theItems;
  theList.CopyData(theItems);
  // The list's back, then the row's background, the selection over it, the
  // icon and the texts.
  ASSERT_GE(theItems.size(), 6u);
  const UIDrawItem& theBack = theItems[1];
  EXPECT_EQ(theBack.mKind, UIDrawItem::kPicture);
  EXPECT_EQ(theBack.mPicture, "tb");
  EXPECT_EQ(theBack.mSource, (UIRectangle{0, 0, 64, 32}));
  EXPECT_EQ(theBack.mColour, theRecord.mBackColour);
  const float theRowHeight = 14.0f;  // a list's row: its font's height and 4
  EXPECT_EQ(theBack.mRectangle.mHeight, theRowHeight);
  EXPECT_EQ(theItems[2].mKind, UIDrawItem::kRectangle);  // the selection
  EXPECT_EQ(theItems[3].mPicture, "ic");
  EXPECT_EQ(theItems[3].mRectangle.mLeft, 100.0f);
  // Centred in the row: the row is 2 pixels taller than a line.
  EXPECT_EQ(theItems[3].mRectangle.mTop, 50.0f + (theRowHeight - 12.0f) / 2.0f);
  // The columns split the 200 pixels right of the icon's 28.
  const UIDrawItem& theName = theItems[4];
  EXPECT_EQ(theName.mRectangle.mLeft, 128.0f);
  EXPECT_LE(theName.mRectangle.mLeft + theName.mRectangle.mWidth, 228.0f);
  EXPECT_EQ(theName.mText.rfind("avery", 0), 0u);
  EXPECT_LT(theName.mText.size(), std::string("averyveryverylongname").size());
  const UIDrawItem& theRating = theItems[5];
  EXPECT_EQ(theRating.mText, "(12)");
  EXPECT_FLOAT_EQ(theRating.mRectangle.mLeft + theRating.mRectangle.mWidth, 328.0f);
  // No row text holds a command.
  for (const UIDrawItem& theItem : theItems) EXPECT_EQ(theItem.mText.find('/'), std::string::npos) << theItem.mText;
}

namespace {
/// The draw items from inFirst on, in drawing order: a picture as "[name]",
/// a text as itself, the list's selection as "#" and any other rectangle as
/// "_", joined by blanks.
std::string DrawnOrder(const UIDrawList& inItems, size_t inFirst) {
  std::string theOrder;
  for (size_t i = inFirst; i < inItems.size(); ++i) {
    const UIDrawItem& theItem = inItems[i];
    if (!theOrder.empty()) theOrder += ' ';
    if (theItem.mKind == UIDrawItem::kPicture) theOrder += "[" + theItem.mPicture + "]";
    else if (theItem.mKind == UIDrawItem::kText) theOrder += theItem.mText;
    else theOrder += theItem.mColour == (UIColour{0.3f, 0.3f, 0.5f, 1.0f}) ? "#" : "_";
  }
  return theOrder;
}
}  // namespace

// The form's draw list already holds the controls drawn before; rows with
// backgrounds and a selection add theirs after them, each under what stands
// on it, and leave the items already there as they were. The list is full to
// its capacity each time, so that an item put past its end is caught.
TEST(UIMarkupRows, RowItemsFollowTheItemsAlreadyInTheDrawListInDrawingOrder) {
  struct Case {
    size_t mBefore;       ///< items already in the list
    int32_t mSelection;   ///< the selected row, or -1
    const char* mOrder;   ///< what the list box adds
  };
  for (const Case& theCase : {
           Case{0, -1, "_ [a] x y [c] z"},
           Case{1, 0, "_ [a] # x y [c] z"},      // over a row's background
           Case{5, 1, "_ [a] x # y [c] z"},      // a row with none: over the list's back
           Case{64, 2, "_ [a] x y [c] # z"},
           Case{63, 2, "_ [a] x y [c] # z"},
       }) {
    UIControlRecord theRecord;
    theRecord.mPixelHeight = 10;
    theRecord.mBackColour = UIColour{0, 0, 0, 1};
    UIListBox theList(nullptr, theRecord, {0, 0, 200, 100});
    for (const char* theLine : {"/tb[a]x", "y", "/avc/tb[c]r0#0#8#8#z"}) theList.AppendLine(theLine);
    theList.SetCurrentSelection(theCase.mSelection);
    UIDrawList theItems;
    for (size_t i = 0; i < theCase.mBefore; ++i) {
      UIDrawItem theEarlier;
      theEarlier.mKind = UIDrawItem::kText;
      theEarlier.mText = "earlier control " + std::to_string(i) + " with a text too long to be kept in place";
      theItems.push_back(std::move(theEarlier));
    }
    theItems.shrink_to_fit();
    theList.CopyData(theItems);
    EXPECT_EQ(DrawnOrder(theItems, theCase.mBefore), theCase.mOrder) << theCase.mBefore;
    for (size_t i = 0; i < theCase.mBefore; ++i) {
      EXPECT_EQ(theItems[i].mText, "earlier control " + std::to_string(i) + " with a text too long to be kept in place");
    }
  }
  // Text of several lines lays all its lines' backgrounds first, then what
  // stands on them.
  UIControlRecord theRecord;
  theRecord.mPixelHeight = 10;
  theRecord.mBackColour = UIColour{0, 0, 0, 0};
  UITextLabel theLabel(nullptr, theRecord, {0, 0, 200, 40});
  theLabel.SetText("/tb[a]one\nplain\n/tb[c]three");
  UIDrawList theItems;
  theLabel.CopyData(theItems);
  EXPECT_EQ(DrawnOrder(theItems, 0), "[a] [c] one plain three");
}

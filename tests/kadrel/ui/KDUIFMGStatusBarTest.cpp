// The command panel's bar control and the notice list: what they draw, the
// bar's press offset, the log's click that lets go of the mouse, and both
// made by the factory for the sample game form.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/UIForm.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/ui/KDUIFMGErrorLog.h"
#include "kadrel/ui/KDUIFMGStatusBar.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"

namespace {
// The whole file goes into one string. A file that cannot be opened gives an empty string and no
// error here, so a wrong source directory shows up only in the asserts of the tests.
std::string StatusBarSampleForms() {
  std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/data/ui/forms.xml");
  std::ostringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

/// The text items of inItems whose text is inText, in drawing order.
std::vector<UIDrawItem> TextItems(const UIDrawList& inItems, const std::string& inText) {
  std::vector<UIDrawItem> theFound;
  for (const UIDrawItem& theItem : inItems) {
    if (theItem.mKind == UIDrawItem::kText && theItem.mText == inText) theFound.push_back(theItem);
  }
  return theFound;
}

// Colour is not compared, so callers tell the bar's parts apart by place: the control's own
// rectangle stands for the frame, the bar rectangle for the ground or a full fill.
bool HasRectangle(const UIDrawList& inItems, const UIRectangle& inRectangle) {
  for (const UIDrawItem& theItem : inItems) {
    if (theItem.mKind == UIDrawItem::kRectangle && theItem.mRectangle == inRectangle) return true;
  }
  return false;
}

/// The bar's filled part: the green rectangle.
const UIDrawItem* BarFill(const UIDrawList& inItems) {
  for (const UIDrawItem& theItem : inItems) {
    // The pointer leads into the caller's list and goes stale when that list is cleared or grows,
    // so the tests ask again after every new draw.
    if (theItem.mKind == UIDrawItem::kRectangle && theItem.mColour == UIColour{0.0f, 1.0f, 0.0f, 1.0f}) return &theItem;
  }
  return nullptr;
}

/// A shadowed text: a black copy one pixel down and right, drawn first,
/// then the text in white.
void ExpectShadowed(const UIDrawList& inItems, const std::string& inText) {
  const std::vector<UIDrawItem> theItems = TextItems(inItems, inText);
  // This must be an assert, because the lines below index both items. In a helper it ends the
  // helper alone; the calling test runs on. A text drawn twice would give four items and fail here
  // too.
  ASSERT_EQ(theItems.size(), 2u) << inText;
  EXPECT_EQ(theItems[0].mColour, (UIColour{0.0f, 0.0f, 0.0f, 1.0f})) << inText;
  EXPECT_EQ(theItems[1].mColour, (UIColour{1.0f, 1.0f, 1.0f, 1.0f})) << inText;
  EXPECT_FLOAT_EQ(theItems[0].mRectangle.mLeft, theItems[1].mRectangle.mLeft + 1.0f) << inText;
  EXPECT_FLOAT_EQ(theItems[0].mRectangle.mTop, theItems[1].mRectangle.mTop + 1.0f) << inText;
}

class KDStatusBarTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return StatusBarSampleForms(); }
  UIForm* Game() { return Form(11); }
  // The bar is built directly, apart from the form's own control 30, so each test starts from a
  // bar with no kind, value or text set by an earlier one. It is returned as a temporary, which
  // C++17 constructs in the caller's variable without a copy.
  KDUIFMGStatusBar Bar(bool inAlternative = false) {
    UIControlRecord theRecord;
    theRecord.mID = 30;
    theRecord.mType = KDUIFMGStatusBar::kControlType;
    return KDUIFMGStatusBar(Game(), theRecord, kPlace, inAlternative);
  }
  static constexpr UIRectangle kPlace{100.0f, 100.0f, 200.0f, 20.0f};
};

TEST_F(KDStatusBarTest, TheSampleGameFormMakesTheBarsAndTheLogWithUniqueIDs) {
  ASSERT_NE(Game(), nullptr);
  EXPECT_NE(Game()->GetControl<KDUIFMGErrorLog>(27), nullptr);
  EXPECT_NE(Game()->GetControl<KDUIFMGStatusBar>(30), nullptr);
  EXPECT_NE(Game()->GetControl<KDUIFMGStatusBar>(31), nullptr);
  // The form's code finds the log as a list box.
  EXPECT_NE(Game()->GetControl<UIListBoxBase>(27), nullptr);
  // Every control id of the game form is given once.
  const std::string theText = StatusBarSampleForms();
  // The closing quote matters: without it, a form with id 110 would match as well.
  const size_t theStart = theText.find("<form id=\"11\"");
  ASSERT_NE(theStart, std::string::npos);
  // The text is cut at this form's end so that ids used again by other forms are not counted. If
  // the end tag were absent, the huge length would simply be clipped to the end of the text.
  const std::string theForm = theText.substr(theStart, theText.find("</form>", theStart) - theStart);
  std::map<std::string, int> theCounts;
  // [^>]* keeps a match inside one tag, and \b refuses an attribute whose name merely ends in
  // these letters, such as "gridid".
  const std::regex theControl("<control [^>]*\\bid=\"([0-9]+)\"");
  for (auto theMatch = std::sregex_iterator(theForm.begin(), theForm.end(), theControl); theMatch != std::sregex_iterator();
       ++theMatch) {
    ++theCounts[(*theMatch)[1].str()];
  }
  // Guards the loop below, which would pass without checking anything if the pattern matched
  // nothing.
  EXPECT_GT(theCounts.size(), 100u);
  for (const auto& [theID, theCount] : theCounts) EXPECT_EQ(theCount, 1) << "control " << theID;
}

TEST_F(KDStatusBarTest, TheSampleGameFormGivesTheSelectionListItsOwnFreeRow) {
  ASSERT_NE(Game(), nullptr);
  for (uint32_t theID = 404; theID <= 423; ++theID) {
    const auto* theButton = Game()->GetControl<KDUIFMGResearchButton>(theID);
    ASSERT_NE(theButton, nullptr) << theID;
    EXPECT_FALSE(theButton->IsShown()) << theID;
  }
  // In the layout's own 800 by 600 coordinates: no other control lies
  // under the list, and the list stays on the screen.
  const std::string theText = StatusBarSampleForms();
  const size_t theStart = theText.find("<form id=\"11\"");
  ASSERT_NE(theStart, std::string::npos);
  const std::string theForm = theText.substr(theStart, theText.find("</form>", theStart) - theStart);
  // Needs id before rect and single spaces between the four numbers; rect="10 20 30 40" reads as
  // left 10, top 20, width 30, height 40. A tag written otherwise is passed over, which the size
  // checks on the two maps are there to notice.
  const std::regex theControl("<control [^>]*\\bid=\"([0-9]+)\"[^>]*\\brect=\"([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\"");
  std::map<int, UIRectangle> theList, theOthers;
  for (auto theMatch = std::sregex_iterator(theForm.begin(), theForm.end(), theControl); theMatch != std::sregex_iterator();
       ++theMatch) {
    const int theID = std::stoi((*theMatch)[1].str());
    const UIRectangle thePlace{std::stof((*theMatch)[2].str()), std::stof((*theMatch)[3].str()), std::stof((*theMatch)[4].str()),
                               std::stof((*theMatch)[5].str())};
    (theID >= 404 && theID <= 423 ? theList : theOthers)[theID] = thePlace;
  }
  ASSERT_EQ(theList.size(), 20u);
  EXPECT_GT(theOthers.size(), 100u);
  // The comparisons are strict, so neighbours may touch: an entry from 0 to 40 and one starting at
  // 40 do not overlap, as 40 < 40 is false.
  auto theOverlap = [](const UIRectangle& inA, const UIRectangle& inB) {
    return inA.mLeft < inB.mLeft + inB.mWidth && inB.mLeft < inA.mLeft + inA.mWidth && inA.mTop < inB.mTop + inB.mHeight &&
           inB.mTop < inA.mTop + inA.mHeight;
  };
  for (const auto& [theID, theEntry] : theList) {
    EXPECT_LE(theEntry.mLeft + theEntry.mWidth, 800.0f) << theID;
    EXPECT_LE(theEntry.mTop + theEntry.mHeight, 600.0f) << theID;
    for (const auto& [theOtherID, theOther] : theOthers) EXPECT_FALSE(theOverlap(theEntry, theOther)) << theID << " under " << theOtherID;
    for (const auto& [theNextID, theNext] : theList) {
      // An entry overlaps itself by this test, so it must be skipped.
      if (theNextID != theID) EXPECT_FALSE(theOverlap(theEntry, theNext)) << theID << " and " << theNextID;
    }
  }
}

TEST_F(KDStatusBarTest, TheBarFillsItsShareOfTheHeightUnderAShadowedValue) {
  for (const bool theAlternative : {false, true}) {
    KDUIFMGStatusBar theBar = Bar(theAlternative);
    // The value is a percentage that sets the fill's width; the text is set separately and is not
    // worked out from it.
    theBar.SetValue(50);
    theBar.SetText("150/300");
    UIDrawList theItems;
    theBar.CopyData(theItems);
    const UIDrawItem* theFill = BarFill(theItems);
    ASSERT_NE(theFill, nullptr);
    // The alternative form differs here in the fill's height: of 20 units it takes 8.6 instead of
    // 9.2.
    const float theShare = theAlternative ? 0.43f : 0.46f;
    EXPECT_FLOAT_EQ(theFill->mRectangle.mHeight, 20.0f * theShare);
    EXPECT_FLOAT_EQ(theFill->mRectangle.mWidth, theBar.GetBarRectangle().mWidth / 2.0f);
    // The grey ground of the bar shows under the fill.
    EXPECT_TRUE(HasRectangle(theItems, theBar.GetBarRectangle()));
    ExpectShadowed(theItems, "150/300");
  }
}

TEST_F(KDStatusBarTest, TheBarAndItsValueFollowTheControlWhenTheFormIsLaidOutAgain) {
  KDUIFMGStatusBar theBar = Bar();
  theBar.SetValue(100);
  theBar.SetText("56/56");
  // The form scales its controls to the window after making them.
  const UIRectangle theScaled{814.0f, 223.0f, 205.0f, 15.0f};
  // Moved after the value and text are set, so a place remembered from construction or from either
  // setter would show up as a wrong position below.
  theBar.SetRectangle(theScaled);
  UIDrawList theItems;
  theBar.CopyData(theItems);
  const UIDrawItem* theFill = BarFill(theItems);
  ASSERT_NE(theFill, nullptr);
  // At 100 the fill covers the bar rectangle exactly, and that starts one unit inside the control,
  // at 815.
  EXPECT_EQ(theFill->mRectangle, theBar.GetBarRectangle());
  EXPECT_FLOAT_EQ(theFill->mRectangle.mLeft, theScaled.mLeft + 1.0f);
  const std::vector<UIDrawItem> theValue = TextItems(theItems, "56/56");
  ASSERT_EQ(theValue.size(), 2u);
  EXPECT_GE(theValue[1].mRectangle.mLeft, theScaled.mLeft);
  EXPECT_GE(theValue[1].mRectangle.mTop, theScaled.mTop);
  EXPECT_LT(theValue[1].mRectangle.mTop, theScaled.mTop + theScaled.mHeight);
}

TEST_F(KDStatusBarTest, TheNumberAndTheFrameShowOnlyWhenTheyMean) {
  KDUIFMGStatusBar theBar = Bar();
  UIDrawList theItems;
  theBar.CopyData(theItems);
  // Without an improvement kind the bar is no button: no frame, no count.
  EXPECT_FALSE(HasRectangle(theItems, kPlace));
  EXPECT_TRUE(TextItems(theItems, "0").empty());
  // Kind 0 is a real kind, distinct from kNoKind, so a check for zero would wrongly treat this bar
  // as no button.
  theBar.SetKind(0);
  theBar.SetNumber(3);
  // Emptied so that the checks below cannot match items of the first draw.
  theItems.clear();
  theBar.CopyData(theItems);
  EXPECT_TRUE(HasRectangle(theItems, kPlace));
  ExpectShadowed(theItems, "3");
  // Index 1 is the white text, at 102; its shadow lies at 103.
  EXPECT_FLOAT_EQ(TextItems(theItems, "3")[1].mRectangle.mLeft, kPlace.mLeft + 2.0f);
}

TEST_F(KDStatusBarTest, APressSinksAPressableBarOnceUntilLetGo) {
  struct Case {
    int32_t mKind;
    uint32_t mButton;
    bool mSinks;
  };
  // Buttons 0 and 1 sink a bar that has a kind, button 2 does not, and without a kind even button
  // 0 has no effect.
  for (const Case& theCase : {Case{0, 0, true}, Case{0, 1, true}, Case{0, 2, false},
                              Case{KDUIBUpgrade::kNoKind, 0, false}}) {
    KDUIFMGStatusBar theBar = Bar();
    theBar.SetKind(theCase.mKind);
    theBar.SetValue(100);
    const UIPoint theInside{150.0f, 110.0f};
    theBar.MouseDown(theInside, theCase.mButton);
    // A repeated press must not add to the offset: the fill stays one unit down and right, not
    // two.
    theBar.MouseDown(theInside, theCase.mButton);
    EXPECT_EQ(theBar.IsSunk(), theCase.mSinks) << theCase.mKind << " " << theCase.mButton;
    UIDrawList theItems;
    theBar.CopyData(theItems);
    ASSERT_NE(BarFill(theItems), nullptr);
    const float theOffset = theCase.mSinks ? 1.0f : 0.0f;
    // The bar rectangle keeps its resting place while the bar is sunk; the offset appears in the
    // drawn items.
    EXPECT_FLOAT_EQ(BarFill(theItems)->mRectangle.mTop, theBar.GetBarRectangle().mTop + theOffset);
    EXPECT_FLOAT_EQ(BarFill(theItems)->mRectangle.mLeft, theBar.GetBarRectangle().mLeft + theOffset);
    // Letting go outside moves it back, once.
    theBar.MouseUp(UIPoint{0.0f, 0.0f}, theCase.mButton, false);
    // A second release must not move the bar again, which would leave it one unit above and left
    // of its place.
    theBar.MouseUp(UIPoint{0.0f, 0.0f}, theCase.mButton, false);
    EXPECT_FALSE(theBar.IsSunk());
    theItems.clear();
    theBar.CopyData(theItems);
    EXPECT_FLOAT_EQ(BarFill(theItems)->mRectangle.mTop, theBar.GetBarRectangle().mTop);
  }
}

TEST_F(KDStatusBarTest, TheLogTakesAClickWithoutKeepingTheMouse) {
  auto* theLog = Game()->GetControl<KDUIFMGErrorLog>(27);
  ASSERT_NE(theLog, nullptr);
  theLog->SetDisplayMode(1);
  // Clears earlier notices so that the two lines below have indices 0 and 1.
  theLog->DeleteAllEntries();
  theLog->AppendLine("first notice");
  theLog->AppendLine("second notice");
  const UIRectangle& thePlace = theLog->GetRectangle();
  // The second line.
  const UIPoint thePoint{thePlace.mLeft + 4.0f, thePlace.mTop + theLog->GetPixelHeight() + 6.0f};
  // Makes sure the press reaches the log and not a control lying over it.
  ASSERT_EQ(Game()->FindControlAt(thePoint), theLog);
  Game()->MouseDown(thePoint, 0);
  int32_t theSelection = -1;
  // The return value is a status; the index comes back through the argument, which starts at -1 so
  // that an unwritten result is noticed.
  EXPECT_EQ(theLog->GetCurrentSelection(theSelection), 0);
  EXPECT_EQ(theSelection, 1);
  // Checked before the release: the form must hold no pressed control even while the button is
  // still down.
  EXPECT_EQ(Game()->GetPressedControl(), nullptr);
  Game()->MouseUp(thePoint, 0);
  EXPECT_EQ(Game()->GetPressedControl(), nullptr);
  // Other buttons are not the log's.
  Game()->MouseDown(thePoint, 1);
  EXPECT_EQ(Game()->GetPressedControl(), nullptr);
}

TEST_F(KDStatusBarTest, TheLogDrawsShadowedLinesWithoutABack) {
  auto* theLog = Game()->GetControl<KDUIFMGErrorLog>(27);
  ASSERT_NE(theLog, nullptr);
  theLog->DeleteAllEntries();
  theLog->AppendLine("notice");
  UIDrawList theItems;
  theLog->CopyData(theItems);
  // Covers every rectangle of the log, whatever its colour or size, so neither a ground nor a
  // frame may be drawn.
  for (const UIDrawItem& theItem : theItems) EXPECT_NE(theItem.mKind, UIDrawItem::kRectangle);
  ExpectShadowed(theItems, "notice");
}

}  // namespace

// The Elevation tab and the paint surface: levels from the sliders, the
// space bar and the drag; strokes across tiles; the brush bar; undo and redo.
#include <cmath>
#include <limits>

#include "kadrel/editor/KDSEBrushBar.h"
#include "kadrel/editor/KDSEMapTestSupport.h"
#include "kadrel/editor/KDUIFSEElevation.h"
#include "kadrel/editor/KDUIFSEUndo.h"

namespace {

/// The ground the paint surface "sees": screen pixels are tile units here.
bool FlatPick(const GE2DPoint& inPoint, GE3DPoint& outGround) {
  outGround = GE3DPoint(inPoint.x, inPoint.y, 0.0f);
  // The ground point is filled in even when the pick is refused, so callers must go by the result.
  // A negative coordinate is a point off the ground.
  return inPoint.x >= 0.0f && inPoint.y >= 0.0f;
}

class KDSEElevationFixture : public KDSEMapFixture {
 public:
  // The order matters: the base fixture first, then the pick function, the editor, the map and
  // last the tab. A failed assertion here ends SetUp, and the test framework then skips the test
  // body, so no test reads heights without a map.
  void SetUp() override {
    KDSEMapFixture::SetUp();
    KDUIFSEPaint::SetPickFunction(&FlatPick);
    OpenEditor();
    CreateMap();  // 100 x 100, flat
    ASSERT_NE(Map(), nullptr);
    ClickTab(kSETabElevation);
  }
  void TearDown() override {
    // The pick function belongs to the class, not to one surface, so it would stay in force for
    // later suites if it were not reset here.
    KDUIFSEPaint::SetPickFunction(nullptr);
    KDSEMapFixture::TearDown();
  }
  KDUIFSEElevation& Elevation() { return *dynamic_cast<KDUIFSEElevation*>(Editor()->GetTabGroup(kSETabElevation)); }
  float Height(int32_t inColumn, int32_t inRow) { return Map()->GetTerrainMesh().GetZ(inColumn, inRow); }
};

using KDUIFSEElevationTest = KDSEElevationFixture;

// The fine slider runs downwards: level = 40 - position, so position 0 gives 40 and position 64
// gives -24. One fine level is about 0.2041 high, hence 40 * 0.2041 = 8.165 at the top and -24 *
// 0.2041 = -4.899 at the bottom.
TEST_F(KDUIFSEElevationTest, SliderEndsGiveTheExtremeLevels) {
  KDUIFSEElevation& theTab = Elevation();
  EXPECT_EQ(theTab.GetLevelLabel()->GetText(), "0");
  theTab.GetLevelSlider()->ChangeRange(0);
  EXPECT_EQ(theTab.GetSliderLevel(), 40);
  EXPECT_EQ(theTab.GetLevelLabel()->GetText(), "40");
  KDSEAPaintElevation theTop(theTab.GetSliderLevel(), kSEToolFine);
  EXPECT_NEAR(theTop.GetHeight(), 8.165f, 0.001f);
  theTab.GetLevelSlider()->ChangeRange(64);
  EXPECT_EQ(theTab.GetSliderLevel(), -24);
  KDSEAPaintElevation theBottom(theTab.GetSliderLevel(), kSEToolFine);
  EXPECT_NEAR(theBottom.GetHeight(), -4.899f, 0.001f);
  // The coarse tool: its slider at 0 shows 40 fine steps and paints level 10.
  theTab.ChooseTool(kSEToolCoarse);
  // One coarse level equals four fine ones, which is why the label reads 40 while the level is 10.
  // The position is set before the trigger is fired, so the handler finds the new value.
  theTab.GetCoarseLevelSlider()->SetPosition(0);
  theTab.GetCoarseLevelSlider()->FireTrigger(kuitrChanged, 0);
  EXPECT_EQ(theTab.GetSliderLevel(), 10);
  EXPECT_EQ(theTab.GetLevelLabel()->GetText(), "40");
  EXPECT_TRUE(theTab.GetCoarseLevelSlider()->IsShown());
  EXPECT_FALSE(theTab.GetLevelSlider()->IsShown());
  theTab.ChooseTool(kSEToolSlopes);
  EXPECT_FALSE(theTab.GetLevelLabel()->IsShown());
}

TEST_F(KDUIFSEElevationTest, AStrokePaintsTheBrushAreaToTheLevel) {
  KDUIFSEElevation& theTab = Elevation();
  theTab.GetLevelSlider()->ChangeRange(30);  // level 64 - 30 - 24 = 10
  // Brush n covers 2n + 1 tiles a side, so brush 1 reaches one tile each way from the tile under
  // the pointer.
  Editor()->GetBrushBar()->GetBrush(1)->Check();
  KDUIFSEPaint& theSurface = *theTab.GetPaint();
  theSurface.MouseDown(UIPoint{20, 30}, 0);
  theSurface.MouseUp(UIPoint{20, 30}, 0, true);
  Settle();
  const float theLevel = 10 * kSEFineStep;
  // A 3 x 3 brush around tile (20, 30).
  for (int32_t theRow = 29; theRow <= 31; ++theRow) {
    for (int32_t theColumn = 19; theColumn <= 21; ++theColumn) {
      EXPECT_NEAR(Height(theColumn, theRow), theLevel, 1e-5f) << theColumn << ", " << theRow;
    }
  }
  // The untouched ground is compared with the painted level, not with zero, because a flat map
  // does not lie at height 0.
  EXPECT_LT(Height(40, 40), theLevel);
}

TEST_F(KDUIFSEElevationTest, AFastDragStepsThroughEveryTile) {
  // An action that only counts its brush steps.
  struct Counting : KDSEAPaint {
    Counting() : KDSEAPaint(false) {}
    // Keeps only the left column and top row of each step. With the one-tile brush these are the
    // tile under the pointer, so the recorded pairs can be compared with the drag's path directly.
    bool Prepare(int32_t inFirst, int32_t inTop, int32_t, int32_t) override {
      mSteps.push_back({inFirst, inTop});
      return true;
    }
    void Perform() override { mPending.clear(); }
    void Undo() override {}
    std::vector<std::pair<int32_t, int32_t>> mSteps;
  };
  struct Surface : KDUIFSEPaint {
    using KDUIFSEPaint::KDUIFSEPaint;
    // The surface receives a reference of its own and gives it up when the stroke ends. The one
    // from construction stays with mMade, so the recorded steps can still be read after MouseUp.
    KDSEAPaint* CreateStrokeAction() override {
      mMade->Reference();
      return mMade;
    }
    Counting* mMade = new Counting();
  };
  Surface theSurface(Editor(), 999, UIRectangle{0, 0, 800, 438}, Editor()->GetBrushBar(), Editor()->GetScrollAction());
  theSurface.MouseDown(UIPoint{10, 5}, 0);
  // One jump of ten tiles between two frames.
  theSurface.MouseMove(GE2DPoint(20, 5));
  theSurface.MouseUp(UIPoint{20, 5}, 0, true);
  std::vector<std::pair<int32_t, int32_t>> theExpected;
  // Eleven steps are expected: the press gives column 10 and the jump gives 11 to 20. The
  // comparison is exact, so a skipped tile, a repeated one or an extra step from the release at
  // (20, 5) fails.
  for (int32_t theColumn = 10; theColumn <= 20; ++theColumn) theExpected.push_back({theColumn, 5});
  EXPECT_EQ(theSurface.mMade->mSteps, theExpected);
  EXPECT_FALSE(theSurface.GetStroking());
  // The stroke gave its reference back; the test holds the last one.
  theSurface.mMade->Dereference();
  Settle();
}

TEST_F(KDUIFSEElevationTest, PaintingTheSameLevelAgainQueuesNothing) {
  KDSEAPaintElevation theAction(0, kSEToolFine);
  // The flat map stands at one height step, not at level 0.
  EXPECT_TRUE(theAction.Prepare(5, 5, 5, 5));
  theAction.Perform();
  EXPECT_EQ(theAction.GetPendingCount(), 0u);
  EXPECT_FALSE(theAction.Prepare(5, 5, 5, 5));
  EXPECT_EQ(theAction.GetPendingCount(), 0u);
}

struct KDSESpaceCase {
  const char* mName;
  float mHeight;
  float mStep;
  KDSEElevationTool mTool;
  int32_t mLevel;
};

class KDSESpaceBarTest : public ::testing::TestWithParam<KDSESpaceCase> {};

TEST_P(KDSESpaceBarTest, TheLevelStaysInTheToolsRange) {
  const KDSESpaceCase& theCase = GetParam();
  // The last argument, 7, is the level to fall back on when none can be computed. No other case
  // expects 7, so seeing it shows that the fallback was taken.
  EXPECT_EQ(KDSESpaceBarLevel(theCase.mHeight, theCase.mStep, theCase.mTool, 7), theCase.mLevel);
}

// A height of 1.0 is 4.9 fine levels of 0.204 and gives 4, so the result is not rounded to the
// nearest fine level. A height of 2.0 is 2.45 coarse levels of 0.816 and gives 2. Far heights stop
// at the tool's ends: -24 to 40 for fine, -6 to 10 for coarse.
INSTANTIATE_TEST_SUITE_P(
    Heights, KDSESpaceBarTest,
    ::testing::Values(KDSESpaceCase{"FineTile", 1.0f, 0.40824827f, kSEToolFine, 4},
                      KDSESpaceCase{"CoarseTile", 2.0f, 0.40824827f, kSEToolCoarse, 2},
                      KDSESpaceCase{"FarAbove", 1.0e6f, 0.40824827f, kSEToolFine, 40},
                      KDSESpaceCase{"FarBelow", -1.0e6f, 0.40824827f, kSEToolCoarse, -6},
                      KDSESpaceCase{"ZeroStep", 1.0f, 0.0f, kSEToolFine, 7},
                      KDSESpaceCase{"ZeroOverZero", 0.0f, 0.0f, kSEToolFine, 7},
                      KDSESpaceCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 0.4f, kSEToolFine, 7}),
    [](const ::testing::TestParamInfo<KDSESpaceCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUIFSEElevationTest, DraggingHalfAUnitUpRaisesTwoFineLevels) {
  KDUIFSEPaintElevation& theSurface = *Elevation().GetPaint();
  const float theStart = Map()->GetTile(30, 30)->GetElevation();
  const int32_t theStartLevel = KDSELevelOfHeight(theStart, kSEToolFine);
  // The grabbed point is rounded to the nearest tile: (30.2, 29.9) means tile (30, 30), where
  // cutting off the fraction would give row 29. Half a unit is 0.5 / 0.204 = 2.45 fine levels, so
  // the tile rises by two.
  theSurface.StartDrag(GE3DPoint(30.2f, 29.9f, theStart));
  ASSERT_TRUE(theSurface.DragTo(theStart + 0.5f));
  Settle();
  EXPECT_NEAR(Height(30, 30), (theStartLevel + 2) * kSEFineStep, 1e-5f);
  // The same level again queues nothing; the slope tool does not drag.
  EXPECT_FALSE(theSurface.DragTo(theStart + 0.5f));
  Elevation().ChooseTool(kSEToolSlopes);
  // The target is well above the level already reached, so the refusal can only come from the tool
  // and not from an unchanged level.
  EXPECT_FALSE(theSurface.DragTo(theStart + 2.0f));
}

TEST_F(KDUIFSEElevationTest, TheDragToolIsHiddenAgainAfterATabSwitch) {
  KDUIFSEElevation& theTab = Elevation();
  // The button is forced into view first. Otherwise the last check would pass even if switching
  // tabs did nothing to it.
  Editor()->SetControlShown(theTab.GetToolButton(kSEToolDrag), true);
  EXPECT_TRUE(theTab.GetToolButton(kSEToolDrag)->IsShown());
  ClickTab(kSETabMap);
  ClickTab(kSETabElevation);
  EXPECT_FALSE(theTab.GetToolButton(kSEToolDrag)->IsShown());
}

TEST_F(KDUIFSEElevationTest, BrushSizesAndTheirOutline) {
  KDSEBrushBar& theBar = *Editor()->GetBrushBar();
  EXPECT_TRUE(Editor()->GetControlByID(7)->IsShown());
  for (int32_t theSize = 0; theSize < 5; ++theSize) {
    Click(*theBar.GetBrush(static_cast<uint32_t>(theSize)));
    EXPECT_EQ(theBar.GetBrushSize(), theSize);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(theBar.GetBrush(static_cast<uint32_t>(i))->GetChecked(), i == theSize);
    // The centre is rounded to tile (10, 21) and both edges are inclusive. Size 2 gives columns 8
    // to 12 and rows 19 to 23, five each way; the top is the larger row number.
    theBar.ComputeRectangle(10.4f, 20.6f);
    EXPECT_EQ(theBar.mBrushRight - theBar.mBrushLeft + 1, 2 * theSize + 1);
    EXPECT_EQ(theBar.mBrushTop - theBar.mBrushBottom + 1, 2 * theSize + 1);
    EXPECT_EQ(theBar.mBrushLeft, 10 - theSize);
    EXPECT_EQ(theBar.mBrushBottom, 21 - theSize);
  }
  ClickTab(kSETabMap);
  EXPECT_FALSE(Editor()->GetControlByID(7)->IsShown());
}

TEST_F(KDUIFSEElevationTest, UndoAndRedoChangeNothingInTheEditor) {
  KDUIFSEElevation& theTab = Elevation();
  theTab.GetLevelSlider()->ChangeRange(30);
  theTab.GetPaint()->MouseDown(UIPoint{12, 12}, 0);
  theTab.GetPaint()->MouseUp(UIPoint{12, 12}, 0, true);
  Settle();
  const float thePainted = Height(12, 12);
  std::vector<KDUIFSEUndo*> theButtons;
  for (uint32_t i = 0; i < Editor()->GetControlCount(); ++i) {
    if (auto* theButton = dynamic_cast<KDUIFSEUndo*>(Editor()->GetControlAt(i))) theButtons.push_back(theButton);
  }
  ASSERT_EQ(theButtons.size(), 2u);
  for (KDUIFSEUndo* theButton : theButtons) {
    Click(*theButton);
    Settle();
    EXPECT_EQ(Height(12, 12), thePainted);
    // Stays -1 if the button carries neither an undo nor a redo action, so a button with some
    // other action fails the check below.
    int32_t theResult = -1;
    if (auto* theUndo = dynamic_cast<KDAUndo*>(theButton->GetAction())) theResult = theUndo->GetResult();
    if (auto* theRedo = dynamic_cast<KDARedo*>(theButton->GetAction())) theResult = theRedo->GetResult();
    EXPECT_EQ(theResult, 7);
  }
  // The stroke painted above left no entry either: both stacks are empty although the map was
  // changed.
  EXPECT_EQ(gUserInterfaceThread->GetUndoCount(), 0u);
  EXPECT_EQ(gUserInterfaceThread->GetRedoCount(), 0u);
}

}  // namespace

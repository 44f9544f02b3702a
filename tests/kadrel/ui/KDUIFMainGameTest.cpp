// The game form on a 32-tile map seen from above: its display areas, notice
// lines and hover unit, the pointer modes and their entry, the mouse update
// (mouse look, the civilization page), the mode handlers' orders, the
// pointer feedback and the minimap's way-point marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/ge/GEPointerDevice.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIManager.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/core/KDGlobals.h"
#include "engine/is/ISMouse.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDUIEHotKeyEvents.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/persistent/KDPWorldHelper.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDABuild.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUIFMGMainGroup.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUIPointerMode.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGExplore.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/calamities/KDTestCalamityKinds.h"
#include "tests/kadrel/communications/KDOrderMessagesFixture.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"
#include "tests/kadrel/ui/KDHeldShift.h"
#include "tests/kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUIEInGameGraphs.h"
#include "tests/kadrel/units/KDProductionFixture.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"
#include "tests/kadrel/units/KDTargetSearchFixture.h"

namespace {
/// Counts the pointer's movement locks.
class KDCountingPointer : public GEPointerDevice {
 public:
  bool Register(uint32_t, const GESurface&, int32_t, int32_t) override { return true; }
  void Select(uint32_t) override {}
  void Show(bool) override {}
  void Place(float, float) override {}
  // The conditional picks one of the two counters as an lvalue, so a single increment serves both
  // ways: Lock(true) adds to mLocks and Lock(false) to mUnlocks. The mouse-look test reads both to
  // tell one lock from a repeated one.
  void Lock(bool inLocked) override { ++(inLocked ? mLocks : mUnlocks); }
  void Confine(bool) override {}
  uint32_t mLocks = 0, mUnlocks = 0;
};
}  // namespace

// Helpers shared by the form tests. At turns a map position into the screen point where it is
// drawn, MoveTo and Click feed such points to the manager or the form, and SentOf reads back the
// orders that resulted. MoveTo goes through the manager and Click straight to the form, so a test
// that depends on the hovered position calls MoveTo and an update as well.
class KDUIFMainGameTest : public KDGameFormFixture {
 protected:
  /// The screen point of map point (inX, inY).
  static UIPoint At(float inX, float inY) {
    GE2DPoint thePixel;
    // The height is 0, so the point is one on flat ground. EXPECT is used because ASSERT cannot
    // return from a function with a result; a failed conversion is reported and the test carries
    // on with whatever the pixel holds.
    EXPECT_TRUE(KDRenderObject::GetGameViewport().ConvertWorldToPixel({inX, inY, 0.0f}, thePixel));
    return {thePixel.x, thePixel.y};
  }
  /// The pointer moves to inPoint, as the manager sees it each pass.
  void MoveTo(const UIPoint& inPoint) {
    // The casts drop the fraction, so the pointer may sit up to a pixel left of and above the
    // point that At gave. Tests that read a map position back allow for a small difference.
    mManager->UpdateMouse(static_cast<int32_t>(inPoint.mX), static_cast<int32_t>(inPoint.mY));
  }
  /// A press and release of inButton at inPoint, each followed by the form's update.
  void Click(const UIPoint& inPoint, uint32_t inButton) {
    // The update between press and release makes the form handle them in separate passes. The test
    // of both buttons calls MouseDown and MouseUp itself, because it needs two presses within one
    // pass.
    mForm->MouseDown(inPoint, inButton);
    mForm->Update();
    mForm->MouseUp(inPoint, inButton);
    mForm->Update();
  }
  template <class T>
  std::vector<const T*> SentOf() const {
    std::vector<const T*> theFound;
    for (const KDMessage* theMessage : mSent) {
      // The type number is compared before the cast, which makes the static_cast valid. The
      // pointers are the same ones mSent holds, in sending order, so they are usable only while
      // those messages live.
      if (theMessage->mType == T::kID) theFound.push_back(static_cast<const T*>(theMessage));
    }
    return theFound;
  }
};

// ---- The form.

struct KDDisplayAreasCase {
  uint32_t mWidth, mHeight;
  // Right and lower edges lie one pixel past the last one covered, which is why the corner areas
  // of an 800 x 600 window end at 801 and 601.
  GERectangle mBottomRight, mTopStrip, mBottomLeft;
  // The bands appear in a fixed order, and the comparison depends on it: the wide middle, the
  // bottom between the two corners, then the top to the left and to the right of the strip. Unlike
  // the areas they stop at the window's own size, 800 and not 801.
  std::vector<GERectangle> mClips;
};

class KDUIFMainGameAreas : public ::testing::TestWithParam<KDDisplayAreasCase> {};

TEST_P(KDUIFMainGameAreas, AreFractionsOfTheWindowWithTheClipBandsBetween) {
  const KDDisplayAreasCase& theCase = GetParam();
  // The form gets no manager here, so its areas have to follow from the width and height passed
  // in.
  KDUIFMainGame theForm(nullptr, KDGameFormRecord());
  theForm.ComputeDisplayAreas(theCase.mWidth, theCase.mHeight);
  EXPECT_EQ(theForm.GetBottomRightArea(), theCase.mBottomRight);
  EXPECT_EQ(theForm.GetTopStripArea(), theCase.mTopStrip);
  EXPECT_EQ(theForm.GetBottomLeftArea(), theCase.mBottomLeft);
  EXPECT_EQ(theForm.GetTextClipAreas(), theCase.mClips);
}

// The game's manager makes the game form while start-up's display is
// 640 x 480; once the window has its own size the heads-up frame of the
// sample form fills the form's display areas along the top and the bottom,
// and the minimap sits in the bottom-right one.
TEST_P(KDUIFMainGameAreas, TheSampleFrameFillsThemOnceTheWindowHasItsSize) {
  const KDDisplayAreasCase& theCase = GetParam();
  KDUIManager theManager(nullptr, 640, 480, 0);
  ASSERT_EQ(theManager.LoadDatabaseText(KDReadGameForms()), keseOK);
  // The cast yields null both when form 11 is absent and when it is another kind of form, so the
  // one check below covers both.
  auto* const theForm = dynamic_cast<KDUIFMainGame*>(theManager.GetFormByID(11));
  ASSERT_NE(theForm, nullptr);
  // The window size has to be set before the areas are computed, since the next line reads the
  // width and height back from the manager. In the other order the areas would still be those of
  // 640 x 480.
  theManager.SetWindowSize(theCase.mWidth, theCase.mHeight);
  theForm->ComputeDisplayAreas(theManager.GetWindowWidth(), theManager.GetWindowHeight());
  // A frame panel covers its area; the area's right and lower edges lie one
  // pixel beyond the panel's.
  const auto Covers = [](const UIRectangle& inPanel, const GERectangle& inArea) {
    // For the 800 x 600 window the bottom-right area {635, 457, 801, 601} needs a panel at 635,
    // 457 that is 801 - 635 - 1 = 165 wide and 601 - 457 - 1 = 143 high, which ends exactly at 800
    // and 600.
    return inPanel == UIRectangle{static_cast<float>(inArea.mLeft), static_cast<float>(inArea.mTop),
                                  static_cast<float>(inArea.mRight - inArea.mLeft - 1),
                                  static_cast<float>(inArea.mBottom - inArea.mTop - 1)};
  };
  const struct {
    uint32_t mBackground;
    GERectangle mArea;
  } thePanels[] = {{100, theForm->GetTopStripArea()}, {101, theForm->GetBottomLeftArea()}, {102, theForm->GetBottomRightArea()}};
  for (const auto& thePanel : thePanels) {
    const UIBackground* const theBackground = theForm->GetBackgroundByID(thePanel.mBackground);
    ASSERT_NE(theBackground, nullptr) << thePanel.mBackground;
    const UIRectangle& theRectangle = theBackground->GetRectangle();
    EXPECT_TRUE(Covers(theRectangle, thePanel.mArea))
        << "background " << thePanel.mBackground << " at " << theRectangle.mLeft << ", " << theRectangle.mTop << " "
        << theRectangle.mWidth << " x " << theRectangle.mHeight;
  }
  const UIControl* const theMiniMap = theForm->GetControlByID(26);
  ASSERT_NE(theMiniMap, nullptr);
  const UIRectangle& theMap = theMiniMap->GetRectangle();
  const GERectangle& theCorner = theForm->GetBottomRightArea();
  // The minimap need not fill the corner as the panels do; it has to lie within it, and touching
  // an edge is allowed.
  EXPECT_GE(theMap.mLeft, static_cast<float>(theCorner.mLeft));
  EXPECT_GE(theMap.mTop, static_cast<float>(theCorner.mTop));
  EXPECT_LE(theMap.mLeft + theMap.mWidth, static_cast<float>(theCorner.mRight));
  EXPECT_LE(theMap.mTop + theMap.mHeight, static_cast<float>(theCorner.mBottom));
}

// Both windows have the same shape, so the second row is the first scaled by 1.28 and rounded: 457
// becomes 584.96 and so 585, 635 becomes 812.8 and so 813, and 272 becomes 348.16 and so 348.
INSTANTIATE_TEST_SUITE_P(
    WindowSizes, KDUIFMainGameAreas,
    ::testing::Values(KDDisplayAreasCase{800, 600, {635, 457, 801, 601}, {272, 0, 529, 21}, {0, 457, 166, 601},
                                         {{0, 21, 800, 457}, {166, 457, 635, 600}, {0, 0, 272, 21}, {529, 0, 800, 21}}},
                      KDDisplayAreasCase{1024, 768, {813, 585, 1025, 769}, {348, 0, 677, 27}, {0, 585, 212, 769},
                                         {{0, 27, 1024, 585}, {212, 585, 813, 768}, {0, 0, 348, 27}, {677, 0, 1024, 27}}}));

TEST_F(KDUIFMainGameTest, TheBottomLeftAreaIsViewOnlyWithNothingSelected) {
  // In a 1024 x 768 window these points fall in the areas listed above: 100, 700 in {0, 585, 212,
  // 769}, 900, 700 in {813, 585, 1025, 769} and 500, 10 in {348, 0, 677, 27}.
  const UIPoint theBottomLeft{100.0f, 700.0f}, theBottomRight{900.0f, 700.0f}, theTop{500.0f, 10.0f};
  EXPECT_TRUE(mForm->IsPointInGameView(theBottomLeft));
  EXPECT_FALSE(mForm->IsPointInGameView(theBottomRight));
  EXPECT_FALSE(mForm->IsPointInGameView(theTop));
  EXPECT_TRUE(mForm->IsPointInGameView({500.0f, 400.0f}));
  // A selected unit takes the bottom-left area away from the map view, so the same point gives the
  // opposite answer, while the middle of the screen stays view.
  Select({Placed(mLand, 4, 4)});
  EXPECT_FALSE(mForm->IsPointInGameView(theBottomLeft));
  EXPECT_TRUE(mForm->IsPointInGameView({500.0f, 400.0f}));
}

TEST_F(KDUIFMainGameTest, TexturesLoadAgainOnlyWhenTheFormIsNotPrepared) {
  mForm->PreOpenForm();
  // PreOpenForm already loads the textures. The count has to stay at 1 through Open, or the same
  // textures would be loaded twice for one showing.
  EXPECT_EQ(mForm->GetResourceTextureLoads(), 1u);
  mForm->Open();
  EXPECT_EQ(mForm->GetResourceTextureLoads(), 1u);
  // Closing drops the prepared state, so the next Open has to load again and the count rises to 2.
  mForm->Close();
  EXPECT_FALSE(mForm->GetResourceTexturesLoaded());
  mForm->Open();
  EXPECT_EQ(mForm->GetResourceTextureLoads(), 2u);
  EXPECT_TRUE(mForm->GetResourceTexturesLoaded());
}

TEST_F(KDUIFMainGameTest, OpeningGivesTheMessageLinesTheSmallestFontAmongThem) {
  // Heights as a layout might give them: the smallest is neither first nor last.
  const std::array<uint32_t, 7> theHeights{14, 16, 12, 11, 12, 18, 14};
  std::vector<UITextLabel*> theLines;
  for (uint32_t i = 0; i < theHeights.size(); ++i) {
    UIControlRecord theRecord;
    // The message lines are recognized by consecutive IDs starting at kkduiFirstMessageLine; the
    // seven heights give offsets 0 to 6.
    theRecord.mID = kkduiFirstMessageLine + i;
    // The condensed face goes to the line with height 11, the smallest. Finding it on every line
    // afterwards shows that face and height are taken together from that one line.
    theRecord.mFace = i == 3 ? "DejaVu Sans Condensed" : "DejaVu Sans";
    theRecord.mPixelHeight = theHeights[i];
    theLines.push_back(new UITextLabel(mForm.get(), theRecord, {10, 30.0f + 16.0f * static_cast<float>(i), 400, 16}));
    mForm->AddControl(theLines.back());
  }
  UIControlRecord theOther;
  theOther.mID = kkduiFirstMessageLine + 7;  // not a message line
  // At 9 this label is smaller than every message line. Were it counted among them, the lines
  // would end up at 9 instead of 11; its own height must also stay as it is.
  theOther.mPixelHeight = 9;
  auto* theNeighbour = new UITextLabel(mForm.get(), theOther, {10, 10, 400, 16});
  mForm->AddControl(theNeighbour);
  mForm->Open();
  for (const UITextLabel* theLine : theLines) {
    EXPECT_EQ(theLine->GetPixelHeight(), 11u) << theLine->GetID();
    EXPECT_EQ(theLine->GetFace(), "DejaVu Sans Condensed") << theLine->GetID();
  }
  EXPECT_EQ(theNeighbour->GetPixelHeight(), 9u);
}

TEST_F(KDUIFMainGameTest, TheSkinIsAppliedOnlyWhileTheFormShows) {
  mForm->AddBackground(new UIBackground(UIBackgroundRecord{100, {}, {}, ""}, {}));
  mForm->AddBackground(new UIBackground(UIBackgroundRecord{115, {}, {}, ""}, {}));
  UIForm theOther(mManager.get(), UIFormRecord{});
  mManager->Push(&theOther, false);
  // With another form on top the call has to leave everything alone: the skin number stays at -1
  // and the picture stays empty.
  mForm->ApplyCivilizationSkin(false);
  EXPECT_EQ(mForm->GetSkinCivilization(), -1);
  EXPECT_EQ(mForm->GetBackgroundByID(100)->GetPicture(), "");
  mManager->Pop(false);
  mForm->ApplyCivilizationSkin(false);
  // The picture name is a common base, the owner's civilization number and a letter that depends
  // on the background. For civilization 3, background 100 would get "textures\\hud_skin3a" and
  // background 115 the same name ending in b.
  const std::string theBase = "textures\\hud_skin" + std::to_string(mOwner->GetCivilizationNumber());
  EXPECT_EQ(mForm->GetSkinCivilization(), mOwner->GetCivilizationNumber());
  EXPECT_EQ(mForm->GetBackgroundByID(100)->GetPicture(), theBase + "a");
  EXPECT_EQ(mForm->GetBackgroundByID(115)->GetPicture(), theBase + "b");
}

TEST_F(KDUIFMainGameTest, NoticeLinesOutsideTheListAreIgnored) {
  mForm->SetErrorLine("first", 0);
  mForm->SetErrorLine("last", 35);
  // There are 36 lines, numbered 0 to 35, so 36 is the first index past the end. It has to be
  // dropped without growing the list or overwriting the last line.
  mForm->SetErrorLine("past", 36);
  UIDrawList theItems;
  mForm->CopyData(theItems);
  // The shown lines are read after CopyData, because that is the step that copies the written
  // lines over for drawing.
  const std::vector<std::string> theLines = mForm->GetShownErrorLines();
  // This is an ASSERT because the checks below index up to 35, which would read past the end of a
  // shorter list.
  ASSERT_EQ(theLines.size(), 36u);
  EXPECT_EQ(theLines[0], "first");
  EXPECT_EQ(theLines[35], "last");
}

TEST_F(KDUIFMainGameTest, ANoticeLineWrittenDuringTheCopyIsNeverTorn) {
  // The flag is written by the test's thread and read by the writer's, so it has to be atomic.
  std::atomic<bool> theStop{false};
  std::thread theWriter([&] {
    // Each text is 64 copies of one letter, which lets the reader recognize a whole line without
    // knowing which write it came from. The index wraps at 36, so the writer keeps going over
    // every line.
    for (uint32_t i = 0; !theStop; ++i) mForm->SetErrorLine(std::string(64, i % 2 == 0 ? 'a' : 'b'), i % 36);
  });
  UIDrawList theItems;
  for (int i = 0; i < 200; ++i) {
    mForm->CopyData(theItems);
    for (const std::string& theLine : mForm->GetShownErrorLines()) {
      // A line the writer has not reached yet is still empty and has no first letter to compare
      // with.
      if (theLine.empty()) continue;
      ASSERT_EQ(theLine, std::string(64, theLine[0]));
    }
  }
  // The writer loops until it sees the flag, so it must be set before the join, which would
  // otherwise wait forever.
  theStop = true;
  theWriter.join();
}

TEST_F(KDUIFMainGameTest, TheBlinkByteTravelsWithTheWorldsSave) {
  mForm->mScenarioInfoBlinking = 1;
  // The value to be saved comes from the form, through the world: the blink byte was set on the
  // form just before, and nothing in the test puts it into the helper by hand.
  std::unique_ptr<KDPWorldHelper> theSaved(KDPWorldHelper::FromWorld(gWorld));
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved->Persist(2, 25, theFile), keseOK);
  // Writing leaves the file's position behind the data, so it goes back to the start before the
  // second helper reads it.
  theFile.Rewind();
  KDPWorldHelper theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theRead.GetValues().mInstructionsBlink, 1);
  // A loaded game's byte reaches the form.
  mForm->mScenarioInfoBlinking = 0;
  // The loaded value reaches the form through a function pointer, which is checked first because
  // calling a null one would crash the test run.
  ASSERT_NE(gKDApplyScenarioInfoBlink, nullptr);
  gKDApplyScenarioInfoBlink(theRead.GetValues().mInstructionsBlink);
  EXPECT_EQ(mForm->mScenarioInfoBlinking, 1);
}

TEST_F(KDUIFMainGameTest, DeactivateUpdateAndDestroyReleaseTheHoverUnitOnce) {
  KDComplexUnit* theEnemy = Placed(mLand, 10, 10, mEnemy);
  // The unit may already be referenced from elsewhere once it is placed, so the test measures the
  // form's share against this starting count and not against a fixed number.
  const uint32_t theStart = theEnemy->GetReferenceCount();
  mPicker.mUnit = theEnemy;
  MoveTo(At(10, 10));
  mForm->Update();
  ASSERT_EQ(mForm->GetHoverUnit(), theEnemy);
  EXPECT_EQ(theEnemy->GetReferenceCount(), theStart + 1);
  mForm->Deactivate();
  EXPECT_EQ(mForm->GetHoverUnit(), nullptr);
  EXPECT_EQ(theEnemy->GetReferenceCount(), theStart);
  // Another form on top: the update releases nothing more.
  UIForm theOther(mManager.get(), UIFormRecord{});
  mManager->Push(&theOther, false);
  // Deactivate has already let the unit go. A second release here would take the count below its
  // start and drop a reference that belongs to someone else.
  mForm->UpdateHoverUnit();
  EXPECT_EQ(theEnemy->GetReferenceCount(), theStart);
  mManager->Pop(false);
  // With the form on top again and the picker still reporting the enemy, a plain update takes the
  // unit up once more, which sets up the release by the destructor.
  mForm->Update();
  EXPECT_EQ(theEnemy->GetReferenceCount(), theStart + 1);
  // The form is destroyed while it holds a hover unit, so its one reference has to be given back
  // here.
  mForm.reset();
  EXPECT_EQ(theEnemy->GetReferenceCount(), theStart);
  mPicker.mUnit = nullptr;
}

// ---- Modes.

TEST_F(KDUIFMainGameTest, ACinematicStoresModeSeventeenUntilItEnds) {
  // While this is set the form stores the cinematic mode whatever mode is asked for, so the
  // request for the move mode below is replaced.
  gCinematicMode = 1;
  mForm->SetPointerMode(kkdpmMove);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmCinematic);
  // Clicks and keys do nothing meanwhile.
  Select({Placed(mLand, 4, 4)});
  Click(At(12, 12), 1);
  EXPECT_TRUE(mSent.empty());
  // The key is reported as handled although it changes nothing, so the result alone does not tell
  // whether a mode began; the next line checks the mode.
  EXPECT_TRUE(mForm->KeyPressed(kkduiPatrolModeKey, 0));
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmCinematic);
  // The flag has to be cleared before the normal mode is asked for, since the same call would
  // otherwise store the cinematic mode again.
  gCinematicMode = 0;
  mForm->SetPointerMode(kkdpmNormal);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
}

TEST_F(KDUIFMainGameTest, TheCancelButtonShowsWithATargetModeAndEndsIt) {
  UIControlRecord theRecord;
  theRecord.mID = kkduiCancelModeControl;
  theRecord.mType = kuictButton;
  auto* theCancel = new UIButton(mForm.get(), theRecord, {900.0f, 700.0f, 40.0f, 20.0f});
  // The button starts hidden, so finding it shown later is the work of entering the mode.
  theCancel->SetDisplayMode(0);
  mForm->AddControl(theCancel);
  mForm->Open();
  mForm->EnterHealMode();
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);  // nothing selected
  Select({Placed(mLand, 4, 4)});
  mForm->EnterHealMode();
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmHeal);
  EXPECT_TRUE(theCancel->IsShown());
  // The trigger is fired by hand in place of a real click on the button. The button's action has
  // to end the mode, and ending the mode hides the button again.
  theCancel->FireTrigger(kuitrReleased, 0);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  EXPECT_FALSE(theCancel->IsShown());
}

TEST(KDUIFMainGameRefusal, ReasonsMapToTheirEventTypes) {
  // Reasons 2, 3, 4, 5 and 8 have event types of their own. The others tried here, 0, 1, 7 and the
  // far-off 99, fall back to type 8.
  const std::pair<int32_t, int32_t> theCases[] = {{2, 9}, {3, 13}, {4, 12}, {5, 10}, {8, 14}, {0, 8}, {1, 8}, {7, 8}, {99, 8}};
  for (const auto& [theReason, theType] : theCases) EXPECT_EQ(KDUIFMainGame::GetRefusalEventType(theReason), theType) << theReason;
}

TEST_F(KDUIFMainGameTest, WallGateAndPatrolEnteredAgainStayBegun) {
  Select({Placed(mLand, 4, 4)});
  for (const int32_t theMode : {kkdpmWall, kkdpmGate, kkdpmPatrol}) {
    mForm->EnterPointerMode(theMode);
    // The second entry asks for the mode that is already running. If the old mode were ended after
    // the new one had begun, the object would be left inactive while its number still looked
    // right.
    mForm->EnterPointerMode(theMode);
    EXPECT_EQ(mForm->GetPointerModeNumber(), theMode);
    ASSERT_NE(mForm->GetPointerModeObject(), nullptr);
    EXPECT_TRUE(mForm->GetPointerModeObject()->IsActive()) << theMode;
    // The pointer is fetched before the mode changes, since afterwards the form would hand out the
    // object of the new mode. The check below therefore relies on the mode object outliving its
    // mode.
    KDUIPointerMode* theObject = mForm->GetPointerModeObject();
    mForm->SetPointerMode(kkdpmNormal);
    EXPECT_FALSE(theObject->IsActive());
  }
}

TEST_F(KDUIFMainGameTest, GuardOnAnEnemySendsBehaviourAndMove) {
  Select({Placed(mLand, 4, 4)});
  KDComplexUnit* theEnemy = Placed(mLand, 20, 12, mEnemy);
  mPicker.mUnit = theEnemy;
  mForm->EnterGuardEscortMode();
  ASSERT_EQ(mForm->GetPointerModeNumber(), kkdpmGuardEscort);
  Click(At(20, 12), 0);
  mPicker.mUnit = nullptr;
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  ASSERT_EQ(mSent.size(), 2u);
  // Two orders go out, and their sequence is part of the rule: first the behaviour with index 2,
  // then the move to where the enemy stands.
  EXPECT_EQ(mSent[0]->mType, KDMSetUnitBehavior::kID);
  EXPECT_EQ(static_cast<const KDMSetUnitBehavior&>(*mSent[0]).mBehaviorIndex, 2u);
  ASSERT_EQ(mSent[1]->mType, KDMPathTo::kID);
  EXPECT_FLOAT_EQ(static_cast<const KDMPathTo&>(*mSent[1]).mX, 20.0f);
  EXPECT_FLOAT_EQ(static_cast<const KDMPathTo&>(*mSent[1]).mY, 12.0f);
}

TEST_F(KDUIFMainGameTest, GuardOnAFriendFollowsIt) {
  Select({Placed(mLand, 4, 4)});
  KDComplexUnit* theFriend = Placed(mLand, 8, 8);
  mPicker.mUnit = theFriend;
  mForm->EnterGuardEscortMode();
  Click(At(8, 8), 0);
  mPicker.mUnit = nullptr;
  // Over a friend one follow order takes the place of the behaviour and move pair that an enemy
  // gets.
  ASSERT_EQ(mSent.size(), 1u);
  ASSERT_EQ(mSent[0]->mType, KDMFollowUnit::kID);
}

TEST_F(KDUIFMainGameTest, ShiftKeepsTheAirportCommandUntilItIsLetGo) {
  Select({Placed(mLand, 4, 4)});
  KDHeldShift theShift;
  // The mode is set directly and not through a button, so the test covers the clicks and the shift
  // key but not the way into the mode.
  mForm->SetPointerMode(kkdpmBomberRally);
  Click(At(12, 12), 0);
  Click(At(14, 12), 0);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmBomberRally);
  ASSERT_EQ(SentOf<KDMSetAirportCommand>().size(), 2u);
  // Held shift does two things: it keeps the mode for the next click, and it marks the order as
  // queued so that it joins the earlier ones.
  EXPECT_TRUE(SentOf<KDMSetAirportCommand>()[0]->mQueue);
  theShift.LetGo();
  // No further click is needed: the first update that finds shift released ends the mode.
  mForm->Update();
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
}

struct KDAirDropCase {
  const char* mName;
  int32_t mX, mY;
  bool mExplored;
  int32_t mTerrain;
  bool mTaken;
};

class KDUIFMainGameAirDrop : public KDUIFMainGameTest, public ::testing::WithParamInterface<KDAirDropCase> {};

TEST_P(KDUIFMainGameAirDrop, TheParatrooperRallyTakesOnlyExploredInlandLand) {
  const KDAirDropCase& theCase = GetParam();
  Select({Placed(mLand, 4, 4)});
  RTSTile* theTile = mMap->GetTile(theCase.mX, theCase.mY);
  // The terrain is set in each case, including plain land, so the result does not depend on what
  // the fixture's map has at that tile.
  theTile->SetTerrainType(theCase.mTerrain, theCase.mX, theCase.mY, *mMap);
  // Sight is recorded just for the explored cases. The unexplored case is otherwise the same as
  // the inland one, so the refusal can come from nothing else.
  if (theCase.mExplored) SetSight(theCase.mX, theCase.mY, mOwner->GetIndex(), 1);
  mForm->SetPointerMode(kkdpmParatrooperBomberRally);
  Click(At(static_cast<float>(theCase.mX), static_cast<float>(theCase.mY)), 0);
  EXPECT_EQ(SentOf<KDMSetAirportCommand>().size(), theCase.mTaken ? 1u : 0u);
  // A refused tile ends the mode just as an accepted one does; the two differ only in whether an
  // order was sent.
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
}

// Each refused row changes one thing from the accepted one. The last is explored land like the
// first, but at x = 2 it lies too close to the border of the 32-tile map.
INSTANTIATE_TEST_SUITE_P(Tiles, KDUIFMainGameAirDrop,
                         ::testing::Values(KDAirDropCase{"Inland", 12, 12, true, 0, true},
                                           KDAirDropCase{"Unexplored", 12, 12, false, 0, false},
                                           KDAirDropCase{"Water", 12, 12, true, 1, false},
                                           KDAirDropCase{"Deep", 12, 12, true, 9, false},
                                           KDAirDropCase{"AtTheEdge", 2, 16, true, 0, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUIFMainGameTest, ShiftKeepsTheBuildingPlacementForAnotherCopy) {
  Select({Placed(mLand, 4, 4)});
  KDHeldShift theShift;
  mForm->SetPointerMode(kkdpmPlaceBuilding);
  // Shift is down for this click, so the placement stays. The click after LetGo is of the same
  // kind and ends it.
  Click(At(12, 12), 0);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmPlaceBuilding);
  theShift.LetGo();
  Click(At(14, 12), 0);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  // A right release gives up without placing.
  mForm->SetPointerMode(kkdpmPlaceBuilding);
  Click(At(14, 12), 1);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
}

TEST_F(KDUIFMainGameTest, MoveModeMovesOnARightRelease) {
  Select({Placed(mLand, 4, 4)});
  mForm->SetPointerMode(kkdpmMove);
  // Only the release is sent, with no press before it, because the move mode acts on the right
  // button's release.
  mForm->MouseUp(At(12, 9), 1);
  mForm->Update();
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  const auto thePaths = SentOf<KDMPathTo>();
  ASSERT_EQ(thePaths.size(), 1u);
  // The order's point has gone from map to screen and back again, so it is compared within a fifth
  // of a tile.
  EXPECT_NEAR(thePaths[0]->mX, 12.0f, 0.2f);
  EXPECT_NEAR(thePaths[0]->mY, 9.0f, 0.2f);
  EXPECT_TRUE(thePaths[0]->mForcedMove);
}

TEST_F(KDUIFMainGameTest, AttackGroundWithoutGroundAttackersLeavesAtOnce) {
  Select({Placed(mLand, 4, 4)});
  // The tile is made visible, so that the mode ending cannot be put down to a target out of sight.
  // What is left is that the selected land unit cannot attack ground.
  SetSight(12, 12, 1, 2);
  mForm->SetPointerMode(kkdpmAttackGround);
  MoveTo(At(12, 12));
  // An update with the pointer over the tile is enough to leave the mode; no button is pressed.
  mForm->Update();
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  EXPECT_TRUE(mSent.empty());
}

TEST_F(KDUIFMainGameTest, AFlareDoesNothingWhilePaused) {
  mForm->SetPointerMode(kkdpmFlare);
  mPaused = true;
  Click(At(12, 12), 0);
  // The click during the pause is swallowed but the mode stays armed, so the same click works once
  // the pause is over and the player need not choose the flare again.
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmFlare);
  EXPECT_TRUE(mSent.empty());
  mPaused = false;
  Click(At(12, 12), 0);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  const auto theFlares = SentOf<KDMSendFlare>();
  ASSERT_EQ(theFlares.size(), 1u);
  // The flare names a whole tile, so these are exact comparisons, unlike the tolerances used for
  // move orders.
  EXPECT_EQ(theFlares[0]->mX, 12);
  EXPECT_EQ(theFlares[0]->mY, 12);
}

// ---- Mouse.

TEST_F(KDUIFMainGameTest, BothButtonsCancelTheModeThenLockOnceAndUnlockWithOneRedraw) {
  KDCountingPointer thePointer;
  GERasterizer::SetPointerDevice(&thePointer);
  Select({Placed(mLand, 4, 4)});
  mForm->SetPointerMode(kkdpmConvert);
  mForm->MouseDown(At(12, 12), 0);
  // Both presses arrive before the update, so the form meets them as a pair and starts mouse look
  // instead of treating the first as the conversion's click.
  mForm->MouseDown(At(12, 12), 1);
  mForm->Update();
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  EXPECT_TRUE(mForm->GetMouseLookActive());
  // Two more passes with both buttons still held must not lock the pointer again, which is why the
  // count is checked after them.
  mForm->Update();
  mForm->Update();
  EXPECT_EQ(thePointer.mLocks, 1u);
  EXPECT_EQ(thePointer.mUnlocks, 0u);
  // Redraws may have been requested earlier, so the one that belongs to the unlock is counted from
  // here.
  const uint32_t theRedraws = mManager->GetRedrawRequests();
  mForm->MouseUp(At(12, 12), 0);
  mForm->MouseUp(At(12, 12), 1);
  mForm->Update();
  // The second update finds mouse look already over. It must neither unlock nor ask for a redraw
  // again, so both counts rise by exactly one.
  mForm->Update();
  EXPECT_FALSE(mForm->GetMouseLookActive());
  EXPECT_EQ(thePointer.mUnlocks, 1u);
  EXPECT_EQ(mManager->GetRedrawRequests(), theRedraws + 1);
  // The releases after the turn were the camera's, not a conversion's.
  EXPECT_TRUE(mSent.empty());
  // The pointer device is a local object, so the rasterizer has to forget it before the test
  // returns.
  GERasterizer::SetPointerDevice(nullptr);
}

TEST_F(KDUIFMainGameTest, OnlyTheCivilizationButtonsKeepTheirPageOpen) {
  for (const uint32_t theID : {348u, 380u, 381u}) {
    UIControlRecord theRecord;
    theRecord.mID = theID;
    theRecord.mType = kuictButton;
    // Two pixels for each step of the ID keep the buttons apart: 348 lies at 900, 380 at 964 and
    // 381 at 966. The clicks below aim one pixel into each, at 901, 965 and 967.
    const float theLeft = static_cast<float>(theID - 348) * 2.0f;
    mForm->AddControl(new UIButton(mForm.get(), theRecord, {900.0f + theLeft, 700.0f, 2.0f, 2.0f}));
  }
  const std::pair<uint32_t, bool> theCases[] = {{348, true}, {380, true}, {381, false}};
  for (const auto& [theID, theKept] : theCases) {
    // The page is shown afresh for each button, since the click of the case before may have closed
    // it.
    mForm->GetMainGroup().SetCivTechPage(true);
    const float theLeft = static_cast<float>(theID - 348) * 2.0f;
    Click({901.0f + theLeft, 701.0f}, 0);
    EXPECT_EQ(mForm->GetCivTechPageShown(), theKept) << theID;
  }
  // A click on the view closes it too.
  mForm->GetMainGroup().SetCivTechPage(true);
  Click(At(12, 12), 0);
  EXPECT_FALSE(mForm->GetCivTechPageShown());
}

TEST_F(KDUIFMainGameTest, APressAnywhereButTheEconomySwitchClosesTheGraphs) {
  UIControlRecord theRecord;
  theRecord.mID = kkdigEconomySwitch;
  theRecord.mType = kuictButton;
  auto* const theSwitch = new UIButton(mForm.get(), theRecord, {900.0f, 700.0f, 4.0f, 4.0f});
  // The switch belongs to the very group it controls, so it is enabled together with the graphs.
  theSwitch->SetEntityGroup(kkdigGraphGroup);
  mForm->AddControl(theSwitch);
  mForm->SetEntityGroupEnabled(kkdigGraphGroup, true);
  Click({901.0f, 701.0f}, 0);
  EXPECT_TRUE(mForm->GetEntityGroupEnabled(kkdigGraphGroup)) << "the switch keeps them open";
  Click(At(12, 12), 0);
  EXPECT_FALSE(mForm->GetEntityGroupEnabled(kkdigGraphGroup));
}

// ---- Feedback.

TEST_F(KDUIFMainGameTest, TheContextPointerSaysWhatARightClickWouldDo) {
  KDUnitClass* theSoldierClass = MakeClass(31, 1);
  theSoldierClass->mAbilities.Set(1, true);
  KDComplexUnit* theSoldier = Placed(theSoldierClass, 4, 4);
  Select({theSoldier});
  KDUnitClass* theCarrierClass = MakeClass(32, 1);
  theCarrierClass->mContainerValues.mPassengerCapacity = 1;
  KDComplexUnit* theCarrier = Placed(theCarrierClass, 10, 10);
  const UIPoint theOver = At(10, 10);
  MoveTo(theOver);
  // The pointer is put in place while the picker is still empty, so the form takes no hover
  // reference to the carrier. UpdateContextPointer then sees whatever the picker reports at that
  // moment.
  mForm->Update();
  mPicker.mUnit = theCarrier;
  mForm->UpdateContextPointer();
  EXPECT_EQ(mForm->GetContextPointer(), 11);
  // The carrier has room for one, so this passenger fills it and the shape changes from 11, may
  // enter, to 38.
  theCarrier->mPassengers.push_back(Placed(mLand, 11, 11));
  mForm->UpdateContextPointer();
  EXPECT_EQ(mForm->GetContextPointer(), 38);
  theCarrier->mPassengers.clear();
  // A disabled object: 2 whatever is selected.
  theCarrier->mIsDisabled = 1;
  mForm->UpdateContextPointer();
  EXPECT_EQ(mForm->GetContextPointer(), 2);
  theCarrier->mIsDisabled = 0;
  // A dead first unit: 0 everywhere.
  theSoldier->mHitPoints = 0;
  mForm->UpdateContextPointer();
  EXPECT_EQ(mForm->GetContextPointer(), 0);
  mPicker.mUnit = nullptr;
}

TEST_F(KDUIFMainGameTest, PatrolShowsWhereTheUnitsMayGoAndGuardShowsItsShape) {
  Select({Placed(mLand, 4, 4)});
  MoveTo(At(12, 12));
  mForm->Update();
  mForm->EnterPatrolMode();
  mForm->UpdateContextPointer();
  EXPECT_EQ(mForm->GetContextPointer(), 20);
  // The units' class can now cross no terrain at all, so the same ground that gave shape 20 gives
  // 25.
  mLand->mTerrainPassable.fill(0);
  mForm->UpdateContextPointer();
  EXPECT_EQ(mForm->GetContextPointer(), 25);
  mForm->EnterGuardEscortMode();
  mForm->UpdateContextPointer();
  // The guard shape is 26 even though the class still cannot cross the ground, so unlike patrol it
  // does not depend on the terrain here.
  EXPECT_EQ(mForm->GetContextPointer(), 26);
}

TEST_F(KDUIFMainGameTest, OverOpenGroundTheHelpLineReadsTheDatabaseTablesGroundText) {
  UResourceFile theStrings;
  theStrings.SetString(11018, UWideString("Open ground"));
  UResourceFile* const theSaved = gDBResource;
  // The table is a local object, so the global pointer is restored at the end. The check between
  // uses EXPECT, which lets the restoring line run even when it fails.
  gDBResource = &theStrings;
  MoveTo(At(12, 12));
  mForm->Update();
  EXPECT_EQ(mForm->GetHelpText(), "Open ground");
  gDBResource = theSaved;
}

TEST_F(KDUIFMainGameTest, ACamouflagedEnemyGivesNoHoverUnit) {
  KDComplexUnit* theEnemy = Placed(mLand, 10, 10, mEnemy);
  // The picker still reports the enemy; it is the form that has to leave it out, so that hovering
  // does not give a hidden unit away.
  theEnemy->mIsCamouflaged = 1;
  mPicker.mUnit = theEnemy;
  MoveTo(At(10, 10));
  mForm->Update();
  EXPECT_EQ(mForm->GetHoverUnit(), nullptr);
  mPicker.mUnit = nullptr;
}

// ---- Feedback: gathering, repair and close combat.

/// Player 2's units are hurt by attack type 0; a class made by Fighter
/// strikes for 10 at its range.
class KDUIFMainGameShapes : public KDUIFMainGameTest {
 protected:
  void SetUp() override {
    // The base comes first because the steps after it work on the owner that it sets up.
    KDUIFMainGameTest::SetUp();
    KDTestLoadFamilies();
    KDTestGiveTree(mOwner);
    // The local player sees the whole map.
    mOwner->mHasVision = 0;
    mOwner->mSeesAll = 1;
  }
  void TearDown() override {
    KDDeleteGhosts();
    gGhostPicker = nullptr;
    KDUIFMainGameTest::TearDown();
    // The registered classes and the loaded tables are released after the base's clean-up, so
    // whatever that still reads from them is there.
    for (const int32_t theID : mRegistered) KDReleaseUnitClass(theID);
    KDReleaseDatabaseTables();
  }
  /// The shape with the pointer over inTarget.
  int32_t ShapeOver(KDComplexUnit* inTarget) {
    MoveTo(At(inTarget->mPosition.x, inTarget->mPosition.y));
    mForm->Update();
    // The target is given to the picker after the update and taken away straight after the query.
    // The form therefore holds no reference to it, and cases can follow one another without a
    // leftover hover unit.
    mPicker.mUnit = inTarget;
    mForm->UpdateContextPointer();
    mPicker.mUnit = nullptr;
    return mForm->GetContextPointer();
  }
  /// A class whose units carry only the ability bits given.
  KDUnitClass* WithAbilities(int32_t inClassID, int32_t inKind, std::initializer_list<uint32_t> inBits,
                             const std::string& inExtra = "") {
    KDUnitClass* theClass = MakeClass(inClassID, inKind, inExtra);
    // The reset clears whatever abilities MakeClass gave, so a test's class has the listed bits
    // and no others.
    theClass->mAbilities.Reset(kkdUnitAbilityBits);
    for (const uint32_t theBit : inBits) theClass->mAbilities.Set(theBit);
    return theClass;
  }
  /// An armed class: attack 10 of type inAttackType at range inRange.
  KDUnitClass* Fighter(int32_t inClassID, int32_t inKind, std::initializer_list<uint32_t> inBits, float inRange,
                       int32_t inAttackType = 0) {
    KDUnitClass* theClass = WithAbilities(inClassID, inKind, inBits, "AttackType = " + std::to_string(inAttackType) + "\n");
    // The last upgrade entry is the one made for this class a moment ago. Making another class in
    // between would give the attack values to that one instead.
    mUpgrades.back()->mAttack = 10.0f;
    mUpgrades.back()->mRangeFactor = 1.0f;
    theClass->mBaseRange = inRange;
    return theClass;
  }
  /// A land citizen that carries resources.
  KDComplexUnit* Citizen(int32_t inX, int32_t inY) {
    // The class is made on first use and then shared, so that all citizens have class 40, the one
    // the building records name as builder.
    if (mCitizenClass == nullptr) mCitizenClass = WithAbilities(kCitizenClass, 6, {1}, "ResourceCarryCapacity = 10\n");
    return Placed(mCitizenClass, inX, inY);
  }
  static constexpr int32_t kCitizenClass = 40;
  KDUnitClass* mCitizenClass = nullptr;
  // Adding at the end of a deque leaves references to its earlier elements valid, which a vector
  // does not promise once it has to grow.
  std::deque<KDTechTreeNodeData> mData;
  std::vector<int32_t> mRegistered;  ///< classes the tests entered in the class table
};

// The preview of a building follows the pointer; a click orders the building
// on the preview's tile, and the site the order raises stands where the
// preview stood, for odd and even footprints alike.
TEST_F(KDUIFMainGameShapes, ABuildingStandsWhereItsPreviewStood) {
  // The owner gets plenty of every resource, so no building is refused for its cost in any of the
  // cases.
  for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) mOwner->SetResourceAmount(k, 1000);
  KDComplexUnit* theBuilder = Citizen(4, 4);
  Select({theBuilder});
  struct Case {
    int32_t mFootprint;
    float mX, mY;  ///< the ground point under the pointer
  };
  const Case theCases[] = {{1, 12.3f, 12.6f}, {2, 12.3f, 12.6f}, {2, 14.8f, 11.2f}, {3, 12.3f, 12.6f},
                           {3, 17.6f, 15.4f}, {4, 13.7f, 14.4f}};
  int32_t theClassID = 150;
  int32_t theRecord = 1601;
  for (const Case& theCase : theCases) {
    SCOPED_TRACE("footprint " + std::to_string(theCase.mFootprint) + " at " + std::to_string(theCase.mX) + ", " +
                 std::to_string(theCase.mY));
    KDUnitClass* theClass = MakeClass(theClassID, 2, "TechTreeID = " + std::to_string(theRecord) + "\n");
    theClass->mFootprintSize = theCase.mFootprint;
    theClass->mTerrainPassable[0] = 1;
    ASSERT_TRUE(KDRegisterUnitClass(theClass));
    mRegistered.push_back(theClassID);
    KDTestAddTechItem(mData, mOwner, theRecord, theClassID, {}, 0, 0);
    // The record names the citizens' class among those that may raise the building, which entitles
    // the selected builder to do so.
    mData.back().mLocations.push_back(kCitizenClass);
    const UIPoint thePointer = At(theCase.mX, theCase.mY);
    MoveTo(thePointer);
    mForm->Update();
    // The placement is entered with the number of the technology record, such as 1601, and not
    // with the class number 150.
    mForm->EnterPlacementMode(theBuilder->mUnitID, theRecord);
    ASSERT_EQ(mForm->GetPointerModeNumber(), kkdpmPlaceBuilding);
    // Each drawn frame moves the preview under the pointer.
    UIDrawList theItems;
    mForm->CopyData(theItems);
    ASSERT_EQ(KDGetGhostCount(), 1u);
    const KDGhostUnit* theGhost = KDGetGhost(0);
    // Row 3 of the ghost's transformation holds its position, so this reads where the preview is
    // drawn.
    const GE2DPoint thePreview{theGhost->mTransformation(3, 0), theGhost->mTransformation(3, 1)};
    // Settling onto the tiles may move the preview away from the pointer, but by no more than half
    // a tile in either direction.
    EXPECT_LE(std::fabs(thePreview.x - theCase.mX), 0.5f);
    EXPECT_LE(std::fabs(thePreview.y - theCase.mY), 0.5f);
    // The sent messages pile up over the cases, so each case counts from what was there before its
    // click.
    const size_t theSentBefore = SentOf<KDMBuildUnit>().size();
    Click(thePointer, 0);
    // The interface thread performs the queued build action, which sends its
    // order.
    ASSERT_NE(mForm->GetBuildAction().GetMessage(), nullptr);
    mForm->GetBuildAction().Perform();
    const auto theOrders = SentOf<KDMBuildUnit>();
    ASSERT_EQ(theOrders.size(), theSentBefore + 1);
    // SentOf hands out pointers to const, while running an order needs one it may change; the
    // message itself was not made const, so the cast is valid.
    Run(*const_cast<KDMBuildUnit*>(theOrders.back()));
    std::vector<KDComplexUnit*> theMade;
    gWorld.CollectQueuedComplexUnits(theMade);
    ASSERT_EQ(theMade.size(), 1u);
    EXPECT_EQ(theMade[0]->mUnitClass, theClass);
    EXPECT_NEAR(theMade[0]->mPosition.x, thePreview.x, 1e-4f);
    EXPECT_NEAR(theMade[0]->mPosition.y, thePreview.y, 1e-4f);
    AdoptMade();
    // The builder lets the site go before the next case and the fixture's
    // clean-up.
    theBuilder->ClearGoals(0);
    theBuilder->ClearPendingTargets();
    theBuilder->SetWorkTarget(nullptr);
    theBuilder->SetWorkPosition(nullptr);
    KDDeleteGhosts();
    mForm->SetPointerMode(kkdpmNormal);
    // The selection may have been emptied along the way. The builder is put back only if nothing
    // is selected, so that the next case starts with it.
    if (mOwner->mSelection->GetMemberCount() == 0) Select({theBuilder});
    ++theClassID;
    ++theRecord;
  }
}

TEST_F(KDUIFMainGameShapes, CitizensOverAResourceShowHowTheyWouldGatherIt) {
  struct Case {
    const char* mWhat;
    int32_t mResource, mClassType;
    uint32_t mFlag;  // 0: none
    uint8_t mDomain;
    bool mOwn, mMiningBuilding;
    int32_t mShape;
  };
  // Kind and type decide together. Resource 3 gives 32 for unit type 18 and 4 otherwise; resource
  // 2 gives 34 for a class that moves on land, 33 for an own farm with flag 53 and 4 when neither
  // holds.
  const Case theCases[] = {
      {"gold", 4, 0, 0, 0, false, false, 31},
      {"iron", 6, 0, 0, 0, false, false, 31},
      {"a tree", 3, 18, 0, 0, false, false, 32},
      {"other wood", 3, 0, 0, 0, false, false, 4},
      {"game on land", 2, 0, 0, kkdmdLand, false, false, 34},
      {"berries", 2, 0, 0, 0, false, false, 4},
      {"an own farm", 2, 0, 53, 0, true, false, 33},
      {"gold a mine stands on", 4, 0, 0, 0, false, true, 0},
  };
  Select({Citizen(12, 16)});
  KDUnitClass* theMineClass = MakeClass(59, 24);
  int32_t theClassID = 60, theColumn = 13;
  for (const Case& theCase : theCases) {
    KDUnitClass* theClass = MakeClass(theClassID++, 2);
    theClass->mPlayerValues.mUnitType = theCase.mClassType;
    theClass->mMovementDomain = theCase.mDomain;
    if (theCase.mFlag != 0) theClass->mFlags.Set(theCase.mFlag);
    KDComplexUnit* theResource = Placed(theClass, theColumn, 18, theCase.mOwn ? mOwner : mEnemy);
    theResource->mResourceType = theCase.mResource;
    theResource->mResourceAmount = 100;
    // The building goes on the same tile as the gold, which is what turns the shape from 31 to 0
    // although the gold still holds 100.
    if (theCase.mMiningBuilding) Placed(theMineClass, theColumn, 18, mEnemy);
    ++theColumn;
    EXPECT_EQ(ShapeOver(theResource), theCase.mShape) << theCase.mWhat;
    // Spent, it is no resource any more: the citizen has nothing to do there.
    theResource->mResourceAmount = 0;
    EXPECT_EQ(ShapeOver(theResource), 0) << theCase.mWhat << ", spent";
  }
}

TEST_F(KDUIFMainGameShapes, CitizensRepairADamagedBuildingOnlyWhenTheyMayRaiseIt) {
  KDComplexUnit* theCitizen = Citizen(12, 16);
  Select({theCitizen});
  struct Case {
    const char* mWhat;
    int32_t mKind;
    std::vector<int32_t> mBuilders;
    int32_t mHitPoints, mShape;
  };
  const Case theCases[] = {
      {"raised by citizens, damaged", 2, {kCitizenClass}, 50, 5},
      {"raised by citizens, whole", 2, {kCitizenClass}, 100, 0},
      {"raised by others, damaged", 2, {kCitizenClass + 1}, 50, 0},
      {"a damaged gate", 25, {}, 50, 5},
  };
  int32_t theID = 1500, theColumn = 14;
  for (const Case& theCase : theCases) {
    // Classes and records are numbered side by side: record 1500 belongs to class 100, 1501 to
    // class 101 and so on.
    KDUnitClass* theClass = MakeClass(theID - 1400, theCase.mKind, "TechTreeID = " + std::to_string(theID) + "\n");
    KDTestAddTechItem(mData, mOwner, theID, theClass->mClassID, {}, 0, 0);
    // The list of builders is replaced as a whole. The gate's is empty and it is still repaired,
    // so for that kind the shape does not depend on who may raise it.
    mData.back().mLocations = theCase.mBuilders;
    ++theID;
    KDComplexUnit* theBuilding = Placed(theClass, theColumn++, 18);
    theBuilding->mHitPoints = theCase.mHitPoints;
    EXPECT_EQ(ShapeOver(theBuilding), theCase.mShape) << theCase.mWhat;
  }
}

// Shift keeps the placement for another copy of a building, but not of the
// civilization's town centre (its define 4 class), which a side raises once.
TEST_F(KDUIFMainGameShapes, ShiftKeepsPlacingABuildingButNotTheTownCentre) {
  std::string theDefines = "table = DBCivSpecificUnitDefinesTableName\n";
  for (int32_t theDefine = 0; theDefine < 4; ++theDefine) theDefines += "[record]\nID = " + std::to_string(theDefine) + "\n";
  // All nine slots name class 160, so the lookup gives the same answer whichever slot the
  // civilization reads.
  theDefines += "[record]\nID = 4\nSlotClasses = 160 160 160 160 160 160 160 160 160\n";
  KDTestLoadTableText(kkdttCivSpecificUnitDefines, theDefines);
  mOwner->mTechTree->mCivilization = 1;
  // The rest of the test is meaningless unless class 160 counts as the town centre, so the lookup
  // is checked before anything is placed.
  ASSERT_EQ(mOwner->GetCivSpecificUnitClassID(4), 160);
  MakeClass(150, 4, "TechTreeID = 1601\n");
  KDTestAddTechItem(mData, mOwner, 1601, 150, {}, 0, 0);
  MakeClass(160, 4, "TechTreeID = 1602\n");
  KDTestAddTechItem(mData, mOwner, 1602, 160, {}, 0, 0);
  Select({Placed(mLand, 4, 4)});
  KDHeldShift theShift;
  struct Case {
    const char* mWhat;
    int32_t mRecord;
    int32_t mModeAfter;
  };
  const Case theCases[] = {{"a house", 1601, kkdpmPlaceBuilding}, {"the town centre", 1602, kkdpmNormal}};
  for (const Case& theCase : theCases) {
    // The action's field is given a record number here, 1601 or 1602, from which the form has to
    // find the class behind it.
    mForm->GetBuildAction().mUnitClassID = theCase.mRecord;
    mForm->SetPointerMode(kkdpmPlaceBuilding);
    Click(At(12, 12), 0);
    EXPECT_EQ(mForm->GetPointerModeNumber(), theCase.mModeAfter) << theCase.mWhat;
    // The house leaves the placement running, so the mode is reset before the next case sets it
    // again.
    mForm->SetPointerMode(kkdpmNormal);
  }
}

TEST_F(KDUIFMainGameShapes, CloseCombatBuildingsSayWhetherTheyReachTheEnemy) {
  // A siege building of the close-combat kind, and the enemy unit it faces.
  KDUnitClass* theEngineClass = Fighter(80, 2, {5}, 2.0f);
  theEngineClass->mTargetValues.mMelee = 1;
  KDComplexUnit* theEngine = Placed(theEngineClass, 12, 16);
  Select({theEngine});
  KDUnitClass* theArmedClass = Fighter(81, 3, {2}, 2.0f);
  KDComplexUnit* theNear = Placed(theArmedClass, 13, 16, mEnemy);
  KDComplexUnit* theFar = Placed(MakeClass(82, 3), 20, 16, mEnemy);
  struct Case {
    const char* mWhat;
    KDComplexUnit* mTarget;
    bool mComplete;
    int32_t mShape;
  };
  const Case theCases[] = {
      {"in reach", theNear, true, 1},
      {"out of reach", theFar, true, 41},
      {"unfinished, an armed enemy", theNear, false, 2},
      {"unfinished, an unarmed enemy", theFar, false, 0},
  };
  for (const Case& theCase : theCases) {
    // An unfinished building does not strike, so distance no longer counts: the shape then depends
    // on whether the enemy is armed, 2 if it is and 0 if not.
    theEngine->mIsComplete = theCase.mComplete ? 1 : 0;
    EXPECT_EQ(ShapeOver(theCase.mTarget), theCase.mShape) << theCase.mWhat;
  }
  // At peace with the enemy: nothing to strike.
  mOwner->mStance[mEnemy->GetNumber()] = 0;
  theEngine->mIsComplete = 1;
  EXPECT_EQ(ShapeOver(theFar), 0);
}

TEST_F(KDUIFMainGameShapes, HealersOfferToTendTheHurtAndToEnterACarrier) {
  // A healer tends classes of unit set 300 hurt to half their hit points.
  constexpr uint32_t kPatients = 300;
  KDUnitClass* theHealerClass = WithAbilities(95, 13, {3});
  theHealerClass->mHealThreshold = 0.5f;
  // This has to come before the patients' class is made, since the last upgrade entry would then
  // no longer be the healer's.
  mUpgrades.back()->mTargetValues.mPatientUnitSet = kPatients;
  KDUnitClass* thePatientClass = MakeClass(96, 3);
  // The set is given 301 bits, 0 to 300, so that bit 300 exists when the next line sets it.
  thePatientClass->mUnitSetBits.Reset(kPatients + 1);
  thePatientClass->mUnitSetBits.Set(kPatients);
  KDUnitClass* theCarrierClass = MakeClass(97, 3);
  theCarrierClass->mContainerValues.mPassengerCapacity = 2;
  Select({Placed(theHealerClass, 12, 16)});
  KDComplexUnit* thePatient = Placed(thePatientClass, 14, 16);
  KDComplexUnit* theCarrier = Placed(theCarrierClass, 16, 18);
  struct Case {
    const char* mWhat;
    KDComplexUnit* mTarget;
    int32_t mHitPoints, mShape;
  };
  // The threshold counts as hurt: 50 of 100 is exactly a half and gives the healing shape, while
  // 90 does not. The carrier is whole and has room for two, so entering is what is offered.
  const Case theCases[] = {
      {"a patient hurt to half", thePatient, 50, 18},
      {"a patient hardly hurt", thePatient, 90, 0},
      {"a carrier with room", theCarrier, 100, 11},
  };
  for (const Case& theCase : theCases) {
    theCase.mTarget->mHitPoints = theCase.mHitPoints;
    EXPECT_EQ(ShapeOver(theCase.mTarget), theCase.mShape) << theCase.mWhat;
  }
}

TEST_F(KDUIFMainGameShapes, SoldiersAttackShapeSaysWhetherTheyMustCloseIn) {
  KDUnitClass* theArcherClass = Fighter(90, 3, {2}, 3.0f);
  KDUnitClass* theUselessClass = Fighter(91, 3, {2}, 3.0f, 60);  // its attack type hurts no family of the enemy's
  KDComplexUnit* theEnemy = Placed(MakeClass(92, 3, "Family = 2\n"), 16, 16, mEnemy);
  // From 14, 17 to the enemy at 16, 16 is about 2.2 tiles, inside the archers' range of 3. The
  // distant archer at 8, 17 is about 8.1 tiles away.
  KDComplexUnit* theNear = Placed(theArcherClass, 14, 17);
  KDComplexUnit* theDistant = Placed(theArcherClass, 8, 17);
  KDComplexUnit* theUseless = Placed(theUselessClass, 15, 17);
  struct Case {
    const char* mWhat;
    std::vector<KDComplexUnit*> mSelection;
    int32_t mShape;
  };
  // Alone, a soldier in range gives 3. A second one that cannot hurt the enemy lowers this to 2,
  // and a second one that has to walk first makes it 1, the same as if all had to.
  const Case theCases[] = {
      {"in range", {theNear}, 3},
      {"out of range", {theDistant}, 1},
      {"unable to hurt it", {theUseless}, 0},
      {"one in range, then one unable", {theNear, theUseless}, 2},
      {"one in range, then one out of range", {theNear, theDistant}, 1},
  };
  for (const Case& theCase : theCases) {
    // The selection is emptied first, so that only the soldiers of this case are weighed.
    mOwner->mSelection->Clear();
    Select(theCase.mSelection);
    EXPECT_EQ(ShapeOver(theEnemy), theCase.mShape) << theCase.mWhat;
  }
}

// ---- Way-point markers.

class KDUIFMainGameWaypoints : public KDUIFMainGameTest {
 protected:
  void SetUp() override {
    KDUIFMainGameTest::SetUp();
    // The global is put back in TearDown, because the minimap it points to here is a member of the
    // fixture and is destroyed with it.
    mSavedMiniMap = gMiniMap;
    gMiniMap = &mMiniMap;
  }
  void TearDown() override {
    gMiniMap = mSavedMiniMap;
    KDUIFMainGameTest::TearDown();
  }
  static void Order(KDComplexUnit* inUnit, float inX, float inY) {
    // Each order is added at the end of the unit's first goal list, so the order of the calls is
    // the order in which the unit would carry them out.
    inUnit->GetGoalList(0)->Append(std::make_unique<KDUGLocation>(GE2DPoint{inX, inY}, 1, 0, 0, 0.0f, 0, 0, 0, 0, 0));
  }
  std::vector<std::pair<float, float>> Marks() const {
    std::vector<std::pair<float, float>> theMarks;
    // The points are turned into pairs, which can be compared, sorted and printed by the test
    // library without further help.
    for (const GE2DPoint& thePoint : mMiniMap.GetWaypoints()) theMarks.emplace_back(thePoint.x, thePoint.y);
    return theMarks;
  }
  KDMiniMap mMiniMap{nullptr, nullptr};
  KDMiniMap* mSavedMiniMap = nullptr;
};

TEST_F(KDUIFMainGameWaypoints, OneOrderShowsNoneTwoShowBoth) {
  KDComplexUnit* theUnit = Placed(mLand, 4, 4);
  Select({theUnit});
  Order(theUnit, 10, 10);
  mForm->RebuildWaypointMarkers();
  // A single order gets no mark at all, not even for its target. From two orders on every target
  // counts, the last one first.
  EXPECT_TRUE(Marks().empty());
  Order(theUnit, 20, 10);
  mForm->RebuildWaypointMarkers();
  EXPECT_EQ(Marks(), (std::vector<std::pair<float, float>>{{20, 10}, {10, 10}}));
}

TEST_F(KDUIFMainGameWaypoints, CloseTargetsMergeAndExploringIsNeverMarked) {
  KDComplexUnit* theUnit = Placed(mLand, 4, 4);
  Select({theUnit});
  Order(theUnit, 10, 10);
  Order(theUnit, 15, 10);  // 5 apart: one mark
  theUnit->GetGoalList(0)->Append(std::make_unique<KDUGExplore>(1));
  Order(theUnit, 25, 25);
  mForm->RebuildWaypointMarkers();
  // Read from the last order backwards: 25, 25 is marked, the exploring goal is passed over, 15,
  // 10 is marked, and 10, 10 is dropped for being too close to it. Of two close targets the later
  // one stays.
  EXPECT_EQ(Marks(), (std::vector<std::pair<float, float>>{{25, 25}, {15, 10}}));
}

TEST_F(KDUIFMainGameWaypoints, EveryUnitsLastOrderComesFirstUpToEight) {
  std::vector<KDComplexUnit*> theUnits;
  for (int32_t i = 0; i < 5; ++i) theUnits.push_back(Placed(mLand, 2 + i, 2));
  Select(theUnits);
  // Unit i: orders at rows 10, 20 and 30, column 7 * i (apart enough).
  for (int32_t i = 0; i < 5; ++i) {
    // Columns 7 apart and rows 10 apart are far enough not to merge, so the number of marks is cut
    // by the limit alone.
    for (const float theRow : {10.0f, 20.0f, 30.0f}) Order(theUnits[static_cast<size_t>(i)], 7.0f * static_cast<float>(i), theRow);
  }
  mForm->RebuildWaypointMarkers();
  const auto theMarks = Marks();
  // Five units with three orders each would make 15 marks. The limit of 8 leaves room for the five
  // last orders in row 30 and three of the orders before them in row 20.
  ASSERT_EQ(theMarks.size(), 8u);
  // The members keep the selection's order; each one's last order first.
  std::vector<std::pair<float, float>> theExpected;
  for (int32_t i = 0; i < 5; ++i) theExpected.emplace_back(7.0f * static_cast<float>(i), 30.0f);
  for (int32_t i = 0; i < 3; ++i) theExpected.emplace_back(7.0f * static_cast<float>(i), 20.0f);
  std::vector<std::pair<float, float>> theSorted = theMarks;
  // Selection order may differ from placement order; compare as sets per level.
  std::sort(theSorted.begin(), theSorted.begin() + 5);
  EXPECT_TRUE(std::equal(theSorted.begin(), theSorted.begin() + 5, theExpected.begin()));
  // Which three units these marks belong to depends on the selection's order, so only the row is
  // checked.
  for (size_t i = 5; i < 8; ++i) EXPECT_FLOAT_EQ(theMarks[i].second, 20.0f) << i;
}

// ---- Special powers.

namespace {
/// A power aimed at ground that every target suits.
class KDGroundPower : public KDTestLocationKind {
 public:
  // Accepting every target keeps the power's own rules out of these tests, so a refusal here comes
  // from the energy or the caster.
  int32_t CheckTarget(KDComplexUnit*, int32_t, int32_t, bool, bool, bool, KDUnit*, KDPlayer*) override {
    return kkdctcValid;
  }
};
}  // namespace

/// The local player's technology 1450 grants power 12, which costs 50 of
/// a caster's special energy; two priests offer it, one of them able to
/// pay.
class KDUIFMainGamePowerTest : public KDUIFMainGameTest {
 protected:
  static constexpr int32_t kPowerTech = 1450, kPowerType = 12;
  void SetUp() override {
    KDUIFMainGameTest::SetUp();
    KDTestGiveTree(mOwner);
    KDTestAddTechItem(mData, mOwner, kPowerTech, 0, {}, 0, 5);
    // The record's command value is what ties technology 1450 to the power of type 12; the button
    // knows just the technology.
    mData.back().mCommandValue = kPowerType;
    auto thePower = std::make_unique<KDGroundPower>();
    thePower->mType = kPowerType;
    thePower->mManaCost = 50;
    // Ownership passes to the manager, so the pointer must not be used after this line. The
    // manager is shared by the whole program, which is why TearDown deletes the classes again.
    KDCalamityManager::Instance().SetCalamityClass(std::move(thePower));
    KDUnitClass* thePriest = MakeClass(41, 1);
    thePriest->mTechIDs = {kPowerTech};
    mPoor = Placed(thePriest, 10, 10);
    mRich = Placed(thePriest, 11, 10);
    // With a cost of 50, the first priest has 10 and cannot pay, while the second has 60 and can.
    mPoor->mSpecialEnergy = 10;
    mRich->mSpecialEnergy = 60;
    Select({mPoor, mRich});
  }
  void TearDown() override {
    KDCalamityManager::Instance().DeleteClasses();
    KDUIFMainGameTest::TearDown();
  }
  void PressPowerButton() {
    KDUIEMGCalamity theButton(kPowerTech);
    // The event is processed directly with the form as its argument, so no button has to exist on
    // the form.
    theButton.ProcessEvent(mForm.get(), 0);
  }

  std::deque<KDTechTreeNodeData> mData;
  KDComplexUnit* mPoor = nullptr;
  KDComplexUnit* mRich = nullptr;
};

TEST_F(KDUIFMainGamePowerTest, TheButtonArmsThePowerWithAPayingCasterAndAClickOnTheGroundCastsIt) {
  PressPowerButton();
  ASSERT_EQ(mForm->GetPointerModeNumber(), kkdpmPowerTarget);
  // The poor priest comes first in the selection, so finding the other one here shows that the
  // caster is chosen by what it can pay.
  EXPECT_EQ(mForm->GetCalamityAction().mCasterID, mRich->mUnitID);
  EXPECT_TRUE(mForm->GetCalamityAction().IsArmed());
  // Hovering casts nothing; the click casts once where it is and ends the mode.
  MoveTo(At(20, 12));
  mForm->Update();
  EXPECT_TRUE(SentOf<KDMCastCalamity>().empty());
  Click(At(20, 12), 0);
  const std::vector<const KDMCastCalamity*> theCasts = SentOf<KDMCastCalamity>();
  ASSERT_EQ(theCasts.size(), 1u);
  EXPECT_EQ(theCasts[0]->mCalamityID, static_cast<uint32_t>(kPowerTech));
  // The cast aims at the ground point under the click, compared within half a tile because it was
  // found from a screen point.
  EXPECT_NEAR(theCasts[0]->mPoint[0], 20.0f, 0.5f);
  EXPECT_NEAR(theCasts[0]->mPoint[1], 12.0f, 0.5f);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  EXPECT_FALSE(mForm->GetCalamityAction().IsArmed());
}

TEST_F(KDUIFMainGamePowerTest, NoPayingCasterRefusesAndAnAimEndsWithoutACast) {
  struct KDEndRow {
    const char* mWhat;
    std::function<void()> mEnd;
  };
  const KDEndRow theRows[] = {
      {"a right release", [this] { Click(At(20, 12), 1); }},
      {"the caster leaving the selection",
       [this] {
         mOwner->mSelection->RemoveMember(mRich);
         MoveTo(At(21, 12));
         mForm->Update();
       }},
      {"the caster dying",
       [this] {
         mRich->mHitPoints = 0;
         MoveTo(At(22, 12));
         mForm->Update();
       }},
  };
  for (const KDEndRow& theRow : theRows) {
    // Earlier rows may have removed the caster from the selection or killed it. Both are undone
    // before each row, so that the button can find a paying caster again.
    mRich->mHitPoints = 10;
    if (!mOwner->mSelection->IsMember(mRich)) mOwner->mSelection->AddMember(mRich);
    PressPowerButton();
    // Each way of ending is tried on an aim that has really begun; without this check a refused
    // button would pass for an ended aim.
    ASSERT_EQ(mForm->GetPointerModeNumber(), kkdpmPowerTarget) << theRow.mWhat;
    theRow.mEnd();
    EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal) << theRow.mWhat;
  }
  EXPECT_TRUE(SentOf<KDMCastCalamity>().empty());
  // Nobody selected can pay: the button is refused and no aim begins.
  mRich->mSpecialEnergy = 49;
  PressPowerButton();
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  EXPECT_TRUE(SentOf<KDMCastCalamity>().empty());
}

// The camera under the mouse: the wheel's turns of a pass zoom by their sum;
// with the look button held, the pointer's movement up and down zooms too.
TEST_F(KDUIFMainGameTest, TheWheelAndMouseLookZoomTheCamera) {
  ISMouse theMouse;
  theMouse.StartThread();
  // The global points to a local object, so it is cleared before the test ends.
  gISMouse = &theMouse;
  gCameraControl.SetZoom(0.5f);
  const auto Pass = [&](std::vector<GEInputEvent> inEvents) {
    // The order within a pass matters: events are queued, the mouse takes them in, the manager
    // gets the resulting position, and the form acts last on all of it.
    for (const GEInputEvent& theEvent : inEvents) theMouse.Queue(theEvent);
    theMouse.Update();
    mManager->UpdateMouse(theMouse.GetX(), theMouse.GetY());
    mForm->Update();
  };
  GEInputEvent theTurn;
  theTurn.mKind = GEInputEvent::kWheel;
  theTurn.mY = 1;
  Pass({theTurn, theTurn, theTurn});
  // Three turns towards the ground take 0.25 off the zoom in one pass, from 0.5 to 0.25.
  EXPECT_NEAR(gCameraControl.GetZoom(), 0.5f - 3 * 0.083333f, 1e-4f) << "three steps towards the ground";
  const float theZoom = gCameraControl.GetZoom();
  mForm->MouseDown(At(12, 12), kuiSideButton);
  GEInputEvent theMove;
  theMove.mKind = GEInputEvent::kMouseMove;
  theMove.mX = 300;
  theMove.mY = 300;
  // The zoom follows this relative movement, not the jump of the pointer to 300, 300: 25 times
  // 0.006 adds 0.15 to the zoom.
  theMove.mRelativeY = 25;
  Pass({theMove});
  EXPECT_TRUE(mForm->GetMouseLookActive());
  EXPECT_NEAR(gCameraControl.GetZoom(), theZoom + 25 * 0.006f, 1e-4f) << "pulled back by the movement";
  mForm->MouseUp(At(12, 12), kuiSideButton);
  // An empty pass lets the form notice the release; mouse look is over only after that update.
  Pass({});
  EXPECT_FALSE(mForm->GetMouseLookActive());
  gISMouse = nullptr;
}

// The middle button drags the map: the pointer stands still while it is
// held and its movement scrolls by the grab speed and the zoom; letting go
// gives the pointer back. Mouse look stays off all the while.
TEST_F(KDUIFMainGameTest, DraggingWithTheMiddleButtonScrollsTheMapWithThePointerHeld) {
  ISMouse theMouse;
  theMouse.StartThread();
  gISMouse = &theMouse;
  gCameraControl.SetZoom(0.5f);
  const auto Pass = [&](std::vector<GEInputEvent> inEvents) {
    // BeginPass starts the scroll sums afresh, so what a test reads after a pass is the movement
    // of that pass alone.
    mForm->GetScrollAction().BeginPass();
    for (const GEInputEvent& theEvent : inEvents) theMouse.Queue(theEvent);
    theMouse.Update();
    mManager->UpdateMouse(theMouse.GetX(), theMouse.GetY());
  };
  const auto Button = [](GEInputEvent::Kind inKind) {
    GEInputEvent theEvent;
    theEvent.mKind = inKind;
    theEvent.mButton = kuiMiddleButton;
    // Buttons and movements all report the same position, so any scrolling has to come from the
    // relative movement.
    theEvent.mX = theEvent.mY = 300;
    return theEvent;
  };
  GEInputEvent theMove;
  theMove.mKind = GEInputEvent::kMouseMove;
  theMove.mX = theMove.mY = 300;
  theMove.mRelativeX = 10;
  theMove.mRelativeY = -4;
  Pass({theMove});
  EXPECT_EQ(mForm->GetScrollAction().mDeltaX, 0.0f) << "no drag without the button";
  Pass({Button(GEInputEvent::kButtonDown)});
  EXPECT_TRUE(mRasterizer.GetPointerState().mLocked);
  Pass({theMove});
  float theX = 0.0f, theY = 0.0f;
  // The expected values come from the same function the form uses, so this part checks that
  // movement, zoom and preference reach it; the table test below checks its numbers.
  KDUIEGrabScroll::ScrollOfMovement(10, -4, 0.5f, gPreferences.GetData().mGrabScrollSpeed, theX, theY);
  EXPECT_NEAR(mForm->GetScrollAction().mDeltaX, theX, 1e-6f);
  EXPECT_NEAR(mForm->GetScrollAction().mDeltaY, theY, 1e-6f);
  EXPECT_FALSE(mForm->GetMouseLookActive());
  Pass({Button(GEInputEvent::kButtonUp)});
  EXPECT_FALSE(mRasterizer.GetPointerState().mLocked);
  // Null stands for the form's own handling of movement, so the drag's replacement has been taken
  // off again.
  EXPECT_EQ(mForm->GetMouseMoveEvent(), nullptr) << "the form's own move event is back";
  Pass({theMove});
  EXPECT_EQ(mForm->GetScrollAction().mDeltaX, 0.0f) << "let go: the movement scrolls no more";
  gISMouse = nullptr;
}

// Right and up on the screen scroll right and up; the factor grows with the
// speed preference (0.02 at 0, 1.5 at 1) and the zoom (0.5 near, 1.5 far).
TEST(KDUIEGrabScrollTable, ScrollGrowsWithSpeedAndZoomAndTurnsTheScreensYAround) {
  struct Case {
    int32_t mX, mY;
    float mZoom, mSpeed, mExpectedX, mExpectedY;
  };
  // Both factors run straight between their ends. Speed 0.5 gives 0.02 + 0.5 * 1.48 = 0.76, speed
  // 0.2 gives 0.316 and zoom 0.5 gives 1. The third row is thus 20 * 0.76 * 0.07 = 1.064, negative
  // because the screen's y points down.
  const Case theCases[] = {
      {100, 0, 0.0f, 0.0f, 100 * 0.5f * 0.07f * 0.02f, 0.0f},
      {100, 0, 1.0f, 1.0f, 100 * 1.5f * 0.07f * 1.5f, 0.0f},
      {0, 20, 0.5f, 0.5f, 0.0f, -(20 * 0.76f * 1.0f * 0.07f)},
      {-30, -30, 0.5f, 0.2f, -30 * 1.0f * 0.07f * 0.316f, 30 * 0.316f * 1.0f * 0.07f},
  };
  for (const Case& c : theCases) {
    float theX = 0.0f, theY = 0.0f;
    KDUIEGrabScroll::ScrollOfMovement(c.mX, c.mY, c.mZoom, c.mSpeed, theX, theY);
    EXPECT_NEAR(theX, c.mExpectedX, 1e-5f) << c.mX << " " << c.mY;
    EXPECT_NEAR(theY, c.mExpectedY, 1e-5f) << c.mX << " " << c.mY;
  }
}

TEST(KDUIEMouseLookCameraTable, TurnsAThirdOfADegreePerPixelAndZoomsWithinZeroToOne) {
  EXPECT_EQ(KDUIEMouseLookCamera::YawOfMovement(0), 0.0f);
  // A hundred pixels at 0.33 degrees each make 33 degrees, which is 0.576 radians.
  EXPECT_NEAR(KDUIEMouseLookCamera::YawOfMovement(100), 0.5759587f, 1e-6f);
  EXPECT_NEAR(KDUIEMouseLookCamera::YawOfMovement(-10), -0.05759587f, 1e-6f);
  // Each pixel changes the zoom by 0.006, so 50 upwards take 0.3 from 0.5. In the next two rows
  // the sums would be 1.5 and -0.5, and they are cut to exactly 1 and 0.
  EXPECT_NEAR(KDUIEMouseLookCamera::ZoomAfterMovement(0.5f, -50), 0.2f, 1e-6f);
  EXPECT_EQ(KDUIEMouseLookCamera::ZoomAfterMovement(0.9f, 100), 1.0f);
  EXPECT_EQ(KDUIEMouseLookCamera::ZoomAfterMovement(0.1f, -100), 0.0f);
}

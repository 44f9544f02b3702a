// The camera tab of the Triggers screen: camera lists and their buttons, the
// play time, playing a path, rings of cameras around a unit, and a path made
// in the tab that comes back from the script-only save.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/fs/FSPath.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISMouse.h"
#include "engine/se/SESoundManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UIRadioButton.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/editor/KDSEControlReach.h"
#include "kadrel/editor/KDSEADeleteUnit.h"
#include "kadrel/editor/KDSEALasso.h"
#include "kadrel/editor/KDSEAMouseClick.h"
#include "kadrel/editor/KDSETSCMapActions.h"
#include "kadrel/editor/KDSETSCamera.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDSETriggersOnly.h"
#include "kadrel/editor/KDSEUICCameraSelectUnits.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIFileComboBox.h"
#include "tests/kadrel/editor/KDSEUnitFixture.h"

namespace {

constexpr float kPi = 3.14159265f;

// ---- The ring's plan --------------------------------------------------------------

struct KDRingCase {
  // Used as the test's name, so it must be unique within the suite and hold nothing but letters,
  // digits or underscores.
  const char* mName;
  KDSERingSettings mSettings;
  // A range rather than one number, since a full turn may close with one more camera at the place
  // of the first: four steps give four or five.
  size_t mMinimum, mMaximum;  ///< cameras made
};

class KDSERingPlanTest : public testing::TestWithParam<KDRingCase> {};

// The focus lies straight above the centre, and the view is 12 to the south, so the expected
// directions are easy to work out by hand.
const GE3DPoint kCentre{32.0f, 32.0f, 0.0f};
const GE3DPoint kFocus{32.0f, 32.0f, 0.5f};
const GE3DPoint kView{32.0f, 20.0f, 10.0f};  ///< south of the centre

// Sets the fields the cases vary and leaves the rest, the radii among them, at the struct's
// defaults. The tests below find that default radius to be 2.
KDSERingSettings Ring(int32_t inSteps, float inTurns, float inFirstHeight = 1.0f, float inLastHeight = 1.0f) {
  KDSERingSettings theSettings;
  theSettings.mSteps = inSteps;
  theSettings.mTurns = inTurns;
  theSettings.mFirstHeight = inFirstHeight;
  theSettings.mLastHeight = inLastHeight;
  return theSettings;
}

TEST_P(KDSERingPlanTest, MakesABoundedNumberOfCameras) {
  const std::vector<KDSERingCamera> theRing = KDSEEGenerateMatrixCameras::Plan(GetParam().mSettings, kCentre, kFocus, kView);
  EXPECT_GE(theRing.size(), GetParam().mMinimum);
  EXPECT_LE(theRing.size(), GetParam().mMaximum);
}

KDSERingSettings Infinite() {
  KDSERingSettings theSettings = Ring(4, 1.0f);
  // strtof reads "inf" as infinity, the same text a later test types into the turns box.
  theSettings.mTurns = std::strtof("inf", nullptr);
  return theSettings;
}

KDSERingSettings NotANumberRadius() {
  KDSERingSettings theSettings = Ring(4, 1.0f);
  // Every ordered comparison with a NaN is false, so a test such as "radius <= 0" would let it
  // pass. This case makes sure it is still turned down.
  theSettings.mLastRadius = std::nanf("");
  return theSettings;
}

KDSERingSettings FlatFirstRadius() {
  KDSERingSettings theSettings = Ring(4, 1.0f);
  theSettings.mFirstRadius = 0.0f;
  return theSettings;
}

// Two kinds of odd settings are kept apart. Zero or negative steps still give exactly one camera,
// while infinite turns, a NaN, a height of zero or less and a zero radius give an empty ring. The
// upper bounds also guard against a loop that keeps adding cameras.
INSTANTIATE_TEST_SUITE_P(Settings, KDSERingPlanTest,
                         testing::Values(KDRingCase{"FourStepsOneTurn", Ring(4, 1.0f), 4, 5},
                                         KDRingCase{"EightStepsTwoTurns", Ring(8, 2.0f), 8, 9},
                                         KDRingCase{"NoStepsMakesTheFirst", Ring(0, 1.0f), 1, 1},
                                         KDRingCase{"NegativeStepsMakeTheFirst", Ring(-3, 1.0f), 1, 1},
                                         KDRingCase{"NoTurnsStopsAfterTheSteps", Ring(4, 0.0f), 1, 5},
                                         KDRingCase{"InfiniteTurnsMakeNone", Infinite(), 0, 0},
                                         KDRingCase{"NotANumberMakesNone", NotANumberRadius(), 0, 0},
                                         KDRingCase{"GroundHeightMakesNone", Ring(4, 1.0f, 0.0f), 0, 0},
                                         KDRingCase{"NegativeHeightMakesNone", Ring(4, 1.0f, -1.0f), 0, 0},
                                         KDRingCase{"NoRadiusMakesNone", FlatFirstRadius(), 0, 0}),
                         [](const testing::TestParamInfo<KDRingCase>& inInfo) { return inInfo.param.mName; });

/// The angle of a camera around the centre.
float AngleOf(const KDSERingCamera& inCamera) {
  // Measured from +x towards +y, so a camera south of the centre, at (32, 30), has the angle
  // atan2(-2, 0), which is -pi/2.
  return std::atan2(inCamera.mPosition.y - kCentre.y, inCamera.mPosition.x - kCentre.x);
}

float Turned(float inAngle) {
  while (inAngle > kPi) inAngle -= 2.0f * kPi;
  while (inAngle <= -kPi) inAngle += 2.0f * kPi;
  // The result lies above -pi and at most at pi. Going from an angle of pi to -pi/2 gives a
  // difference of -3pi/2, which becomes the quarter turn pi/2. The input must be finite, as an
  // infinite one would never leave the loops.
  return inAngle;
}

TEST(KDSERingPlan, OneTurnStandsEveryQuarterFacingTheFocusFromTheViewsSide) {
  const std::vector<KDSERingCamera> theRing = KDSEEGenerateMatrixCameras::Plan(Ring(4, 1.0f), kCentre, kFocus, kView);
  // Fatal, because the loop below indexes the first four cameras.
  ASSERT_GE(theRing.size(), 4u);
  // The first stands between the centre and the view.
  EXPECT_NEAR(theRing[0].mPosition.x, 32.0f, 1e-4f);
  // The radius of 2 is laid off from the centre at y = 32 towards the view at y = 20, which gives
  // 30.
  EXPECT_NEAR(theRing[0].mPosition.y, 30.0f, 1e-4f);
  for (size_t i = 0; i < 4; ++i) {
    const KDSERingCamera& c = theRing[i];
    EXPECT_NEAR(std::hypot(c.mPosition.x - kCentre.x, c.mPosition.y - kCentre.y), 2.0f, 1e-4f) << i;
    EXPECT_FLOAT_EQ(c.mPosition.z, 1.0f);
    // Neighbours are compared, so the first camera has no partner. A positive difference means the
    // ring runs counterclockwise seen from above.
    if (i > 0) EXPECT_NEAR(Turned(AngleOf(c) - AngleOf(theRing[i - 1])), kPi / 2.0f, 1e-4f) << i;
    // Yaw 0 looks along +y; the camera's facing points at the focus.
    const float dx = kFocus.x - c.mPosition.x, dy = kFocus.y - c.mPosition.y, dz = kFocus.z - c.mPosition.z;
    // The pitch needs the full length, the yaw just the level part. With dz = -0.5 and a level
    // distance of 2 the length is about 2.06, so the sine of the pitch is about -0.24.
    const float theLength = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Sine and cosine are both compared because together they fix the quadrant, and a yaw that
    // differs by a whole turn still passes.
    EXPECT_NEAR(-std::sin(c.mYaw), dx / std::hypot(dx, dy), 1e-4f) << i;
    EXPECT_NEAR(std::cos(c.mYaw), dy / std::hypot(dx, dy), 1e-4f) << i;
    EXPECT_NEAR(std::sin(c.mPitch), dz / theLength, 1e-4f) << i;
    EXPECT_LT(c.mPitch, 0.0f);  // the focus is below: looking down
  }
}

TEST(KDSERingPlan, TwoTurnsReverseAndClimbInEqualSteps) {
  KDSERingSettings theSettings = Ring(8, 2.0f, 1.0f, 5.0f);
  theSettings.mReverse = true;
  theSettings.mRaise = 2.0f;
  const std::vector<KDSERingCamera> theRing = KDSEEGenerateMatrixCameras::Plan(theSettings, kCentre, kFocus, kView);
  ASSERT_GE(theRing.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    // The climb from 1 to 5 is spread over eight steps, so each adds 4 / 8 = 0.5. The eighth
    // camera stands at 4.5, and the full 5 would belong to a closing ninth.
    EXPECT_NEAR(theRing[i].mPosition.z, 1.0f + 0.5f * static_cast<float>(i), 1e-4f) << i;
    // The raise moves the point looked at, here from 0.5 to 2.5, and leaves the camera's own
    // height alone.
    EXPECT_FLOAT_EQ(theRing[i].mLookAt.z, kFocus.z + 2.0f);
    // Eight steps over two turns are quarter turns again, and the reversed ring makes each of them
    // negative.
    if (i > 0) EXPECT_NEAR(Turned(AngleOf(theRing[i]) - AngleOf(theRing[i - 1])), -kPi / 2.0f, 1e-4f) << i;
  }
}

// ---- The camera tab ---------------------------------------------------------------

class KDSETSCameraTest : public KDSEUnitFixture {
 protected:
  void SetUp() override {
    KDSEUnitFixture::SetUp();
    // A fatal failure in the base's SetUp returns from that function alone, so without this check
    // the lines below would work on a half-built fixture.
    if (HasFatalFailure()) return;
    mCameraClass = AddClass(kSECameraClass, 5, "Camera");
    mSoldierClass = AddClass(4, 5, "Soldier");
    // The soldier stands where the plan tests have their centre, and the view set below is at
    // their kView, so rings made in the tab have the same geometry.
    mSoldier = MakeUnit(mSoldierClass, 32.0f, 32.0f, 1);
    // Opening turns the camera home: the test's view is set after it.
    OpenEditor();
    GETransformation theView;
    theView.SetPosition(GE3DPoint{32.0f, 20.0f, 10.0f});
    gWorld.mViewTransformation = theView;
    ClickTab(kSETabTriggers);
    // The radio buttons' IDs follow the order of the editors, so the first ID plus the editor's
    // index picks the camera tab.
    Screen()->ShowTab(kSETSFirstTabRadio + kSETSCameras, true);
    Settle();
  }
  void TearDown() override {
    // The camera control and the playing flag are globals. A path left running would reach into
    // the next test, so it is ended before the base takes the world down.
    gCameraControl.EndPath();
    gCameraPathPlaying = 0;
    KDSEUnitFixture::TearDown();
  }

  KDSETriggerScreen* Screen() { return dynamic_cast<KDSETriggerScreen*>(Editor()->GetTabGroup(kSETabTriggers)); }
  KDSETSCamera* Cameras() { return dynamic_cast<KDSETSCamera*>(Screen()->GetEditor(kSETSCameras)); }
  KDUIFError* Box() { return dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()); }
  template <class T = UIControl>
  T* Control(uint32_t inID) {
    // Null both for an unknown ID and for a control of another type, so a caller that is not sure
    // of either has to check.
    return dynamic_cast<T*>(Editor()->GetControlByID(inID));
  }
  void Press(uint32_t inID) {
    UIControl* theControl = Editor()->GetControlByID(inID);
    ASSERT_NE(theControl, nullptr) << inID;
    // A hidden control is reported as such, rather than being clicked in vain and failing some
    // later check for no clear reason.
    ASSERT_TRUE(theControl->IsShown()) << inID;
    Click(*theControl);
    Settle();
  }
  void Type(uint32_t inID, const std::string& inText) {
    auto* theBox = Control<UIEditBox>(inID);
    ASSERT_NE(theBox, nullptr) << inID;
    theBox->SetText(inText);
    // The trigger is fired by hand after the text is set, so that its handler reads the new text.
    theBox->FireTrigger(kuitrChanged, 0);
  }
  static void Choose(UIListBoxBase* inList, int32_t inLine) {
    inList->SetCurrentSelection(inLine);
    // As with typing, the selection is changed first and the trigger then tells the handlers, with
    // the line as its parameter.
    inList->FireTrigger(kuitrChanged, static_cast<uintptr_t>(inLine));
  }
  static int32_t Selected(const UIListBoxBase* inList) {
    int32_t theLine = -1;
    // The list returns 0 when there is a selection. Other results become -1, so "nothing selected"
    // can be compared like a line number.
    return inList->GetCurrentSelection(theLine) == 0 ? theLine : -1;
  }
  static std::vector<std::string> Lines(const UIListBoxBase* inList) {
    std::vector<std::string> theLines;
    for (uint32_t i = 0; i < inList->GetLineCount(); ++i) theLines.push_back(inList->GetLine(i));
    return theLines;
  }
  /// A new path, selected in the component list.
  KDSMCameraPath* NewPath() {
    // The new path is the selected one, so it can be fetched at once. The manager owns it, and the
    // pointer must not be used after that path is deleted.
    Press(kSETSNewButton);
    return Cameras()->SelectedPath();
  }
  KDUnit* Unit(int32_t inID) { return static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inID))); }
  bool Alive(int32_t inID) {
    const KDUnit* theUnit = Unit(inID);
    // Being found in the world is not enough: a unit that is still listed but no longer valid, or
    // has no hit points, counts as gone.
    return theUnit != nullptr && theUnit->mIsValid && theUnit->mHitPoints > 0;
  }
  void Generate(int32_t inSteps, const std::string& inTurns = "1.0") {
    // The soldier is selected anew on each call, because creating or choosing a camera moves the
    // selection to that camera and the ring is made around what is selected.
    Editor()->ClearSelection();
    Editor()->AddToSelection(mSoldier);
    Type(kSECRingSteps, std::to_string(inSteps));
    Type(kSECRingTurns, inTurns);
    Press(kSECRingGenerate);
  }

  KDUnitClass* mCameraClass = nullptr;
  KDUnitClass* mSoldierClass = nullptr;
  KDComplexUnit* mSoldier = nullptr;
};

TEST_F(KDSETSCameraTest, CreatingNamesCamerasAndDeletingSelectsTheSameLineOrTheLast) {
  ASSERT_NE(Cameras(), nullptr);
  // The tab's controls show while a path is selected.
  EXPECT_FALSE(Control(kSECCreate)->IsShown());
  ASSERT_NE(NewPath(), nullptr);
  ASSERT_TRUE(Control(kSECCreate)->IsShown());
  UIListBox* theGlobal = Cameras()->GetGlobalList();
  // Nothing selected: position 1, which appends to a list of at most one.
  Press(kSECCreate);
  // The list's lines are markup, so the angle brackets of the default name are expected in escaped
  // form.
  EXPECT_EQ(Lines(theGlobal), (std::vector<std::string>{UIMarkup::Escape("<Camera0>")}));
  EXPECT_EQ(Selected(theGlobal), 0);
  Press(kSECCreate);
  Press(kSECCreate);
  ASSERT_EQ(mManager->mCameraUnits.size(), 3u);
  // Each new camera comes right after the selected one and is selected.
  EXPECT_EQ(Lines(theGlobal), (std::vector<std::string>{UIMarkup::Escape("<Camera0>"), UIMarkup::Escape("<Camera1>"),
                                                         UIMarkup::Escape("<Camera2>")}));
  EXPECT_EQ(Selected(theGlobal), 2);
  ASSERT_EQ(Editor()->GetSelectedUnits().size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(Editor()->GetSelectedUnits()[0]->mUnitID), mManager->mCameraUnits[2]);
  // A camera stands at the view.
  EXPECT_NEAR(Unit(mManager->mCameraUnits[0])->GetPosition().y, 20.0f, 1e-4f);

  // Renaming through the name box.
  Choose(theGlobal, 1);
  Type(kSECNameEdit, "Gate");
  EXPECT_EQ(theGlobal->GetLine(1), "Gate");
  // Kept before the press, since the deletion takes the ID out of the manager's list.
  const int32_t theMiddle = mManager->mCameraUnits[1];
  Press(kSECDelete);
  EXPECT_FALSE(Alive(theMiddle));
  EXPECT_EQ(mManager->mCameraUnits.size(), 2u);
  EXPECT_EQ(Selected(theGlobal), 1);
  Press(kSECDelete);
  EXPECT_EQ(Selected(theGlobal), 0);  // past the end: the last line
  Press(kSECDelete);
  EXPECT_EQ(theGlobal->GetLineCount(), 0u);
  EXPECT_TRUE(mManager->mCameraUnits.empty());
}

TEST_F(KDSETSCameraTest, ANewCameraTakesTheViewsHeadingAndPitchWithoutRoll) {
  ASSERT_NE(NewPath(), nullptr);
  gCameraControl.SetViewMode(2);
  // A view turned by 0.6 and looking 0.4 down, rolled by 0.3 about its
  // forward axis: the roll changes the side and up axes only.
  const float theYaw = 0.6f, thePitch = -0.4f, theRoll = 0.3f;
  // A unit vector: its level part has the length cos(pitch) in the yaw's direction, and its z is
  // sin(-0.4), about -0.39, so it points down.
  const GEVector theForward{-std::sin(theYaw) * std::cos(thePitch), std::cos(theYaw) * std::cos(thePitch), std::sin(thePitch)};
  const GEVector theLevelSide{std::cos(theYaw), std::sin(theYaw), 0.0f};
  // The level up axis is the cross product of the level side and the forward axis, which makes the
  // three a right-handed set of unit axes.
  const GEVector theLevelUp{std::sin(theYaw) * std::sin(thePitch), -std::cos(theYaw) * std::sin(thePitch), std::cos(thePitch)};
  const auto Mix = [](const GEVector& a, float inA, const GEVector& b, float inB) {
    return GEVector{a.x * inA + b.x * inB, a.y * inA + b.y * inB, a.z * inA + b.z * inB};
  };
  // Rolling turns side and up within their own plane: each takes the cosine of itself and the sine
  // of the other, with opposite signs, so they stay perpendicular and of unit length.
  const GEVector theSide = Mix(theLevelSide, std::cos(theRoll), theLevelUp, std::sin(theRoll));
  const GEVector theUp = Mix(theLevelUp, std::cos(theRoll), theLevelSide, -std::sin(theRoll));
  UMMatrix theMatrix = gWorld.mViewTransformation.GetMatrix();
  const GEVector theAxes[3] = {theSide, theForward, theUp};
  for (int c = 0; c < 3; ++c) {
    // The axes are written as columns in the order side, forward, up. The other elements, the
    // position among them, stay as they were read.
    theMatrix(0, c) = theAxes[c].x;
    theMatrix(1, c) = theAxes[c].y;
    theMatrix(2, c) = theAxes[c].z;
  }
  gWorld.mViewTransformation.SetMatrix(theMatrix);
  Press(kSECCreate);
  ASSERT_EQ(mManager->mCameraUnits.size(), 1u);
  const KDUnit* const theCamera = Unit(mManager->mCameraUnits[0]);
  ASSERT_NE(theCamera, nullptr);
  ASSERT_NE(theCamera->mComplexUnit, nullptr);
  const KDOrientation& theOrientation = theCamera->mComplexUnit->mOrientation;
  // The forward axis alone still gives the true yaw and pitch here. Values read from the side or
  // up axis would be off because the roll has tilted both.
  EXPECT_NEAR(theOrientation.mYaw, theYaw, 1e-4f);
  EXPECT_NEAR(theOrientation.mPitch, thePitch, 1e-4f);
  EXPECT_EQ(theOrientation.mRoll, 0.0f);
}

TEST_F(KDSETSCameraTest, CamerasGoIntoThePathAndOutAndFollowPriorityAndSort) {
  KDSMCameraPath* thePath = NewPath();
  ASSERT_NE(thePath, nullptr);
  for (int i = 0; i < 3; ++i) Press(kSECCreate);
  UIListBox* theGlobal = Cameras()->GetGlobalList();
  UIListBox* theInPath = Cameras()->GetPathList();
  // A copy of the order of creation, since the manager's own list is rearranged below and has to
  // be compared with what it was.
  const std::vector<int32_t> theIDs = mManager->mCameraUnits;
  // Into the path: at 0 without a path line, then after the selected line.
  Choose(theGlobal, 2);
  Press(kSECAddToPath);
  Choose(theGlobal, 0);
  Press(kSECAddToPath);
  // The third camera went into the empty path and became its selected line, so the first camera
  // was put after it.
  EXPECT_EQ(thePath->mUnitIDs, (std::vector<uint32_t>{static_cast<uint32_t>(theIDs[2]), static_cast<uint32_t>(theIDs[0])}));
  EXPECT_EQ(Selected(theInPath), 1);
  // A path line selects its camera in the global list.
  Choose(theInPath, 0);
  EXPECT_EQ(Selected(theGlobal), 2);
  // Out of the path: removing the last line selects the new last.
  Choose(theInPath, 1);
  Press(kSECRemoveFromPath);
  EXPECT_EQ(thePath->mUnitIDs, (std::vector<uint32_t>{static_cast<uint32_t>(theIDs[2])}));
  EXPECT_EQ(Selected(theInPath), 0);
  // Priority moves.
  Choose(theGlobal, 1);
  Press(kSECPriorityUp);
  EXPECT_EQ(mManager->mCameraUnits, (std::vector<int32_t>{theIDs[1], theIDs[0], theIDs[2]}));
  EXPECT_EQ(Selected(theGlobal), 0);
  Press(kSECPriorityUp);  // at the top: nothing
  EXPECT_EQ(mManager->mCameraUnits[0], theIDs[1]);
  Choose(theGlobal, 1);
  Press(kSECPriorityDown);
  EXPECT_EQ(mManager->mCameraUnits, (std::vector<int32_t>{theIDs[1], theIDs[2], theIDs[0]}));
  // Brings 1, 2, 0 back to 0, 1, 2, which is both the order of creation and that of the names
  // Camera0 to Camera2.
  Press(kSECSort);
  EXPECT_EQ(mManager->mCameraUnits, theIDs);
  // A camera deleted from the scenario leaves the path's list.
  Choose(theGlobal, 2);
  Press(kSECDelete);
  // The third camera was the last one left in the path, so its deletion must empty the path's IDs
  // as well as the list that shows them.
  EXPECT_TRUE(thePath->mUnitIDs.empty());
  EXPECT_EQ(theInPath->GetLineCount(), 0u);
}

struct KDDurationCase {
  const char* mText;
  int32_t mHundredths;
  const char* mShown;
};

class KDSETSCameraDurationTest : public KDSETSCameraTest, public testing::WithParamInterface<KDDurationCase> {};

TEST_P(KDSETSCameraDurationTest, TypedPlayTimeIsKeptInWholeHundredths) {
  KDSMCameraPath* thePath = NewPath();
  ASSERT_NE(thePath, nullptr);
  Type(kSECDurationEdit, GetParam().mText);
  EXPECT_EQ(thePath->mDuration, GetParam().mHundredths);
  // The box is read back because it must show the time that was kept, not the text that was typed.
  EXPECT_EQ(Control<UIEditBox>(kSECDurationEdit)->GetText(0), GetParam().mShown);
  EXPECT_EQ(KDSETSCamera::ParseDuration(GetParam().mText), GetParam().mHundredths);
}

// The time is cut, not rounded: 2.349 is 234.9 hundredths, kept as 234 and shown as "2.34", and
// 0.004 falls to 0. Text that is no number and an infinite value both become 0. Whole seconds are
// shown without decimals.
INSTANTIATE_TEST_SUITE_P(Texts, KDSETSCameraDurationTest,
                         testing::Values(KDDurationCase{"2.349", 234, "2.34"}, KDDurationCase{"x", 0, "0"},
                                         KDDurationCase{"7", 700, "7"}, KDDurationCase{"inf", 0, "0"},
                                         KDDurationCase{"0.004", 0, "0"}));

TEST_F(KDSETSCameraTest, CommitNamesThePathsOwnEffectAfterItsPlayTime) {
  KDSMCameraPath* thePath = NewPath();
  ASSERT_NE(thePath, nullptr);
  Screen()->GetNameBox()->SetText("intro");
  Type(kSECDurationEdit, "5");
  Screen()->CommitEntry();
  EXPECT_EQ(thePath->mName.ToUTF8(), "intro");
  const int32_t theEffect = mManager->GetCameraEffectIndex(0);
  // A negative index would mean the path has no effect, so the check comes before the index is
  // used.
  ASSERT_GE(theEffect, 0);
  // The typed 5 is kept as 500 hundredths, and the effect's name carries it with two decimals in
  // angle brackets.
  EXPECT_EQ(mManager->GetEffect(theEffect)->mName.ToUTF8(), "intro<5.00>");
}

TEST_F(KDSETSCameraTest, SoundTimeRadioShowsTheSoundChooserAndIsStoredOnCommit) {
  KDSMCameraPath* thePath = NewPath();
  ASSERT_NE(thePath, nullptr);
  KDUIFileComboBox* theSounds = Editor()->GetSoundFileComboBox();
  ASSERT_NE(theSounds, nullptr);
  EXPECT_TRUE(Control(kSECDurationEdit)->IsShown());
  EXPECT_FALSE(theSounds->IsShown());
  Press(kSECSoundTime);
  EXPECT_TRUE(theSounds->IsShown());
  EXPECT_TRUE(Control(kSECSoundLength)->IsShown());
  EXPECT_FALSE(Control(kSECDurationEdit)->IsShown());
  // No sound chosen: no length, and the path keeps an empty sound name.
  EXPECT_EQ(Control<UITextLabel>(kSECSoundLength)->GetText(), "0.0");
  // The radio has so far been checked for what it shows. The path's own fields are read after a
  // commit, which is what stores the choice.
  Screen()->CommitEntry();
  EXPECT_EQ(thePath->mHasSound, 1);
  EXPECT_TRUE(thePath->mSound.ToUTF8().empty());
  Press(kSECSpecifyTime);
  EXPECT_FALSE(theSounds->IsShown());
  Screen()->CommitEntry();
  EXPECT_EQ(thePath->mHasSound, 0);
}

TEST_F(KDSETSCameraTest, SoundChooserIsPlacedInTheLayoutOfTheForm) {
  // In a window twice the layout's size the chooser lands twice as far out
  // as its place below the sound radio, like every other control.
  ASSERT_NE(NewPath(), nullptr);
  // The window is enlarged before the press, so the chooser is placed while the scale is already
  // two.
  gUIManager->SetWindowSize(1600, 1200);
  Press(kSECSoundTime);
  // Copied before the window goes back to its old size, so the figures compared are those of the
  // large window: 480 * 2 = 960 and 357 * 2 = 714.
  const UIRectangle theBox = Editor()->GetSoundFileComboBox()->GetRectangle();
  gUIManager->SetWindowSize(800, 600);
  // Design (480, 357, 175, 20): under the radio at (480, 338, 120, 16).
  EXPECT_FLOAT_EQ(theBox.mLeft, 960.0f);
  EXPECT_FLOAT_EQ(theBox.mTop, 714.0f);
  EXPECT_FLOAT_EQ(theBox.mWidth, 350.0f);
  EXPECT_FLOAT_EQ(theBox.mHeight, 40.0f);
}

TEST_F(KDSETSCameraTest, EveryShownControlOfTheTabTakesAClickAtItsCentre) {
  // Neither the screen's controls, the editor's own beside the panel nor
  // another camera control lies over any part of one (the ids from 2000 are
  // the Triggers tab's).
  ASSERT_NE(NewPath(), nullptr);
  // Comparing with an empty list, rather than asking for a count, makes a failure print the
  // controls that are covered.
  EXPECT_EQ(KDSECoveredControls(*Editor(), 280.0f, true, 2000), std::vector<std::string>{});
  // The sound choice swaps the time box for the chooser and the length label, a second layout that
  // needs the same check.
  Press(kSECSoundTime);
  EXPECT_EQ(KDSECoveredControls(*Editor(), 280.0f, true, 2000), std::vector<std::string>{});
}

/// A mono 16-bit ".wav" file of silence inMilliseconds long at 8000 Hz.
void WriteTone(const std::filesystem::path& inPath, uint32_t inMilliseconds) {
  // 8000 samples a second are 8 in a millisecond, of 2 bytes each: 1234 ms take 19744 bytes.
  const uint32_t theData = inMilliseconds * 8 * 2;
  std::string theBytes;
  const auto Put = [&](uint32_t inValue, int inSize) {
    // Writes the lowest byte first, as the format demands, whatever the byte order of the machine:
    // 8000 in four bytes is 40 1F 00 00 in hexadecimal.
    for (int i = 0; i < inSize; ++i) theBytes.push_back(static_cast<char>(inValue >> (8 * i)));
  };
  theBytes += "RIFF";
  // The size leaves out the first 8 bytes of the file, so it is the 36 header bytes that follow
  // plus the samples.
  Put(36 + theData, 4);
  theBytes += "WAVEfmt ";
  // The format block has 16 bytes: PCM, one channel, 8000 samples a second, 8000 * 2 = 16000 bytes
  // a second, 2 bytes a sample frame and 16 bits a sample.
  Put(16, 4);
  Put(1, 2);
  Put(1, 2);
  Put(8000, 4);
  Put(16000, 4);
  Put(2, 2);
  Put(16, 2);
  theBytes += "data";
  Put(theData, 4);
  theBytes.resize(theBytes.size() + theData, '\0');
  // Binary mode keeps a byte of value 10 from being changed on Windows. The unnamed stream is
  // closed at the end of the statement, so the file is complete when the function returns.
  std::ofstream(inPath, std::ios::binary).write(theBytes.data(), static_cast<std::streamsize>(theBytes.size()));
}

TEST_F(KDSETSCameraTest, SoundLengthLabelAndPlayTimeComeFromTheChosenSound) {
  const std::filesystem::path theRoot = mFolder / "sounds";
  std::filesystem::create_directories(theRoot);
  WriteTone(theRoot / "talk.wav", 1234);
  auto* theFolder = new FSPath();
  theFolder->AddDirectory("", theRoot.string(), true);
  auto theSounds = std::make_unique<SESoundManager>(theFolder, nullptr, 8, 0);
  gSoundManager = theSounds.get();
  gScenarioIsContainedName = &KDIsContainedRelativeName;

  KDSMCameraPath* thePath = NewPath();
  ASSERT_NE(thePath, nullptr);
  Press(kSECSoundTime);
  KDUIFileComboBox* theCombo = Editor()->GetSoundFileComboBox();
  theCombo->AppendLine("talk");
  theCombo->AppendLine("missing");
  // Counted from the end, so the two lines are found whatever the chooser held before them.
  const int32_t theTalk = static_cast<int32_t>(theCombo->GetLineCount()) - 2;
  Choose(theCombo, theTalk);
  EXPECT_EQ(Control<UITextLabel>(kSECSoundLength)->GetText(), "1.23");
  Choose(theCombo, theTalk + 1);
  // A name without a file behind it shows the same "0.0" as no choice at all, and the length of
  // the sound chosen before must not linger.
  EXPECT_EQ(Control<UITextLabel>(kSECSoundLength)->GetText(), "0.0");
  Choose(theCombo, theTalk);
  Screen()->CommitEntry();
  EXPECT_EQ(thePath->mHasSound, 1);
  EXPECT_EQ(thePath->mSound.ToUTF8(), "talk");
  // With a sound the play time is the sound's length: 1234 ms are 123.4 hundredths, cut to 123.
  EXPECT_EQ(thePath->GetDuration(), 123);

  // The globals are cleared before the sound manager is destroyed, so neither is left pointing at
  // it, and the folder it was built on is released last.
  gScenarioIsContainedName = nullptr;
  gSoundManager = nullptr;
  theSounds.reset();
  theFolder->Dereference();
}

TEST_F(KDSETSCameraTest, PlayFliesThePathAndASecondPressStopsItInViewModeTwo) {
  KDSMCameraPath* thePath = NewPath();
  ASSERT_NE(thePath, nullptr);
  Press(kSECPlay);  // no cameras: nothing plays
  EXPECT_FALSE(gCameraControl.IsPathPlaying());
  Generate(4);
  ASSERT_GE(thePath->mUnitIDs.size(), 4u);
  Press(kSECPlay);
  EXPECT_TRUE(gCameraControl.IsPathPlaying());
  // The global flag and the camera control must agree, so both are checked after the start and
  // again after the stop.
  EXPECT_EQ(gCameraPathPlaying, 1);
  Press(kSECPlay);
  EXPECT_FALSE(gCameraControl.IsPathPlaying());
  EXPECT_EQ(gCameraControl.mViewMode, 2);
  EXPECT_EQ(gCameraPathPlaying, 0);
}

TEST_F(KDSETSCameraTest, APathPlayedToItsEndIsSeenEndedWhileTheMouseRestsOnPlay) {
  KDSMCameraPath* thePath = NewPath();
  ASSERT_NE(thePath, nullptr);
  Generate(4);
  // Exactly five are needed: the four quarters and a closing camera at the first one's place. This
  // makes index 2 the one across the ring.
  ASSERT_EQ(thePath->mUnitIDs.size(), 5u);
  // The mouse rests on the button after the click, away from the map.
  UIControl* thePlay = Control(kSECPlay);
  ASSERT_NE(thePlay, nullptr);
  const UIRectangle& theButton = thePlay->GetRectangle();
  ASSERT_NE(gISMouse, nullptr);
  gISMouse->StartThread();
  GEInputEvent theMove;
  theMove.mKind = GEInputEvent::kMouseMove;
  theMove.mX = static_cast<int32_t>(theButton.mLeft + theButton.mWidth / 2);
  theMove.mY = static_cast<int32_t>(theButton.mTop + theButton.mHeight / 2);
  GEPushInputEvent(theMove);
  Settle();
  // Makes sure the pushed event has really moved the mouse before the path starts, or the test
  // would not cover the resting mouse at all.
  ASSERT_EQ(gISMouse->GetX(), theMove.mX);
  Press(kSECPlay);
  ASSERT_TRUE(gCameraControl.IsPathPlaying());
  // Steps the flight by hand instead of waiting for it. The limit of 1000 steps ends the test with
  // a failure should the path never finish.
  for (int i = 0; i < 1000 && gCameraControl.IsPathPlaying(); ++i) gCameraControl.Update(0.05f);
  ASSERT_FALSE(gCameraControl.IsPathPlaying());
  // The control has already stopped, but the editor's flag is checked after this, when the editor
  // has had a chance to notice.
  Settle();
  EXPECT_EQ(gCameraPathPlaying, 0);
  // The view turns to the last camera of the path (the ring's first and
  // last stand together), not to the one across the ring.
  const KDUnit* theLast = Unit(static_cast<int32_t>(thePath->mUnitIDs.back()));
  const KDUnit* theAcross = Unit(static_cast<int32_t>(thePath->mUnitIDs[2]));
  ASSERT_NE(theLast, nullptr);
  ASSERT_NE(theAcross, nullptr);
  const GE3DPoint theLookAt = gCameraControl.GetLookAt();
  EXPECT_NEAR(theLookAt.x, theLast->GetPosition().x, 0.1f);
  EXPECT_NEAR(theLookAt.y, theLast->GetPosition().y, 0.1f);
  // The camera across is two radii, about 4, from the last one, so a distance above 1 clearly
  // tells the two apart.
  EXPECT_GT(std::hypot(theLookAt.x - theAcross->GetPosition().x, theLookAt.y - theAcross->GetPosition().y), 1.0f);
}

TEST_F(KDSETSCameraTest, ARingReplacesThePathsCamerasButKeepsOnesAnotherPathUses) {
  KDSMCameraPath* theOther = NewPath();
  ASSERT_NE(theOther, nullptr);
  KDSMCameraPath* thePath = NewPath();
  ASSERT_NE(thePath, nullptr);
  // Two presses of New must give two paths, or the sharing tested below would be that of a path
  // with itself.
  ASSERT_NE(thePath, theOther);
  thePath->mName = "ring";
  Generate(4);
  // A copy, since the second ring replaces the path's IDs and the old ones are needed to see which
  // cameras died.
  const std::vector<uint32_t> theFirst = thePath->mUnitIDs;
  ASSERT_GE(theFirst.size(), 4u);
  ASSERT_LE(theFirst.size(), 5u);
  EXPECT_EQ(Cameras()->GetPathList()->GetLineCount(), theFirst.size());
  EXPECT_EQ(Cameras()->GetPathList()->GetLine(0), UIMarkup::Escape("ring<0>"));
  for (const uint32_t theID : theFirst) {
    const GE3DPoint p = Unit(static_cast<int32_t>(theID))->GetPosition();
    EXPECT_NEAR(std::hypot(p.x - 32.0f, p.y - 32.0f), 2.0f, 1e-3f);
    EXPECT_NEAR(p.z, 1.0f, 1e-4f);
    // Every camera of the ring faces the soldier it circles.
    const GE3DPoint& theLook = Unit(static_cast<int32_t>(theID))->mComplexUnit->mCameraLookAt;
    EXPECT_NEAR(theLook.x, 32.0f, 1e-3f);
    EXPECT_NEAR(theLook.y, 32.0f, 1e-3f);
  }
  // The other path flies through the ring's first camera.
  theOther->InsertCameraUnit(theFirst[0], 0);
  Generate(4);
  EXPECT_TRUE(Alive(static_cast<int32_t>(theFirst[0])));
  // Starts at 1, as camera 0 is the shared one that must live on.
  for (size_t i = 1; i < theFirst.size(); ++i) EXPECT_FALSE(Alive(static_cast<int32_t>(theFirst[i]))) << i;
  // The new cameras are numbered on from the old count.
  EXPECT_EQ(Cameras()->GetPathList()->GetLine(0), UIMarkup::Escape("ring<" + std::to_string(theFirst.size()) + ">"));
  // The shared camera of the old ring is no longer in this path but still in the scenario, hence
  // one more than the new ring has.
  EXPECT_EQ(mManager->mCameraUnits.size(), 1 + thePath->mUnitIDs.size());
  // Settings that make no ring leave the path as it was.
  const std::vector<uint32_t> theSecond = thePath->mUnitIDs;
  Generate(4, "inf");
  EXPECT_EQ(thePath->mUnitIDs, theSecond);
  Type(kSECRingFirstHeight, "0");
  // Generate types one turn again, so the first height of 0 is now the one setting that stops the
  // ring.
  Generate(4);
  EXPECT_EQ(thePath->mUnitIDs, theSecond);
  // Nothing selected on the map: nothing happens.
  Type(kSECRingFirstHeight, "1.0");
  Editor()->ClearSelection();
  // Pressed directly, because Generate would select the soldier. The height is valid again, so the
  // empty selection is the one reason left for nothing to happen.
  Press(kSECRingGenerate);
  EXPECT_EQ(thePath->mUnitIDs, theSecond);
}

TEST_F(KDSETSCameraTest, DeletingAPathAsksWhetherItsUnsharedCamerasGoToo) {
  KDSMCameraPath* theOther = NewPath();
  KDSMCameraPath* thePath = NewPath();
  ASSERT_NE(thePath, nullptr);
  Generate(4);
  const std::vector<uint32_t> theRing = thePath->mUnitIDs;
  ASSERT_GE(theRing.size(), 4u);
  // The ring's second camera is now in both paths, which makes it the shared one in the deletions
  // that follow.
  theOther->InsertCameraUnit(theRing[1], 0);
  // No: the path goes, its cameras stay.
  Press(kSETSDeleteButton);
  ASSERT_NE(Box(), nullptr);
  Click(Box()->GetNo());
  Settle();
  EXPECT_EQ(mManager->mCameraPaths.size(), 1u);
  for (const uint32_t theID : theRing) EXPECT_TRUE(Alive(static_cast<int32_t>(theID)));
  // Yes on the other path's copy: its one camera is only its own now.
  KDSMCameraPath* theThird = NewPath();
  ASSERT_NE(theThird, nullptr);
  // The third path is given one camera no other path has, theRing[0], and one the remaining path
  // also uses, theRing[1], so a Yes must delete the first and spare the second.
  theThird->mUnitIDs = {theRing[0], theRing[1]};
  theOther = mManager->mCameraPaths[0].get();
  ASSERT_EQ(theOther->mUnitIDs, (std::vector<uint32_t>{theRing[1]}));
  // The new path is the selected one, so this deletes the third path and not theOther.
  Press(kSETSDeleteButton);
  ASSERT_NE(Box(), nullptr);
  Click(Box()->GetOK());
  Settle();
  ASSERT_EQ(mManager->mCameraPaths.size(), 1u);
  EXPECT_FALSE(Alive(static_cast<int32_t>(theRing[0])));
  EXPECT_TRUE(Alive(static_cast<int32_t>(theRing[1])));  // the first path still uses it
  // The first camera effect is also the last of all effects, so exactly one is left, matching the
  // one path: the deleted paths took theirs with them.
  EXPECT_EQ(mManager->GetFirstCameraEffect(), static_cast<int32_t>(mManager->mEffects.size()) - 1);
}

TEST_F(KDSETSCameraTest, APathMadeInTheTabComesBackFromTheScriptSave) {
  KDSMCameraPath* thePath = NewPath();
  ASSERT_NE(thePath, nullptr);
  Screen()->GetNameBox()->SetText("flyby");
  Type(kSECDurationEdit, "2.5");
  Generate(4);
  const std::vector<uint32_t> theRing = thePath->mUnitIDs;
  ASSERT_GE(theRing.size(), 4u);
  // Brings the typed name into the path before the script is written.
  Screen()->CommitEntry();
  PressKey(31, {kgeKeyControl});  // Ctrl+S
  ASSERT_TRUE(std::filesystem::exists(mFolder / kSETriggersOnlyFile));
  // Spoil the path, then load the script back.
  Type(kSECDurationEdit, "9");
  thePath->mUnitIDs.clear();
  PressKey(38, {kgeKeyControl});  // Ctrl+L
  // The manager is asked for again after the load and read from there, rather than through the
  // earlier path pointer, which may no longer be good.
  KDScenarioManager* theLoaded = gWorld.GetScenarioManager();
  ASSERT_EQ(theLoaded->mCameraPaths.size(), 1u);
  const KDSMCameraPath& theBack = *theLoaded->mCameraPaths[0];
  EXPECT_EQ(theBack.mName.ToUTF8(), "flyby");
  EXPECT_EQ(theBack.mDuration, 250);
  // The list was emptied before the load, so equal IDs in equal order can have come from nowhere
  // but the file.
  EXPECT_EQ(theBack.mUnitIDs, theRing);
  EXPECT_EQ(theLoaded->GetEffect(theLoaded->GetCameraEffectIndex(0))->mName.ToUTF8(), "flyby<2.50>");
}

// ---- The map tools ----------------------------------------------------------------

struct KDDragCase {
  float mStartY, mY;
  float mHeight, mPitch;  ///< after a drag from 0 height and 0 pitch
};

// The drag functions are static and take plain numbers, so these cases run without an editor or a
// world.
class KDSETSCameraDragTest : public testing::TestWithParam<KDDragCase> {};

TEST_P(KDSETSCameraDragTest, MouseUpRaisesAndTiltsUp) {
  EXPECT_NEAR(KDSETSCamera::HeightAfterDrag(0.0f, GetParam().mStartY, GetParam().mY), GetParam().mHeight, 1e-5f);
  EXPECT_NEAR(KDSETSCamera::PitchAfterDrag(0.0f, GetParam().mStartY, GetParam().mY), GetParam().mPitch, 1e-5f);
}

// Screen y grows downwards, so a smaller y is a move up. Fifty pixels up give 50 * 0.01 = 0.5 of
// height and 50 / (100 * pi), about 0.159, of pitch. Ten pixels down give -0.1 and about -0.032.
INSTANTIATE_TEST_SUITE_P(Pixels, KDSETSCameraDragTest,
                         testing::Values(KDDragCase{200.0f, 150.0f, 0.5f, 0.15915494f},
                                         KDDragCase{200.0f, 200.0f, 0.0f, 0.0f},
                                         KDDragCase{100.0f, 110.0f, -0.1f, -0.031830987f}));

TEST_F(KDSETSCameraTest, PicksTakeCamerasAndMakeTheFirstOneTheSelectedLine) {
  ASSERT_NE(NewPath(), nullptr);
  Press(kSECCreate);
  Press(kSECCreate);
  const int32_t theSecond = mManager->mCameraUnits[1];
  // Creating left the second camera selected in the list and on the map. Both are cleared so that
  // the checks below see the work of the pick.
  Cameras()->ClearGlobalSelection();
  Editor()->ClearSelection();
  // A rectangle over a soldier and a camera: the camera is not left out,
  // and it becomes the selection alone with its line selected.
  KDSEALasso::SelectUnits({mSoldier->mUnitID, static_cast<uint32_t>(theSecond)}, false, false, true);
  // The last argument lets cameras in, so both units are selected until Perform narrows the
  // selection to the camera.
  EXPECT_EQ(Editor()->GetSelectedUnits().size(), 2u);
  Cameras()->GetLasso()->Perform();
  EXPECT_EQ(Selected(Cameras()->GetGlobalList()), 1);
  ASSERT_EQ(Editor()->GetSelectedUnits().size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(Editor()->GetSelectedUnits()[0]->mUnitID), theSecond);
  // The name box holds the plain name, without the escaping used for the list's lines.
  EXPECT_EQ(Control<UIEditBox>(kSECNameEdit)->GetText(0), "<Camera1>");
  // The Units tab's rectangle still leaves cameras out.
  Editor()->ClearSelection();
  KDSEALasso::SelectUnits({static_cast<uint32_t>(theSecond)}, false, false);
  EXPECT_TRUE(Editor()->GetSelectedUnits().empty());
  // A click on the first camera selects its line; a click on a soldier clears it.
  Cameras()->GetClickAction()->BuildClick(kSEMSelectUnit, static_cast<uint32_t>(mManager->mCameraUnits[0]));
  Settle();
  EXPECT_EQ(Selected(Cameras()->GetGlobalList()), 0);
  Cameras()->GetClickAction()->BuildClick(kSEMSelectUnit, mSoldier->mUnitID);
  Settle();
  // A unit that is no camera has no line, so the list must end without a selection rather than
  // keep the camera chosen before.
  EXPECT_EQ(Selected(Cameras()->GetGlobalList()), -1);
}

TEST_F(KDSETSCameraTest, TheMapControlsClickAndBoxReplaceTheSelectionWithEitherButton) {
  ASSERT_NE(NewPath(), nullptr);
  Press(kSECCreate);
  ASSERT_EQ(Editor()->GetSelectedUnits().size(), 1u);
  // The view looks straight down on the soldier; units are picked on the ground.
  KDUnitPicker thePicker;
  KDUnitPicker* const theSavedPicker = gUnitPicker;
  gUnitPicker = &thePicker;
  GEViewport& theViewport = KDRenderObject::GetGameViewport();
  // A copy, because turning the view down changes the shared viewport and the old one must be put
  // back at the end.
  const GEViewport theSavedViewport = theViewport;
  LookStraightDown(32.0f, 32.0f);
  GE2DPoint s;
  // The drag points are offsets from the soldier's own pixel, so they hold whatever the window's
  // size or the view's scale.
  ASSERT_TRUE(theViewport.ConvertWorldToPixel(mSoldier->GetPosition(), s));
  KDSEUICCameraSelectUnits& c = *Cameras()->GetSelectControl();
  const std::vector<uint32_t> theSoldierAlone{mSoldier->mUnitID};

  // A box round the soldier: the selection becomes the soldier alone.
  KDBeginUnitDragAtPoint(c, GE2DPoint{s.x - 30.0f, s.y - 30.0f});
  c.MouseMove(GE2DPoint{s.x + 30.0f, s.y + 30.0f});
  c.MouseLButtonUp();
  Settle();
  EXPECT_EQ(SelectedIDs(), theSoldierAlone);
  // A click on empty ground clears it.
  KDBeginUnitDragAtPoint(c, GE2DPoint{s.x + 200.0f, s.y});
  // Released without a move in between, so this is a click and not a box. It is 200 pixels to the
  // side, where no unit stands.
  c.MouseLButtonUp();
  Settle();
  EXPECT_TRUE(SelectedIDs().empty());
  // The right button's release is the left one's: a click selects.
  c.MouseRButtonDown(s);
  c.MouseRButtonUp();
  Settle();
  EXPECT_EQ(SelectedIDs(), theSoldierAlone);
  // The release of the right button has to give up the mouse capture too, or later input would
  // still go to this control.
  EXPECT_FALSE(c.GetHasMouseCapture());

  // The picker is a local, so it lets go of its picks and the global is set back before it goes
  // out of scope.
  thePicker.ReleasePicks();
  gUnitPicker = theSavedPicker;
  theViewport = theSavedViewport;
}

TEST_F(KDSETSCameraTest, ARightDragWithTheKeyHeldTiltsTheSelectedCameraAtOnce) {
  ASSERT_NE(NewPath(), nullptr);
  Press(kSECCreate);
  KDUnit* theCamera = Unit(mManager->mCameraUnits[0]);
  ASSERT_NE(theCamera, nullptr);
  ASSERT_EQ(Editor()->GetFirstSelectedUnit(), theCamera);
  KDComplexUnit& theComplex = *theCamera->mComplexUnit;
  // A known yaw and pitch, neither of them zero, so that a tilt that resets the facing or starts
  // from level would be noticed.
  theComplex.SetOrientation(KDOrientation{0.75f, -0.2f, 0.0f}, true);
  const GE3DPoint thePosition = theComplex.GetPosition();
  Cameras()->BeginOrient(GE2DPoint{400.0f, 200.0f});
  Cameras()->UpdateOrient(GE2DPoint{400.0f, 200.0f}, true);
  Cameras()->UpdateOrient(GE2DPoint{400.0f, 150.0f}, true);
  EXPECT_EQ(gCameraHeightDrag, 1);
  // Fifty pixels up add 50 * 0.0031830987, about 0.159, to the starting -0.2, which leaves the
  // camera looking about 0.041 down.
  EXPECT_NEAR(theComplex.mOrientation.mPitch, -0.2f + 50.0f * 0.0031830987f, 1e-5f);
  EXPECT_FLOAT_EQ(theComplex.mOrientation.mYaw, 0.75f);  // the facing is kept
  EXPECT_FLOAT_EQ(theComplex.mOrientation.mRoll, 0.0f);
  // The same upward drag could also raise a camera, so the height is checked to show that this one
  // tilts and nothing more.
  EXPECT_NEAR(theComplex.GetPosition().z, thePosition.z, 1e-5f);
  // Letting the key go ends the tilt; the pitch stays.
  Cameras()->UpdateOrient(GE2DPoint{400.0f, 100.0f}, false);
  EXPECT_EQ(gCameraHeightDrag, 0);
  // The mouse went another 50 pixels up with the key released, so an unchanged pitch proves that
  // this move was ignored.
  EXPECT_NEAR(theComplex.mOrientation.mPitch, -0.2f + 50.0f * 0.0031830987f, 1e-5f);
  // The flag is a global, so it is put back to 0 for the next test even when the check above has
  // failed.
  gCameraHeightDrag = 0;
}

}  // namespace

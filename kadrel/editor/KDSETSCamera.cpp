// The camera-path editor: its controls, the camera lists and their buttons,
// the path's play time, playing the path and the ring generator.
#include "kadrel/editor/KDSETSCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/es/ESDebugOut.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UIRadioButton.h"
#include "kadrel/editor/KDSEAMoveUnit.h"
#include "kadrel/editor/KDSETSCMapActions.h"
#include "kadrel/editor/KDSEUICCameraSelectUnits.h"
#include "kadrel/editor/KDSETSCallEvent.h"
#include "kadrel/editor/KDSETSTextCheckBox.h"
#include "engine/is/ISKeyboard.h"
#include "engine/is/ISMouse.h"
#include "engine/ts/TSCriticalSection.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUIFileComboBox.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// The constructor adds the tab's layout controls under this entity group. The map control
// mSelectControl goes straight to the form and stays outside it.
constexpr uint32_t kCGroup = 15;
/// The sound-time radio, in the form's 800 x 600 layout from the top of the
/// panel; the sound box goes below it, clear of the path list.
constexpr UIRectangle kCSoundRadioPlace{480, 318, 120, 16};
/// The places of the tab's controls are given from the top of the panel; the
/// tab stands under the screen's name row (y 283 to 301), which every tab shows.
constexpr float kCBelowNameRow = 20.0f;
// Moves a place down by the name row's 20 layout units and keeps its left edge and size: a top of
// 300 becomes 320. A control that has to stand higher, like the ring column, must subtract the
// same amount first.
UIRectangle CBelowNameRow(const UIRectangle& inPlace) { return UIRectangle{inPlace.mLeft, inPlace.mTop + kCBelowNameRow, inPlace.mWidth, inPlace.mHeight}; }
// The last radius has a caption of its own: 30397 is the operator combo's "(none)".
constexpr uint32_t kCGlobalString = 13011, kCPathString = 13012, kCAddString = 30366, kCRemoveString = 20539,
                   kCPlayString = 13009, kCCreateString = 13017, kCAdjustString = 13021, kCDeleteString = 30306,
                   kCTimeString = 30369, kCSpecifyString = 30518, kCSoundString = 30517, kCShowPathsString = 13018,
                   kCDeleteQuestionString = 13031, kCFirstHeightString = 13026, kCFirstRadiusString = 13027,
                   kCLastHeightString = 30500, kCLastRadiusString = 38500, kCStepsString = 13030,
                   kCTurnsString = 13033, kCRaiseString = 13032, kCReverseString = 13029, kCGenerateString = 13025;
/// The keyboard entity that makes a centring follow the camera.
constexpr uint32_t kCFollowKey = 224;
constexpr float kCTwoPi = 6.2831855f;
constexpr float kCHalfPi = 1.5707964f;
/// A height drag: world height per pixel; a pitch drag: radians per pixel.
constexpr float kCHeightPerPixel = 0.01f;
constexpr float kCPitchPerPixel = 0.0031830987f;
/// The editor's layout, and the bottom of the map view above the trigger panel.
constexpr float kCLayoutWidth = 800.0f, kCLayoutHeight = 600.0f, kCViewBottom = 280.0f;
/// Pixels a right drag moves before it turns the camera.
constexpr float kCTurnDistance = 8.0f;

/// The number a text starts with; false when none or not finite.
bool CReadNumber(const std::string& inText, double& outValue) {
  // strtod takes the longest number at the start and ignores the rest, so "2.5s" reads as 2.5.
  // When no digit is found theEnd stays at theStart, which is how "abc" is told from a real 0. On
  // failure outValue keeps what the caller put there.
  const char* const theStart = inText.c_str();
  char* theEnd = nullptr;
  const double theValue = std::strtod(theStart, &theEnd);
  if (theEnd == theStart || !std::isfinite(theValue)) return false;
  outValue = theValue;
  return true;
}

// Unlike CReadNumber this reports no failure: the text's value comes back even when it is infinite
// or not a number, and Plan then turns the whole ring down through its isfinite test. Text without
// a number gives 0, which Plan also refuses for the first height and the first radius.
float CReadFloat(const UIEditBox* inBox) {
  double theValue = 0.0;
  if (!CReadNumber(inBox->GetText(0), theValue)) {
    // A typed "inf" or "nan" reaches the generator as what it is, so that
    // it can refuse it; other text reads as 0.
    const double theRaw = std::strtod(inBox->GetText(0).c_str(), nullptr);
    return static_cast<float>(theRaw);
  }
  return static_cast<float>(theValue);
}

// "%g" keeps six significant digits and drops trailing zeros, so 250 hundredths times 0.01 shows
// as "2.5" and 300 as "3".
std::string CFormatNumber(double inValue) {
  char theText[64];
  std::snprintf(theText, sizeof theText, "%g", inValue);
  return theText;
}

// The wide signed parameter takes both the unsigned IDs of a path and the signed ones of
// mCameraUnits without wrapping. A negative ID means no unit, for example the result of a failed
// AddCameraUnit. It must be caught before the cast, where -1 would become 4294967295.
KDUnit* CFindUnit(int64_t inID) {
  if (inID < 0) return nullptr;
  return static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inID)));
}

/// A camera that still stands: alive, with its complex part.
bool CIsLiveCamera(const KDUnit* inUnit) {
  // Hit points are compared with 1, not 0, so a unit left with 0.5 already counts as dead.
  // FillPathCameraList drops such a camera from its path.
  return inUnit != nullptr && inUnit->mComplexUnit != nullptr && inUnit->mHitPoints >= 1.0f;
}

/// What the editor shows for a camera: its own name, else its class's.
std::string CCameraName(const KDUnit* inUnit) {
  // Null units and units without a complex part give an empty text, so callers may pass the result
  // of a failed lookup straight in. ChangeGlobalLine relies on this to empty the name box when no
  // camera is selected.
  if (inUnit == nullptr || inUnit->mComplexUnit == nullptr) return std::string();
  const KDComplexUnit& theCamera = *inUnit->mComplexUnit;
  if (theCamera.mOwnName != nullptr) return theCamera.mOwnName->ToUTF8();
  return theCamera.mUnitClass != nullptr ? theCamera.mUnitClass->GetNameString().ToUTF8() : std::string();
}

// The question box takes plain function pointers and one untyped argument. DeleteEntry passes the
// editor itself as that argument, and these two functions cast it back, so the argument must stay
// a KDSETSCamera pointer.
void CAnswerDeleteWithCameras(void* inEditor) { static_cast<KDSETSCamera*>(inEditor)->DeletePathWithCameras(); }
void CAnswerDeletePathOnly(void* inEditor) { static_cast<KDSETSCamera*>(inEditor)->DeletePathOnly(); }

// Read at the moment of a centring, so holding the key while a list line is clicked decides
// whether the view follows the camera. HandleMapMouse uses the same key for height and pitch
// drags.
bool CFollowHeld() {
  return gISKeyboard != nullptr && gISKeyboard->GetKeyDown(kCFollowKey);
}
}  // namespace

// ---- The lists ------------------------------------------------------------------

bool KDSETSCGlobalUnitList::DoubleClick(const UIPoint& inPoint, uint32_t inButton) {
  // The base class handles the click first, and the line is read afterwards, so the centring goes
  // to the line selected by this click. A return of 0 from GetCurrentSelection means a line was
  // found; a double click in an empty list centres nothing.
  const bool theAnswer = UIListBox::DoubleClick(inPoint, inButton);
  int32_t theLine = -1;
  if (GetCurrentSelection(theLine) == 0) mEditor->CenterOnGlobalLine(theLine);
  return theAnswer;
}

// Works like the other list's double click but runs the full line change, so the camera is also
// selected in the global list and in the editor before the view centres on it.
bool KDSETSCCameraPathUnitList::DoubleClick(const UIPoint& inPoint, uint32_t inButton) {
  const bool theAnswer = UIListBox::DoubleClick(inPoint, inButton);
  int32_t theLine = -1;
  if (GetCurrentSelection(theLine) == 0) mEditor->ChangePathLine(theLine);
  return theAnswer;
}

// ---- The ring -------------------------------------------------------------------

std::vector<KDSERingCamera> KDSEEGenerateMatrixCameras::Plan(const KDSERingSettings& s, const GE3DPoint& inCentre,
                                                           const GE3DPoint& inFocus, const GE3DPoint& inView) {
  std::vector<KDSERingCamera> theCameras;
  // One infinite or undefined setting would spread through the sums below into every position, so
  // the plan stays empty and GenerateMatrixCameras leaves the old path alone.
  for (const float theValue : {s.mFirstHeight, s.mFirstRadius, s.mLastHeight, s.mLastRadius, s.mTurns, s.mRaise}) {
    if (!std::isfinite(theValue)) return theCameras;
  }
  // Written as a negated "greater than", so zero and negative values are refused together. The
  // last height and radius are not tested here; they only set the slope of the steps.
  if (!(s.mFirstHeight > 0.0f) || !(s.mFirstRadius > 0.0f)) return theCameras;
  // Below one step only the first camera is made: the steps would divide
  // by zero or run backwards, and the loop would not end.
  const int32_t theCount = s.mSteps < 1 ? 1 : s.mSteps + 1;
  // The divisor is kept at 1 or more, so that 0 or negative steps cannot divide by zero. Such a
  // plan makes a single camera and never uses the step sizes for a second one.
  const float theSteps = static_cast<float>(std::max(s.mSteps, 1));
  const float theSign = s.mReverse ? -1.0f : 1.0f;
  const float theAngleStep = theSign * (s.mTurns * kCTwoPi / theSteps);
  // Height and radius change by equal amounts per step, which makes a spiral when first and last
  // differ. With first radius 2, last radius 4 and 4 steps the radii are 2, 2.5, 3, 3.5 and 4.
  const float theHeightStep = (s.mLastHeight - s.mFirstHeight) / theSteps;
  const float theRadiusStep = (s.mLastRadius - s.mFirstRadius) / theSteps;

  // The direction from the present view to the focus point. Only its x and y are needed, for the
  // starting angle, though the length is taken in three dimensions. A view standing exactly on the
  // focus has length 0 and is left undivided.
  float vx = inFocus.x - inView.x, vy = inFocus.y - inView.y;
  const float theLength = std::sqrt(vx * vx + vy * vy + (inFocus.z - inView.z) * (inFocus.z - inView.z));
  if (theLength > 0.0f) {
    vx /= theLength;
    vy /= theLength;
  }
  // Starts the ring on the viewer's side of the centre. With the view looking along +y, vx is 0
  // and vy is 1, so the yaw is 0 and the start is minus a quarter turn; the first camera then
  // stands at y minus the radius, between the viewer and the centre or behind the viewer.
  const float theStart = std::atan2(-vx, vy) - kCHalfPi;
  const double theEnd = static_cast<double>(theStart) + theSign * static_cast<double>(s.mTurns) * kCTwoPi;
  float a = theStart, h = s.mFirstHeight, r = s.mFirstRadius;
  double theTest = a;
  const GE3DPoint theLook{inFocus.x, inFocus.y, inFocus.z + s.mRaise};
  // Two limits end the loop: the camera count and the end angle. Ten steps allow at most eleven
  // cameras, and with one turn the eleventh is back at the first one's angle. The comparison flips
  // for a reversed ring because its angle falls. Negative turns put the end on the far side of the
  // start, so no camera is made.
  while (static_cast<int32_t>(theCameras.size()) < theCount && (s.mReverse ? theTest >= theEnd : theTest <= theEnd)) {
    KDSERingCamera theCamera;
    // The height is used as a world height: h becomes z directly and the centre's own z is not
    // added. Only x and y are measured from the centre.
    theCamera.mPosition = GE3DPoint{r * std::cos(a) + inCentre.x, r * std::sin(a) + inCentre.y, h};
    theCamera.mLookAt = theLook;
    float dx = theLook.x - theCamera.mPosition.x, dy = theLook.y - theCamera.mPosition.y,
          dz = theLook.z - theCamera.mPosition.z;
    const float theDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (theDistance > 0.0f) {
      dx /= theDistance;
      dy /= theDistance;
      dz /= theDistance;
    }
    // Yaw 0 looks along +y, and looking along +x gives minus a quarter turn. AdjustCamera and
    // UpdateOrient derive their yaw with the same signs, so the three must be changed together.
    theCamera.mYaw = std::atan2(-dx, dy);
    // Level sight gives 0, straight down gives minus a quarter turn and straight up plus a quarter
    // turn. The clamp is needed because rounding can leave the normalised dz slightly beyond 1,
    // where acos has no result.
    theCamera.mPitch = std::acos(std::clamp(-dz, -1.0f, 1.0f)) - kCHalfPi;
    theCameras.push_back(theCamera);
    // The test runs on the unrounded sum, the next camera on the rounded one.
    theTest = static_cast<double>(a) + static_cast<double>(theAngleStep);
    a = static_cast<float>(theTest);
    h += theHeightStep;
    r += theRadiusStep;
  }
  return theCameras;
}

// ---- Playing --------------------------------------------------------------------

void KDSEAPlayCameraPath::Perform() {
  // The play button is a toggle: the same action stops a path that is running. View mode 2 is set
  // after the end of the path here and in ReadControls, and the editor's playing state is cleared
  // with it.
  if (gCameraControl.IsPathPlaying()) {
    gCameraControl.EndPath();
    gCameraControl.SetViewMode(2);
    mEditor->SetPlaying(false);
    ESDebugOut("KDSEAPlayCameraPath: the path stops before its end\n");
    return;
  }
  // Pending control values must reach the scenario before the path is looked up and played, so
  // that the typed duration counts. The order also matters because ReadControls ends any playing
  // path; a commit after Play would stop it again if it came there.
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->CommitCurrentTab();
  const KDSMCameraPath* thePath = mEditor->SelectedPath();
  if (thePath == nullptr || thePath->mUnitIDs.empty()) return;
  // The path's waypoints: each camera's place and turn, its share of the
  // path's length and the rate that plays the whole in the path's time
  // (never faster than one hundredth of a second).
  thePath->Play();
  // The state is taken from the camera control and not simply set to true, so a path that did not
  // start leaves the editor marked as not playing.
  mEditor->SetPlaying(gCameraControl.IsPathPlaying());
  ESDebugOut("KDSEAPlayCameraPath: the path \"%s\" plays %zu cameras in %.2f s\n", thePath->mName.ToUTF8().c_str(),
             thePath->mUnitIDs.size(), static_cast<double>(std::max(thePath->mDuration, 1)) * 0.01);
}

// ---- Construction ---------------------------------------------------------------

KDSETSCamera::KDSETSCamera(KDSETriggerScreen* inScreen) : KDSETSNamedEntryEditor(inScreen, kSETSCameras) {
  KDSETriggerScreen& s = *inScreen;
  UIForm* theForm = s.GetForm();
  const auto Record = &KDSETriggerScreen::Record;
  const auto Text = &KDSETriggerScreen::Text;
  // These helpers build a control, shift its place below the name row and add it to the tab's
  // entity group, not shown yet. Places are therefore written as if the name row did not exist,
  // and Activate later shows the controls.
  const auto Label = [&](uint32_t inID, const std::string& inText, const UIRectangle& inPlace) {
    return s.AddControl(new UITextLabel(theForm, Record(inID, kuictTextLabel, inText), CBelowNameRow(inPlace)), kCGroup, false);
  };
  const auto Button = [&](uint32_t inID, const std::string& inText, const UIRectangle& inPlace) {
    return s.AddControl(new UIButton(theForm, Record(inID, kuictButton, inText), CBelowNameRow(inPlace)), kCGroup, false);
  };
  const auto Edit = [&](uint32_t inID, uint32_t inLength, const UIRectangle& inPlace) {
    UIControlRecord theRecord = Record(inID, kuictEditBox, std::string());
    theRecord.mMaxLength = inLength;
    return s.AddControl(new UIEditBox(theForm, theRecord, CBelowNameRow(inPlace)), kCGroup, false);
  };
  const auto Check = [&](uint32_t inID, uint32_t inString, const UIRectangle& inPlace) {
    auto* theBox = new KDSETSTextCheckBox(theForm, Record(inID, kuictCheckBox, std::string()), CBelowNameRow(inPlace));
    theBox->SetText(Text(inString));
    return s.AddControl(static_cast<UICheckBox*>(theBox), kCGroup, false);
  };
  const auto Radio = [&](uint32_t inID, uint32_t inString, const UIRectangle& inPlace) {
    auto* theRadio = new KDSETSTextRadioButton(theForm, Record(inID, kuictCheckBox, std::string()), CBelowNameRow(inPlace), kSECSpecifyTime);
    theRadio->SetText(Text(inString));
    return s.AddControl(static_cast<UIRadioButton*>(theRadio), kCGroup, false);
  };

  // Lists at x 226..470, clear of the screen's sort and move buttons, buttons
  // beside them, the time and the ring at the right.
  mGlobalCaption = Label(kSECGlobalCaption, Text(kCGlobalString), UIRectangle{226, 283, 94, 16});
  mGlobalCameraList = s.AddControl(new KDSETSCGlobalUnitList(theForm, Record(kSECGlobalList, kuictListBox, std::string()),
                                                             CBelowNameRow(UIRectangle{226, 300, 94, 84}), this),
                                   kCGroup, false);
  // The events capture the editor while the controls belong to the form, so no trigger of these
  // controls may fire once the editor is gone.
  KDSETSCallEvent::Attach(mGlobalCameraList, kuitrChanged, [this](uintptr_t inLine) { ChangeGlobalLine(static_cast<int32_t>(inLine)); });
  mPathCaption = Label(kSECPathCaption, Text(kCPathString), UIRectangle{360, 283, 100, 16});
  mPathCameraList = s.AddControl(new KDSETSCCameraPathUnitList(theForm, Record(kSECPathList, kuictListBox, std::string()),
                                                               CBelowNameRow(UIRectangle{360, 300, 110, 84}), this),
                                 kCGroup, false);
  KDSETSCallEvent::Attach(mPathCameraList, kuitrChanged, [this](uintptr_t inLine) { ChangePathLine(static_cast<int32_t>(inLine)); });
  mAddButton = Button(kSECAddToPath, "<-- " + Text(kCAddString), UIRectangle{322, 300, 36, 20});
  KDSETSCallEvent::Attach(mAddButton, kuitrReleased, [this](uintptr_t) { AddCamera(); });
  mRemoveButton = Button(kSECRemoveFromPath, Text(kCRemoveString) + " -->", UIRectangle{322, 322, 36, 20});
  KDSETSCallEvent::Attach(mRemoveButton, kuitrReleased, [this](uintptr_t) { RemoveCamera(); });
  mPlayButton = Button(kSECPlay, Text(kCPlayString), UIRectangle{360, 387, 110, 20});
  KDSETSCallEvent::Attach(mPlayButton, kuitrReleased, [this](uintptr_t) { PlayPath(); });
  // The two arrow buttons act on the press, whereas the other buttons of the tab act on the
  // release.
  mPriorityUpButton = Button(kSECPriorityUp, "^", UIRectangle{322, 344, 17, 18});
  KDSETSCallEvent::Attach(mPriorityUpButton, kuitrPressed, [this](uintptr_t) { IncreasePriority(); });
  mPriorityDownButton = Button(kSECPriorityDown, "v", UIRectangle{341, 344, 17, 18});
  KDSETSCallEvent::Attach(mPriorityDownButton, kuitrPressed, [this](uintptr_t) { DecreasePriority(); });
  mSortButton = Button(kSECSort, "A-Z", UIRectangle{322, 364, 36, 18});
  KDSETSCallEvent::Attach(mSortButton, kuitrReleased, [this](uintptr_t) { SortCameras(); });
  mCameraNameEdit = Edit(kSECNameEdit, 28, UIRectangle{226, 387, 94, 18});
  KDSETSCallEvent::Attach(mCameraNameEdit, kuitrChanged, [this](uintptr_t) { RenameCamera(); });
  mCreateButton = Button(kSECCreate, Text(kCCreateString), UIRectangle{226, 410, 80, 20});
  KDSETSCallEvent::Attach(mCreateButton, kuitrReleased, [this](uintptr_t) { CreateCamera(); });
  mAdjustButton = Button(kSECAdjust, Text(kCAdjustString), UIRectangle{308, 410, 80, 20});
  KDSETSCallEvent::Attach(mAdjustButton, kuitrReleased, [this](uintptr_t) { AdjustCamera(); });
  mDeleteButton = Button(kSECDelete, Text(kCDeleteString), UIRectangle{390, 410, 80, 20});
  KDSETSCallEvent::Attach(mDeleteButton, kuitrReleased, [this](uintptr_t) { DeleteCamera(); });

  mTimeCaption = Label(kSECTimeCaption, Text(kCTimeString), UIRectangle{480, 283, 100, 16});
  mSpecifyTimeRadio = Radio(kSECSpecifyTime, kCSpecifyString, UIRectangle{480, 300, 120, 16});
  mSoundTimeRadio = Radio(kSECSoundTime, kCSoundString, kCSoundRadioPlace);
  // Chosen before the radios have any event: those are attached in Activate and taken off in
  // Deactivate. The initial choice therefore runs no SpecifyTime.
  mSpecifyTimeRadio->SetChecked(true);
  mSoundLengthLabel = Label(kSECSoundLength, "0.0", UIRectangle{605, 318, 50, 16});
  mDurationEdit = Edit(kSECDurationEdit, 6, UIRectangle{605, 300, 50, 16});
  KDSETSCallEvent::Attach(mDurationEdit, kuitrChanged, [this](uintptr_t) { SetDuration(); });
  mShowPathsCheckBox = Check(kSECShowPaths, kCShowPathsString, UIRectangle{480, 387, 150, 16});
  KDSETSCallEvent::Attach(mShowPathsCheckBox, kuitrChanged, [this](uintptr_t) { ShowCameraPaths(); });

  // The ring generator: captions at x 660, boxes at x 740.
  struct RingBox {
    // One row of the ring column: the caption's control ID and string, the edit box's ID, its
    // starting text and the address of the editor's member that receives the box. The loop below
    // stores each new box through that address, so the table's order is also the order on the
    // screen.
    uint32_t mCaption, mCaptionString, mBox;
    const char* mInitial;
    UIEditBox** mMember;
  };
  const RingBox theBoxes[] = {{2626, kCFirstHeightString, kSECRingFirstHeight, "1.0", &mFirstHeightEdit},
                              {2628, kCFirstRadiusString, kSECRingFirstRadius, "2.0", &mFirstRadiusEdit},
                              {2629, kCLastHeightString, kSECRingLastHeight, "1.0", &mLastHeightEdit},
                              {2630, kCLastRadiusString, kSECRingLastRadius, "2.0", &mLastRadiusEdit},
                              {2635, kCStepsString, kSECRingSteps, "10", &mStepsEdit},
                              {2634, kCTurnsString, kSECRingTurns, "1.0", &mTurnsEdit},
                              {2633, kCRaiseString, kSECRingRaise, "0.0", &mRaiseEdit}};
  // The ring column stands beside the name row, not under it, and ends above
  // the editor's player chooser (y 420): rows 16 apart, the reverse box and
  // the generate button side by side.
  float y = 283.0f - kCBelowNameRow;
  // Seven rows of 16 take y from 263 to 375. The helpers add the 20 back, so on the form the rows
  // run from 283 to 395; the generate button, 18 high, then ends at 413, above the player chooser
  // at 420. An eighth row would reach into it.
  for (const RingBox& theBox : theBoxes) {
    mRingControls.push_back(Label(theBox.mCaption, Text(theBox.mCaptionString), UIRectangle{660, y, 78, 16}));
    *theBox.mMember = Edit(theBox.mBox, 6, UIRectangle{740, y, 50, 16});
    (*theBox.mMember)->SetText(theBox.mInitial);
    mRingControls.push_back(*theBox.mMember);
    y += 16.0f;
  }
  mReverseCheckBox = Check(kSECRingReverse, kCReverseString, UIRectangle{660, y, 70, 16});
  mRingControls.push_back(mReverseCheckBox);
  mGenerateButton = Button(kSECRingGenerate, Text(kCGenerateString), UIRectangle{732, y, 58, 18});
  KDSETSCallEvent::Attach(mGenerateButton, kuitrReleased, [this](uintptr_t) { GenerateMatrixCameras(); });
  mRingControls.push_back(mGenerateButton);

  // The actions are made once and reused: PlayPath queues this same object for every click. The
  // editor keeps its reference to each until the destructor.
  mPlayAction = new KDSEAPlayCameraPath(this);
  mClickAction = new KDSETSCMouseClick(this);
  mLasso = new KDSETSCLasso(this);
  mMoveAction = new KDSEAMoveUnit();
  // The map control works in window pixels: it is not a layout control.
  mSelectControl = new KDSEUICCameraSelectUnits(mScreen->GetForm(), mClickAction, mLasso);
  mScreen->GetForm()->AddControl(mSelectControl);
}

KDSETSCamera::~KDSETSCamera() {
  // A camera move still under way is cancelled while the action is certainly alive; only then does
  // the editor give up its references.
  mMoveAction->Cancel();
  for (KDAction* theAction : std::initializer_list<KDAction*>{mPlayAction, mClickAction, mLasso, mMoveAction}) {
    theAction->Dereference();
  }
}

std::vector<UIControl*> KDSETSCamera::Controls() const {
  std::vector<UIControl*> theControls{mGlobalCaption,    mGlobalCameraList, mPathCaption,  mPathCameraList,
                                      mAddButton,        mRemoveButton,     mPlayButton,   mPriorityUpButton,
                                      mPriorityDownButton, mSortButton,     mCameraNameEdit, mCreateButton,
                                      mAdjustButton,     mDeleteButton};
  // The entry controls are part of the tab's controls, so Activate and Deactivate switch
  // everything, while HideControls and ShowControls touch just the part that needs a selected
  // path. A new control belongs in one of the two lists, or it will not be switched with the tab.
  for (UIControl* theControl : EntryControls()) theControls.push_back(theControl);
  return theControls;
}

std::vector<UIControl*> KDSETSCamera::EntryControls() const {
  std::vector<UIControl*> theControls{mTimeCaption, mDurationEdit, mShowPathsCheckBox, mSpecifyTimeRadio,
                                      mSoundTimeRadio, mSoundLengthLabel};
  theControls.insert(theControls.end(), mRingControls.begin(), mRingControls.end());
  return theControls;
}

// Turns the list's status result into a plain index: the selected line, or -1 both for no
// selection and for a null list. Callers test for a negative value before using it as an index
// into mCameraUnits or a path's mUnitIDs.
int32_t KDSETSCamera::Selection(const UIListBoxBase* inList) {
  int32_t theLine = -1;
  return inList != nullptr && inList->GetCurrentSelection(theLine) == 0 ? theLine : -1;
}

// Looks the path up anew at every call and stores no pointer, so that it follows mCurrentIndex.
// Null comes back without a scenario manager, without a selected line and where the manager has no
// such path, and callers must allow for all three.
KDSMCameraPath* KDSETSCamera::SelectedPath() const {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  return theManager != nullptr && mHasSelection != 0 ? theManager->GetCameraPath(mCurrentIndex) : nullptr;
}

// A line of the global list is used directly as an index into mCameraUnits, so the list has to be
// refilled after every change of that vector's order or size. Lines outside the range give null,
// including the -1 of an empty selection.
KDUnit* KDSETSCamera::GlobalCamera(int32_t inLine) const {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr || inLine < 0 || inLine >= static_cast<int32_t>(theManager->mCameraUnits.size())) return nullptr;
  return CFindUnit(theManager->mCameraUnits[static_cast<size_t>(inLine)]);
}

// ---- Tab interface --------------------------------------------------------------

void KDSETSCamera::Activate() {
  KDSETSNamedEntryEditor::Activate();
  // Runs after the base class's Activate, so that the duplicate button is hidden last and stays
  // hidden on this tab.
  if (UIControl* theDuplicate = mScreen->GetForm()->GetControlByID(kSETSDuplicateButton)) mScreen->SetShown(theDuplicate, false);
  for (UIControl* theControl : Controls()) mScreen->SetShown(theControl, true);
  if (KDUIFileComboBox* theSounds = mScreen->GetForm()->GetSoundFileComboBox()) {
    // The sound box belongs to the form, not to this editor. It is refreshed and set to its first
    // line before the event is attached, so neither step runs ShowSoundTime through it; Deactivate
    // takes the event off again.
    theSounds->Refresh(false);
    theSounds->SetCurrentSelection(0);
    KDSETSCallEvent::Attach(theSounds, kuitrChanged, [this](uintptr_t) { ShowSoundTime(); });
  }
  if (mSoundTimeRadio->GetChecked()) ShowSoundTime();
  // A change to unchecked is ignored. Only the radio that gains the check switches the layout, so
  // the two events cannot undo each other whatever their order.
  KDSETSCallEvent::Attach(mSoundTimeRadio, kuitrChanged, [this](uintptr_t inChecked) {
    if (inChecked != 0) SpecifyTime(1);
  });
  KDSETSCallEvent::Attach(mSpecifyTimeRadio, kuitrChanged, [this](uintptr_t inChecked) {
    if (inChecked != 0) SpecifyTime(0);
  });
  // The loop above showed every control, including the duration box and the sound length, which
  // exclude each other. This call must come after it to hide the one that does not fit the chosen
  // radio.
  SpecifyTime(mSoundTimeRadio->GetChecked() ? 1 : 0);
}

void KDSETSCamera::Deactivate() {
  // Everything that a mouse drag may have left open is closed before the controls vanish: the
  // move, the turn, the selection drag and the height drag. The last is a global flag that moving
  // and turning share, so leaving it set would let the next drag start in the wrong state.
  mMoveAction->Cancel();
  mOrienting = false;
  mSelectControl->CancelDrag();
  gCameraHeightDrag = 0;
  for (UIControl* theControl : Controls()) mScreen->SetShown(theControl, false);
  mSoundTimeRadio->SetTriggerEvent(kuitrChanged, nullptr);
  mSpecifyTimeRadio->SetTriggerEvent(kuitrChanged, nullptr);
  if (KDUIFileComboBox* theSounds = mScreen->GetForm()->GetSoundFileComboBox()) {
    theSounds->SetTriggerEvent(kuitrChanged, nullptr);
    mScreen->SetShown(theSounds, false);
  }
}

void KDSETSCamera::HideControls() {
  for (UIControl* theControl : EntryControls()) mScreen->SetShown(theControl, false);
  // The sound box is no member of EntryControls because the form owns it, so it has to be hidden
  // separately.
  if (KDUIFileComboBox* theSounds = mScreen->GetForm()->GetSoundFileComboBox()) mScreen->SetShown(theSounds, false);
}

void KDSETSCamera::ShowControls() {
  for (UIControl* theControl : EntryControls()) {
    // The duration box is left out because it may have to stay hidden; SpecifyTime below decides
    // between it and the sound box with its length label.
    if (theControl != mDurationEdit) mScreen->SetShown(theControl, true);
  }
  SpecifyTime(mSoundTimeRadio->GetChecked() ? 1 : 0);
}

// ---- Fill and read --------------------------------------------------------------

void KDSETSCamera::FillControls() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  KDSETSNamedEntryEditor::FillControls();
  if (const KDSMCameraPath* thePath = theManager->GetCameraPath(mCurrentIndex)) {
    // The path stores hundredths of a second and the box shows seconds: 250 becomes "2.5".
    // ParseDuration is the way back.
    mDurationEdit->SetText(CFormatNumber(static_cast<double>(thePath->mDuration) * 0.01));
    if (thePath->mHasSound == 1) {
      // The layout is switched explicitly after the check, so it is right even when the radio was
      // already checked and no change is reported.
      mSoundTimeRadio->Check();
      if (KDUIFileComboBox* theSounds = mScreen->GetForm()->GetSoundFileComboBox()) {
        if (theSounds->GetLineCount() > 0) theSounds->SelectFile(thePath->mSound.ToUTF8());
      }
      SpecifyTime(1);
    } else {
      mSpecifyTimeRadio->Check();
      SpecifyTime(0);
    }
  }
  mShowPathsCheckBox->SetChecked(theManager->mShowCameraUnits != 0);
  // The global list comes first and loses its selection in the refill. The path list then also
  // removes dead cameras from the path, so merely showing an entry can change the scenario.
  FillGlobalCameraList();
  FillPathCameraList();
}

int32_t KDSETSCamera::ParseDuration(const std::string& inText) {
  double theSeconds = 0.0;
  // Text without a number counts as 0, and so does a value outside the 32-bit range below; the
  // caller cannot tell these from a typed 0.
  if (!CReadNumber(inText, theSeconds)) return 0;
  // Read in single precision as typed: 2.349 s is 234 hundredths.
  const double theHundredths = std::trunc(static_cast<double>(static_cast<float>(theSeconds) * 100.0f));
  // Tested in double precision before the cast, because converting an out-of-range value to an
  // integer is undefined. Single precision matters one step earlier: 0.29 times 100 gives 29 as
  // floats, but just under 29 as doubles, which trunc would cut to 28.
  if (theHundredths >= static_cast<double>(std::numeric_limits<int32_t>::max()) ||
      theHundredths <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return 0;
  }
  return static_cast<int32_t>(theHundredths);
}

void KDSETSCamera::ReadControls() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  KDSETSNamedEntryEditor::ReadControls();
  // The base class has written its part of the entry by now. Duration and sound go in before the
  // effects are named, since those names are built from the path's new values.
  if (KDSMCameraPath* thePath = theManager->GetCameraPath(mCurrentIndex)) {
    thePath->mDuration = ParseDuration(mDurationEdit->GetText(0));
    if (mSoundTimeRadio->GetChecked()) {
      thePath->mHasSound = 1;
      const KDUIFileComboBox* theSounds = mScreen->GetForm()->GetSoundFileComboBox();
      const int32_t theLine = Selection(theSounds);
      thePath->mSound = UWideString(theLine > 0 ? theSounds->GetLine(static_cast<uint32_t>(theLine)) : std::string());
    } else {
      thePath->mHasSound = 0;
    }
    // The path's own effect carries its name and play time.
    for (const auto& theEffect : theManager->mEffects) {
      // The link from effect to path is the path's index in mParam1, not a pointer. All effects
      // are looked through without stopping at the first match, so several effects that play the
      // same path are all renamed.
      if (theEffect->mCategory == 2 && theEffect->mPlayerSubtype == 1 && theEffect->mSwitch == 1 &&
          theEffect->mParam1 == mCurrentIndex) {
        theManager->NameCameraEffect(*theEffect);
      }
    }
  }
  // Either sign of a running path is enough: the editor's own flag or the camera control's state.
  // Leaving the entry ends the path, so the view is not carried on by an entry no longer shown.
  if (gCameraPathPlaying != 0 || gCameraControl.IsPathPlaying()) {
    gCameraControl.EndPath();
    gCameraControl.SetViewMode(2);
    SetPlaying(false);
  }
}

// ---- Deleting a path ------------------------------------------------------------

void KDSETSCamera::DeleteEntry() {
  const KDSMCameraPath* thePath = SelectedPath();
  KDUIManager* theUI = KDGetUIManager();
  // Deleting takes two passes. The first only asks and returns; both answers end in
  // DeletePathOnly, which sets mDeleting and sends the screen's delete back here, where the flag
  // skips the question and the base class deletes. A path without cameras goes straight through,
  // as there is nothing to ask about.
  if (thePath != nullptr && !thePath->mUnitIDs.empty() && !mDeleting && theUI != nullptr) {
    theUI->CreateQuestionBox(KDSETriggerScreen::Text(kCDeleteQuestionString), 2, this, CAnswerDeleteWithCameras, CAnswerDeletePathOnly,
                             nullptr, nullptr);
    return;
  }
  KDSETSNamedEntryEditor::DeleteEntry();
}

void KDSETSCamera::DeleteUnsharedCameras(const KDSMCameraPath& inPath) {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  // Works on a copy of the IDs, so the loop does not depend on the path's list staying unchanged
  // while units are deleted.
  const std::vector<uint32_t> theIDs = inPath.mUnitIDs;
  for (const uint32_t theID : theIDs) {
    // A camera another path still flies through stays.
    const bool theShared = std::any_of(theManager->mCameraPaths.begin(), theManager->mCameraPaths.end(), [&](const auto& p) {
      return p.get() != &inPath && std::find(p->mUnitIDs.begin(), p->mUnitIDs.end(), theID) != p->mUnitIDs.end();
    });
    if (theShared) continue;
    // The index is searched for every ID because each deletion can shift the ones behind it. A
    // camera that the path visits twice is deleted the first time and simply not found the second
    // time.
    const auto theAt = std::find(theManager->mCameraUnits.begin(), theManager->mCameraUnits.end(), static_cast<int32_t>(theID));
    if (theAt != theManager->mCameraUnits.end()) {
      theManager->DeleteCameraUnit(static_cast<int32_t>(theAt - theManager->mCameraUnits.begin()));
    }
  }
}

void KDSETSCamera::DeletePathWithCameras() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  const KDSMCameraPath* thePath = SelectedPath();
  if (theManager != nullptr && thePath != nullptr) {
    // The display flag is 0 while the cameras go and gets its old value back afterwards, so the
    // user's setting of the check box survives the deletion.
    const uint8_t theShown = theManager->mShowCameraUnits;
    theManager->mShowCameraUnits = 0;
    DeleteUnsharedCameras(*thePath);
    theManager->mShowCameraUnits = theShown;
    FillGlobalCameraList();
  }
  // Runs even when the lookup above failed. It has to come last, because the path's camera list is
  // still needed for deciding which cameras to delete.
  DeletePathOnly();
}

void KDSETSCamera::DeletePathOnly() {
  // The flag must stand during the whole call: the screen forwards the deletion to DeleteEntry,
  // which would otherwise open the question box again for a path that has cameras.
  mDeleting = true;
  mScreen->DeleteEntry();
  mDeleting = false;
}

// ---- The camera lists -----------------------------------------------------------

void KDSETSCamera::FillGlobalCameraList() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  // The changed event is off until the function returns, since emptying and refilling would
  // otherwise run ChangeGlobalLine and with it clear the form's unit selection. The refill keeps
  // no selected line, so callers read the line first and set it again afterwards.
  const KDSETSDetachedEvent theDetached(mGlobalCameraList, kuitrChanged);
  mGlobalCameraList->DeleteAllEntries();
  if (theManager == nullptr) return;
  std::vector<UWideString> theNames;
  theManager->ListCameraUnitNames(theNames);
  // Names are shown through the markup reader and must be escaped. Ring cameras carry names such
  // as "Path<3>", whose angle brackets would otherwise be taken for a tag.
  for (const UWideString& theName : theNames) mGlobalCameraList->AppendLine(UIMarkup::Escape(theName.ToUTF8()));
}

void KDSETSCamera::FillPathCameraList() {
  const KDSETSDetachedEvent theDetached(mPathCameraList, kuitrChanged);
  mPathCameraList->DeleteAllEntries();
  KDSMCameraPath* thePath = SelectedPath();
  if (thePath == nullptr) return;
  // Cameras that died leave the path.
  for (size_t i = 0; i < thePath->mUnitIDs.size();) {
    if (CIsLiveCamera(CFindUnit(thePath->mUnitIDs[i]))) {
      ++i;
    } else {
      thePath->RemoveCameraUnit(static_cast<int32_t>(i));
    }
  }
  // Line n stands for mUnitIDs[n]; ChangePathLine, AddCamera and RemoveCamera rely on that.
  for (const uint32_t theID : thePath->mUnitIDs) mPathCameraList->AppendLine(UIMarkup::Escape(CCameraName(CFindUnit(theID))));
}

void KDSETSCamera::NameGlobalCamera(int32_t inLine) {
  KDUnit* theCamera = GlobalCamera(inLine);
  if (theCamera == nullptr || theCamera->mComplexUnit == nullptr) return;
  theCamera->mComplexUnit->mOwnName = std::make_unique<UWideString>(mCameraNameEdit->GetText(0));
  const int32_t theGlobal = inLine;
  // The refill drops the selected line, so it is set again with the event off. Otherwise
  // ChangeGlobalLine would write into the name box while the user is typing in it.
  FillGlobalCameraList();
  const KDSETSDetachedEvent theDetached(mGlobalCameraList, kuitrChanged);
  mGlobalCameraList->SetCurrentSelection(theGlobal);
}

void KDSETSCamera::ChangeGlobalLine(int32_t inLine) {
  KDUIFScenarioEditor* theForm = mScreen->GetForm();
  KDUnit* theCamera = GlobalCamera(inLine);
  // An inLine of -1 is allowed: the lookup gives null, the name box is emptied and the form's
  // selection is cleared. With a camera, that unit becomes the form's only selected unit.
  mCameraNameEdit->SetText(CCameraName(theCamera));
  theForm->ClearSelection();
  if (theCamera != nullptr) theForm->AddToSelection(theCamera);
}

void KDSETSCamera::ChangePathLine(int32_t inLine) {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  KDSMCameraPath* thePath = SelectedPath();
  if (theManager == nullptr || thePath == nullptr || inLine < 0 || inLine >= static_cast<int32_t>(thePath->mUnitIDs.size())) {
    return;
  }
  const auto theID = static_cast<int32_t>(thePath->mUnitIDs[static_cast<size_t>(inLine)]);
  const auto theAt = std::find(theManager->mCameraUnits.begin(), theManager->mCameraUnits.end(), theID);
  {
    // The old global line is dropped first, so that it does not stay marked when the path's camera
    // is missing from the global list. The event is off here because the selection is cleared just
    // below anyway.
    const KDSETSDetachedEvent theDetached(mGlobalCameraList, kuitrChanged);
    mGlobalCameraList->SetCurrentSelection(-1);
  }
  mScreen->GetForm()->ClearSelection();
  if (theAt != theManager->mCameraUnits.end()) {
    const auto theLine = static_cast<int32_t>(theAt - theManager->mCameraUnits.begin());
    {
      const KDSETSDetachedEvent theDetached(mGlobalCameraList, kuitrChanged);
      mGlobalCameraList->SetCurrentSelection(theLine);
    }
    // The event was off when the line was set, so its work is done by this direct call, which
    // fills the name box and selects the unit.
    ChangeGlobalLine(theLine);
  }
  if (KDUnit* theCamera = CFindUnit(theID)) Center(*theCamera, CFollowHeld());
}

void KDSETSCamera::CenterOnGlobalLine(int32_t inLine) {
  if (KDUnit* theCamera = GlobalCamera(inLine)) Center(*theCamera, CFollowHeld());
}

void KDSETSCamera::Center(const KDUnit& inUnit, bool inFollow) {
  // The local reference is given back once the centring has been requested; the action is not kept
  // by the editor.
  auto* theAction = new KDACenterCamera();
  theAction->CenterOnUnit(inUnit, inFollow);
  theAction->Dereference();
}

void KDSETSCamera::CreateCamera() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  const int32_t theGlobal = Selection(mGlobalCameraList);
  // The typed name is written to the selected camera first, because the new camera is about to
  // take over the selection and the name box.
  if (theGlobal >= 0) NameGlobalCamera(theGlobal);
  if (theManager->AddCameraUnit(theGlobal >= 0 ? theGlobal + 1 : 1) < 0) return;
  FillGlobalCameraList();
  const int32_t theLine = theGlobal + 1 < static_cast<int32_t>(mGlobalCameraList->GetLineCount()) ? theGlobal + 1 : 0;
  mGlobalCameraList->SetCurrentSelection(theLine);
  ChangeGlobalLine(theLine);
  const int32_t thePathLine = Selection(mPathCameraList);
  if (thePathLine >= 0) {
    FillPathCameraList();
    const KDSETSDetachedEvent theDetached(mPathCameraList, kuitrChanged);
    mPathCameraList->SetCurrentSelection(thePathLine);
  }
}

void KDSETSCamera::AdjustCamera() {
  KDUnit* theCamera = GlobalCamera(Selection(mGlobalCameraList));
  if (theCamera == nullptr || theCamera->mComplexUnit == nullptr) return;
  // The camera takes the view as it is: its place and its turn, roll 0.
  const UMMatrix& theView = gWorld.mViewTransformation.GetMatrix();
  UMMatrix theTransformation;
  // The view matrix turns the world into the camera's frame. For a pure rotation the transpose is
  // the inverse, so swapping rows and columns gives the camera's own axes in the world. The
  // position is not taken from this matrix but read separately.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) theTransformation(r, c) = theView(c, r);
  }
  const GE3DPoint thePosition = gWorld.mViewTransformation.GetPosition();
  // Row 1 is the direction of sight. Yaw uses the same signs as the ring's cameras, and asin of
  // its z gives the same pitch as Plan's acos form: 0 when level, negative when looking down. The
  // clamp guards against a rounded value just beyond 1.
  const float theYaw = std::atan2(-theTransformation(1, 0), theTransformation(1, 1));
  const float thePitch = std::asin(std::clamp(theTransformation(1, 2), -1.0f, 1.0f));
  KDComplexUnit& theComplex = *theCamera->mComplexUnit;
  theComplex.SetTransformation(KDPhysicsModel::MakeTransformation(theYaw, thePitch, 0.0f, thePosition), true);
  // The angles are stored beside the matrix because BeginOrient starts from mOrientation; if only
  // the matrix were set, the next right drag would jump back to the old angles.
  theComplex.SetOrientation(KDOrientation{theYaw, thePitch, 0.0f}, true);
}

void KDSETSCamera::DeleteCamera() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  const int32_t theGlobal = Selection(mGlobalCameraList);
  if (theManager == nullptr || theGlobal < 0) return;
  theManager->DeleteCameraUnit(theGlobal);
  FillGlobalCameraList();
  const auto theCount = static_cast<int32_t>(mGlobalCameraList->GetLineCount());
  if (theCount > 0) {
    const int32_t theLine = theGlobal < theCount ? theGlobal : theCount - 1;
    mGlobalCameraList->SetCurrentSelection(theLine);
    ChangeGlobalLine(theLine);
  } else {
    mScreen->GetForm()->ClearSelection();
  }
  // Read before the refill, which drops both the selection and the deleted camera. The path can
  // end up shorter than this line, hence the minimum below.
  const int32_t thePathLine = Selection(mPathCameraList);
  FillPathCameraList();
  const auto thePathCount = static_cast<int32_t>(mPathCameraList->GetLineCount());
  if (thePathLine >= 0 && thePathCount > 0) {
    const KDSETSDetachedEvent theDetached(mPathCameraList, kuitrChanged);
    mPathCameraList->SetCurrentSelection(std::min(thePathLine, thePathCount - 1));
  }
}

void KDSETSCamera::AddCamera() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  KDSMCameraPath* thePath = SelectedPath();
  const int32_t theGlobal = Selection(mGlobalCameraList);
  if (theManager == nullptr || thePath == nullptr || theGlobal < 0 ||
      theGlobal >= static_cast<int32_t>(theManager->mCameraUnits.size())) {
    return;
  }
  const int32_t thePathLine = Selection(mPathCameraList);
  // Inserts behind the selected path line, or at the front when none is selected. The new line is
  // selected at the end, so repeated adding builds the path in the order of the clicks.
  const int32_t thePosition = thePathLine >= 0 ? thePathLine + 1 : 0;
  thePath->InsertCameraUnit(static_cast<uint32_t>(theManager->mCameraUnits[static_cast<size_t>(theGlobal)]), thePosition);
  FillPathCameraList();
  const KDSETSDetachedEvent theDetached(mPathCameraList, kuitrChanged);
  mPathCameraList->SetCurrentSelection(std::min(thePosition, static_cast<int32_t>(mPathCameraList->GetLineCount()) - 1));
}

void KDSETSCamera::RemoveCamera() {
  KDSMCameraPath* thePath = SelectedPath();
  const int32_t thePathLine = Selection(mPathCameraList);
  if (thePath == nullptr || thePathLine < 0) return;
  thePath->RemoveCameraUnit(thePathLine);
  FillPathCameraList();
  const auto theCount = static_cast<int32_t>(mPathCameraList->GetLineCount());
  if (theCount > 0) {
    const KDSETSDetachedEvent theDetached(mPathCameraList, kuitrChanged);
    // Removing from the middle selects the camera that moved up, so repeated clicks empty the path
    // from there on. After the last line was removed, the new last one is selected.
    mPathCameraList->SetCurrentSelection(thePathLine < theCount ? thePathLine : theCount - 1);
  }
}

void KDSETSCamera::IncreasePriority() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  const int32_t theGlobal = Selection(mGlobalCameraList);
  // One test covers both cases with nothing to do: -1 for no selection and 0 for the top line.
  if (theManager == nullptr || theGlobal <= 0) return;
  theManager->MoveCameraUnitUp(theGlobal);
  FillGlobalCameraList();
  mGlobalCameraList->SetCurrentSelection(theGlobal - 1);
  ChangeGlobalLine(theGlobal - 1);
}

void KDSETSCamera::DecreasePriority() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  const int32_t theGlobal = Selection(mGlobalCameraList);
  if (theManager == nullptr || theGlobal < 0 || theGlobal + 1 >= static_cast<int32_t>(theManager->mCameraUnits.size())) return;
  theManager->MoveCameraUnitDown(theGlobal);
  FillGlobalCameraList();
  mGlobalCameraList->SetCurrentSelection(theGlobal + 1);
  ChangeGlobalLine(theGlobal + 1);
}

void KDSETSCamera::SortCameras() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  // Remembers only whether there was a selection. After sorting, the first line is selected, not
  // the camera that was selected before.
  const bool theHadSelection = Selection(mGlobalCameraList) >= 0;
  theManager->SortCameraUnits();
  FillGlobalCameraList();
  if (theHadSelection && mGlobalCameraList->GetLineCount() > 0) {
    mGlobalCameraList->SetCurrentSelection(0);
    ChangeGlobalLine(0);
  }
}

void KDSETSCamera::RenameCamera() {
  const int32_t theGlobal = Selection(mGlobalCameraList);
  if (theGlobal < 0) return;
  NameGlobalCamera(theGlobal);
  // The path list shows the same names and must be refilled as well. Its line is restored with the
  // event off, since ChangePathLine would centre the view at every typed character; a line of -1
  // leaves it without a selection.
  const int32_t thePathLine = Selection(mPathCameraList);
  FillPathCameraList();
  const KDSETSDetachedEvent theDetached(mPathCameraList, kuitrChanged);
  mPathCameraList->SetCurrentSelection(thePathLine);
}

void KDSETSCamera::ShowCameraPaths() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) {
    theManager->mShowCameraUnits = mShowPathsCheckBox->GetChecked() ? 1 : 0;
  }
}

void KDSETSCamera::SetDuration() {
  const int32_t theHundredths = ParseDuration(mDurationEdit->GetText(0));
  KDSMCameraPath* thePath = SelectedPath();
  if (thePath == nullptr) return;
  thePath->mDuration = theHundredths;
  // The box is rewritten with the value as stored, so "2.349" turns into "2.34". The event is off
  // for this, because the rewrite is itself a change and would call this method again.
  const KDSETSDetachedEvent theDetached(mDurationEdit, kuitrChanged);
  mDurationEdit->SetText(CFormatNumber(static_cast<double>(theHundredths) * 0.01));
}

void KDSETSCamera::SpecifyTime(int32_t inMode) {
  KDUIFileComboBox* theSounds = mScreen->GetForm()->GetSoundFileComboBox();
  if (inMode == 1) {
    if (theSounds != nullptr) {
      // Below the sound radio, in the form's 800 x 600 layout like every
      // other control of the screen: the window may be larger.
      const UIRectangle theRadio = CBelowNameRow(kCSoundRadioPlace);
      // The radio's top of 318 becomes 338 below the name row; adding its height of 16 and a gap
      // of 3 puts the box at 357. Scale then converts this layout place to the window's size.
      const UIRectangle theDesign{theRadio.mLeft, theRadio.mTop + theRadio.mHeight + 3.0f, 175, 20};
      const UIManager* theManager = theSounds->GetForm() != nullptr ? theSounds->GetForm()->GetManager() : nullptr;
      theSounds->SetRectangle(theManager != nullptr ? theManager->Scale(theDesign) : theDesign);
      mScreen->SetShown(theSounds, true);
    }
    mScreen->SetShown(mSoundLengthLabel, true);
    mScreen->SetShown(mDurationEdit, false);
  } else {
    if (theSounds != nullptr) mScreen->SetShown(theSounds, false);
    mScreen->SetShown(mSoundLengthLabel, false);
    mScreen->SetShown(mDurationEdit, true);
  }
}

void KDSETSCamera::ShowSoundTime() {
  const KDUIFileComboBox* theSounds = mScreen->GetForm()->GetSoundFileComboBox();
  const int32_t theLine = Selection(theSounds);
  std::string theText = "0.0";
  if (theLine > 0) {
    const UWideString theName(theSounds->GetLine(static_cast<uint32_t>(theLine)));
    uint32_t theMilliseconds = 0;
    // The wave file is tried first and the mp3 only when that gives no time. When neither does,
    // the label keeps "0.0". A length of 2349 ms shows as "2.35".
    if (KDSMSoundPlayTime(theName + UWideString(".wav"), theMilliseconds) ||
        KDSMSoundPlayTime(theName + UWideString(".mp3"), theMilliseconds)) {
      char theBuffer[32];
      std::snprintf(theBuffer, sizeof theBuffer, "%0.2f", static_cast<double>(theMilliseconds) * 0.001);
      theText = theBuffer;
    }
  }
  mSoundLengthLabel->SetText(theText);
}

// The click only queues the action. Starting or stopping happens later in Perform, so the playing
// state is not yet changed on return.
void KDSETSCamera::PlayPath() { KDQueueInterfaceAction(mPlayAction); }

// ---- The ring generator ---------------------------------------------------------

KDSERingSettings KDSETSCamera::ReadRingSettings() const {
  KDSERingSettings theSettings;
  theSettings.mFirstHeight = CReadFloat(mFirstHeightEdit);
  theSettings.mFirstRadius = CReadFloat(mFirstRadiusEdit);
  theSettings.mLastHeight = CReadFloat(mLastHeightEdit);
  theSettings.mLastRadius = CReadFloat(mLastRadiusEdit);
  theSettings.mTurns = CReadFloat(mTurnsEdit);
  theSettings.mRaise = CReadFloat(mRaiseEdit);
  const long theSteps = std::strtol(mStepsEdit->GetText(0).c_str(), nullptr, 10);
  // The limit keeps the plan to at most 1001 cameras and keeps its "steps + 1" from overflowing.
  // Text without a number reads as 0 steps, which makes one camera, and "10.7" reads as 10.
  theSettings.mSteps = static_cast<int32_t>(std::clamp<long>(theSteps, -1000, 1000));
  theSettings.mReverse = mReverseCheckBox->GetChecked();
  return theSettings;
}

void KDSETSCamera::GenerateMatrixCameras() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  KDSMCameraPath* thePath = SelectedPath();
  const KDUnit* theCentre = mScreen->GetForm()->GetFirstSelectedUnit();
  if (theManager == nullptr || thePath == nullptr || theCentre == nullptr || theCentre->mComplexUnit == nullptr) {
    ESDebugOut("KDSETSCamera: no ring without a chosen path and a selected unit\n");
    return;
  }
  const std::vector<KDSERingCamera> theRing =
      KDSEEGenerateMatrixCameras::Plan(ReadRingSettings(), theCentre->GetPosition(),
                                       gCameraControl.GetUnitFocusPoint(*theCentre), gWorld.mViewTransformation.GetPosition());
  // The ring is planned completely before anything is deleted, so refused settings leave the path
  // and its cameras untouched.
  if (theRing.empty()) {
    ESDebugOut("KDSETSCamera: the ring's settings make no camera\n");
    return;
  }
  const auto k = static_cast<int32_t>(thePath->mUnitIDs.size());
  // The old cameras must go while the path still lists them, since the list tells which ones to
  // delete. The path is then emptied, which also drops the cameras that other paths share, and its
  // length is computed for the empty state.
  DeleteUnsharedCameras(*thePath);
  thePath->mUnitIDs.clear();
  thePath->ComputeLength();
  int32_t theMade = 0;
  for (const KDSERingCamera& theCamera : theRing) {
    const int32_t theID = theManager->AddCameraUnit(k + 1 + theMade);
    KDUnit* theUnit = CFindUnit(theID);
    // A failed AddCameraUnit gives a negative ID, which CFindUnit turns into null. The loop then
    // stops, and the cameras made so far stay in the path.
    if (theUnit == nullptr || theUnit->mComplexUnit == nullptr) break;
    KDComplexUnit& theComplex = *theUnit->mComplexUnit;
    theComplex.SetTransformation(KDPhysicsModel::MakeTransformation(theCamera.mYaw, theCamera.mPitch, 0.0f, theCamera.mPosition), true);
    theComplex.SetOrientation(KDOrientation{theCamera.mYaw, theCamera.mPitch, 0.0f}, true);
    theComplex.SetLookAtPoint(theCamera.mLookAt);
    // The numbers continue from the old path's camera count: a path that had 4 cameras gets names
    // ending in "<4>", "<5>" and so on.
    theComplex.mOwnName = std::make_unique<UWideString>(thePath->mName + UWideString::Format("<%d>", k + theMade));
    thePath->InsertCameraUnit(static_cast<uint32_t>(theID), k + 1 + theMade);
    ++theMade;
  }
  FillGlobalCameraList();
  FillPathCameraList();
  ESDebugOut("KDSETSCamera: a ring of %d cameras around unit %u for the path \"%s\"\n", theMade, theCentre->mUnitID,
             thePath->mName.ToUTF8().c_str());
}

// ---- The map --------------------------------------------------------------------

float KDSETSCamera::HeightAfterDrag(float inStartHeight, float inStartY, float inY) {
  // Screen y grows downwards, so the start minus the present y is positive when the mouse moves
  // up. Moving from y 300 to 250 raises the height by 0.5. Measuring from the start, not from the
  // last frame, lets the value return exactly with the mouse.
  return inStartHeight + (inStartY - inY) * kCHeightPerPixel;
}

float KDSETSCamera::PitchAfterDrag(float inStartPitch, float inStartY, float inY) {
  // Has the same direction as the height drag: 100 pixels up raise the pitch by about 0.318
  // radians.
  return inStartPitch + (inStartY - inY) * kCPitchPerPixel;
}

void KDSETSCamera::ClearGlobalSelection() {
  // The event must be off. The click and rectangle actions call this after their base class has
  // selected units and then read that selection; ChangeGlobalLine with -1 would have cleared it.
  const KDSETSDetachedEvent theDetached(mGlobalCameraList, kuitrChanged);
  mGlobalCameraList->SetCurrentSelection(-1);
}

bool KDSETSCamera::SelectCameraUnit(uint32_t inID) {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return false;
  const auto theAt = std::find(theManager->mCameraUnits.begin(), theManager->mCameraUnits.end(), static_cast<int32_t>(inID));
  // False for a unit that is not a listed camera, which lets the rectangle selection go on to its
  // next unit. In that case neither the list nor the form's selection is touched.
  if (theAt == theManager->mCameraUnits.end()) return false;
  const auto theLine = static_cast<int32_t>(theAt - theManager->mCameraUnits.begin());
  {
    const KDSETSDetachedEvent theDetached(mGlobalCameraList, kuitrChanged);
    mGlobalCameraList->SetCurrentSelection(theLine);
  }
  ChangeGlobalLine(theLine);
  return true;
}

void KDSETSCamera::BeginOrient(const GE2DPoint& inPoint) {
  const KDUnit* theCamera = mScreen->GetForm()->GetFirstSelectedUnit();
  // The drag starts from the camera's present angles, so a drag that changes only one of them
  // leaves the other as it was. Without a usable camera both start at 0.
  mPitch = theCamera != nullptr && theCamera->mComplexUnit != nullptr ? theCamera->mComplexUnit->mOrientation.mPitch : 0.0f;
  mFacing = theCamera != nullptr && theCamera->mComplexUnit != nullptr ? theCamera->mComplexUnit->mOrientation.mYaw : 0.0f;
  mOrientStart = inPoint;
  mOrientFacing = false;
  mOrienting = true;
  KDTile* theTile = nullptr;
  if (!KDPickUnitOrGroundAtScreenPoint(inPoint, theTile, mOrientGround, false)) mOrientGround = GE3DPoint{};
}

void KDSETSCamera::UpdateOrient(const GE2DPoint& inPoint, bool inPitchKeyHeld) {
  // Acts on the moment the key goes down, not on its being held: the mouse position and pitch of
  // that moment become the base of the pitch drag. Releasing the key returns to turning, and
  // pressing it again starts from the pitch reached.
  if (inPitchKeyHeld && gCameraHeightDrag == 0) {
    gCameraHeightDrag = 1;
    gCameraDragStart = inPoint;
    mPitchAtStart = mPitch;
  } else if (!inPitchKeyHeld && gCameraHeightDrag != 0) {
    gCameraHeightDrag = 0;
  }
  KDUnit* theCamera = mScreen->GetForm()->GetFirstSelectedUnit();
  if (theCamera == nullptr || theCamera->mComplexUnit == nullptr) return;
  if (gCameraHeightDrag != 0) {
    mPitch = PitchAfterDrag(mPitchAtStart, gCameraDragStart.y, inPoint.y);
  } else {
    // The facing follows the ground under the mouse, seen from where the
    // drag began, once the mouse left the start.
    const float dx = inPoint.x - mOrientStart.x, dy = inPoint.y - mOrientStart.y;
    // Once set, this stays on for the rest of the drag, even when the mouse comes back to the
    // start. Squares are compared to avoid a root: 6 and 5 pixels give 61, which is not above 64,
    // while 6 and 6 give 72 and start the turning.
    if (!mOrientFacing && dx * dx + dy * dy > kCTurnDistance * kCTurnDistance) mOrientFacing = true;
    KDTile* theTile = nullptr;
    GE3DPoint theGround;
    if (mOrientFacing && KDPickUnitOrGroundAtScreenPoint(inPoint, theTile, theGround, false)) {
      // When the pick finds no ground the line is skipped, and the camera keeps its last facing.
      mFacing = std::atan2(-(theGround.x - mOrientGround.x), theGround.y - mOrientGround.y);
    }
  }
  // The camera turns at once: no rotate action is queued.
  KDComplexUnit& theComplex = *theCamera->mComplexUnit;
  const GE3DPoint thePosition = theComplex.GetPosition();
  theComplex.SetTransformation(KDPhysicsModel::MakeTransformation(mFacing, mPitch, 0.0f, thePosition), true);
  theComplex.SetOrientation(KDOrientation{mFacing, mPitch, 0.0f}, true);
}

void KDSETSCamera::HandleMapMouse(const GE2DPoint& inMouse) {
  if (gISMouse != nullptr) {
    KDUIFScenarioEditor* theForm = mScreen->GetForm();
    // Converts window pixels to the 800 x 600 layout: in a window 1600 wide the factor is 0.5, so
    // x 900 becomes 450. Without a manager or a size the factor is 1. The scaled point serves only
    // the test for the map area; picking and dragging use window pixels.
    const float theScaleX = gUIManager != nullptr && gUIManager->GetWindowWidth() > 0
                                ? kCLayoutWidth / static_cast<float>(gUIManager->GetWindowWidth())
                                : 1.0f;
    const float theScaleY = gUIManager != nullptr && gUIManager->GetWindowHeight() > 0
                                ? kCLayoutHeight / static_cast<float>(gUIManager->GetWindowHeight())
                                : 1.0f;
    const GE2DPoint theLayout{inMouse.x * theScaleX, inMouse.y * theScaleY};
    const bool theInView = theLayout.x >= 0.0f && theLayout.x < kCLayoutWidth && theLayout.y >= 0.0f &&
                           theLayout.y < kCViewBottom;
    const bool theKeyHeld = gISKeyboard != nullptr && gISKeyboard->GetKeyDown(kCFollowKey);
    bool theLeftPressed = false, theLeftReleased = false, theLeftDouble = false, theRightPressed = false,
         theRightReleased = false;
    for (const ISMouseEvent& theEvent : gISMouse->GetEvents()) {
      const bool theLeft = theEvent.mButton == 0;
      const bool theRight = theEvent.mButton == 1;
      switch (theEvent.mKind) {
        // Buttons other than left and right choose the right-hand flag but add false to it, so
        // they change nothing. Flags are collected over all events of the frame, so a press and a
        // release within one frame are both seen.
        case ISMouseEvent::kPressed: (theLeft ? theLeftPressed : theRightPressed) |= theLeft || theRight; break;
        case ISMouseEvent::kReleased: (theLeft ? theLeftReleased : theRightReleased) |= theLeft || theRight; break;
        case ISMouseEvent::kDoublePressed: theLeftDouble |= theLeft; break;
        default: break;
      }
    }
    if (mMoveAction->GetMoving()) {
      KDUnit* theHover =
          gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(inMouse, false, kkdUPCPSMouseOver, false) : nullptr;
      mHoverCameraID = theHover != nullptr ? static_cast<int32_t>(theHover->mUnitID) : -1;
      // The pick hands out a reference that has to be given back. Just the ID is kept, with -1 for
      // no unit under the mouse.
      if (theHover != nullptr) theHover->Dereference();
      // A double press does not drop the camera, since that is the gesture that picks it up.
      if (theInView && theLeftPressed && !theLeftDouble) {
        mMoveAction->Drop(mHoverCameraID);
        mHoverCameraID = -1;
        gCameraHeightDrag = 0;
        mMoveGhosts = true;
      } else {
        if (theKeyHeld && gCameraHeightDrag == 0 && !theLeftDouble) {
          // The ghost stays where it is and only climbs or sinks.
          KDMoveGhostsToCursor(inMouse);
          TSCriticalSectionGuard theGuard(gGhostUnitLock);
          if (KDGhostUnit* theGhost = KDGetGhost(0)) {
            gCameraHeightDrag = 1;
            gCameraDragStart = inMouse;
            // The height is computed from this saved matrix and not from the ghost's present one,
            // so the ghost does not climb further by itself in each frame while the mouse rests.
            gCameraDragTransform = theGhost->mTransformation;
            mMoveGhosts = false;
          }
        } else if (!theKeyHeld && gCameraHeightDrag != 0) {
          gCameraHeightDrag = 0;
          mMoveGhosts = true;
        }
        if (gCameraHeightDrag != 0 && !theLeftDouble) {
          TSCriticalSectionGuard theGuard(gGhostUnitLock);
          if (KDGhostUnit* theGhost = KDGetGhost(0)) {
            // Element (3, 2) is the height in the translation row; x and y stay as they were. The
            // ghost is looked up again under the lock in every frame, since it may be gone by
            // then.
            theGhost->mTransformation(3, 2) = HeightAfterDrag(gCameraDragTransform(3, 2), gCameraDragStart.y, inMouse.y);
          }
        }
      }
    } else if (theInView) {
      if (theLeftDouble) {
        KDUnit* thePicked =
            gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(inMouse, false, kkdUPCPSMouseOver, true) : nullptr;
        // Only cameras move in this tab; on other units the double click
        // selects their class in view.
        if (thePicked != nullptr && thePicked->mUnitClass != nullptr &&
            thePicked->mUnitClass->mClassID == KDSMCameraPath::kCameraUnitClass) {
          mSelectControl->CancelDrag();
          mMoveAction->Begin(static_cast<int32_t>(thePicked->mUnitID), false);
          gCameraHeightDrag = 0;
          mMoveGhosts = true;
        } else {
          // The control needs a started drag before it can take the double press. One is begun
          // here unless the first press of the double click has already captured the mouse.
          if (!mSelectControl->GetHasMouseCapture()) KDBeginUnitDragAtPoint(*mSelectControl, inMouse);
          mSelectControl->MouseMove(inMouse);
          mSelectControl->MouseLButtonDoublePressed();
        }
        if (thePicked != nullptr) thePicked->Dereference();
      } else if (theLeftPressed && !mSelectControl->GetHasMouseCapture()) {
        KDBeginUnitDragAtPoint(*mSelectControl, inMouse);
      }
      if (theRightPressed) BeginOrient(inMouse);
    }
    // Stands outside the test for the map area, so a selection drag also ends when the button is
    // released over the panel. The turning below continues there for the same reason.
    mSelectControl->FollowMouse(inMouse, theLeftReleased, false);
    if (mOrienting) {
      UpdateOrient(inMouse, theKeyHeld);
      if (theRightReleased) {
        mOrienting = false;
        // The shared height flag is cleared with the drag, because the key may still be held when
        // the button is released and the next move must not begin in a height drag.
        gCameraHeightDrag = 0;
      }
    }
  }
  EndOfPlay();
}

void KDSETSCamera::Update() {
  // The end of a played path is seen wherever the mouse stands: after a
  // click on Play it rests on the button, away from the map.
  EndOfPlay();
  // A moved camera's ghosts follow the cursor, except while it climbs.
  if (gISMouse == nullptr || !mMoveAction->GetMoving() || !mMoveGhosts) return;
  // Uses the mouse's own position instead of one passed in, because this runs every frame, also
  // when the mouse is not over the map.
  KDMoveGhostsToCursor(GE2DPoint{static_cast<float>(gISMouse->GetX()), static_cast<float>(gISMouse->GetY())});
}

void KDSETSCamera::EndOfPlay() {
  // A path the editor started has ended: the view stays on its last camera.
  if (gCameraPathPlaying == 0 || gCameraControl.IsPathPlaying()) return;
  // The playing state is cleared before the path is looked up, so it is reset even when the entry
  // has meanwhile lost its selection or its cameras.
  SetPlaying(false);
  ESDebugOut("KDSETSCamera: the played path came to its end\n");
  const KDSMCameraPath* thePath = SelectedPath();
  if (thePath == nullptr || thePath->mUnitIDs.empty()) return;
  // The last camera may have died since the path started; the lookup then gives null and the view
  // stays where it is.
  if (const KDUnit* theLast = CFindUnit(thePath->mUnitIDs.back())) Center(*theLast, false);
}

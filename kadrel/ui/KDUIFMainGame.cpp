// The main game form's view input: map controls, pointer modes, scrolling.
#include "kadrel/ui/KDUIFMainGame.h"

#include <cmath>
#include <utility>

#include "engine/is/ISKeyboard.h"
#include "engine/is/ISMouse.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIManager.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/ui/KDABuild.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/ui/KDUIPointerMode.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kLeftButton = 0;
constexpr uint32_t kRightButton = 1;
/// The band along the view's edges, pixels, where the mouse scrolls.
constexpr float kkduiScrollBand = 2.0f;

GE2DPoint FormToGE(const UIPoint& inPoint) { return {inPoint.mX, inPoint.mY}; }
uint32_t FormModifiers() { return gISKeyboard != nullptr ? gISKeyboard->GetModifierState() : 0; }
bool FormButtonHeld(uint32_t inButton) { return gISMouse != nullptr && gISMouse->GetButtonDown(inButton); }

/// The powers' target under the pointer: the unit the picker finds there.
int32_t FormPowerTarget(bool) {
  if (gUnitPicker == nullptr) return -1;
  KDUnit* theUnit = gUnitPicker->GetPickedUnit(KDGetMousePoint(), false, kkdUPCPSTarget, true);
  if (theUnit == nullptr) return -1;
  const auto theID = static_cast<int32_t>(theUnit->mUnitID);
  theUnit->Dereference();
  return theID;
}
/// A hot key's event: the game form enters a pointer mode.
class KDUIEMGEnterPointerMode : public UIEvent {
 public:
  explicit KDUIEMGEnterPointerMode(uint32_t inMode) : mMode(inMode) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t) override {
    auto* theForm = dynamic_cast<KDUIFMainGame*>(inForm);
    if (theForm == nullptr) return kuieFailed;
    theForm->EnterPointerMode(mMode);
    return kuieDone;
  }

 private:
  uint32_t mMode;
};
}  // namespace

KDUIFMainGame::KDUIFMainGame(UIManager* inManager, const UIFormRecord& inRecord)
    : UIForm(inManager, inRecord),
      mMouseClick(new KDAMouseClick()),
      mLasso(new KDALasso()),
      mBuild(new KDABuild()),
      mCalamity(new KDACalamity()),
      mScroll(new KDAScroll()),
      mWallMode(std::make_unique<KDUIBuildWall>(*this)),
      mGateMode(std::make_unique<KDUIBuildGate>(*this)),
      mPatrolMode(std::make_unique<KDUIPatrol>(*this)) {
  mCommand = new KDUICCommandUnits(this, kkduiCommandUnitsControlID, mMouseClick, mLasso);
  mSelect = new KDUICSelectUnits(this, kkduiSelectUnitsControlID, mMouseClick, mLasso);
  AddControl(mCommand);
  AddControl(mSelect);
  // The debug unit placement's two lists, hidden until its commands show them.
  for (const uint32_t theID : {kkduiDebugUnitListControl, kkduiDebugPlayerListControl}) {
    UIControlRecord theRecord;
    theRecord.mID = theID;
    theRecord.mType = kuictComboBox;
    theRecord.mVisible = false;
    auto* theList = new UIComboBox(this, theRecord, {0.0f, 0.0f, 200.0f, 20.0f});
    theList->SetDisplayMode(0);
    AddControl(theList);
  }
  for (const auto& [theKey, theMode] : {std::pair{kkduiWallModeKey, kkduiPointerModeWall},
                                       std::pair{kkduiGateModeKey, kkduiPointerModeGate},
                                       std::pair{kkduiPatrolModeKey, kkduiPointerModePatrol}}) {
    UIEvent* theEvent = new KDUIEMGEnterPointerMode(theMode);
    AddHotKey(theKey, kuiNoKey, kuiNoKey, kuiNoKey, theEvent, nullptr, nullptr, nullptr, 0);
    theEvent->Dereference();
  }
  mSelect->mDebugPlacement = [this](const GE2DPoint& inPoint) { return mDebugUnitList.PlaceAt(inPoint) == 0; };
  mMouseClick->LoadMarkers();
  if (gCalamityUnitPicker == nullptr) gCalamityUnitPicker = &FormPowerTarget;
}

KDUIFMainGame::~KDUIFMainGame() {
  SetPointerMode(nullptr);
  mMouseClick->ReleaseMarkers();
  for (KDAction* theAction : {static_cast<KDAction*>(mMouseClick), static_cast<KDAction*>(mLasso),
                              static_cast<KDAction*>(mBuild), static_cast<KDAction*>(mCalamity),
                              static_cast<KDAction*>(mScroll)}) {
    theAction->Dereference();
  }
}

void KDUIFMainGame::Open() {
  UIForm::Open();
  mDebugUnitList.Build(this);
  mDebugUnitList.FillComboBox();
}

void KDUIFMainGame::Close() {
  SetPointerMode(nullptr);
  UIForm::Close();
}

bool KDUIFMainGame::InGameView(const UIPoint& inPoint) const {
  return KDGetGameViewRectangle().Contains(static_cast<int32_t>(std::floor(inPoint.mX)),
                                           static_cast<int32_t>(std::floor(inPoint.mY)));
}

uint32_t KDUIFMainGame::GetPointerModeNumber() const {
  return mPointerMode != nullptr ? mPointerMode->GetModeNumber() : kkduiPointerModeNormal;
}

void KDUIFMainGame::SetPointerMode(KDUIPointerMode* inMode) {
  if (inMode == mPointerMode) return;
  KDUIPointerMode* theOld = mPointerMode;
  mPointerMode = inMode;
  if (theOld != nullptr) theOld->End();
  if (mPointerMode != nullptr) mPointerMode->Begin(static_cast<uint32_t>(std::max(gWorld.mLocalPlayerIndex, 0)));
  mLeftClicked = mRightClicked = false;
}

void KDUIFMainGame::EnterPointerMode(uint32_t inModeNumber) {
  switch (inModeNumber) {
    case kkduiPointerModeWall: SetPointerMode(mWallMode.get()); break;
    case kkduiPointerModeGate: SetPointerMode(mGateMode.get()); break;
    case kkduiPointerModePatrol: SetPointerMode(mPatrolMode.get()); break;
    default: SetPointerMode(nullptr); break;
  }
}

void KDUIFMainGame::PlaceGate(int32_t inColumn, int32_t inRow, uint32_t inOrientation) {
  mBuild->mUnitClassID = mGateMode->mGateClassID;
  mBuild->PlaceGate(inColumn, inRow, inOrientation);
}

void KDUIFMainGame::PlaceWall(const GE2DPoint& inStart, const GE2DPoint& inEnd) {
  mBuild->mUnitClassID = mWallMode->mWallObjectID;
  mBuild->PlaceWall(inStart, inEnd);
}

void KDUIFMainGame::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  if (mBlocked) return;
  if (!InGameView(inPoint)) {
    UIForm::MouseDown(inPoint, inButton);
    return;
  }
  if (mPointerMode != nullptr) return;
  if (inButton == kRightButton && !mSelect->GetHasMouseCapture()) {
    mCommand->BeginCommand(FormToGE(inPoint));
  } else if (inButton == kLeftButton && !mCommand->GetHasMouseCapture()) {
    KDBeginUnitDragAtPoint(*mSelect, FormToGE(inPoint));
  }
}

void KDUIFMainGame::MouseUp(const UIPoint& inPoint, uint32_t inButton) {
  if (inButton == kRightButton && mCommand->GetHasMouseCapture()) {
    mCommand->MouseMove(FormToGE(inPoint));
    mCommand->MouseRButtonUp();
    return;
  }
  if (inButton == kLeftButton && mSelect->GetHasMouseCapture()) {
    mSelect->MouseMove(FormToGE(inPoint));
    mSelect->MouseLButtonUp();
    return;
  }
  if (mPointerMode != nullptr && InGameView(inPoint) && !mBlocked) {
    if (inButton == kLeftButton) mLeftClicked = true;
    if (inButton == kRightButton) mRightClicked = true;
    return;
  }
  UIForm::MouseUp(inPoint, inButton);
}

void KDUIFMainGame::DoubleClick(const UIPoint& inPoint, uint32_t inButton) {
  if (mBlocked || inButton != kLeftButton || mPointerMode != nullptr || !InGameView(inPoint)) {
    UIForm::DoubleClick(inPoint, inButton);
    return;
  }
  if (!mSelect->GetHasMouseCapture()) KDBeginUnitDragAtPoint(*mSelect, FormToGE(inPoint));
  mSelect->MouseLButtonDoublePressed();
}

void KDUIFMainGame::Update() {
  const UIPoint theMouse = GetManager() != nullptr ? GetManager()->GetMousePoint() : mLastMouse;
  const bool theMoved = theMouse.mX != mLastMouse.mX || theMouse.mY != mLastMouse.mY;
  mLastMouse = theMouse;
  if (theMoved && mCommand->GetHasMouseCapture()) mCommand->MouseMove(FormToGE(theMouse));
  if (theMoved && mSelect->GetHasMouseCapture()) mSelect->MouseMove(FormToGE(theMouse));
  if (mPointerMode != nullptr) {
    KDPointerInput theInput;
    theInput.mPoint = FormToGE(theMouse);
    theInput.mLeftClicked = mLeftClicked;
    theInput.mRightClicked = mRightClicked;
    theInput.mLeftHeld = FormButtonHeld(kLeftButton);
    theInput.mRightHeld = FormButtonHeld(kRightButton);
    theInput.mModifiers = FormModifiers();
    mLeftClicked = mRightClicked = false;
    mPointerMode->Update(theInput);
  }
  // Edge scrolling: the band just inside the view's border.
  const GERectangle theView = KDGetGameViewRectangle();
  mScroll->mEdgeLeft = static_cast<float>(theView.mLeft) + kkduiScrollBand;
  mScroll->mEdgeRight = static_cast<float>(theView.mRight) - kkduiScrollBand;
  mScroll->mEdgeTop = static_cast<float>(theView.mTop) + kkduiScrollBand;
  mScroll->mEdgeBottom = static_cast<float>(theView.mBottom) - kkduiScrollBand;
  mScroll->BeginPass();
  if (!mBlocked && !mCommand->GetHasMouseCapture() && !mSelect->GetHasMouseCapture()) mScroll->ScrollAtMouse(FormToGE(theMouse));
  mCommand->CopyDrawState();
  mSelect->CopyDrawState();
}

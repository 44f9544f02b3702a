// The editor form's per-pass update and its keyboard and mouse: input is
// ignored while the loader thread holds work; the current tab hears the
// keys and the mouse that no control takes.
#include <algorithm>
#include <string>

#include "engine/is/ISMouse.h"
#include "engine/ui/UIManager.h"
#include "engine/tm/TMTime.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEBrushBar.h"
#include "kadrel/editor/KDUIFSEMainGroup.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDUIHelpSource.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
constexpr uint32_t kSEInputMiniMapPoll = 500;  ///< ms
/// The help line's place from the pointer, its margin and the rough
/// advance of a character per pixel of the font's height (window pixels).
constexpr float kSEHelpOffsetX = 12.0f, kSEHelpOffsetY = 22.0f, kSEHelpGap = 6.0f, kSEHelpPadding = 4.0f,
                kSEHelpAdvance = 0.5f;

UIPoint MousePoint() {
  if (gISMouse == nullptr) return UIPoint{};
  return UIPoint{static_cast<float>(gISMouse->GetX()), static_cast<float>(gISMouse->GetY())};
}
}  // namespace

void KDUIFScenarioEditor::Update() {
  mScrollAction->BeginPass();
  if (TMGetTime() - mMiniMapPollStart >= kSEInputMiniMapPoll) {
    mMiniMapPollStart = TMGetTime();
    if (mMiniMap != nullptr) mMiniMap->Invalidate();
  }
  mDrawTabUIHidden = mTabUIHidden;
  KDUIFSEMainGroup* theTab = GetCurrentTabGroup();
  if (theTab != nullptr) theTab->Update();
  const UIPoint thePoint = MousePoint();
  const bool theOverControl = FindControlAt(thePoint) != nullptr;
  UpdateHelpLabel(thePoint);
  if (!IsFullScreenTab(mCurrentTab) && mInputBlocked == 0) {
    const bool thePaintTab = mCurrentTab == kSETabElevation || mCurrentTab == kSETabTerrain;
    if ((!theOverControl || thePaintTab) && mScrollAction->ScrollAtMouse(GE2DPoint{thePoint.mX, thePoint.mY}) &&
        gUserInterfaceThread != nullptr) {
      gUserInterfaceThread->QueueAction(mScrollAction);
    }
  }
  if (mInputBlocked == 0 && theTab != nullptr) {
    if (!theOverControl) {
      GE2DPoint theMouse{thePoint.mX, thePoint.mY};
      theTab->UpdateMouse(&theMouse);
    }
    if (GetFocus() == nullptr) theTab->UpdateKeyboard();
    UpdateMouseLook();
  }
  UIForm::Update();
  mBrushBar->PublishOutline();
}

void KDUIFScenarioEditor::UpdateHelpLabel(const UIPoint& inPoint) {
  const UIControl* theUnder = FindControlAt(inPoint);
  // The label itself never stands under the pointer; should the window's
  // edge push it there, it keeps the text it shows.
  if (theUnder == mHelpLabel) return;
  if (theUnder == mHelpControl && mHelpDirty == 0) return;
  mHelpControl = theUnder;
  mHelpDirty = 0;
  std::string theText;
  KDReadControlHelp(theUnder, theText);
  if (theText.empty()) {
    mHelpLabel->SetText(std::string());
    SetControlShown(mHelpLabel, false);
    return;
  }
  // Sized to its text, below and right of the pointer; above it where the
  // window ends (the tab buttons stand on the bottom edge).
  uint32_t theWidth = 800, theHeight = 600;
  if (GetManager() != nullptr) {
    theWidth = GetManager()->GetWindowWidth();
    theHeight = GetManager()->GetWindowHeight();
  }
  const float theWindowWidth = static_cast<float>(theWidth), theWindowHeight = static_cast<float>(theHeight);
  const float theLineHeight = mHelpLabel->GetRectangle().mHeight;
  const float theTextWidth =
      std::min(theWindowWidth - 4.0f, static_cast<float>(theText.size()) * static_cast<float>(mHelpLabel->GetPixelHeight()) *
                                           kSEHelpAdvance + 2.0f * kSEHelpPadding);
  const float theLeft = std::clamp(inPoint.mX + kSEHelpOffsetX, 2.0f, std::max(2.0f, theWindowWidth - theTextWidth - 2.0f));
  float theTop = inPoint.mY + kSEHelpOffsetY;
  if (theTop + theLineHeight > theWindowHeight - 2.0f) theTop = std::max(0.0f, inPoint.mY - theLineHeight - kSEHelpGap);
  mHelpLabel->SetRectangle(UIRectangle{theLeft, theTop, theTextWidth, theLineHeight});
  mHelpLabel->SetText(theText);
  SetControlShown(mHelpLabel, true);
}

void KDUIFScenarioEditor::UpdateMouseLook() {
  const bool theBoth = gISMouse != nullptr && gISMouse->GetButtonDown(0) && gISMouse->GetButtonDown(1);
  if (theBoth && mMouseLook == 0) {
    // Both buttons turn the camera: nothing keeps the mouse or the keyboard.
    SetFocus(nullptr);
    uint32_t theWidth = gUIManager != nullptr ? gUIManager->GetWindowWidth() : 800;
    uint32_t theHeight = gUIManager != nullptr ? gUIManager->GetWindowHeight() : 600;
    GetServices().SetCursorArea(
        GERectangle{0, 0, static_cast<int32_t>(theWidth) - 1, static_cast<int32_t>(theHeight) - 1});
    mMouseLook = 1;
  } else if (!theBoth && mMouseLook != 0) {
    GetServices().RedrawAll();
    mMouseLook = 0;
  }
}

bool KDUIFScenarioEditor::KeyPressed(uint32_t inKey, uint32_t inModifiers) {
  if (mInputBlocked != 0) return false;
  return UIForm::KeyPressed(inKey, inModifiers);
}

bool KDUIFScenarioEditor::KeyReleased(uint32_t inKey, uint32_t inModifiers) {
  if (mInputBlocked != 0) return false;
  return UIForm::KeyReleased(inKey, inModifiers);
}

bool KDUIFScenarioEditor::CharacterTyped(uint32_t inCharacter) {
  if (mInputBlocked != 0) return false;
  if (GetFocus() == nullptr) {
    if (KDUIFSEMainGroup* theTab = GetCurrentTabGroup(); theTab != nullptr && theTab->UpdateTranslatedKey(inCharacter, 0)) {
      return true;
    }
  }
  return UIForm::CharacterTyped(inCharacter);
}

void KDUIFScenarioEditor::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  if (mInputBlocked != 0) return;
  UIForm::MouseDown(inPoint, inButton);
}

void KDUIFScenarioEditor::MouseUp(const UIPoint& inPoint, uint32_t inButton) {
  if (mInputBlocked != 0) return;
  UIForm::MouseUp(inPoint, inButton);
}

void KDUIFScenarioEditor::DoubleClick(const UIPoint& inPoint, uint32_t inButton) {
  if (mInputBlocked != 0) return;
  UIForm::DoubleClick(inPoint, inButton);
}

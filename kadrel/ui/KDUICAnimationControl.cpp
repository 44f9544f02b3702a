// The animated button: press, click and the end of its animation.
#include "kadrel/ui/KDUICAnimationControl.h"

#include <algorithm>

#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/database/KDMediaTables.h"

// The animation is built from mGraphicObject, so that field must stay declared before it. A
// negative index means no model, and a scale of 0 or less becomes 1.
KDUICAnimationControl::KDUICAnimationControl(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle),
      mGraphicObject(inRecord.mGraphicIndex >= 0 ? KDFindGraphicObject(inRecord.mGraphicIndex) : nullptr),
      mAnimation(mGraphicObject, nullptr),
      mScale(inRecord.mScale > 0.0f ? inRecord.mScale : 1.0f),
      mYaw(inRecord.mYaw) {
  if (mGraphicObject != nullptr) mAnimation.Attach();
  StartAnimation(kRestAnimation);
}

KDUICAnimationControl::~KDUICAnimationControl() {
  // Same test as in the constructor, so each Attach is matched by one Detach; mGraphicObject must
  // not change in between.
  if (mGraphicObject != nullptr) mAnimation.Detach();
}

float KDUICAnimationControl::GetSize() const { return std::min(mRectangle.mWidth, mRectangle.mHeight) * 0.5f * mScale; }

void KDUICAnimationControl::StartAnimation(uint32_t inIndex) {
  const UIManager* theManager = mForm != nullptr ? mForm->GetManager() : nullptr;
  // Without a manager the design size stands in for the window.
  const float theWidth = theManager != nullptr ? static_cast<float>(theManager->GetWindowWidth()) : kuiDesignWidth;
  const float theHeight = theManager != nullptr ? static_cast<float>(theManager->GetWindowHeight()) : kuiDesignHeight;
  const float theSize = GetSize();
  // Moves the origin to the window's centre and turns the vertical axis up. In an 800 × 600
  // window, an 80 × 60 button at (700, 500) with scale 1 gets x = 740 - 400 = 340, y = 30 and z =
  // 300 - 530 = -230.
  mPosition = GE3DPoint(mRectangle.mLeft + mRectangle.mWidth * 0.5f - theWidth * 0.5f, theSize,
                        theHeight * 0.5f - (mRectangle.mTop + mRectangle.mHeight * 0.5f));
  mAnimationIndex = inIndex;
  mAnimation.SetAnimation(inIndex, mPosition, theSize, -1, false, false);
  // Lets Tick advance again and fire the end trigger for this new run.
  mEnded = false;
  Invalidate();
}

bool KDUICAnimationControl::MouseDown(const UIPoint&, uint32_t inButton) {
  if (inButton != 0) return false;
  FireTrigger(kPressTrigger, reinterpret_cast<uintptr_t>(this));
  StartAnimation(kPressedAnimation);
  mPressed = true;
  return true;
}

bool KDUICAnimationControl::MouseUp(const UIPoint&, uint32_t inButton, bool inInside) {
  if (inButton != 0) return false;
  // A release away from the button is no click.
  if (inInside) FireTrigger(kClickTrigger, reinterpret_cast<uintptr_t>(this));
  // The rest animation starts wherever the button was released.
  StartAnimation(kRestAnimation);
  mPressed = false;
  return true;
}

void KDUICAnimationControl::Tick(uint32_t inNow, const UIPoint& inMouse) {
  // Held and dragged off the button, it shows its rest until the pointer
  // comes back.
  const uint32_t theWanted = mPressed && mRectangle.Contains(inMouse) ? kPressedAnimation : kRestAnimation;
  // Started only on a change; starting it on each pass would hold it at its beginning.
  if (mPressed && theWanted != mAnimationIndex) StartAnimation(theWanted);
  // The first pass has no earlier time to measure from, so it advances by 0.
  const uint32_t theElapsed = mLastAdvance != 0 ? inNow - mLastAdvance : 0;
  // Kept up to date even when the animation has ended, so the next one does not begin with a jump
  // over the idle time.
  mLastAdvance = inNow;
  if (mEnded || mAnimation.GetSource() == nullptr) return;
  bool theEnded = false;
  mAnimation.Advance(theElapsed, mPosition, GetSize(), theEnded);
  if (theEnded) {
    // Stops later passes at the test above, so the end trigger fires once for each animation
    // started.
    mEnded = true;
    FireTrigger(kEndTrigger, reinterpret_cast<uintptr_t>(this));
  } else {
    Invalidate();
  }
}

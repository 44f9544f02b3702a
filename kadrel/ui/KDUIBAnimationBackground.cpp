// Animated graphic-object backgrounds.
#include "kadrel/ui/KDUIBAnimationBackground.h"

#include <algorithm>

#include "engine/tm/TMTime.h"
#include "engine/ui/UIManager.h"
#include "kadrel/database/KDMediaTables.h"

// A negative graphic index leaves the object null, and loading and unloading then do nothing.
// mAnimation is built from mGraphicObject, so that member must stay declared before it. A size
// factor that is zero or negative counts as 1, which keeps GetSize from collapsing or turning
// negative.
KDUIBAnimationBackground::KDUIBAnimationBackground(const UIBackgroundRecord& inRecord, const UIRectangle& inRectangle)
    : UIBackground(inRecord, inRectangle),
      mGraphicObject(inRecord.mGraphicIndex >= 0 ? KDFindGraphicObject(inRecord.mGraphicIndex) : nullptr),
      mAnimation(mGraphicObject, nullptr),
      mSizeFactor(inRecord.mSizeFactor > 0.0f ? inRecord.mSizeFactor : 1.0f) {}

float KDUIBAnimationBackground::GetSize() const {
  const UIRectangle& r = GetRectangle();
  return std::min(r.mWidth, r.mHeight) * 0.5f * mSizeFactor;
}

void KDUIBAnimationBackground::Open() {
  mOpenTime = TMGetTime();
  const UIManager* theManager = GetForm() != nullptr ? GetForm()->GetManager() : nullptr;
  const float theWidth = theManager != nullptr ? static_cast<float>(theManager->GetWindowWidth()) : kuiDesignWidth;
  const float theHeight = theManager != nullptr ? static_cast<float>(theManager->GetWindowHeight()) : kuiDesignHeight;
  const UIRectangle& r = GetRectangle();
  // The rectangle's centre moves from top-left window coordinates to an origin at the window's
  // centre with the vertical axis pointing up. In an 800 by 600 window, a 100 by 50 rectangle at
  // 0, 0 lands at -350 across and 275 up.
  mPosition = GE3DPoint(r.mLeft + r.mWidth * 0.5f - theWidth * 0.5f, GetSize(), theHeight * 0.5f - (r.mTop + r.mHeight * 0.5f));
  mAnimation.SetAnimation(kAnimation, mPosition, GetSize(), -1, false, false);
}

int KDUIBAnimationBackground::LoadBackground() {
  if (mGraphicObject == nullptr) return 0;
  mAnimation.Attach();
  mLoaded = 1;
  return 0;
}

int KDUIBAnimationBackground::UnloadBackground() {
  if (mGraphicObject == nullptr) return 0;
  mAnimation.Detach();
  mLoaded = 0;
  return 0;
}

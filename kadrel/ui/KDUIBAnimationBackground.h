// A background that holds one animated database graphic object (table
// DBGraphics) placed in its rectangle: its media load with the form and
// its animation 13 starts when the form opens. The UI manager's factory
// makes it for background type 102. Interface thread; milliseconds.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "engine/ui/UIForm.h"
#include "kadrel/graphics/KDAnimation.h"

class KDGraphicObject;

class KDUIBAnimationBackground : public UIBackground {
 public:
  static constexpr uint32_t kBackgroundType = 102;
  /// The animation the background plays.
  static constexpr uint32_t kAnimation = 13;

  KDUIBAnimationBackground(const UIBackgroundRecord& inRecord, const UIRectangle& inRectangle);

  void Open() override;
  int LoadBackground() override;
  int UnloadBackground() override;

  /// Half the rectangle's shorter side times the size factor.
  float GetSize() const;
  const GE3DPoint& GetPosition() const { return mPosition; }
  bool IsLoaded() const { return mLoaded != 0; }
  uint32_t GetOpenTime() const { return mOpenTime; }
  const KDAnimation& GetAnimation() const { return mAnimation; }

 private:
  KDGraphicObject* mGraphicObject;
  KDAnimation mAnimation;
  GE3DPoint mPosition{0.0f, 0.0f, 0.0f};
  float mSizeFactor;
  uint32_t mOpenTime = 0;
  uint8_t mLoaded = 0;
};

// A button drawn as an animated database model (control type 1021): the
// model plays animation 0 while pressed and 13 at rest, and the control
// fires trigger 1007 at the press, 1008 at a release over it and 1012 when
// the animation in play ends. What draws the model is the renderer's; this
// control keeps the animation, its place and size. Interface thread, ms.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "engine/ui/UIControl.h"
#include "kadrel/graphics/KDAnimation.h"

class KDGraphicObject;

class KDUICAnimationControl : public UIControl {
 public:
  static constexpr uint32_t kControlType = 1021;
  // The game's press (1007), click (1008) and end (1012) are the engine's
  // own triggers, so that a form's data can hang events on them.
  static constexpr uint32_t kPressTrigger = kuitrPressed;
  static constexpr uint32_t kClickTrigger = kuitrReleased;
  static constexpr uint32_t kEndTrigger = kuitrEnded;
  static constexpr uint32_t kPressedAnimation = 0;
  static constexpr uint32_t kRestAnimation = 13;

  KDUICAnimationControl(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  ~KDUICAnimationControl() override;

  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// The pressed look follows the pointer while the button is held; the
  /// animation runs on by the time since the last pass.
  void Tick(uint32_t inNow, const UIPoint& inMouse) override;

  uint32_t GetAnimationIndex() const { return mAnimationIndex; }
  bool GetPressed() const { return mPressed; }
  /// Half the shorter side times the record's scale.
  float GetSize() const;
  const GE3DPoint& GetPosition() const { return mPosition; }
  KDAnimation& GetAnimation() { return mAnimation; }

 private:
  void StartAnimation(uint32_t inIndex);

  KDGraphicObject* mGraphicObject;
  KDAnimation mAnimation;
  // Presentation state of the interface thread; never saved.
  GE3DPoint mPosition{0.0f, 0.0f, 0.0f};  ///< screen-centred: x right, y the size, z up
  float mScale;
  float mYaw;
  uint32_t mAnimationIndex = kRestAnimation;
  uint32_t mLastAdvance = 0;  ///< TMGetTime of the last pass; 0 before the first
  bool mPressed = false;
  bool mEnded = false;
};

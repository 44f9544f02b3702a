// The Units tab's facing button: eight steps of 45 degrees for new units
// and the selection. A left click (or period) steps forward, a right click
// (or comma) back; each step turns the ghosts when there are any, else the
// selected units at once. Its caption names the step. Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"
#include "kadrel/ui/KDUIHelpSource.h"

class KDUIFScenarioEditor;

/// The keys of the facing steps.
inline constexpr uint32_t kSEKeyComma = 51, kSEKeyPeriod = 52;

class KDUIFSEBRotation : public UIButton, public KDUIHelpSource {
 public:
  /// inEditor receives the turns (null: nothing but the ghosts turns).
  KDUIFSEBRotation(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                   KDUIFScenarioEditor* inEditor);
  /// A left press steps forward on its release, a right press back.
  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// The caption: "Facing " and the step counted from 1.
  static std::string Caption(int32_t inStep);
  /// The help line tells how the button and the keys turn.
  bool SetHelpString(std::string& outText) const override;

  /// The facing of a step (radians): pi/4, 0, -pi/4, -pi/2, -3pi/4, pi,
  /// 3pi/4, pi/2 for steps 0..7.
  static float GetFacing(int32_t inStep);
  float GetFacing() const { return GetFacing(mFacingStep); }
  int32_t GetFacingStep() const { return mFacingStep; }
  /// A press: the step the release takes (+1 left or period, -1 right or comma).
  void Press(int32_t inDelta) { mStepDelta = inDelta; }
  /// The release: the step moves on (wrapping 7 <-> 0) and the ghosts or
  /// the selection of inForm turn.
  void Release(KDUIFScenarioEditor* inForm);
  /// Comma and period, read every frame.
  void UpdateKeyboard(KDUIFScenarioEditor* inForm);
  /// Turns the ghosts to the step's facing (under gGhostUnitLock).
  void RotateGhosts() const;
  /// Turns the selection to the step's facing (flat: the terrain is not read).
  void RotateSelection(KDUIFScenarioEditor* inForm) const;

 private:
  KDUIFScenarioEditor* mEditor;
  int32_t mFacingStep = 0;  ///< presentation: 0..7
  int32_t mStepDelta = 0;   ///< +1, -1 or 0
  uint8_t mKeyDown = 0;     ///< comma or period is held
};

// The editor's brush bar: a title and five brush buttons (sizes 0 to 4; a
// brush of size s covers (2s + 1) x (2s + 1) tiles) shown while a paint tab
// is current, and the brush outline the paint tabs move with the cursor.
// Interface thread.
#pragma once

#include <array>
#include <cstdint>

#include "engine/ui/UIControl.h"

class KDSEBrushBar;
class KDUIFScenarioEditor;

/// One brush button; checking it chooses its size for both paint tabs.
class KDUIFSERBBrush : public UICheckBox {
 public:
  KDUIFSERBBrush(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSEBrushBar* inBar,
                 int32_t inBrushIndex)
      : UICheckBox(inForm, inRecord, inRectangle), mBar(inBar), mBrushIndex(inBrushIndex) {}
  void Check();
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDSEBrushBar* mBar;
  int32_t mBrushIndex;
};

class KDSEBrushBar {
 public:
  static constexpr uint32_t kBrushCount = 5;
  /// Makes the title (id 7) and the buttons (ids 2 to 6) on the form.
  explicit KDSEBrushBar(KDUIFScenarioEditor* inForm);

  /// The brush outline at the ground point: columns and rows s around it.
  void ComputeRectangle(float inX, float inY);
  void SetShown(bool inShown);
  /// Hands the outline to the terrain layer, which draws it while mVisible
  /// is set (every pass of the editor form).
  void PublishOutline() const;
  void SetBrushSize(int32_t inSize);
  int32_t GetBrushSize() const { return mBrushSize; }
  KDUIFSERBBrush* GetBrush(uint32_t inIndex) const { return inIndex < kBrushCount ? mBrushes[inIndex] : nullptr; }

  // Presentation: the outline drawn over the view.
  int32_t mBrushBottom = 0, mBrushLeft = 0, mBrushRight = 0, mBrushTop = 0;
  uint8_t mVisible = 0;

 private:
  KDUIFScenarioEditor* mForm;
  UITextLabel* mTitle = nullptr;  ///< the engine form's
  std::array<KDUIFSERBBrush*, kBrushCount> mBrushes{};
  int32_t mBrushSize = 0;
};

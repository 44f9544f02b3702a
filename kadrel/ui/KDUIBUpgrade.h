// The button that shows one improvement kind for the unit in question (the
// local player's first selected unit, or the scenario editor's unit): a
// left click buys a level, a right click takes one back, the help line
// explains the improvement, and the button dims itself when nothing can be
// bought. Interface thread, except CopyData.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"
#include "kadrel/ui/KDUIHelpSource.h"

class KDComplexUnit;

class KDUIBUpgrade : public UIButton, public KDUIHelpSource {
 public:
  static constexpr int32_t kNoKind = 16;
  static constexpr int32_t kSpecialKind = 15;
  /// Sounds of a bought level and of a refusal.
  static constexpr int64_t kBuySound = 1158;
  static constexpr int64_t kRefusalSound = 1159;
  /// World-table row: ms between two refusal messages.
  static constexpr int64_t kRefusalIntervalRow = 75;
  /// Texts: no unit for the kind (editor), no level yet (kind 15).
  static constexpr uint32_t kNotApplicableString = 30020;
  static constexpr uint32_t kSpecialKindString = 30026;

  KDUIBUpgrade(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, bool inEditorMode);

  void SetKind(int32_t inKind);
  int32_t GetKind() const { return mKind; }
  /// The level text the owner shows on the button; refreshes the dimmed look.
  void SetValueText(const std::string& inText);
  /// Whether a level can be bought now; the unit in question and, on a
  /// refusal, the text that says why (0: none).
  bool CanBuy(KDComplexUnit*& outUnit, int32_t& outRefusal) const;
  bool IsUnavailable() const;

  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  bool SetHelpString(std::string& outText) const override;
  void CopyData(UIDrawList& outItems) const override;
  uint32_t GetRefusalsShown() const { return mRefusalsShown; }

 private:
  KDComplexUnit* UnitInQuestion() const;
  void ButtonUp();

  // Presentation state of the interface thread; never saved.
  int32_t mKind = kNoKind;
  std::string mValueText;
  uint32_t mLastRefusalTime = 0;  ///< TMGetTime of the last refusal shown
  uint32_t mRefusalsShown = 0;
  bool mEditorMode;
  bool mDimmed = false;
};

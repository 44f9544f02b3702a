// The portrait of one unit in the game form's status area (control type
// 1009): its picture, the count of improvement points over it, a green bar
// for the research a building runs and a yellow one for an improvement its
// owner applies to the unit's type; a click on a bar cancels what it shows.
//
// Interface thread (SetUnit, Update, the mouse), except CopyData (graphics
// thread, inside the UI manager's data copy).
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"
#include "kadrel/ui/KDUIHelpSource.h"

class KDButtonObject;
class KDComplexUnit;

class KDUICPortrait : public UIControl, public KDUIHelpSource {
 public:
  static constexpr uint32_t kControlType = 1009;
  /// No improvement applied.
  static constexpr int32_t kNoImprovement = 16;

  KDUICPortrait(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  ~KDUICPortrait() override;

  /// Shows inUnit (null: none); takes a reference on it.
  void SetUnit(KDComplexUnit* inUnit);
  KDComplexUnit* GetUnit() const { return mUnit; }
  /// Recomputes the bars and the count.
  void Update();

  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint&, uint32_t, bool) override { return true; }
  /// The pointer moved: over both bars the help depends on the half.
  void MouseMove(const UIPoint& inPoint);
  bool SetHelpString(std::string& outText) const override;
  void CopyData(UIDrawList& outItems) const override;

  bool GetShowResearch() const { return mShowResearch; }
  bool GetShowImprovement() const { return mShowImprovement; }
  int32_t GetCount() const { return mCount; }
  const std::string& GetCountText() const { return mCountText; }
  /// The bars' rectangles (empty when not shown).
  const UIRectangle& GetResearchBar() const { return mResearchBar; }
  const UIRectangle& GetImprovementBar() const { return mImprovementBar; }
  /// The improvement the owner applies to the unit's type, 16 for none, and
  /// the share of it done (0..1).
  static int32_t GetImprovement(const KDComplexUnit& inUnit, float& outDone);

 private:
  bool OverResearchBar(const UIPoint& inPoint) const;

  // Presentation state of the interface thread; never saved.
  KDComplexUnit* mUnit = nullptr;     ///< one reference held
  KDButtonObject* mButton = nullptr;  ///< one use of its textures held
  std::string mPicture;
  std::string mCountText;
  int32_t mCount = 0;
  bool mShowResearch = false;
  bool mShowImprovement = false;
  UIRectangle mResearchBar;
  UIRectangle mImprovementBar;
  UIPoint mMouse{-1.0f, -1.0f};
};

// A button of the command panel's civilization-technology page (control
// type 1020): one technology of the local player's tree for its epoch and
// civilization, with its icon, its name and cost in two lines each and,
// while it is researched, a progress overlay. A left click fires its
// research event, a right click cancels it. Interface thread; CopyData
// under the world read lock.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"

class KDButtonObject;
class KDTechTreeNode;

/// The two lines a text takes in inWidth pixels at inPixelHeight: the part
/// before the cut (whole words) and the rest; a text that fits whole gives
/// ("", text) when inFitsOnSecond, else (text, "").
std::pair<std::string, std::string> KDSplitToTwoLines(const std::string& inText, uint32_t inPixelHeight, float inWidth,
                                                      bool inFitsOnSecond);

class KDUIFMGCivTechButton : public UIButton {
 public:
  static constexpr uint32_t kControlType = 1020;
  KDUIFMGCivTechButton(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  ~KDUIFMGCivTechButton() override;

  /// Shows technology inRecord with its research event.
  void Setup(const KDTechTreeNode* inRecord);
  int32_t GetTechID() const { return mTechID; }

  /// Recomputes texts and looks for the local player (also run by CopyData).
  void Refresh() const;
  void CopyData(UIDrawList& outItems) const override;
  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

  float GetRemainingFraction() const { return mFraction; }
  bool GetAvailable() const { return mAvailable; }
  bool GetVisible() const { return mVisible; }
  bool GetProgressTextShown() const { return mProgressShown; }
  /// Borders 0 on blue: researched and not to be researched again.
  bool GetDoneLook() const { return mDoneLook; }
  const std::string& GetCostLine(uint32_t inLine) const { return mCost[inLine < 2 ? inLine : 1]; }
  const std::string& GetNameLine(uint32_t inLine) const { return mName[inLine < 2 ? inLine : 1]; }
  /// The icon square: the lower left of the button, half its inner height.
  const UIRectangle& GetIconRectangle() const { return mIcon; }
  /// The width of the green part of the progress overlay (0 without it).
  float GetProgressWidth() const;

 private:
  UIRectangle mIcon;
  int32_t mTechID = 100000;
  KDButtonObject* mObject = nullptr;
  uint32_t mTextHeight = 10;
  mutable std::string mName[2], mCost[2];
  mutable float mFraction = 0.0f;
  mutable bool mAvailable = true, mProgressShown = false, mVisible = true, mDoneLook = false;
  bool mRightPressed = false;
};

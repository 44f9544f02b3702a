// The game form's unit icon bar (control type 1014): a strip of 30 equal
// slots. The left part shows the selection, one building's production, one
// transport's passengers; a divider follows and the slots to its right hold
// the local player's saved groups. Clicks select, deselect, cancel
// production, unload or launch passengers and handle saved groups; every
// order goes to the communications object at once.
//
// Interface thread, inside the UI manager's update (its lock held), except
// CopyData (graphics thread, inside the manager's data copy).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "kadrel/ui/KDUIHelpSource.h"

class KDButtonObject;
class KDComplexUnit;

/// One left-hand slot's content.
struct KDUIIconEntry {
  int32_t mUnitID = -1;               ///< -1 for a production item
  int32_t mType = 0;                  ///< object type, or the production item's id
  KDButtonObject* mButton = nullptr;  ///< one use of its textures held by the bar
  float mHealth = 0.0f;               ///< 0..1
  float mProgress = 0.0f;             ///< 0..1
  bool Same(const KDUIIconEntry& inOther) const {
    return mButton != nullptr && mUnitID == inOther.mUnitID && mType == inOther.mType && mButton == inOther.mButton &&
           mHealth == inOther.mHealth && mProgress == inOther.mProgress;
  }
};

class KDUICUnitIconBar : public UIControl, public KDUIHelpSource {
 public:
  static constexpr uint32_t kControlType = 1014;
  static constexpr uint32_t kSlotCount = 30;
  static constexpr uint32_t kNoSlot = 30;
  static constexpr int32_t kMinSelectionSlots = 19;
  static constexpr int32_t kMaxSelectionSlots = 29;
  /// What the left part shows.
  enum Mode : int32_t { kSelection = 0, kProduction = 1, kPassengers = 2, kUnitList = 3 };

  KDUICUnitIconBar(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  ~KDUICUnitIconBar() override;

  /// Rebuilds the entries and group slots for the local player.
  void Refresh();

  /// The slot under inPoint, kNoSlot when none counts there.
  uint32_t GetSlotAt(const UIPoint& inPoint) const;
  /// Slot inSlot's rectangle, screen pixels.
  UIRectangle GetSlotRectangle(uint32_t inSlot) const;
  const UIRectangle& GetInnerRectangle() const { return mInnerRectangle; }

  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  bool DoubleClick(const UIPoint& inPoint, uint32_t inButton) override;
  /// The pointer moved (the game form hands every pass's pointer).
  void MouseMove(const UIPoint& inPoint);
  void CopyData(UIDrawList& outItems) const override;
  /// The help line for the hovered slot; false when it has none.
  bool SetHelpString(std::string& outText) const override;

  int32_t GetMode() const { return mMode; }
  int32_t GetSelectionSlots() const { return mSelectionSlots; }
  int32_t GetDividerSlot() const { return mDividerSlot; }
  /// Saved-group slots shown right of the divider (0 to 10).
  uint32_t GetGroupSlotCount() const { return static_cast<uint32_t>(mGroupButtons.size()); }
  const std::vector<KDUIIconEntry>& GetEntries() const { return mEntries; }
  bool GetDragging() const { return mDragging; }
  uint32_t GetHoverSlot() const { return mHoverSlot; }

 private:
  /// The inner rectangle and the divider's reach from the bar's rectangle.
  void FollowRectangle();
  void SetEntry(size_t inIndex, const KDUIIconEntry& inEntry);
  void ClearEntries(size_t inCount);
  KDUIIconEntry UnitEntry(const KDComplexUnit& inUnit) const;
  void EntryAction(uint32_t inSlot, bool inShift, bool inControl);
  void GroupAction(uint32_t inSlot, bool inShift, bool inDouble);
  /// The saved group of slot inSlot, -1 when the slot shows none.
  int32_t GroupOfSlot(uint32_t inSlot) const;
  int32_t ClampedSlotAt(float inX) const;
  void PlayClick(bool inShift) const;
  void AddIcon(UIDrawList& outItems, const KDButtonObject* inButton, const UIRectangle& inSlot, bool inInset) const;
  void AddBar(UIDrawList& outItems, const UIRectangle& inSlot, float inTop, float inBottom, float inValue,
              const UIColour& inDone, const UIColour& inRest) const;

  // Presentation state of the interface thread; never saved.
  std::vector<KDUIIconEntry> mEntries;
  std::vector<KDButtonObject*> mGroupButtons;  ///< one per group slot; null for an empty group
  UIRectangle mInnerRectangle;
  int32_t mMode = kSelection;
  int32_t mSelectionSlots = kMinSelectionSlots;
  int32_t mDividerSlot = kMinSelectionSlots;
  uint32_t mPressedSlot = kNoSlot;
  uint32_t mHoverSlot = kNoSlot;
  uint32_t mHighlightSlot = kNoSlot;
  uint32_t mProductionBuilding = 0;  ///< id of the building whose queue mode 1 shows
  bool mProductionRunning = false;   ///< mode 1: entry 0 is the item in production
  bool mShowHealth = true;
  bool mShowProgress = false;
  bool mDragging = false;
  float mDragOffset = 0.0f;
  float mDragMouse = 0.0f;
  float mDividerMinX = 0.0f, mDividerMaxX = 0.0f;
  float mBarTop = 0.0f, mBarBottom = 0.0f, mBarInset = 0.0f;
};

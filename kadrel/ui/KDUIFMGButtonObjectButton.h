// The command panel's buttons: one technology-tree entry each (a unit
// command, something to produce or research, an improvement), drawn as the
// database button object with a count and the dithered, embargo and
// auto-cast looks. The derived buttons decide when the entry is unavailable
// and what a right click sends. Interface thread; CopyData on the graphics
// thread under the world read lock.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"
#include "kadrel/ui/KDUIHelpSource.h"

class KDMap;
class KDPlayer;
class KDComplexUnit;
class KDButtonObject;
class KDTechTreeNode;

class KDUIFMGButtonObjectButton : public UIButton, public KDUIHelpSource {
 public:
  KDUIFMGButtonObjectButton(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  ~KDUIFMGButtonObjectButton() override;

  /// Shows inObject (one texture use counted while held); the same object
  /// changes nothing.
  void SetButtonObject(KDButtonObject* inObject);
  KDButtonObject* GetButtonObject() const { return mObject; }
  void ClearButtonObject();
  virtual bool IsActionButton() const { return false; }
  bool IsUnavailable() const { return mUnavailable; }
  void SetCount(int32_t inCount) { mCount = inCount; Invalidate(); }
  void AddToCount(int32_t inCount) { SetCount(mCount + inCount); }
  int32_t GetCount() const { return mCount; }
  /// The count text drawn (empty for a count of 0).
  std::string GetCountText() const { return mCount != 0 ? std::to_string(mCount) : std::string(); }
  bool GetEmbargoShown() const { return mEmbargo; }
  bool GetAutocastShown() const { return mAutocast; }
  int32_t GetTechID() const { return mTechID; }

  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// Per frame: the derived looks (UpdateLooks), then the draw items.
  void CopyData(UIDrawList& outItems) const override;
  /// The help line: the record's text (its advanced text with "Use
  /// Advanced Help") through the technology text parser; false without one.
  bool SetHelpString(std::string& outText) const override;
  /// Recomputes the unavailable, embargo and auto-cast looks.
  virtual void UpdateLooks() const { mEmbargo = mAutocast = false; }

 protected:
  /// A right click released inside the button.
  virtual void RightClick() {}
  /// A press released inside: closes the pop-ups (a rebuild when one was open).
  void ButtonUp();
  /// Shows the record's button object; 2034 stands in without a record.
  void ShowRecordObject(const KDTechTreeNode* inRecord);
  /// The auto-cast look: some selected member offers the technology with
  /// auto-cast on.
  bool AutocastOn() const;
  /// The help text of string inID for the technology (detail flag inDetail).
  bool ParseHelp(int32_t inID, bool inDetail, std::string& outText) const;
  /// The record's own help string id, advanced when asked for and present.
  static int32_t RecordHelpID(const KDTechTreeNode* inRecord);

  KDButtonObject* mObject = nullptr;
  int32_t mTechID = 100000;
  int32_t mCount = 0;
  mutable bool mUnavailable = false;
  mutable bool mEmbargo = false, mAutocast = false;
  bool mRightPressed = false;
};

/// A command of the current object's command list (control type 1022).
class KDUIFMGActionButton : public KDUIFMGButtonObjectButton {
 public:
  static constexpr uint32_t kControlType = 1022;
  using KDUIFMGButtonObjectButton::KDUIFMGButtonObjectButton;
  bool IsActionButton() const override { return true; }
  /// Shows the command of technology inTechID with its event.
  void Setup(int32_t inTechID, bool inDetail);
  int32_t GetCommandKind() const { return mCommandKind; }
  void UpdateLooks() const override;

 protected:
  void RightClick() override;

 private:
  int32_t mCommandKind = -1;
  bool mDetail = true;
};

/// Something to produce or research (control type 1000).
class KDUIFMGResearchButton : public KDUIFMGButtonObjectButton {
 public:
  static constexpr uint32_t kControlType = 1000;
  using KDUIFMGButtonObjectButton::KDUIFMGButtonObjectButton;
  void Setup(int32_t inTechID, int32_t inClassID, int32_t inUnitID, bool inDetail);
  /// An entry of the multi-selection list: the class's picture, list mode 1
  /// for one unit or 2 for a class, and inEvent fired by a click (taken over).
  void SetupListEntry(int32_t inTechID, int32_t inClassID, int32_t inListMode, UIEvent* inEvent);
  int32_t GetClassID() const { return mClassID; }
  int32_t GetUnitID() const { return mUnitID; }
  int32_t GetListMode() const { return mListMode; }
  /// The health share (0 to 1) drawn as a bar under a list entry; below 0 none.
  void SetHealth(float inShare) { mHealth = inShare; Invalidate(); }
  float GetHealth() const { return mHealth; }
  void UpdateLooks() const override;
  bool SetHelpString(std::string& outText) const override;
  void CopyData(UIDrawList& outItems) const override;

 protected:
  void RightClick() override;

 private:
  /// Whether the entry can be bought (or the power cast) now.
  bool IsAvailable() const;
  /// A unit technology while the local player is under an embargo, unless
  /// the producer is a citizen.
  bool IsEmbargoed() const;

  int32_t mClassID = 0;
  int32_t mUnitID = -1;
  int32_t mListMode = 0;
  bool mDetail = true;
  float mHealth = -1.0f;
};

/// An improvement of the current object (control type 1023); 100000 is none.
class KDUIFMGUnitImprovementButton : public KDUIFMGButtonObjectButton {
 public:
  static constexpr uint32_t kControlType = 1023;
  using KDUIFMGButtonObjectButton::KDUIFMGButtonObjectButton;
  void Setup(int32_t inTechID);
  void UpdateLooks() const override;
  float GetBackOpacity() const { return mBackOpacity; }
  /// Presses count only while the form is in the improvement mode (24).
  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;

 private:
  mutable float mBackOpacity = 0.0f;
};

/// Whether a pointer-target command may aim at tile (inColumn, inRow) of
/// inMap: the tile is explored by inViewer; its terrain is one inUnit's
/// class may stand on (without a unit, neither open water 1 nor 9); it lies
/// at least 2.5 tiles from the map's edge and in no forest.
bool KDIsValidTargetPoint(const KDMap& inMap, const KDPlayer& inViewer, int32_t inColumn, int32_t inRow,
                          const KDComplexUnit* inUnit);

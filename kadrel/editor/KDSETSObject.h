// The object editor: component editor 3 of the trigger screen. A scenario
// object is either a list of units picked on the map (the editor form's
// selection is the working copy of the list while the object is shown) or
// a set gathered by filters: owners, unit type, category or unit set, a
// source object, counts and six three-state filters. Automatic names
// (beginning with "<") follow the settings. Interface thread, inside the
// editor form's update and events (the world write lock is held there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIEvent.h"
#include "kadrel/editor/KDSEALasso.h"
#include "kadrel/editor/KDSEAMouseClick.h"
#include "kadrel/editor/KDSETSBaseObject.h"

class KDSETSEScenarioComboBox;
class KDSETSObject;
class KDSETSUICBPlayer;
class KDSEUICTriggerSelectUnits;
class KDSMObject;
class UIRadioButton;
class UITriStateCheckBox;

/// Control ids of the object editor (several labels and combos share one).
inline constexpr uint32_t kSETOUnitListRadio = 2100, kSETOFilterRadio = 2101, kSETOUnitList = 2102,
                          kSETOMinimumBox = 2103, kSETOMaximumBox = 2104, kSETORecomputeBox = 2116,
                          kSETOAreaBox = 2118, kSETORelatedObjectBox = 2120, kSETOAttributeBox = 2122,
                          kSETOVisibilityBox = 2126, kSETOActionBox = 2128, kSETORelationPlayerBox = 2130;
/// Category lines: 0..95 the fixed categories, 96..133 the class groups,
/// then the listed unit sets.
inline constexpr int32_t kSETOFirstGroupLine = 96, kSETOFirstSetLine = 134, kSETOFirstSetCode = 137;

/// The unit list: a selection change always fires the changed trigger.
class KDSETSOUnitList : public UIListBox {
 public:
  using UIListBox::UIListBox;
  void ChangeSelectionIndex(int32_t inLine, bool inScroll);
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
};

/// A combo box whose change refreshes the object editor's unit list (and so
/// its automatic name).
class KDSETSAComboBox : public UIComboBox {
 public:
  KDSETSAComboBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSETSObject* inEditor)
      : UIComboBox(inForm, inRecord, inRectangle), mEditor(inEditor) {}
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDSETSObject* mEditor;  ///< not owned
};

/// An edit box whose Enter commits the object and refreshes its name.
class KDSETSAEditBox : public UIEditBox {
 public:
  KDSETSAEditBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSETSObject* inEditor)
      : UIEditBox(inForm, inRecord, inRectangle), mEditor(inEditor) {}
  bool KeyPressed(uint32_t inKey, uint32_t inModifiers) override;

 private:
  KDSETSObject* mEditor;  ///< not owned
};

/// The map click of the object editor: the editor selection changes, then
/// the unit list and the name follow.
class KDSETSAMouseClick : public KDSEAMouseClick {
 public:
  explicit KDSETSAMouseClick(KDSETSObject* inEditor) : mEditor(inEditor) {}
  void Perform() override;

 private:
  KDSETSObject* mEditor;  ///< not owned; the editor outlives its actions' use
};

/// The map rectangle of the object editor.
class KDSETSALasso : public KDSEALasso {
 public:
  explicit KDSETSALasso(KDSETSObject* inEditor) : mEditor(inEditor) {}
  void Perform() override;

 private:
  KDSETSObject* mEditor;  ///< not owned
};

/// Either radio checked: the mode changes.
class KDSEEObjectDetail : public UIEvent {
 public:
  KDSEEObjectDetail(KDSETSObject* inEditor, uint32_t inRadioID) : mEditor(inEditor), mRadioID(inRadioID) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSObject* mEditor;
  uint32_t mRadioID;
};

/// A three-state filter box changed: its controls show or hide.
class KDSEEObjectCheck : public UIEvent {
 public:
  KDSEEObjectCheck(KDSETSObject* inEditor, UITriStateCheckBox* inBox) : mEditor(inEditor), mBox(inBox) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSObject* mEditor;
  UITriStateCheckBox* mBox;
};

/// A line of the unit list chosen: the camera centres on that unit.
class KDSEEObjectUnitSelect : public UIEvent {
 public:
  explicit KDSEEObjectUnitSelect(KDSETSObject* inEditor) : mEditor(inEditor) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSObject* mEditor;
};

class KDSETSObject : public KDSETSBaseObject {
 public:
  explicit KDSETSObject(KDSETriggerScreen* inScreen);
  ~KDSETSObject() override;

  void SortAlphabetically() override;
  void MoveDown() override;
  void DeleteEntry() override;
  void Deactivate() override;
  void DuplicateEntry() override;
  void GetEntryNames(std::vector<UWideString>& outNames) override;
  void Activate() override;
  void ReadControls() override;
  void HideControls() override;
  void FillControls() override;
  void MoveUp() override;
  void NewEntry() override;
  void ShowControls() override;
  void HandleMapMouse(const GE2DPoint& inMouse) override;
  /// The player and scenario choosers' changes: the name follows.
  void ComposeName() override { RefreshUnitList(); }

  /// Refills the unit list from the editor selection and rebuilds an
  /// automatic name.
  void RefreshUnitList();
  /// Shows the controls of the current mode (unit list or filters).
  void ApplyMode();
  void SetUnitListMode(bool inOn);
  /// Shows or hides the controls governed by one three-state box.
  void ShowFilterControls(UITriStateCheckBox* inBox);
  void ClearUnitList();
  bool IsUnitListMode() const;
  /// The radios' event: inRadioID 2100 chooses the unit list.
  void ChooseMode(uint32_t inRadioID);
  /// The unit list's event: centres the camera on selected unit inLine.
  void CenterOnListedUnit(int32_t inLine);

  /// The stored category code of combo line inLine, and back; a code with
  /// no line shows line 0.
  int32_t CategoryCodeOfLine(int32_t inLine) const;
  int32_t LineOfCategoryCode(int32_t inCode) const;

  /// The object shown, or null.
  KDSMObject* GetObject() const;

  // ---- Controls, for the form's events and the tests (owned by the form).
  UIRadioButton* mUnitListRadio = nullptr;
  UIRadioButton* mFilterRadio = nullptr;
  UITextLabel* mUnitListLabel = nullptr;
  KDSETSOUnitList* mUnitList = nullptr;
  UITextLabel* mMinimumCountLabel = nullptr;
  KDSETSAEditBox* mMinimumCountEditBox = nullptr;
  UITextLabel* mMaximumCountLabel = nullptr;
  KDSETSAEditBox* mMaximumCountEditBox = nullptr;
  UICheckBox* mRecomputeCheckBox = nullptr;
  UITextLabel* mPlayerLabel = nullptr;
  KDSETSUICBPlayer* mPlayerComboBox = nullptr;
  UITextLabel* mCategoryLabel = nullptr;
  KDSETSAComboBox* mCategoryComboBox = nullptr;
  UITextLabel* mUnitTypeLabel = nullptr;
  UICheckBox* mUnitTypeNotCheckBox = nullptr;
  UICheckBox* mCategoryNotCheckBox = nullptr;
  UICheckBox* mSourceObjectNotCheckBox = nullptr;
  UICheckBox* mPlayerNotCheckBox = nullptr;
  UITextLabel* mSourceObjectLabel = nullptr;
  KDSETSAComboBox* mUnitTypeComboBox = nullptr;
  UITriStateCheckBox* mAreaCheckBox = nullptr;
  KDSETSEScenarioComboBox* mAreaComboBox = nullptr;
  UITriStateCheckBox* mRelatedObjectCheckBox = nullptr;
  UIComboBox* mRelationComboBox = nullptr;
  UIComboBox* mRelatedObjectComboBox = nullptr;
  KDSETSAComboBox* mSourceObjectComboBox = nullptr;
  UITriStateCheckBox* mAttributeCheckBox = nullptr;
  UIComboBox* mAttributeComboBox = nullptr;
  UITextLabel* mAttributeMinimumLabel = nullptr;
  UIEditBox* mAttributeMinimumEditBox = nullptr;
  UITextLabel* mAttributeMaximumLabel = nullptr;
  UIEditBox* mAttributeMaximumEditBox = nullptr;
  UICheckBox* mAttributeOptionCheckBox = nullptr;
  UITriStateCheckBox* mVisibilityCheckBox = nullptr;
  KDSETSUICBPlayer* mVisibilityPlayerComboBox = nullptr;
  UITriStateCheckBox* mActionCheckBox = nullptr;
  UIComboBox* mActionComboBox = nullptr;
  UITriStateCheckBox* mRelationPlayerCheckBox = nullptr;
  KDSETSUICBPlayer* mRelationPlayerComboBox = nullptr;

  // ---- State.
  std::vector<uint32_t> mSelectedUnitIds;  ///< the unit list's ids, line by line
  std::vector<int32_t> mUnitTypeIds;       ///< line i of the unit-type combo is type mUnitTypeIds[i]
  std::vector<int64_t> mListedUnitSets;    ///< the unit sets at the end of the category combo
  KDSETSAMouseClick* mClickAction = nullptr;  ///< one reference
  KDSETSALasso* mLassoAction = nullptr;       ///< one reference
  /// Picks units on the map in unit-list mode (the form's control).
  KDSEUICTriggerSelectUnits* mMapControl = nullptr;
  uint8_t mUnitListMode = 1;
  uint8_t mUnitTypesStale = 1;

 private:
  void BuildUnitTypes();
  void FillActions();
  /// The filter mode's controls (shown or hidden together).
  std::vector<UIControl*> FilterModeControls() const;
  std::vector<UIControl*> GovernedControls(const UITriStateCheckBox* inBox) const;

  /// The plain texts of the category and unit-type lines (the lines hold
  /// them escaped).
  std::vector<std::string> mCategoryTexts, mUnitTypeTexts;
};

// The scenario editor's Triggers tab: six component tabs (triggers,
// conditions, effects, objects, areas, camera paths), the list of the
// current component's entries with its list operations (new, copy, delete,
// move, sort, rename), the name and description boxes, the show-IDs box and
// the jump to an entry of any component. Everything particular to one
// component is done by that component's editor (KDSETSBaseObject).
// Interface thread, inside the editor form's update and events: these hold
// the world write lock while the editor is open, and the screen changes the
// scenario manager's records in place.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ui/UIControl.h"
#include "kadrel/editor/KDUIFSEMainGroup.h"

class KDScenarioManager;
class KDSETSBaseObject;
class KDSETSComponentUsageForm;
class UIRadioButton;

/// Component tabs of the trigger screen.
enum KDSETSComponent : int32_t {
  kSETSTriggers = 0,
  kSETSConditions,
  kSETSEffects,
  kSETSObjects,
  kSETSAreas,
  kSETSCameras,
  kSETSComponentCount
};

/// Control ids of the screen.
inline constexpr uint32_t kSETSFirstTabRadio = 2000, kSETSNewButton = 2006, kSETSDuplicateButton = 2007,
                          kSETSDeleteButton = 2008, kSETSMoveUpButton = 2009, kSETSMoveDownButton = 2010,
                          kSETSComponentList = 2011, kSETSNameBox = 2012, kSETSNameLabel = 2013,
                          kSETSSortButton = 2014, kSETSShowIDsBox = 2015, kSETSDescriptionLabel = 2402,
                          kSETSDescriptionBox = 2403;

/// The scenario index of list line 0 of each component (built-in entries
/// at the list heads are never listed).
inline constexpr std::array<int32_t, kSETSComponentCount> kSETSOffsets{0, 3, 1, 1, 2, 0};
/// The editor form's entity group of each component editor's controls.
inline constexpr std::array<uint32_t, kSETSComponentCount> kSETSEditorGroups{9, 12, 13, 10, 11, 15};

/// The component list: a double click on a line selects it (with the
/// selection event) and then fires the double-click event.
class KDSETSUIEntryListBox : public UIListBox {
 public:
  using UIListBox::UIListBox;
  bool DoubleClick(const UIPoint& inPoint, uint32_t inButton) override;
};

class KDSETriggerScreen : public KDUIFSEMainGroup {
 public:
  explicit KDSETriggerScreen(KDUIFScenarioEditor* inForm);
  ~KDSETriggerScreen() override;

  // ---- Tab interface.
  void Update() override;
  void Deactivate() override;
  void DrawBackground(GERectangle* inDirty) override;
  void HideTabControls() override;
  void Refresh() override;
  void Activate() override;
  void Commit() override { CommitEntry(); }
  void ShowTabControls() override;
  void AfterQuickLoad() override;
  void BeforeQuickLoad() override {}
  void UpdateMouse(GE2DPoint* inMouse) override;
  void UpdateKeyboard() override;

  // ---- What the component editors call.
  void HideDescription();
  void HideSortButton();
  void HideShowIDsCheckBox();
  void ShowDescription();
  void ShowSortButton();
  void ShowShowIDsCheckBox();
  void ComposeSelectedName();

  // ---- List operations.
  void RefreshList();
  void CommitEntry();
  void ShowSelectedEntry();
  /// inControl 2000..2005 picks the component; another id keeps it.
  void ShowTab(uint32_t inControl, bool inCommit);
  void SelectEntry();
  void NewEntry();
  void DuplicateEntry();
  void DeleteEntry();
  void MoveEntryUp();
  void MoveEntryDown();
  void SortEntries();
  void RenameEntry();
  /// Makes component inTab current with line inLine selected (a line past
  /// the end selects the last line); another tab does nothing.
  void JumpToComponent(int32_t inTab, int32_t inLine);
  /// The show-IDs box's click: toggles the manager's switch, then SelectEntry.
  void ToggleShowIDs();
  /// Opens the usage form for the selected entry.
  void OpenUsageForm();
  std::string GetSelectedLineText() const;

  // ---- Access.
  KDUIFScenarioEditor* GetForm() const { return mForm; }
  KDSETSBaseObject* GetCurrentEditor() const { return mComponentEditors[static_cast<size_t>(mCurrentComponent)].get(); }
  KDSETSBaseObject* GetEditor(int32_t inTab) const;
  int32_t GetCurrentComponent() const { return mCurrentComponent; }
  uint32_t GetEditorGroup() const { return mEditorGroup; }
  /// -1 when no line is selected.
  int32_t GetSelectedLine() const;
  UIEditBox* GetNameBox() const { return mNameEditBox; }
  UIEditBox* GetDescriptionBox() const { return mDescriptionEditBox; }
  KDSETSUIEntryListBox* GetComponentList() const { return mComponentListBox; }
  UIRadioButton* GetTabRadio(int32_t inTab) const { return mTabRadioButtons[static_cast<size_t>(inTab)]; }
  UICheckBox* GetShowIDsBox() const { return mShowIDsCheckBox; }
  UIButton* GetSortButton() const { return mSortButton; }
  KDSETSComponentUsageForm* GetUsageForm() const { return mUsageForm.get(); }
  /// The scenario manager the screen edits, or null.
  static KDScenarioManager* Manager();

  // ---- Control making, shared by the component editors.
  /// A record in the screen's colours (text (254, 247, 32)/255, back opacity 0.4).
  static UIControlRecord Record(uint32_t inID, uint32_t inType, const std::string& inText);
  /// The string table's text of inString.
  static std::string Text(uint32_t inString);
  /// Places inControl on the editor form (800 x 600 layout) in entity group inGroup.
  template <class T>
  T* AddControl(T* inControl, uint32_t inGroup, bool inShown) {
    AddFormControl(inControl, inGroup, inShown);
    return inControl;
  }
  /// Shows or hides one of the screen's or an editor's controls.
  void SetShown(UIControl* inControl, bool inShown);

 private:
  void SelectLine(int32_t inLine);
  void RedrawAll();
  void AddFormControl(UIControl* inControl, uint32_t inGroup, bool inShown);

  std::unique_ptr<KDSETSComponentUsageForm> mUsageForm;
  std::array<std::unique_ptr<KDSETSBaseObject>, kSETSComponentCount> mComponentEditors;
  // Controls: owned by the editor form.
  UIEditBox* mNameEditBox = nullptr;
  UITextLabel* mNameLabel = nullptr;
  UITextLabel* mDescriptionLabel = nullptr;
  UIEditBox* mDescriptionEditBox = nullptr;
  std::array<UIRadioButton*, kSETSComponentCount> mTabRadioButtons{};
  UICheckBox* mShowIDsCheckBox = nullptr;
  KDSETSUIEntryListBox* mComponentListBox = nullptr;
  UIButton* mNewButton = nullptr;
  UIButton* mDuplicateButton = nullptr;
  UIButton* mDeleteButton = nullptr;
  UIButton* mSortButton = nullptr;
  UIButton* mMoveUpButton = nullptr;
  UIButton* mMoveDownButton = nullptr;
  uint32_t mEditorGroup = 9;
  int32_t mCurrentComponent = 0;
};

// The scenario editor's one form (form 1000, built in code): seven tabs on
// KDUIFSEMainGroup with their buttons along the bottom edge, the six command
// buttons, the status and help labels, the editor selection, the editor's
// hot keys, letter-box mode and the editor's loader thread. Made once by the
// UI manager; lives to the end of the run. Interface thread; the form's
// update and the events posted to it hold the world write lock while the
// form is on the stack (the tabs change units and scenario records in place).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDDisplayServices.h"

class KDAScroll;
class KDSEBrushBar;
class KDSELoadThread;
class KDSEAQuickSaveLoad;
class KDSEPlayerScreen;
class KDSEUnit;
class KDUIFSEMainButton;
class KDUIFSEMainGroup;
class KDUIFileComboBox;
class KDUnit;
class UIManager;

/// One record of the tab table, in tab order.
struct KDSETabRecord {
  int32_t mGroup;      ///< index in the form's tab groups
  int32_t mPosition;   ///< the button stands at x = position x 44, y = 567
  int32_t mHelp;       ///< help string
  GE2DPoint mNormal;   ///< image corners in "textures\SE Buttons"
  GE2DPoint mPressed;
  uint8_t mEntityGroup;
  uint8_t mFullScreen;  ///< the 3D view is not drawn
  uint8_t mPaintBar;    ///< the brush bar is shown
};
inline constexpr uint32_t kSETabCount = 7;
extern const std::array<KDSETabRecord, kSETabCount> kSETabTable;

/// Tab indexes.
enum KDSETabIndex : uint32_t {
  kSETabMap = 0,
  kSETabElevation,
  kSETabTerrain,
  kSETabUnits,
  kSETabTriggers,
  kSETabPlayers,
  kSETabInstructions
};

/// Control ids and the form's own numbers.
inline constexpr uint32_t kSEFormID = 1000;
inline constexpr uint32_t kSEEntityGroups = 16;
inline constexpr uint32_t kSEFirstTabButton = 220;
inline constexpr uint32_t kSEQuickLoadButton = 12, kSEQuickSaveButton = 13, kSESaveButton = 11, kSELoadButton = 10,
                          kSETestButton = 14, kSEExitButton = 15;
inline constexpr uint32_t kSEMiniMapControl = 8, kSEStatusLabel = 9, kSEHelpLabel = 16, kSEHideUICheckBox = 18,
                          kSESoundFileComboBox = 19, kSEPlayerComboBox = 329,
                          kSEUndoButton = 20, kSERedoButton = 21;
inline constexpr uint32_t kSECameraEditorGroup = 15, kSETriggerScreenGroup = 14;

/// A rectangle of the editor's 800 x 600 layout in pixels of an inWidth x
/// inHeight window.
KDViewRectangle KDSEScaleLayoutRectangle(const KDViewRectangle& inLayout, uint32_t inWidth, uint32_t inHeight);

/// What the form asks of the graphics thread, the camera, sound and the
/// window: one face so that the form's effects can be watched.
class KDSEFormServices {
 public:
  virtual ~KDSEFormServices() = default;
  /// The world's layers and the interface layer are drawn.
  virtual void ShowWorldLayers();
  /// Only the interface layer is drawn.
  virtual void ShowInterfaceOnly();
  /// The 3D view in pixels of the 800 x 600 layout, scaled to the window
  /// (reference units with inReference).
  virtual void SetViewRectangle(const KDViewRectangle& inRectangle, bool inReference = false);
  virtual void SetMiniMapShown(bool inShown);
  /// Every frame starts black: the editor's view may hold no map, and a
  /// picture left from an earlier frame must not show through it.
  virtual void SetClearScreen(bool inClear);
  virtual void RedrawAll();
  virtual void ReturnCameraHome();
  /// 1 the editor camera, 0 the game camera.
  virtual void SetActiveCamera(int32_t inIndex);
  /// Music paused, ambient sounds stopped and held, one-shot sounds stopped.
  virtual void SilenceSounds();
  /// The rasterizer confines the cursor to the rectangle (window pixels).
  virtual void SetCursorArea(const GERectangle& inArea);
  /// The rasterizer clears the rectangle to black (letter-box bars).
  virtual void ClearBar(const GERectangle& inArea);
  /// The Triggers tab shows its camera editor (letter-box mode needs it).
  virtual bool CameraEditorShown();
};

class KDUIFScenarioEditor : public UIForm {
 public:
  explicit KDUIFScenarioEditor(UIManager* inManager);
  ~KDUIFScenarioEditor() override;

  // ---- Engine form operations.
  void Open() override;
  void Close() override;
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  bool KeyPressed(uint32_t inKey, uint32_t inModifiers) override;
  bool KeyReleased(uint32_t inKey, uint32_t inModifiers) override;
  bool CharacterTyped(uint32_t inCharacter) override;
  void MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  void MouseUp(const UIPoint& inPoint, uint32_t inButton) override;
  void DoubleClick(const UIPoint& inPoint, uint32_t inButton) override;
  /// The panel behind the lower controls, or the full background; nothing
  /// in letter-box mode (0 then, else 1).
  int32_t DrawBackground(GERectangle* inDirty);

  // ---- Selection (units hold one reference each, their byte is set).
  void AddToSelection(KDUnit* inUnit);
  void RemoveFromSelection(KDUnit* inUnit);
  void RemoveFirstFromSelection();
  void ClearSelection();
  KDUnit* GetFirstSelectedUnit() const { return mSelectedUnits.empty() ? nullptr : mSelectedUnits.front(); }
  uint32_t GetSelectionCount() const { return static_cast<uint32_t>(mSelectedUnits.size()); }
  const std::vector<KDUnit*>& GetSelectedUnits() const { return mSelectedUnits; }
  int32_t GetCargoSelectedCount() const { return mCargoSelectedCount; }
  /// The Units tab's status box shows the first selected unit, or none.
  void ShowStatusUnit();

  // ---- Tabs.
  KDUIFSEMainGroup* GetCurrentTabGroup() const;
  KDUIFSEMainGroup* GetTabGroup(uint32_t inTab) const;
  KDSEPlayerScreen* GetPlayersTab() const;
  KDSEUnit* GetUnitsTab() const;
  /// Replaces a tab's group (the form owns it); for tabs made elsewhere.
  void SetTabGroup(uint32_t inGroup, std::unique_ptr<KDUIFSEMainGroup> inTab);
  uint32_t GetCurrentTab() const { return mCurrentTab; }
  uint32_t GetCurrentEntityGroup() const { return mCurrentEntityGroup; }
  void CommitCurrentTab();
  void RefreshCurrentTab();
  void BeforeQuickLoadCurrentTab();
  void AfterQuickLoadCurrentTab();
  void SwitchTab(uint32_t inEntityGroup, uint32_t inTab);
  KDUIFSEMainButton* GetTabButton(uint32_t inTab) const { return inTab < kSETabCount ? mTabButtons[inTab] : nullptr; }

  // ---- Entity groups: a control belongs to one; a disabled group's
  // controls are hidden, an enabled group's show as they want to be.
  void AddToEntityGroup(UIControl* inControl, uint32_t inGroup, bool inShown);
  /// Adds a control placed in the 800 x 600 layout, scaled to the window.
  void AddDesignControl(UIControl* inControl);
  /// Shows or hides a control of a group (shown only while its group is enabled).
  void SetControlShown(UIControl* inControl, bool inShown);
  void EnableEntityGroup(uint32_t inGroup, bool inEnabled);
  bool GetEntityGroupEnabled(uint32_t inGroup) const { return inGroup < kSEEntityGroups && mGroupEnabled[inGroup]; }

  // ---- View.
  void ChangeViewport(const KDViewRectangle& inRectangle, bool inHidden);
  void SetStatusText(const std::string& inText);
  const std::string& GetStatusText() const;
  /// The help line follows the pointer: the text of the help-giving
  /// control under it, beside the pointer; hidden over any other control,
  /// over the view and while the text is empty.
  void UpdateHelpString() override { mHelpDirty = 1; }
  const std::string& GetHelpText() const;
  bool GetHelpShown() const;
  void ToggleLetterBoxMode();
  bool GetLetterBoxMode() const { return mLetterBox; }

  // ---- Hand-overs to the loader thread.
  /// Test (inTest) or leave: commits, gives the work to the loader thread,
  /// forgets it and blocks input.
  void HandOverToLoadThread(bool inTest);
  void PostLoadScreen(UIEvent* inEvent);
  void PostQuickLoad(KDSEAQuickSaveLoad* inAction);
  /// A quick load that the interface thread dropped: input comes back and
  /// the designer is told.
  void QuickLoadDropped();
  KDSELoadThread* GetLoadThread() const { return mLoadThread; }
  void ForgetLoadThread() { mLoadThread = nullptr; }

  // ---- The save screen over the form.
  void SetExitAfterSave(bool inExit) { mExitAfterSave = inExit ? 1 : 0; }
  bool GetExitAfterSave() const { return mExitAfterSave != 0; }
  /// The save screen closed; a finished save lets a pending exit go on.
  void SaveScreenClosed(bool inSaved);

  bool GetInputBlocked() const { return mInputBlocked != 0; }
  void SetInputBlocked(bool inBlocked) { mInputBlocked = inBlocked ? 1 : 0; }
  bool GetTabUIHidden() const { return mTabUIHidden != 0; }
  bool GetDrawTabUIHidden() const { return mDrawTabUIHidden != 0; }
  bool GetMouseLook() const { return mMouseLook != 0; }
  KDSEAQuickSaveLoad* GetQuickSaveLoad() const { return mQuickSaveLoad; }
  UIComboBox* GetPlayerComboBox() const { return mPlayerComboBox; }
  KDUIFileComboBox* GetSoundFileComboBox() const { return mSoundFileComboBox; }
  KDAScroll* GetScrollAction() const { return mScrollAction; }
  KDSEBrushBar* GetBrushBar() const { return mBrushBar.get(); }

  /// The form's effects go through inServices (not owned; null: the game's own).
  static void SetServices(KDSEFormServices* inServices);
  static KDSEFormServices& GetServices();

 private:
  void BuildControls();
  void RegisterHotKeys();
  void OpenSteps(bool inEngineOpen);
  void LeaveCurrentTab();
  void ShowFullScreenPanel();
  void ShowViewPanel();
  void UpdateMouseLook();
  /// Rebuilds the help line when the control under inPoint (window pixels)
  /// changed or a control asked for it.
  void UpdateHelpLabel(const UIPoint& inPoint);
  bool IsFullScreenTab(uint32_t inTab) const { return inTab < kSETabCount && kSETabTable[inTab].mFullScreen != 0; }
  UIControl* NewControl(uint32_t inType, uint32_t inID, const UIRectangle& inRectangle, const std::string& inText,
                        uint32_t inGroup, bool inShown);

  std::vector<std::unique_ptr<KDUIFSEMainGroup>> mTabGroups;  ///< owned, by group index
  std::array<KDUIFSEMainButton*, kSETabCount> mTabButtons{};   ///< owned by the engine form
  uint32_t mCurrentTab = 0;
  uint32_t mCurrentEntityGroup = 0;
  uint8_t mTabGroupEnabled = 0;

  std::vector<KDUnit*> mSelectedUnits;  ///< one reference each
  int32_t mCargoSelectedCount = 0;

  KDSELoadThread* mLoadThread = nullptr;  ///< not owned: the thread deletes itself
  KDAScroll* mScrollAction = nullptr;     ///< one reference
  KDSEAQuickSaveLoad* mQuickSaveLoad = nullptr;  ///< one reference; the two quick events hold theirs
  UIBackground* mPanelBitmap = nullptr;     ///< "textures\scenpart", owned by the engine form
  UIBackground* mFullBackground = nullptr;  ///< "textures\Scenfull"
  UIRectangle mPanelRectangle{0, 438, 800, 162};

  UIControl* mMiniMap = nullptr;
  UIComboBox* mPlayerComboBox = nullptr;
  UITextLabel* mStatusLabel = nullptr;
  UITextLabel* mHelpLabel = nullptr;
  UICheckBox* mHideUICheckBox = nullptr;
  KDUIFileComboBox* mSoundFileComboBox = nullptr;
  std::unique_ptr<KDSEBrushBar> mBrushBar;  ///< its controls are the engine form's
  uint32_t mMiniMapPollStart = 0;  ///< ms; the minimap is redrawn every 500 ms

  struct GroupEntry {
    uint32_t mGroup = 0;
    bool mWanted = true;
  };
  std::map<UIControl*, GroupEntry> mEntityControls;
  std::array<bool, kSEEntityGroups> mGroupEnabled{};
  std::vector<uint32_t> mLetterBoxHidden;  ///< controls hidden by letter-box mode

  // Flags (presentation, interface thread).
  uint8_t mInputBlocked = 0;
  uint8_t mSuppressDeactivate = 0;
  uint8_t mTabUIHidden = 0;
  uint8_t mDrawTabUIHidden = 0;
  uint8_t mExitAfterSave = 0;
  uint8_t mSaveFinished = 0;  ///< a save finished since the save screen opened
  uint8_t mMoveGhosts = 1;
  uint8_t mMouseLook = 0;
  uint8_t mCovered = 0;       ///< a pushed form lies over this one
  uint8_t mHelpDirty = 1;     ///< the help line is to be rebuilt
  bool mLetterBox = false;
  /// The control the help line was built for; only compared, never reached through.
  const UIControl* mHelpControl = nullptr;
};

/// The text of editor string inString for a control's help line: true
/// when the table holds a text for it.
bool KDSEHelpText(uint32_t inString, std::string& outText);

/// The UI manager's editor form, or null.
KDUIFScenarioEditor* KDGetScenarioEditorForm();

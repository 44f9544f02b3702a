// The camera-path editor: component editor 5 of the trigger screen. Beside
// the path list it shows the scenario's camera units (the global list, in
// priority order) and the selected path's own cameras, with the buttons that
// make, aim, delete, rename, reorder and sort cameras, put them into the path
// and take them out, the path's play time (typed, or the length of a sound),
// the play button, and the generator of rings and spirals of cameras around
// the selected unit. Interface thread, inside the editor form's update and
// events (which hold the world write lock while the editor is open).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/um/UMTypes.h"
#include "engine/ui/UIControl.h"
#include "kadrel/editor/KDSETSComponentEditors.h"
#include "kadrel/ui/KDAction.h"

class KDACenterCamera;
class KDSEAMoveUnit;
class KDSETSCamera;
class KDSETSCLasso;
class KDSETSCMouseClick;
class KDSEUICCameraSelectUnits;
class KDSMCameraPath;
class KDUnit;
class UIRadioButton;

/// Control ids of the camera-path editor.
inline constexpr uint32_t kSECGlobalCaption = 2600, kSECGlobalList = 2601, kSECPathCaption = 2602,
                          kSECPathList = 2603, kSECTimeCaption = 2604, kSECDurationEdit = 2605,
                          kSECNameEdit = 2607, kSECShowPaths = 2609, kSECPlay = 2611, kSECCreate = 2612,
                          kSECDelete = 2613, kSECAddToPath = 2614, kSECRemoveFromPath = 2615, kSECAdjust = 2616,
                          kSECPriorityUp = 2620, kSECPriorityDown = 2621, kSECSort = 2622,
                          kSECRingFirstHeight = 2623, kSECRingFirstRadius = 2624, kSECRingGenerate = 2627,
                          kSECRingLastHeight = 2631, kSECRingLastRadius = 2632, kSECRingRaise = 2636,
                          kSECRingSteps = 2637, kSECRingTurns = 2638, kSECRingReverse = 2639,
                          kSECSpecifyTime = 2640, kSECSoundTime = 2641, kSECSoundLength = 2642;

/// The global camera list: a double click centres the view on the camera.
class KDSETSCGlobalUnitList : public UIListBox {
 public:
  KDSETSCGlobalUnitList(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                        KDSETSCamera* inEditor)
      : UIListBox(inForm, inRecord, inRectangle), mEditor(inEditor) {}
  bool DoubleClick(const UIPoint& inPoint, uint32_t inButton) override;

 private:
  KDSETSCamera* mEditor;
};

/// The selected path's cameras, in play order.
class KDSETSCCameraPathUnitList : public UIListBox {
 public:
  KDSETSCCameraPathUnitList(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                            KDSETSCamera* inEditor)
      : UIListBox(inForm, inRecord, inRectangle), mEditor(inEditor) {}
  bool DoubleClick(const UIPoint& inPoint, uint32_t inButton) override;

 private:
  KDSETSCamera* mEditor;
};

/// The ring generator's settings as typed.
struct KDSERingSettings {
  float mFirstHeight = 1.0f;
  float mFirstRadius = 2.0f;
  float mLastHeight = 1.0f;
  float mLastRadius = 2.0f;
  int32_t mSteps = 10;
  float mTurns = 1.0f;
  float mRaise = 0.0f;
  bool mReverse = false;
};

/// One camera of a ring: where it stands and how it looks at the centre.
struct KDSERingCamera {
  GE3DPoint mPosition{};
  GE3DPoint mLookAt{};
  float mYaw = 0.0f;
  float mPitch = 0.0f;
};

/// The generate button: a ring or spiral of cameras around the selected
/// unit replaces the selected path's cameras.
class KDSEEGenerateMatrixCameras {
 public:
  /// The cameras of a ring around inCentre (the centre unit's position)
  /// looking at inFocus raised by the settings' raise, the first on the side
  /// that faces inView. Steps are kept in single precision. At most
  /// steps + 1 cameras; only the first when steps < 1; none when a setting
  /// is not finite, or the first height or radius is not above 0.
  static std::vector<KDSERingCamera> Plan(const KDSERingSettings& inSettings, const GE3DPoint& inCentre,
                                          const GE3DPoint& inFocus, const GE3DPoint& inView);
};

/// Plays the selected path in the editor, or stops the one playing.
class KDSEAPlayCameraPath : public KDAction {
 public:
  explicit KDSEAPlayCameraPath(KDSETSCamera* inEditor) : KDAction(false), mEditor(inEditor) {}
  void Perform() override;
  void Undo() override {}

 private:
  KDSETSCamera* mEditor;
};

/// Whether the editor started a path that may still play.
inline uint8_t gCameraPathPlaying = 0;
/// The camera tab's drags while keyboard entity 224 is held: a moved
/// camera's height, or the turned camera's pitch. Interface thread.
inline uint8_t gCameraHeightDrag = 0;
inline GE2DPoint gCameraDragStart{};
/// The moved camera's ghost transformation when its height drag began.
inline UMMatrix gCameraDragTransform{};

class KDSETSCamera : public KDSETSNamedEntryEditor {
 public:
  explicit KDSETSCamera(KDSETriggerScreen* inScreen);
  ~KDSETSCamera() override;

  void DeleteEntry() override;
  void Deactivate() override;
  void Activate() override;
  void ReadControls() override;
  void HideControls() override;
  void FillControls() override;
  void ShowControls() override;
  void HandleMapMouse(const GE2DPoint& inMouse) override;
  /// Every frame on the Triggers tab: the moved camera's ghosts follow the cursor.
  void Update() override;

  /// A moved camera's height after the mouse went from inStartY to inY
  /// during a height drag: up one pixel raises it by 0.01.
  static float HeightAfterDrag(float inStartHeight, float inStartY, float inY);
  /// A turned camera's pitch after a pitch drag from inStartY to inY.
  static float PitchAfterDrag(float inStartPitch, float inStartY, float inY);

  /// Clears the global list's selection (the editor selection stays).
  void ClearGlobalSelection();
  /// Selects the global line of camera unit inID, which becomes the editor
  /// selection alone; false when inID is no camera of the list.
  bool SelectCameraUnit(uint32_t inID);
  KDSETSCMouseClick* GetClickAction() const { return mClickAction; }
  KDSETSCLasso* GetLasso() const { return mLasso; }
  KDSEUICCameraSelectUnits* GetSelectControl() const { return mSelectControl; }
  KDSEAMoveUnit* GetMoveAction() const { return mMoveAction; }
  /// The right drag that turns and tilts the first selected camera: it
  /// starts at inPoint, follows the mouse to inPoint of UpdateOrient.
  void BeginOrient(const GE2DPoint& inPoint);
  void UpdateOrient(const GE2DPoint& inPoint, bool inPitchKeyHeld);

  /// A typed play time in hundredths: the text's number times 100, the rest
  /// dropped; 0 when it is no finite number or out of range.
  static int32_t ParseDuration(const std::string& inText);

  // ---- The events of the lists, buttons and boxes.
  void ChangeGlobalLine(int32_t inLine);
  void ChangePathLine(int32_t inLine);
  void CreateCamera();
  void AdjustCamera();
  void DeleteCamera();
  void AddCamera();
  void RemoveCamera();
  void IncreasePriority();
  void DecreasePriority();
  void SortCameras();
  void RenameCamera();
  void ShowCameraPaths();
  void SetDuration();
  void SpecifyTime(int32_t inMode);
  void ShowSoundTime();
  void PlayPath();
  void GenerateMatrixCameras();
  /// Centres the view on the camera unit of global line inLine.
  void CenterOnGlobalLine(int32_t inLine);
  /// Deletes the path's cameras that no other path lists, then the path.
  void DeletePathWithCameras();
  void DeletePathOnly();

  void FillGlobalCameraList();
  void FillPathCameraList();
  KDSMCameraPath* SelectedPath() const;
  /// The camera unit of global line inLine; null when it is gone.
  KDUnit* GlobalCamera(int32_t inLine) const;
  void SetPlaying(bool inPlaying) { gCameraPathPlaying = inPlaying ? 1 : 0; }

  UIListBox* GetGlobalList() const { return mGlobalCameraList; }
  UIListBox* GetPathList() const { return mPathCameraList; }

 private:
  std::vector<UIControl*> Controls() const;
  /// The controls shown with the entry, beside the lists and buttons.
  std::vector<UIControl*> EntryControls() const;
  static int32_t Selection(const UIListBoxBase* inList);
  /// Camera g takes the name box's text, and its line is replaced.
  void NameGlobalCamera(int32_t inLine);
  /// Every camera id of inPath that no other path lists is deleted from the scenario.
  void DeleteUnsharedCameras(const KDSMCameraPath& inPath);
  KDSERingSettings ReadRingSettings() const;
  void Center(const KDUnit& inUnit, bool inFollow);

  UITextLabel* mGlobalCaption = nullptr;
  KDSETSCGlobalUnitList* mGlobalCameraList = nullptr;
  UITextLabel* mPathCaption = nullptr;
  KDSETSCCameraPathUnitList* mPathCameraList = nullptr;
  UIButton* mAddButton = nullptr;
  UIButton* mRemoveButton = nullptr;
  UIButton* mPlayButton = nullptr;
  UIButton* mPriorityUpButton = nullptr;
  UIButton* mPriorityDownButton = nullptr;
  UIButton* mSortButton = nullptr;
  UIEditBox* mCameraNameEdit = nullptr;
  UIButton* mCreateButton = nullptr;
  UIButton* mAdjustButton = nullptr;
  UIButton* mDeleteButton = nullptr;
  UITextLabel* mTimeCaption = nullptr;
  UIRadioButton* mSpecifyTimeRadio = nullptr;
  UIRadioButton* mSoundTimeRadio = nullptr;
  UITextLabel* mSoundLengthLabel = nullptr;
  UIEditBox* mDurationEdit = nullptr;
  UICheckBox* mShowPathsCheckBox = nullptr;
  std::vector<UIControl*> mRingControls;
  UIEditBox* mFirstHeightEdit = nullptr;
  UIEditBox* mFirstRadiusEdit = nullptr;
  UIEditBox* mLastHeightEdit = nullptr;
  UIEditBox* mLastRadiusEdit = nullptr;
  UIEditBox* mStepsEdit = nullptr;
  UIEditBox* mTurnsEdit = nullptr;
  UIEditBox* mRaiseEdit = nullptr;
  UICheckBox* mReverseCheckBox = nullptr;
  UIButton* mGenerateButton = nullptr;

  void EndOfPlay();

  KDSEAPlayCameraPath* mPlayAction = nullptr;  ///< one reference held
  KDSETSCMouseClick* mClickAction = nullptr;   ///< one reference held
  KDSETSCLasso* mLasso = nullptr;              ///< one reference held
  KDSEAMoveUnit* mMoveAction = nullptr;        ///< one reference held
  int32_t mHoverCameraID = -1;
  bool mMoveGhosts = true;  ///< the ghosts follow the cursor (not during a height drag)
  // The map drags (presentation).
  /// Click and box selection on the map (the form's control).
  KDSEUICCameraSelectUnits* mSelectControl = nullptr;
  bool mOrienting = false;
  bool mOrientFacing = false;  ///< the mouse went far enough to turn
  GE2DPoint mOrientStart{};
  GE3DPoint mOrientGround{};
  float mFacing = 0.0f;
  float mPitch = 0.0f;
  float mPitchAtStart = 0.0f;
  bool mDeleting = false;                      ///< the path's delete runs again after the question
};

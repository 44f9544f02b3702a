// The area editor: component editor 4 of the trigger screen. An area is a
// rectangle of tiles dragged on the map, or the region around a reference
// tile clicked on the map, optionally combined with another area. The area
// shows as the editor's map outline, and a button centres the camera on it.
// Interface thread, inside the editor form's update and events (the world
// write lock is held there).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/ui/UIControl.h"
#include "kadrel/editor/KDSETSBaseObject.h"

class KDSEAPaintArea;
class KDSETSEScenarioComboBox;
class KDSMArea;

/// Control ids of the area editor (the operation combo has its own id; the
/// no-location label keeps 2203).
inline constexpr uint32_t kSETAKindCombo = 2200, kSETACenterButton = 2202, kSETANoLocationLabel = 2203,
                          kSETACombineAreaCombo = 2204, kSETACombineLabel = 2205, kSETACombineOperationCombo = 2206;

/// Whether a window point lies in the editor's 3D view.
bool KDSETSMouseInView(const GE2DPoint& inPoint);

class KDSETSArea : public KDSETSBaseObject {
 public:
  /// The map's tile under a window point: the terrain's, or with
  /// inFlatFallback the tile where the pick line meets the height of the
  /// flat pick's tile. False when there is none.
  using TilePick = bool (*)(const GE2DPoint& inPoint, bool inFlatFallback, int32_t& outColumn, int32_t& outRow);

  explicit KDSETSArea(KDSETriggerScreen* inScreen);
  ~KDSETSArea() override;

  void SortAlphabetically() override;
  void Update() override;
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

  /// The kind combo's change: 1 drags rectangles, 0 sets the reference tile.
  void SetRectangleMode(bool inOn);
  /// The centre button: the camera is centred on the area's centre tile.
  void CenterCameraOnArea();
  /// The centre tile of the editor's location; false when it has none.
  bool GetCenterTile(int32_t& outColumn, int32_t& outRow) const;

  // ---- The steps of the map mouse (HandleMapMouse picks the tile).
  /// The left button went down over the tile (rectangle mode).
  void BeginDrag(int32_t inColumn, int32_t inRow);
  void ExtendDrag(int32_t inColumn, int32_t inRow);
  /// The left button was let go: the dragged rectangle is the editor's.
  void EndDrag();
  /// The left button was let go over the tile (tile mode).
  void SetReferenceTileAt(int32_t inColumn, int32_t inRow);

  /// The game's picks; tests put their own.
  static bool PickTile(const GE2DPoint& inPoint, bool inFlatFallback, int32_t& outColumn, int32_t& outRow);
  static void SetTilePick(TilePick inPick);

  /// The area shown, or null.
  KDSMArea* GetArea() const;

  // ---- Working copy of the location.
  GERectangle mRectangle{};  ///< columns left..right, rows top..bottom (top the smaller)
  float mReferenceX = 0.0f, mReferenceY = 0.0f;
  KDSEAPaintArea* mPaintAction = nullptr;  ///< one reference while a drag lasts
  uint8_t mRectangleMode = 1;
  uint8_t mHasRectangle = 0;
  uint8_t mHasReferenceTile = 0;

  // ---- Controls (owned by the form).
  UIComboBox* mKindComboBox = nullptr;
  UIButton* mCenterButton = nullptr;
  UITextLabel* mNoLocationLabel = nullptr;
  UITextLabel* mCombineLabel = nullptr;
  UIComboBox* mCombineOperationComboBox = nullptr;
  KDSETSEScenarioComboBox* mCombineAreaComboBox = nullptr;

 private:
  /// Shows the outline of the current mode's location, or hides it; the
  /// label and the centre button follow.
  void ShowOutline();
  void SetOutline(const GERectangle* inRectangle);
  void ShowLocationControls(bool inHasLocation);
};

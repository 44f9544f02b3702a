// The editor's Terrain tab (tab 2, entity group 3): a paint surface over the
// view that paints the chosen terrain with its decorations, or removes the
// units and effects under the brush; the two tool buttons, the terrain list
// and the chosen terrain's preview. The chosen terrain's media are held
// through the editor's loader thread while the tab is current. Interface
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIRadioButton.h"
#include "kadrel/editor/KDUIFSEMainGroup.h"
#include "kadrel/editor/KDUIFSEPaint.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class GETexture;
class KDTerrainEntry;
class KDUIFSETerrain;

inline constexpr uint32_t kSETerrainGroup = 3;
enum KDSETerrainControl : uint32_t {
  kSETPaintTool = 200,
  kSETPreview = 201,
  kSETRemoveTool = 202,
  kSETTerrainLabel = 203,
  kSETTerrainType = 204,
  kSETPaint = 205,
  kSETPaintCaption = 206,
  kSETRemoveCaption = 207,
};

/// The terrain list: one line per offered terrain, by name. The Elevation
/// tab's cliff list uses it as well.
class KDSEUITerrainTypeLB : public UIListBox {
 public:
  using UIListBox::UIListBox;
  ~KDSEUITerrainTypeLB() override;
  KDSEUITerrainTypeLB(const KDSEUITerrainTypeLB&) = delete;
  KDSEUITerrainTypeLB& operator=(const KDSEUITerrainTypeLB&) = delete;
  /// The selected line: 0 with it, 13 when the list is empty or nothing is
  /// selected.
  int32_t GetSelection(int32_t& outIndex) const;
  /// The small picture in front of line inLine's name (null: none); the
  /// line holds one reference.
  void SetLineTexture(GETexture* inTexture, uint32_t inLine);
  GETexture* GetLineTexture(uint32_t inLine) const;
  /// Drops every line's picture.
  void ClearLineTextures();
  /// Each line's picture in a square at the list's left edge, the names after it.
  void CopyData(UIDrawList& outItems) const override;

 protected:
  float GetTextIndent() const override;

 private:
  std::vector<GETexture*> mLineTextures;
};

/// A tool button: the paint tool shows the terrain list, its label and the
/// preview; the remove tool hides them.
class KDUIFSETRBPaintType : public UIRadioButton {
 public:
  KDUIFSETRBPaintType(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                      KDUIFSETerrain* inTab);
  void Check() override;

 private:
  KDUIFSETerrain* mTab;
};

/// The terrain list's selection event: the preview follows and the new
/// terrain's media are held instead of the old one's.
class KDUIETerrainTypeChange : public KDUINamedEvent {
 public:
  explicit KDUIETerrainTypeChange(KDUIFSETerrain* inTab) : mTab(inTab) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIETerrainTypeChange"; }

 private:
  KDUIFSETerrain* mTab;
};

/// The Terrain tab's paint surface: strokes of the checked tool.
class KDUIFSETerrainPaint : public KDUIFSEPaint {
 public:
  KDUIFSETerrainPaint(UIForm* inForm, const UIRectangle& inRectangle, KDSEBrushBar* inBrushBar, KDAScroll* inScroll,
                      KDUIFSETerrain* inTab);
  /// The paint tool's action for the selected terrain (none without a
  /// selection), or the remove tool's.
  KDSEAPaint* CreateStrokeAction() override;

 private:
  KDUIFSETerrain* mTab;
};

class KDUIFSETerrain : public KDUIFSEMainGroup {
 public:
  explicit KDUIFSETerrain(KDUIFScenarioEditor* inForm);
  ~KDUIFSETerrain() override;
  void Update() override;
  void Activate() override;
  void Deactivate() override;
  void BeforeQuickLoad() override;
  void AfterQuickLoad() override;
  void UpdateMouse(GE2DPoint* inMouse) override;

  /// Shows or hides the paint tool's controls.
  void ShowPaintControls(bool inShown);
  /// The selected line's terrain in the order of the list, or null.
  KDTerrainEntry* GetSelectedTerrain() const;
  /// The terrain of list line inLine, or null.
  KDTerrainEntry* GetTerrainAt(int32_t inLine) const;
  /// Shows the chosen line's terrain in the preview.
  void ShowPreview(int32_t inLine);
  /// Gives up the media of the line held so far and holds inLine's (-1: none).
  void HoldTerrainMedia(int32_t inLine);
  int32_t GetHeldTerrain() const { return mHeldTerrain; }
  bool GetRemoveTool() const;

  KDUIFSETerrainPaint* GetPaint() const { return mPaint; }
  KDSEUITerrainTypeLB* GetTerrainList() const { return mTerrainType; }
  KDUIFSETRBPaintType* GetPaintTool() const { return mPaintTool; }
  KDUIFSETRBPaintType* GetRemoveToolButton() const { return mRemoveTool; }
  UIPicture* GetPreview() const { return mPreview; }
  const std::vector<KDTerrainEntry*>& GetChoices() const { return mChoices; }

 private:
  /// Posts the media hold or release of the line's terrain to the loader thread.
  void PostTerrainMedia(int32_t inLine, bool inAcquire);
  /// The decoration media of the held terrain for the nature player, taken
  /// or given back around a quick load.
  void HoldDecorationMedia(bool inAcquire);

  std::vector<KDTerrainEntry*> mChoices;
  int32_t mHeldTerrain = 0;
  KDUIFSETerrainPaint* mPaint = nullptr;  ///< controls: the engine form's
  KDUIFSETRBPaintType* mPaintTool = nullptr;
  KDUIFSETRBPaintType* mRemoveTool = nullptr;
  UITextLabel* mTerrainLabel = nullptr;
  KDSEUITerrainTypeLB* mTerrainType = nullptr;
  UIPicture* mPreview = nullptr;
};

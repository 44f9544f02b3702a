// The editor's Map tab (tab 0, entity group 1): makes a blank map of a typed
// size and default terrain, optionally shaped by an elevation map, or a
// random map of a chosen style, size and season with a drawn or typed seed;
// and changes the environment of the current map. Three radio buttons pick
// the mode; the create button queues the map action. Interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "kadrel/editor/KDUIFSEMainGroup.h"
#include "kadrel/ui/KDAction.h"
#include "kadrel/ui/KDUIScreenEvents.h"
#include "engine/u/UWideString.h"

class FSPath;
class KDTerrainEntry;
class KDUIFSEMap;
class KDUIFileComboBox;
class UIButton;
class UIEditBox;
class UITextLabel;

/// The entity group of the tab's controls.
inline constexpr uint32_t kSEMapGroup = 1;
/// Control ids of the tab.
enum KDSEMapControl : uint32_t {
  kSEMDefaultTerrainLabel = 100,
  kSEMCreateMap = 101,
  kSEMTitle = 102,
  kSEMDimensionLabel = 103,
  kSEMMapStyleLabel = 104,
  kSEMDefaultTerrain = 105,
  kSEMMapStyle = 106,
  kSEMWidth = 107,
  kSEMHeight = 108,
  kSEMRandomTypedSeed = 109,
  kSEMBlank = 110,
  kSEMRandomDrawnSeed = 111,
  kSEMSeed = 112,
  kSEMSeedLabel = 113,
  kSEMRandomMapSize = 114,
  kSEMRandomMapSizeLabel = 115,
  kSEMElevationFileLabel = 116,
  kSEMElevationFile = 117,
  kSEMLandCutoffLabel = 118,
  kSEMLandHeightLabel = 119,
  kSEMLandCutoff = 120,
  kSEMLandHeight = 121,
  kSEMWaterCutoffLabel = 122,
  kSEMWaterDepthLabel = 123,
  kSEMWaterDepth = 124,
  kSEMWaterCutoff = 125,
  kSEMKeepScenario = 126,
  kSEMMapSeasonType = 127,
  kSEMEnvironmentLabel = 128,
  kSEMEnvironment = 129,
  kSEMChangeEnvironment = 130,
};

/// A decimal integer typed into a box: leading blanks and a sign allowed,
/// digits up to the first other character; no number reads 0; values past
/// the 32-bit range stay at its ends.
int32_t KDSEReadNumber(const std::string& inText);
/// A new random-map seed, 0..1000000, drawn from the clock.
int32_t KDSEDrawRandomMapSeed();
/// The terrain a map gets when nothing is chosen: the first entry with a name.
int32_t KDSEDefaultTerrainID();
/// The terrains the Map and Terrain tabs offer: entries shown in the editor,
/// by display name, case-insensitively.
std::vector<KDTerrainEntry*> KDSEOfferedTerrains();
std::string KDSETerrainName(const KDTerrainEntry& inEntry);
/// The entry's place in the terrain table (what the map takes), -1 for none.
int32_t KDSETerrainIndexOf(const KDTerrainEntry* inEntry);

/// One of the three mode buttons; checking it unchecks the others and shows
/// the mode's controls.
class UIRBMap : public UICheckBox {
 public:
  UIRBMap(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDUIFSEMap* inTab);
  void Check();
  /// Hides every control whose showing depends on the mode.
  virtual void HideModeControls();
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDUIFSEMap* mTab;  ///< not owned
};

/// The create-map button: its release makes the map.
class UIBMap : public UIButton {
 public:
  UIBMap(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDUIFSEMap* inTab)
      : UIButton(inForm, inRecord, inRectangle), mTab(inTab) {}
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDUIFSEMap* mTab;  ///< not owned
};

/// A size box's change: a number above 400 (or negative) becomes "400".
class KDUIFSEMChangeDimension : public KDUINamedEvent {
 public:
  explicit KDUIFSEMChangeDimension(UIEditBox* inBox) : mBox(inBox) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIFSEMChangeDimension"; }

 private:
  UIEditBox* mBox;  ///< not owned
};

/// The elevation list's selection: shows the four value pairs for a map.
class KDUIFSEEMapType : public KDUINamedEvent {
 public:
  explicit KDUIFSEEMapType(KDUIFSEMap* inTab) : mTab(inTab) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIFSEEMapType"; }

 private:
  KDUIFSEMap* mTab;
};

/// The environment button: queues the change to the chosen environment.
class KDUIFSEEMChangeEnvironment : public KDUINamedEvent {
 public:
  explicit KDUIFSEEMChangeEnvironment(KDUIFileComboBox* inBox) : mBox(inBox) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIFSEEMChangeEnvironment"; }

 private:
  KDUIFileComboBox* mBox;
};

/// Gives the current map another environment (texture set); nothing without a map.
class KDAChangeEnvironment : public KDAction {
 public:
  explicit KDAChangeEnvironment(UWideString inName) : KDAction(false), mName(std::move(inName)) {}
  void Perform() override;
  void Undo() override {}
  const UWideString& GetName() const { return mName; }

 private:
  UWideString mName;
};

class KDUIFSEMap : public KDUIFSEMainGroup {
 public:
  explicit KDUIFSEMap(KDUIFScenarioEditor* inForm);
  ~KDUIFSEMap() override;

  void Activate() override;
  /// Selects the current map's environment in the list (line 0 when none matches).
  void SelectCurrentEnvironment();
  /// inChosen: an elevation map is chosen (blank mode only).
  void ShowElevationControls(bool inChosen);
  /// The create button: queues a blank or a random map.
  void CreateMap();
  /// Mode switch of the radio buttons (by control id).
  void ShowModeControls(uint32_t inMode);
  /// The elevation map chosen in blank mode; empty for none.
  std::string GetChosenElevationMap() const;

  UIControl* GetModeControl(uint32_t inID) const;
  UIRBMap* GetModeButton(uint32_t inIndex) const { return inIndex < mMap.size() ? mMap[inIndex] : nullptr; }
  UIEditBox* GetWidthBox() const { return mWidth; }
  UIEditBox* GetHeightBox() const { return mHeight; }
  UIEditBox* GetSeedBox() const { return mSeed; }
  UITextLabel* GetSeedLabel() const { return mSeedLabel; }
  UICheckBox* GetKeepScenarioBox() const { return mKeepScenario; }
  UIComboBox* GetDefaultTerrainBox() const { return mDefaultTerrain; }
  UIComboBox* GetMapStyleBox() const { return mMapStyle; }
  UIComboBox* GetRandomMapSizeBox() const { return mRandomMapSize; }
  UIComboBox* GetSeasonBox() const { return mMapSeasonType; }
  KDUIFileComboBox* GetElevationBox() const { return mElevationFile; }
  KDUIFileComboBox* GetEnvironmentBox() const { return mEnvironment; }
  const std::vector<KDTerrainEntry*>& GetTerrainChoices() const { return mTerrainChoices; }

 private:
  void SetShown(UIControl* inControl, bool inShown);

  std::vector<KDTerrainEntry*> mTerrainChoices;  ///< the terrain table's, not owned
  // Controls: owned by the engine form once added.
  UITextLabel* mTitleLabel = nullptr;
  UITextLabel* mDimensionLabel = nullptr;
  UIEditBox* mWidth = nullptr;
  UIEditBox* mHeight = nullptr;
  UITextLabel* mDefaultTerrainLabel = nullptr;
  UITextLabel* mMapStyleLabel = nullptr;
  UIComboBox* mMapStyle = nullptr;
  UIComboBox* mDefaultTerrain = nullptr;
  UIEditBox* mSeed = nullptr;
  UITextLabel* mSeedLabel = nullptr;
  std::array<UIRBMap*, 3> mMap{};
  UIBMap* mCreateMap = nullptr;
  UITextLabel* mRandomMapSizeLabel = nullptr;
  UIComboBox* mRandomMapSize = nullptr;
  UITextLabel* mElevationFileLabel = nullptr;
  KDUIFileComboBox* mElevationFile = nullptr;
  UICheckBox* mKeepScenario = nullptr;
  UIComboBox* mMapSeasonType = nullptr;
  UITextLabel* mWaterDepthLabel = nullptr;
  UIEditBox* mWaterDepth = nullptr;
  UITextLabel* mWaterCutoffLabel = nullptr;
  UIEditBox* mWaterCutoff = nullptr;
  UITextLabel* mLandHeightLabel = nullptr;
  UIEditBox* mLandHeight = nullptr;
  UITextLabel* mLandCutoffLabel = nullptr;
  UIEditBox* mLandCutoff = nullptr;
  UITextLabel* mEnvironmentLabel = nullptr;
  KDUIFileComboBox* mEnvironment = nullptr;
  UIButton* mChangeEnvironment = nullptr;
  FSPath* mElevationFolder = nullptr;  ///< one reference
};

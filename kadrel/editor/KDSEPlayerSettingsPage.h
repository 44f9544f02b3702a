// Page 4 of the Players tab: the diplomacy matrix (one two-state button per
// pair of players 1..16) and the game settings a scenario fixes: difficulty,
// game speed, game variant, unit limit, wonders for victory and rule boxes.
// Filled from the world on refresh, written back on commit. Interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"
#include "engine/ui/UISlider.h"
#include "kadrel/ui/KDUIHelpSource.h"

class KDSEPlayerScreen;

/// One pair's button: 0 allied, 1 not allied; a release toggles it.
class KDSEUIBDiplomacy : public UIButton, public KDUIHelpSource {
 public:
  KDSEUIBDiplomacy(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
      : UIButton(inForm, inRecord, inRectangle) {}
  int32_t GetDiplomacyState() const { return mDiplomacyState; }
  void SetDiplomacyState(int32_t inState);
  /// The help string of the state: 8600 allied, 8601 not allied.
  uint32_t GetHelpString() const { return mDiplomacyState == 0 ? 8600u : 8601u; }
  bool SetHelpString(std::string& outText) const override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  void CopyData(UIDrawList& outItems) const override;

 private:
  int32_t mDiplomacyState = 1;
};

/// Slider 352 moved: the per-player share (label 354) and the value (362).
class KDSEEGameUnitLimit : public UIESliderChange {
 public:
  KDSEEGameUnitLimit(UITextLabel* inValue, UITextLabel* inPerPlayer)
      : UIESliderChange(inValue, std::string()), mPerPlayer(inPerPlayer) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// The per-player share of inLimit among the world's players; the whole
  /// limit while player 0 is alone.
  static uint32_t PerPlayer(uint32_t inLimit);

 private:
  UITextLabel* mPerPlayer;
};

class KDSEPlayerSettingsPage {
 public:
  static constexpr int32_t kButtonCount = 120;
  /// Index of row a's first button: 120 - (17 - a)(16 - a) / 2.
  static constexpr int32_t DiplomacyIndex(int32_t inA) { return 120 - (17 - inA) * (16 - inA) / 2; }
  /// Index of the button of players inA < inJ.
  static constexpr int32_t ButtonIndex(int32_t inA, int32_t inJ) { return DiplomacyIndex(inA) + (inJ - inA - 1); }

  explicit KDSEPlayerSettingsPage(KDSEPlayerScreen* inTab);

  void ShowPlayerCount(int32_t inCount);
  void Refresh();
  void Commit();

  KDSEUIBDiplomacy* GetButton(int32_t inA, int32_t inJ) const;
  UISlider* GetDifficultySlider() const { return mDifficulty; }
  UIComboBox* GetSpeedCombo() const { return mSpeed; }
  UIComboBox* GetVariantCombo() const { return mVariant; }
  UISlider* GetUnitLimitSlider() const { return mUnitLimit; }
  UITextLabel* GetPerPlayerLabel() const { return mPerPlayer; }
  UISlider* GetWondersSlider() const { return mWonders; }
  /// A rule box by its control id (358..394), or null.
  UICheckBox* GetRuleBox(uint32_t inID) const;

  /// The game unit limit a new scenario starts with: the world table's
  /// starting limit (entry 27), at least its least limit (entry 26).
  static int32_t StartUnitLimit();
  /// The least game unit limit (world table entry 26): the slider's range
  /// starts there.
  static int32_t LeastUnitLimit();

 private:
  int32_t UnitLimitValue() const;

  KDSEPlayerScreen* mTab;
  std::array<KDSEUIBDiplomacy*, kButtonCount> mDiplomacyButtons{};
  std::array<UITextLabel*, 15> mColumnNumbers{}, mRowNumbers{}, mRowNames{};
  UISlider* mDifficulty = nullptr;
  UITextLabel* mDifficultyLabel = nullptr;
  UIComboBox* mSpeed = nullptr;
  UIComboBox* mVariant = nullptr;
  UISlider* mUnitLimit = nullptr;
  UITextLabel* mUnitLimitValue = nullptr;
  UITextLabel* mPerPlayer = nullptr;
  UISlider* mWonders = nullptr;
  UITextLabel* mWondersValue = nullptr;
  std::array<UICheckBox*, 9> mRuleBoxes{};
};

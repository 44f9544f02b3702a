// The condition editor's shared controls (KDSETSCControlSet) and its type
// editors: one per condition type, each placing, filling, reading and
// hiding the part of the shared set its type uses. A chooser with nothing
// selected never writes: the condition keeps its stored value. Interface
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/editor/KDSETSTextCheckBox.h"
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"

class KDSETSCondition;
class KDSETriggerScreen;
class KDSMCondition;
class UICheckBox;
class UIEditBox;
class UIRadioButton;
class UISlider;
class UITextLabel;

/// A combo box of the condition editor: a choice rebuilds the automatic name.
class KDSETSCComboBox : public KDSETSNameComboBox {
 public:
  KDSETSCComboBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSETSCondition* inEditor)
      : KDSETSNameComboBox(inForm, inRecord, inRectangle), mEditor(inEditor) {}
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDSETSCondition* mEditor;  ///< not owned
};

/// The controls every condition type borrows (owned by the editor form,
/// entity group 12).
struct KDSETSCControlSet {
  KDSETSCControlSet(KDSETriggerScreen& ioScreen, KDSETSCondition* inEditor);
  /// Every control of the set, for hiding them all.
  std::vector<UIControl*> All() const;
  /// Puts the labels and number boxes a type moved back where they were made.
  void PlaceAsMade();

  std::array<UITextLabel*, 5> mLabels{};          ///< 2310..2314
  std::array<UIEditBox*, 2> mNumberEdits{};       ///< 2320, 2321
  /// Where the labels and number boxes stand unless a type moves them
  /// (design size).
  static constexpr std::array<UIRectangle, 5> kLabelPlaces{
      {{230, 325, 300, 16}, {230, 345, 150, 16}, {390, 345, 150, 16}, {550, 345, 150, 16}, {230, 405, 150, 16}}};
  static constexpr std::array<UIRectangle, 2> kNumberEditPlaces{{{700, 385, 60, 19}, {560, 385, 60, 19}}};
  UIEditBox* mLineEdit = nullptr;                 ///< 2325
  std::array<KDSETSCComboBox*, 3> mCombos{};      ///< 2355..2357
  std::array<KDSETSEScenarioComboBox*, 4> mScenarioCombos{};  ///< 2358..2361
  std::array<KDSETSTextCheckBox*, 3> mCheckBoxes{};       ///< 2340..2342
  std::array<KDSETSUICBPlayer*, 2> mPlayerCombos{};  ///< 2350, 2351
  std::array<KDSETSTextRadioButton*, 2> mRadios{};        ///< 2330, 2331
  UISlider* mSlider = nullptr;                    ///< 2370
  KDSETriggerScreen& mScreen;
};

class KDSETSConditionType {
 public:
  virtual ~KDSETSConditionType() = default;
  virtual void ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& ioControls) = 0;
  /// Hides what LayOutControls showed and detaches the events it attached.
  virtual void HideControls(KDSETSCControlSet& ioControls);
  virtual void FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& ioControls) = 0;
  /// Places, labels, fills the lists of, shows and wires the controls.
  virtual void LayOutControls(KDSETSCControlSet& ioControls) = 0;

 protected:
  /// Shows label 2310 with the type's title.
  static void ShowTitle(KDSETSCControlSet& ioControls, uint32_t inString);
  static void ShowLabel(KDSETSCControlSet& ioControls, int32_t inLabel, uint32_t inString);
  static void Show(KDSETSCControlSet& ioControls, UIControl* inControl, bool inShown = true);
};

class KDSETSCTAlwaysTrue : public KDSETSConditionType {
 public:
  void ReadControls(KDSMCondition&, KDSETSCControlSet&) override {}
  void HideControls(KDSETSCControlSet& ioControls) override;
  void FillControls(const KDSMCondition&, KDSETSCControlSet&) override {}
  void LayOutControls(KDSETSCControlSet& ioControls) override;
};

class KDSETSCTPlayerResource : public KDSETSConditionType {
 public:
  void ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& ioControls) override;
  void HideControls(KDSETSCControlSet& ioControls) override;
  void FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& ioControls) override;
  void LayOutControls(KDSETSCControlSet& ioControls) override;
  /// Radio 2330 shows the value box; radio 2331 the other player and attribute.
  static void ShowComparedWith(KDSETSCControlSet& ioControls, bool inOtherPlayer);
};

class KDSETSCTPlayerResearch : public KDSETSConditionType {
 public:
  KDSETSCTPlayerResearch();
  void ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& ioControls) override;
  void FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& ioControls) override;
  void LayOutControls(KDSETSCControlSet& ioControls) override;

  /// Researchable technologies of the global tree (and epochs 5..9), by name.
  std::vector<int32_t> mTechnologyIDs;
  std::vector<UWideString> mTechnologyNames;
};

class KDSETSCTPlayerDefeated : public KDSETSConditionType {
 public:
  void ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& ioControls) override;
  void FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& ioControls) override;
  void LayOutControls(KDSETSCControlSet& ioControls) override;
};

class KDSETSCTTriggerAttribute : public KDSETSConditionType {
 public:
  void ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& ioControls) override;
  void FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& ioControls) override;
  void LayOutControls(KDSETSCControlSet& ioControls) override;
};

class KDSETSCTDiplomacy : public KDSETSConditionType {
 public:
  void ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& ioControls) override;
  void FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& ioControls) override;
  void LayOutControls(KDSETSCControlSet& ioControls) override;
};

class KDSETSCTGame : public KDSETSConditionType {
 public:
  void ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& ioControls) override;
  void HideControls(KDSETSCControlSet& ioControls) override;
  void FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& ioControls) override;
  void LayOutControls(KDSETSCControlSet& ioControls) override;
  /// The check boxes show or hide their controls.
  static void ShowChecked(KDSETSCControlSet& ioControls);
};

class KDSETSCTGameCounter : public KDSETSConditionType {
 public:
  void ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& ioControls) override;
  void HideControls(KDSETSCControlSet& ioControls) override;
  void FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& ioControls) override;
  void LayOutControls(KDSETSCControlSet& ioControls) override;
};

class KDSETSCTChatMessage : public KDSETSConditionType {
 public:
  void ReadControls(KDSMCondition& ioCondition, KDSETSCControlSet& ioControls) override;
  void HideControls(KDSETSCControlSet& ioControls) override;
  void FillControls(const KDSMCondition& inCondition, KDSETSCControlSet& ioControls) override;
  void LayOutControls(KDSETSCControlSet& ioControls) override;
};

/// The text a number box holds as an integer (no number: 0; clamped to 32 bits).
int32_t KDSETSReadInteger(const std::string& inText);

// The effect editor's shared controls (KDSETSEControlSet), the interface of
// its category and type editors (KDSETSEffectType) and the body the
// category editors share (KDSETSETCategory). No type editor owns controls:
// each shows the part of the shared set its type uses and hides it again.
// Values set from an effect are set with the control's event held back, so
// filling never fires a change handler. Interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/UIEvent.h"
#include "kadrel/editor/KDSETSCallEvent.h"
#include "kadrel/editor/KDSETSTextCheckBox.h"
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"

class KDSETSEffect;
class KDSETriggerScreen;
class KDSMEffect;
class KDUIFileComboBox;
class UISlider;

/// The editor form's entity group of the effect editor's controls.
inline constexpr uint32_t kSETSEGroup = 13;
/// Player selector masks: 128 the numbered players only; every choice.
inline constexpr uint32_t kSETSEPlayersOnly = 128, kSETSEEveryChoice = 0xFFFFFFFFu;

/// A combo box of the effect editor: a choice rebuilds the automatic name.
class KDSETSEComboBox : public KDSETSNameComboBox {
 public:
  KDSETSEComboBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSETriggerScreen* inScreen)
      : KDSETSNameComboBox(inForm, inRecord, inRectangle), mScreen(inScreen) {}
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDSETriggerScreen* mScreen;  ///< not owned
};

/// The 55 controls every effect type borrows (owned by the editor form,
/// entity group 13, made hidden once).
struct KDSETSEControlSet {
  explicit KDSETSEControlSet(KDSETriggerScreen& ioScreen);
  /// Every control of the set.
  std::vector<UIControl*> All() const;

  std::array<UITextLabel*, 13> mLabels{};                     ///< 2410..2422
  std::array<UIEditBox*, 2> mNumberEdits{};                   ///< 2425, 2426
  UIEditBox* mNumberEdit3 = nullptr;                          ///< 2495
  std::array<UIEditBox*, 2> mTextEdits{};                     ///< 2430, 2431
  UIEditBox* mLineEdit = nullptr;                             ///< 2435
  UIEditBox* mShortEdit = nullptr;                            ///< 2475
  std::array<KDSETSNameComboBox*, 4> mCombos{};               ///< 2455..2458; [0] the action combo
  std::array<KDSETSEComboBox*, 2> mRefreshCombos{};           ///< 2459, 2460
  std::array<KDSETSEScenarioComboBox*, 4> mScenarioCombos{};  ///< 2461..2464
  std::array<KDSETSUICBPlayer*, 3> mPlayerCombos{};           ///< 2450..2452
  KDUIFileComboBox* mFileCombo = nullptr;                     ///< 2465
  std::array<KDSETSTextRadioButton*, 8> mRadios{};            ///< 2440..2447
  std::array<UISlider*, 4> mSliders{};                        ///< 2470..2473
  std::array<UIButton*, 4> mButtons{};                        ///< 2490..2493
  std::array<KDSETSTextCheckBox*, 2> mCheckBoxes{};           ///< 2485, 2486
  std::array<UIListBox*, 2> mListBoxes{};                     ///< 2498, 2499
  UIListBox* mListBox3 = nullptr;                             ///< 2467
  KDSETriggerScreen& mScreen;

  // ---- Steps every type uses.
  void Show(UIControl* inControl, bool inShown = true);
  void Hide(UIControl* inControl) { Show(inControl, false); }
  /// Moves a control to (inX, inY) with width inWidth (its height kept).
  /// Positions are in the editor form's design size and scaled like the form's.
  static void Place(UIControl* inControl, float inX, float inY, float inWidth);
  /// Moves and sizes a control to a rectangle of the design size.
  static void PlaceBox(UIControl* inControl, const UIRectangle& inDesign);
  /// Label inLabel with string inString, placed and shown.
  void ShowLabel(size_t inLabel, uint32_t inString, float inX, float inY, float inWidth = 150.0f);
  /// A combo's line, or -1.
  static int32_t Line(const UIListBoxBase* inCombo);
  /// A player selector's value, or inStored when no line is selected.
  static int32_t PlayerValue(const KDSETSUICBPlayer* inCombo, int32_t inStored);
  /// Sets a player selector's mask and refills it.
  static void SetMask(KDSETSUICBPlayer* ioCombo, uint32_t inMask);
};

/// Runs inSet on a control with its change event detached meanwhile.
template <class Set>
void KDSETSEHoldBack(UIControl* inControl, Set&& inSet) {
  const KDSETSDetachedEvent theHeld(inControl, kuitrChanged);
  inSet();
}
/// A combo's line := inLine (none when out of range), event held back.
void KDSETSESelect(UIListBoxBase* ioCombo, int32_t inLine);
/// A check box's state, event held back.
void KDSETSECheck(UICheckBox* ioBox, bool inChecked);
/// A player selector := inValue, event held back.
void KDSETSESelectPlayer(KDSETSUICBPlayer* ioCombo, int32_t inValue);

/// The interface of the category and type editors.
class KDSETSEffectType {
 public:
  virtual ~KDSETSEffectType() = default;
  /// Category editors: the action combo changed.
  virtual void ChangeAction(KDSMEffect& /*ioEffect*/, KDSETSEControlSet& /*ioControls*/) {}
  virtual void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) = 0;
  /// Hides every control the type shows and detaches the events it attached.
  virtual void HideControls(KDSETSEControlSet& ioControls) = 0;
  virtual void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) = 0;
  /// Places, labels, fills the fixed lists of, wires and shows the controls.
  virtual void LayOutControls(KDSETSEControlSet& ioControls) = 0;
  /// Player types: the detail of an automatic name.
  virtual void AppendDescription(std::string& /*ioText*/, const KDSMEffect& /*inEffect*/, KDSETSEControlSet& /*ioControls*/) {}
  /// Category editors: rebuilds an automatic name.
  virtual void ComposeName(KDSMEffect& /*ioEffect*/, KDSETSEControlSet& /*ioControls*/) {}
};

/// A type without parameters of its own: every operation is empty.
class KDSETSETEmpty : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect&, KDSETSEControlSet&) override {}
  void HideControls(KDSETSEControlSet&) override {}
  void FillControls(const KDSMEffect&, KDSETSEControlSet&) override {}
  void LayOutControls(KDSETSEControlSet&) override {}
};

/// The action combo's change: the trigger screen's effect editor's
/// ChangeEffectAction.
class KDSEEChangeEffectAction : public UIEvent {
 public:
  explicit KDSEEChangeEffectAction(KDSETriggerScreen* inScreen) : mScreen(inScreen) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETriggerScreen* mScreen;  ///< not owned
};

/// The body every category editor shares: the header (title, action combo),
/// one type editor per action, and the automatic name "<action word>".
/// An action with no type editor (or past the category's actions) shows the
/// header alone and keeps the stored values.
class KDSETSETCategory : public KDSETSEffectType {
 public:
  KDSETSETCategory(KDSETriggerScreen* inScreen, uint32_t inTitle, uint32_t inFirstAction, int32_t inActions);
  ~KDSETSETCategory() override;

  void ChangeAction(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  void ComposeName(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;

  /// The effect's action field of this category.
  virtual int32_t& Action(KDSMEffect& ioEffect) const = 0;
  int32_t Action(const KDSMEffect& inEffect) const { return Action(const_cast<KDSMEffect&>(inEffect)); }
  /// The type editor of inAction, or null.
  KDSETSEffectType* GetTypeEditor(int32_t inAction) const;
  int32_t GetCurrentAction() const { return mCurrentAction; }
  int32_t GetActionCount() const { return mActionCount; }
  /// The text of action inAction.
  std::string ActionText(int32_t inAction) const;
  /// The action text up to its first blank.
  std::string ActionWord(int32_t inAction) const;

 protected:
  /// The category's own header controls beside the action combo.
  virtual void LayOutHeader(KDSETSEControlSet& /*ioControls*/) {}
  virtual void HideHeader(KDSETSEControlSet& /*ioControls*/) {}
  virtual void ReadHeader(KDSMEffect& /*ioEffect*/, KDSETSEControlSet& /*ioControls*/) {}
  virtual void FillHeader(const KDSMEffect& /*inEffect*/, KDSETSEControlSet& /*ioControls*/) {}
  /// An action change has laid out the new type (before it is filled).
  virtual void AfterTypeLayOut(const KDSMEffect& /*inEffect*/, KDSETSEControlSet& /*ioControls*/) {}
  /// The automatic name between "<" and ">".
  virtual std::string NameBody(const KDSMEffect& /*inEffect*/, KDSETSEControlSet& /*ioControls*/) { return ActionWord(mCurrentAction); }
  /// Stores an automatic name in the effect and the screen's name box.
  static void StoreName(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls, const std::string& inName);

  KDSETSEffectType* CurrentType() const { return GetTypeEditor(mCurrentAction); }

  std::vector<std::unique_ptr<KDSETSEffectType>> mTypeEditors;  ///< null: the type's controls come later
  UIEventReference mChangeActionEvent;
  int32_t mCurrentAction = 0;
  uint32_t mTitle;
  uint32_t mFirstAction;
  int32_t mActionCount;
};

/// Category 0, the built-in "no effect" entry: while it is shown its name,
/// category, copy and delete cannot be reached.
class KDSETSETNoEffect : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect&, KDSETSEControlSet&) override {}
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect&, KDSETSEControlSet&) override {}
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

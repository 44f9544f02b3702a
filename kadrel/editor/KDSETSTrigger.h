// The trigger editor: component editor 0 of the trigger screen. It edits one
// scenario trigger in place: its switches, delay and check interval, and its
// two wrapper lists (conditions with NOT and AND/OR, effects with AND/OR and
// delays). A line of either list passes through three states: shown (the
// controls below the list show wrapper mShownLine), edited (chooser, NOT box
// or delay changed: only the list line shows it) and committed (the wrapper
// written). Operator changes are written at once. Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/editor/KDSETSBaseObject.h"

class KDSMTrigger;
class KDSETSNameComboBox;
class KDSETSTriggerUIComboBox;
class KDUILBCondition;
class KDUILBEffect;
class UIButton;
class UICheckBox;
class UIComboBox;
class UIEditBox;
class UITextLabel;
class UIControl;

/// Control ids of the trigger editor.
inline constexpr uint32_t kSETTEffectList = 2502, kSETTConditionList = 2503, kSETTInsertCondition = 2504,
                          kSETTInsertEffect = 2505, kSETTDeleteCondition = 2506, kSETTDeleteEffect = 2507,
                          kSETTConditionNot = 2508, kSETTDelayLabel = 2509, kSETTConditionChooser = 2510,
                          kSETTConditionOperator = 2512, kSETTEffectDelay = 2514, kSETTEffectChooser = 2516,
                          kSETTEffectOperator = 2518, kSETTEffectUp = 2519, kSETTEffectDown = 2520,
                          kSETTConditionUp = 2521, kSETTConditionDown = 2522, kSETTActive = 2528,
                          kSETTDelayBox = 2529, kSETTDelayEdit = 2530, kSETTLooping = 2531,
                          kSETTRunsInCinematic = 2536, kSETTCheckIntervalEdit = 2537, kSETTCheckIntervalLabel = 2538;

class KDSETSTrigger : public KDSETSBaseObject {
 public:
  explicit KDSETSTrigger(KDSETriggerScreen* inScreen);

  void SortAlphabetically() override;
  void MoveDown() override;
  void DeleteEntry() override;
  void Deactivate() override {}
  void DuplicateEntry() override;
  void GetEntryNames(std::vector<UWideString>& outNames) override;
  void Activate() override;
  void ReadControls() override;
  void HideControls() override;
  void FillControls() override;
  void MoveUp() override;
  void NewEntry() override;
  void ShowControls() override;

  void ShowConditionLine(int32_t inLine);
  void ShowEffectLine(int32_t inLine);
  void CommitConditionLine(int32_t inLine);
  void CommitEffectLine(int32_t inLine);
  /// 0: string 30397 as the combo's text and no line; 1 line 0; 2 line 1.
  void ShowOperator(KDSETSNameComboBox* inCombo, int32_t inOperator);

  // ---- The list events (the effect twins act on the effect list).
  void ChangeConditionLine(int32_t inLine);
  void ChangeEffectLine(int32_t inLine);
  void ChangeConditionOperator();
  void ChangeEffectOperator();
  void InsertCondition();
  void InsertEffect();
  void DeleteCondition();
  void DeleteEffect();
  void MoveCondition(int32_t inStep);
  void MoveEffect(int32_t inStep);

  // ---- Jumps from a line or a chooser.
  void JumpFromConditionLine(int32_t inLine);
  void JumpFromEffectLine(int32_t inLine);
  /// To the editor that lists scenario condition inCondition: an object's
  /// automatic condition opens its object; built-in ones jump nowhere.
  static void JumpToCondition(KDSETriggerScreen& ioScreen, int32_t inCondition);
  /// Effect 0 jumps nowhere; a camera path's own effect opens its path.
  static void JumpToEffect(KDSETriggerScreen& ioScreen, int32_t inEffect);

  // ---- Reading typed numbers.
  /// The effect delay box: seconds to hundredths, halves up, sign dropped;
  /// no finite number reads as 0.
  static uint32_t ParseEffectDelay(const std::string& inText);
  /// The trigger delay box: whole seconds, sign dropped; no number is 0.
  static uint32_t ParseTriggerDelay(const std::string& inText);
  /// The check interval box: ms, at least 500; no finite number is 500.
  static float ParseCheckInterval(const std::string& inText);

  /// The trigger being edited, or null.
  KDSMTrigger* GetTrigger() const;
  KDUILBCondition* GetConditionList() const { return mConditionList; }
  KDUILBEffect* GetEffectList() const { return mEffectList; }
  KDSETSTriggerUIComboBox* GetConditionChooser() const { return mConditionComboBox; }
  KDSETSTriggerUIComboBox* GetEffectChooser() const { return mEffectComboBox; }
  KDSETSNameComboBox* GetConditionOperatorBox() const { return mConditionOperatorComboBox; }
  KDSETSNameComboBox* GetEffectOperatorBox() const { return mEffectOperatorComboBox; }
  UICheckBox* GetConditionNotBox() const { return mConditionNotCheckBox; }
  UIEditBox* GetEffectDelayBox() const { return mEffectDelayEditBox; }
  UIEditBox* GetDelayBox() const { return mDelayEditBox; }
  UICheckBox* GetDelayCheckBox() const { return mDelayCheckBox; }
  UIEditBox* GetCheckIntervalBox() const { return mCheckIntervalEditBox; }
  UICheckBox* GetActiveBox() const { return mActiveCheckBox; }
  UICheckBox* GetLoopingBox() const { return mLoopingCheckBox; }

 private:
  std::vector<UIControl*> Controls() const;

  // Controls: owned by the editor form.
  KDUILBCondition* mConditionList = nullptr;
  UITextLabel* mConditionsLabel = nullptr;
  UICheckBox* mConditionNotCheckBox = nullptr;
  KDSETSTriggerUIComboBox* mConditionComboBox = nullptr;
  KDSETSNameComboBox* mConditionOperatorComboBox = nullptr;
  UIButton* mInsertConditionButton = nullptr;
  UIButton* mDeleteConditionButton = nullptr;
  UIButton* mConditionUpButton = nullptr;
  UIButton* mConditionDownButton = nullptr;
  KDUILBEffect* mEffectList = nullptr;
  UITextLabel* mEffectsLabel = nullptr;
  UIEditBox* mEffectDelayEditBox = nullptr;
  KDSETSTriggerUIComboBox* mEffectComboBox = nullptr;
  KDSETSNameComboBox* mEffectOperatorComboBox = nullptr;
  UIButton* mInsertEffectButton = nullptr;
  UIButton* mDeleteEffectButton = nullptr;
  UIButton* mEffectUpButton = nullptr;
  UIButton* mEffectDownButton = nullptr;
  UICheckBox* mActiveCheckBox = nullptr;
  UICheckBox* mDelayCheckBox = nullptr;
  UICheckBox* mRunsDuringCinematicCheckBox = nullptr;
  UIEditBox* mDelayEditBox = nullptr;
  UITextLabel* mDelayLabel = nullptr;
  UICheckBox* mLoopingCheckBox = nullptr;
  UITextLabel* mCheckIntervalLabel = nullptr;
  UIEditBox* mCheckIntervalEditBox = nullptr;
};

// The computer-player effects' editor: the category editor (action and the
// computer players acted on) and its type editors. Interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kadrel/editor/KDSETSEffectType.h"

class KDSETSETAI : public KDSETSETCategory {
 public:
  explicit KDSETSETAI(KDSETriggerScreen* inScreen);
  int32_t& Action(KDSMEffect& ioEffect) const override;

 protected:
  void LayOutHeader(KDSETSEControlSet& ioControls) override;
  void HideHeader(KDSETSEControlSet& ioControls) override;
  void ReadHeader(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void FillHeader(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
};

/// The area and object radios of the target and group types: the combo
/// lists every area or every object, line 0 chosen.
class KDSEEUseObjectArea : public UIEvent {
 public:
  KDSEEUseObjectArea(UITextLabel* inLabel, KDSETSNameComboBox* inCombo, UICheckBox* inAreaRadio)
      : mLabel(inLabel), mCombo(inCombo), mAreaRadio(inAreaRadio) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// Lists the areas (inAreas) or the objects in the combo under the label.
  static void List(UITextLabel* ioLabel, KDSETSNameComboBox* ioCombo, bool inAreas);

 private:
  UITextLabel* mLabel;
  KDSETSNameComboBox* mCombo;
  UICheckBox* mAreaRadio;  ///< checked: the area radio was clicked
};

/// Actions 0 (military target) and 1 (military group): an area or an object.
class KDSETSETAITarget : public KDSETSEffectType {
 public:
  explicit KDSETSETAITarget(size_t inAreaRadio) : mAreaRadio(inAreaRadio) {}

 protected:
  void FillTarget(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls);
  void ReadTarget(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls);
  void LayOutTarget(KDSETSEControlSet& ioControls, float inX, float inY);
  void HideTarget(KDSETSEControlSet& ioControls);

  size_t mAreaRadio;  ///< the object radio is the next
};

class KDSETSETModifyAIMilitaryTarget : public KDSETSETAITarget {
 public:
  KDSETSETModifyAIMilitaryTarget() : KDSETSETAITarget(2) {}
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

class KDSETSETCreateAIMilitaryGroup : public KDSETSETAITarget {
 public:
  KDSETSETCreateAIMilitaryGroup() : KDSETSETAITarget(0) {}
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// Moves the selected line of inFrom (the available list when inToGroup)
  /// to the other list, both kept in ascending object order.
  void MoveObject(KDSETSEControlSet& ioControls, bool inToGroup);

  std::vector<int32_t> mAvailableObjects;
  std::vector<int32_t> mChosenObjects;
};

/// A click on either list of the group editor moves its selected line over.
class KDSETSETCAMGModifyObject : public UIEvent {
 public:
  KDSETSETCAMGModifyObject(KDSETSETCreateAIMilitaryGroup* inEditor, KDSETSEControlSet* inControls, bool inToGroup)
      : mEditor(inEditor), mControls(inControls), mToGroup(inToGroup) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSETCreateAIMilitaryGroup* mEditor;
  KDSETSEControlSet* mControls;
  bool mToGroup;
};

/// Actions 2 and 3: the object built or maintained.
class KDSETSETBuildObject : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

class KDSETSETMaintainObject : public KDSETSETBuildObject {};

/// Action 4: one of the computer players' switches on or off.
class KDSETSETToggleAI : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

/// Action 5: one attribute of the computer players' behaviour table, offered
/// when its record says so, with up to three values on sliders: the first
/// and second whole numbers (effect fields mParam1, mParam2) and a fraction
/// (mValue) kept on the slider in units of 1 / the record's scale.
class KDSETSETSetAIAttribute : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// The rows take the ranges and minimum values of the attribute at line
  /// inLine of the combo; a value whose two ends are equal hides its row.
  void ShowAttribute(int32_t inLine, KDSETSEControlSet& ioControls);

  std::vector<int32_t> mCandidates;  ///< attribute ids by combo line

 private:
  /// The slider of row inRow := inValue (given in the row's own units).
  void SetRowValue(KDSETSEControlSet& ioControls, size_t inRow, int64_t inValue);

  /// The ranges the rows show: minimum and maximum per row, and the scale.
  std::array<int32_t, 3> mMinimums{};
  std::array<int32_t, 3> mMaximums{};
  int32_t mScale = 1;
  /// The fraction slider's position as filled from the effect; none after
  /// the attribute changed.
  uint32_t mFilledFraction = UINT32_MAX;
};

/// A change of the attribute combo: the rows show the new attribute.
class KDSETSETSAAAttributeChange : public UIEvent {
 public:
  KDSETSETSAAAttributeChange(KDSETSETSetAIAttribute* inEditor, KDSETSEControlSet* inControls)
      : mEditor(inEditor), mControls(inControls) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSETSetAIAttribute* mEditor;
  KDSETSEControlSet* mControls;
};

/// Action 6: the favourite building, land and sea unit classes.
class KDSETSETSetFavoriteUnit : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;

  std::vector<int32_t> mFlag0Classes;  ///< buildings
  std::vector<int32_t> mPlainClasses;  ///< land units
  std::vector<int32_t> mFlag2Classes;  ///< ships
};

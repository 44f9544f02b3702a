// The computer-player effects' editor: the category editor (action and the
// computer players acted on) and its type editors. Interface thread.
#pragma once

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

// The player category's camera view (action 1) and sight (action 9) type
// editors, and the radios' events that switch a combo between the
// scenario's areas and objects (shared with the minimap flare). A combo
// with no line keeps the stored area or object; a stored index past the
// list shows line 0. Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "kadrel/editor/KDSETSEffectType.h"

class KDSETSETPlayerView : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;

  /// Empties inCombo and lists the scenario's areas (label string 30303,
  /// list kind areas) or objects (30302, objects); line 0 selected with the
  /// combo's event held back.
  static void FillAreaOrObjectCombo(UITextLabel* ioLabel, KDSETSEScenarioComboBox* ioCombo, bool inArea);
  /// Preset slider A's and B's shown values (positions 0..100 and 0..101).
  static std::string PresetAText(uint32_t inPosition);
  static std::string PresetBText(uint32_t inPosition);
};

/// Click of the view's move radios, and of the flare's place radios
/// (KDSEEUseAreaObject): the move combo lists areas when the clicked radio
/// is the first (2440), else objects.
class KDSEEMoveAreaObject : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 protected:
  /// The label, the combo and the area radio this event's radios switch.
  virtual uint32_t LabelID() const { return 2413; }
  virtual uint32_t ComboID() const { return 2462; }
  virtual uint32_t AreaRadioID() const { return 2440; }
};

/// The minimap flare's place radios: the same switch.
class KDSEEUseAreaObject : public KDSEEMoveAreaObject {};

/// Click of the view's face radios: the face combo (2463) under label 2414;
/// areas for radio 2442.
class KDSEEFaceAreaObject : public KDSEEMoveAreaObject {
 protected:
  uint32_t LabelID() const override { return 2414; }
  uint32_t ComboID() const override { return 2463; }
  uint32_t AreaRadioID() const override { return 2442; }
};

class KDSETSETPVisibility : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  void AppendDescription(std::string& ioText, const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  /// The kind combo's line inKind: which rows and radio texts show.
  static void ShowKind(KDSETSEControlSet& ioControls, int32_t inKind);
};

/// The sight kind combo's change.
class KDSEELOSVisTypeSelect : public UIEvent {
 public:
  explicit KDSEELOSVisTypeSelect(KDSETSEControlSet* inControls) : mControls(inControls) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSEControlSet* mControls;  ///< not owned
};

/// Kinds 2 and 3: the second radio (an area) shows the area combo.
class KDSEELOSAreaSelect : public UIEvent {
 public:
  explicit KDSEELOSAreaSelect(KDSETSEControlSet* inControls) : mControls(inControls) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSEControlSet* mControls;  ///< not owned
};

/// Kinds 2 and 3: the first radio (the whole map) hides the area combo.
class KDSEELOSMapSelect : public UIEvent {
 public:
  explicit KDSEELOSMapSelect(KDSETSEControlSet* inControls) : mControls(inControls) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSEControlSet* mControls;  ///< not owned
};

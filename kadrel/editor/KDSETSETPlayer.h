// The player effects' editors (the category editor with its player
// selector, and its type editors) and the trigger effects' editor. A combo
// with no line keeps the action, trigger, objective and zone indices; the
// diplomacy state, resource, operation and trigger action store -1.
// Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/editor/KDSETSEffectType.h"

class KDSETSETPlayer : public KDSETSETCategory {
 public:
  explicit KDSETSETPlayer(KDSETriggerScreen* inScreen);
  int32_t& Action(KDSMEffect& ioEffect) const override;
  /// The action text, cut before its last blank at index 1..12 when longer
  /// than 12 characters.
  static std::string ShortActionText(const std::string& inText);

 protected:
  void LayOutHeader(KDSETSEControlSet& ioControls) override;
  void HideHeader(KDSETSEControlSet& ioControls) override;
  void ReadHeader(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void FillHeader(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void AfterTypeLayOut(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  std::string NameBody(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
};

/// Actions 0 and 2: victory and defeat (no controls of their own).
class KDSETSETPlayerVictory : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect&, KDSETSEControlSet&) override {}
  void HideControls(KDSETSEControlSet&) override {}
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

class KDSETSETPlayerDiplomacy : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

class KDSETSETPlayerResource : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// The 67 lines of the resource combo (line = resource kind).
  static std::vector<UWideString> ResourceLines();
};

class KDSETSETPlayerNoBuildZone : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  void AppendDescription(std::string& ioText, const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  /// Either radio's click: the area and object rows are shown.
  static void ShowTargets(KDSETSEControlSet& ioControls);
};

/// The radios' click events of the no-build zone (both show the rows).
class KDSEEAddBuildZone : public UIEvent {
 public:
  explicit KDSEEAddBuildZone(KDSETSEControlSet* inControls) : mControls(inControls) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSEControlSet* mControls;  ///< not owned
};

class KDSEERemoveBuildZone : public KDSEEAddBuildZone {
 public:
  using KDSEEAddBuildZone::KDSEEAddBuildZone;
};

/// Actions 7 and 8: a camera fade over a time in seconds, stored in ms.
class KDSETSETPCameraFade : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// Seconds typed → ms: no finite number gives 0, others are clamped.
  static int32_t ReadMilliseconds(const std::string& inText);
  /// ms → the seconds shown ("2.5").
  static std::string ShowSeconds(int32_t inMilliseconds);
};

class KDSETSETPCameraFadeIn : public KDSETSETPCameraFade {};
class KDSETSETPCameraFadeOut : public KDSETSETPCameraFade {};

class KDSETSETPlayerObjective : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// Line 0 no objective, 1 every objective, then objective k at k + 2.
  static void FillObjectiveCombo(KDSETSNameComboBox* ioCombo);
};

/// Category 3: effects that switch another trigger.
class KDSETSETTrigger : public KDSETSEffectType {
 public:
  explicit KDSETSETTrigger(KDSETriggerScreen* inScreen);
  ~KDSETSETTrigger() override;
  /// The trigger combo's choice: read, recompose and keep the name.
  void ChangeAction(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  void ComposeName(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;

 private:
  KDSETriggerScreen* mScreen;  ///< not owned
};

// The player category's minimap flare (action 10) and civilization rename
// (action 12) type editors. A place combo with no line keeps the stored
// area or object. Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "kadrel/editor/KDSETSEffectType.h"

class KDSETSETMiniMapFlare : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// The on/off radios show only for a persistent flare; turning one off
  /// needs no place, so its rows hide.
  static void ShowPersistentRows(KDSETSEControlSet& ioControls);
};

/// The persistent box's and the on/off radios' change.
class KDSETSETPersistentFlare : public UIEvent {
 public:
  explicit KDSETSETPersistentFlare(KDSETSEControlSet* inControls) : mControls(inControls) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSEControlSet* mControls;  ///< not owned
};

class KDSETSETPRenameCiv : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// " " and the typed name.
  void AppendDescription(std::string& ioText, const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
};

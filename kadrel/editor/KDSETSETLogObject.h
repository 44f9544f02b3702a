// Two object category type editors: the object turned to face another
// object by a number of degrees (action 11) and the medal given or taken
// (action 16). A combo with no line keeps the stored object or medal.
// Interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/editor/KDSETSEffectType.h"

class KDSETSETLogObject : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

class KDSETSETSetMedal : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
  /// The medals of the template tree, sorted by shown name (once).
  void BuildMedals();

  std::vector<int32_t> mMedals;  ///< technology ids in combo order
  bool mMedalsBuilt = false;
};

/// The give and take-away radios: the medal rows show only for giving.
class KDSETSETAddRemoveMedal : public UIEvent {
 public:
  KDSETSETAddRemoveMedal(KDSETSEControlSet* inControls, bool inShow) : mControls(inControls), mShow(inShow) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSEControlSet* mControls;  ///< not owned
  bool mShow;
};

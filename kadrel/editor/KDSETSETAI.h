// The computer-player effects' editor: the category editor (action and the
// computer players acted on) and its type editors. Interface thread.
#pragma once

#include <cstdint>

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

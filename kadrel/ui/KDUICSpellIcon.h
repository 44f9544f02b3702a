// The small picture of one special power or area effect (control type
// 1026): the game form shows the effects acting on its first selected unit
// with these, and the help line names and explains the one under the
// pointer through the special-power help-text parser. Interface thread,
// except CopyData (inside the UI manager's data copy).
#pragma once

#include <cstdint>

#include "engine/ui/UIControl.h"
#include "kadrel/ui/KDUIHelpSource.h"

class KDUICSpellIcon : public UIPicture, public KDUIHelpSource {
 public:
  static constexpr uint32_t kControlType = 1026;

  using UIPicture::UIPicture;

  /// The special power (0: none) or, without one, the area-effect template
  /// the icon stands for; set by its owner.
  void SetSpell(int32_t inPowerID, int32_t inTemplateIndex);
  int32_t GetPowerID() const { return mPowerID; }
  int32_t GetTemplateIndex() const { return mTemplateIndex; }

  /// The power's or the template's help text (the advanced one with "Use
  /// Advanced Help"), its tags expanded; false without a record or a text.
  bool SetHelpString(std::string& outText) const override;

 private:
  // Presentation state of the interface thread; never saved.
  int32_t mPowerID = 0;
  int32_t mTemplateIndex = 0;
};

// A control that gives the help line while the pointer is over it (the game
// form's icon bar slots and portrait bars, the editor's tab, type and facing
// buttons), and the one lookup every form's help line makes through it.
#pragma once

#include <string>

#include "engine/ui/UIControl.h"

class KDUIHelpSource {
 public:
  virtual ~KDUIHelpSource() = default;
  /// The help line's text; false when the control gives none.
  virtual bool SetHelpString(std::string& outText) const = 0;
};

/// Whether inControl (null: none) is a help source; outText is its text,
/// empty when it gives none at the moment.
inline bool KDReadControlHelp(const UIControl* inControl, std::string& outText) {
  outText.clear();
  const auto* theSource = dynamic_cast<const KDUIHelpSource*>(inControl);
  if (theSource == nullptr) return false;
  if (!theSource->SetHelpString(outText)) outText.clear();
  return true;
}

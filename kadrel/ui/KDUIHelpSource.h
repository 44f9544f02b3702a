// A control of the game form that gives the help line while the pointer is
// over it (the icon bar's slots, the portrait's bars).
#pragma once

#include <string>

class KDUIHelpSource {
 public:
  virtual ~KDUIHelpSource() = default;
  /// The help line's text; false when the control gives none.
  virtual bool SetHelpString(std::string& outText) const = 0;
};

// The chat lobby's tool-tip parser (form 50's game-room list): whatever
// help text the list carries, what is shown is the online object's current
// room tool tip, its font tags read as label markup. Interface thread; it
// takes the online object's lock itself, so its caller holds none.
#pragma once

#include <string>

class KDUIEGSCLSCToolTipParser {
 public:
  /// outOutput becomes the online object's room tool tip (empty without
  /// an object); inInput is only the trigger.
  void PreprocessString(const std::string& inInput, std::string& outOutput) const;
  /// The text a label shows for the help text inText.
  std::string Parse(const std::string& inText) const;
  /// inText with the tool tip's font tags ("/fb" bold, "/fn" normal) as the
  /// labels' style markup; everything else, escapes included, is kept.
  static std::string ToLabelMarkup(const std::string& inText);
};

// The help-text parser of special powers and area effects: "//" is one
// slash, "/calamity" names the power and "/area effect" the area effect;
// every other tag is the engine markup's. A tag whose power or area effect
// is missing fails and shows as its own text from the slash on.
//
// Interface thread; the power classes and templates are fixed once loaded.
#pragma once

#include <cstdint>
#include <string>

class KDUITOPSpellGETextParser {
 public:
  /// For special power inPowerID (0: none) and area-effect template
  /// inTemplateIndex.
  KDUITOPSpellGETextParser(int32_t inPowerID, int32_t inTemplateIndex)
      : mPowerID(inPowerID), mTemplateIndex(inTemplateIndex) {}

  /// inInput with its slashes kept for the draw-time tags; sets mNotEmpty.
  void PreprocessString(const std::string& inInput, std::string& outOutput);
  /// inText ready for a label.
  std::string Parse(const std::string& inText);

  int32_t mPowerID = 0;
  int32_t mTemplateIndex = 0;
  bool mNotEmpty = false;

 private:
  /// The name a draw-time tag stands for; false when it has none.
  bool PowerName(std::string& outName) const;
  bool AreaEffectName(std::string& outName) const;
};

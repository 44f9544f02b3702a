// The layout's string measure.
#include "engine/ui/UIStringMetrics.h"

#include "engine/ui/UIMarkup.h"

namespace {
// Each code point counts as this share of the pixel height, whatever its glyph: at height 20 a
// character takes 11 pixels.
constexpr float kStringAdvance = 0.55f;
}  // namespace

float UIGetStringWidth(const std::string& inText, uint32_t inPixelHeight) {
  return static_cast<float>(UIMarkup::DecodeUTF8(inText).size()) * static_cast<float>(inPixelHeight) * kStringAdvance;
}

uint32_t UIGetStringCutOffIndex(const std::u32string& inText, uint32_t inPixelHeight, float inWidth) {
  const float theAdvance = static_cast<float>(inPixelHeight) * kStringAdvance;
  float theUsed = 0.0f;
  uint32_t theIndex = 0;
  for (const char32_t theCharacter : inText) {
    if (theCharacter == U'\n') break;
    // Only whole characters count: at height 20 and width 30 two fit (22 pixels), as a third would
    // need 33.
    if (theUsed + theAdvance > inWidth) break;
    theUsed += theAdvance;
    ++theIndex;
  }
  return theIndex;
}

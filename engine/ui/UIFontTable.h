// The fonts in use, one object per face, size and weight, shared by everyone
// who asks for the same one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

class GEFont;

class UIFontTable {
 public:
  /// The font of inFace at inSize points (bold or not), made on first use.
  /// Null for an empty face or a size of 0. The table owns the font.
  static GEFont* FindOrCreateFont(const std::string& inFace, uint32_t inSize, bool inBold);
  static uint32_t GetFontCount();
  /// Deletes every font (shutdown); pointers handed out become invalid.
  static void Clear();
};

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
class UIManager;

/// A font as the game's tables name it: face, size in design pixels, weight.
struct UIFontEntry {
  std::string mFace;
  uint32_t mSize = 0;
  bool mBold = false;
};

class UIFontTable {
 public:
  /// The font of inFace at inSize points (bold or not), made on first use.
  /// Null for an empty face or a size of 0. The table owns the font.
  static GEFont* FindOrCreateFont(const std::string& inFace, uint32_t inSize, bool inBold);
  /// The font nearest to inEntry at inPixelHeight design pixels on
  /// inManager's window (layouts are made for a 600-pixel-high screen):
  /// the height scaled to the window and rounded, at least 1.
  static GEFont* CreateClosestFont(const UIManager* inManager, const UIFontEntry& inEntry, uint32_t inPixelHeight);
  static uint32_t GetFontCount();
  /// Deletes every font (shutdown); pointers handed out become invalid.
  static void Clear();
};

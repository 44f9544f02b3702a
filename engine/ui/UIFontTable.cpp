// The font table.
#include "engine/ui/UIFontTable.h"

#include <cmath>

#include "engine/ge/GEFont.h"
#include "engine/ui/UIManager.h"

namespace {
// Keeps one GEFont per exact face, size and weight in a single process-wide map, with each access
// made under its lock. Scaled requests first turn a design height into window pixels and then take
// the same path as direct ones, so equal results share one font.
struct FontTable {
  std::mutex mLock;
  std::map<std::tuple<std::string, uint32_t, bool>, std::unique_ptr<GEFont>> mFonts;
};

FontTable& Table() {
  static FontTable sTable;
  return sTable;
}
}  // namespace

GEFont* UIFontTable::FindOrCreateFont(const std::string& inFace, uint32_t inSize, bool inBold) {
  if (inFace.empty() || inSize == 0) return nullptr;
  FontTable& theTable = Table();
  std::lock_guard theGuard(theTable.mLock);
  // Indexing inserts an empty slot for a new key, so a null slot means the font is still to be
  // made.
  std::unique_ptr<GEFont>& theFont = theTable.mFonts[{inFace, inSize, inBold}];
  if (!theFont) theFont = std::make_unique<GEFont>(inFace, inSize, inBold);
  return theFont.get();
}

uint32_t UIFontTable::GetFontCount() {
  FontTable& theTable = Table();
  std::lock_guard theGuard(theTable.mLock);
  return static_cast<uint32_t>(theTable.mFonts.size());
}

void UIFontTable::Clear() {
  FontTable& theTable = Table();
  std::lock_guard theGuard(theTable.mLock);
  theTable.mFonts.clear();
}

GEFont* UIFontTable::CreateClosestFont(const UIManager* inManager, const UIFontEntry& inEntry, uint32_t inPixelHeight) {
  const uint32_t theHeight = inPixelHeight != 0 ? inPixelHeight : inEntry.mSize;
  const float theScale = inManager != nullptr ? static_cast<float>(inManager->GetWindowHeight()) / kuiDesignHeight : 1.0f;
  // A height of 12 on a 900-pixel-high window, against the 600-pixel design, gives 18.
  const auto theScaled = static_cast<uint32_t>(std::lround(static_cast<float>(theHeight) * theScale));
  return FindOrCreateFont(inEntry.mFace, theScaled > 0 ? theScaled : 1, inEntry.mBold);
}

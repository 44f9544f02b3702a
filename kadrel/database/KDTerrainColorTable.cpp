// The terrain colour palette.
#include "kadrel/database/KDTerrainColorTable.h"

#include <mutex>
#include <vector>

#include "engine/ge/GESurface.h"

namespace {
std::mutex sLock;
std::vector<KDColor> sTerrainColors;
}  // namespace

ESResult KDTerrainColorTable::Load(FSBasicFile& inFile) {
  GESurface theSurface;
  const ESResult theResult = theSurface.Load(inFile);
  if (theResult != keseOK) {
    Release();
    return theResult;
  }
  LoadFromSurface(theSurface);
  return keseOK;
}

void KDTerrainColorTable::LoadFromSurface(const GESurface& inSurface) {
  // Entry i is the pixel in row i / 16 and column i % 16. A picture that is
  // not sixteen pixels wide would send some entries outside it: those keep
  // the default white rather than reading beyond the picture.
  const uint32_t theCount = inSurface.GetWidth() * inSurface.GetHeight();
  std::vector<KDColor> theColors(theCount);
  for (uint32_t i = 0; i < theCount; ++i) {
    const uint32_t theRow = i / kColumns;
    const uint32_t theColumn = i % kColumns;
    if (theRow >= inSurface.GetHeight() || theColumn >= inSurface.GetWidth()) continue;
    const GESurface::Pixel thePixel = inSurface.GetPixel(theColumn, theRow);
    theColors[i] = KDColor{thePixel.mRed / 255.0f, thePixel.mGreen / 255.0f, thePixel.mBlue / 255.0f};
  }
  std::lock_guard<std::mutex> theGuard(sLock);
  sTerrainColors = std::move(theColors);
}

void KDTerrainColorTable::Release() {
  std::lock_guard<std::mutex> theGuard(sLock);
  sTerrainColors.clear();
}

uint32_t KDTerrainColorTable::GetCount() {
  std::lock_guard<std::mutex> theGuard(sLock);
  return static_cast<uint32_t>(sTerrainColors.size());
}

KDColor KDTerrainColorTable::Get(int64_t inIndex) {
  std::lock_guard<std::mutex> theGuard(sLock);
  if (inIndex < 0 || static_cast<uint64_t>(inIndex) >= sTerrainColors.size()) return KDColor{};
  return sTerrainColors[static_cast<size_t>(inIndex)];
}

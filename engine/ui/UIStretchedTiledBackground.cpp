// Stretched and tiled bitmap backgrounds.
#include "engine/ui/UIStretchedTiledBackground.h"

// A stretched piece is a single AddBitmap call over the whole destination, and its result is
// passed back unchanged, so the return value is how a caller learns that nothing was added.
bool UIStretchedTiledBackground::DrawStretchedBackground(UIPictureDrawing& ioDrawing, const std::string& inName,
                                                         const UIRectangle& inDestination, const UIRectangle& inSource,
                                                         bool inMirrorHorizontal, bool inMirrorVertical,
                                                         float inOpacity) const {
  return AddBitmap(ioDrawing, inName, inDestination, inSource, 1.0f, 1.0f, inMirrorHorizontal, inMirrorVertical,
                   inOpacity);
}

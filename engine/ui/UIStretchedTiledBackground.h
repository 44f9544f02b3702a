// A tiled bitmap background whose pieces may also be stretched: a texture's
// part drawn once over a whole rectangle. The framed panels of the game's
// forms are of this kind. Interface thread and the frame, under the UI
// manager's lock; pixels.
#pragma once

#include "engine/ui/UITiledBackground.h"

class UIStretchedTiledBackground : public UITiledBackground {
 public:
  using UITiledBackground::UITiledBackground;

 protected:
  /// The part inSource of the texture kept as inName stretched over
  /// inDestination; false when none is kept.
  bool DrawStretchedBackground(UIPictureDrawing& ioDrawing, const std::string& inName,
                               const UIRectangle& inDestination, const UIRectangle& inSource, bool inMirrorHorizontal,
                               bool inMirrorVertical, float inOpacity) const;
};

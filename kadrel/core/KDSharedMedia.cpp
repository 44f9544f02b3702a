// The media every game shares, read again before a game is loaded from the
// menus.
#include "kadrel/core/KDGlobals.h"
#include "kadrel/graphics/KDRenderLayers.h"

void KDLoadSharedMedia() {
  if (gTextureManager == nullptr) return;
  KDLoadRenderLayerMedia(gTextureManager);
}

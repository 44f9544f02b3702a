// A model prepared for one rasterizer and screen.
#include "engine/ge/GEOptimizedModelInterface.h"

GEOptimizedModelInterface* GEOptimizedModelInterface::CreateInterface(GEModel* inModel, GERasterizer* inRasterizer,
                                                                      uint32_t inScreenNumber) {
  return new GEOptimizedModelInterface(inModel, inRasterizer, inScreenNumber);
}

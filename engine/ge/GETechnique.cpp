// The technique base.
#include "engine/ge/GETechnique.h"

ESResult GETechnique::Validate(GERasterizer* /*inRasterizer*/, uint32_t /*inScreen*/) { return keseOK; }

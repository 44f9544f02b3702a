// Reads a Wavefront OBJ file (with its MTL materials and our "#@" directives,
// see engine/ge/README-models.md) into the parts of a GEModel.
#pragma once

#include <string>

#include "engine/ge/GEModel.h"

/// Builds outModel from the OBJ at inPath; false with a message in outError
/// (file and line) when the file cannot be read or does not form a model.
bool ReadObjModel(const std::string& inPath, GEModel& outModel, std::string& outError);

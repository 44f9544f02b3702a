// A camera path: the camera units it passes, by unit id. Its playing joins
// with the scenario presentation.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"

class KDSMCameraPath {
 public:
  virtual ~KDSMCameraPath() = default;

  // Saved
  UWideString mName;
  std::vector<uint32_t> mUnitIDs;
};

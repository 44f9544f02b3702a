// A dialog message waiting to be shown or being shown.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"

struct KDSMDialogMessage {
  UWideString mText;
  uint8_t mCinematic = 0;  ///< shown in cinematic mode
};

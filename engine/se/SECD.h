// CD audio. No device of this platform plays a CD, so the window's
// multimedia notification (a CD track that ended) has nothing to act on.
#pragma once

#include <cstdint>

class SECD {
 public:
  /// The window's multimedia notification with both of its parameters:
  /// does nothing.
  static void Notify(uint64_t inWParam, int64_t inLParam);
};

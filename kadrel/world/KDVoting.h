// The one record of an edict proposal the world keeps.
#pragma once

#include <cstdint>

class KDVoting {
 public:
  /// 0 when the proposal is recorded; 1 when one is already open (nothing
  /// changes).
  int32_t Propose(uint16_t inEdictID, uint16_t inValue);

  uint16_t mEdictID = 0;  ///< 0: no proposal open
  uint16_t mValue = 0;
  uint8_t mFlagA = 0;
  uint8_t mFlagB = 0;
};

// Edict proposals: one open at a time.
#include "kadrel/world/KDVoting.h"

int32_t KDVoting::Propose(uint16_t inEdictID, uint16_t inValue) {
  if (mEdictID != 0) return 1;
  mEdictID = inEdictID;
  mValue = inValue;
  mFlagA = 0;
  mFlagB = 0;
  return 0;
}

// CD audio: a documented no-op (see the header).
#include "engine/se/SECD.h"

void SECD::Notify(uint64_t /*inWParam*/, int64_t /*inLParam*/) {}

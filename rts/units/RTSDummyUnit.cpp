// The world list's sentinel.
#include "rts/units/RTSDummyUnit.h"

// A sentinel never enters play, so it is always invalid when it goes.
RTSDummyUnit::~RTSDummyUnit() = default;

// What the program's entry needs of the saved-game component: the save/load
// thread's set-up and stop, and the prototypes of the saved-game helpers.
#pragma once

#include <cstdint>

#include "kadrel/core/KDKadrel.h"

class FSPersistent;

/// The prototype of a helper section (1, 5, 7, 8, 11), null for any other.
FSPersistent* KDMakeHelperPrototype(uint32_t inSectionID);
KDSaveLoadHooks KDGetSaveLoadHooks();

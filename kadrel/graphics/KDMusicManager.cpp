// The one music manager.
#include "kadrel/graphics/KDMusicManager.h"

KDMusicManager gMusicManager;

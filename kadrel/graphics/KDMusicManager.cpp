// The one music manager.
#include "kadrel/graphics/KDMusicManager.h"

#include "engine/se/SEConductor.h"

KDMusicManager gMusicManager;

void KDMusicManager::Stop() {
  mStarted.store(false);
  if (gConductor != nullptr) gConductor->StopScript();
}

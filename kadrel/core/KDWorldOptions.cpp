// The world's option objects, owned here for the process's lifetime.
#include "kadrel/core/KDWorldOptions.h"

#include "kadrel/core/KDGameOptions.h"
#include "kadrel/world/KDWorld.h"

namespace {
KDGameOptions sWorldGameOptions;
KDGameOptions sWorldSetupOptions;
}  // namespace

KDGameOptions& KDGetWorldGameOptions() { return sWorldGameOptions; }
KDGameOptions& KDGetWorldSetupOptions() { return sWorldSetupOptions; }

void KDInstallWorldOptions() {
  gWorld.mGameOptions = &sWorldGameOptions;
  gWorld.mSetupOptions = &sWorldSetupOptions;
}

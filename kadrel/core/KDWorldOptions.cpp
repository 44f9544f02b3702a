// The world's option objects, owned here for the process's lifetime.
#include "kadrel/core/KDWorldOptions.h"

#include "kadrel/communications/KDCommunications.h"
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
  // The set-up messages keep their options in range by the options' copy.
  gKDGameServices.mCheckOptions = [](KDGameOptions& ioOptions) {
    KDGameOptions theChecked;
    theChecked.Copy(ioOptions);
    ioOptions.Copy(theChecked);
  };
}

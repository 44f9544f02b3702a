// The command panel's page and refresh.
#include "kadrel/ui/KDUIFMGMainGroup.h"

void KDUIFMGMainGroup::Update() {
  if (!mRefreshRequested) return;
  mRefreshRequested = false;
  ++mRebuilds;
}

// The render settings query.
#include "kadrel/graphics/KDRenderSettings.h"

#include <atomic>

namespace {

std::atomic<KDRenderSettingsQuery> sQuery{nullptr};

}  // namespace

void KDSetRenderSettingsQuery(KDRenderSettingsQuery inQuery) { sQuery.store(inQuery); }

KDRenderSettings KDGetRenderSettings() {
  // Loaded once, so the null check and the call use the same pointer even if another thread sets a
  // new one.
  const KDRenderSettingsQuery theQuery = sQuery.load();
  KDRenderSettings theSettings = theQuery != nullptr ? theQuery() : KDRenderSettings{};
  // The global can only switch fog off, never back on.
  theSettings.mFogOfWarOff = theSettings.mFogOfWarOff || gKDNoFogOfWar.load();
  return theSettings;
}

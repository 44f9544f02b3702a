// The game database as seen by the game options.
#include "kadrel/core/KDGameOptionsTables.h"

#include <atomic>

namespace {

// Reads the global tables of the game database.
class KDDatabaseOptionsTables final : public KDGameOptionsTables {
 public:
  uint32_t GetNumberOfStartingResources() const override { return 0; }
  uint32_t GetNumberOfGameVariants() const override { return 0; }
  bool HasGameVariant(uint32_t) const override { return false; }
  uint32_t GetWorldTableWord(uint32_t, uint32_t) const override { return 0; }
  int32_t ChooseCivilizationForEpoch(int32_t, int32_t) const override { return 0; }
};

const KDDatabaseOptionsTables sDatabaseTables;
std::atomic<const KDGameOptionsTables*> sInstalledTables{nullptr};

}  // namespace

const KDGameOptionsTables& KDGameOptionsTables::Get() {
  const KDGameOptionsTables* theTables = sInstalledTables.load(std::memory_order_acquire);
  return theTables != nullptr ? *theTables : sDatabaseTables;
}

void KDGameOptionsTables::Install(const KDGameOptionsTables* inTables) {
  sInstalledTables.store(inTables, std::memory_order_release);
}

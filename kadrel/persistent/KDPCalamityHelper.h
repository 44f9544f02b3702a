// The calamity-list section of a saved game: the active calamities, the
// contagion helpers and the end marker, then the calamities queued for the
// next update (a block that files saved before it existed do not have).
// Saving reads the live calamity manager under the world lock; a loaded
// section is repaired at game start and handed to the manager and world.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fs/FSPersistent.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDContagionManager.h"

class KDPCalamityHelper : public FSPersistent {
 public:
  static constexpr int32_t kEndMarker = -12;

  KDPCalamityHelper();
  ~KDPCalamityHelper() override;
  /// The loaded calamities cannot be shared: assignment keeps its own.
  KDPCalamityHelper& operator=(const KDPCalamityHelper& inOther);

  /// A read that fails ends the section with its error; the partly read
  /// calamity is deleted. Counts the body cannot hold are refused.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  /// Finds the units, drops calamities whose caster or target is gone,
  /// repairs the helpers and hands everything to the calamity manager and
  /// the world's contagion manager.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  FSPersistent* CreateInstance() const override { return new KDPCalamityHelper(); }

  uint32_t GetCalamityCount() const { return static_cast<uint32_t>(mCalamities.size()); }
  uint32_t GetPendingCount() const { return static_cast<uint32_t>(mPending.size()); }

 private:
  static ESResult ReadCalamities(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile,
                                 std::vector<std::unique_ptr<KDCalamity>>& outList);
  static ESResult WriteCalamities(FSBasicFile& outFile, const std::vector<std::unique_ptr<KDCalamity>>& inList);
  /// Finds the calamity's caster and target; false when one is gone.
  static bool RepairUnits(KDCalamity& ioCalamity);

  std::vector<std::unique_ptr<KDCalamity>> mCalamities;
  std::vector<std::unique_ptr<KDCalamity>> mPending;
  KDContagionManager mContagion;
};

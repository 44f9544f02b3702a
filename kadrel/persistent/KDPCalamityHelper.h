// The calamity-list section of a saved game: the active calamities and the
// contagion state. Until the calamity manager exists there is no list of
// active calamities: the section then holds a count of 0 (the contagion
// manager's block, which follows the calamities, goes in with its class),
// and a file listing calamities is refused, since a calamity block cannot
// be passed over.
#pragma once

#include <cstdint>

#include "engine/fs/FSPersistent.h"

class KDPCalamityHelper : public FSPersistent {
 public:
  static constexpr int32_t kEndMarker = -12;

  KDPCalamityHelper();
  KDPCalamityHelper& operator=(const KDPCalamityHelper& inOther);

  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  FSPersistent* CreateInstance() const override { return new KDPCalamityHelper(); }

  uint32_t GetCalamityCount() const { return mCalamityCount; }

 private:
  uint32_t mCalamityCount = 0;  ///< active calamities held
};

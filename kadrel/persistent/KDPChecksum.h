// The checksum section of a saved game: the world's named checksum entries
// at the moment of the save, compared with the rebuilt world's after a load.
#pragma once

#include "engine/es/ESChecksum.h"
#include "engine/fs/FSPersistent.h"

class KDPChecksum : public ESChecksum, public FSPersistent {
 public:
  /// Made with verbose off for saving, on for reading.
  explicit KDPChecksum(bool inVerbose);

  /// Adds one entry "KDPChecksum" with this checksum's total.
  void GetChecksum(ESChecksum& ioChecksum) override;
  /// Body: verbose byte, count, then (name, value) per entry. The entries are
  /// replaced only when the whole body was read; a count larger than the
  /// chunk could hold is kkdsgDamaged.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  FSPersistent* CreateInstance() const override { return new KDPChecksum(true); }
};

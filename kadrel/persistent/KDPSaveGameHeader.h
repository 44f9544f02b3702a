// The uncompressed header at the start of a saved game or scenario file:
// names, version pair, player names, save date, game options, player count,
// the section-id list, the scenario description and the save time.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fs/FSRestorable.h"
#include "engine/u/UWideString.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/scenario/KDPScenarioDescription.h"

class FSFile;

class KDPSaveGameHeader : public FSRestorable {
 public:
  /// End marker written after the save time.
  static constexpr uint32_t kEndMarker = 0xFFFFFFFFu;

  KDPSaveGameHeader();

  /// Reads the header as tabled; a header older than 1.182 is
  /// kkdsgInvalidFile and nothing after the version pair is read. A section
  /// count larger than the stream could hold is kkdsgDamaged. Stops at the
  /// first failure.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  /// Writes the header; the pair passed in is not used (the stored pair is
  /// what the header and its scenario description are written with).
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) { return Persist(inMajor, inMinor, outFile); }

  /// Reads a whole open file into memory, closes it and restores the header
  /// from the memory copy with the header's current pair (for menus and
  /// lobbies that only want a file's header).
  ESResult ReadFromFile(FSFile& inFile);

  // Saved, in this member order.
  UWideString mName;
  UWideString mDescription;
  uint32_t mMajorVersion;
  uint32_t mMinorVersion;
  KDGameOptions mGameOptions;
  KDPScenarioDescription mScenarioDescription;
  UWideString mPlayerNames;
  UWideString mSaveDate;
  uint32_t mReserved;
  uint32_t mPlayerCount;
  uint32_t mSaveTime;  ///< engine clock, ms, when the save was requested
  std::vector<uint32_t> mSectionIDs;
};

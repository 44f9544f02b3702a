// The settings of one player position in a game's options: who sits there,
// with which civilization, on which team. Sixteen of them in every
// KDGameOptions.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;

class KDPlayerSlotOptions {
 public:
  /// Slot states of a player taking part (the only ones team balancing sees).
  static constexpr int32_t kkdpsTakingPart0 = 0;
  static constexpr int32_t kkdpsTakingPart1 = 1;
  /// Team numbers: 0 none, 1..4 a team, 5 drawn by team balancing.
  static constexpr int32_t kkdpsNoTeam = 0;
  static constexpr int32_t kkdpsRandomTeam = 5;

  KDPlayerSlotOptions() = default;

  /// Writes all thirteen streamed items; stops at the first failed write.
  ESResult Save(FSBasicFile& inFile) const;
  /// Reads the items of the given file version (mValueB and mValueC only
  /// from 2.25 on). Stops at the first failed read and returns its result;
  /// the slot then keeps what it held before.
  ESResult Restore(int32_t inMajor, int32_t inMinor, FSBasicFile& inFile);

  friend bool operator==(const KDPlayerSlotOptions&, const KDPlayerSlotOptions&) = default;

  int32_t mState = 3;          ///< 0/1 taking part; 3, 4 set by connection handling
  int32_t mPreviousState = 3;  ///< set to mState after every read
  int32_t mCivilization = 1;   ///< civilization table index; 0 none
  UWideString mName;
  int32_t mValueA = 0;
  int32_t mValueB = 0;         ///< streamed from 2.25 on
  int32_t mValueC = 0;         ///< streamed from 2.25 on
  int32_t mPosition = 0;       ///< the slot's own index (team balancing writes back by it)
  int32_t mValueD = 0;
  int32_t mTeam = 0;
  int32_t mValueE = 0;
  int32_t mValueF = 0;         ///< copied, not streamed
  uint8_t mFlag1 = 0;
  uint8_t mFlag2 = 0;
  uint8_t mFlag3 = 1;
};

/// The defaults copied into every slot when options are built or reset.
extern const KDPlayerSlotOptions gDefaultPlayerSlotOptions;

/// True when a stream of version (inMajor, inMinor) is at least
/// (inWantMajor, inWantMinor).
constexpr bool KDIsVersionAtLeast(int32_t inMajor, int32_t inMinor, int32_t inWantMajor,
                                  int32_t inWantMinor) {
  return inMajor > inWantMajor || (inMajor == inWantMajor && inMinor >= inWantMinor);
}

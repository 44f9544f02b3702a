// The player section of a saved game: every player of the world with its
// kind, the local player's index and the scenario's player count.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fs/FSPersistent.h"

class KDPlayer;
class KDWorld;

/// Kinds of player blocks in the player section.
enum KDPlayerKind : uint32_t {
  kkdpkHuman = 0,
  kkdpkComputer = 1,
  kkdpkBoth = 3,  ///< a player that claims to be both: never restorable
};

/// Makes an empty player for restoring: a human player for kind 0, a
/// computer player for kind 1 (through the maker the computer players
/// install); kind 3 is reported; any other kind, or kind 1 without a maker,
/// gives null.
KDPlayer* KDPlayerCreateByKind(uint32_t inKind);
/// 0 for a human player, 1 for any other.
uint32_t KDPlayerKindOf(const KDPlayer& inPlayer);
/// The computer players' maker of an empty computer player (null: none).
using KDComputerPlayerMaker = KDPlayer* (*)();
void KDSetComputerPlayerMaker(KDComputerPlayerMaker inMaker);

class KDPPlayerHelper : public FSPersistent {
 public:
  /// Made for loading: empty, local index 0, player count 3.
  KDPPlayerHelper();
  /// Made for saving from the given players (null entries are left out).
  KDPPlayerHelper(const std::vector<KDPlayer*>& inPlayers, int32_t inLocalPlayerIndex, uint32_t inPlayerCount);
  /// Made for saving from the world's player table.
  static KDPPlayerHelper* FromWorld(const KDWorld& inWorld);
  /// Deletes the restored players that were not taken.
  ~KDPPlayerHelper() override;
  KDPPlayerHelper(const KDPPlayerHelper&) = delete;
  KDPPlayerHelper& operator=(const KDPPlayerHelper&) = delete;

  /// Each listed player's checksum, then "KDPPlayerHelper::mLocalPlayerIndex".
  void GetChecksum(ESChecksum& ioChecksum) override;
  /// Does nothing unless made for loading. A player block of a kind that
  /// cannot be made has no length to skip it by: kkdsgBadSection. A player
  /// count beyond what the chunk could hold is kkdsgDamaged.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  /// kkdsgInvalidFile when made for loading or when there is no player.
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  FSPersistent* CreateInstance() const override { return new KDPPlayerHelper(); }

  /// kkdsgNoPlayers unless made for loading with at least one restored player.
  ESResult GetLocalPlayerIndex(int32_t& outIndex) const;
  /// The same; the caller takes ownership of the players.
  ESResult GetPlayers(std::vector<KDPlayer*>& outPlayers);
  uint32_t GetPlayerCount() const { return mPlayerCount; }

 private:
  std::vector<KDPlayer*> mPlayers;  ///< owned only when made for loading
  int32_t mLocalPlayerIndex = 0;
  uint32_t mPlayerCount = 3;        ///< the world's scenario player count
  bool mMadeForLoading = false;
  bool mRestored = false;
};

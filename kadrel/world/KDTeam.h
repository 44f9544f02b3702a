// A team: the player numbers that are mutually allied, in insertion order,
// with the team's own wonder victory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fs/FSRestorable.h"
#include "kadrel/world/KDVictoryCondition.h"

class KDTeam : public FSRestorable {
 public:
  KDTeam();
  KDTeam(uint32_t inFirst, uint32_t inSecond);
  explicit KDTeam(const std::vector<uint32_t>& inPlayers);
  KDTeam(const KDTeam& inOther);
  /// Copies the player numbers only; each team keeps its victory condition.
  KDTeam& operator=(const KDTeam& inOther);
  ~KDTeam() override = default;

  void GetChecksum(ESChecksum&) override {}
  /// Reads the count and the numbers; stops at the first read error.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;

  void AddPlayer(uint32_t inPlayer);
  void AddPlayers(const KDTeam& inOther);
  /// The numbers without every occurrence of inPlayer, order kept.
  void CopyPlayersWithout(uint32_t inPlayer, std::vector<uint32_t>& outPlayers) const;
  bool Contains(uint32_t inPlayer) const;
  bool ContainsBoth(uint32_t inFirst, uint32_t inSecond) const { return Contains(inFirst) && Contains(inSecond); }
  int32_t CheckVictory() { return mVictoryCondition->Check(); }
  const std::vector<uint32_t>& GetPlayers() const { return mPlayers; }
  KDVCWonder& GetVictoryCondition() const { return *mVictoryCondition; }

 private:
  // Saved.
  std::vector<uint32_t> mPlayers;
  // Not saved: recomputed from the players' wonders.
  std::unique_ptr<KDVCWonder> mVictoryCondition;
};

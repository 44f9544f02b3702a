// Victory conditions of a team: the base and the wonder victory, the only
// kind. A team wins by wonders when its players together own enough of
// them and hold them through the countdown of world-table entry 34.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDPlayer;
class KDTeam;

class KDVictoryCondition {
 public:
  virtual ~KDVictoryCondition() = default;
  /// The outcome: non-zero when the team has won.
  virtual int32_t Check() = 0;
};

class KDVCWonder : public KDVictoryCondition {
 public:
  explicit KDVCWonder(KDTeam* inTeam) : mTeam(inTeam) {}
  /// 1 when the team has won by wonders, else 0 (always 0 during a cinematic).
  int32_t Check() override;
  /// The wonder victory keeps no state in saved games: it reads nothing.
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);

  /// Whether the team's players together own the wonders the world asks
  /// for; false whenever the world asks for none.
  bool HasEnoughWonders() const;
  /// The player whose wonder completed the team's count, or null; the
  /// countdown's remaining seconds (0 when none or run out).
  KDPlayer* FindTeamWithEnoughWonders(int32_t& outRemainingSeconds) const;

 private:
  KDTeam* mTeam;  ///< the owning team; not owned
};

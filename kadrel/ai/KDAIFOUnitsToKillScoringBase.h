// Kill scorers: which of a computer player's units it gives up when it
// must free population (for ships, or for an attack group's room), and how
// many of each sort may go. A higher score marks a better unit to give up;
// KDComputerPlayer::CullUnits walks the candidates from the highest score
// and lowers the counts as units go.
//
// Built on the caller's stack for one decision; simulation thread.
#pragma once

#include <cstdint>

class KDComplexUnit;
class KDComputerPlayer;

class KDAIFOUnitsToKillScoringBase {
 public:
  explicit KDAIFOUnitsToKillScoringBase(const KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  virtual ~KDAIFOUnitsToKillScoringBase() = default;

  /// 10070 idle; a citizen not gathering: 9950 on a build order, else
  /// 10000; a gatherer from 10060 (action 4026) or 10000, plus 10, 40, 30,
  /// 15 or 20 for resource kinds 2 to 6.
  virtual int32_t ScoreCitizen(const KDComplexUnit& inUnit) const;
  /// Minus the class's worth (its cost to the player), raised by half for
  /// an explorer, by 0.65 for an obsolete class and by 0.35 (0.7 below a
  /// fifth) for a unit below half health; rounded up.
  virtual int32_t ScoreUnit(const KDComplexUnit& inUnit) const;
  virtual bool IsCandidate(const KDComplexUnit& inUnit) const = 0;
  virtual int32_t Score(const KDComplexUnit& inUnit) const = 0;

  int32_t mPopulationToFree = -1;
  int32_t mCitizensMayGo = 0;
  int32_t mTransportsMayGo = 0;
  int32_t mOthersMayGo = 0;

 protected:
  /// Alive, with a population value, in the world and not on its way out.
  bool IsLiveMember(const KDComplexUnit& inUnit) const;

  const KDComputerPlayer* mPlayer;  ///< not owned
};

/// Any unit of the player outside a container: citizens while citizens may
/// go, others (never transports) while others may go.
class KDAIFOUnitsToKillForMilitary : public KDAIFOUnitsToKillScoringBase {
 public:
  KDAIFOUnitsToKillForMilitary(const KDComputerPlayer* inPlayer, int32_t inCitizens, int32_t inTransports,
                               int32_t inOthers);
  bool IsCandidate(const KDComplexUnit& inUnit) const override;
  /// The citizen score, 0 for a transport, else the unit score.
  int32_t Score(const KDComplexUnit& inUnit) const override;
};

/// Land citizens only, while citizens may go: room for the navy.
class KDAIFOUnitsToKillForNavalMaintenance : public KDAIFOUnitsToKillScoringBase {
 public:
  using KDAIFOUnitsToKillScoringBase::KDAIFOUnitsToKillScoringBase;
  bool IsCandidate(const KDComplexUnit& inUnit) const override;
  int32_t Score(const KDComplexUnit& inUnit) const override;
};

// Screeners of unit classes for the computer player's choices: the classes
// it can build now, and of those the ones fit to explore. Built on the
// caller's stack for one decision; simulation thread.
#pragma once

#include <cstdint>

class KDComputerPlayer;
class KDUnitClass;

class KDAIFOUnitSelectionScreener {
 public:
  virtual ~KDAIFOUnitSelectionScreener() = default;
  virtual bool Screen(const KDUnitClass* inClass) const = 0;
};

/// A class the player can build now: of its epoch or earlier, moving,
/// trainable, with an available technology that is not obsolete, made by a
/// producer the player has (or can build), and of a fighting kind.
class KDAIFOCurrentlyBuildableUnitScreener : public KDAIFOUnitSelectionScreener {
 public:
  explicit KDAIFOCurrentlyBuildableUnitScreener(const KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  bool Screen(const KDUnitClass* inClass) const override;

 protected:
  int32_t GetCurrentEpoch() const;
  const KDComputerPlayer* mPlayer;  ///< not owned
};

/// A buildable class fit to explore: no citizen, current, able to take an
/// explore order (action 11002), no healer or converter, and of a family
/// that explores (or marked as a scout, flag 24).
class KDAIFOAcceptableComputerPlayerExplorerUnitScreener : public KDAIFOCurrentlyBuildableUnitScreener {
 public:
  using KDAIFOCurrentlyBuildableUnitScreener::KDAIFOCurrentlyBuildableUnitScreener;
  bool Screen(const KDUnitClass* inClass) const override;
};

/// A soldier to build up a death-match defence: of the player's epoch or
/// earlier, moving, able to attack ground (ability 6), with an available
/// technology that is not obsolete made by a building whose technology is
/// available or that the player has; a foot soldier (kind 5), neither
/// priest nor projectile nor flag 28, armed, able to take an attack order
/// (action 2016), of no special, siege, naval or air family; and only when
/// the difficulty's death-match military building bonus is not 0.
class KDAIFOGatherAllDeathMatchDefenseBuildUpUnits : public KDAIFOCurrentlyBuildableUnitScreener {
 public:
  using KDAIFOCurrentlyBuildableUnitScreener::KDAIFOCurrentlyBuildableUnitScreener;
  bool Screen(const KDUnitClass* inClass) const override;
};

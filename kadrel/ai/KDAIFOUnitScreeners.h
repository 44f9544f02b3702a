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

/// The domain tests of a favourite unit type (air, sea or land): a moving,
/// armed class of no hero, special or converting family, no transport and
/// outside the domain's unit set of classes never to favour.
class KDCPUSFavoriteUnitsScreen {
 public:
  KDCPUSFavoriteUnitsScreen(const KDComputerPlayer* inPlayer, bool inAir, bool inSea, bool inLand)
      : mPlayer(inPlayer), mAir(inAir), mSea(inSea), mLand(inLand) {}
  virtual ~KDCPUSFavoriteUnitsScreen() = default;
  bool IsAirFavorite(const KDUnitClass& inClass) const;
  bool IsSeaFavorite(const KDUnitClass& inClass) const;
  bool IsLandFavorite(const KDUnitClass& inClass) const;

  const KDComputerPlayer* mPlayer;  ///< not owned
  bool mAir, mSea, mLand;
};

/// A class the player may take as a favourite: of the reference epoch (or
/// at most inWindow epochs older), moving and armed, no citizen, of a
/// wanted domain, with a technology that is neither obsolete nor locked,
/// made by a producer whose technology is open or that the player already
/// has, and passing its domain's test.
class KDAIFOFavoriteUnitScreener : public KDAIFOUnitSelectionScreener {
 public:
  KDAIFOFavoriteUnitScreener(const KDComputerPlayer* inPlayer, int32_t inEpoch, int32_t inWindow, bool inAir,
                             bool inSea, bool inLand)
      : mPlayer(inPlayer), mEpoch(inEpoch), mWindow(inWindow), mAir(inAir), mSea(inSea), mLand(inLand) {}
  bool Screen(const KDUnitClass* inClass) const override;

 private:
  const KDComputerPlayer* mPlayer;  ///< not owned
  int32_t mEpoch;
  int32_t mWindow;
  bool mAir, mSea, mLand;
};

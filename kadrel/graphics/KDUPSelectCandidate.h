// How the unit picker rates what lies under a screen point: one strategy per
// use (hovering, choosing a command's target, selecting with the mouse).
// Higher ratings win. Made on the caller's stack; reads the unit, its class
// and the local player's stances, so it runs under the world read lock.
#pragma once

#include <cstdint>

class KDUnit;

class KDUPSelectCandidate {
 public:
  virtual ~KDUPSelectCandidate() = default;
  /// The rating of a unit; inFlag asks for the promotion of gatherable
  /// objects with an amount left.
  virtual uint32_t RateCandidate(const KDUnit& inUnit, bool inFlag) const;
  /// True for the rating that only a hit on the mesh may confirm.
  virtual bool IsFinalRating(uint32_t inRating) const { return inRating == GetTable().mFinal; }

 protected:
  /// One strategy's column of ratings; "Hostile" values apply when the
  /// local player's stance toward the owner is non-zero.
  struct Table {
    uint32_t mFlag26;
    uint32_t mFlag26Hostile;
    uint32_t mMining;
    uint32_t mMiningHostile;
    uint32_t mBuilding;
    uint32_t mBuildingHostile;
    uint32_t mLiving;
    uint32_t mLivingHostile;
    uint32_t mResource3;
    uint32_t mResource;
    uint32_t mPromotion;
    uint32_t mFinal;
  };
  virtual const Table& GetTable() const = 0;
};

/// Hovering: what the pointer shows.
class KDUPCPSMouseOver : public KDUPSelectCandidate {
 protected:
  const Table& GetTable() const override;
};

/// The target of a command: hostile units first.
class KDUPCPSTarget : public KDUPSelectCandidate {
 protected:
  const Table& GetTable() const override;
};

/// Selecting with the mouse: the local player's own units first.
class KDUPCPSLocal : public KDUPSelectCandidate {
 protected:
  const Table& GetTable() const override;
};

/// The local player's stance toward the unit's owner (0 for its own units
/// and without a local player).
int32_t KDLocalStanceToward(const KDUnit& inUnit);

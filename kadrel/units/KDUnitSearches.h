// Small searches around one unit that goals, orders and the computer
// players run: neighbouring farms, the nearest own unit of a kind, enemies
// in sight, the unit attacking it, a point to flee to, a gatherer waiting
// for a resource, the nearest part of a gate chain, and a visitor over a
// player's units. Simulation thread, under the world lock; nothing is kept
// between calls.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"

class KDComplexUnit;
class KDPlayer;
class KDUnit;

/// What KDForEachUnitOfPlayer applies: one operation to every unit, one to
/// every complex part.
class KDUnitFunctor {
 public:
  virtual ~KDUnitFunctor() = default;
  virtual void VisitUnit(KDUnit& inUnit) = 0;
  virtual void VisitComplexUnit(KDComplexUnit& inUnit) = 0;
};

/// The same owner's farms beside the unit (and on its own tile for a farm).
bool KDFindAdjacentFarms(const KDUnit& inUnit, std::vector<KDUnit*>& ioFarms);
/// The first own living unit of a class with flag 53 two tiles away in the
/// directions from ioCode on; ioCode becomes the code after the last one
/// examined. With inNotBusy units that others are gathering at are passed
/// over.
KDUnit* KDFindNearestOwnUnitWithFlag(const KDUnit& inUnit, bool inNotBusy, int32_t& ioCode);
/// Every unit of the player's unit list, then with inAlsoSecondList those of
/// its second list.
void KDForEachUnitOfPlayer(const KDPlayer& inPlayer, KDUnitFunctor& ioFunctor, bool inAlsoSecondList);
/// Squared 2-D distance of the two positions.
float KDGetUnitDistanceSquared(const KDUnit& inA, const KDUnit& inB);
/// A unit standing near the resource that waits to gather at it (action
/// 4026, a gather goal aimed at it), chosen in a synchronized shuffled order.
KDComplexUnit* KDFindWaitingGatherer(const KDUnit& inResource);
/// The part of U's chain nearest to A; parts its class excludes are skipped.
KDComplexUnit* KDFindNearestChainPart(KDComplexUnit& inChainPart, const KDUnit& inOther);
/// The living enemies within U's line of sight (list cleared first).
void KDCollectEnemiesInSight(const KDComplexUnit& inUnit, std::vector<KDUnit*>& outEnemies);
/// A point on the map away from the enemies in sight: across the widest gap
/// between them, else opposite the first.
bool KDFindFleePoint(const KDComplexUnit& inUnit, GE2DPoint& outPoint);
/// The unit attacking U: its current attacker, else the nearest unit whose
/// goal attacks or gathers it.
KDComplexUnit* KDFindNearestAttacker(KDComplexUnit& inUnit);
/// Whether a visible enemy U can attack stands within its line of sight.
bool KDIsEnemyInSight(const KDComplexUnit& inUnit);
/// Appends each set category bit value, in the order 1, 2, 4, 128, 8, 16, 512.
void KDSplitCategoryFlags(uint32_t inFlags, std::vector<uint32_t>& ioValues);

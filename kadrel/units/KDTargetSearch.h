// Target tests and searches: whether a class can be attacked at all,
// whether a target is fair game for an attacker, the scored search along
// the world's x-ordered unit list, the area search through a search screen,
// the square search of the attack goals, the reach test, the target
// classification of the orders, and whether a healer may heal a patient.
// Simulation thread, under the world write lock.
#pragma once

#include <array>
#include <cstdint>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "kadrel/units/KDUnitCollection.h"

class KDComplexUnit;
class KDPlayer;
class KDUnit;
class KDUnitClass;
class KDUnitGoal;

/// The attack family that hits only what the effectiveness table allows,
/// and searches the x-ordered list.
inline constexpr int32_t kkdAttackFamilyListSearch = 60;
/// The smallest squared distance the nearness term divides by, tiles^2: a
/// candidate on the attacker's own point scores as one a quarter tile away.
inline constexpr float kkdNearestScoreMinDistanceSquared = 0.0625f;
/// A target that this many attack goals aim at already does not end a
/// search: a less crowded one may still be found.
inline constexpr int32_t kkdCrowdedTargetAttackers = 3;

/// Whether units of the class can be attacked by the attacker (may be null).
bool KDCanAttackUnit(const KDComplexUnit* inAttacker, KDUnitClass* inClass);
/// KDCanAttackUnit, and the class is outside unit set 464.
bool KDCanTargetClass(const KDComplexUnit* inAttacker, KDUnitClass* inClass);
/// Whether the unit is one of nature's standing deposits (a tree, bush or
/// mine: nature's, holding a resource, a building). Such deposits carry a
/// complex part so that citizens can be ordered to them, which puts them in
/// the unit grids the automatic scans read; those scans (a computer army's
/// target screens, a shot's path, the successor of a fallen target, an area
/// blow) pass over them, as they would over a deposit without one.
bool KDIsNaturesDeposit(const KDUnit& inUnit);
/// Whether the target sits in a container whose current goal attacks the
/// attacker.
bool KDIsAttackedByContainer(const KDComplexUnit& inAttacker, const KDUnit& inTarget);
bool KDCanConvertUnit(const KDComplexUnit& inConverter, const KDUnit* inTarget);
/// Whether the attacker is in range of the target or a short path ends
/// within range (outPoint: the path's first point, else (0, 0)).
bool KDCanReachTargetInRange(KDComplexUnit& inAttacker, KDUnit* inTarget, GE2DPoint& outPoint);
/// 0 no target, 1 or 2: how a unit of the class owned by P treats U.
int32_t KDClassifyTargetForClass(const KDUnit& inUnit, const KDPlayer* inPlayer, int32_t inClassIndex, bool inForced,
                                 bool inDeadAllowed);
/// Whether the healer may heal the patient now.
bool KDCanHealUnit(const KDComplexUnit* inHealer, const KDComplexUnit* inPatient);

/// The weights row the unit's search uses: 0 melee, 2 when its sight is
/// shorter than its range, else 1.
int32_t KDGetTargetingRow(const KDComplexUnit& inUnit);
/// The ten weights of the row (all 0 while the table is not loaded).
std::array<int32_t, 10> KDGetTargetingWeights(int32_t inRow);

/// The chosen target of an idle or guarding unit, or null.
KDUnit* KDSearchForTarget(KDComplexUnit& inUnit);
/// The scored walk along the world's x-ordered unit list.
KDUnit* KDFindBestTargetInList(KDComplexUnit& inUnit, int32_t inRefX, int32_t inRefY, float inRangeFactor);
/// The area search around the reference tile.
KDUnit* KDFindTargetInArea(KDComplexUnit& inUnit, int32_t inRefX, int32_t inRefY, float inRangeFactor);
KDUnit* KDRunTargetSearchInArea(KDComplexUnit& inUnit, const KDTileRect& inBox, int32_t inRefX, int32_t inRefY,
                                float inRangeFactor);
/// The first unit of the square the screen accepts that passes the
/// acceptance rules becomes the goal's target.
bool KDFindNewTargetInSquare(KDFOFindNewTargetScreenBase& inScreen, KDUnitGoal* inGoal, KDComplexUnit& inAttacker,
                             const U2DPoint& inCentre, int32_t inHalfSize, bool inSkipCategory, bool inIgnoreTest);

/// An attack goal lost its target: the target goes on the attacker's ignore
/// list; another part of a multi-part target is taken first, else a unit
/// near the old target (for a gate, near its nearer door part). The new
/// target is handed to the attacker's attack goal.
void KDRetargetAfterLostTarget(KDComplexUnit& inAttacker, KDUnit& inOldTarget);
/// Hands the attack goal inTarget (when it differs), clears the attacker's
/// pursuit, secondary target, pending path and waypoints and starts
/// CheckRange (2013).
void KDAbandonAttackTarget(KDComplexUnit& inAttacker, KDUnitGoal& inGoal, KDUnit& inTarget);

/// The search screen the area search uses: it applies the acceptance rules
/// and the scoring of the list search to each candidate and keeps the best.
class KDScoredTargetSearchScreen : public KDTargetSearchScreen {
 public:
  KDScoredTargetSearchScreen(KDComplexUnit& inSearcher, int32_t inRefX, int32_t inRefY, float inRangeFactor);
  bool Evaluate(KDComplexUnit& inCandidate) override;
  KDUnit* GetBestTarget() const { return mBest; }

  // The search's values, fixed at construction.
  float mRange = 0.0f;        ///< R: attack range by the range factor, tiles
  float mSearchRadius = 0.0f; ///< S: max(R, line of sight), tiles
  float mMinRange = 0.0f;
  float mSpeed = 0.0f;
  int32_t mRow = 1;
  std::array<int32_t, 10> mWeights{};
  float mRefX = -10000.0f;    ///< -10000: measure from the attacker itself
  float mRefY = -10000.0f;
  KDUnit* mBest = nullptr;
  int32_t mBestScore = -100000;
  uint8_t mListWalk = 0;  ///< the list walk's rules: no attacker count, a preferred class taken unchecked

  /// Scores an acceptable candidate; sets mDone when the search may end.
  void Consider(KDUnit& inCandidate);
};

/// Whether T is fair game for A (the rules both searches share); the square
/// search skips the category read with inSkipCategory and always asks
/// whether A can damage T.
/// inNatureAttacks: a unit of nature (player 0) that attacks A is fair game.
bool KDIsAcceptableTarget(KDComplexUnit& inAttacker, KDUnit& inTarget, bool inSquareSearch, bool inSkipCategory,
                          bool inNatureAttacks = false);

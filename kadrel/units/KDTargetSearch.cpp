// Target tests, the scored list and area searches, the square search, the
// reach test, the classification of targets and the heal test.
#include "kadrel/units/KDTargetSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSDummyUnit.h"

namespace {

// The one family that keeps a unit of a projectile kind attackable for ordinary attackers.
constexpr int32_t kkdFamilyMissile = 55;
constexpr int32_t kkdFamilyUnarmed = 17;
constexpr uint32_t kkdSetNeverTarget = 357;
constexpr uint32_t kkdSetNotTargeted = 464;
constexpr int32_t kkdCategoryNeverTarget = 6;
constexpr int32_t kkdClassNeverClassified = 260;
constexpr int32_t kkdClassSearchesWithoutAttack = 1385;
constexpr int32_t kkdKindPlain = 1;
constexpr int32_t kkdKindChain = 25;
constexpr int32_t kkdKindMobileBuilding = 31;
constexpr uint32_t kkdFlagWall = 26;
constexpr uint32_t kkdFlagBuildingLike = 43;
constexpr uint32_t kkdFlagShared45 = 45;
constexpr uint32_t kkdFlagShared50 = 50;
constexpr int32_t kkdReachMethod = 11;
// Upper limit of the cap handed to the path search in KDCanReachTargetInRange, however far the
// target is.
constexpr int32_t kkdReachStepCap = 35;
// Squared distance to a diagonal neighbour (1 + 1), so that a unit with range 1 or less still
// reaches a target on an adjoining corner tile.
constexpr float kkdMinReachSquared = 2.0f;

bool IsProjectileKind(int32_t inKind) { return inKind == 9 || inKind == 11 || inKind == 12 || inKind == 20; }


// A missing player counts as index 0, so ownerless units fall under the same rules as those of
// player 0.
uint32_t IndexOf(const RTSPlayer* inPlayer) { return inPlayer != nullptr ? inPlayer->GetIndex() : 0; }

// Null counts as a marker too. The list walk ends a direction when it meets one.
bool IsMarker(const RTSUnit* inUnit) { return inUnit == nullptr || dynamic_cast<const RTSDummyUnit*>(inUnit) != nullptr; }

RTSUnit* NextInWorld(const RTSUnit* inUnit) { return inUnit->mLink != nullptr ? inUnit->mLink->mNext : nullptr; }
RTSUnit* PreviousInWorld(const RTSUnit* inUnit) { return inUnit->mLink != nullptr ? inUnit->mLink->mPrevious : nullptr; }

// A unit without a complex part or without a tile counts as standing still, which earns it the
// weights for slow and immobile candidates in the scoring.
float MoveSpeedOf(const KDUnit& inUnit) {
  if (inUnit.mComplexUnit == nullptr || inUnit.mTile == nullptr) return 0.0f;
  return inUnit.mComplexUnit->GetMoveSpeed();
}

// Works in 64 bits and caps the result: a difference of 50000 tiles squares to 2500000000, which
// does not fit an int32_t.
int32_t SquaredTileDistance(const U2DPoint& inA, const U2DPoint& inB) {
  const int64_t theDx = static_cast<int64_t>(inA.mX) - inB.mX;
  const int64_t theDy = static_cast<int64_t>(inA.mY) - inB.mY;
  return static_cast<int32_t>(std::min<int64_t>(theDx * theDx + theDy * theDy, INT32_MAX));
}

const KDComplexUnit* CarrierOf(const KDComplexUnit& inUnit) { return inUnit.mContainer; }

}  // namespace

// ------------------------------------------------------------------- tests

bool KDCanAttackUnit(const KDComplexUnit* inAttacker, KDUnitClass* inClass) {
  // The class is asked without a unit here; Consider asks again with the actual candidate.
  if (inClass == nullptr || !inClass->IsAttackable(nullptr)) return false;
  const KDUnitClass* theAttackerClass = inAttacker != nullptr ? inAttacker->mUnitClass : nullptr;
  // List-search attackers may aim at projectile kinds, provided the family table gives them an
  // effect above zero. Other attackers are refused those kinds unless the family is 55.
  if (theAttackerClass != nullptr && theAttackerClass->mAttackType == kkdAttackFamilyListSearch) {
    if (!(KDFamilyTable::GetEffectiveness(inClass->mFamily, kkdAttackFamilyListSearch) > 0.0f)) return false;
  } else if (IsProjectileKind(inClass->mKind) && inClass->mFamily != kkdFamilyMissile) {
    return false;
  }
  return !inClass->IsInUnitSet(kkdSetNeverTarget);
}

// Stricter than KDCanAttackUnit: classes in set 464 may be attacked but are not picked by the
// searches, which come here through KDIsAcceptableTarget.
bool KDCanTargetClass(const KDComplexUnit* inAttacker, KDUnitClass* inClass) {
  return KDCanAttackUnit(inAttacker, inClass) && !inClass->IsInUnitSet(kkdSetNotTargeted);
}

bool KDIsNaturesDeposit(const KDUnit& inUnit) {
  return IndexOf(inUnit.mPlayer) == 0 && inUnit.mResourceType > 0 && inUnit.mUnitClass != nullptr &&
         inUnit.mUnitClass->IsBuilding();
}

// True when the unit that contains the target is itself attacking inAttacker. KDIsAcceptableTarget
// uses this to let a target of player 0 through although player 0's units are otherwise left
// alone.
bool KDIsAttackedByContainer(const KDComplexUnit& inAttacker, const KDUnit& inTarget) {
  if (inAttacker.mUnitClass != nullptr && inAttacker.mUnitClass->mTargetValues.mIgnoresContainers != 0) return false;
  const KDComplexUnit* theContainer = inTarget.mComplexUnit != nullptr ? inTarget.mComplexUnit->mContainer : nullptr;
  if (theContainer == nullptr) return false;
  return KDGoalAimsAt(theContainer->mCurrentGoal, kkdugtAttackUnit, &inAttacker);
}

bool KDCanConvertUnit(const KDComplexUnit& inConverter, const KDUnit* inTarget) {
  KDUnitClass* theClass = inConverter.mUnitClass;
  if (inTarget == nullptr || theClass == nullptr) return false;
  // Either mark is enough: a class that is no priest still converts if its conversion rate is not
  // zero.
  if (theClass->mIsPriest == 0 && theClass->mConversionRate == 0.0f) return false;
  return theClass->CanConvert(&inConverter, inTarget);
}

// Decides whether the attacker can get within reach of the target, by distance alone where that
// settles it and by a path search otherwise. outPoint is a real position only when a path was
// found; a true result without a search leaves it at (0, 0), so callers must not take it as a
// destination unchecked.
bool KDCanReachTargetInRange(KDComplexUnit& inAttacker, KDUnit* inTarget, GE2DPoint& outPoint) {
  if (inTarget == nullptr || inTarget->mTileX == kRTSOffMap) return false;
  // A carried attacker is measured from its carrier's tile.
  const KDComplexUnit* theCarrier = CarrierOf(inAttacker);
  const U2DPoint theStart = theCarrier != nullptr ? U2DPoint{theCarrier->mTileX, theCarrier->mTileY}
                                                  : U2DPoint{inAttacker.mTileX, inAttacker.mTileY};
  U2DPoint theGoal{inTarget->mTileX, inTarget->mTileY};
  // For a target larger than one tile the goal is the footprint tile nearest the attacker, not the
  // target's own tile.
  if (inTarget->mUnitClass != nullptr && inTarget->mUnitClass->mFootprintSize > 1) {
    inAttacker.GetNearestFootprintTile(*inTarget, theGoal.mX, theGoal.mY);
  }
  const float theRange = inAttacker.GetAttackRange();
  // Reach is kept squared: range 5 gives 25, while range 1 is raised from 1 to 2.
  const float theReach = std::max(theRange * theRange, kkdMinReachSquared);
  outPoint = GE2DPoint{0.0f, 0.0f};
  const KDUnitClass* theClass = inAttacker.mUnitClass;
  const bool theMoves = theClass != nullptr && theClass->mMaxVelocity != 0.0f && (theClass->GetTerrainMask() & 3u) != 0;
  // A unit that cannot move gets true here whatever the distance, since no path could help it; its
  // range has to be checked by the caller, as Consider does for row 1.
  if (!theMoves || !(inAttacker.DistanceSquaredTo(*inTarget) > theReach)) return true;
  const bool theTargetCarried = inTarget->mComplexUnit != nullptr && inTarget->mComplexUnit->mContainer != nullptr;
  // No path is sought from inside a carrier or to a carried target, so out of reach means
  // unreachable for both.
  if (theCarrier != nullptr || theTargetCarried) return false;
  auto* theMap = static_cast<KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return false;
  const auto theGrow = static_cast<int32_t>(std::ceil(std::max(inAttacker.GetLineOfSight(), theReach)));
  const int32_t theLast = theMap->GetTilesPerSide() - 1;
  U2DRectangle theBox;
  // The search box spans start and goal with a margin on each side, clamped so that it never names
  // a tile off the map.
  theBox.mLeastX = std::clamp(std::min(theStart.mX, theGoal.mX) - 2 * theGrow, 0, theLast);
  theBox.mGreatestX = std::clamp(std::max(theStart.mX, theGoal.mX) + 2 * theGrow, 0, theLast);
  theBox.mLeastY = std::clamp(std::min(theStart.mY, theGoal.mY) - 2 * theGrow, 0, theLast);
  theBox.mGreatestY = std::clamp(std::max(theStart.mY, theGoal.mY) + 2 * theGrow, 0, theLast);
  // The cap grows with the squared distance. With theGrow 4, a target 3 tiles away along one axis
  // gives 2 * max(9, 8) = 18; at 5 tiles, 2 * 25 = 50 is cut to 35.
  const int32_t theCap =
      static_cast<int32_t>(std::min<int64_t>(2 * std::max<int64_t>(SquaredTileDistance(theStart, theGoal), 2 * theGrow),
                                             kkdReachStepCap));
  auto* theModifier = new KDAIBPGModifierEnemyIsAttackableByUnit(&inAttacker, inTarget->mComplexUnit, theRange);
  std::vector<U2DPoint> thePath;
  gPathManager.FindGraphPathNow(&inAttacker, theMap, theStart, theGoal, theBox, thePath, kkdReachMethod, theCap,
                                theModifier);
  // The modifier is reference counted and is released only after the search that uses it has
  // returned.
  theModifier->Dereference();
  // Fewer than two points means there is no usable path.
  if (thePath.size() < 2) return false;
  // The front of the path is taken as its end on the target's side: it becomes outPoint and its
  // distance to the goal tile is what counts. The path may stop short of the target as long as
  // that distance is within reach.
  outPoint = GE2DPoint{static_cast<float>(thePath.front().mX), static_cast<float>(thePath.front().mY)};
  return static_cast<float>(SquaredTileDistance(thePath.front(), theGoal)) <= theReach;
}

// Sorts a unit into 0, 1 or 2 for an asking player and class. The rules run in order and the first
// match answers, so moving one changes results: the exclusions that give 0 come first, then the
// cases for 1, then two last exclusions, and whatever is left is 2. A null player skips the
// ownership rules and an unknown class index skips those of the asking class.
int32_t KDClassifyTargetForClass(const KDUnit& inUnit, const KDPlayer* inPlayer, int32_t inClassIndex, bool inForced,
                                 bool inDeadAllowed) {
  KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr || theClass->mTargetValues.mNeverClassified != 0 ||
      theClass->mClassID == kkdClassNeverClassified) {
    return 0;
  }
  const KDComplexUnit* theComplex = inUnit.mComplexUnit;
  const bool theDead = inUnit.mHitPoints <= 0;
  // A dead unit is refused here only while it is dying or rotting, or when it has no complex part
  // to ask. Kind 1 passes regardless.
  if (theDead && !inDeadAllowed && theClass->mKind != kkdKindPlain) {
    if (theComplex == nullptr) return 0;
    const int32_t theAction = theComplex->mActionID;
    if (theAction == kkdaidDying || theAction == kkdaidResourcesRotting || theAction == kkdaidUnitRotting) return 0;
  }
  const bool theOwned = inPlayer != nullptr && inUnit.mPlayer == inPlayer;
  // Where dead units are allowed, the player's own dead are still left out.
  if (theDead && inDeadAllowed && theOwned) return 0;
  // For classes with the height check, a unit above the ground elevation of its tile is refused;
  // one level with it passes.
  if (theClass->mTargetValues.mHeightCheck != 0 && theComplex != nullptr) {
    const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inUnit.mTileX, inUnit.mTileY) : nullptr;
    if (theTile != nullptr && theComplex->GetPosition().z > theTile->GetElevation()) return 0;
  }
  const bool theBuilding = theClass->IsBuilding() || theClass->TestFlag(kkdFlagBuildingLike);
  // Hidden buildings are withheld from human players who do not own them; for a computer player
  // the rules below go on to decide.
  if (theBuilding && inUnit.IsHidden() && inPlayer != nullptr && inPlayer->IsHuman() && !theOwned) return 0;
  KDUnitClass* const theAsking = KDGetUnitClass(inClassIndex);
  // A negative set number means that the asking class excludes nothing, so it must be tested
  // before the cast to unsigned.
  if (theAsking != nullptr && theAsking->mTargetValues.mExcludedTargetSet >= 0 &&
      theClass->IsInUnitSet(static_cast<uint32_t>(theAsking->mTargetValues.mExcludedTargetSet))) {
    return 0;
  }
  if (inPlayer != nullptr) {
    const bool theAllied = inPlayer->GetStance(IndexOf(inUnit.mPlayer)) == 0;
    // The -1 keeps units without a complex part from matching behavior 0 below.
    const int32_t theBehavior = theComplex != nullptr ? theComplex->mTargetState.mBehaviorValue : -1;
    if ((inForced || (!theOwned && !theAllied)) && theBehavior == 0) return 1;
    const bool theMoves = theComplex != nullptr && theComplex->GetMoveSpeed() > 0.0f;
    // Kind 31 is exempt, so a player's own moving unit of that kind is not answered with 1 here
    // and can still reach the shared-flag test further down.
    if ((inForced || theOwned || theAllied) && theMoves && theClass->mKind != kkdKindMobileBuilding) return 1;
    if (theClass->mFamily == kkdFamilyUnarmed && !(inUnit.GetAttackDamage() > 0.0f)) return 1;
  }
  if (theAsking != nullptr && theAsking->mKind == kkdKindChain && theClass->TestFlag(kkdFlagWall)) return 0;
  // Both classes must carry the same flag: 45 on one and 50 on the other does not exclude the
  // unit.
  if (theAsking != nullptr && theOwned && theClass->mKind == kkdKindMobileBuilding &&
      ((theClass->TestFlag(kkdFlagShared45) && theAsking->TestFlag(kkdFlagShared45)) ||
       (theClass->TestFlag(kkdFlagShared50) && theAsking->TestFlag(kkdFlagShared50)))) {
    return 0;
  }
  return 2;
}

bool KDCanHealUnit(const KDComplexUnit* inHealer, const KDComplexUnit* inPatient) {
  if (inHealer == nullptr || inPatient == nullptr || inHealer->mClassUpgrade == nullptr ||
      inHealer->mUnitClass == nullptr || inPatient->mUnitClass == nullptr) {
    return false;
  }
  const KDUpgradeTargetValues& theHealer = inHealer->mClassUpgrade->mTargetValues;
  // Set 0 marks a unit that heals nobody.
  if (theHealer.mPatientUnitSet == 0) return false;
  if (inHealer == inPatient || !inPatient->IsHealable()) return false;
  const int32_t theMaximum = inPatient->GetMaxHitPoints();
  // The share of hit points left must not exceed the healer's threshold: with a threshold of 0.9,
  // a patient at 95 of 100 is refused and one at 90 or less goes on to the next tests.
  const float theRatio = static_cast<float>(inPatient->mHitPoints) / static_cast<float>(theMaximum);
  if (theRatio > inHealer->mUnitClass->mHealThreshold) return false;
  if (!KDPlayersHaveMutualStanceZero(inHealer->GetOwner(), inPatient->GetOwner())) return false;
  // A patient already in another healer's care is refused, while its present healer still passes
  // when the test is repeated.
  if (inPatient->mCareUnit != nullptr && inPatient->mCareUnit != inHealer) return false;
  if (!inPatient->mUnitClass->IsInUnitSet(static_cast<uint32_t>(theHealer.mPatientUnitSet))) return false;
  // A patient without an upgrade record counts as level 0. An equal level is enough to heal.
  const int32_t thePatientLevel =
      inPatient->mClassUpgrade != nullptr ? inPatient->mClassUpgrade->mTargetValues.mLevel : 0;
  return theHealer.mLevel >= thePatientLevel;
}

// ------------------------------------------------------------- acceptance

bool KDIsAcceptableTarget(KDComplexUnit& inAttacker, KDUnit& inTarget, bool inSquareSearch, bool inSkipCategory,
                          bool inNatureAttacks) {
  // The filter shared by the list, area and square searches. It answers only whether a unit may be
  // chosen; distance, line of fire and the path are left to Consider, which the square search does
  // not use.
  const KDPlayer* theOwner = inAttacker.GetOwner();
  KDUnitClass* const theClass = inTarget.mUnitClass;
  if (theOwner == nullptr || theClass == nullptr || inAttacker.mUnitClass == nullptr) return false;
  const bool theEnemy = inTarget.mPlayer != inAttacker.mPlayer && theOwner->IsHostileToward(inTarget.mPlayer);
  // An attacker that attacks everyone needs no hostility, so the square search has to rule out the
  // attacker itself. The list walk begins at its neighbours and does not meet it.
  const bool theEveryone =
      inAttacker.mTargetState.mAttacksEveryone != 0 && (!inSquareSearch || &inTarget != &inAttacker);
  if (!theEnemy && !theEveryone) return false;
  // Units of player 0 pass only when the caller says they attack or when their container attacks
  // the attacker.
  if (IndexOf(inTarget.mPlayer) == 0 && !inNatureAttacks && !KDIsAttackedByContainer(inAttacker, inTarget)) return false;
  if (!inSkipCategory && theClass->GetTargetCategory() == kkdCategoryNeverTarget) return false;
  if (!KDCanTargetClass(&inAttacker, theClass)) return false;
  if (inTarget.IsHidden() || inTarget.mHitPoints <= 0) return false;
  if (!KDIsUnitVisibleToPlayer(inTarget, *theOwner, 1) || theClass->IsExcludedFromSearch(&inTarget)) return false;
  // The square search takes its first hit unscored, so it must ask about damage here. In the other
  // searches only priests are asked, and being able to convert the target is enough; for the rest
  // Consider drops candidates on which the attack has no effect.
  if (inSquareSearch) {
    if (!inAttacker.CanDamageUnit(&inTarget)) return false;
  } else if (inAttacker.mUnitClass->mIsPriest != 0) {
    if (!KDCanConvertUnit(inAttacker, &inTarget) && !inAttacker.CanDamageUnit(&inTarget)) return false;
  }
  // The ignore list counts only for attackers that have its flag set, even though Consider adds to
  // it without looking at the flag.
  return inAttacker.mTargetState.mUsesIgnoreList == 0 || !inAttacker.IsIgnoredTarget(&inTarget);
}

// ----------------------------------------------------------------- scoring

int32_t KDGetTargetingRow(const KDComplexUnit& inUnit) {
  // Row 0 is for melee classes, row 2 for units whose range exceeds their sight, row 1 for the
  // rest: sight 6 with range 8 gives 2, sight 8 with range 8 gives 1.
  if (inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mTargetValues.mMelee != 0) return 0;
  return inUnit.GetLineOfSight() < inUnit.GetAttackRange() ? 2 : 1;
}

std::array<int32_t, 10> KDGetTargetingWeights(int32_t inRow) {
  const std::array<int32_t, KDAIUnitTargetingTable::kWeights>* theRow = KDAIUnitTargetingTable::Get(inRow);
  // An unknown row leaves every weight at zero.
  std::array<int32_t, 10> theWeights{};
  if (theRow != nullptr) std::copy(theRow->begin(), theRow->end(), theWeights.begin());
  return theWeights;
}

KDScoredTargetSearchScreen::KDScoredTargetSearchScreen(KDComplexUnit& inSearcher, int32_t inRefX, int32_t inRefY,
                                                       float inRangeFactor)
    : KDTargetSearchScreen(inSearcher) {
  // The factor stretches the attack range but not the sight: range 4 with factor 1.5 and sight 5
  // searches a radius of 6.
  mRange = inSearcher.GetAttackRange() * inRangeFactor;
  mSearchRadius = std::max(mRange, inSearcher.GetLineOfSight());
  mMinRange = inSearcher.mUnitClass != nullptr ? inSearcher.mUnitClass->mMinRange : 0.0f;
  mSpeed = inSearcher.GetMoveSpeed();
  mRow = KDGetTargetingRow(inSearcher);
  mWeights = KDGetTargetingWeights(mRow);
  // The reference point is stored only when it differs from the searcher's own tile; otherwise the
  // members keep their initial values.
  if (inRefX != inSearcher.mTileX || inRefY != inSearcher.mTileY) {
    mRefX = static_cast<float>(inRefX);
    mRefY = static_cast<float>(inRefY);
  }
}

// Callback of the area search. It returns true only when the candidate is the best one after being
// considered, so units that are acceptable but score lower count as refused.
bool KDScoredTargetSearchScreen::Evaluate(KDComplexUnit& inCandidate) {
  // Nature's animals are left alone until they attack the searcher.
  const bool theAttacking = KDGoalAimsAt(inCandidate.mCurrentGoal, kkdugtAttackUnit, &mSearcher);
  if (IndexOf(inCandidate.mPlayer) == 0 && !theAttacking) return false;
  if (!KDIsAcceptableTarget(mSearcher, inCandidate, false, false, theAttacking)) return false;
  Consider(inCandidate);
  return mBest == &inCandidate;
}

// Weighs one accepted candidate against the best so far. The tests run from cheap to costly,
// distance and effect first and the path search last, so that a path is sought only for a
// candidate that would win. Expects a candidate that passed KDIsAcceptableTarget, since the
// classes are used without null tests.
void KDScoredTargetSearchScreen::Consider(KDUnit& inCandidate) {
  KDComplexUnit& theSearcher = mSearcher;
  const float theDistance = KDGetSquaredDistanceToTarget(theSearcher, &inCandidate, mRefX, mRefY);
  KDUnitClass* const theClass = inCandidate.mUnitClass;
  const float theEffect = theClass->IsAttackable(&inCandidate)
                              ? KDFamilyTable::GetEffectiveness(theClass->mFamily, theSearcher.mUnitClass->mAttackType)
                              : 0.0f;
  // All distances are squared, so the limits are squared as well. A candidate exactly at the
  // minimum range or at the search radius stays in.
  if (!(theDistance <= mSearchRadius * mSearchRadius) || theDistance < mMinRange * mMinRange || !(theEffect > 0.0f)) {
    return;
  }
  // In row 1 sight is at least the attack range, so the radius can take in units that an immobile
  // searcher could never hit. KDCanReachTargetInRange would not catch them, as it returns true for
  // units that cannot move.
  if (mSpeed == 0.0f && mRow == 1 && !(theDistance < mRange * mRange)) return;
  if (theSearcher.mUnitClass->mTargetValues.mIgnoresObstacles == 0) {
    KDUnit* theBlocker = nullptr;
    int32_t theX = 0;
    int32_t theY = 0;
    if (KDIsLineOfFireBlocked(theSearcher, inCandidate, theBlocker, theX, theY)) return;
  }
  const std::array<int32_t, 10>& w = mWeights;
  // A candidate of the preferred class is taken without scoring; the list
  // walk ends there and then, the area search once few attack it.
  const bool thePreferred = theClass->mClassID == w[5];
  // In the list walk the preferred class skips the reach test too, not just the scoring.
  if (thePreferred && mListWalk != 0) {
    mBest = &inCandidate;
    mDone = 1;
    return;
  }
  int32_t theScore = 0;
  if (inCandidate.mComplexUnit != nullptr &&
      KDGoalAimsAt(inCandidate.mComplexUnit->mCurrentGoal, kkdugtAttackUnit, &theSearcher)) {
    theScore += w[0];
  }
  if (theDistance <= mRange * mRange) theScore += w[2];
  // The searcher's damage is rounded before the comparison: 4.5 becomes 5, so a candidate with 4.8
  // still earns the weight.
  if (inCandidate.GetAttackDamage() < static_cast<float>(KDRoundHalfUp(theSearcher.GetAttackDamage()))) theScore += w[4];
  const float theSpeed = MoveSpeedOf(inCandidate);
  if (theSpeed < mSpeed) theScore += w[3];
  // Adds to the weight above: for a searcher that moves, an immobile candidate earns both w[3] and
  // w[8].
  if (theSpeed == 0.0f) theScore += w[8];
  // A candidate on the searcher's own point would divide by zero: the
  // nearness term stops growing at a quarter tile.
  const float theDivisor = std::max(theDistance, kkdNearestScoreMinDistanceSquared);
  // Nearness falls with the squared distance: with w[7] at 20, a candidate 2 tiles away gets 20 /
  // 4 = 5 and one 4 tiles away 1.25, rounded to 1.
  theScore += KDRoundHalfUp(static_cast<float>(w[7]) / theDivisor);
  theScore += KDRoundHalfUp(static_cast<float>(w[6]) * theEffect);
  // A preferred candidate replaces the best one whatever the score, but is stored with score 0.
  // While the area search goes on, any later candidate scoring above 0 can therefore displace it.
  if (thePreferred) theScore = 0;
  // An equal score does not replace the best, so the candidate met first wins a tie.
  if (!thePreferred && theScore <= mBestScore) return;
  GE2DPoint thePoint;
  // An unreachable candidate is put on the ignore list, which spares attackers that use the list
  // another path search for it. The best found so far stays.
  if (!KDCanReachTargetInRange(theSearcher, &inCandidate, thePoint)) {
    theSearcher.AddIgnoredTarget(&inCandidate);
    return;
  }
  mBest = &inCandidate;
  mBestScore = theScore;
  // Enough: a good target that few attack already; one that three or more
  // attack is kept while the search looks for a less crowded one.
  const int32_t theAttackers = inCandidate.mComplexUnit != nullptr ? inCandidate.mComplexUnit->mAttackerCount : 0;
  // The crowd limit holds only for the area search; the list walk stops at any reachable candidate
  // that scores w[9] or more. A candidate without a complex part counts as having no attackers.
  if ((mListWalk != 0 || theAttackers < kkdCrowdedTargetAttackers) && (thePreferred || theScore >= w[9])) mDone = 1;
}

// --------------------------------------------------------------- searches

KDUnit* KDSearchForTarget(KDComplexUnit& inUnit) {
  // The attack type picks the search: one type walks the world's unit list, all others search a
  // box of tiles. Both start from the unit's own tile with an unscaled range.
  if (inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mAttackType == kkdAttackFamilyListSearch) {
    return KDFindBestTargetInList(inUnit, inUnit.mTileX, inUnit.mTileY, 1.0f);
  }
  return KDFindTargetInArea(inUnit, inUnit.mTileX, inUnit.mTileY, 1.0f);
}

// Walks the linked list of units outward from inUnit in both directions and lets the screen keep
// the best. The unit must be linked into the world and have an attack above zero; otherwise the
// result is null.
KDUnit* KDFindBestTargetInList(KDComplexUnit& inUnit, int32_t inRefX, int32_t inRefY, float inRangeFactor) {
  if (inUnit.mUnitClass == nullptr || inUnit.mLink == nullptr || !(inUnit.GetAttackDamage() > 0.0f)) return nullptr;
  KDScoredTargetSearchScreen theSearch(inUnit, inRefX, inRefY, inRangeFactor);
  // Must be set before the first candidate, because it changes how Consider treats the preferred
  // class and when it stops.
  theSearch.mListWalk = 1;
  // Four tiles of slack beyond the radius: with radius 6 the limit is 100, so a unit 10 tiles away
  // in x is still visited and one 11 away ends that direction.
  const float theStop = (theSearch.mSearchRadius + 4.0f) * (theSearch.mSearchRadius + 4.0f);
  auto theInReach = [&](const RTSUnit* inOther) {
    // Only x is compared, and the first unit beyond the limit ends its direction for good. That
    // finds every candidate only while the list is ordered by x; y is left to the distance test in
    // Consider.
    const float theDx = static_cast<float>(inRefX - inOther->mTileX);
    return !IsMarker(inOther) && !(theDx * theDx > theStop);
  };
  RTSUnit* theForward = NextInWorld(&inUnit);
  RTSUnit* theBackward = PreviousInWorld(&inUnit);
  auto theVisit = [&](RTSUnit*& ioAt, RTSUnit* (*inStep)(const RTSUnit*)) {
    if (ioAt == nullptr) return;
    if (!theInReach(ioAt)) {
      ioAt = nullptr;
      return;
    }
    // A list entry that is no KDUnit is stepped over without ending the walk.
    auto* theCandidate = dynamic_cast<KDUnit*>(ioAt);
    ioAt = inStep(ioAt);
    if (theCandidate != nullptr && KDIsAcceptableTarget(inUnit, *theCandidate, false, false)) {
      theSearch.Consider(*theCandidate);
    }
  };
  // The two directions take turns, so units on both sides are met at a similar pace. The flag is
  // tested between the turns so that a finished search does not consider one more unit.
  while ((theForward != nullptr || theBackward != nullptr) && theSearch.mDone == 0) {
    theVisit(theForward, &NextInWorld);
    if (theSearch.mDone != 0) break;
    theVisit(theBackward, &PreviousInWorld);
  }
  return theSearch.GetBestTarget();
}

KDUnit* KDFindTargetInArea(KDComplexUnit& inUnit, int32_t inRefX, int32_t inRefY, float inRangeFactor) {
  const KDUnitClass* theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return nullptr;
  const float theSecondAttack =
      inUnit.mClassUpgrade != nullptr ? inUnit.mClassUpgrade->mTargetValues.mSecondAttack : 0.0f;
  // A unit without attack damage still searches if it has a second attack or is of class 1385; the
  // list search makes no such exception.
  if (!(inUnit.GetAttackDamage() > 0.0f) && theSecondAttack == 0.0f &&
      theClass->mClassID != kkdClassSearchesWithoutAttack) {
    return nullptr;
  }
  // Rounded up so that the box covers the whole radius: sight 6.5 gives a half size of 7, a box of
  // 15 by 15 tiles. The screen trims it to the circle.
  const auto theHalf = static_cast<int32_t>(
      std::ceil(std::max(inUnit.GetAttackRange() * inRangeFactor, inUnit.GetLineOfSight())));
  const KDTileRect theBox{inRefX - theHalf, inRefX + theHalf, inRefY - theHalf, inRefY + theHalf};
  return KDRunTargetSearchInArea(inUnit, theBox, inRefX, inRefY, inRangeFactor);
}

// Runs the scored screen over a given box. The gathered list is only needed by the gather
// functions; the result is the screen's best target, null when no candidate was taken.
KDUnit* KDRunTargetSearchInArea(KDComplexUnit& inUnit, const KDTileRect& inBox, int32_t inRefX, int32_t inRefY,
                                float inRangeFactor) {
  if (inUnit.mUnitClass == nullptr) return nullptr;
  KDScoredTargetSearchScreen theScreen(inUnit, inRefX, inRefY, inRangeFactor);
  std::vector<KDUnit*> theAccepted;
  // Melee units gather by distance from their exact position. The others gather around a tile,
  // which is the carrier's while they are carried.
  if (inUnit.mUnitClass->mTargetValues.mMelee != 0) {
    KDGatherTargetCandidatesByDistance(inUnit.GetPosition2D(), {inUnit.mTileX, inUnit.mTileY}, inBox, theAccepted,
                                       theScreen);
  } else {
    const KDComplexUnit* theCarrier = CarrierOf(inUnit);
    const U2DPoint theCentre = theCarrier != nullptr ? U2DPoint{theCarrier->mTileX, theCarrier->mTileY}
                                                     : U2DPoint{inUnit.mTileX, inUnit.mTileY};
    KDGatherTargetCandidates(theCentre, inBox, theAccepted, theScreen);
  }
  return theScreen.GetBestTarget();
}

// Takes the first acceptable unit in the order in which they were collected, without scoring or a
// path test, and points the goal at it. When it returns false the goal is unchanged.
bool KDFindNewTargetInSquare(KDFOFindNewTargetScreenBase& inScreen, KDUnitGoal* inGoal, KDComplexUnit& inAttacker,
                             const U2DPoint& inCentre, int32_t inHalfSize, bool inSkipCategory, bool inIgnoreTest) {
  (void)inIgnoreTest;  // the ignored-target list is read through the attacker's own flag
  std::vector<KDUnit*> theUnits;
  const KDTileRect theRect{inCentre.mX - inHalfSize, inCentre.mX + inHalfSize, inCentre.mY - inHalfSize,
                           inCentre.mY + inHalfSize};
  // inScreen filters while collecting; the acceptance test then runs on what it let through.
  KDCollectUnitsInTileRectangle(theRect, theUnits, inScreen, true);
  for (KDUnit* theUnit : theUnits) {
    if (!KDIsAcceptableTarget(inAttacker, *theUnit, true, inSkipCategory)) continue;
    KDAttackGoalSetTarget(&inAttacker, inGoal, theUnit);
    return true;
  }
  return false;
}

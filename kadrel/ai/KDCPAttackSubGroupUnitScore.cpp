// The attack subgroup unit controller's target choice: the score, the threat
// score, the two-pass best-target search, pick or keep, the attack test and
// the stance and super-siege choices.
#include <algorithm>
#include <cmath>
#include <set>

#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {
// Picks the unit that one subgroup unit attacks and hands out the order for it. PickOrKeepTarget
// drives the path: FindBestTarget ranks the subgroup's records by ScoreTarget, which folds the
// threat score, the distance and the class traits into one number, then tests the leading
// candidates for range, line of fire and reach. A score of exactly 0 means that the record is no
// target, while a negative score still ranks. Rejected units go on the unit's ignored list, which
// CanAttack and later searches read. The super-siege step has to follow SetTarget, because it
// measures the distance to the stored target.
constexpr int32_t kScoreSiegeKind = 10;
constexpr int32_t kScoreHeroKind = 20;
constexpr int32_t kScoreWorkerKind = 3;
constexpr int32_t kScoreGateKind = 25;
constexpr uint32_t kScoreEarlyGame = 720000;  ///< game ms
constexpr int32_t kScoreRushState = 2002;

const KDUnitClass* ScoreClass(const KDComplexUnit* inUnit) { return inUnit != nullptr ? inUnit->mUnitClass : nullptr; }

// The upgrade record's attack replaces the class's base attack when there is a record. The class
// is read without a test, so callers check mUnitClass first.
float ScoreUpgradeAttack(const KDComplexUnit& inUnit) {
  return inUnit.mClassUpgrade != nullptr ? inUnit.mClassUpgrade->mAttack : static_cast<float>(inUnit.mUnitClass->mBaseAttack);
}

float ScoreMinRange(const KDComplexUnit& inUnit) { return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mMinRange : 0.0f; }

bool ScoreIsBuilding(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->IsBuilding();
}

// A building is idle only when both its present attack damage and its class's base attack are 0. A
// null record or unit is not idle.
bool ScoreIsIdleBuilding(const KDCPASTargetUnit* inRecord) {
  const KDComplexUnit* const theUnit = inRecord != nullptr ? inRecord->GetUnit() : nullptr;
  return theUnit != nullptr && ScoreIsBuilding(*theUnit) && !(theUnit->GetAttackDamage() != 0.0f) &&
         theUnit->mUnitClass->mBaseAttack == 0;
}

// Looks for inB's kind in inA's list. Kind 0 never matches, even if the list holds a 0.
bool ScoreStrongAgainst(const KDUnitClass& inA, const KDUnitClass& inB) {
  const int32_t k = KDCPAIValues(inB).mAIKind;
  return k != 0 && std::find(KDCPAIValues(inA).mStrongAgainst.begin(), KDCPAIValues(inA).mStrongAgainst.end(), k) !=
                       KDCPAIValues(inA).mStrongAgainst.end();
}

bool ScoreIsAttackGoalOn(const KDUnitGoal* inGoal, const KDUnit* inTarget) {
  return inGoal != nullptr && inGoal->mGoalType == kkdugtAttackUnit && inGoal->GetTargetUnit() == inTarget;
}

// The town that FindTownForPoint returns does not settle it: that town must also contain the
// unit's tile.
bool ScoreInOwnersTown(const KDPlayer* inPlayer, const KDComplexUnit& inUnit) {
  if (inPlayer == nullptr) return false;
  U2DPoint theTownPoint{0, 0};
  const U2DPoint theTile{inUnit.mTileX, inUnit.mTileY};
  const KDTown* const theTown = inPlayer->FindTownForPoint(theTile, theTownPoint);
  return theTown != nullptr && theTown->ContainsPoint(theTile);
}
}  // namespace

// The table takes the target's row first and the unit's row second. A missing unit or class, or a
// class that cannot be attacked, gives 0, and ScoreTarget then returns 0 too.
float KDCPAttackSubGroupUnit::GetToHitChance(const KDCPASTargetUnit& inRecord) const {
  const KDUnitClass* const theTarget = ScoreClass(inRecord.GetUnit());
  const KDUnitClass* const theOwn = ScoreClass(mUnit);
  if (theTarget == nullptr || theOwn == nullptr) return 0.0f;
  if (!KDCanAttackUnit(nullptr, const_cast<KDUnitClass*>(theTarget))) return 0.0f;
  return KDWeaponToHit::Get(theTarget->mToHitRow, theOwn->mToHitRow);
}

// Starts from 5 and adds one weight for each condition that holds. ScoreTarget measures the sum
// against column 9 of the weights.
int32_t KDCPAttackSubGroupUnit::ComputeThreatScore(const KDCPASTargetUnit& inRecord) {
  const KDComplexUnit* const t = inRecord.GetUnit();
  if (mUnit == nullptr || t == nullptr || mUnit->mUnitClass == nullptr || t->mUnitClass == nullptr) return 0;
  const float theRange = mUnit->GetAttackRange();
  // With a line of sight of 8, a range of 2 takes row 0, a range of 8.5 takes row 1 and a range of
  // 9 takes row 2.
  const int32_t theRow = theRange <= 2.0f ? 0 : (mUnit->GetLineOfSight() + 0.5f >= theRange ? 1 : 2);
  const std::array<int32_t, 10> w = KDGetTargetingWeights(theRow);
  int32_t k = 5;
  if (ScoreIsAttackGoalOn(t->GetFrontGoal(0), mUnit)) k += w[0];
  // The tile of the target nearest to the unit: the footprint clamps it.
  const int32_t s = std::max(t->mUnitClass->mFootprintSize, 1);
  // A target at tile 10 with a footprint of 3 covers 10 to 12; a unit at 15 is clamped to 12, so
  // this axis adds 3 squared, or 9, and not 25.
  const int32_t x = std::clamp(mUnit->mTileX, t->mTileX, t->mTileX + s - 1);
  const int32_t y = std::clamp(mUnit->mTileY, t->mTileY, t->mTileY + s - 1);
  int32_t d = (mUnit->mTileX - x) * (mUnit->mTileX - x) + (mUnit->mTileY - y) * (mUnit->mTileY - y);
  // The squared distance divides w[7] below, so it must not be 0 when the unit stands on the
  // footprint. That division drops the fraction: a weight of 30 adds 7 at a squared distance of 4
  // and nothing beyond 30.
  if (d <= 0) d = 1;
  if (static_cast<float>(d) <= theRange * theRange) k += w[2];
  if (t->GetAttackDamage() > mUnit->GetAttackDamage()) k += w[4];
  if (t->GetMoveSpeed() > mUnit->GetMoveSpeed()) k += w[3];
  if (t->GetMoveSpeed() == 0.0f) k += w[8];
  if (!ScoreIsBuilding(*t)) k += w[7] / d;
  const KDUnitClass* const theOwn = mUnit->mUnitClass;
  const float e = KDCanAttackUnit(nullptr, const_cast<KDUnitClass*>(theOwn))
                      ? KDWeaponToHit::Get(theOwn->mToHitRow, theOwn->mToHitRow)
                      : 0.0f;
  k += static_cast<int32_t>(static_cast<float>(w[6]) * e);
  return k;
}

// Early steps mostly add and later ones mostly multiply, so their order matters: a bonus added
// before step 18 is scaled up with the rest, and one added after it would not be.
float KDCPAttackSubGroupUnit::ScoreTarget(const KDCPASTargetUnit& inRecord, bool inUseKindScore) {
  // The base ScoreTargetForKind calls back with false, so this does not recurse further. A kind
  // with its own score overrides that method.
  if (inUseKindScore) return ScoreTargetForKind(inRecord);
  KDComplexUnit* const t = inRecord.GetUnit();
  if (mUnit == nullptr || t == nullptr || mUnit->mUnitClass == nullptr || t->mUnitClass == nullptr) return 0.0f;
  const KDUnitClass& c = *mUnit->mUnitClass;
  const KDUnitClass& tc = *t->mUnitClass;
  // 1-2: the chance to hit.
  const float h = GetToHitChance(inRecord);
  if (h <= 0.0f || ScoreUpgradeAttack(*mUnit) == 0.0f) return 0.0f;
  float s = 9.0f * h;
  // 3: the threat, against the row's own scale (column 9; 0 adds nothing).
  const float theRange = mUnit->GetAttackRange();
  // The row picks the threat weights and also the squared distance at which nearness stops
  // counting: 256 is 16 squared, 400 is 20 squared and 576 is 24 squared.
  int32_t theRow = 2;
  float theScale = 576.0f;
  if (KDCPAIValues(c).mMelee != 0) {
    theRow = 0;
    theScale = 256.0f;
  } else if (mUnit->GetLineOfSight() + 0.5f >= theRange) {
    theRow = 1;
    theScale = 400.0f;
  }
  const int32_t theColumn9 = KDGetTargetingWeights(theRow)[9];
  const auto theThreat = static_cast<float>(ComputeThreatScore(inRecord));
  // The threat earns its full 20 points at three times column 9. With a column of 10, a threat of
  // 15 gives 15 / 30 * 20 = 10. The test also avoids a division by 0.
  if (theColumn9 != 0) s += std::min(theThreat / (3.0f * static_cast<float>(theColumn9)) * 20.0f, 20.0f);
  // 4: nearness.
  const float d2 = mUnit->DistanceSquaredTo(*t);
  // At a squared distance of 100 on the 400 scale q is 0.25, so nearness adds 15. From the scale
  // outwards it adds nothing.
  const float q = std::min(d2 / theScale, 1.0f);
  s += (1.0f - q) * 20.0f;
  // 5-6: worth and damage.
  s += std::min(GetValueRatio(inRecord) * 0.5f, 1.0f) * 8.0f;
  s += GetTargetDamageFraction(inRecord) * 8.0f;
  // 7: the damage it deals against ours.
  const float theOwnDamage = mUnit->GetAttackDamage(), theItsDamage = t->GetAttackDamage();
  // A target that deals twice our damage is clamped to 1.5 and adds 13.5. If either side deals
  // none, the step is left out, which also avoids dividing by 0.
  if (theOwnDamage != 0.0f && theItsDamage != 0.0f) s += 9.0f * std::clamp(theItsDamage / theOwnDamage, 0.01f, 1.5f);
  // 8: counters and experience.
  const float g = GetCounterFactor(inRecord);
  // The counter factor weighs 21 in total. Experience adds a twelfth of a point each, up to 1
  // point at 12.
  s += 12.0f * g + 9.0f * g + std::min(static_cast<float>(t->mExperience) * 0.083333336f, 1.0f);
  // 9: a tower inside one of our player's towns.
  KDComputerPlayer* const thePlayer = mSubGroup != nullptr ? mSubGroup->GetPlayer() : nullptr;
  // The absolute value makes even a negative sum a strong positive one: -10 becomes 150, and so
  // does 10.
  if (KDCPAIValues(tc).mTower != 0 && ScoreInOwnersTown(thePlayer, *t)) s = std::fabs(s) * 15.0f;
  // 10: minimum ranges and support units.
  if (ScoreMinRange(*t) > 1.0f) s += 5.0f;
  if (KDCPAIValues(tc).mHealRate != 0 || KDCPAIValues(tc).mSupportRole != 0) s += 10.0f;
  if (ScoreMinRange(*mUnit) > 1.0f) s += 10.0f;
  // 11: fortifications early in the game or in a rush.
  const uint32_t theNow = KDGetGameClock();
  if (KDCPAIValues(tc).mFortification != 0) {
    const bool theRush = mSubGroup != nullptr && mSubGroup->GetState() == kScoreRushState;
    if (theRush || theNow < kScoreEarlyGame) {
      // The land subgroup's goal tile comes with the land kind: the early
      // clock alone raises the score until then.
      if (theNow < kScoreEarlyGame) {
        // Both branches raise the score: 40 becomes 70, and -40 moves up to -10. Multiplying a
        // negative score by 1.75 would lower it instead.
        s = s >= 0.0f ? s * 1.75f : s * 0.25f;
        // The upgrades' rush flag that raises a half-built fortification in
        // our own town does not exist yet.
      }
    } else if (mSubGroup != nullptr && mSubGroup->mTargetTally.mBuildings > 0) {
      // Subtracting a share of the absolute value lowers the score whatever its sign: 50 becomes
      // 40 and -50 becomes -60.
      s -= 0.2f * std::fabs(s);
    }
  }
  // 12: buildings in their stages 1 to 3 count more; units carry no stage
  // counter yet, so none is in those stages.
  (void)kScoreGateKind;
  // 13-16.
  if (KDCPAIValues(c).mAIKind == kScoreHeroKind && KDCPAIValues(tc).mTower != 0 && KDCPAIValues(tc).mDecoy == 0) s += 40.0f;
  s += 5.0f * static_cast<float>(t->GetCargoCount());
  if (KDCPAIValues(tc).mAIKind == kScoreWorkerKind) s += 8.0f;
  KDPlayer* const theEnemy = mSubGroup != nullptr ? mSubGroup->GetTaskPlayer() : nullptr;
  KDPlayer* const theTargetOwner = t->GetOwner();
  // Units of the player the subgroup is tasked against get the bonus, and so do units of an owner
  // that is not hostile toward that player.
  if (theEnemy != nullptr &&
      (theTargetOwner == theEnemy || (theTargetOwner != nullptr && !theTargetOwner->IsHostileToward(theEnemy)))) {
    s += 10.0f;
  }
  if (KDCPAIValues(tc).mDecoy != 0) s *= 0.25f;
  // 17: idle buildings that do not counter us.
  if (ScoreIsBuilding(*t) && t->GetAttackDamage() == 0.0f && !ScoreStrongAgainst(tc, c)) {
    // Both signs must move down. 50 becomes 20, while -50 becomes -70, or -105 for a
    // fortification.
    if (s >= 0.0f) {
      s *= 0.4f;
    } else {
      s *= KDCPAIValues(tc).mFortification != 0 ? 2.1f : 1.4f;
    }
  }
  // 18: already in range.
  if (d2 <= theRange * theRange) {
    // The factors of this step stack. A siege unit whose mDeployedForm is 0 turns a score of 10
    // into 25 and then into 168.75; a melee unit turns it into 27.5.
    if (KDCPAIValues(c).mDeployedForm == 0) s *= 2.5f;
    if (KDCPAIValues(c).mMelee != 0) {
      s *= 1.1f;
    } else if (s > 0.0f || (c.mMovementDomain & kkdmdWater) != 0) {
      s *= KDCPAIValues(c).mAIKind == kScoreSiegeKind ? 6.75f : 1.4f;
    }
  }
  // 19: crowding.
  if (s != 0.0f && t->mAttackerCount > 0) {
    // Five attackers give 0.34, so a score of 100 falls to 66. This spreads a subgroup's units
    // over several targets.
    float x = 0.068f * static_cast<float>(t->mAttackerCount);
    if (x != 0.0f && (KDCPAIValues(c).mAIKind == kScoreSiegeKind || KDCPAIValues(c).mAIKind == kScoreHeroKind) &&
        d2 <= theRange * theRange) {
      // A siege or hero unit already in range feels half the crowding: with five attackers 100
      // falls only to 83.
      x = 0.5f * x;
    }
    // Fifteen attackers would give 1.02 and turn the sign of the score; the cap leaves at least 2
    // percent of it.
    x = std::min(x, 0.98f);
    s = s > 0.0f ? s * (1.0f - x) : s * (1.0f + x);
    // FindBestTarget skips a score of 0 as no target, so crowding must not end there.
    if (s == 0.0f) s = 1.0f;
  }
  return s;
}

// Tests the unit in its present form first, unless inNotNow rules that out, and then, with
// inDeployForm, the class it would change into. With inNotNow set and inDeployForm clear the
// answer is false.
bool KDCPAttackSubGroupUnit::CanAttack(const KDCPASTargetUnit& inRecord, bool inDeployForm, bool inNotNow) {
  KDComplexUnit* const t = inRecord.GetUnit();
  if (mUnit == nullptr || t == nullptr || mUnit->mUnitClass == nullptr || t->mUnitClass == nullptr) return false;
  if (mUnit->mTileX == kRTSOffMap) return false;
  KDUnitClass* const tc = t->mUnitClass;
  const KDUnitClass& c = *mUnit->mUnitClass;
  const bool theTargetable = KDCanAttackUnit(nullptr, tc);
  // A class with a heal rate passes even though its attack is 0.
  bool ok = theTargetable && KDWeaponToHit::Get(tc->mToHitRow, c.mToHitRow) != 0.0f &&
            (KDCPAIValues(c).mHealRate != 0 || ScoreUpgradeAttack(*mUnit) != 0.0f);
  // No class has an alternate attack class yet.
  bool theResult = false;
  if (!inNotNow && ok) {
    theResult = !mUnit->IsIgnoredTarget(t);
    if (theResult && (tc->mMovementDomain & kkdmdAir) != 0 && KDCPAIValues(c).mMelee != 0) {
      // A melee unit reaches an air target only while their heights differ by at most 1.
      theResult = std::fabs(t->GetPosition().z - mUnit->GetPosition().z) <= 1.0f;
    }
  }
  if (!inDeployForm || theResult) return theResult;
  const KDUnitClass* const d = c.mPackedClass.Get();
  if (d == nullptr || !theTargetable || KDWeaponToHit::Get(tc->mToHitRow, d->mToHitRow) == 0.0f) return false;
  // Tested again because inNotNow skips the first test of the ignored list.
  if (mUnit->IsIgnoredTarget(t)) return false;
  // The deployed class's enabling technology: a class the player has an
  // upgrade record of is available.
  KDPlayer* const theOwner = mUnit->GetOwner();
  return theOwner != nullptr && theOwner->GetClassUpgrade(d->mClassID) != nullptr;
}

// Walks the main target list only, not the secondary one. With inStopAtFirst the result is 0 or 1,
// which is enough to ask whether there is any target.
int32_t KDCPAttackSubGroupUnit::CountAttackableTargets(bool inStopAtFirst, bool inDeployForm, bool inNotNow) {
  if (mSubGroup == nullptr) return 0;
  int32_t theCount = 0;
  for (auto r = mSubGroup->mTargets.rbegin(); r != mSubGroup->mTargets.rend(); ++r) {
    if (!CanAttack(**r, inDeployForm, inNotNow)) continue;
    ++theCount;
    if (inStopAtFirst) break;
  }
  return theCount;
}

// Scores and ranks one list, then takes candidates from the top until one is kept or passes the
// reach tests; the second list is tried only when the first gives none. outPoint stays 0, 0 unless
// a ranged unit must attack from a point in another subsector.
KDCPASTargetUnit* KDCPAttackSubGroupUnit::FindBestTarget(bool inStopAtFirst, U2DPoint& outPoint, uint8_t& ioFlag) {
  outPoint = U2DPoint{0, 0};
  if (mUnit == nullptr || mUnit->mUnitClass == nullptr || mSubGroup == nullptr) return nullptr;
  std::set<uint16_t> theBlocked;
  mTargetSearchResult = -1;
  const KDAIPathSubSector* const theOwnSector = gContinentManager.GetPathSubSectorAtTile(mUnit->mTileX, mUnit->mTileY);
  // A stale target must go before ranking, or the margin below could keep it.
  if (mTarget != nullptr && !IsTargetStillValid()) ReleaseTarget();
  const KDUnitClass& c = *mUnit->mUnitClass;
  const float r = mUnit->GetAttackRange();
  const float theMinimum = c.mMinRange * c.mMinRange;
  const int32_t theBand = KDCPAIValues(c).mMelee != 0 ? 0 : (mUnit->GetLineOfSight() >= r ? 1 : 2);
  std::vector<KDCPASTargetUnit*>* thePasses[2] = {&mSubGroup->mTargets, &mSubGroup->mSecondaryTargets};
  // A hero unit searches the secondary targets first.
  if (KDCPAIValues(c).mAIKind == kScoreHeroKind) std::swap(thePasses[0], thePasses[1]);
  KDCPASTargetUnit* theAccepted = nullptr;
  for (int32_t thePass = 0; thePass < 2 && theAccepted == nullptr; ++thePass) {
    // Highest score first; equal scores keep their insertion order.
    std::vector<std::pair<float, KDCPASTargetUnit*>> theRanked;
    KDCPASTargetUnit* theCurrent = nullptr;
    float theCurrentScore = 0.0f;
    const std::vector<KDCPASTargetUnit*>& theList = *thePasses[thePass];
    for (auto e = theList.rbegin(); e != theList.rend(); ++e) {
      KDComplexUnit* const t = (*e)->GetUnit();
      if (t == nullptr || mUnit->IsIgnoredTarget(t)) continue;
      const float s = ScoreTarget(**e, ioFlag != 0);
      if (s == 0.0f) continue;
      if (t == mTarget) {
        theCurrent = *e;
        theCurrentScore = s;
      }
      // Finds the first entry with a lower score, so ties stay in order: a new 30 goes into 50,
      // 30, 30, 10 just before the 10.
      const auto thePlace = std::upper_bound(theRanked.begin(), theRanked.end(), s,
                                             [](float v, const auto& p) { return v > p.first; });
      theRanked.insert(thePlace, {s, *e});
      if (inStopAtFirst) break;
    }
    // If neither list yields a scored record, mTargetSearchResult stays -1. It becomes 1 once
    // there were candidates, even if all are rejected.
    if (theRanked.empty()) continue;
    while (!theRanked.empty() && theAccepted == nullptr) {
      size_t theIndex = 0;
      KDCPASTargetUnit* theChosen = theRanked[0].second;
      const float theBestScore = theRanked[0].first;
      // An idle building at the top gives way to the best-scored target that is not idle, whatever
      // the gap between them, unless the current target is idle too.
      if (ScoreIsIdleBuilding(theChosen)) {
        if (theCurrent == nullptr || !ScoreIsIdleBuilding(theCurrent)) {
          for (size_t i = 1; i < theRanked.size(); ++i) {
            if (!ScoreIsIdleBuilding(theRanked[i].second)) {
              theIndex = i;
              theChosen = theRanked[i].second;
              break;
            }
          }
        } else {
          const KDUnitClass* const theBClass = ScoreClass(theChosen->GetUnit());
          const KDUnitClass* const theCClass = ScoreClass(theCurrent->GetUnit());
          // Between two idle buildings the unit changes only from a fortification to something
          // else, and only for a lead of at least 28: from 40 it leaves for 68 but stays for 67.
          if (KDCPAIValues(*theBClass).mFortification != 0 || KDCPAIValues(*theCClass).mFortification == 0 ||
              theCurrentScore + kKeepTargetMargin > theBestScore) {
            theChosen = theCurrent;
          }
        }
      } else if (theCurrent != nullptr && !ScoreIsIdleBuilding(theCurrent) &&
                 theCurrentScore + kKeepTargetMargin > theBestScore) {
        theChosen = theCurrent;
      }
      // Keeping the current target ends the search here, without a new range or path test.
      if (theChosen == nullptr || theChosen == theCurrent) {
        theAccepted = theChosen;
        break;
      }
      if (theChosen != theRanked[theIndex].second) {
        for (size_t i = 0; i < theRanked.size(); ++i) {
          if (theRanked[i].second == theChosen) theIndex = i;
        }
      }
      KDComplexUnit* const t = theChosen->GetUnit();
      bool theReject = false;
      const uint16_t theSector = gContinentManager.GetPathSubSectorIdAtTile(t->mTileX, t->mTileY);
      const float d2 = mUnit->DistanceSquaredTo(*t);
      // Subsector 0 is not treated as a shared place, so it is neither blocked nor looked up.
      if (theSector != 0 && theBlocked.count(theSector) != 0) {
        theReject = true;
      } else if (d2 < 2.0f * r * r) {
        KDUnit* theBlocker = nullptr;
        int32_t bx = 0, by = 0;
        // Rejects an immobile target just out of range for band 1, a target inside the minimum
        // range, and one behind an obstacle when the unit has no indirect fire.
        if ((t->GetMoveSpeed() == 0.0f && theBand == 1 && d2 >= r * r) || d2 < theMinimum ||
            (KDCPAIValues(c).mIndirectFire == 0 && KDIsLineOfFireBlocked(*mUnit, *t, theBlocker, bx, by) &&
             theBlocker != t)) {
          theReject = true;
        }
      }
      if (!theReject) {
        mSubGroup->AddIssuedOrders(1);
        GE2DPoint thePath{0.0f, 0.0f};
        if (!KDCanReachTargetInRange(*mUnit, t, thePath)) {
          theReject = true;
          // One failed path test rules out the whole subsector for this search, which saves a path
          // test for each further target there.
          if (theSector != 0) theBlocked.insert(theSector);
        } else {
          const U2DPoint p{static_cast<int32_t>(thePath.x), static_cast<int32_t>(thePath.y)};
          const KDAIPathSubSector* const b = gContinentManager.GetPathSubSectorAtTile(t->mTileX, t->mTileY);
          const KDAIPathSubSector* const theQ =
              p.mX != 0 || p.mY != 0 ? gContinentManager.GetPathSubSectorAtTile(p.mX, p.mY) : nullptr;
          if (b == nullptr) {
            // Off the analysed map: reachable as the path test says.
          } else if (b == theOwnSector || (p.mX == 0 && p.mY == 0) || theQ == nullptr || theQ == b) {
          } else if (KDCPAIValues(c).mMelee == 0) {
            const float px = static_cast<float>(p.mX - t->mTileX), py = static_cast<float>(p.mY - t->mTileY);
            // A ranged unit may stop in another subsector if the point is near enough: with a
            // range of 8, an offset of 8, 8 gives 128 and just passes. A melee unit is refused in
            // that case.
            if (px * px + py * py <= 2.0f * r * r) {
              outPoint = p;
            } else {
              theReject = true;
            }
          } else {
            theReject = true;
          }
        }
      }
      if (!theReject) {
        theAccepted = theChosen;
        break;
      }
      // The rejected unit also drops out of later searches while it is on the ignored list. Each
      // round accepts a target or removes one entry, so the loop ends.
      mUnit->AddIgnoredTarget(t);
      theRanked.erase(theRanked.begin() + static_cast<std::ptrdiff_t>(theIndex));
    }
    mTargetSearchResult = 1;
  }
  return theAccepted;
}

// Returns whether the unit holds a target afterwards. A search without a result leaves the old
// target in place.
bool KDCPAttackSubGroupUnit::PickOrKeepTarget() {
  uint8_t theFlag = 0;
  U2DPoint thePoint{0, 0};
  KDCPASTargetUnit* const theBest = FindBestTarget(false, thePoint, theFlag);
  if (theBest == nullptr || mUnit == nullptr || mSubGroup == nullptr) return mTarget != nullptr;
  KDComplexUnit* const t = theBest->GetUnit();
  // The unit is already carrying out this attack, so no second order is given.
  if (t == mTarget && ScoreIsAttackGoalOn(mUnit->GetFrontGoal(0), t)) return true;
  ReleaseTarget();
  SetTarget(t);
  // The kind-40 ability toggle waits for civilization power 81.
  UpdateStance(true);
  UpdateSuperSiege(true);
  mSubGroup->OrderUnitToAttack(this, t, thePoint, theFlag != 0);
  return mTarget != nullptr;
}

void KDCPAttackSubGroupUnit::UpdateStance(bool inActive) {
  if (!inActive || mSubGroup == nullptr || mSubGroup->GetState() != 3000 || mSubGroup->mTargets.empty() ||
      mCanUseStance == 0) {
    return;
  }
  // The unit stances of technology kind 48 come with the stances; the draw
  // is kept so that peers stay in step once they do.
  if (mAttackOutcome != 1) (void)KDCPASGRandomFloat();
}

// Works out the wanted mode and toggles only on a difference. When a condition fails the wanted
// mode is off, so a call with false switches super-siege off.
void KDCPAttackSubGroupUnit::UpdateSuperSiege(bool inActive) {
  if (mUnit == nullptr) return;
  bool theWanted = false;
  if (inActive && mSubGroup != nullptr && mSubGroup->GetState() == 3000 && !mSubGroup->mTargets.empty() &&
      mCanUseSuperSiege != 0 && mAttackOutcome != 1 && mTarget != nullptr) {
    const KDUnitClass& c = *mUnit->mUnitClass;
    // A base range of 10 with a factor of 1.2 and a bonus of 1 gives 13, compared below as 169.
    const float theBase = mUnit->mClassUpgrade != nullptr
                              ? c.mBaseRange * mUnit->mClassUpgrade->mRangeFactor + mUnit->mClassUpgrade->mRangeBonus
                              : c.mBaseRange;
    // The draw passes from about 0.357 upwards, so in roughly 64 of 100 cases. It is made only
    // when the target is far enough; swapping the two tests would change the number of
    // synchronized draws.
    theWanted = mUnit->DistanceSquaredTo(*mTarget) >= theBase * theBase && 0.7f * KDCPASGRandomFloat() >= 0.25f;
  }
  if ((mUnit->mSuperSiege != 0) != theWanted) mUnit->ToggleSuperSiege();
}

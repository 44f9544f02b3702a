// The calamity analyzer kinds: single targets, two-stage casts, area walks,
// self casts, the resource rubbler, the anti-unit shots, the clustered table
// and the building bomb.
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzers.h"

#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDAIChokePoint.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPASTargetUnit.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPOneTimeObjectAnalyzerBase.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
// The kill count saturates at the cap, so one veteran cannot swamp the other terms: 40 kills with
// a cap of 25 count as 25, and a weight of 0.04 turns that into 1.0 at most.
float AKKills(const KDComplexUnit& inUnit, float inCap) {
  return std::min(static_cast<float>(inUnit.mCombatState.mKillCount), inCap);
}
// The share grows linearly and stops at the full weight once damage reaches the divisor. With a
// divisor of 300 and a weight of 0.3, a unit of 150 damage adds 0.15 and one of 600 still adds
// only 0.3.
float AKDamagePart(const KDComplexUnit& inUnit, float inDivisor, float inWeight) {
  return std::min(inUnit.GetAttackDamage() / inDivisor, 1.0f) * inWeight;
}
int32_t AKTypeCode(const KDUnitClass* inClass) { return KDGetPlayerClassValues(inClass).mUnitType; }
bool AKIsBuilding(const KDUnitClass* inClass) { return inClass != nullptr && const_cast<KDUnitClass*>(inClass)->IsBuilding(); }
// A class that can move on both water and land does not count as naval here; the land bit has to
// be clear.
bool AKIsNaval(const KDUnitClass* inClass) {
  return inClass != nullptr && (inClass->mMovementDomain & kkdmdWater) != 0 && (inClass->mMovementDomain & kkdmdLand) == 0;
}
// Yields 0 without a sub group, so callers can compare type codes without a null check of their
// own.
int32_t AKStatsType(const KDCPAttackSubGroup* inSub) { return inSub != nullptr ? inSub->mStats.mTypeCode : 0; }
// Looks at the front goal only. A unit whose front goal is something else gives null, even if an
// attack is queued behind it.
const KDUnit* AKAttackTarget(const KDComplexUnit& inUnit) {
  const KDUnitGoal* const g = inUnit.GetFrontGoal(0);
  return g != nullptr && g->mGoalType == kkdugtAttackUnit ? g->GetTargetUnit() : nullptr;
}
// Compares the continents under the two units' current tiles, so the answer can change as either
// one moves.
bool AKSameContinent(const KDComplexUnit& inA, const KDComplexUnit& inB) {
  return gContinentManager.GetContinentAtTile(inA.mTileX, inA.mTileY) ==
         gContinentManager.GetContinentAtTile(inB.mTileX, inB.mTileY);
}
// The off-map marker is kept in the x coordinate, so y need not be tested.
bool AKIsOnMap(const KDComplexUnit& inUnit) { return inUnit.mTileX != kRTSOffMap; }
}  // namespace

// Negative morale and time warp --------------------------------------------------------

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerNegativeMorale::FindTarget() {
  float theBest = 0.0f;
  return FindBestTarget(theBest);
}

// Two or more targets always pass. With none or one, the sub group must not outnumber the targets,
// or the controller must be hurt and threatened: one target against one unit passes, one against
// three needs the threat.
bool KDCPASGUProphetCalamityAnalyzerNegativeMorale::IsWorthConsidering() {
  const int32_t t = GetTargetCount();
  if (t > 1) return true;
  return !(t < GetUnitCount() && !mController->IsHurtAndThreatened(0.4f));
}

// A score of 0 means the unit is no candidate, which is why the castability test returns 0 before
// any bonus is added. Kills can bring up to 27 * 0.06 = 1.62, far more than any other fixed weight
// here.
float KDCPASGUProphetCalamityAnalyzerNegativeMorale::ScoreCandidate(const KDComplexUnit* u) {
  if (!IsCastableAt(u)) return 0.0f;
  const KDUnitClass* const c = u->mUnitClass;
  float s = AKKills(*u, 27.0f) * 0.06f;
  if (AKTypeCode(c) == 3) s += 0.18f;
  if (c != nullptr && c->mKind == 21) s += 0.1f;
  if (c != nullptr && c->TestFlag(23)) s += 0.23f;
  if (AKTypeCode(c) == AKStatsType(GetSubGroup())) s += 0.33f;
  s += AttackedControllerBonus(u, 0.18f, 0.23f);
  s += AKDamagePart(*u, 310.0f, 0.32f);
  return s;
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerNegativeMorale::FindBestTarget(float& outBest) {
  return TakeBestCandidate(KDCPASGUPCTargetIsUnitSetScreenBase(this, true), [this](const KDComplexUnit* inUnit) { return ScoreCandidate(inUnit); }, outBest);
}

// The roll alone is worth 0.2025 to 0.45, already above the 0.12 limit. So long as the target's
// own score is not negative, the rejection is reached only when no target was found and s is 0.
float KDCPASGUProphetCalamityAnalyzerNegativeMorale::Evaluate() {
  mRejected = 0;
  const float theBase = KDCPASGRandomFloatInRange(0.45f, 1.0f);
  float x = 0.0f;
  float s = FindBestTarget(x) != nullptr ? theBase * 0.45f + x : 0.0f;
  if (s < 0.12f) s = Reject();
  mScore = s;
  return s;
}

// Three targets are enough whatever the size of the sub group. Below that, the targets must at
// least match the units: two against two passes, two against three does not.
bool KDCPASGUProphetCalamityAnalyzerTimeWarp::IsWorthConsidering() {
  return GetTargetCount() > 2 || GetTargetCount() >= GetUnitCount();
}

float KDCPASGUProphetCalamityAnalyzerTimeWarp::ScoreCandidate(const KDComplexUnit* u) {
  if (!IsCastableAt(u)) return 0.0f;
  const KDUnitClass* const c = u->mUnitClass;
  float s = AKKills(*u, 25.0f) * 0.04f;
  if (AKTypeCode(c) == 3) s += 0.18f;
  if (c != nullptr && c->mKind == 21) s += 0.1f;
  if (c != nullptr && c->TestFlag(23)) s += 0.2f;
  if (AKTypeCode(c) == AKStatsType(GetSubGroup())) s += 0.3f;
  s += AttackedControllerBonus(u, 0.13f, 0.2f);
  s += AKDamagePart(*u, 300.0f, 0.3f);
  return s;
}

// The roll is worth 0.1575 to 0.35, so the 0.5 limit depends on the target: it needs a score of
// 0.15 with the best roll and about 0.34 with the worst. Finding a target is not enough here.
float KDCPASGUProphetCalamityAnalyzerTimeWarp::Evaluate() {
  mRejected = 0;
  const float theBase = KDCPASGRandomFloatInRange(0.45f, 1.0f);
  float x = 0.0f;
  float s = FindBestTarget(x) != nullptr ? x + theBase * 0.35f : 0.0f;
  if (s < 0.5f) s = Reject();
  mScore = s;
  return s;
}

// Gives back the reference that SetSecondTarget may still hold.
KDCPASGUProphetCalamityAnalyzerTwoStage::~KDCPASGUProphetCalamityAnalyzerTwoStage() { SetSecondTarget(nullptr); }

// Holds a counted reference to the second unit. The new unit is referenced and stored before the
// old one is released, so the member never points at a unit whose reference has already been
// dropped. Setting the same unit again leaves the count alone.
void KDCPASGUProphetCalamityAnalyzerTwoStage::SetSecondTarget(KDComplexUnit* inUnit) {
  if (inUnit == mSecondTarget) return;
  if (inUnit != nullptr) inUnit->Reference();
  KDComplexUnit* const theOld = mSecondTarget;
  mSecondTarget = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

// Both stages must be cleared together; otherwise an own unit chosen for an earlier target would
// stay referenced.
void KDCPASGUProphetCalamityAnalyzerTwoStage::ClearTarget() {
  KDCPASGUProphetCalamityAnalyzerBase::ClearTarget();
  SetSecondTarget(nullptr);
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerTwoStage::FindTarget() {
  float x = 0.0f;
  return FindBestTarget(x);
}

// Takes the first entry of the ranking as the best and stores it as the second target. An empty
// ranking returns null and leaves both outBest and the stored second target as they were.
KDComplexUnit* KDCPASGUProphetCalamityAnalyzerTwoStage::TakeBestOwn(const KDCPASGURanking<KDComplexUnit*>& inRanking,
                                                                    float& outBest) {
  if (inRanking.empty()) return nullptr;
  SetSecondTarget(inRanking.begin()->second);
  outBest = inRanking.begin()->first;
  return inRanking.begin()->second;
}

// Scores an enemy together with an own unit and ends up targeting the own unit. With inOwnWeight
// 0.35, a roll of 0.8, an enemy score of 1.0 and an own score of 0.6 give 0.35 + 0.28 + 0.21 =
// 0.84, which passes a limit of 0.8. Both halves are needed: if either search fails, the score is
// 0.
float KDCPASGUProphetCalamityAnalyzerTwoStage::EvaluateTwoStage(float inLow, float inHigh, float inOwnWeight,
                                                                 float inThreshold) {
  mRejected = 0;
  const float theBase = KDCPASGRandomFloatInRange(inLow, inHigh);
  float x = 0.0f, y = 0.0f, s = 0.0f;
  if (FindBestTarget(x) != nullptr) {
    s = x * 0.35f + theBase * 0.35f;
    // FindBestOwnUnit reads mTarget, so it can only run after FindBestTarget has chosen the enemy.
    s = FindBestOwnUnit(y) != nullptr ? y * inOwnWeight + s : 0.0f;
  }
  if (s >= inThreshold) {
    // The own unit replaces the enemy as the target of the cast. The second slot is emptied
    // afterwards; clearing it first would hand null to SetTarget.
    SetTarget(mSecondTarget);
    SetSecondTarget(nullptr);
  } else {
    SetSecondTarget(nullptr);
    s = Reject();
  }
  mScore = s;
  return s;
}

// Teleport ------------------------------------------------------------------------------

bool KDCPASGUProphetCalamityAnalyzerTeleport::IsWorthConsidering() {
  return GetTargetCount() > 2 || GetTargetCount() >= GetUnitCount();
}

// Rates enemies worth sending a unit against. The caster is dereferenced without a null check, so
// one must exist by the time scoring runs.
float KDCPASGUProphetCalamityAnalyzerTeleport::ScoreTarget(const KDComplexUnit* u) {
  if (!IsCastableAt(u)) return 0.0f;
  const KDComplexUnit* const theCaster = GetCaster();
  const KDUnitClass* const c = u->mUnitClass;
  float s = AKKills(*u, 25.0f) * 0.05f;
  if (AKTypeCode(c) == 3) s += 0.2f;
  if (c != nullptr && c->TestFlag(23)) s += 0.25f;
  if (c != nullptr && c->HasCapability(57)) s += 0.15f;
  if (c != nullptr && KDCPAIValues(*c).mIndirectFire != 0 && u->GetAttackRange() > 1.0f) s += 0.18f;
  const float d2 = theCaster->DistanceSquaredTo(*u);
  const float r = 2.0f * theCaster->GetAttackRange();
  if (r <= d2 && r != 0.0f) s += std::clamp(1.0f - r / d2, 0.1f, 1.0f) * 0.35f;
  // Both sides are squared, so no root is needed. The bonus goes to an enemy that already has the
  // caster within its attack range: range 5 and a squared distance of 20 qualify, since 20 <= 25.
  if (d2 <= u->GetAttackRange() * u->GetAttackRange()) s += 0.15f;
  return s;
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerTeleport::FindBestTarget(float& outBest) {
  return TakeBestCandidate(KDCPASGUPCTargetIsUnitSetScreenBase(this, false), [this](const KDComplexUnit* inUnit) { return ScoreTarget(inUnit); }, outBest);
}

// Tries the target tile itself, then searches for room around it. It reads mTargetX and mTargetY,
// so the enemy must have been taken first. The point found is discarded; only whether a place
// exists matters.
bool KDCPASGUProphetCalamityAnalyzerTeleport::CanPlaceNear(const KDComplexUnit& inUnit) {
  if (KDCanUnitStandOnTile(U2DPoint{mTargetX, mTargetY}, &inUnit)) return true;
  GE3DPoint thePoint;
  // The range is cut to whole tiles, 4.7 becoming 4, and the search below raises anything under 1
  // to 1, so a calamity with no range still looks at the surroundings.
  const int32_t theRange = mCalamityClass != nullptr ? static_cast<int32_t>(mCalamityClass->GetKindRange()) : 0;
  return KDFindPlacementNearPoint(inUnit, mTargetX, mTargetY, std::max(theRange, 1), thePoint);
}

// The caster scores 0 and so never moves itself. Units that are not type 3 start at 0.2, while a
// type 3 unit has to earn its score from the other terms and is dropped by FindBestOwnUnit if it
// gets none.
float KDCPASGUProphetCalamityAnalyzerTeleport::ScoreOwnUnit(const KDComplexUnit* m) {
  const KDComplexUnit* const e = mTarget;
  if (e == nullptr || m == nullptr || m == GetCaster()) return 0.0f;
  float s = AKTypeCode(m->mUnitClass) == 3 ? 0.0f : 0.2f;
  if (m->mUnitClass != nullptr && m->mUnitClass->HasCapability(53)) s += 0.15f;
  const float d2 = m->DistanceSquaredTo(*e);
  const float r = 2.0f * m->GetAttackRange();
  if (r <= d2 && r != 0.0f) s += std::clamp(1.0f - r / d2, 0.1f, 1.0f) * 0.35f;
  if (e->mUnitClass != nullptr && m->mUnitClass != nullptr && KDCPPrefersTargetType(*e->mUnitClass, m->mUnitClass->mClassID)) {
    s += 0.3f;
  }
  s += AKDamagePart(*m, 300.0f, 0.35f);
  return s;
}

// Ranks the sub group's units that could hurt the chosen enemy but do not reach it yet. It returns
// null until mTarget is set.
KDComplexUnit* KDCPASGUProphetCalamityAnalyzerTeleport::FindBestOwnUnit(float& outBest) {
  outBest = 0.0f;
  const KDComplexUnit* const e = mTarget;
  const KDCPAttackSubGroup* const theSub = GetSubGroup();
  if (e == nullptr || theSub == nullptr) return nullptr;
  KDCPASGURanking<KDComplexUnit*> theRanking;
  for (auto k = theSub->mUnits.rbegin(); k != theSub->mUnits.rend(); ++k) {
    KDComplexUnit* const m = (*k)->mUnit;
    if (m == nullptr || m->mHitPoints <= 0 || !AKIsOnMap(*m) || m->mUnitClass == nullptr) continue;
    const KDUnitClass& c = *m->mUnitClass;
    // A unit that already reaches the enemy gains nothing from being moved and is skipped: range 6
    // against a squared distance of 25 gives 36 > 25. A unit exactly at its range stays in.
    if (!KDCPCanHurt(&c, *e) || m->GetAttackRange() * m->GetAttackRange() > m->DistanceSquaredTo(*e)) continue;
    if ((*k)->mWeightA < 0.5f || c.TestFlag(23) || AKTypeCode(&c) == 27 || c.mBaseAttack <= 0) continue;
    // CanPlaceNear may run a placement search, so it comes after the plain field tests have
    // thinned the list.
    if (!CanPlaceNear(*m)) continue;
    const float x = ScoreOwnUnit(m);
    if (x != 0.0f) theRanking.emplace(x, m);
  }
  return TakeBestOwn(theRanking, outBest);
}

// The roll brings at most 0.35 of the 0.8 required, so the enemy and own scores, each weighted
// 0.35, must supply the rest: together about 1.29 with the best roll and about 1.64 with the
// worst.
float KDCPASGUProphetCalamityAnalyzerTeleport::Evaluate() { return EvaluateTwoStage(0.65f, 1.0f, 0.35f, 0.8f); }

// Shield battery ---------------------------------------------------------------------------

float KDCPASGUProphetCalamityAnalyzerShieldBattery::ScoreTarget(const KDComplexUnit* u) {
  if (!IsCastableAt(u)) return 0.0f;
  float s = AKKills(*u, 15.0f) * 0.05f;
  const KDUnit* const theAttacked = AKAttackTarget(*u);
  const KDComplexUnit* const theCaster = GetCaster();
  if (theAttacked != nullptr && theAttacked->mComplexUnit != nullptr && theCaster != nullptr &&
      theAttacked->mComplexUnit->GetOwner() == theCaster->GetOwner()) {
    // The attacked unit may belong to the same player but to another sub group. The lookup then
    // finds no controller and no bonus is given.
    const KDCPAttackSubGroupUnit* const k = GetSubGroup()->FindController(theAttacked->mComplexUnit);
    if (k != nullptr) {
      s += 0.05f;
      if (k->mIsLead != 0) s += 0.3f;
    }
  }
  return s;
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerShieldBattery::FindBestTarget(float& outBest) {
  return TakeBestCandidate(KDCPASGUPCTargetIsUnitSetScreenBase(this, true), [this](const KDComplexUnit* inUnit) { return ScoreTarget(inUnit); }, outBest);
}

// An own unit needs a reason to be shielded: being type 3 or being the unit the chosen enemy is
// attacking. Anything else scores 0 and is left out, and an attacked unit outweighs a type 3 one
// by 0.5 to 0.1.
float KDCPASGUProphetCalamityAnalyzerShieldBattery::ScoreOwnUnit(KDCPAttackSubGroupUnit* k) {
  const KDComplexUnit* const e = mTarget;
  if (e == nullptr || k == nullptr || k->mUnit == nullptr) return 0.0f;
  // The caster may shield itself only while it is hurt and threatened; otherwise the cast is kept
  // for the others.
  if (k == mController && !k->IsHurtAndThreatened(0.25f)) return 0.0f;
  float s = AKTypeCode(k->mUnit->mUnitClass) == 3 ? 0.1f : 0.0f;
  if (AKAttackTarget(*e) == k->mUnit) s += 0.5f;
  return s;
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerShieldBattery::FindBestOwnUnit(float& outBest) {
  outBest = 0.0f;
  const KDCPAttackSubGroup* const theSub = GetSubGroup();
  if (mTarget == nullptr || theSub == nullptr) return nullptr;
  KDCPASGURanking<KDComplexUnit*> theRanking;
  for (auto k = theSub->mUnits.rbegin(); k != theSub->mUnits.rend(); ++k) {
    KDComplexUnit* const m = (*k)->mUnit;
    // The calamity's unit set is applied to own units too, because the unit picked here becomes
    // the final target of the cast.
    if (m == nullptr || m->mHitPoints <= 0 || !AKIsOnMap(*m) || !IsInUnitSet(m->mUnitClass)) continue;
    const float x = ScoreOwnUnit(*k);
    if (x != 0.0f) theRanking.emplace(x, m);
  }
  return TakeBestOwn(theRanking, outBest);
}

// Even the lowest roll gives 0.25 * 0.35 = 0.0875, above the 0.05 limit. The limit therefore only
// sorts out the case where the enemy or the own unit is missing.
float KDCPASGUProphetCalamityAnalyzerShieldBattery::Evaluate() { return EvaluateTwoStage(0.25f, 0.7f, 0.45f, 0.05f); }

// Area kinds --------------------------------------------------------------------------------

bool KDCPASGUProphetCalamityAnalyzerAreaBase::PreCheck(int32_t inN, float inF) const {
  const int32_t t = GetTargetCount();
  return !(t < GetUnitCount() && t < inN && !mController->IsHurtAndThreatened(inF));
}

// The first screen is the preferred one, and the second is tried only if the first gave no target
// that could be taken. WalkFromEnd starts at the back, so the order left by SortCluster decides
// which unit is tried first.
KDComplexUnit* KDCPASGUProphetCalamityAnalyzerAreaBase::TwoPassWalk(const KDCPASGUPCTargetIsUnitSetScreenBase& inA,
                                                                   const KDCPASGUPCTargetIsUnitSetScreenBase& inB) {
  std::vector<KDCPASTargetUnit*> theList;
  GatherCandidates(theList, inA);
  SortCluster(theList);
  if (KDComplexUnit* const u = WalkFromEnd(theList)) return u;
  GatherCandidates(theList, inB);
  SortCluster(theList);
  return WalkFromEnd(theList);
}

// Aims at the middle of the group when a candidate stands there: units on (2,2), (4,4) and (6,6)
// make (4,4) the first choice. Each record must hold a unit, since the tiles are read without a
// check.
KDComplexUnit* KDCPASGUProphetCalamityAnalyzerAreaBase::CentreWalk(std::vector<KDCPASTargetUnit*>& ioList) {
  if (ioList.empty()) return nullptr;
  std::vector<U2DPoint> theTiles;
  for (const KDCPASTargetUnit* r : ioList) theTiles.push_back(U2DPoint{r->GetUnit()->mTileX, r->GetUnit()->mTileY});
  const U2DPoint p = KDMeanTilePoint(theTiles, true);
  for (auto r = ioList.rbegin(); r != ioList.rend(); ++r) {
    KDComplexUnit* const u = (*r)->GetUnit();
    if (u->mTileX != p.mX || u->mTileY != p.mY) continue;
    if (IsCastableAt(u)) {
      TakeTarget(u);
      return u;
    }
    // Only the first unit met on the centre tile is tried. If the cast is not possible there, the
    // ordinary walk over the whole list takes over.
    break;
  }
  return WalkFromEnd(ioList);
}

// Closes the evaluation of the area kinds: the caller's score stands only if FindTarget delivers a
// unit. A threshold of 0 turns rejection off, so a missing target then yields a plain score of 0
// without a call to Reject.
float KDCPASGUProphetCalamityAnalyzerAreaBase::Finish(float inScore, float inThreshold) {
  float s = FindTarget() != nullptr ? inScore : 0.0f;
  if (inThreshold > 0.0f && s < inThreshold) s = Reject();
  mScore = s;
  return s;
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerNanoVirus::FindTarget() {
  return TwoPassWalk(KDCPASGUPCTargetIsUnitSetScreenOnlySplashUnits(this, true),
                     KDCPASGUPCTargetIsUnitSetScreenRangedOrSpecialUnits(this, true));
}
bool KDCPASGUProphetCalamityAnalyzerNanoVirus::IsWorthConsidering() {
  return GetSubGroup() != nullptr && GetSubGroup()->mTargetTally.mFlag27Units > 0;
}
float KDCPASGUProphetCalamityAnalyzerNanoVirus::Evaluate() {
  mRejected = 0;
  // The roll is worth 0.1225 to 0.35 and the limit below is 0.35, so in nearly every case the
  // neighbour scaling has to lift the score over it.
  float s = KDCPASGRandomFloatInRange(0.35f, 1.0f) * 0.35f;
  s = ScaleIfInOwnTown(s, 0.05f);
  s = ScaleByNeighbours(s, 0.15f);
  return Finish(s, 0.35f);
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerInferno::FindTarget() {
  return TwoPassWalk(KDCPASGUPCTargetIsUnitSetScreenOnlySplashUnits(this, true),
                     KDCPASGUPCTargetIsUnitSetScreenRangedOrSpecialUnits(this, true));
}
bool KDCPASGUProphetCalamityAnalyzerInferno::IsWorthConsidering() {
  return GetSubGroup() != nullptr && GetSubGroup()->mTargetTally.mType6or22OrFlagged > 0;
}
// The roll gives at most 0.315 against a limit of 0.45, so the combined factors must come to at
// least about 1.43 even with the best roll.
float KDCPASGUProphetCalamityAnalyzerInferno::Evaluate() {
  mRejected = 0;
  float s = KDCPASGRandomFloatInRange(0.35f, 0.9f) * 0.35f;
  s = ScaleIfInOwnTown(s, 0.05f);
  int32_t n = 0;
  for (const KDCPASTargetUnit* r : GetSubGroup()->mTargets) {
    const KDUnitClass* const c = r->GetUnit() != nullptr ? r->GetUnit()->mUnitClass : nullptr;
    if (c != nullptr && (c->mKind == 6 || c->mKind == 22)) ++n;
  }
  // Each unit of kind 6 or 22 adds 2.5 percent, so four of them multiply the score by 1.10. The
  // factor is linear in the count, not compounded.
  if (n >= 1) s *= 1.0f + 0.025f * static_cast<float>(n);
  s = ScaleByNeighbours(s, 0.15f);
  return Finish(s, 0.45f);
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerFire::FindTarget() {
  return TwoPassWalk(KDCPASGUPCTargetIsUnitSetScreenOnlySplashUnits(this, true),
                     KDCPASGUPCTargetIsUnitSetScreenBase(this, true));
}
// Numbers alone are not enough: there must also be a building or at least two sea units. PreCheck
// runs first and can end the test before the tally is read.
bool KDCPASGUProphetCalamityAnalyzerFire::IsWorthConsidering() {
  if (!PreCheck(5, 0.4f)) return false;
  const KDCPASGTargetTally& t = GetSubGroup()->mTargetTally;
  return t.mBuildings >= 1 || t.mSeaUnits >= 2;
}
// The narrow roll of 0.8 to 0.95 keeps the score high before scaling, and the zero threshold means
// a found target is never turned down for a low score.
float KDCPASGUProphetCalamityAnalyzerFire::Evaluate() {
  float s = KDCPASGRandomFloatInRange(0.8f, 0.95f);
  s = ScaleIfInOwnTown(s, 0.05f);
  s = ScaleByNeighbours(s, 0.95f);
  return Finish(s, 0.0f);
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerPlague::FindTarget() {
  return TwoPassWalk(KDCPASGUPCTargetIsUnitSetScreenOnlySplashUnits(this, true),
                     KDCPASGUPCTargetIsUnitSetScreenRangedUnits(this, true));
}
bool KDCPASGUProphetCalamityAnalyzerPlague::IsWorthConsidering() {
  return PreCheck(5, 0.4f) && GetSubGroup()->mTargetTally.mType6or22OrFlagged > 0;
}
float KDCPASGUProphetCalamityAnalyzerPlague::Evaluate() {
  float s = KDCPASGRandomFloatInRange(0.45f, 0.9f);
  s = ScaleIfInOwnTown(s, 0.02f);
  const int32_t n = GetSubGroup()->mTargetTally.mType6or22;
  // Adds 5.5 percent for each counted unit: four of them give a factor of 1.22.
  if (n > 0) s *= 1.0f + 0.055f * static_cast<float>(n);
  s = ScaleByNeighbours(s, 0.15f);
  return Finish(s, 0.0f);
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerFamine::FindTarget() {
  return TwoPassWalk(KDCPASGUPCTargetIsUnitSetScreenOnlySplashUnits(this, true),
                     KDCPASGUPCTargetIsUnitSetScreenRangedUnits(this, true));
}
bool KDCPASGUProphetCalamityAnalyzerFamine::IsWorthConsidering() {
  return PreCheck(5, 0.4f) && GetSubGroup()->mTargetTally.mType6or22OrFlagged > 0;
}
float KDCPASGUProphetCalamityAnalyzerFamine::Evaluate() {
  float s = KDCPASGRandomFloatInRange(0.45f, 0.9f);
  s = ScaleIfInOwnTown(s, 0.05f);
  const int32_t n = GetSubGroup()->mTargetTally.mType6or22;
  // The same linear form as for the plague but with a gentler slope: four counted units give a
  // factor of 1.14.
  if (n > 0) s *= 1.0f + 0.035f * static_cast<float>(n);
  s = ScaleByNeighbours(s, 0.25f);
  return Finish(s, 0.0f);
}

// The candidates go unsorted to CentreWalk, which prefers the unit on the mean tile and only then
// falls back on list order.
KDComplexUnit* KDCPASGUProphetCalamityAnalyzerAntiMatterStorm::FindTarget() {
  std::vector<KDCPASTargetUnit*> theList;
  GatherCandidates(theList, KDCPASGUPCTargetIsUnitSetScreenBase(this, true));
  return CentreWalk(theList);
}
bool KDCPASGUProphetCalamityAnalyzerAntiMatterStorm::IsWorthConsidering() {
  return GetSubGroup() != nullptr && GetSubGroup()->mTargetTally.mAirUnits > 0;
}
float KDCPASGUProphetCalamityAnalyzerAntiMatterStorm::Evaluate() {
  mRejected = 0;
  const KDCPASGTargetTally& t = GetSubGroup()->mTargetTally;
  // The roll brings only 0.0875 to 0.245, so the 0.5 limit has to be met through the air units and
  // their kills.
  float s = (KDCPASGRandomFloat() * 0.45f + 0.25f) * 0.35f;
  if (t.mAirUnits > 0) {
    s += 0.05f * static_cast<float>(t.mAirUnits);
    if (t.mAirCategory14or33 > 0) s += 0.1f * static_cast<float>(t.mAirCategory14or33);
    // The three tallies add up separately. A unit counted in all of them is worth 0.05 + 0.1 + 0.3
    // = 0.45, which passes the 0.5 limit alone even with the lowest roll.
    if (t.mAirCategory33 > 0) s += 0.3f * static_cast<float>(t.mAirCategory33);
  }
  s = AddCandidateKills(s, t.mAirUnits);
  return Finish(s, 0.5f);
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerHurricane::FindTarget() {
  std::vector<KDCPASTargetUnit*> theList;
  GatherCandidates(theList, KDCPASGUPCTargetIsUnitSetScreenBase(this, true));
  return CentreWalk(theList);
}
bool KDCPASGUProphetCalamityAnalyzerHurricane::IsWorthConsidering() {
  return PreCheck(5, 0.4f) && GetSubGroup()->mTargetTally.mSeaUnits > 0;
}
float KDCPASGUProphetCalamityAnalyzerHurricane::Evaluate() {
  const int32_t theSea = GetSubGroup()->mTargetTally.mSeaUnits;
  float s = KDCPASGRandomFloatInRange(0.6f, 1.0f);
  // The factor of 0.28 for each sea unit lowers the score below four units and raises it from
  // there on: a roll of 0.8 becomes 0.224 with one and 0.896 with four.
  if (theSea > 0 && GetTargetCount() > 0) s = static_cast<float>(theSea) * 0.28f * s;
  s = AddCandidateKills(s, theSea);
  return Finish(s, 0.0f);
}

// Tries the wonder screen first, sorted by distance, when the tally holds buildings of record kind
// 4. If none of them can be taken, it goes for the centre of the ordinary buildings.
KDComplexUnit* KDCPASGUProphetCalamityAnalyzerEarthquake::FindTarget() {
  std::vector<KDCPASTargetUnit*> theList;
  if (GetSubGroup()->mTargetTally.mBuildingsOfRecordKind4 > 0) {
    GatherCandidates(theList, KDCPASGUPCTargetIsUnitSetScreenOnlyWonders(this, true));
    SortNearest(theList);
    if (KDComplexUnit* const u = WalkFromEnd(theList)) return u;
  }
  GatherCandidates(theList, KDCPASGUPCTargetIsUnitSetScreenOnlyBuildings(this, true));
  return CentreWalk(theList);
}
bool KDCPASGUProphetCalamityAnalyzerEarthquake::IsWorthConsidering() {
  return PreCheck(5, 0.4f) && GetSubGroup()->mTargetTally.mBuildings > 0;
}
float KDCPASGUProphetCalamityAnalyzerEarthquake::Evaluate() {
  float s = KDCPASGRandomFloatInRange(0.45f, 0.75f);
  s = ScaleIfInOwnTown(s, 0.05f);
  s = ScaleIfTargetInLargestTown(s, KDCPASGUPCTargetIsUnitSetScreenOnlyBuildings(this, true), 1.95f);
  // Matches the preference in FindTarget: the same tally that opens the wonder pass also raises
  // the score, so a roll of 0.6 becomes 0.99 before other factors.
  if (GetSubGroup()->mTargetTally.mBuildingsOfRecordKind4 > 0) s *= 1.65f;
  return Finish(s, 0.0f);
}

// The first pass keeps to the splash screen; the second accepts the sub group's whole target list
// unscreened. Each list is shuffled before the walk, so the pick does not simply follow list
// order.
KDComplexUnit* KDCPASGUProphetCalamityAnalyzerVolcano::FindTarget() {
  std::vector<KDCPASTargetUnit*> theList;
  for (int thePass = 0; thePass < 2; ++thePass) {
    if (thePass == 0) {
      GatherCandidates(theList, KDCPASGUPCTargetIsUnitSetScreenOnlySplashUnits(this, true));
    } else {
      // Copies the record pointers into a local list, so shuffling does not disturb the order of
      // the sub group's own targets.
      theList.assign(GetSubGroup()->mTargets.begin(), GetSubGroup()->mTargets.end());
    }
    if (theList.empty()) continue;
    // The random value is reduced to one of two seeds: 1 from 0.5 upward, otherwise 0.
    const uint32_t theSeed = KDCPASGRandomFloat() + 0.5f >= 1.0f ? 1u : 0u;
    KDCPOTOShuffle(theList, theSeed);
    if (KDComplexUnit* const u = WalkFromEnd(theList)) return u;
  }
  return nullptr;
}
// After PreCheck, any one of these will do: five targets, a building, a caster standing in a choke
// point, or a target inside its owner's town.
bool KDCPASGUProphetCalamityAnalyzerVolcano::IsWorthConsidering() {
  if (!PreCheck(5, 0.4f)) return false;
  const KDCPAttackSubGroup* const theSub = GetSubGroup();
  const KDComplexUnit* const c = GetCaster();
  if (GetTargetCount() >= 5 || theSub->mTargetTally.mBuildings >= 1) return true;
  if (gContinentManager.GetChokePointAtPoint(U2DPoint{c->mTileX, c->mTileY}) != nullptr) return true;
  if (GetTargetCount() > 0) {
    // Only the last record stands for the group in the town test. The count check above keeps
    // back() from being called on an empty list.
    const KDComplexUnit* const u = theSub->mTargets.back()->GetUnit();
    const KDPlayer* const o = u != nullptr ? u->GetOwner() : nullptr;
    if (o != nullptr && o->FindTownAtPoint(U2DPoint{u->mTileX, u->mTileY}) != nullptr) return true;
  }
  return false;
}
// Builds the score first and looks for a target only if something is left of it. A caster in a
// choke point multiplies the score by 2.55 but must also find a castable tile there, or the score
// falls to 0.
float KDCPASGUProphetCalamityAnalyzerVolcano::Evaluate() {
  const KDComplexUnit* const c = GetCaster();
  float s = KDCPASGRandomFloat() * 0.4f + 0.35f;
  s = s * (mController->mWeightB + 1.05f);
  if (const KDAIChokePoint* const k = gContinentManager.GetChokePointAtPoint(U2DPoint{c->mTileX, c->mTileY})) {
    s *= 2.55f;
    std::vector<U2DPoint> theTiles;
    for (const KDCPASTargetUnit* r : GetSubGroup()->mTargets) {
      if (r->GetUnit() != nullptr) theTiles.push_back(U2DPoint{r->GetUnit()->mTileX, r->GetUnit()->mTileY});
    }
    U2DPoint p = KDMeanTilePoint(theTiles, false);
    // The mean of the targets may lie outside the choke point, so it is pulled to the nearest
    // point inside. If that tile cannot be cast at, the middle of the choke area is the second and
    // last try.
    if (!k->ContainsPoint(p)) p = k->GetClosestPoint(p);
    if (!IsCastableAtTile(p.mX, p.mY, nullptr)) {
      std::vector<U2DPoint> theArea;
      k->AppendTiles(theArea);
      p = KDMeanTilePoint(theArea, true);
    }
    if (!IsCastableAtTile(p.mX, p.mY, nullptr)) {
      s = 0.0f;
    } else {
      mTargetX = p.mX;
      mTargetY = p.mY;
    }
  }
  s = ScaleIfInEnemyTown(s, 1.35f);
  if (s != 0.0f) {
    const KDComplexUnit* const u = FindTarget();
    if (u == nullptr) {
      s = 0.0f;
    } else if (c->GetOwner() != nullptr && c->GetOwner()->FindTownAtPoint(U2DPoint{u->mTileX, u->mTileY}) != nullptr) {
      // A target inside one of the caster's own player's towns cancels the cast. The target is
      // dropped along with the score, so no stale unit remains selected.
      SetTarget(nullptr);
      s = 0.0f;
    }
  }
  mScore = s;
  return s;
}

// Self casts -----------------------------------------------------------------------------------

namespace {
/// The self-cast score of banzai and sonar.
float AKSelfCast(KDCPASGUProphetCalamityAnalyzerBase& ioAnalyzer, float inHurtBonus, float inHealthy) {
  KDComplexUnit* const c = ioAnalyzer.GetCaster();
  float s = KDCPASGRandomFloatInRange(0.25f, 0.89f);
  if (!(KDCPHealthFraction(*c) > inHealthy)) s += inHurtBonus;
  // Only a low score gets this help. Each target of a type the caster prefers adds 0.05, so a roll
  // of 0.25 needs two of them to reach 0.35 and pass.
  if (s < 0.33f && c->mUnitClass != nullptr) {
    for (const KDCPASTargetUnit* r : ioAnalyzer.GetSubGroup()->mTargets) {
      const KDComplexUnit* const u = r->GetUnit();
      if (u != nullptr && u->mUnitClass != nullptr && KDCPPrefersTargetType(*c->mUnitClass, u->mUnitClass->mClassID)) {
        s += 0.05f;
      }
    }
  }
  if (s >= 0.33f && ioAnalyzer.IsCastableAt(c)) {
    ioAnalyzer.TakeTarget(c);
    ioAnalyzer.mScore = s;
    return s;
  }
  return ioAnalyzer.Reject();
}
}  // namespace

bool KDCPASGUProphetCalamityAnalyzerBanzai::IsWorthConsidering() {
  const int32_t u = GetUnitCount();
  if (u == 0) return false;
  const int32_t t = GetTargetCount();
  // Asks for a quarter more targets than units unless the controller is hurt and threatened: a sub
  // group of four needs five targets.
  if (static_cast<float>(t) < 1.25f * static_cast<float>(u) && !mController->IsHurtAndThreatened(0.65f)) return false;
  // Limits how much of a larger sub group is in this state at once. With seven units and five
  // already counted the share is about 0.71, so no further cast is considered; groups of up to
  // four are exempt.
  if (u > 4 && static_cast<float>(GetSubGroup()->mStats.mBanzaiCount) / static_cast<float>(u) > 0.6f) return false;
  const KDComplexUnit* const c = GetCaster();
  // A caster already under effect 35 or 101 gains nothing from another cast.
  return !(c->IsAffectedByCalamity(35) || c->IsAffectedByCalamity(101));
}
// A caster at or below 0.65 health starts from at least 0.25 + 0.175 = 0.425, so being hurt is
// enough to pass the 0.33 limit in AKSelfCast.
float KDCPASGUProphetCalamityAnalyzerBanzai::Evaluate() { return AKSelfCast(*this, 0.175f, 0.65f); }

// Considered when the caster is hurt and threatened, or when its current attacker's class carries
// movement flag 0x10. A running effect 75 rules out casting again in both cases.
bool KDCPASGUProphetCalamityAnalyzerSonar::IsWorthConsidering() {
  KDComplexUnit* const c = GetCaster();
  const KDComplexUnit* const theAttacker = c->GetCurrentAttacker();
  const bool theDue = mController->IsHurtAndThreatened(0.75f) ||
                      (theAttacker != nullptr && theAttacker->mUnitClass != nullptr &&
                       (theAttacker->mUnitClass->mMovementFlags & 0x10u) != 0);
  return theDue && !c->IsAffectedByCalamity(75);
}
// The smaller bonus still suffices: 0.25 + 0.125 = 0.375 is above 0.33, and it already applies at
// 0.75 health or below.
float KDCPASGUProphetCalamityAnalyzerSonar::Evaluate() { return AKSelfCast(*this, 0.125f, 0.75f); }

// Takes the caster as the target with no scoring at all. When any test fails it returns false and
// leaves the current target untouched.
bool KDCPASGUProphetCalamityAnalyzerNobleCharge::TryTargetSelf() {
  KDComplexUnit* const c = GetCaster();
  if (c == nullptr || c->mHitPoints <= 0 || mCalamityClass == nullptr || !AKIsOnMap(*c) || !IsCastableAt(c)) return false;
  TakeTarget(c);
  return true;
}

// Boiling oil ----------------------------------------------------------------------------------

bool KDCPASGUProphetCalamityAnalyzerBoilingOil::IsWorthConsidering() {
  const int32_t t = GetTargetCount();
  return !(t < GetUnitCount() && t < 3 && !mController->IsHurtAndThreatened(0.25f));
}

// Refuses units with movement flag bit 0 set and units on another continent than the caster.
bool KDCPASGUProphetCalamityAnalyzerBoilingOil::AcceptsTarget(const KDComplexUnit* inUnit) {
  const KDComplexUnit* const c = GetCaster();
  return inUnit != nullptr && c != nullptr && inUnit->mUnitClass != nullptr &&
         (inUnit->mUnitClass->mMovementFlags & 1u) == 0 && AKSameContinent(*inUnit, *c);
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerBoilingOil::FindBestTarget(float& outBest) {
  outBest = 0.0f;
  std::vector<KDCPASTargetUnit*> theList;
  GatherCandidates(theList, KDCPASGUPCTargetIsAttackGroundable(this, true));
  KDCPASGURanking<KDComplexUnit*> theRanking;
  const int32_t theStats = AKStatsType(GetSubGroup());
  for (auto r = theList.rbegin(); r != theList.rend(); ++r) {
    KDComplexUnit* const u = (*r)->GetUnit();
    // Targets under effect 37 or 10, or already covered by an order, are passed over so that casts
    // are not doubled up.
    if (!IsCastableAt(u) || u->IsAffectedByCalamity(37) || u->IsAffectedByCalamity(10) || IsAlreadyOrdered(u)) continue;
    const KDUnitClass* const c = u->mUnitClass;
    float s = AKKills(*u, 25.0f) * 0.04f;
    if (AKTypeCode(c) == 3) s += 0.1f;
    if (c != nullptr && c->TestFlag(23)) s += 0.06f;
    if (AKTypeCode(c) == theStats) s += 0.1f;
    if (c != nullptr && c->TestFlag(0)) s += 0.21f;
    if (AKIsBuilding(c)) s += 0.08f;
    if (AKIsNaval(c)) s += 0.08f;
    // The neighbour count dominates the ranking: each neighbour adds 0.99, about as much as the
    // whole kill term, which ends at 25 * 0.04 = 1.0. A crowded ordinary unit therefore beats a
    // lone veteran.
    if ((*r)->mNeighbourCount > 0) s += static_cast<float>((*r)->mNeighbourCount) * 0.99f;
    s += AttackedControllerBonus(u, 0.085f, 0.1f);
    s += AKDamagePart(*u, 300.0f, 0.05f);
    if (s != 0.0f) theRanking.emplace(s, u);
  }
  return TakeBest(theRanking, outBest);
}

// The town and neighbour factors act on the roll only; the target's score is added afterwards
// unscaled. The sum must reach 0.6.
float KDCPASGUProphetCalamityAnalyzerBoilingOil::Evaluate() {
  float s = KDCPASGRandomFloatInRange(0.45f, 1.0f);
  s = ScaleIfInOwnTown(s, 0.75f);
  s = ScaleByNeighbours(s, 0.99f);
  s = ScaleIfInEnemyTown(s, 1.25f);
  float x = 0.0f;
  s = FindBestTarget(x) != nullptr ? s + x : 0.0f;
  if (s < 0.6f) s = Reject();
  mScore = s;
  return s;
}

// Resource rubbler ------------------------------------------------------------------------------

bool KDCPASGUProphetCalamityAnalyzerResourceRubbler::IsWorthConsidering() {
  if (GetSubGroup()->mTargetTally.mBuildings <= 0) return false;
  return !(GetTargetCount() < GetUnitCount() && !mController->IsHurtAndThreatened(0.25f));
}

// Chooses a site from the player's resource centres, rating it by its resource type and by the
// citizens gathering there. Sites that cannot be cast at, have an order already or carry one of
// the listed effects are left out.
KDComplexUnit* KDCPASGUProphetCalamityAnalyzerResourceRubbler::FindBestSite(float& outBest) {
  outBest = 0.0f;
  KDCPAttackSubGroup* const theSub = GetSubGroup();
  KDComputerPlayer* const thePlayer = theSub->GetPlayer();
  std::vector<KDCPASTargetUnit*> theList;
  GatherCandidates(theList, KDCPASGUPCTargetIsResourceSinkScreen(this, false));
  // This list serves only as a gate: without any resource sink among the targets, the search ends.
  // The sites that get scored come from the resource centres below.
  if (theList.empty() || thePlayer == nullptr) return nullptr;
  std::vector<KDCPASTargetUnit*> theCitizens;
  GatherCandidates(theCitizens, KDCPASGUPCTargetIsUnitCitizen(this, 1, 0));
  const KDComplexUnit* const c = GetCaster();
  const KDUGCastCalamity* const theOrder = mController->GetCastOrder();
  const KDUnit* const theWorkedSite = theOrder != nullptr && theOrder->mType == 38 ? theOrder->GetTargetUnit() : nullptr;
  // A value of -1 switches off the unit set test further down, so a missing calamity class does
  // not exclude every site.
  const int32_t theSet = mCalamityClass != nullptr ? mCalamityClass->GetTargetUnitSet() : -1;
  KDCPASGURanking<KDComplexUnit*> theRanking;
  // The index is unsigned, so it is tested before being lowered; counting down with i >= 0 would
  // never end.
  for (size_t i = thePlayer->mResourceCenters.size(); i-- > 0;) {
    const KDCPResourceCenter* const theCentre = thePlayer->GetResourceCenter(i);
    if (theCentre == nullptr) continue;
    std::vector<KDUnit*> theSites;
    theCentre->GetSites(theSites);
    // While a cast order of type 38 is in progress, only the centre that contains its target site
    // stays eligible, which keeps the caster working in one place.
    if (theOrder != nullptr && theOrder->mType == 38 &&
        std::find(theSites.begin(), theSites.end(), theWorkedSite) == theSites.end()) {
      continue;
    }
    for (auto i2 = theSites.rbegin(); i2 != theSites.rend(); ++i2) {
      KDComplexUnit* const u = *i2 != nullptr ? (*i2)->mComplexUnit : nullptr;
      if (u == nullptr || u->mUnitClass == nullptr) continue;
      if (theSet >= 0 && !gUnitSetManager.UnitSetContainsClass(u->mUnitClass->mClassID, theSet)) continue;
      if (!IsCastableAt(u) || IsAlreadyOrdered(u)) continue;
      if (u->IsAffectedByCalamity(38) || u->IsAffectedByCalamity(95) || u->IsAffectedByCalamity(96) ||
          u->IsAffectedByCalamity(97)) {
        continue;
      }
      const int32_t theKind = u->mUnitClass->mResourceType;
      float s = theKind == 5 ? 0.2f : theKind == 4 ? 0.1f : 0.0f;
      for (const KDCPASTargetUnit* r : theCitizens) {
        const KDUnitGoal* const g = r->GetUnit()->GetFrontGoal(0);
        // Each citizen whose front goal is gathering at this very site adds 0.3. A site of
        // resource type 5 with two such citizens scores 0.2 + 0.6 = 0.8.
        if (g != nullptr && g->mGoalType == kkdugtGather && g->GetTargetUnit() == u) s += 0.3f;
      }
      if (theCentre->HasTown()) {
        if (s == 0.0f) continue;
        s *= kMainBuildingFactor;
      }
      // A site of another resource type with nobody gathering there scores 0 and does not enter
      // the ranking.
      if (s != 0.0f) theRanking.emplace(s, u);
    }
  }
  (void)c;
  return TakeBest(theRanking, outBest);
}

// The added 1.0 puts any site found well above 0.345, so in effect only the lack of a site leads
// to rejection.
float KDCPASGUProphetCalamityAnalyzerResourceRubbler::Evaluate() {
  float x = 0.0f;
  float s = FindBestSite(x) != nullptr ? x + 1.0f : 0.0f;
  if (s < 0.345f) s = Reject();
  mScore = s;
  return s;
}

// Panzerfaust and torpedo run --------------------------------------------------------------------

KDCPASGUProphetCalamityAnalyzerPanzerfaust::KDCPASGUProphetCalamityAnalyzerPanzerfaust(KDCPASGUProphet* inController,
                                                                                       int32_t inPowerID)
    : KDCPASGUProphetCalamityAnalyzerBase(inController, inPowerID, 0) {
  const KDComplexUnit* const c = GetCaster();
  const KDPlayer* const o = c != nullptr ? c->GetOwner() : nullptr;
  // Without a computer player behind the caster the level falls back to 1. The nonzero value
  // matters, because ScoreCandidate skips its cargo and weapon bonuses at level 0.
  mDifficultyLevel = o != nullptr && o->mComputerPlayer != nullptr ? o->mComputerPlayer->mDifficultyLevel : 1;
}

// Fails only when there is no target at all, the sub group has units and the controller is not
// hurt and threatened.
bool KDCPASGUProphetCalamityAnalyzerPanzerfaust::IsWorthConsidering() {
  const int32_t t = GetTargetCount();
  return !(t < GetUnitCount() && t == 0 && !mController->IsHurtAndThreatened(0.35f));
}

float KDCPASGUProphetCalamityAnalyzerPanzerfaust::ScoreCandidate(const KDCPASTargetUnit& inRecord) {
  KDComplexUnit* const u = inRecord.GetUnit();
  if (!IsCastableAt(u)) return 0.0f;
  // These four effects exclude a target for the panzerfaust only; a torpedo run ignores them.
  // Existing orders rule a target out for both.
  if (!mTorpedo && (u->IsAffectedByCalamity(25) || u->IsAffectedByCalamity(10) || u->IsAffectedByCalamity(3) ||
                    u->IsAffectedByCalamity(23))) {
    return 0.0f;
  }
  if (IsAlreadyOrdered(u)) return 0.0f;
  float s = AKKills(*u, 25.0f) * (mTorpedo ? 0.08f : 0.04f);
  // A loaded carrier is the torpedo's favoured prey: 0.8 equals the bonus for ten kills at 0.08
  // each.
  if (mTorpedo && mDifficultyLevel != 0 && u->GetCargoCount() > 0) s += 0.8f;
  const int32_t theClassID = mCalamityClass != nullptr ? mCalamityClass->mAttackerClassID : 0;
  // The class ID is checked against 1 to 2048 before the lookup; any other value means no weapon
  // class and so no to-hit bonus.
  const KDUnitClass* const theWeapon = theClassID >= 1 && theClassID <= 2048 ? KDGetUnitClass(theClassID) : nullptr;
  if (mDifficultyLevel != 0 && theWeapon != nullptr && theWeapon->mToHitRow < 76) {
    const float e = u->mUnitClass != nullptr && KDCanAttackUnit(nullptr, u->mUnitClass)
                        ? KDWeaponToHit::Get(u->mUnitClass->mToHitRow, theWeapon->mToHitRow)
                        : 0.0f;
    // The bonus is all or nothing from a to-hit value of 1.5 upward. A target whose class is
    // missing or cannot be attacked was given 0 above and gets none.
    if (e >= 1.5f) s += mTorpedo ? 0.45f : 0.55f;
  }
  s += AttackedControllerBonus(u, 0.075f, 0.07f);
  s += AKDamagePart(*u, 300.0f, 0.05f);
  return s;
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerPanzerfaust::FindBestTarget(float& outBest) {
  outBest = 0.0f;
  std::vector<KDCPASTargetUnit*> theList;
  GatherCandidates(theList, KDCPASGUPCTargetIsUnitSetScreenBase(this, true));
  KDCPASGURanking<KDComplexUnit*> theRanking;
  for (auto r = theList.rbegin(); r != theList.rend(); ++r) {
    const float x = ScoreCandidate(**r);
    if (x != 0.0f) theRanking.emplace(x, (*r)->GetUnit());
  }
  // Goes down the ranking until a unit is still castable, so a failed first choice does not lose
  // the cast. Only the unit taken sets outBest.
  for (const auto& [theScore, u] : theRanking) {
    if (!IsCastableAt(u)) continue;
    TakeTarget(u);
    outBest = theScore;
    return u;
  }
  return nullptr;
}

float KDCPASGUProphetCalamityAnalyzerPanzerfaust::Evaluate() {
  float s = KDCPASGRandomFloatInRange(0.45f, 1.0f);
  if (!mTorpedo) {
    s = ScaleIfTargetInLargestTown(s, KDCPASGUMMPCTargetIsUnitSetScreenOnlyBuildings(this, true), 1.35f);
    if (GetSubGroup()->mTargetTally.mBuildingsOfRecordKind4 > 0) s *= 1.25f;
  }
  float x = 0.0f;
  s = FindBestTarget(x) != nullptr ? s + x : 0.0f;
  // The roll is never below 0.45, so both limits are met by any target whose score is not
  // negative. A missing target leaves 0 and is rejected.
  if (s < (mTorpedo ? 0.45f : 0.35f)) s = Reject();
  mScore = s;
  return s;
}

// Clustered kinds ----------------------------------------------------------------------------------

//                                    kills     weight  type3  flag23 stats  flag0  bldg   naval  fl2|3  nb     own     lead
const KDCPClusterScoreRow kKDCPBarrageRow{25.0f, 0.05f, 0.12f, 0.08f, 0.15f, 0.18f, 0.08f, 0.09f, 0.15f, 0.99f, 0.075f, 0.07f};
// Favours flag 0 and buildings, at 0.21 and 0.19, and gives nothing for flags 2 and 3.
const KDCPClusterScoreRow kKDCPFlamingArrowsRow{25.0f, 0.04f, 0.1f, 0.06f, 0.1f, 0.21f, 0.19f, 0.1f, 0.0f, 0.95f, 0.075f, 0.07f};
// Keeps the base weights of the row above but moves the class bonus: flag 0, buildings and naval
// classes count nothing, flags 2 and 3 count 0.25.
const KDCPClusterScoreRow kKDCPWhirlingThunderRow{25.0f, 0.04f, 0.1f, 0.06f, 0.1f, 0.0f, 0.0f, 0.0f, 0.25f, 0.95f, 0.075f, 0.07f};
// A neighbour is worth 0.35 here instead of 0.95 or more, so the merits of the single target weigh
// more: three neighbours add 1.05, against 2.97 for the barrage.
const KDCPClusterScoreRow kKDCPShotRow{25.0f, 0.05f, 0.12f, 0.08f, 0.15f, 0.0f, 0.0f, 0.0f, 0.25f, 0.35f, 0.075f, 0.07f};
// Differs from the shot row only in the last weight, 0.09 instead of 0.07.
const KDCPClusterScoreRow kKDCPChargeRow{25.0f, 0.05f, 0.12f, 0.08f, 0.15f, 0.0f, 0.0f, 0.0f, 0.25f, 0.35f, 0.075f, 0.09f};

// One formula serves all the clustered kinds, with the weights coming from mRow; a weight of 0
// switches a term off. The record must hold a unit, as it is read without a check, and
// reachability has to be settled by the caller.
float KDCPASGUProphetCalamityAnalyzerClusteredKind::ScoreCandidateKind(const KDCPASTargetUnit& inRecord) {
  const KDComplexUnit* const u = inRecord.GetUnit();
  const KDUnitClass* const c = u->mUnitClass;
  const KDCPClusterScoreRow& w = mRow;
  float s = AKKills(*u, w.mKillCap) * w.mKillWeight;
  if (AKTypeCode(c) == 3) s += w.mType3;
  if (c != nullptr && c->TestFlag(23)) s += w.mFlag23;
  if (AKTypeCode(c) == AKStatsType(GetSubGroup())) s += w.mStatsType;
  if (c != nullptr && c->TestFlag(0)) s += w.mFlag0;
  if (AKIsBuilding(c)) s += w.mBuilding;
  if (AKIsNaval(c)) s += w.mNaval;
  if (c != nullptr && (c->TestFlag(2) || c->TestFlag(3))) s += w.mFlag2or3;
  if (inRecord.mNeighbourCount > 0) s += static_cast<float>(inRecord.mNeighbourCount) * w.mNeighbour;
  s += AttackedControllerBonus(u, w.mOwn, w.mLead);
  s += AKDamagePart(*u, 300.0f, 0.05f);
  return s;
}

// Needs the target on the caster's continent; a missing caster means unreachable.
bool KDCPASGUProphetCalamityAnalyzerStampede::IsReachable(const KDComplexUnit& inUnit) const {
  const KDComplexUnit* const c = GetCaster();
  return c != nullptr && AKSameContinent(inUnit, *c);
}

// Goes by whether the caster's owner can see the unit, not by continent. Without a caster or an
// owner nothing is reachable.
bool KDCPASGUProphetCalamityAnalyzerCharge::IsReachable(const KDComplexUnit& inUnit) const {
  const KDComplexUnit* const c = GetCaster();
  const KDPlayer* const o = c != nullptr ? c->GetOwner() : nullptr;
  return o != nullptr && KDIsUnitVisibleToPlayer(inUnit, *o, 0);
}

// Filters first and scores last, so ScoreCandidateKind only sees records with a unit. The cast is
// tested against the tile the unit stands on, not against the unit itself.
float KDCPASGUProphetCalamityAnalyzerStampede::ScoreCandidate(const KDCPASTargetUnit* inRecord) {
  if (inRecord == nullptr) return 0.0f;
  const KDComplexUnit* const u = inRecord->GetUnit();
  if (u == nullptr || !IsReachable(*u)) return 0.0f;
  if (!IsCastableAtTile(u->mTileX, u->mTileY, GetCaster())) return 0.0f;
  if (IsExcluded(*u) || IsAlreadyOrdered(u)) return 0.0f;
  return ScoreCandidateKind(*inRecord);
}

// The clustered search only decides whether the cast pays off. The target is then replaced by the
// caster itself, and if the calamity cannot be cast there, a good score is still rejected.
float KDCPASGUProphetCalamityAnalyzerStampede::Evaluate() {
  const float s = KDCPASGUProphetCalamityAnalyzerClusteredUnitBase::Evaluate();
  KDComplexUnit* const c = GetCaster();
  if (s != 0.0f && IsCastableAt(c)) {
    TakeTarget(c);
    return s;
  }
  return Reject();
}

// A caster whose speed boost is still running is turned away before the common test.
bool KDCPASGUProphetCalamityAnalyzerCharge::IsWorthConsidering() {
  const KDComplexUnit* const c = GetCaster();
  if (c != nullptr && c->mSpeedBoost != 0) return false;
  return KDCPASGUProphetCalamityAnalyzerClusteredUnitBase::IsWorthConsidering();
}

// Building bomb ----------------------------------------------------------------------------------------

KDCPASGUProphetCalamityAnalyzerBuildingBomb::KDCPASGUProphetCalamityAnalyzerBuildingBomb(KDCPASGUProphet* inController,
                                                                                         int32_t inPowerID)
    : KDCPASGUProphetCalamityAnalyzerBase(inController, inPowerID, 0) {
  mCooldownSlot = 4;
  // The cooldown follows the controller's difficulty; without a controller it is 0.
  mCooldown = inController != nullptr ? inController->GetDifficultyCooldown() : 0u;
}

// Having no targets counts against the cast only if the sub group has units and is not under
// threat. Whatever that outcome, at least one building in the tally is required in the end.
bool KDCPASGUProphetCalamityAnalyzerBuildingBomb::IsWorthConsidering() {
  const KDCPAttackSubGroup* const theSub = GetSubGroup();
  if (theSub == nullptr) return false;
  if (theSub->mTargets.empty() && theSub->HasUnits() && !mController->IsHurtAndThreatened(0.35f)) return false;
  return theSub->mTargetTally.mBuildings > 0;
}

float KDCPASGUProphetCalamityAnalyzerBuildingBomb::Evaluate() {
  // Gives 0.1575 to 0.35. Without the factors below, the target must add at least 0.15 even with
  // the best roll to reach the 0.5 limit.
  float s = 0.35f * (0.45f + 0.55f * KDCPASGRandomFloat());
  s = ScaleIfTargetInLargestTown(s, KDCPASGUSOPCTargetIsUnitSetScreenOnlyBuildings(this, true), 1.35f);
  if (GetSubGroup()->mTargetTally.mBuildingsOfRecordKind4 > 0) s *= 1.45f;
  float x = 0.0f;
  s = FindBestTarget(x) != nullptr ? s + x : 0.0f;
  if (s < 0.5f) s = Reject();
  mScore = s;
  return s;
}

// Works in two stages: the wonder screen is walked in distance order and the first usable unit
// wins, even if some other building would score higher. Only if that yields nothing are the
// buildings ranked by score.
KDComplexUnit* KDCPASGUProphetCalamityAnalyzerBuildingBomb::FindBestTarget(float& outBest) {
  outBest = 0.0f;
  std::vector<KDCPASTargetUnit*> theList;
  if (GetSubGroup()->mTargetTally.mBuildingsOfRecordKind4 > 0) {
    GatherCandidates(theList, KDCPASGUSOPCTargetIsUnitSetScreenOnlyWonders(this, true));
    SortNearest(theList);
    while (!theList.empty()) {
      KDComplexUnit* const u = theList.back()->GetUnit();
      const float c = ScoreCandidate(*theList.back());
      if (c != 0.0f && IsCastableAt(u)) {
        TakeTarget(u);
        outBest = c;
        return u;
      }
      // Refused entries are removed as the walk goes on, so the list is empty when the search
      // moves on to ordinary buildings.
      theList.pop_back();
    }
  }
  GatherCandidates(theList, KDCPASGUSOPCTargetIsUnitSetScreenOnlyBuildings(this, true));
  KDCPASGURanking<KDComplexUnit*> theRanking;
  for (auto r = theList.rbegin(); r != theList.rend(); ++r) {
    const float c = ScoreCandidate(**r);
    if (c != 0.0f) theRanking.emplace(c, (*r)->GetUnit());
  }
  for (const auto& [theScore, u] : theRanking) {
    if (!IsCastableAt(u)) continue;
    TakeTarget(u);
    outBest = theScore;
    return u;
  }
  return nullptr;
}

// Returns 0 for anything that must not be hit: a target that cannot be cast at, one under any of
// the four effects, or one that already has an order. The rest add up fixed bonuses, kept modest
// enough that the task bonus can decide the choice.
float KDCPASGUProphetCalamityAnalyzerBuildingBomb::ScoreCandidate(const KDCPASTargetUnit& inRecord) {
  KDComplexUnit* const u = inRecord.GetUnit();
  if (!IsCastableAt(u)) return 0.0f;
  for (int32_t theEffect : {25, 10, 3, 23}) {
    if (u->IsAffectedByCalamity(theEffect)) return 0.0f;
  }
  if (IsAlreadyOrdered(u)) return 0.0f;
  const KDUnitClass* const c = u->mUnitClass;
  // Reads experience here, not the kill count used by the other kinds, with the same cap of 25 and
  // so 1.0 at most.
  float s = 0.04f * std::min(static_cast<float>(u->mExperience), 25.0f);
  if (c != nullptr && c->HasCapability(0)) s += 0.21f;
  if (AKIsBuilding(c)) s += 0.19f;
  if (c != nullptr && KDCPAIValues(*c).mHealRate != 0) s += 0.2f;
  if (c != nullptr && KDCPAIValues(*c).mTower != 0) s += 0.05f;
  if (c != nullptr && c->mKind == 25) s += 0.05f;
  const KDCPAttackSubGroup* const theSub = GetSubGroup();
  if (c != nullptr && c->HasCapability(26) && theSub->GetState() == 2002 && theSub->GetKind() == KDCPAttackSubGroup::kLand) {
    const KDCPILocation& theGoal = theSub->GetTask().mLocation;
    // The building standing on the task's goal tile is strongly preferred: 0.40 becomes 0.70. A
    // negative score is shrunk to a quarter instead, so the preference never pushes it further
    // down. The controller and damage terms below are added after this and are not scaled.
    if (theGoal.mPoint.mX == u->mTileX && theGoal.mPoint.mY == u->mTileY) s = s < 0.0f ? 0.25f * s : 1.75f * s;
  }
  s += AttackedControllerBonus(u, 0.075f, 0.07f);
  s += AKDamagePart(*u, 300.0f, 0.05f);
  return s;
}

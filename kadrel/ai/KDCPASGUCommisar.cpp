// The commissar's partner search, buff cast, think and record.
#include "kadrel/ai/KDCPASGUCommisar.h"

#include <memory>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/calamities/KDCCOneTimeAreaOfEffect.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"

namespace {
// Runs the think of a unit that picks a comrade from its own subgroup and casts one calamity on
// it. In the attack state, condition 201 asks IsBuffDue, which has FindBuffPartner keep or choose
// the partner and sets the time of the next check. A yes enters the cast state, where SetState
// issues the order through CastBuffOnPartner; condition 202 then tells when the cast is over and
// the unit decides anew. mPartner carries the choice from the check to the cast, and mCastTimer
// spaces the checks.
constexpr int32_t kCommisarCastAction = 8000;
constexpr int32_t kCommisarCastGoal = kkdugtCastCalamity;
}  // namespace

void KDGatherCombatantsInRect(const KDComplexUnit& inCentre, const KDPlayer& inPlayer, int32_t inLeft, int32_t inBottom,
                              int32_t inRight, int32_t inTop, std::vector<KDUnit*>& outUnits) {
  KDGatherUnitsInRectangle(
      inLeft, inBottom, inRight, inTop, outUnits,
      [&](const KDComplexUnit& inUnit) {
        if (&inUnit == &inCentre || inUnit.mHitPoints <= 0 || inUnit.mCanAct == 0) return false;
        const KDPlayer* const theOwner = inUnit.GetOwner();
        // Units of a player that inPlayer is not hostile toward count as well, so allied fighters
        // raise a comrade's score; units without an owner do not.
        if (theOwner == nullptr || (theOwner != &inPlayer && inPlayer.IsHostileToward(theOwner))) return false;
        const KDUnitGoal* const g = inUnit.GetFrontGoal(0);
        return g != nullptr && (g->mGoalType == kkdugtAttackUnit || g->mGoalType == kkdugtAttackGround);
      },
      true);
}

bool KDCPASGUCommisar::FindBuffPartner() {
  // A living partner is kept without being scored again, so the search below runs only when there
  // is no partner or its unit is gone or dead.
  if (mPartner != nullptr && mPartner->mUnit != nullptr && mPartner->mUnit->mHitPoints > 0) return true;
  const auto* const theClass = dynamic_cast<const KDCCOneTimeAreaOfEffect*>(
      KDCalamityManager::Instance().GetCalamityClass(kBuffCalamity));
  if (theClass == nullptr || mSubGroup == nullptr || mUnit == nullptr) return false;
  const int32_t theSetIndex = theClass->GetTargetUnitSet();
  if (theSetIndex < 0 || static_cast<uint32_t>(theSetIndex) >= gUnitSetManager.GetUnitSetCount()) return false;
  const KDPlayer* const thePlayer = mUnit->GetOwner();
  if (gUnitSetManager.GetUnitSet(theSetIndex) == nullptr || thePlayer == nullptr) return false;
  // The radius is cut to whole tiles: 2.7 gives b = 2, a square of 5 by 5 tiles round the
  // candidate's tile.
  const auto b = static_cast<int32_t>(theClass->GetAreaRadius());
  KDCPASGURanking<KDCPAttackSubGroupUnit*> theRanking;
  std::vector<KDUnit*> theUnits;
  for (auto k = mSubGroup->mUnits.rbegin(); k != mSubGroup->mUnits.rend(); ++k) {
    KDCPAttackSubGroupUnit* const x = *k;
    const KDComplexUnit* const u = x->mUnit;
    if (x == this || u == nullptr || u->mTileX == kRTSOffMap || u->mHitPoints <= 0 || u->mUnitClass == nullptr) continue;
    if (!gUnitSetManager.UnitSetContainsClass(u->mUnitClass->mClassID, theSetIndex)) continue;
    theUnits.clear();
    KDGatherCombatantsInRect(*u, *thePlayer, u->mTileX - b, u->mTileY - b, u->mTileX + b, u->mTileY + b, theUnits);
    // Being hurt adds up to 2 points and each fighter near by adds 1. Against the least score of
    // 3.6, four fighters suffice at full health (4.0), three need health of about 0.7 or less (0.6
    // + 3), and two need about 0.2 or less (1.6 + 2).
    const float theScore = 2.0f * (1.0f - KDCPHealthFraction(*u)) + static_cast<float>(theUnits.size());
    if (theScore > 0.0f) theRanking.emplace(theScore, x);
  }
  if (theRanking.empty() || theRanking.begin()->first < kPartnerScore) return false;
  SetPartner(theRanking.begin()->second);
  return true;
}

bool KDCPASGUCommisar::IsBuffDue(uint32_t inNow) {
  // A timer of 0, as set on entering idle, lets the first check through at once.
  if (inNow < mCastTimer) return false;
  if (FindBuffPartner()) {
    // The draw passes at kBuffChance or above: 0.40 casts, while 0.10 casts only if the commissar
    // itself is hurt and threatened. The second test runs only after a failed draw.
    if (KDCPASGRandomFloat() >= kBuffChance || IsHurtAndThreatened(0.45f)) {
      // The long wait starts when the cast is decided, not when it is ordered, so it also runs if
      // CastBuffOnPartner then issues nothing.
      mCastTimer = inNow + static_cast<uint32_t>(KDCPASGRandomInt(30000, 180000));
      return true;
    }
    // Letting the partner go makes the next check search afresh instead of keeping this one.
    SetPartner(nullptr);
  }
  mCastTimer = inNow + static_cast<uint32_t>(KDCPASGRandomInt(15000, 70000));
  return false;
}

void KDCPASGUCommisar::CastBuffOnPartner() {
  if (mPartner == nullptr || mPartner->mUnit == nullptr || mUnit == nullptr || mUnit->mUnitClass == nullptr ||
      mSubGroup == nullptr) {
    return;
  }
  const KDPlayer* const theOwner = mUnit->GetOwner();
  const KDTechTree* const theTree = theOwner != nullptr ? theOwner->mTechTree.get() : nullptr;
  if (theTree == nullptr) return;
  const std::vector<int32_t>& theAbilities = mUnit->mUnitClass->mTechIDs;
  const KDTechTreeNode* thePower = nullptr;
  // The abilities are searched from the last and the loop ends at the first match, so of several
  // powers naming the buff the last one listed is used.
  for (auto i = theAbilities.rbegin(); i != theAbilities.rend() && thePower == nullptr; ++i) {
    const KDTechTreeNode* const n = theTree->GetDatabaseRecord(*i);
    // The ability is the power whose record names the buff: the cast order
    // finds its calamity through that record.
    if (n != nullptr && KDCalamityManager::GetTechnologyCalamityType(n) == kBuffCalamity) thePower = n;
  }
  if (thePower == nullptr) return;
  KDComplexUnit* const theTarget = mPartner->mUnit;
  auto theGoal = std::make_unique<KDUGCastCalamity>(mUnit, theTarget, theTarget->mTileX, theTarget->mTileY,
                                                    thePower->GetID(), 1, 0);
  // The subgroup's stats are recomputed only when the goal was accepted.
  if (mSubGroup->IssueGoal(mUnit, std::move(theGoal), 0, kCommisarCastAction)) mSubGroup->mStats.Recompute(mSubGroup->mUnits);
}

void KDCPASGUCommisar::SetState(int32_t inState, uint32_t inNow) {
  mState = inState;
  if (inState == kStateIdle) {
    SetPartner(nullptr);
    mCastTimer = 0;
    KDCPAttackSubGroupUnit::SetState(kStateIdle, inNow);
  } else if (inState == kStateCastBuff) {
    // This state skips the base SetState. If no order could be issued, the front goal is no cast,
    // so condition 202 holds at the next think and the unit moves on to decide.
    CastBuffOnPartner();
  } else {
    KDCPAttackSubGroupUnit::SetState(inState, inNow);
  }
}

bool KDCPASGUCommisar::TestCondition(int32_t inCode, uint32_t inNow) {
  if (inCode == 201) return IsBuffDue(inNow);
  if (inCode == 202) {
    const KDUnitGoal* const g = mUnit != nullptr ? mUnit->GetFrontGoal(0) : nullptr;
    const bool theCasting = g != nullptr && g->mGoalType == kCommisarCastGoal;
    // True means the cast is finished or pointless: the partner is missing or dead, or the front
    // goal is no longer a cast.
    return !(mPartner != nullptr && mPartner->mUnit != nullptr && mPartner->mUnit->mHitPoints > 0 && theCasting);
  }
  return KDCPAttackSubGroupUnit::TestCondition(inCode, inNow);
}

void KDCPASGUCommisar::Update(uint32_t inNow) {
  if (mUnit != nullptr && mUnit->mTileX == kRTSOffMap && mState != kStateOffMap) mState = kStateOffMap;
  auto c = [&](int32_t inCode) { return TestCondition(inCode, inNow); };
  if (mState == kStateCastBuff) {
    if (!c(3)) {
      SetState(kStateIdle, inNow);
    } else if (c(202)) {
      SetState(kStateDecide, inNow);
    }
  } else if (mState == kStateAttack) {
    // The first matching condition wins, so the order of these tests is their priority.
    if (!c(3)) {
      SetState(kStateIdle, inNow);
    } else if (c(105)) {
      SetState(kStatePartner, inNow);
    } else if (c(904)) {
      SetState(kStateWithdraw, inNow);
    } else if (!c(1) || c(6)) {
      SetState(kStateDecide, inNow);
    } else if (c(902)) {
      SetState(kStateCure, inNow);
    } else if (c(303)) {
      SetState(kStateDeploy, inNow);
    } else if (c(201)) {
      // Condition 201 is more than a question: it may change the partner and it restarts the
      // timer. Tested ahead of the withdraw, cure or deploy checks, it could use up a wait without
      // a cast following.
      SetState(kStateCastBuff, inNow);
    } else if (c(5) || c(6)) {
      SetState(kStateAttack, inNow);
    }
  } else {
    KDCPAttackSubGroupUnit::Update(inNow);
  }
}

ESResult KDCPASGUCommisar::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  // The timer follows the base record, and Restore must read in the same order; after a base error
  // neither touches it.
  ESResult r = KDCPAttackSubGroupUnit::Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = outFile.Write(mCastTimer);
  return r;
}

ESResult KDCPASGUCommisar::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult r = KDCPAttackSubGroupUnit::Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = inFile.Read(mCastTimer);
  return r;
}

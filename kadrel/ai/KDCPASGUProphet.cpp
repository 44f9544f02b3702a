// The caster controllers: analyzer tables, the cast decision, the think,
// withdrawal and the attack test.
#include "kadrel/ai/KDCPASGUProphet.h"

#include <cmath>
#include <initializer_list>
#include <memory>

#include "engine/um/UMFastMath.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzers.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {
// Gives a unit its powers and decides when to use them. Powers that the unit's class lists and the
// analyzer table knows become analyzers owned by the controller; TryCastCalamity scores them and
// turns the winner into a cast goal through the subgroup. Entering the attack state makes such an
// attempt, and the think then keeps or leaves that state by asking whether the cast order still
// holds. The same analyzers weigh in on withdrawal and on which targets are accepted, so those
// tests see no powers until BuildAnalyzers has run. Cooldown times are kept in the subgroup, not
// in the unit.
constexpr int32_t kProphetKind = 8;
constexpr int32_t kMechProphetKind = 10;
constexpr int32_t kProphetCastAction = 8000;
constexpr int32_t kPowerTechKind = 5;
constexpr int32_t kAbilityTechKind = 3;

bool ProphetIn(int32_t inID, std::initializer_list<int32_t> inIDs) {
  for (int32_t theID : inIDs) {
    if (theID == inID) return true;
  }
  return false;
}

// Looks the power up in the owner's own tech tree; a unit without an owner or tree gives null.
const KDTechTreeNode* ProphetPowerNode(const KDComplexUnit& inUnit, int32_t inTechID) {
  const KDPlayer* const o = inUnit.GetOwner();
  return o != nullptr && o->mTechTree != nullptr ? o->mTechTree->GetDatabaseRecord(inTechID) : nullptr;
}
}  // namespace

// Takes over the analyzer: one that found no calamity class is deleted here, so the caller must
// use only the returned pointer.
KDCPASGUProphetCalamityAnalyzerBase* KDCPKeepIfClassed(KDCPASGUProphetCalamityAnalyzerBase* inAnalyzer) {
  if (inAnalyzer != nullptr && inAnalyzer->mCalamityClass == nullptr) {
    delete inAnalyzer;
    return nullptr;
  }
  return inAnalyzer;
}

bool KDCPClassAttacks(const KDComplexUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mBaseAttack > 0;
}

bool KDCPClassConverts(const KDComplexUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mConversionRate > 0.0f;
}

KDCPASGUProphet::KDCPASGUProphet(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit)
    : KDCPAttackSubGroupUnit(inSubGroup, inUnit) {
  mControllerKind = kProphetKind;
}

KDCPASGUProphet::KDCPASGUProphet(KDCPAttackSubGroup* inSubGroup) : KDCPAttackSubGroupUnit(inSubGroup) {
  mControllerKind = kProphetKind;
}

KDCPASGUProphet::~KDCPASGUProphet() { DeleteAnalyzers(); }

void KDCPASGUProphet::DeleteAnalyzers() {
  // The list holds owning raw pointers, so pointers taken from it are dead after a rebuild.
  for (KDCPASGUProphetCalamityAnalyzerBase* a : mAnalyzers) delete a;
  mAnalyzers.clear();
}

uint32_t KDCPASGUProphet::GetDifficultyCooldown() const {
  const KDComputerPlayer* const p = mSubGroup != nullptr ? mSubGroup->GetPlayer() : nullptr;
  if (p == nullptr) return 0;
  const float x = p->ScaleDownByDifficulty(360000.0f, 120000.0f, 30000.0f);
  // Rounds to the nearest millisecond; zero or less becomes 0, which keeps a negative value out of
  // the unsigned conversion.
  return x > 0.0f ? static_cast<uint32_t>(std::floor(x + 0.5f)) : 0u;
}

KDCPASGUProphetCalamityAnalyzerBase* KDCPASGUProphet::CreateAnalyzer(int32_t inPowerID, int32_t inCalamityID) {
  // A calamity the table lacks, named by the id or by the power's record,
  // would leave an analyzer without a class.
  if (KDCalamityManager::Instance().GetCalamityClass(inCalamityID) == nullptr) return nullptr;
  return KDCPKeepIfClassed(MakeTableAnalyzer(inPowerID, inCalamityID));
}

// Maps a calamity id to an analyzer tuned for it; the power id is only passed through. An id not
// listed gives null, and the unit then has no analyzer for that power. The caller owns the result.
KDCPASGUProphetCalamityAnalyzerBase* KDCPASGUProphet::MakeTableAnalyzer(int32_t inPowerID, int32_t inCalamityID) {
  const int32_t c = inCalamityID;
  const int32_t p = inPowerID;
  // Fills in the tuning shared by the clustered analyzers and returns the same pointer, so a
  // caller can still set its own fields afterwards.
  auto theClustered = [&](KDCPASGUProphetCalamityAnalyzerClusteredUnitBase* a, std::vector<int32_t> inExcluded,
                          float inNeighbour, float inLow, float inHigh, float inOwn, float inEnemy, float inMinimum,
                          uint32_t inNeeded) {
    a->mExcludedCalamities = std::move(inExcluded);
    a->mNeighbourWeight = inNeighbour;
    a->mRandomLow = inLow;
    a->mRandomHigh = inHigh;
    a->mOwnTownFactor = inOwn;
    a->mEnemyTownFactor = inEnemy;
    a->mMinimumScore = inMinimum;
    a->mTargetsNeeded = inNeeded;
    return a;
  };
  if (ProphetIn(c, {2, 27, 58, 76, 79, 81, 83, 103})) {
    auto* const a = theClustered(new KDCPASGUProphetCalamityAnalyzerBarrage(this, p), {58}, 0.99f, 0.25f, 0.7f, 0.45f,
                                 1.45f, 0.45f, 4);
    // Only class 749 gets a cooldown for these two calamities; other units cast them without one
    // from this table.
    if ((c == 27 || c == 79) && mUnit != nullptr && mUnit->mUnitClass != nullptr && mUnit->mUnitClass->mClassID == 749) {
      a->mCooldownSlot = 1;
      a->mCooldown = GetDifficultyCooldown();
    }
    return a;
  }
  if (c == 3) return new KDCPASGUProphetCalamityAnalyzerEarthquake(this, p);
  if (c == 4) return new KDCPASGUProphetCalamityAnalyzerHurricane(this, p);
  if (c == 7) return new KDCPASGUProphetCalamityAnalyzerPlague(this, p);
  if (c == 8) return new KDCPASGUProphetCalamityAnalyzerFamine(this, p);
  if (c == 9) {
    auto* const a = new KDCPASGUProphetCalamityAnalyzerVolcano(this, p);
    // The slot is the index in the subgroup's mKindValues where TryCastCalamity stores the time
    // the cooldown ends.
    a->mCooldownSlot = 2;
    a->mCooldown = GetDifficultyCooldown();
    return a;
  }
  if (c == 10) return new KDCPASGUProphetCalamityAnalyzerFire(this, p);
  if (ProphetIn(c, {14, 20, 21, 22, 78, 89})) {
    auto* const a = new KDCPASGUProphetCalamityAnalyzerNegativeMorale(this, p, c);
    // Makes CanAttack ask the analyzer's AcceptsTarget instead of looking at its unit set.
    if (c == 78) a->mUsesAcceptsTarget = 1;
    return a;
  }
  if (c == 23 || c == 74) {
    return theClustered(new KDCPASGUProphetCalamityAnalyzerFlamingArrows(this, p), {10, 23}, 0.95f, 0.45f, 1.0f, 0.55f,
                        1.25f, 0.425f, 2);
  }
  if (c == 35 || c == 101) {
    auto* const a = new KDCPASGUProphetCalamityAnalyzerBanzai(this, p);
    // CanAttack skips this analyzer, so having the power does not by itself make a target
    // attackable.
    a->mIgnoreForAttackTest = 1;
    return a;
  }
  if (c == 36 || c == 37) {
    auto* const a = new KDCPASGUProphetCalamityAnalyzerBoilingOil(this, p, c);
    a->mUsesAcceptsTarget = 1;
    return a;
  }
  if (ProphetIn(c, {38, 95, 96, 97, 105})) return new KDCPASGUProphetCalamityAnalyzerResourceRubbler(this, p);
  if (c == 40) {
    return theClustered(new KDCPASGUProphetCalamityAnalyzerSmokeScreenShot(this, p), {40}, 0.99f, 0.25f, 0.7f, 1.0f,
                        1.15f, 0.55f, 4);
  }
  if (ProphetIn(c, {56, 57, 107})) {
    return theClustered(new KDCPASGUProphetCalamityAnalyzerBioChemicalShot(this, p), {57, 56, 107}, 0.99f, 0.25f, 0.7f,
                        1.0f, 1.15f, 0.55f, 4);
  }
  if (c == 65) {
    return theClustered(new KDCPASGUProphetCalamityAnalyzerWhirlingThunder(this, p), {}, 0.95f, 0.45f, 1.0f, 1.0f, 1.0f,
                        0.5f, 3);
  }
  if (c == 68 || c == 106) {
    return theClustered(new KDCPASGUProphetCalamityAnalyzerStampede(this, p), {}, 0.99f, 0.25f, 0.7f, 1.0f, 1.45f, 0.45f,
                        4);
  }
  if (c == 69) {
    auto* const a = new KDCPASGUProphetCalamityAnalyzerNobleCharge(this, p);
    a->mIgnoreForAttackTest = 1;
    return a;
  }
  if (c == 70) {
    auto* const a = theClustered(new KDCPASGUProphetCalamityAnalyzerParalysis(this, p), {70}, 0.99f, 0.25f, 0.7f, 1.25f,
                                 1.25f, 0.55f, 4);
    // Set after the shared tuning: the power is left out of the attack test and its cooldown goes
    // to slot 3.
    a->mIgnoreForAttackTest = 1;
    a->mCooldownSlot = 3;
    a->mCooldown = GetDifficultyCooldown();
    return a;
  }
  if (c == 73) {
    return theClustered(new KDCPASGUProphetCalamityAnalyzerCharge(this, p), {}, 0.1f, 0.25f, 0.7f, 1.0f, 0.0f, 0.35f, 1);
  }
  if (c == 75) {
    auto* const a = new KDCPASGUProphetCalamityAnalyzerSonar(this, p);
    a->mIgnoreForAttackTest = 1;
    return a;
  }
  if (c == 80) return new KDCPASGUProphetCalamityAnalyzerPanzerfaust(this, p);
  if (ProphetIn(c, {84, 108, 109})) return new KDCPASGUProphetCalamityAnalyzerTorpedoRun(this, p);
  return nullptr;
}

// Starts from an empty list, so it can be called again. Without a unit or class the list stays
// empty.
void KDCPASGUProphet::BuildAnalyzers() {
  DeleteAnalyzers();
  if (mUnit == nullptr || mUnit->mUnitClass == nullptr) return;
  const KDUnitClass& c = *mUnit->mUnitClass;
  // The ids are added back to front and the users of the list also walk it back to front, so these
  // powers are considered in the class's own order.
  for (auto i = c.mTechIDs.rbegin(); i != c.mTechIDs.rend(); ++i) {
    const KDTechTreeNode* const n = ProphetPowerNode(*mUnit, *i);
    // Only power nodes carry a calamity id in mCommandValue, so techs of another kind are passed
    // over.
    if (n == nullptr || n->mData == nullptr || n->GetKind() != kPowerTechKind) continue;
    if (auto* const a = CreateAnalyzer(n->GetID(), n->mData->mCommandValue)) mAnalyzers.push_back(a);
  }
  const int32_t theAbilityTech = c.mContainerValues.mSpecialAbility.mTechID;
  // These two classes take a power from their special ability as well. It is added last and so is
  // visited first by the backward loops.
  if ((c.mClassID == 779 || c.mClassID == 1561) && theAbilityTech != 0) {
    const KDTechTreeNode* const n = ProphetPowerNode(*mUnit, theAbilityTech);
    if (n != nullptr && (n->GetKind() == kPowerTechKind || n->GetKind() == kAbilityTechKind)) {
      // The calamity id is fixed by class here, 78 for class 1561 and 36 for class 779, instead of
      // being read from the node.
      if (auto* const a = CreateAnalyzer(n->GetID(), c.mClassID == 1561 ? 78 : 36)) mAnalyzers.push_back(a);
    }
  }
}

const KDUGCastCalamity* KDCPASGUProphet::GetCastOrder() const {
  // The order is the caster's primary goal: the walk into casting range
  // that the caster puts in front of it does not end the order.
  return mUnit != nullptr ? dynamic_cast<const KDUGCastCalamity*>(mUnit->UpdatePrimaryGoal()) : nullptr;
}

// Scores the usable powers and orders the best. False means nothing was worth casting or the
// present order should stand; true means a power was chosen, and does not prove that the subgroup
// accepted the goal.
bool KDCPASGUProphet::TryCastCalamity() {
  if (mUnit == nullptr || mUnit->mSpecialEnergy <= 0 || mUnit->mTileX == kRTSOffMap) return false;
  // The table is built on first use; a unit that ends up with no analyzers goes through the build
  // again on the next call.
  if (mAnalyzers.empty()) BuildAnalyzers();
  KDCPASGURanking<KDCPASGUProphetCalamityAnalyzerBase*> theRanking;
  for (auto i = mAnalyzers.rbegin(); i != mAnalyzers.rend(); ++i) {
    KDCPASGUProphetCalamityAnalyzerBase* const a = *i;
    if (!a->CanCast()) continue;
    if (a->mPowerNode != nullptr && !a->mPowerNode->IsAvailable()) continue;
    if (!a->IsWorthConsidering()) continue;
    a->Evaluate();
    // The score is read only after Evaluate has run, and a score of zero or less keeps the power
    // out of the ranking.
    if (a->mScore > 0.0f) theRanking.emplace(a->mScore, a);
  }
  if (theRanking.empty()) return false;
  const KDUGCastCalamity* const theOrder = GetCastOrder();
  // An order that is no longer valid does not count as casting, so it cannot hold back a new
  // choice.
  const bool theCasting = theOrder != nullptr && IsCastOrderValid(theOrder);
  KDCPASGUProphetCalamityAnalyzerBase* const theBest = theRanking.begin()->second;
  if (theCasting) {
    if (theBest->mCalamityID == theOrder->mType) {
      // The same power at the same tile would only restart the present cast. If the tile has
      // changed, the code goes on and issues a new order.
      if (theBest->mTargetX == theOrder->mTileX && theBest->mTargetY == theOrder->mTileY) return false;
    } else {
      const KDCPASGUProphetCalamityAnalyzerBase* theCurrent = nullptr;
      for (const auto& [theScore, a] : theRanking) {
        if (a->mCalamityID == theOrder->mType) {
          theCurrent = a;
          break;
        }
      }
      // Changing to another power needs a score above the current one times kSwitchFactor, which
      // stops the caster from swinging between near equals. If the current power is not in the
      // ranking, its order is left to finish.
      if (theCurrent == nullptr || !(theBest->mScore > theCurrent->mScore * kSwitchFactor)) return false;
    }
  }
  if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(theBest->mTargetX, theBest->mTargetY) == nullptr) return true;
  auto theGoal = std::make_unique<KDUGCastCalamity>(mUnit, theBest->mTarget, theBest->mTargetX, theBest->mTargetY,
                                                    theBest->mPowerID, 1, theBest->mCalamityID);
  // The goal is moved into the call, so theGoal must not be used after this line.
  if (mSubGroup != nullptr && mSubGroup->IssueGoal(mUnit, std::move(theGoal), 0, kProphetCastAction)) {
    mSubGroup->mStats.Recompute(mSubGroup->mUnits);
    if (theBest->mCooldownSlot >= 1 && theBest->mCooldownSlot <= 4) {
      // Stores an end time, not a duration, and only once the goal was accepted: a cooldown of
      // 30000 cast at game time 50000 is stored as 80000. The check on the slot keeps the write
      // within 1 to 4.
      mSubGroup->mKindValues[theBest->mCooldownSlot] = KDGetGameClock() + theBest->mCooldown;
    }
  }
  return true;
}

// The attack state is handled here in full and never reaches the base class; other states do. Both
// updates re-enter it through SetState, and each entry makes a new cast attempt.
void KDCPASGUProphet::ProphetSetState(int32_t inState, uint32_t inNow) {
  mState = inState;
  if (inState == kStateAttack) {
    TryCastCalamity();
    // The spread of 10 to 20 seconds keeps casters that entered the state together from acting
    // again in step.
    mStateTimer = inNow + static_cast<uint32_t>(KDCPASGRandomInt(10000, 20000));
    return;
  }
  KDCPAttackSubGroupUnit::SetState(inState, inNow);
}

void KDCPASGUProphet::SetState(int32_t inState, uint32_t inNow) { ProphetSetState(inState, inNow); }

bool KDCPASGUProphet::ProphetTestCondition(int32_t inCode, uint32_t inNow) {
  // For a caster, code 1 asks about its cast order and not about an attack target.
  if (inCode == 1) return IsCastOrderValid(nullptr);
  return KDCPAttackSubGroupUnit::TestCondition(inCode, inNow);
}

bool KDCPASGUProphet::TestCondition(int32_t inCode, uint32_t inNow) { return ProphetTestCondition(inCode, inNow); }

void KDCPASGUProphet::ProphetUpdate(uint32_t inNow) {
  if (mAnalyzers.empty()) BuildAnalyzers();
  // Written directly instead of through SetState, so no entry work of the state runs for a unit
  // that has left the map.
  if (mUnit != nullptr && mUnit->mTileX == kRTSOffMap && mState != kStateOffMap) mState = kStateOffMap;
  // The call is virtual, so a derived controller's own conditions decide within this table.
  auto c = [&](int32_t inCode) { return TestCondition(inCode, inNow); };
  if (mState == kStateAttack) {
    if (!c(3)) {
      SetState(kStateIdle, inNow);
    } else if (!c(1) || c(6)) {
      SetState(kStateDecide, inNow);
    } else if (c(904)) {
      SetState(kStateWithdraw, inNow);
    } else if (c(5) || c(6)) {
      SetState(kStateAttack, inNow);
    }
    mNextThinkTime = inNow + kThinkInterval;
  } else if (mState == kStateWithdraw) {
    if (!c(3)) {
      SetState(kStateIdle, inNow);
    } else if (!c(904)) {
      // Once the reason to withdraw is gone the unit decides anew; while it lasts, condition 900
      // renews the withdrawal.
      SetState(kStateDecide, inNow);
    } else if (c(900)) {
      SetState(kStateWithdraw, inNow);
    }
    mNextThinkTime = inNow + kThinkInterval;
  } else {
    // The base update handles the remaining states, and the next think time is not touched here
    // for them.
    KDCPAttackSubGroupUnit::Update(inNow);
  }
}

void KDCPASGUProphet::Update(uint32_t inNow) { ProphetUpdate(inNow); }

// Works in stages. A usable power keeps the unit in place; then the nearby threats are sorted by
// whether the unit can answer them; at last, flight from a threat it can answer depends on
// difficulty, chance and health.
bool KDCPASGUProphet::ShouldWithdraw() {
  bool theResult = true;
  for (auto i = mAnalyzers.rbegin(); i != mAnalyzers.rend() && theResult; ++i) {
    // The mark lasts for one pass: it makes this test overlook the power once and is cleared as it
    // is read. The loop ends at the first usable power, so marks beyond it stay set.
    if ((*i)->mRejected != 0) {
      (*i)->mRejected = 0;
    } else {
      theResult = !((*i)->CanCast() && (*i)->IsWorthConsidering());
    }
  }
  if (!theResult || mUnit == nullptr || mSubGroup == nullptr) return false;
  const KDUnitClass* const theOwn = mUnit->mUnitClass;
  bool theThreatened = false, theAnswerable = false, theFlight = false;
  for (auto r = mSubGroup->mTargets.rbegin(); r != mSubGroup->mTargets.rend(); ++r) {
    const KDComplexUnit* const e = (*r)->GetUnit();
    if (e == nullptr || !KDCPCanHurt(e->mUnitClass, *mUnit)) continue;
    const float d2 = mUnit->DistanceSquaredTo(*e);
    // A threat counts within 6 tiles, or when its squared distance is at most twice its range.
    // Range 10 gives 20, below 36, so the 6 tiles decide; range 32 gives 64, which is 8 tiles.
    if (!(d2 <= 36.0f || 2.0f * e->GetAttackRange() >= d2)) continue;
    theThreatened = true;
    // One nearby threat the unit can hurt in its present form settles the question, so the rest
    // need no look.
    if (KDCPCanHurt(theOwn, *e)) {
      theFlight = true;
      break;
    }
    // Otherwise the class it can pack into may be able to answer the threat.
    const KDUnitClass* const d = theOwn != nullptr ? theOwn->mPackedClass.Get() : nullptr;
    theAnswerable = d != nullptr && KDCPCanHurt(d, *e);
  }
  if (!theThreatened) return false;
  // Nothing near can be answered in either form, so the unit leaves whatever its health or the
  // difficulty.
  if (!theFlight && !theAnswerable) return true;
  // Flight from an answerable threat, by difficulty.
  const KDComputerPlayer* const p = mSubGroup->GetPlayer();
  if (p == nullptr || p->mDifficultySlider < 3) return false;
  // The scaled value acts as a chance: at 0.25, about one call in four gets past this line.
  if (p->ScaleByDifficulty(0.1f, 0.25f, 0.5f) < KDCPASGRandomFloat()) return false;
  const float theThreshold =
      p->ScaleByDifficulty(0.03f, 0.1f, 0.18f) * mWeightA + p->ScaleByDifficulty(0.05f, 0.15f, 0.35f);
  // If the two scales give 0.1 and 0.15 and mWeightA is 0.5, the threshold is 0.1 * 0.5 + 0.15 =
  // 0.2, so a unit at a fifth of its health or more stays.
  if (KDCPHealthFraction(*mUnit) >= theThreshold) return false;
  const float d = mUnit->GetAttackDamage();
  bool theResult2 = false;
  for (auto r = mSubGroup->mTargets.rbegin(); r != mSubGroup->mTargets.rend(); ++r) {
    const KDComplexUnit* const e = (*r)->GetUnit();
    if (e == nullptr || !KDCPCanHurt(e->mUnitClass, *mUnit)) continue;
    const KDUnitGoal* const g = e->GetFrontGoal(0);
    // Only enemies whose front goal is an attack on this very unit are compared; others nearby do
    // not make it flee.
    if (g == nullptr || g->mGoalType != kkdugtAttackUnit || g->GetTargetUnit() != mUnit) continue;
    const float theDamage = e->GetAttackDamage();
    // The attacker is the stronger one if it deals more damage or, at equal damage, has more hit
    // points left.
    theResult2 = theDamage > d || (theDamage == d && mUnit->mHitPoints < e->mHitPoints);
  }
  return theResult2;
}

bool KDCPASGUProphet::IsCastOrderValid(const KDUGCastCalamity* inOrder) {
  // Passing null asks about the unit's current order; without one the answer is false.
  const KDUGCastCalamity* const theOrder = inOrder != nullptr ? inOrder : GetCastOrder();
  if (theOrder == nullptr || mUnit == nullptr) return false;
  // The class's target test lets a unit power aim at a fallen unit that
  // still lies in the world; an order whose target is gone is over, so the
  // caster weighs its powers anew instead of walking on to the body.
  if (theOrder->IsTargetGone()) return false;
  KDCalamityClass* const theClass = KDCalamityManager::Instance().GetCalamityClass(theOrder->mType);
  if (theClass == nullptr) return false;
  GE3DPoint thePoint;
  theOrder->GetTargetPoint(thePoint);
  // Rounds the target point to the nearest whole tile, since CheckTarget takes integers: 12.4
  // becomes 12 and 12.5 becomes 13.
  const auto x = static_cast<int32_t>(std::floor(thePoint.x + 0.5f));
  const auto y = static_cast<int32_t>(std::floor(thePoint.y + 0.5f));
  return theClass->CheckTarget(mUnit, x, y, true, true, true, theOrder->GetTargetUnit(), nullptr) == kkdctcValid;
}

void KDCPASGUProphet::StepAwayFromCastTarget() {
  // Looks at the front goal, not the primary one as GetCastOrder does, so nothing happens while a
  // walk stands in front of the cast.
  const KDUGCastCalamity* const theOrder = mUnit != nullptr ? dynamic_cast<const KDUGCastCalamity*>(mUnit->GetFrontGoal(0)) : nullptr;
  if (theOrder == nullptr || mSubGroup == nullptr || gWorld.mMap == nullptr) return;
  GE3DPoint t;
  theOrder->GetTargetPoint(t);
  const GE2DPoint p = mUnit->GetPosition2D();
  constexpr float kPi = 3.14159265f;
  // The heading points from the target to the caster, turned at random by up to 0.2 of a full
  // circle, 72 degrees, to either side. The loops below bring it back into the range above -pi up
  // to pi.
  float h = UMArcTan2(p.y - t.y, p.x - t.x) + KDCPASGRandomFloatInRange(-0.2f, 0.2f) * 2.0f * kPi;
  while (h > kPi) h -= 2.0f * kPi;
  while (h <= -kPi) h += 2.0f * kPi;
  // The caster's own path area is the yardstick: a spot in another area could not be counted on to
  // be reachable.
  const uint16_t a = gContinentManager.GetPathAreaIdAtPoint(U2DPoint{mUnit->mTileX, mUnit->mTileY}, 2);
  // A spot off the map or in another area uses up one of 13 tries; if none fits, no order is given
  // and the unit stays.
  for (int i = 0; i < 13; ++i) {
    // Picks a distance between 4 and 12 tiles.
    const float d = KDCPASGRandomFloat() * 8.0f + 4.0f;
    const float x = p.x + (h == 0.0f ? 1.0f : UMFastCosFullFunction(h)) * d;
    // The cosine of pi/2 - h equals the sine of h, so the one cosine function serves both axes.
    const float y = p.y + UMFastCosFullFunction(kPi / 2.0f - h) * d;
    const U2DPoint theTile{static_cast<int32_t>(std::floor(x + 0.5f)), static_cast<int32_t>(std::floor(y + 0.5f))};
    if (gWorld.mMap->GetTile(theTile.mX, theTile.mY) == nullptr) continue;
    if (gContinentManager.GetPathAreaIdAtPoint(theTile, 2) != a) continue;
    mSubGroup->IssueGoal(mUnit, std::make_unique<KDUGLocation>(x, y, 0.0f, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0, kProphetCastAction);
    return;
  }
}

// A target is accepted as soon as one power can be used on it, even if the weapon cannot; only
// when no power fits does the base test decide.
bool KDCPASGUProphet::CanAttack(const KDCPASTargetUnit& inRecord, bool inDeployForm, bool inNotNow) {
  const KDComplexUnit* const u = inRecord.GetUnit();
  for (auto i = mAnalyzers.rbegin(); i != mAnalyzers.rend(); ++i) {
    KDCPASGUProphetCalamityAnalyzerBase* const a = *i;
    if (a->mIgnoreForAttackTest != 0) continue;
    bool theYes = false;
    if (a->mUsesAcceptsTarget != 0) {
      theYes = a->AcceptsTarget(u);
    } else if (a->mTargetUnitSet == nullptr) {
      // Without a unit set the power takes any target, apart from calamities 35 and 101.
      theYes = a->mCalamityID != 35 && a->mCalamityID != 101;
    } else {
      theYes = u != nullptr && a->IsInUnitSet(u->mUnitClass);
    }
    if (theYes) return true;
  }
  return KDCPAttackSubGroupUnit::CanAttack(inRecord, inDeployForm, inNotNow);
}

bool KDCPASGUProphet::CastThenAttack() {
  if (TryCastCalamity()) return true;
  // A unit whose class has no base attack must not fall through to the weapon search, so for it a
  // failed cast means no target.
  return KDCPClassAttacks(mUnit) ? KDCPAttackSubGroupUnit::PickOrKeepTarget() : false;
}

// The mechanical caster ---------------------------------------------------------------

KDCPASGUMechProphet::KDCPASGUMechProphet(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit)
    : KDCPASGUProphet(inSubGroup, inUnit) {
  mControllerKind = kMechProphetKind;
}

KDCPASGUMechProphet::KDCPASGUMechProphet(KDCPAttackSubGroup* inSubGroup) : KDCPASGUProphet(inSubGroup) {
  mControllerKind = kMechProphetKind;
}

void KDCPASGUMechProphet::SetState(int32_t inState, uint32_t inNow) {
  mState = inState;
  ProphetSetState(inState, inNow);
}

// Has its own table for the attack state only. Withdrawal is tested before the lapse of the cast
// order, the reverse of ProphetUpdate, so a threatened unit leaves at once instead of deciding
// first.
void KDCPASGUMechProphet::Update(uint32_t inNow) {
  if (mUnit != nullptr && mUnit->mTileX == kRTSOffMap && mState != kStateOffMap) mState = kStateOffMap;
  if (mState != kStateAttack) {
    // ProphetUpdate deals with the think time for these states, so the line at the end must not
    // run for them.
    ProphetUpdate(inNow);
    return;
  }
  if (mAnalyzers.empty()) BuildAnalyzers();
  auto c = [&](int32_t inCode) { return TestCondition(inCode, inNow); };
  if (!c(3)) {
    SetState(kStateIdle, inNow);
  } else if (c(904)) {
    SetState(kStateWithdraw, inNow);
  } else if (!c(1) || c(6)) {
    SetState(kStateDecide, inNow);
  } else if (c(5) || c(6)) {
    SetState(kStateAttack, inNow);
  }
  mNextThinkTime = inNow + kThinkInterval;
}

// Covers the calamities special to this caster and passes other ids to the common table. The class
// check comes first so that no analyzer is made for an id the manager does not know.
KDCPASGUProphetCalamityAnalyzerBase* KDCPASGUMechProphet::CreateAnalyzer(int32_t inPowerID, int32_t inCalamityID) {
  if (KDCalamityManager::Instance().GetCalamityClass(inCalamityID) == nullptr) return nullptr;
  switch (inCalamityID) {
    case 13: return KDCPKeepIfClassed(new KDCPASGUProphetCalamityAnalyzerShieldBattery(this, inPowerID));
    case 15: return KDCPKeepIfClassed(new KDCPASGUProphetCalamityAnalyzerTimeWarp(this, inPowerID));
    case 16: return KDCPKeepIfClassed(new KDCPASGUProphetCalamityAnalyzerTeleport(this, inPowerID));
    case 17: return KDCPKeepIfClassed(new KDCPASGUProphetCalamityAnalyzerInferno(this, inPowerID));
    case 18: return KDCPKeepIfClassed(new KDCPASGUProphetCalamityAnalyzerAntiMatterStorm(this, inPowerID));
    case 19: return KDCPKeepIfClassed(new KDCPASGUProphetCalamityAnalyzerNanoVirus(this, inPowerID));
    default: return KDCPASGUProphet::CreateAnalyzer(inPowerID, inCalamityID);
  }
}

// The calamity analyzer base, the clustered base, the target screens, the
// candidate orders and the score helpers.
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"

#include <algorithm>

#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPASTargetUnit.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Moves one counted reference from the held unit to the new one. The new unit is referenced before
// the old is released, and the slot is already updated when Dereference runs, so it never points
// at a unit whose count this call gave up. The same pointer twice changes no count, and a null new
// unit just releases.
void PCSwap(KDComplexUnit*& ioHeld, KDComplexUnit* inNew) {
  if (ioHeld == inNew) return;
  if (inNew != nullptr) inNew->Reference();
  KDComplexUnit* const theOld = ioHeld;
  ioHeld = inNew;
  if (theOld != nullptr) theOld->Dereference();
}

// The squares are taken in 64 bits so that long distances don't overflow, and no root is needed
// because the results are only compared: offsets of 3 and 4 give 25.
int64_t PCTileDistanceSquared(const KDComplexUnit& inA, const KDComplexUnit& inB) {
  const int64_t dx = inA.mTileX - inB.mTileX, dy = inA.mTileY - inB.mTileY;
  return dx * dx + dy * dy;
}

// A record that is null or has no unit counts as id 0, so the tie-breaks of the sorts need no null
// test of their own.
uint32_t PCUnitID(const KDCPASTargetUnit* inRecord) {
  return inRecord != nullptr && inRecord->GetUnit() != nullptr ? inRecord->GetUnit()->mUnitID : 0u;
}

KDTown* PCTownHolding(const KDPlayer& inPlayer, int32_t inX, int32_t inY) {
  return inPlayer.FindTownAtPoint(U2DPoint{inX, inY});
}
}  // namespace

// Both values are converted before the division, since an integer quotient would be 0 for any hurt
// unit: 50 of 200 gives 0.25. The result isn't clamped.
float KDCPHealthFraction(const KDComplexUnit& inUnit) {
  const int32_t theMax = inUnit.GetMaxHitPoints();
  if (theMax <= 0) return 1.0f;
  return static_cast<float>(inUnit.mHitPoints) / static_cast<float>(theMax);
}

// A missing class on either side means no harm can be done. The table lookup takes the target's
// row first and the attacker's second; swapping them would read a different entry.
bool KDCPCanHurt(const KDUnitClass* inAttacker, const KDComplexUnit& inTarget) {
  if (inAttacker == nullptr || inTarget.mUnitClass == nullptr) return false;
  if (!KDCanAttackUnit(nullptr, inTarget.mUnitClass)) return false;
  return KDWeaponToHit::Get(inTarget.mUnitClass->mToHitRow, inAttacker->mToHitRow) != 0.0f;
}

U2DPoint KDMeanTilePoint(const std::vector<U2DPoint>& inPoints, bool inSnap) {
  if (inPoints.empty()) return U2DPoint{0, 0};
  const float n = static_cast<float>(inPoints.size());
  float mx = 0.0f, my = 0.0f;
  // Each coordinate is divided before it is added, and rounding depends on the order of the
  // additions. Changing either can move a sum across a whole number and so change the truncated
  // tile.
  for (auto p = inPoints.rbegin(); p != inPoints.rend(); ++p) {
    mx += static_cast<float>(p->mX) / n;
    my += static_cast<float>(p->mY) / n;
  }
  const U2DPoint m{static_cast<int32_t>(mx), static_cast<int32_t>(my)};
  if (!inSnap || std::find(inPoints.begin(), inPoints.end(), m) != inPoints.end()) return m;
  U2DPoint theBest = inPoints.back();
  int64_t theBestD = -1;
  for (auto p = inPoints.rbegin(); p != inPoints.rend(); ++p) {
    const int64_t dx = p->mX - m.mX, dy = p->mY - m.mY, d = dx * dx + dy * dy;
    // The walk runs backwards and accepts equal distances, so the lowest index wins a tie. For
    // (0,0) and (4,0) the mean is (2,0), which isn't listed; both lie at squared distance 4, and
    // (0,0), visited last, is returned.
    if (theBestD < 0 || d <= theBestD) {
      theBestD = d;
      theBest = *p;
    }
  }
  return theBest;
}

// Screens -------------------------------------------------------------------------

bool KDCPASGUPCTargetIsUnitSetScreenBase::IsInSet(const KDCPASTargetUnit& inRecord, bool inCheck) const {
  // An analyzer without a unit set lets everything through, even when the check is asked for. This
  // exit comes before the record's unit is looked at, so true here doesn't prove that the record
  // has a unit; GatherCandidates tests that before it calls a screen.
  if (!inCheck || mAnalyzer == nullptr || mAnalyzer->mTargetUnitSet == nullptr) return true;
  const KDComplexUnit* const u = inRecord.GetUnit();
  return u != nullptr && u->mUnitClass != nullptr && mAnalyzer->mTargetUnitSet->ContainsUnitClass(u->mUnitClass->mClassID);
}

bool KDCPASGUPCTargetIsUnitSetScreenBase::Accept(const KDCPASTargetUnit& inRecord) const {
  return IsInSet(inRecord, mCheckUnitSet != 0);
}

// The set is applied whatever mCheckUnitSet says, unlike in the sibling screens that pass the flag
// on.
bool KDCPASGUPCTargetIsUnitSetScreenOnlySplashUnits::Accept(const KDCPASTargetUnit& inRecord) const {
  return inRecord.mNeighbourCount >= 1 && IsInSet(inRecord, true);
}

// The range must exceed 1, so a unit with a range of exactly 1 is turned down.
bool KDCPASGUPCTargetIsUnitSetScreenRangedUnits::Accept(const KDCPASTargetUnit& inRecord) const {
  const KDComplexUnit* const u = inRecord.GetUnit();
  return u != nullptr && u->GetAttackRange() > 1.0f && IsInSet(inRecord, mCheckUnitSet != 0);
}

bool KDCPASGUPCTargetIsUnitSetScreenRangedOrSpecialUnits::Accept(const KDCPASTargetUnit& inRecord) const {
  const KDComplexUnit* const u = inRecord.GetUnit();
  if (u == nullptr || u->mUnitClass == nullptr) return false;
  // A unit type of 3 passes whatever its range; other types need a range above 1. The unit set
  // still applies to both.
  return (KDGetPlayerClassValues(u->mUnitClass).mUnitType == 3 || u->GetAttackRange() > 1.0f) &&
         IsInSet(inRecord, mCheckUnitSet != 0);
}

bool KDCPASGUPCTargetIsUnitSetScreenOnlyBuildings::Accept(const KDCPASTargetUnit& inRecord) const {
  const KDComplexUnit* const u = inRecord.GetUnit();
  return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->IsBuilding() && IsInSet(inRecord, mCheckUnitSet != 0);
}

bool KDCPASGUPCTargetIsUnitSetScreenOnlyWonders::Accept(const KDCPASTargetUnit& inRecord) const {
  const KDComplexUnit* const u = inRecord.GetUnit();
  return u != nullptr && u->mUnitClass != nullptr && KDCPAIValues(*u->mUnitClass).mWonder != 0 &&
         IsInSet(inRecord, mCheckUnitSet != 0);
}

// Set membership and the analyzer's AcceptsTarget are alternatives: one is enough. The base
// AcceptsTarget returns true, so this screen narrows the list only for an analyzer that overrides
// it. The const_cast is needed because that virtual method isn't const.
bool KDCPASGUPCTargetIsAttackGroundable::Accept(const KDCPASTargetUnit& inRecord) const {
  if (IsInSet(inRecord, mCheckUnitSet != 0)) return true;
  return mAnalyzer != nullptr && const_cast<KDCPASGUProphetCalamityAnalyzerBase*>(mAnalyzer)->AcceptsTarget(inRecord.GetUnit());
}

bool KDCPASGUPCTargetIsResourceSinkScreen::Accept(const KDCPASTargetUnit& inRecord) const {
  const KDComplexUnit* const u = inRecord.GetUnit();
  return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->TestFlag(39);
}

bool KDCPASGUPCTargetIsUnitCitizen::Accept(const KDCPASTargetUnit& inRecord) const {
  const KDComplexUnit* const u = inRecord.GetUnit();
  if (u == nullptr || u->mUnitClass == nullptr) return false;
  const KDUnitClass& c = *u->mUnitClass;
  if (c.mKind != 6 && c.mKind != 22) return false;
  // Each bit is shifted down to 0 or 1 before the comparison, so the wanted values must be 0 or 1
  // too. Movement flags of 2, for example, give 1 for the first and 0 for the second.
  const uint8_t theFlag1 = (c.mMovementFlags >> 1) & 1u, theFlag2 = (c.mMovementFlags >> 2) & 1u;
  return theFlag1 == mWantFlag1 && theFlag2 == mWantFlag2;
}

// The analyzer base ------------------------------------------------------------------

KDCPASGUProphetCalamityAnalyzerBase::KDCPASGUProphetCalamityAnalyzerBase(KDCPASGUProphet* inController,
                                                                         int32_t inPowerID, int32_t inCalamityID)
    : mController(inController), mPowerID(inPowerID) {
  // GetCaster can be used here because the initializer list has already set mController. Each
  // later step tolerates a missing result of the one before, so construction completes without a
  // caster, tech tree or calamity class and leaves the matching fields null.
  KDComplexUnit* const theCaster = GetCaster();
  KDPlayer* const theOwner = theCaster != nullptr ? theCaster->GetOwner() : nullptr;
  if (theOwner != nullptr && theOwner->mTechTree != nullptr) mPowerNode = theOwner->mTechTree->GetDatabaseRecord(inPowerID);
  mCalamityID = inCalamityID;
  // This must come before the class lookup, which uses the final id. If the power has no node or
  // data, the id stays 0.
  if (mCalamityID == 0 && mPowerNode != nullptr && mPowerNode->mData != nullptr) mCalamityID = mPowerNode->mData->mCommandValue;
  mCalamityClass = KDCalamityManager::Instance().GetCalamityClass(mCalamityID);
  if (mCalamityClass != nullptr) {
    const int32_t theSet = mCalamityClass->GetTargetUnitSet();
    // The index is checked for a negative value before the unsigned comparison. An index out of
    // range leaves mTargetUnitSet null, which the screens and IsInUnitSet read as no restriction.
    if (theSet >= 0 && static_cast<uint32_t>(theSet) < gUnitSetManager.GetUnitSetCount()) {
      mTargetUnitSet = gUnitSetManager.GetUnitSet(theSet);
    }
    mManaCost = mCalamityClass->GetManaCost();
  }
}

// Gives back the one reference held on the target; the controller isn't counted, so nothing is
// released for it.
KDCPASGUProphetCalamityAnalyzerBase::~KDCPASGUProphetCalamityAnalyzerBase() { PCSwap(mTarget, nullptr); }

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerBase::GetCaster() const {
  return mController != nullptr ? mController->mUnit : nullptr;
}

KDCPAttackSubGroup* KDCPASGUProphetCalamityAnalyzerBase::GetSubGroup() const {
  return mController != nullptr ? mController->mSubGroup : nullptr;
}

int32_t KDCPASGUProphetCalamityAnalyzerBase::GetTargetCount() const {
  const KDCPAttackSubGroup* const s = GetSubGroup();
  return s != nullptr ? static_cast<int32_t>(s->mTargets.size()) : 0;
}

int32_t KDCPASGUProphetCalamityAnalyzerBase::GetUnitCount() const {
  const KDCPAttackSubGroup* const s = GetSubGroup();
  return s != nullptr ? static_cast<int32_t>(s->mUnits.size()) : 0;
}

// The factor is the caster's energy over the cost, held between 0.25 and 2. With a cost of 100, an
// energy of 50 halves the score, 10 still leaves a quarter and 500 only doubles it. A cost of 0
// returns early, which also avoids dividing by zero.
float KDCPASGUProphetCalamityAnalyzerBase::ScaleScoreByMana(float inScore) const {
  if (mManaCost == 0) return inScore;
  const KDComplexUnit* const c = GetCaster();
  const float theMana = c != nullptr ? static_cast<float>(c->mSpecialEnergy) : 0.0f;
  return inScore * std::clamp(theMana / static_cast<float>(mManaCost), 0.25f, 2.0f);
}

bool KDCPASGUProphetCalamityAnalyzerBase::CanCast() const {
  const KDComplexUnit* const c = GetCaster();
  // Energy equal to the cost is enough.
  if (c == nullptr || c->mSpecialEnergy < mManaCost) return false;
  if (mCooldownSlot == 0) return true;
  const KDCPAttackSubGroup* const s = GetSubGroup();
  // The slot is checked against 4 before it indexes mKindValues. A missing subgroup or a higher
  // slot reads as an end time of 0. The comparison below is strict, so a cooldown that ends
  // exactly at the current clock still blocks the cast.
  const uint32_t theEnd = s != nullptr && mCooldownSlot <= 4 ? s->mKindValues[mCooldownSlot] : 0u;
  return theEnd < KDGetGameClock();
}

// Brings the result fields back to their start values: target, rejection, score and tile. Reject,
// by contrast, leaves the tile as it was.
void KDCPASGUProphetCalamityAnalyzerBase::ClearTarget() {
  PCSwap(mTarget, nullptr);
  mRejected = 0;
  mScore = 0.0f;
  mTargetX = mTargetY = 0;
}

void KDCPASGUProphetCalamityAnalyzerBase::SetTarget(KDComplexUnit* inUnit) { PCSwap(mTarget, inUnit); }

// The unit must not be null. The tile is a copy made now, so it doesn't follow the unit when it
// moves later.
void KDCPASGUProphetCalamityAnalyzerBase::TakeTarget(KDComplexUnit* inUnit) {
  mTargetX = inUnit->mTileX;
  mTargetY = inUnit->mTileY;
  SetTarget(inUnit);
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerBase::TakeBest(const KDCPASGURanking<KDComplexUnit*>& inRanking,
                                                             float& outBest) {
  // On an empty ranking neither outBest nor the current target is touched, so a caller that needs
  // a defined score must set it first, as TakeBestCandidate does.
  if (inRanking.empty()) return nullptr;
  TakeTarget(inRanking.begin()->second);
  outBest = inRanking.begin()->first;
  return inRanking.begin()->second;
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerBase::TakeBestCandidate(
    const KDCPASGUPCTargetIsUnitSetScreenBase& inScreen, const std::function<float(const KDComplexUnit*)>& inScore,
    float& outBest) {
  outBest = 0.0f;
  std::vector<KDCPASTargetUnit*> theList;
  GatherCandidates(theList, inScreen);
  KDCPASGURanking<KDComplexUnit*> theRanking;
  // GatherCandidates delivers the last record first and this walk goes backwards, so the units
  // enter the ranking in the order of mTargets and an equal score goes to the earlier record.
  for (auto r = theList.rbegin(); r != theList.rend(); ++r) {
    const float x = inScore((*r)->GetUnit());
    // Only exactly 0 leaves a unit out; a negative score is ranked and can win when nothing better
    // exists.
    if (x != 0.0f) theRanking.emplace(x, (*r)->GetUnit());
  }
  return TakeBest(theRanking, outBest);
}

// Returns the 0 it stores, so an evaluation can end with this call as its result.
float KDCPASGUProphetCalamityAnalyzerBase::Reject() {
  SetTarget(nullptr);
  mRejected = 1;
  mScore = 0.0f;
  return 0.0f;
}

void KDCPASGUProphetCalamityAnalyzerBase::GatherCandidates(std::vector<KDCPASTargetUnit*>& outList,
                                                           const KDCPASGUPCTargetIsUnitSetScreenBase& inScreen) const {
  outList.clear();
  const KDCPAttackSubGroup* const s = GetSubGroup();
  if (s == nullptr) return;
  // With records A, B and C the list becomes C, B, A. Callers that break ties by position depend
  // on this order. The null tests come before the screen, so screens and sorts get records that
  // have a unit. The list only borrows the subgroup's records.
  for (auto r = s->mTargets.rbegin(); r != s->mTargets.rend(); ++r) {
    if (*r != nullptr && (*r)->GetUnit() != nullptr && inScreen.Accept(**r)) outList.push_back(*r);
  }
}

bool KDCPASGUProphetCalamityAnalyzerBase::IsCastableAtTile(int32_t inTileX, int32_t inTileY,
                                                           const KDComplexUnit* inTarget) const {
  KDComplexUnit* const c = GetCaster();
  if (mCalamityClass == nullptr || c == nullptr) return false;
  // Any answer other than kkdctcValid counts as not castable. The const_cast only serves the
  // signature of CheckTarget.
  return mCalamityClass->CheckTarget(c, inTileX, inTileY, true, true, true, const_cast<KDComplexUnit*>(inTarget),
                                     nullptr) == kkdctcValid;
}

bool KDCPASGUProphetCalamityAnalyzerBase::IsCastableAt(const KDComplexUnit* inUnit) const {
  return inUnit != nullptr && IsCastableAtTile(inUnit->mTileX, inUnit->mTileY, inUnit);
}

bool KDCPASGUProphetCalamityAnalyzerBase::IsAlreadyOrdered(const KDComplexUnit* inUnit) const {
  const KDCPAttackSubGroup* const s = GetSubGroup();
  if (s == nullptr || inUnit == nullptr) return false;
  for (auto k = s->mUnits.rbegin(); k != s->mUnits.rend(); ++k) {
    const KDComplexUnit* const m = (*k)->mUnit;
    // Only the front goal counts; a cast queued behind another goal isn't seen. This caster is
    // among the subgroup's units too, so a unit it is already casting this calamity at also counts
    // as ordered.
    const auto* const g = m != nullptr ? dynamic_cast<const KDUGCastCalamity*>(m->GetFrontGoal(0)) : nullptr;
    if (g != nullptr && g->mType == mCalamityID && g->GetTargetUnit() == inUnit) return true;
  }
  return false;
}

// Follows the unit's front goal to the unit it attacks, then to that unit's controller in this
// subgroup. A missing link, or a goal other than an attack, gives 0.
float KDCPASGUProphetCalamityAnalyzerBase::AttackedControllerBonus(const KDComplexUnit* inUnit, float inOwn,
                                                                   float inLead) const {
  const KDCPAttackSubGroup* const s = GetSubGroup();
  const KDUnitGoal* const g = inUnit != nullptr ? inUnit->GetFrontGoal(0) : nullptr;
  if (s == nullptr || g == nullptr || g->mGoalType != kkdugtAttackUnit) return 0.0f;
  const KDUnit* const theAttacked = g->GetTargetUnit();
  if (theAttacked == nullptr) return 0.0f;
  const KDCPAttackSubGroupUnit* const k = s->FindController(theAttacked->mComplexUnit);
  if (k == nullptr) return 0.0f;
  // This test comes first, so a caster that is itself a lead unit yields inOwn, and the two
  // bonuses never add up.
  if (k == mController) return inOwn;
  return k->mIsLead != 0 ? inLead : 0.0f;
}

bool KDCPASGUProphetCalamityAnalyzerBase::IsInUnitSet(const KDUnitClass* inClass) const {
  if (mTargetUnitSet == nullptr) return true;
  return inClass != nullptr && mTargetUnitSet->ContainsUnitClass(inClass->mClassID);
}

// Distance and the unit set decide alone; whether the calamity can be cast there isn't tested.
// Without a caster the list stays unsorted and its first entry is returned.
KDComplexUnit* KDCPASGUProphetCalamityAnalyzerBase::FindTarget() {
  std::vector<KDCPASTargetUnit*> theList;
  GatherCandidates(theList, KDCPASGUPCTargetIsUnitSetScreenBase(this, true));
  if (theList.empty()) return nullptr;
  SortNearest(theList);
  return theList.front()->GetUnit();
}

void KDCPASGUProphetCalamityAnalyzerBase::SortNearest(std::vector<KDCPASTargetUnit*>& ioList) const {
  const KDComplexUnit* const c = GetCaster();
  if (c == nullptr) return;
  // The comparison reads the units without a null test, so the list must come from
  // GatherCandidates. std::sort doesn't keep equal elements in order, which is why the unit id has
  // to settle equal distances.
  std::sort(ioList.begin(), ioList.end(), [c](const KDCPASTargetUnit* a, const KDCPASTargetUnit* b) {
    const int64_t da = PCTileDistanceSquared(*a->GetUnit(), *c), db = PCTileDistanceSquared(*b->GetUnit(), *c);
    if (da != db) return da < db;
    return PCUnitID(a) < PCUnitID(b);
  });
}

void KDCPASGUProphetCalamityAnalyzerBase::SortCluster(std::vector<KDCPASTargetUnit*>& ioList) const {
  const KDComplexUnit* const c = GetCaster();
  if (c == nullptr) return;
  // More neighbours come first, and on equal counts the farther unit: with counts 3, 1 and 1 at
  // squared distances 4, 25 and 9, the order is 3, then 1 at 25, then 1 at 9.
  std::sort(ioList.begin(), ioList.end(), [c](const KDCPASTargetUnit* a, const KDCPASTargetUnit* b) {
    if (a->mNeighbourCount != b->mNeighbourCount) return a->mNeighbourCount > b->mNeighbourCount;
    const int64_t da = PCTileDistanceSquared(*a->GetUnit(), *c), db = PCTileDistanceSquared(*b->GetUnit(), *c);
    if (da != db) return da > db;
    return PCUnitID(a) < PCUnitID(b);
  });
}

// Uses up the list while it searches: units that can't be cast at are removed, and the one taken
// stays at the back. Since it starts at the back, a list from SortNearest is tried farthest first.
// When nothing is castable the list ends empty and the earlier target remains.
KDComplexUnit* KDCPASGUProphetCalamityAnalyzerBase::WalkFromEnd(std::vector<KDCPASTargetUnit*>& ioList) {
  while (!ioList.empty()) {
    KDComplexUnit* const u = ioList.back()->GetUnit();
    if (IsCastableAt(u)) {
      TakeTarget(u);
      return u;
    }
    ioList.pop_back();
  }
  return nullptr;
}

float KDCPASGUProphetCalamityAnalyzerBase::ScaleIfInOwnTown(float inScore, float inFactor) const {
  const KDComplexUnit* const c = GetCaster();
  const KDPlayer* const o = c != nullptr ? c->GetOwner() : nullptr;
  // What counts is the tile of the caster, not of the target, and the town must belong to the
  // caster's owner.
  return o != nullptr && PCTownHolding(*o, c->mTileX, c->mTileY) != nullptr ? inScore * inFactor : inScore;
}

float KDCPASGUProphetCalamityAnalyzerBase::ScaleIfInEnemyTown(float inScore, float inFactor) const {
  const KDComplexUnit* const c = GetCaster();
  const KDPlayer* const o = c != nullptr ? c->GetOwner() : nullptr;
  if (o == nullptr) return inScore;
  // The loop starts at player 1, so player 0 is never considered. It returns at the first hostile
  // player whose town holds the caster's tile, so the factor is applied at most once.
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr || thePlayer == o || !o->IsHostileToward(p)) continue;
    if (PCTownHolding(*thePlayer, c->mTileX, c->mTileY) != nullptr) return inScore * inFactor;
  }
  return inScore;
}

// Takes the largest neighbour count among the targets in the unit set, not the sum. With counts 2
// and 5, a weight of 0.1 and a score of 10, the result is 10 * (1 + 0.5) = 15. Without neighbours
// the score is unchanged.
float KDCPASGUProphetCalamityAnalyzerBase::ScaleByNeighbours(float inScore, float inK) const {
  const KDCPAttackSubGroup* const s = GetSubGroup();
  if (s == nullptr) return inScore;
  int32_t c = 0;
  for (const KDCPASTargetUnit* r : s->mTargets) {
    const KDComplexUnit* const u = r != nullptr ? r->GetUnit() : nullptr;
    if (u != nullptr && IsInUnitSet(u->mUnitClass)) c = std::max(c, r->mNeighbourCount);
  }
  return c >= 1 ? inScore * (1.0f + inK * static_cast<float>(c)) : inScore;
}

float KDCPASGUProphetCalamityAnalyzerBase::AddCandidateKills(float inScore, int32_t inCount) const {
  // The count acts only as a switch: above 0, the kills of every candidate are added, however many
  // there are.
  if (inCount <= 0) return inScore;
  std::vector<KDCPASTargetUnit*> theList;
  GatherCandidates(theList, KDCPASGUPCTargetIsUnitSetScreenBase(this, true));
  for (const KDCPASTargetUnit* r : theList) inScore += static_cast<float>(r->GetUnit()->mCombatState.mKillCount);
  return inScore;
}

float KDCPASGUProphetCalamityAnalyzerBase::ScaleIfTargetInLargestTown(float inScore,
                                                                      const KDCPASGUPCTargetIsUnitSetScreenBase& inScreen,
                                                                      float inFactor) const {
  std::vector<KDCPASTargetUnit*> theList;
  GatherCandidates(theList, inScreen);
  if (theList.empty()) return inScore;
  // One candidate stands for all: the front of the list, which is the last accepted record of the
  // subgroup.
  const KDComplexUnit* const u = theList.front()->GetUnit();
  const KDPlayer* const theOwner = u->GetOwner();
  const KDTown* const theTown = theOwner != nullptr ? PCTownHolding(*theOwner, u->mTileX, u->mTileY) : nullptr;
  if (theTown == nullptr) return inScore;
  for (uint32_t i = 0; i < theOwner->GetTownCount(); ++i) {
    const KDTown* const t = theOwner->GetTown(i);
    // Only a strictly higher cost rules the town out, so a town that shares the highest cost still
    // earns the factor.
    if (t != nullptr && t->mTownCost > theTown->mTownCost) return inScore;
  }
  return inScore * inFactor;
}

// Clustered base ---------------------------------------------------------------------

KDCPASGUProphetCalamityAnalyzerClusteredUnitBase::KDCPASGUProphetCalamityAnalyzerClusteredUnitBase(
    KDCPASGUProphet* inController, int32_t inPowerID)
    : KDCPASGUProphetCalamityAnalyzerBase(inController, inPowerID, 0) {}

bool KDCPASGUProphetCalamityAnalyzerClusteredUnitBase::IsWorthConsidering() {
  const int32_t t = GetTargetCount();
  // All three conditions must hold to decline. With 3 targets, 5 units and 4 needed, only a hurt
  // and threatened caster goes on; with 3 targets and 2 units it goes on at once. Without a
  // controller both counts are 0, so the first test fails before mController is used.
  if (t < GetUnitCount() && static_cast<uint32_t>(t) < mTargetsNeeded && !mController->IsHurtAndThreatened(0.25f)) {
    return false;
  }
  return true;
}

float KDCPASGUProphetCalamityAnalyzerClusteredUnitBase::Evaluate() {
  // The draw comes first and happens on each call, even when no target is found later. Making it
  // conditional would change how many numbers are taken from the synchronized generator.
  float s = KDCPASGRandomFloatInRange(mRandomLow, mRandomHigh);
  if (mOwnTownFactor != 1.0f) s = ScaleIfInOwnTown(s, mOwnTownFactor);
  s = ScaleByNeighbours(s, mNeighbourWeight);
  if (mEnemyTownFactor != 1.0f) s = ScaleIfInEnemyTown(s, mEnemyTownFactor);
  float theBest = 0.0f;
  // The candidate's score is added after the factors, so they don't scale it. A draw of 2 with a
  // neighbour factor of 2 gives 4, and a best candidate of 3 makes 7. Without a target the whole
  // base score is dropped.
  s = FindBestTarget(theBest) != nullptr ? s + theBest : 0.0f;
  // With a minimum of 0, the 0 of a failed search passes this test, so only the score shows that
  // nothing was found. mRejected is set here but not reset on success; ClearTarget does that.
  if (s < mMinimumScore) {
    SetTarget(nullptr);
    s = 0.0f;
    mRejected = 1;
  }
  mScore = s;
  return s;
}

KDComplexUnit* KDCPASGUProphetCalamityAnalyzerClusteredUnitBase::FindBestTarget(float& outBest) {
  outBest = 0.0f;
  std::vector<KDCPASTargetUnit*> theList;
  GatherCandidates(theList, KDCPASGUPCTargetIsUnitSetScreenBase(this, true));
  KDCPASGURanking<KDCPASTargetUnit*> theRanking;
  // As in TakeBestCandidate, the reversed walk restores the order of mTargets, so the earlier
  // record wins a tie.
  for (auto r = theList.rbegin(); r != theList.rend(); ++r) {
    const float x = ScoreCandidate(*r);
    if (x != 0.0f) theRanking.emplace(x, *r);
  }
  if (theRanking.empty()) return nullptr;
  KDComplexUnit* const u = theRanking.begin()->second->GetUnit();
  TakeTarget(u);
  outBest = theRanking.begin()->first;
  return u;
}

// One listed calamity in effect on the unit is enough to exclude it; an empty list excludes
// nothing.
bool KDCPASGUProphetCalamityAnalyzerClusteredUnitBase::IsExcluded(const KDComplexUnit& inUnit) const {
  for (auto c = mExcludedCalamities.rbegin(); c != mExcludedCalamities.rend(); ++c) {
    if (inUnit.IsAffectedByCalamity(*c)) return true;
  }
  return false;
}

float KDCPASGUProphetCalamityAnalyzerClusteredUnitBase::ScoreCandidate(const KDCPASTargetUnit* inRecord) {
  if (inRecord == nullptr) return 0.0f;
  const KDComplexUnit* const u = inRecord->GetUnit();
  // IsCastableAt must stay first: it returns false for a null unit, which protects the dereference
  // after it. The 0 returned here makes FindBestTarget leave the record out, so ScoreCandidateKind
  // sees only units that passed all three tests.
  if (!IsCastableAt(u) || IsExcluded(*u) || IsAlreadyOrdered(u)) return 0.0f;
  return ScoreCandidateKind(*inRecord);
}

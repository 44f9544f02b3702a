// How a group of special units of one class carries an attack: the member
// nearest the target that has the energy for its class's special order
// (a calamity cast, a bombardment, a sacrifice, an attack or a conversion)
// carries it out alone; the others walk until the target is in their range.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"

namespace {

/// What a special category's members do; a technology of 0 is none.
enum class KDSpecialKind { kCast, kBombard, kSacrifice, kAttack, kConvert };

struct KDSpecialOrder {
  int32_t mCategory;
  KDSpecialKind mKind;
  int32_t mTechnology;
  int32_t mCalamity;
  bool mMemberZeroCasts;  ///< the target is tested with member 0 as its caster
};

constexpr KDSpecialOrder kSpecialOrders[] = {
    {5, KDSpecialKind::kCast, 1013, 36, true},     {6, KDSpecialKind::kCast, 1504, 78, false},
    {7, KDSpecialKind::kCast, 1811, 76, false},    {8, KDSpecialKind::kBombard, 0, 59, false},
    {9, KDSpecialKind::kCast, 1982, 5, false},     {10, KDSpecialKind::kCast, 1984, 12, false},
    {11, KDSpecialKind::kSacrifice, 0, 0, false},  {12, KDSpecialKind::kAttack, 0, 0, false},
    {13, KDSpecialKind::kConvert, 0, 0, false},    {14, KDSpecialKind::kCast, 27, 27, true},
};

constexpr int32_t kActionPrepareToMove = 8000;
/// Reason 1 of a unit's death: it gave itself for the order.
constexpr bool kKillWithEffect = true;

const KDSpecialOrder* FindSpecialOrder(int32_t inCategory) {
  for (const KDSpecialOrder& theOrder : kSpecialOrders) {
    if (theOrder.mCategory == inCategory) return &theOrder;
  }
  return nullptr;
}

int32_t GoalTypeOf(KDSpecialKind inKind) {
  switch (inKind) {
    case KDSpecialKind::kCast: return kkdugtCastCalamity;
    case KDSpecialKind::kBombard: return kkdugtAttackGround;
    case KDSpecialKind::kAttack:
    case KDSpecialKind::kConvert: return kkdugtAttackUnit;
    case KDSpecialKind::kSacrifice: break;
  }
  return -1;
}

/// Whether the unit's primary goal (its first goal that is not an
/// intermediate move) is already of the kind.
bool HasPrimaryGoalOfType(KDComplexUnit& ioUnit, int32_t inType) {
  const KDUnitGoal* const thePrimary = ioUnit.UpdatePrimaryGoal();
  return thePrimary != nullptr && thePrimary->mGoalType == inType;
}

float PlanarDistance(const GE3DPoint& inA, const GE3DPoint& inB) {
  const float dx = inA.x - inB.x, dy = inA.y - inB.y;
  return std::sqrt(dx * dx + dy * dy);
}

void ReplaceAndStart(KDComplexUnit& ioUnit, std::unique_ptr<KDUnitGoal> inGoal) {
  ioUnit.ClearGoals(0);
  ioUnit.PushGoalFront(std::move(inGoal), false, 0);
  ioUnit.SetAction(kActionPrepareToMove);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

int32_t SpecialOrderTile(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

}  // namespace

bool KDAGIncreasingDistanceUnitSorter(const KDComplexUnit* inA, const KDComplexUnit* inB, const GE3DPoint& inPoint) {
  const GE3DPoint a = inA->GetPosition(), b = inB->GetPosition();
  const float theA = (a.x - inPoint.x) * (a.x - inPoint.x) + (a.y - inPoint.y) * (a.y - inPoint.y);
  const float theB = (b.x - inPoint.x) * (b.x - inPoint.x) + (b.y - inPoint.y) * (b.y - inPoint.y);
  if (theA != theB) return theA < theB;
  return inA->mUnitID < inB->mUnitID;
}

void KDActiveGroup::OrderSpecialUnits(KDUnit* inTarget, const GE3DPoint& inPoint) {
  const KDSpecialOrder* const theOrder = FindSpecialOrder(mCategory);
  if (theOrder == nullptr || mMembers.empty()) {
    Clear();
    return;
  }
  const bool theNeedsTarget = theOrder->mKind == KDSpecialKind::kAttack || theOrder->mKind == KDSpecialKind::kConvert;
  if (theNeedsTarget && inTarget == nullptr) {
    Clear();
    return;
  }
  const int32_t theTileX = SpecialOrderTile(inPoint.x), theTileY = SpecialOrderTile(inPoint.y);
  // The energy each candidate needs: the calamity's cost, member 0's class
  // energy for a bombardment, each unit's own most for a conversion.
  int32_t theCost = 0;
  if (theOrder->mKind == KDSpecialKind::kCast) {
    KDCalamityClass* const theClass =
        gCalamityManager != nullptr ? gCalamityManager->GetCalamityClass(theOrder->mCalamity) : nullptr;
    KDComplexUnit* const theCaster = theOrder->mMemberZeroCasts ? mMembers.front() : nullptr;
    if (theClass == nullptr ||
        theClass->CheckTarget(theCaster, theTileX, theTileY, true, false, false, inTarget, mOwner) != kkdctcValid) {
      Clear();
      return;
    }
    theCost = theClass->GetManaCost();
  } else if (theOrder->mKind == KDSpecialKind::kBombard) {
    const KDUnitClassUpgrade* const theUpgrade = mMembers.front()->mClassUpgrade;
    theCost = theUpgrade != nullptr ? theUpgrade->mMaxEnergy : 0;
  }
  const int32_t theGoalType = GoalTypeOf(theOrder->mKind);
  std::vector<KDComplexUnit*> theCandidates;
  for (KDComplexUnit* theUnit : mMembers) {
    const int32_t theNeed = theOrder->mKind == KDSpecialKind::kConvert ? KDGetUnitMaxEnergy(theUnit) : theCost;
    if (theUnit->mSpecialEnergy < theNeed) continue;
    if (theGoalType >= 0 && HasPrimaryGoalOfType(*theUnit, theGoalType)) continue;
    theCandidates.push_back(theUnit);
  }
  if (!theCandidates.empty()) {
    std::sort(theCandidates.begin(), theCandidates.end(),
              [&inPoint](const KDComplexUnit* inA, const KDComplexUnit* inB) {
                return KDAGIncreasingDistanceUnitSorter(inA, inB, inPoint);
              });
    KDComplexUnit* const theChosen = theCandidates.front();
    theChosen->Reference();
    RemoveMember(theChosen);
    switch (theOrder->mKind) {
      case KDSpecialKind::kCast:
        ReplaceAndStart(*theChosen, std::make_unique<KDUGCastCalamity>(theChosen, inTarget, theTileX, theTileY,
                                                                       theOrder->mTechnology, uint8_t{1},
                                                                       theOrder->mCalamity));
        break;
      case KDSpecialKind::kBombard:
        ReplaceAndStart(*theChosen, std::make_unique<KDUGAttackGround>(inPoint, uint8_t{1}));
        break;
      case KDSpecialKind::kAttack:
      case KDSpecialKind::kConvert: {
        auto theAttack = std::make_unique<KDUGAttackUnit>(theChosen, inTarget, uint8_t{1});
        if (theOrder->mKind == KDSpecialKind::kConvert) theAttack->mTargetEffectShown = 1;
        ReplaceAndStart(*theChosen, std::move(theAttack));
        break;
      }
      case KDSpecialKind::kSacrifice:
        theChosen->Kill(kKillWithEffect, false, false, false, nullptr);
        theChosen->Dereference();
        Clear();
        return;
    }
    theChosen->Dereference();
  }
  // The others walk until the point is in their range.
  for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(mMembers)) {
    const float theRange = theUnit->GetAttackRange();
    const GE3DPoint theFrom = theUnit->GetPosition();
    const float theDistance = PlanarDistance(theFrom, inPoint);
    if (!(theRange < theDistance)) continue;
    if (theGoalType >= 0 && HasPrimaryGoalOfType(*theUnit, theGoalType)) continue;
    const float f = 1.0f - theRange / theDistance;
    const GE3DPoint theStop{theFrom.x + (inPoint.x - theFrom.x) * f, theFrom.y + (inPoint.y - theFrom.y) * f, 0.0f};
    ReplaceAndStart(*theUnit, std::make_unique<KDUGLocation>(theStop, uint8_t{1}, uint8_t{1}, uint8_t{0}, 0.0f, uint8_t{0},
                                                             uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}));
  }
  // The group's work is done: its next update disbands it.
  Clear();
}

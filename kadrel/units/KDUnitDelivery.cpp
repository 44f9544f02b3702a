// Delivering a gatherer's load.
#include "kadrel/units/KDUnitDelivery.h"

#include <algorithm>
#include <cmath>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"

namespace {

// Turns the load a gatherer carries into resource amounts for its owner and empties the load. The
// carried amount is scaled by the game variant's multiplier, then raised by a work-camp bonus that
// depends on the drop site's worker count and on how near the resource lies. A civilization power
// may then move part of the result to a second resource without changing the total. Each step
// works on the whole number left by the step before, so their order affects the amounts paid.
constexpr int32_t kFoodType = 2;
constexpr int32_t kWoodType = 3;
constexpr int32_t kStoneType = 5;
constexpr int32_t kOilType = 6;
constexpr int32_t kDeliveryNavalCitizenKind = 22;
constexpr uint32_t kFarmFieldFlag = 53;
constexpr uint32_t kFarmSiteFlag = 55;
constexpr int32_t kSmallCampDefine = 4;
constexpr int32_t kLargeCampDefine = 5;
constexpr int32_t kFarmCampDefine = 39;
constexpr int32_t kFarmSecondClass = 698;
constexpr float kCampReachSquared = 20.0f;

// An id of 0 or less means the civilization has no such class; the null that results is a valid
// input to KDComputeWorkCampBonus.
KDUnitClass* CivClass(const KDPlayer& inPlayer, int32_t inDefine) {
  const int32_t theID = inPlayer.GetCivSpecificUnitClassID(inDefine);
  return theID > 0 ? KDGetUnitClass(theID) : nullptr;
}

/// The work-camp bonus f of the delivery (0 when none applies).
float CampBonus(const KDPlayer& inOwner, const KDUnit* inResource, const KDComplexUnit& inSite, int32_t inType) {
  if (inResource == nullptr) return 0.0f;
  const GE3DPoint a = inSite.GetPosition(), b = inResource->GetPosition();
  // Compares squared distances in x and y only, height left out; the limit of 20 is inclusive and
  // means a reach of about 4.47.
  const bool theNear = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) <= kCampReachSquared;
  if (!theNear) return 0.0f;
  const int32_t n = inSite.mWorkerCount;
  if (inType >= 4 && inType <= 6) {
    // Without inBoth the small camp's rate counts only when the civilization has no large camp
    // class.
    return KDComputeWorkCampBonus(n, CivClass(inOwner, kLargeCampDefine), CivClass(inOwner, kSmallCampDefine), false);
  }
  // Type 2 earns a bonus only when both the resource and the site carry their farm flags; type 3
  // matches neither branch and gets 0.
  if (inType == kFoodType && inResource->mUnitClass != nullptr && inResource->mUnitClass->TestFlag(kFarmFieldFlag) &&
      inSite.mUnitClass != nullptr && inSite.mUnitClass->TestFlag(kFarmSiteFlag)) {
    return KDComputeWorkCampBonus(n, CivClass(inOwner, kFarmCampDefine), KDGetUnitClass(kFarmSecondClass), true);
  }
  return 0.0f;
}

}  // namespace

float KDComputeWorkCampBonus(int32_t inWorkers, const KDUnitClass* inFirst, const KDUnitClass* inSecond, bool inBoth) {
  // The first class takes workers up to its cap and the second takes those left over. With 7
  // workers and caps of 5 and 8, m is 5 and r is min(2, 3) = 2; a second cap of 3 also gives r =
  // 2.
  const int32_t m = inFirst != nullptr ? std::clamp(inWorkers, 0, std::max(inFirst->mBonusCap, 0)) : 0;
  const int32_t theSecondCap = inSecond != nullptr ? inSecond->mBonusCap : 0;
  // A cap below m wraps to a large unsigned value, so that the workers
  // beyond m all count.
  const uint32_t r = std::min(static_cast<uint32_t>(inWorkers - m), static_cast<uint32_t>(theSecondCap - m));
  const float theSecond = inSecond != nullptr ? inSecond->mBonusRate * static_cast<float>(r) : 0.0f;
  if (inBoth) return (inFirst != nullptr ? inFirst->mBonusRate * static_cast<float>(m) : 0.0f) + theSecond;
  // With a first class present the second one's share is dropped here; without one, m was 0, so
  // the second class counts workers from the first one up.
  return inFirst != nullptr ? inFirst->mBonusRate * static_cast<float>(m) : theSecond;
}

bool KDDeliverCarriedResource(KDComplexUnit& ioGatherer, KDComplexUnit& ioDropSite) {
  KDPlayer* P = ioGatherer.GetOwner();
  if (P == nullptr) return false;
  const KDUnitGoal* G = ioGatherer.mCurrentGoal != nullptr && ioGatherer.mCurrentGoal->mGoalType == kkdugtGather
                            ? ioGatherer.mCurrentGoal : nullptr;
  const int32_t t = ioGatherer.mCarriedResourceType;
  const int32_t c = ioGatherer.mCarriedAmount;
  // A computer player's gathering bonus comes with the computer player; it
  // adds nothing until then.
  const float theMultiplier = KDUnitClassUpgrade::GetGameVariant().mGatherMultiplier;
  int32_t d = static_cast<int32_t>(std::floor(static_cast<float>(c) * theMultiplier + 0.5f));
  // A gather goal decides alone: if its target is null there is no camp bonus, even when
  // mHarvestTarget is set.
  const KDUnit* theResource = G != nullptr ? G->GetTargetUnit() : ioGatherer.mHarvestTarget;
  const float f = CampBonus(*P, theResource, ioDropSite, t);
  if (f > 0.0f) {
    // Rounds half up on the already rounded amount: d = 10 and f = 0.25 give floor(12.5 + 0.5) =
    // 13.
    d = static_cast<int32_t>(std::floor((f + 1.0f) * static_cast<float>(d) + 0.5f));
    // The work-camp sparkle (graphic effect 188) only shows; it comes with
    // the world's effect manager.
  }
  bool theAccepted = P->IsResourceKind(t) && t != 0;
  float k[3] = {0.0f, 0.0f, 0.0f};
  const bool thePower = P->mCivPowerFlag != 0 && gUpgradeServices != nullptr &&
                        gUpgradeServices->GetPlayerPowerFractions(P, kkdDeliverySplitPower, k);
  const KDUnit* theTarget = G != nullptr ? G->GetTargetUnit() : nullptr;
  int32_t x = 0, theOther = t;
  // The first matching case wins, so a unit of kind 22 carrying type 3 uses k[0], not k[1]. The
  // farm case needs a gather goal, since theTarget stays null without one.
  if (thePower && t == kWoodType) {
    x = static_cast<int32_t>(std::floor(static_cast<float>(d) * k[0]));
    theOther = kStoneType;
  } else if (thePower && ioGatherer.mUnitClass != nullptr && ioGatherer.mUnitClass->mKind == kDeliveryNavalCitizenKind) {
    x = static_cast<int32_t>(std::floor(static_cast<float>(d) * k[1]));
    theOther = kStoneType;
  } else if (thePower && theTarget != nullptr && theTarget->mUnitClass != nullptr &&
             theTarget->mUnitClass->TestFlag(kFarmFieldFlag)) {
    x = static_cast<int32_t>(std::floor(static_cast<float>(d) * k[2]));
    theOther = kOilType;
  }
  if (theAccepted) {
    // The share x was rounded down and the carried type keeps the rest, so nothing is lost: d = 13
    // with a fraction of 0.25 pays 3 and 10.
    P->AddResourceAmount(t, d - x);
    if (x != 0) P->AddResourceAmount(theOther, x);
  }
  // Set for a refused load too, which is emptied below without being paid.
  if (ioGatherer.mIsGatherer != 0) ioGatherer.mHasDelivered = 1;
  // The computer player's drop-site bookkeeping comes with the computer
  // player.
  ioGatherer.mCarriedAmount = 0;
  return theAccepted;
}

// Resources, costs and payment (with the gold-and-iron pool), refunds,
// population counters and limit, and the shared garrison room. A payment
// that cannot be made is refused whole: resources never go below zero.
#include "kadrel/world/KDWorld.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/player/KDPlayerPresentation.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {
// Indexed by resource kind, not by statistic, which is why 10 stands before 9. A new kind needs
// its own entry, as the hook uses the value found here unchecked.
constexpr std::array<uint32_t, 7> kResourceStatistic{0, 0, 7, 8, 10, 9, 11};
// Costs are cut to whole numbers, so a product that lands just below one would lose a unit:
// 28.99999 becomes 29.00009 with this added and is cut to 29, not 28.
constexpr float kCostEpsilon = 0.0001f;
}  // namespace

// ------------------------------------------------------------ amounts
void KDPlayer::ResourceStatisticsHook(int32_t inKind, int32_t inChange) {
  if (!IsHuman() || inKind < kFirstResource || inKind > kLastResource) return;
  // A loss is recorded as a subtraction, never wrapped below zero.
  if (inChange >= 0) {
    mStatistics.AddToStat(kResourceStatistic[inKind], static_cast<uint32_t>(inChange));
  } else {
    // Widened before the sign is turned, since the lowest int32_t has no positive counterpart; a
    // change of -50 is subtracted as 50.
    mStatistics.SubtractFromStat(kResourceStatistic[inKind], static_cast<uint32_t>(-static_cast<int64_t>(inChange)));
  }
  // The total is summed anew from the stocks, so callers must change mResources before they call
  // the hook. A negative stock counts as zero.
  uint32_t theTotal = 0;
  for (int32_t theKind = kFirstResource; theKind <= kLastResource; ++theKind) {
    theTotal += static_cast<uint32_t>(std::max(mResources[theKind], 0));
  }
  mStatistics.SetStat(KDPlayerStatistics::kTotalResources, theTotal);
}

// No lower bound is applied: a negative amount is a plain loss and may take the stock below zero.
// SubtractResourceAmount is the variant that refuses.
void KDPlayer::AddResourceAmount(int32_t inKind, int32_t inAmount) {
  if (!ESVerify(IsResourceKind(inKind))) return;
  mResources[inKind] += inAmount;
  ResourceStatisticsHook(inKind, inAmount);
}

bool KDPlayer::SubtractResourceAmount(int32_t inKind, int32_t inAmount) {
  if (!ESVerify(IsResourceKind(inKind))) return false;
  // A negative amount would raise the stock, so it is refused like one that is too large. Nothing
  // has changed when false is returned, and a success does not pass through the statistics hook.
  if (inAmount < 0 || mResources[inKind] < inAmount) return false;
  mResources[inKind] -= inAmount;
  return true;
}

void KDPlayer::SetResourceAmount(int32_t inKind, int32_t inAmount) {
  if (!ESVerify(IsResourceKind(inKind))) return;
  const int32_t theOld = mResources[inKind];
  mResources[inKind] = inAmount;
  // The hook wants the change, not the new amount: going from 300 to 200 records a loss of 100.
  ResourceStatisticsHook(inKind, inAmount - theOld);
}

void KDPlayer::SetStartResource(int32_t inKind, int32_t inAmount) {
  if (!ESVerify(IsResourceKind(inKind))) return;
  mStartResources[inKind] = inAmount;
  SetResourceAmount(inKind, inAmount);
}

// Writes the stocks directly, so the statistics, the total included, stay as they were until the
// hook next runs.
void KDPlayer::SetAllResources(int32_t inAmount) {
  for (int32_t theKind = kFirstResource; theKind <= kLastResource; ++theKind) mResources[theKind] = inAmount;
}

void KDPlayer::SetEscrowResource(int32_t inKind, int32_t inAmount) {
  if (ESVerify(IsResourceKind(inKind))) mEscrowResources[inKind] = inAmount;
}

// --------------------------------------------------------------- costs
int32_t KDPlayer::ItemCost(const KDTechTreeNode* inNode, int32_t inKind, int32_t inClassID, float inFactor,
                           bool inAddEpsilon) const {
  // The node is asked for its unscaled cost and the factor applied here; the fraction is dropped
  // before AdjustCost sees the value. A cost of 75 at 0.5 gives 37.5 and so 37. The node must not
  // be null; callers test it first.
  const float theCost = static_cast<float>(inNode->GetCost(inKind, inClassID, 1.0f)) * inFactor + (inAddEpsilon ? kCostEpsilon : 0.0f);
  return AdjustCost(static_cast<int32_t>(theCost));
}

bool KDPlayer::CanAfford(const KDTechTreeNode* inNode, int32_t inClassID, float inFactor, int32_t inMultiplier,
                         int32_t* outLacking) const {
  if (outLacking != nullptr) *outLacking = 0;
  if (inNode == nullptr) return false;
  bool theAffordable = true;
  for (int32_t theKind = kFirstResource; theKind <= kLastResource; ++theKind) {
    // The multiplier works on the price already rounded: three items at 37.5 are tested as 3 * 37
    // = 111, not 112, before any change by AdjustCost.
    const int32_t theCost = inMultiplier * ItemCost(inNode, theKind, inClassID, inFactor, true);
    if (mResources[theKind] >= theCost) continue;
    theAffordable = false;
    // Reports the kind that is short, or 1 once a second one is. That is why the loop runs on
    // after the first shortage.
    if (outLacking != nullptr) *outLacking = *outLacking == 0 ? theKind : 1;
  }
  return theAffordable;
}

bool KDPlayer::CanPayAlternatively(const KDTechTreeNode* inNode, int32_t inClassID, int32_t inMultiplier,
                                   int32_t* outKind) const {
  if (inNode == nullptr) return false;
  const int32_t k = inNode->GetAlternativeResource();
  const int32_t t = inNode->GetStatisticThreshold();
  if (k == 0 || t == 0 || !IsResourceKind(k)) return false;
  // Written before price and threshold are tested, so the caller may find a kind here even when
  // the answer is false.
  if (outKind != nullptr) *outKind = k;
  const bool theOwnKindCovers = k != 1 && inMultiplier * ItemCost(inNode, k, inClassID, 1.0f, false) <= mResources[k];
  if (!theOwnKindCovers) {
    bool theCovered = false;
    for (int32_t theKind = kFirstResource; theKind <= kLastResource && !theCovered; ++theKind) {
      theCovered = ItemCost(inNode, theKind, inClassID, 1.0f, false) * inMultiplier <= mResources[theKind];
      if (!theCovered && (theKind == kGold || theKind == kIron) && TestCivFlag(kCivFlagGoldIronPool)) {
        const int32_t thePool = ItemCost(inNode, kIron, inClassID, 1.0f, false) + ItemCost(inNode, kGold, inClassID, 1.0f, false);
        theCovered = thePool * inMultiplier <= mResources[kGold] + mResources[kIron];
      }
    }
    if (!theCovered) return false;
  }
  const uint32_t n = static_cast<uint32_t>(inNode->GetThresholdStatistic());
  // Price alone is not enough: the player's statistic must also have reached the node's threshold,
  // and reaching it exactly counts.
  return t <= mStatistics.GetStat(n);
}

bool KDPlayer::CanAffordItem(const KDTechTreeNode* inNode, int32_t inClassID, int32_t inMultiplier, float inFactor,
                             int32_t* outKind) const {
  // CanAfford takes the factor before the multiplier, the reverse of this method, and a swap would
  // still compile through silent conversion. When the first test fails, the second may replace the
  // lacking kind in outKind with the alternative one.
  return CanAfford(inNode, inClassID, inFactor, inMultiplier, outKind) ||
         CanPayAlternatively(inNode, inClassID, inMultiplier, outKind);
}

// The cost must not exceed gold and iron together, nor be below the smaller stock, or the larger
// one would grow. Callers ensure both by coming here only when one kind falls short of its own
// price and the sum suffices.
void KDPlayer::PayFromPool(int32_t inCost) {
  // The larger of gold and iron pays what the smaller cannot.
  if (mResources[kGold] >= mResources[kIron]) {
    // With 120 gold, 50 iron and a cost of 150, iron gives its 50 and gold the other 100, leaving
    // 20 gold and no iron.
    mResources[kGold] -= inCost - mResources[kIron];
    mResources[kIron] = 0;
  } else {
    mResources[kIron] -= inCost - mResources[kGold];
    mResources[kGold] = 0;
  }
}

// Tries the alternative payment first, then the full price kind by kind, then the pool. Each way
// is tested in full before it subtracts, so a false result leaves stocks and statistics untouched.
bool KDPlayer::PayItemCost(const KDTechTreeNode* inNode, int32_t inClassID, float inFactor) {
  if (inNode == nullptr) return false;
  std::array<int32_t, 7> theCost{};
  for (int32_t theKind = kFirstResource; theKind <= kLastResource; ++theKind) {
    theCost[theKind] = ItemCost(inNode, theKind, inClassID, inFactor, false);
  }
  const bool thePool = TestCivFlag(kCivFlagGoldIronPool);
  if (CanPayAlternatively(inNode, inClassID, 1, nullptr)) {
    const int32_t k = inNode->GetAlternativeResource();
    bool thePaid = false;
    if (k == 1) {
      // An alternative of 1 lets a single kind pay: the first that holds its own price is charged
      // and the rest are spared. Without the stop at thePaid, later kinds would be charged too.
      for (int32_t theKind = kFirstResource; theKind <= kLastResource && !thePaid; ++theKind) {
        if (mResources[theKind] >= theCost[theKind]) {
          mResources[theKind] -= theCost[theKind];
          thePaid = true;
        }
      }
    } else if (mResources[k] >= theCost[k]) {
      mResources[k] -= theCost[k];
      thePaid = true;
    } else if ((k == kGold || k == kIron) && thePool && mResources[kGold] + mResources[kIron] >= theCost[k]) {
      PayFromPool(theCost[k]);
      thePaid = true;
    }
    // The threshold statistic is spent only with a payment that was made.
    if (thePaid) {
      mStatistics.SubtractFromStat(static_cast<uint32_t>(inNode->GetThresholdStatistic()),
                                   static_cast<uint32_t>(inNode->GetStatisticThreshold()));
      return true;
    }
  }
  bool theAll = true;
  for (int32_t theKind = kFirstResource; theKind <= kLastResource; ++theKind) {
    theAll = theAll && mResources[theKind] >= theCost[theKind];
  }
  if (theAll) {
    for (int32_t theKind = kFirstResource; theKind <= kLastResource; ++theKind) mResources[theKind] -= theCost[theKind];
    return true;
  }
  if (!thePool) return false;
  const int32_t thePoolCost = theCost[kGold] + theCost[kIron];
  // This loop counts on gold and iron coming after the other kinds. Those others cannot be pooled
  // and must each cover their own price before anything is taken.
  for (int32_t theKind = kFirstResource; theKind < kGold; ++theKind) {
    if (mResources[theKind] < theCost[theKind]) return false;
  }
  if (mResources[kGold] + mResources[kIron] < thePoolCost) return false;
  PayFromPool(thePoolCost);
  for (int32_t theKind = kFirstResource; theKind < kGold; ++theKind) mResources[theKind] -= theCost[theKind];
  return true;
}

bool KDPlayer::CanAffordRepair(const KDUnit* inUnit, const KDUnit* inTarget, int32_t inAmount, int32_t* outLacking) const {
  if (inUnit == nullptr || inTarget == nullptr || inUnit->mUnitClass == nullptr || inTarget->mUnitClass == nullptr ||
      mTechTree == nullptr) {
    return false;
  }
  const int32_t theMaximum = inUnit->GetMaxHitPoints();
  // Guards the division below.
  if (theMaximum <= 0) return false;
  const KDTechTreeNode* theNode = mTechTree->GetDatabaseRecord(inUnit->mUnitClass->mTechTreeID);
  // The repair is priced as a share of the repairing unit's maximum hit points: 50 of 200 gives a
  // factor of 0.25, so a cost of 100 is tested as 25 before AdjustCost. The guards above return
  // without writing outLacking.
  return CanAfford(theNode, inTarget->mUnitClass->mClassID, static_cast<float>(inAmount) / static_cast<float>(theMaximum), 1,
                   outLacking);
}

bool KDPlayer::CanAffordImprovement(const KDTechTreeNode* inNode, int32_t inClassID, float inScale) const {
  if (inNode == nullptr) return false;
  std::array<int32_t, 7> theCost{};
  for (int32_t theKind = kFirstResource; theKind <= kLastResource; ++theKind) {
    theCost[theKind] = ItemCost(inNode, theKind, inClassID, inScale, true);
  }
  for (int32_t theKind = kFirstResource; theKind < kGold; ++theKind) {
    if (mResources[theKind] < theCost[theKind]) return false;
  }
  // Gold and iron are pooled here without asking for the civilization flag that PayItemCost needs.
  // Prices of 100 gold and 40 iron are met by 60 gold and 90 iron, as 150 covers 140.
  return mResources[kGold] + mResources[kIron] >= theCost[kGold] + theCost[kIron];
}

bool KDPlayer::PayImprovement(const KDTechTreeNode* inNode, int32_t inClassID, float inScale) {
  // Improvements are never free: a caller that did not test is refused.
  if (!CanAffordImprovement(inNode, inClassID, inScale)) return false;
  std::array<int32_t, 7> theCost{};
  for (int32_t theKind = kFirstResource; theKind <= kLastResource; ++theKind) {
    // Must use the same scale and epsilon as CanAffordImprovement, or the price taken could differ
    // from the one tested.
    theCost[theKind] = ItemCost(inNode, theKind, inClassID, inScale, true);
  }
  // Each stock pays its own price when it can; pooling then would needlessly empty the smaller
  // one. With 60 gold and 90 iron against 100 and 40, the pool takes 140 and leaves 10 iron.
  if (mResources[kGold] >= theCost[kGold] && mResources[kIron] >= theCost[kIron]) {
    mResources[kGold] -= theCost[kGold];
    mResources[kIron] -= theCost[kIron];
  } else {
    PayFromPool(theCost[kGold] + theCost[kIron]);
  }
  for (int32_t theKind = kFirstResource; theKind < kGold; ++theKind) mResources[theKind] -= theCost[theKind];
  return true;
}

void KDPlayer::AddCostToResources(const KDTechTreeNode* inNode, int32_t inClassID, float inFactor) {
  if (inNode == nullptr) return;
  for (int32_t theKind = kFirstResource; theKind <= kLastResource; ++theKind) {
    // Unlike ItemCost, this adjusts the whole cost first and applies the factor afterwards, so the
    // two can round differently.
    const float theCost = static_cast<float>(AdjustCost(inNode->GetCost(theKind, inClassID, 1.0f)));
    AddResourceAmount(theKind, static_cast<int32_t>(theCost * inFactor));
  }
}

void KDPlayer::RefundImprovement(const KDTechTreeNode* inNode, int32_t inClassID, float inScale, float inFraction) {
  if (inNode == nullptr) return;
  for (int32_t theKind = kFirstResource; theKind <= kLastResource; ++theKind) {
    // Starts from the price PayImprovement charged, then cuts the fraction down: 45 at 0.5 returns
    // 22. Each kind gets back its own share, even if the pool paid with the other metal.
    const int32_t theCost = ItemCost(inNode, theKind, inClassID, inScale, true);
    AddResourceAmount(theKind, static_cast<int32_t>(static_cast<float>(theCost) * inFraction));
  }
}

// ---------------------------------------------------------- population
int32_t KDPlayer::GetPopulation(bool inIncludePending, bool inIncludeFortress) const {
  int32_t thePopulation = mPopulation;
  if (inIncludeFortress) thePopulation += mGarrisonPopulation;
  if (inIncludePending) {
    // Pending units are priced one by one, on top of the kept counter.
    for (RTSUnit* theUnit : mPendingUnits) {
      thePopulation += GetPopulationCost(static_cast<KDUnit*>(theUnit)->mUnitClass);
    }
  }
  return thePopulation;
}

int32_t KDPlayer::GetPopulationCost(const KDUnitClass* inClass) const {
  if (inClass == nullptr) return 0;
  const KDUnitClassUpgrade* theUpgrade = GetClassUpgrade(inClass->mClassID);
  // The player's own upgrade record goes before the class's general value, so two players may pay
  // different room for one class.
  return theUpgrade != nullptr ? theUpgrade->mPopulationCost : KDGetPlayerClassValues(inClass).mPopulation;
}

int32_t KDPlayer::GetPopulationLimit(bool inIgnoreHousing) const { return GetBasePopulationLimit(inIgnoreHousing); }

int32_t KDPlayer::GetBasePopulationLimit(bool inIgnoreHousing) const {
  int32_t theLimit = mPopulationLimit + gWorld.mPopulationAllowance + mPopulationBonus;
  if (TestCivFlag(kCivFlagDoubleRoom)) theLimit = 2 * theLimit - 1;
  // Housing caps the limit after the doubling, so the flag cannot lift it past the houses. A limit
  // of 100 with a bonus of 10 doubles to 219, but housing for 60 brings it down to 70.
  if (!inIgnoreHousing && mUsesHousing) theLimit = std::min(theLimit, mHousingCapacity + mPopulationBonus);
  return theLimit;
}

bool KDPlayer::HasPopulationRoom(const KDUnitClass* inClass) const {
  const KDPlayerClassValues& theValues = KDGetPlayerClassValues(inClass);
  if (!theValues.mNeedsPopulationRoom) return true;
  const int32_t theClassID = inClass != nullptr ? inClass->mClassID : 0;
  // An exact fit is allowed: at a limit of 70 with no extra room and 68 in use, a cost of 2 passes
  // and 3 does not. Garrisoned and pending units are not counted, as mPopulation is read directly.
  return GetExtraPopulationRoom(theClassID) + GetPopulationLimit(false) >= GetPopulationCost(inClass) + mPopulation;
}

int32_t KDPlayer::AddToGarrison(KDComplexUnit* inUnit) {
  if (!ESVerify(inUnit != nullptr)) return kGarrisonFull;
  const int32_t thePopulation = GetPopulationCost(inUnit->mUnitClass);
  // Tested before the reference is taken, so a refused unit is left as it was. A unit that uses up
  // the room exactly still enters.
  if (mGarrisonRoom - thePopulation < 0) return kGarrisonFull;
  // The list holds its own reference, so whoever removes the unit must release it and give its
  // room back.
  inUnit->Reference();
  mGarrisonedUnits.push_back(inUnit);
  mGarrisonRoom -= thePopulation;
  return 0;
}

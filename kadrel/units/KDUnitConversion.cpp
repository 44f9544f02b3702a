// Converting units to another player.
#include "kadrel/units/KDUnitConversion.h"

#include <algorithm>
#include <vector>

#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr uint32_t kConversionFarmFlag = 55;
constexpr uint32_t kConversionWallFlag = 26;
constexpr uint32_t kConversionFlagshipBit = 15;
constexpr int32_t kConversionAirplaneKind = 3;
constexpr int32_t kConversionMiningKind = 24;
constexpr int32_t kConversionMobileKind = 31;
constexpr int32_t kConversionCircleAction = 1008;
constexpr int32_t kConversionNoResearch = 100000;
constexpr int32_t kConvertedEffect = 10;
constexpr int32_t kUnpackedFormEffect = 123;

bool IsBuildingKindForStatistics(int32_t inKind) {
  return inKind == 2 || inKind == 19 || inKind == 24 || inKind == 25 || inKind == 29;
}

}  // namespace

void KDTransferCarriedResources(KDComplexUnit& ioNew, KDComplexUnit& ioOld) {
  const int32_t theOffset = ioNew.mUnitClass != nullptr ? ioNew.mUnitClass->mResourceCarryCapacity : 0;
  ioNew.mCarriedResourceType = ioOld.mCarriedResourceType;
  ioNew.mCarriedAmount = std::max(ioOld.mCarriedAmount - theOffset, 0);
  ioOld.mCarriedAmount = 0;
}

KDComplexUnit* KDConvertUnitToPlayer(KDUnit* inUnit, uint32_t inOwner, bool inCountStatistics, bool inPlayEffect,
                                     bool inHonourDefine34) {
  KDPlayer* N = static_cast<KDPlayer*>(gWorld.GetPlayer(inOwner));
  KDPlayer* O = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  KDComplexUnit* U = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (U == nullptr || N == nullptr || N == O || inUnit->mUnitClass == nullptr) return nullptr;
  // The farm fields around a farm go with it.
  std::vector<KDUnit*> theFields;
  if (inUnit->mUnitClass->TestFlag(kConversionFarmFlag) && O != nullptr) {
    const KDTileRect theRect{std::max(inUnit->mTileX - 2, 0), inUnit->mTileX + std::max(inUnit->mUnitClass->mFootprintSize, 1) + 1,
                             std::max(inUnit->mTileY - 2, 0), inUnit->mTileY + std::max(inUnit->mUnitClass->mFootprintSize, 1) + 1};
    KDCollectOwnUnitsWithAbility53(theRect, theFields, O, true);
  }
  if (O != nullptr) O->RemoveUnitFromLists(inUnit);
  // The civilization's own form of the class and the civ-specific defines
  // come with the civilizations; a flagship goes back to its plain form.
  KDUnitClass* C = inUnit->mUnitClass;
  (void)inHonourDefine34;
  const bool theFlagship = U->TestStateBit(kConversionFlagshipBit);
  if (theFlagship && C->mPackedClass.Get() != nullptr) C = C->mPackedClass.Get();
  const bool theDead = inUnit->mHitPoints < 1;
  KDUnit* theNew = KDCreateReplacementUnit(inUnit, inOwner, C, true);
  KDComplexUnit* V = theNew != nullptr ? theNew->mComplexUnit : nullptr;
  if (V == nullptr) return nullptr;
  if (theFlagship) V->SetStateBit(kConversionFlagshipBit, false);
  KDTransferCarriedResources(*V, *U);
  // The passengers' transfer comes with the passengers' loading and
  // unloading.
  if (theDead) V->SetHitPoints(V->GetMaxHitPoints(), false);
  V->mMoveSpeedFactorA = 1.0f;
  V->ClearGoals(0);
  V->mProductionQueue.clear();
  V->ClearPendingTargets();
  V->mResearchItem = kConversionNoResearch;
  V->mProductionTimeLeft = 0;
  const bool theBuilding = C->IsBuilding();
  if (theBuilding && V->mIsComplete != 0) {
    if ((!C->TestFlag(kConversionWallFlag) || C->mTargetValues.mFreeWorkPoints != 0) && C->mKind != kConversionMiningKind &&
        V->GetActionID() != kkdaidIdle) {
      V->SetAction(kkdaidIdle);
    }
  } else if (C->mKind == kConversionAirplaneKind) {
    V->SetAction(kConversionCircleAction);
  } else if (V->GetActionID() != kkdaidIdle) {
    V->SetAction(kkdaidIdle);
  }
  if (U->mTargetState.mTargetCount > 0) {
    V->mTargetState.mTargetCount = 0;
    V->SetFlagB(1);
  }
  if (gPhysicsThread != nullptr) gPhysicsThread->RegisterUnitReplacement(inUnit, V);
  if (U->mTargetState.mPreviousChainPart == nullptr) {
    C->CreateParts(inUnit, V);
    if (inPlayEffect) C->StartUnitEffects(kConvertedEffect, 0, V, nullptr, false);
  }
  U->HandOverFollowers(V);
  inUnit->Kill(false, false, false, false, nullptr);
  // A mobile building is the packed form of its pair.
  if (C->mKind != kConversionMobileKind) C->StartUnitEffects(kUnpackedFormEffect, 0, V, nullptr, false);
  if (inCountStatistics) {
    N->mStatistics.AddToStat(kkdStatConverted, 1);
    if (O != nullptr) {
      O->mStatistics.AddToStat(IsBuildingKindForStatistics(inUnit->mUnitClass->mKind) ? kkdStatBuildingsLost : kkdStatUnitsLost, 1);
    }
  }
  for (KDUnit* theField : theFields) {
    if (theField->mHitPoints >= 1 && theField->GetOwner() != N) {
      KDConvertUnitToPlayer(theField, inOwner, inCountStatistics, true, false);
    }
  }
  return V;
}

void KDPackUnpackUnits(const std::vector<KDComplexUnit*>& inUnits, KDUnitClass* inClass) {
  for (KDComplexUnit* theUnit : inUnits) {
    if (theUnit == nullptr || theUnit->mUnitClass != inClass || theUnit->mHitPoints <= 0) continue;
    theUnit->SetPacked(theUnit->mIsPacked != 0 ? 0 : 1);
  }
}

void KDPackDeployedMembers(KDPlayer& inPlayer, const KDGroup& inGroup) {
  for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(inGroup.GetMembers())) {
    if (theUnit->mPlayer == &inPlayer && theUnit->mIsDeployed != 0) theUnit->SetDeployed(0);
  }
}

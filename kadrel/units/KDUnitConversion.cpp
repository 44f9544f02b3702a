// Converting units to another player.
#include "kadrel/units/KDUnitConversion.h"

#include <algorithm>
#include <vector>

#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementTests.h"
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
constexpr int32_t kPackedFormEffect = 124;
// A carrier of this kind lets its passengers out when it changes hands.
constexpr uint32_t kCargoUnloadOnConversionFlag = 62;
// Classes in set 466 pack and unpack both ways; set 365 picks the
// counterpart's second pair of packing animations.
constexpr uint32_t kPackBothWaysBit = 466;
constexpr uint32_t kPackAnimationSetBit = 365;
constexpr int32_t kPackPowerKindA = 2;
constexpr int32_t kPackPowerKindB = 3;
constexpr int32_t kPackSlot = 2, kPackSlotSet = 11, kUnpackSlot = 13, kUnpackSlotSet = 10;
// Two buildings unpacking in one order keep this much apart.
constexpr float kPackSpacingMargin = 0.071f;
constexpr float kPackSpacingFactor = 1.42f;

bool IsBuildingKindForStatistics(int32_t inKind) {
  return inKind == 2 || inKind == 19 || inKind == 24 || inKind == 25 || inKind == 29;
}

}  // namespace

void KDTransferCarriedResources(KDComplexUnit& ioNew, KDComplexUnit& ioOld) {
  // An old unit that carries nothing (or gave its load already) leaves the
  // new one's as it is, so that a second transfer changes nothing.
  if (ioOld.mCarriedAmount == 0 && ioOld.mCarriedResourceType == 0) return;
  // The load is kept up to what the new class can carry (a class without a
  // capacity takes it whole); the capacity is not taken off it, which would
  // empty a full load.
  const int32_t theCapacity = ioNew.mUnitClass != nullptr ? ioNew.mUnitClass->mResourceCarryCapacity : 0;
  const int32_t theLoad = std::max(ioOld.mCarriedAmount, 0);
  ioNew.mCarriedResourceType = ioOld.mCarriedResourceType;
  ioNew.mCarriedAmount = theCapacity > 0 ? std::min(theLoad, theCapacity) : theLoad;
  ioOld.mCarriedAmount = 0;
  ioOld.mCarriedResourceType = 0;
}

namespace {

/// Takes the passenger out of its carrier to the off-map point, so that
/// another carrier can load it.
void TakeOutOfCarrier(KDComplexUnit& ioCarrier, KDComplexUnit& ioPassenger) {
  const auto theIndex = static_cast<size_t>(
      std::find(ioCarrier.mPassengers.begin(), ioCarrier.mPassengers.end(), &ioPassenger) - ioCarrier.mPassengers.begin());
  UMMatrix theOffMap;
  theOffMap(3, 0) = kkdOffMapCoordinate;
  theOffMap(3, 1) = kkdOffMapCoordinate;
  ioCarrier.UnloadPassengerAt(theIndex, theOffMap, ioPassenger.mOrientation, nullptr, false, false);
}

/// Moves the passenger from U into V, given to V's owner first when asked.
void MovePassenger(KDComplexUnit& ioV, KDComplexUnit& ioU, KDComplexUnit& ioPassenger, bool inConvert) {
  ioPassenger.Reference();  // kept alive between the two carriers
  TakeOutOfCarrier(ioU, ioPassenger);
  KDComplexUnit* theLoaded = &ioPassenger;
  KDPlayer* const theNewOwner = ioV.GetOwner();
  if (inConvert && theNewOwner != nullptr && ioPassenger.GetOwner() != theNewOwner) {
    if (KDComplexUnit* const theConverted =
            KDConvertUnitToPlayer(&ioPassenger, theNewOwner->GetNumber(), false, false, false)) {
      theLoaded = theConverted;
    }
  }
  if (ioV.LoadPassenger(theLoaded, false, false) != 0 && theLoaded->mContainer == nullptr) {
    // No room after all: it steps out where the carrier stands.
    theLoaded->SetPosition(ioV.GetPosition(), true);
  }
  ioPassenger.Dereference();
}

}  // namespace

void KDTransferCargoOnConversion(KDComplexUnit& ioV, KDComplexUnit& ioU, bool inConvert) {
  const KDUnitClass* const theOld = ioU.mUnitClass;
  const KDUnitClass* const theNew = ioV.mUnitClass;
  if (theOld == nullptr || theNew == nullptr) return;
  if (inConvert && theOld->TestFlag(kCargoUnloadOnConversionFlag)) {
    ioU.UnloadAllPassengers(ioU.mTileX, ioU.mTileY, false);
    return;
  }
  if (ioU.mPassengers.empty()) return;
  const bool theOldShared = theOld->TestFlag(KDComplexUnit::kFlagSharedGarrison);
  const bool theNewShared = theNew->TestFlag(KDComplexUnit::kFlagSharedGarrison);
  // Another garrison of the old owner that shares the room takes in what
  // cannot follow the carrier.
  KDComplexUnit* theHolder = nullptr;
  int32_t theSharedCount = 0;
  if (theOldShared && ioU.GetOwner() != nullptr) {
    for (RTSUnit* theOther = ioU.GetOwner()->GetFirstUnit(); theOther != nullptr; theOther = theOther->mNextPlayerUnit) {
      KDComplexUnit* const theComplex = static_cast<KDUnit*>(theOther)->mComplexUnit;
      if (theComplex == nullptr || theComplex->mUnitClass == nullptr ||
          !theComplex->mUnitClass->TestFlag(KDComplexUnit::kFlagSharedGarrison)) {
        continue;
      }
      ++theSharedCount;
      if (theComplex != &ioU && theHolder == nullptr) theHolder = theComplex;
    }
  }
  if (ioV.mFreePassengerCapacity <= 0) {
    ioU.UnloadAllPassengers(ioV.mTileX, ioV.mTileY, false);
    return;
  }
  const std::vector<KDComplexUnit*> theCargo(ioU.mPassengers.rbegin(), ioU.mPassengers.rend());
  for (KDComplexUnit* const thePassenger : theCargo) {
    if (!ioU.HasCargoUnit(thePassenger)) continue;
    if (theNewShared) {
      MovePassenger(ioV, ioU, *thePassenger, inConvert);
    } else if (!inConvert) {
      if (ioV.mFreePassengerCapacity < ioV.GetPassengerSize(*thePassenger)) {
        ioU.UnloadPassenger(thePassenger, nullptr);
      } else {
        MovePassenger(ioV, ioU, *thePassenger, false);
      }
    } else if (!theOldShared) {
      MovePassenger(ioV, ioU, *thePassenger, true);
    } else if (theHolder != nullptr && theSharedCount > 1) {
      ioU.TransferPassenger(theHolder, thePassenger);
    } else {
      ioU.UnloadPassenger(thePassenger, nullptr);
    }
  }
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
  // The takeover moved the load and the riders, given to the new owner.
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
  // Neither unit stays in the old owner's zones, and the old unit's auras
  // end; the new unit joins the zones around it and spreads its own.
  gZoneManager.TransferZones(V, U, true, true, true);
  V->RefreshZones(true);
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

void KDRemoveGeneratedZonesOfType14(KDComplexUnit& ioUnit) {
  for (size_t i = ioUnit.mGeneratedZones.size(); i-- > 0;) {
    if (i >= ioUnit.mGeneratedZones.size()) continue;
    KDZoneBase* const theZone = ioUnit.mGeneratedZones[i];
    if (theZone != nullptr && theZone->GetKind() == KDZoneManager::kKindPacking) {
      ioUnit.RemoveGeneratedZone(theZone, true, true, false);
    }
  }
}

namespace {

/// The packing or unpacking timer of a freshly swapped unit: its old timer
/// gives way, and the new one ends the packed or deployed state.
void StartPackingTimer(KDComplexUnit& ioUnit) {
  KDRemoveGeneratedZonesOfType14(ioUnit);
  ioUnit.StartTimedZone(KDZoneManager::kKindPacking, 0);
}

/// The swap's common steps: the counterpart for the same owner, its orders
/// cancelled and standing still.
KDComplexUnit* SwapForCounterpart(KDComplexUnit& ioUnit, KDUnitClass& inCounterpart) {
  KDPlayer* const theOwner = ioUnit.GetOwner();
  KDComplexUnit* const theNew =
      KDReplaceUnit(&ioUnit, theOwner != nullptr ? theOwner->GetNumber() : 0, &inCounterpart, true);
  if (theNew == nullptr) return nullptr;
  theNew->CancelAllOrders();
  theNew->SetCurrentSpeed(0.0f);
  return theNew;
}

struct UnpackedEntry {
  float mX, mY, mSize;
};

}  // namespace

bool KDPackUnpackUnits(const std::vector<KDComplexUnit*>& inUnits, int32_t inClassID, bool inPack) {
  std::vector<KDComplexUnit*> theOrder;
  for (KDComplexUnit* const theUnit : inUnits) {
    if (theUnit != nullptr) theOrder.push_back(theUnit);
  }
  // Nearest the map origin first; at equal distance the lower unit id, so
  // that every machine swaps in the same order.
  std::stable_sort(theOrder.begin(), theOrder.end(), [](const KDComplexUnit* a, const KDComplexUnit* b) {
    const GE3DPoint pa = a->GetPosition(), pb = b->GetPosition();
    const float da = pa.x * pa.x + pa.y * pa.y, db = pb.x * pb.x + pb.y * pb.y;
    if (da != db) return da < db;
    return a->mUnitID < b->mUnitID;
  });
  bool theAllSwapped = true;
  std::vector<UnpackedEntry> theUnpacked;
  for (KDComplexUnit* const M : theOrder) {
    KDUnitClass* const theClass = M->mUnitClass;
    if (theClass == nullptr || M->mHitPoints < 1 || M->mIsComplete == 0) continue;
    if (inClassID != 0 && theClass->mClassID != inClassID) continue;
    KDUnitClass* const K = theClass->mPackedClass.Get();
    if (K == nullptr) continue;
    const bool theBothWays = theClass->IsInUnitSet(kPackBothWaysBit);
    const bool theAnimationSet = K->IsInUnitSet(kPackAnimationSetBit);
    const KDSpecialAbilityRecord& theOwnPower = theClass->mContainerValues.mSpecialAbility;
    if (inPack) {
      if (theClass->mIsPackedForm != 0 && !theBothWays) continue;
      if (M->mIsDeployed != 0) {
        KDRemoveGeneratedZonesOfType14(*M);
        M->SetDeployed(0);
      }
      KDComplexUnit* const P = SwapForCounterpart(*M, *K);
      if (P == nullptr) continue;
      if (theOwnPower.mKind == kPackPowerKindA || theOwnPower.mKind == kPackPowerKindB) {
        theClass->StopUnitEffects(kUnpackedFormEffect, M);
        K->StartUnitEffects(kPackedFormEffect, 0, P, nullptr, false);
      }
      if (K->mContainerValues.mSpecialAbility.mCount >= 1) {
        StartPackingTimer(*P);
        P->SetPacked(1);
        P->PlayAnimation(theAnimationSet ? kPackSlotSet : kPackSlot, -1, theAnimationSet ? 1 : 0, false);
      }
      continue;
    }
    if (theClass->mIsPackedForm == 0 && !theBothWays) continue;
    const bool theBuilding = K->IsBuilding();
    const GE3DPoint thePlace = M->GetPosition();
    float s = 0.0f;
    if (theBuilding) {
      s = static_cast<float>(K->mFootprintSize);
      const bool theConflict = std::any_of(theUnpacked.begin(), theUnpacked.end(), [&](const UnpackedEntry& e) {
        const float dx = thePlace.x - e.mX, dy = thePlace.y - e.mY;
        const float theReach = (e.mSize + kPackSpacingMargin + s) * kPackSpacingFactor;
        return 4.0f * (dx * dx + dy * dy) < theReach * theReach;
      });
      // The unit that unpacks does not stand in its own way.
      theClass->RemoveFromTile(M);
      const bool theFits = !theConflict && KDCanPlaceClassFootprint(*K, M->GetOwner(), M->mTileX, M->mTileY);
      theClass->AddToTile(M);
      if (!theFits) {
        theAllSwapped = false;
        continue;
      }
    }
    KDComplexUnit* const P = SwapForCounterpart(*M, *K);
    if (P == nullptr) {
      theAllSwapped = false;
      continue;
    }
    if (theBuilding) {
      KDNotifyUnitsOnFootprint(P, *K, P->GetOwner(),
                               U2DPoint{P->mTileX, P->mTileY}, true);
    } else {
      s = P->GetCollisionRadius();
    }
    const GE3DPoint theNewPlace = P->GetPosition();
    theUnpacked.push_back(UnpackedEntry{theNewPlace.x, theNewPlace.y, s});
    if (K->mContainerValues.mSpecialAbility.mCost >= 1) {
      StartPackingTimer(*P);
      P->SetDeployed(1);
      P->PlayAnimation(theAnimationSet ? kUnpackSlotSet : kUnpackSlot, -1, theAnimationSet ? 1 : 0, false);
      K->StartUnitEffects(kUnpackedFormEffect, 0, P, nullptr, false);
    }
  }
  return theAllSwapped;
}

void KDPackDeployedMembers(KDPlayer& inPlayer, const KDGroup& inGroup) {
  std::vector<KDComplexUnit*> theDeployed;
  for (KDComplexUnit* const theUnit : inGroup.GetMembers()) {
    if (theUnit != nullptr && theUnit->mPlayer == &inPlayer && theUnit->mIsDeployed != 0) theDeployed.push_back(theUnit);
  }
  if (theDeployed.empty()) return;
  for (KDComplexUnit* const theUnit : std::vector<KDComplexUnit*>(inGroup.GetMembers())) {
    if (theUnit != nullptr) KDRemoveGeneratedZonesOfType14(*theUnit);
  }
  KDPackUnpackUnits(theDeployed, 0, true);
}

// Player-wide unit services: units replaced by others keep their places in
// the player's lists, units step out of a building finished over them and
// out of the shared garrison, the animation phases of a new game, the
// removal of an ability by kind and the pause-request limit. Simulation
// thread, world write lock held.
#include <algorithm>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr int32_t kNoPushUnitSet = 76;
constexpr int32_t kSharedGarrisonUnitSet = 223;
constexpr int32_t kMostPauseRequests = 3;
constexpr uint32_t kFlagshipStateBit = 15;
constexpr int32_t kBuildingEffectEvent = 6;
constexpr int32_t kIdleAfterPush = 5000;

// A null class counts as not airborne, so a caller may pass a unit's class unchecked. The domain
// is a bit mask: a class with the air bit among others passes too.
bool IsAirborneClass(const KDUnitClass* inClass) {
  return inClass != nullptr && (inClass->mMovementDomain & kkdmdAir) != 0;
}

/// Kinds that never step aside for a building: buildings, resources, walls,
/// ambient objects and the like. Kind 1 moves only when it can.
bool IsPushableKind(const KDComplexUnit& inUnit) {
  // The class is read without a null test, so the caller must check mUnitClass first, as
  // PushUnitsOutOfFootprint does earlier in the same condition.
  switch (inUnit.mUnitClass->mKind) {
    case 0: case 2: case 3: case 9: case 10: case 11: case 12: case 19: case 20: case 24: case 25: case 29: case 30:
      return false;
    case 1:
      return inUnit.mClassUpgrade != nullptr && inUnit.mClassUpgrade->mSpeed != 0.0f;
    default:
      return true;
  }
}

// The square is half open: the low edges belong to it and the high edges do not. With inX0 10 and
// inSize 2, x values 10.0 and 11.9 are inside and 12.0 is outside, so neighbouring squares do not
// share a point.
bool InsideSquare(float inX, float inY, int32_t inX0, int32_t inY0, int32_t inSize) {
  return inX >= static_cast<float>(inX0) && inX < static_cast<float>(inX0 + inSize) && inY >= static_cast<float>(inY0) &&
         inY < static_cast<float>(inY0 + inSize);
}

/// The membership swap of one selection: old leaves, new joins when it
/// has the same owner.
/// A group holding the old unit holds the new one in its place, when the
/// two have one owner; false when the group did not hold the old one.
bool SwapMember(KDGroup& ioGroup, KDComplexUnit* inOld, KDComplexUnit* inNew) {
  // The result tells whether the old unit was a member, not whether the new one joined. With
  // different owners the old unit still leaves, nothing takes its place, and the answer is true,
  // so the caller knows the group has changed.
  if (!ioGroup.IsMember(inOld)) return false;
  ioGroup.RemoveMember(inOld);
  if (inOld->mPlayer == inNew->mPlayer) ioGroup.AddMember(inNew);
  return true;
}

// Gives 0 when there is no map or the tile is not valid, so the mesh is not asked for a height
// outside its range.
float TerrainHeightAt(int32_t inX, int32_t inY) {
  if (gWorld.mMap == nullptr) return 0.0f;
  const GETerrainMesh& theMesh = gWorld.mMap->GetTerrainMesh();
  return theMesh.GetIsValidTile(inX, inY) ? theMesh.GetMeshZ(static_cast<float>(inX), static_cast<float>(inY)) : 0.0f;
}
}  // namespace

// ------------------------------------------------------------- abilities
void KDPlayer::RemovePlayerAbilityKind(int32_t inKind) {
  // These four kinds go through RemovePlayerAbility, which also takes back what the kind switched
  // on for this player or for others. A direct erase from mAbilityKinds would leave those effects
  // running.
  if (inKind == 1 || inKind == 3 || inKind == 5 || inKind == 7) {
    RemovePlayerAbility(inKind);
    return;
  }
  // Other kinds only lose one entry: the healing and class changes they
  // gave stay with the units that gave them.
  const auto theFound = std::find(mAbilityKinds.begin(), mAbilityKinds.end(), static_cast<uint32_t>(inKind));
  if (theFound != mAbilityKinds.end()) mAbilityKinds.erase(theFound);
}

bool KDPlayer::CanRequestPause() const {
  // The comparison is strict: with the limit on, a count of 3 still passes and 4 is refused.
  // Without a communications object, or with the limit off, the count does not matter and just the
  // observer test decides.
  if (gCommunications != nullptr && gCommunications->mPauseLimit && mPauseRequests > kMostPauseRequests) return false;
  return mIsObserver == 0;
}

// ----------------------------------------------------- unit replacements
void KDPlayer::ApplyUnitReplacements(const std::vector<std::pair<KDUnit*, KDUnit*>>& inPairs) {
  // Pairs in which either side is null or lacks a complex part are dropped here once, so the steps
  // below can use both pointers of a pair without testing them again.
  std::vector<std::pair<KDComplexUnit*, KDComplexUnit*>> theComplexPairs;
  for (const auto& [theOld, theNew] : inPairs) {
    if (theOld != nullptr && theNew != nullptr && theOld->mComplexUnit != nullptr && theNew->mComplexUnit != nullptr) {
      theComplexPairs.emplace_back(theOld->mComplexUnit, theNew->mComplexUnit);
    }
  }
  // References are renewed in all complex units of this player, not just in those being replaced,
  // since one unit may refer to another that is in the list.
  for (KDComplexUnit* theUnit = NextUnitWithComplexPart(nullptr); theUnit != nullptr;
       theUnit = NextUnitWithComplexPart(theUnit)) {
    theUnit->ReplaceUnitReferences(theComplexPairs);
  }
  for (auto& theControl : mAirTrafficControl) theControl->ApplyUnitReplacements(theComplexPairs);
  for (const auto& [theOld, theNew] : theComplexPairs) {
    // The copy is renewed only when the swap changed the selection. SwapMember must therefore stay
    // ahead of the test for the copy, or a player without a copy would keep the old unit selected.
    if (mSelection != nullptr && SwapMember(*mSelection, theOld, theNew) && mSelectionCopy != nullptr) {
      mSelectionCopy->CopyFrom(*mSelection);
    }
    for (KDSavedGroupRef& theGroup : mSavedGroups) {
      if (theGroup != nullptr) SwapMember(*theGroup, theOld, theNew);
    }
    if (IsLocalPlayer() && gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshGameStatusLocked();
    if (theNew->mUnitClass != nullptr && theNew->mUnitClass->TestFlag(kkdClassFlagWall) && theNew->mIsComplete == 0 &&
        theNew->mPlayer == this) {
      AddWallUnderConstruction(theNew);
    }
    // The entry keeps its stored time and its place in the list; just the unit changes. The new
    // unit is referenced and the old one released because the list holds a reference to each unit
    // in it.
    for (auto& [theUnit, theTime] : mAbilityUnits) {
      if (theUnit != theOld) continue;
      theNew->Reference();
      theOld->Dereference();
      theUnit = theNew;
      break;
    }
    if (theNew->mPlayer != this) continue;
    // The building effect moves only when the class really changes and the new unit is visible. It
    // is stopped on the new unit as well before it starts there, so the start begins from a
    // stopped state.
    if (!theNew->IsHidden() && KDGetPlayerClassValues(theNew->mUnitClass).mIsBuilding &&
        theOld->mUnitClass != theNew->mUnitClass) {
      if (theOld->mUnitClass != nullptr) theOld->mUnitClass->StopUnitEffects(kBuildingEffectEvent, theOld);
      theNew->mUnitClass->StopUnitEffects(kBuildingEffectEvent, theNew);
      theNew->mUnitClass->StartUnitEffects(kBuildingEffectEvent, 0, theNew, nullptr, false);
    }
    if (theOld->TestStateBit(kFlagshipStateBit) && theNew->TestStateBit(kFlagshipStateBit)) ++mFlagshipCount;
  }
}

// A null argument starts at the player's first unit, otherwise the walk goes on behind the given
// one, skipping units without a complex part. The link is read from the given unit, so that unit
// must still be in the player's list when the next one is asked for.
KDComplexUnit* KDPlayer::NextUnitWithComplexPart(const KDComplexUnit* inAfter) const {
  RTSUnit* theUnit = inAfter != nullptr ? inAfter->mNextPlayerUnit : GetFirstUnit();
  for (; theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    if (KDComplexUnit* theComplex = AsGameUnit(theUnit)->mComplexUnit; theComplex != nullptr) return theComplex;
  }
  return nullptr;
}

// ------------------------------------------------------ animation phases
void KDPlayer::RandomizeAnimationPhases() {
  for (RTSUnit* u = GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    KDComplexUnit* const theUnit = AsGameUnit(u)->mComplexUnit;
    // The filters come before the draw, so a skipped unit uses no number from the synchronized
    // sequence. Changing a filter changes how many draws are made and with it the numbers that
    // later callers get.
    if (theUnit == nullptr || !theUnit->HasWorldLink() || theUnit->mUnitClass == nullptr) continue;
    if (KDGetPlayerClassValues(theUnit->mUnitClass).mIsBuilding || IsAirborneClass(theUnit->mUnitClass)) continue;
    theUnit->mAnimationFlag = 1;
    // The frame time is set below zero by the drawn amount: a draw of 250 stores -250. Units with
    // different draws thus start their animation at different moments.
    theUnit->mAnimationFrameTime = -static_cast<int32_t>(DrawSynchronizedIndex(1000));
  }
}

// ------------------------------------------------- units under a building
void KDPlayer::PushUnitsOutOfFootprint(KDComplexUnit* inBuilding) {
  if (inBuilding == nullptr || inBuilding->mUnitClass == nullptr) return;
  KDUnitClass* const theClass = inBuilding->mUnitClass;
  if (gUnitSetManager.UnitSetContainsClass(theClass->mClassID, kNoPushUnitSet)) return;
  auto* const theMap = static_cast<KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return;
  // The building's tile is the one under its centre: its footprint starts
  // where the class laid its tiles out from its position.
  const int32_t s = std::max(theClass->mFootprintSize, 1);
  int32_t x = 0, y = 0;
  const GE3DPoint theCentre = inBuilding->GetPosition();
  theClass->GetFootprintOrigin(theCentre.x, theCentre.y, x, y);
  // Units are gathered before one is moved, because moving them while walking the tiles' linked
  // lists could break the walk. The search keeps a unit listed on several tiles from being handled
  // twice.
  std::vector<KDComplexUnit*> theInside;
  for (int32_t j = y; j < y + s; ++j) {
    for (int32_t i = x; i < x + s; ++i) {
      const KDTile* theTile = theMap->GetKDTile(i, j);
      for (RTSTUnitList* n = theTile != nullptr ? theTile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
        KDComplexUnit* const theUnit = AsGameUnit(n->mUnit)->mComplexUnit;
        if (theUnit != nullptr && std::find(theInside.begin(), theInside.end(), theUnit) == theInside.end()) {
          theInside.push_back(theUnit);
        }
      }
    }
  }
  // The ring around the footprint, farthest from the tile (x + s - 1, y)
  // first; tiles at one distance keep the ring's order.
  std::vector<U2DPoint> theRing;
  // Distances are measured from this corner of the footprint, not from its centre. With x 10, y 20
  // and s 2 the corner is (11, 20): tile (12, 20) has squared distance 1 and tile (9, 22) has 8,
  // so (9, 22) is tried first.
  const GE2DPoint theCorner{static_cast<float>(x + s - 1), static_cast<float>(y)};
  KDCollectTilesAroundSquare(x, y, s, 1, true, true, theCorner, theRing);
  const auto theDistance = [&](const U2DPoint& inTile) {
    const int32_t dx = inTile.mX - (x + s - 1), dy = inTile.mY - y;
    return dx * dx + dy * dy;
  };
  std::stable_sort(theRing.begin(), theRing.end(),
                   [&](const U2DPoint& a, const U2DPoint& b) { return theDistance(a) > theDistance(b); });
  for (KDComplexUnit* theUnit : theInside) {
    // The class test has to come before IsPushableKind, which reads the class. The building itself
    // stands on these tiles too and must be left out.
    if (theUnit == inBuilding || theUnit->mHitPoints <= 0 || theUnit->mUnitClass == nullptr || !IsPushableKind(*theUnit)) {
      continue;
    }
    // Leading waypoints inside the footprint are dropped, since jumping to one would leave the
    // unit under the building. The first waypoint outside becomes its new position, and the ring
    // is searched only when none is left.
    while (!theUnit->mWaypoints.empty() &&
           InsideSquare(theUnit->mWaypoints.front().mPoint.x, theUnit->mWaypoints.front().mPoint.y, x, y, s)) {
      theUnit->PopWaypoint();
    }
    if (!theUnit->mWaypoints.empty()) {
      theUnit->SetPosition(theUnit->mWaypoints.front().mPoint, true);
      continue;
    }
    // Every accepting tile receives the unit in turn, so it ends on the
    // nearest; each placement leaves the unit idle.
    for (const U2DPoint& theTile : theRing) {
      const KDTile* const theRingTile = theMap->GetKDTile(theTile.mX, theTile.mY);
      // A tile that already holds a unit is passed over, and so is one that refuses this class. If
      // the whole ring refuses, the unit stays where it is.
      if (theRingTile == nullptr || theRingTile->GetUnitList() != nullptr ||
          !KDCanPlaceUnitAtTile(theUnit->mUnitClass, theTile, this)) {
        continue;
      }
      // An airborne unit keeps its present height; the others are set on the terrain of the new
      // tile.
      const float z = IsAirborneClass(theUnit->mUnitClass) ? theUnit->GetPosition().z : TerrainHeightAt(theTile.mX, theTile.mY);
      theUnit->SetPosition(GE3DPoint{static_cast<float>(theTile.mX), static_cast<float>(theTile.mY), z}, true);
      theUnit->ClearWaypoints();
      AddUnitStateChange(KDPUnitStateChange(1, theUnit, kIdleAfterPush));
    }
  }
}

// ---------------------------------------------------- the shared garrison
bool KDPlayer::CallOutOfSharedGarrison(KDComplexUnit* inContainer, KDComplexUnit* inUnit) {
  if (inContainer == nullptr || inUnit == nullptr) return false;
  UMMatrix thePlace;
  KDOrientation theOrientation;
  // The container must have a place to unload the unit before anything is changed. Just the
  // success counts here: the place and orientation found are not used further.
  if (!inContainer->FindUnloadPlacement(inUnit, thePlace, theOrientation, nullptr)) return false;
  std::vector<KDUnit*> theBuildings;
  KDCollectPlayerUnitsInUnitSet(kSharedGarrisonUnitSet, mNumber, theBuildings);
  KDComplexUnit* theHolder = nullptr;
  for (KDUnit* theBuilding : theBuildings) {
    KDComplexUnit* const theComplex = theBuilding->mComplexUnit;
    if (theComplex != nullptr &&
        std::find(theComplex->mPassengers.begin(), theComplex->mPassengers.end(), inUnit) != theComplex->mPassengers.end()) {
      theHolder = theComplex;
      break;
    }
  }
  // A holder that is off the world or has no hit points left cannot let the unit go, and neither
  // can a garrison in which the unit was not found.
  if (theHolder == nullptr || !theHolder->HasWorldLink() || theHolder->mHitPoints <= 0) return false;
  if (theHolder == inContainer) {
    // A countdown of -1 means none is running. One that already runs is kept, so asking twice at
    // the same container does not make the unit wait longer.
    if (inUnit->mUnloadCountdown == -1) inUnit->mUnloadCountdown = GetGarrisonLeaveDelay();
  } else {
    if (!theHolder->TransferPassenger(inContainer, inUnit)) return false;
    inUnit->mUnloadCountdown = GetGarrisonLeaveDelay();
  }
  // The list is kept by rising countdown, and units with equal countdowns keep their order. The
  // comparison reads both entries directly, so the list must not contain null, which is why
  // ReplaceGarrisonedUnit erases an emptied slot.
  std::stable_sort(mGarrisonedUnits.begin(), mGarrisonedUnits.end(), [](const KDComplexUnit* a, const KDComplexUnit* b) {
    return a->mUnloadCountdown < b->mUnloadCountdown;
  });
  if (IsLocalPlayer() && gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshGameStatusLocked();
  return true;
}

int32_t KDPlayer::GetGarrisonLeaveDelay() const {
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  // The delay grows with the side of the map: 120 tiles per side give 12000. Without a map it is
  // 0.
  return theMap != nullptr ? theMap->GetTilesPerSide() * 100 : 0;
}

void KDPlayer::ReturnGarrisonRoom(const KDComplexUnit* inUnit) {
  // Room is given back just for a unit still in the list, so this has to run before the unit is
  // taken out of it. A unit that is not listed changes nothing.
  if (inUnit == nullptr || std::find(mGarrisonedUnits.begin(), mGarrisonedUnits.end(), inUnit) == mGarrisonedUnits.end()) {
    return;
  }
  const int32_t theSize = inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mPassengerSize : 0;
  if (theSize != 0) mGarrisonRoom += theSize;
}

bool KDPlayer::ReplaceGarrisonedUnit(KDComplexUnit* inOld, KDComplexUnit* inNew) {
  const auto theFound = std::find(mGarrisonedUnits.begin(), mGarrisonedUnits.end(), inOld);
  if (theFound == mGarrisonedUnits.end()) return false;
  // The new unit is referenced before the old one is released, so passing the same unit twice does
  // not drop its count in between. A null replacement removes the entry, and false means the old
  // unit was not listed.
  if (inNew != nullptr) inNew->Reference();
  *theFound = inNew;
  inOld->Dereference();
  if (inNew == nullptr) mGarrisonedUnits.erase(theFound);
  return true;
}

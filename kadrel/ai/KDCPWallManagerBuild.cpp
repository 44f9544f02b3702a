// The wall manager's wall order, the gate put into a finished wall, the
// town-centre pairs it examines, and the unit notices.
#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPResourceManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDCPWallManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kWmbGateCapability = 54;
constexpr int32_t kWmbGateKind = 25;
constexpr uint32_t kWmbNoTechnology = 100000;

uint32_t WmbTechnologyOf(int32_t inClassID) {
  const KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  // An id without a class gives kWmbNoTechnology, so the callers hand the orders that number
  // without a check of their own.
  return theClass != nullptr ? static_cast<uint32_t>(theClass->mTechTreeID) : kWmbNoTechnology;
}

bool WmbLiesOnLine(const U2DPoint& inStart, const U2DPoint& inEnd, const U2DPoint& inTile) {
  std::vector<U2DPoint> theTiles;
  // The line is drawn with the same arguments as in PlaceGate, so both methods agree on which
  // tiles belong to the wall.
  KDGetTileLine(inStart, inEnd, theTiles, true, true);
  return std::any_of(theTiles.begin(), theTiles.end(), [&](const U2DPoint& t) { return t.mX == inTile.mX && t.mY == inTile.mY; });
}
}  // namespace

void KDCPWallManager::BuildWall(const U2DPoint& inStart, const U2DPoint& inEnd, int32_t inWallClass, bool inAcquire) {
  const float dx = static_cast<float>(inEnd.mX - inStart.mX);
  const float dy = static_cast<float>(inEnd.mY - inStart.mY);
  // One builder is asked for per ten tiles of length, rounded up and at least one. With dx 15 and
  // dy 20 the length is 25, a tenth of it is 2.5, and n becomes 3; a wall of a single tile still
  // gets one builder.
  const int32_t n = std::max(1, static_cast<int32_t>(std::ceil(std::sqrt(dx * dx + dy * dy) * 0.1f)));
  KDCPTrainingManager& theTraining = *mCivilization->mTrainingManager;
  KDSelectedGroup* const theSelection = Player().mSelection.get();
  if (theSelection == nullptr) return;
  // The wall order acts on the sender's selection: the builders picked here
  // are selected for it and let go once it has run.
  std::vector<KDComplexUnit*> theBuilders;
  // Picks up to n builders near a tile and stops at the first failed search, so fewer than n is a
  // normal result. Each one drops its goals and is set idle before it joins the selection, so its
  // former task does not compete with the wall order.
  const auto Pick = [&](const U2DPoint& inNear) {
    for (int32_t i = 0; i < n; ++i) {
      KDUnit* const theUnit = theTraining.FindBuilder(inNear, inWallClass, theBuilders);
      KDComplexUnit* const theBuilder = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
      if (theBuilder == nullptr) break;
      theBuilder->ClearGoals(0);
      theBuilder->SetAction(kkdIdleActionID);
      if (theBuilder->mUnitClass != nullptr) theBuilder->mUnitClass->DispatchAction(theBuilder);
      theBuilders.push_back(theBuilder);
      theSelection->Add(theBuilder);
    }
  };
  Pick(inStart);
  // The far end is tried only when nobody was found for the start; a short crew from the start is
  // not topped up from here.
  if (theBuilders.empty()) Pick(inEnd);
  if (theBuilders.empty()) return;
  // While this is set, OnUnitAdded records the new hidden sections. It is raised after the last
  // early return, so that no failed attempt leaves it on and lets unrelated walls into the list.
  mAcquireNewWalls = inAcquire ? 1 : 0;
  KDMBuildWall theOrder(static_cast<float>(inStart.mX), static_cast<float>(inStart.mY), static_cast<float>(inEnd.mX),
                        static_cast<float>(inEnd.mY), WmbTechnologyOf(inWallClass), Player().GetNumber());
  theOrder.mSource = static_cast<uint8_t>(Player().GetNumber());
  theOrder.Execute();
  Player().ClearTrackedUnit();
  // The queued units have to be added before the flag is cleared on the next line, because
  // OnUnitAdded ignores sections that arrive afterwards and the gate would not wait for them.
  gWorld.FlushQueuedUnits();
  mAcquireNewWalls = 0;
}

void KDCPWallManager::PlaceGate() {
  std::vector<U2DPoint> theTiles;
  KDGetTileLine(mCurrentWallStart, mCurrentWallEnd, theTiles, true, true);
  if (theTiles.empty()) return;
  // This is a copy, because the sort below moves the elements while its comparison still reads the
  // middle. Of seven tiles it is the one at index 3, of eight the one at index 4.
  const U2DPoint theMiddle = theTiles[theTiles.size() / 2];
  // Tiles are tried outwards from the middle. The stable sort keeps the line's order for two tiles
  // equally far from it, so the choice between them is fixed.
  std::stable_sort(theTiles.begin(), theTiles.end(), [&](const U2DPoint& a, const U2DPoint& b) {
    return KDCPSquaredDistance(a, theMiddle) < KDCPSquaredDistance(b, theMiddle);
  });
  // The middle remains the gate tile when no tile of the wall accepts a gate.
  mGateTile = theMiddle;
  std::vector<KDUnit*> theUnits;
  for (const U2DPoint& t : theTiles) {
    KDCollectUnitsOnTile(t.mX, t.mY, theUnits, true);
    const auto theWall = std::find_if(theUnits.begin(), theUnits.end(),
                                      [this](const KDUnit* u) { return u != nullptr && u->mHitPoints > 0 && IsWallLike(*u); });
    // A gate replaces standing wall, so a tile without a living wall-like unit is passed over.
    if (theWall == theUnits.end()) continue;
    // The first of the four variants that fits the tile is ordered and ends the search, so one
    // call orders at most one gate.
    for (int32_t v = 1; v <= 4; ++v) {
      if (!KDCanBuildGateAtTile(t, v)) continue;
      mGateTile = t;
      KDMBuildGate theOrder(static_cast<float>(t.mX), static_cast<float>(t.mY),
                            WmbTechnologyOf(mCivilization->GetGateClassForEpoch()), static_cast<uint32_t>(v), Player().GetNumber());
      theOrder.mSource = static_cast<uint8_t>(Player().GetNumber());
      theOrder.Execute();
      return;
    }
  }
}

void KDCPWallManager::OnBuildingCompleted(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return;
  // A finished gate is not a section and falls through to the town-centre test.
  if (IsWallLike(*inUnit) && !inUnit->mUnitClass->HasCapability(kWmbGateCapability)) {
    const auto theEntry = std::find(mNewWallSections.begin(), mNewWallSections.end(), inUnit->mUnitID);
    // Walls outside the order under way are not in the list. The same holds for sections finished
    // after OnUnitRemoved has emptied it, so they do not lead to a gate.
    if (theEntry == mNewWallSections.end()) return;
    mNewWallSections.erase(theEntry);
    if (!mNewWallSections.empty()) return;
    PlaceGate();
    // Both ends at (0, 0) mean that no wall is under way, which is how OnUnitRemoved reads them.
    // PlaceGate needs the real ends, so they are reset after it.
    mCurrentWallStart = mCurrentWallEnd = {0, 0};
    return;
  }
  if (inUnit->mUnitClass->mClassID == Player().GetCivSpecificUnitClassID(4)) RegisterTownCentre(inUnit);
}

void KDCPWallManager::RegisterTownCentre(KDUnit* inBuilding) {
  if (inBuilding == nullptr) return;
  const uint32_t theID = inBuilding->mUnitID;
  // The old pairs of this town centre go first, so registering it again rebuilds its pairs without
  // duplicates.
  std::erase_if(mBuildingsToCheck, [theID](const std::pair<uint32_t, uint32_t>& e) { return e.first == theID; });
  KDComputerPlayer& p = Player();
  std::vector<std::pair<int32_t, uint32_t>> theEnemies;  ///< (distance, player)
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
    if (i == p.GetNumber() || p.GetStance(i) == 0 || !p.IsHostileToward(i)) continue;
    const KDUnit* const theTarget = FindTargetBuilding(i);
    if (theTarget == nullptr) continue;
    // The squared distance is enough, since the values are only compared. Hostile players at 400
    // and 900 are appended as 900, then 400, which leaves the nearer one at the back.
    theEnemies.emplace_back(KDCPSquaredDistance({inBuilding->mTileX, inBuilding->mTileY}, {theTarget->mTileX, theTarget->mTileY}), i);
  }
  // The farthest first, so that the nearest, appended last, is examined first.
  std::stable_sort(theEnemies.begin(), theEnemies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [theDistance, thePlayer] : theEnemies) mBuildingsToCheck.emplace_back(theID, thePlayer);
  mNextWallCheckTime = KDGetGameClock() + kSearchDelay;
}

void KDCPWallManager::OnUnitAdded(KDUnit* inUnit) {
  if (mAcquireNewWalls == 0 || inUnit == nullptr || !IsWallLike(*inUnit) || !inUnit->IsHidden()) return;
  mNewWallSections.push_back(inUnit->mUnitID);
}

void KDCPWallManager::OnUnitRemoved(KDUnit* inUnit, bool inFlag) {
  if (inFlag || inUnit == nullptr || inUnit->mUnitClass == nullptr) return;
  const KDUnitClass& theClass = *inUnit->mUnitClass;
  if (IsWallLike(*inUnit) && !theClass.HasCapability(kWmbGateCapability) && theClass.mKind != kWmbGateKind) {
    // An end counts as set when either coordinate is non-zero, so a wall that starts at (0, 12) on
    // the map edge is recognised.
    const bool theWallSet = (mCurrentWallStart.mX != 0 || mCurrentWallStart.mY != 0) && (mCurrentWallEnd.mX != 0 || mCurrentWallEnd.mY != 0);
    if (theWallSet && WmbLiesOnLine(mCurrentWallStart, mCurrentWallEnd, {inUnit->mTileX, inUnit->mTileY})) {
      // A lost section gives up the wall under construction.
      mNewWallSections.clear();
    } else {
      // A section lost away from the current wall is requested again with the same class on the
      // same tile.
      mCivilization->mBuildManager->RequestBuildingAt(theClass.mClassID, inUnit->mTileX, inUnit->mTileY);
    }
    return;
  }
  const uint32_t theID = inUnit->mUnitID;
  // Other units pass through here as well, but their ids match no first member, so only a lost
  // town centre takes its pairs with it.
  std::erase_if(mBuildingsToCheck, [theID](const std::pair<uint32_t, uint32_t>& e) { return e.first == theID; });
}

void KDCPWallManager::OnUnitsReplaced(const std::vector<std::pair<KDUnit*, KDUnit*>>& inUnits) {
  for (const auto& [theOld, theNew] : inUnits) {
    if (theOld == nullptr || theNew == nullptr) continue;
    // The new id takes the old one's place, so the completion of the replacement is still found in
    // the list and the gate is not held up by an id that no longer exists.
    std::replace(mNewWallSections.begin(), mNewWallSections.end(), theOld->mUnitID, theNew->mUnitID);
  }
}

void KDCPWallManager::ClearState() {
  mBuildingsToCheck.clear();
  mNewWallSections.clear();
  ResetSearch();
}

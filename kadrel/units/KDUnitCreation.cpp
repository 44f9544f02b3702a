// Replacing units, unpacking mobile buildings, reinforcements and flagships.
#include "kadrel/units/KDUnitCreation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDUnitClassDataPosts.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

// Creates units: replacements that take over an existing unit's state, reinforcements and queued
// batches placed around a tile, and single units or building sites for a player.
// KDCreateReplacementUnit is the core of every swap and leaves the old unit alive; KDReplaceUnit
// adds scaled hit points, parts and the removal of the old unit, and KDDesignateFlagShip builds on
// that. Reinforcements take two steps that share the player's mPendingReinforcements:
// KDChooseReinforcementUnits fills the list within a budget, and KDSpawnReinforcementUnits later
// places its units and empties it. The creator's reference is dropped before a function returns,
// so the unit pointers handed back are borrowed.
uint8_t gUnitCreationMarker = 1;

namespace {

constexpr int32_t kCreationMobileBuildingKind = 31;
constexpr uint32_t kCreationFlagshipBit = 15;
constexpr uint32_t kCarrierMovesOffMapFlag = 42;
constexpr int32_t kUnpackFailedAction = 6000;
constexpr int32_t kFlagshipEffect = 138;
constexpr int32_t kNoOption = 100000;
constexpr uint32_t kTrainableFlag = 1;
constexpr uint32_t kNoReinforcementSet = 416;
constexpr int32_t kReinforcementMissLimit = 1024;

KDPlayer* PlayerAt(uint32_t inNumber) { return static_cast<KDPlayer*>(gWorld.GetPlayer(inNumber)); }

}  // namespace

// Carries over the share of hit points, not their number, rounded to the nearest whole. With 50 of
// 200 and a new maximum of 150, the share is 0.25 and 37.5 becomes 38. With 1 of 500 and a new
// maximum of 100, 0.2 rounds to 0 and is raised to 1, so that a living unit does not die by being
// swapped. A unit below 1 hit point, or one without a maximum, gets the full new maximum.
int32_t KDReplacementHitPoints(int32_t inHitPoints, int32_t inOldMaximum, int32_t inNewMaximum) {
  if (inHitPoints < 1 || inOldMaximum <= 0) return inNewMaximum;
  const float r = static_cast<float>(inHitPoints) / static_cast<float>(inOldMaximum);
  const int32_t v = static_cast<int32_t>(std::floor(static_cast<float>(inNewMaximum) * r + 0.5f));
  return v >= 2 ? v : 1;
}

// Looks for the nearest tile where the class fits, within the continent region of the starting
// tile. On success ioX and ioY hold the tile found; on failure they are unchanged. In region 0, or
// without a map, nothing is searched and the answer is true with the starting tile as it was, so
// true alone does not prove that the footprint fits.
bool KDFindUnpackTile(const KDComplexUnit& inUnit, const KDUnitClass& inClass, int32_t& ioX, int32_t& ioY) {
  const uint16_t theRegion = gContinentManager.GetRegionId(ioX, ioY);
  if (theRegion == 0 || gWorld.mMap == nullptr) return true;
  const int32_t n = std::max(inClass.mFootprintSize, 1);
  std::vector<U2DPoint> theTiles;
  const int32_t theWidth = gWorld.mMap->GetWidth();
  const int32_t theHeight = gWorld.mMap->GetHeight();
  for (int32_t y = 0; y < theHeight; ++y) {
    for (int32_t x = 0; x < theWidth; ++x) {
      if (gContinentManager.GetRegionId(x, y) == theRegion) theTiles.push_back(U2DPoint{x, y});
    }
  }
  const U2DPoint theFrom{ioX, ioY};
  // Tiles at equal distance keep the scan order, lower rows first and then lower columns, so the
  // choice does not depend on the sort's implementation. The starting tile is at distance 0 and is
  // tried first: a unit that already stands on a good place stays there.
  std::stable_sort(theTiles.begin(), theTiles.end(), [&](const U2DPoint& a, const U2DPoint& b) {
    const auto Squared = [&](const U2DPoint& p) {
      return (p.mX - theFrom.mX) * (p.mX - theFrom.mX) + (p.mY - theFrom.mY) * (p.mY - theFrom.mY);
    };
    return Squared(a) < Squared(b);
  });
  const KDPlayer* theOwner = inUnit.GetOwner();
  for (const U2DPoint& t : theTiles) {
    if (!KDCanPlaceFootprintAt(inUnit, inClass.mClassID, t.mX, t.mY, n, n, 1, true)) continue;
    bool theCrowded = false;
    // The unit that unpacks does not stand in its own way.
    for (const RTSUnit* theOther = theOwner != nullptr ? theOwner->GetFirstUnit() : nullptr; theOther != nullptr;
         theOther = theOther->mNextPlayerUnit) {
      if (theOther == &inUnit) continue;
      // This spacing is kept from the owner's own units and is measured between tile positions on
      // each axis, beyond the footprint test above. With a footprint of 3, a unit 3 tiles away on
      // both axes still blocks the tile, while one 4 tiles away on either axis does not.
      if (std::abs(theOther->mTileX - t.mX) <= n && std::abs(theOther->mTileY - t.mY) <= n) {
        theCrowded = true;
        break;
      }
    }
    if (theCrowded) continue;
    ioX = t.mX;
    ioY = t.mY;
    return true;
  }
  return false;
}

// Makes the new unit beside the old one and copies the old state into it. The old unit is neither
// killed nor taken off its tile here, so the caller has to do that. A null class keeps the old
// unit's class. Null comes back when there is no old unit, no class, or the creation fails.
KDUnit* KDCreateReplacementUnit(KDUnit* inUnit, uint32_t inPlayerNumber, KDUnitClass* inClass, bool inUseCivilizationClass) {
  KDPlayer* P = PlayerAt(inPlayerNumber);
  KDComplexUnit* theOld = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (inUnit == nullptr) return nullptr;
  const float theHeading = theOld != nullptr ? theOld->mOrientation.mYaw : inUnit->mYaw;
  int32_t theX = inUnit->mTileX, theY = inUnit->mTileY;
  // The counterpart for the new owner's civilization comes with the
  // civilizations; the given class (or the old one) serves until then.
  KDUnitClass* theClass = inClass != nullptr ? inClass : inUnit->mUnitClass;
  (void)inUseCivilizationClass;
  if (theClass == nullptr) return nullptr;
  // The flagship mark is taken off the old unit before its state is copied below, when the class
  // asked for has no flagship property. It stays off the old unit even if the creation then fails.
  if (theOld != nullptr && inUnit->mTile != nullptr && theOld->TestStateBit(kCreationFlagshipBit)) {
    const KDUnitClass* theAsked = inClass != nullptr ? inClass : inUnit->mUnitClass;
    if (theAsked == nullptr || theAsked->mFlagshipPropertyBit < 0) theOld->SetStateBit(kCreationFlagshipBit, false);
  }
  bool theSearched = false, theFound = true;
  // Only a mobile building turning into another kind looks for a new tile, and not in the editor;
  // every other replacement is created on the old unit's tile.
  if (!gWorld.mEditorGame && theOld != nullptr && inUnit->mUnitClass != nullptr &&
      inUnit->mUnitClass->mKind == kCreationMobileBuildingKind && theClass->mKind != kCreationMobileBuildingKind) {
    // Read before the search can move theX and theY. It records whether KDFindUnpackTile has a
    // region to search, since that function also answers true when it did not search.
    theSearched = gContinentManager.GetRegionId(theX, theY) != 0;
    theFound = KDFindUnpackTile(*theOld, *theClass, theX, theY);
  }
  // The marker is 0 just around this creation and goes back to 1 before the null test, so that a
  // failed creation cannot leave it at 0 for the next unit made.
  gUnitCreationMarker = 0;
  KDUnit* theNew = theClass->CreateUnitAtTile(P, theX, theY, theHeading);
  gUnitCreationMarker = 1;
  if (theNew == nullptr) return nullptr;
  KDComplexUnit* N = theNew->mComplexUnit;
  if (N != nullptr && inUnit->IsHidden()) N->SetHiddenFlag(true);
  // The state comes over; a building that unpacked elsewhere keeps its new place.
  const GE3DPoint thePlace = theNew->GetPosition();
  theNew->CopyStateFrom(inUnit, true);
  if (N != nullptr) {
    // A unit its carrier holds stays where the carrier keeps it.
    if (N->mContainer == nullptr) N->SetPosition(thePlace, false);
    if (theOld != nullptr) N->mSavedFloat = theOld->mSavedFloat;
    // A failed search does not stop the replacement. The tile was left unchanged, so the new unit
    // stands where the old one did, and its owner is sent a state change about it.
    if (theSearched && !theFound && P != nullptr) {
      P->AddUnitStateChange(KDPUnitStateChange(3, N, kUnpackFailedAction));
    }
  }
  // The owner and the world hold the unit now; the maker's own reference
  // would keep it out of the pool for good.
  theNew->Dereference();
  return theNew;
}

// Swaps a unit for one of another class and, with inRemove, kills the old one. Both units exist
// from the creation until the kill, because the hit points, the physics registration and the parts
// are all taken from the old unit while it is still in place.
KDComplexUnit* KDReplaceUnit(KDUnit* inUnit, uint32_t inPlayerNumber, KDUnitClass* inNewClass, bool inRemove) {
  if (inUnit == nullptr || inNewClass == nullptr) return nullptr;
  KDComplexUnit* C = inUnit->mComplexUnit;
  if (C != nullptr && C->mContainer != nullptr && C->mContainer->mUnitClass != nullptr &&
      C->mContainer->mUnitClass->TestFlag(kCarrierMovesOffMapFlag)) {
    C->SetPosition(GE3DPoint{kkdOffMapCoordinate, kkdOffMapCoordinate, 0.0f}, false);
  }
  KDUnit* theNew = KDCreateReplacementUnit(inUnit, inPlayerNumber, inNewClass, false);
  KDComplexUnit* N = theNew != nullptr ? theNew->mComplexUnit : nullptr;
  // This return comes before the kill, so a failed creation leaves the old unit alive, and callers
  // can treat null as no swap.
  if (N == nullptr) return nullptr;
  N->SetHitPoints(KDReplacementHitPoints(inUnit->mHitPoints, inUnit->GetMaxHitPoints(), N->GetMaxHitPoints()), false);
  if (gPhysicsThread != nullptr) gPhysicsThread->RegisterUnitReplacement(inUnit, N);
  // Parts are made only for a unit with no part before it in its chain; a later link skips this.
  // The old unit's class makes them, not the new one.
  if (inUnit->mUnitClass != nullptr && (C == nullptr || C->mTargetState.mPreviousChainPart == nullptr)) {
    inUnit->mUnitClass->CreateParts(inUnit, N);
  }
  if (inRemove) inUnit->Kill(false, false, false, false, nullptr);
  // The upgrade choice the old unit's record made carries over while the
  // new record still has an open option.
  const KDUnitClassUpgrade* theOldUpgrade = inUnit->mClassUpgrade;
  if (theOldUpgrade != nullptr && !theOldUpgrade->mOptions.empty() && N->mClassUpgrade != nullptr) {
    // Only the first option counts, and its sign is dropped: 12 and -12 both pass 12 on, while
    // 100000 of either sign passes nothing.
    const int32_t theValue = std::abs(theOldUpgrade->mOptions[0]);
    if (theValue != kNoOption && N->mClassUpgrade->HasOpenOption()) N->mClassUpgrade->ChooseOption(N, 0, theValue);
  }
  return N;
}

// Draws classes at random, repeats allowed, while the cheapest priced one still fits. The total
// stays strictly below the budget. With prices 100 and 250 and a budget of 400, drawing 250 gives
// 250; a second 250 would reach 500 and is a miss; drawing 100 gives 350, and the loop ends
// because 450 is not below 400. The result is empty when no candidate has a positive price.
void KDDrawReinforcements(const std::vector<std::pair<int32_t, int32_t>>& inCandidates, int32_t inBudget,
                          std::vector<int32_t>& outClasses) {
  outClasses.clear();
  int32_t m = -1;
  for (const auto& [theClass, theCost] : inCandidates) {
    if (theCost > 0 && (m < 0 || theCost < m)) m = theCost;
  }
  if (m < 0) return;
  const int32_t theLast = static_cast<int32_t>(inCandidates.size()) - 1;
  int32_t s = 0;
  // Draws of free or too dear classes add nothing; a long run of them ends
  // the choice, so that no generator state can hold the loop.
  int32_t theMisses = 0;
  while (s + m < inBudget && theMisses < kReinforcementMissLimit) {
    // Each draw, a miss included, takes a value from the synchronized generator, so the candidates
    // must come in the same order on every machine for the results to agree.
    const auto& [theClass, theCost] = inCandidates[static_cast<size_t>(KDSynchronizedRandomInt(0, theLast))];
    if (theCost <= 0 || s + theCost >= inBudget) {
      ++theMisses;
      continue;
    }
    // Only misses in a row count towards the limit, so a long list of successful draws is not cut
    // short.
    theMisses = 0;
    outClasses.push_back(theClass);
    // The class's media are asked for with the data pre-loading.
    s += theCost;
  }
}

// Offers the draw the unit classes that the player's available technologies give and that can be
// researched now, leaving out buildings. The earlier contents of mPendingReinforcements are
// replaced. Without a tech tree there are no candidates and the list ends empty.
void KDChooseReinforcementUnits(KDPlayer& ioPlayer, int32_t inBudget) {
  std::vector<std::pair<int32_t, int32_t>> theCandidates;
  if (ioPlayer.mTechTree != nullptr) {
    std::vector<int32_t> theIDs;
    ioPlayer.mTechTree->CollectTechIDs(theIDs);
    for (int32_t theID : theIDs) {
      const KDTechTreeNode* theNode = ioPlayer.mTechTree->GetDatabaseRecord(theID);
      if (theNode == nullptr || theNode->mData == nullptr || !theNode->HasFlag(0) || !theNode->IsAvailable()) continue;
      if (!ioPlayer.CanResearchTech(theID, 0, 1, false, 3, false, false, nullptr, nullptr)) continue;
      const KDUnitClass* theClass = KDGetUnitClass(theNode->mData->mUnitClass);
      if (theClass == nullptr || !theClass->TestFlag(kTrainableFlag) || const_cast<KDUnitClass*>(theClass)->IsBuilding() ||
          theClass->IsInUnitSet(kNoReinforcementSet) || theClass->mTargetValues.mFreeWorkPoints == 0) {
        continue;
      }
      const bool theListed = std::any_of(theCandidates.begin(), theCandidates.end(),
                                         [&](const auto& c) { return c.first == theClass->mClassID; });
      // Several technologies may lead to one class. Listing it once keeps its chance in the draw
      // equal to the others', and the first technology met sets its price.
      if (theListed) continue;
      int32_t theCost = 0;
      for (int32_t r = 2; r <= 6; ++r) theCost += theNode->mData->mCosts[static_cast<size_t>(r)];
      theCandidates.emplace_back(theClass->mClassID, theCost);
    }
  }
  KDDrawReinforcements(theCandidates, inBudget, ioPlayer.mPendingReinforcements);
  // One load is posted for each entry, so a class drawn twice is posted twice.
  for (const int32_t theClass : ioPlayer.mPendingReinforcements) KDPostLoadUnitClassData(ioPlayer.GetNumber(), theClass, 0);
}

namespace {

/// Units of the classes in turn on free places one to three rings round
/// the tile, clear of those placed before them; with inCheckPopulation a
/// class without room for its population is left out. inPlaced is called
/// with each new unit's class id; the player's list and the world hold the
/// units afterwards.
template <class F>
void PlaceUnitsNearTile(KDPlayer& ioPlayer, const std::vector<int32_t>& inClasses, int32_t inTileX, int32_t inTileY,
                        bool inCheckPopulation, F inPlaced) {
  constexpr int32_t kPlacementFootprint = 2;
  constexpr int32_t kPlacementRings = 3;
  std::vector<KDUnit*> thePlaced;
  for (const int32_t theClassID : inClasses) {
    KDUnitClass* const theClass = KDGetUnitClass(theClassID);
    if (theClass == nullptr) continue;
    KDPlacementSearch theSearch;
    theSearch.mPoint = GE3DPoint{static_cast<float>(inTileX), static_cast<float>(inTileY), 0.0f};
    theSearch.mClass = theClass;
    theSearch.mFootprint = kPlacementFootprint;
    theSearch.mLastRing = kPlacementRings;
    // A computer player's landing takes the corners too.
    theSearch.mForceCorners = ioPlayer.IsComputerPlayer();
    theSearch.mExcluded = &thePlaced;
    UMMatrix thePlace;
    if (!KDFindPlacementNearPoint(theSearch, inTileX, inTileY, thePlace, nullptr)) continue;
    // Asked again for each unit, after the earlier ones have been created. A class without room is
    // skipped and the loop goes on, since a later class may still fit.
    if (inCheckPopulation && !ioPlayer.HasPopulationRoom(theClass)) continue;
    KDUnit* const theUnit = theClass->CreateUnitWithTransformation(&ioPlayer, thePlace);
    if (theUnit == nullptr) continue;
    thePlaced.push_back(theUnit);
    inPlaced(theClassID);
  }
  // The creator's references are held until all the searches are done, because each search reads
  // thePlaced and its pointers have to stay valid until then.
  for (KDUnit* const theUnit : thePlaced) theUnit->Dereference();
}

}  // namespace

void KDSpawnReinforcementUnits(KDPlayer& ioPlayer, int32_t inTileX, int32_t inTileY, bool inCheckPopulation) {
  constexpr uint32_t kReinforcementStatistic = 23;
  PlaceUnitsNearTile(ioPlayer, ioPlayer.mPendingReinforcements, inTileX, inTileY, inCheckPopulation,
                     [&](int32_t inClassID) {
                       KDPostUnloadUnitClassData(ioPlayer.GetNumber(), inClassID);
                       ioPlayer.mStatistics.AddToStat(kReinforcementStatistic, 1);
                     });
  // Entries that found no place are dropped too, so a second call places nothing until a new
  // choice is made.
  ioPlayer.mPendingReinforcements.clear();
}

// Places the first batch of the player's queue and returns how many units were really created. If
// 3 of 5 find room, the answer is 3, yet five unloads are posted and the whole batch leaves the
// queue. Without a batch it returns 0 and changes nothing.
int32_t KDCreatePlayerUnitsNear(KDPlayer& ioPlayer, int32_t inTileX, int32_t inTileY) {
  std::vector<int32_t> theBatch;
  if (!ioPlayer.GetFirstUnitBatch(theBatch)) return 0;
  int32_t theCount = 0;
  PlaceUnitsNearTile(ioPlayer, theBatch, inTileX, inTileY, true, [&](int32_t) { ++theCount; });
  // The batch leaves the queue: every hold it took goes, whether its unit
  // found room or not.
  for (const int32_t theClassID : theBatch) KDPostUnloadUnitClassData(ioPlayer.GetNumber(), theClassID);
  ioPlayer.PopUnitBatch(true);
  return theCount;
}

int32_t KDDesignateFlagShip(KDUnit* inUnit) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  KDUnitClass* theClass = inUnit != nullptr ? inUnit->mUnitClass : nullptr;
  // The negative test has to come before the set test, whose cast would turn -1 into a huge set
  // number. A unit that is already a flagship is refused, so the owner's count does not rise twice
  // for it.
  if (theUnit == nullptr || theClass == nullptr || theClass->mFlagshipPropertyBit < 0 ||
      !theClass->IsInUnitSet(static_cast<uint32_t>(theClass->mFlagshipPropertyBit)) ||
      theUnit->TestStateBit(kCreationFlagshipBit) || theClass->mPackedClass.Get() == nullptr) {
    return kkdFlagshipRefused;
  }
  KDPlayer* theOwner = theUnit->GetOwner();
  // The swap kills the old unit, so everything after this works on the replacement and on the
  // owner read beforehand.
  KDComplexUnit* theNew = KDReplaceUnit(theUnit, theOwner != nullptr ? theOwner->GetNumber() : 0,
                                        theClass->mPackedClass.Get(), true);
  if (theNew == nullptr) return kkdFlagshipRefused;
  theNew->CancelAllOrders();
  theNew->SetCurrentSpeed(0.0f);
  if (theNew->mUnitClass != nullptr) theNew->mUnitClass->StartUnitEffects(kFlagshipEffect, 0, theNew, nullptr, false);
  theNew->SetPosition(gWorld.GetGroundPoint(theNew->GetPosition()), true);
  // The mark goes on the replacement once the swap has succeeded. KDConvertUnitToPlayer tests it
  // to return a flagship to its plain class when it changes hands.
  theNew->SetStateBit(kCreationFlagshipBit, true);
  if (theOwner != nullptr) ++theOwner->mFlagshipCount;
  return 0;
}

// Creates a unit on a tile, finished unless its class is a building. Null means that nothing was
// created or that the unit made has no complex part.
KDComplexUnit* KDCreateUnitForPlayer(KDPlayer& ioPlayer, KDUnitClass& inClass, int32_t inColumn, int32_t inRow,
                                     float inYaw) {
  KDUnit* theUnit = inClass.CreateUnitAtTile(&ioPlayer, inColumn, inRow, inYaw);
  KDComplexUnit* theSite = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
  if (theSite != nullptr && inClass.IsBuilding()) {
    // A new building is a site of 1 hit point that its builders raise.
    theSite->SetConstructionComplete(false, false, false);
    theSite->mHitPoints = 1;
  }
  // A site laid on ground its owner has explored but does not see now is
  // shown to the owner as its remembered image.
  if (theSite != nullptr && gWorld.mMap != nullptr) {
    const RTSTile* const theTile = gWorld.mMap->GetTile(theSite->mTileX, theSite->mTileY);
    if (theTile != nullptr && theTile->GetPlayerValue(ioPlayer.GetNumber()) == 1) {
      gDoppelgangerManager.LeaveImageForOwner(theSite);
    }
  }
  if (theUnit != nullptr) theUnit->Dereference();
  return theSite;
}

// Goes through the living units of each class listed by the technology and either removes it from
// their production or, when inValue names another technology, puts that one in its place. An
// unknown technology or a player without a tech tree changes nothing.
void KDWithdrawTechnologyFromUnits(KDPlayer& ioPlayer, int32_t inTechnologyID, int32_t inValue) {
  const KDTechTreeNode* const theNode =
      ioPlayer.mTechTree != nullptr ? ioPlayer.mTechTree->GetDatabaseRecord(inTechnologyID) : nullptr;
  if (theNode == nullptr || theNode->mData == nullptr) return;
  for (uint32_t i = 0; i < theNode->mData->GetListCount(); ++i) {
    // A fresh list for each class, because the collector appends; a shared one would handle the
    // units of earlier classes again.
    std::vector<KDUnit*> theUnits;
    KDCollectPlayerUnitsOfClass(theNode->mData->GetListValue(i), ioPlayer.GetNumber(), theUnits, false, false);
    for (KDUnit* const theUnit : theUnits) {
      KDComplexUnit* const theComplex = theUnit->mComplexUnit;
      if (theComplex == nullptr || theUnit->mHitPoints <= 0) continue;
      if (inValue == kkdNoTechnology) {
        theComplex->RemoveProductionItems(inTechnologyID, true, true);
      } else {
        theComplex->ReplaceProductionItem(inTechnologyID, inValue);
      }
    }
  }
}

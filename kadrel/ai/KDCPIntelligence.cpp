// The computer player's files on its opponents: the recount, the armies,
// the targets and the choice of an enemy.
#include "kadrel/ai/KDCPIntelligence.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPCombatUnitTests.h"
#include "kadrel/ai/KDCPFunctionObjects.h"
#include "kadrel/ai/KDCPIArmy.h"
#include "kadrel/ai/KDCPILocation.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDTeam.h"
#include "kadrel/world/KDVictoryCondition.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Walks a watched player's linked unit list and turns it into tallies, bounds and armies, which
// the query methods then read. GetPlayerFile finds or makes the file and runs Update, which clears
// the old figures, counts unit by unit, and only then sorts the tallies and derives strength and
// resource counts. The figures are therefore a snapshot of the last recount, while CollectUnits,
// CollectCapableUnits and GetTargetLocations walk the live list again on each call.
// KDPickRandomEnemyPlayer stands apart and uses only the world's player table.
constexpr int32_t kIntelOffMap = -10000;
constexpr int32_t kIntelGatherGoal = 6;
constexpr int64_t kIntelWonderCountdownEntry = 34;
constexpr uint32_t kIntelAbilityNoArmourCount = 26;
constexpr uint32_t kIntelAbilityMilitaryA = 23;
constexpr uint32_t kIntelAbilityMilitaryB = 28;
constexpr uint32_t kIntelCapableTerrain = 1;

bool IntelIsCitizenKind(int32_t inKind) { return inKind == 6 || inKind == 22; }
bool IntelIsAir(const KDUnitClass& inClass) { return (inClass.mMovementDomain & kkdmdAir) != 0; }
// A class with both the air and the water bit counts as air, so a unit falls into exactly one of
// air, sea and land.
bool IntelIsSea(const KDUnitClass& inClass) { return !IntelIsAir(inClass) && (inClass.mMovementDomain & kkdmdWater) != 0; }

/// Armour categories (to-hit rows) of units counted as soldiers.
bool IntelIsMilitaryArmourCategory(int32_t inCategory) {
  // Category 3 is left out on purpose of the count: CountUnit tallies it separately when this test
  // fails. Both ends of the ranges below belong to them, so 4 and 16 are soldiers while 17 is not.
  if (inCategory == 2 || inCategory == 20 || inCategory == 21 || inCategory == 23 || inCategory == 44 ||
      inCategory == 47 || inCategory == 48 || inCategory == 50) {
    return true;
  }
  return (inCategory >= 4 && inCategory <= 16) || (inCategory >= 29 && inCategory <= 32) ||
         (inCategory >= 36 && inCategory <= 42) || (inCategory >= 52 && inCategory <= 58);
}

// One of the four conditions is enough, so a class with no base attack still counts when it has a
// conversion rate.
bool IntelIsMilitaryClass(const KDUnitClass& inClass) {
  return inClass.mBaseAttack > 0 || inClass.TestAbility(kIntelAbilityMilitaryA) || inClass.TestAbility(kIntelAbilityMilitaryB) ||
         inClass.mConversionRate != 0.0f;
}

// Rounds halves upward on both sides of zero: 2.5 gives 3 and -2.5 gives -2. A bare cast would cut
// toward zero and give 2 for 2.5.
int32_t IntelRoundCoordinate(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

/// Where a unit counts for the rectangle: its carrier's tile when carried,
/// its own otherwise; a unit off the tiles counts at its rounded position.
U2DPoint IntelCountedPosition(const KDComplexUnit& inUnit) {
  const KDComplexUnit& theStanding = inUnit.mContainer != nullptr ? *inUnit.mContainer : inUnit;
  // Only the x coordinate is compared with the off-map mark; the position is the fallback for a
  // carrier or unit that holds no tile.
  if (theStanding.mTileX != kIntelOffMap) return U2DPoint{theStanding.mTileX, theStanding.mTileY};
  const GE3DPoint thePosition = theStanding.GetPosition();
  return U2DPoint{IntelRoundCoordinate(thePosition.x), IntelRoundCoordinate(thePosition.y)};
}

const KDUnit* IntelAsUnit(const RTSUnit* inUnit) { return dynamic_cast<const KDUnit*>(inUnit); }

/// The most valuable town of the player: the greatest cost, scanning from
/// the last town, so that the later of equal towns wins.
const KDTown* IntelMostValuableTown(const KDPlayer* inPlayer) {
  // A null player, an empty town list or a list of null entries all give null, which callers must
  // test for.
  if (inPlayer == nullptr) return nullptr;
  const KDTown* theBest = nullptr;
  for (auto theTown = inPlayer->mTowns.rbegin(); theTown != inPlayer->mTowns.rend(); ++theTown) {
    if (*theTown != nullptr && (theBest == nullptr || (*theTown)->mTownCost > theBest->mTownCost)) theBest = *theTown;
  }
  return theBest;
}
}  // namespace

KDCPIntelligencePlayerFile::KDCPIntelligencePlayerFile(KDComputerPlayer* inOwner, KDPlayer* inWatched)
    : mWatchedPlayer(inWatched), mOwner(inOwner) {
  // mNextUpdateTime starts at 0 and Reset leaves it alone, so the first unforced Update counts as
  // soon as the clock is above 0.
  Reset();
}

// Defined here because mArmies holds unique_ptrs to KDCPIArmy, which the header only declares;
// deleting them needs the full type.
KDCPIntelligencePlayerFile::~KDCPIntelligencePlayerFile() = default;

void KDCPIntelligencePlayerFile::ClearArmies() { mArmies.clear(); }

void KDCPIntelligencePlayerFile::Reset() {
  mAIFamilyCounts.clear();
  mUnitTypeRecords.clear();
  ClearArmies();
  mUnitBounds = U2DRectangle{};
  mStrength = 0;
  mSeaInfluence = mLandInfluence = mAirInfluence = 0;
  mArmourCategory3Count = 0;
  mCitizenCount = 0;
  mSeaUnitCount = mAirUnitCount = mLandUnitCount = 0;
  mWonderCountdownPercent = 0;
  mTotalAttack = 0;
  mGatheredResourceCounts.fill(0);
}

// The figures are rebuilt from nothing, never adjusted. Armies go with them: after a recount
// without inTrackArmies the list is empty, even if an earlier one had filled it.
void KDCPIntelligencePlayerFile::Update(KDComputerPlayer* inOwner, bool inForce, bool inTrackArmies) {
  const uint32_t theNow = KDGetGameClock();
  // The time itself is still too early: a recount at 50000 sets 80000, and the next unforced one
  // runs from 80001. A forced recount also moves the time on.
  if (!inForce && mNextUpdateTime >= theNow) return;
  Reset();
  if (mWatchedPlayer == nullptr) return;
  std::vector<const KDComplexUnit*> theResources;
  bool theSeeded = false;
  for (RTSUnit* theEntry = mWatchedPlayer->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    const KDUnit* const theUnit = IntelAsUnit(theEntry);
    // Dead units and units without a class are dropped here, so CountUnit and CountMilitaryUnit
    // may use mUnitClass without a test.
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr || theUnit->mHitPoints <= 0) continue;
    CountUnit(*theUnit);
    // Any fraction is dropped for each unit before adding, not once from the total. Units without
    // a complex unit are counted here too, though they add nothing to the armies or the bounds.
    mTotalAttack += static_cast<int32_t>(theUnit->GetAttackDamage());
    if (const KDComplexUnit* const theComplex = theUnit->mComplexUnit; theComplex != nullptr) {
      if (inTrackArmies) TrackUnitInArmies(*theComplex);
      // The rectangle starts at the first unit counted, so that a unit off
      // the map ahead of the others never stretches it.
      const U2DPoint thePosition = IntelCountedPosition(*theComplex);
      if (theSeeded) {
        mUnitBounds.Extend(thePosition);
      } else {
        mUnitBounds.SetToPoint(thePosition);
        theSeeded = true;
      }
      // Kind 6 alone is asked for its gather goal; kind 22 counts as a citizen but adds no
      // resource.
      if (theUnit->mUnitClass->mKind == 6 && theComplex->mCurrentGoal != nullptr &&
          theComplex->mCurrentGoal->mGoalType == kIntelGatherGoal) {
        const auto* const theGather = dynamic_cast<const KDUGGather*>(theComplex->mCurrentGoal);
        if (theGather != nullptr && theGather->GetResource() != nullptr) theResources.push_back(theGather->GetResource());
      }
    }
  }
  SortTallies();
  mWonderCountdownPercent = ComputeWonderCountdownPercent();
  // std::unique removes only neighbours, so the same resource must first be brought together.
  // Sorting by unit id gives an order that does not depend on memory addresses. Three citizens on
  // resources A, A and B leave two entries, and so a count of two if both have the same type.
  std::sort(theResources.begin(), theResources.end(),
            [](const KDComplexUnit* a, const KDComplexUnit* b) { return a->mUnitID < b->mUnitID; });
  theResources.erase(std::unique(theResources.begin(), theResources.end()), theResources.end());
  for (const KDComplexUnit* theResource : theResources) {
    const int32_t theType = theResource->mUnitClass != nullptr ? theResource->mUnitClass->mResourceType : -1;
    // The range test guards the array: a resource without a class gives -1 and is not counted.
    if (theType >= 0 && theType < kResourceTypes) ++mGatheredResourceCounts[static_cast<size_t>(theType)];
  }
  // The caller's owner goes before the stored one; with neither, mStrength keeps the 0 that Reset
  // gave it.
  const KDComputerPlayer* const theOwner = inOwner != nullptr ? inOwner : mOwner;
  if (theOwner != nullptr) {
    // Weights of 1 for citizens and 2 for soldiers, with 10 citizens and 6 soldiers, give 10 + 12
    // = 22. Soldiers here are only the units that CountMilitaryUnit sorted into land, air or sea.
    mStrength = theOwner->mStrengthFormulaCitizens * static_cast<float>(mCitizenCount) +
                theOwner->mStrengthFormulaSoldiers * static_cast<float>(mLandUnitCount + mAirUnitCount + mSeaUnitCount);
  }
  mNextUpdateTime = theNow + kUpdateInterval;
  // Outlines wait until the walk is over, since armies can still gain units or be absorbed until
  // then.
  for (auto theArmy = mArmies.rbegin(); theArmy != mArmies.rend(); ++theArmy) (*theArmy)->RebuildOutline();
}

void KDCPIntelligencePlayerFile::CountAIFamily(int32_t inAIFamily) {
  for (auto thePair = mAIFamilyCounts.rbegin(); thePair != mAIFamilyCounts.rend(); ++thePair) {
    if (thePair->mAIFamily == inAIFamily) {
      ++thePair->mCount;
      return;
    }
  }
  mAIFamilyCounts.push_back({1, inAIFamily});
}

void KDCPIntelligencePlayerFile::CountUnit(const KDUnit& inUnit) {
  const KDUnitClass& theClass = *inUnit.mUnitClass;
  // The family is counted before any other test, so each family that appears in a unit-type record
  // is also present in mAIFamilyCounts, which the sorter relies on.
  CountAIFamily(KDCPGetAIFamily(inUnit.mUnitClass));
  if (IntelIsCitizenKind(theClass.mKind)) {
    ++mCitizenCount;
    // Citizens stop here and never reach the armour categories or the unit-type records.
    return;
  }
  if (IntelIsMilitaryArmourCategory(theClass.mToHitRow)) {
    CountMilitaryUnit(inUnit);
  } else if (theClass.mToHitRow == 3 && !theClass.TestAbility(kIntelAbilityNoArmourCount)) {
    ++mArmourCategory3Count;
  }
}

// Called for units whose armour category is military. The type record is kept for all of them, but
// influence and movement counts only for classes that pass the second test, so the records may add
// up to more than the three unit counts.
void KDCPIntelligencePlayerFile::CountMilitaryUnit(const KDUnit& inUnit) {
  const KDUnitClass& theClass = *inUnit.mUnitClass;
  auto theRecord = std::find_if(mUnitTypeRecords.rbegin(), mUnitTypeRecords.rend(),
                                [&theClass](const KDCPIUnitTypeRecord& r) { return r.mUnitType == theClass.mClassID; });
  if (theRecord != mUnitTypeRecords.rend()) {
    ++theRecord->mCount;
  } else {
    mUnitTypeRecords.push_back({1, theClass.mClassID, KDCPGetAIFamily(inUnit.mUnitClass)});
  }
  if (IntelIsCitizenKind(theClass.mKind) || !IntelIsMilitaryClass(theClass)) return;
  const int32_t theInfluence = KDGetPlayerClassValues(&theClass).mInfluence;
  if (IntelIsAir(theClass)) {
    mAirInfluence += theInfluence;
    ++mAirUnitCount;
  } else if (IntelIsSea(theClass)) {
    mSeaInfluence += theInfluence;
    ++mSeaUnitCount;
  } else {
    mLandInfluence += theInfluence;
    ++mLandUnitCount;
  }
}

// Puts the unit into an army that accepts it, or starts a new one. When several accept it, the
// unit links them, and they are merged into one before it is added.
void KDCPIntelligencePlayerFile::TrackUnitInArmies(const KDComplexUnit& inUnit) {
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr || IntelIsAir(*theClass) || IntelIsCitizenKind(theClass->mKind) || !KDCPIsCombatUnitClass(theClass))
    return;
  std::vector<size_t> theAccepting;  // indexes, from the last army to the first
  for (size_t i = mArmies.size(); i-- > 0;) {
    if (mArmies[i]->CanAcceptUnit(inUnit)) theAccepting.push_back(i);
  }
  if (theAccepting.empty()) {
    mArmies.push_back(std::make_unique<KDCPIArmy>());
    mArmies.back()->AddUnit(inUnit);
    return;
  }
  // The keeper is the accepting army of the greatest influence; the walk
  // starts at the last collected, and only a greater sum takes over.
  size_t theKeeper = theAccepting.back();
  // With armies 0, 1 and 3 accepting at influence 10, 25 and 25, the walk starts at 0, moves to 1
  // and stays there, because 3 is only equal.
  for (size_t k = theAccepting.size() - 1; k-- > 0;) {
    if (mArmies[theAccepting[k]]->GetInfluenceSum() > mArmies[theKeeper]->GetInfluenceSum()) theKeeper = theAccepting[k];
  }
  // Held as a pointer because the erase below shifts the indexes; the army object itself does not
  // move when its unique_ptr does.
  KDCPIArmy* const theKept = mArmies[theKeeper].get();
  std::vector<KDCPIArmy*> theMerged;
  for (size_t k = theAccepting.size(); k-- > 0;) {
    if (theAccepting[k] == theKeeper) continue;
    theKept->Absorb(*mArmies[theAccepting[k]]);
    theMerged.push_back(mArmies[theAccepting[k]].get());
  }
  // Erasing waits until all absorbing is done, as theAccepting still refers to places in mArmies
  // during the loop.
  std::erase_if(mArmies, [&theMerged](const std::unique_ptr<KDCPIArmy>& a) {
    return std::find(theMerged.begin(), theMerged.end(), a.get()) != theMerged.end();
  });
  theKept->AddUnit(inUnit);
}

// The families must be sorted first: the record sorter ranks a family by its place in
// mAIFamilyCounts. The stable sort leaves records that compare equal in the order they were first
// seen.
void KDCPIntelligencePlayerFile::SortTallies() {
  std::sort(mAIFamilyCounts.begin(), mAIFamilyCounts.end(), [](const KDCPIAIFamilyCount& a, const KDCPIAIFamilyCount& b) {
    return a.mCount != b.mCount ? a.mCount < b.mCount : a.mAIFamily < b.mAIFamily;
  });
  std::stable_sort(mUnitTypeRecords.begin(), mUnitTypeRecords.end(), KDAIFOIntelligenceAIFamilyAndUnitTypeSorter(*this));
}

// Needs a watched player; Update has tested for one before calling. With a length of 600 and 150
// remaining the result is 25, and the greatest value among the player's teams is kept.
int32_t KDCPIntelligencePlayerFile::ComputeWonderCountdownPercent() const {
  const int32_t theLength = KDWorldTable::GetIntValue(kIntelWonderCountdownEntry);
  if (theLength <= 0) return 0;
  int32_t theBest = 0;
  for (const KDTeam& theTeam : gWorld.mTeams) {
    if (!theTeam.Contains(mWatchedPlayer->mNumber)) continue;
    int32_t theRemaining = 0;
    if (theTeam.GetVictoryCondition().FindTeamWithEnoughWonders(theRemaining) == nullptr || theRemaining <= 0) continue;
    const float thePercent = static_cast<float>(theRemaining) / static_cast<float>(theLength) * 100.0f;
    theBest = std::max(theBest, static_cast<int32_t>(thePercent));
  }
  return theBest;
}

int32_t KDCPIntelligencePlayerFile::GetAIFamilyCount(int32_t inAIFamily) const {
  for (auto thePair = mAIFamilyCounts.rbegin(); thePair != mAIFamilyCounts.rend(); ++thePair) {
    if (thePair->mAIFamily == inAIFamily) return thePair->mCount;
  }
  return 0;
}

template <class Accept>
void KDCPIntelligencePlayerFile::CollectWith(std::vector<KDComplexUnit*>& outUnits, uint16_t inRegion,
                                             Accept inAccept) const {
  // The output is emptied even when there is no watched player, so old contents never survive a
  // call.
  outUnits.clear();
  if (mWatchedPlayer == nullptr) return;
  for (RTSUnit* theEntry = mWatchedPlayer->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    const KDUnit* const theUnit = IntelAsUnit(theEntry);
    KDComplexUnit* const theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    if (theComplex == nullptr || theComplex->mHitPoints <= 0 || theComplex->mTileX == kIntelOffMap) continue;
    // Region 0 means everywhere. The off-map test above comes first, so the region lookup gets no
    // off-map mark as a tile.
    if (inRegion != 0 && gContinentManager.GetRegionId(theComplex->mTileX, theComplex->mTileY) != inRegion) continue;
    if (inAccept(*theComplex)) outUnits.push_back(theComplex);
  }
}

void KDCPIntelligencePlayerFile::CollectUnits(std::vector<KDComplexUnit*>& outUnits, uint16_t inRegion) const {
  CollectWith(outUnits, inRegion, [](const KDComplexUnit&) { return true; });
}

void KDCPIntelligencePlayerFile::CollectCapableUnits(std::vector<KDComplexUnit*>& outUnits, uint16_t inRegion) const {
  CollectWith(outUnits, inRegion, [](const KDComplexUnit& inUnit) {
    return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->HasCapability(kIntelCapableTerrain);
  });
}

int32_t KDCPIntelligencePlayerFile::GetInfluenceAround(int32_t inX, int32_t inY, int32_t inDistance) const {
  const KDInfluenceTable* const theTable = gWorld.GetInfluenceTable();
  if (theTable == nullptr || mWatchedPlayer == nullptr) return 0;
  // Tiles become table cells by whole division: with a cell size of 10, tile (37, 12) is in cell
  // (3, 1).
  const int32_t theCellX = inX / theTable->GetCellSize();
  const int32_t theCellY = inY / theTable->GetCellSize();
  std::vector<U2DPoint> theCells;
  KDGetTileRing(theCellX, theCellY, inDistance, theCells);
  theCells.push_back(U2DPoint{theCellX, theCellY});
  const auto thePlayer = static_cast<int32_t>(mWatchedPlayer->mNumber);
  int32_t theSum = 0;
  for (const U2DPoint& theCell : theCells) theSum += theTable->GetRegionValue(thePlayer, theCell.mX, theCell.mY);
  return theSum;
}

// Appends to the list without clearing it, unlike the collecting methods.
void KDCPIntelligencePlayerFile::GetTargetLocations(std::vector<KDCPILocation>& ioLocations) const {
  if (mWatchedPlayer == nullptr) return;
  const KDTown* const theWatchedTown = IntelMostValuableTown(mWatchedPlayer);
  const KDTown* const theOwnTown = IntelMostValuableTown(mOwner);
  const bool theRegionsDiffer =
      theWatchedTown != nullptr && theOwnTown != nullptr && theWatchedTown->mRegionId != theOwnTown->mRegionId;
  std::vector<KDUnit*> theBuildings;
  std::vector<KDUnit*> theOthers;
  for (RTSUnit* theEntry = mWatchedPlayer->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* const theUnit = dynamic_cast<KDUnit*>(theEntry);
    if (theUnit == nullptr || theUnit->mComplexUnit == nullptr || theUnit->mTileX == kIntelOffMap) continue;
    if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->IsBuilding()) {
      // Once a building is found, other units are no longer gathered, since they are used only
      // when there are no buildings at all.
      theBuildings.push_back(theUnit);
    } else if (theBuildings.empty()) {
      theOthers.push_back(theUnit);
    }
  }
  std::vector<KDUnit*>& theCandidates = theBuildings.empty() ? theOthers : theBuildings;
  std::vector<std::pair<KDUnit*, int32_t>> theScored;
  std::set<const KDUnit*> theSeen;
  for (KDUnit* theUnit : theCandidates) {
    if (!theSeen.insert(theUnit).second) continue;
    int32_t theScore = GetInfluenceAround(theUnit->mTileX, theUnit->mTileY, 2);
    // When the two main towns lie in different regions, a candidate standing in the owner's region
    // gains the watched town's cost: influence 40 and cost 300 score 340. theRegionsDiffer also
    // guarantees that both town pointers are set.
    if (theRegionsDiffer && theWatchedTown->mTownCost != 0 &&
        gContinentManager.GetRegionId(theUnit->mTileX, theUnit->mTileY) == theOwnTown->mRegionId) {
      theScore += theWatchedTown->mTownCost;
    }
    theScored.emplace_back(theUnit, theScore);
  }
  std::sort(theScored.begin(), theScored.end(), KDCPTargetPriorityOrder<int32_t>);
  for (const auto& [theUnit, theScore] : theScored) {
    KDCPILocation& theLocation = ioLocations.emplace_back();
    theLocation.SetToUnitTile(theUnit);
  }
}

float KDCPIntelligencePlayerFile::ScaleByDifficulty(float inValue) const {
  // Without an owner the value comes back unscaled.
  return mOwner != nullptr ? inValue * mOwner->ScaleByDifficulty(1.25f, 1.82f, 2.15f) : inValue;
}

bool KDAIFOIntelligenceAIFamilyAndUnitTypeSorter::operator()(const KDCPIUnitTypeRecord& inA,
                                                            const KDCPIUnitTypeRecord& inB) const {
  if (inA.mAIFamily == inB.mAIFamily) return inA.mCount < inB.mCount;
  // Counts are sorted ascending, so a higher rank means a more numerous family, and the swapped
  // comparison puts it first. With family 4 counted twice and family 9 five times, the ranks are 0
  // and 1, and the records of 9 lead.
  return FamilyRank(inB.mAIFamily) < FamilyRank(inA.mAIFamily);
}

size_t KDAIFOIntelligenceAIFamilyAndUnitTypeSorter::FamilyRank(int32_t inAIFamily) const {
  const auto& theCounts = mFile.mAIFamilyCounts;
  for (size_t i = 0; i < theCounts.size(); ++i) {
    if (theCounts[i].mAIFamily == inAIFamily) return i;
  }
  return theCounts.size();
}

KDCPIntelligence::~KDCPIntelligence() = default;

KDCPIntelligencePlayerFile* KDCPIntelligence::GetPlayerFile(KDComputerPlayer* inOwner, KDPlayer* inWatched) {
  if (inWatched == nullptr) return nullptr;
  // Indexing the map makes an empty entry for a new number, which the next line fills. The map
  // keeps ownership, and the returned pointer stays good when files on other players are added.
  auto& theFile = mFiles[inWatched->mNumber];
  if (theFile == nullptr) theFile = std::make_unique<KDCPIntelligencePlayerFile>(inOwner != nullptr ? inOwner : mOwner, inWatched);
  theFile->Update(inOwner, false, false);
  return theFile.get();
}

KDPlayer* KDPickRandomEnemyPlayer(const KDPlayer* inPlayer) {
  std::vector<KDPlayer*> theEnemies;
  if (inPlayer != nullptr) {
    for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
      KDPlayer* const theOther = gWorld.GetKDPlayer(i);
      // Hostility is asked from inPlayer's side only. Slots are visited in ascending order, so a
      // drawn index names the same player wherever the world state is the same.
      if (theOther != nullptr && theOther != inPlayer && inPlayer->IsHostileToward(i)) theEnemies.push_back(theOther);
    }
  }
  if (!theEnemies.empty()) {
    // The generator is drawn from only when there is an enemy; a call at peace leaves its sequence
    // untouched.
    KDPlayer* const theChoice = theEnemies[static_cast<size_t>(KDRandomVectorIndex(theEnemies.size()))];
    if (theChoice != nullptr) return theChoice;
  }
  return gWorld.GetKDPlayer(0);
}

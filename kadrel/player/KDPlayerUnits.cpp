// Registration and removal of a player's units and the counters around
// them: population, army, key units, limited-type units, walls, housing,
// ability units and the abilities they give the player.
#include <algorithm>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/player/KDPlayerPresentation.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {
// The limit is a squared distance and the test against it is strict. Offsets of 7 and 7 tiles give
// 98 and are found, while 6 and 8 give exactly 100 and are not.
constexpr int64_t kWallSearchDistanceSquared = 100;  ///< tiles squared
constexpr int32_t kLimitedUnitType = 27;
constexpr int32_t kStringRoomLow = 11890;
constexpr int32_t kStringNoRoom = 11891;
constexpr float kWarningDuration = 30000.0f;
constexpr int32_t kHealingEntry = 37;
constexpr int32_t kCheckIntervalEntry = 84;
constexpr int32_t kCheckMarginEntry = 22;
constexpr int32_t kGarrisonFortressKind = 29;

const KDPlayerClassValues& ValuesOf(const KDUnit* inUnit) {
  return KDGetPlayerClassValues(inUnit != nullptr ? inUnit->mUnitClass : nullptr);
}

// A unit without a complex part counts as complete, so RemoveUnit does not treat it as an
// unfinished building.
bool IsComplete(const KDUnit* inUnit) { return inUnit->mComplexUnit == nullptr || inUnit->mComplexUnit->mIsComplete != 0; }

// A unit paired with another that takes its damage is left out of the army count. Adding,
// completing, removing and recounting use this same test, which keeps the pair from counting twice
// and the four in step.
bool HasNoRedirect(const KDUnit* inUnit) {
  return inUnit->mComplexUnit == nullptr || inUnit->mComplexUnit->mDamageRedirect == nullptr;
}

/// A key unit keeps its player in a standard game: its class is listed by
/// the technology of the player's citizen class (civilization-specific
/// define 0; the buildings that train citizens), or carries the key-unit flag
/// (a town centre of define 4).
bool IsKeyUnit(const KDPlayer& inPlayer, const KDUnit* inUnit) {
  const KDUnitClass* const theClass = inUnit->mUnitClass;
  if (theClass == nullptr) return false;
  // The class's own marks are tested first and settle the answer without the tech tree. The lookup
  // below needs the player's main class, a tech tree and a node for it; if one is absent the unit
  // is not a key unit.
  if (ValuesOf(inUnit).mKeyUnit || theClass->TestFlag(kkdClassFlagKeyUnit)) return true;
  const KDUnitClass* const theMain = KDGetUnitClass(inPlayer.GetCivSpecificUnitClassID(0));
  const KDTechTreeNode* const theNode =
      theMain != nullptr && inPlayer.mTechTree != nullptr ? inPlayer.mTechTree->GetDatabaseRecord(theMain->mTechTreeID) : nullptr;
  return theNode != nullptr && theNode->HasListedID(theClass->mClassID);
}
}  // namespace

/// 13 moving units, 14 citizens, 15 category 8, else 0.
int32_t KDGetUnitSpecialKindCode(const KDUnit* inUnit) {
  // The order of the tests decides when several fit: a kind 6 class of category 8 gives 14, not
  // 15, and speed is asked last. AddUnit adds to the statistic with this code and RemoveUnit
  // subtracts from it, so both must keep using the same rules.
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return 0;
  const KDUnitClass& theClass = *inUnit->mUnitClass;
  const KDPlayerClassValues& theValues = KDGetPlayerClassValues(&theClass);
  if (theClass.mKind == 0 || theClass.mKind == 1 || theValues.mCategory == 17) return 0;
  if (theClass.mKind == 6 || theClass.mKind == 22) return 14;
  if (theValues.mCategory == 8) return 15;
  if (inUnit->mClassUpgrade != nullptr && inUnit->mClassUpgrade->mSpeed > 0) return 13;
  return 0;
}

void KDPlayer::Update(bool inRestoring, bool inClear) {
  if (gWorld.mTrackAreas) UpdateTownRoads();
  RTSPlayer::Update(inRestoring, inClear);
}

void KDPlayer::ClearUnitGoals(RTSUnit* inUnit) {
  KDComplexUnit* const theUnit = static_cast<KDUnit*>(inUnit)->mComplexUnit;
  if (theUnit == nullptr) return;
  // The count is asked again after each queue: a goal's end may change it.
  for (uint32_t q = 0; q < KDComplexUnit::GetGoalQueueCount(theUnit->mUnitClass); ++q) theUnit->ClearGoals(q);
  // A unit leaving the game lets go of the unit that last hurt it: two
  // units that hurt each other would otherwise hold each other for ever.
  theUnit->SetLastAttacker(nullptr);
}

void KDPlayer::ReleaseUnitFromMap(RTSUnit* inUnit) {
  auto* theUnit = static_cast<KDUnit*>(inUnit);
  // Without a class there is nothing that could take the unit off its tile or sector, so nothing
  // is released, not even through RemoveUnitAtTile.
  if (theUnit->mUnitClass == nullptr) return;
  theUnit->mUnitClass->RemoveFromTile(theUnit);
  if (theUnit->mComplexUnit != nullptr) theUnit->mUnitClass->RemoveFromSector(theUnit);
  theUnit->RemoveUnitAtTile();
}

void KDPlayer::AddUnit(RTSUnit* inUnit, bool inRestoring) {
  if (!ESVerify(inUnit != nullptr)) return;
  auto* theUnit = static_cast<KDUnit*>(inUnit);
  const KDPlayerClassValues& theValues = ValuesOf(theUnit);
  const int32_t theCost = GetPopulationCost(theUnit->mUnitClass);
  // The cost is added before the room is worked out, so the messages below tell what is left with
  // this unit included.
  mPopulation += theCost;
  if (IsLocalPlayer() && theCost > 0 && gPlayerPresentation != nullptr &&
      (theUnit->mComplexUnit == nullptr ||
       (!theUnit->mComplexUnit->TestStateBit(15) && theUnit->mComplexUnit->mIsPacked == 0))) {
    // With a limit of 100, a unit that brings the population to 98 leaves 2 and gives the low-room
    // message. One of cost 2 that goes from 97 to 99 skips that step, so a room of 1 warns as
    // well. A cost 1 unit arriving at 99 stays silent, since the message came at 98.
    const int32_t theRoom = GetPopulationLimit(false) - mPopulation;
    if (theRoom == 2 || (theRoom == 1 && theCost == 2)) {
      gPlayerPresentation->ShowStringMessage(kStringRoomLow, kWarningDuration);
    } else if (theRoom < 1) {
      gPlayerPresentation->ShowStringMessage(kStringNoRoom, kWarningDuration);
    }
  }
  RTSPlayer::AddUnit(inUnit, inRestoring);
  // A unit on the map joins the tick's updates at the next tick, behind the
  // units already there; one paired with a damage taker goes with it.
  if (theUnit->mComplexUnit != nullptr && theUnit->mTileX != kRTSOffMap && HasNoRedirect(theUnit) &&
      KDWorld::NeedsTicks(*theUnit)) {
    gWorld.QueueUnitAdd(theUnit, false);
  }
  RegisterUnitDetails(theUnit);
  // Buildings are left out here because they join the army count in OnBuildingCompleted. Counting
  // them now would count each military building twice once it is finished.
  if (!theValues.mIsBuilding && theValues.mMilitary && HasNoRedirect(theUnit)) ++mArmyCount;
  if (IsKeyUnit(*this, theUnit)) ++mKeyUnitCount;
  if (theUnit->mComplexUnit != nullptr) {
    const int32_t theStatistic = KDGetUnitSpecialKindCode(theUnit);
    if (theStatistic != 0) mStatistics.AddToStat(static_cast<uint32_t>(theStatistic), 1);
  }
}

void KDPlayer::RegisterUnitDetails(KDUnit* inUnit) {
  // Nothing is registered while a saved game loads, neither the limited-type count nor towns,
  // herds and map analysis. AddUnit itself still updates population, army and key units in that
  // case.
  if (gWorld.mLoadingSavedGame || inUnit == nullptr || inUnit->mComplexUnit == nullptr) return;
  if (ValuesOf(inUnit).mUnitType == kLimitedUnitType) ++mTypeUnitCount;
  if (gWorld.mTrackAreas && !inUnit->mComplexUnit->IsHidden()) AssignBuildingToTown(inUnit);
  if (gWorld.mTrackAreas) AssignUnitToHerd(inUnit->mComplexUnit);
  // A unit that blocks its tiles sends the map analysis to repair them.
  gContinentManager.MarkUnitTilesChanged(inUnit);
}

bool KDPlayer::IsMiniMapRadar(const KDUnit* inUnit) const {
  // Reveal circles belong to the local player's own mini map, so another player's radar gives
  // false. OnBuildingCompleted adds the circle and RemoveUnit takes it away, both through this
  // test and with the same radius.
  return gMiniMap != nullptr && this == gWorld.GetLocalPlayer() && inUnit->mUnitClass != nullptr &&
         inUnit->mUnitClass->mClassID == KDMiniMap::kRadarClass;
}

void KDPlayer::OnBuildingCompleted(KDUnit* inUnit) {
  if (!ESVerify(inUnit != nullptr)) return;
  const KDPlayerClassValues& theValues = ValuesOf(inUnit);
  // The ability comes with completion, not with placement, so an unfinished building gives none. A
  // repeated notice for the same unit is caught in RegisterAbilityUnit.
  if (theValues.mAbilityKind != 0 && inUnit->mComplexUnit != nullptr) RegisterAbilityUnit(inUnit->mComplexUnit, false);
  if (theValues.mGrantingCode == 20) {
    for (RTSPlayer* theOther : gWorld.mPlayers) {
      // Slots in the player list can be empty, hence the null test after the cast. The flag goes
      // to players for whom the stance is zero in both directions.
      auto* thePlayer = static_cast<KDPlayer*>(theOther);
      if (thePlayer != nullptr && KDPlayersHaveMutualStanceZero(this, thePlayer)) thePlayer->SetFlag(1);
    }
  }
  if (gWorld.mCompletionNotice) {
    for (RTSPlayer* theOther : gWorld.mPlayers) {
      if (theOther != nullptr && theOther != this) static_cast<KDPlayer*>(theOther)->OnOtherPlayerBuildingCompleted(inUnit);
    }
  }
  if (theValues.mGrantingCode == 21) {
    mGrantPool.clear();
    mGrantDeck.clear();
    mNextGrantTime = 0;
  }
  // The other half of the army count: AddUnit took the moving military units, and military
  // buildings are added here when they are finished.
  if (theValues.mIsBuilding && theValues.mMilitary && HasNoRedirect(inUnit)) ++mArmyCount;
  // A building takes its whole footprint: whoever stands there steps off.
  // The class itself tells it is a building; the player's class values do
  // not carry that from the data.
  if (inUnit->mUnitClass != nullptr && inUnit->mUnitClass->IsBuilding() && inUnit->mComplexUnit != nullptr) {
    PushUnitsOutOfFootprint(inUnit->mComplexUnit);
  }
  // A finished wall leaves the list that FindNearestWallUnderConstruction searches, and the list's
  // reference to it is released with it.
  if (inUnit->mUnitClass != nullptr && inUnit->mUnitClass->TestFlag(kkdClassFlagWall) && inUnit->mComplexUnit != nullptr) {
    RemoveWallUnderConstruction(inUnit->mComplexUnit);
  }
  if (!gWorld.mLoadingSavedGame) gContinentManager.MarkUnitTilesChanged(inUnit);
  if (!gWorld.mLoadingSavedGame && gWorld.mTrackAreas) AssignBuildingToTown(inUnit);
  if (IsMiniMapRadar(inUnit)) gMiniMap->AddRevealCircle(inUnit, KDMiniMap::GetRadarRadius());
  // Housing counts from completion on, which is why RemoveUnit subtracts it only for a complete
  // unit.
  mHousingCapacity += GetHousingOf(inUnit);
}

void KDPlayer::RemoveUnit(KDUnit* inUnit, bool inQuietly, bool inFlag, KDUnit* inAttacker) {
  if (!ESVerify(inUnit != nullptr)) return;
  const KDPlayerClassValues& theValues = ValuesOf(inUnit);
  KDComplexUnit* const theComplex = inUnit->mComplexUnit;
  // The counters are taken back by the same rules that added them in AddUnit, RegisterUnitDetails
  // and OnBuildingCompleted. A new condition in one of those needs its match here, or the totals
  // drift with each unit lost.
  mPopulation -= GetPopulationCost(inUnit->mUnitClass);
  if (IsMiniMapRadar(inUnit)) gMiniMap->RemoveRevealCircle(inUnit, KDMiniMap::GetRadarRadius());
  // An unfinished building has not joined the army or registered an ability yet, so there is
  // nothing to take back. Other units were counted when they were added.
  if (!theValues.mIsBuilding || IsComplete(inUnit)) {
    if (theValues.mMilitary && HasNoRedirect(inUnit)) --mArmyCount;
    if (theValues.mAbilityKind != 0 && theComplex != nullptr) {
      UnregisterAbilityUnit(theComplex);
      if (theValues.mGrantingCode == 20) {
        for (RTSPlayer* theOther : gWorld.mPlayers) {
          auto* thePlayer = static_cast<KDPlayer*>(theOther);
          if (thePlayer != nullptr && KDPlayersHaveMutualStanceZero(this, thePlayer)) thePlayer->SetFlag(0);
        }
      }
      if (theValues.mGrantingCode == 21) {
        mGrantPool.clear();
        mGrantDeck.clear();
        mNextGrantTime = -1;
      }
    }
  }
  if (!gWorld.mClearing) RemoveUnitFromHerds(theComplex);
  RemoveUnitFromTowns(theComplex);
  // The count stops at 0. Registration is skipped while a saved game loads, so a unit may be
  // removed here that was not counted by RegisterUnitDetails.
  if (theValues.mUnitType == kLimitedUnitType && mTypeUnitCount > 0) --mTypeUnitCount;
  if (inUnit->mUnitClass != nullptr && inUnit->mUnitClass->TestFlag(kkdClassFlagWall) && theComplex != nullptr) {
    // A wall that was completed has already left this list in OnBuildingCompleted, so just an
    // unfinished one needs removing.
    if (theComplex->mIsComplete == 0) RemoveWallUnderConstruction(theComplex);
    if (theComplex->TestStateBit(15) && mFlagshipCount > 0) --mFlagshipCount;
  }
  // Registration counted listed and flag-50 classes alike; so does removal.
  if (IsKeyUnit(*this, inUnit) && mKeyUnitCount > 0) --mKeyUnitCount;
  if (!inQuietly && !inFlag && inAttacker != nullptr && theComplex != nullptr && theComplex->TestStateBit(2)) {
    auto* theAttackerOwner = static_cast<KDPlayer*>(inAttacker->mPlayer);
    if (theAttackerOwner != nullptr && !KDPlayersHaveMutualStanceZero(theAttackerOwner, this)) {
      for (RTSPlayer* theOther : gWorld.mPlayers) {
        auto* thePlayer = static_cast<KDPlayer*>(theOther);
        // Only a player whose own stance toward this one is 1 goes on. Of these, the attacker's
        // owner runs the check; if the attacker belongs to this very player, each of them does.
        if (thePlayer == nullptr || thePlayer->mStance[mNumber] != 1) continue;
        if (thePlayer == theAttackerOwner || theAttackerOwner == this) thePlayer->RunPeriodicUnitCheck();
      }
    }
  }
  // Its tiles open again: the map analysis repairs them (not while the
  // whole world is being cleared).
  if (!gWorld.mClearing) gContinentManager.MarkUnitTilesChanged(inUnit);
  if (theComplex != nullptr && theComplex->mIsComplete != 0) {
    mHousingCapacity -= GetHousingOf(inUnit);
  }
  if (theComplex != nullptr) {
    // The code is worked out while the unit still has its class and upgrade, and the same amount
    // of 1 that AddUnit put into the statistic is taken out.
    const int32_t theStatistic = KDGetUnitSpecialKindCode(inUnit);
    if (theStatistic != 0) mStatistics.SubtractFromStat(static_cast<uint32_t>(theStatistic), 1);
  }
}

void KDPlayer::RegisterAbilityUnit(KDComplexUnit* inUnit, bool inRestoring) {
  const KDPlayerClassValues& theValues = ValuesOf(inUnit);
  // When restoring, the list entry, its reference and the statistic are left alone and just the
  // count per class is built up again. That count in turn gives the ability for the first unit of
  // a class.
  if (!inRestoring) {
    // A unit is listed once: a second completion notice does not count it again.
    for (const auto& theEntry : mAbilityUnits) {
      if (theEntry.first == inUnit) return;
    }
    inUnit->Reference();
    mAbilityUnits.emplace_back(inUnit, KDGetGameClock());
    mStatistics.AddToStat(KDPlayerStatistics::kAbilityUnits, 1);
  }
  // A class not yet in the map starts at 0. The first unit of a class adds the ability and raises
  // the count to 1; a second raises it to 2 and adds nothing, so one class holds one entry in
  // mAbilityKinds however many units it has.
  int32_t& theCount = mAbilityUnitCounts[inUnit->mUnitClass->mClassID];
  if (theCount++ == 0) AddPlayerAbility(theValues.mAbilityKind, theValues.mAbilityUnitSet);
}

void KDPlayer::UnregisterAbilityUnit(KDComplexUnit* inUnit) {
  const auto theFound = std::find_if(mAbilityUnits.begin(), mAbilityUnits.end(),
                                     [inUnit](const auto& inEntry) { return inEntry.first == inUnit; });
  // A unit that is not listed leaves the counts alone, so a repeated call cannot take the ability
  // from other units of its class.
  if (theFound == mAbilityUnits.end()) return;
  mAbilityUnits.erase(theFound);
  mStatistics.SubtractFromStat(KDPlayerStatistics::kAbilityUnits, 1);
  const int32_t theClassID = inUnit->mUnitClass->mClassID;
  const auto theCount = mAbilityUnitCounts.find(theClassID);
  // The ability goes with the last unit of the class: from 2 to 1 it stays, from 1 to 0 the map
  // entry is erased and the ability removed.
  if (theCount != mAbilityUnitCounts.end() && --theCount->second <= 0) {
    mAbilityUnitCounts.erase(theCount);
    RemovePlayerAbility(ValuesOf(inUnit).mAbilityKind);
  }
  // The list's reference is released last, because the unit's class is still read above and this
  // may be the reference that keeps the unit alive.
  inUnit->Dereference();
}

// One kind can be listed several times when different classes give it. The callers use the number
// to tell the first source from later ones and the last from those that remain.
uint32_t KDPlayer::CountAbilityKind(uint32_t inKind) const {
  return static_cast<uint32_t>(std::count(mAbilityKinds.begin(), mAbilityKinds.end(), inKind));
}

void KDPlayer::AddPlayerAbility(int32_t inKind, int32_t inUnitSet) {
  if (inKind < 1 || inKind > 7) return;
  // This is asked before the kind is pushed; afterwards the count would be at least 1 and no
  // source would look like the first.
  const bool theFirst = CountAbilityKind(static_cast<uint32_t>(inKind)) == 0;
  mAbilityKinds.push_back(static_cast<uint32_t>(inKind));
  switch (inKind) {
    case 1: mHasAbilityOne = 1; break;
    case 5:
    case 7:
      // Kind 7 counts each source, while the sharing of sight below happens just for the first
      // one.
      if (inKind == 7) ++mHiddenUnitsSources;
      if (!theFirst) break;
      // Slot 0 is skipped, and the second bound keeps the index within the player slots. For kind
      // 5 the others' buildings become seen by this player, for kind 7 their units, in both cases
      // just where this player's stance is 1.
      for (uint32_t i = 1; i < gWorld.mNumberOfPlayers && i < kPlayerSlots; ++i) {
        auto* theOther = static_cast<KDPlayer*>(gWorld.GetPlayer(i));
        if (theOther == nullptr || theOther == this || mStance[i] != 1) continue;
        inKind == 5 ? theOther->AddBuildingsSeenBy(this) : theOther->AddUnitsSeenBy(this);
      }
      break;
    case 6:
      mHealingActive = 1;
      mHealingCountdown = static_cast<float>(KDWorldTable::GetSecondIntValue(kHealingEntry));
      mHealedUnitSet = inUnitSet;
      break;
    default: break;  // 2 and 4 change class records and the world's limits, built with them
  }
}

// Takes out one entry of the kind. A kind that is not listed changes nothing, so the counter of
// kind 7 cannot fall without a matching add.
void KDPlayer::RemovePlayerAbility(int32_t inKind) {
  const auto theFound = std::find(mAbilityKinds.begin(), mAbilityKinds.end(), static_cast<uint32_t>(inKind));
  if (theFound == mAbilityKinds.end()) return;
  mAbilityKinds.erase(theFound);
  // Asked after the erase, the mirror of the test in AddPlayerAbility: with two sources the first
  // removal leaves 1 and sight stays shared, and the second leaves 0 and ends it.
  const bool theLast = CountAbilityKind(static_cast<uint32_t>(inKind)) == 0;
  switch (inKind) {
    case 1: mHasAbilityOne = 0; break;
    case 5:
    case 7:
      if (inKind == 7) --mHiddenUnitsSources;
      if (!theLast) break;
      for (uint32_t i = 1; i < gWorld.mNumberOfPlayers && i < kPlayerSlots; ++i) {
        auto* theOther = static_cast<KDPlayer*>(gWorld.GetPlayer(i));
        if (theOther == nullptr || theOther == this || mStance[i] != 1) continue;
        inKind == 5 ? theOther->RemoveBuildingsSeenBy(this) : theOther->RemoveUnitsSeenBy(this);
      }
      break;
    case 6:
      // A civilization with this flag keeps its healing, along with the unit set it heals, after
      // the source is gone.
      if (!TestCivFlag(kCivFlagKeepHealing)) {
        mHealingActive = 0;
        mHealedUnitSet = 0;
      }
      break;
    default: break;
  }
}

void KDPlayer::ShiftTimers(int32_t inDelta) {
  // The time kept with each ability unit moves by the given amount: an entry made at 5000 and
  // shifted by 200 reads 5200. The units and their order stay as they are.
  for (auto& theEntry : mAbilityUnits) theEntry.second += static_cast<uint32_t>(inDelta);
}

void KDPlayer::AddUniqueUnitReference(KDUnit* inUnit) {
  // A unit already in the list is not referenced again, so one RemoveUniqueUnitReference is enough
  // to balance it.
  if (inUnit == nullptr || std::find(mUniqueUnits.begin(), mUniqueUnits.end(), inUnit) != mUniqueUnits.end()) return;
  inUnit->Reference();
  mUniqueUnits.push_back(inUnit);
}

KDComplexUnit* KDPlayer::FindNearestWallUnderConstruction(const KDUnit* inUnit) const {
  if (inUnit == nullptr) return nullptr;
  KDComplexUnit* theNearest = nullptr;
  int64_t theBest = kWallSearchDistanceSquared;
  for (KDComplexUnit* theWall : mWallsUnderConstruction) {
    // Widening to 64 bits before the subtraction keeps the difference and its square from
    // overflowing, even for a unit whose tile is a far-off marker value.
    const int64_t dx = int64_t{theWall->mTileX} - inUnit->mTileX, dy = int64_t{theWall->mTileY} - inUnit->mTileY;
    // Being strict, the test leaves a tie with the wall listed first. Null comes back when no wall
    // lies below the starting limit.
    if (dx * dx + dy * dy < theBest) {
      theBest = dx * dx + dy * dy;
      theNearest = theWall;
    }
  }
  return theNearest;
}

bool KDPlayer::RemoveUniqueUnitReference(KDUnit* inUnit) {
  const auto theFound = std::find(mUniqueUnits.begin(), mUniqueUnits.end(), inUnit);
  if (theFound == mUniqueUnits.end()) return false;
  // The entry is erased before the reference is released, so the list does not hold a pointer to a
  // unit that the release may destroy.
  mUniqueUnits.erase(theFound);
  inUnit->Dereference();
  return true;
}

void KDPlayer::AddWallUnderConstruction(KDComplexUnit* inUnit) {
  // Duplicates are refused so that a wall reported both by ApplyUnitReplacements and by another
  // caller is held by one reference, which a single removal gives back.
  if (inUnit == nullptr ||
      std::find(mWallsUnderConstruction.begin(), mWallsUnderConstruction.end(), inUnit) != mWallsUnderConstruction.end()) {
    return;
  }
  inUnit->Reference();
  mWallsUnderConstruction.push_back(inUnit);
}

bool KDPlayer::RemoveWallUnderConstruction(KDComplexUnit* inUnit) {
  const auto theFound = std::find(mWallsUnderConstruction.begin(), mWallsUnderConstruction.end(), inUnit);
  // A wall that is not listed is no error: false is returned and no reference is released.
  if (theFound == mWallsUnderConstruction.end()) return false;
  mWallsUnderConstruction.erase(theFound);
  inUnit->Dereference();
  return true;
}

void KDPlayer::RunPeriodicUnitCheck() {
  if (!TestCivFlag(kCivFlagPeriodicCheck)) return;
  ++mIdleCheckCounter;
  if (mIdleCheckCounter < KDWorldTable::GetIntValue(kCheckIntervalEntry)) return;
  if (GetPopulation(false, false) >= GetPopulationLimit(true) - KDWorldTable::GetIntValue(kCheckMarginEntry)) return;
  // The search for an idle worker of set 257 needs the unit sets of the
  // civilization defines; the counter restarts when one is found.
}

void KDPlayer::RecountPopulation() {
  // The sums are built in locals and written at the end, so the three members keep their former
  // values until the whole list has been walked.
  int32_t thePopulation = 0;
  int32_t theGarrison = 0;
  int32_t theArmy = 0;
  for (RTSUnit* theUnit = mFirstUnit; theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    auto* theGameUnit = static_cast<KDUnit*>(theUnit);
    if (theGameUnit->mComplexUnit == nullptr || theGameUnit->mHitPoints <= 0) continue;
    const KDPlayerClassValues& theValues = ValuesOf(theGameUnit);
    // A unit in the shared garrison counts there and not in the population, the same split that
    // MoveGarrisonPopulation keeps when a single unit goes in or out.
    if (IsInSharedGarrison(*theGameUnit->mComplexUnit)) {
      theGarrison += GetPopulationCost(theGameUnit->mUnitClass);
    } else {
      thePopulation += GetPopulationCost(theGameUnit->mUnitClass);
    }
    // An unfinished military building is left out, in line with the running count, which takes it
    // up at completion.
    if (theValues.mMilitary && HasNoRedirect(theGameUnit) && !(theValues.mIsBuilding && !IsComplete(theGameUnit))) {
      ++theArmy;
    }
  }
  mPopulation = thePopulation;
  mGarrisonPopulation = theGarrison;
  mArmyCount = theArmy;
}

bool KDPlayer::IsInSharedGarrison(const KDComplexUnit& inUnit) const {
  const KDComplexUnit* const theFortress = inUnit.mContainer;
  // Both the fortress and the unit must belong to this player, so a unit inside another player's
  // fortress still counts as ordinary population.
  return theFortress != nullptr && theFortress->mUnitClass != nullptr &&
         theFortress->mUnitClass->mKind == kGarrisonFortressKind &&
         theFortress->mUnitClass->TestFlag(KDComplexUnit::kFlagSharedGarrison) && theFortress->GetOwner() == this &&
         inUnit.GetOwner() == this;
}

void KDPlayer::MoveGarrisonPopulation(const KDComplexUnit& inUnit, int32_t inSign) {
  // The sum of both numbers stays the same. With sign 1 and cost 2, population 50 and garrison 10
  // become 48 and 12; with sign -1 they go back.
  const int32_t theValue = inSign * GetPopulationCost(inUnit.mUnitClass);
  mPopulation -= theValue;
  mGarrisonPopulation += theValue;
}

void KDPlayer::RecomputeUnitSpeeds() {
  for (KDUnitClassUpgrade* theUpgrade : mUnitClassUpgrades) {
    // The speed itself is unchanged: the present value is passed through SetSpeed again so that
    // the setter's work is repeated for each upgrade. Empty slots are skipped.
    if (theUpgrade != nullptr) theUpgrade->SetSpeed(theUpgrade->mSpeed);
  }
}

void KDPlayer::DumpMediaInformation(std::FILE* inFile) const {
  if (inFile == nullptr) return;
  std::fprintf(inFile, "Media Information For Player %d, The Players Name is %s\n\n", static_cast<int>(mNumber),
               mName.ToUTF8().c_str());
  for (const KDUnitClassUpgrade* theUpgrade : mUnitClassUpgrades) {
    // The text is written as it is and not used as a format, so a percent sign in a media name
    // does no harm.
    if (theUpgrade != nullptr) std::fputs(theUpgrade->GetMediaInformation().c_str(), inFile);
  }
  std::fprintf(inFile, "\n\n\t\tMedia that might not have been loaded correctly:\n");
  // The lock is held to the end of the function, so the warning list cannot change under the loop
  // for code that takes the same lock. The part above does not need it.
  TSCriticalSectionGuard theGuard(mMediaWarningLock);
  for (const UWideString& theWarning : mMediaWarnings) std::fprintf(inFile, "\t\t%s", theWarning.ToUTF8().c_str());
}

// A player's civilization change, its civilization powers, the reset and
// the editor's rebuild of its technologies, the class upgrades derived
// again afterwards, and the resource glimpse of the area power.
#include <algorithm>
#include <cmath>

#include "engine/fs/FSMemoryFile.h"
#include "engine/um/UMFloatingPoint.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
// The powers in a civilization entry are stored as offsets from this base. Adding and removing
// must both apply it, or a removal would name a different power than the one added.
constexpr int32_t kPowerBase = KDCivPowersManager::kFirstPower;
// The version pair under which RebuildTechnologies writes the tree's state and reads it back. Both
// calls must pass the same pair, since the stream lives only within that method.
constexpr uint32_t kSavedMajor = 2;
constexpr uint32_t kSavedMinor = 25;
constexpr uint32_t kLastAllyNumber = 16;

// A unit without a complex part counts as not complete here. RederiveClassUpgrades therefore
// spells out its own test, because it does rescale the hit points of such units.
bool IsCompleteComplex(const KDUnit& inUnit) {
  return inUnit.mComplexUnit != nullptr && inUnit.mComplexUnit->mIsComplete != 0;
}

/// ceil(value / old x new), for a value scaled with its maximum; the value
/// as it was when the old maximum is 0 (nothing to scale from).
int32_t Rescale(int32_t inValue, int32_t inOldMax, int32_t inNewMax) {
  if (inOldMax == 0) return inValue;
  // Rounding up keeps a small positive value from vanishing: 1 of 100 with a new maximum of 50
  // gives 0.5 and so 1, while 50 of 100 with 150 gives exactly 75.
  return UMTruncateToInt32(
      std::ceil(static_cast<float>(inValue) / static_cast<float>(inOldMax) * static_cast<float>(inNewMax)));
}

bool IsResourceSite(const KDUnit* inUnit) {
  // The null tests come first because the class is read right after them. A resource type alone is
  // not enough: buildings and two class kinds are turned away even when they carry one.
  if (inUnit == nullptr || inUnit->mResourceType == 0 || inUnit->mUnitClass == nullptr) return false;
  const int32_t theKind = inUnit->mUnitClass->mKind;
  return theKind != 6 && theKind != 22 && !inUnit->mUnitClass->IsBuilding();
}
}  // namespace

// ----------------------------------------------------- civilization change
void KDPlayer::SetCivilization(int32_t inCivilization, int32_t inArgument, bool inLeave, bool inEnter) {
  // Leaving and entering are separate switches, so that RebuildTechnologies can leave on the old
  // tree, only set the civilization on the fresh one, and enter once the saved state is back.
  if (mTechTree == nullptr) return;
  const int32_t theOld = mTechTree->mCivilization;
  if (inLeave) {
    // This looks up the civilization still stored in the tree, so it has to run before the tree's
    // own SetCivilization below replaces it.
    RemoveCivilizationPowers();
    const KDCivilizationEntry* theOldEntry = KDGetCivilizationTableEntry(theOld);
    const KDTechTreeNode* theOldTech =
        theOldEntry != nullptr ? mTechTree->GetDatabaseRecord(theOldEntry->mTechnologyID) : nullptr;
    if (theOldTech != nullptr && theOldTech->mData != nullptr) {
      const int32_t theList = theOldTech->mData->mResearchEventList;
      // The list number indexes the events, so a negative or too large one means there is nothing
      // to reverse.
      if (theList >= 0 && theList < kkdEventCount) {
        KDReverseEvent(theList, mNumber, theOldTech->GetID(), this, nullptr);
      }
    }
  }
  mTechTree->SetCivilization(inCivilization, inArgument != 0, inLeave);
  if (inEnter) {
    // The counterpart of the removal above: it reads the tree's civilization too, and so must
    // follow the change to get the new entry's powers.
    AddCivilizationPowers();
    const KDCivilizationEntry* theNewEntry = KDGetCivilizationTableEntry(inCivilization);
    KDTechTreeNode* theNewTech =
        theNewEntry != nullptr ? mTechTree->GetDatabaseRecord(theNewEntry->mTechnologyID) : nullptr;
    if (theNewTech != nullptr) {
      // The technology is made available first and then researched in the same step, so entering a
      // civilization does not wait for research.
      theNewTech->MakeAvailableNow();
      theNewTech->Research(nullptr);
    }
  }
  // Zone effects are renewed only when the civilization really differs from the one read at the
  // start. The leaving call of RebuildTechnologies passes the civilization already set and so
  // skips this walk over the units.
  if (!gWorld.mClearing && mNumber != 0 && gUpgradeServices != nullptr && gUpgradeServices->AreZonesEnabled() &&
      theOld != inCivilization) {
    ForEachOwnUnit([](KDUnit& ioUnit) { ioUnit.UpdateZoneEffects(); });
  }
  // The notification sounds belong to the civilization.
  mEvents.ReleaseSounds();
  mEvents.LoadSounds(this);
  SetCivilizationTuning(inCivilization);
}

void KDPlayer::RemoveCivilizationPowers() {
  if (mTechTree == nullptr) return;
  const KDCivilizationEntry* theEntry = KDGetCivilizationTableEntry(mTechTree->mCivilization);
  if (theEntry == nullptr) return;
  for (int32_t thePower : theEntry->mPowers) gCivPowersManager.RemovePower(*this, thePower + kPowerBase);
}

void KDPlayer::AddCivilizationPowers() {
  if (mTechTree == nullptr) return;
  const KDCivilizationEntry* theEntry = KDGetCivilizationTableEntry(mTechTree->mCivilization);
  if (theEntry == nullptr) return;
  for (int32_t thePower : theEntry->mPowers) {
    mCivilization.AddAttribute(static_cast<uint16_t>(thePower + kPowerBase), mNumber, false);
  }
}

// The waiting powers are swapped into a local list, which leaves the member empty. AddPower can
// then queue into the member without disturbing this walk or having its entries lost afterwards.
void KDPlayer::ReapplyCivilizationPowers() {
  std::vector<int32_t> theWaiting;
  theWaiting.swap(mPendingCivPowers);
  // A power whose epoch is still ahead is queued again by AddPower.
  for (int32_t thePower : theWaiting) gCivPowersManager.AddPower(*this, thePower);
}

// --------------------------------------------------------- tree rebuild
void KDPlayer::ResetTechnologyTree() {
  if (mTechTree == nullptr) mTechTree = std::make_unique<KDTechTree>();
  // The copy replaces the whole tree with the shared one, so the player's number and owner pointer
  // are set again after it, never before.
  mTechTree->CopyFrom(gTechTree);
  mTechTree->SetValue(static_cast<int32_t>(mNumber));
  mTechTree->SetPlayer(this);
  mAttributeFlagA = 0;
  mPopulationBonus = 0;
  mResearchTimeFactor = 1.0f;
  mTributeFee = 0.4f;
  // The set-up table entry of the game variant is not in this build: its
  // missing-entry value holds.
  mMaxWorkersPerTarget = KDCivPowersManager::kDefaultWorkersPerTarget;
  RecomputeUnitTechnologyRecords();
}

// The state of the tree is saved, the tree is reset and the class upgrades are derived again, and
// then the state is restored on top. Player 0 goes through the same steps without the civilization
// calls.
void KDPlayer::RebuildTechnologies(bool inNoNewEpochRange) {
  if (mTechTree == nullptr) return;
  KDUpgradeMediaSet theMedia;
  // The set taken here is given back as the very last step, so it spans the whole stretch between
  // releasing the units' classes and preloading them again.
  AcquireMediaSet(theMedia);
  ForEachOwnUnit([this](KDUnit& ioUnit) {
    if (ioUnit.mUnitClass == nullptr) return;
    // One release per unit, matched by one preload per unit at the end. Both walks must keep the
    // same conditions, or the releases and preloads no longer balance.
    ReleaseUnitClass(ioUnit.mUnitClass->mClassID);
    if (IsCompleteComplex(ioUnit)) ReleaseUnitClassTechMedia(ioUnit.mUnitClass->mClassID);
  });
  // Civilization and epochs are read now because ResetTechnologyTree overwrites the tree that
  // holds them.
  const int32_t theCivilization = mTechTree->mCivilization;
  const int32_t theStart = mTechTree->mStartEpoch;
  const int32_t theLast = mTechTree->mLastEpoch;
  FSMemoryFile theState(1000, true, 1000);
  const bool theSaved = mTechTree->Persist(kSavedMajor, kSavedMinor, theState) == keseOK;
  // Leaves only: powers are removed and the technology's events reversed while the old tree is
  // still in place.
  if (mNumber != 0) SetCivilization(theCivilization, 0, true, false);
  ResetTechnologyTree();
  // Neither leaves nor enters. The fresh tree just learns its civilization, and the powers wait
  // until the state is restored.
  if (mNumber != 0) SetCivilization(theCivilization, 0, false, false);
  RederiveClassUpgrades();
  // Writing moved the position forward, so it goes back to 0 before reading. If saving, rewinding
  // or restoring fails, the steps inside are skipped and the saved epochs are not put back.
  if (theSaved && theState.SetPosition(0) == keseOK &&
      mTechTree->Restore(kSavedMajor, kSavedMinor, theState) == keseOK) {
    mTechTree->SetPlayer(this);
    mTechTree->SetEpochs(theStart, theLast);
    mTechTree->ApplyAfterRestore(true, !inNoNewEpochRange, false, false);
    RecomputeUnitTechnologyRecords();
  }
  // Entering comes last, and also when nothing was restored, so the powers and the civilization
  // technology are applied to the tree that stays.
  if (mNumber != 0) SetCivilization(theCivilization, 1, false, true);
  ForEachOwnUnit([this](KDUnit& ioUnit) {
    if (ioUnit.mUnitClass == nullptr) return;
    PreloadUnitClass(ioUnit.mUnitClass->mClassID);
    if (IsCompleteComplex(ioUnit)) PreloadUnitClassTechMedia(ioUnit.mUnitClass->mClassID);
  });
  ReleaseMediaSet(theMedia);
}

void KDPlayer::RederiveClassUpgrades() {
  for (int32_t c = 0; c <= kkdMaxUnitClassID; ++c) {
    KDUnitClassUpgrade* u = GetClassUpgrade(c);
    if (u == nullptr) continue;
    const int32_t theOldHitPoints = u->mHitPoints;
    const int32_t theOldFlightTime = u->mFlightTime;
    // A copy, not a reference, since Reset changes the upgrade in place and the old effects are
    // compared with the new ones afterwards.
    const std::vector<std::pair<int32_t, int32_t>> theOldAbilities = u->mAreaEffects;
    u->Reset();
    const bool theHitPointsChanged = u->mHitPoints != theOldHitPoints;
    const bool theFlightChanged = u->mFlightTime != theOldFlightTime;
    const bool theAbilitiesChanged = u->mAreaEffects != theOldAbilities;
    if (!theHitPointsChanged && !theFlightChanged && !theAbilitiesChanged) continue;
    ForEachOwnUnit([&](KDUnit& ioUnit) {
      if (ioUnit.mUnitClass == nullptr || ioUnit.mUnitClass->mClassID != c) return;
      // A complex unit that is not yet complete keeps its hit points, while one without a complex
      // part is rescaled. With the maximum going from 120 to 150, a unit at 60 gets 75.
      if (theHitPointsChanged && (ioUnit.mComplexUnit == nullptr || ioUnit.mComplexUnit->mIsComplete != 0)) {
        const int32_t theHitPoints = Rescale(ioUnit.mHitPoints, theOldHitPoints, u->mHitPoints);
        // A result of 0 is not stored, so a new maximum of 0 does not take a unit's last hit
        // points.
        if (theHitPoints > 0) ioUnit.mHitPoints = theHitPoints;
      }
      KDComplexUnit* theComplex = ioUnit.mComplexUnit;
      if (theComplex == nullptr) return;
      if (theFlightChanged) {
        const int32_t theFlight = Rescale(theComplex->mFlightTime, theOldFlightTime, u->mFlightTime);
        if (theFlight > 0 && theFlight != theComplex->mFlightTime) theComplex->mFlightTime = theFlight;
      }
      // The units take the zones of the renewed area effects.
      if (theAbilitiesChanged) u->RefreshUnitZones(theComplex);
    });
  }
  // Runs once after the loop, so that what it puts back is not reset again by a later class.
  mCivilization.ReapplyAll(mNumber);
}

// ---------------------------------------------------------------- housing
void KDPlayer::RecomputeHousingCapacity() {
  // The sum is built from zero and then replaces the stored capacity, which drops whatever
  // OnBuildingPlacedComplete had added. Only complete units with hit points left count; a housing
  // value of 10 counts as 20 with the double room flag.
  int32_t theCapacity = 0;
  const int32_t theFactor = TestCivFlag(kCivFlagDoubleRoom) ? 2 : 1;
  ForEachOwnUnit([&](KDUnit& ioUnit) {
    if (!IsCompleteComplex(ioUnit) || ioUnit.mHitPoints <= 0) return;
    theCapacity += KDGetPlayerClassValues(ioUnit.mUnitClass).mHousing * theFactor;
  });
  mHousingCapacity = theCapacity;
}

int32_t KDPlayer::GetHousingOf(const KDUnit* inUnit) const {
  return KDGetPlayerClassValues(inUnit != nullptr ? inUnit->mUnitClass : nullptr).mHousing *
         (TestCivFlag(kCivFlagDoubleRoom) ? 2 : 1);
}

void KDPlayer::OnBuildingPlacedComplete(KDUnit* inUnit) {
  if (!ESVerify(inUnit != nullptr)) return;
  // Adds to the running total without testing completeness or earlier calls, so it must be called
  // once per building. A second call counts the building twice until the next recomputation.
  mHousingCapacity += GetHousingOf(inUnit);
}

// ------------------------------------------------------ resource glimpses
void KDPlayer::RevealResourcesAround(bool inByID, float inRadius, int32_t inValue) {
  std::vector<const KDUnit*> theCentres;
  if (inByID) {
    // The value is a unit ID here and a class ID in the other branch. The lookup covers the world
    // and not just this player's units, which lets an ally reveal around a unit it does not own.
    if (const RTSUnit* theUnit = gWorld.FindUnit(static_cast<uint32_t>(inValue))) {
      theCentres.push_back(static_cast<const KDUnit*>(theUnit));
    }
  } else {
    ForEachOwnUnit([&](KDUnit& ioUnit) {
      // Units without a tile are left out, as they have no place on the map to look around.
      if (ioUnit.mTile != nullptr && ioUnit.mUnitClass != nullptr && ioUnit.mUnitClass->mClassID == inValue) {
        theCentres.push_back(&ioUnit);
      }
    });
  }
  std::vector<U2DPoint> theTiles;
  for (const KDUnit* theCentre : theCentres) {
    const GE3DPoint thePosition = theCentre->GetPosition();
    KDGetTilesInCircle(thePosition.x, thePosition.y, inRadius, theTiles);
  }
  auto* theMap = static_cast<KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return;
  for (const U2DPoint& theTile : theTiles) {
    KDTile* theMapTile = theMap->GetKDTile(theTile.mX, theTile.mY);
    if (theMapTile == nullptr) continue;
    for (RTSTUnitList* theNode = theMapTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
      if (!IsResourceSite(static_cast<const KDUnit*>(theNode->mUnit))) continue;
      // One look: the tile counts as explored and its remembered picture
      // is renewed, then its viewer count is what it was.
      if (IsLocalPlayer()) {
        // The shown terrain and fog of the tile follow the look.
        theMap->UpdateVertexTerrain(theTile.mX, theTile.mY);
        theMap->GetTerrainMesh().DereferenceVertex(theTile.mX, theTile.mY);
      }
      AddOwnTileVision(theMapTile);
      RemoveOwnTileVision(theMapTile);
    }
  }
  if (gMiniMap != nullptr) gMiniMap->InvalidateAll();
}

void KDPlayer::RevealResourcesAroundUnitSet(float inRadius, int32_t inUnitSet) {
  const KDUnitSet* theSet = gUnitSetManager.GetUnitSet(inUnitSet);
  if (theSet == nullptr) return;
  // The IDs are gathered first and the looks follow after the walk. Each look finds its unit again
  // by ID, and one that is no longer found simply gives no centre.
  std::vector<uint32_t> theIDs;
  ForEachOwnUnit([&](KDUnit& ioUnit) {
    if (ioUnit.mUnitClass != nullptr && theSet->ContainsUnitClass(ioUnit.mUnitClass->mClassID)) {
      theIDs.push_back(ioUnit.mUnitID);
    }
  });
  for (uint32_t theID : theIDs) {
    RevealResourcesAround(true, inRadius, static_cast<int32_t>(theID));
    // Every ally sees from its own side, the last player slot included.
    for (uint32_t theOther = 1; theOther <= kLastAllyNumber; ++theOther) {
      KDPlayer* theAlly = gWorld.GetKDPlayer(theOther);
      // Empty slots, this player, which has already looked, and players without mutual stance zero
      // are passed over. With 3 matching units and 2 allies, 9 looks are made in all.
      if (theAlly == nullptr || theAlly == this || !KDPlayersHaveMutualStanceZero(this, theAlly)) continue;
      theAlly->RevealResourcesAround(true, inRadius, static_cast<int32_t>(theID));
    }
  }
}

// Civilization powers: loading table 34, adding a power (or queueing it for
// its epoch), taking it away, and the per-class and per-unit steps.
#include "kadrel/player/KDCivPowersManager.h"

#include <algorithm>
#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "engine/um/UMFloatingPoint.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"

KDCivPowersManager gCivPowersManager;

namespace {
constexpr int32_t kRevealUnitSet = 257;
constexpr int32_t kFood = 2;
constexpr int32_t kWood = 3;

// Copies the fields as stored and checks none of them. An id that does not fit its position in the
// table is caught later, by GetPowerInfo.
KDCivPowerRecord DecodePower(const KDRecord& inRecord) {
  namespace L = KDCivPowerLayout;
  KDCivPowerRecord theRecord;
  theRecord.mCarried = inRecord.GetInt32(L::kCarried);
  theRecord.mID = inRecord.GetInt32(L::kID);
  theRecord.mNameStringID = inRecord.GetInt32(L::kNameStringID);
  theRecord.mUnitSet = inRecord.GetInt32(L::kUnitSet);
  theRecord.mSecondUnitSet = inRecord.GetInt32(L::kSecondUnitSet);
  theRecord.mTechnology = inRecord.GetInt32(L::kTechnology);
  theRecord.mAmountA = inRecord.GetInt32(L::kAmountA);
  theRecord.mAmountB = inRecord.GetInt32(L::kAmountB);
  theRecord.mSound = inRecord.GetInt32(L::kSound);
  theRecord.mValue = inRecord.GetFloat(L::kValue);
  for (uint32_t i = 0; i < 4; ++i) theRecord.mKept[i] = inRecord.GetInt32(L::kKept, i);
  return theRecord;
}

bool IsEditorOrLoading() { return gWorld.mLoadingSavedGame || gWorld.mEditorGame; }

/// Runs inStep over each class of the power's unit set; nothing without it.
template <class Step>
void ForEachClassOfSet(int32_t inSet, Step&& inStep) {
  // A power without a known unit set is no error: its technology and its own step still take
  // effect, and just the class work is left out.
  const KDUnitSet* theSet = gUnitSetManager.GetUnitSet(inSet);
  if (theSet == nullptr) return;
  theSet->ForEachUnitClass([&inStep](int32_t inClassID) {
    inStep(inClassID);
    return true;
  });
}

/// The player's complex units of one class.
template <class Step>
void ForEachComplexUnitOfClass(const KDPlayer& inPlayer, int32_t inClassID, Step&& inStep) {
  // The units are gathered before the first step runs, so a step never works inside the collecting
  // walk. Units without a complex part are passed over.
  std::vector<KDUnit*> theUnits;
  KDCollectPlayerUnitsOfClass(inClassID, inPlayer.mNumber, theUnits, true, false);
  for (KDUnit* theUnit : theUnits) {
    if (theUnit != nullptr && theUnit->mComplexUnit != nullptr) inStep(*theUnit->mComplexUnit);
  }
}

/// The per-class values a power gives (inAdd) or takes back.
void SetClassValues(KDPlayer& ioPlayer, const KDCivPowerRecord& inPower, int32_t inClassID, bool inAdd) {
  KDUnitClassUpgrade* u = ioPlayer.GetClassUpgrade(inClassID);
  if (u == nullptr) return;
  switch (inPower.mID) {
    case 38:
    case 66:
    case 68:
    case 81:
      u->mTechValues.mManaRegeneration = inAdd ? inPower.mAmountA : 0;
      u->mMaxEnergy = inAdd ? inPower.mAmountB : 0;
      // Powers 68 and 81 also mark the class as using special energy. That mark sits on the unit
      // class itself, while the other values sit on the player's upgrade of the class.
      if (inPower.mID == 68 || inPower.mID == 81) {
        if (KDUnitClass* theClass = KDGetUnitClass(inClassID)) theClass->mUsesSpecialEnergy = inAdd ? 1 : 0;
      }
      break;
    case 63:
      u->mPower63Value = inAdd ? inPower.mValue : 1.0f;
      break;
    case 80:
      u->mPower80Value = inAdd ? inPower.mValue : 0.0f;
      break;
    default:
      break;
  }
}

// Sets the energy of the units the player has now to amount B, the same number SetClassValues
// stores as the class's maximum. AddPower calls this before the maximum is set, so the amount
// comes from the record and not from the class. Units that join the player later are not reached
// from here.
void FillMana(KDPlayer& ioPlayer, const KDCivPowerRecord& inPower) {
  ForEachClassOfSet(inPower.mUnitSet, [&](int32_t inClassID) {
    ForEachComplexUnitOfClass(ioPlayer, inClassID, [&](KDComplexUnit& ioUnit) {
      if (ioUnit.mSpecialEnergy != inPower.mAmountB) ioUnit.mSpecialEnergy = inPower.mAmountB;
    });
  });
}

void RemoveMana(KDPlayer& ioPlayer, const KDCivPowerRecord& inPower) {
  ForEachClassOfSet(inPower.mUnitSet, [&](int32_t inClassID) {
    ForEachComplexUnitOfClass(ioPlayer, inClassID, [](KDComplexUnit& ioUnit) {
      if (ioUnit.mSpecialEnergy != 0) ioUnit.mSpecialEnergy = 0;
    });
  });
}

// Ends the modes still running on the player's units when their power goes. Each test for a
// non-zero mode matters because a toggle called on a unit whose mode is off would switch it on.
// Power 81 has no toggle call here; its field is cleared directly.
void ChangeModes(KDPlayer& ioPlayer, const KDCivPowerRecord& inPower) {
  ForEachClassOfSet(inPower.mUnitSet, [&](int32_t inClassID) {
    ForEachComplexUnitOfClass(ioPlayer, inClassID, [&](KDComplexUnit& ioUnit) {
      // The modes switch off through their own toggles, which also end the
      // mode's effect (and, for the siege mode, renew the unit's sight).
      if (inPower.mID == 67 && ioUnit.mSweatShop != 0) ioUnit.ToggleSweatShop();
      if (inPower.mID == 78 && ioUnit.mSuperSiege != 0) ioUnit.ToggleSuperSiege();
      if (inPower.mID == 81 && ioUnit.mPowerToggle != 0) ioUnit.mPowerToggle = 0;
    });
  });
}

/// Population cost of every class outside the power's set, doubled or
/// halved; then housing and population are counted again.
void ScalePopulationCosts(KDPlayer& ioPlayer, const KDCivPowerRecord& inPower, bool inDouble) {
  const KDUnitSet* theSet = gUnitSetManager.GetUnitSet(inPower.mUnitSet);
  for (int32_t c = 0; c <= kkdMaxUnitClassID; ++c) {
    KDUnitClassUpgrade* u = ioPlayer.GetClassUpgrade(c);
    if (u == nullptr || KDGetUnitClass(c) == nullptr) continue;
    // Classes in the set keep their cost. If the set does not exist nothing is exempt, and every
    // class with an upgrade and a class record is scaled.
    if (theSet != nullptr && theSet->ContainsUnitClass(c)) continue;
    u->mPopulationCost = inDouble ? u->mPopulationCost * 2 : u->mPopulationCost / 2;
  }
  // Both totals depend on the costs just changed, so they are counted again once after the loop
  // rather than for each class.
  ioPlayer.RecomputeHousingCapacity();
  ioPlayer.RecountPopulation();
}

/// The resource a power of extra starting resources gives: what the start
/// amount grows to by the power's value, at most amount A.
int32_t ExtraStartingAmount(const KDPlayer& inPlayer, int32_t inResource, const KDCivPowerRecord& inPower) {
  const int32_t theIndex = gWorld.mGameOptions != nullptr ? gWorld.mGameOptions->mStartingResources : 0;
  const KDStartingResources* theStart = KDStartingResources::Get(theIndex);
  if (theStart == nullptr) return 0;
  const int32_t s = theStart->GetAmount(inResource, inPlayer.GetCivilizationNumber());
  const int32_t theGrown = UMTruncateToInt32(std::ceil(static_cast<float>(s) * inPower.mValue));
  return std::min(theGrown - s, inPower.mAmountA);
}

// The part of a power that is not a per-class value. AddPower calls it once the power's flag is
// set and before SetClassValues runs.
void AddOwnStep(KDPlayer& ioPlayer, const KDCivPowerRecord& inPower) {
  switch (inPower.mID) {
    case 45:
      if (!gWorld.mLoadingSavedGame) ioPlayer.RevealResourcesAroundUnitSet(inPower.mValue, kRevealUnitSet);
      break;
    case 48:
      // Power 64 takes precedence over 48: a player who already holds 64 keeps its worker limit
      // when 48 is added. The flag tested is bit 26, from 64 - 38.
      if (ioPlayer.TestCivFlag(64 - KDCivPowersManager::kFirstPower)) break;
      [[fallthrough]];
    case 64:
      // The default is a lower bound, so the power can raise the limit but not reduce it: an
      // amount of 4 gives 6, an amount of 10 gives 10.
      ioPlayer.mMaxWorkersPerTarget = std::max(inPower.mAmountA, KDCivPowersManager::kDefaultWorkersPerTarget);
      break;
    case 63:
      // Acquiring the media and listing it on the player go together, since RemoveOwnStep releases
      // the effect only when it finds it in that list.
      if (KDGraphicEffect* theEffect = KDGetGraphicEffect(inPower.mAmountB)) {
        theEffect->AcquireMedia();
        ioPlayer.mMedia.push_back(theEffect);
      }
      if (KDSoundObject* theSound = KDGetSoundObject(inPower.mSound)) {
        theSound->AcquireMedia();
        ioPlayer.mMedia.push_back(theSound);
      }
      break;
    case 68:
      // Filling overwrites whatever energy the units hold, so it is left out in the editor and
      // while a saved game loads. Power 81 below fills in those cases too.
      if (!IsEditorOrLoading()) FillMana(ioPlayer, inPower);
      break;
    case 81:
      FillMana(ioPlayer, inPower);
      break;
    case 89:
      // A loaded player's stock already holds the extra it was given at the
      // game's start; giving it again at every load grew it each time.
      if (gWorld.mLoadingSavedGame) break;
      for (int32_t theResource : {kFood, kWood}) {
        ioPlayer.AddResourceAmount(theResource, ExtraStartingAmount(ioPlayer, theResource, inPower));
      }
      break;
    case 90:
      ScalePopulationCosts(ioPlayer, inPower, true);
      break;
    case 95:
      ioPlayer.mCivPowerFlag = 1;
      break;
    default:
      // 44 and 57 set values of the computer player, which has none yet.
      break;
  }
}

// Counterpart of AddOwnStep, called after the power's flag is cleared. Fields go back to fixed
// defaults, not to remembered values. Powers 67 and 78 appear only here, because adding them
// switches no mode on.
void RemoveOwnStep(KDPlayer& ioPlayer, const KDCivPowerRecord& inPower) {
  switch (inPower.mID) {
    case 45:
      // The revealed area is not tracked by itself, so visibility is taken away and restored for
      // the whole world.
      gWorld.RemoveAllVisibility();
      gWorld.RestoreAllVisibility();
      break;
    case 48:
    case 64:
      ioPlayer.mMaxWorkersPerTarget = KDCivPowersManager::kDefaultWorkersPerTarget;
      break;
    case 63:
      if (KDGraphicEffect* theEffect = KDGetGraphicEffect(inPower.mAmountB)) {
        // RemoveMedia has to confirm the entry first, so that a release is made only for an effect
        // the player's list really held.
        if (ioPlayer.RemoveMedia(theEffect)) theEffect->ReleaseMedia();
      }
      break;
    case 67:
    case 78:
    case 81:
      ChangeModes(ioPlayer, inPower);
      break;
    case 68:
      RemoveMana(ioPlayer, inPower);
      break;
    case 90:
      ScalePopulationCosts(ioPlayer, inPower, false);
      break;
    case 95:
      ioPlayer.mCivPowerFlag = 0;
      break;
    default:
      break;
  }
}
}  // namespace

ESResult KDCivPowersManager::LoadPowers(FSBasicFile& inFile) {
  const KDTableLayout& theLayout = KDCivPowerLayout::kTable;
  // The old table is dropped before anything is read, so a load that fails at the count leaves no
  // powers at all.
  mPowers.clear();
  KDTableReader theReader(inFile, theLayout);
  uint32_t theCount = 0;
  ESResult theResult = theReader.ReadCount(theCount);
  if (theResult != keseOK) return theResult;
  // Checked before memory is reserved, so a damaged count cannot ask for more records than the
  // file has bytes for. Dividing the remaining size avoids the overflow that multiplying the count
  // could bring.
  if (theCount > inFile.GetRemaining() / theLayout.mRecordSize) return keseOutOfRange;
  mPowers.reserve(theCount);
  for (uint32_t i = 0; i < theCount; ++i) {
    KDRecord theRecord(theLayout.mRecordSize);
    theResult = theReader.ReadRecord(theRecord);
    if (theResult != keseOK) return theResult;
    mPowers.push_back(DecodePower(theRecord));
  }
  return keseOK;
}

bool KDCivPowersManager::GetPowerInfo(int32_t inID, KDCivPowerRecord& outRecord) const {
  outRecord = KDCivPowerRecord{};
  // The unsigned cast lets one comparison reject both ends: id 40 gives entry 2, while id 37 wraps
  // to a huge index and fails the size test.
  const auto theIndex = static_cast<uint32_t>(inID - kFirstPower);
  if (theIndex >= mPowers.size()) return false;
  const KDCivPowerRecord& theRecord = mPowers[theIndex];
  // The position alone is not enough: the record there must carry the id asked for, so an empty or
  // misplaced record counts as missing.
  if (theRecord.mID < 1 || theRecord.mID != inID) return false;
  outRecord = theRecord;
  return true;
}

// A power goes through in a fixed order: epoch test, technology, flag, own step, class values. A
// queued power gets no flag, so a later call for the same id passes the first test and can still
// add it.
void KDCivPowersManager::AddPower(KDPlayer& ioPlayer, int32_t inID) const {
  const auto theBit = static_cast<uint32_t>(inID - kFirstPower);
  KDCivPowerRecord thePower;
  if (ioPlayer.TestCivFlag(theBit) || !GetPowerInfo(inID, thePower)) return;
  KDTechTree* theTree = ioPlayer.mTechTree.get();
  // Technology 5123 belongs to epoch 5123 / 1000 - 1 = 4, so a player in epoch 3 has the power
  // queued. A player without a tech tree skips both this gate and the research.
  if (theTree != nullptr && theTree->mCurrentEpoch < GetTechnologyEpoch(thePower.mTechnology)) {
    // Re-applying the attributes asks again: one entry per power.
    std::vector<int32_t>& thePending = ioPlayer.mPendingCivPowers;
    if (std::find(thePending.begin(), thePending.end(), inID) == thePending.end()) thePending.push_back(inID);
    return;
  }
  if (theTree != nullptr) {
    // The node is made available first, so that the research that follows does not meet a
    // technology still closed to the player.
    if (KDTechTreeNode* theNode = theTree->GetDatabaseRecord(thePower.mTechnology)) theNode->MakeAvailableNow();
    theTree->ResearchTech(thePower.mTechnology, nullptr);
  }
  // Set before the own step, which reads the flags: power 64 is thus visible as held to any later
  // adding of 48.
  ioPlayer.SetCivFlag(theBit, true);
  AddOwnStep(ioPlayer, thePower);
  ForEachClassOfSet(thePower.mUnitSet,
                    [&](int32_t inClassID) { SetClassValues(ioPlayer, thePower, inClassID, true); });
}

void KDCivPowersManager::RemovePower(KDPlayer& ioPlayer, int32_t inID) const {
  const auto theBit = static_cast<uint32_t>(inID - kFirstPower);
  KDCivPowerRecord thePower;
  if (!ioPlayer.TestCivFlag(theBit) || !GetPowerInfo(inID, thePower)) return;
  KDTechTreeNode* theNode =
      ioPlayer.mTechTree != nullptr ? ioPlayer.mTechTree->GetDatabaseRecord(thePower.mTechnology) : nullptr;
  // The technology is undone by hand: the researched mark is cleared, then its event list is
  // reversed. A node without data, or with a list number outside 0 to kkdEventCount - 1, has no
  // events to reverse.
  if (theNode != nullptr) {
    theNode->mIsResearched = 0;
    const int32_t theList = theNode->mData != nullptr ? theNode->mData->mResearchEventList : -1;
    if (theList >= 0 && theList < kkdEventCount) KDReverseEvent(theList, ioPlayer.mNumber, 0, &ioPlayer, nullptr);
  }
  ioPlayer.SetCivFlag(theBit, false);
  RemoveOwnStep(ioPlayer, thePower);
  ForEachClassOfSet(thePower.mUnitSet,
                    [&](int32_t inClassID) { SetClassValues(ioPlayer, thePower, inClassID, false); });
  ioPlayer.SetCivFlag(theBit, false);
}

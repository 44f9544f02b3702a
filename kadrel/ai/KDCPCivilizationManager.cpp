// The civilization manager's turn, its epoch advance, the units it is told
// of, the small questions of the other managers, and its record.
#include "kadrel/ai/KDCPCivilizationManager.h"

#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPDumpLine.h"
#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDCPResearchManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr int32_t kEpochKind = 2;
constexpr int32_t kExcludedGroup = 60;
constexpr int32_t kTechnologyGroup = 0;  ///< the technology table carries no group yet
// Units of this class are left out when demand is added, removed and rebuilt. The three places
// must agree, or the counts in mBuildingMap drift.
constexpr int32_t kUncountedClass = 260;
constexpr int32_t kCatchUpRow = 94;
/// A relative time below 0 reads as a number above this.
constexpr uint32_t kPassedTime = 4000000000u;
// Stands for "no unit" in the record only; in memory that is 0. Persist writes it and
// RepairPointers turns it back.
constexpr uint32_t kNoUnit = 0xFFFFFFFFu;
/// From 2.26 the record ends with the repair and airport-search times
/// (absolute game clock); older records check both at the next turn.
bool HasCivilizationCheckTimes(uint32_t inMajor, uint32_t inMinor) {
  // 2.25 gives false, 2.26 and 3.0 give true. Persist and Restore must ask the same question, or
  // every later read is shifted.
  return inMajor > 2 || (inMajor == 2 && inMinor >= 26);
}

/// From 2.31 the record holds the three building maps: the scenario's
/// settings change the tuning values they are filled from after the first
/// turn, so filling them again after a load would not give what was saved.
constexpr uint32_t kBuildingMapsMinor = 31;
/// Far above the fourteen building defines a map holds.
constexpr uint32_t kMaxBuildingMapEntries = 64;
bool HasBuildingMaps(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= kBuildingMapsMinor);
}
/// The first version that saves the citizen count and target.
constexpr uint32_t kCitizenCountsMinor = 64;
bool HasCitizenCounts(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= kCitizenCountsMinor);
}

// Writes the count and then the pairs in ascending key order, stopping at the first failed write.
// RestoreBuildingMap refuses more than kMaxBuildingMapEntries pairs, so a larger map would be
// written but not read back.
ESResult PersistBuildingMap(const std::map<int32_t, int32_t>& inMap, FSBasicFile& outFile) {
  ESResult r = outFile.Write(static_cast<uint32_t>(inMap.size()));
  for (auto e = inMap.begin(); e != inMap.end() && r == keseOK; ++e) {
    r = outFile.Write(e->first);
    if (r == keseOK) r = outFile.Write(e->second);
  }
  return r;
}

/// Reads into a fresh map, taken only when it was read whole.
ESResult RestoreBuildingMap(std::map<int32_t, int32_t>& outMap, FSBasicFile& inFile) {
  uint32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  if (r != keseOK) return r;
  // Checked before the loop so that a damaged count is not followed: 64 is accepted, 65 returns
  // keseOutOfRange.
  if (theCount > kMaxBuildingMapEntries) return keseOutOfRange;
  std::map<int32_t, int32_t> theMap;
  for (uint32_t i = 0; i < theCount && r == keseOK; ++i) {
    int32_t theKey = 0;
    int32_t theValue = 0;
    r = inFile.Read(theKey);
    if (r == keseOK) r = inFile.Read(theValue);
    if (r == keseOK) theMap[theKey] = theValue;
  }
  // After a failed read outMap keeps its former content.
  if (r == keseOK) outMap.swap(theMap);
  return r;
}

// A key not yet in the map starts at 0 and is created here.
void AddDemand(std::map<int32_t, int32_t>& ioMap, int32_t inKey, int32_t inDelta) { ioMap[inKey] += inDelta; }
}  // namespace

// The player must exist already, because FillTuningMaps reads its tuning values at once. Each
// manager is handed this object while it is still being built.
KDCPCivilizationManager::KDCPCivilizationManager(KDComputerPlayer* inPlayer)
    : mPlayer(inPlayer),
      mResourceManager(std::make_unique<KDCPResourceManager>(this)),
      mBuildManager(std::make_unique<KDCPBuildManager>(this)),
      mTrainingManager(std::make_unique<KDCPTrainingManager>(this)),
      mResearchManager(std::make_unique<KDCPResearchManager>(this)),
      mWallManager(std::make_unique<KDCPWallManager>(this)) {
  // The entries must exist before units are counted: AddBuildingDemand raises a producing building
  // only if its define is already a key here.
  for (int32_t theDefine : {6, 7, 11, 8, 12, 10, 20, 21, 16, 9, 33, 32, 37, 38}) mBuildingMap[theDefine] = 0;
  FillTuningMaps();
}

// Replaces both maps whole, so entries changed since the last call are lost. It runs in the
// constructor, again on the first turn, and after loading a record without maps. Both maps hold
// the same fourteen defines that the constructor puts in mBuildingMap.
void KDCPCivilizationManager::FillTuningMaps() {
  const KDComputerPlayer& p = *mPlayer;
  mMaximumBuildingMap = {{6, p.mMaximumBarracksCount},     {7, p.mMaximumStableCount},
                         {11, p.mMaximumDockCount},        {8, p.mMaximumSiegeFactoryCount},
                         {12, p.mMaximumAirportCount},     {10, p.mMaximumTempleCount},
                         {20, p.mMaximumHospitalCount},    {21, p.mMaximumFarmCount},
                         {16, p.GetMaximumTowerCount()},   {9, p.mMaximumTankFactoryCount},
                         {33, p.mMaximumBoobyTrapCount},   {32, p.mMaximumMissileBaseCount},
                         {37, p.mMaximumFoodCampCount},    {38, p.mMaximumMiningCampCount}};
  mUnitToBuildingMap = {{6, p.mTargetBarracksCount},     {7, p.mTargetStableCount},
                        {11, p.mTargetDockCount},        {8, p.mTargetSiegeFactoryCount},
                        {12, p.mTargetAirportCount},     {10, p.mTargetTempleCount},
                        {20, p.mTargetHospitalCount},    {21, p.mTargetFarmCount},
                        {16, p.GetTargetTowerCount()},   {9, p.mTargetTankFactoryCount},
                        {33, p.mTargetBoobyTrapCount},   {32, p.mTargetMissileBaseCount},
                        {37, p.mTargetFoodCampCount},    {38, p.mTargetMiningCampCount}};
  // Must follow the assignment above, which would otherwise put the ordinary maximum back.
  if (p.mMapKind == 27010) mMaximumBuildingMap[21] = 1;
}

// Sets every demand to 0 but keeps the keys, then counts each of the player's units as if it had
// just been added. The test for kUncountedClass matches the one in OnUnitAdded.
void KDCPCivilizationManager::RebuildBuildingDemand() {
  for (auto& [theDefine, theDemand] : mBuildingMap) theDemand = 0;
  for (RTSUnit* theUnit = mPlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    const auto* const theOwn = dynamic_cast<const KDUnit*>(theUnit);
    if (theOwn != nullptr && theOwn->mUnitClass != nullptr && theOwn->mUnitClass->mClassID != kUncountedClass)
      AddBuildingDemand(theOwn->mUnitClass->mClassID, 1);
  }
}

KDCPCivilizationManager::~KDCPCivilizationManager() = default;

// Turns a define number shared by all civilizations into the class ID this player's civilization
// uses for it.
int32_t KDCPCivilizationManager::Define(int32_t inDefine) const { return mPlayer->GetCivSpecificUnitClassID(inDefine); }

// Gives null for ID 0, for an ID the world does not know and for a unit that is not a KDUnit.
KDUnit* KDCPCivilizationManager::FindUnit(uint32_t inID) const {
  return inID == 0 ? nullptr : dynamic_cast<KDUnit*>(gWorld.FindUnit(inID));
}

// Five map kinds rule walls out. The answer decides both whether town centres are registered on
// the first turn and whether the wall manager gets its turns.
bool KDCPCivilizationManager::MayBuildWalls() const {
  const int32_t k = mPlayer->mMapKind;
  return k != 27003 && k != 27004 && k != 27005 && k != 27008 && k != 27011;
}

// ---------------------------------------------------------------- the turn
void KDCPCivilizationManager::Update(uint32_t inNow) {
  KDComputerPlayer& p = *mPlayer;
  // Runs once in a game: the flag is part of the record, so a game saved after its first turn does
  // not add the opening needs a second time.
  if (!mInitializationDone) {
    // The tuning values are final once the game has started.
    FillTuningMaps();
    mResourceManager->AddNeed(3, 1000);
    mResourceManager->AddNeed(5, 1000);
    // The needs cover the price of the full citizen target and not just the next citizen. A
    // civilization without a node for the class adds nothing.
    if (const KDTechTreeNode* theCitizen = KDCPClassNode(p, Define(0)); theCitizen != nullptr)
      mResourceManager->AddCostToNeeds(theCitizen, mTrainingManager->GetCitizenTargetCount());
    if (MayBuildWalls()) {
      // A town centre that stood finished when the game began (placed with
      // the map, before its enemies' units or the sides' stances) listed no
      // enemy then: its pairs are listed now, with every side in place.
      for (RTSUnit* theEntry = p.GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
        auto* const theUnit = dynamic_cast<KDUnit*>(theEntry);
        // Only living, finished town centres are registered.
        if (theUnit == nullptr || theUnit->mHitPoints <= 0 || theUnit->mUnitClass == nullptr ||
            theUnit->mUnitClass->mClassID != Define(4) || theUnit->mComplexUnit == nullptr ||
            theUnit->mComplexUnit->mIsComplete == 0) {
          continue;
        }
        mWallManager->RegisterTownCentre(theUnit);
      }
      mWallManager->mNextWallCheckTime = KDGetGameClock() + kOpeningEnd;
    }
    if (p.mUsesHousing) RequestPopulationBuilding();
    mInitializationDone = true;
  }
  // Comes before the epoch test below, so a time asked for since the last turn is drawn before it
  // is compared with the clock.
  if (mSetNextEpochAdvanceTime) SetNextEpochAdvanceTime(inNow, false);
  mTrainingManager->Update(inNow);
  mResourceManager->Update(inNow);
  mBuildManager->Update(inNow);
  mResearchManager->Update(inNow);
  // In a death match the wall manager gets no turn, although the first turn may have registered
  // town centres with it.
  if (!KDIsDeathMatchGame() && MayBuildWalls()) mWallManager->Update(inNow);

  const int32_t theEpoch = p.mTechTree != nullptr ? p.mTechTree->mCurrentEpoch : 0;
  // While the flag stands an advance is already queued, so no second one is tried. A death match
  // need not wait for the early game to end.
  if (!mMeetingResourceRequirements && (KDIsDeathMatchGame() || KDComputerPlayer::IsPastEarlyGame())) {
    // One reason to advance is enough: something wanted from a later epoch, or not being ahead of
    // the pace. With the pace at 4, a player in epoch 4 tries without other reasons, one in epoch
    // 5 needs a waiting request.
    if (mBuildManager->HasRequestsAboveCurrentEpoch() || mResearchManager->HasLaterEpochTechs() ||
        mTrainingManager->HasPendingAboveEpoch() || theEpoch <= GetPaceEpoch())
      AttemptEpochAdvance(inNow);
  }
  // A finished check restarts the period here, one turn later. The branch below does not move the
  // time itself, so it runs again on each turn until mBuildingCheckDone is set.
  if (mBuildingCheckDone) {
    mBuildingCheckDone = false;
    mLastBuildingCheckTime = inNow;
  } else if (KDComputerPlayer::IsPastEarlyGame() &&
             (mLastBuildingCheckTime == 0 || inNow - mLastBuildingCheckTime > kBuildingCheckPeriod)) {
    ESDebugOut("KDCPCivilizationManager::Update:  checking building counts at time %d\n", static_cast<int32_t>(inNow));
    // Set before the counts are checked, so the permission to spend already holds during the
    // check.
    mCanSpendForCivBuildingMaintenance = true;
    CheckBuildingCounts();
    const int32_t theSpecial = GetSpecialBuildingClass();
    // The player's special units are those of the special class.
    if (theSpecial != 0 && mTrainingManager->CountUnitsOfClass(theSpecial) == 0 && p.mDifficultySlider >= 6)
      mBuildManager->RequestBuilding(theSpecial, false, false);
  }
  if (p.mBuildRepairEnabled != 0 && inNow >= mNextRepairCheckTime) {
    CheckRepairs();
    // Counted from this turn and not from the time that was due, so a late turn does not bring
    // several checks in a row.
    mNextRepairCheckTime = inNow + kRepairPeriod;
  }
  if (p.mBuildRepairEnabled != 0 && inNow >= mNextSettlementUpgradeCheckTime && p.IsAtLastEpoch()) {
    // A time of 0 means none was set yet: the first pass at the last epoch only schedules the
    // check, and the upgrade is considered one interval later.
    if (mNextSettlementUpgradeCheckTime > 0) CheckSettlementUpgrade();
    SetNextSettlementUpgradeCheckTime(inNow, false);
  }
  // Counted after the managers have acted, so until the next turn other code sees the numbers this
  // turn ended with.
  mCitizenCount = mTrainingManager->CountGatherers();
  mCitizenTarget = mTrainingManager->GetCitizenTargetCount();
}

// ------------------------------------------------------------------ epochs
void KDCPCivilizationManager::SetNextEpochAdvanceTime(uint32_t inTime, bool inActual) {
  // With inActual the time is an absolute clock value taken as it is. Otherwise inTime is the base
  // to which a drawn delay is added.
  if (inActual) {
    mNextEpochAdvanceTime = inTime;
    ESDebugOut("KDCPCivilizationManager::SetNextEpochAdvanceTime  setting actual next epoch advance time to %d\n",
               static_cast<int32_t>(inTime));
  } else {
    const KDComputerPlayer& p = *mPlayer;
    float theDraw = 0.0f;
    // Each call without inActual takes exactly one synchronized draw, made before any test of the
    // players, so the number of draws does not depend on who is playing.
    KDDrawSynchronizedRandom(theDraw);
    const auto theMinimum = static_cast<float>(p.mEpochAdvanceFrequencyMinimum);
    const auto theMaximum = static_cast<float>(p.mEpochAdvanceFrequencyMaximum);
    // The frequencies are minutes: a minimum of 10, a maximum of 20 and a draw of 0.25 give 12.5
    // minutes before the modifier.
    float m = theMinimum + theDraw * (theMaximum - theMinimum);
    m *= p.GetEpochAdvanceFrequencyModifier();
    // Computer players alone keep the time as drawn: there is no human to
    // catch up with or to wait for.
    if (p.mIgnoreHumanPlayers == 0 && KDComputerPlayer::IsHumanInGame()) {
      const int32_t e = p.mTechTree != nullptr ? p.mTechTree->mCurrentEpoch : 0;
      const int32_t h = GetHighestHumanEpoch(nullptr);
      const float theCatchUp = GetEpochCatchUpFactor();
      // On the lowest of these settings a player level with the best human practically stops: 12.5
      // minutes become 1250.
      if (p.mDifficultySlider == 1 && e == h) {
        m *= 100.0f;
      } else if (e > h) {
        // The factor slows a leader and hurries a straggler: with a factor of 2, 12.5 minutes
        // become 25 when ahead and 6.25 when behind.
        m *= theCatchUp;
      } else if (e < h && theCatchUp != 0.0f) {
        // Without a catch-up factor (its row missing) the time stays as drawn.
        m /= theCatchUp;
      }
    }
    // Turns minutes into milliseconds, rounded to the nearest one: 12.5 gives 750000. The absolute
    // value keeps a negative product from reaching the unsigned conversion.
    const auto theDelay = static_cast<uint32_t>(std::floor(std::fabs(m * 60000.0f) + 0.5f));
    mNextEpochAdvanceTime = inTime + theDelay;
    ESDebugOut("KDCPCivilizationManager::SetNextEpochAdvanceTime  setting next epoch advance time to %d (%f)\n",
               static_cast<int32_t>(mNextEpochAdvanceTime), static_cast<double>(m));
  }
  // Cleared in both modes, since a time set either way answers the request for a new one.
  mSetNextEpochAdvanceTime = false;
}

void KDCPCivilizationManager::SetNextSettlementUpgradeCheckTime(uint32_t inTime, bool inActual) {
  if (inActual) {
    mNextSettlementUpgradeCheckTime = inTime;
    ESDebugOut("KDCPCivilizationManager::SetNextSettlementUpgradeCheckTime  setting actual next settlement upgrade "
               "check time to %d\n",
               static_cast<int32_t>(inTime));
  } else {
    // The interval is in minutes: 5 puts the check 300000 milliseconds after inTime.
    mNextSettlementUpgradeCheckTime = inTime + static_cast<uint32_t>(mPlayer->mSettlementUpgradeInterval) * 60000u;
  }
}

// Clears the mark of a queued advance, without which Update would not try again, and sets the time
// to now, so no new delay has to pass before the next attempt.
void KDCPCivilizationManager::OnEpochBuildingLost() {
  mMeetingResourceRequirements = false;
  mSetNextEpochAdvanceTime = true;
  SetNextEpochAdvanceTime(KDGetGameClock(), true);
}

// Passes four gates in turn: an epoch left to reach and the time come, the pace of the humans, an
// epoch technology that can start, and its price. A failure at any of the last three puts the
// attempt off by kRetryDelay; the first returns without changing anything.
void KDCPCivilizationManager::AttemptEpochAdvance(uint32_t inNow) {
  KDComputerPlayer& p = *mPlayer;
  KDTechTree* const theTree = p.mTechTree.get();
  if (theTree == nullptr) return;
  const int32_t e = theTree->mCurrentEpoch;
  if (e >= theTree->mLastEpoch || inNow < mNextEpochAdvanceTime) return;
  mMeetingSOLRequirements = false;
  // Both managers are turned towards the next epoch before the pace and the price are tested, so
  // this also happens, once for each retry, when the advance itself is put off.
  mTrainingManager->DropObsoleteEntries(e + 1);
  mBuildManager->PrepareEpoch(e + 1);
  // With the best human in epoch 4, a player in epoch 5 waits here while one in epoch 4 goes on.
  // Without humans the pace is the player's own epoch, so this does not hold it back.
  if (p.mIgnoreHumanPlayers == 0 && e > GetPaceEpoch()) {
    SetNextEpochAdvanceTime(inNow + kRetryDelay, true);
    return;
  }
  std::vector<int32_t> theIDs, theCandidates;
  theTree->CollectTechIDs(theIDs);
  for (int32_t theID : theIDs) {
    const KDTechTreeNode* const theNode = theTree->GetDatabaseRecord(theID);
    // A node stays available once researched or grown obsolete: taking the
    // advance of an epoch already left would be refused by the research
    // manager and hold the player in its epoch for good, waiting on it.
    if (theNode != nullptr && theNode->IsAvailable() && theNode->mIsResearched == 0 && !theNode->IsObsolete() &&
        theNode->GetKind() == kEpochKind && kTechnologyGroup != kExcludedGroup)
      theCandidates.push_back(theID);
  }
  // No epoch technology to start: the attempt is made again a minute on.
  if (theCandidates.empty()) {
    SetNextEpochAdvanceTime(inNow + kRetryDelay, true);
    return;
  }
  // The first candidate stands unless a draw replaces it. A single candidate costs no draw, so the
  // number of draws depends on how many technologies are open.
  int32_t thePick = theCandidates.front();
  if (theCandidates.size() >= 2) {
    const int32_t theDrawn = theCandidates[static_cast<size_t>(KDRandomVectorIndex(theCandidates.size()))];
    if (theDrawn != kkdttNoTechnology) thePick = theDrawn;
  }
  const KDTechTreeNode* const theNode = theTree->GetDatabaseRecord(thePick);
  // The price is tested before queueing. Once the flag is set Update leaves the matter to the
  // research manager; if the price cannot be met the flag stays clear and the attempt comes round
  // again.
  if (p.CanAfford(theNode, Define(4), 1.0f, 1, nullptr)) {
    mResearchManager->QueueResearch(thePick);
    ESDebugOut("KDCPCivilizationManager::AttemptEpochAdvance advancing epoch at time %d\n", static_cast<int32_t>(inNow));
    mMeetingResourceRequirements = true;
  } else {
    SetNextEpochAdvanceTime(inNow + kRetryDelay, true);
  }
}

// Player 0 is skipped, as are players without a tech tree. The comparison is strict, so the lowest
// number wins a tie: players 2 and 3 both in epoch 5 give 5 and player 2. If every human is in
// epoch 0 the result is 0 and outPlayer stays -1.
int32_t KDCPCivilizationManager::GetHighestHumanEpoch(int32_t* outPlayer) const {
  int32_t theHighest = 0;
  if (outPlayer != nullptr) *outPlayer = -1;
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers && i < RTSWorld::kMaxPlayers; ++i) {
    const KDPlayer* const theOther = gWorld.GetKDPlayer(i);
    if (theOther == nullptr || !theOther->IsHuman() || theOther->mTechTree == nullptr) continue;
    if (theOther->mTechTree->mCurrentEpoch > theHighest) {
      theHighest = theOther->mTechTree->mCurrentEpoch;
      if (outPlayer != nullptr) *outPlayer = static_cast<int32_t>(i);
    }
  }
  return theHighest;
}

int32_t KDCPCivilizationManager::GetPaceEpoch() const {
  // Computer players alone are ahead of no one: a human epoch of 0 would
  // hold every one of them in its first epoch for good.
  if (!KDComputerPlayer::IsHumanInGame()) return mPlayer->mTechTree != nullptr ? mPlayer->mTechTree->mCurrentEpoch : 0;
  return GetHighestHumanEpoch(nullptr);
}

// outPlayer names the leading human even when the answer is false, so callers must look at the
// result first. Without a tech tree it is not written at all.
bool KDCPCivilizationManager::IsBehindHumanPlayers(int32_t* outPlayer) const {
  if (mPlayer->mTechTree == nullptr) return false;
  return mPlayer->mTechTree->mCurrentEpoch < GetHighestHumanEpoch(outPlayer);
}

// The local starts at -1 because IsBehindHumanPlayers may return without writing it.
int32_t KDCPCivilizationManager::GetPlayerAhead() const {
  int32_t thePlayer = -1;
  return IsBehindHumanPlayers(&thePlayer) ? thePlayer : -1;
}

// Read from the table at each call; SetNextEpochAdvanceTime multiplies by it when ahead and
// divides by it when behind.
float KDCPCivilizationManager::GetEpochCatchUpFactor() const {
  return KDComputerPlayerBehaviorTable::GetAdjusted(kCatchUpRow, KDComputerPlayerBehaviorTable::kSlotC, 0);
}

// ------------------------------------------------------------------- units
void KDCPCivilizationManager::OnUnitAdded(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return;
  // A unit without hit points is not handed to the training manager, yet it is still counted in
  // the demand below, because OnUnitRemoved takes one off whatever the hit points are.
  if (inUnit->mHitPoints > 0) mTrainingManager->AddUnit(inUnit);
  if (inUnit->mUnitClass->mClassID != kUncountedClass) AddBuildingDemand(inUnit->mUnitClass->mClassID, 1);
  if (inUnit->mUnitClass->IsBuilding()) {
    mBuildManager->OnBuildingAdded(inUnit);
    mWallManager->OnUnitAdded(inUnit);
  }
}

// Undoes OnUnitAdded. The class, ID and building test are read throughout, so the unit must still
// be whole when this is called.
void KDCPCivilizationManager::OnUnitRemoved(KDUnit* inUnit, bool inFlag) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return;
  mTrainingManager->RemoveUnit(inUnit);
  if (inUnit->mUnitClass->mClassID == Define(0)) {
    mResourceManager->OnCitizenRemoved(inUnit);
    mBuildManager->OnCitizenRemoved(inUnit);
  }
  if (inUnit->mUnitClass->IsBuilding()) mBuildManager->OnBuildingRemoved(inUnit);
  // Must use the same test as OnUnitAdded, so that each unit's 1 is taken back exactly once.
  if (inUnit->mUnitClass->mClassID != kUncountedClass) AddBuildingDemand(inUnit->mUnitClass->mClassID, -1);
  if (inUnit->mUnitClass->IsBuilding()) mWallManager->OnUnitRemoved(inUnit, inFlag);
  // An upgrade cannot go on without its building; cancelling here keeps the stored ID from
  // pointing at a unit that has left.
  if (inUnit->mUnitID == mSettlementUpgrading) CancelSettlementUpgrade();
  if (inUnit->mUnitID == mTownCenterUpgrading) CancelTownCenterUpgrade();
}

// Each pair holds a leaving unit and its replacement. The test for 0 keeps an upgrade that is not
// running from matching. The first match ends the loop, but both managers below still receive the
// whole list.
void KDCPCivilizationManager::OnUnitsDeleted(const std::vector<std::pair<KDUnit*, KDUnit*>>& inUnits) {
  for (const auto& [theLeaving, theReplacement] : inUnits) {
    if (theLeaving == nullptr) continue;
    if (mSettlementUpgrading != 0 && theLeaving->mUnitID == mSettlementUpgrading) {
      CancelSettlementUpgrade();
      break;
    }
    if (mTownCenterUpgrading != 0 && theLeaving->mUnitID == mTownCenterUpgrading) {
      CancelTownCenterUpgrade();
      break;
    }
  }
  mResourceManager->OnUnitsDeleted(inUnits);
  mWallManager->OnUnitsReplaced(inUnits);
}

// Adds inDelta, 1 for a unit gained and -1 for one lost, to the building types that this class
// makes desirable. A soldier trained at the building of define 6 adds 1 to defines 21, 20, 10, 16,
// 37 and 38, and 1 to define 6. False means the class or its node is missing and nothing was
// counted.
bool KDCPCivilizationManager::AddBuildingDemand(int32_t inClassID, int32_t inDelta) {
  KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  const KDTechTreeNode* const theNode = KDCPClassNode(*mPlayer, inClassID);
  if (theClass == nullptr || theNode == nullptr) return false;
  const bool theBuilding = theClass->IsBuilding();
  if (!theBuilding) {
    for (int32_t theDefine : {21, 20, 10, 16, 37, 38}) AddDemand(mBuildingMap, theDefine, inDelta);
    // Citizens count for the general buildings above but not for the building that trains them.
    if (inClassID == Define(0)) return true;
  } else {
    // Buildings raise only defines 33 and 32. The class of define 33 is left out, so these
    // buildings do not create a demand for more of themselves.
    if (!theClass->TestFlag(kkdcpOnObjectFlag) && inClassID != Define(33)) {
      AddDemand(mBuildingMap, 33, inDelta);
      AddDemand(mBuildingMap, 32, inDelta);
    }
    return true;
  }
  // A unit that can be made in two places raises the demand for both.
  for (int32_t theProducer : theNode->mData->mLocations) {
    KDUnitClass* const theProducerClass = KDGetUnitClass(theProducer);
    const KDTechTreeNode* const theProducerNode = KDCPClassNode(*mPlayer, theProducer);
    if (theProducerClass == nullptr || theProducerNode == nullptr || !theProducerNode->HasFlag(kkdtfUnitTechnology) ||
        !theProducerClass->IsBuilding())
      continue;
    std::vector<int32_t> theDefines;
    // A class may answer to several defines; only the first is used, so one producer is counted
    // once for a unit.
    if (!KDPlayer::CollectUnitDefinesOfClass(theProducer, theDefines, true) || theDefines.empty()) continue;
    // Looked up with find, because a define outside the map must be passed over and not added as a
    // new key.
    if (const auto theEntry = mBuildingMap.find(theDefines.front()); theEntry != mBuildingMap.end()) theEntry->second += inDelta;
  }
  return true;
}

void KDCPCivilizationManager::ResumeTraining() {
  mTrainingManager->RebuildLists();
  // Every living citizen and boat starts out as an idle gatherer.
  for (RTSUnit* theEntry = mPlayer->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* const theUnit = dynamic_cast<KDUnit*>(theEntry);
    // The lists are rebuilt first, then the gatherers are reported idle so that the resource
    // manager can give them work again.
    if (theUnit != nullptr && theUnit->mHitPoints > 0 && KDIsCitizenUnit(*theUnit)) mResourceManager->OnGathererIdle(theUnit);
  }
}

void KDCPCivilizationManager::StopTraining() { mTrainingManager->ReleaseUnits(); }

// ----------------------------------------------------------- small questions
int32_t KDCPCivilizationManager::ChooseTransportClass(bool inIgnoreAlternative, bool inPreferAlternative) const {
  // The alternative is chosen only if it is preferred, not ruled out, known to this civilization
  // and already owned at least once; inIgnoreAlternative wins when both flags are set. In all
  // other cases the class of define 19 is returned.
  const int32_t theAlternative = Define(41);
  if (inPreferAlternative && !inIgnoreAlternative && theAlternative != 0 &&
      KDCPClassNode(*mPlayer, theAlternative) != nullptr && mTrainingManager->CountUnitsOfClass(theAlternative) >= 1)
    return theAlternative;
  return Define(19);
}

// Covers epochs 5 to 9 in the same three steps as GetWallClassForEpoch, so gate and wall change
// together. 0 means the epoch has none.
int32_t KDCPCivilizationManager::GetGateClassForEpoch() const {
  const int32_t e = mPlayer->mTechTree != nullptr ? mPlayer->mTechTree->mCurrentEpoch : 0;
  if (e == 5) return 444;
  if (e == 6 || e == 7) return 443;
  if (e == 8 || e == 9) return 442;
  return 0;
}

// The steps must stay in line with GetGateClassForEpoch: epoch 7, for example, gives wall 470 and
// gate 443.
int32_t KDCPCivilizationManager::GetWallClassForEpoch() const {
  const int32_t e = mPlayer->mTechTree != nullptr ? mPlayer->mTechTree->mCurrentEpoch : 0;
  if (e == 5) return 469;
  if (e == 6 || e == 7) return 470;
  if (e == 8 || e == 9) return 471;
  return 0;
}

// Gives 0 outside epoch 9, for a civilization not in the list, and while the class is not yet
// available, so Update can take any other value as ready to request.
int32_t KDCPCivilizationManager::GetSpecialBuildingClass() const {
  if (mPlayer->mTechTree == nullptr || mPlayer->mTechTree->mCurrentEpoch != 9) return 0;
  // Pairs of civilization number and class ID; each civilization appears once, so the first match
  // settles the answer.
  static constexpr std::pair<int32_t, int32_t> kClasses[] = {{6, 59}, {7, 270}, {8, 245}, {9, 275}, {11, 658}};
  for (const auto& [theCivilization, theClass] : kClasses) {
    if (theCivilization != mPlayer->GetCivilizationNumber()) continue;
    const KDTechTreeNode* const theNode = KDCPClassNode(*mPlayer, theClass);
    return theNode != nullptr && theNode->IsAvailable() ? theClass : 0;
  }
  return 0;
}

// ------------------------------------------------------------------ record
ESResult KDCPCivilizationManager::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  // Read once, so that all relative times in the record share one base.
  const uint32_t theNow = KDGetGameClock();
  ESResult r = mResourceManager->Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = mBuildManager->Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = mResearchManager->Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = mTrainingManager->Persist(inMajor, inMinor, outFile);
  const auto Flag = [&](bool inFlag) {
    if (r == keseOK) r = outFile.Write(static_cast<uint8_t>(inFlag ? 1 : 0));
  };
  const auto Time = [&](uint32_t inTime) {
    // Times are stored relative to now, so they fit whatever clock the loaded game has. A time of
    // 5000 saved at 8000 wraps round to 4294964296, which RepairPointers recognizes as passed.
    if (r == keseOK) r = outFile.Write(inTime - theNow);
  };
  const auto Unit = [&](uint32_t inID) {
    if (r == keseOK) r = outFile.Write(inID == 0 ? kNoUnit : inID);
  };
  // From here the order of the calls is the file format. Restore reads the same fields in the same
  // order, with the wall manager's part in the middle; a field added or moved must change in both
  // and depend on the version.
  Flag(mInitializationDone);
  Flag(mMeetingSOLRequirements);
  Flag(mEpochAdvanceFlag);
  Flag(mMeetingResourceRequirements);
  Time(mNextEpochAdvanceTime);
  Flag(mSetNextEpochAdvanceTime);
  Time(mLastBuildingCheckTime);
  Flag(mBuildingCheckDone);
  Flag(mCanSpendForEpochAdvancement);
  Flag(mCanSpendForCivBuildingMaintenance);
  Unit(mSettlementUpgrading);
  Time(mNextSettlementUpgradeCheckTime);
  Time(mNextMoraleCheckTime);
  if (r == keseOK) r = mWallManager->Persist(inMajor, inMinor, outFile);
  Unit(mTownCenterUpgrading);
  Time(mNextTownCenterUpgradeCheckTime);
  Flag(mCanSpendForMorale);
  if (r == keseOK && HasCivilizationCheckTimes(inMajor, inMinor)) {
    // Written as absolute times, not through Time, so RepairPointers must not add the clock to
    // these two.
    r = outFile.Write(mNextRepairCheckTime);
    if (r == keseOK) r = outFile.Write(mNextAirportSearchForTransportTime);
  }
  if (r == keseOK && HasBuildingMaps(inMajor, inMinor)) {
    r = PersistBuildingMap(mBuildingMap, outFile);
    if (r == keseOK) r = PersistBuildingMap(mMaximumBuildingMap, outFile);
    if (r == keseOK) r = PersistBuildingMap(mUnitToBuildingMap, outFile);
  }
  // The citizen count and target of the last turn decide the next spending
  // decisions, which may come before the next turn counts them again.
  if (r == keseOK && HasCitizenCounts(inMajor, inMinor)) {
    r = outFile.Write(mCitizenCount);
    if (r == keseOK) r = outFile.Write(mCitizenTarget);
  }
  return r;
}

ESResult KDCPCivilizationManager::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // Only the first half of a load: times stay relative and unit IDs unchecked until RepairPointers
  // has run.
  ESResult r = mResourceManager->Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = mBuildManager->Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = mResearchManager->Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = mTrainingManager->Restore(inMajor, inMinor, inFile);
  const auto Flag = [&](bool& outFlag) {
    uint8_t theValue = 0;
    // After the first failure the helpers read nothing more, and the fields not yet reached keep
    // their values.
    if (r == keseOK) r = inFile.Read(theValue);
    if (r == keseOK) outFlag = theValue != 0;
  };
  const auto Value = [&](uint32_t& outValue) {
    if (r == keseOK) r = inFile.Read(outValue);
  };
  Flag(mInitializationDone);
  Flag(mMeetingSOLRequirements);
  Flag(mEpochAdvanceFlag);
  Flag(mMeetingResourceRequirements);
  Value(mNextEpochAdvanceTime);
  Flag(mSetNextEpochAdvanceTime);
  Value(mLastBuildingCheckTime);
  Flag(mBuildingCheckDone);
  Flag(mCanSpendForEpochAdvancement);
  Flag(mCanSpendForCivBuildingMaintenance);
  Value(mSettlementUpgrading);
  Value(mNextSettlementUpgradeCheckTime);
  Value(mNextMoraleCheckTime);
  if (r == keseOK) r = mWallManager->Restore(inMajor, inMinor, inFile);
  Value(mTownCenterUpgrading);
  Value(mNextTownCenterUpgradeCheckTime);
  Flag(mCanSpendForMorale);
  // For older records 0 makes both checks due at once.
  mNextRepairCheckTime = mNextAirportSearchForTransportTime = 0;
  if (HasCivilizationCheckTimes(inMajor, inMinor)) {
    Value(mNextRepairCheckTime);
    Value(mNextAirportSearchForTransportTime);
  }
  mBuildingMapsRestored = false;
  if (r == keseOK && HasBuildingMaps(inMajor, inMinor)) {
    r = RestoreBuildingMap(mBuildingMap, inFile);
    if (r == keseOK) r = RestoreBuildingMap(mMaximumBuildingMap, inFile);
    if (r == keseOK) r = RestoreBuildingMap(mUnitToBuildingMap, inFile);
    // True only when all three maps were read whole; otherwise RepairPointers fills them again
    // from the tuning values and the units.
    mBuildingMapsRestored = r == keseOK;
  }
  // Older files hold none: the next turn counts them.
  int32_t theCitizens = 0, theTarget = 0;
  if (r == keseOK && HasCitizenCounts(inMajor, inMinor)) {
    r = inFile.Read(theCitizens);
    if (r == keseOK) r = inFile.Read(theTarget);
  }
  // A failed read leaves 0 in both and not one new and one old number.
  mCitizenCount = r == keseOK ? theCitizens : 0;
  mCitizenTarget = r == keseOK ? theTarget : 0;
  // Kept apart because the epochs replayed during the load can change the three fields themselves;
  // RepairPointers puts these copies back. After a failed read there is no copy.
  mRestoredEpochFlags.reset();
  if (r == keseOK) {
    mRestoredEpochFlags =
        RestoredEpochFlags{mMeetingResourceRequirements, mSetNextEpochAdvanceTime, mNextEpochAdvanceTime};
  }
  return r;
}

// The second half of a load, run once after Restore when the units exist. A second call would add
// the clock to the relative times again. The result holds the first failure, but the manager's own
// fields are put right even then.
ESResult KDCPCivilizationManager::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  ESResult r = mBuildManager->RepairAfterLoad();
  mTrainingManager->RebuildLists();
  if (r == keseOK) r = mResourceManager->RepairPointers(inMajor, inMinor);
  if (r == keseOK) r = mWallManager->RepairPointers(inMajor, inMinor);
  // Older records hold no maps: the tuning values and the player's units
  // give them again, as near as they can to how they stood.
  if (!mBuildingMapsRestored) {
    FillTuningMaps();
    RebuildBuildingDemand();
  }
  mBuildingMapsRestored = false;
  const uint32_t theNow = KDGetGameClock();
  if (mRestoredEpochFlags) {
    mMeetingResourceRequirements = mRestoredEpochFlags->mMeetingResourceRequirements;
    mSetNextEpochAdvanceTime = mRestoredEpochFlags->mSetNextEpochAdvanceTime;
    // A catch-up the replayed epochs scheduled is not the saved game's.
    mNextEpochAdvanceTime = mRestoredEpochFlags->mNextEpochAdvanceTime;
    mRestoredEpochFlags.reset();
  }
  // Must be tested before the clock is added, while a passed time still shows as a huge number:
  // 4294964296 is above the limit, 60000 still to go is not.
  if (mNextEpochAdvanceTime > kPassedTime) {
    // The time had passed when the game was saved: a new one is drawn.
    mMeetingResourceRequirements = false;
    // The next Update draws a new time from this, which replaces the sum below.
    mSetNextEpochAdvanceTime = true;
  }
  // Unsigned addition handles both cases: with the clock at 500000, 60000 becomes 560000, and
  // 4294964296 wraps to 497000, which is 3000 before now.
  mNextEpochAdvanceTime += theNow;
  for (uint32_t* theID : {&mSettlementUpgrading, &mTownCenterUpgrading}) {
    // An ID whose unit did not come back is dropped as well, so no upgrade waits for a building
    // that is gone.
    if (*theID == kNoUnit || FindUnit(*theID) == nullptr) *theID = 0;
  }
  mNextSettlementUpgradeCheckTime += theNow;
  mNextMoraleCheckTime += theNow;
  mNextTownCenterUpgradeCheckTime += theNow;
  // The repair and airport times are missing from these sums because the record holds them as
  // absolute values.
  mLastBuildingCheckTime += theNow;
  return r;
}

// Forgets plans and requirements but leaves the training manager, the scheduled times, the
// building maps and the initialization flag alone, so the opening needs are not added again.
void KDCPCivilizationManager::ClearState() {
  mBuildManager->ResetRequestPositions();
  mResearchManager->ClearState();
  mResourceManager->ClearState();
  mWallManager->ClearState();
  mMeetingResourceRequirements = mEpochAdvanceFlag = mMeetingSOLRequirements = false;
  mMayBuildDropoffs = mMayBuildPopulation = false;
}

// Adds up the state that must be equal on all machines. Sums wrap in 32 bits, and negative map
// values are cast first so that they wrap too. DumpOutOfSynch lists the same fields, so a new one
// belongs in both.
uint32_t KDCPCivilizationManager::GetChecksum() const {
  uint32_t theSum = 0;
  for (const auto* theMap : {&mBuildingMap, &mMaximumBuildingMap, &mUnitToBuildingMap}) {
    for (const auto& [theKey, theValue] : *theMap) theSum += static_cast<uint32_t>(theKey) + static_cast<uint32_t>(theValue);
  }
  // The weight makes the order count: the list {7, 9} adds 0 + 9, the list {9, 7} adds 0 + 7.
  for (size_t i = 0; i < mPriorityRepairList.size(); ++i) theSum += mPriorityRepairList[i] * static_cast<uint32_t>(i);
  theSum += mSettlementUpgrading + mTownCenterUpgrading;
  theSum += mNextEpochAdvanceTime + mLastBuildingCheckTime + mNextRepairCheckTime + mNextSettlementUpgradeCheckTime +
            mNextTownCenterUpgradeCheckTime + mNextMoraleCheckTime + mNextAirportSearchForTransportTime;
  for (bool theFlag : {mBuildingCheckDone, mInitializationDone, mMeetingSOLRequirements, mMeetingResourceRequirements,
                       mEpochAdvanceFlag, mSetNextEpochAdvanceTime, mCanSpendForEpochAdvancement,
                       mCanSpendForCivBuildingMaintenance, mCanSpendForMorale})
    theSum += theFlag ? 1u : 0u;
  theSum += mResourceManager->GetChecksum() + mBuildManager->GetChecksum() + mResearchManager->GetChecksum() +
            mTrainingManager->GetChecksum() + mWallManager->GetChecksum();
  return theSum;
}

// Writes the fields behind GetChecksum in the same order, one to a line, so that the texts of two
// machines can be compared to find the first difference. It changes nothing, and appends to
// whatever ioText already holds.
void KDCPCivilizationManager::DumpOutOfSynch(std::string& ioText) const {
  const std::pair<const char*, const std::map<int32_t, int32_t>*> theMaps[] = {
      {"BuildingMap", &mBuildingMap}, {"MaximumBuildingMap", &mMaximumBuildingMap}, {"UnitToBuildingMap", &mUnitToBuildingMap}};
  for (const auto& [theName, theMap] : theMaps) {
    for (const auto& [theKey, theValue] : *theMap)
      KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  %s Type %d:        %d\n", theName, theKey, theValue);
  }
  for (size_t i = 0; i < mPriorityRepairList.size(); ++i)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  PriorityRepairList Loop %d:        %d\n", static_cast<int>(i),
                 static_cast<int32_t>(mPriorityRepairList[i]));
  // An upgrade that is not running gets no line, so a line present on one side only is itself a
  // difference.
  if (mSettlementUpgrading != 0)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  SettlementUpgrading:        %d\n", static_cast<int32_t>(mSettlementUpgrading));
  if (mTownCenterUpgrading != 0)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  TownCenterUpgrading:        %d\n", static_cast<int32_t>(mTownCenterUpgrading));
  const std::pair<const char*, uint32_t> theTimes[] = {
      {"NextEpochAdvanceTime", mNextEpochAdvanceTime},
      {"LastBuildingCheckTime", mLastBuildingCheckTime},
      {"NextRepairCheckTime", mNextRepairCheckTime},
      {"NextSettlementUpgradeCheckTime", mNextSettlementUpgradeCheckTime},
      {"NextTownCenterUpgradeCheckTime", mNextTownCenterUpgradeCheckTime},
      {"NextMoraleCheckTime", mNextMoraleCheckTime},
      {"NextAirportSearchForTransportTime", mNextAirportSearchForTransportTime}};
  // Times are printed signed, so a value of 2147483648 or more appears as a negative number.
  for (const auto& [theName, theTime] : theTimes)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  %s:        %d\n", theName, static_cast<int32_t>(theTime));
  const std::pair<const char*, bool> theFlags[] = {{"BuildingCheckDone", mBuildingCheckDone},
                                                   {"InitializationDone", mInitializationDone},
                                                   {"MeetingSOLRequirements", mMeetingSOLRequirements},
                                                   {"MeetingResourceRequirements", mMeetingResourceRequirements},
                                                   {"EpochAdvanceFlag", mEpochAdvanceFlag},
                                                   {"SetNextEpochAdvanceTime", mSetNextEpochAdvanceTime},
                                                   {"CanSpendForEpochAdvancement", mCanSpendForEpochAdvancement},
                                                   {"CanSpendForCivBuildingMaintenance", mCanSpendForCivBuildingMaintenance},
                                                   {"CanSpendForMorale", mCanSpendForMorale}};
  for (const auto& [theName, theFlag] : theFlags) KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  %s:        %d\n", theName, theFlag ? 1 : 0);
  // The managers follow in the order in which GetChecksum adds them.
  mResourceManager->DumpOutOfSynch(ioText);
  mBuildManager->DumpOutOfSynch(ioText);
  mResearchManager->DumpOutOfSynch(ioText);
  mTrainingManager->DumpOutOfSynch(ioText);
  mWallManager->DumpOutOfSynch(ioText);
}

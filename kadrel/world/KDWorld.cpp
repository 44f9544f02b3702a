// The world's lifecycle, players and their leaving, slot assignment,
// limits and population bonuses, time of day and the local player's music.
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDEnvironmentManager.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDMiniMap.h"

#include "kadrel/units/KDUnitClassUpgrade.h"

#include <cmath>
#include <cstring>

#include "engine/es/ESVerify.h"
#include "kadrel/ai/KDCPWallManager.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "rts/physics/RTSWindSystem.h"

KDWorld gWorld;
bool gGameReady = false;
bool gGameRunning = false;

namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr float kPi = 3.14159265f;
/// The population-bonus trait.
constexpr int32_t kPopulationTrait = 4;
/// World-table entry of the population bonus: value 1 the ally share,
/// value 2 (second word, a float) the hostile share.
constexpr int64_t kPopulationBonusEntry = 36;

/// The music plays what suits the local player's civilization and epoch.
bool LocalPlayerMusicQuery(int32_t& outCivilization, int32_t& outEpoch) {
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr) return false;
  outCivilization = thePlayer->GetCivilizationNumber();
  outEpoch = thePlayer->mStatistics.GetStat(KDPlayerStatistics::kEpoch);
  return true;
}

int32_t RoundShare(float inShare, int32_t inLimit) {
  return static_cast<int32_t>(std::lround(inShare * static_cast<float>(inLimit)));
}

float SecondValue(const KDWorldEntry& inEntry) {
  float theValue = 0.0f;
  std::memcpy(&theValue, &inEntry.mWords[0], sizeof theValue);
  return theValue;
}

}  // namespace

KDWorld::KDWorld() : mContagionManager(std::make_unique<KDContagionManager>()) {
  SetTimeOfDay(kInitialTimeOfDay);
  KDMusicTable::SetLocalPlayerQuery(&LocalPlayerMusicQuery);
}

KDWorld::~KDWorld() {
  KDMusicTable::SetLocalPlayerQuery(nullptr);
  mContagionManager->Clear();
  // The weather goes with its game, switched off first so that its effects'
  // media are given back.
  if (KDEnvironmentManager* const theWeather = KDGetWeather(); theWeather != nullptr) {
    theWeather->SetWeatherEnabled(false);
  }
  mPerGameObjects[kkdpgEnvironmentManager].reset();
  ReleaseActiveUnits();
}

GE3DPoint KDWorld::GetGroundPoint(const GE3DPoint& inPoint) const {
  // Off the tile grid the given height stands.
  const auto theColumn = static_cast<int32_t>(std::floor(std::fabs(inPoint.x) + 0.5f));
  const auto theRow = static_cast<int32_t>(std::floor(std::fabs(inPoint.y) + 0.5f));
  if (mMap == nullptr || mMap->GetTile(theColumn, theRow) == nullptr) return inPoint;
  return {inPoint.x, inPoint.y, mMap->GetTerrainMesh().GetMeshZ(inPoint.x, inPoint.y)};
}

void KDWorld::SetWindSystem(std::unique_ptr<RTSWindSystem> inWind) { mWindSystem = std::move(inWind); }

void KDWorld::SetMap(RTSMap* inMap) {
  if (inMap != mMap && gContinentManager.GetMap() != inMap) gContinentManager.ClearAll();
  RTSWorld::SetMap(inMap);
}

void KDWorld::AnalyzeMap() {
  auto* const theMap = static_cast<KDMap*>(mMap);
  if (theMap == nullptr) return;
  gContinentManager.AnalyzeContinents(*theMap);
}

void KDWorld::AnalyzeMapAreas() {
  auto* const theMap = static_cast<KDMap*>(mMap);
  if (theMap == nullptr) return;
  KDAIAreaStageInputs theInputs;
  // The stored dimension is the mesh's second side, rounded up to even.
  theInputs.mMapDimension = theMap->GetHeight();
  theInputs.mPlayerCount = static_cast<int32_t>(mNumberOfPlayers);
  theInputs.mUnitLimit = static_cast<int32_t>(mUnitLimit);
  // The scenario's areas become rectangle areas of the analysis that the
  // computer players' effects find again by the area's list index.
  if (const KDScenarioManager* const theScenario = GetScenarioManager(); theScenario != nullptr) {
    for (size_t i = 0; i < theScenario->mAreas.size(); ++i) {
      const KDSMArea* const theArea = theScenario->mAreas[i].get();
      if (theArea == nullptr) continue;
      KDAIScenarioRectangle theRectangle;
      theRectangle.mLeastX = theArea->mRectangle.mLeft;
      theRectangle.mLeastY = theArea->mRectangle.mBottom;
      theRectangle.mGreatestX = theArea->mRectangle.mRight;
      theRectangle.mGreatestY = theArea->mRectangle.mTop;
      theRectangle.mValue = static_cast<int32_t>(i);
      theRectangle.mExcluded = theArea->IsExcludedFromComputerAreas();
      theInputs.mScenarioAreas.push_back(theRectangle);
    }
  }
  gContinentManager.AnalyzeAreas(*theMap, theInputs);
  // The analysed map's water decides which units the water mirrors.
  const KDReflectionSource theReflections = KDMakeReflectionSource(*theMap);
  KDRefreshUnitRenderSettings(&theReflections);
}

// ---------------------------------------------------------------- players

KDPlayer* KDWorld::GetKDPlayer(uint32_t inIndex) const { return static_cast<KDPlayer*>(GetPlayer(inIndex)); }

KDPlayer* KDWorld::GetLocalPlayer() const {
  return mLocalPlayerIndex >= 0 ? GetKDPlayer(static_cast<uint32_t>(mLocalPlayerIndex)) : nullptr;
}

KDPlayer* KDWorld::FindPlayerByID(uint8_t inID) const {
  for (uint32_t i = 1; i < mNumberOfPlayers && i < kMaxPlayers; ++i) {
    if (mPlayers[i] != nullptr && mPlayers[i]->mCommID == inID) return GetKDPlayer(i);
  }
  return nullptr;
}

void KDWorld::CopyPlayers(std::vector<RTSPlayer*>& outPlayers) const {
  const auto theCount = static_cast<uint32_t>(mScenarioPlayerCount > 0 ? mScenarioPlayerCount : 0);
  outPlayers.assign(theCount, nullptr);
  for (uint32_t i = 0; i < theCount && i < kMaxPlayers; ++i) outPlayers[i] = mPlayers[i];
}

void KDWorld::MarkPlayerLeft(uint32_t inIndex) {
  KDPlayer* thePlayer = GetKDPlayer(inIndex);
  if (thePlayer == nullptr) return;
  thePlayer->mHasLeft = 1;
  if (inIndex > 0 && mGameOptions != nullptr && inIndex - 1 < mGameOptions->mPlayerSlots.size()) {
    mGameOptions->mPlayerSlots[inIndex - 1].mState = 2;
  }
}

void KDWorld::ResignPlayer(bool /*inWon*/, uint32_t inIndex) {
  KDPlayer* thePlayer = GetKDPlayer(inIndex);
  if (thePlayer == nullptr) return;
  MarkPlayerLeft(inIndex);
  RemovePlayerFromTeams(inIndex);
  if (mGameOptions == nullptr || mGameOptions->mFlagC == 0) thePlayer->SetFlag(1);
  thePlayer->mResignTime = KDGetGameClock();
  // A player who leaves ends a running cinematic the ordinary way, so that
  // speed, camera and timers come back.
  if (KDScenarioManager* const theScenario = GetScenarioManager(); theScenario != nullptr && mCinematic) {
    theScenario->EndCinematic();
  } else {
    mCinematic = false;
  }
}

void KDWorld::DropPlayer(uint32_t inIndex) {
  KDPlayer* thePlayer = GetKDPlayer(inIndex);
  if (thePlayer == nullptr) return;
  if (thePlayer->mHasLeft == 0) thePlayer->mWasDropped = 1;
  RemovePlayerFromTeams(inIndex);
  MarkPlayerLeft(inIndex);
  thePlayer->mCommID = RTSPlayer::kNoCommID;
}

bool KDWorld::AssignPlayerSlot(uint8_t inOldID, uint8_t inNewID, uint32_t inSlot, const UWideString& inName,
                               uint32_t /*inUnused*/, bool inSwap) {
  // Ids and slots come from replays and peers: the player found by id may
  // not exist (254 names the host, 255 a player without a seat) and the
  // slot may be empty; neither is touched then.
  KDPlayer* const theFound = inOldID == RTSPlayer::kNoCommID ? nullptr : FindPlayerByID(inOldID);
  if (inSlot >= mNumberOfPlayers || inSlot >= kMaxPlayers) return false;
  KDPlayer* const theSlotPlayer = GetKDPlayer(inSlot);
  if (theSlotPlayer == nullptr) return false;
  const KDPlayer* const theLocal = GetLocalPlayer();
  const uint8_t theLocalID = theLocal != nullptr ? theLocal->mCommID : RTSPlayer::kNoCommID;
  const uint8_t theSlotID = theSlotPlayer->mCommID;
  const UWideString theSlotName = theSlotPlayer->IsHuman() ? theSlotPlayer->mName : UWideString();
  if (inSwap) {
    theSlotPlayer->mCommID = inNewID;
    if (theSlotPlayer->IsHuman()) theSlotPlayer->mName = inName;
  }
  // The camera, minimap and interface follow the new local player when
  // those components land.
  if (inNewID == theLocalID) mLocalPlayerIndex = static_cast<int32_t>(inSlot);
  if (theFound != nullptr && theFound != theSlotPlayer) {
    if (inSwap) theFound->mCommID = theSlotID;
    if (theFound->IsHuman()) theFound->mName = theSlotName;
  }
  return true;
}

// ----------------------------------------------------------------- limits

void KDWorld::SetNumberOfPlayers(uint32_t inCount) {
  RTSWorld::SetNumberOfPlayers(inCount);
  ResetPopulationBonuses();
}

void KDWorld::SetUnitLimit(uint32_t inLimit) {
  RTSWorld::SetUnitLimit(inLimit);
  ResetPopulationBonuses();
}

void KDWorld::ResetPopulationBonuses() {
  for (uint32_t i = 1; i < kMaxPlayers; ++i) {
    KDPlayer* thePlayer = GetKDPlayer(i);
    if (thePlayer == nullptr) continue;
    thePlayer->mPopulationBonus = 0;
    // A player's own room is its share of the game's unit limit; housing,
    // bonuses and powers act on top of it when the limit is read.
    thePlayer->mPopulationLimit = mPlayerUnitLimit;
  }
  ApplyPopulationBonuses();
}

void KDWorld::ChangePopulationBonuses(bool inApply) {
  const KDWorldEntry& theEntry = KDWorldTable::GetRule(kPopulationBonusEntry);
  const int32_t theAllyBonus = RoundShare(theEntry.mValue, mPlayerUnitLimit);
  const int32_t theHostileCut = RoundShare(SecondValue(theEntry), mPlayerUnitLimit);
  const int32_t theSign = inApply ? 1 : -1;
  for (uint32_t p = 1; p < mNumberOfPlayers && p < kMaxPlayers; ++p) {
    KDPlayer* thePlayer = GetKDPlayer(p);
    if (thePlayer == nullptr) continue;
    if (thePlayer->HasTrait(kPopulationTrait)) {
      bool theRival = false;
      for (uint32_t o = 1; o < mNumberOfPlayers && o < kMaxPlayers && !theRival; ++o) {
        const KDPlayer* theOther = GetKDPlayer(o);
        theRival = theOther != nullptr && o != p && thePlayer->GetStance(o) == 1 && theOther->HasTrait(kPopulationTrait);
      }
      if (!theRival) thePlayer->mPopulationBonus += theSign * theAllyBonus;
      continue;
    }
    int32_t theVerdict = 0;  // 1 plus, -1 minus
    for (uint32_t o = 1; o < mNumberOfPlayers && o < kMaxPlayers; ++o) {
      const KDPlayer* theOther = GetKDPlayer(o);
      if (theOther == nullptr || o == p || !theOther->HasTrait(kPopulationTrait)) continue;
      const int32_t theStance = thePlayer->GetStance(o);
      if (theStance == 0) {
        if (theVerdict == -1) {
          theVerdict = 0;
          break;
        }
        theVerdict = 1;
      } else if (theStance == 1) {
        if (theVerdict == 1) {
          theVerdict = 0;
          break;
        }
        theVerdict = -1;
      }
    }
    if (theVerdict == 1) thePlayer->mPopulationBonus += theSign * theAllyBonus;
    if (theVerdict == -1) thePlayer->mPopulationBonus -= theSign * theHostileCut;
  }
}

// ------------------------------------------------------------ time of day

float KDWorld::GetLightTime(float inTime) {
  if (inTime <= 0.5f) return std::fmin(std::fmax(inTime, 0.07f), 0.43f);
  return std::fmin(std::fmax(inTime, 0.57f), 0.93f);
}

void KDWorld::SetTimeOfDay(float inTime) {
  mTimeOfDay = inTime;
  // The sun turns about the north-south axis, tilted by pi/5 and turned by
  // pi/4 about the vertical.
  const UMMatrix theTilt = UMMatrixRotationX(kPi / 5.0f) * UMMatrixRotationZ(kPi / 4.0f);
  const UMVector3 theDown{-1.0f, 0.0f, 0.0f};
  const auto theDirection = [&](float inT, float inSign) {
    const UMMatrix theRoll = UMMatrixRotationY(kTwoPi * inT);
    return GEVector(UMVec3TransformNormal(UMVec3TransformNormal(theDown, theRoll) * inSign, theTilt));
  };
  mSunDirection = theDirection(inTime, 1.0f);
  mMoonDirection = theDirection(inTime, -1.0f);
  mLightDirection = theDirection(GetLightTime(inTime), 1.0f);
}

// -------------------------------------------------------------- lifecycle

void KDWorld::ReleasePlayers() {
  const bool theWasClearing = mClearing;
  mClearing = true;
  mTrackAreas = false;
  for (uint32_t i = 0; i < mNumberOfPlayers && i < kMaxPlayers; ++i) {
    KDPlayer* thePlayer = GetKDPlayer(i);
    if (thePlayer == nullptr) continue;
    // Herds are areas of the analysis and hold their animals: they go first.
    thePlayer->DeleteHerds();
    thePlayer->Update(false, true);
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      if (auto* theGameUnit = dynamic_cast<KDUnit*>(theUnit); theGameUnit != nullptr && theGameUnit->mHitPoints > 0) {
        theGameUnit->Kill(false, false, false, false, nullptr);
      }
      thePlayer->ScheduleUnitRemoval(theUnit, true);
    }
    thePlayer->RemoveScheduledUnits();
    thePlayer->ClearPendingUnits();
  }
  ReleaseQueuedUnits();
  mClearing = theWasClearing;
}

void KDWorld::Clear() {
  mClearing = true;
  // The minimap's dots and the camera's units hold references to units.
  if (gMiniMap != nullptr) {
    if (const char* theFolder = KDMiniMap::GetDumpFolder(); theFolder != nullptr) gMiniMap->DumpImages(theFolder);
    delete gMiniMap;
    gMiniMap = nullptr;
  }
  gCameraControl.StopFollowingUnit();
  gCameraControl.StopLookingAt();
  // The picker's picks and models hold references to the world's units.
  if (gUnitPicker != nullptr) {
    gUnitPicker->ReleasePicks();
    gUnitPicker->ClearModels();
  }
  // A new game fills the computer players' wall search table afresh.
  KDCPWallSearchParams::Reset();
  // Queued searches give their units back before the players let them go.
  gPathManager.Reset();
  // The units' copy indexes go with them: no node may outlive its unit.
  gUnitCopyingManager.Reset();
  // Placement previews name their player: they go before the players do
  // (a game left or the program closed while a building is being placed).
  KDDeleteGhosts();
  if (mMap != nullptr) BuildGameSummary();
  KDClearWorldEffects();
  // Its entries hold the units: it goes before the players let them go.
  mPerGameObjects[kkdpgTerrainEffectManager].reset();
  mWindSystem.reset();
  // The calamities end while the units they act on are still there.
  if (gCalamityManager != nullptr) gCalamityManager->DeleteActiveCalamities();
  mContagionManager->Clear();
  mNightFallRadius = 0.0f;
  mNightFallPlayer = -1;
  ReleasePlayers();
  gZoneManager.Clear();
  mTeams.clear();
  mCollisionValue = 2000;
  RTSWorld::Clear();
  // The analysis of the deleted map must not answer for it any more.
  gContinentManager.ClearAll();
  ReleaseActiveUnits();
  // The players' units leave it as they go: it goes after them.
  mInfluenceTable.reset();
  mGatherCounts.clear();
  mRubbleAmounts.clear();
  mLagStatus = 0;
  mLocalPlayerIndex = -1;
  // The game variant in play belongs to the game: the next game sets its
  // own, and the table it points into may be released before then.
  KDUnitClassUpgrade::SetGameVariant(KDUpgradeVariant{});
  // The units that read their descriptors are gone.
  KDReleaseSimulationMedia();
  // The chat log belongs to the game that is gone.
  if (gKDWorldClearedHook != nullptr) gKDWorldClearedHook();
  mClearing = false;
}

void KDWorld::ClearForNewMap(bool /*inDeleteScenarioManager*/) {
  ReleasePlayers();
  ReleasePlayersAndMap();
  mInfluenceTable.reset();
}

void KDWorld::CreateInfluenceTable() {
  mInfluenceTable.reset();
  if (mMap == nullptr) return;
  mInfluenceTable = std::make_unique<KDInfluenceTable>(*mMap, static_cast<int32_t>(mNumberOfPlayers));
}

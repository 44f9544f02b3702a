// Game start: a prepared game (new, scenario or saved) moves from the game
// state into the world, its players are seated and linked, and what derives
// from them is rebuilt. Steps that belong to subsystems not built yet are
// named where they fall, for the work that builds each.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPersistent.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/graphics/KDEffectManager.h"
#include "kadrel/graphics/KDTerrainEffectManager.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDEnvironmentManager.h"
#include "kadrel/world/KDGameStateContents.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "kadrel/graphics/KDAmbientSoundManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "rts/physics/RTSWindSystem.h"
#include "rts/graphics/RTSEnvironmentManager.h"
#include "engine/ge/GEModelManager.h"
#include "engine/se/SEConductor.h"
#include "engine/ge/GETextureManager.h"

namespace {
inline constexpr uint32_t kkdAllSlots = 17;
inline constexpr uint32_t kkdLastSlot = 16;
inline constexpr int32_t kkdPlaceholderResources = 999999;
/// A version whose slot colour indexes are derived again from the colours.
inline constexpr uint32_t kkdLastRecolouredMinor = 152;

/// Every unit of a player, in its list order.
template <typename Visit>
void ForEachUnit(const RTSPlayer& inPlayer, Visit inVisit) {
  for (RTSUnit* theUnit = inPlayer.GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit)
    inVisit(theUnit);
}

/// A guard that takes the world lock for writing unless the caller holds it.
class WorldWriteGuard {
 public:
  WorldWriteGuard(TSReadWriteLock* inLock, bool inHeld) : mLock(inHeld ? nullptr : inLock) {
    if (mLock != nullptr) mLock->WriteLock();
  }
  ~WorldWriteGuard() {
    if (mLock != nullptr) mLock->WriteUnlock();
  }
  WorldWriteGuard(const WorldWriteGuard&) = delete;
  WorldWriteGuard& operator=(const WorldWriteGuard&) = delete;

 private:
  TSReadWriteLock* mLock;
};

float DamageFactorFor(const KDGameOptions& inOptions) {
  if (inOptions.mFlagG != 1) return 1.0f;
  const int64_t theEntry = inOptions.mDifficultyLevel == 1 ? 91 : inOptions.mDifficultyLevel == 2 ? 92 : 90;
  return KDWorldTable::GetRule(theEntry).mValue;
}
/// The game variant in play sets the turn and acceleration factors of
/// every class upgrade; each player's upgrades then take their final
/// speed-derived rates from it.
void FinaliseUnitSpeeds(KDWorld& ioWorld, const KDGameOptions& inOptions) {
  KDSetGameVariantFor(inOptions);
  for (uint32_t i = 0; i < ioWorld.mNumberOfPlayers && i < RTSWorld::kMaxPlayers; ++i) {
    if (KDPlayer* const thePlayer = ioWorld.GetKDPlayer(i); thePlayer != nullptr) thePlayer->RecomputeUnitSpeeds();
  }
}

/// The player's own tree (copied from the template when it has none),
/// attached to the player.
KDTechTree& AttachTechTree(KDPlayer& ioPlayer) {
  if (ioPlayer.mTechTree == nullptr) {
    ioPlayer.mTechTree = std::make_unique<KDTechTree>();
    ioPlayer.mTechTree->CopyFrom(gTechTree);
  }
  ioPlayer.mTechTree->SetPlayer(&ioPlayer);
  return *ioPlayer.mTechTree;
}

/// Every player's civilization takes the powers its tree's civilization
/// lists (the powers manager adds each, or keeps it for its epoch), then
/// re-applies all of its attributes.
/// A new game's units show what they carry from the start: their made and
/// on-map effects, and a finished unit its transformation effect.
void StartStandingUnitEffects(KDWorld& ioWorld) {
  constexpr int32_t kCreatedEvent = 6, kOnMapEvent = 29, kFinishedEvent = 122;
  for (uint32_t i = 0; i < ioWorld.mNumberOfPlayers && i < RTSWorld::kMaxPlayers; ++i) {
    const KDPlayer* const thePlayer = ioWorld.GetKDPlayer(i);
    if (thePlayer == nullptr) continue;
    for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      auto* const theUnit = dynamic_cast<KDUnit*>(u);
      if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
      theUnit->mUnitClass->StartUnitEffects(kCreatedEvent, 0, theUnit, nullptr, true);
      theUnit->mUnitClass->StartUnitEffects(kOnMapEvent, 0, theUnit, nullptr, true);
      if (theUnit->mComplexUnit != nullptr && theUnit->mComplexUnit->mIsComplete != 0) {
        theUnit->mUnitClass->StartUnitEffects(kFinishedEvent, 0, theUnit, nullptr, true);
      }
    }
  }
}

void GrantCivilizationPowers(KDWorld& ioWorld) {
  for (uint32_t i = 0; i < ioWorld.mNumberOfPlayers && i < RTSWorld::kMaxPlayers; ++i) {
    if (KDPlayer* const thePlayer = ioWorld.GetKDPlayer(i)) thePlayer->AddCivilizationPowers();
  }
  for (uint32_t i = 0; i < ioWorld.mNumberOfPlayers && i < RTSWorld::kMaxPlayers; ++i) {
    if (KDPlayer* const thePlayer = ioWorld.GetKDPlayer(i)) thePlayer->mCivilization.ReapplyAll(thePlayer->mNumber);
  }
}

}  // namespace

void KDPerGameObjectDeleter::operator()(FSPersistent* inObject) const { delete inObject; }

int32_t KDWorld::FindLocalPlayerIndex(const KDGameStateContents& inState, const UWideString& inName,
                                      bool& outCentreOnMap) {
  int32_t theIndex = 0;
  for (uint32_t i = 0; i < inState.GetPlayerCount(); ++i) {
    const KDPlayer* const thePlayer = inState.GetPlayer(i);
    if (thePlayer != nullptr && thePlayer->mName == inName) {
      theIndex = static_cast<int32_t>(i);
      break;
    }
  }
  outCentreOnMap = theIndex != inState.mLocalPlayerIndex;
  return theIndex;
}

void KDWorld::AnalyzePlacedMap() {
  // The placed units (trees, mines, towns) join the map first, as a loaded
  // game's units do before its analysis: the land's path areas go round them.
  FlushQueuedUnits();
  // Towns are areas of the analysis: they leave it first.
  for (uint32_t i = 0; i < mNumberOfPlayers && i < kMaxPlayers; ++i) {
    if (KDPlayer* const thePlayer = GetKDPlayer(i); thePlayer != nullptr) thePlayer->DeleteTowns();
  }
  AnalyzeMap();
  AnalyzeMapAreas();
  gPathManager.Reset();
  mTownSerial = 0;
  if (!mTrackAreas) return;
  for (uint32_t i = 0; i < mNumberOfPlayers && i < kMaxPlayers; ++i) {
    if (KDPlayer* const thePlayer = GetKDPlayer(i); thePlayer != nullptr) {
      thePlayer->ReregisterHerds();
      thePlayer->RebuildTowns();
    }
  }
}

void KDWorld::InitializeGame(KDGameStateContents& ioState, bool inLocked) {
  const bool theLoaded = ioState.mIsLoadedGame;
  // A scenario played with fewer players than its file holds (the editor
  // keeps a player in every slot) cannot match the checksum saved with all
  // of them: it is shown, not compared.
  // Nor can one whose seats took the names of the persons playing them.
  const bool theAllPlayersKept = ioState.mDiscardedPlayers.empty() && !ioState.mSeatRenamed;
  WorldWriteGuard theWorldGuard(GetLock(), inLocked);
  // The speed scale and the game-running flag of the interface join with it.
  gGameRunning = false;
  mGameSummary = KDGameSummary();
  TSReadLockGuard theStateGuard(ioState.GetLock());

  if (mGameOptions != nullptr) ioState.CopyGameOptions(*mGameOptions);
  const KDGameOptions& theOptions = ioState.GetGameOptions();
  gGameReady = false;
  mGameSeed = ioState.mGameSeed;

  SetMap(ioState.mMap);
  // The graphics thread releases its game scene here.
  mPerGameObjects[kkdpgEffectManager].reset(ioState.mEffectManager != nullptr ? ioState.mEffectManager
                                                                              : new KDEffectManager());
  ioState.mEffectManager = nullptr;
  // A saved game's instances are repaired with the other pending objects
  // below, once the units they follow are in the world.
  KDStartWorldEffects(ioState.mFXManager, mMap, theLoaded);
  ioState.mFXManager = nullptr;
  if (KDEffectManager* const theEffects = KDGetWorldEffectManager()) theEffects->GetGoalMarkers().LoadDefaultMarker();
  if (mMap != nullptr) {
    // The wind draws only from its own generator, seeded by the game.
    RTSWindSettings theWind;
    theWind.mSeed = mGameSeed;
    const auto theSide = static_cast<uint32_t>(std::max(mMap->GetWidth(), 0));
    SetWindSystem(std::make_unique<RTSWindSystem>(theSide, theSide, RTSWindSystem::kWorldCellSize, theWind));
    // A saved game's wind goes on as it blew when saved, so that what it
    // carries drifts on alike; an older file's game keeps the fresh one.
    if (theLoaded && ioState.mWindSaved) GetWindSystem()->SetState(ioState.mWind);
  }
  mPerGameObjects[kkdpgTerrainEffectManager].reset(ioState.mTerrainEffectManager != nullptr
                                                       ? ioState.mTerrainEffectManager
                                                       : new KDTerrainEffectManager());
  ioState.mTerrainEffectManager = nullptr;
  // Without a zone manager a new one is made once the zones land.
  mPerGameObjects[kkdpgZoneManager].reset(ioState.mZoneManager);
  SetNumberOfPlayers(ioState.mAllSlots ? kkdAllSlots : ioState.GetPlayerCount());

  mCinematic = false;
  mSavedGameSpeed = 0.0f;
  mScenarioPlayerCount = ioState.mScenarioPlayerCount;
  mCounterA = ioState.mCounterA;
  mCounterB = ioState.mCounterB;
  CreateInfluenceTable();

  bool theCentreOnMap = false;
  mLocalPlayerIndex = mNetworkSession && mMultiplayerSession
                          ? FindLocalPlayerIndex(ioState, mLocalPlayerName, theCentreOnMap)
                          : ioState.mLocalPlayerIndex;
  SetUnitLimit(static_cast<uint32_t>(std::max(theOptions.mGameUnitLimit, 0)));
  // Continents first; areas, sectors and weights follow once the players'
  // units stand on the map.
  AnalyzeMap();
  // The zones' region table covers the map before the players' units are
  // placed, so that each unit joins the zones around it as it lands.
  if (mMap != nullptr) gZoneManager.CreateRegionTable(mMap->GetWidth(), KDZoneManager::kRegionCellSize);
  gZoneManager.Start();
  delete gMiniMap;
  gMiniMap = new KDMiniMap(mMap, GetLocalPlayer());

  bool theCentreOnTown = false;
  // The restored units register again without side effects: their
  // statistics, towns and map repairs came back with the record.
  mLoadingSavedGame = theLoaded;
  // The herds' numbers start afresh; a loaded game's herds take theirs as
  // their players relink.
  mHerdSerial = 0;
  KDHerd::sBirdsInTheAirCount = 0;
  SetUpPlayers(ioState, theCentreOnTown);
  // The workers' goals came back holding their places without counting
  // them again: the counts are the saved ones.
  if (theLoaded && ioState.mGatherCountsSaved) mGatherCounts = ioState.mGatherCounts;
  mLoadingSavedGame = false;
  gMiniMap->SetPlayer(GetLocalPlayer());
  if (KDMiniMap::GetDumpFolder() != nullptr) gMiniMap->SetMapArea(KDMiniMap::kDumpArea);
  FinaliseUnitSpeeds(*this, theOptions);

  SetNumberOfPlayers(ioState.mAllSlots ? kkdAllSlots : ioState.GetPlayerCount());
  // A loaded player's powers come back marked as loading: what a power gave
  // once at the game's start (resources, mana, revealed ground, class
  // values) is in the saved record already.
  mLoadingSavedGame = theLoaded;
  GrantCivilizationPowers(*this);
  mLoadingSavedGame = false;
  // Before any person takes over a computer player's seat below.
  if (gArtificialIntelligence != nullptr) {
    gArtificialIntelligence->RebuildComputerPlayerList(*this);
    if (theLoaded && ioState.mAIScheduleSaved) gArtificialIntelligence->RestoreSchedule(ioState.mAISchedule);
  }
  if (!ioState.mTeams.empty()) {
    mTeams.insert(mTeams.end(), ioState.mTeams.begin(), ioState.mTeams.end());
    for (uint32_t p = mNumberOfPlayers; p <= kkdLastSlot; ++p) {
      if (GetPlayer(p) == nullptr) RemovePlayerFromTeams(p);
    }
  } else {
    RebuildTeams();
  }
  if (theLoaded) {
    // A settled player has left and is in no team: its record keeps only
    // its game-over state, and a loaded game must not count it in play.
    for (uint32_t p = 1; p < mNumberOfPlayers && p < kMaxPlayers; ++p) {
      KDPlayer* const thePlayer = GetKDPlayer(p);
      if (thePlayer == nullptr || thePlayer->mGameOverState == 0) continue;
      thePlayer->mHasLeft = 1;
      RemovePlayerFromTeams(p);
    }
  }
  mWondersRequired = theOptions.mWondersForVictory;
  mStandardVictory = theOptions.mVictoryChangeAllowed != 0;
  SetTimeOfDay(ioState.mTimeOfDay);
  mGameSpeed = ioState.mGameSpeed;
  ApplyGameSpeed();

  mPerGameObjects[kkdpgScenarioManager].reset(ioState.mScenarioManager);
  if (mPerGameObjects[kkdpgScenarioManager] == nullptr) {
    // A game without a scenario section runs an empty script.
    auto* const theNew = new KDScenarioManager();
    mPerGameObjects[kkdpgScenarioManager].reset(theNew);
    if (gScenarioStartHook) gScenarioStartHook(*theNew);
  }
  if (KDScenarioManager* const theScenario = GetScenarioManager(); theScenario != nullptr) {
    if (!mEditorGame) theScenario->PreloadCreatedUnitMedia();
    // A loaded game keeps the saved time since the last trigger pass, so
    // that its passes fall on the ticks of the unsaved game.
    const float theSinceLastPass = theScenario->mSinceLastPass;
    theScenario->ReplayAppliedEffects();
    if (theLoaded) theScenario->mSinceLastPass = theSinceLastPass;
    if (gCinematicScenario != 0) theScenario->StartCinematic();
  }
  // A new game makes its weather state here; a saved one brings its own.
  mPerGameObjects[kkdpgEnvironmentManager].reset(ioState.mEnvironmentManager != nullptr ? ioState.mEnvironmentManager
                                                                                       : new KDEnvironmentManager());
  ioState.mEnvironmentManager = nullptr;
  // The map's two environments give the game its light and fog.
  if (const auto* const theMap = dynamic_cast<const KDMap*>(mMap); theMap != nullptr && gEnvironmentManager != nullptr) {
    for (uint32_t theSlot = 1; theSlot <= 2; ++theSlot) {
      gEnvironmentManager->SetEnvironment(theSlot, theMap->GetEnvironmentName(theSlot), nullptr, gModelManager,
                                          gTextureManager, 0);
    }
    gEnvironmentManager->SetBlendFactor(theMap->GetNightBlend());
  }
  // The switch is not saved: every game, new or loaded, sets it afresh.
  if (KDEnvironmentManager* const theWeather = KDGetWeather(); theWeather != nullptr) {
    theWeather->SetWeatherEnabled(!mEditorGame);
  }
  mDiplomacyLocked = theOptions.mLockTeams != 0;
  mCheatsAllowed = theOptions.mCheatCodes != 0;
  mComputerPlayerFlag = ioState.mComputerPlayerFlag ? 1 : 0;
  PlaceCameraAtStart(ioState.mCameraPosition, theCentreOnMap, theCentreOnTown);

  ioState.SettlePendingObjects();
  if (theLoaded) {
    for (uint32_t i = 0; i < ioState.GetPlayerCount(); ++i) {
      if (ioState.IsMarkedForHumanTakeOver(i) && ioState.GetPlayer(i) != nullptr)
        ReplaceWithHumanPlayer(i, ioState.mVersionMajor, ioState.mVersionMinor, static_cast<KDMap*>(mMap));
    }
    FlushQueuedUnits();
  }
  // The auras a file did not hold are made again by their units, now that
  // the saved zones are back.
  if (theLoaded) gZoneManager.RefreshAllUnits(ioState.mVersionMajor, ioState.mVersionMinor);
  // The fog images read with the tiles find their units and viewers.
  gDoppelgangerManager.RepairReadImages(ioState.mVersionMajor, ioState.mVersionMinor);
  gGameReady = true;
  // The caller holds the world lock.
  KDReportGameStateChecksum(theLoaded ? "Game loaded." : "Game initialized.", false,
                            theLoaded && theAllPlayersKept ? &ioState.mChecksum : nullptr);

  // The map resizes its per-player data to mNumberOfPlayers and the minimap
  // follows the local player with the map vision and the graphics.
  // Exploring the whole map (mExploredMap) needs the fog images and the
  // terrain mesh of the graphics; the simulation takes the tick-skip
  // flag when it lands.
  RestoreAllVisibility();
  // The tiles a saved game had changed but not yet repaired are read as its
  // analysis had read them, and the repairs go on where they stopped: the
  // loaded game's analysis is the saved one's, and it repairs the same
  // sectors at the same ticks.
  const bool theBacklogSaved = theLoaded && ioState.mAnalysisBacklogSaved && mMap != nullptr;
  if (theBacklogSaved) gContinentManager.ReadSavedWay(*static_cast<KDMap*>(mMap), ioState.mAnalysisBacklog.mSeenTiles);
  AnalyzeMapAreas();
  // Every machine starts the game's path searches from the same state.
  gPathManager.Reset();
  if (theBacklogSaved) gContinentManager.RestoreBacklog(ioState.mAnalysisBacklog);
  // The watch for units stuck asking for one target goes on as saved, so
  // that the loaded game gives up on the same units at the same ticks.
  if (theLoaded && ioState.mPathWatchSaved) gPathManager.RestoreWatch(ioState.mPathWatch);
  // The towns gather at the players' start-of-game step below, so that
  // their roads are asked for after the searches were reset.
  mTrackAreas = !mEditorGame;
  mTownSerial = 0;
  mPerGameObjects[kkdpgCalamityHelper].reset(ioState.mCalamityHelper);
  // The music starts calm and the graphics thread makes its scene anew for
  // this game; ambient sound starts here once it is built.
  if (!mEditorGame) {
    gMusicManager.SetAction(0);
    gMusicManager.SetMood(0);
    // Music switched off in the settings stays off.
    if (gConductor == nullptr || gConductor->GetState() != 0) gMusicManager.Start();
    const KDRenderSettings theSound = KDGetRenderSettings();
    gAmbientSoundManager.SetEnabled(theSound.mAmbientSounds, theSound.mAmbientReduced);
    gAmbientSoundManager.Resume();
  }
  if (gGraphicsThread != nullptr) {
    gGraphicsThread->PostReleaseGameScene();
    gGraphicsThread->PostCreateGameScene();
  }
  // A loaded game's towns gather again without side effects: no roads are
  // asked for (those the game laid are in the saved map already, a search
  // asked here would lay new ones), nor anything else a new town sets off.
  // Whether a town is coastal is learnt afterwards, as loading skips it
  // while the towns gather.
  mLoadingSavedGame = theLoaded;
  for (uint32_t i = 0; i < mNumberOfPlayers && i < kMaxPlayers; ++i) {
    if (KDPlayer* const thePlayer = GetKDPlayer(i); thePlayer != nullptr) {
      thePlayer->PrepareForGame();
      thePlayer->RefreshHerdOverlays();
    }
  }
  mLoadingSavedGame = false;
  for (uint32_t i = 0; theLoaded && i < mNumberOfPlayers && i < kMaxPlayers; ++i) {
    if (KDPlayer* const thePlayer = GetKDPlayer(i); thePlayer != nullptr) thePlayer->UpdateAllCoastal();
  }
  // A new game's units start their animations out of step; the draws are
  // the simulation's, at its next tick.
  if (!theLoaded && gPhysicsThread != nullptr) gPhysicsThread->RequestAnimationPhases(true);

  if (ioState.mVersionMajor == 0 && ioState.mVersionMinor <= kkdLastRecolouredMinor && mGameOptions != nullptr) {
    for (uint32_t i = 1; i < mNumberOfPlayers && i - 1 < KDGameOptions::kkdgoNumberOfSlots; ++i) {
      const RTSPlayer* const thePlayer = GetPlayer(i);
      if (thePlayer == nullptr) continue;
      mGameOptions->mPlayerSlots[i - 1].mValueD = static_cast<int32_t>(
          KDColorTable::FindColor(thePlayer->mColor.mRed, thePlayer->mColor.mGreen, thePlayer->mColor.mBlue));
    }
  }
  // Campaign progress, the local civilization's name, the objectives, the
  // common media and the scenario manager's start are built later.
  // A loaded game updates its units in the order the saved one did; a file
  // from before that order was kept rebuilds it from the unit list.
  if (theLoaded && ioState.mActiveUnitOrder.mSaved) {
    RestoreActiveUnitSet(ioState.mActiveUnitOrder);
  } else {
    RebuildActiveUnitSet();
  }
  if (mEditorGame) SetNumberOfPlayers(static_cast<uint32_t>(mScenarioPlayerCount));

  mLagStatus = 0;
  mRubbleAmounts = ioState.mRubbleAmounts;
  mTileTerrainMap = ioState.mTileTerrainMap;
  mDamageFactor = DamageFactorFor(theOptions);
  if (theOptions.mGameKind == 0 && !theLoaded) ScaleResourceAmounts(false);
  if (!theLoaded) StartStandingUnitEffects(*this);
  gGameRunning = true;
  // An editor world is not played: a start pass there would fire the
  // script's start triggers, run their effects in the editor and leave
  // them fired, their effects queued and their checks moved on, all of
  // which a save then writes into the scenario.
  // Restoring and relinking the players drew from the synchronized
  // generator; the saved game goes on from the value it was saved with.
  if (theLoaded && gPhysicsThread != nullptr) gPhysicsThread->ReseedWithRestoredValue();
  KDScenarioManager* const theScenario = GetScenarioManager();
  if (theScenario != nullptr && !ioState.mAllSlots) theScenario->RunStartTriggers();
}

void KDWorld::SetUpPlayers(KDGameStateContents& ioState, bool& outCentreCamera) {
  const bool theLoaded = ioState.mIsLoadedGame;
  const KDGameOptions& theOptions = ioState.GetGameOptions();
  for (uint32_t i = 0; i < ioState.GetPlayerCount() && i < kMaxPlayers; ++i) {
    KDPlayer* const thePlayer = ioState.GetPlayer(i);
    SetPlayer(i, thePlayer);
    if (thePlayer == nullptr) continue;
    KDTechTree& theTree = AttachTechTree(*thePlayer);
    // A saved game's tree keeps its restored epochs; a fresh one takes the
    // game's range.
    if (theTree.mIsRestored == 0) theTree.SetEpochs(theOptions.mStartingEpoch, theOptions.mEndingEpoch);
    // The class upgrades are made with the player; the game variant's
    // hit-point factors join them with the variant's upgrade rules.
    // A restored unit knows its tile only by its coordinates: it stands on
    // the tile again before it joins the tile's and the sector's lists.
    // A loaded player's runs come back in bucket order: they stand again
    // as the saved game had them.
    if (theLoaded && ioState.mUnitListOrder.mSaved && i < ioState.mUnitListOrder.mPlayerRuns.size()) {
      thePlayer->RestoreRunOrder(ioState.mUnitListOrder.mPlayerRuns[i]);
    }
    ForEachUnit(*thePlayer, [this, theLoaded](RTSUnit* inUnit) {
      if (theLoaded && mMap != nullptr) inUnit->RefreshTilePointer(*mMap);
      QueueUnit(inUnit, nullptr);
    });
    if (theLoaded) {
      thePlayer->ClearPendingUnits();
      // The saved counts include the units' sight, which every unit adds
      // again once the game is set up: keep only what was explored.
      if (auto* const theMap = dynamic_cast<KDMap*>(mMap); theMap != nullptr) {
        theMap->RestoreVisibilityForPlayer(thePlayer, i == mLocalPlayerIndex);
      }
    } else {
      thePlayer->Update(false, true);
    }
    // A new game researches the civilization's technology outright; a loaded
    // one re-applies its disabled list and lets the player take the
    // civilization again.
    theTree.ApplyAfterRestore(theLoaded, true, !theLoaded, false);
  }
  UpdateUnitLimits(false);
  if (theLoaded) {
    for (uint32_t i = 0; i < ioState.GetPlayerCount(); ++i) {
      KDPlayer* const thePlayer = ioState.GetPlayer(i);
      if (thePlayer == nullptr) continue;
      thePlayer->RepairPointers(ioState.mVersionMajor, ioState.mVersionMinor);
      if (ioState.IsMarkedForHumanTakeOver(i)) {
        outCentreCamera = true;
      } else {
        thePlayer->ClearUnitIndex();
      }
    }
  }
  FlushQueuedUnits();
  // The units were linked player by player: units of one column stand again
  // in the saved game's order.
  if (theLoaded && ioState.mUnitListOrder.mSaved) {
    RestoreUnitListOrder(ioState.mUnitListOrder.mWorld);
    RestoreSectorAndTileOrder(ioState.mUnitListOrder);
  }
  if (theLoaded) {
    // Every unit stands on its tile again: the contacts become the saved ones.
    for (uint32_t i = 0; i < ioState.GetPlayerCount(); ++i) {
      if (KDPlayer* const thePlayer = ioState.GetPlayer(i); thePlayer != nullptr) {
        ForEachUnit(*thePlayer, [](RTSUnit* inUnit) {
          if (KDComplexUnit* const theComplex = static_cast<KDUnit*>(inUnit)->mComplexUnit) {
            theComplex->RelinkCollisionPartners();
          }
        });
      }
    }
  }
  if (ioState.mAllSlots) AddPlaceholderPlayers(ioState);
  for (KDPlayer* thePlayer : ioState.mDiscardedPlayers) {
    thePlayer->RepairPointers(ioState.mVersionMajor, ioState.mVersionMinor);
    // Its units never join the game: none waits for the zones any longer.
    gZoneManager.RemovePendingUnitsOfPlayer(static_cast<int32_t>(thePlayer->GetNumber()));
    delete thePlayer;
  }
  ioState.mDiscardedPlayers.clear();
}

void KDWorld::ReplaceWithHumanPlayer(uint32_t inSlot, uint32_t inMajor, uint32_t inMinor, KDMap* inMap) {
  auto* const theOld = dynamic_cast<KDPlayer*>(GetPlayer(inSlot));
  if (theOld == nullptr) return;
  mPlayerReplacing = true;
  FlushQueuedUnits();
  theOld->Update(false, true);
  auto* const theHuman = new KDHumanPlayer();
  // The players' post-load step joins here with the players' saved records.
  static_cast<void>(inMajor);
  static_cast<void>(inMinor);
  // The record is written and read here and now: in the current version,
  // which the unit records' writer always writes.
  FSMemoryFile theFile(1000, true, 1000);
  if (theOld->Persist(kkdsgMajorVersion, kkdsgMinorVersion, theFile) == keseOK) {
    theFile.Rewind();
    theHuman->Restore(kkdsgMajorVersion, kkdsgMinorVersion, theFile);
  }
  // The old player's units leave their work positions and die silently:
  // the human player's restored units take their places and ids.
  std::vector<RTSUnit*> theUnits;
  ForEachUnit(*theOld, [&theUnits](RTSUnit* inUnit) { theUnits.push_back(inUnit); });
  for (RTSUnit* theUnit : theUnits) {
    auto* const theGameUnit = static_cast<KDUnit*>(theUnit);
    if (KDComplexUnit* const theComplex = theGameUnit->mComplexUnit) theComplex->SetWorkPosition(nullptr);
    theGameUnit->Kill(false, true, true, true, nullptr);
    theOld->ScheduleUnitRemoval(theUnit, true);
  }
  theOld->RemoveScheduledUnits();
  theOld->ClearPendingUnits();
  // Player links move from the old player to the new one with the player
  // links of the players' saved records.
  SetPlayer(inSlot, theHuman);
  KDTechTree& theTree = AttachTechTree(*theHuman);
  ForEachUnit(*theHuman, [this](RTSUnit* inUnit) { QueueUnit(inUnit, nullptr); });
  theHuman->ClearPendingUnits();
  theTree.ApplyAfterRestore(true, true, true, false);
  theHuman->RepairPointers(kkdsgMajorVersion, kkdsgMinorVersion);
  theHuman->ClearUnitIndex();
  static_cast<void>(inMap);
  mPlayerReplacing = false;
}

void KDWorld::AddPlaceholderPlayers(const KDGameStateContents& inState) {
  std::array<bool, kkdAllSlots> theUsed{};
  for (const KDPlayer* thePlayer : inState.mPlayers) {
    if (thePlayer == nullptr) continue;
    for (uint32_t c = 0; c < theUsed.size(); ++c) {
      const KDColor theColor = KDColorTable::GetColor(c);
      if (theColor.mRed == thePlayer->mColor.mRed && theColor.mGreen == thePlayer->mColor.mGreen &&
          theColor.mBlue == thePlayer->mColor.mBlue) {
        theUsed[c] = true;
        break;
      }
    }
  }
  for (uint32_t theSlot = inState.GetPlayerCount(); theSlot <= kkdLastSlot; ++theSlot) {
    if (GetPlayer(theSlot) != nullptr) continue;
    // Its epoch is set with the technology work.
    auto* const thePlayer = new KDComputerPlayer(inState.mComputerPlayerName, theSlot);
    uint32_t theColorIndex = 0;
    while (theColorIndex < theUsed.size() && theUsed[theColorIndex]) ++theColorIndex;
    if (theColorIndex < theUsed.size()) theUsed[theColorIndex] = true;
    const KDColor theColor = KDColorTable::GetColor(theColorIndex);
    thePlayer->SetColor(theColor.mRed, theColor.mGreen, theColor.mBlue);
    for (int32_t r = KDPlayer::kFirstResource; r <= KDPlayer::kLastResource; ++r)
      thePlayer->SetResourceAmount(r, kkdPlaceholderResources);
    SetPlayer(theSlot, thePlayer);
  }
}

void KDWorld::ScaleResourceAmounts(bool inQueued) {
  // The game variant's resource-amount factor and spread join when the
  // variant table carries them; until then amounts stay as placed.
  ScaleResourceAmounts(inQueued, 1.0f, 0);
}

void KDWorld::ScaleResourceAmounts(bool inQueued, float inFactor, int32_t inSpread) {
  const auto Scale = [&](RTSUnit* inUnit) {
    auto* const theUnit = dynamic_cast<KDUnit*>(inUnit);
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr || inUnit->mPlayer != GetPlayer(0)) return;
    const int32_t theType = theUnit->mUnitClass->mResourceType;
    if (theType < 4 || theType > 6) return;
    int32_t theOffset = 0;
    float theDraw = 0.0f;
    if (inSpread > 0 && KDDrawSynchronizedRandom(theDraw))
      theOffset = -inSpread + static_cast<int32_t>(std::floor(theDraw * static_cast<float>(2 * inSpread + 1)));
    const int32_t theAmount =
        static_cast<int32_t>(std::floor(static_cast<float>(theUnit->mResourceAmount) * inFactor + 0.5f)) + theOffset;
    if (theAmount != theUnit->mResourceAmount) theUnit->mResourceAmount = theAmount;
  };
  if (inQueued) {
    for (const auto& [theUnit, theNeighbour] : mQueuedUnits) Scale(theUnit);
  } else if (GetPlayer(0) != nullptr) {
    ForEachUnit(*GetPlayer(0), Scale);
  }
}

void KDWorld::PlaceCameraAtStart(const GE3DPoint& inSaved, bool inCentreOnMap, bool inCentreOnTown) {
  gCameraControl.SetTiltPresetAndReset(KDGetRenderSettings().mCameraView);
  gCameraControl.ResetView();
  if (inCentreOnMap && mMap != nullptr) {
    const float theMiddle = static_cast<float>(mMap->GetWidth()) * 0.5f;
    gCameraControl.CenterOnPoint({theMiddle, theMiddle, 0.0f}, true, true);
  } else {
    gCameraControl.CenterOnPoint(inSaved, false, true);
  }
  if (inCentreOnTown) {
    const KDPlayer* const theLocal = GetLocalPlayer();
    const RTSUnit* const theFirst = theLocal != nullptr ? theLocal->GetFirstUnit() : nullptr;
    if (theFirst != nullptr && theFirst->mTileX != kRTSOffMap) {
      gCameraControl.CenterOnPoint(
          {static_cast<float>(theFirst->mTileX), static_cast<float>(theFirst->mTileY), 0.0f}, true, true);
    }
  }
  gCameraControl.FinishMove();
  // The view goes there now, not only at the first tick: a game held for
  // its briefing, or one whose machines wait for their first turn, would
  // otherwise be drawn where the view looked before (the map's corner in a
  // program just started). The first tick still finds the move to finish,
  // so that it steps the camera as it always did.
  gCameraControl.Update(0.0f);
  gCameraControl.FinishMove();
}

void KDSetGameVariantFor(const KDGameOptions& inOptions) {
  KDUpgradeVariant theVariant;
  if (inOptions.mGameVariant >= 0 && static_cast<uint32_t>(inOptions.mGameVariant) < KDGameVariant::GetCount()) {
    theVariant.mVariant = KDGetGameVariant(inOptions.mGameVariant);
    if (theVariant.mVariant != nullptr) {
      theVariant.mTurnFactor = theVariant.mVariant->GetTurnFactor();
      theVariant.mAccelerationFactor = theVariant.mVariant->GetAccelerationFactor();
    }
  }
  KDUnitClassUpgrade::SetGameVariant(theVariant);
}

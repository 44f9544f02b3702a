// Loading a whole game on the pre-loading thread, away from the interface
// and the simulation.
#include <memory>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ts/TSThread.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/preloading/KDDataPreLoading.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Load texts of the loading screen (gResource string numbers).
constexpr uint32_t kLoadTextStarting = 30291;
constexpr uint32_t kLoadTextSettingUp = 30294;
constexpr uint32_t kLoadTextDone = 30296;
/// The same when more than one machine plays.
constexpr uint32_t kLoadTextNetworkDone = 30606;
/// The set-up kinds whose load replaces the players.
constexpr int32_t kGameKindScenario = 1;
constexpr int32_t kGameKindSavedGame = 2;
constexpr int32_t kGameKindCampaignScenario = 4;
/// The priority the thread loads a game at.
constexpr int32_t kLoadPriority = 1;

}  // namespace

void KDDataPreLoading::LoadGame(void* inHeldMediaSets, uint32_t inReplace) {
  KDGameOptions theOptions;
  theOptions.Copy(KDGetWorldSetupOptions());
  const int32_t thePriority = mThread->GetPriority();
  mThread->SetPriority(kLoadPriority);
  KDPreloadSetLoadPercent(0.0f);
  KDPreloadSetLoadText(kLoadTextStarting);
  // The media sets the loading screen held are this request's to release.
  std::unique_ptr<KDHeldMediaSets> theHandedSets(static_cast<KDHeldMediaSets*>(inHeldMediaSets));
  if (theHandedSets == nullptr && inReplace == 0) KDLoadSharedMedia();
  // A scenario, saved game or campaign scenario replaces the players: what
  // their units use stays loaded until the new game is in place.
  KDHeldMediaSets theHeld;
  const bool theHolds = theOptions.mGameKind == kGameKindScenario || theOptions.mGameKind == kGameKindSavedGame ||
                        theOptions.mGameKind == kGameKindCampaignScenario;
  if (theHolds) {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    if (theLock != nullptr) theLock->ReadLock();
    gWorld.HoldUnitMedia(theHeld);
    if (theLock != nullptr) theLock->ReadUnlock();
  }
  const bool theLoaded = OpenGame(theOptions, inReplace);
  if (theHolds) gWorld.ReleaseHeldUnitMedia(theHeld);
  if (theHandedSets != nullptr) {
    for (KDUpgradeMediaSet& theSet : *theHandedSets) KDPlayer::ReleaseMediaSet(theSet);
    theHandedSets.reset();
  }
  if (theLoaded) {
    // A game among machines says so on the loading screen.
    KDPreloadSetLoadText(gCommunications != nullptr && gCommunications->mGameRunning ? kLoadTextNetworkDone : kLoadTextDone);
    KDPreloadSetLoadPercent(1.0f);
  }
  mThread->SetPriority(thePriority);
}

void KDDataPreLoading::ReleaseSceneBeforeClear() {
  // The frame the graphics thread filled points at the running game's
  // models and draws them without the world lock: the scene is released on
  // that thread, after the frame it may be drawing, before the world clears
  // and lets go of its media. Nothing is filled again until the new game
  // makes its scene.
  if (gGraphicsThread == nullptr) return;
  gGraphicsThread->PostReleaseGameScene();
  gGraphicsThread->WaitForQueue(false);
}

void KDDataPreLoading::RestoreSceneAfterFailedOpen() {
  // The scene fills from whatever the world holds, the running game's when
  // nothing was cleared.
  if (gGraphicsThread != nullptr) gGraphicsThread->PostCreateGameScene();
}

bool KDDataPreLoading::OpenGame(const KDGameOptions& inOptions, uint32_t inReplace) {
  if (const GameLoader theLoader = sGameLoader.load(); theLoader != nullptr && inReplace == 0) {
    // The interface opens the game and answers the host; the loading
    // screen it opened is drawn meanwhile. Opening clears the world.
    ReleaseSceneBeforeClear();
    const bool theOpened = theLoader();
    if (!theOpened) RestoreSceneAfterFailedOpen();
    return theOpened;
  }
  UWideString theError;
  if (!gGameState.Open(inOptions, theError)) {
    // What was prepared is let go; the person reads why in the log until
    // the loading screen can show a message box.
    gGameState.Reset();
    ESDebugOut("KDDataPreLoading: the game could not be loaded: %s\n", theError.ToUTF8().c_str());
    return false;
  }
  // The layers must let go of the running game before the world does.
  ReleaseSceneBeforeClear();
  if (inReplace == 1) {
    if (gGraphicsThread != nullptr) {
      gGraphicsThread->PostLetterboxOut(0);
      gGraphicsThread->WaitForQueue(false);
    }
    TSReadWriteLock* const theLock = gWorld.GetLock();
    if (theLock != nullptr) theLock->WriteLock();
    gWorld.Clear();
    if (gPhysicsThread != nullptr) gPhysicsThread->ClearServerMessageQueue();
    if (theLock != nullptr) theLock->WriteUnlock();
  }
  KDPreloadSetLoadPercent(0.6f);
  KDPreloadSetLoadText(kLoadTextSettingUp);
  gGameState.MoveIntoWorld();
  if (gGraphicsThread != nullptr) {
    gGraphicsThread->StartDrawing();
    while (gGraphicsThread->GetDrawingStopped()) std::this_thread::yield();
  }
  return true;
}

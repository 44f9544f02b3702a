// Loading a whole game on the pre-loading thread, away from the interface
// and the simulation.
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ts/TSThread.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/preloading/KDDataPreLoading.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Load texts of the loading screen (gResource string numbers).
constexpr uint32_t kLoadTextStarting = 30291;
constexpr uint32_t kLoadTextSettingUp = 30294;
constexpr uint32_t kLoadTextDone = 30296;
/// The priority the thread loads a game at.
constexpr int32_t kLoadPriority = 1;

}  // namespace

void KDDataPreLoading::LoadGame(void* /*inHeldMediaSets*/, uint32_t inReplace) {
  KDGameOptions theOptions;
  theOptions.Copy(KDGetWorldSetupOptions());
  const int32_t thePriority = mThread->GetPriority();
  mThread->SetPriority(kLoadPriority);
  KDPreloadSetLoadPercent(0.0f);
  KDPreloadSetLoadText(kLoadTextStarting);

  if (const GameLoader theLoader = sGameLoader.load(); theLoader != nullptr && inReplace == 0) {
    // The interface opens the game and answers the host; the loading
    // screen it opened is drawn meanwhile.
    if (theLoader()) {
      KDPreloadSetLoadText(kLoadTextDone);
      KDPreloadSetLoadPercent(1.0f);
    }
    mThread->SetPriority(thePriority);
    return;
  }
  UWideString theError;
  const bool thePrepared = gGameState.Open(theOptions, theError);
  if (thePrepared) {
    if (inReplace == 1) {
      // The layers must let go of the running game before the world does.
      if (gGraphicsThread != nullptr) {
        gGraphicsThread->PostReleaseGameScene();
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
    KDPreloadSetLoadText(kLoadTextDone);
    KDPreloadSetLoadPercent(1.0f);
  } else {
    // What was prepared is let go; the person reads why in the log until
    // the loading screen can show a message box.
    gGameState.Reset();
    ESDebugOut("KDDataPreLoading: the game could not be loaded: %s\n", theError.ToUTF8().c_str());
  }
  mThread->SetPriority(thePriority);
}

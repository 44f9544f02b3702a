// The game state's holding of a prepared game: start values, reset, detach
// and the replacement of the objects the saved-game reader restores.
#include "kadrel/persistent/KDGameState.h"

#include "kadrel/graphics/KDFXManager.h"

#include "engine/fs/FSPersistent.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDPCalamityHelper.h"
#include "kadrel/player/KDPlayer.h"

KDGameState gGameState;

namespace {
template <typename T>
void DeleteHeld(T*& ioObject) {
  delete ioObject;
  ioObject = nullptr;
}

}  // namespace

template <typename T, typename U>
void KDGameState::ReplaceHeld(T*& ioHeld, U* inObject) {
  if (ioHeld == inObject) return;
  // A replaced object may not stay listed for repair after it is gone (a
  // file that holds a section twice).
  std::erase_if(mPendingObjects, [&](const auto& inEntry) { return inEntry.first == ioHeld && !inEntry.second; });
  delete ioHeld;
  ioHeld = inObject;
}

KDGameState::KDGameState() = default;

KDGameState::~KDGameState() { Reset(); }

void KDGameState::ForgetHeldManagers() {
  mMap = nullptr;
  mScenarioManager = nullptr;
  mEnvironmentManager = nullptr;
  mZoneManager = nullptr;
  mTerrainEffectManager = nullptr;
  mEffectManager = nullptr;
  mFXManager = nullptr;
  mCalamityHelper = nullptr;
}

void KDGameState::Initialize() {
  ForgetHeldManagers();
  mCameraPosition = GE3DPoint();
  mExtraFactor = 1.0f;
  mTimeOfDay = 0.25f;
  mGameSpeed = 1.0f;
  mNightFall = 0.0f;
  mLocalPlayerIndex = 0;
  mGameSeed = 0;
  mVersionMajor = mVersionMinor = 0;
  mScenarioPlayerCount = 3;
  mCounterA = 0;
  mCounterB = 0;
  mIsLoadedGame = false;
  mAllSlots = false;
  mComputerPlayerFlag = true;
  mExploredMap = false;
  mTickSkip = false;
  mInterfaceFlag1 = mInterfaceFlag2 = true;
  mTeams.clear();
  mDiscardedPlayers.clear();
  mHumanTakeOver.clear();
  mSeatRenamed = false;
  mWorldValues = KDPWorldValues();
  mHasWorldValues = false;
  mPlayerCount = 0;
  mChecksum = ESChecksum(false);
  mComputerPlayerName = KDGetString(kkdComputerPlayerName);
}

void KDGameState::Reset() {
  mRandomMapPlacement.reset();
  DeleteHeld(mMap);
  DeleteHeld(mScenarioManager);
  DeleteHeld(mEffectManager);
  DeleteHeld(mFXManager);
  DeleteHeld(mCalamityHelper);
  DeleteHeld(mEnvironmentManager);
  DeleteHeld(mTerrainEffectManager);
  DeleteHeld(mZoneManager);
  // Owned pending objects and discarded players are deleted too: nothing
  // else would ever free them once the lists are emptied.
  for (auto& [theObject, theOwned] : mPendingObjects) {
    if (theOwned) delete theObject;
  }
  mPendingObjects.clear();
  mRubbleAmounts.clear();
  mActiveUnitOrder = KDActiveUnitOrder();
  mUnitListOrder = KDUnitListOrder();
  mAnalysisBacklog = KDAIAnalysisBacklog();
  mAnalysisBacklogSaved = false;
  mPathWatch = KDPathWatch();
  mPathWatchSaved = false;
  mWind = RTSWindState();
  mWindSaved = false;
  mAISchedule = KDAISchedule();
  mAIScheduleSaved = false;
  mGatherCounts.clear();
  mGatherCountsSaved = false;
  mTileTerrainMap.clear();
  for (KDPlayer* thePlayer : mPlayers) delete thePlayer;
  mPlayers.clear();
  for (KDPlayer* thePlayer : mDiscardedPlayers) delete thePlayer;
  mDiscardedPlayers.clear();
  Initialize();
  Detach();
}

void KDGameState::Detach() {
  ForgetHeldManagers();
  mPlayers.clear();
  mHumanTakeOver.clear();
}

void KDGameState::SetCalamityHelper(KDPCalamityHelper* inHelper) {
  // The calamity list holds no calamities of its own yet; releasing them
  // belongs to the calamity manager when it exists.
  ReplaceHeld(mCalamityHelper, static_cast<FSPersistent*>(inHelper));
}
void KDGameState::SetEnvironmentManager(FSPersistent* inManager) { ReplaceHeld(mEnvironmentManager, inManager); }
void KDGameState::SetZoneManager(FSPersistent* inManager) { ReplaceHeld(mZoneManager, inManager); }
void KDGameState::SetTerrainEffectManager(FSPersistent* inManager) { ReplaceHeld(mTerrainEffectManager, inManager); }
void KDGameState::SetScenarioManager(FSPersistent* inManager) { ReplaceHeld(mScenarioManager, inManager); }
void KDGameState::SetEffectManager(FSPersistent* inManager) { ReplaceHeld(mEffectManager, inManager); }
void KDGameState::SetFXManager(KDFXManager* inManager) {
  if (mFXManager == inManager) return;
  delete mFXManager;
  mFXManager = inManager;
}
void KDGameState::SetMap(KDMap* inMap) { ReplaceHeld(mMap, inMap); }

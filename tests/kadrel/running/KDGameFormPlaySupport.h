// Support of the running games played through the game form as a person
// plays them: the pixel of a map point, one gesture as the interface loop
// runs it, the turns that carry what the form's actions sent, and this
// machine's seat for the length of a play.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GEViewport.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UITypes.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

/// The pixel of a map point in the game view.
inline UIPoint KDMapPixel(float inX, float inY) {
  GE2DPoint thePixel;
  KDRenderObject::GetGameViewport().ConvertWorldToPixel({inX, inY, 0.0f}, thePixel);
  return {thePixel.x, thePixel.y};
}

/// A press and release as the interface loop runs them: the form's mouse
/// handling and pass under the world read lock, then the queued actions
/// under the write lock.
inline void KDFormGesture(KDUIFMainGame& ioForm, uint32_t inButton, const UIPoint& inFrom, const UIPoint& inTo) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  ioForm.MouseDown(inFrom, inButton);
  ioForm.MouseUp(inTo, inButton);
  ioForm.Update();
  theLock->ReadUnlock();
  theLock->WriteLock();
  ioForm.GetLassoAction().Perform();
  ioForm.GetMouseClickAction().Perform();
  theLock->WriteUnlock();
}

/// The turns of a game played through the form, at inTickRate ticks a
/// second: what the form's actions sent waits in mOutbox for the next
/// inStepTurns turns, which carry it and run.
class KDFormTurns {
 public:
  KDFormTurns(uint8_t inTickRate, uint32_t inStepTurns, KDTurnChecksums& ioChecksums)
      : mTickRate(inTickRate), mStepTurns(inStepTurns), mChecksums(ioChecksums) {}
  /// inCount turns, the messages in the first.
  void Queue(uint32_t inCount, std::vector<NEMessage*> inFirstTurn) const {
    KDQueueTurns(inCount, mTickRate, [&inFirstTurn](uint32_t inTurn) {
      return inTurn == 0 ? inFirstTurn : std::vector<NEMessage*>{};
    });
  }
  /// Opens a new two-player game on a small sample map from inSeed, runs
  /// inSetupTurns empty turns, then one that carries inPlace (the game's
  /// units, as a scenario places them). False when the game did not open;
  /// ioTurns is the turns run.
  bool StartGame(uint32_t inSeed, uint32_t inSetupTurns, NEMessage* inPlace, uint32_t& ioTurns) {
    gGameState.mSessionSeed = inSeed;
    KDGameOptions theOptions = KDNewGameOptions(2);
    theOptions.mMapSize = 1;
    UWideString theError;
    if (!gGameState.StartGame(theOptions, theError) || gPhysicsThread == nullptr || gCommunications == nullptr) {
      inPlace->Dereference();
      return false;
    }
    gPhysicsThread->PostAndWait(kKDPhysicsReset);
    gPhysicsThread->SeedRandom(gWorld.mGameSeed);
    mChecksums.Listen();
    Queue(inSetupTurns, {});
    Queue(1, {inPlace});
    ioTurns = inSetupTurns + 1;
    mChecksums.RunUntil(ioTurns);
    return true;
  }
  /// Sends what the actions sent in the next turns and runs them.
  void Deliver(uint32_t& ioTurns) {
    std::vector<NEMessage*> theInputs;
    theInputs.swap(mOutbox);
    Queue(mStepTurns, theInputs);
    ioTurns += mStepTurns;
    mChecksums.RunUntil(ioTurns);
  }
  std::vector<NEMessage*> mOutbox;

 private:
  uint8_t mTickRate;
  uint32_t mStepTurns;
  KDTurnChecksums& mChecksums;
};

/// This machine's seat while a play lasts: player 1 is local; what the
/// form's actions send reaches the communications object as its local input
/// from inOwnerID (the types noted in ioSent, the messages kept for the
/// turns); the view looks straight down on the map point (inX, inY) from
/// inHeight, while the game's camera drives a viewport of its own (it sets
/// the clipping distances of the one it drives each tick, for its own lower
/// view); and the keyboard is one of its own. All is put back at the end.
class KDFormSeat {
 public:
  KDFormSeat(uint8_t inOwnerID, std::vector<uint8_t>& ioSent, KDFormTurns& ioTurns, float inX, float inY,
             float inHeight)
      : mSavedLocal(gWorld.mLocalPlayerIndex), mViewport(KDRenderObject::GetGameViewport()),
        mSavedViewport(mViewport), mSavedKeyboard(gISKeyboard) {
    KDGetCommunicationsLink().mSendToAll = [inOwnerID, &ioSent, &ioTurns](KDMessage* inMessage) {
      inMessage->mSource = inOwnerID;
      gCommunications->StampLocalInput(*inMessage);
      ioSent.push_back(inMessage->mType);
      ioTurns.mOutbox.push_back(inMessage);
    };
    gWorld.mLocalPlayerIndex = 1;
    KDLookStraightDown(inX, inY, inHeight);
    mViewport.SetFrontClippingDistance(1.0f);
    mViewport.SetRearClippingDistance(1000.0f);
    mCameraViewport = mViewport;
    gCameraControl.SetViewport(&mCameraViewport);
    gISKeyboard = &mKeyboard;
    mKeyboard.StartThread();
  }
  ~KDFormSeat() {
    gISKeyboard = mSavedKeyboard;
    gCameraControl.SetViewport(nullptr);
    mViewport = mSavedViewport;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    KDGetCommunicationsLink().mSendToAll = nullptr;
  }
  KDFormSeat(const KDFormSeat&) = delete;
  KDFormSeat& operator=(const KDFormSeat&) = delete;
  ISKeyboard& Keyboard() { return mKeyboard; }

 private:
  int32_t mSavedLocal;
  GEViewport& mViewport;
  GEViewport mSavedViewport;
  GEViewport mCameraViewport;
  ISKeyboard* mSavedKeyboard;
  ISKeyboard mKeyboard;
};

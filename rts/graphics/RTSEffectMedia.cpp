// The media of effect definitions: the model, texture and sound a node
// names, loaded by the first user of the tree and released by the last.
#include <algorithm>
#include <iterator>
#include <map>

#include "engine/ge/GEModel.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ts/TSCriticalSection.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/sounds/RTSLoadingWait.h"
#include "rts/sounds/RTSSound.h"
#include "rts/sounds/RTSSoundManager.h"

// Guards the use counts and loading flags of all nodes with one lock, while the media themselves
// are loaded outside it. LoadData and UnloadData walk the tree from a node down to its children
// and count uses per node; the step from 0 to 1 loads that node's media, the step from 1 to 0
// releases them. Each LoadData therefore needs one matching UnloadData on the same node.
TSCriticalSection gEffectDataLock;


int32_t RTSEffect::GetDataUseCount() const {
  TSCriticalSectionGuard theGuard(gEffectDataLock);
  return mDataUseCount;
}

void RTSEffect::LoadOwnData(GEModelManager* inModels, GETextureManager* inTextures, RTSSoundManager* inSounds,
                            SESoundManager* inSoundManager, bool inLoadFlag) {
  // A medium that does not load stays null; that is not an error.
  if (!mModelName.IsEmpty() && mHasModel != 0 && inModels != nullptr)
    mModel = inModels->LoadModel(UWideString("models\\") + mModelName, std::map<uint32_t, int32_t>{}, false,
                                 inLoadFlag);
  if (!mSoundName.IsEmpty() && mHasSound != 0 && inSounds != nullptr) {
    // The sound gets a reference of its own here as well as its sample; UnloadOwnData gives back
    // both.
    if (RTSSound* theSound = inSounds->GetSound(mSoundName)) {
      theSound->Reference();
      mSound = theSound;
      mSound->AcquireSample(inSoundManager);
    }
  }
  if (!mTextureName.IsEmpty() && inTextures != nullptr) {
    GETextureDescription theDescription;
    theDescription.mFormat = 1;
    theDescription.mBitDepth = 16;
    theDescription.mQualityLevel = 0;
    const uint8_t theSwitches[4] = {0, 1, 1, 0};
    std::copy(std::begin(theSwitches), std::end(theSwitches), std::begin(theDescription.mSwitches));
    mTexture = inTextures->LoadTexture(UWideString("textures\\") + mTextureName, theDescription, inLoadFlag);
  }
}

void RTSEffect::UnloadOwnData(SESoundManager* inSoundManager) {
  if (mModel != nullptr) mModel->Dereference();
  mModel = nullptr;
  if (mSound != nullptr) {
    // The sample goes back before the reference, because the sound may not outlive its last
    // reference.
    mSound->ReleaseSample(inSoundManager);
    mSound->Release();
  }
  mSound = nullptr;
  if (mTexture != nullptr) mTexture->Dereference();
  mTexture = nullptr;
}

int RTSEffect::LoadData(GEModelManager* inModels, GETextureManager* inTextures, RTSSoundManager* inSounds,
                        SESoundManager* inSoundManager, bool inLoadFlag) {
  gEffectDataLock.Enter();
  if (mDataUseCount != 0) {
    // The use is counted before the wait, so an unload by the first user only takes the count from
    // 2 to 1 and the media stay for this caller.
    ++mDataUseCount;
    gEffectDataLock.Leave();
    RTSWaitWhileLoading(gEffectDataLock, mDataLoading);
  } else {
    mDataUseCount = 1;
    // The flag is raised under the same lock as the count, so whoever sees a count above 0 also
    // sees that loading is still under way. The lock is then left, so that a slow load does not
    // hold up other nodes.
    mDataLoading = 1;
    gEffectDataLock.Leave();
    LoadOwnData(inModels, inTextures, inSounds, inSoundManager, inLoadFlag);
    gEffectDataLock.Enter();
    mDataLoading = 0;
    gEffectDataLock.Leave();
  }
  for (RTSEffect* theChild : mChildren) {
    const int theResult = theChild->LoadData(inModels, inTextures, inSounds, inSoundManager, inLoadFlag);
    if (theResult != kRTSResultOK) return theResult;
  }
  return kRTSResultOK;
}

int RTSEffect::UnloadData(GEModelManager* inModels, GETextureManager* inTextures, RTSSoundManager* inSounds,
                          SESoundManager* inSoundManager) {
  // Media that another thread is still loading must be complete before the count can lead to their
  // release.
  RTSWaitWhileLoading(gEffectDataLock, mDataLoading);
  gEffectDataLock.Enter();
  if (mDataUseCount == 1) {
    mDataUseCount = 0;
    // Release happens inside the lock, so a new first user cannot start loading into the same
    // pointers meanwhile. A count of 0 falls through both branches and changes nothing.
    UnloadOwnData(inSoundManager);
  } else if (mDataUseCount > 1) {
    --mDataUseCount;
  }
  gEffectDataLock.Leave();
  for (RTSEffect* theChild : mChildren) {
    const int theResult = theChild->UnloadData(inModels, inTextures, inSounds, inSoundManager);
    if (theResult != kRTSResultOK) return theResult;
  }
  return kRTSResultOK;
}

// Interface effect instances: their media use, children and placement.
#include "kadrel/graphics/KDUIEffectInstance.h"

#include "engine/ge/GEModelManager.h"
#include "engine/ge/GETextureManager.h"
#include "engine/se/SESoundManager.h"
#include "engine/ui/UIControl.h"
#include "kadrel/graphics/KDFXEffectCreator.h"
#include "kadrel/graphics/KDFXManager.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/sounds/RTSSoundManager.h"

KDUIEffectInstance::KDUIEffectInstance(KDFXManager* inManager, int32_t inEffectNumber, RTSEffect* inDefinition,
                                       const GE3DPoint& inPoint, const GEVector& inVelocity,
                                       KDFXEffectCreator* inModel, UIControl* inControl, float inScale,
                                       float inTimeScale, int32_t inAttachIndex)
    : RTSEffectInstance(inManager),
      mUIManager(inManager),
      mModel(inModel),
      mControl(inControl),
      mAttachIndex(inAttachIndex) {
  if (inDefinition == nullptr) return;
  // The manager's callers hold the definition's media as well; this use is
  // the instance's own, so that the media outlive a caller that lets go
  // while the effect still plays.
  inDefinition->LoadData(gModelManager, gTextureManager, gSoundDefinitionManager, gSoundManager, true);
  mMediaDefinition = inDefinition;
  Start(inEffectNumber, inDefinition, inPoint, inVelocity, inScale, inTimeScale);
  GE3DPoint thePlace = mBasePosition;
  GetAttachmentPoint(0, thePlace);
  mBasePosition = thePlace;
  mPosition = thePlace;
}

KDUIEffectInstance::~KDUIEffectInstance() {
  // An instance dropped without Release still gives its media use back.
  if (mMediaDefinition != nullptr) {
    mMediaDefinition->UnloadData(gModelManager, gTextureManager, gSoundDefinitionManager, gSoundManager);
    mMediaDefinition = nullptr;
  }
}

void KDUIEffectInstance::ReleaseResources() {
  if (mMediaDefinition != nullptr) {
    mMediaDefinition->UnloadData(gModelManager, gTextureManager, gSoundDefinitionManager, gSoundManager);
    mMediaDefinition = nullptr;
  }
  RTSEffectInstance::ReleaseResources();
}

void KDUIEffectInstance::SpawnChild(uint32_t inChild, float inScale, const GEVector& inVelocity) {
  RTSEffect* const theChild = mDefinition != nullptr ? mDefinition->GetChild(inChild) : nullptr;
  if (mUIManager == nullptr || theChild == nullptr) return;
  mUIManager->AddUIEffectInstance(mEffectNumber, mPackage, theChild, mModel, mControl, mPosition, inVelocity,
                                  mAttachIndex, inScale * mScale, 1.0f, true);
}

const RTSEffectCamera& KDUIEffectInstance::GetViewport() const {
  static const RTSEffectCamera sNone;
  return mUIManager != nullptr ? mUIManager->mInterfaceCamera : sNone;
}

bool KDUIEffectInstance::GetAttachmentPoint(int inWhich, GE3DPoint& outPoint) const {
  if (mModel != nullptr && inWhich == 0) {
    if (!mModel->GetAttachPoint(mAttachIndex, outPoint)) outPoint = mBasePosition;
    return true;
  }
  if (mControl != nullptr) {
    // The control's place on the window as a point of the menu scene: the
    // window's centre is the origin, x to the right, z upward.
    const UIRectangle& theRectangle = mControl->GetRectangle();
    const RTSEffectCamera& theCamera = GetViewport();
    outPoint = GE3DPoint(theRectangle.mLeft - theCamera.mHalfWidth, 0.0f, theCamera.mHalfHeight - theRectangle.mTop);
    return true;
  }
  outPoint = mBasePosition;
  return true;
}

// What the game form's tests share: the form's record, a game view of
// 1024 x 768 looking straight down on a map point, a picker that answers
// one chosen unit, and the fixture of a game form on the order fixture's
// 32-tile map with the sent messages recorded.
#pragma once

#include <memory>
#include <vector>

#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/units/KDUnit.h"
#include "tests/kadrel/communications/KDOrderMessagesFixture.h"

/// The game form's record: form 11.
inline UIFormRecord KDGameFormRecord() {
  UIFormRecord theRecord;
  theRecord.mID = 11;
  theRecord.mName = "Game";
  return theRecord;
}

/// The game view looks straight down on (inX, inY) from inHeight.
inline void KDLookStraightDown(float inX, float inY, float inHeight) {
  GEViewport& theViewport = KDRenderObject::GetGameViewport();
  theViewport.SetViewRectangle({0, 0, 1024, 768});
  theViewport.SetAspectRatio(1024.0f / 768.0f);
  UMMatrix theCamera;
  theCamera(2, 2) = -1.0f;
  theCamera(3, 0) = inX;
  theCamera(3, 1) = inY;
  theCamera(3, 2) = inHeight;
  theViewport.SetCamera(theCamera);
}

/// A picker that answers one chosen unit (a reference for the caller), or none.
class KDOnePicker : public KDUnitPicker {
 public:
  KDUnit* GetPickedUnit(const GE2DPoint&, bool, int32_t, bool) override {
    if (mUnit != nullptr) mUnit->Reference();
    return mUnit;
  }
  KDUnit* mUnit = nullptr;
};

/// The game form, current on a 1024 x 768 manager, over the order
/// fixture's map seen from above (16, 16); player 1 is local and hostile
/// to player 2; what the form sends is kept in mSent.
class KDGameFormFixture : public KDOrderMessagesFixture {
 protected:
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    mSavedLocal = gWorld.mLocalPlayerIndex;
    gWorld.mLocalPlayerIndex = 1;
    mSavedViewport = KDRenderObject::GetGameViewport();
    KDLookStraightDown(16.0f, 16.0f, 30.0f);
    mSavedPicker = gUnitPicker;
    gUnitPicker = &mPicker;
    KDGetCommunicationsLink().mSendToAll = [this](KDMessage* inMessage) { mSent.push_back(inMessage); };
    KDGetCommunicationsLink().mGameAlreadyPaused = [this] { return mPaused; };
    mManager = std::make_unique<UIManager>(&mRasterizer, nullptr, 1024, 768, nullptr, 0);
    mForm = std::make_unique<KDUIFMainGame>(mManager.get(), KDGameFormRecord());
    mManager->Push(mForm.get(), false);
    mLand->mTerrainPassable.fill(1);
    mOwner->mStance[mEnemy->GetNumber()] = 1;
  }
  void TearDown() override {
    mForm.reset();
    mManager.reset();
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    KDGetCommunicationsLink().mSendToAll = nullptr;
    KDGetCommunicationsLink().mGameAlreadyPaused = nullptr;
    gUnitPicker = mSavedPicker;
    KDRenderObject::GetGameViewport() = mSavedViewport;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    KDOrderMessagesFixture::TearDown();
  }

  GERecordingRasterizer mRasterizer;
  std::unique_ptr<UIManager> mManager;
  KDOnePicker mPicker;
  KDUnitPicker* mSavedPicker = nullptr;
  GEViewport mSavedViewport;
  int32_t mSavedLocal = -1;
  bool mPaused = false;
  std::vector<KDMessage*> mSent;
  std::unique_ptr<KDUIFMainGame> mForm;
};

// A drawn record takes its model, texture, player-colour pass and pose from
// the loaded media of its descriptor's animation slot.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ge/GEModel.h"
#include "engine/ge/GETexture.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

/// A model of one triangle rising to inHeight, with inFrames frames.
GEModel* MakeLookModel(float inHeight, uint32_t inFrames) {
  GEModelNodeData theNode;
  theNode.mName = UWideString("body");
  // One matrix for each frame, so the node's list is as long as the frame count given to Build
  // below.
  theNode.mTransformations.assign(inFrames, UMMatrix{});
  theNode.mVertices = {GEModelVertex{UMVector3{0, 0, 0}, UMVector3{0, 0, 1}, UMVector2{}},
                       GEModelVertex{UMVector3{1, 0, 0}, UMVector3{0, 0, 1}, UMVector2{}},
                       GEModelVertex{UMVector3{0, 0, inHeight}, UMVector3{0, 0, 1}, UMVector2{}}};
  theNode.mTriangles = {GEModelTriangle{{0, 1, 2}, 0}};
  // The box's top and the third vertex both lie at inHeight, so a height taken from either gives
  // the figure the tests expect.
  theNode.mBox = GEModelBox{UMVector3{0, 0, 0}, UMVector3{1, 0, inHeight}};
  auto* theModel = new GEModel();
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot stand
  // in a function that returns one.
  EXPECT_EQ(theModel->Build(UWideString("look"), inFrames, {}, {theNode}), keseOK);
  return theModel;
}

// Gives each test a descriptor with media in slots 0 and 1 only. The two differ in model height
// and texture, so a record shows which slot it was filled from.
class KDRenderObjectLook : public ::testing::Test {
 protected:
  void SetUp() override {
    mDescriptor = new RTSUnitDescriptor();
    mDescriptor->mPlayerColorMode = 2;
    Load(0, 1.5f, "standing");
    Load(1, 2.5f, "walking");
    // A frame dropped at load shows the frame before it.
    mDescriptor->mAnimationMedia[1].mModelData->mFrameMap[3] = -1;
  }
  // The model is released before the model data through which it is reached. The pointers are
  // cleared so that the descriptor holds none to released media when its own reference goes.
  void TearDown() override {
    for (auto& theMedia : mDescriptor->mAnimationMedia) {
      if (theMedia.mModelData == nullptr) continue;
      theMedia.mModelData->mModels[0]->Dereference();
      theMedia.mModelData->Dereference();
      theMedia.mModelData = nullptr;
      theMedia.mTexture->Dereference();
      theMedia.mTexture = nullptr;
    }
    mDescriptor->Dereference();
  }
  // Sets no frame map, yet the tests expect slot 0 to show frame 5 as 5: they rely on new model
  // data mapping a frame to itself.
  void Load(uint32_t inSlot, float inHeight, const char* inTexture) {
    auto* theData = new RTSUnitDescriptor::UnitDescModelData();
    theData->mModels[0] = MakeLookModel(inHeight, 8);
    mDescriptor->mAnimationMedia[inSlot].mModelData = theData;
    mDescriptor->mAnimationMedia[inSlot].mTexture =
        new GETexture(UWideString(inTexture), GETextureDescription{}, std::vector<unsigned char>(4, 255));
  }
  RTSUnitDescriptor* mDescriptor = nullptr;
};

TEST_F(KDRenderObjectLook, TheSlotsModelTextureAndPoseOrSlotZerosWhenTheSlotHasNone) {
  struct Case {
    uint32_t mSlot;
    uint32_t mFrame;
    uint32_t mShownSlot;
    uint32_t mShownFrame;
  };
  // In turn: a loaded slot, a dropped frame (3 shows 2), and two slots that fall back to slot 0.
  // The fallback keeps the requested frame, so slot 7 at frame 5 shows slot 0 at frame 5.
  for (const Case& c : {Case{1, 2, 1, 2}, Case{1, 3, 1, 2}, Case{7, 5, 0, 5}, Case{40, 1, 0, 1}}) {
    RTSUnitParameters theRecord;
    KDRenderObject::FillVariantLook(mDescriptor, c.mSlot, c.mFrame, theRecord);
    // Looked up by the shown slot, since the requested one may have no model data to follow.
    const auto& theShown = mDescriptor->mAnimationMedia[c.mShownSlot];
    EXPECT_EQ(theRecord.mLook.mModel, theShown.mModelData->mModels[0]) << c.mSlot;
    EXPECT_EQ(theRecord.mLook.mTexture, theShown.mTexture) << c.mSlot;
    EXPECT_FLOAT_EQ(theRecord.mLook.mModelHeight, c.mShownSlot == 1 ? 2.5f : 1.5f) << c.mSlot;
    EXPECT_EQ(theRecord.mLook.mPassMode, 2u);
    EXPECT_EQ(theRecord.mAnimation, c.mShownFrame) << c.mSlot << " " << c.mFrame;
    // Both pose frames are the same, so a dropped frame must be replaced in both.
    EXPECT_EQ(theRecord.mNextAnimation, c.mShownFrame);
  }
}

TEST_F(KDRenderObjectLook, WithoutLoadedMediaTheLookKeepsNoModel) {
  RTSUnitParameters theRecord;
  KDRenderObject::FillVariantLook(nullptr, 0, 0, theRecord);
  EXPECT_EQ(theRecord.mLook.mModel, nullptr);
  auto* theUnloaded = new RTSUnitDescriptor();
  KDRenderObject::FillVariantLook(theUnloaded, 0, 0, theRecord);
  EXPECT_EQ(theRecord.mLook.mModel, nullptr);
  EXPECT_EQ(theRecord.mLook.mTexture, nullptr);
  theUnloaded->Dereference();
}

TEST(KDRenderDying, TheDyingStepIsTheEighthPowerOfHowFarTheUnitHasGone) {
  struct Case {
    int32_t mRemaining, mDuration;
    float mStep;
  };
  // Half way gives 0.5 to the eighth power, 1/256 = 0.00390625. With 1500 of 1000 remaining the
  // bare power would give that too, so the expected 0 shows the clamp. A zero duration gives 0
  // instead of dividing by it.
  for (const Case& c : {Case{1000, 1000, 0.0f}, Case{500, 1000, 0.00390625f}, Case{0, 1000, 1.0f},
                        Case{1500, 1000, 0.0f}, Case{0, 0, 0.0f}}) {
    EXPECT_FLOAT_EQ(KDRenderObject::ComputeDyingStep(c.mRemaining, c.mDuration), c.mStep) << c.mRemaining;
  }
}

TEST(KDRenderNearFade, ABuildingFadesWithinHalfAUnitOfTheNearPlane) {
  struct Case {
    float mDepth, mOpacity;
  };
  // Near plane at 1.
  for (const Case& c : {Case{3.0f, 1.0f}, Case{1.5f, 1.0f}, Case{1.25f, 0.5f}, Case{1.0f, 0.0f}, Case{0.5f, 0.0f}}) {
    EXPECT_FLOAT_EQ(KDRenderObject::ComputeNearFade(c.mDepth, 1.0f), c.mOpacity) << c.mDepth;
  }
}

/// A live unit's own look: a site sinks by its missing hit points, a dying
/// unit sinks or fades by its descriptor's mode, a finished unit stands.
TEST_F(KDRenderObjectLook, ASiteSinksByItsMissingHitPointsAndADyingUnitLeavesByItsMode) {
  KDUnitClass theClass(false, KDRecord(1936), KDMovementModelType::kNone);
  theClass.mKind = 5;
  // With 1000 as the whole duration, a remaining time of 500 is half way and 0 is the end.
  theClass.mRottingDuration = 1000;
  struct Case {
    const char* mName;
    uint8_t mModelFlag;
    float mRatio;
    bool mDying;
    int32_t mRemaining;
    uint32_t mMode;
    float mHeight, mOpacity;
  };
  // A site sinks by the model height times the missing share: 1.5 × 0.5 = 0.75. A dying unit in
  // mode 1 sinks by the dying step itself, so at most 1 and not the model's 1.5; in mode 2 the
  // step is taken from its opacity. The first row shows that damage alone does not sink a finished
  // unit.
  const Case theCases[] = {
      {"finished, half hit points", 1, 0.5f, false, 0, 1, 10.0f, 1.0f},
      {"site at half its hit points", 0, 0.5f, false, 0, 1, 10.0f - 0.75f, 1.0f},
      {"site just begun", 0, 0.0f, false, 0, 1, 10.0f - 1.5f, 1.0f},
      {"dying, sinking, half way", 1, 1.0f, true, 500, 1, 10.0f - 0.00390625f, 1.0f},
      {"dying, sinking, at the end", 1, 1.0f, true, 0, 1, 9.0f, 1.0f},
      {"dying, fading, half way", 1, 1.0f, true, 500, 2, 10.0f, 1.0f - 0.00390625f},
      {"dying, fading, at the end", 1, 1.0f, true, 0, 2, 10.0f, 0.0f},
  };
  for (const Case& c : theCases) {
    auto theUnit = std::make_unique<KDComplexUnit>();
    theUnit->SetReferenceCount(1);
    theUnit->InitializeComplex(nullptr, nullptr);
    theUnit->mUnitClass = &theClass;
    theUnit->mHitPoints = 10;
    theUnit->mActionID = c.mDying ? kkdaidUnitRotting : 0;
    theUnit->mRottingTime = c.mRemaining;
    mDescriptor->mDamageDrawMode = c.mMode;
    RTSUnitParameters theRecord;
    theRecord.mTransformation.Set(GE3DPoint(4.0f, 4.0f, 10.0f), 0.0f, 0.0f, 0.0f);
    // Comes before FillComplexLook because it supplies the 1.5 model height that a site sinks by.
    // The flag and ratio are set after it, so it cannot overwrite them.
    KDRenderObject::FillVariantLook(mDescriptor, 0, 0, theRecord);
    theRecord.mModelFlag = c.mModelFlag;
    theRecord.mHitPointRatio = c.mRatio;
    KDRenderObject::FillComplexLook(*theUnit, theRecord, 16);
    // The smallest shift tested, 0.0039, is hundreds of times this tolerance, which still leaves
    // room for float rounding near 10.
    EXPECT_NEAR(theRecord.mTransformation.GetPosition().z, c.mHeight, 1e-5f) << c.mName;
    EXPECT_NEAR(theRecord.mOpacity, c.mOpacity, 1e-6f) << c.mName;
    // The class is a local shared by all the cases, so the unit lets go of it before being
    // destroyed at the end of each pass.
    theUnit->mUnitClass = nullptr;
  }
}

}  // namespace

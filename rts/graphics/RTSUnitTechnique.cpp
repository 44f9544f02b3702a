// The unit and tree techniques' common drawing: validation of the stage
// modes, the record's model in the pose of the frame in one or two passes,
// wall connection pieces, and the special and tree techniques' own draws.
#include "rts/graphics/RTSUnitTechnique.h"

#include "engine/ge/GECachedRenderData.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETerrainParameters.h"
#include "engine/ge/GETexture.h"
#include "rts/graphics/RTSTechniques.h"
#include "rts/graphics/RTSUnitParameters.h"

namespace {

// Draws one record's model through the rasterizer, in one pass or two, or as a reflection, fire or
// caustic pass. A draw leaves early for a record with nothing to show, then builds a draw state,
// asks Placement for the matrix, prepares textures and render states, and draws. Placement may
// change the state's size, so it has to run before the state is copied or drawn. Wall and gate
// pieces are masked out of the main draw and follow one by one. The stage mode Validate leaves in
// mMode is what later draws hand to the preparation steps.
constexpr uint32_t kPieceCount = 6;
constexpr uint32_t kWallModelKind = 6;
constexpr uint32_t kGateModelKind = 7;

// Tells wall and gate models apart by the number of the root's children, 6 or 7. A model without a
// root counts as 0 and so gets no pieces.
uint32_t ModelKind(const GEModel& inModel) {
  const GEModelNode* const theRoot = inModel.GetRoot();
  return theRoot != nullptr ? static_cast<uint32_t>(theRoot->GetChildren().size()) : 0;
}

/// The node index of sub-model inIndex (a child of the root), or -1.
int32_t SubModelNode(const GEModel& inModel, uint32_t inIndex) {
  const GEModelNode* const theRoot = inModel.GetRoot();
  if (theRoot == nullptr || inIndex >= theRoot->GetChildren().size()) return -1;
  return static_cast<int32_t>(theRoot->GetChildren()[inIndex]->GetIndex());
}

// The record's flag and the model's shape must agree: a wall record whose model has 3 sub-models
// is drawn as a plain model.
bool DrawsPieces(const RTSUnitParameters& inRecord, const GEModel& inModel) {
  const uint32_t theKind = ModelKind(inModel);
  return (inRecord.mSpecialKind != 0 && theKind == kWallModelKind) ||
         (inRecord.mGate != 0 && inRecord.mGateMode != 1 && theKind == kGateModelKind);
}

// Holds 262,144 bytes of opaque white; the caller releases it with Dereference.
GETexture* MakeScratchTexture(const char* inName) {
  return new GETexture(UWideString(inName), GETextureDescription{}, std::vector<unsigned char>(256 * 256 * 4, 255));
}

}  // namespace

RTSUnitTechnique::RTSUnitTechnique(uint32_t inID, uint32_t inLevel, uint32_t inModeCount, bool inSecondPass)
    : GETechnique(inID, inLevel, inModeCount),
      mRenderStates(RTSMakeRenderStates(inID, inLevel)),
      mTextures(RTSMakeTextures(inID, inLevel)),
      mSecondPass(inSecondPass) {}

RTSUnitTechnique::~RTSUnitTechnique() = default;

ESResult RTSUnitTechnique::Validate(GERasterizer* inRasterizer, uint32_t inScreen) {
  // With no texture step there are no stage modes to try, so this succeeds even without a
  // rasterizer and leaves mMode alone.
  if (mTextures == nullptr) return keseOK;
  if (inRasterizer == nullptr) return keseNotFound;
  RTSUnitParameters theScratch;
  theScratch.mLook.mTexture = MakeScratchTexture("validate D");
  theScratch.mLook.mBumpMap = MakeScratchTexture("validate B");
  theScratch.mLook.mDamageTexture = MakeScratchTexture("validate G");
  theScratch.mLook.mFireTexture = MakeScratchTexture("validate F");
  const auto Passes = [&](uint32_t inPassMode, bool inSecond, uint32_t inMode) {
    mTextures->Apply(theScratch, inPassMode, inSecond, inMode);
    inRasterizer->SetTexture(theScratch.mLook.mTexture, inScreen);
    return inRasterizer->ValidateDevice(inScreen);
  };
  ESResult theResult = keseNotFound;
  // A mode must pass as both passes of pass mode 2 and as the single pass of mode 1, because one
  // mMode serves both kinds of record. It is stored before the test, so after a failure it holds
  // the last mode tried.
  for (uint32_t theMode = 0; theMode < GetModeCount(); ++theMode) {
    mMode = theMode;
    if (Passes(2, false, theMode) && Passes(2, true, theMode) && Passes(1, false, theMode)) {
      theResult = keseOK;
      break;
    }
  }
  // Unbound first, so the rasterizer is not left with a texture that is released just below.
  inRasterizer->SetTexture(nullptr, inScreen);
  for (GETexture* theTexture : {theScratch.mLook.mTexture, theScratch.mLook.mBumpMap, theScratch.mLook.mDamageTexture,
                                theScratch.mLook.mFireTexture}) {
    theTexture->Dereference();
  }
  return theResult;
}

void RTSUnitTechnique::BeginDraw(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen) {
  // Remembered for EndDraw, which switches off only what was switched on here. An mEngineValue of
  // 10 turns the constant on; 11 turns it off and loads black.
  mColorConstantOn = mEngineValue <= 10;
  if (!mColorConstantOn) {
    ioRasterizer.SetColorConstantSwitch(false, inScreen);
    const float theBlack[3] = {0.0f, 0.0f, 0.0f};
    ioRasterizer.SetColorConstant(47, theBlack, inScreen);
  } else {
    ioRasterizer.SetColorConstantSwitch(true, inScreen);
    const float theBase[3] = {ioRecord.mBaseColor[0], ioRecord.mBaseColor[1], ioRecord.mBaseColor[2]};
    ioRasterizer.SetColorConstant(47, theBase, inScreen);
  }
}

void RTSUnitTechnique::EndDraw(RTSUnitParameters&, GERasterizer& ioRasterizer, uint32_t inScreen) {
  if (mColorConstantOn) ioRasterizer.SetColorConstantSwitch(false, inScreen);
}

GEModel* RTSUnitTechnique::RecordModel(const RTSUnitParameters& inRecord) {
  return inRecord.mModelOverride != nullptr ? inRecord.mModelOverride : inRecord.mLook.mModel;
}

GEModelDrawState RTSUnitTechnique::MakeState(const RTSUnitParameters& inRecord, float inOpacity, float inBlend) {
  GEModelDrawState theState;
  theState.mFrame = inRecord.mAnimation;
  theState.mNextFrame = inRecord.mNextAnimation;
  theState.mFrameBlend = inBlend;
  theState.mOpacity = inOpacity;
  theState.mSize = inRecord.mScale;
  theState.mTexture = inRecord.mLook.mTexture;
  return theState;
}

// Settles who applies the scale. A filled copy already includes it, so the state's size drops to
// 1; leaving a scale of 1.5 there would draw at 2.25. Otherwise the matrix comes back unscaled and
// the state keeps the record's scale.
UMMatrix RTSUnitTechnique::Placement(RTSUnitParameters& ioRecord, bool inUseCopy, GEModelDrawState& ioState) {
  GECachedRenderData* const theCopy = inUseCopy ? ioRecord.mCopyNode : nullptr;
  if (theCopy != nullptr && theCopy->mFilled) {
    // The copy holds the scaled placement of an earlier frame.
    ioState.mSize = 1.0f;
    return theCopy->mTransformation.GetMatrix();
  }
  const UMMatrix thePlacement = ioRecord.mTransformation.GetMatrix();
  // Stores the scaled matrix for later calls, while this call still returns the unscaled one to go
  // with the state's size.
  if (theCopy != nullptr && theCopy->mValid) {
    theCopy->mTransformation.SetMatrix(UMMatrixScaling(ioRecord.mScale, ioRecord.mScale, ioRecord.mScale) * thePlacement);
    theCopy->mFilled = true;
  }
  return thePlacement;
}

uint64_t RTSConnectionPieceMask(const RTSUnitParameters& inRecord, const GEModel& inModel) {
  if (!DrawsPieces(inRecord, inModel)) return 0;
  uint64_t theMask = 0;
  for (uint32_t i = 0; i < kPieceCount; ++i) {
    const int32_t theNode = SubModelNode(inModel, i);
    // Indices past 63 have no bit in the mask, and shifting by them would be undefined. Pieces at
    // nodes 2 to 7 give 0xFC.
    if (theNode >= 0 && theNode < 64) theMask |= uint64_t{1} << theNode;
  }
  return theMask;
}

void RTSDrawConnectionPieces(const RTSUnitParameters& inRecord, GEModel& ioModel, const GEModelDrawState& inState,
                             GERasterizer& ioRasterizer, uint32_t inScreen) {
  if (!DrawsPieces(inRecord, ioModel)) return;
  // At the record's position, unturned and unscaled; only a mirror in z
  // (a reflection) is kept.
  const GE3DPoint thePosition = inRecord.mTransformation.GetPosition();
  const float theMirror = inRecord.mTransformation.GetMatrix()(2, 2) == -1.0f ? -1.0f : 1.0f;
  const UMMatrix theBase =
      UMMatrixScaling(1.0f, 1.0f, theMirror) * UMMatrixTranslation(thePosition.x, thePosition.y, thePosition.z);
  // A mask of 0x9 holds count 1 for direction 0 and count 2 for direction 1. That draws piece 0 at
  // yaw 0, then piece 4 at 315 degrees.
  RTSForEachConnection(inRecord.mConnectionMask, [&](uint32_t inPiece, float inYaw) {
    const int32_t theNode = SubModelNode(ioModel, inPiece);
    if (theNode < 0) return;
    GEModelDrawState theState = inState;
    theState.mOnlyNode = theNode;
    theState.mSize = 1.0f;
    // The yaw stands first in the product, so the piece turns about its own origin before the base
    // mirrors and moves it.
    ioRasterizer.DrawModel(ioModel, UMMatrixRotationZ(inYaw) * theBase, theState, 2, inScreen);
  });
}

void RTSUnitTechnique::DrawWithPieces(RTSUnitParameters& ioRecord, GEModel& ioModel, const UMMatrix& inPlacement,
                                      const GEModelDrawState& inState, GERasterizer& ioRasterizer, uint32_t inScreen) {
  ioRasterizer.DrawModel(ioModel, inPlacement, inState, 2, inScreen);
  RTSDrawConnectionPieces(ioRecord, ioModel, inState, ioRasterizer, inScreen);
}

ESResult RTSUnitTechnique::Draw(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen) {
  GEModel* const theModel = RecordModel(ioRecord);
  // The negated comparisons also turn away a NaN scale or opacity.
  if (theModel == nullptr || !(ioRecord.mScale > 0.0f) || !(ioRecord.mOpacity > 0.0f)) return keseOK;
  const uint32_t p = ioRecord.mLook.mPassMode;
  GEModelDrawState theState = MakeState(ioRecord, ioRecord.mOpacity, ioRecord.mAnimationBlend);
  theState.mHiddenNodes = RTSConnectionPieceMask(ioRecord, *theModel);
  const UMMatrix thePlacement = Placement(ioRecord, true, theState);
  ioRasterizer.SetTexture(ioRecord.mLook.mTexture, inScreen);
  if (mTextures != nullptr) mTextures->Apply(ioRecord, p, false, mMode);
  if (mRenderStates != nullptr) mRenderStates->Apply(ioRecord, ioRasterizer, inScreen, p, false, mMode);
  BeginDraw(ioRecord, ioRasterizer, inScreen);
  const UMVector4 theTeam{ioRecord.mTeamColor[0], ioRecord.mTeamColor[1], ioRecord.mTeamColor[2], 1.0f};
  if (p == 2) {
    DrawWithPieces(ioRecord, *theModel, thePlacement, theState, ioRasterizer, inScreen);
    // mSecondPass only decides whether the render states are prepared again; the second draw
    // happens for each record of pass mode 2. The blend factors are set after this step, so they
    // replace whatever it chose.
    if (mSecondPass && mRenderStates != nullptr) mRenderStates->Apply(ioRecord, ioRasterizer, inScreen, p, true, mMode);
    ioRasterizer.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, inScreen);
    if (mTextures != nullptr) mTextures->Apply(ioRecord, 2, true, mMode);
    // The player-colour materials take the team colour at brightness 1 for
    // this pass and white again afterwards.
    GEModelDrawState theColored = theState;
    theColored.mColor = UMVector4{ioRecord.mTeamColor[0], ioRecord.mTeamColor[1], ioRecord.mTeamColor[2], 1.0f};
    DrawWithPieces(ioRecord, *theModel, thePlacement, theColored, ioRasterizer, inScreen);
  } else {
    // Mode 1 colours the single pass; mode 0 keeps the draw state's default colour.
    if (p == 1) theState.mColor = theTeam;
    DrawWithPieces(ioRecord, *theModel, thePlacement, theState, ioRasterizer, inScreen);
  }
  EndDraw(ioRecord, ioRasterizer, inScreen);
  if (mRenderStates != nullptr) mRenderStates->Restore(ioRecord, ioRasterizer, inScreen);
  return keseOK;
}

// Makes one draw whatever the pass mode, which only reaches the preparation steps.
ESResult RTSSpecialUnitTechnique::Draw(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen) {
  GEModel* const theModel = ioRecord.mLook.mModel;
  if (theModel == nullptr || !(ioRecord.mScale > 0.0f) || !(ioRecord.mOpacity > 0.0f)) return keseOK;
  const uint32_t p = ioRecord.mLook.mPassMode;
  const uint32_t theID = GetID();
  const bool theReflection = theID == krtsUnitReflectionTechnique;
  GEModelDrawState theState =
      MakeState(ioRecord, theReflection ? 1.0f : ioRecord.mOpacity, ioRecord.mAnimationBlend);
  theState.mHiddenNodes = RTSConnectionPieceMask(ioRecord, *theModel);
  // A reflection neither reads nor fills the copy and is placed by the record's own
  // transformation. The other passes use the copy only while mValid is set, though Placement alone
  // would accept a filled copy without it.
  const UMMatrix thePlacement = Placement(ioRecord, !theReflection && ioRecord.mCopyNode != nullptr &&
                                                        ioRecord.mCopyNode->mValid, theState);
  if (theReflection) {
    theState.mTexture = nullptr;
    ioRasterizer.SetTexture(nullptr, inScreen);
    // No render-state step runs for a reflection, so this branch returns without Restore.
    ioRasterizer.SetPixelShader(0, inScreen);
    ioRasterizer.SetVertexShader(ioRecord.mAnimationBlend != 0.0f ? kgeVertexPlainBlended : kgeVertexPlain, inScreen);
    DrawWithPieces(ioRecord, *theModel, thePlacement, theState, ioRasterizer, inScreen);
    return keseOK;
  }
  if (theID == krtsWaterCausticUnitTechnique) {
    const std::vector<GETexture*>& theCaustics = gTerrainParameters.GetCausticTextures();
    if (theCaustics.empty()) return keseOK;
    GETexture* const theFrame = theCaustics[RTSCausticFrame(ioRecord.mFrameTime, static_cast<uint32_t>(theCaustics.size()))];
    // Stored ahead of Apply, which receives the record. It is a bare pointer value, and no
    // reference is taken here.
    ioRecord.mTechniqueValues[kRTSCausticTextureValue] = reinterpret_cast<uintptr_t>(theFrame);
    theState.mTexture = theFrame;
    ioRasterizer.SetTexture(theFrame, inScreen);
    mRenderStates->Apply(ioRecord, ioRasterizer, inScreen, p, false, mMode);
  } else {  // burning: the fire texture over the record's own
    ioRasterizer.SetTexture(ioRecord.mLook.mTexture, inScreen);
    if (mTextures != nullptr) mTextures->Apply(ioRecord, p, false, mMode);
    mRenderStates->Apply(ioRecord, ioRasterizer, inScreen, p, false, mMode);
  }
  // The player-colour material stays white in the caustic pass.
  DrawWithPieces(ioRecord, *theModel, thePlacement, theState, ioRasterizer, inScreen);
  mRenderStates->Restore(ioRecord, ioRasterizer, inScreen);
  return keseOK;
}

ESResult RTSTreeTechnique::Draw(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen) {
  GEModel* const theModel = ioRecord.mLook.mModel;
  const uint32_t theID = GetID();
  // Runs ahead of the exits, so the wind is updated even for a record that draws nothing. The
  // later call repeats it with the same arguments to get the vector for the shader.
  if (theID == krtsTreeReflectionTechnique) RTSUpdateTreeWind(ioRecord.mFrameTime, ioRecord.mLook.mModelHeight);
  if (theModel == nullptr || !(ioRecord.mScale > 0.0f) || !(ioRecord.mOpacity > 0.0f)) return keseOK;
  // The exits in this switch come before any rasterizer state is touched, so nothing needs
  // restoring.
  switch (theID) {
    case krtsBurningTreeTechnique:
      if (ioRecord.mLook.mFireTexture == nullptr) return keseOK;
      break;
    case krtsWaterCausticTreeTechnique: {
      const std::vector<GETexture*>& theCaustics = gTerrainParameters.GetCausticTextures();
      if (theCaustics.empty()) return keseOK;
      ioRecord.mTechniqueValues[kRTSCausticTextureValue] = reinterpret_cast<uintptr_t>(
          theCaustics[RTSCausticFrame(ioRecord.mFrameTime, static_cast<uint32_t>(theCaustics.size()))]);
      break;
    }
    default:
      break;
  }
  const bool theReflection = theID == krtsTreeReflectionTechnique;
  // Only the reflection passes on the animation blend; the other trees use 0.
  GEModelDrawState theState =
      MakeState(ioRecord, theReflection ? 1.0f : ioRecord.mOpacity, theReflection ? ioRecord.mAnimationBlend : 0.0f);
  // Burning and caustic passes ignore a copy without mValid; the other ids let Placement use a
  // filled one regardless.
  const bool theCopy = theID == krtsBurningTreeTechnique || theID == krtsWaterCausticTreeTechnique
                           ? ioRecord.mCopyNode != nullptr && ioRecord.mCopyNode->mValid
                           : true;
  const UMMatrix thePlacement = Placement(ioRecord, theCopy, theState);
  if (theReflection) {
    theState.mTexture = nullptr;
    ioRasterizer.SetTexture(nullptr, inScreen);
    const bool theSwitch = ioRasterizer.mSwitchState;
    // Motions 0 to 3, none to shaking, turn the switch on; falling and later ones turn it off. The
    // saved value goes back after the draw, since the state belongs to the rasterizer and would
    // carry over into other draws.
    ioRasterizer.SetSwitchState(ioRecord.mMotion < krtsMotionFalling, inScreen);
    ioRasterizer.SetPixelShader(0, inScreen);
    // Only timed growth, value 2, selects the growth shader; plain growing, value 1, uses the
    // ordinary one.
    const bool theGrowing = ioRecord.mMotion == krtsMotionGrowingTimed;
    ioRasterizer.SetVertexShader(ioRasterizer.FindVertexShader(theGrowing ? "Tree Growth" : "Tree"), inScreen);
    const UMVector4& theWind = RTSUpdateTreeWind(ioRecord.mFrameTime, ioRecord.mLook.mModelHeight);
    ioRasterizer.SetShaderConstants(61, &theWind, 1, inScreen);
    ioRasterizer.DrawModel(*theModel, thePlacement, theState, 2, inScreen);
    ioRasterizer.SetSwitchState(theSwitch, inScreen);
    return keseOK;
  }
  // The caustic pass binds the record's own texture here too; its frame travels in
  // mTechniqueValues.
  ioRasterizer.SetTexture(ioRecord.mLook.mTexture, inScreen);
  const bool theFramed = theID != krtsBurningTreeTechnique && theID != krtsWaterCausticTreeTechnique;
  // The caustic pass prepares states before textures and the rest do the reverse, so swapping the
  // calls could change which step has the last word on a shared setting. Both get pass mode 1,
  // whatever mLook.mPassMode says.
  if (theID == krtsWaterCausticTreeTechnique) {
    mRenderStates->Apply(ioRecord, ioRasterizer, inScreen, 1, false, mMode);
    if (mTextures != nullptr) mTextures->Apply(ioRecord, 1, false, mMode);
  } else {
    if (mTextures != nullptr) mTextures->Apply(ioRecord, 1, false, mMode);
    mRenderStates->Apply(ioRecord, ioRasterizer, inScreen, 1, false, mMode);
  }
  // Burning and caustic passes go without this pair, so the record's base colour is not loaded for
  // them.
  if (theFramed) BeginDraw(ioRecord, ioRasterizer, inScreen);
  ioRasterizer.DrawModel(*theModel, thePlacement, theState, 2, inScreen);
  if (theFramed) EndDraw(ioRecord, ioRasterizer, inScreen);
  mRenderStates->Restore(ioRecord, ioRasterizer, inScreen);
  return keseOK;
}

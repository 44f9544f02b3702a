// The unit and tree techniques drawing one record: the states and constants
// each sets, the passes, wall pieces, caustic frames, fire and validation.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/ge/GEModel.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ge/GETerrainParameters.h"
#include "engine/ge/GETexture.h"
#include "rts/graphics/RTSPrepareSteps.h"
#include "rts/graphics/RTSTechniques.h"
#include "rts/graphics/RTSUnitParameters.h"
#include "rts/graphics/RTSUnitTechnique.h"

namespace {

/// A model with a root and inChildren sub-models (6: a wall, 7: a gate).
std::unique_ptr<GEModel> MakeTechniqueModel(uint32_t inChildren) {
  auto theModel = std::make_unique<GEModel>();
  // Node 0 is the root and the others hang directly under it, so child k has index k + 1 and the
  // six wall pieces are nodes 1 to 6.
  std::vector<GEModelNodeData> theNodes(1 + inChildren);
  for (uint32_t i = 0; i < theNodes.size(); ++i) {
    theNodes[i].mName = UWideString(("node" + std::to_string(i)).c_str());
    theNodes[i].mTransformations.assign(1, UMMatrix{});
    theNodes[i].mParent = i == 0 ? -1 : 0;
    theNodes[i].mBox = GEModelBox{UMVector3{-1, -1, 0}, UMVector3{1, 1, 2}};
    theNodes[i].mVertices = {GEModelVertex{UMVector3{-1, -1, 0}, {}, {}}, GEModelVertex{UMVector3{1, 1, 2}, {}, {}}};
  }
  // EXPECT and not ASSERT: a fatal assertion returns without a value, so it can't be used in a
  // function that returns one.
  EXPECT_EQ(theModel->Build(UWideString("unit"), 1, {}, std::move(theNodes)), keseOK);
  return theModel;
}

GETexture* MakeTechniqueTexture(const char* inName) {
  return new GETexture(UWideString(inName), GETextureDescription{}, std::vector<unsigned char>(4, 255));
}

class RTSUnitTechniqueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RTSRegisterVertexShaders(mRasterizer);
    RTSRegisterPixelShaders(mRasterizer);
    mModel = MakeTechniqueModel(0);
    mTexture = MakeTechniqueTexture("D");
    mRecord.mLook.mModel = mModel.get();
    mRecord.mLook.mTexture = mTexture;
    mRecord.mFrameTime = 10000;
    mRecord.mUnitValue = 0;
    mRecord.mTeamColor[0] = 0.2f;
    mRecord.mTeamColor[1] = 0.4f;
    mRecord.mTeamColor[2] = 0.8f;
  }
  // gTerrainParameters is global, so a test's caustic textures would otherwise still be listed for
  // the next one.
  void TearDown() override {
    mTexture->Dereference();
    gTerrainParameters.SetCausticTextures({});
  }
  bool Called(const std::string& inCall) const { return mRasterizer.CountCalls(inCall) > 0; }
  std::vector<std::string> CallsStartingWith(const std::string& inPrefix) const {
    std::vector<std::string> theCalls;
    for (const std::string& theCall : mRasterizer.GetCalls()) {
      if (theCall.rfind(inPrefix, 0) == 0) theCalls.push_back(theCall);
    }
    return theCalls;
  }
  // Gives the number of calls when inCall is missing, so a missing call on the left of EXPECT_LT
  // fails the test.
  size_t IndexOf(const std::string& inCall, size_t inFrom = 0) const {
    const std::vector<std::string> theCalls = mRasterizer.GetCalls();
    for (size_t i = inFrom; i < theCalls.size(); ++i) {
      if (theCalls[i] == inCall) return i;
    }
    return theCalls.size();
  }

  GERecordingRasterizer mRasterizer;
  std::unique_ptr<GEModel> mModel;
  GETexture* mTexture = nullptr;
  RTSUnitParameters mRecord;
};

struct DamageCase {
  float mRatio;
  const char* mConstant;
};

class RTSUnitTechniqueDamage : public RTSUnitTechniqueTest, public ::testing::WithParamInterface<DamageCase> {};

// The fourth part of constant 63 tells the two stages of damage apart: 0.5 at ratios 0.33 and 0,
// but 0 at 0.34. The shader is looked up by name, so the test doesn't depend on the order of
// registration.
TEST_P(RTSUnitTechniqueDamage, ConstantSwitchesAtOneThird) {
  RTSAlphaDamagedUnitTechnique theTechnique(25);
  mRecord.mHitPointRatio = GetParam().mRatio;
  theTechnique.Draw(mRecord, mRasterizer, 0);
  EXPECT_TRUE(Called(GetParam().mConstant)) << GetParam().mRatio;
  EXPECT_TRUE(Called("SetVertexShader " + std::to_string(mRasterizer.FindVertexShader("Simple Damage 1 Light"))));
  EXPECT_EQ(mRasterizer.GetDrawnModels().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ratios, RTSUnitTechniqueDamage,
                         ::testing::Values(DamageCase{0.33f, "SetShaderConstants 63 0.5 0.5 0.5 0.5"},
                                           DamageCase{0.34f, "SetShaderConstants 63 0.5 0.5 0.5 0"},
                                           DamageCase{0.0f, "SetShaderConstants 63 0.5 0.5 0.5 0.5"}));

TEST_F(RTSUnitTechniqueTest, OpaqueAndTranslucentRecordsTakeTheirBlendAndDepth) {
  RTSNormalUnitTechnique theTechnique(25);
  theTechnique.Draw(mRecord, mRasterizer, 0);
  EXPECT_TRUE(Called("SetBlendFactors 1 0"));
  EXPECT_TRUE(Called("SetDepthMode 3"));
  EXPECT_TRUE(Called("SetVertexShader 34"));
  // Called searches the whole recording, so the opaque draw's calls must go before the translucent
  // draw is checked.
  mRasterizer.ClearCalls();
  mRecord.mOpacity = 0.5f;
  mRecord.mAnimationBlend = 0.25f;
  mRecord.mLook.mDrawFactor = 2.0f;
  theTechnique.Draw(mRecord, mRasterizer, 0);
  EXPECT_TRUE(Called("SetBlendFactors 4 5"));
  EXPECT_TRUE(Called("SetDepthMode 2"));
  EXPECT_TRUE(Called("SetVertexShader 38"));
  EXPECT_TRUE(Called("SetDrawParameter 1"));
  // The base colour is the colour constant for the draw only.
  EXPECT_LT(IndexOf("SetColorConstantSwitch 1"), IndexOf("DrawModel 2 0 0"));
  EXPECT_LT(IndexOf("DrawModel 2 0 0"), IndexOf("SetColorConstantSwitch 0"));
}

// Each field is put back before the next one is changed, so each draw has a single reason to stop.
// The recorder is not cleared in between: the one check at the end covers the three draws and
// forbids state calls as well as models.
TEST_F(RTSUnitTechniqueTest, NothingIsDrawnWithoutScaleOpacityOrModel) {
  RTSNormalUnitTechnique theTechnique(25);
  mRecord.mScale = 0.0f;
  theTechnique.Draw(mRecord, mRasterizer, 0);
  mRecord.mScale = 1.0f;
  mRecord.mOpacity = 0.0f;
  theTechnique.Draw(mRecord, mRasterizer, 0);
  mRecord.mOpacity = 1.0f;
  mRecord.mLook.mModel = nullptr;
  theTechnique.Draw(mRecord, mRasterizer, 0);
  EXPECT_TRUE(mRasterizer.GetCalls().empty());
}

struct HighlightCase {
  uint32_t mElapsed;
  float mIntensity;
};

class RTSUnitTechniqueHighlight : public RTSUnitTechniqueTest,
                                  public ::testing::WithParamInterface<HighlightCase> {};

// The three points fit 1 - (t / 350)²: 175 ms gives 1 - 0.25 = 0.75, where a straight fade would
// give 0.5. At 350 ms the model is still drawn, with intensity 0.
TEST_P(RTSUnitTechniqueHighlight, FadesOverThreeHundredFiftyMilliseconds) {
  RTSHighlightedUnitTechnique theTechnique(100);
  mRecord.mUnitValue = mRecord.mFrameTime - GetParam().mElapsed;
  mRecord.mLook.mPassMode = 1;
  theTechnique.Draw(mRecord, mRasterizer, 0);
  const auto theCalls = CallsStartingWith("SetIntensity");
  ASSERT_EQ(theCalls.size(), 2u);
  char theExpected[48];
  std::snprintf(theExpected, sizeof(theExpected), "SetIntensity %g", static_cast<double>(GetParam().mIntensity));
  EXPECT_EQ(theCalls[0], theExpected);
  EXPECT_EQ(theCalls[1], "SetIntensity 1");  // put back
  EXPECT_TRUE(Called("SetBlendFactors 4 1"));
  // The player colour was dimmed for the draw and is whole again after it.
  const auto theModels = mRasterizer.GetDrawnModels();
  ASSERT_EQ(theModels.size(), 1u);
  // The draw carries the dimmed team colour: at 175 ms blue is 0.8 × 0.75 = 0.6. The record must
  // come back with 0.8, since one record can be drawn by several techniques in turn.
  EXPECT_FLOAT_EQ(theModels[0].mState.mColor.z, 0.8f * GetParam().mIntensity);
  EXPECT_FLOAT_EQ(mRecord.mTeamColor[2], 0.8f);
}

INSTANTIATE_TEST_SUITE_P(Times, RTSUnitTechniqueHighlight,
                         ::testing::Values(HighlightCase{350, 0.0f}, HighlightCase{175, 0.75f}, HighlightCase{0, 1.0f}));

// The mask holds two bits for each direction d, starting at bit 2d: 0 is no connection, 1 to 3
// choose a piece. In the cases here the piece is value - 1 for even directions and value + 2 for
// odd ones, and the yaw is 360 - 45d degrees.
TEST(RTSConnectionPieces, EachDirectionTakesItsPieceAndYaw) {
  struct Visit {
    uint32_t mPiece;
    float mDegrees;
  };
  const auto Visits = [](uint32_t inMask) {
    std::vector<Visit> theVisits;
    RTSForEachConnection(inMask, [&](uint32_t inPiece, float inYaw) {
      // The yaw arrives in radians; the factor is 180 / pi.
      theVisits.push_back({inPiece, inYaw * 57.2957795f});
    });
    return theVisits;
  };
  const auto theDirectionTwo = Visits(0b01u << 4);
  ASSERT_EQ(theDirectionTwo.size(), 1u);
  EXPECT_EQ(theDirectionTwo[0].mPiece, 0u);
  EXPECT_NEAR(theDirectionTwo[0].mDegrees, 270.0f, 0.01f);
  // Diagonals use pieces 3..5; even directions come first.
  const auto theMixed = Visits((3u << 2) | (2u << 12));
  ASSERT_EQ(theMixed.size(), 2u);
  // Value 2 in direction 6 gives piece 1 at 360 - 270 = 90 degrees; value 3 in direction 1 gives
  // piece 5 at 360 - 45 = 315. The visits don't follow the order of the bits: direction 6 comes
  // before direction 1.
  EXPECT_EQ(theMixed[0].mPiece, 1u);
  EXPECT_NEAR(theMixed[0].mDegrees, 90.0f, 0.01f);
  EXPECT_EQ(theMixed[1].mPiece, 5u);
  EXPECT_NEAR(theMixed[1].mDegrees, 315.0f, 0.01f);
}

TEST_F(RTSUnitTechniqueTest, AWallDrawsItsCentreThenEachConnectedPiece) {
  const std::unique_ptr<GEModel> theWall = MakeTechniqueModel(6);
  mRecord.mLook.mModel = theWall.get();
  mRecord.mSpecialKind = 1;
  // 0x0011 puts value 1 in directions 0 and 2. Both mean piece 0, so it is drawn twice after the
  // centre: three draws.
  mRecord.mConnectionMask = 0x0011;
  RTSNormalUnitTechnique theTechnique(25);
  theTechnique.Draw(mRecord, mRasterizer, 0);
  const auto theModels = mRasterizer.GetDrawnModels();
  ASSERT_EQ(theModels.size(), 3u);
  // -1 names no single node: the centre draw takes the whole model less the hidden pieces, and the
  // later draws take one node each.
  EXPECT_EQ(theModels[0].mState.mOnlyNode, -1);
  EXPECT_EQ(theModels[0].mState.mHiddenNodes, 0b1111110u);  // the six pieces
  const int32_t thePieceZero = static_cast<int32_t>(theWall->GetRoot()->GetChildren()[0]->GetIndex());
  EXPECT_EQ(theModels[1].mState.mOnlyNode, thePieceZero);
  EXPECT_EQ(theModels[2].mState.mOnlyNode, thePieceZero);
  // A plain model has no pieces, whatever its mask.
  mRasterizer.ClearCalls();
  // The wall kind and the mask stay set; the missing child nodes alone bring the count down to one
  // draw.
  mRecord.mLook.mModel = mModel.get();
  theTechnique.Draw(mRecord, mRasterizer, 0);
  EXPECT_EQ(mRasterizer.GetDrawnModels().size(), 1u);
}

struct PassCase {
  uint32_t mTechnique;
  uint32_t mLevel;
};

class RTSUnitTechniquePasses : public RTSUnitTechniqueTest, public ::testing::WithParamInterface<PassCase> {};

// The first draw keeps red at 1 and the second carries the team colour, here green 0.4. The blend
// factors have to change between the two draws, so the search for them starts at the first draw
// and must end before the second.
TEST_P(RTSUnitTechniquePasses, PassModeTwoDrawsASecondBlendedTeamColouredPass) {
  GETechniqueManager theManager;
  RTSRegisterTechniques(theManager);
  RTSSelectUnitTechniques(theManager, &mRasterizer, 0, GetParam().mLevel);
  auto* theTechnique = static_cast<RTSUnitTechnique*>(RTSGetUnitTechnique(GetParam().mTechnique));
  ASSERT_NE(theTechnique, nullptr);
  mRecord.mLook.mPassMode = 2;
  theTechnique->Draw(mRecord, mRasterizer, 0);
  const auto theModels = mRasterizer.GetDrawnModels();
  ASSERT_EQ(theModels.size(), 2u);
  EXPECT_EQ(theModels[0].mState.mColor.x, 1.0f);
  EXPECT_FLOAT_EQ(theModels[1].mState.mColor.y, 0.4f);
  const size_t theFirst = IndexOf("DrawModel 2 0 0");
  const size_t theBlend = IndexOf("SetBlendFactors 4 5", theFirst);
  EXPECT_LT(theBlend, IndexOf("DrawModel 2 0 0", theFirst + 1));
  // The second pass's stage 0 keeps the picture's alpha for the blend.
  EXPECT_EQ(mTexture->GetStage(0).mAlphaMode, GETexture::PackStageMode(0x40000005, 2, 2));
  // The selection is shared and theManager deletes its techniques when the test ends, so it is
  // emptied first.
  GETechniqueManager theEmpty;
  RTSSelectUnitTechniques(theEmpty, &mRasterizer, 0, GetParam().mLevel);
}

INSTANTIATE_TEST_SUITE_P(Families, RTSUnitTechniquePasses,
                         ::testing::Values(PassCase{krtsNormalUnitTechnique, 25},
                                           PassCase{krtsBumpmappedUnitTechnique, 25}));

TEST_F(RTSUnitTechniqueTest, TheCausticFrameChangesEveryThirtyEightMilliseconds) {
  std::vector<GETexture*> theCaustics = {MakeTechniqueTexture("c0"), MakeTechniqueTexture("c1"), MakeTechniqueTexture("c2")};
  RTSWaterCausticUnitTechnique theTechnique(35);
  // No caustic textures: nothing drawn.
  theTechnique.Draw(mRecord, mRasterizer, 0);
  EXPECT_TRUE(mRasterizer.GetDrawnModels().empty());
  gTerrainParameters.SetCausticTextures(theCaustics);
  // The index is time / 38 in whole numbers, modulo the number of textures: 114 / 38 = 3 wraps to
  // 0 with three textures, and 1216 / 38 = 32 leaves 2.
  const std::vector<std::pair<uint32_t, uint32_t>> theTimes = {{0, 0}, {37, 0}, {38, 1}, {76, 2}, {114, 0}, {1216, 2}};
  for (const auto& [theTime, theIndex] : theTimes) {
    mRasterizer.ClearCalls();
    mRecord.mFrameTime = theTime;
    theTechnique.Draw(mRecord, mRasterizer, 0);
    const auto theModels = mRasterizer.GetDrawnModels();
    ASSERT_EQ(theModels.size(), 1u);
    EXPECT_EQ(theModels[0].mState.mTexture, theCaustics[theIndex]) << theTime;
    EXPECT_TRUE(Called("SetBlendFactors 4 1"));
    EXPECT_EQ(CallsStartingWith("SetFogAttributes").size(), 2u);  // cleared, then put back
  }
  for (GETexture* theTexture : theCaustics) theTexture->Dereference();
}

// 32 frames × 38 ms = 1216 ms. 1215 / 38 is just under 32, so the last frame is 31, and 1216 + 190
// is five frames into the second round.
TEST(RTSCausticFrame, ThirtyTwoFramesRepeatEvery1216Milliseconds) {
  EXPECT_EQ(RTSCausticFrame(0, 32), 0u);
  EXPECT_EQ(RTSCausticFrame(37, 32), 0u);
  EXPECT_EQ(RTSCausticFrame(38, 32), 1u);
  EXPECT_EQ(RTSCausticFrame(1215, 32), 31u);
  EXPECT_EQ(RTSCausticFrame(1216, 32), 0u);
  EXPECT_EQ(RTSCausticFrame(1216 + 38 * 5, 32), 5u);
}

struct FireCase {
  float mFrames;
  float mSpeed;
  uint32_t mTime;
  float mPhase;
};

class RTSFirePhaseTest : public ::testing::TestWithParam<FireCase> {};

// The cycle is frames / speed, and the phase is minus the part of it gone by: 10 / 2 = 5, 7 modulo
// 5 = 2, so -2 / 5 = -0.4. For a cycle of 0.5, or a speed of 0, the phase must stay 0.
TEST_P(RTSFirePhaseTest, CyclesOrStaysAtZero) {
  EXPECT_FLOAT_EQ(RTSFirePhase(GetParam().mFrames, GetParam().mSpeed, GetParam().mTime), GetParam().mPhase);
}

INSTANTIATE_TEST_SUITE_P(Cycles, RTSFirePhaseTest,
                         ::testing::Values(FireCase{10.0f, 1.0f, 25, -0.5f}, FireCase{10.0f, 2.0f, 7, -0.4f},
                                           FireCase{0.5f, 1.0f, 25, 0.0f},    // a cycle under one frame
                                           FireCase{10.0f, 20.0f, 25, 0.0f},  // a fast game
                                           FireCase{10.0f, 0.0f, 25, 0.0f},   // a stopped game
                                           FireCase{0.0f, 0.0f, 25, 0.0f}));

// The fourth part of constant 62 is the phase. With no frames in the cycle it has to be a plain 0,
// not the result of a division by zero, and the unit must still be drawn.
TEST_F(RTSUnitTechniqueTest, ABurningUnitWithAZeroFireCycleDrawsWithPhaseZero) {
  GETexture* const theFire = MakeTechniqueTexture("F");
  mRecord.mLook.mFireTexture = theFire;
  mRecord.mLook.mFireFrames = 0.0f;
  RTSBurningUnitTechnique theTechnique(75);
  theTechnique.Draw(mRecord, mRasterizer, 0);
  EXPECT_TRUE(Called("SetShaderConstants 62 1 1 1 0"));
  EXPECT_TRUE(Called("SetDepthMode 2"));
  EXPECT_EQ(mTexture->GetStage(1).mTexture, theFire);
  EXPECT_EQ(mRasterizer.GetDrawnModels().size(), 1u);
  theFire->Dereference();
}

// mAnswers are the device's replies in order; once they run out the device accepts, as the case
// with an empty list shows. mValidations is how often it was asked.
struct ValidateCase {
  uint32_t mTechnique;
  std::vector<bool> mAnswers;
  ESResult mResult;
  uint32_t mMode;
  size_t mValidations;
};

class RTSUnitTechniqueValidate : public ::testing::TestWithParam<ValidateCase> {};

// A mode is tried pass by pass and given up at its first refusal; then the next mode starts over.
// For the cloak, one yes and one no use up mode 0 and three times yes accept mode 1: five
// questions. With no mode left the result is keseNotFound and the mode stays at the last one
// tried, 1 for the burning technique.
TEST_P(RTSUnitTechniqueValidate, KeepsTheFirstModeThatPassesAllThreePasses) {
  GERecordingRasterizer theRasterizer;
  theRasterizer.SetValidationAnswers(GetParam().mAnswers);
  GETechniqueManager theManager;
  RTSRegisterTechniques(theManager);
  RTSUnitTechnique* theTechnique = nullptr;
  // Searches the registry and not the selection, so no shared state has to be cleared afterwards.
  // Where an id is registered at several levels, the first one found is taken.
  for (uint32_t i = 0; i < theManager.GetTechniqueCount(); ++i) {
    if (theManager.GetRegisteredTechnique(i)->GetID() == GetParam().mTechnique) {
      theTechnique = static_cast<RTSUnitTechnique*>(theManager.GetRegisteredTechnique(i));
      break;
    }
  }
  ASSERT_NE(theTechnique, nullptr);
  EXPECT_EQ(theTechnique->Validate(&theRasterizer, 0), GetParam().mResult);
  EXPECT_EQ(theTechnique->GetMode(), GetParam().mMode);
  EXPECT_EQ(theRasterizer.CountCalls("ValidateDevice"), GetParam().mValidations);
  // A technique that asks the device nothing may leave the recording empty, and back() on an empty
  // list is undefined.
  if (GetParam().mValidations > 0) EXPECT_EQ(theRasterizer.GetCalls().back(), "SetTexture none");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RTSUnitTechniqueValidate,
    ::testing::Values(ValidateCase{krtsNormalUnitTechnique, {}, keseOK, 0, 3},
                      ValidateCase{krtsNormalUnitTechnique, {true, false}, keseNotFound, 0, 2},
                      // Mode 0 fails its second pass, mode 1 passes all three.
                      ValidateCase{krtsCloakedUnitTechnique, {true, false, true, true, true}, keseOK, 1, 5},
                      ValidateCase{krtsBurningUnitTechnique, {false, false}, keseNotFound, 1, 2},
                      ValidateCase{krtsUnitReflectionTechnique, {false}, keseOK, 0, 0},
                      ValidateCase{krtsWaterCausticUnitTechnique, {false}, keseOK, 0, 0}));

TEST_F(RTSUnitTechniqueTest, TreesSwayWithTheSharedWindAndPutTheSwitchBack) {
  RTSNormalTreeTechnique theTechnique(25);
  mRecord.mLook.mModelHeight = 4.0f;
  mRecord.mMotion = krtsMotionFalling;
  // Starts as true, so a draw that merely left the switch off would be caught: the old value has
  // to come back.
  mRasterizer.mSwitchState = true;
  theTechnique.Draw(mRecord, mRasterizer, 0);
  EXPECT_EQ(CallsStartingWith("SetSwitchState"), (std::vector<std::string>{"SetSwitchState 0", "SetSwitchState 1"}));
  EXPECT_TRUE(Called("SetVertexShader " + std::to_string(mRasterizer.FindVertexShader("Tree 1 Light"))));
  // 10000 ms: ((1000 mod 360) - 180) degrees = 100 degrees.
  const UMVector4 theWind = mRasterizer.GetShaderConstant(61);
  // The angle turns one degree in 10 ms; x and y are the cosine and sine of 100 degrees. With a
  // model height of 4, z equals 1 / 4 and w half of that.
  EXPECT_NEAR(theWind.x, -0.173648f, 1e-4f);
  EXPECT_NEAR(theWind.y, 0.984808f, 1e-4f);
  EXPECT_FLOAT_EQ(theWind.z, 0.25f);
  EXPECT_FLOAT_EQ(theWind.w, 0.125f);
}

}  // namespace

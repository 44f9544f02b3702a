// The renderer's reading of stage mode numbers: the modes the game's
// callers set (interface pictures, effects, unit techniques, the end
// marker) and the unset stage that must draw as before.
#include <gtest/gtest.h>

#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureStageModes.h"

namespace {

// Checks how stage mode numbers are turned into what the renderer uses. Stage fills the numbers as
// a caller would and Modes fills the expected sampler settings, so that each table row pairs one
// with the other. A second table does the same for the packed colour operation, whose number also
// carries its two arguments.
GETextureStage Stage(uint32_t inMinify, uint32_t inMagnify, uint32_t inMip, float inBias, uint32_t inAddressing,
                     uint32_t inAnisotropy = 1) {
  GETextureStage theStage;
  theStage.mMinFilterMode = inMinify;
  theStage.mMagFilterMode = inMagnify;
  theStage.mMipFilterMode = inMip;
  theStage.mMipMapBias = inBias;
  theStage.mAddressingMode = inAddressing;
  theStage.mMaxAnisotropy = inAnisotropy;
  return theStage;
}

// Sets each field, so the expected value does not lean on the defaults of GESamplerModes.
GESamplerModes Modes(bool inSmoothMinify, bool inSmoothMagnify, GEMipSelection inMip, float inBias,
                     float inAnisotropy, bool inRepeat) {
  GESamplerModes theModes;
  theModes.mSmoothMinify = inSmoothMinify;
  theModes.mSmoothMagnify = inSmoothMagnify;
  theModes.mMip = inMip;
  theModes.mLodBias = inBias;
  theModes.mMaxAnisotropy = inAnisotropy;
  theModes.mRepeat = inRepeat;
  return theModes;
}

// One row of the sampler table; mWhat is printed on failure to tell which row it was.
struct SamplerCase {
  const char* mWhat;
  GETextureStage mStage;
  GESamplerModes mModes;
};

class GETextureSampler : public ::testing::TestWithParam<SamplerCase> {};

TEST_P(GETextureSampler, ModesReadAsTheRendererDrawsThem) {
  EXPECT_EQ(GESamplerModesOf(GetParam().mStage), GetParam().mModes) << GetParam().mWhat;
}

using M = GEMipSelection;
// Filter 1 is point sampling and 2 is smooth, while an unset stage is smooth too. Mip mode 0 uses
// no levels and drops the bias, 1 takes the nearest level, 2 and 3 blend levels. The anisotropy
// limit counts only when a filter mode is 3, and is at least 1: a limit of 16 with modes 2, 2, 1
// gives 1, and a limit of 0 with minify mode 3 also gives 1. Addressing 0 clamps and 2 repeats.
INSTANTIATE_TEST_SUITE_P(
    Stages, GETextureSampler,
    ::testing::Values(
        SamplerCase{"unset: smooth, no levels, clamped", GETextureStage{}, Modes(true, true, M::kNone, 0, 1, false)},
        SamplerCase{"panel piece: nearest level one sharper", Stage(2, 2, 1, -1.0f, 0),
                    Modes(true, true, M::kNearestLevel, -1.0f, 1, false)},
        SamplerCase{"point sampling both ways", Stage(1, 1, 0, 0, 2), Modes(false, false, M::kNone, 0, 1, true)},
        SamplerCase{"a bias without levels shifts nothing", Stage(2, 2, 0, -1.0f, 0),
                    Modes(true, true, M::kNone, 0, 1, false)},
        SamplerCase{"blended levels", Stage(2, 2, 2, 0, 2), Modes(true, true, M::kBlendedLevels, 0, 1, true)},
        SamplerCase{"anisotropic levels take the stage's limit", Stage(2, 2, 3, 0, 2, 16),
                    Modes(true, true, M::kBlendedLevels, 0, 16, true)},
        SamplerCase{"anisotropy asked with a limit of 0 stays 1", Stage(3, 2, 1, 0, 2, 0),
                    Modes(true, true, M::kNearestLevel, 0, 1, true)},
        SamplerCase{"a limit without anisotropic filtering is unused", Stage(2, 2, 1, 0, 2, 16),
                    Modes(true, true, M::kNearestLevel, 0, 1, true)}));

// One row of the operation table: the packed number and the way it should combine colour and
// texture.
struct OperationCase {
  const char* mWhat;
  uint32_t mPacked;
  GEStageOperation mOperation;
};

class GETextureStageOperation : public ::testing::TestWithParam<OperationCase> {};

TEST_P(GETextureStageOperation, PackedModeGivesTheOperation) {
  EXPECT_EQ(GEStageOperationOf(GetParam().mPacked), GetParam().mOperation) << GetParam().mWhat;
}

using O = GEStageOperation;
// Operations 2 and 3 pick the first or second argument, where argument 1 is the colour and 2 the
// texture. A bare 2 or 3 leaves the arguments unset: the first then reads as the texture, the
// second as the colour. So PackStageMode(3, 1, 2) gives the texture, but a plain 3 gives the
// colour. The high flag in 0x40000005 does not change operation 5. Unset and unknown operations
// fall back to modulate, while 1 and the end marker leave the colour alone.
INSTANTIATE_TEST_SUITE_P(
    Modes, GETextureStageOperation,
    ::testing::Values(OperationCase{"unset", 0, O::kModulate},
                      OperationCase{"interface picture: the first argument, unset", 2, O::kTexture},
                      OperationCase{"effects modulate", GETexture::PackStageMode(5, 2, 2), O::kModulate},
                      OperationCase{"flagged modulate keeping alpha", GETexture::PackStageMode(0x40000005, 2, 2),
                                    O::kModulate},
                      OperationCase{"off", 1, O::kColour},
                      OperationCase{"end marker", GETexture::kStageEnd, O::kColour},
                      OperationCase{"first argument the colour", GETexture::PackStageMode(2, 1, 2), O::kColour},
                      OperationCase{"second argument, unset: the colour", 3, O::kColour},
                      OperationCase{"second argument the texture", GETexture::PackStageMode(3, 1, 2), O::kTexture},
                      OperationCase{"add", GETexture::PackStageMode(4, 2, 1), O::kAdd},
                      OperationCase{"unknown operation modulates", GETexture::PackStageMode(9, 2, 1),
                                    O::kModulate}));

}  // namespace

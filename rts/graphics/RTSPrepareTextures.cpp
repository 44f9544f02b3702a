// The texture steps of the unit and tree techniques: each a recipe of
// stages (texture, colour and alpha operations) for the first pass and for
// the blended player-colour pass, set on the record's own texture.
#include <vector>

#include "engine/ge/GETexture.h"
#include "rts/graphics/RTSPrepareSteps.h"
#include "rts/graphics/RTSUnitParameters.h"
#include "rts/graphics/RTSUnitTechnique.h"

namespace {

// Turns a technique identifier and level into a fixed list of stage settings, and writes that list
// onto a record's main texture at each draw. RTSMakeTextures settles the recipe, the mipmap filter
// and the coordinate rule, which the returned object then keeps unchanged. Apply picks the
// first-pass or second-pass list, finds the textures in the record and closes the list with an end
// mark. The object holds no per-record state, so it can serve one record after another.
enum class StageSource { kTexture, kBump, kDamage, kFire, kCaustic, kNone };

/// Operation that modulates and keeps the picture's alpha for the blend.
constexpr uint32_t kModulateKeep = 0x40000005;

struct StageRecipe {
  StageSource mSource;
  uint32_t mColor[3];
  uint32_t mAlpha[3];
  /// With pass mode 1 the alpha's second argument is this (-1: unchanged).
  int32_t mAlphaSecondForOne = -1;
};
using Recipe = std::vector<StageRecipe>;

// Opens the second list of the families that have one, so a change here reaches the blended pass
// of them all.
const StageRecipe kSecondTexture{StageSource::kTexture, {5, 2, 1}, {kModulateKeep, 2, 2}};

struct FamilyRecipe {
  Recipe mFirst;
  Recipe mSecond;
};

FamilyRecipe RecipeOf(uint32_t inID) {
  using S = StageSource;
  switch (inID) {
    case krtsAlphaDamagedUnitTechnique:
      // With pass mode 1 the damage stage's alpha triple {5, 0, 0} becomes {5, 0, 2}. The kNone
      // entry is a working stage without a texture, not the end: it takes stage 2, and the end
      // mark goes to stage 3.
      return {{{S::kTexture, {5, 0, 0}, {5, 0, 0}}, {S::kDamage, {5, 0, 2}, {5, 0, 0}, 2}, {S::kNone, {0, 2, 2}, {0, 2, 2}}},
              {kSecondTexture, {S::kDamage, {5, 0, 2}, {5, 0, 2}}}};
    case krtsDecalDamagedUnitTechnique:
      return {{{S::kTexture, {5, 0, 0}, {5, 0, 0}}, {S::kDamage, {5, 0, 11}, {5, 0, 1}}, {S::kNone, {0, 2, 2}, {0, 2, 1}, 2}},
              {kSecondTexture, {S::kDamage, {5, 0, 11}, {5, 0, 1}}}};
    case krtsComplexDamagedUnitTechnique:
      // The damage texture is bound twice because the two looks need different operations: stage 1
      // repeats the decal family's entry, stage 2 the alpha family's.
      return {{{S::kTexture, {5, 0, 0}, {5, 0, 0}},
               {S::kDamage, {5, 0, 11}, {5, 0, 1}},
               {S::kDamage, {5, 0, 2}, {5, 0, 0}, 2},
               {S::kNone, {0, 2, 2}, {0, 2, 2}}},
              {kSecondTexture, {S::kDamage, {5, 0, 11}, {5, 0, 1}}, {S::kDamage, {5, 0, 2}, {5, 0, 2}}}};
    case krtsBumpmappedUnitTechnique:
      return {{{S::kBump, {5, 0, 1}, {5, 0, 1}}, {S::kTexture, {5, 0, 1}, {5, 0, 1}}}, {kSecondTexture}};
    case krtsAlphaDamagedBMUnitTechnique:
      return {{{S::kBump, {5, 0, 1}, {5, 0, 1}}, {S::kTexture, {5, 0, 1}, {5, 0, 1}}, {S::kDamage, {5, 0, 1}, {5, 0, 1}}},
              {kSecondTexture, {S::kDamage, {5, 0, 2}, {5, 0, 2}}}};
    case krtsDecalDamagedBMUnitTechnique:
      return {{{S::kBump, {5, 0, 1}, {5, 0, 1}}, {S::kTexture, {5, 0, 1}, {5, 0, 1}}, {S::kDamage, {5, 0, 1}, {5, 0, 1}}},
              {kSecondTexture, {S::kDamage, {5, 0, 11}, {5, 0, 1}}}};
    case krtsComplexDamagedBMUnitTechnique:
      return {{{S::kBump, {5, 0, 1}, {5, 0, 1}},
               {S::kTexture, {5, 0, 1}, {5, 0, 1}},
               {S::kDamage, {5, 0, 1}, {5, 0, 1}},
               {S::kDamage, {5, 0, 1}, {5, 0, 1}}},
              {kSecondTexture, {S::kDamage, {5, 0, 11}, {5, 0, 1}}, {S::kDamage, {5, 0, 2}, {5, 0, 2}}}};
    case krtsBurningUnitTechnique:
    case krtsBurningTreeTechnique:
      return {{{S::kTexture, {5, 2, 1}, {5, 2, 2}}, {S::kFire, {5, 0, 2}, {5, 0, 1}}}, {}};
    case krtsWaterCausticTreeTechnique:
      return {{{S::kTexture, {5, 2, 1}, {5, 2, 2}}, {S::kCaustic, {5, 0, 2}, {5, 0, 1}}}, {}};
    case krtsNormalTreeTechnique:
    case krtsGrowingTreeTechnique:
    case krtsHighlightedTreeTechnique:
      return {{{S::kTexture, {5, 2, 2}, {5, 2, 2}}}, {}};
    default:  // the normal family, also drawn by the cloaked and highlighted units
      return {{{S::kTexture, {5, 2, 2}, {5, 2, 1}, 2}}, {kSecondTexture}};
  }
}

// Holds only while the bump-mapped identifiers form one unbroken run between these two, with no
// other family among them.
bool IsBumpmapped(uint32_t inID) {
  return inID >= krtsBumpmappedUnitTechnique && inID <= krtsComplexDamagedBMUnitTechnique;
}

GETexture* SourceTexture(const RTSUnitParameters& inRecord, StageSource inSource) {
  switch (inSource) {
    case StageSource::kTexture: return inRecord.mLook.mTexture;
    case StageSource::kBump: return inRecord.mLook.mBumpMap;
    case StageSource::kDamage: return inRecord.mLook.mDamageTexture;
    case StageSource::kFire: return inRecord.mLook.mFireTexture;
    // The record carries the caustic texture in a general value slot, which must hold a GETexture
    // pointer before a caustic recipe is applied.
    case StageSource::kCaustic: return reinterpret_cast<GETexture*>(inRecord.mTechniqueValues[kRTSCausticTextureValue]);
    case StageSource::kNone: return nullptr;
  }
  return nullptr;
}

class RTSRecipePrepareTextures : public RTSPrepareTextures {
 public:
  RTSRecipePrepareTextures(uint32_t inID, uint32_t inMipFilter, bool inStageZeroCoordinates)
      : mRecipe(RecipeOf(inID)), mBump(IsBumpmapped(inID)), mMipFilter(inMipFilter),
        mStageZeroCoordinates(inStageZeroCoordinates) {}

  void Apply(RTSUnitParameters& ioRecord, uint32_t inPassMode, bool inSecondPass, uint32_t) override {
    GETexture* const theTexture = ioRecord.mLook.mTexture;
    if (theTexture == nullptr) return;
    // A family without a second list, such as burning, repeats its first one. With pass mode 1 the
    // families without a bump map also stay on the first list, while the bump-mapped ones still
    // switch.
    const bool theSecond = inSecondPass && !mRecipe.mSecond.empty() && (mBump || inPassMode != 1);
    const Recipe& theRecipe = theSecond ? mRecipe.mSecond : mRecipe.mFirst;
    uint32_t theStage = 0;
    for (const StageRecipe& theEntry : theRecipe) {
      // The test accepts 0 because that is a usable argument; -1 means no override. In the default
      // recipe, pass mode 1 turns {5, 2, 1} into {5, 2, 2}.
      const uint32_t theAlphaSecond = inPassMode == 1 && theEntry.mAlphaSecondForOne >= 0
                                          ? static_cast<uint32_t>(theEntry.mAlphaSecondForOne)
                                          : theEntry.mAlpha[2];
      theTexture->SetStageTexture(theStage, SourceTexture(ioRecord, theEntry.mSource));
      theTexture->SetStageColorMode(
          theStage, GETexture::PackStageMode(theEntry.mColor[0], theEntry.mColor[1], theEntry.mColor[2]));
      theTexture->SetStageAlphaMode(theStage,
                                    GETexture::PackStageMode(theEntry.mAlpha[0], theEntry.mAlpha[1], theAlphaSecond));
      theTexture->SetStageMinFilterMode(theStage, 2);
      theTexture->SetStageMagFilterMode(theStage, 2);
      theTexture->SetStageMipFilterMode(theStage, mMipFilter);
      if (mMipFilter == 3) theTexture->SetStageMaxAnisotropy(theStage, 16);
      theTexture->SetStageMipMapBias(theStage, 0.0f);
      theTexture->SetStageTextureAddressingMode(theStage, 2);
      // With the flag set, the picture and the fire or caustic stage share coordinate set 0.
      // Otherwise stage n reads set n, so a complex recipe reaches set 2 or 3.
      theTexture->SetStageTextureCoordIndex(theStage, mStageZeroCoordinates ? 0 : theStage);
      ++theStage;
    }
    // The texture may still carry a longer list from an earlier draw. After four stages, a
    // two-stage recipe has to mark stage 2 as the end, or the old stages 2 and 3 would stay set.
    if (theStage < GETexture::kStageCount) theTexture->SetStageColorMode(theStage, GETexture::kStageEnd);
  }

 private:
  FamilyRecipe mRecipe;
  bool mBump;
  uint32_t mMipFilter;
  bool mStageZeroCoordinates;
};

/// The mipmap filter of a level band: 2 up to 25, 3 (with anisotropy) up to
/// 50 except for the bump-mapped families, 1 above.
uint32_t MipFilterOf(uint32_t inID, uint32_t inLevel) {
  if (inLevel <= 25) return 2;
  if (inLevel <= 50) return IsBumpmapped(inID) ? 1 : 3;
  return 1;
}

}  // namespace

std::unique_ptr<RTSPrepareTextures> RTSMakeTextures(uint32_t inID, uint32_t inLevel) {
  switch (inID) {
    case krtsWaterCausticUnitTechnique:
    case krtsUnitReflectionTechnique:
    case krtsTreeReflectionTechnique:
      return nullptr;
    case krtsBurningUnitTechnique:
    case krtsBurningTreeTechnique:
    case krtsWaterCausticTreeTechnique:
      return std::make_unique<RTSRecipePrepareTextures>(inID, 1, true);
    case krtsCloakedUnitTechnique:
      // The cloaked unit borrows the normal recipe, and the constant 25 gives it filter 2 whatever
      // inLevel is.
      return std::make_unique<RTSRecipePrepareTextures>(krtsNormalUnitTechnique, MipFilterOf(inID, 25), false);
    case krtsHighlightedUnitTechnique:
    case krtsHighlightedTreeTechnique:
      return std::make_unique<RTSRecipePrepareTextures>(inID, MipFilterOf(inID, 75), false);
    default:
      return std::make_unique<RTSRecipePrepareTextures>(inID, MipFilterOf(inID, inLevel), false);
  }
}

// Which unit and tree techniques the quality setting selects, their
// fallbacks, and the techniques chosen for one record.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETechnique.h"
#include "engine/ge/GETechniqueManager.h"
#include "engine/ge/GETexture.h"
#include "rts/graphics/RTSTechniques.h"
#include "rts/graphics/RTSUnitParameters.h"
#include "rts/graphics/RTSUnitTechnique.h"

namespace {

// Packs level and id into one number, so level 25 of technique 64 reads 25064 and a failed check
// shows both. The technique comes from the shared selection, so its manager must still be alive
// here.
uint32_t LevelOf(uint32_t inID) {
  const GETechnique* const theTechnique = RTSGetUnitTechnique(inID);
  return theTechnique == nullptr ? 0u : theTechnique->GetLevel() * 1000u + theTechnique->GetID();
}

/// Level × 1000 + id of the technique chosen for each id; 0 for none.
std::vector<uint32_t> SelectAll(uint32_t inQuality) {
  GETechniqueManager theManager;
  GERasterizer theRasterizer("test");
  RTSRegisterTechniques(theManager);
  RTSSelectUnitTechniques(theManager, &theRasterizer, 0, inQuality);
  std::vector<uint32_t> theChosen;
  // Both ends are included, which gives 19 entries for ids 64 to 82: entry i of the expected lists
  // below belongs to id 64 + i.
  for (uint32_t theID = krtsFirstUnitTechnique; theID <= krtsLastUnitTechnique; ++theID) {
    theChosen.push_back(LevelOf(theID));
  }
  // The manager owns the techniques: forget them before it goes.
  GETechniqueManager theEmpty;
  RTSSelectUnitTechniques(theEmpty, &theRasterizer, 0, inQuality);
  return theChosen;
}

TEST(RTSTechniques, TheRegistryHoldsEveryTechniqueOnce) {
  GETechniqueManager theManager;
  RTSRegisterTechniques(theManager);
  EXPECT_EQ(theManager.GetTechniqueCount(), 55u);
}

// At quality 100 the passes of a lower level are out: ids 74 and 79 are found at level 35, 72 and
// 80 at level 75, so their entries are 0. The bump-mapped ids 68 to 71 fall back to 64, 65, 66 and
// 66; id 71 ends at 66, not at 67.
TEST(RTSTechniques, PlainestSettingUsesNoBumpMapsCausticsOrFire) {
  const std::vector<uint32_t> theChosen = SelectAll(100);
  const std::vector<uint32_t> theExpected = {
      100064, 100065, 100066, 100067,  // normal and damaged at level 100
      100064, 100065, 100066, 100066,  // bump-mapped fall back to plain damage
      0,      100073, 0,      100075, 100076,  // no burning, no caustics
      100077, 100078, 0,      0,      100081, 100082};
  EXPECT_EQ(theChosen, theExpected);
}

// Quality 0 shuts nothing out, and the lower level wins: id 64 is there at 25 and at 100, and
// 25064 is chosen here where quality 100 gives 100064.
TEST(RTSTechniques, RichestSettingUsesEveryPass) {
  const std::vector<uint32_t> theChosen = SelectAll(0);
  const std::vector<uint32_t> theExpected = {25064, 25065, 25066, 25067, 25068, 25069, 25070, 25071, 75072, 100073,
                                             35074, 100075, 100076, 25077, 25078, 35079, 75080, 100081, 100082};
  EXPECT_EQ(theChosen, theExpected);
}

struct FallbackCase {
  const char* mName;
  std::vector<std::pair<uint32_t, uint32_t>> mRegistered;  ///< (id, level) the device runs
  uint32_t mQuality;
  uint32_t mAsked;
  uint32_t mExpected;  ///< level × 1000 + id
};

class RTSTechniqueFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(RTSTechniqueFallback, FallsBackInOrder) {
  GETechniqueManager theManager;
  GERasterizer theRasterizer("test");
  for (const auto& [theID, theLevel] : GetParam().mRegistered) theManager.RegisterTechnique(new GETechnique(theID, theLevel));
  RTSSelectUnitTechniques(theManager, &theRasterizer, 0, GetParam().mQuality);
  EXPECT_EQ(LevelOf(GetParam().mAsked), GetParam().mExpected);
  GETechniqueManager theEmpty;
  // Selecting from an empty manager clears the shared selection, so no pointer to a technique of
  // theManager outlives it.
  RTSSelectUnitTechniques(theEmpty, &theRasterizer, 0, 0);
}

// The quality is a lowest level. AlphaBumpToAlpha at 60 loses 64 at 25 and both 68 and 69 at 50,
// which leaves 65 at 75, hence 75065. Id 72 at level 75 is dropped at quality 80 and gives 0,
// while 73 is exempt and stays at level 50.
INSTANTIATE_TEST_SUITE_P(
    Families, RTSTechniqueFallback,
    ::testing::Values(
        FallbackCase{"AlphaBumpItself", {{64, 25}, {65, 25}, {68, 25}, {69, 25}}, 0, 69, 25069},
        FallbackCase{"AlphaBumpToBump", {{64, 25}, {65, 25}, {68, 25}}, 0, 69, 25068},
        FallbackCase{"AlphaBumpToAlpha", {{64, 25}, {65, 75}, {68, 50}, {69, 50}}, 60, 69, 75065},
        FallbackCase{"AlphaToNormal", {{64, 75}, {65, 50}}, 60, 65, 75064},
        FallbackCase{"ComplexBumpToDecalBump", {{64, 25}, {66, 25}, {70, 25}}, 0, 71, 25070},
        FallbackCase{"ComplexBumpToDecal", {{64, 25}, {66, 25}}, 0, 71, 25066},
        FallbackCase{"ComplexToNormal", {{64, 25}}, 0, 67, 25064},
        FallbackCase{"BurningBelowSettingDropped", {{72, 75}}, 80, 72, 0},
        FallbackCase{"CloakKeptBelowSetting", {{73, 50}}, 80, 73, 50073}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

/// The record choice against a selection at the richest setting.
class RTSChooseTechniques : public ::testing::Test {
 protected:
  void SetUp() override {
    RTSRegisterTechniques(mManager);
    RTSSelectUnitTechniques(mManager, &mRasterizer, 0, 0);
    mRecord.mFrameTime = 10000;
    mRecord.mUnitValue = 0;
  }
  // Runs while mManager is still alive, so the selection lets go of its techniques before they are
  // deleted. The cinematic query is shared too and would otherwise change the choice in later
  // tests.
  void TearDown() override {
    GETechniqueManager theEmpty;
    RTSSelectUnitTechniques(theEmpty, &mRasterizer, 0, 0);
    RTSSetCinematicViewQuery(nullptr);
  }
  std::vector<uint32_t> Choose() const {
    std::vector<GETechnique*> theTechniques;
    RTSChooseUnitTechniques(mRecord, theTechniques);
    std::vector<uint32_t> theIDs;
    for (const GETechnique* theTechnique : theTechniques) theIDs.push_back(theTechnique->GetID());
    return theIDs;
  }
  GETechniqueManager mManager;
  GERasterizer mRasterizer{"test"};
  RTSUnitParameters mRecord;
  GETexture mTexture{UWideString(), GETextureDescription{}, {}};
};

// The threshold lies between 0.66 and 0.67. At 0.5, alpha and decal damage together with a bump
// map give 71; clearing mModelFlag takes the damage looks away but leaves the bump map, hence 68.
TEST_F(RTSChooseTechniques, DamageStartsAtTwoThirds) {
  mRecord.mModelFlag = 1;
  mRecord.mLook.mAlphaDamage = true;
  mRecord.mHitPointRatio = 0.66f;
  EXPECT_EQ(Choose(), std::vector<uint32_t>{65});
  mRecord.mHitPointRatio = 0.67f;
  EXPECT_EQ(Choose(), std::vector<uint32_t>{64});
  mRecord.mHitPointRatio = 0.5f;
  mRecord.mLook.mDecalDamage = true;
  mRecord.mLook.mBumpMap = &mTexture;
  EXPECT_EQ(Choose(), std::vector<uint32_t>{71});
  mRecord.mModelFlag = 0;
  EXPECT_EQ(Choose(), std::vector<uint32_t>{68});
}

// mUnitValue serves as a start time: 9650 is 350 ms before the frame and still highlighted, 9649
// is not. The highlight is an extra pass behind the normal one, 75 behind 64 for units and 82
// behind 77 for trees.
TEST_F(RTSChooseTechniques, HighlightLastsThreeHundredFiftyMilliseconds) {
  mRecord.mUnitValue = mRecord.mFrameTime - 350;
  EXPECT_EQ(Choose(), (std::vector<uint32_t>{64, 75}));
  mRecord.mUnitValue = mRecord.mFrameTime - 351;
  EXPECT_EQ(Choose(), std::vector<uint32_t>{64});
  mRecord.mLook.mTree = true;
  mRecord.mUnitValue = mRecord.mFrameTime - 350;
  EXPECT_EQ(Choose(), (std::vector<uint32_t>{77, 82}));
}

// The cloak takes the place of the normal technique instead of adding a pass, so dropping it must
// bring 64 back and not leave the list empty.
TEST_F(RTSChooseTechniques, CloakIsDroppedInCinematicsAndMovieMode) {
  mRecord.mStealthOpacity = 0.5f;
  EXPECT_EQ(Choose(), std::vector<uint32_t>{73});
  RTSSetCinematicViewQuery([] { return true; });
  EXPECT_EQ(Choose(), std::vector<uint32_t>{64});
}

// mUnitFlag alone adds no fire pass; it also takes a fire texture. Water comes before fire in the
// list. A growing tree gets 78 alone, although the water and fire fields are still set.
TEST_F(RTSChooseTechniques, ExtraPassesForWaterAndFire) {
  mRecord.mInWater = 1;
  mRecord.mUnitFlag = 1;
  EXPECT_EQ(Choose(), (std::vector<uint32_t>{64, 74}));
  mRecord.mLook.mFireTexture = &mTexture;
  EXPECT_EQ(Choose(), (std::vector<uint32_t>{64, 74, 72}));
  mRecord.mLook.mTree = true;
  EXPECT_EQ(Choose(), (std::vector<uint32_t>{77, 79, 80}));
  mRecord.mMotion = krtsMotionGrowingTimed;
  EXPECT_EQ(Choose(), std::vector<uint32_t>{78});
}

TEST(RTSShaders, EveryNameRegistersOnceWithItsKind) {
  GERasterizer theRasterizer("test");
  RTSRegisterVertexShaders(theRasterizer);
  RTSRegisterPixelShaders(theRasterizer);
  // Registering again must leave the handles as they were: index plus one, so name 0 keeps handle
  // 1.
  RTSRegisterVertexShaders(theRasterizer);
  for (uint32_t i = 0; i < krtsVertexShaderCount; ++i) {
    EXPECT_EQ(theRasterizer.FindVertexShader(RTSGetVertexShaderName(i)), i + 1) << RTSGetVertexShaderName(i);
  }
  EXPECT_EQ(RTSGetVertexShaderKind(21), 4u);
  EXPECT_EQ(theRasterizer.FindPixelShader(RTSGetPixelShaderName(6)), 7u);
}

}  // namespace

// The shared render data: scene life, texture batches, record helpers,
// fades and letterbox, the reflection grid, the music level, and a frame of
// records gathered from a small world.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/es/ESAllocationWatch.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/ge/GEMeshInterface.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GETechniqueManager.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIManager.h"
#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/calamities/KDZStealth.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDMediaTestSupport.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSTechniques.h"
#include "rts/graphics/RTSUnitDepthSorter.h"
#include "rts/graphics/RTSUnitTechniqueSorter.h"

namespace {

KDRenderSettings sRenderTestSettings;
KDRenderSettings QueryRenderTestSettings() { return sRenderTestSettings; }

/// The render data with settings of the test's choosing; the scene made.
class KDRenderData : public ::testing::Test {
 protected:
  void SetUp() override {
    sRenderTestSettings = KDRenderSettings{};
    KDSetRenderSettingsQuery(QueryRenderTestSettings);
    KDRenderObject::CreateScene();
  }
  void TearDown() override {
    KDRenderObject::ReleaseScene();
    KDRenderObject::DropReflectionGrid();
    KDSetRenderSettingsQuery(nullptr);
  }
};

struct MusicCase {
  KDMusicCounts mCounts;
  int32_t mPopulation;
  uint32_t mLevel;
};
class KDMusicLevel : public ::testing::TestWithParam<MusicCase> {};

TEST_P(KDMusicLevel, FollowsWhatIsOnScreen) {
  EXPECT_EQ(KDRenderObject::ComputeMusicLevel(GetParam().mCounts, GetParam().mPopulation), GetParam().mLevel);
}
INSTANTIATE_TEST_SUITE_P(Screens, KDMusicLevel,
                         ::testing::Values(MusicCase{{10, 0, 0, 0}, 20, 20}, MusicCase{{1, 9, 0, 0}, 30, 50},
                                           MusicCase{{0, 3, 0, 3}, 30, 37}, MusicCase{{0, 0, 0, 0}, 20, 0},
                                           MusicCase{{40, 40, 3, 3}, 30, 100}, MusicCase{{50, 0, 0, 0}, 10, 66}));

TEST(KDMusicLevel, IsSentOnlyWhenItChanges) {
  const uint32_t theBefore = gMusicManager.GetActionRequests();
  KDRenderObject::SendMusicLevel(37);
  KDRenderObject::SendMusicLevel(37);
  EXPECT_EQ(gMusicManager.GetAction(), 37u);
  EXPECT_EQ(gMusicManager.GetActionRequests(), theBefore + 1);
  KDRenderObject::SendMusicLevel(0);
}

TEST_F(KDRenderData, CreatingOrReleasingTwiceDoesNothingTheSecondTime) {
  RTSUnitDepthSorter* const theSorter = KDRenderObject::GetDepthSorter();
  ASSERT_NE(theSorter, nullptr);
  EXPECT_EQ(theSorter->GetBucketCount(), KDRenderObject::kSorterBuckets);
  KDRenderObject::CreateScene();
  EXPECT_EQ(KDRenderObject::GetDepthSorter(), theSorter);
  KDRenderObject::ReleaseScene();
  EXPECT_FALSE(KDRenderObject::GetSceneCreated());
  EXPECT_EQ(KDRenderObject::GetDepthSorter(), nullptr);
  KDRenderObject::ReleaseScene();
  EXPECT_FALSE(KDRenderObject::GetSceneCreated());
}

TEST_F(KDRenderData, ATextureUnusedForAThousandFramesLosesItsEntry) {
  auto* const theTexture = new GETexture(UWideString("skin"), GETextureDescription{}, {});
  RTSUnitParameters theRecord;
  KDRenderObject::AddToTextureBatch(KDRenderObject::kOpaqueBatch, theTexture, theRecord, 0.5f, 10);
  EXPECT_EQ(theTexture->GetReferenceCount(), 2);
  EXPECT_EQ(theTexture->mBatchIndexes[0], 1);
  EXPECT_EQ(KDRenderObject::GetTextureBatch(0).mEntries.size(), 2u);
  KDRenderObject::AgeTextureBatch(0, 1009);
  EXPECT_EQ(theTexture->mBatchIndexes[0], 1);
  KDRenderObject::AgeTextureBatch(0, 1010);
  EXPECT_EQ(theTexture->mBatchIndexes[0], -1);
  EXPECT_EQ(theTexture->GetReferenceCount(), 1);
  EXPECT_EQ(KDRenderObject::GetTextureBatch(0).mEntries.size(), 1u);
  // Used again: a new entry.
  KDRenderObject::AddToTextureBatch(KDRenderObject::kOpaqueBatch, theTexture, theRecord, 0.5f, 1011);
  EXPECT_EQ(theTexture->mBatchIndexes[0], 1);
  KDRenderObject::ReleaseScene();
  EXPECT_EQ(theTexture->GetReferenceCount(), 1);
  theTexture->Dereference();
}

TEST_F(KDRenderData, AnEntryMovedIntoAFreedPlaceKeepsItsTexturesIndex) {
  std::vector<GETexture*> theTextures;
  RTSUnitParameters theRecord;
  for (int i = 0; i < 3; ++i) theTextures.push_back(new GETexture(UWideString("t"), GETextureDescription{}, {}));
  KDRenderObject::AddToTextureBatch(3, theTextures[0], theRecord, 0.1f, 1);
  KDRenderObject::AddToTextureBatch(3, theTextures[1], theRecord, 0.1f, 1);
  KDRenderObject::AddToTextureBatch(3, theTextures[2], theRecord, 0.1f, 500);
  KDRenderObject::AgeTextureBatch(3, 1200);
  EXPECT_EQ(theTextures[0]->mBatchIndexes[3], -1);
  EXPECT_EQ(theTextures[1]->mBatchIndexes[3], -1);
  EXPECT_EQ(theTextures[2]->mBatchIndexes[3], 1);
  EXPECT_EQ(KDRenderObject::GetTextureBatch(3).mEntries[1].first, theTextures[2]);
  KDRenderObject::ReleaseScene();
  for (GETexture* theTexture : theTextures) theTexture->Dereference();
}

struct StepCase {
  float mFrom, mTo;
  uint32_t mElapsed;
  float mResult;
};
class KDStepToward : public ::testing::TestWithParam<StepCase> {};
TEST_P(KDStepToward, MovesAtMostTheElapsedSeconds) {
  EXPECT_FLOAT_EQ(KDRenderObject::StepToward(GetParam().mFrom, GetParam().mTo, GetParam().mElapsed),
                  GetParam().mResult);
}
INSTANTIATE_TEST_SUITE_P(Steps, KDStepToward,
                         ::testing::Values(StepCase{0.5f, 1.0f, 100, 0.6f}, StepCase{1.0f, 0.5f, 100, 0.9f},
                                           StepCase{0.95f, 1.0f, 100, 1.0f}, StepCase{0.5f, 1.0f, 0, 0.5f}));

struct StealthCase {
  float mStealth;
  bool mSeenThrough;
  float mOpacity;
};
class KDStealthOpacity : public ::testing::TestWithParam<StealthCase> {};
TEST_P(KDStealthOpacity, EnemiesFadeOwnersSeeThrough) {
  EXPECT_NEAR(KDRenderObject::ComputeStealthOpacity(GetParam().mStealth, GetParam().mSeenThrough),
              GetParam().mOpacity, 1e-6f);
}
INSTANTIATE_TEST_SUITE_P(Values, KDStealthOpacity,
                         ::testing::Values(StealthCase{0.7f, false, 0.5f}, StealthCase{0.4f, false, 0.0f},
                                           StealthCase{0.1f, false, 0.0f}, StealthCase{1.0f, false, 1.0f},
                                           StealthCase{0.1f, true, 1.0f}));

TEST(KDDamageSinking, HalfHitPointsSinkAtOnceAndRepairRisesGradually) {
  // Model height 4 × scale 1: half the hit points sink it by 2 at once.
  EXPECT_FLOAT_EQ(KDRenderObject::ComputeSunkHeight(10.0f, 1.0f, 4.0f, nullptr, 16), 10.0f);
  EXPECT_FLOAT_EQ(KDRenderObject::ComputeSunkHeight(10.0f, 0.5f, 4.0f, nullptr, 16), 8.0f);
  KDROSavedRenderState theSaved;
  theSaved.mValid = true;
  theSaved.mHeight = 8.0f;
  theSaved.mUnsunkHeight = 10.0f;
  // Repaired to full: 8 + 100 ms × 0.00003 × (2 / 4) × 100 = 8.15, not 10.
  EXPECT_FLOAT_EQ(KDRenderObject::ComputeSunkHeight(10.0f, 1.0f, 4.0f, &theSaved, 100), 8.15f);
  // Never past the new height.
  EXPECT_FLOAT_EQ(KDRenderObject::ComputeSunkHeight(10.0f, 1.0f, 4.0f, &theSaved, 100000), 10.0f);
  // A model of no height neither sinks nor rises.
  EXPECT_FLOAT_EQ(KDRenderObject::ComputeSunkHeight(10.0f, 0.5f, 0.0f, &theSaved, 100), 10.0f);
}

TEST(KDFadeIn, OverFiveHundredMilliseconds) {
  EXPECT_FLOAT_EQ(KDRenderObject::ComputeFadeIn(1000, 1000), 0.0f);
  EXPECT_FLOAT_EQ(KDRenderObject::ComputeFadeIn(1250, 1000), 0.5f);
  EXPECT_FLOAT_EQ(KDRenderObject::ComputeFadeIn(1600, 1000), 1.0f);
}

TEST_F(KDRenderData, AFadeOutHalfwayHoldsWhilePaused) {
  KDRenderObject::UpdateView(10000);
  KDRenderObject::Fade(kkdgFadeOut, 1000);
  KDRenderObject::StartFrame();
  KDRenderObject::UpdateView(10500);
  EXPECT_FLOAT_EQ(KDRenderObject::GetSceneFade(), 0.5f);
  sRenderTestSettings.mGamePaused = true;
  KDRenderObject::StartFrame();
  KDRenderObject::UpdateView(10900);
  EXPECT_FLOAT_EQ(KDRenderObject::GetSceneFade(), 0.5f);
  sRenderTestSettings.mGamePaused = false;
  KDRenderObject::StartFrame();
  KDRenderObject::UpdateView(11000);
  EXPECT_NEAR(KDRenderObject::GetSceneFade(), 0.4f, 1e-6f);
  KDRenderObject::Fade(kkdgFadeIn, 0);
  EXPECT_FLOAT_EQ(KDRenderObject::GetSceneFade(), 1.0f);
}

TEST_F(KDRenderData, LetterboxHalfwayGivesBarsOfEightyFive) {
  KDRenderObject::UpdateView(5000);
  KDRenderObject::Fade(kkdgLetterboxIn, 1000);
  KDRenderObject::StartFrame();
  KDRenderObject::UpdateView(5500);
  EXPECT_FLOAT_EQ(KDRenderObject::GetLetterbox(), 0.5f);
  EXPECT_TRUE(KDRenderObject::GetLetterboxChanged());
  EXPECT_EQ(KDRenderObject::GetLetterboxTop(), 85);
  EXPECT_EQ(KDRenderObject::GetLetterboxBottom(), 1115);
  // The picture between the bars keeps the world's proportions.
  EXPECT_FLOAT_EQ(KDRenderObject::GetGameViewport().GetAspectRatio(), 1600.0f / 1030.0f);
  KDRenderObject::Fade(kkdgLetterboxOut, 0);
  KDRenderObject::StartFrame();
  KDRenderObject::UpdateView(5516);
  EXPECT_FLOAT_EQ(KDRenderObject::GetLetterbox(), 1.0f);
  EXPECT_EQ(KDRenderObject::GetLetterboxTop(), 0);
  // Opened at once, the view takes the whole picture's shape back.
  EXPECT_FLOAT_EQ(KDRenderObject::GetGameViewport().GetAspectRatio(), 4.0f / 3.0f);
}

KDReflectionSource WaterSource() {
  KDReflectionSource theSource;
  theSource.mSide = 8;
  theSource.mAnalysed = true;
  theSource.mWaterTiles = {{6, 6}};
  theSource.mOverlayPoints = {{2, 2}};
  return theSource;
}

TEST_F(KDRenderData, ReflectionGridMarksWaterAndIsDroppedWhenReflectionsGoOff) {
  const KDReflectionSource theSource = WaterSource();
  KDRenderObject::RefreshReflectionGrid(&theSource, true, 0);
  const std::shared_ptr<const KDReflectionGrid> theGrid = KDRenderObject::GetReflectionGrid();
  ASSERT_NE(theGrid, nullptr);
  EXPECT_TRUE(theGrid->GetMark(6, 6));
  EXPECT_TRUE(theGrid->GetMark(1, 3));
  EXPECT_FALSE(theGrid->GetMark(4, 4));
  EXPECT_FALSE(theGrid->GetMark(-1, 8));
  // The same preferences keep the grid.
  KDRenderObject::RefreshReflectionGrid(&theSource, true, 0);
  EXPECT_EQ(KDRenderObject::GetReflectionGrid(), theGrid);
  // Reflections off: rebuilt without marks; then above quality 25 dropped.
  KDRenderObject::RefreshReflectionGrid(&theSource, false, 0);
  ASSERT_NE(KDRenderObject::GetReflectionGrid(), nullptr);
  EXPECT_FALSE(KDRenderObject::GetReflectionGrid()->GetMark(6, 6));
  KDRenderObject::RefreshReflectionGrid(&theSource, false, 50);
  EXPECT_EQ(KDRenderObject::GetReflectionGrid(), nullptr);
  // The grid held by a reader stays whole.
  EXPECT_TRUE(theGrid->GetMark(6, 6));
}

// The analysed map's water tiles are marked; a refresh for changed options
// reads no map and rebuilds from the last analysed one.
TEST_F(KDRenderData, AnOptionsRefreshRebuildsTheGridFromTheLastAnalysedMap) {
  KDMap theMap(8, 8, 3, 0);
  theMap.GetKDTile(2, 3)->SetTerrainType(kRTSTerrainWater, 2, 3, theMap);
  theMap.GetKDTile(5, 1)->SetTerrainType(kRTSTerrainShallowWater, 5, 1, theMap);
  const KDReflectionSource theSource = KDMakeReflectionSource(theMap);
  EXPECT_EQ(theSource.mSide, 8);
  EXPECT_EQ(theSource.mWaterTiles, (std::vector<std::pair<int32_t, int32_t>>{{5, 1}, {2, 3}}));
  sRenderTestSettings.mRenderReflections = true;
  KDRefreshUnitRenderSettings(&theSource);
  ASSERT_NE(KDRenderObject::GetReflectionGrid(), nullptr);
  EXPECT_TRUE(KDRenderObject::GetReflectionGrid()->GetMark(2, 3));
  sRenderTestSettings.mRenderReflections = false;
  KDRefreshUnitRenderSettings(nullptr);
  ASSERT_NE(KDRenderObject::GetReflectionGrid(), nullptr);
  EXPECT_FALSE(KDRenderObject::GetReflectionGrid()->GetMark(2, 3));
  sRenderTestSettings.mRenderReflections = true;
  KDRefreshUnitRenderSettings(nullptr);
  ASSERT_NE(KDRenderObject::GetReflectionGrid(), nullptr);
  EXPECT_TRUE(KDRenderObject::GetReflectionGrid()->GetMark(2, 3));
  EXPECT_TRUE(KDRenderObject::GetReflectionGrid()->GetMark(5, 1));
}

TEST_F(KDRenderData, ARefreshWhileFramesReadTheGridNeverFreesOneInUse) {
  const KDReflectionSource theSource = WaterSource();
  KDRenderObject::RefreshReflectionGrid(&theSource, true, 0);
  std::atomic<bool> theStop{false};
  std::atomic<uint32_t> theBroken{0};
  std::thread theReader([&] {
    while (!theStop.load()) {
      const std::shared_ptr<const KDReflectionGrid> theGrid = KDRenderObject::GetReflectionGrid();
      // A grid read while another is built is whole: its size and marks agree.
      if (theGrid != nullptr && (theGrid->mMarks.size() != 64u || theGrid->GetMark(6, 6) != theGrid->mBuiltWithReflections)) {
        theBroken.fetch_add(1);
      }
    }
  });
  for (int i = 0; i < 300; ++i) {
    KDRenderObject::RefreshReflectionGrid(&theSource, (i % 2) == 0, 50);
  }
  theStop.store(true);
  theReader.join();
  EXPECT_EQ(theBroken.load(), 0u);
}

}  // namespace

namespace {

/// A 16 × 16 world seen from above by player 1, with units placed on tiles.
class KDRenderFrame : public KDRenderData {
 protected:
  static constexpr int32_t kSide = 16;

  void SetUp() override {
    KDRenderData::SetUp();
    gWorld.mMap = new KDMap(kSide, kSide, 3, 0);
    mPlayer = std::make_unique<KDPlayer>(1);
    gWorld.mPlayers[1] = mPlayer.get();
    gWorld.mNumberOfPlayers = 2;
    gWorld.mLocalPlayerIndex = 1;
    mUnitClass = MakeClass(5, 1);
    mWideClass = MakeClass(5, 2);
    mTreeClass = MakeClass(1, 1);
    // The camera 30 units above the middle, looking down: rows are its
    // axes and then its position.
    UMMatrix theCamera;
    const float theRows[4][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {8, 8, 30}};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 3; ++c) theCamera(r, c) = theRows[r][c];
    }
    KDRenderObject::SetViewCamera(theCamera);
  }
  void TearDown() override {
    KDRenderObject::ReleaseScene();
    // The next test's units take the same ids: none may inherit a fade.
    KDRenderObject::SetSavedStatesValid(false);
    for (const auto& [theTile, theUnit] : mPlacements) theTile->RemoveUnit(theUnit);
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
    mImages.clear();
    for (auto& theUnit : mUnits) theUnit->mIsValid = false;
    mUnits.clear();
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mLocalPlayerIndex = -1;
    gWorld.mEditorGame = false;
    gScenarioEditorOpen = false;
    KDRenderData::TearDown();
  }
  std::unique_ptr<KDUnitClass> MakeClass(int32_t inKind, int32_t inFootprint) {
    auto theClass = std::make_unique<KDUnitClass>(false, KDRecord(1936), KDMovementModelType::kNone);
    theClass->mKind = inKind;
    theClass->mFootprintSize = inFootprint;
    return theClass;
  }
  KDTile* Tile(int32_t inColumn, int32_t inRow) { return static_cast<KDMap*>(gWorld.mMap)->GetKDTile(inColumn, inRow); }
  /// Every tile seen (2) or only explored (1) by the local player.
  void SeeAll(uint32_t inValue) {
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        if (KDTile* theTile = Tile(x, y)) theTile->SetPlayerValue(inValue, 1);
      }
    }
  }
  KDUnit* Place(KDUnitClass* inClass, int32_t inColumn, int32_t inRow, std::initializer_list<std::pair<int, int>> inMore = {}) {
    return Settle(new KDUnit(), inClass, inColumn, inRow, inMore);
  }
  /// A complex unit of the class at the tile, owned by the local player.
  KDComplexUnit* PlaceComplex(KDUnitClass* inClass, int32_t inColumn, int32_t inRow) {
    auto* theUnit = new KDComplexUnit();
    theUnit->InitializeComplex(nullptr, nullptr);
    return Settle(theUnit, inClass, inColumn, inRow, {});
  }
  /// Gives the new unit its class, an id, the local player, hit points and
  /// its place on the tile (and on inMore), kept until the test ends.
  template <typename Unit>
  Unit* Settle(Unit* inUnit, KDUnitClass* inClass, int32_t inColumn, int32_t inRow,
               std::initializer_list<std::pair<int, int>> inMore) {
    inUnit->SetReferenceCount(1);  // this owner's; the tiles add theirs
    inUnit->mUnitClass = inClass;
    inUnit->mUnitID = mNextID++;
    inUnit->mPlayer = mPlayer.get();
    inUnit->mHitPoints = 10;
    inUnit->mIsValid = true;
    inUnit->mTileX = inColumn;
    inUnit->mTileY = inRow;
    inUnit->mPosition = GE3DPoint(static_cast<float>(inColumn) + 0.5f, static_cast<float>(inRow) + 0.5f, 0.0f);
    inUnit->mTile = Tile(inColumn, inRow);
    Tile(inColumn, inRow)->AddUnit(inUnit);
    mPlacements.emplace_back(Tile(inColumn, inRow), inUnit);
    for (const auto& [theX, theY] : inMore) {
      Tile(theX, theY)->AddUnit(inUnit);
      mPlacements.emplace_back(Tile(theX, theY), inUnit);
    }
    mUnits.emplace_back(inUnit);
    return inUnit;
  }
  void Frame(uint32_t inTime) {
    KDRenderObject::StartFrame();
    KDRenderObject::PrepareUnits(static_cast<const KDMap*>(gWorld.mMap), inTime);
  }
  std::unique_ptr<KDPlayer> mPlayer;
  std::unique_ptr<KDUnitClass> mUnitClass, mWideClass, mTreeClass;
  std::vector<std::unique_ptr<KDUnit>> mUnits;
  std::vector<KDDoppelganger*> mImages;
  std::vector<std::pair<KDTile*, KDUnit*>> mPlacements;
  uint32_t mNextID = 0x01000001;
};

TEST_F(KDRenderFrame, AUnitOnSeveralTilesAndItsImageGetOneRecordEach) {
  SeeAll(2);
  Place(mWideClass.get(), 3, 3, {{4, 3}, {3, 4}});
  KDUnit* const theImaged = Place(mWideClass.get(), 10, 10);
  // The second unit is only explored; the player keeps an image of it on two tiles.
  KDDoppelganger* const theImage = gDoppelgangerManager.CreateImage(false);
  theImage->InitFromUnit(theImaged, mPlayer.get(), Tile(10, 10));
  for (const auto& [theX, theY] : {std::pair{10, 10}, std::pair{11, 10}}) {
    Tile(theX, theY)->SetPlayerValue(1, 1);
    Tile(theX, theY)->AddDoppelganger(theImage);
  }
  Frame(1000);
  ASSERT_EQ(KDRenderObject::GetUnitRecordCount(), 2u);
  const KDROUnit& theImageRecord = KDRenderObject::GetUnitRecord(1);
  EXPECT_EQ(KDRenderObject::GetUnitRecord(0).mUnitID, static_cast<int32_t>(mUnits[0]->mUnitID));
  EXPECT_EQ(theImageRecord.mFromImage, 1);
  EXPECT_FLOAT_EQ(theImageRecord.mVisibilityAlpha, 0.5f);
}

TEST_F(KDRenderFrame, AWoodGivingBuildingOfNatureIsDrawnAsATreeAndASiteHasItsModelFlagClear) {
  SeeAll(2);
  // A pine stands as a building of nature with a complex part; it gives
  // wood, so it sways and falls through the tree records.
  const std::unique_ptr<KDUnitClass> thePineClass = MakeClass(2, 1);
  thePineClass->mResourceType = 3;
  const std::unique_ptr<KDUnitClass> theMineClass = MakeClass(2, 1);
  theMineClass->mResourceType = 4;
  KDComplexUnit* const thePine = PlaceComplex(thePineClass.get(), 5, 6);
  KDComplexUnit* const theMine = PlaceComplex(theMineClass.get(), 7, 6);
  KDComplexUnit* const theSite = PlaceComplex(mUnitClass.get(), 9, 6);
  theSite->mIsComplete = 0;
  Frame(1000);
  ASSERT_EQ(KDRenderObject::GetTreeRecordCount(), 1u);
  EXPECT_EQ(KDRenderObject::GetTreeRecord(0).mUnitID, static_cast<int32_t>(thePine->mUnitID));
  ASSERT_EQ(KDRenderObject::GetUnitRecordCount(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    const KDROUnit& theRecord = KDRenderObject::GetUnitRecord(i);
    if (theRecord.mUnitID == static_cast<int32_t>(theMine->mUnitID)) {
      EXPECT_EQ(theRecord.mModelFlag, 1);
    } else {
      EXPECT_EQ(theRecord.mUnitID, static_cast<int32_t>(theSite->mUnitID));
      EXPECT_EQ(theRecord.mModelFlag, 0);
    }
  }
}

TEST_F(KDRenderFrame, AGateSwingsItsDoorOnlyStandingInItsWallAndTheOtherGateTypeAlways) {
  SeeAll(2);
  const std::unique_ptr<KDUnitClass> theGateClass = MakeClass(25, 1);
  const std::unique_ptr<KDUnitClass> theTypeClass = MakeClass(5, 1);
  theTypeClass->mClassID = 507;
  KDComplexUnit* const theWall = PlaceComplex(mUnitClass.get(), 4, 4);
  KDComplexUnit* const theInWall = PlaceComplex(theGateClass.get(), 5, 8);
  KDComplexUnit* const theLoose = PlaceComplex(theGateClass.get(), 7, 8);
  KDComplexUnit* const theOther = PlaceComplex(theTypeClass.get(), 9, 8);
  KDComplexUnit* const theBuilding = PlaceComplex(theGateClass.get(), 11, 8);
  for (KDComplexUnit* theGate : {theInWall, theLoose, theOther, theBuilding}) theGate->mOpenAmount = 0.6f;
  theInWall->mContainer = theWall;
  theBuilding->mContainer = theWall;
  theBuilding->mIsComplete = 0;  // a gate still being built stands closed
  Frame(1000);
  theInWall->mContainer = nullptr;
  theBuilding->mContainer = nullptr;
  struct Expected {
    const KDComplexUnit* mUnit;
    uint8_t mGate;
    float mState;
  };
  const Expected theExpected[] = {{theInWall, 1, 0.6f}, {theLoose, 0, 0.0f}, {theOther, 1, 0.6f}, {theBuilding, 0, 0.0f}};
  for (const Expected& e : theExpected) {
    const KDROUnit* theFound = nullptr;
    for (uint32_t i = 0; i < KDRenderObject::GetUnitRecordCount(); ++i) {
      if (KDRenderObject::GetUnitRecord(i).mUnitID == static_cast<int32_t>(e.mUnit->mUnitID)) {
        theFound = &KDRenderObject::GetUnitRecord(i);
      }
    }
    ASSERT_NE(theFound, nullptr);
    EXPECT_EQ(theFound->mGate, e.mGate) << e.mUnit->mUnitID;
    EXPECT_FLOAT_EQ(theFound->mGateState, e.mState) << e.mUnit->mUnitID;
  }
}

TEST_F(KDRenderFrame, AnImageIsDrawnWhereThePlayerLastSawItsUnitEvenAfterTheUnitFell) {
  SeeAll(1);
  KDComplexUnit* const theImaged = PlaceComplex(mUnitClass.get(), 6, 6);
  theImaged->mModelTransformation(3, 0) = 6.5f;
  theImaged->mModelTransformation(3, 1) = 6.5f;
  KDDoppelganger* const theImage = gDoppelgangerManager.CreateImage(true);
  theImage->InitFromUnit(theImaged, mPlayer.get(), Tile(6, 6));
  Tile(6, 6)->AddDoppelganger(theImage);
  // Since then the unit walked on, out of sight, and fell there.
  theImaged->mModelTransformation(3, 0) = 12.5f;
  theImaged->mModelTransformation(3, 1) = 12.5f;
  theImaged->mHitPoints = 0;
  theImaged->mIsValid = false;
  Frame(1000);
  ASSERT_EQ(KDRenderObject::GetUnitRecordCount(), 1u);
  const KDROUnit& theRecord = KDRenderObject::GetUnitRecord(0);
  EXPECT_EQ(theRecord.mFromImage, 1);
  EXPECT_FLOAT_EQ(theRecord.mTransformation.GetPosition().x, 6.5f);
  EXPECT_FLOAT_EQ(theRecord.mTransformation.GetPosition().y, 6.5f);
}

TEST_F(KDRenderFrame, ALocallySelectedUnitGetsARingAndItsHitPointBarOthersNone) {
  SeeAll(2);
  Place(mUnitClass.get(), 3, 3);
  KDComplexUnit* const theSelected = PlaceComplex(mWideClass.get(), 8, 8);
  mPlayer->mSelectionCopy->Add(theSelected);
  Frame(1000);
  ASSERT_EQ(KDRenderObject::GetUnitRecordCount(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    const KDROUnit& theRecord = KDRenderObject::GetUnitRecord(i);
    if (theRecord.mUnitID == static_cast<int32_t>(theSelected->mUnitID)) {
      // A ring as wide as its footprint, and its own hit points as the bar.
      EXPECT_FLOAT_EQ(theRecord.mSelectionRingSize, 2.0f);
      ASSERT_EQ(theRecord.mBarValues.size(), 1u);
      EXPECT_FLOAT_EQ(theRecord.mBarValues[0], theRecord.mHitPointRatio);
    } else {
      EXPECT_FLOAT_EQ(theRecord.mSelectionRingSize, 0.0f);
    }
  }
  mPlayer->mSelectionCopy->RemoveMember(theSelected);
}

TEST_F(KDRenderFrame, AUnitWhoseNameIsShownGetsTheOwnBannerWithItsNameOthersNone) {
  SeeAll(2);
  const auto Named = [&](int32_t inColumn, const char* inName, bool inShown) {
    KDComplexUnit* const theUnit = PlaceComplex(mUnitClass.get(), inColumn, 8);
    theUnit->mOwnName = std::make_unique<UWideString>(inName);
    theUnit->SetStateBit(KDRenderObject::kNameShownStateBit, inShown);
    return theUnit;
  };
  KDUnit* const theHero = Named(6, "Hero", true);
  Named(9, "Quiet", false);
  Frame(1000);
  ASSERT_EQ(KDRenderObject::GetUnitRecordCount(), 2u);
  ASSERT_EQ(KDRenderObject::GetBannerRecords().size(), 1u);
  const KDROUnit& theRecord = *KDRenderObject::GetBannerRecords()[0];
  EXPECT_EQ(theRecord.mUnitID, static_cast<int32_t>(theHero->mUnitID));
  EXPECT_EQ(theRecord.mBannerKind, 1);
  EXPECT_EQ(theRecord.mBannerText, UWideString("Hero"));
  // The next frame fills its records anew: the name hidden, no banner.
  theHero->mComplexUnit->SetStateBit(KDRenderObject::kNameShownStateBit, false);
  Frame(1100);
  EXPECT_TRUE(KDRenderObject::GetBannerRecords().empty());
}

struct BannerRuleCase {
  int32_t mOwner;        ///< 0 nature, 1 the local player, 2 another
  const char* mOwnName;  ///< null: none
  bool mShown;           ///< a scenario shows its name
  bool mHovered;
  uint8_t mKind;
  const char* mText;     ///< null: no banner
};

class KDRenderBannerRules : public KDRenderFrame, public ::testing::WithParamInterface<BannerRuleCase> {};

TEST_P(KDRenderBannerRules, HoveredOthersAndShownNamesGetBannersWithTheirTexts) {
  const BannerRuleCase& c = GetParam();
  KDPlayer theRival(2);
  theRival.mName = UWideString("Rival");
  KDComplexUnit* const theUnit = PlaceComplex(mUnitClass.get(), 5, 5);
  theUnit->mPlayer = c.mOwner == 0 ? nullptr : c.mOwner == 1 ? mPlayer.get() : &theRival;
  if (c.mOwnName != nullptr) theUnit->mOwnName = std::make_unique<UWideString>(c.mOwnName);
  KDROUnit theRecord;
  theRecord.mOwnerIndex = static_cast<uint32_t>(c.mOwner);
  theRecord.mBannerKind = c.mShown ? 1 : 0;
  KDRenderObject::AssignBanner(*theUnit, theRecord, c.mHovered, 1);
  EXPECT_EQ(theRecord.mBannerKind, c.mKind);
  if (c.mText == nullptr) {
    EXPECT_TRUE(KDRenderObject::GetBannerRecords().empty());
  } else {
    ASSERT_EQ(KDRenderObject::GetBannerRecords().size(), 1u);
    EXPECT_EQ(KDRenderObject::GetBannerRecords()[0], &theRecord);
    EXPECT_EQ(theRecord.mBannerText, UWideString(c.mText));
  }
  theUnit->mPlayer = mPlayer.get();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDRenderBannerRules,
    ::testing::Values(BannerRuleCase{2, "Scout", false, true, 2, "Scout"},  // its own name
                      BannerRuleCase{2, nullptr, false, true, 2, "Rival"},  // else its owner's
                      BannerRuleCase{2, "Scout", false, false, 0, nullptr},  // only while hovered
                      BannerRuleCase{1, "Scout", false, true, 0, nullptr},   // never the local player's
                      BannerRuleCase{0, "Stag", false, true, 0, nullptr},    // nor nature's
                      BannerRuleCase{1, "Hero", true, false, 1, "Hero"},     // a shown name
                      BannerRuleCase{2, "Spy", true, true, 1, "Spy"}));      // keeps its own kind

// A unit whose stealth aura has taken hold is drawn for the local player at
// the aura's stealth value: faded or gone for an enemy, whole for its owner
// and allies, and whole again while an enemy stands near, while it dies,
// and without fog of war.
struct StealthAuraCase {
  const char* mName;
  float mValue;           ///< the aura template's stealth value
  uint32_t mOwner;        ///< the unit's player: 1 the local player, 2 another
  bool mAllied;           ///< the local player is allied with player 2
  bool mStealthed;        ///< no enemy near since the delay ran out
  bool mDying;
  bool mFogOff;
  float mStealthOpacity;
  bool mTranslucent;      ///< sorted by depth rather than batched opaque
};
class KDRenderStealthAura : public KDRenderFrame, public ::testing::WithParamInterface<StealthAuraCase> {};

TEST_P(KDRenderStealthAura, DrawsTheUnitAtItsStealthValue) {
  const StealthAuraCase& theCase = GetParam();
  SeeAll(2);
  sRenderTestSettings.mFogOfWarOff = theCase.mFogOff;
  auto theOther = std::make_unique<KDPlayer>(2);
  gWorld.mPlayers[2] = theOther.get();
  gWorld.mNumberOfPlayers = 3;
  mPlayer->mStance[2] = theCase.mAllied ? 0 : 1;
  KDComplexUnit* const theUnit = PlaceComplex(mUnitClass.get(), 5, 5);
  if (theCase.mOwner == 2) theUnit->mPlayer = theOther.get();
  if (theCase.mDying) theUnit->mActionID = kkdaidUnitRotting;
  KDAreaEffectTemplate theTemplate;
  theTemplate.mKind = 13;
  theTemplate.mValue = theCase.mValue;
  auto* theAura = new KDZStealth(1, &theTemplate, theUnit, nullptr, KDZStealth::kZoneType, static_cast<int32_t>(theCase.mOwner));
  if (theCase.mStealthed) theAura->Update(0);  // ready at once
  theUnit->mGeneratedZones.push_back(theAura);
  Frame(1000);
  theUnit->mGeneratedZones.clear();
  theAura->Dereference();
  theUnit->mPlayer = mPlayer.get();
  gWorld.mPlayers[2] = nullptr;
  ASSERT_EQ(KDRenderObject::GetUnitRecordCount(), 1u) << theCase.mName;
  EXPECT_NEAR(KDRenderObject::GetUnitRecord(0).mStealthOpacity, theCase.mStealthOpacity, 1e-6f) << theCase.mName;
  const auto& theSorted = KDRenderObject::GetDepthSorter()->GetRecords();
  EXPECT_EQ(!theSorted.empty(), theCase.mTranslucent) << theCase.mName;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, KDRenderStealthAura,
    ::testing::Values(StealthAuraCase{"enemy at 0.7", 0.7f, 2, false, true, false, false, 0.5f, true},
                      StealthAuraCase{"enemy at 0.4", 0.4f, 2, false, true, false, false, 0.0f, true},
                      StealthAuraCase{"owner", 0.1f, 1, false, true, false, false, 1.0f, false},
                      StealthAuraCase{"ally", 0.1f, 2, true, true, false, false, 1.0f, false},
                      StealthAuraCase{"enemy near", 0.1f, 2, false, false, false, false, 1.0f, false},
                      StealthAuraCase{"dying", 0.1f, 2, false, true, true, false, 1.0f, false},
                      StealthAuraCase{"no fog of war", 0.1f, 2, false, true, false, true, 1.0f, false}),
    [](const ::testing::TestParamInfo<StealthAuraCase>& inInfo) {
      std::string theName = inInfo.param.mName;
      std::replace_if(theName.begin(), theName.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      return theName;
    });

// Holding Alt alone shows the hit points of the units of every player in
// sight that show no bar of their own: not nature's, not a fallen unit's,
// not those of units the player does not see, and not while Shift is held
// with it.
TEST_F(KDRenderFrame, HoldingAltShowsTheBarsOfThePlayersUnitsInSight) {
  SeeAll(2);
  Tile(9, 9)->SetPlayerValue(1, 1);  // only explored
  KDUnit* const theOwn = Place(mUnitClass.get(), 2, 2);
  KDUnit* const theHurt = Place(mUnitClass.get(), 3, 2);
  theHurt->mHitPoints = 4;
  KDUnit* const theNature = Place(mUnitClass.get(), 4, 2);
  theNature->mPlayer = nullptr;
  KDUnit* const theFallen = Place(mUnitClass.get(), 5, 2);
  theFallen->mHitPoints = 0;
  Place(mUnitClass.get(), 9, 9);
  ISKeyboard theKeyboard;
  ISKeyboard* const theSaved = gISKeyboard;
  gISKeyboard = &theKeyboard;
  theKeyboard.StartThread();
  const auto Press = [&theKeyboard](uint32_t inKey, bool inDown) {
    GEInputEvent theEvent;
    theEvent.mKind = inDown ? GEInputEvent::kKeyDown : GEInputEvent::kKeyUp;
    theEvent.mKey = inKey;
    theKeyboard.Apply({theEvent});
  };
  const auto BarUnits = [] {
    std::vector<int32_t> theIDs;
    for (const KDROUnit* theRecord : KDRenderObject::GetOtherStatusBarRecords()) {
      theIDs.push_back(theRecord->mUnitID);
      EXPECT_EQ(theRecord->mBarValues.size(), 1u);
      if (!theRecord->mBarValues.empty()) EXPECT_FLOAT_EQ(theRecord->mBarValues[0], theRecord->mHitPointRatio);
    }
    std::sort(theIDs.begin(), theIDs.end());
    return theIDs;
  };
  Frame(1000);
  EXPECT_TRUE(BarUnits().empty()) << "no key held";
  Press(kgeKeyAlt, true);
  Frame(1016);
  EXPECT_EQ(BarUnits(), (std::vector<int32_t>{static_cast<int32_t>(theOwn->mUnitID), static_cast<int32_t>(theHurt->mUnitID)}));
  Press(kgeKeyShift, true);
  Frame(1032);
  EXPECT_TRUE(BarUnits().empty()) << "Alt with Shift";
  Press(kgeKeyShift, false);
  Press(kgeKeyAlt, false);
  Frame(1048);
  EXPECT_TRUE(BarUnits().empty()) << "Alt let go";
  gISKeyboard = theSaved;
}

TEST_F(KDRenderFrame, SixHundredUnitsFillTheFiveHundredTwelveRecordsTreesTheirOwn) {
  SeeAll(2);
  // Tiles 0..14 of each row hold units; row 14 the trees.
  for (int i = 0; i < 600; ++i) Place(mUnitClass.get(), i % (kSide - 1), (i / (kSide - 1)) % (kSide - 2));
  for (int i = 0; i < 20; ++i) Place(mTreeClass.get(), i % (kSide - 1), kSide - 2);
  Frame(1000);
  EXPECT_EQ(KDRenderObject::GetUnitRecordCount(), 512u);
  EXPECT_EQ(KDRenderObject::GetTreeRecordCount(), 20u);
  // Opaque units batch under the normal technique, trees under theirs.
  size_t theQueued = 0;
  for (const auto& [theTexture, theSorter] : KDRenderObject::GetTextureBatch(KDRenderObject::kOpaqueBatch).mEntries) {
    theQueued += theSorter->GetSorter(64).GetRecords().size();
  }
  EXPECT_EQ(theQueued, 512u);
}

TEST_F(KDRenderFrame, UnexploredTilesAreWalkedOnlyWithoutFogOfWar) {
  Place(mUnitClass.get(), 5, 5);
  Frame(1000);
  EXPECT_EQ(KDRenderObject::GetUnitRecordCount(), 0u);
  sRenderTestSettings.mFogOfWarOff = true;
  Frame(1016);
  EXPECT_EQ(KDRenderObject::GetUnitRecordCount(), 1u);
}

TEST_F(KDRenderFrame, TheOpenEditorDrawsUnitsOnTilesTheLocalPlayerNeverSaw) {
  // Tile (5, 5) never seen, (7, 7) only explored, (9, 9) seen now.
  Tile(7, 7)->SetPlayerValue(1, 1);
  Tile(9, 9)->SetPlayerValue(2, 1);
  for (const auto& [theX, theY] : {std::pair{5, 5}, std::pair{7, 7}, std::pair{9, 9}}) Place(mUnitClass.get(), theX, theY);
  struct Case {
    bool mEditorOpen;
    bool mEditorGame;
    uint32_t mDrawn;
  };
  uint32_t theTime = 1000;
  for (const Case& theCase : {Case{false, false, 1}, Case{true, false, 3}, Case{false, true, 3}}) {
    gScenarioEditorOpen = theCase.mEditorOpen;
    gWorld.mEditorGame = theCase.mEditorGame;
    Frame(theTime += 16);
    ASSERT_EQ(KDRenderObject::GetUnitRecordCount(), theCase.mDrawn) << theCase.mEditorOpen << theCase.mEditorGame;
    // What the editor draws is drawn whole, never as a faded memory.
    for (uint32_t i = 0; i < theCase.mDrawn; ++i) EXPECT_FLOAT_EQ(KDRenderObject::GetUnitRecord(i).mVisibilityAlpha, 1.0f);
  }
}

TEST_F(KDRenderFrame, AUnitFadesInOncePerContinuousVisibility) {
  SeeAll(2);
  KDRenderObject::SetSavedStatesValid(true);
  KDUnit* const theUnit = Place(mUnitClass.get(), 6, 6);
  const auto Opacity = [&](uint32_t inTime) {
    Frame(inTime);
    return KDRenderObject::GetUnitRecordCount() == 1 ? KDRenderObject::GetUnitRecord(0).mOpacity : -1.0f;
  };
  EXPECT_FLOAT_EQ(Opacity(1000), 0.0f);
  EXPECT_EQ(KDRenderObject::GetDepthSorter()->GetRecords().size(), 1u);
  EXPECT_FLOAT_EQ(Opacity(1250), 0.5f);
  EXPECT_FLOAT_EQ(Opacity(1600), 1.0f);
  EXPECT_TRUE(KDRenderObject::GetDepthSorter()->GetRecords().empty());
  // Missing from one frame, the unit fades in again.
  Tile(6, 6)->RemoveUnit(theUnit);
  EXPECT_FLOAT_EQ(Opacity(1700), -1.0f);
  Tile(6, 6)->AddUnit(theUnit);
  EXPECT_FLOAT_EQ(Opacity(1800), 0.0f);
}

// The frame counts the records still fading in: a unit seen while another
// fades keeps the batch going until its own fade is over, and a unit that
// was seen before the saved states were valid never fades.
TEST_F(KDRenderFrame, TheFadingRecordsAreCountedUntilTheLastNewcomerIsFullyShown) {
  SeeAll(2);
  KDRenderObject::SetSavedStatesValid(false);
  Place(mUnitClass.get(), 2, 2);
  Frame(900);
  EXPECT_EQ(KDRenderObject::GetFadingRecordCount(), 0u) << "seen before saved states were kept";
  KDRenderObject::SetSavedStatesValid(true);
  Frame(950);
  EXPECT_EQ(KDRenderObject::GetFadingRecordCount(), 0u);
  Place(mUnitClass.get(), 6, 6);
  Frame(1000);
  EXPECT_EQ(KDRenderObject::GetFadingRecordCount(), 1u);
  Place(mTreeClass.get(), 9, 9);
  Frame(1300);
  EXPECT_EQ(KDRenderObject::GetFadingRecordCount(), 2u) << "a tree fades in too";
  Frame(1500);
  EXPECT_EQ(KDRenderObject::GetFadingRecordCount(), 1u) << "the first newcomer is fully shown";
  Frame(1799);
  EXPECT_EQ(KDRenderObject::GetFadingRecordCount(), 1u);
  Frame(1801);
  EXPECT_EQ(KDRenderObject::GetFadingRecordCount(), 0u);
}

TEST_F(KDRenderFrame, DrawnUnitsAreRegisteredWithThePickerOnceFadedIn) {
  SeeAll(2);
  KDRenderObject::SetSavedStatesValid(true);
  KDUnit* const theUnit = Place(mUnitClass.get(), 6, 6);
  const int32_t theBefore = theUnit->GetReferenceCount();
  Frame(1000);
  EXPECT_EQ(gUnitPicker->GetModelCount(), 0u) << "not yet faded in";
  Frame(1250);
  EXPECT_EQ(gUnitPicker->GetModelCount(), 1u);
  EXPECT_EQ(theUnit->GetReferenceCount(), theBefore + 1) << "the picker holds it";
  Frame(1300);
  EXPECT_EQ(gUnitPicker->GetModelCount(), 1u) << "each frame replaces the last one's models";
  KDRenderObject::ReleaseScene();
  EXPECT_EQ(gUnitPicker->GetModelCount(), 0u);
  EXPECT_EQ(theUnit->GetReferenceCount(), theBefore);
}

namespace {
/// A graphics thread over a 1024 x 768 recording rasterizer and a ready
/// picker in place of the game's, the view reaching past the ground 30
/// below the camera; the game's thread and picker come back however the
/// test ends.
class KDPickingView {
 public:
  KDPickingView() {
    mRasterizer.SetViewport(0, 0, 1024, 768);
    mGraphics = std::make_unique<KDGraphics>(&mRasterizer, 0, &mInterface, 0);
    mPicker.SetReady(true);
    gGraphicsThread = mGraphics.get();
    gUnitPicker = &mPicker;
    KDRenderObject::SetTarget(&mRasterizer, 0);
    KDRenderObject::GetGameViewport().SetRearClippingDistance(100.0f);
    KDRenderObject::UpdateView(1000);
  }
  ~KDPickingView() {
    KDRenderObject::ReleaseScene();
    KDRenderObject::SetTarget(nullptr, 0);
    gUnitPicker = mSavedPicker;
    gGraphicsThread = mSavedThread;
    mGraphics->StopDrawingAndWait();
    mGraphics->Quit();
  }
  KDPickingView(const KDPickingView&) = delete;
  KDPickingView& operator=(const KDPickingView&) = delete;

  KDGraphics* mSavedThread = gGraphicsThread;
  KDUnitPicker* mSavedPicker = gUnitPicker;
  GERecordingRasterizer mRasterizer;
  UIManager mInterface;
  std::unique_ptr<KDGraphics> mGraphics;
  KDUnitPicker mPicker{16};
};
}  // namespace

// The pointer resting on a drawn unit makes it the frame's mouse-over unit,
// picked from the models the frame before drew: a building (a town centre
// three tiles wide) anywhere on its body as well as a walking unit. Scenery
// (kind 0) is never offered to the picker.
struct HoverCase {
  const char* mName;
  int32_t mKind;
  int32_t mFootprint;
  float mOffset;  ///< from the unit's centre toward the view's corner, on its top
  bool mHovered;
};
class KDRenderFrameHover : public KDRenderFrame, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(KDRenderFrameHover, ThePointerOnADrawnUnitHoversIt) {
  const HoverCase& theCase = GetParam();
  KDRecord theRecord(1936);
  std::unique_ptr<KDUnitClass> theClass;
  if (theCase.mKind == 2) {
    theClass = std::make_unique<KDUCBuilding>(theRecord);
  } else if (theCase.mKind != 0) {
    theClass = std::make_unique<KDUCLand>(theRecord);
  } else {
    theClass = std::make_unique<KDUCAmbient>(theRecord);
  }
  theClass->mKind = theCase.mKind;
  theClass->mFootprintSize = theCase.mFootprint;
  SeeAll(2);
  KDComplexUnit* const theUnit = PlaceComplex(theClass.get(), 6, 6);
  theUnit->mModelTransformation(3, 0) = 6.5f;
  theUnit->mModelTransformation(3, 1) = 6.5f;
  // The pointer reaches the picker through the graphics thread's interface.
  KDPickingView theView;
  KDUnitPicker& thePicker = theView.mPicker;
  UIManager& theInterface = theView.mInterface;
  Frame(1000);
  ASSERT_EQ(thePicker.GetModelCount(), theCase.mHovered ? 1u : 0u);
  const float theTop = static_cast<float>(theCase.mFootprint);
  const float theAt = 6.5f + theCase.mOffset;
  GE2DPoint thePixel;
  ASSERT_TRUE(KDRenderObject::GetSceneViewport().ConvertWorldToPixel({theAt, theAt, theTop}, thePixel));
  theInterface.UpdateMouse(static_cast<int32_t>(std::lround(thePixel.x)), static_cast<int32_t>(std::lround(thePixel.y)));
  // The graphics thread does not run here, so its frame time stands still:
  // the first frame's empty pick is let go as 200 ms of frames would.
  thePicker.ReleasePicks();
  Frame(1250);
  EXPECT_EQ(KDRenderObject::GetMouseOverUnitID(), theCase.mHovered ? theUnit->mUnitID : kRTSNoUnitID)
      << theCase.mName << " at pixel (" << thePixel.x << ", " << thePixel.y << ")";
}
INSTANTIATE_TEST_SUITE_P(
    Units, KDRenderFrameHover,
    ::testing::Values(HoverCase{"building centre", 2, 3, 0.0f, true}, HoverCase{"building corner", 2, 3, 1.2f, true},
                      HoverCase{"walker", 6, 1, 0.0f, true}, HoverCase{"scenery", 0, 1, 0.0f, false}),
    [](const ::testing::TestParamInfo<HoverCase>& inInfo) {
      std::string theName = inInfo.param.mName;
      std::replace(theName.begin(), theName.end(), ' ', '_');
      return theName;
    });

// A box the player drags marks the local player's drawn units inside it:
// they join the drag list (ids ascending) and show their ring and hit
// points as selected units do, without a mouse-over pick; a box over
// nothing, or the end of the drag, marks none.
TEST_F(KDRenderFrame, TheDraggedBoxMarksTheOwnUnitsDrawnInsideIt) {
  mUnitClass->mPlayerValues.mSelectable = true;
  SeeAll(2);
  KDRenderObject::SetSavedStatesValid(true);
  const auto At = [&](int32_t inTile) {
    KDComplexUnit* const theUnit = PlaceComplex(mUnitClass.get(), inTile, inTile);
    theUnit->mModelTransformation(3, 0) = static_cast<float>(inTile) + 0.5f;
    theUnit->mModelTransformation(3, 1) = static_cast<float>(inTile) + 0.5f;
    return theUnit;
  };
  KDComplexUnit* const theFirst = At(5);
  KDComplexUnit* const theSecond = At(6);
  KDComplexUnit* const theFar = At(12);
  KDPickingView theView;
  KDUnitPicker& thePicker = theView.mPicker;
  // No box outlives the test.
  struct EndDrag {
    ~EndDrag() { KDRenderObject::SetDragBox(KDRenderObject::kSelectionDrag, false, {}, {}); }
  } theEndDrag;
  // Two frames: the units fade in and are handed to the picker.
  Frame(1000);
  Frame(1250);
  ASSERT_EQ(thePicker.GetModelCount(), 3u);
  const auto Pixel = [](float inAt) {
    GE2DPoint thePixel;
    EXPECT_TRUE(KDRenderObject::GetSceneViewport().ConvertWorldToPixel({inAt, inAt, 0.0f}, thePixel));
    return thePixel;
  };
  const auto Box = [&](float inFrom, float inTo) {
    const GE2DPoint theA = Pixel(inFrom), theB = Pixel(inTo);
    return GERectangle{static_cast<int32_t>(std::min(theA.x, theB.x)), static_cast<int32_t>(std::min(theA.y, theB.y)),
                       static_cast<int32_t>(std::max(theA.x, theB.x)), static_cast<int32_t>(std::max(theA.y, theB.y))};
  };
  const auto RecordOf = [](const KDUnit* inUnit) -> const KDROUnit* {
    for (uint32_t i = 0; i < KDRenderObject::GetUnitRecordCount(); ++i) {
      if (KDRenderObject::GetUnitRecord(i).mUnitID == static_cast<int32_t>(inUnit->mUnitID)) {
        return &KDRenderObject::GetUnitRecord(i);
      }
    }
    return nullptr;
  };

  KDRenderObject::SetDragBox(KDRenderObject::kSelectionDrag, true, Box(4.0f, 7.5f), Pixel(4.0f));
  Frame(1300);
  std::vector<uint32_t> theExpected{theFirst->mUnitID, theSecond->mUnitID};
  std::sort(theExpected.begin(), theExpected.end());
  EXPECT_EQ(KDRenderObject::GetDragUnits(), theExpected);
  for (const KDUnit* theUnit : {static_cast<const KDUnit*>(theFirst), static_cast<const KDUnit*>(theSecond)}) {
    const KDROUnit* const theRecord = RecordOf(theUnit);
    ASSERT_NE(theRecord, nullptr);
    EXPECT_GT(theRecord->mSelectionRingSize, 0.0f);
    ASSERT_EQ(theRecord->mBarValues.size(), 1u);
    EXPECT_FLOAT_EQ(theRecord->mBarValues[0], theRecord->mHitPointRatio);
  }
  ASSERT_NE(RecordOf(theFar), nullptr);
  EXPECT_FLOAT_EQ(RecordOf(theFar)->mSelectionRingSize, 0.0f);
  EXPECT_EQ(KDRenderObject::GetMouseOverUnitID(), kRTSNoUnitID);

  // A box over bare ground between them.
  KDRenderObject::SetDragBox(KDRenderObject::kSelectionDrag, true, Box(8.0f, 10.0f), Pixel(8.0f));
  Frame(1350);
  EXPECT_TRUE(KDRenderObject::GetDragUnits().empty());

  KDRenderObject::SetDragBox(KDRenderObject::kSelectionDrag, false, {}, {});
  Frame(1400);
  EXPECT_TRUE(KDRenderObject::GetDragUnits().empty());
  ASSERT_NE(RecordOf(theFirst), nullptr);
  EXPECT_FLOAT_EQ(RecordOf(theFirst)->mSelectionRingSize, 0.0f);
}

// A placement preview is drawn from the ghost list while the ghosts are
// under the cursor: one record per ghost with its class's model, its place,
// facing and owner, half see-through (so in the translucent batch and the
// depth sorter), casting no shadow and showing in no water, where a unit of
// the same class casts its shadow. No ghost, or ghosts away from the view,
// give no record.
TEST_F(KDRenderFrame, AGhostUnderTheCursorIsDrawnHalfSeeThroughWithoutShadow) {
  KDTestMediaFolder theFolder;
  ASSERT_TRUE(theFolder.IsReady());
  {
    // The stand-in descriptor shows one triangle two units high.
    std::filesystem::create_directories(theFolder.mRoot + "models");
    GEModelNodeData theNode;
    theNode.mName = UWideString("body");
    theNode.mTransformations.assign(1, UMMatrix{});
    theNode.mVertices = {GEModelVertex{UMVector3{0, 0, 0}, UMVector3{0, 0, 1}, UMVector2{}},
                         GEModelVertex{UMVector3{1, 0, 0}, UMVector3{0, 0, 1}, UMVector2{}},
                         GEModelVertex{UMVector3{0, 0, 2}, UMVector3{0, 0, 1}, UMVector2{}}};
    theNode.mTriangles = {GEModelTriangle{{0, 1, 2}, 0}};
    theNode.mBox = GEModelBox{UMVector3{0, 0, 0}, UMVector3{1, 0, 2}};
    GEModel theModel;
    ASSERT_EQ(theModel.Build(UWideString("ghost"), 1, {}, {theNode}), keseOK);
    FSMemoryFile theModelBytes;
    ASSERT_EQ(theModel.Save(theModelBytes), keseOK);
    RTSUnitDescriptor theDescriptor;
    for (auto& theMedia : theDescriptor.mAnimationMedia) theMedia.mModelName = UWideString("ghost");
    FSMemoryFile theDescriptorBytes;
    ASSERT_EQ(theDescriptor.Save(theDescriptorBytes), keseOK);
    for (const auto& [thePath, theBytes] : {std::pair{"models/ghost.gem", &theModelBytes},
                                            std::pair{"units/StandIn.udf", &theDescriptorBytes}}) {
      FSFile theFile(theFolder.mRoot + thePath);
      ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
      ASSERT_EQ(theFile.Write(theBytes->GetData(), theBytes->GetLength()), keseOK);
      ASSERT_EQ(theFile.Close(), keseOK);
    }
  }
  KDGraphicObject theLook{KDRecord(1024, KDGraphicLayout::kStringCount)};
  ASSERT_EQ(theLook.AcquireMedia(), keseOK);
  ASSERT_NE(theLook.GetUnitDescriptor(), nullptr);
  const GEModel* const theModel = theLook.GetUnitDescriptor()->mAnimationMedia[0].mModelData->mModels[0];
  ASSERT_NE(theModel, nullptr);
  mUnitClass->mGraphicObject = &theLook;
  sRenderTestSettings.mShadowQuality = 2;
  SeeAll(2);
  KDRenderObject::SetSavedStatesValid(false);  // the unit shows at once, without its fade-in
  Place(mUnitClass.get(), 2, 2);

  const auto GhostLines = [] {
    std::string theLines;
    std::istringstream theText(KDRenderObject::DescribeRecords());
    for (std::string theLine; std::getline(theText, theLine);) {
      if (theLine.find(" unit -1 ") != std::string::npos) theLines += theLine.substr(0, theLine.find(" techniques")) + "\n";
    }
    return theLines;
  };
  Frame(1000);
  EXPECT_TRUE(KDRenderObject::GetGhostRecords().empty()) << "no ghost";
  ASSERT_EQ(KDRenderObject::GetUnitRecordCount(), 1u);
  EXPECT_NE(KDRenderObject::GetShadowMode(KDRenderObject::GetUnitRecord(0)), 0u) << "the placed unit casts its shadow";

  auto theGhost = std::make_unique<KDGhostUnit>(5, mPlayer.get(), true);
  theGhost->mUnitClass = mUnitClass.get();
  theGhost->SetYaw(0.75f);
  theGhost->mTransformation(3, 0) = 6.5f;
  theGhost->mTransformation(3, 1) = 7.5f;
  theGhost->mTransformation(3, 2) = 0.25f;
  theGhost->mTileX = 6;
  theGhost->mTileY = 7;
  KDAddGhost(std::move(theGhost));
  gGhostsShown = 0;
  Frame(1016);
  EXPECT_TRUE(KDRenderObject::GetGhostRecords().empty()) << "the cursor is away from the view";
  EXPECT_EQ(GhostLines(), "");

  gGhostsShown = 1;
  Frame(1032);
  ASSERT_EQ(KDRenderObject::GetGhostRecords().size(), 1u);
  const KDROGhostUnit& theRecord = KDRenderObject::GetGhostRecords()[0];
  EXPECT_EQ(theRecord.mClass, mUnitClass.get());
  EXPECT_EQ(theRecord.mLook.mModel, theModel);
  EXPECT_EQ(theRecord.mOwnerIndex, 1u);
  EXPECT_FLOAT_EQ(theRecord.mOpacity, 0.5f);
  EXPECT_FLOAT_EQ(theRecord.mHeading, 0.75f);
  const GE3DPoint thePosition = theRecord.mTransformation.GetPosition();
  EXPECT_FLOAT_EQ(thePosition.x, 6.5f);
  EXPECT_FLOAT_EQ(thePosition.y, 7.5f);
  EXPECT_FLOAT_EQ(thePosition.z, 0.25f);
  EXPECT_EQ((std::pair{theRecord.mTileX, theRecord.mTileY}), (std::pair{6, 7}));
  EXPECT_FALSE(theRecord.mLook.mReflections);
  EXPECT_EQ(KDRenderObject::GetShadowMode(theRecord), 0u);
  EXPECT_EQ(GhostLines(), "batch 1 unit -1 opacity 0.50\ndepth unit -1 opacity 0.50\n")
      << "translucent, sorted by depth, in no shadow batch";
  // Held still, the preview's record reuses its storage frame by frame.
  uint32_t theTime = 1032;
  if (ESAllocationWatchAvailable()) {
    for (int i = 0; i < 5; ++i) Frame(theTime += 16);
    ESTakeAllocationCount();
    ESWatchAllocations(true);
    for (int i = 0; i < 10; ++i) Frame(theTime += 16);
    ESWatchAllocations(false);
    EXPECT_EQ(ESTakeAllocationCount(), 0u) << "a preview held still";
  }

  KDDeleteGhosts();
  Frame(theTime += 16);
  EXPECT_TRUE(KDRenderObject::GetGhostRecords().empty()) << "the ghosts deleted";
  EXPECT_EQ(GhostLines(), "");
  gGhostsShown = 0;
  KDRenderObject::ReleaseScene();
  mUnitClass->mGraphicObject = nullptr;
  theLook.ReleaseMedia();
}

// Once the picture holds still, a frame reuses the records, sorter nodes,
// batch entries and saved states of the last one: preparing it allocates
// nothing. The frames before that fill the pools and let the newcomers
// fade in (their saved states, translucent records in the depth sorter).
TEST_F(KDRenderFrame, SteadyFramesAllocateNothing) {
  if (!ESAllocationWatchAvailable()) GTEST_SKIP() << "this build cannot count allocations";
  SeeAll(2);
  KDRenderObject::SetSavedStatesValid(true);
  for (int i = 0; i < 40; ++i) Place(mUnitClass.get(), i % 12, i / 12);
  Place(mWideClass.get(), 3, 8, {{4, 8}, {3, 9}});
  for (int i = 0; i < 12; ++i) Place(mTreeClass.get(), i, 12);
  KDComplexUnit* const theHidden = PlaceComplex(mUnitClass.get(), 13, 13);
  theHidden->mIsCamouflaged = 1;
  theHidden->mPlayer = nullptr;  // nobody's: the local player does not see through it
  uint32_t theTime = 1000;
  for (int i = 0; i < 60; ++i) Frame(theTime += 16);
  ASSERT_GT(KDRenderObject::GetUnitRecordCount(), 40u);
  ASSERT_EQ(KDRenderObject::GetTreeRecordCount(), 12u);
  ASSERT_FALSE(KDRenderObject::GetDepthSorter()->GetRecords().empty()) << "the hidden unit is drawn by depth";
  ESTakeAllocationCount();
  ESWatchAllocations(true);
  for (int i = 0; i < 30; ++i) Frame(theTime += 16);
  ESWatchAllocations(false);
  EXPECT_EQ(ESTakeAllocationCount(), 0u);
  // A new unit coming into view is a change, not a steady frame: the count
  // sees what it costs, so it is no blind zero.
  ESWatchAllocations(true);
  Place(mUnitClass.get(), 14, 14);
  ESWatchAllocations(false);
  EXPECT_GT(ESTakeAllocationCount(), 0u);
}

TEST_F(KDRenderFrame, ClassificationCodes) {
  KDUnit* const theWide = Place(mWideClass.get(), 2, 2);
  KDUnit* const theSmall = Place(mUnitClass.get(), 3, 3);
  std::vector<uint32_t> theSeen;
  // Only explored: not drawn (2); seen: drawn (0); a wide unit met again: 128.
  EXPECT_EQ(KDRenderObject::ClassifyUnit(*theSmall, 1, theSeen), 2u);
  EXPECT_EQ(KDRenderObject::ClassifyUnit(*theSmall, 2, theSeen), 0u);
  EXPECT_EQ(KDRenderObject::ClassifyUnit(*theSmall, 2, theSeen), 0u);
  EXPECT_EQ(KDRenderObject::ClassifyUnit(*theWide, 2, theSeen), 0u);
  EXPECT_EQ(KDRenderObject::ClassifyUnit(*theWide, 3, theSeen), 128u);
  // Without fog of war the explored tile is drawn too.
  sRenderTestSettings.mFogOfWarOff = true;
  EXPECT_EQ(KDRenderObject::ClassifyUnit(*theSmall, 1, theSeen), 0u);
}

struct ShadowCase {
  int32_t mQuality;
  bool mVolumetric;
  bool mTexture;
  float mStrength;
  uint32_t mMode;
};
class KDShadowMode : public KDRenderData, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(KDShadowMode, FollowsTheStoredQuality) {
  sRenderTestSettings.mShadowQuality = GetParam().mQuality;
  GETexture theTexture(UWideString("shadow"), GETextureDescription{}, {});
  KDROUnit theRecord;
  theRecord.mLook.mVolumetricShadows = GetParam().mVolumetric;
  theRecord.mLook.mShadowTexture = GetParam().mTexture ? &theTexture : nullptr;
  theRecord.mShadowStrength = GetParam().mStrength;
  EXPECT_EQ(KDRenderObject::GetShadowMode(theRecord), GetParam().mMode);
}
INSTANTIATE_TEST_SUITE_P(Qualities, KDShadowMode,
                         ::testing::Values(ShadowCase{0, true, true, 1.0f, 0}, ShadowCase{1, false, true, 1.0f, 1},
                                           ShadowCase{1, false, false, 1.0f, 0}, ShadowCase{1, false, true, 0.0f, 0},
                                           ShadowCase{3, true, false, 1.0f, 3}, ShadowCase{3, false, true, 1.0f, 1},
                                           ShadowCase{4, true, true, 1.0f, 0}));

}  // namespace

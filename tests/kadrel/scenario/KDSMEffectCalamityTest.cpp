// The calamity effect on the calamity tests' map: casts at an area's
// tiles, at an object's units and on every unit standing on an area.
#include <gtest/gtest.h>

#include <memory>

#include "engine/u/URandom.h"
#include "kadrel/scenario/KDSMArea.h"
#include "rts/map/RTSTile.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "tests/kadrel/calamities/KDCalamityFixture.h"

namespace {

constexpr int32_t kUnitKind = 1;
constexpr int32_t kLocationKind = 2;

class KDSMEffectCalamityTest : public KDCalamityFixture {
 protected:
  void SetUp() override {
    KDCalamityFixture::SetUp();
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    mManager = std::make_unique<KDScenarioManager>();
    mManager->mReplaying = 0;
    // The unit kind aims at any player's units (relation 4).
    KDAddTestCalamityClass<KDTestUnitKind>(Manager(), KDMakeTestCalamityRecord(kUnitKind, 3, 1000))->mTargetRelation = 4;
    KDAddTestCalamityClass<KDTestLocationKind>(Manager(), KDMakeTestCalamityRecord(kLocationKind, 3, 1000));
    // A human caster aims only at tiles it sees: player 1 sees the map's
    // first ten rows and columns.
    for (int32_t x = 0; x < 10; ++x) {
      for (int32_t y = 0; y < 10; ++y) gWorld.mMap->GetTile(x, y)->SetPlayerValue(2, 1);
    }
  }
  void TearDown() override {
    mManager.reset();
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDCalamityFixture::TearDown();
  }
  int32_t AddArea(float inLeft, float inBottom, float inRight, float inTop) {
    auto* const theArea = new KDSMArea(UWideString("a"), static_cast<int32_t>(inLeft), static_cast<int32_t>(inBottom));
    theArea->SetRectangle(KDSMRectangle{inTop, inLeft, inRight, inBottom});
    mManager->mAreas.emplace_back(theArea);
    return static_cast<int32_t>(mManager->mAreas.size()) - 1;
  }
  void Cast(int32_t inKind, int32_t inArea) {
    KDSMEffect theEffect(UWideString("calamity"), kkdsmeGame);
    theEffect.mGameSubtype = 2;
    theEffect.mCalamity = inKind;
    theEffect.mPlayers = 7;
    theEffect.mAtArea = 1;
    theEffect.mArea = inArea;
    mManager->ExecuteEffect(theEffect, 0);
  }

  /// Draws taken from the synchronized generator since the last call.
  int32_t TakeDraws() {
    int32_t theDraws = 0;
    while (mTwin.GetSeed() != mRandom.GetSeed() && theDraws < 100000) {
      mTwin.NextInSeries();
      ++theDraws;
    }
    return theDraws;
  }

  URandom mRandom{kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 11};
  URandom mTwin{kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 11};
  std::unique_ptr<KDScenarioManager> mManager;
};

TEST_F(KDSMEffectCalamityTest, AUnitCalamityAtAnAreaHitsEachUnitOnItOnce) {
  MakeKnown(5, 5, mEnemy);
  MakeKnown(5, 5);  // two on one tile
  MakeKnown(6, 6, mEnemy);
  MakeKnown(20, 20, mEnemy);  // outside
  Cast(kUnitKind, AddArea(4.0f, 4.0f, 7.0f, 7.0f));
  EXPECT_EQ(Manager().GetActiveCalamities().size(), 3u);
}

TEST_F(KDSMEffectCalamityTest, ALocationCalamityAtAnAreaHitsOneTileAndNoneOffTheMap) {
  Cast(kLocationKind, AddArea(100.0f, 100.0f, 103.0f, 103.0f));
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  Cast(kLocationKind, AddArea(4.0f, 4.0f, 7.0f, 7.0f));
  ASSERT_EQ(Manager().GetActiveCalamities().size(), 1u);
  const GE3DPoint theTarget = Manager().GetActiveCalamities().at(0)->mTargetLocation;
  EXPECT_GE(theTarget.x, 4.0f);
  EXPECT_LE(theTarget.x, 8.0f);
  EXPECT_GE(theTarget.y, 4.0f);
  EXPECT_LE(theTarget.y, 8.0f);
}

TEST_F(KDSMEffectCalamityTest, ARandomKindIsOneSynchronizedDraw) {
  MakeKnown(5, 5, mEnemy);
  const int32_t theArea = AddArea(4.0f, 4.0f, 7.0f, 7.0f);
  TakeDraws();
  Cast(0, theArea);  // this seed draws a kind the table does not hold
  EXPECT_EQ(TakeDraws(), 1);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
}

TEST_F(KDSMEffectCalamityTest, KindsWithoutAClassOrOutsideTheTableCastNothing) {
  MakeKnown(5, 5, mEnemy);
  for (const int32_t theKind : {-4, 3, 5000}) Cast(theKind, AddArea(4.0f, 4.0f, 7.0f, 7.0f));
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
}

}  // namespace

// The calamity effect on the calamity tests' map: casts at an area's
// tiles, at an object's units and on every unit standing on an area.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/u/URandom.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/scenario/KDSMArea.h"
#include "rts/map/RTSTile.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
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
  void Cast(int32_t inKind, int32_t inArea, int32_t inCasters = 7) {
    KDSMEffect theEffect(UWideString("calamity"), kkdsmeGame);
    theEffect.mGameSubtype = 2;
    theEffect.mCalamity = inKind;
    theEffect.mPlayers = inCasters;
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

// A cast is told when the caster's tree holds a technology that casts the
// kind with its casts announced: its name reaches every player, shown for
// the class's time when the class announces, and a human caster gets a
// mark where it struck.
struct KDAnnouncementCase {
  const char* mName;
  uint8_t mAnnouncedFlag;   ///< the technology's flag 7
  int32_t mCastKind;        ///< the kind the technology casts
  uint8_t mClassAnnounces;  ///< the calamity class's announce byte
  int32_t mCasters;         ///< selector: 7 the human player 1, 8 the computer player 2
  size_t mHeard;            ///< messages in each player's history
  size_t mShown;            ///< timed messages of each player
  size_t mMarks;            ///< kind-19 events of the caster
};

class KDSMCalamityAnnouncementTest : public KDSMEffectCalamityTest,
                                     public ::testing::WithParamInterface<KDAnnouncementCase> {
 protected:
  KDSMCalamityAnnouncementTest() { mHumanOwner = true; }
  void SetUp() override {
    KDSMEffectCalamityTest::SetUp();
    const KDAnnouncementCase& c = GetParam();
    KDTestTech theTech{.mID = 1005, .mKind = 8};
    theTech.mBytes = {{KDTechRecordOffset::kCommand, 41},
                      {KDTechRecordOffset::kCommandValue, static_cast<uint8_t>(c.mCastKind)},
                      {KDTechRecordOffset::kFlags6To11 + 1, c.mAnnouncedFlag},
                      {KDTechRecordOffset::kNameString, kNameID}};
    ASSERT_EQ(KDLoadTestTree(gTechTree, {theTech}), keseOK);
    mOwner->ResetTechnologyTree();
    mEnemy->ResetTechnologyTree();
    mNames.SetString(kNameID, UWideString("Fire rain"));
    KDUnitClass::SetStringTables(&mNames, &mNames);
    Manager().GetCalamityClass(kLocationKind)->mAnnounce = c.mClassAnnounces;
    mEnemy->mSeesAll = 1;  // so that its casts find a target too
  }
  void TearDown() override {
    KDUnitClass::SetStringTables(nullptr, nullptr);
    KDSMEffectCalamityTest::TearDown();
    gTechTree.ReleaseTemplateNodes();
  }
  static size_t Marks(const KDPlayer& inPlayer) {
    size_t theCount = 0;
    for (const auto& e : inPlayer.mEvents.GetPointEvents()) theCount += e->mType == 19 ? 1 : 0;
    return theCount;
  }

  static constexpr uint8_t kNameID = 77;
  UResourceFile mNames;
};

TEST_P(KDSMCalamityAnnouncementTest, TellsEveryPlayerAndMarksTheTargetForAHumanCaster) {
  const KDAnnouncementCase& c = GetParam();
  Cast(kLocationKind, AddArea(4.0f, 4.0f, 7.0f, 7.0f), c.mCasters);
  ASSERT_EQ(Manager().GetActiveCalamities().size(), 1u);
  KDPlayer* const theCaster = c.mCasters == 7 ? mOwner : mEnemy;
  for (const KDPlayer* p : {mOwner, mEnemy}) {
    ASSERT_EQ(p->mMessageHistory.size(), c.mHeard);
    EXPECT_EQ(p->mTimedMessages.size(), c.mShown);
    if (c.mHeard == 0) continue;
    EXPECT_EQ(p->mMessageHistory.back().mText.ToUTF8(), "Fire rain");
    EXPECT_EQ(p->mMessageHistory.back().mSender, static_cast<int32_t>(theCaster->GetNumber()));
    if (c.mShown != 0) EXPECT_FLOAT_EQ(p->mTimedMessages.back().mDuration, 1000.0f);
  }
  EXPECT_EQ(Marks(*theCaster), c.mMarks);
  if (c.mMarks != 0) {
    const GE3DPoint theTarget = Manager().GetActiveCalamities().at(0)->mTargetLocation;
    const KDEventTile theTile = theCaster->mEvents.GetPointEvents().front()->mTile1;
    EXPECT_EQ(theTile.mX, static_cast<int32_t>(std::floor(theTarget.x + 0.5f)));
    EXPECT_EQ(theTile.mY, static_cast<int32_t>(std::floor(theTarget.y + 0.5f)));
  }
  EXPECT_EQ(Marks(theCaster == mOwner ? *mEnemy : *mOwner), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDSMCalamityAnnouncementTest,
    ::testing::Values(KDAnnouncementCase{"Announced", 1, kLocationKind, 1, 7, 1, 1, 1},
                      KDAnnouncementCase{"ClassSilentHistoryOnly", 1, kLocationKind, 0, 7, 1, 0, 1},
                      KDAnnouncementCase{"TechnologyNotAnnounced", 0, kLocationKind, 1, 7, 0, 0, 0},
                      KDAnnouncementCase{"TechnologyOfAnotherKind", 1, kUnitKind, 1, 7, 0, 0, 0},
                      KDAnnouncementCase{"ComputerCasterUnmarked", 1, kLocationKind, 1, 8, 1, 1, 0}),
    [](const ::testing::TestParamInfo<KDAnnouncementCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace

// End to end: three players' armies on a 64 x 64 map with walls between
// them. The simulation's tick updates every unit through its class; each
// idle soldier searches for a target (half of them along the x-ordered
// list, half through the area search) and checks its line of fire, and
// hurts the target when the line is clear. Two runs of the same game make
// the same choices and the same checksum at every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDTileLine.h"
#include "tests/kadrel/physics/KDPhysicsFixture.h"

namespace {

/// One soldier's decision in one tick.
struct Choice {
  int32_t mTick = 0;
  uint32_t mSoldier = 0;
  uint32_t mTarget = 0;
  bool mBlocked = false;
  bool operator==(const Choice&) const = default;
};

/// A soldier class of the test's own, standing in for the soldier kinds
/// whose behaviour comes later: its units list themselves on their tiles
/// and cells when the world places them, and each update an idle soldier
/// looks for a target and fires when its line is clear.
class SoldierClass : public KDUnitClass {
 public:
  SoldierClass(const KDRecord& inRecord, std::vector<Choice>& ioLog, const int32_t& inTick)
      : KDUnitClass(true, inRecord, KDMovementModelType::kLand), mLog(ioLog), mTick(inTick) {}
  void AddToTile(KDUnit* inUnit) override {
    if (inUnit->mTile != nullptr) inUnit->mTile->AddUnit(inUnit);
  }
  void AddToSector(KDUnit* inUnit) override {
    auto* theMap = static_cast<KDMap*>(gWorld.mMap);
    if (auto* theCell = theMap->GetComplexUnitTable()->GetRegionOfTile(inUnit->mTileX, inUnit->mTileY)) {
      theCell->Add(inUnit->mComplexUnit);
    }
  }
  void UpdateUnit(KDUnit* inUnit) override {
    KDComplexUnit* theSoldier = inUnit->mComplexUnit;
    if (theSoldier == nullptr || theSoldier->mHitPoints <= 0 || theSoldier->mCurrentGoal != nullptr) return;
    KDUnit* theTarget = KDSearchForTarget(*theSoldier);
    if (theTarget == nullptr) return;
    KDUnit* theBlocker = nullptr;
    int32_t theX = 0;
    int32_t theY = 0;
    const bool theBlocked = KDIsLineOfFireBlocked(*theSoldier, *theTarget, theBlocker, theX, theY);
    mLog.push_back(Choice{mTick, theSoldier->mUnitID, theTarget->mUnitID, theBlocked});
    if (!theBlocked) theTarget->mHitPoints = std::max(theTarget->mHitPoints - 7, 0);
  }

 private:
  std::vector<Choice>& mLog;
  const int32_t& mTick;
};

class KDTargetSearchGameTest : public KDPhysicsFixture {
 protected:
  void SetUp() override {
    KDPhysicsFixture::SetUp();
    mThird = new KDPlayer(3);
    gWorld.mPlayers[3] = mThird;
    gWorld.mNumberOfPlayers = 4;
    KDTestLoadFamilies();
    KDTestSetTargetingWeights("50 0 20 5 5 0 10 400 5", 1000000);
  }
  void TearDown() override {
    EndGame();
    gWorld.mPlayers[3] = nullptr;
    delete mThird;
    KDPhysicsFixture::TearDown();
    KDReleaseDatabaseTables();
  }
  void EndGame() {
    // The tiles hold references on their units: the map goes first, while
    // the fixture still holds its own; then the units leave the world.
    gWorld.mMap = nullptr;
    mMap.reset();
    gWorld.ReleaseActiveUnits();
    for (KDComplexUnit* theUnit : mUnits) {
      if (theUnit->mIsValid) theUnit->Invalidate();
      theUnit->Dereference();
    }
    mUnits.clear();
    gWorld.ReleaseQueuedUnits();
  }
  KDUnitClass* MakeSoldierClass(int32_t inClassID, int32_t inAttackType, float inRange) {
    KDParsedTable theTable;
    std::string theError;
    EXPECT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"soldier\"\nClassID = " + std::to_string(inClassID) +
                               "\nIsEnabled = 1\nKind = 5\nBaseHitPoints = 100\nFamily = 1\nAttackType = " +
                               std::to_string(inAttackType) + "\n",
                           theTable, theError),
              keseOK)
        << theError;
    auto* theClass = new SoldierClass(theTable.mRecords.at(0), mLog, mTick);
    theClass->mBaseRange = inRange;
    mClasses.push_back(theClass);
    auto& theUpgrade = mUpgrades.emplace_back(std::make_unique<KDUnitClassUpgrade>(*theClass));
    theUpgrade->mHitPoints = 100;
    theUpgrade->mAttack = 10.0f;
    theUpgrade->mRangeFactor = 1.0f;
    theUpgrade->mRangeBonus = 0.0f;
    theUpgrade->mLineOfSight = 6.0f;
    theUpgrade->mSpeed = 0.0f;
    for (KDPlayer* thePlayer : {mOwner, mEnemy, mThird}) thePlayer->mUnitClassUpgrades[inClassID] = theUpgrade.get();
    return theClass;
  }

  /// One game from the start: the map, the armies and their walls, then
  /// the ticks. The choices of every tick and the checksum after it.
  std::vector<uint32_t> Play(std::vector<Choice>& outChoices) {
    EndGame();
    mLog.clear();
    MakePhysics();
    mPhysics->SeedRandom(1234);
    mPhysics->mRunning = true;
    mMap = std::make_unique<KDMap>(64, 64, 5, 0);
    gWorld.mMap = mMap.get();
    KDPlayer* const thePlayers[3] = {mOwner, mEnemy, mThird};
    for (KDPlayer* thePlayer : thePlayers) {
      thePlayer->mHasVision = 0;
      for (KDPlayer* theOther : thePlayers) thePlayer->mStance[theOther->GetIndex()] = thePlayer == theOther ? 0 : 1;
    }
    if (mListSearcher == nullptr) {
      mListSearcher = MakeSoldierClass(380, 60, 4.0f);
      mAreaSearcher = MakeSoldierClass(381, 0, 4.0f);
      // These fire over walls: they choose without looking at the line.
      mAreaSearcher->mTargetValues.mIgnoresObstacles = 1;
      mWall = MakeClass(382, 1);
      mWall->mFlags.Set(26);
    }
    const int32_t theCorners[3][2] = {{24, 24}, {30, 24}, {26, 28}};
    for (int32_t p = 0; p < 3; ++p) {
      for (int32_t i = 0; i < 12; ++i) {
        KDUnitClass* theClass = i % 2 == 0 ? mListSearcher : mAreaSearcher;
        KDComplexUnit* theUnit =
            MakeUnit(theClass, static_cast<float>(theCorners[p][0] + i % 4), static_cast<float>(theCorners[p][1] + i / 4),
                     thePlayers[p]);
        theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
        theUnit->mUnitID = thePlayers[p]->GetIndex() * 0x1000000u + static_cast<uint32_t>(i + 1);
        gWorld.QueueUnit(theUnit, nullptr);
      }
    }
    // Walls across part of the gap between the first two armies: some
    // lines of fire are blocked.
    for (int32_t x = 28; x <= 29; ++x) {
      KDComplexUnit* theWall = MakeUnit(mWall, static_cast<float>(x), 24.0f);
      theWall->mUnitID = 0x100u + static_cast<uint32_t>(x);
      mMap->GetTile(x, 24)->AddUnit(theWall);
    }
    gWorld.FlushQueuedUnits();
    // As at game start: the tick updates the units of the active set.
    gWorld.RebuildActiveUnitSet();
    std::vector<uint32_t> theChecksums;
    for (mTick = 0; mTick < kTicks; ++mTick) {
      QueueTurn(1, 4);
      mPhysics->Tick();
      theChecksums.push_back(mPhysics->GenerateChecksum(false, 1));
    }
    outChoices = mLog;
    return theChecksums;
  }

  static constexpr int32_t kTicks = 200;
  KDPlayer* mThird = nullptr;
  std::unique_ptr<KDMap> mMap;
  std::vector<Choice> mLog;
  int32_t mTick = 0;
  KDUnitClass* mListSearcher = nullptr;
  KDUnitClass* mAreaSearcher = nullptr;
  KDUnitClass* mWall = nullptr;
};

TEST_F(KDTargetSearchGameTest, TwoRunsChooseTheSameTargetsAndKeepTheSameChecksum) {
  std::vector<Choice> theFirst;
  const std::vector<uint32_t> theFirstSums = Play(theFirst);
  ASSERT_FALSE(theFirst.empty());
  // Both searches chose, some lines were blocked and some clear, and the
  // fighting changed the game.
  std::set<uint32_t> theListChoosers, theAreaChoosers;
  size_t theBlocked = 0;
  for (const Choice& theChoice : theFirst) {
    ((theChoice.mSoldier & 0xFFFFFFu) % 2 == 1 ? theListChoosers : theAreaChoosers).insert(theChoice.mSoldier);
    EXPECT_NE(theChoice.mTarget >> 24, theChoice.mSoldier >> 24) << "a soldier chose its own side";
    theBlocked += theChoice.mBlocked ? 1 : 0;
  }
  EXPECT_FALSE(theListChoosers.empty());
  EXPECT_FALSE(theAreaChoosers.empty());
  EXPECT_GT(theBlocked, 0u);
  EXPECT_LT(theBlocked, theFirst.size());
  EXPECT_NE(theFirstSums.front(), theFirstSums.back());

  std::vector<Choice> theSecond;
  const std::vector<uint32_t> theSecondSums = Play(theSecond);
  ASSERT_EQ(theSecondSums.size(), theFirstSums.size());
  for (size_t i = 0; i < theFirstSums.size(); ++i) ASSERT_EQ(theSecondSums[i], theFirstSums[i]) << "tick " << i;
  ASSERT_EQ(theSecond.size(), theFirst.size());
  for (size_t i = 0; i < theFirst.size(); ++i) {
    ASSERT_EQ(theSecond[i], theFirst[i]) << "choice " << i << " at tick " << theFirst[i].mTick;
  }
}

}  // namespace

// The world's terrain effects: the game effect tick turns their angles and
// lets go of entries whose unit died (its effect goes) or whose effect went;
// the saved list of unit ids reads back and is dropped by the repair.
#include <gtest/gtest.h>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/graphics/KDEffectManager.h"
#include "kadrel/graphics/KDTerrainEffectManager.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {

class KDStillGameEffect : public KDGameEffect {
 public:
  // The count of 1 stands for the creator's reference. The tests hand the new effect straight to
  // AddEffect and keep no pointer to it, so letting it go is left to the manager.
  explicit KDStillGameEffect(int32_t inID) {
    mID = inID;
    SetReferenceCount(1);
  }
  int RepairPointers(uint32_t, uint32_t) override { return 0; }
  void ReplaceUnit(KDUnit*, KDUnit*) override {}
  int Update() override { return 0; }
};

class KDTerrainEffectManagerTest : public ::testing::Test {
 protected:
  // Effects() and Terrain() reach the managers through the world's getters and dereference the
  // result, so both slots have to be filled before a test body runs.
  void SetUp() override {
    gWorld.mPerGameObjects[kkdpgEffectManager].reset(new KDEffectManager());
    gWorld.mPerGameObjects[kkdpgTerrainEffectManager].reset(new KDTerrainEffectManager());
  }
  void TearDown() override {
    // The terrain manager goes first because its entries hold references to units and name effects
    // of the other manager. The fixture's own unit references come last, so the units outlive both
    // managers.
    gWorld.mPerGameObjects[kkdpgTerrainEffectManager].reset();
    gWorld.mPerGameObjects[kkdpgEffectManager].reset();
    for (KDUnit* theUnit : mUnits) theUnit->Dereference();
  }
  KDUnit* Unit(uint32_t inID, int32_t inHitPoints) {
    auto* theUnit = new KDUnit();
    theUnit->SetReferenceCount(1);
    theUnit->mUnitID = inID;
    theUnit->mHitPoints = inHitPoints;
    mUnits.push_back(theUnit);
    return theUnit;
  }
  static KDEffectManager& Effects() { return *KDGetWorldEffectManager(); }
  static KDTerrainEffectManager& Terrain() { return *KDGetWorldTerrainEffectManager(); }
  std::vector<KDUnit*> mUnits;
};

TEST_F(KDTerrainEffectManagerTest, TheGameEffectTickTurnsAnglesAndDropsDeadUnitsAndGoneEffects) {
  struct Case {
    const char* mName;
    int32_t mHitPoints;
    bool mHasEffect;
    bool mStays;
    bool mEffectStays;
  };
  const Case theCases[] = {
      {"living unit with its effect", 10, true, true, true},
      {"dead unit with its effect", 0, true, false, false},
      {"living unit whose effect went", 10, false, false, false},
      {"dead unit without an effect", -3, false, false, false},
  };
  uint32_t theID = 1;
  for (const Case& theCase : theCases) {
    KDUnit* const theUnit = Unit(theID, theCase.mHitPoints);
    // One number serves as unit id and effect number. Where no effect is added, Track names a
    // number the manager does not know, which stands for an effect that has gone.
    if (theCase.mHasEffect) Effects().AddEffect(new KDStillGameEffect(static_cast<int32_t>(theID)), 0);
    Terrain().Track(*theUnit, static_cast<int32_t>(theID));
    EXPECT_EQ(theUnit->GetReferenceCount(), 2) << theCase.mName;
    ++theID;
  }
  // The tick is given to the effect manager alone, so the terrain entries must be reached through
  // it. The second number is the elapsed time, hence an angle of 40 times the turn per
  // millisecond.
  Effects().Update(1000, 40);
  theID = 1;
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    EXPECT_EQ(Effects().FindEffect(static_cast<int32_t>(theID)) != nullptr, theCase.mEffectStays);
    EXPECT_EQ(mUnits[theID - 1]->GetReferenceCount(), theCase.mStays ? 2 : 1);
    ++theID;
  }
  ASSERT_EQ(Terrain().GetEntries().size(), 1u);
  EXPECT_FLOAT_EQ(Terrain().GetEntries()[0].mAngle, 40 * KDTerrainEffectManager::kTurnPerMillisecond);
  Effects().Update(1040, 40);
  EXPECT_FLOAT_EQ(Terrain().GetEntries()[0].mAngle, 80 * KDTerrainEffectManager::kTurnPerMillisecond);
}

TEST_F(KDTerrainEffectManagerTest, ClearingRemovesTheEffectsAndLetsTheUnitsGo) {
  KDUnit* const theUnit = Unit(7, 10);
  Effects().AddEffect(new KDStillGameEffect(3), 0);
  Terrain().Track(*theUnit, 3);
  Terrain().Clear();
  EXPECT_TRUE(Terrain().GetEntries().empty());
  EXPECT_EQ(theUnit->GetReferenceCount(), 1);
  // A tick runs before the effect is looked up, so the test accepts a Clear that removes the
  // effect at once as well as one that leaves the removal to the next update.
  Effects().Update(1000, 40);
  EXPECT_EQ(Effects().FindEffect(3), nullptr);
}

TEST_F(KDTerrainEffectManagerTest, TheSavedUnitIdsReadBackAndTheRepairDropsThem) {
  Terrain().Track(*Unit(0x01000005, 10), 0);
  Terrain().Track(*Unit(0x02000009, 10), 0);
  FSMemoryFile theFile;
  // The block is a count followed by the ids, four bytes each with the low byte first: 0x01000005
  // becomes 5, 0, 0, 1. Effect numbers and angles are not written.
  ASSERT_EQ(Terrain().Persist(2, 50, theFile), keseOK);
  EXPECT_EQ(theFile.GetBytes(),
            (std::vector<unsigned char>{2, 0, 0, 0, 5, 0, 0, 1, 9, 0, 0, 2}));
  theFile.Rewind();
  KDTerrainEffectManager theRead;
  ASSERT_EQ(theRead.Restore(2, 50, theFile), keseOK);
  ASSERT_EQ(theRead.GetEntries().size(), 2u);
  EXPECT_EQ(theRead.GetEntries()[1].mUnitID, 0x02000009u);
  EXPECT_EQ(theRead.RepairPointers(2, 50), keseOK);
  EXPECT_TRUE(theRead.GetEntries().empty());
  // A short block fails at its first missing id; a huge count is refused.
  for (uint32_t theCut = 0; theCut < theFile.GetLength(); theCut += 4) {
    // The cuts fall at 0, 4 and 8 of the 12 bytes: no count, a count without ids, and a count of 2
    // with one id.
    FSMemoryFile theShort(theFile.GetData(), theCut);
    KDTerrainEffectManager theCutRead;
    EXPECT_NE(theCutRead.Restore(2, 50, theShort), keseOK) << theCut;
  }
  FSMemoryFile theHuge;
  // Four times this count is 2 to the power 32, which wraps to 0 in 32-bit arithmetic, so a size
  // check done that way would let it pass.
  theHuge.Write(0x40000000u);
  theHuge.Rewind();
  EXPECT_EQ(theRead.Restore(2, 50, theHuge), keseCorruptData);
  // A count one past what the block holds is refused before any id is read,
  // even far below the entry bound.
  FSMemoryFile theOnePast;
  for (const uint32_t theValue : {3u, 7u, 8u}) theOnePast.Write(theValue);
  theOnePast.Rewind();
  EXPECT_EQ(theRead.Restore(2, 50, theOnePast), keseCorruptData);
  EXPECT_TRUE(theRead.GetEntries().empty());
}

TEST_F(KDTerrainEffectManagerTest, ThreeSavedIdsRestoreEmptyAndTheWorldsListSavesACountOfZero) {
  FSMemoryFile theFile;
  for (const uint32_t theValue : {3u, 11u, 12u, 13u}) theFile.Write(theValue);
  theFile.Rewind();
  KDTerrainEffectManager theRead;
  ASSERT_EQ(theRead.Restore(2, 50, theFile), keseOK);
  EXPECT_EQ(theRead.GetEntries().size(), 3u);
  ASSERT_EQ(theRead.RepairPointers(2, 50), keseOK);
  EXPECT_TRUE(theRead.GetEntries().empty());
  // The units report to the world's list, which keeps nothing for them.
  KDUnit* const theUnit = Unit(0x01000007, 10);
  // AddUnit makes no entry, unlike Track, so the block saved below is four zero bytes: a count of
  // 0 and no ids.
  Terrain().AddUnit(theUnit);
  FSMemoryFile theSaved;
  ASSERT_EQ(Terrain().Persist(2, 50, theSaved), keseOK);
  EXPECT_EQ(theSaved.GetBytes(), (std::vector<unsigned char>{0, 0, 0, 0}));
}

}  // namespace

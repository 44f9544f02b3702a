// The game unit: damage (death effects, modifiers and rounding, damage
// effects by ratio and their stop on healing), hit-point resolution, decay
// and the record at the file versions that changed it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "tests/kadrel/units/KDUnitTestDoubles.h"

namespace {

// Runs units through damage, healing, decay, saving and loading, with a recording effect service
// in place so that tests can ask which events were started. The fixture puts two players into the
// global world, and its Make functions turn a small table text into a class, give both players the
// same upgrade record and remember each unit made. Tests set fields directly, call the unit, then
// read back its fields, the players' statistics and the service. TearDown releases it all, units
// before the players and classes they refer to.
class KDUnitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gUnitEffectService = &mService;
    mOwner = new KDPlayer(1);
    mEnemy = new KDPlayer(2);
    gWorld.mPlayers[1] = mOwner;
    gWorld.mPlayers[2] = mEnemy;
    mOwner->mStance[2] = 1;
    mEnemy->mStance[1] = 1;
  }
  // The order matters: units go first, while their owners and classes still exist, and upgrades go
  // before the classes they were built from. A test may already have invalidated a unit, so only
  // valid ones are invalidated here. The globals are reset so that the next test starts clean.
  void TearDown() override {
    for (KDUnit* theUnit : mUnits) {
      if (theUnit->mIsValid) theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.mPlayers[1] = nullptr;
    gWorld.mPlayers[2] = nullptr;
    delete mOwner;
    delete mEnemy;
    mUpgrades.clear();
    for (KDUnitClass* theClass : mClasses) theClass->Dereference();
    gEffectDetail = KDEffectDetail{};
    gUnitEffectService = nullptr;
  }
  KDUnitClass* MakeClass(int32_t inClassID, int32_t inKind, int32_t inHitPoints) {
    KDParsedTable theTable;
    std::string theError;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a pointer.
    EXPECT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nClassID = " + std::to_string(inClassID) +
                               "\nIsEnabled = 1\nKind = " + std::to_string(inKind) +
                               "\nBaseHitPoints = " + std::to_string(inHitPoints) + "\n",
                           theTable, theError),
              keseOK)
        << theError;
    KDUnitClass* theClass = KDMakeUnitClass(inKind, theTable.mRecords.at(0));
    mClasses.push_back(theClass);
    // mUpgrades owns the record and both players only point to it, so a change shows on both
    // sides. The pointers survive later growth of the vector because the unique_ptr moves, not the
    // record; the local reference would not.
    auto& theUpgrade = mUpgrades.emplace_back(std::make_unique<KDUnitClassUpgrade>(*theClass));
    theUpgrade->mHitPoints = inHitPoints;
    mOwner->mUnitClassUpgrades[inClassID] = theUpgrade.get();
    mEnemy->mUnitClassUpgrades[inClassID] = theUpgrade.get();
    return theClass;
  }
  /// A live complex unit of the class with the hit points.
  KDComplexUnit* MakeComplex(KDUnitClass* inClass, int32_t inHitPoints, KDPlayer* inOwner = nullptr) {
    auto* theUnit = new KDComplexUnit;
    theUnit->InitializeComplex(inClass, inOwner != nullptr ? inOwner : mOwner);
    // Written straight to the field after initialization, so none of the effects that SetHitPoints
    // can start or stop come into play.
    theUnit->mHitPoints = inHitPoints;
    mUnits.push_back(theUnit);
    return theUnit;
  }
  KDUnit* MakeSimple(KDUnitClass* inClass, int32_t inHitPoints) {
    auto* theUnit = new KDUnit;
    theUnit->InitializeSimple(inClass, 4.4f, 5.6f, mOwner);
    theUnit->mHitPoints = inHitPoints;
    mUnits.push_back(theUnit);
    return theUnit;
  }

  KDRecordingEffectService mService;
  KDPlayer* mOwner = nullptr;
  KDPlayer* mEnemy = nullptr;
  std::vector<KDUnitClass*> mClasses;
  std::vector<std::unique_ptr<KDUnitClassUpgrade>> mUpgrades;
  std::vector<KDUnit*> mUnits;
};

struct DeathCase {
  int32_t mHitPoints;
  int32_t mAmount;
  int32_t mEvent;
};

// The amounts sit on both sides of each limit: up to 70 starts event 118, 71 to 100 starts 119,
// 101 to 1000 starts 120, and 1001 starts 134. Each hit is at least as large as the unit's hit
// points, so every row kills.
TEST_F(KDUnitFixture, DeathEffectByDamage) {
  KDUnitClass* theClass = MakeClass(30, 5, 2000);
  KDUnitClass* theAttackerClass = MakeClass(31, 5, 10);
  const DeathCase theCases[] = {{3, 5, 118}, {1001, 1001, 134}, {101, 101, 120}, {100, 100, 119},
                                {71, 71, 119}, {70, 70, 118},   {1000, 1000, 120}};
  int32_t theKills = 0;
  for (const DeathCase& theCase : theCases) {
    KDComplexUnit* theUnit = MakeComplex(theClass, theCase.mHitPoints);
    KDComplexUnit* theAttacker = MakeComplex(theAttackerClass, 10, mEnemy);
    mService.mStarted.clear();
    theUnit->TakeDamage(theAttacker, theCase.mAmount, 2, false, false);
    EXPECT_EQ(theUnit->mHitPoints, 0) << theCase.mAmount;
    EXPECT_TRUE(mService.Started(theCase.mEvent)) << theCase.mAmount;
    EXPECT_TRUE(mService.Started(kkdueDeath)) << "Kill starts its own event";
    EXPECT_EQ(theUnit->mLastAttacker, nullptr) << "the dead let go of their attacker";
    EXPECT_EQ(mEnemy->mStatistics.GetStat(KDPlayerStatistics::kUnitsKilled), ++theKills);
    // The tally grows by the full amount of the blow, not by the hit points lost: the first row
    // adds 5 although the unit had 3, and the second brings it to 1006. It would read 1011 there
    // if the extra hit on the dead unit counted as well.
    EXPECT_EQ(mOwner->mTally[2], 0 + [&] {
      int32_t theSum = 0;
      for (const DeathCase& c : theCases) {
        theSum += c.mAmount;
        // Compares addresses, which works because theCase is a reference into the same array; the
        // sum therefore includes the current row.
        if (&c == &theCase) break;
      }
      return theSum;
    }());
    // A second hit on the dead unit changes nothing.
    mService.mStarted.clear();
    theUnit->TakeDamage(theAttacker, 5, 2, false, false);
    EXPECT_TRUE(mService.mStarted.empty());
  }
  EXPECT_EQ(mOwner->mAlertState, 2);
}

// Exercises kind 1 with a plain unit and no attacker. Damage of 500 against 5 hit points stops at
// 0, and the hit event starts without kkdueDeath1000.
TEST_F(KDUnitFixture, KindsZeroAndOneJustDie) {
  KDUnitClass* theClass = MakeClass(40, 1, 50);
  KDUnit* theUnit = MakeSimple(theClass, 5);
  theUnit->TakeDamage(nullptr, 500, 0, false, false);
  EXPECT_EQ(theUnit->mHitPoints, 0);
  EXPECT_FALSE(mService.Started(kkdueDeath1000));
  EXPECT_TRUE(mService.Started(kkdueHit));
}

struct RoundingCase {
  const char* mName;
  int32_t mReduction, mIncrease;
  bool mBelowWater;
  float mSecondFactor;
  int32_t mAmount;
  int32_t mExpected;
};

TEST_F(KDUnitFixture, ModifiersAndRounding) {
  KDUnitClass* theClass = MakeClass(50, 5, 1000);
  KDUnitCombatRecord theCombat;
  theCombat.mHasDefence = true;
  theCombat.mDefence.mKind = 0;  // no factor against attackers
  theClass->mCombat = theCombat;
  // With both counters set they do not cancel out: 10 becomes 15. An increase alone turns 5 into
  // 8, rounded up, while the water factor makes 5 * 1.5 = 7.5 into 7. Rounding the factor down
  // first would give 5 in that row, and 0 instead of 5 in the one with factor 0.5.
  const RoundingCase theCases[] = {
      {"BothModifiers", 1, 1, false, 1.0f, 10, 15},
      {"ReductionHalfUp", 1, 0, false, 1.0f, 15, 13},
      {"IncreaseHalfUp", 0, 1, false, 1.0f, 5, 8},
      // Under water the product is rounded down, not the factor first.
      {"FractionalWaterFactor", 0, 0, true, 0.5f, 10, 5},
      {"WaterFactorRoundsDown", 0, 0, true, 1.5f, 5, 7},
  };
  for (const RoundingCase& theCase : theCases) {
    // A fresh unit with 1000 hit points keeps every row far from 0, so the loss read below is the
    // whole damage.
    KDComplexUnit* theUnit = MakeComplex(theClass, 1000);
    theUnit->mDamageReductionCount = theCase.mReduction;
    theUnit->mDamageIncreaseCount = theCase.mIncrease;
    theUnit->mIsBelowWaterSurface = theCase.mBelowWater ? 1 : 0;
    // The factor belongs to the class and is shared by its units, so it has to be set again for
    // each row before the damage.
    theClass->mCombat.mDefence.mSecondFactor = theCase.mSecondFactor;
    theUnit->TakeDamage(nullptr, theCase.mAmount, 0, false, false);
    EXPECT_EQ(1000 - theUnit->mHitPoints, theCase.mExpected) << theCase.mName;
  }
}

TEST_F(KDUnitFixture, DamageGoesToTheDamageTaker) {
  KDUnitClass* theClass = MakeClass(60, 5, 100);
  KDComplexUnit* theTaker = MakeComplex(theClass, 100);
  KDComplexUnit* theUnit = MakeComplex(theClass, 100);
  // The whole amount moves to the other unit; nothing is split.
  theUnit->mDamageRedirect = theTaker;
  theUnit->TakeDamage(nullptr, 30, 0, false, false);
  EXPECT_EQ(theUnit->mHitPoints, 100);
  EXPECT_EQ(theTaker->mHitPoints, 70);
}

TEST_F(KDUnitFixture, DamageEffectsStartByRatioAndHealingStopsThemByRatio) {
  KDUnitClass* theBuilding = MakeClass(70, 2, 100);
  ASSERT_TRUE(theBuilding->IsBuilding());
  gEffectDetail = {12, 0};
  KDComplexUnit* theUnit = MakeComplex(theBuilding, 100);
  theUnit->TakeDamage(nullptr, 70, 0, false, false);  // 1.0 -> 0.3
  EXPECT_TRUE(theUnit->HasRunningEffect(82));
  EXPECT_TRUE(theUnit->HasRunningEffect(83));
  EXPECT_FALSE(theUnit->HasRunningEffect(84));  // shown with the other setting
  EXPECT_FALSE(theUnit->HasRunningEffect(85));

  struct HealCase {
    int32_t mFrom;
    std::vector<int32_t> mStopped;
    std::vector<int32_t> mKept;
  };
  // Both rows heal to 90 of 100, so what stops depends on where the healing began: from 0.3 events
  // 84, 83 and 82 stop, from 0.5 only 83 and 82. Events 85 and 86 keep running in both.
  const HealCase theCases[] = {{30, {84, 83, 82}, {85, 86}}, {50, {83, 82}, {84, 85, 86}}};
  for (const HealCase& theCase : theCases) {
    KDComplexUnit* theHealed = MakeComplex(theBuilding, theCase.mFrom);
    // All five are started by hand, which makes the check independent of gEffectDetail and of the
    // rules that start effects on damage.
    for (int32_t theEvent = 82; theEvent <= 86; ++theEvent) theHealed->StartEffect(theEvent, 0);
    theHealed->SetHitPoints(90, true);
    EXPECT_EQ(theHealed->mHitPoints, 90);
    for (int32_t theEvent : theCase.mStopped) EXPECT_FALSE(theHealed->HasRunningEffect(theEvent)) << theEvent;
    for (int32_t theEvent : theCase.mKept) EXPECT_TRUE(theHealed->HasRunningEffect(theEvent)) << theEvent;
  }
  // Without effects, or for a building not yet complete, nothing stops.
  KDComplexUnit* theQuiet = MakeComplex(theBuilding, 30);
  // The same rise from 30 to 90 stopped event 82 in the loop above, so only the second argument
  // makes the difference.
  theQuiet->StartEffect(82, 0);
  theQuiet->SetHitPoints(90, false);
  EXPECT_TRUE(theQuiet->HasRunningEffect(82));
}

TEST_F(KDUnitFixture, ResolveHitPointsFromTheSavedFraction) {
  KDUnitClass* theSmall = MakeClass(80, 5, 3);
  KDUnitClass* theLarge = MakeClass(81, 5, 100);
  struct Case {
    KDUnitClass* mClass;
    float mFraction;
    int32_t mExpected;
  };
  // The fraction is taken of the class's hit points and brought up to a whole number: 3 * 0.5 =
  // 1.5 gives 2, and 100 * 0.0001 = 0.01 gives 1, so a unit saved barely alive is not loaded dead.
  // Only a fraction of 0 gives 0.
  for (const Case& theCase : {Case{theSmall, 0.5f, 2}, Case{theLarge, 0.0001f, 1}, Case{theLarge, 0.0f, 0},
                              Case{theLarge, 1.0f, 100}}) {
    KDComplexUnit* theUnit = MakeComplex(theCase.mClass, 0);
    theUnit->mLoadedHitPointFraction = theCase.mFraction;
    theUnit->ResolveHitPoints();
    EXPECT_EQ(theUnit->mHitPoints, theCase.mExpected) << theCase.mFraction;
  }
}

TEST_F(KDUnitFixture, DecayRunsItsStagesAndRemovesTheUnit) {
  KDUnitClass* theClass = MakeClass(90, 5, 10);
  KDUnit* theUnit = MakeSimple(theClass, 10);
  mOwner->AddUnit(theUnit, false);
  theUnit->StartDecay(true);
  EXPECT_EQ(mOwner->mUniqueUnits, std::vector<KDUnit*>{theUnit});
  EXPECT_TRUE(theUnit->HasRunningEffect(kkdueDecay));
  const int32_t theStages[] = {6000, 3000, 8000, 6000};
  for (int32_t theStage = 0; theStage < 4; ++theStage) {
    EXPECT_EQ(theUnit->mDecayState, 4 + theStage);
    EXPECT_EQ(theUnit->mDecayTimeLeft, theStages[theStage]);
    // One unit of time short of the end leaves the stage as it is. The next call overshoots by 4,
    // and the following round expects the full time of the new stage, so the surplus is not
    // carried over.
    EXPECT_TRUE(theUnit->UpdateDecay(static_cast<uint32_t>(theStages[theStage] - 1)));
    EXPECT_EQ(theUnit->mDecayState, 4 + theStage);
    const bool theGoesOn = theUnit->UpdateDecay(5);
    EXPECT_EQ(theGoesOn, theStage < 3);
  }
  EXPECT_EQ(theUnit->mDecayState, 0);
  // The end of decay only schedules the removal; the player's list shrinks when
  // RemoveScheduledUnits runs. The fixture's own reference is still dropped in TearDown.
  EXPECT_EQ(mOwner->GetUnitsToRemove(), std::vector<RTSUnit*>{theUnit});
  mOwner->RemoveScheduledUnits();
  EXPECT_EQ(mOwner->GetUnitCount(), 0);
}

class KDUnitRecord : public KDUnitFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(KDUnitRecord, ReadsTheFieldsOfItsVersion) {
  const uint32_t theMinor = GetParam();
  KDUnitClass* theClass = MakeClass(100, 5, 200);
  KDComplexUnit* theUnit = MakeComplex(theClass, 50);
  theUnit->mUnitID = 0x01000007;
  theUnit->mTileX = 3;
  theUnit->mTileY = 9;
  theUnit->mResourceType = 4;
  theUnit->mResourceAmount = 77;
  theUnit->mDecayState = 5;
  theUnit->mDecayTimeLeft = 1234;
  theUnit->mDecayDuration = 3000;
  theUnit->mTintColor = GEColor{0.5f, 0.25f, 1.0f, 1.0f};
  theUnit->mIsTinted = 1;
  theUnit->mFlags = 2 | 4;
  theUnit->mHitPointBonus = 0;
  theUnit->AddCalamityIcon(7);
  // The second icon of the same kind raises the count of the first instead of adding an entry, so
  // two icons are saved in all.
  theUnit->AddCalamityIcon(7);
  theUnit->mEffectIcons.push_back(KDEffectIcon{nullptr, 9, 3, 1});
  theUnit->StartEffect(35, 0);
  theUnit->mPosition = GE3DPoint{3.25f, 9.5f, -1.0f};
  theUnit->mYaw = 1.5f;
  theUnit->mSavedWord = 4242;
  // The game unit's part of the record alone: the complex unit's own values
  // follow it in the whole record.
  FSMemoryFile theFile;
  ASSERT_EQ(theUnit->KDUnit::Save(2, 25, theFile), keseOK);

  // The older layouts: no template index per icon before 2.5, no saved word
  // before 2.2 (writers always write the current one).
  std::vector<unsigned char> theBytes = theFile.GetBytes();
  FSMemoryFile thePoint;
  theUnit->mPosition.Save(thePoint);
  // The record ends with the position and two four-byte values, the saved word last. Measuring the
  // position by saving it avoids fixing its size here.
  const size_t theTail = thePoint.GetLength() + 4 + 4;
  // Worked out before any bytes are cut, since it counts back from the full length. Each of the
  // two icons takes 12 bytes.
  const size_t theIcons = theBytes.size() - theTail - 2 * 12;
  if (theMinor < 2) theBytes.resize(theBytes.size() - 4);
  if (theMinor < 5) {
    // Cuts bytes 4 to 7 out of each icon, the second icon first, so that the first icon's offsets
    // still hold.
    theBytes.erase(theBytes.begin() + static_cast<long>(theIcons + 12 + 4), theBytes.begin() + static_cast<long>(theIcons + 12 + 8));
    theBytes.erase(theBytes.begin() + static_cast<long>(theIcons + 4), theBytes.begin() + static_cast<long>(theIcons + 8));
  }
  FSMemoryFile theInput(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  auto* theCopy = new KDComplexUnit;
  // Handed to the fixture before the first ASSERT, which would leave the test early and leak the
  // copy.
  mUnits.push_back(theCopy);
  theCopy->StartEffect(99, 0);  // cleared before the record is read
  ASSERT_EQ(theCopy->KDUnit::Load(2, theMinor, theInput), keseOK);
  EXPECT_EQ(theInput.GetRemaining(), 0u);
  // The saved fraction means nothing without a class, so class and upgrade are attached before
  // resolving: 50 of 200 is 0.25 and comes back as 50.
  theCopy->mUnitClass = theClass;
  theCopy->mClassUpgrade = theUnit->mClassUpgrade;
  theCopy->ResolveHitPoints();
  EXPECT_EQ(theCopy->mHitPoints, 50);
  EXPECT_EQ(theCopy->mUnitID, 0x01000007u);
  EXPECT_EQ(theCopy->mResourceAmount, 77);
  EXPECT_EQ(theCopy->mDecayTimeLeft, 1234);
  EXPECT_EQ(theCopy->mTintColor, theUnit->mTintColor);
  EXPECT_EQ(theCopy->mFlags, 2);  // bit 4 is cleared on load
  EXPECT_EQ(theCopy->mRunningEffects, theUnit->mRunningEffects);
  ASSERT_EQ(theCopy->mEffectIcons.size(), 2u);
  EXPECT_EQ(theCopy->mEffectIcons[0].mCount, 2);
  EXPECT_EQ(theCopy->mEffectIcons[1].mTemplateIndex, theMinor >= 5 ? 3 : 0);
  EXPECT_EQ(theCopy->mPosition.y, 9.5f);
  EXPECT_EQ(theCopy->mYaw, 1.5f);
  EXPECT_EQ(theCopy->mSavedWord, theMinor >= 2 ? 4242 : 0);

  if (theMinor == 25) {  // save -> load -> save is byte-identical
    FSMemoryFile theAgain;
    ASSERT_EQ(theCopy->KDUnit::Save(2, 25, theAgain), keseOK);
    FSMemoryFile theExpected;  // the original without the presentation bit
    theUnit->mFlags = 2;
    ASSERT_EQ(theUnit->KDUnit::Save(2, 25, theExpected), keseOK);
    EXPECT_EQ(theAgain.GetBytes(), theExpected.GetBytes());
  }
  // Truncated records fail, never crash.
  for (uint32_t theLength = 0; theLength < theBytes.size(); theLength += 5) {
    FSMemoryFile theShort(theBytes.data(), theLength);
    KDUnit theProbe;
    EXPECT_NE(theProbe.Load(2, theMinor, theShort), keseOK);
    theProbe.Reset();
  }
}

// Version 1 lies below both layout changes, 4 between them and 25 above.
INSTANTIATE_TEST_SUITE_P(Versions, KDUnitRecord, ::testing::Values(1u, 4u, 25u),
                         [](const auto& inInfo) { return "V2_" + std::to_string(inInfo.param); });

TEST_F(KDUnitFixture, APlantedTreesGrowthIsSavedFromItsVersionOn) {
  KDUnitClass* theClass = MakeClass(101, 5, 200);
  KDComplexUnit* theTree = MakeComplex(theClass, 50);
  theTree->mGrowthState = 2;
  theTree->mGrowthPeriod = 3000;
  theTree->mGrowthTimeLeft = 1250;
  struct {
    uint32_t mMinor;
    uint8_t mState;
    int32_t mLeft;
  } const kCases[] = {{kkdsvUnitGrowthMinor, 2, 1250}, {kkdsvUnitGrowthMinor - 1, 0, 0}};
  for (const auto& theCase : kCases) {
    SCOPED_TRACE(theCase.mMinor);
    FSMemoryFile theFile;
    ASSERT_EQ(theTree->KDUnit::Save(2, theCase.mMinor, theFile), keseOK);
    std::vector<unsigned char> theBytes = theFile.GetBytes();
    FSMemoryFile theInput(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    KDUnit theCopy;
    theCopy.mGrowthState = 1;  // a record without growth leaves a grown tree
    ASSERT_EQ(theCopy.Load(2, theCase.mMinor, theInput), keseOK);
    // Nothing left over shows that Save and Load agree on whether this version holds the growth
    // fields.
    EXPECT_EQ(theInput.GetRemaining(), 0u);
    EXPECT_EQ(theCopy.mGrowthState, theCase.mState);
    EXPECT_EQ(theCopy.mGrowthTimeLeft, theCase.mLeft);
    theCopy.Reset();
  }
  // A damaged record (a state that does not exist, time left beyond the
  // period) is refused.
  for (const auto& theDamage : {std::pair<uint8_t, int32_t>{7, 100}, std::pair<uint8_t, int32_t>{2, 5000}}) {
    // Each row breaks one rule only: state 7 comes with an allowed time of 100, and state 2 with
    // 5000 left of a period of 3000. Save writes both without complaint; the refusal is up to
    // Load.
    theTree->mGrowthState = theDamage.first;
    theTree->mGrowthTimeLeft = theDamage.second;
    FSMemoryFile theFile;
    ASSERT_EQ(theTree->KDUnit::Save(2, kkdsvUnitGrowthMinor, theFile), keseOK);
    std::vector<unsigned char> theBytes = theFile.GetBytes();
    FSMemoryFile theInput(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    KDUnit theCopy;
    EXPECT_NE(theCopy.Load(2, kkdsvUnitGrowthMinor, theInput), keseOK);
    theCopy.Reset();
  }
}

struct FacingCase {
  const char* mName;
  bool mComplex;
  bool mSuspended;
};

class KDUnitFacing : public KDUnitFixture, public ::testing::WithParamInterface<FacingCase> {};

// A new unit faces a way every peer draws alike from the synchronized
// generator; while a game is being loaded nothing is drawn.
TEST_P(KDUnitFacing, NewUnitsDrawTheirFacing) {
  const FacingCase& theCase = GetParam();
  KDUnitClass* theClass = MakeClass(40, 5, 10);
  URandom theRandom;
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  gWorld.mWorldSuspended = theCase.mSuspended;
  float theFacings[2] = {};
  for (float& theFacing : theFacings) {
    // Seeding afresh for each unit makes the two draws comparable, and a seed still at 77
    // afterwards proves that nothing was drawn.
    theRandom.SetSeed(77);
    const KDUnit* theUnit = theCase.mComplex ? MakeComplex(theClass, 10) : MakeSimple(theClass, 10);
    theFacing = theUnit->mYaw;
    EXPECT_EQ(theRandom.GetSeed() != 77u, !theCase.mSuspended);
  }
  gWorld.mWorldSuspended = false;
  // theRandom lives on this function's stack, so the global pointer has to be cleared before the
  // test returns. The checks in the loop are EXPECTs, which do not skip this line when they fail.
  gSimulationSeam.mSynchronizedRandom = nullptr;
  EXPECT_EQ(theFacings[0], theFacings[1]);
  if (theCase.mSuspended) {
    EXPECT_EQ(theFacings[0], 0.0f);
  } else {
    EXPECT_GT(theFacings[0], 0.0f);
    EXPECT_LT(theFacings[0], 6.2831855f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KDUnitFacing,
                         ::testing::Values(FacingCase{"Simple", false, false}, FacingCase{"Complex", true, false},
                                           FacingCase{"SimpleWhileLoading", false, true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace

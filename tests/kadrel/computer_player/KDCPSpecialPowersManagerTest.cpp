// The special powers manager: analyzers per use, the difficulty minimum,
// the cooldowns, the choice among offers and the saved records.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDCPOneTimeObjectAnalyzerBase.h"
#include "kadrel/ai/KDCPSpecialPowersManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace {

// Builds a computer player with an empty tech tree and watches how its special powers manager
// turns one-time powers into analyzers. AddPower puts a power's node in the tree, an entry in
// mOneTimeTechs grants its uses, and Manager().Update then matches the analyzer list to both. The
// choice among offers is tested without real scoring, by pushing analyzers with fixed scores
// straight into the manager's list. The last tests send records through a memory file and read
// them into a second manager. Times hang on gSimulationSeam.mGameTime, which the fixture sets.
constexpr int32_t kPowerA = 1701;
constexpr int32_t kPowerB = 1702;

/// An analyzer with a fixed package score that records being fired.
class KDTestFixedAnalyzer : public KDCPOneTimeObjectAnalyzerBase {
 public:
  // The analyzer only borrows ioFired, so the variable must outlive the list that holds the
  // analyzer.
  KDTestFixedAnalyzer(KDComputerPlayer* inPlayer, int32_t inType, int32_t inID, float inScore, int32_t* ioFired)
      : KDCPOneTimeObjectAnalyzerBase(inPlayer, inType, inID), mFixed(inScore), mFired(ioFired) {}
  // Sets mScore as well as returning it, so a caller sees the same score whether it reads the
  // member or the result.
  float AnalyzePackage(const KDCPMilitaryAidPackage*, uint32_t) override { return mScore = mFixed; }
  // Writes the power's ID instead of a plain flag, so a test can tell which of several analyzers
  // fired.
  bool Fire() override {
    *mFired = mPowerID;
    mUsed = 1;
    return true;
  }
  void Update(uint32_t) override {}
  float mFixed;
  int32_t* mFired;
};

class KDCPSpecialPowersTest : public KDComputerPlayerFixture {
 protected:
  void SetUp() override {
    KDComputerPlayerFixture::SetUp();
    Seat("-cc");
    mPlayer = &C(1);
    // The tree can only be attached once Seat has run, because mPlayer is taken from the seated
    // players.
    mPlayer->mTechTree = std::make_unique<KDTechTree>();
    mPlayer->mTechTree->SetPlayer(mPlayer);
    mPlayer->mDifficultySlider = 6;
    KDCPSpecialPowersManager::InitPowerTypeTable();
    // With the clock well above zero, a cooldown's end cannot be mistaken for the 0 that
    // GetReadyTime gives for a type without one.
    gSimulationSeam.mGameTime = 100000;
  }
  void TearDown() override {
    // The tree goes before the base teardown, while mPlayer is still usable, and before mData,
    // whose entries its nodes point to.
    mPlayer->mTechTree.reset();
    KDComputerPlayerFixture::TearDown();
  }
  /// A one-time power of the given type in the player's tree.
  void AddPower(int32_t inID, int32_t inType) {
    // The node keeps a pointer to this entry. A deque never moves its elements on emplace_back, so
    // earlier nodes stay valid when more powers are added; a vector could move them.
    KDTechTreeNodeData& theData = mData.emplace_back();
    theData.mID = inID;
    theData.mKind = 5;
    theData.mCommand = inType;
    auto theNode = std::make_unique<KDTechTreeNode>();
    theNode->mData = &theData;
    theNode->mTechTree = mPlayer->mTechTree.get();
    mPlayer->mTechTree->mEpochs[0].mTechnologies[inID] = std::move(theNode);
  }
  KDCPSpecialPowersManager& Manager() { return *mPlayer->mSpecialPowersManager; }
  size_t AnalyzersOf(int32_t inID) {
    size_t n = 0;
    // Counts the list itself, independently of mAnalyzerCounts, so a test can hold the two against
    // each other.
    for (const auto& a : Manager().mAnalyzers) n += a->mPowerID == inID ? 1 : 0;
    return n;
  }

  KDComputerPlayer* mPlayer = nullptr;
  std::deque<KDTechTreeNodeData> mData;
};

TEST_F(KDCPSpecialPowersTest, APowerHasOneAnalyzerPerUseAndOneMore) {
  AddPower(kPowerA, 0);
  // The second field counts the uses beyond the first: 2 gives three analyzers, and 0 still gives
  // one.
  mPlayer->mOneTimeTechs.push_back({kPowerA, 2});
  Manager().Update(gSimulationSeam.mGameTime);
  EXPECT_EQ(AnalyzersOf(kPowerA), 3u);
  EXPECT_EQ(Manager().mAnalyzerCounts[kPowerA], 3u);
  // The record falls from 2 to 1, so the next update must cut three analyzers down to two.
  mPlayer->UseOneTimeTech(kPowerA);
  Manager().Update(gSimulationSeam.mGameTime);
  EXPECT_EQ(AnalyzersOf(kPowerA), 2u);
  // The last use spent: the power's analyzers go with it.
  mPlayer->UseOneTimeTech(kPowerA);
  // Two calls are needed: the first takes the record from 1 to 0, which still allows a use, and
  // the second spends that one.
  mPlayer->UseOneTimeTech(kPowerA);
  Manager().Update(gSimulationSeam.mGameTime);
  EXPECT_EQ(AnalyzersOf(kPowerA), 0u);
}

TEST_F(KDCPSpecialPowersTest, ASelfTimedAnalyzerIsEvaluatedOnItsTimerAndRespectsThePause) {
  AddPower(kPowerA, 42);
  mPlayer->mOneTimeTechs.push_back({kPowerA, 0});
  const uint32_t theNow = gSimulationSeam.mGameTime;
  // The pause ends 5000 after the time passed to Update, so the analyzer is made but must not be
  // evaluated yet.
  Manager().mNextPowerTime = theNow + 5000;
  Manager().Update(theNow);
  ASSERT_EQ(AnalyzersOf(kPowerA), 1u);
  // The global pause holds it back.
  EXPECT_EQ(Manager().mAnalyzers[0]->mNextEvaluationTime, theNow);
  // The clock stays the same and only the pause is lifted, so the timer's move to 125000 in the
  // next update can come from nothing else.
  Manager().mNextPowerTime = 0;
  Manager().Update(theNow);
  EXPECT_EQ(Manager().mAnalyzers[0]->mNextEvaluationTime, theNow + 25000);
  EXPECT_EQ(AnalyzersOf(kPowerA), 1u);
}

TEST_F(KDCPSpecialPowersTest, APowerWithoutARecordOrOutOfRangeBuildsNothingAndEnds) {
  AddPower(kPowerB, 43);
  // Each entry would call for six analyzers that can never be made. A loop that ran until it had
  // them would not end, so returning from Update is part of the test.
  mPlayer->mOneTimeTechs.push_back({kPowerA, 5});  // not in the tree
  mPlayer->mOneTimeTechs.push_back({kPowerB, 5});
  Manager().Update(gSimulationSeam.mGameTime);
  EXPECT_TRUE(Manager().mAnalyzers.empty());
}

struct KDSliderCase {
  int32_t mType;
  int32_t mSlider;
  // Expected number of analyzers for a record of 0 further uses: 1 if the type is allowed at this
  // slider, otherwise 0.
  size_t mAnalyzers;
};

class KDCPPowerTypeMinimum : public KDCPSpecialPowersTest, public ::testing::WithParamInterface<KDSliderCase> {};

TEST_P(KDCPPowerTypeMinimum, ATypeBelowItsSliderIsIgnored) {
  const KDSliderCase& c = GetParam();
  mPlayer->mDifficultySlider = c.mSlider;
  AddPower(kPowerA, c.mType);
  mPlayer->mOneTimeTechs.push_back({kPowerA, 0});
  Manager().Update(gSimulationSeam.mGameTime);
  EXPECT_EQ(AnalyzersOf(kPowerA), c.mAnalyzers);
}

// Type 4 is refused at slider 2 and taken at 3, which pins its minimum at 3. Types 3 and 0 already
// pass at 1.
INSTANTIATE_TEST_SUITE_P(Types, KDCPPowerTypeMinimum,
                         ::testing::Values(KDSliderCase{4, 2, 0}, KDSliderCase{4, 3, 1}, KDSliderCase{37, 2, 0},
                                           KDSliderCase{3, 1, 1}, KDSliderCase{0, 1, 1}));

struct KDCooldownCase {
  int32_t mCivilization;
  int32_t mSlider;
};

class KDCPPowerCooldowns : public KDCPSpecialPowersTest, public ::testing::WithParamInterface<KDCooldownCase> {};

TEST_P(KDCPPowerCooldowns, TheTypeAndTheGlobalPauseFollowTheDifficulty) {
  const KDCooldownCase& c = GetParam();
  mPlayer->mDifficultySlider = c.mSlider;
  mPlayer->mTechTree->mCivilization = c.mCivilization;
  const uint32_t theNow = gSimulationSeam.mGameTime;
  // Clamped at 0 before the cast, because a negative result would wrap to a huge unsigned bound.
  const auto d = static_cast<uint32_t>(std::max(mPlayer->ScaleDownByDifficulty(90000, 15000, 0), 0));
  const auto e = static_cast<uint32_t>(std::max(mPlayer->ScaleDownByDifficulty(320000, 90000, 22000), 0));
  // The times are drawn at random, so the bounds are checked over twenty draws.
  for (int i = 0; i < 20; ++i) {
    Manager().SetCooldowns(12, 15000, 30000);
    const uint32_t theReady = Manager().GetReadyTime(12);
    EXPECT_GE(theReady, theNow + 15000);
    EXPECT_LE(theReady, theNow + 30000);
    // Unsigned subtraction: a pause that ended before now would wrap to a huge value and fail the
    // limit check below.
    const uint32_t thePause = Manager().mNextPowerTime - theNow;
    EXPECT_LE(thePause, KDCPSpecialPowersManager::kGlobalPauseLimit);
    if (c.mCivilization == 3) {
      // Civilization 3 waits a quarter of the usual pause. Adding 3 before dividing rounds up: 10
      // gives 13 / 4 = 3.
      EXPECT_GE(thePause, (std::min(d, e) + 3) / 4);
      EXPECT_LE(thePause, (e + 3) / 4);
    } else {
      // The lower bound takes the smaller of d and e, as either may be the smaller after scaling,
      // and both bounds are cut at the global limit.
      EXPECT_GE(thePause, std::min(std::min(d, e), KDCPSpecialPowersManager::kGlobalPauseLimit));
      EXPECT_LE(thePause, std::min(e, KDCPSpecialPowersManager::kGlobalPauseLimit));
    }
  }
  // Type 13 was given no cooldown, so setting type 12's must leave it at 0.
  EXPECT_EQ(Manager().GetReadyTime(13), 0u);
}

INSTANTIATE_TEST_SUITE_P(Civilizations, KDCPPowerCooldowns,
                         ::testing::Values(KDCooldownCase{1, 1}, KDCooldownCase{1, 6}, KDCooldownCase{3, 1},
                                           KDCooldownCase{3, 9}));

TEST_F(KDCPSpecialPowersTest, ATieFiresTheEarlierAnalyzerAndStartsItsCooldown) {
  int32_t theFired = 0;
  auto& theList = Manager().mAnalyzers;
  theList.push_back(std::make_unique<KDTestFixedAnalyzer>(mPlayer, 3, kPowerA, 0.5f, &theFired));
  theList.push_back(std::make_unique<KDTestFixedAnalyzer>(mPlayer, 3, kPowerB, 0.5f, &theFired));
  theList.push_back(std::make_unique<KDTestFixedAnalyzer>(mPlayer, 4, 1703, 0.0f, &theFired));
  // The list was filled without Update, so the count is set by hand; firing then brings it from 1
  // to 0.
  Manager().mAnalyzerCounts[kPowerA] = 1;
  KDCPMilitaryAidPackage thePackage(mPlayer, 7, 2.0f);
  // A last argument of 0 sets no type filter, so all three analyzers compete: 0.5, 0.5 and 0.0.
  EXPECT_TRUE(Manager().ConsiderPowers(&thePackage, nullptr, 0));
  EXPECT_EQ(theFired, kPowerA);
  EXPECT_EQ(Manager().mAnalyzerCounts[kPowerA], 0u);
  // The fired analyzer has left the list, and theList refers to the manager's own list, so the
  // change shows here.
  ASSERT_EQ(theList.size(), 2u);
  EXPECT_EQ(theList[0]->mPowerID, kPowerB);
  EXPECT_GT(Manager().GetReadyTime(3), gSimulationSeam.mGameTime);
  // Type 3 now waits; the type filter keeps type 4 out as well.
  theFired = 0;
  // The second power still scores 0.5, so only the cooldown its type got from the first one's
  // firing keeps it from being used.
  EXPECT_FALSE(Manager().ConsiderPowers(&thePackage, nullptr, 3));
  EXPECT_FALSE(Manager().ConsiderPowers(&thePackage, nullptr, 4));
  EXPECT_EQ(theFired, 0);
}

TEST_F(KDCPSpecialPowersTest, RecordsAreNamedAndSortedAfterALoad) {
  AddPower(kPowerA, 0);
  KDCPSpecialPowersManager& m = Manager();
  m.mSpecializationRecords.resize(3);
  m.mSpecializationRecords[0].mTechnologyID = 5555;
  m.mSpecializationRecords[0].mSpecializationType = 45;
  m.mSpecializationRecords[1].mTechnologyID = 5556;
  m.mSpecializationRecords[1].mSpecializationType = 7;
  m.mSpecializationRecords[1].mPoint = U2DPoint{12, -3};
  m.mSpecializationRecords[2].mTechnologyID = kPowerA;  // held: keeps its (empty) name
  m.mSpecializationRecords[2].mSpecializationType = 0;
  m.mNextPowerTime = 4242;
  FSMemoryFile theFile;
  ASSERT_EQ(m.Persist(2, 25, theFile), keseOK);
  // Without this, reading would start where writing stopped, at the end of the data.
  theFile.Rewind();
  // A separate manager for the same player, so what it holds comes from the file, while the
  // player's tree still tells which powers are held.
  KDCPSpecialPowersManager theLoaded(mPlayer);
  ASSERT_EQ(theLoaded.Restore(2, 25, theFile), keseOK);
  ASSERT_EQ(theLoaded.RepairPointers(2, 25), keseOK);
  ASSERT_EQ(theLoaded.mSpecializationRecords.size(), 3u);
  // The records come back ordered by name, the reverse of the order saved: the held power's empty
  // name first, then type 7, then type 45.
  EXPECT_EQ(theLoaded.mSpecializationRecords[0].mName, "");
  EXPECT_EQ(theLoaded.mSpecializationRecords[1].mName, "KDPCivilizationSpecializationType of 7");
  EXPECT_EQ(theLoaded.mSpecializationRecords[1].mPoint, (U2DPoint{12, -3}));
  EXPECT_EQ(theLoaded.mSpecializationRecords[2].mName, "PowderKegs");
  EXPECT_EQ(theLoaded.mNextPowerTime, 4242u);
}

TEST_F(KDCPSpecialPowersTest, ACountTheFileCannotHoldFailsBeforeAnythingChanges) {
  // Each file holds 2 × 6 values of 4 bytes, 48 in all, then the time. A count of 2 fits exactly;
  // 3 would need 72 bytes where 52 are left.
  for (uint32_t theCount : {2u, 3u, 0xFFFFFFFFu}) {
    FSMemoryFile theFile;
    ASSERT_EQ(theFile.Write(theCount), keseOK);
    for (int i = 0; i < 2 * 6; ++i) ASSERT_EQ(theFile.Write(int32_t{1}), keseOK);
    ASSERT_EQ(theFile.Write(uint32_t{77}), keseOK);
    theFile.Rewind();
    KDCPSpecialPowersManager theLoaded(mPlayer);
    // A marker that a failed restore must leave in place, while a good one replaces it with 77.
    theLoaded.mNextPowerTime = 9;
    const ESResult r = theLoaded.Restore(2, 25, theFile);
    if (theCount == 2) {
      EXPECT_EQ(r, keseOK);
      EXPECT_EQ(theLoaded.mSpecializationRecords.size(), 2u);
      EXPECT_EQ(theLoaded.mNextPowerTime, 77u);
    } else {
      EXPECT_NE(r, keseOK) << theCount;
      EXPECT_TRUE(theLoaded.mSpecializationRecords.empty());
      EXPECT_EQ(theLoaded.mNextPowerTime, 9u);
    }
  }
}

}  // namespace

// The executor's player, game and media effects on a small world: two
// humans, a computer player, the synchronized generator with a draw count
// and a recording stand-in for the screen, speakers and music.
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/graphics/KDAmbientSoundManager.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDCivilizationManager.h"
#include "kadrel/player/KDCivilizationTestSupport.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMEffectPosts.h"
#include "kadrel/world/KDEnvironmentManager.h"
#include "tests/kadrel/scenario/KDScenarioFixture.h"

namespace {

/// Records every request, in order, as text.
class KDRecordingPosts : public KDSMEffectPosts {
 public:
  // The log line is built from the arguments as they arrive, so the tests see the duration after
  // the executor has converted it: an effect duration of 4 shows up here as 4000.
  void PostGameMessage(const UWideString& inText, uint32_t inDuration) override {
    mLog.push_back("message " + inText.ToUTF8() + " " + std::to_string(inDuration));
  }
  void PostRefreshObjectives() override { mLog.push_back("objectives"); }
  void PostBriefingButtonsBlinking() override { mLog.push_back("blink"); }
  // The result drives the caller's next step. Any name but "missing.wav" yields id 7, which then
  // appears in the log as "register 7", while -1 stands for a sound that could not be started and
  // must not be registered.
  int32_t PlaySoundFile(const UWideString& inName, int32_t inCategory) override {
    mLog.push_back("play " + inName.ToUTF8() + " " + std::to_string(inCategory));
    return inName.ToUTF8() == "missing.wav" ? -1 : 7;
  }
  void RegisterOneShotSound(int32_t inSoundID) override { mLog.push_back("register " + std::to_string(inSoundID)); }
  void StopAllOneShotSounds() override { mLog.push_back("stop sounds"); }
  void PlaySoundObject(int32_t inObject) override { mLog.push_back("object " + std::to_string(inObject)); }
  void PostFadeIn(uint32_t inMilliseconds) override { mLog.push_back("fade in " + std::to_string(inMilliseconds)); }
  void PostFadeOut(uint32_t inMilliseconds) override { mLog.push_back("fade out " + std::to_string(inMilliseconds)); }
  void PlayMusic(int32_t inNumber) override { mLog.push_back("music " + std::to_string(inNumber)); }
  void StopMusic() override { mLog.push_back("stop music"); }
  void SetMusicAction(int32_t inLevel) override { mLog.push_back("action " + std::to_string(inLevel)); }
  void SetMusicMood(int32_t inMood) override { mLog.push_back("mood " + std::to_string(inMood)); }

  // Nothing clears the log within a test, so an expectation on it covers the test's whole history
  // up to that point, including requests that should not have been made.
  std::vector<std::string> mLog;
};

// Tests build one effect, run it directly through the manager and then look at the players, the
// manager's lists or the log. Selectors from 6 up name a single slot, selector minus 6: 7 is
// player 1, 8 is player 2.
class KDSMEffectActTest : public KDScenarioFixture {
 protected:
  // The base fixture has to come first, because the world and the manager used below belong to it.
  // The slot order fixes the player numbers used throughout: 0 is nature, 1 and 2 are humans, 3 is
  // the computer player and 4 is empty.
  void SetUp() override {
    KDScenarioFixture::SetUp();
    MakeWorld({KDSlot::kNature, KDSlot::kHuman, KDSlot::kHuman, KDSlot::kComputer, KDSlot::kEmpty});
    gWorld.mLocalPlayerIndex = 1;
    gScenarioEffectPosts = &mPosts;
    // Outside a replay, effects that must survive a load add themselves to mAppliedEffects. Tests
    // of the replay switch this to 1 themselves, after the records exist.
    mManager->mReplaying = 0;
  }
  // Undoes SetUp in reverse. The global pointer must go before mPosts dies with the fixture, and
  // the map some tests install is dropped before the base fixture takes the rest down.
  void TearDown() override {
    gScenarioEffectPosts = nullptr;
    gWorld.mLocalPlayerIndex = -1;
    gWorld.SetMap(nullptr);
    KDScenarioFixture::TearDown();
  }
  // The same number goes into all three subtype fields, so one helper serves every category. A
  // test that later changes the subtype has to set the field that belongs to the effect's
  // category.
  KDSMEffect Effect(int32_t inCategory, int32_t inSubtype) {
    KDSMEffect theEffect(UWideString("e"), inCategory);
    theEffect.mPlayerSubtype = theEffect.mMediaSubtype = theEffect.mGameSubtype = inSubtype;
    return theEffect;
  }
  // Executes at once, without the pending queue and its waiting rules. The flag reaches the
  // effect's result in places: a dialog line run with 1 is stored with mCinematic 1.
  void Run(KDSMEffect& ioEffect, uint8_t inRunsWhilePaused = 0) { mManager->ExecuteEffect(ioEffect, inRunsWhilePaused); }

  KDRecordingPosts mPosts;
};

// Five marks give one refresh. The first turns objective 5 from unseen to seen; the second repeats
// it, 6 was added as seen already, 7 is not in the list, and player 2 does not have 5.
TEST_F(KDSMEffectActTest, AnObjectiveSeenRefreshesTheListOnlyWhenItWasNew) {
  mManager->AddPlayerObjective(1, 5, 0);
  mManager->AddPlayerObjective(1, 6, 1);
  mManager->MarkPlayerObjectiveSeen(1, 5);
  mManager->MarkPlayerObjectiveSeen(1, 5);
  mManager->MarkPlayerObjectiveSeen(1, 6);
  mManager->MarkPlayerObjectiveSeen(1, 7);
  mManager->MarkPlayerObjectiveSeen(2, 5);
  EXPECT_EQ(mPosts.mLog, std::vector<std::string>{"objectives"});
}

TEST_F(KDSMEffectActTest, VictoryAndDefeatEndTheGameOnceAndSkipNatureAndEmptySlots) {
  // mHasLeft is what takes a player out of the outcome, so the defeat below must leave the state
  // at 0.
  Player(2).mHasLeft = 1;
  KDSMEffect theDefeat = Effect(kkdsmePlayer, 2);
  theDefeat.mTargetPlayers = 8;  // player 2, who left
  Run(theDefeat);
  EXPECT_EQ(Player(2).mGameOverState, 0);
  KDSMEffect theVictory = Effect(kkdsmePlayer, 0);
  for (const int32_t theSelector : {6, 10, 7}) {  // nature, an empty slot, player 1
    theVictory.mTargetPlayers = theSelector;
    Run(theVictory);
  }
  EXPECT_EQ(Player(0).mGameOverState, 0);
  // State 1 is victory. Winning also sets mHasLeft, and that is why the defeat that follows no
  // longer changes the state.
  EXPECT_EQ(Player(1).mGameOverState, 1);
  EXPECT_EQ(Player(1).mHasLeft, 1);
  theDefeat.mTargetPlayers = 7;
  Run(theDefeat);  // already out: stays victorious
  EXPECT_EQ(Player(1).mGameOverState, 1);
}

// The target is player 1 and the other side resolves to players 1 and 2, so the pairs are (1, 1)
// and (1, 2). The first is skipped; the second sets player 1's stance towards 2 and, with mChoice
// 1, also the reverse.
TEST_F(KDSMEffectActTest, DiplomacySkipsThePlayerItselfAndGoesBothWaysByChoice) {
  KDSMEffect theEffect = Effect(kkdsmePlayer, 3);
  theEffect.mTargetPlayers = 7;
  theEffect.mOtherPlayers = 3;  // every human: players 1 and 2
  theEffect.mDiplomacyStance = 1;
  theEffect.mChoice = 0;
  Player(1).mStance.fill(0);
  Player(2).mStance.fill(0);
  // Read after the fill and compared later, so the test does not depend on what a player's stance
  // towards itself is supposed to be.
  const int32_t theOwnStance = Player(1).GetStance(1);
  Run(theEffect);
  EXPECT_EQ(Player(1).GetStance(2), 1);
  EXPECT_EQ(Player(2).GetStance(1), 0);
  EXPECT_EQ(Player(1).GetStance(1), theOwnStance);
  theEffect.mChoice = 1;
  Run(theEffect);
  EXPECT_EQ(Player(2).GetStance(1), 1);
}

// One change to a stored player value. mMode is 0 to set, 1 to add and 2 to subtract; mText is the
// amount as a scenario author would type it, so parsing is tested together with the arithmetic.
struct KDValueCase {
  const char* mName;
  int32_t mCode;
  int32_t mMode;
  const char* mText;
  int32_t mStart;  ///< current value before the effect
  int32_t mExpected;
};

// Gives the storage behind a value code as a reference, so the test both writes the start value
// and reads the result through it. Codes are not array indices: code 2 lives in mResources[4]. A
// code without a branch falls through to mSlotValue, so a case with a new code needs its branch
// here first.
int32_t& Stored(KDPlayer& ioPlayer, int32_t inCode) {
  if (inCode == 2) return ioPlayer.mResources[4];
  if (inCode == 6) return ioPlayer.mResources[6];
  // Ten codes map onto the ten values from index 0: code 11 is index 0 and code 20 is index 9.
  if (inCode >= 11 && inCode <= 20) return ioPlayer.mScenarioValues[static_cast<size_t>(inCode - 11)];
  if (inCode == 21) return ioPlayer.mScenarioCounters[0][0];
  return ioPlayer.mSlotValue;
}

class KDSMPlayerValueTest : public KDSMEffectActTest, public ::testing::WithParamInterface<KDValueCase> {};

TEST_P(KDSMPlayerValueTest, SetsAddsAndSubtractsSaturated) {
  const KDValueCase& c = GetParam();
  Stored(Player(1), c.mCode) = c.mStart;
  KDSMEffect theEffect = Effect(kkdsmePlayer, 4);
  theEffect.mTargetPlayers = 7;
  theEffect.mResourceType = c.mCode;
  theEffect.mResourceMode = c.mMode;
  theEffect.mValueText = UWideString(c.mText);
  Run(theEffect);
  EXPECT_EQ(Stored(Player(1), c.mCode), c.mExpected);
}

// Values may go below zero: 5 - 10 is stored as -5. Text is read up to the first character that
// does not fit, so " +7xyz" is 7 and 1 + 7 gives 8. Overflow clamps at each stage: 99999999999
// while parsing, 10 + 2147483647 in the sum, 0 - (-2147483648) to INT32_MAX, and -10 - 2147483647
// to INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Codes, KDSMPlayerValueTest,
    ::testing::Values(KDValueCase{"SetFood", 2, 0, "150", 5, 150}, KDValueCase{"AddFood", 2, 1, "10", 5, 15},
                      KDValueCase{"SubtractIron", 6, 2, "10", 5, -5},
                      KDValueCase{"CounterAdd", 11, 1, " +7xyz", 1, 8},
                      KDValueCase{"TallySet", 21, 0, "40", 3, 40}, KDValueCase{"SlotValue", 61, 1, "3", 4, 7},
                      KDValueCase{"HugeTextSaturates", 2, 0, "99999999999", 0, INT32_MAX},
                      KDValueCase{"SumSaturates", 2, 1, "2147483647", 10, INT32_MAX},
                      KDValueCase{"NegationSaturates", 2, 2, "-2147483648", 0, INT32_MAX},
                      KDValueCase{"DifferenceSaturates", 2, 2, "2147483647", -10, INT32_MIN},
                      KDValueCase{"NotANumberIsZero", 2, 0, "abc", 9, 0}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Code 1 adds 5 to each of the resources 2 to 6, 25 in all, without touching the generator. Code 0
// then adds 5 to one of them, which makes 30, and costs exactly one draw. The draw count matters
// because the generator is synchronized: an extra draw would shift every later result.
TEST_F(KDSMEffectActTest, ResourceCodesOneAndZeroReachEveryOrOneDrawnResource) {
  KDSMEffect theEffect = Effect(kkdsmePlayer, 4);
  theEffect.mTargetPlayers = 7;
  theEffect.mResourceType = 1;
  theEffect.mResourceMode = 1;
  theEffect.mValueText = UWideString("5");
  Run(theEffect);
  for (int32_t k = 2; k <= 6; ++k) EXPECT_EQ(Player(1).mResources[static_cast<size_t>(k)], 5) << k;
  EXPECT_EQ(TakeDraws(), 0);
  theEffect.mResourceType = 0;
  Run(theEffect);
  int32_t theTotal = 0;
  for (int32_t k = 2; k <= 6; ++k) theTotal += Player(1).mResources[static_cast<size_t>(k)];
  // The sum is checked rather than one resource, since which one was drawn is left open.
  EXPECT_EQ(theTotal, 30);
  EXPECT_EQ(TakeDraws(), 1);
}

// Statistic codes are the statistic's number plus 30, so 31 is statistic 1 and 60 is statistic 30.
// Setting 4 and then adding 4 must reach the same statistic and give 8; had one mode used a
// shifted number, statistic 2 would no longer be 0.
TEST_F(KDSMEffectActTest, StatisticCodesUseOneNumberingInEveryMode) {
  KDSMEffect theEffect = Effect(kkdsmePlayer, 4);
  theEffect.mTargetPlayers = 7;
  theEffect.mValueText = UWideString("4");
  theEffect.mResourceType = 31;
  Run(theEffect);
  theEffect.mResourceMode = 1;
  Run(theEffect);
  EXPECT_EQ(Player(1).mStatistics.GetStat(1), 8);
  EXPECT_EQ(Player(1).mStatistics.GetStat(2), 0);
  theEffect.mResourceType = 60;
  Run(theEffect);
  EXPECT_EQ(Player(1).mStatistics.GetStat(30), 4);
  // The first tally's relative change also counts into statistic 17.
  theEffect.mResourceType = 21;
  Run(theEffect);
  EXPECT_EQ(Player(1).mScenarioCounters[0][0], 4);
  EXPECT_EQ(Player(1).mStatistics.GetStat(17), 4);
  // Codes 7 and 9 change nothing.
  for (const int32_t theCode : {7, 9}) {
    theEffect.mResourceType = theCode;
    Run(theEffect);
  }
  // Code 8, between the two, is the one that works through mPopulationBonus, so a code mistaken
  // for its neighbour would show here.
  EXPECT_EQ(Player(1).mPopulationBonus, 0);
}

// The effect states a limit, but what is stored is the bonus over the player's own limit: 150 -
// 100 = 50.
TEST_F(KDSMEffectActTest, PopulationLimitRecordsItsAbsoluteValueAndReplaysToTheSameBonus) {
  Player(1).mPopulationLimit = 100;
  KDSMEffect theEffect = Effect(kkdsmePlayer, 4);
  theEffect.mTargetPlayers = 1;  // a human drawn at random: the record names player 1 or 2
  theEffect.mResourceType = 8;
  theEffect.mValueText = UWideString("150");
  theEffect.mTargetPlayers = 7;
  Run(theEffect);
  EXPECT_EQ(Player(1).mPopulationBonus, 50);
  ASSERT_EQ(mManager->mAppliedEffects.size(), 1u);
  // The record carries the final limit in set mode with the player named. Replaying it therefore
  // reaches 150 whatever the bonus was before, where a relative record would depend on the state
  // it is applied to.
  const KDSMEffect& theRecord = *mManager->mAppliedEffects[0];
  EXPECT_EQ(theRecord.mValueText.ToUTF8(), "150");
  EXPECT_EQ(theRecord.mRecordedValue, 150);
  EXPECT_EQ(theRecord.mResourceMode, 0);
  EXPECT_EQ(theRecord.mTargetPlayers, 7);
  // A load brings the bonus back from the record, once, and adds no record.
  Player(1).mPopulationBonus = 0;
  // With this flag set, effects act but do not append to mAppliedEffects. Otherwise each load
  // would add the records to themselves.
  mManager->mReplaying = 1;
  mManager->ReplayAppliedEffects();
  EXPECT_EQ(Player(1).mPopulationBonus, 50);
  EXPECT_EQ(mManager->mAppliedEffects.size(), 1u);
}

// Mode 2 reveals and mode 3 hides. Tile values are 0 for unseen, 1 for explored, and 2 or more for
// tiles in sight now, which neither mode may change.
struct KDVisibilityCase {
  const char* mName;
  int32_t mMode;
  int32_t mSelector;   ///< 7: player 1, who plays here; 8: player 2
  uint32_t mStart;     ///< the tile's value for the target before
  uint32_t mExpected;  ///< and after
  uint16_t mMeshMark;  ///< the area's explored mark on this machine's ground after
};

class KDSMVisibilityTest : public KDSMEffectActTest, public ::testing::WithParamInterface<KDVisibilityCase> {};

// Two things are checked separately: the target player's value on each tile, which is game state,
// and the ground's mark, which is what this machine draws. Revealing an unseen tile to player 1
// moves the value from 0 to 1 and the mark from 5 to 1; doing the same for player 2 changes the
// value and leaves the mark at 5.
TEST_P(KDSMVisibilityTest, AreaFormsTouchOnlyTheTilesTheyMeanAndShowOnTheLocalGround) {
  const KDVisibilityCase& c = GetParam();
  const uint32_t theTarget = c.mSelector == 7 ? 1 : 2;
  constexpr uint16_t kStartMark = 5;  ///< neither "unseen" (0) nor "explored" (1)
  gWorld.SetMap(new KDMap(8, 8, KDPlayer::kPlayerSlots, 0));
  KDMap& theMap = *static_cast<KDMap*>(gWorld.mMap);
  auto* const theArea = new KDSMArea(UWideString("a"), 2, 2);
  // The outer two numbers bound y, high then low, and the middle two bound x, low then high. Here
  // that is y from 3 down to 2 and x from 2 to 3.
  theArea->SetRectangle(KDSMRectangle{3.0f, 2.0f, 3.0f, 2.0f});  // tiles (2..3, 2..3)
  mManager->mAreas.emplace_back(theArea);
  // Every tile gets the neutral mark, so any write to the ground is visible, even one that would
  // set the value a fresh map already has.
  for (int32_t x = 0; x < 8; ++x) {
    for (int32_t y = 0; y < 8; ++y) theMap.GetTerrainMesh().SetViewCount(x, y, kStartMark);
  }
  for (int32_t x = 2; x <= 3; ++x) {
    for (int32_t y = 2; y <= 3; ++y) theMap.GetKDTile(x, y)->SetPlayerValue(c.mStart, theTarget);
  }
  KDSMEffect theEffect = Effect(kkdsmePlayer, 9);
  theEffect.mTargetPlayers = c.mSelector;
  theEffect.mParam1 = c.mMode;
  theEffect.mChoice = 0;
  // Areas are referred to by index. The last index is computed instead of assumed to be 0, so
  // areas added by the fixture would do no harm.
  theEffect.mZoneArea = static_cast<int32_t>(mManager->mAreas.size()) - 1;
  Run(theEffect);
  for (int32_t x = 2; x <= 3; ++x) {
    for (int32_t y = 2; y <= 3; ++y) {
      EXPECT_EQ(theMap.GetKDTile(x, y)->GetPlayerValue(theTarget), c.mExpected) << x << y;
      EXPECT_EQ(theMap.GetTerrainMesh().GetViewCount(x, y), c.mMeshMark) << x << y;
    }
  }
  // A tile well outside the rectangle shows that the effect stayed within its area.
  EXPECT_EQ(theMap.GetKDTile(5, 5)->GetPlayerValue(theTarget), 0u);
  EXPECT_EQ(theMap.GetTerrainMesh().GetViewCount(5, 5), kStartMark);
}

// Mark 5 is the ground as it was: the effect left this machine's view alone.
INSTANTIATE_TEST_SUITE_P(Modes, KDSMVisibilityTest,
                         ::testing::Values(KDVisibilityCase{"RevealUnseen", 2, 7, 0, 1, 1},
                                           KDVisibilityCase{"RevealLeavesExplored", 2, 7, 1, 1, 5},
                                           KDVisibilityCase{"RevealLeavesVisible", 2, 7, 3, 3, 5},
                                           KDVisibilityCase{"RevealToAnotherLeavesTheLocalView", 2, 8, 0, 1, 5},
                                           KDVisibilityCase{"HideExplored", 3, 7, 1, 0, 0},
                                           KDVisibilityCase{"HideLeavesVisible", 3, 7, 2, 2, 5},
                                           KDVisibilityCase{"HideLeavesUnseen", 3, 7, 0, 0, 5},
                                           KDVisibilityCase{"HideFromAnotherLeavesTheLocalView", 3, 8, 1, 0, 5}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Mode 0 switches the player's mSeesAll, and mode 1 lets the other players share the target's
// sight. The list of sharers is kept with the player whose sight is shared, here player 1, and
// SharesVisionOf asks from the viewer's side.
TEST_F(KDSMEffectActTest, VisibilityRevealFlagAndSharedSightRecordThemselves) {
  KDSMEffect theEffect = Effect(kkdsmePlayer, 9);
  theEffect.mTargetPlayers = 7;
  theEffect.mParam1 = 0;
  theEffect.mAtArea = 1;
  Run(theEffect);
  EXPECT_EQ(Player(1).mSeesAll, 1);
  theEffect.mParam1 = 1;
  theEffect.mOtherPlayers = 3;  // both humans: player 1 itself is skipped
  theEffect.mChoice = 1;
  Run(theEffect);
  EXPECT_TRUE(Player(2).SharesVisionOf(&Player(1)));
  EXPECT_FALSE(Player(1).SharesVisionOf(&Player(1)));
  // The two runs leave one record between them, and it is the shared sight, as the replay below
  // shows by restoring it.
  ASSERT_EQ(mManager->mAppliedEffects.size(), 1u);
  // A loaded game lists the sharer again from the record, once.
  Player(1).SetVisionSharerListed(&Player(2), false);
  mManager->mReplaying = 1;
  mManager->ReplayAppliedEffects();
  EXPECT_TRUE(Player(2).SharesVisionOf(&Player(1)));
  EXPECT_EQ(mManager->mAppliedEffects.size(), 1u);
  theEffect.mChoice = 0;
  Run(theEffect);
  EXPECT_FALSE(Player(2).SharesVisionOf(&Player(1)));
}

// Selector 0 is none, 1 is all, and from 2 up it is the objective's index plus 2. With three
// objectives, 4 gives index 2, the last one, and 5 gives index 3, which does not exist.
struct KDObjectiveCase {
  const char* mName;
  int32_t mSelector;
  std::vector<int32_t> mExpected;
};

class KDSMObjectivesTest : public KDSMEffectActTest, public ::testing::WithParamInterface<KDObjectiveCase> {};

TEST_P(KDSMObjectivesTest, SelectorsNameNoneAllOneOrNothingPastTheEnd) {
  mManager->mDescription.mObjectives.resize(3);
  KDSMEffect theEffect = Effect(kkdsmePlayer, 11);
  theEffect.mTargetPlayers = 7;
  theEffect.mObjectiveSelector = GetParam().mSelector;
  Run(theEffect);
  std::vector<int32_t> theNumbers;
  // A player without objectives may have no list at all; that counts as an empty result here.
  if (const auto* theList = mManager->GetPlayerObjectives(1)) {
    for (const KDSMObjective& o : *theList) theNumbers.push_back(o.mNumber);
  }
  EXPECT_EQ(theNumbers, GetParam().mExpected);
  // The refresh is posted once per effect that added something, not once per objective: "All" adds
  // three and still logs a single "objectives".
  EXPECT_EQ(mPosts.mLog, GetParam().mExpected.empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{"objectives"});
}

INSTANTIATE_TEST_SUITE_P(Selectors, KDSMObjectivesTest,
                         ::testing::Values(KDObjectiveCase{"None", 0, {}}, KDObjectiveCase{"All", 1, {0, 1, 2}},
                                           KDObjectiveCase{"First", 2, {0}}, KDObjectiveCase{"Last", 4, {2}},
                                           KDObjectiveCase{"PastTheEnd", 5, {}},
                                           KDObjectiveCase{"Negative", -3, {}}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Subtype 7 fades in and 8 fades out. Of the four runs, the first fails on the player and the
// third on gCinematicMode, which leaves two log entries. mParam1 is passed on as milliseconds
// unchanged.
TEST_F(KDSMEffectActTest, FadesActOnlyForTheLocalPlayerAndFadeOutOnlyInCinematics) {
  KDSMEffect theEffect = Effect(kkdsmePlayer, 7);
  theEffect.mParam1 = 500;
  theEffect.mTargetPlayers = 8;  // player 2 is not local
  Run(theEffect);
  theEffect.mTargetPlayers = 7;
  Run(theEffect);
  theEffect.mPlayerSubtype = 8;
  Run(theEffect);
  gCinematicMode = 1;
  Run(theEffect);
  EXPECT_EQ(mPosts.mLog, (std::vector<std::string>{"fade in 500", "fade out 500"}));
}

struct KDHourCase {
  int32_t mHour;
  float mExpected;
};

class KDSMHourTest : public KDSMEffectActTest, public ::testing::WithParamInterface<KDHourCase> {};

// The time of day is a fraction of 24 hours counted from six o'clock and kept from 0 up to but not
// including 1.
TEST_P(KDSMHourTest, TheHourWrapsWithSixAsTheStartOfTheDay) {
  KDSMEffect theEffect = Effect(kkdsmeGame, 0);
  theEffect.mAmount = GetParam().mHour;
  Run(theEffect);
  EXPECT_FLOAT_EQ(gWorld.mTimeOfDay, GetParam().mExpected);
}

// Hour 12 is (12 - 6) / 24 = 0.25, and 30 is a full day after 6, so it wraps to 0. Hour -1 gives
// -7, which must wrap to 17 and not stay negative; the factor in the last case is 1/24 as a float.
INSTANTIATE_TEST_SUITE_P(Hours, KDSMHourTest,
                         ::testing::Values(KDHourCase{6, 0.0f}, KDHourCase{18, 0.5f}, KDHourCase{30, 0.0f},
                                           KDHourCase{12, 0.25f}, KDHourCase{-1, 17.0f * 0.041666668f}));

TEST_F(KDSMEffectActTest, StartCinematicNeverStopsTheWorldAndEndWaitsForDialogs) {
  KDSMEffect theStart = Effect(kkdsmeGame, 4);
  theStart.mAmount = -5;
  theStart.mSwitch = 1;
  theStart.mDestinationArea = 1;
  Run(theStart);
  EXPECT_EQ(gCinematicMode, 1);
  // The amount -5 is raised to the lowest speed, 0.1, so a bad value in a scenario cannot halt the
  // game or run it backwards.
  EXPECT_FLOAT_EQ(gWorld.mGameSpeed, 0.1f);
  EXPECT_EQ(mManager->mCameraArea, 1);
  EXPECT_EQ(mManager->mCinematicDamage, 1);
  // End cinematic waits while a dialog message is queued.
  const int32_t theEnd = AddEffect("end");
  mManager->mEffects[static_cast<size_t>(theEnd)]->mCategory = kkdsmeGame;
  mManager->mEffects[static_cast<size_t>(theEnd)]->mGameSubtype = 5;
  mManager->QueueDialogMessage(KDSMDialogMessage{UWideString("x"), 1});
  mManager->QueueEffect(theEnd, 0, 1);
  mManager->Update();
  ASSERT_EQ(mManager->mPendingEffects.size(), 1u);
  // The effect stays in the queue unfired and is tried again on the next update, so it is delayed
  // and not lost.
  EXPECT_EQ(mManager->mPendingEffects[0].mFired, 0);
  mManager->mDialogMessages.clear();
  mManager->Update();
  EXPECT_TRUE(mManager->mPendingEffects.empty());
}

// The amount is the action: 0 starts, 1 pauses, 2 resumes and 5 stops. Pausing with no counter
// must not create one, and stopping removes the object, so mCounter is null again and not merely
// paused.
TEST_F(KDSMEffectActTest, CounterActionsStartPauseResumeAndStop) {
  KDSMEffect theEffect = Effect(kkdsmeGame, 6);
  theEffect.mAmount = 1;
  Run(theEffect);  // nothing to pause
  EXPECT_EQ(mManager->mCounter, nullptr);
  theEffect.mAmount = 0;
  theEffect.mAmount2 = 30;
  theEffect.mExtraText = UWideString("Left");
  Run(theEffect);
  ASSERT_NE(mManager->mCounter, nullptr);
  theEffect.mAmount = 1;
  Run(theEffect);
  EXPECT_EQ(mManager->mCounter->mPaused, 1);
  theEffect.mAmount = 2;
  Run(theEffect);
  EXPECT_EQ(mManager->mCounter->mPaused, 0);
  theEffect.mAmount = 5;
  Run(theEffect);
  EXPECT_EQ(mManager->mCounter, nullptr);
}

// Installed by address as the settings query, so that the settings do not hold ambient sound back
// and the effect's own switch decides the result.
KDRenderSettings AmbientOn() {
  KDRenderSettings theSettings;
  theSettings.mAmbientSounds = true;
  return theSettings;
}

TEST_F(KDSMEffectActTest, TheWeatherEffectSwitchesStormsAndAmbientSoundAndChangesTheTextureSet) {
  gWorld.mPerGameObjects[kkdpgEnvironmentManager].reset(new KDEnvironmentManager());
  KDSetRenderSettingsQuery(&AmbientOn);
  KDSMEffect theEffect = Effect(kkdsmeGame, 7);
  theEffect.mText = UWideString("Winter");
  theEffect.mAmount2 = 2000;
  struct Step {
    uint8_t mSwitch, mSecondarySwitch;
  };
  // All four combinations run, so a mix-up of the two switches shows: with {1, 0}, storms must be
  // on while ambient sound is off.
  for (const Step theStep : {Step{1, 1}, Step{1, 0}, Step{0, 1}, Step{0, 0}}) {
    theEffect.mSwitch = theStep.mSwitch;
    theEffect.mSecondarySwitch = theStep.mSecondarySwitch;
    Run(theEffect);
    EXPECT_EQ(KDGetWeather()->GetWeatherEnabled(), theStep.mSwitch != 0);
    EXPECT_EQ(gAmbientSoundManager.GetEnabled(), theStep.mSecondarySwitch != 0);
  }
  EXPECT_EQ(mManager->mPendingTextureSet.ToUTF8(), "Winter");
  EXPECT_EQ(mManager->mTextureBlendLeft, 2000);
  // Without a weather state only the ambient sound and the texture set move.
  gWorld.mPerGameObjects[kkdpgEnvironmentManager].reset();
  theEffect.mSwitch = theEffect.mSecondarySwitch = 1;
  Run(theEffect);
  EXPECT_TRUE(gAmbientSoundManager.GetEnabled());
  // The sound manager and the settings query are global and outlive the test, so both are put back
  // for the tests that follow.
  gAmbientSoundManager.SetEnabled(false, false);
  KDSetRenderSettingsQuery(nullptr);
}

// Three messages leave one log entry: the first belongs to player 2 and the third has no duration.
// Message durations are in seconds and posted in milliseconds, 4 becoming 4000.
TEST_F(KDSMEffectActTest, MessagesDialogsQuestionsAndMusicActOnlyWhereTheirPlayerIsLocal) {
  KDSMEffect theMessage = Effect(kkdsmeMedia, 3);
  theMessage.mText = UWideString("Hello");
  theMessage.mDuration = 4;
  theMessage.mPlayers = 8;  // player 2
  Run(theMessage);
  theMessage.mPlayers = 7;
  Run(theMessage);
  theMessage.mDuration = 0;  // never shown
  Run(theMessage);
  KDSMEffect theMusic = Effect(kkdsmeMedia, 5);
  // For music effects this field is not a time. It is the piece number for subtype 5, the action
  // level for 7 and the mood for 8; stopping, subtype 6, ignores it.
  theMusic.mDuration = 3;
  for (const int32_t theSubtype : {5, 6, 7, 8}) {
    theMusic.mMediaSubtype = theSubtype;
    Run(theMusic);
  }
  EXPECT_EQ(mPosts.mLog,
            (std::vector<std::string>{"message Hello 4000", "music 3", "stop music", "action 3", "mood 3"}));
  KDSMEffect theQuestion = Effect(kkdsmeMedia, 4);
  theQuestion.mSerial = 12;
  Run(theQuestion);
  Run(theQuestion);
  // Questions are remembered by serial number, so the second run adds nothing.
  EXPECT_EQ(mManager->mAskedQuestions, std::vector<int32_t>{12});
  // The game screen takes it once to open its dialog.
  int32_t theWaiting = -1;
  EXPECT_TRUE(mManager->TakeWaitingQuestion(theWaiting));
  EXPECT_EQ(theWaiting, 12);
  EXPECT_FALSE(mManager->TakeWaitingQuestion(theWaiting));
  // Asking again after the question was taken does not make it wait again, so a player is not
  // shown the same dialog twice.
  Run(theQuestion);
  EXPECT_FALSE(mManager->TakeWaitingQuestion(theWaiting));
  KDSMEffect theDialog = Effect(kkdsmeMedia, 2);
  theDialog.mText = UWideString("Speak");
  theDialog.mPlayers = 8;
  Run(theDialog, 1);
  theDialog.mPlayers = 7;
  Run(theDialog, 1);
  ASSERT_EQ(mManager->mDialogMessages.size(), 1u);
  EXPECT_EQ(mManager->mDialogMessages[0].mText.ToUTF8(), "Speak");
  EXPECT_EQ(mManager->mDialogMessages[0].mCinematic, 1);
}

// The effect names its follow-up by index, but the queued line carries the follow-up's serial
// number, offset by kRunEffect: serial 42 becomes kRunEffect + 42. An index of -1 or one past the
// end of mEffects gives kNoCamera.
TEST_F(KDSMEffectActTest, ADialogLineWithoutASpeakerTakesItsFollowUpEffectByNumber) {
  auto theFollowUp = std::make_unique<KDSMEffect>(UWideString("look"), kkdsmePlayer);
  theFollowUp->mSerial = 42;
  mManager->mEffects.push_back(std::move(theFollowUp));
  const auto theFollowUpIndex = static_cast<int32_t>(mManager->mEffects.size()) - 1;
  struct Case {
    int32_t mFollowUp;
    int32_t mCamera;
  };
  for (const Case& theCase : {Case{-1, KDSMDialogMessage::kNoCamera},
                              Case{theFollowUpIndex, KDSMDialogMessage::kRunEffect + 42},
                              Case{theFollowUpIndex + 5, KDSMDialogMessage::kNoCamera}}) {
    // Emptied each round so that the size check and index 0 refer to this case's line.
    mManager->mDialogMessages.clear();
    KDSMEffect theDialog = Effect(kkdsmeMedia, 2);
    theDialog.mText = UWideString("Speak");
    theDialog.mPlayers = 7;
    theDialog.mDuration = 3;
    theDialog.mMediaName = UWideString("line.wav");
    theDialog.mObject = -1;  // no object: no speaker
    theDialog.mParam1 = 5;   // only a speaker's line moves the camera by it
    theDialog.mFollowUpEffect = theCase.mFollowUp;
    Run(theDialog);
    ASSERT_EQ(mManager->mDialogMessages.size(), 1u);
    const KDSMDialogMessage& theMessage = mManager->mDialogMessages[0];
    EXPECT_EQ(theMessage.mCameraValue, theCase.mCamera) << theCase.mFollowUp;
    EXPECT_EQ(theMessage.mDuration, 3000);
    EXPECT_EQ(theMessage.mSound.ToUTF8(), "line.wav");
    EXPECT_EQ(theMessage.mSpeakerClass, 0);
    EXPECT_EQ(theMessage.mSpeakerUnit, 0);
  }
}

TEST_F(KDSMEffectActTest, SoundsAndTextChangesActOnEveryMachine) {
  // Player 2 is made local to show that neither sounds nor text changes depend on which player
  // sits at this machine.
  gWorld.mLocalPlayerIndex = 2;
  KDSMEffect theSound = Effect(kkdsmeMedia, 0);
  for (const char* theName : {"horn.wav", "missing.wav", ""}) {
    theSound.mMediaName = UWideString(theName);
    Run(theSound);
  }
  KDSMEffect theText = Effect(kkdsmeMedia, 1);
  theText.mTextTarget = 2;
  theText.mReplaceText = 0;
  theText.mExtraText = UWideString("more");
  mManager->mDescription.mHistory = UWideString("old");
  Run(theText);
  // Without replacement, the extra text is added on a new line after the old text.
  EXPECT_EQ(mManager->mDescription.mHistory.ToUTF8(), "old\nmore");
  theText.mReplaceText = 1;
  Run(theText);
  // mExtraText still holds "more" here, so a replacement does not take its text from that field.
  EXPECT_TRUE(mManager->mDescription.mHistory.IsEmpty());
  theText.mTextTarget = 3;  // no such text: nothing at all
  Run(theText);
  // "missing.wav" is requested but has no "register" after it. Each of the two text changes posts
  // one "object 439" and "blink" pair, and the unknown target 3 adds none.
  EXPECT_EQ(mPosts.mLog, (std::vector<std::string>{"play horn.wav 49", "register 7", "play missing.wav 49",
                                                   "stop sounds", "object 439", "blink", "object 439", "blink"}));
}

}  // namespace

namespace {

// mEnable adds or clears, and mMarkKind chooses a marker (1) or a plain notice (0). An expected
// kind of -1 skips the look at the first event.
struct KDFlareCase {
  const char* mName;
  uint32_t mPlayer;
  uint8_t mEnable;
  uint8_t mMarkKind;
  size_t mExpectedEvents;  ///< the player's point events after, with one marker before
  int32_t mExpectedFirstKind;
};

class KDSMFlareTest : public KDSMEffectActTest, public ::testing::WithParamInterface<KDFlareCase> {};

TEST_P(KDSMFlareTest, FlaresMarkTheAreaCentreForHumansAndClearOnlyMarkers) {
  const KDFlareCase& c = GetParam();
  auto* const theArea = new KDSMArea(UWideString("a"), 4, 6);
  // The x bounds are 3 and 5 and the y bounds 7 and 5, so the middle is (4, 6).
  theArea->SetRectangle(KDSMRectangle{7.0f, 3.0f, 5.0f, 5.0f});  // centre (4, 6)
  mManager->mAreas.emplace_back(theArea);
  KDPlayer& thePlayer = Player(c.mPlayer);
  // One marker, type 16, is there beforehand at another tile. It gives the clearing cases
  // something to remove or to leave alone.
  thePlayer.mEvents.AddEventAtPointByStringID(KDEventTile{1, 1}, 16, &thePlayer, -1, true, 0);
  KDSMEffect theEffect = Effect(kkdsmePlayer, 10);
  theEffect.mTargetPlayers = static_cast<int32_t>(c.mPlayer) + 6;
  theEffect.mEnable = c.mEnable;
  theEffect.mMarkKind = c.mMarkKind;
  theEffect.mChoice = 1;
  theEffect.mZoneArea = static_cast<int32_t>(mManager->mAreas.size()) - 1;
  Run(theEffect);
  const auto& theEvents = thePlayer.mEvents.GetPointEvents();
  ASSERT_EQ(theEvents.size(), c.mExpectedEvents);
  if (c.mExpectedFirstKind >= 0) {
    EXPECT_EQ(theEvents.front()->mType, c.mExpectedFirstKind);
    // New events stand at the front. In the "Marker" case both events have type 16, so the tile is
    // what tells the new one from the one at (1, 1).
    EXPECT_EQ(theEvents.front()->mTile1, (KDEventTile{4, 6}));
  }
}

// A notice becomes an event of type 3 and a marker one of type 16, each making two events.
// Clearing with kind 1 removes the existing marker, with kind 0 it leaves it, and a computer
// player gets nothing even when enabled.
INSTANTIATE_TEST_SUITE_P(Kinds, KDSMFlareTest,
                         ::testing::Values(KDFlareCase{"Notice", 1, 1, 0, 2, 3}, KDFlareCase{"Marker", 1, 1, 1, 2, 16},
                                           KDFlareCase{"ClearMarker", 1, 0, 1, 0, -1},
                                           KDFlareCase{"ClearNothing", 1, 0, 0, 1, -1},
                                           KDFlareCase{"ComputerNever", 3, 1, 1, 1, -1}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace

namespace {

TEST_F(KDSMEffectActTest, TheViewMovesOnlyTheLocalCameraToTheAreaCentre) {
  gWorld.SetMap(new KDMap(16, 16, KDPlayer::kPlayerSlots, 0));
  auto* const theArea = new KDSMArea(UWideString("a"), 9, 5);
  // The x bounds are 8 and 10 and the y bounds 6 and 4. Using unequal centre coordinates exposes a
  // swap of x and y.
  theArea->SetRectangle(KDSMRectangle{6.0f, 8.0f, 10.0f, 4.0f});  // centre (9, 5)
  mManager->mAreas.emplace_back(theArea);
  KDSMEffect theEffect = Effect(kkdsmePlayer, 1);
  theEffect.mChoice = 1;  // the destination is an area
  theEffect.mZoneArea = static_cast<int32_t>(mManager->mAreas.size()) - 1;
  theEffect.mParam1 = 0;  // at once
  // Puts the camera away from the target first. The position is then read back, so the comparison
  // holds even if the camera adjusts the requested point.
  gCameraControl.CenterOnPoint(GE3DPoint{2.0f, 2.0f, 0.0f}, true);
  const GE3DPoint theBefore = gCameraControl.GetLookAt();
  theEffect.mTargetPlayers = 8;  // player 2 is not local
  Run(theEffect);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, theBefore.x);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().y, theBefore.y);
  theEffect.mTargetPlayers = 7;
  Run(theEffect);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, 9.0f);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().y, 5.0f);
}

}  // namespace

namespace {

// Two runs make three records: nature keeps selector 0, and "every human" is split into 7 and 8. A
// record that names one player resolves without the generator, so loading a game leaves the draw
// sequence as it was.
TEST_F(KDSMEffectActTest, RecordsNameTheirPlayerSoThatAReplayDrawsNothing) {
  KDSMEffect theEffect = Effect(kkdsmePlayer, 4);
  theEffect.mResourceType = 8;
  theEffect.mValueText = UWideString("20");
  for (const int32_t theSelector : {0, 3}) {  // nature; every human
    theEffect.mTargetPlayers = theSelector;
    Run(theEffect);
  }
  std::vector<int32_t> theSelectors;
  for (const auto& theRecord : mManager->mAppliedEffects) theSelectors.push_back(theRecord->mTargetPlayers);
  EXPECT_EQ(theSelectors, (std::vector<int32_t>{0, 7, 8}));
  // Takes out the draws made so far, so the check at the end counts the replay's alone.
  TakeDraws();
  mManager->mReplaying = 1;
  mManager->ReplayAppliedEffects();
  EXPECT_EQ(TakeDraws(), 0);
}

}  // namespace

namespace {

// A scenario names a civilization power by its place in the power list
// (power 38 + place): granting and removing must reach the same power.
TEST_F(KDSMEffectActTest, ACivilizationPowerGrantedByItsPlaceIsHeldUntilRemoved) {
  // The destructor clears both global tables even when an ASSERT below leaves the test early, so
  // no powers or categories leak into other tests.
  struct Tables {
    ~Tables() {
      gCivilizationManager.Clear();
      gCivPowersManager.Clear();
    }
  } theTables;
  // Powers 38 and 40 exist and 39 does not. Places 0 and 2 are therefore valid, with a gap at
  // place 1.
  FSMemoryFile thePowers = KDTestPowerFile({KDCivPowerRecord{0, 38}, KDCivPowerRecord{0, 40}});
  ASSERT_EQ(gCivPowersManager.LoadPowers(thePowers), keseOK);
  FSMemoryFile theCategories = KDTestCategoryFile({KDTestCategory{}});
  ASSERT_EQ(gCivilizationManager.LoadCategories(theCategories), keseOK);
  // Lists the flags a player holds. Flags are numbered by place, not by power, so power 40 shows
  // as 2.
  auto theHeld = [this](uint32_t inPlayer) {
    std::vector<uint32_t> theBits;
    for (uint32_t theBit = 0; theBit < 60; ++theBit) {
      if (Player(inPlayer).TestCivFlag(theBit)) theBits.push_back(theBit);
    }
    return theBits;
  };
  KDSMEffect theEffect = Effect(kkdsmePlayer, 5);
  theEffect.mTargetPlayers = 7;  // player 1
  theEffect.mTechnologyAction = 0;
  theEffect.mTechnology = 2;  // power 40
  theEffect.mEnable = 1;
  Run(theEffect);
  EXPECT_EQ(theHeld(1), (std::vector<uint32_t>{2}));
  EXPECT_TRUE(theHeld(2).empty());
  // Places with no power behind them grant nothing.
  for (const int32_t thePlace : {1, 3, -1, -38, INT32_MAX}) {
    theEffect.mTechnology = thePlace;
    Run(theEffect);
  }
  EXPECT_EQ(theHeld(1), (std::vector<uint32_t>{2}));
  theEffect.mTechnology = 0;  // power 38
  Run(theEffect);
  EXPECT_EQ(theHeld(1), (std::vector<uint32_t>{0, 2}));
  theEffect.mTechnology = 2;
  // Removing takes the same place number as granting; power 38 at place 0 has to stay.
  theEffect.mEnable = 0;
  Run(theEffect);
  EXPECT_EQ(theHeld(1), (std::vector<uint32_t>{0}));
}

}  // namespace

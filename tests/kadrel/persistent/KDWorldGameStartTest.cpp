// Game start: a prepared game moves into the world; the local player by
// name, editor worlds with placeholders, and human take-over.
#include <gtest/gtest.h>

#include <bit>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/database/KDGameplayTables.h"
#include "rts/physics/RTSWindSystem.h"
#include "engine/u/URandom.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "tests/kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "tests/kadrel/core/KDGameOptionsFixtures.h"
#include "tests/kadrel/core/KDWorldFixture.h"

// The technology tables name only the fields a case sets; the others keep
// their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

class KDWorldGameStartTest : public KDWorldFixture {
 protected:
  void TearDown() override {
    mState.Reset();
    KDWorldFixture::TearDown();
    // Classes go once no unit names them.
    for (int32_t theID : mClasses) KDReleaseUnitClass(theID);
  }
  /// Nature and players named "A", "B", "C".
  void FillState(uint32_t inCount = 4) {
    for (uint32_t i = 0; i < inCount; ++i) {
      mState.mPlayers.push_back(i == 0 ? new KDHumanPlayer(UWideString("World"), 0)
                                       : new KDPlayer(UWideString(std::string(1, static_cast<char>('A' + i - 1))), i));
    }
    mState.mMap = new KDMap(8, 8, inCount, 0);
  }

  KDScopedOptionsWorld mTables;
  KDGameState mState;
  std::vector<int32_t> mClasses;
};

TEST_F(KDWorldGameStartTest, TheLocalPlayerIsFoundByNameOrIsNature) {
  FillState();
  mState.mLocalPlayerIndex = 2;
  const struct {
    const char* mName;
    int32_t mIndex;
    bool mCentre;
  } kCases[] = {{"B", 2, false}, {"C", 3, true}, {"Nobody", 0, true}, {"World", 0, true}};
  for (const auto& theCase : kCases) {
    SCOPED_TRACE(theCase.mName);
    bool theCentre = false;
    EXPECT_EQ(KDWorld::FindLocalPlayerIndex(mState, UWideString(theCase.mName), theCentre), theCase.mIndex);
    EXPECT_EQ(theCentre, theCase.mCentre);
  }
  // A networked start of several machines seats the local player by name.
  gWorld.mNetworkSession = true;
  gWorld.mMultiplayerSession = true;
  gWorld.mLocalPlayerName = UWideString("Nobody");
  gWorld.InitializeGame(mState, false);
  mState.Detach();
  gWorld.mNetworkSession = false;
  gWorld.mMultiplayerSession = false;
  EXPECT_EQ(gWorld.mLocalPlayerIndex, 0);
}

// A one-machine host (a scenario started from the list names no person's
// seat) plays the game's own local player, whatever the person is called.
TEST_F(KDWorldGameStartTest, AOneMachineHostPlaysTheGamesOwnLocalPlayer) {
  FillState();
  mState.mLocalPlayerIndex = 2;
  gWorld.mNetworkSession = true;
  gWorld.mMultiplayerSession = false;
  gWorld.mLocalPlayerName = UWideString("Nobody");
  gWorld.InitializeGame(mState, false);
  mState.Detach();
  gWorld.mNetworkSession = false;
  EXPECT_EQ(gWorld.mLocalPlayerIndex, 2);
}

// Where the view's middle meets the ground at the height the camera aims
// at: what the first frame shows.
std::pair<float, float> ViewAim() {
  const GE3DPoint theEye = gWorld.mViewTransformation.GetPosition();
  const GEVector theForward = gWorld.mViewTransformation.GetAxis(1);
  if (theForward.z >= 0.0f) return {-100.0f, -100.0f};
  const float t = (gCameraControl.GetLookAt().z - theEye.z) / theForward.z;
  return {theEye.x + t * theForward.x, theEye.y + t * theForward.y};
}

struct KDStartViewCase {
  const char* mName;
  bool mMultiplayer;
  const char* mLocalName;
  float mX;
  float mY;
};

void PrintTo(const KDStartViewCase& inCase, std::ostream* outStream) { *outStream << inCase.mName; }

class KDWorldGameStartViewTest : public KDWorldGameStartTest, public ::testing::WithParamInterface<KDStartViewCase> {
 protected:
  void TearDown() override {
    gWorld.mNetworkSession = false;
    gWorld.mMultiplayerSession = false;
    KDWorldGameStartTest::TearDown();
  }
};

// The view stands at its start point as soon as the game is set up, before
// any tick: a game held for its briefing, or whose machines wait for their
// first turn, is drawn there and not where the view looked before. The
// start point is the one saved with the game for the machine whose player
// saved it (found by name when several machines play), the map's middle on
// another player's machine.
TEST_P(KDWorldGameStartViewTest, TheViewLooksAtItsStartPointBeforeTheFirstTick) {
  const KDStartViewCase& theCase = GetParam();
  // The view of a game before this one looked at another point.
  gCameraControl.CenterOnPoint({1.0f, 7.0f, 0.0f}, true, false);
  gCameraControl.FinishMove();
  gCameraControl.Update(0.0f);
  FillState();
  mState.mLocalPlayerIndex = 2;
  mState.mCameraPosition = GE3DPoint{6.0f, 2.0f, 0.0f};
  gWorld.mNetworkSession = true;
  gWorld.mMultiplayerSession = theCase.mMultiplayer;
  gWorld.mLocalPlayerName = UWideString(theCase.mLocalName);
  gWorld.InitializeGame(mState, false);
  mState.Detach();
  const auto [theX, theY] = ViewAim();
  EXPECT_NEAR(theX, theCase.mX, 0.25f);
  EXPECT_NEAR(theY, theCase.mY, 0.25f);
}

INSTANTIATE_TEST_SUITE_P(Machines, KDWorldGameStartViewTest,
                         ::testing::Values(KDStartViewCase{"OneMachine", false, "Nobody", 6.0f, 2.0f},
                                           KDStartViewCase{"TheSavingPlayersMachine", true, "B", 6.0f, 2.0f},
                                           KDStartViewCase{"AnotherPlayersMachine", true, "C", 4.0f, 4.0f}),
                         [](const ::testing::TestParamInfo<KDStartViewCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDWorldGameStartTest, ANewGameMovesIntoTheWorldAndTheStateLetsGo) {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mCheatCodes = 1;
  theOptions.mWondersForVictory = 3;
  for (uint32_t i = 0; i < 3; ++i) {
    theOptions.mPlayerSlots[i].mState = 1;
    theOptions.mPlayerSlots[i].mValueD = static_cast<int32_t>(i);
    theOptions.mPlayerSlots[i].mTeam = i < 2 ? 1 : 2;
  }
  theOptions.mPlayerSlots[1].mFlag1 = 1;
  mState.mSessionSeed = 12;
  UWideString theError;
  ASSERT_TRUE(mState.Open(theOptions, theError));
  KDPlayer* const theSecond = mState.GetPlayer(2);
  KDMap* const theMap = mState.mMap;
  gWorld.InitializeGame(mState, false);
  mState.Detach();

  EXPECT_EQ(gWorld.mNumberOfPlayers, 4u);
  EXPECT_EQ(gWorld.GetPlayer(2), theSecond);
  EXPECT_EQ(gWorld.mMap, theMap);
  EXPECT_EQ(gWorld.mLocalPlayerIndex, 2);
  EXPECT_TRUE(gWorld.mCheatsAllowed);
  EXPECT_EQ(gWorld.mWondersRequired, 3);
  EXPECT_EQ(mOptions.mCheatCodes, 1) << "the world's options are the game's";
  EXPECT_TRUE(gGameReady);
  EXPECT_TRUE(gGameRunning);
  // Teams come from the alliances: players 1 and 2 together.
  bool theTogether = false;
  for (const KDTeam& theTeam : gWorld.mTeams) theTogether |= theTeam.ContainsBoth(1, 2);
  EXPECT_TRUE(theTogether);
  EXPECT_TRUE(mState.mPlayers.empty());
  EXPECT_EQ(mState.mMap, nullptr);
}

TEST_F(KDWorldGameStartTest, AnEditorWorldHasSeventeenSlotsWithPlaceholders) {
  FillState(3);
  mState.mAllSlots = true;
  mState.mComputerPlayerName = UWideString("Computer");
  const KDColor theFirst = KDColorTable::GetColor(0);
  mState.mPlayers[1]->SetColor(theFirst.mRed, theFirst.mGreen, theFirst.mBlue);
  gWorld.InitializeGame(mState, false);
  mState.Detach();
  EXPECT_EQ(gWorld.mNumberOfPlayers, 17u);
  for (uint32_t theSlot = 3; theSlot <= 16; ++theSlot) {
    SCOPED_TRACE(theSlot);
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(theSlot);
    ASSERT_NE(thePlayer, nullptr);
    EXPECT_FALSE(thePlayer->IsHuman());
    EXPECT_EQ(thePlayer->mName, UWideString("Computer"));
    EXPECT_EQ(thePlayer->GetNumber(), theSlot);
    for (int32_t r = KDPlayer::kFirstResource; r <= KDPlayer::kLastResource; ++r)
      EXPECT_EQ(thePlayer->GetResourceAmount(r), 999999);
  }
}

TEST_F(KDWorldGameStartTest, AMarkedComputerPlayerOfALoadedGameBecomesHuman) {
  FillState();
  mState.mIsLoadedGame = true;
  mState.mVersionMajor = 2;
  mState.mVersionMinor = 25;
  mState.mPlayers[2]->SetColor(0.25f, 0.5f, 0.75f);
  mState.MarkForHumanTakeOver(2);
  gWorld.InitializeGame(mState, false);
  mState.Detach();
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(2);
  ASSERT_NE(thePlayer, nullptr);
  EXPECT_TRUE(thePlayer->IsHuman());
  EXPECT_EQ(thePlayer->mName, UWideString("B"));
  // The state goes over through the player's saved record.
  EXPECT_EQ(thePlayer->GetNumber(), 2u);
  EXPECT_FLOAT_EQ(thePlayer->mColor.mGreen, 0.5f);
  EXPECT_FALSE(gWorld.GetKDPlayer(3)->IsHuman());
}

TEST_F(KDWorldGameStartTest, ATakenOverPlayerKeepsItsUnitsGoalsResourcesAndStatistics) {
  // A class in the table before the players are made, so that they keep a
  // record of it.
  KDParsedTable theTable;
  std::string theError;
  ASSERT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"walker\"\nClassID = 301\nIsEnabled = 1\nKind = 3\n"
                         "BaseHitPoints = 100\n",
                         theTable, theError),
            keseOK);
  KDUnitClass* const theClass = KDMakeUnitClass(3, theTable.mRecords.at(0));
  ASSERT_TRUE(KDRegisterUnitClass(theClass));
  theClass->Dereference();
  mClasses.push_back(301);
  FillState();
  mState.mIsLoadedGame = true;
  mState.mVersionMajor = 2;
  mState.mVersionMinor = 25;
  KDPlayer* const theComputer = mState.mPlayers[2];
  std::vector<uint32_t> theIDs;
  for (int i = 0; i < 2; ++i) {
    UMMatrix theTransformation;
    theTransformation(3, 0) = 2.0f + static_cast<float>(i);
    theTransformation(3, 1) = 3.0f;
    KDComplexUnit* const theUnit = KDComplexUnit::CreateComplexUnit(theClass, theTransformation, theComputer, false);
    theComputer->AddUnit(theUnit, false);
    theUnit->Dereference();
    theUnit->AddGoal(std::make_unique<KDUGLocation>(GE3DPoint{6.0f, 6.0f, 0.0f}, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0);
    theIDs.push_back(theUnit->mUnitID);
  }
  theComputer->SetResourceAmount(KDPlayer::kGold, 345);
  theComputer->mStatistics.AddToStat(KDPlayerStatistics::kAbilityUnits, 3);
  const int32_t theStatistic = theComputer->mStatistics.GetStat(KDPlayerStatistics::kAbilityUnits);
  mState.MarkForHumanTakeOver(2);
  const uint32_t theInUse = gComplexUnitPool.GetInUseCount();
  gWorld.InitializeGame(mState, false);
  mState.Detach();

  KDPlayer* const theHuman = gWorld.GetKDPlayer(2);
  ASSERT_NE(theHuman, nullptr);
  ASSERT_TRUE(theHuman->IsHuman());
  EXPECT_EQ(theHuman->GetResourceAmount(KDPlayer::kGold), 345);
  EXPECT_EQ(theHuman->mStatistics.GetStat(KDPlayerStatistics::kAbilityUnits), theStatistic);
  std::vector<uint32_t> theHumanIDs;
  for (RTSUnit* u = theHuman->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    theHumanIDs.push_back(u->mUnitID);
    const KDComplexUnit* const theUnit = static_cast<KDUnit*>(u)->mComplexUnit;
    ASSERT_NE(theUnit, nullptr);
    EXPECT_EQ(theUnit->mPlayer, theHuman);
    EXPECT_EQ(theUnit->mGoalQueues[0].GetCount(), 1u) << "the goals went over";
  }
  EXPECT_EQ(theHumanIDs, theIDs);
  // The old units went back to the pool; the human player's took their place.
  EXPECT_EQ(gComplexUnitPool.GetInUseCount(), theInUse);
  for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->mLink->mNext) {
    EXPECT_TRUE(u->mPlayer != theComputer) << "no unit of the old player is left in the world";
  }
}

TEST_F(KDWorldGameStartTest, ScalingChangesOnlyNaturesResourceTypesFourToSix) {
  MakePlayers(2);
  const KDRecord theRecord(1936);
  std::vector<std::unique_ptr<KDUnitClass>> theClasses;
  for (int32_t theType = 0; theType <= 7; ++theType) {
    theClasses.push_back(std::make_unique<KDUnitClass>(false, theRecord, KDMovementModelType::kNone));
    theClasses.back()->mResourceType = theType;
  }
  // One unit of nature per resource type, and one of player 1 of type 5.
  std::vector<std::unique_ptr<KDUnit>> theUnits;
  for (uint32_t i = 0; i <= 8; ++i) {
    theUnits.push_back(std::make_unique<KDUnit>());
    theUnits.back()->mUnitClass = theClasses[std::min<uint32_t>(i, 5)].get();
    theUnits.back()->mPlayer = gWorld.GetPlayer(i == 8 ? 1 : 0);
    theUnits.back()->mResourceAmount = 100;
    gWorld.mQueuedUnits.emplace_back(theUnits.back().get(), nullptr);
  }
  gWorld.ScaleResourceAmounts(true, 1.5f, 0);
  for (uint32_t i = 0; i <= 8; ++i) {
    const int32_t theType = std::min<int32_t>(static_cast<int32_t>(i), 5);
    const bool theScaled = i != 8 && theType >= 4 && theType <= 6;
    EXPECT_EQ(theUnits[i]->mResourceAmount, theScaled ? 150 : 100) << i;
  }
  // With a spread every changed amount stays within it of the scaled one.
  URandom theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 5);
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  gWorld.ScaleResourceAmounts(true, 1.0f, 20);
  bool theVaried = false;
  for (uint32_t i = 4; i <= 7; ++i) {
    EXPECT_GE(theUnits[i]->mResourceAmount, 130);
    EXPECT_LE(theUnits[i]->mResourceAmount, 170);
    theVaried |= theUnits[i]->mResourceAmount != 150;
  }
  EXPECT_TRUE(theVaried);
  gWorld.mQueuedUnits.clear();
}

TEST_F(KDWorldGameStartTest, AFailedStartLeavesTheRunningWorldAlone) {
  MakePlayers(3);
  KDPlayer* const theRunning = gWorld.GetKDPlayer(1);
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkScenario;
  theOptions.mMapType = UWideString("../../etc/none.scn");
  UWideString theError;
  EXPECT_FALSE(mState.StartGame(theOptions, theError));
  EXPECT_EQ(gWorld.GetKDPlayer(1), theRunning);
  EXPECT_EQ(gWorld.mNumberOfPlayers, 3u);

  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mPlayerSlots[0].mState = 1;
  ASSERT_TRUE(mState.StartGame(theOptions, theError));
  EXPECT_EQ(gWorld.mNumberOfPlayers, 2u);
  EXPECT_TRUE(gWorld.GetKDPlayer(1)->IsHuman());
  EXPECT_TRUE(mState.mPlayers.empty());
}

// A new game gives every player its own tree, seated at the game's start
// epoch: the earlier epochs and their free technologies researched, and the
// kind-7 technologies of the start epoch itself.
struct KDStartEpochCase {
  int32_t mStart;
  int32_t mEnd;
  std::vector<int32_t> mResearched;
  std::vector<int32_t> mOpen;
};

class KDWorldGameStartTechTest : public KDWorldGameStartTest, public ::testing::WithParamInterface<KDStartEpochCase> {
 protected:
  void SetUp() override {
    KDWorldGameStartTest::SetUp();
    constexpr uint32_t kFree = 263;  // record byte of a free technology
    std::vector<KDTestTech> theTechs(6);
    theTechs[0] = {.mID = 1001, .mBytes = {{kFree, 1}}};
    theTechs[1] = {.mID = 2001};
    theTechs[2] = {.mID = 8001, .mBytes = {{kFree, 1}}};
    theTechs[3] = {.mID = 9001, .mKind = 7};
    theTechs[4] = {.mID = 9002};
    theTechs[5] = {.mID = 10001, .mKind = 7};
    ASSERT_EQ(KDLoadTestTree(gTechTree, theTechs), keseOK);
  }
  void TearDown() override {
    KDWorldGameStartTest::TearDown();
    gTechTree.ReleaseTemplateNodes();
  }
};

TEST_P(KDWorldGameStartTechTest, EveryPlayerTreeStartsAtTheGameStartEpoch) {
  const KDStartEpochCase& theCase = GetParam();
  constexpr int32_t kCivilization = 3;  // the options' tables hold it in epochs 8 and 9
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mStartingEpoch = theCase.mStart;
  theOptions.mEndingEpoch = theCase.mEnd;
  for (uint32_t i = 0; i < 3; ++i) {
    theOptions.mPlayerSlots[i].mState = 1;
    theOptions.mPlayerSlots[i].mValueD = static_cast<int32_t>(i);
    theOptions.mPlayerSlots[i].mCivilization = kCivilization;
  }
  UWideString theError;
  ASSERT_TRUE(mState.Open(theOptions, theError));
  gWorld.InitializeGame(mState, false);
  mState.Detach();
  ASSERT_EQ(gWorld.mNumberOfPlayers, 4u);
  for (uint32_t p = 0; p < gWorld.mNumberOfPlayers; ++p) {
    SCOPED_TRACE(p);
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    ASSERT_NE(thePlayer, nullptr);
    ASSERT_NE(thePlayer->mTechTree, nullptr);
    const KDTechTree& theTree = *thePlayer->mTechTree;
    EXPECT_EQ(theTree.GetPlayer(), thePlayer);
    EXPECT_EQ(theTree.mStartEpoch, theCase.mStart);
    EXPECT_EQ(theTree.mCurrentEpoch, theCase.mStart);
    EXPECT_EQ(theTree.mLastEpoch, theCase.mEnd);
    for (int32_t e = 0; e < kkdttEpochCount; ++e)
      EXPECT_EQ(theTree.mEpochs[static_cast<size_t>(e)].mIsResearched, e <= theCase.mStart ? 1 : 0) << e;
    // Nature has no civilization, and kind-7 technologies go only to one.
    if (p == 0) continue;
    EXPECT_EQ(theTree.mCivilization, kCivilization);
    for (int32_t theID : theCase.mResearched) EXPECT_EQ(theTree.GetDatabaseRecord(theID)->mIsResearched, 1) << theID;
    for (int32_t theID : theCase.mOpen) EXPECT_EQ(theTree.GetDatabaseRecord(theID)->mIsResearched, 0) << theID;
  }
  // Each player researches in its own tree.
  EXPECT_NE(gWorld.GetKDPlayer(1)->mTechTree.get(), gWorld.GetKDPlayer(2)->mTechTree.get());
}

INSTANTIATE_TEST_SUITE_P(StartEpochs, KDWorldGameStartTechTest,
                         ::testing::Values(KDStartEpochCase{8, 9, {1001, 8001, 9001}, {2001, 9002, 10001}},
                                           KDStartEpochCase{9, 9, {1001, 8001, 10001}, {2001, 9001, 9002}}));

}  // namespace

namespace {

TEST_F(KDWorldGameStartTest, ANewGameIsAnalysedWindsAndReportsItself) {
  FillState();
  gWorld.mChecksumReport.clear();
  gWorld.InitializeGame(mState, false);
  mState.Detach();

  ASSERT_NE(gWorld.GetWindSystem(), nullptr);
  EXPECT_EQ(gWorld.mChecksumReport, "Game initialized.");
  // Both stages ran on the game's map: continents, then sectors.
  EXPECT_EQ(gContinentManager.GetMap(), static_cast<const KDMap*>(gWorld.mMap));
  EXPECT_GE(gContinentManager.GetContinents().size(), 2u);  // [0] is never used
  EXPECT_NE(gContinentManager.GetContinentAtTile(2, 2), nullptr);
  EXPECT_FALSE(gContinentManager.GetPathSectors().empty());
  EXPECT_FALSE(gContinentManager.IsAnalysisRunning());

  gWorld.Clear();
  EXPECT_EQ(gWorld.GetWindSystem(), nullptr);
  gContinentManager.ClearAll();
}

TEST_F(KDWorldGameStartTest, TheWindFollowsTheGameSeed) {
  std::vector<std::pair<uint32_t, uint32_t>> theFirstCells;
  for (const uint32_t theSeed : {5u, 5u, 6u}) {
    FillState();
    mState.mGameSeed = theSeed;
    gWorld.InitializeGame(mState, false);
    mState.Detach();
    ASSERT_NE(gWorld.GetWindSystem(), nullptr);
    const RTSWindCell& theCell = gWorld.GetWindSystem()->GetCells().front();
    theFirstCells.emplace_back(std::bit_cast<uint32_t>(theCell.mX), std::bit_cast<uint32_t>(theCell.mY));
    gWorld.Clear();
    mState.Reset();
  }
  EXPECT_EQ(theFirstCells[0], theFirstCells[1]);
  EXPECT_NE(theFirstCells[0], theFirstCells[2]);
  gContinentManager.ClearAll();
}

// A trigger on the built-in condition that always holds, with an effect
// due 1 s on: a played world fires it at its start and queues the effect;
// an editor world (every slot filled) leaves the script as it was written,
// since a save would otherwise keep the trigger spent and the effect queued.
class KDWorldStartTriggersTest : public KDWorldGameStartTest, public testing::WithParamInterface<bool> {};

TEST_P(KDWorldStartTriggersTest, OnlyAPlayedWorldFiresTheStartTriggers) {
  const bool theEditorWorld = GetParam();
  FillState();
  mState.mAllSlots = theEditorWorld;
  auto* const theScenario = new KDScenarioManager();
  KDSMTrigger* const theTrigger = theScenario->NewTrigger(0);
  ASSERT_NE(theTrigger, nullptr);
  ASSERT_EQ(theTrigger->GetEffectWrapperCount(), 1);
  theTrigger->GetEffectWrapper(0)->mEffectDelay = 100;
  mState.SetScenarioManager(theScenario);
  gWorld.InitializeGame(mState, false);
  mState.Detach();
  ASSERT_EQ(gWorld.GetScenarioManager(), theScenario);
  EXPECT_EQ(theTrigger->mFired, theEditorWorld ? 0 : 1);
  EXPECT_EQ(theTrigger->mActive, theEditorWorld ? 1 : 0);
  EXPECT_EQ(theScenario->mPendingEffects.size(), theEditorWorld ? 0u : 1u);
  gWorld.Clear();
  gContinentManager.ClearAll();
}

INSTANTIATE_TEST_SUITE_P(Worlds, KDWorldStartTriggersTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& inInfo) { return inInfo.param ? "Editor" : "Played"; });

}  // namespace

// The world: the active-unit queues, the unit list order, unit lookup by id,
// limits, time of day and slot assignment.
#include "kadrel/core/KDWorldFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/es/ESChecksum.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/units/KDGhostUnit.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectLayout.h"
#include "rts/graphics/RTSEffectManager.h"

namespace {

using KDWorldTest = KDWorldFixture;

enum Step { kAdd, kAddKeep, kRemove, kRemoveKeep };

struct ActiveCase {
  const char* mName;
  bool mActiveBefore;
  std::vector<Step> mSteps;
  bool mActiveAfter;
};

class KDWorldActiveSet : public KDWorldFixture, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(KDWorldActiveSet, OneTickOfQueuedChanges) {
  const ActiveCase& theCase = GetParam();
  RTSUnit* theUnit = MakeUnit(0x01000005, 3);
  if (theCase.mActiveBefore) {
    gWorld.QueueUnitAdd(theUnit, false);
    gWorld.ProcessQueuedUnitChanges();
  }
  for (Step theStep : theCase.mSteps) {
    if (theStep == kAdd || theStep == kAddKeep) gWorld.QueueUnitAdd(theUnit, theStep == kAddKeep);
    if (theStep == kRemove || theStep == kRemoveKeep) gWorld.QueueUnitRemove(theUnit, theStep == kRemoveKeep);
  }
  EXPECT_LE(gWorld.GetActivationQueue().size(), 1u);
  EXPECT_LE(gWorld.GetDeactivationQueue().size(), 1u);
  gWorld.ProcessQueuedUnitChanges();
  EXPECT_EQ(gWorld.GetActiveUnits().size(), theCase.mActiveAfter ? 1u : 0u);
  EXPECT_EQ(gWorld.mActiveUnitIndex.count(theUnit->mUnitID), theCase.mActiveAfter ? 1u : 0u);
  EXPECT_TRUE(gWorld.GetActivationQueue().empty());
  EXPECT_TRUE(gWorld.GetDeactivationQueue().empty());
  // The unit's own reference plus two for the set and its index.
  EXPECT_EQ(theUnit->GetReferenceCount(), theCase.mActiveAfter ? 3 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Queues, KDWorldActiveSet,
    ::testing::Values(ActiveCase{"Add", false, {kAdd}, true}, ActiveCase{"AddTwice", false, {kAdd, kAdd}, true},
                      ActiveCase{"AddThenRemove", false, {kAdd, kRemove}, false},
                      ActiveCase{"AddThenRemoveKeepingTheAddition", false, {kAdd, kRemoveKeep}, true},
                      ActiveCase{"RemoveThenAddCancelsTheRemoval", true, {kRemove, kAdd}, true},
                      ActiveCase{"RemoveThenAddKeepingTheRemoval", true, {kRemove, kAddKeep}, false},
                      ActiveCase{"RemoveTwiceKeepingTakesItBackOut", true, {kRemove, kRemoveKeep}, true},
                      ActiveCase{"KeepActive", true, {}, true}, ActiveCase{"Remove", true, {kRemove}, false}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDWorldTest, NoUnitOrNoIdIsNeverQueued) {
  RTSUnit* theUnit = MakeUnit(kRTSNoUnitID, 0);
  gWorld.QueueUnitAdd(nullptr, false);
  gWorld.QueueUnitAdd(theUnit, false);
  EXPECT_TRUE(gWorld.GetActivationQueue().empty());
}

std::vector<RTSUnit*> ListOrder() {
  std::vector<RTSUnit*> theOrder;
  for (RTSUnit* theUnit = gWorld.GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mLink->mNext) {
    theOrder.push_back(theUnit);
  }
  return theOrder;
}

TEST_F(KDWorldTest, InsertionKeepsColumnOrderAndInsertionOrderOfEqualColumns) {
  RTSUnit* theA = MakeUnit(1, 5);
  RTSUnit* theB = MakeUnit(2, 2);
  RTSUnit* theC = MakeUnit(3, 5);
  RTSUnit* theD = MakeUnit(4, 9);
  RTSUnit* theE = MakeUnit(5, 5);  // placed from a neighbour of a smaller column
  RTSUnit* theF = MakeUnit(6, 5);  // placed from a neighbour of a greater column
  RTSUnit* theG = MakeUnit(7, 5);  // placed from a neighbour of its own column
  for (RTSUnit* theUnit : {theA, theB, theC, theD}) gWorld.QueueUnit(theUnit, nullptr);
  gWorld.FlushQueuedUnits();
  EXPECT_EQ(ListOrder(), (std::vector<RTSUnit*>{theB, theA, theC, theD}));
  gWorld.QueueUnit(theE, theB);
  gWorld.QueueUnit(theF, theD);
  gWorld.QueueUnit(theG, theA);
  gWorld.FlushQueuedUnits();
  EXPECT_EQ(ListOrder(), (std::vector<RTSUnit*>{theB, theA, theG, theC, theE, theF, theD}));
  EXPECT_TRUE(gWorld.mQueuedUnits.empty());
  EXPECT_EQ(theA->GetReferenceCount(), 1);  // the queue's reference was released
  EXPECT_EQ(theB->mLink->mPrevious, gWorld.GetUnitListHead());
}

TEST_F(KDWorldTest, FindUnitReadsTheSlotFromTheTopByte) {
  MakePlayers(3);
  delete gWorld.mPlayers[1];
  gWorld.mPlayers[1] = nullptr;  // an empty slot below the count
  for (uint32_t theID : {0x01000001u, 0x02000001u, 0x03000001u, 0x80000000u, 0xFFFFFFFFu, 0x11000000u}) {
    EXPECT_EQ(gWorld.FindUnit(theID), nullptr) << std::hex << theID;
  }
}

TEST_F(KDWorldTest, PlayerLimitDividesByThePlayingSlots) {
  struct Case {
    uint32_t mSlots;
    uint32_t mObservers;
    uint32_t mLimit;
    int32_t mExpected;
  };
  for (const Case& theCase : {Case{1, 0, 10, 0}, Case{4, 0, 10, 3}, Case{4, 3, 10, 0}, Case{3, 1, 10, 10},
                              Case{5, 0, 1000, 250}}) {
    MakePlayers(theCase.mSlots);
    for (uint32_t i = 1; i <= theCase.mObservers && i < theCase.mSlots; ++i) P(i).mIsObserver = 1;
    gWorld.mUnitLimit = theCase.mLimit;
    gWorld.UpdateUnitLimits(false);
    EXPECT_EQ(gWorld.mPlayerUnitLimit, theCase.mExpected) << theCase.mSlots << " slots";
    gWorld.Clear();
  }
}

// A player's limit is its share of the game's unit limit, set again as
// the player count is set; earlier limits and bonuses do not
// feed into it, and housing caps it only for a player that uses housing.
TEST_F(KDWorldTest, EachPlayerTakesItsShareOfTheUnitLimitAsItsPopulationLimit) {
  MakePlayers(4);
  P(1).mPopulationLimit = 7;
  P(2).mPopulationBonus = 5;
  P(3).mUsesHousing = true;
  P(3).mHousingCapacity = 20;
  gWorld.SetUnitLimit(450);
  gWorld.SetNumberOfPlayers(4);
  for (uint32_t i = 1; i < 4; ++i) {
    EXPECT_EQ(P(i).mPopulationLimit, 150) << "player " << i;
    EXPECT_EQ(P(i).mPopulationBonus, 0) << "player " << i;
  }
  EXPECT_EQ(P(1).GetPopulationLimit(false), 150);
  EXPECT_EQ(P(3).GetPopulationLimit(false), 20) << "housing caps the share";
  EXPECT_EQ(P(3).GetPopulationLimit(true), 150);
  gWorld.SetUnitLimit(300);
  gWorld.SetNumberOfPlayers(4);
  EXPECT_EQ(P(2).GetPopulationLimit(false), 100) << "a new unit limit gives a new share";
  gWorld.Clear();
}

// A placement preview names its player and tells it when it goes: clearing
// the world (a game left, the program closed mid-placement) deletes the
// previews while their players are still there.
TEST_F(KDWorldTest, ClearingTheWorldDeletesThePlacementPreviewsBeforeThePlayers) {
  MakePlayers(2);
  KDAddGhost(std::make_unique<KDGhostUnit>(5, &P(1), false));
  ASSERT_EQ(KDGetGhostCount(), 1u);
  gWorld.Clear();
  EXPECT_EQ(KDGetGhostCount(), 0u);
}

// The population bonuses follow who is allied with whom: a stance change
// takes back what the old stances gave and gives what the new ones give.
TEST_F(KDWorldTest, AStanceChangeMovesThePopulationBonuses) {
  // Entry 36: a tenth of the share for an ally of a player with the trait,
  // a fifth (the second value, as float bits) off for its enemies.
  std::string theRules = "table = DBWorld\n";
  for (int i = 0; i < 36; ++i) theRules += "[record]\nValue = 0.0\n";
  theRules += "[record]\nValue = 0.1\nWords = 1045220557\n";
  FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(theRules));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttWorld, theFile), keseOK);
  MakePlayers(3);
  P(2).mTraits.push_back(4);
  P(1).mStance[2] = 1;
  P(2).mStance[1] = 1;
  gWorld.SetUnitLimit(200);
  gWorld.SetNumberOfPlayers(3);  // a share of 100 each
  EXPECT_EQ(P(1).mPopulationBonus, -20) << "an enemy of the trait";
  EXPECT_EQ(P(2).mPopulationBonus, 10);
  gWorld.SetDiplomaticStance(1, 2, 0);
  EXPECT_EQ(P(1).mPopulationBonus, 10) << "an ally of the trait";
  EXPECT_EQ(P(2).mPopulationBonus, 10);
  gWorld.SetDiplomaticStance(1, 2, 1);
  EXPECT_EQ(P(1).mPopulationBonus, -20);
  FSMemoryFile theEmpty = KDTestMemoryFile(KDTestCompile("table = DBWorld\n"));
  EXPECT_EQ(KDLoadDatabaseTable(kkdttWorld, theEmpty), keseOK);
  gWorld.Clear();
}

TEST_F(KDWorldTest, LightTimeStaysAwayFromNoonAndMidnight) {
  struct Case {
    float mTime;
    float mLight;
  };
  for (const Case& theCase : {Case{0.5f, 0.43f}, Case{0.95f, 0.93f}, Case{0.6f, 0.6f}, Case{0.0f, 0.07f},
                              Case{0.25f, 0.25f}, Case{0.51f, 0.57f}, Case{1.0f, 0.93f}}) {
    EXPECT_FLOAT_EQ(KDWorld::GetLightTime(theCase.mTime), theCase.mLight) << theCase.mTime;
    gWorld.SetTimeOfDay(theCase.mLight);
    const GEVector theExpected = gWorld.mSunDirection;
    gWorld.SetTimeOfDay(theCase.mTime);
    EXPECT_FLOAT_EQ(gWorld.mTimeOfDay, theCase.mTime);
    EXPECT_NEAR(gWorld.mLightDirection.x, theExpected.x, 1e-6f);
    EXPECT_NEAR(gWorld.mLightDirection.y, theExpected.y, 1e-6f);
    EXPECT_NEAR(gWorld.mLightDirection.z, theExpected.z, 1e-6f);
  }
  gWorld.SetTimeOfDay(KDWorld::kInitialTimeOfDay);
}

TEST_F(KDWorldTest, FindPlayerByIDNeverAnswersNature) {
  MakePlayers(3);
  P(0).mCommID = 7;
  P(2).mCommID = 7;
  EXPECT_EQ(gWorld.FindPlayerByID(7), &P(2));
  P(2).mCommID = 8;
  EXPECT_EQ(gWorld.FindPlayerByID(7), nullptr);
}

TEST_F(KDWorldTest, AssignPlayerSlotChecksWhatItFinds) {
  MakePlayers(4, {false, true, true});
  gWorld.mLocalPlayerIndex = 1;  // id 11
  // The host's id (254) names no player and the slot is swapped alone.
  EXPECT_TRUE(gWorld.AssignPlayerSlot(254, 11, 2, UWideString("remote"), 0, true));
  EXPECT_EQ(P(2).mCommID, 11);
  EXPECT_EQ(gWorld.mLocalPlayerIndex, 2);
  EXPECT_EQ(P(2).mName, UWideString("remote"));
  // An empty slot and a slot past the count change nothing.
  delete gWorld.mPlayers[3];
  gWorld.mPlayers[3] = nullptr;
  EXPECT_FALSE(gWorld.AssignPlayerSlot(11, 40, 3, UWideString("x"), 0, true));
  EXPECT_FALSE(gWorld.AssignPlayerSlot(11, 40, 16, UWideString("x"), 0, true));
  EXPECT_EQ(P(2).mCommID, 11);
  // The swap gives the found player the slot's old id and name.
  P(1).mCommID = 21;
  EXPECT_TRUE(gWorld.AssignPlayerSlot(11, 12, 1, UWideString("one"), 0, true));
  EXPECT_EQ(P(1).mCommID, 12);
  EXPECT_EQ(P(1).mName, UWideString("one"));
  EXPECT_EQ(P(2).mCommID, 21);
  EXPECT_EQ(P(2).mName, UWideString("human"));
  EXPECT_EQ(gWorld.mLocalPlayerIndex, 2);
  // Without the flag ids stay; the slot becomes local when the id is ours.
  EXPECT_TRUE(gWorld.AssignPlayerSlot(21, 21, 1, UWideString("y"), 0, false));
  EXPECT_EQ(P(1).mCommID, 12);
  EXPECT_EQ(P(2).mCommID, 21);
  EXPECT_EQ(P(2).mName, UWideString("one"));
  EXPECT_EQ(gWorld.mLocalPlayerIndex, 1);
}

TEST_F(KDWorldTest, GatherCountsNeverGoNegativeAndRubbleZeroIsKept) {
  RTSUnit* theUnit = MakeUnit(0x01000002, 0);
  const uint32_t theBefore = gWorld.GetSyncChecksum(0xFFFFFFFFu);
  // Asking leaves nothing behind, and the last worker leaving removes the
  // entry: a loaded game, which has only the counts, checks the same.
  EXPECT_EQ(gWorld.GetUnitCounter(theUnit), 0);
  EXPECT_EQ(gWorld.mGatherCounts.count(theUnit->mUnitID), 0u);
  gWorld.IncrementUnitCounter(theUnit);
  gWorld.IncrementUnitCounter(theUnit);
  EXPECT_EQ(gWorld.GetUnitCounter(theUnit), 2);
  gWorld.DecrementUnitCounter(theUnit);
  gWorld.DecrementUnitCounter(theUnit);
  EXPECT_EQ(gWorld.mGatherCounts.count(theUnit->mUnitID), 0u);
  EXPECT_EQ(gWorld.GetSyncChecksum(0xFFFFFFFFu), theBefore);
  gWorld.DecrementUnitCounter(theUnit);
  gWorld.IncrementUnitCounter(nullptr);
  EXPECT_EQ(gWorld.GetUnitCounter(theUnit), 0);
  EXPECT_EQ(gWorld.mGatherCounts.at(kRTSNoUnitID), 1);
  gWorld.SetUnitMarker(theUnit, 0);
  EXPECT_EQ(gWorld.mRubbleAmounts.at(theUnit->mUnitID), 0);
}

}  // namespace

namespace {

/// The game-state checksum report of a loaded game: the saved checksum is
/// compared with the world's fresh one; the verbose flag of the saved one
/// decides how a difference is told.
struct KDChecksumReportCase {
  const char* mName;
  bool mVerbose;
  uint32_t mSavedSeedOffset;  ///< 0: saved from this very world
  const char* mVerdict;
};

class KDChecksumReportTest : public KDWorldFixture, public ::testing::WithParamInterface<KDChecksumReportCase> {};

TEST_P(KDChecksumReportTest, ALoadedGameComparesItsSavedChecksum) {
  MakePlayers(3);
  gWorld.mGameSeed = 77;
  ESChecksum theSaved(GetParam().mVerbose);
  gWorld.mGameSeed += GetParam().mSavedSeedOffset;
  gWorld.AddChecksum(theSaved);
  gWorld.mGameSeed = 77;
  ESChecksum theFresh;
  gWorld.AddChecksum(theFresh);
  const std::string theMessage = KDReportGameStateChecksum("Game loaded.", true, &theSaved);
  EXPECT_EQ(theMessage, "Game loaded. Game state checksum: " + std::to_string(theFresh.GetTotalChecksum()) + "  " +
                            GetParam().mVerdict);
  EXPECT_EQ(gWorld.mChecksumReport, theMessage);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, KDChecksumReportTest,
    ::testing::Values(KDChecksumReportCase{"Agrees", true, 0, "(checksum OK)"},
                      KDChecksumReportCase{"AgreesQuietly", false, 0, "(checksum OK)"},
                      KDChecksumReportCase{"DiffersVerbose", true, 5, "(wrong checksum, see error log)"},
                      KDChecksumReportCase{"DiffersQuietly", false, 5,
                                           "(wrong checksum, game saved in release so extended info not available)"}),
    [](const ::testing::TestParamInfo<KDChecksumReportCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDWorldTest, ANewGameReportsWithoutAChecksum) {
  EXPECT_EQ(KDReportGameStateChecksum("Game initialized.", false, nullptr), "Game initialized.");
}

}  // namespace

namespace {

TEST_F(KDWorldTest, TheMediaReportHasEveryPlayerThenTheMediaTables) {
  MakePlayers(3);
  gWorld.mPlayers[1]->mName = UWideString("Ann");
  delete gWorld.mPlayers[2];
  gWorld.mPlayers[2] = nullptr;  // an empty slot still gets its blank lines
  const std::string thePath =
      (std::filesystem::temp_directory_path() / ("kdmediareport-" + std::to_string(::getpid()) + ".txt")).string();
  ASSERT_EQ(gWorld.DumpMediaReport(thePath, false), keseOK);
  std::ifstream theStream(thePath);
  const std::string theText((std::istreambuf_iterator<char>(theStream)), std::istreambuf_iterator<char>());
  std::filesystem::remove(thePath);
  const size_t theNature = theText.find("Media Information For Player 0, The Players Name is ");
  const size_t theAnn = theText.find("Media Information For Player 1, The Players Name is Ann\n\n");
  const size_t theTables = theText.find("MEDIA DUMP OF ALL GRAPHIC EFFECTS THAT WERE NOT LOADED CORRECTLY");
  ASSERT_NE(theNature, std::string::npos);
  ASSERT_NE(theAnn, std::string::npos);
  ASSERT_NE(theTables, std::string::npos);
  EXPECT_LT(theNature, theAnn);
  EXPECT_LT(theAnn, theTables);
  EXPECT_EQ(theText.find("Player 2"), std::string::npos);
  // Ann's part, her slot's blank lines, then the empty slot's.
  EXPECT_NE(theText.find("loaded correctly:\n\n\n\n\n\n\nMEDIA DUMP"), std::string::npos);
  EXPECT_EQ(gWorld.DumpMediaReport("/nonexistent-folder/report.txt", false), keseOpenFailed);
}

TEST_F(KDWorldTest, TheMediaReportListsTheDefinitionsInUse) {
  namespace fs = std::filesystem;
  const fs::path theRoot = fs::temp_directory_path() / ("kdmediadefinitions-" + std::to_string(::getpid()));
  fs::create_directories(theRoot / "effects");
  RTSEffectRawNode theNode = RTSMakeDefaultRawNode(28);
  FSMemoryFile theBytes;
  ASSERT_EQ(RTSWriteEffectFile(theBytes, 28, theNode), keseOK);
  std::ofstream(theRoot / "effects" / "glow.edf", std::ios::binary)
      .write(reinterpret_cast<const char*>(theBytes.GetData()), theBytes.GetLength());
  FSPath* thePath = new FSPath();
  thePath->AddDirectory("", theRoot.string(), true);
  gEffectClassManager = new RTSEffectManager(thePath);
  RTSEffect* theEffect = gEffectClassManager->GetEffect("glow");
  ASSERT_NE(theEffect, nullptr);
  theEffect->Reference();
  theEffect->LoadData(nullptr, nullptr, nullptr, nullptr, true);
  const std::string theReport = (theRoot / "report.txt").string();
  ASSERT_EQ(gWorld.DumpMediaReport(theReport, false), keseOK);
  std::ifstream theStream(theReport);
  const std::string theText((std::istreambuf_iterator<char>(theStream)), std::istreambuf_iterator<char>());
  EXPECT_NE(theText.find("Definitions In Use*********\n\neffect \"glow\": users 1, media uses 1\n"),
            std::string::npos);
  theEffect->UnloadData(nullptr, nullptr, nullptr, nullptr);
  theEffect->Release();
  gEffectClassManager->Clear();
  delete gEffectClassManager;
  gEffectClassManager = nullptr;
  thePath->Dereference();
  fs::remove_all(theRoot);
}

}  // namespace

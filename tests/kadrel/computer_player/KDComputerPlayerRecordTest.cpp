// The computer player's saved record: round trips, older versions, repairs
// of old or damaged values, refusals of counts the file cannot hold, and
// the golden checksum and dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace {

/// Ten flags set, the favourites, personality 1, three military shares of
/// −1, the four level modifiers, ships 3 + 4 + 5 and the bits of the floats
/// 100, 300, 250 and 200; the build manager adds its unset home point
/// (−10000 twice).
// The economy managers add the keys of their three building maps (3 × 260),
// the epoch time still to be drawn (1) and the research manager's epoch not
// yet seen (−1).
constexpr uint32_t kGoldenChecksum = 0x0D2009D1u - 20000u + 780u;

class KDComputerPlayerRecord : public KDComputerPlayerFixture {
 protected:
  std::vector<uint8_t> Save(const KDComputerPlayer& inPlayer, uint32_t inMinor = 25) {
    FSMemoryFile theFile;
    EXPECT_EQ(inPlayer.PersistComputerPlayer(2, inMinor, theFile), keseOK);
    return theFile.GetBytes();
  }
  /// A fresh player of slot 2 restored from the bytes and repaired.
  ESResult Load(const std::vector<uint8_t>& inBytes, uint32_t inMinor = 25) {
    delete gWorld.mPlayers[2];
    auto* const thePlayer = static_cast<KDComputerPlayer*>(KDComputerPlayer::MakeForRestore());
    thePlayer->mNumber = 2;
    gWorld.mPlayers[2] = thePlayer;
    FSMemoryFile theFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
    ESResult theResult = thePlayer->RestoreComputerPlayer(2, inMinor, theFile);
    if (theResult == keseOK) theResult = thePlayer->RepairComputerPlayer(2, inMinor);
    return theResult;
  }
  std::vector<int32_t> mRegistered;
  /// Registers a plain unit class of the id, as the game's table has it.
  void RegisterClass(int32_t inClassID) {
    KDParsedTable theTable;
    std::string theError;
    ASSERT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nClassID = " + std::to_string(inClassID) +
                               "\nIsEnabled = 1\nKind = 5\n",
                           theTable, theError),
              keseOK)
        << theError;
    KDUnitClass* const theClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    ASSERT_TRUE(KDRegisterUnitClass(theClass));
    theClass->Dereference();  // the table holds it now
    mRegistered.push_back(inClassID);
  }
  void TearDown() override {
    for (const int32_t theID : mRegistered) KDReleaseUnitClass(theID);
    KDComputerPlayerFixture::TearDown();
  }
  /// A player in the middle of a game: a think, queued state and odd values.
  KDComputerPlayer& Played() {
    KDComputerPlayer& p = C(1);
    gSimulationSeam.mGameTime = 4000;
    p.Update(4000);
    p.mResourceCenters.push_back(std::make_unique<KDCPResourceCenter>(&p));
    p.mResourceCenters.back()->Suspend(true);
    p.mFavoritesHistory = {{814, 5}, {828, 6}};
    p.mMapKind = 27004;
    p.mLastAttackTime = 3000;
    gSimulationSeam.mGameTime = 9000;
    return p;
  }
};

TEST_F(KDComputerPlayerRecord, RoundTripSavesTheSameBytesChecksumAndDump) {
  KDTestLoadBehavior({{14, 900, 0, 0.0f}, {97, 300, 240, 180.0f}, {1, 8, 12, 0.0f}, {142, 300, 250, 200.0f}});
  // The favourites' classes are in the game, so none is chosen again.
  for (const int32_t theID : {KDComputerPlayer::kDefaultLandFavorite, KDComputerPlayer::kDefaultSeaFavorite,
                              KDComputerPlayer::kDefaultAirFavorite}) {
    RegisterClass(theID);
  }
  Seat("hcc");
  KDComputerPlayer& p = Played();
  const std::vector<uint8_t> theFirst = Save(p);
  ASSERT_EQ(Load(theFirst), keseOK);
  KDComputerPlayer& q = C(2);
  EXPECT_EQ(Save(q), theFirst);
  EXPECT_EQ(q.mNextTimeForCombat, p.mNextTimeForCombat);
  EXPECT_EQ(q.mResignationCheckTime, p.mResignationCheckTime);
  EXPECT_EQ(q.mFavoritesHistory, p.mFavoritesHistory);
  ASSERT_EQ(q.mResourceCenters.size(), 1u);
  EXPECT_EQ(q.mResourceCenters[0]->mSuspendedUntil, 604000u);
  EXPECT_FLOAT_EQ(q.mPersonalityFactorA, p.mPersonalityFactorA);
  EXPECT_EQ(q.mResourceToDropoffMaximumDistance, 30);
  // Slot numbers differ (the personality type follows the number), as do
  // the fields the record leaves out; everything else matches.
  q.mPersonalityType = p.mPersonalityType;
  q.mLastAttackTime = p.mLastAttackTime;
  q.mNextTimeForPopLimitAdjustment = p.mNextTimeForPopLimitAdjustment;
  q.mUpdateResourceCenters = p.mUpdateResourceCenters;
  std::string theDumpP, theDumpQ;
  p.DumpOOSInformation(theDumpP, 0);
  q.DumpOOSInformation(theDumpQ, 0);
  EXPECT_EQ(theDumpQ, theDumpP);
  EXPECT_EQ(q.GetSyncValue(0), p.GetSyncValue(0));
  // A table value above 625 survives a second round unchanged.
  const std::vector<uint8_t> theSecond = Save(q);
  ASSERT_EQ(Load(theSecond), keseOK);
  EXPECT_EQ(C(2).mResourceToDropoffMaximumDistance, 30);
}

struct RepairCase {
  const char* mName;
  int32_t mSavedDistance;
  int32_t mLoadedDistance;
};
class KDDistanceRepair : public KDComputerPlayerRecord, public ::testing::WithParamInterface<RepairCase> {};
TEST_P(KDDistanceRepair, OnlyOldSquaresAreRooted) {
  KDTestLoadBehavior({{14, 900, 0, 0.0f}});
  Seat("hcc");
  C(1).mResourceToDropoffMaximumDistance = GetParam().mSavedDistance;
  ASSERT_EQ(Load(Save(C(1))), keseOK);
  EXPECT_EQ(C(2).mResourceToDropoffMaximumDistance, GetParam().mLoadedDistance);
}
INSTANTIATE_TEST_SUITE_P(Distances, KDDistanceRepair,
                         ::testing::Values(RepairCase{"OldSquare", 400, 20}, RepairCase{"Small", 25, 25},
                                           RepairCase{"TablesNow", 30, 30}, RepairCase{"Rooted", 20, 20}),
                         [](const ::testing::TestParamInfo<RepairCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDComputerPlayerRecord, RepairLowersMinimaAndChoosesVanishedFavouritesAgain) {
  Seat("hcc");
  KDComputerPlayer& p = C(1);
  p.mAttackFrequencyStartingMinimum = 9;
  p.mAttackFrequencyStartingMaximum = 5;
  p.mAttackFrequencyOverallMinimum = 40;
  p.mAttackFrequencyOverallMaximum = 30;
  p.mLandFavorite = 1999;
  p.mSeaFavorite = -4;
  ASSERT_EQ(Load(Save(p)), keseOK);
  KDComputerPlayer& q = C(2);
  EXPECT_EQ(q.mAttackFrequencyStartingMinimum, 5);
  EXPECT_EQ(q.mAttackFrequencyStartingMaximum, 5);
  EXPECT_EQ(q.mAttackFrequencyOverallMinimum, 30);
  EXPECT_EQ(q.mLandFavorite, KDComputerPlayer::kDefaultLandFavorite);
  EXPECT_EQ(q.mSeaFavorite, KDComputerPlayer::kDefaultSeaFavorite);
  EXPECT_EQ(q.mUpdateResourceCenters, 1);
}

// From 2.26 the last-attack and population-limit times come back; an older
// record leaves them as made, and the next think draws them again.
struct ThinkTimesCase {
  const char* mName;
  uint32_t mMinor;
  bool mKept;
};
class KDThinkTimesRecord : public KDComputerPlayerRecord, public ::testing::WithParamInterface<ThinkTimesCase> {};
TEST_P(KDThinkTimesRecord, ComeBackOnlyFromVersionTwentySix) {
  Seat("hcc");
  KDComputerPlayer& p = Played();
  p.mNextTimeForPopLimitAdjustment = 64000;
  ASSERT_EQ(Load(Save(p, GetParam().mMinor), GetParam().mMinor), keseOK);
  KDComputerPlayer& q = C(2);
  EXPECT_EQ(q.mLastAttackTime, GetParam().mKept ? 3000 : 0);
  EXPECT_EQ(q.mNextTimeForPopLimitAdjustment, GetParam().mKept ? 64000 : 0);
  EXPECT_EQ(q.mNextTimeForCombat, p.mNextTimeForCombat);
  EXPECT_EQ(q.mResignationCheckTime, p.mResignationCheckTime);
}
INSTANTIATE_TEST_SUITE_P(Versions, KDThinkTimesRecord,
                         ::testing::Values(ThinkTimesCase{"Older", 25, false}, ThinkTimesCase{"Current", 26, true}),
                         [](const ::testing::TestParamInfo<ThinkTimesCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDComputerPlayerRecord, AnOlderSaveKeepsTheLaterFieldsAsMade) {
  Seat("hcc");
  KDComputerPlayer& p = Played();
  std::vector<uint8_t> theBytes = Save(p, 3);
  // A 2.3 record ends before the map kind, the personality and the
  // resignation time (16 bytes).
  theBytes.resize(theBytes.size() - 16);
  ASSERT_EQ(Load(theBytes, 3), keseOK);
  KDComputerPlayer& q = C(2);
  EXPECT_EQ(q.mMapKind, 0);
  EXPECT_FLOAT_EQ(q.mPersonalityFactorA, 1.0f);
  EXPECT_FLOAT_EQ(q.mPersonalityFactorB, 1.0f);
  EXPECT_EQ(q.mResignationCheckTime, 9000) << "made absolute from 0";
  EXPECT_EQ(q.mNextTimeForCombat, p.mNextTimeForCombat);
}

TEST_F(KDComputerPlayerRecord, EveryTruncationFailsWithoutACrash) {
  Seat("hcc");
  const std::vector<uint8_t> theBytes = Save(Played());
  for (size_t theLength = 0; theLength < theBytes.size(); ++theLength) {
    const std::vector<uint8_t> theCut(theBytes.begin(), theBytes.begin() + static_cast<std::ptrdiff_t>(theLength));
    EXPECT_NE(Load(theCut), keseOK) << theLength;
  }
}

struct CountCase {
  const char* mName;
  size_t mCount;  ///< which count: 0 resource centres, 1 favourites, 2 unit kinds
};
class KDHostileCount : public KDComputerPlayerRecord, public ::testing::WithParamInterface<CountCase> {};
TEST_P(KDHostileCount, ACountTheFileCannotHoldIsRefused) {
  Seat("hcc");
  KDComputerPlayer& p = C(1);
  p.mResourceCenters.clear();
  p.mFavoritesHistory.clear();
  p.mUnitKindTuning.clear();
  const std::vector<uint8_t> theBytes = Save(p);
  p.mResourceCenters.push_back(std::make_unique<KDCPResourceCenter>(&p));
  p.mFavoritesHistory.emplace_back(1, 1);
  p.mUnitKindTuning.resize(1);
  const std::vector<uint8_t> theMarked = Save(p);
  // The counts are where the two saves first differ, one after the other.
  std::vector<size_t> theCounts;
  for (size_t i = 0, j = 0; i < theBytes.size() && theCounts.size() < 3; ++i, ++j) {
    if (theBytes[i] == theMarked[j]) continue;
    theCounts.push_back(i);
    // The marked save holds one record more behind each count.
    j += theCounts.size() == 1 ? KDCPResourceCenter::kRecordSize : theCounts.size() == 2 ? 8 : 16;
  }
  ASSERT_EQ(theCounts.size(), 3u);
  std::vector<uint8_t> theHostile = theBytes;
  const size_t at = theCounts[GetParam().mCount];
  theHostile[at] = 0xFF;
  theHostile[at + 1] = 0xFF;
  theHostile[at + 2] = 0xFF;
  theHostile[at + 3] = 0x0F;
  EXPECT_EQ(Load(theHostile), keseCorruptData);
}
INSTANTIATE_TEST_SUITE_P(Counts, KDHostileCount,
                         ::testing::Values(CountCase{"ResourceCentres", 0}, CountCase{"Favourites", 1},
                                           CountCase{"UnitKinds", 2}),
                         [](const ::testing::TestParamInfo<CountCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDComputerPlayerRecord, GoldenChecksumAndDump) {
  KDTestLoadBehavior({{5, 3, 4, 5.0f}, {67, 0, 0, 100.0f}, {142, 300, 250, 200.0f}});
  Seat("hcc");
  KDComputerPlayer& p = C(1);
  std::string theDump;
  p.DumpOOSInformation(theDump, 0);
  // The computer player's own lines end with its last flag; the player's
  // lines follow.
  const std::string theOwn = theDump.substr(0, theDump.find('\n', theDump.find("ResignationCheckEnabled: ")) + 1);
  size_t theLines = 0;
  for (char c : theOwn) theLines += c == '\n' ? 1 : 0;
  EXPECT_EQ(theLines, 240u);
  const std::string theHead =
      "OUT OF SYNCH DUMP: VictoryCondition: 0\n"
      "OUT OF SYNCH DUMP: DifficultyLevel: 0\n"
      "OUT OF SYNCH DUMP: LandFavorite: 814\n"
      "OUT OF SYNCH DUMP: SeaFavorite: 828\n";
  EXPECT_EQ(theOwn.substr(0, theHead.size()), theHead);
  EXPECT_NE(theOwn.find("OUT OF SYNCH DUMP: AICostPercentage: 100.000000\n"), std::string::npos);
  EXPECT_NE(theOwn.find("OUT OF SYNCH DUMP: UpdateTimeElapsed: 0\n"), std::string::npos);
  EXPECT_NE(theOwn.find("OUT OF SYNCH DUMP: ShipsToMaintainHard: 5\n"), std::string::npos);
  EXPECT_NE(theOwn.find("OUT OF SYNCH DUMP: ResignationPercentMedium: 250.000000\n"), std::string::npos);
  const std::string theTail =
      "OUT OF SYNCH DUMP: DropoffBonusApplies: 1\nOUT OF SYNCH DUMP: ResignationCheckEnabled: 0\n";
  ASSERT_GE(theOwn.size(), theTail.size());
  EXPECT_EQ(theOwn.substr(theOwn.size() - theTail.size()), theTail);
  EXPECT_EQ(static_cast<uint32_t>(p.GetSyncValue(0) - p.KDPlayer::GetSyncValue(0)), kGoldenChecksum);
}

}  // namespace

// The defence commander's timers and rush window, and the saved records of
// the commander and of its aid packages.
#include <gtest/gtest.h>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/player/KDTown.h"
#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace {

// Seats computer players in slots 1 to 3 and leaves slot 0 without one. With four slots in all, 4
// is the first player index out of range, which the owner index test relies on.
class KDCPDefenseCommanderTest : public KDComputerPlayerFixture {
 protected:
  void SetUp() override {
    KDComputerPlayerFixture::SetUp();
    Seat("-ccc");
  }
  /// A town of the player with a 3 × 3 block of tiles at (x, y).
  KDTown* AddTown(KDPlayer& ioPlayer, int32_t inID, int32_t inX, int32_t inY) {
    auto* theTown = new KDTown(&ioPlayer, inID);
    for (int32_t dx = 0; dx < 3; ++dx)
      for (int32_t dy = 0; dy < 3; ++dy) theTown->AddPoint(U2DPoint{inX + dx, inY + dy});
    // The town joins mTowns with its tiles already in place. Tests that replace towns remove them
    // again through DeleteTowns.
    ioPlayer.mTowns.push_back(theTown);
    return theTown;
  }
};

TEST_F(KDCPDefenseCommanderTest, TheFirstUpdateFollowsTheSlotAndDefenceWaitsTheDelay) {
  KDComputerPlayer& thePlayer = C(3);
  thePlayer.mInitialDefensiveUpdateDelayMin = 2;
  thePlayer.mInitialDefensiveUpdateDelayMax = 4;
  // The defence time is drawn at random, so several commanders are built to check the range.
  // Delays of 2 to 4 minutes after 8000 give 128000 to 248000.
  for (int i = 0; i < 8; ++i) {
    KDCPDefenseCommander theCommander(&thePlayer);
    EXPECT_EQ(theCommander.GetNextUpdateTime(), 8000u);
    EXPECT_GE(theCommander.mNextDefenceTime, 8000 + 2 * 60000);
    EXPECT_LE(theCommander.mNextDefenceTime, 8000 + 4 * 60000);
  }
  // While a saved game loads nothing is drawn.
  gWorld.mLoadingSavedGame = true;
  // The commander is built while the flag is set and the flag is cleared straight after, since it
  // is global. Without a draw, the defence time equals the first update time; a saved value
  // replaces it in Restore.
  KDCPDefenseCommander theLoading(&thePlayer);
  gWorld.mLoadingSavedGame = false;
  EXPECT_EQ(theLoading.mNextDefenceTime, 8000);
}

// The slider and the time of one update, and whether the rush window is still open after it.
struct KDRushCase {
  int32_t mSlider;
  uint32_t mNow;
  bool mOpen;
};

class KDCPRushWindow : public KDCPDefenseCommanderTest, public ::testing::WithParamInterface<KDRushCase> {};

TEST_P(KDCPRushWindow, TheWindowClosesOnHardnessOrTime) {
  const KDRushCase& c = GetParam();
  C(1).mDifficultySlider = c.mSlider;
  KDCPDefenseCommander theCommander(&C(1));
  theCommander.Update(c.mNow);
  EXPECT_EQ(theCommander.IsRushWindowOpen(), c.mOpen);
  // The check time also records the state: 0 while the window is open and -1 once it has closed.
  // That is the value a save carries.
  EXPECT_EQ(theCommander.mRushCheckTime, c.mOpen ? 0 : -1);
  EXPECT_EQ(theCommander.GetNextUpdateTime(), c.mNow + KDCPDefenseCommander::kUpdateInterval);
  // Once closed it stays closed.
  C(1).mDifficultySlider = 9;
  theCommander.Update(c.mNow + 1);
  // Open cases are left out because the second update may itself close the window: after 599999 it
  // runs at 600000, the time at which the last case closes. For closed cases, slider 9 shows that
  // a higher setting does not open the window again.
  if (!c.mOpen) EXPECT_FALSE(theCommander.IsRushWindowOpen());
}

// The rows sit on both sides of each limit: sliders 6 and 7 at the same time, then 599999 and
// 600000 with the same slider.
INSTANTIATE_TEST_SUITE_P(Sliders, KDCPRushWindow,
                         ::testing::Values(KDRushCase{6, 8000, false}, KDRushCase{7, 8000, true},
                                           KDRushCase{7, 599999, true}, KDRushCase{7, 600000, false}));

// A save version and whether its record holds the shelter alarms and the rush time.
struct KDVersionCase {
  uint32_t mMajor;
  uint32_t mMinor;
  bool mAlarms;
  bool mRushTime;
};

class KDCPDefenseRecord : public KDCPDefenseCommanderTest, public ::testing::WithParamInterface<KDVersionCase> {};

TEST_P(KDCPDefenseRecord, OlderSavesKeepTheDefaultsOfWhatTheyLack) {
  const KDVersionCase& c = GetParam();
  // Town 5 exists and town 6 does not, which decides below which of the two packages survives the
  // save.
  AddTown(C(1), 5, 10, 10);
  KDCPDefenseCommander theCommander(&C(1));
  theCommander.mEnabled = true;
  theCommander.mNavalMaintenanceTime = 777;
  // The value differs from the default of 0, so the loaded commander shows whether the field was
  // in the record.
  theCommander.mRushCheckTime = -1;
  theCommander.mReleasedUnits = {41, 42};
  theCommander.mShelterAlarms.push_back({3, 4, 99, 1, 2, 3});
  auto thePackage = std::make_unique<KDCPMilitaryAidPackage>(&C(1), 5, 1.5f);
  thePackage->mSubGroupIDs = {7, 8};
  thePackage->mState = 2;
  thePackage->mExpiryTime = 123456;
  theCommander.mAidPackages.emplace(5, std::move(thePackage));
  // A package whose town is gone saves only its flag; its subgroups are
  // released.
  theCommander.mAidPackages.emplace(6, std::make_unique<KDCPMilitaryAidPackage>(&C(1), 6, 0.5f));
  theCommander.mAidPackages[6]->mSubGroupIDs = {9};

  FSMemoryFile theFile;
  ASSERT_EQ(theCommander.Persist(c.mMajor, c.mMinor, theFile), keseOK);
  theFile.Rewind();
  KDCPDefenseCommander theLoaded(&C(1));
  ASSERT_EQ(theLoaded.Restore(c.mMajor, c.mMinor, theFile), keseOK);
  // Nothing may be left over: reading has to skip exactly the fields that writing left out for the
  // same version, or the fields after them would be misread.
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  // The record names a package's owner by index and its town by a point, so the pointers can be
  // set only after the restore, once players and towns exist.
  ASSERT_EQ(theLoaded.RepairPointers(c.mMajor, c.mMinor), keseOK);
  EXPECT_TRUE(theLoaded.mEnabled);
  EXPECT_EQ(theLoaded.mNextUpdateTime, theCommander.mNextUpdateTime);
  EXPECT_EQ(theLoaded.mNextDefenceTime, theCommander.mNextDefenceTime);
  EXPECT_EQ(theLoaded.mNavalMaintenanceTime, 777);
  // Subgroup 9 belonged to the package without a town. Since that package saves only a flag, 9
  // reaches the loaded commander through the released list, behind 41 and 42.
  EXPECT_EQ(theLoaded.mReleasedUnits, (std::vector<int32_t>{41, 42, 9}));
  EXPECT_EQ(theLoaded.mShelterAlarms.size(), c.mAlarms ? 1u : 0u);
  EXPECT_EQ(theLoaded.mRushCheckTime, c.mRushTime ? -1 : 0);
  // Without a stored rush time the default of 0 stays, so the window counts as open even though it
  // was closed when saved.
  EXPECT_EQ(theLoaded.IsRushWindowOpen(), !c.mRushTime);
  ASSERT_EQ(theLoaded.mAidPackages.size(), 1u);
  const KDCPMilitaryAidPackage& p = *theLoaded.mAidPackages.at(5);
  EXPECT_EQ(p.mSubGroupIDs, (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(p.GetOwner(), &C(1));
  EXPECT_FLOAT_EQ(p.GetThreat(), 1.5f);
  EXPECT_EQ(p.mState, 2);
  EXPECT_EQ(p.mExpiryTime, 123456u);
}

// The pairs sit on the two version limits: alarms appear from 1.183 and the rush time from 2.19.
INSTANTIATE_TEST_SUITE_P(Versions, KDCPDefenseRecord,
                         ::testing::Values(KDVersionCase{1, 182, false, false}, KDVersionCase{1, 183, true, false},
                                           KDVersionCase{2, 18, true, false}, KDVersionCase{2, 19, true, true},
                                           KDVersionCase{2, 25, true, true}));

TEST_F(KDCPDefenseCommanderTest, APackageIsFoundByItsSavedPointAfterALoad) {
  AddTown(C(2), 5, 20, 20);
  KDCPMilitaryAidPackage thePackage(&C(2), 5, 2.0f);
  FSMemoryFile theFile;
  ASSERT_EQ(thePackage.Persist(2, 25, theFile), keseOK);
  // The towns are rebuilt after a load and may get other ids.
  C(2).DeleteTowns();
  // The town at (40, 40) comes first in the list, so simply taking the first town would give 11.
  // Town 12 covers the tiles of the former town 5 and must be found although its id differs.
  AddTown(C(2), 11, 40, 40);
  AddTown(C(2), 12, 20, 20);
  theFile.Rewind();
  KDCPMilitaryAidPackage theLoaded;
  ASSERT_EQ(theLoaded.Restore(2, 25, theFile), keseOK);
  ASSERT_EQ(theLoaded.RepairPointers(2, 25), keseOK);
  EXPECT_EQ(theLoaded.GetOwner(), &C(2));
  EXPECT_EQ(theLoaded.GetTownID(), 12);
  EXPECT_TRUE(theLoaded.HasTown());
}

TEST_F(KDCPDefenseCommanderTest, AnOwnerIndexOutsideThePlayersLeavesNoTown) {
  // The indices are one below the first slot, one past the last of the four, and far beyond it.
  for (int32_t theIndex : {-1, 4, 200}) {
    FSMemoryFile theFile;
    // The record is written by hand: no subgroups, the point (20, 20), then the owner index under
    // test.
    for (int32_t v : {0, 20, 20, theIndex}) ASSERT_EQ(theFile.Write(v), keseOK);
    ASSERT_EQ(theFile.Write(1.0f), keseOK);
    for (int32_t v : {5, 0, 0, -1, 0}) ASSERT_EQ(theFile.Write(v), keseOK);
    theFile.Rewind();
    KDCPMilitaryAidPackage theLoaded;
    // A bad owner index does not fail the reading. It only leaves the package without an owner and
    // a town once the pointers are repaired.
    ASSERT_EQ(theLoaded.Restore(2, 25, theFile), keseOK);
    ASSERT_EQ(theLoaded.RepairPointers(2, 25), keseOK);
    EXPECT_EQ(theLoaded.GetOwner(), nullptr) << theIndex;
    EXPECT_EQ(theLoaded.GetTownID(), 0);
    EXPECT_FALSE(theLoaded.HasTown());
  }
}

struct KDCountCase {
  const char* mName;
  size_t mField;     ///< which int32 of the record takes the count
  int32_t mCount;
};

class KDCPDefenseCounts : public KDCPDefenseCommanderTest, public ::testing::WithParamInterface<KDCountCase> {};

TEST_P(KDCPDefenseCounts, ACountTheFileCannotHoldFailsTheRecord) {
  // Next update, enabled, no packages, next defence, no released units,
  // naval time, no alarms, rush time; then the count is replaced.
  const KDCountCase& c = GetParam();
  // Entry 1 counts the packages, 3 the released units and 5 the alarms. These are the positions
  // that mField may name.
  std::vector<int32_t> theFields = {1000, 0, 2000, 0, 3000, 0, 0};
  theFields[c.mField] = c.mCount;
  FSMemoryFile theFile;
  ASSERT_EQ(theFile.Write(theFields[0]), keseOK);
  // The enabled flag is a single byte between the first and second int32, so it is written apart
  // and has no place in theFields.
  ASSERT_EQ(theFile.Write(uint8_t{1}), keseOK);
  for (size_t i = 1; i < theFields.size(); ++i) ASSERT_EQ(theFile.Write(theFields[i]), keseOK);
  theFile.Rewind();
  KDCPDefenseCommander theLoaded(&C(1));
  // Each count is more than the remaining bytes can hold, or negative. With 2 alarms only the four
  // bytes of the rush time follow; with 1000000 released units only twelve bytes do.
  EXPECT_NE(theLoaded.Restore(2, 25, theFile), keseOK);
  EXPECT_TRUE(theLoaded.mAidPackages.empty());
  EXPECT_TRUE(theLoaded.mShelterAlarms.empty());
  EXPECT_TRUE(theLoaded.mReleasedUnits.empty());
}

// The largest int32 and the negative counts must be refused before they are used as a size, since
// a negative number turned into an unsigned size becomes huge.
INSTANTIATE_TEST_SUITE_P(Counts, KDCPDefenseCounts,
                         ::testing::Values(KDCountCase{"Packages", 1, 0x7FFFFFFF}, KDCountCase{"NegativePackages", 1, -1},
                                           KDCountCase{"Released", 3, 1000000}, KDCountCase{"Alarms", 5, 2},
                                           KDCountCase{"NegativeAlarms", 5, -3}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPDefenseCommanderTest, APackagesSubgroupCountPastTheFileFails) {
  FSMemoryFile theFile;
  // The count promises 100000 ids, or 400000 bytes, but only two ids follow. The restore must fail
  // and must not keep even those two.
  for (int32_t v : {100000, 1, 2}) ASSERT_EQ(theFile.Write(v), keseOK);
  theFile.Rewind();
  KDCPMilitaryAidPackage theLoaded;
  EXPECT_NE(theLoaded.Restore(2, 25, theFile), keseOK);
  EXPECT_TRUE(theLoaded.mSubGroupIDs.empty());
}

}  // namespace

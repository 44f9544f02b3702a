// A player's no-build zones, its records of units that left the map and
// its queued unit state changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// A scenario area over a rectangle of tiles.
std::unique_ptr<KDSMArea> MakeBoxArea(float inX0, float inY0, float inX1, float inY1) {
  auto theArea = std::make_unique<KDSMArea>();
  // The rectangle takes the high y first, then low x, high x and low y, so the arguments are
  // reordered here; passed straight through, x and y would be mixed up.
  theArea->SetRectangle(KDSMRectangle{inY1, inX0, inX1, inY0});
  return theArea;
}

/// A scenario object whose class filter names one class (0: none).
std::unique_ptr<KDSMObject> MakeClassObject(int32_t inClassID) {
  auto theObject = std::make_unique<KDSMObject>(UWideString("o"));
  theObject->mClassID = inClassID;
  return theObject;
}

// Gives the player's zone calls a scenario to work on. Zones name areas and objects by their index
// in the manager's lists, so the order of the entries pushed in SetUp is part of the expected
// results.
class KDUnitRecordsTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    auto* theScenario = new KDScenarioManager();
    // Areas 0 and 1 overlap at (5, 5); area 2 is far off. The manager's own
    // entries make way for the test's.
    theScenario->mAreas.clear();
    theScenario->mObjects.clear();
    theScenario->mAreas.push_back(MakeBoxArea(0, 0, 5, 5));
    theScenario->mAreas.push_back(MakeBoxArea(5, 5, 9, 9));
    theScenario->mAreas.push_back(MakeBoxArea(12, 12, 15, 15));
    // Object 5 describes class 40, object 7 class 41; object 0 is unused.
    // The objects' class filters look their classes up in the class table.
    KDRegisterUnitClass(MakeClass(40, 5));
    KDRegisterUnitClass(MakeClass(41, 5));
    // Eight entries make indices 5 and 7 valid. The fillers carry -1, so a listing zone can match
    // through classes 40 and 41 alone.
    for (int32_t i = 0; i < 8; ++i) theScenario->mObjects.push_back(MakeClassObject(i == 5 ? 40 : i == 7 ? 41 : -1));
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theScenario);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the scenario, then the two classes its filters look
    // up, and the base fixture last.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    KDReleaseUnitClass(40);
    KDReleaseUnitClass(41);
    KDUnitMapFixture::TearDown();
  }
};

// ------------------------------------------------------- no-build zones
struct ZoneCase {
  const char* mName;
  std::vector<std::pair<int32_t, int32_t>> mAdded;    ///< (area, object)
  std::vector<std::pair<int32_t, int32_t>> mRemoved;
  int32_t mClassID;
  float mX, mY;
  bool mBlocked;
};

class KDNoBuildZoneCases : public KDUnitRecordsTest, public ::testing::WithParamInterface<ZoneCase> {};

// Additions run first, then removals, then one question. With objects 5 and 7 listed for area 0,
// class 41 at (1, 1) is named by object 7 and blocked; class 99 is named by neither and may build.
TEST_P(KDNoBuildZoneCases, BlockWhatTheirListsName) {
  const ZoneCase& c = GetParam();
  for (const auto& [theArea, theObject] : c.mAdded) mOwner->AddNoBuildZone(theArea, theObject);
  for (const auto& [theArea, theObject] : c.mRemoved) mOwner->RemoveNoBuildZone(theArea, theObject);
  EXPECT_EQ(mOwner->IsInNoBuildZone(c.mClassID, c.mX, c.mY), c.mBlocked) << c.mName;
}

// In the overlap case (5, 5) lies in areas 0 and 1. The zone on area 0 lists class 41, which does
// not match 40, so the search has to go on to the zone on area 1. Area 9 is past the end of the
// three areas, and (13, 13) lies in area 2, which gets no zone here.
INSTANTIATE_TEST_SUITE_P(
    Zones, KDNoBuildZoneCases,
    ::testing::Values(
        ZoneCase{"an object added to a zone that blocks all still blocks all", {{0, 0}, {0, 5}}, {}, 41, 1, 1, true},
        ZoneCase{"object 0 added to a listing zone blocks all", {{0, 5}, {0, 7}, {0, 0}}, {}, 99, 1, 1, true},
        ZoneCase{"a listing zone blocks the classes its objects name", {{0, 5}, {0, 7}}, {}, 41, 1, 1, true},
        ZoneCase{"a listing zone lets other classes build", {{0, 5}, {0, 7}}, {}, 99, 1, 1, false},
        ZoneCase{"removing the only object frees the area", {{0, 5}}, {{0, 5}}, 0, 1, 1, false},
        ZoneCase{"removing an unlisted object changes nothing", {{0, 5}}, {{0, 7}}, 40, 1, 1, true},
        ZoneCase{"object 0 removes the zone", {{0, 0}}, {{0, 0}}, 40, 1, 1, false},
        ZoneCase{"either of two overlapping zones blocks", {{0, 7}, {1, 5}}, {}, 40, 5, 5, true},
        ZoneCase{"a zone whose area is gone never blocks", {{9, 0}}, {}, 0, 1, 1, false},
        ZoneCase{"class 0 is blocked inside any zone", {{1, 5}}, {}, 0, 6, 6, true},
        ZoneCase{"outside every zone nothing is blocked", {{0, 0}, {1, 0}}, {}, 0, 13, 13, false}),
    [](const auto& inInfo) {
      // GoogleTest wants parameter names of letters, digits and underscores, without duplicates,
      // so two descriptions must still differ after the replacement. The cast keeps a negative
      // char out of std::isalnum, where it would be undefined behaviour.
      std::string theName = inInfo.param.mName;
      for (char& c : theName) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return theName;
    });

// ------------------------------------------------------ units off the map
TEST_F(KDUnitRecordsTest, TheNewerOfTwoRecordsIsFoundAndRemovedFirst) {
  KDUnitClass* theClass = MakeClass(40, 5);
  KDComplexUnit* theUnit = MakePlaced(theClass, 3, 4);
  // A record takes its time from the simulation clock, so moving the clock between the calls tells
  // two records of one unit apart.
  gSimulationSeam.mGameTime = 1000;
  mOwner->RecordUnitOffMap(theUnit);
  gSimulationSeam.mGameTime = 2000;
  mOwner->RecordUnitOffMap(theUnit);
  mOwner->RecordUnitOffMap(nullptr);
  EXPECT_EQ(mOwner->mUnitsOffMap.size(), 2u);
  EXPECT_EQ(mOwner->FindUnitOffMapInfo(0), nullptr);
  ASSERT_NE(mOwner->FindUnitOffMapInfo(theUnit->mUnitID), nullptr);
  EXPECT_EQ(mOwner->FindUnitOffMapInfo(theUnit->mUnitID)->mTime, 2000);
  // One call takes one record, the newer of 2000; the older of 1000 stays and becomes the answer.
  mOwner->RemoveUnitOffMapInfo(theUnit->mUnitID);
  ASSERT_EQ(mOwner->mUnitsOffMap.size(), 1u);
  EXPECT_EQ(mOwner->FindUnitOffMapInfo(theUnit->mUnitID)->mTime, 1000);
}

TEST_F(KDUnitRecordsTest, ARecordOfAUnitGoneSinceTheSaveIsNullAfterRepair) {
  KDUnitClass* theClass = MakeClass(40, 5);
  KDComplexUnit* theUnit = MakePlaced(theClass, 3, 4);
  gWorld.mNumberOfPlayers = 3;
  mOwner->AddUnit(theUnit, false);
  KDWUnitsOffMapInfo theRecord(theUnit, 500);
  theRecord.mSpare = 9;
  FSMemoryFile theFile;
  ASSERT_EQ(theRecord.Persist(theFile), keseOK);
  // Both passes read the same saved bytes. The pass with the lost id has to come last, because the
  // unit's id is not put back afterwards.
  for (const bool theGone : {false, true}) {
    theFile.Rewind();
    KDWUnitsOffMapInfo theRead;
    ASSERT_EQ(theRead.Restore(theFile), keseOK);
    EXPECT_EQ(theRead.mSpare, 9);
    EXPECT_EQ(theRead.mTime, 500);
    if (theGone) theUnit->mUnitID = 0x0FFFFFF0u;  // the world no longer knows the saved id
    theRead.RepairPointers();
    EXPECT_EQ(theRead.GetUnit(), theGone ? nullptr : theUnit) << theGone;
  }
  gWorld.mNumberOfPlayers = 0;
}

// -------------------------------------------------------- state changes
struct StateChangeCase {
  // Kind 1 hands over an action and a goal, kind 2 sets mGoalFlagB, kind 3 goes through even for a
  // dead unit, and kind 4 is refused here alive or dead.
  int32_t mKind;
  bool mAlive;
  bool mApplied;
};

class KDStateChangeCases : public KDUnitRecordsTest, public ::testing::WithParamInterface<StateChangeCase> {};

TEST_P(KDStateChangeCases, DeadUnitsTakeNoActionOrMark) {
  const StateChangeCase& c = GetParam();
  KDUnitClass* theClass = MakeClass(40, 5);
  KDComplexUnit* theUnit = MakePlaced(theClass, 3, 4);
  mOwner->mComputerPlayer = reinterpret_cast<KDComputerPlayer*>(mOwner);  // only its presence is read
  // Differs from the 9100 in the change, so a refused kind 1 shows by the old value still
  // standing.
  theUnit->mActionID = 9000;
  if (!c.mAlive) theUnit->mHitPoints = 0;
  KDPUnitStateChange theChange(c.mKind, theUnit, 9100, 0,
                               std::make_unique<KDUGLocation>(GE3DPoint{6.0f, 6.0f, 0.0f}, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0));
  EXPECT_EQ(theChange.Apply(*mOwner), c.mApplied) << c.mKind;
  if (c.mKind == 1 && !c.mApplied) EXPECT_EQ(theUnit->mActionID, 9000);
  if (c.mKind == 2) EXPECT_EQ(theUnit->mGoalFlagB, c.mApplied ? 1 : 0);
  // A goal that was not handed to the unit stays the record's to delete.
  EXPECT_EQ(theChange.GetGoal() != nullptr, !(c.mKind == 1 && c.mApplied));
  // The pointer has the wrong type behind it, so it must be gone before later code could follow
  // it.
  mOwner->mComputerPlayer = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Kinds, KDStateChangeCases,
                         ::testing::Values(StateChangeCase{1, true, true}, StateChangeCase{1, false, false},
                                           StateChangeCase{2, true, true}, StateChangeCase{2, false, false},
                                           StateChangeCase{3, false, true}, StateChangeCase{4, true, false},
                                           StateChangeCase{4, false, false}));

TEST_F(KDUnitRecordsTest, CopiesOwnTheirGoalsAndTheQueueEmptiesOnApply) {
  KDUnitClass* theClass = MakeClass(40, 5);
  KDComplexUnit* theUnit = MakePlaced(theClass, 3, 4);
  KDPUnitStateChange theChange(1, theUnit, 0, 0,
                               std::make_unique<KDUGLocation>(GE3DPoint{6.0f, 6.0f, 0.0f}, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0));
  // Counted once theChange exists, so its own hold on the unit is in the baseline: n here, n + 1
  // with the copy, n again after the scope. That also shows the assignment gave back the reference
  // it replaced.
  const int32_t theReferences = theUnit->GetReferenceCount();
  {
    KDPUnitStateChange theCopy(theChange);
    ASSERT_NE(theCopy.GetGoal(), nullptr);
    EXPECT_NE(theCopy.GetGoal(), theChange.GetGoal());
    EXPECT_EQ(theUnit->GetReferenceCount(), theReferences + 1);
    theCopy = theChange;
    EXPECT_NE(theCopy.GetGoal(), theChange.GetGoal());
  }
  EXPECT_EQ(theUnit->GetReferenceCount(), theReferences);
  // Action 0 is refused: the record is dropped with its goal unapplied.
  mOwner->AddUnitStateChange(theChange);
  mOwner->AddStateChangeForUnit(theUnit);
  mOwner->ApplyUnitStateChanges();
  EXPECT_TRUE(mOwner->mUnitStateChanges.empty());
  EXPECT_EQ(theUnit->GetReferenceCount(), theReferences);
}

}  // namespace

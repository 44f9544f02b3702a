// The unit-gathering screens over the computer player's unit lists, the
// rectangle gathering over the map's unit grid and the citizen surplus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "tests/kadrel/units/KDUnitMapFixture.h"

namespace {

// Gather screens are passed over the unit lists of the training manager, which offers them
// classes, units and pending counts and lets them keep totals. The rectangle gathering reads the
// map's unit grid instead, and the citizen surplus reads the player itself. Own therefore lists a
// unit in the player, on the map and in the training manager, while MakePlaced serves the grid
// test alone. The global class table and the world's player slot are shared with other tests, so
// TearDown empties them again.
class KDCPGather : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(64, 4);
    mComputer = new KDComputerPlayer(UWideString("computer"), 3);
    gWorld.mPlayers[3] = mComputer;
    gWorld.mNumberOfPlayers = 4;
  }
  void TearDown() override {
    // A slot is emptied only while it still holds this test's class, so an entry put there by
    // someone else survives.
    for (KDUnitClass* theClass : mClasses) {
      if (gUnitClasses[static_cast<size_t>(theClass->mClassID)] == theClass)
        gUnitClasses[static_cast<size_t>(theClass->mClassID)] = nullptr;
    }
    // The world lets go of the player before it is deleted, so it never holds a dangling pointer.
    gWorld.mPlayers[3] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    delete mComputer;
    KDUnitMapFixture::TearDown();
  }
  /// A unit of the computer player, registered and listed as a new unit is;
  /// its class is one of the game's classes.
  KDComplexUnit* Own(KDUnitClass* inClass, int32_t inX, int32_t inY) {
    gUnitClasses[static_cast<size_t>(inClass->mClassID)] = inClass;
    KDComplexUnit* const theUnit = MakeUnit(inClass, static_cast<float>(inX), static_cast<float>(inY), mComputer);
    // The qualified name calls the base player's version, not an override. The managers are thus
    // not told here, and the training manager gets the unit by hand below.
    mComputer->KDPlayer::AddUnit(theUnit, false);
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    Place(theUnit);
    mComputer->mCivilizationManager->mTrainingManager->AddUnit(theUnit);
    return theUnit;
  }
  KDCPTrainingManager& T() { return *mComputer->mCivilizationManager->mTrainingManager; }

  KDComputerPlayer* mComputer = nullptr;
};

// Here mEach becomes the screen's last constructor argument, mWonder is written into the screen,
// and mCount is the total expected.
struct ShelterCase {
  const char* mName;
  bool mEach;
  bool mWonder;
  int32_t mCount;
};
class KDCPCitizenShelter : public KDCPGather, public ::testing::WithParamInterface<ShelterCase> {};
TEST_P(KDCPCitizenShelter, ACitizenInAFlagZeroBuildingCountsOnlyInAWholeListWithoutAWonder) {
  KDUnitClass* const theCitizen = MakeClass(121, 6);
  KDUnitClass* const theShelter = MakeClass(130, 2);
  theShelter->mFlags.Set(0);
  KDComplexUnit* const theHouse = Own(theShelter, 20, 20);
  Own(theCitizen, 5, 5);
  KDComplexUnit* const theInside = Own(theCitizen, 20, 20);
  // The container is set directly, without a loading order. It is cleared again after the screen
  // has run, so teardown finds no unit inside another.
  theInside->mContainer = theHouse;
  KDCPUGatherCitizenUnitsCount theScreen(mComputer, true, false, GetParam().mEach);
  theScreen.mPlayerHasWonder = GetParam().mWonder;
  T().ApplyGatherScreen(theScreen);
  theInside->mContainer = nullptr;
  EXPECT_EQ(theScreen.mCount, GetParam().mCount);
  EXPECT_EQ(theScreen.mPendingCount, 0);
}
// There are two citizens, one of them sheltered. One by one, the sheltered one is left out and 1
// remains; a whole list is added by its size, giving 2, unless the player has a wonder.
INSTANTIATE_TEST_SUITE_P(Cases, KDCPCitizenShelter,
                         ::testing::Values(ShelterCase{"OneByOne", true, false, 1},
                                           ShelterCase{"WholeListWithoutWonder", false, false, 2},
                                           ShelterCase{"WholeListWithWonder", false, true, 1}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPGather, AScreenWithBothGatherFlagsClearIsOfferedNothing) {
  KDUnitClass* const theCitizen = MakeClass(121, 6);
  Own(theCitizen, 5, 5);
  // The second and third arguments are the two gather flags. With both off, the citizen that
  // exists is not even offered, so both totals stay 0.
  KDCPUGatherCitizenUnitsCount theScreen(mComputer, false, false, false);
  T().ApplyGatherScreen(theScreen);
  EXPECT_EQ(theScreen.mCount + theScreen.mPendingCount, 0);
  KDCPUMGatherUnitsScreenBase theBase(true, true, false);
  // The base screen refuses a null unit or class but accepts a class whose list is empty. It then
  // adds the list's size, 0, to one total and the pending 4 to the other.
  EXPECT_FALSE(theBase.ScreenUnit(nullptr));
  EXPECT_FALSE(theBase.ScreenUnitClass(nullptr, nullptr));
  EXPECT_FALSE(theBase.ScreenPendingUnits(nullptr, KDCPPendingUnitCount{121, 4, 0, 0}));
  const std::vector<KDUnit*> theEmpty;
  EXPECT_TRUE(theBase.ScreenUnitClass(theCitizen, &theEmpty));
  EXPECT_TRUE(theBase.ScreenPendingUnits(theCitizen, KDCPPendingUnitCount{121, 4, 0, 0}));
  EXPECT_EQ(theBase.mCount, 0);
  EXPECT_EQ(theBase.mPendingCount, 4);
}

TEST_F(KDCPGather, TheMostPopularClassKeepsTheFirstOfEqualCounts) {
  // Builds a class with attack, speed and the military mark, so that the classes differ only in id
  // and domain.
  const auto Armed = [this](int32_t inID, uint8_t inDomain) {
    KDUnitClass* const c = MakeClass(inID, 1);
    c->mBaseAttack = 5;
    c->mMaxVelocity = 2.0f;
    c->mPlayerValues.mMilitary = true;
    c->mMovementDomain = inDomain;
    return c;
  };
  KDUnitClass* const theFirst = Armed(200, kkdmdLand);
  KDUnitClass* const theSecond = Armed(201, kkdmdLand);
  KDUnitClass* const theShips = Armed(202, kkdmdWater);
  for (int32_t i = 0; i < 2; ++i) {
    Own(theFirst, 5 + i, 5);
    Own(theSecond, 5 + i, 9);
  }
  for (int32_t i = 0; i < 3; ++i) Own(theShips, 5 + i, 30);
  KDCPUGatherMostPopularUnitsCount theScreen(mComputer, true, false);
  theScreen.Reset();
  // This must follow Reset, which turns the sea domain on again; the second pass below relies on
  // that.
  theScreen.mSea = false;
  T().ApplyGatherScreen(theScreen);
  // Classes 200 and 201 both have two units, and an equal count does not replace the first. The
  // three ships would win but are not wanted in this pass.
  EXPECT_EQ(theScreen.mBestClassID, 200);
  EXPECT_EQ(theScreen.mBestCount, 2);
  EXPECT_EQ(theScreen.mBestList.size(), 2u);
  // A strictly larger count wins once its domain is wanted.
  theScreen.Reset();
  T().ApplyGatherScreen(theScreen);
  // After the second Reset the ships take part, and their 3 beats 2.
  EXPECT_EQ(theScreen.mBestClassID, 202);
}

TEST_F(KDCPGather, ALargeBuildingOverlappingTheRectangleIsGatheredOnce) {
  KDUnitClass* const theLarge = MakeClass(130, 2);
  theLarge->mFootprintSize = 3;
  // Its anchor lies one tile left of the rectangle; it is listed in every
  // cell its footprint touches.
  KDComplexUnit* const theBuilding = MakePlaced(theLarge, 9, 12);
  // This unit stands in the same column as the building's anchor but does not reach the rectangle,
  // so the building is found by its footprint and not by a loose edge.
  KDComplexUnit* const theOutside = MakePlaced(MakeClass(131, 1), 9, 13);
  KDComplexUnit* const theInside = MakePlaced(MakeClass(132, 1), 12, 12);
  const auto Everyone = [](const KDUnit&) { return true; };
  std::vector<KDUnit*> theUnits;
  KDGatherUnitsInRectangle(10, 10, 14, 14, theUnits, Everyone, true);
  // The exact size matters: a building added once per cell would raise it above two, and the
  // searches below would not notice.
  ASSERT_EQ(theUnits.size(), 2u);
  EXPECT_NE(std::find(theUnits.begin(), theUnits.end(), theBuilding), theUnits.end());
  EXPECT_NE(std::find(theUnits.begin(), theUnits.end(), theInside), theUnits.end());
  EXPECT_EQ(std::find(theUnits.begin(), theUnits.end(), theOutside), theUnits.end());
  // Off the grid nothing is visited.
  std::vector<KDUnit*> theNone;
  EXPECT_EQ(KDGatherUnitsInRectangle(-40, -40, -30, -30, theNone, Everyone, true), 0u);
}

TEST_F(KDCPGather, WithoutAPopulationLimitTheSurplusIsZero) {
  Own(MakeClass(121, 6), 5, 5);
  // The case rests on this: the player has no population limit, though it does own a citizen.
  ASSERT_LE(mComputer->GetPopulationLimit(false), 0);
  // Both results start at 1, so the zeros below show that the function writes them even when it
  // has nothing to work out.
  float theRatio = 1.0f;
  int32_t theCurrent = 1;
  EXPECT_EQ(KDCitizenSurplus(*mComputer, theRatio, theCurrent), 0);
  EXPECT_EQ(theRatio, 0.0f);
  EXPECT_EQ(theCurrent, 0);
}

}  // namespace

// End to end, in a 64 x 64 game with a lake, run by ticks alone: a ship
// ordered across the lake sails there on the water plane, bobbing no deeper
// than its draught. A second run gives the same checksum at every tick. The
// sample transport ship, with its record's movement values, sails round an
// island in the lake at a sailing pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kadrel/units/KDUGLocation.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "tests/kadrel/physics/KDScriptedGameFixture.h"

namespace kdnavalgame {

constexpr int32_t kNavalGameSide = 65;  ///< 64 tiles a side
constexpr int32_t kNavalGameShipClassID = 1165;
constexpr int32_t kNavalGameMostTicks = 1200;
constexpr float kNavalGameDraught = 0.1f;
const GE3DPoint kNavalGameShipAt{30.0f, 14.0f, 0.0f};
const GE3DPoint kNavalGameShipTarget{34.0f, 48.0f, 0.0f};

/// The lake: columns 20 to 44, rows 8 to 56.
bool InLake(int32_t inX, int32_t inY) { return inX >= 20 && inX <= 44 && inY >= 8 && inY <= 56; }

struct NavalGameResult {
  std::vector<uint32_t> mChecksums;
  GE3DPoint mShipEnd;
  float mLowestShip = 0.0f, mHighestShip = 0.0f;
};

class KDNavalGameTest : public KDScriptedGameFixture {
 protected:
  NavalGameResult Play() {
    NavalGameResult theResult;
    StartDrawnGame(kNavalGameSide, [](int32_t x, int32_t y) { return InLake(x, y) ? '~' : '.'; });
    KDUnitClass* theShipClass = MakeScriptedClass(kNavalGameShipClassID, 4, "Ship", {"Common.tai", "Soldier.tai"});
    // The ship sails water only.
    theShipClass->mTerrainPassable.fill(0);
    theShipClass->mTerrainPassable[kRTSTerrainWater] = 1;
    theShipClass->mMovementDomain = kkdmdWater;
    mUpgrades.back()->mFlagWord = 1u << kRTSTerrainWater;
    theShipClass->mBobAmplitude = 0.05f;
    theShipClass->mBobDraught = kNavalGameDraught;

    KDComplexUnit* theShip = Make(theShipClass, kNavalGameShipAt, mOwner);
    mChecksums.clear();
    Tick();
    mOwner->AddUnitStateChange(KDPUnitStateChange(1, theShip, kkdaidPrepareToMove, 0,
        std::make_unique<KDUGLocation>(kNavalGameShipTarget, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0)));
    theResult.mLowestShip = theResult.mHighestShip = theShip->GetPosition().z;
    for (int32_t i = 0; i < kNavalGameMostTicks; ++i) {
      Tick();
      const float theHeight = theShip->GetPosition().z;
      theResult.mLowestShip = std::min(theResult.mLowestShip, theHeight);
      theResult.mHighestShip = std::max(theResult.mHighestShip, theHeight);
    }
    theResult.mShipEnd = theShip->GetPosition();
    theResult.mChecksums = mChecksums;
    return theResult;
  }
};

TEST_F(KDNavalGameTest, AShipSailsAcrossTheLakeTheSameWayTwice) {
  const NavalGameResult theFirst = Play();
  EXPECT_LT(std::hypot(theFirst.mShipEnd.x - kNavalGameShipTarget.x, theFirst.mShipEnd.y - kNavalGameShipTarget.y), 1.5f);
  EXPECT_LE(theFirst.mHighestShip, 0.0f) << "on the water plane";
  EXPECT_LT(theFirst.mLowestShip, 0.0f) << "it bobs";
  EXPECT_GE(theFirst.mLowestShip, -kNavalGameDraught - 1e-4f) << "dipping no deeper than its draught";

  RestartFixture();
  const NavalGameResult theSecond = Play();
  EXPECT_EQ(theFirst.mChecksums, theSecond.mChecksums);
}

// ------------------------------------------------ the sample transport ship

/// The movement values of one record of the sample object table, by the
/// record's class id; a field the record leaves out reads 0.
std::map<std::string, float> SampleObjectRecord(int32_t inClassID) {
  std::ifstream theStream(std::string(ORVANE_SOURCE_DIR) + "/data/db/dbobjects.txt");
  std::map<std::string, float> theRecord, theFound;
  std::string theLine;
  const auto Flush = [&] {
    if (theRecord.count("ClassID") != 0 && static_cast<int32_t>(theRecord["ClassID"]) == inClassID) theFound = theRecord;
    theRecord.clear();
  };
  while (std::getline(theStream, theLine)) {
    if (theLine.rfind("[record]", 0) == 0) Flush();
    const size_t theEquals = theLine.find(" = ");
    if (theLine.empty() || theLine[0] == '#' || theEquals == std::string::npos) continue;
    char* theEnd = nullptr;
    const float theValue = std::strtof(theLine.c_str() + theEquals + 3, &theEnd);
    if (theEnd != theLine.c_str() + theEquals + 3) theRecord[theLine.substr(0, theEquals)] = theValue;
  }
  Flush();
  return theFound;
}

/// A lake with an island in it: columns 8 to 56, rows 6 to 58 are water
/// but for the land of columns 24 to 40, rows 26 to 38.
bool InIslandLake(int32_t inX, int32_t inY) {
  const bool theLake = inX >= 8 && inX <= 56 && inY >= 6 && inY <= 58;
  const bool theIsland = inX >= 24 && inX <= 40 && inY >= 26 && inY <= 38;
  return theLake && !theIsland;
}

struct ShipCourse {
  const char* mName;
  GE3DPoint mFrom, mTo;
  float mCourseLength;  ///< tiles, the way round the island
};

class KDSampleShipCourseTest : public KDScriptedGameFixture, public ::testing::WithParamInterface<ShipCourse> {};

// The sample transport ship, with the movement values of its record, sails
// a course of one-tile waypoints round the island at a sailing pace: it
// passes each waypoint once on its tile instead of circling it until it
// stands on its very point, and stops at the end of the course.
TEST_P(KDSampleShipCourseTest, TheSampleTransportShipSailsRoundTheIslandWithoutCirclingItsWaypoints) {
  const ShipCourse& theCourse = GetParam();
  const std::map<std::string, float> theRecord = SampleObjectRecord(874);
  ASSERT_FALSE(theRecord.empty()) << "the sample data holds the transport ship";
  StartDrawnGame(65, [](int32_t x, int32_t y) { return InIslandLake(x, y) ? '~' : '.'; });
  KDUnitClass* theShipClass = MakeScriptedClass(1166, static_cast<int32_t>(theRecord.at("Kind")), "Transport",
                                                {"Common.tai", "Transport.tai"});
  theShipClass->mTerrainPassable.fill(0);
  theShipClass->mTerrainPassable[kRTSTerrainWater] = 1;
  theShipClass->mMovementDomain = kkdmdWater;
  const auto Field = [&theRecord](const char* inName) {
    const auto theFound = theRecord.find(inName);
    return theFound != theRecord.end() ? theFound->second : 0.0f;
  };
  theShipClass->mExtent[4] = Field("Extent524");
  theShipClass->mMaxVelocity = Field("MaxVelocity");
  KDUnitClassUpgrade& theUpgrade = *mUpgrades.back();
  theUpgrade.mFlagWord = 1u << kRTSTerrainWater;
  theUpgrade.mSpeed = Field("MaxVelocity");
  theUpgrade.mAcceleration = Field("BaseAcceleration");
  theUpgrade.mInverseAcceleration = 1.0f / theUpgrade.mAcceleration;
  theUpgrade.mAngularAcceleration = Field("AngularAcceleration");
  theUpgrade.mInverseAngularAcceleration = 1.0f / theUpgrade.mAngularAcceleration;
  theUpgrade.mMaxAngularVelocity = Field("MaxAngularVelocity");
  ASSERT_GT(theUpgrade.mSpeed, 0.0f);

  KDComplexUnit* theShip = Make(theShipClass, theCourse.mFrom, mOwner);
  ASSERT_NE(theShip, nullptr);
  Tick();
  mOwner->AddUnitStateChange(KDPUnitStateChange(1, theShip, kkdaidPrepareToMove, 0,
      std::make_unique<KDUGLocation>(theCourse.mTo, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0)));
  const uint32_t theStart = KDGetGameClock();
  bool theAshore = false;
  const bool theArrived = TickUntil(
      [&] {
        const GE3DPoint theAt = theShip->GetPosition();
        theAshore = theAshore || !InIslandLake(KDRoundHalfUp(theAt.x), KDRoundHalfUp(theAt.y));
        return theShip->mWaypoints.empty() && theShip->mVelocity == 0.0f &&
               std::hypot(theAt.x - theCourse.mTo.x, theAt.y - theCourse.mTo.y) < 1.5f;
      },
      6000);
  const float theSeconds = static_cast<float>(KDGetGameClock() - theStart) / 1000.0f;
  ASSERT_TRUE(theArrived) << "still at " << theShip->GetPosition().x << ", " << theShip->GetPosition().y << " after "
                          << theSeconds << " s";
  EXPECT_FALSE(theAshore) << "it kept to the water";
  // Circling each waypoint until it stood on its very point, the ship made
  // about a third of a tile a second over these courses; sailing on through
  // its waypoints it keeps well above that, turns and stops included.
  constexpr float kLeastPace = 0.45f;  ///< tiles a second
  EXPECT_LT(theSeconds, theCourse.mCourseLength / kLeastPace);
}

INSTANTIATE_TEST_SUITE_P(
    Courses, KDSampleShipCourseTest,
    ::testing::Values(ShipCourse{"NorthToSouthPastTheIsland", {32.0f, 14.0f, 0.0f}, {32.0f, 50.0f, 0.0f}, 44.0f},
                      ShipCourse{"WestToEastPastTheIsland", {14.0f, 32.0f, 0.0f}, {50.0f, 32.0f, 0.0f}, 44.0f}),
    [](const ::testing::TestParamInfo<ShipCourse>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace kdnavalgame

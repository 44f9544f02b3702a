// End to end, in a 64 x 64 game with a lake, run by ticks alone: a ship
// ordered across the lake sails there on the water plane, bobbing no deeper
// than its draught. A second run gives the same checksum at every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kadrel/units/KDUGLocation.h"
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

}  // namespace kdnavalgame

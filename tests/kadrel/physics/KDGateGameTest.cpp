// End to end: a player's straight wall becomes a gate by the player's gate
// order; the gate opens for the player's soldier walking up to it, closes
// again once the soldier stands, and stays shut while an enemy soldier walks
// up to it. Ticks alone run the game; a second run gives the same checksum
// at every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "tests/kadrel/physics/KDScriptedGameFixture.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace {

constexpr int32_t kGateGameSide = 65;
constexpr int32_t kGateGameWallClass = 420;
constexpr int32_t kGateGameGateClass = 421;
constexpr int32_t kGateGameTech = 1421;
constexpr int32_t kGateGameSoldierClass = 120;
constexpr int32_t kGateGameMostTicks = 150;
constexpr int32_t kGateGameWallX = 32;
constexpr int32_t kGateGameY = 32;

struct GateGameVisit {
  const char* mName;
  bool mEnemy;
};

class KDGateGameTest : public KDScriptedGameFixture, public ::testing::WithParamInterface<GateGameVisit> {
 protected:
  void TearDown() override {
    gCommunications = nullptr;
    gWorld.mLocalPlayerIndex = -1;
    KDScriptedGameFixture::TearDown();
    KDReleaseUnitClass(kGateGameGateClass);
  }
  /// The gate body on the wall's middle tile, once the gate stands.
  static KDComplexUnit* GateBody() {
    const RTSTile* theTile = gWorld.mMap->GetTile(kGateGameWallX, kGateGameY);
    for (RTSTUnitList* n = theTile != nullptr ? theTile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
      auto* theUnit = dynamic_cast<KDUnit*>(n->mUnit);
      if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mKind == 25 && theUnit->mHitPoints > 0) {
        return theUnit->mComplexUnit;
      }
    }
    return nullptr;
  }

  std::vector<uint32_t> Play(const GateGameVisit& inVisit) {
    StartGame(kGateGameSide, [](int32_t, int32_t) { return false; });
    // This machine plays the owner; the enemy plays on another.
    mOwner->mCommID = 1;
    mEnemy->mCommID = 2;
    mMachine = std::make_unique<KDCommunications>(false);
    gCommunications = mMachine.get();
    gWorld.mLocalPlayerIndex = 1;
    KDUnitClass* theWallClass = MakeClass(kGateGameWallClass, 2);
    theWallClass->mFlags.Set(26);
    theWallClass->mFootprintSize = 1;
    KDUnitClass* theGateClass = MakeScriptedClass(kGateGameGateClass, 25, "Gate", {"Gate.tai"});
    theGateClass->mFlags.Set(26);
    theGateClass->mFootprintSize = 1;
    KDReleaseUnitClass(kGateGameGateClass);  // the first run's
    EXPECT_TRUE(KDRegisterUnitClass(theGateClass));
    KDUnitClass* theSoldierClass = MakeScriptedClass(kGateGameSoldierClass, 5, "Soldier", {"Common.tai", "Soldier.tai"});
    theSoldierClass->mMovementDomain |= kkdmdLand;
    theSoldierClass->mExtent[0] = 0.5f;
    KDTestGiveTree(mOwner);
    mTechData.clear();
    KDTestAddTechItem(mTechData, mOwner, kGateGameTech, kGateGameGateClass, {}, 0, 0);
    // The player's wall across the map, the soldier on its west side.
    for (int32_t y = 1; y < kGateGameSide - 2; ++y) {
      mUnits.push_back(theWallClass->CreateUnitAtTile(mOwner, kGateGameWallX, y, 0.0f)->mComplexUnit);
    }
    KDComplexUnit* theSoldier =
        Make(theSoldierClass, GE3DPoint{kGateGameWallX - 5.0f, static_cast<float>(kGateGameY), 0.0f}, inVisit.mEnemy ? mEnemy : mOwner);
    mChecksums.clear();
    do {
      Tick();
    } while (mTicksLeft != 0);
    // The gate order, as the player gives it, in the next turn.
    auto* theGateOrder = new KDMBuildGate(static_cast<float>(kGateGameWallX), static_cast<float>(kGateGameY), kGateGameTech, 2,
                                      mOwner->GetNumber());
    theGateOrder->mSource = mOwner->mCommID;
    QueueTurn(10, 4, {theGateOrder});
    mTicksLeft = 10;
    KDComplexUnit* theBody = nullptr;
    for (int32_t i = 0; i < 10 && theBody == nullptr; ++i) {
      Tick();
      theBody = GateBody();
    }
    EXPECT_NE(theBody, nullptr) << "the wall became a gate";
    if (theBody == nullptr) return mChecksums;
    // The fixture holds its own reference on each part until the game ends.
    for (int32_t k = 0; k < 5; ++k) {
      KDComplexUnit* const thePart = KDUCGate::GetPart(theBody, k);
      if (thePart == nullptr) continue;
      thePart->Reference();
      mUnits.push_back(thePart);
    }
    for (int32_t i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(theBody->mActionID, 15001) << "a new gate stands closed";
    KDPlayer* theCommander = inVisit.mEnemy ? mEnemy : mOwner;
    theCommander->AddUnitStateChange(KDPUnitStateChange(
        1, theSoldier, kkdaidPrepareToMove, 0,
        std::make_unique<KDUGLocation>(GE3DPoint{kGateGameWallX + 5.0f, static_cast<float>(kGateGameY), 0.0f}, 1, 1, 0, 0.0f, 0,
                                       0, 0, 0, 0)));
    mMostOpen = 0.0f;
    mClosestSquared = 1.0e9f;
    for (int32_t i = 0; i < kGateGameMostTicks; ++i) {
      Tick();
      mMostOpen = std::max(mMostOpen, theBody->mOpenAmount);
      mClosestSquared = std::min(mClosestSquared, theSoldier->DistanceSquaredTo(*theBody));
    }
    mFinalOpen = theBody->mOpenAmount;
    return mChecksums;
  }

  std::unique_ptr<KDCommunications> mMachine;
  std::deque<KDTechTreeNodeData> mTechData;
  float mMostOpen = 0.0f;
  float mFinalOpen = 0.0f;
  float mClosestSquared = 0.0f;  ///< the soldier's nearest approach to the gate body
};

TEST_P(KDGateGameTest, TheGateOpensForFriendsAndStaysShutToEnemiesTheSameWayTwice) {
  const GateGameVisit& theVisit = GetParam();
  const std::vector<uint32_t> theFirst = Play(theVisit);
  // Both soldiers walk up to the gate.
  EXPECT_LT(mClosestSquared, 1.5f);
  if (theVisit.mEnemy) {
    EXPECT_EQ(mMostOpen, 0.0f) << "the gate stayed shut";
  } else {
    EXPECT_EQ(mMostOpen, 1.0f) << "the gate opened";
    EXPECT_EQ(mFinalOpen, 0.0f) << "and closed once the soldier stood still";
  }
  RestartFixture();
  const std::vector<uint32_t> theSecond = Play(theVisit);
  EXPECT_EQ(theFirst, theSecond);
}

INSTANTIATE_TEST_SUITE_P(Games, KDGateGameTest, ::testing::Values(GateGameVisit{"OwnSoldier", false}, GateGameVisit{"EnemySoldier", true}),
                         [](const ::testing::TestParamInfo<GateGameVisit>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace

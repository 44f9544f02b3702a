// A fixture of the military tests: the economy fixture's computer player in
// slot 3 with a land soldier class, plain players to fight in slots 1 and
// 2, and the combat manager's parts at hand.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "tests/kadrel/computer_player/KDCPEconomyFixture.h"
#include "tests/kadrel/database/KDDatabaseTestSupport.h"
#include "tests/kadrel/player/KDCivilizationTestSupport.h"

class KDCPCombatFixture : public KDCPEconomyFixture {
 protected:
  void SetUp() override {
    KDCPEconomyFixture::SetUp();
    mSoldierClass = Kind(kSoldier, 5, {kBarracks});
    mSoldierClass->mMaxVelocity = 2.0f;
    mSoldierClass->mBaseAttack = 4;
    mSoldierClass->mMovementDomain = kkdmdLand;
    gSimulationSeam.mGameTime = 1000;
  }
  void TearDown() override {
    // The computer player's groups let go of their units before the units go.
    mComputer->mCombatManager.reset();
    if (mPowersLoaded) gCivPowersManager.Clear();
    for (const auto& [theSlot, theOriginal] : mReplaced) {
      delete gWorld.mPlayers[theSlot];
      gWorld.mPlayers[theSlot] = theOriginal;
    }
    KDCPEconomyFixture::TearDown();
  }
  /// The slot's plain player (a person, as far as the computer player can
  /// tell), or a computer player in its place with inComputer, toward which
  /// the computer player is hostile.
  KDPlayer* Enemy(uint32_t inSlot, bool inComputer = false) {
    if (inComputer) {
      mReplaced.emplace_back(inSlot, gWorld.GetKDPlayer(inSlot));
      gWorld.mPlayers[inSlot] = new KDComputerPlayer(UWideString("other"), inSlot);
    }
    mComputer->mStance[inSlot] = 1;
    return gWorld.GetKDPlayer(inSlot);
  }
  /// A fighting class the unit selector can have trained: moving in the
  /// domain, armed, usable for attack and defence, of the AI family.
  static void Soldierly(KDUnitClass* ioClass, uint8_t inDomain, int32_t inFamily) {
    ioClass->mMaxVelocity = 2.0f;
    ioClass->mBaseAttack = 4;
    ioClass->mMovementDomain = inDomain;
    ioClass->mFamily = inFamily;
    ioClass->mFlags.Set(5);
    ioClass->mFlags.Set(6);
  }
  /// The player as a running game has it when its groups recruit: the
  /// soldier class trained at a barracks class, room for 100 units (the
  /// base limit, no housing, no adjustment by difficulty), and neither set
  /// domain shares nor favourite classes.
  void ReadyToRecruit() {
    Kind(kBarracks, 2);
    Soldierly(mSoldierClass, kkdmdLand, 6);
    mComputer->mPopulationLimit = 100;
    mComputer->mUsesHousing = 0;
    mComputer->mIgnoreHumanPlayers = 1;
    mComputer->mMilitaryAirPercent = -1;
    mComputer->mMilitarySeaPercent = -1;
    mComputer->mMilitaryLandPercent = -1;
    mComputer->mLandFavorite = 0;
    mComputer->mSeaFavorite = 0;
    mComputer->mAirFavorite = 0;
  }
  KDCPCombatManager& M() { return *mComputer->mCombatManager; }
  KDCPAttackCommander& AC() { return *M().mAttackCommander; }
  KDComplexUnit* Soldier(int32_t inX = 10, int32_t inY = 10) { return Own(mSoldierClass, inX, inY); }
  std::vector<uint8_t> Save(const KDCPCombatManager& inManager) {
    FSMemoryFile theFile;
    EXPECT_EQ(inManager.Persist(2, 25, theFile), keseOK);
    return theFile.GetBytes();
  }

  /// The powers loaded (cleared again at tear-down), and the class given an
  /// available ability that the first power's technology leads to.
  void GiveAbility(KDUnitClass* ioClass, int32_t inAbility, std::initializer_list<KDCivPowerRecord> inPowers) {
    FSMemoryFile theFile = KDTestPowerFile(inPowers);
    ASSERT_EQ(gCivPowersManager.LoadPowers(theFile), keseOK);
    mPowersLoaded = true;
    ioClass->mTechIDs = {inAbility};
    ASSERT_NE(AddTech(inAbility, 3, 0, {ioClass->mClassID}), nullptr);
    mData.back().mPrerequisites = {inPowers.begin()->mTechnology, 100000, 100000, 100000};
  }

  KDUnitClass* mSoldierClass = nullptr;
  bool mPowersLoaded = false;
  std::vector<std::pair<uint32_t, KDPlayer*>> mReplaced;  ///< (slot, the plain player it held)
};

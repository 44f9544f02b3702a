// A fixture of the order messages' tests: the unit-map fixture with both
// players reachable by their one-byte ids, land, water and air classes, a
// building class, and a seeded synchronized generator.
#pragma once

#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/communications/KDMessage.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDSimulationSeam.h"

class KDOrderMessagesFixture : public KDUnitMapFixture {
 protected:
  static constexpr uint8_t kOwnerID = 11;
  static constexpr uint8_t kEnemyID = 12;

  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(32);
    mSavedPlayerCount = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
    mOwner->mCommID = kOwnerID;
    mEnemy->mCommID = kEnemyID;
    mLand = MakeClass(21, 1);
    mLand->mMovementDomain = kkdmdLand;
    mWater = MakeClass(22, 1);
    mWater->mMovementDomain = kkdmdWater;
    mAir = MakeClass(23, 1);
    mAir->mMovementDomain = kkdmdAir;
    mRandom = URandom(1103515245u, 0x80000000u, 12345u, 77u);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mListed) static_cast<KDPlayer*>(theUnit->mPlayer)->ScheduleUnitRemoval(theUnit, true);
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) thePlayer->RemoveScheduledUnits();
    mListed.clear();
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
      thePlayer->mSelection->Clear();
      thePlayer->ReleaseActiveGroups();
    }
    gWorld.mNumberOfPlayers = mSavedPlayerCount;
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDUnitMapFixture::TearDown();
  }
  /// A unit on the map that its owner lists, so that the world finds it by
  /// its id (which names the owner, as every unit id does).
  KDComplexUnit* Placed(KDUnitClass* inClass, int32_t inX, int32_t inY, KDPlayer* inOwner = nullptr) {
    KDPlayer* theOwner = inOwner != nullptr ? inOwner : mOwner;
    KDComplexUnit* theUnit = MakeUnit(inClass, static_cast<float>(inX), static_cast<float>(inY), theOwner);
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    theUnit->mUnitID = theOwner->GetNumber() * 0x1000000u + ++mSerial;
    Place(theUnit);
    theOwner->AddUnit(theUnit, true);
    mListed.push_back(theUnit);
    return theUnit;
  }
  /// Sends the message as the player with the id, as the lock-step
  /// execution does.
  void Run(KDMessage& ioMessage, uint8_t inSource = kOwnerID) {
    ioMessage.mSource = inSource;
    ioMessage.Execute();
  }
  void Select(const std::vector<KDComplexUnit*>& inUnits, KDPlayer* inPlayer = nullptr) {
    KDSelectedGroup& theSelection = *(inPlayer != nullptr ? inPlayer : mOwner)->mSelection;
    for (KDComplexUnit* theUnit : inUnits) theSelection.AddMember(theUnit);
  }
  /// Every group an order of the player formed, oldest first.
  const std::vector<KDActiveGroup*>& Groups(const KDPlayer* inPlayer = nullptr) const {
    return (inPlayer != nullptr ? inPlayer : mOwner)->mNewGroups;
  }

  KDUnitClass* mLand = nullptr;
  KDUnitClass* mWater = nullptr;
  KDUnitClass* mAir = nullptr;
  URandom mRandom;
  uint32_t mSavedPlayerCount = 0;
  uint32_t mSerial = 0;
  std::vector<KDComplexUnit*> mListed;
};

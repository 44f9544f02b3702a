// A fixture of complex-unit tests: two players with class records, classes
// made from one-record tables, and units made from the pool and released at
// the end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

class KDComplexUnitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mOwner = mHumanOwner ? new KDHumanPlayer(UWideString(), 1) : new KDPlayer(1);
    mEnemy = new KDPlayer(2);
    gWorld.mPlayers[1] = mOwner;
    gWorld.mPlayers[2] = mEnemy;
    gSimulationSeam = KDSimulationSeam{};
    gWorld.mLoadingSavedGame = false;
    gWorld.mWorldSuspended = false;
    gWorld.mReplaying = false;
  }
  void TearDown() override {
    // Units set on the map wait in the world's queue to be ticked.
    gWorld.ReleaseActiveUnits();
    for (KDComplexUnit* theUnit : mUnits) {
      // A unit the fixture's players still list leaves with its owner, whose
      // list gives back its reference; invalidated here, it would drop out
      // of that list with the list's reference still taken. (Players a test
      // deleted itself have let their units go already.)
      const RTSPlayer* const theOwner = theUnit->mPlayer;
      const bool theListed = (theOwner == mOwner || theOwner == mEnemy) && theOwner != nullptr &&
                             theOwner->FindUnitByID(theUnit->mUnitID) == theUnit;
      if (theUnit->mIsValid && !theListed) theUnit->Invalidate();
      theUnit->Dereference();
    }
    mUnits.clear();
    gWorld.mPlayers[1] = nullptr;
    gWorld.mPlayers[2] = nullptr;
    delete mOwner;
    delete mEnemy;
    mOwner = mEnemy = nullptr;
    mUpgrades.clear();
    for (KDUnitClass* theClass : mClasses) theClass->Dereference();
    mClasses.clear();
    gSimulationSeam = KDSimulationSeam{};
    gWorld.mLoadingSavedGame = false;
    gWorld.mWorldSuspended = false;
    gWorld.mReplaying = false;
  }
  /// A class of a kind of the test's own (made from the record by inMake),
  /// with the players' records of it.
  template <typename Make>
  auto MakeClassWith(int32_t inClassID, int32_t inKind, const std::string& inExtra, Make inMake) {
    KDParsedTable theTable;
    std::string theError;
    EXPECT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nClassID = " + std::to_string(inClassID) +
                               "\nIsEnabled = 1\nKind = " + std::to_string(inKind) + "\nBaseHitPoints = 100\n" + inExtra,
                           theTable, theError),
              keseOK)
        << theError;
    auto* theClass = inMake(theTable.mRecords.at(0));
    mClasses.push_back(theClass);
    auto& theUpgrade = mUpgrades.emplace_back(std::make_unique<KDUnitClassUpgrade>(*theClass));
    theUpgrade->mHitPoints = 100;
    theUpgrade->mLineOfSight = 3.0f;
    theUpgrade->mSpeed = 2.0f;
    mOwner->mUnitClassUpgrades[inClassID] = theUpgrade.get();
    mEnemy->mUnitClassUpgrades[inClassID] = theUpgrade.get();
    return theClass;
  }
  KDUnitClass* MakeClass(int32_t inClassID, int32_t inKind, const std::string& inExtra = "") {
    return MakeClassWith(inClassID, inKind, inExtra, [inKind](const KDRecord& inRecord) { return KDMakeUnitClass(inKind, inRecord); });
  }
  KDComplexUnit* MakeUnit(KDUnitClass* inClass, float inX = 0.0f, float inY = 0.0f, KDPlayer* inOwner = nullptr) {
    // Tests shape a class after its upgrades exist; the players' upgrades
    // pass on the terrain the class may enter, as upgrades made from the
    // finished class would.
    KDPlayer* theOwner = inOwner != nullptr ? inOwner : mOwner;
    if (KDUnitClassUpgrade* theUpgrade = inClass != nullptr ? theOwner->GetClassUpgrade(inClass->mClassID) : nullptr) {
      theUpgrade->mFlagWord = 0;
      for (uint32_t t = 0; t < kkdTerrainClasses; ++t) {
        if (inClass->mTerrainPassable[t] != 0) theUpgrade->mFlagWord |= 1u << t;
      }
    }
    UMMatrix theTransformation;
    theTransformation(3, 0) = inX;
    theTransformation(3, 1) = inY;
    KDComplexUnit* theUnit =
        KDComplexUnit::CreateComplexUnit(inClass, theTransformation, inOwner != nullptr ? inOwner : mOwner, false);
    // The class's creation operations give the hit points.
    theUnit->mHitPoints = theUnit->GetMaxHitPoints();
    mUnits.push_back(theUnit);
    return theUnit;
  }

  KDPlayer* mOwner = nullptr;
  /// Set before SetUp: player 1 is a person's player.
  bool mHumanOwner = false;
  KDPlayer* mEnemy = nullptr;
  std::vector<KDUnitClass*> mClasses;
  std::vector<std::unique_ptr<KDUnitClassUpgrade>> mUpgrades;
  std::vector<KDComplexUnit*> mUnits;
};

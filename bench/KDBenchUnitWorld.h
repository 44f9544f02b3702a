// The unit world the unit benchmarks share: a 160-tile map, the family
// and targeting tables, two hostile players and 1,000 soldiers.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

inline constexpr int32_t kkdBenchUnitCount = 1000;
inline constexpr int32_t kkdBenchMapSide = 160;

inline void KDBenchLoadTable(uint32_t inType, const std::string& inText) {
  KDParsedTable theTable;
  std::string theError;
  if (KDParseTable(inText, theTable, theError) != keseOK || theTable.mLayout == nullptr) return;
  FSMemoryFile theBytes;
  KDWriteTable(theBytes, *theTable.mLayout, theTable.mRecords);
  const std::vector<uint8_t> theData = theBytes.GetBytes();
  FSMemoryFile theFile(theData.data(), static_cast<uint32_t>(theData.size()));
  KDLoadDatabaseTable(inType, theFile);
}

/// A class made from a plain object record of the given kind and hit
/// points.
inline KDUnitClass* KDBenchMakeClass(int32_t inClassID, int32_t inKind, int32_t inHitPoints) {
  KDParsedTable theTable;
  std::string theError;
  KDParseTable("table = DBUnits\n[record]\nName = \"bench\"\nClassID = " + std::to_string(inClassID) +
                   "\nIsEnabled = 1\nKind = " + std::to_string(inKind) + "\nBaseHitPoints = " +
                   std::to_string(inHitPoints) + "\n",
               theTable, theError);
  return KDMakeUnitClass(inKind, theTable.mRecords.at(0));
}

/// The sample data's computer-player behaviour values, read from the
/// source tree.
inline void KDBenchLoadSampleBehavior() {
  std::ifstream theSample(std::string(ORVANE_SOURCE_DIR) + "/data/db/dbcpbehavior.txt");
  std::ostringstream theText;
  theText << theSample.rdbuf();
  KDBenchLoadTable(kkdttComputerPlayerBehavior, theText.str());
}

/// Two hostile players of one soldier class (attack type as given, range
/// 5, sight 8), 1,000 units (or as many as asked) spread over the map on
/// their tiles, cells and the world's list, ids from 1, alternating between
/// the players.
/// Lets the benchmark's units go, then deletes the players of slots 1 to
/// inPlayers and empties the world's player count.
inline void KDBenchReleaseUnitsAndPlayers(const std::vector<KDComplexUnit*>& inUnits, uint32_t inPlayers) {
  for (KDComplexUnit* theUnit : inUnits) {
    theUnit->Invalidate();
    theUnit->Dereference();
  }
  gWorld.ReleaseQueuedUnits();
  for (uint32_t p = 1; p <= inPlayers; ++p) {
    delete gWorld.mPlayers[p];
    gWorld.mPlayers[p] = nullptr;
  }
  gWorld.mNumberOfPlayers = 0;
}

struct KDBenchUnitWorld {
  /// inCount units on tiles inFirst to inLast in both directions (by
  /// default the whole map but its edge); the map keeps the sight of
  /// inPlayerSlots players (nature and the two owners by default).
  explicit KDBenchUnitWorld(int32_t inAttackType, int32_t inCount = kkdBenchUnitCount, int32_t inFirst = 2,
                            int32_t inLast = kkdBenchMapSide - 3, uint32_t inPlayerSlots = 3) {
    KDComplexUnit::SetUpComplexUnitPool(250, 8);
    mMap = std::make_unique<KDMap>(kkdBenchMapSide, kkdBenchMapSide, inPlayerSlots, 0);
    gWorld.mMap = mMap.get();
    std::string theFamilies = "table = DBFamily\n";
    for (int i = 0; i < 2; ++i) theFamilies += "[record]\nPercent[0] = 100\nPercent[60] = 100\n";
    KDBenchLoadTable(kkdttFamily, theFamilies);
    std::string theWeights = "table = DBAIUnitTargetingTable\n";
    for (int i = 0; i < 3; ++i) theWeights += "[record]\nWeights = 50 0 20 5 5 0 10 400 5\nLastWeight = 1000000\n";
    KDBenchLoadTable(kkdttAIUnitTargeting, theWeights);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    for (uint32_t p = 1; p <= 2; ++p) {
      auto* thePlayer = new KDPlayer(p);
      thePlayer->mHasVision = 0;
      thePlayer->mStance[3 - p] = 1;
      gWorld.mPlayers[p] = thePlayer;
      mPlayers.push_back(thePlayer);
    }
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"soldier\"\nClassID = 20\nIsEnabled = 1\nKind = 5\n"
                 "BaseHitPoints = 10\nFamily = 1\nAttackType = " + std::to_string(inAttackType) + "\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    mClass->mBaseRange = 5.0f;
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 10;
    mUpgrade->mAttack = 10.0f;
    mUpgrade->mRangeFactor = 1.0f;
    mUpgrade->mRangeBonus = 0.0f;
    mUpgrade->mLineOfSight = 8.0f;
    for (KDPlayer* thePlayer : mPlayers) thePlayer->mUnitClassUpgrades[20] = mUpgrade.get();
    URandomIntegers thePlaces(1103515245u, 0u, 12345u, 7u);
    for (int32_t i = 0; i < inCount; ++i) {
      UMMatrix theTransformation;
      theTransformation(3, 0) = static_cast<float>(thePlaces.Generate(inFirst, inLast));
      theTransformation(3, 1) = static_cast<float>(thePlaces.Generate(inFirst, inLast));
      KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, mPlayers[i % 2], false);
      theUnit->mHitPoints = 10;
      theUnit->mUnitID = static_cast<uint32_t>(i + 1);
      theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
      theUnit->mTile->AddUnit(theUnit);
      mMap->GetComplexUnitTable()->GetRegionOfTile(theUnit->mTileX, theUnit->mTileY)->Add(theUnit);
      gWorld.QueueUnit(theUnit, nullptr);
      mUnits.push_back(theUnit);
    }
    gWorld.FlushQueuedUnits();
  }
  ~KDBenchUnitWorld() {
    gWorld.mMap = nullptr;
    mMap.reset();
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    for (KDPlayer* thePlayer : mPlayers) {
      gWorld.mPlayers[thePlayer->GetIndex()] = nullptr;
      delete thePlayer;
    }
    mUpgrade.reset();
    mClass->Dereference();
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDReleaseDatabaseTables();
    KDComplexUnit::ReleaseComplexUnitPool();
  }
  URandom mRandom;
  std::unique_ptr<KDMap> mMap;
  std::vector<KDPlayer*> mPlayers;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
};

// The Units tab's tests: the editor opened on a 64 x 64 map with nature and
// two players, unit classes registered by id with names from a string
// table, and units made through their classes and registered with their
// owners as the game's tick does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "tests/kadrel/editor/KDEditorTestSupport.h"
#include "tests/kadrel/world/KDListedUnits.h"

class KDSEUnitFixture : public KDSEEditorFixture {
 protected:
  static constexpr int32_t kSide = 65;  ///< 64 tiles a side

  void SetUp() override {
    KDSEEditorFixture::SetUp();
    if (HasFatalFailure()) return;
    // The map below is set without the world: no analysis of an earlier
    // test's map may answer for it.
    gContinentManager.ClearAll();
    KDUnitClass::SetStringTables(&mNames, &mNames);
    gSimulationSeam = KDSimulationSeam{};
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    mRandom.SetSeed(7);
    for (uint32_t p = 0; p < 3; ++p) {
      mPlayers[p] = new KDPlayer(p);
      mPlayers[p]->mTechTree = std::make_unique<KDTechTree>();
      gWorld.mPlayers[p] = mPlayers[p];
    }
    gWorld.mNumberOfPlayers = 3;
    mMap = std::make_unique<KDMap>(kSide, kSide, 3, 0);
    gWorld.mMap = mMap.get();
    for (int32_t theAction : {1008, 5000, 8000}) mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
  }

  void TearDown() override {
    if (Editor() != nullptr) Editor()->ClearSelection();
    KDDeleteGhosts();
    // A carrier and its passengers hold each other.
    for (KDPlayer* thePlayer : mPlayers) {
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        KDComplexUnit* theCarrier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        while (theCarrier != nullptr && !theCarrier->mPassengers.empty()) theCarrier->RemovePassenger(theCarrier->mPassengers.back());
      }
    }
    KDTestReleaseListedUnits();
    gWorld.ReleaseQueuedUnits();
    gWorld.ReleaseActiveUnits();
    for (KDPlayer* thePlayer : mPlayers) {
      if (thePlayer != nullptr) thePlayer->ClearPendingUnits();
    }
    // Every unit made leaves the world's list and the tiles while the map is there.
    for (KDPlayer* thePlayer : mPlayers) {
      if (thePlayer == nullptr) continue;
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        auto* theKDUnit = static_cast<KDUnit*>(theUnit);
        if (theKDUnit->mUnitClass != nullptr && theKDUnit->mTile != nullptr) theKDUnit->mUnitClass->RemoveFromTile(theKDUnit);
      }
    }
    gWorld.mMap = nullptr;
    mMap.reset();
    // Each player's destruction invalidates and releases the units it lists.
    for (uint32_t p = 0; p < 3; ++p) {
      gWorld.mPlayers[p] = nullptr;
      delete mPlayers[p];
      mPlayers[p] = nullptr;
    }
    gWorld.mNumberOfPlayers = 0;
    for (KDUnitClass* theClass : mClasses) {
      KDReleaseUnitClass(theClass->mClassID);
      theClass->Dereference();
    }
    mClasses.clear();
    mUpgrades.clear();
    gSimulationSeam = KDSimulationSeam{};
    KDUnitClass::SetStringTables(nullptr, nullptr);
    KDSEEditorFixture::TearDown();
  }

  /// A registered class named inName (from the string table), placeable in
  /// the editor, with every player's record of it.
  KDUnitClass* AddClass(int32_t inClassID, int32_t inKind, const std::string& inName, const std::string& inExtra = "") {
    const auto theString = static_cast<uint32_t>(40000 + inClassID);
    mNames.SetString(theString, UWideString(inName));
    KDParsedTable theTable;
    std::string theError;
    EXPECT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"" + inName + "\"\nClassID = " +
                               std::to_string(inClassID) + "\nIsEnabled = 1\nKind = " + std::to_string(inKind) +
                               "\nBaseHitPoints = 100\nNameStringID = " + std::to_string(theString) + "\n" + inExtra,
                           theTable, theError),
              keseOK)
        << theError;
    KDUnitClass* theClass = KDMakeUnitClass(inKind, theTable.mRecords.at(0));
    EXPECT_NE(theClass, nullptr);
    if (theClass == nullptr) return nullptr;
    theClass->mFlags.Set(8);  // placeable in the editor
    theClass->mBehaviorScript = &mActions;
    theClass->mTerrainPassable.fill(1);
    EXPECT_TRUE(KDRegisterUnitClass(theClass));
    mClasses.push_back(theClass);
    auto& theUpgrade = mUpgrades.emplace_back(std::make_unique<KDUnitClassUpgrade>(*theClass));
    theUpgrade->mHitPoints = 100;
    theUpgrade->mLineOfSight = 3.0f;
    for (KDPlayer* thePlayer : mPlayers) thePlayer->mUnitClassUpgrades[static_cast<size_t>(inClassID)] = theUpgrade.get();
    return theClass;
  }

  /// A unit of the class for player inOwner at (x, y), registered.
  KDComplexUnit* MakeUnit(KDUnitClass* inClass, float inX, float inY, uint32_t inOwner, float inYaw = 0.0f) {
    KDUnit* theUnit = inClass->CreateUnitAt(mPlayers[inOwner], UMVector3{inX, inY, 0.0f}, inYaw);
    EXPECT_NE(theUnit, nullptr);
    RegisterMadeUnits();
    return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
  }

  /// What the tick does with units made since: into the world and their owners' tables.
  void RegisterMadeUnits() {
    gWorld.FlushQueuedUnits();
    for (KDPlayer* thePlayer : mPlayers) thePlayer->Update(false, true);
  }

  /// Interface passes (the queued actions run), then the made units register.
  void Run() {
    Settle();
    RegisterMadeUnits();
  }

  KDSEUnit* Tab() { return Editor()->GetUnitsTab(); }

  /// The tear-down lets go of the reference each unit the fixture or the
  /// editor's placement made is kept with. A replacement (a gate's parts, a
  /// civilization's own form) is held by its owner and the world alone: the
  /// listed units of inClassID are given that reference first.
  void HoldReplacementsOfClass(int32_t inClassID) {
    for (RTSUnit* theUnit = gWorld.GetFirstUnit(); theUnit != nullptr;
         theUnit = theUnit->mLink != nullptr ? theUnit->mLink->mNext : nullptr) {
      auto* theKDUnit = static_cast<KDUnit*>(theUnit);
      if (theKDUnit->mUnitClass != nullptr && theKDUnit->mUnitClass->mClassID == inClassID) theUnit->Reference();
    }
  }

  /// The units of a player's table of class inClassID.
  std::vector<KDUnit*> UnitsOf(uint32_t inOwner, int32_t inClassID) {
    std::vector<KDUnit*> theUnits;
    for (RTSUnit* theUnit = mPlayers[inOwner]->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      auto* theKDUnit = static_cast<KDUnit*>(theUnit);
      if (theKDUnit->mUnitClass != nullptr && theKDUnit->mUnitClass->mClassID == inClassID) theUnits.push_back(theKDUnit);
    }
    return theUnits;
  }

  bool Alive(const KDUnit* inUnit) const { return inUnit->mIsValid && inUnit->mHitPoints > 0; }

  /// The game view (1024 x 768) looks straight down on (inX, inY) from a
  /// height of 40.
  static void LookStraightDown(float inX, float inY) {
    GEViewport& theViewport = KDRenderObject::GetGameViewport();
    theViewport = GEViewport{};
    theViewport.SetViewRectangle({0, 0, 1024, 768});
    theViewport.SetAspectRatio(1024.0f / 768.0f);
    UMMatrix theCamera;
    theCamera(2, 2) = -1.0f;
    theCamera(3, 0) = inX;
    theCamera(3, 1) = inY;
    theCamera(3, 2) = 40.0f;
    theViewport.SetCamera(theCamera);
  }

  std::vector<uint32_t> SelectedIDs() {
    std::vector<uint32_t> theIDs;
    for (const KDUnit* theUnit : Editor()->GetSelectedUnits()) theIDs.push_back(theUnit->mUnitID);
    return theIDs;
  }

  UResourceFile mNames;
  URandom mRandom;
  KDUnitActionTable mActions;
  std::array<KDPlayer*, 3> mPlayers{};
  std::unique_ptr<KDMap> mMap;
  std::vector<KDUnitClass*> mClasses;
  std::vector<std::unique_ptr<KDUnitClassUpgrade>> mUpgrades;
};

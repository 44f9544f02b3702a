// A fixture of the economy managers' tests: a computer player in slot 3 of a
// small map, with a technology tree of its own whose items name registered
// unit classes and their producers, and units listed as new units are.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPResearchManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "tests/kadrel/units/KDUnitMapFixture.h"

class KDCPEconomyFixture : public KDUnitMapFixture {
 public:
  // The built-in classes of the civilization defines the managers use.
  static constexpr int32_t kCitizen = 32;     ///< define 0
  static constexpr int32_t kTownCentre = 35;  ///< define 4
  static constexpr int32_t kBarracks = 34;    ///< define 6
  static constexpr int32_t kStable = 64;      ///< define 7
  static constexpr int32_t kDock = 36;        ///< define 11
  static constexpr int32_t kAirport = 66;     ///< define 12
  static constexpr int32_t kTemple = 39;      ///< define 10
  static constexpr int32_t kHouse = 37;       ///< define 28
  static constexpr int32_t kSoldier = 501;

 protected:

  void SetUp() override {
    KDUnitMapFixture::SetUp();
    mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 5u);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    MakeMap(64, 4);
    mComputer = new KDComputerPlayer(UWideString("computer"), 3);
    gWorld.mPlayers[3] = mComputer;
    gWorld.mNumberOfPlayers = 4;
    mComputer->mTechTree = std::make_unique<KDTechTree>();
    mComputer->mTechTree->SetPlayer(mComputer);
    mComputer->mDifficultyLevel = 1;
    for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) mComputer->SetResourceAmount(k, 1000);
  }
  void TearDown() override {
    gWorld.mPlayers[3] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    delete mComputer;
    for (int32_t theID : mRegistered) KDReleaseUnitClass(theID);
    gSimulationSeam.mSynchronizedRandom = nullptr;
    gSimulationSeam.mGameTime = 0;
    KDUnitMapFixture::TearDown();
  }
  /// A technology of the computer player's tree in the epoch its id names;
  /// the tree holds no id past epoch 13 (null).
  KDTechTreeNode* AddTech(int32_t inID, int32_t inKind, int32_t inUnitClass, std::vector<int32_t> inProducers,
                          int32_t inFoodCost = 0) {
    if (mComputer->mTechTree->GetEpoch(KDTechEpochOfID(inID)) == nullptr) return nullptr;
    KDTechTreeNodeData& theData = mData.emplace_back();
    theData.mID = inID;
    theData.mKind = inKind;
    theData.mUnitClass = inUnitClass;
    theData.mLocations = std::move(inProducers);
    theData.mCosts[2] = inFoodCost;
    if (inUnitClass != 0) theData.mFlags.set(kkdtfUnitTechnology);
    auto theNode = std::make_unique<KDTechTreeNode>();
    theNode->mData = &theData;
    theNode->mTechTree = mComputer->mTechTree.get();
    theNode->mIsAvailable = 1;
    KDTechTreeNode* const theResult = theNode.get();
    mComputer->mTechTree->mEpochs[static_cast<size_t>(KDTechEpochOfID(inID))].mTechnologies[inID] = std::move(theNode);
    return theResult;
  }
  /// A registered class with its technology (id 1000 + class id unless
  /// given) made by the producers; population 1 for a unit.
  KDUnitClass* Kind(int32_t inClassID, int32_t inKind, std::vector<int32_t> inProducers = {}, int32_t inFoodCost = 0,
                    int32_t inTechID = 0) {
    KDUnitClass* const theClass = MakeClass(inClassID, inKind);
    theClass->mTechTreeID = inTechID != 0 ? inTechID : 1000 + inClassID;
    theClass->mPlayerValues.mPopulation = theClass->IsBuilding() ? 0 : 1;
    EXPECT_TRUE(KDRegisterUnitClass(theClass));
    mRegistered.push_back(inClassID);
    AddTech(theClass->mTechTreeID, 0, inClassID, std::move(inProducers), inFoodCost);
    return theClass;
  }
  /// A unit of the computer player, registered and told to its managers as
  /// a new unit is.
  KDComplexUnit* Own(KDUnitClass* inClass, int32_t inX, int32_t inY) {
    KDComplexUnit* const theUnit = MakeUnit(inClass, static_cast<float>(inX), static_cast<float>(inY), mComputer);
    mComputer->KDPlayer::AddUnit(theUnit, false);
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    Place(theUnit);
    Civ().OnUnitAdded(theUnit);
    return theUnit;
  }
  KDCPCivilizationManager& Civ() { return *mComputer->mCivilizationManager; }
  KDCPTrainingManager& T() { return *Civ().mTrainingManager; }
  KDCPResearchManager& R() { return *Civ().mResearchManager; }
  KDCPBuildManager& B() { return *Civ().mBuildManager; }
  /// The build manager's requests for the class, over every queue.
  int32_t Requests(int32_t inClassID) {
    int32_t theCount = 0;
    for (const auto& theQueue : B().mBuildQueues) {
      for (const KDCPBuildRequest& r : theQueue) theCount += r.mType == inClassID ? 1 : 0;
    }
    return theCount;
  }
  /// Items of the technology in the building's production queue.
  static int32_t Items(const KDComplexUnit* inBuilding, int32_t inTechID) {
    int32_t theCount = 0;
    for (const KDProductionEntry& e : inBuilding->mProductionQueue) theCount += e.mItemID == inTechID ? 1 : 0;
    return theCount;
  }

  URandom mRandom;
  KDComputerPlayer* mComputer = nullptr;
  std::deque<KDTechTreeNodeData> mData;  ///< the items' records, outliving the tree
  std::vector<int32_t> mRegistered;
};

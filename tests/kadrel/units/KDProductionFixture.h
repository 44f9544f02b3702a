// A fixture of production tests: the owner gets a technology tree of one
// epoch whose items train registered unit classes or are researches, and a
// complete building to produce them.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

/// Gives the player a technology tree of its own, without items.
inline void KDTestGiveTree(KDPlayer* ioPlayer) {
  ioPlayer->mTechTree = std::make_unique<KDTechTree>();
  ioPlayer->mTechTree->SetPlayer(ioPlayer);
}

/// An item of the player's tree in epoch 0 (ids 1000..1999): it trains
/// inUnitClass when that is not 0, else it is a research of inKind. The
/// record goes into ioData, which must outlive the tree.
inline KDTechTreeNode* KDTestAddTechItem(std::deque<KDTechTreeNodeData>& ioData, KDPlayer* ioPlayer, int32_t inID,
                                         int32_t inUnitClass, std::array<int32_t, 5> inCosts, int32_t inTime,
                                         int32_t inKind) {
  KDTechTreeNodeData& theData = ioData.emplace_back();
  theData.mID = inID;
  theData.mKind = inKind;
  theData.mUnitClass = inUnitClass;
  theData.mResearchTime = inTime;
  if (inUnitClass != 0) theData.mFlags.set(kkdtfUnitTechnology);
  for (size_t i = 0; i < inCosts.size(); ++i) theData.mCosts[i + 2] = inCosts[i];
  auto theNode = std::make_unique<KDTechTreeNode>();
  theNode->mData = &theData;
  theNode->mTechTree = ioPlayer->mTechTree.get();
  theNode->mIsAvailable = 1;
  KDTechTreeNode* theResult = theNode.get();
  ioPlayer->mTechTree->mEpochs[0].mTechnologies[inID] = std::move(theNode);
  return theResult;
}

/// The player's resources 2..6.
inline std::array<int32_t, 5> KDTestResources(const KDPlayer& inPlayer) {
  std::array<int32_t, 5> theValues{};
  for (int32_t k = 0; k < 5; ++k) theValues[static_cast<size_t>(k)] = inPlayer.GetResourceAmount(k + 2);
  return theValues;
}

class KDProductionFixture : public KDComplexUnitFixture {
 protected:
  static constexpr int32_t kBuildingClassID = 300;

  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    GiveTree(mOwner);
    mBuildingClass = MakeClass(kBuildingClassID, 2);
    mBuilding = MakeUnit(mBuildingClass, 10.0f, 10.0f);
    for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) mOwner->SetResourceAmount(k, 1000);
  }
  void TearDown() override {
    for (int32_t theID : mRegistered) KDReleaseUnitClass(theID);
    mRegistered.clear();
    KDComplexUnit::sSweatShopPowerInfo = nullptr;
    KDComplexUnitFixture::TearDown();
  }
  static void GiveTree(KDPlayer* ioPlayer) { KDTestGiveTree(ioPlayer); }
  /// A unit class registered in the class table, so that items name it.
  KDUnitClass* MakeRegisteredClass(int32_t inClassID, int32_t inKind, int32_t inUnitType = 0) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    theClass->mPlayerValues.mUnitType = inUnitType;
    EXPECT_TRUE(KDRegisterUnitClass(theClass));
    mRegistered.push_back(inClassID);
    return theClass;
  }
  KDTechTreeNode* AddItem(int32_t inID, int32_t inUnitClass, std::array<int32_t, 5> inCosts, int32_t inTime,
                          int32_t inKind = 0) {
    return KDTestAddTechItem(mData, mOwner, inID, inUnitClass, inCosts, inTime, inKind);
  }
  std::array<int32_t, 5> Resources() const { return KDTestResources(*mOwner); }

  KDUnitClass* mBuildingClass = nullptr;
  KDComplexUnit* mBuilding = nullptr;
  std::deque<KDTechTreeNodeData> mData;  ///< the items' records, outliving the trees
  std::vector<int32_t> mRegistered;
};

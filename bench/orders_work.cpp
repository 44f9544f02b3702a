// Work orders: the cost of executing, in one tick, a building order, a
// farm order and a power's cast for a selection of 200 citizens (the
// builder filter, the site's creation and its builders' goals; the farm
// choice and goals; the caster search and its goal).
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGCastCalamity.h"

namespace {

// Gives one player 200 selected citizens, a house and eight farms around it, then executes three
// command messages per round against them. The setup links stub services, unit classes, upgrades
// and tech nodes to the player and to the globals before the first message runs. What a round
// leaves behind, such as goals, pending targets, groups and queued units, is removed while the
// timer is paused, so the next round starts from the same selection. The teardown cuts the links
// between objects before it frees what they point to.
constexpr int32_t kSelected = 200;
constexpr uint8_t kSenderID = 21;
constexpr int32_t kCitizenClass = 30;
constexpr int32_t kHouseClass = 31;
constexpr int32_t kFarmClass = 32;
constexpr int32_t kHouseTech = 1500;
constexpr int32_t kPowerTech = 1501;
constexpr uint32_t kFarmFlag = 55;

/// One calamity class for the power, every target accepted.
class KDBenchCalamities : public KDCalamityServices {
 public:
  // The returned pointer refers to a member of this stub, so the stub must outlive whoever keeps
  // it. A type other than 7 gives null.
  const KDCalamityClassInfo* GetCalamityClass(int32_t inType) override { return inType == 7 ? &mClass : nullptr; }
  // Links the tech to the class above: kPowerTech gives 7, which GetCalamityClass resolves, while
  // another tech gives 0, which resolves to null.
  int32_t GetTechCalamityType(const KDPlayer&, int32_t inTechID) override { return inTechID == kPowerTech ? 7 : 0; }
  int32_t GetCommandCalamity(int32_t) override { return 0; }
  bool CheckTarget(int32_t, KDComplexUnit&, int32_t, int32_t, KDUnit*) override { return true; }
  void PreCast(int32_t, KDComplexUnit&, int32_t, int32_t) override {}
  bool CastGlobal(int32_t, uint32_t, uint32_t) override { return true; }
  bool CastLocation(int32_t, uint32_t, const GE3DPoint&, uint32_t) override { return true; }
  bool CastUnit(int32_t, uint32_t, uint32_t, uint32_t) override { return true; }
  bool HasSharedMana(const KDPlayer&) override { return false; }
  KDCalamityClassInfo mClass;
};

KDUnitClass* MakeBenchClass(int32_t inClassID, int32_t inKind) { return KDBenchMakeClass(inClassID, inKind, 10); }

// The node keeps a pointer to its entry in ioData. A deque leaves existing elements in place when
// it grows at the end; a vector could move them and leave mData dangling.
KDTechTreeNode* AddTech(std::deque<KDTechTreeNodeData>& ioData, KDPlayer& ioPlayer, int32_t inID, int32_t inClass) {
  KDTechTreeNodeData& theData = ioData.emplace_back();
  theData.mID = inID;
  theData.mUnitClass = inClass;
  theData.mLocations.push_back(kCitizenClass);
  // Class 0 means the tech makes no unit: kHouseTech passes 31 and gets the flag, kPowerTech
  // passes 0 and does not.
  if (inClass != 0) theData.mFlags.set(kkdtfUnitTechnology);
  auto theNode = std::make_unique<KDTechTreeNode>();
  theNode->mData = &theData;
  theNode->mTechTree = ioPlayer.mTechTree.get();
  theNode->mIsAvailable = 1;
  // The raw pointer is taken before the move, which leaves theNode empty; from then on the tech
  // tree owns the node.
  KDTechTreeNode* theResult = theNode.get();
  ioPlayer.mTechTree->mEpochs[0].mTechnologies[inID] = std::move(theNode);
  return theResult;
}

// Adds the unit to ioUnits, the list from which the teardown releases it. The unit is only queued
// here, so the caller must flush the queue once its units are made.
KDComplexUnit* MakeBenchUnit(KDUnitClass* inClass, KDPlayer* inOwner, float inX, float inY, uint32_t inID,
                             std::vector<KDComplexUnit*>& ioUnits) {
  UMMatrix theTransformation;
  // Row 3 of the matrix holds the translation, x in column 0 and y in column 1.
  theTransformation(3, 0) = inX;
  theTransformation(3, 1) = inY;
  KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(inClass, theTransformation, inOwner, false);
  theUnit->mHitPoints = 10;
  theUnit->mUnitID = inID;
  // The caller gives no height, so the one the unit has after its creation is copied into the
  // model matrix.
  theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
  // mTile is used without a null test, so the position must lie on a tile of the map.
  theUnit->mTile->AddUnit(theUnit);
  gWorld.QueueUnit(theUnit, nullptr);
  ioUnits.push_back(theUnit);
  return theUnit;
}

void BM_BuildFarmAndCastForTwoHundredCitizens(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  // The world is global and outlives the benchmark, so its player count is saved and put back at
  // the end.
  const uint32_t theSavedCount = gWorld.mNumberOfPlayers;
  gWorld.mNumberOfPlayers = 3;
  KDPlayer* theSender = theWorld.mPlayers[0];
  // The messages below carry the same number in mSource.
  theSender->mCommID = kSenderID;
  theSender->mTechTree = std::make_unique<KDTechTree>();
  theSender->mTechTree->SetPlayer(theSender);
  // Nothing in the loop refills the stock, so it starts at 1,073,741,824 of each resource.
  for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) theSender->SetResourceAmount(k, 1 << 30);
  KDBenchCalamities theCalamities;
  theCalamities.mClass.mTargetKind = 2;
  // The global points to a local object and must be reset before this function returns.
  gCalamityServices = &theCalamities;
  KDUnitClass* theCitizen = MakeBenchClass(kCitizenClass, 6);
  theCitizen->mTechIDs.push_back(kPowerTech);
  KDUnitClass* theHouse = MakeBenchClass(kHouseClass, 2);
  theHouse->mTerrainPassable[0] = 1;
  KDUnitClass* theFarm = MakeBenchClass(kFarmClass, 2);
  theFarm->mFlags.Set(kFarmFlag);
  KDRegisterUnitClass(theHouse);
  std::vector<std::unique_ptr<KDUnitClassUpgrade>> theUpgrades;
  // theUpgrades owns the upgrades and the player's table holds raw pointers to them, so the table
  // has to be emptied before this vector is destroyed.
  for (KDUnitClass* theClass : {theCitizen, theHouse, theFarm}) {
    theUpgrades.push_back(std::make_unique<KDUnitClassUpgrade>(*theClass));
    theUpgrades.back()->mHitPoints = 10;
    theSender->mUnitClassUpgrades[theClass->mClassID] = theUpgrades.back().get();
  }
  std::deque<KDTechTreeNodeData> theData;
  AddTech(theData, *theSender, kHouseTech, kHouseClass);
  AddTech(theData, *theSender, kPowerTech, 0);
  std::vector<KDComplexUnit*> theOwn;
  uint32_t theID = 100000;
  for (int32_t i = 0; i < kSelected; ++i) {
    // Rows of 20, one unit apart: citizen 45 stands at x = 10 + 5 = 15, y = 10 + 2 = 12.
    KDComplexUnit* theUnit =
        MakeBenchUnit(theCitizen, theSender, static_cast<float>(10 + i % 20), static_cast<float>(10 + i / 20), ++theID, theOwn);
    theUnit->mSpecialEnergy = 100;
  }
  // A building ringed by farms.
  KDComplexUnit* theStore = MakeBenchUnit(theHouse, theSender, 60.0f, 60.0f, ++theID, theOwn);
  for (int32_t dx = -1; dx <= 1; ++dx) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
      if (dx != 0 || dy != 0) MakeBenchUnit(theFarm, theSender, 60.0f + dx, 60.0f + dy, ++theID, theOwn);
    }
  }
  gWorld.FlushQueuedUnits();
  // The citizens were made first, so entries 0 to 199 of theOwn are exactly them; the house and
  // the farms follow.
  for (int32_t i = 0; i < kSelected; ++i) theSender->mSelection->AddMember(theOwn[static_cast<size_t>(i)]);
  for (auto theRound : ioState) {
    // The messages are constructed inside the timed part, so their construction counts along with
    // Execute.
    KDMBuildUnit theBuild(100.0f, 100.0f, kHouseTech, false, 0.0f);
    theBuild.mSource = kSenderID;
    theBuild.Execute();
    KDMSmartFarmers theFarmers(theStore->mUnitID, false);
    theFarmers.mSource = kSenderID;
    theFarmers.Execute();
    KDMCastCalamity theCast(0, 0xFFFFFFFFu, {50.0f, 50.0f, 0.0f}, kPowerTech);
    theCast.mSource = kSenderID;
    theCast.Execute();
    ioState.PauseTiming();
    theSender->ReleaseActiveGroups();
    for (KDComplexUnit* theUnit : theSender->mSelection->GetMembers()) {
      theUnit->ClearGoals(0);
      theUnit->ClearPendingTargets();
    }
    // The queue is released, not flushed as in the setup, so units queued during a round do not
    // pile up in the world and make later rounds dearer.
    gWorld.ReleaseQueuedUnits();
    theSender->ClearPendingUnits();
    ioState.ResumeTiming();
  }
  theSender->mSelection->Clear();
  // Goals and work targets can refer to other units, so they are cut in the whole list before the
  // second loop releases the first unit.
  for (KDComplexUnit* theUnit : theOwn) {
    theUnit->ClearGoals(0);
    theUnit->ClearPendingTargets();
    theUnit->SetWorkTarget(nullptr);
    theUnit->SetWorkPosition(nullptr);
  }
  for (KDComplexUnit* theUnit : theOwn) {
    theUnit->Invalidate();
    theUnit->Dereference();
  }
  KDReleaseUnitClass(kHouseClass);
  for (KDPlayer* thePlayer : theWorld.mPlayers) thePlayer->mUnitClassUpgrades.clear();
  // The nodes point into theData, which is destroyed before theWorld, so the tree goes while those
  // entries still exist.
  theSender->mTechTree.reset();
  for (KDUnitClass* theClass : {theCitizen, theHouse, theFarm}) theClass->Dereference();
  gCalamityServices = nullptr;
  gWorld.mNumberOfPlayers = theSavedCount;
}
BENCHMARK(BM_BuildFarmAndCastForTwoHundredCitizens)->Unit(benchmark::kMicrosecond);

}  // namespace

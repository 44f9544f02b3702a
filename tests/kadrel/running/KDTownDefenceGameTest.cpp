// End to end: a new game on the sample data between a computer player and
// a person. The computer player's buildings form a town and its soldiers
// stand in the field; the person selects its soldiers and orders them into
// that town, as the map click would. The computer player's defence
// commander measures the threat from what its intelligence sees, files an
// aid package for the town and staffs it with a subgroup, which the
// package steers at the soldiers it saw; there the defenders fight them.
// The defence runs on the sample behaviour data as it stands. Played
// twice, the game gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace kdtowndefencegame {

constexpr uint32_t kTdTurns = 800;
constexpr uint8_t kTdTickRate = 10;  ///< 100 ms of game clock a tick
constexpr uint32_t kTdPlaceTurn = 2;
constexpr int32_t kTdBuildingClass = 10;  ///< a sample building
constexpr int32_t kTdSoldierClass = 1905;  ///< a sample walker
constexpr int32_t kTdInfluence = 7;
constexpr uint32_t kTdComputer = 1;
constexpr uint32_t kTdPerson = 2;
constexpr float kTdTownX = 21.5f, kTdTownY = 22.5f;  ///< inside the town's outline
constexpr uint32_t kTdMarchTurn = 20;

struct KDDefenceRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  bool mOrdered = false;
  uint32_t mOrderClock = 0;
  int32_t mTownID = 0;
  uint32_t mPackageClock = 0;          ///< the first clock a package held the town (0: never)
  float mPackageThreat = 0;
  std::vector<int32_t> mRoles;         ///< the package's subgroups' defence roles, then
  std::vector<int32_t> mAreaTypes;     ///< their tasks' area types, then
  std::vector<int32_t> mAreaIDs;
  std::vector<U2DPoint> mStartTiles;   ///< the defenders' tiles, then
  U2DPoint mEndTarget{0, 0};           ///< where the package sent them then
  std::vector<U2DPoint> mEndTiles;     ///< their tiles the last turn the package held living defenders
  std::vector<int32_t> mFighters;      ///< ids of the package's defenders seen attacking the person's units
  int32_t mDefenderKills = 0;          ///< the most kills the package's living defenders held at one turn
  int32_t mPersonFirstHitPoints = -1;  ///< the person's soldiers' hit points summed, once the package holds the town
  int32_t mPersonLastHitPoints = -1;   ///< the same, the last turn
};

std::mutex sLock;
KDDefenceRecord* sRecord = nullptr;  ///< guarded by sLock

KDComputerPlayer* Computer() {
  KDPlayer* const thePlayer = gWorld.GetKDPlayer(kTdComputer);
  return thePlayer != nullptr ? thePlayer->mComputerPlayer : nullptr;
}

/// Places the computer player's town (four buildings) and four soldiers in
/// the field, and six soldiers of the person far off, as a scenario would.
class KDPlaceSidesMessage : public NEMessage {
 public:
  KDPlaceSidesMessage() : NEMessage(201, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theBuilding = KDGetUnitClass(kTdBuildingClass);
    KDUnitClass* const theSoldier = KDGetUnitClass(kTdSoldierClass);
    KDPlayer* const theComputer = gWorld.GetKDPlayer(kTdComputer);
    KDPlayer* const thePerson = gWorld.GetKDPlayer(kTdPerson);
    if (theBuilding == nullptr || theSoldier == nullptr || theComputer == nullptr || thePerson == nullptr) return;
    for (const UMVector3& thePoint : {UMVector3{20.5f, 20.5f, 0.0f}, UMVector3{26.5f, 20.5f, 0.0f},
                                      UMVector3{20.5f, 27.5f, 0.0f}, UMVector3{14.5f, 16.5f, 0.0f}}) {
      if (KDUnit* theUnit = theBuilding->CreateUnitAt(theComputer, thePoint, 0.0f)) theUnit->Dereference();
    }
    for (int32_t i = 0; i < 4; ++i) {
      const UMVector3 thePoint{static_cast<float>(6 + 2 * i), 46.0f, 0.0f};
      if (KDUnit* theUnit = theSoldier->CreateUnitAt(theComputer, thePoint, 0.0f)) theUnit->Dereference();
    }
    for (int32_t i = 0; i < 6; ++i) {
      // Beyond the threat radius (30 tiles) of the town's outline.
      const UMVector3 thePoint{static_cast<float>(44 + 2 * i), 54.0f, 0.0f};
      if (KDUnit* theUnit = theSoldier->CreateUnitAt(thePerson, thePoint, 0.0f)) theUnit->Dereference();
    }
  }
};

/// The person selects its soldiers and orders them into the town.
class KDPersonMarchesMessage : public NEMessage {
 public:
  KDPersonMarchesMessage() : NEMessage(202, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePerson = gWorld.GetKDPlayer(kTdPerson);
    if (thePerson == nullptr) return;
    const uint32_t theClock = KDGetGameClock();
    for (RTSUnit* u = thePerson->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      KDComplexUnit* const theSoldier = static_cast<KDUnit*>(u)->mComplexUnit;
      if (theSoldier != nullptr && theSoldier->mUnitClass->mClassID == kTdSoldierClass) thePerson->mSelection->AddMember(theSoldier);
    }
    KDMPathTo theOrder(kTdTownX, kTdTownY, true, true, 0.0f, true, false, false, false);
    theOrder.mSource = thePerson->mCommID;
    theOrder.Execute();
    std::lock_guard<std::mutex> theGuard(sLock);
    if (sRecord == nullptr) return;
    sRecord->mOrdered = true;
    sRecord->mOrderClock = theClock;
  }
};

/// The hit points of the person's living soldiers, summed.
int32_t PersonHitPoints() {
  const KDPlayer* const thePerson = gWorld.GetKDPlayer(kTdPerson);
  int32_t theSum = 0;
  for (RTSUnit* u = thePerson != nullptr ? thePerson->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
    const KDComplexUnit* const theSoldier = static_cast<KDUnit*>(u)->mComplexUnit;
    if (theSoldier != nullptr && theSoldier->mUnitClass->mClassID == kTdSoldierClass && theSoldier->mHitPoints > 0)
      theSum += static_cast<int32_t>(theSoldier->mHitPoints);
  }
  return theSum;
}

/// Notes the defenders whose current goal attacks one of the person's
/// units, and their kills.
void NoteFighters(const std::vector<const KDCPAttackSubGroup*>& inSubs, KDDefenceRecord& ioRecord) {
  int32_t theKills = 0;
  for (const KDCPAttackSubGroup* theSub : inSubs) {
    for (const KDComplexUnit* theUnit : theSub->GetUnits()) {
      if (theUnit->mHitPoints <= 0) continue;
      theKills += theUnit->mCombatState.mKillCount;
      const KDUnitGoal* const theGoal = theUnit->mCurrentGoal;
      if (theGoal == nullptr || theGoal->mGoalType != kkdugtAttackUnit) continue;
      const KDUnit* const theTarget = theGoal->GetTargetUnit();
      if (theTarget == nullptr || theTarget->GetOwner() != gWorld.GetKDPlayer(kTdPerson)) continue;
      const auto theID = static_cast<int32_t>(theUnit->mUnitID);
      if (std::find(ioRecord.mFighters.begin(), ioRecord.mFighters.end(), theID) == ioRecord.mFighters.end())
        ioRecord.mFighters.push_back(theID);
    }
  }
  ioRecord.mDefenderKills = std::max(ioRecord.mDefenderKills, theKills);
}

/// The tiles of the subgroups' living units.
std::vector<U2DPoint> Tiles(const std::vector<const KDCPAttackSubGroup*>& inSubs) {
  std::vector<U2DPoint> theTiles;
  for (const KDCPAttackSubGroup* theSub : inSubs) {
    for (const KDComplexUnit* theUnit : theSub->GetUnits())
      if (theUnit->mHitPoints > 0) theTiles.push_back(U2DPoint{theUnit->mTileX, theUnit->mTileY});
  }
  return theTiles;
}

/// The tiles' mean distance to the point, in tiles.
float MeanDistance(const std::vector<U2DPoint>& inTiles, const U2DPoint& inTo) {
  float theSum = 0.0f;
  for (const U2DPoint& t : inTiles) theSum += std::hypot(static_cast<float>(t.mX - inTo.mX), static_cast<float>(t.mY - inTo.mY));
  return inTiles.empty() ? 0.0f : theSum / static_cast<float>(inTiles.size());
}

/// The subgroups the computer player's package for its town holds.
std::vector<const KDCPAttackSubGroup*> PackageSubGroups(const KDComputerPlayer& inComputer, int32_t& outTownID,
                                                        const KDCPMilitaryAidPackage** outPackage) {
  std::vector<const KDCPAttackSubGroup*> theSubs;
  *outPackage = nullptr;
  const KDTown* const theTown = inComputer.GetTown(0);
  outTownID = theTown != nullptr ? theTown->GetTownID() : 0;
  const KDCPCombatManager& theCombat = *inComputer.mCombatManager;
  const auto theFound = theCombat.mDefenseCommander->mAidPackages.find(outTownID);
  if (theTown == nullptr || theFound == theCombat.mDefenseCommander->mAidPackages.end()) return theSubs;
  *outPackage = theFound->second.get();
  for (int32_t theID : theFound->second->mSubGroupIDs) {
    if (const KDCPAttackSubGroup* theSub = theCombat.mAttackCommander->FindSubGroupByID(theID)) theSubs.push_back(theSub);
  }
  return theSubs;
}

/// Notes, each turn, the first package for the town with subgroups, and
/// where its defenders stand the last turn it holds living ones: once the
/// threat is beaten the package may let them go, or they may fall.
class KDWatchDefenceMessage : public NEMessage {
 public:
  KDWatchDefenceMessage() : NEMessage(203, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const KDComputerPlayer* const theComputer = Computer();
    if (theComputer == nullptr || theComputer->mCombatManager == nullptr) return;
    std::lock_guard<std::mutex> theGuard(sLock);
    if (sRecord == nullptr) return;
    int32_t theTownID = 0;
    const KDCPMilitaryAidPackage* thePackage = nullptr;
    const std::vector<const KDCPAttackSubGroup*> theSubs = PackageSubGroups(*theComputer, theTownID, &thePackage);
    if (sRecord->mPackageClock == 0 && !theSubs.empty()) {
      sRecord->mPackageClock = KDGetGameClock();
      sRecord->mTownID = theTownID;
      sRecord->mPackageThreat = thePackage->mThreat;
      for (const KDCPAttackSubGroup* theSub : theSubs) {
        sRecord->mRoles.push_back(theSub->GetDefenseRole());
        sRecord->mAreaTypes.push_back(theSub->GetTask().mLocation.mAreaType);
        sRecord->mAreaIDs.push_back(theSub->GetTask().mLocation.mAreaID);
      }
      sRecord->mStartTiles = Tiles(theSubs);
    }
    NoteFighters(theSubs, *sRecord);
    if (sRecord->mPackageClock != 0) {
      sRecord->mPersonLastHitPoints = PersonHitPoints();
      if (sRecord->mPersonFirstHitPoints < 0) sRecord->mPersonFirstHitPoints = sRecord->mPersonLastHitPoints;
    }
    std::vector<U2DPoint> theTiles = Tiles(theSubs);
    if (!theTiles.empty()) {
      sRecord->mEndTarget = theSubs.front()->GetTask().mLocation.mPoint;
      sRecord->mEndTiles = std::move(theTiles);
    }
  }
};

KDTurnChecksums sChecksums;

KDDefenceRecord PlayGame() {
  KDDefenceRecord theRecord;
  // The sample soldiers weigh nothing in the influence table, and armies
  // are measured by it; here they weigh.
  if (KDUnitClass* const theSoldier = KDGetUnitClass(kTdSoldierClass)) theSoldier->mPlayerValues.mInfluence = kTdInfluence;
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mMapSize = 1;
  theOptions.mDifficultyLevel = 1;
  theOptions.mPlayerSlots[0].mState = 0;  // the computer player
  theOptions.mPlayerSlots[0].mName = UWideString("Computer");
  theOptions.mPlayerSlots[1].mState = 1;  // the person
  theOptions.mPlayerSlots[1].mName = UWideString("Person");
  theOptions.mPlayerSlots[1].mValueD = 1;
  theOptions.mPlayerSlots[1].mFlag1 = 1;
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sRecord = &theRecord;
  }
  theRecord.mStarted = KDStartSeededGame(17, theOptions);
  if (theRecord.mStarted) {
    sChecksums.Listen();
    KDQueueTurns(kTdTurns, kTdTickRate, [](uint32_t inTurn) {
      std::vector<NEMessage*> theMessages;
      if (inTurn == kTdPlaceTurn) theMessages.push_back(new KDPlaceSidesMessage);
      if (inTurn == kTdMarchTurn) theMessages.push_back(new KDPersonMarchesMessage);
      if (inTurn > kTdPlaceTurn) theMessages.push_back(new KDWatchDefenceMessage);
      return theMessages;
    });
    sChecksums.RunUntil(kTdTurns);
    sChecksums.Stop();
    theRecord.mChecksums = sChecksums.Sums();
  }
  std::lock_guard<std::mutex> theGuard(sLock);
  sRecord = nullptr;
  return theRecord;
}

class KDTownDefenceGameTest : public KDEntryGameTest {
 protected:
  KDTownDefenceGameTest() : KDEntryGameTest("kdtowndefencegame") {}
};

TEST_F(KDTownDefenceGameTest, AnAttackedTownGetsAPackageWhoseDefendersMarchToItAndFightTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDDefenceRecord> theGames = PlayTwiceInProgram<KDDefenceRecord>(&PlayGame);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDDefenceRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_TRUE(g.mOrdered);
    ASSERT_NE(g.mPackageClock, 0u) << "no package held the town";
    EXPECT_GT(g.mPackageClock, g.mOrderClock) << "the package answers the march";
    EXPECT_GT(g.mPackageThreat, 0.0f);
    ASSERT_FALSE(g.mRoles.empty());
    for (size_t i = 0; i < g.mRoles.size(); ++i) {
      EXPECT_EQ(g.mRoles[i], 3) << "a town's defender";
      EXPECT_EQ(g.mAreaTypes[i], KDCPILocation::kTown);
      EXPECT_EQ(g.mAreaIDs[i], g.mTownID);
    }
    // The package steers them to where the person's soldiers were seen.
    ASSERT_FALSE(g.mStartTiles.empty());
    ASSERT_FALSE(g.mEndTiles.empty());
    EXPECT_LT(MeanDistance(g.mEndTiles, g.mEndTarget), MeanDistance(g.mStartTiles, g.mEndTarget) - 5.0f)
        << "the defenders marched toward the threat";
    // There they fight the person's soldiers, and the soldiers bleed.
    EXPECT_FALSE(g.mFighters.empty()) << "no defender attacked the person's soldiers";
    EXPECT_GT(g.mDefenderKills, 0);
    EXPECT_LT(g.mPersonLastHitPoints, g.mPersonFirstHitPoints);
    ASSERT_EQ(g.mChecksums.size(), kTdTurns);
  }
  EXPECT_EQ(theGames[0].mFighters, theGames[1].mFighters);
  EXPECT_EQ(theGames[0].mDefenderKills, theGames[1].mDefenderKills);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdtowndefencegame

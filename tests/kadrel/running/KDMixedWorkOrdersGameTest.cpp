// End to end through the program's own paths: a new game on the sample data
// where the host's player has a storehouse, four citizens and two soldiers
// beside a woodland. Through the turn stream the player selects two citizens
// with both soldiers and orders a storehouse, then the other two citizens
// with both soldiers and orders them to fell an oak. Only the citizens take
// the work: the two builders raise the storehouse from their own goals, the
// two woodcutters gather as one group, and the soldiers, who can do
// neither, walk as a group of their own to the site and then to the oak.
// The game is played twice with the same checksum at every turn. A second
// game puts both soldiers idle on the site's ground and orders the
// storehouse from the two citizens alone: the waiting builders ask the
// soldiers off, and the site rises and is finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdmixedworkordersgame {

constexpr uint8_t kCrewTickRate = 40;
constexpr uint32_t kCrewPlaceTurn = 2;
constexpr uint32_t kCrewSetupTurns = 4;
constexpr uint32_t kCrewBuildTurn = 2;   ///< of the played turns
constexpr uint32_t kCrewGatherTurn = 6;
constexpr uint32_t kCrewTurns = 2400;
constexpr uint8_t kCrewHost = 254;
constexpr int32_t kCrewCitizenClass = 1040;
constexpr int32_t kCrewSoldierClass = 1905;
constexpr int32_t kCrewStorehouseClass = 1120;
constexpr int32_t kCrewOakClass = 1121;
constexpr uint32_t kCrewStorehouseTechnology = 1004;
constexpr float kCrewSiteX = 16.0f;
constexpr float kCrewSiteY = 22.0f;
constexpr int32_t kCrewWood = 3;
constexpr int32_t kCrewOaks = 6;

/// What one game showed.
struct KDCrewRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mCitizens;  ///< by tile, west to east
  std::vector<uint32_t> mSoldiers;
  uint32_t mOak = 0;
  // Just after the build order.
  uint32_t mSite = 0;
  int32_t mBuildersOnSite = 0;      ///< builders whose work is the new site
  int32_t mBuildersInGroups = 0;    ///< builders still held by a group
  int32_t mSoldiersWalkingToSite = 0;
  bool mSoldiersShareAGroup = false;
  int32_t mWoodAfterBuild = 0;
  // Just after the gather order.
  int32_t mGatherGroupSize = 0;     ///< members of the woodcutters' group
  int32_t mGatherersOnOak = 0;
  int32_t mSoldiersWalkingToOak = 0;
  int32_t mSoldiersInGatherGroup = 0;
  // At the end.
  bool mSiteComplete = false;
  int32_t mOakTaken = 0;           ///< from every oak
  int32_t mWoodGained = 0;         ///< delivered since the build order
  int32_t mWoodCarried = 0;        ///< still carried by the citizens
  int32_t mSoldiersNearOak = 0;     ///< within four tiles
  // The game with the soldiers standing on the site.
  int32_t mSoldiersOnFootprintAtOrder = 0;
  int32_t mSoldiersInBoundsAtOrder = 0;
  bool mSiteCompleteAtOrder = true;
  int32_t mSoldiersInBoundsAtEnd = 0;
  int32_t mSoldiersMoved = 0;  ///< off the tile each started on
};

KDTurnChecksums sCrewChecksums;
KDCrewRecord* sCrewRecord = nullptr;
uint32_t sCrewHost = 0;
/// Where the two soldiers start when they stand on the site's ground; empty
/// for the mixed-work game, whose soldiers stand beside the citizens.
std::vector<GE2DPoint> sCrewSoldierTiles;

KDPlayer* CrewHost() { return gWorld.GetKDPlayer(sCrewHost); }

KDComplexUnit* CrewUnit(uint32_t inID) {
  auto* theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(inID));
  return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
}

KDUnit* MakeCrewUnit(int32_t inClass, KDPlayer* inOwner, float inX, float inY) {
  KDUnitClass* const theClass = KDGetUnitClass(inClass);
  KDUnit* const theUnit = theClass != nullptr ? theClass->CreateUnitAt(inOwner, UMVector3{inX, inY, 0.0f}, 0.0f) : nullptr;
  if (theUnit != nullptr) theUnit->Dereference();  // the owner and the world hold it now
  return theUnit;
}

/// Places the host's storehouse, citizens and soldiers and nature's oaks, as
/// a scenario would.
class KDPlaceCrewMessage : public NEMessage {
 public:
  KDPlaceCrewMessage() : NEMessage(222, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const theHost = gWorld.FindPlayerByID(kCrewHost);
    KDPlayer* const theNature = gWorld.GetKDPlayer(0);
    if (theHost == nullptr || theNature == nullptr) return;
    sCrewHost = theHost->GetNumber();
    MakeCrewUnit(kCrewStorehouseClass, theHost, 10.0f, 10.0f);
    for (int32_t i = 0; i < 4; ++i) MakeCrewUnit(kCrewCitizenClass, theHost, 8.0f + static_cast<float>(i), 14.0f);
    for (int32_t i = 0; i < 2; ++i) {
      if (static_cast<size_t>(i) < sCrewSoldierTiles.size()) {
        MakeCrewUnit(kCrewSoldierClass, theHost, sCrewSoldierTiles[i].x, sCrewSoldierTiles[i].y);
      } else {
        MakeCrewUnit(kCrewSoldierClass, theHost, 13.0f + static_cast<float>(i), 14.0f);
      }
    }
    for (int32_t i = 0; i < kCrewOaks; ++i) {
      MakeCrewUnit(kCrewOakClass, theNature, 22.0f + static_cast<float>(i % 3), 9.0f + static_cast<float>(i / 3));
    }
  }
};

bool HasGoalOn(KDComplexUnit& inUnit, uint8_t inType, const KDUnit* inTarget) {
  const KDGoalQueueContainer* const theQueue = inUnit.GetGoalList(0);
  for (size_t g = 0; theQueue != nullptr && g < theQueue->GetCount(); ++g) {
    const KDUnitGoal* const theGoal = theQueue->GetAt(g);
    if (theGoal->mGoalType == inType && (inTarget == nullptr || theGoal->GetTargetUnit() == inTarget)) return true;
  }
  return false;
}

/// How many of the units stand on the site's tiles: its footprint, or with
/// inWithBounds the wider bounds its builders keep clear.
int32_t CountOnSite(const KDComplexUnit& inSite, const std::vector<uint32_t>& inUnits, bool inWithBounds) {
  std::vector<U2DPoint> theTiles;
  KDGetUnitTiles(inSite, theTiles, true, !inWithBounds);
  int32_t theCount = 0;
  for (uint32_t theID : inUnits) {
    const KDComplexUnit* const theUnit = CrewUnit(theID);
    if (theUnit != nullptr &&
        std::find(theTiles.begin(), theTiles.end(), U2DPoint{theUnit->mTileX, theUnit->mTileY}) != theTiles.end()) {
      ++theCount;
    }
  }
  return theCount;
}

/// Whether the unit's first goal is a move that ends within three tiles of
/// the point.
bool WalksTo(const KDComplexUnit& inUnit, float inX, float inY) {
  const KDUnitGoal* const theGoal = inUnit.GetFrontGoal(0);
  GE3DPoint theTarget{-100.0f, -100.0f, 0.0f};
  if (theGoal == nullptr || theGoal->mGoalType != kkdugtLocation) return false;
  theGoal->GetTargetPoint(theTarget);
  return std::hypot(theTarget.x - inX, theTarget.y - inY) <= 3.0f;
}

/// Looks at the game just after an order (changes nothing).
class KDObserveCrewMessage : public NEMessage {
 public:
  explicit KDObserveCrewMessage(int32_t inWhat) : NEMessage(222, kNEAddressAll, 1, 0), mWhat(inWhat) {}
  void Execute() override {
    KDCrewRecord& theRecord = *sCrewRecord;
    KDPlayer* const theHost = CrewHost();
    if (theHost == nullptr) return;
    if (mWhat == 0 || mWhat == 2) {
      for (RTSUnit* u = theHost->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
        const auto* const theUnit = static_cast<KDUnit*>(u);
        if (theUnit->mUnitClass->mClassID == kCrewStorehouseClass && theUnit->mComplexUnit->mIsComplete == 0) {
          theRecord.mSite = u->mUnitID;
        }
      }
      const KDComplexUnit* const theSite = CrewUnit(theRecord.mSite);
      if (mWhat == 2) {
        if (theSite == nullptr) return;
        theRecord.mSoldiersOnFootprintAtOrder = CountOnSite(*theSite, theRecord.mSoldiers, false);
        theRecord.mSoldiersInBoundsAtOrder = CountOnSite(*theSite, theRecord.mSoldiers, true);
        theRecord.mSiteCompleteAtOrder = theSite->mIsComplete != 0;
        for (size_t i = 0; i < 2; ++i) {
          if (HasGoalOn(*CrewUnit(theRecord.mCitizens[i]), kkdugtBuildRepair, theSite)) ++theRecord.mBuildersOnSite;
        }
        return;
      }
      for (size_t i = 0; i < 2 && theSite != nullptr; ++i) {
        KDComplexUnit* const theBuilder = CrewUnit(theRecord.mCitizens[i]);
        if (HasGoalOn(*theBuilder, kkdugtBuildRepair, theSite)) ++theRecord.mBuildersOnSite;
        if (theBuilder->mActiveGroup != nullptr) ++theRecord.mBuildersInGroups;
      }
      const KDActiveGroup* theFirstGroup = nullptr;
      theRecord.mSoldiersShareAGroup = true;
      for (uint32_t theID : theRecord.mSoldiers) {
        const KDComplexUnit* const theSoldier = CrewUnit(theID);
        if (theSite != nullptr && WalksTo(*theSoldier, kCrewSiteX, kCrewSiteY)) ++theRecord.mSoldiersWalkingToSite;
        if (theFirstGroup == nullptr) theFirstGroup = theSoldier->mActiveGroup;
        theRecord.mSoldiersShareAGroup = theRecord.mSoldiersShareAGroup && theSoldier->mActiveGroup != nullptr &&
                                         theSoldier->mActiveGroup == theFirstGroup &&
                                         theFirstGroup->GetOrderAction() == kkdgoaPrepareToMove;
      }
      theRecord.mWoodAfterBuild = theHost->GetResourceAmount(kCrewWood);
      return;
    }
    const KDComplexUnit* const theOak = CrewUnit(theRecord.mOak);
    if (theOak == nullptr) return;
    const KDActiveGroup* const theGatherGroup = CrewUnit(theRecord.mCitizens[2])->mActiveGroup;
    if (theGatherGroup != nullptr && theGatherGroup->GetOrderAction() == kkdgoaGatherResource) {
      theRecord.mGatherGroupSize = static_cast<int32_t>(theGatherGroup->GetMemberCount());
    }
    for (size_t i = 2; i < 4; ++i) {
      if (HasGoalOn(*CrewUnit(theRecord.mCitizens[i]), kkdugtGather, theOak)) ++theRecord.mGatherersOnOak;
    }
    for (uint32_t theID : theRecord.mSoldiers) {
      const KDComplexUnit* const theSoldier = CrewUnit(theID);
      if (WalksTo(*theSoldier, static_cast<float>(theOak->mTileX), static_cast<float>(theOak->mTileY))) {
        ++theRecord.mSoldiersWalkingToOak;
      }
      if (theGatherGroup != nullptr && theSoldier->mActiveGroup == theGatherGroup) ++theRecord.mSoldiersInGatherGroup;
    }
  }

 private:
  int32_t mWhat;
};

/// The placed units' ids, read under the world lock.
void FindCrewUnits(KDCrewRecord& ioRecord) {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  const KDPlayer* const theHost = CrewHost();
  const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  if (theHost == nullptr || theNature == nullptr) return;
  for (RTSUnit* u = theHost->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    const int32_t theClass = static_cast<KDUnit*>(u)->mUnitClass->mClassID;
    if (theClass == kCrewCitizenClass) ioRecord.mCitizens.push_back(u->mUnitID);
    if (theClass == kCrewSoldierClass) ioRecord.mSoldiers.push_back(u->mUnitID);
  }
  std::sort(ioRecord.mCitizens.begin(), ioRecord.mCitizens.end(),
            [](uint32_t a, uint32_t b) { return gWorld.FindUnit(a)->mTileX < gWorld.FindUnit(b)->mTileX; });
  for (RTSUnit* u = theNature->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    if (static_cast<KDUnit*>(u)->mUnitClass->mClassID == kCrewOakClass && (ioRecord.mOak == 0 || u->mUnitID < ioRecord.mOak)) {
      ioRecord.mOak = u->mUnitID;
    }
  }
}

void ReadCrewEnd(KDCrewRecord& ioRecord) {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  const KDPlayer* const theHost = CrewHost();
  if (theHost == nullptr) return;
  if (const KDComplexUnit* const theSite = CrewUnit(ioRecord.mSite); theSite != nullptr) {
    ioRecord.mSiteComplete = theSite->mIsComplete != 0 && theSite->mHitPoints == theSite->GetMaxHitPoints();
    ioRecord.mSoldiersInBoundsAtEnd = CountOnSite(*theSite, ioRecord.mSoldiers, true);
  }
  for (size_t i = 0; i < ioRecord.mSoldiers.size() && i < sCrewSoldierTiles.size(); ++i) {
    const KDComplexUnit* const theSoldier = CrewUnit(ioRecord.mSoldiers[i]);
    if (theSoldier != nullptr && (theSoldier->mTileX != static_cast<int32_t>(sCrewSoldierTiles[i].x) ||
                                  theSoldier->mTileY != static_cast<int32_t>(sCrewSoldierTiles[i].y))) {
      ++ioRecord.mSoldiersMoved;
    }
  }
  ioRecord.mWoodGained = theHost->GetResourceAmount(kCrewWood) - ioRecord.mWoodAfterBuild;
  // What the oaks held at the start less what they hold now; a felled oak
  // stays in the world while its gatherers hold it.
  std::set<const KDUnit*> theOaks;
  for (RTSUnit* u = gWorld.GetKDPlayer(0)->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    if (static_cast<KDUnit*>(u)->mUnitClass->mClassID == kCrewOakClass) theOaks.insert(static_cast<KDUnit*>(u));
  }
  for (uint32_t theID : ioRecord.mCitizens) {
    const KDComplexUnit* const theCitizen = CrewUnit(theID);
    if (theCitizen == nullptr) continue;
    if (theCitizen->mCarriedResourceType == kCrewWood) ioRecord.mWoodCarried += theCitizen->mCarriedAmount;
    const KDUnitGoal* const theGoal = theCitizen->mCurrentGoal;
    if (theGoal != nullptr && theGoal->mGoalType == kkdugtGather && theGoal->GetTargetUnit() != nullptr) {
      theOaks.insert(theGoal->GetTargetUnit());
    }
  }
  ioRecord.mOakTaken = kCrewOaks * KDGetUnitClass(kCrewOakClass)->mResourceAmount;
  for (const KDUnit* theUnit : theOaks) ioRecord.mOakTaken -= theUnit->mResourceAmount;
  const KDComplexUnit* const theOak = CrewUnit(ioRecord.mOak);
  for (uint32_t theID : ioRecord.mSoldiers) {
    const KDComplexUnit* const theSoldier = CrewUnit(theID);
    if (theSoldier != nullptr && theOak != nullptr &&
        std::hypot(static_cast<float>(theSoldier->mTileX - theOak->mTileX), static_cast<float>(theSoldier->mTileY - theOak->mTileY)) <=
            4.0f) {
      ++ioRecord.mSoldiersNearOak;
    }
  }
}

KDCrewRecord PlayCrewWork() {
  KDCrewRecord theRecord;
  sCrewRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(29, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sCrewChecksums.Listen();
  KDQueueTurns(kCrewSetupTurns, kCrewTickRate, {{kCrewPlaceTurn, new KDPlaceCrewMessage}});
  sCrewChecksums.RunUntil(kCrewSetupTurns);
  FindCrewUnits(theRecord);
  if (theRecord.mCitizens.size() != 4 || theRecord.mSoldiers.size() != 2 || theRecord.mOak == 0) return theRecord;
  const auto theMix = [&theRecord](size_t inFirst) {
    return std::vector<uint32_t>{theRecord.mCitizens[inFirst], theRecord.mSoldiers[0], theRecord.mCitizens[inFirst + 1],
                                 theRecord.mSoldiers[1]};
  };
  KDQueueTurns(kCrewTurns, kCrewTickRate,
               {{kCrewBuildTurn - 1, KDSendAsHost(new KDMSelectTheseUnits(theMix(0)))},
                {kCrewBuildTurn, KDSendAsHost(new KDMBuildUnit(kCrewSiteX, kCrewSiteY, kCrewStorehouseTechnology, false, 0.0f))},
                {kCrewBuildTurn + 1, new KDObserveCrewMessage(0)},
                {kCrewGatherTurn - 1, KDSendAsHost(new KDMSelectTheseUnits(theMix(2)))},
                {kCrewGatherTurn, KDSendAsHost(new KDMGatherResource(theRecord.mOak, false))},
                {kCrewGatherTurn + 1, new KDObserveCrewMessage(1)}});
  sCrewChecksums.RunUntil(kCrewSetupTurns + kCrewTurns);
  theRecord.mChecksums = sCrewChecksums.Sums();
  sCrewChecksums.Stop();
  ReadCrewEnd(theRecord);
  sCrewRecord = nullptr;
  return theRecord;
}

/// The two soldiers stand on the ground of the coming site; only the first
/// two citizens are ordered to build there.
KDCrewRecord PlaySoldiersOnSite(const std::vector<GE2DPoint>& inSoldierTiles) {
  KDCrewRecord theRecord;
  sCrewRecord = &theRecord;
  sCrewSoldierTiles = inSoldierTiles;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(29, theOptions);
  if (theRecord.mStarted) {
    sCrewChecksums.Listen();
    KDQueueTurns(kCrewSetupTurns, kCrewTickRate, {{kCrewPlaceTurn, new KDPlaceCrewMessage}});
    sCrewChecksums.RunUntil(kCrewSetupTurns);
    FindCrewUnits(theRecord);
  }
  if (theRecord.mCitizens.size() == 4 && theRecord.mSoldiers.size() == 2) {
    const std::vector<uint32_t> theBuilders{theRecord.mCitizens[0], theRecord.mCitizens[1]};
    const std::vector<std::pair<uint32_t, NEMessage*>> theMessages{
        {kCrewBuildTurn - 1, KDSendAsHost(new KDMSelectTheseUnits(theBuilders))},
        {kCrewBuildTurn, KDSendAsHost(new KDMBuildUnit(kCrewSiteX, kCrewSiteY, kCrewStorehouseTechnology, false, 0.0f))},
        {kCrewBuildTurn + 1, new KDObserveCrewMessage(2)}};
    KDQueueTurns(kCrewTurns, kCrewTickRate, theMessages);
    sCrewChecksums.RunUntil(kCrewSetupTurns + kCrewTurns);
    theRecord.mChecksums = sCrewChecksums.Sums();
    ReadCrewEnd(theRecord);
  }
  sCrewChecksums.Stop();
  sCrewSoldierTiles.clear();
  sCrewRecord = nullptr;
  return theRecord;
}

class KDMixedWorkOrdersGameTest : public KDEntryGameTest {
 protected:
  KDMixedWorkOrdersGameTest() : KDEntryGameTest("kdmixedworkordersgame") {}
};

TEST_F(KDMixedWorkOrdersGameTest, OnlyTheCitizensOfAMixedSelectionBuildAndGatherAndTheSoldiersWalkTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCrewRecord> theGames = PlayTwiceInProgram<KDCrewRecord>(&PlayCrewWork);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCrewRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mCitizens.size(), 4u);
    ASSERT_EQ(theGame.mSoldiers.size(), 2u);
    ASSERT_EQ(theGame.mChecksums.size(), kCrewSetupTurns + kCrewTurns);
    // The build order: the two citizens take the site, the soldiers walk to it.
    ASSERT_NE(theGame.mSite, 0u);
    EXPECT_EQ(theGame.mBuildersOnSite, 2);
    EXPECT_EQ(theGame.mBuildersInGroups, 0);
    EXPECT_EQ(theGame.mSoldiersWalkingToSite, 2);
    EXPECT_TRUE(theGame.mSoldiersShareAGroup);
    // The gather order: the woodcutters alone form the gathering group.
    EXPECT_EQ(theGame.mGatherGroupSize, 2);
    EXPECT_EQ(theGame.mGatherersOnOak, 2);
    EXPECT_EQ(theGame.mSoldiersWalkingToOak, 2);
    EXPECT_EQ(theGame.mSoldiersInGatherGroup, 0);
    // The storehouse rose, wood was felled and all of it is carried or
    // home, and the soldiers stand by the oak.
    EXPECT_TRUE(theGame.mSiteComplete);
    EXPECT_GT(theGame.mOakTaken, 0);
    EXPECT_EQ(theGame.mWoodGained + theGame.mWoodCarried, theGame.mOakTaken);
    EXPECT_EQ(theGame.mSoldiersNearOak, 2);
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

TEST_F(KDMixedWorkOrdersGameTest, TwoBuildersAskSoldiersStandingOnTheSiteOffAndRaiseItTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  // The order at the site's point lays the two-tile storehouse out on the
  // tiles south-east of it: both soldiers on its footprint, on opposite
  // corners and on one row.
  const std::vector<std::vector<GE2DPoint>> theRows{
      {{kCrewSiteX + 1.0f, kCrewSiteY + 1.0f}, {kCrewSiteX + 2.0f, kCrewSiteY + 2.0f}},
      {{kCrewSiteX + 1.0f, kCrewSiteY + 1.0f}, {kCrewSiteX + 2.0f, kCrewSiteY + 1.0f}},
  };
  for (const std::vector<GE2DPoint>& theRow : theRows) {
    SCOPED_TRACE(testing::Message() << "soldiers at " << theRow[0].x << "," << theRow[0].y << " and " << theRow[1].x
                                    << "," << theRow[1].y);
    const std::vector<KDCrewRecord> theGames =
        PlayTwiceInProgram<KDCrewRecord>([&theRow] { return PlaySoldiersOnSite(theRow); });
    ASSERT_EQ(theGames.size(), 2u);
    for (const KDCrewRecord& theGame : theGames) {
      ASSERT_TRUE(theGame.mStarted);
      ASSERT_EQ(theGame.mSoldiers.size(), 2u);
      ASSERT_EQ(theGame.mChecksums.size(), kCrewSetupTurns + kCrewTurns);
      // Ordered onto ground the soldiers stand on: the site is laid out
      // unfinished under them, and both citizens take it.
      ASSERT_NE(theGame.mSite, 0u);
      EXPECT_EQ(theGame.mSoldiersOnFootprintAtOrder, 2);
      EXPECT_EQ(theGame.mSoldiersInBoundsAtOrder, 2);
      EXPECT_FALSE(theGame.mSiteCompleteAtOrder);
      EXPECT_EQ(theGame.mBuildersOnSite, 2);
      // Both soldiers were asked off, none stands on the site, and the two
      // builders finished the storehouse.
      EXPECT_EQ(theGame.mSoldiersMoved, 2);
      EXPECT_EQ(theGame.mSoldiersInBoundsAtEnd, 0);
      EXPECT_TRUE(theGame.mSiteComplete);
    }
    KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
  }
}

}  // namespace kdmixedworkordersgame

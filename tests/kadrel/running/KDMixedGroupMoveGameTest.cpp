// End to end through the program's own paths: a new game on the sample data
// where player 1 selects twelve foot soldiers, a hovercraft and three
// aircraft and orders them, as the interface sends a map click with a
// facing, to the far side of a wall of rocks raised across the map. The
// order forms one active group per unit category (air, land, water), each
// asking one route per cluster of its members, and gives every unit a slot
// of its own in its group's formation, facing the order's heading. The
// aircraft fly over the rocks into their slots and turn to the heading; the
// ground units go round the rocks towards their slots, and those that reach
// theirs turn to the heading too. The game is played twice and gives the
// same checksum at every turn; saved half-way and loaded, it gives the
// unsaved game's checksum at every later turn and ends the same.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdmixedgroupmove {

constexpr uint32_t kMixedTurns = 1400;
constexpr uint8_t kMixedTickRate = 40;
constexpr uint32_t kMixedPlaceTurn = 2;
constexpr uint32_t kMixedSelectTurn = 12;  ///< after the map analysis has taken in the rocks
constexpr uint32_t kMixedOrderTurn = 13;
constexpr uint32_t kMixedSaveTurn = 600;  ///< saved at the end of the turn before, the groups on their way
constexpr uint8_t kMixedHost = 254;       ///< the host's own player, who selects, orders and saves
constexpr int32_t kFootSoldierClass = 1905;
constexpr int32_t kHovercraftClass = 1975;
constexpr int32_t kAircraftClass = 1976;
constexpr int32_t kFootSoldiers = 12;
constexpr int32_t kAircraft = 3;
constexpr int32_t kUnits = kFootSoldiers + 1 + kAircraft;
/// The rocks: a wall across the map at column kMixedWallX from row 0 to
/// kMixedWallLastY; the ground units go round its end.
constexpr int32_t kMixedWallX = 20;
constexpr int32_t kMixedWallLastY = 19;
constexpr float kMixedTargetX = 27.0f, kMixedTargetY = 14.0f;
constexpr float kMixedHeading = 1.2f;

/// One unit as the game left it, with the slot the order gave it.
struct KDMixedUnit {
  int32_t mClass = 0;
  GE3DPoint mSlot;
  GE3DPoint mAtOrder;  ///< where it stood when the order came
  float mSlotYaw = 0.0f;
  bool mHasSlot = false;
  GE3DPoint mEnd;
  float mEndYaw = 0.0f;
  bool mHolding = false;  ///< holds the order's heading as its formation facing
  bool mEverOnRock = false;
};

struct KDMixedRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  int32_t mRockTiles = 0;
  /// Player 1's active groups right after the order: category → members,
  /// and category → routes asked.
  std::map<int32_t, uint32_t> mGroupMembers;
  std::map<int32_t, uint32_t> mGroupRoutes;
  uint32_t mRoutesBefore = 0;  ///< the path manager's route requests before the order
  uint32_t mRoutesAsked = 0;   ///< the routes the order asked
  std::map<uint32_t, KDMixedUnit> mUnits;  ///< by unit id
  std::string mLoadReport;
  size_t mGroupsAtSave = 0;
  uint32_t mSelectedAtSave = 0;
};

KDMixedRecord* sRecord = nullptr;

/// The units for the host's player, and the rocks, painted as the map's
/// own cliff face (a terrain kind of the cliff type) the way the editor
/// paints terrain, so that the tiles are rock in the map's terrain itself
/// and a loaded game finds them rock again; the map analysis is told of the
/// changed tiles.
class KDPlaceMixedMessage : public NEMessage {
 public:
  KDPlaceMixedMessage() : NEMessage(246, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.FindPlayerByID(kMixedHost);
    KDUnitClass* const theSoldier = KDGetUnitClass(kFootSoldierClass);
    KDUnitClass* const theHovercraft = KDGetUnitClass(kHovercraftClass);
    KDUnitClass* const theAircraft = KDGetUnitClass(kAircraftClass);
    auto* const theMap = static_cast<KDMap*>(gWorld.mMap);
    const KDCliffTerrainEntry* const theCliff =
        theMap != nullptr ? KDCliffTerrainTable::Get(theMap->GetCliffType()) : nullptr;
    if (thePlayer == nullptr || theSoldier == nullptr || theHovercraft == nullptr || theAircraft == nullptr ||
        theCliff == nullptr) {
      return;
    }
    std::vector<U2DPoint> theTiles;
    theMap->PaintTerrainInRectangle(kMixedWallX, kMixedWallX, kMixedWallLastY, 0, theCliff->mValues[0], true, 0);
    for (int32_t y = 0; y <= kMixedWallLastY; ++y) {
      const RTSTile* const theTile = theMap->GetTile(kMixedWallX, y);
      if (theTile != nullptr && theTile->GetTerrainType() == kRTSTerrainCliff) theTiles.push_back({kMixedWallX, y});
    }
    sRecord->mRockTiles = static_cast<int32_t>(theTiles.size());
    if (!theTiles.empty()) {
      gContinentManager.AddDirtyTiles(std::move(theTiles));
      gPathManager.SetAnalysisPending(true, false);
    }
    const auto thePlace = [thePlayer](KDUnitClass* inClass, float inX, float inY) {
      if (KDUnit* theUnit = inClass->CreateUnitAt(thePlayer, UMVector3{inX, inY, 0.0f}, 0.0f)) theUnit->Dereference();
    };
    for (int32_t i = 0; i < kFootSoldiers; ++i) {
      thePlace(theSoldier, static_cast<float>(6 + 2 * (i % 6)), static_cast<float>(13 + 2 * (i / 6)));
    }
    thePlace(theHovercraft, 10.0f, 18.0f);
    for (int32_t i = 0; i < kAircraft; ++i) thePlace(theAircraft, static_cast<float>(10 + 3 * i), 10.0f);
  }
};

/// The host's player selects all its units, as a dragged rectangle would.
class KDSelectMixedMessage : public NEMessage {
 public:
  KDSelectMixedMessage() : NEMessage(247, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.FindPlayerByID(kMixedHost);
    if (thePlayer == nullptr) return;
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      KDComplexUnit* const theMember = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theMember == nullptr || theMember->mUnitClass == nullptr) continue;
      const int32_t theClass = theMember->mUnitClass->mClassID;
      if (theClass == kFootSoldierClass || theClass == kHovercraftClass || theClass == kAircraftClass) {
        thePlayer->mSelection->AddMember(theMember);
      }
    }
  }
};

/// Sent in the order's turn, after it: the groups the order formed and the
/// routes each asked, before any search has run.
class KDLookAtOrderMessage : public NEMessage {
 public:
  KDLookAtOrderMessage() : NEMessage(248, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const KDPlayer* const thePlayer = gWorld.FindPlayerByID(kMixedHost);
    if (thePlayer == nullptr) return;
    sRecord->mRoutesAsked = gPathManager.GetNextRequestId() - sRecord->mRoutesBefore;
    for (const std::vector<KDActiveGroup*>* theList : {&thePlayer->mNewGroups, &thePlayer->mActiveGroups}) {
      for (const KDActiveGroup* theGroup : *theList) {
        sRecord->mGroupMembers[theGroup->GetCategory()] += theGroup->GetMemberCount();
        sRecord->mGroupRoutes[theGroup->GetCategory()] += theGroup->GetPendingPathCount();
      }
    }
    // Each unit's slot: the move goal at the back of its queue, behind the
    // waypoints of a route already delivered.
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDComplexUnit* const theMember = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theMember == nullptr || theMember->mUnitClass == nullptr || theMember->mGoalQueues.empty()) continue;
      KDMixedUnit& theEntry = sRecord->mUnits[theMember->mUnitID];
      theEntry.mClass = theMember->mUnitClass->mClassID;
      theEntry.mAtOrder = theMember->GetPosition();
      const KDUnitGoal* const theGoal = theMember->mGoalQueues[0].Back();
      if (theGoal == nullptr || theGoal->mGoalType != kkdugtLocation) continue;
      theGoal->GetTargetPoint(theEntry.mSlot);
      theEntry.mSlotYaw = static_cast<const KDUGLocation*>(theGoal)->mYaw;
      theEntry.mHasSlot = true;
    }
  }
};

/// Sent in the order's turn, before it: the path manager's count of route
/// requests so far.
class KDCountRoutesMessage : public NEMessage {
 public:
  KDCountRoutesMessage() : NEMessage(249, kNEAddressAll, 1, 0) {}
  void Execute() override { sRecord->mRoutesBefore = gPathManager.GetNextRequestId(); }
};

/// Notes from inside a tick whether a ground unit stands on the rocks, and
/// at the save turn player 1's groups; changes nothing.
class KDWatchMixedMessage : public NEMessage {
 public:
  explicit KDWatchMixedMessage(bool inSaveTurn) : NEMessage(250, kNEAddressAll, 1, 0), mSaveTurn(inSaveTurn) {}
  void Execute() override {
    const KDPlayer* const thePlayer = gWorld.FindPlayerByID(kMixedHost);
    if (thePlayer == nullptr || gWorld.mMap == nullptr) return;
    if (mSaveTurn) {
      sRecord->mGroupsAtSave = thePlayer->mActiveGroups.size();
      sRecord->mSelectedAtSave = thePlayer->mSelection->GetMemberCount();
    }
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDComplexUnit* const theMember = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theMember == nullptr || theMember->mUnitClass == nullptr) continue;
      if ((theMember->mUnitClass->mMovementDomain & kkdmdAir) != 0) continue;
      const RTSTile* const theTile = gWorld.mMap->GetTile(theMember->mTileX, theMember->mTileY);
      if (theTile == nullptr || theTile->GetTerrainType() == kRTSTerrainCliff) {
        sRecord->mUnits[theMember->mUnitID].mEverOnRock = true;
      }
    }
  }

 private:
  bool mSaveTurn;
};

/// Queues turns [inFirst, kMixedTurns); with a save turn the host saves the
/// game as "mixedmove" in the turn before it.
void QueueMixedTurns(uint32_t inFirst, uint32_t inSaveTurn) {
  for (uint32_t t = inFirst; t < kMixedTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("mixedmove"), 0, false, true, 0, false)));
    }
    if (t == kMixedPlaceTurn) theMessages.push_back(new KDPlaceMixedMessage);
    if (t == kMixedSelectTurn) theMessages.push_back(new KDSelectMixedMessage);
    if (t == kMixedOrderTurn) {
      // The map click's order, as the interface sends it, with a facing.
      theMessages.push_back(new KDCountRoutesMessage);
      theMessages.push_back(KDSendAsHost(new KDMPathTo(kMixedTargetX, kMixedTargetY, true, true, kMixedHeading, true, false, false, false)));
      theMessages.push_back(new KDLookAtOrderMessage);
    }
    if (t > kMixedOrderTurn) theMessages.push_back(new KDWatchMixedMessage(t == kMixedSaveTurn));
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kMixedTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
}

void RecordMixedEnd(KDMixedRecord& ioRecord) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDPlayer* const thePlayer = gWorld.FindPlayerByID(kMixedHost)) {
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDComplexUnit* const theMember = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theMember == nullptr || theMember->mUnitClass == nullptr) continue;
      KDMixedUnit& theEntry = ioRecord.mUnits[theMember->mUnitID];
      theEntry.mClass = theMember->mUnitClass->mClassID;
      theEntry.mEnd = theMember->GetPosition();
      theEntry.mEndYaw = theMember->mOrientation.mYaw;
      theEntry.mHolding = theMember->TestStateBit(17) && theMember->mFormationYaw == kMixedHeading;
    }
  }
  theLock->ReadUnlock();
}

KDMixedRecord PlayMixed(uint32_t inSaveTurn = 0) {
  KDMixedRecord theRecord;
  sRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(31, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(inSaveTurn != 0);
  QueueMixedTurns(0, inSaveTurn);
  theSums.RunUntil(kMixedTurns);
  theRecord.mChecksums = theSums.Sums();
  RecordMixedEnd(theRecord);
  theSums.Stop();
  sRecord = nullptr;
  return theRecord;
}

KDMixedRecord LoadAndPlayOn() {
  KDMixedRecord theRecord;
  sRecord = &theRecord;
  theRecord.mStarted = KDLoadSavedGame("mixedmove", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueMixedTurns(kMixedSaveTurn, 0);
  theSums.RunUntil(kMixedTurns - kMixedSaveTurn);
  theRecord.mChecksums = theSums.Sums();
  RecordMixedEnd(theRecord);
  theSums.Stop();
  sRecord = nullptr;
  return theRecord;
}

/// The angle a - b brought into (-pi, pi].
float AngleBetween(float inA, float inB) {
  constexpr float kTwoPi = 6.2831853f;
  float theDelta = std::fmod(inA - inB, kTwoPi);
  if (theDelta > kTwoPi / 2) theDelta -= kTwoPi;
  if (theDelta <= -kTwoPi / 2) theDelta += kTwoPi;
  return theDelta;
}

class KDMixedGroupMoveGameTest : public KDEntryGameTest {
 protected:
  KDMixedGroupMoveGameTest() : KDEntryGameTest("kdmixedgroupmove") {}
};

/// Checks what every game of the order shows, saved or not.
void ExpectOrderCarriedOut(const KDMixedRecord& inGame) {
  ASSERT_TRUE(inGame.mStarted);
  ASSERT_EQ(inGame.mChecksums.size(), kMixedTurns);
  ASSERT_EQ(inGame.mRockTiles, kMixedWallLastY + 1);
  // One group per unit category: air, land and water.
  const std::map<int32_t, uint32_t> theExpectedGroups{{1, kAircraft}, {2, kFootSoldiers}, {3, 1}};
  EXPECT_EQ(inGame.mGroupMembers, theExpectedGroups);
  // One route per cluster: the aircraft's, the soldiers' block and the
  // hovercraft's own (its passability differs from theirs) in the land
  // group, which orders it first; the water group then takes the
  // hovercraft over and asks its route again.
  EXPECT_EQ(inGame.mRoutesAsked, 4u);
  ASSERT_EQ(inGame.mUnits.size(), static_cast<size_t>(kUnits));
  std::map<int32_t, std::vector<GE3DPoint>> theSlotsByClass;
  int32_t theGroundInSlot = 0;
  for (const auto& [theID, theUnit] : inGame.mUnits) {
    ASSERT_TRUE(theUnit.mHasSlot) << theID;
    EXPECT_EQ(theUnit.mSlotYaw, kMixedHeading) << theID;
    EXPECT_TRUE(theUnit.mHolding) << theID;
    EXPECT_LT(std::hypot(theUnit.mSlot.x - kMixedTargetX, theUnit.mSlot.y - kMixedTargetY), 4.0f) << theID;
    for (const GE3DPoint& theOther : theSlotsByClass[theUnit.mClass]) {
      EXPECT_GE(std::hypot(theUnit.mSlot.x - theOther.x, theUnit.mSlot.y - theOther.y), 0.9f) << theID;
    }
    theSlotsByClass[theUnit.mClass].push_back(theUnit.mSlot);
    const float theOff = std::hypot(theUnit.mEnd.x - theUnit.mSlot.x, theUnit.mEnd.y - theUnit.mSlot.y);
    if (theUnit.mClass == kAircraftClass) {
      // Over the rocks and into their slots, turned to the heading.
      EXPECT_LT(theOff, 0.5f) << theID;
      EXPECT_LT(std::fabs(AngleBetween(theUnit.mEndYaw, kMixedHeading)), 0.05f) << theID;
      continue;
    }
    // Round the rocks, never over them, and on towards the slot. (Many stop
    // short, held by those already standing.)
    EXPECT_FALSE(theUnit.mEverOnRock) << theID;
    const float theStartOff = std::hypot(theUnit.mAtOrder.x - theUnit.mSlot.x, theUnit.mAtOrder.y - theUnit.mSlot.y);
    EXPECT_LT(theOff, theStartOff / 2.0f) << theID;
    if (theOff < 1.0f && std::fabs(AngleBetween(theUnit.mEndYaw, kMixedHeading)) < 0.1f) ++theGroundInSlot;
  }
  // Some stand in their slots turned to the heading.
  EXPECT_GE(theGroundInSlot, 1);
}

TEST_F(KDMixedGroupMoveGameTest, FootSoldiersHovercraftAndAircraftCrossTheRocksToTheirSlotsTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDMixedRecord> theGames = PlayTwiceInProgram<KDMixedRecord>([] { return PlayMixed(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDMixedRecord& theGame : theGames) ExpectOrderCarriedOut(theGame);
  for (uint32_t t = 0; t < kMixedTurns; ++t) {
    ASSERT_EQ(theGames[0].mChecksums[t], theGames[1].mChecksums[t]) << "turn " << t;
  }
}

// The loaded game finds the rocks in the map's terrain and plays on as the
// saving game did, the wall's tiles in the checksum alike.
TEST_F(KDMixedGroupMoveGameTest, SavedHalfWayAndLoadedTheGroupsMoveOnTurnForTurn) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDMixedRecord> theGames =
      PlaySavedAndLoadedInProgram<KDMixedRecord>([] { return PlayMixed(kMixedSaveTurn); }, &LoadAndPlayOn);
  ASSERT_EQ(theGames.size(), 2u);
  const KDMixedRecord& theSaving = theGames[0];
  const KDMixedRecord& theLoaded = theGames[1];
  ExpectOrderCarriedOut(theSaving);
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  // Saved while the three groups are on their way, with the selection.
  EXPECT_EQ(theSaving.mGroupsAtSave, 3u);
  EXPECT_EQ(theLoaded.mGroupsAtSave, theSaving.mGroupsAtSave);
  EXPECT_EQ(theSaving.mSelectedAtSave, static_cast<uint32_t>(kUnits));
  EXPECT_EQ(theLoaded.mSelectedAtSave, theSaving.mSelectedAtSave);
  ASSERT_EQ(theLoaded.mChecksums.size(), kMixedTurns - kMixedSaveTurn);
  for (uint32_t t = 0; t < kMixedTurns - kMixedSaveTurn; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t], theSaving.mChecksums[kMixedSaveTurn + t]) << "turn " << kMixedSaveTurn + t;
  }
  ASSERT_EQ(theLoaded.mUnits.size(), theSaving.mUnits.size());
  for (const auto& [theID, theUnit] : theSaving.mUnits) {
    ASSERT_EQ(theLoaded.mUnits.count(theID), 1u) << theID;
    const KDMixedUnit& theAfterLoad = theLoaded.mUnits.at(theID);
    EXPECT_EQ(theAfterLoad.mEnd.x, theUnit.mEnd.x) << theID;
    EXPECT_EQ(theAfterLoad.mEnd.y, theUnit.mEnd.y) << theID;
    EXPECT_EQ(theAfterLoad.mEndYaw, theUnit.mEndYaw) << theID;
    EXPECT_EQ(theAfterLoad.mHolding, theUnit.mHolding) << theID;
  }
}

}  // namespace kdmixedgroupmove

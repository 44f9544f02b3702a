// End to end through the program's own paths: a new game on the sample data
// where player 1 selects a block of twelve soldiers and orders them across
// the map with a facing, the order travelling as the interface sends it. The
// order forms one active group that lays the soldiers out in its formation:
// each gets a slot of its own at the target, holds the order's heading,
// follows the group's route through the formation's waypoints and ends on
// its slot. The game is played twice and gives the same checksum at every
// turn; saved while the group walks and loaded, it gives the unsaved game's
// checksum at every turn and ends the same.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdgroupmove {

constexpr uint32_t kMoveTurns = 1400;
constexpr uint8_t kMoveTickRate = 40;
constexpr uint32_t kMovePlaceTurn = 2;
constexpr uint32_t kMoveOrderTurn = 4;
constexpr uint32_t kMoveCountTurn = 7;
constexpr uint8_t kMoveHost = 254;  ///< the host's own player, who selects, orders and saves
constexpr int32_t kSoldierClass = 1905;
constexpr int32_t kSoldiers = 12;
constexpr float kTargetX = 20.0f, kTargetY = 24.0f;
constexpr float kHeading = 0.7f;
constexpr uint32_t kMoveSaveTurn = 40;  ///< saved at the end of the turn before, the group on its way

struct KDGroupMoveRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  size_t mGroupsAfterOrder = 0;  ///< player 1's active groups after the order settled
  std::map<uint32_t, GE3DPoint> mSlots;  ///< each soldier's move target after the order, by unit id
  std::vector<float> mSlotYaws;          ///< and the facings they are to take there
  std::map<uint32_t, GE3DPoint> mEnd;    ///< the soldiers' positions at the end, by unit id
  int32_t mHolding = 0;          ///< soldiers holding the order's heading
  // At the save turn (the loaded game's first):
  std::string mLoadReport;        ///< the load's report of the game-state checksum
  size_t mGroupsAtSave = 0;       ///< player 1's active groups
  int32_t mLinkedMembers = 0;     ///< soldiers whose active group holds them
  int32_t mGroupOrder = 0;        ///< the order action of player 1's first group
  bool mGroupMoves = false;       ///< the group moves its members as one
  bool mGroupHasGoal = false;
  uint32_t mSelected = 0;         ///< player 1's selection
  uint32_t mSavedGroup = 0;       ///< player 1's saved group 1
};

KDTurnChecksums sChecksums;
KDGroupMoveRecord* sRecord = nullptr;

class KDPlaceBlockMessage : public NEMessage {
 public:
  KDPlaceBlockMessage() : NEMessage(214, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kSoldierClass);
    KDPlayer* const thePlayer = gWorld.FindPlayerByID(kMoveHost);
    if (theClass == nullptr || thePlayer == nullptr) return;
    for (int32_t i = 0; i < kSoldiers; ++i) {
      const float theX = static_cast<float>(6 + 2 * (i % 6)), theY = static_cast<float>(6 + 2 * (i / 6));
      if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{theX, theY, 0.0f}, 0.0f)) theUnit->Dereference();
    }
  }
};

/// The host's player selects its soldiers, as a dragged rectangle would, and
/// keeps them as saved group 1.
class KDSelectBlockMessage : public NEMessage {
 public:
  KDSelectBlockMessage() : NEMessage(215, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.FindPlayerByID(kMoveHost);
    if (thePlayer == nullptr) return;
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      KDComplexUnit* const theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theSoldier != nullptr && theSoldier->mUnitClass->mClassID == kSoldierClass) thePlayer->mSelection->AddMember(theSoldier);
    }
    // The player also keeps them as saved group 1.
    thePlayer->GetSavedGroup(1)->CopyFromSelection(*thePlayer->mSelection);
  }
};

class KDCountGroupsMessage : public NEMessage {
 public:
  KDCountGroupsMessage() : NEMessage(216, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const KDPlayer* const thePlayer = gWorld.FindPlayerByID(kMoveHost);
    if (thePlayer == nullptr) return;
    sRecord->mGroupsAfterOrder = thePlayer->mActiveGroups.size();
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDComplexUnit* const theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theSoldier == nullptr || theSoldier->mUnitClass->mClassID != kSoldierClass) continue;
      const KDUnitGoal* const theGoal = theSoldier->GetFrontGoal(0);
      if (theGoal == nullptr || theGoal->mGoalType != kkdugtLocation) continue;
      GE3DPoint theSlot;
      theGoal->GetTargetPoint(theSlot);
      sRecord->mSlots[theSoldier->mUnitID] = theSlot;
      sRecord->mSlotYaws.push_back(static_cast<const KDUGLocation*>(theGoal)->mYaw);
    }
  }
};

/// Looks at player 1's groups from inside a tick; changes nothing.
class KDLookAtGroupsMessage : public NEMessage {
 public:
  KDLookAtGroupsMessage() : NEMessage(217, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const KDPlayer* const thePlayer = gWorld.FindPlayerByID(kMoveHost);
    if (thePlayer == nullptr) return;
    sRecord->mGroupsAtSave = thePlayer->mActiveGroups.size();
    sRecord->mSelected = thePlayer->mSelection->GetMemberCount();
    sRecord->mSavedGroup = thePlayer->GetSavedGroup(1)->GetMemberCount();
    if (!thePlayer->mActiveGroups.empty()) {
      const KDActiveGroup& theGroup = *thePlayer->mActiveGroups.front();
      sRecord->mGroupOrder = theGroup.GetOrderAction();
      sRecord->mGroupMoves = theGroup.UsesGroupMovement();
      sRecord->mGroupHasGoal = theGroup.GetGoal() != nullptr;
    }
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDComplexUnit* const theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theSoldier == nullptr || theSoldier->mActiveGroup == nullptr) continue;
      if (theSoldier->mActiveGroup->IsMember(theSoldier)) ++sRecord->mLinkedMembers;
    }
  }
};

/// Queues turns [inFirst, kMoveTurns); with a save turn the host saves the
/// game as "groupmove" in the turn before it.
void QueueMoveTurns(uint32_t inFirst, uint32_t inSaveTurn) {
  for (uint32_t t = inFirst; t < kMoveTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("groupmove"), 0, false, true, 0, false)));
    }
    if (t == kMoveSaveTurn) theMessages.push_back(new KDLookAtGroupsMessage);
    if (t == kMovePlaceTurn) theMessages.push_back(new KDPlaceBlockMessage);
    if (t == kMoveOrderTurn) theMessages.push_back(new KDSelectBlockMessage);
    // The map click's order, as the interface sends it.
    if (t == kMoveOrderTurn + 1) {
      theMessages.push_back(KDSendAsHost(new KDMPathTo(kTargetX, kTargetY, true, true, kHeading, true, false, false, false)));
    }
    if (t == kMoveCountTurn) theMessages.push_back(new KDCountGroupsMessage);
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kMoveTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
}

/// The soldiers as the last turn left them.
void RecordMoveEnd(KDGroupMoveRecord& ioRecord) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDPlayer* const thePlayer = gWorld.FindPlayerByID(kMoveHost)) {
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDComplexUnit* const theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theSoldier == nullptr || theSoldier->mUnitClass->mClassID != kSoldierClass) continue;
      ioRecord.mEnd[theSoldier->mUnitID] = theSoldier->GetPosition();
      if (theSoldier->TestStateBit(17) && theSoldier->mFormationYaw == kHeading) ++ioRecord.mHolding;
    }
  }
  theLock->ReadUnlock();
}

/// One game from a new game; with a save turn the host saves it on the way
/// and the checksums leave the session's share out (a save changes it).
KDGroupMoveRecord PlayMove(uint32_t inSaveTurn = 0) {
  KDGroupMoveRecord theRecord;
  sRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(29, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sChecksums.Listen(inSaveTurn != 0);
  QueueMoveTurns(0, inSaveTurn);
  sChecksums.RunUntil(kMoveTurns);
  theRecord.mChecksums = sChecksums.Sums();
  RecordMoveEnd(theRecord);
  sChecksums.Stop();
  sRecord = nullptr;
  return theRecord;
}

/// The saved game loaded as the load screen does, after resetting the
/// simulation, and played from the save turn to the end.
KDGroupMoveRecord LoadAndMoveOn() {
  KDGroupMoveRecord theRecord;
  sRecord = &theRecord;
  theRecord.mStarted = KDLoadSavedGame("groupmove", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  sChecksums.Listen(true);
  QueueMoveTurns(kMoveSaveTurn, 0);
  sChecksums.RunUntil(kMoveTurns - kMoveSaveTurn);
  theRecord.mChecksums = sChecksums.Sums();
  RecordMoveEnd(theRecord);
  sChecksums.Stop();
  sRecord = nullptr;
  return theRecord;
}

class KDGroupMoveGameTest : public KDEntryGameTest {
 protected:
  KDGroupMoveGameTest() : KDEntryGameTest("kdgroupmove") {}
};

TEST_F(KDGroupMoveGameTest, ASelectionOrderedAcrossTheMapFormsUpAtTheTargetTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDGroupMoveRecord> theGames = PlayTwiceInProgram<KDGroupMoveRecord>([] { return PlayMove(); });

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDGroupMoveRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kMoveTurns);
    // One category of units: one group under orders.
    EXPECT_EQ(theGame.mGroupsAfterOrder, 1u);
    ASSERT_EQ(theGame.mEnd.size(), static_cast<size_t>(kSoldiers));
    EXPECT_EQ(theGame.mHolding, kSoldiers);
    ASSERT_EQ(theGame.mSlots.size(), static_cast<size_t>(kSoldiers));
    for (const auto& [theID, theSlot] : theGame.mSlots) {
      // Every slot lies in the formation around the target, and no two
      // share a place: the soldiers' size spaces the line.
      EXPECT_LT(std::hypot(theSlot.x - kTargetX, theSlot.y - kTargetY), 6.0f) << theID;
      for (const auto& [theOtherID, theOther] : theGame.mSlots) {
        if (theOtherID == theID) continue;
        EXPECT_GE(std::hypot(theSlot.x - theOther.x, theSlot.y - theOther.y), 0.9f) << theID << " and " << theOtherID;
      }
    }
    for (const float theYaw : theGame.mSlotYaws) EXPECT_EQ(theYaw, kHeading);
    // Every soldier walked from its block (around (11, 7)), 18 tiles away,
    // through the group's waypoints to near its own slot, and most stand in
    // it. (Some of the last to arrive still stop a few tiles short, held
    // by the soldiers already standing.)
    int32_t theInSlot = 0;
    for (const auto& [theID, theEnd] : theGame.mEnd) {
      ASSERT_EQ(theGame.mSlots.count(theID), 1u) << theID;
      const GE3DPoint& theSlot = theGame.mSlots.at(theID);
      const float theOff = std::hypot(theEnd.x - theSlot.x, theEnd.y - theSlot.y);
      EXPECT_LT(theOff, 4.0f) << theID;
      if (theOff < 1.0f) ++theInSlot;
    }
    EXPECT_GT(theInSlot, kSoldiers / 2);
  }
  for (uint32_t t = 0; t < kMoveTurns; ++t) {
    ASSERT_EQ(theGames[0].mChecksums[t], theGames[1].mChecksums[t]) << "turn " << t;
  }
}

TEST_F(KDGroupMoveGameTest, AGroupSavedOnItsWayLoadsAndWalksOnTurnForTurn) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDGroupMoveRecord> theGames = PlaySavedAndLoadedInProgram<KDGroupMoveRecord>(
      [] { return PlayMove(kMoveSaveTurn); }, &LoadAndMoveOn);
  ASSERT_EQ(theGames.size(), 2u);
  const KDGroupMoveRecord& theSaving = theGames[0];
  const KDGroupMoveRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  // Saved while the group walks as one: the loaded game has the group with
  // every member linked to it, its order and its goal.
  EXPECT_EQ(theSaving.mGroupsAtSave, 1u);
  EXPECT_EQ(theSaving.mLinkedMembers, kSoldiers);
  EXPECT_TRUE(theSaving.mGroupHasGoal);
  EXPECT_EQ(theLoaded.mGroupsAtSave, theSaving.mGroupsAtSave);
  EXPECT_EQ(theLoaded.mLinkedMembers, theSaving.mLinkedMembers);
  EXPECT_EQ(theLoaded.mGroupOrder, theSaving.mGroupOrder);
  EXPECT_EQ(theLoaded.mGroupMoves, theSaving.mGroupMoves);
  EXPECT_EQ(theLoaded.mGroupHasGoal, theSaving.mGroupHasGoal);
  // The selection that gave the order comes back whole.
  EXPECT_EQ(theSaving.mSelected, static_cast<uint32_t>(kSoldiers));
  EXPECT_EQ(theLoaded.mSelected, theSaving.mSelected);
  EXPECT_EQ(theSaving.mSavedGroup, static_cast<uint32_t>(kSoldiers));
  EXPECT_EQ(theLoaded.mSavedGroup, theSaving.mSavedGroup);
  // And it walks on as if never saved.
  ASSERT_EQ(theSaving.mChecksums.size(), kMoveTurns);
  ASSERT_EQ(theLoaded.mChecksums.size(), kMoveTurns - kMoveSaveTurn);
  for (uint32_t t = 0; t < kMoveTurns - kMoveSaveTurn; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t], theSaving.mChecksums[kMoveSaveTurn + t]) << "turn " << kMoveSaveTurn + t;
  }
  EXPECT_EQ(theLoaded.mHolding, theSaving.mHolding);
  ASSERT_EQ(theLoaded.mEnd.size(), theSaving.mEnd.size());
  for (const auto& [theID, theEnd] : theSaving.mEnd) {
    ASSERT_EQ(theLoaded.mEnd.count(theID), 1u) << theID;
    EXPECT_EQ(theLoaded.mEnd.at(theID).x, theEnd.x) << theID;
    EXPECT_EQ(theLoaded.mEnd.at(theID).y, theEnd.y) << theID;
  }
}

}  // namespace kdgroupmove

// End to end through the program's own paths: a new game on the sample data
// where player 1 has citizens beside a stocked store, a building that serves as
// rally point and airport, an airplane and a building site; it plays as a
// player does, every act a game message in the turn stream: its citizens
// gather, the building takes a rally point, a longer rally timer and all
// missions, the airplane scrambles, and the site is deleted. A message
// naming player 2's soldier changes nothing. The game is played twice and
// gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdworkordersgame {

// Plays one scripted game per call of PlayWorkOrders and leaves the results in a KDWorkRecord for
// the test to judge. Placement and observation are messages in the same turn stream as the orders,
// so the world is changed and measured inside turns, never from the test's thread. Two batches of
// turns are needed: the first places the units, then their IDs are looked up under the world's
// read lock, and the second carries orders that name those IDs. The observers reach the record
// through sWorkRecord, which has to point at it while turns run.
constexpr uint8_t kWorkOrderTickRate = 40;
constexpr uint32_t kWorkOrderPlaceTurn = 2;
// Placement comes at turn 2, so several turns pass before the IDs are read.
constexpr uint32_t kWorkOrderSetupTurns = 6;
// Turns of the second batch, counted on top of the setup turns: 6 + 120 = 126 checksums a game.
constexpr uint32_t kWorkOrderTurns = 120;
constexpr int32_t kWorkOrderCitizenClass = 1906;
/// A food store of the other player's, complete and stocked, that citizens
/// may gather from (the sample's plain resources are not complex units).
constexpr int32_t kWorkOrderResourceClass = 14;
constexpr int32_t kWorkOrderBuildingClass = 10;
constexpr int32_t kWorkOrderSiteClass = 12;
constexpr int32_t kWorkOrderPlaneClass = 1903;
constexpr int32_t kWorkOrderSoldierClass = 1905;
constexpr int32_t kWorkOrderCitizens = 3;

// What one game produced. PlayWorkOrders fills the start flag, the IDs and the checksums;
// KDObserveWorkMessage fills the rest. An ID of 0 means that no unit of that class was found.
struct KDWorkRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mCitizens;
  uint32_t mResource = 0, mBuilding = 0, mSite = 0, mPlane = 0, mEnemySoldier = 0;
  // Citizens with a gather goal in queue 0, each counted once.
  size_t mGathering = 0;
  size_t mRallyGoals = 0;           ///< in the building's queues 1 and 2
  uint32_t mRallyTime = 0;          ///< queue 1's timer, ms
  size_t mMissionQueuesFilled = 0;  ///< of queues 1 to 3
  size_t mPlaneGoals = 0;
  bool mSiteGone = false;
  // Starts at a value the test does not expect, so that the 0 it asks for must have been read from
  // the soldier.
  uint8_t mEnemySiegeAfter = 9;
};

KDTurnChecksums sWorkChecksums;
// Points at the local record of the running PlayWorkOrders. The observer uses it without a null
// check, so it is set before the first turn is queued and cleared after the last.
KDWorkRecord* sWorkRecord = nullptr;

// Gives null for an unknown ID, for a unit that is not a KDUnit and for one without a complex
// part, so callers need a single check.
KDComplexUnit* WorkUnit(uint32_t inID) {
  auto* theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(inID));
  return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
}

/// Places the units, as a scenario would; the site is still to be built.
class KDPlaceWorkUnitsMessage : public NEMessage {
 public:
  KDPlaceWorkUnitsMessage() : NEMessage(217, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    KDPlayer* const theOther = gWorld.GetKDPlayer(2);
    // With a player missing nothing is placed; the citizen list then stays empty and the test
    // stops at its size check.
    if (theOwner == nullptr || theOther == nullptr) return;
    // Creates one unit and adjusts it by class. A class that is not loaded or a failed creation is
    // passed over in silence and shows later as a missing ID.
    auto Make = [](int32_t inClass, KDPlayer* inOwner, float inX, float inY) {
      KDUnitClass* const theClass = KDGetUnitClass(inClass);
      KDUnit* const theUnit = theClass != nullptr && inOwner != nullptr
                                  ? theClass->CreateUnitAt(inOwner, UMVector3{inX, inY, 0.0f}, 0.0f)
                                  : nullptr;
      if (theUnit != nullptr && inClass == kWorkOrderResourceClass && theUnit->mComplexUnit != nullptr) {
        theUnit->mComplexUnit->mResourceAmount = 400;
      }
      // The site is still to be built.
      if (theUnit != nullptr && inClass == kWorkOrderSiteClass && theUnit->mComplexUnit != nullptr) {
        theUnit->mComplexUnit->SetConstructionComplete(false, false, false);
        // One point is the least that still counts as standing, since the observer takes 0 or less
        // as gone.
        theUnit->mComplexUnit->mHitPoints = 1;
      }
      // Drops the reference held here; the unit is found again later through its player's unit
      // list.
      if (theUnit != nullptr) theUnit->Dereference();
    };
    // The citizens stand at x = 6, 8 and 10 on y = 6, the last of them straight across from the
    // store at (10, 12).
    for (int32_t i = 0; i < kWorkOrderCitizens; ++i) Make(kWorkOrderCitizenClass, theOwner, 6.0f + 2.0f * i, 6.0f);
    Make(kWorkOrderResourceClass, theOther, 10.0f, 12.0f);
    Make(kWorkOrderBuildingClass, theOwner, 20.0f, 8.0f);
    Make(kWorkOrderSiteClass, theOwner, 14.0f, 16.0f);
    Make(kWorkOrderPlaneClass, theOwner, 24.0f, 20.0f);
    Make(kWorkOrderSoldierClass, theOther, 28.0f, 28.0f);
  }
};

/// Looks at the game between the orders (changes nothing).
class KDObserveWorkMessage : public NEMessage {
 public:
  explicit KDObserveWorkMessage(int32_t inWhat) : NEMessage(218, kNEAddressAll, 1, 0), mWhat(inWhat) {}
  // Takes the measurement chosen by mWhat. It runs as a turn of its own after the order in
  // question, so it sees what that order left in the goal queues.
  void Execute() override {
    KDWorkRecord& theRecord = *sWorkRecord;
    KDComplexUnit* const theBuilding = WorkUnit(theRecord.mBuilding);
    switch (mWhat) {
      case 0:
        for (uint32_t theID : theRecord.mCitizens) {
          KDComplexUnit* const theCitizen = WorkUnit(theID);
          const KDGoalQueueContainer* theQueue = theCitizen != nullptr ? theCitizen->GetGoalList(0) : nullptr;
          // A missing citizen leaves the queue null and the loop does not start. The break after
          // the first gather goal keeps a citizen with several such goals from counting twice.
          for (size_t g = 0; theQueue != nullptr && g < theQueue->GetCount(); ++g) {
            if (theQueue->GetAt(g)->mGoalType == kkdugtGather) {
              ++theRecord.mGathering;
              break;
            }
          }
        }
        break;
      case 1:
        if (theBuilding != nullptr) {
          // The two counts are summed, so the record does not tell how the goals are split between
          // the queues.
          theRecord.mRallyGoals = theBuilding->GetGoalList(1)->GetCount() + theBuilding->GetGoalList(2)->GetCount();
        }
        break;
      case 2:
        if (theBuilding != nullptr) theRecord.mRallyTime = theBuilding->GetGoalList(1)->mTimerDuration;
        break;
      case 3:
        for (uint32_t q = 1; theBuilding != nullptr && q <= 3; ++q) {
          // Exactly one goal is asked for: an empty queue, or one that has piled up two, does not
          // count as filled.
          if (theBuilding->GetGoalList(q)->GetCount() == 1) ++theRecord.mMissionQueuesFilled;
        }
        break;
      case 4:
        if (KDComplexUnit* const thePlane = WorkUnit(theRecord.mPlane)) {
          theRecord.mPlaneGoals = thePlane->GetGoalList(0)->GetCount() + thePlane->GetGoalList(1)->GetCount();
        }
        break;
      case 5: {
        KDComplexUnit* const theSite = WorkUnit(theRecord.mSite);
        // A failed lookup also counts as gone. That proves a deletion only if the site once
        // existed, which is why the test first asserts a nonzero site ID.
        theRecord.mSiteGone = theSite == nullptr || theSite->mHitPoints <= 0;
        if (KDComplexUnit* const theEnemy = WorkUnit(theRecord.mEnemySoldier)) theRecord.mEnemySiegeAfter = theEnemy->mSuperSiege;
        break;
      }
      default: break;
    }
  }
  int32_t mWhat;
};

// Stamps sender and selection number on a message and hands the same pointer back, so that it can
// be built in place within the list of turns. An order carries the number of the selection it acts
// on: 1 for the citizens, 2 for the building, 3 for the site.
template <class M>
M* FromPlayer(M* inMessage, uint8_t inSource, uint8_t inSelectionNumber) {
  inMessage->mSource = inSource;
  inMessage->mSelectionNumber = inSelectionNumber;
  return inMessage;
}

KDWorkRecord PlayWorkOrders() {
  KDWorkRecord theRecord;
  sWorkRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  // The seed and the options are the same for both plays; without that the checksums could not be
  // expected to agree.
  theRecord.mStarted = KDStartSeededGame(37, theOptions);
  if (!theRecord.mStarted) return theRecord;
  // Listening begins before any turn is queued, so that the setup turns are in the sums too.
  sWorkChecksums.Listen();
  KDQueueTurns(kWorkOrderSetupTurns, kWorkOrderTickRate, {{kWorkOrderPlaceTurn, new KDPlaceWorkUnitsMessage}});
  sWorkChecksums.RunUntil(kWorkOrderSetupTurns);
  uint8_t theOwnerID = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    // Orders are sent under the player's mCommID, which is read here and not assumed to equal the
    // player number 1.
    if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) theOwnerID = theOwner->mCommID;
    // The world numbers units as it takes them in: they are found by class.
    for (uint32_t theNumber : {0u, 1u, 2u}) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(theNumber);
      for (RTSUnit* theUnit = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; theUnit != nullptr;
           theUnit = theUnit->mNextPlayerUnit) {
        const KDUnitClass* theClass = static_cast<KDUnit*>(theUnit)->mUnitClass;
        const int32_t theID = theClass != nullptr ? theClass->mClassID : 0;
        if (theID == kWorkOrderCitizenClass && theNumber == 1) theRecord.mCitizens.push_back(theUnit->mUnitID);
        // The store is accepted under any of the three players, while the other classes must
        // belong to the player they were made for.
        if (theID == kWorkOrderResourceClass) theRecord.mResource = theUnit->mUnitID;
        if (theID == kWorkOrderBuildingClass && theNumber == 1) theRecord.mBuilding = theUnit->mUnitID;
        if (theID == kWorkOrderSiteClass && theNumber == 1) theRecord.mSite = theUnit->mUnitID;
        if (theID == kWorkOrderPlaneClass && theNumber == 1) theRecord.mPlane = theUnit->mUnitID;
        if (theID == kWorkOrderSoldierClass && theNumber == 2) theRecord.mEnemySoldier = theUnit->mUnitID;
      }
    }
    theLock->ReadUnlock();
  }
  const uint8_t o = theOwnerID;
  // This batch numbers its turns from 1 again. A selection comes a turn or more before the orders
  // that rely on it, and a measurement follows its order: gather at 2 is read at 3, the rally
  // point at 11 is read at 12, the timer at 13 is read at 14. The order for player 2's soldier at
  // 30 is sent by player 1 and read at 40 together with the deletion at 32.
  KDQueueTurns(kWorkOrderTurns, kWorkOrderTickRate,
                 {{1, FromPlayer(new KDMSelectTheseUnits(theRecord.mCitizens), o, 1)},
                  {2, FromPlayer(new KDMGatherResource(theRecord.mResource, false), o, 1)},
                  {3, new KDObserveWorkMessage(0)},
                  {10, FromPlayer(new KDMSelectTheseUnits({theRecord.mBuilding}), o, 2)},
                  {11, FromPlayer(new KDMSetRallyGoal(theRecord.mBuilding, 18.0f, 14.0f, 0xFFFFFFFFu, false), o, 2)},
                  {12, new KDObserveWorkMessage(1)},
                  {13, FromPlayer(new KDMIncrementRallyTimer(1), o, 2)},
                  {14, new KDObserveWorkMessage(2)},
                  {15, FromPlayer(new KDMSetAirportCommand(26.0f, 26.0f, 15, 0xFFFFFFFFu, false), o, 2)},
                  {16, new KDObserveWorkMessage(3)},
                  {20, FromPlayer(new KDMScrambleAircraft(8, 20, theRecord.mPlane), o, 2)},
                  {21, new KDObserveWorkMessage(4)},
                  {30, FromPlayer(new KDMToggleSuperSiege(theRecord.mEnemySoldier), o, 2)},
                  {31, FromPlayer(new KDMSelectTheseUnits({theRecord.mSite}), o, 3)},
                  {32, FromPlayer(new KDMKillUnit(false), o, 3)},
                  {40, new KDObserveWorkMessage(5)}});
  // The limit counts the setup turns as well, hence 126 and not 120.
  sWorkChecksums.RunUntil(kWorkOrderSetupTurns + kWorkOrderTurns);
  theRecord.mChecksums = sWorkChecksums.Sums();
  sWorkChecksums.Stop();
  // The record is about to be returned and this local ends, so the pointer must not outlive it.
  sWorkRecord = nullptr;
  return theRecord;
}

class KDWorkOrdersGameTest : public KDEntryGameTest {
 protected:
  KDWorkOrdersGameTest() : KDEntryGameTest("kdworkordersgame") {}
};

TEST_F(KDWorkOrdersGameTest, CitizensBuildingsAndAircraftTakeTheirOrdersInTheTurnStreamTwiceAlike) {
  // Without the sample data the test is skipped, not failed.
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDWorkRecord> theGames = PlayTwiceInProgram<KDWorkRecord>(&PlayWorkOrders);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDWorkRecord& theGame : theGames) {
    // The start, the number of turns and the main IDs are asserted, since the later figures mean
    // nothing without them. The figures themselves are expectations, so one run reports all that
    // are off.
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kWorkOrderSetupTurns + kWorkOrderTurns);
    ASSERT_EQ(theGame.mCitizens.size(), static_cast<size_t>(kWorkOrderCitizens));
    ASSERT_NE(theGame.mResource, 0u);
    ASSERT_NE(theGame.mSite, 0u);
    ASSERT_NE(theGame.mEnemySoldier, 0u);
    EXPECT_EQ(theGame.mGathering, static_cast<size_t>(kWorkOrderCitizens));
    EXPECT_EQ(theGame.mRallyGoals, 2u);
    // One step of the rally timer is expected to leave 60000 ms on queue 1.
    EXPECT_EQ(theGame.mRallyTime, 60000u);
    EXPECT_EQ(theGame.mMissionQueuesFilled, 3u);
    EXPECT_EQ(theGame.mPlaneGoals, 2u);
    EXPECT_TRUE(theGame.mSiteGone);
    // A 0 also shows that the soldier was still there at the last observation, as the field would
    // otherwise have kept its 9.
    EXPECT_EQ(theGame.mEnemySiegeAfter, 0);
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdworkordersgame

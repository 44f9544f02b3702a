// The player's saved record: a player with units saved, restored into a
// fresh player, relinked and saved again gives the same bytes; older
// versions, a unit of a removed class, the grant timer, the groups under
// orders, and damaged or unwritable files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/units/KDSelectedGroup.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Persist, Restore and RepairPointers take the version as a pair of numbers. A record must be read
// with the numbers that match its layout.
constexpr uint32_t kMajor = 2;
constexpr uint32_t kMinor = 28;  // the version the unit records are written in
constexpr uint32_t kGroupsMinor = 29;  // the first version with the groups under orders
constexpr int32_t kWalkerClass = 301;
constexpr int32_t kGranterClass = 302;

// Saves the player into a memory file and copies out what was written. A failed save is reported
// but does not stop the test, so the bytes may then be incomplete.
Bytes PersistBytes(KDPlayer& inPlayer, uint32_t inMinor = kMinor) {
  FSMemoryFile theFile;
  EXPECT_EQ(inPlayer.Persist(kMajor, inMinor, theFile), keseOK);
  return Bytes(theFile.GetData(), theFile.GetData() + theFile.GetLength());
}

// Gives the index of the first differing byte, or -1 for equal content and length. If one is a
// prefix of the other, the result is the shorter length: {1, 2, 3} against {1, 2} gives 2.
std::ptrdiff_t FirstDifference(const Bytes& inA, const Bytes& inB) {
  const auto thePair = std::mismatch(inA.begin(), inA.end(), inB.begin(), inB.end());
  if (thePair.first == inA.end() && thePair.second == inB.end()) return -1;
  return thePair.first - inA.begin();
}

// Keeps the saving player in mPlayer and the loaded ones in mPlayers, and owns them all. The
// world's slot 1 points to the saver until RestoreAndRelink puts a loaded player there.
class KDPlayerSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts from a default seam, so a game time set by an earlier test does not leak in.
    gSimulationSeam = KDSimulationSeam{};
    mSavedPlayerCount = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
    RegisterClass(kWalkerClass, 3);
    RegisterClass(kGranterClass, 21);
    mPlayer = new KDPlayer(UWideString("Saver"), 1);
    gWorld.mPlayers[1] = mPlayer;
  }
  void TearDown() override {
    // Slot 1 may point to the saver or to a loaded player, and both are deleted below.
    gWorld.mPlayers[1] = nullptr;
    for (KDPlayer*& thePlayer : mPlayers) ReleasePlayer(thePlayer);
    ReleasePlayer(mPlayer);
    gWorld.mPlayers[1] = nullptr;
    // Classes go after the players, because the players' units still use them while they are being
    // released.
    for (int32_t theID : mRegistered) KDReleaseUnitClass(theID);
    gWorld.mNumberOfPlayers = mSavedPlayerCount;
    gSimulationSeam = KDSimulationSeam{};
  }
  void RegisterClass(int32_t inClassID, int32_t inKind) {
    // Builds the class from table text through the parser and the class factory, as a one-record
    // table. A failed ASSERT leaves just this helper; the test itself goes on.
    KDParsedTable theTable;
    std::string theError;
    ASSERT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nClassID = " + std::to_string(inClassID) +
                               "\nIsEnabled = 1\nKind = " + std::to_string(inKind) + "\nBaseHitPoints = 100\n",
                           theTable, theError),
              keseOK)
        << theError;
    KDUnitClass* const theClass = KDMakeUnitClass(inKind, theTable.mRecords.at(0));
    ASSERT_NE(theClass, nullptr);
    EXPECT_TRUE(KDRegisterUnitClass(theClass));
    // The registry has its own hold on the class by now, so the reference from making it is given
    // back.
    theClass->Dereference();
    mRegistered.push_back(inClassID);
  }
  /// A unit of the class registered with the player.
  KDComplexUnit* AddUnit(KDPlayer* inPlayer, int32_t inClassID, float inX) {
    UMMatrix theTransformation;
    theTransformation(3, 0) = inX;
    theTransformation(3, 1) = 2.0f;
    KDComplexUnit* const theUnit =
        KDComplexUnit::CreateComplexUnit(KDGetUnitClass(inClassID), theTransformation, inPlayer, false);
    theUnit->mHitPoints = theUnit->GetMaxHitPoints();
    theUnit->mNextRangeCheckTime = 0;  // a negative time loads as 0
    // The player must take its hold before the creator's reference is dropped. The pointer
    // returned to the test is therefore borrowed and ends with the player's hold.
    inPlayer->AddUnit(theUnit, false);
    theUnit->Dereference();  // the player holds it
    return theUnit;
  }
  /// A fresh player that restored the bytes; it takes the saver's slot.
  KDPlayer* Restore(const Bytes& inBytes, ESResult& outResult, uint32_t inMinor = kMinor) {
    // Listed before the read starts, so TearDown releases the player even if Restore fails
    // halfway.
    KDPlayer* const thePlayer = mPlayers.emplace_back(new KDPlayer());
    FSMemoryFile theFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
    outResult = thePlayer->Restore(kMajor, inMinor, theFile);
    // Tests expect 0 here for a good record: a reader that stops early would otherwise go
    // unnoticed.
    mRemaining = theFile.GetRemaining();
    return thePlayer;
  }
  // Loading takes two steps: Restore reads the record, then RepairPointers turns saved links into
  // pointers. The new player is put in slot 1 between them, so that the relinking finds it, and
  // not the saver, under that number.
  KDPlayer* RestoreAndRelink(const Bytes& inBytes, uint32_t inMinor = kMinor) {
    // Starts as a failure, so a result that was never set cannot pass for success.
    ESResult theResult = keseUnsupported;
    KDPlayer* const thePlayer = Restore(inBytes, theResult, inMinor);
    EXPECT_EQ(theResult, keseOK);
    gWorld.mPlayers[1] = thePlayer;
    EXPECT_EQ(thePlayer->RepairPointers(kMajor, inMinor), keseOK);
    thePlayer->ClearPendingUnits();
    return thePlayer;
  }
  // Gives back the units and then the player, and sets the caller's pointer to null. A null
  // pointer is accepted, so a test may release its player early and TearDown still works.
  static void ReleasePlayer(KDPlayer*& ioPlayer) {
    if (ioPlayer == nullptr) return;
    ioPlayer->ClearPendingUnits();
    // The units are collected first, so the walk does not depend on list links while units are
    // being removed.
    std::vector<RTSUnit*> theUnits;
    for (RTSUnit* u = ioPlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) theUnits.push_back(u);
    for (RTSUnit* u : theUnits) {
      // Links between units are given back before the units go.
      if (auto* theComplex = static_cast<KDUnit*>(u)->mComplexUnit) theComplex->ResetComplex(1, false);
      ioPlayer->ScheduleUnitRemoval(u, true);
    }
    // Carries out the removals scheduled above. It has to run while the player still exists.
    ioPlayer->RemoveScheduledUnits();
    delete ioPlayer;
    ioPlayer = nullptr;
  }
  // Fills many fields with values that can be told apart, such as resources 1111 to 1117 and start
  // resources 2222 to 2228. A field left out or read in the wrong place then shows up as a byte
  // difference.
  void FillPlayer() {
    KDPlayer& p = *mPlayer;
    KDComplexUnit* const theFirst = AddUnit(mPlayer, kWalkerClass, 3.0f);
    KDComplexUnit* const theSecond = AddUnit(mPlayer, kWalkerClass, 4.0f);
    // Links one unit to another, so the load has a pointer between units to repair.
    theFirst->AddPendingTarget(theSecond);
    for (int32_t i = 0; i < 10; ++i) p.mScenarioValues[static_cast<size_t>(i)] = 100 + i;
    for (int32_t k = 0; k < 7; ++k) {
      p.mResources[static_cast<size_t>(k)] = 1111 + k;
      p.mStartResources[static_cast<size_t>(k)] = 2222 + k;
    }
    p.mSavedWord = 77;
    p.mStance[2] = 0;
    p.mChatRecipients[3] = 1;
    p.mAlertState = 2;
    p.mChatType = 3;
    p.mSavedText = UWideString("notes");
    p.mScenarioCounters[1][4] = 9;
    p.mGameOverState = 0;
    p.mClassFactor = 0.5f;
    p.mHealingCountdown = 250.0f;
    p.mSavedFlagB = 1;
    p.mIdleCheckCounter = 4;
    p.mMaxWorkersPerTarget = 5;
    p.mCalamityEffect = 6;
    p.mGarrisonRoom = 8;
    p.mBuildRoads = 0;
    p.mTimedMessages.push_back({UWideString("hello"), 2, 1500.0f});
    p.mMessageHistory.push_back({UWideString("old"), 1, 0.0f});
    p.mGrantPool = {1, 2, 3};
    p.mGrantDeck = {4};
    // No granting unit is registered here, and a load then sets the timer to -1. Another value
    // would make the second save differ from the first.
    p.mNextGrantTime = -1;
    p.mFlagshipCount = 1;
    p.mDisplayTitle = UWideString("Lord");
    p.mPlayerMask = 6;
    p.QueueUnitBatch({kWalkerClass});
    p.mHiddenUnitsSources = 2;
    p.mSelection->Add(theSecond);
    // Entries of mUniqueUnits are counted. Pushing one directly means taking the reference by
    // hand.
    theSecond->Reference();
    p.mUniqueUnits.push_back(theSecond);
    KDAirTrafficControl* theControl = p.GetAirTrafficControl(1);
    theControl->AddAirport(theFirst);
    EXPECT_EQ(theControl->RequestClearance(theFirst, theSecond, KDAirTrafficControl::kLanding), 0);
  }

  KDPlayer* mPlayer = nullptr;
  std::vector<KDPlayer*> mPlayers;
  std::vector<int32_t> mRegistered;
  uint32_t mSavedPlayerCount = 0;
  uint32_t mRemaining = 0;
};

TEST_F(KDPlayerSaveTest, APlayerWithUnitsSavesTheSameBytesAfterALoad) {
  FillPlayer();
  const Bytes theFirst = PersistBytes(*mPlayer);
  KDPlayer* const theLoaded = RestoreAndRelink(theFirst);
  EXPECT_EQ(mRemaining, 0u);
  // Equal bytes show that the values survived, but not whose units the pointers lead to: the saver
  // and its units are still alive. The checks on mPlayer below settle that.
  const Bytes theAgain = PersistBytes(*theLoaded);
  EXPECT_EQ(FirstDifference(theAgain, theFirst), -1) << "of " << theFirst.size() << " bytes";
  EXPECT_EQ(theLoaded->GetUnitCount(), 2);
  EXPECT_EQ(theLoaded->mResources, mPlayer->mResources);
  EXPECT_EQ(theLoaded->mSavedText, UWideString("notes"));
  ASSERT_EQ(theLoaded->mUniqueUnits.size(), 1u);
  EXPECT_EQ(theLoaded->mUniqueUnits[0]->mPlayer, theLoaded) << "the unique unit is the loaded player's own";
  ASSERT_EQ(theLoaded->mSelection->GetMembers().size(), 1u);
  // The units relinked among themselves: the first unit's target is the
  // loaded second unit.
  auto* const theFirstUnit = static_cast<KDUnit*>(theLoaded->GetFirstUnit())->mComplexUnit;
  ASSERT_NE(theFirstUnit, nullptr);
  ASSERT_EQ(theFirstUnit->mPendingTargets.size(), 1u);
  EXPECT_EQ(theFirstUnit->mPendingTargets[0]->mPlayer, theLoaded);
  // The air traffic control relinked to the loaded airport and aircraft.
  std::string theSaved, theLoadedDump;
  mPlayer->GetAirTrafficControl(1)->DumpOOSInformation(theSaved);
  theLoaded->GetAirTrafficControl(1)->DumpOOSInformation(theLoadedDump);
  EXPECT_EQ(theLoadedDump, theSaved);
  ASSERT_EQ(theLoaded->GetAirTrafficControl(1)->GetAirports().size(), 1u);
  EXPECT_EQ(theLoaded->GetAirTrafficControl(1)->GetAirports()[0]->mPlayer, theLoaded);
}

TEST_F(KDPlayerSaveTest, GroupsUnderOrdersComeBackWithTheirMembersOrderAndGoal) {
  KDComplexUnit* const theFirst = AddUnit(mPlayer, kWalkerClass, 3.0f);
  KDComplexUnit* const theSecond = AddUnit(mPlayer, kWalkerClass, 4.0f);
  KDComplexUnit* const theThird = AddUnit(mPlayer, kWalkerClass, 5.0f);
  // One group in play, moving as one toward its facing, with a spot
  // claimed; a second made this turn and not yet in play.
  auto* const theMoving = new KDActiveGroup(mPlayer);
  theMoving->TakeUnit(theFirst, true);
  theMoving->TakeUnit(theSecond, true);
  auto theGoal = std::make_unique<KDUGLocation>(GE3DPoint{20.0f, 24.0f, 0.0f}, uint8_t{1}, uint8_t{0}, uint8_t{1}, 0.7f,
                                                uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0});
  theGoal->mUseGroupMovement = 1;
  // The group takes ownership of the goal, so theGoal is empty after this line and has to be set
  // up before it.
  theMoving->SetGoal(std::move(theGoal), true);
  theMoving->SetOrderAction(kkdgoaPrepareToMove);
  theMoving->ReservePosition(theSecond, GE3DPoint{21.0f, 25.0f, 0.0f});
  mPlayer->AddNewGroup(theMoving);
  theMoving->Dereference();
  // This call also brings the waiting new group into play. The second group is added after it and
  // so stays in mNewGroups, which gives the test one group of each sort.
  mPlayer->DropEmptyActiveGroups();
  auto* const theNew = new KDActiveGroup(mPlayer);
  theNew->TakeUnit(theThird, true);
  theNew->SetOrderAction(kkdgoaFindUnexploredArea);
  mPlayer->AddNewGroup(theNew);
  // The player holds the group now, so the reference from creating it is given back.
  theNew->Dereference();

  const Bytes theSaved = PersistBytes(*mPlayer, kGroupsMinor);
  KDPlayer* const theLoaded = RestoreAndRelink(theSaved, kGroupsMinor);
  EXPECT_EQ(mRemaining, 0u);
  EXPECT_EQ(FirstDifference(PersistBytes(*theLoaded, kGroupsMinor), theSaved), -1) << "of " << theSaved.size() << " bytes";
  ASSERT_EQ(theLoaded->mActiveGroups.size(), 1u);
  ASSERT_EQ(theLoaded->mNewGroups.size(), 1u);
  const KDActiveGroup& theGroup = *theLoaded->mActiveGroups[0];
  EXPECT_EQ(theGroup.GetOrderAction(), kkdgoaPrepareToMove);
  EXPECT_TRUE(theGroup.UsesGroupMovement());
  ASSERT_NE(theGroup.GetGoal(), nullptr);
  GE3DPoint theTarget;
  theGroup.GetGoal()->GetTargetPoint(theTarget);
  EXPECT_EQ(theTarget.x, 20.0f);
  EXPECT_EQ(theTarget.y, 24.0f);
  EXPECT_EQ(theGroup.GetReservationCount(), 1u);
  // The members are the loaded player's units, each linked to its group.
  ASSERT_EQ(theGroup.GetMemberCount(), 2u);
  for (const KDComplexUnit* theMember : theGroup.GetMembers()) {
    EXPECT_EQ(theMember->mPlayer, theLoaded);
    // The link must run both ways: the group lists the unit, and the unit points to this very
    // group, not to the saver's.
    EXPECT_EQ(theMember->mActiveGroup, &theGroup);
  }
  ASSERT_EQ(theLoaded->mNewGroups[0]->GetMemberCount(), 1u);
  EXPECT_EQ(theLoaded->mNewGroups[0]->GetMember(0)->mActiveGroup, theLoaded->mNewGroups[0]);
  EXPECT_EQ(theLoaded->mNewGroups[0]->GetOrderAction(), kkdgoaFindUnexploredArea);
  // A record of the version before has no groups and reads to its end.
  ESResult theResult = keseUnsupported;
  // The same player still has both groups, but the writer leaves them out when asked for version
  // 28.
  KDPlayer* const theOlder = Restore(PersistBytes(*mPlayer, kMinor), theResult, kMinor);
  EXPECT_EQ(theResult, keseOK);
  EXPECT_EQ(mRemaining, 0u);
  EXPECT_TRUE(theOlder->mActiveGroups.empty());
}

/// Which of the last two items a file of an older version holds.
struct KDPlayerVersionCase {
  // The version handed to Restore; the bytes themselves are written as version 28 and then
  // trimmed.
  uint32_t mMinor;
  size_t mLeftOut;  ///< bytes of items 47 and 48 an older writer did not write
  size_t mBatches;
  int32_t mHiddenSources;
};

class KDPlayerVersionTest : public KDPlayerSaveTest, public ::testing::WithParamInterface<KDPlayerVersionCase> {};

TEST_P(KDPlayerVersionTest, AnOlderRecordEndsEarlier) {
  // Differs from the 0 of a fresh player, so a value that was read can be told from one that was
  // skipped.
  mPlayer->mHiddenUnitsSources = 5;
  Bytes theBytes = PersistBytes(*mPlayer);
  // Items 47 (an empty batch list, 4 bytes) and 48 (4 bytes) come right
  // before the end mark.
  theBytes.erase(theBytes.end() - 4 - static_cast<std::ptrdiff_t>(GetParam().mLeftOut), theBytes.end() - 4);
  ESResult theResult = keseUnsupported;
  KDPlayer* const theLoaded = Restore(theBytes, theResult, GetParam().mMinor);
  EXPECT_EQ(theResult, keseOK);
  EXPECT_EQ(mRemaining, 0u) << "the record is read to its end mark";
  EXPECT_EQ(theLoaded->mPreloadQueue.size(), GetParam().mBatches);
  EXPECT_EQ(theLoaded->mHiddenUnitsSources, GetParam().mHiddenSources);
}

// Version 9 loses both items, the 8 bytes before the end mark. Version 10 keeps the batch list and
// loses the last 4 bytes, so the count stays 0. From version 11 on nothing is cut and the 5 comes
// back.
INSTANTIATE_TEST_SUITE_P(Versions, KDPlayerVersionTest,
                         ::testing::Values(KDPlayerVersionCase{9, 8, 0, 0}, KDPlayerVersionCase{10, 4, 0, 0},
                                           KDPlayerVersionCase{11, 0, 0, 5}, KDPlayerVersionCase{25, 0, 0, 5}));

TEST_F(KDPlayerSaveTest, AUnitOfARemovedClassIsReadAndDroppedAndTheNextOneRead) {
  // The unit to be dropped comes first. Its record must be read to its exact end, or the walker
  // behind it would be read from the wrong place.
  AddUnit(mPlayer, kGranterClass, 3.0f);
  AddUnit(mPlayer, kWalkerClass, 4.0f);
  const Bytes theBytes = PersistBytes(*mPlayer);
  // The saver's units use the class, so they go before it does. The call also sets mPlayer to
  // null, which TearDown accepts.
  ReleasePlayer(mPlayer);
  gWorld.mPlayers[1] = nullptr;
  KDReleaseUnitClass(kGranterClass);
  // Taken off the list so that TearDown does not release the class a second time.
  mRegistered.erase(std::find(mRegistered.begin(), mRegistered.end(), kGranterClass));
  ESResult theResult = keseUnsupported;
  KDPlayer* const theLoaded = Restore(theBytes, theResult);
  EXPECT_EQ(theResult, keseOK);
  EXPECT_EQ(mRemaining, 0u);
  ASSERT_EQ(theLoaded->GetUnitCount(), 1);
  EXPECT_EQ(static_cast<KDUnit*>(theLoaded->GetFirstUnit())->mUnitClass->mClassID, kWalkerClass);
  // The dropped unit leaves one entry behind in this list.
  EXPECT_EQ(theLoaded->mUnattachedUnitIDs.size(), 1u);
}

TEST_F(KDPlayerSaveTest, TheGrantTimerComesBackOnTheGameClockForEveryCivilization) {
  KDComplexUnit* const theGranter = AddUnit(mPlayer, kGranterClass, 3.0f);
  // mAbilityUnits holds counted pointers, so the entry pushed by hand needs its own reference.
  theGranter->Reference();
  mPlayer->mAbilityUnits.emplace_back(theGranter, 0u);
  gSimulationSeam.mGameTime = 5000;
  // The grant is due 3000 after the clock's 5000; with the clock at 5000 again on loading, it must
  // be due at 8000.
  mPlayer->mNextGrantTime = 8000;
  const Bytes theBytes = PersistBytes(*mPlayer);
  // Loaded later in another run: the timer keeps its distance to the clock.
  gSimulationSeam.mGameTime = 5000;
  KDPlayer* const theLoaded = RestoreAndRelink(theBytes);
  // Makes sure the timer did not come back merely because the player is of civilization 6.
  EXPECT_NE(theLoaded->GetCivilizationNumber(), 6);
  EXPECT_EQ(theLoaded->mNextGrantTime, 8000);
}

TEST_F(KDPlayerSaveTest, WithoutAGrantingAbilityUnitTheGrantTimerIsOff) {
  KDComplexUnit* const theWalker = AddUnit(mPlayer, kWalkerClass, 3.0f);
  theWalker->Reference();
  // An entry in the list is not enough: this unit's class is of kind 3, not 21 like the granter's,
  // so the 8000 set below is replaced by -1 on loading.
  mPlayer->mAbilityUnits.emplace_back(theWalker, 0u);
  mPlayer->mNextGrantTime = 8000;
  KDPlayer* const theLoaded = RestoreAndRelink(PersistBytes(*mPlayer));
  EXPECT_EQ(theLoaded->mNextGrantTime, -1);
}

// The ability a unit grants comes back with the player's record; the unit
// still takes it away when it goes after the load.
TEST_F(KDPlayerSaveTest, ALoadedAbilityUnitTakesItsAbilityAwayWhenItGoes) {
  KDUnitClass* const theClass = KDGetUnitClass(kWalkerClass);
  ASSERT_NE(theClass, nullptr);
  // Set on the shared class before the unit is registered, since registering is what grants the
  // ability.
  theClass->mPlayerValues.mAbilityKind = 1;
  mPlayer->RegisterAbilityUnit(AddUnit(mPlayer, kWalkerClass, 3.0f), false);
  ASSERT_EQ(mPlayer->CountAbilityKind(1), 1u);
  KDPlayer* const theLoaded = RestoreAndRelink(PersistBytes(*mPlayer));
  ASSERT_EQ(theLoaded->mAbilityUnits.size(), 1u);
  // Exactly 1: the ability is in the saved record already, so relinking the unit must not grant it
  // a second time.
  EXPECT_EQ(theLoaded->CountAbilityKind(1), 1u);
  theLoaded->UnregisterAbilityUnit(theLoaded->mAbilityUnits.front().first);
  // Reset after the unit has been unregistered, so that it takes away the same kind it granted.
  theClass->mPlayerValues.mAbilityKind = 0;
  EXPECT_EQ(theLoaded->CountAbilityKind(1), 0u);
  EXPECT_TRUE(theLoaded->mAbilityUnits.empty());
}

TEST_F(KDPlayerSaveTest, AResourceCountAboveSevenIsRefused) {
  for (int32_t k = 0; k < 7; ++k) mPlayer->mResources[static_cast<size_t>(k)] = 1111 + k;
  Bytes theBytes = PersistBytes(*mPlayer);
  // The count 7 stands right before the amounts 1111, 1112, ...
  const int32_t thePattern[2] = {7, 1111};
  // Looks for the count and the first amount together, eight bytes in a row, because a 7 alone
  // could turn up elsewhere in the record.
  auto theAt = std::search(theBytes.begin(), theBytes.end(), reinterpret_cast<const unsigned char*>(thePattern),
                           reinterpret_cast<const unsigned char*>(thePattern) + sizeof(thePattern));
  ASSERT_NE(theAt, theBytes.end());
  const int32_t theEight = 8;
  // Overwrites the four bytes of the count and leaves the amounts as they are, so the count is the
  // one thing wrong with the record.
  std::memcpy(&*theAt, &theEight, 4);
  ESResult theResult = keseOK;
  KDPlayer* const theLoaded = Restore(theBytes, theResult);
  EXPECT_EQ(theResult, keseCorruptData);
  EXPECT_EQ(theLoaded->mResources[0], 0) << "nothing is read past the refused count";
}

TEST_F(KDPlayerSaveTest, ARecordCutAnywhereFailsAndLeaksNothing) {
  FillPlayer();
  const Bytes theBytes = PersistBytes(*mPlayer);
  // Tries the lengths 0, 3, 6, 9 and so on below the full size. As 3 does not divide 4, cuts fall
  // inside four-byte values as well as between them.
  for (size_t theLength = 0; theLength < theBytes.size(); theLength += 3) {
    ESResult theResult = keseOK;
    KDPlayer* theLoaded = Restore(Bytes(theBytes.begin(), theBytes.begin() + static_cast<std::ptrdiff_t>(theLength)),
                                  theResult);
    EXPECT_NE(theResult, keseOK) << "cut at " << theLength;
    // Taken off the list before it is released: ReleasePlayer clears just the local pointer, and
    // TearDown would otherwise release the player again. This also requires that a half-read
    // player can be taken apart.
    mPlayers.pop_back();
    ReleasePlayer(theLoaded);
  }
}

TEST_F(KDPlayerSaveTest, AFailedWriteAnywhereIsReturned) {
  FillPlayer();
  const Bytes theBytes = PersistBytes(*mPlayer);
  // Covers a file with no room, failures early and midway, and one that is a single byte short,
  // where the write fails inside the end mark.
  for (size_t theRoom : {size_t{0}, size_t{20}, theBytes.size() / 3, theBytes.size() / 2, theBytes.size() - 1}) {
    FSMemoryFile theFile(static_cast<uint32_t>(theRoom), false, 0);
    EXPECT_NE(mPlayer->Persist(kMajor, kMinor, theFile), keseOK) << "room for " << theRoom << " bytes";
  }
}

}  // namespace

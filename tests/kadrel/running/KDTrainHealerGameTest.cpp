// End to end through the program's own paths: a new game on the sample data
// where player 1 has a town centre. The player selects it and orders a
// healer trained there, as the command panel's button does, and sets the
// centre's rally point; the centre takes the healer's cost, works its
// production time down tick by tick and sends the healer out, who walks to
// the rally point. Played twice, the same checksum at every turn. The same
// centre trains a citizen, and a player's delete order takes one of two
// centres but never the last one.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdtrainhealergame {

constexpr uint8_t kTrainTickRate = 40;
constexpr uint32_t kTrainPlaceTurn = 2;
constexpr uint32_t kTrainSetupTurns = 6;
constexpr uint32_t kTrainTurns = 400;     ///< ten seconds
constexpr uint32_t kTrainHalfTurn = 100;  ///< halfway through the training
constexpr int32_t kCentreClass = 507;
constexpr int32_t kTrainHealerClass = 1933;
constexpr int32_t kHealerTech = 1006;
constexpr int32_t kResourceKinds = 7;
constexpr float kRallyX = 26.0f;  ///< six tiles east of the centre
constexpr float kRallyY = 20.0f;
constexpr uint32_t kNoRallyTarget = 0xFFFFFFFFu;

struct KDTrainRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  uint32_t mCentre = 0;
  bool mOffered = false;          ///< the player's tree offers the healer at the centre
  int32_t mHealerCost = 0;        ///< the technology's cost, all resources
  int32_t mPaid = 0;              ///< what the player's resources fell by
  int32_t mHealersHalfway = -1;   ///< player 1's healers halfway through the training
  bool mCentreComplete = false;
  size_t mSelected = 0;           ///< the player's selection halfway
  int32_t mHealersAtEnd = -1;
  bool mHealerOnMap = false;      ///< the trained healer stands on a tile of the map
  float mHealerToRally = -1.0f;   ///< the healer's distance from the rally point at the end
};

KDTrainRecord* sRecord = nullptr;  ///< written on the simulation thread while the clock runs

class KDPlaceCentreMessage : public NEMessage {
 public:
  explicit KDPlaceCentreMessage(float inX = 20.0f) : NEMessage(241, kNEAddressAll, 1, 0), mX(inX) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kCentreClass);
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (theClass == nullptr || thePlayer == nullptr) return;
    if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{mX, 20.0f, 0.0f}, 0.0f)) theUnit->Dereference();
  }

 private:
  float mX;
};

int32_t CountHealers(bool* outOnMap, float* outToRally) {
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
  int32_t theCount = 0;
  for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
    const auto* theUnit = static_cast<const KDUnit*>(u);
    if (theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mClassID != kTrainHealerClass || theUnit->mHitPoints <= 0) continue;
    ++theCount;
    if (outOnMap != nullptr && theUnit->mTile != nullptr) *outOnMap = true;
    if (outToRally != nullptr) {
      const GE3DPoint thePosition = theUnit->GetPosition();
      *outToRally = std::hypot(thePosition.x - kRallyX, thePosition.y - kRallyY);
    }
  }
  return theCount;
}

class KDCountHealersMessage : public NEMessage {
 public:
  KDCountHealersMessage() : NEMessage(242, kNEAddressAll, 1, 0) {}
  void Execute() override {
    sRecord->mHealersHalfway = CountHealers(nullptr, nullptr);
    if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1); thePlayer != nullptr && thePlayer->mSelection != nullptr) {
      sRecord->mSelected = thePlayer->mSelection->GetMembers().size();
    }
  }
};

int32_t ResourceSum(const KDPlayer& inPlayer) {
  int32_t theSum = 0;
  for (int32_t k = 0; k < kResourceKinds; ++k) theSum += inPlayer.GetResourceAmount(k);
  return theSum;
}

template <class M>
M* FromOwner(M* inMessage, uint8_t inSource, uint8_t inSelectionNumber) {
  inMessage->mSource = inSource;
  inMessage->mSelectionNumber = inSelectionNumber;
  return inMessage;
}

KDTrainRecord PlayTrain() {
  KDTrainRecord theRecord;
  sRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(43, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen();
  KDQueueTurns(kTrainSetupTurns, kTrainTickRate, {{kTrainPlaceTurn, new KDPlaceCentreMessage}});
  theSums.RunUntil(kTrainSetupTurns);
  uint8_t theOwnerID = 0;
  int32_t theBefore = 0;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) {
    theOwnerID = theOwner->mCommID;
    for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kCentreClass) {
        theRecord.mCentre = u->mUnitID;
        theRecord.mCentreComplete = theUnit->mComplexUnit != nullptr && theUnit->mComplexUnit->mIsComplete != 0;
      }
    }
    const KDTechTreeNode* const theNode = theOwner->mTechTree != nullptr ? theOwner->mTechTree->GetDatabaseRecord(kHealerTech) : nullptr;
    if (theNode != nullptr && theNode->mData != nullptr) {
      theRecord.mOffered = theNode->mIsOffered != 0 && theNode->mData->GetListValue(0) == kCentreClass &&
                           theNode->mData->mUnitClass == kTrainHealerClass;
      for (int32_t theCost : theNode->mData->mCosts) theRecord.mHealerCost += theCost;
    }
    // The scenario's purse: a new test game starts with nothing.
    for (int32_t k = 0; k < kResourceKinds; ++k) theOwner->SetResourceAmount(k, 100);
    theBefore = ResourceSum(*theOwner);
  }
  theLock->ReadUnlock();
  KDQueueTurns(kTrainTurns, kTrainTickRate,
               {{1, FromOwner(new KDMSelectTheseUnits({theRecord.mCentre}), theOwnerID, 1)},
                {2, FromOwner(new KDMResearchTechnology(theRecord.mCentre, kHealerTech, false, 0), theOwnerID, 1)},
                {3, FromOwner(new KDMSetRallyGoal(theRecord.mCentre, kRallyX, kRallyY, kNoRallyTarget, false), theOwnerID, 1)},
                {kTrainHalfTurn, new KDCountHealersMessage}});
  theSums.RunUntil(kTrainSetupTurns + kTrainTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  theLock->ReadLock();
  if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) theRecord.mPaid = theBefore - ResourceSum(*theOwner);
  theRecord.mHealersAtEnd = CountHealers(&theRecord.mHealerOnMap, &theRecord.mHealerToRally);
  theLock->ReadUnlock();
  sRecord = nullptr;
  return theRecord;
}

class KDTrainHealerGameTest : public KDEntryGameTest {
 protected:
  KDTrainHealerGameTest() : KDEntryGameTest("kdtrainhealergame") {}
};

TEST_F(KDTrainHealerGameTest, TheTownCentreTrainsAHealerOnThePlayersOrderTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDTrainRecord> theGames = PlayTwiceInProgram<KDTrainRecord>(&PlayTrain);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDTrainRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kTrainSetupTurns + kTrainTurns);
    ASSERT_NE(theGame.mCentre, 0u);
    EXPECT_TRUE(theGame.mCentreComplete);
    EXPECT_EQ(theGame.mSelected, 1u) << "the player selected its centre";
    EXPECT_TRUE(theGame.mOffered) << "the centre's list offers the healer";
    ASSERT_GT(theGame.mHealerCost, 0);
    EXPECT_EQ(theGame.mPaid, theGame.mHealerCost) << "the order paid the healer's cost";
    EXPECT_EQ(theGame.mHealersHalfway, 0) << "training takes its time";
    EXPECT_EQ(theGame.mHealersAtEnd, 1);
    EXPECT_TRUE(theGame.mHealerOnMap);
    EXPECT_GE(theGame.mHealerToRally, 0.0f);
    EXPECT_LT(theGame.mHealerToRally, 0.5f) << "the healer walked to the centre's rally point";
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

constexpr int32_t kTrainCitizenClass = 1040;
constexpr int32_t kTrainCitizenTech = 1958;
constexpr uint32_t kTrainDeleteTurns = 10;
constexpr uint32_t kTrainCitizenTurns = 400;  ///< ten seconds; a citizen takes five

/// Player 1's living units of a class, in its list's order.
std::vector<uint32_t> OwnUnitsOf(int32_t inClass) {
  std::vector<uint32_t> theIDs;
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
  for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
    const auto* theUnit = static_cast<const KDUnit*>(u);
    if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == inClass && theUnit->mHitPoints > 0)
      theIDs.push_back(u->mUnitID);
  }
  return theIDs;
}

struct KDCitizenRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mCentresAtStart;      ///< after the first centre is placed
  std::vector<uint32_t> mCentresAfterFirst;   ///< after deleting the only centre, and a second placed
  std::vector<uint32_t> mCentresAtEnd;        ///< after deleting one of two, then the last
  size_t mCitizensBefore = 0;
  size_t mCitizensAfter = 0;
  int32_t mFoodPaid = 0;
};

std::vector<uint32_t> LockedUnitsOf(int32_t inClass) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  std::vector<uint32_t> theIDs = OwnUnitsOf(inClass);
  theLock->ReadUnlock();
  return theIDs;
}

KDCitizenRecord PlayCitizenAndDelete() {
  KDCitizenRecord theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(43, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen();
  KDQueueTurns(kTrainSetupTurns, kTrainTickRate, {{kTrainPlaceTurn, new KDPlaceCentreMessage}});
  theSums.RunUntil(kTrainSetupTurns);
  uint8_t theOwnerID = 0;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) {
    theOwnerID = theOwner->mCommID;
    for (int32_t k = 0; k < kResourceKinds; ++k) theOwner->SetResourceAmount(k, 100);
  }
  theRecord.mCentresAtStart = OwnUnitsOf(kCentreClass);
  theRecord.mCitizensBefore = OwnUnitsOf(kTrainCitizenClass).size();
  theLock->ReadUnlock();
  if (theRecord.mCentresAtStart.size() != 1) return theRecord;
  const uint32_t theFirst = theRecord.mCentresAtStart.front();
  // The only centre is selected and deleted; then a second one goes up.
  KDQueueTurns(kTrainDeleteTurns, kTrainTickRate,
               {{1, FromOwner(new KDMSelectTheseUnits({theFirst}), theOwnerID, 1)},
                {2, FromOwner(new KDMKillUnit(false), theOwnerID, 1)},
                {4, new KDPlaceCentreMessage(40.0f)}});
  theSums.RunUntil(kTrainSetupTurns + kTrainDeleteTurns);
  theRecord.mCentresAfterFirst = LockedUnitsOf(kCentreClass);
  uint32_t theSecond = 0;
  for (uint32_t theID : theRecord.mCentresAfterFirst) theSecond = theID != theFirst ? theID : theSecond;
  theLock->ReadLock();
  const int32_t theFoodBefore = gWorld.GetKDPlayer(1) != nullptr ? gWorld.GetKDPlayer(1)->GetResourceAmount(2) : 0;
  theLock->ReadUnlock();
  // The second centre is deleted; the first, the last one left, trains a
  // citizen and is then ordered deleted too.
  KDQueueTurns(kTrainCitizenTurns, kTrainTickRate,
               {{1, FromOwner(new KDMSelectTheseUnits({theSecond}), theOwnerID, 1)},
                {2, FromOwner(new KDMKillUnit(false), theOwnerID, 1)},
                {3, FromOwner(new KDMSelectTheseUnits({theFirst}), theOwnerID, 1)},
                {4, FromOwner(new KDMResearchTechnology(theFirst, kTrainCitizenTech, false, 0), theOwnerID, 1)},
                {5, FromOwner(new KDMKillUnit(true), theOwnerID, 1)}});
  theSums.RunUntil(kTrainSetupTurns + kTrainDeleteTurns + kTrainCitizenTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  theLock->ReadLock();
  theRecord.mCentresAtEnd = OwnUnitsOf(kCentreClass);
  theRecord.mCitizensAfter = OwnUnitsOf(kTrainCitizenClass).size();
  if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) theRecord.mFoodPaid = theFoodBefore - theOwner->GetResourceAmount(2);
  theLock->ReadUnlock();
  return theRecord;
}

TEST_F(KDTrainHealerGameTest, TheTownCentreTrainsACitizenAndTheLastCentreIsNeverDeleted) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCitizenRecord> theGames = PlayTwiceInProgram<KDCitizenRecord>(&PlayCitizenAndDelete);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCitizenRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mCentresAtStart.size(), 1u);
    ASSERT_EQ(theGame.mChecksums.size(), kTrainSetupTurns + kTrainDeleteTurns + kTrainCitizenTurns);
    const uint32_t theFirst = theGame.mCentresAtStart.front();
    ASSERT_EQ(theGame.mCentresAfterFirst.size(), 2u) << "the only centre stayed and a second went up";
    EXPECT_EQ(theGame.mCentresAfterFirst.front(), theFirst);
    EXPECT_EQ(theGame.mCentresAtEnd, std::vector<uint32_t>{theFirst}) << "one of two went, the last stayed";
    EXPECT_EQ(theGame.mCitizensAfter, theGame.mCitizensBefore + 1) << "the centre trained a citizen";
    EXPECT_EQ(theGame.mFoodPaid, 50) << "for the citizen's cost in food";
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdtrainhealergame

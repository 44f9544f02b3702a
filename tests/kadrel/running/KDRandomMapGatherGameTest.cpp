// End to end through the program's own paths: a new random-map game
// ("Plains", two persons) where the host's player orders, as its interface
// would, two of the citizens the map gave it to the tree nearest its town
// centre and two to the nearest mine. They walk there, fell and gather, and
// carry their loads to the town centre. The game is played twice with the
// same checksum at every turn; saved while they work and loaded, it plays on
// with the same checksums as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace kdrmgathergame {

constexpr uint32_t kRMGSetupTurns = 4;
constexpr uint32_t kRMGTurns = 1800;
constexpr uint32_t kRMGSaveTurn = 900;  ///< the citizens are at work by then
constexpr uint8_t kRMGTickRate = 40;  ///< ticks per second
constexpr uint8_t kRMGHost = 254;     ///< the host's own player
constexpr int32_t kRMGCitizenKind = 6;
constexpr int32_t kRMGWood = 3;
constexpr int32_t kRMGGold = 4;
constexpr int32_t kRMGStone = 5;
constexpr std::array<int32_t, 2> kRMGTrees = {60, 61};  ///< the random map's forest classes
constexpr std::array<int32_t, 2> kRMGMines = {38, 50};  ///< its stone and gold mines

/// What one game showed.
struct KDRMGatherRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mCitizens;
  uint32_t mTree = 0;
  uint32_t mMine = 0;
  int32_t mMineKind = 0;
  std::array<int32_t, 7> mStart{};
  std::array<int32_t, 7> mGained{};  ///< the player's resources gained since the orders
  std::array<int32_t, 7> mCarried{};  ///< still carried by the host's citizens at the end
  int32_t mMineStart = 0;
  int32_t mMineLeft = -1;  ///< what the mine holds at the end
};

bool IsOneOf(const KDUnit& inUnit, const std::array<int32_t, 2>& inClasses) {
  return inUnit.mUnitClass != nullptr &&
         (inUnit.mUnitClass->mClassID == inClasses[0] || inUnit.mUnitClass->mClassID == inClasses[1]);
}

float DistanceSquared(const KDUnit& inA, const KDUnit& inB) {
  const float dx = static_cast<float>(inA.mTileX - inB.mTileX), dy = static_cast<float>(inA.mTileY - inB.mTileY);
  return dx * dx + dy * dy;
}

/// The host's citizens, its first building, and nature's tree and mine
/// nearest that building (the first of equals in nature's list).
void FindUnits(KDRMGatherRecord& ioRecord) {
  const KDPlayer* const theHost = gWorld.FindPlayerByID(kRMGHost);
  const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  if (theHost == nullptr || theNature == nullptr) return;
  const KDUnit* theCentre = nullptr;
  for (RTSUnit* u = theHost->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    const auto* theUnit = static_cast<KDUnit*>(u);
    if (theUnit->mUnitClass == nullptr) continue;
    if (theUnit->mUnitClass->mKind == kRMGCitizenKind) ioRecord.mCitizens.push_back(u->mUnitID);
    if (theCentre == nullptr && theUnit->mUnitClass->IsBuilding()) theCentre = theUnit;
  }
  if (theCentre == nullptr) return;
  float theTreeDistance = 0.0f, theMineDistance = 0.0f;
  for (RTSUnit* u = theNature->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    const auto* theUnit = static_cast<KDUnit*>(u);
    const float d = DistanceSquared(*theUnit, *theCentre);
    if (IsOneOf(*theUnit, kRMGTrees) && (ioRecord.mTree == 0 || d < theTreeDistance)) {
      ioRecord.mTree = u->mUnitID;
      theTreeDistance = d;
    }
    if (IsOneOf(*theUnit, kRMGMines) && (ioRecord.mMine == 0 || d < theMineDistance)) {
      ioRecord.mMine = u->mUnitID;
      ioRecord.mMineKind = theUnit->mResourceType;
      ioRecord.mMineStart = theUnit->mResourceAmount;
      theMineDistance = d;
    }
  }
  for (int32_t k = 0; k < 7; ++k) ioRecord.mStart[static_cast<size_t>(k)] = theHost->GetResourceAmount(k);
}

/// With inSaveTurn the host saves the game as "gathering" in the turn
/// before it.
void QueueTurns(uint32_t inFirst, uint32_t inLast, const std::vector<std::pair<uint32_t, KDMessage*>>& inOrders,
                uint32_t inSaveTurn = 0) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("gathering"), 0, false, true, 0, false)));
    }
    for (const auto& [theTurn, theOrder] : inOrders) {
      if (theTurn == t) theMessages.push_back(KDSendAsHost(theOrder));
    }
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kRMGTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
}

KDGameOptions PlainsOptions() {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkRandomMap;
  theOptions.SetMapType(UWideString("Plains"));
  theOptions.mMapSize = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mState = 1;
    theSlot.mName = UWideString("P" + std::to_string(i));
    theSlot.mValueD = static_cast<int32_t>(i);
  }
  theOptions.mPlayerSlots[0].mFlag1 = 1;
  return theOptions;
}

/// The citizens' loads, what the host gained since inRecord's start and
/// what the mine holds, read under the world lock.
void ReadEnd(KDRMGatherRecord& ioRecord);

/// A new game on "Plains" where the host orders two citizens to the tree
/// and two to the mine; with inSaveTurn it is saved on the way.
KDRMGatherRecord PlayGather(uint32_t inSaveTurn = 0) {
  KDRMGatherRecord theRecord;
  theRecord.mStarted = KDStartSeededGame(41, PlainsOptions());
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueTurns(0, kRMGSetupTurns, {});
  theSums.RunUntil(kRMGSetupTurns);
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  FindUnits(theRecord);
  theLock->ReadUnlock();
  if (theRecord.mCitizens.size() < 4 || theRecord.mTree == 0 || theRecord.mMine == 0) {
    theSums.Stop();
    return theRecord;
  }
  const std::vector<uint32_t>& c = theRecord.mCitizens;
  QueueTurns(kRMGSetupTurns, kRMGTurns,
             {{kRMGSetupTurns + 1, new KDMSelectTheseUnits({c[0], c[1]})},
              {kRMGSetupTurns + 2, new KDMGatherResource(theRecord.mTree, false)},
              {kRMGSetupTurns + 3, new KDMSelectTheseUnits({c[2], c[3]})},
              {kRMGSetupTurns + 4, new KDMGatherResource(theRecord.mMine, false)}},
             inSaveTurn);
  theSums.RunUntil(kRMGTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  ReadEnd(theRecord);
  return theRecord;
}

void ReadEnd(KDRMGatherRecord& ioRecord) {
  KDRMGatherRecord& theRecord = ioRecord;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  for (uint32_t theID : theRecord.mCitizens) {
    const auto* theCitizen = static_cast<const KDUnit*>(gWorld.FindUnit(theID));
    if (theCitizen == nullptr || theCitizen->mComplexUnit == nullptr) continue;
    const KDComplexUnit& c = *theCitizen->mComplexUnit;
    theRecord.mCarried[static_cast<size_t>(std::clamp(c.mCarriedResourceType, 0, 6))] += c.mCarriedAmount;
    // A felled mine leaves nature's list once it has rotted; its gatherers
    // still hold it.
    const KDUnitGoal* const theGoal = c.mCurrentGoal;
    const KDUnit* const theTarget = theGoal != nullptr && theGoal->mGoalType == kkdugtGather ? theGoal->GetTargetUnit() : nullptr;
    if (theTarget != nullptr && theTarget->mUnitID == theRecord.mMine) theRecord.mMineLeft = theTarget->mResourceAmount;
  }
  if (const KDPlayer* theHost = gWorld.FindPlayerByID(kRMGHost); theHost != nullptr) {
    for (int32_t k = 0; k < 7; ++k) {
      theRecord.mGained[static_cast<size_t>(k)] = theHost->GetResourceAmount(k) - theRecord.mStart[static_cast<size_t>(k)];
    }
  }
  if (const auto* theMine = static_cast<const KDUnit*>(gWorld.FindUnit(theRecord.mMine)); theMine != nullptr) {
    theRecord.mMineLeft = theMine->mResourceAmount;
  }
  theLock->ReadUnlock();
}

/// Loads "gathering" as the load screen does and plays its turns on from
/// kRMGSaveTurn; its checksums are those of the turns played after the
/// load, its amounts counted from inSaving's start.
KDRMGatherRecord LoadAndPlayOn(const KDRMGatherRecord& inSaving) {
  KDRMGatherRecord theRecord = inSaving;
  theRecord.mChecksums.clear();
  theRecord.mGained = {};
  theRecord.mCarried = {};
  theRecord.mMineLeft = -1;
  theRecord.mStarted = KDLoadSavedGame("gathering");
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueTurns(kRMGSaveTurn, kRMGTurns, {});
  theSums.RunUntil(kRMGTurns - kRMGSaveTurn);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  ReadEnd(theRecord);
  return theRecord;
}

class KDRandomMapGatherGameTest : public KDEntryGameTest {
 protected:
  KDRandomMapGatherGameTest() : KDEntryGameTest("kdrmgathergame") {}
};

TEST_F(KDRandomMapGatherGameTest, CitizensGatherTheMapsTreeAndMineTwiceAlike) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  const std::vector<KDRMGatherRecord> theGames = PlayTwiceInProgram<KDRMGatherRecord>([] { return PlayGather(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDRMGatherRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_GE(theGame.mCitizens.size(), 4u);
    ASSERT_NE(theGame.mTree, 0u);
    ASSERT_NE(theGame.mMine, 0u);
    ASSERT_TRUE(theGame.mMineKind == kRMGGold || theGame.mMineKind == kRMGStone) << theGame.mMineKind;
    ASSERT_EQ(theGame.mChecksums.size(), kRMGTurns);
    // The tree's wood came home, a full load at least; both miners took
    // a full load from the mine.
    const auto theMineKind = static_cast<size_t>(theGame.mMineKind);
    EXPECT_GE(theGame.mGained[kRMGWood], 10) << "wood";
    EXPECT_GE(theGame.mGained[theMineKind] + theGame.mCarried[theMineKind], 20) << "mine";
    // Every unit taken from the mine is home or still carried.
    ASSERT_GE(theGame.mMineLeft, 0) << "the mine is not spent in this time";
    EXPECT_EQ(theGame.mMineStart - theGame.mMineLeft, theGame.mGained[theMineKind] + theGame.mCarried[theMineKind]);
  }
  EXPECT_EQ(theGames[0].mGained, theGames[1].mGained);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

// Saved while the citizens walk, fell, gather and carry, the game loads and
// plays on turn for turn as the game that went on: the deposits, the loads
// and the player's stock end alike.
TEST_F(KDRandomMapGatherGameTest, AGameSavedWhileCitizensGatherPlaysOnAlikeAfterItsLoad) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  KDRMGatherRecord theFirst;
  const std::vector<KDRMGatherRecord> theGames = PlaySavedAndLoadedInProgram<KDRMGatherRecord>(
      [&theFirst] { return theFirst = PlayGather(kRMGSaveTurn); }, [&theFirst] { return LoadAndPlayOn(theFirst); });
  ASSERT_EQ(theGames.size(), 2u);
  const KDRMGatherRecord& theSaving = theGames[0];
  const KDRMGatherRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  ASSERT_TRUE(theLoaded.mStarted);
  ASSERT_EQ(theSaving.mChecksums.size(), kRMGTurns);
  KDExpectSameChecksums(std::vector<uint32_t>(theSaving.mChecksums.begin() + kRMGSaveTurn, theSaving.mChecksums.end()),
                        theLoaded.mChecksums);
  EXPECT_EQ(theLoaded.mGained, theSaving.mGained);
  EXPECT_EQ(theLoaded.mCarried, theSaving.mCarried);
  EXPECT_EQ(theLoaded.mMineLeft, theSaving.mMineLeft);
  EXPECT_GE(theLoaded.mGained[kRMGWood], 10) << "wood";
}

constexpr std::array<int32_t, 2> kRMGDecorations = {70, 71};  ///< the grass's decoration classes

/// Nature's decorations on a new "Plains" game of the map size, once its
/// placed units have joined the world; -1 when the game did not start.
int32_t DecorationsOnNewGame(int32_t inMapSize) {
  KDGameOptions theOptions = PlainsOptions();
  theOptions.mMapSize = inMapSize;
  if (!KDStartSeededGame(41, theOptions)) return -1;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueTurns(0, 2, {});
  theSums.RunUntil(2);
  theSums.Stop();
  int32_t theCount = 0;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDPlayer* const theNature = gWorld.GetKDPlayer(0); theNature != nullptr) {
    for (RTSUnit* u = theNature->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      if (IsOneOf(*static_cast<const KDUnit*>(u), kRMGDecorations)) ++theCount;
    }
  }
  theLock->ReadUnlock();
  return theCount;
}

// The grass the plains are painted with lists decorations; maps of the three
// smallest sizes get them, the two largest none.
TEST_F(KDRandomMapGatherGameTest, OnlyTheThreeSmallestMapSizesGetDecorations) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  std::vector<int32_t> theCounts;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theCounts] {
    for (int32_t theSize = 0; theSize <= 4; ++theSize) theCounts.push_back(DecorationsOnNewGame(theSize));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(theCounts.size(), 5u);
  for (int32_t theSize = 0; theSize <= 4; ++theSize) {
    const int32_t theCount = theCounts[static_cast<size_t>(theSize)];
    ASSERT_GE(theCount, 0) << "size " << theSize << " did not start";
    if (theSize <= 2) {
      EXPECT_GT(theCount, 0) << "size " << theSize;
    } else {
      EXPECT_EQ(theCount, 0) << "size " << theSize;
    }
  }
}

}  // namespace kdrmgathergame

namespace kdrmgathergame {

/// The land citizens each person's player owns once a new "Plains" game's
/// placed units have joined the world; empty when the game did not start.
std::vector<int32_t> CitizensOnNewGame() {
  if (!KDStartSeededGame(41, PlainsOptions())) return {};
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueTurns(0, 2, {});
  theSums.RunUntil(2);
  theSums.Stop();
  std::vector<int32_t> theCounts;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  for (uint32_t p = 1; p <= 2; ++p) {
    int32_t theCount = 0;
    if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p); thePlayer != nullptr) {
      for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
        const auto* theUnit = static_cast<const KDUnit*>(u);
        if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mKind == kRMGCitizenKind) ++theCount;
      }
    }
    theCounts.push_back(theCount);
  }
  theLock->ReadUnlock();
  return theCounts;
}

/// Sets every civilization's random-map value in the copied game's table.
bool SetRandomMapValue(const std::filesystem::path& inRun, int32_t inValue) {
  static constexpr std::streamoff kRecordSize = 344;
  static constexpr std::streamoff kValueOffset = 332;
  std::fstream theFile(inRun / "data" / "db" / "dbduvozercivtable.dat",
                       std::ios::in | std::ios::out | std::ios::binary);
  uint32_t theCount = 0;
  if (!theFile.read(reinterpret_cast<char*>(&theCount), sizeof(theCount)) || theCount == 0) return false;
  for (uint32_t i = 0; i < theCount; ++i) {
    theFile.seekp(static_cast<std::streamoff>(sizeof(theCount)) + i * kRecordSize + kValueOffset);
    const uint8_t theBytes[4] = {static_cast<uint8_t>(inValue), static_cast<uint8_t>(inValue >> 8),
                                 static_cast<uint8_t>(inValue >> 16), static_cast<uint8_t>(inValue >> 24)};
    if (!theFile.write(reinterpret_cast<const char*>(theBytes), sizeof(theBytes))) return false;
  }
  return true;
}

// The map's layout scatters five citizens around every town centre (the
// sample civilizations allow five); civilizations whose random-map value is
// 3 start with three of them.
TEST_F(KDRandomMapGatherGameTest, EachPlayerGetsNoMoreCitizensThanItsCivilizationAllows) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  ASSERT_TRUE(SetRandomMapValue(mRoot / "run", 3));
  std::vector<int32_t> theCounts;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theCounts] { theCounts = CitizensOnNewGame(); }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  EXPECT_EQ(theCounts, std::vector<int32_t>(2, 3));
}

}  // namespace kdrmgathergame

namespace kdrmgathergame {

/// Nature's trees on a new "Plains" game, and how many of them stand away
/// from their tile's scatter point; {-1, -1} when the game did not start.
std::pair<int32_t, int32_t> TreesOffTheirScatterPoints() {
  if (!KDStartSeededGame(41, PlainsOptions())) return {-1, -1};
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueTurns(0, 2, {});
  theSums.RunUntil(2);
  theSums.Stop();
  int32_t theTrees = 0, theOff = 0;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDPlayer* const theNature = gWorld.GetKDPlayer(0); theNature != nullptr) {
    for (RTSUnit* u = theNature->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      if (!IsOneOf(*theUnit, kRMGTrees)) continue;
      ++theTrees;
      const GE3DPoint thePosition = theUnit->GetPosition();
      float x = 0.0f, y = 0.0f, theYaw = 0.0f;
      KDGetTileScatterPoint(static_cast<int32_t>(std::floor(thePosition.x + 0.5f)),
                            static_cast<int32_t>(std::floor(thePosition.y + 0.5f)), x, y, theYaw);
      // The turn is only where the class's creation starts from: a class
      // with a yaw range varies it.
      (void)theYaw;
      if (std::fabs(thePosition.x - x) > 1e-4f || std::fabs(thePosition.y - y) > 1e-4f) {
        ++theOff;
      }
    }
  }
  theLock->ReadUnlock();
  return {theTrees, theOff};
}

// The map's forests stand their trees off each tile's centre at a point that
// the tile alone fixes, as a growing forest does.
TEST_F(KDRandomMapGatherGameTest, TheMapsTreesStandAtTheirTilesScatterPoints) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  std::pair<int32_t, int32_t> theTrees{-1, -1};
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theTrees] { theTrees = TreesOffTheirScatterPoints(); }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  EXPECT_GT(theTrees.first, 0);
  EXPECT_EQ(theTrees.second, 0);
}

}  // namespace kdrmgathergame

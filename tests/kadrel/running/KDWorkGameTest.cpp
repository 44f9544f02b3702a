// End to end through the program's own paths: a new game on the sample data
// where the host's player has a storehouse, ten citizens, a gold seam and a
// woodland beside an unfinished storehouse. Through the turn stream the
// player selects and orders, as its interface would: four citizens gather
// wood, four gold, two raise the new storehouse together. The citizens walk,
// wait for room at the seam, gather, carry their loads home and go back,
// trip after trip. Two wood gatherers are sent to lay out another
// storehouse, the player deletes its site and orders it again, and they
// raise it. The game is played twice with the same checksum at every turn;
// the second is saved halfway, and the saved game, loaded, plays on with
// the same checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <map>
#include <mutex>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdworkgame {

constexpr uint32_t kWorkSetupTurns = 4;
constexpr uint32_t kWorkPlaceTurn = 2;
constexpr uint32_t kWorkTurns = 3000;
constexpr uint32_t kWorkSaveTurn = 1500;
constexpr uint32_t kWorkBuildTurn = 300;    ///< two wood gatherers lay out a storehouse
constexpr uint32_t kWorkCancelTurn = 340;   ///< its site is deleted before it rose far
constexpr uint32_t kWorkRebuildTurn = 380;  ///< and ordered again at the same place
constexpr float kWorkNewSiteX = 16.0f;
constexpr float kWorkNewSiteY = 24.0f;
constexpr uint32_t kWorkStorehouseTechnology = 1004;
constexpr uint8_t kWorkTickRate = 40;     ///< ticks per second
constexpr uint8_t kWorkHost = 254;        ///< the host's own player
constexpr int32_t kWorkCitizenClass = 1040;
constexpr int32_t kWorkStorehouseClass = 1120;
constexpr int32_t kWorkOakClass = 1121;
constexpr int32_t kWorkSeamClass = 1122;
constexpr int32_t kWorkCitizens = 10;
constexpr int32_t kWorkOaks = 6;
constexpr int32_t kWorkWood = 3;
constexpr int32_t kWorkGold = 4;

/// What one game showed.
struct KDWorkRecord {
  bool mStarted = false;
  std::vector<uint32_t> mStateChecksums;
  std::vector<uint32_t> mCitizens;  ///< ids, in placing order
  uint32_t mOak = 0;
  uint32_t mSeam = 0;
  uint32_t mSite = 0;
  uint32_t mCancelledSite = 0;  ///< laid out by order and deleted
  uint32_t mRebuiltSite = 0;    ///< ordered again at the same place
  std::array<int32_t, 7> mPaid{};      ///< by the first build order
  std::array<int32_t, 7> mRefunded{};  ///< by the deletion of its site
  std::array<int32_t, 7> mOrders{};    ///< the resources the three orders moved together
  bool mRebuiltComplete = false;
  std::array<int32_t, 7> mGained{};      ///< the player's resources gained since the placing
  std::array<int32_t, 7> mTaken{};       ///< taken from the oaks (wood) and the seam (gold)
  std::array<int32_t, 7> mCarried{};     ///< still carried by the citizens
  int32_t mGatherers = 0;                ///< citizens still under a gather order
  bool mSiteComplete = false;
  int32_t mSiteHitPoints = 0;
  int32_t mSiteMaxHitPoints = 0;
  std::string mSavedAgainDifference;  ///< where the loaded game saved again differs from its file
};

KDTurnChecksums sStateChecksums;
std::array<int32_t, 7> sStart{};        ///< the player's resources after the placing
uint32_t sFirstCounted = 0;  ///< the first turn whose checksum this game logs
/// The player's resources just before and just after the orders of a turn.
std::map<uint32_t, std::array<int32_t, 7>> sBeforeOrders;
std::map<uint32_t, std::array<int32_t, 7>> sAfterOrders;

uint32_t sHostNumber = 0;  ///< the host's player number, which a load keeps
KDPlayer* HostPlayer() { return gWorld.GetKDPlayer(sHostNumber); }

KDUnit* MakeUnit(int32_t inClass, KDPlayer* inOwner, float inX, float inY) {
  KDUnitClass* const theClass = KDGetUnitClass(inClass);
  KDUnit* const theUnit = theClass != nullptr ? theClass->CreateUnitAt(inOwner, UMVector3{inX, inY, 0.0f}, 0.0f) : nullptr;
  if (theUnit != nullptr) theUnit->Dereference();  // the owner and the world hold it now
  return theUnit;
}

/// Places the host's storehouse, its citizens and an unfinished storehouse,
/// and nature's woodland and gold seam, as a scenario would.
class KDPlaceWorkMessage : public NEMessage {
 public:
  KDPlaceWorkMessage() : NEMessage(221, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const theHost = gWorld.FindPlayerByID(kWorkHost);
    KDPlayer* const theNature = gWorld.GetKDPlayer(0);
    if (theHost == nullptr || theNature == nullptr) return;
    sHostNumber = theHost->GetNumber();
    MakeUnit(kWorkStorehouseClass, theHost, 10.0f, 10.0f);
    for (int32_t i = 0; i < kWorkCitizens; ++i) MakeUnit(kWorkCitizenClass, theHost, 8.0f + static_cast<float>(i), 14.0f);
    for (int32_t i = 0; i < kWorkOaks; ++i) {
      MakeUnit(kWorkOakClass, theNature, 22.0f + static_cast<float>(i % 3), 9.0f + static_cast<float>(i / 3));
    }
    MakeUnit(kWorkSeamClass, theNature, 12.0f, 20.0f);
    if (KDUnit* theSite = MakeUnit(kWorkStorehouseClass, theHost, 19.0f, 12.0f); theSite != nullptr) {
      KDLayOutSite(*theSite->mComplexUnit);
    }
    for (int32_t k = 0; k < 7; ++k) sStart[static_cast<size_t>(k)] = theHost->GetResourceAmount(k);
  }
};

/// Notes the player's resources as the tick reaches it.
class KDResourceProbeMessage : public NEMessage {
 public:
  KDResourceProbeMessage(uint32_t inTurn, bool inAfter) : NEMessage(221, kNEAddressAll, 1, 0), mTurn(inTurn), mAfter(inAfter) {}
  void Execute() override {
    const KDPlayer* const theHost = HostPlayer();
    if (theHost == nullptr) return;
    std::array<int32_t, 7>& theNoted = (mAfter ? sAfterOrders : sBeforeOrders)[mTurn];
    for (int32_t k = 0; k < 7; ++k) theNoted[static_cast<size_t>(k)] = theHost->GetResourceAmount(k);
  }

 private:
  uint32_t mTurn;
  bool mAfter;
};

/// With inSaveTurn the host saves the game as "working" in the turn before it.
void RunTurns(uint32_t inFirst, uint32_t inLast, const std::vector<std::pair<uint32_t, KDMessage*>>& inOrders,
              uint32_t inSaveTurn = 0) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (t == kWorkPlaceTurn) theMessages.push_back(new KDPlaceWorkMessage);
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("working"), 0, false, true, 0, false)));
    }
    const bool theOrdered =
        std::any_of(inOrders.begin(), inOrders.end(), [t](const auto& inOrder) { return inOrder.first == t; });
    if (theOrdered) theMessages.push_back(new KDResourceProbeMessage(t, false));
    for (const auto& [theTurn, theOrder] : inOrders) {
      if (theTurn == t) theMessages.push_back(KDSendAsHost(theOrder));
    }
    if (theOrdered) theMessages.push_back(new KDResourceProbeMessage(t, true));
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kWorkTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  // Without the two counts that start again at the simulation's reset.
  sStateChecksums.Resume(true);
  sStateChecksums.RunUntil(inLast - sFirstCounted);
  sStateChecksums.Stop();
}

/// The placed units' ids, in placing order.
void FindPlacedUnits(KDWorkRecord& ioRecord) {
  const KDPlayer* const theHost = HostPlayer();
  const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  if (theHost == nullptr || theNature == nullptr) return;
  for (RTSUnit* u = theHost->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    const auto* theUnit = static_cast<KDUnit*>(u);
    if (theUnit->mUnitClass->mClassID == kWorkCitizenClass && theUnit->mTileY == 14) ioRecord.mCitizens.push_back(u->mUnitID);
    if (theUnit->mUnitClass->mClassID == kWorkStorehouseClass && theUnit->mComplexUnit->mIsComplete == 0) ioRecord.mSite = u->mUnitID;
  }
  std::sort(ioRecord.mCitizens.begin(), ioRecord.mCitizens.end(), [](uint32_t a, uint32_t b) {
    return gWorld.FindUnit(a)->mTileX < gWorld.FindUnit(b)->mTileX;
  });
  for (RTSUnit* u = theNature->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    const auto* theUnit = static_cast<KDUnit*>(u);
    if (theUnit->mUnitClass->mClassID == kWorkSeamClass) ioRecord.mSeam = u->mUnitID;
    // The first oak placed.
    if (theUnit->mUnitClass->mClassID == kWorkOakClass && (ioRecord.mOak == 0 || u->mUnitID < ioRecord.mOak)) ioRecord.mOak = u->mUnitID;
  }
}

/// The newest of the host's unfinished storehouses other than those known.
uint32_t FindNewSite(const KDWorkRecord& inRecord) {
  uint32_t theSite = 0;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDPlayer* theHost = HostPlayer(); theHost != nullptr) {
    for (RTSUnit* u = theHost->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mUnitClass->mClassID != kWorkStorehouseClass || theUnit->mComplexUnit->mIsComplete != 0 ||
          u->mUnitID == inRecord.mSite || u->mUnitID == inRecord.mCancelledSite || theUnit->mHitPoints <= 0) {
        continue;
      }
      theSite = std::max(theSite, u->mUnitID);
    }
  }
  theLock->ReadUnlock();
  return theSite;
}

/// The player's orders: select four, gather wood; four, gold; two, build.
std::vector<std::pair<uint32_t, KDMessage*>> Orders(const KDWorkRecord& inPlaced) {
  const auto theSome = [&](int32_t inFirst, int32_t inCount) {
    return std::vector<uint32_t>(inPlaced.mCitizens.begin() + inFirst, inPlaced.mCitizens.begin() + inFirst + inCount);
  };
  return {{kWorkSetupTurns + 1, new KDMSelectTheseUnits(theSome(0, 4))},
          {kWorkSetupTurns + 2, new KDMGatherResource(inPlaced.mOak, false)},
          {kWorkSetupTurns + 3, new KDMSelectTheseUnits(theSome(4, 4))},
          {kWorkSetupTurns + 4, new KDMGatherResource(inPlaced.mSeam, false)},
          {kWorkSetupTurns + 5, new KDMSelectTheseUnits(theSome(8, 2))},
          {kWorkSetupTurns + 6, new KDMRepairUnit(inPlaced.mSite, false)}};
}

/// The state at the end, read under the world lock.
void ReadEnd(KDWorkRecord& ioRecord) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDPlayer* theHost = HostPlayer(); theHost != nullptr) {
    for (int32_t k = 0; k < 7; ++k) {
      ioRecord.mGained[static_cast<size_t>(k)] = theHost->GetResourceAmount(k) - sStart[static_cast<size_t>(k)];
    }
    for (RTSUnit* u = theHost->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const KDComplexUnit* const theUnit = static_cast<KDUnit*>(u)->mComplexUnit;
      if (theUnit == nullptr) continue;
      if (theUnit->mUnitClass->mClassID == kWorkCitizenClass) {
        ioRecord.mCarried[static_cast<size_t>(std::clamp(theUnit->mCarriedResourceType, 0, 6))] += theUnit->mCarriedAmount;
        if (theUnit->mCurrentGoal != nullptr && theUnit->mCurrentGoal->mGoalType == kkdugtGather) ++ioRecord.mGatherers;
      }
      if (u->mUnitID == ioRecord.mSite) {
        ioRecord.mSiteComplete = theUnit->mIsComplete != 0;
        ioRecord.mSiteHitPoints = theUnit->mHitPoints;
        ioRecord.mSiteMaxHitPoints = theUnit->GetMaxHitPoints();
      }
      if (u->mUnitID == ioRecord.mRebuiltSite) {
        ioRecord.mRebuiltComplete = theUnit->mIsComplete != 0 && theUnit->mHitPoints == theUnit->GetMaxHitPoints();
      }
    }
  }
  // What the deposits held at the start less what they hold now. A felled
  // deposit leaves nature's list once it has rotted; its gatherers still
  // hold it until it is spent.
  std::set<const KDUnit*> theDeposits;
  if (const KDPlayer* theNature = gWorld.GetKDPlayer(0); theNature != nullptr) {
    for (RTSUnit* u = theNature->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) theDeposits.insert(static_cast<KDUnit*>(u));
  }
  if (const KDPlayer* theHost = HostPlayer(); theHost != nullptr) {
    for (RTSUnit* u = theHost->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const KDComplexUnit* const theUnit = static_cast<KDUnit*>(u)->mComplexUnit;
      const KDUnitGoal* const theGoal = theUnit != nullptr ? theUnit->mCurrentGoal : nullptr;
      if (theGoal != nullptr && theGoal->mGoalType == kkdugtGather && theGoal->GetTargetUnit() != nullptr) {
        theDeposits.insert(theGoal->GetTargetUnit());
      }
    }
  }
  ioRecord.mTaken[kWorkWood] = kWorkOaks * KDGetUnitClass(kWorkOakClass)->mResourceAmount;
  ioRecord.mTaken[kWorkGold] = KDGetUnitClass(kWorkSeamClass)->mResourceAmount;
  for (const KDUnit* theUnit : theDeposits) {
    if (theUnit->mUnitClass->mClassID == kWorkOakClass) ioRecord.mTaken[kWorkWood] -= theUnit->mResourceAmount;
    if (theUnit->mUnitClass->mClassID == kWorkSeamClass) ioRecord.mTaken[kWorkGold] -= theUnit->mResourceAmount;
  }
  theLock->ReadUnlock();
  ioRecord.mStateChecksums = sStateChecksums.Sums();
  const auto theChange = [](uint32_t inTurn, size_t k) {
    const auto theBefore = sBeforeOrders.find(inTurn);
    const auto theAfter = sAfterOrders.find(inTurn);
    return theBefore != sBeforeOrders.end() && theAfter != sAfterOrders.end() ? theAfter->second[k] - theBefore->second[k] : 0;
  };
  for (size_t k = 0; k < 7; ++k) {
    ioRecord.mPaid[k] = -theChange(kWorkBuildTurn, k);
    ioRecord.mRefunded[k] = theChange(kWorkCancelTurn, k);
    for (const auto& [theTurn, theBefore] : sBeforeOrders) ioRecord.mOrders[k] += theChange(theTurn, k);
  }
}

/// A new game on the sample data played for kWorkTurns; with inSaveTurn it
/// is saved on the way.
KDWorkRecord PlayWork(uint32_t inSaveTurn) {
  KDWorkRecord theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(23, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sStateChecksums.Clear();
  sFirstCounted = 0;
  sBeforeOrders.clear();
  sAfterOrders.clear();
  RunTurns(0, kWorkSetupTurns, {});
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  FindPlacedUnits(theRecord);
  theLock->ReadUnlock();
  if (theRecord.mCitizens.size() != static_cast<size_t>(kWorkCitizens) || theRecord.mOak == 0 || theRecord.mSeam == 0 ||
      theRecord.mSite == 0) {
    return theRecord;
  }
  const std::vector<uint32_t> theLayers(theRecord.mCitizens.begin(), theRecord.mCitizens.begin() + 2);
  std::vector<std::pair<uint32_t, KDMessage*>> theOrders = Orders(theRecord);
  theOrders.emplace_back(kWorkBuildTurn - 1, new KDMSelectTheseUnits(theLayers));
  theOrders.emplace_back(kWorkBuildTurn,
                         new KDMBuildUnit(kWorkNewSiteX, kWorkNewSiteY, kWorkStorehouseTechnology, false, 0.0f));
  RunTurns(kWorkSetupTurns, kWorkBuildTurn + 1, theOrders);
  theRecord.mCancelledSite = FindNewSite(theRecord);
  theOrders = {{kWorkCancelTurn - 1, new KDMSelectTheseUnits({theRecord.mCancelledSite})},
               {kWorkCancelTurn, new KDMKillUnit(false)},
               {kWorkRebuildTurn - 1, new KDMSelectTheseUnits(theLayers)},
               {kWorkRebuildTurn,
                new KDMBuildUnit(kWorkNewSiteX, kWorkNewSiteY, kWorkStorehouseTechnology, false, 0.0f)}};
  RunTurns(kWorkBuildTurn + 1, kWorkRebuildTurn + 1, theOrders);
  theRecord.mRebuiltSite = FindNewSite(theRecord);
  RunTurns(kWorkRebuildTurn + 1, kWorkTurns, {}, inSaveTurn);
  ReadEnd(theRecord);
  return theRecord;
}

/// Loads "working" through the game's load service, as the load screen does
/// after resetting the simulation, and plays the turns from kWorkSaveTurn
/// on. Its checksums are those of the turns played after the load.
KDWorkRecord LoadAndPlayOn(const KDWorkRecord& inSaving) {
  KDWorkRecord theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  const ESResult theLoad = gKDGameServices.mLoadGame != nullptr ? gKDGameServices.mLoadGame(UWideString("working"))
                                                                : keseNotInitialized;
  theRecord.mStarted = theLoad == keseOK;
  if (!theRecord.mStarted) return theRecord;
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("working");
  theRecord.mCitizens = inSaving.mCitizens;
  theRecord.mOak = inSaving.mOak;
  theRecord.mSeam = inSaving.mSeam;
  theRecord.mSite = inSaving.mSite;
  theRecord.mCancelledSite = inSaving.mCancelledSite;
  theRecord.mRebuiltSite = inSaving.mRebuiltSite;
  sStateChecksums.Clear();
  sFirstCounted = kWorkSaveTurn;
  RunTurns(kWorkSaveTurn, kWorkTurns, {});
  ReadEnd(theRecord);
  return theRecord;
}

/// Where a unit is listed on the map: in how many search sectors and on
/// how many tiles, its hit points and the resources it holds, and how many
/// sectors its footprint covers.
struct KDMapListing {
  uint32_t mID = 0;
  int32_t mClass = 0;
  int32_t mHitPoints = 0;
  int32_t mResources = 0;
  int32_t mSectors = 0;
  int32_t mTiles = 0;
  int32_t mCovered = 0;
  bool operator==(const KDMapListing&) const = default;
};

std::ostream& operator<<(std::ostream& outStream, const KDMapListing& inListing) {
  return outStream << std::hex << inListing.mID << std::dec << " (hit points " << inListing.mHitPoints << ", holding "
                   << inListing.mResources << ", " << inListing.mSectors << " of " << inListing.mCovered << " sectors, " << inListing.mTiles << " tiles)";
}

/// Nature's units as the map lists them, by id, read under the world lock.
std::vector<KDMapListing> ReadNaturesListings() {
  std::vector<KDMapListing> theListings;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  auto* const theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  if (theMap != nullptr && theNature != nullptr) {
    std::map<const RTSUnit*, KDMapListing> theByUnit;
    RTSRegionTable<KDComplexUnit>* const theTable = theMap->GetComplexUnitTable();
    const int32_t theCell = theTable != nullptr ? std::max(theTable->GetCellSize(), 1) : 1;
    for (RTSUnit* u = theNature->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* const theUnit = static_cast<KDUnit*>(u);
      // A unit off the map covers no sector.
      const int32_t n = std::max(theUnit->mUnitClass->mFootprintSize, 1) - 1;
      const int32_t theCovered = u->mTileX < 0 ? 0
                                               : ((u->mTileX + n) / theCell - u->mTileX / theCell + 1) *
                                                     ((u->mTileY + n) / theCell - u->mTileY / theCell + 1);
      theByUnit[u] = KDMapListing{u->mUnitID, theUnit->mUnitClass->mClassID, theUnit->mHitPoints,
                                  theUnit->mResourceAmount, 0, 0, theCovered};
    }
    if (theTable != nullptr) {
      for (int32_t y = 0; y < theTable->GetCellsY(); ++y) {
        for (int32_t x = 0; x < theTable->GetCellsX(); ++x) {
          for (const KDComplexUnit* theUnit : theTable->GetRegion(x, y)->GetEntries()) {
            if (const auto theFound = theByUnit.find(theUnit); theFound != theByUnit.end()) ++theFound->second.mSectors;
          }
        }
      }
    }
    for (int32_t y = 0; y < theMap->GetTilesPerSide(); ++y) {
      for (int32_t x = 0; x < theMap->GetTilesPerSide(); ++x) {
        const RTSTile* const theTile = theMap->GetTile(x, y);
        for (const RTSTUnitList* n = theTile != nullptr ? theTile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
          if (const auto theFound = theByUnit.find(n->mUnit); theFound != theByUnit.end()) ++theFound->second.mTiles;
        }
      }
    }
    for (const auto& [theUnit, theListing] : theByUnit) theListings.push_back(theListing);
    std::sort(theListings.begin(), theListings.end(),
              [](const KDMapListing& a, const KDMapListing& b) { return a.mID < b.mID; });
  }
  theLock->ReadUnlock();
  return theListings;
}

class KDWorkGameTest : public KDEntryGameTest {
 protected:
  KDWorkGameTest() : KDEntryGameTest("kdworkgame") {}
};

TEST_F(KDWorkGameTest, CitizensGatherCarryHomeBuildAndRebuildTwiceAlikeAndWorkOnAfterALoad) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<KDWorkRecord> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayWork(0));
    theGames.push_back(PlayWork(kWorkSaveTurn));
    if (theGames.back().mStarted) theGames.push_back(LoadAndPlayOn(theGames.back()));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(theGames.size(), 3u);
  for (const KDWorkRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mCitizens.size(), static_cast<size_t>(kWorkCitizens));
    ASSERT_NE(theGame.mOak, 0u);
    ASSERT_NE(theGame.mSeam, 0u);
    ASSERT_NE(theGame.mSite, 0u);
    ASSERT_NE(theGame.mCancelledSite, 0u);
    ASSERT_NE(theGame.mRebuiltSite, 0u);
    // Wood and gold came home, trip after trip: more than one load each.
    EXPECT_GT(theGame.mGained[kWorkWood], 20) << "wood";
    EXPECT_GT(theGame.mGained[kWorkGold], 20) << "gold";
    // The order paid for the site, its deletion gave some of it back.
    const int32_t thePaid = std::accumulate(theGame.mPaid.begin(), theGame.mPaid.end(), 0);
    const int32_t theRefunded = std::accumulate(theGame.mRefunded.begin(), theGame.mRefunded.end(), 0);
    EXPECT_GT(thePaid, 0);
    EXPECT_GT(theRefunded, 0);
    EXPECT_LE(theRefunded, thePaid);
    // Every unit taken from the deposits is home or still carried; the
    // rest of what the player holds moved by its orders alone.
    for (size_t k = 0; k < 7; ++k) {
      const int32_t theTaken = k == kWorkWood || k == kWorkGold ? theGame.mTaken[k] : 0;
      EXPECT_EQ(theGame.mGained[k] + theGame.mCarried[k], theTaken + theGame.mOrders[k]) << "resource " << k;
    }
    // The two builders finished the site and went on to gather beside it;
    // the storehouse ordered again rose as well.
    EXPECT_TRUE(theGame.mSiteComplete);
    EXPECT_EQ(theGame.mSiteHitPoints, theGame.mSiteMaxHitPoints);
    EXPECT_TRUE(theGame.mRebuiltComplete);
    EXPECT_GE(theGame.mGatherers, 2);
  }
  const KDWorkRecord& theUnsaved = theGames[0];
  const KDWorkRecord& theSaving = theGames[1];
  const KDWorkRecord& theLoaded = theGames[2];
  // Saving changes nothing: the two games agree at every turn.
  ASSERT_EQ(theUnsaved.mStateChecksums.size(), kWorkTurns);
  KDExpectSameChecksums(theUnsaved.mStateChecksums, theSaving.mStateChecksums);
  EXPECT_EQ(theUnsaved.mGained, theSaving.mGained);
  // Loaded and saved again at once, the game writes what it loaded.
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  // The loaded game plays on turn for turn as the unsaved one: citizens
  // walking, waiting, gathering and carrying mid-trip, deposits felled and
  // worked, the rebuilt storehouse standing.
  ASSERT_EQ(theLoaded.mStateChecksums.size(), kWorkTurns - kWorkSaveTurn);
  KDExpectSameChecksums(std::vector<uint32_t>(theUnsaved.mStateChecksums.begin() + kWorkSaveTurn,
                                              theUnsaved.mStateChecksums.end()),
                        theLoaded.mStateChecksums);
  // So it ends with the same amounts: its deposits hold what they held, the
  // same amounts left them and reached the player or its carriers, the same
  // citizens still gather and the rebuilt storehouse stands.
  EXPECT_EQ(theLoaded.mTaken, theUnsaved.mTaken);
  for (size_t k = 0; k < 7; ++k) {
    EXPECT_EQ(theLoaded.mGained[k] + theLoaded.mCarried[k], theUnsaved.mGained[k] + theUnsaved.mCarried[k]) << "resource " << k;
  }
  EXPECT_EQ(theLoaded.mGatherers, theUnsaved.mGatherers);
  EXPECT_EQ(theLoaded.mSiteHitPoints, theUnsaved.mSiteHitPoints);
}

/// Whether one of nature's deposits has fallen.
bool AnyFelled(const std::vector<KDMapListing>& inListings) {
  return std::any_of(inListings.begin(), inListings.end(), [](const KDMapListing& inListing) {
    return (inListing.mClass == kWorkOakClass || inListing.mClass == kWorkSeamClass) && inListing.mHitPoints < 1;
  });
}

// The citizens go to work the oaks and the seam; one blow fells a deposit,
// and the game is saved as soon as one has fallen. A fallen deposit that
// still holds resources keeps its tiles and its search sector, as one
// standing does: it is still in the way, nothing is built on it, and the
// searches for its resource find it. The loaded game lists every deposit
// where the saving game did.
TEST_F(KDWorkGameTest, AFelledDepositKeepsItsTilesAndSectorUntilSpentAlsoInTheLoadedGame) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  constexpr uint32_t kStep = 10;
  constexpr uint32_t kLastFellTurn = 3000;
  KDWorkRecord thePlaced;
  std::vector<KDMapListing> theSaving;
  std::vector<KDMapListing> theLoaded;
  std::string theSavedAgain = "not loaded";
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&] {
    KDGameOptions theGame = KDNewGameOptions(2);
    theGame.mMapSize = 1;
    if (!KDStartSeededGame(23, theGame)) return;
    sStateChecksums.Clear();
    sFirstCounted = 0;
    RunTurns(0, kWorkSetupTurns, {});
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    FindPlacedUnits(thePlaced);
    theLock->ReadUnlock();
    if (thePlaced.mCitizens.size() != static_cast<size_t>(kWorkCitizens) || thePlaced.mOak == 0) return;
    uint32_t t = kStep * 2;
    std::vector<std::pair<uint32_t, KDMessage*>> theOrders = Orders(thePlaced);
    RunTurns(kWorkSetupTurns, t, theOrders);
    for (; t < kLastFellTurn && !AnyFelled(ReadNaturesListings()); t += kStep) RunTurns(t, t + kStep, {});
    // Saved after the tick of the turn before the last.
    RunTurns(t, t + 2, {}, t + 2);
    theSaving = ReadNaturesListings();
    RunTurns(t + 2, t + 4, {});
    gPhysicsThread->PostAndWait(kKDPhysicsReset);
    if (gKDGameServices.mLoadGame == nullptr || gKDGameServices.mLoadGame(UWideString("working")) != keseOK) return;
    theSavedAgain = KDSaveAgainAndCompare("working");
    theLoaded = ReadNaturesListings();
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  // A deposit fell before the save; every deposit holding resources, felled
  // or standing, is listed in each sector its footprint covers and on its
  // footprint, and a spent one on none.
  ASSERT_TRUE(AnyFelled(theSaving));
  for (const KDMapListing& theListing : theSaving) {
    if (theListing.mClass != kWorkOakClass && theListing.mClass != kWorkSeamClass) continue;
    const bool theHolding = theListing.mResources > 0;
    EXPECT_EQ(theListing.mSectors, theHolding ? theListing.mCovered : 0) << theListing;
    if (theHolding) {
      EXPECT_GE(theListing.mTiles, 1) << theListing;
    } else {
      EXPECT_EQ(theListing.mTiles, 0) << theListing;
    }
  }
  EXPECT_EQ(theLoaded, theSaving);
  EXPECT_EQ(theSavedAgain, "");
}
}  // namespace kdworkgame

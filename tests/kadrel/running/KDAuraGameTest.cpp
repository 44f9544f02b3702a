// End to end through the program's own paths: a new game on the sample data
// (48 by 48 tiles) where the host's player has an aura healer and a banner
// hero standing in the middle of the map and a line of wounded soldiers at
// its west edge, ordered across the map as the interface sends the order.
// On their way the soldiers pass through the hero's aura, which lifts their
// morale while they are inside, and the healer's, which mends them. The
// game is played twice and gives the same checksum at every turn and ends
// with the same zones. Early on the host's player selects the hero and
// orders it to raise its power of a timed morale aura, as its interface
// sends the order; the hero casts it through its cast order, and the aura
// stands around it for 20 s from 3 s after the cast. A
// third play is saved mid-game while the soldiers are inside the healer's
// aura and the power's aura stands, and loaded into a fresh world, which
// plays on with the same checksums and ends with the same zones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdaura {

constexpr uint32_t kAuraTurns = 400;
constexpr uint8_t kAuraTickRate = 20;  ///< ticks per second: 400 turns are 20 s
constexpr uint32_t kAuraPlaceTurn = 2;
constexpr uint32_t kAuraOrderTurn = 4;
constexpr uint8_t kAuraHost = 254;
constexpr int32_t kAuraSoldierClass = 1905;
constexpr int32_t kAuraHealerClass = 1961;
constexpr int32_t kAuraHeroClass = 1962;
constexpr int32_t kAuraSoldiers = 4;
/// The hero's power: a morale aura around it, 3 s after the cast, for 20 s.
constexpr int32_t kAuraPower = 75;
constexpr int32_t kAuraPowerTech = 1022;
constexpr int32_t kAuraPowerMana = 50;
/// The host's player selects the hero in this turn and orders the cast in
/// the next.
constexpr uint32_t kAuraCastTurn = 6;
constexpr int32_t kAuraWounded = 20;
constexpr float kAuraTargetX = 38.0f, kAuraTargetY = 24.0f;

struct KDAuraRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  size_t mAuras = 0;           ///< zones of the manager once the bearers stood
  int32_t mMostMorale = 0;     ///< the highest morale level a soldier had
  int32_t mMoraleAtEnd = 0;    ///< the highest at the end, all far from the hero
  int32_t mHealed = 0;         ///< soldiers above their wounded hit points at the end
  int32_t mMostHitPoints = 0;  ///< no soldier above its maximum
  int32_t mMaxHitPoints = 0;
  std::string mZoneDump;  ///< the zone manager's dump at the end
  int32_t mBearersInside = 0;  ///< auras that hold their own bearer at the end
  bool mCast = false;          ///< the hero's power ran with the hero as its caster
  int32_t mHeroMana = -1;      ///< the hero's mana at the end
  size_t mMostAuras = 0;       ///< the most zones the manager held at once
  std::string mLoadReport;
  std::string mSavedAgainDifference;
};

KDTurnChecksums sChecksums;
KDAuraRecord* sRecord = nullptr;
uint32_t sHeroID = 0;  ///< the hero's unit id, once placed

KDPlayer* Host() { return gWorld.FindPlayerByID(kAuraHost); }

void Place(KDPlayer* inPlayer, int32_t inClassID, float inX, float inY, int32_t inHitPoints) {
  KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  if (theClass == nullptr || inPlayer == nullptr) return;
  KDUnit* const theUnit = theClass->CreateUnitAt(inPlayer, UMVector3{inX, inY, 0.0f}, 0.0f);
  if (theUnit == nullptr) return;
  if (inHitPoints > 0) theUnit->SetHitPoints(inHitPoints, true);
  theUnit->Dereference();
}

/// The bearers and the wounded, as a scenario would place them.
class KDPlaceAuraUnitsMessage : public NEMessage {
 public:
  KDPlaceAuraUnitsMessage() : NEMessage(231, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = Host();
    Place(thePlayer, kAuraHeroClass, 12.0f, 23.0f, 0);
    // The healer stands on the middle of the soldiers' way: their line, a
    // tile a soldier, is four tiles wide.
    Place(thePlayer, kAuraHealerClass, 20.0f, 23.0f, 0);
    for (int32_t i = 0; i < kAuraSoldiers; ++i) {
      Place(thePlayer, kAuraSoldierClass, 6.0f, 21.0f + static_cast<float>(i), kAuraWounded);
    }
  }
};

/// The host's player selects its soldiers, as a dragged rectangle would.
class KDSelectSoldiersMessage : public NEMessage {
 public:
  KDSelectSoldiersMessage() : NEMessage(232, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = Host();
    if (thePlayer == nullptr) return;
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      KDComplexUnit* const theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theSoldier != nullptr && theSoldier->mUnitClass->mClassID == kAuraSoldierClass) {
        thePlayer->mSelection->AddMember(theSoldier);
      }
    }
    sRecord->mAuras = gZoneManager.GetZoneCount();
  }
};

/// Notes the soldiers' morale every turn; changes nothing.
class KDWatchMoraleMessage : public NEMessage {
 public:
  KDWatchMoraleMessage() : NEMessage(233, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const KDPlayer* const thePlayer = Host();
    if (thePlayer == nullptr) return;
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDComplexUnit* const theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theSoldier == nullptr || theSoldier->mUnitClass->mClassID != kAuraSoldierClass) continue;
      sRecord->mMostMorale = std::max(sRecord->mMostMorale, theSoldier->mMoraleLevel);
    }
    sRecord->mMostAuras = std::max(sRecord->mMostAuras, gZoneManager.GetZoneCount());
    for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
      if (theCalamity->GetType() == kAuraPower && theCalamity->mCaster != nullptr && theCalamity->mCaster->mUnitID == sHeroID) {
        sRecord->mCast = true;
      }
    }
  }
};

/// An order from the host's player for its selection group 1.
NEMessage* FromHost(KDMessage* inMessage) {
  inMessage->mSelectionNumber = 1;
  return KDSendAsHost(inMessage);
}

/// The hero's id, read once the units stand.
uint32_t FindHero() {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  const KDPlayer* const thePlayer = Host();
  for (RTSUnit* theUnit = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; theUnit != nullptr;
       theUnit = theUnit->mNextPlayerUnit) {
    const KDComplexUnit* const theHero = static_cast<KDUnit*>(theUnit)->mComplexUnit;
    if (theHero != nullptr && theHero->mUnitClass->mClassID == kAuraHeroClass) return theUnit->mUnitID;
  }
  return 0;
}

/// The turn before which the host saves the game: the soldiers are
/// walking through the healer's aura then.
constexpr uint32_t kAuraSaveTurn = 160;

/// Turns [inFirst, inLast); with inSave the host saves the game as "aura"
/// in the turn before the save turn, as its interface does.
void QueueAuraTurns(uint32_t inFirst = 0, uint32_t inLast = kAuraTurns, bool inSave = false) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSave && t + 1 == kAuraSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("aura"), 0, false, true, 0, false)));
    }
    if (t == kAuraPlaceTurn) theMessages.push_back(new KDPlaceAuraUnitsMessage);
    if (t == kAuraOrderTurn) theMessages.push_back(new KDSelectSoldiersMessage);
    if (t == kAuraCastTurn && sHeroID != 0) theMessages.push_back(FromHost(new KDMSelectTheseUnits({sHeroID})));
    if (t == kAuraCastTurn + 1 && sHeroID != 0) {
      theMessages.push_back(FromHost(new KDMCastCalamity(0, sHeroID, {12.0f, 23.0f, 0.0f}, kAuraPowerTech)));
    }
    if (t == kAuraOrderTurn + 1) {
      theMessages.push_back(KDSendAsHost(new KDMPathTo(kAuraTargetX, kAuraTargetY, true, true, 0.0f, true, false, false, false)));
    }
    if (t > kAuraOrderTurn) theMessages.push_back(new KDWatchMoraleMessage);
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kAuraTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
}

/// The soldiers and the zones as the last turn left them.
void RecordAuraEnd(KDAuraRecord& ioRecord) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDPlayer* const thePlayer = Host()) {
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDComplexUnit* const theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theSoldier == nullptr || theSoldier->mUnitClass->mClassID != kAuraSoldierClass) continue;
      if (theSoldier->mHitPoints > kAuraWounded) ++ioRecord.mHealed;
      ioRecord.mMostHitPoints = std::max(ioRecord.mMostHitPoints, theSoldier->mHitPoints);
      ioRecord.mMaxHitPoints = theSoldier->GetMaxHitPoints();
      ioRecord.mMoraleAtEnd = std::max(ioRecord.mMoraleAtEnd, theSoldier->mMoraleLevel);
    }
    if (const auto* const theHero = static_cast<KDUnit*>(gWorld.FindUnit(sHeroID)); theHero != nullptr && theHero->mComplexUnit != nullptr) {
      ioRecord.mHeroMana = theHero->mComplexUnit->mSpecialEnergy;
    }
  }
  for (const int32_t theType : {1, 4}) {
    const std::vector<KDZoneBase*>* const theZones = gZoneManager.GetZonesOfType(theType);
    if (theZones == nullptr) continue;
    for (const KDZoneBase* theZone : *theZones) ioRecord.mBearersInside += theZone->HoldsUnit(theZone->GetSourceUnit()) ? 1 : 0;
  }
  FSMemoryFile theDump;
  gZoneManager.DumpOutOfSynchInfo(theDump);
  ioRecord.mZoneDump.assign(theDump.GetBytes().begin(), theDump.GetBytes().begin() + theDump.GetPosition());
  theLock->ReadUnlock();
}

/// A new game played to the end; a saving one saves on its way and keeps
/// the checksums without the session's share, which a save changes.
KDAuraRecord PlayAura(bool inSaving = false) {
  KDAuraRecord theRecord;
  sRecord = &theRecord;
  theRecord.mStarted = KDStartSeededGame(61, KDNewGameOptions(2));
  if (!theRecord.mStarted) return theRecord;
  sChecksums.Listen(inSaving);
  sHeroID = 0;
  QueueAuraTurns(0, kAuraCastTurn, inSaving);
  sChecksums.RunUntil(kAuraCastTurn);
  sHeroID = FindHero();
  QueueAuraTurns(kAuraCastTurn, kAuraTurns, inSaving);
  sChecksums.RunUntil(kAuraTurns);
  theRecord.mChecksums = sChecksums.Sums();
  RecordAuraEnd(theRecord);
  sChecksums.Stop();
  sRecord = nullptr;
  return theRecord;
}

KDAuraRecord LoadAura() {
  KDAuraRecord theRecord;
  sRecord = &theRecord;
  theRecord.mStarted = KDLoadSavedGame("aura", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("aura");
  sHeroID = FindHero();
  sChecksums.Listen(true);
  QueueAuraTurns(kAuraSaveTurn, kAuraTurns, false);
  sChecksums.RunUntil(kAuraTurns - kAuraSaveTurn);
  theRecord.mChecksums = sChecksums.Sums();
  RecordAuraEnd(theRecord);
  sChecksums.Stop();
  sRecord = nullptr;
  return theRecord;
}

class KDAuraGameTest : public KDEntryGameTest {
 protected:
  KDAuraGameTest() : KDEntryGameTest("kdaura") {}
};

TEST_F(KDAuraGameTest, SoldiersWalkingThroughAHealersAndAHerosAuraAreMendedAndHeartenedTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDAuraRecord> theGames = PlayTwiceInProgram<KDAuraRecord>([] { return PlayAura(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDAuraRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kAuraTurns);
    // Each bearer spreads its one aura and stands inside it; the hero's
    // power adds a third for its time, which lasts past the end.
    EXPECT_EQ(theGame.mAuras, 2u);
    // The order reached the hero, which cast its power once and paid for it.
    EXPECT_TRUE(theGame.mCast);
    EXPECT_EQ(theGame.mHeroMana, 100 - kAuraPowerMana);
    EXPECT_EQ(theGame.mMostAuras, 3u);
    EXPECT_EQ(theGame.mBearersInside, 3);
    // The hero's aura gave its level 3 on the way and none beyond it.
    EXPECT_EQ(theGame.mMostMorale, 3);
    EXPECT_EQ(theGame.mMoraleAtEnd, 0);
    // Every soldier was mended on the way, never beyond its maximum.
    EXPECT_EQ(theGame.mHealed, kAuraSoldiers);
    EXPECT_LE(theGame.mMostHitPoints, theGame.mMaxHitPoints);
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
  EXPECT_EQ(theGames[0].mZoneDump, theGames[1].mZoneDump);
}

TEST_F(KDAuraGameTest, AGameSavedWhileSoldiersAreInsideTheAurasPlaysOnAlikeOnceLoaded) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDAuraRecord> theGames =
      PlaySavedAndLoadedInProgram<KDAuraRecord>([] { return PlayAura(true); }, &LoadAura);
  ASSERT_EQ(theGames.size(), 2u);
  const KDAuraRecord& theSaving = theGames[0];
  const KDAuraRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  ASSERT_EQ(theSaving.mChecksums.size(), kAuraTurns);
  ASSERT_EQ(theLoaded.mChecksums.size(), kAuraTurns - kAuraSaveTurn);
  for (uint32_t t = 0; t < kAuraTurns - kAuraSaveTurn; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t], theSaving.mChecksums[kAuraSaveTurn + t]) << "turn " << kAuraSaveTurn + t;
  }
  EXPECT_EQ(theLoaded.mHealed, kAuraSoldiers);
  // The power's aura came back once, taken up again by its power.
  EXPECT_EQ(theLoaded.mMostAuras, 3u);
  EXPECT_EQ(theLoaded.mBearersInside, 3);
  EXPECT_EQ(theLoaded.mZoneDump, theSaving.mZoneDump);
}

}  // namespace kdaura

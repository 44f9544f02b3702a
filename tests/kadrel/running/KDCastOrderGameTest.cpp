// End to end through the program's own paths: a new game places a prophet
// of the sample data for each of two players, out of the reach of the
// prophets' power of sending a unit out of time. Player 1 selects its
// prophet and orders the cast at the other, as its interface sends the
// order. The prophet walks until its power reaches the target, turns to it,
// plays its casting animation and casts: the power runs on the target, the
// prophet pays its mana, and the order ends. The game is played
// twice and gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdcastordergame {

constexpr uint8_t kCoTickRate = 20;  ///< 50 ms of game clock a tick
constexpr uint32_t kCoPlaceTurn = 2;
constexpr uint32_t kCoSetupTurns = 6;
constexpr uint32_t kCoTurns = 300;  ///< 15 s of game clock
constexpr int32_t kCoProphet = 1942;
constexpr int32_t kCoTarget = 1942;  ///< another prophet: unarmed, so it cannot strike back
constexpr int32_t kCoOutOfTimeTech = 1021;
constexpr int32_t kCoOutOfTime = 14;
constexpr int32_t kCoOutOfTimeMana = 50;
constexpr int32_t kCoProphetMana = 300;
constexpr float kCoCastRange = 8.0f;  ///< the sample power's
constexpr UMVector3 kCoProphetAt{20.0f, 10.0f, 0.0f};
constexpr UMVector3 kCoTargetAt{20.0f, 22.0f, 0.0f};  ///< 12 tiles away: the prophet walks first

// The cast's steps, as the script names them.
constexpr int32_t kCoFaceTarget = 2012;
constexpr int32_t kCoCastingAnimation = 2017;
constexpr int32_t kCoCasting = 2033;
constexpr int32_t kCoAdvance = 10003;

struct KDCastOrderRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  uint32_t mProphet = 0;
  uint32_t mTarget = 0;
  std::set<int32_t> mActions;        ///< the prophet's actions, as each turn began
  bool mOrderHeld = false;           ///< the prophet held the cast order
  bool mOrderHeldAtEnd = false;
  float mDistanceAtFirstFace = -1.0f;  ///< from the target, when the prophet first turned to it
  uint32_t mRanOn = 0;               ///< the target of the first out-of-time power seen running
  int32_t mManaAtEnd = -1;
  bool mCastByProphet = false;       ///< the power was seen running with the prophet as its caster
  int32_t mTargetClassUnitsOfCaster = 0;  ///< units of the target's class the caster's player owns at the end
};

KDTurnChecksums sCoChecksums;
KDCastOrderRecord* sCoRecord = nullptr;

/// The power the player orders: its technology and the calamity type it
/// casts, the caster's class, where the target stands and whether it has
/// fallen before the order.
struct KDCoPower {
  int32_t mTech;
  int32_t mType;
  int32_t mCaster = kCoProphet;
  UMVector3 mTargetAt = kCoTargetAt;
  bool mTargetFalls = false;
};
KDCoPower sCoPower{kCoOutOfTimeTech, kCoOutOfTime};

/// The two prophets, as a scenario would place them.
class KDCoPlaceMessage : public NEMessage {
 public:
  KDCoPlaceMessage() : NEMessage(241, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const auto Place = [](int32_t inClass, uint32_t inPlayer, const UMVector3& inAt) {
      KDUnitClass* const theClass = KDGetUnitClass(inClass);
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
      if (theClass == nullptr || thePlayer == nullptr) return;
      if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, inAt, 0.0f)) theUnit->Dereference();
    };
    Place(sCoPower.mCaster, 1, kCoProphetAt);
    Place(kCoTarget, 2, sCoPower.mTargetAt);
  }
};

/// The target falls (for a power that raises the fallen).
class KDCoFallMessage : public NEMessage {
 public:
  explicit KDCoFallMessage(uint32_t inTarget) : NEMessage(244, kNEAddressAll, 1, 0), mTarget(inTarget) {}
  void Execute() override {
    if (auto* const theTarget = static_cast<KDUnit*>(gWorld.FindUnit(mTarget)); theTarget != nullptr) {
      theTarget->TakeDamage(nullptr, 10000, 1, false, false);
    }
  }

 private:
  uint32_t mTarget;
};

/// Looks at the prophet each turn (changes nothing).
class KDCoObserveMessage : public NEMessage {
 public:
  KDCoObserveMessage() : NEMessage(243, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDCastOrderRecord& r = *sCoRecord;
    auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(r.mProphet));
    KDComplexUnit* const theProphet = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    if (theProphet == nullptr) return;
    r.mActions.insert(theProphet->mActionID);
    const auto* const theOrder = dynamic_cast<const KDUGCastCalamity*>(theProphet->UpdatePrimaryGoal());
    r.mOrderHeld = r.mOrderHeld || theOrder != nullptr;
    r.mOrderHeldAtEnd = theOrder != nullptr;
    r.mManaAtEnd = theProphet->mSpecialEnergy;
    const auto* const theTarget = static_cast<KDUnit*>(gWorld.FindUnit(r.mTarget));
    if (theProphet->mActionID == kCoFaceTarget && r.mDistanceAtFirstFace < 0.0f && theTarget != nullptr) {
      const GE3DPoint a = theProphet->GetPosition();
      const GE3DPoint b = theTarget->GetPosition();
      r.mDistanceAtFirstFace = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
    }
    for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
      KDUnit* theTarget = nullptr;
      if (theCalamity->GetType() == sCoPower.mType && theCalamity->mCaster == theProphet) r.mCastByProphet = true;
      if (theCalamity->GetType() == sCoPower.mType && r.mRanOn == 0 && theCalamity->GetTargetUnit(theTarget) &&
          theTarget != nullptr) {
        r.mRanOn = theTarget->mUnitID;
      }
    }
  }
};

template <class M>
M* FromOwner(M* inMessage, uint8_t inSource) {
  inMessage->mSource = inSource;
  inMessage->mSelectionNumber = 1;
  return inMessage;
}

/// The first unit of the class that the player owns, by id.
uint32_t FirstUnitOf(const KDPlayer* inPlayer, int32_t inClass) {
  for (RTSUnit* u = inPlayer != nullptr ? inPlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
    const KDComplexUnit* const c = static_cast<KDUnit*>(u)->mComplexUnit;
    if (c != nullptr && c->mUnitClass != nullptr && c->mUnitClass->mClassID == inClass) return u->mUnitID;
  }
  return 0;
}

KDCastOrderRecord PlayCastOrder() {
  KDCastOrderRecord theRecord;
  sCoRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(53, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sCoChecksums.Listen();
  KDQueueTurns(kCoSetupTurns, kCoTickRate, {{kCoPlaceTurn, new KDCoPlaceMessage}});
  sCoChecksums.RunUntil(kCoSetupTurns);
  uint8_t theOwnerID = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    theRecord.mProphet = FirstUnitOf(gWorld.GetKDPlayer(1), sCoPower.mCaster);
    theRecord.mTarget = FirstUnitOf(gWorld.GetKDPlayer(2), kCoTarget);
    if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1)) theOwnerID = thePlayer->mCommID;
    theLock->ReadUnlock();
  }
  std::vector<std::pair<uint32_t, NEMessage*>> theTurns;
  if (theRecord.mProphet != 0 && theRecord.mTarget != 0) {
    if (sCoPower.mTargetFalls) theTurns.emplace_back(0, new KDCoFallMessage(theRecord.mTarget));
    theTurns.emplace_back(1, FromOwner(new KDMSelectTheseUnits({theRecord.mProphet}), theOwnerID));
    const UMVector3& theAt = sCoPower.mTargetAt;
    theTurns.emplace_back(2, FromOwner(new KDMCastCalamity(0, theRecord.mTarget, {theAt.x, theAt.y, 0.0f},
                                                           static_cast<uint32_t>(sCoPower.mTech)),
                                       theOwnerID));
  }
  for (uint32_t t = 3; t < kCoTurns; ++t) theTurns.emplace_back(t, new KDCoObserveMessage);
  KDQueueTurns(kCoTurns, kCoTickRate, theTurns);
  sCoChecksums.RunUntil(kCoSetupTurns + kCoTurns);
  theRecord.mChecksums = sCoChecksums.Sums();
  sCoChecksums.Stop();
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    const KDPlayer* const theCasters = gWorld.GetKDPlayer(1);
    for (RTSUnit* u = theCasters != nullptr ? theCasters->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
      const KDComplexUnit* const c = static_cast<KDUnit*>(u)->mComplexUnit;
      if (c != nullptr && c->mHitPoints > 0 && c->mUnitClass != nullptr && c->mUnitClass->mClassID == kCoTarget) {
        ++theRecord.mTargetClassUnitsOfCaster;
      }
    }
    theLock->ReadUnlock();
  }
  sCoRecord = nullptr;
  return theRecord;
}

/// An ordered cast at a unit played out: the order reached the caster,
/// which turned to its target and cast through its animation; the power ran
/// on the target, the caster paid for it once, and the order is over. With
/// inReach above 0 the target stood out of reach: the caster walked and
/// turned to it only once its power reached it.
void ExpectCastAtUnit(const KDCastOrderRecord& g, int32_t inMana, float inReach) {
  ASSERT_TRUE(g.mStarted);
  ASSERT_NE(g.mProphet, 0u);
  ASSERT_NE(g.mTarget, 0u);
  EXPECT_TRUE(g.mOrderHeld) << "the order reached the caster";
  for (const int32_t theAction : {kCoFaceTarget, kCoCastingAnimation, kCoCasting}) {
    EXPECT_EQ(g.mActions.count(theAction), 1u) << "action " << theAction;
  }
  EXPECT_GE(g.mDistanceAtFirstFace, 0.0f);
  if (inReach > 0.0f) {
    EXPECT_EQ(g.mActions.count(kCoAdvance), 1u) << "it walked";
    EXPECT_LE(g.mDistanceAtFirstFace, inReach + 0.5f);
  }
  EXPECT_EQ(g.mRanOn, g.mTarget);
  EXPECT_EQ(g.mManaAtEnd, kCoProphetMana - inMana);
  EXPECT_FALSE(g.mOrderHeldAtEnd);
  ASSERT_EQ(g.mChecksums.size(), kCoSetupTurns + kCoTurns);
}

class KDCastOrderGameTest : public KDEntryGameTest {
 protected:
  KDCastOrderGameTest() : KDEntryGameTest("kdcastordergame") {}
};

TEST_F(KDCastOrderGameTest, AProphetOrderedToCastWalksIntoRangeCastsAndPaysTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCastOrderRecord> theGames = PlayTwiceInProgram<KDCastOrderRecord>(&PlayCastOrder);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCastOrderRecord& g : theGames) ExpectCastAtUnit(g, kCoOutOfTimeMana, kCoCastRange);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

// The prophet's barrage (technology 1020, a one-time area power of type 58)
// reaches the enemy from where the prophet stands: ordered at the enemy's
// point, the prophet turns, casts through its animation and the barrage runs
// with the prophet as its caster.
TEST_F(KDCastOrderGameTest, AProphetOrderedToLayItsBarrageCastsItFromWhereItStandsTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  constexpr int32_t kBarrageTech = 1020;
  constexpr int32_t kBarrage = 58;
  sCoPower = KDCoPower{kBarrageTech, kBarrage};
  const std::vector<KDCastOrderRecord> theGames = PlayTwiceInProgram<KDCastOrderRecord>(&PlayCastOrder);
  sCoPower = KDCoPower{kCoOutOfTimeTech, kCoOutOfTime};
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCastOrderRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_NE(g.mProphet, 0u);
    EXPECT_TRUE(g.mOrderHeld) << "the order reached the prophet";
    for (const int32_t theAction : {kCoFaceTarget, kCoCastingAnimation, kCoCasting}) {
      EXPECT_EQ(g.mActions.count(theAction), 1u) << "action " << theAction;
    }
    EXPECT_TRUE(g.mCastByProphet);
    EXPECT_FALSE(g.mOrderHeldAtEnd);
    ASSERT_EQ(g.mChecksums.size(), kCoSetupTurns + kCoTurns);
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

// The inquisitor's powers, ordered at an enemy prophet out of their
// 6-tile reach, through its animation: it turns, casts and pays; the enemy
// is won over, or, fallen before the order, rises for the inquisitor's
// side. For the conversion it walks until the power reaches; a power of
// type 5 aims at its target's approach point, and reaches it from where
// the caster stands.
TEST_F(KDCastOrderGameTest, AnInquisitorOrderedAtAnEnemyWalksIntoReachCastsAndWinsItTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  constexpr int32_t kInquisitor = 1955;
  constexpr float kInquisitorRange = 6.0f;
  struct Case {
    const char* mName;
    KDCoPower mPower;
    int32_t mMana;
    bool mWalks;
  };
  const Case theCases[] = {
      {"conversion", {1955, 34, kInquisitor, kCoTargetAt, false}, 50, true},
      // Nearer: the fallen rot away 3 s after they fall.
      {"raise dead", {1956, 5, kInquisitor, {20.0f, 19.0f, 0.0f}, true}, 60, false},
  };
  for (const Case& c : theCases) {
    SCOPED_TRACE(c.mName);
    sCoPower = c.mPower;
    const std::vector<KDCastOrderRecord> theGames = PlayTwiceInProgram<KDCastOrderRecord>(&PlayCastOrder);
    sCoPower = KDCoPower{kCoOutOfTimeTech, kCoOutOfTime};
    ASSERT_EQ(theGames.size(), 2u);
    for (const KDCastOrderRecord& g : theGames) {
      ExpectCastAtUnit(g, c.mMana, c.mWalks ? kInquisitorRange : 0.0f);
      if (!c.mWalks) EXPECT_GT(g.mDistanceAtFirstFace, kInquisitorRange + 2.0f) << "cast from where it stood";
      EXPECT_EQ(g.mTargetClassUnitsOfCaster, 1) << "the enemy serves the inquisitor's side";
    }
    KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
  }
}

}  // namespace kdcastordergame

// The ability, mode and removal orders: one-shot powers, refunds of deleted
// sites, flagships, packing notices, unit gifts and their refusals, and
// what a message naming another player's unit or player cannot change.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDOrderMessagesFixture.h"
#include "kadrel/units/KDUUManaUpdate.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace {

constexpr int32_t kSiteClass = 420;
constexpr int32_t kSiteTech = 1600;
constexpr int32_t kPowerTech = 1601;
constexpr uint32_t kTributeSet = 175;

class KDAbilityOrdersTest : public KDOrderMessagesFixture {
 protected:
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    mSite = MakeClass(kSiteClass, 2);
    mSite->mTechTreeID = kSiteTech;
    mSoldier = MakeClass(421, 5);
    KDTestGiveTree(mOwner);
    KDTestAddTechItem(mData, mOwner, kSiteTech, kSiteClass, {100, 40, 0, 0, 0}, 0, 0);
    KDTestAddTechItem(mData, mOwner, kPowerTech, 0, {0, 0, 0, 0, 0}, 0, 5);
    // Starts from empty stocks, so whatever the owner holds after a deletion is exactly the
    // refund, such as 50 for a half-built site that cost 100.
    for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) mOwner->SetResourceAmount(k, 0);
    mSavedCommunications = gCommunications;
    // The orders post their texts through this global, so it has to point at the test's own object
    // before any order runs. The old pointer is kept and put back in TearDown, because the object
    // dies with the test.
    gCommunications = &mCommunications;
    mSavedLocal = gWorld.mLocalPlayerIndex;
    // Refusal texts are shown on the machine of the player who sent the order. Making the owner
    // the local player lets WhiteLines see the owner's refusals; tests that move this index play
    // another machine.
    gWorld.mLocalPlayerIndex = static_cast<int32_t>(mOwner->GetNumber());
  }
  void TearDown() override {
    // The tree was filled together with mData. It is dropped here while mData still exists, since
    // the members of this class are destroyed after TearDown, and before the base class clears its
    // own state.
    mOwner->mTechTree.reset();
    gWorld.mLocalPlayerIndex = mSavedLocal;
    gCommunications = mSavedCommunications;
    KDOrderMessagesFixture::TearDown();
  }
  /// A land class whose units may blow themselves up (ability 46).
  KDUnitClass* SelfDestructingClass(int32_t inClassID) {
    KDUnitClass* theClass = MakeClass(inClassID, 5);
    theClass->mMovementDomain = kkdmdLand;
    // The set must be given its size before a bit is set: Reset(64) makes room for bits 0 to 63,
    // so bit 46 lies inside it. A Reset after the Set would lose the ability again.
    theClass->mAbilities.Reset(64);
    theClass->mAbilities.Set(46);
    return theClass;
  }
  /// The white lines' strings posted since the last call.
  std::vector<int32_t> WhiteLines() {
    std::vector<int32_t> theLines;
    // Taking the posts also empties the queue, so each call sees the texts of the orders run since
    // the one before. Posts of another kind, or with an mB other than -1, are taken out too but
    // not returned.
    for (KDInterfacePost& thePost : mCommunications.TakeInterfacePosts()) {
      if (thePost.mID == kkdipGameMessage && thePost.mB == -1) theLines.push_back(thePost.mA);
    }
    return theLines;
  }

  KDUnitClass* mSite = nullptr;
  KDUnitClass* mSoldier = nullptr;
  // A deque leaves its elements where they are while it grows at an end, so the address of an
  // item's data stays good when the next item is added. A vector could move them.
  std::deque<KDTechTreeNodeData> mData;
  KDCommunications mCommunications;
  KDCommunications* mSavedCommunications = nullptr;
  int32_t mSavedLocal = -1;
};

TEST_F(KDAbilityOrdersTest, AOneShotIsSpentOnlyByItsOwnPlayerWhileItHasAUse) {
  // The stored count is one less than the uses left: an entry with 1 can be spent twice, going
  // from 1 to 0 and then out of the list. An entry with 0 therefore still carries one use.
  mOwner->mOneTimeTechs.push_back({kPowerTech, 1});
  KDMImmediateOneShot theForeign(mEnemy->GetNumber(), kPowerTech);
  Run(theForeign);
  // The reverse of the order above: it names the owner but is sent by the enemy. Both the named
  // player and the sender have to match before a use is taken, so the count must still be 1 after
  // the two.
  KDMImmediateOneShot theOther(mOwner->GetNumber(), kPowerTech);
  Run(theOther, kEnemyID);
  ASSERT_EQ(mOwner->mOneTimeTechs.size(), 1u);
  EXPECT_EQ(mOwner->mOneTimeTechs[0].mUses, 1);
  // theLeft is the count expected after each order. At 0 the entry must still be there; at -1 it
  // has been removed, which the check after the loop confirms.
  for (int32_t theLeft : {0, -1}) {
    KDMImmediateOneShot theOrder(mOwner->GetNumber(), kPowerTech);
    Run(theOrder);
    if (theLeft == 0) {
      ASSERT_EQ(mOwner->mOneTimeTechs.size(), 1u);
      EXPECT_EQ(mOwner->mOneTimeTechs[0].mUses, 0);
    }
  }
  EXPECT_TRUE(mOwner->mOneTimeTechs.empty());
  // Spent: nothing more happens.
  KDMImmediateOneShot theSpent(mOwner->GetNumber(), kPowerTech);
  Run(theSpent);
  EXPECT_TRUE(mOwner->mOneTimeTechs.empty());
}

// One deletion of an unfinished or finished site. The flags and hit points are written straight
// into the placed site, and mGold is what the owner must hold afterwards in resource 2, whose
// stock began at 0.
struct KDRefundCase {
  const char* mName;
  int32_t mHitPoints;  ///< -1: half the maximum
  bool mHidden;
  bool mComplete;
  int32_t mGold;       ///< of a cost of 100
};

class KDDeletedSiteRefund : public KDAbilityOrdersTest, public ::testing::WithParamInterface<KDRefundCase> {};

TEST_P(KDDeletedSiteRefund, ASiteGivesBackTheShareNotYetBuilt) {
  const KDRefundCase& theCase = GetParam();
  KDComplexUnit* theSite = Placed(mSite, 10, 10);
  const int32_t theMaximum = theSite->GetMaxHitPoints();
  // Half of a maximum of 1 would be 0 in integer division, and the site would be dead before the
  // order reached it.
  ASSERT_GT(theMaximum, 1);
  theSite->mIsComplete = theCase.mComplete ? 1 : 0;
  theSite->mHitPoints = theCase.mHitPoints < 0 ? theMaximum / 2 : theCase.mHitPoints;
  theSite->SetHiddenFlag(theCase.mHidden);
  Select({theSite});
  KDMKillUnit theOrder(false);
  Run(theOrder);
  // The expected 50 needs an exact half. With an odd maximum such as 7 the site would stand at 3,
  // and the share not yet built would be 4/7 of the cost instead of 1/2.
  ASSERT_EQ(theMaximum % 2, 0);
  EXPECT_EQ(mOwner->GetResourceAmount(2), theCase.mGold);
  // The refund does not replace the removal: the site is dead in all three cases, also in the one
  // that pays nothing back.
  EXPECT_LE(theSite->mHitPoints, 0);
}

// HalfBuilt returns 50 of 100. JustPlaced is hidden and returns the whole 100 although it already
// has 1 hit point. Complete has the same half hit points as the first case but returns 0, so the
// missing points count as unbuilt work only while the site is unfinished. The names become parts
// of test names and must stay unique letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sites, KDDeletedSiteRefund,
    ::testing::Values(KDRefundCase{"HalfBuilt", -1, false, false, 50}, KDRefundCase{"JustPlaced", 1, true, false, 100},
                      KDRefundCase{"Complete", -1, false, true, 0}),
    [](const ::testing::TestParamInfo<KDRefundCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDAbilityOrdersTest, FlagshipRefusalsShowTheirTexts) {
  KDComplexUnit* theSoldier = Placed(mSoldier, 4, 4);
  Select({theSoldier});
  KDMDesignateFlagShip theNone;
  Run(theNone);
  EXPECT_EQ(WhiteLines(), std::vector<int32_t>{kkdFlagshipRefused});
  // The same soldier, refused a moment ago with one text, now gets another, so a flagship that is
  // already there decides the message whatever else speaks against the unit.
  mOwner->mFlagshipCount = 1;
  KDMDesignateFlagShip theTaken;
  Run(theTaken);
  EXPECT_EQ(WhiteLines(), std::vector<int32_t>{8631});
  // Another machine's refusal is not shown here.
  Select({Placed(mSoldier, 6, 6, mEnemy)}, mEnemy);
  KDMDesignateFlagShip theOthers;
  Run(theOthers, kEnemyID);
  EXPECT_TRUE(WhiteLines().empty());
}

TEST_F(KDAbilityOrdersTest, DisbandChangesNothing) {
  KDComplexUnit* theSoldier = Placed(mSoldier, 4, 4);
  Select({theSoldier});
  const int32_t theHitPoints = theSoldier->mHitPoints;
  KDMDisband theOrder;
  Run(theOrder);
  EXPECT_EQ(theSoldier->mHitPoints, theHitPoints);
  EXPECT_TRUE(Groups().empty());
  // Neither hit points, groups nor the selection may move: a unit quietly dropped from the
  // selection would also count as a change.
  EXPECT_EQ(mOwner->mSelection->GetMemberCount(), 1u);
}

TEST_F(KDAbilityOrdersTest, AnUnpackThatCannotBeDoneTellsOnlyTheSender) {
  // A wagon at the map's corner: its camp's footprint would leave the map.
  KDUnitClass* theCamp = MakeClass(422, 2);
  // The soldier class itself is turned into the packed form of the camp. Placed at (31, 31), the
  // wagon fits on the map, but a footprint of 2 tiles around that corner does not.
  theCamp->mFootprintSize = 2;
  mSoldier->mIsPackedForm = 1;
  mSoldier->mPackedClass.Set(theCamp);
  KDComplexUnit* theWagon = Placed(mSoldier, 31, 31);
  Select({theWagon});
  KDMPackUnpack theUnpack(0, false);
  Run(theUnpack);
  EXPECT_EQ(WhiteLines(), std::vector<int32_t>{10067});
  // A refused unpack must leave the wagon as it was, still of the packed class and alive, not
  // removed to make way for a camp that could not be placed.
  EXPECT_EQ(theWagon->mUnitClass, mSoldier);
  EXPECT_GE(theWagon->mHitPoints, 1);
  // The sender stays the owner; what changes is whose machine this is. The order fails in the same
  // way, but its text must not appear here.
  gWorld.mLocalPlayerIndex = static_cast<int32_t>(mEnemy->GetNumber());
  KDMPackUnpack theOnAnotherMachine(0, false);
  Run(theOnAnotherMachine);
  EXPECT_TRUE(WhiteLines().empty());
  // Packing a unit already in its travelling form is no failure.
  gWorld.mLocalPlayerIndex = static_cast<int32_t>(mOwner->GetNumber());
  KDMPackUnpack thePack(0, true);
  Run(thePack);
  EXPECT_TRUE(WhiteLines().empty());
  // Undoes the link from the soldier class to the camp class before the fixture clears up.
  mSoldier->mPackedClass.Reset();
}

struct KDForeignCase {
  const char* mName;
  // mSend builds and executes one order naming the given unit, with the owner as its source.
  // mState reads the one value this order could change, widened to a common type so that a single
  // loop can compare all the cases.
  std::function<void(KDComplexUnit*, KDAbilityOrdersTest*)> mSend;
  std::function<uint32_t(const KDComplexUnit*)> mState;
};

TEST_F(KDAbilityOrdersTest, AMessageNamingAnotherPlayersUnitChangesNothing) {
  const std::vector<KDForeignCase> theCases{
      {"super siege", [](KDComplexUnit* inUnit, KDAbilityOrdersTest*) {
         KDMToggleSuperSiege theOrder(inUnit->mUnitID);
         theOrder.mSource = kOwnerID;
         theOrder.Execute();
       }, [](const KDComplexUnit* inUnit) { return static_cast<uint32_t>(inUnit->mSuperSiege); }},
      {"sweat shop", [](KDComplexUnit* inUnit, KDAbilityOrdersTest*) {
         KDMToggleSweatShop theOrder(inUnit->mUnitID);
         theOrder.mSource = kOwnerID;
         theOrder.Execute();
       }, [](const KDComplexUnit* inUnit) { return static_cast<uint32_t>(inUnit->mSweatShop); }},
      {"barrage", [](KDComplexUnit* inUnit, KDAbilityOrdersTest*) {
         KDMCancelArtilleryBarage theOrder(inUnit->mUnitID);
         theOrder.mSource = kOwnerID;
         theOrder.Execute();
       }, [](const KDComplexUnit* inUnit) { return static_cast<uint32_t>(inUnit->TestStateBit(11)); }},
  };
  for (const KDForeignCase& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    KDComplexUnit* theForeign = Placed(mSoldier, 8, 8, mEnemy);
    // Cancelling a barrage could only clear this bit, so it must be set beforehand, or a wrongly
    // accepted order would leave no trace. The two toggles show a change from either starting
    // value.
    theForeign->SetStateBit(11, true);
    const uint32_t theBefore = theCase.mState(theForeign);
    // Each order is sent once: a wrongly accepted toggle sent twice would flip the value back and
    // hide itself.
    theCase.mSend(theForeign, this);
    EXPECT_EQ(theCase.mState(theForeign), theBefore);
  }
}

TEST_F(KDAbilityOrdersTest, GivingUnitsToNoPlayerOrToNatureDoesNothing) {
  KDComplexUnit* theSoldier = Placed(mSoldier, 4, 4);
  mSoldier->mUnitSetBits.Reset(512);
  // Marks the class as giftable, so that the player index is the one thing left to refuse. Bit 175
  // needs the set sized first, here to 512 bits.
  mSoldier->mUnitSetBits.Set(kTributeSet);
  Select({theSoldier});
  // 0xFFFFFFFF is the edge value: it becomes -1 as a signed number and wraps to 0 when 1 is added,
  // so it would slip past a range check written in either way.
  for (uint32_t theIndex : {0u, 3u, 77u, 0xFFFFFFFFu}) {
    KDMTributeUnit theOrder(theIndex);
    Run(theOrder);
    EXPECT_EQ(theSoldier->mPlayer, mOwner) << theIndex;
  }
}

TEST_F(KDAbilityOrdersTest, RefusedGiftsShowTheirReasonToTheSender) {
  struct Case {
    const char* mName;
    bool mInSet;
    int32_t mRoom;
    int32_t mExpected;
  };
  // Each case breaks one rule and satisfies the other: the unit outside the set meets a limit of
  // 100, the giftable unit meets a limit of 0. The text therefore tells which rule refused the
  // gift.
  for (const Case& theCase : {Case{"not giftable", false, 100, 6505}, Case{"no room", true, 0, 6503}}) {
    SCOPED_TRACE(theCase.mName);
    KDUnitClass* theClass = MakeClass(theCase.mInSet ? 422 : 423, 5);
    theClass->mUnitSetBits.Reset(512);
    if (theCase.mInSet) theClass->mUnitSetBits.Set(kTributeSet);
    // The receiver already holds one unit.
    mEnemy->mPopulation = 1;
    mEnemy->mPopulationLimit = theCase.mRoom;
    KDComplexUnit* theUnit = Placed(theClass, 4, 4);
    // Select adds to what is already selected. Without the clearing, the unit of the first case
    // would be part of the second order as well and could add its own refusal.
    mOwner->mSelection->Clear();
    Select({theUnit});
    KDMTributeUnit theOrder(mEnemy->GetNumber());
    Run(theOrder);
    EXPECT_EQ(theUnit->mPlayer, mOwner);
    EXPECT_EQ(WhiteLines(), std::vector<int32_t>{theCase.mExpected});
  }
}

TEST_F(KDAbilityOrdersTest, SelfDestructBlowsUpTheFirstOwnDemolitionUnitAndTheSelfDestructingOnes) {
  // Class 1570 is the demolition unit: on the order the first of the
  // sender's own selected ones blows up where it stands, the others stay;
  // none of them is among the self-destructing units, though its class has
  // the ability. A foreign one in the selection (shown for inspection) is no
  // part of the order.
  KDUnitClass* theDemolition = SelfDestructingClass(1570);
  KDUnitClass* theBomb = SelfDestructingClass(429);
  KDComplexUnit* theFirst = Placed(theDemolition, 4, 4);
  KDComplexUnit* theSecond = Placed(theDemolition, 14, 4);
  KDComplexUnit* theSelfDestructing = Placed(theBomb, 4, 10);
  KDComplexUnit* theSoldier = Placed(mSoldier, 6, 10);
  KDComplexUnit* theForeign = Placed(theDemolition, 20, 20, mEnemy);
  Select({theFirst, theSecond, theSelfDestructing, theSoldier, theForeign});
  KDMSelfDestruct theOrder;
  Run(theOrder);
  EXPECT_LE(theFirst->mHitPoints, 0);
  EXPECT_LE(theSelfDestructing->mHitPoints, 0);
  for (KDComplexUnit* theUnit : {theSecond, theSoldier, theForeign}) {
    EXPECT_GT(theUnit->mHitPoints, 0);
    // Being alive is not enough: a goal would mean that the order had reached the unit and set it
    // to act later. The soldier, the second demolition unit and the foreign one must all have
    // none.
    EXPECT_EQ(theUnit->GetFrontGoal(0), nullptr);
  }
}

TEST_F(KDAbilityOrdersTest, SelfDestructWithoutDemolitionUnitsOnlyBlowsUpTheSelfDestructingOnes) {
  KDUnitClass* theBomb = SelfDestructingClass(429);
  KDComplexUnit* theSelfDestructing = Placed(theBomb, 4, 10);
  KDComplexUnit* theSoldier = Placed(mSoldier, 6, 10);
  Select({theSoldier, theSelfDestructing});
  KDMSelfDestruct theOrder;
  Run(theOrder);
  EXPECT_LE(theSelfDestructing->mHitPoints, 0);
  EXPECT_GT(theSoldier->mHitPoints, 0);
  EXPECT_EQ(theSoldier->GetFrontGoal(0), nullptr);
}

/// The calamities as the cast tests want them: one class for the power's
/// technology, every target accepted, casts counted.
class KDCastStandIn : public KDCalamityServices {
 public:
  // An order names a technology, which GetTechCalamityType turns into mType, and this call turns
  // mType into mClass. A test can change mType and both steps follow; any other type has no class
  // and gives null.
  const KDCalamityClassInfo* GetCalamityClass(int32_t inType) override { return inType == mType ? &mClass : nullptr; }
  int32_t GetTechCalamityType(const KDPlayer&, int32_t inTechID) override {
    return inTechID == kPowerTech ? mType : 0;
  }
  int32_t GetCommandCalamity(int32_t) override { return 0; }
  bool CheckTarget(int32_t, KDComplexUnit&, int32_t, int32_t, KDUnit*) override { return true; }
  void PreCast(int32_t, KDComplexUnit&, int32_t, int32_t) override {}
  bool CastGlobal(int32_t, uint32_t, uint32_t inPlayer) override { return Count(inPlayer); }
  // Keeps the point that really reaches the cast, which can differ from the ordered one when a
  // power is centred on its caster or is cast by several units.
  bool CastLocation(int32_t, uint32_t, const GE3DPoint& inPoint, uint32_t inPlayer) override {
    mPoints.push_back(inPoint);
    return Count(inPlayer);
  }
  bool CastUnit(int32_t, uint32_t, uint32_t, uint32_t inPlayer) override { return Count(inPlayer); }
  // Answers no for every player, so the shared payment checked in the tests has to come from the
  // calamity type, not from this call.
  bool HasSharedMana(const KDPlayer&) override { return false; }
  // Notes who cast and reports success. The length of mCasters is the number of casts, whichever
  // of the three cast calls was used.
  bool Count(uint32_t inPlayer) {
    mCasters.push_back(inPlayer);
    return true;
  }
  KDCalamityClassInfo mClass;
  int32_t mType = 7;
  std::vector<uint32_t> mCasters;
  std::vector<GE3DPoint> mPoints;
};

class KDCastCalamityTest : public KDAbilityOrdersTest {
 protected:
  void SetUp() override {
    KDAbilityOrdersTest::SetUp();
    // The global holds the address of a member of this test, so TearDown sets it to null before
    // the object goes away.
    gCalamityServices = &mCalamities;
    mCalamities.mClass.mTargetKind = 2;
    // Every energy figure below rests on this cost: a unit with 10 or 5 cannot cast, one with
    // exactly 20 can, and 50 leaves 30.
    mCalamities.mClass.mManaCost = 20;
    mCaster = MakeClass(424, 13);
    mCaster->mTechIDs.push_back(kPowerTech);
  }
  void TearDown() override {
    gCalamityServices = nullptr;
    KDAbilityOrdersTest::TearDown();
  }
  KDCastStandIn mCalamities;
  KDUnitClass* mCaster = nullptr;
};

TEST_F(KDCastCalamityTest, TheFirstSelectedCasterWithEnoughEnergyWalksToCast) {
  KDComplexUnit* theTired = Placed(mCaster, 4, 4);
  KDComplexUnit* theReady = Placed(mCaster, 5, 4);
  KDComplexUnit* theOther = Placed(mCaster, 6, 4);
  theTired->mSpecialEnergy = 10;
  theReady->mSpecialEnergy = 20;
  theOther->mSpecialEnergy = 50;
  Select({theTired, theReady, theOther});
  KDMCastCalamity theOrder(0, 0xFFFFFFFFu, {12.0f, 12.0f, 0.0f}, kPowerTech);
  Run(theOrder);
  EXPECT_EQ(theTired->GetFrontGoal(0), nullptr);
  // One caster is enough for a calamity that several casters do not share:
  // the first able one in selection order.
  KDComplexUnit* theFirstAble = nullptr;
  // The first able caster is looked up in the selection and not taken from the list given to
  // Select, because the selection orders units of one class in its own way.
  for (KDComplexUnit* theMember : mOwner->mSelection->GetMembers()) {
    if (theFirstAble == nullptr && theMember != theTired) theFirstAble = theMember;
  }
  for (KDComplexUnit* theUnit : {theReady, theOther}) {
    const KDUnitGoal* theGoal = theUnit->GetFrontGoal(0);
    // Compares two truths for each unit: that it has a cast goal, and that it is the expected
    // caster. The check thus fails both when the right unit stays idle and when the other one
    // walks as well.
    EXPECT_EQ(theGoal != nullptr && theGoal->mGoalType == kkdugtCastCalamity, theUnit == theFirstAble);
  }
  // It walks to cast: nothing is cast yet.
  EXPECT_TRUE(mCalamities.mCasters.empty());
}

/// A caster that casts where it stands: the power runs at once, the cast is
/// counted, and the energy is paid by the caster alone or, for a power of
/// shared energy, by every unit of its class the player owns.
struct KDAtOnceCast {
  const char* mName;
  int32_t mTargetKind;
  int32_t mType;
  bool mBuilding;
  int32_t mCasterLeft;    ///< the caster's energy after the cast
  int32_t mClassmateLeft; ///< another unit of its class, of 5 energy
};

class KDCastAtOnceTest : public KDCastCalamityTest, public ::testing::WithParamInterface<KDAtOnceCast> {};

TEST_P(KDCastAtOnceTest, TheCasterCastsWhereItStandsAndPays) {
  const KDAtOnceCast& theCase = GetParam();
  mCalamities.mType = theCase.mType;
  mCalamities.mClass.mTargetKind = theCase.mTargetKind;
  // SetUp gave the power's technology to mCaster alone, so the class made for the building case
  // has to list it too, or its unit could not cast the power.
  KDUnitClass* theClass = theCase.mBuilding ? MakeClass(425, 2) : mCaster;
  if (theCase.mBuilding) theClass->mTechIDs.push_back(kPowerTech);
  KDComplexUnit* theCaster = Placed(theClass, 4, 4);
  KDComplexUnit* theClassmate = Placed(theClass, 8, 4);
  KDComplexUnit* theStranger = Placed(mSoldier, 9, 4);
  theCaster->mSpecialEnergy = 50;
  // Less than the cost of 20, so this unit could not cast by itself. Under shared energy it still
  // has to pay, which shows that the payment stops at 0.
  theClassmate->mSpecialEnergy = 5;
  // A unit of the same player but of another class: sharing goes by class, so its 30 must survive
  // in every case.
  theStranger->mSpecialEnergy = 30;
  Select({theCaster});
  const int32_t theCastsBefore = mOwner->mStatistics.GetStat(6);
  KDMCastCalamity theOrder(0, 0xFFFFFFFFu, {12.0f, 12.0f, 0.0f}, kPowerTech);
  Run(theOrder);
  EXPECT_EQ(mCalamities.mCasters, std::vector<uint32_t>{mOwner->GetNumber()});
  EXPECT_EQ(theCaster->GetFrontGoal(0), nullptr);
  EXPECT_EQ(mOwner->mStatistics.GetStat(6), theCastsBefore + 1);
  EXPECT_EQ(theCaster->mSpecialEnergy, theCase.mCasterLeft);
  EXPECT_EQ(theClassmate->mSpecialEnergy, theCase.mClassmateLeft);
  EXPECT_EQ(theStranger->mSpecialEnergy, 30);
}

// The caster pays 20 of its 50 and keeps 30 in every case. Its classmate keeps 5 unless the power
// is of shared energy, where 5 - 20 would be -15 and is held at 0. Target kind 1, a building, and
// type 106 each lead to a cast on the spot with no walk first.
INSTANTIATE_TEST_SUITE_P(
    Casts, KDCastAtOnceTest,
    ::testing::Values(KDAtOnceCast{"Global", 1, 7, false, 30, 5}, KDAtOnceCast{"FromABuilding", 2, 7, true, 30, 5},
                      KDAtOnceCast{"TypeThatNeverWalks", 2, 106, false, 30, 5},
                      KDAtOnceCast{"SharedEnergy", 1, 33, false, 30, 0},
                      KDAtOnceCast{"OtherSharedEnergy", 1, 110, false, 30, 0}),
    [](const ::testing::TestParamInfo<KDAtOnceCast>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCastCalamityTest, APowerCentredOnItsCasterIsCastWhereTheCasterStands) {
  mCalamities.mClass.mCentredOnCaster = 1;
  KDUnitClass* theTower = MakeClass(426, 2);
  theTower->mTechIDs.push_back(kPowerTech);
  KDComplexUnit* theCaster = Placed(theTower, 6, 7);
  // Exactly the cost. The cast goes through and leaves 0, so the energy must be at least the cost,
  // not more than it.
  theCaster->mSpecialEnergy = 20;
  Select({theCaster});
  KDMCastCalamity theOrder(0, 0xFFFFFFFFu, {20.0f, 20.0f, 0.0f}, kPowerTech);
  Run(theOrder);
  ASSERT_EQ(mCalamities.mPoints.size(), 1u);
  EXPECT_FLOAT_EQ(mCalamities.mPoints[0].x, theCaster->mPosition.x);
  EXPECT_FLOAT_EQ(mCalamities.mPoints[0].y, theCaster->mPosition.y);
  EXPECT_EQ(theCaster->mSpecialEnergy, 0);
}

TEST_F(KDCastCalamityTest, TheManaUpdateSetsOnlyThePlayersUnitsThatHoldMana) {
  // A maximum of 100 makes this a class that holds mana. theNoMana is left without one, which is
  // why its unit keeps the 40 written into it.
  mCaster->mBaseMaxEnergy = 100;
  KDUnitClass* theNoMana = MakeClass(427, 13);
  KDComplexUnit* theMine = Placed(mCaster, 4, 4);
  KDComplexUnit* theTheirs = Placed(mCaster, 5, 4, mEnemy);
  KDComplexUnit* theManaless = Placed(theNoMana, 6, 4);
  for (KDComplexUnit* theUnit : {theMine, theTheirs, theManaless}) theUnit->mSpecialEnergy = 40;
  const KDUUManaUpdate theUpdate(mOwner->GetNumber(), 15);
  // The update is called with one class id at a time and picks the player's units of that class.
  // It also returns true for the class whose units it leaves alone.
  for (KDUnitClass* theClass : {mCaster, theNoMana}) EXPECT_TRUE(theUpdate(theClass->mClassID));
  EXPECT_EQ(theMine->mSpecialEnergy, 15);
  EXPECT_EQ(theTheirs->mSpecialEnergy, 40);
  EXPECT_EQ(theManaless->mSpecialEnergy, 40);
}

TEST_F(KDCastCalamityTest, APlayersOwnPowerIsCastOncePerUse) {
  // With kind 8 the power belongs to the player: the selected soldier has neither the technology
  // nor energy for it. What allows the cast is an entry in mOneTimeTechs, so the first two orders
  // do nothing.
  mCalamities.mClass.mKind = 8;
  Select({Placed(mSoldier, 4, 4)});
  for (int32_t i = 0; i < 2; ++i) {
    KDMCastCalamity theOrder(0, 0xFFFFFFFFu, {12.0f, 12.0f, 0.0f}, kPowerTech);
    Run(theOrder);
  }
  EXPECT_TRUE(mCalamities.mCasters.empty());
  // A count of 0 still holds one use, so the first of the next two orders casts and removes the
  // entry, and the second finds nothing to spend.
  mOwner->mOneTimeTechs.push_back({kPowerTech, 0});
  for (int32_t i = 0; i < 2; ++i) {
    KDMCastCalamity theOrder(0, 0xFFFFFFFFu, {12.0f, 12.0f, 0.0f}, kPowerTech);
    Run(theOrder);
  }
  EXPECT_EQ(mCalamities.mCasters, std::vector<uint32_t>{mOwner->GetNumber()});
  EXPECT_TRUE(mOwner->mOneTimeTechs.empty());
}

/// With the several-casters flag every able selected unit casts, a location
/// power each where it stands; without it the first able one alone.
struct KDSeveralCastersCase {
  const char* mName;
  uint8_t mSeveral;
  bool mBuildings;  ///< casting at once, else walking to cast
  size_t mActing;   ///< units that cast or got a cast goal
};

class KDSeveralCastersTest : public KDCastCalamityTest, public ::testing::WithParamInterface<KDSeveralCastersCase> {};

TEST_P(KDSeveralCastersTest, EveryAbleCasterActsOnlyWithTheFlag) {
  const KDSeveralCastersCase& theCase = GetParam();
  mCalamities.mClass.mSeveralCasters = theCase.mSeveral;
  KDUnitClass* theClass = mCaster;
  if (theCase.mBuildings) {
    theClass = MakeClass(428, 2);
    theClass->mTechIDs.push_back(kPowerTech);
  }
  std::vector<KDComplexUnit*> theUnits;
  // The three stand in a row 4 tiles apart, with the unit that lacks energy in the middle. With
  // the flag, the units on both sides of it must act, giving 2; without it, 1.
  for (int32_t i = 0; i < 3; ++i) theUnits.push_back(Placed(theClass, 4 + 4 * i, 6));
  theUnits[0]->mSpecialEnergy = 30;
  theUnits[1]->mSpecialEnergy = 5;  // too little: skipped, the loop goes on
  theUnits[2]->mSpecialEnergy = 30;
  Select(theUnits);
  KDMCastCalamity theOrder(0, 0xFFFFFFFFu, {20.0f, 20.0f, 0.0f}, kPowerTech);
  Run(theOrder);
  size_t theActing = 0;
  for (KDComplexUnit* theUnit : theUnits) {
    const KDUnitGoal* theGoal = theUnit->GetFrontGoal(0);
    if (theGoal != nullptr && theGoal->mGoalType == kkdugtCastCalamity) ++theActing;
  }
  if (theCase.mBuildings) {
    EXPECT_EQ(theActing, 0u);
    ASSERT_EQ(mCalamities.mPoints.size(), theCase.mActing);
    // Each of several casters strikes its own place, not the ordered point.
    for (const GE3DPoint& thePoint : mCalamities.mPoints) {
      const bool theAtOrder = thePoint.x == 20.0f && thePoint.y == 20.0f;
      EXPECT_EQ(theAtOrder, theCase.mSeveral == 0);
    }
    if (theCase.mSeveral != 0) {
      // The size check above makes both indexes valid. The x values are sorted because the casting
      // order follows the selection, while the expected pair runs from the lowest x to the
      // highest.
      std::vector<float> theXs{mCalamities.mPoints[0].x, mCalamities.mPoints[1].x};
      std::sort(theXs.begin(), theXs.end());
      EXPECT_EQ(theXs, (std::vector<float>{theUnits[0]->mPosition.x, theUnits[2]->mPosition.x}));
      EXPECT_EQ(theUnits[1]->mSpecialEnergy, 5);
    }
  } else {
    EXPECT_TRUE(mCalamities.mPoints.empty());
    EXPECT_EQ(theActing, theCase.mActing);
  }
}

INSTANTIATE_TEST_SUITE_P(Flag, KDSeveralCastersTest,
                         ::testing::Values(KDSeveralCastersCase{"OneWalks", 0, false, 1},
                                           KDSeveralCastersCase{"SeveralWalk", 1, false, 2},
                                           KDSeveralCastersCase{"OneCasts", 0, true, 1},
                                           KDSeveralCastersCase{"SeveralCastEachWhereItStands", 1, true, 2}),
                         [](const ::testing::TestParamInfo<KDSeveralCastersCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

TEST_F(KDCastCalamityTest, AnAnnouncedPowerIsToldToEveryPlayerWithItsPlace) {
  KDTechTreeNode* theRecord = const_cast<KDTechTreeNode*>(mOwner->mTechTree->GetDatabaseRecord(kPowerTech));
  ASSERT_NE(theRecord, nullptr);
  mCalamities.mClass.mKind = 8;
  mCalamities.mClass.mDisplayValue = 5000.0f;
  // A count of 2 lasts for both casts below, so the quiet one does not use up what the announced
  // one needs.
  mOwner->mOneTimeTechs.push_back({kPowerTech, 2});
  for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
    thePlayer->mMessageHistory.clear();
    thePlayer->mTimedMessages.clear();
  }
  const auto Cast = [&] {
    KDMCastCalamity theOrder(0, 0xFFFFFFFFu, {12.0f, 13.0f, 0.0f}, kPowerTech);
    Run(theOrder);
  };
  Cast();
  for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
    EXPECT_TRUE(thePlayer->mMessageHistory.empty()) << "a power not marked for telling is cast quietly";
  }
  // Changes the data of the record itself, so the next Cast() meets the same power with the flag
  // set. The histories were empty until now, hence the 1 message expected afterwards.
  const_cast<KDTechTreeNodeData*>(theRecord->mData)->mFlags.set(kkdtfAnnouncedCast);
  Cast();
  for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
    ASSERT_EQ(thePlayer->mMessageHistory.size(), 1u);
    EXPECT_EQ(thePlayer->mMessageHistory.back().mSender, static_cast<int32_t>(mOwner->GetNumber()));
    EXPECT_EQ(thePlayer->mTimedMessages.size(), 1u) << "shown for the class's display value";
    ASSERT_FALSE(thePlayer->mEvents.GetPointEvents().empty());
    const KDPPlayerEvent& theEvent = *thePlayer->mEvents.GetPointEvents().front();
    EXPECT_EQ(theEvent.mType, 19);
    // The ordered point has different coordinates, 12 and 13, so a swapped x and y would show.
    EXPECT_EQ(theEvent.mTile1, (KDEventTile{12, 13}));
  }
  // A one-shot technology of the same record is told too, without a place.
  mOwner->mOneTimeTechs.push_back({kPowerTech, 1});
  const size_t theEventsBefore = mEnemy->mEvents.GetPointEvents().size();
  KDMImmediateOneShot theShot(mOwner->GetNumber(), kPowerTech);
  Run(theShot);
  EXPECT_EQ(mEnemy->mMessageHistory.size(), 2u);
  EXPECT_EQ(mEnemy->mEvents.GetPointEvents().size(), theEventsBefore);
}

TEST_F(KDAbilityOrdersTest, OnlyTheSendersOwnDefaultBehaviourChanges) {
  // Both values are read before any order, so the test does not depend on the default a player
  // starts with.
  const int32_t theOwnerBefore = mOwner->mDefaultBehavior, theEnemyBefore = mEnemy->mDefaultBehavior;
  KDMDefaultUnitBehavior theForeign(mEnemy->GetNumber(), 0, false);
  Run(theForeign);
  EXPECT_EQ(mEnemy->mDefaultBehavior, theEnemyBefore);
  // Without a behaviour table no index lies inside it.
  KDMDefaultUnitBehavior theOwn(mOwner->GetNumber(), 3, false);
  Run(theOwn);
  EXPECT_EQ(mOwner->mDefaultBehavior, theOwnerBefore);
}

TEST_F(KDAbilityOrdersTest, ImprovingAnotherPlayersUnitCostsItsOwnerNothing) {
  KDComplexUnit* theForeign = Placed(mSite, 8, 8, mEnemy);
  // Gives the enemy 500 of everything, so an improvement would not fail for lack of money. An
  // accepted order would show as a queued entry or as a stock below 500.
  for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) mEnemy->SetResourceAmount(k, 500);
  for (uint32_t theImprovement : {0u, 1u, 2u, 3u}) {
    KDMImproveUnit theOrder(theForeign->mUnitID, theImprovement);
    Run(theOrder);
  }
  EXPECT_TRUE(mEnemy->mQueuedImprovements.empty());
  for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) EXPECT_EQ(mEnemy->GetResourceAmount(k), 500);
}

TEST_F(KDAbilityOrdersTest, OnlyTheSendersOwnSelectedGatesTakeTheLock) {
  KDUnitClass* theGateClass = MakeClass(425, 25);
  KDComplexUnit* theOwn = Placed(theGateClass, 4, 4);
  KDComplexUnit* theForeign = Placed(theGateClass, 8, 8, mEnemy);
  // The soldier is the sender's own but no gate, the foreign unit is a gate but not the sender's.
  // Only theOwn meets both conditions, and the unlock then has to bring it back to 0.
  KDComplexUnit* theSoldier = Placed(mSoldier, 6, 6);
  // Another player's gate may sit in a selection for a look at it.
  Select({theOwn, theForeign, theSoldier});
  KDMLockUnlock theLock(1);
  Run(theLock);
  EXPECT_EQ(theOwn->mLocked, 1);
  EXPECT_EQ(theForeign->mLocked, 0);
  EXPECT_EQ(theSoldier->mLocked, 0);
  KDMLockUnlock theUnlock(0);
  Run(theUnlock);
  EXPECT_EQ(theOwn->mLocked, 0);
}

}  // namespace

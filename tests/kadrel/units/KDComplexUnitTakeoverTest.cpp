// A unit turning into another class goes on as the same unit: shares of
// its paired values, its facing only on the same footprint, the behaviour
// rule of gatherers, its goals (an unload order re-pointed), its name, its
// load, level, animation, carrier, airfield and timers; a unit leaving the
// world cuts its own links and its auto-cast.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUGUnloadTransport.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDUnitReplacementFixture.h"
#include "kadrel/units/KDUnitTestSupport.h"

namespace {

// These tests put a unit on the map, give it state, pass that state to a second unit and compare
// the two. State moves by one of two routes: CopyStateFrom alone, mostly through TakeOver, or the
// whole exchange through KDReplaceUnit or KDConvertUnitToPlayer, where load, carrier, airfield and
// timers are checked. Unit classes must be fully set up before a unit is placed or replaced with
// them. The last test has no successor and looks at what Invalidate clears.
class KDComplexUnitTakeoverTest : public KDUnitReplacementFixture {
 protected:
  void SetUp() override {
    KDUnitReplacementFixture::SetUp();
    // Eight empty records are enough, because the tests compare behaviour entries by pointer and
    // never read their contents. The highest entry asked for is 5, the fallback in the behaviour
    // test.
    KDTestLoadTableText(kkdttUnitBehavior, "table = DBUnitBehavior\n[record]\n[record]\n[record]\n[record]\n[record]\n"
                                           "[record]\n[record]\n[record]\n");
  }
  /// A fresh unit of inClass on inOther's tile takes inOther's state over.
  KDComplexUnit* TakeOver(KDComplexUnit* inOther, KDUnitClass* inClass) {
    // The new unit shares tile and owner with the old one, so a difference seen afterwards comes
    // from the class or from the copy. The old unit stays usable, which lets one unit be taken
    // over twice in the footprint test.
    KDComplexUnit* const theNew = MakePlaced(inClass, inOther->mTileX, inOther->mTileY, inOther->GetOwner());
    theNew->CopyStateFrom(inOther, true);
    return theNew;
  }
};

TEST_F(KDComplexUnitTakeoverTest, PairedValuesKeepTheirShareRoundedHalfUp) {
  KDUnitClass* const theSoldier = MakeActing(600, 5, 100);
  // The odd maximum makes the rounding visible: 50 of 100 is one half, and half of 151 is 75.5.
  // Rounding half up gives 76, while plain truncation would give 75.
  KDUnitClass* const theVeteran = MakeActing(601, 5, 151);
  KDComplexUnit* const theOld = MakePlaced(theSoldier, 7, 9);
  theOld->mStoredHitPoints = 50;  // half
  theOld->mHitPoints = 50;
  KDComplexUnit* const theNew = TakeOver(theOld, theVeteran);
  EXPECT_EQ(theNew->mStoredHitPoints, 76);  // floor(75.5 + 0.5)
  EXPECT_EQ(theNew->mHitPoints, 76);
}

TEST_F(KDComplexUnitTakeoverTest, AnotherFootprintKeepsThePlaceButNotTheFacing) {
  KDUnitClass* const theSmall = MakeActing(600, 5, 100);
  KDUnitClass* const theSame = MakeActing(601, 5, 100);
  KDUnitClass* const theLarge = MakeActing(602, 5, 100);
  // The footprint is the only thing that sets theLarge apart from theSame, so a lost facing can
  // only come from the size.
  theLarge->mFootprintSize = 2;
  theSmall->mFootprintSize = theSame->mFootprintSize = 1;
  KDComplexUnit* const theOld = MakePlaced(theSmall, 7, 9);
  // Pitch and yaw start away from zero, so a value that was carried over can be told from one left
  // at its reset state.
  theOld->mAppearanceOrientation.mPitch = 0.25f;
  theOld->mAngularVelocity.mYaw = 0.5f;
  theOld->mStoredPoint = GE3DPoint{3.0f, 4.0f, 0.0f};
  KDComplexUnit* const theSameSize = TakeOver(theOld, theSame);
  EXPECT_EQ(theSameSize->mAppearanceOrientation.mPitch, 0.25f);
  EXPECT_EQ(theSameSize->mAngularVelocity.mYaw, 0.5f);
  // Second takeover from the same old unit, now from size 1 to size 2. Pitch and angular velocity
  // must read zero, while the stored point and the tile still match the old unit.
  KDComplexUnit* const theOtherSize = TakeOver(theOld, theLarge);
  EXPECT_EQ(theOtherSize->mAppearanceOrientation.mPitch, 0.0f);
  EXPECT_EQ(theOtherSize->mAngularVelocity.mYaw, 0.0f);
  EXPECT_EQ(theOtherSize->mStoredPoint, theOld->mStoredPoint);
  EXPECT_EQ(theOtherSize->mTileX, 7);
  EXPECT_EQ(theOtherSize->mTileY, 9);
}

struct KDTkBehaviorCase {
  const char* mName;
  // Passed to MakeActing as the kind of the class. The case names treat 5 as a fighter and both 6
  // and 22 as gatherers.
  int32_t mOldKind;
  int32_t mNewKind;
  uint8_t mKeeps;     ///< the new class keeps the behaviour
  int64_t mOld;       ///< the old unit's behaviour entry (-1 none)
  int64_t mDefault;   ///< the new class's default (-1 none)
  int64_t mExpected;
};

TEST_F(KDComplexUnitTakeoverTest, TheBehaviourFollowsTheGathererRule) {
  // The old entry 1 survives only in the first row, where the keep flag is set and neither side is
  // a gatherer. Crossing between gatherer and fighter, in either direction, gives the new class's
  // default 2 although the flag is set. In the last row the old unit does have entry 1; what is
  // lacking is a default, so entry 5 is used.
  const KDTkBehaviorCase theCases[] = {
      {"KeptBetweenFighters", 5, 5, 1, 1, 2, 1},
      {"GathererBecomesFighter", 6, 5, 1, 1, 2, 2},
      {"FighterBecomesGatherer", 5, 22, 1, 1, 2, 2},
      {"NotKeptTakesTheDefault", 5, 5, 0, 1, 2, 2},
      {"NoneAnywhereTakesEntryFive", 5, 5, 0, 1, -1, 5},
  };
  // Counts up across the rows, so each row gets two class IDs of its own, 700 to 709 in total.
  int32_t theClassID = 700;
  for (const KDTkBehaviorCase& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    KDUnitClass* const theFrom = MakeActing(theClassID++, theCase.mOldKind, 100);
    KDUnitClass* const theTo = MakeActing(theClassID++, theCase.mNewKind, 100);
    theTo->mKeepsBehavior = theCase.mKeeps;
    theTo->mUnitBehavior = theCase.mDefault >= 0 ? KDUnitBehavior::Get(theCase.mDefault) : nullptr;
    KDComplexUnit* const theOld = MakePlaced(theFrom, 5, 5);
    theOld->mBehavior = theCase.mOld >= 0 ? KDUnitBehavior::Get(theCase.mOld) : nullptr;
    KDComplexUnit* const theNew = TakeOver(theOld, theTo);
    EXPECT_EQ(theNew->mBehavior, KDUnitBehavior::Get(theCase.mExpected));
  }
}

TEST_F(KDComplexUnitTakeoverTest, GoalsAreClonedAndAnUnloadOrderNamesTheNewTransport) {
  KDUnitClass* const theBoat = MakeActing(600, 5, 100);
  KDUnitClass* const theBigBoat = MakeActing(601, 5, 100);
  KDComplexUnit* const theOld = MakePlaced(theBoat, 7, 9);
  // Starts from an empty queue, so that the count of 2 and the positions checked below are exact.
  theOld->ClearGoals(0);
  // The order is built with the old unit as its transport. A plain copy would still name that
  // unit, so the GetTransport check passes only if the takeover re-points it.
  theOld->AddGoal(std::make_unique<KDUGUnloadTransport>(theOld, 12, 9, uint8_t{1}), 0);
  theOld->AddGoal(std::make_unique<KDUGLocation>(GE3DPoint{15.0f, 9.0f, 0.0f}, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0);
  KDComplexUnit* const theNew = TakeOver(theOld, theBigBoat);
  const KDGoalQueueContainer* const theQueue = theNew->GetGoalList(0);
  ASSERT_NE(theQueue, nullptr);
  ASSERT_EQ(theQueue->GetCount(), 2u);
  const auto* const theUnload = dynamic_cast<const KDUGUnloadTransport*>(theQueue->GetAt(0));
  ASSERT_NE(theUnload, nullptr);
  EXPECT_EQ(theUnload->GetTransport(), theNew);
  EXPECT_EQ(theQueue->GetAt(1)->mGoalType, kkdugtLocation);
  EXPECT_NE(theQueue->GetAt(0), theOld->GetGoalList(0)->GetAt(0)) << "a clone, not the same goal";
  // The current goal has to be the clone at the front of the new unit's own queue, not a pointer
  // into the old unit's queue.
  EXPECT_EQ(theNew->mCurrentGoal, theQueue->GetAt(0));
  EXPECT_TRUE(theOld->TestStateBit(4)) << "the old unit is marked replaced";
  // Both queues are emptied while the units named by the unload orders still exist.
  theOld->ClearGoals(0);
  theNew->ClearGoals(0);
}

TEST_F(KDComplexUnitTakeoverTest, TheOwnNameCarriesOverAndTheDisplayNameFallsBack) {
  KDUnitClass* const theSoldier = MakeActing(600, 5, 100);
  KDComplexUnit* const theOld = MakePlaced(theSoldier, 7, 9);
  KDUnitClass* const theVeteran = MakeActing(601, 5, 100);
  // The back of mUpgrades belongs to the class made last, so this must come after theVeteran is
  // made and before another class is.
  mUpgrades.back()->mName = UWideString("Veteran");
  KDComplexUnit* const theNew = MakePlaced(theVeteran, 7, 9);
  UWideString theText("untouched");
  theNew->GetDisplayName(theText, true);
  EXPECT_EQ(theText.ToUTF8(), "Veteran");
  // An own name that exists but is empty counts as no name. With false as the second argument
  // there is no fallback to the class name, and the caller's text is left as it was.
  theNew->mOwnName = std::make_unique<UWideString>();
  theText = UWideString("untouched");
  theNew->GetDisplayName(theText, false);
  EXPECT_EQ(theText.ToUTF8(), "untouched") << "an empty own name asked without the class name";
  theOld->mOwnName = std::make_unique<UWideString>("Hector");
  // The new unit already holds an empty own name here, so the copy has to replace it and not
  // merely fill a null pointer.
  theNew->CopyStateFrom(theOld, true);
  ASSERT_NE(theNew->mOwnName, nullptr);
  EXPECT_EQ(theNew->mOwnName->ToUTF8(), "Hector");
  theNew->GetDisplayName(theText, true);
  EXPECT_EQ(theText.ToUTF8(), "Hector");
}

struct KDTkLoadCase {
  const char* mName;
  int32_t mNewCapacity;
  bool mConvert;     ///< given to the other player instead of upgraded
  int32_t mExpected;
};

TEST_F(KDComplexUnitTakeoverTest, TheLoadGoesOnOnceUpToTheNewCapacity) {
  // The old unit carries 7 of 10. Room for 15 takes all 7, and room for 5 cuts the load to 5.
  // Since 15 could also hold 14, a load counted twice would show up in the first row instead of
  // being hidden by the limit.
  const KDTkLoadCase theCases[] = {
      {"UpgradedIntoMoreRoom", 15, false, 7},
      {"UpgradedIntoLessRoom", 5, false, 5},
      {"ConvertedKeepsItOnce", 15, true, 7},
  };
  int32_t theClassID = 720;
  for (const KDTkLoadCase& c : theCases) {
    SCOPED_TRACE(c.mName);
    KDUnitClass* const theCitizen = MakeActing(theClassID++, 6, 100);
    theCitizen->mResourceCarryCapacity = 10;
    KDUnitClass* const theBetter = MakeActing(theClassID++, 6, 100);
    theBetter->mResourceCarryCapacity = c.mNewCapacity;
    KDComplexUnit* const theOld = MakePlaced(theCitizen, 6, 6);
    ASSERT_TRUE(theOld->AddCarriedResource(7, 2));
    // Amount 7 of resource type 2; both the amount and the type are checked on the new unit.
    KDComplexUnit* const theNew =
        c.mConvert ? Keep(KDConvertUnitToPlayer(theOld, mEnemy->GetNumber(), false, false, false))
                   : Keep(KDReplaceUnit(theOld, mOwner->GetNumber(), theBetter, true));
    ASSERT_NE(theNew, nullptr);
    EXPECT_EQ(theNew->mCarriedAmount, c.mConvert ? 7 : c.mExpected);
    EXPECT_EQ(theNew->mCarriedResourceType, 2);
    // The old unit ends up empty even in the row where only 5 of its 7 fit, so the remainder is
    // not left behind on it.
    EXPECT_EQ(theOld->mCarriedAmount, 0);
    // Run again, the transfer finds the old unit empty and moves nothing.
    KDTransferCarriedResources(*theNew, *theOld);
    EXPECT_EQ(theNew->mCarriedAmount, c.mConvert ? 7 : c.mExpected);
    EXPECT_EQ(theNew->mCarriedResourceType, 2);
  }
}

TEST_F(KDComplexUnitTakeoverTest, TheLevelTheAnimationAndTheAirfieldCarryOver) {
  KDUnitClass* const theSoldier = MakeActing(600, 5, 100);
  KDUnitClass* const theVeteran = MakeActing(601, 5, 100);
  KDUnitClass* const theField = MakeActing(602, 2, 500);
  KDComplexUnit* const theAirfield = MakePlaced(theField, 14, 14);
  KDComplexUnit* const theOld = MakePlaced(theSoldier, 7, 9);
  theOld->mRank = 2;
  theOld->mExperience = 30;
  theOld->PlayAnimation(3, -1, 0, true);
  theOld->mLandingAirfield = theAirfield;
  // Runs the whole replacement and not just CopyStateFrom, so the values must also survive
  // whatever KDReplaceUnit does around the copy.
  KDComplexUnit* const theNew = Keep(KDReplaceUnit(theOld, mOwner->GetNumber(), theVeteran, true));
  ASSERT_NE(theNew, nullptr);
  EXPECT_EQ(theNew->mRank, 2) << "a setter that does not promote must not cost a level";
  EXPECT_EQ(theNew->mExperience, 30);
  EXPECT_EQ(theNew->mAnimation, 3);
  EXPECT_EQ(theNew->mAnimationState, 3);
  EXPECT_EQ(theNew->mLandingAirfield, theAirfield);
}

TEST_F(KDComplexUnitTakeoverTest, ARiderUpgradedInItsCarrierStaysAboard) {
  KDUnitClass* const theBoat = MakeActing(600, 16, 200);
  theBoat->mContainerValues.mPassengerCapacity = 4;
  KDUnitClass* const theSoldier = MakeActing(601, 5, 80);
  KDUnitClass* const theVeteran = MakeActing(602, 5, 120);
  // Equal passenger sizes mean that swapping one rider for the other must leave the carrier's free
  // room unchanged.
  theSoldier->mPassengerSize = theVeteran->mPassengerSize = 1;
  KDComplexUnit* const theCarrier = MakePlaced(theBoat, 10, 10);
  KDComplexUnit* const theOld = MakePlaced(theSoldier, 10, 10);
  // A second rider that is not upgraded shows that the swap touches one entry only: the carrier
  // must still hold two.
  KDComplexUnit* const theOther = MakePlaced(theSoldier, 10, 10);
  ASSERT_EQ(theCarrier->LoadPassenger(theOld, false, false), 0);
  ASSERT_EQ(theCarrier->LoadPassenger(theOther, false, false), 0);
  // Read once both riders are aboard, as the value to compare with after the replacement.
  const int32_t theRoom = theCarrier->mFreePassengerCapacity;
  KDComplexUnit* const theNew = Keep(KDReplaceUnit(theOld, mOwner->GetNumber(), theVeteran, true));
  ASSERT_NE(theNew, nullptr);
  // The replaced rider has no hit points left and is off the passenger list, so it does not take
  // up room beside its successor.
  EXPECT_LT(theOld->mHitPoints, 1);
  ASSERT_EQ(theCarrier->mPassengers.size(), 2u);
  EXPECT_TRUE(theCarrier->HasCargoUnit(theNew));
  EXPECT_FALSE(theCarrier->HasCargoUnit(theOld));
  EXPECT_EQ(theNew->mContainer, theCarrier);
  EXPECT_EQ(theCarrier->mFreePassengerCapacity, theRoom);
  EXPECT_EQ(theNew->GetPosition().x, static_cast<float>(kRTSOffMap)) << "a rider is kept off the map";
  // The old rider was undamaged, so its full share of 80 becomes the full 120 of the new class.
  EXPECT_EQ(theNew->mHitPoints, 120);
}

TEST_F(KDComplexUnitTakeoverTest, AMovingUnitsTimerGoesOnAroundTheNewUnit) {
  KDUnitClass* const theSoldier = MakeActing(600, 5, 100);
  KDUnitClass* const theVeteran = MakeActing(601, 5, 100);
  KDComplexUnit* const theOld = MakePlaced(theSoldier, 7, 9);
  theOld->StartTimedZone(KDZoneManager::kKindStun, 0);
  ASSERT_EQ(theOld->mGeneratedZones.size(), 1u);
  KDZoneBase* const theTimer = theOld->mGeneratedZones[0];
  // The test holds its own reference, so the pointer stays valid for the checks even if the
  // replacement were to drop the zone. The Dereference at the end pairs with it.
  theTimer->Reference();
  KDComplexUnit* const theNew = Keep(KDReplaceUnit(theOld, mOwner->GetNumber(), theVeteran, true));
  ASSERT_NE(theNew, nullptr);
  EXPECT_TRUE(theOld->mGeneratedZones.empty());
  ASSERT_EQ(theNew->mGeneratedZones.size(), 1u);
  // The very same zone object moves over: it leaves the old unit's list, enters the new one's and
  // names the new unit as its source. A restarted timer would be a different object.
  EXPECT_EQ(theNew->mGeneratedZones[0], theTimer);
  EXPECT_EQ(theTimer->GetSourceUnit(), theNew);
  EXPECT_EQ(gZoneManager.FindZone(theTimer->GetID()), theTimer) << "the timer still runs";
  theTimer->Dereference();
}

TEST_F(KDComplexUnitTakeoverTest, InvalidatingCutsTheUnitsOwnLinksAndItsAutoCast) {
  KDUnitClass* const theBodyClass = MakeActing(600, 5, 100);
  KDComplexUnit* const theBody = MakePlaced(theBodyClass, 7, 9);
  KDComplexUnit* const thePart = MakePlaced(theBodyClass, 8, 9);
  thePart->mDamageRedirect = theBody;
  thePart->mLandingAirfield = theBody;
  thePart->mAutoCastAbilities = {37};
  // The ability list and the state bit together make up the auto-cast state, and Invalidate has to
  // clear both.
  thePart->SetStateBit(KDComplexUnit::kStateBitAutoCast, true);
  thePart->AddWaypoint(GE3DPoint{12.0f, 9.0f, 0.0f}, false);
  // Invalidate does not free the unit, so its fields can still be read below. The links checked
  // are those going out from thePart; theBody stays in the world.
  thePart->Invalidate();
  EXPECT_FALSE(thePart->mIsValid);
  EXPECT_EQ(thePart->mDamageRedirect, nullptr);
  EXPECT_EQ(thePart->mLandingAirfield, nullptr);
  EXPECT_TRUE(thePart->mWaypoints.empty());
  EXPECT_TRUE(thePart->mAutoCastAbilities.empty());
  EXPECT_FALSE(thePart->TestStateBit(KDComplexUnit::kStateBitAutoCast));
}

}  // namespace

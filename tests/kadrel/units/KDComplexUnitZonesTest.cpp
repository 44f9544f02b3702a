// A complex unit's zones and modes: the zones that act on it and the
// modifiers they give, the timed modes its own zones end, the damage it
// takes, disabling, its size factor and the calamities it casts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "tests/kadrel/calamities/KDTestCalamityKinds.h"
#include "kadrel/calamities/KDZGenericUnitAttribute.h"
#include "kadrel/calamities/KDZoneAreaEffectKinds.h"
#include "kadrel/calamities/KDZoneAreaEffect.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnitScript.h"
#include "tests/kadrel/units/KDUnitMapFixture.h"

namespace {

// All units of a test share one class and its script. A test therefore changes the class first and
// calls Make afterwards, so that the unit is made with the changed values.
class KDComplexUnitZonesTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    // SetAction finds actions through this table, so idling, dying and death each need an entry;
    // an action missing from the script would leave the unit with none.
    for (int32_t theAction : {kkdaidIdle, kkdaidDying, kkdaidDead}) mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    gSimulationSeam.mGameTime = 1000;
    mClass = MakeClass(100, 5);
    mClass->mBehaviorScript = &mActions;
  }
  void TearDown() override {
    // Goals hold their targets; the pool keeps a returned unit's goals.
    for (KDComplexUnit* theUnit : mUnits) {
      // Units let go of their zones before the zone manager is cleared, and the base TearDown runs
      // last because this loop still needs the units. The templates are members and so outlive the
      // zones pointing to them.
      theUnit->ReleaseAllZones();
      theUnit->ClearGoals(0);
    }
    gZoneManager.Clear();
    KDCalamityManager::Instance().DeleteClasses();
    KDUnitMapFixture::TearDown();
  }
  // The unit has a position but does not yet stand on the map; tests that need it there call Place
  // as well.
  KDComplexUnit* Make(float inX = 4.0f, float inY = 4.0f, KDPlayer* inOwner = nullptr) {
    KDComplexUnit* theUnit = MakeUnit(mClass, inX, inY, inOwner);
    theUnit->SetAction(kkdaidIdle);
    return theUnit;
  }
  /// An area-effect zone of the template kind, acting on the unit.
  KDZoneBase* GiveAreaEffect(KDComplexUnit* ioUnit, int32_t inTemplateKind, float inValue) {
    // Zones keep the raw template pointer. The vector holds unique pointers, so a template stays
    // at its address while more are added.
    auto& theTemplate = mTemplates.emplace_back(std::make_unique<KDAreaEffectTemplate>());
    // The size is read after the insertion, so indices run 1, 2, 3 and each template of a test has
    // its own.
    theTemplate->mIndex = static_cast<int32_t>(mTemplates.size());
    theTemplate->mKind = inTemplateKind;
    theTemplate->mValue = inValue;
    // A morale template's level is its second integer parameter.
    theTemplate->mParams[1] = static_cast<int32_t>(inValue);
    const int32_t theKind = KDZoneManager::GetZoneTypeOfTemplateKind(inTemplateKind);
    KDZoneBase* theZone = nullptr;
    // The zone's class must fit the template kind, because the speed factor and the morale level
    // are read from their own zone types; other kinds get the general one.
    if (inTemplateKind == KDZGenericUnitAttribute::kSpeedTemplateKind) {
      theZone = new KDZGenericUnitAttribute(0, theTemplate.get(), nullptr, nullptr, theKind, 0);
    } else if (inTemplateKind == 2) {
      theZone = new KDZoneMorale(0, theTemplate.get(), nullptr, nullptr, theKind, 0);
    } else {
      theZone = new KDZoneAreaEffect(0, theTemplate.get(), nullptr, nullptr, theKind, 0);
    }
    ioUnit->AddAffectingZone(theZone);
    // A new zone starts with one reference, held by its creator. The unit has taken its own, so
    // giving up this one leaves the unit as owner, and the returned pointer is good only while the
    // unit keeps the zone.
    theZone->Dereference();
    return theZone;
  }
  static int32_t CountGenerated(const KDComplexUnit* inUnit, int32_t inKind) {
    return static_cast<int32_t>(std::count_if(inUnit->mGeneratedZones.begin(), inUnit->mGeneratedZones.end(),
                                              [inKind](const KDZoneBase* inZone) { return inZone->GetKind() == inKind; }));
  }
  /// The game clock moves on and the zone manager's step runs.
  void RunClock(uint32_t inMilliseconds) {
    // The clock moves before the update, so a zone whose end equals the new time ends in this very
    // step. The timed tests depend on that for their checks one millisecond apart.
    gSimulationSeam.mGameTime += inMilliseconds;
    gZoneManager.Update(gSimulationSeam.mGameTime);
  }

  KDUnitActionTable mActions;
  KDUnitClass* mClass = nullptr;
  std::vector<std::unique_ptr<KDAreaEffectTemplate>> mTemplates;
};

TEST_F(KDComplexUnitZonesTest, StunningTwiceLeavesOneStunZone) {
  KDComplexUnit* theUnit = Make();
  theUnit->SetStunned(true);
  theUnit->SetStunned(true);
  EXPECT_EQ(CountGenerated(theUnit, KDZoneManager::kKindStun), 1);
  // The manager must agree with the unit: the second stun leaves no extra zone there either.
  EXPECT_EQ(gZoneManager.GetZoneCount(), 1u);
  EXPECT_EQ(theUnit->GetMoveSpeed(), 0.0f);
}

struct BoostCase {
  int32_t mEnergy;
  bool mBoosted;
  int32_t mEnergyAfter;
};
class KDSpeedBoost : public KDComplexUnitZonesTest, public ::testing::WithParamInterface<BoostCase> {};

TEST_P(KDSpeedBoost, NeedsEnergyForItsCost) {
  // The cost is both the energy needed and the amount taken. With 40 the boost starts and leaves
  // 0; with 39 it is refused and the 39 stay untouched.
  mClass->mContainerValues.mSpecialAbility.mCost = 40;
  mClass->mContainerValues.mSpecialAbility.mEnergyRate = 0.1f;
  KDComplexUnit* theUnit = Make();
  theUnit->mSpecialEnergy = GetParam().mEnergy;
  theUnit->SetSpeedBoost(true);
  EXPECT_EQ(theUnit->mSpeedBoost != 0, GetParam().mBoosted);
  EXPECT_EQ(theUnit->mSpecialEnergy, GetParam().mEnergyAfter);
  EXPECT_EQ(CountGenerated(theUnit, KDZoneManager::kKindSpeedBoost), GetParam().mBoosted ? 1 : 0);
  if (GetParam().mBoosted) {
    // 40 energy x 0.1 s: the boost ends after 4 s, paid from the energy before the cost.
    RunClock(3999);
    EXPECT_NE(theUnit->mSpeedBoost, 0);
    RunClock(1);
    EXPECT_EQ(theUnit->mSpeedBoost, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, KDSpeedBoost, ::testing::Values(BoostCase{40, true, 0}, BoostCase{39, false, 39}));

struct IncomingDamageCase {
  int32_t mReductions;
  int32_t mIncreases;
  bool mFactorMode;
  int32_t mResult;
};
class KDIncomingDamage : public KDComplexUnitZonesTest, public ::testing::WithParamInterface<IncomingDamageCase> {};

TEST_P(KDIncomingDamage, FollowsTheOneTimeEffects) {
  KDComplexUnit* theUnit = Make();
  // The counts are set directly, without the zones that would normally change them, so the test
  // covers the arithmetic alone.
  theUnit->mDamageReductionCount = GetParam().mReductions;
  theUnit->mDamageIncreaseCount = GetParam().mIncreases;
  theUnit->mDamageFactorMode = GetParam().mFactorMode ? 1 : 0;
  EXPECT_EQ(theUnit->AdjustIncomingDamage(100), GetParam().mResult);
}

// One reduction takes 10 from 100, and two increases add 60. The mixed row gives 100 - 10 + 60 =
// 150, so the effects add up instead of multiplying, which would give 144, and a single increase
// already adds the full 60.
INSTANTIATE_TEST_SUITE_P(Modes, KDIncomingDamage,
                         ::testing::Values(IncomingDamageCase{0, 0, false, 100}, IncomingDamageCase{1, 0, false, 90},
                                           IncomingDamageCase{0, 2, false, 160}, IncomingDamageCase{1, 1, false, 150},
                                           // Without power 68's record the factor is 1.
                                           IncomingDamageCase{1, 1, true, 150}));

struct AffectCase {
  int32_t mTemplateKind;  ///< of the zone given
  int32_t mAskedKind;
  bool mAffected;
};
class KDAffectedByZone : public KDComplexUnitZonesTest, public ::testing::WithParamInterface<AffectCase> {};

TEST_P(KDAffectedByZone, MapsTheAreaEffectKind) {
  KDComplexUnit* theUnit = Make();
  // Template kind 0 stands for no zone at all, so that row asks a unit with nothing acting on it.
  if (GetParam().mTemplateKind != 0) GiveAreaEffect(theUnit, GetParam().mTemplateKind, 1.0f);
  EXPECT_EQ(theUnit->IsAffectedByZone(GetParam().mAskedKind, false), GetParam().mAffected);
}

INSTANTIATE_TEST_SUITE_P(Zones, KDAffectedByZone,
                         ::testing::Values(AffectCase{1, 1, true}, AffectCase{10, 10, true}, AffectCase{2, 10, false},
                                           AffectCase{0, 11, false}, AffectCase{9, 11, false}));

TEST_F(KDComplexUnitZonesTest, MoraleAndSpeedFollowTheZones) {
  KDComplexUnit* theUnit = Make();
  EXPECT_EQ(theUnit->mZoneSpeedFactor, 1.0f);
  KDZoneBase* theLow = GiveAreaEffect(theUnit, 2, 2.0f);
  KDZoneBase* theHigh = GiveAreaEffect(theUnit, 2, 5.0f);
  // The strongest zone sets the level: 5, not the sum 7. When it is removed the level falls back
  // to 2, so the weaker zone must have stayed in place.
  EXPECT_EQ(theUnit->mMoraleLevel, 5);
  KDZoneBase* theSpeed = GiveAreaEffect(theUnit, 14, 0.5f);
  EXPECT_EQ(theUnit->mZoneSpeedFactor, 0.5f);
  EXPECT_TRUE(theUnit->RemoveAffectingZone(theHigh, false, false));
  EXPECT_EQ(theUnit->mMoraleLevel, 2);
  EXPECT_TRUE(theUnit->RemoveAffectingZone(theSpeed, true, false));
  EXPECT_EQ(theUnit->mZoneSpeedFactor, 1.0f);
  EXPECT_EQ(theUnit->GetZoneContainer(26), nullptr);
  EXPECT_TRUE(theUnit->RemoveAffectingZone(theLow, false, false));
  EXPECT_EQ(theUnit->mMoraleLevel, 0);
  // A container goes away with its last zone, so none may be left once all three zones are
  // removed.
  EXPECT_TRUE(theUnit->mZoneEffectContainers.empty());
}

TEST_F(KDComplexUnitZonesTest, MissingContainersAndReplacementsChangeNothing) {
  KDComplexUnit* theUnit = Make();
  // Without an effect service, and with no containers on a fresh unit, both event calls must
  // simply return.
  gUnitEffectService = nullptr;
  theUnit->StartZoneEffectEvent(7, 1, 2, nullptr);
  theUnit->StartZoneEffectEvent(30, 1, 2, nullptr);
  KDZoneBase* theStranger = new KDZoneAreaEffect(0, nullptr, nullptr, nullptr, 1, 0);
  // Not held, and no replacement of the unit this tick takes it over.
  EXPECT_FALSE(theUnit->RemoveAffectingZone(theStranger, true, true));
  EXPECT_FALSE(theUnit->RemovePotentialZone(theStranger, true, true));
  // A removal that finds nothing must not give up a reference it never held. The count is still
  // the creator's 1, which the last line releases.
  EXPECT_EQ(theStranger->GetReferenceCount(), 1);
  theStranger->Dereference();
}

TEST_F(KDComplexUnitZonesTest, DisablingSendsOnlyNearbyAttackersAway) {
  // The map must reach past x = 33 and the units must stand on it, because disabling looks for
  // attackers there.
  MakeMap(48);
  KDComplexUnit* theTarget = Make(20.0f, 20.0f);
  KDComplexUnit* theNear = Make(32.0f, 20.0f, mEnemy);   // 12 tiles away
  KDComplexUnit* theFar = Make(33.0f, 20.0f, mEnemy);    // 13 tiles away
  KDComplexUnit* theIdle = Make(21.0f, 20.0f, mEnemy);   // near, but attacks nobody
  for (KDComplexUnit* theUnit : {theTarget, theNear, theFar, theIdle}) Place(theUnit);
  for (KDComplexUnit* theAttacker : {theNear, theFar}) {
    theAttacker->AddGoal(std::make_unique<KDUGAttackUnit>(theAttacker, theTarget, 0), 0);
  }
  theTarget->SetDisabled(true);
  // Exactly one change is sent: the attacker at 12 tiles is told to idle, the one at 13 is out of
  // range, and the near unit without an attack goal is left alone. The change is queued with the
  // attacker's owner.
  ASSERT_EQ(mEnemy->mUnitStateChanges.size(), 1u);
  EXPECT_EQ(mEnemy->mUnitStateChanges[0].GetUnit(), theNear);
  EXPECT_EQ(mEnemy->mUnitStateChanges[0].mActionID, kkdaidIdle);
  EXPECT_EQ(theTarget->mCanAct, 0);
  theTarget->SetDisabled(false);
  EXPECT_EQ(theTarget->mCanAct, 1);
}

TEST_F(KDComplexUnitZonesTest, DisablingAUnitOffTheMapSendsNoChanges) {
  KDComplexUnit* theTarget = Make(20.0f, 20.0f);
  KDComplexUnit* theAttacker = Make(21.0f, 20.0f, mEnemy);
  theAttacker->AddGoal(std::make_unique<KDUGAttackUnit>(theAttacker, theTarget, 0), 0);
  // The attacker is one tile away, but neither unit was placed, so no change is sent. The
  // disabling itself still takes effect.
  theTarget->SetDisabled(true);
  EXPECT_TRUE(mEnemy->mUnitStateChanges.empty());
  EXPECT_NE(theTarget->mIsDisabled, 0);
}

// An airport's control lets it go when it is disabled, on the map or off
// it, and takes it back when it is enabled, unless it is unfinished or dead
// by then.
struct AirportCase {
  const char* mName;
  bool mPlaced;
  bool mCompleteWhenEnabled;
  bool mAliveWhenEnabled;
  bool mBackInControl;
};

class KDDisabledAirport : public KDComplexUnitZonesTest, public ::testing::WithParamInterface<AirportCase> {};

TEST_P(KDDisabledAirport, LeavesItsControlUntilEnabled) {
  const AirportCase& theCase = GetParam();
  MakeMap(48);
  // The index in the class has to match the one asked of the owner below, so that the airport and
  // the control belong together.
  mClass->mContainerValues.mAirTrafficIndex = 1;
  KDComplexUnit* theAirport = Make(20.0f, 20.0f);
  if (theCase.mPlaced) Place(theAirport);
  KDAirTrafficControl* theControl = mOwner->GetAirTrafficControl(1);
  ASSERT_NE(theControl, nullptr);
  theControl->AddAirport(theAirport);
  // Taken with the airport in control. The comparison after enabling shows that disabling twice
  // and enabling once took the capacity off and put it back equally often.
  const int32_t theCapacity = theControl->GetMaxCargoWeight();
  theAirport->SetDisabled(true);
  EXPECT_FALSE(theControl->HasAirport(theAirport));
  theAirport->SetDisabled(true);  // no change: nothing more is taken off
  EXPECT_FALSE(theControl->HasAirport(theAirport));
  // These values change while the airport is disabled, since its state at the moment of enabling
  // decides whether it returns.
  if (!theCase.mCompleteWhenEnabled) theAirport->mIsComplete = 0;
  if (!theCase.mAliveWhenEnabled) theAirport->mHitPoints = 0;
  theAirport->SetDisabled(false);
  EXPECT_EQ(theControl->HasAirport(theAirport), theCase.mBackInControl);
  if (theCase.mBackInControl) EXPECT_EQ(theControl->GetMaxCargoWeight(), theCapacity);
  // In the rows where it did not return the airport is already out, so this removal must also cope
  // with an absent one.
  theControl->RemoveAirport(theAirport);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDDisabledAirport,
                         ::testing::Values(AirportCase{"OnTheMap", true, true, true, true},
                                           AirportCase{"OffTheMap", false, true, true, true},
                                           AirportCase{"Unfinished", true, false, true, false},
                                           AirportCase{"Dead", true, true, false, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct TimerCase {
  const char* mName;
  // Plain function pointers are enough because the lambdas in the table capture nothing.
  void (*mStart)(KDComplexUnit&);
  bool (*mOn)(const KDComplexUnit&);
  uint32_t mDuration;  ///< ms
};
class KDTimedMode : public KDComplexUnitZonesTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(KDTimedMode, EndsWhenItsZoneRunsOut) {
  // Ramming and recovery last as long as the class's ability, 2000 ms. The other modes get their
  // length elsewhere: 1500 from the call, the stun constant, or 1 ms for the damage factor.
  mClass->mContainerValues.mSpecialAbility.mDuration = 2000;
  KDComplexUnit* theUnit = Make();
  GetParam().mStart(*theUnit);
  ASSERT_TRUE(GetParam().mOn(*theUnit));
  EXPECT_EQ(gZoneManager.GetZoneCount(), 1u);
  // For the damage factor this is a step of 0 ms: the manager still updates, and the mode must
  // survive an update at the time it began.
  RunClock(GetParam().mDuration - 1);
  EXPECT_TRUE(GetParam().mOn(*theUnit));
  RunClock(1);
  EXPECT_FALSE(GetParam().mOn(*theUnit));
  EXPECT_TRUE(theUnit->mGeneratedZones.empty());
  EXPECT_EQ(gZoneManager.GetZoneCount(), 0u);
  EXPECT_GT(theUnit->mHitPoints, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, KDTimedMode,
    ::testing::Values(
        TimerCase{"Immobilized", [](KDComplexUnit& u) { u.SetImmobilized(true, 1500); },
                  [](const KDComplexUnit& u) { return u.mImmobilized != 0; }, 1500},
        TimerCase{"Stunned", [](KDComplexUnit& u) { u.SetStunned(true); }, [](const KDComplexUnit& u) { return u.mStunned != 0; },
                  KDZoneManager::kStunDuration},
        TimerCase{"Ramming", [](KDComplexUnit& u) { u.SetRamming(true); }, [](const KDComplexUnit& u) { return u.mRamming != 0; },
                  2000},
        TimerCase{"DamageFactor", [](KDComplexUnit& u) { u.SetDamageFactorMode(true); },
                  [](const KDComplexUnit& u) { return u.mDamageFactorMode != 0; }, 1},
        TimerCase{"Recovery", [](KDComplexUnit& u) { u.StartRecoveryPause(); },
                  [](const KDComplexUnit& u) { return u.TestStateBit(18); }, 2000}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

class KDTimedLife : public KDComplexUnitZonesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KDTimedLife, KillsUnlessTheClassKeepsItsLife) {
  mClass->mContainerValues.mTimedLife = 5000;
  const bool theKeepsLife = GetParam();
  // Bit 30 needs a set of at least 31 bits, so a shorter one is enlarged before the bit is
  // written.
  if (mClass->mAbilities.GetBitCount() <= 30) mClass->mAbilities.Reset(64);
  mClass->mAbilities.Set(30, theKeepsLife);
  KDComplexUnit* theUnit = Make();
  // Disabled beforehand, so the check at the end shows that the zone's expiry lifts the disabling
  // in both rows, whether the unit lives or dies.
  theUnit->SetDisabled(true);
  KDZoneBase* theZone = gZoneManager.CreateUnitSetZone(KDZoneManager::kKindTimedLife, theUnit, 1, false, 0);
  ASSERT_NE(theZone, nullptr);
  // The unit and the manager are both given the zone before the creator's reference is dropped;
  // after that the test no longer owns it.
  theUnit->AddGeneratedZone(theZone);
  gZoneManager.AddZone(theZone, true);
  theZone->Dereference();
  RunClock(5000);
  EXPECT_EQ(theUnit->mHitPoints > 0, theKeepsLife);
  EXPECT_EQ(theUnit->mIsDisabled, 0);
  EXPECT_EQ(theUnit->TestStateBit(25), !theKeepsLife);
}

INSTANTIATE_TEST_SUITE_P(Modes, KDTimedLife, ::testing::Bool());

TEST_F(KDComplexUnitZonesTest, APaceFactorScalesTheUnitDownToItsFloor) {
  mClass->mExtent[0] = 0.5f;
  mClass->mRecordFloat236 = 2.0f;
  KDComplexUnit* theUnit = Make();
  // The scale is 2.0 x 0.5 = 1.0 and the rate 0.5 x 0.5 = 0.25. At pace 0.05 the rate would be
  // 0.025 and is held at 0.05. Pace 1 gives the full 2.0 and 0.5 again, so each call starts from
  // the class's values and not from the last result.
  theUnit->SetPaceFactor(0.5f);
  EXPECT_FLOAT_EQ(theUnit->mModelScale, 1.0f);
  EXPECT_FLOAT_EQ(theUnit->mCachedRate, 0.25f);
  theUnit->SetPaceFactor(0.05f);
  EXPECT_FLOAT_EQ(theUnit->mCachedRate, 0.05f);
  theUnit->SetPaceFactor(1.0f);
  EXPECT_FLOAT_EQ(theUnit->mModelScale, 2.0f);
  EXPECT_FLOAT_EQ(theUnit->mCachedRate, 0.5f);
}

TEST_F(KDComplexUnitZonesTest, ACastChargesTheSourceUnitUnlessFree) {
  // Type 80 keeps the last cast; a class's type is its table index.
  KDRecord theCharged = KDMakeTestCalamityRecord(7, 7, 0);
  theCharged.SetInt32(KDCalamityLayout::kManaCost.mOffset, 30);
  KDRecord theKeeping = KDMakeTestCalamityRecord(80, 7, 0);
  theKeeping.SetInt32(KDCalamityLayout::kManaCost.mOffset, 30);
  KDAddTestCalamityClass<KDTestUnitKind>(KDCalamityManager::Instance(), theCharged);
  KDAddTestCalamityClass<KDTestUnitKind>(KDCalamityManager::Instance(), theKeeping);
  KDComplexUnit* theCaster = Make();
  KDComplexUnit* theSource = Make();
  theSource->mSpecialEnergy = 100;
  // The cast is still recorded and counted. The source unit keeps its 100, which is why one later
  // charge of 30 leaves 70.
  theCaster->RecordCalamityCast(7);  // no source: nobody pays
  EXPECT_EQ(theCaster->mLastCastCalamity, 7);
  theCaster->mSourceUnit = theSource;
  // This cast charges the source but is not remembered, so the last cast stays 7.
  theCaster->RecordCalamityCast(80);
  EXPECT_EQ(theSource->mSpecialEnergy, 70);
  EXPECT_EQ(theCaster->mLastCastCalamity, 7);
  theCaster->mSourceUnit = nullptr;
  // Both casts count for the player, including the one nobody paid for and the one that was not
  // remembered.
  EXPECT_EQ(mOwner->mStatistics.GetStat(KDPlayerStatistics::kCalamitiesCast), 2);
}

}  // namespace

// What class upgrades take from the zones and the civilization powers: the
// zone types of the class's area effects, power 70's extra zone, option
// 10201's regeneration for live units, and the zones a unit is given; and the
// launch speed of the class's shots for its range.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDMediaTestSupport.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

// The technology table names only the fields each entry sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

/// Zones are stand-ins: addresses of an array, never looked into.
class FakeUpgradeServices : public KDUpgradeServices {
 public:
  int32_t GetAreaEffectZoneType(int32_t inTemplateID) const override {
    const auto theEntry = mTemplateTypes.find(inTemplateID);
    return theEntry != mTemplateTypes.end() ? theEntry->second : 0;
  }
  void AcquireAreaEffectMedia(int32_t inTemplateID) override { ++mTemplateUses[inTemplateID]; }
  void ReleaseAreaEffectMedia(int32_t inTemplateID) override { --mTemplateUses[inTemplateID]; }
  bool IsClassInPowerUnitSet(int32_t inPower, int32_t inClassID) const override {
    return inPower == 70 && mPower70Classes.count(inClassID) != 0;
  }
  // Only power 84 is known here. A negative mPower84 means that the player lacks it, and then
  // outValue is left as it was.
  bool GetPlayerPowerValue(const KDPlayer*, int32_t inPower, int32_t& outValue) const override {
    if (inPower != 84 || mPower84 < 0) return false;
    outValue = mPower84;
    return true;
  }
  bool AreZonesEnabled() const override { return mZonesEnabled; }
  // at() throws for a zone that MakeZone did not make, so a stray pointer ends the test instead of
  // passing as type 0.
  int32_t GetZoneType(const KDZoneBase* inZone) const override { return mZoneTypes.at(inZone); }
  // Each zone gets the address of the next int32_t in mStorage, which makes it a distinct key for
  // mZoneTypes. mStorage has 16 slots and mNext only grows, so one fake can make 16 zones at most.
  KDZoneBase* MakeZone(int32_t inZoneType, int32_t inTemplateID, KDPlayer*) override {
    KDZoneBase* theZone = reinterpret_cast<KDZoneBase*>(&mStorage[mNext++]);
    mZoneTypes[theZone] = inZoneType;
    mMade.emplace_back(inZoneType, inTemplateID);
    return theZone;
  }
  void RegisterZone(KDZoneBase*) override { ++mRegistered; }
  void RefreshUnit(KDComplexUnit*) override { ++mRefreshes; }

  std::map<int32_t, int32_t> mTemplateTypes;
  std::map<int32_t, int32_t> mTemplateUses;
  std::set<int32_t> mPower70Classes;
  int32_t mPower84 = -1;
  bool mZonesEnabled = true;
  int32_t mStorage[16] = {};
  size_t mNext = 0;
  std::map<const KDZoneBase*, int32_t> mZoneTypes;
  std::vector<std::pair<int32_t, int32_t>> mMade;  ///< (zone type, template) in order
  int32_t mRegistered = 0, mRefreshes = 0;
};

class KDUnitClassUpgradeServicesTest : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    gUpgradeServices = &mServices;
  }
  void TearDown() override {
    gUpgradeServices = nullptr;
    // The zones are made-up addresses, so the units' lists are emptied before the base fixture's
    // teardown could touch them.
    for (KDComplexUnit* theUnit : mUnits) theUnit->mGeneratedZones.clear();
    KDComplexUnitFixture::TearDown();
  }
  FakeUpgradeServices mServices;
};

// The list follows the order of UpgradeEffectIDs, each entry a pair of zone type and template. The
// 0 is skipped and the repeated 5 is kept, so 5 0 7 5 gives three pairs; power 70 appends type 12
// with template 0.
TEST_F(KDUnitClassUpgradeServicesTest, AreaEffectsTakeTheirTemplatesZoneTypesAndPower70AddsOne) {
  mServices.mTemplateTypes = {{5, 20}, {7, 21}};
  mServices.mPower70Classes = {80};
  KDUnitClass* theClass = MakeClass(80, 5, "UpgradeEffectIDs = 5 0 7 5\n");
  KDUnitClassUpgrade theUpgrade(*theClass);
  EXPECT_EQ(theUpgrade.mAreaEffects,
            (std::vector<std::pair<int32_t, int32_t>>{{20, 5}, {21, 7}, {20, 5}, {12, 0}}));
  mServices.mPower70Classes.clear();
  theUpgrade.Reset();
  EXPECT_EQ(theUpgrade.mAreaEffects, (std::vector<std::pair<int32_t, int32_t>>{{20, 5}, {21, 7}, {20, 5}}));
  // An effect added while the media are in use has its template loaded.
  theUpgrade.AddMediaReference(nullptr, 0);
  // Template 5 is listed twice and so is acquired twice: uses are counted per entry, not per
  // distinct template.
  EXPECT_EQ(mServices.mTemplateUses[5], 2);
  theUpgrade.AddAreaEffect({22, 9}, false);
  EXPECT_EQ(mServices.mTemplateUses[9], 1);
  // The release also covers the effect added in between, although it was not in the list when the
  // reference was taken.
  theUpgrade.RemoveMediaReference(nullptr);
  EXPECT_EQ(mServices.mTemplateUses[5], 0);
  EXPECT_EQ(mServices.mTemplateUses[9], 0);
}

TEST_F(KDUnitClassUpgradeServicesTest, Option10201GivesLiveUnitsThePowersRegeneration) {
  KDUnitClass* theClass = MakeClass(81, 5, "RecordWord488 = 2\n");
  KDUnitClassUpgrade& theUpgrade = *mOwner->GetClassUpgrade(81);
  // The current value and the base are set together: the option replaces the first, and giving it
  // up restores it from the second.
  theUpgrade.mRecordWord488Value = theUpgrade.mRecordWord488Base = 2;
  KDComplexUnit* theUnit = MakeUnit(theClass, 1.0f, 1.0f);
  KDComplexUnit* theOther = MakeUnit(MakeClass(82, 5), 1.0f, 1.0f);
  // The owner's list of units is strung together by hand, the matching unit first and one of class
  // 82 after it, so that ApplyOption meets a unit it must leave alone.
  mOwner->mFirstUnit = theUnit;
  theUnit->mNextPlayerUnit = theOther;
  mServices.mPower84 = 9;
  theUpgrade.ApplyOption(mOwner, 0, 10201);
  EXPECT_EQ(theUpgrade.mRecordWord488Value, 9);
  EXPECT_EQ(theUnit->mHealRate, 9);
  EXPECT_NE(theOther->mHealRate, 9);  // another class
  // 100000 in a slot means no option, so this call gives up 10201 and brings back the base value.
  theUpgrade.ApplyOption(mOwner, 0, 100000);
  EXPECT_EQ(theUpgrade.mRecordWord488Value, 2);
  mOwner->mFirstUnit = nullptr;
  theUnit->mNextPlayerUnit = nullptr;
  // A player without the power keeps the class's value.
  mServices.mPower84 = -1;
  theUpgrade.ApplyOption(mOwner, 0, 10201);
  EXPECT_EQ(theUpgrade.mRecordWord488Value, 2);
}

TEST_F(KDUnitClassUpgradeServicesTest, AUnitGetsTheZonesItLacks) {
  KDUnitClass* theClass = MakeClass(83, 5, "RecordFloat456 = 0.5\n");
  KDUnitClassUpgrade& theUpgrade = *mOwner->GetClassUpgrade(83);
  theUpgrade.mAreaEffects = {{20, 5}, {21, 0}};
  KDComplexUnit* theUnit = MakeUnit(theClass, 1.0f, 1.0f);
  // A zone counts as present by its type: this one has type 21, so the pair 21, 0 is skipped
  // below.
  theUnit->mGeneratedZones.push_back(mServices.MakeZone(21, 0, mOwner));  // one it has already
  mServices.mMade.clear();
  theUnit->SetStateBit(5, true);
  theUpgrade.RefreshUnitZones(theUnit);
  // Type 20 comes from the list. Types 12 and 15 are not in mAreaEffects; they are added for this
  // unit, whose class sets RecordFloat456 and whose state bit 5 is on. With the zone it had, that
  // makes 4.
  EXPECT_EQ(mServices.mMade, (std::vector<std::pair<int32_t, int32_t>>{{20, 5}, {12, 0}, {15, 0}}));
  EXPECT_EQ(mServices.mRegistered, 3);
  EXPECT_EQ(theUnit->mGeneratedZones.size(), 4u);
  // Nothing is made twice.
  theUpgrade.RefreshUnitZones(theUnit);
  EXPECT_EQ(mServices.mMade.size(), 3u);
  // With zones off only the manager's own refresh runs.
  mServices.mZonesEnabled = false;
  theUpgrade.RefreshUnitZones(theUnit);
  EXPECT_EQ(mServices.mRefreshes, 1);
  EXPECT_EQ(mServices.mMade.size(), 3u);
}

struct LaunchCase {
  const char* mName;
  int32_t mProjectileKind;
  float mGravity, mRange, mExpected;
};

class KDUnitClassUpgradeLaunch : public KDComplexUnitFixture, public ::testing::WithParamInterface<LaunchCase> {};

// For an arc at 45 degrees the range is speed squared over gravity, so the speed is the root of 4
// times 9, which is 6. Kind 11 takes the shot's settle rate, 3.5, instead. Without gravity the
// result is 0.
TEST_P(KDUnitClassUpgradeLaunch, ProjectileValueIsTheLaunchSpeedForTheRange) {
  const LaunchCase& theCase = GetParam();
  KDUnitClass* theShot =
      MakeClass(90, theCase.mProjectileKind, "BaseAcceleration = " + std::to_string(theCase.mGravity) + "\n");
  theShot->mSettleRate = 3.5f;
  KDUnitClass* theLauncher = MakeClass(91, 5);
  theLauncher->mProjectileClass.Set(theShot);
  KDUnitClassUpgrade theUpgrade(*theLauncher);
  theUpgrade.SetRangeBonus(theCase.mRange);
  EXPECT_FLOAT_EQ(theUpgrade.mProjectileValue, theCase.mExpected);
  // With no projectile class, the next SetRangeBonus has to bring the value down to 0 and not
  // leave the old speed.
  theLauncher->mProjectileClass.Reset();
  theUpgrade.SetRangeBonus(theCase.mRange);
  EXPECT_EQ(theUpgrade.mProjectileValue, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDUnitClassUpgradeLaunch,
                         ::testing::Values(LaunchCase{"FortyFiveDegreeArc", 9, 4.0f, 9.0f, 6.0f},
                                           LaunchCase{"BombFallsAtItsSettleRate", 11, 4.0f, 9.0f, 3.5f},
                                           LaunchCase{"NoGravityNoSpeed", 9, 0.0f, 9.0f, 0.0f}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Both collecting calls append to the set they are given. CollectMedia brings the button of the
// linked technology 1001 and the area effect templates, ApplyToUnit the button of 1002 from the
// class's TechIDs, which is why button 1 appears only after the second call.
TEST_F(KDUnitClassUpgradeServicesTest, MediaInUseAreHandedToThePreloading) {
  FSMemoryFile theButtons = KDTestMemoryFile(
      KDTestCompile("table = DBButtons\n[record]\nTextureName = \"a\"\n[record]\nTextureName = \"b\"\n"));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttButtons, theButtons), keseOK);
  ASSERT_EQ(KDLoadTestTree(gTechTree, {KDTestTech{.mID = 1001, .mKind = 3}, KDTestTech{.mID = 1002, .mKind = 3}}),
            keseOK);
  mServices.mTemplateTypes = {{5, 20}};
  {
    // The block ends the player and the upgrade before the tree and the button table are released,
    // since the player's technology records point at those buttons.
    KDHumanPlayer theHuman(UWideString("human"), 3);
    theHuman.mTechTree->GetDatabaseRecord(1001)->mButton = KDGetButtonObject(0);
    theHuman.mTechTree->GetDatabaseRecord(1002)->mButton = KDGetButtonObject(1);
    KDUnitClass* theClass = MakeClass(84, 5, "UpgradeEffectIDs = 5 0 0 0\nTechIDCount = 1\nTechIDs = 1002\nButtonObjectIndex = 9\n");
    KDUnitClassUpgrade theUpgrade(*theClass);
    theUpgrade.mLinkedTechIDs[4] = 1001;

    KDUpgradeMediaSet theMedia;
    theUpgrade.CollectMedia(&theHuman, theMedia);
    theUpgrade.ApplyToUnit(&theHuman, theMedia);
    EXPECT_TRUE(theMedia.mButtons.empty());  // nothing is in use yet
    EXPECT_TRUE(theMedia.mAreaEffectTemplates.empty());

    theUpgrade.AddMediaReference(&theHuman, 0);
    theUpgrade.AddTechMediaReference(&theHuman);
    theUpgrade.CollectMedia(&theHuman, theMedia);
    EXPECT_EQ(theMedia.mButtons, (std::vector<KDButtonObject*>{KDGetButtonObject(0)}));
    EXPECT_EQ(theMedia.mAreaEffectTemplates, (std::vector<int32_t>{5}));
    theUpgrade.ApplyToUnit(&theHuman, theMedia);
    EXPECT_EQ(theMedia.mButtons, (std::vector<KDButtonObject*>{KDGetButtonObject(0), KDGetButtonObject(1)}));

    // A player that is not human sees no buttons.
    KDUpgradeMediaSet theOther;
    theUpgrade.CollectMedia(mOwner, theOther);
    theUpgrade.ApplyToUnit(mOwner, theOther);
    EXPECT_TRUE(theOther.mButtons.empty());
    EXPECT_EQ(theOther.mAreaEffectTemplates, (std::vector<int32_t>{5}));
    theUpgrade.RemoveTechMediaReference(&theHuman);
    theUpgrade.RemoveMediaReference(&theHuman);
  }
  gTechTree.ReleaseTemplateNodes();
  KDReleaseDatabaseTables();
}

TEST_F(KDUnitClassUpgradeServicesTest, ALinkedTechnologySwappedInUseMovesItsButtonsMedia) {
  KDTestMediaFolder theFolder;
  ASSERT_TRUE(theFolder.IsReady());
  theFolder.PutFile("textures/probe.png");
  for (const char* theSuffix : {"_up", "_down", "_dither", "_Embargo", "_Autocast"}) {
    theFolder.PutFile(std::string("textures/square_xborder") + theSuffix + ".png");
  }
  // Two records with the same texture are still two button objects, each with its own use count,
  // so the swap below can be seen moving from one to the other.
  FSMemoryFile theButtons = KDTestMemoryFile(KDTestCompile(
      "table = DBButtons\n[record]\nTextureName = \"textures\\\\probe\"\nBorderStyle = 0\n"
      "[record]\nTextureName = \"textures\\\\probe\"\nBorderStyle = 0\n"));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttButtons, theButtons), keseOK);
  KDButtonObject* theOld = KDGetButtonObject(0);
  KDButtonObject* theNew = KDGetButtonObject(1);
  ASSERT_EQ(KDLoadTestTree(gTechTree, {KDTestTech{.mID = 1001, .mKind = 3}, KDTestTech{.mID = 1002, .mKind = 3}}),
            keseOK);
  {
    KDHumanPlayer theHuman(UWideString("human"), 3);
    theHuman.mTechTree->GetDatabaseRecord(1001)->mButton = theOld;
    theHuman.mTechTree->GetDatabaseRecord(1002)->mButton = theNew;
    KDUnitClassUpgrade theUpgrade(*MakeClass(85, 5, "ButtonObjectIndex = 9\n"));
    theUpgrade.mLinkedTechIDs[0] = 1001;
    // Out of use a swap loads nothing.
    theUpgrade.SetLinkedTech(&theHuman, 0, 1002);
    EXPECT_EQ(theNew->GetUseCount(), 0);
    theUpgrade.SetLinkedTech(&theHuman, 0, 1001);
    theUpgrade.AddMediaReference(&theHuman, 0);
    EXPECT_EQ(theOld->GetUseCount(), 1);
    // In use, the swap releases the old button and takes a reference on the new one, so the counts
    // go from 1 and 0 to 0 and 1.
    theUpgrade.SetLinkedTech(&theHuman, 0, 1002);
    EXPECT_EQ(theOld->GetUseCount(), 0);
    EXPECT_EQ(theNew->GetUseCount(), 1);
    EXPECT_EQ(theUpgrade.mLinkedTechIDs[0], 1002);
    // The slots run from 0 to 8, so a swap in slot 9 is ignored and theOld gains no use.
    theUpgrade.SetLinkedTech(&theHuman, 9, 1001);  // no such slot
    EXPECT_EQ(theOld->GetUseCount(), 0);
    // The release goes by the technology now in the slot, so it is theNew that falls to 0.
    theUpgrade.RemoveMediaReference(&theHuman);
    EXPECT_EQ(theNew->GetUseCount(), 0);
  }
  gTechTree.ReleaseTemplateNodes();
  KDReleaseDatabaseTables();
}

// Option 1001 is a technology whose research event is 5; that event lists effect 7, which adds 5
// to the attack of class 86. Putting 100000 in the same slot reverses the event, so the attack
// returns to its starting value.
TEST_F(KDUnitClassUpgradeServicesTest, AnOptionThatIsATechnologyRunsItsEventsAndGivingItUpReversesThem) {
  ASSERT_EQ(KDLoadTestTree(gTechTree, {KDTestTech{.mID = 1001, .mKind = 3, .mResearchEvent = 5}}), keseOK);
  KDUnitClass* theClass = MakeClass(86, 5, "BaseAttack = 20\n");
  ASSERT_TRUE(KDRegisterUnitClass(theClass));
  {
    KDPlayer thePlayer(UWideString("p"), 3);
    // The player has number 3 and so stands in slot 3 of the world. Its upgrade for class 86 is
    // set to the one under test, so that the effect changes this object.
    gWorld.mPlayers[3] = &thePlayer;
    KDUnitClassUpgrade theUpgrade(*theClass);
    thePlayer.mUnitClassUpgrades[86] = &theUpgrade;
    // Event 5: one effect raising the class's attack by 5.
    gEventEffects[7] = KDEventEffect{};
    gEventEffects[7].mType = 2;
    gEventEffects[7].mAttribute = 1;
    gEventEffects[7].mAddValue = 5.0f;
    gEventEffects[7].mUnitClassID = 86;
    gTechnologyEvents[5].mEffectIDs = std::make_unique<int32_t[]>(1);
    gTechnologyEvents[5].mEffectIDs[0] = 7;
    gTechnologyEvents[5].mEffectCount = 1;
    const float theBefore = theUpgrade.mAttack;
    theUpgrade.ApplyOption(&thePlayer, 0, 1001);
    EXPECT_FLOAT_EQ(theUpgrade.mAttack, theBefore + 5.0f);
    EXPECT_EQ(theUpgrade.mOptions[0], 1001);
    theUpgrade.ApplyOption(&thePlayer, 0, 100000);
    EXPECT_FLOAT_EQ(theUpgrade.mAttack, theBefore);
    // Without a player nothing runs.
    theUpgrade.ApplyOption(nullptr, 0, 1001);
    EXPECT_FLOAT_EQ(theUpgrade.mAttack, theBefore);
    theUpgrade.mOptions = {100000, 100000};
    gWorld.mPlayers[3] = nullptr;
  }
  KDReleaseEventTables();
  KDReleaseAllUnitClasses();
  gTechTree.ReleaseTemplateNodes();
}

/// Services whose template load holds until it is let go, so that a
/// second user arrives while the first one still loads.
class SlowTemplateServices : public FakeUpgradeServices {
 public:
  // The load reports that it has begun, then waits for mGoPromise before it counts. set_value
  // works once per promise, so a second load would throw std::future_error instead of passing
  // unnoticed.
  void AcquireAreaEffectMedia(int32_t inTemplateID) override {
    mLoadingPromise.set_value();
    mGo.wait();
    FakeUpgradeServices::AcquireAreaEffectMedia(inTemplateID);
  }
  std::promise<void> mLoadingPromise;
  std::promise<void> mGoPromise;
  // Members are initialised in the order of declaration, so mGo has to come after mGoPromise, from
  // which it takes its future.
  std::shared_future<void> mGo = mGoPromise.get_future().share();
};

// The two threads share one upgrade. The first is held inside its load; the second must count as a
// user at once, yet return only when the load is done.
TEST_F(KDUnitClassUpgradeServicesTest, ASecondUserReturnsOnlyAfterTheFirstLoadEnded) {
  SlowTemplateServices theServices;
  theServices.mTemplateTypes = {{5, 20}};
  gUpgradeServices = &theServices;
  KDUnitClass* theClass = MakeClass(85, 5, "UpgradeEffectIDs = 5 0 0 0\n");
  KDUnitClassUpgrade theUpgrade(*theClass);
  std::future<void> theLoading = theServices.mLoadingPromise.get_future();
  std::thread theFirst([&] { theUpgrade.AddMediaReference(nullptr, 0); });
  theLoading.wait();  // the first user is inside its load
  std::atomic<bool> theSecondDone{false};
  std::thread theSecond([&] {
    theUpgrade.AddMediaReference(nullptr, 0);
    theSecondDone = true;
  });
  // The pause gives the second thread time to reach the wait. A use count of 2 then shows that it
  // has arrived, and theSecondDone that it has not returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(theSecondDone) << "the second user waits for the load";
  EXPECT_EQ(theUpgrade.GetMediaUseCount(), 2);
  theServices.mGoPromise.set_value();
  theFirst.join();
  theSecond.join();
  EXPECT_TRUE(theSecondDone);
  EXPECT_EQ(theServices.mTemplateUses[5], 1) << "loaded once";
  EXPECT_EQ(theClass->mMediaLoaded, 1);
  theUpgrade.RemoveMediaReference(nullptr);
  theUpgrade.RemoveMediaReference(nullptr);
  EXPECT_EQ(theClass->mMediaLoaded, 0);
  // theServices ends with this function, so the fixture's own services go back into the global
  // first.
  gUpgradeServices = &mServices;
}

}  // namespace

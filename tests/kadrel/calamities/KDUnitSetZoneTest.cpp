// The unit-set zones (camouflage, capture, radar), the stealth aura and the
// zone manager's saved section, with the units' own auras it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityUnits.h"
#include "kadrel/calamities/KDZoneAreaEffect.h"
#include "kadrel/calamities/KDZoneContainer.h"
#include "kadrel/calamities/KDZStealth.h"
#include "kadrel/calamities/KDZUnitBasedTimer.h"
#include "kadrel/calamities/KDZUnitSetZones.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "tests/kadrel/calamities/KDZoneMapFixture.h"

namespace {

class KDUnitSetZoneTest : public KDZoneMapFixture {
 protected:
  void SetUp() override {
    KDZoneMapFixture::SetUp();
    mOwner->mStance[2] = 1;
    mEnemy->mStance[1] = 1;
  }
  /// A zone of the unit-set factory, registered and filed with its unit.
  KDZoneBase* Give(KDComplexUnit* inUnit, int32_t inKind, int32_t inValue = 0) {
    KDZoneBase* const theZone = gZoneManager.CreateUnitSetZone(inKind, inUnit, 0, false, inValue);
    if (theZone == nullptr) return nullptr;
    inUnit->AddGeneratedZone(theZone);
    gZoneManager.AddZone(theZone, true);
    theZone->Dereference();
    return theZone;
  }
  static void SetClock(uint32_t inNow) { gSimulationSeam.mGameTime = inNow; }
  /// Area-effect template 7: the healing aura the aura tests give their
  /// units.
  static void SetHealingTemplate() {
    KDAreaEffectTemplate theHealing;
    theHealing.mIndex = 7;
    theHealing.mKind = 1;
    theHealing.mShapeKind = 2;
    theHealing.mRadiusFactor = 4.0f;
    theHealing.mRelationCode = 4;
    theHealing.mParams[1] = 3;
    theHealing.mParams[2] = 1500;
    gAEManager.SetTemplate(theHealing);
  }
  static std::vector<uint8_t> Section(const KDZoneManager& inManager, uint32_t inMinor = 38) {
    FSMemoryFile theFile;
    EXPECT_EQ(inManager.Save(2, inMinor, theFile), keseOK);
    return std::vector<uint8_t>(theFile.GetBytes().begin(), theFile.GetBytes().begin() + theFile.GetPosition());
  }
};

TEST_F(KDUnitSetZoneTest, TheFactoryMakesEachKindOnlyWhereItMayExist) {
  KDComplexUnit* theUnit = MakePlaced(mClass, 10, 10);
  struct Case {
    int32_t mKind;
    bool mRestoring;
    bool mMade;
  };
  const Case theCases[] = {{11, false, false}, {12, false, true}, {12, true, true},  {13, false, true},
                           {13, true, true},   {15, false, true}, {15, true, false},  {17, true, false},
                           {21, false, false}, {21, true, true},  {22, true, false}, {26, false, false},
                           {30, false, false}, {16, true, true}};
  for (const Case& theCase : theCases) {
    KDZoneBase* const theZone =
        gZoneManager.CreateUnitSetZone(theCase.mKind, theCase.mRestoring ? nullptr : theUnit, 0, theCase.mRestoring, 0);
    EXPECT_EQ(theZone != nullptr, theCase.mMade) << theCase.mKind << " restoring " << theCase.mRestoring;
    if (theZone == nullptr) continue;
    // A restored timer takes its type from the record.
    if (theCase.mKind != 16) EXPECT_EQ(theZone->GetZoneType(), theCase.mKind);
    theZone->Dereference();
  }
  // Radar needs its unit even when restoring, and is never on the update list.
  KDZoneBase* const theRadar = Give(theUnit, KDZoneManager::kKindRadar);
  ASSERT_NE(theRadar, nullptr);
  EXPECT_EQ(theRadar->mIsUpdateable, 0);
}

TEST_F(KDUnitSetZoneTest, AStillUnitHidesAndAMovingOneShowsThenLeavesTheMap) {
  KDComplexUnit* theScout = MakePlaced(mClass, 10, 10);
  theScout->mActionID = 5000;
  SetClock(100);
  auto* theZone = static_cast<KDZCamouflageUnits*>(Give(theScout, KDZoneManager::kKindCamouflage));
  ASSERT_NE(theZone, nullptr);
  EXPECT_EQ(theScout->mTargetState.mCamouflageCapable, 1);
  EXPECT_TRUE(theZone->Update(100));
  EXPECT_TRUE(theZone->IsCamouflaged());
  EXPECT_EQ(theScout->mIsCamouflaged, 1);
  // It starts to move: visible at the next tick, off the map at the one after.
  theScout->mActionID = 1;
  theZone->Update(200);
  EXPECT_FALSE(theZone->IsCamouflaged());
  EXPECT_EQ(theScout->mIsCamouflaged, 0);
  EXPECT_FALSE(theZone->IsInactive());
  theZone->Update(300);
  EXPECT_TRUE(theZone->IsInactive());
  // Still again, but an enemy stands near: it waits.
  theScout->mActionID = 2025;
  KDComplexUnit* theEnemy = MakePlaced(mClass, 11, 10, mEnemy);
  theZone->Update(400);
  EXPECT_FALSE(theZone->IsInactive());
  theZone->AddUnit(theEnemy);
  theZone->Update(500);
  EXPECT_FALSE(theZone->IsCamouflaged());
  EXPECT_EQ(theZone->GetReadyTime(), 500);
  theZone->RemoveUnit(theEnemy, true, false, false, true);
  theZone->Update(600);
  EXPECT_TRUE(theZone->IsCamouflaged());
  // The zone goes with its unit's zones, and the unit is plain again.
  gZoneManager.RemoveGeneratedZones(theScout);
  EXPECT_EQ(theScout->mIsCamouflaged, 0);
  EXPECT_EQ(theScout->mTargetState.mCamouflageCapable, 0);
}

TEST_F(KDUnitSetZoneTest, AClassWithARadarRangeTracksTheEnemiesWithinItAndATakenBuildingStaysCapturable) {
  const auto ZoneOf = [](const KDComplexUnit* inUnit, int32_t inKind) -> KDZoneBase* {
    for (KDZoneBase* const theZone : inUnit->mGeneratedZones) {
      if (theZone->GetKind() == inKind) return theZone;
    }
    return nullptr;
  };
  KDUnitClass* const theRadarClass = MakeClass(101, 5, "RecordFloat456 = 6");
  KDComplexUnit* const theRadar = MakePlaced(theRadarClass, 20, 20);
  KDComplexUnit* const theNear = MakePlaced(mClass, 25, 20, mEnemy);
  MakePlaced(mClass, 28, 20, mEnemy);
  MakePlaced(mClass, 22, 20);
  theRadar->BuildOwnAreaEffects();
  const KDZoneBase* const theZone = ZoneOf(theRadar, KDZoneManager::kKindRadar);
  ASSERT_NE(theZone, nullptr);
  EXPECT_EQ(theZone->GetUnits(), std::vector<KDComplexUnit*>{theNear}) << "only the enemy within 6 tiles";
  // Building the zones again makes no second radar.
  theRadar->BuildOwnAreaEffects();
  EXPECT_EQ(std::count_if(theRadar->mGeneratedZones.begin(), theRadar->mGeneratedZones.end(),
                          [](const KDZoneBase* inZone) { return inZone->GetKind() == KDZoneManager::kKindRadar; }),
            1);
  // A class without a range has none; a building its capture gave a new
  // owner can be taken back.
  KDComplexUnit* const theBuilding = MakePlaced(mClass, 10, 10);
  theBuilding->BuildOwnAreaEffects();
  EXPECT_EQ(ZoneOf(theBuilding, KDZoneManager::kKindRadar), nullptr);
  EXPECT_EQ(ZoneOf(theBuilding, KDZoneManager::kKindCapturable), nullptr);
  theBuilding->SetStateBit(5, true);
  theBuilding->BuildOwnAreaEffects();
  EXPECT_NE(ZoneOf(theBuilding, KDZoneManager::kKindCapturable), nullptr);
}

struct CaptureCase {
  int32_t mHitPoints;
  bool mHolds;
};
class KDCaptureAtHalf : public KDUnitSetZoneTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(KDCaptureAtHalf, AnUndefendedBuildingFallsAtHalfItsHitPoints) {
  KDComplexUnit* theBuilding = MakePlaced(mClass, 20, 20);
  auto* theZone = static_cast<KDZCapturableUnits*>(Give(theBuilding, KDZoneManager::kKindCapturable));
  ASSERT_NE(theZone, nullptr);
  // Nobody at the gates: it holds whatever its hit points.
  theBuilding->mHitPoints = 1;
  EXPECT_TRUE(theZone->Update(1000));
  EXPECT_EQ(theZone->mNextUpdateTime, 3000);
  theZone->AddUnit(MakePlaced(mClass, 21, 20, mEnemy));
  theBuilding->mHitPoints = theBuilding->GetMaxHitPoints() * GetParam().mHitPoints / 100;
  EXPECT_EQ(theZone->Update(3000), GetParam().mHolds);
}

INSTANTIATE_TEST_SUITE_P(Percent, KDCaptureAtHalf, ::testing::Values(CaptureCase{50, false}, CaptureCase{51, true}));

TEST_F(KDUnitSetZoneTest, StealthReturnsOnlyWhenTheLastEnemyHasLeft) {
  KDComplexUnit* theSource = MakePlaced(mClass, 10, 10);
  KDAreaEffectTemplate theTemplate;
  theTemplate.mIndex = 3;
  theTemplate.mKind = 13;
  theTemplate.mRadiusFactor = 2.0f;
  SetClock(1000);
  auto* theZone = new KDZStealth(gZoneManager.TakeZoneID(), &theTemplate, theSource,
                                 KDCreateZoneShape(KDZoneShapeBase::kKindCircleFloat), KDZStealth::kZoneType, 1);
  theSource->AddGeneratedZone(theZone);
  gZoneManager.AddZone(theZone, true);
  theZone->Dereference();
  KDComplexUnit* theFirst = MakePlaced(mClass, 11, 10, mEnemy);
  KDComplexUnit* theSecond = MakePlaced(mClass, 10, 11, mEnemy);
  theZone->AddUnit(theFirst);
  theZone->AddUnit(theSecond);
  EXPECT_EQ(theZone->GetReadyTime(), -1);
  EXPECT_TRUE(theZone->Update(5000));
  EXPECT_FALSE(theZone->IsStealthed());
  theZone->RemoveUnit(theFirst, true, false, false, true);
  theZone->Update(6000);
  EXPECT_FALSE(theZone->IsStealthed()) << "one enemy is still near";
  SetClock(7000);
  theZone->RemoveUnit(theSecond, true, false, false, true);
  const int32_t theReady = 7000 + KDZStealth::GetDelay();
  EXPECT_EQ(theZone->GetReadyTime(), theReady);
  EXPECT_EQ(theZone->mNextUpdateTime, theReady);
  theZone->Update(static_cast<uint32_t>(theReady));
  EXPECT_TRUE(theZone->IsStealthed());
  EXPECT_EQ(theZone->mNextUpdateTime, -1);
}

TEST_F(KDUnitSetZoneTest, TheSectionHoldsTimersAndCamouflageAndNothingElse) {
  KDComplexUnit* theUnit = MakePlaced(mClass, 10, 10);
  theUnit->mActionID = 5000;
  SetClock(400);
  Give(theUnit, KDZoneManager::kKindImmobilized, 3000);
  Give(theUnit, KDZoneManager::kKindCamouflage);
  Give(theUnit, KDZoneManager::kKindRadar);
  Give(theUnit, KDZoneManager::kKindCapturable);
  ASSERT_EQ(gZoneManager.GetZoneCount(), 4u);
  const std::vector<uint8_t> theBytes = Section(gZoneManager);
  {
    FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    KDZoneManager theCopy;
    ASSERT_EQ(theCopy.Restore(2, 38, theFile), keseOK);
    EXPECT_EQ(theFile.GetRemaining(), 0u);
    EXPECT_EQ(theCopy.GetRestoredZoneCount(), 2u);
  }
  // Every cut of the section fails, and nothing read is kept.
  for (uint32_t theCut = 0; theCut < theBytes.size(); ++theCut) {
    FSMemoryFile theFile(theBytes.data(), theCut);
    KDZoneManager theCopy;
    EXPECT_NE(theCopy.Restore(2, 38, theFile), keseOK) << theCut;
  }
  // Damaged sections: a zone count the file cannot hold, a type no factory
  // makes, a record filed under another type.
  struct Damage {
    size_t mAt;
    uint8_t mValue;
  };
  const Damage theDamages[] = {{7, 0x40}, {8, 1}, {8, 14}};
  for (const Damage& theDamage : theDamages) {
    std::vector<uint8_t> theBad = theBytes;
    theBad[theDamage.mAt] = theDamage.mValue;
    FSMemoryFile theFile(theBad.data(), static_cast<uint32_t>(theBad.size()));
    KDZoneManager theCopy;
    EXPECT_EQ(theCopy.Restore(2, 38, theFile), keseCorruptData) << theDamage.mAt;
    EXPECT_EQ(theCopy.GetRestoredZoneCount(), 0u);
  }
}

TEST_F(KDUnitSetZoneTest, ALoadedSectionGivesTheZonesBackToTheirUnitsAndTheTimerRunsOn) {
  const uint32_t theSavedPlayers = gWorld.mNumberOfPlayers;
  gWorld.mNumberOfPlayers = 3;
  // A unit the world finds by its id, as a loaded game's units are.
  KDComplexUnit* theUnit = MakeUnit(mClass, 10.5f, 10.5f);
  mOwner->AddUnit(theUnit, false);
  Place(theUnit);
  ASSERT_EQ(gWorld.FindUnit(theUnit->mUnitID), theUnit);
  theUnit->mActionID = 5000;
  SetClock(400);
  theUnit->SetImmobilized(true, 3000);
  Give(theUnit, KDZoneManager::kKindCamouflage);
  // A stealth aura whose template the table does not hold.
  KDAreaEffectTemplate theTemplate;
  theTemplate.mIndex = 999;
  theTemplate.mKind = 13;
  auto* theStealth = new KDZStealth(gZoneManager.TakeZoneID(), &theTemplate, theUnit,
                                    KDCreateZoneShape(KDZoneShapeBase::kKindCircleFloat), KDZStealth::kZoneType, 1);
  // What the section holds once the aura is gone.
  const std::vector<uint8_t> theKept = Section(gZoneManager);
  theUnit->AddGeneratedZone(theStealth);
  gZoneManager.AddZone(theStealth, true);
  theStealth->Dereference();
  const std::vector<uint8_t> theBytes = Section(gZoneManager);

  // The world is cleared and set up again; the section is read apart from
  // the game's manager, as a load reads it, and repaired once the units stand.
  theUnit->ReleaseAllZones();
  gZoneManager.Reset();
  gZoneManager.CreateRegionTable(48, KDZoneManager::kRegionCellSize);
  gZoneManager.Start();
  ASSERT_TRUE(theUnit->mGeneratedZones.empty());
  KDZoneManager theLoaded;
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(theLoaded.Restore(2, 38, theFile), keseOK);
  ASSERT_EQ(theLoaded.GetRestoredZoneCount(), 3u);
  // The repair answers for the zone at the front (the timer); the stealth
  // aura that found no template is dropped.
  EXPECT_EQ(theLoaded.RepairPointers(2, 38), keseOK);
  EXPECT_EQ(theLoaded.GetRestoredZoneCount(), 0u);
  EXPECT_EQ(gZoneManager.GetZoneCount(), 2u);
  ASSERT_EQ(theUnit->mGeneratedZones.size(), 2u);
  EXPECT_EQ(gZoneManager.GetZonesOfType(KDZoneManager::kKindStealth), nullptr);
  // Written again, the kept zones give the bytes they were read from.
  EXPECT_EQ(Section(gZoneManager), theKept);
  // New ids follow the saved ones.
  EXPECT_EQ(gZoneManager.TakeZoneID(), 4u);
  // The timer ends the immobilised state at its time, not before.
  EXPECT_EQ(theUnit->mImmobilized, 1);
  gZoneManager.Update(3399);
  EXPECT_EQ(theUnit->mImmobilized, 1);
  gZoneManager.Update(3400);
  EXPECT_EQ(theUnit->mImmobilized, 0);
  EXPECT_EQ(gZoneManager.GetZoneCount(), 1u);
  gWorld.mNumberOfPlayers = theSavedPlayers;
}

TEST_F(KDUnitSetZoneTest, ATimerThatEndsItsModeAsksForTheCommandPanelAgain) {
  static int sRefreshes = 0;
  sRefreshes = 0;
  gKDUnitTimerEndedHook = [] { ++sRefreshes; };
  KDComplexUnit* theUnit = MakePlaced(mClass, 10, 10);
  theUnit->mActionID = 5000;
  SetClock(400);
  theUnit->SetImmobilized(true, 3000);
  gZoneManager.Update(3399);
  EXPECT_EQ(sRefreshes, 0);
  gZoneManager.Update(3400);
  EXPECT_EQ(theUnit->mImmobilized, 0);
  EXPECT_EQ(sRefreshes, 1);
  gKDUnitTimerEndedHook = nullptr;
}

/// What a zone holds, in order: id, times and members.
struct KDZoneState {
  uint32_t mID;
  int32_t mNext;
  int32_t mLast;
  std::vector<uint32_t> mMembers;
  bool operator==(const KDZoneState&) const = default;
};

KDZoneState StateOf(const KDZoneBase& inZone) {
  KDZoneState theState{inZone.GetID(), inZone.mNextUpdateTime, inZone.mLastUpdateTime, {}};
  for (const KDComplexUnit* theUnit : inZone.GetUnits()) theState.mMembers.push_back(theUnit->mUnitID);
  return theState;
}

TEST_F(KDUnitSetZoneTest, AUnitsOwnAuraComesBackWithItsPulseTimesAndItsMembersInTheirOrder) {
  const uint32_t theSavedPlayers = gWorld.mNumberOfPlayers;
  gWorld.mNumberOfPlayers = 3;
  mClass->mBaseAreaEffect = 1.0f;
  SetHealingTemplate();
  mClass->mUpgradeEffectIDs = {7};
  const auto Placed = [this](float inX, float inY) {
    KDComplexUnit* const theUnit = MakeUnit(mClass, inX, inY);
    mOwner->AddUnit(theUnit, false);
    Place(theUnit);
    return theUnit;
  };
  // The healer's own aura holds a soldier; a second one comes in later and
  // is listed after it, not in the order a fresh gathering would give.
  SetClock(1000);
  KDComplexUnit* const theHealer = Placed(20.5f, 20.5f);
  KDComplexUnit* const theFar = Placed(21.5f, 18.5f);
  // The aura the healer's class gives it.
  if (theHealer->mClassUpgrade != nullptr) theHealer->mClassUpgrade->mAreaEffects = {{1, 7}};
  theHealer->BuildOwnAreaEffects();
  ASSERT_EQ(theHealer->mGeneratedZones.size(), 1u);
  KDZoneBase* const theAura = theHealer->mGeneratedZones.front();
  KDComplexUnit* const theNear = Placed(21.5f, 19.5f);
  gZoneManager.UpdateUnitZones(theNear, theNear->GetPosition(), true);
  theNear->mHitPoints = 1;
  SetClock(3000);
  gZoneManager.Update(3000);
  const KDZoneState theSaved = StateOf(*theAura);
  ASSERT_EQ(theSaved.mMembers.size(), 3u);
  const uint32_t theApplied = theNear->GetZoneContainer(1)->mLastApplyTime;
  EXPECT_EQ(theApplied, 3000u);
  const std::vector<uint8_t> theBytes = Section(gZoneManager, KDZoneManager::kOwnAurasMinor);

  // Before 2.60 no section held an aura: such a record is refused.
  {
    FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    KDZoneManager theOld;
    EXPECT_EQ(theOld.Restore(2, KDZoneManager::kOwnAurasMinor - 1, theFile), keseCorruptData);
  }
  // The world is cleared and the section read and repaired as a load does.
  for (KDComplexUnit* theUnit : {theHealer, theNear, theFar}) theUnit->ReleaseAllZones();
  gZoneManager.Reset();
  gZoneManager.CreateRegionTable(48, KDZoneManager::kRegionCellSize);
  gZoneManager.Start();
  KDZoneManager theLoaded;
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(theLoaded.Restore(2, KDZoneManager::kOwnAurasMinor, theFile), keseOK);
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  EXPECT_EQ(theLoaded.RepairPointers(2, KDZoneManager::kOwnAurasMinor), keseOK);
  ASSERT_EQ(theHealer->mGeneratedZones.size(), 1u);
  KDZoneBase* const theBack = theHealer->mGeneratedZones.front();
  EXPECT_EQ(theBack->GetZoneType(), 1);
  EXPECT_EQ(StateOf(*theBack), theSaved);
  EXPECT_EQ(theNear->GetZoneContainer(1)->mLastApplyTime, theApplied);
  // The unit does not make its aura a second time, and the section is
  // written again as it was read.
  theHealer->BuildOwnAreaEffects();
  EXPECT_EQ(gZoneManager.GetZoneCount(), 1u);
  EXPECT_EQ(Section(gZoneManager, KDZoneManager::kOwnAurasMinor), theBytes);
  // The next pulse comes at its saved time, not a new one.
  EXPECT_EQ(gZoneManager.GetEarliestUpdateTime(), 5000);

  // A template no longer in the table: the aura is dropped, not made empty.
  for (KDComplexUnit* theUnit : {theHealer, theNear, theFar}) theUnit->ReleaseAllZones();
  gZoneManager.Reset();
  gZoneManager.CreateRegionTable(48, KDZoneManager::kRegionCellSize);
  gZoneManager.Start();
  gAEManager.Release();
  KDZoneManager theOrphan;
  FSMemoryFile theAgain(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(theOrphan.Restore(2, KDZoneManager::kOwnAurasMinor, theAgain), keseOK);
  EXPECT_EQ(theOrphan.RepairPointers(2, KDZoneManager::kOwnAurasMinor), keseNotFound);
  EXPECT_EQ(gZoneManager.GetZoneCount(), 0u);
  EXPECT_TRUE(theHealer->mGeneratedZones.empty());
  mClass->mUpgradeEffectIDs = {};
  if (theHealer->mClassUpgrade != nullptr) theHealer->mClassUpgrade->mAreaEffects.clear();
  gWorld.mNumberOfPlayers = theSavedPlayers;
}

TEST_F(KDUnitSetZoneTest, ASpecialPowersAuraIsTakenBackByItsPowerWithItsPulseTimes) {
  const uint32_t theSavedPlayers = gWorld.mNumberOfPlayers;
  gWorld.mNumberOfPlayers = 3;
  mClass->mBaseAreaEffect = 1.0f;
  SetHealingTemplate();
  const auto Placed = [this](float inX, float inY) {
    KDComplexUnit* const theUnit = MakeUnit(mClass, inX, inY);
    mOwner->AddUnit(theUnit, false);
    Place(theUnit);
    return theUnit;
  };
  const auto ClearZones = [](const std::vector<KDComplexUnit*>& inUnits) {
    for (KDComplexUnit* theUnit : inUnits) theUnit->ReleaseAllZones();
    gZoneManager.Reset();
    gZoneManager.CreateRegionTable(48, KDZoneManager::kRegionCellSize);
    gZoneManager.Start();
  };
  const auto Load = [](const std::vector<uint8_t>& inBytes, uint32_t inMinor) {
    KDZoneManager theLoaded;
    FSMemoryFile theFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
    EXPECT_EQ(theLoaded.Restore(2, inMinor, theFile), keseOK);
    EXPECT_EQ(theFile.GetRemaining(), 0u);
    return theLoaded.RepairPointers(2, inMinor);
  };
  SetClock(1000);
  KDComplexUnit* const theCaster = Placed(20.5f, 20.5f);
  KDComplexUnit* const theWounded = Placed(21.5f, 19.5f);
  const std::vector<KDComplexUnit*> theUnits = {theCaster, theWounded};
  KDCalamity theCast;
  KDZoneBase* const theAura = KDGiveCalamityAura(theCast, *theCaster, 7);
  ASSERT_NE(theAura, nullptr);
  ASSERT_TRUE(theAura->HoldsUnit(theWounded));
  theWounded->mHitPoints = 1;
  SetClock(3000);
  gZoneManager.Update(3000);
  const KDZoneState theSaved = StateOf(*theAura);
  const uint32_t theSavedID = theAura->GetID();
  const std::vector<uint8_t> theBytes = Section(gZoneManager, KDZoneManager::kCalamityAurasMinor);
  // Files before 2.73 never held a power's aura.
  {
    const std::vector<uint8_t> theOlder = Section(gZoneManager, KDZoneManager::kCalamityAurasMinor - 1);
    FSMemoryFile theFile(theOlder.data(), static_cast<uint32_t>(theOlder.size()));
    KDZoneManager theOld;
    ASSERT_EQ(theOld.Restore(2, KDZoneManager::kCalamityAurasMinor - 1, theFile), keseOK);
    EXPECT_EQ(theOld.GetRestoredZoneCount(), 0u);
  }
  theCast.SetLinkedObject(nullptr);

  // Loaded, the power takes its saved aura back: same id, pulse times and
  // members, and no second aura.
  ClearZones(theUnits);
  ASSERT_EQ(Load(theBytes, KDZoneManager::kCalamityAurasMinor), keseOK);
  ASSERT_EQ(theCaster->mGeneratedZones.size(), 1u);
  KDCalamity theLoadedCast;
  KDZoneBase* const theBack = KDGiveCalamityAura(theLoadedCast, *theCaster, 7);
  EXPECT_EQ(theBack, theCaster->mGeneratedZones.front());
  EXPECT_EQ(theLoadedCast.mLinkedObject, theBack);
  EXPECT_EQ(gZoneManager.GetZoneCount(), 1u);
  EXPECT_EQ(theBack->GetID(), theSavedID);
  EXPECT_EQ(StateOf(*theBack), theSaved);
  EXPECT_EQ(gZoneManager.GetEarliestUpdateTime(), 5000);
  // Once the load has settled it stays, and is written as it was read.
  gZoneManager.RefreshAllUnits(2, KDZoneManager::kCalamityAurasMinor);
  EXPECT_EQ(gZoneManager.GetZoneCount(), 1u);
  EXPECT_EQ(Section(gZoneManager, KDZoneManager::kCalamityAurasMinor), theBytes);
  theLoadedCast.SetLinkedObject(nullptr);

  // A power that did not survive the load leaves its aura behind: the
  // settled load removes it.
  ClearZones(theUnits);
  ASSERT_EQ(Load(theBytes, KDZoneManager::kCalamityAurasMinor), keseOK);
  ASSERT_EQ(gZoneManager.GetZoneCount(), 1u);
  gZoneManager.RefreshAllUnits(2, KDZoneManager::kCalamityAurasMinor);
  EXPECT_EQ(gZoneManager.GetZoneCount(), 0u);
  EXPECT_TRUE(theCaster->mGeneratedZones.empty());
  EXPECT_TRUE(theWounded->mZonesAffectedBy.empty());
  gAEManager.Release();
  gWorld.mNumberOfPlayers = theSavedPlayers;
}

}  // namespace

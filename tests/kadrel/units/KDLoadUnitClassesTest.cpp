// The loader over the sample data set: which records make classes, their
// links, and a golden table of movement domains, abilities and flag bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDDatabase.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "kadrel/units/KDUnitTestSupport.h"

namespace {
struct GoldenRow {
  int32_t mClassID;
  uint8_t mDomain;
  std::vector<uint32_t> mAbilities;  ///< exactly these are set
  std::vector<uint32_t> mFlagsSet;
  std::vector<uint32_t> mFlagsClear;
};

// Set ids of the sample table: 9 walls, 108 land buildings, 134, 165 slow
// movers, 201, 303, 456.
const GoldenRow kGolden[] = {
    {10, kkdmdLand, {5}, {12, 33, 59}, {25, 11}},
    {12, 0, {5}, {12, 25, 59}, {33}},
    {507, kkdmdLand, {2, 16}, {12, 25, 33}, {}},
    {746, kkdmdLand, {3}, {12}, {38}},
    {779, kkdmdLand, {2}, {12}, {}},
    {765, 0, {4}, {64}, {12}},
    {1045, kkdmdAir, {2, 8}, {}, {38, 12}},
    {1900, 0, {}, {25}, {12, 39}},
    {1901, 0, {4}, {39}, {12}},
    {1902, kkdmdLand, {5}, {11, 12}, {}},
    {1903, kkdmdAir, {2}, {38}, {12}},
    {1905, kkdmdLand, {2, 20}, {12}, {11}},
    {1906, kkdmdLand, {1}, {12}, {}},
    {1908, kkdmdLand | kkdmdWater, {2}, {}, {12}},
    {1909, 0, {}, {}, {25}},
    {1910, kkdmdWater | kkdmdSubmerged, {2}, {}, {}},
    {1915, 0, {2}, {12}, {}},
    {1916, kkdmdLand, {2, 9}, {12}, {}},
    {1918, kkdmdWater, {10}, {}, {12}},
    {1919, 0, {5}, {12}, {}},
    {1921, kkdmdWater, {2}, {}, {12}},
    {1922, kkdmdWater, {7}, {}, {}},
    {1923, kkdmdLand, {2, 16}, {12}, {}},
    {1924, 0, {2, 5}, {12}, {}},
    {1925, 0, {5, 11, 19}, {12, 26, 42}, {}},
    {1926, kkdmdAir, {3}, {}, {38}},
    {1927, kkdmdWater | kkdmdSubmerged, {}, {}, {}},
    {1928, kkdmdAir, {}, {38}, {}},
    {1929, 0, {5, 15}, {12, 62}, {}},
    {1930, kkdmdLand, {2, 5, 9, 14}, {12, 62}, {}},
    {1931, kkdmdLand, {5}, {}, {12}},
};

class KDLoadUnitClassesGolden : public KDSampleUnitClasses, public ::testing::WithParamInterface<GoldenRow> {};

TEST_P(KDLoadUnitClassesGolden, DomainAbilitiesAndFlags) {
  const GoldenRow& theRow = GetParam();
  const KDUnitClass* theClass = KDGetUnitClass(theRow.mClassID);
  ASSERT_NE(theClass, nullptr);
  EXPECT_EQ(theClass->mMovementDomain, theRow.mDomain);
  std::vector<uint32_t> theAbilities;
  for (uint32_t theBit = 0; theBit < kkdUnitAbilityBits; ++theBit) {
    if (theClass->TestAbility(theBit)) theAbilities.push_back(theBit);
  }
  EXPECT_EQ(theAbilities, theRow.mAbilities);
  for (uint32_t theBit : theRow.mFlagsSet) EXPECT_TRUE(theClass->TestFlag(theBit)) << "flag " << theBit;
  for (uint32_t theBit : theRow.mFlagsClear) EXPECT_FALSE(theClass->TestFlag(theBit)) << "flag " << theBit;
}

INSTANTIATE_TEST_SUITE_P(Sample, KDLoadUnitClassesGolden, ::testing::ValuesIn(kGolden),
                         [](const auto& inInfo) { return "Class" + std::to_string(inInfo.param.mClassID); });

using KDLoadUnitClassesSample = KDSampleUnitClasses;

TEST_F(KDLoadUnitClassesSample, UsableRecordsMakeClassesAndOthersNone) {
  // 40 usable earlier records plus one per kind, the random map's 7
  // neutral objects and 10 citizens, the storehouse with its two gathered
  // deposits, and the dock with its transport ship; the retired one, kind
  // 32 and id 2049 make none; the healer; the stone wall and its gate; the
  // deer and the wolf; the airfield and its fighter; the warship; the
  // prophet, the converter, the commissar and the commando; the wagon and
  // its camp; the aura healer and the banner hero; the two trees a forest
  // grows on a bare map and the bomb a power drops; the gunboat and the
  // trooper; the veteran and the stronghold; the hovercraft and the
  // helicopter that answer orders; the commissar's shot; the plague
  // priest, the druid and the field gun; the fire prophet; the watch tower;
  // the missile boat, its missile and the submarine; the bomber and its
  // bomb; the inquisitor; the blockhouse and its fortified form; the veiled
  // hut; the shelter hut and the supply wagon; the seer; the thaumaturge;
  // the dolphin; the three epochs' walls and gates a computer player's
  // orders name; the hiding scout, the border outpost and the raider.
  EXPECT_EQ(gUnitClassIdsByName.size(),
            40u + 32u + 17u + 3u + 2u + 1u + 2u + 2u + 2u + 1u + 4u + 2u + 2u + 2u + 1u + 2u + 2u + 2u + 1u + 3u + 1u + 1u +
                3u + 2u + 1u + 2u + 1u + 2u + 1u + 1u + 1u + 6u + 3u);
  EXPECT_NE(KDGetUnitClass(1120), nullptr);
  EXPECT_EQ(KDGetUnitClass(1932), nullptr);
  EXPECT_EQ(KDGetUnitClass(2049), nullptr);
  EXPECT_EQ(KDGetUnitClass(-1), nullptr);
  for (int32_t theID : gUnitClassIdsByName) EXPECT_GE(KDGetUnitClass(theID)->GetReferenceCount(), 1) << theID;
}

// The airfield and its fighter share air traffic control 1: the airfield
// holds what it builds and the fighter takes off and lands under that
// control, at a height it flies at and for a time it can stay up.
TEST_F(KDLoadUnitClassesSample, TheWorkCampTableIsReadFromTheRecord) {
  // The town centre's record names a tenth per worker for four workers;
  // the storehouse names none.
  const KDUnitClass* const theCentre = KDGetUnitClass(507);
  const KDUnitClass* const theStore = KDGetUnitClass(1120);
  ASSERT_NE(theCentre, nullptr);
  ASSERT_NE(theStore, nullptr);
  EXPECT_FLOAT_EQ(theCentre->mBonusRate, 0.1f);
  EXPECT_EQ(theCentre->mBonusCap, 4);
  EXPECT_EQ(theStore->mBonusRate, 0.0f);
  EXPECT_EQ(theStore->mBonusCap, 0);
}

TEST_F(KDLoadUnitClassesSample, TheAirfieldAndItsFighterShareTheFirstAirTrafficControl) {
  const KDUnitClass* const theAirfield = KDGetUnitClass(1940);
  const KDUnitClass* const theFighter = KDGetUnitClass(1941);
  ASSERT_NE(theAirfield, nullptr);
  ASSERT_NE(theFighter, nullptr);
  EXPECT_TRUE(const_cast<KDUnitClass*>(theAirfield)->IsBuilding());
  EXPECT_EQ(theAirfield->mContainerValues.mAirTrafficIndex, 1);
  EXPECT_EQ(theFighter->mContainerValues.mAirTrafficIndex, 1);
  EXPECT_EQ(theFighter->mKind, 3);
  EXPECT_GE(theAirfield->mContainerValues.mPassengerCapacity, 2 * theFighter->mPassengerSize);
  EXPECT_GT(theFighter->mCruiseAltitude, 0.0f);
  EXPECT_LE(theFighter->mCruiseAltitude, 12.0f);
  EXPECT_GT(theFighter->mBaseFlightTime, 0);
  EXPECT_GT(theFighter->mMaxAngularVelocity, 0.0f);
  EXPECT_NE(theAirfield->mBehaviorScript, nullptr);
  EXPECT_NE(theFighter->mBehaviorScript, nullptr);
  // A class of no air traffic list names no control.
  EXPECT_EQ(KDGetUnitClass(874)->mContainerValues.mAirTrafficIndex, 0);
}

// The sorts of the computer players' armies: each class is one the
// attack groups give its own controller (kinds 8, 6, 15 and 12).
TEST_F(KDLoadUnitClassesSample, TheCasterArmysClassesAreTheirSorts) {
  const KDUnitClass* const theProphet = KDGetUnitClass(1942);
  const KDUnitClass* const theConverter = KDGetUnitClass(1943);
  const KDUnitClass* const theCommissar = KDGetUnitClass(1944);
  const KDUnitClass* const theCommando = KDGetUnitClass(1945);
  ASSERT_NE(theProphet, nullptr);
  ASSERT_NE(theConverter, nullptr);
  ASSERT_NE(theCommissar, nullptr);
  ASSERT_NE(theCommando, nullptr);
  EXPECT_EQ(theProphet->mTechIDs, (std::vector<int32_t>{1020, 1021})) << "its powers";
  EXPECT_EQ(theProphet->mBaseAttack, 0);
  EXPECT_EQ(theProphet->mBaseMaxEnergy, 300);
  EXPECT_FLOAT_EQ(theProphet->mInitialEnergyFraction, 1.0f);
  EXPECT_EQ(theConverter->mIsPriest, 1);
  EXPECT_GT(theConverter->mConversionRate, 0.0f);
  EXPECT_EQ(theConverter->mBaseAttack, 0);
  EXPECT_TRUE(theCommissar->mUnitSetBits.Test(25));
  EXPECT_FALSE(theCommissar->mUnitSetBits.Test(26));
  EXPECT_TRUE(theCommando->mUnitSetBits.Test(26));
  EXPECT_FALSE(theCommando->mUnitSetBits.Test(25));
  for (const KDUnitClass* c : {theProphet, theConverter, theCommissar, theCommando}) {
    EXPECT_FALSE(c->TestFlag(8)) << c->mClassID << " stays off the editor's Units tab";
    EXPECT_EQ(c->mMovementDomain, kkdmdLand) << c->mClassID;
  }
}

TEST_F(KDLoadUnitClassesSample, TheTransportShipCarriesTheSoldiersThatHaveAPassengerSize) {
  const KDUnitClass* const theShip = KDGetUnitClass(874);
  ASSERT_NE(theShip, nullptr);
  EXPECT_EQ(theShip->mIsTransport, 1);
  EXPECT_EQ(theShip->mMovementDomain, kkdmdWater);
  EXPECT_EQ(theShip->mContainerValues.mPassengerCapacity, 10);
  EXPECT_EQ(theShip->mTechTreeID, 3005);
  const KDUnitClass* const theDock = KDGetUnitClass(36);
  ASSERT_NE(theDock, nullptr);
  EXPECT_EQ(theDock->mTechTreeID, 3004);
  // Soldiers, priests and heroes go aboard; citizens, buildings and the ship
  // itself take no room and have none, except the ship's own.
  for (int32_t theID : {1905, 1913, 1915, 1923}) {
    const KDUnitClass* const theClass = KDGetUnitClass(theID);
    ASSERT_NE(theClass, nullptr) << theID;
    EXPECT_EQ(theClass->mPassengerSize, 1) << theID;
    EXPECT_LE(theClass->mPassengerSize, theShip->mContainerValues.mPassengerCapacity) << theID;
  }
  for (int32_t theID : {1040, 1120, 1905, 1918}) {
    EXPECT_EQ(KDGetUnitClass(theID)->mContainerValues.mPassengerCapacity, 0) << theID;
  }
}

// The healer's record names the set of classes it tends; every player's
// record of the class carries it, and the healers' set marks it a healer.
TEST_F(KDLoadUnitClassesSample, TheHealerTendsTheSetItsRecordNames) {
  KDUnitClass* const theHealer = KDGetUnitClass(1933);
  ASSERT_NE(theHealer, nullptr);
  EXPECT_EQ(theHealer->mTargetValues.mPatientUnitSet, 457);
  EXPECT_TRUE(theHealer->TestFlag(28));
  EXPECT_GT(theHealer->mBaseHealingPoints, 0);
  EXPECT_GT(theHealer->mHealSearchInterval, 0.0f);
  for (int32_t theID : {1905, 1906, 1933}) EXPECT_TRUE(KDGetUnitClass(theID)->IsInUnitSet(457)) << theID;
  EXPECT_FALSE(KDGetUnitClass(874)->IsInUnitSet(457));
  const KDUnitClassUpgrade theUpgrade(*theHealer);
  EXPECT_EQ(theUpgrade.mTargetValues.mPatientUnitSet, 457);
  EXPECT_EQ(theUpgrade.mHealingPoints, theHealer->mBaseHealingPoints);
  // Classes without the field tend nobody.
  EXPECT_EQ(KDUnitClassUpgrade(*KDGetUnitClass(1905)).mTargetValues.mPatientUnitSet, 0);
}

TEST_F(KDLoadUnitClassesSample, ANegativePatientSetNamesNone) {
  std::string theText = KDTestReadSample("dbobjects.txt");
  const size_t theField = theText.find("PatientUnitSet = 457\n");
  ASSERT_NE(theField, std::string::npos);
  theText.replace(theField, std::string("PatientUnitSet = 457\n").size(), "PatientUnitSet = -3\n");
  KDReleaseUnitScripts();
  LoadObjects(theText);
  ASSERT_NE(KDGetUnitClass(1933), nullptr);
  EXPECT_EQ(KDGetUnitClass(1933)->mTargetValues.mPatientUnitSet, 0);
}

// The random maps scatter decorations for nature on the land terrains; an
// army that took them for targets would stand fighting bushes instead of
// marching. None is a target, while the units beside them are.
TEST_F(KDLoadUnitClassesSample, NoDecorationOfARandomMapIsATarget) {
  KDTestLoadSampleTable(kkdttTerrain, "dbterrain.txt");
  size_t theDecorations = 0;
  for (uint32_t i = 0; i < KDTerrainTable::GetCount(); ++i) {
    const KDTerrainEntry* const theTerrain = KDTerrainTable::Get(i);
    if (theTerrain == nullptr) continue;
    for (int32_t theID : theTerrain->GetDecorationClasses()) {
      KDUnitClass* const theClass = KDGetUnitClass(theID);
      ASSERT_NE(theClass, nullptr) << "terrain " << theTerrain->GetID() << " decoration " << theID;
      EXPECT_FALSE(KDCanAttackUnit(nullptr, theClass)) << "terrain " << theTerrain->GetID() << " decoration " << theID;
      ++theDecorations;
    }
  }
  EXPECT_GT(theDecorations, 0u);
  const KDTerrainEntry* const theSand = KDTerrainTable::FindByID(2);
  ASSERT_NE(theSand, nullptr);
  EXPECT_FALSE(theSand->GetDecorationClasses().empty()) << "the islands' sand is decorated";
  for (int32_t theID : {1905, 1040, 874}) EXPECT_TRUE(KDCanAttackUnit(nullptr, KDGetUnitClass(theID))) << theID;
}

// A random map starts every side with the citizens its civilization's
// citizen define (define 0) names, scattered on the land around its town
// centre. A define naming anything but a land citizen that walks that land
// leaves the side with none.
TEST_F(KDLoadUnitClassesSample, EveryCivilizationsCitizenWalksTheRandomMapsLand) {
  const KDCivSpecificUnitDefine* const theDefine = KDCivSpecificUnitDefine::Get(0);
  ASSERT_NE(theDefine, nullptr);
  for (uint32_t theSlot = 1; theSlot <= KDCivSpecificUnitDefine::kSlots; ++theSlot) {
    const int32_t theID = theDefine->GetSlotClass(theSlot);
    KDUnitClass* const theClass = KDGetUnitClass(theID);
    ASSERT_NE(theClass, nullptr) << "civilization " << theSlot << " class " << theID;
    EXPECT_NE(dynamic_cast<KDUCLandCitizen*>(theClass), nullptr) << "civilization " << theSlot << " class " << theID;
    for (size_t theTerrain : {0u, 2u}) {  // grass and the sand of low land and beaches
      EXPECT_NE(theClass->mTerrainPassable[theTerrain], 0) << "civilization " << theSlot << " terrain " << theTerrain;
    }
  }
}

// Every civilization's town centre (define 4) is a building that keeps its
// side in a standard game (class flag 50), and its citizen (define 0) is not
// a building: a computer player takes its builders from define 0.
TEST_F(KDLoadUnitClassesSample, EveryCivilizationsTownCentreIsABuildingThatKeepsItsSideInPlay) {
  const KDCivSpecificUnitDefine* const theCitizens = KDCivSpecificUnitDefine::Get(0);
  const KDCivSpecificUnitDefine* const theCentres = KDCivSpecificUnitDefine::Get(4);
  ASSERT_NE(theCitizens, nullptr);
  ASSERT_NE(theCentres, nullptr);
  for (uint32_t theSlot = 1; theSlot <= KDCivSpecificUnitDefine::kSlots; ++theSlot) {
    SCOPED_TRACE("civilization " + std::to_string(theSlot));
    KDUnitClass* const theCentre = KDGetUnitClass(theCentres->GetSlotClass(theSlot));
    ASSERT_NE(theCentre, nullptr);
    EXPECT_TRUE(theCentre->IsBuilding());
    EXPECT_TRUE(theCentre->TestFlag(50));
    KDUnitClass* const theCitizen = KDGetUnitClass(theCitizens->GetSlotClass(theSlot));
    ASSERT_NE(theCitizen, nullptr);
    EXPECT_FALSE(theCitizen->IsBuilding());
    EXPECT_FALSE(theCitizen->TestFlag(50));
  }
}

// Nature's trees, bushes and mines (those the random maps place and the
// sample deposits) are targets a click may name, so that a right click sends
// citizens to gather them; they stand as buildings holding a resource, which
// the automatic scans pass over (KDIsNaturesDeposit). The random maps'
// decorations stay never targets.
TEST_F(KDLoadUnitClassesSample, NaturesDepositsAreClickTargetsStandingAsBuildingsWithResources) {
  for (int32_t theID : {38, 50, 55, 60, 61, 1121, 1122}) {
    KDUnitClass* const theClass = KDGetUnitClass(theID);
    ASSERT_NE(theClass, nullptr) << theID;
    EXPECT_TRUE(KDCanAttackUnit(nullptr, theClass)) << theID;
    EXPECT_TRUE(theClass->IsBuilding()) << theID;
    EXPECT_GT(theClass->mResourceType, 0) << theID << " holds something to gather";
  }
  // The player's own buildings, walls and units stay targets.
  for (int32_t theID : {507, 1120, 1934, 1935, 1905, 1933}) EXPECT_TRUE(KDCanAttackUnit(nullptr, KDGetUnitClass(theID))) << theID;
}

TEST_F(KDLoadUnitClassesSample, LinksHoldReferencesBothWays) {
  KDUnitClass* theMissile = KDGetUnitClass(1912);
  KDUnitClass* theGate = KDGetUnitClass(1925);
  KDUnitClass* theTower = KDGetUnitClass(1930);
  KDUnitClass* theTransport = KDGetUnitClass(1916);
  ASSERT_TRUE(theMissile && theGate && theTower && theTransport);
  EXPECT_EQ(theMissile->mProjectileClass.Get(), KDGetUnitClass(1909));
  EXPECT_EQ(theGate->mAttachedClass.Get(), theTower);
  EXPECT_EQ(theTower->mAttachedBy.Get(), theGate);
  EXPECT_EQ(theTransport->mPackedClass.Get(), KDGetUnitClass(1931));
  // The list's first entry names class 1999, which does not exist: no link.
  EXPECT_TRUE(theTransport->mLinkedClasses.empty());
  EXPECT_EQ(theGate->GetReferenceCount(), 2);   // table + the tower's back link
  EXPECT_EQ(theTower->GetReferenceCount(), 2);  // table + the gate's link
  EXPECT_EQ(theMissile->mLinkedClassA.Get(), nullptr);
}

TEST_F(KDLoadUnitClassesSample, ObjectRecordsAreReleasedAfterLoading) { EXPECT_EQ(gDatabase.GetCount(), 0u); }

TEST_F(KDLoadUnitClassesSample, ClassesSharingAScriptShareOneTable) {
  const KDUnitClass* theLand = KDGetUnitClass(1905);
  const KDUnitClass* theSecondLand = KDGetUnitClass(1915);
  ASSERT_NE(theLand->mBehaviorScript, nullptr);
  EXPECT_EQ(theLand->mBehaviorScript, theSecondLand->mBehaviorScript);
  const KDUnitScriptEntry& theEntry = gUnitScripts.at("Soldier");
  // The land soldier and its second, the warship, which fights as they do,
  // the aura healer, the gunboat, the trooper and the veteran, the
  // hovercraft and the helicopter that answer orders, and the missile boat
  // and the submarine, the hiding scout and the raider.
  EXPECT_EQ(theEntry.mClasses.size(), 13u);
  EXPECT_EQ(KDGetUnitClass(1973)->mBehaviorScript, theLand->mBehaviorScript);
  // Kind 15 makes the classes of kind 5 and answers its code.
  EXPECT_EQ(theEntry.mKinds, (std::vector<int32_t>{4, 5, 7, 8, 10}));
  // The prophet, the fire prophet, the commissar, the commando, the banner
  // hero, the plague priest, the druid, the field gun, the inquisitor, the
  // seer and the thaumaturge fight as soldiers
  // and carry out cast orders: their script has the cast's steps, which the
  // soldiers' lacks.
  const KDUnitScriptEntry& theCasters = gUnitScripts.at("Caster");
  EXPECT_EQ(theCasters.mClasses.size(), 11u);
  const KDUnitClass* const theProphet = KDGetUnitClass(1942);
  EXPECT_EQ(KDGetUnitClass(1957)->mBehaviorScript, theProphet->mBehaviorScript);
  EXPECT_EQ(KDGetUnitClass(1944)->mBehaviorScript, theProphet->mBehaviorScript);
  EXPECT_EQ(KDGetUnitClass(1945)->mBehaviorScript, theProphet->mBehaviorScript);
  for (const int32_t theStep : {2012, 2017, 2030, 2033, 5001}) {
    EXPECT_NE(KDFindUnitAction(theProphet, theStep), nullptr) << theStep;
    if (theStep != 5001) EXPECT_EQ(KDFindUnitAction(theLand, theStep), nullptr) << theStep;
  }
  // What the soldiers do stays theirs: the attack's steps are included.
  EXPECT_NE(KDFindUnitAction(theProphet, 2013), nullptr);
  EXPECT_EQ(KDGetUnitClass(1950)->mBehaviorScript, theLand->mBehaviorScript);
  EXPECT_EQ(KDGetUnitClass(1910)->mBehaviorScript, nullptr);  // no script named
}

TEST_F(KDLoadUnitClassesSample, RecordOrderDoesNotMatter) {
  // The same records in reverse order give the same links and bits.
  std::vector<std::pair<uint8_t, std::vector<uint32_t>>> theFirst;
  for (int32_t theID : {1912, 1925, 1930, 1905, 10}) {
    const KDUnitClass* theClass = KDGetUnitClass(theID);
    theFirst.push_back({theClass->mMovementDomain, {theClass->mFlags.GetWord(0), theClass->mFlags.GetWord(1),
                                                    theClass->mAbilities.GetWord(0)}});
  }
  std::string theText = KDTestReadSample("dbobjects.txt");
  const size_t theBody = theText.find("[record]");
  std::vector<std::string> theRecords;
  for (size_t theAt = theBody; theAt != std::string::npos;) {
    const size_t theNext = theText.find("[record]", theAt + 1);
    theRecords.push_back(theText.substr(theAt, theNext == std::string::npos ? std::string::npos : theNext - theAt));
    theAt = theNext;
  }
  std::string theReversed = theText.substr(0, theBody);
  for (auto theIterator = theRecords.rbegin(); theIterator != theRecords.rend(); ++theIterator) theReversed += *theIterator + "\n";
  KDReleaseUnitScripts();
  LoadObjects(theReversed);
  size_t i = 0;
  for (int32_t theID : {1912, 1925, 1930, 1905, 10}) {
    const KDUnitClass* theClass = KDGetUnitClass(theID);
    ASSERT_NE(theClass, nullptr);
    EXPECT_EQ(theFirst[i].first, theClass->mMovementDomain) << theID;
    EXPECT_EQ(theFirst[i].second, (std::vector<uint32_t>{theClass->mFlags.GetWord(0), theClass->mFlags.GetWord(1),
                                                         theClass->mAbilities.GetWord(0)}))
        << theID;
    ++i;
  }
  EXPECT_EQ(KDGetUnitClass(1912)->mProjectileClass.Get(), KDGetUnitClass(1909));
}

TEST_F(KDLoadUnitClassesSample, RecordValuesPastAnyIntegerGiveDefinedValues) {
  // Class 10 with times and amounts that no integer holds.
  std::string theText = KDTestReadSample("dbobjects.txt");
  const size_t theRecord = theText.find("ClassID = 10\n");
  ASSERT_NE(theRecord, std::string::npos);
  theText.insert(theRecord, "BaseReloadTime = 8.4e6\nBaseWorkRate = -1e30\nResourceAmount = nan\nBaseFlightTime = 3000000\n");
  KDReleaseUnitScripts();
  LoadObjects(theText);
  const KDUnitClass* const theClass = KDGetUnitClass(10);
  ASSERT_NE(theClass, nullptr);
  EXPECT_EQ(theClass->mBaseReloadTime, INT32_MAX);
  EXPECT_EQ(theClass->mBaseWorkRate, INT32_MIN);
  EXPECT_EQ(theClass->mResourceAmount, 0);
  EXPECT_EQ(theClass->mBaseFlightTime, INT32_MAX);
}

TEST_F(KDLoadUnitClassesSample, ANegativePassengerCapacityIsNoRoom) {
  std::string theText = KDTestReadSample("dbobjects.txt");
  const size_t theRecord = theText.find("ClassID = 874\n");
  ASSERT_NE(theRecord, std::string::npos);
  const size_t theRoom = theText.find("PassengerCapacity = 10\n", theRecord);
  ASSERT_NE(theRoom, std::string::npos);
  theText.replace(theRoom, std::string("PassengerCapacity = 10\n").size(), "PassengerCapacity = -5\n");
  KDReleaseUnitScripts();
  LoadObjects(theText);
  ASSERT_NE(KDGetUnitClass(874), nullptr);
  EXPECT_EQ(KDGetUnitClass(874)->mContainerValues.mPassengerCapacity, 0);
}

TEST_F(KDLoadUnitClassesSample, NamesAreSortedAfterLoading) {
  for (size_t i = 1; i < gUnitClassIdsByName.size(); ++i) {
    EXPECT_FALSE(KDCompareUnitClassNames(gUnitClassIdsByName[i], gUnitClassIdsByName[i - 1]));
  }
}

// Every class of the sample data that moves with the land or hovercraft
// model tilts with the ground the way its kind moves: walkers pitch, vehicles
// and hovercraft also roll, and only hovercraft float on water.
TEST_F(KDLoadUnitClassesSample, LandClassesTiltWithTheGroundAsTheyMove) {
  constexpr int32_t kHovercraft = 8, kLandTransport = 16, kMobileBuilding = 31;
  int32_t theLandClasses = 0;
  for (int32_t theID = 0; theID < 2049; ++theID) {
    const KDUnitClass* theClass = KDGetUnitClass(theID);
    if (theClass == nullptr ||
        (theClass->mPhysicsModelIndex != kkdpmLand && theClass->mPhysicsModelIndex != kkdpmHovercraft)) {
      continue;
    }
    ++theLandClasses;
    const bool theVehicle =
        theClass->mKind == kHovercraft || theClass->mKind == kLandTransport || theClass->mKind == kMobileBuilding;
    EXPECT_TRUE(theClass->PitchFollowsTerrain()) << theID;
    EXPECT_EQ(theClass->RollFollowsTerrain(), theVehicle) << theID;
    EXPECT_EQ(theClass->GetSwimDepth() < 0.0f, theClass->mKind == kHovercraft) << theID;
    EXPECT_GT(theClass->GetSwimDepth(), -0.5f) << theID << ": a swimmer keeps near the surface";
  }
  EXPECT_EQ(theLandClasses, 12 + 10 + 1 + 2 + 5 + 1 + 2 + 2 + 1 + 3 + 1 + 1 + 1 + 1 + 2)
      << "with the random map's citizens, the healer, the deer, the wolf, the five of the casters' armies, the "
         "wagon, the two aura bearers, the trooper and the veteran, the hovercraft that answers orders, the "
         "three area casters, the inquisitor, the supply wagon, the seer and the thaumaturge, the hiding scout and the raider";
}

// Record values that the constructor converts or bounds.
struct RecordCase {
  const char* mName;
  const char* mFields;
  bool (*mCheck)(const KDUnitClass&);
};

const RecordCase kRecordCases[] = {
    {"LineOfSightClamped", "LineOfSight = 40", [](const KDUnitClass& c) { return c.mLineOfSight == 32.0f; }},
    {"LineOfSightAtLimitKept", "LineOfSight = 32", [](const KDUnitClass& c) { return c.mLineOfSight == 32.0f; }},
    {"AngleLimitZero", "AngleLimit = -0.0", [](const KDUnitClass& c) { return c.mAngleLimit == 0.34906584f; }},
    {"EligibilityTwoClears", "ImprovementEligibility = 2 1", [](const KDUnitClass& c) { return !c.TestFlag(13) && c.TestFlag(14); }},
    {"Word892FromAttack", "BaseAttack = 5", [](const KDUnitClass& c) { return c.mRecordWord892 == 1; }},
    {"Word892StaysZero", "BaseAttack = 0", [](const KDUnitClass& c) { return c.mRecordWord892 == 0; }},
    {"ZoneKindZeroNoBlock", "ZoneKind = 0\nZoneValue0 = 7", [](const KDUnitClass& c) { return !c.mZoneParameters; }},
    {"ZoneBlockCopied", "ZoneKind = 2\nZoneValue0 = 7", [](const KDUnitClass& c) { return c.mZoneParameters && (*c.mZoneParameters)[0] == 7; }},
    {"ResourceType7NoFlag39", "ResourceType = 7\nFlagBit39 = 1", [](const KDUnitClass& c) { return !c.TestFlag(39); }},
    {"ResourceType6Flag39", "ResourceType = 6\nFlagBit39 = 1", [](const KDUnitClass& c) { return c.TestFlag(39); }},
    {"ReloadInMilliseconds", "BaseReloadTime = 1.5", [](const KDUnitClass& c) { return c.mBaseReloadTime == 1500; }},
    {"ConversionAsFraction", "ConversionRate = 25", [](const KDUnitClass& c) { return c.mConversionRate == 0.25f; }},
    {"DepthIsTheSwimDepth", "Depth = -0.3", [](const KDUnitClass& c) { return c.GetSwimDepth() == -0.3f; }},
    {"TechCountBounded", "TechIDCount = 4000000", [](const KDUnitClass& c) { return c.mTechIDs.size() == 200u; }},
    {"TechIDsRead", "TechIDCount = 2\nTechIDs = 11 12", [](const KDUnitClass& c) { return c.mTechIDs == std::vector<int32_t>{11, 12}; }},
    {"ZoneClassValues", "HeroMoraleValue = 3.6\nEconomyLevel = 4.5\nDetectionRadius = 7",
     [](const KDUnitClass& c) { return c.mHeroMoraleValue == 3.6f && c.mEconomyLevel == 4.5f && c.mDetectionRadius == 7.0f; }},
    {"PowerClassValues", "SlowFactor = 0.4\nPushValue = 2.5",
     [](const KDUnitClass& c) { return c.mSlowFactor == 0.4f && c.mPushValue == 2.5f; }},
    // A class without a slow factor (or with none above 0) slows nothing.
    {"NoSlowFactorIsNone", "PushValue = 1", [](const KDUnitClass& c) { return c.mSlowFactor == 1.0f; }},
    {"NegativeSlowFactorIsNone", "SlowFactor = -2", [](const KDUnitClass& c) { return c.mSlowFactor == 1.0f; }},
    {"RadarRange", "RecordFloat456 = 6", [](const KDUnitClass& c) { return c.mRecordFloat456 == 6.0f; }},
    {"PassabilitySharedByte", "PassableTerrain0 = 1\nPassableTerrain14 = 1",
     [](const KDUnitClass& c) { return c.HasCapability(0) && c.HasCapability(11) && c.HasCapability(14) && !c.HasCapability(12) && c.GetTerrainMask() == 4; }},
};

class KDUnitClassRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(KDUnitClassRecord, ConstructorConverts) {
  KDParsedTable theTable;
  std::string theError;
  const std::string theText = std::string("table = DBUnits\n[record]\nName = \"probe\"\nClassID = 20\nIsEnabled = 1\nKind = 5\n") +
                              GetParam().mFields + "\n";
  ASSERT_EQ(KDParseTable(theText, theTable, theError), keseOK) << theError;
  KDUnitClass* theClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
  ASSERT_NE(theClass, nullptr);
  EXPECT_TRUE(GetParam().mCheck(*theClass));
  theClass->Dereference();
}

INSTANTIATE_TEST_SUITE_P(Cases, KDUnitClassRecord, ::testing::ValuesIn(kRecordCases),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDUnitClassRegistry, RefusesIdsOutsideTheTableAndRepeats) {
  for (int32_t theID : {-5, 2049, 100000}) {
    KDRecord theRecord(1936);
    theRecord.SetInt32(116, theID);
    KDUnitClass* theClass = KDMakeUnitClass(5, theRecord);
    EXPECT_FALSE(KDRegisterUnitClass(theClass)) << theID;
    EXPECT_EQ(theClass->GetReferenceCount(), 1);
    theClass->Dereference();
  }
  KDRecord theRecord(1936);
  theRecord.SetInt32(116, 2048);
  KDUnitClass* theFirst = KDMakeUnitClass(5, theRecord);
  KDUnitClass* theSecond = KDMakeUnitClass(2, theRecord);
  EXPECT_TRUE(KDRegisterUnitClass(theFirst));
  EXPECT_FALSE(KDRegisterUnitClass(theSecond));
  EXPECT_EQ(KDGetUnitClass(2048), theFirst);
  theFirst->Dereference();
  theSecond->Dereference();
  KDReleaseAllUnitClasses();
  EXPECT_EQ(KDGetUnitClass(2048), nullptr);
  EXPECT_TRUE(gUnitClassIdsByName.empty());
}
}  // namespace

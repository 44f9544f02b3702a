// Herds: which animals join, found or fill a herd, the leader, the saved
// record and its relink, removal, growing young, the player's tick with a
// herd that left the map, and the herd's dump and sum.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDComplexUnitFixture.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"
#include "tests/kadrel/physics/KDTestGameMap.h"

namespace {

// Drives herds through the players that own them, on an all-land map with a small animal table.
// SetUp loads the table first, then starts the map and makes the classes; a test places units,
// assigns them to herds, and then calls the herd or its player directly. Units and herds point at
// each other, so a test that restores a second herd from a record has to point the animals back
// afterwards. The herd serial and the count of birds in the air are shared by all herds and are
// reset for each test, because ids, dumps and checksums depend on them.
constexpr int32_t kDeerClass = 60;
constexpr int32_t kWolfClass = 61;
// The types and class numbers repeat Kind and ClassID of the records in SetUp's table, so the two
// places must be changed together.
constexpr int32_t kDeerType = 2;
constexpr int32_t kWolfType = 3;
// No record of the table names this class, so its units are not animals.
constexpr int32_t kPlainClass = 62;

// Supplies the table, the map and two animal classes. Place numbers the units so that their ids
// can be predicted.
class KDHerdTest : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    KDReleaseDatabaseTables();
    // Without a synchronized generator every draw is 0: the herd takes its
    // smallest size, four.
    FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(
        "table = DBAnimals\n"
        "[record]\nKind = 2\nClassID = 60\nHabitat = 1\nHerdSize = 4 8\nHerdsPerPlayer = -1\nReproduces = 1\n"
        "BirthInterval = 20000 40000\nGrowthInterval = 5000\nStartSize = 50\nGrowthStep = 30\n"
        "AcceptableDistance = 19\nMargin = 4 10\nMoveInterval = 4000 9000\nRoams = 1\nHasLeader = 1\n"
        "GraphicObject = -1\n"
        "[record]\nKind = 3\nClassID = 61\nHabitat = 1\nHerdSize = 2 4\nHerdsPerPlayer = -1\nHunts = 1\n"
        "AcceptableDistance = 19\nHuntInterval = 15000 30000\nAttackDelay = 2000 5000\nRoams = 1\n"
        "GroupAttack = 1\nParentalVengeance = 1\nGraphicObject = -1\n"
        "[record]\nKind = 4\nClassID = 63\nHabitat = 2\nHerdSize = 3 5\nHerdsPerPlayer = -1\nBehaviour = 3\n"
        "BoatInterval = 6000 12000\nAcceptableDistance = 19\nMargin = 3 6\nMoveInterval = 3000 6000\nRoams = 1\n"
        "GroupFlee = 1\nParentalVengeance = 1\nGraphicObject = -1\n"));
    ASSERT_EQ(KDLoadDatabaseTable(kkdttAnimals, theFile), keseOK);
    gPathManager.Reset();
    gContinentManager.ClearAll();
    mMap = std::make_unique<KDMap>(64, 64, 3, 0);
    for (int32_t y = 0; y < 63; ++y) {
      for (int32_t x = 0; x < 63; ++x) mMap->GetTile(x, y)->SetTerrainType(KDTestTerrainOf('.'), x, y, *mMap);
    }
    KDStartTestGameMap(*mMap);
    gWorld.mTrackAreas = true;
    // Makes the first herd of every test number 1, the id that the dump test expects.
    gWorld.mHerdSerial = 0;
    // This count is added to every herd's checksum, so a value left over from another test would
    // shift the sums.
    KDHerd::sBirdsInTheAirCount = 0;
    mDeer = MakeClass(kDeerClass, 5, "PassableTerrain0 = 1\n");
    // The wolf has an attack and the deer has none; the test of parental vengeance relies on that
    // difference.
    mWolf = MakeClass(kWolfClass, 5, "PassableTerrain0 = 1\nBaseAttack = 4\n");
  }
  // The herds go first, while the animals they point to still exist. The tables go last, after the
  // herds and units that were set up from them.
  void TearDown() override {
    mOwner->DeleteHerds();
    mEnemy->DeleteHerds();
    gWorld.mTrackAreas = false;
    KDEndTestGameMap(mMap, mUnits);
    KDComplexUnitFixture::TearDown();
    KDReleaseDatabaseTables();
  }
  KDComplexUnit* Place(KDUnitClass* inClass, int32_t inX, int32_t inY, KDPlayer* inOwner = nullptr) {
    KDComplexUnit* theUnit = MakeUnit(inClass, static_cast<float>(inX), static_cast<float>(inY), inOwner);
    // MakeUnit has already added the unit to mUnits, so the first one gets id 01000001. The dump
    // test spells that id out.
    theUnit->mUnitID = 0x01000000u + static_cast<uint32_t>(mUnits.size());
    return theUnit;
  }
  KDHerd* HerdOf(const KDComplexUnit* inUnit) const { return inUnit->mHerd; }

  std::unique_ptr<KDMap> mMap;
  KDUnitClass* mDeer = nullptr;
  KDUnitClass* mWolf = nullptr;
};

TEST_F(KDHerdTest, AnAnimalClassOfAHabitatIsAHerdAnimalOfItsType) {
  EXPECT_EQ(mDeer->mPlayerValues.mCategory, 17);
  EXPECT_EQ(mDeer->mAnimalValue, kDeerType);
  KDComplexUnit* const theDeer = Place(mDeer, 10, 10);
  EXPECT_TRUE(KDIsHerdAnimal(*theDeer));
  // Moving the tile off the map is enough to change the answer: the check looks at the unit's
  // present tile as well as its class.
  theDeer->mTileX = kRTSOffMap;
  EXPECT_FALSE(KDIsHerdAnimal(*theDeer)) << "off the map";
}

// AcceptableDistance is 19 in the deer's record, and the limit is inclusive: 19 tiles away still
// joins, while 20 founds a second herd.
TEST_F(KDHerdTest, AnAnimalNineteenTilesAwayJoinsAndTwentyFoundsAHerd) {
  struct Case {
    int32_t mDistance;
    size_t mHerds;
  };
  for (const Case& c : {Case{19, 1}, Case{20, 2}}) {
    // Drops the herds of the previous case, so that the herd count starts again from zero.
    mOwner->DeleteHerds();
    KDComplexUnit* const theFirst = Place(mDeer, 10, 10);
    ASSERT_TRUE(mOwner->AssignUnitToHerd(theFirst));
    ASSERT_TRUE(mOwner->AssignUnitToHerd(Place(mDeer, 10 + c.mDistance, 10)));
    EXPECT_EQ(mOwner->GetHerds().size(), c.mHerds) << c.mDistance;
    // In both cases the first animal founds the herd at the front of the player's list, and the
    // second animal does not move it elsewhere.
    EXPECT_EQ(HerdOf(theFirst)->mHerdID, mOwner->GetHerds().front()->mHerdID);
  }
}

TEST_F(KDHerdTest, AFullHerdTakesNoMoreAndAnEmptyOneTakesAnyAnimalOfItsTypeAndPlayer) {
  // HerdSize is 4 to 8 and the zero draw picks 4, so these four animals fill the herd exactly.
  for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(mOwner->AssignUnitToHerd(Place(mDeer, 10 + i, 10)));
  ASSERT_EQ(mOwner->GetHerds().size(), 1u);
  KDHerd* const theFull = mOwner->GetHerds().front();
  EXPECT_EQ(theFull->mMaxHerdSize, 4);
  // Stands right beside the herd, so distance cannot be the reason it is turned away.
  KDComplexUnit* const theFifth = Place(mDeer, 12, 11);
  EXPECT_FALSE(theFull->CanJoin(*theFifth, false));
  mOwner->AssignUnitToHerd(theFifth);
  EXPECT_EQ(mOwner->GetHerds().size(), 2u);
  EXPECT_NE(HerdOf(theFifth), theFull);

  // With no animals in it the herd has no place to measure a distance from, so that limit falls
  // away. Type and owner are still checked.
  KDHerd theEmpty(mOwner, kDeerType, 99);
  EXPECT_TRUE(theEmpty.CanJoin(*Place(mDeer, 60, 60), true)) << "anywhere";
  EXPECT_FALSE(theEmpty.CanJoin(*Place(mWolf, 60, 60), true)) << "another type";
  EXPECT_FALSE(theEmpty.CanJoin(*Place(mDeer, 60, 60, mEnemy), true)) << "another player's";
}

// With 30, 50 and 50 hit points, the second animal leads: an equal does not replace the one found
// first, so every machine that keeps the same order picks the same leader. The third takes over
// once it has 60.
TEST_F(KDHerdTest, TheAnimalWithMostHitPointsLeadsTheFirstOfEquals) {
  std::vector<KDComplexUnit*> theDeer;
  for (int32_t i = 0; i < 3; ++i) theDeer.push_back(Place(mDeer, 10 + i, 10));
  theDeer[0]->mHitPoints = 30;
  theDeer[1]->mHitPoints = 50;
  theDeer[2]->mHitPoints = 50;
  for (KDComplexUnit* theAnimal : theDeer) mOwner->AssignUnitToHerd(theAnimal);
  KDHerd* const theHerd = HerdOf(theDeer[0]);
  ASSERT_NE(theHerd, nullptr);
  theHerd->ChooseLeader();
  EXPECT_EQ(theHerd->GetLeader(), theDeer[1]);
  theDeer[2]->mHitPoints = 60;
  // Hit points are a plain field, and writing to it does not tell the herd, so the choice has to
  // be made again.
  theHerd->ChooseLeader();
  EXPECT_EQ(theHerd->GetLeader(), theDeer[2]);
}

// Removing the first animal clears its link to the herd and passes the lead to the one left,
// without the test asking for a new choice. Removing the last animal also takes the herd off its
// player's list.
TEST_F(KDHerdTest, AHerdGoesWithItsLastAnimal) {
  KDComplexUnit* const theA = Place(mDeer, 10, 10);
  KDComplexUnit* const theB = Place(mDeer, 11, 10);
  mOwner->AssignUnitToHerd(theA);
  mOwner->AssignUnitToHerd(theB);
  mOwner->RemoveUnitFromHerds(theA);
  ASSERT_EQ(mOwner->GetHerds().size(), 1u);
  EXPECT_EQ(theA->mHerd, nullptr);
  EXPECT_EQ(mOwner->GetHerds().front()->GetLeader(), theB);
  mOwner->RemoveUnitFromHerds(theB);
  EXPECT_TRUE(mOwner->GetHerds().empty());
}

TEST_F(KDHerdTest, TheRecordComesBackWithItsLiveAnimalsAndTheSameSum) {
  std::vector<KDComplexUnit*> theDeer;
  for (int32_t i = 0; i < 3; ++i) {
    theDeer.push_back(Place(mDeer, 10 + i, 10));
    mOwner->AssignUnitToHerd(theDeer.back());
  }
  KDHerd* const theHerd = HerdOf(theDeer[0]);
  // Values that a new herd would not have, so that a field lost in the record shows up in the
  // dumps or checksums compared below.
  theHerd->mState = KDHerd::kStalk;
  theHerd->mNextHuntTime = 1234;
  theHerd->mLastLocation = U2DPoint{7, 8};
  theHerd->mAggression = 0.5f;
  FSMemoryFile theFile;
  ASSERT_EQ(theHerd->Persist(theFile), keseOK);
  // Every call reads the saved bytes through a new reader, so the one record can be restored
  // twice. The check for zero bytes remaining catches a Restore that reads fewer fields than
  // Persist wrote.
  const auto Restored = [&theFile] {
    auto theCopy = std::make_unique<KDHerd>();
    FSMemoryFile theReader(theFile.GetBytes().data(), static_cast<uint32_t>(theFile.GetBytes().size()));
    EXPECT_EQ(theCopy->Restore(theReader), keseOK);
    EXPECT_EQ(theReader.GetRemaining(), 0u);
    return theCopy;
  };
  // The animals are found in the world through their owner.
  for (KDComplexUnit* theAnimal : theDeer) mOwner->AddUnit(theAnimal, true);
  const uint32_t thePlayers = gWorld.mNumberOfPlayers;
  // Set for the lookups made while relinking and put back at the end, because gWorld outlives this
  // test.
  gWorld.mNumberOfPlayers = 3;
  {
    auto theCopy = Restored();
    // Restore brings back ids; this call turns them into pointers to units. Animals and leader can
    // be compared only after it.
    theCopy->RelinkAfterLoad();
    EXPECT_EQ(theCopy->GetAnimals(), theHerd->GetAnimals());
    EXPECT_EQ(theCopy->GetLeader(), theHerd->GetLeader());
    EXPECT_EQ(theCopy->GetChecksum(), theHerd->GetChecksum());
    std::string theSaved, theLoaded;
    theHerd->DumpOOSInformation(theSaved);
    theCopy->DumpOOSInformation(theLoaded);
    EXPECT_EQ(theLoaded, theSaved);
    // The copy lets its animals go to the herd they belong to.
    for (KDComplexUnit* theAnimal : theDeer) theAnimal->mHerd = theHerd;
  }
  // The animal dies after the record was written, so its id is still in the record and has to be
  // dropped on the way back in.
  theDeer[1]->mHitPoints = 0;
  auto theCopy = Restored();
  theCopy->RelinkAfterLoad();
  EXPECT_EQ(theCopy->GetAnimals(), (std::vector<KDComplexUnit*>{theDeer[0], theDeer[2]})) << "the dead one is dropped";
  for (KDComplexUnit* theAnimal : theDeer) theAnimal->mHerd = theHerd;
  gWorld.mNumberOfPlayers = thePlayers;
}

TEST_F(KDHerdTest, ADamagedRecordNeitherReadsPastTheTableNorAllocatesForAHugeCount) {
  KDHerd theHerd(mOwner, kDeerType, 3);
  FSMemoryFile theFile;
  ASSERT_EQ(theHerd.Persist(theFile), keseOK);
  std::vector<uint8_t> theBytes = theFile.GetBytes();
  // The record index (the first word) points past the table.
  theBytes[0] = 0x40;
  {
    KDHerd theCopy;
    FSMemoryFile theReader(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    // A bad index does not make Restore fail, since the bytes themselves are all there. The herd
    // simply ends up with a null record.
    ASSERT_EQ(theCopy.Restore(theReader), keseOK);
    theCopy.RelinkAfterLoad();
    EXPECT_EQ(theCopy.GetAnimalRecord(), nullptr) << "a missing record";
    theCopy.Think(5000);
    // Think still schedules its next round one second on, 5000 + 1000, so a herd without a record
    // keeps ticking.
    EXPECT_EQ(theCopy.mNextThinkTime, 6000) << "the steps that need the record do nothing";
  }
  // The animal count, after the point and location words, claims more ids
  // than the file holds.
  constexpr size_t kCountOffset = 4 * 4 + 16 + 2 + 4 + 1 + 4 * 9 + 2 + 4 + 16;
  // The sum above is 97, so this writes byte 100, the high byte of the little-endian count, and 0
  // becomes 0x7f000000. The sum mirrors the order in which Persist writes its fields and must
  // follow any change there.
  theBytes[kCountOffset + 3] = 0x7f;
  KDHerd theCopy;
  FSMemoryFile theReader(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  EXPECT_NE(theCopy.Restore(theReader), keseOK);
  EXPECT_EQ(theCopy.GetAnimalCount(), 0);
}

// The deer's record gives a growth step of 30 percent and a growth interval of 5000, which the
// expected sizes follow.
TEST_F(KDHerdTest, YoungGrowByTheStepAndLeaveTheirMotherFullGrown) {
  KDComplexUnit* const theMother = Place(mDeer, 10, 10);
  KDComplexUnit* const theYoung = Place(mDeer, 11, 10);
  // A pace factor below 1 marks the unit as young, which is why the herd counts one baby after the
  // animals are assigned.
  theYoung->SetPaceFactor(0.5f);
  theMother->AttachUnit(theYoung);
  mOwner->AssignUnitToHerd(theMother);
  mOwner->AssignUnitToHerd(theYoung);
  KDHerd* const theHerd = HerdOf(theMother);
  ASSERT_EQ(HerdOf(theYoung), theHerd);
  EXPECT_EQ(theHerd->mBabyCount, 1);
  struct Step {
    uint32_t mNow;
    float mSize;
    int32_t mBabies;
    bool mWithMother;
  };
  // Holds the time of the next growth. At 500 nothing happens; at 1000 the size goes from 0.5 to
  // 0.8 and the next growth falls at 6000; there 0.8 + 0.3 = 1.1 is capped at 1.0, and the young
  // leaves its mother.
  theYoung->mSavedValueB = 1000;
  for (const Step& s : {Step{500, 0.5f, 1, true}, Step{1000, 0.8f, 1, true}, Step{6000, 1.0f, 0, false}}) {
    // Clears what the previous round scheduled or started, so that each Think runs at the time
    // given.
    theHerd->mNextThinkTime = 0;
    theHerd->mState = KDHerd::kNothing;
    theHerd->Think(s.mNow);
    EXPECT_FLOAT_EQ(theYoung->mPaceFactor, s.mSize) << s.mNow;
    EXPECT_EQ(theHerd->mBabyCount, s.mBabies) << s.mNow;
    EXPECT_EQ(theYoung->mAttachedTo != nullptr, s.mWithMother) << s.mNow;
  }
  // The link is held at both ends, and the mother's list has to lose the young as well.
  EXPECT_TRUE(theMother->mAttachedUnits.empty());
}

TEST_F(KDHerdTest, AHerdThatDoesNotRoamNeitherWandersNorBreeds) {
  for (int32_t i = 0; i < 2; ++i) mOwner->AssignUnitToHerd(Place(mDeer, 10 + i, 10));
  KDHerd* const theHerd = mOwner->GetHerds().front();
  // The deer's record says that they roam, so this shows that the herd's own flag decides.
  theHerd->mRoams = 0;
  // A birth would be long overdue at time 100000, which leaves the roaming flag as the thing that
  // holds it back.
  theHerd->mNextReproductionTime = 0;
  const int32_t theUnits = static_cast<int32_t>(mUnits.size());
  mOwner->UpdateHerds(100000);
  EXPECT_EQ(theHerd->mNextThinkTime, 0) << "the player's tick passes it by";
  // Called directly, past the player's tick that skips this herd, to show that Think checks the
  // flag too.
  theHerd->Think(100000);
  EXPECT_EQ(theHerd->mNextReproductionTime, 0);
  for (const KDComplexUnit* theAnimal : theHerd->GetAnimals()) EXPECT_EQ(theAnimal->mCurrentGoal, nullptr);
  EXPECT_EQ(static_cast<int32_t>(mUnits.size()), theUnits);
}

TEST_F(KDHerdTest, TheDumpNamesTheHerdItsAnimalsAndItsFlags) {
  KDComplexUnit* const theDeer = Place(mDeer, 10, 10);
  mOwner->AssignUnitToHerd(theDeer);
  KDHerd* const theHerd = HerdOf(theDeer);
  std::string theDump;
  theHerd->DumpOOSInformation(theDump);
  // A search backwards from position 0 can match nowhere but at the start, so this tests that the
  // dump begins with these lines.
  EXPECT_EQ(theDump.rfind("\nOUT OF SYNCH DUMP:  **************  Herd ID: 00000001  *************\n"
                          "OUT OF SYNCH DUMP: Herd - Animal 0 has ID of 01000001\n",
                          0),
            0u)
      << theDump;
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP: Herd- mReproduces 1\nOUT OF SYNCH DUMP: Herd- mRoams 1\n"), std::string::npos);
  const uint32_t theSum = theHerd->GetChecksum();
  KDHerd::sBirdsInTheAirCount = 5;
  EXPECT_EQ(theHerd->GetChecksum(), theSum + 5) << "the shared counter joins every herd's sum";
  KDHerd::sBirdsInTheAirCount = 0;
}

// Runs each condition against five units that differ in one respect or another: a leader, a young
// one, a wolf, a stray outside any herd and a soldier that is no animal.
TEST_F(KDHerdTest, TheAnimalScriptTestsTellAnimalsHerdsLeadersAndTheirRecordsFlags) {
  KDUnitClass* const thePlain = MakeClass(kPlainClass, 5, "PassableTerrain0 = 1\nBaseAttack = 3\n");
  KDComplexUnit* const theLead = Place(mDeer, 10, 10);
  KDComplexUnit* const theYoung = Place(mDeer, 11, 10);
  theLead->mHitPoints = 50;
  theYoung->mHitPoints = 20;
  theYoung->SetPaceFactor(0.5f);
  KDComplexUnit* const theWolf = Place(mWolf, 40, 40);
  KDComplexUnit* const theStray = Place(mDeer, 30, 30);  ///< an animal outside any herd
  KDComplexUnit* const theSoldier = Place(thePlain, 20, 20);
  for (KDComplexUnit* theAnimal : {theLead, theYoung, theWolf}) ASSERT_TRUE(mOwner->AssignUnitToHerd(theAnimal));
  ASSERT_EQ(HerdOf(theLead)->GetLeader(), theLead);
  ASSERT_EQ(HerdOf(theWolf)->GetLeader(), theWolf);
  // A wolf without a bite of its own avenges no young.
  KDComplexUnit* const theToothless = Place(mWolf, 41, 40);
  // The wolves' herd takes two at its smallest size, so this second wolf fills it and the first
  // keeps the lead.
  ASSERT_TRUE(mOwner->AssignUnitToHerd(theToothless));
  ASSERT_EQ(HerdOf(theToothless), HerdOf(theWolf));
  // One condition number and the answer expected for each of the five units.
  struct Case {
    int32_t mCondition;
    bool mLead, mYoung, mWolf, mStray, mSoldier;
  };
  // Conditions 19004 and 19005 are exact opposites in every row, so the soldier counts as an adult
  // although it is no animal. The stray is an animal but fails the tests that depend on a herd.
  const Case theCases[] = {
      {19000, true, true, true, true, false},     // IsAnimal
      {19001, false, false, false, false, true},  // IsNotAnimal
      {19002, true, true, true, false, false},    // IsPartOfHerd
      {19003, true, false, true, false, false},   // IsAnimalLeader
      {19004, false, true, false, false, false},  // IsBaby
      {19005, true, false, true, true, true},     // IsAdult
      {19006, false, false, true, false, false},  // HasGroupAttack: the wolves' record
      {19007, false, false, false, false, false}, // HasGroupFlee: only the sea record has it
      {19008, false, false, true, false, false},  // HasParentalVengance: record and a bite
  };
  for (const Case& c : theCases) {
    const KDUnitConditionFunction theTest = KDFindCommonCondition(c.mCondition);
    ASSERT_NE(theTest, nullptr) << c.mCondition;
    EXPECT_EQ(theTest(theLead, nullptr), c.mLead) << c.mCondition << " leader";
    EXPECT_EQ(theTest(theYoung, nullptr), c.mYoung) << c.mCondition << " young";
    EXPECT_EQ(theTest(theWolf, nullptr), c.mWolf) << c.mCondition << " wolf";
    EXPECT_EQ(theTest(theStray, nullptr), c.mStray) << c.mCondition << " stray";
    EXPECT_EQ(theTest(theSoldier, nullptr), c.mSoldier) << c.mCondition << " soldier";
  }
  EXPECT_FALSE(KDFindCommonCondition(19003)(theToothless, nullptr)) << "one leader a herd";
  // The sea record's school flees together.
  KDComplexUnit* const theSwimmer = Place(MakeClass(63, 5, "PassableTerrain0 = 1\n"), 50, 10);
  // This record sets ParentalVengeance, but the swimmer's class has no attack, so the vengeance
  // test below still fails.
  ASSERT_TRUE(mOwner->AssignUnitToHerd(theSwimmer));
  EXPECT_TRUE(KDFindCommonCondition(19007)(theSwimmer, nullptr));
  EXPECT_FALSE(KDFindCommonCondition(19006)(theSwimmer, nullptr));
  EXPECT_FALSE(KDFindCommonCondition(19008)(theSwimmer, nullptr)) << "no bite";
  // Swapping the class alone separates the two sources: the bite is read from the unit's class,
  // while the group attack comes from the record of its herd and stays true.
  theToothless->mUnitClass = mDeer;  // a class without a bite, in the wolves' herd
  EXPECT_FALSE(KDFindCommonCondition(19008)(theToothless, nullptr));
  EXPECT_TRUE(KDFindCommonCondition(19006)(theToothless, nullptr));
  theToothless->mUnitClass = mWolf;
  mOwner->RemoveUnitFromHerds(theLead);
  EXPECT_FALSE(KDFindCommonCondition(19002)(theLead, nullptr)) << "out of the herd";
  // Youth does not bar an animal from leading: the lead passes to whatever is left in the herd.
  EXPECT_TRUE(KDFindCommonCondition(19003)(theYoung, nullptr)) << "the young leads what is left";
}

}  // namespace

// Area effects: the template table, the factory's kinds and shapes, healing
// and morale, and the place queries.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDZoneContainer.h"
#include "kadrel/calamities/KDZoneAreaEffectKinds.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "tests/kadrel/calamities/KDZoneMapFixture.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"

namespace {

namespace L = KDAreaEffectLayout;

// Builds one table row with just the fields the tests read back. P2 lies one int32, 4 bytes, after
// the first parameter and is read back as mParams[1]; F1 is read back as mValue.
KDRecord Record(int32_t inID, int32_t inKind, int32_t inShapeKind) {
  KDRecord theRecord(L::kRecordSize, 0);
  theRecord.SetInt32(L::kID.mOffset, inID);
  theRecord.SetInt32(L::kKind.mOffset, inKind);
  theRecord.SetInt32(L::kShapeKind.mOffset, inShapeKind);
  theRecord.SetInt32(L::kParams.mOffset + 4, 7);  // P2
  theRecord.SetFloat(L::kRadiusFactor.mOffset, 2.5f);
  theRecord.SetFloat(L::kFloats.mOffset, 0.5f);  // F1
  return theRecord;
}

TEST(KDAEManager, ReadsTheTableByPosition) {
  // Ids 1 and 3 match their positions. The two rows with id 0 give no template, yet they keep
  // their places: the count is 4, and rows behind them are not moved up.
  const std::vector<KDRecord> theRecords = {Record(0, 0, 0), Record(1, 1, 2), Record(0, 3, 1), Record(3, 14, 1)};
  FSMemoryFile theFile;
  ASSERT_EQ(KDWriteTable(theFile, L::kTable, theRecords), keseOK);
  // Writing leaves the position at the end of the file, and loading reads from the current
  // position, so the file has to be rewound.
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  KDAEManager theManager(false);
  ASSERT_EQ(theManager.LoadTemplates(theFile), keseOK);
  ASSERT_EQ(theManager.GetCount(), 4u);
  EXPECT_EQ(theManager.GetTemplate(0), nullptr);
  EXPECT_EQ(theManager.GetTemplate(2), nullptr);
  ASSERT_NE(theManager.GetTemplate(1), nullptr);
  EXPECT_EQ(theManager.GetTemplate(1)->mKind, 1);
  EXPECT_EQ(theManager.GetTemplate(1)->mShapeKind, 2);
  EXPECT_EQ(theManager.GetTemplate(1)->mParams[1], 7);
  EXPECT_EQ(theManager.GetTemplate(1)->mRadiusFactor, 2.5f);
  EXPECT_EQ(theManager.GetTemplate(3)->mValue, 0.5f);
  // Ids from a saved game or a caller outside the table answer null.
  for (const int64_t theID : {int64_t{-1}, int64_t{4}, int64_t{1} << 40}) EXPECT_EQ(theManager.GetTemplate(theID), nullptr);
}

TEST(KDAEManager, TheFirstFailedReadEndsTheTable) {
  const std::vector<KDRecord> theRecords = {Record(0, 0, 0), Record(1, 1, 2), Record(2, 2, 2)};
  FSMemoryFile theFile;
  ASSERT_EQ(KDWriteTable(theFile, L::kTable, theRecords), keseOK);
  // Right after the write the position equals the length of the table. It must be read before the
  // file is rewound.
  std::vector<uint8_t> theBytes(theFile.GetPosition());
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  ASSERT_EQ(theFile.Read(theBytes.data(), static_cast<uint32_t>(theBytes.size())), keseOK);
  // Cut inside the second record.
  FSMemoryFile theCut(theBytes.data(), 4 + L::kRecordSize + 10);
  // The cut keeps the 4 bytes before the rows, the whole first row and 10 bytes of the second, so
  // the second read is the one that fails.
  KDAEManager theManager(false);
  EXPECT_NE(theManager.LoadTemplates(theCut), keseOK);
  // The row read before the failure stays counted, although the table was written with three.
  // Callers must go by GetCount, and a failed load does not mean an empty table.
  EXPECT_EQ(theManager.GetCount(), 1u);
  EXPECT_EQ(theManager.GetTemplate(1), nullptr);
}

class KDAreaEffectTest : public KDZoneMapFixture {
 protected:
  void SetUp() override {
    KDZoneMapFixture::SetUp();
    mClass->mBaseAreaEffect = 1.0f;
    // Zones start counting from this time. Update(3000) therefore stands for two seconds gone by
    // and Update(1100) for a tenth of one.
    gSimulationSeam.mGameTime = 1000;
  }
  /// A template that outlives the test's zones.
  KDAreaEffectTemplate& Template(int32_t inID, int32_t inKind, int32_t inShapeKind, float inRadius) {
    // The reference returned stays good while further templates are added, so a test can hold
    // several at once and change them before it makes the zones.
    KDAreaEffectTemplate& theTemplate = mTemplates.emplace_back();
    theTemplate.mIndex = inID;
    theTemplate.mKind = inKind;
    theTemplate.mShapeKind = inShapeKind;
    theTemplate.mRadiusFactor = inRadius;
    theTemplate.mRelationCode = 4;
    return theTemplate;
  }
  /// The zone of the template around the source, registered and filed.
  KDZoneBase* Spread(const KDAreaEffectTemplate& inTemplate, KDComplexUnit* inSource) {
    KDZoneBase* theZone = gZoneManager.CreateAreaEffectZone(&inTemplate, inSource, 1);
    // The factory gives null for a kind or shape it does not make, and then nothing has been
    // registered that would need undoing.
    if (theZone == nullptr) return nullptr;
    gZoneManager.AddZone(theZone, true);
    inSource->AddGeneratedZone(theZone);
    // The reference from the factory is given up once the zone has been registered and filed with
    // its source. The pointer returned is borrowed and must not be used after the source has
    // dropped the zone.
    theZone->Dereference();
    return theZone;
  }

  // Zones are made from the address of a template. A deque does not move its elements when it
  // grows at the end, where a vector would and would leave earlier zones pointing at freed memory.
  std::deque<KDAreaEffectTemplate> mTemplates;
};

TEST_F(KDAreaEffectTest, KindElevenAndOtherShapesMakeNoZone) {
  KDComplexUnit* theSource = MakePlaced(mClass, 10, 10);
  // Each template has one value out of line: kind 11, shape 3 or kind 15. Shape 1 and kind 1 make
  // zones in other tests, so it is the odd value that is refused.
  const KDAreaEffectTemplate& theUnused = Template(1, 11, 1, 2.0f);
  const KDAreaEffectTemplate& theBadShape = Template(2, 1, 3, 2.0f);
  const KDAreaEffectTemplate& theBadKind = Template(3, 15, 1, 2.0f);
  for (const KDAreaEffectTemplate* theTemplate : {&theUnused, &theBadShape, &theBadKind}) {
    EXPECT_EQ(gZoneManager.CreateAreaEffectZone(theTemplate, theSource, 1), nullptr) << theTemplate->mIndex;
  }
  EXPECT_EQ(gZoneManager.GetZoneCount(), 0u);
}

TEST_F(KDAreaEffectTest, WholeSquaresLoseTheirMargin) {
  KDComplexUnit* theSource = MakePlaced(mClass, 10, 10);
  // The position is set to whole numbers by hand, so that the edges of the square depend on the
  // radius alone.
  theSource->mModelTransformation(3, 0) = 10.0f;
  theSource->mModelTransformation(3, 1) = 10.0f;
  const KDAreaEffectTemplate& theWhole = Template(1, 2, 1, 2.0f);
  const KDAreaEffectTemplate& theFraction = Template(2, 2, 1, 2.25f);
  KDZoneBase* theZone = gZoneManager.CreateAreaEffectZone(&theWhole, theSource, 1);
  ASSERT_NE(theZone, nullptr);
  EXPECT_EQ(static_cast<KDZoneShape2DRectangleFloat*>(theZone->GetShape())->mMargin, 0);
  // A spread of 2 about 10 runs from 8 to 12. The bounds come out as tiles 8 to 11: with no
  // margin, the tile that begins at 12 is left out.
  EXPECT_EQ(theZone->GetShape()->GetTileBounds(), (KDZoneTileRect{11, 8, 11, 8}));
  theZone->Dereference();
  // With 2.25 the edges fall inside tiles, and the margin of 1 is kept.
  theZone = gZoneManager.CreateAreaEffectZone(&theFraction, theSource, 1);
  EXPECT_EQ(static_cast<KDZoneShape2DRectangleFloat*>(theZone->GetShape())->mMargin, 1);
  // These zones are never registered or filed, so the test itself gives back the reference it got
  // from the factory.
  theZone->Dereference();
}

TEST_F(KDAreaEffectTest, HealingNeverPassesTheMaximumAndOnlyTheFirstZoneHeals) {
  KDAreaEffectTemplate& theWeak = Template(1, 1, 2, 3.0f);
  theWeak.mParams[1] = 2;
  theWeak.mParams[2] = 0;
  KDAreaEffectTemplate& theStrong = Template(2, 1, 2, 3.0f);
  theStrong.mParams[2] = 0;
  theStrong.mParams[1] = 50;
  KDComplexUnit* theHealerA = MakePlaced(mClass, 10, 10);
  KDComplexUnit* theHealerB = MakePlaced(mClass, 11, 10);
  KDComplexUnit* theWounded = MakePlaced(mClass, 10, 11);
  // The weak zone is spread first, so the strong one has to overtake it in the unit's container.
  // If arrival decided, the weak zone would stay in front.
  KDZoneBase* theWeakZone = Spread(theWeak, theHealerA);
  KDZoneBase* theStrongZone = Spread(theStrong, theHealerB);
  ASSERT_TRUE(theWeakZone->HoldsUnit(theWounded));
  ASSERT_TRUE(theStrongZone->HoldsUnit(theWounded));
  const KDZoneContainer* theContainer = theWounded->GetZoneContainer(1);
  ASSERT_NE(theContainer, nullptr);
  EXPECT_EQ(theContainer->GetZones().front(), theStrongZone);
  const int32_t theMax = theWounded->GetMaxHitPoints();
  // Three points are missing, fewer than either zone would give in two seconds (2 x 2 = 4 and 2 x
  // 50 = 100). An unchanged value then shows that a zone was passed over, and a full one that
  // healing was capped.
  theWounded->mHitPoints = theMax - 3;
  // The weak zone is not first: it heals nothing.
  EXPECT_TRUE(theWeakZone->Update(3000));
  EXPECT_EQ(theWounded->mHitPoints, theMax - 3);
  // 2 s at 50 a second would be 100: the maximum holds.
  EXPECT_TRUE(theStrongZone->Update(3000));
  EXPECT_EQ(theWounded->mHitPoints, theMax);
  // With mParams[2] at 0 the next update is set 2000 after this one: 3000 + 2000.
  EXPECT_EQ(theStrongZone->mNextUpdateTime, 5000);
}

TEST_F(KDAreaEffectTest, HealingGivesAtLeastOnePoint) {
  KDAreaEffectTemplate& theSlow = Template(1, 1, 2, 3.0f);
  theSlow.mParams[1] = 1;
  theSlow.mParams[2] = 0;
  KDComplexUnit* theHealer = MakePlaced(mClass, 10, 10);
  KDComplexUnit* theWounded = MakePlaced(mClass, 10, 11);
  KDZoneBase* theZone = Spread(theSlow, theHealer);
  theWounded->mHitPoints = 5;
  theZone->Update(1100);  // 0.1 s at 1 a second rounds to 0
  // The lowest gain is one point, so 5 becomes 6. Without that floor, a slow zone updated often
  // would round to 0 every time and never heal.
  EXPECT_EQ(theWounded->mHitPoints, 6);
}

// An expected value of -1 means that the zone left the output alone, since the test starts it at
// -1.
struct MoraleCase {
  int32_t mTemplateID;
  int32_t mLevel;
  int32_t mBase;
  int32_t mExpected;
};
class KDMoraleModifier : public ::testing::TestWithParam<MoraleCase> {};

// The value is the base times (10 - level) / 10, and never below 0. Level 3 turns 150 into 105,
// level 10 gives 0, and level 14 gives 0 instead of a negative number.
TEST_P(KDMoraleModifier, EachLevelTakesATenth) {
  KDAreaEffectTemplate theTemplate;
  theTemplate.mIndex = GetParam().mTemplateID;
  theTemplate.mKind = 2;
  theTemplate.mParams[1] = GetParam().mLevel;
  // The zone has neither source nor shape: the modifier needs only the template and the base
  // passed in.
  KDZoneMorale theZone(1, &theTemplate, nullptr, nullptr, 4, 1);
  int32_t theValue = -1;
  // True says that the category is the zone's own, not that a value was written. For template 49
  // the answer is true as well, and the output stays at -1.
  EXPECT_TRUE(theZone.ApplyModifier(KDZoneMorale::kCategory, GetParam().mBase, theValue, nullptr));
  EXPECT_EQ(theValue, GetParam().mExpected);
  int32_t theOther = -1;
  // For a foreign category the answer is false and the output is untouched, so a caller can go on
  // to the next zone with the same variable.
  EXPECT_FALSE(theZone.ApplyModifier(2, GetParam().mBase, theOther, nullptr));
  EXPECT_EQ(theOther, -1);
}

INSTANTIATE_TEST_SUITE_P(Zones, KDMoraleModifier,
                         ::testing::Values(MoraleCase{2, 0, 150, 150}, MoraleCase{2, 10, 150, 0},
                                           MoraleCase{2, 3, 150, 105}, MoraleCase{2, 14, 150, 0},
                                           MoraleCase{49, 10, 150, -1}));

TEST(KDZoneAreaEffectContainer, TheStrongestActsAndOfEqualOnesTheOlder) {
  KDAreaEffectTemplate theLevel3;
  theLevel3.mKind = 2;
  theLevel3.mParams[1] = 3;
  KDAreaEffectTemplate theLevel5 = theLevel3;
  theLevel5.mParams[1] = 5;
  // The ids are what makes a zone older: 4 comes before 9. The strongest has the highest id, so
  // age alone cannot put it in front.
  KDZoneMorale theOlder(4, &theLevel3, nullptr, nullptr, 4, 1);
  KDZoneMorale theNewer(9, &theLevel3, nullptr, nullptr, 4, 1);
  KDZoneMorale theStrong(12, &theLevel5, nullptr, nullptr, 4, 1);
  // In two of the three orders the newer zone arrives before the older one of equal strength. The
  // result must be the same each time, so arrival cannot be what settles a tie.
  const std::vector<std::vector<KDZoneBase*>> theArrivals = {
      {&theOlder, &theNewer, &theStrong}, {&theNewer, &theOlder, &theStrong}, {&theStrong, &theNewer, &theOlder}};
  for (const std::vector<KDZoneBase*>& theArrival : theArrivals) {
    KDZoneAreaEffectContainer thePlain(4, nullptr);
    KDZoneMoraleAreaEffectContainer theMorale(4, nullptr);
    // A braced list needs one pointer type for its elements, hence the cast of the derived
    // container to its base.
    for (KDZoneAreaEffectContainer* theContainer : {&thePlain, static_cast<KDZoneAreaEffectContainer*>(&theMorale)}) {
      for (KDZoneBase* theZone : theArrival) ASSERT_EQ(theContainer->Add(theZone), KDZoneContainer::kAdded);
      EXPECT_EQ(theContainer->GetActiveZone(), &theStrong);
      // Without the strongest, the older of the equal two acts.
      EXPECT_EQ(theContainer->Remove(&theStrong, true), KDZoneContainer::kAdded);
      // A successful Remove answers kAdded, the same code as a successful Add. The code means that
      // it was done, not which way.
      EXPECT_EQ(theContainer->GetActiveZone(), &theOlder);
      EXPECT_EQ(theContainer->GetZones(), (std::vector<KDZoneBase*>{&theOlder, &theNewer}));
      // The zones are locals shared by the three rounds, and they outlive the containers made
      // inside the loop.
      theContainer->Clear();
    }
  }
}

TEST_F(KDAreaEffectTest, TheQueriesFindZonesByPlaceAndMode) {
  KDComplexUnit* theSource = MakePlaced(mClass, 3, 3);
  const KDAreaEffectTemplate& theShelter = Template(1, 3, 2, 1.0f);
  const KDAreaEffectTemplate& theMorale = Template(2, 2, 2, 1.0f);
  Spread(theShelter, theSource);
  // The second source stands far from the first. With a radius factor of 1 the two zones do not
  // meet, and each query can find only one of them.
  KDComplexUnit* theOther = MakePlaced(mClass, 30, 30);
  Spread(theMorale, theOther);
  // The first argument is the template kind asked for: 3 is the shelter and 2 the morale zone. The
  // next line passes 0 and finds the shelter too, so 0 does not narrow the search to one kind.
  EXPECT_TRUE(gAEManager.IsProtectedAtTile(3, 3, 3, 1));
  EXPECT_TRUE(gAEManager.IsProtectedAtTile(0, 3, 3, 1));
  EXPECT_FALSE(gAEManager.IsProtectedAtTile(3, 20, 20, 1));
  // Mode 0 finds only protections; mode 1 any effect.
  EXPECT_FALSE(gAEManager.IsProtectedAtTile(2, 30, 30, 1));
  // The same tile and kind that the protection query has just refused. Only the kind of query
  // differs, so the zone is there and was passed over because it protects nobody.
  EXPECT_TRUE(gAEManager.IsAreaEffectActiveAtTile(2, 30, 30, 1));
  // x = 2.5 looks in the cell of tile 3.
  EXPECT_TRUE(gAEManager.IsAreaEffectActiveAt(3, 2.5f, 3.0f, 1, 1, nullptr));
}

// ---- The per-unit containers ----

/// A morale zone that leaves one unit out, as a morale-from-buildings zone
/// leaves out the buildings it counts.
class KDExcludingMorale : public KDZoneMorale {
 public:
  using KDZoneMorale::KDZoneMorale;
  // A null unit is never left out. Without the first test, a null unit would equal an mExcluded
  // that has not been set yet.
  bool ExcludesUnit(const KDComplexUnit* inUnit) const override { return inUnit != nullptr && inUnit == mExcluded; }
  const KDComplexUnit* mExcluded = nullptr;
};

// The zones made here are not registered with the manager, so they act only through the containers
// a test puts them into. The fixture keeps one reference to each and gives it back at the end.
class KDZoneContainerTest : public KDAreaEffectTest {
 protected:
  /// An unregistered zone of a new template of the kind and strength P2.
  KDZoneBase* Zone(int32_t inKind, int32_t inStrength) {
    // The index is taken from the size before the template is added, so the first one gets 1 and
    // no index is used twice within a test that makes its templates this way.
    KDAreaEffectTemplate& theTemplate = Template(static_cast<int32_t>(mTemplates.size()) + 1, inKind, 2, 1.0f);
    theTemplate.mParams[1] = inStrength;
    KDZoneBase* const theZone = gZoneManager.CreateAreaEffectZone(&theTemplate, mSource, 1);
    mZones.push_back(theZone);
    return theZone;
  }
  void SetUp() override {
    KDAreaEffectTest::SetUp();
    mSource = MakePlaced(mClass, 10, 10);
  }
  // The references go back before the base fixture is taken down, while the source the zones were
  // made with is still there. Containers local to a test are gone by then.
  void TearDown() override {
    for (KDZoneBase* theZone : mZones) theZone->Dereference();
    KDAreaEffectTest::TearDown();
  }
  KDComplexUnit* mSource = nullptr;
  std::vector<KDZoneBase*> mZones;
};

TEST_F(KDZoneContainerTest, EachZoneIsHeldOnceAndTheStrongestComesFirst) {
  KDZoneAreaEffectContainer theContainer(1, mSource);
  KDZoneBase* const theWeak = Zone(1, 2);
  KDZoneBase* const theStrong = Zone(1, 5);
  KDZoneBase* const theEqual = Zone(1, 5);
  KDZoneBase* const theAbsent = Zone(1, 9);
  EXPECT_EQ(theContainer.Add(theWeak), KDZoneContainer::kAdded);
  // A second Add of the same zone changes nothing and says so. Held twice, a zone would still be
  // there after one Remove.
  EXPECT_EQ(theContainer.Add(theWeak), KDZoneContainer::kAlreadyHeld);
  EXPECT_EQ(theContainer.GetZones().size(), 1u);
  EXPECT_EQ(theContainer.Add(theStrong), KDZoneContainer::kAdded);
  EXPECT_EQ(theContainer.GetActiveZone(), theStrong);
  // Equal strengths keep the order they came in, on every machine.
  EXPECT_EQ(theContainer.Add(theEqual), KDZoneContainer::kAdded);
  // Of the two zones of strength 5, theStrong was made first and also arrived first, so it stays
  // in front.
  EXPECT_EQ(theContainer.GetZones(), (std::vector<KDZoneBase*>{theStrong, theEqual, theWeak}));
  EXPECT_EQ(theContainer.GetStrongestZone(), theStrong);
  EXPECT_EQ(theContainer.GetActiveStrength(), 5);
  EXPECT_EQ(theContainer.Remove(theAbsent, false), KDZoneContainer::kNotHeld);
  // An area-effect container removes in place even when asked otherwise.
  EXPECT_EQ(theContainer.Remove(theStrong, true), KDZoneContainer::kAdded);
  // Swapping the last zone into the gap would have given {theWeak, theEqual} and made the weakest
  // zone the active one. Moving the rest up keeps the strongest in front.
  EXPECT_EQ(theContainer.GetZones(), (std::vector<KDZoneBase*>{theEqual, theWeak}));
  theContainer.Clear();
  // An empty container answers null and zeros instead of failing, so a caller may ask for the
  // strength without checking for zones first.
  EXPECT_EQ(theContainer.GetActiveZone(), nullptr);
  EXPECT_EQ(theContainer.GetActiveStrength(), 0);
  EXPECT_EQ(theContainer.GetActiveStrengthFactor(), 0.0f);
}

TEST_F(KDZoneContainerTest, APlainContainerKeepsItsZonesInIdOrderWhateverTheRemoval) {
  KDZoneContainer theContainer(1, mSource);
  KDZoneBase* const theA = Zone(1, 1);
  KDZoneBase* const theB = Zone(1, 2);
  KDZoneBase* const theC = Zone(1, 3);
  KDZoneBase* const theD = Zone(1, 4);
  // The arrival order is mixed, and the strengths rise with the ids. Sorted by strength, the list
  // would come out backwards, so only the ids explain the order expected below.
  for (KDZoneBase* theZone : {theC, theA, theD, theB}) EXPECT_EQ(theContainer.Add(theZone), KDZoneContainer::kAdded);
  EXPECT_EQ(theContainer.GetZones(), (std::vector<KDZoneBase*>{theA, theB, theC, theD}));
  // An unordered removal would swap the last zone in: the order stays.
  EXPECT_EQ(theContainer.Remove(theA, true), KDZoneContainer::kAdded);
  // A swap would have given {theD, theB, theC}.
  EXPECT_EQ(theContainer.GetZones(), (std::vector<KDZoneBase*>{theB, theC, theD}));
  EXPECT_EQ(theContainer.Remove(theC, false), KDZoneContainer::kAdded);
  EXPECT_EQ(theContainer.GetZones(), (std::vector<KDZoneBase*>{theB, theD}));
  EXPECT_EQ(theContainer.Remove(theC, true), KDZoneContainer::kNotHeld);
}

// Template kinds 2, 5 and 6 get the morale container, whose kind is 3, while 1, 7, 8 and 9 get the
// general area-effect one, kind 2. A zone that is no area effect gets the plain container.
TEST_F(KDZoneContainerTest, TheContainerKindFollowsTheZone) {
  struct Case {
    int32_t mTemplateKind;
    int32_t mContainerKind;
  };
  for (const Case& theCase : {Case{1, 2}, Case{2, 3}, Case{5, 3}, Case{6, 3}, Case{7, 2}, Case{8, 2}, Case{9, 2}}) {
    KDZoneBase* const theZone = Zone(theCase.mTemplateKind, 1);
    ASSERT_NE(theZone, nullptr) << theCase.mTemplateKind;
    // The factory only looks at the zone to choose the container and does not put the zone in, so
    // the container starts empty. The caller owns it.
    std::unique_ptr<KDZoneContainer> theContainer(KDCreateZoneContainer(theZone, mSource));
    EXPECT_EQ(theContainer->GetContainerKind(), theCase.mContainerKind) << theCase.mTemplateKind;
    EXPECT_EQ(theContainer->GetZoneType(), theZone->GetZoneType());
    EXPECT_TRUE(theContainer->IsEmpty());
  }
  auto* const thePlain = new KDZoneBase(1, KDZoneManager::kKindCamouflage, mSource, nullptr, 1);
  std::unique_ptr<KDZoneContainer> theContainer(KDCreateZoneContainer(thePlain, mSource));
  EXPECT_EQ(theContainer->GetContainerKind(), KDZoneContainer::kKindPlain);
  // The container is let go before the zone it was made for. This zone is not in mZones, so the
  // test gives back its reference itself.
  theContainer.reset();
  thePlain->Dereference();
}

TEST_F(KDZoneContainerTest, AMoraleContainerSkipsTheZonesThatLeaveItsUnitOut) {
  KDAreaEffectTemplate& theStrongTemplate = Template(40, 2, 2, 1.0f);
  theStrongTemplate.mParams[1] = 8;
  // With strength 8 against 3 the excluding zone would win by strength. If it loses, that is
  // because it leaves the unit out.
  auto* const theExcluding = new KDExcludingMorale(90, &theStrongTemplate, mSource, nullptr, 4, 1);
  theExcluding->mExcluded = mSource;
  mZones.push_back(theExcluding);
  KDZoneBase* const theWeak = Zone(2, 3);
  std::unique_ptr<KDZoneContainer> theMade(KDCreateZoneContainer(theExcluding, mSource));
  // A dynamic_cast to a reference throws when the type is wrong, so a container of another kind
  // fails the test here.
  auto& theContainer = dynamic_cast<KDZoneMoraleAreaEffectContainer&>(*theMade);
  theContainer.Add(theExcluding);
  // Alone, the excluding zone is the active one but gives nothing.
  EXPECT_EQ(theContainer.GetActiveZone(), theExcluding);
  // The strength is 0, not the zone's own 8. The strength has to be read along with the active
  // zone, since the zone alone does not tell whether it acts on this unit.
  EXPECT_EQ(theContainer.GetActiveStrength(), 0);
  theContainer.Add(theWeak);
  EXPECT_EQ(theContainer.GetActiveZone(), theWeak);
  EXPECT_EQ(theContainer.GetActiveStrength(), 3);
  EXPECT_EQ(theContainer.GetActiveStrengthFactor(), 3.0f);
  int32_t theValue = -1;
  EXPECT_TRUE(theContainer.ApplyModifier(KDZoneMorale::kCategory, 100, theValue, mSource, true));
  // Level 3 takes three tenths: 100 x 7 / 10 = 70. Had the excluded zone's 8 been used, the result
  // would be 20.
  EXPECT_EQ(theValue, 70);
  EXPECT_TRUE(theContainer.IsActiveForCategory(KDZoneMorale::kCategory));
  // Through every zone: the excluding one leaves the value alone.
  theValue = -1;
  EXPECT_TRUE(theContainer.ApplyModifier(KDZoneMorale::kCategory, 200, theValue, mSource, false));
  EXPECT_EQ(theValue, 140);
  EXPECT_FALSE(theContainer.ApplyModifier(KDZoneEconomy::kCategory, 200, theValue, mSource, false));
  // Any other unit takes the stronger zone's morale.
  KDExcludingMorale theOther(91, &theStrongTemplate, mSource, nullptr, 4, 1);
  // The zone's own strength is still 8. Leaving a unit out is settled in the container for that
  // unit and does not weaken the zone for others.
  EXPECT_EQ(theOther.GetStrength(), 8);
}

// ---- The kinds that act through the containers and the unit ----

TEST_F(KDAreaEffectTest, MoraleFromUnitsRaisesTheLevelTheUnitReads) {
  KDAreaEffectTemplate& theMorale = Template(1, 2, 2, 3.0f);
  theMorale.mParams[1] = 4;
  KDAreaEffectTemplate& theHigher = Template(2, 2, 2, 3.0f);
  theHigher.mParams[1] = 6;
  KDComplexUnit* theHero = MakePlaced(mClass, 10, 10);
  KDComplexUnit* theSoldier = MakePlaced(mClass, 11, 10);
  Spread(theMorale, theHero);
  // The level is already on the unit when Spread returns. No Update is needed, because entering
  // the zone sets it.
  EXPECT_EQ(theSoldier->mMoraleLevel, 4);
  KDComplexUnit* theSecond = MakePlaced(mClass, 12, 10);
  KDZoneBase* const theHigherZone = Spread(theHigher, theSecond);
  // Levels do not add up: 4 and 6 give 6, not 10.
  EXPECT_EQ(theSoldier->mMoraleLevel, 6);
  theSecond->RemoveGeneratedZone(theHigherZone, true, false, false);
  // Losing the higher zone falls back to the one still held, not to zero.
  EXPECT_EQ(theSoldier->mMoraleLevel, 4);
}

TEST_F(KDAreaEffectTest, EconomyScalesTheBaseByTheSourceClassLevel) {
  struct Case {
    float mLevel;
    int32_t mBase;
    int32_t mExpected;
    int32_t mStrength;
  };
  KDComplexUnit* const theSource = MakePlaced(mClass, 10, 10);
  const KDAreaEffectTemplate& theTemplate = Template(1, 7, 2, 1.0f);
  KDZoneBase* const theMade = gZoneManager.CreateAreaEffectZone(&theTemplate, theSource, 1);
  auto* const theZone = dynamic_cast<KDZoneEconomyFromUnits*>(theMade);
  ASSERT_NE(theZone, nullptr);
  // The level is held between 0 and 10 before it is used. So 12 counts as 10 and turns 3 into 30,
  // and -2 counts as 0. At 0.25 the value 2.5 becomes 3, while the strength, ten times the level,
  // drops from 2.5 to 2.
  for (const Case& theCase : {Case{0.0f, 40, 0, 0}, Case{0.25f, 10, 3, 2}, Case{1.5f, 40, 60, 15}, Case{12.0f, 3, 30, 100},
                              Case{-2.0f, 40, 0, 0}}) {
    // The class changes after the zone was made, and the zone follows. It reads the level at every
    // call and keeps no copy.
    mClass->mEconomyLevel = theCase.mLevel;
    int32_t theValue = -1;
    EXPECT_TRUE(theZone->ApplyModifier(KDZoneEconomy::kCategory, theCase.mBase, theValue, nullptr)) << theCase.mLevel;
    EXPECT_EQ(theValue, theCase.mExpected) << theCase.mLevel;
    EXPECT_EQ(theZone->GetStrength(), theCase.mStrength) << theCase.mLevel;
    int32_t theOther = -1;
    EXPECT_FALSE(theZone->ApplyModifier(KDZoneMorale::kCategory, theCase.mBase, theOther, nullptr));
    EXPECT_EQ(theOther, -1);
  }
  theMade->Dereference();
}

TEST_F(KDAreaEffectTest, ManaRefillsThroughTheStrongestZoneUpToTheMaximum) {
  // The value belongs in the row at position 46, so 46 empty records are written before it to
  // bring it to its place.
  KDTestLoadTableText(kkdttWorld, [] {
    std::string theText = "table = DBWorld\n";
    for (int i = 0; i <= 46; ++i) theText += i == 46 ? "[record]\nIntValue = 100\n" : "[record]\n";
    return theText;
  }());
  mOwner->GetClassUpgrade(mClass->mClassID)->mMaxEnergy = 100;
  KDAreaEffectTemplate& theWeak = Template(1, 9, 2, 3.0f);
  theWeak.mParams[1] = 5;
  theWeak.mParams[2] = 1000;
  KDAreaEffectTemplate& theStrong = Template(2, 9, 2, 3.0f);
  theStrong.mParams[1] = 30;
  theStrong.mParams[2] = 1000;
  KDComplexUnit* const theCaster = MakePlaced(mClass, 10, 11);
  theCaster->mSpecialEnergy = 20;
  // As with healing, the weaker zone is spread first and must still give way to the stronger.
  KDZoneBase* const theWeakZone = Spread(theWeak, MakePlaced(mClass, 10, 10));
  KDZoneBase* const theStrongZone = Spread(theStrong, MakePlaced(mClass, 11, 10));
  ASSERT_TRUE(theStrongZone->HoldsUnit(theCaster));
  EXPECT_TRUE(theWeakZone->Update(2000));
  EXPECT_EQ(theCaster->mSpecialEnergy, 20);
  EXPECT_TRUE(theStrongZone->Update(2000));
  // Only the strong zone's 30 is added: 20 + 30 = 50. If both zones acted, it would be 55.
  EXPECT_EQ(theCaster->mSpecialEnergy, 50);
  // Here mParams[2] is the period: 2000 + 1000.
  EXPECT_EQ(theStrongZone->mNextUpdateTime, 3000);
  // Not a period later: nothing.
  theStrongZone->Update(2500);
  EXPECT_EQ(theCaster->mSpecialEnergy, 50);
  theStrongZone->Update(3000);
  theStrongZone->Update(4000);
  // The two updates would give 80 and then 110; the second is cut to the maximum of 100.
  EXPECT_EQ(theCaster->mSpecialEnergy, 100);
  // Full: it stays full.
  theStrongZone->Update(5000);
  EXPECT_EQ(theCaster->mSpecialEnergy, 100);
  // A unit whose class has no mana is let go at the next update.
  mOwner->GetClassUpgrade(mClass->mClassID)->mMaxEnergy = 0;
  theStrongZone->Update(6000);
  EXPECT_FALSE(theStrongZone->HoldsUnit(theCaster));
  // The world table is shared by the whole program, so it is emptied again before other tests read
  // it.
  KDTestLoadTableText(kkdttWorld, "table = DBWorld\n");
}

TEST_F(KDAreaEffectTest, TheFirstWeatherZoneSetsTheFactorUntilTheUnitLeftThemAll) {
  KDAreaEffectTemplate& theDry = Template(1, 10, 2, 3.0f);
  theDry.mFloats[0] = 0.5f;
  KDAreaEffectTemplate& theWet = Template(2, 10, 2, 3.0f);
  theWet.mFloats[0] = 0.8f;
  KDComplexUnit* const theUnit = MakePlaced(mClass, 10, 10);
  KDZoneMeteorology theFirst(1, &theDry, nullptr, nullptr, 2, 1);
  KDZoneMeteorology theSecond(2, &theWet, nullptr, nullptr, 2, 1);
  // These zones are locals. The extra reference keeps a Dereference during the enter and leave
  // calls from bringing the count to zero and deleting an object on the stack.
  theFirst.Reference();
  theSecond.Reference();
  // Enter and leave are called directly. CanAffect refuses this unit, as the last line shows, so
  // filing the zones in the usual way would not bring it in.
  theFirst.OnUnitEnter(theUnit);
  theSecond.OnUnitEnter(theUnit);
  EXPECT_EQ(theUnit->mWeatherFactor, 0.5f);
  theFirst.OnUnitLeave(theUnit);
  // The zone that set the factor has gone, yet 0.5 stays and the second zone's 0.8 is not taken
  // up. Only when the count falls to 0 does the factor return to 1.
  EXPECT_EQ(theUnit->mWeatherFactor, 0.5f);
  EXPECT_EQ(theUnit->mMeteorologyCount, 1);
  theSecond.OnUnitLeave(theUnit);
  EXPECT_EQ(theUnit->mWeatherFactor, 1.0f);
  EXPECT_EQ(theUnit->mMeteorologyCount, 0);
  // Without power 86's unit set the zone acts on nobody.
  EXPECT_FALSE(theFirst.CanAffect(theUnit));
}

TEST_F(KDAreaEffectTest, CloakingCloaksItsMembersWhileInside) {
  KDAreaEffectTemplate& theField = Template(1, 8, 2, 2.0f);
  // Cloaking takes its strength from mParams[0], while morale and healing use mParams[1]. The 3
  // comes back below through the container.
  theField.mParams[0] = 3;
  theField.mRelationCode = 1;
  KDComplexUnit* const theGenerator = MakePlaced(mClass, 10, 10);
  KDComplexUnit* const theInside = MakePlaced(mClass, 11, 10);
  KDComplexUnit* const theEnemy = MakePlaced(mClass, 10, 11, mEnemy);
  KDZoneBase* const theZone = Spread(theField, theGenerator);
  // Being filed is enough to cloak the unit; no Update runs in this test. The enemy stands just as
  // near, so it is the relation that keeps him out.
  EXPECT_NE(theInside->mZoneStateFlags & KDComplexUnit::kZoneStateCloaked, 0);
  EXPECT_EQ(theEnemy->mZoneStateFlags & KDComplexUnit::kZoneStateCloaked, 0);
  const auto* const theContainer = dynamic_cast<const KDZoneAreaEffectContainer*>(theInside->GetZoneContainer(10));
  ASSERT_NE(theContainer, nullptr);
  EXPECT_TRUE(theContainer->IsActiveForCategory(KDZoneCloaking::kCategory));
  int32_t theStrength = -1;
  EXPECT_TRUE(theContainer->ApplyModifier(KDZoneCloaking::kCategory, 0, theStrength, theInside, true));
  EXPECT_EQ(theStrength, 3);
  theGenerator->RemoveGeneratedZone(theZone, true, false, false);
  // The flag is taken away together with the zone, so a cloak does not outlast its generator's
  // field.
  EXPECT_EQ(theInside->mZoneStateFlags & KDComplexUnit::kZoneStateCloaked, 0);
}

TEST_F(KDAreaEffectTest, AZoneOfAlliesTakesInAFormerEnemyAtPeaceAndLetsHimGoAtWar) {
  KDAreaEffectTemplate& theField = Template(1, 8, 2, 2.0f);
  theField.mParams[0] = 3;
  theField.mRelationCode = 2;  // the owner and the players allied with it both ways
  KDComplexUnit* const theGenerator = MakePlaced(mClass, 10, 10);
  KDComplexUnit* const theOther = MakePlaced(mClass, 10, 11, mEnemy);
  // A stance of 1 is war and 0 is peace, and each player keeps his own view of the other. Both
  // sides start at war here.
  mOwner->mStance[2] = 1;
  mEnemy->mStance[1] = 1;
  ASSERT_NE(Spread(theField, theGenerator), nullptr);
  const auto Cloaked = [theOther] { return (theOther->mZoneStateFlags & KDComplexUnit::kZoneStateCloaked) != 0; };
  EXPECT_FALSE(Cloaked());
  // Peace one way is no alliance yet; both ways, the zone takes him in at once.
  mEnemy->SetDiplomaticStance(mOwner, 0, true);
  EXPECT_FALSE(Cloaked());
  mOwner->SetDiplomaticStance(mEnemy, 0, true);
  // No Update runs between the change of stance and this check. The change itself makes the zone
  // look at its members again.
  EXPECT_TRUE(Cloaked());
  // One side is enough to end the alliance, while it takes both to make one.
  mOwner->SetDiplomaticStance(mEnemy, 1, true);
  EXPECT_FALSE(Cloaked());
}

TEST_F(KDAreaEffectTest, DetectionFollowsItsUnitAndRetiresWhenItDies) {
  KDAreaEffectTemplate& theDetection = Template(1, 12, 2, 2.0f);
  // For detection mParams[0] is the period, which gives the next update at 1000 + 500 = 1500.
  theDetection.mParams[0] = 500;
  KDComplexUnit* const theWatcher = MakePlaced(mClass, 10, 10);
  KDComplexUnit* const theNear = MakePlaced(mClass, 11, 10);
  // This unit stands one tile from where the watcher is put later, and far outside the zone until
  // then.
  KDComplexUnit* const theFar = MakePlaced(mClass, 30, 31);
  KDZoneBase* const theZone = Spread(theDetection, theWatcher);
  ASSERT_NE(theZone, nullptr);
  EXPECT_EQ(theZone->mUsesRegionTable, 0);
  EXPECT_EQ(theZone->GetStrength(), 2);
  EXPECT_TRUE(theZone->HoldsUnit(theNear));
  EXPECT_FALSE(theZone->HoldsUnit(theFar));
  // The watcher is carried next to the far unit: the update follows it and
  // looks again where it stands.
  theWatcher->mModelTransformation(3, 0) = 30.0f;
  // Only the transformation is changed and the zone is not told. It finds the new place, takes in
  // the far unit and lets the near one go when it is next updated.
  theWatcher->mModelTransformation(3, 1) = 30.0f;
  EXPECT_TRUE(theZone->Update(1000));
  EXPECT_TRUE(theZone->HoldsUnit(theFar));
  EXPECT_FALSE(theZone->HoldsUnit(theNear));
  EXPECT_EQ(theZone->mNextUpdateTime, 1500);
  theWatcher->mHitPoints = 0;
  // False tells the caller that the zone is finished. It comes with the first update after the
  // watcher's hit points have reached 0, so the zone does not watch on without its unit.
  EXPECT_FALSE(theZone->Update(1500));
}

}  // namespace

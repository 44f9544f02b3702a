// Area effects: the template table, the factory's kinds and shapes, healing
// and morale, and the place queries.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDZoneAreaEffectContainer.h"
#include "kadrel/calamities/KDZoneAreaEffectKinds.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "tests/kadrel/calamities/KDZoneMapFixture.h"

namespace {

namespace L = KDAreaEffectLayout;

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
  const std::vector<KDRecord> theRecords = {Record(0, 0, 0), Record(1, 1, 2), Record(0, 3, 1), Record(3, 14, 1)};
  FSMemoryFile theFile;
  ASSERT_EQ(KDWriteTable(theFile, L::kTable, theRecords), keseOK);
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
  std::vector<uint8_t> theBytes(theFile.GetPosition());
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  ASSERT_EQ(theFile.Read(theBytes.data(), static_cast<uint32_t>(theBytes.size())), keseOK);
  // Cut inside the second record.
  FSMemoryFile theCut(theBytes.data(), 4 + L::kRecordSize + 10);
  KDAEManager theManager(false);
  EXPECT_NE(theManager.LoadTemplates(theCut), keseOK);
  EXPECT_EQ(theManager.GetCount(), 1u);
  EXPECT_EQ(theManager.GetTemplate(1), nullptr);
}

class KDAreaEffectTest : public KDZoneMapFixture {
 protected:
  void SetUp() override {
    KDZoneMapFixture::SetUp();
    mClass->mBaseAreaEffect = 1.0f;
    gSimulationSeam.mGameTime = 1000;
  }
  /// A template that outlives the test's zones.
  KDAreaEffectTemplate& Template(int32_t inID, int32_t inKind, int32_t inShapeKind, float inRadius) {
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
    if (theZone == nullptr) return nullptr;
    gZoneManager.AddZone(theZone, true);
    inSource->AddGeneratedZone(theZone);
    theZone->Dereference();
    return theZone;
  }

  std::deque<KDAreaEffectTemplate> mTemplates;
};

TEST_F(KDAreaEffectTest, KindElevenAndOtherShapesMakeNoZone) {
  KDComplexUnit* theSource = MakePlaced(mClass, 10, 10);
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
  theSource->mModelTransformation(3, 0) = 10.0f;
  theSource->mModelTransformation(3, 1) = 10.0f;
  const KDAreaEffectTemplate& theWhole = Template(1, 2, 1, 2.0f);
  const KDAreaEffectTemplate& theFraction = Template(2, 2, 1, 2.25f);
  KDZoneBase* theZone = gZoneManager.CreateAreaEffectZone(&theWhole, theSource, 1);
  ASSERT_NE(theZone, nullptr);
  EXPECT_EQ(static_cast<KDZoneShape2DRectangleFloat*>(theZone->GetShape())->mMargin, 0);
  EXPECT_EQ(theZone->GetShape()->GetTileBounds(), (KDZoneTileRect{11, 8, 11, 8}));
  theZone->Dereference();
  theZone = gZoneManager.CreateAreaEffectZone(&theFraction, theSource, 1);
  EXPECT_EQ(static_cast<KDZoneShape2DRectangleFloat*>(theZone->GetShape())->mMargin, 1);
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
  KDZoneBase* theWeakZone = Spread(theWeak, theHealerA);
  KDZoneBase* theStrongZone = Spread(theStrong, theHealerB);
  ASSERT_TRUE(theWeakZone->HoldsUnit(theWounded));
  ASSERT_TRUE(theStrongZone->HoldsUnit(theWounded));
  const KDZoneAreaEffectContainer* theContainer = theWounded->GetZoneContainer(1);
  ASSERT_NE(theContainer, nullptr);
  EXPECT_EQ(theContainer->GetZones().front(), theStrongZone);
  const int32_t theMax = theWounded->GetMaxHitPoints();
  theWounded->mHitPoints = theMax - 3;
  // The weak zone is not first: it heals nothing.
  EXPECT_TRUE(theWeakZone->Update(3000));
  EXPECT_EQ(theWounded->mHitPoints, theMax - 3);
  // 2 s at 50 a second would be 100: the maximum holds.
  EXPECT_TRUE(theStrongZone->Update(3000));
  EXPECT_EQ(theWounded->mHitPoints, theMax);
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
  EXPECT_EQ(theWounded->mHitPoints, 6);
}

struct MoraleCase {
  int32_t mTemplateID;
  int32_t mLevel;
  int32_t mBase;
  int32_t mExpected;
};
class KDMoraleModifier : public ::testing::TestWithParam<MoraleCase> {};

TEST_P(KDMoraleModifier, EachLevelTakesATenth) {
  KDAreaEffectTemplate theTemplate;
  theTemplate.mIndex = GetParam().mTemplateID;
  theTemplate.mKind = 2;
  theTemplate.mParams[1] = GetParam().mLevel;
  KDZoneMorale theZone(1, &theTemplate, nullptr, nullptr, 4, 1);
  int32_t theValue = -1;
  EXPECT_TRUE(theZone.ApplyModifier(KDZoneMorale::kCategory, GetParam().mBase, theValue));
  EXPECT_EQ(theValue, GetParam().mExpected);
  int32_t theOther = -1;
  EXPECT_FALSE(theZone.ApplyModifier(2, GetParam().mBase, theOther));
  EXPECT_EQ(theOther, -1);
}

INSTANTIATE_TEST_SUITE_P(Zones, KDMoraleModifier,
                         ::testing::Values(MoraleCase{2, 0, 150, 150}, MoraleCase{2, 10, 150, 0},
                                           MoraleCase{2, 3, 150, 105}, MoraleCase{2, 14, 150, 0},
                                           MoraleCase{49, 10, 150, -1}));

TEST_F(KDAreaEffectTest, TheQueriesFindZonesByPlaceAndMode) {
  KDComplexUnit* theSource = MakePlaced(mClass, 3, 3);
  const KDAreaEffectTemplate& theShelter = Template(1, 3, 2, 1.0f);
  const KDAreaEffectTemplate& theMorale = Template(2, 2, 2, 1.0f);
  Spread(theShelter, theSource);
  KDComplexUnit* theOther = MakePlaced(mClass, 30, 30);
  Spread(theMorale, theOther);
  EXPECT_TRUE(gAEManager.IsProtectedAtTile(3, 3, 3, 1));
  EXPECT_TRUE(gAEManager.IsProtectedAtTile(0, 3, 3, 1));
  EXPECT_FALSE(gAEManager.IsProtectedAtTile(3, 20, 20, 1));
  // Mode 0 finds only protections; mode 1 any effect.
  EXPECT_FALSE(gAEManager.IsProtectedAtTile(2, 30, 30, 1));
  EXPECT_TRUE(gAEManager.IsAreaEffectActiveAtTile(2, 30, 30, 1));
  // x = 2.5 looks in the cell of tile 3.
  EXPECT_TRUE(gAEManager.IsAreaEffectActiveAt(3, 2.5f, 3.0f, 1, 1, nullptr));
}

}  // namespace

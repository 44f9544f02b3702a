// The kind table: which class, base class, movement model and active flag
// each kind code makes.
#include <gtest/gtest.h>

#include <memory>
#include <typeindex>

#include "kadrel/database/KDTableLayout.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClassKinds.h"

namespace {
using M = KDMovementModelType;

// Expected result for one kind code. The exact class and the base are held separately, because
// comparing type identities says nothing about inheritance.
struct KindRow {
  int32_t mKind;
  // A type_index can be copied and compared, which a type_info object does not allow by copy.
  std::type_index mClass;
  bool (*mIsBase)(const KDUnitClass&);
  M mModel;
  bool mActive;
};

// The cast also accepts classes derived from T. Each instantiation is an ordinary function, so its
// address can be stored in the table.
template <class T>
bool IsA(const KDUnitClass& inClass) {
  return dynamic_cast<const T*>(&inClass) != nullptr;
}

// The rows cover codes 0 to 31 without a gap. Two classes serve two codes each: KDUCLand for 5 and
// 15, KDUCBuilding for 2 and 19. The movement model does not follow from the base: 29 and 30
// derive from a land transport but move as buildings, while 21 and 31 derive from a building and
// use the naval and land models. Codes 0 and 1 alone are inactive.
const KindRow kKinds[] = {
    {0, typeid(KDUCAmbient), IsA<KDUnitClass>, M::kNone, false},
    {1, typeid(KDUCResource), IsA<KDUnitClass>, M::kNone, false},
    {2, typeid(KDUCBuilding), IsA<KDUnitClass>, M::kBuilding, true},
    {3, typeid(KDUCAirplane), IsA<KDUnitClass>, M::kAirplane, true},
    {4, typeid(KDUCNaval), IsA<KDUnitClass>, M::kNaval, true},
    {5, typeid(KDUCLand), IsA<KDUnitClass>, M::kLand, true},
    {6, typeid(KDUCLandCitizen), IsA<KDUCBasicCitizen>, M::kLand, true},
    {7, typeid(KDUCHelicopter), IsA<KDUnitClass>, M::kHelicopter, true},
    {8, typeid(KDUCHovercraft), IsA<KDUCLand>, M::kHovercraft, true},
    {9, typeid(KDUCProjectile), IsA<KDUnitClass>, M::kProjectile, true},
    {10, typeid(KDUCSubmergedNaval), IsA<KDUnitClass>, M::kSubmergedNaval, true},
    {11, typeid(KDUCBomb), IsA<KDUCProjectile>, M::kProjectile, true},
    {12, typeid(KDUCMissile), IsA<KDUnitClass>, M::kMissile, true},
    {13, typeid(KDUCLandPriest), IsA<KDUCLand>, M::kLand, true},
    {14, typeid(KDUCNavalPriest), IsA<KDUCNaval>, M::kNaval, true},
    {15, typeid(KDUCLand), IsA<KDUnitClass>, M::kLand, true},
    {16, typeid(KDUCLandTransport), IsA<KDUCTransport>, M::kLand, true},
    {17, typeid(KDUCHelicopterTransport), IsA<KDUCTransport>, M::kHelicopter, true},
    {18, typeid(KDUCNavalTransport), IsA<KDUCTransport>, M::kNaval, true},
    {19, typeid(KDUCBuilding), IsA<KDUnitClass>, M::kBuilding, true},
    {20, typeid(KDUCTorpedo), IsA<KDUCMissile>, M::kMissile, true},
    {21, typeid(KDUCNavalBuilding), IsA<KDUCBuilding>, M::kNaval, true},
    {22, typeid(KDUCNavalCitizen), IsA<KDUCBasicCitizen>, M::kNaval, true},
    {23, typeid(KDUCLandMilitaryHero), IsA<KDUCLand>, M::kLand, true},
    {24, typeid(KDUCMiningBuilding), IsA<KDUCBuilding>, M::kBuilding, true},
    {25, typeid(KDUCGate), IsA<KDUCBuilding>, M::kBuilding, true},
    {26, typeid(KDUCHelicopterPriest), IsA<KDUnitClass>, M::kHelicopter, true},
    {27, typeid(KDUCSeaAnimal), IsA<KDUCSubmergedNaval>, M::kSeaAnimal, true},
    {28, typeid(KDUCAirAnimal), IsA<KDUCAirplane>, M::kAirAnimal, true},
    {29, typeid(KDUCFortress), IsA<KDUCLandTransport>, M::kBuilding, true},
    {30, typeid(KDUCTowerTransport), IsA<KDUCLandTransport>, M::kBuilding, true},
    {31, typeid(KDUCMobileBuilding), IsA<KDUCBuilding>, M::kLand, true},
};

// The kind is written at offset 292 and is also passed to KDMakeUnitClass as an argument; callers
// here use the same number for both.
KDRecord RecordOfKind(int32_t inKind) {
  KDRecord theRecord(1936);
  theRecord.SetInt32(116, 100);
  theRecord.SetInt32(292, inKind);
  theRecord.SetByte(232, 1);
  return theRecord;
}

class KDUnitClassKind : public ::testing::TestWithParam<KindRow> {};

TEST_P(KDUnitClassKind, MakesItsClass) {
  const KindRow& theRow = GetParam();
  KDUnitClass* theClass = KDMakeUnitClass(theRow.mKind, RecordOfKind(theRow.mKind));
  // Stops the case on null, because the following lines dereference the pointer.
  ASSERT_NE(theClass, nullptr);
  // Applied to the object and not the pointer, typeid yields the class it was really made as.
  EXPECT_EQ(std::type_index(typeid(*theClass)), theRow.mClass);
  EXPECT_TRUE(theRow.mIsBase(*theClass));
  EXPECT_EQ(theClass->mMovementModelType, theRow.mModel);
  EXPECT_EQ(theClass->mIsActiveKind != 0, theRow.mActive);
  EXPECT_EQ(theClass->mKind, theRow.mKind);  // 15 and 19 keep their own code
  // A new class comes with one reference that belongs to the caller, and the next line gives it
  // back. The checks before it do not end the test when they fail, so the release is still
  // reached.
  EXPECT_EQ(theClass->GetReferenceCount(), 1);
  theClass->Dereference();
}

INSTANTIATE_TEST_SUITE_P(Codes, KDUnitClassKind, ::testing::ValuesIn(kKinds));

// The values -1 and 32 lie directly beside the valid range 0 to 31. A null result leaves nothing
// to release.
TEST(KDUnitClassKinds, CodesOutsideTheTableMakeNoClass) {
  for (int32_t theKind : {-1, 32, 33, 1000}) {
    EXPECT_EQ(KDMakeUnitClass(theKind, RecordOfKind(theKind)), nullptr) << theKind;
  }
}
}  // namespace

// Zones as the units use them: the generic unit-attribute zone and its
// speed functor, and the template-kind table.
#include <gtest/gtest.h>

#include <cmath>

#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/calamities/KDZGenericUnitAttribute.h"
#include "kadrel/calamities/KDZoneManager.h"

namespace {

// Creates generic unit-attribute zones directly from a template and reads back their strength. The
// template's kind decides whether the zone gets a functor; without one, both strength getters
// return zero. With the speed functor the factor keeps its sign, while the integer strength is the
// rounded magnitude. Each zone is made with new and given up through Dereference, not delete.
struct FunctorCase {
  float mValue;
  int32_t mIntValue;
};
class KDSpeedFunctorValues : public ::testing::TestWithParam<FunctorCase> {};

TEST_P(KDSpeedFunctorValues, RoundTheMagnitudeHalfUp) {
  KDAreaEffectTemplate theTemplate;
  theTemplate.mKind = KDZGenericUnitAttribute::kSpeedTemplateKind;
  theTemplate.mValue = GetParam().mValue;
  auto* theZone = new KDZGenericUnitAttribute(0, &theTemplate, nullptr, nullptr, KDZoneManager::kKindGenericAttribute, 0);
  ASSERT_NE(theZone->mFunctor, nullptr);
  EXPECT_EQ(theZone->GetStrengthFactor(), GetParam().mValue);
  EXPECT_EQ(theZone->GetStrength(), GetParam().mIntValue);
  EXPECT_TRUE(theZone->Update(1000));
  theZone->Dereference();
}

// The sign is dropped before rounding, so -1.5 gives 2. The value 2.5 must give 3, which rounding
// halves to the even number would turn into 2.
INSTANTIATE_TEST_SUITE_P(Zones, KDSpeedFunctorValues,
                         ::testing::Values(FunctorCase{1.5f, 2}, FunctorCase{-1.5f, 2}, FunctorCase{0.49f, 0},
                                           FunctorCase{2.5f, 3}));

TEST(KDZGenericUnitAttribute, OtherTemplateKindsGetNoFunctor) {
  KDAreaEffectTemplate theTemplate;
  theTemplate.mKind = 3;
  theTemplate.mValue = 4.0f;
  auto* theZone = new KDZGenericUnitAttribute(0, &theTemplate, nullptr, nullptr, KDZoneManager::kKindGenericAttribute, 0);
  EXPECT_EQ(theZone->mFunctor, nullptr);
  EXPECT_EQ(theZone->GetStrengthFactor(), 0.0f);
  EXPECT_EQ(theZone->GetStrength(), 0);
  theZone->Dereference();
}

TEST(KDZoneManager, MapsTemplateKindsToZoneKinds) {
  // The index is the template kind and the value its zone kind: template kind 10 gives 2 and 12
  // gives 22. Kinds 0, 11 and 15 give 0.
  const int32_t kExpected[16] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 2, 0, 22, 21, 26, 0};
  for (int32_t k = 0; k < 16; ++k) EXPECT_EQ(KDZoneManager::GetZoneTypeOfTemplateKind(k), kExpected[k]) << k;
}

}  // namespace

// Formation shapes: line columns and rows, stagger, wedges, circles, factory.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kadrel/units/KDComplexUnitFixture.h"
#include "kadrel/units/KDFormation.h"

namespace {
// Checks where formations place their units, slot by slot. MakeUnits creates units of one size,
// and Slots creates a formation, gives it a centre of (10, 20) and a heading, and has it compute
// the slots. The tests then compare positions, facings and unit order with offsets worked out by
// hand. A formation is reference counted, so the smart pointer here gives its reference back
// through Dereference instead of deleting the object.
struct FormationRelease {
  // unique_ptr calls its deleter only for a non-null pointer, so a failed creation needs no check
  // here.
  void operator()(KDFormation* inFormation) const { inFormation->Dereference(); }
};
using FormationRef = std::unique_ptr<KDFormation, FormationRelease>;
}  // namespace

class KDFormationTest : public KDComplexUnitFixture {
 protected:
  std::vector<KDComplexUnit*> MakeUnits(size_t inCount, float inSize) {
    KDUnitClass* theClass = MakeClass(static_cast<int32_t>(700 + mClasses.size()), 1);
    // The size is set on the class, so all units of one call share it; the expected spacings below
    // scale with it.
    theClass->mExtent[0] = inSize;
    std::vector<KDComplexUnit*> theUnits;
    for (size_t i = 0; i < inCount; ++i) theUnits.push_back(MakeUnit(theClass));
    return theUnits;
  }
  std::vector<KDFormationSlot> Slots(int32_t inType, const std::vector<KDComplexUnit*>& inUnits, float inHeading = 0.0f) {
    FormationRef theFormation(KDCreateFormation(inType));
    // Centre and heading have to be set before ComputeSlots, which works them into the positions.
    theFormation->SetCentre(GE3DPoint(10.0f, 20.0f, 0.0f));
    theFormation->SetHeading(inHeading);
    std::vector<KDFormationSlot> theSlots;
    theFormation->ComputeSlots(inUnits, theSlots, false);
    return theSlots;
  }
};

TEST_F(KDFormationTest, ShortLineFillsTheFrontRowFromTheCentreOutThenStartsTheSecondBehindIt) {
  const auto theUnits = MakeUnits(6, 1.0f);
  const auto theSlots = Slots(kkdftShortLine, theUnits);
  ASSERT_EQ(theSlots.size(), 6u);
  // Five columns fill first, alternating left and right. The sixth unit returns to the centre
  // column one unit size back; at heading 0 the line faces +y, so back is -y.
  const float theX[] = {0.0f, -1.0f, 1.0f, -2.0f, 2.0f, 0.0f};
  const float theY[] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(theSlots[i].mPosition.x, 10.0f + theX[i], 1e-5f) << i;
    EXPECT_NEAR(theSlots[i].mPosition.y, 20.0f + theY[i], 1e-5f) << i;
    EXPECT_EQ(theSlots[i].mUnit, theUnits[i]);
  }
}

TEST_F(KDFormationTest, StaggeredLineShiftsTheSecondRowSideways) {
  const auto theUnits = MakeUnits(6, 1.0f);
  const auto theSlots = Slots(kkdftStaggeredLine, theUnits);
  ASSERT_EQ(theSlots.size(), 6u);
  // Slot 5 is the first of the second row: for size 1 it moves 0.75 sideways and 1.5 back, where
  // the short line has 0 and 1.
  EXPECT_NEAR(theSlots[5].mPosition.x, 10.75f, 1e-5f);
  EXPECT_NEAR(theSlots[5].mPosition.y, 20.0f - 1.5f, 1e-5f);
  EXPECT_NEAR(theSlots[0].mPosition.x, 10.0f, 1e-5f);
}

TEST_F(KDFormationTest, LineTurnsWithTheHeading) {
  const auto theUnits = MakeUnits(2, 1.0f);
  // Facing -x: the left of the line (offset -1) lies toward -y.
  const auto theSlots = Slots(kkdftShortLine, theUnits, 1.57079633f);
  ASSERT_EQ(theSlots.size(), 2u);
  // The line runs along (cos h, sin h), which is (0, 1) at a quarter turn, so column offset -1
  // takes slot 1 from (10, 20) to (10, 19).
  EXPECT_NEAR(theSlots[1].mPosition.x, 10.0f, 1e-4f);
  EXPECT_NEAR(theSlots[1].mPosition.y, 19.0f, 1e-4f);
  EXPECT_NEAR(theSlots[1].mFacing, 1.57079633f, 1e-6f);
}

TEST_F(KDFormationTest, LongLineColumnOffsetsAreHalfStepsForAnEvenCount) {
  FormationRef theFormation(KDCreateFormation(kkdftLongLine));
  // The cast is valid only because this type is created as a KDFLine.
  const auto& theOffsets = static_cast<KDFLine*>(theFormation.get())->GetColumnOffsets();
  // Ten columns leave none in the middle, so the first pair stands half a step either side. Halves
  // are exact in float, which allows comparing with EXPECT_EQ.
  const std::vector<float> theExpected{-0.5f, 0.5f, -1.5f, 1.5f, -2.5f, 2.5f, -3.5f, 3.5f, -4.5f, 4.5f};
  EXPECT_EQ(theOffsets, theExpected);
}

TEST_F(KDFormationTest, DeepWedgeHoldsElevenThenStartsASecondWedgeBehindTheApex) {
  const float theSize = 2.0f;
  const auto theUnits = MakeUnits(12, theSize);
  const auto theSlots = Slots(kkdftDeepWedge, theUnits);
  ASSERT_EQ(theSlots.size(), 12u);
  EXPECT_NEAR(theSlots[0].mPosition.x, 10.0f, 1e-5f);
  EXPECT_NEAR(theSlots[0].mPosition.y, 20.0f, 1e-5f);
  // Five pairs on the arms, left before right, each pair one arm further.
  const float theSin = std::sin(0.392699082f) * theSize, theCos = std::cos(0.392699082f) * theSize;
  // Pair p takes slots 2p - 1 and 2p, so five pairs and the apex make eleven. With size 2 the
  // first pair stands about 0.765 to each side and 1.848 back.
  for (int32_t p = 1; p <= 5; ++p) {
    const KDFormationSlot& theLeft = theSlots[static_cast<size_t>(2 * p - 1)];
    const KDFormationSlot& theRight = theSlots[static_cast<size_t>(2 * p)];
    EXPECT_NEAR(theLeft.mPosition.x, 10.0f - p * theSin, 1e-4f) << p;
    EXPECT_NEAR(theRight.mPosition.x, 10.0f + p * theSin, 1e-4f) << p;
    EXPECT_NEAR(theLeft.mPosition.y, 20.0f - p * theCos, 1e-4f) << p;
    EXPECT_NEAR(theRight.mPosition.y, theLeft.mPosition.y, 1e-5f) << p;
  }
  EXPECT_NEAR(theSlots[11].mPosition.x, 10.0f, 1e-4f);
  // 2.4142 is the cotangent of the 22.5 degree half opening. Times size 2 this puts the second
  // apex at y = 15.17, between the arms of the first wedge and level with a point between its
  // second and third pairs.
  EXPECT_NEAR(theSlots[11].mPosition.y, 20.0f - 2.4142f * theSize, 1e-3f);
}

TEST_F(KDFormationTest, ShallowWedgeDepthIsTheCotangentOfHalfItsOpening) {
  FormationRef theFormation(KDCreateFormation(kkdftShallowWedge));
  // 1.1918 is the cotangent of 40 degrees, half of an 80 degree opening.
  EXPECT_NEAR(static_cast<KDFWedge*>(theFormation.get())->GetBlockDepth(), 1.1918f, 1e-3f);
}

TEST_F(KDFormationTest, CircleOfOneStandsAtTheCentreFacingZero) {
  const auto theUnits = MakeUnits(1, 1.0f);
  // The heading of 2 must leave no trace: a lone unit gets facing 0.
  const auto theSlots = Slots(kkdftOutwardCircle, theUnits, 2.0f);
  ASSERT_EQ(theSlots.size(), 1u);
  EXPECT_EQ(theSlots[0].mPosition.x, 10.0f);
  EXPECT_EQ(theSlots[0].mPosition.y, 20.0f);
  EXPECT_EQ(theSlots[0].mFacing, 0.0f);
}

TEST_F(KDFormationTest, ThreeSmallUnitsInACircleStandAtTheMinimumRadius120DegreesApart) {
  const auto theUnits = MakeUnits(3, 0.2f);
  const auto theSlots = Slots(kkdftInwardCircle, theUnits);
  ASSERT_EQ(theSlots.size(), 3u);
  // Placed from the last unit to the first.
  EXPECT_EQ(theSlots[0].mUnit, theUnits[2]);
  std::vector<float> theAngles;
  for (const KDFormationSlot& theSlot : theSlots) {
    const float theDX = theSlot.mPosition.x - 10.0f, theDY = theSlot.mPosition.y - 20.0f;
    // Three widths of 0.2 would fit round a ring of radius 0.6 / 6.283, about 0.095, so the 0.5
    // found here is the lower limit.
    EXPECT_NEAR(std::sqrt(theDX * theDX + theDY * theDY), 0.5f, 1e-4f);
    theAngles.push_back(std::atan2(theDY, theDX));
    // Inward: the facing points at the centre.
    const float theFacingX = -std::sin(theSlot.mFacing), theFacingY = std::cos(theSlot.mFacing);
    // The facing has length 1 and the offset from the centre 0.5, so their dot product is -0.5
    // only when they are opposite; facing outward would give +0.5.
    EXPECT_NEAR(theFacingX * theDX + theFacingY * theDY, -0.5f, 1e-3f);
  }
  for (size_t i = 0; i < 3; ++i) {
    float theDifference = std::fabs(theAngles[i] - theAngles[(i + 1) % 3]);
    // atan2 answers within -pi to pi, so neighbours 120 degrees apart can differ by 4.189; taking
    // that from a full turn gives 2.094 again.
    if (theDifference > 3.14159265f) theDifference = 6.28318531f - theDifference;
    EXPECT_NEAR(theDifference, 2.0943951f, 1e-3f);
  }
}

TEST(KDCreateFormation, MakesEachTypeAndNothingOutsideTheTable) {
  for (int32_t theType = kkdftShortLine; theType <= kkdftOutwardCircle; ++theType) {
    FormationRef theFormation(KDCreateFormation(theType));
    // This must stop the test on null, since the next line calls through the pointer.
    ASSERT_NE(theFormation, nullptr) << theType;
    EXPECT_EQ(theFormation->GetType(), theType);
  }
  // The results are not held because null carries no reference to give back.
  for (int32_t theType : {-1, 8, 9}) EXPECT_EQ(KDCreateFormation(theType), nullptr) << theType;
}

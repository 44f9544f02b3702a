// Record motion (tree size, falls) and the depth and technique orders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/ge/GETechnique.h"
#include "rts/graphics/RTSRecordMotion.h"
#include "rts/graphics/RTSUnitDepthSorter.h"
#include "rts/graphics/RTSUnitParameters.h"
#include "rts/graphics/RTSUnitTechniqueSorter.h"

namespace {

constexpr float kPi = 3.14159265f;

// Works from the model's y axis in the matrix. For a heading h its first two entries are -sin h
// and cos h, and pitching about that axis leaves them alone, so the heading can be read even at a
// pitch of 90 degrees. The result lies between -pi and pi.
float Heading(const RTSUnitParameters& inRecord) {
  const UMMatrix& theMatrix = inRecord.mTransformation.GetMatrix();
  return std::atan2(-theMatrix(0, 1), theMatrix(1, 1));
}
/// The angle the model's x axis rises out of the ground plane.
float Pitch(const RTSUnitParameters& inRecord) {
  const UMMatrix& theMatrix = inRecord.mTransformation.GetMatrix();
  // asin takes only -1 to 1, so the matrix must carry no scale. The result stays within a quarter
  // turn either way.
  return -std::asin(theMatrix(2, 0));
}

// Places the tree at height 2 so that the tests can see a motion lower it. inSecond is the heading
// a fall starts from, inHeading the one it ends at.
RTSUnitParameters Tree(int32_t inID, uint32_t inMotion, uint32_t inElapsed, float inHeading, float inSecond) {
  RTSUnitParameters theRecord;
  theRecord.mLook.mTree = true;
  theRecord.mUnitID = inID;
  theRecord.mMotion = inMotion;
  theRecord.mElapsedTime = inElapsed;
  theRecord.mSecondAngle = inSecond;
  theRecord.mTransformation.Set(GE3DPoint(5, 6, 2), inHeading, 0, 0);
  return theRecord;
}

struct SizeCase {
  int32_t mID;
  float mFactor;
};
class RTSTreeSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RTSTreeSize, TreesVaryByTheirId) {
  RTSUnitParameters theRecord = Tree(GetParam().mID, 0, 0, 0.3f, 0);
  // A start scale other than 1 shows that the factor multiplies the record's scale and does not
  // replace it.
  theRecord.mScale = 2.0f;
  RTSApplyRecordMotion(theRecord, true);
  EXPECT_FLOAT_EQ(theRecord.mScale, 2.0f * GetParam().mFactor);
  EXPECT_NEAR(Heading(theRecord), 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ(theRecord.mTransformation.GetPosition().z, 2.0f);
}
// The cases fit 1 + 0.025 * (id mod 11): 10 gives 1.25, 11 gives 1.0, 12 gives 1.025, and 21
// matches 10 again.
INSTANTIATE_TEST_SUITE_P(Ids, RTSTreeSize,
                         ::testing::Values(SizeCase{10, 1.25f}, SizeCase{11, 1.0f}, SizeCase{12, 1.025f},
                                           SizeCase{21, 1.25f}));

struct FallCase {
  uint32_t mElapsed;
  float mPitch;
  float mHeading;
};
class RTSTreeFall : public ::testing::TestWithParam<FallCase> {};

TEST_P(RTSTreeFall, TurnsFromTheSecondAngleToItsOwnHeading) {
  // Id 11 has a size factor of 1, so only the fall changes the record.
  RTSUnitParameters theRecord = Tree(11, krtsMotionFalling, GetParam().mElapsed, 0.5f, 1.5f);
  RTSApplyRecordMotion(theRecord, true);
  EXPECT_NEAR(Pitch(theRecord), GetParam().mPitch, 1e-4f);
  EXPECT_NEAR(Heading(theRecord), GetParam().mHeading, 1e-4f);
}
// The heading moves evenly, from 1.5 through 1.0 at half time to 0.5. The pitch fits a quarter
// turn times the cube of the time left: at 3000 of 6000 that is pi/2 * 1/8 = pi/16.
INSTANTIATE_TEST_SUITE_P(Times, RTSTreeFall,
                         ::testing::Values(FallCase{0, kPi / 2, 1.5f}, FallCase{3000, kPi / 16, 1.0f},
                                           FallCase{6000, 0.0f, 0.5f},
                                           // A record past the fall's end lies flat, never below.
                                           FallCase{9000, 0.0f, 0.5f}));

TEST(RTSRecordMotion, ImagesKeepTreesUprightAndUnitsFadeIn) {
  RTSUnitParameters theTree = Tree(11, krtsMotionRising, 0, 0.0f, 1.0f);
  // With false the motion is not applied, so pitch and height stay as Tree set them. With true,
  // the same record starts one unit lower.
  RTSApplyRecordMotion(theTree, false);
  EXPECT_NEAR(Pitch(theTree), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(theTree.mTransformation.GetPosition().z, 2.0f);
  RTSUnitParameters theRising = Tree(11, krtsMotionRising, 0, 0.0f, 1.0f);
  RTSApplyRecordMotion(theRising, true);
  EXPECT_FLOAT_EQ(theRising.mTransformation.GetPosition().z, 1.0f);

  RTSUnitParameters theUnit;
  theUnit.mMotion = krtsMotionFadeIn;
  theUnit.mElapsedTime = 250;
  theUnit.mDuration = 1000;
  RTSApplyRecordMotion(theUnit, true);
  // The opacity is the elapsed share of the duration: 250 / 1000 = 0.25.
  EXPECT_FLOAT_EQ(theUnit.mOpacity, 0.25f);
  theUnit.mOpacity = 0.8f;
  // A duration of 0 must not be divided by; the opacity then keeps the value it had.
  theUnit.mDuration = 0;
  RTSApplyRecordMotion(theUnit, true);
  EXPECT_FLOAT_EQ(theUnit.mOpacity, 0.8f);
}

struct BucketCase {
  float mDepth;
  uint32_t mBucket;
};
class RTSDepthBucket : public ::testing::TestWithParam<BucketCase> {};

// With 128 buckets the depth is scaled by 127 and rounded, so 0.5 gives 63.5 and lands in 64.
// Negative, too large, infinite and NaN depths share the last bucket, so each record still gets a
// valid index.
TEST_P(RTSDepthBucket, RoundsHalvesUpAndSendsTheRestToTheLast) {
  EXPECT_EQ(RTSUnitDepthSorter::GetBucket(GetParam().mDepth, 128), GetParam().mBucket);
}
INSTANTIATE_TEST_SUITE_P(
    Depths, RTSDepthBucket,
    ::testing::Values(BucketCase{0.0f, 0}, BucketCase{0.5f, 64}, BucketCase{1.0f, 127}, BucketCase{2.0f, 127},
                      BucketCase{-0.01f, 127}, BucketCase{std::numeric_limits<float>::infinity(), 127},
                      BucketCase{std::numeric_limits<float>::quiet_NaN(), 127}));

TEST(RTSUnitDepthSorter, NearFirstAndNewestFirstWithinABucket) {
  RTSUnitParameters theRecords[6];
  RTSUnitDepthSorter theSorter(128);
  // Records 0 and 3 share a depth, and 3 was inserted later, so it comes out ahead of 0.
  const float theDepths[6] = {0.5f, 0.1f, 0.9f, 0.5f, 0.3f, 0.7f};
  for (int i = 0; i < 6; ++i) theSorter.Insert(&theRecords[i], theDepths[i]);
  const std::vector<const RTSUnitParameters*> theExpected = {&theRecords[1], &theRecords[4], &theRecords[3],
                                                             &theRecords[0], &theRecords[5], &theRecords[2]};
  EXPECT_EQ(theSorter.GetRecords(), theExpected);
  // The same count keeps the records; clearing gives every node back.
  const uint32_t theTaken = gSorterNodePool.GetInUseCount();
  theSorter.SetBucketCount(128);
  EXPECT_EQ(theSorter.GetRecords(), theExpected);
  theSorter.Clear();
  EXPECT_TRUE(theSorter.GetEmpty());
  EXPECT_EQ(theSorter.GetFirst(), nullptr);
  EXPECT_EQ(gSorterNodePool.GetInUseCount(), theTaken - 6);
}

TEST(RTSUnitDepthSorter, StaysOrderedOnARandomWalk) {
  RTSUnitParameters theRecords[200];
  // With 200 records in 16 buckets many have to share one, which puts the order within a bucket to
  // the test.
  RTSUnitDepthSorter theSorter(16);
  uint32_t theSeed = 7;
  std::vector<float> theDepth(200);
  for (int i = 0; i < 200; ++i) {
    // A fixed seed and unsigned wrap-around give the same sequence on each run. The shift drops
    // the low bits, which vary least in such a generator, and 0 to 999 over 999 covers both ends
    // of the range.
    theSeed = theSeed * 1103515245u + 12345u;
    theDepth[i] = static_cast<float>((theSeed >> 8) % 1000) / 999.0f;
    theSorter.Insert(&theRecords[i], theDepth[i]);
  }
  const std::vector<const RTSUnitParameters*> theOrder = theSorter.GetRecords();
  ASSERT_EQ(theOrder.size(), 200u);
  for (size_t i = 1; i < theOrder.size(); ++i) {
    // The records lie in one array, so the pointer difference is the index of the record's depth.
    const uint32_t theBefore = RTSUnitDepthSorter::GetBucket(theDepth[theOrder[i - 1] - theRecords], 16);
    const uint32_t theAfter = RTSUnitDepthSorter::GetBucket(theDepth[theOrder[i] - theRecords], 16);
    ASSERT_LE(theBefore, theAfter);
    // Records were inserted in array order, so a higher address means a newer record, and newer
    // ones come first.
    if (theBefore == theAfter) ASSERT_GT(theOrder[i - 1], theOrder[i]);
  }
}

TEST(RTSUnitTechniqueSorter, SortsPerTechniqueAndRemembersItsFrame) {
  RTSUnitTechniqueSorter theSorter;
  theSorter.SetBucketCount(128);
  RTSUnitParameters theA, theB, theC;
  GETechnique theTree(77, 25), theOutside(12, 25);
  theSorter.Insert(&theA, &theTree, 0.2f, 40);
  theSorter.Insert(&theB, &theOutside, 0.2f, 41);
  theSorter.Insert(&theC, &theTree, 0.1f, 42);
  EXPECT_EQ(theSorter.GetSorter(77).GetRecords(), (std::vector<const RTSUnitParameters*>{&theC, &theA}));
  // Technique 12 has its records filed under sorter 64, apart from those of technique 77.
  EXPECT_EQ(theSorter.GetSorter(64).GetRecords(), std::vector<const RTSUnitParameters*>{&theB});
  // The last use is the frame number passed with the latest insert.
  EXPECT_EQ(theSorter.GetLastUse(), 42u);
  theSorter.SetBucketCount(128);
  EXPECT_EQ(theSorter.GetSorter(77).GetRecords().size(), 2u);
  // Unlike setting the same bucket count again, a reset drops the records and also returns the
  // last use to 0.
  theSorter.Reset();
  EXPECT_TRUE(theSorter.GetEmpty());
  EXPECT_EQ(theSorter.GetLastUse(), 0u);
  EXPECT_TRUE(theSorter.GetSorter(77).GetRecords().empty());
}

}  // namespace

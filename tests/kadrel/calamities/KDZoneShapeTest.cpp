// Zone shapes: tile and float bounds, point tests, covered tiles on a move
// and the saved record of each kind.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/calamities/KDZoneShape.h"

namespace {

// Builds zone shapes from a centre and half extents, then compares what they report with values
// worked out by hand. The factory makes kinds 1 to 3, and the tests that loop over them hold each
// kind to the same rules for Move and for saving. A descriptor fixes the tile and float bounds,
// Move lists the tiles gained since the former position, and Save with KDRestoreZoneShape must
// bring back an equal shape. Tile bounds are inclusive at both ends, which most of the expected
// numbers depend on.
KDZoneShapeDescriptor Descriptor(float inX, float inY, float inHalfWidth, float inHalfHeight) {
  KDZoneShapeDescriptor theDescriptor;
  theDescriptor.mX = inX;
  theDescriptor.mY = inY;
  theDescriptor.mHalfWidth = inHalfWidth;
  theDescriptor.mHalfHeight = inHalfHeight;
  return theDescriptor;
}

struct RectangleCase {
  float mLeft, mRight;   ///< the exact x edges; y spans the same values
  int32_t mMargin;
  int32_t mTileLeft, mTileRight;
};
class KDZoneRectangleBounds : public ::testing::TestWithParam<RectangleCase> {};

TEST_P(KDZoneRectangleBounds, TileBoundsFollowTheEdges) {
  const RectangleCase& theCase = GetParam();
  KDZoneShape2DRectangleFloat theShape;
  // The margin is in place before the descriptor sets the edges, because the expected tile bounds
  // include it.
  theShape.mMargin = theCase.mMargin;
  const float theCentre = (theCase.mLeft + theCase.mRight) * 0.5f;
  const float theHalf = (theCase.mRight - theCase.mLeft) * 0.5f;
  // One centre and one half extent serve both axes, so the bottom and top tiles must equal the
  // left and right ones.
  ASSERT_TRUE(theShape.SetFromDescriptor(Descriptor(theCentre, theCentre, theHalf, theHalf)));
  EXPECT_EQ(theShape.GetTileBounds().mLeft, theCase.mTileLeft);
  EXPECT_EQ(theShape.GetTileBounds().mRight, theCase.mTileRight);
  EXPECT_EQ(theShape.GetTileBounds().mBottom, theCase.mTileLeft);
  EXPECT_EQ(theShape.GetTileBounds().mTop, theCase.mTileRight);
  // The float bounds hold the tile bounds' tiles whole.
  EXPECT_LE(theShape.GetFloatBounds().mLeft, static_cast<float>(theCase.mTileLeft));
  // The comparison is strict because mTileRight is an inclusive index: tile 4 starts at 4.0, so an
  // edge at exactly 4.0 would leave it out.
  EXPECT_GT(theShape.GetFloatBounds().mRight, static_cast<float>(theCase.mTileRight));
}

// A right edge on a tile border does not take in the next tile: 2.0 to 5.0 gives tiles 2..4, while
// 2.3 to 5.3 gives 2..5. A margin of 1 widens 2..4 to 1..5. From 0.5 the margin would reach tile
// -1, so the left stops at 0. A rectangle without width still covers the tile it lies on.
INSTANTIATE_TEST_SUITE_P(Shapes, KDZoneRectangleBounds,
                         ::testing::Values(RectangleCase{2.0f, 5.0f, 0, 2, 4}, RectangleCase{2.3f, 5.3f, 0, 2, 5},
                                           RectangleCase{2.0f, 5.0f, 1, 1, 5}, RectangleCase{0.5f, 3.0f, 1, 0, 3},
                                           RectangleCase{4.0f, 4.0f, 0, 4, 4}));

TEST(KDZoneShape2DCircleFloat, BoundsStopAtTheMapEdge) {
  KDZoneShape2DCircleFloat theShape;
  // The exact edges are 1 - 3 = -2 and 2 - 3 = -1 on the low side, both held at 0. On the high
  // side they are 1 + 3 = 4 and 2 + 3 = 5, and the bounds reach one tile further, to 5 and 6.
  ASSERT_TRUE(theShape.SetFromDescriptor(Descriptor(1.0f, 2.0f, 3.0f, 3.0f)));
  const KDZoneFloatRect& theBounds = theShape.GetFloatBounds();
  EXPECT_EQ(theBounds.mLeft, 0.0f);
  EXPECT_EQ(theBounds.mBottom, 0.0f);
  EXPECT_EQ(theBounds.mRight, 5.0f);
  EXPECT_EQ(theBounds.mTop, 6.0f);
  EXPECT_EQ(theShape.GetTileBounds(), (KDZoneTileRect{6, 0, 5, 0}));
  // The point lies exactly 3 from the centre, so this fixes the rim as inside.
  EXPECT_TRUE(theShape.ContainsPoint(4.0f, 2.0f));
  EXPECT_FALSE(theShape.ContainsPoint(4.1f, 2.0f));
}

TEST(KDZoneShape2DCircleLong, TestsOnWholeTiles) {
  KDZoneShape2DCircleLong theShape;
  // Centre and radius are both cut to whole numbers, 10.9 to 10 and 2.9 to 2, so tile 12 is the
  // last one inside along x and 13 is out.
  ASSERT_TRUE(theShape.SetFromDescriptor(Descriptor(10.9f, 10.9f, 2.9f, 2.9f)));
  EXPECT_EQ(theShape.mCentreX, 10);
  EXPECT_EQ(theShape.mRadius, 2);
  EXPECT_TRUE(theShape.ContainsPoint(12.9f, 10.5f));  // truncated to (12, 10)
  EXPECT_FALSE(theShape.ContainsTile(13, 10));
  // A margin beyond the radius leaves only the centre.
  EXPECT_TRUE(theShape.ContainsTileWithMargin(10, 10, 5));
  // The reduced radius has to stop at zero. If 2 - 5 = -3 were simply squared, the limit would be
  // 9 and this tile, at squared distance 1, would count as inside.
  EXPECT_FALSE(theShape.ContainsTileWithMargin(11, 10, 5));
}

TEST(KDZoneShape2DCircleFloat, AMarginBeyondTheRadiusLeavesOnlyTheCentre) {
  KDZoneShape2DCircleFloat theShape;
  theShape.SetFromDescriptor(Descriptor(8.0f, 8.0f, 1.0f, 1.0f));
  EXPECT_TRUE(theShape.ContainsPointWithMargin(8.0f, 8.0f, 2.0f));
  // Here 1 - 2 = -1 would square to 1 and let in a point 0.01 from the centre.
  EXPECT_FALSE(theShape.ContainsPointWithMargin(8.01f, 8.0f, 2.0f));
}

TEST(KDZoneShape, AMoveToTheSameDescriptorListsNothing) {
  for (int32_t theKind = 1; theKind <= 3; ++theKind) {
    const KDZoneShapeDescriptor theDescriptor = Descriptor(10.0f, 10.0f, 2.0f, 2.0f);
    std::unique_ptr<KDZoneShapeBase> theShape = KDCreateZoneShapeFromDescriptor(theKind, theDescriptor);
    ASSERT_NE(theShape, nullptr);
    std::vector<KDZoneCell> theCells;
    // Move returns false when the descriptor changes nothing, and the caller's list must then stay
    // as it was.
    EXPECT_FALSE(theShape->Move(theDescriptor, &theCells, true)) << theKind;
    EXPECT_TRUE(theCells.empty()) << theKind;
  }
}

TEST(KDZoneShape, ADisjointMoveListsEveryCoveredTile) {
  for (int32_t theKind = 1; theKind <= 3; ++theKind) {
    std::unique_ptr<KDZoneShapeBase> theShape =
        KDCreateZoneShapeFromDescriptor(theKind, Descriptor(5.0f, 5.0f, 2.0f, 2.0f));
    std::vector<KDZoneCell> theCells;
    ASSERT_TRUE(theShape->Move(Descriptor(30.0f, 30.0f, 2.0f, 2.0f), &theCells, true)) << theKind;
    std::vector<KDZoneCell> theCovered;
    theShape->ListCoveredCells(theCovered);
    // The old and new places share no tile, so the newly covered tiles are all the covered ones.
    // Comparing the vectors also requires the same order.
    EXPECT_EQ(theCells, theCovered) << theKind;
    ASSERT_FALSE(theCells.empty());
    for (const KDZoneCell& theCell : theCells) {
      // The point is moved 0.01 inside the tile's low corner for shapes that test exact positions.
      // The tile test is the alternative, so passing either one is enough.
      EXPECT_TRUE(theShape->ContainsPoint(static_cast<float>(theCell.mX) + 0.01f, static_cast<float>(theCell.mY) + 0.01f) ||
                  theShape->ContainsTile(theCell.mX, theCell.mY));
    }
  }
}

TEST(KDZoneShape, AnOverlappingMoveListsOnlyTheNewStrip) {
  KDZoneShape2DRectangleFloat theShape;
  theShape.mMargin = 0;
  theShape.SetFromDescriptor(Descriptor(5.0f, 5.0f, 2.0f, 2.0f));  // tiles 3..6
  std::vector<KDZoneCell> theCells;
  ASSERT_TRUE(theShape.Move(Descriptor(6.0f, 5.0f, 2.0f, 2.0f), &theCells, true));  // x tiles 4..7
  // The rows stay at 3..6 while the columns go from 3..6 to 4..7, so the gain is column 7 in four
  // rows.
  ASSERT_EQ(theCells.size(), 4u);
  for (const KDZoneCell& theCell : theCells) EXPECT_EQ(theCell.mX, 7);
  EXPECT_TRUE(std::is_sorted(theCells.begin(), theCells.end()));
}

TEST(KDListNewlyCoveredCells, SortsAndDropsRepeats) {
  std::vector<KDZoneCell> theCells = {{9, 9}, {1, 1}};
  // The first rectangle is the new one and the second the old; both start with the top tile and
  // have the right tile third. Row 2 is gained for x 0 and 1. The cells already in the list are
  // kept and sorted in with the new ones, (1, 1) included, although the old rectangle covered it.
  KDListNewlyCoveredCells({2, 0, 1, 0}, {1, 0, 1, 0}, theCells, true);
  EXPECT_EQ(theCells, (std::vector<KDZoneCell>{{0, 2}, {1, 1}, {1, 2}, {9, 9}}));
}

TEST(KDZoneShape, KindsOutsideOneToThreeMakeNoShape) {
  EXPECT_EQ(KDCreateZoneShape(0), nullptr);
  EXPECT_EQ(KDCreateZoneShape(4), nullptr);
  FSMemoryFile theFile;
  ASSERT_EQ(theFile.Write(int32_t{4}), keseOK);
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  // Starts as success, so the error code checked below must come from the restore itself.
  ESResult theResult = keseOK;
  EXPECT_EQ(KDRestoreZoneShape(2, 25, theFile, theResult), nullptr);
  EXPECT_EQ(theResult, keseCorruptData);
}

class KDZoneShapeRecord : public ::testing::TestWithParam<int32_t> {};

TEST_P(KDZoneShapeRecord, RoundTripsAndRefusesTruncation) {
  std::unique_ptr<KDZoneShapeBase> theShape =
      KDCreateZoneShapeFromDescriptor(GetParam(), Descriptor(7.25f, 9.5f, 3.5f, 2.25f));
  // As in a zone's record: the kind code, then the shape's own record,
  // which begins with it again.
  FSMemoryFile theFile;
  ASSERT_EQ(theFile.Write(GetParam()), keseOK);
  ASSERT_EQ(theShape->Save(2, 25, theFile), keseOK);
  const uint32_t theSize = theFile.GetPosition();
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  // Starts as a failure, so a restore that forgot to report success would be noticed.
  ESResult theResult = keseFailed;
  std::unique_ptr<KDZoneShapeBase> theCopy = KDRestoreZoneShape(2, 25, theFile, theResult);
  ASSERT_EQ(theResult, keseOK);
  ASSERT_NE(theCopy, nullptr);
  // Restoring must consume exactly what was written, or whatever follows the shape in a larger
  // record would be read from the wrong place.
  EXPECT_EQ(theFile.GetPosition(), theSize);
  EXPECT_EQ(theCopy->GetKind(), GetParam());
  EXPECT_EQ(theCopy->GetTileBounds(), theShape->GetTileBounds());
  EXPECT_EQ(theCopy->GetFloatBounds(), theShape->GetFloatBounds());
  // The grid runs past the descriptor's extents, 3.75 to 10.75 in x and 7.25 to 11.75 in y, so
  // points inside and outside are both compared.
  for (float x = 2.0f; x < 12.0f; x += 0.5f) {
    for (float y = 5.0f; y < 14.0f; y += 0.5f) EXPECT_EQ(theCopy->ContainsPoint(x, y), theShape->ContainsPoint(x, y));
  }
  FSMemoryFile theSecond;
  ASSERT_EQ(theCopy->Save(2, 25, theSecond), keseOK);
  // The second file lacks the leading kind code that the test wrote itself, an int32_t of 4 bytes.
  ASSERT_EQ(theSecond.GetPosition() + 4, theSize);
  // Every cut record fails.
  std::vector<uint8_t> theBytes(theSize);
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  ASSERT_EQ(theFile.Read(theBytes.data(), theSize), keseOK);
  // The cuts run from an empty file up to one byte short of the whole record.
  for (uint32_t theCut = 0; theCut < theSize; ++theCut) {
    FSMemoryFile theCutFile(theBytes.data(), theCut);
    EXPECT_EQ(KDRestoreZoneShape(2, 25, theCutFile, theResult), nullptr) << theCut;
    EXPECT_NE(theResult, keseOK);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, KDZoneShapeRecord, ::testing::Values(1, 2, 3));

}  // namespace

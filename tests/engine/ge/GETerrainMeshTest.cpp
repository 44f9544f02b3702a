// The terrain mesh: grid shape, ground heights, line intersection, closest
// tile, view counts and terrain bytes, and its saved block; the geometry
// value types' save and load.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GETerrainMesh.h"
#include "engine/ge/GETextureSet.h"
#include "engine/ge/GETypes.h"

namespace {

TEST(GETerrainMesh, FlatMeshShape) {
  GETerrainMesh theMesh;
  ASSERT_EQ(theMesh.CreateFlatMesh(48, 48, 0.5f), keseOK);
  EXPECT_EQ(theMesh.GetVerticesPerSide(), 48);
  EXPECT_EQ(theMesh.GetNumberOfValidTiles(), 47u * 47u);
  EXPECT_TRUE(theMesh.GetIsValidTile(46, 46));
  EXPECT_FALSE(theMesh.GetIsValidTile(47, 0));  // the last column has no tile
  EXPECT_TRUE(theMesh.GetIsEdgeTile(0, 10));
  EXPECT_TRUE(theMesh.GetIsEdgeTile(46, 10));
  EXPECT_FALSE(theMesh.GetIsEdgeTile(45, 10));
  EXPECT_FLOAT_EQ(theMesh.GetZ(20, 20), 0.5f);
  EXPECT_EQ(theMesh.CreateFlatMesh(1, 48, 0.0f), keseOutOfRange);
  EXPECT_EQ(theMesh.CreateFlatMesh(GETerrainMesh::kMaxVerticesPerSide + 1, 4, 0.0f), keseOutOfRange);
}

TEST(GETerrainMesh, GroundHeightFollowsTheTileTriangles) {
  GETerrainMesh theMesh;
  ASSERT_EQ(theMesh.CreateFlatMesh(8, 8, 0.0f), keseOK);
  theMesh.SetZ(3, 3, 2.0f);
  struct Case {
    float mX, mY, mZ;
  };
  for (const Case& theCase : {Case{3.0f, 3.0f, 2.0f}, Case{2.5f, 3.0f, 1.0f}, Case{3.0f, 3.5f, 1.0f},
                              Case{2.0f, 2.0f, 0.0f}, Case{-5.0f, 3.0f, 0.0f}}) {
    EXPECT_FLOAT_EQ(theMesh.GetMeshZ(theCase.mX, theCase.mY), theCase.mZ) << theCase.mX << ", " << theCase.mY;
  }
}

TEST(GETerrainMesh, LineMeetsTheGroundAtItsFirstCrossing) {
  GETerrainMesh theMesh;
  ASSERT_EQ(theMesh.CreateFlatMesh(16, 16, 1.0f), keseOK);
  GE3DPoint thePoint;
  float theT = 0.0f;
  ASSERT_TRUE(theMesh.Intersects(GELine({5.0f, 5.0f, 11.0f}, {5.0f, 5.0f, -9.0f}), thePoint, theT));
  EXPECT_NEAR(theT, 0.5f, 1e-4f);
  EXPECT_NEAR(thePoint.z, 1.0f, 1e-3f);
  // A slanted line over a raised vertex hits the bump before the floor.
  theMesh.SetZ(8, 5, 6.0f);
  ASSERT_TRUE(theMesh.Intersects(GELine({2.0f, 5.0f, 5.0f}, {14.0f, 5.0f, 5.0f}), thePoint, theT));
  EXPECT_GT(thePoint.x, 7.0f);
  EXPECT_LT(thePoint.x, 8.0f);
  // Entirely off the mesh, or above it: no hit.
  EXPECT_FALSE(theMesh.Intersects(GELine({-9.0f, -9.0f, 5.0f}, {-9.0f, -9.0f, -5.0f}), thePoint, theT));
  EXPECT_FALSE(theMesh.Intersects(GELine({2.0f, 2.0f, 9.0f}, {12.0f, 2.0f, 9.0f}), thePoint, theT));
}

TEST(GETerrainMesh, ClosestTileIsClampedToValidTiles) {
  GETerrainMesh theMesh;
  ASSERT_EQ(theMesh.CreateFlatMesh(10, 10, 0.0f), keseOK);
  struct Case {
    GE3DPoint mPoint;
    int32_t mColumn, mRow;
  };
  for (const Case& theCase : {Case{{3.4f, 3.6f, 0}, 3, 4}, Case{{-7.0f, 2.0f, 0}, 0, 2}, Case{{50.0f, 50.0f, 0}, 8, 8},
                              Case{{8.6f, 0.0f, 0}, 8, 0}}) {
    int32_t theColumn = -1;
    int32_t theRow = -1;
    ASSERT_TRUE(theMesh.GetClosestTile(theCase.mPoint, theColumn, theRow));
    EXPECT_EQ(theColumn, theCase.mColumn);
    EXPECT_EQ(theRow, theCase.mRow);
  }
}

TEST(GETerrainMesh, ViewCountsAndTerrainBytes) {
  GETerrainMesh theMesh;
  ASSERT_EQ(theMesh.CreateFlatMesh(6, 6, 0.0f), keseOK);
  theMesh.SetTextureSet(2, 2, 5, false);
  EXPECT_EQ(theMesh.GetTerrainByte(2, 2, 0), 0);  // not drawn yet
  EXPECT_EQ(theMesh.GetTerrainByte(2, 2), 5);     // the game reads the real terrain
  theMesh.ReferenceVertex(2, 2);
  EXPECT_EQ(theMesh.GetViewCount(2, 2), 2);
  EXPECT_EQ(theMesh.GetTerrainByte(2, 2, 0), 5);  // seen: the drawing catches up
  theMesh.DereferenceVertex(2, 2);
  theMesh.DereferenceVertex(2, 2);
  EXPECT_EQ(theMesh.GetViewCount(2, 2), 1);  // explored stays explored
  GETextureSet::SetTextureFormat(theMesh, 1, 1);
  EXPECT_EQ(theMesh.GetTextureFormatByte(1, 1), 1u << 7);  // only the lower-right neighbour differs
}

// A vertex that comes into view shows its real terrain, and the blends of
// it and its neighbours follow at once: a mesh read again computes them
// from the shown terrain, and a game saved again after a load must write
// the blends it had.
TEST(GETerrainMesh, AVertexThatComesIntoViewBringsTheBlendsAroundItUpToDate) {
  GETerrainMesh theMesh;
  ASSERT_EQ(theMesh.CreateFlatMesh(6, 6, 0.0f), keseOK);
  theMesh.SetTextureSet(2, 2, 5, false);
  EXPECT_EQ(theMesh.GetTextureFormatByte(2, 2), 0u);  // unseen: the shown terrain did not change
  theMesh.ReferenceVertex(2, 2);
  EXPECT_EQ(theMesh.GetTextureFormatByte(2, 2), 0xFFu);    // every neighbour shows other terrain
  EXPECT_EQ(theMesh.GetTextureFormatByte(1, 1), 1u << 7);  // its lower-right neighbour differs
  EXPECT_EQ(theMesh.GetTextureFormatByte(3, 3), 1u << 0);  // its upper-left neighbour differs
  EXPECT_EQ(theMesh.GetTextureFormatByte(4, 4), 0u);       // out of reach
  // Seen again with nothing new to show, the blends stay as they are.
  theMesh.SetTextureFormatByte(1, 1, 0);
  theMesh.ReferenceVertex(2, 2);
  EXPECT_EQ(theMesh.GetTextureFormatByte(1, 1), 0u);
}

TEST(GETerrainMesh, SavedBlockRoundTripAndDamage) {
  GETerrainMesh theMesh;
  ASSERT_EQ(theMesh.CreateFlatMesh(12, 12, 0.25f), keseOK);
  theMesh.SetZ(4, 5, -1.5f);
  theMesh.ComputeVertexNormal(4, 4);
  theMesh.SetTextureSet(7, 3, 9, true);
  theMesh.SetViewCount(1, 1, 3);
  FSMemoryFile theFile;
  ASSERT_EQ(theMesh.Save(theFile), keseOK);

  GETerrainMesh theCopy;
  theFile.Rewind();
  ASSERT_EQ(theCopy.Load(2, 25, theFile), keseOK);
  FSMemoryFile theAgain;
  ASSERT_EQ(theCopy.Save(theAgain), keseOK);
  EXPECT_EQ(theAgain.GetBytes(), theFile.GetBytes());
  EXPECT_FALSE(theCopy.GetShoreLines().empty());  // the dip below 0 has a shore

  // Cut anywhere, the load fails and leaves the mesh as it was.
  for (const uint32_t theLength : {0u, 8u, 19u, 100u, theFile.GetLength() - 1}) {
    FSMemoryFile theCut(theFile.GetData(), theLength);
    GETerrainMesh theTarget;
    ASSERT_EQ(theTarget.CreateFlatMesh(4, 4, 7.0f), keseOK);
    EXPECT_NE(theTarget.Load(2, 25, theCut), keseOK) << theLength;
    EXPECT_EQ(theTarget.GetVerticesPerSide(), 4);
    EXPECT_FLOAT_EQ(theTarget.GetZ(0, 0), 7.0f);
  }
}

TEST(GETypes, SaveLoadRoundTrip) {
  struct Case {
    const char* mName;
    std::function<ESResult(FSBasicFile&)> mSave;
    std::function<bool(FSBasicFile&)> mLoadMatches;
    uint32_t mBytes;
  };
  const GE3DPoint thePoint(1.5f, -2.0f, 3.25f);
  const GEVector theVector(0.0f, 1.0f, -1.0f);
  const GE2DPoint the2D(7.0f, 8.5f);
  const GERectangle theRectangle{-1, 2, 30, 40};
  const GEColor theColor{0.1f, 0.2f, 0.3f, 0.4f};
  const Case theCases[] = {
      {"point", [&](FSBasicFile& f) { return thePoint.Save(f); },
       [&](FSBasicFile& f) { GE3DPoint p; return p.Load(f) == keseOK && p == thePoint; }, 12},
      {"vector", [&](FSBasicFile& f) { return theVector.Save(f); },
       [&](FSBasicFile& f) { GEVector v; return v.Load(f) == keseOK && v == theVector; }, 12},
      {"2d point", [&](FSBasicFile& f) { return the2D.Save(f); },
       [&](FSBasicFile& f) { GE2DPoint p; return p.Load(f) == keseOK && p == the2D; }, 8},
      {"rectangle", [&](FSBasicFile& f) { return theRectangle.Save(f); },
       [&](FSBasicFile& f) { GERectangle r; return r.Load(f) == keseOK && r == theRectangle; }, 16},
      {"colour", [&](FSBasicFile& f) { return theColor.Save(f); },
       [&](FSBasicFile& f) { GEColor c; return c.Load(f) == keseOK && c == theColor; }, 16},
  };
  for (const Case& theCase : theCases) {
    FSMemoryFile theFile;
    ASSERT_EQ(theCase.mSave(theFile), keseOK) << theCase.mName;
    EXPECT_EQ(theFile.GetLength(), theCase.mBytes) << theCase.mName;
    theFile.Rewind();
    EXPECT_TRUE(theCase.mLoadMatches(theFile)) << theCase.mName;
    FSMemoryFile theShort(theFile.GetData(), theCase.mBytes - 1);
    EXPECT_FALSE(theCase.mLoadMatches(theShort)) << theCase.mName;
  }
  // A failed load leaves the value untouched.
  GE3DPoint theTarget(9.0f, 9.0f, 9.0f);
  FSMemoryFile theShort(&thePoint, 8);
  EXPECT_NE(theTarget.Load(theShort), keseOK);
  EXPECT_EQ(theTarget, GE3DPoint(9.0f, 9.0f, 9.0f));
}

TEST(GETypes, ColourChannelsBecomeBytesForEveryFloat) {
  const std::pair<float, uint32_t> kCases[] = {
      {0.0f, 0},    {0.5f, 128},  {1.0f, 255}, {-0.1f, 0}, {1.5f, 255},
      {std::numeric_limits<float>::infinity(), 255}, {-std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& [theValue, theByte] : kCases) EXPECT_EQ(GEColor::ChannelToByte(theValue), theByte) << theValue;
}

}  // namespace

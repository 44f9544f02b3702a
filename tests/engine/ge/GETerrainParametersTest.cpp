// The terrain copy the techniques draw: heights, drawn terrain and sight
// taken from the mesh, and the palette colours by texture set.
#include <gtest/gtest.h>

#include "engine/ge/GETerrainMesh.h"
#include "engine/ge/GETerrainParameters.h"

namespace {

// Builds a 4 × 4 mesh with a few marked vertices, which the tests capture into GETerrainParameters
// and compare with the snapshot. Heights, texture sets and sight are flat arrays with one entry
// per vertex. The last test reads the palette and needs no mesh.
GETerrainMesh MakeMesh() {
  GETerrainMesh theMesh;
  // EXPECT is used because ASSERT returns without a value and so cannot be used in a function that
  // returns a mesh.
  EXPECT_EQ(theMesh.CreateFlatMesh(4, 4, 0.0f), keseOK);
  theMesh.SetZ(1, 2, 2.5f);
  theMesh.SetZ(3, 3, -1.0f);
  theMesh.SetViewCount(0, 0, 0);
  theMesh.SetViewCount(1, 0, 1);
  theMesh.SetViewCount(2, 0, 2);
  // A count well above 2 shows that sight is reduced to classes and not copied.
  theMesh.SetViewCount(3, 0, 7);
  theMesh.SetTextureSet(2, 1, 3, true);
  return theMesh;
}

TEST(GETerrainParametersCapture, CopiesHeightsDrawnTerrainAndSightClasses) {
  const GETerrainMesh theMesh = MakeMesh();
  GETerrainParameters theParameters;
  theParameters.CaptureTerrain(theMesh, false);
  const GETerrainSnapshot& theTerrain = theParameters.GetTerrain();
  ASSERT_EQ(theTerrain.mSide, 4);
  ASSERT_EQ(theTerrain.mHeights.size(), 16u);
  // The index is column + row × side: vertex (1, 2) is entry 1 + 2 × 4 = 9.
  EXPECT_FLOAT_EQ(theTerrain.mHeights[1 + 2 * 4], 2.5f);
  EXPECT_FLOAT_EQ(theTerrain.mHeights[3 + 3 * 4], -1.0f);
  EXPECT_EQ(theTerrain.mSets[2 + 1 * 4], 3);
  EXPECT_EQ(theTerrain.mSets[0], 0);
  // Unexplored, explored, seen by one, seen by several.
  EXPECT_EQ(theTerrain.mSight[0], 0);
  EXPECT_EQ(theTerrain.mSight[1], 1);
  EXPECT_EQ(theTerrain.mSight[2], 2);
  EXPECT_EQ(theTerrain.mSight[3], 2);
}

TEST(GETerrainParametersCapture, ShowingEverythingMarksEveryVertexSeenAndClearingEmpties) {
  const GETerrainMesh theMesh = MakeMesh();
  GETerrainParameters theParameters;
  theParameters.CaptureTerrain(theMesh, true);
  // With the flag set, the stored view counts are ignored: vertex (0, 0) has a count of 0 and
  // still reads 2.
  for (uint8_t theSight : theParameters.GetTerrain().mSight) EXPECT_EQ(theSight, 2);
  theParameters.ClearTerrain();
  EXPECT_EQ(theParameters.GetTerrain().mSide, 0);
  EXPECT_TRUE(theParameters.GetTerrain().mHeights.empty());
}

TEST(GETerrainParametersCapture, SetColoursComeFromThePaletteAndGreyPastIt) {
  GETerrainParameters theParameters;
  theParameters.mSetColors = {GEColor{0.2f, 0.5f, 0.1f, 1.0f}, GEColor{0.9f, 0.8f, 0.5f, 1.0f}};
  EXPECT_EQ(theParameters.GetSetColor(1), (GEColor{0.9f, 0.8f, 0.5f, 1.0f}));
  // The palette has entries 0 and 1, so 2 is the first index past its end and gives opaque
  // mid-grey.
  EXPECT_EQ(theParameters.GetSetColor(2), (GEColor{0.5f, 0.5f, 0.5f, 1.0f}));
}

}  // namespace

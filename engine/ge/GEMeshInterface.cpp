// Visible terrain rows from the viewport.
#include "engine/ge/GEMeshInterface.h"

#include <algorithm>
#include <cstring>

#include "engine/ge/GETerrainMesh.h"
#include "engine/ge/GEViewport.h"

// Works out which terrain tiles a viewport shows by projecting the mesh's vertices to pixels and
// collecting, row by row, the span and height range of tiles with a corner in view.
// UpdateVisibleTerrain does this when the camera or view differs from the last call, or when
// forced, and stores rows, bounding rectangle and water flag together for the getters. The
// interface keeps a reference to the mesh, which must outlive it.
GEMeshInterface* GEMeshInterface::CreateInterface(const GETerrainMesh& inMesh, float inWaterLevel) {
  return new GEMeshInterface(inMesh, inWaterLevel);
}

bool GEMeshInterface::UpdateVisibleTerrain(const GEViewport& inViewport, uint32_t /*inScreen*/, bool inForce) {
  const UMMatrix& theCamera = inViewport.GetWorldToCamera();
  const GERectangle& theView = inViewport.GetViewRectangle();
  // The camera is compared byte for byte. Ground heights are not part of the test, so a change of
  // the mesh alone needs inForce to be seen.
  if (!inForce && mComputed && std::memcmp(&theCamera, &mLastCamera, sizeof(UMMatrix)) == 0 && theView == mLastView) {
    return false;
  }
  mComputed = true;
  mLastCamera = theCamera;
  mLastView = theView;
  const float theLeft = static_cast<float>(theView.mLeft) - kMargin;
  const float theRight = static_cast<float>(theView.mRight) + kMargin;
  const float theTop = static_cast<float>(theView.mTop) - kMargin;
  const float theBottom = static_cast<float>(theView.mBottom) + kMargin;
  // A corner that ConvertWorldToPixel cannot project counts as not shown.
  const auto Shows = [&](int32_t inColumn, int32_t inRow) {
    GE2DPoint thePixel;
    const GE3DPoint theCorner(static_cast<float>(inColumn), static_cast<float>(inRow), mMesh.GetZ(inColumn, inRow));
    return inViewport.ConvertWorldToPixel(theCorner, thePixel) && thePixel.x >= theLeft && thePixel.x <= theRight &&
           thePixel.y >= theTop && thePixel.y <= theBottom;
  };
  std::vector<GEVisibleRow> theRows;
  GERectangle theRectangle{0, 0, -1, -1};
  bool theWater = false;
  const int32_t theSide = mMesh.GetVerticesPerSide();
  // Each vertex is projected once; a tile shows when any corner does.
  std::vector<uint8_t> theAbove(static_cast<size_t>(std::max(theSide, 0)), 0);
  std::vector<uint8_t> theBelow(theAbove.size(), 0);
  for (int32_t x = 0; x < theSide; ++x) theAbove[static_cast<size_t>(x)] = Shows(x, 0);
  for (int32_t theRow = 0; theRow + 1 < theSide; ++theRow) {
    for (int32_t x = 0; x < theSide; ++x) theBelow[static_cast<size_t>(x)] = Shows(x, theRow + 1);
    GEVisibleRow theVisible{theRow, -1, -1, 0.0f, 0.0f};
    for (int32_t x = 0; x + 1 < theSide; ++x) {
      if (!mMesh.GetIsValidTile(x, theRow)) continue;
      const size_t i = static_cast<size_t>(x);
      if ((theAbove[i] | theAbove[i + 1] | theBelow[i] | theBelow[i + 1]) == 0) continue;
      const float theHeights[4] = {mMesh.GetZ(x, theRow), mMesh.GetZ(x + 1, theRow), mMesh.GetZ(x, theRow + 1),
                                   mMesh.GetZ(x + 1, theRow + 1)};
      const auto [theLow, theHigh] = std::minmax_element(std::begin(theHeights), std::end(theHeights));
      // The first visible tile seeds the range, so the zeros theVisible starts with never enter
      // it.
      if (theVisible.mFirst < 0) {
        theVisible.mFirst = x;
        theVisible.mLow = *theLow;
        theVisible.mHigh = *theHigh;
      }
      // Tiles between first and last may be hidden: visible tiles 3 and 7 alone give the span 3 to
      // 7, with heights from those two.
      theVisible.mLast = x;
      theVisible.mLow = std::min(theVisible.mLow, *theLow);
      theVisible.mHigh = std::max(theVisible.mHigh, *theHigh);
      // Strictly below: ground exactly at the water level shows no water.
      if (*theLow < mWaterLevel) theWater = true;
    }
    if (theVisible.mFirst >= 0) {
      // The first row found replaces the empty rectangle, whose 0 and -1 would otherwise spoil the
      // minimum and maximum.
      if (theRows.empty()) theRectangle = GERectangle{theVisible.mFirst, theRow, theVisible.mLast, theRow};
      theRectangle.mLeft = std::min(theRectangle.mLeft, theVisible.mFirst);
      theRectangle.mRight = std::max(theRectangle.mRight, theVisible.mLast);
      theRectangle.mBottom = theRow;
      theRows.push_back(theVisible);
    }
    // This row's lower vertices are the next row's upper ones.
    theAbove.swap(theBelow);
  }
  // Compared before the swap, while mRows still holds the last answer.
  const bool theChanged = theRows != mRows || !(theRectangle == mRectangle) || theWater != mWaterVisible;
  mRows.swap(theRows);
  mRectangle = theRectangle;
  mWaterVisible = theWater;
  return theChanged;
}

// Pictures over interface rectangles: the triangles' corners and texture
// coordinates, and the one draw per picture in its texture.
#include <gtest/gtest.h>

#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GEVertexBuffer.h"
#include "engine/ui/UIPictureDrawing.h"

TEST(UIPictureDrawing, TrianglesCoverTheRectangleWithTheChosenPartOfTheTexture) {
  GETexture* theTexture = new GETexture(UWideString("t"), GETextureDescription{}, {});
  UIPictureDrawing::Picture thePicture;
  thePicture.mTexture = theTexture;
  thePicture.mRectangle = UIRectangle{10.0f, 20.0f, 30.0f, 40.0f};
  // Mirrored left to right: u runs from 0.5 back to 0.25.
  thePicture.mU0 = 0.5f;
  thePicture.mU1 = 0.25f;
  thePicture.mV0 = 0.0f;
  thePicture.mV1 = 1.0f;
  thePicture.mColour = UIColour{1.0f, 0.0f, 0.0f, 0.5f};
  // Two triangles of three corners each, sharing the diagonal from top left (10, 20) to bottom
  // right (40, 60). The right and bottom edges are left plus width and top plus height: 10 + 30 =
  // 40 and 20 + 40 = 60.
  GEEffectVertex theVertices[6];
  UIPictureDrawing::MakeVertices(thePicture, theVertices);
  const struct {
    float mX, mY, mU, mV;
  } theCorners[6] = {{10, 20, 0.5f, 0}, {40, 20, 0.25f, 0}, {40, 60, 0.25f, 1},
                     {10, 20, 0.5f, 0}, {40, 60, 0.25f, 1}, {10, 60, 0.5f, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(theVertices[i].mX, theCorners[i].mX) << i;
    EXPECT_FLOAT_EQ(theVertices[i].mY, theCorners[i].mY) << i;
    EXPECT_FLOAT_EQ(theVertices[i].mU, theCorners[i].mU) << i;
    EXPECT_FLOAT_EQ(theVertices[i].mV, theCorners[i].mV) << i;
    // Alpha sits in the top byte, then red, green and blue. 0.5 of 255 is 127.5, which rounds up
    // to 0x80; a conversion that cut it off would give 0x7F.
    EXPECT_EQ(theVertices[i].mColor, 0x80FF0000u) << i;
  }

  {
    UIPictureDrawing theDrawing(800.0f, 600.0f);
    theDrawing.Add(thePicture);
    theDrawing.Add(thePicture);
    // One reference is the test's own from `new`, and each Add takes one more. The plain Picture
    // holds none, so the count returns to 1 once the drawing is gone.
    EXPECT_EQ(theTexture->GetReferenceCount(), 3);
    GERecordingRasterizer theRasterizer;
    theDrawing.Draw(theRasterizer, 0);
    EXPECT_EQ(theRasterizer.CountCalls("DrawVertexBuffer 16 0 2 textured"), 1u);
    // The second picture starts at vertex 6, straight after the first one's six.
    EXPECT_EQ(theRasterizer.CountCalls("DrawVertexBuffer 16 6 2 textured"), 1u);
  }
  EXPECT_EQ(theTexture->GetReferenceCount(), 1);
  theTexture->Dereference();
}

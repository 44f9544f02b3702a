// Preparing and drawing an effect instance: its render kind, orientation
// and geometry size, the detail factor from its size on screen, the two
// kinds of ground decal, and the hand-over of sprites, quads and decal
// vertices to the manager's batches (models are drawn directly).
#include <algorithm>
#include <cmath>

#include "engine/ge/GE3DPlane.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GEVertexBuffer.h"
#include "engine/um/UMFastMath.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstance.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/graphics/RTSEffectRandom.h"

namespace {

// The phase of the camera shake runs through this angle over one life; since cos(π/2 − x) is sin
// x, that makes one and a half sine swings.
constexpr float kThreePi = 9.424778f;
/// Decals float this far above the ground they lie on.
constexpr float kDecalLift = 0.01f;

// Mixes linearly, alpha included: inC 0 gives inStart, 1 gives inEnd. inC is not clamped here, so
// a curve value beyond 0 to 1 extrapolates.
GEColor Interpolated(const GEColor& inStart, const GEColor& inEnd, float inC) {
  return GEColor{(1.0f - inC) * inStart.mRed + inC * inEnd.mRed, (1.0f - inC) * inStart.mGreen + inC * inEnd.mGreen,
                 (1.0f - inC) * inStart.mBlue + inC * inEnd.mBlue, (1.0f - inC) * inStart.mAlpha + inC * inEnd.mAlpha};
}

UMMatrix OrientationMatrix(float inYaw, float inPitch, float inRoll) {
  GETransformation theTurn;
  theTurn.SetFastOrientationYPR(inYaw, inPitch, inRoll);
  return theTurn.GetMatrix();
}

}  // namespace

// The tests run in order of precedence: a minimap effect stays kind 5 even if it also has a decal
// mode or a model. Sprites and models split by height, so a sprite at z −0.5 is kind 3 and one at
// z 0 is kind 4. A definition whose model is not available counts as a sprite, and Draw makes the
// same test, so kind and geometry agree.
int32_t RTSEffectInstance::GetRenderKind() const {
  const RTSEffect& theDef = *mDefinition;
  if (theDef.mMinimapMode != 0) return 5;
  if (theDef.mDecalMode != 0) return theDef.mDecalMode == 2 || theDef.mDecalMode == 4 ? 1 : 0;
  if (theDef.mHasModel != 0 && GetModel() != nullptr) return mPosition.z < 0.0f ? 6 : 7;
  return mPosition.z < 0.0f ? 3 : 4;
}

// With a depth of 0 the shake in PrepareDraw has no fall-off: any positive mShakeRadiusSquared
// lets the full strength through. A subclass with a camera has to override this to get distance.
float RTSEffectInstance::GetSortDepth(int32_t) const { return 0.0f; }

// Has to run before Draw, which reads the life fraction, transformation, prepared position, frames
// and decal left here. Everything drawn is derived again on each call except a terrain decal,
// which is kept until mDecalValid is cleared.
int RTSEffectInstance::PrepareDraw(uint32_t& outPrimitives, uint32_t& outVertices) {
  outPrimitives = outVertices = 0;
  const RTSEffect& theDef = *mDefinition;
  int theResult = 0;
  if (mSkipped || mDelay > 0.0f || theDef.mVisible == 0) {
    theResult = kRTSEffectNothingToDraw;
  } else {
    // Draw uses these copies, so a sprite or model is drawn at the position and frame it was
    // prepared with even if the instance advances in between.
    mPreparedPosition = mPosition;
    mPreparedFrame = mFrame;
    mPreparedFrameBlend = mFrameBlend;
    // Time mode 1 takes the fraction from the manager's clock instead of the accumulated age. With
    // a lifetime of 2000, an end at 10000 and the clock at 9500, it is (2000 − 500) / 2000 = 0.75.
    // An end time of −1 counts from the start instead, so the fraction can grow past 1.
    if (theDef.mTimeMode != 1) {
      mLifeFraction = mAge / mLifetime;
    } else {
      const float theNow = mManager != nullptr ? static_cast<float>(mManager->GetClock()) : 0.0f;
      mLifeFraction = mEndTime == -1 ? (theNow - static_cast<float>(mStartTime)) / mLifetime
                                     : (mLifetime - (static_cast<float>(mEndTime) - theNow)) / mLifetime;
    }
    // Must come before the decal work below, because ComputeDecalFrame reads the roll from
    // mOrientation.
    mOrientation.mRoll = mSpinAngle;
    // The depth is compared with a squared radius, so GetSortDepth(8) has to answer a squared
    // distance. The swing fades with both distance and age: at depth 0 and life fraction 1/6 the
    // cosine is 1 and the shake is 5/6 of mShakeStrength; at 1/2 the cosine is −1 and it is −1/2
    // of it.
    if (mShakeStrength != 0.0f) {
      const float theDepth = GetSortDepth(8);
      if (theDepth < mShakeRadiusSquared) {
        AddCameraShake(UMFastCosFullFunction(kRTSEffectHalfPi - kThreePi * mLifeFraction) *
                       (1.0f - theDepth / mShakeRadiusSquared) * (1.0f - mLifeFraction) * mShakeStrength);
      }
    }
    // Facing 2 takes its whole orientation from the camera in Draw, so mTransformation is not
    // needed for it.
    if (theDef.mFacing != 2) {
      switch (theDef.mOrientationMode) {
        case 0:
          break;
        case 1:
          GetUnitTransformation(0, mTransformation);
          break;
        case 2: {
          float theYaw = 0.0f, thePitch = 0.0f;
          GetAnglesToUnit(1, mPreparedPosition, theYaw, thePitch);
          mTransformation.SetFastOrientationYPR(theYaw, thePitch, 0.0f);
          break;
        }
        case 3:
          // Turning the identity leaves just the turn itself, which Draw then multiplies with the
          // instance's own angles.
          TransformByOrientationMode(mPreparedPosition, GETransformation(), mTransformation);
          break;
        default:
          GetUnitTransformation(1, mTransformation);
          break;
      }
    }
    // One quad as two separate triangles. Models report the same counts although they are drawn
    // directly; the numbers there merely say that something is to be drawn.
    if (theDef.mDecalMode == 0) {
      outPrimitives = 2;
      outVertices = 6;
    } else {
      // Tile decals follow the moving position and are worked out anew on each call. A terrain
      // decal is clipped geometry and costly to make, so it is rebuilt just when marked invalid.
      if (theDef.mTileDecal != 0) {
        PrepareTileDecal();
      } else if (!mDecalValid) {
        BuildTerrainDecal();
      }
      outPrimitives = mDecal.mPrimitiveCount;
      outVertices = mDecal.mVertexCount;
      if (outPrimitives == 0 || outVertices == 0) theResult = kRTSEffectNothingToDraw;
    }
  }
  mUpdateNext = true;
  return theResult;
}

float RTSEffectInstance::ComputeDetailFactor() const {
  if (!IsFiniteEmitter()) return 1.0f;
  const float theSize = mDefinition->mVisible != 0 ? mSize.mStart : 0.5f;
  const float theCoverage = std::clamp(GetScreenCoverage(GetViewport(), mPosition, theSize), 0.0005f, 0.0125f);
  return (theCoverage - 0.0005f) / 0.012f * 0.75f + 0.25f;
}

// Moves half the size to either side along the camera's x axis, so the width is measured parallel
// to the screen whatever way the camera looks. A normalized width of 0.5 with a half width of 320
// gives 160 pixels. If the two ends come out swapped, the answer is the full screen width.
float RTSEffectInstance::GetProjectedSize(const RTSEffectCamera& inCamera, const GE3DPoint& inPoint,
                                          float inSize) const {
  const GE3DPoint theInView = inCamera.mViewport.ConvertWorldToCamera(inPoint);
  GE3DPoint theLeftPoint = theInView;
  theLeftPoint.x -= inSize * 0.5f;
  const float theLeft = inCamera.mViewport.ConvertCameraToNormalized(theLeftPoint).x;
  GE3DPoint theRightPoint = theInView;
  theRightPoint.x = theInView.x + inSize * 0.5f;
  const float theRight = inCamera.mViewport.ConvertCameraToNormalized(theRightPoint).x;
  const float theWidth = theRight - theLeft;
  return theWidth >= 0.0f ? theWidth * inCamera.mHalfWidth : 2.0f * inCamera.mHalfWidth;
}

// Treats the size as a square and caps it at the screen's area. With half extents of 320 and 240
// the screen is 307200 pixels, so a projected size of 160 covers 25600 / 307200, about 0.083. A
// screen without area answers 1, which avoids the division by zero.
float RTSEffectInstance::GetScreenCoverage(const RTSEffectCamera& inCamera, const GE3DPoint& inPoint,
                                           float inSize) const {
  const float theSize = GetProjectedSize(inCamera, inPoint, inSize);
  const float theScreen = 4.0f * inCamera.mHalfWidth * inCamera.mHalfHeight;
  return theScreen > 0.0f ? std::min(theSize * theSize, theScreen) / theScreen : 1.0f;
}

// Both ends are inclusive. Point 10.2 with radius 1 gives floor(9.2) = 9 to floor(11.7) = 11.
// Floor, unlike a plain cast, also rounds down below zero, so −0.5 lands in tile −1.
void RTSEffectInstance::GetTileRange(const GE3DPoint& inPoint, float inRadius, int32_t& outX0, int32_t& outY0,
                                     int32_t& outX1, int32_t& outY1) const {
  outX0 = static_cast<int32_t>(std::floor(inPoint.x - inRadius));
  outY0 = static_cast<int32_t>(std::floor(inPoint.y - inRadius));
  outX1 = static_cast<int32_t>(std::floor(inPoint.x + inRadius + 0.5f));
  outY1 = static_cast<int32_t>(std::floor(inPoint.y + inRadius + 0.5f));
}

// Needs the axes set by ComputeDecalFrame. The centre maps to 0.5, 0.5; with a scale of 1 / (2 ×
// half size), a point one half size along the right axis maps to 1. Both axes are level, so height
// has no effect.
void RTSEffectInstance::GetDecalTextureCoordinates(const GE3DPoint& inCentre, const GE3DPoint& inPoint,
                                                   float inScale, float& outU, float& outV) const {
  const UMVector3 theOffset = GEAsUM(inPoint) - GEAsUM(inCentre);
  outU = UMVec3Dot(theOffset, mDecal.mRightAxis) * inScale + 0.5f;
  outV = UMVec3Dot(theOffset, mDecal.mUpAxis) * inScale + 0.5f;
}

// The caller must set mDecal.mCentre first, as it is the reference point for the orientation mode,
// and must pass a size above 0, as the texture scale divides by it. The radius is the half
// diagonal, so it covers the square at any turn: half size 2 gives about 2.83. Just the heading of
// the oriented matrix survives; the axes stay level, at right angles and of unit length.
void RTSEffectInstance::ComputeDecalFrame(float inHalfSize) {
  mDecal.mHalfSize = inHalfSize;
  mDecal.mRadius = std::sqrt(2.0f * inHalfSize * inHalfSize);
  mDecal.mTextureScale = 1.0f / (2.0f * inHalfSize);
  GETransformation theOrientation;
  theOrientation.SetFastOrientationYPR(mOrientation.mYaw, mOrientation.mPitch, mOrientation.mRoll);
  GETransformation theOriented;
  TransformByOrientationMode(mDecal.mCentre, theOrientation, theOriented);
  const UMMatrix& theMatrix = theOriented.GetMatrix();
  const float theAngle = UMArcTan2(theMatrix(0, 1), theMatrix(0, 0)) + kRTSEffectPi;
  const float theCos = theAngle == 0.0f ? 1.0f : UMFastCosFullFunction(theAngle);
  mDecal.mRightAxis = GEVector(theCos, UMFastSinFullFunction(theAngle), 0.0f).Normalized();
  mDecal.mNormal = GEVector(0.0f, 0.0f, 1.0f);
  mDecal.mUpAxis = GEVector(UMVec3Cross(mDecal.mNormal, mDecal.mRightAxis)).Normalized();
}

void RTSEffectInstance::BuildTerrainDecal() {
  const RTSEffect& theDef = *mDefinition;
  // Set before the early returns, so a decal that turns out empty is remembered too and not
  // rebuilt for each drawing.
  mDecalValid = true;
  FreeDecalVertices();
  mDecal.mPrimitiveCount = mDecal.mVertexCount = 0;
  mDecal.mCentre = mBasePosition;
  GE3DPoint theGrounded;
  SnapToGround(mBasePosition, theGrounded);
  GEColor theColor = mStartColor;
  const float theOpacity = mOpacity.mStart;
  if (theDef.mBlendMode == 1) theColor = theColor.Scaled(theOpacity);
  if (theDef.mBlendMode == 2) theColor = theColor.Scaled(1.0f - theOpacity);
  const uint32_t thePacked = RTSEffectPackColor(theColor, theOpacity);
  mDecal.mOpacityChanges = mOpacity.mStart != mOpacity.mEnd;
  // Blend modes 1 and 2 have the opacity multiplied into the colour, so there a changing opacity
  // changes the colour bytes as well.
  mDecal.mColorChanges = !(mStartColor.mRed == mEndColor.mRed && mStartColor.mGreen == mEndColor.mGreen &&
                           mStartColor.mBlue == mEndColor.mBlue) ||
                         (theDef.mBlendMode != 0 && mDecal.mOpacityChanges);
  mDecal.mSizeChanges = mSize.mStart != mSize.mEnd;
  mDecal.mAnyChange = mDecal.mOpacityChanges || mDecal.mColorChanges || mDecal.mSizeChanges;
  // The polygons are cut for the larger of the two sizes. WriteDecalChanges can then show any size
  // between them by rescaling texture coordinates, without new geometry.
  const float theHalf = std::max(std::max(mSize.mStart, mSize.mEnd) * 0.5f, 0.001f);
  ComputeDecalFrame(theHalf);
  const GE3DPoint& theCentre = mDecal.mCentre;
  // The four sides of the decal's square, each with its normal pointing towards the centre;
  // clipping against them leaves the part of a triangle inside the square.
  const GE3DPlane thePlanes[4] = {
      GE3DPlane(GEAsUM(theCentre) + GEAsUM(mDecal.mRightAxis) * -theHalf, mDecal.mRightAxis),
      GE3DPlane(GEAsUM(theCentre) + GEAsUM(mDecal.mRightAxis) * theHalf, GEAsUM(mDecal.mRightAxis) * -1.0f),
      GE3DPlane(GEAsUM(theCentre) + GEAsUM(mDecal.mUpAxis) * -theHalf, mDecal.mUpAxis),
      GE3DPlane(GEAsUM(theCentre) + GEAsUM(mDecal.mUpAxis) * theHalf, GEAsUM(mDecal.mUpAxis) * -1.0f)};
  std::vector<std::pair<int32_t, int32_t>> theTiles;
  CollectTiles(theGrounded, mDecal.mRadius, theTiles);
  // The mode decides how a corner follows the ground: 2 lifts ground below 0 up to 0, 4 lays every
  // corner at 0, the others keep the ground's height. The lift is added last, so it applies in all
  // cases.
  auto theCorner = [&](int32_t inX, int32_t inY) {
    GE3DPoint thePoint(static_cast<float>(inX), static_cast<float>(inY), 0.0f);
    SnapToGround(thePoint, thePoint);
    if (theDef.mDecalMode == 2 && thePoint.z < 0.0f) thePoint.z = 0.0f;
    if (theDef.mDecalMode == 4) thePoint.z = 0.0f;
    thePoint.z += kDecalLift;
    return thePoint;
  };
  std::vector<std::vector<GE3DPoint>> thePolygons;
  uint32_t theTotal = 0, theWet = 0;
  for (const auto& [theX, theY] : theTiles) {
    const GE3DPoint theA = theCorner(theX, theY), theB = theCorner(theX, theY + 1);
    const GE3DPoint theC = theCorner(theX + 1, theY + 1), theD = theCorner(theX + 1, theY);
    // Each tile is split along the diagonal from theA to theC. The loop variable is a copy because
    // clipping changes the polygon in place.
    for (std::vector<GE3DPoint> thePolygon : {std::vector<GE3DPoint>{theA, theB, theC},
                                              std::vector<GE3DPoint>{theA, theC, theD}}) {
      for (const GE3DPlane& thePlane : thePlanes) thePlane.ClipVertices(thePolygon);
      if (thePolygon.empty()) continue;
      // A convex polygon of n corners fans into n − 2 triangles, so five corners count three.
      mDecal.mPrimitiveCount += static_cast<uint32_t>(thePolygon.size()) - 2;
      theTotal += static_cast<uint32_t>(thePolygon.size());
      for (const GE3DPoint& thePoint : thePolygon) theWet += thePoint.z < kDecalLift ? 1 : 0;
      thePolygons.push_back(std::move(thePolygon));
    }
  }
  // Counts corners whose ground lies below 0. With 18 corners, 10 wet ones drop the decal, while
  // 9, exactly half, keep it.
  if (theDef.mDecalMode == 1 && theWet * 2 > theTotal) {
    // Mostly under water: nothing of it shows.
    mDecal.mPrimitiveCount = mDecal.mVertexCount = 0;
    return;
  }
  if (mDecal.mPrimitiveCount == 0) return;
  mDecal.mVertices = new GEVertexArray(mDecal.mPrimitiveCount * 3);
  uint32_t theWritten = 0;
  auto theWrite = [&](const GE3DPoint& inPoint) {
    GEEffectVertex& theVertex = (*mDecal.mVertices)[theWritten++];
    GEVector theNormal;
    GetGroundNormal(inPoint, theNormal);
    theVertex.mX = inPoint.x;
    theVertex.mY = inPoint.y;
    theVertex.mZ = inPoint.z;
    theVertex.mNormalX = theNormal.x;
    theVertex.mNormalY = theNormal.y;
    theVertex.mNormalZ = theNormal.z;
    GetDecalTextureCoordinates(theCentre, inPoint, 1.0f / (2.0f * theHalf), theVertex.mU, theVertex.mV);
    theVertex.mColor = thePacked;
  };
  for (const std::vector<GE3DPoint>& thePolygon : thePolygons) {
    // Fans each polygon out from its first corner: five corners give 0 1 2, 0 2 3 and 0 3 4. This
    // matches the count made while clipping, which sized the array.
    for (size_t j = 2; j < thePolygon.size(); ++j) {
      theWrite(thePolygon[0]);
      theWrite(thePolygon[j - 1]);
      theWrite(thePolygon[j]);
    }
  }
  mDecal.mVertexCount = theWritten;
}

// Marks the decal for rebuilding in the next PrepareDraw; the old vertices stay until then. The
// first and last collected tiles serve as the lowest and highest corners, so CollectTiles has to
// list them in that order. Edges count as overlap: tiles 4 to 6 are hit by a rectangle starting at
// 6.
void RTSEffectInstance::InvalidateDecalInRectangle(int32_t inX0, int32_t inY0, int32_t inX1, int32_t inY1) {
  if (!mDecalValid || mDefinition == nullptr || mDefinition->mDecalMode == 0) return;
  std::vector<std::pair<int32_t, int32_t>> theTiles;
  CollectTiles(mDecal.mCentre, mDecal.mRadius, theTiles);
  if (theTiles.empty()) return;
  const auto& theFirst = theTiles.front();
  const auto& theLast = theTiles.back();
  if (theFirst.first <= inX1 && theFirst.second <= inY1 && theLast.first >= inX0 && theLast.second >= inY0) {
    mDecalValid = false;
  }
}

// Relies on mLifeFraction being current, and sets the centre before ComputeDecalFrame, which reads
// it.
void RTSEffectInstance::PrepareTileDecal() {
  const RTSEffect& theDef = *mDefinition;
  const float theSize = RTSEffectCurrentValue(mSize, theDef.mSize.mCurve, mLifeFraction);
  SnapToGround(mPosition, mDecal.mCentre);
  ComputeDecalFrame(std::max(theSize * 0.5f, 0.001f));
  // DrawTileDecal clamps each corner to these limits: mode 4 keeps the decal at or below 0, mode 2
  // at or above it.
  mDecal.mMaximumHeight = theDef.mDecalMode == 4 ? 0.0f : 100.0f;
  mDecal.mMinimumHeight = theDef.mDecalMode == 2 ? 0.0f : -100.0f;
  GetTileRange(mPosition, mDecal.mRadius, mDecal.mTileX0, mDecal.mTileY0, mDecal.mTileX1, mDecal.mTileY1);
  // The range includes both ends, hence the + 1. Tiles 9 to 11 both ways are 9 tiles, 18 triangles
  // and 54 vertices, which agrees with the one quad per tile that DrawTileDecal writes.
  const uint32_t theTiles = static_cast<uint32_t>(mDecal.mTileX1 - mDecal.mTileX0 + 1) *
                            static_cast<uint32_t>(mDecal.mTileY1 - mDecal.mTileY0 + 1);
  mDecal.mPrimitiveCount = 2 * theTiles;
  mDecal.mVertexCount = 6 * theTiles;
}

// Draws whole tiles without clipping, so corners outside the decal get texture coordinates beyond
// 0 to 1. The corners run in the same order round the tile as in BuildTerrainDecal.
void RTSEffectInstance::DrawTileDecal(GERasterizer* inRasterizer, int32_t inKind, const GEColor& inColor,
                                      float inOpacity, uint32_t inScreen) {
  static constexpr int32_t kTileCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int32_t theY = mDecal.mTileY0; theY <= mDecal.mTileY1; ++theY) {
    for (int32_t theX = mDecal.mTileX0; theX <= mDecal.mTileX1; ++theX) {
      GE3DPoint thePositions[4];
      GEVector theNormals[4];
      GE2DPoint theCoordinates[4];
      for (int i = 0; i < 4; ++i) {
        const int32_t theColumn = theX + kTileCorners[i][0], theRow = theY + kTileCorners[i][1];
        float theHeight = 0.0f;
        if (!GetTileHeight(theColumn, theRow, theHeight)) theHeight = mDecal.mCentre.z;
        // The lift comes after the clamp, so a corner held at a limit still floats above it.
        theHeight = std::clamp(theHeight, mDecal.mMinimumHeight, mDecal.mMaximumHeight) + kDecalLift;
        thePositions[i] = GE3DPoint(static_cast<float>(theColumn), static_cast<float>(theRow), theHeight);
        GetDecalTextureCoordinates(mDecal.mCentre, thePositions[i], mDecal.mTextureScale, theCoordinates[i].x,
                                   theCoordinates[i].y);
        GetTileNormal(theColumn, theRow, theNormals[i]);
      }
      RTSEffectInstanceManager::WriteQuad(inRasterizer, thePositions, theNormals, theCoordinates, inColor, inOpacity,
                                          inKind, inScreen);
    }
  }
}

// Patches the kept vertices in place; their positions stay as built. Opacity sits in the top byte
// and colour in the lower three, so each is replaced without touching the other. A smaller size
// means a larger scale: at size 2 a vertex 1 unit along the right axis reaches coordinate 1, so
// the picture shrinks within the fixed polygons.
void RTSEffectInstance::WriteDecalChanges(const GEColor& inColor, float inOpacity, float inSize) {
  if (!mDecal.mAnyChange || mDecal.mVertices == nullptr) return;
  const uint32_t thePacked = RTSEffectPackColor(inColor, inOpacity);
  const float theScale = 1.0f / std::max(inSize, 0.001f);
  for (uint32_t i = 0; i < mDecal.mVertexCount; ++i) {
    GEEffectVertex& theVertex = (*mDecal.mVertices)[i];
    if (mDecal.mColorChanges) theVertex.mColor = (theVertex.mColor & 0xFF000000u) | (thePacked & 0x00FFFFFFu);
    if (mDecal.mOpacityChanges) theVertex.mColor = (theVertex.mColor & 0x00FFFFFFu) | (thePacked & 0xFF000000u);
    if (mDecal.mSizeChanges) {
      GetDecalTextureCoordinates(mDecal.mCentre, GE3DPoint(theVertex.mX, theVertex.mY, theVertex.mZ), theScale,
                                 theVertex.mU, theVertex.mV);
    }
  }
}

int RTSEffectInstance::Draw(GERasterizer* inRasterizer, const GETransformation& inCamera, int32_t inKind,
                            uint32_t inScreen) {
  const RTSEffect& theDef = *mDefinition;
  const float theF = mLifeFraction;
  GEColor theColor = mStartColor;
  if (theDef.mColorCurve != 0) {
    theColor = Interpolated(mStartColor, mEndColor, RTSEffectCurve(theDef.mColorCurve, theF));
    theColor.Normalize();
  }
  float theOpacity = mOpacity.mStart;
  if (theDef.mOpacity.mCurve != 0) theOpacity = std::clamp(RTSEffectCurrentValue(mOpacity, theDef.mOpacity.mCurve, theF), 0.0f, 1.0f);
  float theSize = mSize.mStart;
  if (theDef.mSize.mCurve != 0) theSize = std::max(RTSEffectCurrentValue(mSize, theDef.mSize.mCurve, theF), 0.0001f);
  // Minimap modes above 1 follow the map's scale: a scale of 20 doubles the size and 10 leaves it
  // alone. Mode 1 keeps its own size.
  if (theDef.mMinimapMode > 1) theSize *= RTSEffectInstanceManager::GetMinimapScale() * 0.1f;
  if (theDef.mBlendMode == 1) theColor = theColor.Scaled(theOpacity);
  if (theDef.mBlendMode == 2) theColor = theColor.Scaled(1.0f - theOpacity);
  if (theDef.mDecalMode != 0) {
    if (theDef.mTileDecal != 0) {
      DrawTileDecal(inRasterizer, inKind, theColor, theOpacity, inScreen);
    } else if (mDecal.mVertices != nullptr) {
      WriteDecalChanges(theColor, theOpacity, theSize);
      RTSEffectInstanceManager::WriteDecalVertices(inRasterizer, *mDecal.mVertices, inKind, mDecal.mVertexCount,
                                                   mDecal.mPrimitiveCount, inScreen);
    }
    return 0;
  }
  UMMatrix theMatrix;
  if (theDef.mFacing == 0) {
    // The right-hand matrix acts first: the instance's own angles, then the turn of its
    // orientation mode.
    theMatrix = UMMatrixMultiply(mTransformation.GetMatrix(),
                                 OrientationMatrix(mOrientation.mYaw, mOrientation.mPitch, mOrientation.mRoll));
  } else if (theDef.mFacing == 2) {
    GETransformation theFacing = inCamera;
    theFacing.ApplyRoll(mSpinAngle);
    theMatrix = theFacing.GetMatrix();
  } else {
    // Takes just the heading from the camera, so the instance turns towards it but keeps its own
    // pitch and roll.
    const UMMatrix& theCamera = inCamera.GetMatrix();
    const float theYaw = UMArcTan2(theCamera(0, 1), theCamera(0, 0));
    theMatrix = UMMatrixMultiply(mTransformation.GetMatrix(),
                                 OrientationMatrix(theYaw, mOrientation.mPitch, mOrientation.mRoll));
  }
  // Both the unit's and the camera's matrices can bring a translation along. Overwriting it here
  // puts the instance at its prepared position in each of the facings.
  theMatrix(0, 3) = mPreparedPosition.x;
  theMatrix(1, 3) = mPreparedPosition.y;
  theMatrix(2, 3) = mPreparedPosition.z;
  theMatrix(3, 0) = theMatrix(3, 1) = theMatrix(3, 2) = 0.0f;
  theMatrix(3, 3) = 1.0f;
  GEModel* const theModel = theDef.mHasModel != 0 ? GetModel() : nullptr;
  if (theModel == nullptr) {
    // A sprite carries its size in the matrix. A model gets it through theState.mSize instead, so
    // scaling here too would apply it twice.
    for (int theRow = 0; theRow < 3; ++theRow) {
      for (int theColumn = 0; theColumn < 3; ++theColumn) theMatrix(theRow, theColumn) *= theSize;
    }
    GETransformation theSprite;
    theSprite.SetMatrix(theMatrix);
    RTSEffectInstanceManager::WriteSprite(inRasterizer, theSprite, theColor, theOpacity, inKind, inScreen);
    return 0;
  }
  GEModelDrawState theState;
  // The next frame wraps round for looping: with 8 frames, frame 7 blends towards frame 0.
  const uint32_t theFrames = theModel->GetFrameCount();
  theState.mFrame = static_cast<uint32_t>(std::max(mPreparedFrame, 0));
  // A model without frames stays on its first frame.
  theState.mNextFrame = theFrames == 0 ? 0 : (theState.mFrame + 1) % theFrames;
  theState.mFrameBlend = theFrames == 0 ? 0.0f : mPreparedFrameBlend;
  theState.mColor = UMVector4{theColor.mRed, theColor.mGreen, theColor.mBlue, 1.0f};
  theState.mOpacity = theOpacity;
  theState.mSize = theSize;
  theState.mTexture = theDef.mTexture;
  return inRasterizer->DrawModel(*theModel, theMatrix, theState, theDef.mModelAlternateMode != 0 ? 3 : 2, inScreen);
}

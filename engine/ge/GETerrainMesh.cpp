// The terrain mesh's data: heights, normals, view counts, terrain bytes,
// line intersection, shore lines and the saved form.
#include "engine/ge/GETerrainMesh.h"

#include <algorithm>
#include <cmath>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/ge/GETextureSet.h"

namespace {

/// Identifies the mesh's saved block.
constexpr uint32_t kMeshMagic = 0x48534D54;  // "TMSH"
// Load accepts this number only, so a change to the fields Save writes needs a new one; otherwise
// older blocks would be read with the wrong layout.
constexpr uint32_t kMeshFormat = 1;
/// Bytes per saved vertex: height, normal, view count, two terrain bytes,
/// format byte.
constexpr uint32_t kSavedVertexBytes = 4 + 12 + 2 + 3;
/// Horizontal step of the line march, in tiles.
constexpr float kMarchStep = 0.25f;

}  // namespace

// Storage is a square of the larger side: a 5 × 3 mesh gets mSide 5 and 25 vertices, and those
// outside the 5 × 3 part still hold heights. Sizes out of range are refused before anything
// changes.
ESResult GETerrainMesh::CreateFlatMesh(int32_t inWidth, int32_t inHeight, float inZ) {
  if (inWidth < 2 || inHeight < 2 || inWidth > kMaxVerticesPerSide || inHeight > kMaxVerticesPerSide) {
    return keseOutOfRange;
  }
  mWidth = inWidth;
  mHeight = inHeight;
  mSide = std::max(inWidth, inHeight);
  mVertices.assign(static_cast<size_t>(mSide) * static_cast<size_t>(mSide), Vertex{});
  for (Vertex& theVertex : mVertices) theVertex.mZ = inZ;
  mShoreByTile.assign(mVertices.size(), {});
  return keseOK;
}

// Tiles lie between vertices, so there is one fewer along each side: 5 × 3 vertices make 4 × 2 = 8
// tiles.
uint32_t GETerrainMesh::GetNumberOfValidTiles() const {
  if (mWidth < 2 || mHeight < 2) return 0;
  return static_cast<uint32_t>((mWidth - 1) * (mHeight - 1));
}

// The last tile column is mWidth - 2: with 5 vertices across, tiles run from 0 to 3, and columns 0
// and 3 are edges.
bool GETerrainMesh::GetIsEdgeTile(int32_t inColumn, int32_t inRow) const {
  return GetIsValidTile(inColumn, inRow) &&
         (inColumn == 0 || inRow == 0 || inColumn == mWidth - 2 || inRow == mHeight - 2);
}

// Answers 0 where there is no vertex, which cannot be told from a real height of 0; GetClampedZ
// repeats the border height instead.
float GETerrainMesh::GetZ(int32_t inColumn, int32_t inRow) const {
  const Vertex* theVertex = Find(inColumn, inRow);
  return theVertex != nullptr ? theVertex->mZ : 0.0f;
}

void GETerrainMesh::SetZ(int32_t inColumn, int32_t inRow, float inZ) {
  if (Vertex* theVertex = Find(inColumn, inRow)) theVertex->mZ = inZ;
}

float GETerrainMesh::GetClampedZ(int32_t inColumn, int32_t inRow) const {
  if (mSide == 0) return 0.0f;
  // Clamped coordinates lie inside the stored square, so the result of Find is used without a null
  // test.
  return Find(std::clamp(inColumn, 0, mSide - 1), std::clamp(inRow, 0, mSide - 1))->mZ;
}

// Interpolates the height on the triangle under the point; points outside are first pulled to the
// square's border.
float GETerrainMesh::GetMeshZ(float inX, float inY) const {
  if (mSide == 0) return 0.0f;
  const float theX = std::clamp(inX, 0.0f, static_cast<float>(mSide - 1));
  const float theY = std::clamp(inY, 0.0f, static_cast<float>(mSide - 1));
  // The cap at mSide - 2 keeps the far border inside the last tile: with mSide 5, x = 4 gives
  // column 3 and fraction 1, not a tile beyond the mesh.
  const int32_t theColumn = std::min(static_cast<int32_t>(std::floor(theX)), std::max(mSide - 2, 0));
  const int32_t theRow = std::min(static_cast<int32_t>(std::floor(theY)), std::max(mSide - 2, 0));
  const float theFx = theX - static_cast<float>(theColumn);
  const float theFy = theY - static_cast<float>(theRow);
  const float the00 = GetClampedZ(theColumn, theRow);
  const float the10 = GetClampedZ(theColumn + 1, theRow);
  const float the01 = GetClampedZ(theColumn, theRow + 1);
  const float the11 = GetClampedZ(theColumn + 1, theRow + 1);
  // Each tile is two triangles split along the diagonal from (1, 0) to (0, 1).
  if (theFx + theFy <= 1.0f) return the00 + (the10 - the00) * theFx + (the01 - the00) * theFy;
  // The far triangle is measured back from corner (1, 1). With heights 2 at (1, 0), 4 at (0, 1)
  // and 6 at (1, 1), the point (0.75, 0.5) gives 6 - 0.5 - 2 = 3.5.
  return the11 + (the01 - the11) * (1.0f - theFx) + (the10 - the11) * (1.0f - theFy);
}

bool GETerrainMesh::GetIsValidMeshZPoint(float inX, float inY) const {
  return GetIsValidTile(static_cast<int32_t>(std::floor(inX + 0.5f)), static_cast<int32_t>(std::floor(inY + 0.5f)));
}

GEVector GETerrainMesh::GetNormal(int32_t inColumn, int32_t inRow) const {
  const Vertex* theVertex = Find(inColumn, inRow);
  return theVertex != nullptr ? theVertex->mNormal : GEVector{};
}

// Packs the normal's x into the high byte and y into the low byte, and leaves z out. A flat normal
// (0, 0, 1) gives 127.5 for both, rounded to 128, hence 0x8080. The zero normal, which a missing
// vertex also yields, has its own index.
uint16_t GETerrainMesh::GetNormalIndex(int32_t inColumn, int32_t inRow) const {
  const GEVector theNormal = GetNormal(inColumn, inRow);
  if (theNormal.x == 0.0f && theNormal.y == 0.0f && theNormal.z == 0.0f) return kZeroNormalIndex;
  const auto theQuantize = [](float inValue) {
    return static_cast<uint16_t>(std::lround((std::clamp(inValue, -1.0f, 1.0f) + 1.0f) * 127.5f));
  };
  return static_cast<uint16_t>((theQuantize(theNormal.x) << 8) | theQuantize(theNormal.y));
}

// The divisor is the distance between the two vertices sampled: 2 inside the mesh, 1 at its
// border. Heights 3 and 7 on either side of an inner vertex give slope 2. Call again for a vertex
// and its neighbours after a height changes, as SetZ does not update normals.
void GETerrainMesh::ComputeVertexNormal(int32_t inColumn, int32_t inRow) {
  Vertex* theVertex = Find(inColumn, inRow);
  if (theVertex == nullptr) return;
  // Central differences, one-sided at the mesh's border.
  const float theDx = (GetClampedZ(inColumn + 1, inRow) - GetClampedZ(inColumn - 1, inRow)) /
                      static_cast<float>(std::min(inColumn + 1, mSide - 1) - std::max(inColumn - 1, 0));
  const float theDy = (GetClampedZ(inColumn, inRow + 1) - GetClampedZ(inColumn, inRow - 1)) /
                      static_cast<float>(std::min(inRow + 1, mSide - 1) - std::max(inRow - 1, 0));
  theVertex->mNormal = GEVector(-theDx, -theDy, 1.0f).Normalized();
}

// The samples lie one whole tile apart, so their difference is already the slope and needs no
// division.
GEVector GETerrainMesh::GetMeshNormal(float inX, float inY) const {
  const float theDx = GetMeshZ(inX + 0.5f, inY) - GetMeshZ(inX - 0.5f, inY);
  const float theDy = GetMeshZ(inX, inY + 0.5f) - GetMeshZ(inX, inY - 0.5f);
  return GEVector(-theDx, -theDy, 1.0f).Normalized();
}

// Both ends of the range are inclusive and are clipped to the stored square. Each tangent points
// along increasing columns and rises with the slope there, so y stays 0.
void GETerrainMesh::ComputeTextureSpaceVectors(int32_t inColumn0, int32_t inRow0, int32_t inColumn1,
                                               int32_t inRow1) {
  for (int32_t theRow = std::max(inRow0, 0); theRow <= std::min(inRow1, mSide - 1); ++theRow) {
    for (int32_t theColumn = std::max(inColumn0, 0); theColumn <= std::min(inColumn1, mSide - 1); ++theColumn) {
      const float theDx = (GetClampedZ(theColumn + 1, theRow) - GetClampedZ(theColumn - 1, theRow)) * 0.5f;
      Find(theColumn, theRow)->mTangent = GEVector(1.0f, 0.0f, theDx).Normalized();
    }
  }
}

GEVector GETerrainMesh::GetTangent(int32_t inColumn, int32_t inRow) const {
  const Vertex* theVertex = Find(inColumn, inRow);
  return theVertex != nullptr ? theVertex->mTangent : GEVector{};
}

uint16_t GETerrainMesh::GetViewCount(int32_t inColumn, int32_t inRow) const {
  const Vertex* theVertex = Find(inColumn, inRow);
  return theVertex != nullptr ? theVertex->mViewCount : 0;
}

void GETerrainMesh::SetViewCount(int32_t inColumn, int32_t inRow, uint16_t inCount) {
  if (Vertex* theVertex = Find(inColumn, inRow)) theVertex->mViewCount = inCount;
}

// A count of 0 means never seen, 1 explored but unwatched, and higher values the number of viewers
// plus one. The first viewer therefore takes 0 to 2, and DereferenceVertex brings it back to 1.
void GETerrainMesh::ReferenceVertex(int32_t inColumn, int32_t inRow, uint32_t /*inKey*/) {
  Vertex* theVertex = Find(inColumn, inRow);
  if (theVertex == nullptr) return;
  // A never-seen vertex counts its first viewer from "explored".
  if (theVertex->mViewCount == 0) theVertex->mViewCount = 1;
  // Stops at the top of the 16-bit range, since wrapping to 0 would make the vertex look never
  // seen.
  if (theVertex->mViewCount < 0xFFFF) ++theVertex->mViewCount;
  // mTerrain[0] is the terrain drawn and mTerrain[1] the current one; when they agree, the blends
  // around the vertex need no work.
  if (theVertex->mTerrain[0] == theVertex->mTerrain[1]) return;
  theVertex->mTerrain[0] = theVertex->mTerrain[1];
  // The vertex shows other terrain now: its blend and its neighbours'
  // follow, as they would if the mesh were read again.
  for (int32_t theRow = inRow - 1; theRow <= inRow + 1; ++theRow) {
    for (int32_t theColumn = inColumn - 1; theColumn <= inColumn + 1; ++theColumn) {
      GETextureSet::SetTextureFormat(*this, theColumn, theRow);
    }
  }
}

// Stops at 1, so an explored vertex never returns to unseen.
void GETerrainMesh::DereferenceVertex(int32_t inColumn, int32_t inRow) {
  Vertex* theVertex = Find(inColumn, inRow);
  if (theVertex != nullptr && theVertex->mViewCount > 1) --theVertex->mViewCount;
}

uint8_t GETerrainMesh::GetTerrainByte(int32_t inColumn, int32_t inRow, int32_t inLayer) const {
  const Vertex* theVertex = Find(inColumn, inRow);
  // Only layer 1 selects the current terrain; every other number reads the drawn one.
  return theVertex != nullptr ? theVertex->mTerrain[inLayer == 1 ? 1 : 0] : 0;
}

// Without inDrawn the old terrain stays on show until ReferenceVertex next copies the current byte
// over it.
void GETerrainMesh::SetTextureSet(int32_t inColumn, int32_t inRow, uint8_t inNumber, bool inDrawn) {
  Vertex* theVertex = Find(inColumn, inRow);
  if (theVertex == nullptr) return;
  theVertex->mTerrain[1] = inNumber;
  if (inDrawn) theVertex->mTerrain[0] = inNumber;
}

uint8_t GETerrainMesh::GetTextureFormatByte(int32_t inColumn, int32_t inRow) const {
  const Vertex* theVertex = Find(inColumn, inRow);
  return theVertex != nullptr ? theVertex->mFormat : 0;
}

void GETerrainMesh::SetTextureFormatByte(int32_t inColumn, int32_t inRow, uint8_t inFormat) {
  if (Vertex* theVertex = Find(inColumn, inRow)) theVertex->mFormat = inFormat;
}

// The number returned is the set's position in the list, which GetTextureSet takes back;
// registering the same set twice gives it two numbers.
uint32_t GETerrainMesh::RegisterTextureSet(GETextureSet* inSet) {
  mTextureSets.push_back(inSet);
  return static_cast<uint32_t>(mTextureSets.size() - 1);
}

GETextureSet* GETerrainMesh::GetTextureSet(uint32_t inNumber) const {
  return inNumber < mTextureSets.size() ? mTextureSets[inNumber] : nullptr;
}

// Finds where the segment, with parameter 0 to 1, first meets the ground: it clips the segment to
// the mesh, marches along it in short steps and refines the first step that ends at or below the
// surface. The outputs are written only when it returns true.
bool GETerrainMesh::Intersects(const GELine& inLine, GE3DPoint& outPoint, float& outParameter) const {
  if (mSide < 2) return false;
  // Clip the segment's parameter range to the mesh's square in (x, y).
  float theStart = 0.0f;
  float theEnd = 1.0f;
  const float theLimit = static_cast<float>(mSide - 1);
  const float theOrigins[2] = {inLine.mOrigin.x, inLine.mOrigin.y};
  const float theDirections[2] = {inLine.mDirection.x, inLine.mDirection.y};
  for (int theAxis = 0; theAxis < 2; ++theAxis) {
    // A segment that does not move along this axis is either within the limits throughout or
    // misses; the division below would fail for it.
    if (theDirections[theAxis] == 0.0f) {
      if (theOrigins[theAxis] < 0.0f || theOrigins[theAxis] > theLimit) return false;
      continue;
    }
    // These are the parameters at which the segment crosses the two borders. With limit 4, origin
    // -2 and direction 8 they are 0.25 and 0.75. A negative direction meets the far border first,
    // hence the swap.
    float theT0 = (0.0f - theOrigins[theAxis]) / theDirections[theAxis];
    float theT1 = (theLimit - theOrigins[theAxis]) / theDirections[theAxis];
    if (theT0 > theT1) std::swap(theT0, theT1);
    theStart = std::max(theStart, theT0);
    theEnd = std::min(theEnd, theT1);
  }
  if (theStart > theEnd) return false;
  const auto theAbove = [&](float inT) {
    const GE3DPoint thePoint = inLine.GetPoint(inT);
    return thePoint.z - GetMeshZ(thePoint.x, thePoint.y);
  };
  // Square root only: the C library's hypot may round differently on another
  // peer, and no direction here comes near overflow.
  const float theDx = inLine.mDirection.x;
  const float theDy = inLine.mDirection.y;
  const float theHorizontal = std::sqrt(theDx * theDx + theDy * theDy) * (theEnd - theStart);
  // A clipped stretch 3 tiles long gives 12 + 1 = 13 steps, each just under kMarchStep. A vertical
  // segment has no horizontal length and gets a single step.
  const int32_t theSteps = std::clamp(static_cast<int32_t>(theHorizontal / kMarchStep) + 1, 1, 1 << 20);
  float thePrevious = theStart;
  // A segment already at or below the ground where it enters the mesh hits there, with no search.
  if (theAbove(thePrevious) <= 0.0f) {
    outParameter = thePrevious;
    outPoint = inLine.GetPoint(thePrevious);
    return true;
  }
  for (int32_t theStep = 1; theStep <= theSteps; ++theStep) {
    const float theT = theStart + (theEnd - theStart) * static_cast<float>(theStep) / static_cast<float>(theSteps);
    if (theAbove(theT) <= 0.0f) {
      float theLow = thePrevious;
      float theHigh = theT;
      // Bisection keeps theLow above the ground and theHigh at or below it, so the crossing stays
      // between them. Answering theHigh puts the reported point on the ground side.
      for (int i = 0; i < 24; ++i) {
        const float theMiddle = (theLow + theHigh) * 0.5f;
        (theAbove(theMiddle) > 0.0f ? theLow : theHigh) = theMiddle;
      }
      outParameter = theHigh;
      outPoint = inLine.GetPoint(theHigh);
      return true;
    }
    thePrevious = theT;
  }
  return false;
}

bool GETerrainMesh::GetClosestTile(const GE3DPoint& inPoint, int32_t& outColumn, int32_t& outRow) const {
  if (GetNumberOfValidTiles() == 0) return false;
  // Compares with the last tile before converting, so a huge value never reaches the integer cast.
  // With a last tile of 3, 9.2 gives 3 and -3 gives 0.
  const auto theNearest = [](float inValue, int32_t inLast) {
    const float theRounded = std::floor(inValue + 0.5f);
    if (!(theRounded >= 0.0f)) return 0;  // also NaN
    return theRounded >= static_cast<float>(inLast) ? inLast : static_cast<int32_t>(theRounded);
  };
  outColumn = theNearest(inPoint.x, mWidth - 2);
  outRow = theNearest(inPoint.y, mHeight - 2);
  return true;
}

// Walks once round the tile collecting points at height 0 and joins them in pairs. A closed walk
// changes sign an even number of times, so there are 0, 2 or 4 crossings and none is left over.
void GETerrainMesh::ComputeShoreOfTile(int32_t inColumn, int32_t inRow,
                                       std::vector<ShoreSegment>& outSegments) const {
  outSegments.clear();
  // The tile's four edges in turn; a crossing is where the edge's heights
  // change sign (below 0 against at or above 0).
  const int32_t theCorners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  std::vector<GE3DPoint> theCrossings;
  for (int theEdge = 0; theEdge < 4; ++theEdge) {
    const int32_t theC0 = inColumn + theCorners[theEdge][0];
    const int32_t theR0 = inRow + theCorners[theEdge][1];
    const int32_t theC1 = inColumn + theCorners[theEdge + 1][0];
    const int32_t theR1 = inRow + theCorners[theEdge + 1][1];
    const float theZ0 = GetZ(theC0, theR0);
    const float theZ1 = GetZ(theC1, theR1);
    if ((theZ0 < 0.0f) == (theZ1 < 0.0f)) continue;
    // The heights lie on different sides of 0, so the divisor cannot be 0. From -1 to 3 the
    // crossing lies at -1 / -4 = 0.25 of the edge.
    const float theT = theZ0 / (theZ0 - theZ1);
    theCrossings.emplace_back(static_cast<float>(theC0) + theT * static_cast<float>(theC1 - theC0),
                              static_cast<float>(theR0) + theT * static_cast<float>(theR1 - theR0), 0.0f);
  }
  // With four crossings, the first edge's point joins the second's and the third's joins the
  // fourth's.
  for (size_t i = 0; i + 1 < theCrossings.size(); i += 2) {
    outSegments.push_back({inColumn, inRow, theCrossings[i], theCrossings[i + 1]});
  }
}

// Replaces the stored segments of each tile in the inclusive range, so an area can be recomputed
// after its heights change. Tiles are clipped to the real width and height, but indexed by mSide
// like the square storage.
void GETerrainMesh::ComputeShoreLines(int32_t inColumn0, int32_t inRow0, int32_t inColumn1, int32_t inRow1) {
  for (int32_t theRow = std::max(inRow0, 0); theRow <= std::min(inRow1, mHeight - 2); ++theRow) {
    for (int32_t theColumn = std::max(inColumn0, 0); theColumn <= std::min(inColumn1, mWidth - 2); ++theColumn) {
      ComputeShoreOfTile(theColumn, theRow, mShoreByTile[theColumn + theRow * mSide]);
    }
  }
}

// Gathers the stored segments row by row; they are only as recent as the last ComputeShoreLines
// over each tile, and a new flat mesh has none.
std::vector<GETerrainMesh::ShoreSegment> GETerrainMesh::GetShoreLines() const {
  std::vector<ShoreSegment> theSegments;
  for (const std::vector<ShoreSegment>& theTile : mShoreByTile) {
    theSegments.insert(theSegments.end(), theTile.begin(), theTile.end());
  }
  return theSegments;
}

// Writes field by field in the order Load reads. After the first failure the remaining writes are
// skipped and that error is returned. Tangents and shore lines are not saved, because Load derives
// them again.
ESResult GETerrainMesh::Save(FSBasicFile& outFile) const {
  ESResult theResult = keseOK;
  const auto theWrite = [&](const auto& inValue) {
    if (theResult == keseOK) theResult = outFile.Write(inValue);
  };
  theWrite(kMeshMagic);
  theWrite(kMeshFormat);
  theWrite(mWidth);
  theWrite(mHeight);
  theWrite(mLayerSelector);
  // Covers the whole square, including vertices beyond the shorter side, which is why Load counts
  // side × side.
  for (const Vertex& theVertex : mVertices) {
    theWrite(theVertex.mZ);
    theWrite(theVertex.mNormal.x);
    theWrite(theVertex.mNormal.y);
    theWrite(theVertex.mNormal.z);
    theWrite(theVertex.mViewCount);
    theWrite(theVertex.mTerrain[0]);
    theWrite(theVertex.mTerrain[1]);
    theWrite(theVertex.mFormat);
  }
  return theResult;
}

// Reads everything into locals and changes the mesh only after the last read succeeds, so a failed
// load leaves it as it was. The version arguments are ignored; the block's own format number
// decides.
ESResult GETerrainMesh::Load(uint32_t /*inMajor*/, uint32_t /*inMinor*/, FSBasicFile& inFile) {
  ESResult theResult = keseOK;
  const auto theRead = [&](auto& outValue) {
    if (theResult == keseOK) theResult = inFile.Read(outValue);
  };
  uint32_t theMagic = 0;
  uint32_t theFormat = 0;
  int32_t theWidth = 0;
  int32_t theHeight = 0;
  int32_t theLayer = 0;
  theRead(theMagic);
  theRead(theFormat);
  theRead(theWidth);
  theRead(theHeight);
  theRead(theLayer);
  if (theResult != keseOK) return theResult;
  if (theMagic != kMeshMagic || theFormat != kMeshFormat) return keseCorruptData;
  if (theWidth < 2 || theHeight < 2 || theWidth > kMaxVerticesPerSide || theHeight > kMaxVerticesPerSide) {
    return keseOutOfRange;
  }
  const int32_t theSide = std::max(theWidth, theHeight);
  const uint64_t theCount = static_cast<uint64_t>(theSide) * static_cast<uint64_t>(theSide);
  // Checked before allocating: at 21 bytes per vertex, a 5 × 3 mesh needs 25 × 21 = 525 bytes
  // still to come.
  if (theCount * kSavedVertexBytes > inFile.GetRemaining()) return keseReadFailed;
  std::vector<Vertex> theVertices(theCount);
  for (Vertex& theVertex : theVertices) {
    theRead(theVertex.mZ);
    theRead(theVertex.mNormal.x);
    theRead(theVertex.mNormal.y);
    theRead(theVertex.mNormal.z);
    theRead(theVertex.mViewCount);
    theRead(theVertex.mTerrain[0]);
    theRead(theVertex.mTerrain[1]);
    theRead(theVertex.mFormat);
  }
  if (theResult != keseOK) return theResult;
  mWidth = theWidth;
  mHeight = theHeight;
  mSide = theSide;
  // Any saved selector other than 1 becomes 0.
  mLayerSelector = theLayer == 1 ? 1 : 0;
  mVertices = std::move(theVertices);
  mShoreByTile.assign(mVertices.size(), {});
  // Both calls read the new sizes and vertices, and the shore lists must already have their new
  // length, so they come last. The range may exceed the tiles, as ComputeShoreLines clips it.
  ComputeTextureSpaceVectors(0, 0, mSide - 1, mSide - 1);
  ComputeShoreLines(0, 0, mSide - 1, mSide - 1);
  return keseOK;
}

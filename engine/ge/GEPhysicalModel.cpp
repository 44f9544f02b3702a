// Hit tests of a placed model: its box (slabs in the model's own space, so
// that the box turns with the model) and its triangles.
#include "engine/ge/GEPhysicalModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Keeps one counted reference on the placed model and tests world-space lines against it.
// Destruction, copying and assignment change the model through SetModel, so each object owns a
// reference of its own. The box test carries the line into model space, while the triangle test
// carries the vertices into the world; both give parameters along the caller's line, from 0 at its
// origin to 1 at its end, so their results can be compared.
GEPhysicalModel::~GEPhysicalModel() { SetModel(nullptr); }

GEPhysicalModel::GEPhysicalModel(const GEPhysicalModel& inOther)
    : mTransformation(inOther.mTransformation), mScale(inOther.mScale), mNode(inOther.mNode) {
  // mModel is still null here. Copying the pointer in the initializer list instead would make
  // SetModel see the same model and take no reference.
  SetModel(inOther.mModel);
}

GEPhysicalModel& GEPhysicalModel::operator=(const GEPhysicalModel& inOther) {
  if (this == &inOther) return *this;
  SetModel(inOther.mModel);
  mTransformation = inOther.mTransformation;
  mScale = inOther.mScale;
  mNode = inOther.mNode;
  return *this;
}

void GEPhysicalModel::SetModel(GEModel* inModel) {
  if (inModel == mModel) return;
  // The new model is referenced and stored before the old one is let go, so a release that follows
  // from dropping the old one can't take the new one with it.
  if (inModel != nullptr) inModel->Reference();
  GEModel* const theOld = mModel;
  mModel = inModel;
  if (theOld != nullptr) theOld->Dereference();
}

UMMatrix GEPhysicalModel::GetPlacement() const {
  // The transformation keeps its position in the last column (column
  // vectors); UM multiplies row vectors, so it is used transposed.
  return UMMatrixScaling(mScale, mScale, mScale) * UMMatrixTranspose(mTransformation.GetMatrix());
}

UMMatrix GEPhysicalModel::GetNodePlacement(const GEModelNode& inNode) const {
  if (mModel == nullptr) return GetPlacement();
  // With row vectors the left factor applies first: node to model, then model to world.
  return mModel->GetModelTransformation(inNode, 0) * GetPlacement();
}

GEModelBox GEPhysicalModel::ComputeBoundingBox() const {
  if (mModel == nullptr) {
    const GE3DPoint thePosition = mTransformation.GetPosition();
    return GEModelBox{thePosition, thePosition};
  }
  return mModel->GetBoundingBox().Transform(GetPlacement());
}

bool GEPhysicalModel::IntersectsBoundingBox(const GELine& inLine, float& outEntry, float& outExit) const {
  if (mModel == nullptr) return false;
  UMMatrix theToModel;
  // A placement without an inverse, as with a scale of 0, counts as a miss.
  if (!UMMatrixInverse(GetPlacement(), theToModel)) return false;
  // The placement is affine, so parameters along the carried line are the
  // parameters along the world line.
  const UMVector3 theOrigin = UMVec3TransformCoord(inLine.mOrigin, theToModel);
  // The direction is not normalised after the change of space; its carried length is what keeps
  // parameter 1 at the line's end.
  const UMVector3 theDirection = UMVec3TransformNormal(inLine.mDirection, theToModel);
  const GEModelBox theBox = mModel->GetBoundingBox();
  // Starting from [0, 1] limits the test to the segment: an origin inside the box enters at 0, an
  // end inside it leaves at 1.
  float theEntry = 0.0f, theExit = 1.0f;
  const float theOrigins[3] = {theOrigin.x, theOrigin.y, theOrigin.z};
  const float theDirections[3] = {theDirection.x, theDirection.y, theDirection.z};
  const float theMins[3] = {theBox.mMin.x, theBox.mMin.y, theBox.mMin.z};
  const float theMaxs[3] = {theBox.mMax.x, theBox.mMax.y, theBox.mMax.z};
  for (int theAxis = 0; theAxis < 3; ++theAxis) {
    // A line parallel to this pair of faces would divide by zero. It lies between them along its
    // whole length or nowhere, and a line on a face counts as inside.
    if (theDirections[theAxis] == 0.0f) {
      if (theOrigins[theAxis] < theMins[theAxis] || theOrigins[theAxis] > theMaxs[theAxis]) return false;
      continue;
    }
    // For faces at -1 and 1, an origin at -3 and a direction of 4 give 0.5 and 1. From 3 with a
    // direction of -4 they come out as 1 and 0.5, hence the swap.
    float theNear = (theMins[theAxis] - theOrigins[theAxis]) / theDirections[theAxis];
    float theFar = (theMaxs[theAxis] - theOrigins[theAxis]) / theDirections[theAxis];
    if (theNear > theFar) std::swap(theNear, theFar);
    theEntry = std::max(theEntry, theNear);
    theExit = std::min(theExit, theFar);
    // The line must be between all three pairs of faces at once, so an empty overlap is final.
    if (theEntry > theExit) return false;
  }
  outEntry = theEntry;
  outExit = theExit;
  return true;
}

bool GEPhysicalModel::Intersects(const GELine& inLine, uint32_t inMode, float& outT) const {
  if (mModel == nullptr || mNode >= mModel->GetNodeCount()) return false;
  float theBest = std::numeric_limits<float>::max();
  if (!IntersectsNode(*mModel->GetNode(mNode), inLine, inMode, theBest)) return false;
  outT = theBest;
  return true;
}

// Tests the node's own triangles, then its children depth first. ioBest carries the smallest
// parameter found so far through the whole recursion. Outside mode 2 the first hit in this order
// ends the search, and it need not be the nearest.
bool GEPhysicalModel::IntersectsNode(const GEModelNode& inNode, const GELine& inLine, uint32_t inMode,
                                     float& ioBest) const {
  bool theHit = false;
  const std::vector<GEModelVertex>& theVertices = inNode.GetVertices();
  if (!inNode.GetTriangles().empty()) {
    const UMMatrix thePlacement = GetNodePlacement(inNode);
    for (const GEModelTriangle& theTriangle : inNode.GetTriangles()) {
      // A triangle naming a vertex the node doesn't have is skipped, since the lookups below are
      // unchecked.
      if (theTriangle.mVertex[0] >= theVertices.size() || theTriangle.mVertex[1] >= theVertices.size() ||
          theTriangle.mVertex[2] >= theVertices.size()) {
        continue;
      }
      float theT = 0.0f;
      if (!GEIntersectTriangle(inLine, UMVec3TransformCoord(theVertices[theTriangle.mVertex[0]].mPosition, thePlacement),
                               UMVec3TransformCoord(theVertices[theTriangle.mVertex[1]].mPosition, thePlacement),
                               UMVec3TransformCoord(theVertices[theTriangle.mVertex[2]].mPosition, thePlacement), theT)) {
        continue;
      }
      ioBest = std::min(ioBest, theT);
      theHit = true;
      if (inMode != 2) return true;
    }
  }
  for (const GEModelNode* theChild : inNode.GetChildren()) {
    if (theChild == nullptr) continue;
    if (IntersectsNode(*theChild, inLine, inMode, ioBest)) {
      theHit = true;
      if (inMode != 2) return true;
    }
  }
  return theHit;
}

float GEComputeClosestDistanceToLine(const GE3DPoint& inPoint, const GE3DPoint& inFrom, const GE3DPoint& inTo) {
  const UMVector3 theDirection = GEAsUM(inTo) - GEAsUM(inFrom);
  const float theLength = UMVec3LengthSq(theDirection);
  // Ends that meet give no direction to project on and would divide by zero below.
  if (theLength == 0.0f) return inPoint.DistanceTo(inFrom);
  // Projects the point on the line and clamps to the segment. From (0,0,0) to (10,0,0), the point
  // (13,4,0) gives 130 / 100 = 1.3, clamped to 1, so the distance is measured to the end: 5.
  const float theT = std::clamp(UMVec3Dot(GEAsUM(inPoint) - GEAsUM(inFrom), theDirection) / theLength, 0.0f, 1.0f);
  return inPoint.DistanceTo(GE3DPoint(GEAsUM(inFrom) + theDirection * theT));
}

bool GEIntersectTriangle(const GELine& inLine, const UMVector3& inA, const UMVector3& inB, const UMVector3& inC,
                         float& outT) {
  // Moller and Trumbore: barycentric coordinates by Cramer's rule.
  const UMVector3 theEdge1 = inB - inA;
  const UMVector3 theEdge2 = inC - inA;
  const UMVector3 theP = UMVec3Cross(inLine.mDirection, theEdge2);
  const float theDeterminant = UMVec3Dot(theEdge1, theP);
  // Near zero the line runs parallel to the triangle's plane or the triangle has no area. Testing
  // the absolute value lets both faces be hit.
  if (std::fabs(theDeterminant) < 1e-12f) return false;
  const float theInverse = 1.0f / theDeterminant;
  const UMVector3 theS = GEAsUM(inLine.mOrigin) - inA;
  const float theU = UMVec3Dot(theS, theP) * theInverse;
  if (theU < 0.0f || theU > 1.0f) return false;
  const UMVector3 theQ = UMVec3Cross(theS, theEdge1);
  const float theV = UMVec3Dot(inLine.mDirection, theQ) * theInverse;
  // theU and theV are the weights of corners B and C; A has the rest, so a sum above 1 lies beyond
  // the edge from B to C. Points on an edge count as hits.
  if (theV < 0.0f || theU + theV > 1.0f) return false;
  const float theT = UMVec3Dot(theEdge2, theQ) * theInverse;
  if (theT < 0.0f || theT > 1.0f) return false;
  outT = theT;
  return true;
}

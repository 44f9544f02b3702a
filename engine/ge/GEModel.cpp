// Models as data: building, reading and writing the byte form of
// engine/ge/README-models.md, and the transformations drawing code asks for.
#include "engine/ge/GEModel.h"

#include <algorithm>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/ge/GEEffectStates.h"

namespace {

// Turns models between a byte form and a tree of nodes with per-frame transformations, points and
// triangles. Load reads the bytes into plain node data, checking counts against the space left,
// and hands everything to Build, which checks the indexes and links the nodes; Save writes the
// same order back. The transformation and box queries walk parent links and rely on what Build has
// ensured: parents before children, and one transformation and one point position per frame.
constexpr uint32_t kMatrixFloats = 12;  // rows 0..3, columns 0..2; column 3 is (0, 0, 0, 1)
// Eight floats: position 3, normal 3, texture 2.
constexpr uint32_t kVertexBytes = 32;
// Four 32-bit words: three vertex indexes and the material slot.
constexpr uint32_t kTriangleBytes = 16;

ESResult ReadVector(FSBasicFile& inFile, UMVector3& outVector) {
  ESResult theResult = inFile.Read(outVector.x);
  if (theResult == keseOK) theResult = inFile.Read(outVector.y);
  if (theResult == keseOK) theResult = inFile.Read(outVector.z);
  return theResult;
}

ESResult WriteVector(FSBasicFile& inFile, const UMVector3& inVector) {
  ESResult theResult = inFile.Write(inVector.x);
  if (theResult == keseOK) theResult = inFile.Write(inVector.y);
  if (theResult == keseOK) theResult = inFile.Write(inVector.z);
  return theResult;
}

ESResult ReadMatrix(FSBasicFile& inFile, UMMatrix& outMatrix) {
  // The file holds three columns; the fourth comes from this reset.
  outMatrix = UMMatrix{};
  for (int theRow = 0; theRow < 4; ++theRow) {
    for (int theColumn = 0; theColumn < 3; ++theColumn) {
      const ESResult theResult = inFile.Read(outMatrix.m[theRow][theColumn]);
      if (theResult != keseOK) return theResult;
    }
  }
  return keseOK;
}

// Column 3 is left out, so a matrix with anything but (0, 0, 0, 1) there would not come back the
// same.
ESResult WriteMatrix(FSBasicFile& inFile, const UMMatrix& inMatrix) {
  for (int theRow = 0; theRow < 4; ++theRow) {
    for (int theColumn = 0; theColumn < 3; ++theColumn) {
      const ESResult theResult = inFile.Write(inMatrix.m[theRow][theColumn]);
      if (theResult != keseOK) return theResult;
    }
  }
  return keseOK;
}

/// A count read from the file, refused above its bound or above what the
/// rest of the file could hold at inItemBytes each.
ESResult ReadCount(FSBasicFile& inFile, uint32_t inMax, uint64_t inItemBytes, uint32_t& outCount) {
  const ESResult theResult = inFile.Read(outCount);
  if (theResult != keseOK) return theResult;
  // The product is taken in 64 bits so that it cannot wrap. A count of 100 vertices needs 3200
  // bytes left; checking here keeps a damaged count from causing a huge resize in the caller.
  if (outCount > inMax || uint64_t{outCount} * inItemBytes > inFile.GetRemaining()) return keseCorruptData;
  return keseOK;
}

}  // namespace

// Moves all eight corners, since a turn can make any of them the new extreme. The result is the
// axis-aligned box around them and may be larger: a box from -1 to 1 in x and y turned 45 degrees
// about z reaches about 1.41.
GEModelBox GEModelBox::Transform(const UMMatrix& inMatrix) const {
  GEModelBox theBox;
  bool theFirst = true;
  for (int theCorner = 0; theCorner < 8; ++theCorner) {
    // Bits 0, 1 and 2 choose the larger x, y and z: corner 5 (binary 101) is max x, min y, max z.
    const UMVector3 thePoint{(theCorner & 1) ? mMax.x : mMin.x, (theCorner & 2) ? mMax.y : mMin.y,
                             (theCorner & 4) ? mMax.z : mMin.z};
    const UMVector3 theMoved = UMVec3TransformCoord(thePoint, inMatrix);
    // Seeds the box with a real corner, so its default values do not widen it.
    if (theFirst) theBox.mMin = theBox.mMax = theMoved;
    theBox.Include(theMoved);
    theFirst = false;
  }
  return theBox;
}

// Only ever grows the box, so it must already hold a point that belongs to it.
void GEModelBox::Include(const UMVector3& inPoint) {
  mMin = {std::min(mMin.x, inPoint.x), std::min(mMin.y, inPoint.y), std::min(mMin.z, inPoint.z)};
  mMax = {std::max(mMax.x, inPoint.x), std::max(mMax.y, inPoint.y), std::max(mMax.z, inPoint.z)};
}

// Frames past the end give the last one: with 10 frames, 12 reads index 9. The list must not be
// empty, as size() - 1 would wrap; Build gives each node one entry per frame.
const UMMatrix& GEModelNode::GetTransformation(uint32_t inFrame) const {
  return mTransformations[std::min<size_t>(inFrame, mTransformations.size() - 1)];
}

// The frame is held to the last one as above, but inPoint is not checked and must be below the
// node's point count.
const UMVector3& GEModelNode::GetPointPosition(uint32_t inPoint, uint32_t inFrame) const {
  const std::vector<UMVector3>& thePositions = mPoints[inPoint].mPositions;
  return thePositions[std::min<size_t>(inFrame, thePositions.size() - 1)];
}

// Destroys the nodes, so node and material pointers taken from the model earlier are dead. The
// name stays until the next successful size check in Build.
void GEModel::Clear() {
  mFrameCount = 0;
  mMaterials.clear();
  mNodes.clear();
}

// Takes its lists by value and moves their contents into the model. The old model is gone even if
// the new data is refused; a refusal at any node clears what was built so far, so no half-linked
// tree remains.
ESResult GEModel::Build(const UWideString& inName, uint32_t inFrameCount, std::vector<GEMaterial> inMaterials,
                        std::vector<GEModelNodeData> inNodes) {
  Clear();
  const auto Refuse = [this] {
    Clear();
    return keseCorruptData;
  };
  if (inFrameCount == 0 || inFrameCount > kMaxFrames || inMaterials.size() > kMaxMaterials ||
      inNodes.empty() || inNodes.size() > kMaxNodes)
    return Refuse();
  mName = inName;
  mFrameCount = inFrameCount;
  mMaterials = std::move(inMaterials);
  for (uint32_t theIndex = 0; theIndex < inNodes.size(); ++theIndex) {
    GEModelNodeData& theData = inNodes[theIndex];
    // The root is node 0 and the only node without a parent; parents come first.
    const bool theParentValid = theIndex == 0 ? theData.mParent == -1
                                              : theData.mParent >= 0 && static_cast<uint32_t>(theData.mParent) < theIndex;
    if (!theParentValid || theData.mTransformations.size() != inFrameCount ||
        theData.mPoints.size() > kMaxPoints || theData.mVertices.size() > kMaxVertices ||
        theData.mTriangles.size() > kMaxTriangles || theData.mMaterials.size() > kMaxMaterials)
      return Refuse();
    // GetPointPosition and DropFrames index positions by frame and count on this.
    for (const GEModelPoint& thePoint : theData.mPoints)
      if (thePoint.mPositions.size() != inFrameCount) return Refuse();
    for (uint32_t theMaterial : theData.mMaterials)
      if (theMaterial >= mMaterials.size()) return Refuse();
    for (const GEModelTriangle& theTriangle : theData.mTriangles) {
      for (uint32_t theVertex : theTriangle.mVertex)
        if (theVertex >= theData.mVertices.size()) return Refuse();
      // The slot indexes the node's own material list, not the model's. A node without materials
      // still allows slot 0, because the bound is then max(0, 1) = 1.
      if (theTriangle.mMaterialSlot >= std::max<size_t>(theData.mMaterials.size(), 1)) return Refuse();
    }
    auto theNode = std::make_unique<GEModelNode>();
    theNode->mName = std::move(theData.mName);
    theNode->mIndex = theIndex;
    theNode->mParentIndex = theData.mParent;
    theNode->mTransformations = std::move(theData.mTransformations);
    theNode->mPoints = std::move(theData.mPoints);
    theNode->mMaterialIndexes = std::move(theData.mMaterials);
    theNode->mBox = theData.mBox;
    theNode->mVertices = std::move(theData.mVertices);
    theNode->mTriangles = std::move(theData.mTriangles);
    if (theIndex > 0) {
      // The parent has a lower index, so it is already in mNodes. Each node is allocated on its
      // own, so these plain pointers stay good while the vector grows; mNodes alone owns the
      // nodes.
      theNode->mParent = mNodes[static_cast<uint32_t>(theData.mParent)].get();
      theNode->mParent->mChildren.push_back(theNode.get());
    }
    mNodes.push_back(std::move(theNode));
  }
  // Resolves indexes to pointers into mMaterials. Adding or removing materials later could move
  // the elements and leave these dangling.
  for (auto& theNode : mNodes)
    for (uint32_t theMaterial : theNode->mMaterialIndexes) theNode->mMaterials.push_back(&mMaterials[theMaterial]);
  return keseOK;
}

// Needs mFrameCount set first, since the node's data does not repeat it. Checks counts and space
// only; the parent, material and vertex indexes are left for Build to check.
ESResult GEModel::LoadNode(FSBasicFile& inFile, GEModelNodeData& outNode) const {
  ESResult theResult = outNode.mName.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(outNode.mParent);
  if (theResult == keseOK) theResult = ReadVector(inFile, outNode.mBox.mMin);
  if (theResult == keseOK) theResult = ReadVector(inFile, outNode.mBox.mMax);
  uint32_t theCount = 0;
  if (theResult == keseOK) theResult = ReadCount(inFile, kMaxMaterials, 4, theCount);
  if (theResult != keseOK) return theResult;
  outNode.mMaterials.resize(theCount);
  for (uint32_t& theMaterial : outNode.mMaterials)
    if ((theResult = inFile.Read(theMaterial)) != keseOK) return theResult;
  // Transformations have no count of their own, so the space is checked from the frame count: 10
  // frames need 10 * 12 * 4 = 480 bytes.
  if (uint64_t{mFrameCount} * kMatrixFloats * 4 > inFile.GetRemaining()) return keseCorruptData;
  outNode.mTransformations.resize(mFrameCount);
  for (UMMatrix& theMatrix : outNode.mTransformations)
    if ((theResult = ReadMatrix(inFile, theMatrix)) != keseOK) return theResult;
  // A point is at least its name's length word and one position per frame.
  if ((theResult = ReadCount(inFile, kMaxPoints, 4 + uint64_t{mFrameCount} * 12, theCount)) != keseOK)
    return theResult;
  outNode.mPoints.resize(theCount);
  for (GEModelPoint& thePoint : outNode.mPoints) {
    if ((theResult = thePoint.mName.Load(inFile)) != keseOK) return theResult;
    // Checked again for each point, because the name just read may have used up bytes that the
    // count check allowed for positions.
    if (uint64_t{mFrameCount} * 12 > inFile.GetRemaining()) return keseCorruptData;
    thePoint.mPositions.resize(mFrameCount);
    for (UMVector3& thePosition : thePoint.mPositions)
      if ((theResult = ReadVector(inFile, thePosition)) != keseOK) return theResult;
  }
  if ((theResult = ReadCount(inFile, kMaxVertices, kVertexBytes, theCount)) != keseOK) return theResult;
  outNode.mVertices.resize(theCount);
  for (GEModelVertex& theVertex : outNode.mVertices) {
    theResult = ReadVector(inFile, theVertex.mPosition);
    if (theResult == keseOK) theResult = ReadVector(inFile, theVertex.mNormal);
    if (theResult == keseOK) theResult = inFile.Read(theVertex.mTexture.x);
    if (theResult == keseOK) theResult = inFile.Read(theVertex.mTexture.y);
    if (theResult != keseOK) return theResult;
  }
  if ((theResult = ReadCount(inFile, kMaxTriangles, kTriangleBytes, theCount)) != keseOK) return theResult;
  outNode.mTriangles.resize(theCount);
  for (GEModelTriangle& theTriangle : outNode.mTriangles) {
    for (uint32_t& theVertex : theTriangle.mVertex)
      if ((theResult = inFile.Read(theVertex)) != keseOK) return theResult;
    if ((theResult = inFile.Read(theTriangle.mMaterialSlot)) != keseOK) return theResult;
  }
  return keseOK;
}

// Drops the current model before reading, so a failed load does not bring it back. The header is
// checked before anything is sized from it.
ESResult GEModel::Load(FSBasicFile& inFile) {
  Clear();
  uint32_t theMagic = 0;
  uint32_t theVersion = 0;
  uint32_t theFrameCount = 0;
  ESResult theResult = inFile.Read(theMagic);
  if (theResult == keseOK) theResult = inFile.Read(theVersion);
  if (theResult == keseOK) theResult = inFile.Read(theFrameCount);
  if (theResult != keseOK) return theResult;
  if (theMagic != kMagic || theVersion != kVersion || theFrameCount == 0 || theFrameCount > kMaxFrames)
    return keseCorruptData;
  mFrameCount = theFrameCount;  // read by LoadNode
  UWideString theName;
  uint32_t theCount = 0;
  if ((theResult = theName.Load(inFile)) != keseOK) return theResult;
  // A material is at least two length words and four floats.
  if ((theResult = ReadCount(inFile, kMaxMaterials, 24, theCount)) != keseOK) return theResult;
  // Read into locals; the model gets materials and nodes only through Build.
  std::vector<GEMaterial> theMaterials(theCount);
  for (GEMaterial& theMaterial : theMaterials)
    if ((theResult = theMaterial.Load(inFile)) != keseOK) return theResult;
  // A node is at least its fixed fields and one transformation.
  if ((theResult = ReadCount(inFile, kMaxNodes, 48 + uint64_t{theFrameCount} * kMatrixFloats * 4, theCount)) !=
      keseOK)
    return theResult;
  // The 48 fixed bytes counted above are the name's length word (4), the parent (4), the box (24)
  // and the four counts (16).
  std::vector<GEModelNodeData> theNodes(theCount);
  for (GEModelNodeData& theNode : theNodes) {
    if ((theResult = LoadNode(inFile, theNode)) != keseOK) {
      // Takes back the frame count set early for LoadNode.
      Clear();
      return theResult;
    }
  }
  // The byte counts have been checked, but the indexes inside the nodes have not; Build refuses
  // bad ones with keseCorruptData.
  return Build(theName, theFrameCount, std::move(theMaterials), std::move(theNodes));
}

// Must keep LoadNode's field order. After the first failure theResult stays set, the remaining
// writes are skipped, and that failure is returned.
ESResult GEModel::SaveNode(FSBasicFile& inFile, const GEModelNode& inNode) const {
  ESResult theResult = inNode.mName.Save(inFile);
  if (theResult == keseOK) theResult = inFile.Write(inNode.mParentIndex);
  if (theResult == keseOK) theResult = WriteVector(inFile, inNode.mBox.mMin);
  if (theResult == keseOK) theResult = WriteVector(inFile, inNode.mBox.mMax);
  if (theResult == keseOK) theResult = inFile.Write(static_cast<uint32_t>(inNode.mMaterialIndexes.size()));
  for (uint32_t theMaterial : inNode.mMaterialIndexes)
    if (theResult == keseOK) theResult = inFile.Write(theMaterial);
  // Written without a count: the loader takes the number from the model's frame count.
  for (const UMMatrix& theMatrix : inNode.mTransformations)
    if (theResult == keseOK) theResult = WriteMatrix(inFile, theMatrix);
  if (theResult == keseOK) theResult = inFile.Write(static_cast<uint32_t>(inNode.mPoints.size()));
  for (const GEModelPoint& thePoint : inNode.mPoints) {
    if (theResult == keseOK) theResult = thePoint.mName.Save(inFile);
    for (const UMVector3& thePosition : thePoint.mPositions)
      if (theResult == keseOK) theResult = WriteVector(inFile, thePosition);
  }
  if (theResult == keseOK) theResult = inFile.Write(static_cast<uint32_t>(inNode.mVertices.size()));
  for (const GEModelVertex& theVertex : inNode.mVertices) {
    if (theResult == keseOK) theResult = WriteVector(inFile, theVertex.mPosition);
    if (theResult == keseOK) theResult = WriteVector(inFile, theVertex.mNormal);
    if (theResult == keseOK) theResult = inFile.Write(theVertex.mTexture.x);
    if (theResult == keseOK) theResult = inFile.Write(theVertex.mTexture.y);
  }
  if (theResult == keseOK) theResult = inFile.Write(static_cast<uint32_t>(inNode.mTriangles.size()));
  for (const GEModelTriangle& theTriangle : inNode.mTriangles) {
    for (uint32_t theVertex : theTriangle.mVertex)
      if (theResult == keseOK) theResult = inFile.Write(theVertex);
    if (theResult == keseOK) theResult = inFile.Write(theTriangle.mMaterialSlot);
  }
  return theResult;
}

ESResult GEModel::Save(FSBasicFile& inFile) const {
  // A model without nodes is not written, as Build would refuse it on loading.
  if (!ESVerify(!mNodes.empty())) return keseFailed;
  // A failure from here on leaves the bytes already written in the file.
  ESResult theResult = inFile.Write(kMagic);
  if (theResult == keseOK) theResult = inFile.Write(kVersion);
  if (theResult == keseOK) theResult = inFile.Write(mFrameCount);
  if (theResult == keseOK) theResult = mName.Save(inFile);
  if (theResult == keseOK) theResult = inFile.Write(static_cast<uint32_t>(mMaterials.size()));
  for (const GEMaterial& theMaterial : mMaterials)
    if (theResult == keseOK) theResult = theMaterial.Save(inFile);
  if (theResult == keseOK) theResult = inFile.Write(static_cast<uint32_t>(mNodes.size()));
  for (const auto& theNode : mNodes)
    if (theResult == keseOK) theResult = SaveNode(inFile, *theNode);
  return theResult;
}

// Searches in index order, so of several nodes with the same name the one with the lowest index is
// found. Returns null when none matches; the model keeps ownership.
GEModelNode* GEModel::FindNode(const UWideString& inName) const {
  for (const auto& theNode : mNodes)
    if (theNode->mName == inName) return theNode.get();
  return nullptr;
}

// Row vectors: the node's own matrix stands on the left and applies first, then each parent up to
// the root. A node moved by 2 in x under a root moved by 5 ends at 7. Frames past the end use each
// node's last frame.
UMMatrix GEModel::GetModelTransformation(const GEModelNode& inNode, uint32_t inFrame) const {
  UMMatrix theMatrix = inNode.GetTransformation(inFrame);
  for (const GEModelNode* theNode = inNode.GetParent(); theNode != nullptr; theNode = theNode->GetParent())
    theMatrix = theMatrix * theNode->GetTransformation(inFrame);
  return theMatrix;
}

UMMatrix GEModel::GetModelTransformation(const GEModelNode& inNode, uint32_t inFrame,
                                         const GEModelDrawState& inState) const {
  // Without turns the result is the same, and the search through the turn list for each ancestor
  // is saved.
  if (inState.mNodeTurns.empty()) return GetModelTransformation(inNode, inFrame);
  const auto theOwn = [&](const GEModelNode& inOne) {
    const GENodeTurn* theTurn = inState.FindNodeTurn(inOne.GetIndex());
    // The turn stands on the left, so it acts about the node's own origin before the node is
    // placed; the other order would swing it about its parent's origin.
    return theTurn != nullptr ? theTurn->mTurn * inOne.GetTransformation(inFrame) : inOne.GetTransformation(inFrame);
  };
  UMMatrix theMatrix = theOwn(inNode);
  // Ancestors go through theOwn too, which is how a turret's turn carries the gun below it.
  for (const GEModelNode* theNode = inNode.GetParent(); theNode != nullptr; theNode = theNode->GetParent())
    theMatrix = theMatrix * theOwn(*theNode);
  return theMatrix;
}

// Measures the pose of frame 0 from the stored node boxes, not from the vertices. Other frames may
// reach outside it, and a model without vertices gives the default box.
GEModelBox GEModel::GetBoundingBox() const {
  GEModelBox theBox;
  bool theFirst = true;
  for (const auto& theNode : mNodes) {
    // Nodes that draw nothing, such as mere joints, must not stretch the box.
    if (theNode->mVertices.empty()) continue;
    const GEModelBox theNodeBox = theNode->mBox.Transform(GetModelTransformation(*theNode, 0));
    if (theFirst) theBox = theNodeBox;
    // Both boxes lie along the axes, so including two opposite corners covers the whole node box.
    theBox.Include(theNodeBox.mMin);
    theBox.Include(theNodeBox.mMax);
    theFirst = false;
  }
  return theBox;
}

// Overwrites each frame marked -1 with the one before it; the frame count and later frame numbers
// stay as they are. The map runs in ascending order, so gaps fill forward: with 4 and 5 marked, 4
// takes frame 3 and 5 then takes the new 4, so both show frame 3.
void GEModel::DropFrames(const std::map<uint32_t, int32_t>& inFrameMap) {
  for (const auto& [theFrame, theOffset] : inFrameMap) {
    // Frame 0 has no frame before it to copy, and frames at or past the count would index outside
    // the lists.
    if (theOffset != -1 || theFrame == 0 || theFrame >= mFrameCount) continue;
    for (auto& theNode : mNodes) {
      theNode->mTransformations[theFrame] = theNode->mTransformations[theFrame - 1];
      for (GEModelPoint& thePoint : theNode->mPoints) thePoint.mPositions[theFrame] = thePoint.mPositions[theFrame - 1];
    }
  }
}

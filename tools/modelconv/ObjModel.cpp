// A small, strict OBJ reader: positions, normals, texture coordinates, faces
// (fanned), objects and groups as nodes, materials, and our directives.
#include "tools/modelconv/ObjModel.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

// Turns the text of an OBJ file into a built model in two phases. ReadObjModel first walks the
// lines, collecting positions, normals and texture coordinates in shared lists, while faces and
// directives fill one Node for each name and usemtl picks materials that ReadMaterials loaded.
// Once the last line is read, it checks the size of the frame data, orders the nodes by parent,
// makes coordinates relative to pivots and hands everything to Build. The first error ends the
// read through Fail.
struct Node {
  std::string mName;
  // Empty means the parent is root. It is kept as a name and resolved only after the whole file is
  // read, so a parent may be defined further down.
  std::string mParent;
  UMVector3 mPivot;
  std::vector<std::pair<std::string, UMVector3>> mPoints;  // model space
  // Zero means the node does not spin.
  char mSpinAxis = 0;
  // Turn added per frame, not the total: 3 degrees puts frame 10 at 30.
  float mSpinDegrees = 0.0f;
  std::map<uint32_t, uint32_t> mMaterialSlots;  // model material → node slot
  // Its vertices stay in model space while lines are read; the final loop shifts them to the pivot
  // and moves the data out.
  GEModelNodeData mData;
};

/// Bytes that one frame of a node (its matrix) and of a point (its position)
/// take, and the most that all frames of a model may take together: far
/// above any model of the game, low enough that a small hostile file cannot
/// make the converter ask for gigabytes.
constexpr uint64_t kMatrixBytes = 64;
constexpr uint64_t kPositionBytes = 12;
constexpr uint64_t kMaxFrameDataBytes = uint64_t{64} << 20;

// Always returns false, so a caller can set the message and leave in one statement.
bool Fail(std::string& outError, const std::string& inWhere, const std::string& inWhat) {
  outError = inWhere + ": " + inWhat;
  return false;
}

/// A 1-based OBJ index (negative counts back from the end) as a 0-based one.
bool ResolveIndex(long inIndex, size_t inCount, uint32_t& outIndex) {
  // With 8 entries read so far, 1 gives 0 and -1 gives 7. An index of 0 gives -1 and is refused
  // below, as is anything past the end.
  const long theIndex = inIndex < 0 ? static_cast<long>(inCount) + inIndex : inIndex - 1;
  if (theIndex < 0 || static_cast<size_t>(theIndex) >= inCount) return false;
  outIndex = static_cast<uint32_t>(theIndex);
  return true;
}

// Appends to the materials already loaded, so several mtllib lines add up and earlier indexes stay
// valid.
bool ReadMaterials(const std::filesystem::path& inPath, std::vector<GEMaterial>& ioMaterials,
                   std::map<std::string, uint32_t>& ioIndexes, std::string& outError) {
  std::ifstream theStream(inPath);
  if (!theStream) return Fail(outError, inPath.string(), "cannot be read");
  std::string theLine;
  for (int theNumber = 1; std::getline(theStream, theLine); ++theNumber) {
    std::istringstream theWords(theLine);
    std::string theKey;
    theWords >> theKey;
    if (theKey == "newmtl") {
      std::string theName;
      std::getline(theWords >> std::ws, theName);
      // The size before the append is the new material's index. A repeated name points to the
      // newer entry from here on.
      ioIndexes[theName] = static_cast<uint32_t>(ioMaterials.size());
      ioMaterials.emplace_back(UWideString(theName));
    } else if ((theKey == "Kd" || theKey == "d" || theKey == "map_Kd") && ioMaterials.empty()) {
      return Fail(outError, inPath.string() + ":" + std::to_string(theNumber), theKey + " before newmtl");
    } else if (theKey == "Kd") {
      // Starts from the current color so that the alpha, which d sets on its own, survives; the
      // two lines may come in either order.
      UMVector4 theColor = ioMaterials.back().GetColor();
      if (!(theWords >> theColor.x >> theColor.y >> theColor.z))
        return Fail(outError, inPath.string() + ":" + std::to_string(theNumber), "Kd needs three numbers");
      ioMaterials.back().SetColor(theColor);
    } else if (theKey == "d") {
      UMVector4 theColor = ioMaterials.back().GetColor();
      theWords >> theColor.w;
      ioMaterials.back().SetColor(theColor);
    } else if (theKey == "map_Kd") {
      std::string theFile;
      theWords >> theFile;
      // Only the bare name is kept: textures/wood.png becomes wood.
      ioMaterials.back().SetTextureName(UWideString(std::filesystem::path(theFile).stem().string()));
    }
  }
  return true;
}

UMMatrix Spin(char inAxis, float inDegrees) {
  // The factor is pi / 180.
  const float theRadians = inDegrees * 0.017453292f;
  return inAxis == 'x' ? UMMatrixRotationX(theRadians) : inAxis == 'y' ? UMMatrixRotationY(theRadians)
                                                                      : UMMatrixRotationZ(theRadians);
}

}  // namespace

// Returns false with outError set on failure, mostly as path:line. outModel is not touched before
// the Build call at the end, so a parse error leaves it as it was.
bool ReadObjModel(const std::string& inPath, GEModel& outModel, std::string& outError) {
  std::ifstream theStream(inPath);
  if (!theStream) return Fail(outError, inPath, "cannot be read");
  std::vector<UMVector3> thePositions, theNormals;
  std::vector<UMVector2> theTextures;
  std::vector<GEMaterial> theMaterials;
  std::map<std::string, uint32_t> theMaterialIndexes;
  // Node 0 is root and exists from the start; it takes faces that come before the first o or g
  // line.
  std::vector<Node> theNodes(1);
  theNodes[0].mName = "root";
  // An index rather than a pointer, because adding a node can reallocate theNodes.
  size_t theCurrent = 0;
  // -1 until the first usemtl. The choice carries over when the current node changes.
  int32_t theMaterial = -1;
  uint32_t theFrames = 1;
  std::string theLine;
  for (int theNumber = 1; std::getline(theStream, theLine); ++theNumber) {
    const std::string theWhere = inPath + ":" + std::to_string(theNumber);
    std::istringstream theWords(theLine);
    std::string theKey;
    theWords >> theKey;
    // The pointer holds only until theNodes grows, so use it within the same line of input. Names
    // are unique because o and g look here before adding a node.
    const auto FindNode = [&](const std::string& inName) -> Node* {
      for (Node& theNode : theNodes)
        if (theNode.mName == inName) return &theNode;
      return nullptr;
    };
    if (theKey == "v" || theKey == "vn") {
      UMVector3 theVector;
      if (!(theWords >> theVector.x >> theVector.y >> theVector.z)) return Fail(outError, theWhere, "needs three numbers");
      (theKey == "v" ? thePositions : theNormals).push_back(theVector);
    } else if (theKey == "vt") {
      UMVector2 theTexture;
      if (!(theWords >> theTexture.x >> theTexture.y)) return Fail(outError, theWhere, "vt needs two numbers");
      theTextures.push_back(theTexture);
    } else if (theKey == "o" || theKey == "g") {
      std::string theName;
      std::getline(theWords >> std::ws, theName);
      if (theName.empty()) return Fail(outError, theWhere, "a node needs a name");
      // A name seen before resumes its node, so one node's faces may be spread over the file.
      if (Node* theNode = FindNode(theName)) {
        theCurrent = static_cast<size_t>(theNode - theNodes.data());
      } else {
        if (theNodes.size() >= GEModel::kMaxNodes)
          return Fail(outError, theWhere, "more than " + std::to_string(GEModel::kMaxNodes) + " nodes");
        theNodes.emplace_back().mName = theName;
        theCurrent = theNodes.size() - 1;
      }
    } else if (theKey == "mtllib") {
      std::string theFile;
      std::getline(theWords >> std::ws, theFile);
      // Any directory in the mtllib line is dropped: ../lib/a.mtl is looked for as a.mtl beside
      // the OBJ file.
      const auto theMtl = std::filesystem::path(inPath).parent_path() / std::filesystem::path(theFile).filename();
      if (!ReadMaterials(theMtl, theMaterials, theMaterialIndexes, outError)) return false;
    } else if (theKey == "usemtl") {
      std::string theName;
      std::getline(theWords >> std::ws, theName);
      const auto theFound = theMaterialIndexes.find(theName);
      if (theFound == theMaterialIndexes.end()) return Fail(outError, theWhere, "unknown material " + theName);
      theMaterial = static_cast<int32_t>(theFound->second);
    } else if (theKey == "f") {
      Node& theNode = theNodes[theCurrent];
      std::vector<uint32_t> theCorners;
      std::string theCorner;
      while (theWords >> theCorner) {
        long theIndexes[3] = {0, 0, 0};
        std::istringstream theParts(theCorner);
        std::string thePart;
        // Splits position/texture/normal. A part that is empty or absent stays 0, so 1//3 gives 1,
        // 0, 3, and the zeros below mean "not given".
        for (int thePartIndex = 0; thePartIndex < 3 && std::getline(theParts, thePart, '/'); ++thePartIndex)
          theIndexes[thePartIndex] = thePart.empty() ? 0 : std::strtol(thePart.c_str(), nullptr, 10);
        GEModelVertex theVertex;
        uint32_t theIndex = 0;
        if (!ResolveIndex(theIndexes[0], thePositions.size(), theIndex))
          return Fail(outError, theWhere, "vertex index out of range");
        theVertex.mPosition = thePositions[theIndex];
        if (theIndexes[1] != 0) {
          if (!ResolveIndex(theIndexes[1], theTextures.size(), theIndex)) return Fail(outError, theWhere, "bad vt index");
          theVertex.mTexture = theTextures[theIndex];
        }
        if (theIndexes[2] != 0) {
          if (!ResolveIndex(theIndexes[2], theNormals.size(), theIndex)) return Fail(outError, theWhere, "bad vn index");
          theVertex.mNormal = theNormals[theIndex];
        }
        if (theNode.mData.mVertices.size() >= GEModel::kMaxVertices) return Fail(outError, theWhere, "too many vertices");
        // Each corner becomes a vertex of its own, with no sharing between faces, so two quads
        // with a common edge take 8 vertices.
        theCorners.push_back(static_cast<uint32_t>(theNode.mData.mVertices.size()));
        theNode.mData.mVertices.push_back(theVertex);
      }
      if (theCorners.size() < 3) return Fail(outError, theWhere, "a face needs three corners");
      uint32_t theSlot = 0;
      if (theMaterial >= 0) {
        // Triangles refer to a slot in the node's own material list. emplace leaves an existing
        // entry alone, so a node using materials 5, 2, 5 gets slots 0, 1, 0 and lists 5 and 2
        // once.
        const auto [theEntry, theNew] = theNode.mMaterialSlots.emplace(
            static_cast<uint32_t>(theMaterial), static_cast<uint32_t>(theNode.mData.mMaterials.size()));
        if (theNew) theNode.mData.mMaterials.push_back(static_cast<uint32_t>(theMaterial));
        theSlot = theEntry->second;
      }
      // A face of n corners makes n - 2 triangles. The test for three corners must come first, or
      // the unsigned subtraction could wrap.
      if (theNode.mData.mTriangles.size() + theCorners.size() - 2 > GEModel::kMaxTriangles)
        return Fail(outError, theWhere, "too many triangles");
      // Fans out from the first corner: a quad 0 1 2 3 becomes 0 1 2 and 0 2 3.
      for (size_t theFan = 1; theFan + 1 < theCorners.size(); ++theFan)
        theNode.mData.mTriangles.push_back({{theCorners[0], theCorners[theFan], theCorners[theFan + 1]}, theSlot});
    } else if (theKey == "#@frames") {
      // The count is used only after the last line, so this directive may stand anywhere in the
      // file.
      if (!(theWords >> theFrames) || theFrames == 0 || theFrames > GEModel::kMaxFrames)
        return Fail(outError, theWhere, "frames must be 1 to 4096");
    } else if (theKey == "#@parent" || theKey == "#@pivot" || theKey == "#@point" || theKey == "#@spin") {
      std::string theName;
      theWords >> theName;
      Node* theNode = FindNode(theName);
      if (theNode == nullptr) return Fail(outError, theWhere, "no node " + theName + " (directives follow the node)");
      bool theRead = true;
      if (theKey == "#@parent") {
        theRead = static_cast<bool>(theWords >> theNode->mParent);
      } else if (theKey == "#@pivot") {
        theRead = static_cast<bool>(theWords >> theNode->mPivot.x >> theNode->mPivot.y >> theNode->mPivot.z);
      } else if (theKey == "#@point") {
        if (theNode->mPoints.size() >= GEModel::kMaxPoints)
          return Fail(outError, theWhere, "more than " + std::to_string(GEModel::kMaxPoints) + " points on a node");
        std::pair<std::string, UMVector3> thePoint;
        theRead = static_cast<bool>(theWords >> thePoint.first >> thePoint.second.x >> thePoint.second.y >> thePoint.second.z);
        theNode->mPoints.push_back(thePoint);
      } else {
        theRead = static_cast<bool>(theWords >> theNode->mSpinAxis >> theNode->mSpinDegrees);
      }
      // One check serves all four directives; a failed read has already changed the node, which is
      // harmless since the whole read is abandoned.
      if (!theRead) return Fail(outError, theWhere, "incomplete " + theKey);
    }
  }

  // Every node has a matrix and every point a position per frame: the total
  // is checked before anything is reserved for it.
  uint64_t theFrameData = 0;
  // At 4096 frames the limit leaves 16384 bytes per frame, which is 256 matrices with no points.
  for (const Node& theNode : theNodes) theFrameData += kMatrixBytes + kPositionBytes * theNode.mPoints.size();
  if (theFrameData * theFrames > kMaxFrameDataBytes)
    return Fail(outError, inPath, std::to_string(theNodes.size()) + " nodes over " + std::to_string(theFrames) +
                                      " frames need more than " + std::to_string(kMaxFrameDataBytes >> 20) + " MB");

  // Nodes become the model's in an order where parents come first.
  std::vector<size_t> theOrder{0};
  // Maps a name to its index in the model, while theOrder maps that index back to theNodes.
  std::map<std::string, int32_t> theIndexOf{{"root", 0}};
  // Each pass places the nodes whose parent is already placed. If hand (1) has parent arm (2), the
  // first pass skips hand and places arm, the second places hand, and theOrder ends as 0, 2, 1.
  while (theOrder.size() < theNodes.size()) {
    const size_t theBefore = theOrder.size();
    for (size_t theIndex = 1; theIndex < theNodes.size(); ++theIndex) {
      const Node& theNode = theNodes[theIndex];
      const std::string theParent = theNode.mParent.empty() ? "root" : theNode.mParent;
      if (theIndexOf.count(theNode.mName) != 0 || theIndexOf.count(theParent) == 0) continue;
      theIndexOf[theNode.mName] = static_cast<int32_t>(theOrder.size());
      theOrder.push_back(theIndex);
    }
    // A pass that places nothing can never be followed by one that does, so this also guarantees
    // the loop ends.
    if (theOrder.size() == theBefore) return Fail(outError, inPath, "a #@parent names no node or makes a loop");
  }
  std::vector<GEModelNodeData> theData;
  for (size_t theIndex : theOrder) {
    Node& theNode = theNodes[theIndex];
    const UMVector3 theParentPivot =
        theIndex == 0 ? UMVector3{} : theNodes[theOrder[theIndexOf[theNode.mParent.empty() ? "root" : theNode.mParent]]].mPivot;
    GEModelNodeData& theOut = theNode.mData;
    theOut.mName = UWideString(theNode.mName);
    theOut.mParent = theIndex == 0 ? -1 : theIndexOf[theNode.mParent.empty() ? "root" : theNode.mParent];
    // Vertices and points relative to the node's pivot; the pivot relative to the parent's.
    bool theFirst = true;
    for (GEModelVertex& theVertex : theOut.mVertices) {
      theVertex.mPosition -= theNode.mPivot;
      // The first vertex sets both corners, so the box does not stretch to include its initial
      // value.
      if (theFirst) theOut.mBox.mMin = theOut.mBox.mMax = theVertex.mPosition;
      theOut.mBox.Include(theVertex.mPosition);
      theFirst = false;
    }
    // A pivot at (0, 2, 0) under a parent pivot at (0, 1, 0) gives an offset of (0, 1, 0).
    const UMVector3 theOffset = theNode.mPivot - theParentPivot;
    for (uint32_t theFrame = 0; theFrame < theFrames; ++theFrame) {
      // Frame 0 has an angle of zero, so it shows the node as modelled.
      const UMMatrix theSpin = theNode.mSpinAxis != 0 ? Spin(theNode.mSpinAxis, theNode.mSpinDegrees * theFrame) : UMMatrix{};
      theOut.mTransformations.push_back(theSpin * UMMatrixTranslation(theOffset.x, theOffset.y, theOffset.z));
    }
    for (const auto& [theName, thePosition] : theNode.mPoints)
      theOut.mPoints.push_back({UWideString(theName), std::vector<UMVector3>(theFrames, thePosition - theNode.mPivot)});
    // Only mData is moved away. The node keeps its name and pivot, which children later in the
    // order still read.
    theData.push_back(std::move(theOut));
  }
  const std::string theName = std::filesystem::path(inPath).stem().string();
  if (outModel.Build(UWideString(theName), theFrames, std::move(theMaterials), std::move(theData)) != keseOK)
    return Fail(outError, inPath, "the parts do not form a model (a count past its bound?)");
  return true;
}

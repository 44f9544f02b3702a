// Test models made of solid boxes: every box is twelve triangles of one
// node, and the node's box holds them all, so that a model of two boxes far
// apart has a bounding box with empty space in its middle.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/ge/GEModel.h"

struct TestBox {
  UMVector3 mMin;
  UMVector3 mMax;
};

/// A model of the boxes (one reference, the caller's); null when the parts
/// do not build.
inline GEModel* MakeTestBoxModel(std::initializer_list<TestBox> inBoxes) {
  GEModelNodeData theNode;
  theNode.mName = "body";
  theNode.mTransformations = {UMMatrix{}};
  theNode.mMaterials = {0};
  bool theFirst = true;
  for (const TestBox& theBox : inBoxes) {
    const uint32_t theBase = static_cast<uint32_t>(theNode.mVertices.size());
    for (uint32_t theCorner = 0; theCorner < 8; ++theCorner) {
      const UMVector3 thePoint{(theCorner & 1) != 0 ? theBox.mMax.x : theBox.mMin.x,
                               (theCorner & 2) != 0 ? theBox.mMax.y : theBox.mMin.y,
                               (theCorner & 4) != 0 ? theBox.mMax.z : theBox.mMin.z};
      theNode.mVertices.push_back({thePoint, {0, 0, 1}, {0, 0}});
      if (theFirst) theNode.mBox = {thePoint, thePoint};
      theNode.mBox.Include(thePoint);
      theFirst = false;
    }
    static constexpr uint32_t kFaces[12][3] = {{0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}, {0, 4, 5}, {0, 5, 1},
                                               {2, 3, 7}, {2, 7, 6}, {0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}};
    for (const auto& theFace : kFaces) {
      theNode.mTriangles.push_back({{theBase + theFace[0], theBase + theFace[1], theBase + theFace[2]}, 0});
    }
  }
  auto* theModel = new GEModel();
  std::vector<GEModelNodeData> theNodes;
  theNodes.push_back(std::move(theNode));
  if (theModel->Build("boxes", 1, {GEMaterial("paint")}, std::move(theNodes)) != keseOK) {
    theModel->Dereference();
    return nullptr;
  }
  return theModel;
}

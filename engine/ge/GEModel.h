// A model as data: a tree of named nodes, each with per-frame
// transformations, named points, materials, a bounding box and its triangles.
// Loaded and shared through GEModelManager; drawing is the renderer's. The
// byte form is described in engine/ge/README-models.md.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GEMaterial.h"
#include "engine/ge/GEModelInterfaceCache.h"
#include "engine/u/UReferenceCounter.h"
#include "engine/u/UWideString.h"
#include "engine/um/UMTypes.h"

struct GEModelDrawState;
class FSBasicFile;

/// An axis-aligned box in the space of its node.
struct GEModelBox {
  UMVector3 mMin;
  UMVector3 mMax;

  UMVector3 GetExtent() const { return mMax - mMin; }
  /// Grows the box to hold inPoint.
  void Include(const UMVector3& inPoint);
  /// The axis-aligned box around the eight corners carried by inMatrix.
  GEModelBox Transform(const UMMatrix& inMatrix) const;
  bool operator==(const GEModelBox&) const = default;
};

struct GEModelVertex {
  UMVector3 mPosition;
  UMVector3 mNormal;
  UMVector2 mTexture;
  bool operator==(const GEModelVertex&) const = default;
};

struct GEModelTriangle {
  uint32_t mVertex[3] = {0, 0, 0};
  uint32_t mMaterialSlot = 0;  ///< index into the node's material list
  bool operator==(const GEModelTriangle&) const = default;
};

/// A named point of a node (an attach point, a mount): its position in the
/// node's space at every frame.
struct GEModelPoint {
  UWideString mName;
  std::vector<UMVector3> mPositions;  ///< one per frame
};

class GEModelNode {
 public:
  const UWideString& GetName() const { return mName; }
  /// Null for the root.
  GEModelNode* GetParent() const { return mParent; }
  const std::vector<GEModelNode*>& GetChildren() const { return mChildren; }
  uint32_t GetIndex() const { return mIndex; }

  /// The node's transformation relative to its parent at a frame (the last
  /// frame's past the end).
  const UMMatrix& GetTransformation(uint32_t inFrame) const;
  uint32_t GetPointCount() const { return static_cast<uint32_t>(mPoints.size()); }
  const UWideString& GetPointName(uint32_t inPoint) const { return mPoints[inPoint].mName; }
  /// The point's position in the node's space at a frame (clamped as above).
  const UMVector3& GetPointPosition(uint32_t inPoint, uint32_t inFrame) const;

  uint32_t GetMaterialCount() const { return static_cast<uint32_t>(mMaterials.size()); }
  GEMaterial* GetMaterial(uint32_t inSlot) const { return mMaterials[inSlot]; }
  const GEModelBox& GetBoundingBox() const { return mBox; }

  /// Drawing state: skipped by the burning pass when set.
  bool GetBurnSkip() const { return mBurnSkip; }
  void SetBurnSkip(bool inSkip) { mBurnSkip = inSkip; }

  const std::vector<GEModelVertex>& GetVertices() const { return mVertices; }
  const std::vector<GEModelTriangle>& GetTriangles() const { return mTriangles; }

 private:
  friend class GEModel;

  UWideString mName;
  GEModelNode* mParent = nullptr;
  std::vector<GEModelNode*> mChildren;
  uint32_t mIndex = 0;
  int32_t mParentIndex = -1;
  std::vector<UMMatrix> mTransformations;  ///< one per frame
  std::vector<GEModelPoint> mPoints;
  std::vector<uint32_t> mMaterialIndexes;  ///< into the model's materials
  std::vector<GEMaterial*> mMaterials;     ///< the same, resolved
  GEModelBox mBox;
  std::vector<GEModelVertex> mVertices;
  std::vector<GEModelTriangle> mTriangles;
  bool mBurnSkip = false;
};

/// What a model file or a converter supplies for one node.
struct GEModelNodeData {
  UWideString mName;
  int32_t mParent = -1;  ///< index of an earlier node; -1 for the root only
  std::vector<UMMatrix> mTransformations;  ///< one per frame
  std::vector<GEModelPoint> mPoints;
  std::vector<uint32_t> mMaterials;  ///< indexes into the model's materials
  GEModelBox mBox;
  std::vector<GEModelVertex> mVertices;
  std::vector<GEModelTriangle> mTriangles;
};

class GEModel : public UReferenceCounter {
 public:
  static constexpr uint32_t kMagic = 0x464D4547;  ///< the bytes "GEMF"
  static constexpr uint32_t kVersion = 1;
  // Bounds of the byte form: far above our models, low enough that a
  // damaged count cannot ask for an absurd allocation.
  static constexpr uint32_t kMaxFrames = 4096;
  static constexpr uint32_t kMaxMaterials = 256;
  static constexpr uint32_t kMaxNodes = 4096;
  static constexpr uint32_t kMaxPoints = 1024;
  static constexpr uint32_t kMaxVertices = 65536;
  static constexpr uint32_t kMaxTriangles = 131072;

  GEModel() = default;
  GEModel(const GEModel&) = delete;
  GEModel& operator=(const GEModel&) = delete;

  /// Builds the model from parts (the converter, tests). keseCorruptData when
  /// the parts do not form a model (see Validate rules in the page).
  ESResult Build(const UWideString& inName, uint32_t inFrameCount, std::vector<GEMaterial> inMaterials,
                 std::vector<GEModelNodeData> inNodes);
  /// Reads the byte form; on any error the model is left empty.
  ESResult Load(FSBasicFile& inFile);
  ESResult Save(FSBasicFile& inFile) const;

  const UWideString& GetName() const { return mName; }
  void SetName(const UWideString& inName) { mName = inName; }
  uint32_t GetFrameCount() const { return mFrameCount; }
  uint32_t GetNodeCount() const { return static_cast<uint32_t>(mNodes.size()); }
  GEModelNode* GetNode(uint32_t inIndex) const { return mNodes[inIndex].get(); }
  /// Node 0; null for an empty model.
  GEModelNode* GetRoot() const { return mNodes.empty() ? nullptr : mNodes[0].get(); }
  /// The first node of that exact name, or null.
  GEModelNode* FindNode(const UWideString& inName) const;
  uint32_t GetMaterialCount() const { return static_cast<uint32_t>(mMaterials.size()); }
  GEMaterial* GetMaterial(uint32_t inIndex) { return &mMaterials[inIndex]; }
  /// The union of the node boxes carried to model space at frame 0.
  GEModelBox GetBoundingBox() const;
  /// The node's transformation to model space at a frame (its own times
  /// every ancestor's).
  UMMatrix GetModelTransformation(const GEModelNode& inNode, uint32_t inFrame) const;
  /// The same in one drawing: each node on the way up first takes its turn
  /// of inState (GENodeTurn), so a turned node carries its children.
  UMMatrix GetModelTransformation(const GEModelNode& inNode, uint32_t inFrame, const GEModelDrawState& inState) const;

  /// Frames dropped at load (key = frame, value -1) take the data of the
  /// frame before them, so that they need not be kept apart.
  void DropFrames(const std::map<uint32_t, int32_t>& inFrameMap);
  bool GetBumpMapped() const { return mBumpMapped; }
  void SetBumpMapped(bool inBump) { mBumpMapped = inBump; }
  /// The model's interfaces per rasterizer and screen.
  GEModelInterfaceCache& GetInterfaceCache() { return mInterfaceCache; }

 private:
  void Clear();
  ESResult LoadNode(FSBasicFile& inFile, GEModelNodeData& outNode) const;
  ESResult SaveNode(FSBasicFile& inFile, const GEModelNode& inNode) const;

  UWideString mName;
  uint32_t mFrameCount = 0;
  std::vector<GEMaterial> mMaterials;
  std::vector<std::unique_ptr<GEModelNode>> mNodes;  ///< parents before children
  bool mBumpMapped = false;
  GEModelInterfaceCache mInterfaceCache{this};
};

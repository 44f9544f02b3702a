// A model placed in the world for hit tests: its transformation, the model
// and node it shows, and a scale. Answers where a line enters and leaves
// the model's box and where it first meets the model's triangles, with the
// parameters along the line that the callers compare.
#pragma once

#include <cstdint>

#include "engine/ge/GEModel.h"
#include "engine/ge/GETransformation.h"
#include "engine/ge/GETypes.h"

struct GE3DPlane;

class GEPhysicalModel {
 public:
  GEPhysicalModel() = default;
  ~GEPhysicalModel();
  GEPhysicalModel(const GEPhysicalModel& inOther);
  GEPhysicalModel& operator=(const GEPhysicalModel& inOther);

  /// Holds one reference on the new model and drops the old one's; null
  /// leaves the entry without a model.
  void SetModel(GEModel* inModel);
  GEModel* GetModel() const { return mModel; }
  void SetNode(uint32_t inNode) { mNode = inNode; }
  uint32_t GetNode() const { return mNode; }
  void SetTransformation(const GETransformation& inTransformation) { mTransformation = inTransformation; }
  const GETransformation& GetTransformation() const { return mTransformation; }
  GETransformation& GetTransformation() { return mTransformation; }
  void SetScale(float inScale) { mScale = inScale; }
  float GetScale() const { return mScale; }

  /// Model space to the world in UM's row form: the scale, then the
  /// transformation's rotation, then its position.
  UMMatrix GetPlacement() const;
  /// The node's space to the world (its parents' transformations at frame 0
  /// included); the identity placement when the node does not exist.
  UMMatrix GetNodePlacement(const GEModelNode& inNode) const;
  /// The world-space box around the placed model's box; an empty box at
  /// the position without a model.
  GEModelBox ComputeBoundingBox() const;
  /// Where the line (parameter 0 at its origin, 1 at its end) enters and
  /// leaves the model's box, which turns with the model; false when it
  /// misses the box within [0, 1] or there is no model. An origin inside
  /// the box enters at 0.
  bool IntersectsBoundingBox(const GELine& inLine, float& outEntry, float& outExit) const;
  /// The first parameter in [0, 1] at which the line meets a triangle of
  /// the node and its children; false when it meets none. Mode 2 asks for
  /// the nearest hit of all; any other mode takes the first found.
  bool Intersects(const GELine& inLine, uint32_t inMode, float& outT) const;

 private:
  bool IntersectsNode(const GEModelNode& inNode, const GELine& inLine, uint32_t inMode, float& ioBest) const;

  GETransformation mTransformation;
  GEModel* mModel = nullptr;  ///< one reference, or null
  float mScale = 1.0f;
  uint32_t mNode = 0;
};

/// The distance from inPoint to the segment from inFrom to inTo (to inFrom
/// when the two ends meet).
float GEComputeClosestDistanceToLine(const GE3DPoint& inPoint, const GE3DPoint& inFrom, const GE3DPoint& inTo);
/// The parameter along inLine at which it meets the triangle (a, b, c), by
/// either face; false when it runs parallel or misses.
bool GEIntersectTriangle(const GELine& inLine, const UMVector3& inA, const UMVector3& inB, const UMVector3& inC,
                         float& outT);

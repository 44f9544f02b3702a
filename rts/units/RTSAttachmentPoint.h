// A point of a unit model that moves with the animation: a node of the
// model and the index of the point in that node's per-frame point tables.
// The operations carry it up the node chain to model space and, through a
// unit's transformation, to world space. Frames must be frames of the model.
#pragma once

#include <cstdint>

#include "engine/um/UMTypes.h"

class GEModelNode;

class RTSAttachmentPoint {
 public:
  RTSAttachmentPoint() = default;
  RTSAttachmentPoint(const GEModelNode* inNode, uint32_t inIndex) : mNode(inNode), mIndex(inIndex) {}

  /// The point in model space at the frame: the node's transformation, then
  /// each parent's.
  UMVector3 GetModelPoint(uint32_t inFrame) const;
  /// The point moved by inLocal first, then up the chain.
  UMVector3 GetModelPointWithLocal(uint32_t inFrame, const UMMatrix& inLocal) const;
  /// inLocal, the chain, then the unit's transformation.
  UMVector3 GetWorldPointWithLocal(uint32_t inFrame, const UMMatrix& inUnit, const UMMatrix& inLocal) const;
  /// inStart x N(node) x N(parent) x ... x inEnd (row vectors: a point passes
  /// through inStart first).
  UMMatrix GetMatrix(uint32_t inFrame, const UMMatrix& inStart, const UMMatrix& inEnd) const;
  /// The table point interpolated between frames f and f2 by t (t = 0 reads
  /// frame f alone), up the chain at frame f, then through the unit's
  /// transformation with its rotation part scaled by s.
  UMVector3 GetBlendedPoint(uint32_t inFrame, uint32_t inFrame2, float inT, float inScale, const UMMatrix& inUnit) const;
  UMVector3 GetBlendedPointWithLocal(uint32_t inFrame, uint32_t inFrame2, float inT, float inScale,
                                     const UMMatrix& inLocal, const UMMatrix& inUnit) const;

  const GEModelNode* GetNode() const { return mNode; }
  uint32_t GetIndex() const { return mIndex; }

 private:
  UMVector3 TablePoint(uint32_t inFrame) const;
  UMVector3 BlendedTablePoint(uint32_t inFrame, uint32_t inFrame2, float inT) const;
  UMVector3 UpTheChain(UMVector3 inPoint, uint32_t inFrame) const;

  const GEModelNode* mNode = nullptr;
  uint32_t mIndex = 0;
};

/// The attachment point in world space: the chain, then the unit's
/// transformation.
UMVector3 RTSComputeAttachmentPoint(const RTSAttachmentPoint& inPoint, uint32_t inFrame, const UMMatrix& inUnit);

// Attachment points of unit models: model, world and blended positions.
#include "rts/units/RTSAttachmentPoint.h"

#include "engine/ge/GEModel.h"

namespace {

/// The unit's transformation with its rotation-and-scale part scaled by s.
UMMatrix ScaleRotation(UMMatrix inUnit, float inScale) {
  // Only the upper 3 x 3 block changes. The translation in the fourth row stays, so a point scales
  // about the unit's origin and not the world's: with scale 2, no rotation and the unit at x = 10,
  // a model point at x = 1 lands at x = 12.
  for (int theRow = 0; theRow < 3; ++theRow) {
    for (int theColumn = 0; theColumn < 3; ++theColumn) inUnit(theRow, theColumn) *= inScale;
  }
  return inUnit;
}

}  // namespace

UMVector3 RTSAttachmentPoint::TablePoint(uint32_t inFrame) const {
  // A missing node or an index past the node's table yields the zero vector, which still passes
  // through the caller's transformations.
  if (mNode == nullptr || mIndex >= mNode->GetPointCount()) return UMVector3{};
  return mNode->GetPointPosition(mIndex, inFrame);
}

UMVector3 RTSAttachmentPoint::BlendedTablePoint(uint32_t inFrame, uint32_t inFrame2, float inT) const {
  UMVector3 thePoint = TablePoint(inFrame);
  // At t = 0 the second frame is not read. Otherwise x values 2 and 6 at t = 0.25 give 0.75 * 2 +
  // 0.25 * 6 = 3; t is not clamped.
  if (inT != 0.0f) {
    const UMVector3 theOther = TablePoint(inFrame2);
    thePoint.x = (1.0f - inT) * thePoint.x + inT * theOther.x;
    thePoint.y = (1.0f - inT) * thePoint.y + inT * theOther.y;
    thePoint.z = (1.0f - inT) * thePoint.z + inT * theOther.z;
  }
  return thePoint;
}

UMVector3 RTSAttachmentPoint::UpTheChain(UMVector3 inPoint, uint32_t inFrame) const {
  // The walk must run from the node outward, since each transformation leads into the space of the
  // next parent. Without a node the point comes back unchanged.
  for (const GEModelNode* theNode = mNode; theNode != nullptr; theNode = theNode->GetParent()) {
    inPoint = UMVec3TransformCoord(inPoint, theNode->GetTransformation(inFrame));
  }
  return inPoint;
}

UMVector3 RTSAttachmentPoint::GetModelPoint(uint32_t inFrame) const { return UpTheChain(TablePoint(inFrame), inFrame); }

UMVector3 RTSAttachmentPoint::GetModelPointWithLocal(uint32_t inFrame, const UMMatrix& inLocal) const {
  return UpTheChain(UMVec3TransformCoord(TablePoint(inFrame), inLocal), inFrame);
}

UMVector3 RTSAttachmentPoint::GetWorldPointWithLocal(uint32_t inFrame, const UMMatrix& inUnit,
                                                     const UMMatrix& inLocal) const {
  return UMVec3TransformCoord(GetModelPointWithLocal(inFrame, inLocal), inUnit);
}

UMMatrix RTSAttachmentPoint::GetMatrix(uint32_t inFrame, const UMMatrix& inStart, const UMMatrix& inEnd) const {
  UMMatrix theResult = inStart;
  for (const GEModelNode* theNode = mNode; theNode != nullptr; theNode = theNode->GetParent()) {
    // Parents multiply on the right, so a row vector meets them in the same order as in
    // UpTheChain.
    theResult = theResult * theNode->GetTransformation(inFrame);
  }
  return theResult * inEnd;
}

UMVector3 RTSAttachmentPoint::GetBlendedPoint(uint32_t inFrame, uint32_t inFrame2, float inT, float inScale,
                                              const UMMatrix& inUnit) const {
  // Only the table point is blended; the node transformations come from inFrame alone.
  const UMVector3 thePoint = UpTheChain(BlendedTablePoint(inFrame, inFrame2, inT), inFrame);
  return UMVec3TransformCoord(thePoint, ScaleRotation(inUnit, inScale));
}

UMVector3 RTSAttachmentPoint::GetBlendedPointWithLocal(uint32_t inFrame, uint32_t inFrame2, float inT, float inScale,
                                                       const UMMatrix& inLocal, const UMMatrix& inUnit) const {
  const UMVector3 theLocal = UMVec3TransformCoord(BlendedTablePoint(inFrame, inFrame2, inT), inLocal);
  return UMVec3TransformCoord(UpTheChain(theLocal, inFrame), ScaleRotation(inUnit, inScale));
}

UMVector3 RTSComputeAttachmentPoint(const RTSAttachmentPoint& inPoint, uint32_t inFrame, const UMMatrix& inUnit) {
  return UMVec3TransformCoord(inPoint.GetModelPoint(inFrame), inUnit);
}
